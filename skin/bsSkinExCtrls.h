// bsSkinExCtrls: the extra skinned controls. The office-style item list and combo box: an office item has an
// optional bold title, a caption that wraps, an image, a check box, or is a group header; the list lays the
// items out in rows of fixed heights, scrolls them with a skin scroll bar made on demand and selects one by
// mouse and keys; the combo box shows the selected item with its image and title and opens the list as a
// non-activating drop-down. The hyperlink label: a windowless label that acts as a link.
#pragma once

#include <algorithm>
#include <string>

#include "bsSkinBoxCtrls.h"

class TbsSkinOfficeListBox;
class TbsSkinCustomOfficeComboBox;

// Draws a non-header item's content in place of the built-in drawing.
using TbsDrawSkinOfficeItemEvent = TMethod<void(TCanvas* Cnvs, int Index, TRect TextRct)>;

class TbsSkinOfficeItem : public TCollectionItem {
    DECLARE_CLASS(TbsSkinOfficeItem, TCollectionItem)
public:
    explicit TbsSkinOfficeItem(TCollection* Collection);
    ~TbsSkinOfficeItem() override;
    // From another office item: the fields directly (no change is reported); Data and OnClick stay.
    void Assign(TPersistent* Source) override;

    int ImageIndex() const { return FImageIndex; }
    virtual void SetImageIndex(int Value);
    const std::string& Title() const { return FTitle; }
    virtual void SetTitle(const std::string& Value);
    const std::string& Caption() const { return FCaption; }
    virtual void SetCaption(const std::string& Value);
    void* Data() const { return FData; }
    // Stores only.
    virtual void SetData(void* Value) { FData = Value; }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    bool Header() const { return FHeader; }
    virtual void SetHeader(bool Value);
    bool Checked() const { return FChecked; }
    virtual void SetChecked(bool Value);
    TNotifyEvent OnClick;

    // The item's rectangle in the list's client coordinates, scrolled; whether it shows; whether it is the
    // selected item.
    TRect ItemRect;
    bool IsVisible = false;
    bool Active = false;

private:
    // The list the item's collection belongs to (null outside one).
    TbsSkinOfficeListBox* List() const;
    void HeaderCounted(bool Counted);
    int FImageIndex = -1;
    std::string FTitle;
    std::string FCaption;
    bool FEnabled = true;
    void* FData = nullptr;
    bool FHeader = false;
    bool FChecked = false;
};

class TbsSkinOfficeItems : public TCollection {
    DECLARE_CLASS(TbsSkinOfficeItems, TCollection)
public:
    explicit TbsSkinOfficeItems(TbsSkinOfficeListBox* AListBox);
    TbsSkinOfficeItem* Items(int Index) const { return static_cast<TbsSkinOfficeItem*>(TCollection::Items(Index)); }
    TbsSkinOfficeItem* Add();
    TbsSkinOfficeItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    TbsSkinOfficeListBox* OfficeListBox;

protected:
    void Update(TCollectionItem* Item) override;
};

class TbsSkinOfficeListBox : public TbsSkinCustomControl {
    DECLARE_CLASS(TbsSkinOfficeListBox, TbsSkinCustomControl)
public:
    explicit TbsSkinOfficeListBox(TComponent* AOwner);
    ~TbsSkinOfficeListBox() override;

    // ---- properties ----
    TbsSkinOfficeItems* Items() const { return FItems; }
    void SetItems(TbsSkinOfficeItems* Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    bool ShowCheckBoxes() const { return FShowCheckBoxes; }
    void SetShowCheckBoxes(bool Value);
    bool HeaderLeftAlignment() const { return FHeaderLeftAlignment; }
    void SetHeaderLeftAlignment(bool Value);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool Value);
    bool ShowItemTitles() const { return FShowItemTitles; }
    void SetShowItemTitles(bool Value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    int HeaderHeight() const { return FHeaderHeight; }
    void SetHeaderHeight(int Value);
    const std::string& ItemSkinDataName() const { return FItemSkinDataName; }
    void SetItemSkinDataName(const std::string& Value) { FItemSkinDataName = Value; }
    const std::string& HeaderSkinDataName() const { return FHeaderSkinDataName; }
    void SetHeaderSkinDataName(const std::string& Value) { FHeaderSkinDataName = Value; }
    bool MouseMoveChangeIndex() const { return FMouseMoveChangeIndex; }
    void SetMouseMoveChangeIndex(bool Value) { FMouseMoveChangeIndex = Value; }
    int ScrollOffset() const { return FScrollOffset; }
    const TRect& ItemsRect() const { return FItemsRect; }

    // ---- operations ----
    void BeginUpdateItems();
    void EndUpdateItems();
    int CalcHeight(int AItemCount);
    int ItemAtPos(int X, int Y);
    void ScrollToItem(int Index);
    void Scroll(int AScrollOffset);
    void GetScrollInfo(int& AMin, int& AMax, int& APage, int& APosition);
    void UpdateScrollInfo();
    void ShowScrollbar();
    void HideScrollBar();
    void AdjustScrollBar();
    void CalcItemRects();
    void SetActiveItem(int Index);
    void FindUp();
    void FindDown();
    void FindPageUp();
    void FindPageDown();
    void DrawItem(int Index, TCanvas* Cnvs);
    void DrawVisibleItems(TCanvas* c);
    void DefaultDrawItem(int Index, TCanvas* Cnvs);
    void SkinDrawItem(int Index, TCanvas* Cnvs);
    void SkinDrawHeaderItem(int Index, TCanvas* Cnvs);

    // ---- the look ----
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void ChangeSkinData() override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

    TbsDrawSkinOfficeItemEvent OnDrawItem;
    TNotifyEvent OnItemClick, OnItemCheckClick;

    TbsSkinScrollBar* ScrollBar = nullptr;
    int FCheckOffset = 0;
    TColor FDisabledFontColor = TColor(0x808080);
    bool FInUpdateItems = false;
    int FMax = 0;
    int FRealMax = 0;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void SBChange(TObject* Sender);

    bool FShowCheckBoxes = false;
    bool FMouseMoveChangeIndex = false;
    bool FShowLines = false;
    bool FMouseDown = false;
    int FMouseActive = -1;
    TRect FItemsRect;
    int FScrollOffset = 0;
    TbsSkinOfficeItems* FItems;
    TCustomImageList* FImages = nullptr;
    bool FShowItemTitles = true;
    int FItemHeight = 30;
    int FHeaderHeight = 20;
    int FOldHeight = -1;
    int FItemIndex = -1;
    bool FHeaderLeftAlignment = false;
    std::string FItemSkinDataName = "listbox";
    std::string FHeaderSkinDataName = "menuheader";

private:
    friend class TbsSkinOfficeItem;
    // The items area without laying every item out (the scroll range needs only the heights).
    TRect ItemsAreaRect();
    bool Selectable(int Index) const;
    void PageWalk(int From, int To, int Step);
    // The content of a non-header item into R of K (title, check column, image or caption).
    void DrawItemContent(int Index, TCanvas* K, TRect R, TbsDataSkinCheckListBox* Check, bool Skinned,
                         bool ActiveLook, TColor CheckColor);
    int FHeaderCount = 0;
};

// The office list as the office combo box's drop-down: a non-activating popup tool window.
class TbsPopupOfficeListBox : public TbsDropDownList<TbsSkinOfficeListBox, TbsSkinCustomOfficeComboBox> {
    DECLARE_CLASS(TbsPopupOfficeListBox, TbsSkinOfficeListBox)
public:
    explicit TbsPopupOfficeListBox(TComponent* AOwner);
    void Show(TPoint Origin);
};

class TbsSkinCustomOfficeComboBox : public TbsSkinComboControl {
    DECLARE_CLASS(TbsSkinCustomOfficeComboBox, TbsSkinCustomControl)
public:
    explicit TbsSkinCustomOfficeComboBox(TComponent* AOwner);
    ~TbsSkinCustomOfficeComboBox() override;

    // ---- the list's properties ----
    TbsSkinOfficeItems* Items() const { return FListBox->Items(); }
    void SetItems(TbsSkinOfficeItems* Value) { FListBox->Items()->Assign(Value); }
    int ItemIndex() const { return FListBox->ItemIndex(); }
    void SetItemIndex(int Value);
    TCustomImageList* Images() const { return FListBox->Images(); }
    void SetImages(TCustomImageList* Value) { FListBox->SetImages(Value); }
    bool ListBoxHeaderLeftAlignment() const { return FListBox->HeaderLeftAlignment(); }
    void SetListBoxHeaderLeftAlignment(bool Value) { FListBox->SetHeaderLeftAlignment(Value); }
    TFont* ListBoxDefaultFont() const { return FListBox->DefaultFont(); }
    void SetListBoxDefaultFont(TFont* Value) { FListBox->DefaultFont()->Assign(Value); }
    bool ListBoxUseSkinFont() const { return FListBox->UseSkinFont(); }
    void SetListBoxUseSkinFont(bool Value) { FListBox->SetUseSkinFont(Value); }
    bool ListBoxShowItemTitles() const { return FListBox->ShowItemTitles(); }
    void SetListBoxShowItemTitles(bool Value) { FListBox->SetShowItemTitles(Value); }
    const std::string& ListBoxSkinDataName() const { return FListBox->SkinDataName(); }
    void SetListBoxSkinDataName(const std::string& Value);
    bool ListBoxShowLines() const { return FListBox->ShowLines(); }
    void SetListBoxShowLines(bool Value) { FListBox->SetShowLines(Value); }
    int ListBoxItemHeight() const { return FListBox->ItemHeight(); }
    void SetListBoxItemHeight(int Value) { FListBox->SetItemHeight(Value); }
    int ListBoxHeaderHeight() const { return FListBox->HeaderHeight(); }
    void SetListBoxHeaderHeight(int Value) { FListBox->SetHeaderHeight(Value); }

    // ---- own properties ----
    bool ShowItemTitle() const { return FShowItemTitle; }
    void SetShowItemTitle(bool Value);
    bool ShowItemImage() const { return FShowItemImage; }
    void SetShowItemImage(bool Value);
    bool ShowItemText() const { return FShowItemText; }
    void SetShowItemText(bool Value);
    void SetDropDownCount(int Value);
    void SetToolButtonStyle(bool Value);
    void SetDefaultColor(TColor Value);
    int ListBoxHeight() const { return FListBoxHeight; }
    void SetListBoxHeight(int Value) { FListBoxHeight = Value; }

    // ---- operations ----
    void BeginUpdateItems() { FListBox->BeginUpdateItems(); }
    void EndUpdateItems() { FListBox->EndUpdateItems(); }
    bool IsPopupVisible() const override { return FListBox && FListBox->Visible(); }
    bool CanCancelDropDown() { return IsPopupVisible() && !FMouseIn; }
    void DropDown() override;
    void CloseUp(bool Accept) override;
    virtual void Change();
    void PaintSkinTo(TCanvas* C, int X, int Y, const std::string& AText);
    void SelectUp(bool AChange);
    void SelectDown(bool AChange);
    void SelectPageUp(bool AChange);
    void SelectPageDown(bool AChange);

    // ---- the look ----
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void ChangeSkinData() override;
    void DefaultFontChanged() override;
    void Dispatch(TMessage& Message) override;

    TbsDrawSkinOfficeItemEvent OnDrawItem;
    TNotifyEvent OnChange, OnClick, OnCloseUp, OnDropDown;

    TbsPopupOfficeListBox* FListBox = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

    TWinControl* ListWindow() const override { return FListBox; }
    void TrackListMouse();
    int ShownIndex();
    // The item content shared by the item drawings (the title only where asked for).
    void DrawItemContent(TCanvas* K, int Idx, TRect T, bool WithTitle, const std::string* AText);
    void DefaultDrawItem(TCanvas* C, int Idx);
    void SkinDrawItem(TCanvas* C, TBitmap* Face, int Idx);
    void DrawDefaultToolButton(TBitmap* B, const std::string* AText);
    void DrawSkinToolButton(TBitmap* B, const std::string* AText);

    bool FShowItemTitle = true;
    bool FShowItemImage = true;
    bool FShowItemText = true;
    int FListBoxHeight = 0;
    // The list's entry name, given back when the combo is skinned again after an unskinned time.
    std::string FListSkinDataName = "listbox";
};

class TbsSkinOfficeComboBox : public TbsSkinCustomOfficeComboBox {
    DECLARE_CLASS(TbsSkinOfficeComboBox, TbsSkinCustomOfficeComboBox)
public:
    using TbsSkinCustomOfficeComboBox::TbsSkinCustomOfficeComboBox;
};

// ---------------------------------------------------------------------------------------------------------
// Hyperlink label

// A windowless label that acts as a link: underlined text that changes colour (or glows) under the pointer,
// a hand cursor, and a click that opens its URL with the desktop. Font and colours come from the skin's
// "stdlabel" entry or from its own defaults.
class TbsSkinLinkLabel : public TCustomLabel, public TbsSkinChangeClient, public TbsLabelEntry {
    DECLARE_CLASS(TbsSkinLinkLabel, TCustomLabel)
public:
    explicit TbsSkinLinkLabel(TComponent* AOwner);
    ~TbsSkinLinkLabel() override;

    // While hovered the text glows instead of changing colour; it always sits GlowSize pixels lower.
    bool GlowEffect() const { return FGlowEffect; }
    void SetGlowEffect(bool Value) { FGlowEffect = Value; }
    int GlowSize() const { return FGlowSize; }
    // Kept within 0 .. bsMaxGlowSize.
    void SetGlowSize(int Value) { FGlowSize = std::clamp(Value, 0, bsMaxGlowSize); }
    void SetSkinData(TbsSkinData* Value);
    TColor DefaultActiveFontColor() const { return FDefaultActiveFontColor; }
    void SetDefaultActiveFontColor(TColor Value) { FDefaultActiveFontColor = Value; }
    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& Value) { FURL = Value; }
    bool UseUnderLine() const { return FUseUnderLine; }
    void SetUseUnderLine(bool Value);
    bool MouseIn() const { return FMouseIn; }

    // The "stdlabel" entry's font and colours, as read last.
    std::string FontName;
    TFontStyles FontStyle;
    int FontHeight = 0;
    TColor FontColor = 0;
    TColor ActiveFontColor = 0;

    void ChangeSkinData();
    void GetSkinData();
    // OnClick, then the URL opened by the desktop (when there is one).
    void Click() override;
    void DoDrawText(TRect& Rect, UINT Flags) override;

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;

private:
    bool FGlowEffect = false;
    int FGlowSize = 7;
    bool FMouseIn = false;
    TColor FDefaultActiveFontColor = 0xFF0000;
    std::string FURL;
    bool FUseUnderLine = true;
};
