#!/usr/bin/env bash
# all_formats_check.sh BUILD : converts the fixture clip into every catalogue format with
# "ffconv profile convert --all" and probes each output against tests/app/data/all_formats.tsv
# (container, first video stream and size, first audio stream, sample rate and channels).
# Exits 77 (skipped) while the driver cannot run conversions.
set -u
B=${1:?usage: all_formats_check.sh BUILD}
root=$(cd "$(dirname "$0")/../.." && pwd)
ffconv="$B/tools/ffconv"
src="$B/fixtures/src.mkv"
table="$root/tests/app/data/all_formats.tsv"
work=$(mktemp -d /tmp/all-formats-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"

"$ffconv" profile convert --all -j 8 --input "$src" --folder "$work/out" >"$work/log" 2>"$work/err"
rc=$?
if [ $rc -eq 3 ]; then
  echo "skipped: $(cat "$work/err")"
  exit 77
fi
fail=0
if [ $rc -ne 0 ]; then
  echo "ffconv exited with $rc"; cat "$work/err"; fail=1
fi
finished=$(grep -v 'task=-1' "$work/log" | grep -c 'finished=1')
if [ "$finished" -ne 161 ]; then
  echo "$finished conversions finished, not 161:"; grep 'finished=0' "$work/log"; fail=1
fi

# The first line of ffprobe's answer, fields separated by "|" (format names hold commas).
probe() { ffprobe -v error "$@" -of 'csv=p=0:s=|' 2>/dev/null | head -n 1 | sed 's/|*$//'; }

while IFS=$'\t' read -r key ext format vcodec width height acodec rate channels; do
  case "$key" in \#*|'') continue ;; esac
  name=$(sed -n "s/^job task=[0-9]* key=$key output=\"\\(.*\\)\" vcodec=.*/\\1/p" "$work/log")
  file="$work/out/$name"
  if [ -z "$name" ] || [ ! -f "$file" ]; then echo "$key: no output file '$name'"; fail=1; continue; fi
  case "$name" in *"$ext") ;; *) echo "$key: '$name' does not end in $ext"; fail=1 ;; esac
  got=$(probe -show_entries format=format_name "$file")
  [ "$got" = "$format" ] || { echo "$key: format $got, expected $format"; fail=1; }
  got=$(probe -select_streams v:0 -show_entries stream=codec_name,width,height "$file")
  want="$vcodec|$width|$height"; [ "$vcodec" = "-" ] && want=""
  [ "$got" = "$want" ] || { echo "$key: video '$got', expected '$want'"; fail=1; }
  got=$(probe -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels "$file")
  IFS="|" read -r gotcodec gotrate gotchannels <<<"$got"
  [ "$gotcodec" = "$acodec" ] || { echo "$key: audio codec '$gotcodec', expected '$acodec'"; fail=1; }
  [ "$rate" = "-" ] || [ "$gotrate" = "$rate" ] || { echo "$key: sample rate $gotrate, expected $rate"; fail=1; }
  [ "$channels" = "-" ] || [ "$gotchannels" = "$channels" ] || { echo "$key: $gotchannels channels, expected $channels"; fail=1; }
done <"$table"
exit $fail
