// Shared by the ribbon's sources.
#pragma once

#include <string_view>

#include "bsribbon.h"

constexpr int ScrollButtonSize = 12;

// The control entry of that name when it is of kind T; another kind counts as missing.
template <class T>
T* FindEntry(TbsSkinData* SD, std::string_view Name)
{
    if (!SD || SD->Empty)
        return nullptr;
    const int i = SD->GetControlIndex(Name);
    return i == -1 ? nullptr : dynamic_cast<T*>(SD->CtrlList->Items(i));
}

// A bitmap of Part of Picture; false (B untouched) for an empty part, no picture or a part outside it.
bool CopyPart(TBitmap& B, TBitmap* Picture, const TRect& Part);

// The four strips of a nine-part face cut for a W x H frame (the points moved by the size difference).
struct TFrameStrips {
    TBitmap Left, Top, Right, Bottom;
};
template <class E>
void ComposeFrameStrips(const E& F, TBitmap* Picture, int W, int H, TFrameStrips& S)
{
    const int dW = W - GetRectWidth(F.SkinRect), dH = H - GetRectHeight(F.SkinRect);
    ComposeSkinFrame(F.LTPoint, F.RTPoint, F.LBPoint, F.RBPoint, F.ClRect, F.LTPoint,
                     TPoint{F.RTPoint.X + dW, F.RTPoint.Y}, TPoint{F.LBPoint.X, F.LBPoint.Y + dH},
                     TPoint{F.RBPoint.X + dW, F.RBPoint.Y + dH},
                     Rect(F.ClRect.Left, F.ClRect.Top, F.ClRect.Right + dW, F.ClRect.Bottom + dH), &S.Left, &S.Top,
                     &S.Right, &S.Bottom, Picture, F.SkinRect, W, H, F.LeftStretch, F.TopStretch, F.RightStretch,
                     F.BottomStretch);
}

// R widened by the face's frame around the client rectangle.
template <class E>
TRect FrameAround(const E& F, const TRect& P)
{
    return Rect(P.Left - F.ClRect.Left, P.Top - F.ClRect.Top, P.Right + GetRectWidth(F.SkinRect) - F.ClRect.Right,
                P.Bottom + GetRectHeight(F.SkinRect) - F.ClRect.Bottom);
}
