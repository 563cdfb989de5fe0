#!/usr/bin/env bash
# damaged_media_fuzz.sh [--build DIR] [--fixtures DIR] [--first F] [--runs N] [--seed S] [--jobs J] [--keep DIR]
# The engine against seeded mutants of its test media: bit flips, cuts, junk, and damaged time stamps of the
# MPEG-TS and MPEG-PS fixtures (media_mutant makes them). Mutant r (F <= r < F+N) is made from the seed and r
# alone: its fixture, its kind of damage and its target (MP4 with H.264 and AAC, AVI with MPEG-4 and MP3,
# MPEG-PS with MPEG-2 and MP2) follow from r, so one failing mutant is run again with --first r --runs 1.
# Each mutant is converted by "ffconv convert" and by the ffmpeg tool with the same codecs. A run fails when
#   crash      the driver ended by a signal
#   slow       it took over 60 s (it is killed at 120 s)
#   undecoded  it reported the output finished and the output does not decode (ffmpeg -f null fails)
#   empty      it reported the output finished and a video, audio or subtitle stream of the output holds no
#              packet (an MP4's chapter track reads as one without packets)
#   long       its finished output is more than 2 s longer than the tool's output of the same mutant (than
#              the tool's output of the undamaged fixture where the tool failed, ran over 60 s or wrote nothing)
#   left       it did not finish and left a file under the output's name
#   lost       the tool wrote a video or audio stream with packets that the driver's finished output lacks,
#              or the driver failed because nothing was written to a stream of that kind
# Prints one line per failing mutant, then the counts; exit 1 when any run failed. Runs in the release build
# (build/release) by default: a benchmark-like check that may run long, never a test.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
B=$root/build/release F= FIRST=0 RUNS=2000 SEED=1 JOBS=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 )) KEEP=
while [ $# -gt 0 ]; do
  case $1 in
    --build) B=$2 ;; --fixtures) F=$2 ;; --first) FIRST=$2 ;; --runs) RUNS=$2 ;; --seed) SEED=$2 ;;
    --jobs) JOBS=$2 ;; --keep) KEEP=$2 ;;
    *) echo "usage: damaged_media_fuzz.sh [--build DIR] [--fixtures DIR] [--first F] [--runs N] [--seed S] [--jobs J] [--keep DIR]" >&2
       exit 2 ;;
  esac
  shift 2
done
F=${F:-$B/fixtures}
export FFCONV=$B/tools/ffconv MUTANT=$B/tests/media/fuzz/media_mutant F SEED KEEP
for p in "$FFCONV" "$MUTANT"; do
  [ -x "$p" ] || { echo "damaged_media_fuzz.sh: no $p (build it with scripts/build.sh release)" >&2; exit 2; }
done
sh "$root/scripts/make-fixtures.sh" "$F" || exit 2
export T=$(mktemp -d /tmp/mediafuzz-XXXXXX)
trap 'rm -rf "$T"' EXIT
[ -n "$KEEP" ] && mkdir -p "$KEEP"

# The fixtures with media in them (the one-minute clip aside), MPEG-TS and MPEG-PS ones first.
export FIXTURES="clip3.ts clip3.vob programs.ts sizechange.ts ntsc.mpg in.mpg interlaced.mpg av.mp4 av_g25.mp4 film.avi
  tagged.mp3 pcm.wav surround.mkv mono8k.wav subs.mkv chapters.mkv many.mkv part0.avi late_audio.avi small.avi
  clip2.avi clip2.mp4 clip2.mkv clip10.avi src.mkv xvid.avi in.flv in.wmv in.3gp in.ogv ms.avi in.rm in.dv"
# extension | engine options | tool options
export TARGETS="mp4|vcodec=libx264 preset=ultrafast acodec=aac|-c:v libx264 -preset ultrafast -c:a aac
avi|vcodec=mpeg4 acodec=libmp3lame|-c:v mpeg4 -c:a libmp3lame
mpg|vcodec=mpeg2video acodec=mp2|-c:v mpeg2video -c:a mp2"

# One look at a file: a line "type,packets" for each stream, then its duration (nothing for a missing file).
# ffprobe counts the packets of a stream that has none as N/A: that is 0 here.
probe() {
  [ -s "$1" ] || return
  ffprobe -v error -count_packets -show_entries stream=codec_type,nb_read_packets:format=duration -of csv=p=0 "$1" 2>/dev/null |
    sed 's|,N/A$|,0|'
}

# The duration in a probe's lines (0 when there is none).
duration() {
  awk -F, 'NF == 1 && /^[0-9.]+$/ {print; found=1} END {if (!found) print 0}' <<<"$1"
}

# The kinds of the video and audio streams in a probe's lines that hold packets.
streams() {
  awk -F, '($1 == "video" || $1 == "audio") && $2 > 0 {print $1}' <<<"$1" | sort -u | tr '\n' ' '
}

# The length of a fixture's content: of the tool's output of the undamaged fixture for the target (the probed
# duration of sizechange.ts, two clips one after the other with the same stamps, is half its content), else
# the probed duration. Made once per fixture and target.
reference() {
  local fixture=$1 ext=$2 topts=$3 ref=$T/ref-$1.$2
  if [ ! -s "$ref" ]; then
    # shellcheck disable=SC2086
    timeout -k 5 60 ffmpeg -nostdin -hide_banner -loglevel quiet -y -i "$F/$fixture" -sn -dn $topts "$ref.$$.$ext" \
      </dev/null 2>/dev/null
    local d
    d=$(duration "$(probe "$ref.$$.$ext")")
    [ "$d" = 0 ] && d=$(duration "$(probe "$F/$fixture")")
    echo "$d" >"$ref.$$" && mv "$ref.$$" "$ref"
    rm -f "$ref.$$.$ext"
  fi
  cat "$ref"
}

# One mutant: prints "r verdict fixture kind target | what | exit secs ours tool".
one() {
  local r=$1 w=$T/$1
  mkdir -p "$w"
  local -a fx=($FIXTURES) tg
  mapfile -t tg <<<"$TARGETS"
  local n=${#fx[@]} fixture=${fx[$((r % ${#fx[@]}))]} kinds round=$((r / ${#fx[@]}))
  case $fixture in *.ts|*.mpg|*.vob) kinds=(stamps flip cut junk stamps) ;; *) kinds=(flip cut junk) ;; esac
  local kind=${kinds[$((round % ${#kinds[@]}))]}
  IFS='|' read -r ext eopts topts <<<"${tg[$(( (round / ${#kinds[@]} + r) % ${#tg[@]} ))]}"
  local in=$w/in.${fixture##*.}
  local what
  what=$("$MUTANT" "$F/$fixture" "$kind" "$((SEED * 1000000 + r))" "$in") || { echo "$r error $fixture $kind $ext | mutant"; return; }
  local -a args=()
  for o in $eopts; do args+=(--opt "$o"); done
  local start end code secs
  start=$(date +%s.%N)
  timeout -k 5 120 "$FFCONV" convert -i "$in" -o "$w/o.$ext" "${args[@]}" >"$w/log" 2>&1 </dev/null
  code=$?
  end=$(date +%s.%N)
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')
  # shellcheck disable=SC2086
  timeout -k 5 60 ffmpeg -nostdin -hide_banner -loglevel quiet -y -i "$in" -sn -dn $topts "$w/t.$ext" </dev/null 2>/dev/null
  local tcode=$?
  local verdict=ok ours=- tool=-
  local tinfo= oinfo
  [ $tcode = 0 ] && tinfo=$(probe "$w/t.$ext") && tool=$(duration "$tinfo")
  [ "$tool" = - ] || [ "$tool" = 0 ] && tool=ref:$(reference "$fixture" "$ext" "$topts")
  if [ $code = 124 ] || [ $code = 137 ]; then
    verdict=slow
  elif [ $code -gt 128 ]; then
    verdict=crash
  elif awk -v s="$secs" 'BEGIN {exit !(s > 60)}'; then
    verdict=slow
  elif [ $code = 0 ] && grep -q '^end task=0 finished=1' "$w/log"; then
    oinfo=$(probe "$w/o.$ext")
    ours=$(duration "$oinfo")
    if ! ffmpeg -nostdin -v error -i "$w/o.$ext" -f null - >/dev/null 2>"$w/decode" </dev/null; then
      verdict=undecoded
    elif awk -F, 'NF == 2 && $1 ~ /^(video|audio|subtitle)$/ && $2 == 0 {empty=1} END {exit !empty}' <<<"$oinfo"; then
      verdict=empty
    elif awk -v a="$ours" -v b="${tool#ref:}" 'BEGIN {exit !(a > b + 2)}'; then
      verdict=long
    else
      local have
      have=$(streams "$oinfo")
      for type in $(streams "$tinfo"); do
        [[ " $have " == *" $type "* ]] || verdict=lost
      done
    fi
  elif [ -e "$w/o.$ext" ]; then
    verdict=left
  else
    for type in $(streams "$tinfo"); do
      grep -q "no packet of any stream\|Nothing was written to stream #[0-9.]* (${type^})" "$w/log" && verdict=lost
    done
  fi
  echo "$r $verdict $fixture $kind $ext | $what | exit=$code $(grep -o "finished=[01]" "$w/log" | head -1) ${secs}s ours=$ours tool=$tool"
  if [ -n "$KEEP" ] && [ $verdict != ok ]; then
    cp "$in" "$KEEP/$r-$fixture"
    cp "$w/log" "$KEEP/$r.log"
  fi
  rm -rf "$w"
}
export -f one probe duration streams reference

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $JOBS at once, runs $FIRST...$((FIRST + RUNS - 1)) of seed $SEED"
seq "$FIRST" $((FIRST + RUNS - 1)) | xargs -P "$JOBS" -I{} bash -c 'one {}' >"$T/results"
sort -n "$T/results" | grep -v '^[0-9]* ok ' 
[ -n "$KEEP" ] && sort -n "$T/results" >"$KEEP/results"
awk '{count[$2]++; total++; if ($0 ~ / finished=1 /) fin++}
     END {printf "runs=%d", total; for (v in count) printf " %s=%d", v, count[v]; printf " finished=%d\n", fin}' "$T/results"
! grep -qv '^[0-9]* ok ' "$T/results"
