#!/usr/bin/env bash
# profile_driver_check.sh BUILD : "ffconv profile" prints the presets of a format and builds catalogue jobs.
set -u
ffconv="${1:?usage: profile_driver_check.sh BUILD}/tools/ffconv"
work=$(mktemp -d /tmp/profile-driver-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail=0
expect() {  # expect OUTPUT LINE: the output holds the line
  grep -qxF -- "$2" <<<"$1" || { echo "missing: $2"; echo "in:"; echo "$1"; fail=1; }
}

out=$("$ffconv" profile presets --group-pos 17 --format-pos 0)
expect "$out" 'key=200 category=1800 presetcode=000010000004'
expect "$out" 'bsSkinComboBox1 index=0 count=1 enabled=0 text="该格式无视频"'
expect "$out" 'bsSkinComboBox3 index=10 count=17 enabled=1 text="128 kbps"'
expect "$out" 'bsSkinComboBox10 index=4 count=6 enabled=1 text="44100"'
expect "$out" 'readback FrameSize="" FrameRate="" VideoBitrate=-1000 AudioSampleRate="44100" AudioBitrate=128000 FrameAspectRatio=""'

out=$("$ffconv" profile presets --group-pos 5 --format-pos 8)
expect "$out" 'bsSkinComboBox3 index=4 count=8 enabled=1 text="7.4 kbps"'

# The legacy settings dialog's presets: its 3GP formats with AMR audio offer other audio bitrates.
out=$("$ffconv" profile presets --variant legacy --group-pos 6 --format-pos 2)
grep -q '^key=702 category=702 ' <<<"$out" || { echo "legacy 702: wrong key line:"; echo "$out"; fail=1; }
expect "$out" 'bsSkinComboBox3 index=5 count=6 enabled=1 text="12 kbps"'
out=$("$ffconv" profile presets --variant legacy --group-pos 6 --format-pos 8)
grep -q '^key=708 ' <<<"$out" || { echo "legacy 708: wrong key line:"; echo "$out"; fail=1; }
expect "$out" 'bsSkinComboBox3 index=4 count=8 enabled=1 text="7.4 kbps"'
expect "$out" 'bsSkinComboBox1 index=0 count=1 enabled=0 text="该格式无视频"'
[ "$("$ffconv" profile presets --variant main --group-pos 5 --format-pos 2 | head -1)" = \
  "$("$ffconv" profile presets --group-pos 5 --format-pos 2 | head -1)" ] || { echo "main is not the default variant"; fail=1; }
"$ffconv" profile presets --variant other --group-pos 0 --format-pos 0 >/dev/null 2>&1
[ $? -eq 3 ] || { echo "an unknown variant is not refused as an argument"; fail=1; }

# Jobs as a freshly added row stands: the format's settings with the option combos' values (their
# defaults, or the positions of the preset code), named with the extension the format shows.
job() { "$ffconv" profile convert --dry-run "$@" --input /clips/src.mkv --folder "$work" 2>/dev/null; }
expect "$(job --key 409)" 'job task=0 key=409 output="src.mp4" vcodec=libx264 preset=libx264-default tag= acodec=aac size=640*480 rate=25.00 vbitrate=1200000 abitrate=128000 samplerate=48000 channels=2 target= norm=auto novideo=0'
expect "$(job --key 909)" 'job task=0 key=909 output="src.avi" vcodec=msmpeg4v2 preset= tag= acodec=libmp3lame size=1280*720 rate=30.00 vbitrate=1800000 abitrate=128000 samplerate=48000 channels=2 target= norm=auto novideo=0'
expect "$(job --key 701 --preset-code 100900000504)" 'job task=0 key=701 output="src.3gp" vcodec=h263 preset= tag= acodec=aac size=320*240 rate=12 vbitrate=128000 abitrate=48000 samplerate=32000 channels=2 target= norm=auto novideo=0'
out=$(job --key 300 --key 301)
grep -q 'task=0 key=300 output="src.avi"' <<<"$out" && grep -q 'task=1 key=301 output="src_1.avi"' <<<"$out" ||
  { echo "300 and 301 do not get two names:"; echo "$out"; fail=1; }
: >"$work/src.avi"
grep -q 'output="src_1.avi"' <<<"$(job --key 300)" || { echo "an existing file does not count"; fail=1; }
grep -q 'output="src.avi"' <<<"$(job --key 300 --overwrite)" || { echo "--overwrite is not honoured"; fail=1; }
[ "$(job --all | grep -c '^job ')" -eq 161 ] || { echo "--all does not give 161 jobs"; fail=1; }

# Bad arguments end with the runner's usage code.
job --key 701 --preset-code 999999999999 >/dev/null
[ $? -eq 3 ] || { echo "a preset code outside the lists is not refused as an argument"; fail=1; }
job --key 115 >/dev/null
[ $? -eq 3 ] || { echo "a key without format is not refused as an argument"; fail=1; }

# Each adaptation of a job reaches the engine's log on standard error at llInfo (level 5), once.
err=$("$ffconv" profile convert --dry-run --key 1305 --input /clips/src.mkv --folder "$work" 2>&1 >/dev/null)
[ "$(grep -c '^#[0-9]*\.5: task 0 key 1305: Audio encoder libfaac replaced by aac$' <<<"$err")" -eq 1 ] &&
  [ "$(grep -c '^#[0-9]*\.5: task 0 key 1305: Video tag DX50 dropped for .mp4 output$' <<<"$err")" -eq 1 ] ||
  { echo "the adaptations of 1305 are not logged once each:"; echo "$err"; fail=1; }
exit $fail
