// The folder chooser: a folder tree with OK and Cancel, optionally a tool bar with a folder edit and a New
// folder button.
#include "bsDialogs.h"
#include "bsPngImageList.h"
#include "bsReference.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"
#include "ScopeExit.h"

namespace {

// The folder a tree node shows in the file system ("" for a node outside it).
std::string FileSystemPath(TbsShellFolder* Folder) { return Folder ? Folder->FullObjectName() : std::string(); }

}   // namespace

// ---- the form ----

TbsSelDirDlgForm::TbsSelDirDlgForm(TComponent* AOwner) : TForm(AOwner)
{
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
    // Made in the constructor, so the frame is there before CreateEx adds a control and can be
    // handed to RunForm afterwards. The form owns it.
    BSF = new TbsSkinForm(this);
    OnCloseQuery = TCloseQueryEvent(this, &TbsSelDirDlgForm::FormCloseQuery);
}

namespace {

// The tool bar above the tree: the folder edit, a spacer and the new-folder button at the right.
void MakeDirToolBar(TbsSelDirDlgForm* f, TbsSkinData* ACtrlSkinData, bool AToolButtonsTransparent,
                    TCustomImageList* AToolBarImageList, int AToolButtonImageIndex)
{
    // Runs only when the tool bar is asked for. Otherwise ToolPanel, NewFolderToolButton and
    // DirEdit stay null, and code that uses them has to test for that.
    f->ToolPanel = new TbsSkinToolBar(f);
    f->ToolPanel->SetName("ToolPanel");
    f->ToolPanel->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    f->ToolPanel->SetAlign(alTop);
    f->ToolPanel->SetDefaultHeight(25);
    f->ToolPanel->SetSkinDataName("toolpanel");
    f->ToolPanel->SetImages(AToolBarImageList ? AToolBarImageList : f->PngImgList);
    f->ToolPanel->SetParent(f);

    // Right-aligned from the right edge: the button, then the spacer; the edit takes the rest.
    f->NewFolderToolButton = new TbsSkinSpeedButton(f);
    f->NewFolderToolButton->SetName("NewFolderToolButton");
    f->NewFolderToolButton->SetDefaultWidth(27);
    f->NewFolderToolButton->SetDefaultHeight(25);
    f->NewFolderToolButton->SetSkinDataName("toolbutton");
    f->NewFolderToolButton->SetNumGlyphs(1);
    f->NewFolderToolButton->SetImageList(AToolBarImageList ? AToolBarImageList : f->PngImgList);
    // The caller's index counts only together with the caller's list. The built-in list holds one
    // glyph, so an index of 3 without a list still ends up as 0.
    f->NewFolderToolButton->SetImageIndex(AToolBarImageList ? AToolButtonImageIndex : 0);
    f->NewFolderToolButton->SetHint(
        SkinDialogText(ACtrlSkinData, "MSG_BTN_NEWFOLDER_HINT", "Create New Folder"));
    f->NewFolderToolButton->SetShowHint(true);
    f->NewFolderToolButton->SetFlat(AToolButtonsTransparent);
    // The large Left values only settle the order among right-aligned controls: 1000 lies further
    // right than the spacer's 900, so the button gets the outer edge. Alignment then replaces both
    // positions.
    f->NewFolderToolButton->SetBounds(1000, 0, 27, 25);
    f->NewFolderToolButton->SetAlign(alRight);
    f->NewFolderToolButton->SetParent(f->ToolPanel);
    f->NewFolderToolButton->OnClick = TNotifyEvent(f, &TbsSelDirDlgForm::NewFolderToolButtonClick);

    auto* spacer = new TbsSkinBevel(f);
    spacer->SetShape(bsSpacer);
    spacer->SetBounds(900, 0, 5, 25);
    spacer->SetAlign(alRight);
    spacer->SetParent(f->ToolPanel);

    f->DirEdit = new TbsSkinEdit(f);
    f->DirEdit->SetName("DirEdit");
    f->DirEdit->SetSkinDataName("edit");
    f->DirEdit->SetAlign(alClient);
    f->DirEdit->SetParent(f->ToolPanel);
    f->DirEdit->OnKeyPress = TKeyPressEvent(f, &TbsSelDirDlgForm::DirEditKeyPress);
}

// The bottom panel with OK and Cancel.
void MakeDirButtons(TbsSelDirDlgForm* f, TbsSkinData* ACtrlSkinData)
{
    f->BottomPanel = new TbsSkinPanel(f);
    f->BottomPanel->SetName("BottomPanel");
    f->BottomPanel->SetAlign(alBottom);
    f->BottomPanel->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    f->BottomPanel->SetHeight(50);
    f->BottomPanel->SetParent(f);

    f->OkButton = new TbsSkinButton(f);
    f->OkButton->SetName("OkButton");
    f->OkButton->SetDefault(true);
    f->OkButton->SetCaption(SkinDialogText(ACtrlSkinData, "MSG_BTN_OK", "OK"));
    f->OkButton->SetCanFocused(true);
    f->OkButton->SetDefaultHeight(25);
    f->OkButton->SetBounds(20, 15, 70, 25);
    // This result is what FormCloseQuery looks for before it checks the folder, and what RunForm
    // counts as confirmed.
    f->OkButton->SetModalResult(mrOk);
    f->OkButton->SetParent(f->BottomPanel);

    f->CancelButton = new TbsSkinButton(f);
    f->CancelButton->SetName("CancelButton");
    f->CancelButton->SetCaption(SkinDialogText(ACtrlSkinData, "MSG_BTN_CANCEL", "Cancel"));
    f->CancelButton->SetCanFocused(true);
    f->CancelButton->SetDefaultHeight(25);
    f->CancelButton->SetBounds(100, 15, 70, 25);
    f->CancelButton->SetModalResult(mrCancel);
    // Esc acts as this button. Its mrCancel passes FormCloseQuery unchecked, so the user can leave
    // even when the selected folder is gone.
    f->CancelButton->SetCancel(true);
    f->CancelButton->SetParent(f->BottomPanel);
}

// The folder tree with its skin scroll bars.
void MakeDirTree(TbsSelDirDlgForm* f, bool ATreeShowLines, TCustomImageList* ATreeButtonImageList,
                 int ATreeButtonExpandImageIndex, int ATreeButtonNoExpandImageIndex)
{
    f->DirTreeViewPanel = new TbsSkinPanel(f);
    f->DirTreeViewPanel->SetName("DirTreeViewPanel");
    f->DirTreeViewPanel->SetAlign(alClient);
    f->DirTreeViewPanel->SetParent(f);

    // The bars come before the tree because the tree is given both pointers below; the call fills
    // in VScrollBar and HScrollBar through its reference parameters.
    MakeDialogScrollBars(f, f->DirTreeViewPanel, "VScrollBar", "HScrollBar", f->VScrollBar, f->HScrollBar);

    f->DirTreeView = new TbsSkinDirTreeView(f);
    f->DirTreeView->SetName("DirTreeView");
    f->DirTreeView->SetAlign(alClient);
    f->DirTreeView->SetParent(f->DirTreeViewPanel);
    f->DirTreeView->SetHScrollBar(f->HScrollBar);
    f->DirTreeView->SetVScrollBar(f->VScrollBar);
    // Adds hidden folders to the types the tree already shows instead of replacing them.
    f->DirTreeView->SetObjectTypes(f->DirTreeView->ObjectTypes() | otHidden);
    // Keeps the selection visible while the edit or a button has the focus, since OK and New
    // folder act on the selected node.
    f->DirTreeView->SetHideSelection(false);
    f->DirTreeView->SetShowLines(ATreeShowLines);
    f->DirTreeView->SetButtonImageList(ATreeButtonImageList);
    f->DirTreeView->SetButtonExpandImageIndex(ATreeButtonExpandImageIndex);
    f->DirTreeView->SetButtonNoExpandImageIndex(ATreeButtonNoExpandImageIndex);
    // Connected last, so nothing the setup above does to the tree calls DirTreeViewChange.
    f->DirTreeView->OnChange = TTVChangedEvent(f, &TbsSelDirDlgForm::DirTreeViewChange);
}

} // namespace

// Builds the form in a fixed order: the glyph list first, because the tool bar takes its image
// from it, then the optional tool bar and the button strip, and last the tree, whose panel fills
// the space they leave. Skins, fonts and the start folder are not set here but in the prepare step
// of Execute.
TbsSelDirDlgForm* TbsSelDirDlgForm::CreateEx(TComponent* AOwner, TbsSkinData* ACtrlSkinData, bool AShowToolBar,
                                             bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList,
                                             int AToolButtonImageIndex, bool ATreeShowLines,
                                             TCustomImageList* ATreeButtonImageList, int ATreeButtonExpandImageIndex,
                                             int ATreeButtonNoExpandImageIndex)
{
    auto* f = new TbsSelDirDlgForm(AOwner);
    // If a later step throws, the half-built form is freed along with the controls it owns.
    // Release at the end calls this off and leaves the form to the caller.
    TScopeExit freeOnFailure([f] { f->Free(); });
    f->PngImgList = new TbsPngImageList(f);
    AddDialogGlyph(f->PngImgList, "BS_NEWFOLDER_PNG");
    // Kept because NewFolderToolButtonClick looks up the new folder's name in this skin long after
    // the build.
    f->CtrlSD = ACtrlSkinData;
    f->ShowToolBar = AShowToolBar;
    if (AShowToolBar)
        MakeDirToolBar(f, ACtrlSkinData, AToolButtonsTransparent, AToolBarImageList, AToolButtonImageIndex);
    MakeDirButtons(f, ACtrlSkinData);
    MakeDirTree(f, ATreeShowLines, ATreeButtonImageList, ATreeButtonExpandImageIndex, ATreeButtonNoExpandImageIndex);
    freeOnFailure.Release();
    return f;
}

// DirTreeView is still null when CreateEx frees a form whose build failed before the tree was
// made, hence the test.
TbsSelDirDlgForm::~TbsSelDirDlgForm()
{
    // The tree goes after the form's own part: its last selection changes must not reach the form.
    if (DirTreeView)
        DirTreeView->OnChange = TTVChangedEvent();
}

void TbsSelDirDlgForm::DirEditKeyPress(TObject*, char32_t& Key)
{
    if (Key != 13 || !DirEdit)
        return;
    // Enter belongs to the edit: it never presses OK.
    Key = 0;
    // With C:\Data selected, "Sub" becomes C:\Data\Sub. When the selected node lies outside the
    // file system, a relative text gives "" and Enter does nothing.
    const std::string folder = TypedDialogPath(DirEdit->Text(), FileSystemPath(DirTreeView->SelectedFolder()));
    if (!folder.empty() && IsExistingFolder(folder))
        DirTreeView->SetPath(folder);
}

// Takes the path from the tree, not from the node passed in. Text typed but not confirmed with
// Enter is overwritten by the next selection change.
void TbsSelDirDlgForm::DirTreeViewChange(TObject*, TTreeNode*)
{
    if (ShowToolBar && DirEdit)
        DirEdit->SetText(DirTreeView->Path());
}

void TbsSelDirDlgForm::NewFolderToolButtonClick(TObject*)
{
    TTreeNode* node = DirTreeView->Selected();
    const std::string parent = FileSystemPath(TbsCustomShellTreeView::NodeFolder(node));
    // Without a selection, or on a node outside the file system, there is no place for a folder,
    // so the click is ignored.
    if (!node || parent.empty())
        return;
    const std::string full = AppendPathPart(parent, SkinDialogText(CtrlSD, "MSG_NEWFOLDER", "New Folder"));
    // No numbered name is tried: with C:\Data\New Folder already there, a second click on C:\Data
    // changes nothing.
    if (IsExistingFolder(full))
        return;
    // The node is read again only after success, so that the new folder appears below it. On
    // failure the tree stays as it was.
    if (MakeDialogFolder(this, full))
        DirTreeView->Refresh(node);
}

void TbsSelDirDlgForm::FormCloseQuery(TObject*, bool& CanClose)
{
    // Only OK is checked; any other way of closing goes through at once.
    if (ModalResult() != mrOk)
        return;
    TTreeNode* node = DirTreeView->Selected();
    const std::string path = FileSystemPath(TbsCustomShellTreeView::NodeFolder(node));
    // A node outside the file system has no path to test, so OK on it closes the form.
    if (path.empty() || IsExistingFolder(path))
        return;
    CanClose = false;
    // The nearest ancestor still there is selected and read again.
    TTreeNode* parent = node->Parent();
    // Climbs until a folder exists, a node lies outside the file system or the root is passed. If
    // C:\A\B\C was selected and B has been deleted, C:\A\B fails the test and the walk stops at
    // C:\A.
    while (parent && !FileSystemPath(TbsCustomShellTreeView::NodeFolder(parent)).empty() &&
           !IsExistingFolder(FileSystemPath(TbsCustomShellTreeView::NodeFolder(parent))))
        parent = parent->Parent();
    // No usable ancestor: the tree stays as it is, and the form stays open because CanClose is
    // already false.
    if (!parent)
        return;
    // The selection leaves the vanished node before the branch is read again. Refresh then works
    // on the node the tree really selected.
    DirTreeView->SetSelected(parent);
    DirTreeView->Refresh(DirTreeView->Selected());
}

// ---- the component ----

TbsSkinSelectDirectoryDialog::TbsSkinSelectDirectoryDialog(TComponent* AOwner)
    : TbsSkinShellDialog(AOwner, "Select folder", 280, 280)
{
}

// The image lists are only referred to, so the setters let go of them here and nothing is freed.
TbsSkinSelectDirectoryDialog::~TbsSkinSelectDirectoryDialog()
{
    SetTreeButtonImageList(nullptr);
    SetToolBarImageList(nullptr);
}

void TbsSkinSelectDirectoryDialog::SetTreeButtonImageList(TCustomImageList* Value)
{
    SetReference(this, FTreeButtonImageList, Value);
}

void TbsSkinSelectDirectoryDialog::SetToolBarImageList(TCustomImageList* Value)
{
    SetReference(this, FToolBarImageList, Value);
}

// Sets a field back to null when its image list is destroyed first. The two tests are independent
// because one list may serve both the tree and the tool bar.
void TbsSkinSelectDirectoryDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinShellDialog::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FTreeButtonImageList)
        FTreeButtonImageList = nullptr;
    if (AComponent == FToolBarImageList)
        FToolBarImageList = nullptr;
}

// Asks the installed handler first and shows the form only when it gives no answer. FDirectory
// changes only on a confirmed result, so after a cancel it still holds the earlier folder.
bool TbsSkinSelectDirectoryDialog::Execute()
{
    TbsDialogRequest request;
    request.Kind = dkFolder;
    request.Directory = FDirectory;
    if (std::optional<bool> answer = AskHandler(request)) {
        if (*answer)
            FDirectory = request.Directory;
        return *answer;
    }
    // Declared outside the callbacks because the first one sets it and the later ones use it.
    // Capturing by reference works since RunForm calls them before it returns.
    TbsSelDirDlgForm* f = nullptr;
    return RunForm(
        dkFolder,
        [&](TbsSkinForm*& BSF) {
            // The form belongs to Application, but RunForm frees it at the end of the run, so f
            // must not be used after that.
            f = TbsSelDirDlgForm::CreateEx(Application, FCtrlFSD, FShowToolBar, FToolButtonsTransparent,
                                           FToolBarImageList, FToolButtonImageIndex, FTreeShowLines,
                                           FTreeButtonImageList, FTreeButtonExpandImageIndex,
                                           FTreeButtonNoExpandImageIndex);
            BSF = f->BSF;
            return f;
        },
        [&] {
            f->DirTreeViewPanel->SetSkinData(FCtrlFSD);
            TbsSkinDirTreeView* tree = f->DirTreeView;
            tree->SetDefaultFont(FDefaultFont);
            tree->SetSkinData(FCtrlFSD);
            // Without a skin the tree keeps its own drawing settings.
            if (FCtrlFSD) {
                tree->SetDrawSkin(FCtrlFSD->DlgTreeViewDrawSkin());
                tree->SetItemSkinDataName(FCtrlFSD->DlgTreeViewItemSkinDataName());
            }
            // Creates the form's window before the tree is sent to its start folder, instead of
            // leaving that to the modal show.
            f->HandleNeeded();
            // An empty or vanished start folder is no error: the tree then opens at the computer's
            // node.
            if (!FDirectory.empty() && IsExistingFolder(FDirectory))
                tree->SetPath(FDirectory);
            else
                tree->ExpandMyComputer();
            // The casts give the braced list one element type, which the loop needs because the
            // controls are of different classes.
            for (TbsSkinCustomControl* c :
                 {static_cast<TbsSkinCustomControl*>(f->HScrollBar), static_cast<TbsSkinCustomControl*>(f->VScrollBar),
                  static_cast<TbsSkinCustomControl*>(f->OkButton), static_cast<TbsSkinCustomControl*>(f->CancelButton),
                  static_cast<TbsSkinCustomControl*>(f->BottomPanel)})
                c->SetSkinData(FCtrlFSD);
            f->OkButton->SetDefaultFont(FDefaultFont);
            f->CancelButton->SetDefaultFont(FDefaultFont);
            // The button and the edit are made together with the tool bar, so this one test covers
            // all three pointers.
            if (f->ToolPanel) {
                f->ToolPanel->SetSkinData(FCtrlFSD);
                f->NewFolderToolButton->SetSkinData(FCtrlFSD);
                f->DirEdit->SetSkinData(FCtrlFSD);
            }
            f->SetActiveControl(tree);
        },
        [&] { FDirectory = f->DirTreeView->Path(); });
}
