// The text routines and the glow and reflection text, in the test font "PlatformTest" (cell height H:
// narrow advance ceil(H / 2), wide advance H, each glyph a box from x = 1 to advance - 1 and from the cell
// top + 1 to the baseline).
#include <gtest/gtest.h>

#include <string>

#include "SkinTestSupport.h"
#include "TextEngine.h"
#include "bsUtils.h"

namespace {

// A white 32-bit picture whose canvas draws black text in the test font of the given height.
struct TTextPicture {
    TBitmap B;
    TTextPicture(int w, int h, int fontHeight = -13)
    {
        MakeBitmap(B, w, h, 0xFFFFFFFF);
        TCanvas* c = B.Canvas();
        c->Font()->SetName("PlatformTest");
        c->Font()->SetHeight(fontHeight);
        c->Font()->SetColor(clBlack);
        c->Brush()->SetStyle(bsClear);
    }
    TCanvas* C() { return B.Canvas(); }
    bool Ink(int x, int y) { return (Px(B, x, y) & 0xFFFFFF) == 0; }
    // The first row holding ink, -1 when none.
    int TopInk()
    {
        for (int y = 0; y < B.Height(); ++y)
            for (int x = 0; x < B.Width(); ++x)
                if (Ink(x, y))
                    return y;
        return -1;
    }
    int InkCount()
    {
        int n = 0;
        for (int y = 0; y < B.Height(); ++y)
            for (int x = 0; x < B.Width(); ++x)
                n += Ink(x, y);
        return n;
    }
    bool SameAs(TTextPicture& o)
    {
        for (int y = 0; y < B.Height(); ++y)
            for (int x = 0; x < B.Width(); ++x)
                if ((Px(B, x, y) & 0xFFFFFF) != (Px(o.B, x, y) & 0xFFFFFF))
                    return false;
        return true;
    }
};

} // namespace

TEST(SkinText, MeasuresAreTheTextCallsOnes)
{
    TTextPicture p(10, 10);
    EXPECT_EQ(WideTextWidth(p.C(), "abc"), 21);
    EXPECT_EQ(WideTextHeight(p.C(), "abc"), 13);
    EXPECT_EQ(WideTextWidth(p.C(), "中a"), 20);
    EXPECT_EQ(WideTextHeight(p.C(), "a\nb"), 26);
    TRect r{0, 0, 0, 0};
    EXPECT_EQ(DrawWideText(p.C(), "abc", r, DT_CALCRECT), 13);
    EXPECT_EQ(r, (TRect{0, 0, 21, 13}));
}

TEST(SkinText, FittingKeepsTheLongestPrefixWithAnEllipsis)
{
    TTextPicture p(10, 10);
    struct {
        std::string Text;
        int Width;
        std::string Want;
    } cases[] = {
        {"abcdefgh", 56, "abcdefgh"},   // fits: unchanged, no "..." added
        {"abcdefgh", 55, "abcd..."},
        {"abcdefgh", 40, "ab..."},
        {"abcdefgh", 20, "..."},        // narrower than "..." itself
        {"中文字符", 45, "中..."},
        {"a中b", 26, "..."},
        {"", -1, "..."},
        {std::string("ab\xE4\xB8") + "cdef", 48, std::string("ab\xE4") + "..."},   // a bad byte is one character
    };
    for (auto& c : cases) {
        std::string t = c.Text;
        FitTextToWidth(p.C(), t, c.Width);
        EXPECT_EQ(t, c.Want) << c.Text << " in " << c.Width;
        t = c.Text;
        const TSize extent = FitWideTextToWidth(p.C(), t, c.Width);
        EXPECT_EQ(t, c.Want) << c.Text << " in " << c.Width;
        // The extent it returns is the one of the text it leaves.
        EXPECT_EQ(extent, (TSize{WideTextWidth(p.C(), t), WideTextHeight(p.C(), t)})) << c.Text << " in " << c.Width;
    }
    std::string longText;
    for (int i = 0; i < 100000; ++i)
        longText += i % 3 ? "x" : "字";
    FitTextToWidth(p.C(), longText, 100);
    EXPECT_EQ(p.C()->TextWidth(longText), 95);   // "字xx字xx字x" and "..."
}

// FitText cuts at the end, as FitTextToWidth, or in the middle: a path keeps its file name, and the rows of
// one folder whose names differ near their ends stay different.
TEST(SkinText, FittingInTheMiddleKeepsTheFileName)
{
    TTextPicture p(10, 10);
    const struct {
        std::string Text;
        int Width;
        TbsTextFit Fit;
        std::string Want;
    } cases[] = {
        {"/in/clips/trip 1.mp4", 140, tfMiddle, "/in/clips/trip 1.mp4"},   // fits: as it is
        {"/in/clips/trip 1.mp4", 120, tfMiddle, "/i...s/trip 1.mp4"},
        {"/in/clips/trip 1.mp4", 120, tfEnd, "/in/clips/trip..."},
        {"/in/a/the summer trip, part 1.mp4", 100, tfMiddle, "the ...t 1.mp4"},
        {"/in/a/the summer trip, part 2.mp4", 100, tfMiddle, "the ...t 2.mp4"},
        {"/in/a/the summer trip, part 2.mp4", 100, tfEnd, "/in/a/the s..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitText(p.C(), c.Text, c.Width, c.Fit), c.Want) << c.Text << " in " << c.Width;
    EXPECT_EQ(FitText(nullptr, "/in/x", 1, tfMiddle), "/in/x");
}

TEST(SkinText, SingleLineRoutinesApplyTheOddHeightAndWRules)
{
    // Odd heights move the box's top one pixel up: -13 in a box of 21 rows is centred one pixel higher
    // than -12 (the centring would put both glyph tops at row 5).
    TTextPicture odd(60, 21, -13), even(60, 21, -12);
    DrawCenteredText(odd.C(), "abc", TRect{0, 0, 60, 21});
    DrawCenteredText(even.C(), "abc", TRect{0, 0, 60, 21});
    EXPECT_EQ(odd.TopInk(), 4);
    EXPECT_EQ(even.TopInk(), 5);
    TTextPicture none(60, 20);
    DrawCenteredText(none.C(), "", TRect{0, 0, 60, 20});
    DrawClipText(none.C(), "", TRect{0, 0, 60, 20});
    DrawWrappedCaption(none.C(), "", TRect{0, 0, 60, 20}, true);
    EXPECT_EQ(none.InkCount(), 0);

    // A text starting with a capital W gets two more pixels at the right: its last box is not clipped.
    // "Wab" is 21 wide; the third box covers columns 15..19 and the box ends at 19.
    using TDraw = void (*)(TCanvas*, const std::string&, const TRect&);
    for (auto [fn, wRule] : {std::pair<TDraw, bool>{DrawLeftAlignedText, true}, {DrawLeftText, false}}) {
        TTextPicture w(30, 20), lower(30, 20);
        fn(w.C(), "Wab", TRect{0, 0, 19, 20});
        fn(lower.C(), "wab", TRect{0, 0, 19, 20});
        EXPECT_EQ(w.Ink(19, 10), wRule);
        EXPECT_FALSE(lower.Ink(19, 10));
        EXPECT_TRUE(w.Ink(18, 10));
    }
    TTextPicture centred(40, 20), shifted(40, 20);
    DrawCenteredText(centred.C(), "Wa", TRect{0, 0, 30, 20});
    TRect wider{0, -1, 32, 20};
    DrawText(shifted.C()->Handle(), "Wa", -1, &wider, 37);
    EXPECT_TRUE(centred.SameAs(shifted));

    struct {
        TAlignment A;
        UINT Flags;
    } align[] = {{taLeftJustify, 36}, {taRightJustify, 38}, {taCenter, 37}};
    for (auto& a : align) {
        TTextPicture got(40, 20, -13), want(40, 20, -13);
        DrawAlignedText(got.C(), "Wx", TRect{0, 0, 40, 20}, a.A);
        TRect r{0, -1, 40, 20};
        DrawText(want.C()->Handle(), "Wx", -1, &r, a.Flags);
        EXPECT_TRUE(got.SameAs(want)) << a.Flags;
    }
}

TEST(SkinText, ClipTextIsPlacedByTheTextHeight)
{
    // y = top + height div 2 - text height div 2, one less for an odd font; x = left + offset + 2.
    TTextPicture p(60, 40);
    DrawClipTextOffset(p.C(), "a", TRect{10, 5, 50, 35}, 3);
    EXPECT_EQ(p.TopInk(), 5 + 15 - 6 - 1 + 1);
    EXPECT_TRUE(p.Ink(10 + 3 + 2 + 1, 20));
    EXPECT_FALSE(p.Ink(10 + 3 + 2, 20));
    TTextPicture clipped(60, 40);
    DrawClipText(clipped.C(), "abcdefgh", TRect{10, 5, 20, 35});
    EXPECT_FALSE(clipped.Ink(20, 20)) << "clipped to the rectangle";
    EXPECT_TRUE(clipped.Ink(13, 20));
}

TEST(SkinText, WrappedCaptionBreaksOrCutsOverWideWords)
{
    struct {
        std::string Text;
        int Width;
        bool Break;
        std::string Drawn;
    } cases[] = {
        // Break: a space goes in where the word grew wider than the box; that character starts the next part.
        {"abcdefghijkl", 21, true, "abc defg hijk l"},
        {"ab cd", 21, true, "ab cd"},
        // Cut: the characters that fitted, their last three become full stops; the rest of the word is
        // dropped, and the text goes on after two spaces.
        {"ab abcdefgh cd", 35, false, "ab ab...  cd"},
        {"abcdefgh", 21, false, "abc "},
        {"中文字符串 ok", 30, false, "中文  ok"},
    };
    for (auto& c : cases) {
        TTextPicture got(80, 60), want(80, 60);
        const TRect box{2, 3, 2 + c.Width, 60};
        DrawWrappedCaption(got.C(), c.Text, box, c.Break);
        TRect r = box;
        r.Top -= 1;
        DrawText(want.C()->Handle(), c.Drawn, -1, &r, DT_WORDBREAK | DT_CENTER);
        EXPECT_TRUE(got.SameAs(want)) << c.Text;
    }
    // Long captions and boxes without width finish.
    std::string word(100000, 'm');
    TTextPicture p(40, 40);
    DrawWrappedCaption(p.C(), word, TRect{0, 0, 0, 40}, true);
    DrawWrappedCaption(p.C(), word, TRect{0, 0, 1000000, 40}, false);
    DrawWrappedCaption(p.C(), word + " " + word, TRect{0, 0, 1000000, 40}, true);
}

// ---- glow and reflection ----

namespace {

int CountPixels(TBitmap& b, uint32_t rgb)
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += (Px(b, x, y) & 0xFFFFFF) == rgb;
    return n;
}

} // namespace

TEST(SkinText, GlowSizeZeroDrawsTheSharpShapeAtTheOffset)
{
    TTextPicture p(60, 30);
    p.C()->Brush()->SetStyle(bsSolid);
    const int h = DrawGlowText(p.C(), TRect{5, 5, 55, 25}, "ab", DT_SINGLELINE, 3, clRed, 0);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(p.C()->Brush()->Style(), bsClear);
    // "a" at (5, 5): its box covers x 6..10, y 6..15; the red copy lies 3 px right and down.
    EXPECT_TRUE(p.Ink(6, 6));
    EXPECT_EQ(Px(p.B, 13, 17) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Px(p.B, 6 + 3, 6 + 3) & 0xFFFFFF, 0u) << "the text is drawn over its glow";
    EXPECT_EQ(Px(p.B, 8, 18) & 0xFFFFFF, 0xFFFFFFu);

    // The thick glow covers one more pixel around every stroke.
    TTextPicture thin(60, 30), thick(60, 30);
    DrawGlowText(thin.C(), TRect{5, 5, 55, 25}, "ab", DT_SINGLELINE, 3, clRed, 0);
    DrawThickGlowText(thick.C(), TRect{5, 5, 55, 25}, "ab", DT_SINGLELINE, 3, clRed, 0);
    EXPECT_GT(CountPixels(thick.B, 0xFF0000), CountPixels(thin.B, 0xFF0000));
    EXPECT_EQ(Px(thick.B, 14, 17) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Px(thin.B, 14, 17) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(SkinText, GlowsBlurAndAHugeGlowDrawsTheTextAlone)
{
    TTextPicture p(80, 50);
    DrawGlowText(p.C(), TRect{20, 15, 60, 35}, "a", DT_SINGLELINE, 0, clBlue, 4);
    const uint32_t near = Px(p.B, 19, 20) & 0xFFFFFF;
    EXPECT_NE(near, 0xFFFFFFu) << "the blurred glow reaches beyond the stroke";
    EXPECT_EQ(near & 0xFF, 0xFFu) << "blue over white";
    for (auto fn : {DrawAlphaVistaGlowText, DrawVistaGlowText}) {
        TTextPicture v(80, 50);
        EXPECT_EQ(fn(v.C(), TRect{20, 15, 60, 35}, "ab", DT_SINGLELINE, clLime), 13);
        EXPECT_NE(Px(v.B, 18, 14) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_TRUE(v.Ink(21, 16));
        EXPECT_EQ(v.C()->Brush()->Style(), bsClear);
    }
    TTextPicture huge(40, 30), plain(40, 30);
    EXPECT_EQ(DrawGlowText(huge.C(), TRect{5, 5, 35, 25}, "ab", DT_SINGLELINE, 0, clRed, 100000), 13);
    DrawThickGlowText(huge.C(), TRect{5, 5, 35, 25}, "ab", DT_SINGLELINE, 0, clRed, 1 << 30);
    TRect r{5, 5, 35, 25};
    DrawText(plain.C()->Handle(), "ab", -1, &r, DT_SINGLELINE);
    EXPECT_TRUE(huge.SameAs(plain));
}

TEST(SkinText, ReflectionFadesBelowTheText)
{
    TTextPicture p(40, 40);
    p.C()->Brush()->SetStyle(bsSolid);
    DrawReflectionText(p.C(), TRect{2, 2, 38, 15}, "a", 0, 0, clBlack);
    EXPECT_EQ(p.C()->Brush()->Style(), bsClear);
    // The text's cell covers rows 2..14 (ink 3..12); the mirrored cell starts directly under it at row 15,
    // so the last ink row comes back at row 17 with 0.7 - 3/13 of its coverage, fading further down.
    EXPECT_TRUE(p.Ink(4, 12));
    EXPECT_EQ(Px(p.B, 4, 15) & 0xFFFFFF, 0xFFFFFFu);
    const uint32_t first = Px(p.B, 4, 17) & 0xFF;
    EXPECT_EQ(first, 255u - uint32_t(255 * (0.7f - 3.0f / 13)));
    EXPECT_LT(first, Px(p.B, 4, 20) & 0xFF) << "fainter further down";
    EXPECT_EQ(Px(p.B, 4, 30) & 0xFFFFFF, 0xFFFFFFu);
    TTextPicture none(40, 40);
    DrawReflectionText(none.C(), TRect{2, 2, 38, 15}, "", 0, 0, clBlack);
    EXPECT_EQ(none.InkCount(), 0);
}
