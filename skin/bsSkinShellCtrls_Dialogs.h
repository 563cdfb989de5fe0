// The skinned shell dialogs: the settings and the run every one of them shares, the folder chooser, and
// the five tool glyphs of their tool bars.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "ShellNamespace.h"

#include "Forms.h"
#include "bsDialogHandler.h"
#include "bsAlphaBlend.h"

class TbsPngImageList;
class TbsSkinData;
class TbsSkinForm;
class TbsSkinPanel;
class TbsSkinDirTreeView;
class TbsSkinScrollBar;
class TbsSkinButton;
class TbsSkinToolBar;
class TbsSkinSpeedButton;
class TbsSkinEdit;
class TCustomImageList;
class TTreeNode;
class TListItem;
class TMenuItem;
class TbsSkinFileListView;
class TbsSkinShellComboBox;
class TbsSkinFilterComboBox;
class TbsSkinStdLabel;
class TbsSkinMenuSpeedButton;
class TbsSkinPopupMenu;
class TbsSkinScrollBox;
class TbsSkinSplitter;
class TImage;

// Registers the five tool glyphs as program resources ("BS_BACK_PNG", "BS_UP_PNG", "BS_NEWFOLDER_PNG",
// "BS_LVSTYLE_PNG", "BS_STRETCH_PNG"; 16 x 16 PNG with alpha).
void RegisterDialogGlyphs();
// Appends the glyph of that name to a PNG image list; false for another name.
bool AddDialogGlyph(TbsPngImageList* List, const std::string& Name);

// A path typed by the user: absolute as it stands, relative in Folder (a file-system folder, never the
// process's current one), "." and ".." resolved by name; "" for a relative text without such a folder.
std::string TypedDialogPath(const std::string& Text, const std::string& Folder);
// The two bars of a dialog's view, disabled until the view needs them: the vertical one (DefaultWidth 19,
// "vscrollbar") at the right of Parent, the horizontal one (DefaultHeight 19, markers 19 wide,
// "hscrollbar") at its bottom; owned by Owner and named VName and HName.
void MakeDialogScrollBars(TComponent* Owner, TWinControl* Parent, const char* VName, const char* HName,
                          TbsSkinScrollBar*& V, TbsSkinScrollBar*& H);
// Makes the folder Path for a dialog's New folder button; a failure goes to the application's exception
// handler (Sender its sender) and the answer is false.
bool MakeDialogFolder(TObject* Sender, const std::string& Path);

// ---------------------------------------------------------------------------------------------------------
// What the folder chooser and the file dialogs share: the component keeps only settings and results; each
// run builds the form in code, shows it modally and frees it again.

class TbsSkinShellDialog : public TComponent, public TbsAlphaBlendProps {
    DECLARE_CLASS(TbsSkinShellDialog, TComponent)
public:
    ~TbsSkinShellDialog() override;

    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    TbsSkinData* CtrlSkinData() const { return FCtrlFSD; }
    void SetCtrlSkinData(TbsSkinData* Value);
    TFont* DefaultFont() const { return FDefaultFont; }
    // Copies the font.
    void SetDefaultFont(TFont* Value);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    // The client size (below 1: the dialog's default); after every run the size the form closed with.
    int DialogWidth() const { return FDialogWidth; }
    void SetDialogWidth(int Value) { FDialogWidth = Value; }
    int DialogHeight() const { return FDialogHeight; }
    void SetDialogHeight(int Value) { FDialogHeight = Value; }
    int DialogMinWidth() const { return FDialogMinWidth; }
    void SetDialogMinWidth(int Value) { FDialogMinWidth = Value; }
    int DialogMinHeight() const { return FDialogMinHeight; }
    void SetDialogMinHeight(int Value) { FDialogMinHeight = Value; }

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // The form while a run shows it, else null.
    TForm* FDlgFrm = nullptr;

protected:
    TbsSkinShellDialog(TComponent* AOwner, std::string ATitle, int ADefaultWidth, int ADefaultHeight);
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The installed handler's answer to Request (nullopt: the real dialog is to show).
    std::optional<bool> AskHandler(TbsDialogRequest& Request);

    // One run: OnShow; Build makes the form (its frame returned in BSF); the caption, the frame's settings,
    // Prepare (the controls' skins, fonts and start state), the client size, the modal run, the size
    // written back and Closed whatever the result, Confirmed on a result of 1; OnClose and the form freed
    // also when an exception passes. True when the result was 1.
    bool RunForm(TbsDialogKind Kind, const std::function<TForm*(TbsSkinForm*& BSF)>& Build,
                 const std::function<void()>& Prepare, const std::function<void()>& Confirmed,
                 const std::function<void()>& Closed = nullptr);

    TbsSkinData* FSD = nullptr;
    TbsSkinData* FCtrlFSD = nullptr;
    TFont* FDefaultFont;
    std::string FTitle;
    int FDefaultWidth, FDefaultHeight;
    int FDialogWidth = 0, FDialogHeight = 0, FDialogMinWidth = 0, FDialogMinHeight = 0;
};

// ---------------------------------------------------------------------------------------------------------
// The folder chooser

// Its form: the folder tree with its two scroll bars, OK and Cancel in a strip below, and, on request, a
// tool bar with an edit for a folder path and a New folder button.
class TbsSelDirDlgForm : public TForm {
    DECLARE_CLASS(TbsSelDirDlgForm, TForm)
public:
    static TbsSelDirDlgForm* CreateEx(TComponent* AOwner, TbsSkinData* ACtrlSkinData, bool AShowToolBar,
                                      bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList,
                                      int AToolButtonImageIndex, bool ATreeShowLines,
                                      TCustomImageList* ATreeButtonImageList, int ATreeButtonExpandImageIndex,
                                      int ATreeButtonNoExpandImageIndex);
    ~TbsSelDirDlgForm() override;

    // Enter with an existing folder's path (a relative one counts from the tree's folder) selects it.
    void DirEditKeyPress(TObject* Sender, char32_t& Key);
    // The edit follows the tree's selection.
    void DirTreeViewChange(TObject* Sender, TTreeNode* Node);
    // Makes "New Folder" (the dialog's text) under the selected file-system folder when it is not there;
    // a failure goes to the application's exception handler and the dialog stays.
    void NewFolderToolButtonClick(TObject* Sender);
    // OK on a folder that vanished meanwhile keeps the form open: the tree is read again at its parent.
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    TbsSkinData* CtrlSD = nullptr;
    bool ShowToolBar = false;
    TbsPngImageList* PngImgList = nullptr;
    TbsSkinForm* BSF = nullptr;
    TbsSkinPanel* DirTreeViewPanel = nullptr;
    TbsSkinPanel* BottomPanel = nullptr;
    TbsSkinDirTreeView* DirTreeView = nullptr;
    TbsSkinScrollBar* VScrollBar = nullptr;
    TbsSkinScrollBar* HScrollBar = nullptr;
    TbsSkinButton* OkButton = nullptr;
    TbsSkinButton* CancelButton = nullptr;
    TbsSkinToolBar* ToolPanel = nullptr;
    TbsSkinSpeedButton* NewFolderToolButton = nullptr;
    TbsSkinEdit* DirEdit = nullptr;

private:
    explicit TbsSelDirDlgForm(TComponent* AOwner);
};

class TbsSkinSelectDirectoryDialog : public TbsSkinShellDialog {
    DECLARE_CLASS(TbsSkinSelectDirectoryDialog, TbsSkinShellDialog)
public:
    explicit TbsSkinSelectDirectoryDialog(TComponent* AOwner);
    ~TbsSkinSelectDirectoryDialog() override;

    bool TreeShowLines() const { return FTreeShowLines; }
    void SetTreeShowLines(bool Value) { FTreeShowLines = Value; }
    TCustomImageList* TreeButtonImageList() const { return FTreeButtonImageList; }
    void SetTreeButtonImageList(TCustomImageList* Value);
    int TreeButtonExpandImageIndex() const { return FTreeButtonExpandImageIndex; }
    void SetTreeButtonExpandImageIndex(int Value) { FTreeButtonExpandImageIndex = Value; }
    int TreeButtonNoExpandImageIndex() const { return FTreeButtonNoExpandImageIndex; }
    void SetTreeButtonNoExpandImageIndex(int Value) { FTreeButtonNoExpandImageIndex = Value; }
    TCustomImageList* ToolBarImageList() const { return FToolBarImageList; }
    void SetToolBarImageList(TCustomImageList* Value);
    int ToolButtonImageIndex() const { return FToolButtonImageIndex; }
    void SetToolButtonImageIndex(int Value) { FToolButtonImageIndex = Value; }
    bool ToolButtonsTransparent() const { return FToolButtonsTransparent; }
    void SetToolButtonsTransparent(bool Value) { FToolButtonsTransparent = Value; }
    const std::string& Directory() const { return FDirectory; }
    void SetDirectory(const std::string& Value) { FDirectory = Value; }
    bool ShowToolBar() const { return FShowToolBar; }
    void SetShowToolBar(bool Value) { FShowToolBar = Value; }

    // True when the user confirmed with OK; Directory then holds the folder.
    bool Execute();

    TbsSelDirDlgForm* DlgForm() const { return static_cast<TbsSelDirDlgForm*>(FDlgFrm); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool FTreeShowLines = true;
    TCustomImageList* FTreeButtonImageList = nullptr;
    int FTreeButtonExpandImageIndex = 0;
    int FTreeButtonNoExpandImageIndex = 1;
    TCustomImageList* FToolBarImageList = nullptr;
    int FToolButtonImageIndex = 0;
    bool FToolButtonsTransparent = false;
    std::string FDirectory;
    bool FShowToolBar = false;
};

// ---------------------------------------------------------------------------------------------------------
// The open and save dialog

// Its form: a tool bar with the location combo, Back, Up, New folder and the view menu above the file list;
// below it the name edit and the filter combo beside Open (or Save) and Cancel. The form closes as
// confirmed only from its handlers, after they wrote FileName.
class TbsOpenDlgForm : public TForm {
    DECLARE_CLASS(TbsOpenDlgForm, TForm)
public:
    static TbsOpenDlgForm* CreateEx(TComponent* AOwner, bool ASaveMode, TbsSkinData* ACtrlSkinData,
                                    bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList);
    ~TbsOpenDlgForm() override;

    // Takes the name as the Open button decides: the selected file first in open mode, else the typed
    // name (absolute as it stands, relative in the shown folder) with the supplied extension.
    void OpenButtonClick(TObject* Sender);
    // Enter: a mask with "*" filters the list, a path of an existing folder opens it, anything else is Open.
    void EditKeyPress(TObject* Sender, char32_t& Key);
    void FLVKeyPress(TObject* Sender, char32_t& Key);
    void FLVDBLClick(TObject* Sender);
    void FLVChange(TObject* Sender, TListItem* Item, TItemChange Change);
    void FLVPathChange(TObject* Sender);
    void FLVTrashed(TObject* Sender, const std::string& Path);
    void FCBChange(TObject* Sender);
    void InitHistory();
    void BackToolButtonClick(TObject* Sender);
    void UpToolButtonClick(TObject* Sender);
    void NewFolderToolButtonClick(TObject* Sender);
    void IconItemClick(TObject* Sender);
    void SmallIconItemClick(TObject* Sender);
    void ListItemClick(TObject* Sender);
    void ReportItemClick(TObject* Sender);

    // The name the dialog returns for a typed or selected name in save mode: with the filter's extension
    // (else DefaultExt's) when it has none, as the component completes it after the form closed.
    std::string SaveName(const std::string& Name);
    // The extension the selected filter names ("" when its mask holds ".*").
    std::string FilterExt();
    void SetViewStyle(TViewStyle Style);
    // The list's first item becomes the focused one (when it has items).
    void FocusFirstItem();
    // The name an overwrite question is about while it is asked.
    std::string OverwriteName;

    bool SaveMode = false;
    std::vector<TShellId> FolderHistory;
    bool StopAddToHistory = false;
    TbsSkinData* CtrlSD = nullptr;
    int NewFolderCount = 0;
    TbsPngImageList* PngImgList = nullptr;
    std::string DefaultExt;
    bool OverwritePromt = false;
    std::string FileName;
    TbsSkinForm* BSF = nullptr;
    TbsSkinPanel* FileListViewPanel = nullptr;
    TbsSkinPanel* BottomPanel = nullptr;
    TbsSkinScrollBar* FLVHScrollBar = nullptr;
    TbsSkinScrollBar* FLVVScrollBar = nullptr;
    TbsSkinFileListView* FileListView = nullptr;
    TbsSkinEdit* FileNameEdit = nullptr;
    TbsSkinFilterComboBox* FilterComboBox = nullptr;
    TbsSkinShellComboBox* ShellBox = nullptr;
    TbsSkinButton* OpenButton = nullptr;
    TbsSkinButton* CancelButton = nullptr;
    TbsSkinStdLabel* Drivelabel = nullptr;
    TbsSkinStdLabel* OpenFileLabel = nullptr;
    TbsSkinStdLabel* FileTypeLabel = nullptr;
    TbsSkinToolBar* ToolPanel = nullptr;
    TbsSkinSpeedButton* NewFolderToolButton = nullptr;
    TbsSkinSpeedButton* UpToolButton = nullptr;
    TbsSkinSpeedButton* BackToolButton = nullptr;
    TbsSkinMenuSpeedButton* StyleToolButton = nullptr;
    TbsSkinPopupMenu* StylePopupMenu = nullptr;
    TMenuItem* IconMenuItem = nullptr;
    TMenuItem* SmallIconMenuItem = nullptr;
    TMenuItem* ReportMenuItem = nullptr;
    TMenuItem* ListMenuItem = nullptr;
    TNotifyEvent OnFolderChange;
    bool CheckFileExists = true;

protected:
    explicit TbsOpenDlgForm(TComponent* AOwner);
    // Builds the controls of the form.
    void Build(bool ASaveMode, TbsSkinData* ACtrlSkinData, bool AToolButtonsTransparent,
               TCustomImageList* AToolBarImageList);
    // Its sections, top to bottom.
    void BuildToolBar(bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList);
    void BuildStyleMenu();
    void BuildFileList();
    void BuildFileFields();
    // A text of the dialog from the controls' skin, else the built-in one.
    std::string SkinText(const char* Name, const char* BuiltIn) const;
    // A tool button with one glyph of the tool bar's images, aligned right on the tool bar at Left.
    void MakeToolButton(TbsSkinSpeedButton* B, const char* Name, int Left, int Width, int Image,
                        const std::string& Hint, bool Flat);
    TCustomImageList* FToolImages = nullptr;

private:
    // The typed text as a full name: absolute as it stands, else in the shown folder.
    std::string Typed(const std::string& Text);
    // Asks the overwrite question; true for yes.
    bool AskOverwrite(const std::string& Name);
    void AddToHistory();
};

class TbsSkinOpenDialog : public TbsSkinShellDialog {
    DECLARE_CLASS(TbsSkinOpenDialog, TbsSkinShellDialog)
public:
    explicit TbsSkinOpenDialog(TComponent* AOwner);
    ~TbsSkinOpenDialog() override;

    TCustomImageList* ToolBarImageList() const { return FToolBarImageList; }
    void SetToolBarImageList(TCustomImageList* Value);
    bool ShowHiddenFiles() const { return FShowHiddenFiles; }
    void SetShowHiddenFiles(bool Value) { FShowHiddenFiles = Value; }
    bool ToolButtonsTransparent() const { return FToolButtonsTransparent; }
    void SetToolButtonsTransparent(bool Value) { FToolButtonsTransparent = Value; }
    bool OverwritePromt() const { return FOverwritePromt; }
    void SetOverwritePromt(bool Value) { FOverwritePromt = Value; }
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
    bool CheckFileExists() const { return FCheckFileExists; }
    void SetCheckFileExists(bool Value) { FCheckFileExists = Value; }
    bool MultiSelection() const { return FMultiSelection; }
    void SetMultiSelection(bool Value) { FMultiSelection = Value; }
    bool CtrlAlphaBlend() const { return FCtrlAlphaBlend; }
    void SetCtrlAlphaBlend(bool Value) { FCtrlAlphaBlend = Value; }
    uint8_t CtrlAlphaBlendValue() const { return FCtrlAlphaBlendValue; }
    void SetCtrlAlphaBlendValue(uint8_t Value) { FCtrlAlphaBlendValue = Value; }
    bool CtrlAlphaBlendAnimation() const { return FCtrlAlphaBlendAnimation; }
    void SetCtrlAlphaBlendAnimation(bool Value) { FCtrlAlphaBlendAnimation = Value; }
    const std::string& LVHeaderSkinDataName() const { return FLVHeaderSkinDataName; }
    void SetLVHeaderSkinDataName(const std::string& Value) { FLVHeaderSkinDataName = Value; }
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& Value) { FFilter = Value; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    const std::string& FileName() const { return FFileName; }
    // Also puts the name into the running dialog's name edit.
    void SetFileName(const std::string& Value);
    // The full names of the files chosen by the last confirmed run.
    TStringList* Files() const { return FFiles; }
    // The running dialog's selected file ("" for a folder, nothing selected or no dialog).
    std::string GetSelectedFile();
    // The folder the next run starts in.
    std::string StartFolder() const;

    // True when the user confirmed; FileName and Files then hold the choice.
    bool Execute();

    TViewStyle ListViewStyle = vsList;
    TNotifyEvent OnFolderChange;

    TbsOpenDlgForm* DlgForm() const { return static_cast<TbsOpenDlgForm*>(FDlgFrm); }

protected:
    TbsSkinOpenDialog(TComponent* AOwner, std::string ATitle, int ADefaultWidth, int ADefaultHeight);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The kind the dialog seam is told.
    virtual TbsDialogKind Kind() const { return FSaveMode ? dkSave : dkOpen; }
    // Builds the form of the run (the picture dialogs build theirs).
    virtual TbsOpenDlgForm* CreateForm();
    // Settings of the built form before it is shown, what is written back whatever the result, and the
    // results after a confirmed run.
    virtual void PrepareForm(TbsOpenDlgForm* Form);
    virtual void FormClosed(TbsOpenDlgForm* Form);
    virtual void TakeResults(TbsOpenDlgForm* Form);

    bool FSaveMode = false;

private:
    TCustomImageList* FToolBarImageList = nullptr;
    bool FShowHiddenFiles = false;
    bool FToolButtonsTransparent = false;
    bool FOverwritePromt = false;
    std::string FDefaultExt;
    bool FCheckFileExists = true;
    bool FMultiSelection = false;
    bool FCtrlAlphaBlend = false;
    uint8_t FCtrlAlphaBlendValue = 225;
    bool FCtrlAlphaBlendAnimation = false;
    std::string FLVHeaderSkinDataName = "header";
    std::string FInitialDir;
    std::string FFilter = "All files|*.*";
    int FFilterIndex = 1;
    TStringList* FFiles;

protected:
    std::string FFileName;
};

// ---------------------------------------------------------------------------------------------------------
// The picture dialogs: the open and save dialog with a preview pane right of the list

class TbsOpenPictureDlgForm : public TbsOpenDlgForm {
    DECLARE_CLASS(TbsOpenPictureDlgForm, TbsOpenDlgForm)
public:
    static TbsOpenPictureDlgForm* CreateEx(TComponent* AOwner, bool ASaveMode, TbsSkinData* ACtrlSkinData,
                                           bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList);

    // The preview: the name edit takes the selected file's name (empty for a folder or nothing) and the
    // image shows that file; a file that is no picture goes to the application's exception handler.
    void PreviewChange(TObject* Sender, TListItem* Item, TItemChange Change);
    void StretchButtonClick(TObject* Sender);
    // Shows the picture file Name; false (and an empty image) when it cannot be read.
    bool LoadPreview(const std::string& Name);
    bool Stretched() const;

    TbsSkinPanel* ImagePanel = nullptr;
    TImage* Image = nullptr;
    TbsSkinScrollBox* ScrollBox = nullptr;
    TbsSkinScrollBar* SBVScrollBar = nullptr;
    TbsSkinScrollBar* SBHScrollBar = nullptr;
    TbsSkinSpeedButton* StretchButton = nullptr;
    TbsSkinSplitter* Splitter = nullptr;

private:
    explicit TbsOpenPictureDlgForm(TComponent* AOwner) : TbsOpenDlgForm(AOwner) {}
    // Not stretched, the image takes its picture's size and the box's range follows.
    void FitImage();
};

// The picture open dialog. It has no DefaultExt, no OnFolderChange and no GetSelectedFile: a name without
// extension gets the selected filter's; its FileName is a plain value.
class TbsSkinOpenPictureDialog : public TbsSkinOpenDialog {
    DECLARE_CLASS(TbsSkinOpenPictureDialog, TbsSkinOpenDialog)
public:
    explicit TbsSkinOpenPictureDialog(TComponent* AOwner);

    bool StretchPicture() const { return FStretchPicture; }
    void SetStretchPicture(bool Value) { FStretchPicture = Value; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    TbsOpenPictureDlgForm* DlgForm() const { return static_cast<TbsOpenPictureDlgForm*>(FDlgFrm); }

    // The preview pane's width; written back after every run.
    int ImagePanelWidth = 190;
    // The stretch button's last state; written back after every run.
    bool DialogStretch = false;

protected:
    TbsDialogKind Kind() const override { return FSaveMode ? dkSavePicture : dkOpenPicture; }
    TbsOpenDlgForm* CreateForm() override;
    void PrepareForm(TbsOpenDlgForm* Form) override;
    void FormClosed(TbsOpenDlgForm* Form) override;

private:
    using TbsSkinOpenDialog::DefaultExt;
    using TbsSkinOpenDialog::SetDefaultExt;
    using TbsSkinOpenDialog::OnFolderChange;
    using TbsSkinOpenDialog::GetSelectedFile;
    bool FStretchPicture = false;
};

class TbsSkinSavePictureDialog : public TbsSkinOpenPictureDialog {
    DECLARE_CLASS(TbsSkinSavePictureDialog, TbsSkinOpenPictureDialog)
public:
    explicit TbsSkinSavePictureDialog(TComponent* AOwner);
};
