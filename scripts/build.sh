#!/usr/bin/env bash
# build.sh <release|test|tsan> : installs what is missing, configures and builds one of the build trees.
#   release  build/release, optimised with debug information, no sanitizers (the program and tools)
#   test     build/test, with AddressSanitizer and UndefinedBehaviorSanitizer, warnings are errors (the
#            test suite)
#   tsan     build/tsan, with ThreadSanitizer, optimised: the media engine's and the player's suites only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: build.sh release|test|tsan}
"$root/scripts/install-deps.sh"
target=()
case "$kind" in
  release) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=OFF) ;;
  test)    opts=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWARNINGS_AS_ERRORS=ON -DBUILD_BENCHMARKS=OFF) ;;
  tsan)    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE_THREAD=ON -DBUILD_BENCHMARKS=OFF)
           target=(--target test_suites) ;;
  *) echo "usage: build.sh release|test|tsan" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$root/build/$kind" --parallel "$(nproc)" "${target[@]}"
