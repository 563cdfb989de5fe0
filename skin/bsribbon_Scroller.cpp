// The page scroller shared by the ribbon's pages (across) and the application menu's pages (up and down):
// the scroll state from the children's extent, the steps, the repeat and leave timers and the two
// non-client buttons.
#include <algorithm>

#include "bsribbon_Internal.h"

namespace {

// Scrolls a container's child controls along one axis and draws two arrow buttons in margins taken
// from the window's non-client area. CalcScrollState derives range, page size and position from
// the children's extent and decides whether the arrows are needed. Showing them changes the frame,
// and WM_NCCALCSIZE then shrinks the client area. ScrollStep moves the position, shifts the
// children and recalculates; the scroll timer repeats it in the direction held in TimerMode. A
// second timer notices when the pointer has left, and FCanScroll switches the whole mechanism on.
constexpr uintptr_t ScrollTimerId = 1;
constexpr uintptr_t LeaveTimerId = 2;
// WM_NCHITTEST returns these codes for the two arrows, and ArrowMouseMessage and WM_SETCURSOR
// recognize the arrows by them.
constexpr LRESULT HitFirst = 119;
constexpr LRESULT HitSecond = 120;

}   // namespace

std::string GetUniquePageName(const std::string& Format, TComponent* Form)
{
    auto fill = [&](int i) {
        const size_t p = Format.find("%d");
        if (p == std::string::npos)
            return Format;
        return Format.substr(0, p) + std::to_string(i) + Format.substr(p + 2);
    };
    if (!Form)
        return fill(1);
    // Tries 1, 2, 3 and so on until the form has no component of that name: with Page1 and Page2
    // present, "Page%d" gives Page3. Format has to contain "%d", the one part that changes between
    // tries.
    for (int i = 1;; ++i) {
        std::string name = fill(i);
        if (!Form->FindComponent(name))
            return name;
    }
}

TbsPageScroller::TbsPageScroller(TComponent* AOwner, bool AVertical) : TCustomControl(AOwner), FVertical(AVertical)
{
    SetBounds(Left(), Top(), 150, 30);
}

TbsPageScroller::~TbsPageScroller() = default;

void TbsPageScroller::SetScrollOffset(int Value)
{
    // 0 is allowed and makes ScrollStep move by a whole page; negative values are ignored.
    if (Value >= 0)
        FScrollOffset = Value;
}

void TbsPageScroller::SetScrollTimerInterval(int Value)
{
    if (Value > 0)
        FScrollTimerInterval = Value;
}

void TbsPageScroller::SetPosition(int Value)
{
    if (Value == SPosition)
        return;
    SPosition = Value;
    GetScrollInfo();
}

void TbsPageScroller::GetScrollInfo()
{
    if (FCanScroll)
        CalcScrollState();
}

void TbsPageScroller::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TbsPageScroller::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const int old = FVertical ? Height() : Width();
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    const int now = FVertical ? Height() : Width();
    // Records by how much the page grew, so 200 to 230 gives 30. Shrinking and the first sizing
    // from 0 give 0. CalcScrollState uses it to pull scrolled content back into the new room.
    FSizeOffset = (old != 0 && now > old) ? now - old : 0;
    if (FCanScroll)
        GetScrollInfo();
}

void TbsPageScroller::AdjustClientRect(TRect& R)
{
    if (FCanScroll) {
        const TRect c = ClientRect();
        // Aligned children are laid out in a rectangle as long as the content and shifted by the
        // scroll position; otherwise a realign would put them back at 0. With SPosition 40, SMax
        // 499 and a client width of 300 it runs from -40 to 459.
        R = FVertical ? Rect(0, -SPosition, c.Width(), -SPosition + std::max(SMax, c.Height()))
                      : Rect(-SPosition, 0, -SPosition + std::max(SMax, c.Width()), c.Height());
    }
    TCustomControl::AdjustClientRect(R);
}

void TbsPageScroller::CalcScrollState()
{
    // E is the far edge of the visible children as they stand now, already scrolled.
    int E = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->Visible())
            E = std::max(E, FVertical ? c->Top() + c->Height() : c->Left() + c->Width());
    }
    if (E == 0) {
        if (ButtonsShown())
            ShowScrollButtons(false);
        return;
    }
    int CW = Extent();
    int P = SPosition;
    // Adding the position gives the unscrolled length of the content: scrolled by 50 with an edge
    // at 350, it is 400.
    const int X = P + E;
    if (X <= CW) {
        // Everything fits, so the content moves back to its start before the state is reset.
        if (P > 0)
            ScrollContent(-P);
        FSizeOffset = 0;
        SMax = SPosition = SPage = 0;
        if (FVertical)
            SOldPosition = 0;
        if (ButtonsShown())
            ShowScrollButtons(false);
        return;
    }
    if (!ButtonsShown()) {
        ShowScrollButtons(true);
        // The buttons took their margins: the page is what is left of the client area.
        CW = Extent();
    }
    // Read again, because the frame change can come back into this method through
    // WM_WINDOWPOSCHANGED and alter the position.
    P = SPosition;
    // The page grew and left a gap after the last child. The content moves back by the growth, but
    // not past its start: P 50, E 280, CW 300 and a growth of 30 give position 20.
    if (P > 0 && E < CW && FSizeOffset > 0) {
        FSizeOffset = std::min(FSizeOffset, P);
        SMax = X - 1;
        SPosition = P - FSizeOffset;
        SPage = CW;
        ScrollContent(-FSizeOffset);
    } else if (FSizeOffset == 0 && X - 1 < SMax && P > 0 && E < CW) {
        // The content got shorter without a size change, for instance because a child was hidden.
        // The gap is closed exactly: P 50, E 280 and CW 300 give position 30, and the last edge
        // lands on 300.
        SMax = X - 1;
        SPosition = P - (CW - E);
        SPage = CW;
        ScrollContent(E - CW);
        FSizeOffset = 0;
    } else {
        // SMax is the last content pixel, not the length, hence the - 1 here and the + 1 in
        // ScrollStep.
        SMax = X - 1;
        SPage = CW;
        FSizeOffset = 0;
    }
    SOldPosition = SPosition;
}

void TbsPageScroller::ScrollContent(int Delta)
{
    // A positive Delta goes forward through the content, so the children move the opposite way.
    if (FVertical)
        ScrollBy(0, -Delta);
    else
        ScrollBy(-Delta, 0);
    if (RepaintOnScroll())
        Invalidate();
}

void TbsPageScroller::ScrollStep(int Direction)
{
    const int S = FScrollOffset != 0 ? FScrollOffset : Extent();
    if (Direction == 1)
        SPosition = std::max(0, std::min(SPosition + S, SMax - SPage + 1));
    else
        SPosition = std::max(SPosition - S, 0);
    // No movement means the end was reached, so the repeat timer stops.
    if (SPosition == SOldPosition) {
        StopScrollTimer();
        return;
    }
    ScrollContent(SPosition - SOldPosition);
    CalcScrollState();
}

void TbsPageScroller::StartScrollTimer()
{
    if (HandleAllocated()) {
        // Restarting gives a full interval before the next step. The direction is not set here:
        // WM_TIMER does nothing unless TimerMode is 1 or 2.
        KillTimer(Handle(), ScrollTimerId);
        SetTimer(Handle(), ScrollTimerId, UINT(FScrollTimerInterval), nullptr);
    }
}

void TbsPageScroller::StopScrollTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), ScrollTimerId);
    TimerMode = 0;
}

void TbsPageScroller::ShowScrollButtons(bool AShow)
{
    // Both flags change together in the next step, so testing the first is enough.
    if (Buttons[0].Shown == AShow)
        return;
    // Set before SetWindowPos below, because WM_NCCALCSIZE reads the flags to size the margins.
    Buttons[0].Shown = Buttons[1].Shown = AShow;
    TWinControl* focused = nullptr;
    // A focused child or grandchild is remembered so that it can get the focus back if the frame
    // change takes it away.
    if (TCustomForm* form = GetParentForm())
        if (TWinControl* a = form->ActiveControl();
            a && a->Focused() && (a->Parent() == this || (a->Parent() && a->Parent()->Parent() == this)))
            focused = a;
    // The next WM_NCHITTEST then counts as an entry and starts the leave timer again.
    FMouseIn = false;
    if (HandleAllocated()) {
        // The margins change on the same window; its timers stop as they would with a new window.
        KillTimer(Handle(), ScrollTimerId);
        KillTimer(Handle(), LeaveTimerId);
        TimerMode = 0;
        // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE; the other flags leave place, size,
        // order and activation as they are.
        SetWindowPos(Handle(), 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (AShow)
        PlaceScrollButtons();
    if (focused && focused->Visible() && !focused->Focused() && focused->CanFocus())
        focused->SetFocus();
}

void TbsPageScroller::PlaceScrollButtons()
{
    // These are window coordinates, not client ones, since the arrows are drawn on the window's
    // own DC.
    if (FVertical) {
        Buttons[0].R = Rect(0, 0, Width(), ScrollButtonSize);
        Buttons[1].R = Rect(0, Height() - ScrollButtonSize, Width(), Height());
    } else {
        Buttons[0].R = Rect(0, 0, ScrollButtonSize, Height());
        Buttons[1].R = Rect(Width() - ScrollButtonSize, 0, Width(), Height());
    }
}

void TbsPageScroller::PageMouseEnter()
{
    FMouseIn = true;
    if (FCanScroll && ButtonsShown() && HandleAllocated()) {
        KillTimer(Handle(), LeaveTimerId);
        SetTimer(Handle(), LeaveTimerId, 100, nullptr);
    }
}

void TbsPageScroller::PageMouseLeave()
{
    FMouseIn = false;
    if (!FCanScroll)
        return;
    TPoint p;
    GetCursorPos(&p);
    // The pointer is still over this window, perhaps on an arrow, so the arrow state is kept.
    if (HandleAllocated() && WindowFromPoint(p) == Handle())
        return;
    for (TArrow& b : Buttons)
        if (b.MouseIn && b.Shown) {
            if (TimerMode != 0)
                StopScrollTimer();
            b.MouseIn = false;
            PaintArrows();
            return;
        }
}

void TbsPageScroller::DrawScrollButton(TCanvas* Canvas, int Index)
{
    const TArrow& a = Buttons[Index];
    const int w = GetRectWidth(a.R), h = GetRectHeight(a.R);
    if (w <= 0 || h <= 0)
        return;
    // Drawn into a bitmap first and copied in one step, which avoids flicker.
    TBitmap b;
    b.SetSize(w, h);
    // With FHotScroll, pointing at an arrow is enough for it to look pressed.
    const bool pressed = a.MouseIn && (a.Down || FHotScroll);
    TColor arrowColor = clBtnText;
    TbsSkinData* sd = ScrollSkin();
    auto* e = sd ? FindEntry<TbsDataSkinButtonControl>(sd, "resizetoolbutton") : nullptr;
    TBitmap* pic = e ? sd->ActivePicture(e->PictureIndex) : nullptr;
    TRect inner = Rect(0, 0, w, h);
    if (e && pic) {
        // The differences between the button and the skin image. Points on the right move by dW
        // and those at the bottom by dH, so the corners keep their size and the middle stretches
        // or shrinks.
        const int dW = w - GetRectWidth(e->SkinRect), dH = h - GetRectHeight(e->SkinRect);
        const TRect src = ArrowFaceRect(e, pressed, a.MouseIn, arrowColor);
        ComposeSkinImage(e->LTPoint, e->RTPoint, e->LBPoint, e->RBPoint, e->ClRect, e->LTPoint,
                         TPoint{e->RTPoint.X + dW, e->RTPoint.Y}, TPoint{e->LBPoint.X, e->LBPoint.Y + dH},
                         TPoint{e->RBPoint.X + dW, e->RBPoint.Y + dH},
                         Rect(e->ClRect.Left, e->ClRect.Top, e->ClRect.Right + dW, e->ClRect.Bottom + dH), &b, pic, src,
                         w, h, true, e->LeftStretch, e->TopStretch, e->RightStretch, e->BottomStretch,
                         e->StretchEffect, e->StretchType);
    } else {
        TColor frame = TColor(RGB(59, 107, 183)), fill;
        if (pressed)
            fill = TColor(RGB(162, 188, 228));
        else if (!a.MouseIn) {
            frame = clBtnShadow;
            fill = clBtnFace;
        } else
            fill = TColor(RGB(193, 212, 243));
        // Frame3D also shrinks inner by the frame's width, so the fill and the arrow stay inside
        // it.
        Frame3D(b.Canvas(), inner, frame, frame, 1);
        b.Canvas()->Brush()->SetStyle(bsSolid);
        b.Canvas()->Brush()->SetColor(fill);
        b.Canvas()->FillRect(inner);
    }
    const int kind = FVertical ? (Index == 0 ? 3 : 4) : (Index == 0 ? 1 : 2);
    DrawSmallArrow(b.Canvas(), inner, arrowColor, kind);
    Canvas->Draw(a.R.Left, a.R.Top, &b);
}

void TbsPageScroller::DrawScrollButtons(HDC DC)
{
    TCanvas c;
    c.SetHandle(DC);
    for (int i = 0; i < 2; ++i)
        if (Buttons[i].Shown)
            DrawScrollButton(&c, i);
    // Detaches the DC, which belongs to the caller, before the canvas is destroyed.
    c.SetHandle(0);
}

void TbsPageScroller::PaintArrows()
{
    // A first parameter of 1 asks for the whole frame; Dispatch answers by drawing the arrows.
    if (HandleAllocated())
        SendMessage(Handle(), WM_NCPAINT, 1, 0);
}

void TbsPageScroller::WndProc(TMessage& Message)
{
    if (FCanScroll) {
        switch (Message.Msg) {
        case WM_NCHITTEST: {
            if (!FMouseIn)
                PageMouseEnter();
            // The coordinates are signed, as monitors left of or above the main one give negative
            // values.
            const TPoint p = ScreenToClient(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
            const int v = FVertical ? p.Y : p.X;
            // In client coordinates the first margin lies below 0 and the second beyond the client
            // extent.
            if (v < 0 && Buttons[0].Shown) {
                Message.Result = HitFirst;
                return;
            }
            if (v > Extent() && Buttons[1].Shown) {
                Message.Result = HitSecond;
                return;
            }
            break;
        }
        default: ArrowMouseMessage(Message, HitFirst, HitSecond, FHotScroll, false); break;
        }
    }
    TCustomControl::WndProc(Message);
}

void TbsPageScroller::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_WINDOWPOSCHANGED:
        if (FCanScroll && HandleAllocated() && Align() == alNone)
            GetScrollInfo();
        TCustomControl::Dispatch(Message);
        return;
    case WM_NCCALCSIZE: {
        if (!FCanScroll)
            break;
        // When WParam is set, LParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // proposed window; otherwise it points to a plain rectangle. Either is reduced in place.
        TRect* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                  : reinterpret_cast<TRect*>(Message.LParam);
        if (FVertical) {
            if (Buttons[0].Shown)
                r->Top += ScrollButtonSize;
            if (Buttons[1].Shown)
                r->Bottom -= ScrollButtonSize;
        } else {
            if (Buttons[0].Shown)
                r->Left += ScrollButtonSize;
            if (Buttons[1].Shown)
                r->Right -= ScrollButtonSize;
        }
        return;
    }
    case WM_NCPAINT:
        if (FCanScroll && ButtonsShown() && HandleAllocated()) {
            DrawScrollButtons(TWindowDC(Handle(), GetWindowDC(Handle())));
            return;
        }
        break;
    case WM_SIZE:
        TCustomControl::Dispatch(Message);
        if (FCanScroll && ButtonsShown()) {
            PlaceScrollButtons();
            PaintArrows();
        }
        return;
    case WM_SETCURSOR:
        if (FCanScroll) {
            // The low word holds the hit code. An arrow's code is replaced by HTCLIENT so that the
            // control's normal cursor is used over the arrows.
            const SHORT hit = SHORT(LOWORD(uintptr_t(Message.LParam)));
            if (hit == HitFirst || hit == HitSecond)
                Message.LParam = LPARAM((uintptr_t(Message.LParam) & ~uintptr_t(0xFFFF)) | HTCLIENT);
        }
        break;
    case WM_TIMER:
        TCustomControl::Dispatch(Message);
        if (Message.WParam == ScrollTimerId) {
            if (TimerMode == 1)
                ScrollStep(0);
            else if (TimerMode == 2)
                ScrollStep(1);
        } else if (Message.WParam == LeaveTimerId && HandleAllocated()) {
            TPoint p;
            GetCursorPos(&p);
            // The leave timer polls the pointer and ends itself once another window is under it.
            if (WindowFromPoint(p) != Handle()) {
                KillTimer(Handle(), LeaveTimerId);
                PageMouseLeave();
            }
        }
        return;
    case WM_DESTROY:
        if (HandleAllocated()) {
            KillTimer(Handle(), ScrollTimerId);
            KillTimer(Handle(), LeaveTimerId);
        }
        FMouseIn = false;
        break;
    case SKINMSG_PAINT_NC_TO_DC:
    case SKINMSG_PAINT_FRAME_TO_DC:
        // The lambda returns true only if arrows were shown and drawn.
        if (AnswerPaintToDC(Message, [this](HDC dc) { return ButtonsShown() && (DrawScrollButtons(dc), true); }))
            return;
        break;
    default: break;
    }
    TCustomControl::Dispatch(Message);
}
