// Helpers of the skin drawing suites: coordinate-coded pictures and pixel probes.
#pragma once

#include <cstdint>
#include <string>

#include "Graphics.h"
#include "bsEffects.h"

// Pixel (x, y) holds red = x, green = y, blue = tag and the given alpha.
inline TbsColor CoordPixel(int x, int y, int tag, int alpha = 255) { return bsColor(x & 0xFF, y & 0xFF, tag, alpha); }

inline void CoordCode(TbsBitmap& b, int tag, int alpha = 255)
{
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            *b.GetPixelPtr(x, y) = CoordPixel(x, y, tag, alpha);
}

inline void CoordCode(TBitmap& b, int tag, int alpha = 255)
{
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = CoordPixel(x, y, tag, alpha);
}

inline uint32_t Px(TBitmap& b, int x, int y) { return reinterpret_cast<uint32_t*>(b.ScanLine(y))[x]; }
inline uint32_t Px(const TbsBitmap& b, int x, int y) { return *b.GetPixelPtr(x, y); }

// A 32-bit GUI bitmap of the size, filled with one value.
inline void MakeBitmap(TBitmap& b, int w, int h, uint32_t fill = 0)
{
    b.SetPixelFormat(pf32bit);
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = fill;
}

// One character per pixel of a 32-bit GUI bitmap: '#' where B, G, R equal ink, '.' elsewhere.
inline std::string Art(TBitmap& b, uint32_t ink)
{
    std::string out;
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x)
            out += (Px(b, x, y) & 0xFFFFFF) == (ink & 0xFFFFFF) ? '#' : '.';
        out += '\n';
    }
    return out;
}

inline std::string JoinRows(std::initializer_list<const char*> rows)
{
    std::string s;
    for (const char* r : rows)
        s += std::string(r) + "\n";
    return s;
}
