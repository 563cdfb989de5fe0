#!/usr/bin/env bash
# damaged_media_fuzz.sh [-j J] [--build DIR] [--fixtures DIR] [--keep DIR] [--first F] [--kinds K,...]
#                       [--keys KEY,...] [--seeds FILE,...] [--only R,...] [COUNT] [SEED]
# The engine against COUNT (default 2000) seeded mutants of its test media, each converted to a catalogue
# target by the engine ("ffconv profile convert --key KEY", the job a freshly added row makes) and by the
# ffmpeg tool with the same target options (the job's codecs, tag, size, rate, bit rates, sample rate,
# channels, DVD/SVCD/VCD target and built-in preset). J runs at once (default: the number of cores), each
# engine and tool run stopped at 60 s. Mutant r (F <= r < F+COUNT; F defaults to 0) follows from SEED
# (default 1) and r alone: its kind of damage, its seed file, the file spliced or appended to it, and its
# target; so "--first r 1 SEED" makes and runs it again (--kinds, --keys and --seeds keep only the runs of
# those kinds, targets and seed files, as "clip3.ts" or "fuzz-seeds/avc.flv", with the same numbers;
# --only keeps the runs of those numbers). The old spellings --runs N, --seed S and --jobs J still work.
# The kinds take turns: three runs of four (r modulo 4 is 0, 1 or 2) the first fifteen below, r modulo 15
# naming the kind, and every fourth run (r modulo 4 is 3) the kinds after them in turn. A run of the first
# fifteen makes the same mutant as before the later kinds were there; a run r that leaves 3 divided by 4 makes
# one of the later kinds (which one depends on how many there are).
#
# Kinds of damage (the media_mutant tool makes the first three, tests/bench/media_mutate.py the others):
#   flip      bits flipped, a few anywhere or a burst in one place
#   cut       the end cut off, or a piece taken out of the middle
#   junk      random bytes or zeros written over the file or put into it
#   append    foreign data appended: noise, zeros, text, a piece of another file, the file's own start
#   splice    two files spliced: a head and another file's tail, another file's piece put in, both whole
#   clusters  Matroska/WebM clusters dropped, duplicated, moved or swapped
#   atoms     MP4/3GP boxes dropped, duplicated, moved or swapped
#   stamps    time stamps damaged: PES stamps of MPEG-TS/PS (media_mutant), Matroska cluster and block
#             stamps, MP4 sample durations, composition offsets, edit lists, durations and fragment decode
#             times, FLV tag stamps and composition offsets
#   sizes     declared sizes out of range: element, box, chunk, tag and PES lengths, sample sizes and
#             counts, picture dimensions
#   rates     declared rates out of range: time scales, frame durations and rate codes, sample rates,
#             channel counts, bit rates; a run of an FLV's MP3 frames said to be of another valid rate
#   pids      MPEG-TS elementary streams emptied: every packet of one, two or more, or all of one program's
#             declared PIDs taken out or made null packets, while the program tables still declare them
#   types     MPEG-TS program table stream types changed to other known or unknown ones, in every copy of
#             the table (its CRC made again, so that the table is still read)
#   graft     an MPEG-PS head (cut after 2 to 64 kB, or anywhere) and the tail of an MP4, 3GP, MOV or AVI
#             file (from its start, or anywhere)
#   edits     MP4/MOV edit lists of one or two tracks: a media time of 0, -1 or 2^31-1, or a segment
#             duration of 0 or huge, in one entry or all of the list
#   granules  Ogg granule positions near 2^63 in one stream or all: from a page on moved to end just below
#             it, a few pages set near it or past it, or pages moved to cross it and back (each page's CRC
#             made again)
#   lossless  no damage: a clip of lossless sound as it is, FLAC (.flac, .mkv, .ogg; beside pictures in
#             .mkv, .ogv, .mp4), ALAC (.m4a; beside pictures in .mov, .mkv), WavPack (.wv; .mkv with
#             pictures) or TTA (.tta; .mkv with pictures); no APE clip, as the tool has no APE encoder
#   jumps     MPEG-TS, MPEG-PS, FLV and Matroska files with sound whose stamps all jump at a packet
#             halfway (the first TS packet past the middle that starts a PES, with the PCRs after it; the
#             first PS pack there, with its SCRs; the middle FLV tag; the middle Matroska cluster): 8 to 10 s
#             forward, or 1 to 4 s back (no further than the file's first stamp); converted to a target of
#             another sample rate than the file's sound, so that the sound is resampled
#   scales    MP4/MOV media time scales (mdhd) of the video or the sound track set to 0xFFFFFFFF, 16, 1,
#             0, 2^31-1, a thousand times their own or a thousandth, or another value; half the times the
#             track's edit list gone
#   tables    MP4/MOV sample durations (stts) or composition offsets (ctts) of the video or the sound
#             track: all zeroed, all set huge, or one sample's changed (a table that grows moves the chunk
#             offsets after it)
#   reads     one or two reads that fail in the middle of a Matroska, MP4/MOV or Ogg file: a block's lacing
#             flags set, a chunk offset set beyond the file or a sample size set huge, a data page given a
#             serial number of its own (its CRC made again)
#   again     a piece of an FLV, MPEG-TS or MPEG-PS file (a twelfth to two fifths of its tags, packets or
#             packs) put in again before its place (the stream goes on from there and meets it again) or
#             after it
#   wraps     the PES stamps of one stream of an MPEG-TS jumping 2^32 ticks (13.3 h) ahead from a packet on,
#             coming back a few packets or seconds later and jumping ahead again, or staying ahead
# The clips of "lossless" and more seed files of "jumps" (clips of 6 s, their sound at 44.1 or 48 kHz) are
# made once into the fixture folder's fuzz-seeds; only the kinds after the first fifteen take them, each the
# seed files it fits ("jumps" those with sound of the four containers, "scales" and "tables" the MP4/MOV ones).
#
# A run fails when the engine (the first of these that holds names it)
#   crash      ended by a signal
#   slow       ran over 60 s, where the tool's run of the same mutant did not
#   undecoded  reported the output finished and the output does not decode (ffmpeg -f null fails)
#   empty      reported the output finished and a stream of the output, of any type ffprobe lists, holds
#              no packet, unless the tool's output of the undamaged seed file to the same target has that
#              stream (type and number) without packets too: the target's own, as a DVD's navigation
#              stream or an MP4's chapter track, of which ffprobe reads no packet
#   lost       reported the output finished and the output lacks a kind of stream (video, audio) that the
#              tool's output of the same mutant holds packets of
#   pictures   finished an output with a video stream of more pictures (packets) than its duration at its
#              frame rate allows, plus one (the stream's duration, else the file's; its base frame rate)
#   runaway    finished an output whose sound or pictures (its longest video or audio stream; a chapter
#              track, made from the input's chapters at their own times, is not counted) last more than 16 s
#              longer than the input's content, whatever the tool made of it: what the packets of the input's
#              longest video or audio stream last, summed (a packet without a duration counts as the median
#              of the stream's; a stream without any, its span of stamps); the engine cuts a gap that would
#              take it 15 s beyond what it read
#   long       finished an output more than 2 s longer than the tool's output of the same mutant (its
#              duration, or its decoded content where that is longer: the tool squeezes stamps that go back)
#   packets    finished an output with a stream of more packets than the tool's same stream x 1.1 + 25
#              (sound streams whose sound lasts no longer than the input's decoded sound, or than the
#              output's pictures, + 0.5 s excepted: silence that fills a gap the pictures span too)
#   size       finished an output of more than 20 times the bytes of the tool's output (where the tool's AVI
#              left slots empty, of its output at a constant rate too: the engine writes AVI at a constant
#              rate, each slot a picture)
#   sync       finished an output whose sound and pictures are out of step where the tool's are not: at the
#              start (the first sound stream's first stamp less the first video stream's) or at the end
#              (the sound's end less the pictures'; a stream's end is the end of its last run of packets
#              that lasts 0.1 s at least (a gap over 0.5 s starts a run; a stray packet after a gap is no
#              end), or its first stamp plus all its packets' durations (for sound, its decoded samples over
#              its rate) where that is later, as a muxer may squeeze the stamps of sound that goes on), the
#              gap is more than 0.5 s and more than 0.5 s
#              wider than the same gap of the tool's output (a stamp is a packet's presentation time, else
#              its decoding time; ffprobe reads them; an attached picture is no video stream here); judged
#              where both outputs hold stamped packets of both kinds. Where neither output holds pictures:
#              its sound starts (its first stamp) more than 0.5 s after the sound of the tool's output
#   less       finished an output whose sound (the seconds its first sound stream decodes to) is under 90 %
#              of the tool's output of the input streams the engine took, of the tool's output of the
#              undamaged seed file, and of the sound the input's stream holds, each packet met again (same
#              stamp, same bytes) counted once (content that the damage repeated or cut is no measure); not
#              judged where that peer holds under half a second of sound, nor where ours ends within 0.5 s of
#              its pictures and spans nine tenths of the peer's (what it lacks lies in gaps beside pictures:
#              the sound of a stretch whose pictures were dropped with it, behind the output)
#   fewer      the same of pictures (the first video stream's packets, five at least in the peer), unless
#              ours last as long as the pictures the input decodes to, less half a second, or hold as many
#              pictures as it decodes to (the tool repeats pictures over a gap of damaged stamps)
#   left       did not finish and left a file under the output's name
#   failed     did not finish where the tool converted the same mutant to the same target (the tool's
#              output holds packets; its exit 69, many packets that failed to decode, counts as converted)
#   time       took more than 5 times the wall time of the tool's conversion plus 5 s (both measured in
#              the run, the same way; a run that took over 60 s is "slow")
# Where the tool fails, runs over 60 s or writes nothing, the output has no peer: it is judged by what holds
# of any output ("undecoded", "empty", "pictures"), never against the tool's output of the undamaged seed
# file (a mutant's damaged time scale may really stretch the file; that output only tells "empty" which
# streams without packets are the target's own); "size", "sync" and "time" are not judged. Where the tool
# converts the mutant but loses content the undamaged seed file holds (stamps that jump make it drop most
# pictures), "long", "packets", "size" and "time" take the larger of its output (or wall time) of the
# mutant and its output of the seed file (same target) as the bound, and "sync" fails only a gap more than
# 0.5 s wider (a sound more than 0.5 s later) than both: an output that holds no more than the undamaged
# file gives is not a runaway, nor out of step where the undamaged file's conversion is so too. The lines
# say "seed=" with that output's duration and packets wherever it decided a verdict (likewise "size=" with
# the bytes of ours, the tool's and the seed file's output, "seed_time=", and the figures "START/END/SOUND"
# of ours, the tool's and the seed file's output). "lost" looks at the tool's output of the mutant alone:
# damage may really take a stream away ("pids" does). A run whose mutant could not be made, or whose engine
# could not be started (exit 126 or 127: a build replacing it), counts as an "error".
# Prints one line per failing run (its mutant; the engine's and the tool's exit, wall time, duration and
# packets per stream; what decided its verdict), then the counts per category, per kind, per container of
# the seed file and per target; keeps each failing mutant in the keep folder (default
# BUILD/damaged-media-fuzz/seed-SEED) with its engine log and a script "rN.sh" that runs the engine and the
# tool on it again (and says how to make it again from the seed files), and the lines of all runs in
# "results-F-LAST" (with "-KINDS", "-keys-KEYS", "-seeds" and "-only" when only those were run). Exit 1 when
# any run failed, 2 on bad arguments. A check to run by hand on the release build (it may run long), never
# a timed test.
# The whole script is one block, read before it runs: a checkout during a long run cannot change it.
{
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
usage="usage: damaged_media_fuzz.sh [-j J] [--build DIR] [--fixtures DIR] [--keep DIR] [--first F]
                             [--kinds K,...] [--keys KEY,...] [--seeds FILE,...] [--only R,...] [COUNT] [SEED]"
B=$root/build/release F='' FIRST=0 RUNS=2000 SEED=1 JOBS=$(nproc) KEEP='' ONLY_KINDS='' ONLY_KEYS='' ONLY_SEEDS='' ONLY_RUNS=''
positional=()
while [ $# -gt 0 ]; do
  case $1 in
    -j|--jobs) JOBS=$2; shift ;;
    -j[0-9]*) JOBS=${1#-j} ;;
    --build) B=$2; shift ;;
    --fixtures) F=$2; shift ;;
    --keep) KEEP=$2; shift ;;
    --first) FIRST=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --seed) SEED=$2; shift ;;
    --kinds) ONLY_KINDS=$2; shift ;;
    --keys) ONLY_KEYS=$2; shift ;;
    --seeds) ONLY_SEEDS=$2; shift ;;
    --only) ONLY_RUNS=$2; shift ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) positional+=("$1") ;;
  esac
  shift
done
[ ${#positional[@]} -ge 1 ] && RUNS=${positional[0]}
[ ${#positional[@]} -ge 2 ] && SEED=${positional[1]}
for n in "$RUNS" "$SEED" "$JOBS" "$FIRST"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "$usage" >&2; exit 2; }
done
[ ${#positional[@]} -le 2 ] && [ "$JOBS" -ge 1 ] || { echo "$usage" >&2; exit 2; }
F=${F:-$B/fixtures}
KEEP=${KEEP:-$B/damaged-media-fuzz/seed-$SEED}
# The interpreter itself (a version manager's shim costs seconds per start).
PY=$(python3 -c 'import sys; print(sys.executable)') || { echo "damaged_media_fuzz.sh: no python3" >&2; exit 2; }
export FFCONV=$B/tools/ffconv MUTANT=$B/tests/media/fuzz/media_mutant MUTATE=$root/tests/bench/media_mutate.py
export PY F SEED KEEP
for p in "$FFCONV" "$MUTANT"; do
  [ -x "$p" ] || { echo "damaged_media_fuzz.sh: no $p (build the targets ffconv and media_mutant of $B)" >&2; exit 2; }
done
sh "$root/scripts/make-fixtures.sh" "$F" || exit 2
T=$(mktemp -d /tmp/mediafuzz-XXXXXX) || exit 2
export T
trap 'rm -rf "$T"' EXIT
mkdir -p "$KEEP" || exit 2

# More seed files for the structure-aware kinds: Matroska and WebM with many clusters, an MP4 with its
# index first and B-pictures (composition offsets, an edit list), a fragmented MP4, an FLV with H.264, a
# MOV of MJPEG pictures and PCM sound (an edit list on each track, as the tool writes one on every track of
# an MP4 or MOV), and Ogg Vorbis sound in pages of a fifth of a second (granule positions to damage).
S=$F/fuzz-seeds
if [ ! -e "$S/seeds-v2" ]; then
  mkdir -p "$S"
  ff() { ffmpeg -hide_banner -nostdin -loglevel error -y "$@"; }
  AV="-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=4"
  H264="-c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2"
  # shellcheck disable=SC2086
  { ff $AV $H264 -preset ultrafast -g 12 -cluster_time_limit 400 "$S/clusters.mkv" &&
    ff $AV -s 160x120 -c:v libvpx -deadline realtime -cpu-used 8 -g 12 -b:v 200k -c:a libvorbis \
      -cluster_time_limit 500 "$S/clusters.webm" &&
    ff $AV $H264 -preset veryfast -bf 3 -g 25 -movflags +faststart "$S/bframes.mp4" &&
    ff $AV $H264 -preset ultrafast -g 25 -movflags frag_keyframe+empty_moov+default_base_moof "$S/frag.mp4" &&
    ff $AV $H264 -preset veryfast -bf 2 -g 25 "$S/avc.flv" &&
    ff $AV -t 3 -c:v mjpeg -q:v 8 -c:a pcm_s16le -ac 2 "$S/mjpeg.mov" &&
    ff $AV -vn -t 3 -c:a libvorbis -ac 2 -page_duration 200000 "$S/vorbis.ogg" &&
    touch "$S/seeds-v2"; } || { echo "damaged_media_fuzz.sh: cannot make the seed files in $S" >&2; exit 2; }
fi
# Seed files of the kinds "lossless" and "jumps": clips of each lossless sound codec the tool encodes (FLAC,
# ALAC, WavPack, TTA; it has no APE encoder), alone and beside pictures, in their own containers, Matroska,
# MP4/MOV and Ogg; and clips of 6 s in MPEG-TS, MPEG-PS, FLV and Matroska (clusters of 1 s), their sound at
# 44.1 or 48 kHz, whose stamps the kind "jumps" moves from halfway on.
if [ ! -e "$S/seeds-v3" ]; then
  mkdir -p "$S/lossless" "$S/jumps"
  ff() { ffmpeg -hide_banner -nostdin -loglevel error -y "$@"; }
  V="-f lavfi -i testsrc=size=320x240:rate=25:duration=4"
  A() { echo "-f lavfi -i sine=frequency=440:sample_rate=$1:duration=$2"; }
  X="-c:v libx264 -preset ultrafast -pix_fmt yuv420p"
  L=$S/lossless J=$S/jumps
  # shellcheck disable=SC2046,SC2086
  { ff $(A 44100 3) -ac 2 -c:a flac "$L/flac.flac" &&
    ff $V $(A 44100 4) $X -c:a flac "$L/flac_av.mkv" &&
    ff $(A 48000 3) -c:a flac "$L/flac.mkv" &&
    ff $(A 44100 3) -ac 2 -c:a flac "$L/flac.ogg" &&
    ff $V $(A 48000 4) -c:v libtheora -c:a flac "$L/flac_av.ogv" &&
    ff $V $(A 44100 4) $X -c:a flac -strict -2 "$L/flac_av.mp4" &&
    ff $(A 44100 3) -ac 2 -c:a alac "$L/alac.m4a" &&
    ff $V $(A 48000 4) $X -c:a alac "$L/alac_av.mov" &&
    ff $V $(A 44100 4) -c:v mpeg4 -c:a alac "$L/alac_av.mkv" &&
    ff $(A 44100 3) -ac 2 -c:a wavpack "$L/wavpack.wv" &&
    ff $V $(A 48000 4) $X -c:a wavpack "$L/wavpack_av.mkv" &&
    ff $(A 44100 3) -ac 2 -c:a tta "$L/tta.tta" &&
    ff $V $(A 44100 4) $X -c:a tta "$L/tta_av.mkv" &&
    V=${V/duration=4/duration=6} &&
    ff $V $(A 44100 6) $X -c:a aac -ac 2 -f mpegts "$J/h264.ts" &&
    ff $V $(A 48000 6) -c:v mpeg2video -c:a mp2 -f mpegts "$J/mpeg2.ts" &&
    ff $V $(A 44100 6) -c:v mpeg1video -c:a mp2 -f mpeg "$J/mpeg1.mpg" &&
    ff $V $(A 48000 6) -c:v mpeg2video -c:a ac3 -ac 2 -f vob "$J/dvd.vob" &&
    ff $V $(A 44100 6) $X -c:a aac -ac 2 "$J/avc.flv" &&
    ff $V $(A 44100 6) -c:v flv -c:a libmp3lame "$J/flv1.flv" &&
    ff $V $(A 44100 6) $X -c:a aac -ac 2 -cluster_time_limit 1000 "$J/clusters.mkv" &&
    ff $V $(A 48000 6) -c:v mpeg4 -c:a libmp3lame -cluster_time_limit 1000 "$J/mp3.mkv" &&
    touch "$S/seeds-v3"; } || { echo "damaged_media_fuzz.sh: cannot make the seed files in $S" >&2; exit 2; }
fi

# The seed files: the fixtures with media in them (the one-minute clip aside), then the ones above.
SEEDS=(clip3.ts clip3.vob programs.ts sizechange.ts ntsc.mpg in.mpg interlaced.mpg av.mp4 av_g25.mp4 film.avi
  tagged.mp3 pcm.wav surround.mkv mono8k.wav subs.mkv chapters.mkv many.mkv part0.avi late_audio.avi small.avi
  clip2.avi clip2.mp4 clip2.mkv clip10.avi src.mkv xvid.avi in.flv in.wmv in.3gp in.ogv ms.avi in.rm in.dv
  fuzz-seeds/clusters.mkv fuzz-seeds/clusters.webm fuzz-seeds/bframes.mp4 fuzz-seeds/frag.mp4 fuzz-seeds/avc.flv
  fuzz-seeds/mjpeg.mov fuzz-seeds/vorbis.ogg)
# The seed files that only the kinds of NEW_KINDS take (so that the runs of the other kinds keep their seeds).
NEW_SEEDS=(fuzz-seeds/lossless/flac.flac fuzz-seeds/lossless/flac_av.mkv fuzz-seeds/lossless/flac.mkv
  fuzz-seeds/lossless/flac.ogg fuzz-seeds/lossless/flac_av.ogv fuzz-seeds/lossless/flac_av.mp4
  fuzz-seeds/lossless/alac.m4a fuzz-seeds/lossless/alac_av.mov fuzz-seeds/lossless/alac_av.mkv
  fuzz-seeds/lossless/wavpack.wv fuzz-seeds/lossless/wavpack_av.mkv fuzz-seeds/lossless/tta.tta
  fuzz-seeds/lossless/tta_av.mkv fuzz-seeds/jumps/h264.ts fuzz-seeds/jumps/mpeg2.ts fuzz-seeds/jumps/mpeg1.mpg
  fuzz-seeds/jumps/dvd.vob fuzz-seeds/jumps/avc.flv fuzz-seeds/jumps/flv1.flv fuzz-seeds/jumps/clusters.mkv
  fuzz-seeds/jumps/mp3.mkv)
# Three runs of four go to KINDS in turn, the fourth to NEW_KINDS in turn (see plan).
KINDS=(flip cut junk append splice clusters atoms stamps sizes rates pids types graft edits granules)
NEW_KINDS=(lossless jumps scales tables reads again wraps)
# The kinds each seed file takes: every file the byte-level ones, MPEG-TS/PS the PES stamps of media_mutant,
# and those media_mutate.py finds a structure for; the new seed files only the kinds of NEW_KINDS.
for s in "${SEEDS[@]}"; do
  k="flip cut junk $("$PY" "$MUTATE" --kinds "$F/$s")"
  case $s in *.ts|*.mpg|*.vob) k="$k stamps" ;; esac
  echo "$s $k"
done >"$T/fits"
for s in "${NEW_SEEDS[@]}"; do
  echo "$s $("$PY" "$MUTATE" --kinds "$F/$s")"
done >"$T/fits-new"
for kind in "${KINDS[@]}"; do
  awk -v k="$kind" '{for (i = 2; i <= NF; i++) if ($i == k) print $1}' "$T/fits" >"$T/seeds-$kind"
done
for kind in "${NEW_KINDS[@]}"; do
  awk -v k="$kind" '{for (i = 2; i <= NF; i++) if ($i == k) print $1}' "$T/fits" "$T/fits-new" >"$T/seeds-$kind"
done
for kind in "${KINDS[@]}" "${NEW_KINDS[@]}"; do
  [ -s "$T/seeds-$kind" ] || { echo "damaged_media_fuzz.sh: no seed file takes the kind $kind" >&2; exit 2; }
done
# The sample rate of the first sound stream of each seed file of "jumps": its runs go to the targets of
# another rate, so that the sound is resampled.
while read -r s; do
  echo "$s $(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$F/$s" | head -1)"
done <"$T/seeds-jumps" >"$T/seed-rates"

# The targets: catalogue keys over AVI, MP4, Matroska, MPEG-PS, WMV, 3GP, DVD, FLV and audio formats.
KEYS=(100 101 105 107 109 110 111 400 1200 200 202 204)
# The tool's options for a job line of "ffconv profile convert --dry-run": the same codecs, tag, size,
# rate, bit rates, sample rate, channels, target and built-in preset.
tool_options() {
  local line=$1 o=() v
  field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$line"; }
  v=$(field target)
  if [ -n "$v" ]; then
    local norm; norm=$(field norm)
    case $norm in NTSC) o+=(-target "ntsc-$v") ;; *) o+=(-target "pal-$v") ;; esac
  fi
  [ "$(field novideo)" = 1 ] && o+=(-vn)
  v=$(field vcodec); [ -n "$v" ] && o+=(-c:v "$v")
  v=$(field tag); [ -n "$v" ] && o+=(-tag:v "$v")
  v=$(field size); [ -n "$v" ] && o+=(-s "${v/\*/x}")
  v=$(field rate); [ -n "$v" ] && o+=(-r "$v")
  v=$(field vbitrate); [ "${v:-0}" -gt 0 ] && o+=(-b:v "$v")
  v=$(field preset)
  # The engine's built-in preset "libx264-default", as the tool takes it.
  [ "$v" = libx264-default ] && o+=(-coder 1 -flags +loop -cmp +chroma -partitions i8x8,i4x4,p8x8,b8x8 -me_method hex
    -subq 7 -me_range 16 -g 250 -keyint_min 25 -sc_threshold 40 -i_qfactor 0.71 -b_strategy 1 -qcomp 0.6 -qmin 10
    -qmax 51 -qdiff 4 -bf 3 -refs 3 -direct-pred 1 -trellis 1 -mixed-refs 1 -weightb 1 -8x8dct 1 -fast-pskip 1 -wpredp 2)
  v=$(field acodec); [ -n "$v" ] && o+=(-c:a "$v")
  v=$(field abitrate); [ "${v:-0}" -gt 0 ] && o+=(-b:a "$v")
  v=$(field samplerate); [ "${v:-0}" -gt 0 ] && o+=(-ar "$v")
  v=$(field channels); [ "${v:-0}" -gt 0 ] && o+=(-ac "$v")
  echo "${o[*]}"
}
mkdir -p "$T/dry"
for key in "${KEYS[@]}"; do
  line=$("$FFCONV" profile convert --key "$key" --input "$F/av.mp4" --folder "$T/dry" --dry-run 2>/dev/null | grep '^job ')
  [ -n "$line" ] || { echo "damaged_media_fuzz.sh: no job for the key $key" >&2; exit 2; }
  out=$(sed -n 's/.* output="\([^"]*\)".*/\1/p' <<<"$line")
  echo "$key|${out##*.}|$(tool_options "$line")"
  echo "$key $(sed -n 's/.* samplerate=\([0-9]*\).*/\1/p' <<<"$line")" >>"$T/key-rates"
done >"$T/targets"
export SEEDS_LIST="${SEEDS[*]}" KINDS_LIST="${KINDS[*]}" NEW_KINDS_LIST="${NEW_KINDS[*]}" KEYS_LIST="${KEYS[*]}"

# One look at a file: a line "type,packets" for each stream of any type, then its duration (nothing for a
# missing file). ffprobe counts the packets of a stream that has none as N/A: that is 0 here. A stream's
# side data (an MPEG video's buffer properties) adds an empty field and a blank line, which are dropped.
# An AVI's video stream counts its picture slots: its stamps number the slots, and a slot left empty (the
# tool leaves one where a picture is missing, the engine repeats the picture before) reads as no packet.
probe() {
  [ -s "$1" ] || return
  local slots=''
  [[ $1 == *.avi ]] && slots=$(ffprobe -v error -select_streams v -show_entries packet=stream_index,pts -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '$2 ~ /^-?[0-9]+$/ {s = $1; if (!(s in lo) || $2 < lo[s]) lo[s] = $2; if (!(s in hi) || $2 > hi[s]) hi[s] = $2}
             END {for (s in lo) printf "%s:%d ", s, hi[s] - lo[s] + 1}')
  ffprobe -v error -count_packets -show_entries stream=index,codec_type,nb_read_packets:format=duration -of csv=p=0 "$1" 2>/dev/null |
    awk -F, -v slots="$slots" 'BEGIN {n = split(slots, t, " "); for (i = 1; i <= n; i++) {split(t[i], p, ":"); span[p[1]] = p[2]}}
      $2 ~ /^[a-z]+$/ {c = $3 ~ /^[0-9]+$/ ? $3 : 0; if (c > 0 && ($1 in span) && span[$1] > c) c = span[$1]; print $2 "," c}
      /^[0-9.]+$/'
}

# The duration in a probe's lines (0 when there is none).
duration() {
  awk -F, 'NF == 1 && /^[0-9.]+$/ {print; found=1} END {if (!found) print 0}' <<<"$1"
}

# The length of a file's content: of its longest stream, audio as its decoded samples over the sample
# rate, video as its pictures over the frame rate. The tool squeezes the stamps of packets that go back in
# time, so its output of a file that holds its content twice can show the duration of one.
content_of() {
  ffprobe -v error -show_entries stream=index,codec_type,sample_rate,r_frame_rate:frame=stream_index,nb_samples \
    -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '$2 == "audio" {rate[$1] = $3; kind[$1] = "a"; next}
             $2 == "video" {split($3, r, "/"); if (r[1] > 0 && r[2] > 0) rate[$1] = r[1] / r[2]; kind[$1] = "v"; next}
             $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]*$/ {pictures[$1]++; samples[$1] += $2}
             END {
               for (i in kind) {
                 l = rate[i] > 0 ? (kind[i] == "a" ? samples[i] : pictures[i]) / rate[i] : 0
                 if (l > m) m = l
               }
               printf "%.3f\n", m
             }'
}

# The seconds of an input's content: what the packets of its longest video or audio stream last, summed (a
# packet without a duration counts as the median of the stream's; a stream without any, as its span of
# stamps). 0 where it holds none.
content_in() {
  ffprobe -v error -show_entries stream=index,codec_type:packet=stream_index,pts_time,dts_time,duration_time \
    -of csv=p=1 "$1" 2>/dev/null |
    awk -F, '$1 == "stream" {if ($3 == "video" || $3 == "audio") take[$2] = 1; next}
             $1 == "packet" {
               n[$2]++
               t = $3 ~ /^-?[0-9.]+$/ ? $3 : $4
               if (t ~ /^-?[0-9.]+$/) {if (!($2 in lo) || t + 0 < lo[$2]) lo[$2] = t + 0; if (!($2 in hi) || t + 0 > hi[$2]) hi[$2] = t + 0}
               if ($5 ~ /^[0-9.]+$/ && $5 > 0) {sum[$2] += $5; d[$2, ++k[$2]] = $5 + 0}
             }
             END {
               for (s in n) {
                 if (!(s in take)) continue
                 c = sum[s]
                 if (k[s] > 0) {
                   # the median of the durations given, for the packets without one
                   m = k[s]; for (i = 1; i <= m; i++) v[i] = d[s, i]
                   for (i = 2; i <= m; i++) {x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x}
                   c += (n[s] - m) * v[int((m + 1) / 2)]
                   delete v
                 } else if (s in lo) {
                   c = hi[s] - lo[s]
                 }
                 if (c > best) best = c
               }
               printf "%.3f\n", best
             }'
}

# The length of an output's sound and pictures: the longest of its video and audio streams' durations (a
# chapter track, which a muxer makes from the input's chapters at their input times, is no content the
# engine made), else the file's duration.
av_length() {
  ffprobe -v error -show_entries stream=codec_type,duration:format=duration -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '($1 == "video" || $1 == "audio") && $2 ~ /^[0-9.]+$/ {if ($2 > m) m = $2; found = 1; next}
             NF == 1 && $1 ~ /^[0-9.]+$/ {file = $1}
             END {printf "%.3f\n", found ? m : file + 0}'
}

# Whether the first length is more than 16 s over the second.
runaway() {
  awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b + 16)}'
}

# Whether the first length is more than 2 s over the second.
longer() {
  awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b + 2)}'
}

# The kinds of the video and audio streams in a probe's lines that hold packets.
streams() {
  awk -F, '($1 == "video" || $1 == "audio") && $2 > 0 {print $1}' <<<"$1" | sort -u | tr '\n' ' '
}

# "type#n:packets" for each stream (n counts the streams of a type from 0).
packets() {
  awk -F, 'NF == 2 && $1 ~ /^[a-z]+$/ {printf "%s#%d:%d ", $1, n[$1]++, $2}' <<<"$1"
}

# The streams of a probe's lines that hold no packet: "type#n:0 ".
empty_streams() {
  packets "$1" | tr ' ' '\n' | grep ':0$' | tr '\n' ' '
}

# The words of the first list that the second does not have.
minus() {
  local word
  for word in $1; do
    [[ " $2 " == *" $word "* ]] || printf '%s ' "$word"
  done
}

# Two packet lists merged: each stream with the larger of its two counts.
larger_packets() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    n = split(a " " b, t, " ")
    for (i = 1; i <= n; i++) { split(t[i], p, ":"); if (!(p[1] in c)) order[k++] = p[1]; if (!(p[1] in c) || p[2] > c[p[1]]) c[p[1]] = p[2] }
    for (i = 0; i < k; i++) printf "%s:%d ", order[i], c[order[i]]
  }'
}

# The tool's output of the undamaged seed file $1 for the target of key $2 (extension $3, options $4):
# made once per seed and target (several runs may want it at once: the first to take the lock makes it).
seed_output() {
  local name=${1//\//_}-$2 d=$T/seedout
  mkdir -p "$d"
  local out=$d/$name.$3
  until [ -e "$d/$name.done" ]; do
    if mkdir "$d/$name.lock" 2>/dev/null; then
      local start; start=$(date +%s.%N)
      # shellcheck disable=SC2086
      timeout -k 5 60 ffmpeg -nostdin -hide_banner -loglevel quiet -y -i "$F/$1" $4 "$out" </dev/null >/dev/null 2>&1
      awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f\n", b - a}' >"$d/$name.secs"
      touch "$d/$name.done"
    else
      sleep 0.2
    fi
  done
  echo "$out"
}

# The streams of the first packet list with more packets than the same stream of the second x 1.1 + 25.
too_many() {
  awk -v ours="$1" -v tool="$2" 'BEGIN {
    n = split(tool, t, " "); for (i = 1; i <= n; i++) { split(t[i], p, ":"); have[p[1]] = p[2] }
    n = split(ours, o, " ")
    for (i = 1; i <= n; i++) { split(o[i], p, ":"); if ((p[1] in have) && p[2] > have[p[1]] * 1.1 + 25) printf "%s>%s ", o[i], have[p[1]] }
  }'
}

# The decoded sound of a file's first audio stream, in seconds: its samples as the tool decodes them, all at
# one rate (a damaged stream's frames may each declare another).
sound_of() {
  ffmpeg -nostdin -v quiet -i "$1" -map 0:a:0? -vn -ar 48000 -ac 1 -f s16le - 2>/dev/null | wc -c |
    awk '{printf "%.3f\n", $1 / 96000}'
}

# Whether the streams with too many packets ("type#n:count>bound ...") are sound alone, and the output's
# sound lasts no longer than the sound its input decodes to, or than the output's pictures (plus half a
# second): sound decoded from damaged frames of other sample rates, which the tool loses in part where its
# filters are set up again, is no runaway, nor silence that fills a gap of the stamps the pictures span too
# (an AVI times its sound by its bytes: the tool's sound after such a gap comes early).
sound_within() {
  [ -z "$(tr ' ' '\n' <<<"$1" | grep -v '^audio#' | grep -v '^$')" ] || return 1
  local pictures
  pictures=$(ffprobe -v error -select_streams v -show_entries stream=duration -of csv=p=0 "$2" 2>/dev/null |
    awk '$1 ~ /^[0-9.]+$/ && $1 > m {m = $1} END {print m + 0}')
  awk -v a="$(sound_of "$2")" -v b="$(sound_of "$3")" -v p="$pictures" 'BEGIN {exit !(a <= b + 0.5 || a <= p + 0.5)}'
}

# The video streams of a file with more pictures (packets) than their duration at their base frame rate
# allows, plus one: "video#n:pictures>bound " (n counts the video streams from 0). A stream's duration is
# the span of its pictures' times (presentation and decoding stamps, as an MPEG-PS stamps only some
# pictures) plus one picture: a container's own figure can be an estimate (an MPEG-PS stream of 25
# pictures at 25 a second reads as 0.84 s). One without times takes its own duration or the file's; one
# without a rate or any duration is not judged.
too_many_pictures() {
  { ffprobe -v error -count_packets -of csv=p=0 \
      -show_entries stream=index,codec_type,r_frame_rate,avg_frame_rate,duration,nb_read_packets:format=duration "$1"
    ffprobe -v error -of csv=p=0 -show_entries packet=stream_index,pts_time,dts_time "$1" | sed 's/^/p,/'
  } 2>/dev/null |
    awk -F, 'BEGIN {n = 0}
             $1 == "p" {
               for (f = 3; f <= 4; f++)
                 if ($f ~ /^-?[0-9.]+$/) {
                   if (!($2 in lo) || $f + 0 < lo[$2]) lo[$2] = $f + 0
                   if (!($2 in hi) || $f + 0 > hi[$2]) hi[$2] = $f + 0
                 }
               next
             }
             $2 ~ /^[a-z]+$/ {
               if ($2 != "video") next
               split($3 != "0/0" ? $3 : $4, r, "/")
               index_[n] = $1; rate[n] = r[1] > 0 && r[2] > 0 ? r[1] / r[2] : 0; length_[n] = $5; count[n] = $6 + 0
               n++; next
             }
             /^[0-9.]+$/ {file = $1}
             END {
               for (i = 0; i < n; i++) {
                 s = index_[i]
                 if (rate[i] > 0 && (s in lo))
                   d = hi[s] - lo[s] + 1 / rate[i]
                 else
                   d = length_[i] ~ /^[0-9.]+$/ ? length_[i] : file
                 # (a thousandth of a picture for the rounding of the printed times)
                 if (rate[i] > 0 && d != "" && count[i] > d * rate[i] + 1.001)
                   printf "video#%d:%d>%.1f ", i, count[i], d * rate[i] + 1
               }
             }'
}

# The wall time of the tool's conversion of the seed file for a target, as seed_output made it: the
# output's name with ".secs" for its extension.
seed_secs() {
  cat "${1%.*}.secs" 2>/dev/null || echo 0
}

# Whether the first size is over 20 times the second.
bigger() {
  awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > 20 * b)}'
}

# The bytes of the tool's conversion at a constant rate (every slot a picture, as the engine writes AVI)
# where the tool's AVI output left slots of its pictures empty (a picture held over many slots is one
# packet and empty chunks there); nothing otherwise.
cfr_size() {
  [[ $1 == *.avi ]] || return 0
  local slots packets
  slots=$(packets "$(probe "$1")" | tr ' ' '\n' | sed -n 's/^video#0://p')
  packets=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1" 2>/dev/null)
  [ -n "$slots" ] && [ -n "$packets" ] && [ "$slots" -gt "$packets" ] || return 0
  # shellcheck disable=SC2086
  timeout -k 5 60 ffmpeg -nostdin -hide_banner -loglevel quiet -y -i "$2" $3 -fps_mode cfr "${1%.avi}.cfr.avi" \
    </dev/null >/dev/null 2>&1 && stat -c %s "${1%.avi}.cfr.avi"
}

# Whether the first wall time is over 5 times the second plus 5 s.
slower() {
  awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > 5 * b + 5)}'
}

# How a file's sound and pictures stand: "START END SOUND SOUND_END VIDEO VIDEO_END", the first sound
# stream's first stamp less the first video stream's, its end less the video's end, the sound's first stamp
# and end, the pictures' first stamp and end; START, END, VIDEO and VIDEO_END are "-" where the file has no
# stamped pictures, and nothing is printed where it has no stamped sound. A packet's
# stamp is its presentation time, else its decoding time. A stream's end is the latest stamp plus that
# packet's duration, or its first stamp plus the durations of all its packets (for sound, or plus its
# decoded samples over its rate) where that is later (a muxer may squeeze the stamps of sound that goes on,
# and an MP4's durations with them: the sound lasts what it holds). An attached picture (a cover) is no
# video stream here.
av_gaps() {
  [ -s "$1" ] || return
  local decoded
  decoded=$(ffprobe -v error -show_entries stream=index,codec_type,sample_rate:frame=stream_index,nb_samples \
    -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '$2 == "audio" {rate[$1] = $3; next}
             $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ {samples[$1] += $2}
             END {for (i in rate) if (rate[i] > 0) printf "%s:%.6f ", i, samples[i] / rate[i]}')
  ffprobe -v error -of csv=p=1 -show_entries \
    stream=index,codec_type:stream_disposition=attached_pic:packet=stream_index,pts_time,dts_time,duration_time "$1" 2>/dev/null |
    awk -F, -v decoded="$decoded" 'BEGIN {n = split(decoded, ds, " "); for (i = 1; i <= n; i++) {split(ds[i], dp, ":"); sound[dp[1]] = dp[2]}}
             $1 == "packet" {
               t = $3 ~ /^-?[0-9.]+$/ ? $3 : $4
               if (t !~ /^-?[0-9.]+$/) next
               d = $5 ~ /^[0-9.]+$/ ? $5 : 0
               if (!($2 in lo) || t + 0 < lo[$2]) lo[$2] = t + 0
               # The end of the last run of packets (a gap of over 0.5 s starts a new one) that lasts 0.1 s
               # at least: a stray packet or two far after the rest (an encoder'"'"'s last frames stamped after a
               # gap) is no end of the stream.
               # (A packet before a gap may be given the gap for its duration: within a run a packet lasts
               # half a second at most. A run lasts from its first packet to the end of its last: packets
               # whose durations the container leaves out count by their stamps.)
               dd = d > 0.5 ? 0.5 : d
               if (!($2 in last) || t > last[$2] + 0.5) from[$2] = t
               if (!($2 in last) || t + dd > last[$2]) last[$2] = t + dd
               if (last[$2] - from[$2] >= 0.1 || !($2 in hi)) hi[$2] = last[$2]
               held[$2] += d
               next
             }
             $1 == "stream" && ($2 in lo) {
               if ($3 == "video" && $4 != "1" && (v == "" || $2 + 0 < v)) v = $2 + 0
               if ($3 == "audio" && (a == "" || $2 + 0 < a)) a = $2 + 0
             }
             function end(s) {
               # Sound lasts its decoded samples (its packets'"'"' durations may hold a gap).
               if (s in sound) held[s] = sound[s]
               return lo[s] + held[s] > hi[s] ? lo[s] + held[s] : hi[s]
             }
             END {
               if (a == "") exit
               if (v == "") printf "- - %.3f %.3f - -\n", lo[a], end(a)
               else printf "%.3f %.3f %.3f %.3f %.3f %.3f\n", lo[a] - lo[v], end(a) - end(v), lo[a], end(a), lo[v], end(v)
             }'
}

# Where ours (the figures of av_gaps) is out of step and its peers (the tool's output of the mutant, then of
# the seed file) are not. With pictures in ours and the tool's: at the start or the end the gap of ours is
# more than 0.5 s and more than 0.5 s wider than the same gap of each peer, and the stream that starts late
# or ends early in ours does so more than 0.5 s later (earlier) than the same stream of the tool's output (a
# gap that comes of pictures or sound the tool lost is none of ours). With sound alone in both: the
# sound of ours starts more than 0.5 s after each peer's. Prints "start=OURS/TOOL ", "end=OURS/TOOL " or
# "sound_start=OURS/TOOL ", nothing where ours or the tool's has no figures; a peer without them is left
# out.
out_of_step() {
  [ -n "$1" ] && [ -n "$2" ] || return 0
  awk -v ours="$1" -v tool="$2" -v seed="$3" 'function abs(x) {return x < 0 ? -x : x}
    BEGIN {
      split(ours, o, " "); split(tool, t, " "); n = split(seed, s, " ")
      if (o[1] != "-" && t[1] != "-") {
        for (i = 1; i <= 2; i++) {
          # The stream that starts late or ends early in ours: its start (3: sound, 5: pictures) or end (4,
          # 6) against the same stream of the tool'"'"'s output. Where it is no worse there, the gap comes of what
          # ours holds more of than the tool'"'"'s (pictures the tool lost): not out of step.
          k = i == 1 ? (o[1] > 0 ? 3 : 5) : (o[2] < 0 ? 4 : 6)
          worse = i == 1 ? o[k] > t[k] + 0.5 : o[k] < t[k] - 0.5
          if (abs(o[i]) > 0.5 && abs(o[i]) > abs(t[i]) + 0.5 && worse && (n < 3 || s[1] == "-" || abs(o[i]) > abs(s[i]) + 0.5))
            printf "%s=%+.2f/%+.2f ", i == 1 ? "start" : "end", o[i], t[i]
        }
      } else if (o[1] == "-" && t[1] == "-" && o[3] > t[3] + 0.5 && (n < 3 || s[3] == "" || o[3] > s[3] + 0.5)) {
        printf "sound_start=%.2f/%.2f ", o[3], t[3]
      }
    }'
}

# The tool's output of the input streams the engine's log maps ("Stream #0.N -> #0.M"), where the tool would
# take others by itself (the stereo sound of a later clip, where the engine takes the file's first sound):
# sound and pictures are in step or not against the same streams. Prints the output, or nothing.
same_streams() {
  local maps
  maps=$(sed -n 's/.*Stream #0\.\([0-9]*\) -> #0\.[0-9]* .*/-map 0:\1/p' "$1" | tr '\n' ' ')
  [ -n "$maps" ] || return 0
  # shellcheck disable=SC2086
  timeout -k 5 60 ffmpeg -nostdin -hide_banner -loglevel quiet -y -i "$2" $maps $3 "$4" </dev/null >/dev/null 2>&1 &&
    echo "$4"
}

# Whether sound and pictures that end apart in ours ("end=" alone, the pictures ending first) hold every
# picture the input decodes to (their span against the input's pictures at its rate, within half a second):
# the tool's pictures then end later only by the pictures it repeated to fill a gap of the damaged stamps.
pictures_whole() {
  [[ $1 == end=* ]] && [[ $1 != *start=* ]] || return 1
  local held
  held=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=r_frame_rate,nb_read_frames \
    -of csv=p=0 "$3" 2>/dev/null | awk -F, '{split($1, r, "/"); if (r[1] > 0 && r[2] > 0 && $2 > 0) print $2 * r[2] / r[1]}')
  [ -n "$held" ] && awk -v g="$2" -v held="$held" 'BEGIN {split(g, o, " "); exit !(o[2] > 0 && o[6] - o[5] >= held - 0.5)}'
}

# Whether both outputs hold under half a second of sound (a few pieces of a stream whose time scale is
# damaged): where so little sound lies says nothing of its step with the pictures.
little_sound() {
  awk -v a="$(sound_of "$1")" -v b="$(sound_of "$2")" 'BEGIN {exit !(a < 0.5 && b < 0.5)}'
}

# Whether the tool's output holds over half a second more sound than its input decodes to (frames it gave
# twice where its filters were set up again after damaged frames), and ours holds the input's: the tool's
# sound is then no measure of where the sound ends.
tool_sound_beyond() {
  awk -v ours="$(sound_of "$1")" -v tool="$(sound_of "$2")" -v input="$(sound_of "$3")" \
    'BEGIN {exit !(tool > input + 0.5 && ours <= input + 0.5 && ours >= input - 0.5)}'
}

# The pictures of a file's first video stream that is no cover, and the seconds they last at its frame
# rate: "PICTURES SECONDS" ("0 0" where it has none).
pictures_of() {
  ffprobe -v error -count_packets -select_streams v -of csv=p=0 \
    -show_entries stream=r_frame_rate,nb_read_packets:stream_disposition=attached_pic "$1" 2>/dev/null |
    awk -F, '$3 != "1" {split($1, r, "/"); n = $2 ~ /^[0-9]+$/ ? $2 : 0
                        printf("%d %.3f\n", n, (r[1] > 0 && r[2] > 0) ? n * r[2] / r[1] : 0); found = 1; exit}
             END {if (!found) print "0 0"}'
}

# The seconds of pictures a file's first video stream decodes to, at its frame rate (0 where unknown), and
# how many: "SECONDS PICTURES" (nothing where it decodes to none).
decoded_pictures() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=r_frame_rate,nb_read_frames \
    -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '$2 > 0 {split($1, r, "/"); printf "%.3f %d\n", (r[1] > 0 && r[2] > 0) ? $2 * r[2] / r[1] : 0, $2; exit}'
}

# The seconds of sound the input ($1) holds in the audio stream the engine took (its log $2 says which; else
# the first): its packets' durations, a packet met again (the same stamp and bytes: a piece of the file
# repeated, which a player plays once) counted once. Nothing where a packet's duration is unknown.
distinct_sound() {
  local idx
  idx=$(sed -n 's/.*Stream #0\.\([0-9]*\) -> #[0-9]*\.[0-9]* (Audio).*/\1/p' "$2" 2>/dev/null | head -1)
  ffprobe -v error -select_streams "${idx:-a:0}" -show_data_hash crc32 \
    -show_entries packet=pts_time,duration_time,data_hash -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '{n++; if ($2 !~ /^[0-9.]+$/ || $2 <= 0) bad = 1; k = $1 "," $3; if (!(k in seen)) {seen[k] = 1; s += $2}}
             END {if (n && !bad) printf "%.3f\n", s}'
}

# Where ours ($1) holds under nine tenths of its peers' sound (its decoded seconds) or pictures: the peer is
# the smallest of the tool's output ($2: of the streams the engine took), the tool's output of the undamaged
# seed file ($3, may be empty) and, for sound, what the input ($4) holds counted once (with the engine's log,
# $5): content the damage added (a piece met twice) or cut is no measure. Not judged where the peer holds
# under half a second of sound or under five pictures; nor pictures where ours last as long as the pictures
# the input decodes to, less half a second, or hold as many as it decodes to (the tool repeats pictures over
# a gap of damaged stamps). Nor sound where ours ends within 0.5 s of its pictures and spans (from its first
# stamp to its end) nine tenths of the peer's: what it lacks lies in gaps of its stamps beside pictures, the
# sound of a stretch whose pictures were dropped with it (stamped behind the output: a piece of the file
# given early, met again at its place), the gap the piece left filled by the picture before it. Prints
# "sound=OURS/PEER " and "pictures=OURS/PEER ", or nothing.
lacking() {
  local so st ss sd po pt ps span held count gaps
  so=$(sound_of "$1") st=$(sound_of "$2") ss='' sd='' gaps=$(av_gaps "$1")
  [ -n "$3" ] && [ -s "$3" ] && ss=$(sound_of "$3")
  [ -n "$4" ] && sd=$(distinct_sound "$4" "$5")
  awk -v o="$so" -v t="$st" -v s="$ss" -v d="$sd" -v g="$gaps" 'BEGIN {p = t + 0; if (s != "" && s + 0 < p) p = s + 0
    if (d != "" && d + 0 < p) p = d + 0
    n = split(g, f, " ")
    beside = n == 6 && f[2] != "-" && f[2] + 0 <= 0.5 && f[2] + 0 >= -0.5 && f[4] - f[3] >= 0.9 * p
    if (p >= 0.5 && o + 0 < 0.9 * p && !beside) printf "sound=%.2f/%.2f ", o, p}'
  read -r po span <<<"$(pictures_of "$1")"
  read -r pt _ <<<"$(pictures_of "$2")"
  ps=''
  [ -n "$3" ] && [ -s "$3" ] && read -r ps _ <<<"$(pictures_of "$3")"
  if awk -v o="$po" -v t="$pt" -v s="$ps" 'BEGIN {p = t + 0; if (s != "" && s + 0 < p) p = s + 0
      exit !(p >= 5 && o + 0 < 0.9 * p)}'; then
    read -r held count <<<"$(decoded_pictures "$4")"
    awk -v a="$span" -v h="${held:-0}" -v o="$po" -v n="${count:-0}" \
      'BEGIN {exit !((h > 0 && a >= h - 0.5) || (n > 0 && o >= n))}' ||
      awk -v o="$po" -v t="$pt" -v s="$ps" 'BEGIN {p = t + 0; if (s != "" && s + 0 < p) p = s + 0; printf "pictures=%d/%d ", o, p}'
  fi
}

# Which mutant r is: prints "kind seedfile other key" (other: the file spliced or appended, or -).
# The kinds take turns: a run whose number leaves 3 divided by 4 takes the next of NEW_KINDS, any other run
# the kind of KINDS its number gives modulo their count (as before NEW_KINDS were there, so that such a run
# makes the same mutant as it did). The seed file, the other file and the target follow from a hash of SEED
# and r; a run of "jumps" takes a target whose sample rate is not its seed file's.
plan() {
  local r=$1
  local -a kinds=($KINDS_LIST) new=($NEW_KINDS_LIST) all=($SEEDS_LIST) keys=($KEYS_LIST) fit pool
  local kind=${kinds[$((r % ${#kinds[@]}))]}
  [ $((r % 4)) = 3 ] && kind=${new[$(( (r / 4) % ${#new[@]} ))]}
  local h=$(( ((SEED * 1000003 + r + 1) & 0xFFFFFFF) * 0x9E3779B1 & 0xFFFFFFFF ))
  h=$(( ((h ^ (h >> 15)) & 0xFFFFFFF) * 0x85EBCA6B & 0xFFFFFFFF ))
  h=$(( h ^ (h >> 13) ))
  mapfile -t fit <"$T/seeds-$kind"
  local seed=${fit[$((h % ${#fit[@]}))]} other=-
  if [ "$kind" = jumps ]; then
    local rate; rate=$(awk -v s="$seed" '$1 == s {print $2}' "$T/seed-rates")
    mapfile -t pool < <(awk -v r="$rate" '$2 > 0 && $2 != r {print $1}' "$T/key-rates")
    [ ${#pool[@]} = 0 ] || keys=("${pool[@]}")
  fi
  local key=${keys[$(( (h >> 8) % ${#keys[@]} ))]}
  # The files the other file comes from: any; for half the splices those of the seed file's container
  # (where there are any); for a graft the MP4, 3GP, MOV and AVI files.
  pool=()
  case $kind in
    append) pool=("${all[@]}") ;;
    splice) [ $(( (h >> 16) & 1 )) = 0 ] &&
              mapfile -t pool < <(for s in "${all[@]}"; do [ "${s##*.}" = "${seed##*.}" ] && [ "$s" != "$seed" ] && echo "$s"; done)
            [ ${#pool[@]} -gt 0 ] || pool=("${all[@]}") ;;
    graft) mapfile -t pool < <(printf '%s\n' "${all[@]}" | grep -E '\.(mp4|3gp|mov|avi)$') ;;
  esac
  [ ${#pool[@]} = 0 ] || other=${pool[$(( (h >> 17) % ${#pool[@]} ))]}
  echo "$kind $seed $other $key"
}

# One mutant: prints "r verdict kind seedfile key ext | what | details".
one() {
  local r=$1 w=$T/$1
  local kind seed other key ext topts
  rm -f "$KEEP/r$r".* "$KEEP/r$r"-*
  read -r kind seed other key <<<"$(plan "$r")"
  IFS='|' read -r _ ext topts < <(grep "^$key|" "$T/targets")
  mkdir -p "$w/e"
  local in=$w/in.${seed##*.} what make
  if [[ " flip cut junk " == *" $kind "* ]] || { [ "$kind" = stamps ] && [[ $seed == *.ts || $seed == *.mpg || $seed == *.vob ]]; }; then
    make="\"$MUTANT\" \"$F/$seed\" $kind $((SEED * 1000000 + r))"
  else
    make="\"$PY\" \"$MUTATE\" \"$F/$seed\" $kind $((SEED * 1000000 + r))"
  fi
  local tail=""
  [ "$other" != - ] && tail=" --other \"$F/$other\""
  if [[ $make == *media_mutant* ]]; then
    what=$(eval "$make \"$in\"") || { echo "$r error $kind $seed $key | mutant"; rm -rf "$w"; return; }
  else
    what=$(eval "$make \"$in\"$tail")
    local rc=$?
    [ $rc = 3 ] && { echo "$r none $kind $seed $key | $what"; rm -rf "$w"; return; }
    [ $rc = 0 ] || { echo "$r error $kind $seed $key | mutant"; rm -rf "$w"; return; }
  fi
  [ "$other" != - ] && what="$what (with $other)"

  local start end code secs
  start=$(date +%s.%N)
  (timeout -k 5 60 "$FFCONV" profile convert --key "$key" --input "$in" --folder "$w/e" >"$w/log" 2>&1 </dev/null; exit $?) 2>/dev/null
  code=$?
  # 126 and 127: the engine could not be started (a build that replaces it at that moment).
  [ $code = 126 ] || [ $code = 127 ] && { echo "$r error $kind $seed $key | engine not started"; rm -rf "$w"; return; }
  end=$(date +%s.%N)
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')
  local out
  out=$(sed -n 's/^job .* output="\([^"]*\)".*/\1/p' "$w/log" | head -1)
  out=$w/e/${out:-none}
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  (timeout -k 5 60 ffmpeg -nostdin -hide_banner -loglevel quiet -y -i "$in" $topts "$w/t.$ext" </dev/null; exit $?) 2>/dev/null
  local tcode=$? tinfo='' tool=- tsecs
  tsecs=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')
  # The tool's exit 69 says that many packets failed to decode; its output is complete all the same.
  [ $tcode = 0 ] || [ $tcode = 69 ] && tinfo=$(probe "$w/t.$ext")
  # The tool's output is the run's peer when it holds video or audio packets; without one the output is
  # judged by what holds of any output.
  local converted=0
  [ -n "$(streams "$tinfo")" ] && converted=1 tool=$(duration "$tinfo")
  [ $converted = 1 ] || tinfo=''
  local verdict=ok ours=- oinfo='' extra='' seeded sinfo osize tsize ogaps tgaps steps mapped short content cfr
  local finished=0
  [ $code = 0 ] && grep -q '^end task=0 finished=1' "$w/log" && finished=1
  # A run over 60 s where the tool's run of the same mutant took as long (a header that makes a few seconds
  # of sound last an hour) is long work, as the tool's: not slow.
  local toolslow=0
  [ $tcode = 124 ] || [ $tcode = 137 ] || awk -v s="$tsecs" 'BEGIN {exit !(s > 60)}' && toolslow=1
  if { [ $code = 124 ] || [ $code = 137 ]; } && [ $toolslow = 0 ]; then
    verdict=slow
  elif [ $code -gt 128 ] && [ $code != 124 ] && [ $code != 137 ]; then
    verdict=crash
  elif awk -v s="$secs" 'BEGIN {exit !(s > 60)}' && [ $toolslow = 0 ]; then
    verdict=slow
  elif [ $code = 124 ] || [ $code = 137 ]; then
    extra=" over 60 s as the tool's run"
  elif [ $finished = 1 ]; then
    oinfo=$(probe "$out")
    ours=$(duration "$oinfo")
    local more='' over none lost
    [ $converted = 1 ] && more=$(too_many "$(packets "$oinfo")" "$(packets "$tinfo")")
    over=$(too_many_pictures "$out") none=$(empty_streams "$oinfo") lost=$(minus "$(streams "$tinfo")" "$(streams "$oinfo")")
    # A stream without packets that the tool's output of the undamaged seed file has empty too is the
    # target's own: a DVD's navigation stream, an MP4's chapter track (ffprobe reads no packet of either).
    [ -n "$none" ] && { seeded=$(seed_output "$seed" "$key" "$ext" "$topts"); sinfo=$(probe "$seeded")
                        none=$(minus "$none" "$(empty_streams "$sinfo")"); }
    if ! ffmpeg -nostdin -v error -i "$out" -f null - >/dev/null 2>"$w/decode" </dev/null; then
      verdict=undecoded
    elif [ -n "$none" ]; then
      verdict=empty extra=" $none"
    elif [ -n "$lost" ]; then
      verdict=lost extra=" no $lost"
    elif [ -n "$over" ]; then
      verdict=pictures extra=" $over"
    elif content=$(content_in "$in") && runaway "$(av_length "$out")" "$content"; then
      verdict=runaway extra=" content=$content"
    elif [ $converted = 1 ] && longer "$ours" "$tool" && longer "$ours" "$(content_of "$w/t.$ext")" &&
      { seeded=$(seed_output "$seed" "$key" "$ext" "$topts"); sinfo=$(probe "$seeded")
        extra=" seed=$(duration "$sinfo") $(packets "$sinfo")"
        longer "$ours" "$(duration "$sinfo")" && longer "$ours" "$(content_of "$seeded")"; }; then
      verdict=long
    elif [ -n "$more" ] &&
      { seeded=$(seed_output "$seed" "$key" "$ext" "$topts"); sinfo=$(probe "$seeded")
        extra=" seed=$(duration "$sinfo") $(packets "$sinfo")"
        more=$(too_many "$(packets "$oinfo")" "$(larger_packets "$(packets "$tinfo")" "$(packets "$sinfo")")")
        [ -n "$more" ] && ! sound_within "$more" "$out" "$in"; }; then
      verdict=packets extra="$extra $more"
    elif [ $converted = 1 ] && osize=$(stat -c %s "$out") tsize=$(stat -c %s "$w/t.$ext") && bigger "$osize" "$tsize" &&
      { seeded=$(seed_output "$seed" "$key" "$ext" "$topts"); extra="$extra size=$osize tool_size=$tsize seed_size=$(stat -c %s "$seeded" 2>/dev/null || echo 0)"
        bigger "$osize" "$(stat -c %s "$seeded" 2>/dev/null || echo 0)"; } &&
      { cfr=$(cfr_size "$w/t.$ext" "$in" "$topts"); [ -z "$cfr" ] || { extra="$extra tool_cfr_size=$cfr"; bigger "$osize" "$cfr"; }; }; then
      verdict=size
    elif [ $converted = 1 ] && ogaps=$(av_gaps "$out") && tgaps=$(av_gaps "$w/t.$ext") &&
      [ -n "$(out_of_step "$ogaps" "$tgaps")" ] &&
      { seeded=$(seed_output "$seed" "$key" "$ext" "$topts"); steps=$(out_of_step "$ogaps" "$tgaps" "$(av_gaps "$seeded")")
        extra="$extra $steps(gaps ours=${ogaps// //} tool=${tgaps// //} seed=$(av_gaps "$seeded" | tr ' ' /))"; [ -n "$steps" ]; } &&
      { mapped=$(same_streams "$w/log" "$in" "$topts" "$w/m.$ext")
        [ -z "$mapped" ] || [ -n "$(out_of_step "$ogaps" "$(av_gaps "$mapped")" "$(av_gaps "$seeded")")" ]; } &&
      ! pictures_whole "$steps" "$ogaps" "$in" && ! little_sound "$out" "$w/t.$ext" &&
      ! tool_sound_beyond "$out" "$w/t.$ext" "$in"; then
      verdict=sync
    elif [ $converted = 1 ] && [ -n "$(lacking "$out" "$w/t.$ext")" ] &&
      { seeded=$(seed_output "$seed" "$key" "$ext" "$topts"); mapped=$(same_streams "$w/log" "$in" "$topts" "$w/m.$ext")
        short=$(lacking "$out" "${mapped:-$w/t.$ext}" "$seeded" "$in" "$w/log"); [ -n "$short" ]; }; then
      extra="$extra $short"
      [[ $short == *sound=* ]] && verdict=less || verdict=fewer
    fi
  elif [ -n "$(find "$w/e" -type f)" ]; then
    verdict=left
  elif [ $converted = 1 ]; then
    extra=" $(grep -o 'msg="[^"]*"' "$w/log" | grep -v 'msg=""' | head -1)"
    # A task refused for a damaged rate, where the tool's output runs away (over ten times the input's
    # length and a minute more: a few seconds of samples declared at 1 Hz), fails as it should.
    if [[ $extra == *" is damaged "* ]] &&
      awk -v t="$tool" -v i="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$in" 2>/dev/null)" \
        'BEGIN {exit !(i > 0 && t > 10 * i + 60)}'; then
      extra="$extra (the tool's output runs away)"
    else
      verdict=failed
    fi
  fi
  # A run much slower than the tool's (of the mutant, and of the seed file where the tool's of the mutant
  # is faster than that).
  if [ $verdict = ok ] && [ $converted = 1 ] && slower "$secs" "$tsecs" &&
    { seeded=$(seed_output "$seed" "$key" "$ext" "$topts"); extra="$extra seed_time=$(seed_secs "$seeded")s"
      slower "$secs" "$(seed_secs "$seeded")"; }; then
    verdict='time'
  fi
  local state=failed
  [ $finished = 1 ] && state=finished
  echo "$r $verdict $kind $seed $key $ext | $what | exit=$code $state ${secs}s ours=$ours $(packets "$oinfo")tool=$tool $(packets "$tinfo")tool_exit=$tcode ${tsecs}s$extra"
  if [ "$verdict" != ok ]; then
    local name=r$r-${seed##*/}
    cp "$in" "$KEEP/$name"
    cp "$w/log" "$KEEP/r$r.log"
    [ "$verdict" = undecoded ] && cp "$w/decode" "$KEEP/r$r.decode"
    {
      echo "#!/bin/sh"
      echo "# run $r of seed $SEED: $verdict; $kind of $seed, target key $key (.$ext)"
      echo "# $what"
      echo "# The mutant again from the seed files: $make OUT$tail"
      echo "# The engine and the tool on it, their outputs in \${OUT:-/tmp/r$r}:"
      echo "here=\$(cd \"\$(dirname \"\$0\")\" && pwd) out=\${OUT:-/tmp/r$r}"
      echo "rm -rf \"\$out\" && mkdir -p \"\$out/e\""
      echo "\"$FFCONV\" profile convert --key $key --input \"\$here/$name\" --folder \"\$out/e\""
      echo "ffmpeg -nostdin -hide_banner -y -i \"\$here/$name\" $topts \"\$out/t.$ext\""
    } >"$KEEP/r$r.sh"
    chmod +x "$KEEP/r$r.sh"
  fi
  rm -rf "$w"
}
export -f one plan probe duration content_of content_in av_length runaway longer streams packets empty_streams minus too_many \
  too_many_pictures larger_packets seed_output seed_secs bigger cfr_size slower av_gaps out_of_step sound_of sound_within \
  same_streams pictures_whole little_sound tool_sound_beyond pictures_of decoded_pictures distinct_sound lacking

# The runs wanted: all from F on, or those of the kinds and keys asked for.
seq "$FIRST" $((FIRST + RUNS - 1)) | while read -r r; do
  [ -z "$ONLY_RUNS" ] || [[ ",$ONLY_RUNS," == *",$r,"* ]] || continue
  if [ -n "$ONLY_KINDS$ONLY_KEYS$ONLY_SEEDS" ]; then
    read -r kind seed _ key <<<"$(plan "$r")"
    [ -z "$ONLY_KINDS" ] || [[ ",$ONLY_KINDS," == *",$kind,"* ]] || continue
    [ -z "$ONLY_KEYS" ] || [[ ",$ONLY_KEYS," == *",$key,"* ]] || continue
    [ -z "$ONLY_SEEDS" ] || [[ ",$ONLY_SEEDS," == *",$seed,"* ]] || continue
  fi
  echo "$r"
done >"$T/runs"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $JOBS at once, $(wc -l <"$T/runs") runs from $FIRST of seed $SEED"
echo "targets (key|extension|the tool's options):"
sed 's/^/  /' "$T/targets"
nice xargs -P "$JOBS" -I{} bash -c 'one {}' <"$T/runs" >"$T/results"
R=$KEEP/results-$FIRST-$((FIRST + RUNS - 1))${ONLY_KINDS:+-$ONLY_KINDS}${ONLY_KEYS:+-keys-$ONLY_KEYS}${ONLY_SEEDS:+-seeds}${ONLY_RUNS:+-only}
sort -n "$T/results" >"$R"
grep -v '^[0-9]* \(ok\|none\) ' "$R"

# The counts: per category, then per kind, per container of the seed file and per target.
CATS="crash slow undecoded empty lost pictures runaway long packets size sync less fewer left failed time"
awk -v cats="$CATS" '
  function row(name, key,   c, i, s) {
    s = sprintf("%-10s runs=%-5d finished=%-5d", name, total[key], fin[key])
    for (i = 1; i <= nc; i++) if (count[key, cat[i]]) s = s sprintf(" %s=%d", cat[i], count[key, cat[i]])
    if (count[key, "none"]) s = s sprintf(" none=%d", count[key, "none"])
    if (count[key, "error"]) s = s sprintf(" error=%d", count[key, "error"])
    print s
  }
  BEGIN { nc = split(cats, cat, " ") }
  { ext = $4; sub(/.*\./, "", ext)
    n = split("all kind:" $3 " seed:" ext " key:" $5, keys, " ")
    for (i = 1; i <= n; i++) { k = keys[i]; total[k]++; count[k, $2]++; if ($0 ~ / finished /) fin[k]++; seen[k] = 1 } }
  END {
    s = sprintf("runs=%d finished=%d", total["all"], fin["all"])
    for (i = 1; i <= nc; i++) s = s sprintf(" %s=%d", cat[i], count["all", cat[i]])
    print s sprintf(" ok=%d none=%d error=%d", count["all", "ok"], count["all", "none"], count["all", "error"])
    for (group = 1; group <= 3; group++) {
      prefix = group == 1 ? "kind:" : group == 2 ? "seed:" : "key:"
      print group == 1 ? "per kind:" : group == 2 ? "per container of the seed file:" : "per target key:"
      m = 0
      for (k in seen) if (index(k, prefix) == 1) {   # put in order of their names
        for (i = ++m; i > 1 && names[i - 1] > k; i--) names[i] = names[i - 1]
        names[i] = k
      }
      for (i = 1; i <= m; i++) row("  " substr(names[i], length(prefix) + 1), names[i])
      delete names
    }
  }' "$R"
echo "every run: $R; the failing mutants, their logs and scripts to run them again: $KEEP"
! grep -q "^[0-9]* \(${CATS// /\\|}\|error\) " "$R"
exit
}
