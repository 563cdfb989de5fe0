// formshot --x11: the program's forms with their skin frames on an X display. --hold shows one form for a
// while; --selftest drives the main window and the legacy dialog from a second connection (XTest) on a
// server without window manager and checks what the server shows against what the program holds.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "FormShot.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "X11Driver.h"
#include "X11Platform.h"

// Marks another client's window as in its normal state (WM_STATE) and maps it, as a window manager does
// when a task bar brings it back (ShotXlib.cpp: the X headers stay out of the program's own).
void MapAsNormal(_XDisplay* Display, unsigned long Window);

namespace {

// The self-test looks at the display through a second connection: checked every 20 ms.
bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs) { return ::PumpUntil(Done, TimeoutMs, 20); }

void PumpFor(int Ms)
{
    PumpUntil([] { return false; }, Ms);
}

std::string RectText(const TRect& R) { return Format("%d,%d,%d,%d", R.Left, R.Top, R.Width(), R.Height()); }

class TSelfTest : public TSteps {
public:
    // The window's rectangle as the server has it, and as the program has it.
    TRect Server(HWND H)
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (!X.RootGeometry(X11WindowOf(H), x, y, w, h))
            return TRect{};
        return TRect{x, y, x + w, y + h};
    }
    static TRect Program(HWND H)
    {
        TRect r;
        GetWindowRect(H, &r);
        return r;
    }
    bool Placed(HWND H) { return X.Viewable(X11WindowOf(H)) && Server(H) == Program(H); }
    std::string Where(HWND H) { return "server " + RectText(Server(H)) + ", program " + RectText(Program(H)); }

    // The points of the window inside its region (window coordinates), one flag per pixel.
    static std::vector<uint8_t> RegionCover(HWND H, int W, int Hgt)
    {
        std::vector<uint8_t> in(size_t(W) * Hgt, 1);
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        if (GetWindowRgn(H, rgn) != ERROR)
            for (int y = 0; y < Hgt; ++y)
                for (int x = 0; x < W; ++x)
                    in[size_t(y) * W + x] = PtInRegion(rgn, x, y) ? 1 : 0;
        DeleteObject(rgn);
        return in;
    }
    // The bounding shape the server holds, one flag per pixel (all set for an unshaped window).
    std::vector<uint8_t> ShapeCover(HWND H, int W, int Hgt)
    {
        const std::vector<int> rects = X.BoundingShape(X11WindowOf(H));
        std::vector<uint8_t> in(size_t(W) * Hgt, rects.empty() ? 1 : 0);
        for (size_t i = 0; i + 3 < rects.size(); i += 4)
            for (int y = std::max(0, rects[i + 1]); y < std::min(Hgt, rects[i + 1] + rects[i + 3]); ++y)
                for (int x = std::max(0, rects[i]); x < std::min(W, rects[i] + rects[i + 2]); ++x)
                    in[size_t(y) * W + x] = 1;
        return in;
    }
    // How many pixels inside the window's region differ between the server and the program's back buffer.
    int PixelsOff(HWND H)
    {
        const TSurfacePtr mine = CaptureWindowSurface(H);
        if (!mine)
            return -1;
        const int w = mine->Width(), h = mine->Height();
        const std::vector<uint32_t> shown = X.Pixels(X11WindowOf(H), 0, 0, w, h);
        if (shown.size() != size_t(w) * h)
            return -1;
        int off = 0;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = mine->ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + x * 4;
                if (p[3] == 0)
                    continue;
                const uint32_t v = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                off += shown[size_t(y) * w + x] != v;
            }
        }
        return off;
    }
    // A pixel as the server shows it (window coordinates).
    uint32_t ServerPixel(HWND H, int PX, int PY)
    {
        const std::vector<uint32_t> p = X.Pixels(X11WindowOf(H), PX, PY, 1, 1);
        return p.empty() ? 0xFF000000u : p[0];
    }

    // Moves the pointer over a frame object and waits until the frame tracks it.
    bool HoverOver(TShotForm& S, const std::string& Id)
    {
        TPoint p;
        if (!ObjectCentre(S.Frame, Id, p))
            return false;
        X.MoveTo(p.X, p.Y);
        const int index = S.Frame->GetIndex(Id);
        return PumpUntil([&] { return S.Frame->ActiveObject == index; }, 3000);
    }
    // Presses and releases the left button over a frame object.
    bool ClickObject(TShotForm& S, const std::string& Id)
    {
        if (!HoverOver(S, Id))
            return false;
        X.Button(1, true);
        PumpFor(40);
        X.Button(1, false);
        PumpFor(40);
        return true;
    }

    TX11Driver X;
};

TShotOptions FormOptions(const std::string& Form)
{
    TShotOptions o;
    o.Form = Form;
    return o;
}

// The main window in front: its shape, its pixels, a hovered caption button and a caption drag.
void CheckMainWindow(TSelfTest& t, TShotForm& main)
{
    const HWND mh = main.Form->Handle();
    // shape: the bounding shape is the frame's region, which the skin's mask cuts.
    {
        const int w = main.Form->Width(), h = main.Form->Height();
        const std::vector<uint8_t> region = TSelfTest::RegionCover(mh, w, h);
        const bool ok = PumpUntil([&] { return t.ShapeCover(mh, w, h) == region; }, 3000);
        const bool cut = !region.empty() && region[0] == 0;
        const auto inside = std::count(region.begin(), region.end(), uint8_t(1));
        t.Report("shape", ok && cut,
                 Format("%d of %d pixels in the region, corner %s, shape %s", int(inside), w * h, cut ? "cut" : "kept",
                        ok ? "the same" : "different"));
    }
    // pixels: what the server shows inside the region is the program's back buffer.
    {
        int off = -1;
        const bool ok = PumpUntil([&] { return (off = t.PixelsOff(mh)) == 0; }, 3000);
        t.Report("pixels", ok, Format("%d pixels differ", off));
    }
    // hover: the minimize button lights up under the pointer and goes back when the pointer leaves.
    {
        TPoint centre;
        ObjectCentre(main.Frame, "minbutton", centre);
        const TPoint local{centre.X - main.Form->Left(), centre.Y - main.Form->Top()};
        const uint32_t normal = t.ServerPixel(mh, local.X, local.Y);
        const bool tracked = t.HoverOver(main, "minbutton");
        const bool lit = PumpUntil([&] { return t.ServerPixel(mh, local.X, local.Y) != normal && t.PixelsOff(mh) == 0; }, 3000);
        t.X.MoveTo(1010, 750);
        const bool left = PumpUntil([&] { return main.Frame->ActiveObject == -1; }, 3000);
        const bool back = PumpUntil([&] { return t.ServerPixel(mh, local.X, local.Y) == normal; }, 3000);
        t.Report("hover", tracked && lit && left && back,
                 Format("tracked %d, lit %d, cleared %d, normal again %d", int(tracked), int(lit), int(left), int(back)));
    }
    // drag: the caption carries the window by (50, 30) under a pointer grab.
    {
        const TRect before = TSelfTest::Program(mh);
        const TRect cap = main.Frame->Objects(main.Frame->GetIndex("caption"))->ObjectRect;
        const int sx = before.Left + (cap.Left + cap.Right) / 2, sy = before.Top + (cap.Top + cap.Bottom) / 2;
        t.X.MoveTo(sx, sy);
        PumpFor(60);
        // The whole gesture reaches the server before the program reads any of it: the press starts the
        // move loop, which returns only after the release.
        t.X.Button(1, true);
        for (int i = 1; i <= 5; ++i)
            t.X.MoveTo(sx + 10 * i, sy + 6 * i);
        t.X.Button(1, false);
        const TRect want{before.Left + 50, before.Top + 30, before.Right + 50, before.Bottom + 30};
        const bool ok = PumpUntil([&] { return !IsInMoveSizeLoop() && TSelfTest::Program(mh) == want && t.Placed(mh); }, 5000);
        t.Report("drag", ok, t.Where(mh) + ", wanted " + RectText(want));
    }
}

// The legacy dialog in front: maximize, restore, roll-up and minimize through its caption buttons.
void CheckLegacyDialog(TSelfTest& t, TShotForm& legacy)
{
    const HWND lh = legacy.Form->Handle();
    // The legacy dialog in front.
    SetForegroundWindow(lh);
    PumpUntil([&] { return legacy.Frame->GetFormActive(); }, 3000);
    const TRect legacyNormal = TSelfTest::Program(lh);
    // maximize: the maximize button fills the work area.
    {
        const bool clicked = t.ClickObject(legacy, "maxbutton");
        TRect work;
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        const bool ok = PumpUntil([&] { return legacy.Frame->WindowState() == wsMaximized && t.Placed(lh); }, 3000);
        const TRect r = TSelfTest::Program(lh);
        const bool fills = r.Left >= work.Left && r.Top >= work.Top && r.Right <= work.Right && r.Bottom <= work.Bottom &&
                           r.Width() >= work.Width() - 2 && r.Height() >= work.Height() - 2;
        t.Report("maximize", clicked && ok && fills, t.Where(lh) + ", work area " + RectText(work));
    }
    // restore: the same button brings back the bounds before.
    {
        const bool clicked = t.ClickObject(legacy, "maxbutton");
        const bool ok = PumpUntil(
            [&] { return legacy.Frame->WindowState() == wsNormal && TSelfTest::Program(lh) == legacyNormal && t.Placed(lh); },
            3000);
        t.Report("restore", clicked && ok, t.Where(lh) + ", wanted " + RectText(legacyNormal));
    }
    // rollup: the window shrinks to its caption, on the server too, and its shape with it.
    {
        const bool clicked = t.ClickObject(legacy, "rollupbutton");
        const bool ok = PumpUntil(
            [&] {
                return legacy.Frame->RollUpState() && legacy.Form->Height() == legacy.Frame->GetMinHeight() && t.Placed(lh);
            },
            3000);
        const int w = legacy.Form->Width(), h = legacy.Form->Height();
        const bool shaped = ok && PumpUntil([&] { return t.ShapeCover(lh, w, h) == TSelfTest::RegionCover(lh, w, h); }, 3000);
        t.Report("rollup", clicked && ok && shaped, t.Where(lh) + (shaped ? "" : ", shape differs"));
        legacy.Frame->SetRollUpState(false);
        PumpUntil([&] { return TSelfTest::Program(lh) == legacyNormal && t.Placed(lh); }, 3000);
    }
    // minimize (legacy): a dialog that is not the main window parks itself at the bottom, still shown.
    {
        const bool clicked = t.ClickObject(legacy, "minbutton");
        const bool ok = PumpUntil(
            [&] { return legacy.Frame->WindowState() == wsMinimized && !IsIconic(lh) && t.Placed(lh); }, 3000);
        t.Report("minimize", clicked && ok && legacy.Form->Width() == legacy.Frame->GetMinWidth(), t.Where(lh));
        legacy.Frame->SetWindowState(wsNormal);
        PumpUntil([&] { return TSelfTest::Program(lh) == legacyNormal && t.Placed(lh); }, 3000);
    }
}

// The main window minimized and mapped again from outside, then both windows closed by their close buttons.
void CheckMinimizeAndClose(TSelfTest& t, TShotForm& main, TShotForm& legacy)
{
    const HWND mh = main.Form->Handle(), lh = legacy.Form->Handle();
    // minimize-main: the main window's minimize button iconifies the application.
    SetForegroundWindow(mh);
    PumpUntil([&] { return main.Frame->GetFormActive(); }, 3000);
    const TRect mainBounds = TSelfTest::Program(mh);
    const unsigned long mx = X11WindowOf(mh);
    {
        const bool clicked = t.ClickObject(main, "minbutton");
        const bool ok = PumpUntil([&] { return IsIconic(mh) && !t.X.Viewable(mx); }, 3000);
        t.Report("minimize-main", clicked && ok && main.Frame->WindowState() == wsNormal,
                 Format("iconic %d, viewable %d, state %d", int(IsIconic(mh)), int(t.X.Viewable(mx)),
                        int(main.Frame->WindowState())));
    }
    // restore-main: mapped again from outside (as a task bar's window manager would, marking it normal), the
    // application comes back with the main window where it was.
    {
        MapAsNormal(t.X.Display(), mx);
        const bool ok = PumpUntil([&] { return !IsIconic(mh) && TSelfTest::Program(mh) == mainBounds && t.Placed(mh); }, 3000);
        t.Report("restore-main", ok, t.Where(mh) + Format(", iconic %d", int(IsIconic(mh))));
    }
    // close: the close buttons take both windows off the screen.
    {
        SetForegroundWindow(lh);
        PumpUntil([&] { return legacy.Frame->GetFormActive(); }, 3000);
        const bool legacyClicked = t.ClickObject(legacy, "closebutton");
        const bool legacyGone = PumpUntil([&] { return !legacy.Form->Visible() && !t.X.Viewable(X11WindowOf(lh)); }, 3000);
        SetForegroundWindow(mh);
        PumpUntil([&] { return main.Frame->GetFormActive(); }, 3000);
        const bool mainClicked = t.ClickObject(main, "closebutton");
        const bool mainGone = PumpUntil([&] { return Application->Terminated(); }, 3000);
        t.Report("close", legacyClicked && legacyGone && mainClicked && mainGone,
                 Format("legacy clicked %d, hidden %d, on the screen %d; main clicked %d, application ended %d",
                        int(legacyClicked), int(!legacy.Form->Visible()), int(t.X.Viewable(X11WindowOf(lh))),
                        int(mainClicked), int(mainGone)));
    }
}

int SelfTest()
{
    TSelfTest t;
    if (!OpenDriver(t.X))
        return 1;
    TShotOptions mainOptions = FormOptions("main");
    mainOptions.Position = TPoint{100, 80};
    TShotForm main = BuildShotForm(mainOptions);
    TShotForm legacy = BuildShotForm(FormOptions("legacy"));
    // The dialog is wider than the screen: its right edge (with its caption buttons) stays on it.
    legacy.Form->SetPosition(poDesigned);
    legacy.Form->SetBounds(1016 - legacy.Form->Width(), 200, legacy.Form->Width(), legacy.Form->Height());
    const HWND mh = main.Form->Handle(), lh = legacy.Form->Handle();

    // show: both forms on the screen where the program put them, undecorated.
    main.Form->Show();
    legacy.Form->Show();
    {
        const bool placed = PumpUntil([&] { return t.Placed(mh) && t.Placed(lh); }, 5000);
        const std::vector<long> motif = t.X.PropertyLongs(X11WindowOf(mh), "_MOTIF_WM_HINTS");
        const bool undecorated = motif.size() >= 3 && motif[2] == 0;
        t.Report("show", placed && undecorated,
                 "main " + t.Where(mh) + ", legacy " + t.Where(lh) + (undecorated ? "" : ", decorated"));
    }
    // The main window in front for the rest.
    SetForegroundWindow(mh);
    PumpUntil([&] { return main.Frame->GetFormActive(); }, 3000);
    CheckMainWindow(t, main);
    CheckLegacyDialog(t, legacy);
    CheckMinimizeAndClose(t, main, legacy);
    return t.Failed ? 1 : 0;
}

int Hold(const TShotOptions& Options, double Seconds)
{
    TShotForm s = BuildShotForm(Options);
    s.Form->Show();
    PumpUntil([&] { return X11WindowOf(s.Form->Handle()) != 0; }, 3000);
    TRect r;
    GetWindowRect(s.Form->Handle(), &r);
    std::printf("%s\nx11 window 0x%lx at %d,%d\n", SizeLine(s.Form).c_str(), X11WindowOf(s.Form->Handle()), r.Left,
                r.Top);
    std::fflush(stdout);
    PumpUntil([] { return Application->Terminated(); }, int(Seconds * 1000));
    return 0;
}

}   // namespace

int RunX11(const TShotOptions& Options, bool SelfTestMode, double HoldSeconds)
{
    std::string error;
    if (!InitX11Platform(&error)) {
        std::fprintf(stderr, "formshot: %s\n", error.c_str());
        return 1;
    }
    InitApplication();
    return RunShotApplication([&] { return SelfTestMode ? SelfTest() : Hold(Options, HoldSeconds); });
}
