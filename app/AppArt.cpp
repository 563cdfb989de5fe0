// AppArt: the forms' pictures, drawn with the canvas only (no picture file of any kind is read).
#include "AppArt.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "Graphics.h"

namespace {

constexpr TColor Rgb(int R, int G, int B) { return TColor(RGB(R, G, B)); }

// The pixels of a picture being made (not empty), written row by row while it is drawn. No row pointer
// outlives the drawing, so the rows are taken from the pixels themselves rather than through ScanLine
// (whose pointers may be kept, so that the pixels are never shared after it): the forms' copies of the
// finished picture then share its pixels instead of copying them.
TSurface& PicturePixels(TBitmap* Bitmap) { return *Bitmap->Surface(); }

// Paints [L, R) x [T, B) of a 24-bit picture's pixels in one colour, as a solid brush would, by writing
// its rows.
void FillBox(TSurface& Pixels, TColor Colour, int L, int T, int R, int B)
{
    L = std::max(L, 0);
    T = std::max(T, 0);
    R = std::min(R, Pixels.Width());
    B = std::min(B, Pixels.Height());
    if (L >= R || T >= B)
        return;
    const COLORREF c = COLORREF(Colour);
    uint8_t* first = Pixels.ScanLine(T) + 3 * L;
    first[0] = GetBValue(c);
    first[1] = GetGValue(c);
    first[2] = GetRValue(c);
    // The first row by doubling what is painted so far, the others copied from it.
    const size_t row = 3 * size_t(R - L);
    for (size_t done = 3; done < row; done *= 2)
        std::memcpy(first + done, first, std::min(done, row - done));
    for (int y = T + 1; y < B; ++y)
        std::memcpy(Pixels.ScanLine(y) + 3 * L, first, row);
}

void FillBox(TBitmap* Bitmap, TColor Colour, int L, int T, int R, int B)
{
    if (!Bitmap->Empty())
        FillBox(PicturePixels(Bitmap), Colour, L, T, R, B);
}

// A 24-bit bitmap whose every pixel is drawn next.
TBitmap* NewBitmap(int Width, int Height)
{
    auto* b = new TBitmap();
    b->SetPixelFormat(pf24bit);
    b->SetSizeForOverwrite(Width, Height);
    return b;
}

// A 24-bit bitmap filled with one colour; the glyphs' background is their transparent colour.
TBitmap* NewBitmap(int Width, int Height, TColor Fill)
{
    TBitmap* b = NewBitmap(Width, Height);
    FillBox(b, Fill, 0, 0, Width, Height);
    return b;
}

void FillShape(TCanvas* C, TColor Colour, const std::vector<TPoint>& Points)
{
    C->Pen()->SetColor(Colour);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Colour);
    C->Polygon(Points.data(), int(Points.size()));
}

// A vertical blend from Top to Bottom over R, every pixel of it. Neighbouring rows often have the same
// colour (a blend over many rows changes each channel by little): such a row is a copy of the one above.
void Gradient(TBitmap* Bitmap, const TRect& R, TColor Top, TColor Bottom)
{
    if (Bitmap->Empty())
        return;
    // Taken once for all rows: each take of the pixels counts a reference to them, an atomic step that
    // waits for the rows written before it.
    TSurface& pixels = PicturePixels(Bitmap);
    const COLORREF a = COLORREF(Top), b = COLORREF(Bottom);
    const int h = std::max(1, R.Bottom - R.Top);
    const int left = std::max(R.Left, 0), right = std::min(R.Right, pixels.Width());
    TColor above = clNone;
    for (int y = R.Top; y < R.Bottom; ++y) {
        auto mix = [&](int shift) {
            int from = int((a >> shift) & 0xFF), to = int((b >> shift) & 0xFF);
            return from + (to - from) * (y - R.Top) / h;
        };
        const TColor colour = Rgb(mix(0), mix(8), mix(16));
        if (colour == above && y > 0 && y < pixels.Height() && left < right) {
            std::memcpy(pixels.ScanLine(y) + 3 * left, pixels.ScanLine(y - 1) + 3 * left, 3 * size_t(right - left));
        } else {
            FillBox(pixels, colour, R.Left, y, R.Right, y + 1);
        }
        above = colour;
    }
}

// The accent colour of each glyph in its on look.
TColor Accent(TGlyphKind Kind)
{
    switch (Kind) {
    case gkRemove: return Rgb(204, 51, 51);
    case gkRename: return Rgb(51, 119, 204);
    case gkClear: return Rgb(204, 119, 34);
    case gkStart: return Rgb(34, 153, 68);
    case gkStop: return Rgb(187, 34, 34);
    case gkPause: return Rgb(51, 102, 187);
    case gkResume: return Rgb(34, 153, 68);
    case gkMoveUp:
    case gkMoveDown: return Rgb(68, 102, 153);
    case gkSound:
    case gkMute:
    case gkSnapshot:
    case gkSettings:
    case gkFullScreen: return Rgb(60, 72, 90);
    case gkAdd: return Rgb(34, 119, 170);
    }
    return clBlack;
}

// Scales a point of the 24-unit design grid to the glyph's size.
TPoint At(int Size, int X, int Y) { return TPoint{X * Size / 24, Y * Size / 24}; }

}  // namespace

TBitmap* MakeGlyph(TGlyphKind Kind, bool On, int Size)
{
    const TColor background = PictureKey;
    TBitmap* b = NewBitmap(Size, Size, background);
    b->SetTransparentColor(background);
    TCanvas* c = b->Canvas();
    const TColor ink = On ? Accent(Kind) : Rgb(160, 160, 160);
    auto p = [Size](int X, int Y) { return At(Size, X, Y); };
    switch (Kind) {
    case gkRemove:  // a cross
        FillShape(c, ink, {p(4, 7), p(7, 4), p(12, 9), p(17, 4), p(20, 7), p(15, 12), p(20, 17), p(17, 20),
                           p(12, 15), p(7, 20), p(4, 17), p(9, 12)});
        break;
    case gkRename:  // a pencil
        FillShape(c, ink, {p(4, 20), p(5, 15), p(16, 4), p(20, 8), p(9, 19)});
        break;
    case gkClear:  // a bin
        FillShape(c, ink, {p(6, 8), p(18, 8), p(17, 21), p(7, 21)});
        FillShape(c, ink, {p(4, 5), p(20, 5), p(20, 7), p(4, 7)});
        FillShape(c, ink, {p(10, 3), p(14, 3), p(14, 5), p(10, 5)});
        break;
    case gkStart:
    case gkResume:  // a triangle pointing right
        FillShape(c, ink, {p(6, 3), p(20, 12), p(6, 21)});
        break;
    case gkStop:
        FillShape(c, ink, {p(5, 5), p(19, 5), p(19, 19), p(5, 19)});
        break;
    case gkPause:
        FillShape(c, ink, {p(5, 4), p(10, 4), p(10, 20), p(5, 20)});
        FillShape(c, ink, {p(14, 4), p(19, 4), p(19, 20), p(14, 20)});
        break;
    case gkMoveUp:
        FillShape(c, ink, {p(12, 3), p(21, 13), p(15, 13), p(15, 21), p(9, 21), p(9, 13), p(3, 13)});
        break;
    case gkMoveDown:
        FillShape(c, ink, {p(9, 3), p(15, 3), p(15, 11), p(21, 11), p(12, 21), p(3, 11), p(9, 11)});
        break;
    case gkSound:
    case gkMute:  // a speaker, with waves or crossed out
        FillShape(c, ink, {p(3, 9), p(7, 9), p(13, 4), p(13, 20), p(7, 15), p(3, 15)});
        if (Kind == gkSound) {
            FillShape(c, ink, {p(15, 9), p(17, 8), p(17, 16), p(15, 15)});
            FillShape(c, ink, {p(19, 6), p(21, 5), p(21, 19), p(19, 18)});
        } else {
            FillShape(c, ink, {p(15, 8), p(16, 7), p(22, 15), p(21, 16)});
            FillShape(c, ink, {p(21, 7), p(22, 8), p(16, 16), p(15, 15)});
        }
        break;
    case gkSnapshot:  // a camera
        FillShape(c, ink, {p(2, 7), p(8, 7), p(10, 4), p(14, 4), p(16, 7), p(22, 7), p(22, 20), p(2, 20)});
        FillShape(c, background, {p(9, 10), p(15, 10), p(15, 16), p(9, 16)});
        break;
    case gkSettings:  // a cog: a square turned over a square, with a hole
        FillShape(c, ink, {p(5, 5), p(19, 5), p(19, 19), p(5, 19)});
        FillShape(c, ink, {p(12, 2), p(22, 12), p(12, 22), p(2, 12)});
        FillShape(c, background, {p(10, 10), p(14, 10), p(14, 14), p(10, 14)});
        break;
    case gkAdd:  // a plus
        FillShape(c, ink, {p(10, 3), p(14, 3), p(14, 10), p(21, 10), p(21, 14), p(14, 14), p(14, 21), p(10, 21),
                           p(10, 14), p(3, 14), p(3, 10), p(10, 10)});
        break;
    case gkFullScreen:  // four corners
        for (auto [x, y, dx, dy] : {std::tuple{3, 3, 1, 1}, std::tuple{21, 3, -1, 1}, std::tuple{3, 21, 1, -1},
                                    std::tuple{21, 21, -1, -1}})
            FillShape(c, ink, {p(x, y), p(x + 7 * dx, y), p(x + 7 * dx, y + 2 * dy), p(x + 2 * dx, y + 2 * dy),
                               p(x + 2 * dx, y + 7 * dy), p(x, y + 7 * dy)});
        break;
    }
    return b;
}

TBitmap* RecolourGlyph(TBitmap* Drawn, TGlyphKind Kind, bool On)
{
    const int w = Drawn->Width(), h = Drawn->Height();
    TBitmap* b = NewBitmap(w, h);
    b->SetTransparentColor(PictureKey);
    const COLORREF key = COLORREF(PictureKey), ink = COLORREF(On ? Accent(Kind) : Rgb(160, 160, 160));
    const uint8_t kb = GetBValue(key), kg = GetGValue(key), kr = GetRValue(key);
    const uint8_t ib = GetBValue(ink), ig = GetGValue(ink), ir = GetRValue(ink);
    if (b->Empty())
        return b;
    const TSurfacePtr drawn = Drawn->Surface();   // read only
    TSurface& pixels = PicturePixels(b);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = static_cast<const TSurface&>(*drawn).ScanLine(y);
        uint8_t* out = pixels.ScanLine(y);
        std::memcpy(out, in, 3 * size_t(w));
        for (int x = 0; x < w; ++x, in += 3, out += 3)
            if (in[0] != kb || in[1] != kg || in[2] != kr) {
                out[0] = ib;
                out[1] = ig;
                out[2] = ir;
            }
    }
    return b;
}

TBitmap* MakeToolBarBackground(int Width, int Height)
{
    TBitmap* b = NewBitmap(Width, Height);
    Gradient(b, TRect{0, 0, Width, Height}, Rgb(246, 249, 253), Rgb(214, 226, 242));
    FillBox(b, Rgb(170, 188, 214), 0, Height - 1, Width, Height);
    return b;
}

TBitmap* MakeSplashPicture(int Width, int Height)
{
    TBitmap* b = NewBitmap(Width, Height);
    Gradient(b, TRect{0, 0, Width, Height}, Rgb(252, 253, 255), Rgb(226, 235, 247));
    // A film strip with a plus sign: files go here.
    const int w = std::min(Width, Height) / 2, h = w * 3 / 4;
    const int l = (Width - w) / 2, t = (Height - h) / 2;
    FillBox(b, Rgb(92, 112, 140), l, t, l + w, t + h);
    for (int x = l + w / 16; x + w / 16 <= l + w; x += w / 8) {
        FillBox(b, Rgb(236, 241, 248), x, t + h / 16, x + w / 16, t + h / 8);
        FillBox(b, Rgb(236, 241, 248), x, t + h - h / 8, x + w / 16, t + h - h / 16);
    }
    FillBox(b, Rgb(236, 241, 248), l + w / 2 - w / 24, t + h / 4, l + w / 2 + w / 24, t + h * 3 / 4);
    FillBox(b, Rgb(236, 241, 248), l + w / 2 - h / 4, t + h / 2 - w / 24, l + w / 2 + h / 4, t + h / 2 + w / 24);
    return b;
}

TBitmap* MakePreviewPicture(int Width, int Height)
{
    TBitmap* b = NewBitmap(Width, Height, Rgb(24, 28, 34));
    TCanvas* c = b->Canvas();
    const int side = std::min(Width, Height) / 3;
    const int l = (Width - side) / 2, t = (Height - side) / 2;
    FillShape(c, Rgb(88, 98, 112), {TPoint{l, t}, TPoint{l + side, t + side / 2}, TPoint{l, t + side}});
    return b;
}

TBitmap* MakeLogoPicture(int Width, int Height)
{
    TBitmap* b = NewBitmap(Width, Height);
    TCanvas* c = b->Canvas();
    Gradient(b, TRect{0, 0, Width, Height}, Rgb(40, 96, 168), Rgb(18, 48, 96));
    // Two waves over a mountain line.
    FillShape(c, Rgb(236, 244, 252),
              {TPoint{0, Height * 3 / 4}, TPoint{Width / 3, Height / 3}, TPoint{Width / 2, Height / 2},
               TPoint{Width * 3 / 4, Height / 4}, TPoint{Width, Height * 3 / 4}});
    FillBox(b, Rgb(120, 184, 236), 0, Height * 3 / 4, Width, Height * 3 / 4 + Height / 12);
    FillBox(b, Rgb(82, 150, 214), 0, Height * 3 / 4 + Height / 8, Width, Height * 3 / 4 + Height / 5);
    return b;
}

namespace {

// The picture drawn on the key colour, as a 32-bit bitmap whose key pixels are transparent.
TBitmap* KeyedToAlpha(TBitmap* Picture, TColor Key)
{
    std::unique_ptr<TBitmap> opaque(Picture);
    const int w = opaque->Width(), h = opaque->Height();
    auto* b = new TBitmap();
    b->SetPixelFormat(pf32bit);
    b->SetSizeForOverwrite(w, h);   // every pixel is written below
    const uint32_t key = uint32_t(COLORREF(Key)) & 0xFFFFFF;  // magenta reads the same in either byte order
    if (b->Empty())
        return b;
    const TSurfacePtr picture = opaque->Surface();
    TSurface& pixels = PicturePixels(b);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(pixels.ScanLine(y));
        picture->ReadRow(y, out);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = out[x] & 0xFFFFFF;
            out[x] = v == key ? 0 : v | 0xFF000000u;
        }
    }
    return b;
}

enum TDeviceShape { dsFilm, dsNote, dsScreen, dsPlayer, dsPhone, dsHandheld, dsDisc, dsBolt };

struct TGroupLook {
    TDeviceShape Shape;
    TColor Tile;
};

// By GroupCode; the codes without a group item look like plain video.
TGroupLook GroupLook(int GroupCode)
{
    switch (GroupCode) {
    case 0: return {dsFilm, Rgb(52, 110, 190)};
    case 1: return {dsNote, Rgb(200, 96, 40)};
    case 2: return {dsScreen, Rgb(30, 140, 150)};
    case 3: return {dsPlayer, Rgb(120, 126, 138)};
    case 4: return {dsPhone, Rgb(64, 72, 84)};
    case 5: return {dsHandheld, Rgb(40, 60, 120)};
    case 6: return {dsPhone, Rgb(60, 150, 80)};
    case 7: return {dsScreen, Rgb(150, 150, 160)};
    case 8: return {dsHandheld, Rgb(60, 140, 50)};
    case 9: return {dsPlayer, Rgb(170, 60, 120)};
    case 10: return {dsFilm, Rgb(90, 80, 170)};
    case 11: return {dsBolt, Rgb(190, 40, 40)};
    case 12: return {dsFilm, Rgb(220, 140, 20)};
    case 13: return {dsDisc, Rgb(70, 100, 160)};
    case 14: return {dsBolt, Rgb(200, 70, 30)};
    case 15: return {dsFilm, Rgb(40, 120, 120)};
    case 16: return {dsFilm, Rgb(110, 60, 150)};
    case 19: return {dsPhone, Rgb(120, 170, 40)};
    default: return {dsFilm, Rgb(100, 110, 130)};
    }
}

// A white device shape on the 24-unit grid of the picture.
void DrawDeviceShape(TBitmap* Bitmap, TDeviceShape Shape, int Size, TColor Ink, TColor Tile)
{
    TCanvas* C = Bitmap->Canvas();
    auto p = [Size](int X, int Y) { return At(Size, X, Y); };
    // A box covers its right and bottom edges too, as a polygon outlined in its own colour does.
    auto box = [&](TColor Colour, int L, int T, int R, int B) {
        FillBox(Bitmap, Colour, p(L, T).X, p(L, T).Y, p(R, B).X + 1, p(R, B).Y + 1);
    };
    switch (Shape) {
    case dsFilm:
        box(Ink, 5, 6, 19, 18);
        for (int x = 6; x < 19; x += 3) {
            box(Tile, x, 7, x + 1, 8);
            box(Tile, x, 16, x + 1, 17);
        }
        box(Tile, 7, 9, 17, 15);
        break;
    case dsNote:
        box(Ink, 13, 5, 15, 16);
        box(Ink, 13, 5, 18, 7);
        C->Pen()->SetColor(Ink);
        C->Brush()->SetColor(Ink);
        C->Ellipse(TRect{p(8, 14).X, p(8, 14).Y, p(15, 19).X, p(15, 19).Y});
        break;
    case dsScreen:
        box(Ink, 4, 6, 20, 16);
        box(Tile, 5, 7, 19, 15);
        box(Ink, 10, 16, 14, 18);
        box(Ink, 8, 18, 16, 19);
        break;
    case dsPlayer:
        box(Ink, 7, 4, 17, 20);
        box(Tile, 8, 5, 16, 11);
        C->Pen()->SetColor(Tile);
        C->Brush()->SetColor(Tile);
        C->Ellipse(TRect{p(9, 12).X, p(9, 12).Y, p(15, 18).X, p(15, 18).Y});
        break;
    case dsPhone:
        box(Ink, 8, 4, 16, 20);
        box(Tile, 9, 6, 15, 17);
        box(Tile, 11, 18, 13, 19);
        break;
    case dsHandheld:
        box(Ink, 3, 8, 21, 16);
        box(Tile, 7, 9, 17, 15);
        box(Tile, 4, 11, 6, 13);
        box(Tile, 18, 11, 20, 13);
        break;
    case dsDisc:
        C->Pen()->SetColor(Ink);
        C->Brush()->SetColor(Ink);
        C->Ellipse(TRect{p(5, 5).X, p(5, 5).Y, p(19, 19).X, p(19, 19).Y});
        C->Pen()->SetColor(Tile);
        C->Brush()->SetColor(Tile);
        C->Ellipse(TRect{p(10, 10).X, p(10, 10).Y, p(14, 14).X, p(14, 14).Y});
        break;
    case dsBolt:
        FillShape(C, Ink, {p(14, 3), p(7, 13), p(11, 13), p(9, 21), p(17, 10), p(13, 10)});
        break;
    }
}

// One row's run of covered pixels, [X0, X1) of row Y.
struct TRun {
    int Y, X0, X1;
};

// Where a tile with cut corners covers a Size x Size picture, as runs of covered pixels row by row, as the
// polygon outlined in its own colour covers it. The shape is the same in every colour: it is drawn once per
// size.
const std::vector<TRun>& TileShape(int Size)
{
    static std::mutex lock;
    static std::map<int, std::vector<TRun>> shapes;
    std::lock_guard<std::mutex> guard(lock);
    auto known = shapes.find(Size);
    if (known != shapes.end())
        return known->second;
    std::unique_ptr<TBitmap> b(NewBitmap(Size, Size, clBlack));
    auto p = [Size](int X, int Y) { return At(Size, X, Y); };
    FillShape(b->Canvas(), clWhite, {p(2, 1), p(22, 1), p(23, 2), p(23, 22), p(22, 23), p(2, 23), p(1, 22), p(1, 2)});
    const int side = b->Width();
    std::vector<TRun> shape;
    for (int y = 0; y < side; ++y) {
        const uint8_t* row = b->ScanLine(y);
        for (int x = 0; x < side;) {
            if (!row[3 * x]) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < side && row[3 * x])
                ++x;
            shape.push_back(TRun{y, from, x});
        }
    }
    return shapes.emplace(Size, std::move(shape)).first->second;
}

// A tile with cut corners in the given colour, on the key colour.
TBitmap* Tile(int Size, TColor Colour, TColor Key)
{
    TBitmap* b = NewBitmap(Size, Size, Key);
    // A row in the colour, drawn once, gives every run its pixels.
    const int side = b->Width();
    std::vector<uint8_t> row(3 * size_t(side));
    const COLORREF c = COLORREF(Colour);
    for (size_t i = 0; i < row.size(); i += 3) {
        row[i] = GetBValue(c);
        row[i + 1] = GetGValue(c);
        row[i + 2] = GetRValue(c);
    }
    if (b->Empty())
        return b;
    TSurface& pixels = PicturePixels(b);
    for (const TRun& run : TileShape(Size))
        std::memcpy(pixels.ScanLine(run.Y) + 3 * size_t(run.X0), row.data(), 3 * size_t(run.X1 - run.X0));
    return b;
}

}  // namespace

TBitmap* DrawGroupPicture(int GroupCode, int Size)
{
    const TGroupLook look = GroupLook(GroupCode);
    TBitmap* b = Tile(Size, look.Tile, PictureKey);
    DrawDeviceShape(b, look.Shape, Size, clWhite, look.Tile);
    b->SetTransparentColor(PictureKey);
    return b;
}

TBitmap* DrawFormatPicture(int Index, int Size)
{
    const TColor colours[FormatPictureCount] = {Rgb(60, 120, 200), Rgb(40, 150, 110), Rgb(200, 110, 40)};
    const TColor tile = colours[std::clamp(Index, 0, FormatPictureCount - 1)];
    TBitmap* b = Tile(Size, tile, PictureKey);
    DrawDeviceShape(b, Index == 2 ? dsNote : dsFilm, Size, clWhite, tile);
    b->SetTransparentColor(PictureKey);
    return b;
}

TBitmap* MakeGroupPicture(int GroupCode, int Size) { return KeyedToAlpha(DrawGroupPicture(GroupCode, Size), PictureKey); }

TBitmap* MakeFormatPicture(int Index, int Size) { return KeyedToAlpha(DrawFormatPicture(Index, Size), PictureKey); }
