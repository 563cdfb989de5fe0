#!/usr/bin/env bash
# hooks_driver_check.sh BUILD : "ffconv convert" of BUILD with filters, frame-hook modules, the custom hook
# and the preview, against its fixtures (short conversions).
set -uo pipefail
B=$(cd "${1:?usage: hooks_driver_check.sh BUILD}" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/../driver_check_common.sh"
# The mean luma of every picture of a file, one per line.
yavg() { ffmpeg -i "$1" -vf signalstats,metadata=print:key=lavfi.signalstats.YAVG -f null - 2>&1 | grep -o 'YAVG=[0-9.]*' | cut -d= -f2; }
short=(-i "$F/av.mp4" --opt vcodec=mpeg4 --opt qscale=2 --opt t=0.4)

# Filters: the chain's size; an unknown filter.
"$ffconv" convert "${short[@]}" --opt vfilters=scale=160:120 -o "$T/s.avi" >/dev/null || fail "scale exited $?"
[ "$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 "$T/s.avi")" = "160,120" ] || fail "scaled size"
"$ffconv" convert "${short[@]}" --opt vf=nosuchfilter -o "$T/n.avi" >"$T/out" 2>"$T/err"
[ $? = 1 ] || fail "unknown filter: exit code"
grep -q 'msg="Error opening filters: Invalid argument"' "$T/out" || fail "unknown filter: end line"
grep -q "No such filter: 'nosuchfilter'" "$T/err" || fail "unknown filter: log line"
[ -e "$T/n.avi" ] && fail "unknown filter: a file was left behind"

# The custom hook and a frame-hook module, against the plain conversion.
"$ffconv" convert "${short[@]}" -o "$T/plain.avi" >/dev/null || fail "plain exited $?"
yavg "$T/plain.avi" >"$T/plain"
"$ffconv" convert "${short[@]}" --custom-hook black -o "$T/black.avi" >/dev/null || fail "black exited $?"
yavg "$T/black.avi" | awk '$1 > 20 { bad = 1 } END { exit bad }' || fail "black: a picture is not black"
"$ffconv" convert "${short[@]}" --custom-hook stop-after-1 -o "$T/stop.avi" >/dev/null || fail "stop-after-1 exited $?"
yavg "$T/stop.avi" | awk 'NR == 1 && $1 > 20 { bad = 1 } NR > 1 && $1 < 100 { bad = 1 } END { exit bad }' || fail "stop-after-1 lumas"
"$ffconv" convert "${short[@]}" --custom-hook raise -o "$T/raise.avi" >/dev/null 2>"$T/err" || fail "raise exited $?"
grep -q "Error occurs OnCustomHook: " "$T/err" || fail "raise: no log line"
yavg "$T/raise.avi" | paste - "$T/plain" | awk '($1 - $2) > 2 || ($2 - $1) > 2 { bad = 1 } END { exit bad }' || fail "raise changed pictures"
"$ffconv" convert "${short[@]}" --opt "vhook=$B/tests/media/libframehook_negate.so" -o "$T/neg.avi" >/dev/null || fail "vhook exited $?"
yavg "$T/neg.avi" | paste - "$T/plain" | awk '{ d = $1 + $2 - 255 } d > 3 || d < -3 { bad = 1 } END { exit bad }' || fail "vhook: not inverted"
"$ffconv" convert "${short[@]}" --opt "vhook=$T/none.so" -o "$T/none.avi" >/dev/null 2>"$T/err"
[ $? = 1 ] || fail "missing module: exit code"
grep -qxF "Failed to add video hook function: $T/none.so" "$T/err" || fail "missing module: message"
grep -q "#.*$T/none.so" "$T/err" || fail "missing module: log line"

# Preview bitmaps: the first picture at once, then at most one per 100 ms; switched off and on by stdin.
"$ffconv" convert -i "$F/long.avi" --opt vcodec=mpeg4 --opt t=4 -o "$T/pv.avi" --preview-bitmap "$T/prev" >"$T/out" || fail "preview exited $?"
[ "$(grep '^preview' "$T/out" | head -1 | grep -o 'frame=[0-9]*')" = "frame=1" ] || fail "first preview line"
# The engine takes a picture only when more than 100 ms have passed since the last one, and each line is
# printed before the run goes on; so N lines span more than (N - 2) intervals whatever the printing waited.
grep '^preview' "$T/out" | grep -o 't_ms=[0-9]*' | cut -d= -f2 |
  awk 'NR == 1 { first = $1 } { last = $1; n = NR } END { exit !(n < 2 || last - first > 100 * (n - 2)) }' ||
  fail "more than one preview per 100 ms"
file "$T/prev/1.bmp" | grep -q "PC bitmap, Windows 3.x format, 320 x 240 x 24" || fail "preview bitmap file"
(for i in $(seq 20); do echo 'preview off'; echo 'preview on'; done; echo 'preview off') |
  "$ffconv" convert -i "$F/long.avi" --opt vcodec=mpeg4 --opt t=4 -o "$T/t.avi" --preview-bitmap "$T/p2" >"$T/out" || fail "switching exited $?"
[ "$(grep -c '^cmd preview' "$T/out")" = 41 ] || fail "not every command echoed"

# The same options of "ffconv batch": every job takes the hook; bitmaps per task; commands echoed.
printf 'input=%s\noutput=%s\nrecord.VideoCodec=mpeg4\nopt=t=0.4\n\ninput=%s\noutput=%s\nrecord.VideoCodec=mpeg4\nopt=t=0.4\n' \
  "$F/av.mp4" "$T/b0.avi" "$F/av.mp4" "$T/b1.avi" >"$T/jobs.txt"
(echo 'preview on') | "$ffconv" batch "$T/jobs.txt" -j 2 --custom-hook black --preview-bitmap "$T/bp" >"$T/out" || fail "batch exited $?"
for i in 0 1; do
  yavg "$T/b$i.avi" | awk '$1 > 20 { bad = 1 } END { exit bad }' || fail "batch: task $i not black"
  grep -q "^preview task=$i frame=1 " "$T/out" || fail "batch: no first preview of task $i"
  [ -f "$T/bp/task$i-1.bmp" ] || fail "batch: no bitmap of task $i"
done
grep -q '^cmd preview on t_ms=' "$T/out" || fail "batch: command not echoed"

exit $((failures > 0))
