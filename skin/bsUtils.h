// bsUtils: the drawing routines of the skin: colour and rectangle values, nine-part composition, frame
// strips and window regions from masks, text and glyph drawing, button content layout, parent backgrounds,
// layered glow windows and the platform services the skin asks for. UI thread, no state of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics.h"
#include "bsEffects.h"

// How the client part of a face is stretched: one copy both ways, or stretched to the client height and
// repeated across (bsstHorz), or stretched to the client width and repeated down (bsstVert).
enum TbsStretchType { bsstFull, bsstHorz, bsstVert };
// Where a button's glyph goes beside its caption.
enum TbsButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// ---------------------------------------------------------------------------------------------------------
// Colour and rectangle values

int GetRectWidth(const TRect& R);
int GetRectHeight(const TRect& R);
TRect NullRect();
bool RectIsEmpty(const TRect& R);
bool RectsEqual(const TRect& A, const TRect& B);
// The right and bottom edges count as inside.
bool RectContainsPoint(const TRect& R, const TPoint& P);
// A's top-left and bottom-right points both in B (B's right and bottom edges excluded).
bool RectInRect(const TRect& A, const TRect& B);
// (B.Left + 1, A.Top) or (B.Right - 1, A.Bottom) in B.
bool RectPartInRect(const TRect& A, const TRect& B);
// A point the skin description did not give: X or Y is 0.
bool PointIsEmpty(const TPoint& P);
int IntMax(int A, int B);
int IntMin(int A, int B);
// Each channel the mean of the two (shifted right by one).
TColor MixColors(TColor C1, TColor C2);
// Each channel c - c·Percent/100, the product rounded as the system's multiply-divide does.
TColor DarkenColor(TColor C, uint8_t Percent);
