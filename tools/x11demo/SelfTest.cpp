// The self-test of x11demo: each step drives the form from a second connection and checks what the
// program received and what the server shows.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "DemoForm.h"
#include "X11Driver.h"
#include "X11Platform.h"

#include "Clock.h"
#include "Codecs.h"
#include "MessageLoop.h"
#include "SysUtils.h"

namespace {

// Acts on the demo form through a second X connection and compares what the server reports with
// what the program believes. RunSelfTest groups the steps in one object; they act through the
// driver, pump the program's own messages until a condition holds or a time limit passes, and
// report to a shared TSteps. A recorder installed after the placement steps keeps the messages
// that the input steps look for. RunHostDemo is a separate run: it has bars drawn into a native
// child host, can save the form as a PNG, and checks that the panel reappears once the host is
// hidden.
struct TRecorded {
    HWND Window;
    UINT Msg;
    WPARAM W;
};

// Every message taken from the queue, and the form's system commands (sent, not queued).
class TRecorder {
public:
    // Both callbacks capture this, so the recorder must stay at one address while they are
    // installed. The filter only observes: fcContinue lets the message go on to its window.
    explicit TRecorder(HWND form)
    {
        FFilter = AddMessageFilter([this](TMsg& m, bool&) {
            Log.push_back(TRecorded{m.hwnd, m.message, m.wParam});
            return fcContinue;
        });
        FHook = PushWindowHook(form, [this](TMessage& m, const TWindowHookNext& next) {
            if (m.Msg == WM_SYSCOMMAND) {
                // The low four bits of a WM_SYSCOMMAND wParam are reserved for the system, so they
                // are masked off before storing and comparing: 0xF063 is logged as 0xF060,
                // SC_CLOSE.
                Log.push_back(TRecorded{0, m.Msg, m.WParam & 0xFFF0});
                if ((m.WParam & 0xFFF0) == SC_CLOSE || (m.WParam & 0xFFF0) == SC_KEYMENU)
                    return;   // the form stays open; there is no menu to enter
            }
            next(m);
        });
    }
    ~TRecorder()
    {
        RemoveMessageFilter(FFilter);
        RemoveWindowHook(FHook);
    }
    // Searches everything since the log was last cleared, whatever the window, and compares the
    // whole wParam, not just a part of it.
    bool Has(UINT msg, WPARAM w) const
    {
        for (const auto& r : Log)
            if (r.Msg == msg && r.W == w)
                return true;
        return false;
    }
    int Count(UINT msg) const
    {
        int n = 0;
        for (const auto& r : Log)
            n += r.Msg == msg;
        return n;
    }
    std::vector<WPARAM> Chars() const
    {
        std::vector<WPARAM> c;
        for (const auto& r : Log)
            if (r.Msg == WM_CHAR)
                c.push_back(r.W);
        return c;
    }
    // Public so that a step can clear it just before its input and not match messages left by an
    // earlier step.
    std::vector<TRecorded> Log;

private:
    TFilterToken FFilter;
    THookToken FHook;
};

// Gives position and size, not right and bottom, so that server geometry and a program TRect can
// be compared as strings: left 100 and right 500 give a width of 400.
std::string RectText(int x, int y, int w, int h) { return Format("%d,%d,%d,%d", x, y, w, h); }

// Builds the region from one-pixel rows, with corners cut along a slope. The caller owns the
// returned region and must delete it.
HRGN RoundRegion(int w, int h, int r)
{
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h; ++y) {
        // dy is the row's depth into a corner band, 0 between the bands. With h 100 and r 12, rows
        // 0 and 99 give dy 12 and inset 7, rows 11 and 88 give dy 1 and inset 1, and rows 12 to 87
        // keep the full width.
        int dy = y < r ? r - y : (y >= h - r ? y - (h - r - 1) : 0);
        int inset = dy > 0 ? dy / 2 + 1 : 0;
        HRGN row = CreateRectRgn(inset, y, w - inset, y + 1);
        CombineRgn(rgn, rgn, row, RGN_OR);
        DeleteObject(row);
    }
    return rgn;
}

LRESULT PopupProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The steps, each group a member: they share the report, the driver connection and the demo form's windows.
struct TSelfTestSteps {
    TSteps& steps;
    TX11Driver& x;
    TDemoForm* form;
    HWND fh;
    // The server's id for the window behind fh: driver calls take this one, calls into the program
    // take fh.
    unsigned long xid;

    // The form's rectangle as the server has it and as the program has it.
    std::string geometry()
    {
        int gx = 0, gy = 0, gw = 0, gh = 0;
        x.RootGeometry(xid, gx, gy, gw, gh);
        return RectText(gx, gy, gw, gh);
    }
    std::string platformRect() const
    {
        TRect r;
        GetWindowRect(fh, &r);
        return RectText(r.Left, r.Top, r.Width(), r.Height());
    }
    void CheckPlacement();
    void CheckInput(TRecorder& rec);
    void CheckSelections();
    void CheckStates();
};

// Position, a caption drag, a window shape and a popup that takes no focus.
void TSelfTestSteps::CheckPlacement()
{
    // position
    {
        // 100 and 80 must agree with the SetBounds call in main.
        const std::string want = RectText(100, 80, form->Width(), form->Height());
        bool ok = PumpUntil([&] { return geometry() == want; }, 3000);
        steps.Report("position", ok && platformRect() == want, "server " + geometry() + ", program " + platformRect());
    }
    // drag: press on the caption, move by (50, 30), release
    {
        TRect before;
        GetWindowRect(fh, &before);
        const int sx = before.Left + 60, sy = before.Top + 12;
        x.MoveTo(sx, sy);
        x.Button(1, true);
        // Five moves of (10, 6) add up to the (50, 30) expected below.
        for (int i = 1; i <= 5; ++i)
            x.MoveTo(sx + 10 * i, sy + 6 * i);
        x.Button(1, false);
        const std::string want = RectText(before.Left + 50, before.Top + 30, before.Width(), before.Height());
        // The end of the move loop is part of the condition, so that the next step does not start
        // while the drag is still being handled.
        bool ok = PumpUntil([&] { return !IsInMoveSizeLoop() && platformRect() == want && geometry() == want; }, 5000);
        steps.Report("drag", ok, "server " + geometry() + ", program " + platformRect() + ", wanted " + want);
    }
    // shape: a round window region becomes the bounding and input shapes
    {
        HRGN rgn = RoundRegion(form->Width(), form->Height(), 12);
        SetWindowRgn(fh, rgn, TRUE);
        DeleteObject(rgn);
        // Each rectangle takes four ints, so more than 4 means at least two rectangles, which a
        // plain rectangular shape would not need.
        bool ok = PumpUntil([&] { return x.BoundingShape(xid).size() > 4; }, 3000);
        std::vector<int> b = x.BoundingShape(xid), in = x.InputShape(xid);
        // Becomes true if some rectangle covers pixel (0, 0). The rounding must leave it out: the
        // top row of the region starts at x 7.
        bool origin = false;
        for (size_t i = 0; i + 3 < b.size(); i += 4)
            origin = origin || (b[i] <= 0 && b[i + 1] <= 0 && b[i] + b[i + 2] > 0 && b[i + 1] + b[i + 3] > 0);
        steps.Report("shape", ok && !origin && b == in,
                     Format("%d bounding rectangles, corner %s, input %s", int(b.size() / 4), origin ? "in" : "out",
                            b == in ? "same" : "different"));
        // Takes the shape off again and waits until the server has none, so that later steps work
        // on a rectangular window.
        SetWindowRgn(fh, 0, TRUE);
        PumpUntil([&] { return x.BoundingShape(xid).empty(); }, 3000);
    }
    // popup-no-focus: an override-redirect popup above its owner that never takes the focus
    {
        // The form has to hold the focus first; otherwise the check that the popup left it there
        // would say nothing about the popup.
        PumpUntil([&] { return x.Focus() == xid; }, 3000);
        RegisterClass("TSelfTestPopup", 0, PopupProc);
        TRect r;
        GetWindowRect(fh, &r);
        HWND popup = CreateWindowEx(0, "TSelfTestPopup", "", WS_POPUP | WS_BORDER, r.Left + 20, r.Top + 40, 120, 60, fh);
        ShowWindow(popup, SW_SHOWNA);
        const unsigned long pid = X11WindowOf(popup);
        bool ok = PumpUntil([&] { return x.Viewable(pid); }, 3000);
        std::vector<unsigned long> order = x.Stacking();
        // Index in the stacking list; the check takes a larger index as higher on the screen.
        auto pos = [&](unsigned long w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
        const bool above = pos(pid) > pos(xid);
        const bool override = x.OverrideRedirect(pid);
        // Checks both views: the server's input focus and the program's active window.
        const bool focus = x.Focus() == xid && GetActiveWindow() == fh;
        steps.Report("popup-no-focus", ok && above && override && focus,
                     Format("viewable %d, above %d, override-redirect %d, focus kept %d", int(ok), int(above),
                            int(override), int(focus)));
        DestroyWindow(popup);
    }
}

// Clicks, the wheel, the menu keys, AltGr and typed text, as the recorder sees them.
void TSelfTestSteps::CheckInput(TRecorder& rec)
{
    // double-click on the client panel (its class takes double clicks)
    {
        TRect c;
        GetWindowRect(form->Client->Handle(), &c);
        x.MoveTo(c.Left + 10, c.Bottom - 10);
        x.Click(1);
        x.Click(1);
        bool ok = PumpUntil([&] { return rec.Count(WM_LBUTTONDBLCLK) > 0; }, 3000);
        steps.Report("double-click", ok, "no WM_LBUTTONDBLCLK");
    }
    // wheel: button 4 is one notch away from the user
    {
        x.Click(4);
        // The high word of wParam is the wheel delta and the low word the buttons and modifier
        // keys held, so this value, 0x780000, also requires that none are down.
        bool ok = PumpUntil([&] { return rec.Has(WM_MOUSEWHEEL, WPARAM(120) << 16); }, 3000);
        steps.Report("wheel", ok, "no WM_MOUSEWHEEL +120");
    }
    // alt-tap: Alt pressed and released alone enters the menu (SC_KEYMENU)
    {
        rec.Log.clear();
        x.Tap(XK_Alt_L);
        bool ok = PumpUntil([&] { return rec.Has(WM_SYSCOMMAND, SC_KEYMENU); }, 3000);
        steps.Report("alt-tap", ok, "no SC_KEYMENU");
    }
    // f10
    {
        // Needed because alt-tap waits for the same SC_KEYMENU: its entry would satisfy this step
        // before F10 had any effect.
        rec.Log.clear();
        x.Tap(XK_F10);
        bool ok = PumpUntil([&] { return rec.Has(WM_SYSCOMMAND, SC_KEYMENU); }, 3000);
        steps.Report("f10", ok, "no SC_KEYMENU");
    }
    // alt-f4
    {
        rec.Log.clear();
        x.Key(XK_Alt_L, true);
        x.Tap(XK_F4);
        x.Key(XK_Alt_L, false);
        // The recorder's hook logs SC_CLOSE and does not pass it on, so the form is still there
        // for the following steps.
        bool ok = PumpUntil([&] { return rec.Has(WM_SYSCOMMAND, SC_CLOSE); }, 3000);
        steps.Report("alt-f4", ok, "no SC_CLOSE");
    }
    // altgr: no Alt key, its characters come as WM_CHAR
    {
        rec.Log.clear();
        x.Key(XK_ISO_Level3_Shift, true);
        x.Tap(XK_q);
        x.Key(XK_ISO_Level3_Shift, false);
        bool ok = PumpUntil([&] { return rec.Count(WM_CHAR) > 0; }, 3000);
        // The wait ends at the first WM_CHAR; this handles the rest of the queue so that Alt
        // messages arriving after it are seen by the check below.
        ProcessPendingMessages();
        const bool alt = rec.Count(WM_SYSKEYDOWN) || rec.Count(WM_SYSCHAR) || rec.Has(WM_KEYDOWN, VK_MENU) ||
                         rec.Has(WM_SYSCOMMAND, SC_KEYMENU);
        steps.Report("altgr", ok && !alt, ok ? "Alt seen" : "no WM_CHAR");
    }
    // text: a key types 'a'; a character no key types arrives through a remapped key
    {
        rec.Log.clear();
        x.Tap(XK_a);
        // X keysyms for Unicode characters are 0x1000000 plus the code point, so this one should
        // arrive as WM_CHAR 0x683C. A result of 0 is treated as no spare key.
        const int code = x.MapSpareKeycode(0x100683C);
        // Waits for the 'a' before the remapped key is pressed, which keeps the two characters in
        // the order checked below.
        bool ok = PumpUntil([&] { return rec.Count(WM_CHAR) >= 1; }, 3000);
        if (code) {
            x.KeyCode(code, true);
            x.KeyCode(code, false);
            ok = PumpUntil([&] { return rec.Count(WM_CHAR) >= 2; }, 3000) && ok;
        }
        std::vector<WPARAM> chars = rec.Chars();
        std::string got;
        for (WPARAM c : chars)
            got += Format(" 0x%x", unsigned(c));
        // Exactly two characters are required, so without a spare keycode the step fails and gives
        // that as its reason.
        steps.Report("text", ok && chars.size() == 2 && chars[0] == 0x61 && chars[1] == 0x683C,
                     code ? "WM_CHAR" + got : "no spare keycode");
    }
}

// The clipboard and the primary selection, both ways.
void TSelfTestSteps::CheckSelections()
{
    // clipboard and primary, both ways
    const std::string sample = "剪贴板 clipboard";
    for (const char* which : {"CLIPBOARD", "PRIMARY"}) {
        const bool clip = std::string(which) == "CLIPBOARD";
        if (clip)
            SetClipboardText(sample);
        else
            SetPrimarySelectionText(sample);
        std::string read;
        // The program owns the selection and must handle messages to answer the request, so the
        // reader is given a callback that pumps. Its condition is never true, so each call pumps
        // for its full 10 ms.
        bool out = TForeignSelection::Read(which, read, [] { PumpUntil([] { return false; }, 10); }) && read == sample;
        TForeignSelection other;
        // The added " 2" tells the foreign text from the sample the program set itself, so a stale
        // read cannot pass.
        other.Own(which, sample + " 2");
        std::string in = clip ? GetClipboardText() : GetPrimarySelectionText();
        // Comes after the read, because a selection's owner has to be there to supply its
        // contents.
        other.Stop();
        steps.Report(clip ? "clipboard" : "primary", out && in == sample + " 2",
                     Format("out '%s', in '%s'", read.c_str(), in.c_str()));
    }
}

// Iconify and restore, the monitors and a native child host.
void TSelfTestSteps::CheckStates()
{
    // iconify and restore
    {
        TRect before;
        GetWindowRect(fh, &before);
        ShowWindow(fh, SW_MINIMIZE);
        bool ok = PumpUntil([&] { return !x.Viewable(xid) && IsIconic(fh); }, 3000);
        steps.Report("iconify", ok, "still on the screen");
        ShowWindow(fh, SW_RESTORE);
        const std::string want = RectText(before.Left, before.Top, before.Width(), before.Height());
        // Being visible is not enough: the form must also return to the rectangle it had before it
        // was minimized.
        ok = PumpUntil([&] { return x.Viewable(xid) && !IsIconic(fh) && geometry() == want; }, 3000);
        steps.Report("restore", ok, "server " + geometry() + ", wanted " + want);
    }
    // monitors: the program's list is the server's
    {
        std::vector<int> server = x.Monitors();
        std::vector<int> mine;
        // Flattens each monitor to left, top, width and height to match the driver's list. The
        // lists are compared in order, and returning TRUE continues the enumeration.
        EnumDisplayMonitors(0, nullptr, [&](HMONITOR, const TRect& r) {
            mine.insert(mine.end(), {r.Left, r.Top, r.Width(), r.Height()});
            return TRUE;
        });
        steps.Report("monitors", !mine.empty() && mine == server && GetSystemMetrics(SM_CMONITORS) == int(mine.size() / 4),
                     Format("%d monitors, the server %d", int(mine.size() / 4), int(server.size() / 4)));
    }
    // host: bars drawn by another connection into a native child host, then the host hidden
    {
        HWND panel = form->Client->Handle();
        uintptr_t host = CreateNativeChildHost(panel);
        TRect pc;
        GetClientRect(panel, &pc);
        // A zero host fails here without asking the server, and bars are drawn only once the host
        // is viewable.
        bool ok = host && x.Viewable(host);
        if (ok) {
            x.DrawBars(host, pc.Width(), pc.Height());
            ok = x.ShowsBars(host, pc.Width(), pc.Height());
        }
        HideNativeChildHost(host);
        bool hidden = PumpUntil([&] { return !x.Viewable(host); }, 3000);
        DestroyNativeChildHost(host);
        steps.Report("host", ok && hidden, Format("bars %d, hidden %d", int(ok), int(hidden)));
    }
}

} // namespace

// Returns 1 if the driver cannot be opened or a step failed, else 0.
int RunSelfTest(TDemoForm* form)
{
    TSteps steps;
    TX11Driver x;
    if (!OpenDriver(x))
        return 1;
    const HWND fh = form->Handle();
    TSelfTestSteps group{steps, x, form, fh, X11WindowOf(fh)};
    group.CheckPlacement();
    // Created after the placement steps, so the drag's messages are not in the log. It stays
    // installed until the function returns and goes before the driver, being declared later.
    TRecorder rec(fh);
    group.CheckInput(rec);
    group.CheckSelections();
    group.CheckStates();
    return steps.Failed ? 1 : 0;
}

// Returns 0 only if the bars showed, any requested PNG was written and the panel came back after
// hiding. A failure with the bars or the file is kept in rc, so that the hiding is still tested.
int RunHostDemo(TDemoForm* form, const std::string& out)
{
    TX11Driver x;
    std::string error;
    if (!x.Open(&error)) {
        std::fprintf(stderr, "x11demo: %s\n", error.c_str());
        return 1;
    }
    HWND panel = form->Client->Handle();
    uintptr_t host = CreateNativeChildHost(panel);
    if (!host) {
        std::fprintf(stderr, "x11demo: no native child host\n");
        return 1;
    }
    std::printf("host=%lu\n", (unsigned long)host);
    TRect pc;
    GetClientRect(panel, &pc);
    x.DrawBars(host, pc.Width(), pc.Height());
    const bool bars = x.ShowsBars(host, pc.Width(), pc.Height());
    int rc = bars ? 0 : 1;
    if (!out.empty()) {
        // The form as the server shows it: the panel holds the bars.
        const unsigned long xid = X11WindowOf(form->Handle());
        // Must be read before the host is hidden, since the picture is meant to contain the bars.
        std::vector<uint32_t> px = x.Pixels(xid, 0, 0, form->Width(), form->Height());
        TSurfacePtr s = TSurface::Create(form->Width(), form->Height(), 32, true);
        for (int y = 0; s && y < form->Height(); ++y)
            for (int i = 0; i < form->Width(); ++i) {
                uint8_t* p = s->ScanLine(y) + i * 4;
                uint32_t v = px.empty() ? 0 : px[size_t(y) * form->Width() + i];
                // Stores the pixel as blue, green, red and opaque alpha: 0x112233 becomes the
                // bytes 33 22 11 FF.
                p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = 255;
            }
        try {
            TBytes png = EncodePng(*s, nullptr, 6);
            FILE* f = std::fopen(out.c_str(), "wb");
            if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size())
                rc = 1;
            if (f)
                std::fclose(f);
        } catch (...) {
            rc = 1;
        }
        if (rc)
            std::fprintf(stderr, "x11demo: cannot write %s\n", out.c_str());
    }
    HideNativeChildHost(host);
    bool hidden = PumpUntil([&] { return !x.Viewable(host); }, 3000);
    // The panel's own pixels show again where the host was.
    if (hidden) {
        ProcessPendingMessages();
        TPoint o{6, pc.Height() - 6};   // the panel's own background (no child there)
        // Takes the point from the panel's client area to the form's; the frame insets added below
        // then make it relative to the outer window, which is what is sampled.
        MapWindowPoints(panel, form->Handle(), &o, 1);
        TRect ins = GetFrameInsets(form->Handle());
        const unsigned long xid = X11WindowOf(form->Handle());
        // Sampled repeatedly, because the panel's repaint may reach the server some time after the
        // host has gone.
        hidden = PumpUntil(
            [&] {
                std::vector<uint32_t> p = x.Pixels(xid, o.X + ins.Left, o.Y + ins.Top, 1, 1);
                const uint32_t face = uint32_t(ColorToRGB(clBtnFace));
                // A colour value keeps red in its low byte while the pixel has blue there, so the
                // outer bytes are swapped: 0xC8D0D4 becomes 0xD4D0C8.
                const uint32_t want = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
                auto near = [](uint32_t a, uint32_t b) {
                    // Compares channel by channel with a tolerance of 8, so 0x40 matches 0x48 but
                    // not 0x49.
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)) > 8)
                            return false;
                    return true;
                };
                return !p.empty() && near(p[0], want);
            },
            3000);
    }
    std::printf("bars=%s hidden=%s\n", bars ? "ok" : "FAIL", hidden ? "ok" : "FAIL");
    DestroyNativeChildHost(host);
    return hidden ? rc : 1;
}
