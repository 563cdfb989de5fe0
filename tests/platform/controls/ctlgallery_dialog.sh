#!/bin/sh
# The plain save dialog through ctlgallery: a JPEG filter with DefaultExt "bmp", a typed name without an
# extension and an existing snap.jpg. The overwrite question names the file the dialog returns; No keeps
# the dialog open (Escape then cancels), Yes returns that name with ofExtensionDifferent.
set -eu
g=$1
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
touch "$t/snap.jpg"
f='Bitmaps (*.bmp)|*.bmp|JPEG Image File |*.jpg;*.jpeg'
run() { "$g" --dialog save --dir "$t" --filter "$f" --default-ext bmp --options OverwritePrompt --filter-index 2 \
  --type snap --press Enter "$@" 2>/dev/null; }
no=$(run --answer No --press Escape)
yes=$(run --answer Yes)
[ "$no" = "asked=$t/snap.jpg result=0" ] || { echo "No: $no"; exit 1; }
[ "$yes" = "asked=$t/snap.jpg result=1 file=$t/snap.jpg ofExtensionDifferent=1" ] || { echo "Yes: $yes"; exit 1; }
# A filter without "|" lists every file; a FilterIndex beyond the filter is the first entry; a missing
# InitialDir is home.
home=$(mktemp -d)
touch "$home/any.xyz"
out=$(HOME="$home" "$g" --dialog open --dir "$t/missing" --filter "Everything" --filter-index 7 --type any.xyz --press Enter 2>/dev/null)
rm -rf "$home"
[ "$out" = "result=1 file=$home/any.xyz ofExtensionDifferent=0" ] || { echo "Open: $out"; exit 1; }
echo ok
