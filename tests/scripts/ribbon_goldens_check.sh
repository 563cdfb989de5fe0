#!/bin/sh
# ribbon_goldens_check.sh <source root> <skinlab> <output folder>
# Every picture of tests/data/skinlab/ribbon/goldens.txt ("name arguments...") as skinlab's ribbon scene
# draws it, pixel for pixel the reviewed tests/golden/ribbon/<name>.png.
cd "$1" || exit 1
lab=$2 out=$3
while read -r n a; do
  # shellcheck disable=SC2086
  "$lab" --scene ribbon --test-font $a --out "$out/$n.png" >/dev/null || exit 1
  compare -metric AE "$out/$n.png" "tests/golden/ribbon/$n.png" null: 2>&1 | grep -qx 0 || { echo "$n differs"; exit 1; }
done <tests/data/skinlab/ribbon/goldens.txt
