// ComboAdapters: the window's combo boxes as the catalogue and the profile handlers see them. The group and
// format combos behave as office combo boxes (selecting fires OnClick and OnChange every time); the option
// combos fire OnChange only when the shown text changes, and emptying them fires nothing.
#pragma once

#include "Catalogue.h"

class TComboBox;

class TOfficeComboAdapter : public IOfficeCombo {
public:
    explicit TOfficeComboAdapter(TComboBox* Combo) : FCombo(Combo) {}
    void ClearItems() override;
    void AddItem(std::string_view Caption, std::string_view Title, int ImageIndex) override;
    void RefreshAndRepaint() override;
    void SetItemIndex(int Index) override;
    int GetItemIndex() const override;
    TComboBox* Combo() const { return FCombo; }

private:
    TComboBox* FCombo;
};

class TOptionComboAdapter : public IOptionCombo {
public:
    explicit TOptionComboAdapter(TComboBox* Combo) : FCombo(Combo) {}
    void ClearItems() override;
    void AddItem(std::string_view Text) override;
    void SetItemIndex(int Index) override;
    int GetItemIndex() const override;
    std::string GetText() const override;
    void SetEnabled(bool Enabled) override;
    TComboBox* Combo() const { return FCombo; }

private:
    TComboBox* FCombo;
};
