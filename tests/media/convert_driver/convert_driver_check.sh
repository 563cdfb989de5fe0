#!/usr/bin/env bash
# convert_driver_check.sh BUILD quick|threads|overwrite|dv-short|dv-long:TARGET : runs "ffconv convert" of
# BUILD against its fixtures: the quick checks, stop and pause on the one-minute fixture, what becomes of an
# earlier file under the output's name, the DV targets on the short fixtures, or one DV target (pal-dv,
# ntsc-dv, pal-dv50) on the one-minute fixture.
set -uo pipefail
B=$(cd "${1:?usage: convert_driver_check.sh BUILD quick|threads|overwrite|dv-short|dv-long:TARGET}" && pwd)
part=${2:-quick}
. "$(dirname "${BASH_SOURCE[0]}")/../driver_check_common.sh"
probe() { ffprobe -v error "$@" -of csv=p=0; }
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b <= d && b - a <= d) }'; }
# stop_when IDLE|N OUT ARGS... : runs "ffconv convert ARGS" with its lines in OUT and sends it "stop" once it
# has written N progress lines, or (IDLE) once its progress lines have stopped coming for a second; the
# exit code is the driver's.
stop_when() {
  local when=$1 out=$2 last=0 still=0 now
  shift 2
  rm -f "$T/cmd"; mkfifo "$T/cmd"
  "$ffconv" convert "$@" --progress-interval 100 <"$T/cmd" >"$out" &
  local pid=$!
  exec 7>"$T/cmd"
  for n in $(seq 1200); do
    now=$(grep -c '^progress ' "$out")
    if [ "$when" = IDLE ]; then
      if [ "$now" -gt 0 ] && [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
      last=$now
      [ $still -ge 10 ] && break
    elif [ "$now" -ge "$when" ]; then
      break
    fi
    sleep 0.1
  done
  echo stop >&7
  exec 7>&-
  wait $pid
}

# waits_in PID PATTERN : true once a thread of process PID waits in the kernel where PATTERN (an extended
# expression) matches its wait channel; false when the process ended first, or at a deadline only a hang
# reaches.
waits_in() {
  local t n
  for n in $(seq 3000); do
    kill -0 "$1" 2>/dev/null || return 1
    for t in /proc/"$1"/task/*/wchan; do
      grep -qE "$2" "$t" 2>/dev/null && return 0
    done
    sleep 0.1
  done
  return 1
}
# ends_within PID : waits for the background process PID and gives its exit code; one still running at a
# deadline only a hang reaches is killed (exit code 137), so that the check fails instead of hanging.
ends_within() {
  local n
  for n in $(seq 3000); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1"
}

if [ "$part" = quick ]; then
  # Encoding into AVI.
  out=$("$ffconv" convert -i "$F/av.mp4" -o "$T/o.avi" --opt vcodec=mpeg4 --opt b=800000 --opt acodec=libmp3lame --opt ab=128000)
  [ $? = 0 ] || fail "o.avi exit code"
  grep -qE '^end task=0 finished=1 exception=0 msg="" t_ms=[0-9]+ tid=[0-9]+$' <<<"$out" || fail "o.avi end line: $out"
  grep -qE '^progress task=0 file=-1 frame=125 fps=[0-9]+ q=[0-9.-]+ kbps=[0-9.]+ size=[0-9]+ time_us=[0-9]+ total_us=5000000 t_ms=[0-9]+ tid=[0-9]+$' <<<"$out" ||
    fail "o.avi final progress line: $out"
  [ "$(probe -select_streams v:0 -show_entries stream=codec_name,width,height "$T/o.avi")" = "mpeg4,320,240" ] || fail "o.avi video"
  [ "$(probe -select_streams a:0 -show_entries stream=codec_name,sample_rate "$T/o.avi")" = "mp3,44100" ] || fail "o.avi audio"
  [ "$(probe -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "$T/o.avi")" = 125 ] || fail "o.avi frames"
  near "$(probe -show_entries format=duration "$T/o.avi")" 5 0.05 || fail "o.avi duration"

  # Refused encoder parameters leave no file.
  out=$("$ffconv" convert -i "$F/av.mp4" -o "$T/bad.mpg" --opt vcodec=mpeg1video --opt r=10 --opt force_fps=1)
  [ $? = 1 ] || fail "bad.mpg exit code"
  grep -q '^end task=0 finished=0 exception=1 msg="Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters' <<<"$out" ||
    fail "bad.mpg end line: $out"
  [ ! -e "$T/bad.mpg" ] || fail "bad.mpg left behind"

  # An output name longer than the file system takes (84 three-byte characters and ".avi": 256 bytes) is
  # refused before the conversion runs, with the system's reason; nothing is left.
  mkdir "$T/long"
  name=$(printf '字%.0s' $(seq 84)).avi
  out=$("$ffconv" convert -i "$F/long.avi" -o "$T/long/$name" --opt vcodec=mpeg4 --progress-interval 100 2>"$T/long.err")
  [ $? = 1 ] || fail "256-byte name: exit code"
  grep -qxF "$T/long/$name: File name too long" "$T/long.err" || fail "256-byte name: $(cat "$T/long.err")"
  [ -z "$out" ] || fail "256-byte name: the conversion ran: $(head -3 <<<"$out")"
  [ -z "$(ls -A "$T/long")" ] || fail "256-byte name: left $(ls -A "$T/long")"

  # Inputs of which nothing converts, and one without any stream: exit 1 with the reason, no file.
  printf ';FFMETADATA1\ntitle=no streams\n' >"$T/meta.txt"
  for in in "$F/damaged/zeroed.wmv" "$F/damaged/cut.wmv" "$F/damaged/noise.avi" "$T/meta.txt"; do
    out=$("$ffconv" convert -i "$in" -o "$T/n.mp4")
    [ $? = 1 ] || fail "$in: exit code"
    case $in in
      *meta.txt) msg='Output file #0 does not contain any stream' ;;
      *) msg="Nothing was written to output file '$T/n.mp4': no packet of any stream could be converted" ;;
    esac
    grep -qF "end task=0 finished=0 exception=1 msg=\"$msg\"" <<<"$out" || fail "$in: end line: $out"
    [ -z "$(ls -A "$T" | grep -E '^\.?n\.mp4')" ] || fail "$in: left $(ls -A "$T")"
  done
  rm -f "$T/meta.txt"

  # A transport stream whose program table keeps a video stream none of whose packets is left: a plain
  # conversion and a catalogue job convert the sound alone and finish, the log naming the stream left out.
  mkdir "$T/lack"
  "$ffconv" convert -i "$F/streams/ts_no_video.ts" -o "$T/lack/c.flv" --opt vcodec=flv --opt acodec=libmp3lame \
    --verbose >"$T/lack/c.out" 2>"$T/lack/c.err" || fail "stream left out, convert: exit code"
  "$ffconv" profile convert --key 1200 --input "$F/streams/ts_no_video.ts" --folder "$T/lack" \
    >"$T/lack/p.out" 2>"$T/lack/p.err" || fail "stream left out, profile convert: exit code"
  for run in c p; do
    grep -q '^end task=0 finished=1 exception=0 ' "$T/lack/$run.out" || fail "stream left out, $run: $(grep ^end "$T/lack/$run.out")"
    grep -q 'Input stream #0.0 (Video) left out: ' "$T/lack/$run.err" || fail "stream left out, $run: the log names none"
  done
  for out in c.flv ts_no_video.flv; do
    [ "$(probe -show_entries stream=codec_type "$T/lack/$out" | tr '\n' ' ')" = "audio " ] || fail "stream left out: $out streams"
  done
  rm -rf "$T/lack"

  # A program killed while it converts leaves nothing under the output's name; its temporary goes when the
  # next output is opened in that folder (once it has not changed for a while), other files stay.
  mkdir "$T/k"
  "$ffconv" convert -i "$F/long.avi" -o "$T/k/k.mp4" --opt vcodec=libx264 >/dev/null 2>&1 &
  victim=$!
  for n in $(seq 600); do
    tmp=$(ls -A "$T/k" | grep '^\.k\.mp4\.~' | head -1)
    [ -n "$tmp" ] && [ "$(stat -c %s "$T/k/$tmp")" -gt 4096 ] && break
    sleep 0.1
  done
  kill -9 $victim; wait $victim 2>/dev/null
  [ ! -e "$T/k/k.mp4" ] || fail "kill: the final name was taken"
  [ -n "$tmp" ] && [ -e "$T/k/$tmp" ] || fail "kill: no temporary was written: $(ls -A "$T/k")"
  touch -d '1 minute ago' "$T/k/$tmp"
  for other in .k.mp4.tmp .k.mp4.~0123456789abcdef.tmp k.mp4.part; do echo user >"$T/k/$other"; done
  "$ffconv" convert -i "$F/small.avi" -o "$T/k/s.avi" --opt vcodec=mpeg4 >/dev/null || fail "kill: next run exit code"
  [ "$(ls -A "$T/k" | tr '\n' ' ')" = ".k.mp4.tmp .k.mp4.~0123456789abcdef.tmp k.mp4.part s.avi " ] ||
    fail "kill: after the next run: $(ls -A "$T/k")"
  rm -rf "$T/k"

  # The output's folder removed during the run: exit 1 with the reason.
  mkdir "$T/gone"
  "$ffconv" convert -i "$F/long.avi" -o "$T/gone/g.avi" --opt vcodec=mpeg4 >"$T/gone.out" 2>/dev/null &
  runner=$!
  for n in $(seq 600); do
    [ -n "$(ls -A "$T/gone" 2>/dev/null)" ] && break
    sleep 0.1
  done
  rm -rf "$T/gone"
  wait $runner
  [ $? = 1 ] || fail "folder removed: exit code"
  grep -qF "end task=0 finished=0 exception=1 msg=\"Error writing output file '$T/gone/g.avi': No such file or directory\"" \
    "$T/gone.out" || fail "folder removed: $(grep ^end "$T/gone.out")"
  [ ! -e "$T/gone" ] || fail "folder removed: it is back: $(ls -A "$T/gone")"
  rm -f "$T/gone.out"

  # Outputs that are not files.
  "$ffconv" convert -i "$F/av.mp4" -o /dev/null --opt f=avi --opt vcodec=mpeg4 >/dev/null || fail "/dev/null exit code"
  [ -c /dev/null ] || fail "/dev/null is no longer a device"
  out=$("$ffconv" convert -i "$F/av.mp4" -o /dev/full --opt f=avi --opt vcodec=mpeg4 2>&1)
  grep -q '^end task=0 finished=0 exception=1 msg=.*No space left on device' <<<"$out" || fail "/dev/full: $out"

  # The output is the input.
  cp "$F/av.mp4" "$T/in.mp4"
  err=$("$ffconv" convert -i "$T/in.mp4" -o "$T/./in.mp4" --opt vcodec=mpeg4 2>&1 >/dev/null)
  [ $? = 1 ] || fail "same file exit code"
  [ "$err" = "Output file '$T/./in.mp4' is the same as input file '$T/in.mp4'" ] || fail "same file text: $err"
  cmp -s "$T/in.mp4" "$F/av.mp4" || fail "the input was changed"

  # Refused options.
  err=$("$ffconv" convert -i "$F/av.mp4" -o "$T/x.avi" --opt vcodec=nosuch 2>&1 >/dev/null)
  [ "$err" = "new_video_stream fail: Unknown encoder 'nosuch'" ] || fail "nosuch: $err"
  out=$("$ffconv" convert -i "$F/av.mp4" -o "$T/x.avi" --opt acodec=copy --opt vol=512)
  grep -qF 'msg="-acodec copy and -vol are incompatible (frames are not decoded)"' <<<"$out" || fail "copy and vol: $out"
  "$ffconv" convert -i "$F/av.mp4" >/dev/null 2>&1
  [ $? = 3 ] || fail "usage exit code"

  # Stream copy keeps every packet.
  "$ffconv" convert -i "$F/av.mp4" -o "$T/c.mkv" --opt vcodec=copy --opt acodec=copy >/dev/null || fail "c.mkv exit code"
  [ "$(probe -count_packets -show_entries stream=codec_name,nb_read_packets "$T/c.mkv" | tr '\n' ';')" = "h264,125;aac,217;" ] ||
    fail "c.mkv packets"

  # Two passes, and a missing statistics file.
  for n in 1 2; do
    "$ffconv" convert -i "$F/clip2.avi" -o "$T/p$n.avi" --opt an=1 --opt vcodec=mpeg4 --opt b=200000 --opt pass=$n \
      --opt passlogfile="$T/pl" >/dev/null || fail "pass $n exit code"
  done
  [ -s "$T/pl-0.log" ] || fail "no pass-1 statistics"
  out=$("$ffconv" convert -i "$F/clip2.avi" -o "$T/p3.avi" --opt an=1 --opt vcodec=mpeg4 --opt pass=2 --opt passlogfile="$T/none")
  grep -qF "msg=\"Cannot read file: Error reading log file \\\"$T/none-0.log\\\" for pass-2 encoding\"" <<<"$out" ||
    fail "pass 2 without statistics: $out"

  # Join.
  out=$("$ffconv" convert -i "$F/part0.avi" -i "$F/part1.avi" -i "$F/part2.avi" -o "$T/j.avi" --join --opt vcodec=mpeg4 --opt acodec=mp2)
  [ $? = 0 ] || fail "join exit code"
  [ "$(probe -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "$T/j.avi")" = 150 ] || fail "join frames"
  near "$(probe -show_entries format=duration "$T/j.avi")" 6 0.1 || fail "join duration"
  total=0
  for i in 0 1 2; do
    total=$((total + $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$F/part$i.avi" | awk '{ printf "%d", $1 * 1000000 + 0.5 }')))
  done
  tail -2 <<<"$out" | grep -qE "total_us=($total|$((total - 1))|$((total + 1))) " || fail "join total $total: $out"

  # A join through an encoder that holds pictures back keeps every picture.
  "$ffconv" convert -i "$F/part0.avi" -i "$F/part1.avi" -i "$F/part2.avi" -o "$T/j.mkv" --join --opt vcodec=libx264 >/dev/null ||
    fail "libx264 join exit code"
  [ "$(probe -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "$T/j.mkv")" = 150 ] || fail "libx264 join frames"
  [ -z "$(ffmpeg -nostdin -v error -i "$T/j.mkv" -f null - 2>&1)" ] || fail "libx264 join decodes with errors"

  # A stop while the input waits for data (its progress has stopped): a stop report and a playable file.
  mkfifo "$T/f"
  (head -c 200000 "$F/clip10.mkv"; sleep 30) >"$T/f" &
  feeder=$!
  stop_when IDLE "$T/f.out" -i "$T/f" -o "$T/f.mp4"
  [ $? = 2 ] || fail "FIFO stop exit code"
  out=$(cat "$T/f.out")
  grep -qE '^end task=0 finished=0 exception=0 ' <<<"$out" || fail "FIFO stop end line: $out"
  [ -n "$(probe -show_entries format=duration "$T/f.mp4")" ] || fail "FIFO stop: the output does not play"
  kill $feeder 2>/dev/null; wait $feeder 2>/dev/null
  # The same while the input is opened: a FIFO nobody writes to. Nothing is written.
  rm -f "$T/f"; mkfifo "$T/f"
  out=$("$ffconv" convert -i "$T/f" -o "$T/g.mp4" --stop-after-ms 300)
  [ $? = 2 ] || fail "stop during the open: exit code"
  grep -qE '^end task=0 finished=0 exception=0 ' <<<"$out" || fail "stop during the open: end line: $out"
  [ ! -e "$T/g.mp4" ] || fail "stop during the open: an output was left"

  # An output that is a FIFO no reader opens: the driver waits for a reader (a thread of it waits in the
  # kernel), and a stop ends that wait (here an end signal, which stops the run as "stop" does and then
  # ends the driver by that signal); the run ends stopped, and the FIFO stays as it was.
  mkfifo "$T/fo.avi"
  "$ffconv" convert -i "$F/av.mp4" -o "$T/fo.avi" >"$T/fo.out" &
  pid=$!
  waits_in $pid 'wait_for_partner|poll_schedule' || fail "FIFO output without a reader: no wait for a reader"
  kill -TERM $pid
  ends_within $pid
  rc=$?
  [ $rc = 143 ] || fail "stop while the output waits for a reader: exit code $rc"
  grep -qE '^end task=0 finished=0 exception=0 ' "$T/fo.out" ||
    fail "stop while the output waits for a reader: end line: $(cat "$T/fo.out")"
  [ -p "$T/fo.avi" ] || fail "stop while the output waits for a reader: the FIFO was replaced"
  # A reader that opens it and takes nothing: once the output's progress has stopped, "stop" ends the wait
  # for room.
  sleep 600 <"$T/fo.avi" &
  holder=$!
  rm -f "$T/cmd"; mkfifo "$T/cmd"
  "$ffconv" convert -i "$F/av.mp4" -o "$T/fo.avi" --opt vcodec=mpeg4 --progress-interval 100 <"$T/cmd" >"$T/fo.out" &
  pid=$!
  exec 7>"$T/cmd"
  last=0; still=0
  for n in $(seq 1200); do
    now=$(grep -c '^progress ' "$T/fo.out")
    if [ "$now" -gt 0 ] && [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    [ $still -ge 10 ] && break
    sleep 0.1
  done
  echo stop >&7
  exec 7>&-
  ends_within $pid
  rc=$?
  kill $holder 2>/dev/null; wait $holder 2>/dev/null
  [ $rc = 2 ] || fail "stop while the output's reader takes nothing: exit code $rc"
  grep -qE '^end task=0 finished=0 exception=0 ' "$T/fo.out" ||
    fail "stop while the output's reader takes nothing: end line: $(grep -v '^progress' "$T/fo.out")"
  # A reader that takes everything gets the whole conversion.
  cat "$T/fo.avi" >"$T/fo-read.avi" &
  reader=$!
  timeout 300 "$ffconv" convert -i "$F/av.mp4" -o "$T/fo.avi" --opt vcodec=mpeg4 --opt acodec=mp2 >/dev/null ||
    fail "FIFO output with a reader: exit code"
  wait $reader
  # The tool's conversion written into a pipe (whose header is not gone back to either).
  ffmpeg -nostdin -v error -i "$F/av.mp4" -c:v mpeg4 -c:a mp2 -f avi pipe:1 | cat >"$T/fo-tool.avi" ||
    fail "FIFO output: the tool's conversion"
  for s in v a; do
    [ "$(probe -select_streams $s:0 -count_packets -show_entries stream=nb_read_packets "$T/fo-read.avi")" = \
      "$(probe -select_streams $s:0 -count_packets -show_entries stream=nb_read_packets "$T/fo-tool.avi")" ] ||
      fail "FIFO output with a reader: $s packets"
  done
  near "$(probe -show_entries format=duration "$T/fo-read.avi")" "$(probe -show_entries format=duration "$T/fo-tool.avi")" 0.05 ||
    fail "FIFO output with a reader: duration"

  # DV targets from a 44.1 kHz source.
  for t in pal-dv ntsc-dv pal-dv50; do
    "$ffconv" convert -i "$F/av.mp4" -o "$T/$t.dv" --opt target=$t >/dev/null || fail "$t exit code"
    [ -z "$(ffmpeg -nostdin -v error -i "$T/$t.dv" -f null - 2>&1)" ] || fail "$t decodes with errors"
  done

  # Sources whose channel layout, sample rate or sample format the encoder does not take: the nearest it
  # takes, as the ffmpeg tool chooses, each choice named in the log (its level after the dot); what the
  # encoder takes as it is leaves no such line. Each output against the tool's conversion of the same input into a
  # file of the same kind: the audio stream's codec, channels, layout, rate, sample format and packets, and
  # the duration.
  choice() {  # choice IN OUT [LINE...] : converts IN to OUT; the log holds each LINE (in any order: the choices are made where each parameter is set) and no other choice
    local tool=$T/tool.${2##*.} err got want
    err=$("$ffconv" convert -i "$F/$1" -o "$T/$2" --verbose 2>&1 >"$T/choice.out")
    [ $? = 0 ] || { fail "$1 -> $2: $(grep ^end "$T/choice.out")"; return; }
    got=$(grep -E '^#[0-9]+\.[0-9]: (Channel layout|Sample format|Requested sampling rate)' <<<"$err" | sed 's/^#[0-9]*//' | sort)
    want=$(shift 2; printf '%s\n' "$@" | sed '/^$/d' | sort)
    [ "$got" = "$want" ] || fail "$1 -> $2: the choices logged are '$got', not '$want'"
    ffmpeg -nostdin -v error -y -i "$F/$1" "$tool" || { fail "$1 -> $2: the tool does not convert it"; return; }
    local entries=codec_name,channels,channel_layout,sample_rate,sample_fmt,nb_read_packets
    got=$(probe -select_streams a:0 -count_packets -show_entries stream=$entries "$T/$2")
    want=$(probe -select_streams a:0 -count_packets -show_entries stream=$entries "$tool")
    [ "$got" = "$want" ] || fail "$1 -> $2: audio $got, the tool's $want"
    got=$(probe -show_entries format=duration "$T/$2"); want=$(probe -show_entries format=duration "$tool")
    near "$got" "$want" 0.001 || fail "$1 -> $2: duration $got, the tool's $want"
  }
  choice surround71.wav s71.mp3 ".4: Channel layout 7.1 taken as stereo: encoder 'libmp3lame' does not support it" \
    ".5: Sample format s16 taken as s16p: encoder 'libmp3lame' does not support it"
  choice surround51.wav s51.ac3 ".5: Sample format s16 taken as fltp: encoder 'ac3' does not support it"
  choice float96k.wav f.mp3 ".5: Sample format flt taken as fltp: encoder 'libmp3lame' does not support it" \
    ".4: Requested sampling rate unsupported using closest supported (48000)"
  choice float96k.wav f.flac ".5: Sample format flt taken as s32: encoder 'flac' does not support it"

  # The end of a converted stream is the tool's to the sample: what the resampler still holds when the
  # input ends is encoded, and the last short frame goes to the encoder as the tool's does (padded for an
  # encoder that takes whole frames only). The engine and the tool write the encoder's packets as frame
  # checksums (each packet's times and duration in samples, which no container rounds), and the packets'
  # times and durations must be the same.
  ending() {  # ending IN ACODEC AR AC : IN into ACODEC at AR Hz with AC channels (0: as the engine chooses)
    local opts=(--opt "acodec=$2") args=(-c:a "$2") got want
    [ "$3" = 0 ] || { opts+=(--opt "ar=$3"); args+=(-ar "$3"); }
    [ "$4" = 0 ] || { opts+=(--opt "ac=$4"); args+=(-ac "$4"); }
    "$ffconv" convert -i "$F/$1" -o "$T/end.crc" --opt f=framecrc "${opts[@]}" >"$T/end.out" ||
      { fail "$1 ${args[*]}: $(grep ^end "$T/end.out")"; return; }
    ffmpeg -nostdin -v error -y -i "$F/$1" "${args[@]}" -f framecrc "$T/tool.crc" ||
      { fail "$1 ${args[*]}: the tool does not convert it"; return; }
    got=$(grep -v '^#software' "$T/end.crc" | cut -d, -f1-4)
    want=$(grep -v '^#software' "$T/tool.crc" | cut -d, -f1-4)
    local sum='!/^#/ { n++; s += $4; last = $4 } END { printf "%d packets of %d samples, the last of %d", n, s, last }'
    [ "$got" = "$want" ] ||
      fail "$1 ${args[*]}: $(awk -F, "$sum" "$T/end.crc"); the tool's: $(awk -F, "$sum" "$T/tool.crc")"
  }
  ending pcm.wav libopencore_amrnb 8000 1   # 44.1 kHz to 8 kHz
  ending surround71.wav libmp3lame 44100 2  # 48 kHz to 44.1 kHz
  ending pcm.wav aac 48000 0                # 44.1 kHz to 48 kHz
  ending pcm.wav mp2 48000 0                # the last frame padded
  ending pcm.wav aac 0 0                    # the sample format alone

  # Names of every kind.
  cp "$F/av.mp4" "$T/输入 a:b 'q'.mp4"
  "$ffconv" convert -i "$T/输入 a:b 'q'.mp4" -o "$T/输出 c:d \"q\".avi" --opt vcodec=mpeg4 >/dev/null || fail "odd names exit code"
  [ "$(probe -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "file:$T/输出 c:d \"q\".avi")" = 125 ] ||
    fail "odd names frames"
elif [ "$part" = threads ]; then
  # Stop.
  stop_when 3 "$T/l.out" -i "$F/long.avi" -o "$T/l.mp4" --opt vcodec=libx264
  [ $? = 2 ] || fail "stop exit code"
  out=$(cat "$T/l.out")
  [ "$(grep -c '^progress ' <<<"$out")" -ge 3 ] || fail "stop: fewer than 3 progress lines"
  last=0
  total=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$F/long.avi" | awk '{ printf "%d", $1 * 1000000 + 0.5 }')
  while read -r t tu; do
    [ "$t" -ge "$last" ] || fail "time_us decreased: $t after $last"
    [ "$t" -le 60000000 ] || fail "time_us $t"
    [ "$tu" -ge $((total - 1)) ] && [ "$tu" -le $((total + 1)) ] || fail "total_us $tu, expected $total"
    last=$t
  done < <(grep '^progress ' <<<"$out" | sed -E 's/.* time_us=([0-9]+) total_us=([0-9-]+) .*/\1 \2/')
  grep -qE '^end task=0 finished=0 exception=0 ' <<<"$out" || fail "stop end line"
  d=$(probe -show_entries format=duration "$T/l.mp4")
  awk -v d="$d" 'BEGIN { exit !(d > 0 && d < 60) }' || fail "stopped output duration $d"

  # Pause, a probe while paused, resume.
  out=$("$ffconv" convert -i "$F/long.avi" -o "$T/p.mp4" --opt vcodec=libx264 --progress-interval 100 --pause-after-ms 300 \
    --resume-after-ms 2300 --probe-during-pause "$F/av.mp4")
  [ $? = 0 ] || fail "pause exit code"
  [ "$(grep -oE '^(paused|probe ok|resumed)' <<<"$out" | tr '\n' ';')" = "paused;probe ok;resumed;" ] || fail "pause lines"
  paused=$(sed -nE 's/^paused t_ms=([0-9]+)$/\1/p' <<<"$out")
  resumed=$(sed -nE 's/^resumed t_ms=([0-9]+)$/\1/p' <<<"$out")
  while read -r t; do
    if [ "$t" -gt $((paused + 100)) ] && [ "$t" -lt "$resumed" ]; then fail "progress at $t while paused"; fi
  done < <(sed -nE 's/^progress .* t_ms=([0-9]+) .*/\1/p' <<<"$out")
  near "$(probe -show_entries format=duration "$T/p.mp4")" "$(probe -show_entries format=duration "$F/long.avi")" 0.1 ||
    fail "paused output duration"
elif [ "$part" = overwrite ]; then
  # An earlier file under the output's name stays byte for byte what it was unless a whole new output
  # replaces it: in a folder that takes no temporary file (the task fails at its start), on a full disk (a
  # file size limit), when the program is killed, and when the run is stopped, by "stop" or by SIGTERM (the
  # stopped output is kept under the next free name, and the log names it; no temporary is left, and a
  # SIGTERM ends the driver by that signal once its output is ended).
  #   folder MODE : makes the folder D writable (rw) or one that takes no new file (ro), and sets run to what
  #   a command in it starts with: root would write the folder anyway, so it runs without the capability to
  #   override file permissions (the command takes the place of its starter: $! is the command's own).
  folder() {
    run=()
    [ "$1" = ro ] || return 0
    chmod 0555 "$D"
    if [ "$(id -u)" = 0 ]; then run=(setpriv --bounding-set=-dac_override); fi
  }
  # until SECONDS CMD... : waits until CMD succeeds; false when SECONDS pass first.
  until_true() {
    local end=$(($(date +%s) + $1))
    shift
    until "$@"; do
      [ "$(date +%s)" -lt $end ] || return 1
      sleep 0.05
    done
  }
  progressed() { [ "$(grep -c '^progress ' "$T/run.out" 2>/dev/null)" -ge 2 ] || ! kill -0 "$runner" 2>/dev/null; }
  ended() { ! kill -0 "$runner" 2>/dev/null; }
  # stopped CMD... : runs CMD (its lines in run.out and run.err) and sends it "stop" once it has progressed;
  # code is its exit code.
  stopped() {
    rm -f "$T/cmd"; mkfifo "$T/cmd"
    "$@" <"$T/cmd" >"$T/run.out" 2>"$T/run.err" &
    runner=$!
    exec 7>"$T/cmd"
    until_true 120 progressed || fail "$*: no progress"
    echo stop >&7 2>/dev/null
    exec 7>&-
    until_true 120 ended || fail "$*: the stop did not end the run"
    wait $runner
    code=$?
  }
  earlier() { cp "$F/clip2.mp4" "$D/o.mp4"; chmod 0644 "$D/o.mp4"; }
  # A runner that has ended already reads no "stop".
  trap '' PIPE
  # The conversion's arguments, its output o.mp4 in D.
  set_args() { args=(-i "$F/long.avi" -o "$D/o.mp4" --opt vcodec=libx264 --progress-interval 100 --verbose); }
  for mode in rw ro; do
    for ending in full kill stop term; do
      what="$mode folder, $ending"
      D=$T/$mode-$ending
      mkdir "$D"
      set_args
      earlier
      : >"$T/run.out"
      folder $mode
      case $ending in
        full)
          "${run[@]}" bash -c 'trap "" XFSZ; ulimit -f 300; exec "$@"' limited "$ffconv" convert "${args[@]}" \
            >"$T/run.out" 2>"$T/run.err"
          code=$? ;;
        kill)
          "${run[@]}" "$ffconv" convert "${args[@]}" >"$T/run.out" 2>"$T/run.err" &
          runner=$!
          until_true 120 progressed || fail "$what: no progress"
          kill -9 $runner 2>/dev/null
          wait $runner
          code=$? ;;
        stop)
          stopped "${run[@]}" "$ffconv" convert "${args[@]}" ;;
        term)
          "${run[@]}" "$ffconv" convert "${args[@]}" >"$T/run.out" 2>"$T/run.err" &
          runner=$!
          until_true 120 progressed || fail "$what: no progress"
          kill -TERM $runner 2>/dev/null
          wait $runner
          code=$? ;;
      esac
      chmod 0755 "$D"
      cmp -s "$D/o.mp4" "$F/clip2.mp4" || fail "$what: the earlier file changed"
      if [ $mode = ro ]; then
        # Refused before anything is written.
        [ $code = 1 ] || fail "$what: exit code $code"
        grep -qF "$D/o.mp4: No temporary file can be made in its folder, and the existing file is not overwritten in place" \
          "$T/run.err" || fail "$what: $(cat "$T/run.err")"
        [ "$(ls -A "$D")" = o.mp4 ] || fail "$what: left $(ls -A "$D" | tr '\n' ' ')"
      elif [ $ending = full ]; then
        [ $code = 1 ] || fail "$what: exit code $code"
        grep -q '^end task=0 finished=0 exception=1 msg=".*File too large' "$T/run.out" || fail "$what: $(grep ^end "$T/run.out")"
        [ "$(ls -A "$D")" = o.mp4 ] || fail "$what: left $(ls -A "$D" | tr '\n' ' ')"
      elif [ $ending = stop ] || [ $ending = term ]; then
        if [ $ending = stop ]; then [ $code = 2 ] || fail "$what: exit code $code"; fi
        if [ $ending = term ]; then [ $code = $((128 + 15)) ] || fail "$what: exit code $code, not ended by SIGTERM"; fi
        grep -q "Output file '$D/o.mp4' was stopped short and is kept as '$D/o_1.mp4' beside the earlier file of that name" \
          "$T/run.err" || fail "$what: the log does not name the stopped output: $(grep -i stopped "$T/run.err")"
        [ "$(ls -A "$D" | tr '\n' ' ')" = "o.mp4 o_1.mp4 " ] || fail "$what: left $(ls -A "$D" | tr '\n' ' ')"
        [ -z "$(ffmpeg -nostdin -v error -i "$D/o_1.mp4" -f null - 2>&1)" ] || fail "$what: the stopped output does not decode"
      fi
    done
  done
  # A stopped output without an earlier file takes its own name, and is named in the log too; one more
  # stopped beside two earlier ones takes the next free number.
  D=$T/stops
  mkdir "$D"
  set_args
  for earlier in "" "o.mp4 o_1.mp4"; do
    for name in $earlier; do cp "$F/clip2.mp4" "$D/$name"; done
    stopped "$ffconv" convert "${args[@]}"
    kept=o.mp4
    [ -z "$earlier" ] || kept=o_2.mp4
    grep -q "Output file '$D/o.mp4' was stopped short" "$T/run.err" || fail "stopped ($earlier): $(cat "$T/run.err")"
    [ -z "$(ffmpeg -nostdin -v error -i "$D/$kept" -f null - 2>&1)" ] || fail "stopped ($earlier): $kept does not decode"
    for name in $earlier; do cmp -s "$D/$name" "$F/clip2.mp4" || fail "stopped: $name changed"; done
    rm -f "$D"/*
  done
  # The task component refuses such an output when the task is built, and a stop of its run (as closing
  # the window makes) keeps the earlier outputs.
  for mode in ro rw; do
    D=$T/batch-$mode
    mkdir "$D"
    earlier
    printf 'input=%s\noutput=%s\nrecord.VideoCodec=libx264\n' "$F/long.avi" "$D/o.mp4" >"$T/jobs.txt"
    folder $mode
    stopped "${run[@]}" "$ffconv" batch "$T/jobs.txt"
    out=$(cat "$T/run.out")
    chmod 0755 "$D"
    cmp -s "$D/o.mp4" "$F/clip2.mp4" || fail "batch, $mode folder: the earlier file changed"
    if [ $mode = ro ]; then
      [ $code = 1 ] || fail "batch, ro folder: exit code $code"
      grep -qF "output-failed task=0 msg=\"$D/o.mp4: No temporary file can be made in its folder" <<<"$out" ||
        fail "batch, ro folder: $out"
    else
      [ $code = 2 ] || fail "batch, rw folder: exit code $code"
      [ "$(ls -A "$D" | tr '\n' ' ')" = "o.mp4 o_1.mp4 " ] || fail "batch: left $(ls -A "$D" | tr '\n' ' ')"
    fi
  done
  # SIGTERM stops a batch run as "stop" does: the output is kept whole up to the stop, no temporary is
  # left, and the driver ends by that signal.
  D=$T/batch-term
  mkdir "$D"
  printf 'input=%s\noutput=%s\nrecord.VideoCodec=libx264\n' "$F/long.avi" "$D/o.mp4" >"$T/jobs.txt"
  "$ffconv" batch "$T/jobs.txt" </dev/null >"$T/run.out" 2>"$T/run.err" &
  runner=$!
  until_true 120 progressed || fail "batch, SIGTERM: no progress"
  kill -TERM $runner 2>/dev/null
  wait $runner
  code=$?
  [ $code = $((128 + 15)) ] || fail "batch, SIGTERM: exit code $code, not ended by SIGTERM"
  grep -q '^end task=0 finished=0 exception=0 ' "$T/run.out" || fail "batch, SIGTERM: $(grep '^end ' "$T/run.out")"
  [ "$(ls -A "$D")" = o.mp4 ] || fail "batch, SIGTERM: left $(ls -A "$D" | tr '\n' ' ')"
  [ -z "$(ffmpeg -nostdin -v error -i "$D/o.mp4" -f null - 2>&1)" ] || fail "batch, SIGTERM: the output does not decode"
elif [ "$part" = dv-short ] || [[ "$part" =~ ^dv-long:(pal-dv|ntsc-dv|pal-dv50)$ ]]; then
  # DV targets convert whole inputs of every common kind.
  inputs="av.mp4 clip2.avi clip10.mp4" targets="pal-dv ntsc-dv pal-dv50"
  [ "$part" = dv-short ] || inputs=long.avi targets=${part#dv-long:}
  for in in $inputs; do
    length=$(probe -show_entries format=duration "$F/$in")
    for t in $targets; do
      "$ffconv" convert -i "$F/$in" -o "$T/dv.dv" --opt target=$t >/dev/null || fail "$in $t exit code"
      near "$(probe -show_entries format=duration "$T/dv.dv")" "$length" 0.05 || fail "$in $t duration"
      [ -z "$(ffmpeg -nostdin -v error -i "$T/dv.dv" -f null - 2>&1)" ] || fail "$in $t decodes with errors"
    done
  done
else
  echo "usage: convert_driver_check.sh BUILD quick|threads|overwrite|dv-short|dv-long:TARGET" >&2
  exit 2
fi

[ $failures = 0 ] && echo "convert driver checks ($part) passed"
exit $((failures > 0))
