// The X11 backend of the window system: the program's windows on a real X display.
#pragma once

#include <string>

#include "Window.h"

// Opens the display named by DISPLAY and installs the X11 backend. On failure `error` gets the reason
// ("Cannot open display "%s"") and nothing is installed; the caller ends the program with exit code 1.
// Must run before anything else talks to X in the process (the player's SDL included).
bool InitX11Platform(std::string* error);

// What the running X11 backend uses (empty answers when another backend runs): the connection, the X
// window of a top-level (0 until it is first needed; the server knows it when the call returns), how
// presentation reaches the screen ("XShmPutImage" or "XPutImage"), and whether a window manager runs.
struct _XDisplay* X11Display();
unsigned long X11WindowOf(HWND h);
const char* X11PresentMethod();
bool X11HasWindowManager();

// The X window that shows the tray icon (h, id) in the notification area (0: none), for tests and tools.
unsigned long X11TrayIconWindow(HWND h, UINT id);
