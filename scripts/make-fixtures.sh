#!/bin/sh
# make-fixtures.sh DIR [GROUP...] : writes the engine's and the player's test media into DIR (idempotent).
#
# The media are made in groups that run side by side, as many at once as the machine has cores. A group is a
# function that makes its files one after another, declared by `group NAME [NEEDS...]` above it: it starts
# once the groups it NEEDS (those whose files it reads) are done. New fixtures go into a group of their own
# (or into the group whose files they read) with the groups they read named, and STAMP is bumped.
# STAMP is written when every group is done, so a failed or interrupted run leaves a tree without it, which
# the next run makes again whole. A group that fails is named with the command that failed and its output,
# no group starts after it (those running are left to end), and the exit code is 1. With GROUPs, only those
# groups and the groups they need are made, and no STAMP is written: a way to try a new group.
set -eu
DIR=${1:?usage: make-fixtures.sh DIR [GROUP...]}
shift
STAMP=fixtures-v46-sound-spread
MUTATE=$(cd "$(dirname "$0")/.." && pwd)/tests/bench/media_mutate.py
# The Debian tools that install-deps.sh installs come first (a Python launcher of another install costs
# a quarter of a second a run).
PATH=/usr/bin:$PATH
mkdir -p "$DIR"; cd "$DIR"
# One run at a time in a tree (a build and a test run may both ask for the media).
exec 9<.
flock 9
[ $# -eq 0 ] && [ -f "$STAMP" ] && exit 0
# Groups made alone leave the tree to be made again whole.
rm -f "$STAMP"
ff() { ffmpeg -hide_banner -nostdin -loglevel error -y "$@"; }
V() { echo "-f lavfi -i testsrc=size=$1:rate=$2:duration=$3"; }
A() { echo "-f lavfi -i sine=frequency=${2:-440}:sample_rate=${3:-44100}:duration=$1"; }
# group NAME [NEEDS...]: declares the group NAME (its function) and the groups it reads the files of.
groups=
group() {
  name=$1; shift
  groups="$groups $name"
  eval "needs_$name=\$*"
}
# want GROUP...: adds the groups and the groups they need to those to make.
wanted=
want() {
  for w; do
    case " $groups " in *" $w "*) ;; *) echo "make-fixtures.sh: no group '$w'" >&2; exit 2 ;; esac
    case " $wanted " in *" $w "*) continue ;; esac
    wanted="$wanted $w"
    eval "want \$needs_$w"
  done
}
# ready GROUP: true when every group GROUP needs is done.
ready() {
  eval "set -- \$needs_$1"
  for n; do
    case " $ended " in *" $n "*) ;; *) return 1 ;; esac
  done
}
# make_groups [GROUP...]: makes the groups asked for (all by default) and those they need, side by side, and
# exits when any failed. Each group runs in a subshell of its own with its commands traced into its log, and
# tells on a pipe that it ended, with its exit code.
make_groups() {
  want ${@:-$groups}
  logs=$(mktemp -d)
  trap 'rm -rf "$logs"' EXIT
  trap 'exit 130' INT TERM HUP
  mkfifo "$logs/pipe"
  exec 8<>"$logs/pipe"
  # A run's encoders keep the threads they choose: x264 writes its count into its stream, and the media stay
  # byte for byte what they were.
  slots=$(nproc)
  pending=$wanted ended= failed= running=0 started=$(date +%s)
  while :; do
    if [ -z "$failed" ]; then
      left=
      for g in $pending; do
        if [ $running -lt $slots ] && ready $g; then
          ( set +e; ( set -ex; $g ) >"$logs/$g" 2>&1; echo "$g $?" >&8 ) &
          running=$((running + 1))
        else
          left="$left $g"
        fi
      done
      pending=$left
    fi
    [ $running -gt 0 ] || break
    read -r g code <&8
    running=$((running - 1))
    if [ "$code" -eq 0 ]; then
      ended="$ended $g"
    else
      failed="$failed $g"
      # The group's last traced command (the one that failed) and what was printed after it.
      { echo "make-fixtures.sh: group '$g' failed (exit $code) in:"
        awk '/^\+ / { last = $0; out = ""; next } { out = out "\n  " $0 } END { print "  " last out }' "$logs/$g"
      } >&2
    fi
  done
  if [ -n "$failed" ]; then
    echo "make-fixtures.sh: FAILED:$failed (the media in $DIR are not complete)" >&2
    exit 1
  fi
  if [ -n "$pending" ]; then
    echo "make-fixtures.sh: groups whose needs never ended (a loop of needs?):$pending" >&2
    exit 1
  fi
  echo "make-fixtures.sh: made$wanted in $(($(date +%s) - started)) s"
}

# Pictures and sound, subtitles and chapters beside them; files that are no media or not whole, and names
# that look like something else.
group av
av() {
  ff $(V 320x240 25 5) $(A 5) -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 -shortest av.mp4
  ff -i av.mp4 -c:v libx264 -preset ultrafast -g 25 -c:a copy av_g25.mp4
  ff $(V 320x240 24000/1001 3) -c:v mpeg4 -an film.avi
  printf '1\n00:00:00,500 --> 00:00:02,000\nHello\n\n2\n00:00:02,500 --> 00:00:04,000\nWorld\n' > s.srt
  ff -i av.mp4 -i s.srt -map 0 -map 1 -c copy -c:s srt -metadata:s:s:0 language=eng subs.mkv
  ff -i s.srt -c:s srt subonly.mkv
  printf ';FFMETADATA1\ntitle=Chap\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=one\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=5000\ntitle=two\n' > ch.txt
  ff -i av.mp4 -i ch.txt -map_metadata 1 -map_chapters 1 -c copy chapters.mkv
  : > empty.mp4; echo "not media" > text.mp4; head -c 60000 av.mp4 > truncated.mp4
  cp av.mp4 "测试 视频.mp4"; cp av.mp4 "测试 视频 a:b.mp4"
  cp av.mp4 "a:b.mp4"; cp av.mp4 "http:local.mp4"
}

# Transport streams of two programs, and of a picture size that changes.
group programs av
programs() {
  ff $(V 320x240 30000/1001 3) -c:v mpeg2video -an ntsc.mpg
  ff -i av.mp4 -i ntsc.mpg -map 0:v -map 0:a -map 1:v -c:v mpeg2video -c:a mp2 \
     -program title=A:st=0:st=1 -program title=B:st=2 -f mpegts programs.ts
  ff $(V 320x240 25 2) -c:v mpeg2video -f mpegts p1.ts
  ff $(V 640x480 25 2) -c:v mpeg2video -f mpegts p2.ts
  cat p1.ts p2.ts > sizechange.ts; rm p1.ts p2.ts
}

# Sound: tagged, with its cover, 5.1, 8 kHz mono.
group sounds
sounds() {
  ff $(A 5 1000) -c:a libmp3lame -b:a 128k -id3v2_version 3 -metadata title=T1 -metadata artist=A1 -metadata album=B1 tagged.mp3
  ff $(A 3) -c:a pcm_s16le -ac 2 pcm.wav
  # MP3s tagged with their cover (an ID3 attached picture, as bought or tagged music has it), a JPEG one and a PNG one.
  for c in mjpeg png; do
    ff $(A 5) -f lavfi -i testsrc2=size=300x300:d=1 -map 0 -map 1 -frames:v 1 -c:a libmp3lame -c:v $c -id3v2_version 3 \
       -disposition:v attached_pic cover_$c.mp3
  done
  # M4As tagged with their cover (a JPEG "covr" tag), of AAC and of ALAC sound.
  for c in aac alac; do
    ff $(A 5) -f lavfi -i testsrc2=size=300x300:d=1 -map 0 -map 1 -frames:v 1 -c:a $c -ac 2 -c:v mjpeg \
       -disposition:v attached_pic cover_$c.m4a
  done
  ff $(A 3) -ac 6 -c:a ac3 -b:a 384k surround.mkv
  ff $(A 3 440 8000) -c:a pcm_s16le -ac 1 mono8k.wav
}

# Short MPEG-TS and MPEG-PS clips whose time stamps the tests damage.
group clip3
clip3() {
  ff $(V 320x240 25 3) $(A 3) -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 -f mpegts clip3.ts
  ff $(V 320x240 25 3) $(A 3 440 48000) -c:v mpeg2video -c:a mp2 -f vob clip3.vob
}

# The MPEG-PS clip with foreign bytes after it, as a broken download or a careless concatenation leaves it:
# pieces of a WebM file and noise, in some tails with the start of a packet of a video stream the clip does
# not have (stamped long after the clip, or before it), which the demuxer takes for streams of their own.
piece() { tail -c +$(($1 + 1)) tails/foreign.webm | head -c $2; }
noise() { tail -c +$(($1 + 1)) tails/noise.raw | head -c $2; }
# A PES header of video stream $1 (octal) with a presentation time: "far" 6,000 s, "zero" 0.
stray() {
  printf '\000\000\001'; printf "\\$1"; printf '\000\100\201\200\005'
  if [ "$2" = far ]; then printf '\041\200\277\176\001'; else printf '\041\000\001\000\001'; fi
}
group tails clip3
tails() {
  mkdir -p tails
  ff $(V 320x240 25 2) $(A 2) -threads 1 -c:v libvpx -b:v 200k -c:a libvorbis -fflags +bitexact tails/foreign.webm
  ff -f lavfi -i anoisesrc=d=1:c=white:r=44100:seed=11 -f s16le tails/noise.raw
  { cat clip3.vob; piece 4096 12000; } > tails/tail0.vob
  { cat clip3.vob; piece 20000 8000; noise 0 2000; } > tails/tail1.vob
  { cat clip3.vob; piece 8000 6000; stray 345 far; noise 4000 3000; } > tails/tail2.vob
  { cat clip3.vob; piece 12000 6000; stray 345 zero; noise 9000 3000; } > tails/tail3.vob
  { cat clip3.vob; piece 30000 5000; stray 345 far; noise 14000 1000; stray 352 zero; noise 16000 1500; } > tails/tail4.vob
  { cat clip3.vob; noise 20000 4000; piece 0 10000; } > tails/tail5.vob
  # A stray audio stream with no parameters (0 Hz, no channels), and stray streams of another picture size,
  # aspect, pixel format and sample rate (a short MPEG-PS whose stream numbers are moved to 0xE1 and 0xC1).
  { cat clip3.vob; printf '\000\000\001\301\000\100\201\200\005\041\000\001\000\001'; noise 6000 3000; } > tails/tail6.vob
  ff $(V 176x144 25 0.4) $(A 0.4 880 22050) -c:v mpeg2video -pix_fmt yuv422p -aspect 16:9 -c:a mp2 -ac 1 -f vob tails/other.vob
  { cat clip3.vob; LC_ALL=C sed 's/\x00\x00\x01\xe0/\x00\x00\x01\xe1/g; s/\x00\x00\x01\xc0/\x00\x00\x01\xc1/g' tails/other.vob; } \
    > tails/tail7.vob
  rm tails/foreign.webm tails/noise.raw tails/other.vob
}

# Matroska written to a pipe (no sizes to mend after an edit), in clusters of half a second or one and a half,
# without checksums (the first kept whole); then its clusters moved or met again, as a damaged file has them:
# the last cluster (the sound's last two frames; pictures and sound) before the first, the second to fourth
# again after the fourth.
clusters_at() { LC_ALL=C grep -obUaF "$(printf '\037C\266u')" "$1" | cut -d: -f1; }
part() { tail -c +$(($2 + 1)) "$1" | head -c $(($3 - $2)); }
group clusters
clusters() {
  mkdir -p clusters
  for lim in 500 1500; do
    ff $(V 320x240 25 4) $(A 4) -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -ac 2 \
       -cluster_time_limit $lim -write_crc32 0 -f matroska - > clusters/whole$lim.mkv
  done
  set -- $(clusters_at clusters/whole500.mkv); c1=$1 c2=$2 c5=$5; for c; do last=$c; done
  n=$(wc -c < clusters/whole500.mkv)
  { part clusters/whole500.mkv 0 $c1; part clusters/whole500.mkv $last $n; part clusters/whole500.mkv $c1 $last; } \
    > clusters/moved_sound.mkv
  { part clusters/whole500.mkv 0 $c5; part clusters/whole500.mkv $c2 $n; } > clusters/repeated.mkv
  set -- $(clusters_at clusters/whole1500.mkv); c1=$1; for c; do last=$c; done
  n=$(wc -c < clusters/whole1500.mkv)
  { part clusters/whole1500.mkv 0 $c1; part clusters/whole1500.mkv $last $n; part clusters/whole1500.mkv $c1 $last; } \
    > clusters/moved.mkv
  mv clusters/whole500.mkv clusters/whole.mkv; rm clusters/whole1500.mkv
}

# An AVI whose second to fourth pictures are missing, and three later ones (the select filter with
# passthrough timing; the MP3 encoder's delay moves the pictures after the first by one); AVIs of parts to
# join, of sound that starts late, of a small clip.
group avi
avi() {
  ff $(V 320x240 25 4) $(A 4) -vf "select='not(eq(n\,1)+eq(n\,2)+eq(n\,31)+eq(n\,32)+eq(n\,61))'" \
     -fps_mode passthrough -c:v mpeg4 -c:a libmp3lame gaps.avi
  for i in 0 1 2; do ff $(V 320x240 25 2) $(A 2) -c:v mpeg4 -c:a mp2 part$i.avi; done
  ff $(V 160x120 25 2) -itsoffset 0.5 $(A 2) -c:v mpeg4 -c:a mp2 late_audio.avi
  ff $(V 320x240 25 2) $(A 2) -c:v mpeg4 -c:a mp2 small.avi
}

# A Matroska file of 24 sound tracks, and interlaced pictures.
group many
many() {
  ff $(V 160x120 25 1) $(A 1) -map 0:v $(i=0; while [ $i -lt 24 ]; do printf -- '-map 1:a '; i=$((i+1)); done) \
     -c:v mpeg4 -c:a pcm_s16le many.mkv
  ff $(V 720x576 50 2) -vf tinterlace=mode=interleave_top,setfield=tff -c:v mpeg2video -flags +ilme+ildct -an interlaced.mpg
}

group long
long() {
  ff $(V 320x240 25 60) $(A 60) -c:v mpeg4 -c:a mp2 long.avi
}

# Clips of 2 s and of 10 s in AVI, MP4 and Matroska, and a Matroska clip of 1 s.
clips() {
  ff $(V 320x240 25 $1) $(A $1) -ac 2 -c:v mpeg4 -c:a libmp3lame clip$1.avi
  ff $(V 320x240 25 $1) $(A $1) -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac clip$1.mp4
  ff $(V 320x240 25 $1) $(A $1) -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac clip$1.mkv
}
group clips2
clips2() {
  clips 2
  ff $(V 320x240 25 1) $(A 1) -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac src.mkv
}
group clips10
clips10() {
  clips 10
}

# A clip of each of the common codecs and containers.
group codecs1
codecs1() {
  ff $(V 640x480 25 2) $(A 2) -c:v libxvid -c:a libmp3lame xvid.avi
  ff $(V 320x240 25 2) $(A 2) -c:v flv -c:a libmp3lame in.flv
  ff $(V 320x240 25 2) $(A 2) -c:v wmv2 -c:a wmav2 in.wmv
  ff $(V 176x144 15 2) $(A 2) -c:v h263 -c:a aac -ar 8000 -ac 1 in.3gp
  ff $(V 320x240 25 2) $(A 2) -c:v libtheora -c:a libvorbis in.ogv
}
group codecs2
codecs2() {
  ff $(V 320x240 25 2) $(A 2) -c:v msmpeg4v2 -c:a mp2 ms.avi
  ff $(V 320x240 25 2) $(A 2) -c:v rv10 -c:a ac3 in.rm
  ff $(V 320x240 25 2) $(A 2 440 48000) -c:v mpeg2video -c:a ac3 -ac 2 in.mpg
  ff $(V 320x240 25 2) $(A 2 440 48000) -vf scale=720:576 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 in.dv
}

# Declared rates out of range: an FLV whose stream header (onMetaData) gives 1e-9 pictures a second, an AVI whose
# sound's time scale is a thousand times its own (every audio frame stamped 26 s after the one before).
group rates codecs1 avi sounds clips2 programs clip3
rates() {
  cp in.flv rates_flv.flv
  at=$(LC_ALL=C grep -obUaF framerate rates_flv.flv | head -1 | cut -d: -f1)
  printf '\076\021\056\013\350\046\326\225' | dd of=rates_flv.flv bs=1 seek=$((at + 10)) conv=notrunc 2>/dev/null
  cp part0.avi rates_avi.avi
  at=$(LC_ALL=C grep -obUaF auds rates_avi.avi | head -1 | cut -d: -f1)
  printf '\000\175\000\000' | dd of=rates_avi.avi bs=1 seek=$((at + 20)) conv=notrunc 2>/dev/null
  # An AVI whose video time scale is 4294967295 (a tick of 171798692 s: its pictures lie years apart), a WAV
  # declared at 1 Hz (its 24000 samples would last 6 h 40 min) and one at 80 Hz (5 min), and a Matroska file whose TimecodeScale is a
  # thousand times its own (each picture stamped 40 s after the one before, each audio frame 23 s) and whose
  # audio track declares no channels (the fuzz check's mutant of seed 3000829).
  cp late_audio.avi rates_tb.avi
  at=$(LC_ALL=C grep -obUaF vids rates_tb.avi | head -1 | cut -d: -f1)
  printf '\377\377\377\377' | dd of=rates_tb.avi bs=1 seek=$((at + 20)) conv=notrunc 2>/dev/null
  cp mono8k.wav rates_wav.wav
  at=$(LC_ALL=C grep -obUaF 'fmt ' rates_wav.wav | head -1 | cut -d: -f1)
  printf '\001\000\000\000' | dd of=rates_wav.wav bs=1 seek=$((at + 12)) conv=notrunc 2>/dev/null
  cp mono8k.wav rates_wav80.wav
  printf '\120\000\000\000' | dd of=rates_wav80.wav bs=1 seek=$((at + 12)) conv=notrunc 2>/dev/null
  python3 "$MUTATE" src.mkv rates 3000829 rates_mkv.mkv >/dev/null
  # A transport stream spliced from two: the first one's program table lists its pictures only, its sound
  # comes with the second's part (the fuzz check's mutant 2094 of seed 3).
  python3 "$MUTATE" sizechange.ts splice 3002094 spliced_pmt.ts --other clip3.ts >/dev/null
  # A 3GP whose last two media data boxes changed places: its audio packets are there and none decodes, its
  # pictures are damaged (the fuzz check's mutant 2246 of seed 3).
  python3 "$MUTATE" in.3gp atoms 3002246 undecodable_audio.3gp >/dev/null
}

# Streams a file declares and does not hold, or holds where damage hides them (each converted and compared
# with the tool's conversion): a MJPEG and PCM MOV whose pictures' edit list starts at 2^31 - 1; transport
# streams whose program table keeps a stream none of whose packets is left (the video's, the audio's), and
# one of two programs whose video is given an unknown stream type (private data); Ogg Vorbis whose granule
# positions lie near 2^63, and cross it; the head of a VOB (MPEG-2, AC3 5.1) on the tail of a 3GP (MPEG-4,
# AAC); the first 2 kB of a program stream of small packs (a picture cut short, some sound); an H.264 and AAC
# MP4 whose pictures' edit list starts at 2^31 - 1 (the reader then gives the sound alone); a transport stream
# whose first MPEG-2 sequence header says 4096x8192 and whose pictures after the first of that group lost
# their headers (the examination reads that size, the decoder gives its first picture, 320x240, after the
# next sequence header).
group streams av
streams() {
  mkdir -p streams
  ff $(V 160x120 25 1) $(A 1 440 22050) -c:v mjpeg -c:a pcm_s16le streams/mjpeg.mov
  python3 "$MUTATE" --edit media-time:0x7FFFFFFF streams/mjpeg.mov streams/edit_list_max.mov
  python3 "$MUTATE" --edit media-time:0x7FFFFFFF av_g25.mp4 streams/edit_list_max.mp4
  ff $(A 3) -c:a libvorbis -fflags +bitexact streams/vorbis.ogg
  python3 "$MUTATE" --edit granules:9223372036854675808 streams/vorbis.ogg streams/ogg_granule_near.ogg
  python3 "$MUTATE" --edit granules:9223372036854725808 streams/vorbis.ogg streams/ogg_granule_wrap.ogg
  ff $(V 320x240 25 1) $(A 1 440 48000) -c:v mpeg2video -c:a ac3 -ac 6 -f vob streams/surround.vob
  ff $(V 176x144 15 2) $(A 2) -c:v mpeg4 -c:a aac -ac 1 streams/mpeg4.3gp
  n1=$(wc -c < streams/surround.vob) n2=$(wc -c < streams/mpeg4.3gp)
  { head -c $((n1 / 2)) streams/surround.vob; tail -c +$((n2 / 2)) streams/mpeg4.3gp; } > streams/ps_head_3gp_tail.vob
  ff $(V 320x240 25 1) $(A 1 440 48000) -c:v mpeg2video -c:a mp2 -packetsize 512 -f vob streams/packs.mpg
  head -c 2048 streams/packs.mpg > streams/ps_cut_2k.mpg
  rm streams/mjpeg.mov streams/vorbis.ogg streams/surround.vob streams/mpeg4.3gp streams/packs.mpg
}
group streams_ts programs
streams_ts() {
  mkdir -p streams
  ff $(V 320x240 25 2) $(A 2 440 48000) -c:v mpeg2video -c:a mp2 -f mpegts streams/av.ts
  python3 "$MUTATE" --edit pids:0x100 streams/av.ts streams/ts_no_video.ts
  python3 "$MUTATE" --edit pids:0x101 streams/av.ts streams/ts_no_audio.ts
  python3 "$MUTATE" --edit seqsize:0x100=4096x8192+lostpictures:0x100 streams/av.ts streams/ts_seq_size.ts
  # Two programs whose pictures are noise after the first program's first two, and all of the second's.
  python3 "$MUTATE" --edit noise:0x100=2+noise:0x102=0 programs.ts streams/ts_two_pictures.ts
  python3 "$MUTATE" --edit type:0x100=0x06 programs.ts streams/ts_retyped_video.ts
  rm streams/av.ts
}

# Sound and pictures in time: lossless sound (its decoders give their first frames packets late), alone and
# beside H.264 pictures; a transport stream and an FLV whose stamps jump 10 s forward halfway (a recording
# with a gap), and a Matroska file whose stamps jump 8 s forward after its first half second (half a second of
# pictures after the jump); MP4s whose video or sound track's time scale alone is damaged (0xFFFFFFFF, 16),
# their edit lists gone, and one whose edit list is kept (the reader gives its first picture alone, to last
# the movie); an MP4 whose pictures' sample durations are all 0 (every picture stamped 0).
group lossless
lossless() {
  mkdir -p timing
  ff -f lavfi -i testsrc2=size=320x240:rate=25 $(A 4) -t 4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a flac \
     timing/flac_av.mkv
  ff $(A 3) -c:a flac timing/flac.flac
  ff $(A 3) -c:a alac timing/alac.m4a
  ff $(A 3) -c:a wavpack timing/wavpack.wv
  ff $(A 3) -c:a tta timing/tta.tta
}
group timing clip3 codecs1 many clips2
timing() {
  mkdir -p timing
  python3 "$MUTATE" --edit jump:10000 clip3.ts timing/jump.ts >/dev/null
  python3 "$MUTATE" --edit jump:10000 in.flv timing/jump.flv >/dev/null
  python3 "$MUTATE" --edit jump:8116 many.mkv timing/jump_few.mkv >/dev/null
  python3 "$MUTATE" --edit timescale:video=0xFFFFFFFF+noedits:video clip2.mp4 timing/video_scale_max.mp4 >/dev/null
  python3 "$MUTATE" --edit timescale:video=16+noedits:video clip2.mp4 timing/video_scale_16.mp4 >/dev/null
  python3 "$MUTATE" --edit timescale:video=0xFFFFFFFF clip2.mp4 timing/video_scale_edited.mp4 >/dev/null
  python3 "$MUTATE" --edit timescale:audio=16+noedits:audio clip2.mp4 timing/sound_scale_16.mp4 >/dev/null
  python3 "$MUTATE" --edit stts:video=zero clip2.mp4 timing/stts_zero.mp4 >/dev/null
}
# The same of an MP4 whose pictures come in another order than they show (B-frames): only their
# composition offsets tell them apart.
group timing_bframes
timing_bframes() {
  mkdir -p timing
  ff $(V 320x240 25 2) $(A 2) -c:v libx264 -preset veryfast -bf 3 -g 25 -pix_fmt yuv420p -c:a aac timing/bframes.mp4
  python3 "$MUTATE" --edit stts:video=zero timing/bframes.mp4 timing/stts_zero_bframes.mp4 >/dev/null
}
# Damaged files the fuzz check found out of step: an MP4 whose sound's samples 3 to 31 are stamped alike (their
# durations 0), one whose sound's time scale is a thousand times its own (its edit list kept), an MPEG-PS with
# a piece of another clip's pictures put into it, a Matroska file with subtitles whose fifth cluster is met
# again; an FLV whose sound alone goes 0.8 s back halfway, an MP4 whose sound's time scale is 883; an Ogg
# file whose first video page is stamped near the 64-bit limit; a 3GP whose 26th picture's duration is
# 15 hours (its time-to-sample entry displaced); an MPEG-PS packet whose length swallows the packets after it
# (the sound frames found in them run ahead, and the sound after them is back in line), a clip cut short
# whose pictures come alone, spliced onto one whose sound comes before its pictures, an MPEG-PS whose
# every sound frame's header is damaged (its frames' stamps go back and forth), and an MP4 whose sound's
# frames from the 35th on are stamped a quarter of their length apart.
group timing_found clips2 codecs1 codecs2 programs av clip3
timing_found() {
  mkdir -p timing
  python3 "$MUTATE" clip2.mp4 stamps 24000322 timing/sound_stamped_alike.mp4 >/dev/null
  python3 "$MUTATE" --edit timescale:audio=44100000 clip2.mp4 timing/sound_scale_shrunk.mp4 >/dev/null
  python3 "$MUTATE" in.mpg splice 23000589 timing/foreign_pictures.mpg --other ntsc.mpg >/dev/null
  python3 "$MUTATE" subs.mkv clusters 22000830 timing/subtitles_met_again.mkv >/dev/null
  python3 "$MUTATE" in.flv stamps 31000472 timing/sound_back_alone.flv >/dev/null
  python3 "$MUTATE" --edit timescale:audio=883 clip2.mp4 timing/sound_scale_883.mp4 >/dev/null
  python3 "$MUTATE" --edit firstgranule:0x7FFFFFFFFFFFFFFF in.ogv timing/video_page_far.ogv >/dev/null
  python3 "$MUTATE" in.3gp stamps 33000532 timing/picture_lasts_hours.3gp >/dev/null
  python3 "$MUTATE" clip3.vob sizes 36000113 timing/swallowed_packets.vob >/dev/null
  python3 "$MUTATE" ntsc.mpg splice 34002434 timing/sound_first_spliced.mpg --other in.mpg >/dev/null
}
group timing_found_more programs codecs1 codecs2 clips2 clip3 av
timing_found_more() {
  mkdir -p timing
  # The same splice where the second clip's sound starts 0.75 s behind the first clip's pictures, and a 3GP of
  # H.263 at 15 pictures a second whose video time scale is 15 (its edit list gone).
  python3 "$MUTATE" ntsc.mpg splice 46000289 timing/sound_first_spliced_near.mpg --other in.mpg >/dev/null
  python3 "$MUTATE" --edit timescale:video=15+noedits:video in.3gp timing/h263_scale_15.3gp >/dev/null
  python3 "$MUTATE" src.mkv rates 47001944 timing/scale_tenth.mkv >/dev/null
  # An Ogg file whose first video page (page 4) is stamped near the 64-bit limit and whose first sound page
  # (page 9) is stamped at 2^63 - 45121 samples, the sound after it years late.
  python3 "$MUTATE" --edit pagegranule:9=9223372036854686079+pagegranule:4=9223372036854775744 in.ogv \
    timing/video_pages_far.ogv >/dev/null
  python3 "$MUTATE" clip3.vob rates 34000684 timing/sound_out_of_order.vob >/dev/null
  python3 "$MUTATE" av.mp4 stamps 37001762 timing/sound_stamps_shrink.mp4 >/dev/null
}

# Damage one read of the demuxer fails on, in the middle of a file of 4 s (each converted and compared with
# the tool's conversion): a Matroska file of H.264, two AAC tracks and subtitles whose second audio track (which
# no output takes) has a block with EBML lacing set; an H.264 and AAC MP4 whose sound's 21st chunk offset is
# 2^31 - 1 (beyond the file), and one whose 36th picture's size is 2^31 - 1; an Ogg Theora and Vorbis file whose Vorbis page 14 (at 2 s) is given a serial
# number of its own. WAVs whose fmt chunk declares 2^31 - 1 Hz (no stream's rate) and 2^24 Hz (the highest
# taken).
group reads av
reads() {
  mkdir -p reads
  ff $(V 320x240 25 4) $(A 4) $(A 4 880) -i s.srt -map 0 -map 1 -map 2 -map 3 -c:v libx264 -preset ultrafast \
     -pix_fmt yuv420p -c:a aac -ac 2 -c:s srt reads/two_audio.mkv
  python3 "$MUTATE" --edit lacing:3=20 reads/two_audio.mkv reads/lacing.mkv
  ff $(V 320x240 25 4) $(A 4) -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 reads/av.mp4
  python3 "$MUTATE" --edit stco:audio=20:0x7FFFFFFF reads/av.mp4 reads/stco.mp4
  python3 "$MUTATE" --edit stsz:video=35:0x7FFFFFFF reads/av.mp4 reads/stsz.mp4
  rm reads/two_audio.mkv reads/av.mp4
}
group reads_ogg sounds
reads_ogg() {
  mkdir -p reads
  ff $(V 320x240 25 4) $(A 4) -c:v libtheora -c:a libvorbis -fflags +bitexact reads/av.ogv
  python3 "$MUTATE" --edit oggserial:14 reads/av.ogv reads/oggserial.ogv
  python3 "$MUTATE" --edit wavrate:2147483647 mono8k.wav reads/rate_max.wav
  python3 "$MUTATE" --edit wavrate:16777216 mono8k.wav reads/rate_2p24.wav
  rm reads/av.ogv
}

# Sound whose stamps jump ahead and come back, or go back, in one place (each converted and compared with the
# tool's conversion): a VP8 and Vorbis WebM of 3 s whose 66th Vorbis block is stamped 1 s late; an ASF of 3 s
# whose 11 packets (of 3,200 bytes) from its 25th are put in again after its sixth; an Ogg Theora and Vorbis
# file of 4 s whose page 14 (of Vorbis, ending at 2 s) is stamped 1.77 s late; an FLV of 4 s with 16 kB of its
# start put in again in its middle; a 5.1 Matroska file whose 18 blocks from the 38th are stamped 1.8 s late,
# and a WebM of clusters of half a second whose 11th and 12th clusters are swapped (seeded mutants), and
# whose stamps from its middle cluster on go 1.5 s back; an MPEG-2 and AC-3 program stream of 6 s whose stamps
# (clock and packets) from its middle pack on go 1.5 s back, its pictures stored 0.6 s ahead of its sound there.
group jumps
jumps() {
  mkdir -p jumps
  ff $(V 320x240 25 3) $(A 3) -threads 1 -c:v libvpx -b:v 200k -c:a libvorbis -fflags +bitexact jumps/av.webm
  python3 "$MUTATE" --edit blockstamp:2=65:1000 jumps/av.webm jumps/block_late.webm
  ff $(V 320x240 25 3) $(A 3) -c:v wmv2 -c:a wmav2 -fflags +bitexact jumps/av.asf
  first=$(( $(od -An -t u8 -j 16 -N 8 jumps/av.asf) + 50 ))
  python3 "$MUTATE" --edit copy:$((first + 6 * 3200))=$((first + 24 * 3200)):$((11 * 3200)) jumps/av.asf jumps/packets_early.asf
  ff $(V 320x240 25 4) $(A 4) -c:v libtheora -c:a libvorbis -fflags +bitexact jumps/av.ogv
  python3 "$MUTATE" --edit pagegranule:14=78057 jumps/av.ogv jumps/page_late.ogv
  ff $(V 320x240 25 4) $(A 4) -c:v flv -c:a libmp3lame -fflags +bitexact jumps/av.flv
  python3 "$MUTATE" --edit copy:$(( $(wc -c < jumps/av.flv) / 2 ))=2000:16384 jumps/av.flv jumps/tags_again.flv
  rm jumps/av.webm jumps/av.asf jumps/av.ogv jumps/av.flv
}
group jumps_more sounds many
jumps_more() {
  mkdir -p jumps
  python3 "$MUTATE" surround.mkv stamps 41000292 jumps/blocks_late.mkv >/dev/null
  python3 "$MUTATE" many.mkv stamps 47002062 jumps/stamps_wrapped.mkv >/dev/null
  ff $(V 160x120 25 4) $(A 4) -c:v libvpx -deadline realtime -cpu-used 8 -g 12 -b:v 200k -c:a libvorbis \
     -cluster_time_limit 500 jumps/clusters.webm
  python3 "$MUTATE" jumps/clusters.webm clusters 42000320 jumps/clusters_swapped.webm >/dev/null
  python3 "$MUTATE" --edit jump:-1500 jumps/clusters.webm jumps/stamps_back.webm
  ff $(V 320x240 25 6) $(A 6 440 48000) -c:v mpeg2video -c:a ac3 -ac 2 -fflags +bitexact -f vob jumps/av.vob
  python3 "$MUTATE" --edit jump:-1500 jumps/av.vob jumps/stamps_back.vob
  rm jumps/clusters.webm jumps/av.vob
}

group amr
amr() {
  if ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libopencore_amrnb; then
    ff $(A 2 440 8000) -c:a libopencore_amrnb -ac 1 -b:a 12.2k in.amr
    ff $(V 176x144 15 2) $(A 2 440 8000) -c:v h263 -c:a libopencore_amrnb -ac 1 in_amr.3gp
  fi
}

# Sound whose decoded rate or channels change on the way (each converted and compared with the tool's
# conversion): MP3s of a stereo tone joined as they are, 44.1 kHz (2 s), 32 kHz (1 s) and 44.1 kHz (2 s);
# stereo (440 Hz left, 660 Hz right, 2 s), mono (440 Hz, 1 s) and that stereo again; and an FLV of 3 s of
# stereo sound whose 41st MP3 frame's header says 32 kHz.
group changes
changes() {
  mkdir -p changes
  ff $(A 2) -ac 2 -c:a libmp3lame changes/44k.mp3
  ff $(A 1 440 32000) -ac 2 -c:a libmp3lame changes/32k.mp3
  cat changes/44k.mp3 changes/32k.mp3 changes/44k.mp3 > changes/rates.mp3
  ff -f lavfi -i "aevalsrc=exprs=sin(440*2*PI*t)|sin(660*2*PI*t):sample_rate=44100:duration=2" -c:a libmp3lame \
     changes/stereo.mp3
  ff $(A 1) -ac 1 -c:a libmp3lame changes/mono.mp3
  cat changes/stereo.mp3 changes/mono.mp3 changes/stereo.mp3 > changes/channels.mp3
  ff $(A 3) -ac 2 -c:a libmp3lame changes/stereo.flv
  python3 "$MUTATE" --edit mparate:40=32000 changes/stereo.flv changes/rate_header.flv
  rm changes/44k.mp3 changes/32k.mp3 changes/stereo.mp3 changes/mono.mp3 changes/stereo.flv
}

# Surround WAV sources of one second, a tone of its own on each channel: 5.1 at 44.1 kHz and 7.1 at 48 kHz;
# and a 96 kHz float one, a rate and format that few encoders take.
tones() { i=0 sep=; while [ $i -lt $1 ]; do printf '%ssin(%d*2*PI*t)' "$sep" $((330 + 110 * i)); sep='|' i=$((i+1)); done; }
group surround_wav
surround_wav() {
  ff -f lavfi -i "aevalsrc=exprs=$(tones 6):channel_layout=5.1:sample_rate=44100:duration=1" -c:a pcm_s16le surround51.wav
  ff -f lavfi -i "aevalsrc=exprs=$(tones 8):channel_layout=7.1:sample_rate=48000:duration=1" -c:a pcm_s16le surround71.wav
  ff -f lavfi -i "aevalsrc=exprs=sin(440*2*PI*t):sample_rate=96000:duration=1" -c:a pcm_f32le float96k.wav
}

# Streams that cannot be converted beside one that can: an audio stream of an unknown codec (its sample
# description renamed), an audio stream the file holds no packet of (its chunk offsets gone; in Matroska a
# track without blocks), and an FLV whose second half is another FLV's with other codecs (its H.264 pictures
# without their sequence header).
at() { grep -obUa "$2" "$1" | sed -n "${3}p" | cut -d: -f1; }
rename_box() {
  offset=$(at "$1" "$2" "$3"); printf '%s' "$4" | dd of="$1" bs=1 seek="${offset:?}" conv=notrunc 2>/dev/null
}
group unconvertible
unconvertible() {
  ff $(V 320x240 25 2) $(A 2) -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 -movflags +faststart two.mp4
  cp two.mp4 unknown_audio.mp4; rename_box unknown_audio.mp4 mp4a 1 zzzz; rename_box unknown_audio.mp4 esds 1 zzzz
  cp two.mp4 no_audio_packets.mp4; rename_box no_audio_packets.mp4 stco 2 free
  ff -i no_audio_packets.mp4 -map 0 -c copy -loglevel fatal no_audio_packets.mkv
  ff $(V 320x240 25 2) $(A 2) -c:v flv -c:a libmp3lame -ac 2 half1.flv
  ff $(V 320x240 25 2) $(A 2 880) -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 1 half2.flv
  n1=$(wc -c < half1.flv) n2=$(wc -c < half2.flv)
  { head -c $((n1 / 2)) half1.flv; tail -c +$((n2 / 2)) half2.flv; } > spliced.flv
  rm two.mp4 half1.flv half2.flv
}

# The head of one transport stream and the tail of another, cut inside a packet: the analysis finds no
# parameters of its audio, which decodes all the same.
group late_params programs clip3
late_params() {
  { head -c 93475 sizechange.ts; tail -c +20667 clip3.ts; } > late_params.ts
}

group stills
stills() {
  ff $(V 320x240 1 1) -frames:v 1 still.png
  ff $(V 320x240 1 1) -frames:v 1 still.jpg
}

# Damaged inputs in which nothing can be converted: a header, then zeros, noise, or nothing.
group damaged codecs1 avi
damaged() {
  mkdir -p damaged
  n=$(wc -c < in.wmv); { head -c 4096 in.wmv; head -c $((n - 4096)) /dev/zero; } > damaged/zeroed.wmv
  head -c $((n / 100)) in.wmv > damaged/cut.wmv
  ff -f lavfi -i anoisesrc=d=2:c=white:r=44100:seed=7 -f s16le damaged/noise.raw
  n=$(wc -c < small.avi); { head -c 2048 small.avi; head -c $((n - 2048)) damaged/noise.raw; } > damaged/noise.avi
  rm damaged/noise.raw
}

# Portrait clips as phones store them: H.264 and AAC pictures kept on their side, with a display matrix in
# the video track that turns them as players show them (the tool writes one for 90, 180 and 270 degrees);
# and two whose matrix, written into the track header, mirrors them: left to right, and along the
# diagonal (a mirror with a quarter turn).
# matrix IN OUT A B C D X: IN with the matrix of its first track header (the video's) made a, b, c, d (whole
# units) with x (pixels) for its horizontal shift, as OUT.
matrix() {
  python3 - "$@" <<'PY'
import struct, sys
src, dst = sys.argv[1:3]
a, b, c, d, x = (int(v) for v in sys.argv[3:8])
data = bytearray(open(src, 'rb').read())
at = 0
while data[at + 4:at + 8] != b'moov':
    at += struct.unpack_from('>I', data, at)[0]
at = data.index(b'tkhd', at) - 4
matrix = at + (60 if data[at + 8] == 1 else 48)
struct.pack_into('>9i', data, matrix, a << 16, b << 16, 0, c << 16, d << 16, 0, x << 16, 0, 1 << 30)
open(dst, 'wb').write(data)
PY
}
group turned
turned() {
  mkdir -p turned
  ff -f lavfi -i testsrc2=size=176x144 -f lavfi -i sine -t 3 -c:v libx264 -c:a aac turned/stored.mp4
  for r in 90 180 270; do ff -i turned/stored.mp4 -c copy -metadata:s:v:0 rotate=$r turned/phone$r.mp4; done
  matrix turned/stored.mp4 turned/mirror.mp4 -1 0 0 1 176
  matrix turned/stored.mp4 turned/mirror_diagonal.mp4 0 1 1 0 0
  rm turned/stored.mp4
}

# Pictures whose shape is not that of their stored pixels, each a green field with a red square in its
# middle (square as shown), a minute long so that a conversion's live preview stays open while it is looked
# at: a DVD-sized 16:9 clip (720x576 pixels at a sample aspect of 64:45) and a phone's portrait clip (16:9
# pixels kept on their side, turned upright by its display matrix).
group shape
shape() {
  mkdir -p shape
  ff -f lavfi -i color=c=0x00a000:size=1024x576:rate=10:duration=60 \
     -vf "drawbox=x=368:y=144:w=288:h=288:color=red:t=fill,scale=720:576,setsar=64/45" \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p shape/wide_sar.mp4
  ff -f lavfi -i color=c=0x00a000:size=320x180:rate=10:duration=60 -vf "drawbox=x=115:y=45:w=90:h=90:color=red:t=fill" \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p shape/stored.mp4
  ff -i shape/stored.mp4 -c copy -metadata:s:v:0 rotate=90 shape/portrait.mp4
  rm shape/stored.mp4
}
# Files that start before zero: Opus sound in WebM (its encoder's delay, -0.007 s) and a TS recorded across
# the wrap of its 33-bit stamps (its first packets 0.6 s before the wrap).
group starts
starts() {
  mkdir -p starts
  ff $(A 1 440 48000) -c:a libopus starts/opus.webm
  ff $(V 160x120 25 2) $(A 2 440 48000) -c:v mpeg2video -c:a mp2 -output_ts_offset 95441.7 -f mpegts starts/wrapped.ts
}

# Stamps trusted, damage bounded (each converted and compared with the tool's conversion): a GIF of 60
# pictures 0.1 s apart whose 31st is held 655.35 s (its delay 65535 hundredths, the longest a GIF says); a
# transport stream of two programs whose first video's stamps jump 2^32 ticks (13.3 h) ahead at its 38th
# packet, come back at its 73rd and jump ahead again from its 77th on; an H.264 and AAC FLV of 6 s whose tags
# from 4.56 s to 5.64 s are put in again after 2.36 s (the stream goes on from there and meets them again),
# and one whose stamps jump 300 s forward halfway (a gap fifty times what the file holds); the MPEG-2 and MP2
# program stream of 3 s with its packs 49 to 79 put in again after its 44th (the fuzz check's mutant 583 of
# seed 87); an H.264 and AAC Matroska file of 4 s in clusters of 0.4 s whose cluster stamps are all moved
# 10.389 s back, so that every cluster restarts its times near the file's start and they go back and forth
# (the fuzz check's mutant 2077 of seed 87); the FLV's stamps gone 2.335 s back from its middle tag on (mutant
# 343 of seed 88), and two Matroska files of the same sound and other pictures one after the other (the
# second restarts its stamps; mutant 109 of seed 88); the MPEG-2 and AC-3 program stream of 2 s with its
# last ten packs put in again after its fifth (mutant 2767 of seed 88: sound and pictures of its end come
# early, then the stream goes on from before them), and the 3 s transport stream with eight pictures of
# its end put in again after its first half second (mutant 2851 of seed 88); the 3 s AC-3 Matroska file whose timecode scale is
# 7.29 times its own (mutant 864 of seed 89: its frames stand 0.26 s apart, each lasting 0.03 s); the 10 s
# MPEG-4 and MP3 AVI whose sound's block align is 115 for 1152 (mutant 174 of seed 90: its sound's stamps
# spread over 40 s).
group trusted clip3 codecs2 sounds clips10
trusted() {
  mkdir -p trusted
  ff $(V 320x240 10 6) -pix_fmt rgb8 trusted/gif10.gif
  python3 "$MUTATE" --edit gifdelay:30=65535 trusted/gif10.gif trusted/long_delay.gif
  ff $(V 320x240 25 5) $(A 5) $(V 320x240 25 5) $(A 5) -map 0 -map 1 -map 2 -map 3 -c:v mpeg2video -c:a mp2 -ac 1 \
     -program title=P1:st=0:st=1 -program title=P2:st=2:st=3 -f mpegts trusted/two.ts
  python3 "$MUTATE" --edit pesstamps:256=37-71:4294967296+pesstamps:256=76-:4294967296 trusted/two.ts \
    trusted/jump_2p32.ts
  ff $(V 320x240 25 6) $(A 6) -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 trusted/av.flv
  tag() { ffprobe -v error -show_entries packet=pts_time,pos -of csv=p=0 trusted/av.flv |
    awk -F, -v t="$1" '$1 >= t {print $2 - 11; exit}'; }
  at=$(tag 2.36) from=$(tag 4.56) to=$(tag 5.64)
  python3 "$MUTATE" --edit copy:$at=$from:$((to - from)) trusted/av.flv trusted/chunk_again.flv
  python3 "$MUTATE" --edit jump:300000 trusted/av.flv trusted/jump_300s.flv
  python3 "$MUTATE" clip3.vob again 87000583 trusted/piece_early.vob >/dev/null
  ff $(V 320x240 25 4) $(A 4) -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 -preset ultrafast -g 12 \
     -cluster_time_limit 400 trusted/clusters.mkv
  python3 "$MUTATE" trusted/clusters.mkv stamps 87002077 trusted/clusters_restart.mkv >/dev/null
  python3 "$MUTATE" --edit jump:-2335 trusted/av.flv trusted/stamps_back.flv
  ff $(V 320x240 25 5) $(A 5) -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 -preset ultrafast -g 5 \
     trusted/second.mkv
  cat trusted/clusters.mkv trusted/second.mkv > trusted/two_files.mkv
  python3 "$MUTATE" in.mpg again 88002767 trusted/piece_ahead.mpg >/dev/null
  python3 "$MUTATE" clip3.ts again 88002851 trusted/piece_ahead.ts >/dev/null
  python3 "$MUTATE" surround.mkv rates 89000864 trusted/sound_apart.mkv >/dev/null
  python3 "$MUTATE" clip10.avi rates 90000174 trusted/sound_spread.avi >/dev/null
  rm trusted/gif10.gif trusted/two.ts trusted/av.flv trusted/clusters.mkv trusted/second.mkv
}

# The preview at rest with every kind of file: music tagged with its cover as a FLAC picture block and as
# an Ogg Vorbis comment (METADATA_BLOCK_PICTURE: the FLAC block's bytes in base64), a 6 s transport stream
# whose program table declares a video stream that carries no packet, a clip of two pictures, and clips
# whose end is damaged as an interrupted download or copy leaves it: cut at 65 % of the file, then 20000
# bytes of noise (the MP4's index, at its front, still tells the whole 6 s).
group rest
rest() {
  mkdir -p rest
  ff $(A 5) -f lavfi -i testsrc2=size=300x300:d=1 -map 0 -map 1 -frames:v 1 -c:a flac -c:v png \
     -disposition:v attached_pic rest/cover.flac
  picture=$(python3 - rest/cover.flac <<'PY'
import base64, sys
data = open(sys.argv[1], 'rb').read()
at = 4
while data[at] & 0x7f != 6:
    at += 4 + int.from_bytes(data[at + 1:at + 4], 'big')
print(base64.b64encode(data[at + 4:at + 4 + int.from_bytes(data[at + 1:at + 4], 'big')]).decode())
PY
  )
  ff $(A 5) -c:a libvorbis -metadata "METADATA_BLOCK_PICTURE=$picture" rest/cover.ogg
  ff $(V 320x240 25 6) $(A 6 440 48000) -c:v mpeg2video -c:a mp2 -f mpegts rest/av.ts
  python3 "$MUTATE" --edit pids:0x100 rest/av.ts rest/ts_no_video.ts
  ff -f lavfi -i testsrc2=size=320x240:rate=1/2:duration=4 $(A 4) -c:v libx264 -pix_fmt yuv420p -c:a aac \
     rest/two_pictures.mp4
  ff $(V 320x240 25 6) $(A 6) -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 1 -movflags +faststart rest/whole.mp4
  ff -f lavfi -i anoisesrc=d=1:c=white:r=44100:seed=13 -f s16le rest/noise.raw
  for e in mp4 mkv avi ts; do
    [ $e = mp4 ] || ff -i rest/whole.mp4 -c copy rest/whole.$e
    n=$(wc -c < rest/whole.$e)
    { head -c $((n * 65 / 100)) rest/whole.$e; head -c 20000 rest/noise.raw; } > rest/damaged_end.$e
  done
  rm rest/av.ts rest/noise.raw rest/whole.*
}

# The groups side by side; then STAMP, once every group is done (only groups named on the command line are
# made without it).
make_groups "$@"
[ $# -gt 0 ] || touch "$STAMP"
