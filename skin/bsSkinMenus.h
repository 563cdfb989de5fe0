// bsSkinMenus: the skinned menus of a form (the cascade of popup levels, the popup menu that shows itself
// through its form's frame). This unit holds what the form frame relies on of them: a
// menu engine that records what it is asked to open and tells the form when it closes, a popup menu that
// finds its form's engine; the tray icon is bsTrayIcon's. The menu windows themselves are drawn by the menu
// unit's levels. The hint the frame shows over its objects is bsSkinHint's.
#pragma once

#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "bsSkinHint.h"
#include "bsTrayIcon.h"

class TbsSkinData;
class TbsSkinForm;

// True for the messages that close an open skin menu: WM_MOVE, WM_SIZE, WM_ACTIVATE, WM_KILLFOCUS,
// WM_CANCELMODE, WM_MOUSEACTIVATE, WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN, WM_LBUTTONDOWN,
// WM_RBUTTONDOWN, WM_MBUTTONDOWN and WM_PARENTNOTIFY.
bool IsMenuCancelMessage(UINT Msg);

// The cascade of skinned popup levels of one form. Each Popup replaces what is open; Hide closes every
// level and tells the form and the control that opened the menu (SKINMSG_MENU_CLOSED).
class TbsSkinMenu : public TObject {
    DECLARE_CLASS(TbsSkinMenu, TObject)
public:
    TbsSkinMenu(TComponent* AOwner, TCustomForm* AForm);
    ~TbsSkinMenu() override;
    TbsSkinMenu(const TbsSkinMenu&) = delete;
    TbsSkinMenu& operator=(const TbsSkinMenu&) = delete;

    // Opens the items of AItem from StartIndex on below the screen rectangle R (above it with PopupUp);
    // with no item to show nothing opens and Visible stays as it was.
    void Popup(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R, TMenuItem* AItem,
               bool PopupUp);
    // The same for the items of AItem followed by those of AItem2.
    void Popup2(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R, TMenuItem* AItem,
                TMenuItem* AItem2, bool PopupUp);
    // Closes every open level and sends SKINMSG_MENU_CLOSED to the form, then to the opening control.
    void Hide();
    bool Visible() const { return FVisible; }
    TCustomForm* Form() const { return FForm; }

    // What the last Popup opened: the item lists shown (the second for Popup2, else null), the rectangle
    // and direction, the skin data, and how many menus were opened so far.
    TMenuItem* ShownItem() const { return FShownItem; }
    TMenuItem* ShownItem2() const { return FShownItem2; }
    int ShownStartIndex() const { return FShownStartIndex; }
    const TRect& ShownRect() const { return FShownRect; }
    bool ShownUp() const { return FShownUp; }
    TbsSkinData* ShownSkinData() const { return FShownSkinData; }
    int PopupCount() const { return FPopupCount; }

    // Options the form component copies in.
    bool UseSkinFont = true;
    bool UseSkinSize = true;
    int DefaultMenuItemHeight = 20;
    TFont* DefaultMenuItemFont;
    bool AlphaBlend = false;
    int AlphaBlendValue = 200;
    bool AlphaBlendAnimation = false;
    int MaxMenuItemsInWindow = 0;

    // A menu level is open.
    bool FVisible = false;
    // The open levels, deepest last (empty while nothing is open).
    std::vector<TObject*> FPopupList;

private:
    void Open(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R, TMenuItem* AItem,
              TMenuItem* AItem2, bool PopupUp);
    static void Tell(TControl* Control, UINT Msg);

    TComponent* FOwner;
    TCustomForm* FForm;
    TControl* FPopupCtrl = nullptr;
    TMenuItem* FShownItem = nullptr;
    TMenuItem* FShownItem2 = nullptr;
    int FShownStartIndex = 0;
    TRect FShownRect;
    bool FShownUp = false;
    TbsSkinData* FShownSkinData = nullptr;
    int FPopupCount = 0;
};

// A popup menu that shows itself as a skin menu through the frame of its form.
class TbsSkinPopupMenu : public TPopupMenu {
    DECLARE_CLASS(TbsSkinPopupMenu, TPopupMenu)
public:
    explicit TbsSkinPopupMenu(TComponent* AOwner);
    ~TbsSkinPopupMenu() override;

    void Popup(int X, int Y) override;
    // Raises OnPopup, finds the frame that shows the menu (its own form's, the ComponentForm's, or that of
    // the form owning it or its owner) and opens the items below R (above with APopupUp) through that
    // frame's skin menu; nothing without a frame.
    void PopupFromRect(const TRect& R, bool APopupUp);

    // The form whose frame shows the menu (written by the owner).
    TCustomForm* ComponentForm = nullptr;
    // The skin data the menu draws with; taken from the frame when unset.
    TbsSkinData* SkinData() const { return FSkinData; }
    void SetSkinData(TbsSkinData* Value);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TbsSkinForm* FindSkinForm() const;
    TbsSkinData* FSkinData = nullptr;
};

