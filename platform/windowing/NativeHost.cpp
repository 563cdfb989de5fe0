// Native child hosts: a native window over a control's client area for a renderer outside the window
// system (the player's SDL surface). Each host belongs to its control; the window system keeps it in
// step with the control and its ancestors and across recreated windows.
#include "WinInternal.h"

#include "Icon.h"

namespace {

// The control's client area in its top-level's window coordinates (frame included).
TRect HostBounds(HWND control)
{
    TWindowPtr w = FindWindowObj(control);
    HWND top = TopLevelOf(control);
    TWindowPtr t = FindWindowObj(top);
    // A missing window gives an empty rectangle, which Sync takes as "not visible".
    if (!w || !t)
        return TRect{};
    TPoint c = ClientOriginOnScreen(*w);
    TPoint o = WindowOriginOnScreen(*t);
    // Subtracting the two screen origins gives the offset within the top-level: a client at (130,
    // 250) in a window at (100, 200) lands at (30, 50).
    return Bounds(c.X - o.X, c.Y - o.Y, w->ClientWidth(), w->ClientHeight());
}

// Brings one host in line with its control: first the right parent, then bounds and visibility,
// calling the backend only for what changed.
void Sync(uintptr_t id, TNativeHost& host)
{
    TWinState& s = WinState();
    if (!host.Control)
        return;
    HWND top = TopLevelOf(host.Control);
    TWindowPtr t = FindWindowObj(top);
    // A top-level without a native window cannot hold a host, so the host is parked under 0 until
    // one exists.
    if (!t || !t->NativeCreated)
        top = 0;
    if (top != host.Top) {
        s.Backend->ReparentNativeChildHost(id, top);
        host.Top = top;
        // Bounds sent under the old parent say nothing about the new one, so they are sent again
        // even when the numbers are equal.
        host.Known = false;
    }
    if (!top)
        return;
    const TRect bounds = HostBounds(host.Control);
    // The caller's wish, the visibility of the control and a non-empty area must all agree.
    const bool visible = !host.Hidden && IsWindowVisible(host.Control) && !bounds.IsEmpty();
    if (host.Known && bounds == host.Bounds && visible == host.Visible)
        return;
    host.Bounds = bounds;
    host.Visible = visible;
    host.Known = true;
    s.Backend->SetNativeChildHostBounds(id, bounds, visible);
}

}   // namespace

void SyncNativeChildHosts()
{
    TWinState& s = WinState();
    if (s.Hosts.empty() || !s.Backend)
        return;
    for (auto& [id, host] : s.Hosts)
        Sync(id, host);
}

void NativeHostsWindowGone(const TWindow& w)
{
    TWinState& s = WinState();
    // The loop advances by hand because erase returns the next element.
    for (auto it = s.Hosts.begin(); it != s.Hosts.end();) {
        TNativeHost& host = it->second;
        if (host.Control != w.Handle) {
            ++it;
            continue;
        }
        // The null test keeps a window without a control from matching a host without an owner.
        if (w.Control && w.Control == host.Owner) {
            // The control lives on (its window is being recreated): the host waits outside every window.
            s.Backend->ReparentNativeChildHost(it->first, 0);
            host.Control = 0;
            host.Top = 0;
            host.Known = false;
            ++it;
        } else {
            s.Backend->DestroyNativeChildHost(it->first);
            it = s.Hosts.erase(it);
        }
    }
}

void AdoptNativeChildHosts(const TWindow& w)
{
    TWinState& s = WinState();
    if (s.Hosts.empty() || !w.Control)
        return;
    bool adopted = false;
    // A zero Control marks a host left waiting by NativeHostsWindowGone; the owner identifies it,
    // since the window handle may be new.
    for (auto& [id, host] : s.Hosts)
        if (!host.Control && host.Owner == w.Control) {
            host.Control = w.Handle;
            adopted = true;
        }
    if (adopted)
        SyncNativeChildHosts();
}

// Control is kept, so the next sync can attach the host again once its top-level has a native
// window.
void DetachNativeChildHosts(HWND top)
{
    TWinState& s = WinState();
    for (auto& [id, host] : s.Hosts)
        if (host.Top == top) {
            s.Backend->ReparentNativeChildHost(id, 0);
            host.Top = 0;
            host.Known = false;
        }
}

void NativeHostExposed(uintptr_t id)
{
    TWinState& s = WinState();
    auto it = s.Hosts.find(id);
    // A waiting host has no window to repaint.
    if (it != s.Hosts.end() && it->second.Control)
        InvalidateRect(it->second.Control, nullptr, FALSE);
}

uintptr_t CreateNativeChildHost(HWND control)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(control);
    if (!s.Backend || !w)
        return 0;
    HWND top = TopLevelOf(control);
    TWindowPtr t = FindWindowObj(top);
    // The host needs a native parent from the start, so creation fails with 0 before that exists.
    if (!t || !t->NativeCreated)
        return 0;
    const TRect bounds = HostBounds(control);
    uintptr_t id = s.Backend->CreateNativeChildHost(top, bounds);
    if (!id)
        return 0;
    TNativeHost& host = s.Hosts[id];
    host.Control = control;
    host.Owner = w->Control;
    host.Top = top;
    Sync(id, host);
    return id;
}

// Also undoes HideNativeChildHost. The window argument is ignored; the host keeps the control it
// has.
void UpdateNativeChildHost(uintptr_t id, HWND)
{
    TWinState& s = WinState();
    auto it = s.Hosts.find(id);
    if (it == s.Hosts.end())
        return;
    it->second.Hidden = false;
    Sync(it->first, it->second);
}

// The host stays registered and keeps following its control, only unseen.
void HideNativeChildHost(uintptr_t id)
{
    TWinState& s = WinState();
    auto it = s.Hosts.find(id);
    if (it == s.Hosts.end())
        return;
    it->second.Hidden = true;
    Sync(it->first, it->second);
}

void DestroyNativeChildHost(uintptr_t id)
{
    TWinState& s = WinState();
    auto it = s.Hosts.find(id);
    if (it == s.Hosts.end())
        return;
    s.Backend->DestroyNativeChildHost(id);
    s.Hosts.erase(it);
}

// Gives 0 for an unknown id and also for a host that is waiting for a new window.
HWND NativeChildHostControl(uintptr_t id)
{
    const TWinState& s = WinState();
    auto it = s.Hosts.find(id);
    return it == s.Hosts.end() ? 0 : it->second.Control;
}

void DestroyNativeChildHostsOf(const TObject* control)
{
    TWinState& s = WinState();
    if (!control)
        return;
    // Matching by owner also finds hosts that have no window at the moment.
    for (auto it = s.Hosts.begin(); it != s.Hosts.end();)
        if (it->second.Owner == control) {
            s.Backend->DestroyNativeChildHost(it->first);
            it = s.Hosts.erase(it);
        } else
            ++it;
}

// ---- icons ----

BOOL SetWindowIcon(HWND h, HICON icon)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    std::shared_ptr<const TIconData> data = icon ? GetIconData(icon) : nullptr;
    // An unknown icon fails here, before the present one is replaced; a null icon goes on and
    // clears it.
    if (icon && !data)
        return FALSE;
    // Stored even when there is no native window yet; the backend is told only if one exists.
    w->ExtraForWrite().Icon = data;
    if (w->NativeCreated)
        s.Backend->SetNativeIcon(h, data.get());
    return TRUE;
}
