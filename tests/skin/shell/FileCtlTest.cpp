// The path routines of the file controls: joining, shortening, mount names and entering typed paths
// against a control's own folder.
#include <unistd.h>

#include "Graphics.h"
#include "ShellViewTestSupport.h"
#include "bsfilectrl.h"

#include <sys/stat.h>

#include <functional>

namespace {

// Checks path splitting, joining and shortening, mount naming, folder listing and filter parsing
// first as plain functions, then through the drive combo, directory list, file list and filter
// combo built on them. The control tests create their views, link them, pump messages, and then
// move one control and read the result from the others. Listings are flattened into one string, so
// a single comparison covers content, order and duplicates. The error checks expect EInOutError,
// and the control tests also expect the folder and rows to be as they were before the failed call.
class FileCtl : public TShellViewFixture {};

// Matches the whole mount point, not a prefix, and gives null when none is equal, so callers
// assert the result before dereferencing it. The result is the address of the list's entry; copy
// it before changing a field.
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
    // A separator is added only where the left part lacks one: "/" and "b" give "/b", not "//b".
    // Brackets around a part are kept, as list rows need them.
    EXPECT_EQ(AppendPathPart("/a", "b"), "/a/b");
    EXPECT_EQ(AppendPathPart("/", "b"), "/b");
    EXPECT_EQ(AppendPathPart("/a/", "[b]"), "/a/[b]");
    // The separators counted here are forward slashes: "/a/b/c" has three, a bare name none.
    EXPECT_EQ(CountBackslashes("/a/b/c"), 3);
    EXPECT_EQ(CountBackslashes("name"), 0);
    // The first three rows form a chain, each result being the next input. The "..." marker does
    // not count as a folder, so "/.../b/c/" loses "b" and keeps one marker. Once no folder is left
    // after it, ".../" becomes empty.
    const char* steps[][2] = {
        {"/a/b/c/", "/.../b/c/"}, {"/.../b/c/", "/.../c/"}, {"/.../c/", "/.../"}, {".../x/", ".../"},
        {".../", ""}, {"/", ""}, {"a/b/", ".../b/"},
    };
    for (auto& s : steps) {
        // DropFirstFolder edits its argument in place, so it gets a copy and the table keeps the
        // input for the failure message.
        std::string t = s[0];
        DropFirstFolder(t);
        EXPECT_EQ(t, s[1]) << s[0];
    }
    // Each width keeps the longest form that fits: the first folders go, then the root, then all.
    TBitmap bmp;
    bmp.SetSize(10, 10);
    TCanvas* c = bmp.Canvas();
    const std::string path = "/home/user/videos/clip.mp4";
    // Each form is measured and its own width is then passed as the limit, so a text exactly as
    // wide as the space must count as fitting.
    for (std::string want : {std::string("/home/user/videos/clip.mp4"), std::string("/.../user/videos/clip.mp4"),
                             std::string("/.../videos/clip.mp4"), std::string("/.../clip.mp4"),
                             std::string(".../clip.mp4"), std::string("clip.mp4")})
        EXPECT_EQ(ShortenPathToWidth(path, c, c->TextWidth(want)), want);
    // The file name is the shortest form: it comes back whole even when one pixel cannot hold it.
    EXPECT_EQ(ShortenPathToWidth(path, c, 1), "clip.mp4");
}

TEST_F(FileCtl, MountsGiveTheirLabelsAndRemoteNames)
{
    const TMountInfo* net = MountAt("/mnt/net");
    const TMountInfo* usb = MountAt("/media/usb");
    ASSERT_TRUE(net && usb);
    // A copy, so that setting a label here leaves the namespace's own mount entry alone for the
    // "[]" check below.
    TMountInfo labelled = *usb;
    labelled.Label = "My Disk";
    EXPECT_EQ(DriveVolumeLabel(labelled, tcLowerCase), "[my disk]");
    EXPECT_EQ(DriveVolumeLabel(labelled, tcUpperCase), "[MY DISK]");
    EXPECT_EQ(DriveVolumeLabel(*usb, tcLowerCase), "[]");
    // A remote mount gives its source without brackets; a local one gives "[]", the same text as a
    // missing label.
    EXPECT_EQ(DriveNetworkName(*net, tcLowerCase), "server:/export");
    EXPECT_EQ(DriveNetworkName(*usb, tcUpperCase), "[]");
    EXPECT_EQ(MountPointOf("/media/usb/films"), "/media/usb");
    // "/media/usbstick" begins with the characters of "/media/usb" but is not inside it. Matching
    // must stop at a separator, so the root is the mount that holds it.
    EXPECT_EQ(MountPointOf("/media/usbstick"), "/");
    EXPECT_EQ(MountPointOf(P("media")), "/");
}

TEST_F(FileCtl, TypedPathsResolveAgainstTheControlsFolder)
{
    const std::string media = P("media");
    // Text is resolved against Base, and an empty Name means that the text named a folder.
    // Brackets are removed as in list rows, so "[..]" in media/sub gives media. A folder reached
    // through a link keeps the path as typed, as in odd/to-media/sub.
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
    // The drive is expected to be "/" in each case, since the tree lies on the root mount.
    for (const auto& c : cases) {
        std::string drive, folder, name;
        SplitEnteredPath(c.Text, c.Base, drive, folder, name);
        EXPECT_EQ(folder, c.Folder) << c.Text;
        EXPECT_EQ(name, c.Name) << c.Text;
        EXPECT_EQ(drive, "/") << c.Text;
    }
    // Relative texts start from media. Going through a.avi as if it were a folder gives a
    // different error from a name that does not exist.
    const struct {
        std::string Text, Error;
    } bad[] = {
        {"missing/a.avi", "No such file or directory"},
        {"missing", "No such file or directory"},
        {P("media/a.avi/x"), "Not a directory"},
        {P("odd/locked"), "Permission denied"},
        {P("odd/locked/secret.txt"), "Permission denied"},
    };
    // Linux skips permission checks for a process with CAP_DAC_OVERRIDE, such as one run as root,
    // and the locked cases would then raise nothing. The object lives until the end of the test,
    // so it is created after the cases that need no such limit.
    TNoDacOverride noOverride;
    for (const auto& c : bad) {
        std::string drive, folder, name;
        try {
            SplitEnteredPath(c.Text, media, drive, folder, name);
            // Reached only when the call returned without raising; an exception of another type
            // leaves the test and fails it too.
            ADD_FAILURE() << c.Text;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), c.Error) << c.Text;
        }
    }
    // A link to a folder counts as a folder; a file and an empty path do not.
    EXPECT_TRUE(IsExistingFolder(P("odd/to-media")));
    EXPECT_FALSE(IsExistingFolder(P("media/a.avi")));
    EXPECT_FALSE(IsExistingFolder(""));
}

TEST_F(FileCtl, EntriesAreListedByMaskAndKindOnce)
{
    // Joins the names in the order returned, so an entry listed twice or out of place changes the
    // string.
    auto names = [&](const std::string& folder, const std::string& mask, TbsFileType type) {
        std::string s;
        for (const TbsFileEntry& e : ListFolderEntries(P(folder), mask, type))
            s += (s.empty() ? "" : " ") + e.Name;
        return s;
    };
    // Kinds combine as flags. The expected order fits a comparison with letters taken as capitals:
    // "[" (0x5B) comes after "X" (0x58), so bracketed folders follow x.zip, and "[..]" precedes
    // "[.]" because "." sorts before "]". An empty mask part matches nothing, and so does the
    // unfinished pattern "[".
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
    // x.aiff matches the mask as well but is still writable, so x.zip alone must come back.
    EXPECT_EQ(names("media", "x.*", bsftReadOnly), "x.zip");
    // The visible subfolders, links to folders among them.
    std::string subs;
    // Names come without brackets and without "." and "..". The locked folder is listed too, since
    // naming it needs access to its parent only.
    for (const std::string& s : ReadSubfolders(P("odd")))
        subs += s + " ";
    EXPECT_EQ(subs, "locked loop to-media 中文目录 ");
    TNoDacOverride noOverride;
    // Each lambda has its own type; wrapping them in std::function gives the braced list one
    // element type to loop over.
    for (auto call : {std::function<void()>([&] { ListFolderEntries(P("odd/locked"), "*.*", bsftNormal); }),
                      std::function<void()>([&] { ReadSubfolders(P("odd/locked")); }),
                      std::function<void()>([&] { ListFolderEntries(P("missing"), "*.*", bsftNormal); })}) {
        try {
            call();
            ADD_FAILURE();
        } catch (const EInOutError& e) {
            // One check serves the three calls, so either message passes for each of them.
            EXPECT_TRUE(e.Message() == "Permission denied" || e.Message() == "No such file or directory") << e.Message();
        }
    }
}

TEST_F(FileCtl, FilterTextsGiveDescriptionsAndMasks)
{
    // Writes each pair as "<description=mask>", which keeps empty parts visible.
    auto rows = [](const std::string& filter) {
        std::string s;
        for (const TbsFilterItem& i : ParseFilterText(filter))
            s += "<" + i.Description + "=" + i.Mask + ">";
        return s;
    };
    EXPECT_EQ(rows("All files (*.*)|*.*"), "<All files (*.*)=*.*>");
    // Fields are taken in pairs and an unpaired last one is dropped. "|||" splits into four empty
    // fields and so gives two empty pairs, while "A|*.a|" has three fields and gives one.
    EXPECT_EQ(rows("A|*.a|B|*.b|trailing"), "<A=*.a><B=*.b>");
    EXPECT_EQ(rows("no bar"), "");
    EXPECT_EQ(rows("|||"), "<=><=>");
    EXPECT_EQ(rows("A|*.a|"), "<A=*.a>");
    const std::string main = TTempFolder::ReadFile(TEST_DATA_DIR "/shell/main_filter.txt");
    const auto items = ParseFilterText(main);
    // Stops the test on a wrong count, because the next lines index the first and last items
    // directly.
    ASSERT_EQ(items.size(), 42u);
    EXPECT_EQ(items[0].Description, "所有文件格式 (*.*)");
    EXPECT_EQ(items[41].Mask, "*.aif; *.aiff");
}

TEST_F(FileCtl, TheDriveComboListsTheMountsAndMovesItsDirectoryList)
{
    auto* drives = View<TbsSkinDriveComboBox>(0, 0, 200, 22);
    auto* dirs = View<TbsSkinDirectoryListBox>(0, 30, 200, 200);
    drives->SetDirList(dirs);
    Pump();
    std::string rows;
    for (int i = 0; i < drives->Items()->Count(); ++i)
        rows += drives->Items()->Strings(i) + "\n";
    // Each row is the mount point followed by its remote name or its bracketed label; the row of
    // /media/usb is expected to be the mount point alone.
    EXPECT_EQ(rows, "/ []\n/data []\n/media/usb\n/media/cdrom []\n/mnt/net server:/export\n/mnt/ram []\n");
    EXPECT_EQ(drives->Drive(), "/");
    EXPECT_EQ(drives->ItemIndex(), 0);
    // The letter case applies to the name part only; the mount point is a real path and keeps its
    // own.
    drives->SetTextCase(tcUpperCase);
    EXPECT_EQ(drives->Items()->Strings(4), "/mnt/net SERVER:/EXPORT");
    // A mount that cannot be entered leaves the list where it is.
    dirs->SetDirectory(P("media"));
    // The combo and its list disagree after this: the combo shows /data while the list stays in
    // media, which lies on "/".
    drives->SetItemIndex(1);
    EXPECT_EQ(drives->Drive(), "/data");
    EXPECT_EQ(dirs->Directory(), P("media"));
    EXPECT_EQ(dirs->Drive(), "/");
    // Choosing the root's row again moves nothing.
    drives->SetItemIndex(0);
    EXPECT_EQ(drives->Drive(), "/");
    EXPECT_EQ(dirs->Directory(), P("media"));
}

TEST_F(FileCtl, TheDirectoryListShowsTheChainAndTheSubfoldersAndOpensRows)
{
    auto* dirs = View<TbsSkinDirectoryListBox>(0, 0, 300, 280);
    auto* files = View<TbsSkinFileListBox>(0, 0, 100, 100);
    auto* label = View<TbsSkinStdLabel>(0, 285, 100, 14);
    // Keeps the label 100 pixels wide, so the caption has a fixed limit to be shortened to.
    label->SetAutoSize(false);
    dirs->SetFileList(files);
    dirs->SetDirLabel(label);
    Pump();
    dirs->SetDirectory(P("media"));
    auto rows = [&] {
        std::string s;
        for (int i = 0; i < dirs->Items()->Count(); ++i)
            s += (i == dirs->ItemIndex() ? "*" : "") + dirs->Items()->Strings(i) + "|";
        return s;
    };
    // The rows start with the chain from the root down to the current folder, then come its
    // subfolders. With the tree directly under /tmp, media is row 3, old.zip row 4 and sub row 5.
    const std::string top = "/|tmp|" + ExtractFileName(P()) + "|";
    EXPECT_EQ(rows(), top + "*media|old.zip|sub|");
    EXPECT_EQ(dirs->GetItemPath(0), "/");
    EXPECT_EQ(dirs->GetItemPath(2), P());
    EXPECT_EQ(dirs->GetItemPath(3), P("media"));
    EXPECT_EQ(dirs->GetItemPath(5), P("media/sub"));
    // There are six rows, so index 9 is past the end and gives an empty path instead of failing.
    EXPECT_EQ(dirs->GetItemPath(9), "");
    EXPECT_EQ(files->Directory(), P("media"));
    EXPECT_TRUE(dirs->PreserveCase() && dirs->CaseSensitive());
    EXPECT_EQ(dirs->Drive(), "/");
    // The label shows the folder shortened to its width.
    EXPECT_EQ(label->Caption(), ShortenPathToWidth(P("media"), label->Canvas(), label->Width()));
    // Shows that the path really was too wide; without this the comparison above would also pass
    // for an unshortened caption.
    EXPECT_NE(label->Caption(), P("media"));
    // Opening a subfolder row, an ancestor row; a path ending in a file name goes to the file's folder.
    dirs->SetItemIndex(5);
    dirs->OpenCurrent();
    EXPECT_EQ(rows(), top + "media|*sub|deep|");
    EXPECT_EQ(files->Directory(), P("media/sub"));
    dirs->SetItemIndex(2);
    char32_t enter = U'\r';
    dirs->ListBoxKeyPress(enter);
    EXPECT_EQ(rows(), "/|tmp|*" + ExtractFileName(P()) + "|home|media|odd|");
    dirs->SetDirectory(P("media/sub/clip.mkv"));
    EXPECT_EQ(dirs->Directory(), P("media/sub"));
    // A relative path starts from the list's current folder, so ".." leads from media/sub to
    // media.
    dirs->SetDirectory("..");
    EXPECT_EQ(dirs->Directory(), P("media"));
    dirs->SetDirectory("/");
    EXPECT_EQ(dirs->Items()->Strings(0), "/");
    EXPECT_EQ(dirs->ItemIndex(), 0);
    // A folder that cannot be entered raises and the list keeps its folder and rows.
    dirs->SetDirectory(P("odd"));
    const std::string before = rows();
    TNoDacOverride noOverride;
    try {
        dirs->SetDirectory(P("odd/locked"));
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Permission denied");
    }
    EXPECT_EQ(dirs->Directory(), P("odd"));
    EXPECT_EQ(rows(), before);
}

TEST_F(FileCtl, TheFileListBoxFollowsMasksKindsAndTypedPaths)
{
    auto* files = View<TbsSkinFileListBox>(0, 0, 300, 280);
    auto* edit = View<TEdit>(0, 285, 200, 14);
    Pump();
    files->SetFileEdit(edit);
    files->ChangeFolder(P("media"));
    auto rows = [&] {
        std::string s;
        for (int i = 0; i < files->Items()->Count(); ++i)
            s += (i == files->ItemIndex() ? "*" : "") + files->Items()->Strings(i) + "|";
        return s;
    };
    // Rows show FFShown while the file's real name is FFName; the checks below use the real name
    // for paths and the shown one for rows and the edit.
    EXPECT_EQ(rows(), "a.avi|B.MP4|x.aiff|x.zip|视频.mp4|" + FFShown + "|");
    // With no file selected the edit shows the mask.
    EXPECT_EQ(edit->Text(), "*.*");
    files->SetFileType(bsftNormal | bsftDirectory);
    EXPECT_EQ(rows(), "a.avi|B.MP4|x.aiff|x.zip|[..]|[.]|[old.zip]|[sub]|视频.mp4|" + FFShown + "|");
    files->SetFileType(bsftNormal);
    // A pattern becomes the mask; a name is selected; a name the mask hides becomes the mask.
    files->ApplyFilePath("*.avi");
    EXPECT_EQ(files->Mask(), "*.avi");
    EXPECT_EQ(rows(), "a.avi|" + FFShown + "|");
    files->ApplyFilePath(FFName);
    EXPECT_EQ(files->FileName(), P("media/" + FFName));
    EXPECT_EQ(edit->Text(), FFShown);
    // The mask "*.avi" hides x.zip, so the name itself becomes the mask and its single row is
    // selected.
    files->ApplyFilePath("x.zip");
    EXPECT_EQ(files->Mask(), "x.zip");
    EXPECT_EQ(rows(), "*x.zip|");
    // A full path elsewhere moves the list.
    files->SetMask("*.*");
    files->ApplyFilePath(P("media/sub/clip.mkv"));
    EXPECT_EQ(files->Directory(), P("media/sub"));
    EXPECT_EQ(files->FileName(), P("media/sub/clip.mkv"));
    // The same name first, then one that differs in letter case.
    TTempFolder::WriteFile(P("media/sub/CLIP.mkv"), "");
    // The file was written behind the list's back, so the folder is read again before the new name
    // can be selected.
    files->UpdateFiles();
    files->SelectName("CLIP.mkv");
    EXPECT_EQ(files->SelectedName(), "CLIP.mkv");
    // No row has exactly this name, so the search falls back to ignoring letter case. clip.mkv
    // would match as well, but CLIP.mkv is the row expected.
    files->SelectName("clip.MKV");
    EXPECT_EQ(files->SelectedName(), "CLIP.mkv");
    // A folder row's file name is its bracketed text in the folder.
    files->SetFileType(bsftDirectory);
    files->SelectName("[deep]");
    EXPECT_EQ(files->FileName(), P("media/sub/[deep]"));
    // Applying the same bracketed text enters the folder, whereas selecting its row above left the
    // list where it was.
    files->ApplyFilePath("[deep]");
    EXPECT_EQ(files->Directory(), P("media/sub/deep"));
    // A folder that cannot be read raises and the list keeps its folder and rows.
    files->SetFileType(bsftNormal);
    files->ChangeFolder(P("odd"));
    const std::string before = rows();
    TNoDacOverride noOverride;
    // Both ways into the locked folder must raise before anything in the list changes, whether it
    // is named directly or through a file inside it.
    EXPECT_THROW(files->ChangeFolder(P("odd/locked")), EInOutError);
    EXPECT_THROW(files->ApplyFilePath(P("odd/locked/secret.txt")), EInOutError);
    EXPECT_EQ(files->Directory(), P("odd"));
    EXPECT_EQ(rows(), before);
}

TEST_F(FileCtl, TheFilterComboHandsItsMasksToTheFileList)
{
    auto* filter = View<TbsSkinFilterComboBox>(0, 0, 300, 22);
    auto* files = View<TbsSkinFileListBox>(0, 30, 300, 200);
    filter->SetFileList(files);
    Pump();
    // An untouched combo already has one row, for "*.*".
    EXPECT_EQ(filter->Items()->Count(), 1);
    EXPECT_EQ(filter->Items()->Strings(0), "All files (*.*)");
    EXPECT_EQ(filter->Mask(), "*.*");
    filter->SetFilter(TTempFolder::ReadFile(TEST_DATA_DIR "/shell/main_filter.txt"));
    EXPECT_EQ(filter->Items()->Count(), 42);
    EXPECT_EQ(filter->ItemIndex(), 0);
    // Selecting a row is enough to pass its mask to the linked list; the mask keeps the blank
    // after the semicolon.
    filter->SetItemIndex(41);
    EXPECT_EQ(files->Mask(), "*.aif; *.aiff");
    // No row selected: the last one is.
    filter->SetFilter("A|*.a|B|*.b|dropped");
    // The unpaired "dropped" gives no row, so two remain and the last is index 1. Mask is read
    // before ItemIndex here, and both must agree on that row.
    filter->SetItemIndex(-1);
    EXPECT_EQ(filter->Mask(), "*.b");
    EXPECT_EQ(filter->ItemIndex(), 1);
    // The same text in another letter case changes nothing; no "|" gives no rows.
    filter->SetFilter("a|*.A|b|*.B|DROPPED");
    EXPECT_EQ(filter->Items()->Strings(0), "A");
    filter->SetFilter("no bar");
    EXPECT_EQ(filter->Items()->Count(), 0);
    // With no rows to take a mask from, "*.*" is given.
    EXPECT_EQ(filter->Mask(), "*.*");
}
