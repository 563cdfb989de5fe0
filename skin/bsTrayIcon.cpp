// The notification-area icon component.
#include "bsTrayIcon.h"

#include <algorithm>
#include <memory>

#include "ExtCtrls.h"
#include "Forms.h"
#include "Icon.h"
#include "ImgList.h"
#include "Menus.h"
#include "SysUtils.h"

namespace {

// The callback record's flags between calls: message, icon and tip.
constexpr UINT BaseFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
// The capacities of the tip, balloon text and balloon title, in characters.
constexpr int TipCapacity = 127, InfoCapacity = 255, InfoTitleCapacity = 63;

// At most Count code points of S (a cut never splits a character).
std::string CutCodePoints(const std::string& S, int Count) { return S.substr(0, Utf8ByteOffset(S, Count)); }

// Reads the keys at the moment of the call, since the icon's callback brings no key state along. A
// negative result means the top bit is set, that is, the key is down.
TShiftState KeyShift()
{
    TShiftState s = 0;
    if (GetAsyncKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetAsyncKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    if (GetAsyncKeyState(VK_MENU) < 0)
        s |= ssAlt;
    return s;
}

bool Designing(const TComponent* C) { return (C->ComponentState() & csDesigning) != 0; }

} // namespace

TbsTrayIcon::TbsTrayIcon(TComponent* AOwner) : TComponent(AOwner)
{
    SetInsertNoticesMatter(false); // Notification acts on removals only
    // The shell broadcasts this registered message when it creates the taskbar anew. All icons are
    // lost then, and AppHook adds ours again.
    FTaskbarCreated = RegisterWindowMessage("TaskbarCreated");
    FIcon = new TIcon;
    // A hidden window of our own receives the icon's callbacks. Its handle and uID together
    // identify the icon to the shell, so both must stay the same from adding to deleting.
    IconData.hWnd = AllocateHWnd(TWndMethod(this, &TbsTrayIcon::IconWndProc));
    IconData.uID = 1;
    IconData.uFlags = BaseFlags;
    IconData.uCallbackMessage = TRAYMSG_CALLBACK;
    FWindowHandle = HWND(GetWindowLongPtr(IconData.hWnd, GWLP_HWNDPARENT));
    // Both timers have no owner, so the destructor has to free them.
    AnimateTimer = new TTimer(nullptr);
    AnimateTimer->SetEnabled(false);
    AnimateTimer->SetInterval(FAnimateTimerInterval);
    AnimateTimer->SetOnTimer(TNotifyEvent(this, &TbsTrayIcon::AnimateTimerTick));
    ClickTimer = new TTimer(nullptr);
    ClickTimer->SetEnabled(false);
    // A single click is held back for one double-click time, until it is clear that no second
    // click follows.
    ClickTimer->SetInterval(GetDoubleClickTime());
    ClickTimer->SetOnTimer(TNotifyEvent(this, &TbsTrayIcon::ClickTimerTick));
    if (!Designing(this)) {
        // The constructor runs the base's UseApplicationIcon (an override is not in place yet).
        if (FIcon->Empty() && TbsTrayIcon::UseApplicationIcon() && Application && Application->Icon() &&
            !Application->Icon()->Empty())
            FIcon->Assign(Application->Icon());
        HookWindows();
    }
}

TbsTrayIcon::~TbsTrayIcon()
{
    // The icon goes first: deleting it still needs the window handle and FIcon, which are released
    // further down.
    SetIconVisible(false);
    // Takes down an icon shown as a design-time preview, which the call above does not remove.
    SetDesignPreview(false);
    // Hooks go by their own tokens: whatever hooked the windows after us stays in place.
    if (FAppHook)
        RemoveWindowHook(FAppHook);
    if (FOwnerHook)
        RemoveWindowHook(FOwnerHook);
    FAppHook = FOwnerHook = 0;
    AnimateTimer->Free();
    ClickTimer->Free();
    AnimateTimer = ClickTimer = nullptr;
    DeallocateHWnd(IconData.hWnd);
    IconData.hWnd = 0;
    delete FIcon;
    FIcon = nullptr;
}

TWinControl* TbsTrayIcon::OwnerControl() const { return dynamic_cast<TWinControl*>(Owner()); }

void TbsTrayIcon::HookWindows()
{
    // The application's hook only watches and passes each message on. The owner's hook gets next
    // itself, because it must choose whether to act before or after the window.
    if (Application && Application->Handle())
        FAppHook = PushWindowHook(Application->Handle(), [this](TMessage& m, const TWindowHookNext& next) {
            AppHook(m);
            next(m);
        });
    if (TWinControl* owner = OwnerControl()) {
        // The handle is kept for later use. It can outlive the window, so most uses check it with
        // IsWindow first.
        FOwnerWnd = owner->Handle();
        FOwnerHook = PushWindowHook(FOwnerWnd, [this](TMessage& m, const TWindowHookNext& next) { OwnerHook(m, next); });
    }
}

void TbsTrayIcon::AppHook(TMessage& Message)
{
    if (Message.Msg == WM_SIZE && Message.WParam == SIZE_MINIMIZED && FMinimizeToTray)
        DoMinimizeToTray();
    else if (Message.Msg == WM_WINDOWPOSCHANGED && SettingMDIForm) {
        // Waits for the main form to exist and then acts once: until there is one, the flag stays
        // set and the next position change tries again.
        if (Application->MainForm()) {
            if (Application->MainForm()->FormStyle() == fsMDIForm && FMinimizedOnStart)
                ShowWindow(Application->Handle(), SW_HIDE);
            SettingMDIForm = false;
        }
    } else if (Message.Msg == FTaskbarCreated && FTaskbarCreated != 0 && FIconVisible)
        AddIcon();
}

void TbsTrayIcon::OwnerHook(TMessage& Message, const TWindowHookNext& Next)
{
    if (Message.Msg == WM_ACTIVATE && (LOWORD(Message.WParam) == WA_ACTIVE || LOWORD(Message.WParam) == WA_CLICKACTIVE)) {
        // The focus goes back to the screen's active control (lost to the tray menu's foreground switch).
        // It runs once the form has taken its activation, and only while the form is still the active,
        // shown window: focusing earlier would activate it again from inside its own activation.
        const HWND from = HWND(Message.LParam);
        // Handling the activation may free this component, so the guard is created before the
        // message is passed on and asked before any member is read.
        TComponentGuard alive(this);
        Next(Message);
        if (!alive.Alive() || !FOwnerWnd || GetActiveWindow() != FOwnerWnd || IsIconic(FOwnerWnd))
            return;
        TWinControl* active = Screen ? Screen->ActiveControl() : nullptr;
        if (!active)
            return;
        TWinControl* parent = active->Parent() ? active->Parent() : active;
        // Nothing is done when the activation came from the control's own parent or the control
        // has the focus already. HandleAllocated() is asked first, since reading Handle() would
        // create a missing window.
        if ((!parent->HandleAllocated() || from != parent->Handle()) && active->CanFocus() &&
            (!active->HandleAllocated() || GetFocus() != active->Handle()))
            active->SetFocus();
        return;
    }
    // WParam 1 means the window is being shown, and LParam 0 that a ShowWindow call caused it. The
    // application window may still be hidden from going to the tray, so it is restored before the
    // owner comes to the front.
    if (Message.Msg == WM_SHOWWINDOW && Message.WParam == 1 && Message.LParam == 0) {
        if (Application && Application->Handle()) {
            ShowWindow(Application->Handle(), SW_RESTORE);
            SetForegroundWindow(Application->Handle());
        }
        if (FOwnerWnd && IsWindow(FOwnerWnd))
            SetForegroundWindow(FOwnerWnd);
    }
    Next(Message);
}

void TbsTrayIcon::Loaded()
{
    TComponent::Loaded();
    // Starting minimized needs the icon as the way back, so it is forced visible whatever was
    // stored, and the main form is kept from showing.
    if (OwnerControl() && FMinimizedOnStart && !Designing(this)) {
        FIconVisible = true;
        FMinimizeToTray = true;
        if (Application) {
            Application->SetShowMainForm(false);
            if (Application->Handle())
                ShowWindow(Application->Handle(), SW_HIDE);
        }
    }
    ModifyIcon();
    // Applies the stored value now that all properties are loaded, so the icon is added with its
    // final picture and hint.
    SetIconVisible(FIconVisible);
}

void TbsTrayIcon::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The list and the menu belong to others. Dropping the pointer on removal keeps later calls
    // from using a freed object.
    if (Operation != opRemove)
        return;
    if (AComponent == FIconList)
        FIconList = nullptr;
    if (AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

// ---- properties ----

void TbsTrayIcon::SetIcon(TIcon* Value)
{
    FIcon->Assign(Value);
    ModifyIcon();
}

// FIconVisible is not written here; AddIcon and DeleteIcon do that, except during a design
// preview.
void TbsTrayIcon::SetIconVisible(bool Value)
{
    if (Value)
        AddIcon();
    else
        DeleteIcon();
}

void TbsTrayIcon::SetHint(const std::string& Value)
{
    FHint = Value;
    ModifyIcon();
}

void TbsTrayIcon::SetShowHint(bool Value)
{
    FShowHint = Value;
    ModifyIcon();
}

void TbsTrayIcon::SetPopupMenu(TPopupMenu* Value)
{
    if (FPopupMenu == Value)
        return;
    // The notification request moves with the pointer: the old menu is released before the new one
    // is registered. The early return above keeps the same menu from being handled twice.
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (FPopupMenu)
        FPopupMenu->FreeNotification(this);
}

void TbsTrayIcon::SetIconList(TCustomImageList* Value)
{
    if (FIconList != Value) {
        if (FIconList)
            FIconList->RemoveFreeNotification(this);
        FIconList = Value;
        if (FIconList)
            FIconList->FreeNotification(this);
    }
    // Runs for the same list too, so assigning a list again starts from its first icon. Without a
    // list the index is 0 and the current icon stays.
    SetIconIndex(0);
}

void TbsTrayIcon::SetIconIndex(int Value)
{
    if (FIconList) {
        // Capped at the last icon (an empty list gives -1); a negative index names no icon.
        FIconIndex = std::max(-1, std::min(Value, FIconList->Count() - 1));
        // For -1 the picture in FIcon is left alone and the shell simply gets it again.
        if (FIconIndex >= 0)
            FIconList->GetIcon(FIconIndex, FIcon);
    } else
        FIconIndex = 0;
    ModifyIcon();
}

void TbsTrayIcon::SetCycleIcons(bool Value)
{
    FCycleIcons = Value;
    // Cycling starts from the first icon, set before the timer runs. Switching it off leaves the
    // icon reached last.
    if (Value)
        SetIconIndex(0);
    AnimateTimer->SetEnabled(Value);
}

void TbsTrayIcon::SetAnimateTimerInterval(unsigned Value)
{
    FAnimateTimerInterval = Value;
    AnimateTimer->SetInterval(Value);
}

void TbsTrayIcon::SetDesignPreview(bool Value)
{
    FDesignPreview = Value;
    if (!Designing(this))
        return;
    // While this flag is set, AddIcon and DeleteIcon reach the shell even at design time and leave
    // FIconVisible alone, so a preview does not alter the stored property.
    SettingPreview = true;
    SetIconVisible(Value);
    SettingPreview = false;
}

// ---- the tray service ----

bool TbsTrayIcon::PrepareIconData()
{
    // At design time nothing is sent unless a preview is on or is just being switched. The second
    // test is needed for switching off, when FDesignPreview is already false.
    if (Designing(this) && !SettingPreview && !FDesignPreview)
        return false;
    // Handle and tip are filled in before every message, so a change to FIcon or FHint takes
    // effect with the next Notify.
    IconData.hIcon = FIcon->Empty() ? HICON(0) : FIcon->Handle();
    IconData.szTip = !FHint.empty() && FShowHint ? CutCodePoints(FHint, TipCapacity) : std::string();
    return true;
}

// The shell is not called when the data is refused, and the result is then false.
bool TbsTrayIcon::Notify(DWORD Message) { return PrepareIconData() && TrayIcons().Notify(Message, IconData) != FALSE; }

bool TbsTrayIcon::AddIcon()
{
    // Records the wish and not the outcome: if the shell refuses the icon, the flag stays true and
    // AppHook adds it when the taskbar is created.
    if (!SettingPreview)
        FIconVisible = true;
    if (Designing(this) && !SettingPreview)
        return false;
    return Notify(NIM_ADD);
}

bool TbsTrayIcon::DeleteIcon()
{
    if (!SettingPreview)
        FIconVisible = false;
    // At design time the property changes, but the shell is left alone.
    if (Designing(this) && !SettingPreview)
        return false;
    return Notify(NIM_DELETE);
}

bool TbsTrayIcon::ModifyIcon() { return Notify(NIM_MODIFY); }

bool TbsTrayIcon::ShowBalloonHint(const std::string& Title, const std::string& Text, TbsBalloonHintIcon IconType)
{
    static const DWORD flags[] = {NIIF_NONE, NIIF_INFO, NIIF_WARNING, NIIF_ERROR};
    // Takes down a balloon that is still showing before the new one is sent.
    HideBalloonHint();
    IconData.uFlags |= NIF_INFO;
    IconData.szInfo = CutCodePoints(Text, InfoCapacity);
    IconData.szInfoTitle = CutCodePoints(Title, InfoTitleCapacity);
    // The table follows the order of the enum; the clamp keeps a value outside it from reading
    // past the four entries.
    IconData.dwInfoFlags = flags[std::clamp(int(IconType), 0, 3)];
    const bool result = ModifyIcon();
    // The balloon part is dropped again after sending. Otherwise each later change of icon or hint
    // would send the same balloon text once more.
    IconData.uFlags = BaseFlags;
    return result;
}

bool TbsTrayIcon::HideBalloonHint()
{
    IconData.uFlags |= NIF_INFO;
    // An empty text is how the shell is told to remove the current balloon.
    IconData.szInfo.clear();
    return ModifyIcon();
}

bool TbsTrayIcon::BitmapToIcon(TBitmap* Bitmap, TIcon* Icon, TColor MaskColor)
{
    if (!Bitmap || !Icon || Bitmap->Empty())
        return false;
    // The list is released through Free() on every way out, including the early return below.
    std::unique_ptr<TImageList, void (*)(TImageList*)> list(new TImageList(nullptr), [](TImageList* l) { l->Free(); });
    list->SetWidth(16);
    list->SetHeight(16);
    // The mask colour becomes the transparent part. A bitmap wider than 16 may give several
    // images, of which the first is used.
    if (list->AddMasked(Bitmap, MaskColor) < 0 || list->Count() == 0)
        return false;
    list->GetIcon(0, Icon);
    return !Icon->Empty();
}

// ---- the main form ----

void TbsTrayIcon::HideMainForm()
{
    if (!OwnerControl() || !Application || !Application->MainForm())
        return;
    TForm* main = Application->MainForm();
    main->SetVisible(false);
    if (Application->Handle())
        ShowWindow(Application->Handle(), SW_HIDE);
    main->SetTag(bsTrayMarker);
}

void TbsTrayIcon::ShowMainForm()
{
    if (!OwnerControl() || !Application || !Application->MainForm())
        return;
    TForm* main = Application->MainForm();
    // The application window comes back before the form, undoing HideMainForm in the opposite
    // order.
    if (Application->Handle())
        ShowWindow(Application->Handle(), SW_RESTORE);
    main->SetVisible(true);
    if (main->WindowState() == wsMinimized)
        main->SetWindowState(wsNormal);
    main->SetTag(bsTrayMarker);
    // Posted and not sent, so it is handled after this call has returned to the message loop.
    PostMessage(main->Handle(), SKINMSG_TRAY_RESTORE, 0, 0);
}

void TbsTrayIcon::DoMinimizeToTray()
{
    // Hiding the form can run handlers that free this component, so the icon is touched only if it
    // is still alive.
    TComponentGuard alive(this);
    HideMainForm();
    if (alive.Alive())
        SetIconVisible(true);
}

// ---- events ----

void TbsTrayIcon::DoClick()
{
    if (OnClick)
        OnClick(this);
}

void TbsTrayIcon::DoDblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TbsTrayIcon::DoCycle()
{
    if (!OnCycle)
        return;
    // Gives the handler the index that follows, wrapping at the end: with four icons 2 leads to 3,
    // and 3 to 0. Without a list it is 0.
    const int next = FIconList && FIconIndex < FIconList->Count() - 1 ? FIconIndex + 1 : 0;
    OnCycle(this, next);
}

void TbsTrayIcon::DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TbsTrayIcon::DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TbsTrayIcon::DoMouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

// ---- the notification window ----

void TbsTrayIcon::IconWndProc(TMessage& Message)
{
    if (Message.Msg == TRAYMSG_CALLBACK) {
        Message.Result = 0;
        // A disabled icon still swallows its callbacks, but no event or menu follows.
        if (FEnabled)
            HandleIconMessage(Message.LParam);
        return;
    }
    switch (Message.Msg) {
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case WM_QUIT:
    case WM_USERCHANGED:
    case WM_NCDESTROY:
        // These are answered here and not passed to DefWindowProc, so WM_CLOSE does not destroy
        // the window. For WM_QUERYENDSESSION the 1 agrees to the end of the session.
        Message.Result = 1;
        return;
    default:
        Message.Result = DefWindowProc(IconData.hWnd, Message.Msg, Message.WParam, Message.LParam);
    }
}

void TbsTrayIcon::HandleIconMessage(LPARAM Event)
{
    // Every handler may free the component: nothing of it is touched after one unless it is still alive.
    TComponentGuard alive(this);
    const TShiftState shift = KeyShift();
    TPoint p{0, 0};
    GetCursorPos(&p);
    switch (UINT(Event)) {
    case WM_MOUSEMOVE:
        DoMouseMove(shift, p.X, p.Y);
        break;
    case WM_LBUTTONDOWN:
        // Started before the handler runs, so the waiting time counts from the press itself.
        ClickTimer->SetEnabled(true);
        DoMouseDown(mbLeft, shift | ssLeft, p.X, p.Y);
        if (!alive.Alive())
            return;
        FClickStart = true;
        if (FPopupByLeftButton)
            PopupAtCursor();
        break;
    case WM_LBUTTONUP:
        if (FClickStart) {
            FClickReady = true;
            // A release while the timer runs leaves the click to ClickTimerTick; after a longer
            // press the timer has expired and the click is raised here. With a double-click time
            // of 500 ms, a press of 200 ms clicks at the tick, one of 700 ms at its release.
            if (!ClickTimer->Enabled()) {
                FClickStart = FClickReady = false;
                DoClick();
                if (!alive.Alive())
                    return;
            }
        }
        // A double click brings a second release with no WM_LBUTTONDOWN before it. With the flag
        // cleared, that release raises no further click.
        FClickStart = false;
        DoMouseUp(mbLeft, shift | ssLeft, p.X, p.Y);
        break;
    case WM_LBUTTONDBLCLK: {
        // Withdraws the single click waiting from the first release; IsDblClick tells the pending
        // tick that the pair has been dealt with.
        FClickReady = false;
        IsDblClick = true;
        DoDblClick();
        if (!alive.Alive())
            return;
        // A double click also runs the menu's default item, looked up at the top level only. This
        // is left out when the left button opens the menu, as the first press has done so already.
        if (FPopupMenu && FPopupMenu->AutoPopup() && !FPopupByLeftButton) {
            TMenuItem* items = FPopupMenu->Items();
            for (int i = 0; items && i < items->Count(); ++i)
                if (items->Items(i)->Default()) {
                    items->Items(i)->Click();
                    break;
                }
        }
        break;
    }
    case WM_RBUTTONDOWN:
        DoMouseDown(mbRight, shift | ssRight, p.X, p.Y);
        if (alive.Alive())
            PopupAtCursor();
        break;
    case WM_RBUTTONUP:
        DoMouseUp(mbRight, shift | ssRight, p.X, p.Y);
        break;
    case WM_MBUTTONDOWN:
        DoMouseDown(mbMiddle, shift | ssMiddle, p.X, p.Y);
        break;
    case WM_MBUTTONUP:
        DoMouseUp(mbMiddle, shift | ssMiddle, p.X, p.Y);
        break;
    case NIN_BALLOONUSERCLICK:
        if (OnBalloonHintClick)
            OnBalloonHintClick(this);
        break;
    default:
        break; // other notifications of the icon are not ours
    }
}

void TbsTrayIcon::ClickTimerTick(TObject*)
{
    // Makes the timer fire once per press. The result is worked out before IsDblClick is reset for
    // the next one.
    ClickTimer->SetEnabled(false);
    const bool click = !IsDblClick && FClickReady;
    IsDblClick = false;
    if (click) {
        FClickReady = false;
        // Last statement on purpose: the handler may free the component, and no member is read
        // after it.
        DoClick();
    }
}

void TbsTrayIcon::AnimateTimerTick(TObject*)
{
    if (!FIconList)
        return;
    // Loads the current picture before the handler runs; the index is checked because the list may
    // have become shorter since the last tick.
    if (FIconIndex >= 0 && FIconIndex < FIconList->Count())
        FIconList->GetIcon(FIconIndex, FIcon);
    TComponentGuard alive(this);
    DoCycle();
    // The handler may have freed the component or taken the list away, so both are checked again.
    if (!alive.Alive() || !FIconList)
        return;
    ModifyIcon();
    // The index is read after OnCycle, so a change made by the handler counts. The last icon is
    // followed by 0.
    SetIconIndex(FIconIndex < FIconList->Count() - 1 ? FIconIndex + 1 : 0);
}

void TbsTrayIcon::PopupAtCursor()
{
    if (!FPopupMenu || !FPopupMenu->AutoPopup())
        return;
    // The position is taken before pending messages are processed, so the menu opens where the
    // click was even if the mouse moves on.
    TPoint p;
    if (!GetCursorPos(&p))
        return;
    TComponentGuard alive(this);
    if (Application)
        Application->ProcessMessages();
    // Pending messages may have freed the component or its menu.
    if (!alive.Alive() || !FPopupMenu)
        return;
    // A menu of the notification area closes on a click elsewhere only if its program is in the
    // foreground. Our window takes it first, then the owner when it still exists.
    SetForegroundWindow(IconData.hWnd);
    if (FOwnerWnd && IsWindow(FOwnerWnd))
        SetForegroundWindow(FOwnerWnd);
    // Menu and owner handle are held in locals, because an item chosen in Popup may free this
    // component.
    TPopupMenu* menu = FPopupMenu;
    menu->SetPopupComponent(this);
    const HWND owner = FOwnerWnd;
    menu->Popup(p.X, p.Y);
    // An empty message after the menu makes the owner's queue turn over once, the usual companion
    // of the foreground switch above.
    if (owner && IsWindow(owner))
        PostMessage(owner, WM_NULL, 0, 0);
}
