// The notification area on X11: the freedesktop system tray. The manager owns _NET_SYSTEM_TRAY_S<screen>;
// each icon is a small window of ours that asks to be docked (_NET_SYSTEM_TRAY_OPCODE) and is embedded by
// the manager (XEmbed). Its presses, releases, double clicks and motion become the icon's callback
// message; its tip is the window's name; balloons travel as tray messages. A manager that appears later
// announces itself (MANAGER on the root): every top-level then hears "TaskbarCreated" and adds its icons
// again. A manager that goes away takes the docked windows with it.
#include "X11Backend.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "Icon.h"
#include "TrayIcon.h"
#include "X11Tray.h"

namespace {

// Puts each notification icon in its own small X window and keeps that window in step with
// whichever tray manager is running. Show records an icon's state in FIcons, then creates and
// docks its window or refreshes the one it has. HandleEvent, hooked in as an event filter, paints
// the icon on Expose or a new size and posts pointer events to the icon's owner. FManagerWindow
// ties both paths together: while it is 0 no window is created, and when the manager's window is
// destroyed the icon windows are dropped but their entries stay.
constexpr long SYSTEM_TRAY_REQUEST_DOCK = 0, SYSTEM_TRAY_BEGIN_MESSAGE = 1, SYSTEM_TRAY_CANCEL_MESSAGE = 2;
constexpr long XEMBED_MAPPED = 1;
constexpr int DefaultIconSide = 22;

// X is 0 while the icon has no window; the rest of the entry outlives the window. Width and Height
// keep the last size the manager gave, so a re-created window starts at that size rather than at
// 22. XColormap is set only for a 32-bit visual, and DestroyIconWindow frees it.
struct TIconWindow {
    HWND Wnd = 0;
    UINT Id = 0;
    UINT Callback = 0;
    Window X = 0;
    Visual* XVisual = nullptr;
    int Depth = 0;
    Colormap XColormap = 0;
    int Width = DefaultIconSide, Height = DefaultIconSide;
    std::shared_ptr<const TIconData> Icon;
    std::string Tip;
    TClickPairing Clicks;   // double clicks on the icon, by the presses' own times
    long Balloon = 0;   // the id of the balloon shown (0: none)
};

} // namespace

class TX11Tray : public ITrayIconHost {
public:
    // The atoms come before FindManager, which looks up the owner of Selection. No manager at this
    // point is not an error: Show looks again, and a MANAGER message does too.
    explicit TX11Tray(TX11Backend& Backend) : B(Backend), D(Backend.XDisplay())
    {
        const std::string sel = "_NET_SYSTEM_TRAY_S" + std::to_string(B.ScreenNumber());
        Selection = XInternAtom(D, sel.c_str(), False);
        Opcode = XInternAtom(D, "_NET_SYSTEM_TRAY_OPCODE", False);
        MessageData = XInternAtom(D, "_NET_SYSTEM_TRAY_MESSAGE_DATA", False);
        TrayVisual = XInternAtom(D, "_NET_SYSTEM_TRAY_VISUAL", False);
        XembedInfo = XInternAtom(D, "_XEMBED_INFO", False);
        Manager = XInternAtom(D, "MANAGER", False);
        NetWmName = XInternAtom(D, "_NET_WM_NAME", False);
        Utf8 = XInternAtom(D, "UTF8_STRING", False);
        TaskbarCreated = RegisterWindowMessage("TaskbarCreated");
        FindManager();
        FFilter = B.AddEventFilter([this](XEvent& ev) { return HandleEvent(ev); });
    }
    ~TX11Tray() override
    {
        // The filter goes first, since it captures this and must not run while the icons are being
        // torn down.
        B.RemoveEventFilter(FFilter);
        for (auto& [key, icon] : FIcons)
            DestroyIconWindow(icon);
    }

    // Apart from the balloon, the fields are taken without a look at uFlags, so the caller must
    // pass the icon's whole state, not just what changed. Returns false when there is no manager
    // or no window could be made; the entry in FIcons remains even then.
    bool Show(const NOTIFYICONDATA& data, bool Added) override
    {
        TIconWindow& icon = FIcons[std::make_pair(data.hWnd, data.uID)];
        icon.Wnd = data.hWnd;
        icon.Id = data.uID;
        icon.Callback = data.uCallbackMessage;
        // Compared by identity of the shared icon data, and before the new value is stored, so
        // that an existing window is repainted only for a different icon.
        const bool iconChanged = GetIconData(data.hIcon) != icon.Icon;
        icon.Icon = GetIconData(data.hIcon);
        const bool tipChanged = data.szTip != icon.Tip;
        icon.Tip = data.szTip;
        if (!FManagerWindow)
            FindManager();
        if (!FManagerWindow) {
            // Nowhere to show it: the state stays with the service until a manager comes.
            DestroyIconWindow(icon);
            return false;
        }
        if (Added && icon.X) {
            // Added again (a new manager): docked anew.
            DestroyIconWindow(icon);
        }
        if (!icon.X) {
            if (!CreateIconWindow(icon))
                return false;
            // CreateIconWindow has already set the XEmbed property and the names, so the manager
            // finds them when it takes the window. Nothing is drawn here: the first Expose brings
            // the picture.
            Dock(icon);
        } else {
            if (tipChanged)
                SetNames(icon);
            if (iconChanged)
                Draw(icon);
        }
        // Comes last because the balloon messages name the icon's window, which must exist by now.
        if (data.uFlags & NIF_INFO)
            ShowBalloon(icon, data);
        XFlush(D);
        return true;
    }

    void Remove(HWND h, UINT id) override
    {
        auto it = FIcons.find(std::make_pair(h, id));
        if (it == FIcons.end())
            return;
        DestroyIconWindow(it->second);
        FIcons.erase(it);
        XFlush(D);
    }

    // The X window of an icon (0: none), for tests.
    Window IconWindow(HWND h, UINT id) const
    {
        auto it = FIcons.find(std::make_pair(h, id));
        return it == FIcons.end() ? 0 : it->second.X;
    }

private:
    // With the server grabbed, the owner cannot vanish between the query and XSelectInput.
    // StructureNotifyMask on its window is what later delivers the DestroyNotify that leads to
    // ManagerGone.
    void FindManager()
    {
        XGrabServer(D);
        const Window owner = XGetSelectionOwner(D, Selection);
        if (owner != None) {
            TX11ErrorTrap trap(D);
            XSelectInput(D, owner, StructureNotifyMask);
            if (trap.End())
                FManagerWindow = 0;
            else
                FManagerWindow = owner;
        } else
            FManagerWindow = 0;
        XUngrabServer(D);
    // The ungrab must not linger in the output buffer, or other clients would stay frozen until
    // the next flush.
    XFlush(D);
    }

    // The visual the manager offers for icons (a 32-bit one gives transparency), else the default one.
    void PickVisual(TIconWindow& icon)
    {
        icon.XVisual = DefaultVisual(D, B.ScreenNumber());
        icon.Depth = DefaultDepth(D, B.ScreenNumber());
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The manager may have died without its DestroyNotify having been handled yet; the trap
        // catches the resulting error and the default visual stays in place.
        TX11ErrorTrap trap(D);
        const int r = XGetWindowProperty(D, FManagerWindow, TrayVisual, 0, 1, False, XA_VISUALID, &type, &format,
                                         &count, &after, &data);
        trap.End();
        if (r == Success && data && count == 1 && format == 32) {
            XVisualInfo tmpl{};
            // Xlib hands out 32-bit property items as longs, hence the cast to unsigned long
            // rather than uint32_t.
            tmpl.visualid = VisualID(reinterpret_cast<unsigned long*>(data)[0]);
            int n = 0;
            if (XVisualInfo* vi = XGetVisualInfo(D, VisualIDMask, &tmpl, &n)) {
                // Draw packs pixels as 8-bit channels at fixed shifts, so a visual that is not
                // TrueColor of depth 24 or 32 is passed over for the default.
                if (n > 0 && vi[0].c_class == TrueColor && (vi[0].depth == 24 || vi[0].depth == 32)) {
                    icon.XVisual = vi[0].visual;
                    icon.Depth = vi[0].depth;
                }
                XFree(vi);
            }
        }
        if (data)
            XFree(data);
    }

    bool CreateIconWindow(TIconWindow& icon)
    {
        PickVisual(icon);
        XSetWindowAttributes a{};
        unsigned long mask = CWEventMask | CWBorderPixel;
        a.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask | StructureNotifyMask;
        // Set explicitly because the default border is copied from the parent, which is a BadMatch
        // error when the depths differ, as with a 32-bit icon on a 24-bit root.
        a.border_pixel = 0;
        // A window whose visual differs from the root's needs a colormap of that visual.
        // Background pixel 0 has zero alpha, so it is fully transparent; without alpha,
        // ParentRelative shows the tray's background instead.
        if (icon.Depth == 32) {
            icon.XColormap = XCreateColormap(D, B.XRoot(), icon.XVisual, AllocNone);
            a.colormap = icon.XColormap;
            a.background_pixel = 0;
            mask |= CWColormap | CWBackPixel;
        } else {
            a.background_pixmap = ParentRelative;
            mask |= CWBackPixmap;
        }
        icon.X = XCreateWindow(D, B.XRoot(), 0, 0, unsigned(icon.Width), unsigned(icon.Height), 0, icon.Depth,
                               InputOutput, icon.XVisual, mask, &a);
        if (!icon.X)
            return false;
        // Protocol version 0, then the flags. XEMBED_MAPPED asks the embedder to map the window;
        // nothing in this class maps it itself.
        long info[2] = {0, XEMBED_MAPPED};
        XChangeProperty(D, icon.X, XembedInfo, XembedInfo, 32, PropModeReplace, reinterpret_cast<unsigned char*>(info),
                        2);
        XClassHint cls{const_cast<char*>("tray"), const_cast<char*>("Tray")};
        XSetClassHint(D, icon.X, &cls);
        SetNames(icon);
        return true;
    }

    // Can be called again on an icon without a window, since the handles are zeroed. The entry
    // itself stays in FIcons; Remove erases it afterwards.
    void DestroyIconWindow(TIconWindow& icon)
    {
        if (icon.X) {
            // The window may already have been destroyed along with its embedder, so an error here
            // is expected.
            TX11ErrorTrap trap(D);
            XDestroyWindow(D, icon.X);
            trap.End();
        }
        if (icon.XColormap)
            XFreeColormap(D, icon.XColormap);
        icon.X = 0;
        icon.XColormap = 0;
        icon.Balloon = 0;
    }

    void SetNames(TIconWindow& icon)
    {
        // XStoreName writes the older WM_NAME; _NET_WM_NAME carries the same bytes marked as
        // UTF-8, so characters outside Latin-1 can be read correctly.
        XStoreName(D, icon.X, icon.Tip.c_str());
        XChangeProperty(D, icon.X, NetWmName, Utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(icon.Tip.data()), int(icon.Tip.size()));
    }

    // The event always goes to FManagerWindow; the window argument only fills the message's own
    // window field, which names the icon when a balloon begins. With an empty event mask the
    // server delivers it to the client that created the destination window.
    void SendToManager(long l0, long l1, long l2, long l3, long l4, Window window, Atom type)
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = type;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = l0;
        ev.xclient.data.l[1] = l1;
        ev.xclient.data.l[2] = l2;
        ev.xclient.data.l[3] = l3;
        ev.xclient.data.l[4] = l4;
        TX11ErrorTrap trap(D);
        XSendEvent(D, FManagerWindow, False, NoEventMask, &ev);
        trap.End();
    }

    void Dock(TIconWindow& icon)
    {
        SendToManager(long(CurrentTime), SYSTEM_TRAY_REQUEST_DOCK, long(icon.X), 0, 0, FManagerWindow, Opcode);
    }

    void ShowBalloon(TIconWindow& icon, const NOTIFYICONDATA& data)
    {
        if (icon.Balloon) {
            SendToManager(long(CurrentTime), SYSTEM_TRAY_CANCEL_MESSAGE, long(icon.X), icon.Balloon, 0,
                          FManagerWindow, Opcode);
            icon.Balloon = 0;
        }
        if (data.szInfo.empty())
            return;
        std::string text = data.szInfoTitle.empty() ? data.szInfo : data.szInfoTitle + "\n" + data.szInfo;
        // The serial is shared by all icons and incremented before use, so the first id is 1 and 0
        // can mean no balloon.
        icon.Balloon = ++FBalloonSerial;
        const long timeout = data.uTimeout ? long(data.uTimeout) : 10000;
        // The length is in bytes, not characters, and tells the manager how much text to collect.
        // A timeout of 0 was replaced by 10000 ms above.
        SendToManager(long(CurrentTime), SYSTEM_TRAY_BEGIN_MESSAGE, timeout, long(text.size()), icon.Balloon,
                      icon.X, Opcode);
        // The text follows in pieces of 20 bytes.
        for (size_t at = 0; at < text.size(); at += 20) {
            // A fresh zeroed event each time, so a short last piece is padded with zeros: 45 bytes
            // go out as 20, 20 and 5.
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = icon.X;
            ev.xclient.message_type = MessageData;
            ev.xclient.format = 8;
            std::memcpy(ev.xclient.data.b, text.data() + at, std::min<size_t>(20, text.size() - at));
            TX11ErrorTrap trap(D);
            XSendEvent(D, FManagerWindow, False, NoEventMask, &ev);
            trap.End();
        }
    }

    // The icon's frame fitted to the window: premultiplied alpha on a 32-bit visual; on others the opaque
    // pixels (alpha of half or more) over the tray's own background.
    void Draw(TIconWindow& icon)
    {
        if (!icon.X || icon.Width <= 0 || icon.Height <= 0)
            return;
        const int w = icon.Width, h = icon.Height;
        const TIconFrame* frame = icon.Icon ? icon.Icon->Pick(w, h) : nullptr;
        std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0);
        std::vector<uint8_t> mask(size_t((w + 7) / 8) * size_t(h), 0);
        if (frame && frame->Pixels && frame->Width() > 0 && frame->Height() > 0) {
            for (int y = 0; y < h; ++y) {
                // Nearest-pixel scaling by integer division: for a 32-pixel frame in a 22-pixel
                // window, column 21 reads source column 21 * 32 / 22 = 30. The index stays below
                // the frame's size because x < w and y < h.
                const uint8_t* row = frame->Pixels->ScanLine(y * frame->Height() / h);
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = row + (x * frame->Width() / w) * 4;
                    const unsigned a = p[3];
                    uint32_t& out = pixels[size_t(y) * size_t(w) + size_t(x)];
                    // Source bytes are blue, green, red, alpha. Each colour is scaled by alpha
                    // with rounding: 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
                    if (icon.Depth == 32)
                        out = (a << 24) | ((p[2] * a + 127) / 255) << 16 | ((p[1] * a + 127) / 255) << 8 |
                              ((p[0] * a + 127) / 255);
                    else
                        out = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                    // Bitmap rows are padded to whole bytes, lowest bit leftmost, as
                    // XCreateBitmapFromData expects. At width 22 a row takes 3 bytes, and x = 10
                    // sets bit 2 of byte 1.
                    if (a >= 128)
                        mask[size_t(y) * size_t((w + 7) / 8) + size_t(x / 8)] |= uint8_t(1 << (x % 8));
                }
            }
        }
        XImage* image = XCreateImage(D, icon.XVisual, unsigned(icon.Depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.data()), unsigned(w), unsigned(h), 32, w * 4);
        if (!image)
            return;
        GC gc = XCreateGC(D, icon.X, 0, nullptr);
        Pixmap clip = 0;
        if (icon.Depth != 32) {
            clip = XCreateBitmapFromData(D, icon.X, reinterpret_cast<const char*>(mask.data()), unsigned(w),
                                         unsigned(h));
            // Clearing brings back the tray's background where the mask is empty; otherwise parts
            // of the previous icon would show there. XClearWindow raises no Expose, so this cannot
            // loop. A 32-bit window needs neither step, as every pixel is overwritten, alpha
            // included.
            XClearWindow(D, icon.X);
            XSetClipMask(D, gc, clip);
        }
        XPutImage(D, icon.X, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
        // The pixels belong to the vector; XDestroyImage would otherwise free them a second time.
        image->data = nullptr;
        XDestroyImage(image);
        if (clip)
            XFreePixmap(D, clip);
        XFreeGC(D, gc);
    }

    // Posts the icon's callback for a pointer event at (xRoot, yRoot); the receiver asks GetCursorPos where
    // it happened (its menu opens there), so the pointer's place is noted first.
    void Post(const TIconWindow& icon, UINT mouseMsg, int xRoot, int yRoot)
    {
        NotePointerPos(TPoint{xRoot, yRoot});
        // The owner's window may have been destroyed without removing its icon. As with Windows
        // tray icons, wParam carries the icon's id and lParam the mouse message.
        if (icon.Callback && IsWindow(icon.Wnd))
            PostMessage(icon.Wnd, icon.Callback, WPARAM(icon.Id), LPARAM(mouseMsg));
    }

    TIconWindow* IconOf(Window id)
    {
        // Icons without a window have X == 0, so a zero id would otherwise match one of them.
        if (!id)
            return nullptr;
        for (auto& [key, icon] : FIcons)
            if (icon.X == id)
                return &icon;
        return nullptr;
    }

    void ManagerGone()
    {
        FManagerWindow = 0;
        // The docked windows went back to the root with their embedder: they are made again on the next
        // add.
        for (auto& [key, icon] : FIcons)
            DestroyIconWindow(icon);
    }

    // Returns true for events dealt with here, including ignored ones on an icon's window, and
    // false for those of other windows.
    bool HandleEvent(XEvent& ev)
    {
        // The second data item names the selection that was taken, so a tray for another screen,
        // or another kind of manager, is ignored.
        if (ev.type == ClientMessage && ev.xclient.window == B.XRoot() && ev.xclient.message_type == Manager &&
            Atom(ev.xclient.data.l[1]) == Selection) {
            FindManager();
            // The notification area came (back): every top-level hears it and adds its icons again.
            for (HWND h : TopLevelWindows())
                PostMessage(h, TaskbarCreated, 0, 0);
            return true;
        }
        if (ev.type == DestroyNotify && FManagerWindow && ev.xdestroywindow.window == FManagerWindow) {
            ManagerGone();
            return true;
        }
        TIconWindow* icon = IconOf(ev.xany.window);
        if (!icon)
            return false;
        switch (ev.type) {
        case ButtonPress: {
            const unsigned b = ev.xbutton.button;
            // Wheel and extra buttons are swallowed; the check also keeps b - Button1 within the
            // three-entry tables.
            if (b < Button1 || b > Button3)
                return true;
            const bool dbl = icon->Clicks.Press(0, b, uint32_t(ev.xbutton.time),
                                                TPoint{ev.xbutton.x_root, ev.xbutton.y_root});
            static constexpr UINT down[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
            static constexpr UINT dblclk[] = {WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK};
            // The double-click message replaces the second button-down rather than following it;
            // the release is posted either way.
            Post(*icon, dbl ? dblclk[b - Button1] : down[b - Button1], ev.xbutton.x_root, ev.xbutton.y_root);
            return true;
        }
        case ButtonRelease: {
            const unsigned b = ev.xbutton.button;
            static constexpr UINT up[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
            if (b >= Button1 && b <= Button3)
                Post(*icon, up[b - Button1], ev.xbutton.x_root, ev.xbutton.y_root);
            return true;
        }
        case MotionNotify: Post(*icon, WM_MOUSEMOVE, ev.xmotion.x_root, ev.xmotion.y_root); return true;
        case Expose:
            // Expose events come in runs, with count telling how many follow. Draw repaints the
            // whole window, so once at the end is enough.
            if (ev.xexpose.count == 0)
                Draw(*icon);
            return true;
        case ConfigureNotify:
            // The manager sets the size. A notification with the same size is only a move and
            // needs no repaint.
            if (ev.xconfigure.width != icon->Width || ev.xconfigure.height != icon->Height) {
                icon->Width = ev.xconfigure.width;
                icon->Height = ev.xconfigure.height;
                Draw(*icon);
            }
            return true;
        default: return true;
        }
    }

    // Held by reference: the backend must outlive the tray, whose destructor still uses it.
    TX11Backend& B;
    Display* D;
    Atom Selection, Opcode, MessageData, TrayVisual, XembedInfo, Manager, NetWmName, Utf8;
    UINT TaskbarCreated = 0;
    Window FManagerWindow = 0;
    int FFilter = 0;
    long FBalloonSerial = 0;
    // Keyed by window and id together, so two windows may use the same id. Map nodes do not move,
    // so the pointer from IconOf stays valid while other icons are added.
    std::map<std::pair<HWND, UINT>, TIconWindow> FIcons;
};

std::unique_ptr<ITrayIconHost> MakeX11Tray(TX11Backend& Backend) { return std::make_unique<TX11Tray>(Backend); }

unsigned long X11TrayIconWindow(HWND h, UINT id)
{
    // The cast gives null when there is no host or it is of another kind, and the result is then
    // 0, the same as for an icon without a window.
    auto* tray = dynamic_cast<TX11Tray*>(TrayIcons().Host());
    return tray ? tray->IconWindow(h, id) : 0;
}
