// The verbs of an item and how the views take them over: which verbs an item offers, opening and moving to
// the trash by default, a refused move told in a message box, renaming through the views' label editors,
// and what the views do when a verb has run.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Dialogs.h"
#include "Forms.h"
#include "bsSkinCtrls.h"
#include "ShellViewTestSupport.h"
#include "bsSkinForm.h"

namespace {

class ShellVerbs : public TShellViewFixture {
protected:
    // A file list of the media folder in report style on a form with a skin form component (the menus).
    TbsSkinFileListView* MenuList()
    {
        Frame = new TbsSkinForm(Form);
        Frame->SetSkinData(LoadDefaultSkin(Form));
        auto* list = View<TbsSkinFileListView>(0, 0, 400, 300);
        list->SetViewStyleProp(vsReport);
        list->SetRoot(P("media"));
        Pump();
        return list;
    }
    // Selects a row and right-clicks on it.
    void RightClick(TbsSkinFileListView* List, int Row)
    {
        List->SetItemIndex(Row);
        const TRect r = List->ItemDisplayRect(Row, drLabel);
        const TPoint p = List->ClientToScreen(TPoint{r.Left + 4, (r.Top + r.Bottom) / 2});
        List->Perform(WM_CONTEXTMENU, WPARAM(List->Handle()), PointToLParam(p));
        Pump();
    }
    // A click on a row of the open menu.
    void Choose(int Row)
    {
        Frame->SkinMenu->TopLevel()->Items(Row)->MouseDown(0, 0);
        Pump();
    }
    // The captions of the open menu, joined by "|".
    std::string MenuCaptions()
    {
        std::string s;
        for (int i = 0; i < Frame->SkinMenu->TopLevel()->ItemCount(); ++i)
            s += (i ? "|" : "") + Frame->SkinMenu->TopLevel()->Items(i)->MenuItem->Caption();
        return s;
    }
    TbsSkinForm* Frame = nullptr;
};

struct TBoxRecorder : TMessageBoxHandler {
    std::vector<std::string> Texts;
    int Show(HWND, const std::string& Text, const std::string&, UINT) override
    {
        Texts.push_back(Text);
        return IDOK;
    }
};

std::string VerbsOf(TbsShellFolder* Folder, TbsSkinData* Texts = nullptr)
{
    std::string s;
    for (const TbsShellVerb& v : ShellVerbsOf(Folder, Texts))
        s += (s.empty() ? "" : " ") + v.Verb + "=" + v.Caption;
    return s;
}

}   // namespace

TEST_F(ShellVerbs, ItemsOfferOpenAndWhatTheirFolderAllows)
{
    TbsShellFolder* media = CreateFolderFromIdList(Id("media"));
    TbsShellFolder file(media, {"a.avi"}, false);
    EXPECT_EQ(VerbsOf(&file),
              "open=Open cut=Cut copy=Copy rename=Rename delete=Move to Trash properties=Properties");
    // In the program's skin the captions are its language's.
    EXPECT_EQ(VerbsOf(&file, LoadDefaultSkin(Form)), "open=打开 cut=剪切 copy=复制 rename=重命名 delete=移到回收站 properties=属性");
    TbsShellFolder* fs = CreateFolderFromIdList({"Computer", "/"});
    EXPECT_EQ(VerbsOf(fs), "open=Open copy=Copy properties=Properties");
    TbsShellFolder* computer = CreateFolderFromIdList({"Computer"});
    EXPECT_EQ(VerbsOf(computer), "");
    EXPECT_EQ(VerbsOf(nullptr), "");
    // Children of a folder that may not be written can be opened only.
    ::chmod(P("media/sub").c_str(), 0555);
    TbsShellFolder* clip = CreateFolderFromIdList(Id("media/sub/clip.mkv"));
    {
        TNoDacOverride noOverride;
        clip->Invalidate();
        EXPECT_EQ(VerbsOf(clip), "open=Open copy=Copy properties=Properties");
    }
    // A folder that takes files offers to paste while the clipboard holds files.
    TbsShellFolder* sub = CreateFolderFromIdList(Id("media/old.zip"));
    EXPECT_EQ(VerbsOf(sub).find("paste"), std::string::npos);
    SetClipboardFiles({P("media/a.avi")}, false);
    EXPECT_EQ(VerbsOf(sub), "open=Open cut=Cut copy=Copy paste=Paste rename=Rename delete=Move to Trash "
                            "properties=Properties");
    EXPECT_EQ(VerbsOf(&file).find("paste"), std::string::npos);
    SetClipboardText("text only");
    EXPECT_EQ(VerbsOf(sub).find("paste"), std::string::npos);
    for (TbsShellFolder* f : {sub, clip, computer, fs, media})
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
    auto* list = MenuList();
    ASSERT_EQ(list->FolderAt(2)->DisplayName(), "a.avi");

    // The menu holds the item's verbs; dismissed, it runs nothing, and the list reads its folder again with
    // the same row selected.
    RightClick(list, 2);
    ASSERT_TRUE(Frame->SkinMenu->Visible());
    EXPECT_EQ(MenuCaptions(), "打开|剪切|复制|重命名|移到回收站|属性");
    const int rows = list->Items()->Count();
    std::ofstream(P("media/zz.avi")) << "z";
    SendMessage(Form->Handle(), WM_CANCELMODE, 0, 0);
    Pump();
    EXPECT_FALSE(Frame->SkinMenu->Visible());
    EXPECT_TRUE(Actions.Lines().empty());
    EXPECT_EQ(list->Items()->Count(), rows + 1);
    EXPECT_EQ(list->ItemIndex(), 2);

    // "Open" runs once the menu has closed.
    RightClick(list, 2);
    Choose(0);
    EXPECT_FALSE(Frame->SkinMenu->Visible());
    ASSERT_EQ(Actions.Lines().size(), 1u);
    EXPECT_EQ(Actions.Lines()[0], "open-document " + P("media/a.avi"));

    // "Rename" edits the label of the row read anew.
    RightClick(list, 2);
    Choose(3);
    EXPECT_TRUE(list->IsEditing());
    list->EndEdit(false);

    // "Move to Trash" moves the file; the list no longer shows it.
    RightClick(list, 2);
    Choose(4);
    EXPECT_FALSE(TTempFolder::Exists(P("media/a.avi")));
    EXPECT_EQ(list->Items()->Count(), rows);
    EXPECT_NE(list->FolderAt(2)->DisplayName(), "a.avi");

    // Without a skin form component on the form no menu shows and nothing is left waiting for one: a
    // deletion afterwards still reads the folder again.
    Frame->Free();
    Pump();
    RightClick(list, 2);
    EXPECT_EQ(Actions.Lines().size(), 1u);
    RunShellVerb(list, list->SelectedFolder(), "delete");
    EXPECT_EQ(list->Items()->Count(), rows - 1);
}

TEST_F(ShellVerbs, AFileCopiedAndPastedInTheFileListIsCopiedIntoTheFolder)
{
    auto* list = MenuList();
    ASSERT_EQ(list->FolderAt(1)->DisplayName(), "sub");
    ASSERT_EQ(list->FolderAt(2)->DisplayName(), "a.avi");
    const int rows = list->Items()->Count();
    // Copy a.avi: the clipboard holds the file, to be copied.
    RightClick(list, 2);
    Choose(2);
    std::vector<std::string> files;
    bool cut = true;
    ASSERT_TRUE(GetClipboardFiles(files, cut));
    EXPECT_EQ(files, std::vector<std::string>{P("media/a.avi")});
    EXPECT_FALSE(cut);
    EXPECT_EQ(GetClipboardText(), P("media/a.avi"));
    // Paste on the folder sub, twice: a copy, then one of a free name; the original stays.
    for (const char* name : {"a.avi", "a (2).avi"}) {
        RightClick(list, 1);
        EXPECT_EQ(MenuCaptions(), "打开|剪切|复制|粘贴|重命名|移到回收站|属性");
        Choose(3);
        EXPECT_EQ(FileSize(P("media/sub/") + name), 1000) << name;
        EXPECT_EQ(FileAge(P("media/sub/") + name), FileAge(P("media/a.avi"))) << name;
    }
    EXPECT_EQ(FileSize(P("media/a.avi")), 1000);
    // The list was read again and still shows the media folder with the folder selected.
    EXPECT_EQ(list->Items()->Count(), rows);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_TRUE(GetClipboardFiles(files, cut));
}

TEST_F(ShellVerbs, AFolderCutAndPastedInTheTreeMovesAndItsNodeShows)
{
    auto* tree = View<TbsSkinDirTreeView>(0, 0, 200, 300);
    tree->SetRoot(P());
    tree->SetPath(P("media/sub"));
    Pump();
    TbsShellFolder* old = CreateFolderFromIdList(Id("media/old.zip"));
    RunShellVerb(tree, old, "cut");
    TObject::Free(old);
    TTreeNode* sub = tree->Selected();
    ASSERT_EQ(sub->Text(), "sub");
    RunShellVerb(tree, tree->SelectedFolder(), "paste");
    EXPECT_FALSE(TTempFolder::Exists(P("media/old.zip")));
    EXPECT_EQ(FileSize(P("media/sub/old.zip/inside.mp4")), 10);
    // The pasted folder is among the selected node's children; moved files leave the clipboard.
    std::string children;
    for (TTreeNode* n = tree->Selected()->getFirstChild(); n; n = n->getNextSibling())
        children += (children.empty() ? "" : "|") + n->Text();
    EXPECT_EQ(tree->Selected()->Text(), "sub");
    EXPECT_EQ(children, "deep|old.zip");
    std::vector<std::string> files;
    bool cut = false;
    EXPECT_FALSE(GetClipboardFiles(files, cut));
}

TEST_F(ShellVerbs, APasteThatFailsIsToldInOneBox)
{
    TBoxRecorder boxes;
    TMessageBoxHandler* oldHandler = SetMessageBoxHandler(&boxes);
    auto* list = View<TbsSkinFileListView>(0, 0, 400, 300);
    list->SetRoot(P("media"));
    Pump();
    SetClipboardFiles({P("media/gone.avi"), P("media/sub")}, false);
    TbsShellFolder* sub = CreateFolderFromIdList(Id("media/sub/deep"));
    RunShellVerb(list, sub, "paste");
    TObject::Free(sub);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Cannot paste \"" + P("media/gone.avi") + "\": No such file or directory\n"
                              "Cannot paste \"sub\" into itself");
    // On a form in the program's skin the box speaks its language (the system's reason as the system gives it).
    auto* frame = new TbsSkinForm(Form);
    frame->SetSkinData(LoadDefaultSkin(Form));
    sub = CreateFolderFromIdList(Id("media/sub/deep"));
    RunShellVerb(list, sub, "paste");
    TObject::Free(sub);
    ASSERT_EQ(boxes.Texts.size(), 2u);
    EXPECT_EQ(boxes.Texts[1], "无法粘贴“" + P("media/gone.avi") + "”：No such file or directory\n"
                              "无法将“sub”粘贴到它自身之中");
    SetMessageBoxHandler(oldHandler);
}

TEST_F(ShellVerbs, PropertiesShowTheItemInASkinnedWindowOfItsOwn)
{
    auto* frame = new TbsSkinForm(Form);
    frame->SetSkinData(LoadDefaultSkin(Form));
    auto* list = View<TbsSkinFileListView>(0, 0, 400, 300);
    list->SetRoot(P("media"));
    Pump();
    ::chmod(P("media/a.avi").c_str(), 0640);
    TForm* props = nullptr;
    const int before = ::Screen->FormCount();
    RunShellVerb(list, list->FolderAt(2), "properties");
    ASSERT_EQ(::Screen->FormCount(), before + 1);
    for (int i = 0; i < ::Screen->FormCount(); ++i)
        if (::Screen->Forms(i)->Caption() == "a.avi 属性")
            props = ::Screen->Forms(i);
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(props->Visible());
    TbsSkinForm* bsf = GetSkinFormComponent(props);
    ASSERT_NE(bsf, nullptr);
    EXPECT_EQ(bsf->SkinData(), frame->SkinData());
    auto value = [&](const char* Name) {
        auto* l = dynamic_cast<TbsSkinStdLabel*>(props->FindComponent(std::string(Name) + "Value"));
        return l ? l->Caption() : std::string("(none)");
    };
    EXPECT_EQ(value("Name"), "a.avi");
    EXPECT_EQ(value("Type"), "AVI 文件 (.avi)");
    EXPECT_EQ(value("Size"), "1,000 字节");
    EXPECT_EQ(value("Modified"), "2021-03-01 10:00:00");
    EXPECT_EQ(value("Permissions").substr(0, 19), "rw-r----- (0640)，");
    EXPECT_NE(value("Accessed"), "(none)");
    // Every label and the button in the program's language.
    auto label = [&](const char* Name) {
        auto* l = dynamic_cast<TbsSkinStdLabel*>(props->FindComponent(std::string(Name) + "Label"));
        return l ? l->Caption() : std::string("(none)");
    };
    EXPECT_EQ(label("Name") + label("Type") + label("Size") + label("Modified") + label("Accessed") + label("Permissions"),
              "名称:类型:大小:修改时间:访问时间:权限:");
    auto* close = dynamic_cast<TbsSkinButton*>(props->FindComponent("CloseButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->Caption(), "关闭");
    // A folder tells what it holds.
    TForm* folder = ShowShellProperties(list, list->FolderAt(1));
    ASSERT_NE(folder, nullptr);
    auto* contains = dynamic_cast<TbsSkinStdLabel*>(folder->FindComponent("ContainsValue"));
    ASSERT_NE(contains, nullptr);
    EXPECT_EQ(contains->Caption(), "1 个文件，2 个文件夹");
    // Escape closes the window, which frees itself.
    TComponentGuard alive(props);
    SetForegroundWindow(props->Handle());
    Pump();
    H().Key(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(alive.Alive());
    folder->Close();
    Pump();
    EXPECT_EQ(::Screen->FormCount(), before);
}
