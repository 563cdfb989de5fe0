#!/bin/sh
# What shellview prints over the views tree in the folder G: the list in both orders and its search, the
# combo and tree on a folder below the root file system, the file list box by masks and kinds, the filter
# combo of the main window's filter text, the drives of the fixture's mount table, the menu and opening of
# a name that is not UTF-8, and the watcher's reports of changes and of the folder's removal.
# usage: check_shellview.sh SHELLVIEW DATA G
set -eu
sv=$1
data=$2
g=$3
rm -rf "$g"
sh "$data/make-views-tree.sh" "$g"
export HOME="$g/home" TZ=UTC
m="--mounts $data/mounts.txt"
out=$(mktemp)
trap 'rm -f "$out" "$out.watch"; rm -rf "$g"' EXIT
{
  echo "# list by size, descending"
  "$sv" list "$g/media" --mask '*.avi;*.mp4' --click 1 --click 1
  echo "# list"
  "$sv" list "$g/media" --mask '*.avi;*.mp4'
  echo "# find"
  "$sv" find "$g/media" 视
  echo "# combo"
  "$sv" combo "$g/media/sub" $m
  echo "# tree"
  # (the root file system's and /tmp's other folders left out)
  "$sv" tree "$g/media/sub" $m | sed -E '/^ {6}[^ +]/d; /^ {8}[^ +]/d'
  echo "# files"
  "$sv" files "$g/media" --mask '*.avi;*.AVI'
  "$sv" files "$g/media" --type normal,directory
  echo "# filter"
  "$sv" filter --file "$data/main_filter.txt" | wc -l
  "$sv" list "$g/media" --mask '*.aif; *.aiff'
  echo "# drives"
  "$sv" drives $m
  echo "# dirs"
  "$sv" dirs "$g/media/sub"
  echo "# menu and open"
  "$sv" menu "$g/media/a.avi"
  "$sv" open "$g/media/$(printf '\377').avi" | sed "s|$g|G|" | od -An -c
  echo "# watch"
  # The changes start once the watcher has its inotify watch (a slow start under load would miss them).
  mkdir "$g/w"
  "$sv" watch "$g/w" --for 10000 >"$out.watch" &
  pid=$!
  i=0
  until grep -qs '^inotify wd' /proc/$pid/fdinfo/*; do
    i=$((i + 1))
    [ $i -lt 400 ] || break
    sleep 0.05
  done
  touch "$g/w/a" "$g/w/b"
  # The second change comes once the first is reported, so the two cannot be read as one burst.
  i=0
  until grep -qs '^change' "$out.watch"; do
    i=$((i + 1))
    [ $i -lt 6000 ] && kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
  rm -r "$g/w"
  wait $pid
  cat "$out.watch"
} >"$out"
sed "s|$g|G|g" "$out" | diff -u "$data/shellview.expected" -
