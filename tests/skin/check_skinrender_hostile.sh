#!/bin/sh
# check_skinrender_hostile.sh MAKE_BAD_SKINS SKINRENDER DIR RSS_KB: writes the damaged-skin corpus into DIR
# and draws the window frame of 827 x 489 in each skin whose frame picture or mask is 16384 x 16384 pixels:
# the frame is drawn, and the run stays below RSS_KB of resident memory (it takes what it draws, not the
# whole picture at 32 bits). Each line tells the time and the memory the run took.
set -u
make=$1 render=$2 dir=$3 limit=$4
rm -rf "$dir"
"$make" "$dir" >/dev/null || exit 1
fail=0
for file in picture-16384.skn mask-16384.skn; do
  out=$(/usr/bin/time -f "time=%e rss=%M" -o "$dir/.time" "$render" frame "$dir/$file" --size 827x489 \
    --out "$dir/$file.png" 2>"$dir/.err")
  rc=$?
  t=$(sed -n 's/^time=\([0-9.]*\) .*/\1/p' "$dir/.time")
  rss=$(sed -n 's/.* rss=\([0-9]*\)$/\1/p' "$dir/.time")
  if [ $rc != 0 ] || ! printf '%s\n' "$out" | grep -q '^strips top=827x'; then
    echo "FAIL $file: exit $rc, \"$out\" $(head -n 1 "$dir/.err")"
    fail=1
  elif [ -z "$rss" ] || [ "$rss" -ge "$limit" ]; then
    echo "FAIL $file: rss $rss KB (limit $limit KB)"
    fail=1
  else
    echo "ok $file ($t s, $rss KB)"
  fi
done
# The fixtures of 16384 x 16384 pixels are made again by the next run: they take no room meanwhile.
find "$dir" -type f -size +8M -delete
exit $fail
