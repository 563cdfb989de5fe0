#!/bin/sh
# check_hostile_skins.sh MAKE_BAD_SKINS FORMSHOT DIR [RSS_KB]: writes the damaged-skin corpus into DIR and
# shows a sizeable form of 300 x 200 in each hostile skin DIR/HOSTILE lists ("FILE WIDTHxHEIGHT"): the form
# keeps the size the list gives, and the run stays below RSS_KB of resident memory (default 200000; 0 only
# reports it). Each line tells the time and the memory the run took.
set -u
make=$1 shot=$2 dir=$3 limit=${4:-200000}
rm -rf "$dir"
"$make" "$dir" >/dev/null || exit 1
fail=0
count=0
while read -r file size; do
  count=$((count + 1))
  out=$(/usr/bin/time -f "time=%e rss=%M" -o "$dir/.time" "$shot" --form plain --skin "$dir/$file" --size 300x200 \
    --out "$dir/$file.png" 2>"$dir/.err")
  rc=$?
  first=$(printf '%s\n' "$out" | head -n 1)
  t=$(sed -n 's/^time=\([0-9.]*\) .*/\1/p' "$dir/.time")
  rss=$(sed -n 's/.* rss=\([0-9]*\)$/\1/p' "$dir/.time")
  case "$rc:$first" in
    "0:window $size "*) ;;
    *) echo "FAIL $file: exit $rc, \"$first\" (expected window $size) $(head -n 1 "$dir/.err")"; fail=1; continue ;;
  esac
  if [ -z "$rss" ] || { [ "$limit" -gt 0 ] && [ "$rss" -ge "$limit" ]; }; then
    echo "FAIL $file: rss $rss KB"
    fail=1
  else
    echo "ok $file ($first; $t s, $rss KB)"
  fi
done < "$dir/HOSTILE"
# The fixtures of 16384 x 16384 pixels are made again by the next run: they take no room meanwhile.
find "$dir" -type f -size +8M -delete
[ "$count" -gt 0 ] || fail=1
exit $fail
