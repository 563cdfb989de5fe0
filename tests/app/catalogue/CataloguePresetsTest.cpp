// The format list and the option presets on recording combos.
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "CatalogueFakes.h"

namespace {

// A snapshot of what a combo shows, taken so that a test can check its parts after the call.
struct TShown {
    std::string Text;
    int Index;
    size_t Count;
    bool Enabled;
};

TShown Shown(TFakeOptionCombo& C) { return {C.Text, C.GetItemIndex(), C.Items.size(), C.Enabled}; }

}  // namespace

TEST(CatalogueFormatList, FillsTheGroupsFormatsAndSelectsTheFirst)
{
    TEventLog log;
    TFakeOfficeCombo combo(&log);
    FillFormatList(MainCatalogue, 16, combo);  // "视频格式", 15 formats
    // Fatal because items 0 and 14 are indexed below.
    ASSERT_EQ(combo.Items.size(), 15u);
    // The expected sequence has 21 events: clear and refresh, 15 adds, then refresh, index, click
    // and change. The selection comes after the last add, so its handlers find the complete list.
    std::vector<std::string> expected = {"clear", "refresh"};
    expected.insert(expected.end(), 15, "add");
    expected.insert(expected.end(), {"refresh", "index 0", "click", "change"});
    EXPECT_EQ(log, expected);
    EXPECT_EQ(combo.Items[0].Caption, "AVI - 音频视频交错格式(*.avi)");
    EXPECT_EQ(combo.Items[14].Caption, "RM - REAL视频格式(*.rm)");
    for (size_t i = 0; i < combo.Items.size(); ++i) {
        // The image index alternates between 0 and 1 down the list.
        EXPECT_EQ(combo.Items[i].ImageIndex, int(i % 2));
        // Main catalogue items carry their text in the caption and leave the title empty, unlike
        // the legacy items, which use both.
        EXPECT_EQ(combo.Items[i].Title, "");
    }
}

TEST(CatalogueFormatList, AGroupWithoutCodeLeavesTheComboEmptyButStillSelects)
{
    TEventLog log;
    TFakeOfficeCombo combo(&log);
    // Position 18 yields no formats. The events are those of a normal fill without the adds, so
    // the click and change handlers still run, on an empty list.
    FillFormatList(MainCatalogue, 18, combo);
    EXPECT_TRUE(combo.Items.empty());
    EXPECT_EQ(log, (TEventLog{"clear", "refresh", "refresh", "index 0", "click", "change"}));
}

TEST(CataloguePresets, AudioOnlyFormatFillsInOrderAndDisablesTheVideoCombos)
{
    TEventLog log;
    TFakeOptionCombos combos(&log);
    TCurrentFileSettings settings;
    // Set to true beforehand, so that the false checked below must come from the call.
    settings.Video_DisableVideo = true;
    EXPECT_EQ(ApplyOptionPresets(MainCatalogue, 17, 0, combos.All(), settings), 200);
    EXPECT_FALSE(settings.Video_DisableVideo);
    // The order has three stages: the combos are cleared and enabled by number, then filled as 1,
    // 2, 9, 3, 10, 4, and finally the four video combos are disabled. Enabling first removes the
    // state left by an earlier format.
    const TEventLog expected = {
        "1 clear", "2 clear", "3 clear", "4 clear", "9 clear", "10 clear",
        "1 enable", "2 enable", "3 enable", "4 enable", "9 enable", "10 enable",
        "1 index 0", "1 change \"该格式无视频\"", "2 index 0", "2 change \"无视频\"",
        "9 index 0", "9 change \"无视频\"", "3 index 10", "3 change \"128 kbps\"",
        "10 index 4", "10 change \"44100\"", "4 index 0", "4 change \"无视频\"",
        "1 disable", "2 disable", "4 disable", "9 disable"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(combos[ocAudioBitrate].Items.size(), 17u);
    EXPECT_EQ(combos[ocSampleRate].Items.size(), 6u);
    // The code holds two digits per combo, in the order 1, 2, 3, 4, 9, 10. Audio bitrate position
    // 10 is the third pair and sample rate position 4 the last, which gives 00 00 10 00 00 04.
    EXPECT_EQ(PresetCodeOfCombos(combos.All()), "000010000004");
}

TEST(CataloguePresets, DefaultsOfSomeFormats)
{
    struct TCase {
        int Group, Format, Key;
        std::array<std::string_view, 6> Texts;  // fill order
        std::string_view Code;
    };
    // Texts are in fill order but the code goes by combo number, so the two do not line up.
    // Positions refer to the format's own list: "128 kbps" is at 2 for key 1300 but at 10 for key
    // 200.
    const TCase cases[] = {
        {0, 0, 1300, {"640*480", "1200 kbps", "30.00", "128 kbps", "32000", "保持原视频模式"}, "000502000502"},
        {5, 8, 708, {"该格式无视频", "无视频", "无视频", "7.4 kbps", "8000", "无视频"}, "000004000000"},
        {2, 11, 411, {"640*272", "768 kbps", "25.00", "128 kbps", "48000", "宽屏视频16:9模式"}, "090302020703"},
        {3, 8, 2008, {"该格式无视频", "无视频", "无视频", "7.4 kbps", "8000", "无视频"}, "000004000000"},
    };
    for (const TCase& c : cases) {
        TFakeOptionCombos combos;
        TCurrentFileSettings settings;
        EXPECT_EQ(ApplyOptionPresets(MainCatalogue, c.Group, c.Format, combos.All(), settings), c.Key);
        for (int i = 0; i < OptionComboCount; ++i)
            EXPECT_EQ(combos[PresetFillOrder[i]].Text, c.Texts[i]) << c.Key << " " << i;
        EXPECT_EQ(PresetCodeOfCombos(combos.All()), c.Code) << c.Key;
    }
    TFakeOptionCombos combos;
    TCurrentFileSettings settings;
    ApplyOptionPresets(MainCatalogue, 5, 8, combos.All(), settings);
    // The default "7.4 kbps" is at position 4 of this list, counted from 0, which is the 04 in the
    // code of key 708.
    EXPECT_EQ(combos[ocAudioBitrate].Items,
              (std::vector<std::string>{"4.75 kbps", "5.15 kbps", "5.9 kbps", "6.7 kbps", "7.4 kbps", "7.95 kbps",
                                        "10.2 kbps", "12.2 kbps"}));
    EXPECT_EQ(combos[ocSampleRate].Items, (std::vector<std::string>{"8000"}));
}

TEST(CataloguePresets, HandlersRunOnlyForChangedTextsWhileLaterCombosStillHoldTheirOldState)
{
    TFakeOptionCombos combos;
    TCurrentFileSettings settings;
    // Runs before the handlers are attached, so the changes of this first fill are not recorded.
    ApplyOptionPresets(MainCatalogue, 16, 0, combos.All(), settings);  // 100
    // Seen from the frame-rate handler: the combos after it in the fill order are still empty.
    std::vector<std::string> runs;
    std::vector<size_t> laterCounts;
    for (int c = 0; c < OptionComboCount; ++c) {
        TOptionCombo combo = TOptionCombo(c);
        // The combo is captured by value because the loop variable is gone when the handler runs.
        // The vectors are captured by reference and outlive the calls below.
        combos[combo].OnChange = [&, combo] {
            runs.push_back(std::string(OptionComboNames[combo]));
            if (combo == ocFrameRate) laterCounts = {combos[ocAudioBitrate].Items.size(), combos[ocSampleRate].Items.size(),
                                                     combos[ocAspect].Items.size()};
        };
    }
    // Clearing a list does not clear the shown text, so a combo that gets the same text again
    // counts as unchanged and its handler stays silent.
    ApplyOptionPresets(MainCatalogue, 16, 1, combos.All(), settings);  // 101: only the video bitrate text differs
    EXPECT_EQ(runs, (std::vector<std::string>{"bsSkinComboBox2"}));
    runs.clear();
    ApplyOptionPresets(MainCatalogue, 16, 4, combos.All(), settings);  // 104: bitrate and frame rate differ
    EXPECT_EQ(runs, (std::vector<std::string>{"bsSkinComboBox2", "bsSkinComboBox9"}));
    // Three zeros also prove that the frame rate handler ran, since the vector would otherwise
    // still be empty.
    EXPECT_EQ(laterCounts, (std::vector<size_t>{0, 0, 0}));
}

TEST(CataloguePresets, AVideoFormatAfterAnAudioOnlyOneEnablesEverything)
{
    TFakeOptionCombos combos;
    TCurrentFileSettings settings;
    // Leaves the resolution, video bitrate, frame rate and aspect combos disabled, which the next
    // call has to undo.
    ApplyOptionPresets(MainCatalogue, 17, 0, combos.All(), settings);
    ApplyOptionPresets(MainCatalogue, 16, 0, combos.All(), settings);
    for (int c = 0; c < OptionComboCount; ++c) EXPECT_TRUE(combos[TOptionCombo(c)].Enabled) << c;
}

TEST(CataloguePresets, NoEntryLeavesSixEmptyEnabledCombosWithTheirTexts)
{
    // Format 15 is the first past the group's 15. Format 100 would add up to 100 + 100 = 200, the
    // key of another group's entry, and must still count as no entry. The last two pairs name
    // groups without formats.
    for (auto [group, format] : {std::pair{16, -1}, {16, 15}, {16, 100}, {18, 0}, {-1, 0}}) {
        TFakeOptionCombos combos;
        TCurrentFileSettings settings;
        // Starts from an audio-only format, so there are texts to keep and disabled combos to
        // enable again.
        ApplyOptionPresets(MainCatalogue, 17, 0, combos.All(), settings);
        settings.Video_DisableVideo = true;
        ApplyOptionPresets(MainCatalogue, group, format, combos.All(), settings);
        EXPECT_FALSE(settings.Video_DisableVideo);
        EXPECT_EQ(combos[ocAudioBitrate].Text, "128 kbps");
        for (int c = 0; c < OptionComboCount; ++c) {
            TShown s = Shown(combos[TOptionCombo(c)]);
            EXPECT_EQ(s.Count, 0u);
            EXPECT_TRUE(s.Enabled);
        }
        // The read-back then stores the texts shown before.
        ReadBackOptions(combos.All(), settings);
        EXPECT_EQ(settings.Video_AudioBitrate, 128000);
        // The video bitrate combo still shows the audio-only text "无视频", which reads back as
        // -1000.
        EXPECT_EQ(settings.Video_VideoBitrate, -1000);
    }
}
