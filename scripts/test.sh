#!/usr/bin/env bash
# test.sh : builds the sanitizer build trees and runs their tests: every test in the AddressSanitizer tree
# (build/test), then the media engine's and the player's suites in the ThreadSanitizer tree (build/tsan).
# Both trees are built and tested whatever the first one gave; the exit code is non-zero when either
# failed. Arguments go to both ctest runs (e.g. -R <regex>).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
failed=()
for kind in test tsan; do
  if ! "$root/scripts/build.sh" "$kind"; then
    failed+=("$kind tree: build")
  elif ! "$root/scripts/ctest-tree.sh" "$kind" "$@"; then
    failed+=("$kind tree: tests")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  printf 'test.sh: FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test.sh: both trees passed"
