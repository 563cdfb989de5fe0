#!/bin/sh
# check_default_skin.sh SKINGEN SKININFO DEFAULT_SKN TESTS_DIR WORK_DIR: the default skin is drawn the
# same twice and as the build embedded it; its objects and controls are the listed ones; the lint finds
# nothing; unpacking and rewriting give back the drawn files; its pictures equal the reviewed goldens.
set -eu
gen=$1 info=$2 skn=$3 tests=$4 t=$5
rm -rf "$t"
mkdir -p "$t"
"$gen" --out "$t/a"
"$gen" --out "$t/b"
diff -r "$t/a" "$t/b"
cmp "$t/a/default.skn" "$skn"
"$info" "$t/a/default.skn" > "$t/summary"
size=$(stat -c %s "$t/a/default.skn")
grep -qx "container: version 3, length $((size - 8))" "$t/summary"
grep -qx "inactivepicture: none" "$t/summary"
grep -qx "pictures: 5" "$t/summary"
grep -qx "objects: 13" "$t/summary"
grep -qx "controls: 68" "$t/summary"
picture=$(sed -n 's/^picture: \([0-9]*x[0-9]*\), 24 bpp$/\1/p' "$t/summary")
grep -qx "mask: $picture, 1 bpp" "$t/summary"
"$info" --objects "$t/a/default.skn" | LC_ALL=C sort | diff - "$tests/data/skin/default-objects.txt"
"$info" --controls "$t/a/default.skn" | LC_ALL=C sort | diff - "$tests/data/skin/default-controls.txt"
[ "$("$info" --lint "$t/a/default.skn")" = "0 problems" ]
"$info" --unpack "$t/a/default.skn" "$t/u"
diff -r "$t/a/skin" "$t/u"
"$info" --rewrite "$t/a/default.skn" "$t/r"
diff -r "$t/a/skin" "$t/r"
[ "$("$info" --compare "$t/a/default.skn" "$t/r/skin.ini")" = identical ]
"$info" --map "$t/a/default.skn" "$t/map.png"
for x in frame mask sheet0 sheet1 sheet2 sheet3 sheet4; do
  ae=$(compare -metric AE "$t/a/skin/$x.bmp" "$tests/golden/skin/$x.png" null: 2>&1 || true)
  if [ "$ae" != 0 ]; then
    echo "$x differs from its golden: $ae"
    exit 1
  fi
done
echo "default skin ok"
