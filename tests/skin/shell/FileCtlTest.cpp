// The path routines of the file controls: joining, shortening, mount names and entering typed paths
// against a control's own folder.
#include <unistd.h>

#include "Graphics.h"
#include "ShellTestSupport.h"
#include "bsfilectrl.h"

#include <sys/stat.h>

#include <functional>

namespace {

class FileCtl : public TShellFixture {};

const TMountInfo* MountAt(const std::string& Point)
{
    for (const TMountInfo& m : ShellNamespace().Mounts())
        if (m.MountPoint == Point)
            return &m;
    return nullptr;
}

}   // namespace

TEST_F(FileCtl, PathsAreJoinedCountedAndShortenedFromTheLeft)
{
    EXPECT_EQ(AppendPathPart("/a", "b"), "/a/b");
    EXPECT_EQ(AppendPathPart("/", "b"), "/b");
    EXPECT_EQ(AppendPathPart("/a/", "[b]"), "/a/[b]");
    EXPECT_EQ(CountBackslashes("/a/b/c"), 3);
    EXPECT_EQ(CountBackslashes("name"), 0);
    const char* steps[][2] = {
        {"/a/b/c/", "/.../b/c/"}, {"/.../b/c/", "/.../c/"}, {"/.../c/", "/.../"}, {".../x/", ".../"},
        {".../", ""}, {"/", ""}, {"a/b/", ".../b/"},
    };
    for (auto& s : steps) {
        std::string t = s[0];
        DropFirstFolder(t);
        EXPECT_EQ(t, s[1]) << s[0];
    }
    // Each width keeps the longest form that fits: the first folders go, then the root, then all.
    TBitmap bmp;
    bmp.SetSize(10, 10);
    TCanvas* c = bmp.Canvas();
    const std::string path = "/home/user/videos/clip.mp4";
    for (std::string want : {std::string("/home/user/videos/clip.mp4"), std::string("/.../user/videos/clip.mp4"),
                             std::string("/.../videos/clip.mp4"), std::string("/.../clip.mp4"),
                             std::string(".../clip.mp4"), std::string("clip.mp4")})
        EXPECT_EQ(ShortenPathToWidth(path, c, c->TextWidth(want)), want);
    EXPECT_EQ(ShortenPathToWidth(path, c, 1), "clip.mp4");
}

TEST_F(FileCtl, MountsGiveTheirLabelsAndRemoteNames)
{
    const TMountInfo* net = MountAt("/mnt/net");
    const TMountInfo* usb = MountAt("/media/usb");
    ASSERT_TRUE(net && usb);
    TMountInfo labelled = *usb;
    labelled.Label = "My Disk";
    EXPECT_EQ(DriveVolumeLabel(labelled, tcLowerCase), "[my disk]");
    EXPECT_EQ(DriveVolumeLabel(labelled, tcUpperCase), "[MY DISK]");
    EXPECT_EQ(DriveVolumeLabel(*usb, tcLowerCase), "[]");
    EXPECT_EQ(DriveNetworkName(*net, tcLowerCase), "server:/export");
    EXPECT_EQ(DriveNetworkName(*usb, tcUpperCase), "[]");
    EXPECT_EQ(MountPointOf("/media/usb/films"), "/media/usb");
    EXPECT_EQ(MountPointOf("/media/usbstick"), "/");
    EXPECT_EQ(MountPointOf(P("media")), "/");
}

TEST_F(FileCtl, TypedPathsResolveAgainstTheControlsFolder)
{
    const std::string media = P("media");
    const struct {
        std::string Text, Base, Folder, Name;
    } cases[] = {
        {"a.avi", media, media, "a.avi"},
        {"sub", media, P("media/sub"), ""},
        {"[sub]", media, P("media/sub"), ""},
        {"[..]", P("media/sub"), media, ""},
        {"[.]", media, media, ""},
        {"*.avi", media, media, "*.avi"},
        {"../odd/fifo", media, P("odd"), "fifo"},              // no folder: a name, never opened
        {"../odd/new-name", media, P("odd/new-name"), ""},     // names nothing: taken as a folder...
        {P("media/x.zip"), "/", media, "x.zip"},
        {P("media/sub/"), "/", P("media/sub"), ""},
        {"/", media, "/", ""},
        {P("odd/to-media/sub"), "/", P("odd/to-media/sub"), ""},
    };
    ::mkdir(P("odd/new-name").c_str(), 0755);   // ...which must then exist
    for (const auto& c : cases) {
        std::string drive, folder, name;
        SplitEnteredPath(c.Text, c.Base, drive, folder, name);
        EXPECT_EQ(folder, c.Folder) << c.Text;
        EXPECT_EQ(name, c.Name) << c.Text;
        EXPECT_EQ(drive, "/") << c.Text;
    }
    const struct {
        std::string Text, Error;
    } bad[] = {
        {"missing/a.avi", "No such file or directory"},
        {"missing", "No such file or directory"},
        {P("media/a.avi/x"), "Not a directory"},
        {P("odd/locked"), "Permission denied"},
        {P("odd/locked/secret.txt"), "Permission denied"},
    };
    TNoDacOverride noOverride;
    for (const auto& c : bad) {
        std::string drive, folder, name;
        try {
            SplitEnteredPath(c.Text, media, drive, folder, name);
            ADD_FAILURE() << c.Text;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), c.Error) << c.Text;
        }
    }
    EXPECT_TRUE(IsExistingFolder(P("odd/to-media")));
    EXPECT_FALSE(IsExistingFolder(P("media/a.avi")));
    EXPECT_FALSE(IsExistingFolder(""));
}

TEST_F(FileCtl, EntriesAreListedByMaskAndKindOnce)
{
    auto names = [&](const std::string& folder, const std::string& mask, TbsFileType type) {
        std::string s;
        for (const TbsFileEntry& e : ListFolderEntries(P(folder), mask, type))
            s += (s.empty() ? "" : " ") + e.Name;
        return s;
    };
    const struct {
        std::string Folder, Mask;
        TbsFileType Type;
        std::string Names;
    } cases[] = {
        {"media", "*.*", bsftNormal, "a.avi B.MP4 x.aiff x.zip 视频.mp4 " + FFName},
        {"media", "*.avi;*.AVI", bsftNormal, "a.avi " + FFName},                        // once each
        {"media", "*.aif; *.aiff", bsftNormal, "x.aiff"},                               // parts trimmed
        {"media", "*.*", bsftNormal | bsftDirectory, "a.avi B.MP4 x.aiff x.zip [..] [.] [old.zip] [sub] 视频.mp4 " + FFName},
        {"media", "*.*", bsftDirectory, "[..] [.] [old.zip] [sub]"},
        {"media", "*", bsftHidden, ".hidden.avi"},
        {"media", "", bsftNormal, ""},
        {"media", "[", bsftNormal, ""},
        {"media", "*.avi;;", bsftNormal, "a.avi " + FFName},
        {"odd", "*", bsftSystem, "fifo"},
        // Devices, FIFOs and sockets only when asked for.
        {"odd", "*", bsftNormal, "-lead.txt " + std::string(251, '0') + ".txt broken two\nlines.txt"},
        {"odd", "*", bsftNormal | bsftSystem, "-lead.txt " + std::string(251, '0') + ".txt broken fifo two\nlines.txt"},
        {"odd", "*", bsftArchive, "-lead.txt " + std::string(251, '0') + ".txt two\nlines.txt"},
        {"odd", "*", bsftVolumeID, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(c.Folder, c.Mask, c.Type), c.Names) << c.Folder << " " << c.Mask << " " << int(c.Type);
    ::chmod(P("media/x.zip").c_str(), 0444);
    EXPECT_EQ(names("media", "x.*", bsftReadOnly), "x.zip");
    // The visible subfolders, links to folders among them.
    std::string subs;
    for (const std::string& s : ReadSubfolders(P("odd")))
        subs += s + " ";
    EXPECT_EQ(subs, "locked loop to-media 中文目录 ");
    TNoDacOverride noOverride;
    for (auto call : {std::function<void()>([&] { ListFolderEntries(P("odd/locked"), "*.*", bsftNormal); }),
                      std::function<void()>([&] { ReadSubfolders(P("odd/locked")); }),
                      std::function<void()>([&] { ListFolderEntries(P("missing"), "*.*", bsftNormal); })}) {
        try {
            call();
            ADD_FAILURE();
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message() == "Permission denied" || e.Message() == "No such file or directory") << e.Message();
        }
    }
}

TEST_F(FileCtl, FilterTextsGiveDescriptionsAndMasks)
{
    auto rows = [](const std::string& filter) {
        std::string s;
        for (const TbsFilterItem& i : ParseFilterText(filter))
            s += "<" + i.Description + "=" + i.Mask + ">";
        return s;
    };
    EXPECT_EQ(rows("All files (*.*)|*.*"), "<All files (*.*)=*.*>");
    EXPECT_EQ(rows("A|*.a|B|*.b|trailing"), "<A=*.a><B=*.b>");
    EXPECT_EQ(rows("no bar"), "");
    EXPECT_EQ(rows("|||"), "<=><=>");
    EXPECT_EQ(rows("A|*.a|"), "<A=*.a>");
    const std::string main = TTempFolder::ReadFile(TEST_DATA_DIR "/shell/main_filter.txt");
    const auto items = ParseFilterText(main);
    ASSERT_EQ(items.size(), 42u);
    EXPECT_EQ(items[0].Description, "所有文件格式 (*.*)");
    EXPECT_EQ(items[41].Mask, "*.aif; *.aiff");
}
