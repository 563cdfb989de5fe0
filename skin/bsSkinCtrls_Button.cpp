// TbsSkinButton: the skinned push button, its faces, and how it answers the mouse, the keys, the focus and
// time (transition, frame animation, glow frame, auto-repeat). The entry fields and effects it shares with
// the speed button are here too.
#include <algorithm>
#include <memory>

#include "bsSkinCtrls.h"

// ---------------------------------------------------------------------------------------------------------
// The button entry

void TbsButtonSkin::ReadButtonSkin(TbsDataSkinButtonControl* E, const TRect& SkinRect)
{
    FontName = E->FontName;
    FontStyle = E->FontStyle;
    FontHeight = E->FontHeight;
    FontColor = E->FontColor;
    ActiveFontColor = E->ActiveFontColor;
    DownFontColor = E->DownFontColor;
    // The rectangles fall back in a chain: a missing hot face is the normal one, and a missing
    // pressed face is the hot one as just resolved, so the order of these two lines matters.
    ActiveSkinRect = RectIsEmpty(E->ActiveSkinRect) ? SkinRect : E->ActiveSkinRect;
    DownSkinRect = RectIsEmpty(E->DownSkinRect) ? ActiveSkinRect : E->DownSkinRect;
    // The disabled and focused rectangles get no substitute. Paint tests whether they are empty
    // and then picks another face.
    DisabledSkinRect = E->DisabledSkinRect;
    FocusedSkinRect = E->FocusedSkinRect;
    // A disabled colour equal to the normal one is taken as not set and becomes gray, so a
    // disabled caption differs from an enabled one.
    DisabledFontColor = E->DisabledFontColor == E->FontColor ? clGray : E->DisabledFontColor;
    Morphing = E->Morphing;
    MorphKind = E->MorphKind;
    AnimateSkinRect = E->AnimateSkinRect;
    FrameCount = E->FrameCount;
    AnimateInterval = E->AnimateInterval;
    ShowFocus = E->ShowFocus;
    MenuMarkerFlatRect = E->MenuMarkerFlatRect;
    MenuMarkerRect = E->MenuMarkerRect;
    // The same chain as for the faces: hot falls back to normal and pressed to hot. If all three
    // are empty, DrawMarkerPart draws nothing.
    MenuMarkerActiveRect = RectIsEmpty(E->MenuMarkerActiveRect) ? MenuMarkerRect : E->MenuMarkerActiveRect;
    MenuMarkerDownRect = RectIsEmpty(E->MenuMarkerDownRect) ? MenuMarkerActiveRect : E->MenuMarkerDownRect;
    MenuMarkerTransparentColor = E->MenuMarkerTransparentColor;
    GlowLayerPictureIndex = E->GlowLayerPictureIndex;
    GlowLayerMaskPictureIndex = E->GlowLayerMaskPictureIndex;
    GlowLayerOffsetLeft = E->GlowLayerOffsetLeft;
    GlowLayerOffsetRight = E->GlowLayerOffsetRight;
    GlowLayerOffsetTop = E->GlowLayerOffsetTop;
    GlowLayerOffsetBottom = E->GlowLayerOffsetBottom;
    GlowLayerShowOffsetX = E->GlowLayerShowOffsetX;
    GlowLayerShowOffsetY = E->GlowLayerShowOffsetY;
    GlowLayerAlphaBlendValue = E->GlowLayerAlphaBlendValue;
}

// Frames are counted from 1 to FrameCount; N is not checked against that range.
TRect TbsButtonSkin::GetAnimateFrameRect(int N, const TRect& SkinRect) const
{
    const TRect& a = AnimateSkinRect;
    // Without frames the whole strip is returned, which also keeps the divisions below from
    // dividing by zero.
    if (FrameCount < 1)
        return a;
    // A strip wider than one face holds its frames side by side, otherwise they lie one below the
    // other. A strip 200 wide from column 0 with 4 frames, on a face 50 wide, gives w = 50, and
    // frame 3 spans 100 to 150.
    if (GetRectWidth(a) > GetRectWidth(SkinRect)) {
        const int w = GetRectWidth(a) / FrameCount;
        return Rect(a.Left + (N - 1) * w, a.Top, a.Left + N * w, a.Bottom);
    }
    const int h = GetRectHeight(a) / FrameCount;
    return Rect(a.Left, a.Top + (N - 1) * h, a.Right, a.Top + N * h);
}

// The transition between two faces by the entry's kind, drawn at (0, 0) of the canvas.
void DrawMorphedFaces(TCanvas* C, TBitmap* Normal, TBitmap* Hot, TbsMorphKind Kind, double Kf)
{
    std::unique_ptr<TbsEffectBmp> a(TbsEffectBmp::CreateFromhWnd(Normal->Handle()));
    std::unique_ptr<TbsEffectBmp> b(TbsEffectBmp::CreateFromhWnd(Hot->Handle()));
    // If either copy cannot be made nothing is drawn, and what is on the canvas stays.
    if (!a || !b)
        return;
    // The result is written into the first bitmap, so that is the one drawn.
    ApplyMorph(a.get(), Kind, b.get(), Kf);
    a->Draw(C->Handle(), 0, 0);
}

// Draws a menu marker part of the picture made transparent with its fixed colour, centred in R.
void DrawMarkerPart(TCanvas* C, const TRect& R, TBitmap* Picture, const TRect& Part, TColor Transparent)
{
    if (!Picture || RectIsEmpty(Part) || Part.Left < 0 || Part.Top < 0 || Part.Right > Picture->Width() ||
        Part.Bottom > Picture->Height())
        return;
    TBitmap b;
    b.SetSize(GetRectWidth(Part), GetRectHeight(Part));
    b.Canvas()->CopyRect(Rect(0, 0, b.Width(), b.Height()), Picture->Canvas(), Part);
    // The colour to leave out comes from the skin entry here, unlike DrawPicturePartTransparent,
    // which lets the bitmap find its own.
    b.SetTransparentMode(tmFixed);
    b.SetTransparentColor(Transparent);
    b.SetTransparent(true);
    // Each half is rounded down by itself: a marker 9 wide in an area from 0 to 40 is drawn at 20
    // - 4 = 16. A marker larger than R sticks out on both sides.
    C->Draw(R.Left + GetRectWidth(R) / 2 - b.Width() / 2, R.Top + GetRectHeight(R) / 2 - b.Height() / 2, &b);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinButton: properties

TbsSkinButton::TbsSkinButton(TComponent* AOwner)
    : TbsButtonControl(AOwner, -1), FLayerManager(new TbsLayerManager(this))
{
    // Clicks come from ButtonClick only.
    FControlStyle = (FControlStyle & ~csClickEvents) | csOpaque;
    FSkinDataName = "button";
    // Written straight to the fields, so SetBounds with its skin lookup does not run during
    // construction.
    FWidth = 75;
    FHeight = 25;
    FTabStop = true;
}

void TbsSkinButton::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    Repaint();
}

void TbsSkinButton::SetCheckedMode(bool Value)
{
    if (Value == FCheckedMode)
        return;
    FCheckedMode = Value;
    // The index -1 makes the button keep its state without partners, since SetDown releases others
    // only for an index above 0. Leaving the mode resets just this -1 and keeps a group index set
    // by someone else.
    if (Value)
        SetGroupIndex(-1);
    else if (FGroupIndex == -1)
        SetGroupIndex(0);
}

void TbsSkinButton::SetUseSkinSize(bool Value)
{
    FUseSkinSize = Value;
    Repaint();
}

void TbsSkinButton::SetUseSkinFontColor(bool Value)
{
    FUseSkinFontColor = Value;
    Repaint();
}

void TbsSkinButton::SetCanFocused(bool Value)
{
    FCanFocused = Value;
    // The tab stop follows the setting, so a button that cannot be focused is also passed over by
    // the Tab key.
    SetTabStop(Value);
}

void TbsSkinButton::SetGroupIndex(int Value)
{
    FGroupIndex = Value;
    // A button in a group gives up the focus and its tab stop. Going back to 0 does not restore
    // them; SetCanFocused(true) has to be called for that.
    if (Value != 0)
        SetCanFocused(false);
}

bool TbsSkinButton::IsFocused() const { return FCanFocused && Focused(); }

// ---------------------------------------------------------------------------------------------------------
// TbsSkinButton: faces

void TbsSkinButton::GetSkinData()
{
    TbsSkinCustomControl::GetSkinData();
    if (FIndex == -1) {
        // Emptied so that no animation strip from an earlier skin is left behind under the
        // built-in look.
        AnimateSkinRect = NullRect();
        return;
    }
    auto* e = static_cast<TbsDataSkinButtonControl*>(Entry());
    // A freely sized button gets no window region.
    if (!FUseSkinSize && e->MaskPictureIndex != -1)
        MaskPicture = nullptr;
    // Needs the SkinRect that the inherited call has just read, because the hot and pressed faces
    // may fall back to it.
    ReadButtonSkin(e, SkinRect);
    // Follows the read, which has just put the entry's own rectangles and frame count back.
    ShowAnimateFrame();
}

void TbsSkinButton::DrawContent(TCanvas* C, const TRect& R, bool ADown, bool AMouseIn)
{
    // With a clear brush the text is drawn without a filled box behind it, so the face stays
    // visible.
    C->Brush()->SetStyle(bsClear);
    int index = -1;
    std::string caption;
    // The sources of the picture go by rank: the item picked in the images menu, then the image
    // list, then the glyph. An image index outside the list falls through to the glyph and does
    // not leave the button blank.
    if (FSkinImagesMenu && FUseImagesMenuImage && FSkinImagesMenu->PickedItem(index, caption)) {
        DrawImageAndText(C, R, FMargin, FSpacing, FLayout, FUseImagesMenuCaption ? caption : Caption(), index,
                         FSkinImagesMenu->ImagesMenuImages(), false, Enabled(), false, 0);
        return;
    }
    if (FImageList && FImageIndex >= 0 && FImageIndex < FImageList->Count()) {
        DrawImageAndText(C, R, FMargin, FSpacing, FLayout, Caption(), FImageIndex, FImageList, false, Enabled(),
                         false, 0);
        return;
    }
    DrawGlyphAndText(C, R, FMargin, FSpacing, FLayout, Caption(), FGlyph, FNumGlyphs, GetGlyphNum(ADown, AMouseIn),
                     false, false, 0);
}

void TbsSkinButton::DrawButtonText(TBitmap* B, const TRect& TextRect, bool ADown, bool AMouseIn)
{
    TCanvas* c = B->Canvas();
    ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
    // Comes after ApplySkinFont, which may assign the default font together with its colour.
    c->Font()->SetColor(FaceFontColor(ADown, AMouseIn));
    if (ShowFocus && Focused()) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(FSD ? FSD->SkinColors()->cBtnFace() : clBtnFace);
        DrawDottedFocusRect(c, TextRect);
        c->Brush()->SetStyle(bsClear);
    }
    // The handler can switch this off to replace the standard image and caption; the font and the
    // focus frame are already in place when it runs.
    bool drawDefault = true;
    OnPaint(this, c, TextRect, ADown, AMouseIn, drawDefault);
    if (drawDefault)
        DrawContent(c, TextRect, ADown, AMouseIn);
}

void TbsSkinButton::CreateStretchedButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn)
{
    // Same condition as in ComposesFaceFirst: a transparent button in its normal state starts from
    // the parent's background instead of a face.
    if (ADown || AMouseIn || !FTransparent) {
        if (ResizeMode == rmFixed)
            B->Canvas()->CopyRect(Rect(0, 0, B->Width(), B->Height()), Picture->Canvas(), R);
        else if (ResizeMode == rmAcross || ResizeMode == rmDown)
            ComposeStretchedSkinImage(B, Picture, R, ClRect, true);
    } else
        PaintParentBackground(this, B->Canvas());
    // The text area grows with the button: with R of 50 x 20, a ClRect of (4, 4, 46, 16) and a
    // button of 75 x 25 it becomes (4, 4, 71, 21).
    const TRect text = Rect(ClRect.Left, ClRect.Top, ClRect.Right + B->Width() - GetRectWidth(R),
                            ClRect.Bottom + B->Height() - GetRectHeight(R));
    DrawButtonText(B, text, ADown, AMouseIn);
}

void TbsSkinButton::CreateButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn)
{
    // A button that does not follow the skin's size may have a height or width the face cannot
    // take, so its face is stretched. A nine-part face fits both dimensions anyway and is composed
    // in the usual way.
    if (!FUseSkinSize && ResizeMode != rmNinePart) {
        CreateStretchedButtonImage(B, R, ADown, AMouseIn);
        return;
    }
    if (ComposesFaceFirst(ADown, AMouseIn))
        ComposeControlImage(B, Picture, R);
    else
        PaintParentBackground(this, B->Canvas());
    // NewClRect comes from the last AdjustSkinSize, which Paint calls for the current size before
    // it makes any image.
    DrawButtonText(B, NewClRect, ADown, AMouseIn);
}

// Asked both when the bitmap is sized and when it is filled. The answers must agree, because a
// bitmap sized for overwriting has to be followed by a composing that covers it.
bool TbsSkinButton::ComposesFaceFirst(bool ADown, bool AMouseIn) const
{
    // A transparent button shows its parent in the normal state only.
    return (FUseSkinSize || ResizeMode == rmNinePart) && (ADown || AMouseIn || !FTransparent);
}

void TbsSkinButton::SizeButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn)
{
    if (ComposesFaceFirst(ADown, AMouseIn))
        SizeForFace(B, Picture, R, Width(), Height(), FForceBackground);
    else
        B->SetSize(Width(), Height());
}

void TbsSkinButton::CreateControlDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    const TRect r = Rect(0, 0, B->Width(), B->Height());
    TbsPartLook look = TbsPartLook::Normal;
    // An ordinary button looks pressed while the mouse is over it, or while it is held down by the
    // keyboard, so dragging the held mouse off it raises the face. A button with a group index
    // stays pressed wherever the mouse is.
    if (FDown && (FGroupIndex != 0 || FMouseIn || (IsFocused() && !FMouseDown)))
        look = TbsPartLook::Pressed;
    else if (FMouseIn || IsFocused())
        look = TbsPartLook::Hot;
    DrawDefaultPart(c, r, look);
    c->Font()->Assign(FDefaultFont);
    c->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    if (!Enabled())
        c->Font()->SetColor(clBtnShadow);
    bool drawDefault = true;
    OnPaint(this, c, r, FDown, FMouseIn, drawDefault);
    if (drawDefault)
        DrawContent(c, r, FDown, FMouseIn);
}

void TbsSkinButton::Paint()
{
    GetSkinData();
    if (FIndex == -1) {
        // The inherited Paint brings the built-in look, which comes back to
        // CreateControlDefaultImage through PaintFace.
        TbsSkinCustomControl::Paint();
        return;
    }
    if (Width() < 1 || Height() < 1)
        return;
    if (Width() > MaxSkinFaceSide || Height() > MaxSkinFaceSide) {
        PaintBuiltInDirect();
        return;
    }
    // Only the New points are wanted from this call; both the face and the text area depend on
    // them.
    int w = Width(), h = Height();
    AdjustSkinSize(w, h);
    TBitmap b;
    // The three steps have a fixed order: the size, then the face with its text, then the parent
    // showing through the finished image.
    const auto create = [this](TBitmap* B, const TRect& R, bool ADown, bool AMouseIn) {
        SizeButtonImage(B, R, ADown, AMouseIn);
        CreateButtonImage(B, R, ADown, AMouseIn);
        ShowParentThroughFace(this, B);
    };
    // In the middle of a transition both end faces are made anew and blended by the current
    // factor. A disabled button skips this and shows a single face.
    if (CanMorphing() && Effects.Morphing() && Enabled()) {
        TBitmap hot;
        create(&b, SkinRect, false, false);
        create(&hot, ActiveSkinRect, false, true);
        DrawMorphedFaces(Canvas(), &b, &hot, MorphKind, Effects.MorphKf());
        return;
    }
    const bool focused = IsFocused();
    // The first match wins: disabled, pressed, focused, hot, a finished transition, normal. A
    // state without a rectangle of its own is passed over, so a disabled button whose entry has no
    // disabled face goes on down the list. The focused face also waits while the frame animation
    // runs.
    if (!Enabled() && !RectIsEmpty(DisabledSkinRect))
        create(&b, DisabledSkinRect, false, false);
    else if (FDownState || (FDown && (FGroupIndex != 0 || FMouseIn || (focused && !FMouseDown))))
        create(&b, DownSkinRect, true, true);
    else if (focused && !RectIsEmpty(FocusedSkinRect) && !Effects.AnimateTimer.Running())
        create(&b, FocusedSkinRect, false, true);
    else if (focused || FMouseIn)
        create(&b, ActiveSkinRect, false, true);
    else if (CanMorphing() && Effects.MorphStep == TbsButtonEffects::MorphSteps)
        create(&b, ActiveSkinRect, false, true);
    else
        create(&b, SkinRect, false, false);
    Canvas()->Draw(0, 0, &b);
}

void TbsSkinButton::DrawMenuMarker(TCanvas* C, const TRect& R, bool AActive, bool ADown)
{
    // The rectangles were resolved in ReadButtonSkin, so a missing hot or pressed marker already
    // holds its substitute.
    const TRect& part = ADown ? MenuMarkerDownRect : AActive ? MenuMarkerActiveRect : MenuMarkerRect;
    DrawMarkerPart(C, R, Picture, part, MenuMarkerTransparentColor);
}

void TbsSkinButton::CheckParentBackground()
{
    // Only in this state does the image contain the parent's background, so a pressed or hot
    // button needs no repaint when that changes.
    if (FTransparent && !FDown && !FMouseIn)
        Repaint();
}

void TbsSkinButton::BeforeChangeSkinData()
{
    // The layer is a separate surface showing the old skin's glow, so it is hidden before the
    // inherited call drops the pictures.
    if (FLayerManager->IsVisible)
        FLayerManager->Hide();
    TbsSkinCustomControl::BeforeChangeSkinData();
}

void TbsSkinButton::ChangeSkinData()
{
    // Both effects are stopped and the step is reset before the new skin is read, so no tick goes
    // on with the old faces.
    StopMorph();
    StopAnimate();
    Effects.MorphStep = 0;
    TbsSkinCustomControl::ChangeSkinData();
    // A button that is already hot starts at the end of the transition and does not fade in again
    // after the skin change.
    if (IsHot())
        Effects.MorphStep = TbsButtonEffects::MorphSteps;
    // Posted, so the glow is placed once the current work is over. The handle is tested first,
    // because asking for it would create the window.
    if (FMouseIn && HandleAllocated())
        PostMessage(Handle(), SKINMSG_SHOW_BUTTON_LAYER, 0, 0);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinButton: effects

void TbsSkinButton::Redraw()
{
    // The transition does the repainting in its own ticks; without one, or without a skin entry, a
    // plain repaint is enough.
    if (CanMorphing() && FIndex != -1)
        StartMorph();
    else
        Repaint();
}

void TbsSkinButton::MorphTimerProc()
{
    // A focused button whose animation was cut short shows its hot face at once.
    if (FStopAnimate && Focused() && CanMorphing()) {
        // The step is set to the end and the timer stopped before the repaint, so Paint finds no
        // transition and picks the hot face.
        FStopAnimate = false;
        Effects.MorphStep = TbsButtonEffects::MorphSteps;
        StopMorph();
        Repaint();
        return;
    }
    MorphTick(IsHot());
}

// Tells whether a press must be dropped: the button is disabled or hidden, or the mouse went down
// on it and the capture is now elsewhere. A press by the keyboard holds no capture and is not
// judged by it.
bool TbsSkinButton::PressLost() const
{
    // Handle() creates a missing window, so it is asked only once the handle is known to exist.
    return !Enabled() || !Showing() ||
           (FMouseDown && (!HandleAllocated() || GetCapture() != const_cast<TbsSkinButton*>(this)->Handle()));
}

void TbsSkinButton::ShowLayer()
{
    if (!FSD || FSD->Empty || !IsWindows2000OrLater())
        return;
    if (!(FSD->ShowButtonGlowFrames() || FAlwaysShowLayeredFrame))
        return;
    // The message that leads here was posted, so the skin may have changed in between; the entry
    // is read again before its glow fields are used.
    GetSkinData();
    if (FIndex == -1 || GlowLayerPictureIndex == -1)
        return;
    TBitmap* image = FSD->ActivePicture(GlowLayerPictureIndex);
    TBitmap* mask = FSD->ActivePicture(GlowLayerMaskPictureIndex);
    if (!image || !mask || image->Empty() || mask->Empty())
        return;
    auto* form = dynamic_cast<TForm*>(GetParentForm());
    // The layer has to be topmost over a form that stays on top, or it would be hidden behind that
    // form.
    FLayerManager->TopMostMode = form && form->FormStyle() == fsStayOnTop;
    const TPoint origin = ClientToScreen(TPoint{0, 0});
    // The glow reaches beyond the button, so its image starts up and to the left of it: a button
    // at 300 with an offset of 10 puts the layer at 290.
    const int x = origin.X - GlowLayerShowOffsetX, y = origin.Y - GlowLayerShowOffsetY;
    // The glow grows by as much as the button does. With a skin 50 wide, a button of 120 and a
    // glow image of 70, the layer becomes 70 + 70 = 140 wide.
    const int dW = Width() - GetRectWidth(SkinRect), dH = Height() - GetRectHeight(SkinRect);
    const int iw = image->Width(), ih = image->Height();
    if (ResizeMode == rmFixed) {
        FLayerManager->Show(x, y, image, mask, GlowLayerAlphaBlendValue);
    } else if (ResizeMode == rmAcross && FUseSkinSize) {
        TBitmap img, msk;
        const TRect all = Rect(0, 0, iw, ih);
        ComposeHorzSkinImage(GlowLayerOffsetLeft, GlowLayerOffsetRight, &img, image, all, iw + dW, ih, true);
        ComposeHorzSkinImage(GlowLayerOffsetLeft, GlowLayerOffsetRight, &msk, mask, Rect(0, 0, mask->Width(), mask->Height()),
                             iw + dW, ih, true);
        FLayerManager->Show(x, y, &img, &msk, GlowLayerAlphaBlendValue);
    } else if (ResizeMode == rmNinePart) {
        TBitmap img, msk;
        // A button smaller than its skin makes the growth negative, so each side is kept at 1 or
        // more.
        img.SetSize(std::max(iw + dW, 1), std::max(ih + dH, 1));
        msk.SetSize(img.Width(), img.Height());
        // The part between the offsets is the stretched middle: an image 70 wide with offsets of
        // 12 on both sides gives 12 to 58. The mask is composed with the same border, so it needs
        // the same layout as the image.
        const TRect border = Rect(GlowLayerOffsetLeft, GlowLayerOffsetTop, iw - GlowLayerOffsetRight, ih - GlowLayerOffsetBottom);
        ComposeStretchedSkinImage(&img, image, Rect(0, 0, iw, ih), border, true);
        ComposeStretchedSkinImage(&msk, mask, Rect(0, 0, mask->Width(), mask->Height()), border, true);
        FLayerManager->Show(x, y, &img, &msk, GlowLayerAlphaBlendValue);
    }
}

void TbsSkinButton::HideLayer()
{
    if (!FSD || FSD->Empty || !IsWindows2000OrLater())
        return;
    if (!(FSD->ShowButtonGlowFrames() || FAlwaysShowLayeredFrame) || GlowLayerPictureIndex == -1)
        return;
    // These are the modes for which ShowLayer shows a layer, so a mode added there has to be added
    // here too.
    if (ResizeMode == rmFixed || (ResizeMode == rmAcross && FUseSkinSize) || ResizeMode == rmNinePart)
        FLayerManager->Hide();
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinButton: down, groups and the click

void TbsSkinButton::SetDown(bool Value)
{
    SetDownFace(Value);
    Repaint();
    // Pressing one button raises its partners. Where all may be up the partners are left alone,
    // and a release changes nobody else.
    if (FGroupIndex > 0 && Value && !FAllowAllUp)
        ReleaseGroupButtons();
}

void TbsSkinButton::ReleaseGroupButtons()
{
    if (!Parent())
        return;
    // The partners are collected first, because SetDown repaints them and nothing should run while
    // the parent's list is being walked.
    std::vector<TbsSkinButton*> partners;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TbsSkinButton*>(Parent()->Controls(i)); b && b != this && b->FGroupIndex == FGroupIndex && b->FDown)
            partners.push_back(b);
    // Called with false, it does not reach the group step again, so the buttons cannot release one
    // another in circles.
    for (TbsSkinButton* b : partners)
        b->SetDown(false);
}

void TbsSkinButton::SetDefault(bool Value)
{
    FDefault = Value;
    // The form is made to announce its present active control again, which lets the buttons work
    // out anew in CMFocusChanged which of them is highlighted.
    if (HandleAllocated() && FCanFocused)
        if (TCustomForm* form = GetParentForm())
            form->Perform(CM_FOCUSCHANGED, 0, LPARAM(form->ActiveControl()));
}

void TbsSkinButton::ButtonClick()
{
    // Set before the click, so a click handler that changes the form's result has the last word.
    if (FCanFocused)
        if (TCustomForm* form = GetParentForm())
            form->SetModalResult(FModalResult);
    ClickThroughAction();
}

void TbsSkinButton::Click()
{
    // With an action attached this does nothing.
    if (!Action())
        TbsSkinCustomControl::Click();
}

void TbsSkinButton::ActionChange(TObject* Sender, bool CheckDefaults)
{
    TbsSkinCustomControl::ActionChange(Sender, CheckDefaults);
    if (TakeActionImage(Sender))
        Repaint();
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinButton: mouse

void TbsSkinButton::CMMouseEnter(TMessage& Message)
{
    // The inherited call can run handlers that free the button, so no member is touched afterwards
    // until the guard has been asked.
    TComponentGuard alive(this);
    TbsSkinCustomControl::CMMouseEnter(Message);
    if (!alive.Alive() || (ComponentState() & csDesigning))
        return;
    FMouseIn = true;
    // The argument says whether the face may change. A group button that is down keeps its pressed
    // face, and a focused button that is not pressed already looks hot.
    EnterFace(FGroupIndex != 0 ? !FDown : (FDown || !IsFocused()));
    // The glow is shown by a posted message, after the handling of the mouse has ended.
    if (HandleAllocated())
        PostMessage(Handle(), SKINMSG_SHOW_BUTTON_LAYER, 0, 0);
}

void TbsSkinButton::CMMouseLeave(TMessage& Message)
{
    TComponentGuard alive(this);
    TbsSkinCustomControl::CMMouseLeave(Message);
    if (!alive.Alive() || (ComponentState() & csDesigning))
        return;
    // The highlighted default button stays hot.
    if (!(FCanFocused && FDefault && FActive && !IsFocused()))
        FMouseIn = false;
    // The same test as on entering, so a face that did not change then does not change now either.
    LeaveFace(FGroupIndex != 0 ? !FDown : (FDown || !IsFocused()));
    if (HandleAllocated())
        PostMessage(Handle(), SKINMSG_HIDE_BUTTON_LAYER, 0, 0);
}

void TbsSkinButton::MouseMove(TShiftState Shift, int X, int Y)
{
    // Enter and leave follow the captured mouse by themselves: the window system reports them for the
    // control under the pointer also while the button holds the mouse.
    TbsSkinCustomControl::MouseMove(Shift, X, Y);
}

void TbsSkinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard alive(this);
    TbsSkinCustomControl::MouseDown(Button, Shift, X, Y);
    if (alive.Alive() && Button == mbLeft)
        PressByMouse();
}

void TbsSkinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The release can perform the click, whose handler may free, hide or rebuild the button. It
    // runs before the inherited MouseUp, which is then called only for a button still alive,
    // visible and with a window.
    TComponentGuard alive(this);
    if (Button == mbLeft)
        ReleaseByMouse();
    if (alive.Alive() && HandleAllocated() && Visible())
        TbsSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinButton: keys, focus and messages

void TbsSkinButton::WndProc(TMessage& Message)
{
    // A button that cannot take the focus takes no press either.
    if (FCanFocused && DropPressWithoutFocus(Message, [this] { ::SetFocus(Handle()); }))
        return;
    if (FCanFocused) {
        switch (Message.Msg) {
        case WM_KEYDOWN:
            // Space shows the button pressed and clicks when it is let go. In repeat mode each
            // key-down clicks as well, and a held key keeps sending them.
            if (Message.WParam == VK_SPACE && FSpaceSupport) {
                TComponentGuard alive(this);
                if (AnimationPossible())
                    StopAnimate();
                SetDown(true);
                if (FRepeatMode)
                    ButtonClick();
                if (!alive.Alive())
                    return;
            } else if (Message.WParam == VK_RETURN && FSpaceSupport) {
                // Return clicks on the key-down itself, without a pressed face. If the handler
                // freed the button, the inherited WndProc below must not be reached.
                TComponentGuard alive(this);
                ButtonClick();
                if (!alive.Alive())
                    return;
            }
            break;
        case WM_KEYUP:
            if (Message.WParam == VK_SPACE) {
                TComponentGuard alive(this);
                // Raised before the click, so the click handler finds the button up again.
                SetDown(false);
                ButtonClick();
                if (!alive.Alive())
                    return;
            }
            break;
        default: break;
        }
    }
    TbsSkinCustomControl::WndProc(Message);
}

void TbsSkinButton::WMSetFocus(TMessage& Message)
{
    TbsSkinCustomControl::WMSetFocus(Message);
    if (FCanFocused && !FDownState) {
        // The animation is started first, so the drawing that follows already sees it running and
        // holds the focused face back.
        if (AnimationPossible())
            StartAnimate(true);
        Redraw();
    }
}

void TbsSkinButton::WMKillFocus(TMessage& Message)
{
    StopRepeat();
    // A press by Space would otherwise stay, as its key-up now goes to another control. A button
    // with a group index keeps its state.
    if (FGroupIndex == 0)
        FDown = false;
    TbsSkinCustomControl::WMKillFocus(Message);
    if (FCanFocused && !FDownState) {
        if (AnimationPossible())
            StartAnimate(false);
        if (CanMorphing() && FIndex != -1)
            StartMorph();
        else
            Invalidate();
    }
}

void TbsSkinButton::CMFocusChanged(TMessage& Message)
{
    auto* sender = reinterpret_cast<TControl*>(Message.LParam);
    const bool senderIsButton = dynamic_cast<TbsSkinButton*>(sender) != nullptr;
    // When the focus goes to a skin button, that one is active; when it goes to any other control,
    // the default button is, and so gets the Return key in CMDialogKey.
    FActive = senderIsButton ? sender == this : FDefault;
    if (FCanFocused && FDefault) {
        // The default button borrows FMouseIn to look hot: it drops the highlight when another
        // skin button gets the focus and takes it when a different kind of control does.
        // CMMouseLeave leaves the flag set for the same reason.
        if (senderIsButton && sender != this && FMouseIn) {
            FMouseIn = false;
            Redraw();
        } else if (!senderIsButton && !FMouseIn) {
            FMouseIn = true;
            // Set to the last step, so the highlight appears finished and does not fade in.
            if (CanMorphing())
                Effects.MorphStep = TbsButtonEffects::MorphSteps;
            Redraw();
        }
    }
    TbsSkinCustomControl::CMFocusChanged(Message);
}

void TbsSkinButton::CreateWnd()
{
    TbsSkinCustomControl::CreateWnd();
    // Until the first focus change is announced, the default button is the one that answers
    // Return.
    FActive = FDefault;
}

void TbsSkinButton::CMDialogKey(TMessage& Message)
{
    const WORD key = WORD(Message.WParam);
    // FActive decides and not the focus, so the default button answers Return while an edit field,
    // say, has it. The result of 1 marks the key as used.
    if (key == VK_RETURN && FActive && Enabled()) {
        ButtonClick();
        Message.Result = 1;
        return;
    }
    // Escape counts only without Shift, Ctrl or Alt, and only for a button that can take the focus
    // at this moment.
    if (key == VK_ESCAPE && FCancel && FCanFocused && KeyDataToShiftState(Message.LParam) == 0 && CanFocus()) {
        ButtonClick();
        Message.Result = 1;
        return;
    }
    TbsSkinCustomControl::CMDialogKey(Message);
}

void TbsSkinButton::CMDialogChar(TMessage& Message)
{
    // A character that is not this button's accelerator goes on to the inherited handler, so other
    // controls can still claim it.
    if (!TakeAccelerator(Message, FCanFocused, [this] { ButtonClick(); }))
        TbsSkinCustomControl::CMDialogChar(Message);
}

void TbsSkinButton::CMEnabledChanged(TMessage& Message)
{
    TbsSkinCustomControl::CMEnabledChanged(Message);
    ResetOnEnabledChange();
}

void TbsSkinButton::CMTextChanged(TMessage& Message)
{
    TbsSkinCustomControl::CMTextChanged(Message);
    Repaint();
}

void TbsSkinButton::Dispatch(TMessage& Message)
{
    // A press ended by a modal loop or by hiding gives no click.
    if (DispatchPressMessage(Message, [this] { EndPress(); }))
        return;
    switch (Message.Msg) {
    // These two messages are posted by the button to itself and end here without reaching the
    // inherited Dispatch.
    case SKINMSG_SHOW_BUTTON_LAYER: ShowLayer(); return;
    case SKINMSG_HIDE_BUTTON_LAYER: HideLayer(); return;
    default: TbsSkinCustomControl::Dispatch(Message);
    }
}
