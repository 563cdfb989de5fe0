#!/usr/bin/env bash
# play_vs_ffmpeg.sh FIXTURES [PLAYDEMO] [RUNS] : the player playing a file to its end on SDL's dummy drivers
# (playdemo FILE --wait-end --stats --stop) against the ffmpeg tool doing the same work on the same file as
# fast as it can (pictures to 32-bit BGRA, sound to 16-bit stereo), RUNS (default 3) alternating runs per
# case. Both decode with their default threads. Prints per case the medians of the CPU time (user +
# system) and of the peak resident size with their ratios to the tool's, and the share of the file's
# pictures the player showed.
# Goals: CPU <= 1.3 x the tool's for the 720p clip, <= 1.3 x + 10 ms per media second for long.avi;
# resident size <= 1.5 x; pictures shown >= 98 %.
set -euo pipefail
F=${1:?usage: play_vs_ffmpeg.sh FIXTURES [PLAYDEMO] [RUNS]}
root=$(cd "$(dirname "$0")/../.." && pwd)
PLAYDEMO=${2:-$root/build/release/tools/playdemo}
RUNS=${3:-3}
[ -x "$PLAYDEMO" ] || { echo "play_vs_ffmpeg.sh: no playdemo at $PLAYDEMO (build it with scripts/build.sh release)" >&2; exit 2; }
T=$(mktemp -d /tmp/playbench-XXXXXX)
trap 'rm -rf "$T"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# A 10 s 1280x720 H.264 + AAC clip with a key picture every second (player_bench seeks in it too), made
# once next to the fixtures.
HD="$F/play720.mp4"
if [ ! -f "$HD" ]; then
  ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc=size=1280x720:rate=25:duration=10 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 -c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac -ac 2 \
    -shortest "$T/play720.mp4"
  mv "$T/play720.mp4" "$HD"
fi

# name | input | media seconds | CPU allowance per media second (s)
cases=(
  "hd720|$HD|10|0"
  "long_avi|$F/long.avi|60|0.010"
)

# CPU seconds and peak resident kB of one command; its standard output stays in $T/out.
measure() {
  /usr/bin/time -f "%U %S %M" -o "$T/time" "$@" >"$T/out" 2>/dev/null || true
  awk '{printf "%.2f %s\n", $1 + $2, $3}' "$T/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
column() { cut -d' ' -f"$1" <"$2" | median; }

status=0
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for c in "${cases[@]}"; do
  IFS='|' read -r name in seconds allowance <<<"$c"
  pictures=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$in")
  : >"$T/p"; : >"$T/t"; : >"$T/s"
  # Warm-up: the input in the page cache, the libraries loaded.
  ffmpeg -nostdin -loglevel error -i "$in" -f null - >/dev/null 2>&1
  "$PLAYDEMO" "$in" --play 500 --stop >/dev/null 2>&1 || true
  for _ in $(seq "$RUNS"); do
    measure "$PLAYDEMO" "$in" --wait-end --stats --stop >>"$T/p"
    sed -n 's/^stats .*shown=\([0-9]*\).*/\1/p' "$T/out" >>"$T/s"
    measure ffmpeg -nostdin -loglevel error -i "$in" -map 0:v -pix_fmt bgra -f null - \
      -map 0:a -ac 2 -sample_fmt s16 -f null - >>"$T/t"
  done
  shown=$(median <"$T/s")
  line=$(awk -v n="$name" -v pc="$(column 1 "$T/p")" -v tc="$(column 1 "$T/t")" -v pr="$(column 2 "$T/p")" \
    -v tr="$(column 2 "$T/t")" -v shown="${shown:-0}" -v pics="$pictures" -v secs="$seconds" -v per="$allowance" \
    'function r(a, b) { return b > 0 ? a / b : 0 }
     BEGIN {
       limit = 1.3 * tc + per * secs
       ok = pc <= limit && r(pr, tr) <= 1.5 && r(shown, pics) >= 0.98
       printf "%-9s cpu %.2fs/%.2fs %.3f (limit %.2fs)  rss %dkB/%dkB %.3f  shown %d/%d %.1f%%  %s\n",
         n, pc, tc, r(pc, tc), limit, pr, tr, r(pr, tr), shown, pics, 100 * r(shown, pics), ok ? "ok" : "MISSED"
     }')
  echo "$line"
  case "$line" in *MISSED) status=1 ;; esac
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
