// The catalogue's tables: sizes, cross-table consistency and the entries users notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Catalogue.h"

namespace {

// Checks the catalogue's tables against each other and against values written out here. Most tests
// walk CatalogueKeys and fetch two records for a key: the option presets, which give each combo a
// list and a default, and the profile settings, which give the conversion fields. The links
// between group position, group code, format position and key are tested as a round trip. This set
// of audio-only keys is the fixed reference for both the presets' flag and the lists they use.
const std::set<int> AudioOnlyKeys = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209,  210,
                                     211, 212, 708, 1202, 1203, 1505, 1506, 2008};

// A cell stores an index into PresetLists(), so a test that expects a particular list has to look
// up its name.
std::string_view ListName(const TPresetCell& Cell) { return PresetLists()[Cell.List].Name; }

// The expectation is not fatal: for an unknown key the failure is reported with the key, and the
// caller goes on with whatever the lookup left in s.
TProfileSettings Settings(int Key)
{
    TProfileSettings s;
    EXPECT_TRUE(GetProfileSettings(MainCatalogue, Key, s)) << Key;
    return s;
}

}  // namespace

TEST(CatalogueTables, CountsOfEveryTable)
{
    EXPECT_EQ(MainCatalogue.Groups.size(), 18u);
    EXPECT_EQ(CatalogueKeys().size(), 161u);
    EXPECT_EQ(PresetLists().size(), 53u);
    size_t formats = 0, presets = 0, settings = 0;
    // The loop runs over group codes, not group positions, which is why its bound is not the 18 of
    // the group count. A code with an empty list adds nothing.
    for (int code = 0; code < 20; ++code) formats += FormatList(code).size();
    for (int key : CatalogueKeys()) {
        TOptionPresets p;
        TProfileSettings s;
        // The lookups return true on success and true adds 1, so a sum of 161 means that no key
        // lacks an entry.
        presets += GetOptionPresets(MainCatalogue, key, p);
        settings += GetProfileSettings(MainCatalogue, key, s);
    }
    EXPECT_EQ(formats, 161u);
    EXPECT_EQ(presets, 161u);
    EXPECT_EQ(settings, 161u);
}

TEST(CatalogueTables, EveryGroupItemReachesItsFormats)
{
    std::set<int> reached;
    for (int g = 0; g < int(MainCatalogue.Groups.size()); ++g) {
        // A position is first turned into a code, because FormatList takes the code while
        // CatalogueKey and KeyPositions work with positions.
        int code = GroupCode(MainCatalogue, g);
        for (int f = 0; f < int(FormatList(code).size()); ++f) {
            int key = CatalogueKey(MainCatalogue, g, f);
            reached.insert(key);
            // Reset for each format, so that a lookup that writes nothing cannot pass with the
            // previous result.
            int gp = -1, fp = -1;
            ASSERT_TRUE(KeyPositions(MainCatalogue, key, gp, fp));
            EXPECT_EQ(gp, g);
            EXPECT_EQ(fp, f);
        }
    }
    // Equality works both ways: no key is out of the user's reach, and no position leads to a key
    // outside the catalogue. As each key also maps back to its own position, no two positions
    // share a key.
    EXPECT_EQ(reached, std::set<int>(CatalogueKeys().begin(), CatalogueKeys().end()));
}

TEST(CatalogueTables, AudioOnlyEntriesAreTheUsersOfTheNoVideoLists)
{
    // Two independent routes to the same set: the AudioOnly flag, and the four video combos all
    // pointing at their no-video lists.
    std::set<int> marked, noVideo;
    for (int key : CatalogueKeys()) {
        TOptionPresets p;
        ASSERT_TRUE(GetOptionPresets(MainCatalogue, key, p));
        if (p.AudioOnly) marked.insert(key);
        if (ListName(p.Cells[ocResolution]) == "RES03" && ListName(p.Cells[ocVideoBitrate]) == "VBR06" &&
            ListName(p.Cells[ocFrameRate]) == "FPS03" && ListName(p.Cells[ocAspect]) == "ASP03")
            noVideo.insert(key);
        // Compares two truth values, so it also fails for a format with video whose list has a
        // single item.
        for (TOptionCombo c : {ocResolution, ocVideoBitrate, ocFrameRate, ocAspect})
            EXPECT_EQ(PresetLists()[p.Cells[c].List].Items.size() == 1, p.AudioOnly) << key;
        // Every audio-only format carries no video, and only they do.
        EXPECT_EQ(Settings(key).DisableVideo, p.AudioOnly) << key;
    }
    EXPECT_EQ(marked, AudioOnlyKeys);
    EXPECT_EQ(noVideo, AudioOnlyKeys);
}

TEST(CatalogueTables, DefaultsLieInsideTheirListsAndListsFitTheirCombos)
{
    for (int key : CatalogueKeys()) {
        TOptionPresets p;
        ASSERT_TRUE(GetOptionPresets(MainCatalogue, key, p));
        // The order must follow TOptionCombo, since the combo's number indexes both this array and
        // the cells.
        static constexpr std::string_view Prefix[OptionComboCount] = {"RES", "VBR", "ABR", "ASP", "FPS", "ASR"};
        for (int c = 0; c < OptionComboCount; ++c) {
            const TPresetList& list = PresetLists()[p.Cells[c].List];
            EXPECT_EQ(list.Name.substr(0, 3), Prefix[c]) << key;
            // A default is an index into its list, from 0 to size - 1. Together the two checks
            // also rule out an empty list, for which no default could pass.
            EXPECT_GE(p.Cells[c].Default, 0) << key;
            EXPECT_LT(p.Cells[c].Default, int(list.Items.size())) << key;
        }
    }
}

TEST(CatalogueTables, ListsKeepTheirRepeatsAndOrder)
{
    // These lists hold 1920*1200 twice in a row. Defaults are stored as indices, so dropping the
    // repeat would shift every later item and make defaults behind it point at the wrong one.
    for (std::string_view name : {"RES01", "RES04", "RES13"}) {
        auto it = std::find_if(PresetLists().begin(), PresetLists().end(),
                               [&](const TPresetList& l) { return l.Name == name; });
        ASSERT_NE(it, PresetLists().end());
        auto items = it->Items;
        auto first = std::find(items.begin(), items.end(), "1920*1200");
        ASSERT_NE(first, items.end()) << name;
        EXPECT_EQ(*(first + 1), "1920*1200") << name;
    }
    EXPECT_EQ(PresetLists()[0].Items.size(), 28u);
    EXPECT_EQ(PresetLists()[0].Items[25], "1920*1200");
}

TEST(CatalogueTables, MirroredGroupsShareTheirCells)
{
    // Pairs keys with the same offset, for example 708 with 2008, which are both in AudioOnlyKeys.
    // Only the presets are compared, not the profile settings.
    for (int i = 0; i < 14; ++i) {
        TOptionPresets a, b;
        ASSERT_TRUE(GetOptionPresets(MainCatalogue, 700 + i, a));
        ASSERT_TRUE(GetOptionPresets(MainCatalogue, 2000 + i, b));
        for (int c = 0; c < OptionComboCount; ++c) {
            EXPECT_EQ(a.Cells[c].List, b.Cells[c].List);
            EXPECT_EQ(a.Cells[c].Default, b.Cells[c].Default);
        }
        EXPECT_EQ(a.AudioOnly, b.AudioOnly);
    }
}

TEST(CatalogueTables, CaptionsKeepTheirSpacing)
{
    // The captions are compared literally, with the two spaces after the hyphen.
    EXPECT_EQ(FormatCaption(700), "3GPP -  第三代合作项目-3GP视频+AMR音频(*.3gp)");
    EXPECT_EQ(FormatCaption(1302), "rOde MPEG-4视频格式 XviD编码 (*.mp4)");
    EXPECT_EQ(FormatCaption(2004), "Android手机3GP视频+AMR音频(*.3gp)");
    // Two keys with one caption: 909 is among the keys whose entry has another extension than the
    // caption, 907 is not. The caption therefore cannot identify a format.
    EXPECT_EQ(FormatCaption(907), FormatCaption(909));
    // A key without a caption gives an empty text, not an error.
    EXPECT_EQ(FormatCaption(115), "");
}

TEST(CatalogueTables, CaptionExtensionAgreesWithTheMapButForThreeKeys)
{
    std::set<int> differing;
    for (int key : CatalogueKeys())
        if (FormatExtension(FormatCaption(key)) != Settings(key).OutputExt) differing.insert(key);
    // The exact set is pinned, so both a new disagreement and the end of an old one fail here. The
    // output name tests rely on these three keys.
    EXPECT_EQ(differing, (std::set<int>{901, 906, 909}));
}

TEST(CatalogueTables, EntriesUsersNotice)
{
    struct TCase {
        int Key;
        std::string_view OutputExt, FileExt, VideoCodec, VideoTag, FrameSize, FrameRate;
        int VideoBitrate;
        std::string_view AudioCodec;
        int AudioBitrate;
        std::string_view Channels, SampleRate, Aspect, Target, Norm;
    };
    // OutputExt names the file, while FileExt is a separate field that may differ (206: .ra and
    // .rm) or be blank (111, 114). Entries with a target type leave codecs, size and rate blank
    // and carry -1000 as both bitrates; -1 is what a bitrate shows when its cell is blank.
    const TCase cases[] = {
        {100, ".avi", ".avi", "mpeg4", "XVID", "", "25", 816000, "libmp3lame", 128000, "2", "44100", "", "", ""},
        {109, ".3gp", ".3gp", "mpeg4", "", "176*144", "12", 128000, "libfaac", 12000, "1", "8000", "4:3", "", ""},
        {111, ".mpg", "", "", "", "", "", -1000, "", -1000, "", "", "", "dvd", "PAL"},
        {114, ".rm", "", "rv20", "", "320*240", "", -1, "", -1, "", "", "", "", ""},
        {206, ".ra", ".rm", "", "", "", "", -1, "", 128000, "2", "48000", "", "", ""},
        {306, ".wmv", ".asf", "wmv2", "", "1280*720", "25", 1600000, "wmav2", 128000, "2", "48000", "", "", ""},
        {408, ".mp4", ".mp4", "libxvid", "", "640*480", "25", 7680000, "libfaac", 128000, "2", "48000", "", "", ""},
        {409, ".mp4", ".mp4", "libx264", "", "640*480", "25", 1200000, "libfaac", 128000, "2", "48000", "", "", ""},
        {502, ".mp4", ".mp4", "mpeg4", "", "640*480", "25", 600000, "libfaac", 128000, "2", "48000", "16:9", "", ""},
        {1203, ".swf", "", "", "", "", "", -1, "libmp3lame", 128000, "2", "22050", "", "", ""},
        {1305, ".mp4", ".mp4", "mpeg4", "DX50", "640*480", "25", 1200000, "libfaac", 128000, "2", "24000", "", "", ""},
        {1410, ".mpg", "", "", "", "", "", -1000, "", -1000, "", "", "", "vcd", "PAL"},
    };
    for (const TCase& c : cases) {
        TProfileSettings s = Settings(c.Key);
        EXPECT_EQ(s.OutputExt, c.OutputExt) << c.Key;
        EXPECT_EQ(s.FileExt, c.FileExt) << c.Key;
        EXPECT_EQ(s.VideoCodec, c.VideoCodec) << c.Key;
        EXPECT_EQ(s.VideoTag, c.VideoTag) << c.Key;
        EXPECT_EQ(s.FrameSize, c.FrameSize) << c.Key;
        EXPECT_EQ(s.FrameRate, c.FrameRate) << c.Key;
        EXPECT_EQ(s.VideoBitrate, c.VideoBitrate) << c.Key;
        EXPECT_EQ(s.AudioCodec, c.AudioCodec) << c.Key;
        EXPECT_EQ(s.AudioBitrate, c.AudioBitrate) << c.Key;
        EXPECT_EQ(s.AudioChannels, c.Channels) << c.Key;
        EXPECT_EQ(s.AudioSampleRate, c.SampleRate) << c.Key;
        EXPECT_EQ(s.FrameAspectRatio, c.Aspect) << c.Key;
        EXPECT_EQ(s.TargetType, c.Target) << c.Key;
        EXPECT_EQ(s.NormType, c.Norm) << c.Key;
        EXPECT_EQ(s.AudioVolume, "256") << c.Key;
    }
    // A blank bitrate cell leaves the field alone; an entry without video assigns no video field.
    EXPECT_FALSE(Settings(114).Assigns(sfVideoBitrate));
    EXPECT_FALSE(Settings(114).Assigns(sfAudioBitrate));
    EXPECT_TRUE(Settings(114).Assigns(sfVideoCodec));
    EXPECT_FALSE(Settings(200).Assigns(sfVideoCodec));
    EXPECT_TRUE(Settings(200).Assigns(sfFileExt));
    EXPECT_FALSE(Settings(1202).Assigns(sfFileExt));
    EXPECT_TRUE(Settings(100).Assigns(sfVideoFilters));
}
