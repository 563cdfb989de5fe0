#!/usr/bin/env bash
# filters_vs_ffmpeg.sh FIXTURES [FFCONV] : conversions through the engine's video filter graph against the
# ffmpeg tool with the same filters, 5 alternating runs per case; prints the median wall times and their
# ratio. Both use their own default codec and filter threads.
set -euo pipefail
F=${1:?usage: filters_vs_ffmpeg.sh FIXTURES [FFCONV]}
root=$(cd "$(dirname "$0")/../.." && pwd)
FFCONV=${2:-$root/build/release/tools/ffconv}
RUNS=5
T=$(mktemp -d /tmp/filterbench-XXXXXX)
trap 'rm -rf "$T"' EXIT

# name | engine options (key=value ...) | tool filter chain (video only: the audio path is not measured)
cases=(
  "scale|an=1 vcodec=mpeg4 vfilters=scale=640:480|scale=640:480"
  "crop_scale|an=1 vcodec=mpeg4 croptop=16 cropbottom=16 s=640x480 vfilters=null|crop=w=320:h=208:x=0:y=16,scale=640:480"
)

wall() {
  /usr/bin/time -f "%e" -o "$T/time" "$@" >/dev/null 2>&1 || true
  cat "$T/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for c in "${cases[@]}"; do
  IFS='|' read -r name eopts chain <<<"$c"
  : >"$T/e"; : >"$T/t"
  for _ in $(seq $RUNS); do
    args=()
    for o in $eopts; do args+=(--opt "$o"); done
    wall "$FFCONV" convert -i "$F/long.avi" -o "$T/e.avi" "${args[@]}" >>"$T/e"
    wall ffmpeg -nostdin -loglevel error -y -i "$F/long.avi" -vf "$chain" -an -c:v mpeg4 "$T/t.avi" >>"$T/t"
  done
  ew=$(median <"$T/e"); tw=$(median <"$T/t")
  awk -v n="$name" -v ew="$ew" -v tw="$tw" \
    'BEGIN {printf "%-12s engine %.2fs ffmpeg %.2fs ratio %.3f\n", n, ew, tw, (tw > 0 ? ew / tw : 0)}'
done
