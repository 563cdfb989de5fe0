#!/usr/bin/env bash
# stress-tests.sh REGEX [N] : runs the tests matching REGEX of each built tree (build/test, build/tsan)
# N times (10 by default) beside twice as many busy loops as the machine has cores, then prints each test
# that failed and how often. Exit code 1 when any test failed, 2 when REGEX matched no test.
# The output of each failed run is kept under build/stress/ (the path is printed). STRESS_TREES names the
# trees to run (default "test tsan"), e.g. STRESS_TREES=test for the AddressSanitizer tree alone.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
regex=${1:?usage: stress-tests.sh REGEX [N]}
runs=${2:-10}
cores=$(nproc)
logs="$root/build/stress/$(date +%Y%m%d-%H%M%S)"

# The busy loops, at a slightly lower priority than the tests, as a busy desktop would be. Each also ends
# by itself once this script is gone, should it be killed without its traps.
loops=()
stop_loops() {
  [ ${#loops[@]} -gt 0 ] && kill "${loops[@]}" 2>/dev/null
  [ ${#loops[@]} -gt 0 ] && wait "${loops[@]}" 2>/dev/null
  loops=()
}
trap stop_loops EXIT
trap 'echo "stress-tests.sh: interrupted" >&2; exit 130' INT TERM HUP
for ((i = 0; i < 2 * cores; i++)); do
  nice -n 5 sh -c 'while kill -0 "$1" 2>/dev/null; do i=0; while [ $i -lt 20000 ]; do i=$((i + 1)); done; done' \
    busy-loop $$ &
  loops+=($!)
done
echo "stress-tests.sh: ${#loops[@]} busy loops on $cores cores; '$regex' $runs times in each built tree"

declare -A failures=()
matched=0
for kind in ${STRESS_TREES:-test tsan}; do
  [ -f "$root/build/$kind/CTestTestfile.cmake" ] || continue
  count=$(ctest --test-dir "$root/build/$kind" -N -R "$regex" | sed -n 's/^Total Tests: //p')
  [ "${count:-0}" -gt 0 ] || continue
  matched=$((matched + count))
  for ((run = 1; run <= runs; run++)); do
    out=$(mktemp)
    started=$SECONDS
    "$root/scripts/ctest-tree.sh" "$kind" -R "$regex" >"$out" 2>&1
    code=$?
    # The names under "The following tests FAILED:", e.g. "	 12 - Suite.Name (Failed)".
    names=$(sed -n '/^The following tests FAILED:/,$p' "$out" | sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*$/\1/p')
    if [ "$code" -ne 0 ] || [ -n "$names" ]; then
      mkdir -p "$logs"
      cp "$out" "$logs/$kind-run$run.log"
      [ -n "$names" ] || names="(ctest exited with $code)"
      for name in $names; do
        failures["$kind: $name"]=$((${failures["$kind: $name"]:-0} + 1))
      done
      echo "$kind run $run/$runs: FAILED $(echo $names) ($((SECONDS - started)) s, load $(cut -d' ' -f1-3 /proc/loadavg)); see $logs/$kind-run$run.log"
    else
      echo "$kind run $run/$runs: $count tests passed ($((SECONDS - started)) s, load $(cut -d' ' -f1-3 /proc/loadavg))"
    fi
    rm -f "$out"
  done
done
stop_loops

if [ "$matched" -eq 0 ]; then
  echo "stress-tests.sh: no test of a built tree matches '$regex'" >&2
  exit 2
fi
if [ ${#failures[@]} -eq 0 ]; then
  echo "stress-tests.sh: no failure in $runs runs"
  exit 0
fi
echo "stress-tests.sh: failed tests (failures of $runs runs):"
for key in "${!failures[@]}"; do
  printf '  %s: %d\n' "$key" "${failures[$key]}"
done | sort
exit 1
