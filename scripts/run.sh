#!/usr/bin/env bash
# run.sh : builds the optimised tree and starts the program (for now: the engine driver).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release
exec "$root/build/release/bin/ffconv" "$@"
