// The orders of the file list: the basic order of every fill and the orders by a column, ascending and
// descending, stable, with every key read before anything moves.
#include <unistd.h>

#include "ShellViewTestSupport.h"

namespace {

class ShellSort : public TShellViewFixture {
protected:
    // The entries of a folder as the list makes them, in the namespace's order.
    std::vector<TbsShellFolder*> Entries(TbsShellFolder* Root)
    {
        std::vector<TbsShellFolder*> out;
        for (auto& c : ShellNamespace().EnumChildren(Root->AbsoluteID(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS))
            out.push_back(new TbsShellFolder(Root, {c.Name}, (c.Attributes & SFGAO_FOLDER) != 0, c.Attributes));
        return out;
    }
    static std::string Names(const std::vector<TbsShellFolder*>& Folders)
    {
        std::string s;
        for (TbsShellFolder* f : Folders)
            s += (s.empty() ? "" : " ") + f->DisplayName();
        return s;
    }
    static void FreeAll(std::vector<TbsShellFolder*>& Folders)
    {
        for (TbsShellFolder* f : Folders)
            TObject::Free(f);
        Folders.clear();
    }
};

}   // namespace

TEST_F(ShellSort, ColumnsOrderAscendingAndDescendingWithFoldersFirst)
{
    TbsShellFolder* root = CreateFolderFromIdList(Id("media"));
    std::vector<TbsShellFolder*> f = Entries(root);
    std::reverse(f.begin(), f.end());
    TListSortContext basic;
    basic.RootFolder = root;
    SortListFolders(f, basic);
    const std::string basicOrder = "old.zip sub a.avi B.MP4 x.aiff x.zip 视频.mp4 " + FFShown;
    EXPECT_EQ(Names(f), basicOrder);
    const struct {
        int Column;
        bool Descending;
        std::string Order;
    } cases[] = {
        {0, false, basicOrder},
        {0, true, FFShown + " 视频.mp4 x.zip x.aiff B.MP4 a.avi sub old.zip"},
        {1, false, "old.zip sub " + FFShown + " x.aiff a.avi x.zip 视频.mp4 B.MP4"},
        {1, true, "B.MP4 视频.mp4 x.zip a.avi x.aiff " + FFShown + " sub old.zip"},
        // Equal types keep the order they had: the basic one.
        {2, false, "old.zip sub x.aiff a.avi " + FFShown + " B.MP4 视频.mp4 x.zip"},
        {3, false, "old.zip sub x.zip x.aiff " + FFShown + " a.avi B.MP4 视频.mp4"},
        {3, true, "视频.mp4 B.MP4 a.avi " + FFShown + " x.aiff x.zip sub old.zip"},
        {4, false, basicOrder},
    };
    for (const auto& c : cases) {
        SortListFolders(f, basic);
        TListSortContext ctx{true, root, c.Column, c.Descending};
        SortListFolders(f, ctx);
        EXPECT_EQ(Names(f), c.Order) << c.Column << (c.Descending ? " descending" : "");
    }
    FreeAll(f);
    TObject::Free(root);
}

TEST_F(ShellSort, TheBasicOrderOfVirtualFoldersIsTheNamespaces)
{
    TbsShellFolder* computer = CreateFolderFromIdList({"Computer"});
    std::vector<TbsShellFolder*> f = Entries(computer);
    std::reverse(f.begin(), f.end());
    SortListFolders(f, TListSortContext{false, computer, 0, false});
    // The fixture's mount points do not exist here: only the root file system is a folder.
    EXPECT_EQ(Names(f), "File System cdrom data net ram usb");
    FreeAll(f);
    TObject::Free(computer);
}

TEST_F(ShellSort, AnEntryGoneBeforeTheSortRaisesAndNothingMoves)
{
    TbsShellFolder* root = CreateFolderFromIdList(Id("media"));
    std::vector<TbsShellFolder*> f = Entries(root);
    std::reverse(f.begin(), f.end());
    const std::string before = Names(f);
    ::unlink(P("media/x.zip").c_str());
    try {
        SortListFolders(f, TListSortContext{true, root, 1, false});
        ADD_FAILURE();
    } catch (const EInvalidPath& e) {
        EXPECT_EQ(e.Message(), "Unable to retrieve folder details for \"x.zip\". Error code $2");
    }
    EXPECT_EQ(Names(f), before);
    // By name nothing is read from the files.
    SortListFolders(f, TListSortContext{true, root, 0, false});
    EXPECT_EQ(f.front()->DisplayName(), "old.zip");
    FreeAll(f);
    TObject::Free(root);
}

TEST_F(ShellSort, HeaderClicksSortByTheirColumnUntilTheNextFill)
{
    auto* l = View<TbsSkinFileListView>(0, 0, 400, 300);
    l->SetViewStyleProp(vsReport);
    l->SetRoot(P("media"));
    auto names = [&] {
        std::string s;
        for (int i = 0; i < l->Items()->Count(); ++i)
            s += (s.empty() ? "" : " ") + l->Items()->Item(i)->Caption();
        return s;
    };
    const std::string basic = names();
    l->ColClick(l->Columns()->Items(1));
    EXPECT_EQ(names(), "old.zip sub " + FFShown + " x.aiff a.avi x.zip 视频.mp4 B.MP4");
    l->ColClick(l->Columns()->Items(1));
    EXPECT_EQ(names(), "B.MP4 视频.mp4 x.zip a.avi x.aiff " + FFShown + " sub old.zip");
    EXPECT_TRUE(l->SortDescending());
    l->ColClick(l->Columns()->Items(0));
    EXPECT_EQ(names(), basic);
    EXPECT_FALSE(l->SortDescending());
    // A fill brings the basic order back; the column is kept, so its next click sorts descending.
    l->ColClick(l->Columns()->Items(3));
    l->Refresh();
    EXPECT_EQ(names(), basic);
    l->ColClick(l->Columns()->Items(3));
    EXPECT_EQ(names(), "视频.mp4 B.MP4 a.avi " + FFShown + " x.aiff x.zip sub old.zip");
    // With fewer than four columns only the first one sorts.
    l->SetRoot("rfMyComputer");
    ASSERT_EQ(l->Columns()->Count(), 1);
    l->ColClick(l->Columns()->Items(0));
    EXPECT_EQ(l->SortColumn(), 0);
}

TEST_F(ShellSort, RowsWithoutItemsSortAndMakeTheSameItemsAsRowsWithThem)
{
    // A header click before any row was shown sorts rows that have no item yet; one row's item is made
    // first, so both kinds are sorted together. The items made afterwards are those of the rows' files.
    auto* l = View<TbsSkinFileListView>(0, 0, 400, 300);
    l->SetViewStyleProp(vsReport);
    l->SetRoot(P("media"));
    auto shown = [&](bool Items) {
        std::string s;
        for (int i = 0; i < l->FolderCount(); ++i)
            s += (s.empty() ? "" : " ") + (Items ? l->FolderAt(i)->DisplayName() : l->DisplayNameAt(i));
        return s;
    };
    TbsShellFolder* made = l->FolderAt(3);
    const std::string madeName = made->DisplayName();
    l->ColClick(l->Columns()->Items(1));
    const std::string bySize = "old.zip sub " + FFShown + " x.aiff a.avi x.zip 视频.mp4 B.MP4";
    EXPECT_EQ(shown(false), bySize);
    EXPECT_EQ(shown(true), bySize);
    for (int i = 0; i < l->FolderCount(); ++i) {
        TbsShellFolder* f = l->FolderAt(i);
        EXPECT_EQ(l->FolderAt(i), f);   // made once
        EXPECT_EQ(f->Parent(), l->RootFolder());
        EXPECT_EQ(f->FullObjectName(), P("media") + "/" + f->RelativeID().back());
        EXPECT_EQ(f->IsFolder(), i < 2);
        if (f->DisplayName() == madeName) {
            EXPECT_EQ(f, made);
        }
    }
    EXPECT_EQ(l->Items()->Item(2)->Caption(), FFShown);
}
