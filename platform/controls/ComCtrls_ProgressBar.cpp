// TProgressBar.
#include "ComCtrls.h"

#include <algorithm>

// Draws a horizontal progress bar from a range, a position and a step. The range setters drag the
// other bound along when the two would cross and then clamp the position, so FMin <= FPosition <=
// FMax holds for Paint. Paint turns the position into the width of the filled part.
TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    FControlStyle |= csOpaque;
    FWidth = 150;
    FHeight = 16;
    FColor = clBtnFace;
    FParentColor = false;
}

void TProgressBar::SetMin(int v)
{
    if (v == FMin)
        return;
    FMin = v;
    if (FMax < FMin)
        FMax = FMin;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetMax(int v)
{
    if (v == FMax)
        return;
    FMax = v;
    if (FMin > FMax)
        FMin = FMax;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetPosition(int v)
{
    v = std::clamp(v, FMin, FMax);
    if (v == FPosition)
        return;
    FPosition = v;
    Invalidate();
}

void TProgressBar::StepIt()
{
    int64_t p = int64_t(FPosition) + FStep;
    const int64_t range = int64_t(FMax) - FMin;
    // Stepping past an end wraps round by the excess: with 0 to 100, a position of 95 and a step
    // of 10, 105 becomes 5.
    if (p > FMax)
        p = range > 0 ? FMin + (p - FMax) % (range + 1) : FMin;
    else if (p < FMin)
        p = range > 0 ? FMax - (FMin - p) % (range + 1) : FMin;
    FPosition = int(std::clamp<int64_t>(p, FMin, FMax));
    Invalidate();
}

void TProgressBar::StepBy(int Delta) { SetPosition(int(std::clamp<int64_t>(int64_t(FPosition) + Delta, FMin, FMax))); }

void TProgressBar::Paint()
{
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    FillColor(dc, r, FColor);
    const int64_t range = int64_t(FMax) - FMin;
    if (range <= 0 || r.IsEmpty())
        return;
    TRect bar = r;
    // The product is 64-bit because width times distance can exceed an int.
    bar.Right = r.Left + int(int64_t(r.Width()) * (int64_t(FPosition) - FMin) / range);
    FillColor(dc, bar, clHighlight);
}

void TProgressBar::Dispatch(TMessage& Message)
{
    // Paint fills the whole client area, so erasing first would only flicker.
    if (Message.Msg == WM_ERASEBKGND) {
        Message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(Message);
}
