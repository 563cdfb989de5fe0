// PNG through libpng. Errors come back through setjmp/longjmp into the calling function, which then
// raises EInvalidGraphic; nothing with a destructor lives between the setjmp and a libpng call.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "Codecs.h"
#include "Exceptions.h"

namespace {

// Deflate cannot shrink data by more than about 1032:1, so a picture whose raw rows need more than
// this many times the file's length cannot be complete: refuse it before allocating.
constexpr uint64_t MaxDeflateRatio = 1100;

// Cursor over the caller's bytes, which are not copied and must outlive the read. Pos stays at or
// below Size, so Size - Pos cannot wrap below zero.
struct TReadState {
    const uint8_t* Data;
    size_t Size;
    size_t Pos;
};

// libpng takes no short count, so a request beyond the data ends the read through png_error, which
// does not return. With Size 100 and Pos 90, a request for 12 fails and one for 10 leaves Pos at
// 100.
void ReadFn(png_structp png, png_bytep out, png_size_t n)
{
    auto* st = static_cast<TReadState*>(png_get_io_ptr(png));
    if (n > st->Size - st->Pos)
        png_error(png, "truncated");
    std::memcpy(out, st->Data + st->Pos, n);
    st->Pos += n;
}

void WriteFn(png_structp png, png_bytep in, png_size_t n)
{
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), in, in + n);
}

// The output goes straight into the TBytes, so there is nothing to flush. Passing a function also
// keeps libpng from using its default flush, which expects a stdio file.
void FlushFn(png_structp) {}

void Quiet(png_structp, png_const_charp) {}

// libpng requires that its error handler does not return. During reading or writing the jump lands
// at the setjmp in ReadPng or WritePng, and the 1 makes that if true.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Owns the libpng read state and frees it on return and on a throw alike. Info is still null if
// its creation failed, and is then left out of the call.
struct TPngReader {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngReader() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
};

struct TPngWriter {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngWriter() { png_destroy_write_struct(&Png, Info ? &Info : nullptr); }
};

// Reads everything into `out`; false on any libpng error. Kept free of objects with destructors so a
// longjmp out of libpng leaves nothing half-destroyed.
bool ReadPng(TPngReader& r, TReadState& st, TPngData& out, std::vector<png_bytep>& rows, std::vector<uint8_t>& raw)
{
    // Gives 0 when first called and 1 when Fail jumps back. No local is read after the jump, so
    // none has to be volatile.
    if (setjmp(png_jmpbuf(r.Png)))
        return false;
    png_set_read_fn(r.Png, &st, ReadFn);
    png_set_user_limits(r.Png, MaxSurfaceSide, MaxSurfaceSide);
    png_read_info(r.Png, r.Info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(r.Png, r.Info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    out.Width = int(w);
    out.Height = int(h);
    out.BitDepth = depth;
    out.ColorType = colorType;
    // Checked at 32 bits, the widest pixel the rows below can need, though DecodePng stores 24.
    if (!TSurface::ValidSize(out.Width, out.Height, 32))
        return false;
    int channels = png_get_channels(r.Png, r.Info);
    // Each row carries one filter byte plus its pixels rounded up to whole bytes: 10 pixels of
    // 1-bit grey take 1 + (10 + 7) / 8 = 3 bytes. The sum is done in 64 bits so that large sides
    // do not overflow.
    uint64_t rawRows = uint64_t(h) * (1 + (uint64_t(w) * uint64_t(channels) * uint64_t(depth) + 7) / 8);
    if (rawRows > uint64_t(st.Size) * MaxDeflateRatio)
        return false;

    png_colorp plte = nullptr;
    int nplte = 0;
    if (png_get_PLTE(r.Png, r.Info, &plte, &nplte) && plte) {
        out.Palette.resize(size_t(nplte));
        for (int i = 0; i < nplte; ++i)
            out.Palette[size_t(i)] = RGBQUAD{plte[i].blue, plte[i].green, plte[i].red, 255};
    }
    png_bytep trnsAlpha = nullptr;
    int ntrns = 0;
    png_color_16p trnsColor = nullptr;
    bool hasTrns = png_get_tRNS(r.Png, r.Info, &trnsAlpha, &ntrns, &trnsColor) != 0;
    // Palette entries start opaque, and tRNS lowers the alpha of the first ntrns of them, as that
    // chunk may be shorter than the palette.
    if (hasTrns && colorType == PNG_COLOR_TYPE_PALETTE && trnsAlpha) {
        for (int i = 0; i < ntrns && size_t(i) < out.Palette.size(); ++i)
            out.Palette[size_t(i)].rgbReserved = trnsAlpha[i];
    } else if (hasTrns && trnsColor) {
        // Brings a sample from the file's depth to 8 bits, in step with what happens to the
        // pixels: 4-bit 7 becomes 7 * 255 / 15 = 119, and 16-bit 0x1234 keeps its high byte 0x12.
        auto scale = [&](unsigned v) -> uint32_t {
            if (depth == 16)
                return v >> 8;
            unsigned max = (1u << depth) - 1;
            return max ? (v * 255 / max) & 0xFF : 0;
        };
        out.HasTransColor = true;
        if (colorType == PNG_COLOR_TYPE_GRAY) {
            uint32_t g = scale(trnsColor->gray);
            out.TransColor = (g << 16) | (g << 8) | g;
        } else {
            out.TransColor = (scale(trnsColor->red) << 16) | (scale(trnsColor->green) << 8) | scale(trnsColor->blue);
        }
    }

    // Everything becomes 8-bit B, G, R (+ A when the picture has any transparency).
    if (depth == 16)
        png_set_strip_16(r.Png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.Png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.Png);
    if (hasTrns)
        png_set_tRNS_to_alpha(r.Png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.Png);
    png_set_bgr(r.Png);
    png_set_interlace_handling(r.Png);
    // Must follow the png_set calls above, as it applies them to Info; the channel count read next
    // then describes the output rows and not the file's.
    png_read_update_info(r.Png, r.Info);
    int outChannels = png_get_channels(r.Png, r.Info);
    if (outChannels != 3 && outChannels != 4)
        return false;
    size_t rowBytes = size_t(w) * size_t(outChannels);
    // Rows are packed without padding. The pointers in rows lead into raw, so raw must not be
    // resized once they are set.
    raw.resize(rowBytes * size_t(h));
    rows.resize(size_t(h));
    for (size_t y = 0; y < h; ++y)
        rows[y] = raw.data() + rowBytes * y;
    png_read_image(r.Png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end(r.Png, nullptr);
    if (outChannels == 4)
        out.Alpha.resize(size_t(w) * h);
    return true;
}

// Writes 8-bit RGB, or RGBA when alpha is given, whatever the depth of the surface. The alpha
// plane is Width * Height bytes with no row padding. On false, out may hold part of a file.
bool WritePng(TPngWriter& wr, TBytes& out, const TSurface& s, const uint8_t* alpha, int level, std::vector<uint8_t>& row)
{
    if (setjmp(png_jmpbuf(wr.Png)))
        return false;
    png_set_write_fn(wr.Png, &out, WriteFn, FlushFn);
    png_set_compression_level(wr.Png, level);
    int channels = alpha ? 4 : 3;
    png_set_IHDR(wr.Png, wr.Info, png_uint_32(s.Width()), png_uint_32(s.Height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(wr.Png, wr.Info);
    png_set_bgr(wr.Png);
    // Rows of 24-bit pictures go to libpng as they are, 32-bit ones with the fourth byte stripped (or
    // replaced by the alpha plane); other depths are converted.
    const bool direct = !alpha && (s.BitCount() == 24 || s.BitCount() == 32);
    // On writing, the filler setting makes libpng drop the byte after each three colour bytes.
    if (direct && s.BitCount() == 32)
        png_set_filler(wr.Png, 0, PNG_FILLER_AFTER);
    row.resize(size_t(s.Width()) * size_t(channels));
    for (int y = 0; y < s.Height(); ++y) {
        if (direct) {
            png_write_row(wr.Png, const_cast<png_bytep>(s.ScanLine(y)));
            continue;
        }
        const uint8_t* a = alpha ? alpha + size_t(y) * size_t(s.Width()) : nullptr;
        if (s.BitCount() == 24 || s.BitCount() == 32) {
            const uint8_t* in = s.ScanLine(y);
            int step = s.BitCount() / 8;
            for (int x = 0; x < s.Width(); ++x, in += step) {
                uint8_t* d = row.data() + size_t(x) * size_t(channels);
                d[0] = in[0];
                d[1] = in[1];
                d[2] = in[2];
                if (a)
                    d[3] = a[x];
            }
        } else {
            for (int x = 0; x < s.Width(); ++x) {
                uint32_t v = s.GetPixelBGRA(x, y);
                uint8_t* d = row.data() + size_t(x) * size_t(channels);
                d[0] = uint8_t(v);
                d[1] = uint8_t(v >> 8);
                d[2] = uint8_t(v >> 16);
                if (a)
                    d[3] = a[x];
            }
        }
        png_write_row(wr.Png, row.data());
    }
    png_write_end(wr.Png, nullptr);
    return true;
}

} // namespace

bool IsPng(const uint8_t* data, size_t size)
{
    return data && size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

// Works in two steps: ReadPng lets libpng fill packed rows, then the loop here splits them into
// 24-bit surface rows and a separate alpha plane. The reader's destructor frees the libpng state
// when a step throws.
TPngData DecodePng(const uint8_t* data, size_t size)
{
    if (!IsPng(data, size))
        throw EInvalidGraphic::InvalidPng();
    TPngReader r;
    r.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (r.Png)
        r.Info = png_create_info_struct(r.Png);
    if (!r.Png || !r.Info)
        throw EInvalidGraphic::InvalidPng();
    TReadState st{data, size, 0};
    TPngData out;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> raw;
    if (!ReadPng(r, st, out, rows, raw))
        throw EInvalidGraphic::InvalidPng();
    out.Pixels = TSurface::Create(out.Width, out.Height, 24, true);
    if (!out.Pixels)
        throw EInvalidGraphic::InvalidPng();
    bool withAlpha = !out.Alpha.empty();
    int channels = withAlpha ? 4 : 3;
    bool anyTransparent = false;
    for (int y = 0; y < out.Height; ++y) {
        const uint8_t* src = rows[size_t(y)];
        uint8_t* dst = out.Pixels->ScanLine(y);
        for (int x = 0; x < out.Width; ++x, src += channels, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            if (withAlpha) {
                out.Alpha[size_t(y) * size_t(out.Width) + size_t(x)] = src[3];
                anyTransparent |= src[3] != 255;
            }
        }
    }
    // A colour type with an alpha channel keeps its plane even when every pixel is opaque.
    if (withAlpha && !anyTransparent && out.ColorType != 4 && out.ColorType != 6)
        out.Alpha.clear();
    return out;
}

// A negative level becomes 6 and one above 9 becomes 9. Level 0 is kept, and zlib then stores the
// data without compressing it.
TBytes EncodePng(const TSurface& pixels, const uint8_t* alpha, int compressionLevel)
{
    TPngWriter wr;
    wr.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (wr.Png)
        wr.Info = png_create_info_struct(wr.Png);
    if (!wr.Png || !wr.Info)
        throw EInvalidGraphic::InvalidPng();
    TBytes out;
    std::vector<uint8_t> row;
    if (!WritePng(wr, out, pixels, alpha, compressionLevel < 0 ? 6 : compressionLevel > 9 ? 9 : compressionLevel, row))
        throw EInvalidGraphic::InvalidPng();
    return out;
}
