#!/usr/bin/env bash
# convert_vs_ffmpeg.sh FIXTURES [FFCONV] : the engine driver against the ffmpeg tool on the same inputs and
# options, 5 alternating runs per case. Prints per case the median wall times, their ratio and the peak
# resident sizes. Both run every codec with one thread.
set -euo pipefail
F=${1:?usage: convert_vs_ffmpeg.sh FIXTURES [FFCONV]}
root=$(cd "$(dirname "$0")/../.." && pwd)
FFCONV=${2:-$root/build/release/tools/ffconv}
RUNS=5
T=$(mktemp -d /tmp/convbench-XXXXXX)
trap 'rm -rf "$T"' EXIT

ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc=size=1920x1080:rate=25:duration=10 \
  -c:v rawvideo -pix_fmt yuv420p "$T/hd.nut"

# name | input | output extension | engine options (key=value ...) | tool options
cases=(
  "avi_mpeg4_mp3|$F/av.mp4|avi|vcodec=mpeg4 acodec=libmp3lame|-c:v mpeg4 -c:a libmp3lame"
  "mp4_x264_aac|$F/long.avi|mp4|vcodec=libx264 acodec=aac|-c:v libx264 -c:a aac"
  "mkv_copy|$F/long.avi|mkv|vcodec=copy acodec=copy|-c:v copy -c:a copy"
  "wav_to_aac|$F/pcm.wav|m4a|acodec=aac|-c:a aac"
  "hd_mpeg2|$T/hd.nut|mpg|vcodec=mpeg2video|-c:v mpeg2video"
)

# Wall seconds and peak resident kB of one command.
measure() {
  /usr/bin/time -f "%e %M" -o "$T/time" "$@" >/dev/null 2>&1 || true
  cat "$T/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for c in "${cases[@]}"; do
  IFS='|' read -r name in ext eopts topts <<<"$c"
  : >"$T/e"; : >"$T/t"
  for _ in $(seq $RUNS); do
    args=()
    for o in $eopts; do args+=(--opt "$o"); done
    measure "$FFCONV" convert -i "$in" -o "$T/e.$ext" "${args[@]}" >>"$T/e"
    # shellcheck disable=SC2086
    measure ffmpeg -nostdin -loglevel error -y -threads 1 -i "$in" -threads 1 -filter_threads 1 $topts "$T/t.$ext" >>"$T/t"
  done
  ew=$(cut -d' ' -f1 <"$T/e" | median); tw=$(cut -d' ' -f1 <"$T/t" | median)
  er=$(cut -d' ' -f2 <"$T/e" | median); tr=$(cut -d' ' -f2 <"$T/t" | median)
  awk -v n="$name" -v ew="$ew" -v tw="$tw" -v er="$er" -v tr="$tr" \
    'BEGIN {printf "%-16s engine %.2fs ffmpeg %.2fs ratio %.3f  rss %dkB/%dkB (%.2f)\n", n, ew, tw, (tw > 0 ? ew / tw : 0), er, tr, (tr > 0 ? er / tr : 0)}'
done
