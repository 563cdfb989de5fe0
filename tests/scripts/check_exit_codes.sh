#!/usr/bin/env bash
# check_exit_codes.sh <program> {--expect <code> <args...> | --prints <regex> <args...>}...
# Runs the program once per case: with --expect it must end with <code> (its error text is not shown);
# with --prints a line of its output must match the regular expression (its exit status does not count).
program=$1
shift
fail=0
run_case() {
  local kind=$1 want=$2
  shift 2
  if [ "$kind" = --expect ]; then
    "$program" "$@" >/dev/null 2>&1
    local rc=$?
    if [ "$rc" -ne "$want" ]; then
      echo "$program $*: exit code $rc, expected $want"
      fail=1
    fi
  elif ! "$program" "$@" 2>/dev/null | grep -q -- "$want"; then
    echo "$program $*: no output line matches $want"
    fail=1
  fi
}
kind='' want='' args=()
for a in "$@" --end; do
  if [ -z "$kind" ] || [ -n "$want" ]; then
    case "$a" in
      --expect | --prints | --end)
        [ -n "$kind" ] && run_case "$kind" "$want" "${args[@]}"
        kind=$a want='' args=()
        continue ;;
    esac
  fi
  if [ -z "$want" ]; then want=$a; else args+=("$a"); fi
done
exit $fail
