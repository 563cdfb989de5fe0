#!/bin/sh
# check_bad_skins.sh MAKE_BAD_SKINS SKININFO DIR [RSS_KB]: writes the damaged-skin corpus into DIR and
# checks that skininfo exits on every file as DIR/EXPECTED says, with that first stderr line, and with a
# resident size below RSS_KB (default 150000; 0 reports the size without a limit). A run that would wait
# for ever (on a FIFO in the corpus) is ended at a deadline only a hang reaches, and fails.
set -u
make=$1 info=$2 dir=$3 limit=${4:-150000}
rm -rf "$dir"
"$make" "$dir" || exit 1
fail=0
count=0
while read -r file code message; do
  count=$((count + 1))
  /usr/bin/time -f rss=%M -o "$dir/.rss" timeout 300 "$info" "$dir/$file" >/dev/null 2>"$dir/.err"
  rc=$?
  first=$(head -n 1 "$dir/.err")
  [ -n "$first" ] || first=-
  rss=$(sed -n 's/^rss=//p' "$dir/.rss")
  if [ "$rc" != "$code" ] || [ "$first" != "$message" ]; then
    echo "FAIL $file: exit $rc, \"$first\" (expected $code, \"$message\")"
    fail=1
  elif [ -z "$rss" ] || { [ "$limit" -gt 0 ] && [ "$rss" -ge "$limit" ]; }; then
    echo "FAIL $file: rss $rss KB"
    fail=1
  else
    echo "ok $file ($rss KB)"
  fi
done < "$dir/EXPECTED"
# Packing a description refuses a FIFO among its pictures as loading it does, and writes nothing.
timeout 300 "$info" --pack "$dir/fifo-picture.ini" "$dir/packed.skn" >/dev/null 2>"$dir/.err"
rc=$?
first=$(head -n 1 "$dir/.err")
expected="Cannot open file \"$dir/fifo-picture.bmp\". It is a FIFO, not a regular file"
if [ "$rc" != 1 ] || [ "$first" != "$expected" ] || [ -e "$dir/packed.skn" ]; then
  echo "FAIL --pack fifo-picture.ini: exit $rc, \"$first\" (expected 1, \"$expected\", and no container)"
  fail=1
else
  echo "ok --pack fifo-picture.ini"
fi
# The fixtures of 16384 x 16384 pixels are made again by the next run: they take no room meanwhile.
find "$dir" -type f -size +8M -delete
[ "$count" -gt 0 ] || fail=1
exit $fail
