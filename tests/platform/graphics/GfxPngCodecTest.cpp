/*
 * Checks PNG reading and writing entirely in memory. WriteTestPng drives libpng from a TPngSpec
 * while Collect gathers the bytes, and DecodePng must then return the expected pixels, palette and
 * alpha, so these decoder checks don't depend on EncodePng. The last test goes through EncodePng
 * instead, then damages its output and expects EInvalidGraphic. Expected values follow from the
 * formulas that filled the image, so a formula and its checks have to change together.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <zlib.h>

#include "Codecs.h"
#include "Exceptions.h"

namespace {

// Writes a PNG of any colour type and depth with libpng directly; samples are given per pixel as
// (v0, v1, v2, v3) at the file's depth.
struct TPngSpec {
    int width = 3, height = 2, depth = 8, colorType = 2;
    std::vector<png_color> palette;
    std::vector<png_byte> trnsAlpha;
    bool trnsColor = false;
    png_color_16 trns{};
    // Called once per pixel while the rows are written; values beyond the colour type's channel
    // count are ignored.
    std::function<std::array<unsigned, 4>(int, int)> sample;
};

void Collect(png_structp png, png_bytep data, png_size_t n)
{
    // The io pointer is the output vector that WriteTestPng registers with png_set_write_fn.
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

TBytes WriteTestPng(const TPngSpec& s)
{
    TBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Collect, nullptr);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.depth, s.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency must be set before png_write_info, which writes the chunks that
    // precede the image data.
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trnsAlpha.empty() || s.trnsColor)
        png_set_tRNS(png, info, s.trnsAlpha.empty() ? nullptr : s.trnsAlpha.data(), int(s.trnsAlpha.size()),
                     s.trnsColor ? &s.trns : nullptr);
    png_write_info(png, info);
    int channels = s.colorType == 0 || s.colorType == 3 ? 1 : s.colorType == 4 ? 2 : s.colorType == 2 ? 3 : 4;
    // Two bytes per sample covers the widest depth, 16 bits.
    std::vector<png_byte> row(size_t(s.width) * size_t(channels) * 2 + 8);
    for (int y = 0; y < s.height; ++y) {
        // Samples below 16 bits are ORed in, so bits left from the previous row would corrupt this
        // one.
        std::fill(row.begin(), row.end(), 0);
        int bit = 0;
        for (int x = 0; x < s.width; ++x) {
            auto v = s.sample(x, y);
            for (int c = 0; c < channels; ++c) {
                if (s.depth == 16) {
                    // PNG stores 16-bit samples with the high byte first.
                    row[size_t(bit / 8)] = png_byte(v[size_t(c)] >> 8);
                    row[size_t(bit / 8) + 1] = png_byte(v[size_t(c)]);
                } else {
                    // Packs from the top bit down: at depth 2 the second pixel has bit = 2 and
                    // shifts by 8 - 2 - 2 = 4, landing in bits 5 and 4. At depth 8 the shift is 0.
                    row[size_t(bit / 8)] |= png_byte(v[size_t(c)] << (8 - s.depth - bit % 8));
                }
                bit += s.depth;
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(GfxPngCodec, EveryColourTypeAndDepth)
{
    struct Case {
        int colorType, depth;
    } cases[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const Case& c : cases) {
        TPngSpec s;
        s.colorType = c.colorType;
        s.depth = c.depth;
        unsigned max = (1u << c.depth) - 1;
        // Fills every index the depth can express; larger products wrap to a byte, but the checked
        // entry 1 stays (10, 20, 30).
        if (c.colorType == 3)
            for (unsigned i = 0; i <= max; ++i)
                s.palette.push_back(png_color{png_byte(i * 10), png_byte(i * 20), png_byte(i * 30)});
        s.sample = [&](int x, int y) {
            // The modulo keeps samples within the depth: at depth 1, x + y = 2 wraps to 0. Pixel
            // (1, 0) gives 1 at every depth.
            unsigned v = unsigned(x + y) % (max + 1);
            return std::array<unsigned, 4>{v, max - v, v, c.colorType == 4 ? max / 2 : max};
        };
        TBytes file = WriteTestPng(s);
        TPngData d = DecodePng(file.data(), file.size());
        EXPECT_EQ(d.ColorType, c.colorType);
        EXPECT_EQ(d.BitDepth, c.depth);
        ASSERT_EQ(d.Pixels->BitCount(), 24);
        uint32_t px = d.Pixels->GetPixelBGRA(1, 0);   // sample v = 1
        // Narrow samples scale to the full byte range, so 1 at depth 2 becomes 1 * 255 / 3 = 85;
        // 16-bit samples keep their high byte, so 1 becomes 0.
        auto to8 = [&](unsigned v) { return c.depth == 16 ? v >> 8 : v * 255 / max; };
        switch (c.colorType) {
        case 0: EXPECT_EQ(px, to8(1) * 0x010101u) << c.depth; break;
        case 3: EXPECT_EQ(px, (10u << 16) | (20u << 8) | 30u) << c.depth; break;   // palette entry 1 (R, G, B)
        default: EXPECT_EQ(px & 0xFF0000, to8(1) << 16) << c.colorType << "/" << c.depth; break;
        }
        bool alphaChannel = c.colorType == 4 || c.colorType == 6;
        EXPECT_EQ(!d.Alpha.empty(), alphaChannel) << c.colorType;
        // Grey with alpha writes two samples, so alpha comes from the second value, max - v, and
        // not from the fourth. At 16 bits 65534 >> 8 is 255.
        if (c.colorType == 4) {
            EXPECT_EQ(d.Alpha[1], c.depth == 16 ? 255 : 254);   // alpha = max - 1
        }
    }
}

TEST(GfxPngCodec, TransparencyChunks)
{
    TPngSpec pal;
    pal.colorType = 3;
    pal.palette = {{255, 0, 0}, {0, 255, 0}};
    // One alpha for two palette entries: the entry without one must come out opaque.
    pal.trnsAlpha = {0};
    pal.sample = [](int x, int) { return std::array<unsigned, 4>{unsigned(x & 1), 0, 0, 0}; };
    TBytes f = WriteTestPng(pal);
    TPngData d = DecodePng(f.data(), f.size());
    EXPECT_EQ(d.Palette[0].rgbReserved, 0);
    EXPECT_EQ(d.Palette[1].rgbReserved, 255);
    ASSERT_EQ(d.Alpha.size(), 6u);
    EXPECT_EQ(d.Alpha[0], 0);
    EXPECT_EQ(d.Alpha[1], 255);

    TPngSpec rgb;
    // Colour type 2 and depth 8 are the defaults here, and the key matches the samples of column
    // 0.
    rgb.trnsColor = true;
    rgb.trns.red = 10;
    rgb.trns.green = 20;
    rgb.trns.blue = 30;
    rgb.sample = [](int x, int) { return x == 0 ? std::array<unsigned, 4>{10, 20, 30, 0} : std::array<unsigned, 4>{1, 2, 3, 0}; };
    f = WriteTestPng(rgb);
    d = DecodePng(f.data(), f.size());
    EXPECT_TRUE(d.HasTransColor);
    EXPECT_EQ(d.TransColor, 0x0A141Eu);
    EXPECT_EQ(d.Alpha[0], 0);
    EXPECT_EQ(d.Alpha[1], 255);
}

TEST(GfxPngCodec, WriteReadAndBadData)
{
    TSurfacePtr s = TSurface::Create(4, 3, 32, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(s->ScanLine(y))[x] = uint32_t(x * 40 + (y << 8));
    // One alpha byte per pixel, 4 * 3 = 12, so index 11 is pixel (3, 2).
    std::vector<uint8_t> alpha(12, 200);
    TBytes f = EncodePng(*s, alpha.data(), 6);
    TPngData d = DecodePng(f.data(), f.size());
    EXPECT_EQ(d.ColorType, 6);
    EXPECT_EQ(d.Pixels->GetPixelBGRA(3, 2), uint32_t(120 + (2 << 8)));
    EXPECT_EQ(d.Alpha[11], 200);
    TBytes rgb = EncodePng(*s, nullptr, 9);
    EXPECT_EQ(DecodePng(rgb.data(), rgb.size()).ColorType, 2);

    // Decoding must throw this exception with this exact message; returning normally is recorded
    // as a failure.
    auto expectBad = [](TBytes b, const char* what) {
        try {
            DecodePng(b.data(), b.size());
            ADD_FAILURE() << what;
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), "PNG image is not valid") << what;
        }
    };
    expectBad(TBytes(f.begin(), f.begin() + long(f.size() / 2)), "truncated");
    TBytes crc = f;
    // The offset skips the 8-byte signature, 8 bytes of chunk length and type, and 13 bytes of
    // header data.
    crc[8 + 8 + 13] ^= 0xFF;   // IHDR's CRC
    expectBad(crc, "bad CRC");
    TBytes huge = f;
    // 100,000 x 100,000 in IHDR (CRC fixed up) is refused by the limits.
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) huge[at + size_t(i)] = uint8_t(v >> (24 - 8 * i)); };
    put32(16, 100000);
    put32(20, 100000);
    // The CRC covers the 4 type bytes and 13 data bytes from offset 12. With a stale CRC the file
    // would be refused for that reason, and the size limit would go untested.
    put32(29, uint32_t(crc32(0, huge.data() + 12, 17)));
    expectBad(huge, "huge");
    expectBad(TBytes{0x89, 'P', 'N'}, "short");
    expectBad(TBytes(), "empty");
}

} // namespace
