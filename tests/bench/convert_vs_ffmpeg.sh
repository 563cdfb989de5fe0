#!/usr/bin/env bash
# convert_vs_ffmpeg.sh FIXTURES [FFCONV] [RUNS] : the engine driver against the ffmpeg tool on the same inputs
# and options, RUNS (default 5) alternating runs per case. Both use their own default codec threads (a
# conversion running alone uses every core). Prints per case the medians of the wall time, of the CPU time
# (user + system) and of the peak resident size, each with its ratio to the tool's.
# Goals: wall <= 1.02, CPU <= 1.1, resident size <= 1.1.
set -euo pipefail
F=${1:?usage: convert_vs_ffmpeg.sh FIXTURES [FFCONV] [RUNS]}
root=$(cd "$(dirname "$0")/../.." && pwd)
FFCONV=${2:-$root/build/release/tools/ffconv}
RUNS=${3:-5}
[ -x "$FFCONV" ] || { echo "convert_vs_ffmpeg.sh: no engine driver at $FFCONV (build it with scripts/build.sh release)" >&2; exit 2; }
T=$(mktemp -d /tmp/convbench-XXXXXX)
trap 'rm -rf "$T"' EXIT

ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc=size=1920x1080:rate=25:duration=10 \
  -c:v rawvideo -pix_fmt yuv420p "$T/hd.nut"

# The built-in preset "libx264-default", as the tool takes it.
PRESET="-coder 1 -flags +loop -cmp +chroma -partitions i8x8,i4x4,p8x8,b8x8 -me_method hex -subq 7 -me_range 16
 -g 250 -keyint_min 25 -sc_threshold 40 -i_qfactor 0.71 -b_strategy 1 -qcomp 0.6 -qmin 10 -qmax 51 -qdiff 4
 -bf 3 -refs 3 -direct-pred 1 -trellis 1 -mixed-refs 1 -weightb 1 -8x8dct 1 -fast-pskip 1 -wpredp 2"

# name | input | output extension | engine options (key=value ...) | tool options
cases=(
  "avi_mpeg4_mp3|$F/av.mp4|avi|vcodec=mpeg4 acodec=libmp3lame|-c:v mpeg4 -c:a libmp3lame"
  "mp4_x264_aac|$F/long.avi|mp4|vcodec=libx264 acodec=aac|-c:v libx264 -c:a aac"
  "mp4_x264_preset|$F/long.avi|mp4|vcodec=libx264 vpre=libx264-default acodec=aac|-c:v libx264 $PRESET -c:a aac"
  "mkv_copy|$F/long.avi|mkv|vcodec=copy acodec=copy|-c:v copy -c:a copy"
  "wav_to_aac|$F/pcm.wav|m4a|acodec=aac|-c:a aac"
  "hd_mpeg2|$T/hd.nut|mpg|vcodec=mpeg2video|-c:v mpeg2video"
)

# Wall seconds, CPU seconds and peak resident kB of one command.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$T/time" "$@" >/dev/null 2>&1 || true
  awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$T/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
column() { cut -d' ' -f"$1" <"$2" | median; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for c in "${cases[@]}"; do
  IFS='|' read -r name in ext eopts topts <<<"$c"
  : >"$T/e"; : >"$T/t"
  args=()
  for o in $eopts; do args+=(--opt "$o"); done
  # One warm-up run each: the input in the page cache, the libraries loaded.
  measure "$FFCONV" convert -i "$in" -o "$T/e.$ext" "${args[@]}" >/dev/null
  for _ in $(seq "$RUNS"); do
    measure "$FFCONV" convert -i "$in" -o "$T/e.$ext" "${args[@]}" >>"$T/e"
    # shellcheck disable=SC2086
    measure ffmpeg -nostdin -loglevel error -y -i "$in" $topts "$T/t.$ext" >>"$T/t"
  done
  awk -v n="$name" -v ew="$(column 1 "$T/e")" -v tw="$(column 1 "$T/t")" -v ec="$(column 2 "$T/e")" \
    -v tc="$(column 2 "$T/t")" -v er="$(column 3 "$T/e")" -v tr="$(column 3 "$T/t")" \
    'function r(a, b) { return b > 0 ? a / b : 0 }
     BEGIN {printf "%-16s wall %.2fs/%.2fs %.3f  cpu %.2fs/%.2fs %.3f  rss %dkB/%dkB %.3f\n",
       n, ew, tw, r(ew, tw), ec, tc, r(ec, tc), er, tr, r(er, tr)}'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
