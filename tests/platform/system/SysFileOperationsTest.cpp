// Pasting files into a folder (copies and moves, names that are taken, folders into themselves, links,
// special files, a copy that cannot be made whole) and the properties of one item.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../core/TempFolder.h"
#include "FileOperations.h"
#include "SysUtils.h"

namespace {

// Each test starts with a source folder holding a file, a nested folder and a relative link,
// beside an empty target folder. Pasting is judged by what the disk then holds as well as by the
// outcome returned, so the starting modes and times are set to known values.
class SysPaste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir((T / "src").c_str(), 0755);
        ::mkdir((T / "src/tree").c_str(), 0750);
        ::mkdir((T / "src/tree/inner").c_str(), 0755);
        ::mkdir((T / "dst").c_str(), 0755);
        TTempFolder::WriteFile(T / "src/clip.avi", "video bytes");
        TTempFolder::WriteFile(T / "src/tree/inner/deep.txt", "deep");
        ::chmod((T / "src/clip.avi").c_str(), 0640);
        ::symlink("clip.avi", (T / "src/link").c_str());
        // The first entry is the access time and the second the modification time. They are set
        // after the write and the chmod, because a later write would move the modification time
        // again.
        const struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
        ::utimensat(AT_FDCWD, (T / "src/clip.avi").c_str(), times, 0);
    }
    // Puts the error texts in one string, split by "|", so one comparison checks their number,
    // order and wording. No errors gives "".
    static std::string Errors(const TPasteOutcome& O)
    {
        std::string s;
        for (const TPasteError& e : O.Errors)
            s += (s.empty() ? "" : "|") + PasteErrorText(e);
        return s;
    }
    // Uses lstat, so a link is judged by itself and not by its target. The mask drops the file
    // type bits and keeps the permission, setuid, setgid and sticky bits.
    static uint32_t Mode(const std::string& P)
    {
        struct stat st {};
        ::lstat(P.c_str(), &st);
        return st.st_mode & 07777;
    }
    TTempFolder T;
};

TEST_F(SysPaste, ACopyKeepsContentModeAndTimeAndTakesAFreeName)
{
    // The last argument chooses between copy (false) and move (true). Made lists the new paths in
    // the order of the sources.
    TPasteOutcome o = PasteFiles({T / "src/clip.avi", T / "src/tree", T / "src/link"}, T / "dst", false);
    EXPECT_EQ(Errors(o), "");
    EXPECT_EQ(o.Made, (std::vector<std::string>{T / "dst/clip.avi", T / "dst/tree", T / "dst/link"}));
    EXPECT_EQ(TTempFolder::ReadFile(T / "dst/clip.avi"), "video bytes");
    EXPECT_EQ(Mode(T / "dst/clip.avi"), 0640u);
    EXPECT_EQ(FileAge(T / "dst/clip.avi"), 1600000000);
    EXPECT_EQ(TTempFolder::ReadFile(T / "dst/tree/inner/deep.txt"), "deep");
    EXPECT_EQ(Mode(T / "dst/tree"), 0750u);
    // readlink writes no closing zero. The zeroed buffer and the size less one leave one in place
    // for the string comparison.
    char target[64] = {};
    ASSERT_GT(::readlink((T / "dst/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "clip.avi");
    // Again, and into the folder the files come from: nothing is overwritten.
    o = PasteFiles({T / "src/clip.avi", T / "src/tree"}, T / "dst", false);
    // The number goes before a file's extension and at the end of a folder's name: clip.avi
    // becomes "clip (2).avi", tree becomes "tree (2)".
    EXPECT_EQ(o.Made, (std::vector<std::string>{T / "dst/clip (2).avi", T / "dst/tree (2)"}));
    o = PasteFiles({T / "src/clip.avi"}, T / "src", false);
    EXPECT_EQ(o.Made, (std::vector<std::string>{T / "src/clip (2).avi"}));
    EXPECT_EQ(TTempFolder::ReadFile(T / "src/clip.avi"), "video bytes");
}

TEST_F(SysPaste, AMoveRenamesAndAMoveOntoItselfChangesNothing)
{
    TPasteOutcome o = PasteFiles({T / "src/clip.avi", T / "src/tree"}, T / "dst", true);
    EXPECT_EQ(Errors(o), "");
    EXPECT_FALSE(TTempFolder::Exists(T / "src/clip.avi"));
    EXPECT_EQ(TTempFolder::ReadFile(T / "dst/tree/inner/deep.txt"), "deep");
    // The trailing slash must not hide that the file already lies in this folder. A copy would get
    // a numbered name here; a move makes nothing and reports no error.
    o = PasteFiles({T / "dst/clip.avi"}, T / "dst/", true);
    EXPECT_EQ(Errors(o), "");
    EXPECT_TRUE(o.Made.empty());
    EXPECT_TRUE(TTempFolder::Exists(T / "dst/clip.avi"));
}

TEST_F(SysPaste, WhatCannotBePastedIsToldAndLeavesNothingBehind)
{
    ::mkfifo((T / "src/fifo").c_str(), 0600);
    // What only labels a failed check. The second case moves instead of copying, since a folder
    // must not go below itself either way.
    struct TCase {
        const char* What;
        std::vector<std::string> Sources;
        std::string Folder;
        bool Move;
        std::string Error;
    } cases[] = {
        {"a folder into itself", {T / "src/tree"}, T / "src/tree", false, "Cannot paste \"tree\" into itself"},
        {"a folder below itself", {T / "src/tree"}, T / "src/tree/inner", true, "Cannot paste \"tree\" into itself"},
        {"a missing source", {T / "src/gone.avi"}, T / "dst", false,
         "Cannot paste \"" + T / "src/gone.avi" + "\": No such file or directory"},
        {"a pipe", {T / "src/fifo"}, T / "dst", false,
         "Cannot paste \"fifo\": \"" + T / "src/fifo" + "\" is not a file or a folder"},
        {"a file as the folder", {T / "src/clip.avi"}, T / "src/clip.avi", false,
         "Cannot paste into \"" + T / "src/clip.avi" + "\": Not a directory"},
    };
    // The cases share one source tree, so a refused paste that changed it would also upset the
    // cases after it.
    for (const TCase& c : cases) {
        const TPasteOutcome o = PasteFiles(c.Sources, c.Folder, c.Move);
        EXPECT_EQ(Errors(o), c.Error) << c.What;
        EXPECT_TRUE(o.Made.empty()) << c.What;
    }
    EXPECT_EQ(TTempFolder::ReadFile(T / "src/tree/inner/deep.txt"), "deep");
    // A folder with a file nobody may read is not copied in part.
    if (::geteuid() != 0) {
        ::chmod((T / "src/tree/inner/deep.txt").c_str(), 0);
        // Root can read the file whatever its mode, so this runs for other users only. The
        // unreadable file lies two levels down, and the folders above it must not stay behind in
        // the target.
        const TPasteOutcome o = PasteFiles({T / "src/tree"}, T / "dst", false);
        EXPECT_EQ(o.Errors.size(), 1u);
        EXPECT_FALSE(TTempFolder::Exists(T / "dst/tree"));
    }
}

TEST(SysProperties, AnItemsNameTypeSizeTimesAndPermissions)
{
    TTempFolder t;
    ::mkdir((t / "folder").c_str(), 0755);
    ::mkdir((t / "folder/sub").c_str(), 0755);
    TTempFolder::WriteFile(t / "folder/a.mp4", std::string(3000, 'x'));
    TTempFolder::WriteFile(t / "folder/sub/b.txt", "12345");
    ::chmod((t / "folder/a.mp4").c_str(), 04751);
    // Access and modification times differ, so fields that were swapped would show.
    const struct timespec times[2] = {{1500000000, 0}, {1600000000, 0}};
    ::utimensat(AT_FDCWD, (t / "folder/a.mp4").c_str(), times, 0);
    TFileProperties f = ReadFileProperties(t / "folder/a.mp4");
    EXPECT_TRUE(f.Exists);
    EXPECT_EQ(f.Name, "a.mp4");
    EXPECT_FALSE(f.IsFolder);
    EXPECT_EQ(f.Size, 3000);
    EXPECT_EQ(f.Accessed, 1500000000);
    EXPECT_EQ(f.Modified, 1600000000);
    EXPECT_EQ(f.Mode, 04751u);
    // The setuid bit takes the place of the owner's x: 04751 is rws, r-x, --x.
    EXPECT_EQ(PermissionText(f.Mode), "rwsr-x--x");
    EXPECT_FALSE(f.Owner.empty());
    TFileProperties d = ReadFileProperties(t / "folder");
    EXPECT_TRUE(d.IsFolder);
    // Sizes add up through the subfolder: 3000 + 5 = 3005. The folder asked about is not in its
    // own count, so Folders is 1 for sub.
    EXPECT_EQ(d.Size, 3005);
    EXPECT_EQ(d.Files, 2);
    EXPECT_EQ(d.Folders, 1);
    EXPECT_FALSE(d.Partial);
    // A folder larger than the count allows gives lower bounds.
    d = ReadFileProperties(t / "folder", 1);
    // Three items lie below the folder and the limit is 1, so the count stops early and Partial
    // tells it.
    EXPECT_TRUE(d.Partial);
    EXPECT_LE(d.Files + d.Folders, 1);
    EXPECT_FALSE(ReadFileProperties(t / "missing").Exists);
    EXPECT_EQ(PermissionText(01777), "rwxrwxrwt");
    // A capital S marks setgid without the group's x; the small t above stands for sticky together
    // with x for others.
    EXPECT_EQ(PermissionText(02644), "rw-r-Sr--");
}

TEST(SysFileUri, PathsAndFileUrisRoundTrip)
{
    // Slashes stay, while a space and the single UTF-8 bytes are escaped, so 视 becomes %E8%A7%86.
    EXPECT_EQ(FilePathToUri("/tmp/a b/视频.mp4"), "file:///tmp/a%20b/%E8%A7%86%E9%A2%91.mp4");
    std::string p;
    ASSERT_TRUE(FileUriToPath("file:///tmp/a%20b/%E8%A7%86%E9%A2%91.mp4", p));
    EXPECT_EQ(p, "/tmp/a b/视频.mp4");
    // localhost counts as this machine, and the unfinished escape "%2" stays as plain text.
    ASSERT_TRUE(FileUriToPath("file://localhost/x%2", p));
    EXPECT_EQ(p, "/x%2");
    EXPECT_FALSE(FileUriToPath("file://host/x", p));
    EXPECT_FALSE(FileUriToPath("http://x/y", p));
    // A decoded zero byte would end the path early in system calls, so the whole URI is refused.
    EXPECT_FALSE(FileUriToPath("file:///a%00b", p));
}

}   // namespace
