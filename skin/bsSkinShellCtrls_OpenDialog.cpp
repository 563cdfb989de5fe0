// The open and save dialog: the component, its run and the form built in code.
#include <cstdlib>

#include "Menus.h"
#include "SysUtils.h"
#include "bsDialogs.h"
#include "bsPngImageList.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"
#include "bsSkinMenus.h"
#include "bsSkinShellCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"

namespace {

template <class T>
T* Named(TComponent* Owner, const char* Name)
{
    T* c = new T(Owner);
    c->SetName(Name);
    return c;
}

}   // namespace

// ---- the form ----

TbsOpenDlgForm::TbsOpenDlgForm(TComponent* AOwner) : TForm(AOwner)
{
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
}

TbsOpenDlgForm* TbsOpenDlgForm::CreateEx(TComponent* AOwner, bool ASaveMode, TbsSkinData* ACtrlSkinData,
                                         bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList)
{
    auto* f = new TbsOpenDlgForm(AOwner);
    try {
        f->Build(ASaveMode, ACtrlSkinData, AToolButtonsTransparent, AToolBarImageList);
    } catch (...) {
        f->Free();
        throw;
    }
    return f;
}

void TbsOpenDlgForm::Build(bool ASaveMode, TbsSkinData* ACtrlSkinData, bool AToolButtonsTransparent,
                           TCustomImageList* AToolBarImageList)
{
    TbsOpenDlgForm* f = this;
    {
        f->SaveMode = ASaveMode;
        f->PngImgList = new TbsPngImageList(f);
        for (const char* glyph : {"BS_BACK_PNG", "BS_UP_PNG", "BS_NEWFOLDER_PNG", "BS_LVSTYLE_PNG"})
            AddDialogGlyph(f->PngImgList, glyph);
        f->BSF = new TbsSkinForm(f);
        f->CtrlSD = ACtrlSkinData;
        auto text = [&](const char* Name, const char* BuiltIn) { return SkinDialogText(ACtrlSkinData, Name, BuiltIn); };
        // Laid out at the default size; the anchored controls keep their distance to the right edge.
        f->SetClientWidth(450);
        f->SetClientHeight(290);
        const int W = 450;

        f->ToolPanel = Named<TbsSkinToolBar>(f, "ToolPanel");
        f->ToolPanel->SetBorderStyle(TbsSkinBorderStyle::bvNone);
        f->ToolPanel->SetAlign(alTop);
        f->ToolPanel->SetDefaultHeight(25);
        f->ToolPanel->SetSkinDataName("toolpanel");
        FToolImages = AToolBarImageList ? AToolBarImageList : f->PngImgList;
        f->ToolPanel->SetImages(FToolImages);
        f->ToolPanel->SetParent(f);

        // Left to right: spacer, label, the combo filling the rest, Back, Up, New folder, spacer, view
        // menu; the right-hand ones are made and placed in that order against the right edge.
        int left = 10000 - (3 * 27 + 10 + 37);
        auto rightAligned = [&](TControl* c, int Width) {
            c->SetBounds(left, 0, Width, 25);
            left += Width;
            c->SetAlign(alRight);
            c->SetParent(f->ToolPanel);
        };
        auto spacer = [&](TAlign Align) {
            auto* b = new TbsSkinBevel(f);
            b->SetShape(bsSpacer);
            if (Align == alRight)
                rightAligned(b, 10);
            else {
                b->SetBounds(0, 0, 10, 25);
                b->SetAlign(Align);
                b->SetParent(f->ToolPanel);
            }
        };
        auto tool = [&](auto* b, const char* Name, int Width, int Image, const char* Hint, const char* HintText) {
            MakeToolButton(b, Name, left, Width, Image, text(Hint, HintText), AToolButtonsTransparent);
            left += Width;
            return b;
        };
        f->BackToolButton = tool(new TbsSkinSpeedButton(f), "BackToolButton", 27, 0, "MSG_BTN_BACK_HINT",
                                 "Go To Last Folder Visited");
        f->UpToolButton = tool(new TbsSkinSpeedButton(f), "UpToolButton", 27, 1, "MSG_BTN_UP_HINT", "Up One Level");
        f->NewFolderToolButton = tool(new TbsSkinSpeedButton(f), "NewFolderToolButton", 27, 2,
                                      "MSG_BTN_NEWFOLDER_HINT", "Create New Folder");
        for (TbsSkinSpeedButton* b : {f->NewFolderToolButton, f->UpToolButton, f->BackToolButton})
            b->SetSkinDataName("toolbutton");
        spacer(alRight);
        f->StyleToolButton = tool(new TbsSkinMenuSpeedButton(f), "StyleToolButton", 37, 3, "MSG_BTN_VIEWMENU_HINT",
                                  "View Menu");
        f->StyleToolButton->SetSkinDataName("toolmenubutton");
        f->BackToolButton->OnClick = TNotifyEvent(f, &TbsOpenDlgForm::BackToolButtonClick);
        f->UpToolButton->OnClick = TNotifyEvent(f, &TbsOpenDlgForm::UpToolButtonClick);
        f->NewFolderToolButton->OnClick = TNotifyEvent(f, &TbsOpenDlgForm::NewFolderToolButtonClick);
        spacer(alLeft);
        f->Drivelabel = Named<TbsSkinStdLabel>(f, "Drivelabel");
        f->Drivelabel->SetAutoSize(true);
        f->Drivelabel->SetLayout(tlCenter);
        f->Drivelabel->SetCaption(text("FLV_LOOKIN", "Look in: "));
        f->Drivelabel->SetLeft(10);
        f->Drivelabel->SetAlign(alLeft);
        f->Drivelabel->SetParent(f->ToolPanel);
        f->ShellBox = Named<TbsSkinShellComboBox>(f, "ShellBox");
        f->ShellBox->SetDropDownCount(10);
        f->ShellBox->SetAlign(alClient);
        f->ShellBox->SetParent(f->ToolPanel);

        f->StylePopupMenu = Named<TbsSkinPopupMenu>(f, "StylePopupMenu");
        auto item = [&](const char* Name, const char* TextName, const char* BuiltIn,
                        void (TbsOpenDlgForm::*Handler)(TObject*)) {
            auto* i = new TMenuItem(f);
            i->SetName(Name);
            i->SetCaption(text(TextName, BuiltIn));
            i->SetRadioItem(true);
            i->OnClick = TNotifyEvent(f, Handler);
            f->StylePopupMenu->Items()->Add(i);
            return i;
        };
        f->IconMenuItem = item("IconMenuItem", "MSG_LV_ICON", "Large icons", &TbsOpenDlgForm::IconItemClick);
        f->SmallIconMenuItem =
            item("SmallIconMenuItem", "MSG_LV_SMALLICON", "Small icons", &TbsOpenDlgForm::SmallIconItemClick);
        f->ListMenuItem = item("ListMenuItem", "MSG_LV_LIST", "List", &TbsOpenDlgForm::ListItemClick);
        f->ReportMenuItem = item("ReportMenuItem", "MSG_LV_DETAILS", "Details", &TbsOpenDlgForm::ReportItemClick);
        f->StyleToolButton->SetSkinPopupMenu(f->StylePopupMenu);

        f->BottomPanel = Named<TbsSkinPanel>(f, "BottomPanel");
        f->BottomPanel->SetAlign(alBottom);
        f->BottomPanel->SetBorderStyle(TbsSkinBorderStyle::bvNone);
        f->BottomPanel->SetHeight(80);
        f->BottomPanel->SetParent(f);

        f->FileListViewPanel = Named<TbsSkinPanel>(f, "FileListViewPanel");
        f->FileListViewPanel->SetAlign(alClient);
        f->FileListViewPanel->SetParent(f);
        MakeDialogScrollBars(f, f->FileListViewPanel, "FLVVScrollBar", "FLVHScrollBar", f->FLVVScrollBar,
                             f->FLVHScrollBar);

        f->FileListView = Named<TbsSkinFileListView>(f, "FileListView");
        f->FileListView->SetAlign(alClient);
        f->FileListView->SetParent(f->FileListViewPanel);
        f->FileListView->SetViewStyle(vsList);
        f->FileListView->SetShowColumnHeaders(true);
        f->FileListView->SetHScrollBar(f->FLVHScrollBar);
        f->FileListView->SetVScrollBar(f->FLVVScrollBar);
        f->FileListView->SetHideSelection(false);
        f->FileListView->SetShellComboBox(f->ShellBox);
        f->ShellBox->SetShellListView(f->FileListView);
        f->FileListView->OnChange = TLVChangeEvent(f, &TbsOpenDlgForm::FLVChange);
        f->FileListView->OnPathChanged = TNotifyEvent(f, &TbsOpenDlgForm::FLVPathChange);
        f->FileListView->OnDblClick = TNotifyEvent(f, &TbsOpenDlgForm::FLVDBLClick);
        f->FileListView->OnKeyPress = TKeyPressEvent(f, &TbsOpenDlgForm::FLVKeyPress);

        auto label = [&](const char* Name, const char* TextName, const char* BuiltIn, int Top) {
            auto* l = Named<TbsSkinStdLabel>(f, Name);
            l->SetAutoSize(true);
            l->SetCaption(text(TextName, BuiltIn));
            l->SetLeft(10);
            l->SetTop(Top);
            l->SetParent(f->BottomPanel);
            return l;
        };
        const TAnchors stretch = akLeft | akTop | akRight;
        f->OpenFileLabel = label("OpenFileLabel", "MSG_FILENAME", "File name:", 10);
        f->FileNameEdit = Named<TbsSkinEdit>(f, "FileNameEdit");
        f->FileNameEdit->SetSkinDataName("edit");
        f->FileNameEdit->SetBounds(70, 10, W - 160, f->FileNameEdit->Height());
        f->FileNameEdit->SetAnchors(stretch);
        f->FileNameEdit->SetParent(f->BottomPanel);
        f->FileNameEdit->OnKeyPress = TKeyPressEvent(f, &TbsOpenDlgForm::EditKeyPress);
        f->FileTypeLabel = label("FileTypeLabel", "MSG_FILETYPE", "File type:", 45);
        f->FilterComboBox = Named<TbsSkinFilterComboBox>(f, "FilterComboBox");
        f->FilterComboBox->SetDefaultHeight(21);
        f->FilterComboBox->SetBounds(70, 45, W - 160, 21);
        f->FilterComboBox->SetAnchors(stretch);
        f->FilterComboBox->SetParent(f->BottomPanel);
        f->FilterComboBox->OnChange = TNotifyEvent(f, &TbsOpenDlgForm::FCBChange);

        auto button = [&](const char* Name, const std::string& Caption, int Top) {
            auto* b = Named<TbsSkinButton>(f, Name);
            b->SetCaption(Caption);
            b->SetCanFocused(true);
            b->SetDefaultHeight(25);
            b->SetBounds(W - 80, Top, 70, 25);
            b->SetAnchors(akTop | akRight);
            b->SetParent(f->BottomPanel);
            return b;
        };
        f->OpenButton = button("OpenButton", ASaveMode ? text("MSG_BTN_SAVE", "&Save") : text("MSG_BTN_OPEN", "&Open"), 10);
        f->OpenButton->OnClick = TNotifyEvent(f, &TbsOpenDlgForm::OpenButtonClick);
        f->CancelButton = button("CancelButton", text("MSG_BTN_CANCEL", "Cancel"), 45);
        f->CancelButton->SetModalResult(mrCancel);
        f->CancelButton->SetCancel(true);

        f->SetActiveControl(f->FileNameEdit);
    }
}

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

TbsSkinOpenDialog::TbsSkinOpenDialog(TComponent* AOwner, std::string ATitle, int ADefaultWidth, int ADefaultHeight)
    : TbsSkinShellDialog(AOwner, std::move(ATitle), ADefaultWidth, ADefaultHeight)
{
    FAlphaBlendValue = 225;
    FFiles = new TStringList;
}

TbsSkinOpenDialog::~TbsSkinOpenDialog()
{
    SetToolBarImageList(nullptr);
    delete FFiles;
}

void TbsSkinOpenDialog::SetToolBarImageList(TCustomImageList* Value)
{
    Link(FToolBarImageList, Value);
    FToolBarImageList = Value;
}

void TbsSkinOpenDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinShellDialog::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FToolBarImageList)
        FToolBarImageList = nullptr;
}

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

TbsOpenDlgForm* TbsSkinOpenDialog::CreateForm()
{
    return TbsOpenDlgForm::CreateEx(Application, FSaveMode, FCtrlFSD, FToolButtonsTransparent, FToolBarImageList);
}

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
    if (FShowHiddenFiles)
        list->SetObjectTypes(list->ObjectTypes() | otHidden);
    f->FilterComboBox->SetFilter(FFilter);
    f->FilterComboBox->SetItemIndex(FFilterIndex - 1);
    f->FCBChange(f->FilterComboBox);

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

    const size_t slash = FFileName.rfind('/');
    f->FocusFirstItem();
    f->FileNameEdit->SetText(slash == std::string::npos ? FFileName : FFileName.substr(slash + 1));
    f->InitHistory();
}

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
        FFilterIndex = request.FilterIndex;
        if (*answer) {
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

void TbsSkinOpenDialog::FormClosed(TbsOpenDlgForm* f)
{
    FFilterIndex = f->FilterComboBox->ItemIndex() + 1;
    ListViewStyle = f->FileListView->ViewStyle();
}
