#!/usr/bin/env bash
# writes_vs_ffmpeg.sh [FFCONV] : the write calls an output is written with, the engine's catalogue conversion
# (`ffconv profile convert --key KEY`) against the ffmpeg tool with the same container, codecs, rates and
# sizes, of one 20 s 640x360 clip (made on each run). Counts with strace the write calls (write, pwrite64,
# writev, pwritev) on the output file alone and prints per key the calls, the output's size, the calls per
# MB of output and their ratio to the tool's.
# Goal: at most 64 calls per MB (one call per 16 kB or fewer); the tool writes in 256 kB blocks (about 4
# calls per MB, and a few more where its muxer seeks back to finish a header).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
FFCONV=${1:-$root/build/release/tools/ffconv}
[ -x "$FFCONV" ] || { echo "writes_vs_ffmpeg.sh: no engine driver at $FFCONV (build it with scripts/build.sh release)" >&2; exit 2; }
command -v strace >/dev/null || { echo "writes_vs_ffmpeg.sh: strace is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
T=$(mktemp -d /tmp/writesbench-XXXXXX)
trap 'rm -rf "$T"' EXIT

ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=20 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -c:a aac -ac 2 "$T/clip.mp4"

# key | output extension | the tool's options for what the key makes
cases=(
  "101|mp4|-c:v mpeg4 -b:v 768k -r 25 -c:a libmp3lame -b:a 128k -ar 44100 -ac 2"
  "100|avi|-c:v mpeg4 -tag:v XVID -b:v 816k -r 25 -c:a libmp3lame -b:a 128k -ar 44100 -ac 2"
  "105|mkv|-c:v mpeg4 -b:v 1200k -r 29.97 -c:a libmp3lame -b:a 128k -ar 44100 -ac 2"
  "110|wmv|-c:v wmv2 -b:v 600k -r 25 -c:a wmav2 -b:a 128k -ar 44100 -ac 2"
  "1200|flv|-b:v 816k -r 25 -c:a libmp3lame -b:a 128k -ar 22050 -ac 2"
  "106|mpg|-c:v mpeg1video -s 320x240 -b:v 816k -r 25 -b:a 128k -ar 44100 -ac 2"
  "200|mp3|-vn -c:a libmp3lame -b:a 128k -ar 44100 -ac 2"
)

# The write calls on files under folder $1 in the strace output $2 (-y names each descriptor's file).
writes() { grep -cE "^[0-9]+ +(write|pwrite64|writev|pwritev)\([0-9]+<$1/" "$2" || true; }
TRACE=(strace -f -y -qq -e trace=write,pwrite64,writev,pwritev)

printf "%-5s %-4s %22s %22s %8s\n" key ext "ours calls/MB" "tool calls/MB" ratio
for c in "${cases[@]}"; do
  IFS='|' read -r key ext topts <<<"$c"
  rm -rf "$T/e" "$T/t"; mkdir -p "$T/e" "$T/t"
  "${TRACE[@]}" -o "$T/e.trace" "$FFCONV" profile convert --key "$key" --input "$T/clip.mp4" --folder "$T/e" \
    >/dev/null 2>&1 || { echo "$key: the engine's conversion failed" >&2; continue; }
  # shellcheck disable=SC2086
  "${TRACE[@]}" -o "$T/t.trace" ffmpeg -nostdin -loglevel error -y -i "$T/clip.mp4" $topts "$T/t/clip.$ext" \
    || { echo "$key: the tool's conversion failed" >&2; continue; }
  ecalls=$(writes "$T/e" "$T/e.trace"); tcalls=$(writes "$T/t" "$T/t.trace")
  esize=$(stat -c %s "$T/e"/*); tsize=$(stat -c %s "$T/t/clip.$ext")
  awk -v k="$key" -v x="$ext" -v ec="$ecalls" -v tc="$tcalls" -v es="$esize" -v ts="$tsize" \
    'BEGIN { em = es / 1048576; tm = ts / 1048576; epm = ec / em; tpm = tc / tm
             printf "%-5s %-4s %5d/%6.2fMB %6.1f %5d/%6.2fMB %6.1f %8.2f\n", k, x, ec, em, epm, tc, tm, tpm, (tpm > 0 ? epm / tpm : 0) }'
done
