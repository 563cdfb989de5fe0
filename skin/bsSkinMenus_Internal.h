// Small helpers shared by the sources of the menu unit and the menu bar.
#pragma once

#include <algorithm>

#include "Graphics.h"
#include "bsUtils.h"

namespace bsmenus {

// A part of a picture that can be copied: a picture, a rectangle with area, inside the picture.
inline bool PartInPicture(TBitmap* Picture, const TRect& Part)
{
    return Picture && !Picture->Empty() && !RectIsEmpty(Part) && Part.Left >= 0 && Part.Top >= 0 &&
           Part.Right <= Picture->Width() && Part.Bottom <= Picture->Height();
}

// A 32-bit bitmap of the size (negative sizes count as 0).
inline void SizeBitmap(TBitmap& B, int W, int H)
{
    B.SetPixelFormat(pf32bit);
    B.SetSize(std::max(W, 0), std::max(H, 0));
}

}   // namespace bsmenus
