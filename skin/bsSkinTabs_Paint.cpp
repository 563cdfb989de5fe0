// TbsSkinPageControl's painting: the frame around the pages, the tab strip composed in one bitmap with the
// selected tab drawn last, and every tab composed off-screen (face, corner piece, flip, rotation, focus,
// image and caption, close button).
#include <algorithm>
#include <memory>

#include "TextEngine.h"
#include "bsSkinTabs.h"

namespace {

// B turned a quarter (counter-clockwise when Left) into Out.
void Turn(TBitmap* B, bool Left, TBitmap* Out)
{
    // A null or empty B leaves Out as it was. The callers pass a fresh bitmap and test it for
    // Empty() afterwards, so that is how a failed turn reaches them.
    if (!B || B->Empty())
        return;
    std::unique_ptr<TbsEffectBmp> src(TbsEffectBmp::CreateFromhWnd(B->Handle()));
    if (!src->Bits)
        return;
    // A quarter turn swaps the sides: an 80 x 24 tab needs a 24 x 80 target. Out takes its size
    // from this target, not from B.
    TbsEffectBmp dst(src->Height, src->Width);
    if (Left)
        src->Rotate90_1(&dst);
    else
        src->Rotate90_2(&dst);
    Out->SetSize(dst.Width, dst.Height);
    dst.Draw(Out->Canvas()->Handle(), 0, 0);
}

// A face of W x H from a button entry: the down face (Down), the active face (Hot) or the normal one, with
// the matching font colour. False when the entry is missing, of another kind or has no picture for it.
bool ComposeButtonFace(TbsSkinData* SD, const std::string& Name, TBitmap* B, int W, int H, bool Down, bool Hot,
                       TColor& FontColorOut)
{
    // Each early return leaves FontColorOut untouched, so the caller keeps the colour it had set
    // before the call.
    if (!SD || SD->Empty || W <= 0 || H <= 0)
        return false;
    const int index = SD->GetControlIndex(Name);
    auto* e = index == -1 ? nullptr : dynamic_cast<TbsDataSkinButtonControl*>(SD->CtrlList->Items(index));
    if (!e)
        return false;
    TBitmap* pic = SD->ActivePicture(e->PictureIndex);
    const TRect normal = e->SkinRect;
    // Missing faces fall back in a chain, down to active to normal. An entry with only SkinRect
    // filled therefore looks the same in all three states.
    const TRect active = RectIsEmpty(e->ActiveSkinRect) ? normal : e->ActiveSkinRect;
    const TRect down = RectIsEmpty(e->DownSkinRect) ? active : e->DownSkinRect;
    // Down wins over Hot, so a pressed button under the mouse shows its down face. The font colour
    // below is chosen in the same order.
    const TRect src = Down ? down : Hot ? active : normal;
    if (!PartInside(pic, src))
        return false;
    // The right and bottom anchors move by the difference between the wanted and the skin size,
    // while the left and top ones stay. With a normal face 20 wide and W = 50, dW is 30 and an
    // RTPoint.X of 15 becomes 45. The difference is taken from the normal face even when another
    // one is drawn, so the faces of an entry are expected to share one size.
    const int dW = W - normal.Width(), dH = H - normal.Height();
    const TPoint nrt{e->RTPoint.X + dW, e->RTPoint.Y}, nlb{e->LBPoint.X, e->LBPoint.Y + dH},
        nrb{e->RBPoint.X + dW, e->RBPoint.Y + dH};
    const TRect ncl = Rect(e->ClRect.Left, e->ClRect.Top, e->ClRect.Right + dW, e->ClRect.Bottom + dH);
    ComposeSkinImage(e->LTPoint, e->RTPoint, e->LBPoint, e->RBPoint, e->ClRect, e->LTPoint, nrt, nlb, nrb, ncl, B, pic,
                     src, W, H, true, e->LeftStretch, e->TopStretch, e->RightStretch, e->BottomStretch,
                     e->StretchEffect, e->StretchType);
    FontColorOut = Down ? e->DownFontColor : Hot ? e->ActiveFontColor : e->FontColor;
    return true;
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Rotations and the image-and-caption layout

void DrawRotatedLeft(TCanvas* Cnvs, TBitmap* B, int X, int Y)
{
    TBitmap t;
    Turn(B, true, &t);
    if (!t.Empty())
        Cnvs->Draw(X, Y, &t);
}

// The turned copy is made in a temporary, so B keeps its own orientation. Nothing is drawn when
// the turn gave no picture.
void DrawRotatedRight(TCanvas* Cnvs, TBitmap* B, int X, int Y)
{
    TBitmap t;
    Turn(B, false, &t);
    if (!t.Empty())
        Cnvs->Draw(X, Y, &t);
}

// B gets new contents and swapped sides here. Callers must read its size, and take its canvas,
// again afterwards.
void RotateBitmapLeft(TBitmap* B)
{
    TBitmap t;
    Turn(B, true, &t);
    // B is replaced only after a successful turn; otherwise it keeps the unturned picture instead
    // of becoming empty.
    if (!t.Empty())
        B->Assign(&t);
}

void RotateBitmapRight(TBitmap* B)
{
    TBitmap t;
    Turn(B, false, &t);
    if (!t.Empty())
        B->Assign(&t);
}

// A flip keeps the size, so unlike the rotations the result can be drawn straight back onto B's
// own canvas.
void FlipBitmapVert(TBitmap* B)
{
    if (!B || B->Empty())
        return;
    std::unique_ptr<TbsEffectBmp> src(TbsEffectBmp::CreateFromhWnd(B->Handle()));
    if (!src->Bits)
        return;
    TbsEffectBmp dst(src->Width, src->Height);
    src->FlipVert(&dst);
    dst.Draw(B->Canvas()->Handle(), 0, 0);
}

// Centres image and caption as one group and moves both by DY. The canvas font must be set
// beforehand, because the caption is measured with it.
void DrawTabImageAndText(TCanvas* Cnvs, int W, int H, int DY, bool Enabled, int ImageIndex, TCustomImageList* Images,
                         const std::string& Text)
{
    int tw = 0, th = 0;
    if (!Text.empty()) {
        TRect r;
        DrawText(Cnvs->Handle(), Text, -1, &r, DT_CALCRECT);
        tw = r.Width() + 2;
        th = r.Height();
    }
    const int iw = Images ? Images->Width() : 0, ih = Images ? Images->Height() : 0;
    // The group is the caption, the image and a gap of 2. With W = 100, an image 16 wide and tw =
    // 42, half the group is 30, so the image starts at 20 and the caption runs from 38 to 80.
    const int x = W / 2 - (tw + iw + 2) / 2;
    // An index outside the list draws no image, but its width is still reserved, so the caption
    // stays where it would be beside one.
    if (Images && ImageIndex >= 0 && ImageIndex < Images->Count())
        Images->Draw(Cnvs, x, H / 2 + DY - ih / 2, ImageIndex, Enabled);
    if (tw > 0) {
        TRect t = Bounds(x + iw + 2, H / 2 + DY - th / 2, tw, th);
        DrawText(Cnvs->Handle(), Text, -1, &t, DT_CENTER);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Frame

TRect TbsSkinPageControl::FrameRect()
{
    // Starts from the page area and adds the skin's border widths outside it. With a skin 100 wide
    // and ClRect from 4 to 96, both side borders are 4, so a page area from 10 to 210 gives a
    // frame from 6 to 214.
    TRect d = ClientRect();
    AdjustClientRect(d);
    return Rect(d.Left - ClRect.Left, d.Top - ClRect.Top, d.Right + SkinRect.Width() - ClRect.Right,
                d.Bottom + SkinRect.Height() - ClRect.Bottom);
}

// The area of the selected tab including the part that reaches over the frame. PaintSkinFrame and
// DrawTabs cut it out of their clipping; with no selected tab or page it is empty, and they test
// for that first.
TRect TbsSkinPageControl::SelectedTabRect()
{
    const int selected = TabIndex();
    if (selected < 0 || selected >= TabCount() || !ActivePage())
        return TRect{};
    TRect r = TPageControl::TabRect(selected);
    // The active face may be taller than the normal one, say 24 against 21. The 3 extra pixels are
    // added on the side facing the pages, which is a different edge for each tab position.
    const int d = ActiveTabRect.Height() - TabRect.Height();
    switch (TabPosition()) {
    case tpTop: r.Bottom += d; break;
    case tpBottom: r.Top -= d; break;
    case tpLeft: r.Right += d; break;
    case tpRight: r.Left -= d; break;
    }
    return r;
}

// Fills the whole client area first, also when the border is hidden, and then draws a one-pixel
// line just outside the page area.
void TbsSkinPageControl::PaintDefaultFrame(TCanvas* Cnvs)
{
    Cnvs->Brush()->SetStyle(bsSolid);
    Cnvs->Brush()->SetColor(clBtnFace);
    Cnvs->FillRect(ClientRect());
    if (FHideBorder)
        return;
    TRect d = ClientRect();
    AdjustClientRect(d);
    InflateRect(d, 1, 1);
    Frame3D(Cnvs, d, clBtnShadow, clBtnShadow, 1);
}

void TbsSkinPageControl::PaintSkinFrame(TCanvas* Cnvs)
{
    if (FHideBorder)
        return;
    // The skin may have changed since the last paint, so the data is read again before FIndex and
    // the rectangles are relied on.
    GetSkinData();
    if (FIndex == -1)
        return;
    const TRect f = FrameRect();
    const int fw = f.Width(), fh = f.Height();
    // The frame pieces become bitmaps of this size, so degenerate or oversized frames are dropped
    // before anything is allocated.
    if (fw <= 0 || fh <= 0 || fw > MaxSkinFaceSide || fh > MaxSkinFaceSide)
        return;
    // Anchors move as in ComposeButtonFace: right and bottom ones follow the growth of the frame,
    // left and top ones stay.
    const int dW = fw - SkinRect.Width(), dH = fh - SkinRect.Height();
    const TPoint nrt{RTPoint.X + dW, RTPoint.Y}, nlb{LBPoint.X, LBPoint.Y + dH}, nrb{RBPoint.X + dW, RBPoint.Y + dH};
    const TRect ncl = Rect(ClRect.Left, ClRect.Top, ClRect.Right + dW, ClRect.Bottom + dH);
    TBitmap left, top, right, bottom;
    ComposeSkinFrame(LTPoint, RTPoint, LBPoint, RBPoint, ClRect, LTPoint, nrt, nlb, nrb, ncl, &left, &top, &right, &bottom,
                     Picture, SkinRect, fw, fh, LeftStretch, TopStretch, RightStretch, BottomStretch);
    HDC dc = Cnvs->Handle();
    const int saved = SaveDC(dc);
    // The selected tab overlaps the frame edge and is painted later by DrawTabs. Cutting its area
    // out keeps the frame line from being drawn there.
    if (Style() == tsTabs && !FHideTabs) {
        const TRect s = SelectedTabRect();
        if (!RectIsEmpty(s))
            ExcludeClipRect(dc, s.Left, s.Top, s.Right, s.Bottom);
    }
    // The side pieces begin below the top piece; without a top piece they begin at the frame's
    // upper edge.
    const int topH = top.Empty() ? 0 : top.Height();
    if (!top.Empty())
        Cnvs->Draw(f.Left, f.Top, &top);
    if (!left.Empty())
        Cnvs->Draw(f.Left, f.Top + topH, &left);
    if (!right.Empty())
        Cnvs->Draw(f.Right - right.Width(), f.Top + topH, &right);
    if (!bottom.Empty())
        Cnvs->Draw(f.Left, f.Bottom - bottom.Height(), &bottom);
    // Also lifts the exclusion of the selected tab. DrawTabs paints on the same device context and
    // could not draw that tab otherwise.
    RestoreDC(dc, saved);
}

void TbsSkinPageControl::PaintWindow(HDC DC)
{
    if (Width() <= 0 || Height() <= 0 || !DC)
        return;
    // Must come before the choice below, since FIndex decides between the plain and the skinned
    // frame.
    GetSkinData();
    const int saved = SaveDC(DC);
    TCanvas c;
    c.SetHandle(DC);
    // Runs on every way out, exceptions included. Being declared after the canvas it is destroyed
    // first, so the canvas lets go of DC before the saved state is put back.
    struct TRestore {
        TCanvas& C;
        HDC Dc;
        int Saved;
        ~TRestore()
        {
            C.SetHandle(0);
            RestoreDC(Dc, Saved);
        }
    } restore{c, DC, saved};
    if (FIndex == -1)
        PaintDefaultFrame(&c);
    else
        PaintSkinFrame(&c);
    // Tabs come after the frame, because the selected tab has to lie over the frame's edge.
    DrawTabs(&c);
}

// ---------------------------------------------------------------------------------------------------------
// Tabs

void TbsSkinPageControl::DrawTabs(TCanvas* Cnvs)
{
    // Order matters here: unselected tabs go into the strip bitmap, the strip is copied with a
    // hole for the selected tab, and that tab is painted last, directly on Cnvs.
    if (FHideTabs || PageCount() == 0)
        return;
    const int selected = TabIndex();
    const int count = TabCount();
    if (FIndex == -1) {
        for (int i = 0; i < count; ++i) {
            // Tab numbers and page numbers are separate: i walks the tabs, while PaintTab expects
            // the page's own index, hence the detour through PageIndex().
            TTabSheet* page = TabPage(i);
            if (page)
                PaintTab(page->PageIndex(), TPageControl::TabRect(i), Cnvs, i == FActiveTabIndex, i == selected);
        }
        return;
    }
    GetSkinData();
    // GetSkinData can find that the skin is gone. The second call then takes the branch above for
    // FIndex == -1 and returns, so the recursion is one level deep.
    if (FIndex == -1) {
        DrawTabs(Cnvs);
        return;
    }
    const TRect f = FrameRect();
    const int w = Width(), h = Height();
    // The band between the control's edge and the frame on the side of the tabs. Its upper left
    // corner is also the origin of the bitmap below.
    TRect strip;
    switch (TabPosition()) {
    case tpTop: strip = Rect(0, 0, w, f.Top); break;
    case tpBottom: strip = Rect(0, f.Bottom, w, h); break;
    case tpLeft: strip = Rect(0, 0, f.Left, f.Bottom); break;
    case tpRight: strip = Rect(f.Right, 0, w, h); break;
    }
    const int sw = strip.Width(), sh = strip.Height();
    if (sw > 0 && sh > 0 && sw <= MaxSkinFaceSide && sh <= MaxSkinFaceSide) {
        TBitmap b;
        b.SetSize(sw, sh);
        if (FTabsBGTransparent)
            PaintParentBackgroundRect(this, strip, b.Canvas());
        else {
            // A skin without a background rectangle for tabs uses its client area instead. ClRect
            // is relative to SkinRect, so it is moved into picture coordinates first.
            TRect bg = TabsBGRect;
            if (RectIsEmpty(bg)) {
                bg = ClRect;
                OffsetRect(bg, SkinRect.Left, SkinRect.Top);
            }
            if (PartInside(Picture, bg)) {
                TBitmap tile;
                tile.SetSize(bg.Width(), bg.Height());
                tile.Canvas()->CopyRect(Rect(0, 0, bg.Width(), bg.Height()), Picture->Canvas(), bg);
                DrawTiles(b.Canvas(), &tile, Rect(0, 0, sw, sh), Rect(0, 0, sw, sh), false, bsstFull);
            }
        }
        for (int i = 0; i < count; ++i) {
            TTabSheet* page = TabPage(i);
            // The selected tab is left for the end, because it may overlap its neighbours and the
            // frame.
            if (!page || i == selected)
                continue;
            TRect r = TPageControl::TabRect(i);
            // TabRect answers in control coordinates, while the bitmap starts at the strip's
            // corner. For bottom tabs with the strip at 200, a tab top of 203 becomes 3.
            OffsetRect(r, -strip.Left, -strip.Top);
            PaintTab(page->PageIndex(), r, b.Canvas(), i == FActiveTabIndex, false);
        }
        HDC dc = Cnvs->Handle();
        const int saved = SaveDC(dc);
        // The strip is not copied over the selected tab's place; that area is covered by the
        // PaintTab call at the end.
        const TRect s = SelectedTabRect();
        if (!RectIsEmpty(s))
            ExcludeClipRect(dc, s.Left, s.Top, s.Right, s.Bottom);
        Cnvs->Draw(strip.Left, strip.Top, &b);
        RestoreDC(dc, saved);
    }
    // TabIndex() may be -1 when nothing is selected; the strip with the other tabs has been drawn
    // by then.
    if (selected < 0 || selected >= count || !TabPage(selected))
        return;
    TRect r = TPageControl::TabRect(selected);
    const int d = ActiveTabRect.Height() - TabRect.Height();
    // PaintTab draws from the upper left corner, so a taller active face grows down or to the
    // right. That suits top and left tabs; for bottom and right tabs the start moves back by d.
    // With d = 3 a bottom tab at 200 is drawn from 197 and reaches over the frame.
    if (Style() == tsTabs && d != 0) {
        if (TabPosition() == tpBottom)
            OffsetRect(r, 0, -d);
        else if (TabPosition() == tpRight)
            OffsetRect(r, -d, 0);
    }
    PaintTab(TabPage(selected)->PageIndex(), r, Cnvs, selected == FActiveTabIndex, true);
}

// Styles other than tsTabs draw their tabs as buttons: the selected tab uses the entry's down
// face. B must already have its final size, as the face is composed to fit it.
bool TbsSkinPageControl::DrawButtonTab(TBitmap* B, bool Active, bool MouseIn, TColor& FontColorOut)
{
    return ComposeButtonFace(FSD, FButtonTabSkinDataName, B, B->Width(), B->Height(), Active, MouseIn, FontColorOut);
}

// Composes the tab lying flat, whatever side it belongs to, and may change B's height. The caller
// has to read the size again. On false neither B nor FontColorOut has been changed.
bool TbsSkinPageControl::DrawSkinTab(TBitmap* B, const TRect& R, bool Active, bool MouseIn, TColor& FontColorOut)
{
    const bool hot = MouseIn && !Active;
    const bool focused = Focused();
    const bool side = TabPosition() == tpLeft || TabPosition() == tpRight;
    const int L = B->Width(), D = B->Height();
    TRect s;
    // A skin without a mouse-over face falls through to TabRect, because hot implies that the tab
    // is not active.
    if (hot && !RectIsEmpty(MouseInTabRect))
        s = MouseInTabRect;
    else if (Active && focused)
        s = FocusTabRect;
    else if (!Active)
        s = TabRect;
    else
        s = ActiveTabRect;
    if (!PartInside(Picture, s))
        return false;
    // With a set tab height the face is stretched to it, plus the active face's extra height. For
    // D = 30 and faces of 24 and 21 the bitmap becomes 33 high. Without one, the skin face's own
    // height is used and just the width is fitted.
    if (FTabHeightValue > 0) {
        int grow = 0;
        if (Active && ActiveTabRect.Height() > TabRect.Height())
            grow = ActiveTabRect.Height() - TabRect.Height();
        else if (Active && focused && FocusTabRect.Height() > TabRect.Height())
            grow = FocusTabRect.Height() - TabRect.Height();
        B->SetSize(L, D + grow);
        // The middle rectangle leaves a quarter of the normal tab height above and below it: 21 /
        // 4 gives 5 rows at each end.
        const int q = TabRect.Height() / 4;
        ComposeStretchedSkinImage(B, Picture, s, Rect(TabLeftOffset, q, s.Width() - TabRightOffset, s.Height() - q),
                                  true);
    } else
        ComposeHorzSkinImage(TabLeftOffset, TabRightOffset, B, Picture, s, L, s.Height(), TabStretchEffect);
    // Colours follow the state and not the rectangle chosen above, so a hot tab gets
    // MouseInFontColor even when it shows the normal face.
    FontColorOut = hot                 ? MouseInFontColor
                   : (Active && focused) ? FocusFontColor
                   : !Active             ? FontColor
                                         : ActiveFontColor;
    // The corner piece under the first selected tab.
    if (Active && R.Left == 0 && !RectIsEmpty(TabLeftBottomActiveRect) && !MultiLine() && !side) {
        // Placed against the bottom of B, whose height already includes any growth from above.
        // This is why the corner is copied after the face.
        const TRect corner = focused ? TabLeftBottomFocusRect : TabLeftBottomActiveRect;
        if (PartInside(Picture, corner))
            B->Canvas()->CopyRect(Bounds(0, B->Height() - corner.Height(), corner.Width(), corner.Height()),
                                  Picture->Canvas(), corner);
    }
    return true;
}

// R is a copy, so nothing done to it here reaches the caller. The active tab gets its frame before
// the fill and a darker fill while the control has the focus.
void TbsSkinPageControl::DrawDefaultTab(TCanvas* C, TRect R, bool Active, bool MouseIn)
{
    C->Brush()->SetStyle(bsSolid);
    if (MouseIn && !Active)
        C->Brush()->SetColor(TColor(RGB(193, 212, 243)));
    else if (!Active)
        C->Brush()->SetColor(clBtnFace);
    else {
        Frame3D(C, R, TColor(RGB(59, 107, 183)), TColor(RGB(59, 107, 183)), 1);
        C->Brush()->SetColor(Focused() ? TColor(RGB(162, 188, 228)) : TColor(RGB(193, 212, 243)));
    }
    C->FillRect(R);
}

void TbsSkinPageControl::DrawTabContents(TCanvas* C, int PageIndex, int W, int H, TRect Content, int DY, bool Active,
                                         bool MouseIn)
{
    TTabSheet* page = Pages(PageIndex);
    const TTabPosition position = TabPosition();
    const bool side = position == tpLeft || position == tpRight;
    const int imageIndex = page->ImageIndex();
    const bool hasImage = FImages && imageIndex >= 0 && imageIndex < FImages->Count();
    // Width kept free for the close button. With FCloseSize = 16 close is 18, and a skin adds 3
    // more, so cut is 21.
    const int close = FShowCloseButtons ? FCloseSize + 2 : 0;
    const int cut = FIndex != -1 ? close + 3 : close;
    const std::string caption = page->Caption();
    // A handler takes over the image and caption completely and gets the whole face as its
    // rectangle, with the background already painted.
    if (OnDrawSkinTab.Assigned())
        OnDrawSkinTab(PageIndex, Rect(0, 0, W, H), Active, MouseIn, C);
    else if (hasImage || FTabExtendedDraw) {
        if (FTabExtendedDraw)
            DrawImageAndText(C, Rect(Content.Left, Content.Top, Content.Right - close, Content.Bottom), FTabMargin,
                             FTabSpacing, FTabLayout, caption, imageIndex, FImages, false, page->Enabled(), false, 0);
        else
            DrawTabImageAndText(C, W - close, H, DY, page->Enabled(), imageIndex, FImages, caption);
        // Content.Right is moved after the drawing calls, which subtract the button's width
        // themselves. From here on it is the left edge of the close button.
        Content.Right -= cut;
    } else {
        Content.Right -= cut;
        TRect t = Content;
        DrawText(C->Handle(), caption, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (FShowCloseButtons) {
        // Once the mouse has left the tab it cannot be over its button either. The flag is cleared
        // before DrawCloseButton reads it, otherwise the button would stay highlighted.
        if (TbsSkinCustomTabSheet* s = SkinSheet(PageIndex); s && !MouseIn)
            s->ButtonMouseIn = false;
        // With horizontal text the bitmap was turned before this call, so its coordinates are
        // already final and tpTop asks for no conversion. Otherwise the real side is passed.
        DrawCloseButton(C, Rect(Content.Right, Content.Top + DY, W, Content.Bottom), H, W, PageIndex,
                        (side && !FTextInHorizontal) ? position : tpTop);
    }
}

// Composes one tab off-screen in a fixed order: face, flip, font, optional turn, focus, contents,
// and last the copy to Cnvs. R is in the coordinates of Cnvs, which may be the strip bitmap or the
// control.
void TbsSkinPageControl::PaintTab(int PageIndex, const TRect& R, TCanvas* Cnvs, bool MouseIn, bool Active)
{
    if (FHideTabs || PageIndex < 0 || PageIndex >= PageCount())
        return;
    const TTabPosition position = TabPosition();
    const bool side = position == tpLeft || position == tpRight;
    // L runs along the text and D across it. A side tab of 24 x 80 is therefore composed as 80 x
    // 24 and turned later.
    const int L = side ? R.Height() : R.Width(), D = side ? R.Width() : R.Height();
    if (L <= 0 || D <= 0 || L > MaxSkinFaceSide || D > MaxSkinFaceSide)
        return;
    const bool focused = Focused();
    const bool skinned = FIndex != -1;
    TBitmap b;
    b.SetSize(L, D);
    TCanvas* c = b.Canvas();
    bool skinFace = false;
    TColor textColor = Font()->Color();
    if (skinned && Style() != tsTabs)
        skinFace = DrawButtonTab(&b, Active, MouseIn, textColor);
    else if (skinned)
        skinFace = DrawSkinTab(&b, R, Active, MouseIn, textColor);
    if (!skinFace) {
        DrawDefaultTab(c, Rect(0, 0, b.Width(), b.Height()), Active, MouseIn);
        textColor = Font()->Color();
    } else if (position == tpBottom)
        FlipBitmapVert(&b);
    // The flip for bottom tabs is finished by now, before any text or image exists, so these are
    // not mirrored along with the face.
    if (skinned && skinFace && FUseSkinFont) {
        c->Font()->SetName(FontName);
        c->Font()->SetStyle(FontStyle);
        c->Font()->SetHeight(FontHeight);
    } else
        c->Font()->Assign(Font());
    // Set after the name or the whole font, because Assign would overwrite the charset and colour.
    c->Font()->SetCharset(SkinCharset(FSD, Font()));
    c->Font()->SetColor(textColor);
    c->Brush()->SetStyle(bsClear);

    TRect content = Rect(0, 0, L, D);
    // Horizontal text on side tabs: the face is turned now and the caption is drawn upright on it.
    // In the other case text and face are turned together at the end.
    if (side && FTextInHorizontal) {
        if (position == tpLeft)
            RotateBitmapLeft(&b);
        else
            RotateBitmapRight(&b);
        // The rotation gave b new contents and swapped sides, so the canvas and the content
        // rectangle are taken again.
        c = b.Canvas();
        content = Rect(0, 0, b.Width(), b.Height());
    }
    if (skinned && skinFace && ShowFocus && focused && Active) {
        TRect fr = content;
        InflateRect(fr, -FocusOffsetX, -FocusOffsetY);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(FSD && FSD->SkinColors() ? FSD->SkinColors()->cBtnFace() : clBtnFace);
        DrawDottedFocusRect(c, fr);
        // Back to a clear brush, so that the caption does not paint a solid box over the face.
        c->Brush()->SetStyle(bsClear);
    }
    int dy = 0;
    // Where the faces differ in height, unselected tabs move their contents by 2, down for top and
    // left tabs and up for the others. A content area from 0 to 24 becomes 2 to 24, which centres
    // a single-line caption one pixel lower.
    if (skinned && skinFace && TabRect.Height() != ActiveTabRect.Height() && !Active) {
        dy = (position == tpTop || position == tpLeft) ? 2 : -2;
        content.Top += dy;
    }
    // The size is read from b and not from L and D, since the face may have grown and the turn may
    // have swapped the sides.
    DrawTabContents(c, PageIndex, b.Width(), b.Height(), content, dy, Active, MouseIn);
    if (side && !FTextInHorizontal) {
        if (position == tpLeft)
            DrawRotatedLeft(Cnvs, &b, R.Left, R.Top);
        else
            DrawRotatedRight(Cnvs, &b, R.Left, R.Top);
    } else
        Cnvs->Draw(R.Left, R.Top, &b);
}

void TbsSkinPageControl::DrawCloseButton(TCanvas* Cnvs, const TRect& B, int H, int W, int PageIndex,
                                         TTabPosition Position)
{
    TbsSkinCustomTabSheet* sheet = SkinSheet(PageIndex);
    // A page without a skin sheet has no button state: its button is drawn in the normal look and
    // no rectangle is recorded.
    const bool in = sheet && sheet->ButtonMouseIn, pressed = in && sheet->ButtonMouseDown;
    const int mid = B.Top + B.Height() / 2;
    TRect drawn;
    bool done = false;
    // The skin has no close button of its own, so a general button entry supplies the face. If
    // that entry is missing too, done stays false and the cross below is drawn.
    if (FIndex != -1 && RectIsEmpty(CloseButtonRect)) {
        const int size = FCloseSize;
        TBitmap face;
        TColor glyph = 0;
        if (ComposeButtonFace(FSD, "resizetoolbutton", &face, size, size, pressed, in, glyph)) {
            // Half the size less 5 centres the glyph: a face of 16 puts it at 3, 3.
            DrawCloseGlyph(face.Canvas(), size / 2 - 5, size / 2 - 5, glyph);
            drawn = Bounds(B.Left, mid - size / 2, size, size);
            Cnvs->Draw(drawn.Left, drawn.Top, &face);
            done = true;
        }
    } else if (FIndex != -1) {
        const TRect face = pressed ? CloseButtonDownRect : in ? ClosebuttonActiveRect : CloseButtonRect;
        if (PartInside(Picture, face)) {
            drawn = Bounds(B.Left, mid - face.Height() / 2, face.Width(), face.Height());
            TBitmap t;
            t.SetSize(face.Width(), face.Height());
            t.Canvas()->CopyRect(Rect(0, 0, face.Width(), face.Height()), Picture->Canvas(), face);
            if (ButtonTransparent) {
                t.SetTransparentMode(tmFixed);
                t.SetTransparentColor(ButtonTransparentColor);
                t.SetTransparent(true);
            }
            Cnvs->Draw(drawn.Left, drawn.Top, &t);
            done = true;
        }
    }
    if (!done) {
        // The built-in cross (also where the skin has no face for it).
        drawn = Rect(B.Left, mid - 7, B.Left + 14, mid + 7);
        DrawCloseGlyph(Cnvs, drawn.Left + 2, drawn.Top + 2, in ? clWhite : clBlack);
    }
    // Converts the rectangle by the same quarter turn as the bitmap. With W = 90 and H = 24, a
    // button at (70, 4, 84, 18) becomes (4, 6, 18, 20) for left tabs and (6, 70, 20, 84) for right
    // tabs.
    if (!sheet)
        return;
    // In the coordinates of the tab as it is finally drawn (turned for tabs on the sides).
    if (Position == tpLeft)
        sheet->ButtonRect = Rect(drawn.Top, W - drawn.Right, drawn.Bottom, W - drawn.Left);
    else if (Position == tpRight)
        sheet->ButtonRect = Rect(H - drawn.Bottom, drawn.Left, H - drawn.Top, drawn.Right);
    else
        sheet->ButtonRect = drawn;
}
