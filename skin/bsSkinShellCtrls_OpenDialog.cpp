// The open and save dialog: the component, its run and the form built in code.
#include <cstdlib>

#include "Menus.h"
#include "SysUtils.h"
#include "bsDialogs.h"
#include "bsPngImageList.h"
#include "bsReference.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"
#include "bsSkinMenus.h"
#include "bsSkinShellCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"

namespace {

// Makes a component that Owner owns and therefore frees, and gives it its name at once. The caller
// still has to set the parent before the control can show.
template <class T>
T* Named(TComponent* Owner, const char* Name)
{
    T* c = new T(Owner);
    c->SetName(Name);
    return c;
}

// The width the form is laid out at.
constexpr int DialogWidth = 450;

}   // namespace

// ---- the form ----

TbsOpenDlgForm::TbsOpenDlgForm(TComponent* AOwner) : TForm(AOwner)
{
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
}

// Makes the form in two steps: the constructor sets just the bare window properties, then Build
// adds the controls according to the mode and skin passed in. The caller gets a finished form or
// an exception.
TbsOpenDlgForm* TbsOpenDlgForm::CreateEx(TComponent* AOwner, bool ASaveMode, TbsSkinData* ACtrlSkinData,
                                         bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList)
{
    auto* f = new TbsOpenDlgForm(AOwner);
    // Build can throw when half the controls exist. Until Release is called, leaving this scope
    // frees the form, and with it the components it owns.
    TScopeExit freeOnFailure([f] { f->Free(); });
    f->Build(ASaveMode, ACtrlSkinData, AToolButtonsTransparent, AToolBarImageList);
    freeOnFailure.Release();
    return f;
}

// The order of the steps matters. The tool bar makes StyleToolButton, which the style menu is
// attached to, and ShellBox, which the file list is linked with; BuildFileList makes BottomPanel,
// which the name and type rows are placed on.
void TbsOpenDlgForm::Build(bool ASaveMode, TbsSkinData* ACtrlSkinData, bool AToolButtonsTransparent,
                           TCustomImageList* AToolBarImageList)
{
    SaveMode = ASaveMode;
    PngImgList = new TbsPngImageList(this);
    // The order of these names has to match the image indexes BuildToolBar passes: 0 for Back, 1
    // for Up, 2 for New folder and 3 for the view menu. The picture form adds its stretch glyph
    // afterwards and uses it as 4.
    for (const char* glyph : {"BS_BACK_PNG", "BS_UP_PNG", "BS_NEWFOLDER_PNG", "BS_LVSTYLE_PNG"})
        AddDialogGlyph(PngImgList, glyph);
    BSF = new TbsSkinForm(this);
    // Set before any of the builders run, because SkinText reads it for their captions and hints.
    CtrlSD = ACtrlSkinData;
    // Laid out at the default size; the anchored controls keep their distance to the right edge.
    SetClientWidth(DialogWidth);
    SetClientHeight(290);
    BuildToolBar(AToolButtonsTransparent, AToolBarImageList);
    BuildStyleMenu();
    BuildFileList();
    BuildFileFields();
}

std::string TbsOpenDlgForm::SkinText(const char* Name, const char* BuiltIn) const
{
    return SkinDialogText(CtrlSD, Name, BuiltIn);
}

void TbsOpenDlgForm::BuildToolBar(bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList)
{
    ToolPanel = Named<TbsSkinToolBar>(this, "ToolPanel");
    ToolPanel->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    ToolPanel->SetAlign(alTop);
    ToolPanel->SetDefaultHeight(25);
    ToolPanel->SetSkinDataName("toolpanel");
    // A list supplied by the component replaces the built-in glyphs entirely, so it has to hold
    // its images at the same indexes. The choice is kept in FToolImages because MakeToolButton
    // reads it, also when the picture form adds its button later.
    FToolImages = AToolBarImageList ? AToolBarImageList : PngImgList;
    ToolPanel->SetImages(FToolImages);
    ToolPanel->SetParent(this);

    // Left to right: spacer, label, the combo filling the rest, Back, Up, New folder, spacer, view
    // menu; the right-hand ones are made and placed in that order against the right edge.
    int left = 10000 - (3 * 27 + 10 + 37);
    // The running position starts at 10000 - 128 = 9872 and grows by each width: Back at 9872, Up
    // at 9899, New folder at 9926, the spacer at 9953 and the view menu at 9963, ending at 10000.
    // Bounds are set before the alignment, since controls that share an alignment are ordered by
    // their position. The picture form puts its stretch button at 10000, after all of these.
    auto rightAligned = [&](TControl* c, int Width) {
        c->SetBounds(left, 0, Width, 25);
        left += Width;
        c->SetAlign(alRight);
        c->SetParent(ToolPanel);
    };
    // A right-hand spacer takes its turn in the running position, while a left-hand one sits at 0
    // and leaves that position alone.
    auto spacer = [&](TAlign Align) {
        auto* b = new TbsSkinBevel(this);
        b->SetShape(bsSpacer);
        if (Align == alRight)
            rightAligned(b, 10);
        else {
            b->SetBounds(0, 0, 10, 25);
            b->SetAlign(Align);
            b->SetParent(ToolPanel);
        }
    };
    // The generic parameter lets plain and menu buttons share this code while the caller gets back
    // the exact type it passed in. MakeToolButton reads the position first and only then is it
    // moved on, so the calls must be made in left to right order.
    auto tool = [&](auto* b, const char* Name, int Width, int Image, const char* Hint, const char* HintText) {
        MakeToolButton(b, Name, left, Width, Image, SkinText(Hint, HintText), AToolButtonsTransparent);
        left += Width;
        return b;
    };
    BackToolButton =
        tool(new TbsSkinSpeedButton(this), "BackToolButton", 27, 0, "MSG_BTN_BACK_HINT", "Go To Last Folder Visited");
    UpToolButton = tool(new TbsSkinSpeedButton(this), "UpToolButton", 27, 1, "MSG_BTN_UP_HINT", "Up One Level");
    NewFolderToolButton =
        tool(new TbsSkinSpeedButton(this), "NewFolderToolButton", 27, 2, "MSG_BTN_NEWFOLDER_HINT", "Create New Folder");
    // These are the default skin names. PrepareForm swaps them for "resizetoolbutton" when the
    // skin in use has that entry.
    for (TbsSkinSpeedButton* b : {NewFolderToolButton, UpToolButton, BackToolButton})
        b->SetSkinDataName("toolbutton");
    spacer(alRight);
    StyleToolButton =
        tool(new TbsSkinMenuSpeedButton(this), "StyleToolButton", 37, 3, "MSG_BTN_VIEWMENU_HINT", "View Menu");
    StyleToolButton->SetSkinDataName("toolmenubutton");
    BackToolButton->OnClick = TNotifyEvent(this, &TbsOpenDlgForm::BackToolButtonClick);
    UpToolButton->OnClick = TNotifyEvent(this, &TbsOpenDlgForm::UpToolButtonClick);
    NewFolderToolButton->OnClick = TNotifyEvent(this, &TbsOpenDlgForm::NewFolderToolButtonClick);
    spacer(alLeft);
    Drivelabel = Named<TbsSkinStdLabel>(this, "Drivelabel");
    Drivelabel->SetAutoSize(true);
    Drivelabel->SetLayout(tlCenter);
    Drivelabel->SetCaption(SkinText("FLV_LOOKIN", "Look in: "));
    // Starts the label where the 10 wide spacer ends, so that it is aligned to the right of it.
    Drivelabel->SetLeft(10);
    Drivelabel->SetAlign(alLeft);
    Drivelabel->SetParent(ToolPanel);
    ShellBox = Named<TbsSkinShellComboBox>(this, "ShellBox");
    ShellBox->SetDropDownCount(10);
    // Takes the width that the left and right aligned controls leave over.
    ShellBox->SetAlign(alClient);
    ShellBox->SetParent(ToolPanel);
}

void TbsOpenDlgForm::BuildStyleMenu()
{
    StylePopupMenu = Named<TbsSkinPopupMenu>(this, "StylePopupMenu");
    // Makes one radio item and appends it, so the order of the calls is the order in the menu. No
    // item is checked here; SetViewStyle does that when PrepareForm applies the stored style.
    auto item = [&](const char* Name, const char* TextName, const char* BuiltIn,
                    void (TbsOpenDlgForm::*Handler)(TObject*)) {
        auto* i = new TMenuItem(this);
        i->SetName(Name);
        i->SetCaption(SkinText(TextName, BuiltIn));
        i->SetRadioItem(true);
        i->OnClick = TNotifyEvent(this, Handler);
        StylePopupMenu->Items()->Add(i);
        return i;
    };
    IconMenuItem = item("IconMenuItem", "MSG_LV_ICON", "Large icons", &TbsOpenDlgForm::IconItemClick);
    SmallIconMenuItem =
        item("SmallIconMenuItem", "MSG_LV_SMALLICON", "Small icons", &TbsOpenDlgForm::SmallIconItemClick);
    ListMenuItem = item("ListMenuItem", "MSG_LV_LIST", "List", &TbsOpenDlgForm::ListItemClick);
    ReportMenuItem = item("ReportMenuItem", "MSG_LV_DETAILS", "Details", &TbsOpenDlgForm::ReportItemClick);
    StyleToolButton->SetSkinPopupMenu(StylePopupMenu);
}

// The bottom panel first, so that the list's panel fills what it leaves.
void TbsOpenDlgForm::BuildFileList()
{
    BottomPanel = Named<TbsSkinPanel>(this, "BottomPanel");
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    BottomPanel->SetHeight(80);
    BottomPanel->SetParent(this);

    FileListViewPanel = Named<TbsSkinPanel>(this, "FileListViewPanel");
    FileListViewPanel->SetAlign(alClient);
    FileListViewPanel->SetParent(this);
    // The bars have to exist before the list is made, because the list is handed both of them
    // below.
    MakeDialogScrollBars(this, FileListViewPanel, "FLVVScrollBar", "FLVHScrollBar", FLVVScrollBar, FLVHScrollBar);

    FileListView = Named<TbsSkinFileListView>(this, "FileListView");
    FileListView->SetAlign(alClient);
    FileListView->SetParent(FileListViewPanel);
    // A starting value only: PrepareForm sets the style the component remembers before the form is
    // shown.
    FileListView->SetViewStyle(vsList);
    FileListView->SetShowColumnHeaders(true);
    FileListView->SetHScrollBar(FLVHScrollBar);
    FileListView->SetVScrollBar(FLVVScrollBar);
    // Keeps the chosen file marked while the focus is in the name field or on a button.
    FileListView->SetHideSelection(false);
    // Combo and list are told about each other, so that a folder change in one can reach the
    // other. ShellBox comes from BuildToolBar, which must have run by now.
    FileListView->SetShellComboBox(ShellBox);
    ShellBox->SetShellListView(FileListView);
    // The picture form later replaces this handler with its own, PreviewChange, so FLVChange does
    // not run there.
    FileListView->OnChange = TLVChangeEvent(this, &TbsOpenDlgForm::FLVChange);
    FileListView->OnPathChanged = TNotifyEvent(this, &TbsOpenDlgForm::FLVPathChange);
    FileListView->OnTrashed = TbsShellPathEvent(this, &TbsOpenDlgForm::FLVTrashed);
    FileListView->OnDblClick = TNotifyEvent(this, &TbsOpenDlgForm::FLVDBLClick);
    FileListView->OnKeyPress = TKeyPressEvent(this, &TbsOpenDlgForm::FLVKeyPress);
}

void TbsOpenDlgForm::BuildFileFields()
{
    auto label = [&](const char* Name, const char* TextName, const char* BuiltIn, int Top) {
        auto* l = Named<TbsSkinStdLabel>(this, Name);
        l->SetAutoSize(true);
        l->SetCaption(SkinText(TextName, BuiltIn));
        l->SetLeft(10);
        l->SetTop(Top);
        l->SetParent(BottomPanel);
        return l;
    };
    // Anchored on both sides, the two fields grow with the form. At the 450 width they run from 70
    // to 70 + 290 = 360, and the buttons from 370 to 440, which leaves a gap of 10 on either side
    // of the buttons. The buttons are anchored on the right and so move without growing.
    const TAnchors stretch = akLeft | akTop | akRight;
    OpenFileLabel = label("OpenFileLabel", "MSG_FILENAME", "File name:", 10);
    FileNameEdit = Named<TbsSkinEdit>(this, "FileNameEdit");
    FileNameEdit->SetSkinDataName("edit");
    FileNameEdit->SetBounds(70, 10, DialogWidth - 160, FileNameEdit->Height());
    FileNameEdit->SetAnchors(stretch);
    FileNameEdit->SetParent(BottomPanel);
    FileNameEdit->OnKeyPress = TKeyPressEvent(this, &TbsOpenDlgForm::EditKeyPress);
    FileTypeLabel = label("FileTypeLabel", "MSG_FILETYPE", "File type:", 45);
    FilterComboBox = Named<TbsSkinFilterComboBox>(this, "FilterComboBox");
    FilterComboBox->SetDefaultHeight(21);
    FilterComboBox->SetBounds(70, 45, DialogWidth - 160, 21);
    FilterComboBox->SetAnchors(stretch);
    FilterComboBox->SetParent(BottomPanel);
    FilterComboBox->OnChange = TNotifyEvent(this, &TbsOpenDlgForm::FCBChange);

    auto button = [&](const char* Name, const std::string& Caption, int Top) {
        auto* b = Named<TbsSkinButton>(this, Name);
        b->SetCaption(Caption);
        b->SetCanFocused(true);
        b->SetDefaultHeight(25);
        b->SetBounds(DialogWidth - 80, Top, 70, 25);
        b->SetAnchors(akTop | akRight);
        b->SetParent(BottomPanel);
        return b;
    };
    OpenButton =
        button("OpenButton", SaveMode ? SkinText("MSG_BTN_SAVE", "&Save") : SkinText("MSG_BTN_OPEN", "&Open"), 10);
    // This button gets no modal result of its own, since OpenButtonClick first has to accept the
    // name and may leave the dialog open.
    OpenButton->OnClick = TNotifyEvent(this, &TbsOpenDlgForm::OpenButtonClick);
    CancelButton = button("CancelButton", SkinText("MSG_BTN_CANCEL", "Cancel"), 45);
    // The modal result closes the dialog without a handler, and the Cancel property makes Escape
    // do the same. FileName is not touched on this way out.
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);

    SetActiveControl(FileNameEdit);
}

// Shared by BuildToolBar and the picture form. FToolImages and ToolPanel must be set already. The
// position is given before the alignment because it decides the button's place among the
// right-aligned ones.
void TbsOpenDlgForm::MakeToolButton(TbsSkinSpeedButton* B, const char* Name, int Left, int Width, int Image,
                                    const std::string& Hint, bool Flat)
{
    B->SetName(Name);
    B->SetDefaultWidth(Width);
    B->SetDefaultHeight(25);
    B->SetNumGlyphs(1);
    B->SetImageList(FToolImages);
    B->SetImageIndex(Image);
    B->SetHint(Hint);
    B->SetShowHint(true);
    B->SetFlat(Flat);
    B->SetBounds(Left, 0, Width, 25);
    B->SetAlign(alRight);
    B->SetParent(ToolPanel);
}

// The null tests cover a form whose Build threw before these controls were made. The filter's
// handler is cleared as well because FCBChange works on the list and the name field, which may be
// gone by then.
TbsOpenDlgForm::~TbsOpenDlgForm()
{
    // The list goes after the form's own part: its last notifications must not reach the form.
    if (FileListView) {
        FileListView->OnChange = TLVChangeEvent();
        FileListView->OnPathChanged = TNotifyEvent();
    }
    if (FilterComboBox)
        FilterComboBox->OnChange = TNotifyEvent();
}

// ---- the component ----

TbsSkinOpenDialog::TbsSkinOpenDialog(TComponent* AOwner) : TbsSkinOpenDialog(AOwner, "Open file", 450, 290) {}

// Shared with the picture dialogs, which pass their own title and size and then lower the blend
// value to 200. FFiles lives as long as the component, and each run fills it again.
TbsSkinOpenDialog::TbsSkinOpenDialog(TComponent* AOwner, std::string ATitle, int ADefaultWidth, int ADefaultHeight)
    : TbsSkinShellDialog(AOwner, std::move(ATitle), ADefaultWidth, ADefaultHeight)
{
    FAlphaBlendValue = 225;
    FFiles = new TStringList;
}

// The image list belongs to someone else, so it is only let go, through the same setter that took
// it; FFiles is owned and deleted.
TbsSkinOpenDialog::~TbsSkinOpenDialog()
{
    SetToolBarImageList(nullptr);
    delete FFiles;
}

void TbsSkinOpenDialog::SetToolBarImageList(TCustomImageList* Value) { SetReference(this, FToolBarImageList, Value); }

// Forgets an image list that is being destroyed elsewhere. Otherwise the next CreateForm would
// pass on a dangling pointer; with null the form uses its own glyphs.
void TbsSkinOpenDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinShellDialog::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FToolBarImageList)
        FToolBarImageList = nullptr;
}

// Stores the name for the next run and, while a form is up, also shows it in the name field.
void TbsSkinOpenDialog::SetFileName(const std::string& Value)
{
    FFileName = Value;
    if (TbsOpenDlgForm* f = DlgForm())
        f->FileNameEdit->SetText(Value);
}

std::string TbsSkinOpenDialog::GetSelectedFile()
{
    TbsOpenDlgForm* f = DlgForm();
    return f ? f->FileListView->GetSelectedFile() : std::string();
}

// Tries the folder of the file name, then the initial folder, then HOME, and takes the first that
// exists; the program's folder is the last resort. "/tmp/a.txt" gives "/tmp", "/a.txt" gives "/"
// because cutting at position 0 would leave nothing, and a bare "a.txt" goes straight to the
// initial folder.
std::string TbsSkinOpenDialog::StartFolder() const
{
    const size_t slash = FFileName.rfind('/');
    if (slash != std::string::npos) {
        const std::string folder = slash == 0 ? std::string("/") : FFileName.substr(0, slash);
        if (IsExistingFolder(folder))
            return folder;
    }
    if (!FInitialDir.empty() && IsExistingFolder(FInitialDir))
        return FInitialDir;
    if (const char* home = std::getenv("HOME"); home && IsExistingFolder(home))
        return home;
    return AppFolder();
}

// The picture dialog overrides this to make its larger form. Execute and the other steps work
// through the base type, so the result must be a TbsOpenDlgForm or derived from it.
TbsOpenDlgForm* TbsSkinOpenDialog::CreateForm()
{
    return TbsOpenDlgForm::CreateEx(Application, FSaveMode, FCtrlFSD, FToolButtonsTransparent, FToolBarImageList);
}

// Copies the component's settings into a freshly built form before it is shown. The start folder,
// the filter and the skin come first and the name field almost last, so that the earlier steps
// cannot change the preset name.
void TbsSkinOpenDialog::PrepareForm(TbsOpenDlgForm* f)
{
    f->OverwritePromt = FOverwritePromt;
    f->OnFolderChange = OnFolderChange;
    f->CheckFileExists = FCheckFileExists;
    f->DefaultExt = FDefaultExt;
    for (TbsSkinCustomComboBox* c : {static_cast<TbsSkinCustomComboBox*>(f->ShellBox),
                                     static_cast<TbsSkinCustomComboBox*>(f->FilterComboBox)}) {
        c->SetAlphaBlend(FCtrlAlphaBlend);
        c->SetAlphaBlendValue(FCtrlAlphaBlendValue);
        c->SetAlphaBlendAnimation(FCtrlAlphaBlendAnimation);
    }
    f->BSF->SetMenusAlphaBlend(FCtrlAlphaBlend);
    f->BSF->SetMenusAlphaBlendValue(FCtrlAlphaBlendValue);
    f->BSF->SetMenusAlphaBlendAnimation(FCtrlAlphaBlendAnimation);
    f->OpenButton->SetDefaultFont(FDefaultFont);
    f->CancelButton->SetDefaultFont(FDefaultFont);
    f->ShellBox->SetDefaultFont(FDefaultFont);
    f->FileListView->SetDefaultFont(FDefaultFont);

    // Goes through the form's method, not the list's, so that the matching menu item is checked
    // too.
    f->SetViewStyle(ListViewStyle);
    f->HandleNeeded();
    TbsSkinFileListView* list = f->FileListView;
    list->SetRoot(StartFolder());
    // The location combo shows the folder the list starts in.
    if (TbsShellFolder* root = list->RootFolder())
        f->ShellBox->SelectIfDifferent(root->AbsoluteID());
    list->SetHeaderSkinDataName(FLVHeaderSkinDataName);
    list->SetSkinData(FCtrlFSD);
    if (FCtrlFSD) {
        list->SetDrawSkin(FCtrlFSD->DlgListViewDrawSkin());
        list->SetItemSkinDataName(FCtrlFSD->DlgListViewItemSkinDataName());
    }
    list->SetMultiSelect(FMultiSelection);
    // Adds hidden files to the kinds already listed instead of replacing them.
    if (FShowHiddenFiles)
        list->SetObjectTypes(list->ObjectTypes() | otHidden);
    f->FilterComboBox->SetFilter(FFilter);
    // FilterIndex counts from 1 and the combo from 0, so 1 selects the first entry. FormClosed
    // adds the 1 back.
    f->FilterComboBox->SetItemIndex(FFilterIndex - 1);
    // Called directly so that the mask is applied even if setting the index raised no change. In
    // save mode this also rewrites the extension in the name field, which is why the field is
    // filled later.
    f->FCBChange(f->FilterComboBox);

    // An index of -1 means the skin has no such entry, and the names given in BuildToolBar stay.
    // The names are set before the skin data is handed to the buttons below.
    if (FCtrlFSD && !FCtrlFSD->Empty && FCtrlFSD->GetControlIndex("resizetoolbutton") != -1)
        for (TbsSkinSpeedButton* b : {static_cast<TbsSkinSpeedButton*>(f->BackToolButton), f->UpToolButton,
                                      f->NewFolderToolButton, static_cast<TbsSkinSpeedButton*>(f->StyleToolButton)})
            b->SetSkinDataName("resizetoolbutton");
    for (TbsSkinCustomControl* c :
         {static_cast<TbsSkinCustomControl*>(f->FileListViewPanel), static_cast<TbsSkinCustomControl*>(f->BottomPanel),
          static_cast<TbsSkinCustomControl*>(f->ToolPanel), static_cast<TbsSkinCustomControl*>(f->FLVHScrollBar),
          static_cast<TbsSkinCustomControl*>(f->FLVVScrollBar), static_cast<TbsSkinCustomControl*>(f->FilterComboBox), static_cast<TbsSkinCustomControl*>(f->OpenButton),
          static_cast<TbsSkinCustomControl*>(f->CancelButton), static_cast<TbsSkinCustomControl*>(f->ShellBox)})
        c->SetSkinData(FCtrlFSD);
    f->FileNameEdit->SetSkinData(FCtrlFSD);
    for (TbsSkinStdLabel* l : {f->Drivelabel, f->OpenFileLabel, f->FileTypeLabel})
        l->SetSkinData(FCtrlFSD);
    for (TbsSkinSpeedButton* b : {static_cast<TbsSkinSpeedButton*>(f->BackToolButton), f->UpToolButton,
                                  f->NewFolderToolButton, static_cast<TbsSkinSpeedButton*>(f->StyleToolButton)})
        b->SetSkinData(FCtrlFSD);
    f->ShellBox->SetSkinDataName("combobox");

    // Only the name part is shown, since StartFolder has used the folder: "/tmp/a.txt" gives
    // "a.txt", and a name without a slash is shown whole.
    const size_t slash = FFileName.rfind('/');
    f->FocusFirstItem();
    f->FileNameEdit->SetText(slash == std::string::npos ? FFileName : FFileName.substr(slash + 1));
    // Records the start folder as the first entry for Back. If setting the root has recorded it
    // already, AddToHistory sees the same folder and adds nothing.
    f->InitHistory();
}

// Runs on the form's accepted FileName. In save mode SaveName is applied once more, which changes
// nothing for a name that already has an extension.
void TbsSkinOpenDialog::TakeResults(TbsOpenDlgForm* f)
{
    FFileName = f->FileName;
    if (FSaveMode)
        FFileName = f->SaveName(FFileName);
    f->FileListView->GetSelectedFiles(FFiles);
    // A typed name with nothing selected is the one file chosen.
    if (FFiles->Count() == 0 && !FFileName.empty())
        FFiles->Add(FFileName);
}

// Offers the request to a handler first and builds the form only if no answer comes back. An empty
// optional means nobody answered; false means the user cancelled.
bool TbsSkinOpenDialog::Execute()
{
    TbsDialogRequest request;
    request.Kind = Kind();
    request.Directory = StartFolder();
    request.FileName = FFileName;
    request.Filter = FFilter;
    request.FilterIndex = FFilterIndex;
    request.DefaultExt = FDefaultExt;
    request.MultiSelection = FMultiSelection;
    if (std::optional<bool> answer = AskHandler(request)) {
        // Taken over even on cancel, just as FormClosed reads the filter from the form. The file
        // name and list change only on acceptance.
        FFilterIndex = request.FilterIndex;
        if (*answer) {
            // Name and list fill in for each other: without a name the first file supplies it, and
            // without files the name becomes the one entry.
            FFileName = request.FileName.empty() && !request.Files.empty() ? request.Files.front() : request.FileName;
            FFiles->Clear();
            for (const std::string& file : request.Files)
                FFiles->Add(file);
            if (FFiles->Count() == 0 && !FFileName.empty())
                FFiles->Add(FFileName);
        }
        return *answer;
    }
    TbsOpenDlgForm* f = nullptr;
    // The steps share f by reference. The first one sets it, so it has to run before the others,
    // and all of them have to finish before Execute returns.
    return RunForm(
        Kind(),
        [&](TbsSkinForm*& BSF) {
            f = CreateForm();
            BSF = f->BSF;
            return f;
        },
        [&] { PrepareForm(f); },
        [&] { TakeResults(f); }, [&] { FormClosed(f); });
}

// Remembers the filter and view style for the next run. An item index of 2 is stored as 3, and -1,
// no selection, as 0, which PrepareForm turns back into -1.
void TbsSkinOpenDialog::FormClosed(TbsOpenDlgForm* f)
{
    FFilterIndex = f->FilterComboBox->ItemIndex() + 1;
    ListViewStyle = f->FileListView->ViewStyle();
}
