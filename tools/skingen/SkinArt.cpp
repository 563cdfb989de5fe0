// The drawing kit of skingen.
#include "SkinArt.h"

#include <algorithm>
#include <cstring>

// Blends each channel on a 0 to 256 scale: t = 0 gives a and t = 256 gives exactly b. From 200 to
// 100 at t = 128 the result is 200 + (-100 * 128) / 256 = 150.
TRgb Mix(TRgb a, TRgb b, int t)
{
    auto m = [t](int x, int y) { return uint8_t(x + (y - x) * t / 256); };
    return TRgb{m(a.R, b.R), m(a.G, b.G), m(a.B, b.B)};
}

void TArt::Pixel(int x, int y, TRgb c)
{
    // The other drawing methods end up here, so this test is what clips shapes that run over the
    // surface edge.
    if (x < 0 || y < 0 || x >= FS->Width() || y >= FS->Height())
        return;
    // Pixels are three bytes each, stored blue, green, red.
    uint8_t* p = FS->ScanLine(y) + size_t(x) * 3;
    p[0] = c.B;
    p[1] = c.G;
    p[2] = c.R;
}

TRgb TArt::PixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FS->Width() || y >= FS->Height())
        return {};
    const uint8_t* p = FS->ScanLine(y) + size_t(x) * 3;
    return TRgb{p[2], p[1], p[0]};
}

void TArt::Fill(const TRect& r, TRgb c)
{
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            Pixel(x, y, c);
}

void TArt::VGradient(const TRect& r, TRgb c1, TRgb c2)
{
    // Dividing by height minus one lets the last row reach c2 in full: five rows get t = 0, 64,
    // 128, 192, 256. The minimum of 1 avoids dividing by zero on a single row.
    int h = std::max(1, r.Height() - 1);
    for (int y = r.Top; y < r.Bottom; ++y)
        Fill(TRect{r.Left, y, r.Right, y + 1}, Mix(c1, c2, (y - r.Top) * 256 / h));
}

void TArt::HGradient(const TRect& r, TRgb c1, TRgb c2)
{
    int w = std::max(1, r.Width() - 1);
    for (int x = r.Left; x < r.Right; ++x)
        Fill(TRect{x, r.Top, x + 1, r.Bottom}, Mix(c1, c2, (x - r.Left) * 256 / w));
}

void TArt::HLine(int x0, int x1, int y, TRgb c)
{
    for (int x = x0; x < x1; ++x)
        Pixel(x, y, c);
}

void TArt::VLine(int x, int y0, int y1, TRgb c)
{
    for (int y = y0; y < y1; ++y)
        Pixel(x, y, c);
}

void TArt::Frame(const TRect& r, TRgb c)
{
    HLine(r.Left, r.Right, r.Top, c);
    HLine(r.Left, r.Right, r.Bottom - 1, c);
    VLine(r.Left, r.Top, r.Bottom, c);
    VLine(r.Right - 1, r.Top, r.Bottom, c);
}

// The dark edges are drawn last, so they own the top right and bottom left corners.
void TArt::Bevel(const TRect& r, TRgb light, TRgb dark)
{
    HLine(r.Left, r.Right, r.Top, light);
    VLine(r.Left, r.Top, r.Bottom, light);
    HLine(r.Left, r.Right, r.Bottom - 1, dark);
    VLine(r.Right - 1, r.Top, r.Bottom, dark);
}

void TArt::SoftFrame(const TRect& r, TRgb c, TRgb corner)
{
    Frame(r, c);
    Pixel(r.Left, r.Top, corner);
    Pixel(r.Right - 1, r.Top, corner);
    Pixel(r.Left, r.Bottom - 1, corner);
    Pixel(r.Right - 1, r.Bottom - 1, corner);
}

void TArt::GlyphAt(int x, int y, std::initializer_list<const char*> Rows, TRgb c, TRgb half)
{
    int row = 0;
    for (const char* s : Rows) {
        for (int i = 0; s[i]; ++i) {
            if (s[i] == '#')
                Pixel(x + i, y + row, c);
            else if (s[i] == '+')
                Pixel(x + i, y + row, half);
        }
        ++row;
    }
}

// Centres by the longest row, so rows may differ in length; 7 columns in a width of 16 start at
// offset 4.
void TArt::Glyph(const TRect& r, std::initializer_list<const char*> Rows, TRgb c, TRgb half)
{
    int h = int(Rows.size());
    int w = 0;
    for (const char* s : Rows)
        w = std::max(w, int(std::strlen(s)));
    GlyphAt(r.Left + (r.Width() - w) / 2, r.Top + (r.Height() - h) / 2, Rows, c, half);
}

TSheet::TSheet(int Width, TRgb Background, int Gap) : FWidth(Width), FBack(Background), FGap(Gap), FSky(size_t(Width), 2) {}

// Resets every column, forgetting the space taken by earlier items, so call it before the first
// Place.
void TSheet::SetOrigin(int x, int y)
{
    FMargin = x;
    std::fill(FSky.begin(), FSky.end(), y);
}

// FSky holds the next free y of each column. The item goes where its highest column is lowest,
// leftmost on a tie. Painting waits until Render, so whatever Paint refers to must live until
// then.
TRect TSheet::Place(int w, int h, std::function<void(TArt&, const TRect&)> Paint)
{
    int bestX = FMargin, bestY = -1;
    for (int x = FMargin; x + w <= FWidth - FMargin; ++x) {
        int y = *std::max_element(FSky.begin() + x, FSky.begin() + x + w);
        if (bestY < 0 || y < bestY) {
            bestY = y;
            bestX = x;
        }
    }
    if (bestY < 0)
        bestY = *std::max_element(FSky.begin(), FSky.end()); // wider than the sheet: cut at its right
    TRect r{bestX, bestY, bestX + w, bestY + h};
    // An item 20 high at y = 2 with a gap of 2 raises its columns to 24.
    for (int x = std::max(0, bestX - FGap); x < std::min(FWidth, bestX + w); ++x)
        FSky[size_t(x)] = std::max(FSky[size_t(x)], bestY + h + FGap);
    FItems.push_back(TItem{r, std::move(Paint)});
    return r;
}

TSurfacePtr TSheet::Render(std::function<void(TArt&, int w, int h)> Decorate) const
{
    // The skyline includes the gap below the lowest item, which is exchanged here for the bottom
    // margin.
    int height = *std::max_element(FSky.begin(), FSky.end()) + FMargin - FGap;
    TSurfacePtr s = TSurface::Create(FWidth, height, 24, true);
    TArt art(s);
    art.Fill(TRect{0, 0, FWidth, height}, FBack);
    // Runs before the items so that they paint over it.
    if (Decorate)
        Decorate(art, FWidth, height);
    for (const TItem& item : FItems)
        item.Paint(art, item.R);
    return s;
}
