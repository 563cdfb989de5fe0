// The window-manager stand-in's event loop.
#include "WmStandIn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Claims the root window's redirection on a connection of its own, publishes the EWMH properties
// and then answers map, configure and client-message events on a worker thread. Start does
// everything that can fail before the worker exists; from then on only the worker uses the
// connection, and it also closes it. This flag carries the outcome of the claim from the X error
// handler back to Start, because Xlib passes a handler no user data.
std::atomic<bool> Redirected{false};

int OnRedirectError(Display*, XErrorEvent* e)
{
    // The server refuses SubstructureRedirectMask with BadAccess when another client already holds
    // it on the root. Other errors raised while this handler is installed are ignored.
    if (e->error_code == BadAccess)
        Redirected = false;
    return 0;
}

// Whether a window takes the keyboard focus from a window manager: no WM_HINTS, or its input field set.
bool TakesInput(Display* d, Window w)
{
    XWMHints* hints = XGetWMHints(d, w);
    // Only an explicit refusal counts: flags with InputHint and input False give false, while
    // hints that leave InputHint out give true.
    const bool input = !hints || !(hints->flags & InputHint) || hints->input;
    if (hints)
        XFree(hints);
    return input;
}

void SetWmState(Display* d, Window w, long state, Atom wmState)
{
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. The second
    // element is the icon window, of which there is none.
    long data[2] = {state, None};
    XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data), 2);
}

}   // namespace

bool TWmStandIn::Start(std::string* error, int shiftX, int shiftY, int workX, int workY, int workW, int workH)
{
    // An earlier run's connection would still hold the redirection and make the claim below fail.
    Stop();
    Display* d = OpenOwnDisplay(error);
    if (!d)
        return false;
    Window root = DefaultRootWindow(d);
    Redirected = true;
    XErrorHandler old = XSetErrorHandler(OnRedirectError);
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    // Errors arrive asynchronously, so the round trip is needed before the flag is read and before
    // the old handler returns.
    XSync(d, False);
    XSetErrorHandler(old);
    if (!Redirected) {
        if (error)
            *error = "another window manager runs";
        XCloseDisplay(d);
        return false;
    }
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom workarea = XInternAtom(d, "_NET_WORKAREA", False);
    Atom desktop = XInternAtom(d, "_NET_CURRENT_DESKTOP", False);
    Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    Atom netState = XInternAtom(d, "_NET_WM_STATE", False);
    Atom hidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
    Atom wmState = XInternAtom(d, "WM_STATE", False);
    Atom changeState = XInternAtom(d, "WM_CHANGE_STATE", False);
    Atom wmName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Window checkWindow = XCreateSimpleWindow(d, root, -1, -1, 1, 1, 0, 0, 0);
    // The check window names itself just as the root names it, which lets clients tell a live
    // manager from a property left behind.
    XChangeProperty(d, checkWindow, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&checkWindow), 1);
    XChangeProperty(d, checkWindow, wmName, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>("stand-in"), 8);
    XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&checkWindow), 1);
    Atom list[] = {active, netState, hidden, workarea, desktop};
    XChangeProperty(d, root, supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(list), 5);
    // Without a usable size the work area takes the whole screen's width and height; the position
    // stays as passed.
    if (workW <= 0 || workH <= 0) {
        workW = DisplayWidth(d, DefaultScreen(d));
        workH = DisplayHeight(d, DefaultScreen(d));
    }
    long area[4] = {workX, workY, workW, workH};
    XChangeProperty(d, root, workarea, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
    long zero = 0;
    XChangeProperty(d, root, desktop, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&zero), 1);
    // After this round trip the server holds all the properties, so a program started once Start
    // returns finds them.
    XSync(d, False);

    FMoves = 0;
    // Copied before the thread starts, so a later change of the field does not reach the running
    // worker.
    const bool focusOnMap = FocusOnMap;
    // The locals are captured by value because they end with Start while the worker runs on.
    FWorker.Start([=, this](int stopFd) {
        // Windows it gave a position, by their last known rectangle.
        auto notifyConfigure = [&](Window w) {
            // The query is answered after the configure request sent before it, so it yields the
            // geometry that was really applied. A window that is gone gets no event.
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, w, &a))
                return;
            XEvent ce{};
            ce.xconfigure.type = ConfigureNotify;
            ce.xconfigure.event = w;
            ce.xconfigure.window = w;
            ce.xconfigure.x = a.x;
            ce.xconfigure.y = a.y;
            ce.xconfigure.width = a.width;
            ce.xconfigure.height = a.height;
            ce.xconfigure.border_width = 0;
            ce.xconfigure.above = None;
            ce.xconfigure.override_redirect = False;
            XSendEvent(d, w, False, StructureNotifyMask, &ce);
        };
        // The property is replaced as a whole: it holds either the hidden atom alone or an empty
        // list.
        auto setHidden = [&](Window w, bool on) {
            if (on)
                XChangeProperty(d, w, netState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&hidden), 1);
            else
                XChangeProperty(d, w, netState, XA_ATOM, 32, PropModeReplace, nullptr, 0);
        };
        for (;;) {
            // Xlib may already have read events into its own queue, where poll cannot see them, so
            // the queue is emptied before the thread sleeps.
            while (XPending(d)) {
                XEvent ev;
                XNextEvent(d, &ev);
                switch (ev.type) {
                case MapRequest:
                    // A redirected map request leaves the window unmapped until the manager maps
                    // it. Mapping also comes before the focus below, since X refuses the focus to
                    // a window that is not viewable.
                    XMapWindow(d, ev.xmaprequest.window);
                    SetWmState(d, ev.xmaprequest.window, NormalState, wmState);
                    setHidden(ev.xmaprequest.window, false);
                    if (focusOnMap && TakesInput(d, ev.xmaprequest.window))
                        XSetInputFocus(d, ev.xmaprequest.window, RevertToPointerRoot, CurrentTime);
                    break;
                case ConfigureRequest: {
                    const XConfigureRequestEvent& r = ev.xconfigurerequest;
                    XWindowChanges c{};
                    // With shiftX 4, a request for x = 100 puts the window at 104. The value mask
                    // decides which fields count, so a pure resize does not move the window by the
                    // shift.
                    c.x = r.x + shiftX;
                    c.y = r.y + shiftY;
                    c.width = r.width;
                    c.height = r.height;
                    c.border_width = r.border_width;
                    c.sibling = r.above;
                    c.stack_mode = r.detail;
                    XConfigureWindow(d, r.window, unsigned(r.value_mask), &c);
                    // A request with both coordinates counts once, one that only resizes or
                    // restacks not at all.
                    if (r.value_mask & (CWX | CWY))
                        ++FMoves;
                    notifyConfigure(r.window);
                    break;
                }
                case ClientMessage:
                    if (ev.xclient.message_type == active) {
                        XRaiseWindow(d, ev.xclient.window);
                        XSetInputFocus(d, ev.xclient.window, RevertToPointerRoot, CurrentTime);
                    } else if (ev.xclient.message_type == changeState && ev.xclient.data.l[0] == IconicState) {
                        // The state first: whoever sees the window unmapped finds it iconic already.
                        SetWmState(d, ev.xclient.window, IconicState, wmState);
                        setHidden(ev.xclient.window, true);
                        XUnmapWindow(d, ev.xclient.window);
                    }
                    break;
                default: break;
                }
            }
            XFlush(d);
            pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {stopFd, POLLIN, 0}};
            ::poll(p, 2, 1000);
            // Deleting the check property withdraws the sign of a running manager; closing the
            // connection then frees the redirection and destroys the check window.
            if (p[1].revents) {
                XDeleteProperty(d, root, check);
                XCloseDisplay(d);
                return;
            }
        }
    });
    return true;
}

void TWmStandIn::Stop() { FWorker.Stop(); }
