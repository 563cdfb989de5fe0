// Reading the X event queue into raw events: pointer and wheel (motion compressed), leaving every window,
// keys through the input method with their virtual keys, focus of the forms, configure answers, exposure,
// iconic state, monitors and work areas, close requests, and the hosts' exposure.
#include "X11Backend.h"

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "SysUtils.h"

namespace {

struct TKeyRow {
    KeySym Sym;
    WORD Vk;
};

// Keysyms and their virtual keys; letters and digits are mapped by range.
constexpr TKeyRow KeyTable[] = {
    {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN}, {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU}, {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU}, {XK_Pause, VK_PAUSE}, {XK_Caps_Lock, VK_CAPITAL}, {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE}, {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT}, {XK_End, VK_END}, {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE}, {XK_Clear, VK_CLEAR}, {XK_Super_L, VK_LWIN}, {XK_Super_R, VK_LWIN},
    {XK_Menu, VK_APPS},
    {XK_KP_0, VK_NUMPAD0}, {XK_KP_1, VK_NUMPAD0 + 1}, {XK_KP_2, VK_NUMPAD0 + 2}, {XK_KP_3, VK_NUMPAD0 + 3},
    {XK_KP_4, VK_NUMPAD0 + 4}, {XK_KP_5, VK_NUMPAD0 + 5}, {XK_KP_6, VK_NUMPAD0 + 6}, {XK_KP_7, VK_NUMPAD0 + 7},
    {XK_KP_8, VK_NUMPAD0 + 8}, {XK_KP_9, VK_NUMPAD9}, {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},
    {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Separator, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    // The keypad without NumLock.
    {XK_KP_Home, VK_HOME}, {XK_KP_End, VK_END}, {XK_KP_Prior, VK_PRIOR}, {XK_KP_Next, VK_NEXT},
    {XK_KP_Left, VK_LEFT}, {XK_KP_Up, VK_UP}, {XK_KP_Right, VK_RIGHT}, {XK_KP_Down, VK_DOWN},
    {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE}, {XK_KP_Begin, VK_CLEAR},
    {XK_F1, VK_F1}, {XK_F2, VK_F2}, {XK_F3, VK_F3}, {XK_F4, VK_F4}, {XK_F5, VK_F5}, {XK_F6, VK_F6},
    {XK_F7, VK_F7}, {XK_F8, VK_F8}, {XK_F9, VK_F9}, {XK_F10, VK_F10}, {XK_F11, VK_F11}, {XK_F12, VK_F12},
    {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL},
    {XK_semicolon, VK_OEM_1}, {XK_colon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS}, {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA}, {XK_less, VK_OEM_COMMA}, {XK_minus, VK_OEM_MINUS}, {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD}, {XK_greater, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2}, {XK_question, VK_OEM_2},
    {XK_grave, VK_OEM_3}, {XK_asciitilde, VK_OEM_3}, {XK_bracketleft, VK_OEM_4}, {XK_braceleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5}, {XK_bar, VK_OEM_5}, {XK_bracketright, VK_OEM_6}, {XK_braceright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7}, {XK_quotedbl, VK_OEM_7},
};

WORD VkOfKeysym(KeySym s)
{
    if (s >= XK_a && s <= XK_z)
        return WORD('A' + (s - XK_a));
    if (s >= XK_A && s <= XK_Z)
        return WORD('A' + (s - XK_A));
    if (s >= XK_0 && s <= XK_9)
        return WORD('0' + (s - XK_0));
    for (const TKeyRow& r : KeyTable)
        if (r.Sym == s)
            return r.Vk;
    return 0;
}

bool IsKeypad(KeySym s) { return s >= XK_KP_Space && s <= XK_KP_Equal; }

// The text a keysym stands for when no input method is open.
std::string KeysymText(KeySym s, const char* latin1, int len)
{
    char32_t cp = 0;
    if ((s & 0xFF000000) == 0x01000000)
        cp = char32_t(s & 0xFFFFFF);
    else if ((s >= 0x20 && s <= 0x7E) || (s >= 0xA0 && s <= 0xFF))
        cp = char32_t(s);
    else if (len == 1)
        cp = static_cast<unsigned char>(latin1[0]);
    return cp ? Utf8Encode(cp) : std::string();
}

TRawEvent Pointer(TRawKind kind, int x, int y)
{
    TRawEvent e;
    e.Kind = kind;
    e.Pt = TPoint{x, y};
    return e;
}

}   // namespace

std::vector<int> X11KeycodesOfVk(Display* d, int vk)
{
    std::vector<KeySym> syms;
    if (vk >= 'A' && vk <= 'Z')
        syms.push_back(XK_a + KeySym(vk - 'A'));
    else if (vk >= '0' && vk <= '9')
        syms.push_back(XK_0 + KeySym(vk - '0'));
    else
        for (const TKeyRow& r : KeyTable)
            if (r.Vk == vk)
                syms.push_back(r.Sym);
    std::vector<int> codes;
    for (KeySym s : syms)
        if (KeyCode k = XKeysymToKeycode(d, s))
            codes.push_back(k);
    return codes;
}

void TX11Backend::ReadEvents(std::vector<TRawEvent>& out) { Read(out, QueuedAfterReading); }

void TX11Backend::ReadHeldEvents(std::vector<TRawEvent>& out) { Read(out, QueuedAlready); }

void TX11Backend::Read(std::vector<TRawEvent>& out, int mode)
{
    if (FImLost) {
        FImLost = false;
        OpenInputMethod(true);
    }
    // Everything already received, without waiting for more: one look at the connection (or none), then
    // what Xlib holds (handling an event may read more into it).
    bool any = false;
    for (int n = XEventsQueued(FDisplay, mode); n > 0; n = XEventsQueued(FDisplay, QueuedAlready))
        while (n-- > 0) {
            XEvent ev;
            XNextEvent(FDisplay, &ev);
            HandleEvent(ev, out);
            any = true;
        }
    if (any || !FFocusKnown || !FIncr.empty())
        EndOfBatch(out);
}

void TX11Backend::FlushMotion(std::vector<TRawEvent>& out)
{
    if (FMotion) {
        out.push_back(*FMotion);
        FMotion.reset();
    }
}

void TX11Backend::EndOfBatch(std::vector<TRawEvent>& out)
{
    FlushMotion(out);
    if (FLeave) {
        out.push_back(Pointer(TRawKind::rkLeave, FLeave->X, FLeave->Y));
        FLeave.reset();
    }
    // Focus moving between the program's forms arrives as out-in pairs: only where it ends counts.
    if (FFocus != FFocusReported || !FFocusKnown) {
        if (FFocusKnown || FFocus) {
            TRawEvent e;
            e.Kind = FFocus ? TRawKind::rkFocusIn : TRawKind::rkFocusOut;
            e.Window = FFocus;
            out.push_back(e);
        }
        if (TX11Window* old = Find(FFocusReported); old && old->Ic)
            XUnsetICFocus(old->Ic);
        if (TX11Window* now = Find(FFocus); now && now->Ic)
            XSetICFocus(now->Ic);
        FFocusReported = FFocus;
        FFocusKnown = true;
    }
    for (auto& [host, exposed] : FHostExposed) {
        TRawEvent e;
        e.Kind = TRawKind::rkHostExpose;
        e.Host = host;
        out.push_back(e);
    }
    FHostExposed.clear();
    if (FDisplayChanged) {
        FDisplayChanged = false;
        TRawEvent e;
        e.Kind = TRawKind::rkDisplayChange;
        out.push_back(e);
    }
    // Large answers to other clients whose requestor went quiet are dropped after ten seconds.
    const int64_t now = TRealClock().NowUs();
    std::erase_if(FIncr, [now](const TIncrSend& t) { return now - t.LastUs > 10'000'000; });
}

void TX11Backend::HandleEvent(XEvent& ev, std::vector<TRawEvent>& out)
{
    if (TakenBeforeDispatch(ev))
        return;
    switch (ev.type) {
    case MotionNotify: return HandleMotion(ev.xmotion);
    case ButtonPress:
    case ButtonRelease: return HandleButton(ev.xbutton, out);
    case EnterNotify:
    case LeaveNotify: return HandleCrossing(ev.xcrossing, out);
    case KeyPress:
    case KeyRelease: return HandleKeyEvent(ev.xkey, out);
    case FocusIn:
    case FocusOut: return HandleFocus(ev.xfocus);
    case Expose: return HandleExpose(ev.xexpose, out);
    case ConfigureNotify: return HandleConfigureNotify(ev.xconfigure, out);
    case ReparentNotify: return HandleReparent(ev.xreparent);
    case MapNotify: return HandleMap(ev.xmap);
    case UnmapNotify: return HandleUnmap(ev.xunmap);
    case PropertyNotify: return HandleProperty(ev.xproperty, out);
    case ClientMessage: return HandleClientMessage(ev, out);
    case SelectionRequest: return AnswerSelectionRequest(ev.xselectionrequest);
    case SelectionClear: return HandleSelectionClear(ev.xselectionclear);
    case MappingNotify: XRefreshKeyboardMapping(&ev.xmapping); return;
    default: return HandleOtherEvent(ev);
    }
}

// What is done with an event before it is looked at by type: the input method's, a stale MIT-SHM
// completion, layered windows, the event filters and screen changes.
bool TX11Backend::TakenBeforeDispatch(XEvent& ev)
{
    // The input method sees every event but pointer motion first (its own protocol travels in events too).
    if (ev.type != MotionNotify && FIm && XFilterEvent(&ev, None))
        return true;
    if (ev.type == FShmCompletion && FShmCompletion)
        return true; // a completion nobody waits for any more
    if (HandleLayeredEvent(ev))
        return true;
    if (!FEventFilters.empty()) {
        // A filter may add or remove filters.
        const auto filters = FEventFilters;
        for (const auto& f : filters)
            if (f.second(ev))
                return true;
    }
    if (FHasRandr && (ev.type == FRandrEventBase + RRScreenChangeNotify || ev.type == FRandrEventBase + RRNotify)) {
        XRRUpdateConfiguration(&ev);
        FDisplayChanged = true;
        return true;
    }
    return false;
}

// Motion is merged: only the last position before another event is reported.
void TX11Backend::HandleMotion(const XMotionEvent& ev)
{
    FLastTime = ev.time;
    FLeave.reset();
    FMotion = Pointer(TRawKind::rkMotion, ev.x_root, ev.y_root);
}

void TX11Backend::HandleButton(const XButtonEvent& ev, std::vector<TRawEvent>& out)
{
    FLastTime = ev.time;
    FLeave.reset();
    const unsigned b = ev.button;
    if (b == Button4 || b == Button5) {
        if (ev.type == ButtonPress) {
            FlushMotion(out);
            TRawEvent e = Pointer(TRawKind::rkWheel, ev.x_root, ev.y_root);
            e.Delta = b == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
            out.push_back(e);
        }
        return;
    }
    if (b < Button1 || b > Button3)
        return; // buttons 6 and 7 (horizontal wheel) and extra buttons
    FlushMotion(out);
    TRawEvent e = Pointer(ev.type == ButtonPress ? TRawKind::rkButtonDown : TRawKind::rkButtonUp, ev.x_root, ev.y_root);
    e.Button = b == Button1 ? mbiLeft : b == Button2 ? mbiMiddle : mbiRight;
    e.TimeMs = uint32_t(ev.time);
    out.push_back(e);
}

void TX11Backend::HandleCrossing(const XCrossingEvent& ev, std::vector<TRawEvent>& out)
{
    if (ev.type == EnterNotify) {
        if (FindByX(ev.window) && ev.mode == NotifyNormal)
            FLeave.reset();
        return;
    }
    // Leaving for a window of another client or the root; a grab's own crossings and moves into a child
    // (the player's host) do not count.
    if (FindByX(ev.window) && ev.mode == NotifyNormal && ev.detail != NotifyInferior) {
        FlushMotion(out);
        FLeave = TPoint{ev.x_root, ev.y_root};
    }
}

void TX11Backend::HandleKeyEvent(XKeyEvent& ev, std::vector<TRawEvent>& out)
{
    FlushMotion(out);
    FLastTime = ev.time;
    HandleKey(ev, FindByX(ev.window), out);
}

// The focus the window manager gives our windows (grabs and pointer-root focus changes do not count).
void TX11Backend::HandleFocus(const XFocusChangeEvent& ev)
{
    TX11Window* w = FindByX(ev.window);
    if (!w || ev.mode == NotifyGrab || ev.mode == NotifyUngrab || ev.detail == NotifyPointer ||
        ev.detail == NotifyPointerRoot || ev.detail == NotifyDetailNone)
        return;
    if (ev.type == FocusIn)
        FFocus = w->Handle;
    else if (FFocus == w->Handle && ev.detail != NotifyInferior)
        FFocus = 0;
}

// A layered window is put again once its exposures end; another window of ours repaints the area; a
// native child host notes that it was exposed.
void TX11Backend::HandleExpose(const XExposeEvent& ev, std::vector<TRawEvent>& out)
{
    if (TX11Window* w = FindByX(ev.window); w && w->Argb) {
        if (ev.count == 0)
            PutLayered(*w);
        return;
    }
    if (TX11Window* w = FindByX(ev.window)) {
        TRawEvent e;
        e.Kind = TRawKind::rkExpose;
        e.Window = w->Handle;
        e.Bounds = Bounds(ev.x, ev.y, ev.width, ev.height);
        out.push_back(e);
        return;
    }
    for (auto& [id, host] : FHosts)
        if (host.Id == ev.window && ev.count == 0)
            FHostExposed[id] = true;
}

void TX11Backend::HandleConfigureNotify(const XConfigureEvent& ev, std::vector<TRawEvent>& out)
{
    if (ev.window == FRoot)
        FDisplayChanged = true;
    else if (TX11Window* w = FindByX(ev.window))
        HandleConfigure(ev, *w, out);
}

void TX11Backend::HandleReparent(const XReparentEvent& ev)
{
    if (TX11Window* w = FindByX(ev.window))
        w->ParentIsRoot = ev.parent == FRoot;
}

// A window mapped at last takes the focus and the pointer grab that waited for it.
void TX11Backend::HandleMap(const XMapEvent& ev)
{
    TX11Window* w = FindByX(ev.window);
    if (!w)
        return;
    w->Mapped = true;
    if (!w->Iconic)
        w->StateAskedUs = 0; // the restore the program asked for is done
    if (w->FocusWanted) {
        w->FocusWanted = false;
        RequestFocus(w->Handle);
    }
    if (w->Handle == FGrabWanted)
        GrabPointer(w->Handle);
}

void TX11Backend::HandleUnmap(const XUnmapEvent& ev)
{
    if (TX11Window* w = FindByX(ev.window)) {
        w->Mapped = false;
        if (w->Iconic)
            w->StateAskedUs = 0; // the iconify the program asked for is done
    }
}

// The root's work area and desktop, the window manager's arrival, our windows' states, and the next part
// of a large selection answer.
void TX11Backend::HandleProperty(const XPropertyEvent& ev, std::vector<TRawEvent>& out)
{
    const Atom a = ev.atom;
    if (ev.window == FRoot) {
        if (a == A._NET_WORKAREA || a == A._NET_CURRENT_DESKTOP)
            FDisplayChanged = true;
        else if (a == A._NET_SUPPORTING_WM_CHECK)
            CheckWindowManager();
        return;
    }
    if (TX11Window* w = FindByX(ev.window); w && (a == A.WM_STATE || a == A._NET_WM_STATE)) {
        HandleWindowState(*w, out);
        return;
    }
    ContinueIncr(ev);
}

// The window manager's close request and its ping (answered at once).
void TX11Backend::HandleClientMessage(const XEvent& ev, std::vector<TRawEvent>& out)
{
    if (ev.xclient.message_type != A.WM_PROTOCOLS)
        return;
    const Atom what = Atom(ev.xclient.data.l[0]);
    TX11Window* w = FindByX(ev.xclient.window);
    if (what == A.WM_DELETE_WINDOW && w) {
        FlushMotion(out);
        TRawEvent e;
        e.Kind = TRawKind::rkCloseRequest;
        e.Window = w->Handle;
        out.push_back(e);
    } else if (what == A._NET_WM_PING) {
        XEvent reply = ev;
        reply.xclient.window = FRoot;
        XSendEvent(FDisplay, FRoot, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    }
}

void TX11Backend::HandleSelectionClear(const XSelectionClearEvent& ev)
{
    if (TX11Selection* sel = SelectionOf(ev.selection))
        sel->Owned = false;
}

// Events of extensions: another client changed the keyboard mapping (a remapped key), so keys are looked
// up in the new one.
void TX11Backend::HandleOtherEvent(XEvent& ev)
{
    if (!FXkbEventBase || ev.type != FXkbEventBase)
        return;
    auto& xe = reinterpret_cast<XkbEvent&>(ev);
    if (xe.any.xkb_type == XkbMapNotify)
        XkbRefreshKeyboardMapping(&xe.map);
    else if (xe.any.xkb_type == XkbNewKeyboardNotify)
        XkbRefreshKeyboardMapping(reinterpret_cast<XkbMapNotifyEvent*>(&xe.new_kbd));
}

void TX11Backend::HandleKey(XKeyEvent& ev, TX11Window* w, std::vector<TRawEvent>& out)
{
    const bool press = ev.type == KeyPress;
    char buf[256];
    KeySym sym = NoSymbol;
    std::string text;
    if (press && w && w->Ic) {
        Status status = 0;
        int len = Xutf8LookupString(w->Ic, &ev, buf, sizeof buf, &sym, &status);
        if (status == XBufferOverflow) {
            std::string big(size_t(len), '\0');
            len = Xutf8LookupString(w->Ic, &ev, big.data(), len, &sym, &status);
            text.assign(big.data(), size_t(std::max(len, 0)));
        } else if (status == XLookupChars || status == XLookupBoth)
            text.assign(buf, size_t(std::max(len, 0)));
        if (status != XLookupKeySym && status != XLookupBoth)
            sym = NoSymbol;
    } else {
        int len = XLookupString(&ev, buf, sizeof buf, &sym, nullptr);
        if (press)
            text = KeysymText(sym, buf, len);
    }
    // Letters, digits and punctuation by the unshifted key (Ctrl+A is 'A'); the keypad as NumLock makes it.
    const KeySym base = ev.keycode ? XLookupKeysym(&ev, 0) : NoSymbol;
    WORD vk = VkOfKeysym(IsKeypad(sym) ? sym : base);
    if (!vk && sym != NoSymbol)
        vk = VkOfKeysym(sym);
    if (base == XK_ISO_Level3_Shift || base == XK_Mode_switch)
        vk = 0;   // AltGr selects characters; it is no Alt key
    // Delete types nothing; with Ctrl held only control characters are typed.
    if (text == "\x7f")
        text.clear();
    if ((ev.state & ControlMask) && !(text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x20))
        text.clear();
    const unsigned code = ev.keycode & 0xFF;
    if (!vk) {
        // A keysym outside the table (or text committed by the input method): its text alone.
        if (press && !text.empty()) {
            TRawEvent e;
            e.Kind = TRawKind::rkText;
            e.Text = text;
            out.push_back(e);
        }
        return;
    }
    TRawEvent e;
    e.Kind = press ? TRawKind::rkKeyDown : TRawKind::rkKeyUp;
    e.Vk = vk;
    e.Scan = WORD(code >= 8 ? code - 8 : 0);
    e.Text = text;
    e.Repeat = press && FKeysDown[code];
    FKeysDown[code] = press ? 1 : 0;
    out.push_back(e);
}

void TX11Backend::HandleConfigure(const XConfigureEvent& ev, TX11Window& w, std::vector<TRawEvent>& out)
{
    // Positions are the root's only in synthetic events (the window manager's) and while the window is
    // not reparented; otherwise only the size is news.
    const bool rootCoords = ev.send_event || w.ParentIsRoot;
    const TRect now = rootCoords ? Bounds(ev.x, ev.y, ev.width, ev.height)
                                 : Bounds(w.Server.Left, w.Server.Top, ev.width, ev.height);
    auto it = std::find(w.Pending.begin(), w.Pending.end(), now);
    if (it != w.Pending.end()) {
        // The answer to the program's own request.
        w.Pending.erase(w.Pending.begin(), it + 1);
        return;
    }
    if (now == w.Server && w.Pending.empty())
        return;   // the same answer again (the real event after the synthetic one)
    // The window manager placed the window itself (or answered a request otherwise): the program follows
    // without asking again.
    w.Pending.clear();
    w.Server = now;
    w.Bounds = now;
    FlushMotion(out);
    TRawEvent e;
    e.Kind = TRawKind::rkConfigure;
    e.Window = w.Handle;
    e.Bounds = now;
    out.push_back(e);
}

void TX11Backend::HandleWindowState(TX11Window& w, std::vector<TRawEvent>& out)
{
    bool iconic = false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(FDisplay, w.Id, A.WM_STATE, 0, 2, False, A.WM_STATE, &type, &format, &n, &after, &data) ==
            Success &&
        data) {
        if (format == 32 && n >= 1)
            iconic = reinterpret_cast<long*>(data)[0] == IconicState;
        XFree(data);
    }
    data = nullptr;
    if (XGetWindowProperty(FDisplay, w.Id, A._NET_WM_STATE, 0, 64, False, XA_ATOM, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        const Atom* states = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; format == 32 && i < n; ++i)
            iconic = iconic || states[i] == A._NET_WM_STATE_HIDDEN;
        XFree(data);
    }
    // Until the window manager has done what the program asked, its reports are older than the request.
    if (w.StateAskedUs) {
        if (iconic == w.Iconic || TRealClock().NowUs() - w.StateAskedUs > 2'000'000)
            w.StateAskedUs = 0;
        return;
    }
    if (iconic == w.Iconic || !w.WantMapped)
        return;
    w.Iconic = iconic;
    FlushMotion(out);
    TRawEvent e;
    e.Kind = iconic ? TRawKind::rkIconify : TRawKind::rkRestore;
    e.Window = w.Handle;
    out.push_back(e);
}
