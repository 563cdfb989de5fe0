#!/usr/bin/env bash
# run.sh [ffconv arguments] : builds the optimised tree and starts the program. Until the main window
# exists the program is the engine driver; without arguments it reports on a generated test clip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release
if [ $# -eq 0 ]; then
  sh "$root/scripts/make-fixtures.sh" "$root/build/release/fixtures"
  set -- probe "$root/build/release/fixtures/clip2.mp4"
fi
exec "$root/build/release/tools/ffconv" "$@"
