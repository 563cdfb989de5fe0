#!/usr/bin/env python3
"""Structure-aware damage of media files, for the damaged-media fuzz check (damaged_media_fuzz.sh).

usage: media_mutate.py IN KIND SEED OUT [--other FILE]
       media_mutate.py --kinds IN          the kinds that fit IN's container, on one line
       media_mutate.py --edit EDIT IN OUT  one damage given in full (the test fixtures'):
         pids:PID[,PID...]   MPEG-TS: the packets of those PIDs taken out (the program tables keep them)
         type:PID=TYPE       MPEG-TS: the stream type of PID set to TYPE in every copy of its program table
         seqsize:PID=WxH     MPEG-TS: the first MPEG-1/2 sequence header of PID given the picture size WxH
                             (its 12-bit fields the low bits, its sequence extension's 2-bit fields the high)
         lostpictures:PID    MPEG-TS: the pictures of PID's first group of pictures after its first lose their
                             picture start codes (made user data start codes), up to the next sequence header
         noise:PID=KEEP      MPEG-TS: the payloads of PID's packets after its KEEP-th PES made noise (their
                             headers kept)
         granules:OFFSET     Ogg: OFFSET added to every granule position after the headers (modulo 2^64)
         firstgranule:VALUE  Ogg: the granule position of the Theora stream's first data page set to VALUE
         media-time:VALUE    MP4/MOV: the first edit list's first entry given the media time VALUE
         jump:MS             MPEG-TS/PS, FLV, Matroska: every stamp from a packet halfway on moved by MS ms
                             (the first TS packet past the middle that starts a PES, the first PS pack
                             there, the middle FLV audio or video tag, the middle Matroska cluster)
         timescale:TRACK=V   MP4/MOV: the media time scale (mdhd) of TRACK set to V
         noedits:TRACK       MP4/MOV: the edit list of TRACK gone (its box renamed 'free')
         stts:TRACK=HOW      MP4/MOV: the sample durations of TRACK: HOW 'zero' (all 0), 'all:V' (all V) or
         ctts:TRACK=HOW      'N:V' (sample N's V); ctts the same for the composition offsets
         mparate:N=RATE      MPEG audio (raw, or in FLV tags): the N-th frame header's (from 0) sample rate index
                             made the one of RATE (Hz) in the frame's MPEG version; its length is left
       TRACK is 'video' or 'audio' (the first track of that kind) or a track's number from 0; several
       edits joined by '+' are made one after the other.
       Damage one read fails on (a demuxer's error in the middle of the file), and a rate no stream has:
         lacing:TRACK=N      Matroska: block N (from 0) of the track numbered TRACK (its TrackNumber) given
                             EBML lacing (flags | 0x06): its frame sizes cannot be parsed
         stco:TRACK=N:V      MP4/MOV: chunk offset N (from 0) of TRACK (stco or co64) set to V
         stsz:TRACK=N:V      MP4/MOV: sample size N (from 0) of TRACK set to V (above 2^30-1 the demuxer's
                             index of the track ends there)
         oggserial:PAGE      Ogg: page PAGE (from 0, of the whole file) given a serial number no stream has,
                             its CRC made again
         wavrate:V           WAV: the sample rate of the fmt chunk set to V (its byte rate kept)
       Stamps of one packet that jump, and packets met twice:
         blockstamp:TRACK=N:MS  Matroska: block N (from 0) of the track numbered TRACK stamped MS ms later
                             (earlier where MS is negative) than it was, within its cluster
         pagegranule:PAGE=D  Ogg: the granule position of page PAGE (from 0, of the whole file) moved by D, its
                             CRC made again
         copy:AT=FROM:N      any file: the N bytes from byte FROM put in again at byte AT (nothing mended)
         pesstamps:PID=FROM-TO:TICKS  MPEG-TS: the PTS and DTS of PID's PES packets FROM to TO (from 0; TO
                             left out: to the last) moved by TICKS of 90 kHz (modulo 2^33)
         gifdelay:N=V        GIF: the delay of picture N (from 0; its graphic control extension) set to V
                             hundredths of a second

Kinds:
  append    foreign data appended: random bytes, zeros, text, a piece of --other, the file's own start
  splice    two files spliced: the head of IN and the tail of --other, a piece of --other put into IN, or
            both whole one after the other
  clusters  Matroska/WebM: a cluster dropped, duplicated, moved or swapped with a neighbour
  atoms     MP4/3GP/MOV: a box dropped, duplicated, moved or swapped with a neighbour
  stamps    time stamps: Matroska cluster and block stamps; MP4 sample durations, composition offsets, edit
            lists, durations and fragment decode times; FLV tag stamps and composition offsets
  sizes     declared sizes out of range: element, box, chunk, tag and packet lengths, sample sizes and
            counts, picture dimensions
  rates     declared rates out of range: time scales, frame durations and rates, sample rates, channel
            counts, bit rates; and an FLV's MP3 frame headers, a run of them said to be of another valid
            sample rate (the decoded sound changes its rate and back)
  pids      MPEG-TS: every packet of one, two or more, or all of one program's declared elementary PIDs
            taken out or made null packets; the program tables still declare them
  types     MPEG-TS: program table stream types changed to other known or unknown ones, in every copy of
            the table, its CRC made again
  graft     an MPEG-PS head (2 to 64 kB, or cut anywhere) and the tail of --other, an MP4/3GP/MOV or AVI
            file (from its start or anywhere)
  edits     MP4/MOV: edit list entries of one or two tracks given a media time of 0, -1 or 2^31-1, or a
            segment duration of 0 or huge
  granules  Ogg: granule positions of one stream or all near 2^63, moved to end just below it, set near
            it or past it, or crossing it and back; each page changed gets its CRC again
  lossless  FLAC, ALAC, WavPack, TTA or APE sound (raw, or in Matroska, MP4/MOV or Ogg): the file as it is
  jumps     MPEG-TS/PS, FLV, Matroska with sound: every stamp from a packet halfway on moved 8 to 10 s
            forward, or 1 to 4 s back (no further than the file's first stamp)
  scales    MP4/MOV: the media time scale of the video or the sound track set to 0xFFFFFFFF, 16, 1, 0,
            2^31-1, a thousand times its own or a thousandth, or another value; half the times the
            track's edit list gone
  tables    MP4/MOV: the sample durations (stts) or composition offsets (ctts) of the video or the sound
            track all zeroed, all set huge, or one sample's changed
  again     FLV, MPEG-TS, MPEG-PS: a piece of the file (a twelfth to two fifths of its tags, packets or packs)
            put in again before its place (the stream then goes on from there and meets it again) or after it
  wraps     MPEG-TS: the PES stamps of one stream jump 2^32 ticks (13.3 h) ahead from a PES on, come back a
            few packets or seconds later and jump ahead again (or stay ahead to the end)
  reads     Matroska, MP4/MOV, Ogg: one or two reads failed in the middle of the file: a block's lacing
            flags set (EBML, Xiph or fixed-size lacing, any track's block); a chunk offset set beyond the
            file (2^31-1, 2^32-1, just past its end) or a sample size set huge (2^31-1, 2^30-1, the file's
            size); a data page given a serial number of its own, its CRC made again

A structure edit mends the sizes of the enclosing elements or boxes, except where the mutant says "stale"
(and an MP4 table that grows moves the chunk offsets past it).
The same input, kind, seed and other file always give the same mutant. Prints what was done on one line.
Exit 2 on wrong arguments, 3 when the kind finds nothing to damage in the input (nothing is written).
Standard library only.
"""

import struct
import sys
import zlib


# ---------------------------------------------------------------------------------------------------------
# A seeded generator whose sequence is the same everywhere (splitmix64, as the C++ mutant maker's).

class Random:
    def __init__(self, seed):
        self.state = seed & (2**64 - 1)

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & (2**64 - 1)
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & (2**64 - 1)
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & (2**64 - 1)
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n if n > 0 else 0

    def between(self, low, high):
        return low + self.below(high - low + 1)

    def choice(self, items):
        return items[self.below(len(items))]

    def one_in(self, n):
        return self.below(n) == 0


def wild(rng, bits, current=None):
    """A value out of range for an unsigned field of BITS bits: 0, 1, the top, half of it, any, or the
    current value scaled far up or down."""
    top = (1 << bits) - 1
    values = [0, 1, top, top >> 1, (top >> 1) + 1, rng.below(top + 1)]
    if current:
        values += [min(top, current * rng.choice([10, 1000, 100000])), current // rng.choice([10, 1000])]
    values = [v for v in values if v != current]
    return rng.choice(values)


def wild_float(rng):
    return rng.choice([0.0, -1.0, 1e-9, 1.0, 1e9, 1e300, float('inf'), float('nan')])


def stamp_jump(rng, second):
    """A jump of a time stamp in ticks of 1/SECOND s: small, around the usual 10 s discontinuity
    threshold, minutes to an hour, or far; forwards or backwards."""
    v = rng.choice([
        lambda: rng.between(second // 10, 5 * second),
        lambda: rng.between(8 * second, 12 * second),
        lambda: rng.between(30 * second, 3600 * second),
        lambda: rng.between(3600 * second, 1 << 31),
    ])()
    return v if rng.one_in(2) else -v


def u(data, at, n, little=False):
    return int.from_bytes(data[at:at + n], 'little' if little else 'big')


def put(data, at, n, value, little=False):
    data[at:at + n] = (value & ((1 << 8 * n) - 1)).to_bytes(n, 'little' if little else 'big')


def fourcc(data, at):
    """The four-character code at AT, its unprintable bytes as '?' (damaged codes name nodes in the
    mutant's description)."""
    return ''.join(chr(c) if 32 <= c < 127 else '?' for c in data[at:at + 4])


class Node:
    """An element (Matroska), box (MP4) or chunk (RIFF): its start, its size field, its body, its end."""

    def __init__(self, name, start, size_at, size_len, body, end, parent):
        self.name, self.start, self.size_at, self.size_len = name, start, size_at, size_len
        self.body, self.end, self.parent, self.children = body, end, parent, []

    def ancestors(self):
        n = self.parent
        while n:
            yield n
            n = n.parent


def walk(nodes):
    for n in nodes:
        yield n
        yield from walk(n.children)


def container(data):
    if data[:4] == b'\x1a\x45\xdf\xa3':
        return 'mkv'
    if data[4:8] in (b'ftyp', b'moov', b'mdat', b'free', b'wide'):
        return 'mp4'
    if data[:3] == b'FLV':
        return 'flv'
    if data[:4] == b'RIFF' and data[8:12] == b'AVI ':
        return 'avi'
    if data[:4] == b'RIFF' and data[8:12] == b'WAVE':
        return 'wav'
    if len(data) > 376 and data[0] == 0x47 and data[188] == 0x47:
        return 'ts'
    if data[:4] == b'\x00\x00\x01\xba':
        return 'ps'
    if data[:4] == b'OggS':
        return 'ogg'
    raw = {b'fLaC': 'flac', b'wvpk': 'wv', b'TTA1': 'tta', b'MAC ': 'ape'}.get(bytes(data[:4]))
    if raw:
        return raw
    if data[:3] == b'ID3' or (len(data) > 1 and data[0] == 0xFF and data[1] & 0xE0 == 0xE0):
        return 'mp3'
    return 'other'


# ---------------------------------------------------------------------------------------------------------
# Matroska: EBML elements. An ID keeps its length marker; a size drops it (all ones: unknown).

CLUSTER, SEGMENT, TIMECODE, SIMPLEBLOCK, BLOCK = 0x1F43B675, 0x18538067, 0xE7, 0xA3, 0xA1
MKV_MASTERS = {0x1A45DFA3, SEGMENT, 0x114D9B74, 0x4DBB, 0x1549A966, 0x1654AE6B, 0xAE, 0xE0, 0xE1, CLUSTER,
               0xA0, 0x1C53BB6B, 0xBB, 0xB7, 0x1254C367, 0x7373, 0x63C0, 0x67C8, 0x1043A770, 0x45B9, 0xB6}
MKV_LEVEL1 = {CLUSTER, 0x114D9B74, 0x1549A966, 0x1654AE6B, 0x1C53BB6B, 0x1254C367, 0x1043A770}
MKV_NAMES = {CLUSTER: 'Cluster', SEGMENT: 'Segment', TIMECODE: 'ClusterTimecode', SIMPLEBLOCK: 'SimpleBlock',
             BLOCK: 'Block', 0xA0: 'BlockGroup', 0x9B: 'BlockDuration', 0x2AD7B1: 'TimecodeScale',
             0x4489: 'Duration', 0x23E383: 'DefaultDuration', 0xB5: 'SamplingFrequency', 0x9F: 'Channels',
             0xB0: 'PixelWidth', 0xBA: 'PixelHeight', 0x63A2: 'CodecPrivate', 0xAE: 'TrackEntry',
             0x1654AE6B: 'Tracks', 0x1549A966: 'Info', 0x1C53BB6B: 'Cues', 0x114D9B74: 'SeekHead',
             0x1254C367: 'Tags', 0x1A45DFA3: 'EBML', 0xE0: 'Video', 0xE1: 'Audio', 0x2383E3: 'FrameRate'}


def mkv_name(n):
    return MKV_NAMES.get(n.name, '%X' % n.name)


def vint(data, at, keep_marker):
    if at >= len(data) or data[at] == 0:
        return None
    length = 9 - data[at].bit_length()
    if at + length > len(data):
        return None
    value = u(data, at, length)
    return (value if keep_marker else value & ((1 << 7 * length) - 1)), length


def parse_mkv(data, start, end, parent=None):
    nodes, at = [], start
    while at < end:
        eid, size = vint(data, at, True), None
        if eid:
            size = vint(data, at + eid[1], False)
        if not size:
            break
        body = at + eid[1] + size[1]
        if body > end:
            break
        unknown = size[0] == (1 << 7 * size[1]) - 1
        if parent and parent.name != SEGMENT and parent.size_unknown and eid[0] in MKV_LEVEL1:
            parent.end = at
            break
        node = Node(eid[0], at, at + eid[1], size[1], body, end if unknown else min(body + size[0], end), parent)
        node.size_unknown = unknown
        if node.name in MKV_MASTERS:
            node.children = parse_mkv(data, body, node.end, node)
        nodes.append(node)
        at = node.end
    return nodes


def mkv_add_size(data, node, delta):
    """Mends NODE's size by DELTA in the width it has; False when it no longer fits."""
    if node.size_unknown:
        return True
    value = vint(data, node.size_at, False)[0] + delta
    if value < 0 or value >= (1 << 7 * node.size_len) - 1:
        return False
    put(data, node.size_at, node.size_len, value | (1 << 7 * node.size_len))
    return True


def mkv_set_uint(data, node, value):
    """Writes an unsigned value into NODE's body, growing it (and mending its parents) as needed."""
    width = max(node.end - node.body, (value.bit_length() + 7) // 8, 1)
    replace(data, node.body, node.end - node.body, value.to_bytes(width, 'big'), [node, *node.ancestors()],
            mkv_add_size)


# ---------------------------------------------------------------------------------------------------------
# MP4: boxes. The bytes before the children of a box that holds boxes (a full box's version and flags,
# a sample description's count, a sample entry's fields).

MP4_CHILDREN_AT = {'moov': 0, 'trak': 0, 'mdia': 0, 'minf': 0, 'stbl': 0, 'edts': 0, 'dinf': 0, 'udta': 0,
                   'mvex': 0, 'moof': 0, 'traf': 0, 'mfra': 0, 'meta': 4, 'stsd': 8}
MP4_VISUAL = {'avc1', 'avc3', 'hvc1', 'hev1', 'mp4v', 's263', 'h263', 'jpeg', 'mjpa'}
MP4_AUDIO = {'mp4a', 'samr', 'sawb', 'ac-3', 'alac', 'Opus', 'fLaC', '.mp3', 'ulaw', 'alaw', 'twos', 'sowt'}


def parse_mp4(data, start, end, parent=None):
    nodes, at = [], start
    while at + 8 <= end:
        size, name, head, size_at, size_len = u(data, at, 4), fourcc(data, at + 4), 8, at, 4
        if size == 1:
            if at + 16 > end:
                break
            size, head, size_at, size_len = u(data, at + 8, 8), 16, at + 8, 8
        elif size == 0:
            size = end - at
        if size < head:
            break
        node = Node(name, at, size_at, size_len, at + head, min(at + size, end), parent)
        skip = MP4_CHILDREN_AT.get(name)
        if skip is None and parent and parent.name == 'stsd':
            skip = 78 if name in MP4_VISUAL else 28 if name in MP4_AUDIO else None
        if skip is not None:
            node.children = parse_mp4(data, node.body + skip, node.end, node)
        nodes.append(node)
        at = node.end
    return nodes


def mp4_add_size(data, node, delta):
    if node.size_len == 4 and u(data, node.size_at, 4) == 0:
        return True                          # "to the end of the file"
    value = u(data, node.size_at, node.size_len) + delta
    if value < 0 or value >= 1 << 8 * node.size_len:
        return False
    put(data, node.size_at, node.size_len, value)
    return True


def full_box_version(data, node):
    return data[node.body]


def mp4_timescale(data, box):
    """The media time scale of the track that holds BOX (1000 where there is none)."""
    trak = next((a for a in box.ancestors() if a.name == 'trak'), None)
    for n in walk(trak.children if trak else []):
        if n.name == 'mdhd':
            return u(data, n.body + (20 if full_box_version(data, n) else 12), 4) or 1000
    return 1000


def esds_audio_config(data, esds):
    """The offset of the AudioSpecificConfig in an esds box (the ES descriptor's decoder config's
    decoder specific info), or None."""
    def descriptor(at):
        tag, length = data[at], 0
        at += 1
        for _ in range(4):
            length, at = length << 7 | data[at] & 0x7F, at + 1
            if not data[at - 1] & 0x80:
                break
        return tag, at
    try:
        tag, at = descriptor(esds.body + 4)
        flags = data[at + 2]
        at += 3 + (2 if flags & 0x80 else 0) + (1 + data[at + 3] if flags & 0x40 else 0) + (2 if flags & 0x20 else 0)
        tag4, at = descriptor(at)
        tag5, at = descriptor(at + 13)
        return at if (tag, tag4, tag5) == (3, 4, 5) and at + 2 <= esds.end else None
    except IndexError:
        return None


# ---------------------------------------------------------------------------------------------------------
# RIFF (AVI, WAV): chunks of a little-endian size, padded to even; RIFF and LIST hold chunks after a type.

def parse_riff(data, start, end, parent=None):
    nodes, at = [], start
    while at + 8 <= end:
        name, size = fourcc(data, at), u(data, at + 4, 4, True)
        node = Node(name, at, at + 4, 4, at + 8, min(at + 8 + size, end), parent)
        if name in ('RIFF', 'LIST'):
            node.form = fourcc(data, at + 8)
            node.children = parse_riff(data, at + 12, node.end, node)
        nodes.append(node)
        at = node.end + (size & 1)
    return nodes


def riff_stream_formats(nodes):
    """(strh, strf) pairs of the AVI's streams."""
    pairs = []
    for n in walk(nodes):
        if n.name == 'LIST' and getattr(n, 'form', '') == 'strl':
            kids = {k.name: k for k in n.children}
            if 'strh' in kids and 'strf' in kids:
                pairs.append((kids['strh'], kids['strf']))
    return pairs


# ---------------------------------------------------------------------------------------------------------
# FLV: a header, then tags (type, 24-bit size, 24-bit stamp and its high byte, stream id, data, the
# previous tag's size).

def flv_tags(data):
    tags, at = [], u(data, 5, 4) + 4 if len(data) >= 13 else len(data)
    while at + 11 <= len(data):
        size = u(data, at + 1, 3)
        tags.append({'at': at, 'type': data[at] & 0x1F, 'size': size, 'stamp': u(data, at + 4, 3) | data[at + 7] << 24})
        at += 11 + size + 4
    return tags


def flv_set_stamp(data, tag, value):
    value &= 0xFFFFFFFF
    put(data, tag['at'] + 4, 3, value)
    data[tag['at'] + 7] = value >> 24


def amf_number(data, key):
    """The offset of the double that follows the script data key KEY, or None."""
    k = key.encode()
    at = data.find(len(k).to_bytes(2, 'big') + k + b'\x00')
    return None if at < 0 else at + 2 + len(k) + 1


# ---------------------------------------------------------------------------------------------------------
# MPEG elementary stream headers found by their start codes or syncs.

def find_all(data, needle, limit=None):
    at, found = data.find(needle), []
    while at >= 0 and (limit is None or len(found) < limit):
        found.append(at)
        at = data.find(needle, at + 1)
    return found


MPA_BITRATES = {(1, 1): [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
                (1, 2): [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
                (1, 3): [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
                (2, 1): [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
                (2, 2): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
MPA_RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}


def mpa_frame_length(data, at):
    """The length of the MPEG audio frame whose header is at AT, or 0 when no valid header is there."""
    if at + 4 > len(data) or data[at] != 0xFF or data[at + 1] & 0xE0 != 0xE0:
        return 0
    version, layer = (data[at + 1] >> 3) & 3, 4 - ((data[at + 1] >> 1) & 3)
    rate_index, bitrate_index, padding = (data[at + 2] >> 2) & 3, data[at + 2] >> 4, (data[at + 2] >> 1) & 1
    if version == 1 or layer == 4 or rate_index == 3 or bitrate_index in (0, 15):
        return 0
    kbps = MPA_BITRATES[(1 if version == 3 else 2, min(layer, 2) if version != 3 else layer)][bitrate_index]
    rate = MPA_RATES[version][rate_index]
    if layer == 1:
        return (12000 * kbps // rate + padding) * 4
    return 144000 * kbps // rate // (2 if version != 3 and layer == 3 else 1) + padding


def mpa_headers(data):
    """MPEG audio frame headers followed by another (a lone sync in other data is passed over)."""
    found, at = [], 0
    while True:
        at = data.find(b'\xff', at)
        if at < 0 or at + 4 > len(data):
            return found
        n = mpa_frame_length(data, at)
        if n and (mpa_frame_length(data, at + n) or at + n == len(data)):
            found.append(at)
            at += n
        else:
            at += 1


def adts_headers(data):
    found, at = [], 0
    while True:
        at = data.find(b'\xff', at)
        if at < 0 or at + 7 > len(data):
            return found
        if data[at + 1] & 0xF6 == 0xF0:
            n = ((data[at + 3] & 3) << 11) | (data[at + 4] << 3) | (data[at + 5] >> 5)
            if n >= 7 and (at + n == len(data) or data[at + n:at + n + 2] in (b'\xff\xf1', b'\xff\xf9')):
                found.append(at)
                at += n
                continue
        at += 1


def pes_headers(data):
    return [a for a in find_all(data, b'\x00\x00\x01') if a + 6 <= len(data) and (0xC0 <= data[a + 3] <= 0xEF or data[a + 3] == 0xBD)]


# ---------------------------------------------------------------------------------------------------------
# Checksums of MPEG sections and Ogg pages: CRC-32 of the polynomial 0x04C11DB7, most significant bit
# first, without a final inversion; a section's starts from all ones, a page's from zero.

CRC_TABLE = []
for _byte in range(256):
    _c = _byte << 24
    for _ in range(8):
        _c = (_c << 1 ^ 0x04C11DB7 if _c & 0x80000000 else _c << 1) & 0xFFFFFFFF
    CRC_TABLE.append(_c)


def crc32_msb(data, crc):
    for b in data:
        crc = (crc << 8 & 0xFFFFFFFF) ^ CRC_TABLE[(crc >> 24) ^ b]
    return crc


# ---------------------------------------------------------------------------------------------------------
# MPEG-TS: packets of 188 bytes. The program association table (PID 0) gives each program's map table,
# whose section lists the program's elementary streams: a stream type and a PID each.

TS_NULL = b'\x47\x1f\xff\x10' + b'\xff' * 184


def ts_pid(data, p):
    return (data[p + 1] & 0x1F) << 8 | data[p + 2]


def ts_sections(data, pids):
    """The table sections that start and end in one packet of one of PIDS: (PID, start, end after the
    CRC), one for each copy."""
    found = []
    for p in range(0, len(data) - 187, 188):
        if data[p] != 0x47 or not data[p + 1] & 0x40 or not data[p + 3] & 0x10 or ts_pid(data, p) not in pids:
            continue
        at = p + 4 + (1 + data[p + 4] if data[p + 3] & 0x20 else 0)
        at += 1 + data[at] if at < p + 188 else 0     # the pointer field
        if at + 3 > p + 188:
            continue
        end = at + 3 + (u(data, at + 1, 2) & 0x0FFF)
        if at + 16 <= end <= p + 188:
            found.append((ts_pid(data, p), at, end))
    return found


def ts_streams(data):
    """The entries of the program map tables, each copy's: {'pmt': its PID, 'section': its start, 'end',
    'at': the entry's stream type byte, 'type', 'pid'}."""
    maps = {u(data, e + 2, 2) & 0x1FFF for _, at, end in ts_sections(data, {0}) if data[at] == 0
            for e in range(at + 8, end - 4, 4) if u(data, e, 2)}
    entries = []
    for pmt, at, end in ts_sections(data, maps):
        e = at + 12 + (u(data, at + 10, 2) & 0x0FFF)
        while data[at] == 2 and e + 5 <= end - 4:
            entries.append({'pmt': pmt, 'section': at, 'end': end, 'at': e, 'type': data[e],
                            'pid': u(data, e + 1, 2) & 0x1FFF})
            e += 5 + (u(data, e + 3, 2) & 0x0FFF)
    return entries


def ts_mend_section(data, at, end):
    put(data, end - 4, 4, crc32_msb(data[at:end - 4], 0xFFFFFFFF))


def ts_es_places(data, pid):
    """The elementary stream of PID as the file offsets of its bytes, in order: each packet's payload after
    its adaptation field, and after the PES header where a PES starts."""
    places = []
    for p in range(0, len(data) - 187, 188):
        if data[p] != 0x47 or ts_pid(data, p) != pid or not data[p + 3] & 0x10:
            continue
        at = p + 4 + (1 + data[p + 4] if data[p + 3] & 0x20 else 0)
        if data[p + 1] & 0x40 and at + 9 <= p + 188 and data[at:at + 3] == b'\x00\x00\x01':
            at += 9 + data[at + 8]
        places.extend(range(at, p + 188))
    return places


def es_start_codes(es):
    """(offset, code) of each start code (00 00 01 code) of an elementary stream."""
    codes, at = [], es.find(b'\x00\x00\x01')
    while 0 <= at < len(es) - 3:
        codes.append((at, es[at + 3]))
        at = es.find(b'\x00\x00\x01', at + 3)
    return codes


def mpeg_sequence_size(data, pid, width, height):
    """The first MPEG-1/2 sequence header of PID given the size WIDTH x HEIGHT: the low 12 bits of each in
    its own fields, the high 2 in its sequence extension's (a size beyond 12 bits needs one)."""
    places = ts_es_places(data, pid)
    es = bytes(data[i] for i in places)
    codes = es_start_codes(es)
    heads = [k for k, (_, code) in enumerate(codes) if code == 0xB3]
    if not heads or codes[heads[0]][0] + 7 > len(es):
        return False
    k = heads[0]
    at = codes[k][0] + 4
    w, h = width & 0xFFF, height & 0xFFF
    for n, value in enumerate((w >> 4, (w & 0xF) << 4 | h >> 8, h & 0xFF)):
        data[places[at + n]] = value
    ext = codes[k + 1][0] + 4 if k + 1 < len(codes) and codes[k + 1][1] == 0xB5 else None
    if ext is None or ext + 3 > len(es) or es[ext] >> 4 != 1:
        return width < 4096 and height < 4096
    hx, vx = width >> 12 & 3, height >> 12 & 3
    data[places[ext + 1]] = data[places[ext + 1]] & 0xFE | hx >> 1
    data[places[ext + 2]] = data[places[ext + 2]] & 0x1F | (hx & 1) << 7 | vx << 5
    return True


def mpeg_lost_pictures(data, pid):
    """The picture start codes of PID's first group of pictures after its first made user data ones, up to
    the next sequence header."""
    places = ts_es_places(data, pid)
    codes = es_start_codes(bytes(data[i] for i in places))
    heads = [k for k, (_, code) in enumerate(codes) if code == 0xB3]
    if not heads:
        return False
    pictures = []
    for at, code in codes[heads[0] + 1:]:
        if code == 0xB3:
            break
        if code == 0x00:
            pictures.append(at)
    for at in pictures[1:]:
        data[places[at + 3]] = 0xB2
    return len(pictures) > 1


# ---------------------------------------------------------------------------------------------------------
# Ogg: pages of a 27-byte header (its granule position a 64-bit little-endian number at 6, the stream's
# serial number at 14, the page's CRC at 22, the count of lacing values at 26), the lacing values, the data.

def ogg_pages(data):
    pages, at = [], data.find(b'OggS')
    while 0 <= at and at + 27 <= len(data):
        lacing = data[at + 27:at + 27 + data[at + 26]]
        size = 27 + len(lacing) + sum(lacing)
        if len(lacing) < data[at + 26] or at + size > len(data):
            break
        pages.append({'at': at, 'size': size, 'serial': u(data, at + 14, 4, True), 'granule': u(data, at + 6, 8, True)})
        at = data.find(b'OggS', at + size)
    return pages


def ogg_data_pages(data):
    """The pages, per stream (serial number), that end a packet after the stream's headers (a granule
    position neither 0 nor -1)."""
    streams = {}
    for page in ogg_pages(data):
        if page['granule'] not in (0, (1 << 64) - 1):
            streams.setdefault(page['serial'], []).append(page)
    return streams


def ogg_set_granule(data, page, value):
    at = page['at']
    put(data, at + 6, 8, value, True)
    put(data, at + 22, 4, 0)
    put(data, at + 22, 4, crc32_msb(data[at:at + page['size']], 0), True)


# ---------------------------------------------------------------------------------------------------------
# Edits

def replace(data, at, length, new, ancestors, add_size, mend=True):
    """Replaces DATA[AT:AT+LENGTH] by NEW and mends the sizes of ANCESTORS (unless not MEND). Returns the
    names of the ancestors whose size could not be mended."""
    delta = len(new) - length
    data[at:at + length] = new
    stale = []
    if delta and mend:
        for a in ancestors:
            if not add_size(data, a, delta):
                stale.append(a)
    return stale


def structure_edit(data, rng, nodes, pick, add_size, name, what):
    """Drops, duplicates, moves or swaps one node PICK of its siblings; mends the sizes around it three
    times in four."""
    mend = not rng.one_in(4)
    siblings = pick.parent.children if pick.parent else nodes
    i = siblings.index(pick)
    block = bytes(data[pick.start:pick.end])
    ancestors = list(pick.ancestors())
    op = rng.choice(['drop', 'dup', 'dup', 'swap', 'move'] if len(siblings) > 1 else ['drop', 'dup'])
    if op == 'drop':
        replace(data, pick.start, pick.end - pick.start, b'', ancestors, add_size, mend)
    elif op == 'dup':
        replace(data, pick.end, 0, block, ancestors, add_size, mend)
    elif op == 'swap':
        j = i + 1 if i + 1 < len(siblings) else i - 1
        a, b = sorted([pick, siblings[j]], key=lambda n: n.start)
        data[a.start:b.end] = data[b.start:b.end] + data[a.end:b.start] + data[a.start:a.end]
        op = 'swap with next' if j > i else 'swap with previous'
    else:                                    # move: the node taken out and put in after another sibling
        j = rng.choice([k for k in range(len(siblings)) if k != i])
        other = siblings[j]
        if j > i:
            data[other.end:other.end] = block
            del data[pick.start:pick.end]
        else:
            del data[pick.start:pick.end]
            data[other.start:other.start] = block
        op = 'move before' if j < i else 'move after'
        op += ' #%d' % j
    what.append('%s %s #%d of %d at=%d n=%d%s' % (op, name(pick), i, len(siblings), pick.start, len(block),
                                                  '' if mend or op.startswith(('swap', 'move')) else ' stale'))


# ---------------------------------------------------------------------------------------------------------
# The kinds

def kind_append(data, rng, other, what):
    n = rng.choice([rng.between(1, 64), rng.between(64, 4096), rng.between(4096, 256 * 1024)])
    source = rng.choice(['noise', 'zeros', 'text', 'other', 'own start'] if other else ['noise', 'zeros', 'text', 'own start'])
    if source == 'noise':
        tail = bytes(rng.below(256) for _ in range(min(n, 65536))) * (n // 65536 + 1)
    elif source == 'zeros':
        tail = bytes(n)
    elif source == 'text':
        tail = b'#EXTM3U\nsome text a program wrote after the media\r\n\x1a' * (n // 56 + 1)
    elif source == 'other':
        at = rng.below(len(other))
        tail = other[at:] if rng.one_in(3) else other[at:at + n]
        what.append('from=%d' % at)
    else:
        tail = bytes(data[:n])
    tail = tail[:n] if source != 'other' else tail
    data += tail
    what.insert(0, '%s n=%d at=%d' % (source, len(tail), len(data) - len(tail)))
    return True


def kind_splice(data, rng, other, what):
    if not other:
        return False
    op = rng.choice(['head+tail', 'head+tail', 'insert', 'whole'])
    if op == 'whole':
        what.append('whole+whole at=%d' % len(data))
        data += other
    elif op == 'head+tail':
        head_and_tail(data, rng.between(len(data) // 10, len(data) * 9 // 10), other, rng.below(len(other)), what)
    else:
        at, frm = rng.below(len(data)), rng.below(len(other))
        piece = other[frm:frm + rng.between(188, 256 * 1024)]
        what.append('insert at=%d other from=%d n=%d' % (at, frm, len(piece)))
        data[at:at] = piece
    return True


def head_and_tail(data, cut, other, at, what):
    what.append('head n=%d + other from=%d' % (cut, at))
    data[cut:] = other[at:]


def kind_graft(data, rng, other, what):
    """An MPEG-PS head and the tail of an MP4/3GP/MOV or AVI file: the head cut short (2 to 64 kB) or
    anywhere, the tail from the other file's start or anywhere in it."""
    if not other or container(other) not in ('mp4', 'avi'):
        return False
    cut = min(len(data), rng.between(2048, 65536) if rng.one_in(2) else rng.between(len(data) // 10, len(data) * 9 // 10))
    head_and_tail(data, cut, other, 0 if rng.one_in(4) else rng.below(len(other)), what)
    return True


def kind_clusters(data, rng, other, what):
    nodes = parse_mkv(data, 0, len(data))
    clusters = [n for n in walk(nodes) if n.name == CLUSTER]
    if not clusters:
        return False
    structure_edit(data, rng, nodes, rng.choice(clusters), mkv_add_size,
                   lambda n: 'cluster' if n.name == CLUSTER else mkv_name(n), what)
    return True


def kind_atoms(data, rng, other, what):
    nodes = parse_mp4(data, 0, len(data))
    boxes = [n for n in walk(nodes)]
    if not boxes:
        return False
    pick = rng.choice(boxes)
    path = '/'.join(reversed([pick.name] + [a.name for a in pick.ancestors()]))
    structure_edit(data, rng, nodes, pick, mp4_add_size, lambda n: n.name, what)
    what.append(path)
    return True


def mkv_stamps(data, rng, what):
    nodes = parse_mkv(data, 0, len(data))
    clusters = [n for n in walk(nodes) if n.name == CLUSTER]
    stamps = [c for n in clusters for c in n.children if c.name == TIMECODE]
    blocks = [n for n in walk(nodes) if n.name in (SIMPLEBLOCK, BLOCK)]
    if not stamps:
        return False
    op = rng.choice(['cluster', 'from cluster', 'set cluster', 'block', 'block', 'blocks'])
    if op in ('cluster', 'from cluster', 'set cluster'):
        i = rng.below(len(stamps))
        jump = stamp_jump(rng, 1000)
        targets = stamps[i:] if op == 'from cluster' else stamps[i:i + 1]
        for t in reversed(targets):           # later ones first: a grown stamp moves what follows
            old = u(data, t.body, t.end - t.body)
            new = rng.below(1 << 40) if op == 'set cluster' else (old + jump) % (1 << 64)
            mkv_set_uint(data, t, new)
        what.append('%s #%d of %d %s' % (op, i, len(stamps), 'set' if op == 'set cluster' else '%+d ms' % jump))
        return True
    if not blocks:
        return False
    i = rng.below(len(blocks))
    picked = blocks[i:i + rng.between(2, 30)] if op == 'blocks' else [blocks[i]]
    value = rng.choice([-32768, 32767, rng.between(-32768, 32767), 0])
    delta = rng.between(-2000, 2000)
    for b in picked:
        track = vint(data, b.body, False)
        if not track:
            continue
        at = b.body + track[1]
        old = struct.unpack('>h', data[at:at + 2])[0]
        new = max(-32768, min(32767, old + delta)) if op == 'blocks' else value
        data[at:at + 2] = struct.pack('>h', new)
    what.append('%s #%d of %d n=%d %s' % (op, i, len(blocks), len(picked), '%+d ms' % delta if op == 'blocks' else '=%d' % value))
    return True


def mp4_stamps(data, rng, what):
    nodes = parse_mp4(data, 0, len(data))
    boxes = [n for n in walk(nodes)]
    kinds = {n.name for n in boxes}
    op = rng.choice([k for k in ['stts', 'stts', 'stts', 'ctts', 'elst', 'duration', 'tfdt', 'trun'] if k in kinds or k == 'duration'])
    box = rng.choice([n for n in boxes if n.name == op] if op != 'duration' else [n for n in boxes if n.name in ('mvhd', 'mdhd', 'tkhd')])
    track = sum(1 for n in boxes if n.name == 'trak' and n.start < box.start)
    if op in ('stts', 'ctts'):
        count = u(data, box.body + 4, 4)
        entries = [(u(data, box.body + 8 + 8 * k, 4), u(data, box.body + 12 + 8 * k, 4)) for k in range(count)
                   if box.body + 16 + 8 * k <= box.end]
        samples = [e[1] for e in entries for _ in range(e[0])]
        if not samples:
            return False
        k = rng.below(len(samples))
        how = rng.choice(['jump', 'displaced', 'zeros', 'wild'])
        timescale = mp4_timescale(data, box)
        if how == 'jump':
            samples[k] = (samples[k] + stamp_jump(rng, timescale)) & 0xFFFFFFFF
        elif how == 'displaced':
            d = stamp_jump(rng, timescale)
            samples[k] = (samples[k] + d) & 0xFFFFFFFF
            if k + 1 < len(samples):
                samples[k + 1] = (samples[k + 1] - d) & 0xFFFFFFFF
        elif how == 'zeros':
            for j in range(k, min(len(samples), k + rng.between(2, 50))):
                samples[j] = 0
        else:
            samples[k] = wild(rng, 32, samples[k])
        runs = []
        for s in samples:
            if runs and runs[-1][1] == s:
                runs[-1][0] += 1
            else:
                runs.append([1, s])
        body = bytes(data[box.body:box.body + 4]) + len(runs).to_bytes(4, 'big') + b''.join(
            c.to_bytes(4, 'big') + v.to_bytes(4, 'big') for c, v in runs)
        replace(data, box.body, box.end - box.body, body, [box, *box.ancestors()], mp4_add_size)
        what.append('%s trak%d sample %d of %d %s' % (op, track, k, len(samples), how))
        return True
    version = full_box_version(data, box)
    if op == 'elst':
        if u(data, box.body + 4, 4) == 0:
            return False
        w = 8 if version else 4
        field = rng.choice(['duration', 'media_time'])
        at = box.body + 8 + (0 if field == 'duration' else w)
        old = u(data, at, w)
        new = rng.choice([wild(rng, 8 * w, old), (old + stamp_jump(rng, 1000)) % (1 << 8 * w)])
        put(data, at, w, new)
        what.append('elst trak%d %s %d -> %d' % (track, field, old, new))
        return True
    if op == 'duration':
        w = 8 if version else 4
        at = box.body + (4 + 2 * w + (4 if box.name != 'tkhd' else 8))
        old = u(data, at, w)
        new = wild(rng, 8 * w, old)
        put(data, at, w, new)
        what.append('%s trak%d duration %d -> %d' % (box.name, track, old, new))
        return True
    if op == 'tfdt':
        w = 8 if version else 4
        old = u(data, box.body + 4, w)
        new = (old + stamp_jump(rng, 90000)) % (1 << 8 * w) if rng.one_in(2) else wild(rng, 8 * w, old)
        put(data, box.body + 4, w, new)
        what.append('tfdt at=%d %d -> %d' % (box.start, old, new))
        return True
    # trun: the first sample's duration or composition offset, where the run carries them
    flags, count = u(data, box.body + 1, 3), u(data, box.body + 4, 4)
    at = box.body + 8 + (4 if flags & 1 else 0) + (4 if flags & 4 else 0)
    per = [f for f in (0x100, 0x200, 0x400, 0x800) if flags & f]
    if count == 0 or not (flags & 0x100 or flags & 0x800):
        return False
    field = 0x100 if flags & 0x100 and (not flags & 0x800 or rng.one_in(2)) else 0x800
    k = rng.below(count)
    at += 4 * len(per) * k + 4 * per.index(field)
    old = u(data, at, 4)
    new = wild(rng, 32, old)
    put(data, at, 4, new)
    what.append('trun at=%d sample %d %s %d -> %d' % (box.start, k, 'duration' if field == 0x100 else 'offset', old, new))
    return True


def flv_stamps(data, rng, what):
    tags = [t for t in flv_tags(data) if t['type'] in (8, 9)]
    if not tags:
        return False
    i = rng.below(len(tags))
    op = rng.choice(['tag', 'from', 'from one stream', 'set', 'high byte', 'composition'])
    jump = stamp_jump(rng, 1000)
    if op == 'composition':
        avc = [t for t in tags if t['type'] == 9 and t['size'] >= 5 and data[t['at'] + 11] & 0x0F == 7 and data[t['at'] + 12] == 1]
        if not avc:
            op = 'tag'
        else:
            t = rng.choice(avc)
            value = rng.choice([0x7FFFFF, 0x800000, rng.below(1 << 24)])
            put(data, t['at'] + 13, 3, value)
            what.append('composition tag at=%d =%d' % (t['at'], value))
            return True
    if op == 'tag':
        flv_set_stamp(data, tags[i], tags[i]['stamp'] + jump)
    elif op in ('from', 'from one stream'):
        for t in tags[i:]:
            if op == 'from' or t['type'] == tags[i]['type']:
                flv_set_stamp(data, t, t['stamp'] + jump)
    elif op == 'set':
        flv_set_stamp(data, tags[i], rng.below(1 << 32))
    else:
        data[tags[i]['at'] + 7] = rng.between(1, 255)
    what.append('%s #%d of %d %s%s' % (op, i, len(tags), 'video' if tags[i]['type'] == 9 else 'audio',
                                         ' %+d ms' % jump if op in ('tag', 'from', 'from one stream') else ''))
    return True


def kind_stamps(data, rng, other, what):
    damage = {'mkv': mkv_stamps, 'mp4': mp4_stamps, 'flv': flv_stamps}[container(data)]
    # A damage the file has nothing for (an MP4 run without durations) gives way to another.
    return any(damage(data, rng, what) for _ in range(8))


TS_KNOWN_TYPES = [0x01, 0x02, 0x03, 0x04, 0x06, 0x0F, 0x10, 0x11, 0x1B, 0x24, 0x42, 0x81, 0x82, 0x86, 0x87, 0xD1, 0xEA]


def ts_declared(data):
    """The elementary streams the map tables declare: {(map table PID, stream PID): stream type}."""
    return {(e['pmt'], e['pid']): e['type'] for e in ts_streams(data)}


def ts_pick(rng, declared):
    """One declared stream, two or more of them, or all those of one map table (a program)."""
    keys = sorted(declared)
    tables = sorted({k[0] for k in keys})
    op = rng.choice(['one', 'one', 'several', 'program'])
    if op == 'several' and len(keys) > 2:
        pool = list(keys)
        return sorted(pool.pop(rng.below(len(pool))) for _ in range(rng.between(2, len(keys) - 1)))
    if op == 'program' and len(tables) > 1:
        table = rng.choice(tables)
        return [k for k in keys if k[0] == table]
    return [rng.choice(keys)]


def kind_pids(data, rng, other, what):
    """The packets of declared elementary streams taken out or made null packets; the map tables keep
    declaring them."""
    declared = ts_declared(data)
    if not declared:
        return False
    picked = ts_pick(rng, declared)
    pids, null = {k[1] for k in picked}, rng.one_in(2)
    out, n = bytearray(), 0
    for p in range(0, len(data), 188):
        packet = data[p:p + 188]
        if len(packet) == 188 and packet[0] == 0x47 and ts_pid(packet, 0) in pids:
            n += 1
            out += TS_NULL if null else b''
        else:
            out += packet
    data[:] = out
    what.append('PIDs %s %s: %d packets' % (' '.join('0x%X (type 0x%02X)' % (k[1], declared[k]) for k in picked),
                                          'made null' if null else 'taken out', n))
    return n > 0


def kind_types(data, rng, other, what):
    """Stream types of map table entries changed to other known ones or unknown ones, in every copy of
    the table, whose CRC is made again."""
    declared = ts_declared(data)
    if not declared:
        return False
    entries, mend = ts_streams(data), set()
    for k in ts_pick(rng, declared):
        old = declared[k]
        new = rng.choice([t for t in TS_KNOWN_TYPES if t != old] if rng.one_in(2) else
                         [t for t in (0x00, 0x05, 0x7F, 0xA0, 0xFF, rng.between(0x25, 0x7E)) if t != old])
        copies = [e for e in entries if (e['pmt'], e['pid']) == k]
        for e in copies:
            data[e['at']] = new
            mend.add((e['section'], e['end']))
        what.append('PMT 0x%X PID 0x%X type 0x%02X -> 0x%02X in %d copies' % (k[0], k[1], old, new, len(copies)))
    for at, end in mend:
        ts_mend_section(data, at, end)
    return True


def mp4_edit_lists(data):
    """The edit lists that hold an entry."""
    return [n for n in walk(parse_mp4(data, 0, len(data))) if n.name == 'elst' and u(data, n.body + 4, 4) and
            n.end - n.body >= (28 if full_box_version(data, n) else 20)]


def kind_edits(data, rng, other, what):
    """Edit list entries of one or two tracks damaged: a media time of 0, -1 (an empty edit) or 2^31-1;
    a segment duration of 0 or huge; in one entry or all of the list."""
    boxes = mp4_edit_lists(data)
    if not boxes:
        return False
    picked_boxes = [boxes.pop(rng.below(len(boxes)))]
    if boxes and rng.one_in(2):
        picked_boxes.append(rng.choice(boxes))
    for box in picked_boxes:
        w = 8 if full_box_version(data, box) else 4
        entries = list(range(box.body + 8, box.end - 2 * w - 3, 2 * w + 4))[:u(data, box.body + 4, 4)]
        trak = next((a for a in box.ancestors() if a.name == 'trak'), None)
        handler = next((fourcc(data, n.body + 8) for n in walk(trak.children if trak else []) if n.name == 'hdlr'), '?')
        media_time = rng.one_in(2)
        top = (1 << 8 * w) - 1
        k = rng.below(len(entries))
        picked = entries if rng.one_in(3) else [entries[k]]
        at = entries[k] + (w if media_time else 0)
        old = u(data, at, w)
        new = rng.choice([v for v in ([0, top, 0x7FFFFFFF] if media_time else [0, 0x7FFFFFFF, top, min(top, old * 1000)])
                          if v != old])
        for e in picked:
            put(data, e + (w if media_time else 0), w, new)
        what.append('elst %s %s %s %d -> %d' % (handler, 'all %d entries' % len(entries) if len(picked) > 1 else
                                                'entry %d of %d' % (k, len(entries)),
                                                'media time' if media_time else 'duration', old,
                                                new - (1 << 8 * w) if media_time and new == top else new))
    return True


def kind_granules(data, rng, other, what):
    """Ogg granule positions of one stream or all near 2^63 (the top of a signed 64-bit number): from a
    page on moved to end just below the top; a few pages set near the top or past it; or from a page on
    moved to cross the top, back to their own values from a later page or to the end. Each page changed
    gets its CRC again."""
    streams = ogg_data_pages(data)
    if not streams:
        return False
    serials = sorted(streams)
    top = (1 << 63) - 1
    for serial in serials if rng.one_in(3) else [rng.choice(serials)]:
        pages = streams[serial]
        i = rng.below(len(pages))
        op = rng.choice(['top', 'set', 'cross'])
        if op == 'top':
            d = rng.choice([0, 1, rng.below(1 << 16)])
            changed = [(p, p['granule'] - pages[-1]['granule'] + top - d) for p in pages[i:]]
        elif op == 'set':
            v = rng.choice([top, top - rng.below(1 << 16), top + 1, top + 1 + rng.below(1 << 16), (1 << 64) - 2])
            changed = [(p, v) for p in pages[i:i + rng.between(1, 3)]]
        else:
            j = rng.between(i + 1, len(pages))
            d = rng.between(1, max(1, pages[j - 1]['granule'] - pages[i]['granule']))
            changed = [(p, (p['granule'] - pages[i]['granule'] + top + 1 - d) % (1 << 64)) for p in pages[i:j]]
            op += ' to the end' if j == len(pages) else ' and back at page %d' % j
        for p, v in changed:
            ogg_set_granule(data, p, v)
        what.append('serial %d %s from page %d of %d: %d -> %d' % (serial, op, i, len(pages), changed[0][0]['granule'],
                                                                   changed[0][1]))
    return True


# ---------------------------------------------------------------------------------------------------------
# Lossless sound: the codecs of the lossless kind, found by the file's structure (a raw stream's magic, a
# Matroska track's codec ID, an MP4 sample description, an Ogg stream's first packet).

MKV_LOSSLESS = {b'A_FLAC': 'flac', b'A_ALAC': 'alac', b'A_WAVPACK4': 'wavpack', b'A_TTA1': 'tta'}
MP4_LOSSLESS = {'alac': 'alac', 'fLaC': 'flac'}
RAW_LOSSLESS = {'flac': 'flac', 'wv': 'wavpack', 'tta': 'tta', 'ape': 'ape'}


def stream_codecs(data):
    """(lossless sound codecs, whether a video stream is there) of the file."""
    c, found, video = container(data), [], False
    if c in RAW_LOSSLESS:
        return [RAW_LOSSLESS[c]], False
    if c == 'mkv':
        for n in walk(parse_mkv(data, 0, len(data))):
            if n.name == 0x86:                     # CodecID
                codec = bytes(data[n.body:n.end]).rstrip(b'\x00')
                found.append(MKV_LOSSLESS.get(codec))
                video = video or codec.startswith(b'V_')
    elif c == 'mp4':
        for n in walk(parse_mp4(data, 0, len(data))):
            if n.parent and n.parent.name == 'stsd':
                found.append(MP4_LOSSLESS.get(n.name))
                video = video or n.name in MP4_VISUAL
    elif c == 'ogg':
        for page in ogg_pages(data):
            if data[page['at'] + 5] & 2:           # a stream's first page: its first packet names the codec
                body = page['at'] + 27 + data[page['at'] + 26]
                if data[body:body + 5] == b'\x7fFLAC' or data[body:body + 4] == b'fLaC':
                    found.append('flac')
                video = video or data[body:body + 7] == b'\x80theora'
    return [f for f in found if f], video


def lossless_codecs(data):
    return stream_codecs(data)[0]


def kind_lossless(data, rng, other, what):
    """The file as it is: a clip whose sound is lossless (the decoders of these are frame-threaded and give
    their first sound several packets after the first)."""
    codecs, video = stream_codecs(data)
    if not codecs:
        return False
    what.append('%s sound%s, undamaged' % ('+'.join(codecs), ' with video' if video else ''))
    return True


# ---------------------------------------------------------------------------------------------------------
# Stamps that jump: every stamp from a packet halfway through the file on moved by the same time, as a
# recording with a gap has them (forward), or one spliced from two (back).

def pes_stamp(data, at):
    """A 33-bit stamp in the five bytes of a PES header's PTS/DTS (or an MPEG-1 pack's SCR)."""
    return ((data[at] >> 1) & 7) << 30 | data[at + 1] << 22 | (data[at + 2] >> 1) << 15 | data[at + 3] << 7 | data[at + 4] >> 1


def put_pes_stamp(data, at, value):
    value &= (1 << 33) - 1
    data[at] = (data[at] & 0xF0) | (value >> 30) << 1 | 1
    data[at + 1] = (value >> 22) & 0xFF
    data[at + 2] = ((value >> 15) & 0x7F) << 1 | 1
    data[at + 3] = (value >> 7) & 0xFF
    data[at + 4] = (value & 0x7F) << 1 | 1


def clock_get(data, at, kind):
    """The 90 kHz value of a stamp field: 'pes' (PTS, DTS, an MPEG-1 SCR), 'pcr' (a TS packet's PCR base),
    'scr2' (an MPEG-2 pack's SCR base)."""
    if kind == 'pes':
        return pes_stamp(data, at)
    if kind == 'pcr':
        return u(data, at, 4) << 1 | data[at + 4] >> 7
    w = u(data, at, 6)
    return ((w >> 43) & 7) << 30 | ((w >> 27) & 0x7FFF) << 15 | (w >> 11) & 0x7FFF


def clock_set(data, at, kind, value):
    value &= (1 << 33) - 1
    if kind == 'pes':
        put_pes_stamp(data, at, value)
    elif kind == 'pcr':
        put(data, at, 4, value >> 1)
        data[at + 4] = (data[at + 4] & 0x7F) | (value & 1) << 7
    else:
        w = u(data, at, 6) & ~(7 << 43 | 0x7FFF << 27 | 0x7FFF << 11)
        put(data, at, 6, w | (value >> 30) << 43 | ((value >> 15) & 0x7FFF) << 27 | (value & 0x7FFF) << 11)


def pes_stamp_fields(data, at, end):
    """The offsets of the PTS and DTS of the PES header at AT (MPEG-1 or MPEG-2) of an audio, video or
    private stream."""
    sid = data[at + 3]
    if not (sid == 0xBD or 0xC0 <= sid <= 0xEF) or at + 9 > end:
        return []
    if data[at + 6] >> 6 == 2:                     # MPEG-2: the flags say which stamps follow
        flags = data[at + 7] >> 6
        fields = [at + 9] if flags == 2 else [at + 9, at + 14] if flags == 3 else []
    else:                                          # MPEG-1: stuffing, a buffer size, then the stamps
        i = at + 6
        while i < min(end, at + 22) and data[i] == 0xFF:
            i += 1
        if i < end and data[i] >> 6 == 1:
            i += 2
        if i >= end:
            return []
        fields = [i] if data[i] >> 4 == 2 else [i, i + 5] if data[i] >> 4 == 3 else []
    return [f for f in fields if f + 5 <= end]


def ts_clock_places(data):
    """Each TS packet that starts a PES (of a stream a map table declares) or carries a PCR: (its offset,
    [(field offset, 'pes' or 'pcr')], whether it starts a PES, whether that PES is sound)."""
    pes_pids, places = {e['pid'] for e in ts_streams(data)}, []
    for p in range(0, len(data) - 187, 188):
        if data[p] != 0x47:
            continue
        at, fields = p + 4, []
        if data[p + 3] & 0x20:
            if data[p + 4] >= 7 and data[p + 5] & 0x10:
                fields.append((p + 6, 'pcr'))
            at = p + 5 + data[p + 4]
        starts = bool(data[p + 1] & 0x40 and data[p + 3] & 0x10 and ts_pid(data, p) in pes_pids and
                      data[at:at + 3] == b'\x00\x00\x01' and at + 9 <= p + 188)
        if starts:
            fields += [(f, 'pes') for f in pes_stamp_fields(data, at, p + 188)]
        if fields or starts:
            places.append((p, fields, starts, starts and (0xC0 <= data[at + 3] <= 0xDF or data[at + 3] == 0xBD)))
    return places


def ps_clock_places(data):
    """Each pack header and PES packet of an MPEG-PS, walked by their lengths: (its offset, [(field offset,
    kind)], whether it is a pack header, whether it is a PES of sound)."""
    places, at = [], data.find(b'\x00\x00\x01\xba')
    while 0 <= at and at + 6 <= len(data):
        code = data[at + 3] if data[at:at + 3] == b'\x00\x00\x01' else 0
        if code == 0xBA and data[at + 4] >> 6 == 1 and at + 14 <= len(data):
            places.append((at, [(at + 4, 'scr2')], True, False))
            at += 14 + (data[at + 13] & 7)
        elif code == 0xBA and data[at + 4] >> 4 == 2:
            places.append((at, [(at + 4, 'pes')], True, False))
            at += 12
        elif code == 0xB9:
            at += 4
        elif code >= 0xBB:
            end = min(len(data), at + 6 + u(data, at + 4, 2))
            fields = pes_stamp_fields(data, at, end)
            places.append((at, [(f, 'pes') for f in fields], False, 0xC0 <= code <= 0xDF or code == 0xBD))
            at = end
        else:                                      # lost: the next pack
            at = data.find(b'\x00\x00\x01\xba', at + 1)
    return places


def jump_plan(data):
    """Where the stamps of the file jump: {'stamps': [(value in ms, setter of a value in ms)] of all the
    file's stamps, 'moved': the index of the first one moved, 'where': the boundary, 'sound': whether the
    file holds sound}, or None. The boundary is a packet halfway through: the first TS packet at or past
    the middle that starts a PES (its PCRs and PES stamps on), the first MPEG-PS pack there (its SCRs and PES
    stamps on), the middle FLV audio or video tag, the middle Matroska cluster."""
    c = container(data)
    stamps, moved, where, sound = [], None, '', False
    if c in ('ts', 'ps'):
        places = ts_clock_places(data) if c == 'ts' else ps_clock_places(data)
        for p, fields, head, is_sound in places:
            sound = sound or is_sound
            if moved is None and head and p >= len(data) // 2:
                moved, where = len(stamps), '%s at=%d' % ('packet' if c == 'ts' else 'pack', p)
            for f, kind in fields:
                stamps.append((clock_get(data, f, kind) / 90,
                               lambda ms, f=f, kind=kind: clock_set(data, f, kind, round(ms * 90))))
    elif c == 'flv':
        tags = [t for t in flv_tags(data) if t['type'] in (8, 9)]
        sound = any(t['type'] == 8 for t in tags)
        if len(tags) > 1:
            moved, where = len(tags) // 2, 'tag #%d of %d at=%d' % (len(tags) // 2, len(tags), tags[len(tags) // 2]['at'])
        stamps = [(t['stamp'], lambda ms, t=t: flv_set_stamp(data, t, round(ms))) for t in tags]
    elif c == 'mkv':
        nodes = parse_mkv(data, 0, len(data))
        every = list(walk(nodes))
        scale = next((u(data, n.body, n.end - n.body) for n in every if n.name == 0x2AD7B1), 0) or 1000000
        codes = [c2 for n in every if n.name == CLUSTER for c2 in n.children if c2.name == TIMECODE]
        sound = any(n.name == 0x83 and u(data, n.body, n.end - n.body) == 2 for n in every)   # TrackType audio
        if len(codes) > 1:
            moved, where = len(codes) // 2, 'cluster #%d of %d' % (len(codes) // 2, len(codes))
        stamps = [(u(data, t.body, t.end - t.body) * scale / 1e6,
                   lambda ms, t=t: mkv_set_uint(data, t, max(0, round(ms * 1e6 / scale)))) for t in codes]
    if moved is None or moved >= len(stamps):
        return None
    return {'stamps': stamps, 'moved': moved, 'where': where, 'sound': sound}


def jump_room(plan):
    """How far back (ms) the moved stamps may go without going before the file's first stamp."""
    values = [v for v, _ in plan['stamps']]
    return min(values[plan['moved']:]) - min(values)


def jump(data, ms):
    """The stamps from a packet halfway on moved by MS milliseconds; a description, or None."""
    plan = jump_plan(data)
    if not plan:
        return None
    for value, setter in reversed(plan['stamps'][plan['moved']:]):   # later ones first: a grown stamp moves what follows
        setter(value + ms)
    return 'from %s %+d ms' % (plan['where'], ms)


def jump_fits(data):
    plan = jump_plan(data)
    return bool(plan and plan['sound'])


def kind_jumps(data, rng, other, what):
    """Every stamp from a packet halfway on moved 8 to 10 s forward (two times in three), or 1 to 4 s back
    (no further than the file's first stamp)."""
    plan = jump_plan(data)
    if not plan:
        return False
    room = jump_room(plan)
    ms = -rng.between(1000, min(4000, int(room))) if rng.below(3) == 0 and room >= 1000 else rng.between(8000, 10000)
    what.append('%s (--edit jump:%d)' % (jump(data, ms), ms))
    return True


# ---------------------------------------------------------------------------------------------------------
# MP4 tracks: media time scales, sample durations (stts) and composition offsets (ctts).

def mp4_tracks(data):
    """The tracks of an MP4/MOV, in order: {'index', 'handler' ('vide', 'soun', ...), 'boxes': the first
    box of each name in the track}."""
    tracks = []
    for t in walk(parse_mp4(data, 0, len(data))):
        if t.name == 'trak':
            boxes = {}
            for n in walk(t.children):
                boxes.setdefault(n.name, n)
            hdlr = boxes.get('hdlr')
            tracks.append({'index': len(tracks), 'handler': fourcc(data, hdlr.body + 8) if hdlr else '?', 'boxes': boxes})
    return tracks


def mp4_track(data, spec):
    """The track SPEC names: 'video' or 'audio' (the first of that kind) or its number; None."""
    tracks = mp4_tracks(data)
    if spec.isdigit():
        return tracks[int(spec)] if int(spec) < len(tracks) else None
    handler = {'video': 'vide', 'audio': 'soun'}.get(spec)
    return next((t for t in tracks if t['handler'] == handler), None)


def mp4_track_spec(data, track):
    """The name of TRACK in an edit: 'video' or 'audio' where it is the first of its kind, else its number."""
    name = {'vide': 'video', 'soun': 'audio'}.get(track['handler'])
    if name and mp4_track(data, name)['index'] == track['index']:
        return name
    return str(track['index'])


def mp4_table(data, box):
    """The entries of an stts or ctts box: [[count, value]]."""
    count = u(data, box.body + 4, 4)
    return [[u(data, box.body + 8 + 8 * k, 4), u(data, box.body + 12 + 8 * k, 4)] for k in range(count)
            if box.body + 16 + 8 * k <= box.end]


def mp4_set_body(data, box, body):
    """BOX's body replaced by BODY: the sizes of the boxes around it mended, and the chunk offsets that point
    past it moved by the change (an index before its media data)."""
    delta, end = len(body) - (box.end - box.body), box.end
    replace(data, box.body, box.end - box.body, body, [box, *box.ancestors()], mp4_add_size)
    if not delta:
        return
    for n in walk(parse_mp4(data, 0, len(data))):
        if n.name in ('stco', 'co64'):
            w = 4 if n.name == 'stco' else 8
            for k in range(u(data, n.body + 4, 4)):
                e = n.body + 8 + w * k
                if e + w > n.end:
                    break
                if u(data, e, w) >= end:
                    put(data, e, w, u(data, e, w) + delta)


def edit_table(data, name, spec):
    """stts or ctts of a track: 'TRACK=zero' (every value 0), 'TRACK=all:VALUE' (every value VALUE) or
    'TRACK=SAMPLE:VALUE' (the value of one sample, its entry split from its neighbours')."""
    track, _, how = spec.partition('=')
    t = mp4_track(data, track)
    box = t and t['boxes'].get(name)
    entries = mp4_table(data, box) if box else []
    if not entries:
        return False
    if how == 'zero' or how.startswith('all:'):
        value = 0 if how == 'zero' else int(how[4:], 0)
        for k in range(len(entries)):
            put(data, box.body + 12 + 8 * k, 4, value)
        return True
    sample, _, value = how.partition(':')
    values = [v for c, v in entries for _ in range(c)]
    if int(sample) >= len(values):
        return False
    values[int(sample)] = int(value, 0) & 0xFFFFFFFF
    runs = []
    for v in values:
        if runs and runs[-1][1] == v:
            runs[-1][0] += 1
        else:
            runs.append([1, v])
    mp4_set_body(data, box, bytes(data[box.body:box.body + 4]) + len(runs).to_bytes(4, 'big') +
                 b''.join(c.to_bytes(4, 'big') + v.to_bytes(4, 'big') for c, v in runs))
    return True


def mdhd_timescale_at(data, track):
    mdhd = track['boxes'].get('mdhd')
    return mdhd.body + (20 if full_box_version(data, mdhd) else 12) if mdhd else None


def scale_fits(data):
    return any(mdhd_timescale_at(data, t) and t['handler'] in ('vide', 'soun') for t in mp4_tracks(data))


def table_fits(data):
    return any(mp4_table(data, t['boxes'][n]) for t in mp4_tracks(data) if t['handler'] in ('vide', 'soun')
               for n in ('stts', 'ctts') if n in t['boxes'])


def kind_scales(data, rng, other, what):
    """The media time scale (mdhd) of the video or the sound track set to 0xFFFFFFFF, 16, 1, 0, 2^31-1, a
    thousand times its own or a thousandth, or another value; half the times the track's edit list gone
    (its box renamed 'free', the file's offsets kept)."""
    tracks = [t for t in mp4_tracks(data) if t['handler'] in ('vide', 'soun') and mdhd_timescale_at(data, t)]
    if not tracks:
        return False
    t = rng.choice(tracks)
    spec, old = mp4_track_spec(data, t), u(data, mdhd_timescale_at(data, t), 4)
    value = rng.choice([v for v in [0xFFFFFFFF, 0xFFFFFFFF, 16, 16, 1, 1, 0, 0x7FFFFFFF, min(0xFFFFFFFF, old * 1000),
                                    max(2, old // 1000), rng.between(2, 1000), rng.between(1 << 20, 0xFFFFFFFF)]
                        if v != old])
    edits = ['timescale:%s=%d' % (spec, value)]
    if 'edts' in t['boxes'] and rng.one_in(2):
        edits.append('noedits:' + spec)
    for e in edits:
        edit(data, e)
    what.append('mdhd %s time scale %d -> %d%s (--edit %s)' % (spec, old, value, ', edit list gone' if len(edits) > 1 else '',
                                                              '+'.join(edits)))
    return True


def kind_tables(data, rng, other, what):
    """The sample durations (stts, two times in three) or composition offsets (ctts) of the video or the
    sound track: all zeroed, all set huge, or one sample's changed (0, huge, ten seconds, a thousand times its
    own, any)."""
    picks = [(t, n) for t in mp4_tracks(data) if t['handler'] in ('vide', 'soun')
             for n in ('stts', 'stts', 'ctts') if n in t['boxes'] and mp4_table(data, t['boxes'][n])]
    if not picks:
        return False
    t, name = rng.choice(picks)
    spec, scale = mp4_track_spec(data, t), u(data, mdhd_timescale_at(data, t), 4) if mdhd_timescale_at(data, t) else 1000
    values = [v for c, v in mp4_table(data, t['boxes'][name]) for _ in range(c)]
    how = rng.choice(['zero', 'zero', 'all', 'one', 'one'])
    huge = [0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, min(0xFFFFFFFF, scale * 3600), rng.between(1 << 24, 0xFFFFFFFF)]
    if how == 'zero':
        e = '%s:%s=zero' % (name, spec)
    elif how == 'all':
        e = '%s:%s=all:%d' % (name, spec, rng.choice(huge))
    else:
        k = rng.below(len(values))
        e = '%s:%s=%d:%d' % (name, spec, k, rng.choice([0, min(0xFFFFFFFF, scale * 10), min(0xFFFFFFFF, values[k] * 1000),
                                                       rng.below(1 << 32)] + huge))
    edit(data, e)
    what.append('%s %s of %d samples (--edit %s)' % (name, {'zero': 'zeroed', 'all': 'all set'}.get(how, 'one sample'),
                                                    len(values), e))
    return True


# Sizes and rates: a list of candidate damages, each a (description, function) made for this file; one is
# picked and done.

def field(data, at, width, bits, rng, desc, little=False):
    """The unsigned field of WIDTH bytes at AT set out of range."""
    def do():
        old = u(data, at, width, little)
        new = wild(rng, bits, old)
        put(data, at, width, new, little)
        return '%s %d -> %d' % (desc, old, new)
    return do


def size_field_damage(data, rng, node, fmt):
    """The node's own size field (FMT 'mkv', 'mp4' or 'riff') set out of range: unknown, zero, huge, bigger
    than its parent or smaller than its body."""
    def do():
        if fmt == 'mkv':
            value = rng.choice(['unknown', 'huge', 'zero', 'bigger', 'smaller'])
            top = (1 << 7 * node.size_len) - 1
            cur = node.end - node.body
            new = {'unknown': top, 'huge': top - 1, 'zero': 0, 'bigger': min(top - 1, cur + rng.between(1, 1 << 20)),
                   'smaller': max(0, cur - rng.between(1, max(1, cur)))}[value]
            put(data, node.size_at, node.size_len, new | (1 << 7 * node.size_len))
            return '%s size %d -> %s %d' % (mkv_name(node), cur, value, new)
        little, width_bits = fmt == 'riff', 8 * node.size_len
        cur = u(data, node.size_at, node.size_len, little)
        new = rng.choice([0, 1, 7, cur + rng.between(1, 1 << 20), max(0, cur - rng.between(1, max(1, cur))),
                          (1 << width_bits) - 1, 1 << (width_bits - 1)]) & ((1 << width_bits) - 1)
        put(data, node.size_at, node.size_len, new, little)
        return '%s size %d -> %d' % (node.name, cur, new)
    return do


def mkv_value(data, rng, node, desc, floats=False):
    def do():
        if floats and node.end - node.body in (4, 8):
            fmt = '>f' if node.end - node.body == 4 else '>d'
            old = struct.unpack(fmt, data[node.body:node.end])[0]
            new = wild_float(rng)
            data[node.body:node.end] = struct.pack(fmt, new)
            return '%s %g -> %g' % (desc, old, new)
        old = u(data, node.body, node.end - node.body)
        new = wild(rng, 8 * max(1, node.end - node.body) if rng.one_in(2) else 64, old)
        mkv_set_uint(data, node, new)
        return '%s %d -> %d' % (desc, old, new)
    return do


def damages(data, rng, kind):
    """The damages of KIND ('sizes' or 'rates') this file offers."""
    c, out = container(data), []
    if c == 'mkv':
        nodes = parse_mkv(data, 0, len(data))
        every = list(walk(nodes))
        if kind == 'sizes':
            for n in every:
                if n.name not in (TIMECODE,):
                    out.append(size_field_damage(data, rng, n, 'mkv'))
            out += [mkv_value(data, rng, n, mkv_name(n)) for n in every if n.name in (0xB0, 0xBA)] * 20
        else:
            out += [mkv_value(data, rng, n, mkv_name(n), floats=n.name in (0xB5, 0x2383E3, 0x4489))
                    for n in every if n.name in (0x2AD7B1, 0x23E383, 0xB5, 0x9F, 0x2383E3, 0x4489, 0x9B)]
    elif c == 'mp4':
        nodes = parse_mp4(data, 0, len(data))
        every = list(walk(nodes))
        for n in every:
            b, v = n.body, data[n.body] if n.body < len(data) else 0
            if kind == 'sizes':
                out.append(size_field_damage(data, rng, n, 'mp4'))
                if n.name in ('stsz', 'stco', 'stts', 'stsc', 'ctts', 'stss', 'co64'):
                    out.append(field(data, b + (8 if n.name == 'stsz' else 4), 4, 32, rng, n.name + ' count'))
                    first = b + (12 if n.name == 'stsz' else 8)
                    if n.end - first >= 4:
                        k = rng.below((n.end - first) // 4)
                        out.append(field(data, first + 4 * k, 4, 32, rng, '%s word %d' % (n.name, k)))
                if n.name == 'stsz':
                    out.append(field(data, b + 4, 4, 32, rng, 'stsz sample size'))
                if n.name == 'tkhd':
                    at = b + (88 if v else 76)
                    out += [field(data, at, 4, 32, rng, 'tkhd width'), field(data, at + 4, 4, 32, rng, 'tkhd height')]
                if n.name in MP4_VISUAL:
                    out += [field(data, b + 24, 2, 16, rng, n.name + ' width')] * 3
                    out += [field(data, b + 26, 2, 16, rng, n.name + ' height')] * 3
            else:
                if n.name in ('mvhd', 'mdhd'):
                    out += [field(data, b + (20 if v else 12), 4, 32, rng, n.name + ' timescale')] * 4
                if n.name in MP4_AUDIO:
                    out += [field(data, b + 24, 2, 16, rng, n.name + ' sample rate'),
                            field(data, b + 16, 2, 16, rng, n.name + ' channels'),
                            field(data, b + 18, 2, 16, rng, n.name + ' sample size')] * 2
                asc = esds_audio_config(data, n) if n.name == 'esds' else None
                if asc:                       # AudioSpecificConfig: 5 bits object type, 4 rate index, 4 channels
                    def esds_rate(asc=asc):
                        word = u(data, asc, 2)
                        rate, chans = rng.choice([13, 14, 15, (word >> 7) & 15]), rng.choice([0, 7, 15, (word >> 3) & 15])
                        put(data, asc, 2, (word & 0xF807) | rate << 7 | chans << 3)
                        return 'esds rate index %d channels %d' % (rate, chans)
                    out += [esds_rate] * 4
    elif c in ('avi', 'wav'):
        nodes = parse_riff(data, 0, len(data))
        every = list(walk(nodes))
        if kind == 'sizes':
            out += [size_field_damage(data, rng, n, 'riff') for n in every]
            for n in every:
                if n.name == 'avih':
                    out += [field(data, n.body + o, 4, 32, rng, 'avih ' + f, True)
                            for o, f in ((16, 'frames'), (24, 'streams'), (28, 'buffer'), (32, 'width'), (36, 'height'))]
                if n.name == 'idx1' and n.end - n.body >= 16:
                    k = rng.below((n.end - n.body) // 16)
                    out += [field(data, n.body + 16 * k + 8, 4, 32, rng, 'idx1 entry %d offset' % k, True),
                            field(data, n.body + 16 * k + 12, 4, 32, rng, 'idx1 entry %d size' % k, True)]
            for strh, strf in riff_stream_formats(nodes):
                out += [field(data, strh.body + 32, 4, 32, rng, 'strh length', True),
                        field(data, strh.body + 36, 4, 32, rng, 'strh buffer', True)]
                if data[strh.body:strh.body + 4] == b'vids':
                    out += [field(data, strf.body + 4, 4, 32, rng, 'strf width', True),
                            field(data, strf.body + 8, 4, 32, rng, 'strf height', True)] * 2
        else:
            fmts = [n for n in every if n.name == 'fmt ']
            for strh, strf in riff_stream_formats(nodes):
                out += [field(data, strh.body + 20, 4, 32, rng, 'strh scale', True),
                        field(data, strh.body + 24, 4, 32, rng, 'strh rate', True)] * 2
                if data[strh.body:strh.body + 4] == b'auds':
                    fmts.append(strf)
            for n in every:
                if n.name == 'avih':
                    out.append(field(data, n.body, 4, 32, rng, 'avih frame time', True))
            for f in fmts:
                out += [field(data, f.body + o, w, 8 * w, rng, 'format ' + name, True)
                        for o, w, name in ((2, 2, 'channels'), (4, 4, 'sample rate'), (8, 4, 'byte rate'),
                                           (12, 2, 'block align'), (14, 2, 'bits'))] * 2
    elif c == 'flv':
        tags = flv_tags(data)
        keys = ('width', 'height', 'filesize', 'duration') if kind == 'sizes' else (
            'framerate', 'audiosamplerate', 'videodatarate', 'audiodatarate', 'audiosamplesize')
        for key in keys:
            at = amf_number(data, key)
            if at is not None:
                def meta(at=at, key=key):
                    old, new = struct.unpack('>d', data[at:at + 8])[0], wild_float(rng)
                    data[at:at + 8] = struct.pack('>d', new)
                    return 'onMetaData %s %g -> %g' % (key, old, new)
                out += [meta] * 3
        if kind == 'sizes':
            for t in rng_sample(rng, tags, 40):
                out.append(field(data, t['at'] + 1, 3, 24, rng, 'tag at=%d size' % t['at']))
                out.append(field(data, t['at'] + 11 + t['size'], 4, 32, rng, 'tag at=%d previous size' % t['at']))
        else:
            audio = [t for t in tags if t['type'] == 8 and t['size'] > 0]
            if audio:
                def sound_flags():
                    picked = audio if rng.one_in(2) else [rng.choice(audio)]
                    value = rng.below(16)
                    for t in picked:
                        at = t['at'] + 11
                        data[at] = (data[at] & 0xF0) | value
                    return 'audio rate/size/channel bits=%d in %d of %d tags' % (value, len(picked), len(audio))
                out += [sound_flags] * 4
            mp3_rate = flv_mp3_rate_damage(data, rng)
            if mp3_rate:
                out += [mp3_rate] * 2
    elif c in ('ts', 'ps'):
        seqs = find_all(data, b'\x00\x00\x01\xb3', 200)
        if kind == 'sizes':
            for a in rng_sample(rng, pes_headers(data), 40):
                out.append(field(data, a + 4, 2, 16, rng, 'PES at=%d length' % a))
            for a in seqs:
                out.append(bits_damage(data, rng, a + 4, 0, 12, 'sequence header at=%d width' % a))
                out.append(bits_damage(data, rng, a + 4, 12, 12, 'sequence header at=%d height' % a))
            if c == 'ts':
                for p in rng_sample(rng, [p for p in range(0, len(data) - 188, 188) if data[p] == 0x47 and data[p + 3] & 0x20], 20):
                    out.append(field(data, p + 4, 1, 8, rng, 'TS packet at=%d adaptation length' % p))
        else:
            for a in seqs:
                out.append(bits_damage(data, rng, a + 4, 28, 4, 'sequence header at=%d frame rate code' % a,
                                       [0, 9, 12, 15]))
                out.append(bits_damage(data, rng, a + 4, 24, 4, 'sequence header at=%d aspect code' % a, [0, 5, 15]))
                out.append(bits_damage(data, rng, a + 4, 32, 18, 'sequence header at=%d bit rate' % a))
            out += audio_header_damages(data, rng)
    elif c == 'mp3':
        if kind == 'sizes':
            if data[:3] == b'ID3':
                def id3():
                    old = sum((data[6 + i] & 0x7F) << (7 * (3 - i)) for i in range(4))
                    new = rng.choice([0, 1, 0x0FFFFFFF, len(data) + rng.between(1, 1000), old // 2])
                    data[6:10] = bytes((new >> (7 * (3 - i))) & 0x7F for i in range(4))
                    return 'ID3 size %d -> %d' % (old, new)
                out += [id3] * 4
            for tag in (b'Xing', b'Info'):
                at = data.find(tag, 0, 4096)
                if at >= 0 and u(data, at + 4, 4) & 3 == 3:
                    out += [field(data, at + 8, 4, 32, rng, tag.decode() + ' frames'),
                            field(data, at + 12, 4, 32, rng, tag.decode() + ' bytes')] * 2
        else:
            out += audio_header_damages(data, rng)
    return out


def rng_sample(rng, items, n):
    return [rng.choice(items) for _ in range(min(n, len(items)))] if items else []


def bits_damage(data, rng, at, offset, bits, desc, values=None):
    """BITS bits at bit OFFSET from byte AT (most significant first) set out of range."""
    def do():
        nbytes = (offset + bits + 7) // 8
        word, shift = u(data, at, nbytes), 8 * nbytes - offset - bits
        old = (word >> shift) & ((1 << bits) - 1)
        new = rng.choice(values) if values else wild(rng, bits, old)
        put(data, at, nbytes, (word & ~(((1 << bits) - 1) << shift)) | new << shift)
        return '%s %d -> %d' % (desc, old, new)
    return do


def audio_header_damages(data, rng):
    out = []
    mpa, adts = mpa_headers(data), adts_headers(data)
    if mpa:
        def mpa_rate():
            picked = mpa if rng.one_in(3) else mpa[rng.below(len(mpa)):][:rng.between(1, 20)]
            what = rng.choice(['rate index 3', 'bitrate index 15', 'bitrate index 0', 'version 2.5', 'layer 0 (reserved)'])
            for a in picked:
                if what == 'rate index 3':
                    data[a + 2] |= 0x0C
                elif what.startswith('bitrate'):
                    data[a + 2] = (data[a + 2] & 0x0F) | (0xF0 if what.endswith('15') else 0)
                elif what == 'version 2.5':
                    data[a + 1] &= 0xE7
                else:
                    data[a + 1] &= 0xF9
            return 'MPEG audio %s in %d of %d frames' % (what, len(picked), len(mpa))
        out += [mpa_rate] * 6
    if adts:
        def adts_rate():
            picked = adts if rng.one_in(3) else adts[rng.below(len(adts)):][:rng.between(1, 20)]
            rate, chans = rng.choice([13, 14, 15, 11]), rng.choice([0, 7, 2])
            for a in picked:
                data[a + 2] = (data[a + 2] & 0xC2) | rate << 2 | chans >> 2
                data[a + 3] = (data[a + 3] & 0x3F) | (chans & 3) << 6
            return 'ADTS rate index %d channels %d in %d of %d frames' % (rate, chans, len(picked), len(adts))
        out += [adts_rate] * 6
    return out


def kind_declared(kind):
    def do(data, rng, other, what):
        done = 0
        for _ in range(1 + rng.below(2)):
            found = damages(data, rng, kind)     # found again after each: a damage may move what follows
            if not found:
                break
            what.append(rng.choice(found)())
            done += 1
        return done > 0
    return do


# ---------------------------------------------------------------------------------------------------------
# Damage a demuxer fails one read on: a Matroska block's lacing flags set (its frame sizes unreadable), an
# MP4 chunk offset or sample size entry set huge (the chunk beyond the file, the sample past its end), an Ogg
# page given another stream's serial number (a page of a stream that was never announced). Each costs the
# block, chunk or page it damages; the reading goes on after it.

def mkv_blocks(data):
    """The Matroska blocks (SimpleBlock, or Block in a BlockGroup) in file order: {'track' (its track
    number), 'flags' (the offset of its flags byte)}."""
    blocks = []
    for n in walk(parse_mkv(data, 0, len(data))):
        if n.name in (SIMPLEBLOCK, BLOCK):
            track = vint(data, n.body, False)
            if track and n.body + track[1] + 3 <= n.end:
                blocks.append({'track': track[0], 'flags': n.body + track[1] + 2})
    return blocks


def mkv_lacing(data, track, n, bits=0x06):
    """The lacing bits of block N (from 0) of the Matroska track numbered TRACK set to BITS (0x06 EBML,
    0x02 Xiph, 0x04 fixed size); False where the track has no such block."""
    blocks = [b for b in mkv_blocks(data) if b['track'] == track]
    if n >= len(blocks):
        return False
    data[blocks[n]['flags']] = data[blocks[n]['flags']] & ~0x06 | bits
    return True


def mp4_entries(data, box):
    """The offsets of the entries of a chunk offset box (stco 4 bytes, co64 8) or of a sample size box with
    a size per sample (stsz 4 bytes; none where one size is given for all): [(offset, width)]."""
    if box.name == 'stsz':
        if u(data, box.body + 4, 4):
            return []
        first, width, count = box.body + 12, 4, u(data, box.body + 8, 4)
    else:
        first, width, count = box.body + 8, 4 if box.name == 'stco' else 8, u(data, box.body + 4, 4)
    return [(first + width * k, width) for k in range(count) if first + width * (k + 1) <= box.end]


def mp4_entry(data, name, spec):
    """'TRACK=N:VALUE': entry N (from 0) of TRACK's stco (or co64) or stsz set to VALUE; False where there is
    none."""
    track, _, how = spec.partition('=')
    n, _, value = how.partition(':')
    t = mp4_track(data, track)
    box = t and (t['boxes'].get(name) or (t['boxes'].get('co64') if name == 'stco' else None))
    entries = mp4_entries(data, box) if box else []
    if int(n) >= len(entries):
        return False
    at, width = entries[int(n)]
    put(data, at, width, int(value, 0))
    return True


def ogg_reserial(data, page):
    """Page PAGE (from 0, of the whole file) given a serial number no stream of the file has, its CRC made
    again; the new serial, or None where there is no such page."""
    pages = ogg_pages(data)
    if page >= len(pages):
        return None
    serials = {p['serial'] for p in pages}
    serial = pages[page]['serial']
    while serial in serials:
        serial = (serial + 1) & 0xFFFFFFFF
    at = pages[page]['at']
    put(data, at + 14, 4, serial, True)
    put(data, at + 22, 4, 0)
    put(data, at + 22, 4, crc32_msb(data[at:at + pages[page]['size']], 0), True)
    return serial


def reads_fits(data):
    kind = container(data)
    if kind == 'mkv':
        return bool(mkv_blocks(data))
    if kind == 'mp4':
        return any(t['boxes'].get(b) for t in mp4_tracks(data) for b in ('stco', 'co64', 'stsz'))
    return kind == 'ogg' and bool(ogg_data_pages(data))


def kind_reads(data, rng, other, what):
    """One or two reads failed by a damaged block, chunk or page: a Matroska block's lacing flags set (any
    track's, any block's, EBML, Xiph or fixed-size lacing); an MP4 track's chunk offset set beyond the file
    (2^31-1, 2^32-1 or just past its end) or a sample size set huge (2^31-1, which cuts the demuxer's index
    there; 2^30-1, a packet it cannot allocate; the file's size, a read past its end); an Ogg
    data page (any stream's) given a serial number of its own, its CRC made again."""
    kind, done = container(data), 0
    for _ in range(1 + rng.below(2)):
        if kind == 'mkv':
            blocks = mkv_blocks(data)
            tracks = sorted({b['track'] for b in blocks})
            track = rng.choice(tracks)
            n = rng.below(sum(1 for b in blocks if b['track'] == track))
            bits = rng.choice([0x06, 0x06, 0x02, 0x04])
            mkv_lacing(data, track, n, bits)
            what.append('track %d block %d lacing 0x%02X (--edit lacing:%d=%d)' % (track, n, bits, track, n)
                        if bits == 0x06 else 'track %d block %d lacing 0x%02X' % (track, n, bits))
        elif kind == 'mp4':
            places = [(t, name) for t in mp4_tracks(data) for name in ('stco', 'stsz')
                      if (t['boxes'].get(name) or (name == 'stco' and t['boxes'].get('co64')))
                      and mp4_entries(data, t['boxes'].get(name) or t['boxes'].get('co64'))]
            if not places:
                break
            t, name = rng.choice(places)
            entries = mp4_entries(data, t['boxes'].get(name) or t['boxes'].get('co64'))
            n = rng.below(len(entries))
            if name == 'stco':
                value = rng.choice([0x7FFFFFFF, 0xFFFFFFFF, len(data) + rng.below(1 << 16)])
            else:
                value = rng.choice([0x7FFFFFFF, 0x3FFFFFFF, len(data)])
            value &= (1 << 8 * entries[n][1]) - 1
            spec = mp4_track_spec(data, t)
            mp4_entry(data, name, '%s=%d:%d' % (spec, n, value))
            what.append('%s %s entry %d -> 0x%X (--edit %s:%s=%d:0x%X)' % (spec, name, n, value, name, spec, n, value))
        else:
            pages = ogg_pages(data)
            data_pages = [i for i, p in enumerate(pages) if p['granule'] not in (0, (1 << 64) - 1)]
            i = rng.choice(data_pages)
            old = pages[i]['serial']
            what.append('page %d of %d serial %d -> %d (--edit oggserial:%d)' % (i, len(pages), old,
                                                                                 ogg_reserial(data, i), i))
        done += 1
    return done > 0


def mkv_block_stamp(data, track, n, ms):
    """Block N (from 0) of the Matroska track numbered TRACK stamped MS ms (cluster stamp units) later; False
    where the track has no such block."""
    blocks = [b for b in mkv_blocks(data) if b['track'] == track]
    if n >= len(blocks):
        return False
    at = blocks[n]['flags'] - 2
    old = struct.unpack('>h', data[at:at + 2])[0]
    data[at:at + 2] = struct.pack('>h', max(-32768, min(32767, old + ms)))
    return True


def ogg_move_granule(data, page, delta):
    """The granule position of page PAGE (from 0, of the whole file) moved by DELTA; False where there is no
    such page."""
    pages = ogg_pages(data)
    if page >= len(pages):
        return False
    ogg_set_granule(data, pages[page], (pages[page]['granule'] + delta) % (1 << 64))
    return True


def edit_jumps(data, name, arg):
    """The edits of one packet's stamp and of packets met twice: True or False as edit() answers, None where
    NAME is not one of them."""
    if name == 'blockstamp':
        track, _, how = arg.partition('=')
        n, _, ms = how.partition(':')
        return mkv_block_stamp(data, int(track), int(n), int(ms, 0))
    if name == 'pagegranule':
        page, _, delta = arg.partition('=')
        return ogg_move_granule(data, int(page), int(delta, 0))
    if name == 'copy':
        at, _, how = arg.partition('=')
        frm, _, n = how.partition(':')
        at, frm, n = int(at, 0), int(frm, 0), int(n, 0)
        if at > len(data) or frm + n > len(data):
            return False
        data[at:at] = data[frm:frm + n]
        return True
    if name == 'pesstamps':
        pid, _, how = arg.partition('=')
        span, _, ticks = how.partition(':')
        first, _, last = span.partition('-')
        return ts_pes_stamps(data, int(pid, 0), int(first), int(last) if last else None, int(ticks, 0))
    if name == 'gifdelay':
        n, _, value = arg.partition('=')
        return gif_delay(data, int(n), int(value, 0))
    return None


def ts_pes_stamps(data, pid, first, last, ticks):
    """The PTS and DTS of PID's PES packets FIRST to LAST (None: to the last) moved by TICKS; whether one was."""
    n, moved = 0, False
    for p in range(0, len(data) - 187, 188):
        if data[p] != 0x47 or ts_pid(data, p) != pid or not data[p + 1] & 0x40 or not data[p + 3] & 0x10:
            continue
        at = p + 4 + (1 + data[p + 4] if data[p + 3] & 0x20 else 0)
        if data[at:at + 3] != b'\x00\x00\x01':
            continue
        if n >= first and (last is None or n <= last):
            for f in pes_stamp_fields(data, at, p + 188):
                put_pes_stamp(data, f, pes_stamp(data, f) + ticks)
                moved = True
        n += 1
    return moved


def gif_delay(data, n, value):
    """The delay of the GIF's picture N (its graphic control extension's, in hundredths) set to VALUE."""
    if data[:3] != b'GIF' or len(data) < 13:
        return False
    at = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    pictures = 0

    def skip_blocks(at):
        while at < len(data) and data[at]:
            at += 1 + data[at]
        return at + 1

    while at < len(data):
        if data[at] == 0x21 and at + 1 < len(data):
            if data[at + 1] == 0xF9 and at + 6 < len(data) and pictures == n:
                put(data, at + 4, 2, value, little=True)
                return True
            at = skip_blocks(at + 2)
        elif data[at] == 0x2C and at + 10 < len(data):
            packed = data[at + 9]
            at += 10 + (3 << ((packed & 7) + 1) if packed & 0x80 else 0)
            at = skip_blocks(at + 1)
            pictures += 1
        else:
            break
    return False


def edit_reads(data, name, arg):
    """The edits of this section: True or False as edit() answers, None where NAME is not one of them."""
    if name == 'lacing':
        track, _, n = arg.partition('=')
        return mkv_lacing(data, int(track), int(n))
    if name in ('stco', 'stsz'):
        return mp4_entry(data, name, arg)
    if name == 'oggserial':
        return ogg_reserial(data, int(arg)) is not None
    if name == 'wavrate':
        fmt = next((n for n in walk(parse_riff(data, 0, len(data))) if n.name == 'fmt '), None)
        if fmt and fmt.body + 8 <= fmt.end:
            put(data, fmt.body + 4, 4, int(arg, 0), True)
        return bool(fmt and fmt.body + 8 <= fmt.end)
    return None


def again_units(data):
    """The places a piece of the file may be cut at, in order: the FLV's audio and video tags, the TS
    packets, the PS packs (and the file's end)."""
    c = container(data)
    if c == 'flv':
        units = [t['at'] for t in flv_tags(data) if t['type'] in (8, 9)]
    elif c == 'ts':
        units = [p for p in range(0, len(data) - 187, 188) if data[p] == 0x47]
    elif c == 'ps':
        units = [p for p, _, head, _ in ps_clock_places(data) if head]
    else:
        return []
    return units + [len(data)] if len(units) > 8 else []


def kind_again(data, rng, other, what):
    """A piece of the file put in again: before its place two times in three (a piece given early, the
    stream meets it again at its place), else after it (a piece repeated)."""
    units = again_units(data)
    if not units:
        return False
    n = len(units) - 1
    length = rng.between(max(1, n // 12), max(1, n * 2 // 5))
    start = rng.between(n // 4, n - length)
    if rng.below(3) < 2 and start > 0:
        at = rng.between(0, start - 1)
    else:
        at = rng.between(start + length, n)
    piece = bytes(data[units[start]:units[start + length]])
    data[units[at]:units[at]] = piece
    what.append('units %d..%d of %d (%d bytes from %d) put in again at unit %d (byte %d)' %
                (start, start + length - 1, n, len(piece), units[start], at, units[at]))
    return True


def kind_wraps(data, rng, other, what):
    """The PES stamps of one stream jump 2^32 ticks ahead, come back and jump ahead again, or stay ahead."""
    pids = sorted({e['pid'] for e in ts_streams(data)})
    counts = {}
    for p in range(0, len(data) - 187, 188):
        if data[p] == 0x47 and data[p + 1] & 0x40 and ts_pid(data, p) in pids:
            counts[ts_pid(data, p)] = counts.get(ts_pid(data, p), 0) + 1
    pids = [p for p in pids if counts.get(p, 0) >= 8]
    if not pids:
        return False
    pid = rng.choice(pids)
    n = counts[pid]
    first = rng.between(1, n * 2 // 3)
    spans = [(first, None)]
    if rng.below(3) < 2:
        back = rng.between(first + 1, n - 1)
        again = rng.between(back + 1, min(n, back + rng.choice([2, 4, 8, 40])))
        spans = [(first, back - 1)] + ([(again, None)] if again < n else [])
    ticks = 1 << 32
    for a, b in spans:
        ts_pes_stamps(data, pid, a, b, ticks)
    what.append('PID %d: PES stamps +2^32 over %s (--edit %s)' % (
        pid, ', '.join('%d-%s' % (a, '' if b is None else b) for a, b in spans),
        '+'.join('pesstamps:%d=%d-%s:%d' % (pid, a, '' if b is None else b, ticks) for a, b in spans)))
    return True


KINDS = {'append': kind_append, 'splice': kind_splice, 'clusters': kind_clusters, 'atoms': kind_atoms,
         'stamps': kind_stamps, 'sizes': kind_declared('sizes'), 'rates': kind_declared('rates'),
         'pids': kind_pids, 'types': kind_types, 'graft': kind_graft, 'edits': kind_edits, 'granules': kind_granules,
         'lossless': kind_lossless, 'jumps': kind_jumps, 'scales': kind_scales, 'tables': kind_tables,
         'reads': kind_reads, 'again': kind_again, 'wraps': kind_wraps}
FITS = {'clusters': {'mkv'}, 'atoms': {'mp4'}, 'stamps': {'mkv', 'mp4', 'flv'},
        'sizes': {'mkv', 'mp4', 'flv', 'avi', 'wav', 'ts', 'ps', 'mp3'},
        'rates': {'mkv', 'mp4', 'flv', 'avi', 'wav', 'ts', 'ps', 'mp3'},
        'pids': {'ts'}, 'types': {'ts'}, 'graft': {'ps'}, 'edits': {'mp4'}, 'granules': {'ogg'},
        'lossless': {'flac', 'wv', 'tta', 'ape', 'mkv', 'mp4', 'ogg'}, 'jumps': {'ts', 'ps', 'flv', 'mkv'},
        'scales': {'mp4'}, 'tables': {'mp4'}, 'reads': {'mkv', 'mp4', 'ogg'}, 'again': {'flv', 'ts', 'ps'},
        'wraps': {'ts'}}
# What a file of the container must hold besides for the kind to find something to damage.
NEEDS = {'pids': ts_declared, 'types': ts_declared, 'edits': mp4_edit_lists, 'granules': ogg_data_pages,
         'lossless': lossless_codecs, 'jumps': jump_fits, 'scales': scale_fits, 'tables': table_fits,
         'reads': reads_fits, 'again': again_units, 'wraps': ts_declared}


# ---------------------------------------------------------------------------------------------------------
# MPEG audio frame headers of a raw stream or of an FLV's MP3 tags, and one header's sample rate changed.

def mpa_stream_headers(data):
    """The MPEG audio frame headers of a raw MPEG audio stream, or those that start an FLV's MP3 audio tags."""
    if container(data) != 'flv':
        return mpa_headers(data)
    return [t['at'] + 12 for t in flv_tags(data)
            if t['type'] == 8 and t['size'] > 5 and data[t['at'] + 11] >> 4 == 2 and mpa_frame_length(data, t['at'] + 12)]


def mpa_rates_at(data, at):
    """The sample rates of the MPEG version of the frame header at AT."""
    return MPA_RATES[(data[at + 1] >> 3) & 3]


def mpa_set_rate_at(data, at, rate):
    """The sample rate index of the frame header at AT set to RATE's (one of its version's rates)."""
    data[at + 2] = (data[at + 2] & 0xF3) | mpa_rates_at(data, at).index(rate) << 2


def mpa_set_rate(data, n, rate):
    """The sample rate index of the N-th MPEG audio frame header set to RATE's; False where there is no such
    header or RATE is none of its version's rates."""
    headers = mpa_stream_headers(data)
    if n >= len(headers) or rate not in mpa_rates_at(data, headers[n]):
        return False
    mpa_set_rate_at(data, headers[n], rate)
    return True


def flv_mp3_rate_damage(data, rng):
    """The 'rates' damage of an FLV's MP3 sound (None without it): a run of its frame headers (one to twenty,
    or all from one on) said to be of another of their version's sample rates, as a damaged header or a
    piece of another recording has it; the decoded sound changes its rate there and back."""
    headers = mpa_stream_headers(data)
    if not headers:
        return None

    def do():
        first = rng.below(len(headers))
        picked = headers[first:] if rng.one_in(3) else headers[first:first + rng.between(1, 20)]
        old = (data[headers[first] + 2] >> 2) & 3
        rates = mpa_rates_at(data, headers[first])
        rate = rng.choice([r for i, r in enumerate(rates) if i != old])
        for at in picked:
            mpa_set_rate_at(data, at, rate)
        return 'MP3 frames %d to %d of %d said to be of %d Hz' % (first, first + len(picked) - 1, len(headers), rate)
    return do


def ts_noise(data, pid, keep):
    """The payloads of PID's TS packets after its KEEP-th PES (their TS and PES headers kept) made noise of a
    fixed seed; False where the PID has no more PES than that."""
    rng, pes, found = Random(7), 0, False
    for p in range(0, len(data) - 187, 188):
        if ts_pid(data, p) != pid:
            continue
        start = p + 4 + (1 + data[p + 4] if data[p + 3] & 0x20 else 0)
        if data[p + 1] & 0x40 and start + 9 <= p + 188:
            pes += 1
            start += 9 + data[start + 8]
        if pes > keep:
            found = True
            for i in range(start, p + 188):
                data[i] = rng.below(256)
    return found


def edit(data, spec):
    """One damage given in full, or several joined by '+' (see the usage); False when the file holds nothing
    one of them applies to."""
    if '+' in spec:
        return all([edit(data, one) for one in spec.split('+')])
    name, _, arg = spec.partition(':')
    done = edit_reads(data, name, arg)
    if done is None:
        done = edit_jumps(data, name, arg)
    if done is not None:
        return done
    if name == 'jump':
        return jump(data, int(arg, 0)) is not None
    if name == 'timescale':
        track, _, value = arg.partition('=')
        t = mp4_track(data, track)
        at = t and mdhd_timescale_at(data, t)
        if at:
            put(data, at, 4, int(value, 0))
        return bool(at)
    if name == 'noedits':
        t = mp4_track(data, arg)
        if t and 'edts' in t['boxes']:
            data[t['boxes']['edts'].start + 4:t['boxes']['edts'].start + 8] = b'free'
        return bool(t and 'edts' in t['boxes'])
    if name in ('stts', 'ctts'):
        return edit_table(data, name, arg)
    if name == 'pids':
        pids = {int(p, 0) for p in arg.split(',')}
        kept = [data[p:p + 188] for p in range(0, len(data), 188) if ts_pid(data, p) not in pids]
        found = sum(len(k) for k in kept) < len(data)
        data[:] = b''.join(kept)
        return found
    if name == 'type':
        pid, _, value = arg.partition('=')
        copies = [e for e in ts_streams(data) if e['pid'] == int(pid, 0)]
        for e in copies:
            data[e['at']] = int(value, 0)
            ts_mend_section(data, e['section'], e['end'])
        return bool(copies)
    if name == 'seqsize':
        pid, _, size = arg.partition('=')
        width, _, height = size.partition('x')
        return mpeg_sequence_size(data, int(pid, 0), int(width), int(height))
    if name == 'lostpictures':
        return mpeg_lost_pictures(data, int(arg, 0))
    if name == 'noise':
        pid, _, keep = arg.partition('=')
        return ts_noise(data, int(pid, 0), int(keep, 0))
    if name == 'granules':
        pages = [p for pages in ogg_data_pages(data).values() for p in pages]
        for page in pages:
            ogg_set_granule(data, page, (page['granule'] + int(arg, 0)) % (1 << 64))
        return bool(pages)
    if name == 'firstgranule':
        pages = ogg_pages(data)
        theora = {p['serial'] for p in pages
                  if data[p['at'] + 27 + data[p['at'] + 26]:][:7] == b'\x80theora'}
        first = [p for serial, ps in ogg_data_pages(data).items() if serial in theora for p in ps[:1]]
        for page in first:
            ogg_set_granule(data, page, int(arg, 0) % (1 << 64))
        return bool(first)
    if name == 'mparate':
        n, _, rate = arg.partition('=')
        return mpa_set_rate(data, int(n, 0), int(rate, 0))
    if name == 'media-time':
        boxes = mp4_edit_lists(data)
        if boxes:
            w = 8 if full_box_version(data, boxes[0]) else 4
            put(data, boxes[0].body + 8 + w, w, int(arg, 0) % (1 << 8 * w))
        return bool(boxes)
    raise ValueError(spec)


def fits(kind, data):
    return kind in ('append', 'splice') or (container(data) in FITS[kind] and bool(NEEDS.get(kind, bool)(data)))


def main(argv):
    if len(argv) == 5 and argv[1] == '--edit':
        data = bytearray(open(argv[3], 'rb').read())
        try:
            if not edit(data, argv[2]):
                print(argv[2] + ' none')
                return 3
        except ValueError:
            sys.stderr.write(__doc__.split('\n\n')[1] + '\n')
            return 2
        with open(argv[4], 'wb') as f:
            f.write(data)
        return 0
    if len(argv) == 3 and argv[1] == '--kinds':
        data = open(argv[2], 'rb').read()
        print(' '.join(k for k in KINDS if fits(k, data)))
        return 0
    args, other = argv[1:], None
    if len(args) == 6 and args[4] == '--other':
        other, args = open(args[5], 'rb').read(), args[:4]
    if len(args) != 4 or args[1] not in KINDS or not args[2].isdigit():
        sys.stderr.write(__doc__.split('\n\n')[1] + '\n')
        return 2
    path, kind, seed, out = args[0], args[1], int(args[2]), args[3]
    data = bytearray(open(path, 'rb').read())
    original = container(bytes(data))
    rng = Random(seed * 0x100000001B3 + zlib.crc32(kind.encode()))
    what = []
    if not data or not fits(kind, data) or not KINDS[kind](data, rng, other, what):
        print(kind + ' none')
        return 3
    with open(out, 'wb') as f:
        f.write(data)
    print('%s %s %s' % (kind, original, ', '.join(what)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
