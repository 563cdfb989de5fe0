// ComboAdapters: the window's skinned combo boxes as the catalogue and the profile handlers see them. The
// group and format combos are office combo boxes (selecting fires OnClick and OnChange every time); the
// option combos fire OnChange only when the shown text changes, and emptying them fires nothing.
#pragma once

#include <array>
#include <memory>

#include "Catalogue.h"
#include "Profile.h"

class TbsSkinOfficeComboBox;
class TbsSkinComboBox;
class TCustomImageList;

class TOfficeComboAdapter : public IOfficeCombo {
public:
    explicit TOfficeComboAdapter(TbsSkinOfficeComboBox* Combo) : FCombo(Combo) {}
    void ClearItems() override;
    void AddItem(std::string_view Caption, std::string_view Title, int ImageIndex) override;
    void RefreshAndRepaint() override;
    void BeginItemUpdate() override;
    void EndItemUpdate() override;
    void SetItemIndex(int Index) override;
    int GetItemIndex() const override;
    TbsSkinOfficeComboBox* Combo() const { return FCombo; }

private:
    TbsSkinOfficeComboBox* FCombo;
};

class TOptionComboAdapter : public IOptionCombo {
public:
    explicit TOptionComboAdapter(TbsSkinComboBox* Combo) : FCombo(Combo) {}
    void ClearItems() override;
    bool ClearItemsUnless(std::span<const std::string_view> Items) override;
    void AddItem(std::string_view Text) override;
    void SetItemIndex(int Index) override;
    int GetItemIndex() const override;
    std::string GetText() const override;
    void SetEnabled(bool Enabled) override;
    TbsSkinComboBox* Combo() const { return FCombo; }

private:
    TbsSkinComboBox* FCombo;
};

// The look of a device group combo: pictures from Images (by GroupCode), no titles in its list, a list of
// 130 pixels with four rows of 50, and the catalogue's groups as its items.
void SetUpGroupCombo(TbsSkinOfficeComboBox* Combo, TCustomImageList* Images, const TCatalogueVariant& Variant);
// The look of a format combo: pictures from Images, titles, pictures and texts shown, four rows of 60.
void SetUpFormatCombo(TbsSkinOfficeComboBox* Combo, TCustomImageList* Images);

// The adapters of one window's profile combos.
struct TProfileAdapters {
    std::unique_ptr<TOfficeComboAdapter> Group, Format;
    std::array<std::unique_ptr<TOptionComboAdapter>, OptionComboCount> Options;
    // Makes the adapters (the options in TOptionCombo order) and names them in Combos.
    void Make(TbsSkinOfficeComboBox* AGroup, TbsSkinOfficeComboBox* AFormat,
              const std::array<TbsSkinComboBox*, OptionComboCount>& AOptions, TProfileCombos& Combos);
};
