#!/usr/bin/env python3
# xinput.py: pointer and key input on the X display ($DISPLAY) through XTest, as a user gives it, for the
# scripts that drive the program on Xvfb.
#   xinput.py click X Y | rclick X Y | move X Y | key KEYSYM[+KEYSYM]... | type TEXT (letters, digits,
#   / . - _ space)
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
d = x11.XOpenDisplay(None)
if not d:
    sys.exit("xinput.py: no display")

def sync():
    x11.XSync(d, 0)
    time.sleep(0.15)

def key(name):
    names = name.split("+")
    codes = [x11.XKeysymToKeycode(d, x11.XStringToKeysym(n.encode())) for n in names]
    for c in codes:
        xtst.XTestFakeKeyEvent(d, c, 1, 0)
    for c in reversed(codes):
        xtst.XTestFakeKeyEvent(d, c, 0, 0)
    sync()

cmd, args = sys.argv[1], sys.argv[2:]
if cmd in ("click", "rclick"):
    button = 1 if cmd == "click" else 3
    xtst.XTestFakeMotionEvent(d, -1, int(args[0]), int(args[1]), 0)
    sync()
    xtst.XTestFakeButtonEvent(d, button, 1, 0)
    sync()
    xtst.XTestFakeButtonEvent(d, button, 0, 0)
    sync()
elif cmd == "move":
    xtst.XTestFakeMotionEvent(d, -1, int(args[0]), int(args[1]), 0)
    sync()
elif cmd == "key":
    for a in args:
        key(a)
elif cmd == "type":
    special = {"/": "slash", ".": "period", "-": "minus", "_": "Shift_L+underscore", " ": "space"}
    for ch in args[0]:
        if ch.isalnum():
            key(("Shift_L+" + ch.lower()) if ch.isupper() else ch)
        else:
            key(special[ch])
else:
    sys.exit("usage: xinput.py click X Y | rclick X Y | move X Y | key NAME... | type TEXT")
