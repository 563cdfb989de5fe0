// The notification-area icon: its state is kept and can be asked for, but nothing is shown and no
// callback message is ever sent (the desktop offers no tray here).
#pragma once

#include <map>
#include <string>
#include <utility>

#include "Window.h"

constexpr DWORD NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4, NIF_INFO = 0x10;

struct NOTIFYICONDATA {
    HWND hWnd = 0;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = 0;
    std::string szTip;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    std::string szInfo;
    UINT uTimeout = 0;
    std::string szInfoTitle;
    DWORD dwInfoFlags = 0;
};

class TTrayIconService {
public:
    // Adds, changes (the fields uFlags names) or removes the icon of (hWnd, uID); TRUE (FALSE only for an
    // unknown message).
    BOOL Notify(DWORD message, const NOTIFYICONDATA& data);
    // The icon's state as last set; false when there is none.
    bool Query(HWND h, UINT id, NOTIFYICONDATA& data) const;
    int Count() const { return int(FIcons.size()); }

private:
    std::map<std::pair<HWND, UINT>, NOTIFYICONDATA> FIcons;
};

// The program's one service.
TTrayIconService& TrayIcons();
