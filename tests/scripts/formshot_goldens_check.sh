#!/bin/sh
# formshot_goldens_check.sh <formshot> <output folder>   (run from the source tree's root)
# Every form of tests/data/formshot/goldens.txt ("name arguments...") as formshot renders and compares it
# with tests/golden/skinform/<name>.png; each that differs is named.
shot=$1 out=$2
while read -r n a; do
  # The arguments are split into words as the list writes them.
  # shellcheck disable=SC2086
  "$shot" $a --out "$out/$n.png" --compare "tests/golden/skinform/$n.png" >/dev/null || echo "differs: $n"
done <tests/data/formshot/goldens.txt | grep . && exit 1
exit 0
