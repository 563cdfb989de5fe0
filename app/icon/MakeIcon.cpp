// Writes the program's icon for the desktop: a blue rounded square holding a strip of film with a play
// mark, at the size asked for, as an RGBA PNG. Usage: make_icon <size> <output.png>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Codecs.h"
#include "Surface.h"

namespace {

// Channels run from 0 to 255 but stay doubles, so a pixel's samples are summed and averaged
// without rounding until its bytes are written.
struct TColour {
    double R, G, B;
};

const TColour CaptionTop{76, 130, 198}, CaptionBottom{36, 92, 164}, Film{250, 251, 253}, Play{51, 122, 204};

// The shapes in unit coordinates (0..1 across the icon).
bool InRoundedSquare(double x, double y)
{
    // The straight sides lie 0.06 in from the icon's edges; the corner circles are centred at 0.23
    // and 0.77.
    const double lo = 0.06, hi = 0.94, r = 0.17;
    if (x < lo || x > hi || y < lo || y > hi)
        return false;
    // Clamping finds the nearest point of the inner square. Beside a straight side one difference
    // is 0 and the other at most r, so the point passes; in a corner this is the circle test.
    // (0.08, 0.08) gives 0.15² + 0.15² = 0.045, above 0.0289, so it is outside.
    const double cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool InFilm(double x, double y)
{
    if (x < 0.17 || x > 0.83 || y < 0.25 || y > 0.75)
        return false;
    // The perforations along both edges of the strip.
    const bool edge = (y > 0.28 && y < 0.34) || (y > 0.66 && y < 0.72);
    if (edge)
        for (int k = 0; k < 5; ++k) {
            // Five holes, each 0.07 wide: the first starts at 0.215 and the last ends at 0.785, so
            // both ends keep the same margin.
            const double x0 = 0.215 + k * 0.125;
            if (x > x0 && x < x0 + 0.07)
                return false;
        }
    return true;
}

bool InPlay(double x, double y)
{
    // The triangle (0.43, 0.39), (0.43, 0.61), (0.61, 0.50).
    if (x < 0.43 || x > 0.61)
        return false;
    // The half height falls from 0.11 at the left side to 0 at the tip; at x = 0.52 it is 0.055,
    // so y may run from 0.445 to 0.555.
    const double half = 0.11 * (0.61 - x) / 0.18;
    return std::abs(y - 0.50) <= half;
}

}   // namespace

int main(int argc, char** argv)
{
    // Text that is not a number becomes 0 and fails the range check, as a wrong argument count
    // does.
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: make_icon <size 16..1024> <output.png>\n");
        return 2;
    }
    TSurfacePtr pixels = TSurface::Create(size, size, 24, true);
    std::vector<uint8_t> alpha(size_t(size) * size_t(size));
    constexpr int Samples = 4;   // per axis: the edges are smoothed by 16 samples a pixel
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel, never on its
                    // border.
                    const double x = (px + (sx + 0.5) / Samples) / size, y = (py + (sy + 0.5) / Samples) / size;
                    if (!InRoundedSquare(x, y))
                        continue;
                    TColour c;
                    // The triangle lies within the strip, so it must be tested first or the film
                    // would cover it.
                    if (InPlay(x, y))
                        c = Play;
                    else if (InFilm(x, y))
                        c = Film;
                    else {
                        const double t = std::clamp((y - 0.06) / 0.88, 0.0, 1.0);
                        c = {CaptionTop.R + (CaptionBottom.R - CaptionTop.R) * t,
                             CaptionTop.G + (CaptionBottom.G - CaptionTop.G) * t,
                             CaptionTop.B + (CaptionBottom.B - CaptionTop.B) * t};
                    }
                    r += c.R;
                    g += c.G;
                    b += c.B;
                    covered += 1;
                }
            // Colour is averaged over the covered samples alone and coverage goes into alpha, so
            // edge pixels do not darken. The bytes are in blue, green, red order.
            uint8_t* p = pixels->ScanLine(py) + px * 3;
            if (covered > 0) {
                p[0] = uint8_t(std::lround(b / covered));
                p[1] = uint8_t(std::lround(g / covered));
                p[2] = uint8_t(std::lround(r / covered));
            } else
                p[0] = p[1] = p[2] = 0;
            // 8 covered samples of 16 give 127.5, stored as 128.
            alpha[size_t(py) * size_t(size) + size_t(px)] = uint8_t(std::lround(255.0 * covered / (Samples * Samples)));
        }
    const TBytes png = EncodePng(*pixels, alpha.data(), 9);
    FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
