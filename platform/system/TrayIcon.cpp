// The kept state of notification-area icons.
#include "TrayIcon.h"

// Keeps the last state of each tray icon, keyed by window and id, and passes changes on to a host
// if one is set. Notify lets Apply do the work and then tells OnNotify the outcome. Apply updates
// the map before it calls the host, so Query sees the state even when the host does not show the
// icon.
BOOL TTrayIconService::Notify(DWORD message, const NOTIFYICONDATA& data)
{
    BOOL result = Apply(message, data);
    if (OnNotify)
        OnNotify(message, data, result);
    return result;
}

BOOL TTrayIconService::Apply(DWORD message, const NOTIFYICONDATA& data)
{
    const auto key = std::make_pair(data.hWnd, data.uID);
    auto it = FIcons.find(key);
    switch (message) {
    case NIM_ADD:
        // A second add for the same key replaces the whole entry.
        FIcons[key] = data;
        return FHost ? BOOL(FHost->Show(FIcons[key], true)) : TRUE;
    case NIM_MODIFY: {
        if (it == FIcons.end())
            return FHost ? FALSE : TRUE;   // nothing to change
        NOTIFYICONDATA& d = it->second;
        if (data.uFlags & NIF_MESSAGE)
            d.uCallbackMessage = data.uCallbackMessage;
        if (data.uFlags & NIF_ICON)
            d.hIcon = data.hIcon;
        if (data.uFlags & NIF_TIP)
            d.szTip = data.szTip;
        if (data.uFlags & NIF_INFO) {
            d.szInfo = data.szInfo;
            d.szInfoTitle = data.szInfoTitle;
            d.uTimeout = data.uTimeout;
            d.dwInfoFlags = data.dwInfoFlags;
        }
        // Only bits in dwStateMask change: state 1 with new state 2 and mask 2 gives 3, while mask
        // 0 leaves it at 1.
        d.dwState = (d.dwState & ~data.dwStateMask) | (data.dwState & data.dwStateMask);
        d.uFlags |= data.uFlags;
        if (!FHost)
            return TRUE;
        // The host is told of this change alone for the balloon (a change without NIF_INFO keeps it).
        NOTIFYICONDATA shown = d;
        shown.uFlags = data.uFlags;
        return FHost->Show(shown, false) ? TRUE : FALSE;
    }
    case NIM_DELETE:
        // Deleting an unknown icon also succeeds, and the host is still asked to remove it.
        if (it != FIcons.end())
            FIcons.erase(it);
        if (FHost)
            FHost->Remove(data.hWnd, data.uID);
        return TRUE;
    default: return FALSE;
    }
}

bool TTrayIconService::Query(HWND h, UINT id, NOTIFYICONDATA& data) const
{
    auto it = FIcons.find(std::make_pair(h, id));
    if (it == FIcons.end())
        return false;
    data = it->second;
    return true;
}

TTrayIconService& TrayIcons()
{
    static TTrayIconService* service = new TTrayIconService();
    return *service;
}
