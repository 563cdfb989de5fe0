// The item model of the shell views over the views tree: identifier lists, roots, items with their names,
// attributes, details, renaming and opening.
#include <sys/stat.h>
#include <unistd.h>

#include "ShellTestSupport.h"

namespace {

// Runs the shell item model against a real directory tree that the fixture builds afresh for each
// test. Paths go through P and Id to become identifier lists, lists become TbsShellFolder items,
// and the tests compare what the items report with the disk or with the recorded system actions.
// Items made by CreateFolderFromIdList or new belong to the test and are released with
// TObject::Free, while children built on the stack take such an item as their parent. Several
// tests change the tree midway, so the order of their steps matters: what an item has already read
// is told apart from what it reads again.
class ShellModel : public TShellFixture {};

// Renders a list in one line so that lists can be compared and printed as strings: an empty list
// gives "[]", and {"Computer", "/"} gives "[Computer,/]". Items are not escaped, so a comma inside
// a name looks like a separator.
std::string Joined(const TShellId& id)
{
    std::string s = "[";
    for (size_t i = 0; i < id.size(); ++i)
        s += (i ? "," : "") + id[i];
    return s + "]";
}

}   // namespace

TEST_F(ShellModel, IdListsAreValuesWithTheRoutinesOfTheirOldNames)
{
    const TShellId abc = {"Computer", "/", "tmp"};
    EXPECT_EQ(IdListItemCount(abc), 3);
    EXPECT_EQ(Joined(IdListJoin({"Computer"}, {"/", "tmp"})), "[Computer,/,tmp]");
    // The desktop is the empty list, so joining it in front of another list changes nothing.
    EXPECT_EQ(Joined(IdListJoin(NewDesktopIdList(), abc)), Joined(abc));
    EXPECT_EQ(Joined(IdListLastItem(abc)), "[tmp]");
    EXPECT_EQ(Joined(IdListLastItem({})), "[]");
    TShellId d = IdListClone(abc);
    IdListDropLast(d);
    EXPECT_EQ(Joined(d), "[Computer,/]");
    TShellId desktop = NewDesktopIdList();
    // Dropping from a list that is already empty must leave it empty, so code walking upwards may
    // stop at the desktop without a check of its own.
    IdListDropLast(desktop);
    EXPECT_TRUE(desktop.empty());
    // The ancestors of a three-item list: the desktop, then one and two items.
    const auto a = IdListAncestors(abc);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(Joined(a[0]) + Joined(a[1]) + Joined(a[2]), "[][Computer][Computer,/]");
    EXPECT_TRUE(IdListAncestors({}).empty());
    // Equal by the namespace: the same path, the same virtual item; not by name alone.
    EXPECT_TRUE(IdListsEqual(Id("media/./sub"), ShellNamespace().IdFromPath(P("media/sub/deep/.."))));
    EXPECT_TRUE(IdListsEqual({"Computer"}, {"Computer"}));
    EXPECT_FALSE(IdListsEqual(Id("media/sub"), Id("odd/sub")));
    EXPECT_EQ(ObjectTypesToEnumFlags(otFolders | otNonFolders | otHidden), 0xE0u);
    EXPECT_EQ(ObjectTypesToEnumFlags(otFolders), uint32_t(SHCONTF_FOLDERS));
}

TEST_F(ShellModel, RootsResolveNamesAndFoldersAndKeepTheOldOnesOnError)
{
    const struct {
        std::string Root, Id;
    } good[] = {
        {"rfDesktop", "[]"},
        {"RFMYCOMPUTER", "[Computer]"},       // names of the special folders ignore case
        {"rfPersonal", "[Home,Documents]"},
        {"rfDesktopDirectory", "[Desktop]"},
        {"rfTemplates", "[Home,Templates]"},
        {"", ""},                             // replaced below: the fixture's media folder
    };
    // No folder exists before the first call. Each later call is handed the previous folder and
    // returns its replacement; the test frees just the last one, so a successful call takes over
    // the folder passed in.
    TbsShellFolder* folder = nullptr;
    TRoot old;
    for (auto c : good) {
        // The trailing slash is deliberate input: the result must equal the list of "media"
        // without it.
        TRoot root = c.Root.empty() ? P("media/") : c.Root;
        const std::string want = c.Root.empty() ? Joined(Id("media")) : c.Id;
        folder = CreateRootFolder(folder, old, root);
        EXPECT_EQ(Joined(folder->AbsoluteID()), want) << c.Root;
        EXPECT_EQ(folder->Parent(), GlobalDesktopFolder());
        EXPECT_EQ(folder->Level(), 0);
        // Carries the accepted root into the next round. After the loop it holds the media path,
        // the value the failing calls below have to restore.
        old = root;
    }
    const TShellId kept = folder->AbsoluteID();
    // The rejected roots are an empty one, a relative path, a missing folder, a plain file, and
    // names that do not resolve. "rfDesktop2" shows that a name has to match as a whole, not just
    // by its beginning.
    for (std::string bad : {std::string(), std::string("relative/media"), P("missing"), P("media/a.avi"),
                            std::string("rfPrinters"), std::string("rfNetwork"), std::string("rfDesktop2")}) {
        // A copy, because the call writes the old root back into its argument on error, while the
        // message check still needs the rejected text.
        TRoot root = bad;
        try {
            CreateRootFolder(folder, old, root);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Error setting path: \"" + bad + "\"");
        }
        EXPECT_EQ(root, old) << bad;
        EXPECT_EQ(folder->AbsoluteID(), kept);   // the old folder stays (and is alive)
    }
    TObject::Free(folder);
}

TEST_F(ShellModel, ItemsKnowTheirLevelNamesPathsAndKinds)
{
    TbsShellFolder* root = CreateFolderFromIdList(Id("media"));
    // An item made straight from a list is the top of its own tree: its relative list is the whole
    // list and its level is 0, however many items the list has. Levels below count parents, so
    // deep is 2.
    EXPECT_EQ(root->RelativeID(), root->AbsoluteID());
    EXPECT_TRUE(root->ShellFolder());
    TbsShellFolder sub(root, {"sub"}, true);
    TbsShellFolder deep(&sub, {"deep"}, true);
    EXPECT_EQ(root->Level(), 0);
    EXPECT_EQ(sub.Level(), 1);
    EXPECT_EQ(deep.Level(), 2);
    EXPECT_EQ(deep.PathName(), P("media/sub/deep"));
    EXPECT_EQ(Joined(deep.AbsoluteID()), Joined(Id("media/sub/deep")));

    const struct {
        std::string Path, Shown;
        bool Folder;
    } items[] = {
        {"media/" + FFName, FFShown, false},
        {"media/视频.mp4", "视频.mp4", false},
        {"media/x.zip", "x.zip", false},             // an archive is a file
        {"media/old.zip", "old.zip", true},          // a folder named like one is a folder
        {"odd/to-media", "to-media", true},
        {"odd/loop", "loop", true},
        {"odd/broken", "broken", false},
        {"odd/fifo", "fifo", false},
        {"odd/two\nlines.txt", "two\nlines.txt", false},
    };
    for (const auto& c : items) {
        TbsShellFolder* f = CreateFolderFromIdList(Id(c.Path));
        EXPECT_EQ(f->DisplayName(), c.Shown) << c.Path;
        EXPECT_EQ(f->PathName(), P(c.Path)) << c.Path;            // the bytes as they are
        EXPECT_EQ(f->FullObjectName(), P(c.Path)) << c.Path;
        EXPECT_EQ(f->IsFolder(), c.Folder) << c.Path;
        TObject::Free(f);
    }
    // A path longer than 260 characters is kept whole.
    const std::string longName = "odd/" + std::string(251, '0') + ".txt";
    TbsShellFolder* f = CreateFolderFromIdList(Id(longName));
    EXPECT_EQ(f->FullObjectName(), P(longName));
    // The part below the fixture's root is already 4 + 251 + 4 = 259 characters, so the root and
    // its slash take the path past 260.
    EXPECT_GT(f->FullObjectName().size(), 260u);
    TObject::Free(f);
    // Virtual items are named by the namespace and have no file name.
    TbsShellFolder* computer = CreateFolderFromIdList({"Computer"});
    TbsShellFolder fs(computer, {"/"}, true);
    EXPECT_EQ(computer->DisplayName(), "Computer");
    EXPECT_EQ(computer->PathName(), "Computer");
    EXPECT_EQ(computer->FullObjectName(), "");
    EXPECT_EQ(fs.DisplayName(), "File System");
    EXPECT_EQ(fs.FullObjectName(), "/");
    EXPECT_EQ(GlobalDesktopFolder()->DisplayName(), "Desktop");
    EXPECT_EQ(GlobalDesktopFolder()->Parent(), nullptr);
    TObject::Free(computer);
    TObject::Free(root);
}

TEST_F(ShellModel, CapabilitiesAndPropertiesAreReadOnceFromTheAttributes)
{
    TbsShellFolder* root = CreateFolderFromIdList(Id("odd"));
    // The flags 0xE0 ask for folders, files and hidden entries together; without the hidden bit
    // ".dot.txt" would be absent and the lookup below would return null.
    const auto children = ShellNamespace().EnumChildren(root->AbsoluteID(), 0xE0);
    ASSERT_GE(children.size(), 10u);
    // The attributes of one pass over the folder are those the namespace gives item by item.
    for (const auto& c : children) {
        const TShellId id = IdListJoin(root->AbsoluteID(), {c.Name});
        EXPECT_EQ(c.Attributes, ShellNamespace().Attributes(id, 0)) << c.Name;
    }
    // Builds an item from the enumerated entry, handing over the attributes already read. An
    // unknown name gives null, which the assertion below catches; the caller frees the result.
    auto itemOf = [&](const std::string& name) {
        for (const auto& c : children)
            if (c.Name == name)
                return new TbsShellFolder(root, {c.Name}, (c.Attributes & SFGAO_FOLDER) != 0, c.Attributes);
        return static_cast<TbsShellFolder*>(nullptr);
    };
    TbsShellFolder* link = itemOf("to-media");
    TbsShellFolder* dot = itemOf(".dot.txt");
    TbsShellFolder* lead = itemOf("-lead.txt");
    ASSERT_TRUE(link && dot && lead);
    EXPECT_TRUE(link->Properties() & fpIsLink);
    EXPECT_TRUE(link->IsFolder());
    EXPECT_TRUE(dot->Properties() & fpCut);
    EXPECT_TRUE(lead->Properties() & fpFileSystem);
    const uint8_t all = fcCanCopy | fcCanDelete | fcCanLink | fcCanMove | fcCanRename;
    // Masked with the five expected bits, so further capability bits do not fail the test.
    EXPECT_EQ(lead->Capabilities() & all, all);
    EXPECT_FALSE(lead->Properties() & fpReadOnly);
    // Kept until the item is read again.
    ::chmod(P("odd/-lead.txt").c_str(), 0444);
    EXPECT_FALSE(lead->Properties() & fpReadOnly);
    lead->Invalidate();
    EXPECT_TRUE(lead->Properties() & fpReadOnly);
    // A mount cannot be renamed or deleted.
    TbsShellFolder* fs = CreateFolderFromIdList({"Computer", "/"});
    EXPECT_FALSE(fs->Capabilities() & (fcCanRename | fcCanDelete));
    // A rename the item does not support returns false, unlike a failed attempt, which raises.
    EXPECT_FALSE(fs->Rename("root"));
    for (TbsShellFolder* f : {link, dot, lead, fs, root})
        TObject::Free(f);
}

TEST_F(ShellModel, DetailsAreSizeTypeModifiedAndAttributes)
{
    TbsShellFolder* root = CreateFolderFromIdList(Id("media"));
    TbsShellFolder file(root, {"a.avi"}, false), folder(root, {"sub"}, true), gone(root, {"gone.mp4"}, false);
    // The inner handler checks the message, then throws again so that the outer macro still sees
    // the exception.
    EXPECT_THROW(
        {
            try {
                file.DetailText(1);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "a.avi: Missing call to LoadColumnDetails");
                throw;
            }
        },
        Exception);
    file.LoadColumnDetails(root, 0, 4);
    folder.LoadColumnDetails(root, 0, 4);
    const auto row = [](TbsShellFolder& f) {
        return f.DetailText(1) + "|" + f.DetailText(2) + "|" + f.DetailText(3) + "|" + f.DetailText(4);
    };
    // The time is local time, which the fixture pins to UTC; in another zone the text would
    // differ.
    EXPECT_EQ(row(file), "1000|.avi|2021-03-01 10:00|32");
    // A folder: no size, its own time.
    EXPECT_EQ(row(folder), "||2021-01-05 00:00|16");
    // A vanished item has blank details and raises nothing.
    gone.LoadColumnDetails(root, 0, 4);
    EXPECT_EQ(row(gone), "|||");
    // Loaded once for a column count; a larger count reads them again.
    ::unlink(P("media/a.avi").c_str());
    // The file is gone, but three columns are covered by the four already loaded, so the old size
    // stays. Asking for five exceeds four, forces a new read and leaves the size blank.
    file.LoadColumnDetails(root, 0, 3);
    EXPECT_EQ(file.DetailText(1), "1000");
    file.LoadColumnDetails(root, 0, 5);
    EXPECT_EQ(file.DetailText(1), "");
    EXPECT_EQ(file.DetailCount(), 5);
    // Items of a virtual folder have no details.
    TbsShellFolder* computer = CreateFolderFromIdList({"Computer"});
    TbsShellFolder fs(computer, {"/"}, true);
    fs.LoadColumnDetails(computer, 0, 4);
    // Loading from a virtual parent stores nothing, so asking for a text raises instead of
    // returning a blank.
    EXPECT_THROW(fs.DetailText(1), Exception);
    TObject::Free(computer);
    TObject::Free(root);
}

TEST_F(ShellModel, RenamingReplacesTheListsOrRaisesAndKeepsThem)
{
    TbsShellFolder* root = CreateFolderFromIdList(Id("media"));
    TbsShellFolder item(root, {"a.avi"}, false);
    ASSERT_TRUE(item.Rename("renamed.avi"));
    EXPECT_EQ(Joined(item.RelativeID()), "[renamed.avi]");
    EXPECT_EQ(item.PathName(), P("media/renamed.avi"));
    EXPECT_TRUE(TTempFolder::Exists(P("media/renamed.avi")));
    // A name already taken by another file, an empty name and one with a slash: each must raise
    // and leave the item on its last good name.
    for (std::string bad : {"B.MP4", "", "x/y"}) {
        try {
            item.Rename(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Rename to " + bad + " failed");
        }
        EXPECT_EQ(item.PathName(), P("media/renamed.avi"));
    }
    // The name as shown is committed unchanged: a name that is not UTF-8 keeps its bytes.
    TbsShellFolder ff(root, {FFName}, false);
    // The shown name holds the replacement character instead of the byte FF. Taken literally it
    // would rename the file, so a name equal to the shown one has to count as no change.
    EXPECT_TRUE(ff.Rename(ff.DisplayName()));
    EXPECT_TRUE(TTempFolder::Exists(P("media/" + FFName)));
    EXPECT_FALSE(TTempFolder::Exists(P("media/" + FFShown)));
    TObject::Free(root);
}

TEST_F(ShellModel, OpeningGoesThroughTheSystemActions)
{
    TbsShellFolder* root = CreateFolderFromIdList(Id("media"));
    TbsShellFolder file(root, {FFName}, false), folder(root, {"sub"}, true);
    EXPECT_TRUE(file.ExecuteDefault());
    EXPECT_TRUE(folder.ExecuteDefault());
    TbsShellFolder* computer = CreateFolderFromIdList({"Computer"});
    // A virtual item has no file to open: the call returns false and records nothing, which is why
    // exactly two lines are expected below.
    EXPECT_FALSE(computer->ExecuteDefault());
    const auto lines = Actions.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "open-document " + P("media/" + FFName));
    EXPECT_EQ(lines[1], "open-folder " + P("media/sub"));
    // "delete" moves the item to the trash of the home folder.
    TbsShellFolder x(root, {"x.zip"}, false);
    // Verbs ignore case. HOME points into the fixture's tree, so the file lands in a trash there.
    x.InvokeVerb("DELETE");
    EXPECT_FALSE(TTempFolder::Exists(P("media/x.zip")));
    EXPECT_TRUE(TTempFolder::Exists(P("home/.local/share/Trash/files/x.zip")));
    TbsShellFolder missing(root, {"missing"}, false);
    EXPECT_THROW(missing.InvokeVerb("delete"), Exception);
    TObject::Free(computer);
    TObject::Free(root);
}

TEST_F(ShellModel, TheDesktopItemIsMadeOnFirstUseAndFreedAtShutdown)
{
    TbsShellFolder* d = GlobalDesktopFolder();
    EXPECT_EQ(GlobalDesktopFolder(), d);
    EXPECT_TRUE(d->AbsoluteID().empty());
    EXPECT_TRUE(d->IsFolder());
    // Frees the desktop item, so d must not be used from here on. The next call makes a new one,
    // possibly at the same address, so comparing pointers would prove nothing.
    ShellControlsShutdown();
    TbsShellFolder* again = GlobalDesktopFolder();
    EXPECT_TRUE(again->AbsoluteID().empty());
}
