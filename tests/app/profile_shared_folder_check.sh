#!/usr/bin/env bash
# profile_shared_folder_check.sh BUILD : two "ffconv profile convert" runs of inputs with the same base name
# write into one folder at the same time, without --overwrite: both choose the same free name, and neither
# output replaces the other's. The first run is held (SIGSTOP) in the middle of its conversion while the
# second runs to its end under that name; resumed, the first takes the next free name, and each run's end
# line and log name the file its output went to.
set -u
B=${1:?usage: profile_shared_folder_check.sh BUILD}
ffconv="$B/tools/ffconv"
F="$B/fixtures"
work=$(mktemp -d /tmp/profile-shared-XXXXXX)
first=
trap '[ -n "$first" ] && kill -CONT "$first" 2>/dev/null; rm -rf "$work"' EXIT
fail=0
err() { echo "FAIL: $*"; fail=1; }
# until_true SECONDS CMD... : waits until CMD succeeds; false when SECONDS pass first.
until_true() {
  local end=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt $end ] || return 1
    sleep 0.05
  done
}
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "file:$1" 2>/dev/null; }
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b <= d && b - a <= d) }'; }
# The file names in the output folder, hidden ones too.
listing() { ls -A "$work/out" | tr '\n' ' '; }

mkdir "$work/one" "$work/two" "$work/out"
cp "$F/long.avi" "$work/one/clip.avi"
cp "$F/clip2.avi" "$work/two/clip.avi"
convert() { "$ffconv" profile convert --key 101 --input "$work/$1/clip.avi" --folder "$work/out"; }

convert one >"$work/one.out" 2>"$work/one.err" &
first=$!
converting() { grep -q '^progress ' "$work/one.out" || ! kill -0 "$first" 2>/dev/null; }
until_true 300 converting || err "the first run shows no progress"
kill -STOP "$first"
# Held with its output under way: nothing under a visible name yet.
[ -z "$(ls "$work/out")" ] || err "the first run ended before it was held: $(listing)"

convert two >"$work/two.out" 2>"$work/two.err"
rc2=$?
kill -CONT "$first"
wait "$first"
rc1=$?
first=

for run in one two; do
  grep -qF 'job task=0 key=101 output="clip.mp4" ' "$work/$run.out" || err "$run: not named clip.mp4 when it began: $(grep '^job ' "$work/$run.out")"
done
[ $rc1 = 0 ] && [ $rc2 = 0 ] || err "exit codes $rc1 and $rc2"
[ "$(listing)" = "clip.mp4 clip_1.mp4 " ] || err "the folder holds: $(listing)"
# The second run took the name; the first kept it and took the next free one.
grep -qE "^end task=0 finished=1 exception=0 msg=\"\" output=\"$work/out/clip.mp4\" t_ms=[0-9]+ tid=[0-9]+\$" "$work/two.out" ||
  err "second run: $(grep '^end task=0 ' "$work/two.out")"
grep -qE "^end task=0 finished=1 exception=0 msg=\"\" output=\"$work/out/clip_1.mp4\" t_ms=[0-9]+ tid=[0-9]+\$" "$work/one.out" ||
  err "first run: $(grep '^end task=0 ' "$work/one.out")"
grep -qF "Output file '$work/out/clip.mp4' is kept as '$work/out/clip_1.mp4' beside the file of that name" "$work/one.err" ||
  err "the first run's log does not name its output: $(grep -i 'output file' "$work/one.err")"
near "$(duration "$work/out/clip.mp4")" 2 0.15 || err "clip.mp4 lasts $(duration "$work/out/clip.mp4") s, not 2"
near "$(duration "$work/out/clip_1.mp4")" 60 0.15 || err "clip_1.mp4 lasts $(duration "$work/out/clip_1.mp4") s, not 60"
[ $fail = 0 ] && echo "two runs into one folder keep both outputs"
exit $fail
