#!/usr/bin/env bash
# add_vs_probe.sh [RUNS] [FFCONV] : adding a large file as a task against one examination of it. The file is
# a 2 GB MP4 whose index (moov, about 4.6 MB: some 510,000 samples of two hours of 25 fps H.264 and 48 kHz
# AAC) sits at its end, after its media data; it is made on the first run (some 20 s: a 20 s clip looped by
# stream copy) and kept in the driver's build tree as bench-media/moov-at-end-2g.mp4 for later runs (delete
# it to make it again). The add is the engine's TFFConverter::AddTask, which the main window and the command
# line call, made by "ffconv batch" of a job with only that input and --no-start (the add, and the end of a
# run that never started); the peer is "ffconv probe" of the same file. Both get its absolute name.
# Prints, from one run of each under strace (the syscalls on that file alone):
#   opens      times the add opens the file                                            (goal 1)
#   bytes      bytes the add reads from it / bytes the probe reads from it           (goal <= 1.05)
# and the medians over RUNS (default 10) alternating runs of the wall time, the CPU time (user + system) and
# the peak resident size of each, with their ratio to the probe's. These have no goal: the add's process
# loads the converter's libraries and the probe's does not, which costs some 12 MB and 0.1 s on any file; what
# the file itself costs is the same for both once the add reads it once.
# Exit 0 when every goal is met, 1 when not, 2 on a usage error. Run it on the optimised build
# (scripts/build.sh release ffconv); FFCONV overrides the driver's path.
set -euo pipefail
usage() { echo "usage: add_vs_probe.sh [RUNS] [FFCONV]" >&2; exit 2; }
[ $# -le 2 ] || usage
RUNS=${1:-10}
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || usage
root=$(cd "$(dirname "$0")/../.." && pwd)
FFCONV=${2:-$root/build/release/tools/ffconv}
[ -x "$FFCONV" ] || { echo "add_vs_probe.sh: no engine driver at $FFCONV (build it with scripts/build.sh release ffconv)" >&2; exit 2; }
for tool in ffmpeg strace /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "add_vs_probe.sh: $tool is needed" >&2; exit 2; }
done
FFCONV=$(readlink -f "$FFCONV")
T=$(mktemp -d /tmp/addbench-XXXXXX)
trap 'rm -rf "$T"' EXIT

# Offset and size of the top-level box TYPE of an ISO media file, and the file's size; empty when it has none.
box() {
  local file=$1 type=$2 size pos=0 h n
  size=$(stat -c %s "$file")
  while [ "$pos" -lt "$size" ]; do
    # shellcheck disable=SC2207
    h=($(od -An -tu1 -j "$pos" -N 16 "$file"))
    [ ${#h[@]} -ge 8 ] || return 0
    n=$(( (h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3] ))
    [ "$n" -eq 1 ] && n=$(( (h[8] << 56) | (h[9] << 48) | (h[10] << 40) | (h[11] << 32) | (h[12] << 24) | (h[13] << 16) | (h[14] << 8) | h[15] ))
    [ "$n" -ge 8 ] || return 0
    if [ "$(printf '%b' "$(printf '\\%03o' "${h[@]:4:4}")")" = "$type" ]; then
      echo "$pos $n $size"
      return 0
    fi
    pos=$((pos + n))
  done
}

# The file: a 20 s 640x360 clip of noise at 2.2 Mb/s with B-pictures (so the index has composition offsets
# as a film's has) and stereo AAC, looped 355 times into an MP4 written as the muxer writes by default, its
# index last. Made beside its final name and moved there whole.
media=$(dirname "$(dirname "$FFCONV")")/bench-media
file=$media/moov-at-end-2g.mp4
if [ ! -f "$file" ]; then
  echo "making $file (about 20 s)"
  mkdir -p "$media"
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc=size=640x360:rate=25:duration=20,noise=alls=30:allf=t" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" \
    -c:v libx264 -preset veryfast -b:v 2200k -maxrate 2200k -bufsize 4400k -g 250 -bf 3 -pix_fmt yuv420p \
    -c:a aac -b:a 128k -ac 2 "$T/clip.mp4"
  ffmpeg -hide_banner -nostdin -loglevel error -y -stream_loop 354 -i "$T/clip.mp4" -map 0 -c copy "$file.part.mp4"
  mv "$file.part.mp4" "$file"
fi
file=$(readlink -f "$file")
read -r moov moovsize filesize <<<"$(box "$file" moov)" || true
if [ -z "${moov:-}" ] || [ $((moov + moovsize)) -ne "$filesize" ]; then
  echo "add_vs_probe.sh: $file does not end with its index: delete it to make it again" >&2
  exit 2
fi
printf 'input=%s\n' "$file" >"$T/job"
add=("$FFCONV" batch "$T/job" --no-start)
probe=("$FFCONV" probe "$file")

# Opens of the file and bytes read from it by one command, from strace with the descriptors' paths (-y): an
# open counts when it returns a descriptor of the file, a read when its descriptor is the file's. A call
# that another thread's interrupts is finished on a "resumed" line of the same thread.
opens_bytes() {
  strace -f -qq -y -s 0 -e trace=open,openat,read,pread64,readv,preadv -o "$T/trace" "$@" </dev/null >/dev/null 2>&1 || true
  awk -v tgt="<$file>" '
    function result(line,   i, p) { p = 0; while ((i = index(substr(line, p + 1), " = ")) > 0) p += i; return p ? substr(line, p + 3) : "" }
    function isfile(text) { return match(text, /^[0-9]+</) && substr(text, RLENGTH, length(tgt)) == tgt }
    {
      pid = $1; rest = substr($0, length(pid) + 2)
      if (substr(rest, 1, 5) == "<... ") {
        split(substr(rest, 6), w, " "); name = w[1]; ours = pending[pid]; delete pending[pid]
      } else {
        name = substr(rest, 1, index(rest, "(") - 1); ours = isfile(substr(rest, length(name) + 2))
        if (rest ~ /<unfinished \.\.\.>$/) { pending[pid] = ours; next }
      }
      r = result(rest)
      if (name == "open" || name == "openat") { if (isfile(r) && length(r) == RLENGTH - 1 + length(tgt)) opens++ }
      else if (ours && r + 0 > 0) bytes += r
    }
    END { print opens + 0, bytes + 0 }' "$T/trace"
}

# Wall milliseconds, CPU seconds and peak resident kB of one command.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S %M" -o "$T/time" "$@" </dev/null >/dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v ms=$(( (end - start) / 1000000 )) '{printf "%d %.2f %s\n", ms, $1 + $2, $3}' "$T/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
column() { cut -d' ' -f"$1" <"$2" | median; }

echo "file: $file ($filesize bytes, index $moovsize bytes at $moov)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
read -r add_opens add_bytes <<<"$(opens_bytes "${add[@]}")"
read -r probe_opens probe_bytes <<<"$(opens_bytes "${probe[@]}")"

# One warm-up run each: the file's start and index in the page cache, the libraries loaded.
measure "${add[@]}" >/dev/null
measure "${probe[@]}" >/dev/null
: >"$T/a"; : >"$T/p"
for _ in $(seq "$RUNS"); do
  measure "${add[@]}" >>"$T/a"
  measure "${probe[@]}" >>"$T/p"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

awk -v ao="$add_opens" -v po="$probe_opens" -v ab="$add_bytes" -v pb="$probe_bytes" \
  -v aw="$(column 1 "$T/a")" -v pw="$(column 1 "$T/p")" -v ac="$(column 2 "$T/a")" -v pc="$(column 2 "$T/p")" \
  -v ar="$(column 3 "$T/a")" -v pr="$(column 3 "$T/p")" -v runs="$RUNS" \
  'function r(a, b) { return b > 0 ? a / b : 0 }
   BEGIN {
     printf "%-6s %14s %14s %8s  %s\n", "", "add", "probe", "ratio", "goal"
     printf "%-6s %14d %14d %8s  %s\n", "opens", ao, po, "", "add 1"
     printf "%-6s %14d %14d %8.3f  %s\n", "bytes", ab, pb, r(ab, pb), "<= 1.05"
     printf "medians of %d alternating runs:\n", runs
     printf "%-6s %12dms %12dms %8.3f\n", "wall", aw, pw, r(aw, pw)
     printf "%-6s %13.2fs %13.2fs %8.3f\n", "cpu", ac, pc, r(ac, pc)
     printf "%-6s %12dkB %12dkB %8.3f\n", "rss", ar, pr, r(ar, pr)
     met = ao == 1 && pb > 0 && r(ab, pb) <= 1.05
     print met ? "goals met" : "goals not met"
     exit met ? 0 : 1
   }'
