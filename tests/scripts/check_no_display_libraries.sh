#!/bin/sh
# check_no_display_libraries.sh <program>
# The program links none of the display or player libraries (Xlib, xcb, SDL).
found=$(ldd "$1" | grep -cE 'libX11|libxcb|libSDL')
[ "$found" = 0 ] || { ldd "$1" | grep -E 'libX11|libxcb|libSDL'; exit 1; }
