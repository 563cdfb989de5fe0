// TbsBitmap: sizes and the registry, alpha and colour operations, the pixel kernels and every drawing path
// (into a bitmap, onto a DC through the registry, a bottom-up DIB section or the DC routines, tiles).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Exceptions.h"
#include "SkinTestSupport.h"
#include "bsEffects.h"

namespace {

// Checks the pixel surface used for skin drawing: how it is allocated, resized and registered by
// its DC, the alpha and colour operations, and the row and pixel kernels. Many drawing tests send
// CoordCode pixels through a path and read back single ones, whose red and green bytes tell the
// source column and row. Blends that may run through either of two kernels are compared with
// bsKernels itself, so the tests hold whichever is in use. TDibDC supplies targets that belong to
// no TbsBitmap, in both row orders.
TbsColor P(int r, int g, int b, int a) { return bsColor(r, g, b, a); }

// A memory DC over a fresh 32-bit DIB section of either orientation.
struct TDibDC {
    HDC DC = 0;
    HBITMAP Bitmap = 0;
    // The bitmap the DC came with, kept so that the destructor can select it again.
    HGDIOBJ Old = 0;
    // Points into the DIB section's own memory and is valid only until Bitmap is deleted.
    uint32_t* Bits = nullptr;
    int W, H;
    bool BottomUp;
    TDibDC(int w, int h, bool bottomUp) : W(w), H(h), BottomUp(bottomUp)
    {
        BITMAPINFO256 bi{};
        bi.bmiHeader.biWidth = w;
        // A positive height in the header means that the bottom row is stored first, a negative
        // one that the top row is.
        bi.bmiHeader.biHeight = bottomUp ? h : -h;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        Bitmap = CreateDIBSection(0, bi.Info(), DIB_RGB_COLORS, &bits, 0, 0);
        Bits = static_cast<uint32_t*>(bits);
        DC = CreateCompatibleDC(0);
        Old = SelectObject(DC, Bitmap);
    }
    ~TDibDC()
    {
        // The order matters: a bitmap must not be deleted while it is selected into a DC. The old
        // one goes back first, then the DC goes, and last the DIB section with the memory behind
        // Bits.
        SelectObject(DC, Old);
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
    // Takes picture coordinates with row 0 at the top for both orientations. In a bottom-up 5 x 2
    // section At(0, 0) is Bits[5], because the top row is stored last. The coordinates are not
    // checked.
    uint32_t& At(int x, int y) { return Bits[size_t(BottomUp ? H - 1 - y : y) * W + x]; }
};

} // namespace

// ---- life cycle ----

TEST(SkinBitmap, SetSizeTakesAbsoluteValuesAndIgnoresZeroOrSameSize)
{
    TbsBitmap b;
    EXPECT_TRUE(b.Empty());
    b.SetSize(-10, 5);
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.Height(), 5);
    EXPECT_FALSE(b.Empty());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(b.Bits()[i], 0u) << "a new DIB section is transparent black";
    b.Clear(0x11223344);
    HDC dc = b.DC();
    // Two sizes have a zero side, one is the present size and one equals it once the signs are
    // dropped. None may allocate: the DC stays the same and the last pixel, index 49, keeps its
    // mark.
    for (auto [w, h] : {std::pair{0, 5}, {10, 0}, {10, 5}, {-10, -5}}) {
        b.SetSize(w, h);
        EXPECT_EQ(b.Width(), 10);
        EXPECT_EQ(b.Height(), 5);
        EXPECT_EQ(b.DC(), dc) << w << "x" << h << " keeps the pixels";
        EXPECT_EQ(b.Bits()[49], 0x11223344u);
    }
    TbsBitmap empty;
    empty.SetSize(0, 7);
    EXPECT_TRUE(empty.Empty());
}

TEST(SkinBitmap, CanvasFollowsEveryNewDC)
{
    TbsBitmap b;
    // The canvas is taken before there are pixels, so it has no handle yet. The object must stay
    // the same while the DC behind it changes with each new size.
    TCanvas* c = b.Canvas();
    EXPECT_FALSE(c->HandleAllocated());
    b.SetSize(4, 4);
    EXPECT_EQ(c->Handle(), b.DC());
    b.SetSize(8, 3);
    EXPECT_EQ(b.Canvas(), c);
    EXPECT_EQ(c->Handle(), b.DC());
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect{0, 0, 8, 3});
    // The mask leaves alpha out of the check. Red is the third byte from below, so clRed reads as
    // 0xFF0000.
    EXPECT_EQ(Px(b, 7, 2) & 0xFFFFFF, 0xFF0000u) << "GDI draws into the same pixels";
}

TEST(SkinBitmap, RegistryHoldsEachLiveBitmapOnce)
{
    // Counted from the value at the start, since other bitmaps may be registered in the same
    // process.
    const int before = RegisteredBitmapCount();
    HDC last = 0;
    {
        TbsBitmap b;
        EXPECT_EQ(RegisteredBitmapCount(), before) << "an empty bitmap is not registered";
        // Each size replaces the pixels, yet the count must stay one above the start: the former
        // DC's entry has to go when the new one comes.
        for (int s : {3, 4, 5}) {
            b.SetSize(s, s);
            EXPECT_EQ(FindBitmapByDC(b.DC()), &b);
            EXPECT_EQ(RegisteredBitmapCount(), before + 1);
        }
        last = b.DC();
    }
    EXPECT_EQ(RegisteredBitmapCount(), before);
    // The DC is gone by now, and its value serves only as a key for the lookup.
    EXPECT_EQ(FindBitmapByDC(last), nullptr);
}

TEST(SkinBitmap, SetSizeBeyondTheSurfaceLimitRaisesAndLeavesItEmptyWithItsOldSize)
{
    TbsBitmap b;
    b.SetSize(6, 7);
    try {
        // Caught by hand because the message is checked as well as the type.
        b.SetSize(20000, 20000);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can't allocate the DIB handle");
    }
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Bits(), nullptr);
    EXPECT_EQ(b.Width(), 6);
    EXPECT_EQ(b.Height(), 7);
    EXPECT_EQ(FindBitmapByDC(b.DC()), nullptr);
    // After the failure the pixels are gone but the size still reads 6 x 7. The rule that the same
    // size does nothing must therefore also ask whether there are pixels, or this retry would
    // leave the bitmap empty.
    b.SetSize(6, 7);
    EXPECT_FALSE(b.Empty()) << "the same size can be allocated again after a failure";
    // INT32_MIN has no positive counterpart in 32 bits, so its absolute value cannot be formed
    // there; the call must raise instead.
    EXPECT_THROW(b.SetSize(INT32_MIN, 1), Exception);
}

// ---- alpha and colour operations ----

TEST(SkinBitmap, CheckingAlphaBlendAndTransparent)
{
    TbsBitmap b;
    // Checking a bitmap without pixels must work and find no alpha.
    b.CheckingAlphaBlend();
    EXPECT_FALSE(b.AlphaBlend());
    b.SetSize(3, 1);
    b.Bits()[0] = P(1, 2, 3, 0);
    b.Bits()[1] = P(1, 2, 3, 255);
    b.Bits()[2] = P(1, 2, 3, 255);
    // Only the first pixel is examined. Its alpha of 0 does not turn blending on by itself; the
    // 128 set below does.
    b.CheckingAlphaBlend(TRect{0, 0, 1, 1});
    EXPECT_FALSE(b.AlphaBlend());
    b.Bits()[2] = P(1, 2, 3, 128);
    b.CheckingAlphaBlend();
    EXPECT_TRUE(b.AlphaBlend());

    b.Bits()[0] = P(130, 5, 125, 255);   // within 5 of (127, 0, 127) in every channel
    b.Bits()[1] = P(133, 0, 127, 255);   // 6 away in red
    b.Bits()[2] = P(127, 0, 121, 10);    // 6 away in blue
    // The alpha of the given colour, 0x55, plays no part. Pixels near enough are rewritten to the
    // exact key, so a near match becomes an equal one.
    b.CheckingTransparent(P(127, 0, 127, 0x55));
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(b.Bits()[0], bsTransparentKey);
    EXPECT_EQ(b.Bits()[1], P(133, 0, 127, 255));
    EXPECT_EQ(b.Bits()[2], P(127, 0, 121, 10));
    // The flag is set anew on each call: as no pixel is found near green, it goes back to false.
    b.CheckingTransparent(TRect{}, P(0, 255, 0, 0));
    EXPECT_FALSE(b.Transparent());
}

TEST(SkinBitmap, AlphaAndPremultiplication)
{
    TbsBitmap b;
    b.SetSize(4, 3);
    b.Clear(P(10, 20, 30, 40));
    // After clipping, columns 0 and 1 of rows 1 and 2 remain, so the first check looks above the
    // rectangle and the third to its right.
    b.SetAlpha(77, TRect{-5, 1, 2, 100});
    EXPECT_EQ(Px(b, 0, 0), P(10, 20, 30, 40));
    EXPECT_EQ(Px(b, 1, 2), P(10, 20, 30, 77));
    EXPECT_EQ(Px(b, 2, 1), P(10, 20, 30, 40));
    b.SetAlpha(9, TRect{1, 1, 1, 3});
    EXPECT_EQ(Px(b, 1, 1), P(10, 20, 30, 77)) << "zero width changes nothing";
    b.SetAlpha(200);
    EXPECT_EQ(Px(b, 3, 2), P(10, 20, 30, 200));

    b.Bits()[0] = P(50, 100, 200, 80);
    // Caps each colour at the pixel's alpha: 50 is below 80 and stays, while 100 and 200 come down
    // to it.
    b.CheckRGBA();
    EXPECT_EQ(b.Bits()[0], P(50, 80, 80, 80));
    b.Bits()[0] = P(0, 128, 255, 128);
    // Scales by alpha / 255 instead of capping: 128 * 128 / 255 is 64.25, and 255 becomes the
    // alpha itself.
    b.CheckRGBA2();
    EXPECT_EQ(b.Bits()[0], P(0, 64, 128, 128));   // 64.25 -> 64, 128
}

TEST(SkinBitmap, FillRectClipsAndBlendsByTheColoursAlpha)
{
    TbsBitmap b;
    b.SetSize(4, 4);
    b.Clear(P(1, 1, 1, 255));
    b.FillRect(TRect{10, 10, 20, 20}, P(9, 9, 9, 255));
    // The rectangle before this one lies wholly outside. This one is clipped to the single pixel
    // (0, 0), which is why its neighbour is checked.
    b.FillRect(TRect{-3, -3, 1, 1}, P(9, 9, 9, 255));
    EXPECT_EQ(Px(b, 0, 0), P(9, 9, 9, 255));
    EXPECT_EQ(Px(b, 1, 0), P(1, 1, 1, 255));
    // From here on the fill blends by the colour's alpha instead of storing the colour as it is.
    b.SetAlphaBlend(true);
    b.FillRect(TRect{0, 0, 4, 4}, P(200, 200, 200, 0));
    EXPECT_EQ(Px(b, 3, 3), P(1, 1, 1, 255)) << "alpha 0 covers nothing";
    b.FillRect(TRect{0, 0, 4, 4}, P(200, 200, 200, 255));
    EXPECT_EQ(Px(b, 3, 3), P(200, 200, 200, 255));
}

TEST(SkinBitmap, ColourAdjustments)
{
    TbsBitmap b;
    b.SetSize(2, 1);
    b.Bits()[0] = P(250, 5, 128, 255);
    b.Bits()[1] = P(250, 5, 128, 0);
    b.ChangeBitmapBrightness(10);
    // 250 + 10 stops at 255 instead of wrapping, and the alpha is not brightened.
    EXPECT_EQ(b.Bits()[0], P(255, 15, 138, 255));
    EXPECT_EQ(b.Bits()[1], P(250, 5, 128, 0)) << "alpha 0 is left alone";

    // Pure red has saturation 1 (255/255): plus 11 wraps by 255 (not 256) to 11/255, minus 301 to 209/255.
    b.Bits()[0] = P(255, 0, 0, 200);
    b.ChangeBitmapSat(11);
    // Pure red has lightness one half, so the channels are 127.5 plus and minus half the
    // saturation: 5.5 gives 133 and 122.
    EXPECT_EQ(b.Bits()[0], P(133, 122, 122, 200));
    b.Bits()[0] = P(255, 0, 0, 200);
    b.ChangeBitmapSat(-301);
    // 255 - 301 is -46, and 255 more gives 209. Half of that, 104.5, around 127.5 makes 232 and
    // 23.
    EXPECT_EQ(b.Bits()[0], P(232, 23, 23, 200));
    b.ChangeBitmapSat(0);
    EXPECT_EQ(b.Bits()[0], P(232, 23, 23, 200));

    b.Bits()[0] = P(255, 0, 0, 255);
    b.SetBitmapHue(85);   // a third of the circle: green
    EXPECT_EQ(b.Bits()[0], P(0, 255, 0, 255));
    // SetBitmapHue replaces the hue, while this adds to it: green at 85 plus 85 is 170, two thirds
    // of the circle and so blue.
    b.ChangeBitmapHue(85);
    EXPECT_EQ(b.Bits()[0], P(0, 0, 255, 255));
    b.ChangeBitmapHue(0);
    EXPECT_EQ(b.Bits()[0], P(0, 0, 255, 255));
    b.Bits()[0] = P(100, 100, 100, 255);
    b.SetBitmapHue(0);
    EXPECT_EQ(b.Bits()[0], P(100, 100, 100, 255)) << "a grey pixel stays grey";
}

TEST(SkinBitmap, FlipAndReflections)
{
    TbsBitmap b;
    b.SetSize(2, 4);
    CoordCode(b, 7);
    b.FlipVert();
    EXPECT_EQ(Px(b, 1, 0), CoordPixel(1, 3, 7));
    EXPECT_EQ(Px(b, 0, 3), CoordPixel(0, 0, 7));
    // Factors 1, 0.5, 0 and -0.5 after the flip; nearest(127.5) is 128.
    struct {
        // The expected alphas are 255 for row 0 and 128 for row 1, divided by 2, 3 and 4 and cut
        // off: 127 and 64, 85 and 42, 63 and 32. The negative factor of the last row stops at 0.
        void (TbsBitmap::*Fn)();
        int Alpha[4];
    } cases[] = {{&TbsBitmap::Reflection3, {127, 64, 0, 0}},
                 {&TbsBitmap::Reflection, {85, 42, 0, 0}},
                 {&TbsBitmap::Reflection2, {63, 32, 0, 0}}};
    for (auto& c : cases) {
        // A reflection flips the bitmap in place, so the pattern has to be laid again for each
        // case.
        CoordCode(b, 7);
        (b.*c.Fn)();
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(bsAlphaOf(Px(b, 1, y)), c.Alpha[y]) << "row " << y;
            // Only the alpha fades. The colours are those of the flipped row and are not scaled by
            // it.
            EXPECT_EQ(Px(b, 1, y) & 0xFFFFFF, CoordPixel(1, 3 - y, 7) & 0xFFFFFF);
        }
    }
}

TEST(SkinBitmap, DeclaredPrimitivesChangeNothing)
{
    TbsBitmap b;
    b.SetSize(5, 5);
    CoordCode(b, 3);
    // A copy of all 25 pixels is compared at the end, so a call that touched a single one would
    // fail.
    std::vector<TbsColor> before(b.Bits(), b.Bits() + 25);
    TRect r{0, 0, 5, 5};
    TPoint pts[3] = {{0, 0}, {4, 0}, {0, 4}};
    b.DrawBevel(r, 1, 2, 1);
    b.DrawEdge(r, 1, 2);
    b.DrawEllipse(r, 1);
    b.DrawFocusRect(r, 1);
    b.DrawLine(0, 0, 4, 4, 1);
    b.DrawPolygon(pts, 3, 1);
    b.DrawRect(r, 1);
    b.DrawRoundRect(r, 2, 1);
    b.FillEllipse(r, 1);
    b.FillGradientRect(r, 1, 2, true);
    b.FillHalftonePolygon(pts, 3, 1, 2);
    b.FillHalftoneRect(r, 1, 2);
    b.FillPolygon(pts, 3, 1);
    b.FillRadialGradientRect(r, 1, 2, TPoint{2, 2});
    b.FillRoundRect(r, 2, 1);
    b.MoveTo(1, 1);
    b.LineTo(3, 3, 1);
    EXPECT_EQ(b.DrawText("abc", 0, 0, 1), 0);
    EXPECT_EQ(b.DrawText("abc", r, 0), 0);
    EXPECT_EQ(b.DrawVerticalText("abc", r, true), 0);
    EXPECT_EQ(b.TextWidth("abc"), 0);
    EXPECT_EQ(b.TextHeight("abc"), 0);
    EXPECT_EQ(std::vector<TbsColor>(b.Bits(), b.Bits() + 25), before);
}

TEST(SkinBitmap, MergeDrawComposesOverTheOtherBitmapAndClipsPerAxis)
{
    TbsBitmap front, back;
    front.SetSize(3, 2);
    back.SetSize(4, 4);
    back.Clear(P(0, 0, 0, 255));
    front.Bits()[0] = P(9, 9, 9, 0);           // takes the back pixel
    front.Bits()[1] = P(255, 255, 255, 128);   // blends over it
    front.Bits()[2] = P(7, 7, 7, 255);         // stays
    front.Bits()[3] = front.Bits()[4] = front.Bits()[5] = P(1, 2, 3, 0);
    *back.GetPixelPtr(0, 0) = P(40, 50, 60, 255);
    // The rectangle is one row high, so the second row, indexes 3 to 5, keeps its alpha of 0 for
    // the checks further down.
    front.MergeDraw(back, 0, 0, TRect{0, 0, 3, 1});
    EXPECT_EQ(front.Bits()[0], P(40, 50, 60, 255));
    EXPECT_EQ(front.Bits()[1], bsKernels.BlendPixel(P(255, 255, 255, 128), P(0, 0, 0, 255)));
    EXPECT_EQ(front.Bits()[2], P(7, 7, 7, 255));
    // Placed at x = 2 the second back column would fall past the row's end: it is dropped, not wrapped
    // into the next row.
    *back.GetPixelPtr(1, 0) = P(90, 90, 90, 255);
    // Index 3 is the start of the second row. Its alpha of 0 would let the 90s in if the column
    // wrapped.
    front.MergeDraw(back, 2, 0, TRect{0, 0, 2, 1});
    EXPECT_EQ(front.Bits()[3], P(1, 2, 3, 0));
    // A negative source left moves the placement right by the same amount.
    front.Bits()[4] = P(1, 2, 3, 0);
    // The source starts at -1, so the back pixel (0, 0) lands at x = 1 in row 1, index 1 * 3 + 1 =
    // 4.
    front.MergeDraw(back, 0, 1, TRect{-1, 0, 1, 1});
    EXPECT_EQ(front.Bits()[4], P(40, 50, 60, 255));
}

// ---- kernels ----

TEST(SkinBitmap, BlendVariantsHaveTheirOwnNumbers)
{
    const TbsColor white128 = P(255, 255, 255, 128), black = P(0, 0, 0, 255);
    TbsColor d = black;
    BlendRowPlain(&white128, &d, 1);
    EXPECT_EQ(d, P(127, 127, 127, 255));
    d = black;
    BlendRowMMX(&white128, &d, 1);
    // This variant treats alpha like a colour: (128 * 128 + 255 * 128) div 256 is 191, while the
    // plain one ends at 255. The colours agree, 255 * 128 div 256 = 127.
    EXPECT_EQ(d, P(127, 127, 127, 191));
    for (auto row : {BlendRowPlain, BlendRowMMX}) {
        // Both row versions keep the target where alpha is 0 and copy the source exactly where it
        // is 255. A count of 0 must touch nothing.
        TbsColor s[2] = {P(1, 2, 3, 0), P(4, 5, 6, 255)}, t[2] = {P(9, 9, 9, 9), P(9, 9, 9, 9)};
        row(s, t, 2);
        EXPECT_EQ(t[0], P(9, 9, 9, 9));
        EXPECT_EQ(t[1], P(4, 5, 6, 255));
        row(s, t, 0);
    }
    EXPECT_EQ(BlendPixelPlain(P(4, 5, 6, 255), black), P(4, 5, 6, 255));
    EXPECT_EQ(BlendPixelPlain(P(4, 5, 6, 0), P(1, 1, 1, 1)), P(1, 1, 1, 1));
    // The multimedia pixel blend applies its formula at 255 too: (F·255 + B) div 256.
    EXPECT_EQ(BlendPixelMMX(P(200, 100, 0, 255), P(255, 255, 255, 255)), P(200, 100, 0, 255));
    // Over zeros, 100 * 255 div 256 is 99 and the alpha, 255 * 255 div 256, is 254. An opaque
    // pixel therefore does not always come through unchanged here, as it does in the row versions.
    EXPECT_EQ(BlendPixelMMX(P(100, 0, 0, 255), P(0, 0, 0, 0)), P(99, 0, 0, 254));
    EXPECT_EQ(BlendPixelMMX(P(100, 50, 25, 0), P(1, 2, 3, 4)), P(1, 2, 3, 4));
    EXPECT_EQ(bsKernels.BlendRow, HasMMX() ? BlendRowMMX : BlendRowPlain);
}

TEST(SkinBitmap, RowKernels)
{
    // The key is given with two different alphas and is skipped both times, so the comparison
    // ignores alpha. The last pixel is one off in blue and gets copied. Copied pixels become
    // opaque.
    TbsColor src[4] = {bsTransparentKey, bsTransparentKey | 0xFF000000u, P(1, 2, 3, 0), P(127, 0, 126, 9)};
    TbsColor dst[4] = {1, 2, 3, 4};
    bsKernels.TransparentRow(src, dst, 4);
    EXPECT_EQ(dst[0], 1u);
    EXPECT_EQ(dst[1], 2u);
    EXPECT_EQ(dst[2], P(1, 2, 3, 255));
    EXPECT_EQ(dst[3], P(127, 0, 126, 255));

    TbsColor row[6] = {1, 2, 3, 4, 5, 6};
    bsKernels.CopyRow(row, row + 1, 3);   // forwards over itself: the first pixel runs on
    // A copy that guarded against overlap would give 1, 1, 2, 3. The kernel must run upwards pixel
    // by pixel to get this result.
    EXPECT_EQ(std::vector<TbsColor>(row, row + 6), (std::vector<TbsColor>{1, 1, 1, 1, 5, 6}));
    bsKernels.CopyRow(row + 4, row, 2);
    EXPECT_EQ(row[0], 5u);
    EXPECT_EQ(row[1], 6u);

    TbsColor buf[12] = {};
    // The four numbers after the row length are left, top, right and bottom, with the last column
    // and row included: columns 1 to 2 and rows 0 to 1 are filled. SetAlphaRect counts the same
    // way, and the two overlap at index 6.
    bsKernels.FillRectPixels(buf, 4, 1, 0, 2, 1, 7);
    bsKernels.SetAlphaRect(buf, 4, 2, 1, 3, 2, 0xAB);
    const TbsColor want[12] = {0, 7, 7, 0, 0, 7, 0xAB000007, 0xAB000000, 0, 0, 0xAB000000, 0xAB000000};
    EXPECT_EQ(std::memcmp(buf, want, sizeof buf), 0);
    // Right is less than left, which is how a rectangle without pixels looks when the edges are
    // included.
    bsKernels.FillRectPixels(buf, 4, 2, 0, 1, 0, 9);
    EXPECT_EQ(buf[1], 7u) << "a rectangle without pixels changes nothing";
    // The first pixel matches the key in spite of its alpha and loses only that alpha. The second
    // is one off in blue and stays.
    TbsColor keyed[2] = {P(127, 0, 127, 255), P(127, 0, 128, 255)};
    bsKernels.ClearKeyColorAlpha(keyed, 2, bsTransparentKey);
    EXPECT_EQ(keyed[0], P(127, 0, 127, 0));
    EXPECT_EQ(keyed[1], P(127, 0, 128, 255));
}

// ---- drawing into a bitmap ----

TEST(SkinBitmap, DrawIntoABitmapClipsAndTestsTheSourcePart)
{
    TbsBitmap src, dst;
    src.SetSize(6, 4);
    CoordCode(src, 1);
    dst.SetSize(5, 5);
    src.Draw(&dst, 3, 2);   // unscaled, cut at the target's edges
    EXPECT_EQ(Px(dst, 3, 2), CoordPixel(0, 0, 1));
    EXPECT_EQ(Px(dst, 4, 4), CoordPixel(1, 2, 1));
    EXPECT_EQ(Px(dst, 2, 2), 0u);
    dst.Clear(0);
    // Two columns and one row of the part fall off the target, so (0, 0) shows source column 1 + 2
    // = 3 and row 1 + 1 = 2. Only one column is left to draw.
    src.Draw(&dst, -2, -1, TRect{1, 1, 4, 4});
    EXPECT_EQ(Px(dst, 0, 0), CoordPixel(3, 2, 1));
    EXPECT_EQ(Px(dst, 1, 0), 0u);
    dst.Clear(0);
    // The target side is clipped, but a source part that reaches outside the source is not: the
    // whole draw is dropped. The same goes for the next three calls.
    src.Draw(&dst, TRect{0, 0, 5, 5}, TRect{4, 0, 7, 2});   // reaches past the source's right edge
    src.Draw(&dst, TRect{0, 0, 5, 5}, TRect{-1, 0, 2, 2});
    src.Draw(&dst, TRect{5, 0, 0, 5}, TRect{0, 0, 2, 2});   // inverted destination
    src.Draw(&dst, TRect{0, 0, 5, 5}, TRect{2, 2, 2, 3});   // empty source part
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(dst.Bits()[i], 0u);
    // Huge rectangles clip in 64-bit arithmetic.
    src.Draw(&dst, TRect{INT32_MIN + 1, INT32_MIN + 1, INT32_MAX, INT32_MAX}, TRect{0, 0, 6, 4});
    // Target pixel (0, 0) lies in the middle of the huge rectangle. Half of the way from column 0
    // to 5 is 2.5 and from row 0 to 3 is 1.5, both cut off, which gives (2, 1).
    EXPECT_EQ(Px(dst, 0, 0), CoordPixel(2, 1, 1));
}

TEST(SkinBitmap, ScaledDrawUsesTheTruncatedSinglePrecisionRatio)
{
    TbsBitmap src, dst;
    src.SetSize(3, 2);
    CoordCode(src, 0);
    dst.SetSize(5, 1);
    src.Draw(&dst, TRect{0, 0, 5, 1}, TRect{0, 0, 3, 2});
    std::vector<int> cols;
    // CoordCode leaves the source column in the red byte, so the shift by 16 tells which column
    // was drawn.
    for (int x = 0; x < 5; ++x)
        cols.push_back(int((Px(dst, x, 0) >> 16) & 0xFF));
    // First maps to first and last to last, a ratio of (3 - 1) / (5 - 1) = 0.5. The columns come
    // to 0, 0.5, 1, 1.5 and 2 before they are cut off.
    EXPECT_EQ(cols, (std::vector<int>{0, 0, 1, 1, 2}));
    EXPECT_EQ((Px(dst, 0, 0) >> 8) & 0xFF, 0u) << "a 1-high target takes the row (top + bottom - 1) div 2";
    // A 2-wide part squeezed to one column takes the left one.
    src.Draw(&dst, TRect{0, 0, 1, 1}, TRect{1, 0, 3, 1});
    EXPECT_EQ((Px(dst, 0, 0) >> 16) & 0xFF, 1u);
    // Clipped on the left, the mapping still counts from DstRect's own left.
    dst.Clear(0);
    src.Draw(&dst, TRect{-2, 0, 3, 1}, TRect{0, 0, 3, 1});
    // Target column 0 is 2 columns into the rectangle, and 2 * 0.5 = 1. Counting from the clipped
    // edge would give 0.
    EXPECT_EQ((Px(dst, 0, 0) >> 16) & 0xFF, 1u);
    EXPECT_EQ((Px(dst, 2, 0) >> 16) & 0xFF, 2u);
}

TEST(SkinBitmap, DrawPathsFollowTheDrawnBitmapsFlags)
{
    TbsBitmap src, dst;
    src.SetSize(3, 1);
    src.Bits()[0] = P(255, 255, 255, 128);
    src.Bits()[1] = bsTransparentKey | 0x55000000u;
    src.Bits()[2] = P(1, 2, 3, 4);
    dst.SetSize(3, 1);
    // Repaints the target and sets both flags on each call, so no result depends on the call
    // before.
    auto draw = [&](bool alpha, bool transparent) {
        dst.Clear(P(0, 0, 0, 255));
        src.SetAlphaBlend(alpha);
        src.SetTransparent(transparent);
        src.Draw(&dst, 0, 0);
        return std::vector<TbsColor>(dst.Bits(), dst.Bits() + 3);
    };
    EXPECT_EQ(draw(false, false), (std::vector<TbsColor>{src.Bits()[0], src.Bits()[1], src.Bits()[2]}));
    // The key pixel is left out although it carries an alpha of 0x55, and the others are stored as
    // opaque instead of with their own alpha.
    EXPECT_EQ(draw(false, true), (std::vector<TbsColor>{P(255, 255, 255, 255), P(0, 0, 0, 255), P(1, 2, 3, 255)}));
    const std::vector<TbsColor> blended = draw(true, true);   // AlphaBlend wins over Transparent
    EXPECT_EQ(blended[0], bsKernels.BlendPixel(P(255, 255, 255, 128), P(0, 0, 0, 255)));
    EXPECT_EQ(blended[2], bsKernels.BlendPixel(P(1, 2, 3, 4), P(0, 0, 0, 255)));
}

// ---- drawing onto device contexts ----

TEST(SkinBitmap, DrawOnABitmapsCanvasGoesIntoItsPixelsThroughTheMappingAndClip)
{
    TbsBitmap src, dst;
    src.SetSize(2, 2);
    src.Clear(P(255, 255, 255, 128));
    src.SetAlphaBlend(true);
    dst.SetSize(6, 6);
    dst.Clear(P(0, 0, 0, 255));
    // Device position is logical position minus this origin, so logical (0, 0) lands on device (1,
    // 2). It has to be set before the clip, whose numbers are logical too.
    SetWindowOrgEx(dst.DC(), -1, -2, nullptr);
    IntersectClipRect(dst.DC(), 0, 0, 1, 10);   // logical columns 0 only: device column 1
    src.Draw(dst.Canvas(), 0, 0);
    const TbsColor blended = bsKernels.BlendPixel(P(255, 255, 255, 128), P(0, 0, 0, 255));
    EXPECT_EQ(Px(dst, 1, 2), blended);
    EXPECT_EQ(Px(dst, 1, 3), blended);
    EXPECT_EQ(Px(dst, 2, 2), P(0, 0, 0, 255)) << "outside the clip";
    EXPECT_EQ(Px(dst, 0, 0), P(0, 0, 0, 255));
}

TEST(SkinBitmap, DrawOntoAForeignDC)
{
    TDibDC dc(4, 3, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            dc.At(x, y) = P(0, 0, 0, 255);
    TbsBitmap src;
    src.SetSize(2, 1);
    src.Bits()[0] = P(255, 255, 255, 128);
    src.Bits()[1] = bsTransparentKey;
    // Opaque: a plain stretch; alpha: read, blended, written back; transparent: the key colour left out.
    src.Draw(dc.DC, TRect{0, 0, 4, 1});
    // Two source pixels fill four columns, two each, and are copied raw: alpha 128 and the key
    // colour arrive as they are.
    EXPECT_EQ(dc.At(0, 0), P(255, 255, 255, 128));
    EXPECT_EQ(dc.At(3, 0), bsTransparentKey);
    src.SetAlphaBlend(true);
    src.Draw(dc.DC, 0, 1);
    EXPECT_EQ(dc.At(0, 1), bsKernels.BlendPixel(P(255, 255, 255, 128), P(0, 0, 0, 255)));
    // Transparent is off here, so the key colour has no special meaning; the target shows because
    // that pixel's alpha is 0.
    EXPECT_EQ(dc.At(1, 1), P(0, 0, 0, 255));
    src.SetAlphaBlend(false);
    src.SetTransparent(true);
    // msimg32 is the Windows library with the transparent blit. The draw after this check has to
    // get its result without it.
    EXPECT_FALSE(IsMsImg32Loaded());
    src.Draw(dc.DC, 2, 2);
    EXPECT_EQ(dc.At(2, 2), P(255, 255, 255, 255));
    EXPECT_EQ(dc.At(3, 2), P(0, 0, 0, 255));
}

TEST(SkinBitmap, TileLaysWholeTilesFromTheCornerAndCutsTheLastOnes)
{
    TbsBitmap src, dst;
    src.SetSize(10, 10);
    CoordCode(src, 5);
    std::vector<TRect> tiles;
    const int n = ForEachTile(TRect{0, 0, 25, 12}, TRect{0, 0, 10, 10}, TRect{0, 0, 25, 12},
                              [&](const TRect& t, const TRect& s) {
                                  tiles.push_back(t);
                                  EXPECT_EQ(s.Left, 0);
                                  EXPECT_EQ(s.Width(), t.Width());
                              });
    // Three columns by two rows. They come column by column, from top to bottom, so index 2 is the
    // top of the second column. The last one is cut to 5 x 2, and its source part is narrowed to
    // match.
    EXPECT_EQ(n, 6);
    EXPECT_EQ(tiles[2], (TRect{10, 0, 20, 10}));
    EXPECT_EQ(tiles[5], (TRect{20, 10, 25, 12}));
    // A source part of no width gives no tiles; it must be caught before anything is divided by
    // that width.
    EXPECT_EQ(ForEachTile(TRect{0, 0, 25, 12}, TRect{3, 3, 3, 9}, TRect{0, 0, 99, 99}, [](auto&, auto&) {}), 0);

    dst.SetSize(30, 14);
    src.Tile(&dst, TRect{2, 1, 27, 13}, TRect{0, 0, 10, 10});
    EXPECT_EQ(Px(dst, 2, 1), CoordPixel(0, 0, 5));
    // The pixel is (24, 11) from the corner of the tiled area, and the remainders by 10 are 4 and
    // 1. Column 27 is the right edge and no longer belongs to the area.
    EXPECT_EQ(Px(dst, 26, 12), CoordPixel(4, 1, 5));
    EXPECT_EQ(Px(dst, 27, 12), 0u);
    // Tiles far outside the target are skipped without visiting each of them.
    dst.Clear(0);
    src.Tile(&dst, TRect{-(1 << 30), 0, 1 << 30, 3}, TRect{0, 0, 1, 1});
    EXPECT_EQ(Px(dst, 29, 2), CoordPixel(0, 0, 5));

    // TileClip draws the tiles meeting the clip, each whole.
    dst.Clear(0);
    // The clip is the single pixel (12, 3). It meets only the tile from (10, 0) to (20, 10), which
    // is drawn in full, well past the clip.
    src.TileClip(&dst, TRect{0, 0, 25, 12}, TRect{12, 3, 13, 4}, TRect{0, 0, 10, 10});
    EXPECT_EQ(Px(dst, 10, 0), CoordPixel(0, 0, 5));
    EXPECT_EQ(Px(dst, 19, 9), CoordPixel(9, 9, 5));
    EXPECT_EQ(Px(dst, 9, 0), 0u);
    EXPECT_EQ(Px(dst, 10, 10), 0u);
    // An empty clip means no clipping: the corner tile, left out a moment ago, is drawn now.
    src.TileClip(&dst, TRect{0, 0, 25, 12}, TRect{}, TRect{0, 0, 10, 10});
    EXPECT_EQ(Px(dst, 24, 11), CoordPixel(4, 1, 5));
}

TEST(SkinBitmap, TileIntoABottomUpDIBSectionRoundsItsIndexesHalfToEven)
{
    // Scaled drawing into a bottom-up DIB found in the DC maps 3 columns to 5 as 0, 0, 1, 2, 2.
    TbsBitmap src;
    src.SetSize(3, 1);
    CoordCode(src, 2);
    TDibDC up(5, 2, true);
    int w, h, bpp;
    // The pointer is the start of the section's memory, which in a bottom-up one is the bottom
    // row. Size and depth come back through the other arguments.
    EXPECT_EQ(static_cast<void*>(bsDrawRoutines.GetDCBitmapBits(up.DC, w, h, bpp)), static_cast<void*>(up.Bits));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(bpp, 32);
    bsDrawRoutines.StretchToDIBOpaque(up.Bits, TRect{0, 0, 5, 1}, TRect{0, 0, 5, 2}, TRect{0, 0, 3, 1}, src, 2, 5);
    std::vector<int> cols;
    for (int x = 0; x < 5; ++x)
        cols.push_back(int((up.At(x, 0) >> 16) & 0xFF));
    // The unrounded columns are 0, 0.5, 1, 1.5 and 2. Half to even turns 0.5 into 0 and 1.5 into
    // 2, where drawing into a TbsBitmap cuts 1.5 down to 1.
    EXPECT_EQ(cols, (std::vector<int>{0, 0, 1, 2, 2}));
    EXPECT_EQ(up.At(0, 1), 0u) << "row 0 is the top row of the bottom-up picture";

    // Tile onto the DC takes the DIB path, through the DC's origin.
    TbsBitmap tile;
    tile.SetSize(2, 2);
    CoordCode(tile, 9);
    TDibDC dib(5, 5, true);
    // Moves logical (0, 0) to device (1, 1), so the 3 x 3 area covers device columns and rows 1 to
    // 3.
    SetViewportOrgEx(dib.DC, 1, 1, nullptr);
    tile.Tile(dib.DC, TRect{0, 0, 3, 3}, TRect{0, 0, 2, 2});
    EXPECT_EQ(dib.At(1, 1), CoordPixel(0, 0, 9));
    // Two pixels on from the corner the 2 x 2 tile starts again, so its first pixel shows here
    // too.
    EXPECT_EQ(dib.At(3, 3), CoordPixel(0, 0, 9));
    EXPECT_EQ(dib.At(4, 4), 0u);
    EXPECT_EQ(dib.At(0, 0), 0u);
    HDC fresh = CreateCompatibleDC(0);
    // Nothing has been selected into this DC. The depth must still be filled in, as it tells a
    // caller that there are no 32-bit pixels to write to.
    bsDrawRoutines.GetDCBitmapBits(fresh, w, h, bpp);
    EXPECT_EQ(bpp, 1) << "a new memory DC holds the 1 x 1 monochrome bitmap";
    DeleteDC(fresh);
}
