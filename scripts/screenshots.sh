#!/usr/bin/env bash
# screenshots.sh [PROGRAM] : retakes docs/screenshots/*.png. Starts the program (default: the test tree's
# build/test/bin/converter) on a private Xvfb with a fresh home, drives it through XTest as a user would
# (the options dialog's two pages, the open-file dialog, its list's context menu and a file's properties, a
# prompt) and reads each window back from the X server with ImageMagick's import.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/test/bin/converter}")
out="$root/docs/screenshots"
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $program_pid $xvfb 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display
sleep 2
mkdir -p "$work/home"
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -c:v mpeg4 "$work/home/clip.avi"
(cd "$(dirname "$program")" && HOME="$work/home" ASAN_OPTIONS=detect_leaks=0 exec "$program") >"$work/program.log" 2>&1 &
program_pid=$!
input() { python3 "$root/scripts/xinput.py" "$@"; }
# The id and top-left corner of the mapped window captioned $1, waited for.
window() {
  local line
  for _ in $(seq 100); do
    line=$(xwininfo -root -tree | grep -F "\"$1\":" | head -1 || true)
    if [ -n "$line" ] && xwininfo -id "$(awk '{print $1}' <<<"$line")" | grep -q IsViewable; then
      awk '{print $1}' <<<"$line"; return; fi
    sleep 0.2
  done
  echo "no window \"$1\"" >&2; exit 1
}
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'; }
# The top-left corner of the client area ($2 x $3) of window $1: equal frame sides, the caption on top.
client() {
  xwininfo -id "$1" | awk -v cw="$2" -v ch="$3" '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{b=int((w-cw)/2); print x+b, y+h-ch-b}'
}
shot() { sleep 1; import -window "$1" "$out/$2"; echo "$out/$2"; }

main=$(window "澜岳rOde格式视频转换器"); read -r mx my < <(origin "$main")
sleep 2
input click $((mx + 288)) $((my + 87))              # 选项
options=$(window "选项"); read -r ox oy < <(origin "$options")
shot "$options" options-general-page.png
input click $((ox + 55)) $((oy + 63))               # the CPU tab
shot "$options" options-cpu-page.png
input click $((ox + 464)) $((oy + 457))              # 取消
input click $((mx + 48)) $((my + 87))               # 添加, then 添加一个文件
input click $((mx + 83)) $((my + 132))
open=$(window "打开文件")
shot "$open" open-file-dialog.png
read -r dx dy < <(client "$open" 450 290)
input type "$work/home"                             # the home folder in the list, its clip selected
input key Return
sleep 2
input click $((dx + 60)) $((dy + 50))
input key Alt_L+Return                              # the clip's properties
props=$(window "clip.avi 属性")
shot "$props" shell-properties.png
input key Escape
sleep 1
input rclick $((dx + 60)) $((dy + 50))              # the list's context menu, with the dialog under it
sleep 1
read -r ax ay < <(origin "$open")
import -window root -crop 600x420+"$ax"+"$ay" "$out/shell-menu.png"; echo "$out/shell-menu.png"
input key Escape
input click $((dx + 200)) $((dy + 230))             # the file name, all of it replaced
input key End Shift_L+Home
input type "$work/home/clip.avi"                    # a job, then no row selected, then 删除
input key Return
sleep 3
input click $((mx + 278)) $((my + 282))
input click $((mx + 124)) $((my + 87))
prompt=$(window "提示")
shot "$prompt" prompt-box.png
input key Return
