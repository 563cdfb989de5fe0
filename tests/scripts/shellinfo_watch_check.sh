#!/bin/sh
# shellinfo_watch_check.sh <shellinfo>
# Two files made in a watched folder a second after the watch starts: "shellinfo watch" succeeds and
# prints "changed" once.
shellinfo=$1
d=$(mktemp -d) || exit 1
(sleep 1; touch "$d/a" "$d/b") &
"$shellinfo" watch "$d" --for 3000 >"$d.out"
rc=$?
wait
out=$(cat "$d.out")
rm -rf "$d" "$d.out"
[ $rc -eq 0 ] && [ "$out" = changed ]
