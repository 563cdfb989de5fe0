#!/bin/sh
# last_line.sh <text> <command> [args...]
# The last line the command prints is the text (the command's exit status does not count).
expected=$1
shift
last=$("$@" | tail -n 1)
[ "$last" = "$expected" ] || { echo "last line: $last"; exit 1; }
