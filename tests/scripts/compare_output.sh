#!/bin/sh
# compare_output.sh [--status] <expected> <output> <command> [args...]
# Runs the command with its standard output written to <output> and compares that with <expected>
# (unified diff on a difference). With --status the command's own exit status counts too: a failing run
# (a sanitizer report ends a tool with an error) fails before the comparison.
status=0
if [ "$1" = --status ]; then status=1; shift; fi
expected=$1 output=$2
shift 2
"$@" >"$output"
rc=$?
if [ $status = 1 ] && [ $rc -ne 0 ]; then
  echo "$1 exited with $rc"
  exit 1
fi
diff -u "$expected" "$output"
