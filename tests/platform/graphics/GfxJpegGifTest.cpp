/*
 * Checks that the JPEG and GIF codecs bring pictures back from their encoded bytes and refuse
 * input they cannot use. Most tests build a small surface in memory, encode it, decode the result
 * and compare pixels, with a tolerance for JPEG because it is lossy and exactly for GIF as long as
 * the palette holds the colours. Bad input is made by cutting or patching a good encoding, or from
 * filler bytes, and goes through ExpectInvalid, which wants EInvalidGraphic with one fixed text
 * per format. One test takes the picture classes instead, over a stream and a file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Codecs.h"
#include "Exceptions.h"
#include "GfxTestUtil.h"
#include "Graphics.h"
#include "JpegGif.h"
#include "MemJpeg.h"

namespace {

// Bytes lie in the order blue, green, red: blue grows with x, green with y, and red stays 128.
// Dividing by the size keeps the ramps below 255; at w = 40 the last column gets 39 * 255 / 40 =
// 248.
TSurfacePtr Gradient(int w, int h)
{
    TSurfacePtr s = TSurface::Create(w, h, 24, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = s->ScanLine(y) + 3 * x;
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            p[2] = uint8_t(128);
        }
    return s;
}

// Only EInvalidGraphic is caught, so an exception of another type leaves the helper and fails the
// calling test.
template <class F>
void ExpectInvalid(F&& f, const char* text, const char* what)
{
    try {
        f();
        ADD_FAILURE() << what << " was accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), text) << what;
    }
}

TEST(GfxJpegCodec, RoundTripGreyAndBadData)
{
    TSurfacePtr s = Gradient(40, 30);
    TBytes j = EncodeJpeg(*s, 90, false, false);
    TSurfacePtr back = DecodeJpeg(j.data(), j.size());
    ASSERT_EQ(back->BitCount(), 24);
    EXPECT_EQ(back->Width(), 40);
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 7)
            for (int sh = 0; sh < 24; sh += 8)
                EXPECT_NEAR(int((back->GetPixelBGRA(x, y) >> sh) & 0xFF), int((s->GetPixelBGRA(x, y) >> sh) & 0xFF), 12);
    // Both temporaries live until the whole expression ends, so the pointer is valid while the
    // decoder runs. The size comes from a second encoding, which therefore has to give the same
    // length as the first.
    TSurfacePtr grey = DecodeJpeg(EncodeJpeg(*s, 90, true, false).data(), EncodeJpeg(*s, 90, true, false).size());
    uint32_t g = grey->GetPixelBGRA(20, 15);
    EXPECT_EQ((g >> 16) & 0xFF, g & 0xFF);
    TBytes prog = EncodeJpeg(*s, 50, false, true);
    EXPECT_NO_THROW(DecodeJpeg(prog.data(), prog.size()));

    const char* text = "JPEG image is not valid";
    TBytes garbage(1000, 0x5A);
    ExpectInvalid([&] { DecodeJpeg(garbage.data(), garbage.size()); }, text, "garbage");
    ExpectInvalid([&] { DecodeJpeg(j.data(), j.size() / 2); }, text, "truncated");
    ExpectInvalid([&] { DecodeJpeg(j.data(), 2); }, text, "two bytes");

    // CMYK is refused.
    TBytes cmyk;
    {
        // This j hides the JPEG bytes of the outer j. The row holds 8 pixels of 4 components, 32
        // bytes, and the result is copied into cmyk before the compressor goes out of scope.
        TMemJpegCompressor j(8, 8, 4, JCS_CMYK);
        std::vector<uint8_t> row(32, 100);
        j.Compress(row.data(), 0);
        cmyk.assign(j.buf, j.buf + j.size);
    }
    ExpectInvalid([&] { DecodeJpeg(cmyk.data(), cmyk.size()); }, text, "CMYK");
}

TEST(GfxJpegCodec, TJPEGImageThroughPictures)
{
    TBitmap b;
    b.SetSize(16, 8);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(Rect(0, 0, 16, 8));
    TJPEGImage j;
    EXPECT_EQ(j.CompressionQuality(), 90);
    j.Assign(&b);
    TMemoryStream m;
    j.SaveToStream(&m);
    // Saving leaves the position behind the written bytes, so the stream is rewound before it is
    // read.
    m.SetPosition(0);
    TJPEGImage back;
    back.LoadFromStream(&m);
    EXPECT_EQ(back.Width(), 16);
    TBitmap out;
    out.Assign(&back);
    EXPECT_EQ(out.PixelFormat(), pf24bit);
    EXPECT_NEAR(int((out.Surface()->GetPixelBGRA(8, 4) >> 16) & 0xFF), 255, 6);
    std::string dir = std::string(TEST_BINARY_DIR) + "/gfx_jpeg";
    std::filesystem::create_directories(dir);
    j.SaveToFile(dir + "/a.JPEG");
    TPicture p;
    p.LoadFromFile(dir + "/a.JPEG");
    EXPECT_NE(dynamic_cast<TJPEGImage*>(p.Graphic()), nullptr);
}

TEST(GfxGifCodec, ExactPaletteBelow257Colours)
{
    TSurfacePtr s = TSurface::Create(20, 10, 32, true);
    // x * 10 + y runs from 0 to 199 without repeats, and 199 * 0x010203 still fits 24 bits, so the
    // picture has exactly 200 colours. Pixel (1, 0), for example, is 0x0A141E.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            reinterpret_cast<uint32_t*>(s->ScanLine(y))[x] = uint32_t((x * 10 + y) * 0x010203) & 0xFFFFFF;
    TSurfacePtr q = Quantize(*s);
    EXPECT_EQ(q->Palette().size(), 200u);
    EXPECT_EQ(QuadToRGB(q->Palette()[0]), s->GetPixelBGRA(0, 0));   // order of first appearance
    EXPECT_EQ(QuadToRGB(q->Palette()[1]), s->GetPixelBGRA(1, 0));
    TBytes gif = EncodeGif(*q, -1);
    TGifData d = DecodeGif(gif.data(), gif.size());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(d.Pixels->GetPixelBGRA(x, y), s->GetPixelBGRA(x, y) & 0xFFFFFF);
    TBytes withTransparency = EncodeGif(*q, 3);
    EXPECT_EQ(DecodeGif(withTransparency.data(), withTransparency.size()).TransparentIndex, 3);
}

TEST(GfxGifCodec, MedianCutKeepsWhiteAndSplitsTheWidestChannel)
{
    // Two colours split into two boxes; box means rounded half to even.
    auto p = MedianCutPalette({{0xFFFFFF, 10}, {0x000000, 10}}, 256);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE((p[0] == 0xFFFFFF && p[1] == 0) || (p[1] == 0xFFFFFF && p[0] == 0));
    auto one = MedianCutPalette({{0x000001, 1}, {0x000002, 1}}, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], 0x000002u);   // mean 1.5 rounds to the even 2
    // A photograph-like picture of more than 256 colours: white stays white.
    TSurfacePtr s = TSurface::Create(64, 64, 24, true);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* px = s->ScanLine(y) + 3 * x;
            // Outside this block no channel exceeds 63 * 4 = 252, so pure white comes from these
            // 64 pixels alone and has to survive among about 4,000 other colours.
            bool white = x < 8 && y < 8;
            px[0] = white ? 255 : uint8_t(x * 4);
            px[1] = white ? 255 : uint8_t(y * 4);
            px[2] = white ? 255 : uint8_t((x ^ y) * 4);
        }
    TSurfacePtr q = Quantize(*s);
    EXPECT_EQ(q->Palette().size(), 256u);
    EXPECT_EQ(q->GetPixelBGRA(2, 2), 0xFFFFFFu);
}

TEST(GfxGifCodec, BadData)
{
    const char* text = "GIF image is not valid";
    TSurfacePtr s = TSurface::Create(8, 8, 8, true);
    s->Palette().resize(4);
    TBytes good = EncodeGif(*s, -1);
    ExpectInvalid([&] { DecodeGif(good.data(), good.size() - 6); }, text, "truncated");
    TBytes lzw = good;
    lzw[lzw.size() - 6] ^= 0xFF;   // inside the image data
    lzw[lzw.size() - 5] ^= 0xFF;
    ExpectInvalid([&] { DecodeGif(lzw.data(), lzw.size()); }, text, "bad LZW");
    TBytes noTable = good;
    noTable[10] &= 0x7F;   // no global colour table, and the frame has none either
    ExpectInvalid([&] { DecodeGif(noTable.data(), noTable.size()); }, text, "no colour table");
    // An image descriptor of 16,000 x 16,000 with a few bytes of data.
    TBytes huge = good;
    size_t desc = 13 + 3 * 4;   // header, screen, colour table of 4 entries
    ASSERT_EQ(huge[desc], 0x2C);
    // Width and height are little-endian words at offsets 5 and 7 of the descriptor: 0x80, 0x3E
    // reads as 0x3E80 = 16,000.
    huge[desc + 5] = 0x80;
    huge[desc + 6] = 0x3E;
    huge[desc + 7] = 0x80;
    huge[desc + 8] = 0x3E;
    ExpectInvalid([&] { DecodeGif(huge.data(), huge.size()); }, text, "oversized");
    TBytes junk(100, 7);
    ExpectInvalid([&] { DecodeGif(junk.data(), junk.size()); }, text, "junk");
}

} // namespace
