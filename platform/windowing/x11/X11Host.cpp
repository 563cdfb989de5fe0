// Native child hosts: X children of a form's window that another connection (the player's SDL) draws
// into. They select exposure only, so presses fall through to the form, and have no background, so the
// server never clears over the picture.
#include "X11Backend.h"

#include <algorithm>

uintptr_t TX11Backend::CreateNativeChildHost(HWND top, const TRect& bounds)
{
    TX11Window* w = Find(top);
    if (!w || !EnsureCreated(*w))
        return 0;
    XSetWindowAttributes a{};
    a.background_pixmap = None;
    a.event_mask = ExposureMask;
    const TRect b = bounds.IsEmpty() ? Bounds(bounds.Left, bounds.Top, 1, 1) : bounds;
    Window id = XCreateWindow(FDisplay, w->Id, b.Left, b.Top, unsigned(std::max(b.Width(), 1)),
                              unsigned(std::max(b.Height(), 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWBackPixmap | CWEventMask, &a);
    if (!id)
        return 0;
    XMapWindow(FDisplay, id);
    // Mapped and known to the server before anyone else uses the id.
    XSync(FDisplay, False);
    FHosts[uintptr_t(id)] = TX11Host{id, top, b, true};
    return uintptr_t(id);
}

void TX11Backend::SetNativeChildHostBounds(uintptr_t host, const TRect& bounds, bool visible)
{
    auto it = FHosts.find(host);
    if (it == FHosts.end())
        return;
    TX11Host& h = it->second;
    if (!bounds.IsEmpty() && !(bounds == h.Bounds)) {
        XMoveResizeWindow(FDisplay, h.Id, std::clamp(bounds.Left, -32768, 32767), std::clamp(bounds.Top, -32768, 32767),
                          unsigned(std::clamp(bounds.Width(), 1, 32767)), unsigned(std::clamp(bounds.Height(), 1, 32767)));
        h.Bounds = bounds;
    }
    const bool map = visible && !bounds.IsEmpty();
    if (map != h.Mapped) {
        if (map)
            XMapWindow(FDisplay, h.Id);
        else
            XUnmapWindow(FDisplay, h.Id);
        h.Mapped = map;
    }
    // Done on the server before the control hears of its new size (another connection draws into the host
    // and asks for its size then).
    XSync(FDisplay, False);
}

void TX11Backend::ReparentNativeChildHost(uintptr_t host, HWND top)
{
    auto it = FHosts.find(host);
    if (it == FHosts.end())
        return;
    TX11Host& h = it->second;
    TX11Window* w = top ? Find(top) : nullptr;
    if (w && !EnsureCreated(*w))
        w = nullptr;
    // Outside every form the host waits unmapped under the hidden helper window (same id, same visual).
    if (h.Mapped && !w) {
        XUnmapWindow(FDisplay, h.Id);
        h.Mapped = false;
    }
    XReparentWindow(FDisplay, h.Id, w ? w->Id : FHelper, h.Bounds.Left, h.Bounds.Top);
    h.Top = w ? top : 0;
    XFlush(FDisplay);
}

void TX11Backend::DestroyNativeChildHost(uintptr_t host)
{
    auto it = FHosts.find(host);
    if (it == FHosts.end())
        return;
    XDestroyWindow(FDisplay, it->second.Id);
    XFlush(FDisplay);
    FHosts.erase(it);
}
