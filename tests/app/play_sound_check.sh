#!/usr/bin/env bash
# play_sound_check.sh BUILD : the program's sound player (bin/play_sound) plays a sound to its end on SDL's
# disk device: the device receives every sample of the sound, in order, as the ffmpeg tool decodes it to
# 16-bit samples of one or two channels, with silence only around it (the chime, a stereo WAV, an MP3, the
# AAC sound of an MP4, 5.1 AC-3 taken as stereo). Its exit code says why a sound did not play: no sound
# device (1), no sound in the file (2), bad arguments (64).
set -u
B=${1:?usage: play_sound_check.sh BUILD}
player="$B/bin/play_sound"
work=$(mktemp -d /tmp/play-sound-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf 'not a sound\n' >"$work/text.wav"

fail=0
# FILE DRIVER EXIT: one sound played on SDL's driver DRIVER, and the exit code it ends with.
while read -r file driver code; do
  case "$file" in \#*|'') continue ;; esac
  rm -f "$work/device.raw"
  SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE="$work/device.raw" SDL_DISKAUDIODELAY=0 \
    "$player" "$file" >/dev/null 2>"$work/err"
  rc=$?
  [ "$rc" -eq "$code" ] || { echo "$file on $driver: exit code $rc, not $code: $(tail -1 "$work/err")"; fail=1; continue; }
  [ "$code" -eq 0 ] || continue
  channels=$(ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 "$file")
  [ "$channels" -le 2 ] || channels=2
  ffmpeg -nostdin -v error -y -i "$file" -map 0:a:0 -ac "$channels" -f s16le "$work/decoded.raw"
  python3 - "$work/device.raw" "$work/decoded.raw" <<'PY' || { echo "$file: the device did not receive its sound"; fail=1; }
import sys
device, decoded = (open(name, 'rb').read() for name in sys.argv[1:3])
at = device.find(decoded)
sys.exit(0 if at >= 0 and not device[:at].strip(b'\0') and not device[at + len(decoded):].strip(b'\0') else 1)
PY
done <<EOF
$B/bin/sounds/ring001.wav disk 0
$B/fixtures/pcm.wav disk 0
$B/fixtures/tagged.mp3 disk 0
$B/fixtures/av.mp4 disk 0
$B/fixtures/surround.mkv disk 0
$B/bin/sounds/ring001.wav nosuch 1
$work/text.wav disk 2
$work/missing.wav disk 2
EOF

"$player" >/dev/null 2>&1
rc=$?
[ $rc -eq 64 ] || { echo "without a file: exit code $rc, not 64"; fail=1; }
exit $fail
