// TbsSkinUpDown: Position within Min..Max, the two buttons' geometry and faces (built-in, skinned, or the
// "resizebutton" face when the skin size is not used), press, hover and the held button's repeat.
#include <algorithm>

#include "bsSkinBoxCtrls.h"

namespace {

// Milliseconds for SetTimer: the wait after a press, the pace of the repeat, and the shorter delay
// used when the pointer comes back onto a button that is still held.
constexpr UINT FirstDelay = 500, RepeatInterval = 100, ResumeInterval = 50;

}   // namespace

TbsSkinUpDown::TbsSkinUpDown(TComponent* AOwner) : TbsSkinCustomControl(AOwner)
{
    FSkinDataName = "hupdown";
    FWidth = 50;
    FHeight = 25;
}

TbsSkinUpDown::~TbsSkinUpDown()
{
    if (TimerMode != 0 && HandleAllocated())
        KillTimer(Handle(), RepeatTimerId);
}

// ---- properties ----

void TbsSkinUpDown::SetPosition(int Value)
{
    // A value outside the range is refused, not clamped: with Max 10, Position 8 and a step of 3,
    // the request for 11 leaves Position at 8 and OnChange silent. Setting the value it already
    // has does raise OnChange.
    if (Value > FMax || Value < FMin)
        return;
    FPosition = Value;
    if (!(ComponentState() & csDesigning))
        OnChange(this);
}

void TbsSkinUpDown::SetMin(int Value)
{
    FMin = Value;
    // Position is pulled to the new limit directly, not through SetPosition, so OnChange is not
    // raised here. SetMax does the same.
    if (FPosition < FMin)
        FPosition = FMin;
}

void TbsSkinUpDown::SetMax(int Value)
{
    FMax = Value;
    if (FPosition > FMax)
        FPosition = FMax;
}

void TbsSkinUpDown::SetOrientation(TUDOrientation Value)
{
    FOrientation = Value;
    Repaint();
}

void TbsSkinUpDown::StepBy(int64_t Delta)
{
    // The sum is taken in 64 bits, because Position 2147483647 plus 1 would overflow an int. A
    // result that does not fit an int is dropped before SetPosition sees it.
    const int64_t next = int64_t(FPosition) + Delta;
    if (next < INT32_MIN || next > INT32_MAX)
        return;
    SetPosition(int(next));
}

// ---- skin and geometry ----

bool TbsSkinUpDown::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    // GetSkinData casts the entry to this class without a check, so whatever is accepted here must
    // derive from it.
    return dynamic_cast<TbsDataSkinUpDownControl*>(Entry) != nullptr;
}

void TbsSkinUpDown::GetSkinData()
{
    TbsSkinCustomControl::GetSkinData();
    if (FIndex != -1) {
        auto* e = static_cast<TbsDataSkinUpDownControl*>(Entry());
        ReadArrowRects(*e);
        // The face always has the skin's size: no corner points, no client part (the entry stays as it is).
        LTPt = RTPt = LBPt = RBPt = TPoint{0, 0};
        ClRect = TRect{};
        ResizeMode = RectIsEmpty(SkinRect) ? rmNoGeometry : rmFixed;
    }
    // Done with or without an entry, and after it is read, because the layout depends on FIndex.
    CalcButtonRects();
}

void TbsSkinUpDown::CalcButtonRects()
{
    // Button 0 steps up and button 1 steps down. Without the skin's rects the control is halved: 0
    // lies on top when vertical, on the right when horizontal. An odd size gives the spare pixel
    // to the second half: height 25 splits into 12 and 13.
    if (FIndex != -1 && FUseSkinSize) {
        Buttons[0].R = UpButtonRect;
        Buttons[1].R = DownButtonRect;
    } else if (FOrientation == udVertical) {
        Buttons[0].R = Rect(0, 0, Width(), Height() / 2);
        Buttons[1].R = Rect(0, Height() / 2, Width(), Height());
    } else {
        Buttons[1].R = Rect(0, 0, Width() / 2, Height());
        Buttons[0].R = Rect(Width() / 2, 0, Width(), Height());
    }
}

void TbsSkinUpDown::AdjustSkinSize(int& AWidth, int& AHeight)
{
    // Without the skin size the control keeps the size it was given, and DrawResizeButton fits the
    // faces to it.
    if (FUseSkinSize)
        TbsSkinCustomControl::AdjustSkinSize(AWidth, AHeight);
}

void TbsSkinUpDown::ApplyMaskRegion()
{
    if (FUseSkinSize)
        TbsSkinCustomControl::ApplyMaskRegion();
}

// ---- painting ----

int TbsSkinUpDown::ArrowKind(int I) const
{
    if (FOrientation == udVertical)
        return I == 0 ? 3 : 4;
    return I == 0 ? 2 : 1;
}

void TbsSkinUpDown::CreateControlDefaultImage(TBitmap* B)
{
    // SetOrientation just asks for a repaint, so the halves are worked out again before they are
    // drawn.
    CalcButtonRects();
    DrawButton(B->Canvas(), 0);
    DrawButton(B->Canvas(), 1);
}

void TbsSkinUpDown::CreateControlSkinImage(TBitmap* B)
{
    if (FUseSkinSize) {
        TbsSkinCustomControl::CreateControlSkinImage(B);
        DrawButton(B->Canvas(), 0);
        DrawButton(B->Canvas(), 1);
    } else {
        DrawResizeButton(B->Canvas(), 0);
        DrawResizeButton(B->Canvas(), 1);
    }
}

void TbsSkinUpDown::DrawButton(TCanvas* Cnvs, int I)
{
    const TbsCBButtonX& b = Buttons[I];
    if (FIndex == -1) {
        // The pressed look needs both flags: a held button goes back to normal while the pointer
        // is off it, though Down stays set.
        const TbsPartLook look = (b.Down && b.MouseIn) ? TbsPartLook::Pressed : b.MouseIn ? TbsPartLook::Hot : TbsPartLook::Normal;
        DrawDefaultPart(Cnvs, b.R, look);
        DrawSmallArrow(Cnvs, b.R, Enabled() ? clBlack : TColor(0x808080), ArrowKind(I));
        return;
    }
    // Skinned: the normal state is part of the face; hot and pressed images lie over it.
    TRect part;
    if (b.Down && b.MouseIn)
        part = I == 0 ? DownUpButtonRect : DownDownButtonRect;
    else if (b.MouseIn)
        part = I == 0 ? ActiveUpButtonRect : ActiveDownButtonRect;
    // An empty rect means the skin has no image for this state, and the face below stays visible.
    if (!RectIsEmpty(part))
        CopyPicturePart(Cnvs, b.R, Picture, part);
}

void TbsSkinUpDown::DrawResizeButton(TCanvas* Cnvs, int I)
{
    const TbsCBButtonX& bt = Buttons[I];
    const int w = bt.R.Width(), h = bt.R.Height();
    if (w <= 0 || h <= 0)
        return;
    const int index = FSD ? FSD->GetControlIndex("resizebutton") : -1;
    auto* e = index == -1 ? nullptr : dynamic_cast<TbsDataSkinButtonControl*>(FSD->CtrlList->Items(index));
    TBitmap* pic = e ? FSD->ActivePicture(e->PictureIndex) : nullptr;
    TRect normal = e ? e->SkinRect : TRect{};
    // Missing images fall back from down to active to normal, so an entry with just SkinRect shows
    // one face in all three states.
    TRect active = e && !RectIsEmpty(e->ActiveSkinRect) ? e->ActiveSkinRect : normal;
    TRect down = e && !RectIsEmpty(e->DownSkinRect) ? e->DownSkinRect : active;
    const TRect src = (bt.Down && bt.MouseIn) ? down : bt.MouseIn ? active : normal;
    // Without a usable "resizebutton" face the button keeps the built-in look.
    if (!PartInside(pic, src) || w > MaxSkinFaceSide || h > MaxSkinFaceSide) {
        const TbsPartLook look = (bt.Down && bt.MouseIn) ? TbsPartLook::Pressed : bt.MouseIn ? TbsPartLook::Hot : TbsPartLook::Normal;
        DrawDefaultPart(Cnvs, bt.R, look);
        DrawSmallArrow(Cnvs, bt.R, Enabled() ? clBlack : TColor(0x808080), ArrowKind(I));
        return;
    }
    TBitmap b;
    // The right and bottom points move by the size difference while the left and top ones stay.
    // With a face 20 wide and a button 25 wide, dW is 5 and an RTPoint.X of 15 becomes 20. A
    // button smaller than the face gives negative differences.
    const int dW = w - e->SkinRect.Width(), dH = h - e->SkinRect.Height();
    const TPoint nrt{e->RTPoint.X + dW, e->RTPoint.Y}, nlb{e->LBPoint.X, e->LBPoint.Y + dH},
        nrb{e->RBPoint.X + dW, e->RBPoint.Y + dH};
    const TRect ncl = Rect(e->ClRect.Left, e->ClRect.Top, e->ClRect.Right + dW, e->ClRect.Bottom + dH);
    ComposeSkinImage(e->LTPoint, e->RTPoint, e->LBPoint, e->RBPoint, e->ClRect, e->LTPoint, nrt, nlb, nrb, ncl, &b, pic,
                     src, w, h, true, e->LeftStretch, e->TopStretch, e->RightStretch, e->BottomStretch,
                     e->StretchEffect, e->StretchType);
    TColor glyph = (bt.Down && bt.MouseIn) ? e->DownFontColor : bt.MouseIn ? e->ActiveFontColor : e->FontColor;
    if (!Enabled())
        glyph = e->DisabledFontColor;
    Cnvs->Draw(bt.R.Left, bt.R.Top, &b);
    DrawSmallArrow(Cnvs, bt.R, glyph, ArrowKind(I));
}

// ---- pointer and repeat ----

void TbsSkinUpDown::StartTimer(UINT Interval)
{
    if (!HandleAllocated())
        return;
    KillTimer(Handle(), RepeatTimerId);
    SetTimer(Handle(), RepeatTimerId, Interval, nullptr);
}

void TbsSkinUpDown::StopTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), RepeatTimerId);
    TimerMode = 0;
}

void TbsSkinUpDown::TrackButtons(int X, int Y)
{
    int found = -1;
    for (int i = 0; i < 2; ++i)
        if (RectContainsPoint(Buttons[i].R, TPoint{X, Y})) {
            found = i;
            break;
        }
    TrackActiveButton(found);
}

void TbsSkinUpDown::ButtonEnter(int I)
{
    Buttons[1 - I].MouseIn = false;
    Buttons[I].MouseIn = true;
    Repaint();
    // Down outlives a drag off the button, so coming back resumes the repeat. If the first wait is
    // over, steps then come at ResumeInterval; otherwise the first tick just ends the wait and
    // sets RepeatInterval.
    if (FIncrement != 0 && Buttons[I].Down)
        StartTimer(ResumeInterval);
}

void TbsSkinUpDown::ButtonLeave(int I)
{
    Buttons[I].MouseIn = false;
    Repaint();
    // The timer is killed without StopTimer, because TimerMode must keep its direction for
    // ButtonEnter to resume.
    if (FIncrement != 0 && Buttons[I].Down && HandleAllocated())
        KillTimer(Handle(), RepeatTimerId);
}

void TbsSkinUpDown::ButtonDown(int I)
{
    Buttons[I].MouseIn = true;
    Buttons[I].Down = true;
    Repaint();
    if (FIncrement != 0) {
        // Mode 2 steps up, 1 down. The first tick, at 500 ms, just ends the wait; steps follow at
        // about 600, 700 and so on. Released at 750 ms, the button has stepped twice, and ButtonUp
        // adds a third step.
        TimerMode = I == 0 ? 2 : 1;
        WaitMode = true;
        StartTimer(FirstDelay);
    }
}

void TbsSkinUpDown::ButtonUp(int I)
{
    if (FIncrement != 0)
        StopTimer();
    Buttons[I].Down = false;
    if (I != ActiveButton)
        Buttons[I].MouseIn = false;
    Repaint();
    // Releasing away from the button cancels the click: no step and no event.
    if (!Buttons[I].MouseIn)
        return;
    // StepBy can raise OnChange, whose handler may free this control, so the guard is asked before
    // the click event. With an Increment of 0 the click event still comes, without a step.
    TComponentGuard guard(this);
    if (I == 0) {
        if (FIncrement != 0)
            StepBy(FIncrement);
        if (guard.Alive())
            OnUpButtonClick(this);
    } else {
        // Widened before the minus, since negating the lowest int would overflow.
        if (FIncrement != 0)
            StepBy(-int64_t(FIncrement));
        if (guard.Alive())
            OnDownButtonClick(this);
    }
}

void TbsSkinUpDown::EndPress()
{
    // Ends a press without the step or click that ButtonUp would give; with no press under way it
    // does nothing.
    if (CaptureButton == -1)
        return;
    StopTimer();
    WaitMode = false;
    Buttons[CaptureButton].Down = false;
    CaptureButton = -1;
    Repaint();
}

void TbsSkinUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Tracking comes first, so ActiveButton matches this point even if no move was reported before
    // the press.
    TrackButtons(X, Y);
    const int other = ActiveButton == -1 ? 0 : 1 - ActiveButton;
    Buttons[other].MouseIn = false;
    if (ActiveButton != -1) {
        CaptureButton = ActiveButton;
        ButtonDown(ActiveButton);
    }
    TbsSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TbsSkinUpDown::MouseMove(TShiftState Shift, int X, int Y)
{
    TrackButtons(X, Y);
    TbsSkinCustomControl::MouseMove(Shift, X, Y);
}

void TbsSkinUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    if (CaptureButton != -1) {
        const int b = CaptureButton;
        // Cleared before ButtonUp runs the handlers: if one of them disables or hides the control,
        // EndPress finds no press and returns at once.
        CaptureButton = -1;
        ButtonUp(b);
        if (!guard.Alive())
            return;
    }
    CaptureButton = -1;
    TbsSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

void TbsSkinUpDown::CMMouseEnter(TMessage& Message)
{
    // An entry reported after a press (the press came first) keeps the pressed button's tracking.
    if (CaptureButton == -1) {
        ActiveButton = -1;
        OldActiveButton = -1;
    }
    TbsSkinCustomControl::CMMouseEnter(Message);
}

void TbsSkinUpDown::CMMouseLeave(TMessage& Message)
{
    // CaptureButton and Down are left alone, so a press survives the pointer leaving.
    ActiveButton = -1;
    OldActiveButton = -1;
    TComponentGuard guard(this);
    TbsSkinCustomControl::CMMouseLeave(Message);
    if (!guard.Alive())
        return;
    bool repaint = false;
    for (TbsCBButtonX& b : Buttons)
        if (b.MouseIn) {
            b.MouseIn = false;
            repaint = true;
        }
    if (repaint)
        Repaint();
}

void TbsSkinUpDown::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SIZE:
        TbsSkinCustomControl::Dispatch(Message);
        // The base handles the new size first; the halves are then computed from it.
        CalcButtonRects();
        return;
    case WM_TIMER: {
        TbsSkinCustomControl::Dispatch(Message);
        if (Message.WParam != RepeatTimerId)
            return;
        if (WaitMode) {
            WaitMode = false;
            StartTimer(RepeatInterval);
        } else if (TimerMode == 1)
            StepBy(-int64_t(FIncrement));
        else if (TimerMode == 2)
            StepBy(FIncrement);
        // A handler reached through StepBy may have freed the control, so no member is touched
        // after the step.
        return;
    }
    case WM_CANCELMODE:
        // The capture is taken away: the held button can no longer be released over itself.
        EndPress();
        TbsSkinCustomControl::Dispatch(Message);
        return;
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
        TbsSkinCustomControl::Dispatch(Message);
        // These messages also come when the control is enabled or shown, so the state is tested
        // after the base has handled them.
        if (!Enabled() || !Visible())
            EndPress();
        return;
    default: TbsSkinCustomControl::Dispatch(Message);
    }
}
