// The notification-area icons: their state is kept and can be asked for; where the display offers a
// notification area, a host shows them there and sends their callback messages.
#pragma once

#include <functional>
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

constexpr UINT NIIF_NONE = 0, NIIF_INFO = 1, NIIF_WARNING = 2, NIIF_ERROR = 3;
constexpr UINT NIN_BALLOONUSERCLICK = 0x0400 + 5;

// Shows icons in the display's notification area. Show gets the icon's whole state after an add (Added)
// or a change and answers whether the icon is shown; Remove takes it away.
class ITrayIconHost {
public:
    virtual ~ITrayIconHost() = default;
    virtual bool Show(const NOTIFYICONDATA& data, bool Added) = 0;
    virtual void Remove(HWND h, UINT id) = 0;
};

class TTrayIconService {
public:
    // Adds, changes (the fields uFlags names) or removes the icon of (hWnd, uID); the state is kept in any
    // case. Without a host the result is TRUE (FALSE only for an unknown message); with one, an add or a
    // change answers whether the host shows the icon.
    BOOL Notify(DWORD message, const NOTIFYICONDATA& data);
    // The icon's state as last set; false when there is none.
    bool Query(HWND h, UINT id, NOTIFYICONDATA& data) const;
    int Count() const { return int(FIcons.size()); }
    // The host (null: none); the caller keeps it alive while installed.
    void SetHost(ITrayIconHost* host) { FHost = host; }
    ITrayIconHost* Host() const { return FHost; }
    // Told of every call with its result (tools log them); empty for none.
    std::function<void(DWORD message, const NOTIFYICONDATA& data, BOOL result)> OnNotify;

private:
    BOOL Apply(DWORD message, const NOTIFYICONDATA& data);
    std::map<std::pair<HWND, UINT>, NOTIFYICONDATA> FIcons;
    ITrayIconHost* FHost = nullptr;
};

// The program's one service.
TTrayIconService& TrayIcons();
