// The office list's painting: the face, the items in the default and the skinned look, and the group
// headers.
#include <algorithm>

#include "TextEngine.h"
#include "bsSkinExCtrls.h"

namespace {

int DrawTextIn(TCanvas* K, const std::string& Text, TRect& R, UINT Flags)
{
    // DrawText works on the bare device context, so the canvas's font and colour are put into it
    // by hand. With DT_CALCRECT in Flags only R is resized and nothing is drawn.
    HDC dc = K->Handle();
    SelectObject(dc, K->Font()->Handle());
    SetTextColor(dc, ColorToRGB(K->Font()->Color()));
    SetBkMode(dc, TRANSPARENT);
    return DrawText(dc, Text, -1, &R, Flags);
}

}   // namespace

void TbsSkinOfficeListBox::CreateControlDefaultImage(TBitmap* B)
{
    TbsSkinCustomControl::CreateControlDefaultImage(B);
    TCanvas* c = B->Canvas();
    TRect r = Rect(0, 0, Width(), Height());
    Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWindow);
    // The same inset of 2 as in ItemsAreaRect, so the filled face and the rows cover the same area
    // when no bar is shown.
    c->FillRect(Rect(2, 2, Width() - 2, Height() - 2));
    DrawVisibleItems(c);
}

void TbsSkinOfficeListBox::CreateControlSkinImage(TBitmap* B)
{
    TbsSkinCustomControl::CreateControlSkinImage(B);
    TCanvas* c = B->Canvas();
    DrawVisibleItems(c);
}

// The shown items over the face, clipped to the items rectangle.
void TbsSkinOfficeListBox::DrawVisibleItems(TCanvas* c)
{
    // Each paint lays the rows out anew, which is why a setter such as SetItemHeight needs only a
    // Repaint for the rows to take their new places.
    CalcItemRects();
    HDC dc = c->Handle();
    const int saved = SaveDC(dc);
    // Keeps rows that are only partly in view from painting over the frame.
    IntersectClipRect(dc, FItemsRect.Left, FItemsRect.Top, FItemsRect.Right, FItemsRect.Bottom);
    for (int i = 0; i < FItems->Count(); ++i)
        if (FItems->Items(i)->IsVisible)
            DrawItem(i, c);
    RestoreDC(dc, saved);
    // The DC has the tools of the save again: the canvas selects its own anew.
    c->Refresh();
}

void TbsSkinOfficeListBox::DrawItem(int Index, TCanvas* Cnvs)
{
    // An FIndex of -1 selects the built-in look, here as in the layout methods.
    if (FIndex == -1)
        DefaultDrawItem(Index, Cnvs);
    else
        SkinDrawItem(Index, Cnvs);
}

void TbsSkinOfficeListBox::DrawItemContent(int Index, TCanvas* K, TRect R, TbsDataSkinCheckListBox* Check,
                                           bool Skinned, bool ActiveLook, TColor CheckColor)
{
    // R is a copy that shrinks as parts are drawn: the check takes space at the left, the title at
    // the top, and the caption gets the rest.
    TbsSkinOfficeItem* item = FItems->Items(Index);
    if (FShowCheckBoxes) {
        if (Skinned && Check) {
            const TRect& part = item->Checked() ? Check->CheckImageRect : Check->UnCheckImageRect;
            // The width of the checked image serves both states, so the text does not shift when
            // the check changes.
            const int cw = GetRectWidth(Check->CheckImageRect);
            const int top = R.Top + GetRectHeight(R) / 2 - GetRectHeight(Check->CheckImageRect) / 2;
            DrawPicturePartTransparent(K, R.Left, top, Picture, part);
            R.Left += cw + 5;
            // Kept for MouseUp, which decides by it whether a click hit the check. An image 13
            // wide gives 18.
            FCheckOffset = cw + 5;
        } else {
            // In the default look DefaultDrawItem draws the mark itself after the content, so here
            // only the space is reserved.
            if (Skinned && item->Checked())
                DrawCheckMark(K, R.Left + 2, R.Top + GetRectHeight(R) / 2 - 5, CheckColor);
            R.Left += 14;
            FCheckOffset = 14;
        }
    }
    (void)ActiveLook;
    if (!item->Title().empty() && FShowItemTitles) {
        K->Font()->SetStyle(K->Font()->Style() + fsBold);
        TRect tr = R;
        tr.Bottom = tr.Top + K->TextHeight(item->Title());
        DrawTextIn(K, item->Title(), tr, 0);
        // Bold is for the title only; the caption below uses the same font object.
        K->Font()->SetStyle(K->Font()->Style() - fsBold);
        R.Top = tr.Bottom;
    }
    // An index outside the image list falls through to the plain caption. Otherwise the helper
    // draws image and caption together, hence the return.
    if (FImages && item->ImageIndex() >= 0 && item->ImageIndex() < FImages->Count()) {
        DrawImageAndTextLine(K, R, 0, 2, item->Caption(), item->ImageIndex(), FImages, item->Enabled());
        return;
    }
    K->Brush()->SetStyle(bsClear);
    if (FShowItemTitles)
        R.Left += 10;
    TRect m = Rect(0, 0, GetRectWidth(R), GetRectHeight(R));
    // Measures the wrapped caption first, so that it can be centred as a block.
    DrawTextIn(K, item->Caption(), m, DT_CALCRECT | DT_WORDBREAK);
    // Text taller than the row starts at its top instead of above it. With top 12 and height 26, a
    // text of 13 starts at 12 + 13 - 6 = 19, while one of 40 would start at 5 and is held at 12.
    const int y = std::max(R.Top + GetRectHeight(R) / 2 - GetRectHeight(m) / 2, R.Top);
    TRect t = Rect(R.Left, y, R.Left + GetRectWidth(m), y + GetRectHeight(m));
    DrawTextIn(K, item->Caption(), t, Skinned ? (DT_EXPANDTABS | DT_WORDBREAK) : DT_WORDBREAK);
}

void TbsSkinOfficeListBox::DefaultDrawItem(int Index, TCanvas* Cnvs)
{
    TbsSkinOfficeItem* item = FItems->Items(Index);
    TColor brush, font;
    // The order matters: a header keeps its colours even if it is marked active, and an active
    // item keeps the highlight even if disabled.
    if (item->Header()) {
        brush = clBtnShadow;
        font = clBtnHighlight;
    } else if (item->Active) {
        brush = clHighlight;
        font = clHighlightText;
    } else {
        brush = clWindow;
        font = item->Enabled() ? clWindowText : TColor(0x808080);
    }
    Cnvs->Font()->Assign(DefaultFont());
    Cnvs->Font()->SetColor(font);
    const TRect ir = item->ItemRect;
    HDC dc = Cnvs->Handle();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, ir.Left, ir.Top, ir.Right, ir.Bottom);
    Cnvs->Brush()->SetStyle(bsSolid);
    Cnvs->Brush()->SetColor(brush);
    Cnvs->FillRect(ir);
    Cnvs->Brush()->SetStyle(bsClear);
    TRect r = ir;
    InflateRect(r, -2, -2);
    if (item->Header()) {
        DrawTextIn(Cnvs, item->Caption(), r, DT_VCENTER | DT_SINGLELINE | (FHeaderLeftAlignment ? 0 : DT_CENTER));
    } else {
        TComponentGuard guard(this);
        // A handler replaces only the content. The background is already filled, and the line,
        // check mark and focus rectangle are still drawn over its work. It may also free the list,
        // hence the guard.
        if (OnDrawItem.Assigned()) {
            OnDrawItem(Cnvs, Index, ir);
            if (!guard.Alive())
                return;
        } else
            DrawItemContent(Index, Cnvs, r, nullptr, false, false, font);
        if (FShowLines) {
            const TColor old = Cnvs->Pen()->Color();
            Cnvs->Pen()->SetColor(clBtnFace);
            // Bottom itself lies outside the rectangle, so the line goes on the last pixel row
            // within it.
            Cnvs->MoveTo(ir.Left, ir.Bottom - 1);
            Cnvs->LineTo(ir.Right, ir.Bottom - 1);
            Cnvs->Pen()->SetColor(old);
        }
        if (FShowCheckBoxes && item->Checked()) {
            const TColor old = Cnvs->Pen()->Color();
            DrawCheckMark(Cnvs, ir.Left + 2, ir.Top + GetRectHeight(ir) / 2 - 5, font);
            Cnvs->Pen()->SetColor(old);
        }
        if (item->Active && Focused())
            Cnvs->DrawFocusRect(ir);
    }
    RestoreDC(dc, saved);
    // The DC has the tools of the save again (the next item's font may equal this one's, and would not be
    // selected): the canvas selects its own anew.
    Cnvs->Refresh();
}

void TbsSkinOfficeListBox::SkinDrawItem(int Index, TCanvas* Cnvs)
{
    TbsSkinOfficeItem* item = FItems->Items(Index);
    if (item->Header()) {
        SkinDrawHeaderItem(Index, Cnvs);
        return;
    }
    auto* e = EntryOfKind<TbsDataSkinListBox>(FSD, FItemSkinDataName);
    if (!e)
        return;
    // May be null when the skin has no such entry; DrawItemContent then draws a plain mark in a
    // space of 14.
    TbsDataSkinCheckListBox* check = FShowCheckBoxes ? EntryOfKind<TbsDataSkinCheckListBox>(FSD, "checklistbox") : nullptr;
    // If both colours are 0, disabled items would look like enabled ones, so the disabled colour
    // becomes grey.
    if (e->FontColor == FDisabledFontColor && e->FontColor == 0)
        FDisabledFontColor = TColor(0x808080);
    auto applyFont = [&](TCanvas* K) {
        ApplySkinFont(K, FUseSkinFont, e->FontName, e->FontHeight, e->FontStyle, DefaultFont(), FSD);
        const bool ownColours = FSkinDataName == "listbox" || FSkinDataName == "memo" || FSkinDataName == "menupagepanel";
        K->Font()->SetColor(!item->Enabled() ? FDisabledFontColor : ownColours ? e->FontColor : FSD->SkinColors()->cBtnText());
    };
    const TRect ir = item->ItemRect;
    TRect r = ir;
    InflateRect(r, -2, -2);
    const bool focused = Focused();
    TRect face = focused ? e->FocusItemRect : e->ActiveItemRect;
    // A skin without a focus face falls back to the active face, and without that to SItemRect. If
    // all are empty the row is drawn without a face below.
    if (RectIsEmpty(face))
        face = RectIsEmpty(e->ActiveItemRect) ? e->SItemRect : e->ActiveItemRect;
    TComponentGuard guard(this);
    // The selected row is composed on its own bitmap and copied over in one step. A disabled one
    // takes the plain path below, even when active.
    if (item->Active && item->Enabled() && !RectIsEmpty(face) && GetRectWidth(ir) > 0 && GetRectHeight(ir) > 0) {
        TBitmap b;
        b.SetSize(GetRectWidth(ir), GetRectHeight(ir));
        ComposeStretchedSkinImage(&b, Picture, face, e->ItemTextRect, true);
        TCanvas* k = b.Canvas();
        applyFont(k);
        k->Font()->SetColor(focused ? e->FocusFontColor : e->ActiveFontColor);
        k->Brush()->SetStyle(bsClear);
        // These are bitmap coordinates starting at the row's corner, whereas the plain path below
        // passes list coordinates. A handler must therefore draw relative to the rectangle it is
        // given.
        const TRect br = Rect(2, 2, b.Width() - 2, b.Height() - 2);
        if (OnDrawItem.Assigned())
            OnDrawItem(k, Index, br);
        else
            DrawItemContent(Index, k, br, check, true, true, e->ActiveFontColor);
        if (!guard.Alive())
            return;
        Cnvs->Draw(ir.Left, ir.Top, &b);
        return;
    }
    HDC dc = Cnvs->Handle();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, ir.Left, ir.Top, ir.Right, ir.Bottom);
    applyFont(Cnvs);
    Cnvs->Brush()->SetStyle(bsClear);
    if (OnDrawItem.Assigned()) {
        OnDrawItem(Cnvs, Index, r);
        if (!guard.Alive())
            return;
    } else
        DrawItemContent(Index, Cnvs, r, check, true, false, FSD->SkinColors()->cWindowText());
    // Reached only on the plain path, so the selected row with its own face has no line.
    if (FShowLines) {
        const TColor old = Cnvs->Pen()->Color();
        Cnvs->Pen()->SetColor(FSD->SkinColors()->cBtnShadow());
        Cnvs->MoveTo(ir.Left, ir.Bottom - 1);
        Cnvs->LineTo(ir.Right, ir.Bottom - 1);
        Cnvs->Pen()->SetColor(old);
    }
    RestoreDC(dc, saved);
    // As in DefaultDrawItem: the canvas selects its tools anew.
    Cnvs->Refresh();
}

void TbsSkinOfficeListBox::SkinDrawHeaderItem(int Index, TCanvas* Cnvs)
{
    TbsSkinOfficeItem* item = FItems->Items(Index);
    auto* h = EntryOfKind<TbsDataSkinLabelControl>(FSD, FHeaderSkinDataName);
    // A skin without the named header entry uses its "label" entry; with neither, the header is
    // left undrawn.
    if (!h)
        h = EntryOfKind<TbsDataSkinLabelControl>(FSD, "label");
    if (!h)
        return;
    TBitmap* p = FSD->ActivePicture(h->PictureIndex);
    const TRect& ir = item->ItemRect;
    // The picture may be missing, and a bitmap needs a positive size.
    if (!p || GetRectWidth(ir) <= 0 || GetRectHeight(ir) <= 0)
        return;
    TBitmap b;
    b.SetSize(GetRectWidth(ir), GetRectHeight(ir));
    ComposeStretchedSkinImage(&b, p, h->SkinRect, h->ClRect, true);
    TRect tr = Rect(1, 1, b.Width() - 1, b.Height() - 1);
    if (FHeaderLeftAlignment)
        tr.Left = h->ClRect.Left;
    TCanvas* k = b.Canvas();
    k->Font()->SetName(h->FontName);
    k->Font()->SetColor(h->FontColor);
    k->Font()->SetHeight(h->FontHeight);
    k->Font()->SetStyle(h->FontStyle);
    k->Brush()->SetStyle(bsClear);
    // DT_VCENTER takes effect only together with DT_SINGLELINE, so a header caption does not wrap.
    DrawTextIn(k, item->Caption(), tr, DT_VCENTER | DT_SINGLELINE | (FHeaderLeftAlignment ? 0 : DT_CENTER));
    Cnvs->Draw(ir.Left, ir.Top, &b);
}
