// The application menu's painting: backgrounds of the column and the page area, the frame around the
// active page, the back button, the items, the top line and the size grip.
#include <algorithm>

#include "bsribbon_Internal.h"

namespace {

// Height and Color are set last and so override both fonts: MenuFont's own size and colour do not
// show. The clear brush lets the caption go over a face without a box behind it.
void ApplyMenuFont(TCanvas* C, TbsDataSkinAppMenu* E, bool UseSkinFont, TFont* MenuFont, int Height, TColor Color)
{
    if (UseSkinFont) {
        C->Font()->SetName(E->FontName);
        C->Font()->SetStyle(E->FontStyle);
    } else
        C->Font()->Assign(MenuFont);
    C->Font()->SetHeight(Height);
    C->Font()->SetColor(Color);
    C->Brush()->SetStyle(bsClear);
}

}   // namespace

void TbsAppMenu::Paint() { PaintAppMenu(Canvas()); }

// Items outside the view are laid out, not drawn.
bool TbsAppMenu::ItemInView(const TbsAppMenuItem* I) const
{
    // The edges are exclusive: in a menu 300 high an item at 290..330 is in view, one at 300..340
    // is not, nor is one whose Bottom is 0.
    return I->Visible() && I->ItemRect.Bottom > 0 && I->ItemRect.Top < Height();
}

// Draws the laid out items in view with Draw(index). The layout places the shown items top down (unless
// the skin's item rectangles are upside down), so the first one below the view ends them.
template <class TDraw>
void TbsAppMenu::DrawItemsInView(TDraw Draw)
{
    const bool topDown = !FData || (GetRectHeight(FData->ItemRect) >= 0 && GetRectHeight(FData->PageItemRect) >= 0);
    for (int i = 0; i < FItems->Count(); ++i) {
        const TbsAppMenuItem* it = FItems->GetItem(i);
        // A hidden item cannot end the loop, whatever its ItemRect holds.
        if (topDown && it->Visible() && it->ItemRect.Top >= Height())
            return;
        if (ItemInView(it))
            Draw(i);
    }
}

// With a skin entry the picture is built up in bitmap A, later steps covering earlier ones, and
// reaches Canvas in one Draw at the end, so no half-painted state shows. Without an entry it
// paints straight on Canvas.
void TbsAppMenu::PaintAppMenu(TCanvas* Canvas)
{
    if (Width() < 1 || Height() < 1)
        return;
    GetSkinData();
    if (!FData) {
        // Set before the items because DrawDefaultItem changes just the colour of this font and
        // copies it for highlighted items.
        Canvas->Font()->Assign(Font());
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(clBtnShadow);
        Canvas->FillRect(Rect(0, 0, Width(), Height()));
        CalcItemRects();
        DrawItemsInView([&](int i) { DrawDefaultItem(Canvas, i); });
        return;
    }
    TBitmap A;
    A.SetSize(Width(), Height());
    TCanvas* C = A.Canvas();
    // 1, 2. The column and page-area backgrounds.
    if (FDataBGPicture) {
        // Without a page picture the column picture covers the whole width; otherwise it stops at
        // FItemWidth, where the page picture starts.
        const int w = FDataPageBGPicture ? FItemWidth : Width();
        const TRect area = Rect(0, 0, w, Height());
        DrawTiles(C, FDataBGPicture, area, area, FData->BGStretchEffect, bsstFull);
    }
    if (FDataPageBGPicture) {
        const TRect area = Rect(FItemWidth, 0, Width(), Height());
        DrawTiles(C, FDataPageBGPicture, area, area, FData->BGPageStretchEffect, bsstFull);
    }
    // 3. The frame around the active page.
    if (FActivePage && FDataPicture && !RectIsEmpty(FData->SkinRect)) {
        const TRect P = FActivePage->BoundsRect();
        // For a page at 200, 40, 600, 400, a face of 100 x 50 and a client rectangle of 5, 5, 95,
        // 45 the frame is 195, 35, 605, 405: five pixels more on each side.
        const TRect R = FrameAround(*FData, P);
        if (GetRectWidth(R) > 0 && GetRectHeight(R) > 0) {
            TFrameStrips S;
            ComposeFrameStrips(*FData, FDataPicture, GetRectWidth(R), GetRectHeight(R), S);
            const int topH = S.Top.Height();
            C->Draw(R.Left, R.Top, &S.Top);
            C->Draw(R.Left, R.Top + topH, &S.Left);
            // The side strips start below the top one. The right and bottom strips are set back
            // from the far edges by their own size.
            C->Draw(R.Left + GetRectWidth(R) - S.Right.Width(), R.Top + topH, &S.Right);
            C->Draw(R.Left, R.Top + GetRectHeight(R) - S.Bottom.Height(), &S.Bottom);
        }
    }
    // 4. Layout; 5. the back button.
    CalcItemRects();
    const bool back = !RectIsEmpty(FBackButtonRect);
    if (back) {
        // The normal picture stands in when the skin has no active one.
        const TRect src = FBackButtonActive && !RectIsEmpty(FData->BackButtonActiveRect) ? FData->BackButtonActiveRect
                                                                                          : FData->BackButtonRect;
        TBitmap b;
        if (CopyPart(b, FDataPicture, src))
            C->Draw(FBackButtonRect.Left, FBackButtonRect.Top, &b);
    }
    // 6, 7. The items, cut off under the back button's band.
    int saved = 0;
    if (back) {
        saved = SaveDC(C->Handle());
        // ItemInView knows nothing of the back button, so an item scrolled partly under it is
        // still drawn. With the button's Bottom at 40 the column is closed down to row 41, and an
        // item at 20..60 shows from row 42 on.
        ExcludeClipRect(C->Handle(), 0, 0, FItemWidth, FBackButtonRect.Bottom + 2);
    }
    DrawItemsInView([&](int i) { DrawSkinItem(C, i); });
    // Has to come before the top line, which starts at 0, 0 and would lose its part over the
    // column to the clip.
    if (back)
        RestoreDC(C->Handle(), saved);
    // 8. The top line.
    if (!RectIsEmpty(FData->TopLineRect) && FDataPicture) {
        TBitmap line;
        ComposeHorzSkinImage(FData->TopLineOffset1, FData->TopLineOffset2, &line, FDataPicture, FData->TopLineRect,
                             Width(), GetRectHeight(FData->TopLineRect), true);
        C->Draw(0, 0, &line);
    }
    // 9. The size grip.
    if (CanShowSizeGrip()) {
        TBitmap g;
        if (CopyPart(g, FDataPicture, FData->GripperRect)) {
            g.SetTransparentMode(tmFixed);
            g.SetTransparentColor(FData->GripperTransparentColor);
            g.SetTransparent(true);
            C->Draw(Width() - g.Width(), Height() - g.Height(), &g);
        }
    }
    Canvas->Draw(0, 0, &A);
}

void TbsAppMenu::DrawItemContent(TCanvas* Canvas, TbsAppMenuItem* I, TRect R, bool Same, int Spacing)
{
    const bool page = I->FPage != nullptr;
    // Page items are indented by 20 and the others by 10, unless both kinds share one skin
    // rectangle; then both use 20. R is a copy, so the caller's rectangle stays as it was.
    R.Left += page || Same ? 20 : 10;
    if (Same && FItemImageList)
        R.Left += 3;
    TCustomImageList* il = page ? FItemPageImageList : FItemImageList;
    // An index outside the list, such as -1, leads to the caption alone.
    if (il && I->ImageIndex() >= 0 && I->ImageIndex() < il->Count()) {
        // Moves the start back so that the picture fits left of the caption column. From 23, a
        // picture 16 wide starts at 4, and 4 + 16 + 3 gives 23 again; one 32 wide would start at
        // -12 and is held at 0.
        if (Same)
            R.Left = std::max(0, R.Left - (il->Width() + 3));
        DrawImageAndText(Canvas, R, 0, Spacing, blGlyphLeft, I->Caption(), I->ImageIndex(), il, false, I->Enabled(),
                         false, 0);
    } else
        DrawLeftAlignedText(Canvas, I->Caption(), R);
}

void TbsAppMenu::DrawSkinItem(TCanvas* Canvas, int Index)
{
    TbsAppMenuItem* I = FItems->GetItem(Index);
    TbsAppMenuPage* P = I->FPage;
    TbsAppMenuPage* AP = FActivePage;
    const TRect& ir = I->ItemRect;
    const bool same = RectsEqual(FData->PageItemRect, FData->ItemRect);
    bool face;
    // Checked before the highlight, so a page item near the top or the page's lower end stays
    // plain text even when it is the active one. With the page at Top 40 and Height 300, a Bottom
    // above 335 is enough.
    if (P && (ir.Top < 30 || (AP && ir.Bottom > AP->Top() + AP->Height() - 5)))
        face = false;
    else
        face = I->Active || (P && P == AP) || (Index == FItemIndex && I->Enabled());
    if (face) {
        const int w = GetRectWidth(ir);
        TRect src, textR;
        int h, lo, ro;
        TColor color;
        int fh;
        if (!P) {
            src = FData->ItemRect;
            h = GetRectHeight(ir);
            lo = FData->ItemOffset1, ro = FData->ItemOffset2;
            color = FData->ActiveFontColor;
            fh = FData->FontHeight;
        } else {
            src = P == AP ? FData->PageItemActiveRect : FData->PageItemRect;
            // The active page's face keeps the height it has in the skin and may be taller than
            // the item. Its caption is laid out in the height of PageItemRect below.
            h = P == AP ? GetRectHeight(FData->PageItemActiveRect) : GetRectHeight(ir);
            lo = FData->PageItemOffset1, ro = FData->PageItemOffset2;
            color = FData->ActiveFontPageColor;
            fh = FData->FontPageHeight;
        }
        if (w <= 0 || h <= 0)
            return;
        TBitmap B;
        // ComposeHorzSkinImage gets w and h itself. Without a picture B still needs its size to
        // hold the caption.
        if (FDataPicture && !RectIsEmpty(src))
            ComposeHorzSkinImage(lo, ro, &B, FDataPicture, src, w, h, true);
        else
            B.SetSize(w, h);
        ApplyMenuFont(B.Canvas(), FData, FUseSkinFont, Font(), fh, color);
        textR = P ? Rect(0, 0, w, GetRectHeight(FData->PageItemRect)) : Rect(0, 0, w, h);
        DrawItemContent(B.Canvas(), I, textR, same, 3);
        Canvas->Draw(ir.Left, ir.Top, &B);
        return;
    }
    TColor color = P ? FData->FontPageColor : FData->FontColor;
    if (!I->Enabled())
        color = FData->DisabledFontColor;
    // The font is set anew for each plain item, so nothing carries over from the one before.
    ApplyMenuFont(Canvas, FData, FUseSkinFont, Font(), P ? FData->FontPageHeight : FData->FontHeight, color);
    DrawItemContent(Canvas, I, ir, same, 3);
}

void TbsAppMenu::DrawDefaultItem(TCanvas* Canvas, int Index)
{
    TbsAppMenuItem* I = FItems->GetItem(Index);
    const TRect& ir = I->ItemRect;
    // The first test matters: with no active page, an item without a page would otherwise compare
    // null with null and count as shown.
    const bool shown = I->FPage && I->FPage == FActivePage;
    if (!I->Active && !shown && Index != FItemIndex) {
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->Font()->SetColor(I->Enabled() ? clBtnHighlight : cl3DDkShadow);
        DrawItemContent(Canvas, I, ir, false, 5);
        return;
    }
    // Two rows more than the item, so a highlighted item of height 40 gives a bitmap of 42.
    const int w = GetRectWidth(ir), h = GetRectHeight(ir) + 2;
    if (w <= 0 || h <= 0)
        return;
    TBitmap B;
    B.SetSize(w, h);
    TCanvas* c = B.Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, w, h));
    c->Font()->Assign(Canvas->Font());
    c->Font()->SetColor(clBtnText);
    c->Brush()->SetStyle(bsClear);
    if (!I->FPage)
        Draw3DFrame(c, Rect(0, 0, w, h), cl3DDkShadow, cl3DDkShadow);
    if (shown)
        DrawArrow(c, Rect(w - 5, 0, w, h), clWindow, 1);
    DrawItemContent(c, I, Rect(0, 0, w, h), false, 5);
    Canvas->Draw(ir.Left, ir.Top, &B);
}
