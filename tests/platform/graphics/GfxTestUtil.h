// Helpers of the graphics tests: memory DCs over fresh DIB sections, coordinate-coded pictures and
// ASCII pictures of a surface.
#pragma once

#include <string>
#include <vector>

#include "Gdi.h"

// A memory DC with a selected DIB section; frees both.
struct TTestDC {
    HDC DC = 0;
    HBITMAP Bitmap = 0;
    HGDIOBJ Old = 0;
    void* Bits = nullptr;
    int W = 0, H = 0, Bpp = 32;

    TTestDC(int w, int h, int bpp = 32, bool topDown = true, const std::vector<RGBQUAD>& palette = {})
        : W(w), H(h), Bpp(bpp)
    {
        BITMAPINFO256 bi{};
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = topDown ? -h : h;
        bi.bmiHeader.biBitCount = WORD(bpp);
        bi.bmiHeader.biClrUsed = DWORD(palette.size());
        for (size_t i = 0; i < palette.size(); ++i)
            bi.bmiColors[i] = palette[i];
        Bitmap = CreateDIBSection(0, bi.Info(), DIB_RGB_COLORS, &Bits, 0, 0);
        DC = CreateCompatibleDC(0);
        Old = SelectObject(DC, Bitmap);
    }
    ~TTestDC()
    {
        SelectObject(DC, Old);
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
    TTestDC(const TTestDC&) = delete;
    TTestDC& operator=(const TTestDC&) = delete;

    TSurfacePtr Surface() const { return GetBitmapSurface(Bitmap); }
    // 0xAARRGGBB of pixel (x, y) for 32-bit, 0x00RRGGBB otherwise.
    uint32_t Px(int x, int y) const { return Surface()->GetPixelBGRA(x, y); }
    void Fill(uint32_t argb)
    {
        auto s = Surface();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                reinterpret_cast<uint32_t*>(s->ScanLine(y))[x] = argb;
    }
    // Pixel (x, y) holds R = x, G = y, B = tag, A = 0xFF (32-bit pictures only).
    void CoordCode(int tag)
    {
        auto s = Surface();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                reinterpret_cast<uint32_t*>(s->ScanLine(y))[x] = 0xFF000000u | (uint32_t(x & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) | uint32_t(tag);
    }
    // One character per pixel: '#' where the pixel's B, G, R equal ink, '.' where they equal paper, '?' else.
    std::string Art(uint32_t ink = 0x000000, uint32_t paper = 0xFFFFFF) const
    {
        std::string out;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                uint32_t v = Px(x, y) & 0xFFFFFF;
                out += v == ink ? '#' : v == paper ? '.' : '?';
            }
            out += '\n';
        }
        return out;
    }
};

inline std::string JoinArt(std::initializer_list<const char*> rows)
{
    std::string s;
    for (const char* r : rows) {
        s += r;
        s += '\n';
    }
    return s;
}
