// File and path helpers, folder listing, the program folder and the environment.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "SysUtils.h"

namespace {

// Checks the path, mask, file, folder-listing and program-folder helpers against a real POSIX file
// system. Path and mask functions work on text alone, so they run from tables of inputs and
// expected results. Tests that need real files share a fixture that gives each one a fresh
// temporary folder and removes it afterwards. The last test changes state of the whole process,
// the folder override and an environment variable, and puts it back before it ends.
TEST(SysUtilsPaths, ExtractAndChangeTable)
{
    struct Case {
        const char* path;
        const char* filePath;
        const char* fileDir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"/home/u/a.avi", "/home/u/", "/home/u", "a.avi", ".avi"},
        {"/home/u/a.b.mp4", "/home/u/", "/home/u", "a.b.mp4", ".mp4"},
        {"/home/u.d/noext", "/home/u.d/", "/home/u.d", "noext", ""},
        {"/home/u/.bashrc", "/home/u/", "/home/u", ".bashrc", ""},
        {"/home/u/.cfg.ini", "/home/u/", "/home/u", ".cfg.ini", ".ini"},
        {"/file", "/", "/", "file", ""},
        {"/", "/", "/", "", ""},
        {"rel/x.", "rel/", "rel", "x.", "."},
        {"plain.txt", "", "", "plain.txt", ".txt"},
        {"C:\\dir\\a.txt", "", "", "C:\\dir\\a.txt", ".txt"},
        {"/a/b:c d/\xE4\xB8\xAD.mkv", "/a/b:c d/", "/a/b:c d", "\xE4\xB8\xAD.mkv", ".mkv"},
        {"/home/u/", "/home/u/", "/home/u", "", ""},
    };
    // Only a forward slash splits a path, so the backslash row comes back whole as a name. The
    // folder form drops the trailing slash except for the root, and a dot that starts a name
    // begins no extension: .bashrc has none, .cfg.ini has .ini.
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath) << c.path;
        EXPECT_EQ(ExtractFileDir(c.path), c.fileDir) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(ChangeFileExt("/a/b.avi", ".mp4"), "/a/b.mp4");
    EXPECT_EQ(ChangeFileExt("/a.d/b", ".mp4"), "/a.d/b.mp4");
    // The leading dot is part of the name, so the new extension is appended instead of replacing
    // .hidden.
    EXPECT_EQ(ChangeFileExt("/a/.hidden", ".x"), "/a/.hidden.x");
    EXPECT_EQ(ChangeFileExt("/a/b.avi", ""), "/a/b");
}

TEST(SysUtilsPaths, DelimitersJoinAndExpand)
{
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
    // The root keeps its slash, since removing it would leave an empty path.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    struct Join {
        const char *a, *b, *r;
    } joins[] = {{"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a/", "/b", "/a/b"}, {"/a", "/b", "/a/b"},
                 {"", "b", "b"},      {"/a", "", "/a"}};
    // Exactly one slash ends up at the seam whichever side brings it, and an empty side adds none.
    for (const Join& j : joins)
        EXPECT_EQ(JoinPath(j.a, j.b), j.r) << j.a << " + " << j.b;
    struct Expand {
        const char *path, *base, *r;
    } expands[] = {
        {"x.ini", "/opt/app/", "/opt/app/x.ini"},
        {"../x.ini", "/opt/app", "/opt/x.ini"},
        {"./a//b/./c", "/base", "/base/a/b/c"},
        {"/abs/../y", "/base", "/y"},
        {"../../../..", "/a", "/"},
        {"sub/", "/a", "/a/sub/"},
        {"", "/a/b", "/a/b"},
    };
    // Dot segments and doubled slashes are resolved on the text, so none of these folders need
    // exist. Climbing past the root stays there: ../../../.. from /a gives /. An absolute path
    // ignores the base, and a trailing slash survives.
    for (const Expand& e : expands)
        EXPECT_EQ(ExpandFileName(e.path, e.base), e.r) << e.path << " in " << e.base;
}

TEST(SysUtilsPaths, MatchesMaskTable)
{
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"clip.avi", "*.avi", true},
        {"CLIP.AVI", "*.avi", true},
        {"clip.avi.part", "*.avi", false},
        {"clip.avi", "*.mp4;*.avi", true},
        {"clip.avi", "*.mp4; *.AVI ", true},
        {"clip.mkv", "*.mp4;*.avi", false},
        {"a1.txt", "a?.txt", true},
        {"a12.txt", "a?.txt", false},
        {"\xE4\xB8\xAD.txt", "?.txt", true}, // one code point
        {"b.txt", "[abc].txt", true},
        {"B.txt", "[abc].txt", true},
        {"d.txt", "[abc].txt", false},
        {"d.txt", "[!abc].txt", true},
        {"a.txt", "[!abc].txt", false},
        {"m.txt", "[a-z].txt", true},
        {"5.txt", "[a-z].txt", false},
        {"[x", "[x", true},
        {"", "*", true},
        {"abc", "", false},
        {"aaa", "*a*a*a*", true},
        {"ab", "*a*a*", false},
        {"x.y", "*.*", true},
    };
    // Semicolons separate alternative masks, with spaces around each ignored, and letters match in
    // either case. A question mark takes one code point, so the three bytes E4 B8 AD count as one.
    // A bracket that is never closed stands for itself, and an empty mask matches no ordinary
    // name.
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

class SysUtilsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/core-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = std::string(tmpl) + "/";
    }
    void TearDown() override
    {
        // Owner write permission comes back first, because rm cannot empty a folder that lacks it.
        std::string cmd = "chmod -R u+w '" + Dir + "' && rm -rf '" + Dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void Write(const std::string& name, const std::string& data)
    {
        // The temporary stream closes at the end of the statement, so the data is on disk before
        // the caller's next check. An existing file is truncated.
        std::ofstream(Dir + name, std::ios::binary) << data;
    }
    // Ends in a slash, so tests append a name directly.
    std::string Dir;
};

TEST_F(SysUtilsFiles, ExistsSizeDeleteRename)
{
    Write("a.txt", "12345");
    ASSERT_EQ(symlink((Dir + "a.txt").c_str(), (Dir + "link").c_str()), 0);
    ASSERT_EQ(symlink((Dir + "missing").c_str(), (Dir + "dangling").c_str()), 0);
    EXPECT_TRUE(FileExists(Dir + "a.txt"));
    EXPECT_TRUE(FileExists(Dir + "link"));
    // Links are followed to their target, so one whose target is missing counts as no file.
    EXPECT_FALSE(FileExists(Dir + "dangling"));
    EXPECT_FALSE(FileExists(Dir));
    // The device exists but is not a regular file, and FileExists accepts only those.
    EXPECT_FALSE(FileExists("/dev/null"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(Dir));
    EXPECT_FALSE(DirectoryExists(Dir + "a.txt"));
    EXPECT_EQ(FileSize(Dir + "a.txt"), 5);
    EXPECT_EQ(FileSize(Dir + "missing"), -1);

    // Zero means success here, unlike the helpers that return true. The time is in Unix seconds,
    // as FileAge reads it back.
    EXPECT_EQ(FileSetDate(Dir + "a.txt", 1000000000), 0);
    EXPECT_EQ(FileAge(Dir + "a.txt"), 1000000000);
    EXPECT_EQ(FileAge(Dir + "missing"), -1);
    EXPECT_NE(FileSetDate(Dir + "missing", 1), 0);

    Write("b.txt", "b");
    EXPECT_FALSE(RenameFile(Dir + "a.txt", Dir + "b.txt")); // never replaces
    // The size tells which content survived: 1 byte is the old b.txt, while 5 would mean a.txt had
    // replaced it.
    EXPECT_EQ(FileSize(Dir + "b.txt"), 1);
    EXPECT_TRUE(RenameFile(Dir + "a.txt", Dir + "c.txt"));
    EXPECT_FALSE(FileExists(Dir + "a.txt"));
    EXPECT_FALSE(RenameFile(Dir + "a.txt", Dir + "d.txt"));

    EXPECT_FALSE(DeleteFile(Dir));          // never a folder
    EXPECT_FALSE(DeleteFile("/dev/null"));  // never a device
    EXPECT_FALSE(DeleteFile(Dir + "missing"));
    EXPECT_TRUE(DeleteFile(Dir + "c.txt"));
    EXPECT_FALSE(FileExists(Dir + "c.txt"));
    EXPECT_TRUE(DirectoryExists(Dir));
}

TEST_F(SysUtilsFiles, ForceDirectoriesCreatesEveryLevel)
{
    EXPECT_TRUE(ForceDirectories(Dir + "x/y/z/"));
    EXPECT_TRUE(DirectoryExists(Dir + "x/y/z"));
    EXPECT_TRUE(ForceDirectories(Dir + "x/y")); // existing
    Write("file", "");
    // A regular file stands where a parent folder is needed, so the call has to fail.
    EXPECT_FALSE(ForceDirectories(Dir + "file/sub"));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(SysUtilsFiles, FindFirstFiltersAndSortsByName)
{
    // The entries differ in kind so that each attribute filter has something to keep or drop:
    // plain, hidden, read-only, folder and pipe, most of them sharing one extension.
    Write("b.avi", "bb");
    Write("A.avi", "a");
    Write("c.mp4", "ccc");
    Write(".hidden.avi", "");
    Write("\xE4\xB8\xAD.avi", "");
    Write("ro.avi", "");
    ASSERT_EQ(chmod((Dir + "ro.avi").c_str(), 0444), 0);
    ASSERT_EQ(mkdir((Dir + "sub.avi").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((Dir + "pipe.avi").c_str(), 0644), 0);
    ASSERT_EQ(FileSetDate(Dir + "A.avi", 1000000000), 0);

    auto list = [&](const std::string& mask, int attr) {
        std::vector<std::string> names;
        TSearchRec sr;
        // Zero means an entry was found; any other result ends the loop. FindClose runs even when
        // nothing matched.
        for (int r = FindFirst(Dir + mask, attr, sr); r == 0; r = FindNext(sr))
            names.push_back(sr.Name);
        FindClose(sr);
        return names;
    };
    using V = std::vector<std::string>;
    // With no attributes asked for, hidden files, folders and pipes are left out, yet the
    // read-only file still appears. Names starting with a non-ASCII byte sort last.
    EXPECT_EQ(list("*.avi", 0), (V{"A.avi", "b.avi", "ro.avi", "\xE4\xB8\xAD.avi"}));
    EXPECT_EQ(list("*.avi", faDirectory), (V{"A.avi", "b.avi", "ro.avi", "sub.avi", "\xE4\xB8\xAD.avi"}));
    // The dot sorts before letters, which puts the hidden file first.
    EXPECT_EQ(list("*.avi", faAnyFile),
              (V{".hidden.avi", "A.avi", "b.avi", "pipe.avi", "ro.avi", "sub.avi", "\xE4\xB8\xAD.avi"}));
    EXPECT_EQ(list("*.*", 0), (V{"A.avi", "b.avi", "c.mp4", "ro.avi", "\xE4\xB8\xAD.avi"}));
    EXPECT_EQ(list("*.mkv", faAnyFile), V{});

    TSearchRec sr;
    ASSERT_EQ(FindFirst(Dir + "*", faAnyFile, sr), 0);
    const std::vector<std::pair<std::string, int>> expectedAttrs = {
        {"A.avi", 0}, {".hidden.avi", faHidden}, {"ro.avi", faReadOnly}, {"sub.avi", faDirectory},
        {"pipe.avi", faSysFile}};
    // FindFirst has already filled sr with the first entry, so the body must run before FindNext
    // is called. The lists above prove that each expected name is found; this loop checks only
    // what comes with it.
    do {
        for (const auto& [name, attr] : expectedAttrs)
            if (sr.Name == name) {
                EXPECT_EQ(sr.Attr, attr) << name;
            }
        if (sr.Name == "A.avi") {
            EXPECT_EQ(sr.Size, 1);
            // Both sides are local times, so the zone offset cancels out, and comparing whole
            // seconds avoids exact equality between doubles.
            EXPECT_EQ(DateTimeToUnix(sr.Time), DateTimeToUnix(FileDateToDateTime(1000000000)));
        }
        EXPECT_NE(sr.Name, ".");
        EXPECT_NE(sr.Name, "..");
    } while (FindNext(sr) == 0);
    // Asking again after the end reports the same end condition, not a stale entry.
    EXPECT_EQ(FindNext(sr), ENOENT);
    FindClose(sr);
    FindClose(sr); // twice is harmless
    EXPECT_NE(FindFirst(Dir + "missing/*", faAnyFile, sr), 0);
}

TEST(SysUtilsProgram, AppFolderAndEnvironment)
{
    std::string exe = AppFileName();
    // Ties the test to the name of its executable: renaming the build target breaks this line.
    EXPECT_EQ(ExtractFileName(exe), "core_tests");
    EXPECT_EQ(AppFolder(), ExtractFilePath(exe));
    SetAppFolderOverride("/tmp/app-override");
    // The override was given without a trailing slash and gains one, so callers can append a file
    // name directly. The executable's own path is unaffected.
    EXPECT_EQ(AppFolder(), "/tmp/app-override/");
    EXPECT_EQ(AppFileName(), exe);
    // An empty string clears the override, which would otherwise stay in force for later tests in
    // the same process.
    SetAppFolderOverride("");
    EXPECT_EQ(AppFolder(), ExtractFilePath(exe));

    const std::string name = "CORE_TEST_ENV_VAR";
    EXPECT_TRUE(SetEnv(name, "\xE4\xB8\xAD value"));
    EXPECT_EQ(GetEnv(name), "\xE4\xB8\xAD value");
    EXPECT_TRUE(UnsetEnv(name));
    // An unset variable reads as an empty string, so this result alone does not tell it from one
    // set to nothing.
    EXPECT_EQ(GetEnv(name), "");
    // The equals sign separates name from value in the environment, so a name cannot contain it.
    EXPECT_FALSE(SetEnv("BAD=NAME", "x"));
}

} // namespace
