#!/usr/bin/env bash
# build.sh <release|test|tsan> [target...] : installs what is missing, configures and builds one of the
# build trees: all of it, or only the targets named (and what they need).
#   release  build/release, optimised with debug information, no sanitizers (the program and tools)
#   test     build/test, with AddressSanitizer and UndefinedBehaviorSanitizer, warnings are errors (the
#            test suite)
#   tsan     build/tsan, with ThreadSanitizer, optimised: the media engine's and the player's suites only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: build.sh release|test|tsan [target...]}
shift
"$root/scripts/install-deps.sh"
target=()
case "$kind" in
  release) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=OFF) ;;
  test)    opts=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWARNINGS_AS_ERRORS=ON -DBUILD_BENCHMARKS=OFF) ;;
  tsan)    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE_THREAD=ON -DBUILD_BENCHMARKS=OFF)
           target=(--target test_suites) ;;
  *) echo "usage: build.sh release|test|tsan [target...]" >&2; exit 2 ;;
esac
if [ $# -gt 0 ]; then
  target=(--target "$@")
fi
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$root/build/$kind" --parallel "$(nproc)" "${target[@]}"
