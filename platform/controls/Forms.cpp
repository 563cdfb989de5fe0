// TCustomForm: styles, showing and positioning, activation, focus within the form, closing and modal
// loops.
#include "Forms.h"

#include <algorithm>

#include "Dialogs.h"
#include "Exceptions.h"
#include "Icon.h"
#include "Menus.h"
#include "SysUtils.h"

// Runs the life of a form's window, from its creation styles to its release, and adds small
// helpers for captions and hints. Changes of visibility meet in UpdateShowing, which creates the
// window, places it once and fires the show event before the window appears. Window messages enter
// through Dispatch, which passes activation, closing and dialog keys to their handlers.
// FActiveControl remembers where the focus belongs, while FFocusedControl holds the control last
// reported to SetFocusedControl. Close and ShowModal share FModalResult: during a modal run Close
// only records a result, and the loop in ShowModal does the rest.
TCustomForm* GetParentForm(TControl* Control) { return Control ? Control->GetParentForm() : nullptr; }

// Only the first single '&' counts. For "Save && E&xit" the doubled '&' is skipped as literal text
// and the result is true for x or X. A trailing '&' and an empty caption give false.
bool IsAccel(char32_t Key, const std::string& Caption)
{
    // Folds only the letters A to Z; other characters must match exactly.
    auto lower = [](char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    for (size_t i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != '&')
            continue;
        if (Caption[i + 1] == '&') {
            ++i;
            continue;
        }
        // The code point after the '&'.
        const size_t next = Utf8NextPos(Caption, i + 1);
        const char32_t cp = Utf8Decode(std::string_view(Caption).substr(i + 1, next - (i + 1)))[0];
        return lower(cp) == lower(Key);
    }
    return false;
}

// For "Open|Opens a file" this gives "Open" and GetLongHint gives "Opens a file". Without a bar
// both return the whole text.
std::string GetShortHint(const std::string& Hint)
{
    size_t p = Hint.find('|');
    return p == std::string::npos ? Hint : Hint.substr(0, p);
}

std::string GetLongHint(const std::string& Hint)
{
    size_t p = Hint.find('|');
    return p == std::string::npos ? Hint : Hint.substr(p + 1);
}

// ---- TCustomForm ----

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner)
{
    FVisible = false;
    FColor = clBtnFace;
    FParentColor = false;
    FParentFont = false;
    FControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    WindowCanvas(FCanvas);
    // The form can be created while there is no Screen object, hence the check here and in the
    // destructor.
    if (Screen)
        Screen->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    FCanvas->FreeHandle();
    if (Screen)
        Screen->RemoveForm(this);
    // Leaves no pointer to a destroyed main form behind in the application.
    if (Application && Application->FMainForm == this)
        Application->FMainForm = nullptr;
}

void TCustomForm::BeforeDestruction()
{
    // OnDestroy fires from here and not from the destructor, so its handler still finds the form's
    // members intact.
    GuardedCall([this] { OnDestroy(this); });
    TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate()
{
    if (FCreated)
        return;
    // Set before the event, so a nested call returns at once and OnCreate runs a single time.
    FCreated = true;
    OnCreate(this);
    // A form marked visible that has no window yet is shown now, after OnCreate has run.
    if (FVisible && !FHandle)
        UpdateShowing();
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FMenu)
            FMenu = nullptr;
        if (AComponent == FActiveControl)
            FActiveControl = nullptr;
        if (AComponent == FFocusedControl)
            FFocusedControl = nullptr;
        if (AComponent == FActiveMDIChild) {
            // Cleared before a successor is chosen, so the child being removed is no longer the
            // active one. A form that is itself being destroyed picks none.
            FActiveMDIChild = nullptr;
            if (!(ComponentState() & csDestroying))
                ActivateNextMDIChild(static_cast<TCustomForm*>(AComponent));
        }
        if (AComponent == FWindowMenu)
            FWindowMenu = nullptr;
    }
}

void TCustomForm::SetMenu(TMainMenu* v) { SetReference(this, FMenu, v); }

void TCustomForm::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    // The base class prepares styles for a child control; a form starts without them and builds
    // its own from the border style.
    Params.Style &= ~DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    Params.ExStyle = 0;
    switch (FBorderStyle) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle: Params.Style |= WS_CAPTION | WS_SYSMENU; break;
    case bsSizeable: Params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME; break;
    case bsDialog:
        Params.Style |= WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        Params.Style |= WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // After these exclusions only bsSingle and bsSizeable can get minimize and maximize boxes.
    if (FBorderStyle != bsNone && FBorderStyle != bsDialog && FBorderStyle != bsToolWindow &&
        FBorderStyle != bsSizeToolWin) {
        if (FBorderIcons & biMinimize)
            Params.Style |= WS_MINIMIZEBOX;
        if (FBorderIcons & biMaximize)
            Params.Style |= WS_MAXIMIZEBOX;
    }
    // The two boxes need the system menu style to appear, so all three go together.
    if (!(FBorderIcons & biSystemMenu))
        Params.Style &= ~DWORD(WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    if (FFormStyle == fsStayOnTop)
        Params.ExStyle |= WS_EX_TOPMOST;
    // Without a taskbar button for the main form, the application's window owns the form. An
    // explicit FParentWindow takes precedence over both cases.
    Params.WndParent = (Application && !Application->MainFormOnTaskBar()) ? Application->Handle() : 0;
    if (FParentWindow)
        Params.WndParent = FParentWindow;
    // A form given a parent control is a child window inside it (a preview, say), without a frame.
    if (FParent) {
        Params.Style = (Params.Style & ~DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                              WS_MAXIMIZEBOX)) |
                       WS_CHILD | WS_CLIPSIBLINGS;
        Params.ExStyle &= ~DWORD(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW);
        Params.WndParent = FParent->Handle();
        return;
    }
    // An MDI child lives inside its main form's client window.
    if (TCustomForm* main = MDIParentForm()) {
        // The client window is made along with the main form's own window, in CreateWnd, so that
        // window must exist first. If there is still no client window, the form keeps its
        // top-level style.
        main->HandleNeeded();
        if (main->ClientHandle()) {
            Params.Style = (Params.Style & ~DWORD(WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS;
            Params.ExStyle &= ~DWORD(WS_EX_TOPMOST);
            Params.WndParent = main->ClientHandle();
        }
    }
}

void TCustomForm::SetIcon(TIcon* v)
{
    // The pointer is kept, not a copy, so the icon must outlive its use by the form.
    FIcon = v;
    UpdateIcon();
}

void TCustomForm::UpdateIcon()
{
    if (!FHandle)
        return;
    // An empty or absent icon falls back to the application's, and failing that to none.
    TIcon* icon = (FIcon && !FIcon->Empty()) ? FIcon : Application ? Application->Icon() : nullptr;
    SetWindowIcon(FHandle, icon && !icon->Empty() ? icon->Handle() : 0);
}

void TCustomForm::CreateWnd()
{
    TWinControl::CreateWnd();
    CreateMDIWindows();
    UpdateIcon();
    if (FWindowState == wsMaximized)
        SetWindowLongPtr(FHandle, GWL_STYLE, GetWindowLongPtr(FHandle, GWL_STYLE));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v)
{
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    // The frame comes from CreateParams, so a new border style needs a new window.
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons v)
{
    if (v == FBorderIcons)
        return;
    FBorderIcons = v;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v)
{
    if (v == FFormStyle)
        return;
    FFormStyle = v;
    // Topmost order can be changed on a live window, so no window is recreated here.
    if (FHandle)
        SetWindowPos(FHandle, v == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState v)
{
    if (v == FWindowState)
        return;
    // Kept even while the form is hidden; UpdateShowing picks the show command from it later.
    FWindowState = v;
    if (FHandle && FVisible)
        ShowWindow(FHandle, v == wsMaximized ? SW_SHOWMAXIMIZED : v == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TCustomForm::SetActiveControl(TWinControl* v)
{
    if (v == FActiveControl)
        return;
    // On an active form the focus really moves. Otherwise the control is only remembered, and
    // WMActivate focuses it when the form becomes active.
    if (v && !(ComponentState() & csLoading) && FVisible && FActive) {
        FocusControl(v);
        return;
    }
    FActiveControl = v;
}

void TCustomForm::SetWindowToMonitor()
{
    TRect area;
    auto centre = [this](const TRect& r) {
        // In a work area of 1920 by 1040 at the origin, a form of 800 by 600 lands at 560, 220.
        SetBounds(r.Left + (r.Width() - FWidth) / 2, r.Top + (r.Height() - FHeight) / 2, FWidth, FHeight);
    };
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        centre(area);
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        // An owner that is not a form gives null, and the main form stands in. A form that would
        // be centred on itself, or has no reference form at all, uses the work area.
        TCustomForm* ref = FPosition == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner()) : nullptr;
        if (!ref && Application)
            ref = Application->MainForm();
        if (ref && ref != this)
            centre(ref->BoundsRect());
        else {
            SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
            centre(area);
        }
        break;
    }
    default: break;
    }
}

void TCustomForm::DoShow() { OnShow(this); }
void TCustomForm::DoHide() { OnHide(this); }
void TCustomForm::Activate() { OnActivate(this); }
void TCustomForm::Deactivate() { OnDeactivate(this); }
void TCustomForm::DoClose(TCloseAction& Action) { OnClose(this, Action); }
void TCustomForm::Paint() { OnPaint(this); }

void TCustomForm::PaintWindow(HDC DC)
{
    // Without a handler there is nothing to draw, so the canvas is not bound to the DC.
    if (!OnPaint.Assigned())
        return;
    TCanvasOnDC bound(FCanvas.get(), DC);
    Paint();
}

void TCustomForm::UpdateShowing()
{
    if (FVisible) {
        HandleNeeded();
        // Placed only on the first showing, so a form that was moved and hidden comes back where
        // it was.
        if (!FPositioned) {
            FPositioned = true;
            SetWindowToMonitor();
        }
        DoShow();
        // OnShow runs before the window appears and may hide the form or lose its window, so both
        // are checked again.
        if (!FVisible || !FHandle)
            return;
        int cmd = FWindowState == wsMaximized ? SW_SHOWMAXIMIZED : FWindowState == wsMinimized ? SW_SHOWMINIMIZED
                                                                                                : SW_SHOWNORMAL;
        ShowWindow(FHandle, cmd);
    } else if (FHandle) {
        DoHide();
        ShowWindow(FHandle, SW_HIDE);
        // An active MDI child that hides hands its place to another one.
        if (TCustomForm* main = MDIParentForm(); main && main->ActiveMDIChild() == this)
            main->ActivateNextMDIChild(this);
    }
}

void TCustomForm::CMVisibleChanged(TMessage&)
{
    // While properties are still being loaded nothing is shown.
    if (ComponentState() & csLoading)
        return;
    if (FVisible || FHandle)
        UpdateShowing();
}

void TCustomForm::Show()
{
    SetVisible(true);
    // Brings the form to the front even if it was already visible, when SetVisible may have had
    // nothing to do.
    if (FHandle)
        SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (TCustomForm* main = MDIParentForm(); main && FHandle && GetParent(FHandle) == main->ClientHandle())
        main->SetActiveMDIChild(this);
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::SetFocus()
{
    if (!CanFocus())
        throw EInvalidOperation::CannotFocus();
    ::SetFocus(Handle());
}

void TCustomForm::FocusControl(TWinControl* Control)
{
    // Control must not be null; it is used without a check.
    if (!Control->CanFocus())
        throw EInvalidOperation::CannotFocus();
    // A window that is not visible is not given the focus; the control is remembered instead.
    if (FHandle && IsWindowVisible(FHandle))
        ::SetFocus(Control->Handle());
    else
        FActiveControl = Control;
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing)
{
    auto inside = [Control](TWinControl* c) { return c && (c == Control || Control->ContainsControl(c)); };
    // A control that is going away, or that sits directly on the form, leaves no active control;
    // otherwise its parent takes over.
    if (inside(FActiveControl))
        FActiveControl = (Removing || Control->Parent() == this) ? nullptr : Control->Parent();
    if (inside(FFocusedControl)) {
        // Cleared before the focus moves, so SetFocusedControl no longer finds the leaving control
        // as the old focus and sends it no CM_EXIT. The real focus moves only if it lies inside
        // that control.
        FFocusedControl = nullptr;
        if (Control->HandleAllocated() && GetFocus() && (GetFocus() == Control->Handle() ||
                                                          IsChild(Control->Handle(), GetFocus())))
            ::SetFocus(FHandle);
    }
}

// Sends exit and enter notices along the parent chains, leaving out the shared part. Moving from
// an edit in panel A to a button in panel B of the same form exits the edit and A, then enters B
// and the button.
bool TCustomForm::SetFocusedControl(TWinControl* Control)
{
    TWinControl* old = FFocusedControl;
    // Updated even when the focus has not changed, since FActiveControl can be set separately. The
    // form itself is stored as no active control.
    FActiveControl = Control == this ? nullptr : Control;
    if (Screen)
        Screen->SetActiveControlOf(this, Control);
    if (Control == old)
        return true;
    FFocusedControl = Control;
    // The common parent of the old and new focus.
    std::vector<TWinControl*> newChain;
    for (TWinControl* c = Control; c; c = c->Parent())
        newChain.push_back(c);
    TWinControl* common = nullptr;
    // The first ancestor of the old control that is also in the new chain is the nearest common
    // one; it gets neither notice.
    for (TWinControl* c = old; c && !common; c = c->Parent())
        if (std::find(newChain.begin(), newChain.end(), c) != newChain.end())
            common = c;
    for (TWinControl* c = old; c && c != common && c != this; c = c->Parent())
        c->Perform(CM_EXIT, 0, 0);
    std::vector<TWinControl*> enter;
    for (TWinControl* c = Control; c && c != common && c != this; c = c->Parent())
        enter.push_back(c);
    // The list runs from inner to outer, so it is walked backwards to enter containers before
    // their contents.
    for (auto it = enter.rbegin(); it != enter.rend(); ++it)
        (*it)->Perform(CM_ENTER, 0, 0);
    Perform(CM_FOCUSCHANGED, 0, LPARAM(static_cast<TControl*>(Control)));
    return true;
}

// The form's own event comes first and can keep the key from the menu.
bool TCustomForm::IsShortCut(TWMKey& Message)
{
    bool handled = false;
    OnShortCut(Message, handled);
    if (handled)
        return true;
    return FMenu && FMenu->IsShortCut(Message);
}

bool TCustomForm::CloseQuery()
{
    bool can = true;
    OnCloseQuery(this, can);
    return can;
}

void TCustomForm::Close()
{
    if (!CloseQuery())
        return;
    // Only a result is recorded, and one already chosen is kept. The loop in ShowModal sees it and
    // calls DoClose itself.
    if (FModal) {
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
        return;
    }
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // Closing the main form ends the program whatever the action, except caNone.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caFree: Release(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    default: break;
    }
}

void TCustomForm::Release()
{
    // Freed after the current message: the post dies with the window if something frees the form first.
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

TModalResult TCustomForm::ShowModal()
{
    // A form that is already visible, disabled or modal cannot be run modally.
    if (FVisible || !FEnabled || FModal)
        throw EInvalidOperation::CannotShowModal();
    // A window in the middle of a mouse operation is told to stop, as it is about to be disabled
    // while holding the capture.
    if (HWND cap = GetCapture()) {
        SendMessage(cap, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    HWND activeWnd = GetActiveWindow();
    HandleNeeded();
    std::vector<HWND> disabled;
    // Only windows that were enabled are listed, so those disabled by an outer modal form stay
    // disabled afterwards. HandleNeeded has run by now, so the form's own window can be told
    // apart.
    for (HWND t : TopLevelWindows())
        if (t != FHandle && IsWindowVisible(t) && IsWindowEnabled(t)) {
            disabled.push_back(t);
            EnableWindow(t, FALSE);
        }
    FModal = true;
    FModalResult = mrNone;
    // Handlers may destroy the form while the loop runs. Members can be touched only while the
    // guard reports it alive.
    TComponentGuard guard(this);
    // A failure gives the other windows back and ends the modal state before it goes on.
    TScopeExit undoOnFailure([&] {
        for (HWND t : disabled)
            EnableWindow(t, TRUE);
        if (guard.Alive())
            FModal = false;
    });
    Show();
    if (guard.Alive() && FHandle)
        SetForegroundWindow(FHandle);
    while (guard.Alive()) {
        RunMessageLoop([&] { return !guard.Alive() || FModalResult != mrNone; });
        if (!guard.Alive())
            break;
        if (LoopTerminated() || FModalResult == mrNone) {
            // Ending the program, or nothing left that could end the loop (a headless script ran out).
            FModalResult = mrCancel;
            break;
        }
        // A refusal clears the result, which sends the loop back to waiting; caNone from DoClose
        // does the same.
        if (!CloseQuery()) {
            FModalResult = mrNone;
            continue;
        }
        TCloseAction action = caHide;
        DoClose(action);
        if (action == caNone) {
            FModalResult = mrNone;
            continue;
        }
        break;
    }
    // From here the normal path does the cleaning up, so the failure handler is switched off.
    undoOnFailure.Release();
    // A form destroyed during the loop reports mrCancel, since its own result is gone.
    TModalResult result = guard.Alive() ? FModalResult : mrCancel;
    if (guard.Alive()) {
        FModal = false;
        Hide();
    }
    for (HWND t : disabled)
        EnableWindow(t, TRUE);
    // The window that was active before may have been destroyed or hidden in the meantime.
    if (activeWnd && IsWindow(activeWnd) && IsWindowVisible(activeWnd))
        SetActiveWindow(activeWnd);
    return result;
}

void TCustomForm::WMActivate(TMessage& Message)
{
    const bool active = LOWORD(Message.WParam) != WA_INACTIVE;
    if (active) {
        FActive = true;
        if (Screen)
            Screen->FormActivated(this);
        Perform(CM_ACTIVATE, 0, 0);
        // Returns the focus to the remembered control. If it cannot take it, the form's own window
        // does, unless it is minimized or not the active window.
        if (FActiveControl && FActiveControl->HandleAllocated() && FActiveControl->CanFocus())
            ::SetFocus(FActiveControl->Handle());
        else if (FHandle && GetActiveWindow() == FHandle && !IsIconic(FHandle))
            ::SetFocus(FHandle);
    } else {
        FActive = false;
        Perform(CM_DEACTIVATE, 0, 0);
    }
    // The active child's caption is drawn active or inactive along with the main form.
    if (FFormStyle == fsMDIForm && FActiveMDIChild && FActiveMDIChild->HandleAllocated())
        SendMessage(FActiveMDIChild->FHandle, WM_NCACTIVATE, active, 0);
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::CMDialogKey(TMessage& Message)
{
    const WORD key = WORD(Message.WParam);
    const TShiftState shift = KeyDataToShiftState(Message.LParam);
    // A result of 0 reports the key as not handled.
    if (shift & ssAlt) {
        Message.Result = 0;
        return;
    }
    // With Ctrl the key is the controls' (Ctrl+Tab turns the pages of a page control).
    if (shift & ssCtrl) {
        Broadcast(Message);
        return;
    }
    switch (key) {
    case VK_TAB:
        // Tab goes through the whole form, and Shift reverses the direction.
        SelectNext(FActiveControl, !(shift & ssShift), true);
        Message.Result = 1;
        return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        if (FActiveControl && FActiveControl->Parent()) {
            // Arrow keys stay among the controls of the same parent; right and down go forward,
            // left and up go back.
            FActiveControl->Parent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
            Message.Result = 1;
        }
        return;
    default: break;
    }
    Broadcast(Message);
}

void TCustomForm::CMDialogChar(TMessage& Message) { Broadcast(Message); }

void TCustomForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ACTIVATE: WMActivate(Message); break;
    case WM_CLOSE: WMClose(Message); break;
    // Free ends the form's life, so nothing after it may touch a member.
    case CM_RELEASE: Free(); break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_DIALOGCHAR: CMDialogChar(Message); break;
    case CM_ACTIVATE: Activate(); break;
    case CM_DEACTIVATE: Deactivate(); break;
    case WM_SYSCOMMAND:
        // The low four bits of the command are used by the system and must be masked off before
        // comparing. Minimizing the main form minimizes the whole application, and the base class
        // does not see the message.
        if ((Message.WParam & 0xFFF0) == SC_MINIMIZE && Application && Application->MainForm() == this) {
            Application->Minimize();
            return;
        }
        // Restoring the iconic main form restores the application: the forms it hid come back too.
        if ((Message.WParam & 0xFFF0) == SC_RESTORE && Application && Application->MainForm() == this &&
            HandleAllocated() && IsIconic(Handle())) {
            Application->Restore();
            return;
        }
        // Keeps FWindowState in step with the user's own maximize and restore, which do not pass
        // through SetWindowState.
        if ((Message.WParam & 0xFFF0) == SC_MAXIMIZE)
            FWindowState = wsMaximized;
        else if ((Message.WParam & 0xFFF0) == SC_RESTORE)
            FWindowState = wsNormal;
        TWinControl::Dispatch(Message);
        break;
    default: TWinControl::Dispatch(Message); break;
    }
}
