// The skinned list box's painting: the inner list's three item painters (each item in a bitmap of its own),
// the rest of the list filled in the same paint, the face with its caption bar, and the caption buttons.
#include <algorithm>

#include "bsSkinBoxCtrls.h"

namespace {

// Fills Dest (already sized) with Tile of Picture repeated from its top-left corner, the last tiles cut;
// copies double the covered part, so a tiny tile costs a few copies.
void TileInto(TBitmap* Dest, TBitmap* Picture, const TRect& Tile)
{
    // An empty tile, destination or picture leaves Dest as it was, so the caller gets no fill and
    // no error.
    const int tw = GetRectWidth(Tile), th = GetRectHeight(Tile);
    const int w = Dest->Width(), h = Dest->Height();
    if (tw <= 0 || th <= 0 || w <= 0 || h <= 0 || !Picture || Picture->Empty())
        return;
    TCanvas* c = Dest->Canvas();
    // The first tile goes in whole at the corner; everything after this is copied from Dest
    // itself, not from Picture.
    c->CopyRect(Rect(0, 0, tw, th), Picture->Canvas(), Tile);
    // x stays a multiple of tw, so the pattern joins without a seam, and n never exceeds x, so
    // source and target do not overlap. With tw = 3 and w = 20 the copies start at 3, 6 and 12 and
    // are 3, 6 and 8 wide.
    for (int x = tw; x < w; x *= 2) {
        const int n = std::min(x, w - x);
        c->CopyRect(Rect(x, 0, x + n, th), c, Rect(0, 0, n, th));
    }
    // The top row now spans the full width, so whole rows are doubled downwards in the same way.
    // This loop has to run after the horizontal one.
    for (int y = th; y < h; y *= 2) {
        const int n = std::min(y, h - y);
        c->CopyRect(Rect(0, y, w, y + n), c, Rect(0, 0, w, n));
    }
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// The inner list's painters

// Moves a canvas's origin to an item's top-left corner and clips it to the item, for the item's painting.
class TItemOrigin {
public:
    // FSaved is initialised before the body runs, so the state it takes is the one from before the
    // shift and the clip.
    TItemOrigin(TCanvas* C, int X, int Y, int W, int H) : FSaved(C->Handle())
    {
        // The shift is added to the origin already set, so it also works on a surface that was
        // offset before.
        OffsetViewportOrgEx(C->Handle(), X, Y, nullptr);
        // The clip is given in the shifted coordinates, so it must follow the origin change. It
        // can only narrow a clip that is already there.
        IntersectClipRect(C->Handle(), 0, 0, W, H);
    }

private:
    TSavedDC FSaved;
};

// Picks the painter: system colours without a skin, the skin's own item height, or a face fitted
// to any item height. An index outside the list draws nothing.
void TbsListBox::DrawListItem(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& R)
{
    if (!SkinListBox || Index < 0 || Index >= Count())
        return;
    if (SkinListBox->SkinIndex() == -1)
        DefaultDrawItem(Cnvs, Index, State, R);
    else if (SkinListBox->UseSkinItemHeight())
        SkinSizeDrawItem(Cnvs, Index, State, R);
    else
        SkinDrawItem(Cnvs, Index, State, R);
}

// Draws what lies on the item's background, for all three painters. T is the area for image and
// text, while Whole is the full item and serves the focus rectangle only.
void TbsListBox::DrawItemContent(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& T, int ItemWidth,
                                 int ItemHeight, bool Skinned, const TRect& Whole)
{
    TbsSkinCustomListBox* l = SkinListBox;
    // The background is drawn: the content, a handler's too, goes over it without a box of its own.
    Cnvs->Brush()->SetStyle(bsClear);
    // A handler replaces everything below it: the dotted focus rectangle, the image and the text.
    if (l->OnDrawItem.Assigned()) {
        l->OnDrawItem(Cnvs, Index, ItemWidth, ItemHeight, T, State);
        return;
    }
    // DefaultDrawItem passes Skinned as false because it draws its own focus rectangle after the
    // content.
    if (Skinned && (State & odFocused) && l->ShowFocus)
        DrawDottedFocusRect(Cnvs, Whole);
    int offset = 0;
    if (TCustomImageList* il = l->Images()) {
        // A negative ImageIndex gives each item the image of its own index; otherwise all items
        // share the one image.
        const int idx = l->ImageIndex() < 0 ? Index : l->ImageIndex();
        if (idx < il->Count())
            il->Draw(Cnvs, T.Left - FHorizontalExtentValue, T.Top + GetRectHeight(T) / 2 - il->Height() / 2, idx, true);
        // The space is kept even when the index is past the last image and nothing was drawn, so
        // the texts stay aligned. A 16 pixel image moves the text by 18.
        offset = il->Width() + 2;
    }
    const std::string text = Items()->Strings(Index);
    // Tab stops are honoured only in a single-column list; with columns the text takes the plain
    // path.
    if (l->TabWidths()->Count() > 0 && Columns() == 0)
        DrawTabbedItemText(Cnvs, text, T, T.Left + offset + 2, l->TabWidths());
    else
        DrawClipTextOffset(Cnvs, text, T, offset - FHorizontalExtentValue);
}

// Returns the one work bitmap the list owns and reuses for item after item. The previous item's
// pixels, font and brush stay in it, so a painter has to set what it needs and lay its background
// first.
TBitmap* TbsListBox::ItemBitmap(int W, int H)
{
    if (!FItemBitmap)
        FItemBitmap = std::make_unique<TBitmap>();
    // Items of one size share the same surface; only a change of size allocates again.
    if (FItemBitmap->Width() != W || FItemBitmap->Height() != H)
        FItemBitmap->SetSize(W, H);
    return FItemBitmap.get();
}

void TbsListBox::DefaultDrawItem(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& R)
{
    const int w = GetRectWidth(R), h = GetRectHeight(R);
    if (w <= 0 || h <= 0)
        return;
    TbsSkinCustomListBox* l = SkinListBox;
    TBitmap* b = ItemBitmap(w, h);
    TCanvas* k = b->Canvas();
    TFont* f = l->Font();
    // The font is copied field by field because the charset and the colour come from elsewhere:
    // the colour depends on the selection below.
    k->Font()->SetName(f->Name());
    k->Font()->SetStyle(f->Style());
    k->Font()->SetHeight(f->Height());
    k->Font()->SetCharset(SkinCharset(l->SkinData(), l->DefaultFont()));
    // The content of the item drawn before left this canvas with a clear brush, so solid is set
    // again before the background fill.
    k->Brush()->SetStyle(bsSolid);
    if (State & odSelected) {
        k->Brush()->SetColor(clHighlight);
        k->Font()->SetColor(clHighlightText);
    } else {
        k->Brush()->SetColor(clWindow);
        k->Font()->SetColor(f->Color());
    }
    const TRect whole = Rect(0, 0, w, h);
    k->FillRect(whole);
    // The content keeps 2 pixels free at the left and right: an item 100 wide gives it 2 to 98.
    DrawItemContent(k, Index, State, Rect(2, 0, w - 2, h), w, h, false, whole);
    // DrawFocusRect inverts pixels, so it comes last, over the finished item, and must be called
    // once only: a second call would erase it.
    if (State & odFocused)
        k->DrawFocusRect(whole);
    Cnvs->Draw(R.Left, R.Top, b);
}

void TbsListBox::SkinDrawItem(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& R)
{
    TbsSkinCustomListBox* l = SkinListBox;
    const int w = GetRectWidth(R), h = GetRectHeight(R);
    if (!l->Picture || w <= 0 || h <= 0)
        return;
    // Focus wins over selection here, and the font colour below is chosen in the same order, so
    // face and text match.
    const TRect& face = (State & odFocused) ? l->FocusItemRect : (State & odSelected) ? l->ActiveItemRect : l->SItemRect;
    TRect cl = l->ItemTextRect;
    // The face's stretchable middle is the text area less one pixel on each side; it is also part
    // of the key in ItemFace.
    InflateRect(cl, -1, -1);
    TBitmap* b = ItemBitmap(w, h);
    TCanvas* k = b->Canvas();
    // The cached face is copied to the work bitmap and the text goes on the copy, so the face can
    // serve the next item in the same state.
    if (TBitmap* f = l->ItemFace(face, w, h, TbsSkinCustomListBox::TItemFaceKind::NinePart, cl))
        k->Draw(0, 0, f);
    TRect t = l->ItemTextRect;
    // The text area grows with the item and keeps the skin's margins. With a skin item 100 wide, a
    // text right of 95 and an item 160 wide, the right becomes 155.
    t.Right += w - GetRectWidth(l->SItemRect);
    t.Bottom += h - GetRectHeight(l->SItemRect);
    ApplySkinFont(k, l->UseSkinFont(), l->FontName, l->FontHeight, l->FontStyle, l->DefaultFont(), l->SkinData());
    k->Font()->SetColor((State & odFocused) ? l->FocusFontColor : (State & odSelected) ? l->ActiveFontColor : l->FontColor);
    DrawItemContent(k, Index, State, t, w, GetRectHeight(l->SItemRect), true, Rect(0, 0, w, h));
    Cnvs->Draw(R.Left, R.Top, b);
}

void TbsListBox::SkinSizeDrawItem(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& R)
{
    TbsSkinCustomListBox* l = SkinListBox;
    // The width follows the list, but the height is the skin's own, not that of R.
    const int w = GetRectWidth(R), h = GetRectHeight(l->SItemRect);
    if (!l->Picture || w <= 0 || h <= 0)
        return;
    const bool focused = State & odFocused, selected = State & odSelected;
    using K = TbsSkinCustomListBox::TItemFaceKind;
    // The skin's stretch choice applies to focused or selected items; the plain item below is
    // tiled whatever the setting.
    const K stretch = l->StretchEffect ? K::Stretched : K::Tiled;
    TBitmap* face = nullptr;
    // Focus without selection keeps the plain face and is shown by a dotted rectangle instead. The
    // focus face needs both states.
    if (focused && !selected)
        face = l->ItemFace(l->SItemRect, w, h, stretch, NullRect());
    else if (focused)
        face = l->ItemFace(l->FocusItemRect, w, h, stretch, NullRect());
    else if (selected)
        face = l->ItemFace(l->ActiveItemRect, w, h, stretch, NullRect());
    else
        face = l->ItemFace(l->SItemRect, w, h, K::Tiled, NullRect());
    if (!face)
        return;
    // The item is drawn in its own coordinates and clip, straight onto the list's (off-screen) surface.
    TItemOrigin origin(Cnvs, R.Left, R.Top, face->Width(), face->Height());
    // The origin has been moved, so 0, 0 is the item's corner; R must not be added again from here
    // on.
    Cnvs->Draw(0, 0, face);
    ApplySkinFont(Cnvs, l->UseSkinFont(), l->FontName, l->FontHeight, l->FontStyle, l->DefaultFont(), l->SkinData());
    Cnvs->Font()->SetColor(focused && selected ? l->FocusFontColor : selected ? l->ActiveFontColor : l->FontColor);
    const TRect whole = Rect(0, 0, face->Width(), face->Height());
    if (focused && !selected)
        DrawDottedFocusRect(Cnvs, whole);
    TRect t = l->ItemTextRect;
    // Only the right side is adapted, since the item is drawn at the skin's own height.
    t.Right += w - GetRectWidth(l->SItemRect);
    DrawItemContent(Cnvs, Index, State, t, whole.Right, whole.Bottom, true, whole);
}

// Returns a composed face from the cache, or makes it; null means the composition gave an empty
// bitmap. The cache owns the result, and a later call may drop it, so callers use it at once and
// do not keep it.
TBitmap* TbsSkinCustomListBox::ItemFace(const TRect& Part, int W, int H, TItemFaceKind Kind, const TRect& ClientPart)
{
    // The key holds everything the composition depends on. An empty result is stored too, so a
    // part that cannot be composed is not tried again for every item.
    for (TItemFace& f : FItemFaces)
        if (f.Picture == Picture && f.Part == Part && f.W == W && f.H == H && f.Kind == Kind &&
            f.ClientPart == ClientPart && f.Lo == ItemLeftOffset && f.Ro == ItemRightOffset)
            return f.Face->Empty() ? nullptr : f.Face.get();
    // The faces of the states the list shows: a handful, made again after a skin change.
    if (FItemFaces.size() >= 8)
        FItemFaces.erase(FItemFaces.begin());
    // By now a full cache has dropped its first entry, the one made longest ago, even if it was
    // used recently.
    auto face = std::make_unique<TBitmap>();
    if (Kind == TItemFaceKind::NinePart) {
        face->SetSize(W, H);
        ComposeStretchedSkinImage(face.get(), Picture, Part, ClientPart, true);
    } else
        ComposeHorzSkinImage(ItemLeftOffset, ItemRightOffset, face.get(), Picture, Part, W, H,
                             Kind == TItemFaceKind::Stretched);
    // The entry holds the bitmap by pointer, so the bitmap itself stays in place when entries move
    // within the container.
    FItemFaces.push_back(TItemFace{Picture, Part, ClientPart, W, H, Kind, ItemLeftOffset, ItemRightOffset, std::move(face)});
    TBitmap* made = FItemFaces.back().Face.get();
    return made->Empty() ? nullptr : made;
}

void TbsSkinCustomListBox::BeforeChangeSkinData()
{
    TbsSkinCustomControl::BeforeChangeSkinData();
    // Both caches compare Picture by address. A new picture could get the address of the old one
    // and match stale faces, so they are emptied before the change.
    FItemFaces.clear();
    FStrips.reset();
}

void TbsListBox::DrawSkinBackground(TCanvas* Cnvs, int X, int Y, int W, int H)
{
    TbsSkinCustomListBox* l = SkinListBox;
    if (!l || !l->Picture || W <= 0 || H <= 0)
        return;
    TRect tile = l->ClRect;
    // ClRect is relative to the skin's rectangle, while TileInto needs picture coordinates. The
    // pattern starts at X, Y, the corner of the filled area.
    OffsetRect(tile, l->SkinRect.Left, l->SkinRect.Top);
    TBitmap b;
    b.SetSize(W, H);
    TileInto(&b, l->Picture, tile);
    Cnvs->Draw(X, Y, &b);
}

void TbsListBox::PaintBackgroundToDC(HDC DC)
{
    if (!SkinListBox)
        return;
    // This comes before SkinIndex and the skin's rectangles are read, as in Paint.
    SkinListBox->GetSkinData();
    TCanvas c;
    c.SetHandle(DC);
    if (SkinListBox->SkinIndex() == -1) {
        c.Brush()->SetColor(clWindow);
        c.FillRect(Rect(0, 0, Width(), Height()));
    } else
        DrawSkinBackground(&c, 0, 0, Width(), Height());
    // The DC belongs to the caller, so the canvas lets go of it before it is destroyed.
    c.SetHandle(0);
}

TOwnerDrawState TbsListBox::GetItemState(int Index)
{
    // The current item always counts as selected, so the paint loops never pass focus without
    // selection.
    if (Index == ItemIndex())
        return Focused() ? TOwnerDrawState(odSelected | odFocused) : TOwnerDrawState(odSelected);
    // With nothing selected the count ends the test, and Selected is not asked item by item.
    if (SelCount() > 0 && Selected(Index))
        return odSelected;
    return 0;
}

// Paints the visible items from the top down, then fills only what is left below them, so the
// background is not drawn under the items.
void TbsListBox::PaintSingleColumn(TCanvas* Cnvs)
{
    // The minimum of 1 keeps a zero item height from dividing by zero below.
    const int ih = std::max(ItemHeight(), 1);
    const int top = TopIndex();
    // One item more than fits whole is included, for the cut one at the bottom: height 100, item
    // height 18 and top 10 give 10 to 15. The sum is made in 64 bits so it cannot overflow, and an
    // empty list gives -1, so the loop does not run.
    const int last = int(std::min<int64_t>(int64_t(top) + Height() / ih, int64_t(Count()) - 1));
    int bottom = 0;
    TComponentGuard guard(this);
    for (int i = top; i <= last; ++i) {
        const TRect r = ItemRect(i);
        DrawListItem(Cnvs, i, GetItemState(i), r);
        // A draw handler may destroy the list. After that no member may be touched, so the loop
        // leaves without filling the rest.
        if (!guard.Alive())
            return;
        bottom = r.Bottom;
    }
    // Without items bottom is still 0 and the whole list is filled.
    if (bottom < Height()) {
        if (SkinListBox && SkinListBox->SkinIndex() != -1)
            DrawSkinBackground(Cnvs, 0, bottom, Width(), Height() - bottom);
        else {
            Cnvs->Brush()->SetStyle(bsSolid);
            Cnvs->Brush()->SetColor(clWindow);
            Cnvs->FillRect(Rect(0, bottom, Width(), Height()));
        }
    }
}

// Unlike the single column, the background is laid first over the whole list and the items go on
// top.
void TbsListBox::PaintMultiColumn(TCanvas* Cnvs)
{
    // The parts no item covers (the end of the last column) show the list's background.
    if (SkinListBox && SkinListBox->SkinIndex() != -1)
        DrawSkinBackground(Cnvs, 0, 0, Width(), Height());
    else {
        Cnvs->Brush()->SetStyle(bsSolid);
        Cnvs->Brush()->SetColor(clWindow);
        Cnvs->FillRect(Rect(0, 0, Width(), Height()));
    }
    const int ih = std::max(ItemHeight(), 1);
    const int top = TopIndex();
    // Counts whole rows per column times the columns, plus one item. Height 100, item height 20
    // and 3 columns from item 0 give 15 as the last index, where 0 to 14 fill the columns.
    const int last = int(std::min<int64_t>(int64_t(top) + int64_t(Height() / ih) * Columns(), int64_t(Count()) - 1));
    TComponentGuard guard(this);
    for (int i = top; i <= last; ++i) {
        DrawListItem(Cnvs, i, GetItemState(i), ItemRect(i));
        if (!guard.Alive())
            return;
    }
}

void TbsListBox::PaintWindow(HDC DC)
{
    if (Width() <= 0 || Height() <= 0)
        return;
    // Locals are destroyed in reverse order, so the canvas gives up the DC first and this saved
    // state goes last. That also holds when a handler throws.
    const TSavedDC saved(DC);
    TCanvas c;
    c.SetHandle(DC);
    TScopeExit detach([&c] { c.SetHandle(0); });
    if (Columns() > 0)
        PaintMultiColumn(&c);
    else
        PaintSingleColumn(&c);
}

// ---------------------------------------------------------------------------------------------------------
// The face and the caption

void TbsSkinCustomListBox::Paint()
{
    if (Width() < 1 || Height() < 1)
        return;
    GetSkinData();
    int w = Width(), h = Height();
    // The adjusted w and h, not the control's raw size, are used for the limits, the strips and
    // their places.
    AdjustSkinSize(w, h);
    // The strip path needs a skin, the nine-part mode and sides within the limit; every other case
    // goes to the base class.
    if (FIndex == -1 || !FForceBackground || ResizeMode != rmNinePart || w > MaxSkinFaceSide || h > MaxSkinFaceSide) {
        TbsSkinCustomControl::Paint();
        return;
    }
    // The frame as four strips around the inner list (which paints the client itself); the top strip takes
    // the caption and its buttons on a copy, so the strips stay as composed.
    if (!FStrips || FStrips->Picture != Picture || FStrips->SkinRect != SkinRect || FStrips->W != w || FStrips->H != h) {
        // The strips are composed again only for another picture, skin rectangle or size; a
        // repaint for a caption or button change reuses them.
        FStrips = std::make_unique<TFrameStrips>();
        FStrips->Picture = Picture;
        FStrips->SkinRect = SkinRect;
        FStrips->W = w;
        FStrips->H = h;
        ComposeSkinFrame(LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect,
                         &FStrips->Left, &FStrips->Top, &FStrips->Right, &FStrips->Bottom, Picture, SkinRect, w, h,
                         LeftStretch, TopStretch, RightStretch, BottomStretch);
    }
    TCanvas* c = Canvas();
    const TFrameStrips& s = *FStrips;
    // The side strips start below the top one, or at 0 when the skin has none.
    const int topH = s.Top.Empty() ? 0 : s.Top.Height();
    if (!s.Top.Empty()) {
        TBitmap& top = FStrips->Caption;
        // The copy is taken afresh on every paint, so the text and button states of the last paint
        // do not show through.
        top.SetSize(s.Top.Width(), s.Top.Height());
        top.Canvas()->Draw(0, 0, const_cast<TBitmap*>(&s.Top));
        // The strip begins at the control's corner, so control coordinates fit it unchanged. The
        // call also sets the button places and the new client and caption rectangles.
        CreateControlSkinImage(&top);
        c->Draw(0, 0, &top);
    }
    if (!s.Left.Empty())
        c->Draw(0, topH, const_cast<TBitmap*>(&s.Left));
    if (!s.Right.Empty())
        c->Draw(w - s.Right.Width(), topH, const_cast<TBitmap*>(&s.Right));
    if (!s.Bottom.Empty())
        c->Draw(0, h - s.Bottom.Height(), const_cast<TBitmap*>(&s.Bottom));
}

int TbsSkinCustomListBox::CaptionContentWidth(TCanvas* Cnvs)
{
    // Measures with the font now on the canvas, so the caller sets the caption font first.
    int cw = Cnvs->TextWidth(Caption());
    // The glyph is a strip of equal images and only one counts: 32 wide with 2 images and a
    // spacing of 4 adds 20.
    if (!FGlyph->Empty())
        cw += FGlyph->Width() / std::max(FNumGlyphs, 1) + FSpacing;
    return cw;
}

void TbsSkinCustomListBox::DrawCaptionContent(TCanvas* Cnvs, const TRect& T, int X, int Y, int GlyphY)
{
    if (!FGlyph->Empty()) {
        // A count of zero is corrected in the field itself, so it stays 1 afterwards.
        if (FNumGlyphs == 0)
            FNumGlyphs = 1;
        // The second image is used for the disabled state only when the strip has exactly two.
        const int num = (!Enabled() && FNumGlyphs == 2) ? 2 : 1;
        DrawStripGlyph(Cnvs, X, GlyphY, FGlyph, FNumGlyphs, num);
        // The step equals the one in CaptionContentWidth; if they differed, centred and
        // right-aligned captions would be misplaced.
        X += FGlyph->Width() / std::max(FNumGlyphs, 1) + FSpacing;
    }
    Cnvs->Brush()->SetStyle(bsClear);
    Cnvs->TextRect(T, X, Y, Caption());
}

void TbsSkinCustomListBox::CreateControlDefaultImage(TBitmap* B)
{
    TbsSkinCustomControl::CreateControlDefaultImage(B);
    TCanvas* c = B->Canvas();
    const int w = Width();
    const bool buttons = FCaptionMode && FShowCaptionButtons;
    // The button size is at most 17 and shrinks with a low caption: a caption height of 15 gives
    // 12.
    const int a = std::min(17, FDefaultCaptionHeight - 3);
    if (buttons) {
        // The buttons run from the right edge to the left. With a width of 200 and a = 17 they
        // span 181 to 198, 164 to 181 and 147 to 164, and the caption text ends at 146.
        Buttons[0].R = Rect(w - a - 2, 2, w - 2, a + 1);
        Buttons[1].R = Buttons[0].R;
        OffsetRect(Buttons[1].R, -a, 0);
        Buttons[2].R = Buttons[1].R;
        OffsetRect(Buttons[2].R, -a, 0);
    } else
        for (TbsCBButtonX& b : Buttons)
            b.R = NullRect();
    TRect r = Rect(0, 0, w, Height());
    // Each Frame3D call shrinks r, so the second frame falls inside the first. The caption bar is
    // filled after both and covers their top.
    Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
    Frame3D(c, r, ListBox->Color(), ListBox->Color(), 1);
    if (FCaptionMode) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnShadow);
        c->FillRect(Rect(0, 0, w, FDefaultCaptionHeight));
        const TRect t = buttons ? Rect(3, 2, w - 3 * a - 3, FDefaultCaptionHeight - 2)
                                : Rect(3, 2, w - 2, FDefaultCaptionHeight - 2);
        c->Font()->Assign(FDefaultCaptionFont);
        c->Font()->SetCharset(SkinCharset(FSD, FDefaultCaptionFont));
        const int cw = CaptionContentWidth(c);
        // Uses the width measured with the font just assigned. A content wider than t starts left
        // of it when centred or right-aligned, and its text is cut there.
        const int x = FAlignment == taRightJustify ? t.Right - cw
                      : FAlignment == taCenter      ? t.Left + GetRectWidth(t) / 2 - cw / 2
                                                    : t.Left;
        const int y = (FDefaultCaptionHeight - 2) / 2 - c->TextHeight(Caption()) / 2;
        const int gy = FGlyph->Empty() ? 0 : t.Top + GetRectHeight(t) / 2 - FGlyph->Height() / 2 - 1;
        DrawCaptionContent(c, t, x, y, gy);
    }
    if (buttons)
        for (int i = 0; i < 3; ++i)
            DrawCaptionButton(c, i);
}

void TbsSkinCustomListBox::CreateControlSkinImage(TBitmap* B)
{
    TbsSkinCustomControl::CreateControlSkinImage(B);
    // How much larger the control is than the skin's face; parts tied to the right or bottom edge
    // move by these amounts.
    const int dW = Width() - GetRectWidth(SkinRect), dH = Height() - GetRectHeight(SkinRect);
    TCanvas* c = B->Canvas();
    // The skin's caption buttons are part of its face: without them shown they are covered.
    if (!FShowCaptionButtons && !RectIsEmpty(UpButtonRect)) {
        // A skin with a picture for the hidden buttons supplies the cover itself; otherwise a
        // piece of the bar between the corners is stretched over them.
        if (!RectIsEmpty(DisabledButtonsRect)) {
            TRect dst = ButtonsArea;
            OffsetRect(dst, dW, 0);
            CopyPicturePart(c, dst, Picture, DisabledButtonsRect);
        } else {
            const TRect src = Rect(NewLTPoint.X, 0, NewRTPoint.X, NewClRect.Top - 1);
            const TRect dst = Rect(NewLTPoint.X, 0, UpButtonRect.Right + dW, NewClRect.Top - 1);
            if (!RectIsEmpty(src) && !RectIsEmpty(dst)) {
                // Source and target overlap on the same canvas, so the piece is taken to a bitmap
                // of its own before it is stretched.
                TBitmap band;
                band.SetSize(GetRectWidth(src), GetRectHeight(src));
                band.Canvas()->CopyRect(Rect(0, 0, band.Width(), band.Height()), c, src);
                c->StretchDraw(dst, &band);
            }
        }
    }
    NewClRect = ClRect;
    // The client keeps the skin's margins at all four edges: only the right and bottom sides move.
    NewClRect.Right += dW;
    NewClRect.Bottom += dH;
    NewCaptionRect = FCaptionMode ? CaptionRect : NullRect();
    const TRect* src[3] = {&UpButtonRect, &DownButtonRect, &CheckButtonRect};
    if (FShowCaptionButtons) {
        // A caption that ends before the right corner keeps its width, since that part of the face
        // does not move with the edge.
        if (CaptionRect.Right >= RTPt.X)
            NewCaptionRect.Right += dW;
        // A button from the corner's first column on lies in the part of the face that moves with the
        // right edge, so it moves too.
        for (int i = 0; i < 3; ++i) {
            TRect r = *src[i];
            // Buttons in the top corner's rows keep their height position; lower ones move down
            // with the bottom edge. With RTPt.X = 90 and dW = 80, a left of 90 becomes 170 and one
            // of 89 stays.
            if (r.Top <= LTPt.Y) {
                if (RTPt.X <= r.Left)
                    OffsetRect(r, dW, 0);
            } else {
                OffsetRect(r, 0, dH);
                if (RBPt.X <= r.Left)
                    OffsetRect(r, dW, 0);
            }
            Buttons[i].R = r;
        }
    } else {
        // The caption takes the room of the hidden buttons, leaving the same margin right as left:
        // a left of 6 in a width of 200 ends it at 194.
        NewCaptionRect.Right = Width() - CaptionRect.Left;
        for (TbsCBButtonX& b : Buttons)
            b.R = NullRect();
    }
    if (!RectIsEmpty(CaptionRect)) {
        TFont* f = c->Font();
        f->SetName(CaptionFontName);
        f->SetHeight(CaptionFontHeight);
        f->SetColor(CaptionFontColor);
        f->SetStyle(CaptionFontStyle);
        f->SetCharset(SkinCharset(FSD, FDefaultCaptionFont));
        const TRect& t = NewCaptionRect;
        const int cw = CaptionContentWidth(c);
        const int y = t.Top + GetRectHeight(t) / 2 - c->TextHeight(Caption()) / 2;
        // With t from 6 to 146 and a content 60 wide, right alignment starts at 84, centring at 48
        // and left alignment at 8.
        const int x = FAlignment == taRightJustify ? t.Right - cw - 2
                      : FAlignment == taCenter      ? t.Left + 2 + GetRectWidth(t) / 2 - cw / 2
                                                    : t.Left + 2;
        const int gy = FGlyph->Empty() ? 0 : t.Top + GetRectHeight(t) / 2 - FGlyph->Height() / 2;
        DrawCaptionContent(c, t, x, y, gy);
    }
    // The buttons come last, over the caption and at the places worked out above.
    if (FShowCaptionButtons)
        for (int i = 0; i < 3; ++i)
            DrawCaptionButton(c, i);
}

void TbsSkinCustomListBox::DrawCaptionButton(TCanvas* Cnvs, int I)
{
    const TbsCBButtonX& b = Buttons[I];
    if (FIndex == -1) {
        if (RectIsEmpty(b.R))
            return;
        // The pressed look needs the mouse still over the button; dragging off it while pressed
        // shows the normal look.
        if (b.Down && b.MouseIn)
            FrameAndFill(Cnvs, b.R, TColor(0xB76B3B), TColor(0xE4BCA2));
        else if (b.MouseIn)
            FrameAndFill(Cnvs, b.R, TColor(0xB76B3B), TColor(0xF3D4C1));
        else {
            Cnvs->Brush()->SetStyle(bsSolid);
            Cnvs->Brush()->SetColor(clBtnShadow);
            Cnvs->FillRect(b.R);
        }
        // Button 2 carries the check mark; 0 and 1 carry the arrows.
        if (I == 2)
            DrawCheckMark(Cnvs, b.R.Left + 4, b.R.Top + 4, clBlack);
        else
            DrawSmallArrow(Cnvs, b.R, clBlack, I == 0 ? 3 : 4);
        return;
    }
    if (RectIsEmpty(b.R))
        return;
    const TRect* own[3] = {&UpButtonRect, &DownButtonRect, &CheckButtonRect};
    const TRect* active[3] = {&ActiveUpButtonRect, &ActiveDownButtonRect, &ActiveCheckButtonRect};
    const TRect* down[3] = {&DownUpButtonRect, &DownDownButtonRect, &DownCheckButtonRect};
    TRect part = NullRect();
    if (b.Down && b.MouseIn)
        part = *down[I];
    else if (b.MouseIn)
        part = *active[I];
    // A skin without a picture for the state falls back to the normal one. That rectangle is
    // relative to the skin's face and is shifted to picture coordinates; the active and down ones
    // are used as they are.
    if (RectIsEmpty(part)) {
        part = *own[I];
        OffsetRect(part, SkinRect.Left, SkinRect.Top);
    }
    CopyPicturePart(Cnvs, b.R, Picture, part);
}
