// The colour and rectangle value routines.
#include "bsUtils.h"

// Stateless helpers measure, compare and hit-test rectangles and points, and blend or darken
// colours one channel at a time.
int GetRectWidth(const TRect& R) { return R.Right - R.Left; }
int GetRectHeight(const TRect& R) { return R.Bottom - R.Top; }
TRect NullRect() { return TRect{0, 0, 0, 0}; }
// Widening to 64 bits keeps extreme coordinates from overflowing; inverted rectangles count as
// empty too.
bool RectIsEmpty(const TRect& R) { return int64_t(R.Right) - R.Left <= 0 || int64_t(R.Bottom) - R.Top <= 0; }
bool PartInside(TBitmap* Picture, const TRect& Part)
{
    // Right and Bottom are exclusive edges, so they may equal the picture's size.
    return Picture && !Picture->Empty() && !RectIsEmpty(Part) && Part.Left >= 0 && Part.Top >= 0 &&
           Part.Right <= Picture->Width() && Part.Bottom <= Picture->Height();
}
bool RectsEqual(const TRect& A, const TRect& B) { return A == B; }

bool RectContainsPoint(const TRect& R, const TPoint& P)
{
    // All four edges count as inside, unlike PtInRect, which leaves out the right and bottom ones.
    return R.Left <= P.X && P.X <= R.Right && R.Top <= P.Y && P.Y <= R.Bottom;
}

bool RectInRect(const TRect& A, const TRect& B)
{
    return PtInRect(B, TPoint{A.Left, A.Top}) && PtInRect(B, TPoint{A.Right, A.Bottom});
}

bool RectPartInRect(const TRect& A, const TRect& B)
{
    return PtInRect(B, TPoint{B.Left + 1, A.Top}) || PtInRect(B, TPoint{B.Right - 1, A.Bottom});
}

bool PointIsEmpty(const TPoint& P) { return P.X == 0 || P.Y == 0; }
int IntMax(int A, int B) { return A > B ? A : B; }
int IntMin(int A, int B) { return A < B ? A : B; }

TColor MixColors(TColor C1, TColor C2)
{
    const COLORREF a = ColorToRGB(C1), b = ColorToRGB(C2);
    // The sums are ints, so they can't overflow a byte; halves round down, so 255 and 0 give 127.
    return TColor(RGB((GetRValue(a) + GetRValue(b)) >> 1, (GetGValue(a) + GetGValue(b)) >> 1,
                      (GetBValue(a) + GetBValue(b)) >> 1));
}

// Percent must not exceed 100, or channels can go negative. At 30, a channel of 200 loses 6050 /
// 100 = 60 and becomes 140.
TColor DarkenColor(TColor C, uint8_t Percent)
{
    const COLORREF c = ColorToRGB(C);
    // The multiply-divide rounds to the nearest integer, halves away from zero.
    auto dark = [Percent](int v) { return v - (v * Percent + 50) / 100; };
    return TColor(RGB(dark(GetRValue(c)), dark(GetGValue(c)), dark(GetBValue(c))));
}
