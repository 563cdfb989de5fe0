#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

} // namespace
