// The compositor and system-tray stand-ins.
#include "X11StandIns.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <map>

namespace {

// Takes a selection with a window of its own and tells the root's listeners (ICCCM MANAGER).
Window TakeSelection(Display* d, Atom selection, Window owner)
{
    Window root = DefaultRootWindow(d);
    XSetSelectionOwner(d, selection, owner, CurrentTime);
    // XSetSelectionOwner reports no result, so the owner is read back. Both callers take 0 as
    // failure and close their connection.
    if (XGetSelectionOwner(d, selection) != owner)
        return 0;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = root;
    ev.xclient.message_type = XInternAtom(d, "MANAGER", False);
    ev.xclient.format = 32;
    // The MANAGER message carries the time, the selection atom and the owner window, in this
    // order.
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = long(selection);
    ev.xclient.data.l[2] = long(owner);
    XSendEvent(d, root, False, StructureNotifyMask, &ev);
    XSync(d, False);
    return owner;
}

}   // namespace

// No thread is needed: the selection belongs to the owner window, which lasts as long as the
// connection stays open.
bool TCompositorStandIn::Start(std::string* error)
{
    Stop();
    Display* d = OpenOwnDisplay(error);
    if (!d)
        return false;
    // On screen 0 this gives _NET_WM_CM_S0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    if (!TakeSelection(d, XInternAtom(d, name.c_str(), False), owner)) {
        if (error)
            *error = "another compositor runs";
        XCloseDisplay(d);
        return false;
    }
    // Set only after the selection is held, so Running() stays false after a failed start.
    FDisplay = d;
    return true;
}

// Closing the connection destroys the owner window and with it the claim to the selection.
// Clearing the pointer lets the destructor call this again after an explicit Stop.
void TCompositorStandIn::Stop()
{
    if (FDisplay)
        XCloseDisplay(FDisplay);
    FDisplay = nullptr;
}

// Builds the panel and its visual property first, then takes the selection, and only then starts
// the worker, which becomes the connection's sole user and closes it.
bool TTrayStandIn::Start(std::string* error, bool Argb, int X, int Y, int Side)
{
    Stop();
    Display* d = OpenOwnDisplay(error);
    if (!d)
        return false;
    Window root = DefaultRootWindow(d);
    XSetWindowAttributes a{};
    // Keeps window managers out of it: the panel is mapped at once and at exactly (X, Y), even
    // while a manager redirects the root's children.
    a.override_redirect = True;
    a.background_pixel = 0x336699;
    a.event_mask = SubstructureNotifyMask;
    // The width is fixed: with Side 24 it holds eight whole icons (8 * 24 = 192).
    Window panel = XCreateWindow(d, root, X, Y, 200, unsigned(Side), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    XMapWindow(d, panel);
    if (Argb) {
        XVisualInfo vi{};
        // The visual is published before the selection is announced, so an icon that reacts to
        // MANAGER can already read it. Without a matching 32-bit visual the property is left out.
        if (XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &vi)) {
            long id = long(vi.visualid);
            XChangeProperty(d, panel, XInternAtom(d, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
        }
    }
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
    if (!TakeSelection(d, XInternAtom(d, name.c_str(), False), panel)) {
        if (error)
            *error = "another tray manager runs";
        XCloseDisplay(d);
        return false;
    }
    FPanel = panel;
    {
        // The records are emptied here and not in Stop, so they can still be read after the tray
        // has ended.
        std::lock_guard<std::mutex> lock(FLock);
        FDocked.clear();
        FBalloons.clear();
        FCancelled.clear();
    }
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    const Atom messageData = XInternAtom(d, "_NET_SYSTEM_TRAY_MESSAGE_DATA", False);
    const Atom xembed = XInternAtom(d, "_XEMBED", False);
    FWorker.Start([=, this](int stopFd) {
        // Balloons being received: their window's announced length and the text so far.
        std::map<unsigned long, TBalloon> pending;
        std::map<unsigned long, long> lengths;
        // Grows with each docking and is not reduced when an icon goes. With Side 24 the third
        // icon lands at x = 48.
        int slot = 0;
        for (;;) {
            while (XPending(d)) {
                XEvent ev;
                XNextEvent(d, &ev);
                if (ev.type != ClientMessage)
                    continue;
                if (ev.xclient.message_type == opcode) {
                    // Element 1 holds the tray operation: 0 docks an icon, 1 begins a balloon, 2
                    // cancels one.
                    const long op = ev.xclient.data.l[1];
                    const Window icon = Window(ev.xclient.data.l[2]);
                    if (op == 0) {
                        // When the connection closes, the server moves windows in the save set
                        // back to the root; otherwise the icons, which belong to other clients,
                        // would be destroyed along with the panel.
                        XAddToSaveSet(d, icon);
                        XReparentWindow(d, icon, panel, slot * Side, 0);
                        XResizeWindow(d, icon, unsigned(Side), unsigned(Side));
                        XMapWindow(d, icon);
                        ++slot;
                        XEvent notify{};
                        notify.xclient.type = ClientMessage;
                        notify.xclient.window = icon;
                        notify.xclient.message_type = xembed;
                        notify.xclient.format = 32;
                        notify.xclient.data.l[0] = CurrentTime;
                        notify.xclient.data.l[1] = 0;   // XEMBED_EMBEDDED_NOTIFY
                        notify.xclient.data.l[3] = long(panel);
                        XSendEvent(d, icon, False, NoEventMask, &notify);
                        // The icon is listed only after the server has carried out the docking, so
                        // whoever sees it in Docked() finds it already inside the panel. The lock
                        // is taken after the round trip and held only for the append.
                        XSync(d, False);
                        std::lock_guard<std::mutex> lock(FLock);
                        FDocked.push_back(icon);
                    } else if (op == 1) {
                        const Window w = ev.xclient.window;
                        TBalloon b;
                        b.Window = w;
                        b.Timeout = ev.xclient.data.l[2];
                        b.Id = ev.xclient.data.l[4];
                        // A new balloon from the same window replaces one whose text is still
                        // incomplete.
                        pending[w] = b;
                        lengths[w] = ev.xclient.data.l[3];
                        // An empty text is followed by no data messages, so the balloon is
                        // complete at once.
                        if (lengths[w] == 0) {
                            std::lock_guard<std::mutex> lock(FLock);
                            FBalloons.push_back(b);
                        }
                    } else if (op == 2) {
                        std::lock_guard<std::mutex> lock(FLock);
                        FCancelled.push_back(ev.xclient.data.l[3]);
                    }
                } else if (ev.xclient.message_type == messageData) {
                    const Window w = ev.xclient.window;
                    auto it = pending.find(w);
                    // Text from a window that has begun no balloon is dropped.
                    if (it == pending.end())
                        continue;
                    // A client message carries 20 bytes, so a text of 45 bytes arrives as 20, 20
                    // and 5, with 45, 25 and 5 still wanted. The limit keeps the padding of the
                    // last message out of the text.
                    const long want = lengths[w] - long(it->second.Text.size());
                    it->second.Text.append(ev.xclient.data.b, size_t(std::min<long>(want, 20)));
                    if (long(it->second.Text.size()) >= lengths[w]) {
                        // A balloon becomes visible to Balloons() only when its text is complete.
                        std::lock_guard<std::mutex> lock(FLock);
                        FBalloons.push_back(it->second);
                        pending.erase(it);
                    }
                }
            }
            pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {stopFd, POLLIN, 0}};
            ::poll(p, 2, 1000);
            if (p[1].revents & POLLIN)
                break;
        }
        // Destroys the panel, gives up the selection and returns the docked icons to the root.
        XCloseDisplay(d);
    });
    return true;
}

void TTrayStandIn::Stop()
{
    FWorker.Stop();
    // Cleared after the worker has been stopped.
    FPanel = 0;
}

std::vector<unsigned long> TTrayStandIn::Docked() const
{
    // The copy is made under the lock, so the caller can go through it while the worker adds more.
    std::lock_guard<std::mutex> lock(FLock);
    return FDocked;
}

std::vector<TTrayStandIn::TBalloon> TTrayStandIn::Balloons() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FBalloons;
}

std::vector<long> TTrayStandIn::Cancelled() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FCancelled;
}
