// TTrackBar.
#include "ComCtrls.h"

#include <algorithm>

namespace {

// Across the bar: the thumb from 4 to 22, the channel centred on it, the ticks below the thumb. Along
// the bar: the channel keeps 8 pixels from either end, and the thumb is 11 pixels long.
constexpr int EndMargin = 8;
constexpr int ThumbLength = 11;
constexpr int ThumbTop = 4, ThumbBottom = 22;
constexpr int ChannelTop = 11, ChannelBottom = 15;
constexpr int TickTop = 24, TickBottom = 28;

// A rectangle given along and across the bar, in client coordinates.
TRect Oriented(TTrackBarOrientation o, int AlongFrom, int AlongTo, int AcrossFrom, int AcrossTo)
{
    return o == trHorizontal ? TRect{AlongFrom, AcrossFrom, AlongTo, AcrossTo}
                             : TRect{AcrossFrom, AlongFrom, AcrossTo, AlongTo};
}

}  // namespace

TTrackBar::TTrackBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    FControlStyle = csCaptureMouse | csOpaque;
    FTabStop = true;
    FWidth = 150;
    FHeight = 45;
    FColor = clBtnFace;
    FParentColor = false;
}

// A minimum above the current maximum takes the maximum with it, so the range is never reversed:
// 20 set on 0 to 10 gives 20 to 20.
void TTrackBar::SetMin(int v) { SetRange(v, std::max(FMax, v)); }

void TTrackBar::SetMax(int v) { SetRange(std::min(FMin, v), v); }

// AMin must not exceed AMax, because MoveTo clamps between them. SetMin and SetMax see to that
// before they call.
void TTrackBar::SetRange(int AMin, int AMax)
{
    if (AMin == FMin && AMax == FMax)
        return;
    FMin = AMin;
    FMax = AMax;
    // MoveTo returns early when the position still fits, yet the thumb and ticks have shifted, so
    // the repaint is asked for here.
    Invalidate();
    MoveTo(FPosition);
}

void TTrackBar::SetPosition(int v) { MoveTo(v); }

void TTrackBar::SetOrientation(TTrackBarOrientation v)
{
    if (v == FOrientation)
        return;
    FOrientation = v;
    Invalidate();
}

void TTrackBar::SetFrequency(int v)
{
    // Paint divides by the frequency and steps its tick loop by it, so it has to be at least 1.
    v = std::max(v, 1);
    if (v == FFrequency)
        return;
    FFrequency = v;
    Invalidate();
}

// Takes 64 bits so that callers can add a line or page to a position near the int limits and leave
// the clamping to this method. OnChange runs only for a real move, after FPosition holds the new
// value.
void TTrackBar::MoveTo(int64_t v)
{
    const int p = int(std::clamp<int64_t>(v, FMin, FMax));
    if (p == FPosition)
        return;
    FPosition = p;
    Invalidate();
    Changed();
}

void TTrackBar::Changed()
{
    if (!(ComponentState() & csLoading))
        OnChange(this);
}

// ---- geometry ----

TRect TTrackBar::ChannelRect()
{
    const int length = FOrientation == trHorizontal ? ClientWidth() : ClientHeight();
    // In a window shorter than both margins the channel shrinks to zero length instead of turning
    // inside out.
    return Oriented(FOrientation, EndMargin, std::max(length - EndMargin, EndMargin), ChannelTop, ChannelBottom);
}

int TTrackBar::OffsetOf(int Pos)
{
    const TRect ch = ChannelRect();
    const int64_t travel = std::max(Along(ch.Width(), ch.Height()) - ThumbLength, 0);
    const int64_t range = int64_t(FMax) - FMin;
    if (range <= 0)
        return 0;
    // Rounds to the nearest pixel by adding half the divisor. A client length of 150 gives a
    // channel of 134 and a travel of 123; position 5 of 0 to 10 is then 1240 / 20 = 62.
    return int(((int64_t(Pos) - FMin) * travel * 2 + range) / (range * 2));
}

int TTrackBar::PositionAtOffset(int Offset)
{
    const TRect ch = ChannelRect();
    const int64_t travel = std::max(Along(ch.Width(), ch.Height()) - ThumbLength, 0);
    const int64_t range = int64_t(FMax) - FMin;
    // With no room to travel an offset says nothing about the position, and the division below
    // would be by zero.
    if (travel == 0)
        return FPosition;
    const int64_t o = std::clamp<int64_t>(Offset, 0, travel);
    // The inverse of OffsetOf, also rounded: offset 62 with travel 123 and range 10 gives 1363 /
    // 246 = 5.
    return int(FMin + (o * range * 2 + travel) / (travel * 2));
}

TRect TTrackBar::ThumbRect()
{
    const TRect ch = ChannelRect();
    const int start = Along(ch.Left, ch.Top) + OffsetOf(FPosition);
    return Oriented(FOrientation, start, start + ThumbLength, ThumbTop, ThumbBottom);
}

// ---- input ----

void TTrackBar::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    const int64_t p = FPosition;
    switch (Key) {
    case VK_LEFT:
    case VK_UP: MoveTo(p - FLineSize); break;
    case VK_RIGHT:
    case VK_DOWN: MoveTo(p + FLineSize); break;
    case VK_PRIOR: MoveTo(p - FPageSize); break;
    case VK_NEXT: MoveTo(p + FPageSize); break;
    case VK_HOME: MoveTo(FMin); break;
    case VK_END: MoveTo(FMax); break;
    default: return;
    }
    // Zero marks the key as used. Keys not handled here leave through the default case with their
    // value intact.
    Key = 0;
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        if (CanFocus() && !Focused())
            SetFocus();
        const TRect thumb = ThumbRect();
        const int at = Along(X, Y), from = Along(thumb.Left, thumb.Top), to = Along(thumb.Right, thumb.Bottom);
        // A press beside the thumb moves one page towards the pointer; only a press on the thumb
        // starts a drag.
        if (at < from)
            MoveTo(int64_t(FPosition) - FPageSize);
        else if (at >= to)
            MoveTo(int64_t(FPosition) + FPageSize);
        else {
            FDragging = true;
            // Remembering where the thumb was gripped keeps it from jumping under the pointer at
            // the first move.
            FDragGrip = at - from;
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TTrackBar::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FDragging) {
        const TRect ch = ChannelRect();
        // With the channel starting at 8 and a grip of 3, a pointer at 73 means offset 62.
        MoveTo(PositionAtOffset(Along(X, Y) - FDragGrip - Along(ch.Left, ch.Top)));
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft)
        FDragging = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---- painting ----

void TTrackBar::Paint()
{
    HDC dc = Canvas()->Handle();
    const TRect client = ClientRect();
    FillColor(dc, client, FColor);

    TRect ch = ChannelRect();
    DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT);

    // Ticks: every Frequency positions from Min, and Max.
    {
        TOwnedGdiHandle pen(CreatePen(PS_SOLID, 1, ColorToRGB(clBtnText)));
        TObjectSelection selection(dc, pen);
        // Ticks line up with the middle of the thumb, 5 pixels after its start.
        const int base = Along(ch.Left, ch.Top) + ThumbLength / 2;
        auto tick = [&](int pos) {
            const int at = base + OffsetOf(pos);
            const TRect t = Oriented(FOrientation, at, at + 1, TickTop, TickBottom);
            MoveToEx(dc, t.Left, t.Top, nullptr);
            LineTo(dc, FOrientation == trHorizontal ? t.Left : t.Right,
                   FOrientation == trHorizontal ? t.Bottom : t.Top);
        };
        const int travel = std::max(Along(ch.Width(), ch.Height()) - ThumbLength, 0);
        if ((int64_t(FMax) - FMin) / FFrequency > travel) {
            // More ticks than pixels: they merge into a band.
            for (int o = 0; o <= travel; ++o)
                tick(PositionAtOffset(o));
        } else {
            // The 64-bit counter cannot overflow when the frequency is added near the top of the
            // int range. For 0 to 10 by 3 this draws 0, 3, 6 and 9, and the call after the loop
            // adds 10.
            for (int64_t pos = FMin; pos < FMax; pos += FFrequency)
                tick(int(pos));
        }
        tick(FMax);
    }

    TRect thumb = ThumbRect();
    FillColor(dc, thumb, clBtnFace);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);

    if (Focused()) {
        TRect f = client;
        ::DrawFocusRect(dc, &f);
    }
}

void TTrackBar::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return;
    // Without this answer a dialog would use the arrow keys to move the focus between controls.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (Message.Msg == WM_KILLFOCUS)
            FDragging = false;
        TCustomControl::Dispatch(Message);
        Invalidate();
        return;
    default: TCustomControl::Dispatch(Message);
    }
}
