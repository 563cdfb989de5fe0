// TbsSkinToolBar: a panel for tool buttons: skin data, flat style and image lists handed to the speed
// buttons, children kept centred, captions switched with a width, and content wider than the bar scrolled
// with two arrow buttons in the non-client area.
#include <algorithm>

#include "bsReference.h"
#include "bsSkinCtrls.h"

namespace {

// Pixels each arrow takes from the client area, so showing both turns a 200-pixel client into one
// of 176. WM_NCCALCSIZE, WM_SIZE and WM_NCPAINT must agree on it, or the painted arrows no longer
// cover the reserved margins.
constexpr int ArrowWidth = 12;
// Both timers run on the bar's own window: this one repeats scroll steps, the next polls for the
// cursor having left.
constexpr uintptr_t ScrollTimerId = 1;
constexpr uintptr_t LeaveTimerId = 2;
// WM_NCHITTEST answers with these codes, and Windows hands them back as the WParam of the
// non-client mouse messages and in the low word of WM_SETCURSOR's LParam. That round trip is how a
// later message is matched to an arrow.
constexpr LRESULT HitLeftArrow = 119;
constexpr LRESULT HitRightArrow = 120;

}   // namespace

TbsSkinToolBar::TbsSkinToolBar(TComponent* AOwner) : TbsSkinPanel(AOwner)
{
    FSkinDataName = "toolpanel";
    FForceBackground = false;
    FDefaultHeight = 0;
    FHeight = 25;
    SetBorderStyle(TbsSkinBorderStyle::bvNone);
}

TbsSkinToolBar::~TbsSkinToolBar() = default;

// Collects the matching children first and calls Fn afterwards, so an Fn that changes the child
// list cannot upset the index loop. The filter is also what entitles callers to static_cast to
// TbsSkinSpeedButton.
void TbsSkinToolBar::ForEachSpeedButton(const std::function<void(TControl*)>& Fn)
{
    std::vector<TControl*> children;
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TbsSkinSpeedButton*>(Controls(i)))
            children.push_back(Controls(i));
    for (TControl* c : children)
        Fn(c);
}

// ---- properties ----

void TbsSkinToolBar::SetScrollOffset(int Value)
{
    // Zero is accepted and has a meaning of its own: ScrollStep then moves by a whole client
    // width. Negative values are dropped.
    if (Value >= 0)
        FScrollOffset = Value;
}

void TbsSkinToolBar::SetScrollTimerInterval(int Value)
{
    // A timer already running keeps its old period until StartScrollTimer sets it again.
    if (Value > 0)
        FScrollTimerInterval = Value;
}

void TbsSkinToolBar::SetFlat(bool Value)
{
    FFlat = Value;
    ForEachSpeedButton([Value](TControl* c) { static_cast<TbsSkinSpeedButton*>(c)->SetFlat(Value); });
}

void TbsSkinToolBar::SetImages(TCustomImageList* Value)
{
    SetReference(this, FImages, Value);
    ForEachSpeedButton([](TControl* c) { c->Repaint(); });
}

void TbsSkinToolBar::SetHotImages(TCustomImageList* Value) { SetReference(this, FHotImages, Value); }

void TbsSkinToolBar::SetDisabledImages(TCustomImageList* Value) { SetReference(this, FDisabledImages, Value); }

void TbsSkinToolBar::SetShowCaptions(bool Value)
{
    if (Value == FShowCaptions)
        return;
    FShowCaptions = Value;
    if (AutoShowHideCaptions)
        ForEachSpeedButton([Value](TControl* c) { static_cast<TbsSkinSpeedButton*>(c)->SetShowCaption(Value); });
    // Both widths must be set before the bar resizes itself. Zero in either one means the width
    // stays as it is when captions are switched.
    if (WidthWithCaptions != 0 && WidthWithoutCaptions != 0)
        SetWidth(Value ? WidthWithCaptions : WidthWithoutCaptions);
}

void TbsSkinToolBar::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinPanel::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Separate tests rather than an else chain, because one image list may fill several of the
    // three roles and each matching reference has to be dropped.
    if (AComponent == FImages)
        SetImages(nullptr);
    if (AComponent == FHotImages)
        SetHotImages(nullptr);
    if (AComponent == FDisabledImages)
        SetDisabledImages(nullptr);
}

void TbsSkinToolBar::SetSkinData(TbsSkinData* Value)
{
    TbsSkinPanel::SetSkinData(Value);
    std::vector<TControl*> children;
    for (int i = 0; i < ControlCount(); ++i)
        children.push_back(Controls(i));
    for (TControl* c : children) {
        if (auto* b = dynamic_cast<TbsSkinSpeedButton*>(c))
            b->SetSkinData(Value);
        else if (auto* v = dynamic_cast<TbsSkinBevel*>(c))
            v->SetSkinData(Value);
    }
}

void TbsSkinToolBar::SetSkinDataName(const std::string& Value) { TbsSkinPanel::SetSkinDataName(Value); }

void TbsSkinToolBar::GetSkinData() { TbsSkinPanel::GetSkinData(); }

// Finds the skin entry that gives the arrows their face. Null, when the bar itself has no skin
// entry or the skin has no usable "resizebutton", sends DrawArrowButton to the default look.
TbsDataSkinButtonControl* TbsSkinToolBar::ButtonData()
{
    if (FIndex == -1 || !FSD)
        return nullptr;
    const int i = FSD->GetControlIndex("resizebutton");
    // An entry of another kind counts as missing.
    return i == -1 ? nullptr : dynamic_cast<TbsDataSkinButtonControl*>(FSD->CtrlList->Items(i));
}

// ---- face and client area ----

void TbsSkinToolBar::CreateControlSkinImage(TBitmap* B)
{
    // The face is composed over the full window width, not the client width that the arrows have
    // narrowed. The fixed end pieces are LTPt.X wide on the left and the part of SkinRect beyond
    // RTPt.X on the right.
    if (ArrowsShown() && ResizeMode == rmAcross) {
        ComposeHorzSkinImageMiddle(LTPt.X, GetRectWidth(SkinRect) - RTPt.X, B, Picture, SkinRect, Width(),
                                   GetRectHeight(SkinRect), StretchEffect);
        return;
    }
    TbsSkinPanel::CreateControlSkinImage(B);
}

// Aligned children are laid out in the scrolled content rather than in the visible window. With
// SPosition 40, SMax 299 and a 200-pixel client the rectangle runs from -40 to 259, so alignment
// keeps the scroll offset instead of undoing it.
void TbsSkinToolBar::AdjustClientRect(TRect& Rect)
{
    TbsSkinPanel::AdjustClientRect(Rect);
    if (!ArrowsShown())
        return;
    const TRect client = ClientRect();
    const int w = std::max(SMax, client.Width());
    TRect r = ::Rect(-SPosition, 0, -SPosition + w, client.Height());
    if (FIndex == -1 || (ComponentState() & csDesigning)) {
        r.Top = 1;
        r.Bottom = client.Height() - 1;
    } else if (!(FBorderStyle == TbsSkinBorderStyle::bvNone && ResizeMode == rmNinePart)) {
        r.Top = NewClRect.Top;
        r.Bottom = NewClRect.Bottom;
    }
    Rect = r;
}

void TbsSkinToolBar::CenterPlainControls()
{
    const TRect r = GetSkinClientRect();
    std::vector<TControl*> children;
    for (int i = 0; i < ControlCount(); ++i)
        children.push_back(Controls(i));
    for (TControl* c : children) {
        // Skin controls and aligned controls keep their place; the rest are centred vertically.
        // With r.Top 2, a height of 25 and a control 21 high, the top becomes 2 + 12 - 10 = 4.
        if (dynamic_cast<TbsSkinControl*>(c) || dynamic_cast<TbsGraphicSkinControl*>(c) || c->Align() != alNone)
            continue;
        const int top = r.Top + GetRectHeight(r) / 2 - c->Height() / 2;
        if (c->Top() != top)
            c->SetTop(top);
    }
}

void TbsSkinToolBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const int oldWidth = Width();
    TbsSkinPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (AdjustControls) {
        std::vector<TControl*> children;
        for (int i = 0; i < ControlCount(); ++i)
            children.push_back(Controls(i));
        for (TControl* c : children)
            c->SetBounds(c->Left(), c->Top(), c->Width(), c->Height());
    }
    if (CanScroll) {
        // Records only growth, for UpdateScrollRange to turn into a scroll back. The first sizing
        // from width 0 does not count as growth.
        FHSizeOffset = (Width() > oldWidth && oldWidth != 0) ? Width() - oldWidth : 0;
        UpdateScrollRange();
        CenterPlainControls();
    }
}

// ---- scrolling ----

void TbsSkinToolBar::UpdateScrollRange()
{
    // M is the rightmost edge of the visible children in already scrolled coordinates, so
    // SPosition + M is the full content width. With M 300 at position 0 in a 200-pixel bar the
    // arrows appear, SPage becomes 176 and SMax 299. The last position is then 299 - 176 + 1 =
    // 124, which puts the content's end at the client's right edge.
    if (!CanScroll || Width() == 0)
        return;
    int M = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->Visible())
            M = std::max(M, c->Left() + c->Width());
    }
    int CW = ClientWidth();
    if (M == 0) {
        if (ArrowsShown())
            ShowArrows(false);
    } else if (CW < SPosition + M) {
        if (!ArrowsShown()) {
            ShowArrows(true);
            // The arrows took their margins: the page is what is left.
            CW = ClientWidth();
        }
        // The bar grew while scrolled and there is a gap on the right, so the content follows the
        // growth. At position 124 with M 176, growing by 30 gives CW 206, and the position drops
        // to 94. The min keeps the position from going below zero.
        if (SPosition > 0 && CW > M && FHSizeOffset > 0) {
            FHSizeOffset = std::min(FHSizeOffset, SPosition);
            SMax = SPosition + M - 1;
            SPosition -= FHSizeOffset;
            SPage = CW;
            ScrollContent(-FHSizeOffset);
        } else if (FHSizeOffset == 0 && SPosition + M - 1 < SMax && SPosition > 0 && CW > M) {
            // The content got shorter, for instance because a button was hidden, and left a gap.
            // With position 124, M 150 and CW 176 the position falls by 26 to 98, and the content
            // again ends at the client's edge. The result stays positive because CW < SPosition +
            // M holds here.
            SMax = SPosition + M - 1;
            SPosition -= CW - M;
            SPage = CW;
            ScrollContent(-(CW - M));
            FHSizeOffset = 0;
        } else {
            SMax = SPosition + M - 1;
            SPage = CW;
            FHSizeOffset = 0;
        }
    } else {
        // Everything fits, so the content goes back to its unscrolled place before the position is
        // cleared.
        if (SPosition != 0)
            ScrollContent(-SPosition);
        FHSizeOffset = 0;
        SMax = 0;
        SPosition = 0;
        SPage = 0;
        if (ArrowsShown())
            ShowArrows(false);
    }
    // ScrollStep measures its next move from this value, so it has to match where the children now
    // stand.
    SOldPosition = SPosition;
}

// A positive Delta moves the children left, which shows content further right.
void TbsSkinToolBar::ScrollContent(int Delta)
{
    ScrollBy(-Delta, 0);
    Repaint();
}

void TbsSkinToolBar::ShowArrows(bool Value)
{
    if (Value == ArrowsShown())
        return;
    // The flags change before SetWindowPos because that call raises WM_NCCALCSIZE, which reads
    // them, and may re-enter UpdateScrollRange, which must already see the new state.
    Buttons[0].Shown = Buttons[1].Shown = Value;
    // The focused control comes back after the frame changed.
    TWinControl* focused = nullptr;
    // Looks two levels deep: the active control may be a child of the bar or sit inside one of its
    // children.
    if (TCustomForm* form = GetParentForm())
        if (TWinControl* a = form->ActiveControl(); a && (a->Parent() == this || (a->Parent() && a->Parent()->Parent() == this)))
            focused = a;
    // Makes the next WM_NCHITTEST count as an entry again, and that restarts the leave timer
    // stopped below.
    FMouseIn = false;
    if (HandleAllocated()) {
        // The margins change on the same window; its timers stop as they would with a new window.
        KillTimer(Handle(), ScrollTimerId);
        KillTimer(Handle(), LeaveTimerId);
        TimerMode = 0;
        SetWindowPos(Handle(), 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (focused && focused->Visible() && !focused->Focused() && focused->CanFocus())
        focused->SetFocus();
}

void TbsSkinToolBar::ScrollStep(int Index)
{
    const int step = FScrollOffset != 0 ? FScrollOffset : ClientWidth();
    const int old = SPosition;
    // The right end is SMax - SPage + 1. With SMax 299, SPage 176 and a step of 176, the first
    // step from 0 stops at 124.
    if (Index == 1)
        SPosition = std::max(0, std::min(SPosition + step, SMax - SPage + 1));
    else
        SPosition = std::max(SPosition - step, 0);
    // At either end nothing moves, and the repeat timer is stopped rather than left firing.
    if (SPosition == old) {
        StopScrollTimer();
        return;
    }
    ScrollContent(SPosition - SOldPosition);
    UpdateScrollRange();
}

void TbsSkinToolBar::StartScrollTimer()
{
    if (HandleAllocated())
        SetTimer(Handle(), ScrollTimerId, UINT(FScrollTimerInterval), nullptr);
}

void TbsSkinToolBar::StopScrollTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), ScrollTimerId);
    TimerMode = 0;
}

// Entry is noticed through WM_NCHITTEST. Leaving is found by polling every 100 ms, and only while
// arrows are shown, since only they have a hot state to clear.
void TbsSkinToolBar::ToolBarMouseEnter()
{
    FMouseIn = true;
    if (ArrowsShown() && HandleAllocated())
        SetTimer(Handle(), LeaveTimerId, 100, nullptr);
}

void TbsSkinToolBar::ToolBarMouseLeave()
{
    FMouseIn = false;
    for (TArrow& a : Buttons)
        if (a.MouseIn) {
            if (TimerMode != 0)
                StopScrollTimer();
            a.MouseIn = false;
            PaintArrows();
            break;
        }
}

// ---- the arrows ----

void TbsSkinToolBar::DrawArrowButton(TCanvas* C, int Index)
{
    const TArrow& a = Buttons[Index];
    const int w = GetRectWidth(a.R), h = GetRectHeight(a.R);
    if (w <= 0 || h <= 0)
        return;
    TBitmap b;
    b.SetSize(w, h);
    // With HotScroll an arrow looks pressed as soon as the cursor is on it, because hovering alone
    // already scrolls.
    const bool pressed = (a.Down && a.MouseIn) || (a.MouseIn && HotScroll);
    TColor arrowColor = clBtnText;
    GetSkinData();
    TbsDataSkinButtonControl* e = ButtonData();
    TBitmap* pic = e ? FSD->ActivePicture(e->PictureIndex) : nullptr;
    if (e && pic) {
        // The entry's nine-part face fitted to the arrow's size.
        const int dW = w - GetRectWidth(e->SkinRect), dH = h - GetRectHeight(e->SkinRect);
        // The right and bottom corner points shift by the size difference while the corners keep
        // their size. For an entry 20 wide and an arrow 12 wide, dW is -8 and an RTPoint.X of 15
        // becomes 7.
        const TPoint nrt{e->RTPoint.X + dW, e->RTPoint.Y}, nlb{e->LBPoint.X, e->LBPoint.Y + dH},
            nrb{e->RBPoint.X + dW, e->RBPoint.Y + dH};
        const TRect ncl = Rect(e->ClRect.Left, e->ClRect.Top, e->ClRect.Right + dW, e->ClRect.Bottom + dH);
        const TRect src = ArrowFaceRect(e, pressed, a.MouseIn, arrowColor);
        ComposeSkinImage(e->LTPoint, e->RTPoint, e->LBPoint, e->RBPoint, e->ClRect, e->LTPoint, nrt, nlb, nrb, ncl, &b,
                         pic, src, w, h, true, e->LeftStretch, e->TopStretch, e->RightStretch, e->BottomStretch,
                         e->StretchEffect, e->StretchType);
    } else {
        DrawDefaultPart(b.Canvas(), Rect(0, 0, w, h),
                        pressed ? TbsPartLook::Pressed : !a.MouseIn ? TbsPartLook::Normal : TbsPartLook::Hot);
    }
    // The face's corners in the skin's transparent colour show what lies below the bar.
    ShowParentThroughFace(this, &b, TPoint{a.R.Left, a.R.Top});
    DrawSmallArrow(b.Canvas(), Rect(0, 0, w, h), arrowColor, Index == 0 ? 1 : 2);
    C->Draw(a.R.Left, a.R.Top, &b);
}

void TbsSkinToolBar::PaintArrows()
{
    // WParam 1 asks for the whole frame. The message is sent, not posted, so the arrows are
    // redrawn before the caller goes on.
    if (HandleAllocated())
        SendMessage(Handle(), WM_NCPAINT, 1, 0);
}

// ---- the non-client scroll arrows ----

bool TbsNCScrollArrows::ArrowMouseMessage(TMessage& Message, LRESULT Hit0, LRESULT Hit1, bool HotScroll,
                                          bool AnswerPresses)
{
    // For the non-client mouse messages WParam holds the hit-test code. A true result tells the
    // caller to stop; AnswerPresses decides that for presses and releases, while moves are always
    // passed on.
    const LRESULT hit = LRESULT(Message.WParam);
    const int index = hit == Hit0 ? 0 : hit == Hit1 ? 1 : -1;
    switch (Message.Msg) {
    case WM_NCMOUSEMOVE:
        if (index != -1 && !Buttons[index].MouseIn) {
            Buttons[index].MouseIn = true;
            Buttons[1 - index].MouseIn = false;
            PaintArrows();
            if (HotScroll) {
                TimerMode = index + 1;
                StartScrollTimer();
            }
        }
        return false;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCLBUTTONUP: {
        if (index == -1)
            return false;
        const bool down = Message.Msg != WM_NCLBUTTONUP;
        Buttons[index].Down = down;
        PaintArrows();
        if (down)
            ArrowPressed(index);
        else
            ArrowReleased(index);
        return AnswerPresses;
    }
    case WM_MOUSEMOVE:
        // A client-area move means the cursor has come off the arrows into the content, so the hot
        // arrow is reset and its scrolling stops.
        for (TArrow& a : Buttons)
            if (a.Shown && a.MouseIn) {
                if (TimerMode != 0)
                    StopScrollTimer();
                a.MouseIn = false;
                PaintArrows();
                break;
            }
        return false;
    default: return false;
    }
}

void TbsNCScrollArrows::ArrowPressed(int Index)
{
    // Pressing only starts the timer; the first step comes with its first tick or with the
    // release.
    TimerMode = Index == 0 ? 1 : 2;
    StartScrollTimer();
}

void TbsNCScrollArrows::ArrowReleased(int Index)
{
    // The release makes one step itself, so a click shorter than the timer interval still scrolls
    // once.
    StopScrollTimer();
    ScrollStep(Index);
}

TRect TbsNCScrollArrows::ArrowFaceRect(const TbsDataSkinButtonControl* E, bool Pressed, bool MouseIn, TColor& FontColor)
{
    // An entry without a pressed part falls through to the active part under the cursor, and one
    // without that to the normal part. FontColor is set on every path to suit the face returned.
    if (!RectIsEmpty(E->DownSkinRect) && Pressed) {
        FontColor = E->DownFontColor;
        return E->DownSkinRect;
    }
    if (!MouseIn || RectIsEmpty(E->ActiveSkinRect)) {
        FontColor = E->FontColor;
        return E->SkinRect;
    }
    FontColor = E->ActiveFontColor;
    return E->ActiveSkinRect;
}

// ---- messages ----

void TbsSkinToolBar::WndProc(TMessage& Message)
{
    if (!(ComponentState() & csDesigning)) {
        switch (Message.Msg) {
        case WM_NCHITTEST: {
            if (!FMouseIn)
                ToolBarMouseEnter();
            // The macros keep the sign, which matters on monitors left of or above the primary
            // one. The left arrow lies outside the client area, so its points have a negative X
            // here.
            const TPoint p = ScreenToClient(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
            if (p.X < 0 && Buttons[0].Shown) {
                Message.Result = HitLeftArrow;
                return;
            }
            if (p.X > ClientWidth() && Buttons[1].Shown) {
                Message.Result = HitRightArrow;
                return;
            }
            break;
        }
        default:
            if (ArrowMouseMessage(Message, HitLeftArrow, HitRightArrow, HotScroll, true))
                return;
            break;
        }
    }
    TbsSkinPanel::WndProc(Message);
}

void TbsSkinToolBar::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_DESTROY:
        if (HandleAllocated()) {
            KillTimer(Handle(), ScrollTimerId);
            KillTimer(Handle(), LeaveTimerId);
        }
        FMouseIn = false;
        TbsSkinPanel::Dispatch(Message);
        return;
    case WM_SETCURSOR:
        // Presented as client area, the arrows get the cursor that the inherited handling picks
        // for the client.
        if (SHORT(LOWORD(uintptr_t(Message.LParam))) == HitLeftArrow ||
            SHORT(LOWORD(uintptr_t(Message.LParam))) == HitRightArrow)
            Message.LParam = LPARAM((uintptr_t(Message.LParam) & ~uintptr_t(0xFFFF)) | HTCLIENT);
        TbsSkinPanel::Dispatch(Message);
        return;
    case WM_WINDOWPOSCHANGING:
        TbsSkinPanel::Dispatch(Message);
        if (HandleAllocated() && AdjustControls)
            CenterPlainControls();
        return;
    case WM_WINDOWPOSCHANGED:
        TbsSkinPanel::Dispatch(Message);
        // A size given to the window directly (not through SetBounds) reaches the range here.
        if (CanScroll && Align() == alNone && HandleAllocated())
            UpdateScrollRange();
        return;
    case WM_NCCALCSIZE:
        TbsSkinPanel::Dispatch(Message);
        if (CanScroll) {
            // The inherited handler has already set the rectangle, so the margins come off what it
            // left. WParam tells whether LParam points to the parameter structure or to a bare
            // rectangle.
            TRect* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                      : reinterpret_cast<TRect*>(Message.LParam);
            if (Buttons[0].Shown)
                r->Left += ArrowWidth;
            if (Buttons[1].Shown)
                r->Right -= ArrowWidth;
        }
        return;
    case WM_SIZE:
        TbsSkinPanel::Dispatch(Message);
        if (ArrowsShown()) {
            // Window coordinates, starting at the window's own corner, since the arrows are
            // painted through a window DC.
            Buttons[0].R = Rect(0, 0, ArrowWidth, Height());
            Buttons[1].R = Rect(Width() - ArrowWidth, 0, Width(), Height());
            PaintArrows();
        }
        return;
    case WM_NCPAINT:
        if (ArrowsShown() && HandleAllocated()) {
            Buttons[0].R = Rect(0, 0, ArrowWidth, Height());
            Buttons[1].R = Rect(Width() - ArrowWidth, 0, Width(), Height());
            const TWindowDC dc(Handle(), GetWindowDC(Handle()));
            TCanvas c;
            c.SetHandle(dc);
            DrawArrowButton(&c, 0);
            DrawArrowButton(&c, 1);
            // The canvas lets go of the DC before the wrapper and the canvas go out of scope.
            c.SetHandle(0);
            return;
        }
        TbsSkinPanel::Dispatch(Message);
        return;
    case WM_TIMER:
        TbsSkinPanel::Dispatch(Message);
        if (Message.WParam == ScrollTimerId) {
            if (TimerMode == 1)
                ScrollStep(0);
            else if (TimerMode == 2)
                ScrollStep(1);
        } else if (Message.WParam == LeaveTimerId) {
            // Compares the window under the cursor with the bar, so moving onto a child that has
            // its own window also counts as leaving.
            TPoint p;
            GetCursorPos(&p);
            if (WindowFromPoint(p) != Handle()) {
                KillTimer(Handle(), LeaveTimerId);
                ToolBarMouseLeave();
            }
        }
        return;
    default: TbsSkinPanel::Dispatch(Message);
    }
}
