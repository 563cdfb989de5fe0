#!/bin/sh
# on_own_display.sh COMMAND [ARGS]: runs the command on a private Xvfb of its own (1024x768x24, no window
# manager), ended with the command. A missing Xvfb fails the command's test; it never skips it.
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed" >&2; exit 1; }
dir=$(mktemp -d)
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$dir/displayfd" 2>"$dir/xvfb.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$dir"' EXIT
read -r number < "$dir/displayfd"
if [ -z "$number" ]; then
  echo "Xvfb did not start: $(tail -n 3 "$dir/xvfb.log")" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
