// The namespace over the test tree: ids, special roots, names, attributes, enumeration, details, icons,
// renaming, new folders and the trash.
#include <sys/stat.h>
#include <unistd.h>

#include "SysTestSupport.h"

#include "ImgList.h"
#include "ShellNamespace.h"

namespace {

// The tests work on a prepared home folder, with H() giving paths inside it. An id is a list of
// names starting at a root such as Home, Desktop or Computer, and the empty id is the top of the
// namespace. The tests turn paths into ids, hand these to the namespace, and compare the answers
// with the files on disk.
class SysNamespace : public TSysHome {};

// The brackets let the empty id show as "[]", so it stays visible when several ids are strung
// together.
std::string Joined(const TShellId& id)
{
    std::string s = "[";
    for (size_t i = 0; i < id.size(); ++i)
        s += (i ? "," : "") + id[i];
    return s + "]";
}

// Keeps the order of the items, so comparing the result checks the sorting of an enumeration as
// well as its content.
std::string Names(TShellNamespace& ns, const std::vector<TShellId>& items)
{
    std::string s;
    for (const auto& id : items)
        s += (s.empty() ? "" : "|") + ns.DisplayName(id);
    return s;
}

}   // namespace

TEST_F(SysNamespace, IdsAreCanonicalTextAndLeadBackToTheirPaths)
{
    TShellNamespace ns;
    // The root nearest to the path wins: the desktop folder lies inside the home folder but starts
    // with Desktop, and paths outside both start with Computer and "/". Doubled slashes, "." and
    // ".." are gone from the id.
    const struct {
        std::string Path, Id;
    } cases[] = {
        {H(), "[Home]"},
        {H("tree/beta.txt"), "[Home,tree,beta.txt]"},
        {H() + "//tree/./Alpha/../beta.txt", "[Home,tree,beta.txt]"},
        {H("Schreibtisch"), "[Desktop]"},
        {H("Schreibtisch/a/b"), "[Desktop,a,b]"},
        {H("tree/link-to-alpha/inner"), "[Home,tree,link-to-alpha,inner]"},   // links stay as written
        {"/", "[Computer,/]"},
        {"/usr/../usr/bin", "[Computer,/,usr,bin]"},
    };
    for (const auto& c : cases) {
        const TShellId id = ns.IdFromPath(c.Path);
        EXPECT_EQ(Joined(id), c.Id) << c.Path;
        // The way back gives the cleaned path and not the text that was passed in, hence the
        // comparison with CanonicalPath.
        EXPECT_EQ(ns.PathFromId(id), CanonicalPath(c.Path)) << c.Path;
    }
    // The top of the namespace and Computer are no folders on disk, so their path is empty.
    EXPECT_EQ(ns.PathFromId({}), "");
    EXPECT_EQ(ns.PathFromId({"Computer"}), "");
    const TShellId deep = ns.IdFromPath(H("tree/Alpha/inner"));
    EXPECT_EQ(Joined(TShellNamespace::Parent(deep)), "[Home,tree,Alpha]");
    std::string ancestors;
    for (const auto& a : TShellNamespace::Ancestors(deep))
        ancestors += Joined(a);
    // Ancestors run from the empty id down to the parent; the item itself is not among them.
    EXPECT_EQ(ancestors, "[][Home][Home,tree][Home,tree,Alpha]");
    // The same folder reached through another root is the same item; others order by name.
    TShellId same = {"Computer", "/"};
    // Cuts the home path at its slashes, starting after the leading one, which the "/" entry
    // already stands for. With a home of /tmp/x, the id becomes Computer, "/", tmp, x.
    for (size_t at = 1; at < H().size();) {
        size_t slash = H().find('/', at);
        same.push_back(H().substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        at = slash == std::string::npos ? H().size() : slash + 1;
    }
    EXPECT_EQ(ns.CompareIds(same, ns.IdFromPath(H())), 0);
    EXPECT_LT(ns.CompareIds(ns.IdFromPath(H("tree/Alpha")), ns.IdFromPath(H("tree/beta.txt"))), 0);
    EXPECT_EQ(ns.CompareIds({"Computer"}, {"Computer"}), 0);
    EXPECT_NE(ns.CompareIds({"Computer"}, {"Home"}), 0);
}

TEST_F(SysNamespace, SpecialRootsComeFromTheUserFoldersAndTheMissingOnesFail)
{
    TShellNamespace ns;
    TShellId id;
    // rfDesktopDirectory is the folder on disk, with an id and a path. rfDesktop further down is
    // the top of the namespace and gives the empty id, so success must be read from the return
    // value and not from the id.
    ASSERT_TRUE(ns.SpecialFolder(rfDesktopDirectory, id));
    EXPECT_EQ(Joined(id), "[Desktop]");
    EXPECT_EQ(ns.PathFromId(id), H("Schreibtisch"));
    ASSERT_TRUE(ns.SpecialFolder(rfPersonal, id));
    EXPECT_EQ(ns.PathFromId(id), H("Dokumente"));
    ASSERT_TRUE(ns.SpecialFolder(rfAppData, id));
    EXPECT_EQ(ns.PathFromId(id), H(".config"));
    ASSERT_TRUE(ns.SpecialFolder(rfDesktop, id));
    EXPECT_TRUE(id.empty());
    ASSERT_TRUE(ns.SpecialFolder(rfMyComputer, id));
    EXPECT_EQ(Joined(id), "[Computer]");
    // A garbage line leaves the default, which does not exist; folders this system has not fail.
    EXPECT_FALSE(ns.SpecialFolder(rfTemplates, id));
    for (TRootFolder f : {rfNetwork, rfInternet, rfPrinters, rfPrintHood, rfControlPanel, rfSendTo, rfFavorites,
                          rfRecent, rfRecycleBin, rfFonts})
        EXPECT_FALSE(ns.SpecialFolder(f, id)) << TShellNamespace::RootFolderName(f);
    // Gives the enum value for a known name and -1 for other text, such as a path.
    EXPECT_EQ(TShellNamespace::RootFolderKind("rfPersonal"), int(rfPersonal));
    EXPECT_EQ(TShellNamespace::RootFolderKind("C:\\"), -1);
    // Takes an absolute path to something that exists; the relative, missing and empty ones below
    // are refused.
    EXPECT_TRUE(ns.ParseDisplayName(H("tree/Alpha"), id));
    EXPECT_EQ(Joined(id), "[Home,tree,Alpha]");
    EXPECT_FALSE(ns.ParseDisplayName("tree/Alpha", id));
    EXPECT_FALSE(ns.ParseDisplayName(H("tree/missing"), id));
    EXPECT_FALSE(ns.ParseDisplayName("", id));
}

TEST_F(SysNamespace, NamesAttributesAndEnumeration)
{
    TShellNamespace ns;
    const TShellId tree = ns.IdFromPath(H("tree"));
    // A link to a folder is listed as a folder, and so is a folder whose content cannot be read.
    // Names with a leading dot need SHCONTF_INCLUDEHIDDEN.
    EXPECT_EQ(Names(ns, ns.Enum(tree, SHCONTF_FOLDERS)), "Alpha|link-to-alpha|locked");
    EXPECT_EQ(Names(ns, ns.Enum(tree, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN)), ".hiddendir|Alpha|link-to-alpha|locked");
    // A link without a target counts as a non-folder. The file .hidden is left out because the
    // flag for hidden items is not given.
    EXPECT_EQ(Names(ns, ns.Enum(tree, SHCONTF_NONFOLDERS)),
              "archive.zip|beta.txt|broken-link|clip.MP4|notes|pic.png|readonly.txt|run.sh|song.mp3|x\xEF\xBF\xBDy");
    EXPECT_EQ(Names(ns, ns.Enum({}, SHCONTF_FOLDERS)), "Computer|Desktop|Home");
    EXPECT_EQ(Names(ns, ns.Enum({}, SHCONTF_NONFOLDERS)), "");
    // A name that is not UTF-8 shows U+FFFD and keeps its bytes for the file system.
    const TShellId odd = ns.IdFromPath(H("tree/x\xFFy"));
    // The two forms must not be mixed up: the replaced character cannot be turned back into the
    // byte 0xFF, so only the parsing name leads to the file.
    EXPECT_EQ(ns.DisplayName(odd, SHGDN_INFOLDER), "x\xEF\xBF\xBDy");
    EXPECT_EQ(ns.DisplayName(odd, SHGDN_FORPARSING), H("tree/x\xFFy"));
    EXPECT_EQ(ns.DisplayName({}), "Desktop");
    EXPECT_EQ(ns.DisplayName({"Computer", "/"}), "File System");
    EXPECT_EQ(ns.DisplayName({"Computer"}, SHGDN_FORPARSING), "Computer");

    // Asks for all attribute bits of a path relative to the home folder.
    auto attrs = [&](const std::string& rel) { return ns.Attributes(ns.IdFromPath(H(rel)), 0xFFFFFFFFu); };
    // A link carries the link bit together with the folder bit of its target; the broken link
    // below has only the former.
    EXPECT_TRUE(attrs("tree/link-to-alpha") & SFGAO_LINK);
    EXPECT_TRUE(attrs("tree/link-to-alpha") & SFGAO_FOLDER);
    EXPECT_TRUE(attrs("tree/broken-link") & SFGAO_LINK);
    EXPECT_FALSE(attrs("tree/broken-link") & SFGAO_FOLDER);
    EXPECT_EQ(attrs("tree/.hidden") & (SFGAO_HIDDEN | SFGAO_GHOSTED), SFGAO_HIDDEN | SFGAO_GHOSTED);
    EXPECT_TRUE(attrs("tree/readonly.txt") & SFGAO_READONLY);
    EXPECT_FALSE(attrs("tree/beta.txt") & SFGAO_READONLY);
    EXPECT_TRUE(attrs("tree/beta.txt") & SFGAO_CANDELETE);
    EXPECT_TRUE(attrs("tree/beta.txt") & SFGAO_FILESYSTEM);
    EXPECT_FALSE(attrs("tree/beta.txt") & SFGAO_FOLDER);
    EXPECT_TRUE(attrs("tree/Alpha") & SFGAO_HASSUBFOLDER);
    EXPECT_FALSE(attrs("tree/.hiddendir") & SFGAO_HASSUBFOLDER);
    EXPECT_TRUE(attrs("tree/Alpha") & SFGAO_DROPTARGET);
    // Subfolders are reported for this same folder when all bits are asked for, as above, but not
    // when the mask names SFGAO_FOLDER alone.
    EXPECT_FALSE(ns.Attributes(ns.IdFromPath(H("tree/Alpha")), SFGAO_FOLDER) & SFGAO_HASSUBFOLDER);
    // A mask of 0 still yields attributes. Computer is a folder with subfolders but has no
    // SFGAO_FILESYSTEM, in line with its empty path.
    EXPECT_EQ(ns.Attributes({"Computer"}, 0) & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM),
              SFGAO_FOLDER | SFGAO_HASSUBFOLDER);
    EXPECT_FALSE(ns.Attributes({"Computer", "/"}, 0xFFFFFFFFu) & SFGAO_CANDELETE);   // a mount point
    // An item that does not exist gives 0 and not a guess from its name.
    EXPECT_EQ(ns.Attributes(ns.IdFromPath(H("tree/vanished")), 0xFFFFFFFFu), 0u);

    // A folder that cannot be read gives nothing and says why.
    if (::geteuid() != 0) {
        // Root may list the folder in spite of its mode, so the check is for other users only.
        EXPECT_TRUE(ns.Enum(ns.IdFromPath(H("tree/locked")), SHCONTF_NONFOLDERS).empty());
        EXPECT_NE(ns.LastError.find("locked"), std::string::npos);
    }
    EXPECT_TRUE(ns.Enum(ns.IdFromPath(H("tree/vanished")), SHCONTF_NONFOLDERS).empty());
    // An empty list alone could also mean an empty folder; LastError, which names the path, tells
    // the two apart.
    EXPECT_NE(ns.LastError.find(H("tree/vanished")), std::string::npos) << ns.LastError;
}

TEST_F(SysNamespace, DetailsAndIcons)
{
    TShellNamespace ns;
    TShellFileDetails d;
    ASSERT_TRUE(ns.FileDetails(ns.IdFromPath(H("tree/beta.txt")), d));
    EXPECT_EQ(d.Size, 20);
    EXPECT_EQ(d.Ext, ".txt");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", d.Modified), "2021-03-04 05:06:06");   // even seconds
    EXPECT_EQ(d.Attr, faArchive);
    ASSERT_TRUE(ns.FileDetails(ns.IdFromPath(H("tree/Alpha")), d));
    // Folders have no size or time here: -1 stands for "no value", so callers must not show or add
    // it up as a number.
    EXPECT_EQ(d.Size, -1);
    EXPECT_EQ(d.Modified, -1.0);
    EXPECT_EQ(d.Attr, faDirectory);
    ASSERT_TRUE(ns.FileDetails(ns.IdFromPath(H("tree/link-to-alpha")), d));
    // The link flag is added to the attributes of what the link leads to.
    EXPECT_EQ(d.Attr, faDirectory | faSymLink);
    ASSERT_TRUE(ns.FileDetails(ns.IdFromPath(H("tree/.hidden")), d));
    // The leading dot alone makes a file hidden.
    EXPECT_EQ(d.Attr, faArchive | faHidden);
    ASSERT_TRUE(ns.FileDetails(ns.IdFromPath(H("tree/readonly.txt")), d));
    EXPECT_EQ(d.Attr, faArchive | faReadOnly);
    std::string error;
    EXPECT_FALSE(ns.FileDetails(ns.IdFromPath(H("tree/vanished.txt")), d, &error));
    EXPECT_NE(error.find(H("tree/vanished.txt")), std::string::npos) << error;

    // The extension decides without regard to case, so clip.MP4 is a video. An archive and a name
    // without an extension get the plain file icon, and an open folder has a picture of its own.
    const struct {
        const char* Rel;
        bool Open;
        int Icon;
    } icons[] = {{"tree/Alpha", false, siFolder},    {"tree/Alpha", true, siOpenFolder}, {"tree/beta.txt", false, siText},
                 {"tree/clip.MP4", false, siVideo},  {"tree/song.mp3", false, siAudio},  {"tree/pic.png", false, siImage},
                 {"tree/run.sh", false, siProgram},  {"tree/archive.zip", false, siFile}, {"tree/notes", false, siFile}};
    for (const auto& c : icons)
        EXPECT_EQ(ns.IconIndex(ns.IdFromPath(H(c.Rel)), false, c.Open), c.Icon) << c.Rel;
    EXPECT_EQ(ns.IconIndex({}, false, false), siDesktop);
    EXPECT_EQ(ns.IconIndex({"Computer"}, false, false), siComputer);
    EXPECT_EQ(ns.IconIndex({"Home"}, false, false), siHome);
    EXPECT_EQ(ns.IconIndex({"Computer", "/"}, true, false), siFixedDisk);
    // The trash folder is made first, so that the icon is asked for a folder that exists.
    ForceDirectories(ns.TrashFolder());
    EXPECT_EQ(ns.IconIndex(ns.IdFromPath(ns.TrashFolder()), false, false), siTrash);
    // Both sizes hold siCount pictures, so one icon index serves the small and the large list.
    for (bool large : {false, true}) {
        TCustomImageList* list = TShellNamespace::SystemImageList(large);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), int(siCount));
        EXPECT_EQ(list->Width(), large ? 32 : 16);
        // Every picture has something drawn (alpha somewhere) and they differ from each other.
        std::vector<std::string> seen;
        for (int i = 0; i < list->Count(); ++i) {
            TBitmap b;
            list->GetBitmap(i, &b);
            std::string bytes;
            int opaque = 0;
            for (int y = 0; y < b.Height(); ++y) {
                // A pixel takes four bytes with alpha last: for x = 2 the alpha is byte 2 * 4 + 3
                // = 11 of the row.
                const uint8_t* row = static_cast<const uint8_t*>(b.ScanLine(y));
                // Collects the rows into one string, so that whole pictures can be compared. A row
                // 16 pixels wide adds 64 bytes.
                bytes.append(reinterpret_cast<const char*>(row), size_t(b.Width()) * 4);
                for (int x = 0; x < b.Width(); ++x)
                    opaque += row[x * 4 + 3] == 255;
            }
            EXPECT_GT(opaque, 0) << i;
            // Must come before the push_back below, or a picture would be found equal to itself.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), bytes), 0) << i;
            seen.push_back(bytes);
        }
    }
}

TEST_F(SysNamespace, RefusedRenamesChangeNothingAndNewFoldersAppear)
{
    TShellNamespace ns;
    const TShellId beta = ns.IdFromPath(H("tree/beta.txt"));
    const std::string before = TTempFolder::ReadFile(H("tree/beta.txt"));
    TShellId renamed;
    std::string error;
    // The length 3 is needed for the name with a zero byte: without it the string would stop at
    // "a", which is a valid name. The last entry is a name already taken in the same folder.
    for (const std::string& bad : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                  std::string("a\0b", 3), std::string("notes")}) {
        // Cleared in each round, because a message left from the round before would satisfy the
        // check below.
        error.clear();
        EXPECT_FALSE(ns.SetName(beta, bad, renamed, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(TTempFolder::ReadFile(H("tree/beta.txt")), before);
    // The rename to "notes" must not replace the file that has that name.
    EXPECT_EQ(TTempFolder::ReadFile(H("tree/notes")), "content of notes\n");
    // The item's name is part of its id, so the old id no longer leads to the file; the new one
    // comes back in renamed.
    ASSERT_TRUE(ns.SetName(beta, "伽马 gamma.txt", renamed, &error)) << error;
    EXPECT_EQ(Joined(renamed), "[Home,tree,伽马 gamma.txt]");
    EXPECT_EQ(TTempFolder::ReadFile(H("tree/伽马 gamma.txt")), before);
    EXPECT_FALSE(TTempFolder::Exists(H("tree/beta.txt")));
    EXPECT_FALSE(ns.SetName({"Computer", "/"}, "x", renamed, &error));

    TShellId made;
    ASSERT_TRUE(ns.CreateFolder(ns.IdFromPath(H("tree")), "新建文件夹", made, &error)) << error;
    EXPECT_TRUE(DirectoryExists(H("tree/新建文件夹")));
    // An existing folder is a failure and is not quietly handed back as the new one.
    EXPECT_FALSE(ns.CreateFolder(ns.IdFromPath(H("tree")), "新建文件夹", made, &error));
    EXPECT_FALSE(ns.CreateFolder(ns.IdFromPath(H("tree")), "..", made, &error));
    // Computer has no path on disk, so there is nowhere to make a folder.
    EXPECT_FALSE(ns.CreateFolder({"Computer"}, "x", made, &error));
}

TEST_F(SysNamespace, TheTrashKeepsARecordAndNamesCollisionsApart)
{
    TShellNamespace ns;
    TTempFolder::WriteFile(H("tree/报告 100%.txt"), "first");
    std::string error;
    ASSERT_TRUE(ns.MoveToTrash(ns.IdFromPath(H("tree/报告 100%.txt")), &error)) << error;
    EXPECT_FALSE(TTempFolder::Exists(H("tree/报告 100%.txt")));
    const std::string trash = H(".local/share/Trash");
    EXPECT_EQ(TTempFolder::ReadFile(trash + "/files/报告 100%.txt"), "first");
    const std::string info = TTempFolder::ReadFile(trash + "/info/报告 100%.txt.trashinfo");
    // The first 18 characters are the 12 of the heading, a line break and the 5 of "Path=".
    EXPECT_EQ(info.substr(0, 18), "[Trash Info]\nPath=");
    // The path is stored percent-encoded: a space is %20 and the percent sign itself %25. Only its
    // end is compared, since the start depends on where the test home lies.
    EXPECT_NE(info.find("/tree/%E6%8A%A5%E5%91%8A%20100%25.txt\n"), std::string::npos) << info;
    // Only the start of the year is checked, as the time of the run varies.
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;
    // The same name again goes beside it.
    TTempFolder::WriteFile(H("tree/报告 100%.txt"), "second");
    ASSERT_TRUE(ns.MoveToTrash(ns.IdFromPath(H("tree/报告 100%.txt")), &error)) << error;
    // The number goes before the extension, and the record takes the same numbered name, so each
    // file in the trash can still be matched to its record.
    EXPECT_EQ(TTempFolder::ReadFile(trash + "/files/报告 100%.2.txt"), "second");
    EXPECT_TRUE(TTempFolder::Exists(trash + "/info/报告 100%.2.txt.trashinfo"));
    // Another file system would mean deleting for good: refused, nothing changes.
    struct stat shm {}, tmp {};
    // Runs only where /dev/shm exists and lies on another device than the home folder; elsewhere
    // the refusal cannot be brought about this way.
    if (::stat("/dev/shm", &shm) == 0 && ::stat(H().c_str(), &tmp) == 0 && shm.st_dev != tmp.st_dev) {
        // The process id keeps test runs at the same time from using the same file, as this path
        // lies outside the test home.
        const std::string path = "/dev/shm/trash_test_" + std::to_string(::getpid());
        TTempFolder::WriteFile(path, "elsewhere");
        EXPECT_FALSE(ns.MoveToTrash(ns.IdFromPath(path), &error));
        EXPECT_NE(error.find("another file system"), std::string::npos) << error;
        EXPECT_EQ(TTempFolder::ReadFile(path), "elsewhere");
        ::unlink(path.c_str());
    }
    // The root of the file system and an item that does not exist are refused too.
    EXPECT_FALSE(ns.MoveToTrash({"Computer", "/"}, &error));
    EXPECT_FALSE(ns.MoveToTrash(ns.IdFromPath(H("tree/vanished")), &error));
}
