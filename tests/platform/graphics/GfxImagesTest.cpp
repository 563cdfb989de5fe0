#include <gtest/gtest.h>

#include <cstring>

#include "Exceptions.h"
#include "GfxTestUtil.h"
#include "Icon.h"
#include "ImgList.h"
#include "PngImage.h"

namespace {

// A 2x1 32-bit bitmap with straight alpha: opaque red, then half-transparent blue.
void AlphaPair(TBitmap& b)
{
    b.SetSize(2, 1);
    uint32_t* row = reinterpret_cast<uint32_t*>(b.ScanLine(0));
    row[0] = 0xFFFF0000;
    row[1] = 0x800000FF;
}

// A keyed bitmap becomes colour with alpha in one step: key pixels black and clear, every other one as it
// is and opaque; the same as the bitmap keyed to alpha by hand and assigned with its alpha.
TEST(GfxPngImage, KeyedBitmapsClearTheirKeyColour)
{
    struct TCase {
        TPixelFormat Format;
        TColor Key;
        int Width = 7;   // rows read four pixels at a time, and the rest one by one
    } cases[] = {{pf24bit, TColor(RGB(255, 0, 255))}, {pf24bit, TColor(RGB(10, 20, 30))},
                 {pf32bit, TColor(RGB(255, 0, 255))}, {pf24bit, clBlack},
                 {pf24bit, TColor(RGB(255, 0, 255)), 16}, {pf24bit, TColor(RGB(10, 20, 30)), 13},
                 {pf24bit, TColor(RGB(255, 0, 255)), 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width);
        TBitmap b;
        b.SetPixelFormat(c.Format);
        b.SetSize(c.Width, 5);
        const uint32_t key = ColorRefToPixel(COLORREF(c.Key));
        // Key pixels on a diagonal band and in a corner; the others vary, some a byte off the key.
        auto value = [&](int x, int y) -> uint32_t {
            if ((x + y) % 3 == 0 || (x == c.Width - 1 && y == 4))
                return key;
            if (x == 1 && y == 0)
                return key ^ 0x000001;
            if (x == 2 && y == 0)
                return key ^ 0x010000;
            return uint32_t(x * 37 + y * 11) | (uint32_t(y * 50) << 8) | (uint32_t(x * 30) << 16);
        };
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < c.Width; ++x)
                b.Canvas()->SetPixels(x, y, TColor(PixelToColorRef(value(x, y))));
        TPngImage keyed;
        keyed.AssignKeyedBitmap(&b, c.Key);
        TBitmap byHand;
        byHand.SetPixelFormat(pf32bit);
        byHand.SetSize(c.Width, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < c.Width; ++x)
                reinterpret_cast<uint32_t*>(byHand.ScanLine(y))[x] =
                    value(x, y) == key ? 0 : value(x, y) | 0xFF000000u;
        TPngImage expected;
        expected.AssignAlphaBitmap(&byHand);
        ASSERT_EQ(keyed.ColorType(), 6);
        ASSERT_EQ(keyed.Width(), c.Width);
        ASSERT_EQ(keyed.Height(), 5);
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(std::memcmp(keyed.Scanline(y), expected.Scanline(y), 3 * size_t(c.Width)), 0) << "row " << y;
            EXPECT_EQ(std::memcmp(keyed.AlphaScanline(y), expected.AlphaScanline(y), size_t(c.Width)), 0) << "row " << y;
        }
        // The rows' padding is cleared, whatever the memory held.
        const TSurface& pixels = *keyed.Data().Pixels;
        for (int y = 0; y < 5; ++y)
            for (size_t i = 3 * size_t(c.Width); i < pixels.Stride(); ++i)
                EXPECT_EQ(pixels.ScanLine(y)[i], 0) << "row " << y << " byte " << i;
        EXPECT_EQ(keyed.AlphaScanline(0)[0], 0);
        if (c.Width > 1) {
            EXPECT_EQ(keyed.AlphaScanline(0)[1], 255);
        }
    }
    TPngImage empty;
    TBitmap nothing;
    empty.AssignKeyedBitmap(&nothing, clFuchsia);
    EXPECT_TRUE(empty.Empty());
}

TEST(GfxPngImage, AlphaChannelDrawAndRoundTrip)
{
    TBitmap src;
    AlphaPair(src);
    TPngImage png;
    png.AssignAlphaBitmap(&src);
    EXPECT_EQ(png.ColorType(), 6);
    EXPECT_EQ(png.TransparencyMode(), ptmPartial);
    ASSERT_NE(png.AlphaScanline(0), nullptr);
    EXPECT_EQ(png.AlphaScanline(0)[1], 0x80);
    // Straight alpha: (src * a + dst * (255 - a) + 127) / 255 over white.
    TBitmap dst;
    dst.SetSize(2, 1);
    dst.Canvas()->Brush()->SetColor(clWhite);
    dst.Canvas()->FillRect(Rect(0, 0, 2, 1));
    dst.Canvas()->Draw(0, 0, &png);
    EXPECT_EQ(dst.Surface()->GetPixelBGRA(0, 0), 0x00FF0000u);
    uint32_t rg = (255 * 127 + 127) / 255;   // red and green of the blend: 127
    EXPECT_EQ(dst.Surface()->GetPixelBGRA(1, 0), (rg << 16) | (rg << 8) | 0xFFu);

    TMemoryStream m;
    png.SaveToStream(&m);
    m.SetPosition(0);
    TPngImage back;
    back.LoadFromStream(&m);
    EXPECT_EQ(back.AlphaScanline(0)[0], 0xFF);
    EXPECT_EQ(back.Pixels(1, 0), TColor(RGB(0, 0, 255)));

    TPngImage plain;
    plain.Assign(&src);   // 24/32-bit RGB -> type 2, no alpha channel
    EXPECT_EQ(plain.ColorType(), 2);
    EXPECT_EQ(plain.AlphaScanline(0), nullptr);
    plain.CreateAlpha();
    EXPECT_EQ(plain.ColorType(), 6);
    EXPECT_EQ(plain.AlphaScanline(0)[1], 255);

    TBitmap again;
    again.Assign(&png);
    EXPECT_EQ(again.PixelFormat(), pf32bit);
    EXPECT_EQ(again.Surface()->GetPixelBGRA(1, 0), 0x800000FFu);

    TMemoryStream bad;
    bad.Write("\x89PNG\r\n\x1a\n", 8);
    bad.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(&bad), EInvalidGraphic);
}

TEST(GfxIcon, BuiltInIconsAndDrawIconEx)
{
    for (int id = IDI_APPLICATION; id <= IDI_ASTERISK; ++id) {
        HICON h = LoadIcon(0, id);
        ASSERT_NE(h, 0u) << id;
        EXPECT_EQ(h, LoadIcon(0, id));
        EXPECT_TRUE(DestroyIcon(h));   // shared icons ignore it
        EXPECT_NE(GetIconData(h), nullptr);
        auto d = GetIconData(h);
        EXPECT_NE(d->Pick(16, 16), nullptr);
        EXPECT_EQ(d->Pick(16, 16)->Width(), 16);
        EXPECT_EQ(d->Pick(32, 32)->Width(), 32);
    }
    EXPECT_EQ(LoadIcon(0, 1), 0u);
    TTestDC dc(40, 40);
    dc.Fill(0);
    ASSERT_TRUE(DrawIconEx(dc.DC, 0, 0, LoadIcon(0, IDI_HAND), 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(dc.Px(16, 16) >> 24, 255u);   // the composed alpha of an opaque centre
    EXPECT_EQ(dc.Px(0, 0), 0u);              // outside the circle nothing changes
    HICON small = CopyImage(LoadIcon(0, IDI_HAND), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(small, 0u);
    EXPECT_EQ(GetIconData(small)->Frames[0].Width(), 16);
    EXPECT_TRUE(DestroyIcon(small));
    EXPECT_FALSE(DestroyIcon(small));
    EXPECT_FALSE(DrawIconEx(dc.DC, 0, 0, small, 0, 0, 0, 0, DI_NORMAL));
}

TEST(GfxIcon, IcoStreamsAndBadFiles)
{
    TIcon icon;
    icon.SetHandle(LoadIcon(0, IDI_QUESTION));
    TMemoryStream m;
    icon.SaveToStream(&m);
    m.SetPosition(0);
    TIcon back;
    back.LoadFromStream(&m);
    ASSERT_EQ(back.Data()->Frames.size(), 2u);
    EXPECT_EQ(back.Width(), 32);
    EXPECT_TRUE(back.Data()->Frames[0].HasAlpha);
    EXPECT_EQ(back.Data()->Frames[1].Pixels->GetPixelBGRA(8, 8), icon.Data()->Frames[1].Pixels->GetPixelBGRA(8, 8));

    // An entry pointing past the end of the file.
    TBytes ico(m.Memory(), m.Memory() + m.Size());
    ico[6 + 12] = 0xFF;
    ico[6 + 13] = 0xFF;
    try {
        DecodeIco(ico.data(), ico.size());
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Icon image is not valid");
    }
    EXPECT_THROW(DecodeIco(ico.data(), 5), EInvalidGraphic);

    // A masked (no alpha) 32-bit frame: alpha from the AND mask, copied with alpha 0.
    auto d = std::make_shared<TIconData>();
    TIconFrame f{TSurface::Create(2, 1, 32, true), false};
    reinterpret_cast<uint32_t*>(f.Pixels->ScanLine(0))[0] = 0xFF00FF00;
    reinterpret_cast<uint32_t*>(f.Pixels->ScanLine(0))[1] = 0x00FF0000;
    d->Frames.push_back(f);
    TTestDC dc(2, 1);
    dc.Fill(0xFF123456);
    DrawIconFrame(dc.DC, 0, 0, 2, 1, f);
    EXPECT_EQ(dc.Px(0, 0), 0x0000FF00u);
    EXPECT_EQ(dc.Px(1, 0), 0xFF123456u);
    TBitmap b;
    b.Assign(&icon);
    EXPECT_EQ(b.Width(), 32);
}

// Components are made with new and ended with Free().
struct TList {
    TImageList* L = new TImageList(nullptr);
    ~TList() { L->Free(); }
    TImageList* operator->() { return L; }
};

TEST(GfxImageList, AddDrawDisabledAndProperty)
{
    TList holder;
    TImageList& list = *holder.L;
    list.SetWidth(2);
    list.SetHeight(1);
    TBitmap strip;
    strip.SetPixelFormat(pf24bit);
    strip.SetSize(4, 1);
    strip.Canvas()->SetPixels(0, 0, clFuchsia);
    strip.Canvas()->SetPixels(1, 0, clNavy);
    strip.Canvas()->SetPixels(2, 0, clRed);
    strip.Canvas()->SetPixels(3, 0, clFuchsia);
    EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
    EXPECT_EQ(list.Count(), 2);   // a strip is cut into images of the list's width
    EXPECT_EQ(list.Image(0)->GetPixelBGRA(0, 0) >> 24, 0u);
    EXPECT_EQ(list.Image(0)->GetPixelBGRA(1, 0), 0xFF000080u);

    TTestDC dc(4, 3);
    dc.Fill(0x00FFFFFF);
    TControlCanvas canvas;
    canvas.SetHandle(dc.DC);
    list.Draw(&canvas, 0, 0, 0);
    EXPECT_EQ(dc.Px(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(dc.Px(1, 0), 0x00000080u);
    dc.Fill(0x00000000);
    list.Draw(&canvas, 0, 1, 0, false);
    EXPECT_EQ(dc.Px(1, 1), 0x00808080u);   // clBtnShadow at (x, y)
    EXPECT_EQ(dc.Px(2, 2), 0x00FFFFFFu);   // clBtnHighlight one pixel down-right
    EXPECT_EQ(dc.Px(0, 1), 0u);
    canvas.SetHandle(0);

    dc.Fill(0);
    ASSERT_TRUE(ImageList_DrawEx(list.Handle(), 1, dc.DC, 0, 0, 4, 2, CLR_NONE, CLR_NONE, ILD_NORMAL));
    EXPECT_EQ(dc.Px(0, 0) & 0xFFFFFF, 0xFF0000u);   // scaled by the mapping: red from column 0
    EXPECT_EQ(dc.Px(3, 0) & 0xFFFFFF, 0u);          // fuchsia is transparent
    EXPECT_FALSE(ImageList_DrawEx(list.Handle(), 5, dc.DC, 0, 0, 0, 0, CLR_NONE, CLR_NONE, 0));
    EXPECT_EQ(ImageList_GetImageCount(list.Handle()), 2);

    TMemoryStream m;
    list.WriteData(m);
    TList copyHolder;
    TImageList& copy = *copyHolder.L;
    m.SetPosition(0);
    copy.ReadData(m);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Width(), 2);
    EXPECT_EQ(copy.Image(0)->GetPixelBGRA(1, 0), list.Image(0)->GetPixelBGRA(1, 0));

    // A damaged property is refused whole: the list keeps its images.
    TBytes data(m.Memory(), m.Memory() + m.Size());
    for (size_t cut : {size_t(5), size_t(20), data.size() - 3}) {
        TMemoryStream bad;
        bad.Write(data.data(), int64_t(cut));
        bad.SetPosition(0);
        EXPECT_THROW(copy.ReadData(bad), EInvalidGraphic) << cut;
        EXPECT_EQ(copy.Count(), 2);
    }
    TMemoryStream huge;
    huge.WriteInt32(1 << 30);
    huge.WriteInt32(16);
    huge.WriteInt32(16);
    huge.SetPosition(0);
    EXPECT_THROW(copy.ReadData(huge), EInvalidGraphic);

    TIcon icon;
    list.GetIcon(1, &icon);
    EXPECT_EQ(icon.Width(), 2);
    TBitmap out;
    list.GetBitmap(0, &out);
    EXPECT_EQ(out.Surface()->GetPixelBGRA(1, 0), 0xFF000080u);
    list.Move(0, 1);
    EXPECT_EQ(list.Image(1)->GetPixelBGRA(1, 0), 0xFF000080u);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_THROW(list.Delete(3), EListError);
    HIMAGELIST h = list.Handle();
    {
        TList gone;
        h = gone->Handle();
    }
    EXPECT_EQ(ImageList_GetImageCount(h), 0);
}

// Each kind of source is cut the same way: its alpha, a mask (white transparent; beyond the mask opaque),
// or opaque; an indexed source through its palette; the parts beyond the source stay empty.
TEST(GfxImageList, SlicesEverySourceKind)
{
    auto pixel = [](TImageList& l, int i, int x, int y) { return l.Image(i)->GetPixelBGRA(x, y); };
    TList holder;
    TImageList& list = *holder.L;
    list.SetWidth(2);
    list.SetHeight(2);

    TBitmap alpha;
    AlphaPair(alpha);   // 2x1: images are two rows high, the second row stays empty
    list.Add(&alpha, nullptr);
    EXPECT_EQ(pixel(list, 0, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(list, 0, 1, 0), 0x800000FFu);
    EXPECT_EQ(pixel(list, 0, 0, 1), 0u);

    TBitmap noAlpha;
    noAlpha.SetPixelFormat(pf32bit);
    noAlpha.SetSize(5, 2);   // two images; the fifth column is dropped
    reinterpret_cast<uint32_t*>(noAlpha.ScanLine(1))[3] = 0x00123456;
    list.Add(&noAlpha, nullptr);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(pixel(list, 2, 1, 1), 0xFF123456u);
    EXPECT_EQ(pixel(list, 1, 0, 0), 0xFF000000u);

    TBitmap colour, mask;
    colour.SetPixelFormat(pf24bit);
    colour.SetSize(2, 2);
    colour.Canvas()->SetPixels(0, 0, clRed);
    colour.Canvas()->SetPixels(1, 1, clLime);
    mask.SetMonochrome(true);
    mask.SetSize(1, 1);   // covers (0, 0) only
    mask.Canvas()->SetPixels(0, 0, clWhite);
    list.Add(&colour, &mask);
    EXPECT_EQ(pixel(list, 3, 0, 0), 0x00FF0000u);
    EXPECT_EQ(pixel(list, 3, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(pixel(list, 3, 1, 0), 0xFF000000u);

    TBitmap mono;
    mono.SetMonochrome(true);
    mono.SetSize(1, 3);   // narrower and taller than the list
    mono.Canvas()->SetPixels(0, 1, clWhite);
    list.Add(&mono, nullptr);
    EXPECT_EQ(pixel(list, 4, 0, 0), 0xFF000000u);
    EXPECT_EQ(pixel(list, 4, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(list, 4, 1, 0), 0u);
}

} // namespace
