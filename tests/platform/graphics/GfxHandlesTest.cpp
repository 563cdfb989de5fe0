/*
 * Checks the lifetime of GDI handles and the bitmaps behind them. A handle works until its object
 * is really freed, which waits while a DC has the object selected; from then on calls given the
 * handle report failure through their return values. Scope owners free handles and undo selections
 * in destructor order. The last test repeats the create, select, draw and free cycle on eight
 * threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "GfxTestUtil.h"

namespace {

TEST(GfxHandles, StaleAndWrongKindHandlesFailHarmlessly)
{
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HBRUSH brush = CreateSolidBrush(0);
    EXPECT_EQ(GetObjectType(pen), DWORD(OBJ_PEN));
    TTestDC d(2, 2);
    // SelectObject returns the object it replaces, and a new DC starts with the stock black pen.
    EXPECT_EQ(SelectObject(d.DC, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(d.DC, d.DC), 0u);               // a DC is not a GDI object
    TRect r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(d.DC, &r, pen), 0);                  // a pen is not a brush
    // The pen has to leave the DC first: a delete while it is selected would be deferred, and the
    // checks for a dead handle below would fail.
    SelectObject(d.DC, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));                        // already gone
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(SelectObject(d.DC, pen), 0u);
    // A new object in the freed slot gets a new generation: the old handle stays dead.
    HPEN again = CreatePen(PS_SOLID, 1, 0);
    EXPECT_NE(again, pen);
    EXPECT_EQ(GetObjectType(pen), 0u);
    DeleteObject(again);
    DeleteObject(brush);
    EXPECT_EQ(FillRect(d.DC, &r, brush), 0);
    EXPECT_FALSE(DeleteObject(0));
    EXPECT_FALSE(DeleteObject(0xFFFFFFFF));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));   // stock objects stay
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), DWORD(OBJ_BRUSH));
    // A deleted DC's handle gives each call's own failure value: 0 from SaveDC, CLR_INVALID from
    // SetTextColor, false from LineTo.
    HDC dead = CreateCompatibleDC(0);
    DeleteDC(dead);
    EXPECT_EQ(SaveDC(dead), 0);
    EXPECT_EQ(SetTextColor(dead, 0), CLR_INVALID);
    EXPECT_FALSE(LineTo(dead, 1, 1));
}

// The owners: a handle freed when its owner ends, by Reset and not by a move or Release; a selection and a
// saved DC state undone at the end of their scope.
TEST(GfxHandles, OwnersFreeAndRestoreAtScopeEnd)
{
    TTestDC d(4, 4);
    HPEN pen = 0, kept = 0;
    {
        TOwnedGdiHandle owner(CreatePen(PS_SOLID, 1, 0));
        pen = owner;
        TOwnedGdiHandle other(CreatePen(PS_SOLID, 1, 0));
        kept = other.Release();
        // Locals are destroyed in reverse order, so the selection puts the black pen back before
        // owner deletes its pen. Declared the other way round, the pen would still be selected
        // when it is deleted.
        const TObjectSelection selection(d.DC, owner);
        EXPECT_EQ(selection.Old(), GetStockObject(BLACK_PEN));
        EXPECT_EQ(GetCurrentObject(d.DC, OBJ_PEN), pen);
    }
    EXPECT_EQ(GetCurrentObject(d.DC, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(GetObjectType(kept), DWORD(OBJ_PEN));
    TOwnedGdiHandle first(kept);
    const HBRUSH brush = CreateSolidBrush(0);
    // Reset frees the handle held so far, here kept, and then owns the brush. Without an argument,
    // as on moved below, it only frees.
    first.Reset(brush);
    EXPECT_EQ(GetObjectType(kept), 0u);
    TOwnedGdiHandle moved(std::move(first));
    EXPECT_EQ(first.Get(), 0u);
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));
    moved.Reset();
    EXPECT_EQ(GetObjectType(brush), 0u);
    TRect box;
    {
        const TSavedDC saved(d.DC);
        IntersectClipRect(d.DC, 0, 0, 1, 1);
        GetClipBox(d.DC, &box);
        EXPECT_EQ(box, Rect(0, 0, 1, 1));
    }
    GetClipBox(d.DC, &box);
    EXPECT_EQ(box, Rect(0, 0, 4, 4));
}

TEST(GfxHandles, DeleteWhileSelectedIsDeferred)
{
    TTestDC d(2, 2);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(d.DC, brush);
    // DeleteObject reports success at once, but the brush stays usable: PatBlt still paints with
    // it, and only selecting another brush ends it.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));      // still selected, still alive
    TRect r{0, 0, 2, 2};
    ASSERT_TRUE(PatBlt(d.DC, 0, 0, 2, 2, PATCOPY));
    // A COLORREF has red in its low byte and a surface pixel has blue there, so RGB(0, 0, 255),
    // which is 0xFF0000 as a COLORREF, reads back as 0x0000FF.
    EXPECT_EQ(d.Px(1, 1), 0x0000FFu);
    SelectObject(d.DC, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetObjectType(brush), 0u);                     // gone once deselected
    (void)r;

    // A bitmap selected into a DC and deleted lives until the DC lets go of it.
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bmp = CreateCompatibleBitmap(0, 3, 3);
    SelectObject(mem, bmp);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_EQ(GetObjectType(bmp), DWORD(OBJ_BITMAP));
    DeleteDC(mem);
    EXPECT_EQ(GetObjectType(bmp), 0u);
}

TEST(GfxHandles, BitmapsAndGetObject)
{
    BITMAPINFO256 bi{};
    bi.bmiHeader.biWidth = 5;
    bi.bmiHeader.biHeight = 3;   // bottom-up
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(0, bi.Info(), DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_NE(b, 0u);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(b, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 5);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    // Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes make 15, rounded up to 16.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, 3);
    EXPECT_EQ(GetBitmapSurface(b)->ScanLine(2), static_cast<uint8_t*>(bits));   // bottom row first
    BITMAP bm;
    // The size passed in selects the structure: the same bitmap gives a full DIBSECTION above and
    // just a BITMAP here.
    EXPECT_EQ(GetObject(b, sizeof bm, &bm), int(sizeof bm));
    DeleteObject(b);

    // Each entry breaks one rule: a side of 16385, also as a negative height, a zero side, or a
    // depth or compression that CreateDIBSection does not take.
    struct Bad {
        int w, h, bpp;
        DWORD comp;
    } bad[] = {{16385, 1, 32, BI_RGB}, {1, -16385, 32, BI_RGB}, {0, 1, 32, BI_RGB}, {1, 0, 32, BI_RGB},
               {4, 4, 16, BI_RGB}, {4, 4, 8, BI_RLE8}, {4, 4, 7, BI_RGB}};
    for (const Bad& c : bad) {
        bi.bmiHeader.biWidth = c.w;
        bi.bmiHeader.biHeight = c.h;
        bi.bmiHeader.biBitCount = WORD(c.bpp);
        bi.bmiHeader.biCompression = c.comp;
        // Starts non-null, so the check below proves that a refused call clears the pointer.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(0, bi.Info(), DIB_RGB_COLORS, &p, 0, 0), 0u) << c.w << "x" << c.h;
        EXPECT_EQ(p, nullptr);
    }
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, nullptr);
    ASSERT_EQ(GetObject(mono, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 1);
    EXPECT_EQ(GetBitmapSurface(mono)->Palette()[1], (RGBQUAD{255, 255, 255, 0}));
    DeleteObject(mono);
    HBITMAP cc = CreateCompatibleBitmap(GetScreenDC(), 4, 4);
    EXPECT_EQ(GetBitmapSurface(cc)->BitCount(), 32);
    EXPECT_TRUE(GetBitmapSurface(cc)->TopDown());
    DeleteObject(cc);
}

TEST(GfxHandles, EightThreadsMakeFillAndFreeBitmaps)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Each thread takes its own copy of t, since the loop goes on changing it, but shares the
    // failure counter, which outlives the threads because they are joined before it is read.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                HDC dc = CreateCompatibleDC(0);
                // Sizes run from 16x8 to 23x12, so the fill of height 8 and the pixel read at (3,
                // 3) lie inside every bitmap.
                HBITMAP bmp = CreateCompatibleBitmap(0, 16 + t, 8 + i % 5);
                HBRUSH brush = CreateSolidBrush(RGB(t, i & 0xFF, 7));
                HGDIOBJ oldBmp = SelectObject(dc, bmp);
                TRect r{0, 0, 16 + t, 8};
                FillRect(dc, &r, brush);
                if (GetPixel(dc, 3, 3) != RGB(t, i & 0xFF, 7))
                    ++failures;
                SelectObject(dc, oldBmp);
                DeleteObject(brush);
                DeleteObject(bmp);
                DeleteDC(dc);
                // Holds even if another thread has already reused the slot, because the new
                // object's handle has a different generation.
                if (GetObjectType(bmp) != 0)
                    ++failures;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
