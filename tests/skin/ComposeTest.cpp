// Nine-part and three-part composition, frame strips, mask region data and window regions, on
// coordinate-coded pictures: every destination pixel names the picture pixel it came from.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>

#include "SkinTestSupport.h"
#include "bsUtils.h"
#include "bsUtils_Internal.h"

namespace {

// A face of 20 x 16 at (5, 3) in a 40 x 30 picture: borders 3 (left), 2 (top), 3 (right), 3 (bottom);
// corner pieces reach to (5, 4), (14, 4), (5, 11) and (14, 11).
struct TFace {
    TBitmap Picture;
    TRect SkinRect{5, 3, 25, 19};
    TPoint LT{5, 4}, RT{14, 4}, LB{5, 11}, RB{14, 11};
    TRect Cl{3, 2, 17, 13};
    TFace()
    {
        MakeBitmap(Picture, 40, 30);
        CoordCode(Picture, 1);
    }
    int W() const { return SkinRect.Right - SkinRect.Left; }
    int H() const { return SkinRect.Bottom - SkinRect.Top; }
    // The picture pixel at face coordinates (x, y).
    uint32_t Src(int x, int y) const { return CoordPixel(SkinRect.Left + x, SkinRect.Top + y, 1); }
};

// The new geometry for a face grown by (dw, dh): right points and edge moved by dw, lower ones by dh.
struct TNewGeometry {
    TPoint LT, RT, LB, RB;
    TRect Cl;
    int W, H;
    TNewGeometry(const TFace& f, int dw, int dh)
        : LT(f.LT), RT{f.RT.X + dw, f.RT.Y}, LB{f.LB.X, f.LB.Y + dh}, RB{f.RB.X + dw, f.RB.Y + dh},
          Cl{f.Cl.Left, f.Cl.Top, f.Cl.Right + dw, f.Cl.Bottom + dh}, W(f.W() + dw), H(f.H() + dh)
    {
    }
};

void Compose(TFace& f, const TNewGeometry& n, TBitmap& b, bool drawClient, bool stretchEdges, bool stretchEffect,
             TbsStretchType type, bool left = false)
{
    auto fn = left ? ComposeSkinImageLeft : ComposeSkinImage;
    fn(f.LT, f.RT, f.LB, f.RB, f.Cl, n.LT, n.RT, n.LB, n.RB, n.Cl, &b, &f.Picture, f.SkinRect, n.W, n.H, drawClient,
       stretchEdges, stretchEdges, stretchEdges, stretchEdges, stretchEffect, type);
}

} // namespace

TEST(SkinCompose, SameSizeGivesTheFaceBackInEveryMode)
{
    TFace f;
    const TNewGeometry same(f, 0, 0);
    for (int mask = 0; mask < 64 * 3; ++mask) {
        TBitmap b;
        const bool flags[6] = {bool(mask & 1), bool(mask & 2), bool(mask & 4), bool(mask & 8), bool(mask & 16), bool(mask & 32)};
        const auto type = TbsStretchType(mask / 64);
        for (auto fn : {ComposeSkinImage, ComposeSkinImage2})
            fn(f.LT, f.RT, f.LB, f.RB, f.Cl, same.LT, same.RT, same.LB, same.RB, same.Cl, &b, &f.Picture, f.SkinRect,
               same.W, same.H, true, flags[0], flags[1], flags[2], flags[3], flags[4], type);
        int differing = 0;
        for (int y = 0; y < f.H(); ++y)
            for (int x = 0; x < f.W(); ++x)
                differing += Px(b, x, y) != f.Src(x, y);
        EXPECT_EQ(differing, 0) << "mode " << mask;
    }
}

TEST(SkinCompose, TiledEdgesStartAtTheSpanAndAreCutAtItsEnd)
{
    TFace f;
    TBitmap b;
    // Step 9 over a span of 18: tiles at 5 and 14, the third copy empty; the corner follows at 23.
    Compose(f, TNewGeometry(f, 9, 0), b, true, false, false, bsstFull);
    EXPECT_EQ(b.Width(), 29);
    EXPECT_EQ(Px(b, 5, 0), f.Src(5, 0));
    EXPECT_EQ(Px(b, 14, 1), f.Src(5, 1));
    EXPECT_EQ(Px(b, 22, 0), f.Src(13, 0));
    EXPECT_EQ(Px(b, 23, 0), f.Src(14, 0));
    EXPECT_EQ(Px(b, 28, 15), f.Src(19, 15));
    // A span shorter than one step: one tile, cut to the span.
    Compose(f, TNewGeometry(f, -4, 0), b, true, false, false, bsstFull);
    EXPECT_EQ(Px(b, 9, 0), f.Src(9, 0));
    EXPECT_EQ(Px(b, 10, 0), f.Src(14, 0));
    // Vertical edges alike; the tiled left edge takes the columns up to the new client's left.
    Compose(f, TNewGeometry(f, 0, 7), b, true, false, false, bsstFull);
    EXPECT_EQ(Px(b, 1, 11), f.Src(1, 4));
    EXPECT_EQ(Px(b, 19, 17), f.Src(19, 10));
}

TEST(SkinCompose, StretchedEdgesFollowTheStretchMapping)
{
    TFace f;
    TBitmap b;
    Compose(f, TNewGeometry(f, 9, 7), b, true, true, false, bsstFull);
    // The top edge: source columns 5..14 stretched over 5..23 (18 columns): column 5 + i takes 5 + i / 2.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(Px(b, 5 + i, 0), f.Src(5 + i * 9 / 18, 0)) << i;
    // The corners stay unscaled.
    EXPECT_EQ(Px(b, 28, 22), f.Src(19, 15));
    EXPECT_EQ(Px(b, 0, 22), f.Src(0, 15));
}

TEST(SkinCompose, ClientTilesAndStretches)
{
    TFace f;
    TBitmap b;
    // Tiled, smaller than the piece: one cut copy from the piece's top-left corner.
    Compose(f, TNewGeometry(f, -2, -2), b, true, false, false, bsstFull);
    EXPECT_EQ(Px(b, 14, 10), f.Src(14, 10));
    // Tiled, larger: copies at 3 and 17, the second cut to 10 columns.
    Compose(f, TNewGeometry(f, 10, 0), b, true, false, false, bsstFull);
    EXPECT_EQ(Px(b, 19, 5), f.Src(5, 5));
    EXPECT_EQ(Px(b, 26, 5), f.Src(12, 5));

    // Strips across: a 10-px piece stretched to the client height and repeated at 0, 10 and 20, the
    // third clipped to 5 px.
    TFace g;
    g.Cl = TRect{2, 2, 12, 8};
    g.SkinRect = TRect{0, 0, 14, 10};
    g.LT = {2, 2};
    g.RT = {12, 2};
    g.LB = {2, 8};
    g.RB = {12, 8};
    const TNewGeometry n(g, 15, 6);   // client 25 x 12
    Compose(g, n, b, true, false, true, bsstHorz);
    for (int k : {0, 10, 20})
        EXPECT_EQ(Px(b, 2 + k + 3, 2 + 11), g.Src(2 + 3, 2 + 11 * 6 / 12)) << k;
    EXPECT_EQ(Px(b, 2 + 24, 2), g.Src(2 + 4, 2));
    EXPECT_EQ(Px(b, 27, 5), g.Src(12, 5)) << "the right edge";
    // Strips down.
    Compose(g, n, b, true, false, true, bsstVert);
    EXPECT_EQ(Px(b, 2 + 24, 2 + 6 + 1), g.Src(2 + 24 * 10 / 25, 2 + 1));
    // One copy both ways.
    Compose(g, n, b, true, false, true, bsstFull);
    EXPECT_EQ(Px(b, 2 + 24, 2 + 11), g.Src(2 + 24 * 10 / 25, 2 + 11 * 6 / 12));
}

TEST(SkinCompose, DegenerateGeometryOnlyResizes)
{
    TFace f;
    TBitmap b;
    MakeBitmap(b, 20, 16, 0xFFABCDEF);
    TNewGeometry n(f, 0, 0);
    // Without the client, the new client keeps what the resize left there.
    Compose(f, n, b, false, false, false, bsstFull);
    EXPECT_EQ(Px(b, 10, 7), 0xFFABCDEFu);
    EXPECT_EQ(Px(b, 0, 0), f.Src(0, 0));
    MakeBitmap(b, 20, 16, 0xFFABCDEF);
    TFace d;
    d.RB.X = d.LT.X;
    ComposeSkinImage(d.LT, d.RT, d.LB, d.RB, d.Cl, n.LT, n.RT, n.LB, n.RB, n.Cl, &b, &d.Picture, d.SkinRect, 30, 16,
                     true, false, false, false, false, false, bsstFull);
    EXPECT_EQ(b.Width(), 30);
    EXPECT_EQ(Px(b, 0, 0), 0xFFABCDEFu);
    TBitmap empty;
    ComposeSkinImage(f.LT, f.RT, f.LB, f.RB, f.Cl, n.LT, n.RT, n.LB, n.RB, n.Cl, &b, &empty, f.SkinRect, 12, 12, true,
                     false, false, false, false, false, bsstFull);
    EXPECT_EQ(b.Width(), 12);
    EXPECT_EQ(Px(b, 0, 0), 0xFFABCDEFu);
    // A tiled part of length 0 is left undrawn (here the top edge and, with an empty client, the client).
    TFace z;
    z.RT.X = z.LT.X;
    MakeBitmap(b, 20, 16, 0xFFABCDEF);
    ComposeSkinImage(z.LT, z.RT, z.LB, z.RB, z.Cl, n.LT, n.RT, n.LB, n.RB, n.Cl, &b, &z.Picture, z.SkinRect, 20, 16,
                     true, false, false, false, false, false, bsstFull);
    EXPECT_EQ(Px(b, 8, 0), 0xFFABCDEFu);
}

TEST(SkinCompose, LeftVariantHasNoRightSide)
{
    TFace f;
    TBitmap b;
    MakeBitmap(b, 40, 16, 0xFFABCDEF);
    Compose(f, TNewGeometry(f, 20, 0), b, true, false, false, bsstFull, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_NE(Px(b, x, y), 0xFFABCDEFu) << x << "," << y;
    // The top edge's tiles run to the right end (step 9 from 5: the tile at 32 takes columns 5..12).
    EXPECT_EQ(Px(b, 39, 0), f.Src(12, 0));
    EXPECT_EQ(Px(b, 39, 15), f.Src(12, 15));
    EXPECT_EQ(Px(b, 39, 5), f.Src(11, 5)) << "client tiles at 3, 17 and 31 run to the right end";
}

TEST(SkinCompose, StretchedFaceTakesItsCornersFromTheClient)
{
    TFace f;
    TBitmap b;
    MakeBitmap(b, 30, 20);
    ComposeStretchedSkinImage(&b, &f.Picture, f.SkinRect, f.Cl, true);
    EXPECT_EQ(Px(b, 2, 1), f.Src(2, 1));
    EXPECT_EQ(Px(b, 29, 19), f.Src(19, 15));
    EXPECT_EQ(Px(b, 27, 0), f.Src(17, 0));
    EXPECT_EQ(Px(b, 3 + 23, 2 + 14), f.Src(3 + 23 * 14 / 24, 2 + 14 * 11 / 15));
}

TEST(SkinCompose, ThreePartFaces)
{
    TFace f;
    TBitmap b;
    ComposeHorzSkinImage(4, 3, &b, &f.Picture, f.SkinRect, 7, 99, false);
    EXPECT_EQ(b.Width(), 7);
    EXPECT_EQ(b.Height(), 16) << "the new height is not used";
    EXPECT_EQ(Px(b, 3, 5), f.Src(3, 5));
    EXPECT_EQ(Px(b, 4, 5), f.Src(17, 5)) << "the caps meet";
    ComposeHorzSkinImage(4, 3, &b, &f.Picture, f.SkinRect, 40, 0, false);
    EXPECT_EQ(Px(b, 4 + 13, 0), f.Src(4, 0));
    EXPECT_EQ(Px(b, 36, 0), f.Src(4 + 6, 0));
    EXPECT_EQ(Px(b, 39, 15), f.Src(19, 15));
    ComposeHorzSkinImage(4, 3, &b, &f.Picture, f.SkinRect, 40, 0, true);
    EXPECT_EQ(Px(b, 36, 0), f.Src(4 + 32 * 13 / 33, 0));
    ComposeHorzSkinImageLeft(4, 3, &b, &f.Picture, f.SkinRect, 40, 0, false);
    EXPECT_EQ(Px(b, 39, 0), f.Src(4 + (39 - 30), 0));
    // The middle alone: eleven tiles at 0, 10, ... 100 from a 10-px middle, the last one empty.
    TFace m;
    m.SkinRect = TRect{0, 0, 28, 4};
    ComposeHorzSkinImageMiddle(15, 3, &b, &m.Picture, m.SkinRect, 100, 0, false);
    EXPECT_EQ(Px(b, 0, 0), m.Src(15, 0));
    EXPECT_EQ(Px(b, 99, 3), m.Src(24, 3));
    ComposeVertSkinImage(2, 3, &b, &f.Picture, f.SkinRect, 0, 30, false);
    EXPECT_EQ(b.Width(), 20);
    EXPECT_EQ(b.Height(), 30);
    EXPECT_EQ(Px(b, 7, 2 + 11), f.Src(7, 2));
    EXPECT_EQ(Px(b, 7, 27), f.Src(7, 13));
    EXPECT_EQ(Px(b, 7, 26), f.Src(7, 4)) << "the third middle tile at 24, cut to 3 rows";
}

// ---- frame strips ----

TEST(SkinCompose, FrameStripsTileFromTheirLeftEndUnderTheCorners)
{
    // A 50-px face whose top edge piece is 30 px (10..40): a 100-px strip gets tiles at 0, 30, 60, 90, the
    // last cut to 10 px, and then the corners over both ends.
    TBitmap pic;
    MakeBitmap(pic, 50, 40);
    CoordCode(pic, 2);
    const TRect skin{0, 0, 50, 40};
    const TPoint lt{10, 8}, rt{40, 8}, lb{10, 30}, rb{40, 30};
    const TRect cl{6, 5, 44, 33};
    const TPoint nlt{10, 8}, nrt{90, 8}, nlb{10, 60}, nrb{90, 60};
    const TRect ncl{6, 5, 94, 63};
    TBitmap top, bottom, left, right;
    ComposeSkinFrame(lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &left, &top, &right, &bottom, &pic, skin, 100, 70,
                     false, false, false, false);
    EXPECT_EQ(top.Width(), 100);
    EXPECT_EQ(top.Height(), 5);
    EXPECT_EQ(Px(top, 5, 0), CoordPixel(5, 0, 2));
    EXPECT_EQ(Px(top, 35, 4), CoordPixel(15, 4, 2));
    EXPECT_EQ(Px(top, 89, 0), CoordPixel(39, 0, 2));
    EXPECT_EQ(Px(top, 95, 0), CoordPixel(45, 0, 2));
    EXPECT_EQ(bottom.Height(), 7);
    EXPECT_EQ(Px(bottom, 35, 0), CoordPixel(15, 33, 2));
    // Side strips fill the height between the top and bottom strips.
    EXPECT_EQ(left.Width(), 6);
    EXPECT_EQ(left.Height(), 70 - 5 - 7);
    EXPECT_EQ(Px(left, 1, 0), CoordPixel(1, 5, 2)) << "the top piece, rows 5..8";
    EXPECT_EQ(Px(left, 1, 3), CoordPixel(1, 11, 2)) << "tiles from the strip's top, under the top piece";
    EXPECT_EQ(Px(left, 1, 57), CoordPixel(1, 32, 2)) << "the bottom piece, rows 30..33";
    EXPECT_EQ(right.Width(), 6);
    EXPECT_EQ(Px(right, 0, 3), CoordPixel(44, 11, 2));

    // A strip whose size test fails stays as it was, and counts with its old height.
    TBitmap oldTop;
    MakeBitmap(oldTop, 3, 9, 0xFF123456);
    ComposeSkinFrame(lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, TRect{6, 0, 94, 63}, &left, &oldTop, &right, &bottom,
                     &pic, skin, 100, 70, false, false, false, false);
    EXPECT_EQ(oldTop.Width(), 3);
    EXPECT_EQ(Px(oldTop, 2, 8), 0xFF123456u);
    EXPECT_EQ(left.Height(), 70 - 9 - 7);

    // The tiled composer of masks starts its top tiles at the new corner point.
    TBitmap mtop, mleft, mright, mbottom;
    ComposeSkinFrameTiled(lt, rt, lb, rb, cl, TPoint{25, 8}, TPoint{75, 8}, nlb, nrb, ncl, &pic, &mtop, &mleft, &mright,
                          &mbottom, 100, 70);
    EXPECT_EQ(mtop.Height(), 5);
    EXPECT_EQ(Px(mtop, 25, 0), CoordPixel(10, 0, 2));
    EXPECT_EQ(Px(mtop, 74, 0), CoordPixel(10 + 19, 0, 2));
    EXPECT_EQ(Px(mtop, 75, 0), CoordPixel(40, 0, 2));
    EXPECT_EQ(Px(mtop, 9, 0), CoordPixel(9, 0, 2));
    EXPECT_EQ(mleft.Height(), 58);
}

// ---- destinations left unclear when the pieces write them whole ----

TEST(SkinCompose, CoverageIsWholeOnlyWhenEveryPixelHasAPieceWithItsSource)
{
    using bsdraw::TR64;
    struct TPiece {
        TR64 D, S;
    };
    const TR64 src{0, 0, 4, 4};   // a source inside the 10 x 10 picture
    struct {
        const char* Name;
        std::vector<TPiece> Pieces;
        bool ClipLeftHalf;   // the second piece is clipped to x < 5
        bool Whole;
    } cases[] = {
        {"one piece", {{{0, 0, 20, 8}, src}}, false, true},
        {"beyond the edges", {{{-5, -5, 30, 30}, src}}, false, true},
        {"four quarters", {{{0, 0, 10, 4}, src}, {{10, 0, 20, 4}, src}, {{0, 4, 10, 8}, src}, {{10, 4, 20, 8}, src}}, false, true},
        {"overlapping", {{{0, 0, 12, 8}, src}, {{8, 0, 20, 3}, src}, {{9, 2, 20, 8}, src}}, false, true},
        {"a column missing", {{{0, 0, 10, 8}, src}, {{11, 0, 20, 8}, src}}, false, false},
        {"a row missing", {{{0, 0, 20, 7}, src}}, false, false},
        {"a hole", {{{0, 0, 20, 3}, src}, {{0, 3, 8, 8}, src}, {{9, 3, 20, 8}, src}, {{0, 4, 20, 8}, src}}, false, false},
        {"source leaves the picture", {{{0, 0, 20, 8}, TR64{8, 0, 12, 4}}}, false, false},
        {"source at the picture's end", {{{0, 0, 20, 8}, TR64{6, 6, 10, 10}}}, false, true},
        {"negative source", {{{0, 0, 20, 8}, TR64{-1, 0, 3, 4}}}, false, false},
        {"mirrored source", {{{0, 0, 20, 8}, TR64{4, 0, 0, 4}}}, false, false},
        {"inverted destination", {{{20, 0, 0, 8}, src}}, false, false},
        {"empty destination", {{{0, 0, 20, 0}, src}, {{0, 0, 20, 8}, TR64{0, 0, 0, 4}}}, false, false},
        {"clipped half", {{{0, 0, 20, 4}, src}, {{0, 4, 20, 8}, src}}, true, false},
        {"clipped half and the rest", {{{0, 0, 20, 4}, src}, {{0, 4, 20, 8}, src}, {{5, 4, 20, 8}, src}}, true, true},
        {"clipped half and less", {{{0, 0, 20, 4}, src}, {{0, 4, 20, 8}, src}, {{6, 4, 20, 8}, src}}, true, false},
        {"nothing", {}, false, false},
    };
    for (const auto& c : cases) {
        bsdraw::TCoverage cover(20, 8, 10, 10);
        for (size_t i = 0; i < c.Pieces.size(); ++i) {
            if (i == 1 && c.ClipLeftHalf)
                cover.SetClip(TR64{-3, -3, 5, 30});
            cover.Add(c.Pieces[i].D, c.Pieces[i].S);
            cover.ClearClip();
        }
        EXPECT_EQ(cover.Whole(), c.Whole) << c.Name;
    }
    // Too many pieces to check is never whole.
    bsdraw::TCoverage many(400, 1, 10, 10);
    for (int x = 0; x < 400; ++x)
        many.Add(TR64{x, 0, x + 1, 1}, src);
    EXPECT_FALSE(many.Whole());
}

namespace {

// Leaves freed blocks of about the given size holding a pattern, so that pixels a composition gets and does
// not write show.
void DirtyFreedMemory(size_t bytes)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(std::malloc(bytes + 64 * size_t(i)));
        std::memset(blocks.back(), 0xA5, bytes + 64 * size_t(i));
    }
    for (void* b : blocks)
        std::free(b);
}

void ExpectSamePixels(TBitmap& got, TBitmap& want, const char* what, int i)
{
    ASSERT_EQ(got.Width(), want.Width()) << what << " case " << i;
    ASSERT_EQ(got.Height(), want.Height()) << what << " case " << i;
    for (int y = 0; y < got.Height(); ++y) {
        if (std::memcmp(got.ScanLine(y), want.ScanLine(y), 4 * size_t(got.Width())) == 0)
            continue;
        for (int x = 0; x < got.Width(); ++x)
            ASSERT_EQ(Px(got, x, y), Px(want, x, y)) << what << " case " << i << " at " << x << "," << y;
    }
}

} // namespace

TEST(SkinCompose, FreshDestinationsEqualClearedOnesWhateverTheMemoryHeld)
{
    // A 120 x 60 face in a 160 x 100 picture, composed at sizes of 2048 pixels and more (where the
    // coverage is checked) into fresh bitmaps over dirty memory, and into bitmaps already cleared at the
    // new size: both must be equal, whether the pieces cover the destination or not (off-picture faces,
    // no client, edges that do not meet).
    TBitmap pic;
    MakeBitmap(pic, 160, 100);
    CoordCode(pic, 3, 0x80);
    std::mt19937 rng(11);
    int wholeCases = 0;
    for (int i = 0; i < 150; ++i) {
        const bool off = rng() % 6 == 0;
        const TRect skin = off ? TRect{60, 50, 180, 110} : TRect{int(rng() % 20), int(rng() % 20), 0, 0};
        TRect sk = skin;
        if (!off)
            sk.Right = sk.Left + 120, sk.Bottom = sk.Top + 60;
        const int l = 2 + int(rng() % 20), t = 2 + int(rng() % 15), r = 2 + int(rng() % 20), b = 2 + int(rng() % 15);
        const int cw = 120 - l - r, ch = 60 - t - b;
        const TPoint lt{l + int(rng() % 10), t + int(rng() % 5)}, rt{120 - r - int(rng() % 10), t + int(rng() % 5)};
        const TPoint lb{l + int(rng() % 10), 60 - b - int(rng() % 5)}, rb{120 - r - int(rng() % 10), 60 - b - int(rng() % 5)};
        const TRect cl{l, t, l + cw, t + ch};
        const int w = 40 + int(rng() % 200), h = 52 + int(rng() % 100), dw = w - 120, dh = h - 60;
        const bool gap = rng() % 8 == 0;   // edges that stop short of the corners
        const TPoint nlt = lt, nrt{rt.X + dw - (gap ? 3 : 0), rt.Y}, nlb{lb.X, lb.Y + dh}, nrb{rb.X + dw, rb.Y + dh};
        const TRect ncl{cl.Left, cl.Top, cl.Right + dw, cl.Bottom + dh};
        const bool s[6] = {bool(rng() & 1), bool(rng() & 1), bool(rng() & 1), bool(rng() & 1), bool(rng() % 8 != 0),
                           bool(rng() & 1)};
        const auto type = TbsStretchType(rng() % 3);
        const auto nine = [&](TBitmap& d, bool leftOnly) {
            (leftOnly ? ComposeSkinImageLeft : ComposeSkinImage)(lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &d, &pic,
                                                                  sk, w, h, s[4], s[0], s[1], s[2], s[3], s[5], type);
        };
        const auto fresh = [&](auto&& compose, int fw, int fh) {
            auto d = std::make_unique<TBitmap>();
            DirtyFreedMemory(size_t(fw) * size_t(fh) * 4);
            compose(*d);
            return d;
        };
        const auto cleared = [&](auto&& compose, int fw, int fh) {
            auto d = std::make_unique<TBitmap>();
            MakeBitmap(*d, fw, fh);
            compose(*d);
            return d;
        };
        for (bool leftOnly : {false, true}) {
            const auto c = [&](TBitmap& d) { nine(d, leftOnly); };
            ExpectSamePixels(*fresh(c, w, h), *cleared(c, w, h), leftOnly ? "nine-part left" : "nine-part", i);
        }
        // Sized by the caller first, as a control's paint does: without clearing only when the check says
        // the composition writes every pixel. The check itself neither sizes nor draws.
        const auto check = [&](TBitmap& d) {
            return SkinImageWritesWhole(lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &d, &pic, sk, w, h, s[4], s[0],
                                        s[1], s[2], s[3], s[5], type);
        };
        const auto presized = [&](TBitmap& d) {
            const bool whole = check(d);
            EXPECT_TRUE(d.Empty()) << "case " << i;
            wholeCases += whole;
            if (whole)
                d.SetSizeForOverwrite(w, h);
            else
                d.SetSize(w, h);
            EXPECT_FALSE(check(d)) << "an unchanged size is never taken as fresh, case " << i;
            nine(d, false);
        };
        ExpectSamePixels(*fresh(presized, w, h), *cleared([&](TBitmap& d) { nine(d, false); }, w, h),
                         "nine-part sized first", i);
        const int lo = int(rng() % 30), ro = int(rng() % 30);
        const auto across = [&](TBitmap& d) { ComposeHorzSkinImage(lo, ro, &d, &pic, sk, w, 0, s[0]); };
        ExpectSamePixels(*fresh(across, w, 60), *cleared(across, w, 60), "across", i);
        const auto down = [&](TBitmap& d) { ComposeVertSkinImage(lo, ro, &d, &pic, sk, 0, h, s[1]); };
        ExpectSamePixels(*fresh(down, 120, h), *cleared(down, 120, h), "down", i);

        // The frame strips: fresh ones against strips cleared at the sizes the fresh ones took.
        TBitmap fl, ft, fr, fb;
        DirtyFreedMemory(size_t(w) * size_t(t) * 4);
        ComposeSkinFrame(lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &fl, &ft, &fr, &fb, &pic, sk, w, h, s[0], s[1],
                         s[2], s[3]);
        TBitmap cl_[4];
        TBitmap* fs[4] = {&fl, &ft, &fr, &fb};
        for (int k = 0; k < 4; ++k)
            if (!fs[k]->Empty())
                MakeBitmap(cl_[k], fs[k]->Width(), fs[k]->Height());
        ComposeSkinFrame(lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &cl_[0], &cl_[1], &cl_[2], &cl_[3], &pic, sk, w,
                         h, s[0], s[1], s[2], s[3]);
        for (int k = 0; k < 4; ++k)
            if (!fs[k]->Empty())
                ExpectSamePixels(*fs[k], cl_[k], "strip", i);
    }
    // Both kinds of sizing ran: faces the check found whole and faces it did not.
    EXPECT_GT(wholeCases, 0);
    EXPECT_LT(wholeCases, 150);
}

// ---- regions ----

namespace {

// A white mask with black pixels where the art says '#'.
void MaskFromArt(TBitmap& m, std::initializer_list<const char*> rows)
{
    const int h = int(rows.size()), w = int(std::strlen(*rows.begin()));
    MakeBitmap(m, w, h, 0xFFFFFFFF);
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < w; ++x)
            if (r[x] == '#')
                reinterpret_cast<uint32_t*>(m.ScanLine(y))[x] = 0;
        ++y;
    }
}

std::vector<TRect> DataRects(const std::vector<uint8_t>& d)
{
    RGNDATAHEADER h;
    std::memcpy(&h, d.data(), sizeof h);
    std::vector<TRect> r(h.nCount);
    std::memcpy(r.data(), d.data() + 32, r.size() * sizeof(TRect));
    return r;
}

} // namespace

TEST(SkinCompose, MaskRegionDataHasOneRectanglePerBlackRun)
{
    TBitmap m;
    MaskFromArt(m, {"..#####..", ".......##", "........."});
    std::vector<uint8_t> d;
    EXPECT_EQ(BuildMaskRegionData(&m, 10, 20, d), 32 + 2 * 16);
    RGNDATAHEADER h;
    std::memcpy(&h, d.data(), sizeof h);
    EXPECT_EQ(h.dwSize, 32u);
    EXPECT_EQ(h.iType, 1u);
    EXPECT_EQ(h.nCount, 2u);
    EXPECT_EQ(h.rcBound, (TRect{10, 20, 19, 23}));
    EXPECT_EQ(DataRects(d), (std::vector<TRect>{{12, 20, 17, 21}, {17, 21, 19, 22}}));

    TBitmap white;
    MaskFromArt(white, {"...", "..."});
    EXPECT_EQ(BuildMaskRegionData(&white, 0, 0, d), 32);
    HRGN rgn = 0;
    CreateMaskRegion(rgn, &white);
    TRect box;
    EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
    DeleteObject(rgn);
    TBitmap empty;
    std::vector<uint8_t> untouched{1, 2, 3};
    EXPECT_EQ(BuildMaskRegionData(&empty, 0, 0, untouched), 0);
    EXPECT_EQ(untouched.size(), 3u);
    CreateMaskRegion(rgn, &empty);
    EXPECT_EQ(rgn, 0u);

    // More runs than the old fixed table held: the table grows.
    TBitmap checker;
    MakeBitmap(checker, 300, 300, 0xFFFFFFFF);
    for (int y = 0; y < 300; ++y)
        for (int x = (y & 1); x < 300; x += 2)
            reinterpret_cast<uint32_t*>(checker.ScanLine(y))[x] = 0;
    EXPECT_EQ(BuildMaskRegionData(&checker, 0, 0, d), 32 + 45000 * 16);
    CreateMaskRegion(rgn, &checker);
    EXPECT_TRUE(PtInRegion(rgn, 0, 0));
    EXPECT_FALSE(PtInRegion(rgn, 1, 0));
    EXPECT_TRUE(PtInRegion(rgn, 299, 299));
    DeleteObject(rgn);

    // A size is taken whole, in 64 bits: one the data does not hold or a region cannot have makes none,
    // also where its low 32 bits would name the data's own size.
    const int64_t size = BuildMaskRegionData(&checker, 0, 0, d);
    for (int64_t bad : {int64_t(0), int64_t(-1), size + 1, (int64_t(1) << 32) + size, int64_t(1) << 40})
        EXPECT_EQ(RegionFromData(d, bad), 0u) << bad;
    rgn = RegionFromData(d, size);
    EXPECT_TRUE(PtInRegion(rgn, 299, 299));
    DeleteObject(rgn);
}

TEST(SkinCompose, SkinRegionIsTheClientAndTheBlackPartsOfTheStrips)
{
    // A 10 x 8 mask with rounded top corners, no left border.
    TBitmap m;
    MaskFromArt(m, {"..######..", ".########.", "##########", "##########", "##########", "##########",
                    "##########", "##########"});
    const TPoint lt{0, 2}, rt{8, 2}, lb{0, 6}, rb{8, 6};
    const TRect cl{0, 2, 8, 6};
    HRGN rgn = 0;
    const TPoint nlt{0, 2}, nrt{18, 2}, nlb{0, 16}, nrb{18, 16};
    const TRect ncl{0, 2, 18, 16};
    ComposeSkinRegion(rgn, lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &m, 20, 18);
    ASSERT_NE(rgn, 0u);
    TRect box;
    GetRgnBox(rgn, &box);
    EXPECT_EQ(box, (TRect{0, 0, 20, 18}));
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    EXPECT_FALSE(PtInRegion(rgn, 1, 0));
    EXPECT_TRUE(PtInRegion(rgn, 2, 0));
    EXPECT_FALSE(PtInRegion(rgn, 19, 0));
    EXPECT_FALSE(PtInRegion(rgn, 18, 0));
    EXPECT_TRUE(PtInRegion(rgn, 15, 0));
    EXPECT_FALSE(PtInRegion(rgn, 17, 0)) << "the last top tile is cut to the source's first two columns";
    EXPECT_TRUE(PtInRegion(rgn, 17, 1));
    EXPECT_TRUE(PtInRegion(rgn, 10, 10));
    EXPECT_TRUE(PtInRegion(rgn, 19, 17));
    DeleteObject(rgn);
    rgn = 123;
    ComposeSkinRegion(rgn, lt, rt, lb, rb, cl, nrt, nlt, nlb, nrb, ncl, &m, 20, 18);
    EXPECT_EQ(rgn, 0u) << "inverted new points";
    ComposeSkinRegion(rgn, lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, TRect{0, 2, 0, 16}, &m, 20, 18);
    EXPECT_EQ(rgn, 0u) << "an empty client";
}

// Random and hostile geometry (huge, negative, inverted): every composition reads only the picture and
// writes only its destination. Checked here: the picture is never changed, and every destination pixel is
// a pixel of the picture or a fresh bitmap's fill (nothing read from outside the picture, nothing left
// unwritten that the composition claimed to write).
TEST(SkinCompose, RandomGeometryNeverLeavesItsBuffers)
{
    TFace f;
    TBitmap mask;
    MaskFromArt(mask, {".##.", "####", "#..#"});
    TBitmap original;  // the picture as the face made it
    MakeBitmap(original, f.Picture.Width(), f.Picture.Height());
    CoordCode(original, 1);
    std::set<uint32_t> allowed;
    for (int y = 0; y < f.Picture.Height(); ++y)
        for (int x = 0; x < f.Picture.Width(); ++x)
            allowed.insert(Px(f.Picture, x, y));
    {
        TBitmap fresh;
        fresh.SetPixelFormat(pf32bit);
        fresh.SetSize(3, 3);
        allowed.insert(Px(fresh, 1, 1));
    }
    int checkedPixels = 0;
    // Every pixel of a composed bitmap comes from the picture or is a fresh bitmap's fill.
    auto expectFromPicture = [&](TBitmap& b, const char* what, int i) {
        if (b.Empty()) return;
        ASSERT_EQ(b.PixelFormat(), pf32bit) << what << " " << i;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                ASSERT_TRUE(allowed.count(Px(b, x, y))) << what << " round " << i << " pixel " << x << "," << y
                                                        << " = " << std::hex << Px(b, x, y);
                ++checkedPixels;
            }
    };
    std::mt19937 rng(7);
    const int big = 1 << 30;
    auto coord = [&](int around) {
        switch (rng() % 6) {
        case 0: return int(rng() % 2 ? big : -big);
        case 1: return int(rng() % 3) - 1;
        case 2: return around + int(rng() % 9) - 4;
        default: return int(rng() % 40) - 8;
        }
    };
    auto point = [&](TPoint p) { return TPoint{coord(p.X), coord(p.Y)}; };
    auto rect = [&](TRect r) { return TRect{coord(r.Left), coord(r.Top), coord(r.Right), coord(r.Bottom)}; };
    for (int i = 0; i < 3000; ++i) {
        const TPoint lt = point(f.LT), rt = point(f.RT), lb = point(f.LB), rb = point(f.RB);
        const TRect cl = rect(f.Cl), skin = rect(f.SkinRect), ncl = rect(f.Cl);
        const TPoint nlt = point(f.LT), nrt = point(f.RT), nlb = point(f.LB), nrb = point(f.RB);
        const int w = int(rng() % 48) - 4, h = int(rng() % 40) - 4;
        const bool s[6] = {bool(rng() & 1), bool(rng() & 1), bool(rng() & 1), bool(rng() & 1), bool(rng() & 1),
                           bool(rng() & 1)};
        const auto type = TbsStretchType(rng() % 3);
        TBitmap b, t, l, r, bt;
        ComposeSkinImage(lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &b, &f.Picture, skin, w, h, s[0], s[1], s[2],
                         s[3], s[4], s[5], type);
        expectFromPicture(b, "nine parts", i);
        ComposeSkinImageLeft(lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &b, &f.Picture, skin, w, h, s[0], s[1],
                             s[2], s[3], s[4], s[5], type);
        expectFromPicture(b, "nine parts without the right side", i);
        ComposeHorzSkinImage(coord(3), coord(3), &b, &f.Picture, skin, w, h, s[0]);
        expectFromPicture(b, "three parts across", i);
        ComposeHorzSkinImageLeft(coord(3), coord(3), &b, &f.Picture, skin, w, h, s[1]);
        expectFromPicture(b, "three parts across without the right cap", i);
        ComposeHorzSkinImageMiddle(coord(3), coord(3), &b, &f.Picture, skin, w, h, s[2]);
        expectFromPicture(b, "the middle across", i);
        ComposeVertSkinImage(coord(3), coord(3), &b, &f.Picture, skin, w, h, s[3]);
        expectFromPicture(b, "three parts down", i);
        if (w > 0 && h > 0) {
            b.SetSize(w, h);
            ComposeStretchedSkinImage(&b, &f.Picture, skin, cl, s[0]);
            expectFromPicture(b, "stretched", i);
        }
        ComposeSkinFrame(lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &l, &t, &r, &bt, &f.Picture, skin, w, h, s[0],
                         s[1], s[2], s[3]);
        for (TBitmap* strip : {&l, &t, &r, &bt}) expectFromPicture(*strip, "frame strip", i);
        HRGN rgn = 0;
        ComposeSkinRegion(rgn, lt, rt, lb, rb, cl, nlt, nrt, nlb, nrb, ncl, &mask, w, h);
        if (rgn)
            DeleteObject(rgn);
        if (HasFatalFailure()) return;
    }
    for (int y = 0; y < original.Height(); ++y)
        for (int x = 0; x < original.Width(); ++x)
            ASSERT_EQ(Px(f.Picture, x, y), Px(original, x, y)) << "the picture at " << x << "," << y;
    // The rounds did draw: the checks above saw real results.
    EXPECT_GT(checkedPixels, 100000);
}

namespace {

// A random mask of W x H in the given depth: black pixels in runs, the others in colours near black too.
void RandomMask(TBitmap& m, TPixelFormat Format, int W, int H, std::mt19937& Rng)
{
    m.SetPixelFormat(Format);
    m.SetSize(W, H);
    for (int y = 0; y < H; ++y) {
        uint8_t* row = m.ScanLine(y);
        bool black = Rng() % 2;
        for (int x = 0; x < W; ++x) {
            if (Rng() % 4 == 0)
                black = !black;
            const uint32_t colour = black ? 0 : 1u << (Rng() % 24);
            if (Format == pf1bit) {
                const uint8_t bit = uint8_t(0x80 >> (x & 7));
                row[x >> 3] = uint8_t(black ? row[x >> 3] & ~bit : row[x >> 3] | bit);
            } else if (Format == pf24bit) {
                row[3 * x] = uint8_t(colour);
                row[3 * x + 1] = uint8_t(colour >> 8);
                row[3 * x + 2] = uint8_t(colour >> 16);
            } else {
                reinterpret_cast<uint32_t*>(row)[x] = colour | (Rng() % 2 ? 0xFF000000u : 0);
            }
        }
    }
}

// The region of the composed strips: the mask made 32-bit, the strips composed from it and scanned, the
// client rectangle and every strip's black pixels joined.
HRGN ComposedStripsRegion(TBitmap* Mask, const TPoint (&P)[8], const TRect& Cl, const TRect& NewCl, int W, int H)
{
    TBitmap mask32, top, left, right, bottom;
    TBitmap* m = MaskAs32Bit(Mask, mask32);
    ComposeSkinFrameTiled(P[0], P[1], P[2], P[3], Cl, P[4], P[5], P[6], P[7], NewCl, m, &top, &left, &right, &bottom,
                          W, H);
    HRGN rgn = CreateRectRgn(NewCl.Left, NewCl.Top, NewCl.Right, NewCl.Bottom);
    const struct {
        TBitmap* Strip;
        int X, Y;
    } strips[] = {{&top, 0, 0}, {&bottom, 0, NewCl.Bottom}, {&left, 0, NewCl.Top}, {&right, NewCl.Right, NewCl.Top}};
    for (const auto& s : strips) {
        std::vector<uint8_t> d;
        if (s.Strip->Empty() || BuildMaskRegionData(s.Strip, s.X, s.Y, d) == 0)
            continue;
        HRGN part = ExtCreateRegion(nullptr, DWORD(d.size()), reinterpret_cast<const RGNDATA*>(d.data()));
        CombineRgn(rgn, rgn, part, RGN_OR);
        DeleteObject(part);
    }
    return rgn;
}

} // namespace

TEST(SkinCompose, ShapesReadThroughTheStripPlansAreTheComposedStripsShapes)
{
    std::mt19937 rng(11);
    int plain = 0;
    const int cases = 300;
    for (int i = 0; i < cases; ++i) {
        const TPixelFormat format = std::array{pf1bit, pf24bit, pf32bit}[size_t(i % 3)];
        const int w = 6 + int(rng() % 40), h = 6 + int(rng() % 30);
        TBitmap mask;
        RandomMask(mask, format, w, h, rng);
        const TRect cl{int(rng() % 4), int(rng() % 4), w - int(rng() % 4), h - int(rng() % 4)};
        auto between = [&](int a, int b) { return a + int(rng() % unsigned(b - a + 1)); };
        const TPoint lt{between(cl.Left, w / 2), between(cl.Top, h / 2)}, rt{between(w / 2, cl.Right), between(cl.Top, h / 2)};
        const TPoint lb{between(cl.Left, w / 2), between(h / 2, cl.Bottom)}, rb{between(w / 2, cl.Right), between(h / 2, cl.Bottom)};
        // Mostly grown or shrunk forms; now and then the right corner from a picture of another width.
        const int dw = between(-3, 60), dh = between(-3, 60), other = rng() % 8 == 0 ? between(-2, 2) : 0;
        const TPoint p[8] = {lt, rt, lb, rb, lt, {rt.X + dw + other, rt.Y}, {lb.X, lb.Y + dh}, {rb.X + dw + other, rb.Y + dh}};
        const TRect ncl{cl.Left, cl.Top, cl.Right + dw, cl.Bottom + dh};
        const int nw = w + dw, nh = h + dh;

        TbsMaskRuns runs;
        ASSERT_TRUE(ReadMaskRuns(&mask, runs));
        TbsFrameStripPlans plans;
        PlanSkinFrameTiled(p[0], p[1], p[2], p[3], cl, p[4], p[5], p[6], p[7], ncl, w, h, nw, plans);
        const bool isPlain = FrameStripsPlain(plans, w, h);
        plain += isPlain;

        HRGN expected = ComposedStripsRegion(&mask, p, cl, ncl, nw, nh);
        HRGN got = 0;
        ComposeSkinRegion(got, p[0], p[1], p[2], p[3], cl, p[4], p[5], p[6], p[7], ncl, &mask, nw, nh);
        const bool inverted = p[5].X < p[4].X || p[6].Y < p[4].Y;
        if (inverted || RectIsEmpty(ncl))
            EXPECT_EQ(got, 0u) << "case " << i;
        else
            EXPECT_TRUE(got && EqualRgn(got, expected)) << "case " << i << " plain " << isPlain;
        if (got)
            DeleteObject(got);
        DeleteObject(expected);

        // Every pixel of a plain strip is black where the composed strip is.
        if (!isPlain)
            continue;
        TBitmap mask32, top, left, right, bottom;
        ComposeSkinFrameTiled(p[0], p[1], p[2], p[3], cl, p[4], p[5], p[6], p[7], ncl, MaskAs32Bit(&mask, mask32),
                              &top, &left, &right, &bottom, nw, nh);
        const std::pair<int, TBitmap*> strips[] = {
            {bsStripTop, &top}, {bsStripBottom, &bottom}, {bsStripLeft, &left}, {bsStripRight, &right}};
        for (const auto& [index, strip] : strips)
            for (int y = -1; y <= strip->Height(); ++y)
                for (int x = -1; x <= strip->Width(); ++x) {
                    const bool inside = x >= 0 && y >= 0 && x < strip->Width() && y < strip->Height();
                    const bool black = inside && (reinterpret_cast<const uint32_t*>(strip->ScanLine(y))[x] & 0xFFFFFF) == 0;
                    ASSERT_EQ(FrameStripBlack(plans[index], runs, x, y), black)
                        << "case " << i << " strip " << index << " at " << x << "," << y;
                }
    }
    EXPECT_GT(plain, cases / 2);
    EXPECT_LT(plain, cases) << "some cases take the composed strips";
}

TEST(SkinCompose, MaskRunsAreTheBlackPixelsOfEveryDepth)
{
    std::mt19937 rng(5);
    for (const TPixelFormat format : {pf1bit, pf24bit, pf32bit}) {
        TBitmap mask, mask32;
        RandomMask(mask, format, 37, 9, rng);
        TbsMaskRuns runs;
        ASSERT_TRUE(ReadMaskRuns(&mask, runs));
        TBitmap* m = MaskAs32Bit(&mask, mask32);
        for (int y = -1; y <= 9; ++y)
            for (int x = -1; x <= 37; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < 37 && y < 9;
                EXPECT_EQ(runs.Black(x, y), inside && (reinterpret_cast<const uint32_t*>(m->ScanLine(y))[x] & 0xFFFFFF) == 0)
                    << format << " " << x << "," << y;
            }
    }
    TBitmap empty, other;
    TbsMaskRuns runs;
    EXPECT_FALSE(ReadMaskRuns(&empty, runs));
    EXPECT_FALSE(ReadMaskRuns(nullptr, runs));
    other.SetPixelFormat(pf8bit);
    other.SetSize(4, 4);
    EXPECT_FALSE(ReadMaskRuns(&other, runs)) << "other depths are left to the 32-bit copy";
}
