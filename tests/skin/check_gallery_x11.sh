#!/bin/sh
# The gallery on an X display equals the headless one: skinlab shows it on a private Xvfb, the root window
# is captured while it is shown, and the form's rectangle of the capture is compared with the PNG the
# headless backend renders (every pixel equal).
# usage: check_gallery_x11.sh SKINLAB WORKDIR
set -eu
lab=$1
work=$2
mkdir -p "$work"
rm -f "$work/f" "$work/r.png" "$work/c.png" "$work/g.png"
"$lab" gallery --test-font --out "$work/g.png"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" sh -c '
  "$1" gallery --x11 --test-font --hold 20 >"$2/f" &
  pid=$!
  i=0
  while ! grep -q "^form=" "$2/f" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 600 ] || { kill $pid; exit 1; }; sleep 0.1
  done
  xwd -root -silent | convert xwd:- "$2/r.png"
  kill -TERM $pid; wait $pid' sh "$lab" "$work"
geom=$(sed -n 's/^form=//p' "$work/f")
x=$(echo "$geom" | cut -d, -f1); y=$(echo "$geom" | cut -d, -f2)
w=$(echo "$geom" | cut -d, -f3); h=$(echo "$geom" | cut -d, -f4)
convert "$work/r.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/c.png"
ae=$(compare -metric AE "$work/c.png" "$work/g.png" null: 2>&1 || true)
echo "form=$geom differing=$ae"
[ "$ae" = "0" ]
