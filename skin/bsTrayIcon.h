// bsTrayIcon: the application's icon in the notification area. TbsTrayIcon adds, changes and removes the
// icon through the tray service, reports presses, releases, clicks, double clicks and motion on it as
// events, opens a popup menu at the cursor, cycles through the icons of an image list, shows balloon hints,
// and hides the main form into the tray and back. At run time it hooks the application's window (minimize
// into the tray, the notification area re-created) and its owner form's window.
#pragma once

#include <string>

#include "Controls.h"
#include "TrayIcon.h"
#include "bsSkinData.h"

class TIcon;
class TBitmap;
class TCustomImageList;
class TPopupMenu;
class TTimer;

enum TbsBalloonHintIcon { bsbitNone, bsbitInfo, bsbitWarning, bsbitError };

using TbsCycleEvent = TMethod<void(TObject* Sender, int NextIndex)>;

// The callback message of the icon (the main form gets SKINMSG_TRAY_RESTORE when it comes back).
constexpr UINT TRAYMSG_CALLBACK = WM_USER + 1024;
// The marker a form shown or hidden by the tray icon carries in its Tag.
constexpr intptr_t bsTrayMarker = -10000;

class TbsTrayIcon : public TComponent {
    DECLARE_CLASS(TbsTrayIcon, TComponent)
public:
    explicit TbsTrayIcon(TComponent* AOwner);
    ~TbsTrayIcon() override;

    // Properties.
    TIcon* Icon() const { return FIcon; }
    void SetIcon(TIcon* Value);
    bool IconVisible() const { return FIconVisible; }
    void SetIconVisible(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    bool PopupByLeftButton() const { return FPopupByLeftButton; }
    void SetPopupByLeftButton(bool Value) { FPopupByLeftButton = Value; }
    bool MinimizedOnStart() const { return FMinimizedOnStart; }
    void SetMinimizedOnStart(bool Value) { FMinimizedOnStart = Value; }
    bool MinimizeToTray() const { return FMinimizeToTray; }
    void SetMinimizeToTray(bool Value) { FMinimizeToTray = Value; }
    TCustomImageList* IconList() const { return FIconList; }
    void SetIconList(TCustomImageList* Value);
    int IconIndex() const { return FIconIndex; }
    void SetIconIndex(int Value);
    bool CycleIcons() const { return FCycleIcons; }
    void SetCycleIcons(bool Value);
    unsigned AnimateTimerInterval() const { return FAnimateTimerInterval; }
    void SetAnimateTimerInterval(unsigned Value);
    bool DesignPreview() const { return FDesignPreview; }
    void SetDesignPreview(bool Value);
    // The notification window (the icon's messages arrive there) and its parent.
    HWND Handle() const { return IconData.hWnd; }
    HWND WindowHandle() const { return FWindowHandle; }

    TNotifyEvent OnBalloonHintClick;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TbsCycleEvent OnCycle;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Each answers whether the tray service took the call.
    virtual bool UseApplicationIcon() { return true; }
    virtual bool AddIcon();
    virtual bool DeleteIcon();
    virtual bool ModifyIcon();
    bool Refresh() { return ModifyIcon(); }
    // Hides the main form (and the application window) into the tray, and brings it back.
    void ShowMainForm();
    void HideMainForm();
    bool ShowBalloonHint(const std::string& Title, const std::string& Text, TbsBalloonHintIcon IconType);
    bool HideBalloonHint();
    // Makes Icon from Bitmap (16 x 16, MaskColor transparent); false when the bitmap gives no image.
    bool BitmapToIcon(TBitmap* Bitmap, TIcon* Icon, TColor MaskColor);

    // The record handed to the tray service (its icon and tip are refreshed before every call).
    NOTIFYICONDATA IconData;
    // A click waits for the double-click time (tests look at the timer).
    TTimer* ClickTimerForTest() const { return ClickTimer; }
    TTimer* AnimateTimerForTest() const { return AnimateTimer; }

protected:
    virtual void DoClick();
    virtual void DoDblClick();
    virtual void DoCycle();
    virtual void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseMove(TShiftState Shift, int X, int Y);
    virtual void DoMinimizeToTray();
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void IconWndProc(TMessage& Message);
    void HandleIconMessage(LPARAM Event);
    void ClickTimerTick(TObject* Sender);
    void AnimateTimerTick(TObject* Sender);
    void PopupAtCursor();
    bool PrepareIconData();
    bool Notify(DWORD Message);
    void HookWindows();
    void AppHook(TMessage& Message);
    void OwnerHook(TMessage& Message, const TWindowHookNext& Next);
    // The owner when it is a windowed control.
    TWinControl* OwnerControl() const;

    bool FEnabled = true;
    TIcon* FIcon = nullptr;
    bool FIconVisible = true;
    std::string FHint;
    bool FShowHint = true;
    TPopupMenu* FPopupMenu = nullptr;
    bool FPopupByLeftButton = false;
    bool FMinimizedOnStart = false;
    bool FMinimizeToTray = true;
    bool FClickStart = false;
    bool FClickReady = false;
    TTimer* AnimateTimer = nullptr;
    TTimer* ClickTimer = nullptr;
    bool IsDblClick = false;
    int FIconIndex = 0;
    bool FDesignPreview = false;
    bool SettingPreview = false;
    bool SettingMDIForm = true;
    TCustomImageList* FIconList = nullptr;
    bool FCycleIcons = false;
    unsigned FAnimateTimerInterval = 0;
    HWND FWindowHandle = 0;
    UINT FTaskbarCreated = 0;
    THookToken FAppHook = 0;
    THookToken FOwnerHook = 0;
    HWND FOwnerWnd = 0;
};
