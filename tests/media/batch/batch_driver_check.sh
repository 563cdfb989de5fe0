#!/usr/bin/env bash
# batch_driver_check.sh BUILD quick|pause : runs "ffconv batch" on job files and checks its event lines,
# exit codes and outputs. "quick": parallel runs, stop, targets, the synchronous mode, commands on standard
# input, outputs in use; "pause": pause and resume with a probe in between (two 60 s conversions).
set -u
B=${1:?usage: batch_driver_check.sh BUILD quick|pause}
MODE=${2:-quick}
ffconv="$B/tools/ffconv"
F="$B/fixtures"
T=$(mktemp -d /tmp/batch-driver-XXXXXX)
trap 'rm -rf "$T"' EXIT
fail=0
err() { echo "FAIL: $*"; fail=1; }
J() { printf 'input=%s\noutput=%s\nrecord.VideoCodec=libx264\nrecord.VideoPreset=libx264-default\nrecord.AudioCodec=aac\n\n' "$2" "$1"; }
streams() { ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "file:$1" 2>/dev/null | tr '\n' ' '; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "file:$1" 2>/dev/null; }
# The thread id of the driver's main thread is its process id.
run() { # run NAME ARGS... : output in $T/NAME.out, exit code in $T/NAME.rc
  local name=$1; shift
  "$ffconv" batch "$@" >"$T/$name.out" 2>"$T/$name.err" &
  local pid=$!
  wait $pid
  echo $? >"$T/$name.rc"
  echo $pid >"$T/$name.pid"
}
count() { grep -c -- "$2" "$T/$1.out"; }

if [ "$MODE" = quick ]; then
  # Five jobs, two at a time.
  for i in 0 1 2 3 4; do J "$T/o$i.mp4" "$F/av.mp4"; done >"$T/jobs5.txt"
  run five "$T/jobs5.txt" -j 2
  pid=$(cat "$T/five.pid")
  [ "$(cat "$T/five.rc")" = 0 ] || err "five jobs: exit $(cat "$T/five.rc")"
  for i in 0 1 2 3 4; do
    [ "$(count five "^end task=$i finished=1 exception=0 ")" = 1 ] || err "five jobs: task $i"
    s=$(streams "$T/o$i.mp4"); [[ "$s" == *h264* && "$s" == *aac* ]] || err "o$i.mp4 streams: $s"
  done
  [ "$(count five '^end task=-1 finished=1 exception=0 ')" = 1 ] || err "five jobs: final report"
  [ "$(grep '^start ' "$T/five.out" | sed 's/.*task=\([0-9]*\).*/\1/' | tr -d '\n')" = 01234 ] || err "start order"
  grep '^start ' "$T/five.out" | grep -qv 'running=[12] ' && err "more than two running"
  grep '^progress ' "$T/five.out" | grep -qv "tid=$pid\$" && err "progress off the main thread"
  [ "$(count five '^progress ')" -gt 0 ] || err "no progress"
  grep '^end ' "$T/five.out" | grep -q "tid=$pid\$" && err "an end report on the main thread"

  # A job whose input's program table keeps a video stream none of whose packets is left: it finishes with
  # the sound alone, the log naming the stream left out.
  J "$T/without.mp4" "$F/streams/ts_no_video.ts" >"$T/jobslack.txt"
  run lack "$T/jobslack.txt" --verbose 0
  [ "$(cat "$T/lack.rc")" = 0 ] || err "stream left out: exit $(cat "$T/lack.rc")"
  [ "$(count lack '^end task=0 finished=1 exception=0 ')" = 1 ] || err "stream left out: $(grep ^end "$T/lack.out")"
  grep -q 'Input stream #0.0 (Video) left out: ' "$T/lack.err" || err "stream left out: the log names none"
  [ "$(streams "$T/without.mp4")" = "aac " ] || err "stream left out: streams $(streams "$T/without.mp4")"

  # A stop once both running jobs have reported progress: the two that ran keep what they converted, whole;
  # the three that never ran leave nothing.
  for i in 0 1 2 3 4; do J "$T/l$i.mp4" "$F/long.avi"; done >"$T/jobsl.txt"
  mkfifo "$T/stop.cmd"
  "$ffconv" batch "$T/jobsl.txt" -j 2 --progress-interval 100 <"$T/stop.cmd" >"$T/stop.out" 2>"$T/stop.err" &
  pid=$!
  exec 7>"$T/stop.cmd"
  for n in $(seq 1200); do
    grep -q '^progress task=0 ' "$T/stop.out" && grep -q '^progress task=1 ' "$T/stop.out" && break
    sleep 0.1
  done
  echo stop >&7
  exec 7>&-
  wait $pid
  echo $? >"$T/stop.rc"
  [ "$(cat "$T/stop.rc")" = 2 ] || err "stop: exit $(cat "$T/stop.rc"): $(grep -v ^progress "$T/stop.out") $(cat "$T/stop.err")"
  [ "$(count stop 'finished=0 exception=0 ')" = 5 ] || err "stop: five broken-off or never-run reports"
  [ "$(count stop '^end task=-1 ')" = 1 ] || err "stop: final report"
  [ "$(ls "$T"/l*.mp4 2>/dev/null | tr '\n' ' ')" = "$T/l0.mp4 $T/l1.mp4 " ] || err "stop: outputs $(ls "$T"/l*.mp4 2>/dev/null)"
  for f in "$T"/l*.mp4; do
    awk -v d="$(duration "$f")" 'BEGIN { exit !(d > 0 && d < 60) }' || err "stop: $f unreadable or whole"
  done
  [ -z "$(ls -A "$T" | grep '^\.')" ] || err "stop: temporaries left: $(ls -A "$T")"

  # A target, a job without output, and the synchronous mode.
  { printf 'input=%s\noutput=%s\nrecord.TargetType=ttDVD\nrecord.FileFormat=avi\n\n' "$F/av.mp4" "$T/dvd.avi"
    printf 'input=%s\n\n' "$F/av.mp4"
    printf 'input=%s\noutput=%s\nrecord.VideoCodec=mpeg4\n' "$F/small.avi" "$T/s.avi"; } >"$T/dvd.txt"
  for mode in threads sync; do
    rm -f "$T/dvd.avi" "$T/s.avi"
    if [ $mode = sync ]; then run dvd "$T/dvd.txt" --sync; else run dvd "$T/dvd.txt" -j 2; fi
    v=$(ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height,r_frame_rate -of csv=p=0 "$T/dvd.avi" | sed 's/,*$//')
    a=$(ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate -of csv=p=0 "$T/dvd.avi")
    [ "$v" = "mpeg2video,720,576,25/1" ] || err "$mode: dvd video $v"
    [ "$a" = "ac3,48000" ] || err "$mode: dvd audio $a"
    grep -q '^end task=1 finished=0 exception=1 msg="At least one output file must be specified"' "$T/dvd.out" ||
      err "$mode: job without output"
    grep -q '^end task=2 finished=1 exception=0 ' "$T/dvd.out" || err "$mode: other job"
    [ "$(cat "$T/dvd.rc")" = 1 ] || err "$mode: exit $(cat "$T/dvd.rc")"
    if [ $mode = sync ]; then
      pid=$(cat "$T/dvd.pid")
      grep -E '^(progress|end) ' "$T/dvd.out" | grep -qv "tid=$pid\$" && err "sync: a report off the main thread"
    fi
  done

  # A stop in the synchronous mode: the timer runs from the progress reports of the task on the main thread.
  for i in 0 1 2; do J "$T/y$i.mp4" "$F/long.avi"; done >"$T/jobsy.txt"
  run syncstop "$T/jobsy.txt" --sync --progress-interval 100 --stop-after-ms 1000
  [ "$(cat "$T/syncstop.rc")" = 2 ] || err "sync stop: exit $(cat "$T/syncstop.rc")"
  [ "$(count syncstop 'finished=0 exception=0 ')" = 3 ] || err "sync stop: three broken-off or never-run reports"
  [ "$(count syncstop '^end task=-1 ')" = 1 ] || err "sync stop: final report"
  ends=$(grep '^end task=0 ' "$T/syncstop.out" | sed 's/.*t_ms=\([0-9]*\).*/\1/')
  [ -n "$ends" ] && [ "$ends" -lt 10000 ] || err "sync stop: task 0 ended at ${ends:-never} ms"
  [ -n "$(duration "$T/y0.mp4")" ] || err "sync stop: y0.mp4 unreadable"
  [ ! -e "$T/y1.mp4" ] || err "sync stop: a never-run task left an output"

  # A stop while a job's input waits for data (a FIFO no writer opens), in both modes: the add is broken
  # off, the jobs after it are not added, and the run ends as stopped before it starts, writing nothing (the
  # deadline is one only a hang reaches).
  mkfifo "$T/nowriter.mkv"
  { printf 'input=%s\noutput=%s\n\n' "$T/nowriter.mkv" "$T/w0.mp4"; J "$T/w1.mp4" "$F/av.mp4"; } >"$T/jobsw.txt"
  for mode in "-j 2" --sync; do
    # shellcheck disable=SC2086
    timeout 300 "$ffconv" batch "$T/jobsw.txt" $mode --stop-after-ms 300 >"$T/wait.out" 2>"$T/wait.err"
    rc=$?
    [ $rc = 2 ] || err "stop while adding ($mode): exit $rc: $(cat "$T/wait.out" "$T/wait.err")"
    [ "$(sed 's/ t_ms=[0-9]*$//' "$T/wait.out")" = "add-stopped job=0" ] ||
      err "stop while adding ($mode): $(cat "$T/wait.out")"
    [ -s "$T/wait.err" ] && err "stop while adding ($mode): stderr: $(cat "$T/wait.err")"
    [ ! -e "$T/w0.mp4" ] && [ ! -e "$T/w1.mp4" ] || err "stop while adding ($mode): an output was written"
  done

  # A job whose input is a FIFO: adding the job examines what the FIFO gives, and its conversion reads that
  # again and then the rest, so the output is the one of the file the FIFO carries: the same packets per
  # stream and duration as the job of that file gives (the deadline is one only a hang reaches).
  mkfifo "$T/fed.mkv"
  cat "$F/clip10.mkv" >"$T/fed.mkv" &
  feeder=$!
  { J "$T/fed.mp4" "$T/fed.mkv"; J "$T/file.mp4" "$F/clip10.mkv"; } >"$T/jobsf.txt"
  timeout 300 "$ffconv" batch "$T/jobsf.txt" -j 1 >"$T/fed.out" 2>"$T/fed.err"
  rc=$?
  kill $feeder 2>/dev/null; wait $feeder 2>/dev/null
  [ $rc = 0 ] || err "FIFO input: exit $rc: $(grep -v '^progress' "$T/fed.out") $(cat "$T/fed.err")"
  grep -q '^end task=0 finished=1 exception=0 ' "$T/fed.out" || err "FIFO input: $(grep '^end task=0 ' "$T/fed.out")"
  for s in v a; do
    fed=$(ffprobe -v error -select_streams $s:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "file:$T/fed.mp4" 2>/dev/null)
    file=$(ffprobe -v error -select_streams $s:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "file:$T/file.mp4" 2>/dev/null)
    [ -n "$file" ] && [ "$fed" = "$file" ] || err "FIFO input: $s packets $fed, the file's job $file"
  done
  [ -n "$(duration "$T/file.mp4")" ] && [ "$(duration "$T/fed.mp4")" = "$(duration "$T/file.mp4")" ] ||
    err "FIFO input: duration $(duration "$T/fed.mp4"), the file's job $(duration "$T/file.mp4")"

  # Nothing to do.
  run empty /dev/null -j 2
  [ "$(cat "$T/empty.out" | grep -c '^end task=-1 finished=1 exception=0 ')" = 1 ] || err "empty run"
  [ "$(cat "$T/empty.rc")" = 0 ] || err "empty run: exit $(cat "$T/empty.rc")"

  # Commands: stop before a start, start again, clear.
  for i in 0 1; do J "$T/n$i.mp4" "$F/av.mp4"; done >"$T/jobs2.txt"
  printf 'stop\nstart 2\nclear\n' | "$ffconv" batch "$T/jobs2.txt" --no-start >"$T/cmd.out" 2>"$T/cmd.err"
  rc=$?
  [ $rc = 1 ] || err "commands: exit $rc"
  [ "$(grep -c 'finished=0 exception=0 ' "$T/cmd.out")" = 2 ] || err "commands: stopped reports"
  [ "$(grep -c 'exception=1 msg="Task has already been run"' "$T/cmd.out")" = 2 ] || err "commands: already run"
  [ "$(grep -c '^end task=-1 ' "$T/cmd.out")" = 2 ] || err "commands: final reports"
  [ -s "$T/cmd.err" ] && err "commands: stderr: $(cat "$T/cmd.err")"

  # An output that is another job's input.
  cp "$F/av.mp4" "$T/a.mp4"; cp "$F/av.mp4" "$T/b.mp4"
  { J "$T/c.mp4" "$T/b.mp4"; J "$T/b.mp4" "$T/a.mp4"; } >"$T/inuse.txt"
  run inuse "$T/inuse.txt" -j 2
  grep -qxF "output-failed task=1 msg=\"Output file '$T/b.mp4' is used by task #0\"" "$T/inuse.out" ||
    err "in use: no output-failed line"
  grep -q '^end task=0 finished=1 ' "$T/inuse.out" || err "in use: task 0"
  grep -q '^end task=1 .*msg="At least one output file must be specified"' "$T/inuse.out" || err "in use: task 1"
  [ -n "$(duration "$T/c.mp4")" ] || err "in use: c.mp4 unreadable"
  cmp -s "$T/b.mp4" "$F/av.mp4" || err "in use: b.mp4 changed"
fi

if [ "$MODE" = pause ]; then
  for i in 0 1; do J "$T/p$i.mp4" "$F/long.avi"; done >"$T/jobsp.txt"
  run pause "$T/jobsp.txt" -j 1 --progress-interval 100 --pause-after-ms 500 --resume-after-ms 2500 \
    --probe-during-pause "$F/av.mp4"
  order=$(grep -E '^(paused|probe ok|resumed)' "$T/pause.out" | awk '{print $1}' | tr '\n' ' ')
  [ "$order" = "paused probe resumed " ] || err "pause: order $order"
  paused=$(grep '^paused' "$T/pause.out" | sed 's/.*t_ms=//')
  resumed=$(grep '^resumed' "$T/pause.out" | sed 's/.*t_ms=//')
  late=$(awk -v p="$paused" -v r="$resumed" '/^progress / { t = $0; sub(/.*t_ms=/, "", t); sub(/ .*/, "", t);
    if (t + 0 > p + 100 && t + 0 < r + 0) n++ } END { print n + 0 }' "$T/pause.out")
  [ "$late" = 0 ] || err "pause: $late progress lines while paused"
  for i in 0 1; do
    grep -q "^end task=$i finished=1 " "$T/pause.out" || err "pause: task $i"
    d=$(duration "$T/p$i.mp4")
    awk -v d="$d" 'BEGIN { exit !(d > 59.9 && d < 60.1) }' || err "pause: p$i.mp4 lasts $d"
  done
fi
[ $fail = 0 ] && echo "batch driver: $MODE checks passed"
exit $fail
