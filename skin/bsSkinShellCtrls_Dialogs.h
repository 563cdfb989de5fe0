// The skinned shell dialogs: the settings and the run every one of them shares, the folder chooser, and
// the five tool glyphs of their tool bars.
#pragma once

#include <functional>
#include <string>

#include "Forms.h"
#include "bsDialogHandler.h"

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

// Registers the five tool glyphs as program resources ("BS_BACK_PNG", "BS_UP_PNG", "BS_NEWFOLDER_PNG",
// "BS_LVSTYLE_PNG", "BS_STRETCH_PNG"; 16 x 16 PNG with alpha).
void RegisterDialogGlyphs();
// Appends the glyph of that name to a PNG image list; false for another name.
bool AddDialogGlyph(TbsPngImageList* List, const std::string& Name);

// ---------------------------------------------------------------------------------------------------------
// What the folder chooser and the file dialogs share: the component keeps only settings and results; each
// run builds the form in code, shows it modally and frees it again.

class TbsSkinShellDialog : public TComponent {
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
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value) { FAlphaBlend = Value; }
    uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(uint8_t Value) { FAlphaBlendValue = Value; }
    bool AlphaBlendAnimation() const { return FAlphaBlendAnimation; }
    void SetAlphaBlendAnimation(bool Value) { FAlphaBlendAnimation = Value; }

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // The form while a run shows it, else null.
    TForm* FDlgFrm = nullptr;

protected:
    TbsSkinShellDialog(TComponent* AOwner, std::string ATitle, int ADefaultWidth, int ADefaultHeight);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Keeps a reference to a component the dialog does not own, cleared when that component goes.
    void Link(TComponent* Old, TComponent* Value);

    // The installed handler's answer to Request (nullopt: the real dialog is to show).
    std::optional<bool> AskHandler(TbsDialogRequest& Request);

    // One run: OnShow; Build makes the form (its frame returned in BSF); the caption, the frame's settings,
    // Prepare (the controls' skins, fonts and start state), the client size, the modal run, the size
    // written back whatever the result, Confirmed on a result of 1; OnClose and the form freed also when an
    // exception passes. True when the result was 1.
    bool RunForm(TbsDialogKind Kind, const std::function<TForm*(TbsSkinForm*& BSF)>& Build,
                 const std::function<void()>& Prepare, const std::function<void()>& Confirmed);

    TbsSkinData* FSD = nullptr;
    TbsSkinData* FCtrlFSD = nullptr;
    TFont* FDefaultFont;
    std::string FTitle;
    int FDefaultWidth, FDefaultHeight;
    int FDialogWidth = 0, FDialogHeight = 0, FDialogMinWidth = 0, FDialogMinHeight = 0;
    bool FAlphaBlend = false;
    uint8_t FAlphaBlendValue = 200;
    bool FAlphaBlendAnimation = false;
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
