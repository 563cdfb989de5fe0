// The skin menus as the form frame sees them: the engine that records what it opens and reports when it
// closes, the popup menu that opens through its form's frame.
#include "bsSkinMenus.h"

#include "bsSkinData.h"
#include "bsSkinForm.h"

// Tracks which item lists a form's menu engine has open and routes popup menus to that engine. A
// popup menu fires its event, finds the skin form component, settles its skin data, closes a menu
// still open there and hands its items to the form. The engine's two popup calls share one opening
// routine that records the lists, start index and rectangle; hiding clears the lists and tells the
// form, then the opener. The message test is a plain lookup with no state.
bool IsMenuCancelMessage(UINT Msg)
{
    switch (Msg) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
    case WM_MOUSEACTIVATE:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_PARENTNOTIFY: return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinMenu

TbsSkinMenu::TbsSkinMenu(TComponent* AOwner, TCustomForm* AForm)
    : DefaultMenuItemFont(new TFont), FOwner(AOwner), FForm(AForm)
{
}

TbsSkinMenu::~TbsSkinMenu() { delete DefaultMenuItemFont; }

void TbsSkinMenu::Open(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R,
                       TMenuItem* AItem, TMenuItem* AItem2, bool PopupUp)
{
    if (FVisible)
        Hide();
    FPopupCtrl = APopupCtrl;
    const int count = (AItem ? AItem->Count() : 0) + (AItem2 ? AItem2->Count() : 0);
    // StartIndex runs over both lists together: with 3 and 2 items, 4 is accepted and 5 returns.
    // FVisible then stays false, and a menu open before has already been hidden.
    if (!AItem || AItem->Count() == 0 || StartIndex >= count)
        return;
    FShownItem = AItem;
    FShownItem2 = AItem2;
    FShownStartIndex = StartIndex;
    FShownRect = R;
    FShownUp = PopupUp;
    FShownSkinData = ASkinData;
    ++FPopupCount;
    FVisible = true;
}

void TbsSkinMenu::Popup(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R,
                        TMenuItem* AItem, bool PopupUp)
{
    Open(APopupCtrl, ASkinData, StartIndex, R, AItem, nullptr, PopupUp);
}

void TbsSkinMenu::Popup2(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R,
                         TMenuItem* AItem, TMenuItem* AItem2, bool PopupUp)
{
    Open(APopupCtrl, ASkinData, StartIndex, R, AItem, AItem2, PopupUp);
}

void TbsSkinMenu::Tell(TControl* Control, UINT Msg)
{
    if (!Control)
        return;
    // SendMessage needs a window, so a control without an allocated handle gets the message
    // through Perform, which creates none.
    if (auto* w = dynamic_cast<TWinControl*>(Control); w && w->HandleAllocated())
        SendMessage(w->Handle(), Msg, 0, 0);
    else
        Control->Perform(Msg, 0, 0);
}

void TbsSkinMenu::Hide()
{
    FVisible = false;
    FPopupList.clear();
    FShownItem = FShownItem2 = nullptr;
    // The opener is kept in a local and the state cleared before telling anyone, because the
    // messages are handled synchronously and a handler may already open the next menu.
    TControl* ctrl = FPopupCtrl;
    FPopupCtrl = nullptr;
    Tell(FForm, SKINMSG_MENU_CLOSED);
    Tell(ctrl, SKINMSG_MENU_CLOSED);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinPopupMenu

TbsSkinPopupMenu::TbsSkinPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}

TbsSkinPopupMenu::~TbsSkinPopupMenu() { SetSkinData(nullptr); }

void TbsSkinPopupMenu::SetSkinData(TbsSkinData* Value)
{
    if (FSkinData == Value)
        return;
    if (FSkinData)
        FSkinData->RemoveFreeNotification(this);
    FSkinData = Value;
    // The free notification lets Notification null the pointer when the skin data is destroyed
    // first.
    if (Value)
        Value->FreeNotification(this);
}

void TbsSkinPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TPopupMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSkinData)
        FSkinData = nullptr;
}

TbsSkinForm* TbsSkinPopupMenu::FindSkinForm() const
{
    if (TbsSkinForm* f = GetSkinFormComponent(ComponentForm))
        return f;
    // The form that owns the menu, or owns its owner.
    TComponent* o = Owner();
    if (o && !dynamic_cast<TCustomForm*>(o))
        o = o->Owner();
    TCustomForm* form = dynamic_cast<TCustomForm*>(o);
    // An MDI child uses the main form's skin component, not its own.
    if (form && form->FormStyle() == fsMDIChild && Application)
        return GetSkinFormComponent(Application->MainForm());
    return GetSkinFormComponent(form);
}

void TbsSkinPopupMenu::Popup(int X, int Y) { PopupFromRect(TRect{X, Y, X, Y}, false); }

void TbsSkinPopupMenu::PopupFromRect(const TRect& R, bool APopupUp)
{
    // Fires before the lookup, so a handler can still change the items or skin data, and it runs
    // even when no skin form is found.
    OnPopup(this);
    TbsSkinForm* f = FindSkinForm();
    if (!f)
        return;
    // Skin data adopted here stays set for later popups.
    if (!FSkinData)
        SetSkinData(f->MenusSkinData() ? f->MenusSkinData() : f->SkinData());
    if (f->SkinMenu->Visible())
        f->SkinMenuClose();
    f->ShowSkinMenu(f->SkinMenu, FSkinData, R, Items(), APopupUp);
    FPopupPoint = TPoint{R.Left, R.Top};
}

