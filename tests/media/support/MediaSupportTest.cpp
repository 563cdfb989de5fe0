// Time and error texts, frame durations, whole-file reads, codec descriptions and media type names.
#include "FFUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>

namespace {

TEST(MediaSupport, DurationToText)
{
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

TEST(MediaSupport, FrameDuration)
{
    EXPECT_EQ(FrameDuration({30000, 1001}), 33366);
    EXPECT_EQ(FrameDuration({25, 1}), 40000);
    EXPECT_EQ(FrameDuration({0, 1}), 40000);
    EXPECT_EQ(FrameDuration({25, 0}), 40000);
}

TEST(MediaSupport, LibErrorTextMapsTheEngineTextsBySymbol)
{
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

TEST(MediaSupport, MediaTypeName)
{
    const char* expected[] = {"Unknown", "Video", "Audio", "Data", "Subtitle", "Attachment", "Unknown"};
    for (int type = -1; type <= 5; ++type)
        EXPECT_EQ(MediaTypeName(type), expected[type + 1]) << type;
}

TEST(MediaSupport, ReadWholeFileCountsTheTerminatingZero)
{
    const std::string name = std::string(TEST_BINARY_DIR) + "/read_whole_file.txt";
    std::ofstream(name, std::ios::binary) << "abc";
    std::string buffer;
    int size = 0;
    ASSERT_EQ(ReadWholeFile(name, buffer, size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(buffer, std::string("abc\0", 4));
    std::remove(name.c_str());
    EXPECT_EQ(ReadWholeFile(name, buffer, size), -1);
}

}  // namespace
