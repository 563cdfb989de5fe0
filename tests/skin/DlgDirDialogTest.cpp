// The folder chooser over the views tree: defaults and layout, the start folder, the tool bar's edit and
// New folder button, sizes and their write-back, a folder deleted while shown, events, texts and the seam.
#include <sys/stat.h>

#include <filesystem>

#include "DlgTestSupport.h"
#include "bsPngImageList.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "shell/ShellTestSupport.h"

namespace {

// Shows the real folder chooser against a folder tree on disk and checks what comes back. A test
// sets properties on Dlg, then Run stores a step in Handler and calls Execute; the step inspects
// and drives the shown form from inside the modal loop and ends it with a key, Close or a modal
// result. After that the test reads Directory and the dialog sizes, which Execute writes back to
// the component. The closing test swaps the form for a recorder that answers from a script.
class SkinDirDialog : public TShellFixtureOf<TDlgFixture> {
protected:
    void SetUp() override
    {
        TShellFixtureOf<TDlgFixture>::SetUp();
        // Form is handed over as the owner, so the base SetUp has to come first.
        Dlg = new TbsSkinSelectDirectoryDialog(Form);
    }
    // Runs Execute; Step runs inside the modal loop on the shown form.
    bool Run(const std::function<void(TbsSelDirDlgForm*)>& Step)
    {
        Handler.Step = [&](TForm* f) {
            auto* df = dynamic_cast<TbsSelDirDlgForm*>(f);
            // A failed ASSERT leaves this lambda and not the test, so Step is skipped while
            // Execute carries on with its modal loop.
            ASSERT_NE(df, nullptr);
            // The component points at its form just while Execute runs; the pointer is null again
            // once Execute has returned normally.
            EXPECT_EQ(Dlg->FDlgFrm, df);
            Step(df);
        };
        const bool r = Dlg->Execute();
        Handler.Step = nullptr;
        EXPECT_EQ(Dlg->FDlgFrm, nullptr);
        return r;
    }
    // The tree's node of a folder below the fixture's root (null when it is not shown).
    static TTreeNode* NodeOf(TbsSelDirDlgForm* f, const std::string& Path)
    {
        // Looks at nodes that exist at this moment, so a folder on disk that has no node yet gives
        // null as well. NodeFolder may return null for a node, hence the check before the path is
        // compared.
        for (TTreeNode* n = f->DirTreeView->Items()->GetFirstNode(); n; n = n->GetNext())
            if (TbsShellFolder* folder = TbsCustomShellTreeView::NodeFolder(n); folder && folder->PathName() == Path)
                return n;
        return nullptr;
    }
    void Select(TbsSelDirDlgForm* f, const std::string& Path)
    {
        // Pump lets queued messages run, so the tree and the edit have settled before the caller
        // looks at them.
        f->DirTreeView->SetPath(Path);
        Pump();
    }

    TbsSkinSelectDirectoryDialog* Dlg = nullptr;
};

TEST_F(SkinDirDialog, DefaultsLayoutAndOkOnTheStartFolder)
{
    // Read before any setter is called, so these are the values the constructor leaves.
    EXPECT_EQ(Dlg->Title(), "Select folder");
    EXPECT_EQ(Dlg->DefaultFont()->Name(), "Tahoma");
    EXPECT_EQ(Dlg->DefaultFont()->Height(), 13);
    EXPECT_TRUE(Dlg->TreeShowLines());
    EXPECT_EQ(Dlg->TreeButtonExpandImageIndex(), 0);
    EXPECT_EQ(Dlg->TreeButtonNoExpandImageIndex(), 1);
    EXPECT_EQ(Dlg->AlphaBlendValue(), 200);
    EXPECT_FALSE(Dlg->ShowToolBar());
    // Zero stands for no size chosen yet: the run below opens at 280 by 280 and writes those
    // numbers back.
    EXPECT_EQ(Dlg->DialogWidth(), 0);

    Dlg->SetDirectory(P("media"));
    EXPECT_TRUE(Run([&](TbsSelDirDlgForm* f) {
        EXPECT_EQ(f->Caption(), "Select folder");
        EXPECT_EQ(f->ClientWidth(), 280);
        EXPECT_EQ(f->ClientHeight(), 280);
        EXPECT_EQ(f->BSF->BorderIcons(), 0);
        EXPECT_TRUE(f->KeyPreview());
        EXPECT_EQ(f->Owner(), Application);
        // Without ShowToolBar the tool bar controls are not created at all, so code that touches
        // them must allow for null pointers.
        EXPECT_EQ(f->ToolPanel, nullptr);
        EXPECT_EQ(f->DirEdit, nullptr);
        // The bottom panel takes 50 of the 280 pixels, from 230 down, and the tree panel gets the
        // 230 above it. Both buttons are 70 by 25 with a gap of 10: 20 to 90 and 100 to 170.
        EXPECT_EQ(f->BottomPanel->BoundsRect(), Rect(0, 230, 280, 280));
        EXPECT_EQ(f->OkButton->BoundsRect(), Rect(20, 15, 90, 40));
        EXPECT_EQ(f->CancelButton->BoundsRect(), Rect(100, 15, 170, 40));
        EXPECT_TRUE(f->OkButton->Default());
        EXPECT_TRUE(f->CancelButton->Cancel());
        EXPECT_EQ(f->OkButton->Caption(), "OK");
        EXPECT_EQ(f->CancelButton->Caption(), "Cancel");
        EXPECT_EQ(f->DirTreeViewPanel->BoundsRect(), Rect(0, 0, 280, 230));
        EXPECT_EQ(f->DirTreeView->Parent(), f->DirTreeViewPanel);
        EXPECT_EQ(f->DirTreeView->VScrollBar(), f->VScrollBar);
        EXPECT_EQ(f->DirTreeView->HScrollBar(), f->HScrollBar);
        EXPECT_TRUE(f->DirTreeView->ObjectTypes() & otHidden);
        EXPECT_FALSE(f->DirTreeView->HideSelection());
        EXPECT_EQ(f->DirTreeView->DefaultFont()->Name(), "Tahoma");
        // The tree has the focus when the form opens, so the Return pressed at the end of the step
        // reaches OK through its default role.
        EXPECT_EQ(f->ActiveControl(), f->DirTreeView);
        EXPECT_EQ(f->DirTreeView->Path(), P("media"));
        EXPECT_EQ(f->PngImgList->Count(), 1);
        Press("Return");
    }));
    EXPECT_EQ(Dlg->Directory(), P("media"));
    EXPECT_EQ(Dlg->DialogWidth(), 280);
    EXPECT_EQ(Dlg->DialogHeight(), 280);

    // Hidden folders are listed; choosing another folder returns it.
    EXPECT_TRUE(Run([&](TbsSelDirDlgForm* f) {
        Select(f, P("odd"));
        // On this platform a leading dot makes a folder hidden; it still gets a node because
        // otHidden is among the object types.
        EXPECT_NE(NodeOf(f, P("odd/.dotdir")), nullptr);
        Select(f, P("media/sub/deep"));
        Press("Return");
    }));
    EXPECT_EQ(Dlg->Directory(), P("media/sub/deep"));
}

TEST_F(SkinDirDialog, AMissingStartFolderExpandsTheComputerAndACancelKeepsTheFolder)
{
    // Three starts that are no folder: an empty text, a path that does not exist and a path that
    // names a file. All of them open on the computer node.
    for (const std::string& start : {std::string(), P("gone"), P("media/a.avi")}) {
        Dlg->SetDirectory(start);
        EXPECT_FALSE(Run([&](TbsSelDirDlgForm* f) {
            TTreeNode* sel = f->DirTreeView->Selected();
            ASSERT_NE(sel, nullptr);
            EXPECT_EQ(f->DirTreeView->Path(), "Computer");
            EXPECT_TRUE(sel->Expanded());
            // Selects another folder before Escape, so that the cancel has a choice to throw away;
            // Directory must still hold the start text, even one that names nothing.
            Select(f, P("media"));
            Press("Escape");
        })) << start;
        EXPECT_EQ(Dlg->Directory(), start);
    }
    // The window's close command cancels too.
    EXPECT_FALSE(Run([&](TbsSelDirDlgForm* f) { f->Close(); }));
}

TEST_F(SkinDirDialog, TheToolBarsEditFollowsTheTreeAndEnterSelectsAFolder)
{
    Dlg->SetShowToolBar(true);
    Dlg->SetDirectory(P("media"));
    EXPECT_TRUE(Run([&](TbsSelDirDlgForm* f) {
        ASSERT_NE(f->ToolPanel, nullptr);
        EXPECT_EQ(f->ToolPanel->Align(), alTop);
        EXPECT_EQ(f->ToolPanel->Height(), 25);
        EXPECT_EQ(f->NewFolderToolButton->Width(), 27);
        EXPECT_EQ(f->NewFolderToolButton->Left() + 27, f->ToolPanel->ClientWidth());
        EXPECT_EQ(f->DirEdit->Left(), 0);
        // The button's 27 and a gap of 5 come off the panel's width: a client width of 280 leaves
        // 248 for the edit.
        EXPECT_EQ(f->DirEdit->Width(), f->ToolPanel->ClientWidth() - 27 - 5);
        EXPECT_EQ(f->NewFolderToolButton->Hint(), "Create New Folder");
        EXPECT_EQ(f->NewFolderToolButton->ImageIndex(), 0);
        EXPECT_EQ(f->ToolPanel->Images(), static_cast<TCustomImageList*>(f->PngImgList));
        EXPECT_EQ(f->DirTreeViewPanel->Top(), 25);

        Select(f, P("media/sub"));
        EXPECT_EQ(f->DirEdit->Text(), P("media/sub"));
        struct TCase {
            std::string Typed, Selected;
        };
        // The order matters, as each entry starts from the folder the one before it left selected.
        // After two entries that change nothing the tree is still on odd/中文目录, so ".." gives odd,
        // and from there "../media/sub/deep" climbs to the root and down again.
        for (const TCase& c : {TCase{P("odd/中文目录"), P("odd/中文目录")},
                               TCase{P("nowhere"), P("odd/中文目录")},   // missing: nothing
                               TCase{P("media/a.avi"), P("odd/中文目录")},   // a file: nothing
                               TCase{"..", P("odd")},   // relative to the shown folder
                               TCase{"../media/sub/deep", P("media/sub/deep")}}) {
            // The focus goes back to the edit in each round so that Return is handled there, not
            // by the tree.
            f->DirEdit->SetFocus();
            f->DirEdit->SetText(c.Typed);
            Press("Return");
            EXPECT_EQ(f->DirTreeView->Path(), c.Selected) << c.Typed;
            // Return in the edit must not trigger the default OK button as well, or the dialog
            // would close after the first path.
            EXPECT_EQ(f->ModalResult(), mrNone) << c.Typed;
        }
        f->SetModalResult(mrOk);
    }));
    EXPECT_EQ(Dlg->Directory(), P("media/sub/deep"));
}

TEST_F(SkinDirDialog, NewFolderOnceUnderAFileSystemFolderAndAFailureReachesTheApplication)
{
    Dlg->SetShowToolBar(true);
    Dlg->SetDirectory(P("media/sub"));
    std::vector<std::string> errors;
    // The handler holds a reference to the local errors, so it is removed again before the test
    // ends.
    Application->OnException = TExceptionEvent::FromCallable(
        [&](TObject*, const std::exception* e) { errors.push_back(e ? e->what() : "?"); });
    ::mkdir(P("ro").c_str(), 0555);
    EXPECT_TRUE(Run([&](TbsSelDirDlgForm* f) {
        f->NewFolderToolButton->Click();
        EXPECT_TRUE(std::filesystem::is_directory(P("media/sub/New Folder")));
        TTreeNode* made = NodeOf(f, P("media/sub/New Folder"));
        ASSERT_NE(made, nullptr);
        // The new node hangs under the folder that is still selected, so the next click works on
        // media/sub again and not inside New Folder.
        EXPECT_EQ(made->Parent(), f->DirTreeView->Selected());
        // A second click finds it there and makes nothing more.
        f->NewFolderToolButton->Click();
        int count = 0;
        // Adds one for a directory and zero for a file, so files in the folder do not change the
        // count.
        for (const auto& e : std::filesystem::directory_iterator(P("media/sub")))
            count += e.is_directory();
        EXPECT_EQ(count, 2);   // deep and New Folder
        // Outside the file system nothing happens.
        f->DirTreeView->ExpandMyComputer();
        f->NewFolderToolButton->Click();
        EXPECT_TRUE(errors.empty());
        // A folder nobody may write to: the error goes to the application, the dialog stays.
        {
            // Lives for this block alone, so it is gone before another folder is selected and
            // accepted.
            TNoDacOverride noDac;
            Select(f, P("ro"));
            f->NewFolderToolButton->Click();
        }
        // One error for the one click that failed; the earlier clicks added none.
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(P("ro/New Folder")));
        EXPECT_TRUE(f->Modal());
        Select(f, P("media/sub/New Folder"));
        Press("Return");
    }));
    Application->OnException = TExceptionEvent();
    EXPECT_EQ(Dlg->Directory(), P("media/sub/New Folder"));
}

TEST_F(SkinDirDialog, SizesAreWrittenBackAndASkinnedFrameRaisesThem)
{
    struct TCase {
        int Width, Height, WantWidth, WantHeight;
    };
    const TRect work = ::Screen->WorkAreaRect();
    // Zero or a negative size means the default of 280, 1 is taken as it is because no skinned
    // frame sets a minimum, and a size beyond the screen is cut to the work area.
    for (const TCase& c : {TCase{400, 300, 400, 300}, TCase{-5, 0, 280, 280}, TCase{1, 1, 1, 1},
                           TCase{1000000, 1000000, work.Width(), work.Height()}}) {
        Dlg->SetDialogWidth(c.Width);
        Dlg->SetDialogHeight(c.Height);
        Run([&](TbsSelDirDlgForm* f) {
            EXPECT_EQ(f->ClientWidth(), c.WantWidth) << c.Width;
            EXPECT_EQ(f->ClientHeight(), c.WantHeight) << c.Height;
            Press("Escape");
        });
        // The step cancelled with Escape, yet the corrected size is written back: -5 has become
        // 280.
        EXPECT_EQ(Dlg->DialogWidth(), c.WantWidth);
        EXPECT_EQ(Dlg->DialogHeight(), c.WantHeight);
    }
    // Resized by the user and cancelled: the next run opens at that size.
    Dlg->SetDialogWidth(0);
    // Back to the default, so that 333 and 222 below can come from nothing but the resizing in the
    // step.
    Dlg->SetDialogHeight(0);
    Run([&](TbsSelDirDlgForm* f) {
        f->SetClientWidth(333);
        f->SetClientHeight(222);
        Press("Escape");
    });
    EXPECT_EQ(Dlg->DialogWidth(), 333);
    Run([&](TbsSelDirDlgForm* f) {
        EXPECT_EQ(f->ClientWidth(), 333);
        EXPECT_EQ(f->ClientHeight(), 222);
        Press("Escape");
    });

    TbsSkinData* sd = LoadDefaultSkin(Form);
    Dlg->SetSkinData(sd);
    Dlg->SetCtrlSkinData(sd);
    Dlg->SetDialogWidth(10);
    Dlg->SetDialogHeight(10);
    Dlg->SetDialogMinWidth(150);
    Dlg->SetDialogMinHeight(160);
    Run([&](TbsSelDirDlgForm* f) {
        EXPECT_EQ(f->BSF->MinWidth(), 150);
        EXPECT_EQ(f->BSF->MinHeight(), 160);
        // The expected width asks the frame for its minimum and does not assume the 150 set above.
        // If the frame answers 150, the requested 10 is raised to 150.
        EXPECT_EQ(f->ClientWidth(), std::max(10, f->BSF->GetMinWidth()));
        EXPECT_EQ(f->ClientHeight(), std::max(10, f->BSF->GetMinHeight()));
        EXPECT_EQ(f->BSF->SkinData(), sd);
        EXPECT_EQ(f->BSF->MenusSkinData(), sd);
        EXPECT_EQ(f->OkButton->SkinData(), sd);
        EXPECT_EQ(f->DirTreeView->SkinData(), sd);
        EXPECT_EQ(f->DirTreeView->DrawSkin(), sd->DlgTreeViewDrawSkin());
        EXPECT_EQ(f->DirTreeView->ItemSkinDataName(), sd->DlgTreeViewItemSkinDataName());
        Press("Escape");
    });
    // The skin freed: the component forgets it.
    sd->Free();
    // Both references must be cleared, as the next Execute would otherwise hand a freed skin to
    // the form.
    EXPECT_EQ(Dlg->SkinData(), nullptr);
    EXPECT_EQ(Dlg->CtrlSkinData(), nullptr);
}

TEST_F(SkinDirDialog, OkOnAFolderDeletedMeanwhileKeepsTheDialogOpen)
{
    Dlg->SetDirectory(P("media/sub/deep"));
    EXPECT_TRUE(Run([&](TbsSelDirDlgForm* f) {
        std::filesystem::remove_all(P("media/sub/deep"));
        // OK sets the result; the modal loop then asks the form whether it may close.
        Press("Return");
        EXPECT_EQ(f->ModalResult(), mrOk);
        // Asked directly to show the refusal and what it does on the way: the missing folder's
        // node is removed and the selection moves up to media/sub.
        EXPECT_FALSE(f->CloseQuery());
        // Takes the refused OK back by hand, because the step is still running; the next Return
        // then accepts the parent folder.
        f->SetModalResult(mrNone);
        EXPECT_EQ(f->DirTreeView->Path(), P("media/sub"));
        EXPECT_EQ(NodeOf(f, P("media/sub/deep")), nullptr);
        Press("Return");
    }));
    EXPECT_EQ(Dlg->Directory(), P("media/sub"));
}

TEST_F(SkinDirDialog, EventsTextsAndTheFormFreedWhenAnExceptionPasses)
{
    std::vector<std::string> events;
    Dlg->OnShow = TNotifyEvent::FromCallable([&](TObject* s) {
        EXPECT_EQ(s, Dlg);
        events.push_back("show");
    });
    Dlg->OnClose = TNotifyEvent::FromCallable([&](TObject*) { events.push_back("close"); });
    TProbeSkin skin(Form);
    auto* res = new TbsResourceStrData(Form);
    // Leaves just the three entries added below, so any other name counts as absent.
    res->ResStrings()->Clear();
    res->ResStrings()->Add("MSG_BTN_OK=确定");
    res->ResStrings()->Add("MSG_BTN_CANCEL=");
    res->ResStrings()->Add("MSG_NEWFOLDER=新建文件夹");
    skin.SD->SetResourceStrData(res);
    Dlg->SetCtrlSkinData(skin.SD);
    Dlg->SetShowToolBar(true);
    Dlg->SetDirectory(P("media"));
    Dlg->SetTitle("选择目录");
    EXPECT_TRUE(Run([&](TbsSelDirDlgForm* f) {
        EXPECT_EQ(f->Caption(), "选择目录");
        EXPECT_EQ(f->OkButton->Caption(), "确定");
        // A present empty value stays; an absent name gives the built-in text.
        EXPECT_EQ(f->CancelButton->Caption(), "");
        // MSG_NEWFOLDER names the folder that gets created, not this hint, which falls back to its
        // built-in text.
        EXPECT_EQ(f->NewFolderToolButton->Hint(), "Create New Folder");
        f->NewFolderToolButton->Click();
        EXPECT_TRUE(std::filesystem::is_directory(P("media/新建文件夹")));
        Press("Return");
    }));
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));

    // The form is owned by Application, so an equal count afterwards shows that it was freed.
    const int before = Application->ComponentCount();
    int caught = 0;
    try {
        Run([&](TbsSelDirDlgForm* f) {
            // Throws when the modal loop asks whether the form may close. The exception leaves
            // through Execute and Run, so Run's own check of FDlgFrm is skipped and is made again
            // below.
            f->OnCloseQuery = TCloseQueryEvent::FromCallable([](TObject*, bool&) { throw std::runtime_error("query"); });
            f->SetModalResult(mrOk);
        });
    } catch (const std::runtime_error& e) {
        ++caught;
        EXPECT_STREQ(e.what(), "query");
    }
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(Application->ComponentCount(), before);
    EXPECT_EQ(Dlg->FDlgFrm, nullptr);
    EXPECT_EQ(events.back(), "close");
    // Show and close from the first run, then the same pair again: OnClose fires although the
    // second run ended in an exception.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(SkinDirDialog, TheSeamAnswersAndRecordsTheChooser)
{
    TbsDialogRecorder rec;
    TbsDialogHandlerScope scope(&rec);
    Dlg->SetTitle("选择输出目录");
    Dlg->SetDirectory(P("media"));
    rec.AnswerFolder(P("odd"));
    EXPECT_TRUE(Dlg->Execute());
    EXPECT_EQ(Dlg->Directory(), P("odd"));
    // A scripted cancel returns false and leaves Directory at the folder the previous answer put
    // there.
    rec.AnswerCancel(dkFolder);
    EXPECT_FALSE(Dlg->Execute());
    EXPECT_EQ(Dlg->Directory(), P("odd"));
    // Unscripted: recorded and cancelled.
    EXPECT_FALSE(Dlg->Execute());
    // The first dir is the start folder, the one after the arrow the answer. The second line
    // starts from odd because the first answer was written back to the component.
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"folder 选择输出目录 dir=" + P("media") + " -> 1 dir=" + P("odd"),
                                                     "folder 选择输出目录 dir=" + P("odd") + " -> 0",
                                                     "unexpected folder: folder 选择输出目录 dir=" + P("odd")}));
    // The fixture's own handler saw no form, so all three calls were settled by the recorder.
    EXPECT_EQ(Handler.Count, 0);
}

}   // namespace
