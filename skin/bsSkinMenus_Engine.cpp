// The menu engine of a form: opens an item tree as a cascade of levels, opens and closes submenus, runs a
// chosen command after the whole menu has closed and tells the control that opened the menu and the form.
// Handlers it runs (commands, the opener's messages, OnMenuClose) may free the menu, the opener, the form
// or the engine itself: the engine keeps its references through free notifications and checks itself
// after each of them; closed levels go at the end of the current message.
#include <algorithm>

#include "bsReference.h"
#include "bsSkinMenus.h"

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

TComponent* FindSkinFormComponent(TComponent* AComponent)
{
    if (!AComponent)
        return nullptr;
    for (int i = 0; i < AComponent->ComponentCount(); ++i)
        if (AComponent->Components(i)->InheritsFrom("TbsSkinForm"))
            return AComponent->Components(i);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Creation and references

TbsSkinMenu::TbsSkinMenu(TComponent* AOwner, TCustomForm* AForm)
    : TComponent(AOwner), DefaultMenuItemFont(new TFont), FForm(AForm)
{
    SetInsertNoticesMatter(false); // Notification acts on removals only
    DefaultMenuItemFont->SetName("Tahoma");
    DefaultMenuItemFont->SetHeight(13);
    DefaultMenuItemFont->SetStyle(TFontStyles());
    WaitTimer = new TTimer(this);
    WaitTimer->SetEnabled(false);
    WaitTimer->SetInterval(500);
    WaitTimer->SetOnTimer(TNotifyEvent(this, &TbsSkinMenu::WaitTimerProc));
    if (AForm)
        AForm->FreeNotification(this);
    GetPrimaryMonitorRect(true, WorkArea);
}

TbsSkinMenu::~TbsSkinMenu()
{
    // An open menu closes with its notifications (the levels are owned and go with the engine).
    CloseToLevel(0);
    delete DefaultMenuItemFont;
}

void TbsSkinMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FPopupCtrl)
        FPopupCtrl = nullptr;
    if (AComponent == FDCtrl)
        FDCtrl = nullptr;
    if (AComponent == FForm)
        FForm = nullptr;
    if (AComponent == SkinData) {
        // The levels draw from the skin's entries: they cannot outlive it.
        SkinData = nullptr;
        if (FVisible)
            Hide();
    }
    auto it = std::find_if(FPopupList.begin(), FPopupList.end(),
                           [AComponent](TbsSkinPopupWindow* W) { return static_cast<TComponent*>(W) == AComponent; });
    if (it != FPopupList.end()) {
        if (WItem && WItem->Parent == *it)
            StopWait();
        FPopupList.erase(it);
    }
}

void TbsSkinMenu::SetPopupCtrl(TControl* Value)
{
    if (FPopupCtrl == Value)
        return;
    if (FPopupCtrl && FPopupCtrl != FDCtrl)
        FPopupCtrl->RemoveFreeNotification(this);
    FPopupCtrl = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TbsSkinMenu::SetDCtrl(TControl* Value)
{
    if (FDCtrl == Value)
        return;
    if (FDCtrl && FDCtrl != FPopupCtrl)
        FDCtrl->RemoveFreeNotification(this);
    FDCtrl = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TbsSkinMenu::SetSkinData(TbsSkinData* Value)
{
    if (SkinData == Value)
        return;
    SetReference(this, SkinData, Value);
}

void TbsSkinMenu::StopWait()
{
    WaitTimer->SetEnabled(false);
    WItem = nullptr;
}

void TbsSkinMenu::Tell(TControl* Control, UINT Msg)
{
    if (!Control)
        return;
    if (auto* w = dynamic_cast<TWinControl*>(Control); w && w->HandleAllocated())
        SendMessage(w->Handle(), Msg, 0, 0);
    else
        Control->Perform(Msg, 0, 0);
}

int TbsSkinMenu::LevelIndex(const TbsSkinPopupWindow* Window) const
{
    auto it = std::find(FPopupList.begin(), FPopupList.end(), Window);
    return it == FPopupList.end() ? -1 : int(it - FPopupList.begin());
}

// ---------------------------------------------------------------------------------------------------------
// Opening

void TbsSkinMenu::Popup(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R,
                        TMenuItem* AItem, bool PopupUp, const TNotifyEvent& AOnMenuClose)
{
    Open(APopupCtrl, ASkinData, StartIndex, R, AItem, nullptr, false, PopupUp, AOnMenuClose);
}

void TbsSkinMenu::Popup2(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R,
                         TMenuItem* AItem, TMenuItem* AItem2, bool PopupUp, const TNotifyEvent& AOnMenuClose)
{
    Open(APopupCtrl, ASkinData, StartIndex, R, AItem, AItem2, true, PopupUp, AOnMenuClose);
}

void TbsSkinMenu::Open(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R,
                       TMenuItem* AItem, TMenuItem* AItem2, bool Two, bool PopupUp, const TNotifyEvent& AOnMenuClose)
{
    TComponentGuard self(this), ctrl(APopupCtrl), item(AItem), item2(AItem2), data(ASkinData);
    FFirst = !FVisible;
    // A menu replacing an open one: the open one closes first (its opener and OnMenuClose are told).
    if (!FPopupList.empty() || FVisible) {
        CloseToLevel(0);
        if (!self.Alive())
            return;
    }
    SetPopupCtrl(ctrl.Alive() ? APopupCtrl : nullptr);
    if (FForm && FForm->HandleAllocated())
        GetWindowMonitorRect(FForm->Handle(), true, WorkArea);
    else
        GetPrimaryMonitorRect(true, WorkArea);
    SetSkinData(data.Alive() ? ASkinData : nullptr);
    if (AOnMenuClose.Assigned())
        OnMenuClose = AOnMenuClose;
    if (!item.Alive())
        AItem = nullptr;
    if (!item2.Alive())
        AItem2 = nullptr;
    StartIndex = std::max(StartIndex, 0);
    const int count = AItem ? AItem->Count() + (Two && AItem2 ? AItem2->Count() : 0) : 0;
    FShownItem = AItem;
    FShownItem2 = Two ? AItem2 : nullptr;
    FShownRect = R;
    if (!AItem || AItem->Count() == 0 || StartIndex >= count) {
        // Nothing to show: the menu closes at once, so the opener is released and the form leaves its
        // menu mode (its key filter would otherwise eat every key).
        FFirst = false;
        Hide();
        return;
    }
    FVisible = true;
    OpenAnyLevel(R, AItem, AItem2, Two, StartIndex, false, PopupUp);
    if (self.Alive())
        FFirst = false;
}

void TbsSkinMenu::OpenLevel(const TRect& R, TMenuItem* Item, int StartIndex, bool PopupByItem, bool PopupUp)
{
    OpenAnyLevel(R, Item, nullptr, false, StartIndex, PopupByItem, PopupUp);
}

void TbsSkinMenu::OpenLevel2(const TRect& R, TMenuItem* Item, TMenuItem* Item2, int StartIndex, bool PopupByItem,
                             bool PopupUp)
{
    OpenAnyLevel(R, Item, Item2, true, StartIndex, PopupByItem, PopupUp);
}

void TbsSkinMenu::OpenAnyLevel(const TRect& R, TMenuItem* Item, TMenuItem* Item2, bool Two, int StartIndex,
                               bool PopupByItem, bool PopupUp)
{
    if (!Item)
        return;
    auto* w = new TbsSkinPopupWindow(this, this, SkinData && !SkinData->Empty ? SkinData->PopupWindow : nullptr);
    FPopupList.push_back(w);
    if (Two)
        w->Show2(R, Item, Item2, StartIndex, PopupByItem, PopupUp);
    else
        w->Show(R, Item, StartIndex, PopupByItem, PopupUp);
}

// ---------------------------------------------------------------------------------------------------------
// Rows hovered and chosen

void TbsSkinMenu::ActivateItem(TbsSkinPopupWindow* Window, TbsSkinMenuItem* Item, bool AClick, bool AKeyboard)
{
    const int l = LevelIndex(Window);
    if (l < 0 || !Item)
        return;
    TMenuItem* mi = Item->MenuItem;
    const bool sub = mi->Count() > 0;
    if (!AClick) {
        if (sub && AKeyboard)
            return;   // the keyboard opens submenus with Right or Enter only
        StopWait();
        if (l + 1 < LevelCount())
            CloseToLevel(l + 1);
        if (sub) {
            WItem = Item;
            WaitTimer->SetEnabled(true);
        }
        return;
    }
    TComponentGuard self(this), item(mi);
    if (!sub) {
        // The command runs after the whole menu has closed.
        StopWait();
        Hide();
        if (!self.Alive() || !item.Alive())
            return;
        if (TMenu* menu = mi->GetParentMenu())
            menu->DispatchCommand(mi->Command());
        if (!self.Alive() || !FDCtrl)
            return;
        TControl* c = FDCtrl;
        SetDCtrl(nullptr);
        Tell(c, SKINMSG_MENU_COMMAND_DONE);
        return;
    }
    // A row with sub-items: its OnClick first, then its submenu beside it.
    TComponentGuard window(Window);
    if (TMenu* menu = mi->GetParentMenu())
        menu->DispatchCommand(mi->Command());
    if (!self.Alive() || !window.Alive() || !item.Alive() || LevelIndex(Window) < 0 || Window->IndexOfRow(Item) < 0)
        return;
    StopWait();
    Item->Down = true;
    TRect anchor = Item->ObjectRect;
    anchor.Left += Window->Left();
    anchor.Right += Window->Left();
    anchor.Top += Window->Top();
    anchor.Bottom += Window->Top();
    OpenLevel(anchor, mi, 0, true, false);
}

void TbsSkinMenu::WaitTimerProc(TObject*)
{
    TComponentGuard self(this);
    if (WItem)
        ActivateItem(WItem->Parent, WItem, true, false);
    if (self.Alive())
        WaitTimer->SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------------------
// Closing

void TbsSkinMenu::CloseToLevel(int ALevel)
{
    ALevel = std::max(ALevel, 0);
    while (int(FPopupList.size()) > ALevel) {
        TbsSkinPopupWindow* w = FPopupList.back();
        FPopupList.pop_back();
        if (WItem && WItem->Parent == w)
            StopWait();
        // The level may be the one whose handler is running: it goes at the end of the message.
        w->Hide();
        w->ReleaseLater();
    }
    if (ALevel != 0)
        return;
    FVisible = false;
    FShownItem = FShownItem2 = nullptr;
    StopWait();
    SetDCtrl(FPopupCtrl);
    TComponentGuard self(this);
    if (TControl* c = FPopupCtrl) {
        SetPopupCtrl(nullptr);
        Tell(c, SKINMSG_MENU_CLOSED);
        if (!self.Alive())
            return;
    }
    if (OnMenuClose.Assigned()) {
        TNotifyEvent e = OnMenuClose;
        OnMenuClose = nullptr;
        e(this);
    }
}

void TbsSkinMenu::Hide()
{
    TComponentGuard self(this);
    CloseToLevel(0);
    if (!self.Alive())
        return;
    StopWait();
    if (FForm && FForm->HandleAllocated())
        SendMessage(FForm->Handle(), SKINMSG_MENU_CLOSED, 0, 0);
}
