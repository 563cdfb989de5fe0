#!/usr/bin/env bash
# probe_driver_check.sh BUILD : runs "ffconv libs" and "ffconv probe" of BUILD against its fixtures (and devices
# named like media files).
set -uo pipefail
B=$(cd "${1:?usage: probe_driver_check.sh BUILD}" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/../driver_check_common.sh"
expect_line() { grep -qxF -- "$2" <<<"$1" || fail "missing line '$2'"; }

# Library sets from the system, in load order; nothing of them is linked.
out=$("$ffconv" libs --set converter) || fail "libs --set converter exited $?"
expect_line "$out" "set converter loaded=1"
order=$(grep -E '^[a-z]+ lib' <<<"$out" | awk '{ print $1 " " $2 " " substr($3, 1, index($3, ".")) }' | tr '\n' ';')
[ "$order" = "avutil libavutil.so.57 57.;swresample libswresample.so.4 4.;swscale libswscale.so.6 6.;avcodec libavcodec.so.59 59.;avformat libavformat.so.59 59.;postproc libpostproc.so.56 56.;avfilter libavfilter.so.8 8.;" ] ||
  fail "library lines: $order"
out=$("$ffconv" libs --set player) || fail "libs --set player exited $?"
grep -q '^SDL-1.2 libSDL-1.2.so.0 1.2.15 ' <<<"$out" || fail "no SDL line"
[ "$(ldd "$ffconv" | grep -cE 'libav|libsw|libSDL')" = 0 ] || fail "the driver links a media library"

# A folder with the system's libraries and a stub avfilter: the probe's set loads, the converter's does not.
mkdir "$T/LibAV"
for f in libavutil.so.57 libswresample.so.4 libswscale.so.6 libavcodec.so.59 libavformat.so.59 libpostproc.so.56; do
  ln -s "/usr/lib/x86_64-linux-gnu/$f" "$T/LibAV/$f"
done
echo 'int x;' | gcc -shared -x c - -o "$T/LibAV/libavfilter.so.8"
out=$("$ffconv" libs --libdir "$T/LibAV" --set probe --set converter 2>"$T/err")
[ $? = 1 ] || fail "stub folder: exit code"
grep -qE '^Load function avfilter_[a-z_]+@libavfilter\.so\.8 error: ' "$T/err" || fail "stub folder: $(cat "$T/err")"
grep -q "^avcodec libavcodec.so.59 [0-9.]* $T/LibAV/libavcodec.so.59\$" <<<"$out" || fail "avcodec not from the folder"
[ "$(tail -2 <<<"$out" | tr '\n' ';')" = "set probe loaded=1;set converter loaded=0;" ] || fail "closing status lines"

# The report of the fixtures.
out=$("$ffconv" probe "$F/av.mp4") || fail "probe av.mp4 exited $?"
expect_line "$out" "Format Name: mov,mp4,m4a,3gp,3g2,mj2"
expect_line "$out" "Duration: 00:00:05.000"
expect_line "$out" "StartTime: 0.000000"
rate=$(ffprobe -v error -show_entries format=bit_rate -of csv=p=0 "$F/av.mp4")
expect_line "$out" "Bit Rate: $((rate / 1000)) kb/s"
grep -q '^Stream #0\[0x1\](und), 1/12800: Video: h264' <<<"$out" || fail "video stream line"
grep -q '^Stream #1\[0x2\](und), 1/44100: Audio: aac' <<<"$out" || fail "audio stream line"
grep -q $'\r' <<<"$out" && fail "CR in the driver's output"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$F/av.mp4")
expect_line "$("$ffconv" probe --records "$F/av.mp4")" "Duration=$(awk -v d="$duration" 'BEGIN { printf "%d", d * 1000000 }')"
expect_line "$("$ffconv" probe "$F/tagged.mp3")" "  title           : T1"
out=$("$ffconv" probe "$F/programs.ts")
expect_line "$out" "Program 1 FFmpeg@A"
expect_line "$out" "Program 2 FFmpeg@B"
[ "$("$ffconv" probe "$F/many.mkv" | grep -c '^Stream #')" = 25 ] || fail "many.mkv stream lines"

# Names of every kind, each shown as given.
q="$T/测试 视频 it's \"q\".mp4"
cp "$F/av.mp4" "$q"; cp "$F/av.mp4" "$T/a:b.mp4"; cp "$F/av.mp4" "$T/http:x.mp4"; cp "$F/av.mp4" "$T/-lead.mp4"
out=$("$ffconv" probe "$q" "$T/a:b.mp4") || fail "odd names exited $?"
expect_line "$out" "File Name: $q"
expect_line "$out" "File Name: $T/a:b.mp4"
expect_line "$(cd "$T" && "$ffconv" probe http:x.mp4)" "File Name: http:x.mp4"
expect_line "$(cd "$T" && "$ffconv" probe -- -lead.mp4)" "File Name: -lead.mp4"

# Failures: the probe's text on standard error, exit code 1.
check_error() {
  local text
  text=$("$ffconv" probe "$@" 2>&1 >/dev/null)
  local code=$?
  [ $code = 1 ] || fail "probe $*: exit code $code"
  echo "$text"
}
[ "$(check_error "$T/none.mp4")" = "$T/none.mp4: No such file or directory" ] || fail "missing file"
[ "$(check_error "$F/text.mp4")" = "$F/text.mp4: Invalid data found when processing input" ] || fail "text file"
[ "$(check_error "$F/empty.mp4")" = "$F/empty.mp4: Invalid data found when processing input" ] || fail "empty file"
[ "$(check_error "$T")" = "$T: Is a directory" ] || fail "folder"
[ "$(check_error --format nosuch "$F/av.mp4")" = "Unknown input format: nosuch" ] || fail "unknown format"
"$ffconv" probe >/dev/null 2>&1; [ $? = 3 ] || fail "usage error exit code"

# Devices named like media files give data without end and nothing usable in it: the probe and a
# conversion end with that reason (the deadline is one only a hang reaches).
for dev in zero.mp4 zero.mp3 urandom.mp4; do
  ln -s "/dev/${dev%%.*}" "$T/$dev"
  text=$(timeout 900 "$ffconv" probe "$T/$dev" 2>&1 >/dev/null)
  code=$?
  [ $code = 1 ] || fail "probe $dev: exit code $code"
  [ "$(tail -n 1 <<<"$text")" = "$T/$dev: Nothing usable was found in the data read from it" ] || fail "probe $dev: $text"
done
for dev in zero.mp4 zero.mp3; do
  text=$(timeout 900 "$ffconv" convert -i "$T/$dev" -o "$T/from-$dev.mp4" 2>&1 >/dev/null)
  code=$?
  [ $code = 1 ] || fail "convert $dev: exit code $code"
  [ "$(tail -n 1 <<<"$text")" = "$T/$dev: Nothing usable was found in the data read from it" ] || fail "convert $dev: $text"
  [ ! -e "$T/from-$dev.mp4" ] || fail "convert $dev: an output was left"
done

# A FIFO that no writer opens, and one whose writer gives nothing: the probe gives up once no data has
# come for its wait limit (ten seconds), with that reason, instead of waiting for ever; the other files of
# the call are probed all the same. A FIFO fed a whole file is probed as the file. (The deadline is one only
# a hang reaches; the two silent ones run side by side.)
mkfifo "$T/nowriter.mpg" "$T/silent.mpg" "$T/fed.mpg"
sleep 600 >"$T/silent.mpg" &
holder=$!
timeout 300 "$ffconv" probe "$T/nowriter.mpg" "$F/av.mp4" >"$T/nowriter.out" 2>"$T/nowriter.err" &
nowriter=$!
timeout 300 "$ffconv" probe "$T/silent.mpg" >/dev/null 2>"$T/silent.err"
code=$?
kill $holder 2>/dev/null
wait $holder 2>/dev/null
[ $code = 1 ] || fail "FIFO with a silent writer: exit code $code"
expect_line "$(cat "$T/silent.err")" "$T/silent.mpg: No data came from it (a FIFO without a writer, or an input with nothing to read)"
wait $nowriter
code=$?
[ $code = 1 ] || fail "FIFO without a writer: exit code $code"
expect_line "$(cat "$T/nowriter.err")" "$T/nowriter.mpg: No data came from it (a FIFO without a writer, or an input with nothing to read)"
expect_line "$(cat "$T/nowriter.out")" "Format Name: mov,mp4,m4a,3gp,3g2,mj2"
(cat "$F/in.mpg" >"$T/fed.mpg") 2>/dev/null &
feeder=$!
out=$(timeout 300 "$ffconv" probe "$T/fed.mpg") || fail "FIFO fed a file: exit code $?"
expect_line "$out" "Format Name: mpeg"
kill $feeder 2>/dev/null
wait $feeder 2>/dev/null

# Library log lines: one prefix at most, on the first piece of a line.
"$ffconv" probe --loglevel debug "$F/av.mp4" >/dev/null 2>"$T/log" || fail "loglevel debug exited $?"
grep -qE '^#[0-9]+\.7: \[[a-z0-9_,]+ @ 0x[0-9a-f]+\]' "$T/log" || fail "no prefixed debug line"
grep -qE '\[[a-z0-9_,]+ @ 0x[0-9a-f]+\].*\[[a-z0-9_,]+ @ 0x[0-9a-f]+\]' "$T/log" && fail "a line with two prefixes"

[ $failures = 0 ]
