#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "Codecs.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "GfxTestUtil.h"

namespace {

uint32_t Px(TBitmap& b, int x, int y) { return b.Surface()->GetPixelBGRA(x, y); }

TEST(GfxBitmap, SetSizeKeepsTheOverlap)
{
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Handle(), 0u);
    b.SetSize(3, 2);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(Rect(0, 0, 3, 2));
    b.SetSize(5, 1);
    EXPECT_EQ(Px(b, 2, 0), 0x00FF0000u);
    EXPECT_EQ(Px(b, 3, 0), 0u);
    // The canvas follows the new pixels.
    b.Canvas()->Pixels(4, 0);
    b.Canvas()->SetPixels(4, 0, clLime);
    EXPECT_EQ(Px(b, 4, 0), 0x0000FF00u);
    b.SetSize(0, 0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), -1);
    EXPECT_THROW(b.SetSize(16385, 1), EOutOfResources);
    EXPECT_THROW(b.ScanLine(0), EListError);
    // Monochrome keeps its depth through resizing and reads back as 1 bpp.
    TBitmap m;
    m.SetMonochrome(true);
    m.SetSize(10, 2);
    EXPECT_EQ(m.PixelFormat(), pf1bit);
    EXPECT_TRUE(m.Monochrome());
}

TEST(GfxBitmap, PixelFormatConversions)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(3, 1);
    uint8_t* row = b.ScanLine(0);
    const uint8_t px[9] = {0, 0, 0, 200, 200, 200, 0, 0, 255};   // black, light grey, red
    std::copy(px, px + 9, row);
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(Px(b, 2, 0), 0x00FF0000u);   // widening gives alpha 0
    TBitmap g;
    g.Assign(&b);
    g.SetPixelFormat(pf8bit);
    EXPECT_EQ(g.Surface()->Palette().size(), 256u);
    EXPECT_EQ(Px(g, 2, 0), 0x00FF0000u);   // red is in the 6x6x6 cube
    TBitmap m;
    m.Assign(&b);
    m.SetPixelFormat(pf1bit);
    EXPECT_EQ(m.Surface()->GetIndex(0, 0), 0u);
    EXPECT_EQ(m.Surface()->GetIndex(1, 0), 1u);   // luminance >= 128
    EXPECT_EQ(m.Surface()->GetIndex(2, 0), 0u);
}

TEST(GfxBitmap, TransparentDrawAutoAndFixed)
{
    TBitmap src;
    src.SetSize(2, 2);
    src.Canvas()->Brush()->SetColor(clBlue);
    src.Canvas()->FillRect(Rect(0, 0, 2, 2));
    src.Canvas()->SetPixels(1, 0, clRed);
    src.SetTransparent(true);
    TBitmap dst;
    dst.SetSize(4, 4);
    dst.Canvas()->Brush()->SetColor(clWhite);
    dst.Canvas()->FillRect(Rect(0, 0, 4, 4));
    // tmAuto: the bottom-left pixel's colour (blue) is transparent; scaled by the stretch mapping.
    dst.Canvas()->StretchDraw(Rect(0, 0, 4, 4), &src);
    EXPECT_EQ(Px(dst, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Px(dst, 2, 1), 0x00FF0000u);
    EXPECT_EQ(Px(dst, 3, 3), 0x00FFFFFFu);
    src.SetTransparentColor(clRed);
    EXPECT_EQ(src.TransparentMode(), tmFixed);
    dst.Canvas()->FillRect(Rect(0, 0, 4, 4));
    dst.Canvas()->Draw(1, 1, &src);
    EXPECT_EQ(Px(dst, 1, 1), 0x000000FFu);
    EXPECT_EQ(Px(dst, 2, 1), 0x00FFFFFFu);
}

TEST(GfxBitmap, AssignMaskAndResources)
{
    TBitmap a;
    a.SetSize(2, 1);
    a.Canvas()->SetPixels(0, 0, clFuchsia);
    TBitmap b;
    b.Assign(&a);
    a.Canvas()->SetPixels(0, 0, clBlack);
    EXPECT_EQ(Px(b, 0, 0), 0x00FF00FFu);   // a deep copy
    b.Mask(clFuchsia);
    EXPECT_EQ(b.PixelFormat(), pf1bit);
    EXPECT_EQ(b.Surface()->GetIndex(0, 0), 1u);
    EXPECT_EQ(b.Surface()->GetIndex(1, 0), 0u);
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());

    TMemoryStream m;
    a.SaveToStream(&m);
    static TBytes data;
    data.assign(static_cast<const uint8_t*>(m.Memory()), static_cast<const uint8_t*>(m.Memory()) + m.Size());
    RegisterResource("TESTBMP", data.data(), data.size());
    TBitmap r;
    r.LoadFromResourceName("testbmp");
    EXPECT_EQ(r.Width(), 2);
    try {
        r.LoadFromResourceName("NOPE");
        FAIL();
    } catch (const EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Resource NOPE not found");
    }
    TPen pen;
    EXPECT_THROW(r.Assign(&pen), EConvertError);
}

TEST(GfxBitmap, WorkersDrawUnderTheCanvasLock)
{
    TBitmap shared;
    shared.SetSize(64, 64);
    shared.Canvas()->Handle();   // made once, before the workers share it
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            TBitmap own;
            own.SetSize(32 + t, 16);
            for (int i = 0; i < 50; ++i) {
                own.Canvas()->Lock();
                own.Canvas()->Brush()->SetColor(TColor(RGB(t, i, 1)));
                own.Canvas()->FillRect(Rect(0, 0, 32, 16));
                if (own.Canvas()->Pixels(5, 5) != TColor(RGB(t, i, 1)))
                    ++bad;
                own.Canvas()->Unlock();
                shared.Canvas()->Lock();
                shared.Canvas()->Pen()->SetColor(TColor(RGB(t, 0, 0)));
                shared.Canvas()->MoveTo(0, t);
                shared.Canvas()->LineTo(64, t);
                shared.Canvas()->Unlock();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(Px(shared, 10, 3), 0x00030000u);
    EXPECT_TRUE(shared.Canvas()->TryLock());
    shared.Canvas()->Unlock();
}

TEST(GfxCanvas, ToolsAndModesFollowTheCanvas)
{
    TBitmap b;
    b.SetSize(6, 4);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 6, 4));
    HDC dc = c->Handle();
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    c->Brush()->SetStyle(bsClear);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    c->Brush()->SetColor(clBtnFace);       // a colour makes the brush solid again
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetBkColor(dc), RGB(212, 208, 200));
    c->Pen()->SetMode(pmXor);
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(0, 0, 6, 4);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), c->Pen()->Handle());
    TRect r = Rect(1, 1, 5, 3);
    Frame3D(c, r, clBlack, clRed, 1);
    EXPECT_EQ(r, Rect(2, 2, 4, 2));
    EXPECT_EQ(c->Pixels(1, 1), clBlack);
    EXPECT_EQ(c->Pixels(4, 1), clRed);
    EXPECT_EQ(c->Pixels(1, 2), clRed);
    EXPECT_EQ(c->ClipRect(), Rect(0, 0, 6, 4));
}

TEST(GfxCanvas, CopyRectUsesTheStretchMappingAndCopyMode)
{
    TTestDC src(3, 1);
    src.CoordCode(0);
    TBitmap from;
    from.SetSize(3, 1);
    BitBlt(from.Canvas()->Handle(), 0, 0, 3, 1, src.DC, 0, 0, SRCCOPY);
    TBitmap to;
    to.SetSize(5, 1);
    to.Canvas()->CopyRect(Rect(5, 0, 0, 1), from.Canvas(), Rect(0, 0, 3, 1));
    std::vector<int> cols;
    for (int x = 0; x < 5; ++x)
        cols.push_back(int((Px(to, x, 0) >> 16) & 0xFF));
    EXPECT_EQ(cols, (std::vector<int>{2, 1, 1, 0, 0}));
    to.Canvas()->SetCopyMode(DSTINVERT);
    to.Canvas()->CopyRect(Rect(0, 0, 1, 1), from.Canvas(), Rect(0, 0, 1, 1));
    EXPECT_EQ(Px(to, 0, 0) & 0xFFFFFF, ~uint32_t(0x020000) & 0xFFFFFF);
}

TEST(GfxCanvas, BrushCopyReplacesOneColour)
{
    TBitmap src;
    src.SetSize(2, 1);
    src.Canvas()->SetPixels(0, 0, clFuchsia);
    src.Canvas()->SetPixels(1, 0, clNavy);
    TBitmap dst;
    dst.SetSize(2, 1);
    dst.Canvas()->Brush()->SetColor(clYellow);
    dst.Canvas()->BrushCopy(Rect(0, 0, 2, 1), &src, Rect(0, 0, 2, 1), clFuchsia);
    EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clYellow);
    EXPECT_EQ(dst.Canvas()->Pixels(1, 0), clNavy);
}

TEST(GfxCanvas, ForeignDCAndEvents)
{
    TTestDC d(3, 3);
    TControlCanvas c;
    c.SetHandle(d.DC);
    int changing = 0, changed = 0;
    c.OnChanging = TNotifyEvent::FromCallable([&](TObject*) { ++changing; });
    c.OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changed; });
    c.Brush()->SetColor(clRed);
    c.FillRect(Rect(0, 0, 3, 3));
    EXPECT_EQ(d.Px(1, 1), 0x00FF0000u);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    c.SetHandle(0);
    EXPECT_EQ(GetCurrentObject(d.DC, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

TEST(GfxPicture, GraphicsAndExtensions)
{
    TPicture p;
    int changes = 0;
    p.OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
    p.Bitmap()->SetSize(4, 2);
    EXPECT_EQ(p.Width(), 4);
    EXPECT_GE(changes, 2);
    std::string dir = std::string(TEST_BINARY_DIR) + "/gfx_picture";
    std::filesystem::create_directories(dir);
    p.SaveToFile(dir + "/a.BMP");
    TPicture q;
    q.LoadFromFile(dir + "/a.BMP");
    EXPECT_EQ(q.Height(), 2);
    EXPECT_NE(dynamic_cast<TBitmap*>(q.Graphic()), nullptr);
    try {
        q.LoadFromFile(dir + "/a.xyz");
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.xyz)");
    }
    EXPECT_EQ(q.Height(), 2);
    TPicture r;
    r.Assign(&q);
    EXPECT_NE(r.Graphic(), q.Graphic());
    EXPECT_EQ(r.Width(), 4);
    TBitmap b;
    b.Assign(&r);
    EXPECT_EQ(b.Width(), 4);
}

} // namespace
