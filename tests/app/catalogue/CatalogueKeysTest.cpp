// Keys of the catalogue and of a job row: GroupCode, CatalogueKey, CategoryCode, PresetCode, FormatExtension.
#include <gtest/gtest.h>

#include "Catalogue.h"

// Pins down the codes that name a catalogue entry, its options and its file type, against expected
// values written out by hand and by round trips. Group positions are turned into group codes and
// keys, category codes are decoded back to a group and a format, and preset codes are encoded,
// decoded and rewritten field by field. Bad input is part of the checks: unknown positions give -1
// and malformed codes are refused.
TEST(CatalogueKeys, GroupPositionsGiveTheirCodesAndKeys)
{
    const int codes[18] = {12, 4, 3, 19, 5, 6, 7, 8, 9, 2, 10, 11, 13, 14, 15, 16, 0, 1};
    for (int g = 0; g < 18; ++g) EXPECT_EQ(GroupCode(MainCatalogue, g), codes[g]) << g;
    EXPECT_EQ(GroupCode(MainCatalogue, -1), -1);
    EXPECT_EQ(GroupCode(MainCatalogue, 18), -1);
    // The key is (group code + 1) * 100 + format. Position 16 has code 0 and gives 100; position 3
    // has code 19 and with format 1 gives 2001.
    EXPECT_EQ(CatalogueKey(MainCatalogue, 16, 0), 100);
    EXPECT_EQ(CatalogueKey(MainCatalogue, 0, 0), 1300);
    EXPECT_EQ(CatalogueKey(MainCatalogue, 3, 1), 2001);
    EXPECT_EQ(CatalogueKey(MainCatalogue, 17, -1), 199);
    EXPECT_EQ(CatalogueKey(MainCatalogue, 18, 0), -1);
    // Built from the position, not the group code: position 3 with format 1 gives (3 + 1) * 100 +
    // 1 = 401.
    EXPECT_EQ(CategoryCode(3, 1), "401");
    EXPECT_EQ(CategoryCode(0, 0), "100");
}

TEST(CatalogueKeys, CategoryCodeDecoding)
{
    struct TCase {
        std::string_view Code;
        bool Ok;
        int Group, Format;
    };
    // "1812" splits into 18 - 1 = group 17 and format 12. "1813" is one format too far, "1900"
    // would be group 18, and the longest number does not fit in 64 bits.
    const TCase cases[] = {
        {"100", true, 0, 0},   {"1100", true, 10, 0}, {"1812", true, 17, 12}, {"401", true, 3, 1},
        {"1899", false, 0, 0}, {"1813", false, 0, 0}, {"1900", false, 0, 0},  {"99", false, 0, 0},
        {"", false, 0, 0},     {"abc", false, 0, 0},  {"-100", false, 0, 0},  {" 100", false, 0, 0},
        {"100x", false, 0, 0}, {"$64", false, 0, 0},  {"99999999999999999999", false, 0, 0},
    };
    for (const TCase& c : cases) {
        // No expected result is -7, so a refused code that still wrote to the group shows up
        // below.
        int g = -7, f = -7;
        EXPECT_EQ(DecodeCategoryCode(MainCatalogue, c.Code, g, f), c.Ok) << c.Code;
        if (c.Ok) {
            EXPECT_EQ(g, c.Group) << c.Code;
            EXPECT_EQ(f, c.Format) << c.Code;
        } else {
            EXPECT_EQ(g, -7) << c.Code;
        }
    }
}

TEST(CatalogueKeys, PresetCodeRoundTripsForEveryKeyAndPosition)
{
    for (int key : CatalogueKeys()) {
        TOptionPresets p;
        ASSERT_TRUE(GetOptionPresets(MainCatalogue, key, p));
        for (int c = 0; c < OptionComboCount; ++c) {
            int size = int(PresetLists()[p.Cells[c].List].Items.size());
            for (int i = 0; i < size; ++i) {
                TPresetPositions positions{};
                for (int d = 0; d < OptionComboCount; ++d) positions[d] = p.Cells[d].Default;
                // One combo runs through its whole list while the others stay at their defaults,
                // so a failure points to a single field.
                positions[c] = i;
                std::string code = EncodePresetCode(positions);
                ASSERT_EQ(code.size(), 12u);
                TPresetPositions decoded{};
                ASSERT_TRUE(DecodePresetCode(MainCatalogue, key, code, decoded)) << key << " " << code;
                EXPECT_EQ(decoded, positions) << key;
            }
            TPresetPositions outside{};
            // One past the last item: a list of 5 has positions 0 to 4, so 5 must be refused.
            outside[c] = size;
            TPresetPositions decoded{};
            EXPECT_FALSE(DecodePresetCode(MainCatalogue, key, EncodePresetCode(outside), decoded)) << key;
        }
    }
}

TEST(CatalogueKeys, PresetCodeFieldsAndRewrites)
{
    EXPECT_EQ(EncodePresetCode({0, 0, 10, 0, 0, 4}), "000010000004");
    // Each position takes two digits, held within 0 to 99: -1 becomes 00 and 100 becomes 99.
    EXPECT_EQ(EncodePresetCode({-1, 3, 12, 99, 100, 5}), "000312990005");
    // Only the named field changes: resolution is the first pair, frame rate the fifth and sample
    // rate the sixth. A position of -1 gives the code back unchanged.
    EXPECT_EQ(RewritePresetCode("000502000502", ocResolution, 12), "120502000502");
    EXPECT_EQ(RewritePresetCode("000502000502", ocSampleRate, 3), "000502000503");
    EXPECT_EQ(RewritePresetCode("000502000502", ocAspect, -1), "000502000502");
    EXPECT_EQ(RewritePresetCode("000502000502", ocFrameRate, 7), "000502000702");
    TPresetPositions p{};
    // One digit short, one too many, a letter, a sign and a leading space: only exactly twelve
    // digits pass.
    for (std::string_view bad : {"", "00050200050", "0005020005020", "00050200050a", "-00502000502", " 00502000502"})
        EXPECT_FALSE(DecodePresetCode(bad, p)) << bad;
    ASSERT_TRUE(DecodePresetCode("100900000504", p));
    EXPECT_EQ(p, (TPresetPositions{10, 9, 0, 0, 5, 4}));
    // The code itself is well formed, so the refusal has to come from the key.
    EXPECT_FALSE(DecodePresetCode(MainCatalogue, 409 + 5, "000000000000", p));  // no such key
}

TEST(CatalogueKeys, FormatExtensionOfCaptions)
{
    // The extension is what follows the asterisk inside the brackets. The space after the ALAC
    // caption must not get into it, and it need not be ASCII.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"RM - REAL视频格式(*.rm)", ".rm"},        {"AIFF - 音频交换文件格式(*.aiff)", ".aiff"},
        {"3GP - 视频格式(*.3gp)", ".3gp"},          {"FLAC-音频格式(*.flac)", ".flac"},
        {"RA - RealAudio音频格式(*.ra)", ".ra"},    {"MP4 - MPEG-4视频格式(*.mp4)", ".mp4"},
        {"ALAC-Apple Lossless无损音频格式(*.alac) ", ".alac"},       {"Xbox360 MCE HD MPEG-2视频(*.mpeg)", ".mpeg"},
        {"视频(*.中文字)", ".中文字"},                  {"", ""},
    };
    for (const auto& [caption, ext] : cases) EXPECT_EQ(FormatExtension(caption), ext) << caption;
}
