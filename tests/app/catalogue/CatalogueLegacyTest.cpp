// The legacy settings dialog's catalogue: its groups and described format items, its option presets and
// its settings map without reset, each against the main catalogue it is made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Catalogue.h"
#include "CatalogueFakes.h"

namespace fs = std::filesystem;

namespace {

// The format items the legacy format list gives a group position.
std::vector<TFakeOfficeCombo::TItem> LegacyItems(int GroupPos, int* SelectedIndex = nullptr)
{
    // The fake reports its events to this log, which nothing here reads. Both are local, so the
    // items are returned as a copy that outlives the combo.
    TEventLog log;
    TFakeOfficeCombo combo(&log);
    FillFormatList(LegacyCatalogue, GroupPos, combo);
    // The index is read after the fill because FillFormatList makes the selection itself. A null
    // pointer means the caller has no interest in it.
    if (SelectedIndex) *SelectedIndex = combo.GetItemIndex();
    return combo.Items;
}

// The six combos after the option presets of a key (shown text, position, item count, enabled).
std::string PresetsShown(const TCatalogueVariant& Variant, int GroupPos, int FormatPos, int* Key = nullptr)
{
    // Combos and settings are new on each call, so no text, item or enabled state carries over
    // from a format shown earlier.
    TFakeOptionCombos combos;
    TCurrentFileSettings settings;
    int key = ApplyOptionPresets(Variant, GroupPos, FormatPos, combos.All(), settings);
    if (Key) *Key = key;
    std::string shown;
    // The state becomes one comparable string in fill order. An audio bitrate combo showing the
    // last of six items gives "bsSkinComboBox3=12 kbps@5/6; ", and a disabled combo has " off"
    // before the semicolon.
    for (TOptionCombo c : PresetFillOrder) {
        const TFakeOptionCombo& combo = combos[c];
        shown += std::string(OptionComboNames[c]) + "=" + combo.Text + "@" + std::to_string(combo.GetItemIndex()) +
                 "/" + std::to_string(combo.Items.size()) + (combo.Enabled ? "" : " off") + "; ";
    }
    return shown;
}

}  // namespace

TEST(CatalogueLegacy, TwelveGroupsWhosePositionsAreTheirGroupCodes)
{
    // The order is that of the group positions, so index 0 belongs to keys 100 and up, and index
    // 11 to keys 1200 and up.
    const char* captions[] = {"常用视频", "常用音频", "HD视频",  "iPod视频", "iPhone视频", "PSP视频",
                              "3GP视频",  "APPLE视频", "XboX视频", "PMP视频",  "MP4视频",    "Flash视频"};
    // Format counts by group position. They add up to the 109 checked at the end, which is also
    // the number of entries the settings map test expects.
    const size_t counts[] = {15, 13, 10, 14, 6, 5, 14, 5, 10, 8, 5, 4};
    // Fatal on purpose: the loop below indexes twelve groups and would read past the end of a
    // shorter list.
    ASSERT_EQ(LegacyCatalogue.Groups.size(), 12u);
    size_t total = 0;
    for (int g = 0; g < 12; ++g) {
        EXPECT_EQ(LegacyCatalogue.Groups[g].Caption, captions[g]);
        EXPECT_EQ(GroupCode(LegacyCatalogue, g), g);
        // A key is the group code plus one, times 100, plus the format position. Group 6 with
        // format 3 gives 7 * 100 + 3 = 703.
        EXPECT_EQ(CatalogueKey(LegacyCatalogue, g, 3), (g + 1) * 100 + 3);
        EXPECT_EQ(LegacyItems(g).size(), counts[g]) << g;
        total += counts[g];
    }
    EXPECT_EQ(total, 109u);
}

TEST(CatalogueLegacy, ItemsCarryTitleDescriptionAndPicture)
{
    struct TCase {
        int Key;
        const char* Title;
        const char* Caption;
        int ImageIndex;
    };
    // Texts are compared exactly, so a trailing space counts, as in the titles of 202 and 211.
    const TCase cases[] = {
        {100, "AVI - 音频视频交错格式(*.avi)", "AVI最常用的视频格式,语音和影像同步组合在一起的文件格式", 0},
        {202, "WAV - 波形音频格式(*.wav) ", "WAV为微软公司开发的波形声音文件格式", 2},
        {211, "ALAC-Apple Lossless无损音频格式(*.alac) ",
         "ALAC是流行的Apple Lossless无损音频格,ALAC是一种无损压缩音频技术,具有完美的CD音质", 11},
        {303, "高清MPEG-4视频格式(*.mp4)", "高清MPEG-4视频格式)", 21},
        {502, "iPhone MPEG-4视频宽屏(*.mp4)", "为iPhone优化的MPEG-4视频预置方案.(宽屏)", 20},
        {702, "3GPP2 -  第三代合作项目2-3G2视频+AMR音频(*.3g2))",
         "第三代合作伙伴项目2-3GPP2制定的多媒体格式，手机视频格式.(AMR音频)", 21},
        {804, "Apple TV MPEG-4高压缩视频480P(640X480)(*.mp4)", "为Apple TV优化的MPEG-4视频预置方案.(640X480高压缩)", 26},
        {1007, "iRiver PMP-100视频(*.avi)", "为iRiver PMP-100优化的MPEG-4视频预置方案", 21},
        {1203, "SWF动画视频FLASH动画音频格式(*.swf)", "最常用的FLASH动画视频预置方案，动画格式为SWF文件(音频格式)", 25},
    };
    for (const TCase& c : cases) {
        // This undoes the key formula: 1203 / 100 - 1 is group 11 and 1203 % 100 is format 3.
        auto items = LegacyItems(c.Key / 100 - 1);
        // The bounds-checked at() throws if the group has become too short, which fails the test
        // instead of reading a missing item.
        const auto& item = items.at(c.Key % 100);
        EXPECT_EQ(item.Title, c.Title) << c.Key;
        EXPECT_EQ(item.Caption, c.Caption) << c.Key;
        EXPECT_EQ(item.ImageIndex, c.ImageIndex) << c.Key;
    }
}

TEST(CatalogueLegacy, TitlesAreTheMainCaptionsButAtThreeKeys)
{
    // Keys are gathered and compared once at the end, so a missing difference fails as well as an
    // unexpected one. The loops run upwards, which gives the ascending order the expected list
    // relies on.
    std::vector<int> differing;
    for (int g = 0; g < 12; ++g) {
        auto items = LegacyItems(g);
        for (int f = 0; f < int(items.size()); ++f) {
            int key = (g + 1) * 100 + f;
            EXPECT_FALSE(items[f].Caption.empty()) << key;
            // FormatCaption takes the key alone, without a catalogue, and serves as the reference
            // text for the legacy title.
            if (items[f].Title != FormatCaption(key)) differing.push_back(key);
        }
    }
    EXPECT_EQ(differing, (std::vector<int>{202, 211, 702}));
}

TEST(CatalogueLegacy, AGroupOutsideTheTwelveListsNothingAndStillSelects)
{
    // One position below the range, the first one past it, and 17, which is a real group in the
    // main catalogue but not in this one.
    for (int g : {-1, 12, 17}) {
        // Starts at -2 because -1 is what an unselected combo reports in this test. The expected 0
        // therefore has to come from the fill.
        int selected = -2;
        EXPECT_TRUE(LegacyItems(g, &selected).empty()) << g;
        EXPECT_EQ(selected, 0) << g;
        // No entry means no text, no selection and no items. The missing " off" shows that the
        // combos are still enabled.
        EXPECT_EQ(PresetsShown(LegacyCatalogue, g, 0),
                  "bsSkinComboBox1=@-1/0; bsSkinComboBox2=@-1/0; bsSkinComboBox9=@-1/0; bsSkinComboBox3=@-1/0; "
                  "bsSkinComboBox10=@-1/0; bsSkinComboBox4=@-1/0; ")
            << g;
    }
}

TEST(CatalogueLegacy, PresetsAreTheMainOnesButTheAmrAudioBitrates)
{
    // The legacy audio bitrate combo for these keys, written as text@position/count: the sixth of
    // six items is selected.
    const std::map<int, const char*> audio = {{700, "12 kbps@5/6"}, {702, "12 kbps@5/6"}, {704, "12 kbps@5/6"}};
    for (int g = 0; g < 12; ++g) {
        // FormatList is given the legacy position directly. That works because the positions equal
        // the group codes, as the first test checks.
        for (int f = 0; f < int(FormatList(g).size()); ++f) {
            int key = (g + 1) * 100 + f, mainGroup = -1, mainFormat = -1, legacyKey = -1;
            // The two catalogues order their groups differently, so the key has to be turned into
            // main positions. Key 708, for example, is group 6 here but group 5 in the main
            // catalogue.
            ASSERT_TRUE(KeyPositions(MainCatalogue, key, mainGroup, mainFormat));
            std::string legacy = PresetsShown(LegacyCatalogue, g, f, &legacyKey);
            std::string main = PresetsShown(MainCatalogue, mainGroup, mainFormat);
            EXPECT_EQ(legacyKey, key);
            auto it = audio.find(key);
            if (it == audio.end()) {
                EXPECT_EQ(legacy, main) << key;
                continue;
            }
            // The closing semicolon belongs to the search text, so a count of 6 cannot match the
            // beginning of a longer number such as 60.
            EXPECT_NE(legacy.find(std::string("bsSkinComboBox3=") + it->second + ";"), std::string::npos) << legacy;
            // The other five combos follow the main entry.
            auto withoutAudio = [](std::string s) {
                size_t at = s.find("bsSkinComboBox3=");
                // Removes the combo's part including its "; " separator, hence the + 2. What is
                // left of both strings can then be compared as a whole.
                return s.erase(at, s.find("; ", at) + 2 - at);
            };
            EXPECT_EQ(withoutAudio(legacy), withoutAudio(main)) << key;
        }
    }
    // 708, the group's audio-only format, keeps the main list of AMR bitrates.
    EXPECT_NE(PresetsShown(LegacyCatalogue, 6, 8).find("bsSkinComboBox3=7.4 kbps@4/8;"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------
// Settings map

namespace {

// Each test gets its own temporary folder and one settings record. Successive Map calls write into
// that same record, which is how the tests see values carry over.
class CatalogueLegacyMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array is needed because mkdtemp replaces the X characters in place. The
        // result is the real folder name.
        char pattern[] = "/tmp/catalogue-legacy-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
        // Output names are built from this source: its base name "clip" plus the extension of the
        // format.
        Settings.Video_AddFileName = "/clips/clip.mov";
    }
    // Also deletes the files a test has created in the folder to provoke numbering.
    void TearDown() override { fs::remove_all(Dir); }

    bool Map(int Key, bool Overwrite = false)
    {
        TOutputNameContext context{Dir, Overwrite, {}};
        // Splits the key into legacy positions, so 211 becomes group 1, format 11. The return
        // value tells the test whether an entry was applied.
        return ApplyProfileSettings(LegacyCatalogue, Key / 100 - 1, Key % 100, context, Settings);
    }

    std::string Dir;
    TCurrentFileSettings Settings;
};

}  // namespace

TEST_F(CatalogueLegacyMap, EntriesAreTheMainOnesButTenFields)
{
    // field -> value per key, as the legacy dialog's map writes them where the main one differs.
    const std::map<std::pair<int, TSettingsField>, std::string> deltas = {
        {{211, sfFileExt}, ".alac"},       {{211, sfAudioCodec}, "alac"},    {{700, sfVideoCodec}, "h263"},
        {{700, sfAudioCodec}, "libamr_nb"}, {{700, sfAudioBitrate}, "12000"}, {{702, sfOutputExt}, ".3gp"},
        {{702, sfFileExt}, ".3gp"},         {{702, sfAudioCodec}, "libamr_nb"}, {{702, sfAudioBitrate}, "12000"},
        {{704, sfAudioCodec}, "libamr_nb"},
    };
    // Turns an entry into a map of strings so that texts, numbers and flags can be compared in one
    // loop. A field that is not listed here is not compared, so a new delta for it would have no
    // effect until it is added.
    auto fields = [](const TProfileSettings& e) {
        std::map<TSettingsField, std::string> f = {
            {sfOutputExt, std::string(e.OutputExt)},   {sfFileExt, std::string(e.FileExt)},
            {sfVideoCodec, std::string(e.VideoCodec)}, {sfAudioCodec, std::string(e.AudioCodec)},
            {sfAudioBitrate, std::to_string(e.AudioBitrate)}, {sfVideoTag, std::string(e.VideoTag)},
            {sfFrameSize, std::string(e.FrameSize)},   {sfVideoBitrate, std::to_string(e.VideoBitrate)},
            {sfDisableVideo, e.DisableVideo ? "1" : "0"}, {sfTargetType, std::string(e.TargetType)},
        };
        return f;
    };
    int entries = 0;
    for (int g = 0; g < 12; ++g) {
        for (int f = 0; f < int(FormatList(g).size()); ++f) {
            int key = (g + 1) * 100 + f;
            TProfileSettings legacy, main;
            ASSERT_TRUE(GetProfileSettings(LegacyCatalogue, key, legacy)) << key;
            ASSERT_TRUE(GetProfileSettings(MainCatalogue, key, main)) << key;
            ++entries;
            // The Unassigned part has no deltas: it must agree for every key, even where the
            // values differ.
            EXPECT_EQ(legacy.Unassigned, main.Unassigned) << key;
            auto l = fields(legacy), m = fields(main);
            for (const auto& [field, value] : m) {
                auto delta = deltas.find({key, field});
                // A delta replaces the main value for exactly one key and field. For 704 the audio
                // codec has one, while its audio bitrate has none and must equal the main entry's.
                EXPECT_EQ(l[field], delta == deltas.end() ? value : delta->second) << key << " field " << int(field);
            }
        }
    }
    // Guards against loops that run over too few formats and pass without comparing much.
    EXPECT_EQ(entries, 109);
}

TEST_F(CatalogueLegacyMap, WithoutResetAFieldTheEntryLeavesAloneKeepsItsValue)
{
    // The video entry comes first, to leave codec, tag and bitrate values that the next call could
    // disturb.
    ASSERT_TRUE(Map(100));
    EXPECT_EQ(Settings.Video_VideoCodec, "mpeg4");
    EXPECT_EQ(Settings.Video_VideoTag, "XVID");
    EXPECT_EQ(Settings.Video_VideoBitrate, 816000);
    EXPECT_FALSE(Settings.Video_DisableVideo);
    // The audio entry goes into the same record. It sets the audio codec, the disable flag and the
    // output name, while the three video values from 100 remain.
    ASSERT_TRUE(Map(200));
    EXPECT_EQ(Settings.Video_VideoCodec, "mpeg4");
    EXPECT_EQ(Settings.Video_VideoTag, "XVID");
    EXPECT_EQ(Settings.Video_VideoBitrate, 816000);
    EXPECT_EQ(Settings.Video_AudioCodec, "libmp3lame");
    EXPECT_TRUE(Settings.Video_DisableVideo);
    EXPECT_EQ(Settings.Video_OutPutFileName, Dir + "/clip.mp3");
}

TEST_F(CatalogueLegacyMap, TheVariantsFormats)
{
    struct TCase {
        int Key;
        const char* Name;
        const char* FileExt;
        const char* VideoCodec;
        const char* AudioCodec;
        int AudioBitrate;
    };
    // The output name and the file extension field are separate values: 211 writes clip.m4a but
    // stores ".alac".
    const TCase cases[] = {
        {211, "clip.m4a", ".alac", "", "alac", 128000},
        {700, "clip.3gp", ".3gp", "h263", "libamr_nb", 12000},
        {702, "clip.3gp", ".3gp", "mpeg4", "libamr_nb", 12000},
        {704, "clip.3gp", ".3gp", "mpeg4", "libamr_nb", 10200},
        {409, "clip.mp4", ".mp4", "libx264", "libfaac", 128000},
    };
    for (const TCase& c : cases) {
        // The reset is done by hand because the legacy map does none. Without it, a value left by
        // the previous case could pass for one this entry sets.
        Settings = {};
        // The reset has also cleared the source name, from which the output name is made.
        Settings.Video_AddFileName = "/clips/clip.mov";
        ASSERT_TRUE(Map(c.Key)) << c.Key;
        EXPECT_EQ(Settings.Video_OutPutFileName, Dir + "/" + c.Name) << c.Key;
        EXPECT_EQ(Settings.Video_FileExt, c.FileExt) << c.Key;
        EXPECT_EQ(Settings.Video_VideoCodec, c.VideoCodec) << c.Key;
        EXPECT_EQ(Settings.Video_AudioCodec, c.AudioCodec) << c.Key;
        EXPECT_EQ(Settings.Video_AudioBitrate, c.AudioBitrate) << c.Key;
    }
}

TEST_F(CatalogueLegacyMap, AnExistingOutputIsNumberedUnlessOverwriting)
{
    // The folder is still empty, so the plain name is free.
    Map(100);
    EXPECT_EQ(Settings.Video_OutPutFileName, Dir + "/clip.avi");
    // The stream is a temporary that closes at the end of the statement, so the file is on disk
    // before the next Map call looks for it.
    std::ofstream(Dir + "/clip.avi") << "x";
    std::ofstream(Dir + "/clip_1.avi") << "x";
    // Both clip.avi and clip_1.avi are taken now, so the number has to go on to 2.
    Map(100);
    EXPECT_EQ(Settings.Video_OutPutFileName, Dir + "/clip_2.avi");
    // With overwriting on, the existing files no longer matter. The name is built from the source
    // again, not from the clip_2.avi stored just before.
    Map(100, true);
    EXPECT_EQ(Settings.Video_OutPutFileName, Dir + "/clip.avi");
}
