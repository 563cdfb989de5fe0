#!/bin/sh
# check_dialog_lab.sh SKINLAB DATA GOLDEN WORK keys|goldens|traces|x11 GFXSHOT: skinlab's dialogs on the
# dialog tree (make_dialog_tree.sh, with gfxshot's sample metafiles) with the test font.
#   keys     every row "BUTTONS KEYS RESULT" of msg_keys.txt gives result=RESULT
#   goldens  every row "NAME ARGS" of dialogs.txt matches its reviewed picture within 100 pixels at 2 %
#   traces   every script dlg_NAME.txt run with the options of dlg_NAME.args prints dlg_NAME.trace; the save
#            dialog asks about the name it returns
#   x11      the open dialog's display self-test on a private X server
set -u
S=$1 D=$2 G=$3 W=$4 what=$5 gfxshot=$6
# Rows name files of the source tree by paths from its top.
cd "$D/../../.." || exit 1
rm -rf "$W"
mkdir -p "$W"
sh "$(dirname "$0")/make_dialog_tree.sh" "$W/tree" "$gfxshot" || exit 1
TZ=UTC
export TZ
H="--home $W/tree/home --mounts $W/tree/mounts --test-font"
bad=0
case "$what" in
keys)
  while read b k r; do
    out=$("$S" dialog message $H --msg x --buttons "$b" --press "$k" </dev/null) || { echo "$b $k: exit $?"; bad=1; continue; }
    [ "$out" = "result=$r" ] || { echo "$b $k: $out, expected result=$r"; bad=1; }
  done <"$D/msg_keys.txt"
  ;;
goldens)
  while read n a; do
    "$S" dialog $a $H --out "$W/$n.png" </dev/null >/dev/null || { echo "$n: exit $?"; bad=1; continue; }
    d=$(compare -metric AE -fuzz 2% "$W/$n.png" "$G/$n.png" null: 2>&1)
    echo "$n: differing pixels $d"
    [ "$d" -le 100 ] 2>/dev/null || bad=1
  done <"$D/dialogs.txt"
  ;;
traces)
  # Each script's output against its hand-written trace; then the save dialog's overwrite question.
  for s in "$D"/dlg_*.txt; do
    # shellcheck disable=SC2046
    "$S" dialog $(cat "${s%.txt}.args") $H --script "$s" </dev/null 2>/dev/null | diff -u "${s%.txt}.trace" - || bad=1
  done
  q="--dir $W/tree/home/snap --filter-file $D/bmpjpeg.txt --default-ext bmp --overwrite-prompt --filter-index 2 --type snap"
  out=$("$S" dialog save $H $q --answer Cancel --press Return,Escape 2>/dev/null | tr '\n' ' ')
  [ "$out" = "asked=~/snap/snap.jpg result=2 index=2 size=450x290 " ] || { echo "overwrite Cancel: $out"; bad=1; }
  out=$("$S" dialog save $H $q --answer OK --press Return 2>/dev/null | tr '\n' ' ')
  case "$out" in
  "asked=~/snap/snap.jpg result=1 file=~/snap/snap.jpg "*) ;;
  *) echo "overwrite OK: $out"; bad=1 ;;
  esac
  ;;
x11)
  # The open dialog driven through XTest on a private server: every step reports ok.
  out=$(xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$S" dialog open --x11 --selftest $H --dir "$W/tree/home/clips" \
    --title 打开文件 --filter-file tests/data/shell/main_filter.txt --multi </dev/null 2>"$W/stderr.txt")
  rc=$?
  echo "$out"
  [ $rc -eq 0 ] || { cat "$W/stderr.txt"; bad=1; }
  for step in show location-combo folder-double-click back pick-double-click pick-typed pick-multi escape overwrite-box; do
    echo "$out" | grep -qx "ok $step" || { echo "missing: ok $step"; bad=1; }
  done
  ;;
*) echo "usage: check_dialog_lab.sh SKINLAB DATA GOLDEN WORK keys|goldens|traces|x11 GFXSHOT" >&2; exit 2 ;;
esac
exit $bad
