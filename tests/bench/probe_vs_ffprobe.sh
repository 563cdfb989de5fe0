#!/usr/bin/env bash
# probe_vs_ffprobe.sh FILE... : per file, 20 alternating runs of "ffconv probe" and
# "ffprobe -v error -show_format -show_streams"; prints the median wall times and their ratio.
# Run it on the optimised build (scripts/build.sh release); FFCONV overrides the driver's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
ffconv=${FFCONV:-$root/build/release/tools/ffconv}
runs=20
[ $# -gt 0 ] || { echo "usage: probe_vs_ffprobe.sh FILE..." >&2; exit 2; }
[ -x "$ffconv" ] || { echo "no driver at $ffconv (build it with scripts/build.sh release)" >&2; exit 2; }

# Wall time of one run in microseconds.
wall() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

printf '%-40s %12s %12s %8s\n' file "ffconv(us)" "ffprobe(us)" ratio
for file in "$@"; do
  # Warm the page cache and the loader's caches first.
  wall "$ffconv" probe "$file" >/dev/null
  wall ffprobe -v error -show_format -show_streams "file:$file" >/dev/null
  engine=(); tool=()
  for ((i = 0; i < runs; i++)); do
    engine+=("$(wall "$ffconv" probe "$file")")
    tool+=("$(wall ffprobe -v error -show_format -show_streams "file:$file")")
  done
  e=$(printf '%s\n' "${engine[@]}" | median)
  t=$(printf '%s\n' "${tool[@]}" | median)
  printf '%-40s %12d %12d %8.3f\n' "$(basename "$file")" "$e" "$t" "$(awk -v a="$e" -v b="$t" 'BEGIN { print a / b }')"
done
