#!/usr/bin/env bash
# build.sh <release|test> : installs what is missing, configures and builds one of the two build trees.
#   release  build/release, optimised with debug information, no sanitizers (the program and tools)
#   test     build/test, with AddressSanitizer and UndefinedBehaviorSanitizer (the test suite)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: build.sh release|test}
"$root/scripts/install-deps.sh"
case "$kind" in
  release) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=OFF) ;;
  test)    opts=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF) ;;
  *) echo "usage: build.sh release|test" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$root/build/$kind" --parallel "$(nproc)"
