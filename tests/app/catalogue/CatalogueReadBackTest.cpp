// The read-back of the option combos and the option handlers' value rule.
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "CatalogueFakes.h"
#include "Exceptions.h"

namespace {

TCurrentFileSettings Apply(TOptionCombo Combo, std::string_view Text, TOptionRule Rule = orReadBack)
{
    TCurrentFileSettings s;
    // A marker value: texts that are not recognised must leave it standing, while recognised ones
    // overwrite it, even with an empty ratio.
    s.Video_FrameAspectRatio = "old";
    ApplyOptionText(Combo, Text, Rule, s);
    return s;
}

}  // namespace

TEST(CatalogueReadBack, TextsOfEveryCombo)
{
    // Keeping the source's resolution and having no video are both stored as an empty size.
    EXPECT_EQ(Apply(ocResolution, "保持原分辨率").Video_FrameSize, "");
    EXPECT_EQ(Apply(ocResolution, "该格式无视频").Video_FrameSize, "");
    EXPECT_EQ(Apply(ocResolution, "1920*1200").Video_FrameSize, "1920*1200");
    EXPECT_EQ(Apply(ocFrameRate, "保持原帧速率").Video_FrameRate, "");
    EXPECT_EQ(Apply(ocFrameRate, "无视频").Video_FrameRate, "");
    EXPECT_EQ(Apply(ocFrameRate, "29.97").Video_FrameRate, "29.97");
    EXPECT_EQ(Apply(ocFrameRate, "1").Video_FrameRate, "1");
    EXPECT_EQ(Apply(ocSampleRate, "44100").Video_AudioSampleRate, "44100");
    // Two kinds of result have to be told apart: an empty ratio was written by the call, while
    // "old" means the field was not touched.
    const std::pair<std::string_view, std::string_view> aspects[] = {
        {"保持原视频模式", ""},        {"普通视频4:3模式", "4:3"},     {"宽屏视频16:9模式", "16:9"},
        {"宽屏视频37:20模式", "37:20"}, {"宽屏视频47:20模式", "47:20"}, {"无视频", ""},
        {"宽屏视频", "old"},            {"", "old"},
    };
    for (const auto& [text, ratio] : aspects) EXPECT_EQ(Apply(ocAspect, text).Video_FrameAspectRatio, ratio) << text;
}

TEST(CatalogueReadBack, Bitrates)
{
    // The number is scaled by 1000, so "816 kbps" becomes 816000. Spaces around the text or a
    // missing space before the unit make no difference, and the no-video text gives -1000.
    const std::pair<std::string_view, int> video[] = {
        {"816 kbps", 816000}, {"8 kbps", 8000}, {"无视频", -1000}, {" 2000 kbps ", 2000000}, {"2000kbps", 2000000}};
    for (const auto& [text, value] : video) EXPECT_EQ(Apply(ocVideoBitrate, text).Video_VideoBitrate, value) << text;
    // Audio bitrates may have decimals: 4.75 * 1000 is stored as 4750. The automatic setting gives
    // -1000, like the no-video text above.
    const std::pair<std::string_view, int> audio[] = {
        {"128 kbps", 128000}, {"4.75 kbps", 4750}, {"5.15 kbps", 5150}, {"5.9 kbps", 5900},   {"6.7 kbps", 6700},
        {"7.4 kbps", 7400},   {"7.95 kbps", 7950}, {"10.2 kbps", 10200}, {"12.2 kbps", 12200}, {"自动音频比特率", -1000}};
    for (const auto& [text, value] : audio) EXPECT_EQ(Apply(ocAudioBitrate, text).Video_AudioBitrate, value) << text;
}

TEST(CatalogueReadBack, BadBitratesRaiseTheConversionErrorAndKeepTheField)
{
    struct TCase {
        TOptionCombo Combo;
        std::string_view Text, Message;
    };
    // Text without a number in front of the unit fails with an empty quoted value. Video rates
    // take no decimals, and 3000000 * 1000 is beyond the 32-bit limit of 2147483647. For audio,
    // 0.0001 * 1000 leaves 0.1, which is no integer. An empty message marks a text that must not
    // raise.
    const TCase cases[] = {
        {ocVideoBitrate, "abc", "'' is not a valid integer value"},
        {ocVideoBitrate, "kbps", "'' is not a valid integer value"},
        {ocVideoBitrate, "x kbps", "'x' is not a valid integer value"},
        {ocVideoBitrate, "4.75 kbps", "'4.75' is not a valid integer value"},
        {ocVideoBitrate, "3000000 kbps", "'3000000000' is not a valid integer value"},
        {ocAudioBitrate, "0.0001 kbps", "'0.1' is not a valid integer value"},
        {ocAudioBitrate, "12 kbps kbps", ""},
    };
    for (const TCase& c : cases) {
        TCurrentFileSettings s;
        // Two different values that are not defaults, so a write to either field before the
        // exception would show.
        s.Video_VideoBitrate = 5;
        s.Video_AudioBitrate = 6;
        if (c.Message.empty()) {
            EXPECT_NO_THROW(ApplyOptionText(c.Combo, c.Text, orReadBack, s)) << c.Text;
            // Skips the checks below, because a successful call may change the field.
            continue;
        }
        try {
            ApplyOptionText(c.Combo, c.Text, orReadBack, s);
            // Reached when no exception was raised, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.Text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message) << c.Text;
        }
        EXPECT_EQ(s.Video_VideoBitrate, 5);
        EXPECT_EQ(s.Video_AudioBitrate, 6);
    }
}

TEST(CatalogueReadBack, ReadsInItsOrderAndStopsAtTheFirstError)
{
    // Texts are set directly and the item lists stay empty: the read-back works from the shown
    // text, not from a selected item.
    TFakeOptionCombos combos;
    combos[ocResolution].Text = "320*240";
    combos[ocFrameRate].Text = "25.00";
    combos[ocVideoBitrate].Text = "abc";
    combos[ocSampleRate].Text = "44100";
    combos[ocAudioBitrate].Text = "128 kbps";
    combos[ocAspect].Text = "普通视频4:3模式";
    TCurrentFileSettings s;
    // Resolution and frame rate are read before the video bitrate, whose text fails here. There is
    // no rollback, so the record is left half updated, with the defaults -1 and empty text in the
    // remaining fields.
    EXPECT_THROW(ReadBackOptions(combos.All(), s), EConvertError);
    EXPECT_EQ(s.Video_FrameSize, "320*240");  // before the error
    EXPECT_EQ(s.Video_FrameRate, "25.00");
    EXPECT_EQ(s.Video_VideoBitrate, -1);      // after it
    EXPECT_EQ(s.Video_AudioSampleRate, "");
    EXPECT_EQ(s.Video_AudioBitrate, -1);
    EXPECT_EQ(s.Video_FrameAspectRatio, "");

    // With the bad text replaced, a second read-back into the same record fills in the fields the
    // first one did not reach.
    combos[ocVideoBitrate].Text = "无视频";
    ReadBackOptions(combos.All(), s);
    EXPECT_EQ(s.Video_VideoBitrate, -1000);
    EXPECT_EQ(s.Video_AudioSampleRate, "44100");
    EXPECT_EQ(s.Video_AudioBitrate, 128000);
    EXPECT_EQ(s.Video_FrameAspectRatio, "4:3");
}

TEST(CatalogueReadBack, HandlerRuleAndColumns)
{
    // The two rules differ for the automatic sample rate: the read-back stores "AUTO", the handler
    // an empty text. The automatic audio bitrate is -1000 under the handler rule too.
    EXPECT_EQ(Apply(ocSampleRate, "自动音频采样率", orReadBack).Video_AudioSampleRate, "AUTO");
    EXPECT_EQ(Apply(ocSampleRate, "自动音频采样率", orHandler).Video_AudioSampleRate, "");
    EXPECT_EQ(Apply(ocAudioBitrate, "自动音频比特率", orHandler).Video_AudioBitrate, -1000);

    TCurrentFileSettings s = Apply(ocAudioBitrate, "5.15 kbps", orHandler);
    EXPECT_EQ(OptionColumn(ocAudioBitrate), 19);
    // The column shows the stored value in bits per second, not the text of the combo: "5.15 kbps"
    // appears as 5150.
    EXPECT_EQ(OptionColumnText(ocAudioBitrate, s), "5150");
    s = Apply(ocVideoBitrate, "无视频", orHandler);
    EXPECT_EQ(OptionColumn(ocVideoBitrate), 17);
    EXPECT_EQ(OptionColumnText(ocVideoBitrate, s), "-1000");
    // Together with 17 and 19 above, the six options occupy columns 16 to 21 without a gap.
    const std::pair<TOptionCombo, int> columns[] = {{ocResolution, 16}, {ocAspect, 21}, {ocFrameRate, 18}, {ocSampleRate, 20}};
    for (auto [combo, column] : columns) EXPECT_EQ(OptionColumn(combo), column);
}
