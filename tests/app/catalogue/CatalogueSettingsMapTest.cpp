// The reset, the settings map and the unique output name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "Catalogue.h"

namespace fs = std::filesystem;

namespace {

// Checks how one catalogue entry becomes the settings of a job: the reset, the field map and the
// choice of a free output name. Most tests go through Map, which turns a key into group and format
// positions and passes them to ApplyProfileSettings with a folder, an overwrite flag and a query
// for names already taken. Collisions on disk are staged by touching files in the scratch folder,
// collisions with other jobs by the Taken set. Tests that need no folder of their own use plain
// TEST.
class CatalogueSettingsMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the X's, so this must be a writable array; a
        // pointer to the literal would not do.
        char pattern[] = "/tmp/catalogue-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = Root = pattern;
    }
    // The scratch folder as made: a test may point Dir below it.
    void TearDown() override { fs::remove_all(Root); }

    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next line runs.
    void Touch(const std::string& Name) { std::ofstream(Dir + "/" + Name) << "x"; }

    // Starts from fresh settings on each call, so no result leaks into the next one. A test about
    // leftovers has to call ApplyProfileSettings itself with one settings object.
    TCurrentFileSettings Map(int Key, const std::string& Input = "/clips/holiday.2014.avi", bool Overwrite = false,
                             std::set<std::string> Taken = {}, bool NameAsShown = false)
    {
        // -1 is a position ApplyProfileSettings refuses, so a lookup that fails and leaves these
        // alone fails the second expectation too.
        int g = -1, f = -1;
        EXPECT_TRUE(KeyPositions(MainCatalogue, Key, g, f)) << Key;
        TCurrentFileSettings s;
        s.Video_AddFileName = Input;
        // The query captures the set by value and so does not depend on the parameter. It receives
        // a bare file name without the folder, and needs a std::string because this set cannot be
        // searched by string_view.
        TOutputNameContext context{Dir, Overwrite, [Taken](std::string_view name) {
                                       return Taken.count(std::string(name)) > 0;
                                   }};
        EXPECT_TRUE(ApplyProfileSettings(MainCatalogue, g, f, context, s, NameAsShown));
        return s;
    }

    std::string Dir, Root;
};

}  // namespace

TEST(CatalogueReset, ClearsEveryFieldButTheInputName)
{
    TCurrentFileSettings s;
    // Every value set here differs from its default, so a field the reset skips shows up below.
    s.Video_OutPutFileName = s.Video_FileExt = s.Video_AudioChannels = s.Video_AudioSampleRate = "x";
    s.Video_FrameSize = s.Video_FrameRate = s.Video_NormType = s.Video_VideoFilters = s.Video_AudioVolume = "x";
    s.Video_FrameAspectRatio = s.Video_VideoCodec = s.Video_AudioCodec = s.Video_CopyTimestamp = "x";
    s.Video_FileFormat = s.Video_TargetType = s.Video_VideoTag = "x";
    s.Video_VideoBitrate = s.Video_AudioBitrate = s.Video_TimeStart = s.Video_TimeLength = 7;
    s.Video_DisableVideo = true;
    s.Video_AddFileName = "/in/a.avi";
    ResetCurrentFileSettings(s);
    TCurrentFileSettings fresh;
    fresh.Video_AddFileName = "/in/a.avi";
    // The row columns cover fourteen of the fields. Output name, volume, filters, timestamp, file
    // format and the two times are not among them and are checked one by one.
    EXPECT_EQ(SettingsToRowColumns(s), SettingsToRowColumns(fresh));
    EXPECT_EQ(s.Video_AudioVolume, "256");
    EXPECT_EQ(s.Video_VideoBitrate, -1);
    EXPECT_EQ(s.Video_AudioBitrate, -1);
    EXPECT_EQ(s.Video_TimeStart, -1);
    EXPECT_EQ(s.Video_TimeLength, -1);
    for (const std::string* f : {&s.Video_OutPutFileName, &s.Video_VideoFilters, &s.Video_CopyTimestamp, &s.Video_FileFormat})
        EXPECT_EQ(*f, "");
    EXPECT_EQ(s.Video_AddFileName, "/in/a.avi");
}

TEST_F(CatalogueSettingsMap, FillsTheFieldsAndTheRowColumns)
{
    TCurrentFileSettings s = Map(100);
    EXPECT_EQ(s.Video_OutPutFileName, Dir + "/holiday.2014.avi");
    // Column order: video codec, audio codec, channels, tag, file extension, frame size, video
    // bitrate, frame rate, audio bitrate, sample rate, aspect, no-video flag, target, norm.
    EXPECT_EQ(SettingsToRowColumns(s), (TRowColumns{"mpeg4", "libmp3lame", "2", "XVID", ".avi", "", "816000", "25",
                                                    "128000", "44100", "", "False", "", ""}));
    EXPECT_EQ(s.Video_AudioVolume, "256");

    s = Map(200);  // audio only
    EXPECT_EQ(SettingsToRowColumns(s), (TRowColumns{"", "libmp3lame", "2", "", ".mp3", "", "-1", "", "128000", "48000",
                                                    "", "True", "", ""}));
    s = Map(113);
    EXPECT_EQ(SettingsToRowColumns(s), (TRowColumns{"", "", "", "", "", "", "-1000", "", "-1000", "", "", "False",
                                                    "vcd", "PAL"}));
    // Only the last extension of the input is replaced, so ".2014" stays. The new one comes from
    // the entry's OutputExt, which is set here although the file extension column is blank.
    EXPECT_EQ(s.Video_OutPutFileName, Dir + "/holiday.2014.mpg");
    s = Map(409);
    EXPECT_EQ(s.Video_OutPutFileName, Dir + "/holiday.2014.mp4");
    EXPECT_EQ(s.Video_VideoCodec, "libx264");
    s = Map(206);
    EXPECT_EQ(s.Video_OutPutFileName, Dir + "/holiday.2014.ra");
    EXPECT_EQ(s.Video_FileExt, ".rm");
}

TEST_F(CatalogueSettingsMap, ARunLeavesNoTraceOfThePreviousFormat)
{
    // One settings object passes through two formats. Key 114 has blank cells for audio codec, tag
    // and both bitrates; without the reset inside ApplyProfileSettings, libmp3lame, XVID, 816000
    // and 128000 would survive from key 100.
    int g = -1, f = -1;
    ASSERT_TRUE(KeyPositions(MainCatalogue, 100, g, f));
    TCurrentFileSettings s;
    s.Video_AddFileName = "/clips/a.avi";
    TOutputNameContext context{Dir, false, {}};
    ApplyProfileSettings(MainCatalogue, g, f, context, s);
    ASSERT_TRUE(KeyPositions(MainCatalogue, 114, g, f));
    ApplyProfileSettings(MainCatalogue, g, f, context, s);
    EXPECT_EQ(s.Video_AudioCodec, "");
    EXPECT_EQ(s.Video_VideoTag, "");
    EXPECT_EQ(s.Video_VideoBitrate, -1);
    EXPECT_EQ(s.Video_AudioBitrate, -1);
    EXPECT_EQ(s.Video_FrameSize, "320*240");
}

TEST_F(CatalogueSettingsMap, OutputNames)
{
    struct TCase {
        std::string Input;
        std::vector<std::string> Existing;
        bool Overwrite;
        std::set<std::string> Taken;
        std::string Expected;
    };
    // The suffix goes before the new extension and counts from _1 to the first free name, so a gap
    // is filled: with the plain name and _2 present, _1 is chosen. A folder of the same name is no
    // obstacle, and a leading dot does not start an extension. Overwrite ignores files on disk but
    // not names taken by other jobs. In the last case the plain name is taken by a job and _1 is
    // on disk, which leaves _2.
    const TCase cases[] = {
        {"/clips/holiday.2014.avi", {}, false, {}, "holiday.2014.mp4"},
        {"/clips/holiday.2014.avi", {"holiday.2014.mp4"}, false, {}, "holiday.2014_1.mp4"},
        {"/clips/holiday.2014.avi", {"holiday.2014.mp4", "holiday.2014_1.mp4"}, false, {}, "holiday.2014_2.mp4"},
        {"/clips/holiday.2014.avi", {"holiday.2014.mp4", "holiday.2014_2.mp4"}, false, {}, "holiday.2014_1.mp4"},
        {"/clips/holiday.2014.avi", {"holiday.2014.mp4"}, true, {}, "holiday.2014.mp4"},
        {"/clips/holiday.2014.avi", {"holiday.2014.mp4/"}, false, {}, "holiday.2014.mp4"},
        {"/clips/holiday", {}, false, {}, "holiday.mp4"},
        {"/clips/.hidden", {}, false, {}, ".hidden.mp4"},
        {"/a:b/c:d.avi", {}, false, {}, "c:d.mp4"},
        {"/clips/-x \"q\" 视频.avi", {}, false, {}, "-x \"q\" 视频.mp4"},
        {"/clips/holiday.avi", {}, false, {"holiday.mp4"}, "holiday_1.mp4"},
        {"/clips/holiday.avi", {}, true, {"holiday.mp4", "holiday_1.mp4"}, "holiday_2.mp4"},
        {"/clips/holiday.avi", {"holiday_1.mp4"}, false, {"holiday.mp4"}, "holiday_2.mp4"},
    };
    for (const TCase& c : cases) {
        // A trailing slash in a case's name asks for a folder instead of a file.
        for (const std::string& name : c.Existing) {
            if (name.back() == '/')
                fs::create_directory(Dir + "/" + name);
            else
                Touch(name);
        }
        EXPECT_EQ(Map(1300, c.Input, c.Overwrite, c.Taken).Video_OutPutFileName, Dir + "/" + c.Expected) << c.Input;
        // The cases share one folder, so leftovers would number the names of the next case.
        for (const auto& entry : fs::directory_iterator(Dir)) fs::remove_all(entry.path());
    }
}

TEST_F(CatalogueSettingsMap, AnAddedJobsNameTakesTheShownFormatsExtension)
{
    // The keys whose caption names another extension than their entry: the name as shown is the one made
    // unique, against the disk and the other jobs; a file of the entry's name is no obstacle to it.
    for (int key : {901, 906, 909}) {
        TProfileSettings entry;
        ASSERT_TRUE(GetProfileSettings(MainCatalogue, key, entry));
        const std::string shown = FormatExtension(FormatCaption(key)), own(entry.OutputExt);
        // If the two extensions were equal, the third case below would contradict itself: its
        // existing file would be the very name it expects.
        ASSERT_NE(shown, own) << key;
        struct TCase {
            std::vector<std::string> Existing;
            std::set<std::string> Taken;
            std::string Expected;
        };
        const TCase cases[] = {
            {{}, {}, "a" + shown},
            {{"a" + shown}, {}, "a_1" + shown},
            {{"a" + own}, {}, "a" + shown},
            {{"a_1" + shown}, {"a" + shown}, "a_2" + shown},
        };
        for (const TCase& c : cases) {
            for (const std::string& name : c.Existing)
                Touch(name);
            EXPECT_EQ(Map(key, "/clips/a.avi", false, c.Taken, true).Video_OutPutFileName, Dir + "/" + c.Expected)
                << key << " " << c.Expected;
            for (const auto& e : fs::directory_iterator(Dir))
                fs::remove_all(e.path());
        }
        // Without NameAsShown the same key falls back to the entry's own extension.
        EXPECT_EQ(Map(key, "/clips/a.avi").Video_OutPutFileName, Dir + "/a" + own) << key;
    }
}

TEST_F(CatalogueSettingsMap, InvalidUtf8AndAMissingFolderPassUnchanged)
{
    // The bytes 0xFF and 0xFE never occur in UTF-8; the name must be handled as plain bytes,
    // without conversion.
    EXPECT_EQ(Map(1300, std::string("/clips/\xff\xfe.avi")).Video_OutPutFileName, Dir + "/\xff\xfe.mp4");
    Dir += "/missing";
    EXPECT_EQ(Map(1300).Video_OutPutFileName, Dir + "/holiday.2014.mp4");
}

TEST_F(CatalogueSettingsMap, NoEntryAssignsNothingAndNamesTheFolderAlone)
{
    // Positions just outside the tables: formats -1, 15 and 100 of group 16, then group 18, where
    // the last is 17, and group -1. The first element names std::pair so that the type of the
    // braced ones can be deduced.
    for (auto [group, format] : {std::pair{16, -1}, {16, 15}, {16, 100}, {18, 0}, {-1, 0}}) {
        TCurrentFileSettings s;
        s.Video_AddFileName = "/clips/a.avi";
        // Stale values show that the reset runs even when no entry is found and the call returns
        // false.
        s.Video_VideoCodec = "stale";
        s.Video_DisableVideo = true;
        EXPECT_FALSE(ApplyProfileSettings(MainCatalogue, group, format, {Dir, false, {}}, s));
        EXPECT_EQ(s.Video_OutPutFileName, Dir + "/");
        EXPECT_EQ(s.Video_VideoCodec, "");
        EXPECT_FALSE(s.Video_DisableVideo);
    }
}

TEST(CatalogueUniqueName, CountsPastEveryTakenName)
{
    int asked = 0;
    auto taken = [&](std::string_view name) {
        ++asked;
        // Only x_3.mp4 is free, so the names asked are x, x_1, x_2 and x_3: four calls, one for
        // each candidate.
        return name != "x_3.mp4";
    };
    EXPECT_EQ(MakeUniqueOutputName("/nowhere/x.mp4", false, taken), "/nowhere/x_3.mp4");
    EXPECT_EQ(asked, 4);
    // An empty query means that no other job holds a name.
    EXPECT_EQ(MakeUniqueOutputName("/nowhere/x.mp4", false, {}), "/nowhere/x.mp4");
}
