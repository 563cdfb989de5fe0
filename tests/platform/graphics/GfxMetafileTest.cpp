// The metafile reader and player: every record family of both formats drawn against the same calls made
// on a DC (or, for the shapes the DC has no call for, against the pixels they must cover), the mapping
// modes, clipping, the caller's DC left as it was, damaged files refused (and a seeded fuzz of both
// formats), unknown records skipped with a log line, and the picture classes loading .wmf and .emf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <unistd.h>

#include "Exceptions.h"
#include "Graphics.h"
#include "Metafile.h"
#include "MetafileWriter.h"
#include "Streams.h"
#include "TextEngine.h"

using namespace metawriter;

namespace {

constexpr COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), Green = RGB(0, 128, 0), White = RGB(255, 255, 255),
                   Black = RGB(0, 0, 0);

// The stream is a local over the caller's bytes and is gone on return, so the metafile must have
// taken what it needs by then. EInvalidGraphic from a refused file passes through to the caller,
// which is how the tests for damaged files see it.
std::unique_ptr<TMetafile> Load(const TBytes& b)
{
    auto m = std::make_unique<TMetafile>();
    TReadOnlyMemoryStream s(b.data(), int64_t(b.size()));
    m->LoadFromStream(&s);
    return m;
}

// Leaves the canvas brush white as well as the pixels. A reference drawing that needs another fill
// has to select its own brush.
void Blank(TBitmap& b, int w, int h)
{
    b.SetPixelFormat(pf32bit);
    b.SetSize(w, h);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(Rect(0, 0, w, h));
}

// The file played into r (its own size at the top left when r is empty) of a white w x h bitmap.
void Render(TBitmap& b, const TBytes& file, int w, int h, TRect r = {})
{
    // w and h size the bitmap only, never the picture. A 96 x 48 file on a 220 x 120 bitmap covers
    // its top left corner, and the rest stays white for the pixel checks.
    Blank(b, w, h);
    auto m = Load(file);
    b.Canvas()->StretchDraw(r.IsEmpty() ? Rect(0, 0, m->Width(), m->Height()) : r, m.get());
}

// The top byte is masked off first, so that whatever a 32-bit surface keeps there does not count
// as a colour difference.
COLORREF RefPx(TBitmap& b, int x, int y) { return PixelToColorRef(b.Surface()->GetPixelBGRA(x, y) & 0xFFFFFF); }

// The pixels where two pictures differ in colour, as "x,y" (the first few).
std::string Differences(TBitmap& a, TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return "sizes differ";
    std::string out;
    // n goes up for each differing pixel, also after the eighth, while only the first eight are
    // written out: 20 differences give eight coordinates and "(20 pixels)". Equal pictures give an
    // empty string, which is what the tests compare with.
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (RefPx(a, x, y) != RefPx(b, x, y) && n++ < 8)
                out += std::to_string(x) + "," + std::to_string(y) + " ";
    return n ? out + "(" + std::to_string(n) + " pixels)" : "";
}

// Objects made on a DC for the reference drawing, deleted with it.
struct TDirect {
    explicit TDirect(HDC dc) : DC(dc) {}
    HDC DC;
    std::vector<HGDIOBJ> Made;
    // An object still selected into a DC cannot be deleted, so stock objects take the places of
    // the pen, brush and font first. The DC must therefore outlive this struct.
    ~TDirect()
    {
        SelectObject(DC, GetStockObject(BLACK_PEN));
        SelectObject(DC, GetStockObject(WHITE_BRUSH));
        SelectObject(DC, GetStockObject(DEFAULT_GUI_FONT));
        for (HGDIOBJ h : Made)
            DeleteObject(h);
    }
    // The object that was selected before is not remembered; the destructor puts stock objects in
    // instead. Each handle given here is owned from now on and must not be deleted by the caller.
    void Use(HGDIOBJ h)
    {
        Made.push_back(h);
        SelectObject(DC, h);
    }
    // A negative height asks for the character height without internal leading, as the files' own
    // font records do with -16. The face name must fit the fixed array of LOGFONT with its
    // terminating zero.
    void Font(int height, const char* face)
    {
        LOGFONT lf;
        lf.lfHeight = height;
        std::strcpy(lf.lfFaceName, face);
        Use(CreateFontIndirect(lf));
    }
};

// A packed 24-bit DIB of 3 x 2 pixels: red, green, blue over white, black, grey.
TBytes SmallDib() { return PackedDib(3, 2, {0xFF0000, 0x008000, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080}); }

// One record family: the same drawing in both formats and directly on a DC, 48 x 32 pixels, one unit a
// pixel.
struct TFamily {
    const char* Name;
    // The three functions must make the same drawing step by step. A change to one of them needs
    // the same change in the other two, or the comparison fails for a reason that has nothing to
    // do with the player.
    std::function<void(TWmfWriter&)> Wmf;
    std::function<void(TEmfWriter&)> Emf;
    std::function<void(TDirect&)> Direct;
};

// The formats number their objects differently. A WMF object takes the lowest free slot, counted
// from 0 in the order of creation, while an EMF record names its slot itself, here from 1. The
// first pen is thus SelectObject(0) in one and SelectObject(1) in the other.
std::vector<TFamily> Families()
{
    // The lambdas capture this list by value, because they run after the function has returned.
    const std::vector<TPoint> star = {{24, 2}, {30, 28}, {4, 10}, {44, 10}, {18, 28}};
    return {
        {"line",
         [](TWmfWriter& w) { w.CreatePen(PS_SOLID, 1, Red).SelectObject(0).MoveTo(2, 3).LineTo(40, 20).LineTo(5, 30); },
         [](TEmfWriter& w) { w.CreatePen(1, PS_SOLID, 1, Red).SelectObject(1).MoveTo(2, 3).LineTo(40, 20).LineTo(5, 30); },
         [](TDirect& d) {
             d.Use(CreatePen(PS_SOLID, 1, Red));
             MoveToEx(d.DC, 2, 3, nullptr);
             LineTo(d.DC, 40, 20);
             LineTo(d.DC, 5, 30);
         }},
        {"wide and dashed lines",
         [](TWmfWriter& w) {
             // The dashed pen carries a cap bit (0x200), which leaves its style as it is.
             w.CreatePen(PS_SOLID, 3, Blue).CreatePen(PS_DASH | 0x200, 1, Green).SelectObject(0).MoveTo(2, 4).LineTo(44, 8);
             w.SelectObject(1).SetBkMode(TRANSPARENT).MoveTo(2, 20).LineTo(46, 24);
         },
         [](TEmfWriter& w) {
             w.CreatePen(1, PS_SOLID, 3, Blue).CreatePen(2, PS_DASH | 0x200, 1, Green).SelectObject(1).MoveTo(2, 4).LineTo(44, 8);
             w.SelectObject(2).SetBkMode(TRANSPARENT).MoveTo(2, 20).LineTo(46, 24);
         },
         [](TDirect& d) {
             d.Use(CreatePen(PS_SOLID, 3, Blue));
             MoveToEx(d.DC, 2, 4, nullptr);
             LineTo(d.DC, 44, 8);
             // The reference pen is plain PS_DASH, so the extra bit in both files must make no
             // difference to the pixels.
             d.Use(CreatePen(PS_DASH, 1, Green));
             SetBkMode(d.DC, TRANSPARENT);
             MoveToEx(d.DC, 2, 20, nullptr);
             LineTo(d.DC, 46, 24);
         }},
        {"polyline",
         [](TWmfWriter& w) { w.CreatePen(PS_SOLID, 1, Blue).SelectObject(0).Polyline({{1, 1}, {20, 30}, {30, 2}, {47, 31}}); },
         [](TEmfWriter& w) { w.CreatePen(1, PS_SOLID, 1, Blue).SelectObject(1).Polyline({{1, 1}, {20, 30}, {30, 2}, {47, 31}}, true); },
         [](TDirect& d) {
             d.Use(CreatePen(PS_SOLID, 1, Blue));
             const TPoint p[] = {{1, 1}, {20, 30}, {30, 2}, {47, 31}};
             Polyline(d.DC, p, 4);
         }},
        {"polygon",
         [star](TWmfWriter& w) { w.CreatePen(PS_SOLID, 1, Green).CreateBrush(BS_SOLID, Blue).SelectObject(0).SelectObject(1).Polygon(star); },
         [star](TEmfWriter& w) { w.CreatePen(1, PS_SOLID, 1, Green).CreateBrush(2, BS_SOLID, Blue).SelectObject(1).SelectObject(2).Polygon(star); },
         [star](TDirect& d) {
             d.Use(CreatePen(PS_SOLID, 1, Green));
             d.Use(CreateSolidBrush(Blue));
             Polygon(d.DC, star.data(), int(star.size()));
         }},
        {"rectangle with a hatched brush",
         [](TWmfWriter& w) {
             w.CreatePen(PS_SOLID, 2, Red).CreateBrush(BS_HATCHED, Blue, HS_CROSS).SelectObject(0).SelectObject(1);
             w.SetBkColor(Green).Rectangle(3, 4, 40, 29);
         },
         [](TEmfWriter& w) {
             w.CreatePen(1, PS_SOLID, 2, Red).CreateBrush(2, BS_HATCHED, Blue, HS_CROSS).SelectObject(1).SelectObject(2);
             w.SetBkColor(Green).Rectangle(3, 4, 40, 29);
         },
         [](TDirect& d) {
             d.Use(CreatePen(PS_SOLID, 2, Red));
             d.Use(CreateHatchBrush(HS_CROSS, Blue));
             // The background mode is still opaque, so the gaps between the hatch lines are filled
             // with this colour. Without the call the comparison would not show whether the player
             // passes the background colour on.
             SetBkColor(d.DC, Green);
             Rectangle(d.DC, 3, 4, 40, 29);
         }},
        {"ellipse",
         [](TWmfWriter& w) { w.CreatePen(PS_SOLID, 1, Black).CreateBrush(BS_SOLID, Green).SelectObject(0).SelectObject(1).Ellipse(2, 3, 45, 30); },
         [](TEmfWriter& w) { w.CreatePen(1, PS_SOLID, 1, Black).CreateBrush(2, BS_SOLID, Green).SelectObject(1).SelectObject(2).Ellipse(2, 3, 45, 30); },
         [](TDirect& d) {
             d.Use(CreatePen(PS_SOLID, 1, Black));
             d.Use(CreateSolidBrush(Green));
             Ellipse(d.DC, 2, 3, 45, 30);
         }},
        {"text",
         [](TWmfWriter& w) {
             w.CreateFont(-16, "Tahoma").SelectObject(0).SetTextColor(Red).SetBkColor(Green).TextOut(2, 4, "Ab1");
             w.SetBkMode(TRANSPARENT).SetTextAlign(TA_BASELINE).ExtTextOut(4, 30, 0, {}, "xy", {9, 12});
         },
         [](TEmfWriter& w) {
             w.CreateFont(1, -16, "Tahoma").SelectObject(1).SetTextColor(Red).SetBkColor(Green).TextOut(2, 4, "Ab1");
             w.SetBkMode(TRANSPARENT).SetTextAlign(TA_BASELINE).TextOut(4, 30, "xy", 0, {}, {9, 12});
         },
         [](TDirect& d) {
             d.Font(-16, "Tahoma");
             SetTextColor(d.DC, Red);
             SetBkColor(d.DC, Green);
             // Set explicitly because a canvas may have left its DC in another mode. The files set
             // no mode before their first text, so this also checks that the player starts out
             // opaque.
             SetBkMode(d.DC, OPAQUE);
             TextOut(d.DC, 2, 4, "Ab1");
             SetBkMode(d.DC, TRANSPARENT);
             SetTextAlign(d.DC, TA_BASELINE);
             // Each number is the advance of one character: "x" starts at 4 and "y" at 4 + 9 = 13.
             // With TA_BASELINE the 30 is the line the letters stand on, not their top.
             const int dx[] = {9, 12};
             ExtTextOut(d.DC, 4, 30, 0, nullptr, "xy", dx);
         }},
        {"pixels and a pattern fill",
         [](TWmfWriter& w) { w.SetPixel(5, 5, Red).SetPixel(40, 30, Blue).CreateBrush(BS_SOLID, Green).SelectObject(0).PatBlt(10, 8, 20, 12, PATCOPY); },
         [](TEmfWriter& w) {
             w.SetPixel(5, 5, Red).SetPixel(40, 30, Blue).CreateBrush(1, BS_SOLID, Green).SelectObject(1);
             // A bit-block transfer record written field by field, without a source bitmap. The
             // first four numbers are inclusive bounds (10 + 20 - 1 = 29, 8 + 12 - 1 = 19), then
             // come the target with its size, the raster operation, the source origin, an identity
             // transform whose 0x3F800000 is 1.0 as a float, and zeros for the absent bitmap.
             w.Fields(76, {10, 8, 29, 19, 10, 8, 20, 12, PATCOPY, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0, 0, 0, 0, 0});
         },
         [](TDirect& d) {
             SetPixel(d.DC, 5, 5, Red);
             SetPixel(d.DC, 40, 30, Blue);
             d.Use(CreateSolidBrush(Green));
             PatBlt(d.DC, 10, 8, 20, 12, PATCOPY);
         }},
        {"a DIB stretched",
         [](TWmfWriter& w) { w.StretchDib(5, 4, 24, 16, 0, 0, 3, 2, SmallDib()).DibBitBlt(36, 20, 3, 2, 0, 0, SmallDib()); },
         [](TEmfWriter& w) { w.StretchDIBits(5, 4, 24, 16, 0, 0, 3, 2, SmallDib()).StretchDIBits(36, 20, 3, 2, 0, 0, 3, 2, SmallDib()); },
         [](TDirect& d) {
             // The pixels start right after the 40-byte header, since a 24-bit DIB has no colour
             // table here. Both calls read from this buffer, so it is kept in a local. The first
             // call enlarges 3 x 2 to 24 x 16, which makes each source pixel an 8 x 8 block; the
             // second copies one to one.
             const TBytes dib = SmallDib();
             const auto* bmi = reinterpret_cast<const BITMAPINFO*>(dib.data());
             StretchDIBits(d.DC, 5, 4, 24, 16, 0, 0, 3, 2, dib.data() + 40, bmi, DIB_RGB_COLORS, SRCCOPY);
             StretchDIBits(d.DC, 36, 20, 3, 2, 0, 0, 3, 2, dib.data() + 40, bmi, DIB_RGB_COLORS, SRCCOPY);
         }},
    };
}

TEST(GfxMetafile, EachRecordFamilyDrawsWhatTheSameCallsDrawOnADC)
{
    // Both the files and the reference ask for Tahoma. Sending the names to one substitute makes
    // the text comparable on a machine that has no such font.
    SetFontSubstitute("*", "PlatformTest");
    for (const TFamily& f : Families()) {
        SCOPED_TRACE(f.Name);
        TBitmap want;
        Blank(want, 48, 32);
        {
            // The scope ends d before the files are played, so its objects are deselected and
            // deleted while the bitmap's DC still exists.
            TDirect d(want.Canvas()->Handle());
            f.Direct(d);
        }
        // The 4 is the size of the object table. The 96 is the units per inch, which makes one
        // unit one pixel. An EMF table counts slot 0 too, which no object may take, so its 4
        // leaves slots 1 to 3.
        TWmfWriter wmf(4, TRect{0, 0, 48, 32}, 96);
        f.Wmf(wmf);
        TEmfWriter emf(48, 32, 4);
        f.Emf(emf);
        for (const TBytes& file : {wmf.Bytes(), emf.Bytes()}) {
            TBitmap got;
            Render(got, file, 48, 32);
            EXPECT_EQ(Differences(got, want), "");
        }
        // The drawing is something: the picture is not blank.
        TBitmap blank;
        Blank(blank, 48, 32);
        EXPECT_NE(Differences(want, blank), "");
    }
    SetFontSubstitute("*", "");
}

// The shapes made of points here (arcs, pies, chords, rounded rectangles, poly-polygons, paths, curves)
// cover the pixels they must and leave the ones they must not.
TEST(GfxMetafile, CurvesAndPolyPolygonsCoverTheirArea)
{
    struct TProbe {
        int X, Y;
        // Points are picked well away from edges where a shape is curved, so that the result does
        // not hang on how an outline is rounded.
        bool Painted;
    };
    struct TCase {
        const char* Name;
        std::function<void(TEmfWriter&)> Draw;
        std::vector<TProbe> Probes;
    };
    // A blue brush and no pen, on a 48 x 48 picture; the circle (0, 0, 40, 40) has its centre at (20, 20).
    const auto tools = [](TEmfWriter& w) { w.CreateBrush(1, BS_SOLID, Blue).SelectObject(1).SelectObject(0x80000000u | NULL_PEN); };
    // Arcs run counter-clockwise from the first point to the second unless the direction is set.
    // From (40, 20) to (20, 0) that is the upper right quarter with (28, 12) in it; clockwise it
    // is the other three quarters. The inner square of the poly-polygon is a hole under the
    // default alternate rule, because a point there is inside two outlines. Both run the same way
    // round, so winding counts 2 and fills it. The high bit in SelectObject marks a stock object.
    const TCase cases[] = {
        {"pie from east to north", [&](TEmfWriter& w) { tools(w); w.Pie(0, 0, 40, 40, 40, 20, 20, 0); },
         {{28, 12, true}, {12, 12, false}, {12, 28, false}, {28, 28, false}}},
        {"pie clockwise", [&](TEmfWriter& w) { tools(w); w.SetArcDirection(2).Pie(0, 0, 40, 40, 40, 20, 20, 0); },
         {{28, 12, false}, {12, 12, true}, {12, 28, true}, {28, 28, true}}},
        {"chord over the top", [&](TEmfWriter& w) { tools(w); w.Chord(0, 0, 40, 40, 40, 20, 0, 20); },
         {{20, 8, true}, {8, 16, true}, {20, 30, false}}},
        {"round rectangle", [&](TEmfWriter& w) { tools(w); w.RoundRect(0, 0, 40, 30, 16, 16); },
         {{0, 0, false}, {39, 29, false}, {20, 1, true}, {1, 15, true}, {20, 15, true}}},
        {"poly-polygon with a hole", [&](TEmfWriter& w) { tools(w); w.PolyPolygon({{{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}}); },
         {{5, 5, true}, {20, 20, false}, {35, 35, true}}},
        {"the same filled by winding", [&](TEmfWriter& w) { tools(w); w.SetPolyFillMode(2).PolyPolygon({{{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}}); },
         {{5, 5, true}, {20, 20, true}}},
        {"a path filled", [&](TEmfWriter& w) {
             tools(w);
             // Between BeginPath and EndPath the lines are collected, not drawn. The closed
             // triangle holds the points with x + y below 40, so (35, 2) and (2, 35) are painted
             // and (35, 35) is not.
             w.BeginPath().MoveTo(0, 0).LineTo(40, 0).LineTo(0, 40).CloseFigure().EndPath().FillPath();
         },
         {{5, 5, true}, {35, 2, true}, {35, 35, false}, {2, 35, true}}},
        {"an arc stroked", [&](TEmfWriter& w) { w.CreatePen(1, PS_SOLID, 3, Blue).SelectObject(1).Arc(0, 0, 40, 40, 40, 20, 0, 20); },
         {{20, 1, true}, {20, 39, false}, {20, 20, false}}},
        {"a curve", [&](TEmfWriter& w) { w.CreatePen(1, PS_SOLID, 1, Blue).SelectObject(1).PolyBezier({{0, 10}, {10, 10}, {20, 10}, {30, 10}}); },
         {{0, 10, true}, {15, 10, true}, {29, 10, true}, {30, 10, false}, {15, 11, false}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new writer for each case, so no selected object, fill mode or arc direction carries
        // over from the one before.
        TEmfWriter w(48, 48, 2);
        c.Draw(w);
        TBitmap b;
        Render(b, w.Bytes(), 48, 48);
        // The probes use EXPECT, so one wrong pixel does not hide the others of the same case.
        for (const TProbe& p : c.Probes)
            EXPECT_EQ(RefPx(b, p.X, p.Y), p.Painted ? Blue : White) << p.X << "," << p.Y;
    }
}

// A red square of the logical box (l, t, r, b), pen and brush both red.
template <class W>
void RedBox(W& w, int l, int t, int r, int b);
// A pen of width 0 stays one pixel wide under any mapping, so the outline does not widen the box
// when units are scaled. The box needs slots 0 and 1 to be free, and deleting both at the end lets
// a second box in the same file use the same numbers.
template <>
void RedBox(TWmfWriter& w, int l, int t, int r, int b)
{
    w.CreatePen(PS_SOLID, 0, Red).CreateBrush(BS_SOLID, Red).SelectObject(0).SelectObject(1).Rectangle(l, t, r, b);
    w.DeleteObject(0).DeleteObject(1);
}
// Slots 1 and 2 are named outright, so the table needs at least 3 entries. A second box in the
// same file creates its objects into the same slots again, replacing the earlier ones.
template <>
void RedBox(TEmfWriter& w, int l, int t, int r, int b)
{
    w.CreatePen(1, PS_SOLID, 0, Red).CreateBrush(2, BS_SOLID, Red).SelectObject(1).SelectObject(2).Rectangle(l, t, r, b);
}

TEST(GfxMetafile, MappingModesPlaceTheRecordsOnTheFrame)
{
    struct TCase {
        const char* Name;
        TBytes File;
        TSize Size;            // what Width and Height say
        TRect Red;             // the pixels the red box covers
        TRect Into = {};       // drawn into this rectangle (empty: at its size)
    };
    std::vector<TCase> cases;
    {   // Placeable: twips over bounds of 1440 x 720 are 96 x 48 pixels.
        // At 1,440 units per inch, the 1,440 x 720 bounds are one inch by half an inch, shown at
        // 96 pixels per inch. The box takes half of each side, so 48 x 24 pixels.
        TWmfWriter w(2, TRect{0, 0, 1440, 720}, 1440);
        w.SetMapMode(8).SetWindowOrg(0, 0).SetWindowExt(1440, 720);
        RedBox(w, 0, 0, 720, 360);
        cases.push_back({"placeable twips", w.Bytes(), {96, 48}, {0, 0, 48, 24}});
    }
    {   // Plain: one unit a pixel over the window the records set.
        TWmfWriter w(2);
        // The window origin is subtracted first: the box from (100, 50) to (200, 100) lands on (0,
        // 0) to (100, 50). The size of the picture comes from the extent alone.
        w.SetMapMode(8).SetWindowOrg(100, 50).SetWindowExt(200, 100);
        RedBox(w, 100, 50, 200, 100);
        cases.push_back({"plain window", w.Bytes(), {200, 100}, {0, 0, 100, 50}});
    }
    {   // Plain without a window: the bounds of what it draws.
        // Box and dot together run from (10, 20) to (70, 60), which gives 60 x 40. The bounds'
        // corner becomes the origin, so the box moves to (0, 0).
        TWmfWriter w(2);
        RedBox(w, 10, 20, 30, 40);
        w.SetPixel(70, 60, Blue);   // a dot widens the bounds
        cases.push_back({"plain bounds", w.Bytes(), {60, 40}, {0, 0, 20, 20}});
    }
    {   // The placeable picture stretched to twice its size at (10, 10).
        TWmfWriter w(2, TRect{0, 0, 1440, 720}, 1440);
        w.SetMapMode(8).SetWindowExt(1440, 720);
        // The 48 x 24 box doubles to 96 x 48 and moves by 10, ending at (106, 58). Width and
        // Height still report the unstretched size.
        RedBox(w, 0, 0, 720, 360);
        cases.push_back({"stretched", w.Bytes(), {96, 48}, {10, 10, 106, 58}, {10, 10, 202, 106}});
    }
    {   // Tenths of a millimetre, y up: 127 units are 48 pixels, below the top.
        TEmfWriter w(96, 96, 3);
        // 127 tenths of a millimetre are half an inch, thus 48 pixels at 96 per inch. As y grows
        // upwards in this mode, the box needs negative y values to be inside the picture.
        w.SetMapMode(2);
        RedBox(w, 0, 0, 127, -127);
        cases.push_back({"lometric", w.Bytes(), {96, 96}, {0, 0, 48, 48}});
    }
    {
        TEmfWriter w(96, 96, 3);
        w.SetMapMode(2);
        RedBox(w, 127, -127, 254, -254);
        cases.push_back({"lometric lower right", w.Bytes(), {96, 96}, {48, 48, 96, 96}});
    }
    {
        TEmfWriter w(96, 48, 3);
        // The axes scale on their own: 96 / 10 = 9.6 pixels a unit across and 48 / 10 = 4.8 down,
        // so 5 units become 48 and 24 pixels.
        w.SetMapMode(8).SetWindowExt(10, 10).SetViewportExt(96, 48);
        RedBox(w, 0, 0, 5, 5);
        cases.push_back({"anisotropic", w.Bytes(), {96, 48}, {0, 0, 48, 24}});
    }
    {   // Isotropic: the smaller scale on both axes, 4.8 pixels a unit.
        TEmfWriter w(96, 96, 3);
        // Across, the scale would be 96 / 10 = 9.6 and down 96 / 20 = 4.8. The smaller one holds
        // for both, so 10 units are 48 pixels and the box stays square.
        w.SetMapMode(7).SetWindowExt(10, 20).SetViewportExt(96, 96);
        RedBox(w, 0, 0, 10, 10);
        cases.push_back({"isotropic", w.Bytes(), {96, 96}, {0, 0, 48, 48}});
    }
    {
        TEmfWriter w(48, 48, 3);
        // No map mode is set, so one unit is one pixel and the origin simply shifts the box by
        // (10, 20).
        w.SetViewportOrg(10, 20);
        RedBox(w, 0, 0, 10, 10);
        cases.push_back({"viewport origin", w.Bytes(), {48, 48}, {10, 20, 20, 30}});
    }
    {   // Twice the size, moved by (4, 2).
        TEmfWriter w(48, 48, 3);
        // The order is the two scale and shear pairs, then the shift: x becomes 2x + 4 and y
        // becomes 2y + 2, so (10, 10) goes to (24, 22).
        const float m[6] = {2, 0, 0, 2, 4, 2};
        w.SetWorldTransform(m);
        RedBox(w, 0, 0, 10, 10);
        cases.push_back({"world transform", w.Bytes(), {48, 48}, {4, 2, 24, 22}});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto m = Load(c.File);
        EXPECT_EQ(TSize({m->Width(), m->Height()}), c.Size);
        TBitmap b;
        // 220 x 120 has room for the largest target, which ends at (202, 106), and for the white
        // border read around each box.
        Render(b, c.File, 220, 120, c.Into);
        // Inside the box red, a pixel round it white.
        for (int y = c.Red.Top - 1; y <= c.Red.Bottom; ++y)
            for (int x = c.Red.Left - 1; x <= c.Red.Right; ++x) {
                // A box at the left or top edge has no border pixel there.
                if (x < 0 || y < 0)
                    continue;
                const bool inside = c.Red.Contains(TPoint{x, y});
                if (RefPx(b, x, y) != (inside ? Red : White)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is not " << (inside ? "red" : "white");
                    // Moving y past the last row ends the outer loop too, so a misplaced box
                    // reports one pixel and not thousands.
                    y = c.Red.Bottom + 1;
                    break;
                }
            }
    }
}

TEST(GfxMetafile, ClippingOfTheRecordsAndOfTheRectangle)
{
    struct TCase {
        const char* Name;
        TBytes File;
        std::vector<TRect> Red;   // the red pixels; the rest of the 48 x 48 picture is white
        TRect Into = {0, 0, 48, 48};
    };
    std::vector<TCase> cases;
    {
        TEmfWriter w(48, 48, 3);
        // The second clip is cut out of what the first has left, so the red area is a frame around
        // the 5 x 5 gap, listed as four rectangles.
        w.IntersectClipRect(10, 10, 30, 30).ExcludeClipRect(15, 15, 20, 20);
        RedBox(w, 0, 0, 48, 48);
        cases.push_back({"intersect and exclude", w.Bytes(), {{10, 10, 30, 15}, {10, 15, 15, 20}, {20, 15, 30, 20}, {10, 20, 30, 30}}});
    }
    {
        TEmfWriter w(48, 48, 3);
        // -1 goes back to the latest saved state. The clip set after SaveDC must go with it,
        // leaving the whole picture red.
        w.SaveDC().IntersectClipRect(10, 10, 30, 30).RestoreDC(-1);
        RedBox(w, 0, 0, 48, 48);
        cases.push_back({"restored", w.Bytes(), {{0, 0, 48, 48}}});
    }
    {
        TEmfWriter w(48, 48, 3);
        w.ExtSelectClipRgn(RGN_COPY, {{0, 0, 10, 10}, {20, 30, 40, 40}});
        RedBox(w, 0, 0, 48, 48);
        // Comes after the box on purpose: a later clip must not change pixels that are already
        // drawn.
        w.ExtSelectClipRgn(RGN_AND, {{0, 0, 48, 5}});
        cases.push_back({"region", w.Bytes(), {{0, 0, 10, 10}, {20, 30, 40, 40}}});
    }
    {
        TEmfWriter w(48, 48, 3);
        // Copying an empty region takes the clip away; it does not clip everything out. Otherwise
        // the picture would stay white.
        w.ExtSelectClipRgn(RGN_COPY, {{0, 0, 10, 10}}).ExtSelectClipRgn(RGN_COPY, {});
        RedBox(w, 0, 0, 48, 48);
        cases.push_back({"region removed", w.Bytes(), {{0, 0, 48, 48}}});
    }
    {
        TWmfWriter w(3, TRect{0, 0, 48, 48}, 96);
        // Selecting copies the region into the clip, so deleting the object afterwards must leave
        // the clip in force. It also frees slot 0, which the box then takes for its pen.
        w.CreateRegion({{0, 0, 10, 10}, {20, 30, 40, 40}}).SelectClipRegion(0).DeleteObject(0);
        RedBox(w, 0, 0, 48, 48);
        cases.push_back({"WMF region", w.Bytes(), {{0, 0, 10, 10}, {20, 30, 40, 40}}});
    }
    {
        TWmfWriter w(3, TRect{0, 0, 48, 48}, 96);
        w.IntersectClipRect(10, 10, 30, 30);
        RedBox(w, 0, 0, 48, 48);
        cases.push_back({"WMF intersect", w.Bytes(), {{10, 10, 30, 30}}});
    }
    {   // Records beyond the frame stay inside the rectangle drawn into.
        TEmfWriter w(20, 20, 3);
        // The box reaches far past the 20 x 20 frame on each side, while the bitmap is 48 x 48, so
        // anything drawn outside the target rectangle would show.
        RedBox(w, -30, -30, 100, 100);
        cases.push_back({"beyond the frame", w.Bytes(), {{0, 0, 20, 20}}, {0, 0, 20, 20}});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap b;
        Render(b, c.File, 48, 48, c.Into);
        // Counts wrong pixels so that only the first four of a case are reported.
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const bool red = std::any_of(c.Red.begin(), c.Red.end(), [&](const TRect& r) { return r.Contains({x, y}); });
                if (RefPx(b, x, y) != (red ? Red : White) && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is not " << (red ? "red" : "white");
            }
    }
}

TEST(GfxMetafile, TheCallersDCIsAsBeforeAndItsClipHolds)
{
    TEmfWriter w(48, 48, 4);
    w.CreatePen(1, PS_SOLID, 3, Blue).CreateBrush(2, BS_SOLID, Green).SelectObject(1).SelectObject(2);
    // The file changes the same settings the checks below read back from the caller's DC. If the
    // player restored too little, one of these values would show through.
    w.SetTextColor(Red).SetBkMode(TRANSPARENT).SetMapMode(8).SetWindowExt(10, 10).SetViewportExt(48, 48);
    w.IntersectClipRect(0, 0, 5, 5);
    RedBox(w, 0, 0, 10, 10);
    auto m = Load(w.Bytes());
    TBitmap b;
    Blank(b, 60, 60);
    HDC dc = b.Canvas()->Handle();
    HPEN pen = CreatePen(PS_SOLID, 1, Black);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The brush is whichever one the canvas has selected; only its identity after the call
    // matters. The file selects two brushes of its own in between.
    HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
    SetTextColor(dc, Blue);
    SetBkMode(dc, OPAQUE);
    // Set before drawing, so the player has to combine its own clip with this one and then leave
    // exactly this one behind.
    IntersectClipRect(dc, 0, 0, 30, 60);
    m->Draw(b.Canvas(), Rect(10, 10, 58, 58));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetTextColor(dc), Blue);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    TRect clip;
    GetClipBox(dc, &clip);
    EXPECT_EQ(clip, Rect(0, 0, 30, 60));
    // The records' clip is the upper-left quarter: (10, 10) to (34, 34), cut by the caller's at x = 30.
    EXPECT_EQ(RefPx(b, 10, 10), Red);
    EXPECT_EQ(RefPx(b, 29, 33), Red);
    EXPECT_EQ(RefPx(b, 30, 20), White);
    EXPECT_EQ(RefPx(b, 20, 34), White);
    // The pen must be out of the DC before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Text in the code page of its font's character set, and in UTF-16, draws the same characters.
TEST(GfxMetafile, TextInCodePagesAndUtf16)
{
    TBitmap want;
    Blank(want, 64, 24);
    {
        TDirect d(want.Canvas()->Handle());
        d.Font(-16, "Tahoma");
        SetBkMode(d.DC, TRANSPARENT);
        TextOut(d.DC, 2, 2, "季度é");
    }
    TWmfWriter wmf(2, TRect{0, 0, 64, 24}, 96);
    // 134 is GB2312_CHARSET. In that code page the six bytes are three characters of two bytes
    // each, the last being the accented e. Read in a Western code page they would come out as six
    // characters.
    wmf.CreateFont(-16, "Tahoma", 400, 134).SelectObject(0).SetBkMode(TRANSPARENT).TextOut(2, 2, "\xbc\xbe\xb6\xc8\xa8\xa6");
    TEmfWriter emf(64, 24, 2);
    emf.CreateFont(1, -16, "Tahoma").SelectObject(1).SetBkMode(TRANSPARENT).TextOut(2, 2, "季度é");
    for (const TBytes& file : {wmf.Bytes(), emf.Bytes()}) {
        TBitmap got;
        Render(got, file, 64, 24);
        EXPECT_EQ(Differences(got, want), "");
    }
}

// Bytes of a file with the 32-bit field at `at` replaced.
TBytes With32(TBytes b, size_t at, uint32_t v)
{
    // Written low byte first, as both formats store their numbers. The buffer is taken by value,
    // so the caller's good file stays as it was; at + 4 must not exceed its length.
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
    return b;
}

TBytes With16(TBytes b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
    return b;
}

// Each case changes one thing in a file that otherwise loads, so the logged reason can be matched
// with that change. The offsets depend on the exact records built below; adding or resizing one
// shifts those after it.
TEST(GfxMetafile, DamagedFilesAreRefusedWithTheReason)
{
    // A plain WMF: the 18-byte header, then records from 18. A placeable one: 22 bytes more.
    const TBytes line = TWmfWriter(1).CreatePen(PS_SOLID, 1, Red).SelectObject(0).Polyline({{0, 0}, {9, 9}}).Bytes();
    const size_t polyline = 18 + 16 + 8;   // after the pen (8 words) and the selection (4 words)
    const TBytes placeable = TWmfWriter(1, TRect{0, 0, 10, 10}, 96).Rectangle(0, 0, 5, 5).Bytes();
    const TBytes sampleEmf = SampleEmf();
    const TBytes emf = TEmfWriter(20, 20, 2).CreatePen(1, PS_SOLID, 1, Red).Polyline({{0, 0}, {9, 9}}).Bytes();
    const size_t emfPolyline = 108 + 28;   // after the header and the pen
    // The bitmap record follows the 108-byte header. Its offset to the bitmap header is at 48
    // within the record, and the bitmap header itself starts at 80, where the damaged value 7
    // replaces its size.
    const TBytes dib = TEmfWriter(20, 20, 1).StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, SmallDib()).Bytes();
    struct TCase {
        const char* Name;
        TBytes File;
        const char* Why;
    };
    // Some offsets used here: a WMF record starts with its size in words (4 bytes) and its
    // function (2 bytes), so a point count or object number is at 6. An EMF record starts with
    // type and size, so the size is at 4, and a polyline has its count at 24, after the bounds. An
    // empty reason means that only the exception is checked, not the log.
    const TCase cases[] = {
        {"empty", {}, ""},
        {"not a metafile", TBytes{'B', 'M', 1, 2, 3, 4, 5, 6}, "neither a WMF nor an EMF header"},
        {"placeable header cut", TBytes(placeable.begin(), placeable.begin() + 20), "placeable header is cut short"},
        {"placeable without size", With16(With16(placeable, 10, 0), 6, 0), "placeable header has no size"},
        {"placeable without units", With16(placeable, 14, 0), "placeable header has no size"},
        {"file header cut", TBytes(line.begin(), line.begin() + 12), ""},
        {"record size zero", With32(line, 18, 0), "record 0 is shorter than its own header"},
        {"record past the end", With32(line, 18, 1000), "claims 1000 words past the end"},
        {"record cut", TBytes(line.begin(), line.end() - 9), "past the end"},
        {"points past the record", With16(line, polyline + 6, 50), "point list runs past its record"},
        {"object past the table", With16(line, 18 + 16 + 6, 7), "object 7 is outside the table of 1"},
        {"more objects than the table", With16(line, 10, 0), "more objects than the header's table holds"},
        {"EMF header cut", TBytes(emf.begin(), emf.begin() + 60), "header record is cut short"},
        {"EMF header size past the file", With32(emf, 4, 100000), "header record is cut short"},
        {"EMF record size small", With32(emf, 108 + 4, 4), "record 1 is shorter than its own header"},
        {"EMF record past the end", With32(emf, 108 + 4, 4000), "claims 4000 bytes"},
        {"EMF points past the record", With32(emf, emfPolyline + 24, 1000000), "point list runs past its record"},
        {"EMF object slot zero", With32(emf, 108 + 8, 0), "object 0 is outside the table of 2"},
        {"EMF no frame or bounds", With32(With32(With32(emf, 32, 0), 16, uint32_t(-5)), 24, 10), "neither a frame nor bounds"},
        {"EMF bitmap outside its record", With32(dib, 108 + 48, 5000), "bitmap lies outside its record"},
        {"EMF bitmap not valid", With32(dib, 108 + 80, 7), "bitmap is not valid"},
        {"EMF sample cut in a record", TBytes(sampleEmf.begin(), sampleEmf.begin() + 1001), "record"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The log is captured before loading and fetched after the catch, so the capture is closed
        // on both ways out and the next case can start its own.
        testing::internal::CaptureStderr();
        try {
            Load(c.File);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), "Metafile is not valid");
        }
        const std::string log = testing::internal::GetCapturedStderr();
        if (*c.Why) {
            EXPECT_NE(log.find("metafile: refused: "), std::string::npos) << log;
            EXPECT_NE(log.find(c.Why), std::string::npos) << log;
        }
    }
    // A refused file leaves the picture that was there.
    auto m = Load(placeable);
    // 30 bytes hold the 18-byte header and part of the first record, so the load fails once it is
    // under way. The old picture can only survive if it is replaced after the whole file has been
    // accepted.
    TReadOnlyMemoryStream bad(line.data(), 30);
    testing::internal::CaptureStderr();
    EXPECT_THROW(m->LoadFromStream(&bad), EInvalidGraphic);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(m->Empty());
    EXPECT_EQ(m->Width(), 10);
}

TEST(GfxMetafile, UnknownRecordsAreSkippedWithALogLine)
{
    TWmfWriter wmf(4, TRect{0, 0, 48, 48}, 96);
    RedBox(wmf, 0, 0, 10, 10);
    // Two unknown records of the same function and one of another, with and without parameters.
    // The log is expected to give one line per function with its count, hence the (2).
    wmf.Words(0x0999, {1, 2, 3}).Words(0x0999, {}).Words(0x0419, {0, 0, 5, 5});
    RedBox(wmf, 20, 20, 30, 30);
    TEmfWriter emf(48, 48, 3);
    RedBox(emf, 0, 0, 10, 10);
    emf.Fields(200, {1, 2});
    RedBox(emf, 20, 20, 30, 30);
    struct TCase {
        TBytes File;
        std::vector<std::string> Lines;
    } cases[] = {
        {wmf.Bytes(), {"metafile: WMF: function 0x0419 skipped (1)", "metafile: WMF: function 0x0999 skipped (2)"}},
        {emf.Bytes(), {"metafile: EMF: record type 200 skipped (1)"}},
        {wmf.Bytes(false), {"metafile: WMF: no end record; the records read are played"}},
    };
    for (const TCase& c : cases) {
        testing::internal::CaptureStderr();
        TBitmap b;
        Render(b, c.File, 48, 48);
        const std::string log = testing::internal::GetCapturedStderr();
        // The line break is part of the search, so a line with more text after the expected words
        // does not match.
        for (const std::string& line : c.Lines)
            EXPECT_NE(log.find(line + "\n"), std::string::npos) << log;
        // The records on either side are drawn.
        EXPECT_EQ(RefPx(b, 5, 5), Red);
        EXPECT_EQ(RefPx(b, 25, 25), Red);
        EXPECT_EQ(RefPx(b, 15, 15), White);
    }
}

// Far-off coordinates are cut before they are drawn: what shows of them is right.
TEST(GfxMetafile, FarCoordinatesDrawTheirVisiblePart)
{
    TEmfWriter w(48, 48, 3);
    // The ends are 4,000,000,000 apart, more than a signed 32-bit integer holds, so working out
    // the visible part needs wider arithmetic.
    w.CreatePen(1, PS_SOLID, 1, Blue).SelectObject(1).MoveTo(-2000000000, 10).LineTo(2000000000, 10);
    w.CreateBrush(2, BS_SOLID, Red).SelectObject(2).SelectObject(0x80000000u | NULL_PEN);
    // The ellipse is so large that its top edge is flat across these 48 pixels, at y = 20. The
    // triangle's upper edge is at y = 40, so row 45 lies inside both shapes.
    w.Ellipse(-1000000000, 20, 1000000000, 2000000000).Polygon({{-1000000000, 40}, {1000000000, 40}, {0, 1000000000}});
    TBitmap b;
    Render(b, w.Bytes(), 48, 48);
    for (int x = 0; x < 48; ++x) {
        EXPECT_EQ(RefPx(b, x, 10), Blue) << x;
        EXPECT_EQ(RefPx(b, x, 9), White) << x;
        EXPECT_EQ(RefPx(b, x, 45), Red) << x;
    }
}

// The sample pictures mutated by a fixed seed: each is refused cleanly or loads and plays; under the
// sanitizers no mutation reads past the file or misbehaves.
TEST(GfxMetafile, SeededMutationsAreRefusedOrPlayed)
{
    // Values at which counts, sizes and signed numbers change their meaning. Cut to 16 bits, the
    // large ones become 0xFFFF or 0.
    const uint32_t edges32[] = {0, 1, 8, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (const TBytes& base : {SampleWmf(), SampleEmf()}) {
        // Seeded again for each sample, so the mutations of the EMF do not depend on how many
        // numbers the WMF used up, and a failure can be repeated.
        std::mt19937 rng(20240611);
        int played = 0, refused = 0;
        testing::internal::CaptureStderr();
        for (int i = 0; i < 1000; ++i) {
            TBytes b = base;
            const int mutations = 1 + int(rng() % 4);
            // A cut may leave no bytes at all. The loop stops then, because the remainder by a
            // size of zero is undefined.
            for (int k = 0; k < mutations && !b.empty(); ++k) {
                const size_t at = rng() % b.size();
                switch (rng() % 5) {
                case 0: b[at] = uint8_t(rng()); break;
                case 1:
                    // The field is moved down to an even offset, where WMF keeps its words, and
                    // skipped if it would not fit in the file.
                    if (at + 2 <= b.size())
                        b = With16(b, at & ~size_t(1), uint16_t(edges32[rng() % 9]));
                    break;
                case 2:
                    if ((at & ~size_t(3)) + 4 <= b.size())
                        b = With32(b, at & ~size_t(3), edges32[rng() % 9]);
                    break;
                case 3: b.resize(at); break;
                default: {
                    const size_t n = std::min<size_t>(rng() % 64, b.size() - at);
                    // The bytes are copied out first, since inserting a vector's own range into
                    // itself is not allowed.
                    const TBytes slice(b.begin() + long(at), b.begin() + long(at + n));
                    b.insert(b.begin() + long(rng() % b.size()), slice.begin(), slice.end());
                    break;
                }
                }
            }
            // Only EInvalidGraphic counts as a refusal; another exception ends the test as a
            // failure. An accepted file is drawn both squeezed into the bitmap and at its own
            // size, so that two scales go through the player.
            try {
                auto m = Load(b);
                TBitmap out;
                Blank(out, 40, 30);
                out.Canvas()->StretchDraw(Rect(0, 0, 40, 30), m.get());
                out.Canvas()->StretchDraw(Rect(3, 2, 3 + m->Width(), 2 + m->Height()), m.get());
                ++played;
            } catch (const EInvalidGraphic&) {
                ++refused;
            }
        }
        testing::internal::GetCapturedStderr();
        // Both outcomes must be common among the 1,000 runs. If nearly each file were refused
        // early, the fuzz would hardly reach the drawing code.
        EXPECT_GT(played, 100);
        EXPECT_GT(refused, 100);
    }
}

TEST(GfxMetafile, PicturesLoadWmfAndEmfFilesByTheirExtension)
{
    // The process id in the name keeps runs at the same time from sharing a directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("gfx_metafile_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct TCase {
        const char* Name;
        TBytes Bytes;
        bool Enhanced;
    } cases[] = {{"chart.wmf", SampleWmf(), false}, {"CHART.EMF", SampleEmf(), true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = (dir / c.Name).string();
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the picture opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.Bytes.data()), std::streamsize(c.Bytes.size()));
        TPicture pic;
        testing::internal::CaptureStderr();
        pic.LoadFromFile(file);
        testing::internal::GetCapturedStderr();
        auto* m = dynamic_cast<TMetafile*>(pic.Graphic());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Enhanced(), c.Enhanced);
        EXPECT_EQ(pic.Width(), 160);
        EXPECT_EQ(pic.Height(), 120);
        // Saved as read.
        const std::string copy = file + ".copy" + c.Name;
        pic.SaveToFile(copy);
        std::ifstream in(copy, std::ios::binary);
        // The bytes must be the same as those loaded, so saving has to write the file that was
        // read and not a new recording of it.
        EXPECT_EQ(TBytes(std::istreambuf_iterator<char>(in), {}), c.Bytes);
        // As a bitmap at its size: the background, the frame's dark line three pixels in.
        TBitmap b;
        b.Assign(m);
        EXPECT_EQ(b.Width(), 160);
        EXPECT_EQ(b.Height(), 120);
        EXPECT_EQ(RefPx(b, 1, 1), RGB(252, 248, 236));
        EXPECT_EQ(RefPx(b, 3, 3), RGB(90, 90, 90));
    }
    std::filesystem::remove_all(dir);
}

}   // namespace
