// A side window of the layered border: its sizing zones and cursors, sizing and moving the form by mouse,
// the caption objects of a full border, and the double click on the caption.
#include <algorithm>

#include "bsSkinForm.h"

// Gives a side window of the border its mouse behaviour by finding the zone under the cursor and
// turning a drag into new form bounds. CreateEx fills in the border, form and side before it asks
// for the handle, because CreateParams reads them. MouseDown keeps the zone from HitTest in
// FHitMode and starts the drag, MouseMove passes the cursor's deltas to SizeStep or CaptionStep,
// and MouseUp ends it. The active and captured objects live in the layer border, shared by its
// side windows. Many calls can free the window, so a guard is checked before fields are used
// again.
TbsFormLayerWindow* TbsFormLayerWindow::CreateEx(TbsFormLayerBorder* ALayerBorder, TCustomForm* AForm,
                                                 TbsFormLayerBorderType AType)
{
    auto* w = new TbsFormLayerWindow(ALayerBorder);
    w->FLayerBorder = ALayerBorder;
    w->FForm = AForm;
    w->BorderType = AType;
    w->FBorderStyle = bsNone;
    w->FFormStyle = AForm && AForm->FormStyle() == fsStayOnTop ? fsStayOnTop : fsNormal;
    w->HandleNeeded();
    return w;
}

void TbsFormLayerWindow::CreateParams(TCreateParams& Params)
{
    TForm::CreateParams(Params);
    // Replaces the style the base class chose, so Windows adds no caption or frame of its own.
    Params.Style = WS_POPUP;
    // A piece of the form's frame: never activated, never placed by a window manager.
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE;
    const TbsDataSkinLayerFrame* d = FLayerBorder ? FLayerBorder->FData : nullptr;
    // An empty BorderRect leaves nothing to size by, and on a layered window this style lets the
    // mouse through to whatever lies below.
    if (d && RectIsEmpty(d->BorderRect))
        Params.ExStyle |= WS_EX_TRANSPARENT;
}

// A form that is rolled up, maximized or minimized cannot be sized by its border. HitTest then
// still reports caption objects, but no sizing zones.
bool TbsFormLayerWindow::CanSize() const
{
    const TbsSkinForm* f = FLayerBorder->BSF;
    return f && f->IsSizeable() && !f->RollUpState() && f->WindowState() == wsNormal;
}

// ---------------------------------------------------------------------------------------------------------
// Zones

TbsFormLayerBorderHit TbsFormLayerWindow::HitTest(int X, int Y)
{
    // Caption objects are tested first and win over the sizing zones. X and Y, in window
    // coordinates, serve only for the objects; the zones are compared with the cursor's screen
    // position.
    TbsFormLayerBorder* lb = FLayerBorder;
    const TbsDataSkinLayerFrame* d = lb->FData;
    TbsSkinForm* bsf = lb->BSF;
    if (!d || !bsf || !FForm)
        return bsflhNone;
    TPoint p;
    GetCursorPos(&p);
    const int l = FForm->Left(), t = FForm->Top(), w = FForm->Width(), h = FForm->Height();
    const int s = d->HitTestSize;
    TRect cr = d->CaptionRect;
    // The caption area is stretched by as much as the form is wider than ClRect and then moved to
    // screen coordinates. Its top is set HitTestSize below the border's top, so it keeps the
    // corner and side zones off the caption but leaves the topmost strip for sizing.
    cr.Right += w - d->ClRect.Width();
    cr.Top = d->BorderRect.Top + s;
    OffsetRect(cr, Left(), Top());

    if (d->FullBorder) {
        if (BorderType == bsflTop)
            lb->TrackActiveObject(X, Y);
    } else
        lb->ActiveObject = -1;
    // This comes before the test of CanSize, so the buttons of a maximized form still answer.
    if (lb->ActiveObject >= 0 && lb->ActiveObject < bsf->ObjectCount())
        return dynamic_cast<TbsSkinCaptionObject*>(bsf->Objects(lb->ActiveObject)) ? bsflCaption : bsflObject;
    if (!CanSize())
        return bsflhNone;

    // The form's bounds widened by the border's thickness. A window can reach further out than
    // that, and there the left and right sides report no zone.
    const int outerL = l - lb->LeftSize, outerT = t - lb->TopSize, outerR = l + w + lb->RightSize;
    const int bottom = Top() + Height();
    switch (BorderType) {
    case bsflLeft: return p.X >= outerL ? bsflhLeft : bsflhNone;
    case bsflRight: return p.X <= outerR ? bsflhRight : bsflhNone;
    case bsflTop: {
        // Corners come from the distances set in InitFrame: outerL 100 and HitTopLeftX 20 give a
        // corner from 100 to 120. The band lies between the two corners, s pixels high, and the
        // left and right strips continue below them to the window's lower end.
        const TRect tl{outerL, outerT, outerL + lb->HitTopLeftX, outerT + lb->HitTopLeftY};
        const TRect tr{outerR - lb->HitTopRightX, outerT, outerR, outerT + lb->HitTopRightY};
        const TRect band{tl.Right, tl.Top, tr.Left, tl.Top + s};
        const TRect left{tl.Left, tl.Bottom, tl.Left + s, bottom};
        const TRect right{tr.Left, tr.Bottom, tr.Right, bottom};
        if (tl.Contains(p) && !cr.Contains(p))
            return bsflhTopLeft;
        if (band.Contains(p))
            return bsflhTop;
        if (tr.Contains(p) && !cr.Contains(p))
            return bsflhTopRight;
        if (left.Contains(p) && !cr.Contains(p))
            return bsflhLeft;
        if (right.Contains(p) && !cr.Contains(p))
            return bsflhRight;
        return bsflhNone;
    }
    case bsflBottom: {
        const int b = t + h + lb->BottomSize;
        const TRect bl{outerL, b - lb->HitBottomLeftY, outerL + lb->HitBottomLeftX, b};
        const TRect br{outerR - lb->HitBottomRightX, b - lb->HitBottomRightY, outerR, b};
        const TRect band{bl.Right, bl.Top, br.Left, b};
        // The bottom window can start above its corners, and this part still sizes the left or
        // right edge.
        const TRect left{bl.Left, Top(), l, bl.Top};
        const TRect right{l + w, Top(), outerR, br.Top};
        if (bl.Contains(p))
            return bsflhBottomLeft;
        if (band.Contains(p))
            return bsflhBottom;
        if (br.Contains(p))
            return bsflhBottomRight;
        if (left.Contains(p))
            return bsflhLeft;
        if (right.Contains(p))
            return bsflhRight;
        return bsflhNone;
    }
    }
    return bsflhNone;
}

// ---------------------------------------------------------------------------------------------------------
// Messages

void TbsFormLayerWindow::Dispatch(TMessage& Message)
{
    const TbsDataSkinLayerFrame* d = FLayerBorder ? FLayerBorder->FData : nullptr;
    // A form on its way out is left alone (its windows going away may pass the focus here).
    auto activateForm = [this] {
        const TbsSkinForm* bsf = FLayerBorder ? FLayerBorder->BSF : nullptr;
        if (FForm && bsf && !(bsf->ComponentState() & csDestroying) && !FForm->Active())
            FForm->Show();
    };
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        TForm::Dispatch(Message);
        // Any side window starts the timer, though only the top one shows objects; over another
        // side the first tick stops it again.
        if (d && d->FullBorder)
            FLayerBorder->MouseTimer->SetEnabled(true);
        return;
    case CM_MOUSELEAVE:
        TForm::Dispatch(Message);
        if (d && d->FullBorder) {
            FLayerBorder->MouseTimer->SetEnabled(false);
            FLayerBorder->TrackActiveObject(-1, -1);
        }
        return;
    case WM_MOUSEACTIVATE: {
        // A click must not activate this window, so the form is brought up instead. The result is
        // set first, because the window may be gone afterwards.
        Message.Result = MA_NOACTIVATE;
        if (d && d->HitTestEnable) {
            TComponentGuard guard(this);
            activateForm();
            if (!guard.Alive())
                return;
            TPoint p;
            GetCursorPos(&p);
            ::ScreenToClient(Handle(), &p);
            // Runs after the activation, because objects are tracked only while the form counts as
            // active.
            FHitMode = HitTest(p.X, p.Y);
        }
        return;
    }
    // Focus is passed on to the form, and the base class does not see the message.
    case WM_SETFOCUS:
        activateForm();
        Message.Result = 1;
        return;
    case WM_LBUTTONDBLCLK:
        // The handler calls the base class itself, so falling through would dispatch the message
        // twice.
        if (d && d->FullBorder) {
            WMLButtonDblClk(Message);
            return;
        }
        break;
    default: break;
    }
    TForm::Dispatch(Message);
}

void TbsFormLayerWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TForm::MouseDown(Button, Shift, X, Y);
    TbsFormLayerBorder* lb = FLayerBorder;
    TbsSkinForm* bsf = lb->BSF;
    const TbsDataSkinLayerFrame* d = lb->FData;
    if (!bsf || !d)
        return;
    if (bsf->SkinMenu && bsf->SkinMenu->Visible())
        bsf->SkinMenu->Hide();
    // Lets a control with an open drop-down close it, as a click on the border takes no focus away
    // from it.
    if (FForm->ActiveControl())
        FForm->ActiveControl()->Perform(CM_CANCELMODE, 0, 0);
    const TbsFormLayerBorderHit r = HitTest(X, Y);
    FHitMode = r;
    // When the form cannot be sized, only presses on the caption or on an object go further.
    if (!d->HitTestEnable || (!CanSize() && r != bsflCaption && r != bsflObject))
        return;
    FInProcessMessages = false;
    // Only the left button on a sizing zone or the caption starts a drag, and a maximized form
    // stays where it is.
    FDown = r != bsflhNone && r != bsflObject && bsf->WindowState() != wsMaximized && Button == mbLeft;
    GetCursorPos(&MousePos1);
    MousePos2 = MousePos1;
    if (d->FullBorder && lb->ActiveObject >= 0 && lb->ActiveObject < bsf->ObjectCount()) {
        TbsActiveSkinObject* o = bsf->Objects(lb->ActiveObject);
        // The pressed object is remembered so that MouseUp can reach it even if the cursor has
        // moved to another one by then.
        if (Button != mbRight)
            lb->MouseCaptureObject = lb->ActiveObject;
        o->MouseDown(X, Y, Button);
        auto* caption = dynamic_cast<TbsSkinCaptionObject*>(o);
        // A press on a quick button does not drag the form.
        if (caption && caption->ActiveQuickButton != -1)
            FDown = false;
    }
    if (bsf->FLayerManager->IsVisible && FForm->FormStyle() == fsStayOnTop)
        bsf->FLayerManager->Update();
}

// Handles waiting messages in the middle of a drag so the form and border can repaint. The flag
// makes MouseMove drop the first move that arrives meanwhile, so that move does not start a step
// inside this one. False means that the window is gone and no field may be touched.
bool TbsFormLayerWindow::ProcessMessagesInStep()
{
    TComponentGuard guard(this);
    FInProcessMessages = true;
    if (Application)
        Application->ProcessMessages();
    if (!guard.Alive())
        return false;
    FInProcessMessages = false;
    return true;
}

// Works out new bounds for the edges the zone drags. With the left edge at 100, a width of 300 and
// DX -10, the form goes to 90 with a width of 310, and its right edge stays at 400.
void TbsFormLayerWindow::SizeStep(int DX, int DY, TPoint P)
{
    TbsFormLayerBorder* lb = FLayerBorder;
    TbsSkinForm* bsf = lb->BSF;
    const int s = lb->FData->HitTestSize;
    const int l = FForm->Left(), t = FForm->Top(), w = FForm->Width(), h = FForm->Height();
    // An enlarging delta counts only while the cursor is within that edge's band; shrinking always does.
    const bool growLeft = DX >= 0 || P.X <= l - lb->LeftSize + s;
    // Each move counts only its own delta, so the cursor can run ahead of a form held at its
    // smallest size. Without the band test the form would begin to grow as soon as the cursor
    // turned back, far from the edge.
    const bool growRight = DX <= 0 || P.X >= l + w + lb->RightSize - s;
    const bool growTop = DY >= 0 || P.Y <= t - lb->TopSize + s;
    const bool growBottom = DY <= 0 || P.Y >= t + h + lb->BottomSize - s;
    auto clampW = [bsf](int V) { return std::min(std::max(V, bsf->GetMinWidth()), bsf->GetMaxWidth()); };
    auto clampH = [bsf](int V) { return std::min(std::max(V, bsf->GetMinHeight()), bsf->GetMaxHeight()); };

    // The zone's edges: which of left, top, right and bottom it drags.
    const bool zl = FHitMode == bsflhLeft || FHitMode == bsflhTopLeft || FHitMode == bsflhBottomLeft;
    const bool zr = FHitMode == bsflhRight || FHitMode == bsflhTopRight || FHitMode == bsflhBottomRight;
    const bool zt = FHitMode == bsflhTop || FHitMode == bsflhTopLeft || FHitMode == bsflhTopRight;
    const bool zb = FHitMode == bsflhBottom || FHitMode == bsflhBottomLeft || FHitMode == bsflhBottomRight;
    const bool corner = (zl || zr) && (zt || zb);

    int dx = 0, dy = 0;
    if (zl || zr)
        dx = (zl ? growLeft : growRight) ? DX : 0;
    if (zt || zb)
        dy = (zt ? growTop : growBottom) ? DY : 0;
    const int rawW = zl ? w - dx : zr ? w + dx : w;
    const int rawH = zt ? h - dy : zb ? h + dy : h;
    // For the left edge with a width of 120, a minimum of 100 and a delta of 30, the raw width is
    // 90 and the clamped one 100. Applying both would push the right edge 10 pixels along, so the
    // step is dropped. The right and bottom edges can take the clamped size.
    const int nw = clampW(rawW), nh = clampH(rawH);
    // Dragging the left or top edge must not move the opposite one: a clamped size skips the step.
    if ((zl && nw != rawW) || (zt && nh != rawH))
        return;
    if (corner) {
        if ((dx == 0 && dy == 0) || (nw == w && nh == h))
            return;
    } else if ((zl || zr) ? (dx == 0 || nw == w) : (dy == 0 || nh == h))
        return;
    const int nx = zl ? l + dx : l, ny = zt ? t + dy : t;

    if (FForm->HandleAllocated())
        RedrawWindow(FForm->Handle(), nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (zt && dy > 0)
        lb->MoveWithForm2(nx, ny);
    FForm->SetBounds(nx, ny, nw, nh);
    // If the height did not change after all, windows moved ahead of the form are put back to
    // where it really is.
    if (zt && FForm->Height() == h)
        lb->MoveWithForm();
    // Set before messages are handled, so this delta is not counted a second time.
    MousePos1 = MousePos2;
    ProcessMessagesInStep();
}

// Moves the form by the delta, or to where the magnetic snap puts it. With DX 5 and an unsnapped
// left of 105, a snap to 100 leaves the form where it is, while a snap to 110 goes further the
// same way and is applied.
void TbsFormLayerWindow::CaptionStep(int DX, int DY)
{
    TbsFormLayerBorder* lb = FLayerBorder;
    TbsSkinForm* bsf = lb->BSF;
    const int l = FForm->Left(), t = FForm->Top(), w = FForm->Width(), h = FForm->Height();
    const int px = l + DX, py = t + DY;
    int x = px, y = py;
    bool corrected = false;
    if (bsf->Magnetic() && (DX != 0 || DY != 0)) {
        // A collapsed form snaps by its rolled-up height, not by the height it reports.
        const int mh = bsf->IsCollapsedWithFullBorder() ? lb->FData->RollUpFormHeight : h;
        bsf->MagneticSnap(x, y, w, mh);
        corrected = x != px || y != py;
        MousePos1 = MousePos2;
    }
    FInProcessMessages = true;
    // A snap pulls the form toward an edge; it moves on only when the snap went further the drag's way.
    const bool further = (DX > 0 && x > px) || (DX < 0 && x < px) || (DY > 0 && y > py) || (DY < 0 && y < py);
    if (!corrected || !bsf->Magnetic() || further) {
        if (DY > 0)
            lb->MoveWithForm2(x, y);
        FForm->SetBounds(x, y, w, h);
    }
    // Lines the border up with the bounds the form really has, whether it moved or not.
    lb->MoveWithForm();
    ProcessMessagesInStep();
}

void TbsFormLayerWindow::MouseMove(TShiftState Shift, int X, int Y)
{
    // A move that arrives while a step handles messages only resets the start point; otherwise
    // steps could nest.
    if (FInProcessMessages) {
        FInProcessMessages = false;
        MousePos1 = MousePos2;
        return;
    }
    TForm::MouseMove(Shift, X, Y);
    TbsFormLayerBorder* lb = FLayerBorder;
    TbsSkinForm* bsf = lb->BSF;
    const TbsDataSkinLayerFrame* d = lb->FData;
    if (!bsf || !d || !d->HitTestEnable)
        return;
    GetCursorPos(&MousePos2);
    const int dx = MousePos2.X - MousePos1.X, dy = MousePos2.Y - MousePos1.Y;
    if (!FDown) {
        bsf->FBorderLayerChangeSize = false;
        // In the top window of a full border this also updates ActiveObject, which the forwarding
        // below relies on.
        FHitMode = HitTest(X, Y);
        TCursor c = crDefault;
        switch (FHitMode) {
        case bsflhLeft:
        case bsflhRight: c = crSizeWE; break;
        case bsflhTop:
        case bsflhBottom: c = crSizeNS; break;
        case bsflhTopLeft:
        case bsflhBottomRight: c = crSizeNWSE; break;
        case bsflhTopRight:
        case bsflhBottomLeft: c = crSizeNESW; break;
        default: break;
        }
        SetCursor(c);
        if (d->FullBorder && lb->ActiveObject >= 0 && lb->ActiveObject < bsf->ObjectCount())
            bsf->Objects(lb->ActiveObject)->MouseMove(X, Y);
    } else {
        // While this is set TrackActiveObject does nothing, so buttons do not light up during a
        // drag. It is cleared by MouseUp and by a move without a drag.
        bsf->FBorderLayerChangeSize = true;
        TComponentGuard guard(this);
        switch (FHitMode) {
        case bsflhNone:
        case bsflObject: break;
        case bsflCaption: CaptionStep(dx, dy); break;
        default: SizeStep(dx, dy, MousePos2); break;
        }
        // Both steps handle messages, and the window may have been freed in them.
        if (!guard.Alive())
            return;
    }
    MousePos1 = MousePos2;
}

void TbsFormLayerWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TForm::MouseUp(Button, Shift, X, Y);
    TbsFormLayerBorder* lb = FLayerBorder;
    TbsSkinForm* bsf = lb->BSF;
    const TbsDataSkinLayerFrame* d = lb->FData;
    if (!bsf || !d)
        return;
    bsf->FBorderLayerChangeSize = false;
    FDown = FInProcessMessages = false;
    MousePos1 = MousePos2 = TPoint{0, 0};
    TComponentGuard guard(this);
    // Read and cleared before any object is called, since its handler may free this window.
    const int capture = lb->MouseCaptureObject;
    lb->MouseCaptureObject = -1;
    // The object that was pressed gets its release even when the cursor is now over another. If it
    // is still the active one, the call at the end delivers the release, so it arrives only once.
    if (d->FullBorder && capture >= 0 && capture < bsf->ObjectCount() && capture != lb->ActiveObject) {
        bsf->Objects(capture)->MouseUp(X, Y, Button);
        if (!guard.Alive())
            return;
    }
    if (!d->HitTestEnable || (!CanSize() && FHitMode != bsflCaption && FHitMode != bsflObject))
        return;
    if (d->FullBorder && lb->ActiveObject >= 0 && lb->ActiveObject < bsf->ObjectCount())
        bsf->Objects(lb->ActiveObject)->MouseUp(X, Y, Button);
}

void TbsFormLayerWindow::WMLButtonDblClk(TMessage& Message)
{
    TbsFormLayerBorder* lb = FLayerBorder;
    TbsSkinForm* bsf = lb->BSF;
    TComponentGuard guard(this);
    TbsFormLayerBorderHit r = HitTest(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    TbsActiveSkinObject* o =
        (lb->ActiveObject >= 0 && lb->ActiveObject < bsf->ObjectCount()) ? bsf->Objects(lb->ActiveObject) : nullptr;
    // A double click on a quick button counts as one on an object, so it does not maximize or roll
    // up the form.
    if (auto* caption = dynamic_cast<TbsSkinCaptionObject*>(o); r == bsflCaption && caption && caption->ActiveQuickButton != -1)
        r = bsflObject;
    MousePos1 = MousePos2;
    if (r == bsflObject) {
        auto* b = dynamic_cast<TbsSkinStdButtonObject*>(o);
        if (b && b->Command == cmSysMenu)
            b->DoClose();
    } else if (r == bsflCaption) {
        // A minimized or maximized form goes back to normal and a normal one is maximized. The
        // roll-up state is toggled instead when there is no maximize button, when the form is
        // already rolled up, or when it was rolled up while maximized.
        if (bsf->IsSizeable()) {
            if (bsf->WindowState() == wsMinimized)
                bsf->SetWindowState(wsNormal);
            else if (bsf->WindowState() != wsMaximized && !bsf->RollUpState() && (bsf->BorderIcons() & biMaximize)) {
                // The button is still down at this point, and a drag left running would move the
                // form after its state has changed.
                FDown = false;
                bsf->SetWindowState(wsMaximized);
            } else if (bsf->WindowState() == wsMaximized && !bsf->MaxRollUpState) {
                FDown = false;
                bsf->SetWindowState(wsNormal);
            } else
                bsf->SetRollUpState(!bsf->RollUpState());
        } else
            bsf->SetRollUpState(!bsf->RollUpState());
    }
    // Closing the form or changing its state may have freed this window.
    if (!guard.Alive())
        return;
    // The base class turns the double click into another MouseDown, which can capture an object
    // again; hence the capture is cleared after it and not before.
    TForm::Dispatch(Message);
    if (guard.Alive())
        FLayerBorder->MouseCaptureObject = -1;
}
