// The ribbon's painting: the frame around the page area, the tab row composed in one bitmap with its
// tabs, image items and MDI buttons, and the page area while no tab is shown.
#include <algorithm>

#include "bsribbon_Internal.h"

// Paints the whole ribbon into the DC that comes with the message and sets WMEraseReady, so that
// the next Paint does not draw the same picture again. Without a DC the flag stays as it is and
// Paint does the work. Result 1 reports the background as erased.
void TbsRibbon::WMEraseBkgnd(TMessage& Message)
{
    if (Message.WParam) {
        TCanvas c;
        c.SetHandle(HDC(Message.WParam));
        PaintRibbon(&c);
        // The DC belongs to the message, not to this canvas, so it is let go before c is
        // destroyed.
        c.SetHandle(0);
        WMEraseReady = true;
    }
    Message.Result = 1;
}

void TbsRibbon::Paint()
{
    if (WMEraseReady) {
        // The flag holds for one Paint. A further one without an erase before it draws as usual.
        WMEraseReady = false;
        return;
    }
    PaintRibbon(Canvas());
}

// Reads the item rectangles, so CalcLayout has to run first, as both branches of PaintRibbon do.
// FData picks the look, which lets PaintRibbon force the built-in one by clearing it.
void TbsRibbon::DrawItems(TCanvas* Canvas, bool)
{
    if (AnyTabVisible())
        for (int i = 0; i < FTabs->Count(); ++i)
            if (FTabs->GetItem(i)->FVisible) {
                if (FData)
                    DrawSkinTab(Canvas, i);
                else
                    DrawDefaultTab(Canvas, i);
            }
    if (FButtons->Count() > 0 && FButtonsImageList)
        for (int i = 0; i < FButtons->Count(); ++i)
            DrawButtonItem(Canvas, i);
    for (int i = 0; i < FMDIButtons->Count(); ++i)
        DrawMDIButton(Canvas, i);
}

void TbsRibbon::PaintRibbon(TCanvas* Canvas)
{
    GetSkinData();
    const int W = Width(), H = Height();
    if (W <= 0 || H <= 0)
        return;
    const int th = GetTabHeight();
    TRect pb;
    GetPageBounds(pb);
    // GetPageBounds returns width and height in Right and Bottom. A result of 4, 60, 500, 90
    // becomes the rectangle 4, 60, 504, 150.
    const TRect P = Rect(pb.Left, pb.Top, pb.Left + pb.Right, pb.Top + pb.Bottom);
    if (!FData || !FDataPicture) {
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(clBtnShadow);
        Canvas->FillRect(Rect(0, th + 2, W, H));
        TBitmap B;
        // The two extra rows hold the selected tab, which DrawDefaultTab makes two rows taller
        // than its rectangle.
        B.SetSize(W, th + 2);
        B.Canvas()->Brush()->SetColor(clBtnShadow);
        B.Canvas()->FillRect(Rect(0, 0, W, th + 2));
        if (FTabs->Count() == 0) {
            Canvas->Brush()->SetColor(clBtnFace);
            Canvas->FillRect(P);
        }
        B.Canvas()->Font()->Assign(Font());
        // Built-in look: drawn as without an entry even when the entry has no picture.
        TbsDataSkinTabControl* keep = FData;
        FData = nullptr;
        CalcLayout(B.Canvas());
        DrawItems(B.Canvas(), false);
        // FData is put back by hand, so a return added between clearing it and this line would
        // leave the ribbon without its entry.
        FData = keep;
        Canvas->Draw(0, 0, &B);
        return;
    }
    const TRect R = FrameAround(*FData, P);
    TFrameStrips S;
    ComposeFrameStrips(*FData, FDataPicture, GetRectWidth(R), GetRectHeight(R), S);
    const int topH = S.Top.Height();
    TBitmap T;
    // Tab row above, top strip of the frame below. With th 24 and topH 10 the bitmap is 34 high,
    // the strip starts at row 24 and band covers rows 0..23.
    T.SetSize(W, topH + th);
    T.Canvas()->Draw(0, T.Height() - topH, &S.Top);
    const TRect band = Rect(0, 0, W, T.Height() - topH);
    if (RectIsEmpty(FData->TabsBGRect)) {
        T.Canvas()->Brush()->SetStyle(bsSolid);
        T.Canvas()->Brush()->SetColor(FSD->SkinColors()->cBtnShadow());
        T.Canvas()->FillRect(band);
    } else
        CopyPicturePart(T.Canvas(), band, FDataPicture, FData->TabsBGRect);
    // The font has to be on this canvas before CalcLayout, which is given the same canvas, and
    // before DrawItems, whose tabs copy it.
    if (FUseSkinFont) {
        TFont* f = T.Canvas()->Font();
        f->SetName(FData->FontName);
        f->SetStyle(FData->FontStyle);
        f->SetHeight(FData->FontHeight);
    } else
        T.Canvas()->Font()->Assign(Font());
    CalcLayout(T.Canvas());
    DrawItems(T.Canvas(), true);
    Canvas->Draw(R.Left, R.Top + topH, &S.Left);
    Canvas->Draw(R.Left + GetRectWidth(R) - S.Right.Width(), R.Top + topH, &S.Right);
    Canvas->Draw(R.Left, R.Top + GetRectHeight(R) - S.Bottom.Height(), &S.Bottom);
    // Drawn after the side and bottom strips, so the tab row covers them where they overlap.
    Canvas->Draw(0, 0, &T);
    // While a tab is shown, the inside of the frame is not painted here.
    if (FTabs->Count() == 0 || !AnyTabVisible())
        FillPageArea(Canvas, P);
}

// Takes the entry's own background picture first, then the client part of the frame face. With
// neither, the area is left as it is. The clip keeps the tiles inside R and is dropped again at
// the end.
void TbsRibbon::FillPageArea(TCanvas* Canvas, const TRect& R)
{
    if (Width() < 1 || Height() < 1 || RectIsEmpty(R))
        return;
    const int saved = SaveDC(Canvas->Handle());
    IntersectClipRect(Canvas->Handle(), R.Left, R.Top, R.Right, R.Bottom);
    GetSkinData();
    TBitmap* bg = FData && FData->BGPictureIndex != -1 ? FSD->ActivePicture(FData->BGPictureIndex) : nullptr;
    TBitmap tile;
    if (bg)
        DrawTiles(Canvas, bg, R, R, FData->StretchEffect, FData->StretchType);
    else if (FData && CopyPart(tile, FDataPicture,
                               Rect(FData->SkinRect.Left + FData->ClRect.Left, FData->SkinRect.Top + FData->ClRect.Top,
                                    FData->SkinRect.Left + FData->ClRect.Right,
                                    FData->SkinRect.Top + FData->ClRect.Bottom)))
        DrawTiles(Canvas, &tile, R, R, FData->StretchEffect, FData->StretchType);
    RestoreDC(Canvas->Handle(), saved);
}

void TbsRibbon::DrawTabText(TCanvas* Canvas, int Index, const TRect& R)
{
    TbsRibbonTab* t = FTabs->GetItem(Index);
    const std::string cap = t->Caption();
    if (cap.empty())
        return;
    TRect m = Rect(0, 0, 0, 0);
    // DT_CALCRECT measures without drawing. The canvas must already have its final font, as bold
    // text is wider.
    DrawWideText(Canvas, cap, m, DT_CALCRECT | DT_SINGLELINE);
    // The 6 matches the margin of 3 that the callers leave on both sides. In a tab 80 wide a
    // caption of up to 74 is centred; a wider one starts at the left, so that its beginning stays
    // readable.
    if (m.Width() > t->Width - 6)
        DrawLeftText(Canvas, cap, R);
    else
        DrawCenteredText(Canvas, cap, R);
}

void TbsRibbon::DrawDefaultTab(TCanvas* Canvas, int Index)
{
    TbsRibbonTab* t = FTabs->GetItem(Index);
    const TRect& ir = t->ItemRect;
    if (Index == FTabIndex) {
        const int w = GetRectWidth(ir), h = GetRectHeight(ir) + 2;
        if (w <= 0 || h <= 0)
            return;
        TBitmap b;
        b.SetSize(w, h);
        b.Canvas()->Brush()->SetColor(clBtnFace);
        b.Canvas()->FillRect(Rect(0, 0, w, h));
        // A copy, so the text colour and bold set here do not reach the tabs drawn after this one.
        b.Canvas()->Font()->Assign(Canvas->Font());
        b.Canvas()->Font()->SetColor(clBtnText);
        if (FTabBoldStyle)
            b.Canvas()->Font()->SetStyle(b.Canvas()->Font()->Style() + fsBold);
        b.Canvas()->Brush()->SetStyle(bsClear);
        DrawTabText(b.Canvas(), Index, Rect(3, 0, w - 3, h - 1));
        Canvas->Draw(ir.Left, ir.Top, &b);
        return;
    }
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Font()->SetColor(clBtnHighlight);
    DrawTabText(Canvas, Index, Rect(ir.Left + 3, ir.Top, ir.Right - 3, ir.Bottom));
    if (FShowDivider) {
        Canvas->Pen()->SetColor(cl3DDkShadow);
        Canvas->MoveTo(ir.Right, ir.Top);
        // LineTo leaves out its end point, so the + 1 makes the line include row ir.Bottom.
        Canvas->LineTo(ir.Right, ir.Bottom + 1);
    }
}

void TbsRibbon::DrawSkinTab(TCanvas* Canvas, int Index)
{
    TbsRibbonTab* t = FTabs->GetItem(Index);
    const TRect& ir = t->ItemRect;
    const bool menuClosed = !AppMenuVisible();
    TRect face = NullRect();
    TColor color = FData->FontColor;
    bool bold = false;
    int textBottomCut = 1;
    // The faces are tried in order: focused, selected, under the mouse. One with an empty
    // rectangle is passed over, so a focused tab without a FocusTabRect takes ActiveTabRect. While
    // the application menu is open the first two are out, and the selected tab looks like the
    // others.
    if (Index == FTabIndex && Focused() && !RectIsEmpty(FData->FocusTabRect) && menuClosed) {
        face = FData->FocusTabRect;
        color = FData->FocusFontColor;
        bold = FTabBoldStyle;
    } else if (Index == FTabIndex && !RectIsEmpty(FData->ActiveTabRect) && menuClosed) {
        face = FData->ActiveTabRect;
        color = FData->ActiveFontColor;
        bold = FTabBoldStyle;
    } else if (t->Active && !RectIsEmpty(FData->MouseInTabRect)) {
        face = FData->MouseInTabRect;
        color = FData->MouseInFontColor;
        textBottomCut = 0;
    }
    if (RectIsEmpty(face)) {
        Canvas->Brush()->SetStyle(bsClear);
        // A skin without MouseInTabRect still marks the tab under the mouse by its text colour.
        Canvas->Font()->SetColor(t->Active ? FData->MouseInFontColor : FData->FontColor);
        DrawTabText(Canvas, Index, Rect(ir.Left + 3, ir.Top, ir.Right - 3, ir.Bottom));
        if (FShowDivider) {
            TBitmap d;
            // The order counts: CopyPart fills d as it is tested. The drawn line is for a skin
            // without a divider picture or with one that cannot be copied.
            if (RectIsEmpty(FData->DividerRect) || !CopyPart(d, FDataPicture, FData->DividerRect)) {
                Canvas->Pen()->SetColor(FSD->SkinColors()->cBtnShadow());
                Canvas->MoveTo(ir.Right, ir.Top);
                Canvas->LineTo(ir.Right, ir.Bottom);
            } else {
                if (FData->DividerTransparent) {
                    d.SetTransparentMode(tmFixed);
                    d.SetTransparentColor(FData->DividerTransparentColor);
                    d.SetTransparent(true);
                }
                // The picture ends at the tab's right and bottom edges, inside the tab, while the
                // drawn line stands just past its right edge.
                Canvas->Draw(ir.Right - d.Width(), ir.Bottom - d.Height(), &d);
            }
        }
        return;
    }
    // The width comes from the tab and the height from the skin's face, so a face can be taller or
    // shorter than the tab.
    const int w = GetRectWidth(ir), h = GetRectHeight(face);
    if (w <= 0 || h <= 0 || !FDataPicture)
        return;
    TBitmap b;
    ComposeHorzSkinImage(FData->TabLeftOffset, FData->TabRightOffset, &b, FDataPicture, face, w, h,
                         FData->TabStretchEffect);
    b.Canvas()->Font()->Assign(Canvas->Font());
    b.Canvas()->Font()->SetColor(color);
    if (bold)
        b.Canvas()->Font()->SetStyle(b.Canvas()->Font()->Style() + fsBold);
    b.Canvas()->Brush()->SetStyle(bsClear);
    DrawTabText(b.Canvas(), Index, Rect(3, 0, w - 3, h - textBottomCut));
    Canvas->Draw(ir.Left, ir.Top, &b);
}

void TbsRibbon::DrawMDIButton(TCanvas* Canvas, int Index)
{
    TbsRibbonButtonItem* b = FMDIButtons->GetItem(Index);
    const TRect& ir = b->ItemRect;
    if (!FData) {
        const TColor c = b->Active || b->Down ? clBtnHighlight : clBtnText;
        // Centres the glyph by fixed offsets. A button 18 x 18 at 100, 2 gives x = 100 + 9 - 5 =
        // 104 and y = 2 + 9 - 4 = 7.
        const int x = ir.Left + GetRectWidth(ir) / 2 - 5, y = ir.Top + GetRectHeight(ir) / 2 - 4;
        switch (b->Code) {
        case 1: DrawCloseGlyph(Canvas, x, y, c); break;
        case 2: DrawRestoreGlyph(Canvas, x, y, c); break;
        case 3: DrawMinimizeGlyph(Canvas, x, y, c); break;
        default: break;
        }
        return;
    }
    TRect normal, hot, down;
    switch (b->Code) {
    case 1: normal = FData->MDICloseRect, hot = FData->MDICloseActiveRect, down = FData->MDICloseDownRect; break;
    case 2:
        normal = FData->MDIRestoreRect, hot = FData->MDIRestoreActiveRect, down = FData->MDIRestoreDownRect;
        break;
    case 3: normal = FData->MDIMinRect, hot = FData->MDIMinActiveRect, down = FData->MDIMinDownRect; break;
    default: return;
    }
    // This goes before the test of down, so a skin with just the normal picture ends up using it
    // for all three states.
    if (RectIsEmpty(hot))
        hot = normal;
    if (RectIsEmpty(down))
        down = hot;
    // Down without Active shows the normal picture; the pressed one needs both.
    const TRect src = b->Active && b->Down ? down : b->Active ? hot : normal;
    TBitmap bm;
    if (!CopyPart(bm, FDataPicture, src))
        return;
    if (FData->MDIButtonsTransparent) {
        bm.SetTransparentMode(tmFixed);
        bm.SetTransparentColor(FData->MDIButtonsTransparentColor);
        bm.SetTransparent(true);
    }
    // Drawn in the size it has in the skin, not stretched to the button's rectangle.
    Canvas->Draw(ir.Left, ir.Top, &bm);
}

void TbsRibbon::DrawButtonItem(TCanvas* Canvas, int Index)
{
    TbsRibbonButtonItem* b = FButtons->GetItem(Index);
    if (!b->Visible())
        return;
    const TRect& ir = b->ItemRect;
    // The button whose index is in FPopupButton keeps the pressed face even when it is not Active.
    const bool pressed = (b->Active && b->Down) || Index == FPopupButton;
    if (!FData) {
        if (b->Active && b->Down) {
            Canvas->Brush()->SetStyle(bsSolid);
            Canvas->Brush()->SetColor(cl3DDkShadow);
            Canvas->FillRect(ir);
        } else if (b->Active) {
            Canvas->Brush()->SetStyle(bsSolid);
            Canvas->Brush()->SetColor(clBtnFace);
            Canvas->FillRect(ir);
        }
    } else if (pressed || b->Active) {
        // A missing entry and one of another kind both give null here, and then the second name is
        // tried. If that fails too, there is no face, but the image below is still drawn.
        auto* e = FindEntry<TbsDataSkinButtonControl>(FSD, "officeribbonbutton");
        if (!e)
            e = FindEntry<TbsDataSkinButtonControl>(FSD, "resizetoolbutton");
        TBitmap* pic = e ? FSD->ActivePicture(e->PictureIndex) : nullptr;
        const TRect src = e ? (pressed ? e->DownSkinRect : e->ActiveSkinRect) : NullRect();
        if (pic && !RectIsEmpty(src) && GetRectWidth(ir) > 0 && GetRectHeight(ir) > 0) {
            TBitmap face;
            // The size has to be set first, because ComposeStretchedSkinImage is given no width or
            // height.
            face.SetSize(GetRectWidth(ir), GetRectHeight(ir));
            ComposeStretchedSkinImage(&face, pic, src, e->ClRect, true);
            Canvas->Draw(ir.Left, ir.Top, &face);
        }
    }
    TCustomImageList* il = FButtonsImageList;
    if (il && b->ImageIndex() >= 0 && b->ImageIndex() < il->Count()) {
        const int x = ir.Left + GetRectWidth(ir) / 2 - il->Width() / 2;
        // One pixel below the centre: in a button 22 high an image of 16 starts at row 11 - 8 + 1
        // = 4.
        const int y = ir.Top + GetRectHeight(ir) / 2 - il->Height() / 2 + 1;
        il->Draw(Canvas, x, y, b->ImageIndex(), b->Enabled());
    }
}
