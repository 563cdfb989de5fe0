#!/usr/bin/env bash
# run.sh : builds the optimised tree and starts the program's main window on the display ($DISPLAY).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release >&2
exec "$root/build/release/bin/converter" "$@"
