// Menu models: items, main and popup menus, short-cuts. Nothing is drawn here: the skin draws every
// menu, and popup menus are shown by the installed presenter.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "Forms.h"

// Declares the item tree, the menus that hold it and the 16-bit short-cut format. A TMenu has one
// root TMenuItem whose sub-items are its entries; items know their parent, and only the root
// points to the menu. Whatever needs the menu, such as the image list or a change notice, is
// therefore reached by climbing to the root. A main menu adds nothing to this, while a popup menu
// adds its point, its component and the call to the presenter.
class TMenu;
class TCustomImageList;

using TShortCut = uint16_t;
// The low byte is left for the virtual-key code, so a modifier and a key combine with a plain OR:
// scAlt | 0x73 is 0x8073.
constexpr TShortCut scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

TShortCut ShortCut(WORD Key, TShiftState Shift);
std::string ShortCutToText(TShortCut ShortCut);
// Returns scNone when the text names no known key.
TShortCut TextToShortCut(const std::string& Text);

using TMenuDrawItemEvent = TMethod<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent = TMethod<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, UINT State)>;
using TMenuMeasureItemEvent = TMethod<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;

// One node of a menu: an entry, a separator or, with sub-items, a sub-menu. An item frees the
// sub-items it still holds when it is destroyed.
class TMenuItem : public TComponent {
    DECLARE_CLASS(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool v);
    uint8_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(uint8_t v);
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    const std::string& Hint() const { return FHint; }
    // Raises no Changed, so OnChange does not report a new hint.
    void SetHint(const std::string& v) { FHint = v; }
    // Made on first use; painting asks HasBitmap first and makes none.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* v);
    // An image that was made but never filled counts as none.
    bool HasBitmap() const { return FBitmap && !FBitmap->Empty(); }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    TBasicAction* Action() const;
    void SetAction(TBasicAction* v);

    TMenuItem* Items(int Index) const;
    int Count() const { return int(FItems.size()); }
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const;
    void SetMenuIndex(int v);
    UINT Command() const { return FCommand; }

    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Delete(int Index);
    void Remove(TMenuItem* Item);
    void Clear();
    TMenuItem* Find(const std::string& ACaption) const;
    int IndexOf(const TMenuItem* Item) const;
    // A caption of exactly "-" marks a separator; there is no separate flag, so setting the
    // caption can turn an entry into one or back.
    bool IsLine() const { return FCaption == "-"; }
    TMenu* GetParentMenu() const;
    TCustomImageList* GetImageList() const;
    // With the menu's AutoLineReduction: hides separators at the ends and in runs; true when it changed one.
    bool RethinkLines();
    // Both menu commands and short-cuts end here, so an override sees either.
    virtual void Click();
    // Finds the enabled, visible item (also in sub-menus) with this short-cut.
    TMenuItem* FindShortCut(TShortCut sc);
    TMenuItem* FindCommand(UINT cmd);

    TNotifyEvent OnClick;
    TMenuDrawItemEvent OnDrawItem;
    TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
    TMenuMeasureItemEvent OnMeasureItem;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Changed();
    void ActionChanged(TBasicAction* a);

private:
    friend class TMenu;
    std::string FCaption;
    TShortCut FShortCut = 0;
    bool FEnabled = true, FVisible = true, FChecked = false, FRadioItem = false, FDefault = false;
    uint8_t FGroupIndex = 0;
    std::string FHint;
    std::unique_ptr<TBitmap> FBitmap;
    int FImageIndex = -1;
    // In display order. Insert and Delete keep it in step with each sub-item's FParent, and a
    // change to one needs the other.
    std::vector<TMenuItem*> FItems;
    // Null for a root and for an item not inserted anywhere; Insert refuses an item where it is
    // set.
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;   // for the root item
    // Set once in the constructor from the running counter; no setter changes it.
    UINT FCommand = 0;
    // Exists only while an action is attached, so it also tells Click whether there is one to run.
    std::unique_ptr<TActionLink> FActionLink;
};

// Owns the root item and offers lookups by command and by key; both report whether an item of this
// menu was found.
class TMenu : public TComponent {
    DECLARE_CLASS(TMenu, TComponent)
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    TMenuItem* Items() const { return FItems; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* v);
    bool AutoLineReduction() const { return FAutoLineReduction; }
    // Only stores the choice: separators keep their state until RethinkLines runs, and turning it
    // off shows no hidden ones again.
    void SetAutoLineReduction(bool v) { FAutoLineReduction = v; }
    bool DispatchCommand(UINT Command);
    bool IsShortCut(TWMKey& Message);
    TNotifyEvent OnChange;
    // Source is not passed on: OnChange handlers get the menu as sender, whichever item changed.
    void Changed(TMenuItem* Source);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Made in the constructor and kept until the destructor, so it is valid for the menu's whole
    // life.
    TMenuItem* FItems;
    TCustomImageList* FImages = nullptr;
    bool FAutoLineReduction = true;
};

class TMainMenu : public TMenu {
    DECLARE_CLASS(TMainMenu, TMenu)
public:
    explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
};

class TPopupMenu;
// Shows a popup menu at a screen point (the skin installs one). It returns at once: the menu lives on in
// the message loop until a command or a cancelling event closes it.
using TPopupPresenter = std::function<void(TPopupMenu* Menu, int X, int Y)>;
// Replaces the presenter installed before; an empty function leaves popup menus without display.
void SetPopupPresenter(TPopupPresenter Presenter);

class TPopupMenu : public TMenu {
    DECLARE_CLASS(TPopupMenu, TMenu)
public:
    explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
    // Does not wait for a choice; a chosen item is reported later, through its command.
    virtual void Popup(int X, int Y);
    TPoint PopupPoint() const { return FPopupPoint; }
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* v);
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool v) { FAutoPopup = v; }
    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Holds -1, -1 until the first Popup and keeps the last point afterwards.
    TPoint FPopupPoint{-1, -1};
    // Set back to null by Notification when the component is destroyed.
    TComponent* FPopupComponent = nullptr;
    // Only kept here; Popup does not look at it and shows the menu either way.
    bool FAutoPopup = true;
};
