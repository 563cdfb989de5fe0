// The verbs of an item and how the views take them over: which verbs an item offers, opening and moving to
// the trash by default, a refused move told in a message box, renaming through the views' label editors,
// and what the views do when a verb has run.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Dialogs.h"
#include "ShellViewTestSupport.h"
#include "bsSkinForm.h"

namespace {

class ShellVerbs : public TShellViewFixture {};

struct TBoxRecorder : TMessageBoxHandler {
    std::vector<std::string> Texts;
    int Show(HWND, const std::string& Text, const std::string&, UINT) override
    {
        Texts.push_back(Text);
        return IDOK;
    }
};

std::string VerbsOf(TbsShellFolder* Folder)
{
    std::string s;
    for (const TbsShellVerb& v : ShellVerbsOf(Folder))
        s += (s.empty() ? "" : " ") + v.Verb + "=" + v.Caption;
    return s;
}

}   // namespace

TEST_F(ShellVerbs, ItemsOfferOpenAndWhatTheirFolderAllows)
{
    TbsShellFolder* media = CreateFolderFromIdList(Id("media"));
    TbsShellFolder file(media, {"a.avi"}, false);
    EXPECT_EQ(VerbsOf(&file), "open=Open rename=Rename delete=Move to Trash");
    TbsShellFolder* fs = CreateFolderFromIdList({"Computer", "/"});
    EXPECT_EQ(VerbsOf(fs), "open=Open");
    TbsShellFolder* computer = CreateFolderFromIdList({"Computer"});
    EXPECT_EQ(VerbsOf(computer), "");
    EXPECT_EQ(VerbsOf(nullptr), "");
    // Children of a folder that may not be written can be opened only.
    ::chmod(P("media/sub").c_str(), 0555);
    TbsShellFolder* clip = CreateFolderFromIdList(Id("media/sub/clip.mkv"));
    {
        TNoDacOverride noOverride;
        clip->Invalidate();
        EXPECT_EQ(VerbsOf(clip), "open=Open");
    }
    for (TbsShellFolder* f : {clip, computer, fs, media})
        TObject::Free(f);
}

TEST_F(ShellVerbs, VerbsRunByDefaultAndARefusedMoveIsTold)
{
    TBoxRecorder boxes;
    TMessageBoxHandler* old = SetMessageBoxHandler(&boxes);
    auto* plain = View<TPanel>(0, 0, 10, 10);
    TbsShellFolder* media = CreateFolderFromIdList(Id("media"));
    TbsShellFolder file(media, {FFName}, false), gone(media, {"gone.avi"}, false);
    RunShellVerb(plain, &file, "open");
    RunShellVerb(plain, &file, "delete");
    RunShellVerb(plain, &gone, "delete");
    RunShellVerb(plain, &file, "rename");   // nothing without a view to edit in
    ASSERT_EQ(Actions.Lines().size(), 1u);
    EXPECT_EQ(Actions.Lines()[0], "open-document " + P("media/" + FFName));
    EXPECT_TRUE(TTempFolder::Exists(P("home/.local/share/Trash/files/" + FFName)));
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Cannot move \"gone.avi\" to the Trash: " + P("media/gone.avi") + ": No such file or directory");
    SetMessageBoxHandler(old);
    TObject::Free(media);
}

TEST_F(ShellVerbs, TheViewsEditLabelsForRenameAndFollowDeletions)
{
    auto* tree = View<TbsSkinDirTreeView>(0, 0, 200, 300);
    auto* list = View<TbsSkinFileListView>(200, 0, 200, 300);
    tree->SetRoot(P());
    tree->SetShellListView(list);
    tree->SetPath(P("media/sub"));
    Pump();
    // The tree: "rename" opens the label editor of the selected node.
    RunShellVerb(tree, tree->SelectedFolder(), "rename");
    EXPECT_TRUE(tree->IsEditing());
    tree->EndEdit(false);
    // "delete" removes the node of a folder once nothing but a folder is left at its path.
    RunShellVerb(tree, tree->SelectedFolder(), "delete");
    EXPECT_FALSE(DirectoryExists(P("media/sub")));
    EXPECT_EQ(tree->Selected()->Text(), "old.zip");
    // The list: "rename" edits the selected row, a deletion outside a menu reads the folder again.
    list->SetPath(P("media"));
    list->SetItemIndex(1);
    RunShellVerb(list, list->SelectedFolder(), "delete");
    EXPECT_EQ(list->Items()->Count(), 6);
    EXPECT_EQ(list->Items()->Item(1)->Caption(), "B.MP4");
    bool handled = false;
    list->ExecuteCommand("RENAME", handled);
    EXPECT_TRUE(handled);
}

TEST_F(ShellVerbs, TheContextMenuRunsItsChoiceOnceClosedAndTheListIsReadAgain)
{
    auto* frame = new TbsSkinForm(Form);
    frame->SetSkinData(LoadDefaultSkin(Form));
    auto* list = View<TbsSkinFileListView>(0, 0, 400, 300);
    list->SetViewStyleProp(vsReport);
    list->SetRoot(P("media"));
    Pump();
    ASSERT_EQ(list->FolderAt(2)->DisplayName(), "a.avi");
    auto rightClick = [&](int Row) {
        list->SetItemIndex(Row);
        const TRect r = list->ItemDisplayRect(Row, drLabel);
        const TPoint p = list->ClientToScreen(TPoint{r.Left + 4, (r.Top + r.Bottom) / 2});
        list->Perform(WM_CONTEXTMENU, WPARAM(list->Handle()), PointToLParam(p));
        Pump();
    };
    auto choose = [&](int Row) {
        frame->SkinMenu->TopLevel()->Items(Row)->MouseDown(0, 0);   // a click on the row
        Pump();
    };

    // The menu holds the item's verbs; dismissed, it runs nothing, and the list reads its folder again with
    // the same row selected.
    rightClick(2);
    ASSERT_TRUE(frame->SkinMenu->Visible());
    EXPECT_EQ(frame->SkinMenu->TopLevel()->ItemCount(), 3);
    const int rows = list->Items()->Count();
    std::ofstream(P("media/zz.avi")) << "z";
    SendMessage(Form->Handle(), WM_CANCELMODE, 0, 0);
    Pump();
    EXPECT_FALSE(frame->SkinMenu->Visible());
    EXPECT_TRUE(Actions.Lines().empty());
    EXPECT_EQ(list->Items()->Count(), rows + 1);
    EXPECT_EQ(list->ItemIndex(), 2);

    // "Open" runs once the menu has closed.
    rightClick(2);
    choose(0);
    EXPECT_FALSE(frame->SkinMenu->Visible());
    ASSERT_EQ(Actions.Lines().size(), 1u);
    EXPECT_EQ(Actions.Lines()[0], "open-document " + P("media/a.avi"));

    // "Rename" edits the label of the row read anew.
    rightClick(2);
    choose(1);
    EXPECT_TRUE(list->IsEditing());
    list->EndEdit(false);

    // "Move to Trash" moves the file; the list no longer shows it.
    rightClick(2);
    choose(2);
    EXPECT_FALSE(TTempFolder::Exists(P("media/a.avi")));
    EXPECT_EQ(list->Items()->Count(), rows);
    EXPECT_NE(list->FolderAt(2)->DisplayName(), "a.avi");

    // Without a skin form component on the form no menu shows and nothing is left waiting for one: a
    // deletion afterwards still reads the folder again.
    frame->Free();
    Pump();
    rightClick(2);
    EXPECT_EQ(Actions.Lines().size(), 1u);
    RunShellVerb(list, list->SelectedFolder(), "delete");
    EXPECT_EQ(list->Items()->Count(), rows - 1);
}
