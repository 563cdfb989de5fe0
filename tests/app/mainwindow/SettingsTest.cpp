// AppSettings: "option.ini" — where it lives, the readers' defaults and write-backs, failed writes.
#include "AppTestSupport.h"

#include "OptionIni.h"

namespace {

class AppSettings : public ::testing::Test {
protected:
    TAppEnvironment Env;
    std::vector<std::string> Log;
    TOptionIni Ini{[this](const std::string& line) { Log.push_back(line); }};
};

TEST_F(AppSettings, TheFileLivesInTheConfigFolderAndARelativeConfigHomeIsIgnored)
{
    EXPECT_EQ(OptionIniFileName(), Env.IniPath());
    EXPECT_EQ(DefaultOutputFolder(), Env.OutputFolder());
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(OptionIniFileName(), Env.Home + "/.config/澜岳视频软件/option.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(OptionIniFileName(), Env.Home + "/.config/澜岳视频软件/option.ini");
}

// The readers in the order of the program's start-up leave exactly this file behind.
TEST_F(AppSettings, FirstStartWritesTheDefaultsInOrder)
{
    ASSERT_FALSE(FileExists(Env.IniPath()));
    EXPECT_EQ(ReadOutputFolder(Ini), Env.OutputFolder());
    EXPECT_TRUE(DirectoryExists(Env.OutputFolder()));
    EXPECT_EQ(ReadSkinIndex(Ini), 0);
    TConversionOptions o = ReadConversionOptions(Ini);
    EXPECT_EQ(o.ThreadCountRow, 0);
    EXPECT_EQ(o.AfterDone, 0);
    EXPECT_EQ(o.ThreadPriority, 3);
    EXPECT_FALSE(o.Overwrite);
    EXPECT_FALSE(o.ShowPreview);
    EXPECT_EQ(ReadText(Env.IniPath()), "[OutPath]\nOutPath=" + Env.OutputFolder() +
                                           "\n\n[Skin]\nSetSkin=0\n\n[Options]\nThread_Count=0\nAfter_Done=0\n"
                                           "Thread_Priority=3\nOverwrite_File=1\nShow_Preview=0\n");
    EXPECT_TRUE(Log.empty());
}

TEST_F(AppSettings, OptionsWithoutAFileAreWrittenInTheWritersOrder)
{
    ReadConversionOptions(Ini);
    EXPECT_EQ(ReadText(Env.IniPath()),
              "[Options]\nThread_Count=0\nAfter_Done=0\nShow_Preview=0\nThread_Priority=3\nOverwrite_File=1\n");
}

// Each row: the stored value, what the reader takes and what the file holds afterwards.
TEST_F(AppSettings, UnknownValuesAreWrittenBackAsTheirDefaults)
{
    struct TCase {
        std::string Key, Stored;
        std::function<bool(const TConversionOptions&)> Taken;
        std::string After;
    };
    const std::vector<TCase> cases = {
        {"After_Done", "7", [](auto& o) { return o.AfterDone == 0; }, "0"},
        {"After_Done", "2", [](auto& o) { return o.AfterDone == 2; }, "2"},
        {"After_Done", "", [](auto& o) { return o.AfterDone == 0; }, "0"},
        {"Thread_Priority", "x", [](auto& o) { return o.ThreadPriority == 3; }, "3"},
        {"Thread_Priority", "0", [](auto& o) { return o.ThreadPriority == 0; }, "0"},
        {"Overwrite_File", "2", [](auto& o) { return !o.Overwrite; }, "1"},
        {"Overwrite_File", "0", [](auto& o) { return o.Overwrite; }, "0"},
        {"Show_Preview", "yes", [](auto& o) { return !o.ShowPreview; }, "0"},
        {"Show_Preview", "1", [](auto& o) { return o.ShowPreview; }, "1"},
        {"Thread_Count", "5", [](auto& o) { return o.ThreadCountRow == 4; }, "5"},
        {"Thread_Count", "19", [](auto& o) { return o.ThreadCountRow == 18; }, "19"},
        {"Thread_Count", "1", [](auto& o) { return o.ThreadCountRow == 0; }, "1"},
        {"Thread_Count", "0", [](auto& o) { return o.ThreadCountRow == 0; }, "0"},
        {"Thread_Count", "25", [](auto& o) { return o.ThreadCountRow == 0; }, "0"},
        {"Thread_Count", "05", [](auto& o) { return o.ThreadCountRow == 0; }, "0"},
        {"Thread_Count", "Error", [](auto& o) { return o.ThreadCountRow == 0; }, "0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key + "=" + c.Stored);
        WriteText(Env.IniPath(), "[Options]\nThread_Count=3\nAfter_Done=1\nThread_Priority=2\nOverwrite_File=0\n"
                                 "Show_Preview=1\n");
        TOptionIni(nullptr).Write("Options", c.Key, c.Stored);
        TConversionOptions o = ReadConversionOptions(Ini);
        EXPECT_TRUE(c.Taken(o));
        EXPECT_EQ(TOptionIni(nullptr).Read("Options", c.Key), c.After);
    }
}

TEST_F(AppSettings, SkinIndexTakesWholeNumbersOnly)
{
    const std::vector<std::pair<std::string, int>> cases = {{"0", 0}, {"1", 1}, {"5", 5}, {"-3", -3}};
    for (const auto& [stored, index] : cases) {
        WriteText(Env.IniPath(), "[Skin]\nSetSkin=" + stored + "\n");
        EXPECT_EQ(ReadSkinIndex(Ini), index);
        EXPECT_EQ(ReadText(Env.IniPath()), "[Skin]\nSetSkin=" + stored + "\n") << "nothing written back";
    }
    for (std::string stored : {"abc", "", "Error", "1.5"}) {
        WriteText(Env.IniPath(), "[Skin]\nSetSkin=" + stored + "\n");
        EXPECT_EQ(ReadSkinIndex(Ini), 0);
        EXPECT_EQ(ReadText(Env.IniPath()), "[Skin]\nSetSkin=0\n");
    }
    WriteSkinIndex(Ini, 7);
    EXPECT_EQ(ReadText(Env.IniPath()), "[Skin]\nSetSkin=7\n");
}

TEST_F(AppSettings, OutputFolderIsAbsoluteAndCreatedWhenMissing)
{
    const std::string kept = Env.Temp.Path + "/out/新 文件夹";
    WriteText(Env.IniPath(), "[OutPath]\nOutPath=" + kept + "\n");
    EXPECT_EQ(ReadOutputFolder(Ini), kept);
    EXPECT_TRUE(DirectoryExists(kept)) << "missing folders are created with their parents";
    for (std::string stored : {"relative/out", "", "Error"}) {
        WriteText(Env.IniPath(), "[OutPath]\nOutPath=" + stored + "\n");
        EXPECT_EQ(ReadOutputFolder(Ini), Env.OutputFolder());
        EXPECT_EQ(ReadText(Env.IniPath()), "[OutPath]\nOutPath=" + Env.OutputFolder() + "\n");
    }
    // The writer takes existing folders only.
    EXPECT_FALSE(WriteOutputFolder(Ini, Env.Temp.Path + "/nowhere"));
    EXPECT_TRUE(WriteOutputFolder(Ini, kept));
    EXPECT_EQ(TOptionIni(nullptr).Read("OutPath", "OutPath"), kept);
    EXPECT_TRUE(Log.empty());
}

TEST_F(AppSettings, AFolderThatCannotBeCreatedIsLoggedAndUsed)
{
    WriteText(Env.Temp.Path + "/file", "x");
    const std::string blocked = Env.Temp.Path + "/file/out";
    WriteText(Env.IniPath(), "[OutPath]\nOutPath=" + blocked + "\n");
    EXPECT_EQ(ReadOutputFolder(Ini), blocked);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0], "***Cannot create folder: " + blocked);
}

// The settings folder is a plain file, so nothing can be written (also for root): every reader goes on
// with its defaults in memory and every failed write leaves one log line.
TEST_F(AppSettings, FailedWritesKeepTheValuesAndAreLoggedOnceEach)
{
    WriteText(Env.Config + "/澜岳视频软件", "not a folder");
    EXPECT_EQ(ReadOutputFolder(Ini), Env.OutputFolder());
    EXPECT_EQ(ReadSkinIndex(Ini), 0);
    TConversionOptions o = ReadConversionOptions(Ini);
    EXPECT_EQ(o.ThreadPriority, 3);
    WriteConversionOptions(Ini, o, true);
    ASSERT_EQ(Log.size(), 1u + 1u + 5u + 5u);
    for (const std::string& line : Log)
        EXPECT_EQ(line, "***Cannot write option.ini: Unable to write to " + Env.IniPath());
}

TEST_F(AppSettings, TheWriterWritesTheThreadCountOnlyWhenAsked)
{
    TConversionOptions o;
    o.ThreadCountRow = 4;
    o.AfterDone = 2;
    o.ThreadPriority = 1;
    o.Overwrite = true;
    o.ShowPreview = true;
    WriteConversionOptions(Ini, o, false);
    EXPECT_EQ(ReadText(Env.IniPath()), "[Options]\nAfter_Done=2\nShow_Preview=1\nThread_Priority=1\nOverwrite_File=0\n");
    WriteConversionOptions(Ini, o, true);
    EXPECT_EQ(TOptionIni(nullptr).Read("Options", "Thread_Count"), "5");
    TConversionOptions back = ReadConversionOptions(Ini);
    EXPECT_EQ(back.ThreadCountRow, 4);
    EXPECT_EQ(back.AfterDone, 2);
    EXPECT_EQ(back.ThreadPriority, 1);
    EXPECT_TRUE(back.Overwrite);
    EXPECT_TRUE(back.ShowPreview);
}

}  // namespace
