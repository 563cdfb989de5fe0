// The X11 backend's start-up and its top-levels: the connection and its handlers, atoms and extensions,
// window creation with the properties window managers read, showing, iconifying, stacking, focus, the
// pointer, cursors, monitors, key state and the beep.
#include "X11Backend.h"
#include "X11Tray.h"
#include "TrayIcon.h"
#include "X11Platform.h"

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "Clock.h"
#include "Icon.h"
#include "SysUtils.h"

// Connects the program to an X server and keeps one record per program window, found by handle in
// FWindows and by X id in FByX. InitX11Platform opens the connection, builds the backend and runs
// Start, which fills the atoms and capability flags that later calls read. CreateNative only
// records a window; the X window is made by EnsureCreated when it is first shown or when a window
// it owns is made, so most setters store the new value and send it only if an id exists. FHasWM
// then decides between asking the window manager through messages and changing focus and stacking
// directly.
std::vector<int> X11KeycodesOfVk(Display* d, int vk);

namespace {

// Set by the constructor and cleared by the destructor; the free functions below test it and
// return zero, false or an empty string when no backend exists.
TX11Backend* Running = nullptr;

// Errors the program expects (an attach refused, a window gone meanwhile) are trapped by the code that
// makes the request; every other error is logged and the program goes on. The handler is process-wide, so
// it also sees errors of other connections (the player's), which it only logs.
std::atomic<Display*> TrapDisplay{nullptr};
// Zero means no error was caught. A later error overwrites an earlier one, so a trap reports the
// last code of its span.
std::atomic<int> TrapError{0};

// Xlib's default handler would end the process; returning from this one lets the program continue
// after a failed request.
int OnXError(Display* d, XErrorEvent* e)
{
    // The connection is compared, so an error on another display is logged even while a trap is
    // armed here.
    if (d == TrapDisplay.load()) {
        TrapError.store(e->error_code);
        return 0;
    }
    char text[160] = {};
    XGetErrorText(d, e->error_code, text, sizeof text);
    X11LogLine(Format("X error: %s (request %d.%d, resource 0x%x)", text, int(e->request_code),
                      int(e->minor_code), unsigned(e->resourceid)));
    return 0;
}

// Xlib ends the process itself if this handler returns, so nothing can be resumed from here.
int OnXIOError(Display*)
{
    X11LogLine("X connection lost");
    // _exit skips static destructors and atexit handlers, which might otherwise use the dead
    // connection.
    _exit(1);
}

// Clamps to what X can carry: positions are 16-bit signed, sizes 1...32,767.
TRect ClampBounds(const TRect& r)
{
    // Position and size are clamped independently: a Left of 40,000 becomes 32,767 while the width
    // stays as it was.
    const int x = std::clamp(r.Left, -32768, 32767), y = std::clamp(r.Top, -32768, 32767);
    // X refuses a window of zero width or height, so an empty rectangle comes out 1 x 1.
    const int w = std::clamp(r.Width(), 1, 32767), h = std::clamp(r.Height(), 1, 32767);
    return Bounds(x, y, w, h);
}

// Identifiers not listed, the plain arrow among them, fall to the left pointer. The font has no
// diagonal double arrows, so corner shapes stand in for them. SetCursorShape handles zero and the
// two drag shapes before it gets here.
unsigned int CursorFontShape(int idc)
{
    switch (idc) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT:
    case IDC_APPSTARTING: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_UPARROW: return XC_sb_up_arrow;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_NO: return XC_X_cursor;
    case IDC_HAND: return XC_hand2;
    case IDC_HELP: return XC_question_arrow;
    default: return XC_left_ptr;
    }
}

// The drag shapes the cursor font lacks, 20 x 20 with the hot spot at the arrow's tip: an arrow carrying
// one item (IDC_DRAG) or two stacked (IDC_MULTIDRAG). 'X' is drawn black, 'o' white, '.' not at all.
std::vector<std::string> DragCursorRows(bool Multi)
{
    // The rows differ in length and the copy loop stops at each terminator. There must be 16 of
    // them, and none may exceed the 20 columns of the grid; the longest has 10.
    static const char* const arrow[] = {"X", "XX", "XoX", "XooX", "XoooX", "XooooX", "XoooooX", "XooooooX",
                                        "XoooooooX", "XooooXXXXX", "XooXooX", "XoX.XooX", "XX..XooX",
                                        "X....XooX", ".....XooX", "......XX"};
    std::vector<std::string> rows(20, std::string(20, '.'));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; arrow[y][x]; ++x)
            rows[size_t(y)][size_t(x)] = arrow[y][x];
    // Both corners are inclusive: box(10, 10, 19, 19) covers 10 x 10 pixels and ends exactly on
    // the grid's last row and column.
    auto box = [&](int L, int T, int R, int B) {
        for (int y = T; y <= B; ++y)
            for (int x = L; x <= R; ++x)
                rows[size_t(y)][size_t(x)] = (y == T || y == B || x == L || x == R) ? 'X' : 'o';
    };
    // Two 8 x 8 boxes, the second shifted by two pixels and drawn later, so it covers most of the
    // first and looks like the upper item of a stack.
    if (Multi) {
        box(10, 10, 17, 17);
        box(12, 12, 19, 19);
    } else
        box(10, 10, 19, 19);
    return rows;
}

// Builds a two-colour cursor from two one-bit images: the mask says which pixels are painted at
// all, the source which of those take the foreground colour.
Cursor CreateDragCursor(Display* D, Window Root, bool Multi)
{
    const std::vector<std::string> rows = DragCursorRows(Multi);
    const int w = int(rows[0].size()), h = int(rows.size()), stride = (w + 7) / 8;
    // Rows are padded to whole bytes: 20 pixels need (20 + 7) / 8 = 3 bytes, so each image has 60,
    // all starting at zero.
    std::vector<char> source(size_t(stride * h)), mask(size_t(stride * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Column 10 lands in byte 10 / 8 = 1 of its row, at bit 10 & 7 = 2.
            const char c = rows[size_t(y)][size_t(x)];
            const char bit = char(1 << (x & 7));   // XBitmap data: least significant bit first
            // 'X' sets both bits and becomes black, 'o' sets only the mask bit and becomes white,
            // and '.' sets neither and stays transparent.
            if (c != '.')
                mask[size_t(y * stride + x / 8)] |= bit;
            if (c == 'X')
                source[size_t(y * stride + x / 8)] |= bit;
        }
    Pixmap s = XCreateBitmapFromData(D, Root, source.data(), unsigned(w), unsigned(h));
    Pixmap m = XCreateBitmapFromData(D, Root, mask.data(), unsigned(w), unsigned(h));
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    const Cursor c = XCreatePixmapCursor(D, s, m, &black, &white, 0, 0);
    // The server no longer needs the pixmaps once the cursor exists, so they can go at once.
    XFreePixmap(D, s);
    XFreePixmap(D, m);
    return c;
}

// Takes the executable's file name from the /proc link, or "program" when the link cannot be read.
// SetWindowProperties uses it for the window class.
std::string ProgramName()
{
    char buf[4096];
    // readlink writes no terminator, so one byte is held back for the zero stored below.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "program";
    buf[n] = 0;
    return ExtractFileName(buf);
}

}   // namespace

void X11LogLine(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// ---- the error trap ----

TX11ErrorTrap::TX11ErrorTrap(Display* d) : D(d)
{
    // The round trip comes first so that errors of earlier requests reach the handler and are
    // logged before the trap is armed, instead of being blamed on the trapped request.
    XSync(d, False);
    TrapError.store(0);
    TrapDisplay.store(d);
}

// Returns the last error code caught since the constructor, or 0, and resets it for the next trap.
int TX11ErrorTrap::End()
{
    // X reports errors asynchronously. Without this wait the error could arrive after the trap is
    // disarmed, and the result would be 0 although the request failed.
    XSync(D, False);
    TrapDisplay.store(nullptr);
    return TrapError.exchange(0);
}

// Disarms the trap when a scope is left without End. It does not wait for the server; only End
// does that and yields a code.
TX11ErrorTrap::~TX11ErrorTrap() { TrapDisplay.store(nullptr); }

// ---- start-up ----

bool InitX11Platform(std::string* error)
{
    // Xlib requires this before any other of its calls when several threads use it.
    XInitThreads();
    // Text input follows the user's locale; a locale whose codeset is not UTF-8 becomes C.UTF-8, since the
    // program's text is UTF-8 everywhere.
    std::setlocale(LC_CTYPE, "");
    // nl_langinfo describes the locale in force, so it is asked only after setlocale has adopted
    // the user's.
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // Both handlers are installed before the connection is opened, so they already cover the
    // requests made during start-up.
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    const char* name = std::getenv("DISPLAY");
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        // The caller may pass null when it does not want the message; the false result reports the
        // failure either way.
        if (error)
            *error = Format("Cannot open display \"%s\"", name ? name : "");
        return false;
    }
    auto backend = std::make_unique<TX11Backend>(d);
    // Start runs before ownership passes to TPlatform, so the platform receives a backend whose
    // atoms and extension flags are already filled.
    backend->Start();
    TPlatform::Init(std::move(backend));
    return true;
}

TX11Backend* X11Backend() { return Running; }

_XDisplay* X11Display() { return Running ? Running->XDisplay() : nullptr; }

// Returns 0 without a backend, for an unknown handle, and for a window whose X window has not been
// made yet.
unsigned long X11WindowOf(HWND h)
{
    if (!Running)
        return 0;
    // Known to the server before another connection asks about it.
    XSync(Running->XDisplay(), False);
    return Running->XWindowOf(h);
}

const char* X11PresentMethod() { return Running ? Running->PresentMethod() : ""; }

bool X11HasWindowManager() { return Running && Running->HasWindowManager(); }

TX11Backend::TX11Backend(Display* d) : FDisplay(d)
{
    FScreen = DefaultScreen(d);
    FRoot = RootWindow(d, FScreen);
    FVisual = DefaultVisual(d, FScreen);
    FDepth = DefaultDepth(d, FScreen);
    FColormap = DefaultColormap(d, FScreen);
    // CLIPBOARD is not a predefined atom, so its name stays None until Start has interned it;
    // PRIMARY is predefined and can be set here.
    FClipboard.Name = None;
    FPrimary.Name = XA_PRIMARY;
    Running = this;
}

// Releases everything that needs the connection before closing it. The X windows are not destroyed
// one by one, because the server removes a client's windows when its connection closes.
TX11Backend::~TX11Backend()
{
    if (Running == this)
        Running = nullptr;
    // The host is withdrawn only if it is still this backend's tray, and before the tray is
    // deleted, so the registry is not left pointing at a dead object.
    if (TrayIcons().Host() == FTray.get())
        TrayIcons().SetHost(nullptr);
    FTray.reset();
    for (auto& [surface, image] : FImages)
        image->Owner = nullptr;
    FImages.clear();
    for (auto& [id, w] : FWindows) {
        // Input contexts belong to the input method, so they are destroyed before XCloseIM below.
        if (w->Ic)
            XDestroyIC(w->Ic);
        if (w->PlainStaging)
            XDestroyImage(w->PlainStaging);
        w->Staging.reset();
    }
    if (FIm)
        XCloseIM(FIm);
    for (auto& [shape, cursor] : FCursors)
        XFreeCursor(FDisplay, cursor);
    if (FGc)
        XFreeGC(FDisplay, FGc);
    if (FArgbGc)
        XFreeGC(FDisplay, FArgbGc);
    if (FArgbColormap)
        XFreeColormap(FDisplay, FArgbColormap);
    XCloseDisplay(FDisplay);
}

void TX11Backend::Start()
{
    // The names must stand in the same order as the fields of TAtoms, because XInternAtoms fills
    // that structure as if it were an array. The static_assert compares only the counts: two
    // swapped names would compile and give wrong atoms.
    static const char* names[] = {
        "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE", "_NET_WM_NAME", "_NET_WM_PID",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE",
        "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_HIDDEN", "_NET_WM_ICON", "_NET_ACTIVE_WINDOW",
        "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "_MOTIF_WM_HINTS", "_NET_WM_PING",
        "UTF8_STRING", "TARGETS", "TEXT", "INCR", "MULTIPLE", "TIMESTAMP", "CLIPBOARD", "ATOM_PAIR",
        "PLATFORM_SELECTION", "x-special/gnome-copied-files", "text/uri-list"};
    static_assert(sizeof(TAtoms) / sizeof(Atom) == sizeof(names) / sizeof(names[0]));
    // One call interns the whole list in a single exchange; False makes the server create the
    // atoms it does not know yet.
    XInternAtoms(FDisplay, const_cast<char**>(names), int(sizeof(names) / sizeof(names[0])), False,
                 reinterpret_cast<Atom*>(&A));
    FClipboard.Name = A.CLIPBOARD;

    // The visual: 24 or 32 bits deep TrueColor with 0xFF0000/0xFF00/0xFF masks in 32-bit pixels, least
    // significant byte first, takes the back buffer's bytes as they are.
    int bppOfDepth = 0, count = 0;
    // Depth does not settle the pixel size: a server may store depth 24 in 24 or in 32 bits. The
    // size is looked up here because FDirect needs exactly 32.
    if (XPixmapFormatValues* f = XListPixmapFormats(FDisplay, &count)) {
        for (int i = 0; i < count; ++i)
            if (f[i].depth == FDepth)
                bppOfDepth = f[i].bits_per_pixel;
        XFree(f);
    }
    FDirect = FVisual->c_class == TrueColor && (FDepth == 24 || FDepth == 32) && FVisual->red_mask == 0xFF0000 &&
              FVisual->green_mask == 0xFF00 && FVisual->blue_mask == 0xFF && bppOfDepth == 32 &&
              ImageByteOrder(FDisplay) == LSBFirst;

    int major = 0, minor = 0;
    Bool pixmaps = False;
    FUseShm = XShmQueryExtension(FDisplay) && XShmQueryVersion(FDisplay, &major, &minor, &pixmaps);
    // Extension events are numbered from a base the server assigns, so the completion event's
    // number has to be computed at run time.
    if (FUseShm)
        FShmCompletion = XShmGetEventBase(FDisplay) + ShmCompletion;
    int eventBase = 0, errorBase = 0;
    FHasShape = XShapeQueryExtension(FDisplay, &eventBase, &errorBase);
    // Input shapes came with version 1.1 of the extension; on 1.0 FHasShape is true and
    // FHasInputShape stays false.
    if (FHasShape && XShapeQueryVersion(FDisplay, &major, &minor))
        FHasInputShape = major > 1 || (major == 1 && minor >= 1);
    if (XRRQueryExtension(FDisplay, &FRandrEventBase, &errorBase) && XRRQueryVersion(FDisplay, &major, &minor)) {
        // CRTCs and outputs need RandR 1.2, the monitor list 1.5. A server with 1.4 therefore sets
        // only FHasRandr, and Monitors() walks the CRTCs.
        FHasRandr = major > 1 || (major == 1 && minor >= 2);
        FRandrMonitors = major > 1 || (major == 1 && minor >= 5);
        if (FHasRandr)
            XRRSelectInput(FDisplay, FRoot, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                                                RROutputChangeNotifyMask | RROutputPropertyNotifyMask);
    }
    // The root's properties (work area, window manager) and its configuration (monitors defined anew).
    XSelectInput(FDisplay, FRoot, PropertyChangeMask | StructureNotifyMask);
    // With detectable repeat a held key sends a run of presses and one release at the end, instead
    // of a release before each repeated press.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(FDisplay, True, &detectable);
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(FDisplay, &xkbOpcode, &FXkbEventBase, &xkbError, &xkbMajor, &xkbMinor))
        XkbSelectEvents(FDisplay, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                        XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    else
        FXkbEventBase = 0;

    // An override-redirect window of one pixel outside the screen, which window managers leave
    // alone. It selects property changes and also serves as the drawable the graphics context is
    // made for.
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    a.override_redirect = True;
    FHelper = XCreateWindow(FDisplay, FRoot, -10, -10, 1, 1, 0, FDepth, InputOutput, FVisual,
                            CWEventMask | CWOverrideRedirect, &a);
    XGCValues gv{};
    // Otherwise copies made with this context would put exposure events into the queue.
    gv.graphics_exposures = False;
    FGc = XCreateGC(FDisplay, FHelper, GCGraphicsExposures, &gv);
    // Needs the interned atoms, and must come before windows are shown, since showing, stacking
    // and focus branch on FHasWM.
    CheckWindowManager();
    StartLayered();
    FTray = MakeX11Tray(*this);
    TrayIcons().SetHost(FTray.get());
    OpenInputMethod(false);
    XFlush(FDisplay);
}

// A window manager runs when the root names a check window that names itself.
void TX11Backend::CheckWindowManager()
{
    // Reads the window id stored in the check property of w, or 0 if it is absent or malformed.
    // The trap is needed because w may no longer exist.
    auto checkWindow = [&](Window w) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        Window result = 0;
        TX11ErrorTrap trap(FDisplay);
        if (XGetWindowProperty(FDisplay, w, A._NET_SUPPORTING_WM_CHECK, 0, 1, False, XA_WINDOW, &type, &format, &n,
                               &after, &data) == Success &&
            data) {
            // Xlib delivers format 32 items as longs, which are 8 bytes wide on 64-bit systems, so
            // the data is read through an unsigned long pointer.
            if (type == XA_WINDOW && format == 32 && n == 1)
                result = Window(reinterpret_cast<unsigned long*>(data)[0]);
            XFree(data);
        }
        trap.End();
        return result;
    };
    Window check = checkWindow(FRoot);
    // A window manager that died can leave its property on the root. If the root names 0x400001
    // and that window is gone, the second lookup gives 0 and the test fails.
    FHasWM = check && checkWindow(check) == check;
}

// ---- the input method ----

void TX11Backend::OpenInputMethod(bool builtIn)
{
    // A server named by XMODIFIERS (a pinyin method) first; when there is none, or it went away, the
    // built-in method of Xlib, which still composes and looks text up in the locale.
    if (!builtIn)
        XSetLocaleModifiers("");
    FIm = builtIn ? nullptr : XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    if (!FIm) {
        XSetLocaleModifiers("@im=none");
        FIm = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    }
    // Without any method FIm stays null, and CreateInputContext then returns without doing
    // anything.
    if (!FIm)
        return;
    XIMCallback destroy;
    destroy.client_data = reinterpret_cast<XPointer>(this);
    destroy.callback = reinterpret_cast<XIMProc>(&TX11Backend::InputMethodDestroyed);
    XSetIMValues(FIm, XNDestroyCallback, &destroy, nullptr);
    for (auto& [h, w] : FWindows)
        if (w->Id && !w->IsPopup())
            CreateInputContext(*w);
}

// Called by Xlib when the method's server goes away. The handles are already invalid, so they are
// only forgotten, not closed or destroyed.
void TX11Backend::InputMethodDestroyed(XIM, XPointer client, XPointer)
{
    auto* self = reinterpret_cast<TX11Backend*>(client);
    // The contexts died with their method; a new one is opened after the current batch of events.
    self->FIm = nullptr;
    // CreateInputContext skips a window that still has a context, so a stale pointer would keep
    // the window from getting one of the new method.
    for (auto& [h, w] : self->FWindows)
        w->Ic = nullptr;
    self->FImLost = true;
}

// Does nothing without a method or when the window has a context already, so it can be called
// repeatedly.
void TX11Backend::CreateInputContext(TX11Window& w)
{
    if (!FIm || w.Ic)
        return;
    // Root style: the method shows its own windows (candidates, pre-edit) and commits finished text.
    w.Ic = XCreateIC(FIm, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w.Id, XNFocusWindow,
                     w.Id, nullptr);
    if (!w.Ic)
        return;
    long filter = 0;
    // XGetICValues returns null on success. The method may need events the window has not
    // selected; they are merged into EventMask because XSelectInput replaces the whole mask.
    if (!XGetICValues(w.Ic, XNFilterEvents, &filter, nullptr) && (filter & ~w.EventMask)) {
        w.EventMask |= filter;
        XSelectInput(FDisplay, w.Id, w.EventMask);
    }
    // A window that already has the focus gets no new focus event, so a context made late is told
    // here.
    if (FFocus == w.Handle)
        XSetICFocus(w.Ic);
}

// ---- top-levels ----

TX11Window* TX11Backend::Find(HWND h)
{
    auto it = FWindows.find(h);
    return it == FWindows.end() ? nullptr : it->second.get();
}

// The pointers in FByX are borrowed from the records FWindows owns. EnsureCreated adds an entry
// and DestroyNative removes it before the record goes.
TX11Window* TX11Backend::FindByX(Window id)
{
    auto it = FByX.find(id);
    return it == FByX.end() ? nullptr : it->second;
}

// 0 stands both for an unknown handle and for a window without an X window.
Window TX11Backend::XWindowOf(HWND h) const
{
    auto it = FWindows.find(h);
    return it == FWindows.end() ? 0 : it->second->Id;
}

// Makes no X request. Bounds, title, icon and the rest gather in the record until EnsureCreated
// uses them.
void TX11Backend::CreateNative(HWND h, const TNativeWindowInfo& info)
{
    auto w = std::make_unique<TX11Window>();
    w->Handle = h;
    w->Info = info;
    w->Bounds = ClampBounds(info.Bounds);
    w->Server = w->Bounds;
    FWindows[h] = std::move(w);
}

// Makes the X window on first need and returns true at once when it exists. It does not map the
// window; ShowNative does that.
bool TX11Backend::EnsureCreated(TX11Window& w)
{
    if (w.Id)
        return true;
    const bool popup = w.IsPopup();
    XSetWindowAttributes a{};
    // With no background the server does not fill exposed areas before the program paints them,
    // which avoids a flash.
    a.background_pixmap = None;
    // Must be given explicitly: the default copies the parent's border, which X rejects with
    // BadMatch when the window's depth differs from the root's, as the 32-bit one may.
    a.border_pixel = 0;
    a.colormap = FColormap;
    // On a resize the server keeps the old picture anchored at the top left instead of discarding
    // it.
    a.bit_gravity = NorthWestGravity;
    // Popups bypass the window manager, which would otherwise place, decorate or focus them.
    a.override_redirect = popup ? True : False;
    w.EventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                  EnterWindowMask | LeaveWindowMask | PropertyChangeMask;
    if (!popup)
        w.EventMask |= FocusChangeMask | KeyPressMask | KeyReleaseMask;
    a.event_mask = w.EventMask;
    const TRect& b = w.Bounds;
    // A layered window shows per-pixel alpha through the 32-bit visual while a compositor runs.
    w.Argb = w.Info.Layered && LayeredWindowsAvailable();
    // A window's colormap must belong to its visual, so both switch together.
    if (w.Argb)
        a.colormap = FArgbColormap;
    w.Id = XCreateWindow(FDisplay, FRoot, b.Left, b.Top, unsigned(b.Width()), unsigned(b.Height()), 0,
                         w.Argb ? 32 : FDepth, InputOutput, w.Argb ? FArgbVisual : FVisual,
                         CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWOverrideRedirect | CWEventMask,
                         &a);
    if (!w.Id)
        return false;
    // Id is set before SetWindowProperties runs, which may call EnsureCreated for the owner; a
    // call that comes back to this window returns immediately.
    FByX[w.Id] = &w;
    w.Server = w.Bounds;
    SetWindowProperties(w);
    if (w.Opacity >= 0)
        ApplyOpacity(w);
    if (w.Shape || w.Info.InputTransparent)
        ApplyShape(w);
    // SetCursorShape reaches only windows that have an id, so one made after the last change gets
    // the current shape here.
    if (FCursorShape != IDC_ARROW)
        SetCursorShape(FCursorShape);
    if (!popup)
        CreateInputContext(w);
    return true;
}

void TX11Backend::SetWindowProperties(TX11Window& w)
{
    const TNativeWindowInfo& info = w.Info;
    XSizeHints size{};
    // The US flags mark position and size as chosen by the user, which window managers commonly
    // respect instead of placing the window themselves.
    size.flags = USPosition | USSize | PPosition | PSize;
    size.x = w.Bounds.Left;
    size.y = w.Bounds.Top;
    size.width = w.Bounds.Width();
    size.height = w.Bounds.Height();
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    // A window that never takes the activation asks the window manager never to focus it either (the
    // "no input" model), so a window it maps does not take the keys from the one the user works in.
    hints.input = w.IsPopup() || info.NoActivate ? False : True;
    hints.initial_state = NormalState;
    // The instance name is the file name as it is, the class the same with a capital: "viewer"
    // gives "viewer" and "Viewer".
    static std::string program = ProgramName();
    std::string cls = program;
    if (!cls.empty())
        cls[0] = char(std::toupper(static_cast<unsigned char>(cls[0])));
    XClassHint classHint{const_cast<char*>(program.c_str()), const_cast<char*>(cls.c_str())};
    // WM_NAME, WM_ICON_NAME, WM_CLIENT_MACHINE, WM_LOCALE_NAME, WM_NORMAL_HINTS, WM_HINTS and WM_CLASS.
    Xutf8SetWMProperties(FDisplay, w.Id, info.Title.c_str(), info.Title.c_str(), nullptr, 0, &size, &hints,
                         &classHint);
    XChangeProperty(FDisplay, w.Id, A._NET_WM_NAME, A.UTF8_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info.Title.data()), int(info.Title.size()));
    // Format 32 properties are passed to Xlib as longs whatever their size, so the process id is
    // widened first.
    long pid = long(getpid());
    XChangeProperty(FDisplay, w.Id, A._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    // No decoration: the program draws every frame itself.
    long motif[5] = {2, 0, 0, 0, 0};
    // The first element marks the decorations field, the third element, as the one that counts;
    // its zero asks for none.
    XChangeProperty(FDisplay, w.Id, A._MOTIF_WM_HINTS, A._MOTIF_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    // With WM_DELETE_WINDOW a close request arrives as a message; without it the window manager
    // may cut the connection. The ping lets it test whether the program still answers.
    Atom protocols[] = {A.WM_DELETE_WINDOW, A._NET_WM_PING};
    XSetWMProtocols(FDisplay, w.Id, protocols, 2);
    // The first match wins, so a modal tool window is announced as a utility, not as a dialog.
    Atom type = w.IsPopup()                        ? A._NET_WM_WINDOW_TYPE_POPUP_MENU
                : info.Kind == TNativeKind::nkTool ? A._NET_WM_WINDOW_TYPE_UTILITY
                : info.Modal                       ? A._NET_WM_WINDOW_TYPE_DIALOG
                                                   : A._NET_WM_WINDOW_TYPE_NORMAL;
    XChangeProperty(FDisplay, w.Id, A._NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // The hint needs the owner's X id, so an owner not shown yet gets its X window here, still
    // unmapped.
    if (TX11Window* owner = Find(info.Owner); owner && EnsureCreated(*owner))
        XSetTransientForHint(FDisplay, w.Id, owner->Id);
    SetStateProperty(w);
    SetIconProperty(w);
}

// _NET_WM_STATE as the window starts (window managers read it at map time).
void TX11Backend::SetStateProperty(TX11Window& w)
{
    std::vector<Atom> states;
    if (w.Info.Topmost)
        states.push_back(A._NET_WM_STATE_ABOVE);
    if (w.Info.Kind == TNativeKind::nkTool)
        states.push_back(A._NET_WM_STATE_SKIP_TASKBAR);
    // The property is replaced as a whole: a state that no longer applies drops out, and an empty
    // list clears it.
    XChangeProperty(FDisplay, w.Id, A._NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
}

void TX11Backend::SetIconProperty(TX11Window& w)
{
    if (!w.Id)
        return;
    // Without frames the property is deleted, so an icon set earlier does not linger.
    if (!w.Icon || w.Icon->Frames.empty()) {
        XDeleteProperty(FDisplay, w.Id, A._NET_WM_ICON);
        return;
    }
    // Width, height, then ARGB pixels (straight alpha), frame after frame; format 32 data are longs.
    std::vector<long> data;
    for (const TIconFrame& f : w.Icon->Frames) {
        if (!f.Pixels)
            continue;
        // A 16 x 16 frame takes 2 + 256 = 258 entries. The size must precede its pixels, as
        // readers use it to find the next frame.
        data.push_back(f.Width());
        data.push_back(f.Height());
        for (int y = 0; y < f.Height(); ++y) {
            const uint8_t* row = f.Pixels->ScanLine(y);
            for (int x = 0; x < f.Width(); ++x) {
                const uint8_t* p = row + x * 4;
                // The bytes in memory are blue, green, red, alpha: 10 20 30 FF (hex) becomes
                // 0xFF302010.
                data.push_back(long((uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]));
            }
        }
    }
    XChangeProperty(FDisplay, w.Id, A._NET_WM_ICON, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

// The record keeps its own TIconData, so the icon survives until the X window is made and
// SetWindowProperties writes it. Null removes the icon.
void TX11Backend::SetNativeIcon(HWND h, const TIconData* icon)
{
    TX11Window* w = Find(h);
    if (!w)
        return;
    w->Icon = icon ? std::make_shared<TIconData>(*icon) : nullptr;
    SetIconProperty(*w);
}

void TX11Backend::DestroyNative(HWND h)
{
    auto it = FWindows.find(h);
    if (it == FWindows.end())
        return;
    TX11Window& w = *it->second;
    if (FFocus == h)
        FFocus = 0;
    // The context refers to the X window, so it goes first.
    if (w.Ic)
        XDestroyIC(w.Ic);
    if (w.PlainStaging)
        XDestroyImage(w.PlainStaging);
    w.Staging.reset();
    if (w.Id) {
        // The lookup entry is removed before the record, since it holds a plain pointer to it.
        FByX.erase(w.Id);
        XDestroyWindow(FDisplay, w.Id);
    }
    FWindows.erase(it);
}

// Bounds is the position the program wants, Server the one last known or asked for; a request goes
// out only when they differ.
void TX11Backend::SetNativeBounds(HWND h, const TRect& bounds)
{
    TX11Window* w = Find(h);
    if (!w)
        return;
    const TRect b = ClampBounds(bounds);
    w->Bounds = b;
    if (!w->Id)
        return;
    // The window manager's answer to an earlier request is already the program's position: asking again
    // would move the window a second time.
    if (b == w->Server)
        return;
    // A pure move avoids sending a size that has not changed.
    const bool sized = b.Width() != w->Server.Width() || b.Height() != w->Server.Height();
    if (sized)
        XMoveResizeWindow(FDisplay, w->Id, b.Left, b.Top, unsigned(b.Width()), unsigned(b.Height()));
    else
        XMoveWindow(FDisplay, w->Id, b.Left, b.Top);
    // Remembers the requests still under way, in order. The list is capped at 64 and drops the
    // oldest.
    w->Pending.push_back(b);
    if (w->Pending.size() > 64)
        w->Pending.pop_front();
    // Updated without waiting for the server, so a repeated call with the same bounds sends
    // nothing.
    w->Server = b;
}

void TX11Backend::SetNativeTitle(HWND h, const std::string& title)
{
    TX11Window* w = Find(h);
    if (!w)
        return;
    w->Info.Title = title;
    if (!w->Id)
        return;
    // The null arguments leave the size hints, window manager hints and class set at creation
    // untouched.
    Xutf8SetWMProperties(FDisplay, w->Id, title.c_str(), title.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    XChangeProperty(FDisplay, w->Id, A._NET_WM_NAME, A.UTF8_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
}

void TX11Backend::ShowNative(HWND h, bool visible, bool)
{
    TX11Window* w = Find(h);
    if (!w)
        return;
    // WantMapped is the program's wish and Mapped the state on the server; between a show and its
    // MapNotify they differ, which GrabPointer relies on.
    w->WantMapped = visible;
    if (!visible) {
        if (w->Id)
            XUnmapWindow(FDisplay, w->Id);
        return;
    }
    if (!EnsureCreated(*w))
        return;
    if (w->Iconic && !FHasWM)
        return;   // without a window manager an iconic window stays unmapped
    // No window manager will place the window, so its bounds are sent before the map and it
    // appears in the right place.
    if (!FHasWM)
        XMoveResizeWindow(FDisplay, w->Id, w->Bounds.Left, w->Bounds.Top, unsigned(w->Bounds.Width()),
                          unsigned(w->Bounds.Height()));
    XMapWindow(FDisplay, w->Id);
    // Window managers do not stack override-redirect windows, so a popup is raised here with or
    // without one.
    if (w->IsPopup())
        XRaiseWindow(FDisplay, w->Id);
    else if (!FHasWM)
        RestackAll();
}

void TX11Backend::IconifyNative(HWND h, bool iconic)
{
    TX11Window* w = Find(h);
    if (!w || w->Iconic == iconic)
        return;
    w->Iconic = iconic;
    // For a hidden window only the flag changes; no request is sent.
    if (!w->Id || !w->WantMapped)
        return;
    if (FHasWM)
        w->StateAskedUs = TRealClock().NowUs();
    // Iconifying is a request to the window manager. With none to carry it out, unmapping gives
    // the same visible result.
    if (iconic) {
        if (FHasWM)
            XIconifyWindow(FDisplay, w->Id, FScreen);
        else
            XUnmapWindow(FDisplay, w->Id);
    } else {
        XMapRaised(FDisplay, w->Id);
        if (!FHasWM)
            RestackAll();
    }
}

// Without a window manager the program's own z-order is the stacking order of its windows.
void TX11Backend::RestackAll()
{
    std::vector<Window> order;
    for (HWND t : TopLevelWindows())
        if (TX11Window* w = Find(t); w && w->Id && w->WantMapped)
            order.push_back(w->Id);
    // XRestackWindows leaves the first window where it is and puts the others beneath it in turn,
    // so the list runs from top to bottom. A single window would not move at all, hence the plain
    // raise.
    if (order.size() > 1)
        XRestackWindows(FDisplay, order.data(), int(order.size()));
    else if (order.size() == 1)
        XRaiseWindow(FDisplay, order[0]);
}

void TX11Backend::RaiseNative(HWND h)
{
    TX11Window* w = Find(h);
    if (!w || !w->Id || !w->WantMapped)
        return;
    if (!FHasWM)
        RestackAll();
    else if (w->IsPopup())
        XRaiseWindow(FDisplay, w->Id);
    else
        XRaiseWindow(FDisplay, w->Id);
    // Popups stay above the window they belong to.
    for (auto& [ph, p] : FWindows)
        if (p->IsPopup() && p->Id && p->WantMapped && p->Info.Owner == h)
            XRaiseWindow(FDisplay, p->Id);
}

// Once a window is mapped, the window manager owns its state property, and changes go to it as a
// message.
void TX11Backend::SendNetState(TX11Window& w, bool add, Atom state)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w.Id;
    e.xclient.message_type = A._NET_WM_STATE;
    e.xclient.format = 32;
    // 1 adds the state and 0 removes it; the fourth value marks the sender as a normal
    // application, and the third stays zero since no second state changes.
    e.xclient.data.l[0] = add ? 1 : 0;
    e.xclient.data.l[1] = long(state);
    e.xclient.data.l[3] = 1;
    // Sent to the root with the masks a window manager selects there, which is how it receives the
    // request.
    XSendEvent(FDisplay, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void TX11Backend::SetNativeTopmost(HWND h, bool topmost)
{
    TX11Window* w = Find(h);
    if (!w || w->Info.Topmost == topmost)
        return;
    w->Info.Topmost = topmost;
    if (!w->Id || w->IsPopup())
        return;
    // An unmapped window, or one without a window manager, has its property rewritten directly, to
    // be read at the next map.
    if (w->Mapped && FHasWM)
        SendNetState(*w, topmost, A._NET_WM_STATE_ABOVE);
    else
        SetStateProperty(*w);
}

// Ignores popups and windows without an X id. The focus is requested, not assumed: FFocus is not
// changed here.
void TX11Backend::RequestFocus(HWND h)
{
    TX11Window* w = Find(h);
    if (!w || w->IsPopup() || !w->Id)
        return;
    if (FHasWM && w->Mapped) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w->Id;
        e.xclient.message_type = A._NET_ACTIVE_WINDOW;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;   // a request from an application
        // The time of the user's last input lets the window manager judge whether the request is
        // recent enough to honour.
        e.xclient.data.l[1] = long(LastTime());
        XSendEvent(FDisplay, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        return;
    }
    // X refuses the focus to a window that is not viewable, so the wish is kept in FocusWanted.
    if (!w->Mapped) {
        w->FocusWanted = true;
        return;
    }
    // The window can vanish or be unmapped before the request arrives; that error is expected and
    // dropped.
    TX11ErrorTrap trap(FDisplay);
    XSetInputFocus(FDisplay, w->Id, RevertToParent, CurrentTime);
    trap.End();
}

// ---- pointer, cursors, keys, beep ----

void TX11Backend::GrabPointer(HWND h)
{
    // Every call cancels a grab still waiting for its MapNotify, so a release before the window
    // appears is not undone later.
    FGrabWanted = 0;
    if (!h) {
        XUngrabPointer(FDisplay, CurrentTime);
        XFlush(FDisplay);
        return;
    }
    // Only top-levels have X windows, so a child's grab is made on its root window.
    TX11Window* w = Find(GetAncestor(h, GA_ROOT));
    if (w && w->Id && w->WantMapped && !w->Mapped) {
        // Shown but not on the screen yet (a popup grabs right after its show): grabbed at its MapNotify.
        FGrabWanted = w->Handle;
        return;
    }
    if (!w || !w->Id || !w->Mapped) {
        X11LogLine("pointer grab refused: the window is not on the screen");
        return;
    }
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    // With owner events on, events over the program's own windows go to those windows as usual;
    // those elsewhere come to the grabbing window.
    int status = XGrabPointer(FDisplay, w->Id, True, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (status != GrabSuccess)
        X11LogLine(Format("pointer grab refused (%d): capture stays inside the program", status));
}

// Cursors are made on first use, cached by identifier and freed by the destructor. The shape is
// shared by the whole program, so it is applied to each existing X window.
void TX11Backend::SetCursorShape(int idc)
{
    FCursorShape = idc;
    Cursor c = 0;
    auto it = FCursors.find(idc);
    if (it != FCursors.end())
        c = it->second;
    else {
        if (idc == 0) {
            // crNone: a cursor without pixels.
            char bits[1] = {0};
            Pixmap p = XCreateBitmapFromData(FDisplay, FRoot, bits, 1, 1);
            XColor black{};
            c = XCreatePixmapCursor(FDisplay, p, p, &black, &black, 0, 0);
            XFreePixmap(FDisplay, p);
        } else if (idc == IDC_DRAG || idc == IDC_MULTIDRAG)
            c = CreateDragCursor(FDisplay, FRoot, idc == IDC_MULTIDRAG);
        else
            c = XCreateFontCursor(FDisplay, CursorFontShape(idc));
        FCursors[idc] = c;
    }
    for (auto& [h, w] : FWindows)
        if (w->Id)
            XDefineCursor(FDisplay, w->Id, c);
}

TPoint TX11Backend::PointerPos()
{
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(FDisplay, FRoot, &root, &child, &rx, &ry, &wx, &wy, &mask);
    return TPoint{rx, ry};
}

void TX11Backend::SetPointerPos(TPoint p)
{
    // With no source window the pointer moves unconditionally, to coordinates relative to the
    // root.
    XWarpPointer(FDisplay, None, FRoot, 0, 0, 0, 0, p.X, p.Y);
    XFlush(FDisplay);
}

// Returns 1 when down, 0 when up and -1 when the keyboard has no keycode for vk, so a caller can
// tell "not pressed" from "unknown".
int TX11Backend::KeyDownNow(int vk)
{
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(FDisplay, FRoot, &root, &child, &rx, &ry, &wx, &wy, &mask);
        // X numbers the middle button 2 and the right one 3.
        const unsigned bit = vk == VK_LBUTTON ? Button1Mask : vk == VK_RBUTTON ? Button3Mask : Button2Mask;
        return (mask & bit) ? 1 : 0;
    }
    std::vector<int> codes = X11KeycodesOfVk(FDisplay, vk);
    if (codes.empty())
        return -1;
    char keys[32] = {};
    XQueryKeymap(FDisplay, keys);
    // The server returns one bit per keycode: code 38 is bit 6 of byte 4. Several codes may give
    // the same vk, and one held key is enough.
    for (int k : codes)
        if (k > 0 && k < 256 && (keys[k / 8] & (1 << (k % 8))))
            return 1;
    return 0;
}

void TX11Backend::Beep()
{
    // Zero asks for the user's configured bell volume.
    XBell(FDisplay, 0);
    XFlush(FDisplay);
}

// ---- monitors ----

std::vector<TMonitorDesc> TX11Backend::Monitors()
{
    // Tries the RandR monitor list, then the CRTCs, then the whole screen, so the result has at
    // least one entry and at least one primary.
    std::vector<TMonitorDesc> list;
    if (FRandrMonitors) {
        int n = 0;
        if (XRRMonitorInfo* m = XRRGetMonitors(FDisplay, FRoot, True, &n)) {
            for (int i = 0; i < n; ++i)
                list.push_back(TMonitorDesc{Bounds(m[i].x, m[i].y, m[i].width, m[i].height), TRect{}, m[i].primary != 0});
            XRRFreeMonitors(m);
        }
    } else if (FHasRandr) {
        // The "Current" call returns what the server already knows, without the slow probing of
        // the outputs.
        if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(FDisplay, FRoot)) {
            RROutput primary = XRRGetOutputPrimary(FDisplay, FRoot);
            for (int i = 0; i < res->ncrtc; ++i)
                if (XRRCrtcInfo* c = XRRGetCrtcInfo(FDisplay, res, res->crtcs[i])) {
                    // A CRTC without a mode drives no screen and is left out.
                    if (c->mode != None && c->width && c->height) {
                        bool isPrimary = false;
                        // One CRTC can feed several outputs, as with mirrored screens; it counts
                        // as primary if any of them is.
                        for (int o = 0; o < c->noutput; ++o)
                            isPrimary = isPrimary || c->outputs[o] == primary;
                        list.push_back(TMonitorDesc{Bounds(c->x, c->y, int(c->width), int(c->height)), TRect{}, isPrimary});
                    }
                    XRRFreeCrtcInfo(c);
                }
            XRRFreeScreenResources(res);
        }
    }
    if (list.empty())
        list.push_back(TMonitorDesc{Bounds(0, 0, DisplayWidth(FDisplay, FScreen), DisplayHeight(FDisplay, FScreen)),
                                    TRect{}, true});
    if (std::none_of(list.begin(), list.end(), [](const TMonitorDesc& m) { return m.Primary; }))
        list[0].Primary = true;
    // The work area: _NET_WORKAREA of the current desktop on each monitor (the whole monitor without it).
    TRect work;
    bool haveWork = false;
    {
        long desktop = 0;
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(FDisplay, FRoot, A._NET_CURRENT_DESKTOP, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                               &after, &data) == Success &&
            data) {
            if (format == 32 && n == 1)
                desktop = reinterpret_cast<long*>(data)[0];
            XFree(data);
        }
        data = nullptr;
        if (XGetWindowProperty(FDisplay, FRoot, A._NET_WORKAREA, 0, 4096, False, XA_CARDINAL, &type, &format, &n,
                               &after, &data) == Success &&
            data) {
            const long* v = reinterpret_cast<long*>(data);
            // The property holds four values per desktop: desktop 2 needs at least 12 and starts
            // at index 8. A shorter list leaves haveWork false.
            if (format == 32 && desktop >= 0 && n >= size_t(desktop + 1) * 4) {
                const long* d = v + desktop * 4;
                work = Bounds(int(d[0]), int(d[1]), int(d[2]), int(d[3]));
                haveWork = !work.IsEmpty();
            }
            XFree(data);
        }
    }
    for (auto& m : list) {
        m.WorkArea = m.Bounds;
        TRect x;
        // The work area spans all monitors, so each gets its own part: from 0,30 to 3840,1080, a
        // left monitor of 1920 x 1080 keeps 0,30 to 1920,1080. One that does not overlap it keeps
        // its full bounds.
        if (haveWork && IntersectRect(x, m.Bounds, work))
            m.WorkArea = x;
    }
    return list;
}
