#!/usr/bin/env bash
# batch_pause_hold.sh [CLIPS] [FFCONV] : whether a pause holds a run of short files. CLIPS (default 300)
# two-second 640x480 clips are converted to MP4 with libx264 and aac by "ffconv batch -j 8", paused 2 s
# into the run and resumed 6 s later. From the driver's lines it prints:
#   running_at_pause   tasks started and not yet ended when the pause came (those writing their trailer
#                      then may still finish: at most 8)
#   ended_0_500        outputs finished in the first 0.5 s of the pause
#   ended_500_5500     outputs finished from 0.5 s to 5.5 s into the pause          (goal <= 8, expected 0)
#   started_in_pause   tasks started while paused                                 (goal 0)
#   finished           outputs finished in all                                    (goal CLIPS)
# Exit 0 when every goal is met. Run it on the release build (scripts/build.sh release).
set -euo pipefail
N=${1:-300}
root=$(cd "$(dirname "$0")/../.." && pwd)
FFCONV=${2:-$root/build/release/tools/ffconv}
[ -x "$FFCONV" ] || { echo "batch_pause_hold.sh: no engine driver at $FFCONV (build it with scripts/build.sh release)" >&2; exit 2; }
T=$(mktemp -d /tmp/pausehold-XXXXXX)
trap 'rm -rf "$T"' EXIT

ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x480:rate=25:duration=2 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -c:a aac -ac 2 "$T/clip.mp4"
mkdir "$T/in" "$T/out"
: >"$T/jobs.txt"
for i in $(seq 1 "$N"); do
  cp "$T/clip.mp4" "$T/in/$i.mp4"
  printf 'input=%s\noutput=%s\nrecord.VideoCodec=libx264\nrecord.AudioCodec=aac\n\n' "$T/in/$i.mp4" "$T/out/$i.mp4" \
    >>"$T/jobs.txt"
done

rc=0
"$FFCONV" batch "$T/jobs.txt" -j 8 --pause-after-ms 2000 --resume-after-ms 8000 </dev/null >"$T/lines.txt" || rc=$?
awk -v n="$N" -v rc="$rc" '
  /^paused / { for (i = 1; i <= NF; i++) if ($i ~ /^t_ms=/) p = substr($i, 6) + 0; paused = 1 }
  /^resumed / { for (i = 1; i <= NF; i++) if ($i ~ /^t_ms=/) r = substr($i, 6) + 0 }
  /^start task=/ {
    for (i = 1; i <= NF; i++) if ($i ~ /^t_ms=/) t = substr($i, 6) + 0
    started[++ns] = t
  }
  /^end task=[0-9]/ {
    for (i = 1; i <= NF; i++) { if ($i ~ /^t_ms=/) t = substr($i, 6) + 0; if ($i == "finished=1") f = 1; else if ($i ~ /^finished=/) f = 0 }
    ended[++ne] = t; fin[ne] = f
  }
  END {
    if (!paused) { print "no pause came: the run ended before 2 s"; exit 1 }
    running = 0; early = 0; held = 0; startedIn = 0; finished = 0
    for (i = 1; i <= ns; i++) { if (started[i] <= p) running++; if (started[i] > p && started[i] < r) startedIn++ }
    for (i = 1; i <= ne; i++) {
      if (ended[i] <= p) running--
      if (!fin[i]) continue
      finished++
      if (ended[i] > p && ended[i] < p + 500) early++
      if (ended[i] >= p + 500 && ended[i] <= p + 5500) held++
    }
    printf "paused_ms=%d resumed_ms=%d running_at_pause=%d ended_0_500=%d ended_500_5500=%d started_in_pause=%d finished=%d/%d exit=%d\n",
      p, r, running, early, held, startedIn, finished, n, rc
    ok = held <= 8 && startedIn == 0 && finished == n && rc == 0
    print ok ? "ok" : "FAIL"
    exit ok ? 0 : 1
  }' "$T/lines.txt"
