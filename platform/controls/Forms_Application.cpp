// TApplication, TScreen, TMonitor, THintWindow and the hint engine.
#include <algorithm>
#include <exception>

#include "Clock.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Threads.h"

#include "TextEngine.h"

// Runs the program-wide side of the UI: one application object, one screen object, and the hint
// window the application drives. The application's constructor plugs its methods into the message
// loop as handlers for exceptions, idle time, keys and pointer, and its destructor unplugs them.
// Pointer moves reach MouseTrack, which shows a hint at once or arms a timer on the application's
// own window; the timer comes back through WndProc to show or hide the hint. The screen holds the
// list of forms, which the forms register in themselves, and which Minimize and SetIcon walk.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

constexpr uintptr_t HintTimerId = 1;

int DrawTextOn(HDC dc, const std::string& text, TRect& r, UINT flags)
{
    return DrawText(dc, text.c_str(), int(text.size()), &r, flags);
}

// The control under a screen point: the window's control, or its windowless child there.
TControl* ControlUnder(HWND h, TPoint screen)
{
    TWinControl* wc = TWinControl::FindControl(h);
    if (!wc)
        return nullptr;
    TPoint p = wc->ScreenToClient(screen);
    if (TControl* c = wc->ControlAtPos(p, true))
        return c;
    return wc;
}

// A null control gives false, and so does a hint whose short part is empty.
bool EffectiveShowHint(TControl* c) { return c && c->ShowHint() && !GetShortHint(c->Hint()).empty(); }

}   // namespace

void SetMouseControl(TControl* c);

TApplication* InitApplication()
{
    if (!Screen)
        Screen = new TScreen(nullptr);
    // The result of new is not stored here, because the constructor puts itself into Application.
    // A second call finds both globals set and creates nothing.
    if (!Application)
        new TApplication(nullptr);
    return Application;
}

void DoneApplication()
{
    // The application goes first, while Screen is still set; CreateForm makes it the owner of the
    // program's forms, and they are registered with the screen.
    if (Application)
        Application->Free();
    if (Screen) {
        TScreen* s = Screen;
        // Cleared before Free, so code that tests Screen during the destruction finds null.
        Screen = nullptr;
        s->Free();
    }
}

// ---- TApplication ----

void TApplication::SetIcon(TIcon* v)
{
    // Only the pointer is kept and nothing here frees it, so the icon must outlive its use by the
    // application.
    FIcon = v;
    if (Screen)
        for (int i = 0; i < Screen->CustomFormCount(); ++i)
            Screen->CustomForms(i)->UpdateIcon();
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
    Application = this;
    ResetLoopTermination();
    // This window receives the hint timer, WM_ACTIVATEAPP and the WM_SIZE that Minimize sends;
    // WndProc handles them.
    FHandle = AllocateHWnd(TWndMethod(this, &TApplication::WndProc));
    SetWindowExceptionHandler([this] { HandleException(this); });
    // HandleException reads std::current_exception, which is set only while a catch block runs, so
    // the stored exception is thrown again and caught here first.
    Dispatcher().SetExceptionHandler([this](std::exception_ptr p) {
        try {
            std::rethrow_exception(p);
        } catch (...) {
            HandleException(this);
        }
    });
    SetIdleHandler([this] { Idle(); });
    SetKeyPreprocessor([this](TMsg& m) { return IsKeyMsg(m); });
    SetMouseTrackHandler([this](HWND h, TPoint p) { MouseTrack(h, p); });
    // OnMessage is the oldest filter; hints are cancelled by presses and keys.
    FOnMessageFilter = ::AddMessageFilter([this](TMsg& m, bool& handled) {
        // The range from WM_LBUTTONDOWN to WM_MOUSELAST takes in double clicks and the wheel as
        // well as presses; the left, right and middle releases are taken out again. WM_MOUSEMOVE
        // lies below the range, so a plain move does not cancel a hint here.
        if ((m.message >= WM_LBUTTONDOWN && m.message <= WM_MOUSELAST && m.message != WM_LBUTTONUP &&
             m.message != WM_RBUTTONUP && m.message != WM_MBUTTONUP) ||
            m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN || m.message == WM_NCLBUTTONDOWN)
            CancelHint();
        OnMessage(m, handled);
        return fcContinue;
    });
}

TApplication::~TApplication()
{
    ::RemoveMessageFilter(FOnMessageFilter);
    // The installed handlers capture this, so they must be gone before the object is.
    SetWindowExceptionHandler(nullptr);
    Dispatcher().SetExceptionHandler(nullptr);
    SetIdleHandler(nullptr);
    SetKeyPreprocessor(nullptr);
    SetMouseTrackHandler(nullptr);
    if (FHandle)
        DeallocateHWnd(FHandle);
    // Creating another TApplication overwrites the global; in that case it is left alone.
    if (Application == this)
        Application = nullptr;
}

void TApplication::Run()
{
    if (FMainForm && FShowMainForm)
        FMainForm->Show();
    RunMessageLoop(nullptr);
}

void TApplication::Terminate() { TerminateLoop(); }

bool TApplication::HelpContext(int) { return false; }

void TApplication::ProcessMessages() { ProcessPendingMessages(); }

void TApplication::HandleMessage() { HandleOneMessage(); }

void TApplication::Minimize()
{
    if (!FMainForm || !FMainForm->HandleAllocated())
        return;
    // The application's window hears of it first: a tray icon may take the main form into the tray.
    TComponentGuard guard(FMainForm);
    SendMessage(FHandle, WM_SIZE, SIZE_MINIMIZED, 0);
    // Handlers of that message may have freed the main form or its window, so both are checked
    // again before use.
    if (!guard.Alive() || !FMainForm->HandleAllocated())
        return;
    FMinimizedHidden.clear();
    for (int i = 0; Screen && i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        // Forms that were already hidden stay out of the list, so Restore does not bring them up.
        if (f != FMainForm && f->HandleAllocated() && IsWindowVisible(f->Handle())) {
            FMinimizedHidden.push_back(f->Handle());
            ShowWindow(f->Handle(), SW_HIDE);
        }
    }
    // A main form that was taken off the screen during WM_SIZE is no longer visible and is not
    // minimized on top of that.
    if (IsWindowVisible(FMainForm->Handle()))
        ShowWindow(FMainForm->Handle(), SW_MINIMIZE);
    OnMinimize(this);
}

void TApplication::Restore()
{
    if (!FMainForm || !FMainForm->HandleAllocated())
        return;
    ShowWindow(FMainForm->Handle(), SW_RESTORE);
    // The list holds window handles, not forms, and a window may have been destroyed since, hence
    // IsWindow. SW_SHOWNA shows without activating, so the main form just restored stays in front
    // as the active one.
    for (HWND h : FMinimizedHidden)
        if (IsWindow(h))
            ShowWindow(h, SW_SHOWNA);
    FMinimizedHidden.clear();
    OnRestore(this);
}

void TApplication::HandleException(TObject* Sender)
{
    // Must be called while an exception is being handled; outside a catch block there is nothing
    // to fetch and the call does nothing.
    std::exception_ptr p = std::current_exception();
    if (!p)
        return;
    // Throwing the exception again is the way to learn its type. The pointer handed on is valid
    // only during the call, and anything not derived from std::exception is passed as null.
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        if (OnException.Assigned())
            OnException(Sender, &e);
        else
            ShowException(&e);
    } catch (...) {
        if (OnException.Assigned())
            OnException(Sender, nullptr);
        else
            ShowException(nullptr);
    }
}

void TApplication::ShowException(const std::exception* E)
{
    std::string text = E ? E->what() : "Unknown exception";
    MessageBox(text, FTitle, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags)
{
    HWND owner = 0;
    if (Screen && Screen->ActiveCustomForm() && Screen->ActiveCustomForm()->HandleAllocated())
        owner = Screen->ActiveCustomForm()->Handle();
    return ::MessageBox(owner, Text, Caption, Flags);
}

void TApplication::Idle()
{
    bool done = true;
    OnIdle(this, done);
}

// Offers a key message to the control that owns its window, as the matching CN_ message. The
// answer is true only when the control returns nonzero; other messages, and windows that belong to
// no control, give false.
bool TApplication::IsKeyMsg(TMsg& Msg)
{
    UINT cn = 0;
    switch (Msg.message) {
    case WM_KEYDOWN: cn = CN_KEYDOWN; break;
    case WM_SYSKEYDOWN: cn = CN_SYSKEYDOWN; break;
    case WM_KEYUP: cn = CN_KEYUP; break;
    case WM_CHAR: cn = CN_CHAR; break;
    case WM_SYSCHAR: cn = CN_SYSCHAR; break;
    default: return false;
    }
    TWinControl* c = TWinControl::FindControl(Msg.hwnd);
    if (!c)
        return false;
    TComponentGuard guard(c);
    LRESULT r = c->Perform(cn, Msg.wParam, Msg.lParam);
    return r != 0;
}

void TApplication::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_TIMER && Message.WParam == HintTimerId) {
        HintTimerExpired();
        return;
    }
    if (Message.Msg == WM_ACTIVATEAPP) {
        // The program gains or loses the display's focus (every top-level hears it; this window is one).
        const bool active = Message.WParam != 0;
        // Repeated messages with the same state raise no event. FActive starts as true, so the
        // first activation at program start raises no OnActivate.
        if (active != FActive) {
            FActive = active;
            if (!active)
                CancelHint();
            if (active)
                OnActivate(this);
            else
                OnDeactivate(this);
        }
        return;
    }
    Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// ---- hints ----

void TApplication::SetShowHint(bool v)
{
    FShowHint = v;
    if (!v)
        CancelHint();
}

void TApplication::SetHint(const std::string& v)
{
    if (v == FHint)
        return;
    FHint = v;
    OnHint(this);
}

void TApplication::SetHintWindowClass(THintWindowFactory f)
{
    FHintFactory = std::move(f);
    // The old window came from the previous factory. It is dropped here, and the next hint creates
    // one with the new factory.
    if (FHintWindow) {
        THintWindow* old = FHintWindow;
        FHintWindow = nullptr;
        old->Free();
    }
}

void TApplication::StartHintTimer(int ms, int kind)
{
    // Showing and hiding share one timer id, so starting one replaces the other, and the kind says
    // what the expiry means. Zero or negative times are raised to 1 ms.
    FHintTimerKind = kind;
    SetTimer(FHandle, HintTimerId, UINT(std::max(ms, 1)), nullptr);
}

void TApplication::StopHintTimer()
{
    FHintTimerKind = 0;
    KillTimer(FHandle, HintTimerId);
}

void TApplication::HideHint()
{
    // The window is tested too, because SetHintWindowClass can remove it while FHintActive is
    // still true.
    if (FHintActive && FHintWindow)
        FHintWindow->ReleaseHandle();
    // The time is noted only when a hint was really up, so cancelling a pending one does not earn
    // the next control the short pause.
    if (FHintActive) {
        FHintRecent = true;
        FLastHintHideMs = GetTickCount();
    }
    FHintActive = false;
}

// Since MouseTrack ignores moves within the same control, a cancelled hint does not return until
// the pointer has gone to another control.
void TApplication::CancelHint()
{
    StopHintTimer();
    HideHint();
    FHintControl = nullptr;
}

void TApplication::MouseTrack(HWND h, TPoint screen)
{
    TControl* c = h ? ControlUnder(h, screen) : nullptr;
    // A pointer over the hint window must not count as leaving the hinted control, or the hint
    // would dismiss itself.
    if (FHintWindow && c == FHintWindow)
        return;
    TControl* old = MouseControl();
    SetMouseControl(c);
    if (c == old)
        return;
    // The hint engine: a rest of HintPause on a hinted control shows its hint; moving to another hinted
    // control shortly after a hint shows the next one after HintShortPause.
    bool wasShowing = FHintActive;
    // HideHint clears FHintActive, which is why wasShowing is read before this point.
    StopHintTimer();
    HideHint();
    FHintControl = nullptr;
    if (!FShowHint || !EffectiveShowHint(c))
        return;
    FHintControl = c;
    // Moving from a shown hint onto another hinted control shows the next one at once; shortly after a
    // hint went away, after HintShortPause.
    if (wasShowing) {
        TPoint p;
        GetCursorPos(&p);
        DoActivateHint(c, p);
        return;
    }
    // The unsigned difference stays right when the tick count wraps: hidden at 0xFFFFFFF0 and now
    // 0x10 gives 32 ms, which is under the default 50 and so picks the short pause. FHintRecent
    // tells "never hidden" from a time of 0.
    bool shortPause = FHintRecent && GetTickCount() - FLastHintHideMs < uint32_t(FHintShortPause);
    StartHintTimer(shortPause ? FHintShortPause : FHintPause, 1);
}

void TApplication::HintTimerExpired()
{
    // The kind is read first because StopHintTimer resets it. The stop is needed since a timer set
    // by SetTimer keeps firing.
    int kind = FHintTimerKind;
    StopHintTimer();
    if (kind == 1 && FHintControl) {
        TPoint p;
        GetCursorPos(&p);
        DoActivateHint(FHintControl, p);
    } else if (kind == 2)
        HideHint();
}

// Shows the hint of the control under the point at once, without a pause.
void TApplication::ActivateHint(TPoint CursorPos)
{
    TPoint p = CursorPos;
    HWND h = WindowFromPoint(p);
    TControl* c = h ? ControlUnder(h, p) : nullptr;
    if (EffectiveShowHint(c)) {
        FHintControl = c;
        DoActivateHint(c, p);
    }
}

// Fills a THintInfo with defaults, then lets the control and after it OnShowHint change or refuse
// it. Only then is the window created, measured, placed and shown, and the hide timer started.
void TApplication::DoActivateHint(TControl* c, TPoint pt)
{
    THintInfo info;
    info.HintControl = c;
    info.HintStr = GetShortHint(c->Hint());
    info.CursorPos = c->ScreenToClient(pt);
    info.CursorRect = c->ClientRect();
    info.HintColor = FHintColor;
    // One cursor height below the pointer: at y 100 with a cursor 32 high the hint starts at y
    // 132.
    info.HintPos = TPoint{pt.X, pt.Y + GetSystemMetrics(SM_CYCURSOR)};
    info.HideTimeout = FHintHidePause;
    // The control gets the address of info and may edit it in place; a nonzero answer refuses the
    // hint.
    if (c->Perform(CM_HINTSHOW, 0, LPARAM(&info)) != 0)
        return;
    bool canShow = true;
    OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.empty())
        return;
    // Created on first need with the application as owner, then kept for later hints.
    if (!FHintWindow)
        FHintWindow = FHintFactory ? FHintFactory(this) : new THintWindow(this);
    FHintWindow->SetColor(info.HintColor);
    TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    OffsetRect(r, info.HintPos.X, info.HintPos.Y);
    // Into the work area of the pointer's monitor.
    MONITORINFO mi;
    GetMonitorInfo(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
    // The right edge is corrected before the left, so a hint wider than the work area keeps its
    // start visible. With a work area of 0 to 1920, a hint from 1800 to 2100 moves by -180 to 1620
    // to 1920.
    if (r.Right > mi.rcWork.Right)
        OffsetRect(r, mi.rcWork.Right - r.Right, 0);
    if (r.Left < mi.rcWork.Left)
        OffsetRect(r, mi.rcWork.Left - r.Left, 0);
    // Too low, the hint flips above the pointer instead of sliding up over it. With pt.Y 1060,
    // height 20 and top 1092 the offset is -52, which puts it at 1040 to 1060.
    if (r.Bottom > mi.rcWork.Bottom)
        OffsetRect(r, 0, pt.Y - r.Height() - r.Top);
    if (r.Top < mi.rcWork.Top)
        OffsetRect(r, 0, mi.rcWork.Top - r.Top);
    FHintWindow->ActivateHintData(r, info.HintStr, info.HintData);
    FHintActive = true;
    // The control or OnShowHint may have changed HideTimeout; zero or less falls back to
    // FHintHidePause.
    StartHintTimer(info.HideTimeout > 0 ? info.HideTimeout : FHintHidePause, 2);
}

// ---- THintWindow ----

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    FVisible = false;
    FColor = clInfoBk;
    FParentColor = false;
}

void THintWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // Assigned, not combined, so the styles the base class set for a child control are dropped.
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    Params.WndParent = Application ? Application->Handle() : 0;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& AHint, void*)
{
    // The height starts at 0 because DT_CALCRECT draws nothing and instead fits the rectangle to
    // the wrapped text. The result lies at the origin, and the caller moves it into place.
    TRect r = Rect(0, 0, MaxWidth, 0);
    {
        TWindowDC dc(0);
        TObjectSelection font(dc, Font()->Handle());
        DrawTextOn(dc, AHint, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    // Room for the one-pixel border and the two-pixel inset of Paint on both sides: text 100 wide
    // gives a window of 106, a client area of 104 and again 100 to draw in. Change this together
    // with Paint.
    r.Right += 6;
    r.Bottom += 6;
    return r;
}

void THintWindow::ActivateHint(TRect Rect, const std::string& AHint)
{
    // The caption is the text that Paint draws.
    SetCaption(AHint);
    SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    HWND h = Handle();
    // SWP_NOACTIVATE leaves the focus with the window the user is working in.
    SetWindowPos(h, HWND_TOPMOST, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    FVisible = true;
    Invalidate();
}

// The plain window has no use for the extra data; a descendant can override this to use it.
void THintWindow::ActivateHintData(TRect Rect, const std::string& AHint, void*) { ActivateHint(Rect, AHint); }

// Only hides the window; the handle stays and serves the next hint.
void THintWindow::ReleaseHandle()
{
    if (HandleAllocated())
        ShowWindow(FHandle, SW_HIDE);
    FVisible = false;
}

bool THintWindow::IsHintMsg(const TMsg& Msg)
{
    return (Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) ||
           (Msg.message >= WM_LBUTTONDOWN && Msg.message <= WM_MOUSELAST) ||
           (Msg.message >= WM_NCLBUTTONDOWN && Msg.message <= WM_NCMBUTTONDBLCLK) || Msg.message == WM_ACTIVATE ||
           Msg.message == WM_ACTIVATEAPP;
}

void THintWindow::Paint()
{
    TRect r = ClientRect();
    InflateRect(r, -2, -2);
    HDC dc = Canvas()->Handle();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(clInfoText));
    DrawTextOn(dc, Caption(), r, DT_WORDBREAK | DT_NOPREFIX);
}

void THintWindow::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // The pointer passes through to the program's window below, so the hint catches no clicks.
    case WM_NCHITTEST: Message.Result = HTTRANSPARENT; return;
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    default: TCustomControl::Dispatch(Message);
    }
}

// ---- TMonitor ----

TRect TMonitor::BoundsRect() const
{
    // Asked anew on each call, so a changed display layout shows up at once; a handle that is no
    // longer valid gives an empty rectangle.
    MONITORINFO mi;
    return GetMonitorInfo(FHandle, &mi) ? mi.rcMonitor : TRect{};
}

TRect TMonitor::WorkareaRect() const
{
    MONITORINFO mi;
    return GetMonitorInfo(FHandle, &mi) ? mi.rcWork : TRect{};
}

bool TMonitor::Primary() const
{
    MONITORINFO mi;
    return GetMonitorInfo(FHandle, &mi) && (mi.dwFlags & MONITORINFOF_PRIMARY);
}

// ---- TScreen ----

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) { Screen = this; }

TScreen::~TScreen()
{
    if (Screen == this)
        Screen = nullptr;
}

TForm* TScreen::Forms(int i) const
{
    if (i < 0 || i >= int(FForms.size()))
        throw EListError::IndexOutOfBounds(i);
    // Null for a listed form that is not a TForm; FormCount counts those as well.
    return dynamic_cast<TForm*>(FForms[size_t(i)]);
}

TCustomForm* TScreen::CustomForms(int i) const
{
    if (i < 0 || i >= int(FForms.size()))
        throw EListError::IndexOutOfBounds(i);
    return FForms[size_t(i)];
}

TForm* TScreen::ActiveForm() const { return dynamic_cast<TForm*>(FActiveForm); }

void TScreen::AddForm(TCustomForm* f) { FForms.push_back(f); }

void TScreen::RemoveForm(TCustomForm* f)
{
    FForms.erase(std::remove(FForms.begin(), FForms.end(), f), FForms.end());
    // The active control goes together with its form, so that no pointer to it stays behind. No
    // change event is raised.
    if (FActiveForm == f) {
        FActiveForm = nullptr;
        FActiveControl = nullptr;
    }
    if (FFocusedForm == f)
        FFocusedForm = nullptr;
}

void TScreen::FormActivated(TCustomForm* f)
{
    // Moves the form to the front, which keeps the list in order of last activation: with A, B, C,
    // activating C gives C, A, B. Indexes into the list therefore shift. A form that is not listed
    // is not added, but still becomes the active one.
    auto it = std::find(FForms.begin(), FForms.end(), f);
    if (it != FForms.end()) {
        FForms.erase(it);
        FForms.insert(FForms.begin(), f);
    }
    if (FActiveForm != f) {
        FActiveForm = f;
        OnActiveFormChange(this);
    }
}

void TScreen::SetActiveControlOf(TCustomForm* f, TWinControl* c)
{
    // The focused form is noted even when the control is unchanged; the event depends on the
    // control alone.
    FFocusedForm = f;
    if (FActiveControl != c) {
        FActiveControl = c;
        OnActiveControlChange(this);
    }
}

void TScreen::SetCursor(TCursor v)
{
    if (v == FCursor)
        return;
    FCursor = v;
    // A set cursor is shown at once. Going back to crDefault instead asks the window under the
    // pointer to choose its own, as if the mouse had moved there.
    if (v != crDefault)
        ::SetCursor(LoadCursor(0, CursorToIdc(v)));
    else {
        TPoint p;
        GetCursorPos(&p);
        if (HWND h = WindowFromPoint(p))
            SendMessage(h, WM_SETCURSOR, WPARAM(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
}

HCURSOR TScreen::Cursors(TCursor c) const { return c == crNone ? 0 : LoadCursor(0, CursorToIdc(c)); }

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::DesktopRect() const
{
    // The area spanning all monitors; its left and top are negative when a monitor lies left of or
    // above the primary one.
    return Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TRect TScreen::WorkAreaRect() const
{
    TRect r;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

TMonitor* TScreen::MonitorOf(HMONITOR h)
{
    if (!h)
        return nullptr;
    // Called for its side effect: it brings FMonitors up to date before the search.
    MonitorCount();
    for (auto& m : FMonitors)
        if (m->FHandle == h)
            return m.get();
    return nullptr;
}

int TScreen::MonitorCount()
{
    std::vector<HMONITOR> handles;
    EnumDisplayMonitors(0, nullptr, [&](HMONITOR m, const TRect&) {
        handles.push_back(m);
        return TRUE;
    });
    // The sizes are compared first, which keeps the index in the loop below within both lists.
    bool same = handles.size() == FMonitors.size();
    for (size_t i = 0; same && i < handles.size(); ++i)
        same = FMonitors[i]->FHandle == handles[i];
    // The list is rebuilt only when the handles or their order changed, so TMonitor pointers stay
    // valid until then; a rebuild frees them all.
    if (!same) {
        FMonitors.clear();
        for (size_t i = 0; i < handles.size(); ++i) {
            auto m = std::make_unique<TMonitor>();
            m->FHandle = handles[i];
            m->FNum = int(i);
            FMonitors.push_back(std::move(m));
        }
    }
    return int(FMonitors.size());
}

TMonitor* TScreen::Monitors(int i)
{
    if (i < 0 || i >= MonitorCount())
        throw EListError::IndexOutOfBounds(i);
    return FMonitors[size_t(i)].get();
}

TMonitor* TScreen::MonitorFromWindow(HWND h, DWORD flags) { return MonitorOf(::MonitorFromWindow(h, flags)); }
TMonitor* TScreen::MonitorFromPoint(TPoint p, DWORD flags) { return MonitorOf(::MonitorFromPoint(p, flags)); }
TMonitor* TScreen::MonitorFromRect(const TRect& r, DWORD flags) { return MonitorOf(::MonitorFromRect(&r, flags)); }

TStrings* TScreen::Fonts()
{
    // Built on the first call and kept, so fonts installed later do not appear. The screen owns
    // the list.
    if (!FFonts) {
        auto* list = new TStringList();
        for (const std::string& name : InstalledFontFamilies())
            list->Add(name);
        FFonts.reset(list);
    }
    return FFonts.get();
}
