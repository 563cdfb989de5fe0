#!/usr/bin/env bash
# mainwin_vs_batch.sh N J [KEY] [FIXTURES] [BUILD] : N jobs on copies of clip10.avi with the profile KEY
# (default: the one the main window starts with, group 0 and format 0), J at once, run by the main window
# (mainwin_bench: from "开始" until the run's final report has been handled) against the same jobs through
# the runner of "ffconv batch" ("ffconv profile convert", --key KEY N times, -j J; the whole process).
# The two alternate; prints their medians of 3 and the ratio (goal <= 1.03 with N = 8, J = cores).
set -euo pipefail
usage() { echo "usage: mainwin_vs_batch.sh N J [KEY] [FIXTURES] [BUILD]" >&2; exit 2; }
[ $# -ge 2 ] || usage
N=$1 J=$2
[[ $N =~ ^[1-9][0-9]*$ && $J =~ ^[1-9][0-9]*$ ]] || usage
root=$(cd "$(dirname "$0")/../.." && pwd)
B=${5:-$root/build/release}
F=${4:-$B/fixtures}
FFCONV=$B/tools/ffconv
BENCH=$B/tests/bench/mainwin_bench
for p in "$FFCONV" "$BENCH"; do
  [ -x "$p" ] || { echo "mainwin_vs_batch.sh: no $p (build it with scripts/build.sh release)" >&2; exit 1; }
done
KEY=${3:-$("$FFCONV" profile presets --group-pos 0 --format-pos 0 | sed -n 's/^key=\([0-9]*\).*/\1/p')}
[ -n "$KEY" ] || { echo "mainwin_vs_batch.sh: no key for group 0, format 0" >&2; exit 1; }
RUNS=3
T=$(mktemp -d /tmp/mainwinbench-XXXXXX)
trap 'rm -rf "$T"' EXIT

[ -f "$F/clip10.avi" ] || sh "$root/scripts/make-fixtures.sh" "$F" >/dev/null
cp "$F/clip10.avi" "$T/clip10.avi"
cat "$T/clip10.avi" >/dev/null   # warm the page cache
keys=()
for _ in $(seq "$N"); do keys+=(--key "$KEY"); done

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for _ in $(seq $RUNS); do
  rm -rf "$T/w" "$T/b"; mkdir -p "$T/w" "$T/b"
  "$BENCH" --rows "$N" --input "$T/clip10.avi" --key "$KEY" -j "$J" --folder "$T/w" >"$T/line" 2>"$T/log"
  sed -n 's/^wall \([0-9.]*\) .*/\1/p' "$T/line" >>"$T/window"
  s=$(now)
  "$FFCONV" profile convert "${keys[@]}" --input "$T/clip10.avi" --folder "$T/b" -j "$J" >/dev/null 2>&1
  awk -v a="$s" -v b="$(now)" 'BEGIN {print b - a}' >>"$T/batch"
done
w=$(median <"$T/window"); b=$(median <"$T/batch")
awk -v w="$w" -v b="$b" -v n="$N" -v j="$J" -v k="$KEY" \
  'BEGIN { printf "%d jobs, key %s, -j %d: main window %.2fs batch runner %.2fs ratio %.3f\n", n, k, j, w, b, w / b }'
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
