// What the gallery and demo programs' main() functions share: the value of a command-line option, and a
// form's picture with its popups over it as they stand on the screen.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "Surface.h"
#include "GdiTypes.h"

// The value after argv[I] (I moves on to it); without one, the usage on stderr and the exit code 2.
std::string NextArg(int& I, int Argc, char** Argv, const char* Usage);
std::string NextArg(int& I, int Argc, char** Argv, void (*PrintUsage)(std::FILE*));

// The virtual key of a key name: one of Named, or a letter (either case) or a digit; 0 for another name.
WORD KeyOfName(const std::string& Name, const std::map<std::string, WORD>& Named);

// What an argument no option takes leads to: for --help or -h, Usage on stdout and the exit code 0; else
// Usage on stderr and 2.
int HelpOrUsageError(const std::string& Arg, const char* Usage);

// The form's window and, over it, the visible top-level windows in their stacking order: only those the form
// owns where OwnedOnly (its open drop-down lists), else every one.
TSurfacePtr FormWithPopups(HWND Form, bool OwnedOnly);
