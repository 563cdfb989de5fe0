// The open and save dialog over the views tree: defaults, layout and the start folder, the Open button's
// name rules in both modes, Enter in the edit, double click, multiple files, the filter change, Back, Up,
// New folder, the view menu, the overwrite question, the seam; and the dialogs' tool glyphs.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "DlgTestSupport.h"
#include "Menus.h"
#include "PngImage.h"
#include "bsPngImageList.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"
#include "shell/ShellTestSupport.h"

namespace {

// The dialog in save mode (the mode only a descendant sets).
class TSaveDialog : public TbsSkinOpenDialog {
public:
    // The constructor body runs after the base one, so save mode is already on before a test sets
    // any property or calls Execute.
    explicit TSaveDialog(TComponent* AOwner) : TbsSkinOpenDialog(AOwner) { FSaveMode = true; }
};

// Each test drives the real modal dialog: Run installs a step that Handler calls once the form is
// up, the step acts on the controls as a user would, and the results are read from the dialog
// after Execute has returned. P turns a relative name into a full path in the fixture's folder
// tree.
class SkinOpenDialog : public TShellFixtureOf<TDlgFixture> {
protected:
    // The base set-up has to come first, because Form, which owns the dialog, is used on the next
    // line.
    void SetUp() override
    {
        TShellFixtureOf<TDlgFixture>::SetUp();
        Dlg = new TbsSkinOpenDialog(Form);
    }
    // Returns what Execute returned. Step runs inside Execute, while the form is modal, so its
    // captures by reference stay valid. FDlgFrm must point at the form during the step and be null
    // again afterwards.
    bool Run(TbsSkinOpenDialog* D, const std::function<void(TbsOpenDlgForm*)>& Step)
    {
        Handler.Step = [&](TForm* f) {
            auto* of = dynamic_cast<TbsOpenDlgForm*>(f);
            // Inside a lambda an ASSERT leaves only the lambda, not Run or the test.
            ASSERT_NE(of, nullptr);
            EXPECT_EQ(D->FDlgFrm, of);
            // A step that sets no modal result therefore makes Run return false, which the tests
            // that only look at the open dialog rely on.
            Step(of);
            // Whatever the step left open is cancelled.
            if (of->ModalResult() == mrNone)
                of->SetModalResult(mrCancel);
        };
        const bool r = D->Execute();
        // The lambda holds references to D and Step, which end with this call, so it must not stay
        // installed for a form shown later.
        Handler.Step = nullptr;
        EXPECT_EQ(D->FDlgFrm, nullptr);
        return r;
    }
    bool Run(const std::function<void(TbsOpenDlgForm*)>& Step) { return Run(Dlg, Step); }
    // The list's row of a shown name, -1 when absent.
    static int Row(TbsOpenDlgForm* f, const std::string& Shown)
    {
        // The index found here also serves as the list item's index in SelectRow, so folders and
        // list items are taken to be in the same order.
        for (int i = 0; i < f->FileListView->FolderCount(); ++i)
            if (f->FileListView->FolderAt(i)->DisplayName() == Shown)
                return i;
        return -1;
    }
    static std::vector<std::string> Rows(TbsOpenDlgForm* f)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < f->FileListView->FolderCount(); ++i)
            rows.push_back(f->FileListView->FolderAt(i)->DisplayName());
        return rows;
    }
    // Selecting a row does not clear the others when the list allows multiple selection, so
    // several calls build up a selection. A missing name fails the test but ends only this helper,
    // not the caller.
    void SelectRow(TbsOpenDlgForm* f, const std::string& Shown)
    {
        const int i = Row(f, Shown);
        ASSERT_GE(i, 0) << Shown;
        f->FileListView->Items()->Item(i)->SetSelected(true);
        // Pending messages are handled here, so that callers can check at once what follows from
        // the selection, such as the text of the name edit.
        Pump();
    }
    // Types Text into the name edit and presses Enter there.
    void Enter(TbsOpenDlgForm* f, const std::string& Text)
    {
        // Press sends the key to the focused control, so the edit needs the focus first, or Return
        // would reach another control.
        f->FileNameEdit->SetFocus();
        f->FileNameEdit->SetText(Text);
        Press("Return");
    }

    TbsSkinOpenDialog* Dlg = nullptr;
};

TEST_F(SkinOpenDialog, DefaultsLayoutAndACancelThatKeepsTheResults)
{
    EXPECT_EQ(Dlg->Title(), "Open file");
    EXPECT_EQ(Dlg->AlphaBlendValue(), 225);
    EXPECT_EQ(Dlg->CtrlAlphaBlendValue(), 225);
    EXPECT_EQ(Dlg->Filter(), "All files|*.*");
    EXPECT_EQ(Dlg->FilterIndex(), 1);
    EXPECT_TRUE(Dlg->CheckFileExists());
    EXPECT_EQ(Dlg->ListViewStyle, vsList);
    EXPECT_EQ(Dlg->LVHeaderSkinDataName(), "header");
    EXPECT_EQ(Dlg->DefaultFont()->Name(), "Tahoma");
    // A marker entry: a cancelled run must neither clear Files nor add to it, so the count is
    // still 1 at the end.
    Dlg->Files()->Add("kept");
    EXPECT_FALSE(Run([&](TbsOpenDlgForm* f) {
        EXPECT_EQ(f->Caption(), "Open file");
        EXPECT_EQ(f->ClientWidth(), 450);
        EXPECT_EQ(f->ClientHeight(), 290);
        EXPECT_EQ(f->FileListView->Path(), P("home"));
        EXPECT_EQ(f->FileListView->ViewStyle(), vsList);
        EXPECT_TRUE(f->ListMenuItem->Checked());
        EXPECT_FALSE(f->ReportMenuItem->Checked());
        EXPECT_EQ(f->ActiveControl(), f->FileNameEdit);
        EXPECT_EQ(f->FileNameEdit->Text(), "");
        EXPECT_EQ(f->FilterComboBox->ItemIndex(), 0);
        EXPECT_EQ(f->BottomPanel->Height(), 80);
        EXPECT_EQ(f->FileNameEdit->Left(), 70);
        EXPECT_EQ(f->FileNameEdit->Width(), 290);
        // The combo lines up with the name edit above it: both start at 70 and end at 70 + 290 =
        // 360. The buttons end at 440, which leaves 10 pixels to the client width of 450.
        EXPECT_EQ(f->FilterComboBox->BoundsRect(), Rect(70, 45, 360, 66));
        EXPECT_EQ(f->OpenButton->BoundsRect(), Rect(370, 10, 440, 35));
        EXPECT_EQ(f->CancelButton->BoundsRect(), Rect(370, 45, 440, 70));
        EXPECT_EQ(f->OpenButton->Caption(), "&Open");
        EXPECT_FALSE(f->OpenButton->Default());
        EXPECT_EQ(f->OpenButton->ModalResult(), mrNone);
        EXPECT_TRUE(f->CancelButton->Cancel());
        EXPECT_EQ(f->BackToolButton->ImageIndex(), 0);
        EXPECT_EQ(f->StyleToolButton->ImageIndex(), 3);
        EXPECT_EQ(f->StyleToolButton->Width(), 37);
        EXPECT_EQ(f->BackToolButton->Hint(), "Go To Last Folder Visited");
        EXPECT_EQ(f->PngImgList->Count(), 4);
        EXPECT_EQ(f->ShellBox->ShellListView(), f->FileListView);
        // An empty home folder has no row to focus; otherwise the first row has the list's focus,
        // although the active control is the edit.
        EXPECT_TRUE(f->FileListView->Items()->Count() == 0 || f->FileListView->ItemFocused() ==
                                                               f->FileListView->Items()->Item(0));
        // The anchored controls keep their distance to the right edge.
        f->SetClientWidth(600);
        // The form grows by 600 - 450 = 150 pixels, so the button moves from 370 to 520 and the
        // edit widens from 290 to 440.
        EXPECT_EQ(f->OpenButton->Left(), 520);
        EXPECT_EQ(f->FileNameEdit->Width(), 440);
        Press("Escape");
    }));
    EXPECT_EQ(Dlg->FileName(), "");
    EXPECT_EQ(Dlg->Files()->Count(), 1);
    // The size is written back even though the dialog was cancelled: the new width of 600 is kept,
    // and the untouched height is still 290. Only the file results depend on confirming.
    EXPECT_EQ(Dlg->DialogWidth(), 600);
    EXPECT_EQ(Dlg->DialogHeight(), 290);
}

// In a skin with texts of its own (the program's default skin) the dialog speaks them, the shell's own
// folders included; the "Look in" combo shows its folder's name over the focused face, and Escape in its
// open list closes the list, not the dialog.
TEST_F(SkinOpenDialog, TheSkinsTextsAndTheLookInCombo)
{
    TbsSkinData* sd = LoadDefaultSkin(Form);
    Dlg->SetSkinData(sd);
    Dlg->SetCtrlSkinData(sd);
    Run([&](TbsOpenDlgForm* f) {
        EXPECT_EQ(f->Drivelabel->Caption(), "查找范围：");
        EXPECT_EQ(f->OpenFileLabel->Caption(), "文件名:");
        EXPECT_EQ(f->FileTypeLabel->Caption(), "文件类型:");
        EXPECT_EQ(f->OpenButton->Caption(), "打开(&O)");
        EXPECT_EQ(f->CancelButton->Caption(), "取消");
        EXPECT_EQ(f->BackToolButton->Hint(), "返回上次访问的文件夹");
        TbsSkinShellComboBox* box = f->ShellBox;
        // The combo's rows are gathered first because the test asks only that the shell's own
        // folders (desktop, computer, file system, home folder) appear somewhere, not at fixed
        // positions.
        std::vector<std::string> rows;
        for (int i = 0; i < box->Items()->Count(); ++i)
            rows.push_back(box->Items()->Strings(i));
        for (const char* name : {"桌面", "计算机", "文件系统", "主文件夹"})
            EXPECT_NE(std::find(rows.begin(), rows.end(), name), rows.end()) << name;
        // No start folder is set, so the dialog opens in the home folder and the combo must have
        // that row selected.
        EXPECT_EQ(box->Items()->Strings(box->ItemIndex()), "主文件夹");

        // Focused, the face shows the row in the focus colours: text strokes over the focus face, never
        // a box of the text's own (the longest run of text-coloured pixels stays below one glyph's width).
        box->SetFocus();
        Pump();
        TSurfacePtr shot = CaptureWindowSurface(f->Handle());
        ASSERT_NE(shot, nullptr);
        TRect wr;
        GetWindowRect(f->Handle(), &wr);
        // The face's rectangle is in the combo's client coordinates, while the captured surface
        // starts at the window's top left corner. The origin goes through screen coordinates, and
        // subtracting the window rectangle's corner below gives the pixel in the capture.
        const TPoint origin = box->ClientToScreen(TPoint{box->CBItem.R.Left, box->CBItem.R.Top});
        int textPixels = 0, longestRun = 0;
        for (int y = 0; y < box->CBItem.R.Height(); ++y) {
            // The run starts anew on each scan line, so only neighbouring pixels in one row add
            // up.
            int run = 0;
            for (int x = 0; x < box->CBItem.R.Width(); ++x) {
                const uint8_t* p = shot->ScanLine(origin.Y - wr.Top + y) + (origin.X - wr.Left + x) * 4;
                // The threshold of 0xF0 on all three colour bytes leaves out most of the blended
                // edge pixels of smoothed text, which would otherwise join separate strokes.
                const bool white = p[0] > 0xF0 && p[1] > 0xF0 && p[2] > 0xF0;
                run = white ? run + 1 : 0;
                textPixels += white;
                longestRun = std::max(longestRun, run);
            }
        }
        // The two limits work together: more than 10 bright pixels prove that text was drawn at
        // all, and a longest run under 20 rules out a filled box behind it, whose run would be as
        // wide as the text.
        EXPECT_GT(textPixels, 10);
        EXPECT_LT(longestRun, 20);

        // Escape in the open list closes the list; the next one the dialog.
        box->DropDown();
        Pump();
        ASSERT_TRUE(box->IsPopupVisible());
        Press("Escape");
        EXPECT_FALSE(box->IsPopupVisible());
        EXPECT_EQ(f->ModalResult(), mrNone);
        EXPECT_TRUE(box->Focused());
        Press("Escape");
        EXPECT_EQ(f->ModalResult(), mrCancel);
    });
}

TEST_F(SkinOpenDialog, TheStartFolderComesFromTheNameThenTheInitialFolderThenHome)
{
    struct TCase {
        std::string FileName, InitialDir, Folder, Edit;
    };
    // The folder inside the file name wins if it exists, so media/a.avi ignores the initial folder
    // odd. With gone/x.avi the folder is missing and odd is used; a bare x.avi also falls to the
    // initial folder; if both are missing, home is shown. In each case the edit gets the name
    // without its folder.
    for (const TCase& c : {TCase{P("media/a.avi"), P("odd"), P("media"), "a.avi"},
                           TCase{P("gone/x.avi"), P("odd"), P("odd"), "x.avi"},
                           TCase{"x.avi", P("media"), P("media"), "x.avi"},
                           TCase{P("gone/x"), P("gone2"), P("home"), "x"}}) {
        Dlg->SetFileName(c.FileName);
        Dlg->SetInitialDir(c.InitialDir);
        Run([&](TbsOpenDlgForm* f) {
            EXPECT_EQ(f->FileListView->Path(), c.Folder) << c.FileName;
            EXPECT_EQ(f->FileNameEdit->Text(), c.Edit) << c.FileName;
        });
    }
}

TEST_F(SkinOpenDialog, TheOpenButtonsRulesInOpenMode)
{
    Dlg->SetFilter("AVI|*.avi|All|*.*");
    Dlg->SetInitialDir(P("media"));
    struct TCase {
        std::string Typed, Selected;
        bool Confirmed;
        std::string FileName;
    };
    // Filter index 1 is in force, so the AVI mask supplies the extension: "a" becomes a.avi, which
    // exists, while "missing" becomes a name that does not, and the dialog stays open until Run
    // cancels it.
    const TCase cases[] = {
        {"a", "", true, P("media/a.avi")},                 // the filter's extension supplied
        {"missing", "", false, ""},                        // nothing, no message
        {P("media/B.MP4"), "", true, P("media/B.MP4")},    // an absolute name as it stands
        {"", "a.avi", false, ""},                          // an empty name does nothing
        {"whatever", "a.avi", true, P("media/a.avi")},     // the selected file wins
    };
    for (const TCase& c : cases) {
        // FileName is cleared for each case, so a refused case must leave it empty rather than
        // show the result of the one before.
        Dlg->SetFileName("");
        const bool r = Run([&](TbsOpenDlgForm* f) {
            if (!c.Selected.empty())
                SelectRow(f, c.Selected);
            // The text is set after the selection because selecting a file writes its name into
            // the edit. The case with an empty name depends on this order.
            f->FileNameEdit->SetText(c.Typed);
            f->OpenButton->Click();
        });
        EXPECT_EQ(r, c.Confirmed) << c.Typed;
        EXPECT_EQ(Dlg->FileName(), c.FileName) << c.Typed;
    }
    // One form for each of the five cases: a message box for a refused name would have raised the
    // count.
    EXPECT_EQ(Handler.Count, 5);
    // Without the existence check the typed name is taken as it comes.
    Dlg->SetCheckFileExists(false);
    // "new" still gets the filter's extension and the shown folder, which gives media/new.avi
    // although no such file exists.
    EXPECT_TRUE(Run([&](TbsOpenDlgForm* f) { Enter(f, "new"); }));
    EXPECT_EQ(Dlg->FileName(), P("media/new.avi"));
    EXPECT_EQ(Dlg->FilterIndex(), 1);
}

TEST_F(SkinOpenDialog, EnterMasksOpensFoldersAndFilesAndTheListTakesDoubleClicks)
{
    Dlg->SetInitialDir(P("media"));
    EXPECT_TRUE(Run([&](TbsOpenDlgForm* f) {
        Enter(f, "*.mp4");
        EXPECT_EQ(f->FileListView->Mask(), "*.mp4");
        // The mask filters files only and ignores case: the folders old.zip and sub stay, listed
        // first, and B.MP4 matches *.mp4.
        EXPECT_EQ(Rows(f), (std::vector<std::string>{"old.zip", "sub", "B.MP4", "视频.mp4"}));
        EXPECT_EQ(f->ModalResult(), mrNone);
        // A trailing slash marks the text as a folder, taken relative to the folder being shown.
        Enter(f, "sub/");
        EXPECT_EQ(f->FileListView->Path(), P("media/sub"));
        Enter(f, P("nowhere") + "/");   // nothing
        EXPECT_EQ(f->FileListView->Path(), P("media/sub"));
        // From media/sub the two steps up reach the root of the test tree, then odd, and the
        // single dot is dropped.
        Enter(f, "../../odd/./");
        EXPECT_EQ(f->FileListView->Path(), P("odd"));
        Enter(f, "../media/sub/");
        EXPECT_EQ(f->FileListView->Path(), P("media/sub"));
        EXPECT_EQ(f->ModalResult(), mrNone);
        // A typed full path of a file opens it.
        Enter(f, P("media/a.avi"));
        EXPECT_EQ(f->ModalResult(), mrOk);
    }));
    EXPECT_EQ(Dlg->FileName(), P("media/a.avi"));
    EXPECT_EQ(Dlg->Files()->Count(), 1);
    EXPECT_EQ(Dlg->Files()->Strings(0), P("media/a.avi"));

    // Enter in the list on a file, and a double click on one.
    for (bool doubleClick : {false, true}) {
        EXPECT_TRUE(Run([&](TbsOpenDlgForm* f) {
            // The list is back to showing x.zip because each run builds its view anew; the *.mp4
            // mask typed earlier does not carry over.
            SelectRow(f, "x.zip");
            EXPECT_EQ(f->FileNameEdit->Text(), "x.zip");   // the edit follows the selection
            f->FileListView->SetFocus();
            if (doubleClick)
                f->FLVDBLClick(f->FileListView);
            else
                Press("Return");
        }));
        EXPECT_EQ(Dlg->FileName(), P("media/x.zip"));
    }
}

TEST_F(SkinOpenDialog, SeveralFilesInListOrderAndATypedNameAlone)
{
    Dlg->SetMultiSelection(true);
    Dlg->SetInitialDir(P("media"));
    EXPECT_TRUE(Run([&](TbsOpenDlgForm* f) {
        EXPECT_TRUE(f->FileListView->MultiSelect());
        // The rows are selected in the opposite order to the list on purpose: Files must follow
        // the list, a.avi before x.zip, and not the order of the clicks.
        SelectRow(f, "x.zip");
        SelectRow(f, "a.avi");
        SelectRow(f, "sub");   // folders are no files
        f->OpenButton->Click();
    }));
    ASSERT_EQ(Dlg->Files()->Count(), 2);
    EXPECT_EQ(Dlg->Files()->Strings(0), P("media/a.avi"));
    EXPECT_EQ(Dlg->Files()->Strings(1), P("media/x.zip"));
    // Nothing selected, a typed name: that file is the one in Files.
    EXPECT_TRUE(Run([&](TbsOpenDlgForm* f) { Enter(f, "B.MP4"); }));
    EXPECT_EQ(Dlg->FileName(), P("media/B.MP4"));
    ASSERT_EQ(Dlg->Files()->Count(), 1);
    EXPECT_EQ(Dlg->Files()->Strings(0), P("media/B.MP4"));
}

TEST_F(SkinOpenDialog, WhileOpenTheFolderEventReadsTheSelectionAndFileNameWritesTheEdit)
{
    Dlg->SetInitialDir(P("media"));
    std::vector<std::string> seen;
    // The event passes the open form as the sender, not the dialog component. GetSelectedFile is
    // read inside the handler to show that the selection is already up to date when the event
    // fires.
    Dlg->OnFolderChange = TNotifyEvent::FromCallable([&](TObject* Sender) {
        EXPECT_EQ(Sender, Dlg->FDlgFrm);
        seen.push_back(Dlg->GetSelectedFile());
    });
    Run([&](TbsOpenDlgForm* f) {
        SelectRow(f, "x.zip");
        EXPECT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), P("media/x.zip"));
        // While the form is open, setting FileName goes straight to the edit.
        Dlg->SetFileName("typed.avi");
        EXPECT_EQ(f->FileNameEdit->Text(), "typed.avi");
        // A change of folder drops the selection, so the last event must see an empty name rather
        // than the file of the folder just left.
        f->FileListView->SetPath(P("media/sub"));
        EXPECT_EQ(seen.back(), "");
    });
    EXPECT_EQ(Dlg->GetSelectedFile(), "");
}

TEST_F(SkinOpenDialog, OddFiltersAndFilterIndexesStillOpenTheDialog)
{
    struct TCase {
        std::string Filter;
        int Index;
    };
    // Covers a filter without parts, a description without a mask, a description whose mask is
    // missing at the end, blanks around the masks, and indexes below and above the range.
    for (const TCase& c : {TCase{"", 1}, TCase{"no bar at all", 1}, TCase{"AVI|*.avi|odd", 2},
                           TCase{"AVI| *.avi ; *.mp4 |All|*.*", 1}, TCase{"AVI|*.avi|All|*.*", 0},
                           TCase{"AVI|*.avi|All|*.*", -3}, TCase{"AVI|*.avi|All|*.*", 99}}) {
        Dlg->SetFilter(c.Filter);
        Dlg->SetFilterIndex(c.Index);
        Dlg->SetInitialDir(P("media"));
        int shown = 0;
        Run([&](TbsOpenDlgForm* f) {
            ++shown;
            // An empty mask would mean that the filter was not replaced by a usable one.
            EXPECT_FALSE(f->FileListView->Mask().empty()) << c.Filter;
        });
        EXPECT_EQ(shown, 1) << c.Filter;
        EXPECT_GE(Dlg->FilterIndex(), 0) << c.Filter;
        EXPECT_LE(Dlg->FilterIndex(), 3) << c.Filter;
    }
    // Blanks around the masks do not keep the files from the list.
    Dlg->SetFilter("AVI| *.avi ; *.mp4 ");
    Dlg->SetFilterIndex(1);
    // The mask " *.avi " has to match a.avi, so the blanks cannot be part of the pattern.
    Run([&](TbsOpenDlgForm* f) { EXPECT_NE(Row(f, "a.avi"), -1); });
}

TEST_F(SkinOpenDialog, SaveModeNamesFilterChangesAndTheOverwriteQuestion)
{
    auto* save = new TSaveDialog(Form);
    save->SetInitialDir(P("media"));
    save->SetFilter("Bitmaps (*.bmp)|*.bmp|JPEG Image File |*.jpg;*.jpeg|AVI|*.avi|All|*.*");
    save->SetDefaultExt("bmp");
    save->SetOverwritePromt(true);
    TbsDialogRecorder rec;
    // The recorder stands between the dialog and the fixture: passing each shown form on to
    // Handler is what makes the step of Run take place.
    rec.OnShown = [&](TbsDialogKind k, TForm* f) { Handler.Shown(k, f); };
    TbsDialogHandlerScope scope(&rec);
    // Asks the recorder to let the save dialog really open instead of answering for it; the
    // message boxes are still answered by script.
    rec.AnswerReal(dkSave);
    EXPECT_TRUE(Run(save, [&](TbsOpenDlgForm* f) {
        EXPECT_EQ(f->OpenButton->Caption(), "&Save");
        // The filter change fixes the typed name's extension; a mask with ".*" leaves it.
        f->FileNameEdit->SetText("a.jpg");
        // The combo's index counts from 0 and FilterIndex from 1, so item 0 is the first filter
        // here and item 2 ends up as FilterIndex 3 below. The change handler is called by hand
        // after each new index.
        f->FilterComboBox->SetItemIndex(0);
        f->FCBChange(f->FilterComboBox);
        EXPECT_EQ(f->FileNameEdit->Text(), "a.bmp");
        f->FilterComboBox->SetItemIndex(3);
        f->FCBChange(f->FilterComboBox);
        EXPECT_EQ(f->FileNameEdit->Text(), "a.bmp");
        f->FileNameEdit->SetText("b");
        f->FilterComboBox->SetItemIndex(1);
        f->FCBChange(f->FilterComboBox);
        // A name without an extension gets the first one of "*.jpg;*.jpeg".
        EXPECT_EQ(f->FileNameEdit->Text(), "b.jpg");
        // Refused: "*", a missing folder, a name too long; an existing folder is opened.
        for (const std::string& t : {std::string("*"), std::string("nowhere/x.bmp"), std::string(300, 'n') + ".bmp"}) {
            f->FileNameEdit->SetText(t);
            f->OpenButton->Click();
            EXPECT_EQ(f->ModalResult(), mrNone) << t;
        }
        // The existing folder is found under the name as typed, before the filter could turn it
        // into sub.jpg.
        Enter(f, "sub");
        EXPECT_EQ(f->FileListView->Path(), P("media/sub"));
        EXPECT_EQ(f->ModalResult(), mrNone);
        // Back returns to media; the overwrite question below needs that folder, since a.avi is
        // there.
        f->FileListView->Back();
        // "a" under the AVI filter would become a.avi, which exists: asked about that very name.
        f->FilterComboBox->SetItemIndex(2);
        f->FCBChange(f->FilterComboBox);
        // The answer is queued before Enter, because the question is asked and answered while the
        // key is being handled. Cancel must keep the dialog open, so the same name can be tried
        // again with mrOk.
        rec.AnswerMessage(mrCancel);
        Enter(f, "a");
        EXPECT_EQ(f->ModalResult(), mrNone);
        rec.AnswerMessage(mrOk);
        Enter(f, "a");
        EXPECT_EQ(f->ModalResult(), mrOk);
    }));
    EXPECT_EQ(save->FileName(), P("media/a.avi"));
    EXPECT_EQ(save->FilterIndex(), 3);
    // One line for the dialog itself and one for each of the two questions; the refused names
    // above brought up no message.
    EXPECT_EQ(rec.Lines().size(), 3u);
    // The dialog's own line comes first, so index 1 is the first question, and the 2 at its end is
    // mrCancel.
    EXPECT_EQ(rec.Lines()[1], "message Warning mtWarning [mbOK,mbCancel] Do you want to overwrite old file? -> 2");
    // A new name: the filter's extension, else DefaultExt.
    rec.Clear();
    // The answers have to be set up again for the second run after Clear.
    rec.AnswerReal(dkSave);
    // The fourth filter is *.*, which offers no extension, so DefaultExt turns "fresh" into
    // fresh.bmp. That file does not exist, hence the single recorded line and no question.
    save->SetFilterIndex(4);
    EXPECT_TRUE(Run(save, [&](TbsOpenDlgForm* f) { Enter(f, "fresh"); }));
    EXPECT_EQ(save->FileName(), P("media/fresh.bmp"));
    EXPECT_EQ(rec.Lines().size(), 1u);
}

TEST_F(SkinOpenDialog, BackUpNewFolderAndTheViewMenu)
{
    Dlg->SetInitialDir(P("media"));
    Dlg->SetMultiSelection(true);
    Run([&](TbsOpenDlgForm* f) {
        auto path = [&] { return f->FileListView->Path(); };
        // A, B, C; Back shows B, Back shows A, a third does nothing; on to D, Back shows C.
        f->FileListView->SetPath(P("media/sub"));
        f->FileListView->SetPath(P("media/sub/deep"));
        // The start folder counts as the first entry: media, media/sub and media/sub/deep.
        ASSERT_EQ(f->FolderHistory.size(), 3u);
        f->BackToolButton->Click();
        EXPECT_EQ(path(), P("media/sub"));
        f->BackToolButton->Click();
        EXPECT_EQ(path(), P("media"));
        // Going back shortens the history, and the last entry is kept, so a further Back has
        // nowhere to go.
        EXPECT_EQ(f->FolderHistory.size(), 1u);
        f->BackToolButton->Click();
        EXPECT_EQ(path(), P("media"));
        f->FileListView->SetPath(P("odd"));
        f->BackToolButton->Click();
        // The expected folder is media/sub/deep, although media was shown just before odd: folders
        // left by Back are still reachable after moving on to a new one.
        EXPECT_EQ(path(), P("media/sub/deep"));
        f->UpToolButton->Click();
        EXPECT_EQ(path(), P("media/sub"));

        // Two new folders, each put into rename mode.
        f->NewFolderToolButton->Click();
        EXPECT_TRUE(std::filesystem::is_directory(P("media/sub/New Folder")));
        EXPECT_TRUE(f->FileListView->IsEditing());
        // The rename ends without a new name, so New Folder stays taken and the second click has
        // to pick New Folder(2).
        f->FileListView->EndEdit(false);
        f->NewFolderToolButton->Click();
        EXPECT_TRUE(std::filesystem::is_directory(P("media/sub/New Folder(2)")));
        EXPECT_TRUE(f->FileListView->IsEditing());
        // With multiple selection on, the newest folder must still be the one selected, not the
        // first.
        EXPECT_EQ(f->FileListView->SelectedFolder()->DisplayName(), "New Folder(2)");
        f->FileListView->EndEdit(false);

        struct TCase {
            TMenuItem* Item;
            TViewStyle Style;
        };
        for (const TCase& c : {TCase{f->IconMenuItem, vsIcon}, TCase{f->SmallIconMenuItem, vsSmallIcon},
                               TCase{f->ListMenuItem, vsList}, TCase{f->ReportMenuItem, vsReport}}) {
            c.Item->Click();
            EXPECT_EQ(f->FileListView->ViewStyle(), c.Style);
            // The four items act as a group: exactly the clicked one is checked.
            for (TMenuItem* i : {f->IconMenuItem, f->SmallIconMenuItem, f->ListMenuItem, f->ReportMenuItem})
                EXPECT_EQ(i->Checked(), i == c.Item);
        }
        // The report style is the last in the table, so the list is still in it here and shows its
        // four columns. The checks after the run rely on this order as well.
        EXPECT_EQ(f->FileListView->Columns()->Count(), 4);
    });
    // The style is written back although Run cancelled the dialog, and the next run opens with it.
    EXPECT_EQ(Dlg->ListViewStyle, vsReport);
    Run([&](TbsOpenDlgForm* f) { EXPECT_TRUE(f->ReportMenuItem->Checked()); });
}

TEST_F(SkinOpenDialog, TheSeamAnswersAndRecordsTheDialog)
{
    TbsDialogRecorder rec;
    TbsDialogHandlerScope scope(&rec);
    Dlg->SetTitle("打开文件");
    Dlg->SetInitialDir(P("media"));
    // The bar at the end adds no third filter: the record below reads filter=2/1, two filters with
    // the first one chosen.
    Dlg->SetFilter("AVI|*.avi|All|*.*|");
    Dlg->SetMultiSelection(true);
    // Scripted answers fill in the results without a form. The first of the files also becomes
    // FileName.
    rec.AnswerFiles({P("media/a.avi"), P("media/B.MP4")});
    EXPECT_TRUE(Dlg->Execute());
    EXPECT_EQ(Dlg->FileName(), P("media/a.avi"));
    EXPECT_EQ(Dlg->Files()->Count(), 2);
    rec.AnswerCancel(dkOpen);
    EXPECT_FALSE(Dlg->Execute());
    // A scripted cancel follows the rule of a real one and leaves both files of the previous
    // answer in place.
    EXPECT_EQ(Dlg->Files()->Count(), 2);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"open 打开文件 dir=" + P("media") + " filter=2/1 multi=1 -> 1 files=2",
                                                     "open 打开文件 dir=" + P("media") + " filter=2/1 multi=1 -> 0"}));
    // No form ever reached Handler, so the dialog was answered entirely by the recorder.
    EXPECT_EQ(Handler.Count, 0);
}

TEST_F(SkinOpenDialog, TheFiveToolGlyphsAre16By16WithAlpha)
{
    auto* list = new TbsPngImageList(Form);
    list->SetPngWidth(16);
    list->SetPngHeight(16);
    const char* names[] = {"BS_BACK_PNG", "BS_UP_PNG", "BS_NEWFOLDER_PNG", "BS_LVSTYLE_PNG", "BS_STRETCH_PNG"};
    for (const char* n : names)
        EXPECT_TRUE(AddDialogGlyph(list, n)) << n;
    // An unknown name reports false and adds no entry, so the count that follows is 5 and not 6.
    EXPECT_FALSE(AddDialogGlyph(list, "BS_NOPE_PNG"));
    ASSERT_EQ(list->PngImages()->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        TbsPngImage* png = list->PngImages()->GetItem(i)->PngImage();
        EXPECT_EQ(png->Width(), 16) << names[i];
        EXPECT_EQ(png->Height(), 16) << names[i];
        // A null alpha line would mean an image without transparency; the assertion also guards
        // the pixel loop, which reads through that pointer.
        ASSERT_NE(png->AlphaScanline(0), nullptr) << names[i];
        int clear = 0, opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t a = png->AlphaScanline(y)[x];
                clear += a == 0;
                opaque += a == 255;
            }
        // Of the 256 pixels at least one must be fully clear and more than 40 fully opaque. A
        // solid square fails the first check and a blank or very faint image the second.
        EXPECT_GT(clear, 0) << names[i];
        EXPECT_GT(opaque, 40) << names[i];
    }
    // Kept for a look at them when asked for.
    if (const char* dir = std::getenv("DIALOG_GLYPHS_OUT"))
        for (int i = 0; i < 5; ++i)
            list->PngImages()->GetItem(i)->PngImage()->SaveToFile(std::string(dir) + "/" + names[i] + ".png");
}

}   // namespace
