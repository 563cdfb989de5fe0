// The skin chooser: both variants, the layout, the live preview, keys and clicks, sizes, failures.
#include "DlgTestSupport.h"
#include "bsDialogs.h"
#include "bsMessages.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls_Dialogs.h"

namespace {

// Runs the skin chooser as a real modal dialog and checks what it lists, previews and hands back.
// A test fills either a list of skins, chosen by index, or stored skins owned by the form, chosen
// by pointer, and then calls Execute through Run. Run hooks a step into the shared dialog handler,
// so the step works on the shown form inside the modal loop, and the choice is read from Dlg after
// Execute returns. One test replaces that handler with a recorder, so no form shows. The last test
// checks, for three dialog classes, how skin data held in two fields is let go.
class SkinSelectSkin : public TDlgFixture {
protected:
    void SetUp() override
    {
        // The base goes first because it installs Handler, through which each step reaches its
        // dialog.
        TDlgFixture::SetUp();
        Dlg = new TbsSelectSkinDialog(Form);
        List = new TbsCompressedSkinList(Form);
    }
    // Adds a skin (the built-in one) to the list with a description (empty: the item's name is shown).
    void AddSkin(const std::string& Description)
    {
        TbsSkinListItem* item = List->Skins()->Add();
        item->SetDescription(Description);
        const std::span<const uint8_t> bytes = DefaultSkinData();
        TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
        item->Skin()->LoadFromCompressStream(&s);
    }
    // A stored skin owned by the test form.
    TbsCompressedStoredSkin* AddStored(const std::string& Name, const std::string& Description)
    {
        // Form as owner is what lets the chooser find this skin: the stored variant is given no
        // list and offers the skins of its owner, in the order they were created here.
        auto* s = new TbsCompressedStoredSkin(Form);
        s->SetName(Name);
        s->SetDescription(Description);
        const std::span<const uint8_t> bytes = DefaultSkinData();
        TReadOnlyMemoryStream m(bytes.data(), int64_t(bytes.size()));
        s->LoadFromCompressStream(&m);
        return s;
    }
    // Calls Execute with Step hooked in and returns its result. Nothing here closes the form, so
    // each Step must end the dialog itself with a key or a double click.
    bool Run(const std::function<bool()>& Call, const std::function<void(TbsSelectSkinDlgForm*)>& Step)
    {
        Handler.Step = [&](TForm* f) {
            auto* sf = dynamic_cast<TbsSelectSkinDlgForm*>(f);
            // A failed ASSERT leaves only this lambda, not the test; it keeps Step from being
            // called with a null form.
            ASSERT_NE(sf, nullptr);
            EXPECT_EQ(Dlg->FDlgFrm, sf);
            Step(sf);
        };
        const bool r = Call();
        // The lambda refers to this call's parameters, so it must not stay in the handler once Run
        // returns; a later dialog would call it with dead references.
        Handler.Step = nullptr;
        EXPECT_EQ(Dlg->FDlgFrm, nullptr);
        return r;
    }
    // A point of the list's row i, on the screen.
    TPoint Row(TbsSelectSkinDlgForm* f, int i)
    {
        TListBox* lb = f->SkinsListBox->ListBox;
        TRect r;
        // The rectangle comes back in the list box's client coordinates, hence the conversion to
        // the screen below. The offsets 5 and 2 put the point just inside the row's top left
        // corner.
        SendMessage(lb->Handle(), LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
        return lb->ClientToScreen(TPoint{r.Left + 5, r.Top + 2});
    }

    TbsSelectSkinDialog* Dlg = nullptr;
    TbsCompressedSkinList* List = nullptr;
};

TEST_F(SkinSelectSkin, OneSkinOkAndCancelAndTheLayout)
{
    AddSkin("");
    Dlg->SetSkinList(List);
    EXPECT_TRUE(Run([&] { return Dlg->Execute(0); },
                    [&](TbsSelectSkinDlgForm* f) {
                        EXPECT_EQ(f->Caption(), "Select skin");
                        EXPECT_EQ(f->ClientWidth(), 420);
                        EXPECT_EQ(f->ClientHeight(), 240);
                        // The layout keeps 10-pixel gaps: the list ends at 180, the preview runs
                        // from 190 to 410, and 10 remain to the client width of 420.
                        EXPECT_EQ(f->SkinsListBox->BoundsRect(), Rect(10, 10, 180, 180));
                        EXPECT_EQ(f->SkinsListBox->Items()->Count(), 1);
                        EXPECT_EQ(f->SkinsListBox->Items()->Strings(0), "bsSkin0");
                        EXPECT_EQ(f->SkinsListBox->ItemIndex(), 0);
                        EXPECT_EQ(f->OpenButton->BoundsRect(), Rect(260, 200, 330, 225));
                        EXPECT_EQ(f->CancelButton->BoundsRect(), Rect(340, 200, 410, 225));
                        EXPECT_TRUE(f->OpenButton->Default());
                        EXPECT_TRUE(f->CancelButton->Cancel());
                        EXPECT_EQ(f->ActiveControl(), f->SkinsListBox->ListBox);
                        // The preview: a child window wearing the skin, with its sample button.
                        EXPECT_EQ(f->PreviewForm->BoundsRect(), Rect(190, 10, 410, 180));
                        EXPECT_TRUE(GetWindowLongPtr(f->PreviewForm->Handle(), GWL_STYLE) & WS_CHILD);
                        // GetParent returns the owner for a popup window, so this proves a real
                        // child only together with the WS_CHILD check above.
                        EXPECT_EQ(GetParent(f->PreviewForm->Handle()), f->Handle());
                        EXPECT_TRUE(f->PreviewBSF->PreviewMode);
                        EXPECT_FALSE(f->PreviewSkinData->Empty);
                        EXPECT_EQ(f->PreviewButton->Caption(), "Button");
                        EXPECT_EQ(f->PreviewButton->Left(), 20);
                        EXPECT_EQ(f->PreviewButton->Width(), 100);
                        Press("Return");
                    }));
    EXPECT_EQ(Dlg->SelectedSkinIndex(), 0);
    EXPECT_FALSE(Run([&] { return Dlg->Execute(0); }, [&](TbsSelectSkinDlgForm*) { Press("Escape"); }));
    // Cancelling resets the index: neither the start index 0 nor the 0 chosen by the run before
    // survives.
    EXPECT_EQ(Dlg->SelectedSkinIndex(), -1);
    // The handler starts with dkMessage, so dkSkin can only come from the chooser's own call.
    EXPECT_EQ(Handler.LastKind, dkSkin);
}

TEST_F(SkinSelectSkin, KeysAndClicksPreviewADoubleClickConfirms)
{
    AddSkin("first");
    AddSkin("second");
    AddSkin("third");
    Dlg->SetSkinList(List);
    EXPECT_TRUE(Run([&] { return Dlg->Execute(0); },
                    [&](TbsSelectSkinDlgForm* f) {
                        EXPECT_EQ(f->SkinsListBox->Items()->Strings(1), "second");
                        Press("Down");
                        // The preview follows the selection at once, before anything is confirmed.
                        EXPECT_EQ(f->PreviewSkinData->SkinIndex(), 1);
                        H().Click(Row(f, 2));
                        Pump();
                        EXPECT_EQ(f->PreviewSkinData->SkinIndex(), 2);
                        Press("Return");
                    }));
    EXPECT_EQ(Dlg->SelectedSkinIndex(), 2);
    // Starting on row 2 makes the double click on row 0 prove two things: it moves the selection
    // and it closes the dialog as confirmed, with no Return pressed.
    EXPECT_TRUE(Run([&] { return Dlg->Execute(2); },
                    [&](TbsSelectSkinDlgForm* f) {
                        EXPECT_EQ(f->PreviewSkinData->SkinIndex(), 2);
                        H().DoubleClick(Row(f, 0));
                        Pump();
                    }));
    EXPECT_EQ(Dlg->SelectedSkinIndex(), 0);
}

TEST_F(SkinSelectSkin, StartIndexOutsideTheListAndNoList)
{
    AddSkin("only");
    // With one skin, both starts lie outside the list. Nothing is selected, yet Return still
    // confirms and the start comes back unchanged, 99 as 99, so a True result does not mean the
    // index is in range.
    for (int start : {-1, 99}) {
        Dlg->SetSkinList(List);
        EXPECT_TRUE(Run([&] { return Dlg->Execute(start); },
                        [&](TbsSelectSkinDlgForm* f) {
                            EXPECT_EQ(f->SkinsListBox->ItemIndex(), -1);
                            EXPECT_TRUE(f->PreviewSkinData->Empty);
                            Press("Return");
                        }));
        EXPECT_EQ(Dlg->SelectedSkinIndex(), start);
    }
    Dlg->SetSkinList(nullptr);
    EXPECT_FALSE(Dlg->Execute(0));
    // The count stays at the two runs of the loop: without a list, Execute returns False before
    // any form is shown.
    EXPECT_EQ(Handler.Count, 2);
    // The list freed: the component forgets it.
    Dlg->SetSkinList(List);
    List->Free();
    EXPECT_EQ(Dlg->SkinList(), nullptr);
}

TEST_F(SkinSelectSkin, ASkinnedFrameRaisesTheSizeToItsMinimum)
{
    AddSkin("only");
    TbsSkinData* sd = LoadDefaultSkin(Form);
    Dlg->SetSkinList(List);
    Dlg->SetSkinData(sd);
    Dlg->SetCtrlSkinData(sd);
    Dlg->SetTitle("皮肤");
    Run([&] { return Dlg->Execute(0); },
        [&](TbsSelectSkinDlgForm* f) {
            EXPECT_EQ(f->Caption(), "皮肤");
            // The larger value wins: a frame minimum of 450 would give 450, while one of 300 would
            // leave 420.
            EXPECT_EQ(f->ClientWidth(), std::max(420, f->BSF->GetMinWidth()));
            EXPECT_EQ(f->ClientHeight(), std::max(240, f->BSF->GetMinHeight()));
            EXPECT_EQ(f->BSF->BorderIcons(), 0);
            EXPECT_EQ(f->OpenButton->SkinData(), sd);
            Press("Escape");
        });
}

TEST_F(SkinSelectSkin, StoredSkinsOfTheOwner)
{
    // None: nothing shown, False.
    EXPECT_FALSE(Dlg->Execute(static_cast<TbsCompressedStoredSkin*>(nullptr)));
    EXPECT_EQ(Handler.Count, 0);
    TbsCompressedStoredSkin* a = AddStored("StoredA", "");
    TbsCompressedStoredSkin* b = AddStored("StoredB", "Blue");
    EXPECT_TRUE(Run([&] { return Dlg->Execute(static_cast<TbsCompressedStoredSkin*>(nullptr)); },
                    [&](TbsSelectSkinDlgForm* f) {
                        EXPECT_EQ(f->SkinsListBox->Items()->Strings(0), "StoredA");
                        EXPECT_EQ(f->SkinsListBox->Items()->Strings(1), "Blue");
                        // A null start selects the first stored skin, unlike an index outside the
                        // list, which selects nothing.
                        EXPECT_EQ(f->SkinsListBox->ItemIndex(), 0);
                        EXPECT_EQ(f->PreviewSkinData->CompressedStoredSkin(), a);
                        Press("Return");
                    }));
    EXPECT_EQ(Dlg->SelectedSkin(), a);
    // The stored variant answers through SelectedSkin alone; the index stays at -1 even after a
    // confirmed choice.
    EXPECT_EQ(Dlg->SelectedSkinIndex(), -1);
    EXPECT_TRUE(Run([&] { return Dlg->Execute(a); },
                    [&](TbsSelectSkinDlgForm* f) {
                        Press("Down");
                        EXPECT_EQ(f->SelectedSkin(), b);
                        Press("Return");
                    }));
    EXPECT_EQ(Dlg->SelectedSkin(), b);
    EXPECT_FALSE(Run([&] { return Dlg->Execute(b); }, [&](TbsSelectSkinDlgForm*) { Press("Escape"); }));
    // Cancelling clears the skin chosen by the run before, although b was also the start.
    EXPECT_EQ(Dlg->SelectedSkin(), nullptr);
}

TEST_F(SkinSelectSkin, TheSeamAnswersBothVariants)
{
    AddSkin("one");
    AddSkin("two");
    Dlg->SetSkinList(List);
    TbsDialogRecorder rec;
    // Declared after rec, so it ends first, while the recorder it was given still exists.
    TbsDialogHandlerScope scope(&rec);
    // Answers are used up in the order they are queued: the first Execute gets index 1, the second
    // the cancel.
    rec.AnswerSkin(1);
    rec.AnswerCancel(dkSkin);
    EXPECT_TRUE(Dlg->Execute(0));
    EXPECT_EQ(Dlg->SelectedSkinIndex(), 1);
    EXPECT_FALSE(Dlg->Execute(1));
    EXPECT_EQ(Dlg->SelectedSkinIndex(), -1);
    TbsCompressedStoredSkin* a = AddStored("StoredA", "");
    TbsCompressedStoredSkin* b = AddStored("StoredB", "");
    rec.AnswerSkin(1);
    EXPECT_TRUE(Dlg->Execute(a));
    // The recorder answers with an index here too; 1 stands for the second stored skin, which is
    // b.
    EXPECT_EQ(Dlg->SelectedSkin(), b);
    // Each line gives the start index, the result and, when confirmed, the chosen index. In the
    // third line, index=0 is the position of a among the stored skins.
    EXPECT_EQ(rec.Text(), "skin Select skin index=0 -> 1 index=1\n"
                          "skin Select skin index=1 -> 0\n"
                          "skin Select skin index=0 -> 1 index=1");
}

}   // namespace

// A dialog whose skin data and control skin data are one component, one of them then changed: the other
// still holds the component, so it must still hear of its end and forget it (no dangling reference).
template <class D>
void OneSkinDataInBothFieldsIsForgottenWhenItGoes(TComponent* Owner)
{
    for (bool changeCtrl : {false, true}) {
        SCOPED_TRACE(changeCtrl ? "control skin data changed" : "skin data changed");
        auto* dlg = new D(Owner);
        auto* shared = new TbsSkinData(Owner);
        auto* other = new TbsSkinData(Owner);
        dlg->SetSkinData(shared);
        dlg->SetCtrlSkinData(shared);
        if (changeCtrl)
            dlg->SetCtrlSkinData(other);
        else
            dlg->SetSkinData(nullptr);
        // The field left alone must still hold the shared component; otherwise the checks after
        // Free would prove nothing.
        EXPECT_EQ(changeCtrl ? dlg->SkinData() : dlg->CtrlSkinData(), shared);
        shared->Free();
        EXPECT_EQ(dlg->SkinData(), nullptr);
        // When the control field was changed, it must keep other: the end of shared may clear only
        // fields that hold shared.
        EXPECT_EQ(dlg->CtrlSkinData(), changeCtrl ? other : nullptr);
        dlg->Free();
        other->Free();
    }
}

TEST_F(SkinSelectSkin, ASkinDataHeldInBothFieldsIsForgottenWhenItGoesAfterOneFieldChanged)
{
    OneSkinDataInBothFieldsIsForgottenWhenItGoes<TbsSelectSkinDialog>(Form);
    OneSkinDataInBothFieldsIsForgottenWhenItGoes<TbsSkinMessage>(Form);
    OneSkinDataInBothFieldsIsForgottenWhenItGoes<TbsSkinOpenDialog>(Form);
}
