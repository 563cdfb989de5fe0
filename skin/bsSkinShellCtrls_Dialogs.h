// The skinned shell dialogs: the folder chooser (TbsSkinSelectDirectoryDialog) and the pattern every skinned
// dialog component follows: the component keeps settings and results; each Execute asks the dialog handler,
// else builds its form in code (owned by the application, centred, KeyPreview, its own skinned frame without
// caption buttons), shows it modally, writes the client size back whatever the result, copies the results
// on a confirmed run (modal result 1), then raises OnClose and frees the form, also when an exception passes.
#pragma once

#include <string>

#include "Forms.h"
#include "bsDialogHandler.h"

class TbsSkinData;
class TbsSkinForm;
class TbsSkinPanel;
class TbsSkinScrollBar;
class TbsSkinButton;
class TbsSkinToolBar;
class TbsSkinSpeedButton;
class TbsSkinEdit;
class TbsSkinDirTreeView;
class TbsPngImageList;
class TCustomImageList;

// Registers the five tool glyphs as program resources ("BS_BACK_PNG", "BS_UP_PNG", "BS_NEWFOLDER_PNG",
// "BS_LVSTYLE_PNG", "BS_STRETCH_PNG"; 16 x 16 PNG with alpha).
void RegisterDialogGlyphs();
// Appends the glyph of that name to a PNG image list; false for another name.
bool AddDialogGlyph(TbsPngImageList* List, const std::string& Name);

// The settings and the run every skinned dialog component shares.
class TbsSkinDialogComponent : public TComponent {
    DECLARE_CLASS(TbsSkinDialogComponent, TComponent)
public:
    TbsSkinDialogComponent(TComponent* AOwner, const std::string& ATitle, int AAlphaBlendValue);
    ~TbsSkinDialogComponent() override;

    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    TbsSkinData* CtrlSkinData() const { return FCtrlFSD; }
    void SetCtrlSkinData(TbsSkinData* Value);
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* v);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }
    int DialogWidth() const { return FDialogWidth; }
    void SetDialogWidth(int v) { FDialogWidth = v; }
    int DialogHeight() const { return FDialogHeight; }
    void SetDialogHeight(int v) { FDialogHeight = v; }
    int DialogMinWidth() const { return FDialogMinWidth; }
    void SetDialogMinWidth(int v) { FDialogMinWidth = v; }
    int DialogMinHeight() const { return FDialogMinHeight; }
    void SetDialogMinHeight(int v) { FDialogMinHeight = v; }
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool v) { FAlphaBlend = v; }
    uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(uint8_t v) { FAlphaBlendValue = v; }
    bool AlphaBlendAnimation() const { return FAlphaBlendAnimation; }
    void SetAlphaBlendAnimation(bool v) { FAlphaBlendAnimation = v; }

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // The form while Execute runs.
    TForm* FDlgFrm = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Links a referenced component (free notification both ways) into Field.
    void Link(TComponent** Field, TComponent* Value);
    // The pattern's run. Ask fills the request for the handler and Answer takes its confirmed answer; Build
    // makes the form (stored in FDlgFrm), Prepare configures it after the frame has its settings, Closed runs
    // after the modal loop whatever the result (ModalResult given) and copies the results on 1.
    struct TRun {
        TbsDialogKind Kind;
        int DefaultWidth, DefaultHeight;
        std::function<void(TbsDialogRequest&)> Ask;
        std::function<void(TbsDialogRequest&, bool)> Answer;
        std::function<TForm*()> Build;
        std::function<TbsSkinForm*(TForm*)> Frame;
        std::function<void(TForm*)> Prepare;
        std::function<void(TForm*, int)> Closed;
    };
    bool RunDialog(const TRun& R);

    TbsSkinData* FSD = nullptr;
    TbsSkinData* FCtrlFSD = nullptr;
    TFont* FDefaultFont;
    std::string FTitle;
    int FDialogWidth = 0, FDialogHeight = 0, FDialogMinWidth = 0, FDialogMinHeight = 0;
    bool FAlphaBlend = false;
    uint8_t FAlphaBlendValue;
    bool FAlphaBlendAnimation = false;
};

// The folder chooser's form: the folder tree with its two bars, OK and Cancel in a 50-pixel strip, and on
// request a tool bar with the folder edit and the New folder button.
class TbsSelDirDlgForm : public TForm {
    DECLARE_CLASS(TbsSelDirDlgForm, TForm)
public:
    static TbsSelDirDlgForm* CreateEx(TComponent* AOwner, TbsSkinData* ACtrlSkinData, bool AShowToolBar,
                                      bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList,
                                      int AToolButtonImageIndex, bool ATreeShowLines,
                                      TCustomImageList* ATreeButtonImageList, int ATreeButtonExpandImageIndex,
                                      int ATreeButtonNoExpandImageIndex);

    void DirEditKeyPress(TObject* Sender, char32_t& Key);
    void DirTreeViewChange(TObject* Sender, TTreeNode* Node);
    void NewFolderToolButtonClick(TObject* Sender);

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

    // OK on a folder that no longer exists keeps the form open (the tree is read anew).
    bool CloseQuery() ;

private:
    explicit TbsSelDirDlgForm(TComponent* AOwner);
    void OkButtonClick(TObject* Sender);
};

class TbsSkinSelectDirectoryDialog : public TbsSkinDialogComponent {
    DECLARE_CLASS(TbsSkinSelectDirectoryDialog, TbsSkinDialogComponent)
public:
    explicit TbsSkinSelectDirectoryDialog(TComponent* AOwner);

    bool TreeShowLines() const { return FTreeShowLines; }
    void SetTreeShowLines(bool v) { FTreeShowLines = v; }
    TCustomImageList* TreeButtonImageList() const { return FTreeButtonImageList; }
    void SetTreeButtonImageList(TCustomImageList* v);
    int TreeButtonExpandImageIndex() const { return FTreeButtonExpandImageIndex; }
    void SetTreeButtonExpandImageIndex(int v) { FTreeButtonExpandImageIndex = v; }
    int TreeButtonNoExpandImageIndex() const { return FTreeButtonNoExpandImageIndex; }
    void SetTreeButtonNoExpandImageIndex(int v) { FTreeButtonNoExpandImageIndex = v; }
    TCustomImageList* ToolBarImageList() const { return FToolBarImageList; }
    void SetToolBarImageList(TCustomImageList* v);
    int ToolButtonImageIndex() const { return FToolButtonImageIndex; }
    void SetToolButtonImageIndex(int v) { FToolButtonImageIndex = v; }
    bool ToolButtonsTransparent() const { return FToolButtonsTransparent; }
    void SetToolButtonsTransparent(bool v) { FToolButtonsTransparent = v; }
    const std::string& Directory() const { return FDirectory; }
    void SetDirectory(const std::string& v) { FDirectory = v; }
    bool ShowToolBar() const { return FShowToolBar; }
    void SetShowToolBar(bool v) { FShowToolBar = v; }

    // True when the user confirmed with OK; Directory then holds the folder.
    bool Execute();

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
