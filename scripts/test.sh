#!/usr/bin/env bash
# test.sh : builds the sanitizer build tree and runs every test in it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" test
ctest --test-dir "$root/build/test" --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
