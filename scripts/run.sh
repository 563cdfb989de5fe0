#!/usr/bin/env bash
# run.sh : builds the program in the optimised tree (the program and what it needs at run time: its help
# page, chime and font configuration; no test suite, benchmark or developer tool) and starts its main
# window on the display ($DISPLAY). Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release converter >&2
exec "$root/build/release/bin/converter" "$@"
