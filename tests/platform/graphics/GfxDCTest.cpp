/*
 * Checks how a device context maps, clips, saves and restores its drawing state. GDI calls change
 * the origins, clip and tools, and the tests read the outcome back through getters or as pixels. A
 * device coordinate is the logical one minus the window origin plus the viewport origin. Clip
 * regions are held in device coordinates, while clip boxes are reported in logical ones.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "GfxTestUtil.h"
#include "Region.h"

namespace {

// Saved states form a stack: SaveDC returns the new depth, 1 and then 2. RestoreDC counts back
// from the top for a negative argument, and a positive one names a depth, dropping it and those
// above.
TEST(GfxDC, SaveAndRestoreOriginsClipsAndTools)
{
    TTestDC d(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    SetViewportOrgEx(d.DC, 2, 3, nullptr);
    IntersectClipRect(d.DC, 0, 0, 4, 4);   // logical: device (2, 3) ... (6, 7)
    EXPECT_EQ(SaveDC(d.DC), 1);
    SelectObject(d.DC, pen);
    SetWindowOrgEx(d.DC, 5, 5, nullptr);
    OffsetViewportOrgEx(d.DC, 1, 1, nullptr);
    // Device x is 5 - 5 + 3 and y is 5 - 5 + 4, so this cuts a hole at device (3, 4) ... (4, 5).
    // SIMPLEREGION below shows that restoring level 1 closes it.
    ExcludeClipRect(d.DC, 5, 5, 6, 6);
    SetTextColor(d.DC, RGB(9, 9, 9));
    EXPECT_EQ(SaveDC(d.DC), 2);
    SetBkMode(d.DC, TRANSPARENT);
    ASSERT_TRUE(RestoreDC(d.DC, -1));
    EXPECT_EQ(GetBkMode(d.DC), OPAQUE);
    EXPECT_EQ(GetTextColor(d.DC), RGB(9, 9, 9));
    ASSERT_TRUE(RestoreDC(d.DC, 1));
    TPoint p;
    GetViewportOrgEx(d.DC, &p);
    EXPECT_EQ(p, (TPoint{2, 3}));
    GetWindowOrgEx(d.DC, &p);
    EXPECT_EQ(p, (TPoint{0, 0}));
    EXPECT_EQ(GetCurrentObject(d.DC, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetTextColor(d.DC), 0u);
    TRect box;
    EXPECT_EQ(GetClipBox(d.DC, &box), SIMPLEREGION);
    EXPECT_EQ(box, (TRect{0, 0, 4, 4}));
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(d.DC, rgn), 1);
    TRect dev;
    GetRgnBox(rgn, &dev);
    EXPECT_EQ(dev, (TRect{2, 3, 6, 7}));   // device coordinates
    EXPECT_FALSE(RestoreDC(d.DC, 1));      // nothing saved any more
    EXPECT_FALSE(RestoreDC(d.DC, -1));
    SelectClipRgn(d.DC, 0);
    EXPECT_EQ(GetClipRgn(d.DC, rgn), 0);
    DeleteObject(rgn);
    DeleteObject(pen);
}

TEST(GfxDC, EveryCallTransformsAndClips)
{
    TTestDC d(6, 3);
    d.Fill(0xFFFFFF);
    SetWindowOrgEx(d.DC, -1, 0, nullptr);   // logical 0 is device 1
    HRGN clip = CreateRectRgn(0, 0, 4, 3);
    SelectClipRgn(d.DC, clip);
    DeleteObject(clip);                      // the DC keeps a copy
    TRect r{0, 0, 10, 1};
    FillRect(d.DC, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    MoveToEx(d.DC, -5, 1, nullptr);
    LineTo(d.DC, 10, 1);
    SetPixel(d.DC, 0, 2, 0);
    // Device x is logical x + 1 and the clip ends before column 4: the fill covers columns 1 to 3,
    // the line enters from the left and covers 0 to 3, and the pixel lands on 1.
    EXPECT_EQ(d.Art(), JoinArt({".###..", "####..", ".#...."}));
    ExtSelectClipRgn(d.DC, 0, RGN_COPY);
    HRGN extra = CreateRectRgn(5, 0, 6, 3);
    EXPECT_EQ(ExtSelectClipRgn(d.DC, extra, RGN_DIFF), SIMPLEREGION);
    EXPECT_FALSE(PtVisible(d.DC, 4, 0));     // logical 4 = device 5
    EXPECT_TRUE(PtVisible(d.DC, 3, 0));
    DeleteObject(extra);
}

TEST(GfxDC, OwnedDCOverATargetWithBaseClip)
{
    TSurfacePtr target = TSurface::Create(8, 4, 32, true);
    // The base clip is relative to the DC's origin: 3x2 moved by (2, 1) gives columns 2 to 4 of
    // rows 1 and 2, the six pixels counted below.
    TRegion base(TRect{0, 0, 3, 2});
    HDC dc = CreateOwnedDC(target, TPoint{2, 1}, &base, TDCKind::dkClient, 77);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetDCOwner(dc), 77u);
    EXPECT_FALSE(DeleteDC(dc));             // only its owner frees it
    TRect all{-10, -10, 20, 20};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    int painted = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (target->GetPixelBGRA(x, y) == 0xFFFFFF) {
                ++painted;
                EXPECT_TRUE(x >= 2 && x < 5 && y >= 1 && y < 3) << x << "," << y;
            }
    EXPECT_EQ(painted, 6);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_TRUE(DeleteOwnedDC(dc));
    EXPECT_FALSE(DeleteOwnedDC(dc));
}

TEST(GfxDC, ScreenDCAndCaps)
{
    HDC s = GetScreenDC();
    EXPECT_EQ(GetDeviceCaps(s, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(s, BITSPIXEL), 32);
    EXPECT_NE(GetDeviceCaps(s, RASTERCAPS) & RC_STRETCHBLT, 0);
    TRect r{0, 0, 10, 10};
    EXPECT_EQ(FillRect(s, &r, HBRUSH(GetStockObject(BLACK_BRUSH))), 1);   // clipped away
    // The screen DC refuses DeleteDC, while those from CreateDC and CreateCompatibleDC below
    // accept it.
    EXPECT_FALSE(DeleteDC(s));
    TTestDC d(4, 4, 8);
    EXPECT_EQ(GetDeviceCaps(d.DC, BITSPIXEL), 8);
    HDC mem = CreateCompatibleDC(0);
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1);   // the 1x1 monochrome stock bitmap
    HDC disp = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_NE(disp, 0u);
    EXPECT_TRUE(DeleteDC(disp));
    EXPECT_TRUE(DeleteDC(mem));
}

} // namespace
