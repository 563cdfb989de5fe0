// The caret: counted showing, blinking on the virtual clock, placement and clipping, and the rule that it
// lives on the presented pixels only (no paint, copy or back buffer ever holds it).
#include "WinTestSupport.h"

namespace {

LRESULT WhiteProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg == WM_PAINT) {
        PaintUserDataColour(h);
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
}

class WinCaret : public TWinFixture {
protected:
    void SetUp() override
    {
        TWinFixture::SetUp();
        RegisterClass("White", 0, WhiteProc);
        Top = Make(WS_POPUP, Bounds(10, 10, 60, 40), 0, RGB(255, 255, 255));
    }
    HWND Make(DWORD style, TRect r, HWND parent, COLORREF c)
    {
        HWND h = CreateWindowEx(0, "White", "", style, r.Left, r.Top, r.Width(), r.Height(), parent);
        SetWindowLongPtr(h, GWLP_USERDATA, intptr_t(c));
        ShowWindow(h, SW_SHOWNA);
        return h;
    }
    // The pixel at (x, y) of Top as shown (with the caret).
    uint32_t Shown(int x, int y) { return SurfacePixel(CaptureWindowSurface(Top), x, y); }
    HWND Top = 0;
};

TEST_F(WinCaret, ShowingIsCountedAndTheCaretBlinksOnTheClock)
{
    ASSERT_TRUE(CreateCaret(Top, 0, 2, 10));
    ASSERT_TRUE(SetCaretPos(5, 5));
    EXPECT_EQ(Shown(5, 5), 0xFFFFFFu) << "a new caret is hidden";
    EXPECT_FALSE(IsCaretShown());
    EXPECT_TRUE(ShowCaret(Top));
    EXPECT_FALSE(ShowCaret(Top)) << "no more shows than hides";
    EXPECT_EQ(Shown(5, 5), 0x000000u);
    EXPECT_EQ(Shown(6, 14), 0x000000u);
    EXPECT_EQ(Shown(7, 5), 0xFFFFFFu);
    EXPECT_EQ(Shown(5, 15), 0xFFFFFFu);
    // Blinking: off after 530 ms, on again after 530 more; a move restarts the phase with the caret on.
    AdvanceTime(529);
    EXPECT_EQ(Shown(5, 5), 0x000000u);
    AdvanceTime(1);
    EXPECT_EQ(Shown(5, 5), 0xFFFFFFu);
    AdvanceTime(530);
    EXPECT_EQ(Shown(5, 5), 0x000000u);
    AdvanceTime(530);
    SetCaretPos(20, 5);
    EXPECT_EQ(Shown(20, 5), 0x000000u);
    EXPECT_EQ(Shown(5, 5), 0xFFFFFFu);
    // Two hides need two shows.
    HideCaret(0);
    HideCaret(Top);
    EXPECT_EQ(Shown(20, 5), 0xFFFFFFu);
    ShowCaret(0);
    EXPECT_EQ(Shown(20, 5), 0xFFFFFFu);
    ShowCaret(0);
    EXPECT_EQ(Shown(20, 5), 0x000000u);
    TPoint p;
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p, (TPoint{20, 5}));
    // Another window cannot show or hide it.
    HWND other = Make(WS_POPUP, Bounds(200, 200, 10, 10), 0, 0);
    EXPECT_FALSE(HideCaret(other));
}

TEST_F(WinCaret, NoPaintCopyOrBackBufferHoldsTheCaret)
{
    CreateCaret(Top, 0, 3, 8);
    SetCaretPos(4, 4);
    ShowCaret(Top);
    Pump();
    EXPECT_EQ(Shown(4, 4), 0x000000u);
    // The back buffer itself stays as painted.
    EXPECT_EQ(SurfacePixel(GetWindowSurface(Top), 4, 4), 0xFFFFFFu);
    // A copy of the window's pixels (what a buffered repaint or a snapshot reads) has no caret.
    HDC wdc = GetDC(Top);
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bmp = CreateCompatibleBitmap(wdc, 20, 20);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, 20, 20, wdc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mem, 4, 4), RGB(255, 255, 255));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(Top, wdc);
    // Repainting under a shown caret neither doubles nor loses it.
    SetWindowLongPtr(Top, GWLP_USERDATA, intptr_t(RGB(0, 0, 255)));
    InvalidateRect(Top, nullptr, TRUE);
    Pump();
    EXPECT_EQ(Shown(4, 4), 0xFFFF00u);
    EXPECT_EQ(Shown(10, 4), 0x0000FFu);
    EXPECT_EQ(SurfacePixel(GetWindowSurface(Top), 4, 4), 0x0000FFu);
}

TEST_F(WinCaret, ClippedByChildrenAndGoneWithItsWindow)
{
    HWND child = Make(WS_CHILD, Bounds(30, 0, 30, 40), Top, RGB(255, 255, 255));
    CreateCaret(Top, 0, 4, 4);
    SetCaretPos(28, 2);   // half under the child
    ShowCaret(Top);
    EXPECT_EQ(Shown(29, 3), 0x000000u);
    EXPECT_EQ(Shown(30, 3), 0xFFFFFFu) << "the child covers the owner's caret";
    // A caret owned by the child, in the child's coordinates.
    CreateCaret(child, 0, 1, 5);
    EXPECT_EQ(GetCaretWindow(), child);
    SetCaretPos(2, 2);
    ShowCaret(child);
    EXPECT_EQ(Shown(29, 3), 0xFFFFFFu) << "a new caret replaces the old one";
    EXPECT_EQ(Shown(32, 3), 0x000000u);
    // Hiding the window hides the caret; destroying it destroys the caret.
    ShowWindow(child, SW_HIDE);
    EXPECT_FALSE(IsCaretShown());
    ShowWindow(child, SW_SHOWNA);
    EXPECT_TRUE(IsCaretShown());
    DestroyWindow(child);
    EXPECT_EQ(GetCaretWindow(), HWND(0));
    EXPECT_FALSE(SetCaretPos(1, 1));
    EXPECT_EQ(Shown(32, 3), 0xFFFFFFu);
    // The blink timer went with it: time passes without work.
    AdvanceTime(2000);
    EXPECT_FALSE(IsCaretShown());
}

}   // namespace
