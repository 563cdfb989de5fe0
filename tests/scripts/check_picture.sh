#!/bin/sh
# check_picture.sh --out <picture> [--golden <golden> [--max <pixels>] [--fuzz <percent>]]
#                  [--alpha <fx points> <expected>] [--line <regex>] [--stdout <text>] -- <command> [args...]
# Runs the command, which writes <picture>; it must succeed. Then, for each option given:
#   --golden  at most --max pixels (default 0) differ from the reviewed golden by more than --fuzz
#             (default: any difference); the count is printed
#   --alpha   ImageMagick's fx expression for the picture's alpha at some points (such as
#             '%[fx:p{0,0}.a]') gives the expected text
#   --line    a line of the command's output matches the regular expression as a whole
#   --stdout  the command's whole output is the text
out='' golden='' max=0 fuzz='' alpha='' alpha_expected='' line='' stdout='' has_stdout=0
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --golden) golden=$2; shift 2 ;;
    --max) max=$2; shift 2 ;;
    --fuzz) fuzz=$2; shift 2 ;;
    --alpha) alpha=$2; alpha_expected=$3; shift 3 ;;
    --line) line=$2; shift 2 ;;
    --stdout) stdout=$2; has_stdout=1; shift 2 ;;
    --) shift; break ;;
    *) echo "check_picture.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$out" ] && [ $# -gt 0 ] || { echo "usage: check_picture.sh --out <picture> [...] -- <command> [args...]" >&2; exit 2; }

printed=$("$@")
rc=$?
[ -n "$printed" ] && printf '%s\n' "$printed"
if [ $rc -ne 0 ]; then
  echo "$1 exited with $rc"
  exit 1
fi
if [ -n "$line" ] && ! printf '%s\n' "$printed" | grep -qx -- "$line"; then
  echo "no output line matches: $line"
  exit 1
fi
if [ $has_stdout = 1 ] && [ "$printed" != "$stdout" ]; then
  echo "output is not: $stdout"
  exit 1
fi
if [ -n "$alpha" ]; then
  got=$(convert "$out" -format "$alpha" info:)
  if [ "$got" != "$alpha_expected" ]; then
    echo "alpha $alpha is '$got', not '$alpha_expected'"
    exit 1
  fi
fi
if [ -n "$golden" ]; then
  if [ -n "$fuzz" ]; then
    n=$(compare -metric AE -fuzz "$fuzz" "$out" "$golden" null: 2>&1)
  else
    n=$(compare -metric AE "$out" "$golden" null: 2>&1)
  fi
  echo "differing pixels $n"
  # Anything but a count (pictures of different sizes, an unreadable file) fails too.
  case "$n" in '' | *[!0-9]*) exit 1 ;; esac
  [ "$n" -le "$max" ] || exit 1
fi
exit 0
