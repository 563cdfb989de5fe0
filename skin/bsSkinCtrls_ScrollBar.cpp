// TbsSkinScrollBar: range and position with one clamp, the parts' geometry, the built-in and skinned looks,
// thumb drag, arrow and page repeats, keys and the wheel.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "bsSkinCtrls.h"

namespace {


// Callers add in 64 bits and narrow the sum here. A position of 2147483647 plus a step of 1 stays
// at 2147483647 instead of wrapping to a negative number.
int Saturate(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double Ratio01(double v)
{
    // Only a NaN differs from itself. std::clamp would hand it through, and it would then spread
    // into the thumb's coordinates, so it becomes 0.
    if (!(v == v))
        return 0;
    return std::clamp(v, 0.0, 1.0);
}

}   // namespace

TbsSkinScrollBar::TbsSkinScrollBar(TComponent* AOwner) : TbsSkinCustomControl(AOwner)
{
    FControlStyle |= csOpaque;
    FSkinDataName = "hscrollbar";
    FWidth = 200;
    FHeight = 19;
    FDefaultHeight = 19;
    // Off by default; SetCanFocused switches it together with FCanFocused.
    FTabStop = false;
}

TbsSkinScrollBar::~TbsSkinScrollBar() = default;

bool TbsSkinScrollBar::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    return dynamic_cast<TbsDataSkinScrollBarControl*>(Entry) != nullptr;
}

// ---- range and position ----

int64_t TbsSkinScrollBar::Clamp(int64_t Value) const
{
    const int64_t lo = FMin;
    // With a page size the last position is the one where the page ends exactly at FMax: a range
    // of 0 to 100 with a page of 10 stops at 91. Without a page FMax itself can be reached.
    const int64_t hi = FPageSize == 0 ? int64_t(FMax) : int64_t(FMax) - FPageSize + 1;
    if (Value < lo)
        Value = lo;
    if (Value > hi)
        Value = hi;
    // A page larger than the range puts hi below lo: 0 to 5 with a page of 10 gives hi = -4. The
    // second test against lo makes the minimum win.
    if (Value < lo)
        Value = lo;
    return Saturate(Value);
}

void TbsSkinScrollBar::SetPosition(int Value)
{
    // The comparison uses the clamped value, so pushing against an end of the range neither
    // repaints nor raises OnChange. The event comes last because its handler may free the control,
    // and callers that go on afterwards hold a guard.
    const int v = int(Clamp(Value));
    if (v == FPosition)
        return;
    FPosition = v;
    Repaint();
    OnChange(this);
}

// Works like SetPosition but leaves out OnChange, for a caller that moves the bar itself and does
// not want the change reported back.
void TbsSkinScrollBar::SimplySetPosition(int AValue)
{
    const int v = int(Clamp(AValue));
    if (v == FPosition)
        return;
    FPosition = v;
    Repaint();
}

void TbsSkinScrollBar::SetRange(int AMin, int AMax, int APosition, int APageSize)
{
    // Limits and page are all stored before the position is clamped, so the position is measured
    // against the new range and not a half-changed one. OnChange is not raised.
    FMin = AMin;
    FMax = AMax;
    FPageSize = APageSize;
    FPosition = int(Clamp(APosition));
    Repaint();
}

void TbsSkinScrollBar::SetMin(int Value)
{
    FMin = Value;
    // A new minimum can only leave the position too low, so just that side is corrected. OnChange
    // stays silent here, as it does in SetMax.
    if (FPosition < FMin)
        FPosition = FMin;
    Repaint();
}

void TbsSkinScrollBar::SetMax(int Value)
{
    FMax = Value;
    FPosition = int(Clamp(FPosition));
    Repaint();
}

// A page that does not fit is ignored, not cut down. With a range of 0 to 100 and the position at
// 50, 51 is the largest page accepted, since 50 + 51 equals the 101 values of the range. Set the
// position or range first if a larger page is needed.
void TbsSkinScrollBar::SetPageSize(int Value)
{
    // The page must fit from the position to the end of the range.
    if (Value >= 0 && int64_t(FPosition) - FMin + Value <= int64_t(FMax) - FMin + 1)
        FPageSize = Value;
    Repaint();
}

void TbsSkinScrollBar::SetSmallChange(int Value)
{
    FSmallChange = Value;
    Repaint();
}

void TbsSkinScrollBar::SetLargeChange(int Value)
{
    FLargeChange = Value;
    Repaint();
}

void TbsSkinScrollBar::SetBothMarkerWidth(int Value)
{
    if (Value < 0)
        return;
    FBothMarkerWidth = Value;
    // Only the built-in layout of a horizontal bar sets this width aside, so a skinned bar need
    // not repaint.
    if (FIndex == -1)
        Repaint();
}

void TbsSkinScrollBar::SetBoth(bool Value)
{
    if (Value == FBoth)
        return;
    FBoth = Value;
    if (!(ComponentState() & csDesigning)) {
        if (Value) {
            // The name is remembered before it is replaced, so switching FBoth off can return to
            // the entry in use before. An empty name means that there is nothing to return to.
            FNormalSkinDataName = FSkinDataName;
            SetSkinDataName(BothSkinDataName);
        } else if (!FNormalSkinDataName.empty())
            SetSkinDataName(FNormalSkinDataName);
    }
    // The entry may have changed with the name, so FIndex is looked up again before it decides
    // between a plain repaint and a full skin change.
    GetSkinData();
    if (FIndex == -1)
        Repaint();
    else
        ChangeSkinData();
}

void TbsSkinScrollBar::SetKind(TScrollBarKind Value)
{
    if (Value == FKind)
        return;
    FKind = Value;
    Repaint();
}

void TbsSkinScrollBar::SetCanFocused(bool Value)
{
    FCanFocused = Value;
    SetTabStop(Value);
}

bool TbsSkinScrollBar::IsFocusedForKeys() const { return FCanFocused && Focused(); }

// ---- skin and geometry ----

void TbsSkinScrollBar::GetSkinData()
{
    TbsSkinCustomControl::GetSkinData();
    if (FIndex == -1)
        return;
    auto* e = static_cast<TbsDataSkinScrollBarControl*>(Entry());
    TrackArea = e->TrackArea;
    ReadArrowRects(*e);
    ThumbRect = e->ThumbRect;
    // Missing pictures fall back one state at a time: the active thumb to the normal one, the
    // pressed thumb to the active one. A skin with only a normal thumb therefore shows it in every
    // state. The glyphs follow the same rule.
    ActiveThumbRect = RectIsEmpty(e->ActiveThumbRect) ? ThumbRect : e->ActiveThumbRect;
    DownThumbRect = RectIsEmpty(e->DownThumbRect) ? ActiveThumbRect : e->DownThumbRect;
    ThumbOffset1 = e->ThumbOffset1;
    ThumbOffset2 = e->ThumbOffset2;
    ThumbTransparent = e->ThumbTransparent;
    ThumbTransparentColor = e->ThumbTransparentColor;
    ThumbStretchEffect = e->ThumbStretchEffect;
    ThumbMinSize = e->ThumbMinSize;
    ThumbMinPageSize = e->ThumbMinPageSize;
    GlyphRect = e->GlyphRect;
    ActiveGlyphRect = RectIsEmpty(e->ActiveGlyphRect) ? GlyphRect : e->ActiveGlyphRect;
    DownGlyphRect = RectIsEmpty(e->DownGlyphRect) ? ActiveGlyphRect : e->DownGlyphRect;
    GlyphTransparent = e->GlyphTransparent;
    GlyphTransparentColor = e->GlyphTransparentColor;
}

void TbsSkinScrollBar::AdjustSkinSize(int& AWidth, int& AHeight)
{
    TbsSkinCustomControl::AdjustSkinSize(AWidth, AHeight);
    // The parts depend on the size the base class has just worked out for, so they are laid out
    // after it.
    CalcRects();
}

void TbsSkinScrollBar::CalcRects()
{
    // Computes the track, both arrows and the thumb from range, position and size. It also leaves
    // Offset1, Offset2 and BOffset behind, which CalcValue and the thumb drag read, so it has to
    // run after a change and before a hit test.
    const bool horz = FKind == sbHorizontal;
    const int W = Width(), H = Height();
    const double range = double(int64_t(FMax) - FMin);
    // An empty range would divide by zero, so the thumb stands at the start then.
    const double r0 = range == 0 ? 0 : Ratio01(double(int64_t(FPosition) - FMin) / range);
    int baseLen, crossSize = 0;
    if (FIndex == -1) {
        const int w = (FBoth && horz) ? W - FBothMarkerWidth : W;
        if (horz) {
            // Index 0 is the thumb, 1 the arrow that raises the position and 2 the one that lowers
            // it. ButtonDown and TimerTick depend on this numbering.
            Buttons[2].R = Rect(1, 1, 17, H - 1);
            Buttons[1].R = Rect(w - 17, 1, w - 1, H - 1);
            NewTrackArea = Rect(17, 1, w - 17, H - 1);
        } else {
            Buttons[2].R = Rect(1, 1, W - 1, 17);
            Buttons[1].R = Rect(1, H - 17, W - 1, H - 1);
            NewTrackArea = Rect(1, 17, W - 1, H - 17);
        }
        baseLen = 16;
    } else {
        baseLen = horz ? GetRectWidth(ThumbRect) : GetRectHeight(ThumbRect);
        if (ThumbMinSize != 0)
            baseLen = ThumbMinSize;
        crossSize = horz ? GetRectHeight(ThumbRect) : GetRectWidth(ThumbRect);
        Buttons[1].R = UpButtonRect;
        Buttons[2].R = DownButtonRect;
        NewTrackArea = TrackArea;
        if (horz) {
            // d is how much longer the control is than the skin's face. For a face of 100 and a
            // control of 200, a track from 17 to 83 becomes 17 to 183.
            const int d = W - GetRectWidth(SkinRect);
            NewTrackArea.Right += d;
            // A part from the right corner point on belongs to the right end.
            for (int i = 1; i <= 2; ++i)
                if (Buttons[i].R.Left >= RTPt.X)
                    OffsetRect(Buttons[i].R, d, 0);
        } else {
            const int d = H - GetRectHeight(SkinRect);
            NewTrackArea.Bottom += d;
            for (int i = 1; i <= 2; ++i)
                if (Buttons[i].R.Top >= LBPt.Y)
                    OffsetRect(Buttons[i].R, 0, d);
        }
    }
    // Parts never reach outside the control.
    const TRect client = Rect(0, 0, W, H);
    for (int i = 1; i <= 2; ++i) {
        // A part wholly outside the control gets an empty rectangle, which DrawButton and PartHit
        // both skip.
        TRect r;
        if (!IntersectRect(r, Buttons[i].R, client))
            r = TRect{};
        Buttons[i].R = r;
    }
    const int start = horz ? NewTrackArea.Left : NewTrackArea.Top;
    const int end = horz ? NewTrackArea.Right : NewTrackArea.Bottom;
    const int L = end - start;
    int T;
    if (FPageSize == 0)
        T = FIndex == -1 ? 16 : (ThumbMinPageSize != 0 ? ThumbMinPageSize : baseLen);
    else {
        const double span = double(int64_t(FMax) - FMin + 1);
        // The thumb takes the page's share of the track. A track of 166 with a range of 0 to 99
        // and a page of 10 gives 16.6, rounded to 17; the next line keeps it from getting shorter
        // than baseLen.
        T = span == 0 ? 0 : bsRound(double(L) * FPageSize / span);
        T = std::max(T, baseLen);
    }
    double r;
    if (FPageSize == 0)
        r = r0;
    else {
        // The number of steps the position can take with this page. A range of 0 to 99 with a page
        // of 10 gives 90, so position 45 puts the thumb halfway.
        const double span = double(int64_t(FMax) - FPageSize + 1 - FMin);
        r = span > 0 ? Ratio01(double(int64_t(FPosition) - FMin) / span) : (horz ? 1.0 : 0.0);
    }
    // Offset1 and Offset2 bound the path of the thumb's middle, and BOffset is how far along it
    // is. A track from 17 to 183 with a thumb of 16 gives 25 and 175; halfway, BOffset is 75 and
    // the thumb covers 92 to 108.
    const int h = T / 2;
    Offset1 = start + h;
    Offset2 = end - h;
    BOffset = bsRound(double(Offset2 - Offset1) * r);
    // A track shorter than the thumb shows no thumb.
    if (L <= 0 || T <= 0 || T > L) {
        Buttons[0].R = TRect{};
        return;
    }
    const int a = Offset1 + BOffset - h, b = Offset1 + BOffset + h;
    int c0, c1;
    if (FIndex == -1) {
        c0 = horz ? NewTrackArea.Top : NewTrackArea.Left;
        c1 = horz ? NewTrackArea.Bottom : NewTrackArea.Right;
    } else {
        const int cs = horz ? NewTrackArea.Top : NewTrackArea.Left;
        const int csz = horz ? GetRectHeight(NewTrackArea) : GetRectWidth(NewTrackArea);
        // Centres the thumb across the track at the skin's own thickness. A track from 1 to 19 and
        // a thumb 14 thick give 1 + 9 - 7 = 3, so the thumb runs from 3 to 17.
        c0 = cs + csz / 2 - crossSize / 2;
        c1 = c0 + crossSize;
    }
    Buttons[0].R = horz ? Rect(a, c0, b, c1) : Rect(c0, a, c1, b);
}

// The reverse of CalcRects: turns a distance along the path of the thumb's middle into a position.
// With a range of 0 to 100, no page and a path from 25 to 175, an offset of 75 gives 50. Ratio01
// holds a drag beyond either end at that end, and a path without length gives FMin.
int TbsSkinScrollBar::CalcValue(int Offset)
{
    const bool horz = FKind == sbHorizontal;
    if (FPageSize == 0) {
        const int span = Offset2 - Offset1;
        const double k = span <= 0 ? 0 : Ratio01(double(Offset) / span);
        return Saturate(int64_t(FMin) + bsRound(double(int64_t(FMax) - FMin) * k));
    }
    const int len = horz ? GetRectWidth(Buttons[0].R) : GetRectHeight(Buttons[0].R);
    const int start = horz ? NewTrackArea.Left : NewTrackArea.Top;
    const int end = horz ? NewTrackArea.Right : NewTrackArea.Bottom;
    // With a page the path depends on the thumb's length, so both ends are taken again from the
    // thumb as last laid out.
    Offset1 = start + len / 2;
    Offset2 = end - len / 2;
    const int span = Offset2 - Offset1;
    const double k = span <= 0 ? 0 : Ratio01(double(Offset) / span);
    return Saturate(int64_t(FMin) + bsRound(double(int64_t(FMax) - FMin - FPageSize + 1) * k));
}

// ---- painting ----

void TbsSkinScrollBar::DrawButton(TCanvas* C, int Index)
{
    TPart& p = Buttons[Index];
    if (RectIsEmpty(p.R))
        return;
    const bool horz = FKind == sbHorizontal;
    if (FIndex == -1) {
        TbsPartLook look = TbsPartLook::Normal;
        // An arrow looks pressed only while the pointer is on it, but the thumb stays pressed
        // through a whole drag, even with the pointer off it. It also shows this look while the
        // bar has the keyboard focus.
        if ((p.Down && p.MouseIn) || (Index == 0 && (p.Down || IsFocusedForKeys())))
            look = TbsPartLook::Pressed;
        else if (p.MouseIn)
            look = TbsPartLook::Hot;
        DrawDefaultPart(C, p.R, look);
        if (Index != 0) {
            TRect inner = p.R;
            InflateRect(inner, -1, -1);
            const int kind = horz ? (Index == 1 ? 2 : 1) : (Index == 1 ? 4 : 3);
            DrawSmallArrow(C, inner, clBlack, kind);
        }
        return;
    }
    if (Index != 0) {
        const TRect& down = Index == 1 ? DownUpButtonRect : DownDownButtonRect;
        const TRect& active = Index == 1 ? ActiveUpButtonRect : ActiveDownButtonRect;
        // In the normal state nothing is copied, because the face drawn before already shows the
        // arrow at rest.
        const TRect* src = (p.Down && p.MouseIn) ? &down : p.MouseIn ? &active : nullptr;
        if (src)
            CopyPicturePart(C, p.R, Picture, *src);
        return;
    }
    const bool pressed = p.Down || IsFocusedForKeys();
    const TRect& src = pressed ? DownThumbRect : p.MouseIn ? ActiveThumbRect : ThumbRect;
    const int tw = GetRectWidth(p.R), th = GetRectHeight(p.R);
    if (RectIsEmpty(src) || !Picture)
        return;
    TBitmap thumb;
    // A thumb of fixed size is copied as one piece. Any other length is composed from the picture
    // with ThumbOffset1 and ThumbOffset2.
    if (FPageSize == 0 && ThumbMinPageSize == 0) {
        thumb.SetSize(tw, th);
        CopyPicturePart(thumb.Canvas(), Rect(0, 0, tw, th), Picture, src);
    } else if (horz)
        ComposeHorzSkinImage(ThumbOffset1, ThumbOffset2, &thumb, Picture, src, tw, th, ThumbStretchEffect);
    else
        ComposeVertSkinImage(ThumbOffset1, ThumbOffset2, &thumb, Picture, src, tw, th, ThumbStretchEffect);
    if (thumb.Empty())
        return;
    const TRect& glyph = pressed ? DownGlyphRect : p.MouseIn ? ActiveGlyphRect : GlyphRect;
    // The glyph is left out when it would not fit along the thumb; otherwise it is drawn in the
    // middle.
    if (!RectIsEmpty(glyph) &&
        (horz ? GetRectWidth(glyph) < thumb.Width() : GetRectHeight(glyph) < thumb.Height())) {
        TBitmap g;
        g.SetSize(GetRectWidth(glyph), GetRectHeight(glyph));
        CopyPicturePart(g.Canvas(), Rect(0, 0, g.Width(), g.Height()), Picture, glyph);
        if (GlyphTransparent) {
            g.SetTransparentMode(tmFixed);
            g.SetTransparentColor(GlyphTransparentColor);
            g.SetTransparent(true);
        }
        thumb.Canvas()->Draw(thumb.Width() / 2 - g.Width() / 2, thumb.Height() / 2 - g.Height() / 2, &g);
    }
    // Set after the glyph has been drawn into the thumb, so the transparent colour applies to the
    // combined picture when it goes onto the face.
    if (ThumbTransparent) {
        thumb.SetTransparentMode(tmFixed);
        thumb.SetTransparentColor(ThumbTransparentColor);
        thumb.SetTransparent(true);
    }
    C->Draw(p.R.Left, p.R.Top, &thumb);
}

void TbsSkinScrollBar::CreateControlDefaultImage(TBitmap* B)
{
    CalcRects();
    TbsSkinCustomControl::CreateControlDefaultImage(B);
    TCanvas* c = B->Canvas();
    // A disabled bar shows its arrows but no thumb.
    if (Enabled())
        DrawButton(c, 0);
    DrawButton(c, 1);
    DrawButton(c, 2);
}

void TbsSkinScrollBar::CreateControlSkinImage(TBitmap* B)
{
    TbsSkinCustomControl::CreateControlSkinImage(B);
    CalcRects();
    TCanvas* c = B->Canvas();
    DrawButton(c, 1);
    DrawButton(c, 2);
    if (Enabled())
        DrawButton(c, 0);
}

// ---- mouse ----

bool TbsSkinScrollBar::PartHit(int Index, int X, int Y) const
{
    return !RectIsEmpty(Buttons[Index].R) && Buttons[Index].R.Contains(TPoint{X, Y});
}

void TbsSkinScrollBar::StartTimer(UINT Interval)
{
    // Asking for Handle() would create the window, so the timer is touched only if one exists.
    if (HandleAllocated())
        SetTimer(Handle(), RepeatTimerId, Interval, nullptr);
}

void TbsSkinScrollBar::StopTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), RepeatTimerId);
    // Clearing the mode is what ends a repeat for good. ButtonLeave kills only the timer and keeps
    // the mode, so ButtonEnter can resume the same steps.
    TimerMode = 0;
}

// Sets the fast pace of 50 ms; the first wait after a press is the 500 ms passed to StartTimer.
void TbsSkinScrollBar::StartRepeat()
{
    if (HandleAllocated()) {
        KillTimer(Handle(), RepeatTimerId);
        SetTimer(Handle(), RepeatTimerId, 50, nullptr);
    }
}

void TbsSkinScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard alive(this);
    TbsSkinCustomControl::MouseDown(Button, Shift, X, Y);
    if (!alive.Alive() || Button != mbLeft)
        return;
    MouseD = true;
    GetSkinData();
    CalcRects();
    // 0 means no repeat, 1 and 2 step down and up by arrow, 3 and 4 page down and up. MouseUp
    // takes anything from 3 on as paging, so new values must respect that order.
    TimerMode = 0;
    // Makes the first timer tick change only the pace. A held arrow steps at once, waits 500 ms,
    // switches to 50 ms and then goes on stepping.
    WaitMode = true;
    // The press is where the pointer is: the part under it is lit and the page repeat measures from it.
    MX = X;
    MY = Y;
    TestActive(X, Y);
    for (int i = 0; i < 3; ++i)
        if (PartHit(i, X, Y)) {
            // Recorded before ButtonDown, whose handlers may end the press or free the control.
            // That is also why nothing is read after the call.
            CaptureButton = i;
            ButtonDown(i, X, Y);
            return;
        }
    if (NewTrackArea.Contains(TPoint{X, Y}) && !RectIsEmpty(NewTrackArea)) {
        const bool before = FKind == sbHorizontal ? X < Buttons[0].R.Left : Y < Buttons[0].R.Top;
        if (before) {
            // The position moves first and OnPageUp follows, so its handler sees the new value.
            // The timer is already set by then, because nothing may follow a handler that could
            // free the bar.
            SetPosition(Saturate(int64_t(FPosition) - FLargeChange));
            if (!alive.Alive())
                return;
            TimerMode = 3;
            StartTimer(500);
            OnPageUp(this);
        } else {
            SetPosition(Saturate(int64_t(FPosition) + FLargeChange));
            if (!alive.Alive())
                return;
            TimerMode = 4;
            StartTimer(500);
            OnPageDown(this);
        }
    }
}

void TbsSkinScrollBar::ButtonDown(int Index, int X, int Y)
{
    Buttons[Index].Down = true;
    Repaint();
    TComponentGuard alive(this);
    switch (Index) {
    case 0:
        // MouseMove measures the whole drag from this point and from the thumb's offset at this
        // moment, so rounding errors do not add up from one move to the next.
        OMPos = FKind == sbVertical ? Y : X;
        OldBOffset = BOffset;
        FDown = true;
        Repaint();
        break;
    case 1:
        // An assigned click handler replaces the built-in step completely, here and in TimerTick.
        if (OnUpButtonClick.Assigned())
            OnUpButtonClick(this);
        else
            SetPosition(Saturate(int64_t(FPosition) + FSmallChange));
        if (!alive.Alive())
            return;
        // The repeat is set up only after the handler has returned, and only if the bar still
        // exists.
        TimerMode = 2;
        StartTimer(500);
        break;
    case 2:
        if (OnDownButtonClick.Assigned())
            OnDownButtonClick(this);
        else
            SetPosition(Saturate(int64_t(FPosition) - FSmallChange));
        if (!alive.Alive())
            return;
        TimerMode = 1;
        StartTimer(500);
        break;
    default: break;
    }
}

void TbsSkinScrollBar::MouseMove(TShiftState Shift, int X, int Y)
{
    // Kept for the timer: a page repeat has no mouse message to tell it where the pointer is.
    MX = X;
    MY = Y;
    TComponentGuard alive(this);
    TestActive(X, Y);
    if (FDown) {
        // A press at 100 with the thumb's offset at 75, moved to 110, gives 85. CalcValue turns
        // that into a position, and SetPosition repaints only if the value really differs.
        const int d = (FKind == sbVertical ? Y : X) - OMPos + OldBOffset;
        SetPosition(CalcValue(d));
        if (!alive.Alive())
            return;
    }
    TbsSkinCustomControl::MouseMove(Shift, X, Y);
}

void TbsSkinScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard alive(this);
    TbsSkinCustomControl::MouseUp(Button, Shift, X, Y);
    if (!alive.Alive())
        return;
    MouseD = false;
    // This stops the paging repeats; those of the arrows end in ButtonUp.
    if (TimerMode >= 3)
        StopTimer();
    // Copied because CaptureButton is cleared before OnLastChange runs. That event comes last, as
    // its handler may free the bar, and it marks the end of a thumb drag.
    const int captured = CaptureButton;
    if (captured != -1)
        ButtonUp(captured);
    CaptureButton = -1;
    if (Button == mbLeft && captured == 0)
        OnLastChange(this);
}

void TbsSkinScrollBar::ButtonUp(int Index)
{
    Buttons[Index].Down = false;
    if (Index != ActiveButton)
        Buttons[Index].MouseIn = false;
    Repaint();
    if (Index == 0)
        FDown = false;
    else
        StopTimer();
}

void TbsSkinScrollBar::TestActive(int X, int Y)
{
    int hit = -1;
    // The thumb has index 0 and is tested first, so it wins wherever parts overlap.
    for (int i = 0; i < 3; ++i)
        if (PartHit(i, X, Y)) {
            hit = i;
            break;
        }
    TrackActiveButton(hit);
}

void TbsSkinScrollBar::ButtonEnter(int Index)
{
    Buttons[Index].MouseIn = true;
    Repaint();
    // Coming back onto an arrow that is still held resumes the steps that ButtonLeave paused,
    // without a new 500 ms wait.
    if (Index != 0 && Buttons[Index].Down)
        StartRepeat();
}

void TbsSkinScrollBar::ButtonLeave(int Index)
{
    Buttons[Index].MouseIn = false;
    Repaint();
    // The steps pause while the pointer is off the pressed arrow.
    if (Index != 0 && Buttons[Index].Down && HandleAllocated())
        KillTimer(Handle(), RepeatTimerId);
}

void TbsSkinScrollBar::EndPress()
{
    // Several messages may report the end of the same press. Once the state is cleared, further
    // calls stop here, so OnLastChange is raised just once for a drag.
    if (!MouseD && CaptureButton == -1 && TimerMode == 0)
        return;
    TComponentGuard alive(this);
    const int captured = CaptureButton;
    MouseD = false;
    StopTimer();
    CaptureButton = -1;
    for (TPart& p : Buttons)
        p.Down = false;
    FDown = false;
    Invalidate();
    // A drag that ends this way still reports its end.
    if (captured == 0)
        OnLastChange(this);
    (void)alive;
}

void TbsSkinScrollBar::TimerTick()
{
    TComponentGuard alive(this);
    // A press that can no longer end here (disabled, hidden, the mouse taken away) ends now.
    if (!Enabled() || !Showing() || (MouseD && GetCapture() != Handle())) {
        EndPress();
        return;
    }
    // The first tick after a press only shortens the interval; the first repeated step comes with
    // the tick after it.
    if (WaitMode) {
        WaitMode = false;
        StartRepeat();
        return;
    }
    switch (TimerMode) {
    case 1:
        if (OnDownButtonClick.Assigned())
            OnDownButtonClick(this);
        else
            SetPosition(Saturate(int64_t(FPosition) - FSmallChange));
        break;
    case 2:
        if (OnUpButtonClick.Assigned())
            OnUpButtonClick(this);
        else
            SetPosition(Saturate(int64_t(FPosition) + FSmallChange));
        break;
    case 3:
        // The thumb moves under a resting pointer, so the lit part has to be found again at every
        // tick.
        TestActive(MX, MY);
        CalcRects();
        // Paging goes on only while the thumb is still past the pointer, which makes it stop where
        // the user is pointing. CalcRects above brings the thumb up to date with the last step
        // before this test.
        if (FKind == sbHorizontal ? MX < Buttons[0].R.Left : MY < Buttons[0].R.Top) {
            SetPosition(Saturate(int64_t(FPosition) - FLargeChange));
            if (alive.Alive())
                OnPageUp(this);
        } else
            StopTimer();
        break;
    case 4:
        TestActive(MX, MY);
        CalcRects();
        if (FKind == sbHorizontal ? MX > Buttons[0].R.Right : MY > Buttons[0].R.Bottom) {
            SetPosition(Saturate(int64_t(FPosition) + FLargeChange));
            if (alive.Alive())
                OnPageDown(this);
        } else
            StopTimer();
        break;
    default: break;
    }
}

void TbsSkinScrollBar::CMMouseLeave(TMessage& Message)
{
    TComponentGuard alive(this);
    TbsSkinCustomControl::CMMouseLeave(Message);
    if (!alive.Alive() || (ComponentState() & csDesigning))
        return;
    // While a part is held it keeps its state, since the drag or press goes on outside the bar.
    if (ActiveButton != -1 && CaptureButton == -1 && !FDown) {
        Buttons[ActiveButton].MouseIn = false;
        Repaint();
        ActiveButton = -1;
    }
    // Paging ends when the pointer leaves the bar. Arrow repeats are not stopped here, as
    // ButtonLeave only pauses them.
    if (MouseD && (TimerMode == 3 || TimerMode == 4))
        StopTimer();
}

void TbsSkinScrollBar::CMEnabledChanged(TMessage& Message)
{
    TbsSkinCustomControl::CMEnabledChanged(Message);
    // A bar disabled in the middle of a press may not see the button come up, so the press is
    // ended here.
    if (!Enabled())
        EndPress();
    Repaint();
}

// ---- keys and messages ----

void TbsSkinScrollBar::KeyDown(WORD& Key, TShiftState Shift)
{
    TComponentGuard alive(this);
    // The base class goes first. Key is passed by reference, so whatever it leaves in Key decides
    // whether a step follows.
    TbsSkinCustomControl::KeyDown(Key, Shift);
    if (!alive.Alive() || !FCanFocused)
        return;
    if (Key == VK_LEFT || Key == VK_UP)
        SetPosition(Saturate(int64_t(FPosition) - FSmallChange));
    else if (Key == VK_RIGHT || Key == VK_DOWN)
        SetPosition(Saturate(int64_t(FPosition) + FSmallChange));
}

void TbsSkinScrollBar::WndProc(TMessage& Message)
{
    if (FCanFocused && DropPressWithoutFocus(Message, [this] { ::SetFocus(Handle()); }))
        return;
    if (FCanFocused && Message.Msg == WM_MOUSEWHEEL && IsFocusedForKeys()) {
        // The high word holds a signed distance: 0xFF88 is -120, and without the cast to SHORT it
        // would read as a large positive number. Each message makes one small step, whatever the
        // distance, and turning the wheel forward lowers the position.
        const int delta = SHORT(HIWORD(uintptr_t(Message.WParam)));
        if (delta > 0)
            SetPosition(Saturate(int64_t(FPosition) - FSmallChange));
        else
            SetPosition(Saturate(int64_t(FPosition) + FSmallChange));
        Message.Result = 1;
        return;
    }
    TbsSkinCustomControl::WndProc(Message);
}

void TbsSkinScrollBar::Dispatch(TMessage& Message)
{
    if (DispatchPressMessage(Message, [this] { EndPress(); }))
        return;
    switch (Message.Msg) {
    case WM_TIMER:
        TbsSkinCustomControl::Dispatch(Message);
        // Other timers on the same window get only the base class's handling. TimerTick comes last
        // because its handlers may free the bar.
        if (Message.WParam == RepeatTimerId)
            TimerTick();
        return;
    // The thumb is drawn pressed while the bar has the focus, so gaining or losing it changes the
    // picture.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        PassOnAndRepaint(Message);
        return;
    case CM_WANTSPECIALKEY:
        TbsSkinCustomControl::Dispatch(Message);
        // Without this answer the form would use the arrow keys to move the focus between
        // controls, and KeyDown would not see them.
        if (FCanFocused && (Message.WParam == VK_LEFT || Message.WParam == VK_RIGHT || Message.WParam == VK_UP ||
                            Message.WParam == VK_DOWN))
            Message.Result = 1;
        return;
    default: TbsSkinCustomControl::Dispatch(Message);
    }
}
