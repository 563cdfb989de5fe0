// Forms, the application, the screen and hints.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "MessageLoop.h"

class TMainMenu;
class TMenu;
class TMenuItem;
class TIcon;
class THintWindow;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = uint8_t;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

using TCloseEvent = TMethod<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TMethod<void(TObject* Sender, bool& CanClose)>;
// The key message of the short-cut path: CharCode is the virtual key, KeyData the key message's lParam.
struct TWMKey {
    UINT Msg = 0;
    WORD CharCode = 0;
    LPARAM KeyData = 0;
    LRESULT Result = 0;
};
using TShortCutEvent = TMethod<void(TWMKey& Msg, bool& Handled)>;

class TCustomForm : public TWinControl {
    DECLARE_CLASS(TCustomForm, TWinControl)
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons v);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle v);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState v);
    TIcon* Icon() const { return FIcon; }
    // The form's icon (else the application's) is what the window shows outside the program.
    void SetIcon(TIcon* v);
    // Hands the icon in effect to the window (after a change of the form's or the application's icon).
    void UpdateIcon();
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* v);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool v) { FKeyPreview = v; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* v);
    bool Active() const { return FActive; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }
    TDefaultMonitor DefaultMonitor() const { return FDefaultMonitor; }
    void SetDefaultMonitor(TDefaultMonitor v) { FDefaultMonitor = v; }
    bool Scaled() const { return FScaled; }
    void SetScaled(bool v) { FScaled = v; }
    bool Modal() const { return FModal; }
    TCanvas* Canvas() const { return FCanvas.get(); }
    // The help topic and file the form asks the application for (there is no help system: kept only).
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int v) { FHelpContext = v; }
    const std::string& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string& v) { FHelpFile = v; }

    void Show();
    void Hide();
    void Close();
    bool CloseQuery();
    void Release();
    TModalResult ShowModal();
    void SetFocus() override;
    // Moves focus within the form to Control (the CM_EXIT/CM_ENTER/CM_FOCUSCHANGED sequence).
    bool SetFocusedControl(TWinControl* Control);
    void FocusControl(TWinControl* Control);
    void DefocusControl(TWinControl* Control, bool Removing);
    virtual bool IsShortCut(TWMKey& Message);
    // Runs OnCreate (Application.CreateForm calls it once the form is built).
    void DoCreate();

    // ---- MDI ----
    // The model is small: an fsMDIForm main form has a client window, a plain child window over the
    // client area the aligned controls leave; an fsMDIChild form under such a main form is a child window
    // of it. The main form lists its children in creation order and keeps the one last activated (by a
    // press inside it, its Show or Next), telling the old one WM_NCACTIVATE 0 and the new one 1; when the
    // active child is hidden or freed, the topmost other visible child becomes active. The main form's own
    // activation and deactivation reach the active child as WM_NCACTIVATE too, so its frame shows inactive
    // while the main form is. Nothing else of system MDI is done: the children's frames, arranging and menus
    // are the caller's.
    HWND ClientHandle() const { return FClientHandle; }
    int MDIChildCount() const;
    // EListError for an index outside 0..MDIChildCount-1.
    TCustomForm* MDIChildren(int I) const;
    // All of MDIChildren at once, in their order (empty for a form that is no MDI main form).
    std::vector<TCustomForm*> MDIChildList() const;
    TCustomForm* ActiveMDIChild() const { return FActiveMDIChild; }
    // Activates the child after the active one (the first after the last).
    void Next();
    // Activates the topmost visible child other than Gone (none when there is none); the active child calls
    // it when it is hidden or freed.
    void ActivateNextMDIChild(TCustomForm* Gone);
    TMenuItem* WindowMenu() const { return FWindowMenu; }
    void SetWindowMenu(TMenuItem* v);
    // The MDI main form this form is a child of (null when it is none).
    TCustomForm* MDIParentForm() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TNotifyEvent OnHide;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;
    TShortCutEvent OnShortCut;

    void Dispatch(TMessage& Message) override;

    // Creates a form of class T with the owner, runs OnCreate and returns it.
    template <class T>
    static T* Create(TComponent* Owner)
    {
        T* f = new T(Owner);
        f->DoCreate();
        return f;
    }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void BeforeDestruction() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PaintWindow(HDC DC) override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void Activate();
    virtual void Deactivate();
    virtual void DoClose(TCloseAction& Action);
    virtual void Paint();
    void UpdateShowing() override;
    void SetWindowToMonitor();
    void CMVisibleChanged(TMessage& Message) override;
    void CMDialogKey(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    virtual void WMActivate(TMessage& Message);
    virtual void WMClose(TMessage& Message);
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void DestroyWnd() override;

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FFormStyle = fsNormal;
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TIcon* FIcon = nullptr;
    TMainMenu* FMenu = nullptr;
    bool FKeyPreview = false;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    bool FActive = false;
    TModalResult FModalResult = mrNone;
    TDefaultMonitor FDefaultMonitor = dmActiveForm;
    bool FScaled = true;
    bool FModal = false;
    bool FPositioned = false;
    bool FCreated = false;
    int FHelpContext = 0;
    std::string FHelpFile;
    std::unique_ptr<TControlCanvas> FCanvas;

private:
    void SetActiveMDIChild(TCustomForm* Child);
    void CreateMDIWindows();
    HWND FClientHandle = 0;
    TMenuItem* FWindowMenu = nullptr;
    TCustomForm* FActiveMDIChild = nullptr;
    THookToken FMDIPressHook = 0;
};

class TForm : public TCustomForm {
    DECLARE_CLASS(TForm, TCustomForm)
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// ---- hints ----

struct THintInfo {
    TControl* HintControl = nullptr;
    int HintMaxWidth = 300;
    TColor HintColor = clInfoBk;
    TRect CursorRect;
    TPoint CursorPos;
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    std::string HintStr;
    void* HintData = nullptr;
    TPoint HintPos;
};
using TShowHintEvent = TMethod<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using TMessageEvent = TMethod<void(TMsg& Msg, bool& Handled)>;
using TExceptionEvent = TMethod<void(TObject* Sender, const std::exception* E)>;
using TIdleEvent = TMethod<void(TObject* Sender, bool& Done)>;

class THintWindow : public TCustomControl {
    DECLARE_CLASS(THintWindow, TCustomControl)
public:
    explicit THintWindow(TComponent* AOwner);
    virtual void ActivateHint(TRect Rect, const std::string& AHint);
    virtual void ActivateHintData(TRect Rect, const std::string& AHint, void* AData);
    virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData = nullptr);
    virtual void ReleaseHandle();
    virtual bool IsHintMsg(const TMsg& Msg);
    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
};

using THintWindowFactory = std::function<THintWindow*(TComponent* Owner)>;

// ---- monitors and the screen ----

class TMonitor : public TObject {
    DECLARE_CLASS(TMonitor, TObject)
public:
    HMONITOR Handle() const { return FHandle; }
    int MonitorNum() const { return FNum; }
    int Left() const { return BoundsRect().Left; }
    int Top() const { return BoundsRect().Top; }
    int Width() const { return BoundsRect().Width(); }
    int Height() const { return BoundsRect().Height(); }
    TRect BoundsRect() const;
    TRect WorkareaRect() const;
    bool Primary() const;

private:
    friend class TScreen;
    HMONITOR FHandle = 0;
    int FNum = 0;
};

class TScreen : public TComponent {
    DECLARE_CLASS(TScreen, TComponent)
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    int FormCount() const { return int(FForms.size()); }
    TForm* Forms(int i) const;
    int CustomFormCount() const { return int(FForms.size()); }
    TCustomForm* CustomForms(int i) const;
    TForm* ActiveForm() const;
    TCustomForm* ActiveCustomForm() const { return FActiveForm; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    TCustomForm* FocusedForm() const { return FFocusedForm; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v);
    HCURSOR Cursors(TCursor c) const;
    int Width() const;
    int Height() const;
    TRect DesktopRect() const;
    TRect WorkAreaRect() const;
    int MonitorCount();
    TMonitor* Monitors(int i);
    TMonitor* MonitorFromWindow(HWND h, DWORD flags = MONITOR_DEFAULTTONEAREST);
    TMonitor* MonitorFromPoint(TPoint p, DWORD flags = MONITOR_DEFAULTTONEAREST);
    TMonitor* MonitorFromRect(const TRect& r, DWORD flags = MONITOR_DEFAULTTONEAREST);
    TStrings* Fonts();
    int PixelsPerInch() const { return 96; }

    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

    // The form list as the forms register themselves.
    void AddForm(TCustomForm* f);
    void RemoveForm(TCustomForm* f);
    void FormActivated(TCustomForm* f);
    void SetActiveControlOf(TCustomForm* f, TWinControl* c);

private:
    TMonitor* MonitorOf(HMONITOR h);
    std::vector<TCustomForm*> FForms;
    TCustomForm* FActiveForm = nullptr;
    TCustomForm* FFocusedForm = nullptr;
    TWinControl* FActiveControl = nullptr;
    TCursor FCursor = crDefault;
    std::vector<std::unique_ptr<TMonitor>> FMonitors;
    std::unique_ptr<TStrings> FFonts;
};

class TApplication : public TComponent {
    DECLARE_CLASS(TApplication, TComponent)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }
    const std::string& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string& v) { FHelpFile = v; }
    TIcon* Icon() const { return FIcon; }
    void SetIcon(TIcon* v);
    TForm* MainForm() const { return FMainForm; }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool v) { FShowMainForm = v; }
    bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
    void SetMainFormOnTaskBar(bool v) { FMainFormOnTaskBar = v; }
    HWND Handle() const { return FHandle; }
    bool Terminated() const { return LoopTerminated(); }
    bool Active() const { return FActive; }

    template <class T>
    void CreateForm(T*& Reference)
    {
        T* f = new T(this);
        Reference = f;
        if (!FMainForm)
            FMainForm = f;
        f->DoCreate();
    }
    void Run();
    void Terminate();
    // Asks the help system for a topic; there is none here, so nothing is shown and the answer is False.
    bool HelpContext(int Context);
    void ProcessMessages();
    void HandleMessage();
    void Minimize();
    void Restore();
    void HandleException(TObject* Sender);
    void ShowException(const std::exception* E);
    int MessageBox(const std::string& Text, const std::string& Caption, UINT Flags);
    TFilterToken AddMessageFilter(TMessageFilter Filter) { return ::AddMessageFilter(std::move(Filter)); }
    void RemoveMessageFilter(TFilterToken Token) { ::RemoveMessageFilter(Token); }

    // Hints.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v);
    int HintPause() const { return FHintPause; }
    void SetHintPause(int v) { FHintPause = v; }
    int HintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int v) { FHintShortPause = v; }
    int HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int v) { FHintHidePause = v; }
    TColor HintColor() const { return FHintColor; }
    void SetHintColor(TColor v) { FHintColor = v; }
    void SetHintWindowClass(THintWindowFactory f);
    // The factory in place (empty: the plain THintWindow).
    const THintWindowFactory& HintWindowClass() const { return FHintFactory; }
    THintWindow* HintWindow() const { return FHintWindow; }
    void CancelHint();
    void ActivateHint(TPoint CursorPos);
    void HideHint();
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& v);

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    TIdleEvent OnIdle;
    TMessageEvent OnMessage;
    TExceptionEvent OnException;
    TShowHintEvent OnShowHint;
    TNotifyEvent OnHint;

    // Called by the window system for the pointer and for key messages.
    void MouseTrack(HWND h, TPoint screen);
    bool IsKeyMsg(TMsg& Msg);
    void Idle();
    void WndProc(TMessage& Message);

private:
    void HintTimerExpired();
    void StartHintTimer(int ms, int kind);
    void StopHintTimer();
    void DoActivateHint(TControl* c, TPoint pt);
    std::string FTitle;
    std::string FHelpFile;
    TIcon* FIcon = nullptr;
    TForm* FMainForm = nullptr;
    bool FShowMainForm = true;
    bool FMainFormOnTaskBar = false;
    HWND FHandle = 0;
    bool FActive = true;
    TFilterToken FOnMessageFilter = 0;
    std::vector<HWND> FMinimizedHidden;
    // Hints.
    bool FShowHint = true;
    int FHintPause = 500, FHintShortPause = 50, FHintHidePause = 2500;
    TColor FHintColor = clInfoBk;
    THintWindowFactory FHintFactory;
    THintWindow* FHintWindow = nullptr;
    TControl* FHintControl = nullptr;
    bool FHintActive = false;
    int FHintTimerKind = 0;   // 0 none, 1 show, 2 hide
    uint32_t FLastHintHideMs = 0;
    bool FHintRecent = false;
    std::string FHint;
    friend class TCustomForm;
};

extern TApplication* Application;
extern TScreen* Screen;

// Creates the global Application and Screen (once) on the UI thread; returns Application.
TApplication* InitApplication();
// Frees them (tests and program end).
void DoneApplication();

TCustomForm* GetParentForm(TControl* Control);
// True when the caption has "&x" for the character (case-insensitive).
bool IsAccel(char32_t Key, const std::string& Caption);
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);
