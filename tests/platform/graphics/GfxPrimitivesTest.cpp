/*
 * Draws lines, polygons, frames, fills and edges through GDI-style calls on small in-memory DCs
 * and compares the resulting pixels. Simple cases use hand-drawn pictures, where Art shows the
 * requested colour as '#', white as '.' and other colours as '?'. The broad sweeps over depth,
 * clip and raster operation instead compare with ReferenceLine or an even-odd count, both computed
 * here independently of the drawing code. TInk and TClippedInk supply the prepared white DCs. Pens
 * and brushes are deselected before they are deleted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GfxTestUtil.h"

namespace {

// A white DC with a black pen of the given style and width. The null brush leaves the inside of
// closed shapes untouched until a test selects another.
struct TInk {
    TTestDC D;
    HPEN Pen;
    TInk(int w, int h, int style = PS_SOLID, int width = 1) : D(w, h)
    {
        D.Fill(0xFFFFFF);
        Pen = CreatePen(style, width, 0);
        SelectObject(D.DC, Pen);
        SelectObject(D.DC, GetStockObject(NULL_BRUSH));
    }
    ~TInk()
    {
        // The pen must leave the DC before it can be deleted; D is destroyed after this body, so
        // its DC is still valid here.
        SelectObject(D.DC, GetStockObject(BLACK_PEN));
        DeleteObject(Pen);
    }
};

TEST(GfxPrimitives, LinesExcludeTheirEndPoint)
{
    struct Case {
        TPoint a, b;
        std::string art;
    } cases[] = {
        {{0, 0}, {5, 0}, JoinArt({"#####.", "......", "......", "......"})},
        {{0, 0}, {5, 2}, JoinArt({"##....", "..##..", "....#.", "......"})},
        {{5, 3}, {0, 0}, JoinArt({"......", ".##...", "...##.", ".....#"})},
        {{1, 0}, {1, 3}, JoinArt({".#....", ".#....", ".#....", "......"})},
        {{0, 0}, {3, 3}, JoinArt({"#.....", ".#....", "..#...", "......"})},
        {{2, 2}, {2, 2}, JoinArt({"......", "......", "......", "......"})},
    };
    for (const Case& c : cases) {
        // A fresh DC per case keeps earlier lines out of the picture.
        TInk ink(6, 4);
        MoveToEx(ink.D.DC, c.a.X, c.a.Y, nullptr);
        ASSERT_TRUE(LineTo(ink.D.DC, c.b.X, c.b.Y));
        EXPECT_EQ(ink.D.Art(), c.art) << c.a.X << "," << c.a.Y << " -> " << c.b.X << "," << c.b.Y;
        // The current position moves to the end point even though that pixel isn't drawn, so a
        // following LineTo would start there.
        TPoint p;
        GetCurrentPositionEx(ink.D.DC, &p);
        EXPECT_EQ(p, c.b);
    }
}

// The pixels a thin solid line from a to b sets, in the closed form: step i of max(|dx|, |dy|) moves i
// pixels along the major axis and i * minor / major, rounded to nearest with halves toward the start, along
// the other; the end point is left out.
std::vector<TPoint> ReferenceLine(TPoint a, TPoint b)
{
    const int dx = b.X - a.X, dy = b.Y - a.Y, adx = std::abs(dx), ady = std::abs(dy);
    const int major = std::max(adx, ady), minor = std::min(adx, ady);
    std::vector<TPoint> points;
    // Stopping before major leaves out the end point. When both points coincide the loop doesn't
    // run, which also avoids dividing by zero.
    for (int i = 0; i < major; ++i) {
        // ceil((2 i minor - major) / (2 major)) as a floor of the negated quotient.
        const int64_t num = int64_t(major) - 2 * int64_t(i) * minor, den = 2 * int64_t(major);
        // Integer division truncates toward zero, so a negative numerator needs its own branch to
        // get a floor. With major 5, minor 3 and i = 1, num is -1 and den 10; the floor is -1 and
        // q is 1, since 0.6 rounds up. With major 4, minor 2 and i = 1, num is 0 and the tie 0.5
        // stays at 0.
        const int64_t q = -(num >= 0 ? num / den : -((-num + den - 1) / den));
        const int along = i, across = int(q);
        points.push_back(adx >= ady ? TPoint{a.X + (dx < 0 ? -along : along), a.Y + (dy < 0 ? -across : across)}
                                    : TPoint{a.X + (dx < 0 ? -across : across), a.Y + (dy < 0 ? -along : along)});
    }
    return points;
}

// A white DC of either depth with an optional clip of two boxes.
struct TClippedInk {
    TTestDC D;
    TClippedInk(int w, int h, int bpp, bool clipped) : D(w, h, bpp)
    {
        TRect all{0, 0, w, h};
        // Painted before the clip is selected, so pixels outside the boxes are white too.
        FillRect(D.DC, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        if (!clipped)
            return;
        // Rows 7 and 8 lie between the two boxes, so shapes crossing them are cut into separate
        // pieces. InClip repeats these coordinates and must change with them.
        HRGN a = CreateRectRgn(2, 1, 11, 7), b = CreateRectRgn(5, 9, 15, 13);
        CombineRgn(a, a, b, RGN_OR);
        // The DC takes a copy of the region, so both handles can be deleted right after.
        SelectClipRgn(D.DC, a);
        DeleteObject(a);
        DeleteObject(b);
    }
    static bool InClip(bool clipped, int x, int y)
    {
        // Left and top edges are inside and right and bottom edges outside, as in a GDI region.
        return !clipped || (x >= 2 && x < 11 && y >= 1 && y < 7) || (x >= 5 && x < 15 && y >= 9 && y < 13);
    }
    // '#' at the given pixels inside the clip, '.' elsewhere.
    static std::string Expected(int w, int h, bool clipped, const std::vector<TPoint>& points)
    {
        std::string art;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // A search by membership makes duplicate points harmless, which the polygon test
                // relies on where outline and fill overlap.
                const bool set = std::find(points.begin(), points.end(), TPoint{x, y}) != points.end();
                art += set && InClip(clipped, x, y) ? '#' : '.';
            }
            art += '\n';
        }
        return art;
    }
};

// Every direction and slope, straight or through a clip of two boxes, on both depths, copied or XORed:
// each pixel of the closed form is written once and no other.
TEST(GfxPrimitives, ThinLinesSetTheClosedFormPixelsThroughAnyClip)
{
    // Row 7 is in the gap between the clip boxes, so clipped lines start outside the clip and must
    // still enter it at the right step. The ends reach the borders of the 17 by 15 DC without
    // leaving it.
    const TPoint from{8, 7};
    std::vector<TPoint> ends;
    // The combination dx = 0, dy = 0 is included and must draw nothing.
    for (int dx = -8; dx <= 8; dx += 2)
        for (int dy = -7; dy <= 7; dy += 7)
            ends.push_back(TPoint{from.X + dx, from.Y + dy});
    for (int k = -7; k <= 7; ++k)
        ends.push_back(TPoint{from.X + (k * 5) / 7, from.Y + k});   // steep slopes
    ends.push_back(TPoint{0, 14});
    ends.push_back(TPoint{16, 0});
    for (int bpp : {24, 32})
        for (bool clipped : {false, true})
            for (int rop2 : {R2_COPYPEN, R2_XORPEN})
                for (const TPoint& to : ends) {
                    TClippedInk ink(17, 15, bpp, clipped);
                    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
                    HGDIOBJ old = SelectObject(ink.D.DC, pen);
                    SetROP2(ink.D.DC, rop2);
                    MoveToEx(ink.D.DC, from.X, from.Y, nullptr);
                    LineTo(ink.D.DC, to.X, to.Y);
                    // XORing red into white gives 0xFFFFFF ^ 0xFF0000 = 0x00FFFF. A pixel written
                    // twice would return to white and show as missing, which is how the XOR runs
                    // catch double writes.
                    const uint32_t written = rop2 == R2_COPYPEN ? 0xFF0000 : 0x00FFFF;
                    EXPECT_EQ(ink.D.Art(written), TClippedInk::Expected(17, 15, clipped, ReferenceLine(from, to)))
                        << bpp << " bit, clipped " << clipped << ", rop " << rop2 << ", to " << to.X << "," << to.Y;
                    SelectObject(ink.D.DC, old);
                    DeleteObject(pen);
                }
}

// Polygons filled by the even-odd rule at pixel centres, outlined or not, straight or through a clip.
TEST(GfxPrimitives, PolygonsFillTheCentresInsideAndTheirOutline)
{
    const std::vector<std::vector<TPoint>> shapes = {
        {{1, 1}, {15, 3}, {6, 13}},                                  // a triangle
        {{2, 2}, {14, 2}, {14, 12}, {8, 6}, {2, 12}},                // concave
        {{8, 0}, {11, 13}, {1, 4}, {15, 4}, {5, 13}},                // a star crossing itself
        {{0, 0}, {16, 0}, {16, 14}, {0, 14}},                        // the whole DC
        {{3, 3}, {13, 5}, {13, 5}, {3, 11}},                         // a repeated corner
    };
    for (int bpp : {24, 32})
        for (bool clipped : {false, true})
            for (bool outlined : {false, true})
                for (const auto& shape : shapes) {
                    TClippedInk ink(17, 15, bpp, clipped);
                    // Brush and pen share one colour so that a single Art call shows fill and
                    // outline together.
                    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
                    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
                    HGDIOBJ oldBrush = SelectObject(ink.D.DC, brush);
                    HGDIOBJ oldPen = SelectObject(ink.D.DC, outlined ? HGDIOBJ(pen) : GetStockObject(NULL_PEN));
                    Polygon(ink.D.DC, shape.data(), int(shape.size()));
                    std::vector<TPoint> covered;
                    for (int y = 0; y < 15; ++y)
                        for (int x = 0; x < 17; ++x) {
                            // Corners have integer coordinates, so a centre at half a pixel never
                            // lies level with one and no crossing is counted twice there.
                            const double xc = x + 0.5, yc = y + 0.5;
                            int crossings = 0;
                            for (size_t i = 0; i < shape.size(); ++i) {
                                const TPoint& a = shape[i];
                                const TPoint& b = shape[(i + 1) % shape.size()];
                                if (a.Y == b.Y || yc < std::min(a.Y, b.Y) || yc >= std::max(a.Y, b.Y))
                                    continue;
                                // Counts edges at or left of the centre; an odd total means
                                // inside. For the triangle and pixel (5, 2), the centre is (5.5,
                                // 2.5): one edge crosses that height at x = 1.625 and counts,
                                // another at 11.5 and does not, so the pixel is filled. The <=
                                // puts a centre exactly on a left edge inside and one on a right
                                // edge outside.
                                crossings += a.X + (yc - a.Y) * double(b.X - a.X) / double(b.Y - a.Y) <= xc;
                            }
                            if (crossings % 2)
                                covered.push_back(TPoint{x, y});
                        }
                    // Each edge leaves out its end point, but the next edge starts there, so the
                    // outline closes. The repeated corner forms an edge of no length and adds
                    // nothing.
                    if (outlined)
                        for (size_t i = 0; i < shape.size(); ++i)
                            for (const TPoint& q : ReferenceLine(shape[i], shape[(i + 1) % shape.size()]))
                                covered.push_back(q);
                    EXPECT_EQ(ink.D.Art(0x0000FF), TClippedInk::Expected(17, 15, clipped, covered))
                        << bpp << " bit, clipped " << clipped << ", outlined " << outlined << ", shape "
                        << (&shape - shapes.data());
                    SelectObject(ink.D.DC, oldBrush);
                    SelectObject(ink.D.DC, oldPen);
                    DeleteObject(brush);
                    DeleteObject(pen);
                }
}

TEST(GfxPrimitives, DashesWidePensAndPolyline)
{
    // The dot pattern here is three pixels on and three off, counted from the start of the line.
    TInk dot(8, 1, PS_DOT);
    SetBkMode(dot.D.DC, TRANSPARENT);
    MoveToEx(dot.D.DC, 0, 0, nullptr);
    LineTo(dot.D.DC, 8, 0);
    EXPECT_EQ(dot.D.Art(), "###...##\n");
    SetBkMode(dot.D.DC, OPAQUE);
    SetBkColor(dot.D.DC, RGB(255, 0, 0));
    // Cleared again so that the gaps can only get their red from the second line.
    dot.D.Fill(0xFFFFFF);
    MoveToEx(dot.D.DC, 0, 0, nullptr);
    LineTo(dot.D.DC, 8, 0);
    EXPECT_EQ(dot.D.Art(), "###???##\n");   // gaps in the background colour when opaque

    // An even width can't be centred: the extra row falls below, so a line at y = 2 covers rows 2
    // and 3. Width 3 covers one pixel on either side. Wide lines leave out their end as well.
    TInk wide(5, 5, PS_SOLID, 2);
    MoveToEx(wide.D.DC, 0, 2, nullptr);
    LineTo(wide.D.DC, 4, 2);
    EXPECT_EQ(wide.D.Art(), JoinArt({".....", ".....", "####.", "####.", "....."}));
    TInk wide3(5, 5, PS_SOLID, 3);
    MoveToEx(wide3.D.DC, 2, 0, nullptr);
    LineTo(wide3.D.DC, 2, 3);
    EXPECT_EQ(wide3.D.Art(), JoinArt({".###.", ".###.", ".###.", ".....", "....."}));

    TInk poly(5, 4);
    TPoint pts[] = {{0, 0}, {4, 0}, {4, 3}};
    ASSERT_TRUE(Polyline(poly.D.DC, pts, 3));
    // The corner (4, 0) is drawn as the start of the second segment; the last point (4, 3) stays
    // blank.
    EXPECT_EQ(poly.D.Art(), JoinArt({"#####", "....#", "....#", "....."}));
}

TEST(GfxPrimitives, RectangleEllipsePolygon)
{
    TInk r(6, 5);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(r.D.DC, red);
    // The right and bottom coordinates are exclusive, so the outline runs over columns 0 to 4 and
    // rows 0 to 3, and the red inside shows as '?'.
    ASSERT_TRUE(Rectangle(r.D.DC, 0, 0, 5, 4));
    EXPECT_EQ(r.D.Art(), JoinArt({"#####.", "#???#.", "#???#.", "#####.", "......"}));

    TInk e(7, 5);
    ASSERT_TRUE(Ellipse(e.D.DC, 0, 0, 7, 5));
    EXPECT_EQ(e.D.Art(), JoinArt({".#####.", "#.....#", "#.....#", "#.....#", ".#####."}));

    TInk p(6, 5);
    SelectObject(p.D.DC, red);
    SelectObject(p.D.DC, GetStockObject(NULL_PEN));
    // The slanted edge is x + y = 5. Pixel (3, 0) has its centre at 3.5 + 0.5 = 4 and is filled;
    // (4, 0) lies exactly on the edge and is not.
    TPoint tri[] = {{0, 0}, {5, 0}, {0, 5}};
    ASSERT_TRUE(Polygon(p.D.DC, tri, 3));
    // Pixel centres inside, right and bottom edges excluded.
    EXPECT_EQ(p.D.Art(0xFF0000), JoinArt({"####..", "###...", "##....", "#.....", "......"}));
    // The red brush is still selected in two DCs and has to leave both before it is deleted.
    SelectObject(p.D.DC, GetStockObject(WHITE_BRUSH));
    SelectObject(r.D.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(GfxPrimitives, FillFrameInvertAndRop2)
{
    TTestDC d(5, 4);
    d.Fill(0xFFFFFF);
    // Only two rows high, so the one-pixel frame has no interior and fills the whole rectangle.
    TRect r{1, 1, 4, 3};
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    FrameRect(d.DC, &r, black);
    EXPECT_EQ(d.Art(), JoinArt({".....", ".###.", ".###.", "....."}));
    TRect inverted{4, 3, 1, 1};
    FillRect(d.DC, &inverted, black);   // nothing
    EXPECT_EQ(d.Art(), JoinArt({".....", ".###.", ".###.", "....."}));
    TRect all{0, 0, 5, 4};
    InvertRect(d.DC, &all);
    EXPECT_EQ(d.Art(), JoinArt({"#####", "#...#", "#...#", "#####"}));
    SetROP2(d.DC, R2_NOT);
    // R2_NOT ignores the brush and inverts the destination, so this undoes the InvertRect above
    // instead of painting everything black.
    FillRect(d.DC, &all, black);
    EXPECT_EQ(d.Art(), JoinArt({".....", ".###.", ".###.", "....."}));
    // Without this the white fill below would invert as well and not write its own colour.
    SetROP2(d.DC, R2_COPYPEN);
    // Every write of a primitive leaves alpha 0.
    d.Fill(0xFF000000);
    FillRect(d.DC, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(d.Px(0, 0), 0x00FFFFFFu);
}

// Solid fills of rectangles and polygon spans on 24-bit surfaces: the colour lands in B, G, R order on
// exactly the clipped pixels of both row orders, with the bytes around them (and the row padding) kept.
TEST(GfxPrimitives, SolidFillsOn24BitSurfaces)
{
    struct TCase {
        bool TopDown;
        bool Polygon;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "top-down " << c.TopDown << " polygon " << c.Polygon);
        TTestDC d(5, 4, 24, c.TopDown);
        auto s = d.Surface();
        for (int y = 0; y < d.H; ++y)
            std::memset(s->ScanLine(y), 0xAB, s->Stride());
        // Cuts off column 4, while the shapes reach to x = 7, past both the clip and the surface.
        // What remains is columns 1 to 3 of rows 1 and 2.
        HRGN clip = CreateRectRgn(0, 0, 4, 4);
        SelectClipRgn(d.DC, clip);
        DeleteObject(clip);
        HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
        if (c.Polygon) {
            // The same area as the rectangle in the other branch; with no outline, both must give
            // identical bytes.
            const TPoint points[] = {{1, 1}, {7, 1}, {7, 3}, {1, 3}};
            HGDIOBJ oldBrush = SelectObject(d.DC, brush);
            HGDIOBJ oldPen = SelectObject(d.DC, GetStockObject(NULL_PEN));
            Polygon(d.DC, points, 4);
            SelectObject(d.DC, oldPen);
            SelectObject(d.DC, oldBrush);
        } else {
            TRect r{1, 1, 7, 3};
            FillRect(d.DC, &r, brush);
        }
        DeleteObject(brush);
        for (int y = 0; y < d.H; ++y) {
            const uint8_t* row = s->ScanLine(y);
            for (int i = 0; i < int(s->Stride()); ++i) {
                // A row holds 5 * 3 = 15 bytes of pixels, so bytes from 15 on give x = 5 or more
                // and are expected to keep the filler.
                const int x = i / 3;
                const bool inside = y >= 1 && y < 3 && x >= 1 && x < 4;
                // The shift picks the byte by its place in the pixel: 0x56 (blue) first, then
                // 0x34, then 0x12.
                const uint8_t want = inside ? uint8_t(0x123456 >> (8 * (i % 3))) : 0xAB;
                EXPECT_EQ(row[i], want) << "byte " << i << " of row " << y;
            }
        }
    }
}

TEST(GfxPrimitives, PixelsAndFocusRect)
{
    TTestDC d(6, 4);
    d.Fill(0xFFFFFF);
    EXPECT_EQ(SetPixel(d.DC, 1, 1, RGB(0, 0, 0)), 0u);
    EXPECT_EQ(GetPixel(d.DC, 1, 1), 0u);
    EXPECT_EQ(GetPixel(d.DC, 6, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(d.DC, -1, 0), CLR_INVALID);
    // CLR_INVALID has all 32 bits set, which reads as -1 once converted to the signed TColor.
    EXPECT_EQ(TColor(GetPixel(d.DC, 0, 4)), -1);
    // Pixels inside the surface but outside the clip are refused like those off the surface, for
    // reading and writing alike.
    IntersectClipRect(d.DC, 0, 0, 2, 2);
    EXPECT_EQ(GetPixel(d.DC, 3, 3), CLR_INVALID);
    EXPECT_EQ(SetPixel(d.DC, 3, 3, 0), CLR_INVALID);
    // A null region removes the clip, so the focus rectangle can reach every border.
    SelectClipRgn(d.DC, 0);
    d.Fill(0xFFFFFF);
    TRect r{0, 0, 6, 4};
    // The border is dotted where x + y is even and drawn by XOR, so repeating the same call erases
    // it.
    DrawFocusRect(d.DC, &r);
    EXPECT_EQ(d.Art(), JoinArt({"#.#.#.", ".....#", "#.....", ".#.#.#"}));
    DrawFocusRect(d.DC, &r);
    EXPECT_EQ(d.Art(), JoinArt({"......", "......", "......", "......"}));
}

TEST(GfxPrimitives, DrawEdgeRings)
{
    TTestDC d(4, 4);
    // Blue matches none of the edge colours checked below, so a pixel the edge missed would be
    // noticed.
    d.Fill(0x0000FF);
    TRect r{0, 0, 4, 4};
    ASSERT_TRUE(DrawEdge(d.DC, &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
    // BF_ADJUST shrinks the rectangle by both one-pixel rings on every side, which leaves nothing
    // of a 4 by 4 square.
    EXPECT_EQ(r, (TRect{2, 2, 2, 2}));
    // Outer ring: cl3DLight top-left, cl3DDkShadow bottom-right; inner: highlight / shadow.
    EXPECT_EQ(d.Px(0, 0), 0xD4D0C8u);
    // The top-right and bottom-left corners belong to the dark sides.
    EXPECT_EQ(d.Px(3, 0), 0x404040u);
    EXPECT_EQ(d.Px(0, 3), 0x404040u);
    EXPECT_EQ(d.Px(1, 1), 0xFFFFFFu);
    EXPECT_EQ(d.Px(2, 2), 0x808080u);
}

TEST(GfxPrimitives, SystemColours)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
    // As 32 bits this is 0xFF00000F: the low byte holds index 15, COLOR_BTNFACE, under a different
    // top byte than 0x8000000F below. Both forms must resolve to the same colour.
    EXPECT_EQ(ColorToRGB(TColor(-16777201)), RGB(212, 208, 200));
    EXPECT_EQ(ColorToRGB(TColor(0x8000000F)), RGB(212, 208, 200));
    EXPECT_EQ(ColorToRGB(clInfoBk), RGB(255, 255, 225));
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    EXPECT_EQ(GetSysColor(25), 0u);
    // An index outside the table gives 0 instead of failing.
    EXPECT_EQ(GetSysColor(99), 0u);
    HBRUSH b = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_EQ(b, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_TRUE(DeleteObject(b));   // shared stock brushes survive
    LOGBRUSH lb;
    // Reading the brush back after DeleteObject shows that the handle still refers to a live
    // object with its colour intact.
    ASSERT_EQ(GetObject(b, sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(212, 208, 200));
}

} // namespace
