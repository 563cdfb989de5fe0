// The skinned splitter, group box and status bar.
#include "bsSkinCtrls.h"
#include "bsReference.h"

#include <algorithm>

namespace {

} // namespace

// Copies one part of a skin picture at its own size, unstretched; a part that PartInside rejects
// draws nothing.
void DrawPicturePartFixed(TCanvas* Canvas, int X, int Y, TBitmap* Picture, const TRect& Part, bool Transparent,
                          TColor TransparentColor)
{
    if (!PartInside(Picture, Part))
        return;
    TBitmap b;
    b.SetSize(GetRectWidth(Part), GetRectHeight(Part));
    b.Canvas()->CopyRect(Rect(0, 0, b.Width(), b.Height()), Picture->Canvas(), Part);
    if (Transparent) {
        b.SetTransparent(true);
        // Fixed mode makes the given colour the transparent one, rather than a colour taken from
        // the bitmap's own pixels.
        b.SetTransparentMode(tmFixed);
        b.SetTransparentColor(TransparentColor);
    }
    Canvas->Draw(X, Y, &b);
}

// Draws pairs of diagonals from the bottom edge to the right edge, 3 pixels apart. For R
// (0,0,20,20) the inner square is (2,2,18,18) and n is 6; offsets 4, 7, 10 and 13 fit, while 16
// and 19 fail the test and are skipped. The first line runs from (6,18) to (18,6). The slope is 45
// degrees only when R is square.
void DrawGrip(TCanvas* Canvas, const TRect& R, TColor Color1, TColor Color2)
{
    TRect r = R;
    InflateRect(r, -2, -2);
    const int n = GetRectWidth(R) / 4 + 1;
    int b = 4;
    for (int i = 0; i < n; ++i, b += 3) {
        if (r.Left + b + 2 > r.Right)
            continue;
        Canvas->Pen()->SetColor(Color1);
        Canvas->MoveTo(r.Left + b, r.Bottom);
        Canvas->LineTo(r.Right, r.Top + b);
        Canvas->Pen()->SetColor(Color2);
        Canvas->MoveTo(r.Left + b + 1, r.Bottom);
        Canvas->LineTo(r.Right, r.Top + b + 1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinSplitter

TbsSkinSplitter::TbsSkinSplitter(TComponent* AOwner) : TSplitter(AOwner) { FControlStyle |= csOpaque; }

void TbsSkinSplitter::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    if (Value)
        FControlStyle &= ~csOpaque;
    else
        FControlStyle |= csOpaque;
    Invalidate();
}

void TbsSkinSplitter::SetSkinData(TbsSkinData* Value)
{
    SetReference(this, FSD, Value);
    // Applied at once, because the splitter's thickness depends on the skin as well as its face.
    ChangeSkinData();
}

void TbsSkinSplitter::Notification(TComponent* AComponent, TOperation Operation)
{
    TSplitter::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSD) {
        FSD = nullptr;
        // The picture was obtained from the skin data, so it must not outlive it here.
        FSkinPicture = nullptr;
    }
}

void TbsSkinSplitter::RequestAlign()
{
    TSplitter::RequestAlign();
    // Only the designer picks the entry name by orientation, replacing whatever name was set; at
    // run time the name is left alone. Every alignment other than top or bottom gets the vertical
    // entry.
    if (ComponentState() & csDesigning)
        FSkinDataName = (FAlign == alTop || FAlign == alBottom) ? "hsplitter" : "vsplitter";
}

void TbsSkinSplitter::GetSkinData()
{
    // Only a splitter entry gives a thickness and a face: another kind counts as missing.
    auto* e = EntryOfKind<TbsDataSkinSplitterControl>(FSD, FSkinDataName);
    FIndex = e ? FSD->GetControlIndex(FSkinDataName) : -1;
    // Cleared before the early return, so a missing entry leaves no picture of an earlier skin
    // behind.
    FSkinPicture = nullptr;
    if (!e)
        return;
    LTPt = e->LTPoint;
    RTPt = e->RTPoint;
    LBPt = e->LBPoint;
    SkinRect = e->SkinRect;
    StretchEffect = e->StretchEffect;
    FSkinPicture = FSD->ActivePicture(e->PictureIndex);
    GripperRect = e->GripperRect;
    GripperTransparent = e->GripperTransparent;
    GripperTransparentColor = e->GripperTransparentColor;
}

// Takes the thickness from the entry: under alTop a 100x6 part makes the splitter 6 high. Without
// an entry, or when transparent, FDefaultSize is used.
void TbsSkinSplitter::ChangeSkinData()
{
    GetSkinData();
    const bool plain = FIndex == -1 || FTransparent;
    if (FAlign == alTop || FAlign == alBottom)
        SetHeight(plain ? FDefaultSize : GetRectHeight(SkinRect));
    else
        SetWidth(plain ? FDefaultSize : GetRectWidth(SkinRect));
    Invalidate();
}

void TbsSkinSplitter::Paint()
{
    if (FTransparent || Width() < 1 || Height() < 1)
        return;
    GetSkinData();
    // Without an edge to align to, the splitter has no direction to stretch the face in, so the
    // inherited painting takes over.
    if (FIndex == -1 || !FSkinPicture || FAlign == alNone || FAlign == alClient) {
        TSplitter::Paint();
        return;
    }
    TBitmap b;
    // The first two arguments are the lengths of the fixed ends. With a part 100 wide, LTPt.X 10
    // and RTPt.X 90, both ends are 10 and only the middle fills the remaining width.
    if (FAlign == alTop || FAlign == alBottom)
        ComposeHorzSkinImage(LTPt.X, GetRectWidth(SkinRect) - RTPt.X, &b, FSkinPicture, SkinRect, Width(),
                             GetRectHeight(SkinRect), StretchEffect);
    else
        ComposeVertSkinImage(LTPt.Y, GetRectHeight(SkinRect) - LBPt.Y, &b, FSkinPicture, SkinRect,
                             GetRectWidth(SkinRect), Height(), StretchEffect);
    if (!RectIsEmpty(GripperRect)) {
        // Centred on the composed face, not the control: a face 200 wide and a gripper 30 wide
        // give x = 100 - 15 = 85.
        const int x = b.Width() / 2 - GetRectWidth(GripperRect) / 2;
        const int y = b.Height() / 2 - GetRectHeight(GripperRect) / 2;
        DrawPicturePartFixed(b.Canvas(), x, y, FSkinPicture, GripperRect, GripperTransparent,
                             GripperTransparentColor);
    }
    // The face is as thick as the skin's entry. A splitter sized otherwise shows its parent's picture
    // beside the face: the parent leaves an opaque control's rectangle to the control itself.
    if (b.Width() < Width() || b.Height() < Height())
        PaintParentBackground(this, Canvas()->Handle());
    Canvas()->Draw(0, 0, &b);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinGroupBox

TbsSkinGroupBox::TbsSkinGroupBox(TComponent* AOwner) : TbsSkinPanel(AOwner)
{
    FSkinDataName = "groupbox";
    SetCaptionMode(true);
}

void TbsSkinGroupBox::GetSkinData()
{
    TbsSkinPanel::GetSkinData();
    // The caption lies wholly below the client area in such a skin, and the background is then not
    // forced.
    if (FIndex != -1 && ClRect.Bottom < CaptionRect.Top)
        FForceBackground = false;
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinStatusBar

TbsSkinStatusBar::TbsSkinStatusBar(TComponent* AOwner) : TbsSkinPanel(AOwner)
{
    FSkinDataName = "statusbar";
    SetAlign(alBottom);
    SetHeight(21);
    SetBorderStyle(TbsSkinBorderStyle::bvNone);
    FForceBackground = false;
}

void TbsSkinStatusBar::SetSizeGrip(bool Value)
{
    FSizeGrip = Value;
    Invalidate();
    // The grip takes room from the client area, so the child controls have to be laid out again.
    Realign();
}

void TbsSkinStatusBar::SetShowGrip(bool Value)
{
    FShowGrip = Value;
    Invalidate();
    Realign();
}

void TbsSkinStatusBar::GetSkinData()
{
    TbsSkinPanel::GetSkinData();
    // Emptied first, so that an entry of another kind, or none, leaves SkinnedGripper false and
    // the grip is drawn with lines.
    GripperRect = TRect{};
    if (auto* e = dynamic_cast<TbsDataSkinPanelControl*>(Entry())) {
        GripperRect = e->GripperRect;
        GripperTransparent = e->GripperTransparent;
        GripperTransparentColor = e->GripperTransparentColor;
    }
}

bool TbsSkinStatusBar::SkinnedGripper() { return FIndex != -1 && !RectIsEmpty(GripperRect); }

// Hands the skin on to the direct children that are skin controls; controls nested deeper are not
// visited here.
void TbsSkinStatusBar::SetSkinData(TbsSkinData* Value)
{
    TbsSkinPanel::SetSkinData(Value);
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* c = dynamic_cast<TbsSkinControl*>(Controls(i)))
            c->SetSkinData(Value);
}

void TbsSkinStatusBar::AdjustClientRect(TRect& Rect)
{
    TbsSkinPanel::AdjustClientRect(Rect);
    if (!HasGrip())
        return;
    // A line-drawn grip reserves a square as wide as the area is high: a 400x21 area ends at 379.
    Rect.Right -= SkinnedGripper() ? GetRectWidth(GripperRect) : GetRectHeight(Rect);
}

// The grip begins at the right edge of the skin client rectangle, outside it. With r (2,2,380,19),
// a skinned 12x12 gripper gets (380,7,392,19), resting on the bottom, and a drawn one
// (382,2,397,17).
TRect TbsSkinStatusBar::GetGripRect()
{
    const TRect r = GetSkinClientRect();
    if (SkinnedGripper())
        return TRect{r.Right, r.Bottom - GetRectHeight(GripperRect), r.Right + GetRectWidth(GripperRect), r.Bottom};
    return TRect{r.Right + 2, r.Top, r.Right + GetRectHeight(r), r.Bottom - 2};
}

void TbsSkinStatusBar::CreateControlDefaultImage(TBitmap* B)
{
    TbsSkinPanel::CreateControlDefaultImage(B);
    if (HasGrip())
        DrawGrip(B->Canvas(), GetGripRect(), clBtnShadow, clBtnFace);
}

void TbsSkinStatusBar::CreateControlSkinImage(TBitmap* B)
{
    // The panel's face comes first, since the grip is painted on top of it.
    TbsSkinPanel::CreateControlSkinImage(B);
    if (!HasGrip())
        return;
    const TRect g = GetGripRect();
    if (!SkinnedGripper())
        DrawGrip(B->Canvas(), g, FSD->SkinColors()->cBtnShadow(), FSD->SkinColors()->cBtnHighLight());
    else
        DrawPicturePartFixed(B->Canvas(), g.Left, g.Top, Picture, GripperRect, GripperTransparent,
                             GripperTransparentColor);
}

void TbsSkinStatusBar::Dispatch(TMessage& Message)
{
    if (Message.Msg == WM_NCHITTEST && HasGrip() && !(ComponentState() & csDesigning)) {
        // The message carries screen coordinates, and these macros keep their sign, which matters
        // on monitors left of or above the primary one.
        const TPoint p = ScreenToClient(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        // Reporting the bottom right corner lets Windows start sizing from the grip. Every other
        // point counts as client area, and the inherited handler does not see the message.
        Message.Result = RectContainsPoint(GetGripRect(), p) ? HTBOTTOMRIGHT : HTCLIENT;
        return;
    }
    TbsSkinPanel::Dispatch(Message);
}
