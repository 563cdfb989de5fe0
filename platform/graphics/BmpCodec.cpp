// The BMP codec. Every field is checked against the real length of the data (bfSize is not trusted)
// before anything the size of the picture is allocated; RLE streams are walked once to prove they stay
// inside the picture before the picture is made.
#include <climits>
#include <cstring>

#include "Codecs.h"
#include "Exceptions.h"

namespace {

[[noreturn]] void Bad() { throw EInvalidGraphic::InvalidBitmap(); }

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }

struct TMask {
    uint32_t Mask = 0;
    int Shift = 0, Bits = 0;
    void Set(uint32_t m)
    {
        Mask = m;
        Shift = Bits = 0;
        if (!m)
            return;
        while (!((m >> Shift) & 1))
            ++Shift;
        while (Shift + Bits < 32 && ((m >> (Shift + Bits)) & 1))
            ++Bits;
    }
    // The channel scaled to 0...255.
    uint8_t Get(uint32_t v) const
    {
        if (!Mask)
            return 0;
        uint32_t c = (v & Mask) >> Shift;
        if (Bits >= 8)
            return uint8_t(c >> (Bits - 8));
        uint32_t max = (1u << Bits) - 1;
        return uint8_t((c * 255 + max / 2) / max);
    }
};

// Walks an RLE stream; with `out` null only checks it. Returns false for a malformed stream.
bool RunRle(const uint8_t* p, size_t n, int width, int height, int bpp, TSurface* out)
{
    size_t i = 0;
    int x = 0, y = 0;   // y counts rows from the bottom
    auto put = [&](int px, int value) {
        if (out)
            out->SetIndex(px, height - 1 - y, uint32_t(value));
    };
    while (true) {
        if (i + 2 > n)
            return false;   // no end-of-bitmap before the data ends
        int count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            if (y >= height || x + count > width)
                return false;
            for (int k = 0; k < count; ++k, ++x)
                put(x, bpp == 8 ? value : ((k & 1) ? (value & 0x0F) : (value >> 4)));
            continue;
        }
        switch (value) {
        case 0: x = 0; ++y; break;   // end of line
        case 1: return true;         // end of bitmap
        case 2:
            if (i + 2 > n)
                return false;
            x += p[i];
            y += p[i + 1];
            i += 2;
            if (x > width || y > height || (y == height && x > 0))
                return false;
            break;
        default: {
            int pixels = value;
            size_t bytes = bpp == 8 ? size_t(pixels) : size_t(pixels + 1) / 2;
            if (i + bytes > n || y >= height || x + pixels > width)
                return false;
            for (int k = 0; k < pixels; ++k, ++x)
                put(x, bpp == 8 ? p[i + size_t(k)] : ((k & 1) ? (p[i + size_t(k) / 2] & 0x0F) : (p[i + size_t(k) / 2] >> 4)));
            i += bytes + (bytes & 1);   // word aligned
            break;
        }
        }
    }
}

// A DIB's info header with its masks and colour table, checked against the bytes it lies in.
struct TDibHeader {
    int Width = 0, Height = 0, Bpp = 0;
    uint32_t Compression = BI_RGB;
    bool TopDown = false;
    TMask R, G, B, A;
    bool CustomMasks = false;
    std::vector<RGBQUAD> Palette;
    size_t MasksEnd = 0;     // bytes from the header's start to the end of the header and its masks
    size_t TableEnd = 0;     // ... and to the end of the colour table
};

TDibHeader ReadDibHeader(const uint8_t* h, size_t size)
{
    if (size < 12)
        Bad();
    TDibHeader d;
    uint32_t hsize = U32(h);
    if (hsize != 12 && hsize != 40 && hsize != 52 && hsize != 56 && hsize != 108 && hsize != 124)
        Bad();
    if (uint64_t(hsize) > size)
        Bad();
    int64_t width, height;
    int planes;
    uint32_t clrUsed = 0;
    if (hsize == 12) {
        width = U16(h + 4);
        height = U16(h + 6);
        planes = U16(h + 8);
        d.Bpp = U16(h + 10);
        if (d.Bpp != 1 && d.Bpp != 4 && d.Bpp != 8 && d.Bpp != 24)
            Bad();
    } else {
        width = I32(h + 4);
        int32_t hh = I32(h + 8);
        if (hh == INT_MIN)
            Bad();
        d.TopDown = hh < 0;
        height = hh < 0 ? -int64_t(hh) : hh;
        planes = U16(h + 12);
        d.Bpp = U16(h + 14);
        d.Compression = U32(h + 16);
        clrUsed = U32(h + 32);
    }
    const int bpp = d.Bpp;
    if (width < 1 || width > MaxSurfaceSide || height < 1 || height > MaxSurfaceSide || planes != 1)
        Bad();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        Bad();
    d.Width = int(width);
    d.Height = int(height);
    switch (d.Compression) {
    case BI_RGB: break;
    case BI_RLE8: if (bpp != 8 || d.TopDown) Bad(); break;
    case BI_RLE4: if (bpp != 4 || d.TopDown) Bad(); break;
    case BI_BITFIELDS: if (bpp != 16 && bpp != 32) Bad(); break;
    default: Bad();
    }
    // Colour masks: inside the larger headers, or after a 40-byte one.
    uint64_t afterHeader = hsize;
    if (d.Compression == BI_BITFIELDS) {
        const uint8_t* m;
        if (hsize == 40) {
            if (afterHeader + 12 > size)
                Bad();
            m = h + afterHeader;
            afterHeader += 12;
        } else {
            m = h + 40;
        }
        d.R.Set(U32(m));
        d.G.Set(U32(m + 4));
        d.B.Set(U32(m + 8));
        if (hsize >= 56)
            d.A.Set(U32(m + 12));
        d.CustomMasks = !(bpp == 32 && d.R.Mask == 0xFF0000 && d.G.Mask == 0xFF00 && d.B.Mask == 0xFF);
        if (!d.R.Mask && !d.G.Mask && !d.B.Mask)
            Bad();
    } else if (bpp == 16) {
        d.R.Set(0x7C00);
        d.G.Set(0x03E0);
        d.B.Set(0x001F);
        d.CustomMasks = true;
    }
    d.MasksEnd = size_t(afterHeader);
    // Palette: biClrUsed entries (0 = all) after the header, never more than the depth allows.
    uint64_t tableEnd = afterHeader;
    if (bpp <= 8) {
        uint64_t maxColors = uint64_t(1) << bpp;
        uint64_t count = clrUsed ? clrUsed : maxColors;
        if (count > maxColors)
            Bad();
        size_t entry = hsize == 12 ? 3 : 4;
        tableEnd = afterHeader + count * entry;
        if (tableEnd > size)
            Bad();
        d.Palette.resize(size_t(count));
        for (size_t i = 0; i < d.Palette.size(); ++i) {
            const uint8_t* e = h + afterHeader + i * entry;
            d.Palette[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
    }
    d.TableEnd = size_t(tableEnd);
    return d;
}

// The pixels of a checked header from `avail` bytes at `pixels`.
TSurfacePtr DecodeDibPixels(const TDibHeader& d, const uint8_t* pixels, size_t avail)
{
    const int bpp = d.Bpp, w = d.Width, hgt = d.Height;
    int outBpp = bpp == 16 ? 24 : (d.CustomMasks && bpp == 32 ? 32 : bpp);
    if (d.Compression == BI_RLE8 || d.Compression == BI_RLE4) {
        if (!RunRle(pixels, avail, w, hgt, bpp, nullptr))
            Bad();
        TSurfacePtr s = TSurface::Create(w, hgt, bpp, false);
        if (!s)
            Bad();
        s->Palette() = d.Palette;
        RunRle(pixels, avail, w, hgt, bpp, s.get());
        return s;
    }
    size_t srcRow = TSurface::RowBytes(w, bpp);
    if (uint64_t(srcRow) * uint64_t(hgt) > avail)
        Bad();
    // Every row is in the data (checked above). Rows copied as stored fill whole rows, padding included;
    // converted rows leave the padding of rows that have some, which must stay zero.
    const bool wholeRows = !d.CustomMasks || TSurface::RowBytes(w, outBpp) == size_t(w) * size_t(outBpp / 8);
    TSurfacePtr s = TSurface::Create(w, hgt, outBpp, d.TopDown, !wholeRows);
    if (!s)
        Bad();
    if (bpp <= 8)
        s->Palette() = d.Palette;
    // Stored row k is at memory row k of a surface of the same orientation.
    for (int k = 0; k < hgt; ++k) {
        const uint8_t* src = pixels + srcRow * size_t(k);
        uint8_t* dst = s->Bits() + s->Stride() * size_t(k);
        if (!d.CustomMasks) {
            std::memcpy(dst, src, srcRow);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            uint32_t v = bpp == 16 ? U16(src + 2 * size_t(x)) : U32(src + 4 * size_t(x));
            uint8_t* px = dst + size_t(x) * (outBpp / 8);
            px[0] = d.B.Get(v);
            px[1] = d.G.Get(v);
            px[2] = d.R.Get(v);
            if (outBpp == 32)
                px[3] = d.A.Get(v);
        }
    }
    return s;
}

} // namespace

TSurfacePtr DecodeBmp(const uint8_t* data, size_t size)
{
    if (!data || size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        Bad();
    const uint32_t offBits = U32(data + 10);
    const TDibHeader d = ReadDibHeader(data + 14, size - 14);
    if (offBits >= size || offBits < 14 + d.MasksEnd)
        Bad();
    return DecodeDibPixels(d, data + offBits, size - offBits);
}

TSurfacePtr DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize)
{
    if (!info || !bits)
        Bad();
    return DecodeDibPixels(ReadDibHeader(info, infoSize), bits, bitsSize);
}

TSurfacePtr DecodePackedDib(const uint8_t* dib, size_t size)
{
    if (!dib)
        Bad();
    const TDibHeader d = ReadDibHeader(dib, size);
    if (d.TableEnd >= size)
        Bad();
    return DecodeDibPixels(d, dib + d.TableEnd, size - d.TableEnd);
}

TBytes EncodeBmp(const TSurface& s)
{
    size_t row = s.Stride();
    size_t paletteBytes = s.BitCount() <= 8 ? s.Palette().size() * 4 : 0;
    size_t off = 14 + 40 + paletteBytes;
    size_t total = off + row * size_t(s.Height());
    TBytes out(total, 0);
    auto put16 = [&](size_t at, uint16_t v) { out[at] = uint8_t(v); out[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i)); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(total));
    put32(10, uint32_t(off));
    put32(14, 40);
    put32(18, uint32_t(s.Width()));
    put32(22, uint32_t(s.Height()));
    put16(26, 1);
    put16(28, uint16_t(s.BitCount()));
    put32(30, BI_RGB);
    put32(34, uint32_t(row * size_t(s.Height())));
    put32(46, s.BitCount() <= 8 ? uint32_t(s.Palette().size()) : 0);
    for (size_t i = 0; i < paletteBytes / 4; ++i) {
        const RGBQUAD& q = s.Palette()[i];
        out[54 + 4 * i] = q.rgbBlue;
        out[54 + 4 * i + 1] = q.rgbGreen;
        out[54 + 4 * i + 2] = q.rgbRed;
    }
    for (int y = 0; y < s.Height(); ++y)   // bottom-up: the last visible row first
        std::memcpy(out.data() + off + row * size_t(y), s.ScanLine(s.Height() - 1 - y), row);
    return out;
}
