// AppSettings: "option.ini" — where it lives, the readers' defaults and write-backs, failed writes, reads
// of a file that changes.
#include "AppTestSupport.h"

#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <tuple>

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
    EXPECT_EQ(ReadSkinIndex(Ini, 1), 0);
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
        // Out of range or not written as the writer writes it: the default, written back.
        {"Thread_Count", "-1", [](auto& o) { return o.ThreadCountRow == 0; }, "0"},
        {"Thread_Count", "0x10", [](auto& o) { return o.ThreadCountRow == 0; }, "0"},
        {"Thread_Count", "65535", [](auto& o) { return o.ThreadCountRow == 0; }, "0"},
        {"Thread_Count", "+5", [](auto& o) { return o.ThreadCountRow == 0; }, "0"},
        {"After_Done", "-1", [](auto& o) { return o.AfterDone == 0; }, "0"},
        {"After_Done", "0x2", [](auto& o) { return o.AfterDone == 0; }, "0"},
        {"After_Done", "65535", [](auto& o) { return o.AfterDone == 0; }, "0"},
        {"After_Done", "02", [](auto& o) { return o.AfterDone == 0; }, "0"},
        {"Thread_Priority", "-1", [](auto& o) { return o.ThreadPriority == 3; }, "3"},
        {"Thread_Priority", "0x1", [](auto& o) { return o.ThreadPriority == 3; }, "3"},
        {"Thread_Priority", "65535", [](auto& o) { return o.ThreadPriority == 3; }, "3"},
        {"Thread_Priority", "4", [](auto& o) { return o.ThreadPriority == 3; }, "3"},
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

// The index of a stored skin, written as the writer writes it, is taken; anything else is replaced by 0,
// written back, so the stored skin is loaded.
TEST_F(AppSettings, SkinIndexTakesTheIndexOfAStoredSkinOnly)
{
    const std::vector<std::tuple<std::string, int, int>> taken = {{"0", 1, 0}, {"5", 6, 5}, {"1", 2, 1}};
    for (const auto& [stored, skins, index] : taken) {
        WriteText(Env.IniPath(), "[Skin]\nSetSkin=" + stored + "\n");
        EXPECT_EQ(ReadSkinIndex(Ini, skins), index) << stored;
        EXPECT_EQ(ReadText(Env.IniPath()), "[Skin]\nSetSkin=" + stored + "\n") << "nothing written back";
    }
    for (std::string stored : {"1", "5", "-1", "-3", "0x10", "65535", "4294967296", "00", "+0", "abc", "", "Error", "1.5"}) {
        WriteText(Env.IniPath(), "[Skin]\nSetSkin=" + stored + "\n");
        EXPECT_EQ(ReadSkinIndex(Ini, 1), 0) << stored;
        EXPECT_EQ(ReadText(Env.IniPath()), "[Skin]\nSetSkin=0\n") << stored;
    }
    WriteSkinIndex(Ini, 7);
    EXPECT_EQ(ReadText(Env.IniPath()), "[Skin]\nSetSkin=7\n");
    EXPECT_TRUE(Log.empty());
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

// A stored output folder that is no folder and cannot become one: the default folder is used and written
// back, the caller learns which folder was replaced, and what stands there is left alone.
TEST_F(AppSettings, AnOutputFolderThatCannotBeMadeIsReplacedByTheDefault)
{
    WriteText(Env.Temp.Path + "/file", "x");
    for (const std::string& stored :
         {Env.Temp.Path + "/file/out", Env.Temp.Path + "/file", std::string("/dev/null"), std::string("/proc/澜岳/输出")}) {
        SCOPED_TRACE(stored);
        Log.clear();
        WriteText(Env.IniPath(), "[OutPath]\nOutPath=" + stored + "\n");
        std::string refused;
        EXPECT_EQ(ReadOutputFolder(Ini, &refused), Env.OutputFolder());
        EXPECT_EQ(refused, stored);
        EXPECT_TRUE(DirectoryExists(Env.OutputFolder()));
        EXPECT_EQ(ReadText(Env.IniPath()), "[OutPath]\nOutPath=" + Env.OutputFolder() + "\n");
        EXPECT_EQ(Log, std::vector<std::string>{"***Cannot create folder: " + stored});
    }
    EXPECT_EQ(ReadText(Env.Temp.Path + "/file"), "x");
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A folder that can be made is not refused.
    std::string refused;
    WriteText(Env.IniPath(), "[OutPath]\nOutPath=" + Env.Temp.Path + "/new\n");
    EXPECT_EQ(ReadOutputFolder(Ini, &refused), Env.Temp.Path + "/new");
    EXPECT_EQ(refused, "");
}

// The settings folder is a plain file, so nothing can be written (also for root): the readers go on with
// their defaults, a change lasts for the session, and the log says once why the file is not written.
TEST_F(AppSettings, FailedWritesKeepTheValuesForTheSessionAndAreLoggedOnce)
{
    WriteText(Env.Config + "/澜岳视频软件", "not a folder");
    EXPECT_EQ(ReadOutputFolder(Ini), Env.OutputFolder());
    EXPECT_EQ(ReadSkinIndex(Ini, 1), 0);
    TConversionOptions o = ReadConversionOptions(Ini);
    EXPECT_EQ(o.ThreadPriority, 3);
    o.AfterDone = 2;
    WriteConversionOptions(Ini, o, true);
    EXPECT_EQ(ReadConversionOptions(Ini).AfterDone, 2) << "the change lasts for the session";
    EXPECT_EQ(Log, std::vector<std::string>{"***Cannot write option.ini: Unable to write to " + Env.IniPath() +
                                            "; the settings are kept in memory until the program ends"});
    EXPECT_EQ(ReadText(Env.Config + "/澜岳视频软件"), "not a folder");
}

// What stands where the file should be is never waited for and never replaced: a link to a device node,
// a FIFO, a folder, a socket, a dangling link, a read-only file. A start (every reader) and a settings
// change leave it as it was; the values live in memory for the session, a read-only file's own values
// included; the log says once why.
TEST_F(AppSettings, WhatStandsInTheFilesPlaceIsNeverWaitedForNorReplaced)
{
    struct TCase {
        const char* Name;
        std::function<void(const std::string& Path, const std::string& Private)> Make;
        const char* Why;
        int StoredAfterDone;  // what the start reads
    };
    const std::vector<TCase> cases = {
        {"link to a device node",
         [](const std::string& p, const std::string& f) {
             // Only root may make a node; others link to the system's null device.
             const std::string node = f + "/node";
             if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 ASSERT_EQ(symlink("/dev/null", node.c_str()), 0);
             }
             ASSERT_EQ(symlink(node.c_str(), p.c_str()), 0);
         },
         "a symbolic link to a character device", 0},
        {"FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "a FIFO", 0},
        {"folder", [](const std::string& p, const std::string&) { ASSERT_TRUE(ForceDirectories(p)); }, "a directory", 0},
        {"socket",
         [](const std::string& p, const std::string&) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(fd);
         },
         "a socket", 0},
        {"dangling link",
         [](const std::string& p, const std::string& f) { ASSERT_EQ(symlink((f + "/gone.ini").c_str(), p.c_str()), 0); },
         "a dangling symbolic link", 0},
        {"read-only file",
         [](const std::string& p, const std::string&) {
             WriteText(p, "[Options]\nAfter_Done=2\nThread_Priority=x\n");
             ASSERT_EQ(chmod(p.c_str(), 0444), 0);
         },
         "a read-only file", 2},
    };
    // What stands at a path: kind, permissions, device, link target and text.
    auto state = [](const std::string& p) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) return std::string("missing");
        std::string s = std::to_string(st.st_mode) + "/" + std::to_string(st.st_rdev);
        char target[4096];
        if (const ssize_t n = readlink(p.c_str(), target, sizeof target); n > 0) s += "->" + std::string(target, size_t(n));
        if (S_ISREG(st.st_mode)) s += ":" + ReadText(p);
        return s;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder place;
        const std::string path = place.Path + "/option.ini";
        c.Make(path, place.Path);
        const std::string before = state(path), node = state(place.Path + "/node");
        std::vector<std::string> log;
        TOptionIni ini([&log](const std::string& line) { log.push_back(line); }, path);

        // The start's readers, then a change of the options and of the output folder.
        EXPECT_EQ(ReadOutputFolder(ini), Env.OutputFolder());
        EXPECT_EQ(ReadSkinIndex(ini, 1), 0);
        TConversionOptions o = ReadConversionOptions(ini);
        EXPECT_EQ(o.AfterDone, c.StoredAfterDone);
        EXPECT_EQ(o.ThreadPriority, 3);
        o.AfterDone = 3;
        WriteConversionOptions(ini, o, false);
        EXPECT_TRUE(WriteOutputFolder(ini, place.Path) == false);
        EXPECT_EQ(ReadConversionOptions(ini).AfterDone, 3) << "the change lasts for the session";
        EXPECT_EQ(ini.Read("OutPath", "OutPath"), place.Path);

        EXPECT_EQ(state(path), before);
        EXPECT_EQ(state(place.Path + "/node"), node);
        ASSERT_EQ(log.size(), 1u) << log.back();
        EXPECT_NE(log[0].find(std::string("(") + c.Why + ")"), std::string::npos) << log[0];
    }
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

namespace {

// Waits until the file's last change lies far enough back for what is read of it to be kept.
void LetSettle(const std::string& Path)
{
    struct stat st {};
    ASSERT_EQ(stat(Path.c_str(), &st), 0);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if ((now.tv_sec - st.st_ctim.tv_sec) * 1000 + (now.tv_nsec - st.st_ctim.tv_nsec) / 1000000 > 200) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Reads answer what the file holds at that moment, also when it was read a moment before and then
// changed in place with the same size, replaced, made unreadable or removed; each row: how the file
// changes, then the value of every key read as a fresh read of the file finds it.
TEST_F(AppSettings, EveryReadFindsWhatTheFileHoldsNow)
{
    const std::string path = Env.IniPath();
    ForceDirectories(ExtractFileDir(path));
    const std::string junk = "a line without a key\n; a comment\n";
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"Skin", "SetSkin"}, {"Options", "Thread_Count"}, {"Options", "After_Done"}, {"OutPath", "OutPath"}};
    struct TStep {
        const char* What;
        std::function<void()> Change;
        std::vector<std::string> Values;
    };
    const std::vector<TStep> steps = {
        {"written", [&] { WriteText(path, junk + "[Skin]\nSetSkin=1\n[Options]\nThread_Count=2\n" + junk); },
         {"1", "2", "Error", "Error"}},
        {"rewritten in place, same size",
         [&] {
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(std::streamoff(junk.size() + 15));
             f << '7';
         },
         {"7", "2", "Error", "Error"}},
        {"a key written by the program", [&] { TOptionIni().Write("Options", "After_Done", "3"); },
         {"7", "2", "3", "Error"}},
        {"a section twice, its first entries count",
         [&] { WriteText(path, "[Skin]\nSetSkin = 4 \n[Skin]\nSetSkin=5\n[OutPath]\nOutPath=/o\n" + junk); },
         {"4", "Error", "Error", "/o"}},
        {"unreadable", [&] { chmod(path.c_str(), 0); }, {"Error", "Error", "Error", "Error"}},
        {"readable again", [&] { chmod(path.c_str(), 0644); }, {"4", "Error", "Error", "/o"}},
        {"removed", [&] { unlink(path.c_str()); }, {"Error", "Error", "Error", "Error"}},
    };
    for (const TStep& step : steps) {
        step.Change();
        if (geteuid() == 0 && std::string(step.What) == "unreadable") continue;
        // Read at once after the change, then again once the file has settled (what is read may be kept).
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1 && FileExists(path)) LetSettle(path);
            for (size_t k = 0; k < keys.size(); ++k) {
                EXPECT_EQ(Ini.Read(keys[k].first, keys[k].second), step.Values[k])
                    << step.What << ", pass " << pass << ": " << keys[k].second;
                for (int again = 0; again < 2; ++again) EXPECT_EQ(Ini.Read(keys[k].first, keys[k].second), step.Values[k]);
            }
        }
    }
}

// A settings file of 200,000 sections of something else (2.6 MB) and none of the program's keys: the
// start-up's readers take their defaults and write them back behind every byte the file held, and the
// next readers find what was written; a change of the options keeps the other sections too. The same
// keys behind 200,000 comment lines read as they stand. (What this costs: session_bench ManySectionsIni.)
TEST_F(AppSettings, AHugeFileOfOtherSectionsIsReadAndKept)
{
    const std::string path = Env.IniPath();
    std::string other;
    for (int i = 0; i < 200000; ++i) other += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i % 10) + "\n";
    WriteText(path, other);
    LetSettle(path);  // as an earlier session left it
    EXPECT_EQ(ReadOutputFolder(Ini), Env.OutputFolder());
    EXPECT_EQ(ReadSkinIndex(Ini, 1), 0);
    TConversionOptions o = ReadConversionOptions(Ini);
    EXPECT_EQ(o.ThreadPriority, 3);
    EXPECT_FALSE(o.Overwrite);
    const std::string defaults = "\n[OutPath]\nOutPath=" + Env.OutputFolder() +
                                 "\n\n[Skin]\nSetSkin=0\n\n[Options]\nThread_Count=0\nAfter_Done=0\n"
                                 "Thread_Priority=3\nOverwrite_File=1\nShow_Preview=0\n";
    EXPECT_TRUE(ReadText(path) == other + defaults) << "the other sections changed, or the defaults are not behind them";

    o.ThreadCountRow = 4;
    o.AfterDone = 2;
    WriteConversionOptions(Ini, o, true);
    LetSettle(path);
    const TConversionOptions read = ReadConversionOptions(Ini);
    EXPECT_EQ(read.ThreadCountRow, 4);
    EXPECT_EQ(read.AfterDone, 2);
    EXPECT_EQ(Ini.Read("S199999", "k"), "9");
    const std::string text = ReadText(path);
    EXPECT_TRUE(text.compare(0, other.size(), other) == 0) << "the other sections changed";
    EXPECT_EQ(text.size(), other.size() + defaults.size());

    std::string comments;
    for (int i = 0; i < 200000; ++i) comments += "; note " + std::to_string(i) + "\n";
    WriteText(path, comments + "[Skin]\nSetSkin=1\n[Options]\nAfter_Done=3\n" + comments);
    LetSettle(path);
    for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(ReadSkinIndex(Ini, 2), 1);
        EXPECT_EQ(Ini.Read("Options", "After_Done"), "3");
        EXPECT_EQ(Ini.Read("Options", "Thread_Count"), "Error");
    }
}

}  // namespace
