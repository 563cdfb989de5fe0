#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "GdiInternal.h"
#include "GfxTestUtil.h"

namespace {

// The source column read by each destination column of row 0 (R of a coordinate-coded source).
std::vector<int> Columns(TTestDC& d, int x0, int n)
{
    std::vector<int> out;
    for (int x = x0; x < x0 + n; ++x)
        out.push_back(int((d.Px(x, 0) >> 16) & 0xFF));
    return out;
}

TEST(GfxBlit, StretchMappingAndMirroring)
{
    struct Case {
        int sw, w, dx;
        std::vector<int> cols;
    } cases[] = {
        {3, 5, 0, {0, 0, 1, 1, 2}},
        {5, 3, 0, {0, 1, 3}},
        {3, -5, 5, {2, 1, 1, 0, 0}},
        {-3, 5, 0, {2, 1, 1, 0, 0}},   // source extent negative: from sx-3 to sx, mirrored
        {4, 4, 0, {0, 1, 2, 3}},
        {3, -3, 3, {2, 1, 0}},         // unscaled, mirrored either way
        {-3, 3, 0, {2, 1, 0}},
        {7, 2, 0, {0, 3}},
        {1, 4, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TTestDC src(8, 1), dst(8, 1);
        src.CoordCode(7);
        dst.Fill(0);
        int sx = c.sw < 0 ? 3 : 0;
        ASSERT_TRUE(StretchBlt(dst.DC, c.dx, 0, c.w, 1, src.DC, sx, 0, c.sw, 1, SRCCOPY));
        int left = std::min(c.dx, c.dx + c.w);
        EXPECT_EQ(Columns(dst, left, int(c.cols.size())), c.cols) << "sw=" << c.sw << " w=" << c.w;
    }
}

TEST(GfxBlit, ColumnsOffTheSourceStayAtEitherEndOfMirroredAndScaledCopies)
{
    // 255 marks a destination column left as it was.
    struct Case {
        int sx, sw, w, dx;
        std::vector<int> cols;
    } cases[] = {
        {3, -5, 5, 0, {2, 1, 0, 255, 255, 255, 255, 255}},        // mirrored, source from column -2
        {6, 4, -4, 4, {255, 255, 7, 6, 255, 255, 255, 255}},      // mirrored, source past column 7
        {6, 4, -6, 6, {255, 255, 255, 7, 6, 6, 255, 255}},        // mirrored and enlarged
        {-2, 4, 8, 0, {255, 255, 255, 255, 0, 0, 1, 1}},          // enlarged, source from column -2
        {5, 6, 4, 0, {5, 6, 255, 255, 255, 255, 255, 255}},       // reduced, source past column 7
    };
    for (const Case& c : cases) {
        TTestDC src(8, 1), dst(8, 1);
        src.CoordCode(7);
        dst.Fill(0x00FF0000);
        ASSERT_TRUE(StretchBlt(dst.DC, c.dx, 0, c.w, 1, src.DC, c.sx, 0, c.sw, 1, SRCCOPY));
        EXPECT_EQ(Columns(dst, 0, 8), c.cols) << "sx=" << c.sx << " sw=" << c.sw << " w=" << c.w;
    }
}

TEST(GfxBlit, VerticalMappingAndHalftoneUseTheSameRule)
{
    for (int mode : {BLACKONWHITE, COLORONCOLOR, HALFTONE}) {
        TTestDC src(1, 3), dst(1, 5);
        src.CoordCode(1);
        SetStretchBltMode(dst.DC, mode);
        ASSERT_TRUE(StretchBlt(dst.DC, 0, 5, 1, -5, src.DC, 0, 0, 1, 3, SRCCOPY));
        std::vector<int> rows;
        for (int y = 0; y < 5; ++y)
            rows.push_back(int((dst.Px(0, y) >> 8) & 0xFF));
        EXPECT_EQ(rows, (std::vector<int>{2, 1, 1, 0, 0}));
    }
}

TEST(GfxBlit, ClippingIsSilentAtSourceDestinationAndClip)
{
    TTestDC src(4, 4), dst(6, 6), big(8, 8);
    src.CoordCode(9);
    big.CoordCode(9);
    dst.Fill(0x11223344);
    // Source rectangle hanging off the source's left and top: those destination pixels stay unchanged.
    ASSERT_TRUE(BitBlt(dst.DC, 0, 0, 4, 4, src.DC, -2, -1, SRCCOPY));
    EXPECT_EQ(dst.Px(0, 0), 0x11223344u);
    EXPECT_EQ(dst.Px(1, 3), 0x11223344u);
    EXPECT_EQ(dst.Px(2, 1), 0xFF000009u);          // source (0, 0)
    EXPECT_EQ(dst.Px(3, 3), 0xFF010209u);          // source (1, 2)
    EXPECT_EQ(dst.Px(2, 0), 0x11223344u);
    // Destination outside the surface and a clip rectangle.
    dst.Fill(0);
    IntersectClipRect(dst.DC, 1, 1, 3, 3);
    ASSERT_TRUE(BitBlt(dst.DC, -2, -2, 10, 10, big.DC, 0, 0, SRCCOPY));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            bool in = x >= 1 && x < 3 && y >= 1 && y < 3;
            uint32_t want = in ? (0xFF000009u | uint32_t(x + 2) << 16 | uint32_t(y + 2) << 8) : 0u;
            EXPECT_EQ(dst.Px(x, y), want) << x << "," << y;
        }
}

TEST(GfxBlit, OriginsMoveSourceAndDestination)
{
    TTestDC src(4, 4), dst(4, 4);
    src.CoordCode(0);
    dst.Fill(0);
    SetWindowOrgEx(src.DC, 1, 1, nullptr);         // logical (1, 1) is source pixel (0, 0)
    SetViewportOrgEx(dst.DC, 2, 0, nullptr);       // logical (0, 0) is destination pixel (2, 0)
    ASSERT_TRUE(BitBlt(dst.DC, 0, 0, 1, 1, src.DC, 2, 3, SRCCOPY));
    EXPECT_EQ(dst.Px(2, 0), 0xFF010200u);
}

TEST(GfxBlit, RasterOperationsTable)
{
    const uint32_t S = 0x00F0CC33, D = 0x0055AAFF, P = 0x000F0F0F;   // pixels 0x00RRGGBB
    struct Case {
        DWORD rop;
        uint32_t want;
    } cases[] = {
        {SRCCOPY, S}, {SRCPAINT, S | D}, {SRCAND, S & D}, {SRCINVERT, S ^ D}, {SRCERASE, S & ~D & 0xFFFFFF},
        {NOTSRCCOPY, ~S & 0xFFFFFF}, {MERGEPAINT, (~S | D) & 0xFFFFFF}, {PATCOPY, P}, {PATINVERT, P ^ D},
        {DSTINVERT, ~D & 0xFFFFFF}, {BLACKNESS, 0}, {WHITENESS, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        TTestDC src(1, 1), dst(1, 1);
        src.Fill(0x80000000u | S);
        dst.Fill(0x40000000u | D);
        HBRUSH brush = CreateSolidBrush(PixelToColorRef(P));
        HGDIOBJ old = SelectObject(dst.DC, brush);
        ASSERT_TRUE(BitBlt(dst.DC, 0, 0, 1, 1, src.DC, 0, 0, c.rop)) << std::hex << c.rop;
        // The alpha byte: only a 32->32 copy keeps the source's; every other operation writes 0.
        uint32_t alpha = c.rop == SRCCOPY ? 0x80000000u : 0;
        EXPECT_EQ(dst.Px(0, 0), alpha | c.want) << std::hex << c.rop;
        SelectObject(dst.DC, old);
        DeleteObject(brush);
    }
    TTestDC src(1, 1), dst(1, 1);
    dst.Fill(0x123456);
    EXPECT_FALSE(BitBlt(dst.DC, 0, 0, 1, 1, src.DC, 0, 0, 0x00AA0029));   // a valid code, not offered
    EXPECT_FALSE(BitBlt(dst.DC, 0, 0, 0, 1, src.DC, 0, 0, SRCCOPY));
    EXPECT_FALSE(StretchBlt(dst.DC, 0, 0, 1, 1, src.DC, 0, 0, 0, 1, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst.DC, 0, 0, 1, 1, 0x20100001, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst.Bitmap, 0, 0, 1, 1, src.DC, 0, 0, SRCCOPY));   // a bitmap is not a DC
    EXPECT_EQ(dst.Px(0, 0), 0x123456u);
}

TEST(GfxBlit, DepthConversions)
{
    // 1 bpp to colour: 0 bits take the destination's text colour, 1 bits its background colour.
    TTestDC mono(2, 1, 1, true, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
    static_cast<uint8_t*>(mono.Bits)[0] = 0x40;   // pixel 0 = 0, pixel 1 = 1
    TTestDC dst(2, 1);
    SetTextColor(dst.DC, RGB(1, 2, 3));
    SetBkColor(dst.DC, RGB(4, 5, 6));
    ASSERT_TRUE(BitBlt(dst.DC, 0, 0, 2, 1, mono.DC, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.Px(0, 0), 0x00010203u);
    EXPECT_EQ(dst.Px(1, 0), 0x00040506u);

    // Colour to 1 bpp: the source's background colour becomes 1, everything else 0.
    TTestDC colour(3, 1), mask(3, 1, 1, true, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
    auto s = colour.Surface();
    reinterpret_cast<uint32_t*>(s->ScanLine(0))[0] = 0xFF00FF;
    reinterpret_cast<uint32_t*>(s->ScanLine(0))[1] = 0x123456;
    reinterpret_cast<uint32_t*>(s->ScanLine(0))[2] = 0xFFFF00FF;   // alpha is not compared
    SetBkColor(colour.DC, RGB(255, 0, 255));
    ASSERT_TRUE(BitBlt(mask.DC, 0, 0, 3, 1, colour.DC, 0, 0, SRCCOPY));
    EXPECT_EQ(mask.Surface()->GetIndex(0, 0), 1u);
    EXPECT_EQ(mask.Surface()->GetIndex(1, 0), 0u);
    EXPECT_EQ(mask.Surface()->GetIndex(2, 0), 1u);

    // 8 bpp through the palette; 24 -> 32 gives alpha 0; 32 -> 24 drops alpha.
    TTestDC pal(2, 1, 8, false, {RGBQUAD{10, 20, 30, 0}, RGBQUAD{40, 50, 60, 0}});
    static_cast<uint8_t*>(pal.Bits)[1] = 1;
    TTestDC d32(2, 1);
    d32.Fill(0xFFFFFFFF);
    ASSERT_TRUE(BitBlt(d32.DC, 0, 0, 2, 1, pal.DC, 0, 0, SRCCOPY));
    EXPECT_EQ(d32.Px(0, 0), 0x001E140Au);
    EXPECT_EQ(d32.Px(1, 0), 0x003C3228u);
    TTestDC d24(2, 1, 24);
    d32.Fill(0x80A1B2C3);
    ASSERT_TRUE(BitBlt(d24.DC, 0, 0, 2, 1, d32.DC, 0, 0, SRCCOPY));
    EXPECT_EQ(d24.Px(1, 0), 0x00A1B2C3u);
    d32.Fill(0xFFFFFFFF);
    ASSERT_TRUE(BitBlt(d32.DC, 0, 0, 2, 1, d24.DC, 0, 0, SRCCOPY));
    EXPECT_EQ(d32.Px(0, 0), 0x00A1B2C3u);
}

// Stretched and unscaled copies from 24- and 32-bit sources, under a clip of two boxes and with the source
// hanging off one side, each pixel against the one mapping rule (rows repeated by a stretch included).
TEST(GfxBlit, CopiesFollowTheMappingUnderClipsFromEveryColourDepth)
{
    struct Case {
        int w, h, sx, sw, sh, sy = 0;
    } cases[] = {
        {7, 5, 0, 7, 5},     // unscaled: 24-bit rows widened in groups of four and a tail of three
        {9, 11, 0, 4, 3},    // enlarged: rows repeat
        {5, 4, 0, 9, 8},     // reduced
        {8, 9, 3, 9, 2},     // source columns 7 and 8 lie off the 9-wide source: those pixels stay
        {7, 5, -2, 7, 5, -1},   // unscaled, starting left of and above the source: those pixels stay
        {11, 9, 0, 3, 3},    // enlarged nearly fourfold: runs of one source column, cut by the clip boxes
        {11, 4, 6, 2, 4, 6}, // enlarged columns from source columns 6 and 7, unscaled rows of which 8, 9 lie off
        {10, 6, -3, 5, 6, 4},   // enlarged columns partly left of the source, unscaled rows partly below it
    };
    for (int bpp : {24, 32})
        for (const Case& c : cases) {
            TTestDC src(9, 8, bpp), dst(12, 12);
            auto ss = src.Surface();
            auto code = [](int x, int y) { return 0x80000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x5A; };
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 9; ++x) {
                    uint8_t* p = ss->ScanLine(y) + x * (bpp / 8);
                    const uint32_t v = code(x, y);
                    std::memcpy(p, &v, size_t(bpp / 8));
                }
            auto ds = dst.Surface();
            const auto old = [](int x, int y) { return 0x11000000u | uint32_t(x) << 8 | uint32_t(y); };
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x)
                    reinterpret_cast<uint32_t*>(ds->ScanLine(y))[x] = old(x, y);
            HRGN clip = CreateRectRgn(0, 0, 12, 3);
            HRGN lower = CreateRectRgn(2, 5, 9, 12);
            CombineRgn(clip, clip, lower, RGN_OR);
            SelectClipRgn(dst.DC, clip);
            ASSERT_TRUE(StretchBlt(dst.DC, 1, 1, c.w, c.h, src.DC, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) {
                    const bool clipped = !((y < 3) || (y >= 5 && x >= 2 && x < 9));
                    const int i = x - 1, j = y - 1;
                    uint32_t want = old(x, y);
                    if (!clipped && i >= 0 && i < c.w && j >= 0 && j < c.h) {
                        const int sc = c.sx + StretchMap(i, c.w, c.sw), sr = c.sy + StretchMap(j, c.h, c.sh);
                        if (sc >= 0 && sc < 9 && sr >= 0 && sr < 8)
                            want = bpp == 32 ? code(sc, sr) : code(sc, sr) & 0xFFFFFF;
                    }
                    EXPECT_EQ(dst.Px(x, y), want) << "bpp " << bpp << " w " << c.w << " h " << c.h << " sx " << c.sx << " at " << x << "," << y;
                }
            DeleteObject(clip);
            DeleteObject(lower);
        }
}

TEST(GfxBlit, StretchedRowsFollowTheMappingAtEveryRatio)
{
    // A 40-column row stretched onto 37 columns from every source width, both depths, under a clip that
    // leaves one column out, starting inside the source or with columns off either end: enlarged rows
    // repeat source columns over runs, reduced ones skip columns, columns without a source stay.
    for (int bpp : {24, 32})
        for (int sx : {0, -6, 9})
            for (int sw = 1; sw <= 40; ++sw) {
                TTestDC src(40, 2, bpp), dst(40, 2);
                auto ss = src.Surface();
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 40; ++x) {
                        const uint32_t v = 0x80000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x33;
                        std::memcpy(ss->ScanLine(y) + x * (bpp / 8), &v, size_t(bpp / 8));
                    }
                dst.Fill(0x01020304);
                HRGN clip = CreateRectRgn(0, 0, 39, 2);
                SelectClipRgn(dst.DC, clip);
                ASSERT_TRUE(StretchBlt(dst.DC, 2, 0, 37, 2, src.DC, sx, 0, sw, 2, SRCCOPY));
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 40; ++x) {
                        uint32_t want = 0x01020304;
                        const int sc = sx + StretchMap(x - 2, 37, sw);
                        if (x >= 2 && x < 39 && sc >= 0 && sc < 40) {
                            want = uint32_t(sc) << 16 | uint32_t(y) << 8 | 0x33;
                            if (bpp == 32)
                                want |= 0x80000000u;
                        }
                        ASSERT_EQ(dst.Px(x, y), want)
                            << "bpp " << bpp << " sx " << sx << " sw " << sw << " at " << x << "," << y;
                    }
                DeleteObject(clip);
            }
}

TEST(GfxBlit, WidenBgr24MatchesThePortableFormAtEveryLengthAndOffset)
{
    // Each row sits at the very end of its own allocation, so a read past the last pixel is caught by the
    // address sanitizer; the output is guarded on both sides.
    for (int offset : {0, 1, 2, 3, 5}) {
        for (int n = 0; n <= 70; ++n) {
            std::vector<uint8_t> bytes(size_t(offset) + 3 * size_t(n));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i * 37 + 11 + offset);
            const uint8_t* p = bytes.data() + offset;
            std::vector<uint32_t> fast(size_t(n) + 2, 0xDEADBEEFu), plain(size_t(n) + 2, 0xDEADBEEFu);
            WidenBgr24(p, n, fast.data() + 1);
            WidenBgr24Portable(p, n, plain.data() + 1);
            std::vector<uint32_t> want(size_t(n) + 2, 0xDEADBEEFu);
            for (int i = 0; i < n; ++i)
                want[size_t(i) + 1] = uint32_t(p[3 * i]) | uint32_t(p[3 * i + 1]) << 8 | uint32_t(p[3 * i + 2]) << 16;
            EXPECT_EQ(fast, want) << "n " << n << " offset " << offset;
            EXPECT_EQ(plain, want) << "n " << n << " offset " << offset;
        }
    }
}

TEST(GfxBlit, WidenBgr24RowsStepsEitherWayThroughBothSides)
{
    // Three rows, the source rows 3n + 2 bytes apart and ending its allocation, the output walked upwards.
    for (int n : {0, 1, 5, 6, 7, 16, 21, 33}) {
        const size_t srcStride = 3 * size_t(n) + 2, outStride = size_t(n) + 1;
        std::vector<uint8_t> bytes(2 * srcStride + 3 * size_t(n));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 53 + 7);
        std::vector<uint32_t> got(3 * outStride, 0xDEADBEEFu), want(3 * outStride, 0xDEADBEEFu);
        WidenBgr24Rows(bytes.data(), ptrdiff_t(srcStride), n, got.data() + 2 * outStride, -ptrdiff_t(4 * outStride), 3);
        for (size_t k = 0; k < 3; ++k)
            WidenBgr24Portable(bytes.data() + k * srcStride, n, want.data() + (2 - k) * outStride);
        EXPECT_EQ(got, want) << "n " << n;
    }
}

TEST(GfxBlit, CopyWithinOneSurfaceOverlaps)
{
    TTestDC d(6, 1);
    d.CoordCode(0);
    ASSERT_TRUE(BitBlt(d.DC, 1, 0, 5, 1, d.DC, 0, 0, SRCCOPY));
    EXPECT_EQ(Columns(d, 0, 6), (std::vector<int>{0, 0, 1, 2, 3, 4}));
}

TEST(GfxBlit, AlphaBlendMatchesPremultipliedOver)
{
    TTestDC src(2, 1), dst(2, 1);
    auto s = src.Surface();
    // Premultiplied source: alpha 128, colour channels at most alpha.
    reinterpret_cast<uint32_t*>(s->ScanLine(0))[0] = 0x80406080;
    reinterpret_cast<uint32_t*>(s->ScanLine(0))[1] = 0x00000000;
    dst.Fill(0x00C8C8C8);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.DC, 0, 0, 2, 1, src.DC, 0, 0, 2, 1, bf));
    // channel = src + dst * (255 - 128) / 255: 200 * 127 / 255 = 99.6 -> 100
    auto ch = [](uint32_t v, int shift) { return int((v >> shift) & 0xFF); };
    EXPECT_EQ(ch(dst.Px(0, 0), 24), 0x80 + 0);      // dst alpha 0: 128 + 0
    EXPECT_NEAR(ch(dst.Px(0, 0), 16), 0x40 + 100, 1);
    EXPECT_NEAR(ch(dst.Px(0, 0), 8), 0x60 + 100, 1);
    EXPECT_NEAR(ch(dst.Px(0, 0), 0), 0x80 + 100, 1);
    EXPECT_EQ(dst.Px(1, 0), 0x00C8C8C8u);           // a transparent source pixel changes nothing

    // Constant alpha without AC_SRC_ALPHA: source treated as opaque, scaled by 51/255 = 0.2.
    src.Fill(0x00FF0000);
    dst.Fill(0x000000FF);
    BLENDFUNCTION cbf{AC_SRC_OVER, 0, 51, 0};
    ASSERT_TRUE(AlphaBlend(dst.DC, 0, 0, 2, 1, src.DC, 0, 0, 1, 1, cbf));
    EXPECT_EQ(ch(dst.Px(1, 0), 16), 51);
    EXPECT_EQ(ch(dst.Px(1, 0), 0), 204);
    EXPECT_EQ(ch(dst.Px(1, 0), 24), 51);

    TTestDC src24(1, 1, 24);
    EXPECT_FALSE(AlphaBlend(dst.DC, 0, 0, 1, 1, src24.DC, 0, 0, 1, 1, bf));
    EXPECT_FALSE(AlphaBlend(dst.DC, 0, 0, -1, 1, src.DC, 0, 0, 1, 1, bf));
    EXPECT_FALSE(IsTransparentBltAvailable());
    EXPECT_FALSE(TransparentBlt(dst.DC, 0, 0, 1, 1, src.DC, 0, 0, 1, 1, 0));
}

TEST(GfxBlit, AlphaBlendOnBottomUpTargetUnderClip)
{
    TTestDC src(3, 3), dst(3, 3, 32, false);
    src.Fill(0xFF102030);
    dst.Fill(0);
    IntersectClipRect(dst.DC, 0, 0, 3, 1);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.DC, 0, 0, 3, 3, src.DC, 0, 0, 3, 3, bf));
    EXPECT_EQ(dst.Px(2, 0), 0xFF102030u);
    EXPECT_EQ(dst.Px(2, 1), 0u);
}

TEST(GfxBlit, GetDIBitsConvertsEveryDepth)
{
    // A 1-bit mask whose palette lists white first still reads as black and white.
    TTestDC mask(2, 2, 1, false, {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}});
    auto ms = mask.Surface();
    ms->SetIndex(0, 0, 1);   // black, top-left
    BITMAPINFO256 bi{};
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biBitCount = 24;
    uint8_t rows[2 * 8];
    std::memset(rows, 0xEE, sizeof rows);
    ASSERT_EQ(GetDIBits(mask.DC, mask.Bitmap, 0, 2, rows, bi.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(rows[0] | rows[1] | rows[2], 0);
    EXPECT_EQ(rows[3] & rows[4] & rows[5], 255);
    EXPECT_EQ(rows[8] & rows[9] & rows[10], 255);

    // Bottom-up request of one line: scan line 0 is the bottom row.
    TTestDC c(2, 2);
    c.CoordCode(5);
    BITMAPINFO256 b2{};
    b2.bmiHeader.biWidth = 2;
    b2.bmiHeader.biHeight = 2;
    b2.bmiHeader.biBitCount = 32;
    uint32_t one[2] = {0, 0};
    ASSERT_EQ(GetDIBits(c.DC, c.Bitmap, 0, 1, one, b2.Info(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(one[1], 0xFF010105u);
    // Lines past the end are cut; depth requests below 24 need the bitmap's own depth.
    uint32_t two[4];
    EXPECT_EQ(GetDIBits(c.DC, c.Bitmap, 1, 50, two, b2.Info(), DIB_RGB_COLORS), 1);
    b2.bmiHeader.biBitCount = 8;
    EXPECT_EQ(GetDIBits(c.DC, c.Bitmap, 0, 2, two, b2.Info(), DIB_RGB_COLORS), 0);
    b2.bmiHeader.biBitCount = 16;
    EXPECT_EQ(GetDIBits(c.DC, c.Bitmap, 0, 2, two, b2.Info(), DIB_RGB_COLORS), 0);
    // The header query.
    BITMAPINFO256 q{};
    ASSERT_NE(GetDIBits(c.DC, c.Bitmap, 0, 0, nullptr, q.Info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(q.bmiHeader.biBitCount, 32);
    EXPECT_EQ(q.bmiHeader.biSizeImage, 16u);
    EXPECT_EQ(GetDIBits(c.DC, 0x30100001, 0, 1, one, b2.Info(), DIB_RGB_COLORS), 0);
}

TEST(GfxBlit, DibsToDeviceFollowOrientation)
{
    // Two rows of a 24-bit bottom-up DIB: memory row 0 is the picture's bottom row.
    uint8_t bits[2 * 4] = {1, 2, 3, 0, 4, 5, 6, 0};
    BITMAPINFO256 bi{};
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biBitCount = 24;
    TTestDC d(1, 2);
    ASSERT_EQ(SetDIBitsToDevice(d.DC, 0, 0, 1, 2, 0, 0, 0, 2, bits, bi.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(d.Px(0, 0), 0x00060504u);
    EXPECT_EQ(d.Px(0, 1), 0x00030201u);
    // One row from y = 0 of a bottom-up DIB is its bottom row (the lower-left corner counts).
    d.Fill(0);
    ASSERT_EQ(SetDIBitsToDevice(d.DC, 0, 0, 1, 1, 0, 0, 0, 2, bits, bi.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(d.Px(0, 0), 0x00030201u);
    bi.bmiHeader.biHeight = -2;
    d.Fill(0);
    ASSERT_NE(StretchDIBits(d.DC, 0, 2, 1, -2, 0, 0, 1, 2, bits, bi.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(d.Px(0, 0), 0x00060504u);   // top-down source, mirrored destination
    bi.bmiHeader.biCompression = BI_RLE8;
    EXPECT_EQ(StretchDIBits(d.DC, 0, 0, 1, 2, 0, 0, 1, 2, bits, bi.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    bi.bmiHeader.biCompression = BI_RGB;
    bi.bmiHeader.biWidth = 20000;
    EXPECT_EQ(StretchDIBits(d.DC, 0, 0, 1, 2, 0, 0, 1, 2, bits, bi.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GfxBlit, PatBltUsesTheBrushOnTheBrushOrigin)
{
    TTestDC d(8, 2);
    d.Fill(0x00FFFFFF);
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 0));
    SelectObject(d.DC, hatch);
    SetBkMode(d.DC, TRANSPARENT);
    SetBrushOrgEx(d.DC, 3, 0, nullptr);
    ASSERT_TRUE(PatBlt(d.DC, 0, 0, 8, 2, PATCOPY));
    EXPECT_EQ(d.Art(), JoinArt({"...#....", "...#...."}));
    EXPECT_FALSE(PatBlt(d.DC, 0, 0, 8, 2, SRCCOPY));
    SelectObject(d.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
}

} // namespace

namespace {

// Fills every pixel of a surface of any depth with a value made from its position (indexed depths take
// the position modulo their palette size; 32-bit pixels get a varying alpha byte).
void PositionCode(TTestDC& d)
{
    auto s = d.Surface();
    for (int y = 0; y < d.H; ++y)
        for (int x = 0; x < d.W; ++x) {
            const uint32_t v = uint32_t(x * 7 + y * 3) << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x5A;
            if (d.Bpp >= 24)
                std::memcpy(s->ScanLine(y) + x * (d.Bpp / 8), &v, size_t(d.Bpp / 8));
            else
                s->SetIndex(x, y, uint32_t(x + 3 * y) % (1u << d.Bpp));
        }
}

// Sets pixel (x, y) of a 24- or 32-bit target to v (its low three bytes at 24 bits).
void Put(TTestDC& d, int x, int y, uint32_t v)
{
    std::memcpy(d.Surface()->ScanLine(y) + x * (d.Bpp / 8), &v, size_t(d.Bpp / 8));
}

bool SamePixels(const TTestDC& a, const TTestDC& b)
{
    for (int y = 0; y < a.H; ++y)
        for (int x = 0; x < a.W; ++x)
            if (a.Px(x, y) != b.Px(x, y))
                return false;
    return true;
}

std::vector<RGBQUAD> TestPalette(int bpp)
{
    std::vector<RGBQUAD> p;
    for (int i = 0; i < (1 << bpp); ++i)
        p.push_back(RGBQUAD{BYTE(i * 5), BYTE(255 - i), BYTE(i * 37), 0});
    return p;
}

} // namespace

TEST(GfxBlit, TileBltGivesThePixelsOfOneBitBltPerTile)
{
    // Tiles of odd and even sizes from inside and from the edge of the source, grids starting off the
    // target, tiles one pixel wide or high, tiles hanging off the source (copied per tile), under no clip,
    // a clip of several boxes and moved origins; every source depth onto 32 bits, a 24-bit target and other
    // raster operations (copied per tile).
    struct Case {
        int x, y, cols, rows, sx, sy, tw, th;
    } cases[] = {
        {0, 0, 4, 3, 0, 0, 7, 5},
        {3, 2, 5, 6, 2, 1, 6, 4},
        {-5, -3, 9, 9, 4, 3, 5, 3},
        {1, 1, 40, 2, 5, 0, 1, 9},
        {2, 0, 3, 30, 0, 6, 13, 1},
        {0, 0, 2, 2, 9, 4, 8, 6},     // columns and rows of the tile lie off the 14 x 9 source
        {-2, 5, 3, 4, -1, 0, 4, 4},   // tile starts left of the source
        {0, 0, 1, 1, 0, 0, 14, 9},
        {4, 3, 3, 2, 3, 2, 11, 7},
    };
    struct Target {
        int bpp;
        DWORD rop;
        int clip;     // 0 none, 1 several boxes, 2 several boxes and moved origins
    } targets[] = {{32, SRCCOPY, 0}, {32, SRCCOPY, 1}, {32, SRCCOPY, 2}, {24, SRCCOPY, 1}, {32, SRCINVERT, 1},
                   {32, NOTSRCCOPY, 0}};
    for (int srcBpp : {1, 4, 8, 24, 32})
        for (const Target& t : targets)
            for (const Case& c : cases) {
                TTestDC src(14, 9, srcBpp, srcBpp != 24, srcBpp <= 8 ? TestPalette(srcBpp) : std::vector<RGBQUAD>{});
                PositionCode(src);
                TTestDC tiled(37, 31, t.bpp, false), each(37, 31, t.bpp, false);
                for (TTestDC* d : {&tiled, &each}) {
                    for (int y = 0; y < d->H; ++y)
                        for (int x = 0; x < d->W; ++x)
                            Put(*d, x, y, 0x11000000u | uint32_t(x) << 8 | uint32_t(y));
                    SetTextColor(d->DC, RGB(10, 20, 30));
                    SetBkColor(d->DC, RGB(200, 100, 50));
                    if (t.clip) {
                        HRGN clip = CreateRectRgn(0, 0, 37, 4);
                        HRGN a = CreateRectRgn(3, 6, 20, 25), b = CreateRectRgn(22, 9, 35, 31);
                        CombineRgn(clip, clip, a, RGN_OR);
                        CombineRgn(clip, clip, b, RGN_OR);
                        SelectClipRgn(d->DC, clip);
                        DeleteObject(clip);
                        DeleteObject(a);
                        DeleteObject(b);
                    }
                    if (t.clip == 2)
                        SetViewportOrgEx(d->DC, 3, -2, nullptr);
                }
                if (t.clip == 2)
                    SetWindowOrgEx(src.DC, -1, 0, nullptr);
                ASSERT_TRUE(TileBlt(tiled.DC, c.x, c.y, c.cols, c.rows, src.DC, c.sx, c.sy, c.tw, c.th, t.rop));
                for (int j = 0; j < c.rows; ++j)
                    for (int i = 0; i < c.cols; ++i)
                        ASSERT_TRUE(BitBlt(each.DC, c.x + i * c.tw, c.y + j * c.th, c.tw, c.th, src.DC, c.sx, c.sy, t.rop));
                EXPECT_TRUE(SamePixels(tiled, each))
                    << "source bpp " << srcBpp << " target bpp " << t.bpp << " rop " << t.rop << " clip " << t.clip
                    << " tile " << c.tw << "x" << c.th << " at " << c.x << "," << c.y;
            }
}

TEST(GfxBlit, TileBltOfNothingAndOfAnEmptyTile)
{
    TTestDC src(4, 4), dst(8, 8);
    src.CoordCode(1);
    dst.Fill(0x00123456);
    EXPECT_TRUE(TileBlt(dst.DC, 0, 0, 0, 3, src.DC, 0, 0, 4, 4, SRCCOPY));
    EXPECT_TRUE(TileBlt(dst.DC, 0, 0, 3, -1, src.DC, 0, 0, 4, 4, SRCCOPY));
    EXPECT_FALSE(TileBlt(dst.DC, 0, 0, 2, 2, src.DC, 0, 0, 0, 4, SRCCOPY));
    EXPECT_FALSE(TileBlt(dst.DC, 0, 0, 2, 2, 0, 0, 0, 4, 4, SRCCOPY));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(dst.Px(x, y), 0x00123456u);
}

TEST(GfxBlit, TransparentCopyAndAlphaDrawFollowTheMappingOntoEveryTargetDepth)
{
    // A 9 x 6 source, unscaled, enlarged and reduced, partly off the source, under a clip of two boxes, onto
    // 32- and 24-bit targets. Source pixel (x, y): alpha from a table with 0, 255 and values between,
    // colour from the position, the key colour at every third pixel.
    const uint32_t key = 0x00102030;
    const uint8_t alphas[] = {0, 255, 128, 1, 254, 77};
    const auto srcPixel = [&](int x, int y) {
        const uint32_t a = alphas[(x + 2 * y) % 6];
        const uint32_t rgb = (x + y) % 3 == 0 ? key : (uint32_t(x * 20) << 16 | uint32_t(y * 30) << 8 | 0x44);
        return a << 24 | rgb;
    };
    const auto old = [](int x, int y) { return 0x00000000u | uint32_t(x * 9) << 16 | uint32_t(200 - y * 7) << 8 | 0x66; };
    struct Case {
        int w, h, sx, sy, sw, sh;
    } cases[] = {
        {9, 6, 0, 0, 9, 6},
        {13, 11, 0, 0, 9, 6},
        {5, 4, 0, 0, 9, 6},
        {9, 6, -2, 1, 9, 6},
        {12, 8, 3, -1, 7, 5},
    };
    for (int bpp : {32, 24})
        for (int mode = 0; mode < 5; ++mode)   // keyed copy, straight, premultiplied, masked, straight with plane
            for (const Case& c : cases) {
                TTestDC dst(16, 14, bpp);
                for (int y = 0; y < 14; ++y)
                    for (int x = 0; x < 16; ++x)
                        Put(dst, x, y, old(x, y));
                HRGN clip = CreateRectRgn(0, 0, 16, 5);
                HRGN lower = CreateRectRgn(3, 7, 12, 14);
                CombineRgn(clip, clip, lower, RGN_OR);
                SelectClipRgn(dst.DC, clip);
                DeleteObject(clip);
                DeleteObject(lower);
                auto src = TSurface::Create(9, 6, 32, true);
                std::vector<uint8_t> plane(9 * 6);
                for (int y = 0; y < 6; ++y)
                    for (int x = 0; x < 9; ++x) {
                        reinterpret_cast<uint32_t*>(src->ScanLine(y))[x] = srcPixel(x, y);
                        plane[size_t(y * 9 + x)] = uint8_t(srcPixel(x, y) >> 24);
                    }
                const TAlphaMode modes[] = {TAlphaMode::amStraight, TAlphaMode::amStraight,
                                            TAlphaMode::amPremultiplied, TAlphaMode::amMaskedCopy,
                                            TAlphaMode::amStraight};
                if (mode == 0)
                    ASSERT_TRUE(TransparentCopy(dst.DC, 1, 2, c.w, c.h, *src, c.sx, c.sy, c.sw, c.sh, key));
                else
                    ASSERT_TRUE(AlphaDraw(dst.DC, 1, 2, c.w, c.h, *src, mode == 4 ? plane.data() : nullptr, c.sx,
                                          c.sy, c.sw, c.sh, modes[mode]));
                for (int y = 0; y < 14; ++y)
                    for (int x = 0; x < 16; ++x) {
                        const bool visible = y < 5 || (y >= 7 && x >= 3 && x < 12);
                        const int i = x - 1, j = y - 2;
                        uint32_t d = old(x, y), want = d;
                        if (visible && i >= 0 && i < c.w && j >= 0 && j < c.h) {
                            const int sc = c.sx + StretchMap(i, c.w, c.sw), sr = c.sy + StretchMap(j, c.h, c.sh);
                            if (sc >= 0 && sc < 9 && sr >= 0 && sr < 6) {
                                const uint32_t s = srcPixel(sc, sr), a = s >> 24;
                                switch (mode) {
                                case 0:
                                    if ((s & 0xFFFFFF) != key)
                                        want = s & 0xFFFFFF;
                                    break;
                                case 1: case 4:
                                    if (a) {
                                        want = 0;
                                        for (int sh = 0; sh < 24; sh += 8)
                                            want |= ((((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a) + 127) / 255) << sh;
                                    }
                                    break;
                                case 2:
                                    if (a) {
                                        want = 0;
                                        for (int sh = 0; sh < 32; sh += 8)
                                            want |= std::min<uint32_t>(((s >> sh) & 0xFF) + (((d >> sh) & 0xFF) * (255 - a) + 127) / 255, 255) << sh;
                                    }
                                    break;
                                default:
                                    if (a >= 128)
                                        want = s & 0xFFFFFF;
                                    break;
                                }
                            }
                        }
                        if (bpp == 24)
                            want &= 0xFFFFFF;
                        ASSERT_EQ(dst.Px(x, y), want) << "bpp " << bpp << " mode " << mode << " w " << c.w << " sx "
                                                      << c.sx << " at " << x << "," << y;
                    }
            }
}
