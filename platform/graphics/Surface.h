// TSurface: the pixel store behind every bitmap. 1, 4, 8, 24 or 32 bits per pixel, rows padded to four
// bytes, a palette for the indexed depths, and an orientation fixed at creation (top-down or bottom-up).
//
// Surfaces made by Share() hold the same pixel memory until one of them is written: every non-const
// access to the pixels (Bits, ScanLine, SetIndex) first gives the surface its own copy when the memory is
// shared, so a write never shows through another surface. Read through const access to leave the memory
// shared. A pointer from non-const access is good until the surface is next shared; pixel memory handed
// out for writing at any later time is pinned (Pin), and a pinned surface is never shared again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "GdiTypes.h"

constexpr int MaxSurfaceSide = 16384;
constexpr uint64_t MaxSurfaceBytes = uint64_t(1) << 30;

class TSurface {
public:
    // Null when the size or depth is outside the limits (width and height 1...16,384, at most 1 GiB,
    // depth 1/4/8/24/32). Pixels are zero, or left as the allocator gives them without `zeroed` (for a
    // caller that writes every byte); indexed surfaces get a grey ramp palette of 2^bpp entries.
    static std::shared_ptr<TSurface> Create(int width, int height, int bitCount, bool topDown, bool zeroed = true);
    // A surface over memory the caller owns and keeps alive (rows padded to four bytes).
    static std::shared_ptr<TSurface> Wrap(int width, int height, int bitCount, bool topDown, void* bits,
                                          const RGBQUAD* palette, int paletteCount);
    static bool ValidSize(int width, int height, int bitCount);
    static size_t RowBytes(int width, int bitCount) { return ((size_t(width) * bitCount + 31) / 32) * 4; }

    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int BitCount() const { return FBitCount; }
    bool TopDown() const { return FTopDown; }
    size_t Stride() const { return FStride; }
    uint8_t* Bits()                                // first byte in memory (bottom row when bottom-up)
    {
        Own();
        return FBits;
    }
    const uint8_t* Bits() const { return FBits; }
    size_t ByteSize() const { return FStride * size_t(FHeight); }

    uint8_t* ScanLine(int y)
    {
        Own();
        return FBits + FStride * size_t(FTopDown ? y : FHeight - 1 - y);
    }
    const uint8_t* ScanLine(int y) const { return FBits + FStride * size_t(FTopDown ? y : FHeight - 1 - y); }

    std::vector<RGBQUAD>& Palette() { return FPalette; }
    const std::vector<RGBQUAD>& Palette() const { return FPalette; }

    // Reads pixel (x, y) as 0x00RRGGBB plus alpha in the top byte for 32-bit surfaces (0 otherwise).
    uint32_t GetPixelBGRA(int x, int y) const;
    // Raw index of an indexed surface (0 for other depths).
    uint32_t GetIndex(int x, int y) const;
    void SetIndex(int x, int y, uint32_t index);
    // Nearest palette entry to a colour (0x00RRGGBB).
    uint32_t NearestIndex(uint32_t rgb) const;
    // Converts visible row y into 32-bit BGRA values (alpha 0 unless the surface is 32-bit).
    void ReadRow(int y, uint32_t* out) const;
    // The 2^bpp colours (0x00RRGGBB) of an indexed surface's indexes into lut, black past the palette's end.
    void PaletteColours(uint32_t* lut) const;
    // Visible row y of an indexed surface through lut (as PaletteColours gives it).
    void ReadIndexedRow(int y, const uint32_t* lut, uint32_t* out) const;

    // A deep copy (same size, depth, orientation, palette and pixels).
    std::shared_ptr<TSurface> Clone() const;
    // A copy that shares this surface's pixel memory until either is written; the palette is its own.
    // Surfaces over memory of others (Wrap) and pinned ones are copied at once (as Clone).
    std::shared_ptr<TSurface> Share();
    // The pixel memory, for someone who may write through it at any later time (a DIB section's bits, a
    // bitmap's scan lines): the surface takes its own copy if it shares one and is never shared again.
    uint8_t* Pin()
    {
        Own();
        FPinned = true;
        return FBits;
    }
    bool Pinned() const { return FPinned; }
    // Whether the pixel memory is held together with another surface now.
    bool SharesPixels() const { return FShared && FShared.use_count() > 1; }

private:
    struct TSharedBits;
    // The geometry of a surface whose pixels are still to be attached.
    TSurface(int width, int height, int bitCount, bool topDown);
    void Own()
    {
        if (FShared)
            Unshare();
    }
    void Unshare();
    int FWidth = 0, FHeight = 0, FBitCount = 0;
    bool FTopDown = true;
    size_t FStride = 0;
    uint8_t* FBits = nullptr;
    bool FOwned = true;     // FBits is this surface's alone and freed with it
    bool FPinned = false;
    std::shared_ptr<TSharedBits> FShared;   // set while FBits is held with other surfaces
    std::vector<RGBQUAD> FPalette;
};

using TSurfacePtr = std::shared_ptr<TSurface>;

// Widens n packed 24-bit pixels (B, G, R) to 32-bit values 0x00RRGGBB.
// Uses byte shuffles where the processor has them; never reads past the n-th pixel.
void WidenBgr24(const uint8_t* p, int n, uint32_t* out);
// The same without vector instructions (the fallback, and the reference for the vector form).
void WidenBgr24Portable(const uint8_t* p, int n, uint32_t* out);
// WidenBgr24 over `rows` rows, source rows srcStep bytes apart and output rows outStep bytes apart (either
// may be negative, as for bottom-up surfaces).
void WidenBgr24Rows(const uint8_t* p, ptrdiff_t srcStep, int n, uint32_t* out, ptrdiff_t outStep, int rows);

inline uint32_t QuadToRGB(RGBQUAD q) { return uint32_t(q.rgbBlue) | (uint32_t(q.rgbGreen) << 8) | (uint32_t(q.rgbRed) << 16); }
inline RGBQUAD RGBToQuad(uint32_t v) { return RGBQUAD{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), 0}; }
// 0x00RRGGBB pixel value <-> COLORREF 0x00BBGGRR.
inline uint32_t ColorRefToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF PixelToColorRef(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }
