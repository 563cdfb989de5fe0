// The menus of the frame: the system menu rebuilt for each showing, the tray menu and the tray commands,
// the form's short-cut handler, the application message filter while a skin menu is open, and opening
// and closing the form's skin menus.
#include "bsReference.h"
#include "bsSkinForm.h"
#include "bsSkinForm_MenuBar.h"

namespace {

// The six items of the default system menu: name, resource key, fixed caption.
struct TSysItem {
    // Doubles as the component name of the created item and as the lookup key: SysMenuItemClick
    // and UpdateUserSystemMenu recognise standard items by this name alone.
    const char* Name;
    // Looked up through ResString, with Caption passed along as the fixed text.
    const char* Key;
    const char* Caption;
};
constexpr TSysItem SysMinItem{"BSF_MINITEM", "MI_MINCAPTION", "Mi&nimize"};
constexpr TSysItem SysMaxItem{"BSF_MAXITEM", "MI_MAXCAPTION", "Ma&ximize"};
constexpr TSysItem SysRestoreItem{"BSF_RESTORE", "MI_RESTORECAPTION", "&Restore"};
constexpr TSysItem SysRollUpItem{"BSF_ROLLUP", "MI_ROLLUPCAPTION", "Ro&llUp"};
constexpr TSysItem SysMinToTrayItem{"BSF_MINTOTRAY", "MI_MINTOTRAYCAPTION", "Minimize to &Tray"};
constexpr TSysItem SysCloseItem{"BSF_CLOSE", "MI_CLOSECAPTION", "&Close"};
// Lookup table for SysItemNamed. Its order does not set the menu order, but an item left out of it
// would not be found by name.
constexpr const TSysItem* SysItems[] = {&SysMinItem,    &SysMaxItem,       &SysRestoreItem,
                                        &SysRollUpItem, &SysMinToTrayItem, &SysCloseItem};

// Exact, case-sensitive match; nullptr tells the caller that the item is not one of the standard
// ones.
const TSysItem* SysItemNamed(const std::string& Name)
{
    for (const TSysItem* i : SysItems)
        if (Name == i->Name)
            return i;
    return nullptr;
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// The system menu

TMenuItem* TbsSkinForm::NewSystemMenuItem(TComponent* AOwner, const std::string& AName)
{
    // AName must be a name from SysItems, because def is dereferenced without a null check.
    const TSysItem* def = SysItemNamed(AName);
    auto* item = new TMenuItem(AOwner);
    item->SetName(AName);
    item->SetCaption(ResString(def->Key, def->Caption));
    // An MDI child shows Ctrl+F4 on its Close item, any other form Alt+F4.
    if (AName == SysCloseItem.Name)
        item->SetShortCut(IsMDIChild() ? ShortCut(VK_F4, ssCtrl) : ShortCut(VK_F4, ssAlt));
    // All standard items share this one handler, which tells them apart by name, so renaming an
    // item afterwards would disconnect it from its command.
    item->OnClick = TNotifyEvent(this, &TbsSkinForm::SysMenuItemClick);
    return item;
}

void TbsSkinForm::SysMenuItemClick(TObject* Sender)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    const std::string& n = item->Name();
    if (n == SysMinItem.Name) {
        if (FAlwaysMinimizeToTray)
            MinimizeToTray();
        else
            SetWindowState(wsMinimized);
    } else if (n == SysMaxItem.Name)
        SetWindowState(wsMaximized);
    else if (n == SysRestoreItem.Name) {
        // Restore undoes a roll-up first, when MaxRollUpState is set or when a rolled-up form has
        // FWindowStateInit at wsNormal. In the other cases, such as a minimized form that is not
        // rolled up, it sets the normal window state.
        if (MaxRollUpState || (FRollUpState && FWindowStateInit == wsNormal))
            SetRollUpState(false);
        else
            SetWindowState(wsNormal);
    } else if (n == SysRollUpItem.Name)
        SetRollUpState(true);
    else if (n == SysMinToTrayItem.Name)
        MinimizeToTray();
    else if (n == SysCloseItem.Name)
        FForm->Close();
}

// Empties FSysMenu and refills it from the present window state and border icons. A normal window
// that is not rolled up, with all the icons set, gets Minimize, Maximize, RollUp, Minimize to
// Tray, a separator and Close.
void TbsSkinForm::CreateDefaultSystemMenu()
{
    TMenuItem* items = FSysMenu->Items();
    while (items->Count() > 0) {
        // The pointer is fetched before Delete takes the item out of the list, since Free still
        // needs it. Removing from the end leaves the other indexes unchanged.
        TMenuItem* last = items->Items(items->Count() - 1);
        items->Delete(items->Count() - 1);
        last->Free();
    }
    auto add = [&](const TSysItem& I) { items->Add(NewSystemMenuItem(FSysMenu, I.Name)); };
    if (FWindowState != wsMinimized && (FBorderIcons & biMinimize))
        add(SysMinItem);
    if (FWindowState != wsMaximized && (FBorderIcons & biMaximize))
        add(SysMaxItem);
    // A rolled-up form gets Restore even in the wsNormal state, because that item is also the way
    // to unroll it.
    if (FWindowState != wsNormal || FRollUpState)
        add(SysRestoreItem);
    if (!IsMaximizedMDIChild() && !FRollUpState && FWindowState != wsMinimized && (FBorderIcons & biRollUp))
        add(SysRollUpItem);
    if (FBorderIcons & biMinimizeToTray)
        add(SysMinToTrayItem);
    // The separator is added only when something stands above it, so a menu holding just Close has
    // no line.
    if (items->Count() > 0) {
        auto* line = new TMenuItem(FSysMenu);
        line->SetCaption("-");
        items->Add(line);
    }
    add(SysCloseItem);
}

// Merges the standard items into the user's own system menu. Those of the previous showing are
// removed by name and fresh ones built for the present state, so the user's items stay and nothing
// piles up between calls. Does nothing unless FUseDefaultSysMenu is set and a menu is assigned.
void TbsSkinForm::UpdateUserSystemMenu()
{
    if (!FUseDefaultSysMenu || !FSystemMenu)
        return;
    TMenuItem* items = FSystemMenu->Items();
    // Each removal shifts the indexes and ends the inner loop, so the scan starts again from 0
    // until a full pass finds no standard item.
    for (bool found = true; found;) {
        found = false;
        for (int i = 0; i < items->Count(); ++i)
            if (SysItemNamed(items->Items(i)->Name())) {
                TMenuItem* it = items->Items(i);
                items->Delete(i);
                it->Free();
                found = true;
                break;
            }
    }
    // New items belong to the owner of the user's menu, or to the menu itself when it has no
    // owner.
    TComponent* owner = FSystemMenu->Owner() ? FSystemMenu->Owner() : FSystemMenu;
    // Each item goes in at index 0 and pushes the earlier ones down, so the calls below run from
    // the bottom of the block to its top. A rolled-up normal window with all icons set ends up
    // with Minimize, Restore, Maximize, Minimize to Tray, then the user's items.
    auto insert = [&](const TSysItem& I) { items->Insert(0, NewSystemMenuItem(owner, I.Name)); };
    if (FBorderIcons & biMinimizeToTray)
        insert(SysMinToTrayItem);
    if (!IsMaximizedMDIChild() && !FRollUpState && FWindowState != wsMinimized && (FBorderIcons & biRollUp))
        insert(SysRollUpItem);
    if (FWindowState != wsMaximized && (FBorderIcons & biMaximize))
        insert(SysMaxItem);
    if (FWindowState != wsNormal || FRollUpState)
        insert(SysRestoreItem);
    if (FWindowState != wsMinimized && (FBorderIcons & biMinimize))
        insert(SysMinItem);
    // Close is appended rather than inserted, which keeps it below the user's items.
    items->Add(NewSystemMenuItem(owner, SysCloseItem.Name));
}

// The standard items are freed and rebuilt on each call that uses them, so item pointers kept from
// an earlier call must not be used again. A user menu takes precedence over the default one.
TMenuItem* TbsSkinForm::GetSystemMenuItems()
{
    if (FSystemMenu) {
        UpdateUserSystemMenu();
        return FSystemMenu->Items();
    }
    CreateDefaultSystemMenu();
    return FSysMenu->Items();
}

// Chooses the skin menu and skin data that show a popup. An MDI child borrows both from the main
// form's skin component; if there is none, the result is false and the output arguments are left
// unchanged. The menu's own skin data is preferred to the form's general skin data.
bool TbsSkinForm::MenuTarget(TbsSkinMenu*& Menu, TbsSkinData*& Data)
{
    TbsSkinForm* owner = this;
    if (IsMDIChild()) {
        owner = Application ? GetSkinFormComponent(Application->MainForm()) : nullptr;
        if (!owner)
            return false;
    }
    Menu = owner->SkinMenu;
    Data = owner->MenusSkinData() ? owner->MenusSkinData() : owner->SkinData();
    return true;
}

void TbsSkinForm::PopupSystemMenuFromRect(const TRect& R)
{
    TMenuItem* items = GetSystemMenuItems();
    TbsSkinMenu* menu = nullptr;
    TbsSkinData* data = nullptr;
    if (!MenuTarget(menu, data))
        return;
    ShowSkinMenu(menu, data, R, items, false);
}

// A point is passed as an empty rectangle with both corners at X, Y.
void TbsSkinForm::PopupSystemMenuAt(int X, int Y) { PopupSystemMenuFromRect(TRect{X, Y, X, Y}); }

// Opens the menu at the first enabled system menu button, which can be an animated or a standard
// button object. When there is none, nothing opens.
void TbsSkinForm::ShowSystemMenuUnderButton()
{
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsActiveSkinObject* o = Objects(i);
        auto* a = dynamic_cast<TbsSkinAnimateObject*>(o);
        auto* s = dynamic_cast<TbsSkinStdButtonObject*>(o);
        if (!((a && a->Command == cmSysMenu) || (s && s->Command == cmSysMenu)) || !o->Enabled)
            continue;
        PopupSystemMenuFromRect(ObjectScreenRect(o->ObjectRect, false));
        return;
    }
}

void TbsSkinForm::DoPopupMenu(TPopupMenu* Menu, int X, int Y)
{
    if (!Menu)
        return;
    // Runs before Items is read, so a handler can still change the menu that is about to be shown.
    Menu->OnPopup(this);
    // An open menu is closed first so that its buttons and mode flags are reset before the new one
    // sets them again.
    if (SkinMenu->Visible())
        SkinMenuClose();
    ShowSkinMenu(SkinMenu, FSD, TRect{X, Y, X, Y}, Menu->Items(), false);
}

// Screen position of the frame's top-left corner. An MDI child's Left and Top are relative to its
// parent, so its corner is computed from the client area: with NewClRect at 4, 24 and the client
// origin at screen 104, 224, the result is 100, 200. Without a skin, the offsets are a border of 3
// and the default caption height plus 3.
TPoint TbsSkinForm::FrameScreenOrigin() const
{
    if (IsMDIChild() && FForm->HandleAllocated()) {
        TPoint p = FSkinSupport ? TPoint{-NewClRect.Left, -NewClRect.Top} : TPoint{-3, -(GetDefCaptionHeight() + 3)};
        ClientToScreen(FForm->Handle(), &p);
        return p;
    }
    return TPoint{FForm->Left(), FForm->Top()};
}

// Moves a frame rectangle to screen coordinates. With AllowBorderWindow, and the layered borders
// active and fully visible, the top border window gives the origin instead of the form; this does
// not apply to MDI children.
TRect TbsSkinForm::ObjectScreenRect(const TRect& R, bool AllowBorderWindow) const
{
    TPoint o = FrameScreenOrigin();
    if (!IsMDIChild() && AllowBorderWindow && IsLayeredBordersActive() && FullBorderVisible() && FBorderLayer->TopBorder)
        o = TPoint{FBorderLayer->TopBorder->Left(), FBorderLayer->TopBorder->Top()};
    return TRect{R.Left + o.X, R.Top + o.Y, R.Right + o.X, R.Bottom + o.Y};
}

// ---------------------------------------------------------------------------------------------------------
// Short-cuts

void TbsSkinForm::FormShortCut(TWMKey& Msg, bool& Handled)
{
    // The user's handler comes first and ends the processing by setting Handled.
    if (OnShortCut.Assigned()) {
        OnShortCut(Msg, Handled);
        if (Handled)
            return;
    }
    // Masking leaves just the three modifier keys, so the comparisons with ssAlt below are exact:
    // Alt+Shift+Space does not open the system menu.
    const TShiftState shift = KeyDataToShiftState(Msg.KeyData) & (ssShift | ssAlt | ssCtrl);
    if (shift == ssAlt && Msg.CharCode == VK_SPACE) {
        ShowSystemMenuUnderButton();
        FInShortCut = false;
        Handled = true;
        return;
    }
    // The flag may still be set from the preceding key; it is cleared so that this key is judged
    // afresh.
    if (FInShortCut) {
        FInShortCut = false;
        Handled = false;
    }
    // Tries an Alt key as an accelerator of the bar first, then the key as a short-cut of Menu.
    // ExcludeF4 keeps Alt+F4 away from the accelerator search, so it goes straight to the
    // short-cut test.
    auto tryMenu = [&](TMainMenu* Menu, bool ExcludeF4) {
        if (!Menu)
            return;
        if (shift == ssAlt && !(ExcludeF4 && Msg.CharCode == VK_F4) && BarAcceptsAccel(Msg)) {
            Handled = true;
            return;
        }
        FInShortCut = Menu->IsShortCut(Msg);
        Handled = FInShortCut;
    };
    tryMenu(BarMainMenu() ? BarMainMenu() : FMainMenu, true);
    if (!FInShortCut && BarChildMainMenu())
        tryMenu(BarChildMainMenu(), false);
    // This step can set Handled but never clears it, so an earlier acceptance stands.
    if (FSystemMenu && !FInShortCut && Msg.CharCode != 0) {
        FInShortCut = FSystemMenu->IsShortCut(Msg);
        if (FInShortCut)
            Handled = true;
    }
    if (FSkinRibbon)
        RibbonShortCut(Msg, Handled);
}

// ---------------------------------------------------------------------------------------------------------
// Tray

void TbsSkinForm::CreateTrayMenu()
{
    // Items are appended without emptying the menu, so this is meant to run once per FSysTrayMenu.
    // The Close short-cut is also fixed here, by whether the form is an MDI child at that moment.
    TMenuItem* items = FSysTrayMenu->Items();
    auto* restore = new TMenuItem(FSysTrayMenu);
    restore->SetName("TRAY_BSF_RESTORE");
    restore->SetCaption(ResString(SysRestoreItem.Key, SysRestoreItem.Caption));
    restore->OnClick = TNotifyEvent(this, &TbsSkinForm::TrayRestoreClick);
    items->Add(restore);
    auto* line = new TMenuItem(FSysTrayMenu);
    line->SetCaption("-");
    items->Add(line);
    auto* close = new TMenuItem(FSysTrayMenu);
    close->SetName("TRAY_BSF_CLOSE");
    close->SetCaption(ResString(SysCloseItem.Key, SysCloseItem.Caption));
    close->SetShortCut(IsMDIChild() ? ShortCut(VK_F4, ssCtrl) : ShortCut(VK_F4, ssAlt));
    close->OnClick = TNotifyEvent(this, &TbsSkinForm::TrayCloseClick);
    items->Add(close);
}

void TbsSkinForm::TrayRestoreClick(TObject*) { RestoreFromTray(); }
void TbsSkinForm::TrayCloseClick(TObject*) { FForm->Close(); }
void TbsSkinForm::TrayIconDblClick(TObject*) { RestoreFromTray(); }

void TbsSkinForm::MinimizeToTray()
{
    if (!FTrayIcon)
        return;
    // The flag is set before Application->Minimize so that it is already in force while the
    // application minimizes. Without a tray icon the whole call does nothing.
    FTrayIcon->SetMinimizeToTray(true);
    if (Application)
        Application->Minimize();
    OnMinimizeToTray(this);
}

void TbsSkinForm::RestoreFromTray()
{
    if (!FTrayIcon)
        return;
    // Clears the tray mode before the main form and the application are brought back. The icon is
    // hidden after that, unless FAlwaysShowInTray keeps it.
    FTrayIcon->SetMinimizeToTray(false);
    FTrayIcon->ShowMainForm();
    if (Application)
        Application->Restore();
    if (!FAlwaysShowInTray)
        FTrayIcon->SetIconVisible(false);
    OnRestoreFromTray(this);
    CheckAppLayeredBorders();
}

void TbsSkinForm::SetTrayIcon(TbsTrayIcon* Value)
{
    SetReference(this, FTrayIcon, Value);
    if (Value) {
        if (!FAlwaysShowInTray)
            Value->SetIconVisible(false);
        Value->SetMinimizeToTray(false);
        // Assigning an icon in the designer also switches on its border icon. This is skipped
        // while loading, so that the loaded BorderIcons value is not altered.
        if ((Value->ComponentState() & csDesigning) && !(Value->ComponentState() & csLoading))
            FBorderIcons |= biMinimizeToTray;
        // At run time an icon without a popup menu receives the form's tray menu. The double-click
        // handler is supplied only in that case, and only if none is assigned.
        if (!(Value->ComponentState() & csDesigning) && !Value->PopupMenu()) {
            Value->SetPopupMenu(FSysTrayMenu);
            if (!Value->OnDblClick.Assigned())
                Value->OnDblClick = TNotifyEvent(this, &TbsSkinForm::TrayIconDblClick);
        }
    } else if ((ComponentState() & csDesigning) && !(ComponentState() & csLoading))
        FBorderIcons &= TbsBorderIcons(~biMinimizeToTray);
}

// ---------------------------------------------------------------------------------------------------------
// The application message filter while a menu is open

void TbsSkinForm::InstallAppHook()
{
    // FInAppHook makes repeated calls harmless: one filter at most is registered, and its token is
    // kept for removal.
    if (FInAppHook || !Application)
        return;
    FAppHookToken = Application->AddMessageFilter([this](TMsg& Msg, bool& Handled) { return AppMessageHook(Msg, Handled); });
    FInAppHook = true;
}

void TbsSkinForm::RemoveAppHook()
{
    if (!FInAppHook)
        return;
    // The flag is cleared even when Application is already gone, so a later install can register a
    // new filter.
    FInAppHook = false;
    if (Application)
        Application->RemoveMessageFilter(FAppHookToken);
    FAppHookToken = 0;
}

TFilterChain TbsSkinForm::AppMessageHook(TMsg& Msg, bool& Handled)
{
    if (Msg.message == WM_KEYDOWN) {
        // Keys go to the open menu and never to the focused control. The key may run a command that
        // frees this form: nothing here touches it afterwards.
        TMessage key{WM_KEYDOWN, Msg.wParam, Msg.lParam, 0};
        // The key was copied above because the message is blanked here. Both this and Handled must
        // be set before the call below, after which the form may no longer exist.
        Msg.message = WM_NULL;
        Handled = true;
        SkinMenuKeyDown(key);
    } else if (Msg.message == WM_MOUSEWHEEL) {
        // The wheel is swallowed so that nothing scrolls behind the open menu.
        Msg.message = WM_NULL;
        Handled = true;
    }
    // While a menu is open no older filter sees the messages.
    return fcStop;
}

// Routes a key in a fixed order: the main form's open menu, bar accelerators, movement along the
// bar, the topmost popup, and last the closing that follows Escape. Most steps return once they
// have used the key, so moving one changes which part wins.
void TbsSkinForm::SkinMenuKeyDown(TMessage& Message)
{
    const int key = int(Message.WParam & 0xFFFF);
    if (IsMDIChild() && Application) {
        // The main form's open menu takes the keys of its children.
        TbsSkinForm* main = GetSkinFormComponent(Application->MainForm());
        if (main && main != this && (main->InMenu || main->InMainMenu || main->SkinMenu->Visible())) {
            main->SkinMenuKeyDown(Message);
            return;
        }
    }
    // An accelerator or a menu command can free this form. The guard is tested after such calls,
    // before any member is used again.
    TComponentGuard self(this);
    TbsSkinMainMenuBar* bar = FMainMenuBar;
    if (InMainMenu && bar && bar->SelectAccelItem(WORD(key)))
        return;
    if (!self.Alive())
        return;
    // Read after the accelerator search, because that call may have changed the open popups.
    TbsSkinPopupWindow* top = SkinMenu->TopLevel();
    const int levels = SkinMenu->LevelCount();
    // Escape on the bar with no menu open leaves the main menu mode altogether.
    if (key == VK_ESCAPE && InMainMenu && !InMenu) {
        ExitMainMenu();
        return;
    }
    // With at most one popup level open, Left moves along the bar; in a deeper submenu the key
    // goes on to the popup.
    if (key == VK_LEFT && InMainMenu && levels <= 1) {
        if (bar)
            bar->SelectPreviousItem();
        return;
    }
    // Right moves to the next bar item unless the selected entry has a submenu, in which case the
    // popup receives the key. With ActiveItem at -1 sub stays false, so the bar moves.
    if (key == VK_RIGHT && InMainMenu) {
        bool sub = false;
        if (top && top->ActiveItem >= 0 && top->ActiveItem < top->ItemCount())
            sub = top->Items(top->ActiveItem)->HasSubItems();
        if (levels == 0 || !sub) {
            if (bar)
                bar->SelectNextItem();
            return;
        }
    }
    if ((key == VK_RETURN || key == VK_DOWN) && InMainMenu && bar && bar->PressActiveItem())
        return;
    if (!self.Alive())
        return;
    if (SkinMenu->Visible() && top) {
        // The command behind the key may destroy the form or just the menu component, so both are
        // watched; the Escape check below needs both alive.
        TComponentGuard menu(SkinMenu);
        top->PopupKeyDown(key);
        if (!self.Alive() || !menu.Alive())
            return;
    }
    // Reached when Escape has left no popup level open. In main menu mode only the menu level is
    // closed and the bar stays active; otherwise the menu mode ends.
    if (key == VK_ESCAPE && SkinMenu->LevelCount() == 0) {
        if (InMainMenu)
            CloseMainMenuLevel();
        else if (InMenu)
            SkinMenuClose();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Opening and closing the form's skin menus

void TbsSkinForm::PopupSkinMenu(TMenu* Menu, TPoint P)
{
    if (!Menu)
        return;
    // FMSD is used when set, with the form's FSD as fallback.
    ShowSkinMenu(SkinMenu, FMSD ? FMSD : FSD, TRect{P.X, P.Y, P.X, P.Y}, Menu->Items(), false);
}

void TbsSkinForm::PopupSkinMenu1(TMenu* Menu, const TRect& R, bool PopupUp)
{
    if (!Menu)
        return;
    ShowSkinMenu(SkinMenu, FMSD ? FMSD : FSD, R, Menu->Items(), PopupUp);
}

void TbsSkinForm::ShowSkinMenu(TbsSkinMenu* Menu, TbsSkinData* Data, const TRect& R, TMenuItem* Items, bool PopupUp)
{
    // The mode and the message filter are set up before Popup, so they are in place as soon as the
    // menu appears.
    SkinMenuOpen();
    Menu->Popup(nullptr, Data, 0, R, Items, PopupUp);
    // Nothing to show (no items, or none from the start index): no menu will ever close, so the form
    // must not stay in menu mode with its message filter eating the keys.
    if (!Menu->Visible() && InMenu)
        SkinMenuClose();
}

void TbsSkinForm::SkinMenuOpen()
{
    // In main menu mode no filter is installed from here. The filter step stands before the InMenu
    // test, while OnSkinMenuOpen fires only when InMenu changes from false to true.
    if (!InMainMenu)
        InstallAppHook();
    if (InMenu)
        return;
    InMenu = true;
    OnSkinMenuOpen(this);
}

// Ends the menu mode completely: resets the object that opened the menu, removes the message
// filter, and also leaves the main menu mode if it was on.
void TbsSkinForm::SkinMenuClose()
{
    if (FMenuLayerManager->IsVisible)
        FMenuLayerManager->Hide();
    InMenu = false;
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsActiveSkinObject* o = Objects(i);
        if (auto* c = dynamic_cast<TbsSkinCaptionObject*>(o)) {
            if (c->PopupMenuQuickButton != -1) {
                // The quick button list may have become shorter while the menu was open, so the
                // stored index is checked before use; it is reset to -1 either way.
                if (c->PopupMenuQuickButton < FQuickButtons->Count()) {
                    FQuickButtons->Items(c->PopupMenuQuickButton)->Active = false;
                    FQuickButtons->Items(c->PopupMenuQuickButton)->Down = false;
                }
                c->PopupMenuQuickButton = -1;
                c->RepaintCaption();
            }
        } else if (auto* b = dynamic_cast<TbsSkinButtonObject*>(o)) {
            if (b->MenuItem && b->FDown) {
                b->SetDown(false);
                break;
            }
        } else if (auto* a = dynamic_cast<TbsSkinAnimateObject*>(o)) {
            if (a->MenuItem && a->FMenuTracking) {
                // The object is put on its last frame with Increment off and the timer started, so
                // the animation runs back from the open look to the normal one.
                a->Active = true;
                a->FFrame = a->CountFrames;
                a->FDown = false;
                a->FMenuTracking = false;
                a->Increment = false;
                AnimateTimer->SetEnabled(true);
                break;
            }
        }
    }
    RemoveAppHook();
    OnSkinMenuClose(this);
    if (InMainMenu) {
        // Cleared before the bar and the event handler run, so both already see the mode as ended.
        InMainMenu = false;
        BarLeaveMenuMode();
        OnMainMenuExit(this);
    }
}

// Closes the open menu but leaves InMainMenu and the message filter as they are, so the keys still
// drive the bar. ExitMainMenu is the full way out.
void TbsSkinForm::CloseMainMenuLevel()
{
    InMenu = false;
    if (FMainMenuBar)
        FMainMenuBar->ItemMenuClosed();
    OnSkinMenuClose(this);
}

void TbsSkinForm::ExitMainMenu()
{
    // Cleared before Hide so that code running while the menu closes does not find the main menu
    // mode still on and end it a second time.
    InMainMenu = false;
    if (SkinMenu->Visible())
        SkinMenu->Hide();
    BarLeaveMenuMode();
    RemoveAppHook();
    OnMainMenuExit(this);
}

// ---------------------------------------------------------------------------------------------------------
// The main menu bar, the MDI bars and the inactive-client overlay: the frame calls these at the places
// where they take part; the bar classes and the overlay fill them in. Without them there is nothing to do.

void TbsSkinForm::BarEnterMenuMode()
{
    if (FMainMenuBar)
        FMainMenuBar->EnterMenuMode();
}

void TbsSkinForm::BarLeaveMenuMode()
{
    if (FMainMenuBar)
        FMainMenuBar->LeaveMenuMode();
}

// False without a bar, so FormShortCut goes on to the ordinary short-cuts.
bool TbsSkinForm::BarAcceptsAccel(TWMKey& Msg)
{
    return FMainMenuBar && FMainMenuBar->SelectAccelItem(Msg.CharCode);
}

TMainMenu* TbsSkinForm::BarMainMenu() const { return FMainMenuBar ? FMainMenuBar->MainMenu() : nullptr; }

// A child's menu is reported only when the bar has a main menu of its own.
TMainMenu* TbsSkinForm::BarChildMainMenu() const
{
    return FMainMenuBar && FMainMenuBar->MainMenu() ? FMainMenuBar->GetChildMainMenu() : nullptr;
}

void TbsSkinForm::RefreshMainMenuBar()
{
    if (!FMainMenuBar)
        return;
    // The MDI child buttons are updated before the items are rebuilt, and the repaint comes last
    // to show both.
    FMainMenuBar->UpdateMDIChildButtons();
    FMainMenuBar->CreateMenu();
    FMainMenuBar->Repaint();
}
