// The skin chooser and the skinned dialog components' shared pieces.
#include "bsDialogs.h"

#include "SysUtils.h"
#include "bsReference.h"
#include "bsDialogHandler.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"

// Lets a user pick a skin while a small disabled form beside the list shows the current entry
// live. Execute first asks the installed dialog handler; without an answer it builds the chooser
// through CreateEx2 (skins of a list, chosen by index) or CreateEx (stored skins of the owner,
// chosen by pointer) and passes it to Run, which dresses, shows and frees it. PreviewSkinData
// carries the choice: the list's clicks change it and Run reads the result from it. SkinDialogText
// supplies the captions; a resource line "MSG_BTN_OK=Fine" yields "Fine", and the first matching
// name wins.
std::string SkinDialogText(TbsSkinData* CtrlSkinData, std::string_view Name, std::string_view BuiltIn)
{
    if (CtrlSkinData && CtrlSkinData->ResourceStrData()) {
        TStrings* lines = CtrlSkinData->ResourceStrData()->ResStrings();
        for (int i = 0, n = lines->Count(); i < n; ++i) {
            const std::string line = lines->Strings(i);
            const size_t eq = line.find('=');
            if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), Name))
                return line.substr(eq + 1);
        }
    }
    return std::string(BuiltIn);
}

// ---- the chooser's form ----

TbsSelectSkinDlgForm::TbsSelectSkinDlgForm(TComponent* AOwner, TbsSkinData* ACtrlSkinData) : TForm(AOwner)
{
    SetPosition(poScreenCenter);
    SetBorderStyle(bsSingle);
    SetKeyPreview(true);
    BSF = new TbsSkinForm(this);

    PreviewForm = new TForm(this);
    PreviewForm->SetParent(this);
    PreviewForm->SetCaption(SkinDialogText(ACtrlSkinData, "MSG_PREVIEWSKIN", "Preview"));
    // Disabled so that the sample takes no input, and hidden until Finish, when the preview has
    // been given its skin.
    PreviewForm->SetEnabled(false);
    PreviewForm->SetBounds(0, 0, 220, 170);
    PreviewForm->SetVisible(false);

    PreviewSkinData = new TbsSkinData(this);
    if (ACtrlSkinData && ACtrlSkinData->ResourceStrData())
        PreviewSkinData->SetResourceStrData(ACtrlSkinData->ResourceStrData());

    PreviewButton = new TbsSkinButton(this);
    PreviewButton->SetParent(PreviewForm);
    PreviewButton->SetCaption(SkinDialogText(ACtrlSkinData, "MSG_PREVIEWBUTTON", "Button"));
    PreviewButton->SetBounds(20, 20, 100, PreviewButton->Height());
    PreviewButton->SetSkinData(PreviewSkinData);

    PreviewBSF = new TbsSkinForm(PreviewForm);
    PreviewBSF->PreviewMode = true;
    PreviewBSF->SetSkinData(PreviewSkinData);

    OpenButton = new TbsSkinButton(this);
    OpenButton->SetName("OpenButton");
    OpenButton->SetDefault(true);
    OpenButton->SetCaption(SkinDialogText(ACtrlSkinData, "MSG_BTN_OK", "OK"));
    OpenButton->SetCanFocused(true);
    OpenButton->SetDefaultHeight(25);
    OpenButton->SetBounds(260, 200, 70, 25);
    OpenButton->SetParent(this);
    OpenButton->SetModalResult(mrOk);

    CancelButton = new TbsSkinButton(this);
    CancelButton->SetName("CancelButton");
    CancelButton->SetCaption(SkinDialogText(ACtrlSkinData, "MSG_BTN_CANCEL", "Cancel"));
    CancelButton->SetCanFocused(true);
    CancelButton->SetDefaultHeight(25);
    CancelButton->SetBounds(340, 200, 70, 25);
    CancelButton->SetParent(this);
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);

    SkinsListBox = new TbsSkinListBox(this);
    SkinsListBox->SetName("SkinsListBox");
    SkinsListBox->SetParent(this);
    SkinsListBox->SetBounds(10, 10, 170, 170);
    SkinsListBox->OnListBoxClick = TNotifyEvent(this, &TbsSelectSkinDlgForm::SLBOnChange);
    SkinsListBox->OnListBoxDblClick = TNotifyEvent(this, &TbsSelectSkinDlgForm::SLBOnDblClick);
}

TbsSelectSkinDlgForm* TbsSelectSkinDlgForm::CreateEx2(TComponent* AOwner, TbsCompressedSkinList* ASkinList,
                                                      int ASkinIndex, TbsSkinData* ACtrlSkinData)
{
    auto* f = new TbsSelectSkinDlgForm(AOwner, ACtrlSkinData);
    // Until Release is called, an exception while filling the form frees it here, as the caller
    // has no pointer yet.
    TScopeExit freeOnFailure([f] { f->Free(); });
    // A non-null FCSkinList is what makes SLBOnChange preview by index instead of by the SkinList
    // vector.
    f->FCSkinList = ASkinList;
    f->FCSkinIndex = ASkinIndex;
    TbsSkinListItems* skins = ASkinList->Skins();
    for (int i = 0; i < skins->Count(); ++i) {
        TbsSkinListItem* item = skins->Items(i);
        f->SkinsListBox->Items()->Add(item->Description().empty() ? item->Name() : item->Description());
    }
    f->SkinsListBox->SetItemIndex(ASkinIndex);
    // Recorded first, then loaded with the list: an index outside the list loads nothing.
    f->PreviewSkinData->SetSkinIndex(ASkinIndex);
    f->PreviewSkinData->SetSkinList(ASkinList);
    f->Finish();
    freeOnFailure.Release();
    return f;
}

TbsSelectSkinDlgForm* TbsSelectSkinDlgForm::CreateEx(TComponent* AOwner, TComponent* AForm,
                                                     TbsCompressedStoredSkin* ADefaultSkin, TbsSkinData* ACtrlSkinData)
{
    auto* f = new TbsSelectSkinDlgForm(AOwner, ACtrlSkinData);
    TScopeExit freeOnFailure([f] { f->Free(); });
    int start = 0;
    for (int i = 0; AForm && i < AForm->ComponentCount(); ++i)
        if (auto* s = dynamic_cast<TbsCompressedStoredSkin*>(AForm->Components(i))) {
            // The start position counts stored skins, not components: with a label, skin A, a
            // button and skin B as components and B as the default, it becomes 1. A default that
            // is null or not found leaves 0.
            if (s == ADefaultSkin)
                start = int(f->SkinList.size());
            // Pushed together with its list entry, so an item index in the list box is also the
            // index in SkinList.
            f->SkinList.push_back(s);
            f->SkinsListBox->Items()->Add(s->Description().empty() ? s->Name() : s->Description());
        }
    f->SkinsListBox->SetItemIndex(f->SkinList.empty() ? -1 : start);
    if (!f->SkinList.empty())
        f->PreviewSkinData->SetCompressedStoredSkin(f->SkinList[size_t(start)]);
    f->Finish();
    freeOnFailure.Release();
    return f;
}

void TbsSelectSkinDlgForm::Finish()
{
    // Both factories call this after setting the preview's skin, so the preview form does not
    // appear before it.
    PreviewForm->SetBounds(190, 10, 220, 170);
    PreviewForm->SetVisible(true);
    SetActiveControl(SkinsListBox->ListBox);
}

TbsSelectSkinDlgForm::~TbsSelectSkinDlgForm() = default;

// The choice is whatever the preview holds, so it follows SLBOnChange and is set even when the
// user confirms without clicking the list.
TbsCompressedStoredSkin* TbsSelectSkinDlgForm::SelectedSkin() const { return PreviewSkinData->CompressedStoredSkin(); }

void TbsSelectSkinDlgForm::SLBOnChange(TObject*)
{
    const int i = SkinsListBox->ItemIndex();
    // The index goes in as it is; the other variant checks it first because it indexes a vector,
    // and -1 for no selection must not reach it.
    if (FCSkinList)
        PreviewSkinData->SetSkinIndex(i);
    else if (i >= 0 && i < int(SkinList.size()))
        PreviewSkinData->SetCompressedStoredSkin(SkinList[size_t(i)]);
}

void TbsSelectSkinDlgForm::SLBOnDblClick(TObject*) { SetModalResult(mrOk); }

// ---- the component ----

TbsSelectSkinDialog::TbsSelectSkinDialog(TComponent* AOwner) : TComponent(AOwner)
{
    SetInsertNoticesMatter(false); // Notification acts on removals only
    FDefaultFont = new TFont;
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    FDefaultFont->SetStyle({});
}

TbsSelectSkinDialog::~TbsSelectSkinDialog()
{
    SetSkinData(nullptr);
    SetCtrlSkinData(nullptr);
    SetSkinList(nullptr);
    delete FDefaultFont;
}

void TbsSelectSkinDialog::SetSkinList(TbsCompressedSkinList* Value) { SetReference(this, FSkinList, Value); }

// FSD and FCtrlFSD can name the same skin data, so each setter also hands SetReference the other
// field.
void TbsSelectSkinDialog::SetSkinData(TbsSkinData* Value) { SetReference(this, FSD, Value, FCtrlFSD); }

void TbsSelectSkinDialog::SetCtrlSkinData(TbsSkinData* Value) { SetReference(this, FCtrlFSD, Value, FSD); }

void TbsSelectSkinDialog::SetDefaultFont(TFont* v) { FDefaultFont->Assign(v); }

void TbsSelectSkinDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    ForgetReferences(AComponent, Operation, FSD, FCtrlFSD, FSkinList);
}

// Takes over Form and frees it on every way out, exceptions included. IndexVariant selects which
// result is recorded: the index for a skin list, the pointer for stored skins.
bool TbsSelectSkinDialog::Run(TbsSelectSkinDlgForm* Form, bool IndexVariant)
{
    FDlgFrm = Form;
    TComponentGuard guard(Form);
    auto close = [&] {
        // The form may be destroyed during its modal loop, so it is freed only while the guard
        // still finds it alive; FDlgFrm is cleared either way.
        if (guard.Alive())
            Form->Free();
        FDlgFrm = nullptr;
    };
    bool result = false;
    try {
        Form->SetCaption(FTitle);
        Form->BSF->SetBorderIcons(0);
        Form->BSF->SetSkinData(FSD);
        Form->BSF->SetMenusSkinData(FCtrlFSD);
        Form->BSF->SetAlphaBlend(FAlphaBlend);
        Form->BSF->SetAlphaBlendAnimation(FAlphaBlendAnimation);
        Form->BSF->SetAlphaBlendValue(FAlphaBlendValue);
        for (TbsSkinCustomControl* c : {static_cast<TbsSkinCustomControl*>(Form->OpenButton),
                                        static_cast<TbsSkinCustomControl*>(Form->CancelButton),
                                        static_cast<TbsSkinCustomControl*>(Form->SkinsListBox)}) {
            c->SetDefaultFont(FDefaultFont);
            c->SetSkinData(FCtrlFSD);
        }
        Form->HandleNeeded();
        int w = 420, h = 240;
        if (FSD && !FSD->Empty) {
            // 420 by 240 is the least client size; a skin whose frame needs 500 by 200 gives 500
            // by 240.
            w = std::max(w, Form->BSF->GetMinWidth());
            h = std::max(h, Form->BSF->GetMinHeight());
        }
        Form->SetClientWidth(w);
        Form->SetClientHeight(h);
        // Old results are dropped before the dialog shows, so a cancelled run leaves no earlier
        // choice behind for its variant.
        FSelectedSkin = nullptr;
        if (IndexVariant)
            FSelectedSkinIndex = -1;
        if (ShowSkinDialogModal(Form, dkSkin) == mrOk) {
            result = true;
            // Read before close, as the preview's skin data belongs to the form and goes with it.
            if (IndexVariant)
                FSelectedSkinIndex = Form->PreviewSkinData->SkinIndex();
            else
                FSelectedSkin = Form->SelectedSkin();
        }
    } catch (...) {
        close();
        throw;
    }
    close();
    return result;
}

namespace {

// The installed handler's answer for the skin dialog (nullopt: no handler, or the real dialog is to show);
// Index is the skin it starts on and, answered, the one chosen.
std::optional<bool> AskSkinHandler(TComponent* Dialog, const std::string& Title, int& Index)
{
    TbsDialogHandler* h = SkinDialogHandler();
    if (!h)
        return std::nullopt;
    TbsDialogRequest r;
    r.Kind = dkSkin;
    r.Component = Dialog;
    r.Title = Title;
    r.SelectedSkinIndex = Index;
    // The handler writes its answer into r. Index is taken over for a cancelled answer too, so
    // callers must test the answer before using it.
    std::optional<bool> answer = h->Execute(r);
    if (answer)
        Index = r.SelectedSkinIndex;
    return answer;
}

} // namespace

bool TbsSelectSkinDialog::Execute(int SkinIndex)
{
    if (!FSkinList)
        return false;
    int index = SkinIndex;
    if (std::optional<bool> answer = AskSkinHandler(this, FTitle, index)) {
        FSelectedSkin = nullptr;
        // A cancelled answer records -1, the same as a cancelled run of the real dialog.
        FSelectedSkinIndex = *answer ? index : -1;
        return *answer;
    }
    return Run(TbsSelectSkinDlgForm::CreateEx2(Application, FSkinList, SkinIndex, FCtrlFSD), true);
}

bool TbsSelectSkinDialog::Execute(TbsCompressedStoredSkin* DefaultCompressedSkin)
{
    // The stored skins the owner holds, in component order.
    std::vector<TbsCompressedStoredSkin*> stored;
    // Without an owner the loop does not run and the list stays empty. The order is the one
    // CreateEx uses, so an index means the same skin in both.
    for (int i = 0; Owner() && i < Owner()->ComponentCount(); ++i)
        if (auto* s = dynamic_cast<TbsCompressedStoredSkin*>(Owner()->Components(i)))
            stored.push_back(s);
    if (stored.empty())
        return false;
    int index = 0;
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i] == DefaultCompressedSkin)
            index = int(i);
    if (std::optional<bool> answer = AskSkinHandler(this, FTitle, index)) {
        FSelectedSkin = nullptr;
        // The handler's index is checked before use: with two stored skins an answer of 2 counts
        // as not confirmed.
        if (!*answer || index < 0 || index >= int(stored.size()))
            return false;
        FSelectedSkin = stored[size_t(index)];
        return true;
    }
    return Run(TbsSelectSkinDlgForm::CreateEx(Application, Owner(), DefaultCompressedSkin, FCtrlFSD), false);
}
