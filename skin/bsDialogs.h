// The skin chooser (TbsSelectSkinDialog) and the skinned dialog components' shared pieces: texts by name
// from the controls' skin, the pattern's size rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Forms.h"
#include "bsAlphaBlend.h"

class TbsSkinData;
class TbsSkinForm;
class TbsSkinButton;
class TbsSkinListBox;
class TbsCompressedSkinList;
class TbsCompressedStoredSkin;

// A dialog text: when the controls' skin has resource strings, the value of the line named Name (an empty
// value included); the built-in text when no line has that name or no resource strings are linked.
std::string SkinDialogText(TbsSkinData* CtrlSkinData, std::string_view Name, std::string_view BuiltIn);

// The chooser's form: a list of skins, a live preview (a form living as a child window inside the chooser,
// its frame in preview mode, with a sample button) and OK and Cancel.
class TbsSelectSkinDlgForm : public TForm {
    DECLARE_CLASS(TbsSelectSkinDlgForm, TForm)
public:
    // The index variant: the skins of ASkinList, starting on ASkinIndex.
    static TbsSelectSkinDlgForm* CreateEx2(TComponent* AOwner, TbsCompressedSkinList* ASkinList, int ASkinIndex,
                                           TbsSkinData* ACtrlSkinData);
    // The stored-skin variant: the stored skins owned by AForm, starting on ADefaultSkin (the first when it
    // is not among them).
    static TbsSelectSkinDlgForm* CreateEx(TComponent* AOwner, TComponent* AForm, TbsCompressedStoredSkin* ADefaultSkin,
                                          TbsSkinData* ACtrlSkinData);
    ~TbsSelectSkinDlgForm() override;

    // The stored skin the preview wears.
    TbsCompressedStoredSkin* SelectedSkin() const;
    // Previews the list's current entry.
    void SLBOnChange(TObject* Sender);
    // Confirms the chooser.
    void SLBOnDblClick(TObject* Sender);

    TbsCompressedSkinList* FCSkinList = nullptr;
    int FCSkinIndex = -1;
    TbsSkinForm* BSF = nullptr;
    TbsSkinButton* OpenButton = nullptr;
    TbsSkinButton* CancelButton = nullptr;
    TForm* PreviewForm = nullptr;
    TbsSkinForm* PreviewBSF = nullptr;
    TbsSkinData* PreviewSkinData = nullptr;
    TbsSkinButton* PreviewButton = nullptr;
    TbsSkinListBox* SkinsListBox = nullptr;
    // The stored-skin variant's skins in list order (not owned).
    std::vector<TbsCompressedStoredSkin*> SkinList;

private:
    TbsSelectSkinDlgForm(TComponent* AOwner, TbsSkinData* ACtrlSkinData);
    void Finish();
};

class TbsSelectSkinDialog : public TComponent, public TbsAlphaBlendProps {
    DECLARE_CLASS(TbsSelectSkinDialog, TComponent)
public:
    explicit TbsSelectSkinDialog(TComponent* AOwner);
    ~TbsSelectSkinDialog() override;

    TbsCompressedSkinList* SkinList() const { return FSkinList; }
    void SetSkinList(TbsCompressedSkinList* Value);
    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    TbsSkinData* CtrlSkinData() const { return FCtrlFSD; }
    void SetCtrlSkinData(TbsSkinData* Value);
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* v);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }
    TbsCompressedStoredSkin* SelectedSkin() const { return FSelectedSkin; }
    int SelectedSkinIndex() const { return FSelectedSkinIndex; }

    // The index variant: True when confirmed, SelectedSkinIndex then holds the chosen index. False at once
    // without a SkinList.
    bool Execute(int SkinIndex);
    // The stored-skin variant over the stored skins the owner holds: True when confirmed, SelectedSkin then
    // holds the chosen one. Without any stored skin nothing is shown and the answer is False.
    bool Execute(TbsCompressedStoredSkin* DefaultCompressedSkin);

    // The open form while Execute runs.
    TbsSelectSkinDlgForm* FDlgFrm = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool Run(TbsSelectSkinDlgForm* Form, bool IndexVariant);

    TbsSkinData* FSD = nullptr;
    TbsCompressedSkinList* FSkinList = nullptr;
    TbsSkinData* FCtrlFSD = nullptr;
    TFont* FDefaultFont;
    std::string FTitle = "Select skin";
    TbsCompressedStoredSkin* FSelectedSkin = nullptr;
    int FSelectedSkinIndex = -1;
};
