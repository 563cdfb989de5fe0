#!/bin/sh
# check_program_build.sh <source> <build-tree>
# What `scripts/run.sh` builds before it starts the program: the program's target and what it needs at run
# time, never a test suite, a benchmark or a developer tool (the default skin's generator, which draws the
# skin the program carries, is the one tool among them).
set -eu
src=$1 build=$2
grep -q '^"$root/scripts/build.sh" release converter ' "$src/scripts/run.sh" ||
  { echo "run.sh does not build the program's target alone" >&2; exit 1; }
outputs=$(ninja -C "$build" -t commands converter | grep -oE ' -o [^ ]+' | sed 's/^ -o //')
[ -n "$outputs" ] || { echo "no build commands for the program" >&2; exit 1; }
bad=$(printf '%s\n' "$outputs" | grep -E '(^|/)tests/|_tests$|_bench$|gtest|benchmark' || true)
tools=$(printf '%s\n' "$outputs" | grep -E '^tools/|tools-build/' | grep -vE '(^|/)skingen(\.dir/|$)' || true)
if [ -n "$bad$tools" ]; then
  echo "the program's build makes more than the program:" >&2
  printf '%s\n' $bad $tools >&2
  exit 1
fi
