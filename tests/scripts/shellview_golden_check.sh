#!/bin/sh
# shellview_golden_check.sh <shellview> <shell data folder> <output folder> <golden folder>
# The shellview gallery over the views tree (made afresh in one fixed folder, as its rows show in the
# picture) against its reviewed golden: at most 100 pixels may differ by over 2 %.
sv=$1 data=$2 out=$3 golden=$4
g=/tmp/shellview-golden
rm -rf "$g" && sh "$data/make-views-tree.sh" "$g" || exit 1
HOME="$g/home" TZ=UTC sh "$(dirname "$0")/check_picture.sh" --out "$out/shellviews.png" \
  --golden "$golden/shellviews.png" --max 100 --fuzz 2% -- \
  "$sv" gallery --root "$g" --folder "$g/media" --mounts "$data/mounts.txt" --test-font --out "$out/shellviews.png"
rc=$?
rm -rf "$g"
exit $rc
