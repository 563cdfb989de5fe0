#!/usr/bin/env bash
# batch_vs_ffmpeg.sh N [FIXTURES] [FFCONV] : N jobs on copies of long.avi to MP4 with libx264, the
# "libx264-default" preset and aac, run by "ffconv batch" against the ffmpeg tool with the same options.
# Both use their own default codec threads: a conversion alone uses every core, N conversions at once share
# them. Prints (medians of 3 alternating runs):
#   one     one job through the batch driver / one tool process              (goal <= 1.02)
#   side    N jobs with -j N / N tool processes started together             (goal <= 1.05)
# and what -j 1 over N jobs adds per task to N times one job                (goal < 50 ms).
set -euo pipefail
N=${1:?usage: batch_vs_ffmpeg.sh N [FIXTURES] [FFCONV]}
root=$(cd "$(dirname "$0")/../.." && pwd)
F=${2:-$root/build/release/fixtures}
FFCONV=${3:-$root/build/release/tools/ffconv}
[ -x "$FFCONV" ] || { echo "batch_vs_ffmpeg.sh: no engine driver at $FFCONV (build it with scripts/build.sh release)" >&2; exit 2; }
RUNS=3
T=$(mktemp -d /tmp/batchbench-XXXXXX)
trap 'rm -rf "$T"' EXIT

[ -f "$F/long.avi" ] || sh "$root/scripts/make-fixtures.sh" "$F" >/dev/null
for i in $(seq 0 $((N - 1))); do cp "$F/long.avi" "$T/in$i.avi"; done
cat "$T/in0.avi" >/dev/null   # warm the page cache

# The preset's lines, as the tool takes them.
PRESET="-coder 1 -flags +loop -cmp +chroma -partitions i8x8,i4x4,p8x8,b8x8 -me_method hex -subq 7 -me_range 16
 -g 250 -keyint_min 25 -sc_threshold 40 -i_qfactor 0.71 -b_strategy 1 -qcomp 0.6 -qmin 10 -qmax 51 -qdiff 4
 -bf 3 -refs 3 -direct-pred 1 -trellis 1 -mixed-refs 1 -weightb 1 -8x8dct 1 -fast-pskip 1 -wpredp 2"

jobs_file() { # jobs_file COUNT FILE
  : >"$2"
  for i in $(seq 0 $(($1 - 1))); do
    printf 'input=%s\noutput=%s\nrecord.VideoCodec=libx264\nrecord.VideoPreset=libx264-default\nrecord.AudioCodec=aac\n\n' \
      "$T/in$i.avi" "$T/b$i.mp4" >>"$2"
  done
}
jobs_file 1 "$T/one.txt"
jobs_file "$N" "$T/all.txt"

now() { date +%s.%N; }
elapsed() { local s; s=$(now); "$@" >/dev/null 2>&1 || true; awk -v a="$s" -v b="$(now)" 'BEGIN {print b - a}'; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
tool() { ffmpeg -nostdin -loglevel error -y -i "$T/in$1.avi" -c:v libx264 $PRESET -c:a aac "$T/t$1.mp4"; }
tools_side_by_side() { for i in $(seq 0 $((N - 1))); do tool "$i" & done; wait; }

for _ in $(seq $RUNS); do
  elapsed "$FFCONV" batch "$T/one.txt" -j 1 --progress-interval 100 >>"$T/one"
  elapsed tool 0 >>"$T/tool"
  elapsed "$FFCONV" batch "$T/all.txt" -j "$N" --progress-interval 100 >>"$T/all"
  elapsed tools_side_by_side >>"$T/side"
  elapsed "$FFCONV" batch "$T/all.txt" -j 1 --progress-interval 100 >>"$T/serial"
done
one=$(median <"$T/one"); tl=$(median <"$T/tool"); all=$(median <"$T/all"); side=$(median <"$T/side")
serial=$(median <"$T/serial")
awk -v one="$one" -v tl="$tl" -v all="$all" -v side="$side" -v serial="$serial" -v n="$N" \
  'BEGIN {
     printf "one   batch %.2fs ffmpeg %.2fs ratio %.3f\n", one, tl, one / tl
     printf "side  %d jobs %.2fs %d tools %.2fs ratio %.3f\n", n, all, n, side, all / side
     printf "serial -j 1 %.2fs, %d x one job %.2fs: %.0f ms per task\n", serial, n, n * one, (serial - n * one) / n * 1000
   }'
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
