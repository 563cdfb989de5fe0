// Input: mouse routing with hit-testing, capture, double clicks, keys and characters, activation and
// focus, cursors and the pointer position.
#include "WinInternal.h"

#include <algorithm>
#include <set>

#include "CoreGlue.h"

namespace {

// Whether the point (in the coordinates of the window's parent client area) lies in the window and its
// region.
bool ContainsPoint(const TWindow& w, TPoint local)
{
    // The right and bottom edges are outside: Bounds from 10 to 20 accept x from 10 through 19, so
    // two windows that share an edge never both claim the same pixel.
    if (local.X < w.Bounds.Left || local.Y < w.Bounds.Top || local.X >= w.Bounds.Right || local.Y >= w.Bounds.Bottom)
        return false;
    const auto& shape = w.Extra().Shape;
    // The region is measured from the window's own top-left corner: with Bounds.Left 100 and
    // local.X 130 it is asked about column 30. Without a region the whole rectangle counts.
    return !shape || shape->Contains(local.X - w.Bounds.Left, local.Y - w.Bounds.Top);
}

bool ContainsScreenPoint(const TWindow& w, TPoint pt)
{
    TPoint o = WindowOriginOnScreen(w);
    // With the window's screen origin at x 500 and Bounds.Left 40, a screen x of 510 becomes 50,
    // which is 10 pixels in from its left edge.
    return ContainsPoint(w, TPoint{pt.X - o.X + w.Bounds.Left, pt.Y - o.Y + w.Bounds.Top});
}

bool InClientArea(const TWindow& w, TPoint pt)
{
    TPoint o = ClientOriginOnScreen(w);
    return pt.X >= o.X && pt.Y >= o.Y && pt.X < o.X + w.ClientWidth() && pt.Y < o.Y + w.ClientHeight();
}

// The deepest visible child under the point; `local` is the point in parent's client coordinates.
HWND FindChildAt(TWindow& parent, TPoint local, const std::set<HWND>& skip)
{
    // A point on the parent's frame finds no child, so the caller falls back to the parent itself.
    // The test also clips children that reach beyond the client area.
    if (local.X < 0 || local.Y < 0 || local.X >= parent.ClientWidth() || local.Y >= parent.ClientHeight())
        return 0;
    for (TWindow* cw : ChildObjects(parent)) {
        const HWND c = cw->Handle;
        // The recursion comes after these tests, so a hidden, transparent or skipped child takes
        // its whole subtree out of the search.
        if (!(cw->Style & WS_VISIBLE) || (cw->ExStyle & WS_EX_TRANSPARENT))
            continue;
        if (!ContainsPoint(*cw, local) || (!skip.empty() && skip.count(c)))
            continue;
        HWND deeper = FindChildAt(*cw, TPoint{local.X - cw->Client.Left, local.Y - cw->Client.Top}, skip);
        // The first matching sibling wins and the later ones are not tried, so the order of
        // ChildObjects decides between overlapping children.
        return deeper ? deeper : c;
    }
    return 0;
}

// The top-most visible window under the point, descending into children, skipping `skip`.
HWND FindWindowAt(TPoint pt, const std::set<HWND>& skip)
{
    for (HWND t : WinState().TopLevels) {
        TWindowPtr w = FindWindowObj(t);
        // Disabled windows are not passed over here: RouteMouse has to find them to swallow the
        // event and bring the enabled window forward.
        if (!w || !(w->Style & WS_VISIBLE) || (w->Style & WS_MINIMIZE) || (w->ExStyle & WS_EX_TRANSPARENT))
            continue;
        if (!ContainsPoint(*w, pt) || (!skip.empty() && skip.count(t)))
            continue;
        HWND c = FindChildAt(*w, TPoint{pt.X - w->Client.Left, pt.Y - w->Client.Top}, skip);
        return c ? c : t;
    }
    return 0;
}

// The routed target and its hit code: windows answering HTTRANSPARENT pass the point to the window below.
HWND HitTarget(TPoint pt, int& code)
{
    std::set<HWND> skip;
    // Each HTTRANSPARENT answer adds one window to skip and starts the search again from the top,
    // so the next candidate may be a sibling behind it or its parent. After 64 such answers the
    // point counts as hitting nothing.
    for (int guard = 0; guard < 64; ++guard) {
        HWND h = FindWindowAt(pt, skip);
        if (!h) {
            code = HTNOWHERE;
            return 0;
        }
        code = int(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(pt.X, pt.Y)));
        // The WM_NCHITTEST handler may destroy the window. The result is then 0 while code keeps
        // the last answer, so callers must test the handle before they use the code.
        if (code != HTTRANSPARENT || !IsWindow(h))
            return IsWindow(h) ? h : 0;
        skip.insert(h);
    }
    code = HTNOWHERE;
    return 0;
}

// Walks from h up to its top-level and fails on the first disabled window, so a control on a
// disabled form counts as disabled too. Owners are not consulted, and an unknown handle gives true
// because the loop never runs.
bool EnabledChain(HWND h)
{
    for (TWindowPtr w = FindWindowObj(h); w; w = w->IsChild() ? FindWindowObj(w->Parent) : nullptr)
        if (w->Style & WS_DISABLED)
            return false;
    return true;
}

// Built from the recorded key table, which RouteMouse updates before routing. A left press
// therefore carries MK_LBUTTON and the matching release does not.
WPARAM KeyStateBits()
{
    const TWinState& s = WinState();
    WPARAM k = 0;
    if (s.KeyDown[VK_LBUTTON])
        k |= MK_LBUTTON;
    if (s.KeyDown[VK_RBUTTON])
        k |= MK_RBUTTON;
    if (s.KeyDown[VK_MBUTTON])
        k |= MK_MBUTTON;
    if (s.KeyDown[VK_SHIFT])
        k |= MK_SHIFT;
    if (s.KeyDown[VK_CONTROL])
        k |= MK_CONTROL;
    return k;
}

// A button that is neither left nor right is treated as the middle one, here and in
// ClientButtonMessage.
int ButtonVk(int button) { return button == mbiLeft ? VK_LBUTTON : button == mbiRight ? VK_RBUTTON : VK_MBUTTON; }

UINT ClientButtonMessage(int button, bool down, bool dbl)
{
    UINT base = button == mbiLeft ? WM_LBUTTONDOWN : button == mbiRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    // Relies on the message numbers of a button being consecutive: down, up, double click. For the
    // left button these are 0x201, 0x202 and 0x203. On a release dbl has no effect.
    return down ? (dbl ? base + 2 : base) : base + 1;
}

// The frame messages run in the same order as the client ones, so a fixed shift converts them:
// WM_LBUTTONDOWN 0x201 becomes WM_NCLBUTTONDOWN 0xA1.
UINT NcMessage(UINT clientMsg) { return clientMsg - WM_MOUSEMOVE + WM_NCMOUSEMOVE; }

// Hands the message straight to FilterAndDispatch instead of queuing it here. Its handler may
// destroy windows, so callers must check their handles again afterwards.
void Deliver(HWND target, UINT msg, WPARAM wp, LPARAM lp, TPoint pt)
{
    TMsg m;
    m.hwnd = target;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = NowMs();
    m.pt = pt;
    FilterAndDispatch(m);
}

void TrackPointer(HWND under)
{
    TWinState& s = WinState();
    // Stored before the callback runs, so a MouseTrack handler that reads the state already sees
    // the new window. Zero means that none of our windows is under the pointer.
    s.UnderPointer = under;
    if (s.MouseTrack)
        GuardedCall([&] { s.MouseTrack(under, s.PointerPos); });
}

// Activates the window the user should deal with when a press lands on a disabled one (the modal form).
void ActivateEnabledTopLevel()
{
    for (HWND t : WinState().TopLevels) {
        TWindowPtr w = FindWindowObj(t);
        if (w && (w->Style & WS_VISIBLE) && !(w->Style & WS_DISABLED) && !(w->ExStyle & WS_EX_NOACTIVATE) &&
            !(w->Style & WS_MINIMIZE)) {
            SetForegroundWindow(t);
            return;
        }
    }
}

// The wheel goes to the focused window, else to the active one.
void RouteWheel(const TRawEvent& ev)
{
    TWinState& s = WinState();
    HWND target = s.Focus ? s.Focus : s.Active;
    // The delta goes in the high word and the key bits in the low one. A delta of -120 becomes
    // 0xFF88 through the 16-bit casts; without them the sign would fill the upper half of a 64-bit
    // WPARAM. The position stays in screen coordinates, unlike in the client button messages.
    if (target)
        Deliver(target, WM_MOUSEWHEEL, (WPARAM(uint16_t(int16_t(ev.Delta))) << 16) | KeyStateBits(),
                MAKELPARAM(ev.Pt.X, ev.Pt.Y), ev.Pt);
}

void TrackPointerAt(TPoint APoint)
{
    std::set<HWND> none;
    TrackPointer(FindWindowAt(APoint, none));
}

// A second press of the same button on the same window, soon and near enough, is a double click.
bool IsDoubleClick(HWND target, const TRawEvent& ev)
{
    return WinState().LastClick.Press(uintptr_t(target), UINT(ev.Button), ev.TimeMs, ev.Pt);
}

enum class TPressFate { Deliver, Eaten, Gone };

// A press in an inactive window asks it; so does every press in a child window (a child is never the active
// window), so the windows between it and its top-level hear each click.
TPressFate AskMouseActivate(HWND target, HWND top, int code, UINT clientMsg)
{
    TWinState& s = WinState();
    TWindowPtr tw = FindWindowObj(top);
    if (!tw || (top == s.Active && target == top))
        return TPressFate::Deliver;
    // The hit code may be negative, so it is cut to 16 bits; the high word belongs to the mouse
    // message.
    LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(code & 0xFFFF, clientMsg));
    if (!IsWindow(target))
        return TPressFate::Gone;
    const bool noActivate = (tw->ExStyle & WS_EX_NOACTIVATE) != 0 || tw->NoActivate;
    // An answer of 0 counts as MA_ACTIVATE, so a window procedure that returns nothing special
    // still lets the click activate its form.
    const bool activates = (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) && !noActivate;
    // A press into a child window while another program has the focus activates this one at once, before the
    // press is handled: the window manager's focus change comes only later, and would close what the press
    // opens (a tool bar button's menu). A press on the active form's own frame keeps its tracking as it was.
    if (activates && !s.AppFocused) {
        // This must precede ActivateWindow, which asks the backend for the focus only while
        // AppFocused is true. It also sends activation messages, hence the check of target below.
        SetApplicationFocus(true);
        // ActivateWindow returns early when top is already the active window, so in that case the
        // native focus has to be requested here.
        if (top == s.Active && tw->NativeCreated)
            s.Backend->RequestFocus(top);
        if (!IsWindow(target))
            return TPressFate::Gone;
    }
    if (top != s.Active && activates)
        ActivateWindow(top, WA_CLICKACTIVE);
    // Tested after the activation, so MA_ACTIVATEANDEAT still activates the form and only the
    // press itself is dropped.
    if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
        return TPressFate::Eaten;
    return IsWindow(target) ? TPressFate::Deliver : TPressFate::Gone;
}

// A press in a child tells each parent up the chain that does not refuse it; false when the child went away.
bool NotifyParentsOfPress(const TWindowPtr& tw, HWND target, UINT msg, TPoint pt)
{
    // Climbs one parent per round and stops at the top-level, at the first window with
    // WS_EX_NOPARENTNOTIFY, or when a handler has destroyed the parent just told. The point is
    // converted from screen coordinates anew for each parent.
    for (TWindowPtr c = tw; c && c->IsChild() && !(c->ExStyle & WS_EX_NOPARENTNOTIFY);) {
        HWND p = c->Parent;
        TPoint pp = pt;
        ScreenToClient(p, &pp);
        SendMessage(p, WM_PARENTNOTIFY, MAKEWPARAM(msg, 0), MAKELPARAM(pp.X, pp.Y));
        c = FindWindowObj(p);
    }
    return IsWindow(target) != FALSE;
}

// The mouse message itself, to the client area or to the frame at the hit-test code; false when the window
// went away before it was delivered.
bool DeliverMouse(HWND target, int code, UINT clientMsg, bool press, bool dbl, const TRawEvent& ev)
{
    TWindowPtr tw = FindWindowObj(target);
    if (!tw)
        return false;
    if (code != HTCLIENT) {
        // The frame gets its double-click message whatever the class style says; CS_DBLCLKS is
        // consulted only for the client area below.
        UINT msg = NcMessage(dbl ? ClientButtonMessage(ev.Button, true, true) : clientMsg);
        Deliver(target, msg, WPARAM(intptr_t(code)), MAKELPARAM(ev.Pt.X, ev.Pt.Y), ev.Pt);
        return true;
    }
    UINT msg = clientMsg;
    // A class without CS_DBLCLKS receives the second press as an ordinary button-down.
    if (dbl && (ClassStyleOf(*tw) & CS_DBLCLKS))
        msg = ClientButtonMessage(ev.Button, true, true);
    const bool notify = press && tw->IsChild() && !(tw->ExStyle & WS_EX_NOPARENTNOTIFY);
    // The parents hear of the press before the child does, and one of their handlers may destroy
    // the child; then there is nothing left to deliver to.
    if (notify && !NotifyParentsOfPress(tw, target, msg, ev.Pt))
        return false;
    TPoint p = ev.Pt;
    ScreenToClient(target, &p);
    Deliver(target, msg, KeyStateBits(), MAKELPARAM(p.X, p.Y), ev.Pt);
    return true;
}

void RouteMouse(const TRawEvent& ev)
{
    TWinState& s = WinState();
    s.PointerPos = ev.Pt;
    const bool press = ev.Kind == TRawKind::rkButtonDown, release = ev.Kind == TRawKind::rkButtonUp;
    // The key table is updated before any routing, so it stays right even when the event ends up
    // with no window or a disabled one.
    if (press)
        s.KeyDown[ButtonVk(ev.Button)] = 1;
    if (release)
        s.KeyDown[ButtonVk(ev.Button)] = 0;
    if (ev.Kind == TRawKind::rkWheel) {
        RouteWheel(ev);
        return;
    }
    UINT clientMsg = press || release ? ClientButtonMessage(ev.Button, press, false) : WM_MOUSEMOVE;
    // With a capture the event goes to its holder in that window's client coordinates, which may
    // be negative or beyond its size. Hit-testing, WM_SETCURSOR, activation and double-click
    // detection are bypassed, while the tracking still reports the window really under the
    // pointer. The wheel has been handled above and ignores the capture.
    if (s.Capture) {
        HWND cap = s.Capture;
        if (FindWindowObj(cap)) {
            TPoint p = ev.Pt;
            ScreenToClient(cap, &p);
            Deliver(cap, clientMsg, KeyStateBits(), MAKELPARAM(p.X, p.Y), ev.Pt);
        }
        TrackPointerAt(ev.Pt);
        return;
    }
    int code = HTNOWHERE;
    HWND target = HitTarget(ev.Pt, code);
    if (!target) {
        TrackPointer(0);
        return;
    }
    HWND top = TopLevelOf(target);
    // A disabled target gets no mouse message beyond the hit test. A press on it instead brings
    // forward the first top-level able to take activation.
    if (!EnabledChain(target) || !EnabledChain(top)) {
        if (press)
            ActivateEnabledTopLevel();
        TrackPointer(target);
        return;
    }
    SendMessage(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(code & 0xFFFF, clientMsg));
    if (!IsWindow(target))
        return;
    bool dbl = false;
    if (press) {
        dbl = IsDoubleClick(target, ev);
        const TPressFate fate = AskMouseActivate(target, top, code, clientMsg);
        if (fate == TPressFate::Gone)
            return;
        if (fate == TPressFate::Eaten) {
            TrackPointer(target);
            return;
        }
    }
    if (!DeliverMouse(target, code, clientMsg, press, dbl, ev))
        return;
    // The handler may have destroyed the target or moved the pointer, so the fallback searches
    // again at the current PointerPos and not at the event's point.
    if (IsWindow(target))
        TrackPointer(target);
    else
        TrackPointerAt(s.PointerPos);
}

// Packs the Win32 key data: repeat count 1, scan code in bits 16 to 23, Alt in bit 29, previous
// state in bit 30, release in bit 31. Releasing scan code 0x1E without Alt gives 0xC01E0001.
LPARAM KeyLParam(WORD scan, bool alt, bool prevDown, bool up)
{
    uintptr_t l = 1 | (uintptr_t(scan & 0xFF) << 16);
    if (alt)
        l |= uintptr_t(1) << 29;
    if (prevDown || up)
        l |= uintptr_t(1) << 30;
    if (up)
        l |= uintptr_t(1) << 31;
    return LPARAM(l);
}

void RouteKey(const TRawEvent& ev)
{
    TWinState& s = WinState();
    HWND target = s.Focus ? s.Focus : s.Active;
    const WORD vk = ev.Vk & 0xFF;
    if (ev.Kind == TRawKind::rkText) {
        if (!target)
            return;
        // Text can arrive in a nested message loop while an outer key-down is still being
        // dispatched, so the outer key's pending text is put back afterwards.
        std::string saved = s.PendingText;
        s.PendingText = ev.Text;
        s.PendingSys = false;
        TMsg m;
        m.hwnd = target;
        m.message = WM_KEYDOWN;   // translated as a key-down would be: one WM_CHAR per code point
        TranslateMessage(m);
        s.PendingText = saved;
        return;
    }
    if (ev.Kind == TRawKind::rkKeyDown) {
        bool prev = s.KeyDown[vk] != 0;
        s.KeyDown[vk] = 1;
        // The toggle flips only on the first press; auto-repeat arrives with prev set and would
        // otherwise switch Caps Lock back and forth while it is held.
        if (!prev)
            s.KeyToggle[vk] ^= 1;
        bool alt = s.KeyDown[VK_MENU] != 0;
        // AltAlone starts with a fresh press of Alt, survives its auto-repeat and is dropped by
        // another key. It is still set while Alt's own key-up is delivered and is cleared after
        // that.
        if (vk == VK_MENU)
            s.AltAlone = !prev ? true : s.AltAlone;
        else
            s.AltAlone = false;
        // Alt+F arrives as WM_SYSKEYDOWN with PendingSys set. F10 alone is also a system key, but
        // with PendingSys false and the Alt bit clear.
        UINT msg = (alt || vk == VK_F10) ? WM_SYSKEYDOWN : WM_KEYDOWN;
        if (!target)
            return;
        // The text must be in place before Deliver, so that a TranslateMessage call made during
        // the dispatch can find it. It is cleared afterwards so that it can't be attached to a
        // later key.
        s.PendingText = ev.Text;
        s.PendingSys = alt && vk != VK_MENU;
        Deliver(target, msg, vk, KeyLParam(ev.Scan, alt, prev, false), s.PointerPos);
        s.PendingText.clear();
        s.PendingSys = false;
    } else {
        s.KeyDown[vk] = 0;
        // When Alt itself is released its table entry is already 0, so vk is tested as well to
        // keep the message a WM_SYSKEYUP.
        bool alt = s.KeyDown[VK_MENU] != 0 || vk == VK_MENU;
        UINT msg = (alt || vk == VK_F10) ? WM_SYSKEYUP : WM_KEYUP;
        if (!target) {
            s.AltAlone = false;
            return;
        }
        Deliver(target, msg, vk, KeyLParam(ev.Scan, s.KeyDown[VK_MENU] != 0, true, true), s.PointerPos);
        s.AltAlone = false;
    }
}

}   // namespace

void RouteRawEvent(const TRawEvent& ev)
{
    TWinState& s = WinState();
    switch (ev.Kind) {
    case TRawKind::rkMotion:
    case TRawKind::rkButtonDown:
    case TRawKind::rkButtonUp:
    case TRawKind::rkWheel:
        RouteMouse(ev);
        break;
    case TRawKind::rkKeyDown:
    case TRawKind::rkKeyUp:
    case TRawKind::rkText:
        RouteKey(ev);
        break;
    case TRawKind::rkFocusIn:
        // The application gets the focus before a window is activated, so ActivateWindow finds
        // AppFocused already true.
        if (!s.AppFocused)
            SetApplicationFocus(true);
        // A form disabled by a modal one can still receive the native focus; it is not made active
        // here.
        if (ev.Window && ev.Window != s.Active && IsWindowVisible(ev.Window) && IsWindowEnabled(ev.Window))
            ActivateWindow(ev.Window, WA_ACTIVE);
        break;
    case TRawKind::rkFocusOut: SetApplicationFocus(false); break;
    case TRawKind::rkConfigure:
        // Bounds equal to the known ones are ignored, so a backend that merely reports back a move
        // made through SetWindowPos does not start another one.
        if (TWindowPtr w = FindWindowObj(ev.Window); w && !w->IsChild() && !(w->Bounds == ev.Bounds))
            SetWindowPos(ev.Window, 0, ev.Bounds.Left, ev.Bounds.Top, ev.Bounds.Width(), ev.Bounds.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case TRawKind::rkExpose:
        // Only marks the area in Dirty; nothing is painted here. A window without a back buffer
        // has nothing to show again and is ignored.
        if (TWindowPtr w = FindWindowObj(ev.Window); w && w->Extra().BackBuffer)
            w->ExtraForWrite().Dirty.Union(TRegion(ev.Bounds));
        break;
    case TRawKind::rkCloseRequest:
        // Sent as a system command, so the window procedure can ask the user or refuse to close.
        if (IsWindow(ev.Window))
            SendMessage(ev.Window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case TRawKind::rkIconify:
        if (IsWindow(ev.Window) && !IsIconic(ev.Window))
            ShowWindow(ev.Window, SW_SHOWMINNOACTIVE);
        break;
    case TRawKind::rkRestore:
        // As a task bar asks: the window (a main form: its application) decides how it comes back.
        if (IsWindow(ev.Window) && IsIconic(ev.Window))
            SendMessage(ev.Window, WM_SYSCOMMAND, SC_RESTORE, 0);
        break;
    case TRawKind::rkDisplayChange: NotifyDisplayChange(); break;
    case TRawKind::rkLeave:
        s.PointerPos = ev.Pt;
        TrackPointer(0);
        break;
    case TRawKind::rkHostExpose: NativeHostExposed(ev.Host); break;
    }
}

// Catches a change under a resting pointer, as when a window appears, moves or goes away. It
// searches by geometry alone and sends no WM_NCHITTEST, so a window that would answer
// HTTRANSPARENT still counts.
void CheckPointerTarget()
{
    TWinState& s = WinState();
    std::set<HWND> none;
    HWND under = FindWindowAt(s.PointerPos, none);
    if (under != s.UnderPointer || (s.UnderPointer && !IsWindow(s.UnderPointer)))
        TrackPointer(under);
}

// ---- activation ----

void ActivateWindow(HWND h, WPARAM how)
{
    TWinState& s = WinState();
    if (h)
        h = TopLevelOf(h);
    HWND old = s.Active;
    if (old && !IsWindow(old))
        old = 0;
    if (h == old)
        return;
    TWindowPtr w = FindWindowObj(h);
    // A refused window leaves the present activation untouched, since no message has been sent
    // yet.
    if (h && (!w || !(w->Style & WS_VISIBLE) || (w->ExStyle & WS_EX_NOACTIVATE)))
        return;
    // The old window is told while s.Active still names it. That makes the check below work: if
    // the value has changed, a handler has activated another window and this call must not
    // overwrite it.
    if (old) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), LPARAM(h));
        if (s.Active != old)
            return;   // a handler activated something else meanwhile
    }
    s.Active = h;
    if (!h) {
        if (s.Focus) {
            HWND f = s.Focus;
            // Cleared before the message goes out, so a WM_KILLFOCUS handler that asks for the
            // focus sees none.
            s.Focus = 0;
            SendMessage(f, WM_KILLFOCUS, 0, 0);
        }
        return;
    }
    RaiseTopLevel(h);
    if (w->NativeCreated && s.AppFocused)
        s.Backend->RequestFocus(h);
    SendMessage(h, WM_NCACTIVATE, TRUE, 0);
    SendMessage(h, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(h) ? 1 : 0), LPARAM(old));
    // A WM_ACTIVATE handler may already have put the focus inside h. Only a focus still lying in
    // another form is taken away here.
    if (s.Active == h && s.Focus && s.Focus != h && !IsChild(h, s.Focus)) {
        HWND f = s.Focus;
        s.Focus = 0;
        SendMessage(f, WM_KILLFOCUS, 0, 0);
    }
}

void WindowHiddenOrDestroyed(HWND h)
{
    TWinState& s = WinState();
    // The capture is given up first, for children and top-levels alike, including when one of the
    // window's descendants holds it.
    if (s.Capture && (s.Capture == h || IsChild(h, s.Capture)))
        CaptureLost(s.Capture);
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return;
    if (w->IsChild()) {
        // The focus is dropped and not passed on to the parent or a sibling.
        if (s.Focus && (s.Focus == h || IsChild(h, s.Focus))) {
            HWND f = s.Focus;
            s.Focus = 0;
            SendMessage(f, WM_KILLFOCUS, 0, 0);
        }
        return;
    }
    if (s.Active != h)
        return;
    // Activation goes to the owner when visible and enabled, else to the next visible enabled top-level.
    HWND next = 0;
    if (TWindowPtr o = FindWindowObj(w->Owner);
        o && (o->Style & WS_VISIBLE) && !(o->Style & WS_DISABLED) && !(o->Style & WS_MINIMIZE) && !o->Destroying)
        next = w->Owner;
    if (!next)
        for (HWND t : s.TopLevels) {
            TWindowPtr o = FindWindowObj(t);
            if (t != h && o && (o->Style & WS_VISIBLE) && !(o->Style & WS_DISABLED) && !(o->Style & WS_MINIMIZE) &&
                !(o->ExStyle & WS_EX_NOACTIVATE) && !o->Destroying && !o->NoActivate) {
                next = t;
                break;
            }
        }
    // When no candidate was found next is 0, which leaves the program without an active window and
    // also clears the focus.
    ActivateWindow(next, WA_ACTIVE);
}

HWND SetActiveWindow(HWND h)
{
    HWND old = WinState().Active;
    if (h && !IsWindow(h))
        return 0;
    // The previous window is returned even if ActivateWindow refuses h, so the result does not
    // prove that the activation happened.
    ActivateWindow(h, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow()
{
    HWND a = WinState().Active;
    return IsWindow(a) ? a : 0;
}

BOOL SetForegroundWindow(HWND h)
{
    if (!IsWindow(h))
        return FALSE;
    HWND top = TopLevelOf(h);
    // Raising comes as a separate step because ActivateWindow returns early for the active window,
    // which may still lie behind others.
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ActivateWindow(top, WA_ACTIVE);
    return TRUE;
}

// Makes no distinction between foreground and active: the program's own active window is returned
// even while another program has the focus.
HWND GetForegroundWindow() { return GetActiveWindow(); }

void SetApplicationFocus(bool active)
{
    TWinState& s = WinState();
    // Makes repeated reports harmless: a press may already have set the focus before the window
    // manager's own focus event arrives.
    if (s.AppFocused == active)
        return;
    s.AppFocused = active;
    // A copy, because the handlers called below may create or destroy top-levels and so change the
    // list during the walk.
    std::vector<HWND> tops = s.TopLevels;
    if (!active) {
        // s.Active and s.Focus are kept while the program is in the background, so the same window
        // is told that it is active again on return. Leaving tells the active window first and the
        // top-levels second; returning goes the other way round.
        HWND a = s.Active;
        if (a && IsWindow(a)) {
            SendMessage(a, WM_NCACTIVATE, FALSE, 0);
            SendMessage(a, WM_ACTIVATE, WA_INACTIVE, 0);
        }
        for (HWND t : tops)
            SendMessage(t, WM_ACTIVATEAPP, FALSE, 0);
        if (s.Capture) {
            // WM_CANCELMODE lets the holder end its drag or menu itself; a capture that remains
            // afterwards is taken away.
            SendMessage(s.Capture, WM_CANCELMODE, 0, 0);
            if (s.Capture)
                CaptureLost(s.Capture);
        }
    } else {
        for (HWND t : tops)
            SendMessage(t, WM_ACTIVATEAPP, TRUE, 0);
        HWND a = s.Active;
        if (a && IsWindow(a)) {
            SendMessage(a, WM_NCACTIVATE, TRUE, 0);
            SendMessage(a, WM_ACTIVATE, WA_ACTIVE, 0);
        }
    }
}

bool ApplicationHasFocus() { return WinState().AppFocused; }

// ---- focus ----

HWND SetFocus(HWND h)
{
    TWinState& s = WinState();
    if (!h) {
        HWND old = s.Focus;
        if (old) {
            s.Focus = 0;
            SendMessage(old, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    TWindowPtr w = FindWindowObj(h);
    if (!w || !IsWindowVisible(h) || !EnabledChain(h))
        return 0;
    HWND top = TopLevelOf(h);
    if (top != s.Active) {
        TWindowPtr tw = FindWindowObj(top);
        if (!tw || (tw->ExStyle & WS_EX_NOACTIVATE))
            return 0;
        // Activation runs handlers that may move the focus or destroy h, so h is checked again and
        // the old focus is read only after this.
        ActivateWindow(top, WA_ACTIVE);
        if (!IsWindow(h))
            return 0;
    }
    HWND old = s.Focus;
    if (old == h)
        return old;
    // Set before WM_KILLFOCUS, so that handler already sees the new focus. If it moves the focus
    // elsewhere, the check below withholds WM_SETFOCUS from h.
    s.Focus = h;
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, WPARAM(h), 0);
    if (s.Focus == h && IsWindow(h))
        SendMessage(h, WM_SETFOCUS, WPARAM(old), 0);
    // With no earlier focus h itself is returned, so for a non-null h a result of 0 always means
    // failure.
    return old ? old : h;
}

HWND GetFocus()
{
    HWND f = WinState().Focus;
    return IsWindow(f) ? f : 0;
}

// ---- capture ----

HWND SetCapture(HWND h)
{
    TWinState& s = WinState();
    // A null handle does not end a capture here; that is the job of ReleaseCapture.
    if (!IsWindow(h))
        return 0;
    HWND old = s.Capture;
    if (old == h)
        return old;
    s.Capture = h;
    s.Backend->GrabPointer(h);
    if (old && IsWindow(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, LPARAM(h));
    return old;
}

void CaptureLost(HWND h)
{
    TWinState& s = WinState();
    // Only the present holder can lose the capture, so a late or repeated call does nothing. The
    // state is cleared before the message, which lets the handler take a new capture.
    if (s.Capture != h)
        return;
    s.Capture = 0;
    s.Backend->GrabPointer(0);
    if (IsWindow(h))
        SendMessage(h, WM_CAPTURECHANGED, 0, 0);
}

BOOL ReleaseCapture()
{
    TWinState& s = WinState();
    if (s.Capture)
        CaptureLost(s.Capture);
    return TRUE;
}

HWND GetCapture()
{
    HWND c = WinState().Capture;
    return IsWindow(c) ? c : 0;
}

// ---- pointer ----

BOOL GetCursorPos(TPoint* p)
{
    if (!p)
        return FALSE;
    *p = WinState().PointerPos;
    return TRUE;
}

// Only records the position, whereas SetCursorPos also moves the backend's pointer.
void NotePointerPos(TPoint pt) { WinState().PointerPos = pt; }

BOOL SetCursorPos(int x, int y)
{
    TWinState& s = WinState();
    s.PointerPos = TPoint{x, y};
    if (s.Backend)
        s.Backend->SetPointerPos(s.PointerPos);
    return TRUE;
}

DWORD GetMessagePos()
{
    TPoint p = WinState().CurrentMsg.pt;
    // Each coordinate keeps its low 16 bits: x -5 and y 10 give 0x000AFFFB. Callers must
    // sign-extend the halves to get negative positions back.
    return DWORD((p.X & 0xFFFF) | ((p.Y & 0xFFFF) << 16));
}

DWORD GetMessageTime() { return WinState().CurrentMsg.time; }

HWND WindowFromPoint(TPoint p)
{
    std::set<HWND> none;
    return FindWindowAt(p, none);
}

HWND ChildWindowFromPoint(HWND parent, TPoint clientPt)
{
    TWindowPtr w = FindWindowObj(parent);
    if (!w)
        return 0;
    TPoint o = ClientOriginOnScreen(*w);
    TPoint pt{clientPt.X + o.X, clientPt.Y + o.Y};
    if (!InClientArea(*w, pt))
        return 0;
    // Looks at direct children only and takes the first visible match, WS_EX_TRANSPARENT ones
    // included. A point outside the client area has already given 0; one inside it that meets no
    // child gives the parent.
    for (HWND c : w->Children) {
        TWindowPtr cw = FindWindowObj(c);
        if (cw && (cw->Style & WS_VISIBLE) && ContainsScreenPoint(*cw, pt))
            return c;
    }
    return parent;
}

// ---- keyboard ----

SHORT GetKeyState(int vk)
{
    const TWinState& s = WinState();
    vk &= 0xFF;
    uint16_t v = s.KeyToggle[vk] & 1;
    // The high bits make the result negative for a held key: -128 when its toggle is off, -127
    // when it is on.
    if (s.KeyDown[vk])
        v |= 0xFF80;
    return SHORT(v);
}

SHORT GetAsyncKeyState(int vk)
{
    TWinState& s = WinState();
    // A negative answer, also used when there is no backend, means the live state is unknown, and
    // the recorded table is used instead. The toggle bit comes from that table either way.
    const int live = s.Backend ? s.Backend->KeyDownNow(vk & 0xFF) : -1;
    if (live < 0)
        return GetKeyState(vk);
    return SHORT((live ? 0x8000 : 0) | (s.KeyToggle[vk & 0xFF] & 1));
}
