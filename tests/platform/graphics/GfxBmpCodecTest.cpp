#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "Codecs.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "GfxTestUtil.h"

namespace fs = std::filesystem;

namespace {

TBytes ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> Corpus(const char* folder)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(TEST_DATA_DIR) / "bmp" / folder))
        out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GfxBmpCodec, EveryDepthRoundTrips)
{
    for (int bpp : {1, 4, 8, 24, 32}) {
        TSurfacePtr s = TSurface::Create(13, 5, bpp, bpp == 24);
        if (bpp <= 8) {
            s->Palette().resize(size_t(1) << bpp);
            for (size_t i = 0; i < s->Palette().size(); ++i)
                s->Palette()[i] = RGBQUAD{BYTE(i * 3), BYTE(255 - i), BYTE(i * 7), 0};
        }
        for (int y = 0; y < 5; ++y)
            for (size_t b = 0; b < s->Stride(); ++b)
                s->ScanLine(y)[b] = uint8_t(b * 31 + size_t(y) * 17);
        TBytes file = EncodeBmp(*s);
        TSurfacePtr back = DecodeBmp(file.data(), file.size());
        ASSERT_TRUE(back) << bpp;
        EXPECT_EQ(back->BitCount(), bpp);
        EXPECT_EQ(back->Width(), 13);
        EXPECT_EQ(back->Height(), 5);
        EXPECT_EQ(back->Palette(), s->Palette());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(back->GetPixelBGRA(x, y), s->GetPixelBGRA(x, y)) << bpp << " " << x << "," << y;
    }
}

TEST(GfxBmpCodec, GoodCorpusDecodes)
{
    struct Want {
        const char* name;
        int bpp;
    } wants[] = {{"rgb1.bmp", 1}, {"rgb4.bmp", 4}, {"rgb8.bmp", 8}, {"rgb16.bmp", 24}, {"rgb24.bmp", 24},
                 {"rgb32.bmp", 32}, {"rle8.bmp", 8}, {"rle4.bmp", 4}, {"bitfields16_565.bmp", 24},
                 {"topdown24.bmp", 24}, {"core12_8.bmp", 8}, {"v5header32.bmp", 32}};
    for (const Want& w : wants) {
        TBytes f = ReadFile(fs::path(TEST_DATA_DIR) / "bmp" / "good" / w.name);
        TSurfacePtr s = DecodeBmp(f.data(), f.size());
        EXPECT_EQ(s->BitCount(), w.bpp) << w.name;
        EXPECT_EQ(s->Width(), 13) << w.name;
        EXPECT_EQ(s->Height(), 7) << w.name;
    }
    for (const fs::path& p : Corpus("good")) {
        TBytes f = ReadFile(p);
        EXPECT_NO_THROW(DecodeBmp(f.data(), f.size())) << p.filename();
    }
    // Pixels: the RLE8 file's rows hold a run of 5 of the row number, then 1, 2, 3.
    TBytes f = ReadFile(fs::path(TEST_DATA_DIR) / "bmp" / "good" / "rle8.bmp");
    TSurfacePtr rle = DecodeBmp(f.data(), f.size());
    EXPECT_EQ(rle->GetIndex(4, 6), 0u);     // bottom row is row 0 of the stream
    EXPECT_EQ(rle->GetIndex(4, 0), 6u);
    EXPECT_EQ(rle->GetIndex(7, 0), 3u);
    EXPECT_EQ(rle->GetIndex(8, 0), 0u);
    // 565 bit fields scale every channel to 0...255; the top-down file keeps its orientation.
    f = ReadFile(fs::path(TEST_DATA_DIR) / "bmp" / "good" / "topdown24.bmp");
    TSurfacePtr td = DecodeBmp(f.data(), f.size());
    EXPECT_TRUE(td->TopDown());
    EXPECT_EQ(td->GetPixelBGRA(2, 1), 0x00030102u);
}

TEST(GfxBmpCodec, BadCorpusIsRefusedWithTheFixedText)
{
    auto files = Corpus("bad");
    ASSERT_GE(files.size(), 20u);
    for (const fs::path& p : files) {
        TBytes f = ReadFile(p);
        try {
            DecodeBmp(f.data(), f.size());
            ADD_FAILURE() << p.filename() << " was accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), "Bitmap image is not valid") << p.filename();
        }
    }
}

TEST(GfxBmpCodec, TBitmapKeepsDepthAndPaletteThroughStreams)
{
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(4, 3);
    b.ScanLine(1)[2] = 200;
    TMemoryStream m;
    b.SaveToStream(&m);
    m.SetPosition(0);
    TBitmap c;
    c.LoadFromStream(&m);
    EXPECT_EQ(c.PixelFormat(), pf8bit);
    EXPECT_EQ(c.Surface()->Palette(), b.Surface()->Palette());
    EXPECT_EQ(c.ScanLine(1)[2], 200);
    // A bad stream leaves the bitmap as it was.
    TMemoryStream bad;
    bad.Write("BMxx", 4);
    bad.SetPosition(0);
    EXPECT_THROW(c.LoadFromStream(&bad), EInvalidGraphic);
    EXPECT_EQ(c.Width(), 4);
}

// A BMP file with a 40-byte header; rows as given (bottom row first unless topDown).
TBytes BmpFile(int w, int h, int bpp, uint32_t compression, const std::vector<uint8_t>& pixels,
               const std::vector<uint32_t>& extra = {}, bool topDown = false)
{
    TBytes f(14 + 40 + 4 * extra.size(), 0);
    auto put = [&f](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put(2, uint32_t(f.size() + pixels.size()), 4);
    put(10, uint32_t(f.size()), 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(topDown ? -h : h), 4);
    put(26, 1, 2);
    put(28, uint32_t(bpp), 2);
    put(30, compression, 4);
    put(46, bpp <= 8 ? uint32_t(extra.size()) : 0, 4);
    for (size_t i = 0; i < extra.size(); ++i)   // palette entries or colour masks
        put(54 + 4 * i, extra[i], 4);
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

// Leaves freed blocks of the given size holding non-zero bytes, so that memory a decoder gets and does
// not write shows.
void DirtyFreedMemory(size_t bytes)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(std::malloc(bytes));
        std::memset(blocks.back(), 0xA5, bytes);
    }
    for (void* b : blocks)
        std::free(b);
}

// Rows copied as stored keep every byte of the file, padding included; the padding of converted rows and
// the pixels an RLE stream skips or leaves out are zero.
TEST(GfxBmpCodec, BytesNoRowOfTheFileWritesAreZero)
{
    const int w = 3, h = 5;
    struct TCase {
        const char* Name;
        TBytes File;
        int Bpp;
        // Expected byte i of visible row y.
        std::function<uint8_t(int y, size_t i)> Byte;
    };
    std::vector<uint8_t> rgb16, rgb24, masked32, rle8, rle4;
    for (int k = 0; k < h; ++k) {
        for (int x = 0; x < w; ++x) {
            const uint16_t v = uint16_t((x + 1) << 10 | (k + 1) << 5 | 31);   // 5-5-5: R = x + 1, G = k + 1, B = 31
            rgb16.push_back(uint8_t(v));
            rgb16.push_back(uint8_t(v >> 8));
            for (uint8_t c : {uint8_t(10 * x + k), uint8_t(0x80 | k), uint8_t(0x40 | x)})
                rgb24.push_back(c);
            for (uint8_t c : {uint8_t(x), uint8_t(k), uint8_t(0xEE), uint8_t(0x77)})   // R, G, B, A by the masks
                masked32.push_back(c);
        }
        rgb16.insert(rgb16.end(), {0xC3, 0xC3});
        rgb24.insert(rgb24.end(), {0xC3, 0xC3, 0xC3});
    }
    // Stored row 0 (the bottom one): two pixels of index 7, then a move two right and one up; row 2 starts
    // with one pixel of 9 and the stream ends there.
    rle8 = {2, 7, 0, 2, 2, 1, 0, 0, 1, 9, 0, 1};
    rle4 = {2, 0x77, 0, 2, 2, 1, 0, 0, 1, 0x90, 0, 1};
    auto rleByte = [h](int bpp) {
        return [h, bpp](int y, size_t i) -> uint8_t {
            const int k = h - 1 - y;   // stored row
            if (bpp == 8)
                return k == 0 && i < 2 ? 7 : k == 2 && i == 0 ? 9 : 0;
            return k == 0 && i == 0 ? 0x77 : k == 2 && i == 0 ? 0x90 : 0;
        };
    };
    const TCase cases[] = {
        {"16-bit to 24-bit rows with padding", BmpFile(w, h, 16, BI_RGB, rgb16), 24,
         [h](int y, size_t i) -> uint8_t {
             const int k = h - 1 - y, x = int(i / 3);
             if (i >= 9)
                 return 0;
             const int c[3] = {31, k + 1, x + 1};   // B, G, R of five bits, scaled to 0...255
             return uint8_t((c[i % 3] * 255 + 15) / 31);
         }},
        {"24-bit rows as stored", BmpFile(w, h, 24, BI_RGB, rgb24), 24,
         [&rgb24, h](int y, size_t i) { return rgb24[size_t(h - 1 - y) * 12 + i]; }},
        {"32-bit rows through masks", BmpFile(w, h, 32, BI_BITFIELDS, masked32, {0xFF, 0xFF00, 0xFF0000}), 32,
         [h](int y, size_t i) -> uint8_t {
             const int k = h - 1 - y, x = int(i / 4);
             const uint8_t c[4] = {0xEE, uint8_t(k), uint8_t(x), 0};   // B, G, R, and no alpha mask
             return c[i % 4];
         }},
        {"RLE8 with a move and an early end", BmpFile(w + 2, h, 8, BI_RLE8, rle8, std::vector<uint32_t>(16, 0x010203)), 8,
         rleByte(8)},
        {"RLE4 with a move and an early end", BmpFile(w + 2, h, 4, BI_RLE4, rle4, std::vector<uint32_t>(16, 0x010203)), 4,
         rleByte(4)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int round = 0; round < 3; ++round) {
            DirtyFreedMemory(TSurface::RowBytes(c.Bpp == 8 || c.Bpp == 4 ? w + 2 : w, c.Bpp) * size_t(h));
            TSurfacePtr s = DecodeBmp(c.File.data(), c.File.size());
            ASSERT_TRUE(s);
            ASSERT_EQ(s->BitCount(), c.Bpp);
            for (int y = 0; y < h; ++y)
                for (size_t i = 0; i < s->Stride(); ++i)
                    ASSERT_EQ(int(std::as_const(*s).ScanLine(y)[i]), int(c.Byte(y, i))) << "row " << y << " byte " << i;
        }
    }
}

} // namespace
