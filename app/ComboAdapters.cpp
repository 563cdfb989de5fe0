// ComboAdapters: the catalogue's combo interfaces over the window's skinned combo boxes. The skinned combos
// already fire their events as the interfaces promise; the adapters only pass the calls on.
#include "ComboAdapters.h"

#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"

void TOfficeComboAdapter::ClearItems() { FCombo->Items()->Clear(); }

void TOfficeComboAdapter::AddItem(std::string_view Caption, std::string_view Title, int ImageIndex)
{
    TbsSkinOfficeItem* item = FCombo->Items()->Add();
    item->SetCaption(std::string(Caption));
    item->SetTitle(std::string(Title));
    item->SetImageIndex(ImageIndex);
}

void TOfficeComboAdapter::RefreshAndRepaint()
{
    FCombo->Refresh();
    FCombo->Repaint();
}

// The collection reports its item changes once, at the end; the list box sizes its scroll range and bar
// then, so a refill keeps the bar it needs before and after instead of dropping and making it again.
void TOfficeComboAdapter::BeginItemUpdate()
{
    FCombo->BeginUpdateItems();
    FCombo->Items()->BeginUpdate();
}

void TOfficeComboAdapter::EndItemUpdate()
{
    FCombo->Items()->EndUpdate();
    FCombo->EndUpdateItems();
}

void TOfficeComboAdapter::SetItemIndex(int Index) { FCombo->SetItemIndex(Index); }

int TOfficeComboAdapter::GetItemIndex() const { return FCombo->ItemIndex(); }

void TOptionComboAdapter::ClearItems() { FCombo->Items()->Clear(); }

bool TOptionComboAdapter::ClearItemsUnless(std::span<const std::string_view> Items)
{
    TStrings* items = FCombo->Items();
    bool same = items->Count() == int(Items.size());
    for (int i = 0; same && i < int(Items.size()); ++i)
        same = items->Strings(i) == Items[size_t(i)] && items->Objects(i) == nullptr;
    if (!same) {
        ClearItems();
        return false;
    }
    // What emptying leaves of the list besides its items: nothing selected, the first row at the top.
    FCombo->FListBox->SetItemIndex(-1);
    if (FCombo->FListBox->TopIndex() != 0) FCombo->FListBox->SetTopIndex(0);
    return true;
}

void TOptionComboAdapter::AddItem(std::string_view Text) { FCombo->Items()->Add(std::string(Text)); }

void TOptionComboAdapter::SetItemIndex(int Index) { FCombo->SetItemIndex(Index); }

int TOptionComboAdapter::GetItemIndex() const { return FCombo->ItemIndex(); }

std::string TOptionComboAdapter::GetText() const { return FCombo->Text(); }

void TOptionComboAdapter::SetEnabled(bool Enabled) { FCombo->SetEnabled(Enabled); }

void SetUpGroupCombo(TbsSkinOfficeComboBox* Combo, TCustomImageList* Images, const TCatalogueVariant& Variant)
{
    Combo->SetImages(Images);
    Combo->SetListBoxShowItemTitles(false);
    Combo->SetListBoxWidth(130);
    Combo->SetListBoxItemHeight(50);
    Combo->SetDropDownCount(4);
    TOfficeComboAdapter groups(Combo);
    // The list lays itself out once, after all the groups.
    groups.BeginItemUpdate();
    try {
        for (const TGroupItem& group : Variant.Groups) groups.AddItem(group.Caption, {}, group.GroupCode);
    } catch (...) {
        groups.EndItemUpdate();
        throw;
    }
    groups.EndItemUpdate();
    Combo->SetItemIndex(0);
}

void SetUpFormatCombo(TbsSkinOfficeComboBox* Combo, TCustomImageList* Images)
{
    Combo->SetImages(Images);
    Combo->SetShowItemTitle(true);
    Combo->SetShowItemImage(true);
    Combo->SetShowItemText(true);
    Combo->SetListBoxShowItemTitles(true);
    Combo->SetListBoxItemHeight(60);
    Combo->SetDropDownCount(4);
}

void TProfileAdapters::Make(TbsSkinOfficeComboBox* AGroup, TbsSkinOfficeComboBox* AFormat,
                            const std::array<TbsSkinComboBox*, OptionComboCount>& AOptions, TProfileCombos& Combos)
{
    Group = std::make_unique<TOfficeComboAdapter>(AGroup);
    Format = std::make_unique<TOfficeComboAdapter>(AFormat);
    Combos.Group = Group.get();
    Combos.Format = Format.get();
    for (int c = 0; c < OptionComboCount; ++c) {
        Options[c] = std::make_unique<TOptionComboAdapter>(AOptions[c]);
        Combos.Options[c] = Options[c].get();
    }
}
