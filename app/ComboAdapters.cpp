// ComboAdapters: the catalogue's combo interfaces over the window's combo boxes.
#include "ComboAdapters.h"

#include "StdCtrls.h"

void TOfficeComboAdapter::ClearItems() { FCombo->Items()->Clear(); }

void TOfficeComboAdapter::AddItem(std::string_view Caption, std::string_view, int)
{
    FCombo->Items()->Add(std::string(Caption));
}

void TOfficeComboAdapter::RefreshAndRepaint() { FCombo->Invalidate(); }

void TOfficeComboAdapter::SetItemIndex(int Index)
{
    FCombo->SetItemIndex(Index);
    FCombo->OnClick(FCombo);
    FCombo->OnChange(FCombo);
}

int TOfficeComboAdapter::GetItemIndex() const { return FCombo->ItemIndex(); }

// The shown text stays.
void TOptionComboAdapter::ClearItems() { FCombo->Items()->Clear(); }

void TOptionComboAdapter::AddItem(std::string_view Text) { FCombo->Items()->Add(std::string(Text)); }

void TOptionComboAdapter::SetItemIndex(int Index)
{
    const std::string before = FCombo->Text();
    FCombo->SetItemIndex(Index);
    if (FCombo->Text() != before) FCombo->OnChange(FCombo);
}

int TOptionComboAdapter::GetItemIndex() const { return FCombo->ItemIndex(); }

std::string TOptionComboAdapter::GetText() const { return FCombo->Text(); }

void TOptionComboAdapter::SetEnabled(bool Enabled) { FCombo->SetEnabled(Enabled); }
