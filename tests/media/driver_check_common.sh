# Sourced by the ffconv driver checks once B holds the build folder: ffconv and F (the fixtures) of the
# build, T (a temporary folder removed on exit), and fail, which reports a failed check and counts it in
# failures.
ffconv=$B/tools/ffconv
F=$B/fixtures
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
