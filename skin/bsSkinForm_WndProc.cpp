// The window procedure the component gives its form: menus closed on the messages that cancel them, the
// non-client messages answered from the skin, the form's bounds followed through moves and resizes, the
// skin-set messages, then the frame objects given the non-client mouse. The procedure that was in place
// before (the saved procedure) runs before, after or instead of each row's work as the row says.
#include <algorithm>

#include "Clock.h"
#include "bsSkinForm.h"

namespace {

TPoint MessagePoint(LPARAM L) { return LParamToPoint(L); }

// Sends an MDI bookkeeping message to the application's main form (nothing without one).
void SendToMainForm(UINT Msg, WPARAM W)
{
    // SendMessage returns after the main form has handled the message, and that handling can reach
    // back to the sender. Callers that go on afterwards check their token first.
    if (Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
        SendMessage(Application->MainForm()->Handle(), Msg, W, 0);
}

}   // namespace

void TbsSkinForm::CancelMenusOnMessage(TMessage& Message)
{
    if (!IsMenuCancelMessage(Message.Msg))
        return;
    if (FShowObjectHint && FSkinHint)
        FSkinHint->HideHint();
    // Closing a menu can run code that frees this component, so the token decides whether the last
    // step still runs. Main menu mode without an open menu is left first; otherwise this form's
    // open menu is closed, and an MDI form that has none passes the call to its active child.
    const TComponentToken alive = Token();
    if (InMainMenu && !InMenu)
        ExitMainMenu();
    else if (!CloseOpenMenu() && IsMDIForm() && FForm->Visible())
        // A menu of the active child (its system menu, say) closes on the main form's messages too.
        if (TbsSkinForm* child = GetActiveMDIChildSkinForm(); child && child != this)
            child->CloseOpenMenu();
    if (alive.Alive())
        CancelModeInSkinControls();
}

bool TbsSkinForm::CloseOpenMenu()
{
    // The popup menu is tried before menu mode, and one call closes at most one of them. The
    // result tells CancelMenusOnMessage whether it still has to look at the active child.
    if (SkinMenu->Visible()) {
        SkinMenu->Hide();
        return true;
    }
    if (InMenu) {
        SkinMenuClose();
        return true;
    }
    return false;
}

void TbsSkinForm::SkinFormWndProc(TMessage& Message)
{
    // While the form and this component are torn down the form handles its own messages.
    if (ComponentState() & csDestroying) {
        OldWindowProc(Message);
        return;
    }
    // The hit test comes with every pointer move and frees nothing: answered before the rest is set up.
    if (Message.Msg == WM_NCHITTEST) {
        WMNCHitTest(Message);
        return;
    }
    const TComponentToken alive = Token();
    // Read before the saved procedure runs: a WM_NCLBUTTONDOWN in there can run the whole move or
    // size loop before it returns, and WMEnterSizeMove raises the counter inside it. A difference
    // afterwards tells AfterFramePress that the drag used up the press.
    const unsigned loopsBefore = FSizeMoveLoops;
    CancelMenusOnMessage(Message);
    if (!alive.Alive())
        return;

    // One row a message. A row runs the saved procedure itself where it wants it; a row that finds this
    // component gone returns at once, and then nothing more runs here either.
    switch (Message.Msg) {
    case WM_DESTROY: WMDestroy(Message); break;
    case WM_SIZE: WMSize(Message); break;
    case WM_ACTIVATE: WMActivate(Message); break;
    case WM_SETTEXT: WMSetText(Message); break;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    case WM_SHOWWINDOW: WMShowWindow(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case WM_MOUSEACTIVATE: WMMouseActivate(Message); break;
    case WM_GETMINMAXINFO: WMGetMinMaxInfo(Message); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); break;
    case WM_DISPLAYCHANGE: WMDisplayChange(Message); break;
    case WM_NCCALCSIZE: WMNCCalcSize(Message); break;
    case WM_NCPAINT: WMNCPaint(Message); break;
    case WM_NCACTIVATE: WMNCActivate(Message); break;
    case WM_SYNCPAINT: WMSyncPaint(Message); break;
    case WM_SYSCOMMAND: WMSysCommand(Message); break;
    case WM_TIMER: WMTimer(Message); break;
    case WM_SIZING: WMSizing(Message); break;
    case WM_MOVING: WMMoving(Message); break;
    case WM_ENTERSIZEMOVE: WMEnterSizeMove(Message); break;
    case WM_EXITSIZEMOVE: WMExitSizeMove(Message); break;
    case SKINMSG_BEFORE_CHANGE: SkinMsgBeforeChange(Message); break;
    case SKINMSG_CHANGE: SkinMsgChange(Message); break;
    case SKINMSG_AFTER_CHANGE: SkinMsgAfterChange(Message); break;
    case SKINMSG_MENU_CLOSED: SkinMsgMenuClosed(Message); break;
    case SKINMSG_MDI_FIT_CHILD:
    case SKINMSG_MDI_MAXIMIZE_ALL:
    case SKINMSG_MDI_CHILD_RESTORED:
    case SKINMSG_MDI_CHILD_MOVED:
    case SKINMSG_MDI_RESTORE_ALL:
    case SKINMSG_MDI_RESTORE_ALL_EXCEPT: WMMDIMessage(Message); break;
    case SKINMSG_MDI_QUERY_MAXIMIZED: SkinMsgMDIQueryMaximized(Message); break;
    case SKINMSG_RESSTRINGS_CHANGED: SkinMsgResStringsChanged(Message); break;
    case SKINMSG_SKINNABLE_CHANGED: SkinMsgSkinnableChanged(Message); break;
    case SKINMSG_TRAY_RESTORE: SkinMsgTrayRestore(Message); break;
    case SKINMSG_LAYERED_BORDERS_CHANGED: SkinMsgLayeredBordersChanged(Message); break;
    case SKINMSG_AERO_BLUR_CHANGED: SkinMsgAeroBlurChanged(Message); break;
    case SKINMSG_QUERY_SKINNED: SkinMsgQuerySkinned(Message); break;
    case SKINMSG_SMART_SHOW_BEGIN: SkinMsgSmartShowBegin(Message); break;
    case SKINMSG_SMART_SHOW_END: SkinMsgSmartShowEnd(Message); break;
    case SKINMSG_PAINT_NC_TO_DC: SkinMsgPaintNCToDC(Message); break;
    case SKINMSG_PAINT_FRAME_TO_DC: SkinMsgPaintFrameToDC(Message); break;
    default: OldWindowProc(Message); break;
    }
    if (!alive.Alive())
        return;
    // The non-client mouse messages take the default row above, so the system's own handling of
    // them is finished when the frame objects get them here.
    AfterSavedProcedure(Message, FSizeMoveLoops != loopsBefore);
}

bool TbsSkinForm::LeaveMDIFamily()
{
    const TComponentToken alive = Token();
    const HWND h = FormWnd();
    // The state goes to normal before the first message, so a main form that looks at its children
    // while handling it sees this one as normal. The handle was taken at the start because the
    // last message names the window that leaves.
    FWindowState = FWindowStateInit = wsNormal;
    SendToMainForm(SKINMSG_MDI_CHILD_RESTORED, 0);
    if (!alive.Alive())
        return false;
    RefreshMainMenuBar();
    RefreshMDITabsBar();
    SendToMainForm(SKINMSG_MDI_CHILD_MOVED, WPARAM(h));
    return alive.Alive();
}

// ---------------------------------------------------------------------------------------------------------
// The window messages' rows

void TbsSkinForm::WMDestroy(TMessage& Message)
{
    // The timers stop before the window goes, so no tick works on a form being destroyed. A false
    // from LeaveMDIFamily means this component was freed on the way, and then the saved procedure
    // cannot be reached through it either.
    StopTimers();
    if (IsMDIChild() && !LeaveMDIFamily())
        return;
    OldWindowProc(Message);
}

void TbsSkinForm::WMActivate(TMessage& Message)
{
    const HWND h = FormWnd();
    if (!FSkinnableForm) {
        OldWindowProc(Message);
        return;
    }
    const TComponentToken alive = Token();
    OldWindowProc(Message);
    if (!alive.Alive())
        return;
    // Where no caption object changes with the activation, UpdateCaptionActive would leave the
    // frame in its old look, so the frame is repainted by message.
    if (h && (IsMaximizedMDIChild() || !CaptionActiveChanges()))
        SendMessage(h, WM_NCPAINT, 0, 0);
    if (IsMaximizedMDIChild())
        UpdateCaptionActive(false);
    else {
        ResetObjectsState();
        UpdateCaptionActive(true);
    }
    if (IsMDIForm())
        RefreshMainMenuBar();
}

// A click into the active MDI child while its caption shows inactive (its main form was not active) makes
// the caption active again at once.
void TbsSkinForm::WMMouseActivate(TMessage& Message)
{
    if (FSkinnableForm && IsMDIChild() && !FFormActive && GetActiveMDIChildSkinForm() == this) {
        const TComponentToken alive = Token();
        // Set before the paint message, so that the frame is already drawn as active.
        FFormActive = true;
        // The frame repaints as active also where no caption object changes (the built-in frame).
        if (FWindowState != wsMaximized && FForm->HandleAllocated() && !CaptionActiveChanges())
            SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
        if (!alive.Alive())
            return;
        UpdateCaptionActive(FWindowState != wsMaximized);
        if (!alive.Alive())
            return;
    }
    OldWindowProc(Message);
}

void TbsSkinForm::WMSetText(TMessage& Message)
{
    const bool skinnable = FSkinnableForm;
    const TComponentToken alive = Token();
    OldWindowProc(Message);
    if (!alive.Alive() || !skinnable)
        return;
    // The caption text is part of the frame, so a new text needs a new frame. For an MDI child it
    // also stands in the main form's menu and tabs bar, and a maximized child has the main form's
    // frame refreshed as well.
    if (HasBorder() && !IsMaximizedMDIChild())
        UpDateFormNC();
    if (IsMDIChild()) {
        UpDateChildCaptionInMenu(FForm);
        RefreshMDIBarTab(FForm);
        if (IsMaximizedMDIChild())
            if (TbsSkinForm* main = MDIMainComponent())
                main->UpDateFormNC();
    }
}

void TbsSkinForm::WMEraseBkgnd(TMessage& Message)
{
    // In an MDI form the MDI client window covers the client area and erases itself in
    // MDIClientWndProc. The exception is the inactive overlay: it sends this message with the DC
    // of its own bitmap to get the background, and FClientInActiveDraw lets that through to the
    // painters.
    if (IsMDIForm() && !FClientInActiveDraw) {
        OldWindowProc(Message);
        return;
    }
    const HDC dc = HDC(Message.WParam);
    // The MDI picture counts here just together with a ribbon. Otherwise an index of -1 means
    // there is no background picture, and PaintBG takes the tile from the client part of the frame
    // picture.
    if (!FSkinSupport)
        PaintBGDefault(dc);
    else if (FUseRibbon && FSD->MDIBGPictureIndex != -1)
        PaintBG3(dc);
    else if (FSD->BGPictureIndex == -1)
        PaintBG(dc);
    else
        PaintBG2(dc);
}

void TbsSkinForm::WMSetCursor(TMessage& Message)
{
    if (FSkinnableForm && FUseFormCursorInNCArea) {
        // The low word of LParam is the hit code. Codes outside the client and the sizing borders
        // are replaced by HTCLIENT while the high word stays, so the saved procedure sets the
        // form's cursor there: HTCAPTION, 2, is passed on as 1. The sizing arrows are kept.
        const int code = int(int16_t(LOWORD(uintptr_t(Message.LParam))));
        if (!(code == HTCLIENT || (code >= HTLEFT && code <= HTBOTTOMRIGHT)))
            Message.LParam = LPARAM((uintptr_t(Message.LParam) & ~uintptr_t(0xFFFF)) | HTCLIENT);
    }
    OldWindowProc(Message);
}

void TbsSkinForm::WMGetMinMaxInfo(TMessage& Message)
{
    // Filled in before the saved procedure, which therefore sees these limits and can still change
    // them.
    if (FSkinnableForm && Message.LParam) {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(Message.LParam);
        mmi->ptMinTrackSize = TPoint{GetMinWidth(), GetMinHeight()};
        mmi->ptMaxTrackSize = TPoint{GetMaxWidth(), GetMaxHeight()};
    }
    OldWindowProc(Message);
}

void TbsSkinForm::WMWindowPosChanged(TMessage& Message)
{
    const HWND h = FormWnd();
    if (const auto* wp = reinterpret_cast<const WINDOWPOS*>(Message.LParam)) {
        if ((wp->flags & SWP_HIDEWINDOW) && FBorderLayer->FVisible && FIsVistaOs && h &&
            !(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED))
            SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) | WS_EX_LAYERED);
        // The position is recorded before the saved procedure runs, while FForm still has its old
        // bounds. The comparison with FForm below relies on this to see that the corner has moved
        // during sizing.
        FFormLeft = wp->x;
        FFormTop = wp->y;
        // During a drag WMSizing owns the recorded size. Outside one, with FBorderLayerChangeSize
        // set, it is taken here, and WMSize counts on that because WM_SIZE is sent from within the
        // default handling of this message.
        if (!FSizing && FBorderLayerChangeSize) {
            FFormWidth = wp->cx;
            FFormHeight = wp->cy;
        }
        if (FSizing && (FForm->Top() != FFormTop || FForm->Left() != FFormLeft) && IsLayeredBordersActive())
            FBorderLayer->SetBoundsWithForm3(FFormLeft, FFormTop, FFormWidth, FFormHeight);
        // Outside sizing the border layer follows the position. The remembered corner is the one
        // WMSizing later compares with to see whether a drag moves it.
        if (!FSizing && !FBorderLayerChangeSize) {
            if (IsLayeredBordersActive())
                FBorderLayer->MoveWithForm2(FFormLeft, FFormTop);
            FOldFormLeft = FFormLeft;
            FOldFormTop = FFormTop;
        }
    }
    OldWindowProc(Message);
}

void TbsSkinForm::WMDisplayChange(TMessage& Message)
{
    // A smaller display can push the allowed maximum below the form's present size; the size is
    // then refreshed.
    if (HasBorder() && (GetMaxWidth() < FForm->Width() || GetMaxHeight() < FForm->Height()))
        RefreshFormSize();
    OldWindowProc(Message);
}

void TbsSkinForm::WMNCPaint(TMessage& Message)
{
    if (!FSkinnableForm) {
        OldWindowProc(Message);
        return;
    }
    // The message is still taken when there is no frame to paint, so the system does not draw one
    // of its own.
    if (!HasBorder() || IsMaximizedMDIChild())
        return;
    // With the full border the border layer shows the frame. FStopPainting holds back just the
    // built-in frame: SkinMsgBeforeChange switches skin support off and sets the flag, and without
    // it the built-in frame would appear until SkinMsgChange arrives.
    if (FSkinSupport) {
        if (FullBorderVisible())
            Message.Result = 1;
        else
            PaintNCSkin(0, false);
    } else if (!FStopPainting)
        PaintNCDefault(0, false);
}

void TbsSkinForm::WMSyncPaint(TMessage& Message)
{
    if (!FSkinnableForm || !FRollUpState) {
        OldWindowProc(Message);
        return;
    }
    if (const HWND h = FormWnd())
        SendMessage(h, WM_NCPAINT, 0, 0);
    Message.Result = 0;
}

void TbsSkinForm::WMSysCommand(TMessage& Message)
{
    // The system uses the low four bits of the command for itself, so they are masked before the
    // comparison. A double click on the caption of a maximized window, for instance, sends 0xF122,
    // which becomes SC_RESTORE, 0xF120.
    const WPARAM command = Message.WParam & 0xFFF0;
    if (command == SC_RESTORE) {
        const TComponentToken alive = Token();
        // The handler runs before the form is restored and may free the component, hence the test
        // before the saved procedure is called.
        OnRestore(this);
        if (!alive.Alive())
            return;
        OldWindowProc(Message);
        if (alive.Alive() && IsLayeredBordersActive() && Application && Application->MainFormOnTaskBar() && IsMainForm())
            FBorderLayer->ShowWithForm();
    } else if (command == SC_KEYMENU) {
        // The system's keyboard menu never opens: the skin's menus take the key.
        if (!InMainMenu) {
            // An open menu is closed before the bar and then the ribbon take the key. Pressing it
            // again in main menu mode leaves that mode.
            CloseOpenMenu();
            BarEnterMenuMode();
            if (FSkinRibbon)
                RibbonKeyMenu();
        } else
            ExitMainMenu();
    } else
        OldWindowProc(Message);
}

void TbsSkinForm::WMTimer(TMessage& Message)
{
    // Timer 1 is the one WMShowWindow starts for the fade; other timers go to the saved procedure.
    if (Message.WParam == 1)
        WMTimerFadeIn(Message);
    else
        OldWindowProc(Message);
}

void TbsSkinForm::WMMoving(TMessage& Message)
{
    if (FSkinnableForm && Message.LParam) {
        // The rectangle belongs to the system's move loop, and what is written into it is where
        // the window goes. A maximized form is held in place by writing back its present bounds; a
        // magnetic one gets the snapped corner with its size unchanged.
        auto* r = reinterpret_cast<TRect*>(Message.LParam);
        if (FWindowStateInit == wsMaximized && !IsMDIChild())
            *r = FForm->BoundsRect();
        else if (FMagnetic) {
            int x = r->Left, y = r->Top;
            const int w = FForm->Width(), hh = FForm->Height();
            MagneticSnap(x, y, w, hh);
            *r = TRect{x, y, x + w, y + hh};
        }
    }
    OldWindowProc(Message);
}

void TbsSkinForm::WMEnterSizeMove(TMessage& Message)
{
    if (FSkinnableForm) {
        GetCursorPos(&FOnMouseDownCoord);
        // Hover, tracking and capture are dropped so that no frame object stays lit or pressed
        // through the loop, which swallows the release of the button.
        ResetObjectsState();
        MouseTimer->SetEnabled(false);
        ActiveObject = MouseCaptureObject = -1;
        FSizeMove = true;
        ++FSizeMoveLoops;
        // Read again for each drag, since the user can change the setting in between. FFullDrag
        // decides whether WMSizing follows the bounds during the loop or WMSize takes its normal
        // path.
        BOOL full = FALSE;
        SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
        FFullDrag = full != FALSE;
    }
    OldWindowProc(Message);
}

void TbsSkinForm::WMExitSizeMove(TMessage& Message)
{
    if (FSkinnableForm) {
        const HWND h = FormWnd();
        // WMSizing records the proposed size clamped to the limits, which need not be what the
        // window got in the end. If the two differ, the form's real bounds are taken and laid out
        // once more.
        if (FSizing && (FForm->Width() != FFormWidth || FForm->Height() != FFormHeight)) {
            FFormLeft = FForm->Left();
            FFormTop = FForm->Top();
            FFormWidth = FForm->Width();
            FFormHeight = FForm->Height();
            ApplyFormSize(true);
        }
        // Cleared before the paint and the saved procedure below, so that a size arriving from now
        // on takes the normal path in WMSize.
        FSizing = FSizeMove = false;
        MouseTimer->SetEnabled(false);
        ActiveObject = OldActiveObject = MouseCaptureObject = -1;
        if (FSD && !FSD->Empty && h)
            SendMessage(h, WM_NCPAINT, 0, 0);
        if (IsLayeredBordersActive())
            FBorderLayer->SetBoundsWithForm();
    }
    OldWindowProc(Message);
}

// ---------------------------------------------------------------------------------------------------------
// The skin-set messages' rows

void TbsSkinForm::SkinMsgBeforeChange(TMessage& Message)
{
    if (Message.WParam && reinterpret_cast<TbsSkinData*>(Message.WParam) == FSD) {
        const TComponentToken alive = Token();
        // The order matters: the bounds are remembered before skin support goes, painting and skin
        // support are off before the pictures are forgotten, and the timers stop before the
        // objects their ticks walk through are cleared.
        RememberBounds();
        FStopPainting = true;
        FSkinSupport = false;
        ForgetSkinPictures();
        StopTimers();
        ClearObjects();
        NotifyBeforeSkinChange(FSD, FForm);
        OnBeforeChangeSkinData(this);
        if (!alive.Alive())
            return;
    }
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgChange(TMessage& Message)
{
    const TComponentToken alive = Token();
    // Cleared before the skin is applied, so that if skin support stays off the built-in frame can
    // be painted again.
    FStopPainting = false;
    auto* sd = reinterpret_cast<TbsSkinData*>(Message.WParam);
    if (sd && sd == FSD)
        ApplySkinData();
    if (!alive.Alive())
        return;
    NotifySkinChange(sd, FForm);
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgAfterChange(TMessage& Message)
{
    const TComponentToken alive = Token();
    // The main form's frame may have changed its client area: maximized children fit it again.
    if (Message.WParam && reinterpret_cast<TbsSkinData*>(Message.WParam) == FSD && IsMDIForm()) {
        FitMDIChildren();
        if (!alive.Alive())
            return;
    }
    OnAfterChangeSkinData(this);
    if (!alive.Alive())
        return;
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgMenuClosed(TMessage& Message)
{
    SkinMenuClose();
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgMDIQueryMaximized(TMessage& Message)
{
    // Answered without the saved procedure. WMShowWindow of an MDI child asks this, and on a 1 the
    // new child is maximized too.
    Message.Result = (IsMDIForm() && FMDIChildMaximized) ? 1 : 0;
}

void TbsSkinForm::SkinMsgResStringsChanged(TMessage& Message)
{
    SetDefaultObjectHints();
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgSkinnableChanged(TMessage& Message)
{
    const TComponentToken alive = Token();
    // Forms with a ribbon and MDI children keep their own setting; the others follow the skin data
    // named in WParam.
    if (!FUseRibbon && FSD && reinterpret_cast<TbsSkinData*>(Message.WParam) == FSD && !IsMDIChild())
        SetSkinnableForm(FSD->SkinnableForm());
    if (!alive.Alive())
        return;
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgTrayRestore(TMessage& Message)
{
    // The marker in Tag stands for a form kept in the tray. Several tests here accept either a
    // visible form or this marker, so once it is cleared they go by visibility alone.
    if (FForm->Tag() == bsTrayMarker) {
        if (IsLayeredBordersActive()) {
            if (Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
                SetForegroundWindow(Application->MainForm()->Handle());
            ActivateStayOnTopForms();
        }
        FForm->SetTag(0);
    }
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgLayeredBordersChanged(TMessage& Message)
{
    // The bounds are remembered before the border layer is shown or hidden and are restored after
    // it, in both directions.
    RememberBounds();
    if (IsLayeredBordersActive() && FForm->Visible() && !FBorderLayer->FVisible) {
        FBorderLayer->SetActive(FFormActive, false);
        FBorderLayer->ShowWithForm();
        RestoreBoundsAfterBorderChange();
        FForm->Show();
    } else if (!IsLayeredBordersActive() && FBorderLayer->FVisible) {
        FBorderLayer->Hide();
        RestoreBoundsAfterBorderChange();
    }
    if (FBorderLayer->FData && FBorderLayer->FData->FullBorder)
        ApplySkinData();
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgAeroBlurChanged(TMessage& Message)
{
    if (IsLayeredBordersActive() && FBorderLayer->FVisible) {
        FBorderLayer->Hide();
        FBorderLayer->ShowWithForm();
    }
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgQuerySkinned(TMessage& Message)
{
    // Both conditions are needed for the answer that the form is not skinned: with FIsVistaOs
    // false, a form with skinning off still reports itself as skinned.
    Message.Result = (!FSkinnableForm && FIsVistaOs) ? SKINMSG_NOT_SKINNED : SKINMSG_SKINNED;
}

void TbsSkinForm::SkinMsgSmartShowBegin(TMessage& Message)
{
    FSmartEffectsShow = true;
    OldWindowProc(Message);
}

void TbsSkinForm::SkinMsgSmartShowEnd(TMessage& Message)
{
    // An end without a begin before it just goes on to the saved procedure.
    if (FSmartEffectsShow) {
        FSmartEffectsShow = false;
        if ((FForm->Visible() || FForm->Tag() == bsTrayMarker) && IsLayeredBordersActive()) {
            FBorderLayer->SetActive(true, false);
            FBorderLayer->ShowWithFormAnimation();
        }
    }
    OldWindowProc(Message);
}

bool TbsSkinForm::PaintFrameToDC(TMessage& Message)
{
    // WParam is the DC to paint into. On false SkinMsgPaintNCToDC leaves the result as it was, so
    // its sender can tell that nothing was painted; SkinMsgPaintFrameToDC answers with its mark in
    // both cases.
    if (!Message.WParam || !HasBorder() || IsMaximizedMDIChild())
        return false;
    if (FSkinSupport)
        PaintNCSkin(HDC(Message.WParam), true);
    else
        PaintNCDefault(HDC(Message.WParam), true);
    return true;
}

void TbsSkinForm::SkinMsgPaintNCToDC(TMessage& Message)
{
    if (!FSkinnableForm)
        OldWindowProc(Message);
    else if (PaintFrameToDC(Message))
        Message.Result = SKINMSG_NC_PAINTED;
}

void TbsSkinForm::SkinMsgPaintFrameToDC(TMessage& Message)
{
    if (!FSkinnableForm || Message.LParam != SKINMSG_PAINT_TO_DC_MARK) {
        OldWindowProc(Message);
        return;
    }
    PaintFrameToDC(Message);
    Message.Result = SKINMSG_PAINT_TO_DC_MARK;
}

// ---------------------------------------------------------------------------------------------------------
// Rows with several steps, and the hit test

void TbsSkinForm::WMNCHitTest(TMessage& Message)
{
    // With the full border the border layer stands for the frame, so the whole form window counts
    // as client.
    if (FullBorderVisible())
        Message.Result = HTCLIENT;
    else if (FSkinnableForm) {
        // The message carries screen coordinates, while the hit tests and the object tracking work
        // in frame coordinates.
        TPoint p = MessagePoint(Message.LParam);
        ScreenToFramePoint(p);
        Message.Result = FSkinSupport ? SkinHitTest(p) : DefaultHitTest(p);
        if (!MouseTimer->Enabled() && Message.Result == 19) {
            TrackActiveObject(p.X, p.Y, true);
            MouseTimer->SetEnabled(true);
        }
    } else {
        OldWindowProc(Message);
        // The saved procedure may have freed the form; nothing of it is read afterwards.
    }
}

void TbsSkinForm::WMSize(TMessage& Message)
{
    // Within a full-window drag WMSizing follows the bounds; only the logo wants painting again.
    if (FSizeMove && FFullDrag) {
        if (!FLogoBitMap->Empty() && !IsMDIForm())
            FForm->Invalidate();
        OldWindowProc(Message);
        return;
    }
    const TComponentToken alive = Token();
    // There are two orders. Normally the saved procedure runs first and the new size is read from
    // the form. With FBorderLayerChangeSize set, WMWindowPosChanged has already recorded the size,
    // so the layer and the layout are adjusted first and the saved procedure follows below.
    if (!FBorderLayerChangeSize) {
        OldWindowProc(Message);
        if (!alive.Alive())
            return;
        FFormWidth = FForm->Width();
        FFormHeight = FForm->Height();
    }
    HMagnetized = VMagnetized = HMagnetized2 = VMagnetized2 = false;
    if (!FSkinSupport) {
        if (FSkinnableForm) {
            UpdateWindowRegion(true);
            if (FForm->HandleAllocated())
                SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
        }
    } else if (FSD && FSkinnableForm && GetMinWidth() <= FFormWidth && GetMinHeight() <= FFormHeight) {
        if (IsLayeredBordersActive()) {
            // In the first case FForm has not taken the new size yet, so the recorded bounds are
            // passed; in the second the layer can read them from the form.
            if (FBorderLayerChangeSize)
                FBorderLayer->SetBoundsWithForm3(FFormLeft, FFormTop, FFormWidth, FFormHeight);
            else
                FBorderLayer->SetBoundsWithForm();
        }
        ApplyFormSize(true);
    }
    if (FBorderLayerChangeSize) {
        OldWindowProc(Message);
        if (!alive.Alive())
            return;
    }
    if (FAlphaBlend && FAlphaBlendValue != 255 && IsWindows2000OrLater() && FForm->HandleAllocated()) {
        SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
        FForm->Invalidate();
    }
    if (!FLogoBitMap->Empty() && !IsMDIForm())
        FForm->Invalidate();
}

void TbsSkinForm::WMNCCalcSize(TMessage& Message)
{
    if (!FSkinnableForm) {
        OldWindowProc(Message);
        return;
    }
    // The rectangle stays as it came, so the client area fills the whole window.
    if (IsMaximizedMDIChild() || !HasBorder())
        return;
    // With WParam set, LParam points to a structure whose first rectangle is the proposed window;
    // otherwise it is that rectangle itself. Either is turned into the client area in place.
    TRect* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                              : reinterpret_cast<TRect*>(Message.LParam);
    if (!r)
        return;
    if (FSkinSupport) {
        CalcFramePoints();
        if (FullBorderVisible()) {
            Message.Result = 1;
            return;
        }
        // The borders keep the widths they have in the skin picture: with a picture 200 wide and a
        // client from 4 to 195, the window loses 4 pixels at the left and 200 - 195 = 5 at the
        // right.
        const TRect& c = FSD->ClRect;
        r->Left += c.Left;
        r->Top += c.Top;
        r->Right -= FSD->FPicture->Width() - c.Right;
        r->Bottom -= FSD->FPicture->Height() - c.Bottom;
    } else {
        // These insets have to match the area PaintNCDefault clips out, or the frame and the
        // client would paint over each other.
        r->Left += 3;
        r->Top += GetDefCaptionHeight() + 3;
        r->Right -= 3;
        r->Bottom -= 3;
    }
    // A window smaller than its borders gets an empty client area instead of a reversed rectangle.
    r->Right = std::max(r->Right, r->Left);
    r->Bottom = std::max(r->Bottom, r->Top);
}

void TbsSkinForm::WMSizing(TMessage& Message)
{
    if (!FSizeMove || !FFullDrag) {
        OldWindowProc(Message);
        return;
    }
    // From here until WMExitSizeMove the recorded size comes from this row, and WMWindowPosChanged
    // leaves it alone.
    FSizing = true;
    FBorderLayerChangeSize = false;
    HMagnetized = VMagnetized = HMagnetized2 = VMagnetized2 = false;
    const TComponentToken alive = Token();
    OldWindowProc(Message);
    if (!alive.Alive() || !Message.LParam)
        return;
    // Read after the saved procedure, which may have adjusted the rectangle. The upper limit is
    // applied last and so wins if the two limits conflict.
    const TRect& r = *reinterpret_cast<const TRect*>(Message.LParam);
    FFormWidth = std::min(std::max(r.Width(), GetMinWidth()), bsMaxFormSize);
    FFormHeight = std::min(std::max(r.Height(), GetMinHeight()), bsMaxFormSize);
    if (!FSkinSupport) {
        if (FSkinnableForm)
            UpdateWindowRegion(true);
        return;
    }
    if (FSkinnableForm && FForm->Width() >= GetMinWidth() && FForm->Height() >= GetMinHeight() &&
        (FForm->Width() != FFormWidth || FForm->Height() != FFormHeight)) {
        // The layer is sized here while the top left corner stays put. When the drag moves that
        // corner, WMWindowPosChanged places the layer with the new position, and doing it here as
        // well would use the corner of the step before.
        if (IsLayeredBordersActive() && FFormTop == FOldFormTop && FFormLeft == FOldFormLeft)
            FBorderLayer->SetBoundsWithForm3(FFormLeft, FFormTop, FFormWidth, FFormHeight);
        FOldFormTop = FFormTop;
        FOldFormLeft = FFormLeft;
        ApplyFormSize(true);
    }
}

void TbsSkinForm::WMShowWindow(TMessage& Message)
{
    const TComponentToken alive = Token();
    const HWND h = FForm->HandleAllocated() ? FForm->Handle() : 0;
    const bool showing = intptr_t(Message.WParam) > 0;
    // WMTimerFadeIn tests these conditions again when the timer fires. A change has to be made in
    // both places, or a form could be left at alpha 0.
    const bool fadeWanted =
        IsWindows2000OrLater() && (FAlphaBlend || FAlphaBlendAnimation || (FSD && FSD->AnimationForAllWindows()));
    // The start position is applied once; clearing FStartShow lets later shows keep the place the
    // form has by then. A form that starts maximized or minimized with another placement than the
    // default keeps the flag for a later show.
    auto firstPlacement = [&] {
        if (FStartShow && FPositionInMonitor == bspDefault)
            FStartShow = false;
        else if (FStartShow && FWindowState == wsNormal) {
            FStartShow = false;
            ApplyPositionInMonitor();
        }
    };
    auto subclassClient = [&] {
        if (IsMDIForm() && h)
            SubclassMDIClient(FForm->ClientHandle());
    };
    if (FSkinnableForm && showing) {
        // A restore handler the application already has is left in place.
        if (IsMainForm() && !Application->OnRestore.Assigned())
            Application->OnRestore = TNotifyEvent(this, &TbsSkinForm::AppRestore);
        firstPlacement();
        // A value of 0 would make the fade end with an invisible form.
        if (FSD && FSD->AnimationForAllWindows() && FAlphaBlendValue == 0)
            FAlphaBlendValue = 255;
        if (h && (fadeWanted || UseBorderFadeIn())) {
            // The system's own show animation would run together with the fade, so it is switched
            // off, once for the form.
            if (FIsVistaOs && !DisableDWMAnimation) {
                SetDwmTransitions(h, false);
                DisableDWMAnimation = true;
            }
            // The window becomes layered with alpha 0 before it is visible, so it does not flash
            // up in full first. Timer 1 then lets WMTimerFadeIn bring it up from the message loop;
            // without the timer the form would stay invisible.
            const intptr_t ex = GetWindowLongPtr(h, GWL_EXSTYLE);
            if (!(ex & WS_EX_LAYERED))
                SetWindowLongPtr(h, GWL_EXSTYLE, ex | WS_EX_LAYERED);
            SetWindowAlphaBlend(h, 0);
            if (IsLayeredBordersActive() && (FForm->Visible() || FForm->Tag() == bsTrayMarker)) {
                FBorderLayer->CheckFormAlpha(0, false);
                FBorderLayer->ShowWithForm();
            }
            SetTimer(h, 1, 1, nullptr);
        }
        if (IsMDIForm())
            subclassClient();
        RefreshFormSize();
        if (IsMDIChild()) {
            // The child is entered in the menu and the bar before it asks whether the children are
            // maximized. It follows them just if it has the maximize button.
            AddChildToMenu(FForm);
            AddChildToBar(FForm);
            if (Application && Application->MainForm() && Application->MainForm()->HandleAllocated() &&
                SendMessage(Application->MainForm()->Handle(), SKINMSG_MDI_QUERY_MAXIMIZED, 0, 0) == 1 &&
                (FBorderIcons & biMaximize))
                SetWindowState(wsMaximized);
            if (!alive.Alive())
                return;
        }
        // The system would draw a native menu bar inside the frame that the skin paints.
        if (FForm->Menu())
            FForm->SetMenu(nullptr);
    } else if (FSkinnableForm) {
        // On hiding, the open layers go first. An MDI child then leaves the menu and the bar
        // before the main form is told, with the handle of the window that goes.
        if (FLayerManager->IsVisible)
            FLayerManager->Hide();
        if (FMenuLayerManager->IsVisible)
            FMenuLayerManager->Hide();
        if (IsMDIChild()) {
            DeleteChildFromMenu(FForm);
            DeleteChildFromBar(FForm);
            SendToMainForm(SKINMSG_MDI_CHILD_MOVED, WPARAM(h));
            if (!alive.Alive())
                return;
        }
        if (FBorderLayer->FVisible && FIsVistaOs && h && !(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED))
            SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) | WS_EX_LAYERED);
    } else if (showing) {
        // Without skinning the form still gets its first placement, the hook on its MDI client and
        // the fade; frame, menus and border layer are left alone.
        firstPlacement();
        subclassClient();
        if (h && fadeWanted) {
            SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) | WS_EX_LAYERED);
            SetWindowAlphaBlend(h, 0);
            SetTimer(h, 1, 1, nullptr);
        }
    }
    if (!alive.Alive())
        return;
    OldWindowProc(Message);
}

void TbsSkinForm::WMNCActivate(TMessage& Message)
{
    if (!FSkinnableForm) {
        OldWindowProc(Message);
        return;
    }
    FBorderLayerChangeSize = false;
    if (SkinMenu->Visible())
        SkinMenu->Hide();
    if (FLayerManager->IsVisible)
        FLayerManager->Hide();
    if (FMenuLayerManager->IsVisible)
        FMenuLayerManager->Hide();
    FFormActive = Message.WParam != 0;
    // A point outside the frame takes the tracking off whatever object was under the pointer.
    if (!FFormActive)
        TrackActiveObject(-1, -1, false);
    const TComponentToken alive = Token();
    // The saved procedure runs just for the MDI cases named here. Elsewhere the answer is 1,
    // because a 0 in reply to a deactivation would refuse it.
    if ((IsMDIForm() && !FIsVistaOs) || (IsMDIChild() && FForm->Visible())) {
        OldWindowProc(Message);
        if (!alive.Alive())
            return;
    } else
        Message.Result = 1;   // the system never paints a caption of its own
    // False is passed where the form has no frame of its own to show: a maximized MDI child or a
    // form without border.
    if (IsMaximizedMDIChild() || !HasBorder())
        UpdateCaptionActive(false);
    else {
        if (FForm->HandleAllocated() && !CaptionActiveChanges())
            SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
        UpdateCaptionActive(true);
    }
    if (!alive.Alive())
        return;
    if (FForm->Visible() && FClientInActiveEffect) {
        if (FFormActive)
            HideClientInActiveEffect();
        else
            ShowClientInActiveEffect();
    }
    if (IsMDIChild()) {
        RefreshMainMenuBar();
        RefreshMDITabsBar();
    }
    // The layer follows the activation of a visible form. A hidden form loses a layer that is
    // still showing, unless the tray marker says that the form is kept in the tray.
    if (FForm->Visible() && IsLayeredBordersActive())
        FBorderLayer->SetActive(FFormActive, true);
    else if (!FForm->Visible() && FForm->Tag() != bsTrayMarker && FBorderLayer->FVisible)
        FBorderLayer->Hide();
}

void TbsSkinForm::WMTimerFadeIn(TMessage& Message)
{
    const HWND h = FForm->HandleAllocated() ? FForm->Handle() : 0;
    const bool all = FSD && FSD->AnimationForAllWindows();
    // Here the form is made opaque at once by dropping the layered style, and the border layer is
    // given the full alpha. The step by step rise in the other branch is not used.
    if (h && UseBorderFadeIn()) {
        KillTimer(h, 1);
        SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) & ~intptr_t(WS_EX_LAYERED));
        if (IsLayeredBordersActive() && (FForm->Visible() || FForm->Tag() == bsTrayMarker)) {
            FBorderLayer->SetActive(FFormActive, false);
            FBorderLayer->CheckFormAlpha(255, true);
        }
    } else if (h && IsWindows2000OrLater() && (FAlphaBlend || FAlphaBlendAnimation || all)) {
        // The timer is meant to fire once. It is stopped before ProcessMessages below, which could
        // otherwise deliver it again and start a second rise inside the first.
        KillTimer(h, 1);
        if (IsLayeredBordersActive())
            FBorderLayer->SetActive(FFormActive, false);
        const bool animated = FAlphaBlendAnimation || all;
        // An animation without a fixed translucency ends opaque; with FAlphaBlend set it ends at
        // the form's own value.
        const int target = (animated && !FAlphaBlend) ? 255 : FAlphaBlendValue;
        const TComponentToken alive = Token();
        if (animated) {
            // A target of 255 gives steps of 17 and 15 rounds; 200 gives 13 and 16 rounds, the
            // last one capped at 200. For a target below 15 the division gives 0, and the lower
            // bound of 1 keeps the loop from running forever.
            const int step = std::max(target / 15, 1);
            // Waiting messages are handled before the rise, since the loop below dispatches none.
            // One of them may free the component, so the token is checked next.
            if (Application)
                Application->ProcessMessages();
            if (!alive.Alive())
                return;
            int alpha = 0;
            DWORD last = GetTickCount();
            // A short rise that holds the thread: one step whenever more than 5 ms have passed.
            while (alpha < target) {
                const DWORD now = GetTickCount();
                // The unsigned difference stays right when the tick count wraps around.
                if (now - last <= 5)
                    continue;
                last = now;
                alpha = std::min(alpha + step, target);
                SetWindowAlphaBlend(h, uint8_t(alpha));
                if (IsLayeredBordersActive())
                    FBorderLayer->CheckFormAlpha(alpha, true);
            }
            if (IsLayeredBordersActive() && !FullBorderVisible())
                FBorderLayer->SetBoundsWithForm();
        } else if (target != 255) {
            SetWindowAlphaBlend(h, FAlphaBlendValue);
            if (IsLayeredBordersActive()) {
                FBorderLayer->CheckFormAlpha(FAlphaBlendValue, true);
                if (!FullBorderVisible())
                    FBorderLayer->SetBoundsWithForm();
            }
        }
        // An opaque form no longer needs the layered style, so it goes back to ordinary drawing.
        if (target == 255) {
            SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) & ~intptr_t(WS_EX_LAYERED));
            if (IsLayeredBordersActive())
                FBorderLayer->CheckFormAlpha(255, true);
        }
    }
    OldWindowProc(Message);
}

// ---------------------------------------------------------------------------------------------------------
// After the saved procedure: the frame objects take the non-client mouse

void TbsSkinForm::AfterShowWindow(TMessage& Message)
{
    const bool shown = intptr_t(Message.WParam) > 0;
    if (shown && IsMDIChild()) {
        const TComponentToken alive = Token();
        SendToMainForm(SKINMSG_MDI_CHILD_MOVED, 0);
        if (!alive.Alive())
            return;
    }
    // The layer is shown here just when none of the conditions for a fade holds; with a fade,
    // WMShowWindow and WMTimerFadeIn look after it.
    if (!shown && IsLayeredBordersActive())
        FBorderLayer->Hide();
    else if (shown && IsWindows2000OrLater() && !FAlphaBlendAnimation && !FAlphaBlend && !UseBorderFadeIn() &&
             !(FSD && FSD->AnimationForAllWindows()) && (FForm->Visible() || FForm->Tag() == bsTrayMarker) &&
             IsLayeredBordersActive()) {
        if (Application)
            Application->ProcessMessages();
        FBorderLayer->SetActive(true, false);
        FBorderLayer->ShowWithForm();
    }
}

void TbsSkinForm::AfterFramePress(TMessage& Message, bool LoopRan)
{
    if (FSizeMove) {
        FSizeMove = false;
        return;
    }
    // The press moved or sized the form and has been released: it is over, and the frame object now under
    // its point (the form has moved or grown) never saw it.
    if (LoopRan)
        return;
    TPoint p = MessagePoint(Message.LParam);
    ScreenToFramePoint(p);
    // Tracked first, so that a press without a mouse move before it still finds its object.
    TrackActiveObject(p.X, p.Y, true);
    const TComponentToken alive = Token();
    ObjectMouseDown(mbLeft, p.X, p.Y);
    if (alive.Alive() && Message.WParam == HTCAPTION)
        MouseCaptureObject = -1;
}

void TbsSkinForm::AfterFrameDoubleClick(TMessage& Message)
{
    TPoint p = MessagePoint(Message.LParam);
    ScreenToFramePoint(p);
    const TComponentToken alive = Token();
    // The system sends the double click in place of the second press, so the object is given that
    // press here before the double click itself.
    TrackActiveObject(p.X, p.Y, true);
    ObjectMouseDown(mbLeft, p.X, p.Y);
    if (alive.Alive())
        ObjectDblClick();
    if (!alive.Alive() || Message.WParam != HTCAPTION)
        return;
    // Tried in this order: a minimized form returns to normal, a normal one that is not rolled up
    // is maximized if it has the button, and a maximized one returns to normal. What is left
    // toggles the roll-up, for example a form of fixed size.
    if (IsSizeable() && FWindowStateInit == wsMinimized)
        SetWindowState(wsNormal);
    else if (IsSizeable() && FWindowStateInit != wsMaximized && !FRollUpState && (FBorderIcons & biMaximize))
        SetWindowState(wsMaximized);
    else if (IsSizeable() && FWindowStateInit == wsMaximized && !MaxRollUpState)
        SetWindowState(wsNormal);
    else
        SetRollUpState(!FRollUpState);
    if (alive.Alive())
        MouseCaptureObject = -1;
}

void TbsSkinForm::AfterSavedProcedure(TMessage& Message, bool LoopRan)
{
    const bool skinnable = FSkinnableForm;
    auto framePoint = [&] {
        TPoint p = MessagePoint(Message.LParam);
        ScreenToFramePoint(p);
        return p;
    };
    switch (Message.Msg) {
    case WM_MOVE:
    case WM_SIZE:
        if (IsMDIChild())
            SendToMainForm(SKINMSG_MDI_CHILD_MOVED, 0);
        break;
    case WM_SHOWWINDOW: AfterShowWindow(Message); break;
    case WM_NCMOUSEMOVE:
        if (skinnable) {
            const TPoint p = framePoint();
            ObjectMouseMove(p.X, p.Y);
        }
        break;
    case WM_NCLBUTTONDOWN:
        if (skinnable)
            AfterFramePress(Message, LoopRan);
        break;
    case WM_NCLBUTTONUP:
        if (skinnable) {
            const TPoint p = framePoint();
            ObjectMouseUp(mbLeft, p.X, p.Y);
        }
        break;
    case WM_NCLBUTTONDBLCLK:
        if (skinnable)
            AfterFrameDoubleClick(Message);
        break;
    case WM_NCRBUTTONDOWN:
        if (skinnable && Message.WParam == HTCAPTION) {
            MouseCaptureObject = -1;
            if (!FDisableSystemMenu) {
                // The menu takes the screen point as it came, unlike the object handlers, which
                // need a frame point.
                const TPoint p = MessagePoint(Message.LParam);
                PopupSystemMenuAt(p.X, p.Y);
            }
        }
        break;
    case WM_NCRBUTTONDBLCLK:
        if (skinnable && Message.WParam == HTCAPTION)
            MouseCaptureObject = -1;
        break;
    // A press that began on a frame object can be released over the client. The point -1, -1 lies
    // outside the frame, so the release is reported without hitting an object.
    case WM_LBUTTONUP: ObjectMouseUp(mbLeft, -1, -1); break;
    case WM_RBUTTONUP: ObjectMouseUp(mbRight, -1, -1); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The MDI client window of an MDI main form

void TbsSkinForm::MDIClientWndProc(TMessage& Message, const TWindowHookNext& Next)
{
    // Chooses as WMEraseBkgnd does, except that the MDI picture counts with or without a ribbon
    // and the plain fill has the workspace colour.
    auto paint = [&](HDC DC) {
        if (!FSD || FSD->Empty || !FSkinSupport)
            PaintMDIBGDefault(DC);
        else if (FSD->MDIBGPictureIndex != -1)
            PaintBG3(DC);
        else if (FSD->BGPictureIndex == -1)
            PaintBG(DC);
        else
            PaintBG2(DC);
    };
    switch (Message.Msg) {
    case WM_SIZE: {
        // The client window takes its new size before the children are fitted to it.
        Next(Message);
        const TComponentToken alive = Token();
        FitMDIChildren();
        if (!alive.Alive())
            return;
        // A stretched background or a centred logo depends on the whole client size, so erasing
        // the newly exposed part would leave the rest out of step and the entire client is
        // invalidated. Plain tiles start at 0, 0 and stay right.
        const bool mdiBG = FSD && !FSD->Empty && FSD->MDIBGPictureIndex != -1;
        const bool stretch = FSkinSupport && ((FSD->StretchEffect && !mdiBG) || (FSD->MDIBGStretchEffect && mdiBG));
        if ((!FLogoBitMap->Empty() || stretch) && FClientWindow) {
            const TRect r{0, 0, FForm->ClientWidth(), FForm->ClientHeight()};
            RedrawWindow(FClientWindow, &r, 0, RDW_ERASE | RDW_INVALIDATE);
        }
        UpdateMDIScrollBars(true);
        break;
    }
    case WM_ERASEBKGND: paint(HDC(Message.WParam)); break;
    // With neither message passed on, the whole window is client area and no native border or
    // scroll bar is painted.
    case WM_NCCALCSIZE:
    case WM_NCPAINT: break;
    case WM_NCACTIVATE: Message.Result = 1; break;
    default: Next(Message); break;
    }
}

void TbsSkinForm::SubclassMDIClient(HWND Client)
{
    // WMShowWindow calls this on each show, so a client window that already has its hook is left
    // as it is.
    if (!IsWindow(Client) || (FClientHook && FClientWindow == Client && IsWindow(FClientWindow)))
        return;
    // A client window that went with its form's window leaves its hook behind: the new one takes over.
    UnsubclassMDIClient();
    FClientWindow = Client;
    // The hook keeps a pointer to this component, so it has to be removed before the component is
    // gone.
    FClientHook = PushWindowHook(Client, [this](TMessage& M, const TWindowHookNext& N) { MDIClientWndProc(M, N); });
}

void TbsSkinForm::UnsubclassMDIClient()
{
    // Does nothing without a hook. Both fields are reset so that SubclassMDIClient can hook the
    // same window again.
    if (!FClientHook)
        return;
    RemoveWindowHook(FClientHook);
    FClientHook = 0;
    FClientWindow = 0;
}
