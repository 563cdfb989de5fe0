// Time and error texts, frame durations, whole-file reads, codec descriptions, media type names and the
// shape pictures show in.
#include "FFUtils.h"
#include "FFmpegLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

namespace {

// The libraries are loaded before each test. A failed load is a fatal failure in SetUp, so
// GoogleTest skips the test body instead of calling functions that were not loaded.
class MediaSupport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FFLoader.Load(ProbeLibraries)) << FFLoader.LastErrMsg(); }
};

TEST_F(MediaSupport, DurationToText)
{
    // The values are microseconds. 3723456789 is 3723 whole seconds, or 1 h 2 min 3 s, with 456789
    // left over, which is cut to 456 ms. The lowest 64-bit value marks an unknown duration and
    // gives "N/A" instead of a negative time.
    const struct {
        int64_t Value;
        const char* Text;
    } cases[] = {
        {0, "00:00:00.000"},
        {3723456789, "01:02:03.456"},          // milliseconds cut, not rounded
        {int64_t(25) * 3600 * 1000000, "25:00:00.000"}, // hours not wrapped at 24
        {999, "00:00:00.000"},
        {5000000, "00:00:05.000"},
        {std::numeric_limits<int64_t>::min(), "N/A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationToText(c.Value), c.Text) << c.Value;
}

// The one rule of the player and the live preview: width * num / (height * den), square samples where the
// sample aspect is no positive ratio; shown at the stored height.
TEST_F(MediaSupport, PicturesShowWithTheirSampleAspectApplied)
{
    // For the first case the aspect is 720 * 64 / (576 * 45) = 16 / 9, and the shown width is 576
    // * 16 / 9 = 1024. The height is left as stored; only the width changes.
    struct TCase {
        int Width, Height;
        AVRational SampleAspect;
        double Aspect;
        TSize Shown;
    };
    for (const TCase& c :
         {TCase{720, 576, {64, 45}, 16.0 / 9, {1024, 576}}, // a 16:9 DVD
          TCase{720, 576, {16, 15}, 4.0 / 3, {768, 576}},   // a 4:3 DVD
          TCase{176, 144, {16, 11}, 16.0 / 9, {256, 144}},  // 16:9 in a 3GP size
          TCase{176, 144, {81, 176}, 9.0 / 16, {81, 144}},  // 9:16 in a 3GP size
          TCase{176, 144, {12, 11}, 4.0 / 3, {192, 144}}, TCase{320, 240, {0, 1}, 4.0 / 3, {320, 240}}, // unset
          TCase{320, 240, {1, 0}, 4.0 / 3, {320, 240}},                                                 // not a ratio
          TCase{320, 240, {-4, 3}, 4.0 / 3, {320, 240}}, TCase{4000, 2, {1, 4000}, 0.5, {1, 2}}, // one pixel at least
          TCase{0, 0, {16, 15}, 16.0 / 15, {0, 0}}}) { // no size: the sample aspect
        // The loop runs many cases through the same two checks, so the trace names the size and
        // sample aspect of the one that failed.
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " at " +
                     std::to_string(c.SampleAspect.num) + ":" + std::to_string(c.SampleAspect.den));
        // With a size of 0 x 0 the formula would divide by zero. The expected result there is the
        // sample aspect alone, 16 / 15, while the shown size stays 0 x 0.
        EXPECT_DOUBLE_EQ(PictureDisplayAspect(c.SampleAspect, c.Width, c.Height), c.Aspect);
        EXPECT_EQ(PictureDisplaySize(c.SampleAspect, c.Width, c.Height), c.Shown);
    }
}

TEST_F(MediaSupport, FrameDuration)
{
    // One frame at 30000/1001 lasts 1000000 * 1001 / 30000 = 33366.67 microseconds, and the
    // fraction is dropped.
    EXPECT_EQ(FrameDuration({30000, 1001}), 33366);
    EXPECT_EQ(FrameDuration({25, 1}), 40000);
    // A zero numerator or denominator gives no usable rate; both fall back to 40000 microseconds,
    // the length of a frame at 25 per second.
    EXPECT_EQ(FrameDuration({0, 1}), 40000);
    EXPECT_EQ(FrameDuration({25, 0}), 40000);
}

TEST_F(MediaSupport, LibErrorTextMapsTheEngineTextsBySymbol)
{
    // The codes are written by symbol because errno numbers differ between platforms. Each
    // expected text carries the file name and a colon in front.
    const struct {
        int Code;
        const char* Text;
    } cases[] = {
        {AVERROR(EIO), "a.avi: I/O error"},
        {AVERROR(ENOENT), "a.avi: No such file or directory"},
        {AVERROR(ENOMEM), "a.avi: Not enough memory"},
        {AVERROR(EDOM), "a.avi: Number syntax expected in filename"},
        {AVERROR_INVALIDDATA, "a.avi: Invalid data found when processing input"},
        {AVERROR_EOF, "a.avi: End of file"},
        {AVERROR_DEMUXER_NOT_FOUND, "a.avi: Unknown format"},
        {AVERROR_PROTOCOL_NOT_FOUND, "a.avi: Unsupported network protocol"},
        {AVERROR_PATCHWELCOME, "a.avi: Not yet implemented in FFmpeg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibErrorText("a.avi", c.Code), c.Text) << c.Code;
}

TEST_F(MediaSupport, MediaTypeName)
{
    // The table is shifted by one so that type -1 lands on index 0. Type 5 lies one past the
    // attachments and must read "Unknown" as well, which covers both ends of the range.
    const char* expected[] = {"Unknown", "Video", "Audio", "Data", "Subtitle", "Attachment", "Unknown"};
    for (int type = -1; type <= 5; ++type)
        EXPECT_EQ(MediaTypeName(type), expected[type + 1]) << type;
}

TEST_F(MediaSupport, ReadWholeFileCountsTheTerminatingZero)
{
    const std::string name = std::string(TEST_BINARY_DIR) + "/read_whole_file.txt";
    std::ofstream(name, std::ios::binary) << "abc";
    std::string buffer;
    int size = 0;
    // Three bytes are written and four are reported, because the size includes the zero byte put
    // behind the text.
    ASSERT_EQ(ReadWholeFile(name, buffer, size), 0);
    EXPECT_EQ(size, 4);
    // The length is passed explicitly: built from the literal alone, the string would end before
    // the zero byte and the comparison would fail.
    EXPECT_EQ(buffer, std::string("abc\0", 4));
    // The file is removed before the second read, so the same name now tests the missing file,
    // which returns -1.
    std::remove(name.c_str());
    EXPECT_EQ(ReadWholeFile(name, buffer, size), -1);
}


TEST_F(MediaSupport, LibErrorTextTakesOtherTextsFromTheLibrary)
{
    EXPECT_EQ(LibErrorText("a.avi", -7), "a.avi: Argument list too long");
    EXPECT_EQ(LibErrorText("a.avi", AVERROR(EINVAL)), "a.avi: Invalid argument");
    EXPECT_EQ(LibErrorText("dir", AVERROR(EISDIR)), "dir: Is a directory");
    // No system or library error has this number, so the library's generic text with the number in
    // it is expected.
    EXPECT_EQ(LibErrorText("a.avi", -123456789), "a.avi: Error number -123456789 occurred");
}

TEST_F(MediaSupport, CodecDescription)
{
    EXPECT_EQ(CodecDescription(AV_CODEC_ID_H264, 0, false), "h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)");
    EXPECT_EQ(CodecDescription(AV_CODEC_ID_MPEG2TS, 0, false), "mpeg2ts");
    // MKTAG puts the first letter into the lowest byte, so 'X' (0x58) comes last in the
    // hexadecimal form: 0x44495658. Without a known codec the tag is shown as letters and number.
    EXPECT_EQ(CodecDescription(AV_CODEC_ID_NONE, MKTAG('X', 'V', 'I', 'D'), false), "XVID / 0x44495658");
    // A tag of 1 has no printable letters, so only the number is given, padded to at least four
    // digits.
    EXPECT_EQ(CodecDescription(AV_CODEC_ID_NONE, 1, false), "0x0001");
    EXPECT_EQ(CodecDescription(AV_CODEC_ID_NONE, 0xABCDE, true), "0xabcde");
}

// A picture of one colour in BGR24 rows of the given line size.
struct TTestPicture {
    // ALineSize is the distance between row starts in bytes and must be at least 3 * AWidth. Bytes
    // beyond the pixels stay zero. Picture points into Bytes, so a copy of this struct would still
    // refer to the buffer of the original.
    TTestPicture(int AWidth, int AHeight, int ALineSize, uint8_t AB, uint8_t AG, uint8_t AR)
        : Bytes(static_cast<size_t>(ALineSize) * AHeight, 0)
    {
        for (int y = 0; y < AHeight; ++y)
            for (int x = 0; x < AWidth; ++x) {
                uint8_t* p = &Bytes[static_cast<size_t>(y) * ALineSize + 3 * x];
                p[0] = AB, p[1] = AG, p[2] = AR;
            }
        Picture.data[0] = Bytes.data();
        Picture.linesize[0] = ALineSize;
    }
    std::vector<uint8_t> Bytes;
    TAVPicture Picture{};
};

// Compares every pixel in blue, green, red order and stops at the first one out of tolerance. The
// fatal checks return from this helper only; the calling test carries on after it.
void ExpectBitmapColour(TBitmap* ABitmap, int AWidth, int AHeight, uint8_t AB, uint8_t AG, uint8_t AR, int ATolerance)
{
    // The size is settled before the loops, so that rows and columns the bitmap does not have are
    // never read.
    ASSERT_EQ(ABitmap->Width(), AWidth);
    ASSERT_EQ(ABitmap->Height(), AHeight);
    for (int y = 0; y < AHeight; ++y)
        for (int x = 0; x < AWidth; ++x) {
            const uint8_t* p = ABitmap->ScanLine(y) + 3 * x;
            ASSERT_NEAR(p[0], AB, ATolerance) << x << "," << y;
            ASSERT_NEAR(p[1], AG, ATolerance) << x << "," << y;
            ASSERT_NEAR(p[2], AR, ATolerance) << x << "," << y;
        }
}

TEST_F(MediaSupport, FrameToBitmap)
{
    // One context serves all conversions below, so each step also tests that the bitmap and buffer
    // left by the previous one are reused or replaced correctly.
    TRGBConvertContext context;
    // The bitmap's own layout (even size, rows padded to 4 bytes) is copied directly.
    TTestPicture direct(6, 4, 20, 10, 20, 30);
    // Six pixels take 18 bytes, padded to 20, which is the line size given. The layouts match, so
    // no buffer may have been allocated afterwards.
    ASSERT_TRUE(FrameToBitmap(context, direct.Picture, AV_PIX_FMT_BGR24, 6, 4));
    EXPECT_EQ(context.RGBBuf, nullptr);
    EXPECT_EQ(context.Bitmap->PixelFormat(), pf24bit);
    ExpectBitmapColour(context.Bitmap, 6, 4, 10, 20, 30, 0);

    // Odd sizes and other row lengths go through the buffer and the scaler.
    TTestPicture odd(5, 3, 15, 40, 50, 60);
    // Five pixels take 15 bytes and the rows are not padded to 16, so the direct copy is not
    // possible. A tolerance of 1 allows for rounding in the scaler.
    ASSERT_TRUE(FrameToBitmap(context, odd.Picture, AV_PIX_FMT_BGR24, 5, 3));
    ASSERT_NE(context.RGBBuf, nullptr);
    ExpectBitmapColour(context.Bitmap, 5, 3, 40, 50, 60, 1);

    // A grey YUV picture; the buffer does not shrink for a smaller picture.
    std::vector<uint8_t> y(16 * 16, 128), u(8 * 8, 128), v(8 * 8, 128);
    // In YUV420P both colour planes have half the width and height, hence 8 x 8 for a 16 x 16
    // picture. Planes at 128 mean no colour.
    TAVPicture yuv{{y.data(), u.data(), v.data(), nullptr}, {16, 8, 8, 0}};
    ASSERT_TRUE(FrameToBitmap(context, yuv, AV_PIX_FMT_YUV420P, 16, 16));
    const int grown = context.RGBBufSize;
    // Brightness 128 in the limited video range becomes (128 - 16) * 255 / 219, about 130, so the
    // grey is checked with a tolerance of 4.
    ExpectBitmapColour(context.Bitmap, 16, 16, 128, 128, 128, 4);
    ASSERT_TRUE(FrameToBitmap(context, odd.Picture, AV_PIX_FMT_BGR24, 5, 3));
    EXPECT_EQ(context.RGBBufSize, grown);

    // An unusable pixel format is reported by the return value. The context must still be fit for
    // the reset that follows, which leaves both pointers null.
    EXPECT_FALSE(FrameToBitmap(context, odd.Picture, AV_PIX_FMT_NONE, 5, 3));
    ResetRGBConvertContext(context);
    EXPECT_EQ(context.Bitmap, nullptr);
    EXPECT_EQ(context.RGBBuf, nullptr);
}

}  // namespace
