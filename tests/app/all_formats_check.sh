#!/usr/bin/env bash
# all_formats_check.sh BUILD [SHARD COUNT] : converts the fixture clip into the catalogue formats with
# "ffconv profile convert" and probes each output against tests/app/data/all_formats.tsv (container, first
# video stream and size, first audio stream, sample rate and channels); then converts one choice the
# library refuses and checks that it fails cleanly. The MPEG program stream formats are converted once more,
# each alone, against the ffmpeg tool's muxing of the same job (its buffer underflows, pictures and sound).
# With SHARD and COUNT it converts every COUNT-th format of the catalogue from the SHARD-th on (0-based), so
# that COUNT runs side by side cover the catalogue; shard 0 also checks that the catalogue holds every format
# of the table and the refused choice.
set -u
B=${1:?usage: all_formats_check.sh BUILD [SHARD COUNT]}
shard=${2:-0}
count=${3:-1}
root=$(cd "$(dirname "$0")/../.." && pwd)
ffconv="$B/tools/ffconv"
src="$B/fixtures/src.mkv"
table="$root/tests/app/data/all_formats.tsv"
work=$(mktemp -d /tmp/all-formats-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"

fail=0
# The catalogue's keys in its own order, and this shard's share of them.
all=$("$ffconv" profile convert --all --dry-run --input "$src" --folder "$work/out" 2>/dev/null | sed -n 's/^job task=[0-9]* key=\([0-9]*\) .*/\1/p')
if [ "$shard" -eq 0 ] && [ "$(wc -l <<<"$all")" -ne 161 ]; then
  echo "the catalogue holds $(wc -l <<<"$all") formats, not 161"; fail=1
fi
mine=$(awk -v s="$shard" -v n="$count" '(NR - 1) % n == s' <<<"$all")
keys=()
for key in $mine; do keys+=(--key "$key"); done
expected=$((${#keys[@]} / 2))

"$ffconv" profile convert "${keys[@]}" -j 8 --input "$src" --folder "$work/out" >"$work/log" 2>"$work/err"
rc=$?
if [ $rc -ne 0 ]; then
  echo "ffconv exited with $rc"; cat "$work/err"; fail=1
fi
finished=$(grep -v 'task=-1' "$work/log" | grep -c 'finished=1')
if [ "$finished" -ne "$expected" ]; then
  echo "$finished conversions finished, not $expected:"; grep 'finished=0' "$work/log"; fail=1
fi

# One ffprobe call per output: a line per stream ("codec_name=..|codec_type=video|width=..|height=..")
# and one for the container ("format_name=..").
# field NAME LINE: the value of NAME in one such line.
field() { tr '|' '\n' <<<"$2" | sed -n "s/^$1=//p"; }

programkeys=()
while IFS=$'\t' read -r key ext format vcodec width height acodec rate channels; do
  case "$key" in \#*|'') continue ;; esac
  grep -qx "$key" <<<"$mine" || continue
  name=$(sed -n "s/^job task=[0-9]* key=$key output=\"\\(.*\\)\" vcodec=.*/\\1/p" "$work/log")
  file="$work/out/$name"
  if [ -z "$name" ] || [ ! -f "$file" ]; then echo "$key: no output file '$name'"; fail=1; continue; fi
  case "$name" in *"$ext") ;; *) echo "$key: '$name' does not end in $ext"; fail=1 ;; esac
  info=$(ffprobe -v error -of 'compact=p=0' \
    -show_entries format=format_name:stream=codec_type,codec_name,width,height,sample_rate,channels "$file" 2>/dev/null)
  got=$(field format_name "$(grep -m1 '^format_name=' <<<"$info")")
  [ "$got" = "$format" ] || { echo "$key: format $got, expected $format"; fail=1; }
  line=$(grep -m1 'codec_type=video' <<<"$info")
  got=""; [ -n "$line" ] && got="$(field codec_name "$line")|$(field width "$line")|$(field height "$line")"
  want="$vcodec|$width|$height"; [ "$vcodec" = "-" ] && want=""
  [ "$got" = "$want" ] || { echo "$key: video '$got', expected '$want'"; fail=1; }
  line=$(grep -m1 'codec_type=audio' <<<"$info")
  gotcodec=$(field codec_name "$line"); gotrate=$(field sample_rate "$line"); gotchannels=$(field channels "$line")
  [ "$gotcodec" = "$acodec" ] || { echo "$key: audio codec '$gotcodec', expected '$acodec'"; fail=1; }
  [ "$rate" = "-" ] || [ "$gotrate" = "$rate" ] || { echo "$key: sample rate $gotrate, expected $rate"; fail=1; }
  [ "$channels" = "-" ] || [ "$gotchannels" = "$channels" ] || { echo "$key: $gotchannels channels, expected $channels"; fail=1; }
  [ "$format" != mpeg ] || programkeys+=("$key")
done <"$table"

# The MPEG program streams (DVD, SVCD, VCD and the other MPEG formats) are muxed as the ffmpeg tool muxes them:
# each key converted alone logs no more "buffer underflow" lines than the tool's conversion of the same input
# with the job's settings (none where the tool's logs none), and holds the tool's pictures and sound (the same
# count of sound frames; of pictures, one less where the tool repeats one over the input's stamps).
# programs KEY: the job's conversion and the tool's, each with its own log, and their comparison.
programs() {
  local key=$1 dir="$work/programs/$1" line args=()
  mkdir -p "$dir"
  "$ffconv" profile convert --key "$key" --input "$src" --folder "$dir" >"$dir/log" 2>"$dir/err" ||
    { echo "$key: alone, ffconv exited with $?"; return 1; }
  local job='^job task=0 key=[0-9]+ output="(.*)" vcodec=([^ ]*) .* acodec=([^ ]*) size=([^ ]*) rate=([^ ]*) vbitrate=(-?[0-9]+) abitrate=(-?[0-9]+) samplerate=(-?[0-9]+) channels=(-?[0-9]+) target=([a-z]*) norm=([A-Za-z]*) '
  line=$(grep -m1 '^job ' "$dir/log")
  [[ $line =~ $job ]] || { echo "$key: not a job line: $line"; return 1; }
  local name=${BASH_REMATCH[1]} target=${BASH_REMATCH[10]} norm=${BASH_REMATCH[11],,} vbitrate=${BASH_REMATCH[6]}
  [ -z "$target" ] || { [ "$norm" = auto ] && args+=(-target "$target") || args+=(-target "$norm-$target"); }
  [ -z "${BASH_REMATCH[2]}" ] || args+=(-c:v "${BASH_REMATCH[2]}")
  [ -z "${BASH_REMATCH[4]}" ] || args+=(-s "${BASH_REMATCH[4]/\*/x}")
  [ -z "${BASH_REMATCH[5]}" ] || args+=(-r "${BASH_REMATCH[5]}")
  [ "$vbitrate" -le 0 ] || args+=(-b:v "$vbitrate")
  # A VCD's constant rate is held at the video bitrate chosen.
  [ "$target" != vcd ] || [ "$vbitrate" -le 0 ] || args+=(-maxrate:v "$vbitrate" -minrate:v "$vbitrate")
  [ -z "${BASH_REMATCH[3]}" ] || args+=(-c:a "${BASH_REMATCH[3]}")
  [ "${BASH_REMATCH[7]}" -le 0 ] || args+=(-b:a "${BASH_REMATCH[7]}")
  [ "${BASH_REMATCH[8]}" -le 0 ] || args+=(-ar "${BASH_REMATCH[8]}")
  [ "${BASH_REMATCH[9]}" -le 0 ] || args+=(-ac "${BASH_REMATCH[9]}")
  local tool="$dir/tool.${name##*.}"
  ffmpeg -nostdin -hide_banner -y -i "$src" "${args[@]}" "$tool" >/dev/null 2>"$dir/tool.err" ||
    { echo "$key: the tool does not convert it with ${args[*]}: $(tail -1 "$dir/tool.err")"; return 1; }
  local ours theirs
  ours=$(grep -c 'buffer underflow' "$dir/err") theirs=$(grep -c 'buffer underflow' "$dir/tool.err")
  [ "$ours" -le "$theirs" ] || { echo "$key: $ours buffer underflows logged, the tool's $theirs (${args[*]})"; return 1; }
  count() { ffprobe -v error -select_streams "$1" -count_packets -show_entries stream=nb_read_packets -of default=nw=1:nk=1 "$2"; }
  local pictures sound
  pictures=$(($(count v:0 "$tool") - $(count v:0 "$dir/$name"))) sound=$(($(count a:0 "$tool") - $(count a:0 "$dir/$name")))
  [ "$pictures" -ge 0 ] && [ "$pictures" -le 1 ] && [ "$sound" -eq 0 ] ||
    { echo "$key: the tool's output holds $pictures pictures and $sound sound frames more (${args[*]})"; return 1; }
}
for key in "${programkeys[@]}"; do programs "$key" || fail=1; done

[ "$shard" -eq 0 ] || exit $fail

# h263 at 320x240: the encoder refuses the size. The job ends with the engine's exception, the library's
# reason reaches the log at llError (level 3), and no output file is left.
mkdir "$work/refused"
"$ffconv" profile convert --key 701 --preset-code 100900000504 --input "$src" --folder "$work/refused" \
  >"$work/log" 2>"$work/err"
rc=$?
[ $rc -eq 1 ] || { echo "the refused h263 size exits with $rc, not 1"; fail=1; }
grep -q '^end task=0 finished=0 exception=1 msg="Error while opening encoder' "$work/log" ||
  { echo "no failed end line for the refused h263 size:"; cat "$work/log"; fail=1; }
grep -q '^#[0-9]*\.3: .*The specified picture size of 320x240 is not valid for the H.263 codec\.' "$work/err" ||
  { echo "the library's picture-size message is not logged:"; cat "$work/err"; fail=1; }
[ -z "$(ls -A "$work/refused")" ] || { echo "the refused job left files:"; ls "$work/refused"; fail=1; }
exit $fail
