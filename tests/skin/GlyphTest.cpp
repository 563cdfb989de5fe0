// Button content layout and drawing, and the marks, arrows, frames and caption glyphs pixel for pixel.
#include <gtest/gtest.h>

#include <memory>

#include "ImgList.h"
#include "SkinTestSupport.h"
#include "TextEngine.h"
#include "bsUtils.h"

namespace {

// A white bitmap with a fixed test font, which the tests draw on and then read back. At serves
// single-pixel probes. ArtOf turns the whole bitmap into rows of text, so a stray pixel anywhere
// fails the comparison.
struct TPicture32 {
    TBitmap B;
    TPicture32(int w, int h)
    {
        // The ground is opaque white, so a probe that reads 0xFFFFFF means nothing visible was
        // drawn there.
        MakeBitmap(B, w, h, 0xFFFFFFFF);
        B.Canvas()->Font()->SetName("PlatformTest");
        // This height is odd on purpose for the caption tests: "abcde" measures 35 x 13 in it, and
        // an odd height moves the caption box up by one pixel. Changing it shifts the expected
        // coordinates below.
        B.Canvas()->Font()->SetHeight(-13);
        B.Canvas()->Font()->SetColor(clBlack);
    }
    TCanvas* C() { return B.Canvas(); }
    // The alpha byte is masked off, so expectations are plain red-green-blue values: clBlue reads
    // as 0x0000FF and clRed as 0xFF0000.
    uint32_t At(int x, int y) { return Px(B, x, y) & 0xFFFFFF; }
    std::string ArtOf() { return Art(B, 0x000000); }
};

} // namespace

// ---- layout ----

TEST(SkinUtil, LayoutPlacesGlyphAndCaption)
{
    // With margin -1 the pair is centred, each part measured from the middle with truncated
    // halves. For blGlyphLeft the total is 16 + 1 + 40 = 57, half 28, so the glyph starts at 37 -
    // 28 = 9 and the caption at 37 + 28 - 40 = 25. A margin of 0 or more fixes the glyph's
    // distance from its own side: for blGlyphRight with 4, the glyph is at 75 - 4 - 16 = 55 and
    // the caption at 55 - 1 - 40 = 14.
    struct {
        TbsButtonLayout Layout;
        int Margin;
        int Tx, Ty, Gx, Gy;
    } cases[] = {
        {blGlyphLeft, -1, 25, 6, 9, 4},  {blGlyphLeft, 4, 21, 6, 4, 4},   {blGlyphRight, -1, 9, 6, 49, 4},
        {blGlyphRight, 4, 14, 6, 55, 4}, {blGlyphTop, -1, 17, 14, 29, -3}, {blGlyphTop, 4, 17, 21, 29, 4},
        {blGlyphBottom, -1, 17, -3, 29, 11}, {blGlyphBottom, 4, 17, -9, 29, 5},
    };
    // Both sides are odd, so the middle truncates to (37, 12) and a change of rounding shows up in
    // the expected values.
    const TRect r{0, 0, 75, 25};
    for (auto& c : cases) {
        // The value 99 occurs nowhere in the table, so an output that was not written cannot match
        // by accident.
        int tx = 99, ty = 99, gx = 99, gy = 99;
        LayoutGlyphAndText(c.Layout, r, 16, 16, 40, 13, 1, c.Margin, tx, ty, gx, gy);
        EXPECT_EQ((std::vector<int>{tx, ty, gx, gy}), (std::vector<int>{c.Tx, c.Ty, c.Gx, c.Gy}))
            << c.Layout << " margin " << c.Margin;
    }
    // Without a glyph the spacing counts as 0 and the caption is centred on its own.
    int tx, ty, gx, gy;
    // Spacing 9 is passed to prove that it is dropped: the caption starts at 37 + 20 - 40 = 17.
    // Counted in, the total would be 49 and the start 37 + 24 - 40 = 21.
    LayoutGlyphAndText(blGlyphLeft, r, 0, 0, 40, 13, 9, -1, tx, ty, gx, gy);
    EXPECT_EQ(tx, 37 - 20 + 0);
    int untouched[4] = {1, 2, 3, 4};
    // A layout value outside the four known ones must leave the caller's variables alone; the
    // third output, the glyph's x, still holds its 3.
    LayoutGlyphAndText(TbsButtonLayout(7), r, 16, 16, 40, 13, 1, -1, untouched[0], untouched[1], untouched[2],
                       untouched[3]);
    EXPECT_EQ(untouched[2], 3);
}

TEST(SkinUtil, ImageAndTextWithItsMarkers)
{
    // The list has no owner, so the deleter calls Free on every way out of the test.
    std::unique_ptr<TImageList, void (*)(TImageList*)> owned(new TImageList(nullptr), [](TImageList* l) { l->Free(); });
    TImageList& list = *owned;
    TBitmap red;
    MakeBitmap(red, 16, 16, 0xFFFF0000);
    list.Add(&red, nullptr);
    // Caption "abcde" (35 x 13), glyph 16 x 16, spacing 1, centred in 75 x 25: glyph at (11, 4), text box
    // at (28, 6), its top moved up by the odd font height and widened by 2.
    for (bool down : {false, true}) {
        // The bitmap is larger than the 75 x 25 box, which leaves room for the one-pixel shift of
        // the down state.
        TPicture32 p(80, 30);
        DrawImageAndText(p.C(), TRect{0, 0, 75, 25}, -1, 1, blGlyphLeft, "abcde", 0, &list, down, true, true, clBlue);
        // Down moves glyph, caption and marker together by one pixel on both axes, so one offset
        // serves all the probes.
        const int d = down ? 1 : 0;
        EXPECT_EQ(p.At(11 + d, 4 + d), 0xFF0000u);
        EXPECT_EQ(p.At(10 + d, 4 + d), 0xFFFFFFu);
        // The 35-pixel caption is centred in a box 37 wide from x = 28, so it starts at 29. Its
        // first inked column is 30, which is why 29 must still be white.
        EXPECT_EQ(p.At(30 + d, 6 + d), 0u) << "the caption's first box";
        EXPECT_EQ(p.At(29 + d, 6 + d), 0xFFFFFFu);
        // The marker: three rows at the glyph's bottom, the list's width long.
        for (int y : {18, 19, 20})
            EXPECT_EQ(p.At(11 + d, y + d), 0x0000FFu) << y;
        EXPECT_EQ(p.At(27 + d, 20 + d), 0xFFFFFFu);
        // The marker is 16 pixels long from x = 11, so 26 is its last column and 27 is already
        // clear.
        EXPECT_EQ(p.At(26 + d, 20 + d), 0x0000FFu);
        // The call leaves the canvas brush clear. Code that fills with the same canvas afterwards
        // has to set the brush again.
        EXPECT_EQ(p.C()->Brush()->Style(), bsClear);
    }
    // An index beyond the list's count means no glyph: the caption alone, its marker under it.
    TPicture32 q(80, 30);
    DrawImageAndText(q.C(), TRect{0, 0, 75, 25}, -1, 1, blGlyphLeft, "abc", 5, &list, false, true, true, clBlue);
    // Text 21 wide: x = 37 + 10 - 21 = 26, box (26, 5, 49, 19); marker rows 18, 19, 20 from 26 to 48.
    EXPECT_EQ(q.At(26, 18), 0x0000FFu);
    // The box's right edge is exclusive: 26 + 21 + 2 = 49, so 48 is the last marked column.
    EXPECT_EQ(q.At(48, 20), 0x0000FFu);
    EXPECT_EQ(q.At(49, 20), 0xFFFFFFu);
    // Neither glyph nor caption: the filled block, which does not move when down.
    for (bool down : {false, true}) {
        TPicture32 b(80, 30);
        // The probes use no offset for down, so the block must end at column 72 and row 20 in both
        // states.
        DrawImageAndText(b.C(), TRect{0, 0, 75, 25}, -1, 1, blGlyphLeft, "", -1, nullptr, down, true, true, clBlue);
        EXPECT_EQ(b.At(4, 4), 0x0000FFu);
        EXPECT_EQ(b.At(72, 20), 0x0000FFu);
        EXPECT_EQ(b.At(73, 20), 0xFFFFFFu);
        EXPECT_EQ(b.At(4, 21), 0xFFFFFFu);
    }
    // The left-aligned twin draws the caption at the box's left.
    TPicture32 l(80, 30);
    // Aligned left, the same caption has its first ink at x = 29, one pixel before the centred
    // version, because the two spare pixels of the box all stay on the right.
    DrawImageAndTextLeft(l.C(), TRect{0, 0, 75, 25}, -1, 1, blGlyphLeft, "abcde", 0, &list, false, true, false, 0);
    EXPECT_EQ(l.At(29, 6), 0u);
    // A font of even height keeps the box's top.
    TPicture32 e(80, 30);
    e.C()->Font()->SetHeight(-12);
    DrawImageAndText(e.C(), TRect{0, 0, 75, 25}, -1, 1, blGlyphTop, "ab", -1, &list, false, true, false, 0);
    TPicture32 o(80, 30);
    o.C()->Font()->SetHeight(-12);
    // This is the box (31, 6, 45, 18). Its top stays at 12 - 6 = 6, and the two extra pixels of
    // width are kept. Drawing the caption directly into it gives the whole picture to compare
    // with, instead of a few probes.
    TRect t{37 - 6, 12 + 6 - 12, 37 - 6 + 12 + 2, 12 + 6};   // "ab" is 12 x 12 in this font
    DrawText(o.C()->Handle(), "ab", -1, &t, DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
    EXPECT_EQ(e.ArtOf(), o.ArtOf());
}

TEST(SkinUtil, GlyphStripsDrawOneCellWithItsTransparentColour)
{
    // A 64 x 16 strip of 4 cells, each a coloured square on white (the automatic transparent colour).
    TBitmap strip;
    MakeBitmap(strip, 64, 16, 0xFFFFFFFF);
    // Four distinct colours, so the pixel read back tells which cell was drawn.
    const uint32_t colours[4] = {0xFF110000, 0xFF002200, 0xFF000033, 0xFF444444};
    for (int c = 0; c < 4; ++c)
        for (int y = 4; y < 12; ++y)
            for (int x = c * 16 + 4; x < c * 16 + 12; ++x)
                reinterpret_cast<uint32_t*>(strip.ScanLine(y))[x] = colours[c];
    TPicture32 p(40, 30);
    // On the default white ground a transparent white pixel and a drawn one would look the same;
    // yellow tells them apart.
    p.C()->Brush()->SetColor(clYellow);
    p.C()->FillRect(TRect{0, 0, 40, 30});
    // Cells are numbered from 1, so cell 3 shows colours[2], 0x000033.
    DrawStripGlyph(p.C(), 5, 5, &strip, 4, 3);
    EXPECT_EQ(p.At(5 + 4, 5 + 4), 0x000033u);
    EXPECT_EQ(p.At(5, 5), 0xFFFF00u) << "the cell's white is transparent";
    // These two calls have no expectation: a null strip and a cell count of 0, which cannot divide
    // the width, just have to return.
    DrawStripGlyph(p.C(), 0, 0, nullptr, 4, 1);
    DrawStripGlyph(p.C(), 0, 0, &strip, 0, 1);

    // In DrawGlyphAndText the marker under the glyph spans the cell (16 px).
    TPicture32 g(80, 40);
    DrawGlyphAndText(g.C(), TRect{0, 0, 60, 30}, 2, 1, blGlyphLeft, "", &strip, 4, 3, false, true, clRed);
    // Glyph at (2, 15 - 8 = 7); marker rows 7 + 14, 15, 16 from x 2 to 17.
    EXPECT_EQ(g.At(2 + 4, 7 + 4), 0x000033u);
    for (int y : {21, 22, 23})
        EXPECT_EQ(g.At(2, y), 0xFF0000u);
    EXPECT_EQ(g.At(17, 23), 0xFF0000u);
    // The marker covers 16 columns from x = 2, so 17 is the last and 18 is clear.
    EXPECT_EQ(g.At(18, 23), 0xFFFFFFu);
    // Without glyph and caption the block moves down one pixel when down.
    TPicture32 b(80, 40), bd(80, 40);
    DrawGlyphAndText(b.C(), TRect{0, 0, 60, 30}, -1, 1, blGlyphLeft, "", nullptr, 1, 1, false, true, clRed);
    // Here the block does move when down, unlike in DrawImageAndText: its top row goes from 4 to 5
    // while column 4 stays filled.
    DrawGlyphAndText(bd.C(), TRect{0, 0, 60, 30}, -1, 1, blGlyphLeft, "", nullptr, 1, 1, true, true, clRed);
    EXPECT_EQ(b.At(4, 4), 0xFF0000u);
    EXPECT_EQ(bd.At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(bd.At(4, 5), 0xFF0000u);
    EXPECT_EQ(bd.At(4, 26), 0xFF0000u);
}

TEST(SkinUtil, GlyphStripCellsDrawAsACopyOfTheCellWouldDraw)
{
    // The reference: the cell copied into a bitmap of its own, drawn with that bitmap's automatic
    // transparent colour (its bottom-left pixel).
    const auto reference = [](TCanvas* c, int x, int y, TBitmap* strip, int num, int n) {
        // The division drops the remainder: a 67-pixel strip of 4 cells has cells 16 wide, and its
        // last 3 columns belong to none.
        const int w = strip->Width() / num, h = strip->Height();
        TBitmap cell;
        cell.SetSize(w, h);
        // Cell n starts at w * (n - 1). For the numbers 0, -1 and 5 in the table this rectangle
        // lies wholly outside the strip, and DrawStripGlyph must still match whatever the
        // reference then draws.
        cell.Canvas()->CopyRect(TRect{0, 0, w, h}, strip->Canvas(), TRect{w * (n - 1), 0, w * n, h});
        cell.SetTransparentMode(tmAuto);
        cell.SetTransparent(true);
        c->Draw(x, y, &cell);
    };
    // Besides the pixel formats, the rows cover widths that do not divide evenly (67 by 4, 50 by
    // 3), cell numbers out of range, and positions cut off at the edges: (-5, -3) at the top left,
    // (30, 20) at the bottom right, (0, 25) at the bottom.
    struct {
        TPixelFormat Format;
        int Width, Num, N, X, Y;
    } cases[] = {
        {pf32bit, 64, 4, 1, 3, 2},   {pf32bit, 64, 4, 4, 3, 2},   {pf24bit, 64, 4, 2, 3, 2},
        {pf24bit, 67, 4, 4, -5, -3}, {pf32bit, 50, 3, 2, 30, 20}, {pf24bit, 48, 3, 3, 0, 25},
        {pf8bit, 64, 4, 2, 3, 2},    {pf32bit, 64, 4, 5, 3, 2},   {pf24bit, 64, 4, 0, 3, 2},
        {pf32bit, 64, 4, -1, 3, 2},  {pf32bit, 10, 1, 1, 1, 1},
    };
    for (const auto& k : cases) {
        // Every pixel differs from its neighbours; the bottom-left of each cell recurs inside it, with
        // alpha bytes that differ, so the key is compared on colour alone.
        TBitmap strip;
        MakeBitmap(strip, k.Width, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < k.Width; ++x)
                reinterpret_cast<uint32_t*>(strip.ScanLine(y))[x] = CoordPixel(x, y, 5, (x * 37 + y) & 0xFF);
        const int w = k.Width / k.Num;
        // Column 2 of rows 3 to 6 gets the colour of the cell's bottom-left pixel in row 11, with
        // alpha from 3 * 40 = 120 to 6 * 40 = 240.
        for (int c = 0; c < k.Num; ++c)
            for (int y = 3; y < 7; ++y)
                reinterpret_cast<uint32_t*>(strip.ScanLine(y))[c * w + 2] =
                    (Px(strip, c * w, 11) & 0xFFFFFF) | uint32_t(y * 40) << 24;
        // The conversion comes after the pixel writes, because those address each row as 4-byte
        // pixels, which no longer fits a 24-bit or 8-bit row.
        strip.SetPixelFormat(k.Format);
        TPicture32 got(40, 30), want(40, 30);
        // Both targets get the same varied ground, so a pixel wrongly drawn or wrongly skipped
        // differs from the reference.
        for (TPicture32* p : {&got, &want})
            CoordCode(p->B, 9);
        DrawStripGlyph(got.C(), k.X, k.Y, &strip, k.Num, k.N);
        reference(want.C(), k.X, k.Y, &strip, k.Num, k.N);
        // The pixels are compared without At's mask, so the alpha bytes must agree as well. The
        // first difference ends the test.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(Px(got.B, x, y), Px(want.B, x, y))
                    << "format " << k.Format << " width " << k.Width << " cell " << k.N << " at " << x << "," << y;
    }
}

// ---- marks, arrows, frames and caption glyphs ----

TEST(SkinUtil, CaptionGlyphsPixelForPixel)
{
    using TGlyph = void (*)(TCanvas*, int, int, TColor);
    struct {
        const char* Name;
        TGlyph Fn;
        std::string Art;
    } cases[] = {
        {"close", DrawCloseGlyph,
         JoinRows({"...........", ".##.....##.", "..##...##..", "...##.##...", "....###....", "....###....",
                   "...##.##...", "..##...##..", ".##.....##.", "..........."})},
        {"sysmenu", DrawSysMenuGlyph,
         JoinRows({"...........", "...........", "...........", "..######...", "...........", "..######...",
                   "...........", "...........", "...........", "..........."})},
        {"minimize", DrawMinimizeGlyph,
         JoinRows({"...........", "...........", "...........", "...........", "...........", "...........",
                   "...........", "...........", ".########..", ".########.."})},
        {"maximize", DrawMaximizeGlyph,
         JoinRows({"###########", "###########", "#.........#", "#.........#", "#.........#", "#.........#",
                   "#.........#", "#.........#", "#.........#", "###########"})},
        {"restore", DrawRestoreGlyph,
         JoinRows({"..########.", "..########.", "..#......#.", "..#......#.", "#######..#.", "##########.",
                   "#.....#....", "#.....#....", "#.....#....", "#######...."})},
        {"rolldown", DrawRollDownGlyph,
         JoinRows({"...........", "...........", "...........", "..#######..", "...#####...", "....###....",
                   ".....#.....", "...........", "...........", "..........."})},
        {"rollup", DrawRollUpGlyph,
         JoinRows({"...........", "...........", ".....#.....", "....###....", "...#####...", "..#######..",
                   "...........", "...........", "...........", "..........."})},
        {"tray", DrawMinimizeToTrayGlyph,
         JoinRows({"...........", "...........", "..#####....", "..#####....", "..#####....", "..#####....",
                   "..#####....", "...........", "...........", "..........."})},
    };
    for (auto& c : cases) {
        // The bitmap is exactly the size of the art, 11 x 10, with the glyph drawn from its
        // corner. Anything drawn beyond that is clipped and goes unnoticed here.
        TPicture32 p(11, 10);
        c.Fn(p.C(), 0, 0, clBlack);
        EXPECT_EQ(p.ArtOf(), c.Art) << c.Name;
    }
}

TEST(SkinUtil, MarksAndFramesPixelForPixel)
{
    TPicture32 check(8, 8);
    DrawCheckMark(check.C(), 0, 0, clBlack);
    EXPECT_EQ(check.ArtOf(), JoinRows({"........", "......#.", ".....##.", "#...###.", "##.###..", "#####...",
                                       ".###....", "..#....."}));
    TPicture32 radio(8, 8);
    // Drawn at (1, 1), the mark is a solid 6 x 6 square, and the free border shows that it does
    // not spill over.
    DrawRadioMark(radio.C(), 1, 1, clBlack);
    EXPECT_EQ(radio.ArtOf(), JoinRows({"........", ".######.", ".######.", ".######.", ".######.", ".######.",
                                       ".######.", "........"}));
    TPicture32 focus(6, 5);
    // The rectangle's right and bottom are exclusive, so the outline runs through column 4 and row
    // 4. Dots fall where x + y is odd, which leaves the corners empty.
    DrawDottedFocusRect(focus.C(), TRect{0, 0, 5, 5});
    EXPECT_EQ(focus.ArtOf(), JoinRows({".#.#..", "#...#.", "......", "#...#.", ".#.#.."}));
    TPicture32 focus2(6, 5);
    // One pixel wider, the pattern flips: dots now fall where x + y is even, so (0, 0) is set. The
    // phase depends on the size of the rectangle, not only on its origin.
    DrawDottedFocusRect(focus2.C(), TRect{0, 0, 6, 5});
    EXPECT_EQ(focus2.ArtOf(), JoinRows({"#.#.#.", ".....#", "#.....", ".....#", "#.#.#."}));

    TPicture32 frame(10, 10);
    Draw3DFrame(frame.C(), TRect{0, 0, 10, 10}, clRed, clBlue);
    // The first colour takes the top and left edges, the second the bottom and right. The two
    // corners where they meet, (0, 9) and (9, 0), go to the second colour.
    EXPECT_EQ(frame.At(0, 9), 0x0000FFu);
    EXPECT_EQ(frame.At(9, 0), 0x0000FFu);
    EXPECT_EQ(frame.At(0, 0), 0xFF0000u);
    EXPECT_EQ(frame.At(8, 0), 0xFF0000u);
    EXPECT_EQ(frame.At(0, 8), 0xFF0000u);
    EXPECT_EQ(frame.At(9, 9), 0x0000FFu);
    EXPECT_EQ(frame.At(5, 5), 0xFFFFFFu);
}

TEST(SkinUtil, ArrowsPixelForPixel)
{
    TPicture32 right(20, 20);
    DrawArrow(right.C(), TRect{0, 0, 20, 20}, clBlack, 2);
    EXPECT_EQ(right.At(12, 10), 0u) << "the tip";
    EXPECT_EQ(right.At(13, 10), 0xFFFFFFu);
    EXPECT_EQ(right.At(12, 9), 0xFFFFFFu);
    // The base is 11 rows high and the tip lies 5 columns further on, so the arrow loses one row
    // on each side per column.
    for (int y = 5; y <= 15; ++y)
        EXPECT_EQ(right.At(7, y), 0u) << "the base column";
    EXPECT_EQ(right.At(7, 4), 0xFFFFFFu);
    EXPECT_EQ(right.At(6, 10), 0xFFFFFFu);

    TPicture32 down(9, 7);
    // Kind 4 points down and kind 3 up. Both are 7 pixels wide at the base and 4 rows high.
    DrawSmallArrow(down.C(), TRect{0, 0, 9, 7}, clBlack, 4);
    EXPECT_EQ(down.ArtOf(), JoinRows({".........", ".........", ".#######.", "..#####..", "...###...", "....#....",
                                      "........."}));
    TPicture32 up(9, 7);
    DrawSmallArrow(up.C(), TRect{0, 0, 9, 7}, clBlack, 3);
    EXPECT_EQ(up.ArtOf(), JoinRows({".........", "....#....", "...###...", "..#####..", ".#######.", ".........",
                                    "........."}));
    TPicture32 plus(16, 16);
    // For small arrows kind 5 is a plus sign: two bars 8 long and 2 thick, centred in the box.
    DrawSmallArrow(plus.C(), TRect{0, 0, 16, 16}, clBlack, 5);
    EXPECT_EQ(plus.ArtOf(), JoinRows({"................", "................", "................", "................",
                                      ".......##.......", ".......##.......", ".......##.......", "....########....",
                                      "....########....", ".......##.......", ".......##.......", ".......##.......",
                                      "................", "................", "................", "................"}));
    TPicture32 drop(10, 10);
    DrawDropDownArrow(drop.C(), TRect{0, 0, 10, 10}, clBlack);
    EXPECT_EQ(drop.ArtOf(), JoinRows({"..........", "..........", "..........", "..........", "..........",
                                      "...#####..", "....###...", ".....#....", "..........", ".........."}));
    TPicture32 left(20, 20);
    // Kind 1 mirrors kind 2 about column 10: the tip moves from 12 to 8 and the base from 7 to 13.
    DrawArrow(left.C(), TRect{0, 0, 20, 20}, clBlack, 1);
    EXPECT_EQ(left.At(8, 10), 0u);
    EXPECT_EQ(left.At(7, 10), 0xFFFFFFu);
    for (int y = 5; y <= 15; ++y)
        EXPECT_EQ(left.At(13, y), 0u);
    // Kinds without a shape must draw nothing. Both functions draw on one bitmap, so a single
    // search covers them. DrawSmallArrow gets 7 in place of 6, so this loop says nothing about its
    // kind 6.
    for (int kind : {0, 6, -1}) {
        TPicture32 none(20, 20);
        DrawArrow(none.C(), TRect{0, 0, 20, 20}, clBlack, kind);
        DrawSmallArrow(none.C(), TRect{0, 0, 20, 20}, clBlack, kind == 6 ? 7 : kind);
        EXPECT_EQ(none.ArtOf().find('#'), std::string::npos) << kind;
    }
}

TEST(SkinUtil, VersionTestsAreFunctionsOfTheVersion)
{
    // The table fixes the answer for each pair of numbers and is not a plain ordering: 5.1 passes
    // the XP test and 5.2 does not, and 6.2 and 10.0 pass the Windows 8 test while 6.3 does not.
    struct {
        int Major, Minor;
        bool W2000, XP, Vista, W7, W8;
    } cases[] = {
        {5, 0, true, false, false, false, false}, {5, 1, true, true, false, false, false},
        {5, 2, true, false, false, false, false}, {4, 9, false, false, false, false, false},
        {5, 3, false, false, false, false, false}, {6, 0, true, true, true, false, false},
        {6, 1, true, true, true, true, false},    {6, 2, true, true, true, false, true},
        {6, 3, true, true, true, false, false},   {10, 0, true, true, true, false, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(IsWindows2000OrLater(c.Major, c.Minor), c.W2000) << c.Major << "." << c.Minor;
        EXPECT_EQ(IsWindowsXPOrLater(c.Major, c.Minor), c.XP) << c.Major << "." << c.Minor;
        EXPECT_EQ(IsWindowsVistaOrLater(c.Major, c.Minor), c.Vista) << c.Major << "." << c.Minor;
        EXPECT_EQ(IsWindows7(c.Major, c.Minor), c.W7) << c.Major << "." << c.Minor;
        EXPECT_EQ(IsWindows8OrLater(c.Major, c.Minor), c.W8) << c.Major << "." << c.Minor;
    }
    // From here on the answers depend on the platform the tests run on, which must report 6.1. The
    // calls without arguments then have to agree with the 6.1 row of the table.
    int major = 0, minor = 0;
    GetWindowsVersion(major, minor);
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 1);
    EXPECT_TRUE(IsWindows7());
    EXPECT_TRUE(IsWindowsVistaOrLater());
    EXPECT_FALSE(IsWindows8OrLater());
}
