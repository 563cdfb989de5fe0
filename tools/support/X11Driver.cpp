// The test client: XTest input, window queries, pixels, colour bars, monitors and a foreign selection.
#include "X11Driver.h"

#include "Codecs.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <cstdio>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

// Returning at all is the point: Xlib's default handler prints the error and exits. The failed
// call then reports through its own return value.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Questions about other clients' windows: a window may go away between listing and asking, which makes the
// call fail instead of ending the process.
class TIgnoreXErrors {
public:
    // Syncing before the swap delivers errors of earlier requests to the handler they belong to,
    // so that only errors raised inside the scope are dropped.
    explicit TIgnoreXErrors(Display* d) : FDisplay(d)
    {
        XSync(FDisplay, False);
        FOld = XSetErrorHandler(IgnoreError);
    }
    ~TIgnoreXErrors()
    {
        // Requests sent inside the scope may still have errors on the way; this sync brings them
        // in while IgnoreError is installed, before the old handler returns.
        XSync(FDisplay, False);
        XSetErrorHandler(FOld);
    }

private:
    Display* FDisplay;
    // The handler is one per process, not one per display, so while an object lives errors on
    // other connections are dropped too. Nested scopes have to end in reverse order, as locals do.
    XErrorHandler FOld;
};

}  // namespace

// 0xRRGGBB from white to black, left to right. DrawBars paints from this table and ShowsBars
// compares with it, so order and values have to suit both.
const uint32_t TX11Driver::BarColours[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                            0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

// Closing the connection also makes the server destroy the windows created on it, such as those of
// MapForeignWindow and OwnSilently, and drop the selections they own.
TX11Driver::~TX11Driver()
{
    if (FDisplay)
        XCloseDisplay(FDisplay);
}

// Each call opens a separate connection to the display named by the environment, and the caller
// has to close it. Error may be null; it is written only on failure.
_XDisplay* OpenOwnDisplay(std::string* Error)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d && Error)
        *Error = "cannot open the display";
    return d;
}

// When XTest is missing the connection stays in FDisplay and the destructor closes it, so a false
// result needs no cleanup by the caller.
bool TX11Driver::Open(std::string* error)
{
    FDisplay = OpenOwnDisplay(error);
    if (!FDisplay)
        return false;
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(FDisplay, &ev, &err, &major, &minor)) {
        if (error)
            *error = "the server has no XTest";
        return false;
    }
    return true;
}

// Waits until the server has handled every request sent so far; False keeps the events already
// queued. The input methods end with it so that the server has taken their input when they return.
void TX11Driver::Sync() { XSync(FDisplay, False); }

void TX11Driver::SyncDisplay(_XDisplay* d) { XSync(d, False); }

// Asks the window to close as a window manager would, by a WM_PROTOCOLS message; the client
// decides what to do with it. Destroy, by contrast, removes the window without asking.
void TX11Driver::SendDeleteWindow(unsigned long w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client has selected.
    XSendEvent(FDisplay, w, False, NoEventMask, &e);
    Sync();
}

void TX11Driver::Destroy(unsigned long w)
{
    XDestroyWindow(FDisplay, w);
    Sync();
}

// Without sync the motion may stay in Xlib's output buffer, so a run of moves can go out together;
// a later call that syncs sends them. Screen -1 means the screen the pointer is on.
void TX11Driver::MoveTo(int x, int y, bool sync)
{
    XTestFakeMotionEvent(FDisplay, -1, x, y, CurrentTime);
    if (sync)
        Sync();
}

void TX11Driver::Button(int button, bool press)
{
    // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
    // event happens at once.
    XTestFakeButtonEvent(FDisplay, unsigned(button), press ? True : False, CurrentTime);
    Sync();
}

void TX11Driver::Click(int button)
{
    Button(button, true);
    Button(button, false);
}

// GapMs runs from the release of the first click to the press of the second. Whether the pair
// counts as a double click depends on the interval the receiving program uses.
void TX11Driver::DoubleClick(int button, int GapMs)
{
    Click(button);
    std::this_thread::sleep_for(std::chrono::milliseconds(GapMs));
    Click(button);
}

void TX11Driver::KeyCode(int code, bool press)
{
    XTestFakeKeyEvent(FDisplay, unsigned(code), press ? True : False, CurrentTime);
    Sync();
}

// Gives 0 when no key of the current mapping carries the keysym.
int TX11Driver::KeycodeOf(unsigned long keysym) { return XKeysymToKeycode(FDisplay, KeySym(keysym)); }

// If the window later stops being viewable, the focus reverts to PointerRoot, where it follows the
// pointer. The window has to be viewable already, or the server answers with an error.
void TX11Driver::FocusWindow(unsigned long w)
{
    XSetInputFocus(FDisplay, w, RevertToPointerRoot, CurrentTime);
    Sync();
}

unsigned long TX11Driver::MapForeignWindow(int x, int y, int width, int height)
{
    XSetWindowAttributes a{};
    // Override-redirect keeps a window manager from intercepting the map, so the window appears at
    // exactly the position and size given.
    a.override_redirect = True;
    Window w = XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), x, y, unsigned(width), unsigned(height), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XMapWindow(FDisplay, w);
    Sync();
    return w;
}

// A keysym without a keycode is skipped silently. No modifier is added either: a keysym that sits
// on the shifted level of a key produces that key's unshifted symbol.
void TX11Driver::Key(unsigned long keysym, bool press)
{
    int code = XKeysymToKeycode(FDisplay, KeySym(keysym));
    if (code)
        KeyCode(code, press);
}

void TX11Driver::Tap(unsigned long keysym)
{
    Key(keysym, true);
    Key(keysym, false);
}

// Lower-case letters and digits use the keys they already have, since their keysyms equal their
// character codes. Other bytes go through a remapped spare key: 'A' (0x41) gets a key that yields
// 'A' without Shift. On false, the characters before the failing one have already been typed.
bool TX11Driver::Type(const std::string& text)
{
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            Tap(c);
            continue;
        }
        // The reference points into the cache, so a character's key is looked up once per driver.
        // 0 means not mapped yet, so a failed attempt is made again the next time.
        int& code = FSpareKeys[c];
        if (!code)
            code = MapSpareKeycode(c);
        if (!code)
            return false;
        KeyCode(code, true);
        KeyCode(code, false);
    }
    return true;
}

// Finds or makes a key that yields just this keysym. The table holds per symbols for each code:
// with minCode 8 and per 7, code 10 owns entries 14 to 20. Returns 0 when the table can't be read
// or no code is free.
int TX11Driver::MapSpareKeycode(unsigned long keysym)
{
    int minCode = 0, maxCode = 0, per = 0;
    XDisplayKeycodes(FDisplay, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(FDisplay, ::KeyCode(minCode), maxCode - minCode + 1, &per);
    if (!map)
        return 0;
    // A code an earlier driver on this server gave the keysym is taken again (the server keeps the mapping,
    // and repeated tests would use up the spare codes); else the highest code without symbols.
    int spare = 0, earlier = 0;
    for (int code = maxCode; code >= minCode && !earlier; --code) {
        // A key counts as an earlier one only if its first symbol is the keysym and the others are
        // the same keysym or empty. An ordinary key that has the symbol on another level is
        // therefore not taken.
        bool empty = true, only = map[(code - minCode) * per] == KeySym(keysym);
        for (int i = 0; i < per; ++i) {
            const KeySym sym = map[(code - minCode) * per + i];
            empty = empty && sym == NoSymbol;
            only = only && (sym == KeySym(keysym) || sym == NoSymbol);
        }
        if (only)
            earlier = code;
        else if (empty && !spare)
            spare = code;
    }
    XFree(map);
    if (earlier)
        return earlier;
    if (!spare)
        return 0;
    // The same symbol on both levels makes the result independent of Shift.
    KeySym syms[2] = {KeySym(keysym), KeySym(keysym)};
    XChangeKeyboardMapping(FDisplay, spare, 2, syms, 1);
    // The server must have the new mapping before the caller fakes a press of this key.
    Sync();
    return spare;
}

// Position is in root coordinates and size excludes the border. The four outputs are written only
// on success.
bool TX11Driver::RootGeometry(unsigned long w, int& x, int& y, int& width, int& height)
{
    TIgnoreXErrors ignore(FDisplay);
    XWindowAttributes a;
    if (!XGetWindowAttributes(FDisplay, w, &a))
        return false;
    Window child = 0;
    int rx = 0, ry = 0;
    // The x and y in the attributes are relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to the root instead.
    if (!XTranslateCoordinates(FDisplay, w, DefaultRootWindow(FDisplay), 0, 0, &rx, &ry, &child))
        return false;
    x = rx;
    y = ry;
    width = a.width;
    height = a.height;
    return true;
}

// IsViewable means that the window and all its ancestors are mapped; a window fully covered by
// others still counts. A window that has gone gives false.
bool TX11Driver::Viewable(unsigned long w)
{
    TIgnoreXErrors ignore(FDisplay);
    XWindowAttributes a;
    return XGetWindowAttributes(FDisplay, w, &a) && a.map_state == IsViewable;
}

// The root window itself has parent 0. Xlib allocates the child list even though only the parent
// is wanted, so it has to be freed.
unsigned long TX11Driver::Parent(unsigned long w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(FDisplay, w, &root, &parent, &children, &n))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

bool TX11Driver::OverrideRedirect(unsigned long w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(FDisplay, w, &a) && a.override_redirect;
}

// The result need not be a window: 0 (None) and 1 (PointerRoot) are possible focus values as well.
unsigned long TX11Driver::Focus()
{
    Window f = 0;
    int revert = 0;
    XGetInputFocus(FDisplay, &f, &revert);
    return f;
}

// The server lists children from bottom to top, so the last entry is the topmost window. Under a
// window manager that reparents, the entries are its frames rather than the clients' own windows.
std::vector<unsigned long> TX11Driver::Stacking() { return Children(DefaultRootWindow(FDisplay)); }

// An empty list means either no children or a window that went away.
std::vector<unsigned long> TX11Driver::Children(unsigned long w)
{
    TIgnoreXErrors ignore(FDisplay);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    std::vector<unsigned long> out;
    if (XQueryTree(FDisplay, w, &root, &parent, &children, &n) && children) {
        out.assign(children, children + n);
        XFree(children);
    }
    return out;
}

// Four numbers per rectangle: x, y, width, height. A window without a bounding shape gives an
// empty list, not its full rectangle.
std::vector<int> TX11Driver::BoundingShape(unsigned long w)
{
    Bool bShaped = False, cShaped = False;
    int bx, by, cx, cy;
    unsigned bw, bh, cw, ch;
    std::vector<int> out;
    if (!XShapeQueryExtents(FDisplay, w, &bShaped, &bx, &by, &bw, &bh, &cShaped, &cx, &cy, &cw, &ch) || !bShaped)
        return out;
    int n = 0, order = 0;
    XRectangle* r = XShapeGetRectangles(FDisplay, w, ShapeBounding, &n, &order);
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), {r[i].x, r[i].y, r[i].width, r[i].height});
    if (r)
        XFree(r);
    return out;
}

// There is no check for a shape here as in BoundingShape: a window without an input shape reports
// its default rectangle. An empty list thus means that the window takes no pointer input.
std::vector<int> TX11Driver::InputShape(unsigned long w)
{
    int n = 0, order = 0;
    std::vector<int> out;
    XRectangle* r = XShapeGetRectangles(FDisplay, w, ShapeInput, &n, &order);
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), {r[i].x, r[i].y, r[i].width, r[i].height});
    if (r)
        XFree(r);
    return out;
}

// A missing property, or one whose format isn't 32, gives an empty list. The length limit counts
// 4-byte units, so 1 << 20 allows 4 MiB.
std::vector<long> TX11Driver::PropertyLongs(unsigned long w, const char* name)
{
    Atom prop = XInternAtom(FDisplay, name, False), type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(FDisplay, w, prop, 0, 1 << 20, False, AnyPropertyType, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        // Xlib hands over format 32 data as an array of C long even where long has 64 bits, hence
        // the cast to long and not to a 32-bit type.
        if (format == 32)
            out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
        XFree(data);
    }
    return out;
}

// Returns the bytes as stored, without converting the encoding. A window that has gone, a missing
// property and a format other than 8 all give an empty string.
std::string TX11Driver::PropertyText(unsigned long w, const char* name)
{
    TIgnoreXErrors ignore(FDisplay);
    Atom prop = XInternAtom(FDisplay, name, False), type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(FDisplay, w, prop, 0, 1 << 20, False, AnyPropertyType, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        if (format == 8)
            out.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return out;
}

std::string TX11Driver::AtomName(long atom)
{
    char* n = XGetAtomName(FDisplay, Atom(atom));
    std::string s = n ? n : "";
    if (n)
        XFree(n);
    return s;
}

int TX11Driver::Depth() { return DefaultDepth(FDisplay, DefaultScreen(FDisplay)); }

// Looks only at direct children of the root, from the top down, so of several viewable windows
// with the same title the topmost wins. An empty name matches the first viewable window without a
// title. Returns 0 if none fits.
unsigned long TX11Driver::WindowByName(const std::string& name)
{
    const std::vector<unsigned long> windows = Stacking();
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
        if (!Viewable(*w))
            continue;
        std::string title = PropertyText(*w, "_NET_WM_NAME");
        if (title.empty())
            title = PropertyText(*w, "WM_NAME");
        if (title == name)
            return *w;
    }
    return 0;
}

bool TX11Driver::SaveRootPng(const std::string& file)
{
    const int width = DisplayWidth(FDisplay, DefaultScreen(FDisplay));
    const int height = DisplayHeight(FDisplay, DefaultScreen(FDisplay));
    const std::vector<uint32_t> pixels = Pixels(0, 0, 0, width, height);
    TSurfacePtr surface = TSurface::Create(width, height, 24, true);
    // Pixels returns an empty list when the capture fails, so the size check catches that along
    // with a surface that could not be made.
    if (pixels.size() != size_t(width) * size_t(height) || !surface)
        return false;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = surface->ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixels[size_t(y) * size_t(width) + size_t(x)];
            // Rows hold blue first: 0x112233 is stored as the bytes 0x33, 0x22, 0x11.
            row[3 * x] = uint8_t(c);
            row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c >> 16);
        }
    }
    const TBytes png = EncodePng(*surface, nullptr, 6);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // A file that could not be opened or written leaves the stream in a failed state, so this one
    // result covers opening, writing and flushing.
    return bool(out.flush());
}

bool TX11Driver::CursorImage(int& width, int& height, int& hotX, int& hotY, std::vector<uint32_t>& argb)
{
    int event = 0, error = 0;
    if (!XFixesQueryExtension(FDisplay, &event, &error))
        return false;
    XFixesCursorImage* image = XFixesGetCursorImage(FDisplay);
    if (!image)
        return false;
    width = image->width;
    height = image->height;
    hotX = image->xhot;
    hotY = image->yhot;
    argb.resize(size_t(width) * size_t(height));
    // Where long has 64 bits the source elements are twice as wide as the target's, so the pixels
    // are converted one by one instead of copied as a block.
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = uint32_t(image->pixels[i]);   // unsigned long per pixel
    XFree(image);
    return true;
}

// Depth of this one window, which may differ from the screen default that Depth returns, for
// example 32 for a window with an alpha channel on a 24-bit screen.
int TX11Driver::WindowDepth(unsigned long w)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(FDisplay, w, &a) ? a.depth : 0;
}

void TX11Driver::ScreenSize(int& width, int& height)
{
    width = DisplayWidth(FDisplay, DefaultScreen(FDisplay));
    height = DisplayHeight(FDisplay, DefaultScreen(FDisplay));
}

// Gives the pixel values as the server stores them, including bits outside the colour masks such
// as an alpha byte. Pixels converts to 0xRRGGBB instead.
std::vector<uint32_t> TX11Driver::RawPixels(unsigned long w, int x, int y, int width, int height)
{
    std::vector<uint32_t> out;
    XImage* img = XGetImage(FDisplay, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img)
        return out;
    out.reserve(size_t(width) * size_t(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            out.push_back(uint32_t(XGetPixel(img, i, j)));
    XDestroyImage(img);
    return out;
}

// Window 0 stands for the root. The result runs row by row as 0xRRGGBB whatever the visual's
// layout. It is empty if the window has gone or the rectangle can't be read.
std::vector<uint32_t> TX11Driver::Pixels(unsigned long w, int x, int y, int width, int height)
{
    std::vector<uint32_t> out;
    if (!w)
        w = DefaultRootWindow(FDisplay);
    TIgnoreXErrors ignore(FDisplay);
    XImage* img = XGetImage(FDisplay, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img)
        return out;
    auto channel = [](unsigned long v, unsigned long mask) -> uint32_t {
        // Without this check the shift loop below would never end, as a zero mask has no low bit
        // to find.
        if (!mask)
            return 0;
        int shift = 0;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        const unsigned long c = (v >> shift) & mask;
        // Scales the channel to 0..255 with rounding. For a 5-bit channel (mask 31) the value 16
        // gives (4080 + 15) / 31 = 132, and 31 gives 255. An 8-bit channel comes out unchanged.
        return uint32_t((c * 255 + mask / 2) / mask);
    };
    out.reserve(size_t(width) * size_t(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            unsigned long v = XGetPixel(img, i, j);
            out.push_back((channel(v, img->red_mask) << 16) | (channel(v, img->green_mask) << 8) |
                          channel(v, img->blue_mask));
        }
    XDestroyImage(img);
    return out;
}

void TX11Driver::DrawBars(unsigned long w, int width, int height)
{
    GC gc = XCreateGC(FDisplay, w, 0, nullptr);
    Colormap cmap = DefaultColormap(FDisplay, DefaultScreen(FDisplay));
    for (int i = 0; i < 8; ++i) {
        XColor c{};
        // XColor channels have 16 bits; times 257 repeats the byte, so 0xFF becomes 0xFFFF and
        // 0x80 becomes 0x8080.
        c.red = uint16_t(((BarColours[i] >> 16) & 0xFF) * 257);
        c.green = uint16_t(((BarColours[i] >> 8) & 0xFF) * 257);
        c.blue = uint16_t((BarColours[i] & 0xFF) * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        XAllocColor(FDisplay, cmap, &c);
        XSetForeground(FDisplay, gc, c.pixel);
        // Each bar ends where the next begins, so rounding leaves no gap: with width 100 the first
        // bars cover 0 to 12, 12 to 25 and 25 to 37, and the last ends at 100.
        const int x0 = width * i / 8, x1 = width * (i + 1) / 8;
        XFillRectangle(FDisplay, w, gc, x0, 0, unsigned(x1 - x0), unsigned(height));
    }
    XFreeGC(FDisplay, gc);
    Sync();
}

// Takes one pixel from the middle of each bar, so width and height must be those given to
// DrawBars. With width 100 the second bar is sampled at x = (12 + 25) / 2 = 18. An unreadable
// pixel counts as a mismatch.
bool TX11Driver::ShowsBars(unsigned long w, int width, int height)
{
    for (int i = 0; i < 8; ++i) {
        const int x = (width * i / 8 + width * (i + 1) / 8) / 2;
        std::vector<uint32_t> p = Pixels(w, x, height / 2, 1, 1);
        if (p.empty())
            return false;
        for (int c = 0; c < 3; ++c) {
            const int got = int((p[0] >> (8 * c)) & 0xFF), want = int((BarColours[i] >> (8 * c)) & 0xFF);
            // Each channel may be off by up to 8: 247 passes for 255, 246 does not.
            if (std::abs(got - want) > 8)
                return false;
        }
    }
    return true;
}

// Lists active monitors only, four numbers each in the order x, y, width, height, the same layout
// that SetMonitors takes.
std::vector<int> TX11Driver::Monitors()
{
    std::vector<int> out;
    int n = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(FDisplay, DefaultRootWindow(FDisplay), True, &n)) {
        for (int i = 0; i < n; ++i)
            out.insert(out.end(), {m[i].x, m[i].y, m[i].width, m[i].height});
        XRRFreeMonitors(m);
    }
    return out;
}

void TX11Driver::SetRootWorkArea(int x, int y, int width, int height)
{
    // Format 32 properties are passed to Xlib as longs, so an array of int would be read wrongly
    // where long has 64 bits.
    long area[4] = {x, y, width, height};
    XChangeProperty(FDisplay, DefaultRootWindow(FDisplay), XInternAtom(FDisplay, "_NET_WORKAREA", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
    Sync();
}

void TX11Driver::RequestIconify(unsigned long w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(FDisplay, "WM_CHANGE_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = IconicState;
    // The message goes to the root with the substructure masks because that is where a window
    // manager listens; the window field says which window is meant. Without a window manager
    // nothing happens.
    XSendEvent(FDisplay, DefaultRootWindow(FDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    Sync();
}

// Takes the selection but leaves requests for it unanswered, as none of the driver's methods here
// reads events from FDisplay. A program that asks for the content has to rely on its own timeout.
void TX11Driver::OwnSilently(const char* selection)
{
    Window w = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(FDisplay, XInternAtom(FDisplay, selection, False), w, CurrentTime);
    Sync();
}

// Takes x, y, width, height per monitor: {0, 0, 800, 600, 800, 0, 800, 600} makes TEST-0 and
// TEST-1 side by side, the first one primary. An empty list only removes the monitors defined
// earlier.
bool TX11Driver::SetMonitors(const std::vector<int>& rects)
{
    Window root = DefaultRootWindow(FDisplay);
    // Monitors defined earlier go; the first new one takes the screen's output (replacing the monitor the
    // server made for it), the others are splits without an output.
    int n = 0;
    RROutput output = None;
    if (XRRMonitorInfo* m = XRRGetMonitors(FDisplay, root, False, &n)) {
        for (int i = 0; i < n; ++i) {
            if (m[i].noutput > 0 && output == None)
                output = m[i].outputs[0];
            if (!m[i].automatic)
                XRRDeleteMonitor(FDisplay, root, m[i].name);
        }
        XRRFreeMonitors(m);
    }
    // Adding 3 to i, rather than subtracting from the unsigned size, keeps an empty list from
    // wrapping around. An incomplete group at the end is ignored: with 6 numbers only the first 4
    // are used.
    for (size_t i = 0; i + 3 < rects.size(); i += 4) {
        const bool first = i == 0 && output != None;
        XRRMonitorInfo* m = XRRAllocateMonitor(FDisplay, first ? 1 : 0);
        if (!m)
            return false;
        std::string name = "TEST-" + std::to_string(i / 4);
        m->name = XInternAtom(FDisplay, name.c_str(), False);
        m->primary = i == 0;
        m->automatic = False;
        m->x = rects[i];
        m->y = rects[i + 1];
        m->width = rects[i + 2];
        m->height = rects[i + 3];
        // The physical size in millimetres is made up at 4 pixels per millimetre, so 1920 pixels
        // become 480 mm, about 102 DPI.
        m->mwidth = rects[i + 2] / 4;
        m->mheight = rects[i + 3] / 4;
        if (first)
            m->outputs[0] = output;
        XRRSetMonitor(FDisplay, root, m);
        XRRFreeMonitors(m);
    }
    Sync();
    return true;
}

// ---- the foreign selection ----

namespace {

// A selection client with its own connection and an unmapped window, which makes it foreign to the
// program under test. Own hands one to its worker thread and ReadAs makes one on its reader
// thread. The atoms are set only once Open has succeeded.
struct TPeer {
    Display* D = nullptr;
    Window W = 0;
    Atom Utf8, Targets, Incr, Prop;
    bool Open()
    {
        D = XOpenDisplay(nullptr);
        if (!D)
            return false;
        W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
        // Large transfers go piece by piece and are announced by property changes on this window,
        // which ReadAs waits for.
        XSelectInput(D, W, PropertyChangeMask);
        Utf8 = XInternAtom(D, "UTF8_STRING", False);
        Targets = XInternAtom(D, "TARGETS", False);
        Incr = XInternAtom(D, "INCR", False);
        // Names the property on W where the owner is asked to put the converted data.
        Prop = XInternAtom(D, "PEER_SELECTION", False);
        return true;
    }
    ~TPeer()
    {
        if (D)
            XCloseDisplay(D);
    }
    // Waits for an event the predicate takes; false at the deadline.
    template <class F>
    bool Wait(XEvent& ev, F match, std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            // Events may already sit in Xlib's queue, where poll on the socket can't see them, so
            // the queue is emptied before waiting. Events that don't match are dropped.
            while (XPending(D)) {
                XNextEvent(D, &ev);
                if (match(ev))
                    return true;
            }
            // The time left is computed anew from a fixed deadline, so a stream of other events
            // doesn't prolong the wait.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{ConnectionNumber(D), POLLIN, 0};
            ::poll(&p, 1, int(left.count()));
        }
    }
};

// Reads the whole property, then deletes it. Bytes come back as they are and a list of atoms as
// names separated by spaces; other types give an empty string, with type still telling the caller
// what was found.
std::string ReadAll(Display* d, Window w, Atom prop, Atom& type)
{
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    long offset = 0;
    do {
        data = nullptr;
        if (XGetWindowProperty(d, w, prop, offset, 1 << 20, False, AnyPropertyType, &type, &format, &n, &after,
                               &data) != Success)
            break;
        if (data) {
            if (format == 8)
                out.append(reinterpret_cast<char*>(data), n);
            else if (format == 32 && type == XA_ATOM)
                for (unsigned long i = 0; i < n; ++i) {
                    char* name = XGetAtomName(d, Atom(reinterpret_cast<long*>(data)[i]));
                    out += (out.empty() ? "" : " ") + std::string(name ? name : "");
                    if (name)
                        XFree(name);
                }
            XFree(data);
        }
        // The offset counts 4-byte units while n counts bytes here: a full read of 4194304 bytes
        // moves it on by 1048576.
        offset += long(n / 4);
    } while (after > 0 && format == 8);
    // In a piecewise transfer the deletion tells the owner to send the next piece, so it must come
    // after the last read.
    XDeleteProperty(d, w, prop);
    XFlush(d);
    return out;
}

}   // namespace

bool TForeignSelection::Own(const std::string& selection, const std::string& text, std::string* error,
                            const std::string& target)
{
    Stop();
    // Shared because the worker outlives this call. When its copy goes, the connection closes and
    // the server drops the ownership.
    auto peer = std::make_shared<TPeer>();
    if (!peer->Open()) {
        if (error)
            *error = "cannot open the display";
        return false;
    }
    Atom sel = XInternAtom(peer->D, selection.c_str(), False);
    XSetSelectionOwner(peer->D, sel, peer->W, CurrentTime);
    XSync(peer->D, False);
    // Setting the owner returns no useful status, so the server is asked who owns the selection
    // now.
    if (XGetSelectionOwner(peer->D, sel) != peer->W) {
        if (error)
            *error = "the selection was not taken";
        return false;
    }
    // None means that the text is offered as both UTF8_STRING and STRING; otherwise the given
    // target is the only one served besides TARGETS.
    const Atom only = target.empty() ? None : XInternAtom(peer->D, target.c_str(), False);
    // From here on only the worker uses this connection. It answers requests until stopFd becomes
    // readable, and copies the text so as not to depend on the caller's string.
    FWorker.Start([peer, sel, text, only](int stopFd) {
        Display* d = peer->D;
        // One piecewise transfer under way; Offset is the number of bytes already handed over.
        // Several requestors can be served at the same time.
        struct TSend {
            Window Requestor;
            Atom Property;
            size_t Offset;
        };
        std::vector<TSend> sends;
        const size_t chunk = 64 * 1024;
        for (;;) {
            while (XPending(d)) {
                XEvent ev;
                XNextEvent(d, &ev);
                if (ev.type == SelectionRequest) {
                    const XSelectionRequestEvent& r = ev.xselectionrequest;
                    XSelectionEvent reply{};
                    reply.type = SelectionNotify;
                    reply.requestor = r.requestor;
                    reply.selection = r.selection;
                    reply.target = r.target;
                    reply.time = r.time;
                    // A reply without a property means refusal; it stays that way for targets that
                    // aren't served.
                    reply.property = None;
                    // Requestors of the old style leave the property empty; the convention is to
                    // use the target's atom as the property name then.
                    const Atom prop = r.property == None ? r.target : r.property;
                    if (r.target == peer->Targets) {
                        Atom t[] = {peer->Targets, peer->Utf8, XA_STRING};
                        if (only != None)
                            t[1] = only;
                        XChangeProperty(d, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                                        reinterpret_cast<unsigned char*>(t), only != None ? 2 : 3);
                        reply.property = prop;
                    } else if (only != None ? r.target == only : (r.target == peer->Utf8 || r.target == XA_STRING)) {
                        // Text over 64 KiB is only announced here, by a property of type INCR that
                        // holds its size; the pieces follow as the requestor deletes the property.
                        if (text.size() > chunk) {
                            // Must be selected before the reply goes out, or the requestor's first
                            // deletion could pass unnoticed and the transfer would never start.
                            XSelectInput(d, r.requestor, PropertyChangeMask);
                            long size = long(text.size());
                            XChangeProperty(d, r.requestor, prop, peer->Incr, 32, PropModeReplace,
                                            reinterpret_cast<unsigned char*>(&size), 1);
                            sends.push_back(TSend{r.requestor, prop, 0});
                        } else
                            XChangeProperty(d, r.requestor, prop, r.target, 8, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
                        reply.property = prop;
                    }
                    XSendEvent(d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                    XFlush(d);
                } else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
                    for (auto it = sends.begin(); it != sends.end(); ++it)
                        if (it->Requestor == ev.xproperty.window && it->Property == ev.xproperty.atom) {
                            // Each deletion asks for the next piece. A text of 150000 bytes goes
                            // out as 65536, 65536 and 18928 bytes, then as an empty piece that
                            // marks the end.
                            const size_t n = std::min(chunk, text.size() - it->Offset);
                            XChangeProperty(d, it->Requestor, it->Property, peer->Utf8, 8, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(text.data() + it->Offset), int(n));
                            it->Offset += n;
                            XFlush(d);
                            if (n == 0)
                                sends.erase(it);
                            // Leaves the loop at once, as erase has made the iterator invalid.
                            break;
                        }
                }
            }
            // Waits on the connection and the stop descriptor together, so Stop takes effect
            // without delay even when no requests come in. The timeout merely starts another
            // round.
            pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {stopFd, POLLIN, 0}};
            ::poll(p, 2, 1000);
            if (p[1].revents)
                return;
        }
    });
    return true;
}

void TForeignSelection::Stop() { FWorker.Stop(); }

// Ends a running thread first, so there is at most one. Body has to watch StopFd and return once
// it is readable, or Stop will wait in join forever.
void TStoppableThread::Start(std::function<void(int StopFd)> Body)
{
    Stop();
    // The counter starts at 0, so the descriptor becomes readable only when Stop writes to it.
    FStopFd = ::eventfd(0, EFD_CLOEXEC);
    FThread = std::thread(std::move(Body), FStopFd);
}

// May be called repeatedly or before any Start. The order matters: signal, join, then close, since
// closing earlier would take the descriptor away while the body still polls it.
void TStoppableThread::Stop()
{
    if (FThread.joinable()) {
        // An eventfd accepts only writes of a full 8-byte value.
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(FStopFd, &one, sizeof one);
        FThread.join();
    }
    if (FStopFd >= 0) {
        ::close(FStopFd);
        FStopFd = -1;
    }
}

bool TForeignSelection::Read(const std::string& selection, std::string& text, const std::function<void()>& pump,
                             int timeoutMs)
{
    return ReadAs(selection, "UTF8_STRING", text, pump, timeoutMs);
}

// Runs the request on a second thread while the calling thread keeps calling pump, so that an
// owner served by the calling thread can answer. Returns false on refusal, timeout or a failed
// connection, and leaves text unchanged then.
bool TForeignSelection::ReadAs(const std::string& selection, const std::string& targetName, std::string& text,
                               const std::function<void()>& pump, int timeoutMs)
{
    // Only this flag is read while the reader runs; ok and result need no lock because they are
    // looked at after the join.
    std::atomic<bool> done{false};
    bool ok = false;
    std::string result;
    std::thread reader([&] {
        TPeer peer;
        if (peer.Open()) {
            // A single deadline covers the whole transfer, the answer and all later pieces
            // together.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            Atom sel = XInternAtom(peer.D, selection.c_str(), False);
            const Atom target = XInternAtom(peer.D, targetName.c_str(), False);
            XConvertSelection(peer.D, sel, target, peer.Prop, peer.W, CurrentTime);
            XFlush(peer.D);
            XEvent ev;
            if (peer.Wait(ev, [&](const XEvent& e) { return e.type == SelectionNotify; }, deadline) &&
                ev.xselection.property != None) {
                Atom type = None;
                result = ReadAll(peer.D, peer.W, peer.Prop, type);
                ok = true;
                // The owner sends the data in pieces. ReadAll has just deleted the announcement,
                // which is the signal for the first one.
                if (type == peer.Incr) {
                    result.clear();
                    for (;;) {
                        if (!peer.Wait(
                                ev,
                                [&](const XEvent& e) {
                                    // Only new values count, because the deletions made by ReadAll
                                    // raise events for the same property too.
                                    return e.type == PropertyNotify && e.xproperty.atom == peer.Prop &&
                                           e.xproperty.state == PropertyNewValue;
                                },
                                deadline)) {
                            ok = false;
                            break;
                        }
                        std::string part = ReadAll(peer.D, peer.W, peer.Prop, type);
                        // An empty piece is the owner's end mark, so the transfer is complete and
                        // ok stays true.
                        if (part.empty())
                            break;
                        result += part;
                    }
                }
            }
        }
        // Set on every path, including a failed Open, or the loop below would not end.
        done = true;
    });
    // The loop has no pause of its own, so any waiting is up to pump, which must also return
    // regularly for done to be noticed.
    while (!done)
        pump();
    reader.join();
    if (ok)
        text = result;
    return ok;
}

// Failed is set by a failing step and not cleared by a later good one. Why is printed only on
// failure.
void TSteps::Report(const char* Step, bool Ok, const std::string& Why)
{
    if (Ok)
        std::printf("ok %s\n", Step);
    else {
        std::printf("FAIL %s: %s\n", Step, Why.c_str());
        Failed = true;
    }
    // Pushes the line out at once, so it isn't lost in the buffer if the process ends abruptly
    // later.
    std::fflush(stdout);
}

// Prints a failure in the same form as TSteps::Report, but sets no Failed flag; the caller has to
// act on the result.
bool OpenDriver(TX11Driver& X)
{
    std::string error;
    if (X.Open(&error))
        return true;
    std::printf("FAIL driver: %s\n", error.c_str());
    return false;
}
