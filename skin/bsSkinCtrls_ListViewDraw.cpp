// TbsSkinCustomListView's own item drawing: the selected item on a list-box entry's face with the entry's
// font colours, captions, icons from the attached or the view's own image list, check images from a
// check-box entry, the report style's sub-items and optional skin grid lines.
#include <algorithm>

#include "TextEngine.h"
#include "bsSkinCtrls.h"

namespace {

// How the texts of a column are cut.
TbsTextFit ColumnFit(const TListColumn* Column) { return Column && Column->PathEllipsis() ? tfMiddle : tfEnd; }

}   // namespace

std::string TbsSkinCustomListView::FitCaption(TCanvas* Canvas, const std::string& Caption, int Width) const
{
    return FitText(Canvas, Caption, Width, ColumnFit(Columns()->Count() > 0 ? Columns()->Items(0) : nullptr));
}

void TbsSkinCustomListView::SkinDrawItem(TCustomListView*, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)
{
    // The item entry, read as a list box's; an entry of another kind counts as missing.
    const bool drawn = !(ComponentState() & csDesigning) && Item && HandleAllocated();
    auto* entry = drawn ? EntryOfKind<TbsDataSkinListBox>(FSD, FItemSkinDataName) : nullptr;
    if (!entry)
        return;
    DefaultDraw = false;
    TCanvas* cv = Canvas();
    const TViewStyle vs = ViewStyle();
    ReadViewImageList(vs);
    TItemRects r = ItemRects(Item, vs, Item->Caption());
    PaintItemCaption(entry, Item, State, r);
    PaintItemIcon(Item, r.I);
    if (Checkboxes())
        PaintItemCheck(Item, r.I, r.B);
    if (vs == vsReport && (!(State & cdsSelected) || !RowSelect())) {
        // Without row selection only the caption shows the selection: the other cells keep the view's
        // colours, whatever the canvas was given for the selected item.
        cv->Brush()->SetStyle(bsSolid);
        if (State & cdsSelected) {
            cv->Brush()->SetColor(Color());
            cv->Font()->SetColor(Font()->Color());
        }
        DrawSubItems(cv, Item, State, r.B, 0);
    }
    if (vs == vsReport && FDrawSkinLines)
        DrawSkinLines(cv, Item, r.B);
}

// The view's own image list, read while no image-list component is attached.
void TbsSkinCustomListView::ReadViewImageList(TViewStyle AStyle)
{
    FThirdImages = 0;
    FThirdImageWidth = FThirdImageHeight = FThirdImagesCount = 0;
    if (SmallImages() || LargeImages())
        return;
    const WPARAM which = AStyle == vsIcon ? LVSIL_NORMAL : LVSIL_SMALL;
    FThirdImages = HIMAGELIST(SendMessage(Handle(), LVM_GETIMAGELIST, which, 0));
    if (TCustomImageList* l = FThirdImages ? GetImageListObject(FThirdImages) : nullptr) {
        FThirdImageWidth = l->Width();
        FThirdImageHeight = l->Height();
        FThirdImagesCount = l->Count();
    } else
        FThirdImages = 0;
}

TbsSkinCustomListView::TItemRects TbsSkinCustomListView::ItemRects(TListItem* Item, TViewStyle AStyle,
                                                                   const std::string& Caption)
{
    TItemRects r;
    r.L = Item->DisplayRect(drLabel);
    const TRect systemLabel = r.L;
    if (AStyle == vsList) {
        // The label is as wide as its text, but never past its column: a longer text ends in an ellipsis.
        TRect cr;
        DrawText(Canvas()->Handle(), Caption, -1, &cr, DT_CALCRECT);
        r.L.Right = std::min(r.L.Left + cr.Width() + 2, std::max(Item->DisplayRect(drBounds).Right - 4, r.L.Left));
    } else if (AStyle == vsIcon)
        OffsetRect(r.L, 2, 0);
    r.I = Item->DisplayRect(drIcon);
    r.B = Item->DisplayRect(drBounds);
    if (AStyle == vsIcon)
        r.S = systemLabel;
    else if (AStyle == vsList) {
        r.S = r.L;
        r.S.Right = r.L.Right + (Caption.empty() ? 20 : 4);
    } else {
        r.S = Item->DisplayRect(drSelectBounds);
        r.S.Left = r.L.Left;
    }
    --r.S.Bottom;
    return r;
}

// The caption: a selected item on the entry's face (or the system's selection colours), with the report
// style's sub-items when the whole row is selected; another item on the view's background.
void TbsSkinCustomListView::PaintItemCaption(TbsDataSkinListBox* Entry, TListItem* Item, TCustomDrawState State,
                                             const TItemRects& R)
{
    TCanvas* cv = Canvas();
    const TViewStyle vs = ViewStyle();
    const std::string caption = Item->Caption();
    const TRect &L = R.L, &S = R.S;
    const bool wrap = vs == vsIcon && IconWrapText();
    const int textInset = vs == vsReport ? 3 : 2;
    if (!(State & cdsSelected) || S.Width() <= 0 || S.Height() <= 0 || S.Width() > MaxSkinFaceSide ||
        S.Height() > MaxSkinFaceSide) {
        TRect fill = R.B;
        --fill.Bottom;
        cv->FillRect(fill);
        cv->Brush()->SetStyle(bsClear);
        if (wrap)
            DrawWrappedCaption(cv, caption, Rect(L.Left, L.Top, L.Right - 4, L.Bottom), false);
        else
            DrawLeftText(cv, FitCaption(cv, caption, L.Width() - (vs == vsReport ? 3 : 2)),
                         Rect(L.Left + textInset, L.Top, L.Right, L.Bottom));
        return;
    }
    TBitmap b;
    b.SetSize(S.Width(), S.Height());
    TCanvas* bc = b.Canvas();
    TBitmap* pic = FSD->ActivePicture(Entry->PictureIndex);
    const TRect face = Focused() ? Entry->FocusItemRect : Entry->ActiveItemRect;
    if (PartInside(pic, face)) {
        ComposeStretchedSkinImage(&b, pic, face, Entry->ItemTextRect, true);
        bc->Font()->Assign(Font());
        bc->Font()->SetColor(Focused() ? Entry->FocusFontColor : Entry->ActiveFontColor);
    } else {
        // No picture for the face: the system's selection colours.
        bc->Brush()->SetStyle(bsSolid);
        bc->Brush()->SetColor(clHighlight);
        bc->FillRect(Rect(0, 0, b.Width(), b.Height()));
        bc->Font()->Assign(Font());
        bc->Font()->SetColor(clHighlightText);
    }
    bc->Brush()->SetStyle(bsClear);
    TRect tl = L;
    OffsetRect(tl, -S.Left, -S.Top);
    if (wrap)
        DrawWrappedCaption(bc, caption, Rect(tl.Left, tl.Top, tl.Right - 4, tl.Bottom), true);
    else {
        const int cut = vs == vsReport ? L.Width() - 3 : vs == vsList ? L.Width() : L.Width() - 2;
        DrawLeftText(bc, FitCaption(bc, caption, cut), Rect(tl.Left + textInset, tl.Top, tl.Right, tl.Bottom));
    }
    if (vs == vsReport && RowSelect()) {
        TRect bb = R.B;
        OffsetRect(bb, -S.Left, -S.Top);
        DrawSubItems(bc, Item, State, bb, bc->Font()->Height() % 2 != 0 ? 1 : 0);
    }
    cv->Draw(S.Left, S.Top, &b);
}

// The icon, from the view's own image list or the attached one; with check boxes in the icon style the
// check image goes left of where the icon was drawn.
void TbsSkinCustomListView::PaintItemIcon(TListItem* Item, TRect& Icon)
{
    TCanvas* cv = Canvas();
    const TViewStyle vs = ViewStyle();
    TCustomImageList* images = vs == vsIcon ? LargeImages() : SmallImages();
    const int index = Item->ImageIndex();
    auto iconPlace = [&](int w) {
        return vs == vsIcon ? TPoint{Icon.Left + (Icon.Width() - w) / 2, Icon.Top + 2} : TPoint{Icon.Left, Icon.Top};
    };
    if (FThirdImages) {
        const TPoint p = iconPlace(FThirdImageWidth);
        FillRect(cv->Handle(), &Icon, TOwnedGdiHandle(CreateSolidBrush(ColorToRGB(Color()))));
        if (index >= 0 && index < FThirdImagesCount)
            ImageList_DrawEx(FThirdImages, index, cv->Handle(), p.X, p.Y, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL);
        if (vs == vsIcon && Checkboxes())
            Icon.Left = p.X;
    } else if (images && index >= 0 && index < images->Count()) {
        const TPoint p = iconPlace(images->Width());
        images->Draw(cv, p.X, p.Y, index, true);
        if (vs == vsIcon && Checkboxes())
            Icon.Left = p.X;
    }
}

// The check image, from the check entry (another kind counts as missing), never above the item.
void TbsSkinCustomListView::PaintItemCheck(TListItem* Item, const TRect& Icon, const TRect& Bounds)
{
    const int checkEntry = FSD->GetControlIndex(FCheckSkinDataName);
    auto* check =
        checkEntry == -1 ? nullptr : dynamic_cast<TbsDataSkinCheckRadioControl*>(FSD->CtrlList->Items(checkEntry));
    TBitmap* pic = check ? FSD->ActivePicture(check->PictureIndex) : nullptr;
    const TRect part = check ? (Item->Checked() ? check->CheckImageRect : check->UnCheckImageRect) : TRect{};
    if (!PartInside(pic, part))
        return;
    const int w = part.Width(), h = part.Height();
    const int x = Icon.Left - w - 1;
    int y = ViewStyle() == vsIcon ? Icon.Bottom - h - 1 : Bounds.Top + Icon.Height() / 2 - h / 2 - 1;
    y = std::max(y, Bounds.Top);
    DrawPicturePartTransparent(Canvas(), x, y, pic, part);
}

void TbsSkinCustomListView::DrawSubItems(TCanvas* Cnvs, TListItem* Item, TCustomDrawState State, const TRect& Bounds,
                                         int DY)
{
    const bool fill = Cnvs->Brush()->Style() != bsClear;
    const TColor brush = Cnvs->Brush()->Color();
    int x = int(SendMessage(Handle(), LVM_GETCOLUMNWIDTH, 0, 0));
    TStrings* subs = Item->SubItems();
    TCustomImageList* images = SmallImages();
    const int columns = Columns()->Count();
    for (int k = 0; k + 1 < columns; ++k) {
        TListColumn* column = Columns()->Items(k + 1);
        const int w = column->Width();
        TRect cell = Rect(Bounds.Left + x, Bounds.Top, Bounds.Left + x + w, Bounds.Bottom);
        x += w;
        // A hidden column has no cell to draw.
        if (w <= 0)
            continue;
        if (fill) {
            Cnvs->Brush()->SetStyle(bsSolid);
            Cnvs->Brush()->SetColor(brush);
            Cnvs->FillRect(cell);
        }
        cell.Left += 3;
        cell.Right -= 3;
        OffsetRect(cell, 0, DY);
        if (OnDrawSkinSubItem.Assigned()) {
            TComponentGuard guard(this);
            OnDrawSkinSubItem(this, Item, k, State, Cnvs, cell);
            if (!guard.Alive())
                return;
            continue;
        }
        const int image = Item->SubItemImages(k);
        if (images && image >= 0 && image < images->Count()) {
            images->Draw(Cnvs, cell.Left, cell.Top, image, true);
            cell.Left += images->Width() + 3;
        }
        const std::string text =
            FitText(Cnvs, k < subs->Count() ? subs->Strings(k) : std::string(), cell.Width(), ColumnFit(column));
        Cnvs->Brush()->SetStyle(bsClear);
        DrawAlignedText(Cnvs, text, cell, column->Alignment());
    }
}

void TbsSkinCustomListView::DrawSkinLines(TCanvas* Cnvs, TListItem* Item, const TRect& Bounds)
{
    Cnvs->Pen()->SetStyle(psSolid);
    Cnvs->Pen()->SetColor(FLineColor);
    int x = Bounds.Left;
    for (int i = 0; i < Columns()->Count(); ++i) {
        x += Columns()->Items(i)->Width();
        Cnvs->MoveTo(x - 1, Bounds.Top);
        Cnvs->LineTo(x - 1, Bounds.Bottom);
    }
    Cnvs->MoveTo(Bounds.Left, Bounds.Bottom - 1);
    Cnvs->LineTo(Width(), Bounds.Bottom - 1);
    if (Item->Index() == 0) {
        Cnvs->MoveTo(Bounds.Left, Bounds.Top - 1);
        Cnvs->LineTo(Width(), Bounds.Top - 1);
    }
}
