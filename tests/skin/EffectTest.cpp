// TbsEffectBmp: construction from any bitmap, the transitions, filters, mask filters and geometry, their
// limits on bad arguments, and the tables that map the skin's names onto them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "SkinTestSupport.h"
#include "bsEffects.h"

namespace {

using TEffect = std::unique_ptr<TbsEffectBmp>;

// The fill covers the whole image, so a test can compare any pixel without first caring what a new
// bitmap holds.
TEffect Solid(int w, int h, TColor c)
{
    TEffect e(new TbsEffectBmp(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            e->SetPixel(x, y, c);
    return e;
}

// Pixel (x, y) = red x, green y, blue tag.
TEffect Coded(int w, int h, int tag)
{
    TEffect e(new TbsEffectBmp(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            e->SetPixel(x, y, TColor((x << 16) | (y << 8) | tag));
    return e;
}

TEffect Copy(const TEffect& e) { return TEffect(TbsEffectBmp::CreateCopy(e.get())); }

bool Same(const TEffect& a, const TEffect& b)
{
    // The size test comes first because memcmp reads a->Size bytes from both buffers, which is
    // only valid when they are equally large. Size counts the padding at the end of each row, so
    // two images are the same only if their padding bytes match too.
    return a->Width == b->Width && a->Height == b->Height && std::memcmp(a->Bits, b->Bits, size_t(a->Size)) == 0;
}

// The red channels of row y.
std::vector<int> Reds(const TEffect& e, int y = 0)
{
    // GetPixel returns red in bits 16 to 23, the layout Coded() writes, so Reds(Coded(3, 1, 0))
    // gives 0, 1, 2.
    std::vector<int> r;
    for (int x = 0; x < e->Width; ++x)
        r.push_back((e->GetPixel(x, y) >> 16) & 0xFF);
    return r;
}

} // namespace

TEST(SkinEffect, ConstructionAndRowLayout)
{
    TbsEffectBmp e(5, 2);
    // Five pixels of 3 bytes take 15 bytes, and rows are padded to a multiple of 4, hence 16. Two
    // such rows give the Size of 32.
    EXPECT_EQ(e.RowBytes(), 15 + 1);
    EXPECT_EQ(e.Size, 32);
    // A negative height marks a top-down bitmap: row 0 is first in memory, which is the order that
    // RowAddress(1) relies on below.
    EXPECT_EQ(e.BmpHeader.biHeight, -2);
    EXPECT_EQ(e.BmpHeader.biBitCount, 24);
    e.SetPixel(4, 1, 0x112233);
    // Pixel 4 starts at byte 4 * 3 = 12, and blue, the low byte of the colour, is stored first.
    EXPECT_EQ(e.RowAddress(1)[12], 0x33);
    EXPECT_EQ(e.GetPixel(4, 1), 0x112233);
    EXPECT_EQ(e.GetPixel(5, 1), 0) << "accessors check their arguments";
    // No expectation follows: the write to column -1 simply has to be dropped instead of landing
    // in front of the buffer.
    e.SetPixel(-1, 0, 0xFFFFFF);

    // A zero or negative side leaves Bits null. Each operation must then return early, whether the
    // empty image is the object, the source or the destination, and the grey partner must keep its
    // colour.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, -3}}) {
        TbsEffectBmp empty(w, h);
        EXPECT_EQ(empty.Bits, nullptr);
        TEffect other = Solid(5, 5, 0x808080);
        empty.Morph(other.get(), 0.5);
        empty.GrayScale();
        empty.SplitBlur(3);
        empty.Wave(1, 1, 5);
        empty.Mosaic(3);
        empty.AddColorNoise(20);
        empty.MorphRect(other.get(), 0.5, TRect{0, 0, 5, 5}, 0, 0);
        other->CopyRect(&empty, TRect{0, 0, 5, 5}, 0, 0);
        other->Rotate90_1(&empty);
        other->Resize(&empty);
        EXPECT_EQ(other->GetPixel(2, 2), 0x808080);
    }
}

TEST(SkinEffect, CreateFromAnyBitmapDepth)
{
    TBitmap b;
    MakeBitmap(b, 3, 2, 0xFF102030);
    TEffect e(TbsEffectBmp::CreateFromhWnd(b.Handle()));
    EXPECT_EQ(e->Width, 3);
    EXPECT_EQ(e->Height, 2);
    EXPECT_EQ(e->GetPixel(2, 1), 0x102030);
    b.SetPixelFormat(pf1bit);   // a mask: everything dark is black
    TEffect m(TbsEffectBmp::CreateFromhWnd(b.Handle()));
    EXPECT_EQ(m->GetPixel(0, 0), 0);
    // A zero handle yields an empty object rather than a null pointer, so callers can use the
    // result without testing it.
    TEffect none(TbsEffectBmp::CreateFromhWnd(0));
    EXPECT_EQ(none->Bits, nullptr);

    // Output: the whole image, stretched, or a part unscaled.
    TBitmap out;
    MakeBitmap(out, 6, 4);
    TEffect c = Coded(3, 2, 9);
    // With the origin at (1, 1), image pixel (2, 1) lands on (3, 2) of the output.
    c->Draw(out.Canvas()->Handle(), 1, 1);
    EXPECT_EQ(Px(out, 3, 2) & 0xFFFFFF, 0x020109u);
    // Doubling both sides makes each source pixel a 2 x 2 block: output (5, 3) comes from (2, 1),
    // and (1, 1) still from (0, 0).
    c->Stretch(out.Canvas()->Handle(), 0, 0, 6, 4);
    EXPECT_EQ(Px(out, 5, 3) & 0xFFFFFF, 0x020109u);
    EXPECT_EQ(Px(out, 1, 1) & 0xFFFFFF, 0x000009u);
    MakeBitmap(out, 6, 4);
    // The arguments are the target corner (4, 2), the source corner (1, 1) and the size 2 x 1.
    // Output row 3 therefore stays black, which the last check confirms.
    c->DrawRect(out.Canvas()->Handle(), 4, 2, 1, 1, 2, 1);
    EXPECT_EQ(Px(out, 4, 2) & 0xFFFFFF, 0x010109u);
    EXPECT_EQ(Px(out, 5, 2) & 0xFFFFFF, 0x020109u);
    EXPECT_EQ(Px(out, 4, 3) & 0xFFFFFF, 0u);
}

TEST(SkinEffect, MorphBlendsWithALimitedFactor)
{
    struct {
        double Kf;
        // The factor is limited to 0..1 and NaN counts as 0, so the own colour 10 or the other
        // colour 200 comes back unchanged at the limits. For 0.25 the blend is 10 + 0.25 * 190 =
        // 57.5, which rounds to the even 58.
        int Want;
    } cases[] = {{0, 10}, {1, 200}, {1.7, 200}, {-1, 10}, {std::numeric_limits<double>::quiet_NaN(), 10}, {0.25, 58}};
    for (auto& c : cases) {
        TEffect s = Solid(2, 2, 0x0A0A0A), o = Solid(2, 2, 0xC8C8C8);
        s->Morph(o.get(), c.Kf);
        EXPECT_EQ(s->GetPixel(1, 1) & 0xFF, c.Want) << c.Kf;
    }
    // Halves go to the even neighbour: 10.5 -> 10, 11.5 -> 12.
    TEffect s = Solid(1, 1, 0x0A0B0A), o = Solid(1, 1, 0x0B0C0B);
    s->Morph(o.get(), 0.5);
    EXPECT_EQ(s->GetPixel(0, 0), 0x0A0C0A);
    TEffect big = Solid(2, 1, 0);
    s->Morph(big.get(), 1);
    EXPECT_EQ(s->GetPixel(0, 0), 0x0A0C0A) << "a size mismatch does nothing";
    // Each pixel of a row is blended from its own pair, however the pairs repeat or change.
    TEffect row = Solid(5, 1, 0), with = Solid(5, 1, 0);
    // The pairs (10, 200), (10, 100) and (200, 100) give 57.5, 32.5 and 175, so 58, 32 and 175.
    // Own and other values change at different columns, so a result carried over from the previous
    // pixel on the strength of only one of them would show up.
    const int own[] = {10, 10, 10, 200, 200}, other[] = {200, 200, 100, 100, 100};
    for (int x = 0; x < 5; ++x) {
        row->SetPixel(x, 0, TColor(own[x] << 16));
        with->SetPixel(x, 0, TColor(other[x] << 16));
    }
    row->Morph(with.get(), 0.25);
    EXPECT_EQ(Reds(row), (std::vector<int>{58, 58, 32, 175, 175}));
}

TEST(SkinEffect, SlidesAndPush)
{
    const int W = 6;
    // Every run starts from fresh images, since the transition overwrites its object. S has reds 0
    // to 5 and O has 100 to 105, so each result value tells both the image and the column it came
    // from.
    auto run = [&](void (TbsEffectBmp::*fn)(TbsEffectBmp*, double), double kf) {
        TEffect s = Coded(W, 1, 0), o = Coded(W, 1, 0);
        for (int x = 0; x < W; ++x)
            o->SetPixel(x, 0, TColor((100 + x) << 16));
        (s.get()->*fn)(o.get(), kf);
        return Reds(s);
    };
    // Even at factor 0 one column of O has already entered from the left, and at 0.5 four of the
    // six columns are O's. Both images move together.
    EXPECT_EQ(run(&TbsEffectBmp::MorphPush, 0), (std::vector<int>{105, 0, 1, 2, 3, 4}));
    EXPECT_EQ(run(&TbsEffectBmp::MorphPush, 1), (std::vector<int>{100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(run(&TbsEffectBmp::MorphPush, 0.5), (std::vector<int>{102, 103, 104, 105, 0, 1}));
    // In a slide only O moves, covering an S that stays in place. One column of S is left at the
    // far edge even at factor 1.
    EXPECT_EQ(run(&TbsEffectBmp::MorphLeftSlide, 0), (std::vector<int>{105, 1, 2, 3, 4, 5}));
    EXPECT_EQ(run(&TbsEffectBmp::MorphLeftSlide, 1), (std::vector<int>{101, 102, 103, 104, 105, 5}));
    EXPECT_EQ(run(&TbsEffectBmp::MorphRightSlide, 0), (std::vector<int>{0, 1, 2, 3, 4, 100}));
    EXPECT_EQ(run(&TbsEffectBmp::MorphRightSlide, 1), (std::vector<int>{0, 100, 101, 102, 103, 104}));
    // The weight of O falls from 1 in column 0 to 0 in column 5. Column 1 is 0.8 * 101 + 0.2 * 1 =
    // 81.
    EXPECT_EQ(run(&TbsEffectBmp::MorphLeftGrad, 1), (std::vector<int>{100, 81, 62, 43, 24, 5}));
    // At 0.5 the right three columns take part, with O weighted 1/3, 2/3 and 1. Column 3 is 103 /
    // 3 + 3 * 2 / 3 = 36.3, so 36, and the left half keeps S.
    EXPECT_EQ(run(&TbsEffectBmp::MorphRightGrad, 0.5), (std::vector<int>{0, 1, 2, 36, 71, 105}));

    // With a single column there is no distance to spread a gradient over, which would be a
    // division by zero if the ramp were computed from width - 1.
    TEffect s = Solid(1, 3, 0x000000), o = Solid(1, 3, 0xFFFFFF);
    s->MorphLeftGrad(o.get(), 0.5);
    EXPECT_EQ(s->GetPixel(0, 2), 0xFFFFFF) << "a 1-wide image takes O in its single column";
    s = Solid(1, 3, 0x000000);
    s->MorphLeftSlide(o.get(), 1);
    s->MorphRightSlide(o.get(), 1);
    EXPECT_EQ(s->GetPixel(0, 0), 0) << "no column to slide in a 1-wide image";
}

TEST(SkinEffect, GradientsWidenFromTheCentre)
{
    // A 100 x 30 image uses the horizontal form, 30 x 100 the vertical one, 50 x 50 the horizontal one.
    for (auto [w, h, vertical] : {std::tuple{100, 30, false}, {30, 100, true}, {50, 50, false}}) {
        TEffect s = Solid(w, h, 0x000000), o = Solid(w, h, 0xFFFFFF);
        // The copies are taken before s is morphed, so all three start from the same black image.
        TEffect a = Copy(s), b = Copy(s);
        s->MorphGrad(o.get(), 0.4);
        if (vertical)
            a->MorphVGrad(o.get(), 0.4);
        else
            a->MorphHGrad(o.get(), 0.4);
        EXPECT_TRUE(Same(s, a)) << w << "x" << h;
        (vertical ? b->MorphHGrad(o.get(), 0.4) : b->MorphVGrad(o.get(), 0.4));
        // The other direction must give a different picture; otherwise the match above would not
        // prove which form MorphGrad chose.
        EXPECT_FALSE(Same(s, b)) << w << "x" << h;
    }
    // Band of O in the centre, S at the far edges, a gradient between.
    TEffect s = Solid(10, 1, 0x000000), o = Solid(10, 1, 0xFFFFFF);
    s->MorphHGrad(o.get(), 0.4);
    // The centre is column 5. Columns up to 2 away are pure O, then O's share drops by a third per
    // column: 170, 85, 0. Column 0 is 5 away but column 9 only 4, so the two ends differ.
    EXPECT_EQ(Reds(s), (std::vector<int>{0, 85, 170, 255, 255, 255, 255, 255, 170, 85}));
    // With G = 0 the vertical form turns the rows outside the band into O too; the horizontal one leaves S.
    TEffect v = Solid(1, 10, 0x000000), ov = Solid(1, 10, 0xFFFFFF);
    v->MorphVGrad(ov.get(), 0.9);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(v->GetPixel(0, y), 0xFFFFFF) << y;
    TEffect hz = Solid(10, 1, 0x000000), oh = Solid(10, 1, 0xFFFFFF);
    hz->MorphHGrad(oh.get(), 0.9);
    EXPECT_EQ(Reds(hz), (std::vector<int>{0, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
}

TEST(SkinEffect, Filters)
{
    TEffect e = Solid(2, 1, 0x00FF00);
    e->SetPixel(1, 0, 0xFFFFFF);
    e->ChangeBrightness(0.5);
    EXPECT_EQ(e->GetPixel(0, 0), 0x80FF80);   // 127.5 -> 128
    EXPECT_EQ(e->GetPixel(1, 0), 0xFFFFFF);
    // The factor 2 acts as 1 and turns both pixels black. Inverting then has to make the formerly
    // white pixel white again.
    e->ChangeDarkness(2);
    EXPECT_EQ(e->GetPixel(0, 0), 0);
    e->Invert();
    EXPECT_EQ(e->GetPixel(1, 0), 0xFFFFFF);

    TEffect g(new TbsEffectBmp(3, 1));
    g->SetPixel(0, 0, 0xFF0000);
    g->SetPixel(1, 0, 0x00FF00);
    g->SetPixel(2, 0, 0x0000FF);
    // Pure red, green and blue show the share of each channel by itself: 76, 150 and 28 out of
    // 255, with fractions lost on the way.
    g->GrayScale();
    EXPECT_EQ(Reds(g), (std::vector<int>{76, 150, 28}));

    TEffect m = Coded(3, 3, 0);
    // Each 2 x 2 block takes the colour of its top left pixel, so (2, 1) shows (2, 0). The blocks
    // at the right and bottom edges are cut off by the image but follow the same rule.
    m->Mosaic(2);
    EXPECT_EQ(m->GetPixel(1, 1), 0x000000);
    EXPECT_EQ(m->GetPixel(2, 1), 0x020000);
    EXPECT_EQ(m->GetPixel(1, 2), 0x000200);
    EXPECT_EQ(m->GetPixel(2, 2), 0x020200);
    TEffect m1 = Coded(3, 3, 0), c1 = Copy(m1);
    m1->Mosaic(1);
    EXPECT_TRUE(Same(m1, c1));

    // The split blur works in place; for the last row of a 3-high image the lower sample is row H - y = 1.
    TEffect b = Solid(3, 3, 0);
    b->SetPixel(0, 1, 0x000040);
    // Later samples see earlier results. Row 0 becomes 16, 20, 10, so row 1 gets (16 + 20) / 4 = 9
    // and (16 + 10) / 4 = 6, the fraction being dropped. Blurring from a copy of the image would
    // give other numbers.
    b->SplitBlur(1);
    EXPECT_EQ(b->GetPixel(0, 0) & 0xFF, 0x10);   // (0,0) (0,1) (1,0) (1,1): 64 / 4
    // Row 2 reads (0, 1) and (1, 1) twice each, as row 1 left them (9 and 6): 30 / 4.
    EXPECT_EQ(b->GetPixel(0, 2) & 0xFF, 7);
    // The amounts exceed the image, are negative or come near the integer limit. Nothing is
    // compared; the calls only have to finish without reading outside the rows.
    for (int amount : {3, 50, -7, 1 << 30}) {
        TEffect big = Coded(3, 2, 1);
        big->SplitBlur(amount);   // samples stay inside the image
    }
}

TEST(SkinEffect, NoiseAndWave)
{
    TEffect e = Solid(8, 4, 0x808080), c = Copy(e);
    // A zero amount, ratio or first wave argument must leave each byte as it was.
    e->AddMonoNoise(0);
    e->AddColorNoise(0);
    e->Wave(3, 3, 0);
    e->Wave(0, 3, 9);
    EXPECT_TRUE(Same(e, c));
    SetEffectNoiseSeed(5);
    e->AddMonoNoise(40);
    TEffect f = Copy(c);
    // The generator is shared by all images and moves on with each noise call, so it has to be
    // seeded again before the second image.
    SetEffectNoiseSeed(5);
    f->AddMonoNoise(40);
    EXPECT_TRUE(Same(e, f)) << "seeded noise repeats";
    EXPECT_FALSE(Same(e, c));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const TColor p = e->GetPixel(x, y), q = c->GetPixel(x, y);
            // The grey of 128 leaves room on both sides, so no offset is cut off at 0 or 255.
            // Amount 40 gives offsets from -20 up to 19.
            const int d = int(p & 0xFF) - int(q & 0xFF);
            EXPECT_EQ(int((p >> 8) & 0xFF) - int((q >> 8) & 0xFF), d) << "one value for all three channels";
            EXPECT_GE(d, -20);
            EXPECT_LT(d, 20);
        }
    f = Copy(c);
    f->AddColorNoise(60);
    EXPECT_FALSE(Same(f, c));
    // Huge shifts in both directions must still pick source pixels from inside the image. Each
    // source pixel carries blue 7, so any other value would come from elsewhere.
    for (int ratio : {1000000, -1000000, 3}) {
        TEffect w = Coded(8, 4, 7);
        w->Wave(1, 2, ratio);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(w->GetPixel(0, y) & 0xFF, 7) << "every pixel comes from the image";
    }
}

TEST(SkinEffect, MaskFiltersSpareWhiteMaskPixels)
{
    TEffect img = Solid(4, 2, 0x404040), mask = Solid(4, 2, 0x000000);
    mask->SetPixel(0, 0, 0xFFFFFF);
    img->SetPixel(3, 1, 0xC0C0C0);
    img->MaskFillColor(mask.get(), clRed, 0.5);
    EXPECT_EQ(img->GetPixel(0, 0), 0x404040);
    // Half way to red gives (64 + 255) / 2 = 159.5, so 160 or 0xA0, and 64 / 2 = 32 or 0x20 for
    // the other two channels.
    EXPECT_EQ(img->GetPixel(1, 0), 0xA02020);
    // One mask is too low and the other too narrow for the 4 x 2 image. These calls, and those
    // with a fitting mask but amount 0, must change nothing.
    TEffect lower = Solid(4, 1, 0);
    TEffect narrow = Solid(3, 2, 0);
    TEffect before = Copy(img);
    img->MaskFillColor(lower.get(), clBlue, 1);
    img->MaskBlur(narrow.get(), 1);
    img->MaskBlur(mask.get(), 0);
    img->MaskAntialiasing(mask.get(), 0);
    EXPECT_TRUE(Same(img, before));

    TEffect a = Solid(4, 1, 0), am = Solid(4, 1, 0);
    a->SetPixel(3, 0, 0x808080);
    am->SetPixel(0, 0, 0xFFFFFF);
    a->MaskAntialiasing(am.get(), 1);   // only pixels with a white mask pixel among their samples change
    EXPECT_EQ(a->GetPixel(0, 0), 0);
    EXPECT_EQ(a->GetPixel(1, 0), 0);
    TEffect bl = Solid(4, 1, 0);
    bl->SetPixel(3, 0, 0x808080);
    // With amount 1, column 2 averages its neighbours 1 and 3: (0 + 128) / 2 = 64. Column 0 lies
    // under the white mask pixel and is left alone.
    bl->MaskBlur(am.get(), 1);
    EXPECT_EQ(bl->GetPixel(2, 0), 0x404040);
    EXPECT_EQ(bl->GetPixel(0, 0), 0);
    for (int amount : {9, 1 << 30}) {
        bl->MaskBlur(am.get(), amount);
        bl->MaskAntialiasing(am.get(), amount);
    }
}

TEST(SkinEffect, GeometryAndRectangles)
{
    TEffect s = Coded(3, 2, 0);
    // The object is the source and the argument the destination, which must already have the right
    // size: sides swapped for the rotations, equal for the flip.
    TEffect r1(new TbsEffectBmp(2, 3)), r2(new TbsEffectBmp(2, 3)), fl(new TbsEffectBmp(3, 2));
    s->Rotate90_1(r1.get());
    EXPECT_EQ(r1->GetPixel(0, 2), 0x000000);   // S(0, 0) -> (y, W - 1 - x) = (0, 2)
    EXPECT_EQ(r1->GetPixel(1, 0), 0x020100);   // S(2, 1) -> (1, 0)
    s->Rotate90_2(r2.get());
    EXPECT_EQ(r2->GetPixel(1, 0), 0x000000);   // S(0, 0) -> (H - 1 - y, x) = (1, 0)
    EXPECT_EQ(r2->GetPixel(0, 2), 0x020100);
    s->FlipVert(fl.get());
    // The flip exchanges rows and keeps columns, so (2, 1) moves to (2, 0).
    EXPECT_EQ(fl->GetPixel(2, 0), 0x020100);
    TEffect wrong = Solid(3, 3, 0x123456);
    s->Rotate90_1(wrong.get());
    s->Rotate90_2(wrong.get());
    s->FlipVert(wrong.get());
    EXPECT_EQ(wrong->GetPixel(2, 2), 0x123456) << "a wrong destination size does nothing";

    TEffect big(new TbsEffectBmp(7, 5));
    s->Resize(big.get());   // blocks of 3 x 3 at nearest(x · 2), nearest(y · 2)
    EXPECT_EQ(big->GetPixel(0, 0), 0x000000);
    // The blocks overlap: the one for source column 1 starts at x = 2 and overwrites the third
    // column of the block before it. The last block covers x 4 to 6 and y 2 to 4, which fills the
    // image to its corner.
    EXPECT_EQ(big->GetPixel(2, 0), 0x010000);
    EXPECT_EQ(big->GetPixel(6, 4), 0x020100);

    TEffect d = Solid(4, 4, 0), o = Coded(3, 3, 5);
    d->CopyRect(o.get(), TRect{2, 2, 10, 10}, 0, 0);   // inclusive, limited to the last row and column
    // The target starts at (2, 2) and the source at (0, 0), so (3, 3) receives source pixel (1,
    // 1).
    EXPECT_EQ(d->GetPixel(3, 3), 0x010105);
    EXPECT_EQ(d->GetPixel(1, 1), 0);
    d->CopyRect(o.get(), TRect{-5, -5, 1, 1}, -3, 1);   // clipped to both images
    d->MorphRect(o.get(), 1, TRect{0, 0, 2, 1}, 2, 2);
    // The source corner is (2, 2), the last pixel of the other image, so only (0, 0) can be
    // written. Each pixel of o has blue 5, so the 0 at (1, 0) shows that neither this call nor the
    // copy before it wrote there.
    EXPECT_EQ(d->GetPixel(0, 0), 0x020205);
    EXPECT_EQ(d->GetPixel(1, 0), 0) << "the other image has no column 3";
    // The width of this rectangle does not fit in 32 bits, so it has to be clipped before any size
    // is computed from it.
    d->MorphRect(o.get(), 1, TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 0);
}

TEST(SkinEffect, SkinNamesMapOntoTheOperations)
{
    struct {
        TbsMorphKind Kind;
        void (TbsEffectBmp::*Fn)(TbsEffectBmp*, double);
    } morphs[] = {{mkDefault, &TbsEffectBmp::Morph},           {mkGradient, &TbsEffectBmp::MorphGrad},
                  {mkLeftGradient, &TbsEffectBmp::MorphLeftGrad}, {mkRightGradient, &TbsEffectBmp::MorphRightGrad},
                  {mkLeftSlide, &TbsEffectBmp::MorphLeftSlide}, {mkRightSlide, &TbsEffectBmp::MorphRightSlide},
                  {mkPush, &TbsEffectBmp::MorphPush}};
    for (auto& m : morphs) {
        // Both images start equal, and the uneven coded pattern makes a wrong table entry visible
        // as a difference.
        TEffect a = Coded(9, 4, 1), b = Coded(9, 4, 1), o = Solid(9, 4, 0xFFFFFF);
        ApplyMorph(a.get(), m.Kind, o.get(), 0.3);
        (b.get()->*m.Fn)(o.get(), 0.3);
        EXPECT_TRUE(Same(a, b)) << m.Kind;
    }
    struct {
        TbsInActiveEffect Effect;
        double Amount;
        std::function<void(TbsEffectBmp&)> Fn;
    } effects[] = {{ieBrightness, 0.3, [](TbsEffectBmp& e) { e.ChangeBrightness(0.3); }},
                   {ieDarkness, 0.3, [](TbsEffectBmp& e) { e.ChangeDarkness(0.3); }},
                   {ieGrayScale, 0, [](TbsEffectBmp& e) { e.GrayScale(); }},
                   {ieNoise, 20, [](TbsEffectBmp& e) { e.AddMonoNoise(20); }},
                   {ieSplitBlur, 2, [](TbsEffectBmp& e) { e.SplitBlur(2); }},
                   {ieInvert, 0, [](TbsEffectBmp& e) { e.Invert(); }}};
    for (auto& f : effects) {
        TEffect a = Coded(9, 4, 1), b = Coded(9, 4, 1);
        // The seed is set before both runs because the noise entry draws from the shared
        // generator; the other effects do not depend on it.
        SetEffectNoiseSeed(3);
        ApplyInActiveEffect(a.get(), f.Effect, f.Amount);
        SetEffectNoiseSeed(3);
        f.Fn(*b);
        EXPECT_TRUE(Same(a, b)) << f.Effect;
    }
}
