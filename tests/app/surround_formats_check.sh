#!/usr/bin/env bash
# surround_formats_check.sh BUILD FIXTURE : converts a surround fixture (surround51.wav, surround71.wav) into
# every catalogue format with "ffconv profile convert --all" and compares each output with the ffmpeg tool's
# conversion of the same input to the same target (the job's target and norm, audio codec, bitrate, sample
# rate and channel count; the container by the output's extension): the audio stream's codec, channels,
# sample rate and packet count, and the duration. Where a format keeps the source's channels and its
# encoder does not take them, the engine takes the layout the tool takes, and its log says which.
set -u
B=${1:?usage: surround_formats_check.sh BUILD FIXTURE}
fixture=${2:?usage: surround_formats_check.sh BUILD FIXTURE}
ffconv="$B/tools/ffconv"
src="$B/fixtures/$fixture"
work=$(mktemp -d /tmp/surround-formats-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out" "$work/tool"

fail=0
"$ffconv" profile convert --all -j 4 --input "$src" --folder "$work/out" >"$work/log" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || { echo "ffconv exited with $rc"; grep 'finished=0' "$work/log"; fail=1; }
jobs=$(grep -c '^job ' "$work/log")
[ "$jobs" -eq 161 ] || { echo "$jobs jobs, not 161"; fail=1; }
finished=$(grep -v 'task=-1' "$work/log" | grep -c 'finished=1')
[ "$finished" -eq "$jobs" ] || { echo "$finished of $jobs conversions finished"; fail=1; }

# The channel layouts chosen for the encoders that do not take the source's (DVD and RealMedia: ac3; SVCD:
# mp2), each named in the log at llWarning (level 4).
case $fixture in
  surround51.wav) choices="Channel layout 5.1 taken as stereo: encoder 'mp2' does not support it" ;;
  surround71.wav) choices="Channel layout 7.1 taken as 5.1(side): encoder 'ac3' does not support it
Channel layout 7.1 taken as stereo: encoder 'mp2' does not support it" ;;
  *) echo "no choices known for $fixture"; exit 1 ;;
esac
logged=$(sed -n 's/^#[0-9]*\.4: \(Channel layout .*\)/\1/p' "$work/err" | sort -u)
[ "$logged" = "$choices" ] || { echo "the layouts chosen are logged as:"; echo "$logged"; echo "not:"; echo "$choices"; fail=1; }

# The tool's arguments for each job, and one conversion by the tool for each set of arguments and container
# (many formats share them). One run of the tool writes the outputs of every set without a target (each
# output with its own options); a set with a target has a run of its own (a target sets defaults beyond
# its output).
declare -A jobargs toolfile
shared=()
files=()
job='^job task=[0-9]+ key=([0-9]+) output="(.*)" vcodec=.* acodec=([^ ]*) .* abitrate=(-?[0-9]+) samplerate=(-?[0-9]+) channels=(-?[0-9]+) target=([a-z]*) norm=([A-Za-z]*) '
while read -r line; do
  [[ $line =~ $job ]] || { echo "not a job line: $line"; fail=1; continue; }
  name=${BASH_REMATCH[2]} acodec=${BASH_REMATCH[3]} target=${BASH_REMATCH[7]} norm=${BASH_REMATCH[8],,}
  args=()
  [ "$norm" = auto ] || target=$norm-$target
  [ -z "${BASH_REMATCH[7]}" ] || args+=(-target "$target")
  [ -z "$acodec" ] || args+=(-c:a "$acodec")
  [ "${BASH_REMATCH[4]}" -le 0 ] || args+=(-b:a "${BASH_REMATCH[4]}")
  [ "${BASH_REMATCH[5]}" -le 0 ] || args+=(-ar "${BASH_REMATCH[5]}")
  [ "${BASH_REMATCH[6]}" -le 0 ] || args+=(-ac "${BASH_REMATCH[6]}")
  jobargs[$name]="${BASH_REMATCH[1]} ${args[*]}"
  files+=("$work/out/$name")
  set="${args[*]} .${name##*.}"
  [ -z "${toolfile[$set]:-}" ] || continue
  toolfile[$set]="$work/tool/$name"
  files+=("$work/tool/$name")
  if [ -z "${BASH_REMATCH[7]}" ]; then
    shared+=("${args[@]}" "$work/tool/$name")
  elif ! ffmpeg -nostdin -v error -y -i "$src" "${args[@]}" "$work/tool/$name" 2>"$work/tool.err"; then
    echo "${jobargs[$name]}: the tool does not convert it: $(head -3 "$work/tool.err")"; fail=1
  fi
done < <(grep '^job ' "$work/log")
ffmpeg -nostdin -v error -y -i "$src" "${shared[@]}" 2>"$work/tool.err" ||
  { echo "the tool does not convert the jobs without a target: $(head -3 "$work/tool.err")"; fail=1; }
# Each output's first audio stream (codec, sample rate, channels, packets) and duration into FILE.probe,
# six at a time.
printf '%s\0' "${files[@]}" | xargs -0 -P 6 -n 1 sh -c 'ffprobe -v error -select_streams a:0 -count_packets \
  -show_entries stream=codec_name,sample_rate,channels,nb_read_packets:format=duration -of csv=p=0 "$1" >"$1.probe" 2>&1' sh

# Each job's output against the tool's for its arguments: the audio stream exactly, the duration within one
# sample of its rate (in microseconds, rounded up): the containers' durations are whole samples, but that of
# a raw ADTS stream is estimated from its size.
for name in "${!jobargs[@]}"; do
  args=${jobargs[$name]#* }
  got=$(<"$work/out/$name.probe") want=$(<"${toolfile["$args .${name##*.}"]}.probe")
  a=${got##*$'\n'} b=${want##*$'\n'}
  [[ $a =~ ^[0-9]+\.[0-9]{6}$ && $b =~ ^[0-9]+\.[0-9]{6}$ ]] && d=$((10#${a/./} - 10#${b/./})) || d=1000000
  rate=$(cut -d, -f2 <<<"${want%%$'\n'*}")
  [[ $rate =~ ^[1-9][0-9]*$ ]] && sample=$(((1000000 + rate - 1) / rate)) || sample=0
  if [ "${got%%$'\n'*}" != "${want%%$'\n'*}" ] || [ "${d#-}" -gt "$sample" ]; then
    echo "${jobargs[$name]} $name: ${got//$'\n'/ } - the tool's: ${want//$'\n'/ }"; fail=1
  fi
done
exit $fail
