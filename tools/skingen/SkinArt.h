// The drawing kit of skingen: 24-bit pictures painted pixel by pixel (fills, gradients, frames, small
// glyphs from character patterns), and sheets that place images in rows and paint them once laid out.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "GdiTypes.h"
#include "Surface.h"

struct TRgb {
    uint8_t R = 0, G = 0, B = 0;
};

constexpr TRgb Rgb(int r, int g, int b) { return TRgb{uint8_t(r), uint8_t(g), uint8_t(b)}; }
// The colour as a skin description writes it (0x00BBGGRR).
constexpr TColor ColorOf(TRgb c) { return TColor(c.R | (c.G << 8) | (c.B << 16)); }
// Mixes a toward b by t / 256.
TRgb Mix(TRgb a, TRgb b, int t);

// A painter over a 24-bit top-down surface; everything is clipped to the surface.
class TArt {
public:
    explicit TArt(TSurfacePtr Surface) : FS(std::move(Surface)) {}
    TSurface& Surface() { return *FS; }

    void Pixel(int x, int y, TRgb c);
    TRgb PixelAt(int x, int y) const;
    void Fill(const TRect& r, TRgb c);
    // Top row c1, bottom row c2.
    void VGradient(const TRect& r, TRgb c1, TRgb c2);
    void HGradient(const TRect& r, TRgb c1, TRgb c2);
    void Frame(const TRect& r, TRgb c);
    // Light on the top and left, dark on the bottom and right.
    void Bevel(const TRect& r, TRgb light, TRgb dark);
    // A frame with its four corner pixels left out (a slightly rounded box); the corners take `corner`.
    void SoftFrame(const TRect& r, TRgb c, TRgb corner);
    // A pattern of rows ('#' set, '+' half tone, anything else untouched) centred in r.
    void Glyph(const TRect& r, std::initializer_list<const char*> Rows, TRgb c, TRgb half = TRgb{});
    // Centred glyph placed with its top-left corner at (x, y).
    void GlyphAt(int x, int y, std::initializer_list<const char*> Rows, TRgb c, TRgb half = TRgb{});
    void HLine(int x0, int x1, int y, TRgb c);
    void VLine(int x, int y0, int y1, TRgb c);

private:
    TSurfacePtr FS;
};

// A picture whose images are packed from the top down, each at the lowest free place (leftmost on a
// tie), and painted once the height is known.
class TSheet {
public:
    TSheet(int Width, TRgb Background, int Gap = 2);

    // Reserves a w x h image and remembers how to paint it; returns its rectangle in the sheet.
    TRect Place(int w, int h, std::function<void(TArt&, const TRect&)> Paint);
    // Paints everything on a 24-bit picture: the background, then Decorate over the whole sheet, then
    // the images.
    TSurfacePtr Render(std::function<void(TArt&, int w, int h)> Decorate = {}) const;
    // Keeps a margin of x pixels at both sides and y pixels at the top free of images.
    void SetOrigin(int x, int y);

private:
    int FWidth;
    TRgb FBack;
    int FGap;
    int FMargin = 2;
    std::vector<int> FSky; // the first free row of each column
    struct TItem {
        TRect R;
        std::function<void(TArt&, const TRect&)> Paint;
    };
    std::vector<TItem> FItems;
};
