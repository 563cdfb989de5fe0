// TbsSkinPanel and TbsSkinPaintPanel: the skinned container with its looks (framed face, caption bar,
// group frame over the parent, client tile, background picture), check mode and roll-up.
#include <algorithm>

#include "bsReference.h"
#include "TextEngine.h"
#include "bsSkinCtrls.h"

TbsSkinPanel::TbsSkinPanel(TComponent* AOwner) : TbsSkinCustomControl(AOwner), FGlyph(new TBitmap)
{
    // csAcceptsControls makes the panel a container at design time, and csOpaque says that it
    // fills its whole area, so the parent need not be painted behind it.
    FControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks |
                    csReplicatable;
    // Paint reads this flag: while it is set, a borderless nine-part panel without a caption takes
    // the PaintClientTile path. TbsSkinPaintPanel clears it.
    FForceBackground = true;
    FWidth = 150;
    FHeight = 150;
    NewClRect = TRect{};
    // CreateCaptionPanelImage asks for this same entry name when it borrows the plain panel's
    // face, so the two strings have to stay equal.
    FSkinDataName = "panel";
}

TbsSkinPanel::~TbsSkinPanel() { delete FGlyph; }

// GetSkinData casts Entry() to TbsDataSkinPanelControl without a check of its own, so both places
// must name the same class.
bool TbsSkinPanel::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    return dynamic_cast<TbsDataSkinPanelControl*>(Entry) != nullptr;
}

// ---- properties ----

void TbsSkinPanel::SetCaptionMode(bool Value)
{
    FCaptionMode = Value;
    Repaint();
    // AdjustClientRect gives the caption its share of the client area, so aligned children have to
    // be laid out again, not just repainted.
    Realign();
}

void TbsSkinPanel::SetDefaultCaptionHeight(int Value)
{
    FDefaultCaptionHeight = Value;
    // The default caption height shapes the layout only in the built-in look or when the skin does
    // not dictate the size. Otherwise the caption follows the skin's own rectangle.
    if (FCaptionMode && (FIndex == -1 || !FUseSkinSize)) {
        Repaint();
        Realign();
    }
}

void TbsSkinPanel::SetDefaultAlignment(TAlignment Value)
{
    FDefaultAlignment = Value;
    if (FIndex == -1 && FCaptionMode)
        Repaint();
}

void TbsSkinPanel::SetBorderStyle(TbsSkinBorderStyle Value)
{
    FBorderStyle = Value;
    if (FIndex == -1) {
        Repaint();
        Realign();
    }
}

void TbsSkinPanel::SetRibbonStyle(bool Value)
{
    if (Value == FRibbonStyle)
        return;
    FRibbonStyle = Value;
    Repaint();
}

void TbsSkinPanel::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    Repaint();
}

void TbsSkinPanel::SetNumGlyphs(int Value)
{
    // The drawing code divides the glyph's width by FNumGlyphs, so zero must never be stored. With
    // 2, the second image of the strip is the one drawn while the panel is disabled.
    if (Value < 1 || Value > 2)
        return;
    FNumGlyphs = Value;
    Repaint();
}

void TbsSkinPanel::SetSpacing(int Value)
{
    FSpacing = Value;
    Repaint();
}

void TbsSkinPanel::SetImagePosition(TbsImagePosition Value)
{
    if (Value == FImagePosition)
        return;
    FImagePosition = Value;
    Repaint();
}

void TbsSkinPanel::SetCaptionImageList(TCustomImageList* Value) { SetReference(this, FCaptionImageList, Value); }

void TbsSkinPanel::SetCaptionImageIndex(int Value)
{
    if (Value == FCaptionImageIndex)
        return;
    FCaptionImageIndex = Value;
    Repaint();
}

void TbsSkinPanel::SetCheckedMode(bool Value)
{
    FCheckedMode = Value;
    Repaint();
}

// There is no early return for an unchanged value, so OnChecked is raised on every call, even
// outside check mode. The one exception is a panel freed while its children are being enabled or
// disabled.
void TbsSkinPanel::SetChecked(bool Value)
{
    FChecked = Value;
    if (FCheckedMode)
        Repaint();
    if (FAutoEnabledControls && FCheckedMode) {
        std::vector<TControl*> children;
        for (int i = 0; i < ControlCount(); ++i)
            children.push_back(Controls(i));
        TComponentGuard alive(this);
        for (TControl* c : children) {
            // A child's handler may free the panel or its siblings.
            TComponentGuard child(c);
            c->SetEnabled(Value);
            if (!alive.Alive())
                return;
        }
    }
    OnChecked(this);
}

void TbsSkinPanel::SetRollUpMode(bool Value)
{
    FRollUpMode = Value;
    if (FIndex == -1 && FCaptionMode)
        Repaint();
}

// Rolls the panel up to its caption or back, keeping its size constraints aside meanwhile. Outside
// roll-up mode FRollUpState does not change and neither DoRollUp nor OnChangeRollUpState runs.
void TbsSkinPanel::SetRollUpState(bool Value)
{
    if (Value == FRollUpState)
        return;
    TSizeConstraints* k = Constraints();
    if (!FRollUpMode) {
        // Only constraints that a roll-up set aside come back; the panel stays unrolled.
        if (FCMaxWidth || FCMinWidth || FCMaxHeight || FCMinHeight) {
            k->SetMaxWidth(FCMaxWidth);
            k->SetMinWidth(FCMinWidth);
            k->SetMaxHeight(FCMaxHeight);
            k->SetMinHeight(FCMinHeight);
        }
        return;
    }
    // Saved only on the way up. On the way back the live constraints are the zeros written below,
    // and saving those would lose the real ones.
    if (Value) {
        FCMaxWidth = k->MaxWidth();
        FCMinWidth = k->MinWidth();
        FCMaxHeight = k->MaxHeight();
        FCMinHeight = k->MinHeight();
    }
    // Zero means no limit. With a minimum height of 100 left in force, a panel with a caption
    // height of 20 could not shrink to its rolled-up 21 pixels, and a changed maximum could hinder
    // the return in the same way.
    k->SetMaxWidth(0);
    k->SetMinWidth(0);
    k->SetMaxHeight(0);
    k->SetMinHeight(0);
    // The new state is stored before the height changes, so a repaint caused by the resize already
    // draws the arrow for the new state.
    FRollUpState = Value;
    DoRollUp(Value);
    if (!Value) {
        // The constraints the roll-up set aside come back with the height.
        k->SetMaxWidth(FCMaxWidth);
        k->SetMinWidth(FCMinWidth);
        k->SetMaxHeight(FCMaxHeight);
        k->SetMinHeight(FCMinHeight);
    }
    OnChangeRollUpState(this);
}

// Does the resizing for SetRollUpState and ChangeSkinData. FRealHeight holds the full height while
// rolled up and -1 otherwise, which makes a repeated call in the same direction do nothing.
// FInChangingRollUp makes CanAutoSize refuse while the height changes.
void TbsSkinPanel::DoRollUp(bool ARollUp)
{
    FInChangingRollUp = true;
    if (ARollUp && FRealHeight == -1) {
        FRealHeight = Height();
        // ChangeSkinData comes through here again while the children are already hidden. Recording
        // them a second time would note them all as invisible, so the first record is kept and
        // DisableAlign is not called twice.
        if (FRolledChildren.empty()) {
            // Alignment stays off for as long as the panel is rolled up, so the children are not
            // squeezed into the small height. The matching EnableAlign runs when the list is
            // cleared on the way back.
            DisableAlign();
            for (int i = 0; i < ControlCount(); ++i)
                FRolledChildren.push_back({Controls(i), Controls(i)->Visible()});
            for (auto& [c, visible] : FRolledChildren)
                c->SetVisible(false);
            if (FRolledChildren.empty())
                // No child: a marker keeps the alignment state paired.
                FRolledChildren.push_back({nullptr, false});
        }
        // The built-in look keeps the caption bar and one pixel below it.
        int newHeight = FDefaultCaptionHeight + 1;
        GetSkinData();
        if (FIndex != -1 && FUseSkinSize) {
            int w = Width(), h = Height();
            AdjustSkinSize(w, h);
            // With a skin of its own size only the client part is taken away. A height of 150 with
            // NewClRect from 25 to 145 gives 150 - 120 = 30. AdjustSkinSize has to run first,
            // because NewClRect must match the present height.
            newHeight = Height() - (NewClRect.Bottom - NewClRect.Top);
        }
        SetHeight(newHeight);
    } else if (!ARollUp && FRealHeight != -1) {
        // The full height returns before the children are shown, and alignment is enabled last, so
        // the children are laid out in the restored area. A child that has since moved to another
        // parent is left as it is.
        SetHeight(FRealHeight);
        FRealHeight = -1;
        // Each child comes back as it was before the roll-up.
        for (auto& [c, visible] : FRolledChildren)
            if (c && IndexOfControl(c) >= 0)
                c->SetVisible(visible);
        if (!FRolledChildren.empty()) {
            FRolledChildren.clear();
            EnableAlign();
        }
    }
    FInChangingRollUp = false;
}

void TbsSkinPanel::SetTransparentMode(bool Value)
{
    if (Value == FTransparentMode)
        return;
    FTransparentMode = Value;
    Repaint();
    // Children that show the panel's background hold a stale picture once the mode changes. They
    // are not told while the panel is loading or being designed.
    if (!(ComponentState() & (csDesigning | csLoading)))
        NotifyChildrenBackgroundChanged();
}

void TbsSkinPanel::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FCaptionImageList)
        FCaptionImageList = nullptr;
    // The entry is emptied instead of erased: DoRollUp calls EnableAlign only if the list is not
    // empty, so a list that shrank to nothing would leave alignment switched off.
    for (auto& entry : FRolledChildren)
        if (entry.first == AComponent)
            entry.first = nullptr;
}

// ---- skin ----

void TbsSkinPanel::GetSkinData()
{
    TbsSkinCustomControl::GetSkinData();
    // Reset before the early return, so a panel that loses its skin entry does not go on with the
    // picture index of the old skin. The other fields keep their old values then, which is why
    // callers test FIndex before they use them.
    BGPictureIndex = -1;
    if (FIndex == -1)
        return;
    auto* e = static_cast<TbsDataSkinPanelControl*>(Entry());
    CaptionRect = e->CaptionRect;
    Alignment = e->Alignment;
    FontName = e->FontName;
    FontStyle = e->FontStyle;
    FontHeight = e->FontHeight;
    FontColor = e->FontColor;
    // A background picture the skin does not have counts as none.
    BGPictureIndex = FSD->ActivePicture(e->BGPictureIndex) ? e->BGPictureIndex : -1;
    CheckImageRect = e->CheckImageRect;
    UnCheckImageRect = e->UnCheckImageRect;
    MarkFrameRect = e->MarkFrameRect;
    FrameRect = e->FrameRect;
    FrameLeftOffset = e->FrameLeftOffset;
    FrameRightOffset = e->FrameRightOffset;
    FrameTextRect = e->FrameTextRect;
}

void TbsSkinPanel::ChangeSkinData()
{
    TbsSkinCustomControl::ChangeSkinData();
    if (!FRollUpState) {
        Realign();
        return;
    }
    // The rolled-up height follows the new skin.
    const int saved = FRealHeight;
    // With FRealHeight at -1, DoRollUp takes its rolling branch again and works out the caption
    // height of the new skin. Left as it was, the call would do nothing.
    FRealHeight = -1;
    DoRollUp(true);
    // DoRollUp has just stored the old rolled-up height as the real one. The saved value goes
    // back, so a later unroll still returns to the full height.
    FRealHeight = saved;
}

TRect TbsSkinPanel::GetSkinClientRect()
{
    TRect r = Rect(0, 0, Width(), Height());
    AdjustClientRect(r);
    return r;
}

// Reduces the rectangle to the part left for children, which GetSkinClientRect also hands to the
// paint event. The built-in insets apply at design time too, even if a skin entry is present.
void TbsSkinPanel::AdjustClientRect(TRect& Rect)
{
    TbsSkinCustomControl::AdjustClientRect(Rect);
    if (EmptyDrawing && !(ComponentState() & csDesigning))
        return;
    GetSkinData();
    if (FIndex == -1 || (ComponentState() & csDesigning)) {
        if (FBorderStyle != TbsSkinBorderStyle::bvNone)
            InflateRect(Rect, -1, -1);
        if (FCaptionMode) {
            // The ribbon style has its caption at the bottom. A panel of 150 by 150 with a border
            // and a caption height of 20 leaves (1, 21, 149, 149), or (1, 1, 149, 129) in ribbon
            // style.
            if (FRibbonStyle)
                Rect.Bottom -= FDefaultCaptionHeight;
            else
                Rect.Top += FDefaultCaptionHeight;
        }
        return;
    }
    int w = Width(), h = Height();
    // Called for its effect on NewClRect, which the code below reads; the adjusted w and h are not
    // used.
    AdjustSkinSize(w, h);
    // The caption height counts from the edge of the incoming rectangle, not from the skin's
    // client part. With Rect.Top 0, NewClRect.Top 4 and a height of 20, the client area starts at
    // 20, not 24. A background picture or a tiled borderless panel keeps the incoming rectangle,
    // because no skin frame takes room there.
    const TRect before = Rect;
    if (BGPictureIndex == -1 &&
        !(FBorderStyle == TbsSkinBorderStyle::bvNone && !FCaptionMode && ResizeMode == rmNinePart))
        Rect = NewClRect;
    if (!FUseSkinSize && FCaptionMode) {
        if (FRibbonStyle)
            Rect.Bottom = before.Bottom - FDefaultCaptionHeight;
        else
            Rect.Top = before.Top + FDefaultCaptionHeight;
    }
}

void TbsSkinPanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TbsSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // The frame and caption of the built-in look depend on the full size, so a resize has to
    // redraw more than the newly exposed strip.
    if (FIndex == -1)
        Repaint();
}

void TbsSkinPanel::CreateParams(TCreateParams& Params)
{
    TbsSkinCustomControl::CreateParams(Params);
    // With these class styles Windows would invalidate the whole window at each change of width or
    // height. Without them, the repaint after a resize is left to the control's own code, such as
    // SetBounds.
    Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

bool TbsSkinPanel::CanAutoSize(int& NewWidth, int& NewHeight)
{
    // An auto-sizing panel would otherwise be fitted to its contents while DoRollUp sets the
    // height, which would work against the roll-up.
    if (FRollUpMode && FInChangingRollUp && AutoSize())
        return false;
    return TbsSkinCustomControl::CanAutoSize(NewWidth, NewHeight);
}

// ---- mouse ----

bool TbsSkinPanel::CaptionHit(int X, int Y) const
{
    const TPoint p{X, Y};
    // NewCaptionRect is written while the skinned caption is drawn, so a click is tested against
    // the caption as it was last painted.
    if (FIndex != -1)
        return RectContainsPoint(NewCaptionRect, p);
    return Rect(1, 1, Width() - 1, FDefaultCaptionHeight).Contains(p);
}

void TbsSkinPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // SetChecked and SetRollUpState both raise events whose handlers may free the panel, so the
    // guard is asked after each one. With both modes on, a single click toggles the check first
    // and the roll-up second.
    TComponentGuard alive(this);
    if (FCaptionMode && (FRollUpMode || FCheckedMode) && Button == mbLeft && CaptionHit(X, Y)) {
        if (FCheckedMode)
            SetChecked(!FChecked);
        if (!alive.Alive())
            return;
        if (FRollUpMode)
            SetRollUpState(!FRollUpState);
        if (!alive.Alive())
            return;
    }
    TbsSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

void TbsSkinPanel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MOVE:
    case SKINMSG_PARENT_BG_CHANGED:
        TbsSkinCustomControl::Dispatch(Message);
        // A transparent panel carries a copy of what the parent shows at its position. After a
        // move or a change of the parent's background that copy is out of date, and so is what the
        // children took from the panel.
        if (FTransparentMode) {
            Repaint();
            NotifyChildrenBackgroundChanged();
        }
        return;
    case CM_ENABLEDCHANGED:
        PassOnAndRepaint(Message);
        return;
    case CM_TEXTCHANGED:
        PassOnAndRepaint(Message, FCaptionMode);
        return;
    default: TbsSkinCustomControl::Dispatch(Message);
    }
}

// ---- the built-in look ----

void TbsSkinPanel::CreateControlDefaultImage(TBitmap* B)
{
    TbsSkinCustomControl::CreateControlDefaultImage(B);
    TCanvas* c = B->Canvas();
    const int W = B->Width(), H = B->Height();
    TRect frame = Rect(0, 0, W, H);
    switch (FBorderStyle) {
    case TbsSkinBorderStyle::bvFrame: Frame3D(c, frame, clBtnShadow, clBtnShadow, 1); break;
    case TbsSkinBorderStyle::bvRaised: Frame3D(c, frame, clBtnHighlight, clBtnShadow, 1); break;
    case TbsSkinBorderStyle::bvLowered: Frame3D(c, frame, clBtnShadow, clBtnHighlight, 1); break;
    case TbsSkinBorderStyle::bvNone: break;
    }
    if (!FCaptionMode)
        return;
    const int dch = FDefaultCaptionHeight;
    const bool framed = FBorderStyle == TbsSkinBorderStyle::bvFrame;
    // A bvFrame bar covers the full width including the border; the other styles leave one pixel
    // free around it. For H = 150 and dch = 20 the ribbon bar is rows 130 to 150 with bvFrame and
    // 129 to 149 otherwise.
    TRect bar = FRibbonStyle ? (framed ? Rect(0, H - dch, W, H) : Rect(1, H - dch - 1, W - 1, H - 1))
                             : (framed ? Rect(0, 0, W, dch) : Rect(1, 1, W - 1, dch));
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnShadow);
    c->FillRect(bar);
    TRect text = bar;
    // Room for the check box, which is drawn below from x = 5 to 18.
    if (FCheckedMode)
        text.Left += 20;
    // Room at the right for the roll-up arrow, which is drawn from text.Right on and is 6 pixels
    // wide.
    if (FRollUpMode)
        text.Right -= 10;
    c->Font()->Assign(FDefaultFont);
    c->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    const int glyphW = FGlyph->Empty() ? 0 : FGlyph->Width() / FNumGlyphs;
    const int w = c->TextWidth(Caption()) + (FGlyph->Empty() ? 0 : glyphW + FSpacing);
    // Centres the text and lifts it by one pixel. A bar from 0 to 20 with text 13 high gives 0 +
    // 10 - 6 - 1 = 3.
    const int ty = text.Top + GetRectHeight(text) / 2 - c->TextHeight(Caption()) / 2 - 1;
    int tx = text.Left + 4;
    if (FDefaultAlignment == taRightJustify)
        tx = text.Right - w;
    else if (FDefaultAlignment == taCenter)
        tx = text.Left + 4 + GetRectWidth(text) / 2 - w / 2;
    const int cy = text.Top + GetRectHeight(text) / 2;
    if (FCheckedMode) {
        c->Brush()->SetColor(clWindow);
        c->FillRect(Rect(5, cy - 6, 18, cy + 7));
        if (FChecked)
            DrawCheckMark(c, 8, cy - 4, clBtnText);
    }
    // A glyph takes precedence over the image list, and an index outside the list counts as no
    // image.
    const bool image = FGlyph->Empty() && FCaptionImageList && FCaptionImageIndex >= 0 &&
                       FCaptionImageIndex < FCaptionImageList->Count();
    TPoint imagePos{tx, 0};
    if (image) {
        imagePos.Y = text.Top + GetRectHeight(text) / 2 - FCaptionImageList->Height() / 2;
        tx += FCaptionImageList->Width() + FSpacing;
    } else if (!FGlyph->Empty()) {
        imagePos.Y = text.Top + GetRectHeight(text) / 2 - FGlyph->Height() / 2;
        tx += glyphW + FSpacing;
    }
    c->Brush()->SetStyle(bsClear);
    // TextRect clips to the reduced rectangle, so a long caption cannot run over the arrow. The
    // clear brush keeps the bar's colour behind the letters.
    c->TextRect(text, tx, ty, Caption());
    if (image)
        FCaptionImageList->Draw(c, imagePos.X, imagePos.Y, FCaptionImageIndex, Enabled());
    else if (!FGlyph->Empty())
        DrawStripGlyph(c, imagePos.X, imagePos.Y, FGlyph, FNumGlyphs, (!Enabled() && FNumGlyphs == 2) ? 2 : 1);
    if (FRollUpMode)
        DrawSmallArrow(c, Rect(text.Right, text.Top, text.Right + 6, text.Bottom), clBtnText, FRollUpState ? 4 : 3);
}

// ---- the skinned looks ----

int TbsSkinPanel::GetCaptionContentWidth(TCanvas* C)
{
    // The width depends on the font selected in C, so the caption font has to be applied before
    // the call, as DrawSkinCaption does.
    int w = C->TextWidth(Caption());
    if (!FGlyph->Empty())
        w += FGlyph->Width() / FNumGlyphs + FSpacing;
    return w;
}

TColor TbsSkinPanel::GetFrameTextColor()
{
    // The group caption stands on the parent's background, so it takes the colour of the skin's
    // plain label. Next in line are the skin's button text colour and, with no skin data at all,
    // the system's.
    const int i = FSD ? FSD->GetControlIndex("stdlabel") : -1;
    if (i != -1)
        if (auto* e = dynamic_cast<TbsDataSkinStdLabelControl*>(FSD->CtrlList->Items(i)))
            return e->FontColor;
    return FSD ? FSD->SkinColors()->cBtnText() : clBtnText;
}

void TbsSkinPanel::DrawSkinCaption(TBitmap* B)
{
    // Expects NewCaptionRect to be set for the current size and the image already composed, since
    // it draws on top of it. From here on r shrinks or grows as the parts claim room, so the order
    // of the steps matters.
    TCanvas* c = B->Canvas();
    TRect r = NewCaptionRect;
    if (FRollUpMode)
        r.Right -= 12;
    const int ry = r.Top + GetRectHeight(r) / 2;
    if (FCheckedMode) {
        const TRect& img = FChecked ? CheckImageRect : UnCheckImageRect;
        DrawPicturePartTransparent(c, r.Left, ry - GetRectHeight(img) / 2, Picture, img);
        if (!RectIsEmpty(img))
            r.Left += GetRectWidth(img) + 2;
    }
    ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
    c->Font()->SetColor(FontColor);
    const std::string text = Caption();
    const int th = c->TextHeight(text), tw = c->TextWidth(text);
    int ty = r.Top + GetRectHeight(r) / 2 - th / 2;
    if (c->Font()->Height() % 2 != 0)
        --ty;
    const int w = GetCaptionContentWidth(c);
    // The caption takes the room its text needs in the font it is drawn with, up to the margin the skin
    // leaves at the right of its caption, however narrow the skin's caption rectangle.
    r.Right = std::max(r.Right, std::min(r.Left + w, Width() - (GetRectWidth(SkinRect) - CaptionRect.Right)));
    int tx = r.Left;
    if (Alignment == taRightJustify)
        tx = r.Right - w;
    else if (Alignment == taCenter)
        tx = r.Left + GetRectWidth(r) / 2 - w / 2;
    // The image: a caption image-list image when there is no glyph.
    const bool image = FGlyph->Empty() && FCaptionImageList && FCaptionImageIndex >= 0 &&
                       FCaptionImageIndex < FCaptionImageList->Count();
    int iw = 0, ih = 0;
    if (image) {
        iw = FCaptionImageList->Width();
        ih = FCaptionImageList->Height();
    } else if (!FGlyph->Empty()) {
        iw = FGlyph->Width() / FNumGlyphs;
        ih = FGlyph->Height();
    }
    int ix = tx;
    const int iy = ry - ih / 2;
    if (image || !FGlyph->Empty()) {
        // In the default position the image stands right before the text and moves with it.
        // Otherwise it stays at the left end and the text is aligned on its own.
        if (FImagePosition == bsipDefault) {
            ix = tx;
            tx += iw + FSpacing;
        } else {
            ix = r.Left + 2;
            tx = ix + iw + FSpacing;
            if (Alignment == taRightJustify)
                tx = r.Right - tw;
            else if (Alignment == taCenter)
                tx = r.Left + GetRectWidth(r) / 2 - tw / 2;
            // Centred or right-aligned text may not slide under the image. With r.Left = 10, an
            // image 16 wide and a spacing of 2, the image is at 12 and the text starts at 30 or
            // later.
            tx = std::max(tx, ix + iw + FSpacing);
        }
    }
    if (FRollUpMode) {
        // Uses r.Right after the widening above, so the arrow stands behind the caption text and
        // not on it. The 12 pixels taken off at the start hold these 10 and a gap.
        const TRect marker = Rect(r.Right, r.Top, r.Right + 10, r.Bottom);
        if (!RectIsEmpty(MarkFrameRect))
            CopyPicturePart(c, Rect(marker.Left, marker.Top, marker.Left + GetRectWidth(MarkFrameRect),
                                    CaptionRect.Top + GetRectHeight(MarkFrameRect)),
                            Picture, MarkFrameRect);
        DrawSmallArrow(c, marker, FontColor, FRollUpState ? 4 : 3);
    }
    if (!RectIsEmpty(FrameRect)) {
        // e is the part of the frame's width that lies outside its text area. A frame 30 wide with
        // a text area of 20 gives e = 10, so text 50 wide gets a frame of 60.
        const int e = GetRectWidth(FrameRect) - GetRectWidth(FrameTextRect);
        TBitmap frame;
        ComposeHorzSkinImage(FrameLeftOffset, FrameRightOffset, &frame, Picture, FrameRect, tw + e,
                             GetRectHeight(FrameRect), false);
        int fx = tx;
        // Left-aligned, the frame starts where the text would have and the text moves inside it.
        // Right-aligned, the frame ends where the text would have ended, so text and image both
        // shift left.
        if (Alignment == taLeftJustify) {
            fx = tx;
            tx = FrameTextRect.Left + tx;
        } else if (Alignment == taRightJustify) {
            fx = tx - e;
            tx = FrameTextRect.Left + tx - e;
            ix -= e;
        } else {
            fx = tx - FrameTextRect.Left - 2;
            ix -= FrameTextRect.Left;
            tx -= 2;
        }
        // The frame goes down before text and image, which have to stay visible on top of it.
        if (!frame.Empty())
            c->Draw(fx, CaptionRect.Top, &frame);
    }
    c->Brush()->SetStyle(bsClear);
    c->TextRect(r, tx, ty, text);
    if (image)
        FCaptionImageList->Draw(c, ix, iy, FCaptionImageIndex, Enabled());
    else if (!FGlyph->Empty())
        DrawStripGlyph(c, ix, iy, FGlyph, FNumGlyphs, (!Enabled() && FNumGlyphs == 2) ? 2 : 1);
}

// SizeFaceImage and CreateControlSkinImage share this test. If they disagreed, the bitmap would be
// prepared for one way of drawing and filled in the other.
bool TbsSkinPanel::TilesClientPart() const
{
    return FBorderStyle == TbsSkinBorderStyle::bvNone && ResizeMode == rmNinePart && !FCaptionMode && !StretchEffect;
}

void TbsSkinPanel::CreateControlSkinImage(TBitmap* B)
{
    if (TilesClientPart()) {
        if (GetRectWidth(ClRect) > 0 && GetRectHeight(ClRect) > 0) {
            TRect src = ClRect;
            // ClRect is relative to the skin's face, while the copy needs picture coordinates.
            // ClRect (5, 5, 45, 45) with SkinRect at (100, 20) becomes (105, 25, 145, 65).
            OffsetRect(src, SkinRect.Left, SkinRect.Top);
            DrawPicturePartTiles(B->Canvas(), Picture, src, Rect(0, 0, Width(), Height()), false, bsstFull);
        }
        return;
    }
    TbsSkinCustomControl::CreateControlSkinImage(B);
    // A face that is not stretched keeps the caption where the skin has it; otherwise the
    // rectangle is moved to fit the current size. In transparent mode PaintGroupFrame sets it
    // instead.
    if (FUseSkinSize) {
        if (ResizeMode == rmFixed || ResizeMode == rmNoGeometry)
            NewCaptionRect = CaptionRect;
        else if (!FTransparentMode)
            NewCaptionRect = CalcSkinObjectRect(CaptionRect);
    }
    if (!Caption().empty() && !RectIsEmpty(CaptionRect))
        DrawSkinCaption(B);
}

void TbsSkinPanel::SizeFaceImage(TBitmap* B)
{
    // CreateControlSkinImage composes the face first unless it tiles the client part of a borderless
    // panel; the tool bar's face across and the status bar's and paint panel's drawing come after it.
    if (TilesClientPart())
        TbsSkinCustomControl::SizeFaceImage(B);
    else
        SizeForFace(B, Picture, SkinRect, Width(), Height(), FForceBackground);
}

void TbsSkinPanel::CreateCaptionPanelImage(TBitmap* B)
{
    const std::string own = FSkinDataName;
    // The face comes from the "panel" entry and the caption strip from the control's own.
    // GetSkinData reads by FSkinDataName, so the name is swapped for the first half, and each way
    // out has to put it back.
    FSkinDataName = "panel";
    GetSkinData();
    if (FIndex == -1) {
        // Without a "panel" entry the caption panel shows its built-in look.
        FSkinDataName = own;
        GetSkinData();
        CreateControlDefaultImage(B);
        return;
    }
    int w = Width(), h = Height();
    AdjustSkinSize(w, h);
    ComposeSkinImage(LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect, B,
                     Picture, SkinRect, Width(), Height(), true, LeftStretch, TopStretch, RightStretch, BottomStretch,
                     StretchEffect, StretchType);
    FSkinDataName = own;
    // Reloads CaptionRect, SkinRect and the font from the control's own entry. NewClRect is still
    // the one composed for the borrowed face, and the strip is placed by it.
    GetSkinData();
    if (FIndex == -1)
        return;
    // Leaves out the outermost pixel of the skin's caption, then moves the rest to picture
    // coordinates.
    TRect strip = CaptionRect;
    InflateRect(strip, -1, -1);
    OffsetRect(strip, SkinRect.Left, SkinRect.Top);
    // The strip ends one pixel above the caption height. For a height of 20 and NewClRect.Top = 3
    // it is 16 high and covers rows 3 to 19, the same bottom as NewCaptionRect below.
    const int sw = GetRectWidth(NewClRect), sh = FDefaultCaptionHeight - NewClRect.Top - 1;
    if (sw > 0 && sh > 0 && !RectIsEmpty(strip)) {
        TBitmap band;
        band.SetSize(sw, sh);
        CopyPicturePart(band.Canvas(), Rect(0, 0, sw, sh), Picture, strip);
        B->Canvas()->Draw(NewClRect.Left, NewClRect.Top, &band);
    }
    NewCaptionRect = Rect(NewClRect.Left, NewClRect.Top, NewClRect.Right, FDefaultCaptionHeight - 1);
    if (!Caption().empty() && !RectIsEmpty(CaptionRect))
        DrawSkinCaption(B);
}

void TbsSkinPanel::PaintGroupFrame(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    const int W = Width(), H = Height();
    c->Pen()->SetColor(FSD->SkinColors()->cBtnShadow());
    c->Pen()->SetWidth(1);
    c->Brush()->SetStyle(bsClear);
    ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
    const std::string text = Caption();
    const int th = c->TextHeight(text);
    // Sets the area CaptionHit tests, as tall as the text plus 5. Text 13 high gives a band of 18
    // whose middle, 9, is also the height of the frame's top line.
    NewCaptionRect = Rect(5, 0, W, th + 5);
    const int cy = GetRectHeight(NewCaptionRect) / 2;
    int x = 5;
    if (FCheckedMode) {
        const TRect& img = FChecked ? CheckImageRect : UnCheckImageRect;
        DrawPicturePartTransparent(c, 5, cy - GetRectHeight(img) / 2, Picture, img);
        // Five pixels before the check image and five after it: an image 13 wide puts the next
        // part at 23.
        x = GetRectWidth(img) + 10;
    }
    const bool image = FGlyph->Empty() && FCaptionImageList && FCaptionImageIndex >= 0 &&
                       FCaptionImageIndex < FCaptionImageList->Count();
    TPoint imagePos{x, 0};
    if (image) {
        imagePos.Y = cy - FCaptionImageList->Height() / 2;
        x += FCaptionImageList->Width() + 2;
    } else if (!FGlyph->Empty()) {
        imagePos.Y = cy - FGlyph->Height() / 2;
        x += FGlyph->Width() / FNumGlyphs + 2;
    }
    c->Font()->SetColor(GetFrameTextColor());
    const TRect band = Rect(x, 0, W, th + 5);
    DrawLeftText(c, text, band);
    TRect measured = Rect(0, 0, 0, 0);
    DrawText(c->Handle(), text, -1, &measured, DT_CALCRECT);
    const int tw = text.empty() ? 0 : measured.Width();
    if (image)
        FCaptionImageList->Draw(c, imagePos.X, imagePos.Y, FCaptionImageIndex, Enabled());
    else if (!FGlyph->Empty())
        DrawStripGlyph(c, imagePos.X, imagePos.Y, FGlyph, FNumGlyphs, (!Enabled() && FNumGlyphs == 2) ? 2 : 1);
    if (FRollUpMode)
        DrawSmallArrow(c, Rect(x + tw + 3, 0, x + tw + 10, th + 5), c->Font()->Color(), FRollUpState ? 4 : 3);
    const int y0 = (th + 5) / 2;
    // The top line leaves a gap for the caption. It resumes 3 pixels after the text, or 12 when
    // the arrow takes the space from 3 to 10, and the stub on the left ends before the caption's
    // start at 5.
    c->MoveTo(FRollUpMode ? x + tw + 12 : x + tw + 3, y0);
    c->LineTo(W, y0);
    c->MoveTo(0, y0);
    c->LineTo(4, y0);
    c->MoveTo(W - 1, y0);
    c->LineTo(W - 1, H - 1);
    c->LineTo(0, H - 1);
    c->LineTo(0, y0);
}

void TbsSkinPanel::PaintskinTo(TCanvas* C, int X, int Y)
{
    TBitmap b;
    // A side of zero or less is raised to one pixel, so there is always a bitmap to draw on.
    b.SetSize(std::max(Width(), 1), std::max(Height(), 1));
    GetSkinData();
    if (FIndex == -1)
        CreateControlDefaultImage(&b);
    else
        CreateControlSkinImage(&b);
    C->Draw(X, Y, &b);
}

void TbsSkinPanel::PaintClientTile()
{
    const int tw = GetRectWidth(ClRect), th = GetRectHeight(ClRect);
    if (tw <= 0 || th <= 0)
        return;
    TRect src = ClRect;
    OffsetRect(src, SkinRect.Left, SkinRect.Top);
    TBitmap tile;
    tile.SetSize(tw, th);
    tile.Canvas()->CopyRect(Rect(0, 0, tw, th), Picture->Canvas(), src);
    // The client tile covers the whole control, not just NewClRect. This matches AdjustClientRect,
    // which leaves the full area to the children of such a panel.
    const TRect all = Rect(0, 0, Width(), Height());
    DrawTiles(Canvas(), &tile, all, all, StretchEffect, StretchType);
}

void TbsSkinPanel::PaintBGPicture()
{
    TBitmap* pic = FSD->ActivePicture(BGPictureIndex);
    if (!pic)
        return;
    DrawTiles(Canvas(), pic, Rect(0, 0, Width(), Height()), NewClRect, StretchEffect, StretchType);
}

void TbsSkinPanel::Paint()
{
    if (Width() <= 0 || Height() <= 0 || (EmptyDrawing && !(ComponentState() & csDesigning)))
        return;
    GetSkinData();
    const bool skinned = FIndex != -1;
    if (skinned) {
        // Brings the rectangles for the current size up to date before any branch needs them;
        // PaintBGPicture, for one, reads NewClRect without computing it.
        int w = Width(), h = Height();
        AdjustSkinSize(w, h);
    }
    // Tested before the branches below, which create bitmaps as large as the panel.
    if (skinned && (Width() > MaxSkinFaceSide || Height() > MaxSkinFaceSide)) {
        PaintBuiltInDirect();
        return;
    }
    if (skinned && !FUseSkinSize && !FTransparentMode && FCaptionMode) {
        TBitmap b;
        b.SetSize(Width(), Height());
        CreateCaptionPanelImage(&b);
        Canvas()->Draw(0, 0, &b);
    } else if (skinned && FTransparentMode) {
        TBitmap b;
        b.SetSize(Width(), Height());
        // The parent's background has to come first, because the frame and the paint event draw
        // over it. All of it is gathered in one bitmap and reaches the screen in a single step.
        PaintParentBackground(this, b.Canvas());
        if (FCaptionMode)
            PaintGroupFrame(&b);
        else if (FBorderStyle != TbsSkinBorderStyle::bvNone) {
            b.Canvas()->Pen()->SetColor(FSD->SkinColors()->cBtnShadow());
            b.Canvas()->Brush()->SetStyle(bsClear);
            b.Canvas()->Rectangle(0, 0, Width(), Height());
        }
        // This branch uses neither CreateControlDefaultImage nor CreateControlSkinImage, where
        // TbsSkinPaintPanel raises its event, so the hook gives it the chance here.
        DoPanelPaint(b.Canvas());
        Canvas()->Draw(0, 0, &b);
    } else if (!skinned || (!FForceBackground && StretchEffect))
        TbsSkinCustomControl::Paint();
    else if (FBorderStyle == TbsSkinBorderStyle::bvNone && ResizeMode == rmNinePart && !FCaptionMode &&
             FForceBackground)
        PaintClientTile();
    else if (BGPictureIndex == -1)
        TbsSkinCustomControl::Paint();
    else
        PaintBGPicture();
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinPaintPanel

TbsSkinPaintPanel::TbsSkinPaintPanel(TComponent* AOwner) : TbsSkinPanel(AOwner) { FForceBackground = false; }

// The event comes after the panel's own drawing and on the same bitmap, so a handler paints over
// the finished look. The rectangle it gets excludes border and caption.
void TbsSkinPaintPanel::CreateControlDefaultImage(TBitmap* B)
{
    TbsSkinPanel::CreateControlDefaultImage(B);
    OnPanelPaint(this, B->Canvas(), GetSkinClientRect());
}

void TbsSkinPaintPanel::CreateControlSkinImage(TBitmap* B)
{
    TbsSkinPanel::CreateControlSkinImage(B);
    OnPanelPaint(this, B->Canvas(), GetSkinClientRect());
}

void TbsSkinPaintPanel::DoPanelPaint(TCanvas* C) { OnPanelPaint(this, C, GetSkinClientRect()); }

void TbsSkinPaintPanel::Dispatch(TMessage& Message)
{
    // Paints the panel into the device context that comes with the message, unless a WM_PAINT is
    // already doing the work. The result 1 tells Windows that the background is done, so it does
    // not erase it.
    if (Message.Msg == WM_ERASEBKGND) {
        if (!FromWMPaint && Message.WParam)
            PaintWindow(HDC(Message.WParam));
        Message.Result = 1;
        return;
    }
    TbsSkinPanel::Dispatch(Message);
}
