// The path routines of the file controls: joining, shortening, mount names and entering typed paths
// against a control's own folder.
#include <unistd.h>

#include "Graphics.h"
#include "ShellTestSupport.h"
#include "bsfilectrl.h"

namespace {

class FileCtl : public TShellFixture {};

// The result points into the namespace's own mount list, so it is good only while that list
// stands. A mount point that is not listed gives null.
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
    // A slash is added only where the folder does not already end in one, and brackets around a
    // name are kept.
    EXPECT_EQ(AppendPathPart("/a", "b"), "/a/b");
    EXPECT_EQ(AppendPathPart("/", "b"), "/b");
    EXPECT_EQ(AppendPathPart("/a/", "[b]"), "/a/[b]");
    // What is counted is the forward slash, whatever the name says.
    EXPECT_EQ(CountBackslashes("/a/b/c"), 3);
    EXPECT_EQ(CountBackslashes("name"), 0);
    // The first three rows form a chain: the first folder becomes the "..." mark, and further
    // calls remove the folder after the mark. Once nothing but a mark or the root is left, the
    // string becomes empty, which gives a shortening loop its end.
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
    // The bitmap only provides a canvas to measure text on. Limits come from TextWidth of the
    // wanted string, so the test holds for any font metrics.
    bmp.SetSize(10, 10);
    TCanvas* c = bmp.Canvas();
    const std::string path = "/home/user/videos/clip.mp4";
    for (std::string want : {std::string("/home/user/videos/clip.mp4"), std::string("/.../user/videos/clip.mp4"),
                             std::string("/.../videos/clip.mp4"), std::string("/.../clip.mp4"),
                             std::string(".../clip.mp4"), std::string("clip.mp4")})
        EXPECT_EQ(ShortenPathToWidth(path, c, c->TextWidth(want)), want);
    // The bare file name is the last resort and is returned even if it does not fit.
    EXPECT_EQ(ShortenPathToWidth(path, c, 1), "clip.mp4");
}

TEST_F(FileCtl, MountsGiveTheirLabelsAndRemoteNames)
{
    const TMountInfo* net = MountAt("/mnt/net");
    const TMountInfo* usb = MountAt("/media/usb");
    // Stops the test before either pointer is dereferenced.
    ASSERT_TRUE(net && usb);
    // A copy is labelled, so the shared mount list stays as it was for other tests.
    TMountInfo labelled = *usb;
    labelled.Label = "My Disk";
    EXPECT_EQ(DriveVolumeLabel(labelled, tcLowerCase), "[my disk]");
    EXPECT_EQ(DriveVolumeLabel(labelled, tcUpperCase), "[MY DISK]");
    EXPECT_EQ(DriveVolumeLabel(*usb, tcLowerCase), "[]");
    EXPECT_EQ(DriveNetworkName(*net, tcLowerCase), "server:/export");
    EXPECT_EQ(DriveNetworkName(*usb, tcUpperCase), "[]");
    // A mount point matches only whole path components: "/media/usbstick" merely begins with the
    // same letters and therefore belongs to the root.
    EXPECT_EQ(MountPointOf("/media/usb/films"), "/media/usb");
    EXPECT_EQ(MountPointOf("/media/usbstick"), "/");
    EXPECT_EQ(MountPointOf(P("media")), "/");
}

TEST_F(FileCtl, TypedPathsResolveAgainstTheControlsFolder)
{
    const std::string media = P("media");
    // An existing folder goes entirely into Folder with an empty Name, while a file or a mask is
    // split off as the name. The path through odd/to-media comes back as typed.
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
    // A process allowed to override file modes, as root is, would enter the locked folder and get
    // no error, so this object has to live through the whole loop.
    TNoDacOverride noOverride;
    for (const auto& c : bad) {
        std::string drive, folder, name;
        try {
            SplitEnteredPath(c.Text, media, drive, folder, name);
            // Reached only if no exception was thrown; without it, a wrongly accepted path would
            // pass unnoticed.
            ADD_FAILURE() << c.Text;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), c.Error) << c.Text;
        }
    }
    EXPECT_TRUE(IsExistingFolder(P("odd/to-media")));
    EXPECT_FALSE(IsExistingFolder(P("media/a.avi")));
    EXPECT_FALSE(IsExistingFolder(""));
}
