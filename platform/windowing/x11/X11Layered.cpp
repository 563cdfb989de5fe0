// Layered windows on X11: per-pixel alpha where a compositing manager runs. Such a manager owns the
// selection _NET_WM_CM_S<screen>; windows made layered then get the 32-bit TrueColor visual and show the
// premultiplied pixels handed to UpdateLayeredWindow, and a constant alpha becomes the window's
// _NET_WM_WINDOW_OPACITY. Without a compositor nothing of this is offered.
#include "X11Backend.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <string>

void TX11Backend::StartLayered()
{
    XVisualInfo vi{};
    if (XMatchVisualInfo(FDisplay, FScreen, 32, TrueColor, &vi) && vi.red_mask == 0xFF0000 &&
        vi.green_mask == 0xFF00 && vi.blue_mask == 0xFF) {
        FArgbVisual = vi.visual;
        FArgbColormap = XCreateColormap(FDisplay, FRoot, FArgbVisual, AllocNone);
    }
    const std::string cm = "_NET_WM_CM_S" + std::to_string(FScreen);
    FCmSelection = XInternAtom(FDisplay, cm.c_str(), False);
    FManager = XInternAtom(FDisplay, "MANAGER", False);
    FOpacity = XInternAtom(FDisplay, "_NET_WM_WINDOW_OPACITY", False);
    CheckCompositor();
}

void TX11Backend::CheckCompositor()
{
    XGrabServer(FDisplay);
    const Window owner = XGetSelectionOwner(FDisplay, FCmSelection);
    if (owner != None && owner != FCmOwner) {
        // Its end is seen as the owner window's DestroyNotify.
        TX11ErrorTrap trap(FDisplay);
        XSelectInput(FDisplay, owner, StructureNotifyMask);
        trap.End();
    }
    XUngrabServer(FDisplay);
    XFlush(FDisplay);
    FCmOwner = owner;
    FCompositing = owner != None;
}

bool TX11Backend::HandleLayeredEvent(const XEvent& ev)
{
    if (ev.type == ClientMessage && ev.xclient.window == FRoot && ev.xclient.message_type == FManager &&
        Atom(ev.xclient.data.l[1]) == FCmSelection) {
        CheckCompositor();
        return true;
    }
    if (ev.type == DestroyNotify && FCmOwner && ev.xdestroywindow.window == FCmOwner) {
        FCmOwner = 0;
        CheckCompositor();
        return true;
    }
    return false;
}

void TX11Backend::ApplyOpacity(TX11Window& w)
{
    if (!w.Id)
        return;
    if (w.Opacity < 0) {
        XDeleteProperty(FDisplay, w.Id, FOpacity);
        return;
    }
    // The full 32-bit range: 0xFFFFFFFF is opaque.
    unsigned long value = (unsigned long)(uint32_t(w.Opacity) * 0x01010101u);
    XChangeProperty(FDisplay, w.Id, FOpacity, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
}

void TX11Backend::SetNativeOpacity(HWND h, int alpha)
{
    TX11Window* w = Find(h);
    if (!w)
        return;
    w->Opacity = alpha < 0 ? -1 : std::min(alpha, 255);
    ApplyOpacity(*w);
}

bool TX11Backend::PresentLayered(HWND h, const TSurface& pixels)
{
    TX11Window* w = Find(h);
    if (!w || !w->Info.Layered || !LayeredWindowsAvailable() || pixels.BitCount() != 32)
        return false;
    // A window made before the compositor came has the plain visual: it cannot show alpha.
    if (w->Id && !w->Argb)
        return false;
    TSurfacePtr copy = TSurface::Create(pixels.Width(), pixels.Height(), 32, true);
    if (!copy)
        return false;
    for (int y = 0; y < pixels.Height(); ++y)
        std::copy_n(pixels.ScanLine(y), size_t(pixels.Width()) * 4, copy->ScanLine(y));
    w->LayeredImage = std::move(copy);
    if (w->Id && w->Mapped)
        PutLayered(*w);
    return true;
}

void TX11Backend::PutLayered(TX11Window& w)
{
    if (!w.Argb || !w.Id || !w.LayeredImage)
        return;
    if (!FArgbGc)
        FArgbGc = XCreateGC(FDisplay, w.Id, 0, nullptr);
    TSurface& s = *w.LayeredImage;
    XImage* image = XCreateImage(FDisplay, FArgbVisual, 32, ZPixmap, 0, reinterpret_cast<char*>(s.ScanLine(0)),
                                 unsigned(s.Width()), unsigned(s.Height()), 32, int(s.Stride()));
    if (!image)
        return;
    XPutImage(FDisplay, w.Id, FArgbGc, image, 0, 0, 0, 0, unsigned(s.Width()), unsigned(s.Height()));
    image->data = nullptr;
    XDestroyImage(image);
}

int TX11Backend::AddEventFilter(TEventFilter filter)
{
    const int id = FNextFilter++;
    FEventFilters.emplace_back(id, std::move(filter));
    return id;
}

void TX11Backend::RemoveEventFilter(int id)
{
    FEventFilters.erase(std::remove_if(FEventFilters.begin(), FEventFilters.end(),
                                       [id](const auto& f) { return f.first == id; }),
                        FEventFilters.end());
}
