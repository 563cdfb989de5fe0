// Painting: back buffers, paint order, clipping of children and siblings, erase, foreign DCs, redraw.
#include "WinTestSupport.h"

#include <map>

namespace {

// Windows of class "Fill" paint their client in the colour kept in their user data and log the paint.
std::vector<std::string> Order;
std::map<HWND, std::string> WindowNames;
int Erases = 0;

LRESULT FillProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_ERASEBKGND) {
        ++Erases;
        return 1;
    }
    if (msg == WM_PAINT) {
        Order.push_back(WindowNames[h]);
        PaintUserDataColour(h);
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

class WinPaint : public TWinFixture {
protected:
    void SetUp() override
    {
        TWinFixture::SetUp();
        RegisterClass("Fill", 0, FillProc);
        Order.clear();
        WindowNames.clear();
        Erases = 0;
    }
    HWND Make(const std::string& name, COLORREF c, DWORD style, TRect r, HWND parent = 0)
    {
        HWND h = CreateWindowEx(0, "Fill", name, style & ~WS_VISIBLE, r.Left, r.Top, r.Width(), r.Height(), parent);
        WindowNames[h] = name;
        SetWindowLongPtr(h, GWLP_USERDATA, intptr_t(c));
        if (style & WS_VISIBLE)
            ShowWindow(h, SW_SHOWNA);
        return h;
    }
};

TEST_F(WinPaint, ParentsPaintFirstAndChildrenAreClippedOut)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 40, 30));
    HWND b = Make("B", RGB(0, 255, 0), WS_CHILD | WS_VISIBLE, Bounds(5, 5, 20, 10), a);
    Make("C", RGB(0, 0, 255), WS_CHILD | WS_VISIBLE, Bounds(15, 8, 20, 10), a);   // above B
    Make("D", RGB(255, 255, 0), WS_CHILD | WS_VISIBLE, Bounds(2, 2, 4, 4), b);
    Pump();
    EXPECT_EQ(Order, (std::vector<std::string>{"A", "C", "B", "D"}));
    TSurfacePtr s = CaptureWindowSurface(a);
    ASSERT_TRUE(s);
    EXPECT_EQ(SurfacePixel(s, 1, 1), 0xFF0000u);
    EXPECT_EQ(SurfacePixel(s, 6, 6), 0x00FF00u);   // B
    EXPECT_EQ(SurfacePixel(s, 16, 9), 0x0000FFu);  // C is above B where they overlap
    EXPECT_EQ(SurfacePixel(s, 8, 8), 0xFFFF00u);   // D inside B
    EXPECT_EQ(SurfacePixel(s, 34, 17), 0x0000FFu); // C clipped to A's client
    // Repainting the parent alone leaves its children's pixels alone.
    Order.clear();
    InvalidateRect(a, nullptr, TRUE);
    Pump();
    EXPECT_EQ(Order, (std::vector<std::string>{"A"}));
    s = CaptureWindowSurface(a);
    EXPECT_EQ(SurfacePixel(s, 6, 6), 0x00FF00u);
    // RDW_ALLCHILDREN reaches the children too.
    Order.clear();
    RedrawWindow(a, nullptr, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(Order.size(), 4u);
}

TEST_F(WinPaint, MovingAChildRepaintsWhatItUncovered)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 40, 30));
    HWND b = Make("B", RGB(0, 255, 0), WS_CHILD | WS_VISIBLE, Bounds(0, 0, 10, 10), a);
    Pump();
    MoveWindow(b, 20, 10, 10, 10, TRUE);
    Pump();
    TSurfacePtr s = CaptureWindowSurface(a);
    EXPECT_EQ(SurfacePixel(s, 2, 2), 0xFF0000u);
    EXPECT_EQ(SurfacePixel(s, 22, 12), 0x00FF00u);
    ShowWindow(b, SW_HIDE);
    Pump();
    s = CaptureWindowSurface(a);
    EXPECT_EQ(SurfacePixel(s, 22, 12), 0xFF0000u);
}

// A child outside its parent's client area or wholly under a sibling shows nothing: it is not painted, and
// is painted once it comes into view.
TEST_F(WinPaint, WindowsThatShowNothingArePaintedOnlyWhenUncovered)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 40, 30));
    HWND out = Make("Out", RGB(0, 255, 0), WS_CHILD | WS_VISIBLE, Bounds(50, 0, 10, 10), a);
    Make("InOut", RGB(0, 255, 255), WS_CHILD | WS_VISIBLE, Bounds(2, 2, 4, 4), out);
    Make("Under", RGB(255, 255, 0), WS_CHILD | WS_VISIBLE, Bounds(5, 5, 10, 10), a);
    HWND cover = Make("Cover", RGB(0, 0, 255), WS_CHILD | WS_VISIBLE, Bounds(0, 0, 20, 20), a);   // above Under
    Pump();
    EXPECT_EQ(Order, (std::vector<std::string>{"A", "Cover"}));
    // Nothing is left waiting: a later pass paints nothing.
    Order.clear();
    Pump();
    EXPECT_TRUE(Order.empty());
    // Partly in view is in view.
    MoveWindow(out, 35, 0, 10, 10, TRUE);
    Pump();
    EXPECT_EQ(Order, (std::vector<std::string>{"Out", "InOut"}));
    Order.clear();
    ShowWindow(cover, SW_HIDE);
    Pump();
    EXPECT_EQ(Order, (std::vector<std::string>{"A", "Under"}));
    TSurfacePtr s = CaptureWindowSurface(a);
    EXPECT_EQ(SurfacePixel(s, 6, 6), 0xFFFF00u);  // Under
    EXPECT_EQ(SurfacePixel(s, 36, 1), 0x00FF00u); // Out, now in view
    EXPECT_EQ(SurfacePixel(s, 38, 3), 0x00FFFFu); // its child
    EXPECT_EQ(SurfacePixel(s, 1, 1), 0xFF0000u);
    // A window that asked for a paint of its own gets it even where nothing of it shows.
    Order.clear();
    MoveWindow(out, 50, 0, 10, 10, TRUE);
    Pump();
    Order.clear();
    RedrawWindow(out, nullptr, 0, RDW_INVALIDATE | RDW_INTERNALPAINT);
    Pump();
    EXPECT_EQ(Order, (std::vector<std::string>{"Out"}));
}

TEST_F(WinPaint, SetRedrawStopsPaintingUntilTurnedOnAgain)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
    Pump();
    Order.clear();
    SendMessage(a, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(a, nullptr, TRUE);
    Pump();
    EXPECT_TRUE(Order.empty());
    SendMessage(a, WM_SETREDRAW, TRUE, 0);   // resumes without invalidating by itself; the old one waits
    Pump();
    EXPECT_EQ(Order, (std::vector<std::string>{"A"}));
}

TEST_F(WinPaint, BeginPaintErasesOnlyWhenAskedAndValidates)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
    Pump();
    Erases = 0;
    InvalidateRect(a, nullptr, FALSE);
    Pump();
    EXPECT_EQ(Erases, 0);
    TRect r = Rect(1, 1, 3, 3);
    InvalidateRect(a, &r, TRUE);
    TRect u;
    EXPECT_TRUE(GetUpdateRect(a, &u, FALSE));
    EXPECT_EQ(u, r);
    Pump();
    EXPECT_EQ(Erases, 1);
    EXPECT_FALSE(GetUpdateRect(a, &u, FALSE));
    ValidateRect(a, nullptr);
}

// TWindowDC gives its DC back when it ends: releasing it again by hand then finds nothing to release.
TEST_F(WinPaint, WindowDCOwnerReleasesItsDC)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
    HDC client = 0, frame = 0;
    {
        const TWindowDC dc(a);
        const TWindowDC whole(a, GetWindowDC(a));
        client = dc;
        frame = whole;
        ASSERT_TRUE(client);
        ASSERT_TRUE(frame);
        EXPECT_NE(GetDCKind(client), TDCKind::dkForeign);
    }
    EXPECT_EQ(GetDCKind(client), TDCKind::dkForeign);
    EXPECT_EQ(GetDCKind(frame), TDCKind::dkForeign);
    EXPECT_EQ(ReleaseDC(a, client), 0);
    EXPECT_EQ(ReleaseDC(a, frame), 0);
}

TEST_F(WinPaint, DeviceContextsAreReleasedOnlyByTheirOwners)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
    HWND b = Make("B", RGB(0, 0, 255), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
    HDC dc = GetDC(a);
    ASSERT_TRUE(dc);
    EXPECT_EQ(ReleaseDC(b, dc), 0);   // not b's
    HDC mem = CreateCompatibleDC(0);
    EXPECT_EQ(ReleaseDC(a, mem), 0);   // not a window DC at all
    EXPECT_EQ(ReleaseDC(a, dc), 1);
    EXPECT_EQ(ReleaseDC(a, dc), 0);    // twice
    DeleteDC(mem);
    PAINTSTRUCT ps{};
    ps.hdc = GetWindowDC(a);
    EXPECT_FALSE(EndPaint(a, &ps));    // EndPaint frees only its own BeginPaint DC
    EXPECT_EQ(ReleaseDC(a, ps.hdc), 1);
    // A DC left unreleased dies with its window.
    GetDC(b);
    DestroyWindow(b);
}

TEST_F(WinPaint, NonClientPaintComesBeforeTheClientAndTheFrameIsDrawn)
{
    HWND a = CreateWindowEx(0, "Fill", "Frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 120, 60, 0);
    WindowNames[a] = "A";
    SetWindowLongPtr(a, GWLP_USERDATA, RGB(255, 255, 255));
    TTracer t;
    t.IgnoredMsgs.clear();
    t.Watch(a, "A", {WM_NCPAINT, WM_PAINT, WM_ERASEBKGND});
    EXPECT_FALSE(IsFramePaintPending(a));   // hidden: nothing is painted
    ShowWindow(a, SW_SHOW);
    EXPECT_TRUE(IsFramePaintPending(a));
    Pump();
    EXPECT_EQ(t.Names(), "A:WM_NCPAINT|A:WM_PAINT|A:WM_ERASEBKGND");
    EXPECT_FALSE(IsFramePaintPending(a));
    RedrawWindow(a, nullptr, 0, RDW_INVALIDATE | RDW_FRAME);
    EXPECT_TRUE(IsFramePaintPending(a));
    SendMessage(a, WM_SETREDRAW, FALSE, 0);
    EXPECT_FALSE(IsFramePaintPending(a));
    SendMessage(a, WM_SETREDRAW, TRUE, 0);
    UpdateWindow(a);
    EXPECT_FALSE(IsFramePaintPending(a));
    TSurfacePtr s = CaptureWindowSurface(a);
    EXPECT_EQ(SurfacePixel(s, 0, 0), 0x000000u);   // clWindowFrame outline
    EXPECT_EQ(SurfacePixel(s, 60, 5), 0x0A246Au);  // active caption
    EXPECT_EQ(SurfacePixel(s, 60, 40), 0xFFFFFFu); // client
}

TEST_F(WinPaint, WindowRegionsAreCopiedAndShapeTheBuffer)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 20, 20));
    HRGN rgn = CreateRectRgn(5, 5, 15, 15);
    EXPECT_NE(SetWindowRgn(a, rgn, TRUE), 0);
    DeleteObject(rgn);   // the caller keeps its handle; the window keeps a copy
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(a, out), SIMPLEREGION);
    TRect box;
    GetRgnBox(out, &box);
    EXPECT_EQ(box, Rect(5, 5, 15, 15));
    DeleteObject(out);
    TSurfacePtr s = CaptureWindowSurface(a);
    EXPECT_EQ(s->ScanLine(0)[3], 0);        // outside: alpha 0
    EXPECT_EQ(s->ScanLine(10)[10 * 4 + 3], 255);
    EXPECT_EQ(WindowFromPoint(TPoint{1, 1}), 0u);
    EXPECT_EQ(WindowFromPoint(TPoint{10, 10}), a);
    EXPECT_TRUE(H().Native(a)->Shaped);
    SetWindowRgn(a, 0, TRUE);
    EXPECT_EQ(GetWindowRgn(a, out), ERROR);
}

// A region left for later is made once, when it is read or the window is shown (still hidden then), never
// after a SetWindowRgn replaced it or the window went; a shown window makes it at once.
TEST_F(WinPaint, ADeferredRegionIsMadeWhenReadOrShown)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP, Bounds(0, 0, 20, 20));
    int made = 0;
    bool madeHidden = true;
    auto shape = [&](int Right) {
        return [&, Right] {
            ++made;
            madeHidden = madeHidden && !IsWindowVisible(a);
            HRGN r = CreateRectRgn(0, 0, Right, 20);
            SetWindowRgn(a, r, TRUE);
            DeleteObject(r);
        };
    };
    auto right = [&] {
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        TRect box{};
        if (GetWindowRgn(a, out) != ERROR)
            GetRgnBox(out, &box);
        DeleteObject(out);
        return box.Right;
    };
    ASSERT_TRUE(DeferWindowRgn(a, shape(5)));
    EXPECT_EQ(made, 0);
    EXPECT_EQ(right(), 5);
    EXPECT_EQ(right(), 5);
    EXPECT_EQ(made, 1);
    // Replaced before it was needed: by another request, by a region set directly.
    DeferWindowRgn(a, shape(6));
    DeferWindowRgn(a, shape(7));
    EXPECT_EQ(right(), 7);
    EXPECT_EQ(made, 2);
    DeferWindowRgn(a, shape(8));
    HRGN direct = CreateRectRgn(0, 0, 9, 20);
    SetWindowRgn(a, direct, TRUE);
    DeleteObject(direct);
    EXPECT_EQ(right(), 9);
    EXPECT_EQ(made, 2);
    // Shown: made before the window shows, so that its first picture and the native window have it.
    DeferWindowRgn(a, shape(10));
    ShowWindow(a, SW_SHOWNA);
    EXPECT_EQ(made, 3);
    EXPECT_TRUE(madeHidden);
    EXPECT_TRUE(H().Native(a)->Shaped);
    EXPECT_EQ(WindowFromPoint(TPoint{12, 5}), 0u);
    EXPECT_EQ(right(), 10);
    DeferWindowRgn(a, shape(11));   // visible: at once
    EXPECT_EQ(made, 4);
    // A captured hidden window is cut by its region; a destroyed one never asks.
    HWND b = Make("B", RGB(0, 255, 0), WS_POPUP, Bounds(0, 0, 20, 20));
    int bMade = 0;
    DeferWindowRgn(b, [&] {
        ++bMade;
        HRGN r = CreateRectRgn(0, 0, 10, 20);
        SetWindowRgn(b, r, TRUE);
        DeleteObject(r);
    });
    TSurfacePtr s = CaptureWindowSurface(b);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ScanLine(5)[15 * 4 + 3], 0);
    EXPECT_EQ(s->ScanLine(5)[5 * 4 + 3], 255);
    DeferWindowRgn(b, [&] { ++bMade; });
    DestroyWindow(b);
    EXPECT_EQ(bMade, 1);
}

// A child's new shape makes its parent repaint only what the child no longer covers: nothing for the same
// shape again, the strip given up for a smaller one, and what is outside the shape when it is taken away.
TEST_F(WinPaint, AChildsNewShapeUncoversOnlyWhatItGivesUp)
{
    HWND a = Make("A", RGB(255, 0, 0), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 40, 30));
    HWND b = Make("B", RGB(0, 255, 0), WS_CHILD | WS_VISIBLE, Bounds(10, 10, 20, 10), a);
    auto shape = [&](HRGN Rgn) {
        Pump();
        SetWindowRgn(b, Rgn, TRUE);
        if (Rgn)
            DeleteObject(Rgn);
        TRect u{};
        return GetUpdateRect(a, &u, FALSE) ? u : TRect{};
    };
    EXPECT_EQ(shape(CreateRectRgn(0, 0, 20, 10)), TRect{});   // the whole window: nothing given up
    EXPECT_EQ(shape(CreateRectRgn(0, 0, 20, 10)), TRect{});   // the same shape again
    EXPECT_EQ(shape(CreateRectRgn(0, 0, 15, 10)), Rect(25, 10, 30, 20));
    EXPECT_EQ(shape(CreateRectRgn(0, 0, 20, 10)), TRect{});   // grown back: covers more, uncovers nothing
    EXPECT_EQ(shape(CreateRectRgn(0, 0, 15, 10)), Rect(25, 10, 30, 20));
    EXPECT_EQ(shape(0), TRect{});
    Pump();
    EXPECT_EQ(SurfacePixel(CaptureWindowSurface(a), 27, 12), 0x00FF00u); // the child's own again
    EXPECT_EQ(shape(CreateRectRgn(0, 0, 15, 10)), Rect(25, 10, 30, 20));
    Pump();
    EXPECT_EQ(SurfacePixel(CaptureWindowSurface(a), 27, 12), 0xFF0000u); // the parent shows through
}

TEST_F(WinPaint, RenderWindowPngWritesTheBuffer)
{
    HWND a = Make("A", RGB(10, 20, 30), WS_POPUP | WS_VISIBLE, Bounds(0, 0, 8, 6));
    std::string path = std::string(TEST_BINARY_DIR) + "/winpaint_render.png";
    ASSERT_TRUE(RenderWindowPng(a, path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(sig[1], 'P');
    EXPECT_FALSE(RenderWindowPng(0x12345678u, path));
}

}   // namespace
