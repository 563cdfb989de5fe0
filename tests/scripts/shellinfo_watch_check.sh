#!/bin/sh
# shellinfo_watch_check.sh <shellinfo>
# Two files made at once in a watched folder, once the watch is set: "shellinfo watch" succeeds and prints
# "changed" once.
shellinfo=$1
d=$(mktemp -d) || exit 1
"$shellinfo" watch "$d" --for 10000 >"$d.out" &
pid=$!
# The watch is set once the tool's inotify descriptor lists a watch; the files are made only then, so a
# slow start on a busy machine cannot make them before the tool looks. Only a hang reaches the deadline.
polls=0
until grep -qs '^inotify wd:' /proc/$pid/fdinfo/*; do
  polls=$((polls + 1))
  if [ $polls -gt 3000 ] || ! kill -0 $pid 2>/dev/null; then
    echo "the watch was not set" >&2
    break
  fi
  sleep 0.1
done
touch "$d/a" "$d/b"
wait $pid
rc=$?
out=$(cat "$d.out")
rm -rf "$d" "$d.out"
[ $rc -eq 0 ] && [ "$out" = changed ] || { echo "exit $rc, printed: $out" >&2; exit 1; }
