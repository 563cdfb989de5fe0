// Message boxes: a plain modal form (no skin) with an icon, the text and the buttons of the flags.
#pragma once

#include <string>

#include "Messages.h"

constexpr UINT MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
               MB_RETRYCANCEL = 5, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONHAND = 0x10,
               MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30,
               MB_ICONINFORMATION = 0x40, MB_ICONASTERISK = 0x40, MB_DEFBUTTON1 = 0, MB_DEFBUTTON2 = 0x100,
               MB_DEFBUTTON3 = 0x200, MB_TYPEMASK = 0xF, MB_ICONMASK = 0xF0, MB_DEFMASK = 0xF00;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// Answers message boxes instead of showing them (tests install a recording one).
class TMessageBoxHandler {
public:
    virtual ~TMessageBoxHandler() = default;
    virtual int Show(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags) = 0;
};

// Installs a handler (null restores the plain form); returns the previous one. The caller keeps ownership.
TMessageBoxHandler* SetMessageBoxHandler(TMessageBoxHandler* Handler);

// Shows the box on the UI thread and returns IDOK ... IDNO.
int MessageBox(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags);
