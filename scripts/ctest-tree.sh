#!/usr/bin/env bash
# ctest-tree.sh <test|tsan> [ctest arguments] : runs the tests of one built tree (build/test or build/tsan)
# with what that tree needs, all cores at once; further arguments go to ctest (e.g. -R <regex>). The exit
# code is ctest's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: ctest-tree.sh test|tsan [ctest arguments]}
shift
case "$kind" in
  test) ;;
  # A data race ends the test program at once with an error, so the test fails (the suppressions of the
  # libraries' own internals are built into the programs).
  tsan) export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}" ;;
  *) echo "usage: ctest-tree.sh test|tsan [ctest arguments]" >&2; exit 2 ;;
esac
exec ctest --test-dir "$root/build/$kind" --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
