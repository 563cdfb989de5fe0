// Top-levels on X: the properties window managers read, clamped sizes, stacking without a window
// manager, popups, close requests, icons, shapes, iconify and restore, and presentation of the back buffer.
#include "X11TestSupport.h"

#include "Icon.h"
#include "SysUtils.h"

namespace {

class WinX11Windows : public TX11Test {};

// Each atom is resolved to its name through the given test connection, so callers compare plain
// text and need not intern anything. An absent property reads as an empty list and gives false.
bool HasAtom(TX11Driver& x, const std::vector<long>& atoms, const char* name)
{
    for (long a : atoms)
        if (x.AtomName(a) == name)
            return true;
    return false;
}

}   // namespace

TEST_F(WinX11Windows, FormsAreUndecoratedWithTheirProperties)
{
    HWND owner = ShowPlain("拥有者 owner", 30, 40, 200, 150);
    // The tool and the dialog name the owner at creation; the owner must exist first, because its
    // X window id is the value expected in WM_TRANSIENT_FOR below.
    HWND tool = ShowPlain("tool", 60, 60, 120, 90, WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, owner);
    HWND dialog = ShowPlain("dialog", 80, 80, 120, 90, WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, owner);
    const unsigned long o = X11WindowOf(owner), t = X11WindowOf(tool), d = X11WindowOf(dialog);

    // The Motif hints are five longs: flags, functions, decorations, input mode and status. The
    // count is asserted first because the next lines index into the list.
    std::vector<long> motif = X.PropertyLongs(o, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0] & 2, 2);   // decorations given ...
    EXPECT_EQ(motif[2], 0);       // ... and none
    EXPECT_EQ(X.PropertyText(o, "_NET_WM_NAME"), "拥有者 owner");
    EXPECT_FALSE(X.PropertyText(o, "WM_NAME").empty());
    EXPECT_FALSE(X.PropertyText(o, "WM_CLIENT_MACHINE").empty());
    EXPECT_NE(X.PropertyText(o, "WM_CLASS").find("x11_tests"), std::string::npos);
    // The test and the windows it checks live in one process, so the expected id is the test's
    // own.
    EXPECT_EQ(X.PropertyLongs(o, "_NET_WM_PID"), std::vector<long>{long(getpid())});
    EXPECT_TRUE(HasAtom(X, X.PropertyLongs(o, "WM_PROTOCOLS"), "WM_DELETE_WINDOW"));
    EXPECT_TRUE(HasAtom(X, X.PropertyLongs(o, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_NORMAL"));
    EXPECT_TRUE(HasAtom(X, X.PropertyLongs(t, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_UTILITY"));
    EXPECT_TRUE(HasAtom(X, X.PropertyLongs(d, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_TRUE(HasAtom(X, X.PropertyLongs(t, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(HasAtom(X, X.PropertyLongs(t, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_EQ(X.PropertyLongs(t, "WM_TRANSIENT_FOR"), std::vector<long>{long(o)});
    // The first long of WM_NORMAL_HINTS holds the flags. With USPosition set a window manager
    // takes the position as the user's choice and does not place the window itself.
    std::vector<long> hints = X.PropertyLongs(o, "WM_NORMAL_HINTS");
    ASSERT_FALSE(hints.empty());
    EXPECT_TRUE(hints[0] & 1);    // USPosition
    EXPECT_EQ(Geometry(owner), "30,40,200,150");
    // Renaming reaches both names.
    SetWindowText(owner, "新 name");
    // The new title reaches the server some time after the call, so the property is polled while
    // messages are pumped.
    EXPECT_TRUE(PumpUntil([&] { return X.PropertyText(o, "_NET_WM_NAME") == "新 name"; }));
}

TEST_F(WinX11Windows, SizesAboveXsLimitsAreClampedAndTheProgramKeepsItsOwn)
{
    HWND h = ShowPlain("huge", 0, 0, 100, 100);
    // Width and height are cut separately: 40000 and 33000 both become 32767 on the server, the
    // largest signed 16-bit value, while the negative position passes unchanged. The program still
    // reports the size it asked for.
    SetWindowPos(h, 0, -5, -7, 40000, 33000, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return Geometry(h) == "-5,-7,32767,32767"; })) << Geometry(h);
    EXPECT_EQ(PlatformGeometry(h), "-5,-7,40000,33000");
}

TEST_F(WinX11Windows, WithoutAWindowManagerStackingFollowsTheProgramsOrder)
{
    // A window manager would take over restacking requests and could order the windows its own
    // way, so the exact orders below hold only without one.
    ASSERT_FALSE(X11HasWindowManager());
    HWND a = ShowPlain("a", 10, 10, 100, 100);
    HWND b = ShowPlain("b", 30, 30, 100, 100);
    HWND c = ShowPlain("c", 50, 50, 100, 100);
    // Spells the server's stacking with one letter for each window of the test. Other windows add
    // an empty string, so they cannot disturb the comparison.
    auto order = [&] {
        std::string s;
        for (unsigned long w : X.Stacking())
            s += w == X11WindowOf(a) ? "a" : w == X11WindowOf(b) ? "b" : w == X11WindowOf(c) ? "c" : "";
        return s;   // bottom first
    };
    EXPECT_TRUE(PumpUntil([&] { return order() == "abc"; })) << order();
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(PumpUntil([&] { return order() == "bca"; })) << order();
    // The second argument is the window to be placed under, so c moves from between b and a to
    // just beneath b: "bca" becomes "cba".
    SetWindowPos(c, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);   // below b
    EXPECT_TRUE(PumpUntil([&] { return order() == "cba"; })) << order();
}

TEST_F(WinX11Windows, PopupsAreOverrideRedirectAboveTheirOwnerAndNeverFocused)
{
    HWND form = ShowPlain("form", 40, 40, 300, 200);
    // The form must hold the focus before the popup appears; otherwise the later check that the
    // focus stayed there would prove nothing.
    EXPECT_TRUE(PumpUntil([&] { return X.Focus() == X11WindowOf(form); }));
    HWND popup = ShowPlain("", 60, 60, 100, 80, WS_POPUP | WS_BORDER, 0, form, SW_SHOWNA);
    const unsigned long p = X11WindowOf(popup);
    EXPECT_TRUE(X.OverrideRedirect(p));
    // The list runs from bottom to top, so a later position means nearer the viewer.
    std::vector<unsigned long> s = X.Stacking();
    EXPECT_GT(std::find(s.begin(), s.end(), p), std::find(s.begin(), s.end(), X11WindowOf(form)));
    // The form goes to the top: its popup stays above it.
    SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ProcessPendingMessages();
    X.Sync();
    // The list is read again because the old copy shows the order before the form was raised; both
    // searches must also run over the same list for their positions to compare.
    s = X.Stacking();
    EXPECT_GT(std::find(s.begin(), s.end(), p), std::find(s.begin(), s.end(), X11WindowOf(form)));
    SetActiveWindow(popup);   // a popup never takes the keyboard
    ProcessPendingMessages();
    X.Sync();
    // A focus that must not change cannot be waited for, so messages are pumped, the test
    // connection is synced and the focus is read once.
    EXPECT_EQ(X.Focus(), X11WindowOf(form));
    // A form without a border is no popup.
    TForm* f = TForm::Create<TForm>(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(200, 200, 100, 80);
    f->Show();
    EXPECT_FALSE(X.OverrideRedirect(X11WindowOf(f->Handle())));
}

TEST_F(WinX11Windows, TheCloseRequestBecomesScClose)
{
    HWND h = ShowPlain("close", 10, 10, 100, 100);
    TX11Log log;
    log.Queued = false;
    log.Watch(h);
    // What a window manager sends when the user closes the window.
    X.SendDeleteWindow(X11WindowOf(h));
    // The window's end is the last step of the chain, so once it is gone all three messages have
    // been logged and their order can be compared.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h); }));
    EXPECT_EQ(log.Names({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}), "WM_SYSCOMMAND|WM_CLOSE|WM_DESTROY");
}

TEST_F(WinX11Windows, TheFormsIconOrElseTheApplicationsReachesTheWindow)
{
    TForm* f = TForm::Create<TForm>(Application);
    f->SetBounds(10, 10, 100, 80);
    f->Show();
    const unsigned long w = X11WindowOf(f->Handle());
    ProcessPendingMessages();
    // Neither the form nor the application has an icon yet, so the property must be missing; the
    // wait below relies on this to notice the application's icon arriving.
    EXPECT_TRUE(X.PropertyLongs(w, "_NET_WM_ICON").empty());
    TIcon appIcon;
    appIcon.SetHandle(LoadIcon(0, IDI_APPLICATION));
    Application->SetIcon(&appIcon);
    std::vector<long> icon;
    // The assignment inside the condition keeps the value that ended the wait, which the size
    // checks and the later comparison use.
    EXPECT_TRUE(PumpUntil([&] { return !(icon = X.PropertyLongs(w, "_NET_WM_ICON")).empty(); }));
    ASSERT_GE(icon.size(), 2u);
    // An icon is stored as width, height and then one long per pixel, so a 16 by 16 frame takes 2
    // + 256 = 258 longs. More frames may follow, hence only a lower bound.
    const size_t firstFrame = size_t(icon[0] * icon[1]) + 2;
    EXPECT_GE(icon.size(), firstFrame);
    // The form's own icon wins over the application's.
    TIcon own;
    own.SetHandle(LoadIcon(0, IDI_QUESTION));
    f->SetIcon(&own);
    std::vector<long> mine;
    // The property already holds the application's icon, so the wait is for different content, not
    // just for some content.
    EXPECT_TRUE(PumpUntil([&] { return (mine = X.PropertyLongs(w, "_NET_WM_ICON")) != icon; }));
    // Both sources have to be cleared: while either remains, there is still an icon to show.
    Application->SetIcon(nullptr);
    f->SetIcon(nullptr);
    EXPECT_TRUE(PumpUntil([&] { return X.PropertyLongs(w, "_NET_WM_ICON").empty(); }));
}

TEST_F(WinX11Windows, EveryCursorHasAShapeAndNoneIsBlank)
{
    HWND h = ShowPlain("cursors", 10, 10, 100, 100);
    // X errors are written to standard error, so the capture must start before the first cursor is
    // set.
    testing::internal::CaptureStderr();
    for (int id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
                   IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND, IDC_APPSTARTING, IDC_HELP}) {
        SetCursor(LoadCursor(0, id));
        ProcessPendingMessages();
    }
    SetCursor(0);   // crNone: no picture at all
    ProcessPendingMessages();
    // X reports errors asynchronously. This round trip brings in those of all earlier requests
    // before the capture ends; without it a late error would be missed.
    TX11Driver::SyncDisplay(X11Display());
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged.find("X error"), std::string::npos) << logged;
    EXPECT_TRUE(IsWindow(h));
}

TEST_F(WinX11Windows, WindowRegionsBecomeBoundingAndInputShapes)
{
    // Both windows cover the same rectangle, so whatever the hole lets through lands on this one.
    HWND below = ShowPlain("below", 50, 50, 200, 200);
    HWND h = ShowPlain("shaped", 50, 50, 200, 200);
    HRGN rgn = CreateRectRgn(20, 20, 180, 180);
    HRGN hole = CreateRectRgn(60, 60, 100, 100);
    CombineRgn(rgn, rgn, hole, RGN_DIFF);
    SetWindowRgn(h, rgn, TRUE);
    DeleteObject(rgn);
    DeleteObject(hole);
    const unsigned long w = X11WindowOf(h);
    std::vector<int> bounding;
    // Four rectangles of x, y, width and height. Cutting 60..100 out of 20..180 leaves a top band
    // 40 high, a left piece 40 wide, a right piece 80 wide and a bottom band 80 high.
    EXPECT_TRUE(PumpUntil([&] { return (bounding = X.BoundingShape(w)).size() == 4 * 4; }));
    // The bands as the region has them: top, the two sides of the hole, bottom.
    EXPECT_EQ(bounding, (std::vector<int>{20, 20, 160, 40, 20, 60, 40, 40, 100, 60, 80, 40, 20, 100, 160, 80}));
    EXPECT_EQ(X.InputShape(w), bounding);
    // A press in the hole reaches the window below on the server too.
    TX11Log log;
    // The window's origin 50 plus 80 inside it gives 130 on the screen; 80 lies within the hole's
    // 60..100 both ways.
    X.MoveTo(50 + 80, 50 + 80);
    X.Click(1);
    // The release follows the press, so once it is logged the press is there for the loop to
    // check.
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_LBUTTONUP) > 0; }));
    for (const auto& e : log.Of(WM_LBUTTONDOWN))
        EXPECT_EQ(e.Window, below);
    // A null region removes the shape, and an unshaped window reads back as an empty list.
    SetWindowRgn(h, 0, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return X.BoundingShape(w).empty(); }));
}

TEST_F(WinX11Windows, IconifyUnmapsWithoutAWindowManagerAndRestoreMapsAgain)
{
    HWND h = ShowPlain("iconic", 40, 40, 150, 100);
    const unsigned long w = X11WindowOf(h);
    ShowWindow(h, SW_MINIMIZE);
    // With no window manager to act on an iconify request, the window itself has to be unmapped;
    // IsIconic then checks the program's own record of the state.
    EXPECT_TRUE(PumpUntil([&] { return !X.Viewable(w); }));
    EXPECT_TRUE(IsIconic(h));
    ShowWindow(h, SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(w); }));
    EXPECT_EQ(Geometry(h), "40,40,150,100");
}

// ---- presentation ----

namespace {

// A window whose client paints a pattern of coloured stripes and a rectangle in a colour of the test's.
struct TPainted {
    // The window procedure is a plain function without an object, so the colour and rectangle are
    // static. A test changes the colour here and the next WM_PAINT picks it up.
    static inline COLORREF Spot = RGB(200, 30, 40);
    static inline TRect SpotRect = Rect(30, 20, 105, 43);
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            TRect c;
            GetClientRect(h, &c);
            // The colour depends on the position, so shifted or swapped pixels show up in a
            // comparison: the stripe at x = 100 is RGB(100, 44, 155), since 300 % 256 is 44.
            for (int x = 0; x < c.Right; x += 10) {
                HBRUSH b = CreateSolidBrush(RGB(x % 256, (x * 3) % 256, 255 - x % 256));
                TRect s = Rect(x, 0, x + 10, c.Bottom);
                FillRect(dc, &s, b);
                DeleteObject(b);
            }
            // Painted after the stripes so that it lies on top of them.
            HBRUSH b = CreateSolidBrush(Spot);
            FillRect(dc, &SpotRect, b);
            DeleteObject(b);
            EndPaint(h, &ps);
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    }
};

// The window's back buffer, as 0xRRGGBB values of a rectangle.
std::vector<uint32_t> BufferPixels(HWND h, const TRect& r)
{
    std::vector<uint32_t> out;
    TSurfacePtr s = GetWindowSurface(h);
    // Row by row from the top left, the order the comparison with the server's pixels relies on.
    // The mask drops the alpha byte.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            out.push_back(s->GetPixelBGRA(x, y) & 0xFFFFFF);
    return out;
}

// Within the 16-bit visual's steps per channel.
bool Near(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance)
{
    // A size mismatch counts as different, which also keeps the loop from reading past the shorter
    // list.
    if (a.size() != b.size())
        return false;
    // Shifts of 0, 8 and 16 pick blue, green and red. Channel values 200 and 192 pass with a
    // tolerance of 8 but fail with 0.
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int((a[i] >> (8 * c)) & 0xFF) - int((b[i] >> (8 * c)) & 0xFF)) > tolerance)
                return false;
    return true;
}

class WinX11Present : public TX11Test {
protected:
    void PresentsTheBackBuffer(const char* method, int tolerance)
    {
        RegisterClass("TPaintedWindow", 0, &TPainted::Proc);
        // A popup without a border has a client area equal to the window, so the same coordinates
        // serve both the back buffer and the X window.
        HWND h = CreateWindowEx(0, "TPaintedWindow", "painted", WS_POPUP, 100, 100, 300, 200, 0);
        ShowWindow(h, SW_SHOW);
        const unsigned long w = X11WindowOf(h);
        ASSERT_TRUE(PumpUntil([&] { return X.Viewable(w); }));
        // The pixels would match whichever way they travelled, so the transport is checked by
        // name.
        EXPECT_STREQ(X11PresentMethod(), method);
        const TRect all = Rect(0, 0, 300, 200);
        EXPECT_TRUE(PumpUntil([&] { return Near(X.Pixels(w, 0, 0, 300, 200), BufferPixels(h, all), tolerance); }));
        // One small dirty rectangle reaches the screen alone.
        TPainted::Spot = RGB(20, 220, 60);
        // Only the spot is invalidated, after its colour has changed, so the repaint is limited to
        // this 75 by 23 rectangle.
        InvalidateRect(h, &TPainted::SpotRect, FALSE);
        const TRect& s = TPainted::SpotRect;
        EXPECT_TRUE(PumpUntil([&] {
            return Near(X.Pixels(w, s.Left, s.Top, s.Width(), s.Height()), BufferPixels(h, s), tolerance);
        }));
        // The whole window is compared again: the partial update must not have disturbed the
        // pixels around the spot.
        EXPECT_TRUE(Near(X.Pixels(w, 0, 0, 300, 200), BufferPixels(h, all), tolerance));
        // Exposure is answered from the back buffer: another window covers part of it and goes.
        HWND cover = ShowPlain("cover", 150, 150, 100, 100, WS_POPUP);
        DestroyWindow(cover);
        EXPECT_TRUE(PumpUntil([&] { return Near(X.Pixels(w, 0, 0, 300, 200), BufferPixels(h, all), tolerance); }));
    }
};

class WinX11PresentNoShm : public WinX11Present {
protected:
    // The server is started with the MIT-SHM extension switched off, which forces the fallback to
    // XPutImage.
    TX11Options Options() const override { return {false, 0, 0, {}, {"-screen", "0", "1024x768x24", "-extension", "MIT-SHM"}}; }
};

class WinX11Present16 : public WinX11Present {
protected:
    // The screen is 16 bits deep, so the 32-bit back buffer has to be converted before it can be
    // shown.
    TX11Options Options() const override { return {false, 0, 0, {}, {"-screen", "0", "1024x768x16"}}; }
};

}   // namespace

TEST_F(WinX11Present, SharedMemoryShowsTheBackBuffer) { PresentsTheBackBuffer("XShmPutImage", 0); }
TEST_F(WinX11PresentNoShm, WithoutSharedMemoryTheSamePixelsGoThroughTheConnection) { PresentsTheBackBuffer("XPutImage", 0); }
// Five bits per channel give steps of about 8 (255 / 31), hence the tolerance; the 24-bit screens
// above must match exactly.
TEST_F(WinX11Present16, OtherVisualsAreConvertedPerRow) { PresentsTheBackBuffer("XShmPutImage", 8); }

TEST_F(WinX11Present, ChildrenOfTheWindowAreNeverDrawnOver)
{
    HWND h = ShowPlain("host", 100, 100, 300, 200);
    HWND panel = CreateWindowEx(0, "TX11TestWindow", "", WS_CHILD | WS_VISIBLE, 20, 20, 160, 120, h);
    uintptr_t host = CreateNativeChildHost(panel);
    ASSERT_NE(host, 0u);
    // The bars are drawn straight into the host's X window and are not in the form's back buffer,
    // so presenting over the host would wipe them out.
    X.DrawBars(host, 160, 120);
    // The whole form repaints and is presented: the host keeps its picture.
    RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PaintAllWindows();
    X.Sync();
    EXPECT_TRUE(X.ShowsBars(host, 160, 120));
}
