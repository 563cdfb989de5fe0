// The one request formshot's self-test makes on the X connection itself: a window mapped again in its
// normal state, as a window manager does when a task bar brings it back.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

void MapAsNormal(Display* D, unsigned long W)
{
    const long state[2] = {NormalState, None};
    const Atom wmState = XInternAtom(D, "WM_STATE", False);
    XChangeProperty(D, W, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(state), 2);
    XMapRaised(D, W);
    XSync(D, False);
}
