#!/usr/bin/env bash
# test.sh : builds the sanitizer build trees and runs their tests: every test in the AddressSanitizer tree
# (build/test), then the media engine's and the player's suites in the ThreadSanitizer tree (build/tsan).
# Arguments go to both ctest runs (e.g. -R <regex>).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" test
ctest --test-dir "$root/build/test" --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"

# A data race ends the test program at once with an error, so the test fails (the suppressions of the
# libraries' own internals are built into the programs).
"$root/scripts/build.sh" tsan
TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}" \
  ctest --test-dir "$root/build/tsan" --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
