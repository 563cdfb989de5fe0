// TbsSkinSpeedButton: the windowless tool button: flat (transparent while idle) or opaque, images from its
// own list, its glyph or the parent tool bar's lists, groups, checked and repeat modes.
#include <algorithm>

#include "bsSkinCtrls.h"

// Draws and runs a windowless tool button, with a face built from its skin entry or, when there is
// none (FIndex is -1), from plain system colours. Each Paint reads the entry again and picks one
// face from the down, mouse, menu, transparent and enabled states. The face is composed in a
// bitmap and the text and image go on top, while an idle transparent button draws only its content
// straight over the parent. Mouse messages change FMouseIn and FDown, and for a flat button the
// opaque style too, so those three decide the next face. Pressing a button of a numbered group
// releases its siblings.
void DrawMorphedFaces(TCanvas* C, TBitmap* Normal, TBitmap* Hot, TbsMorphKind Kind, double Kf);
void DrawMarkerPart(TCanvas* C, const TRect& R, TBitmap* Picture, const TRect& Part, TColor Transparent);

TbsSkinSpeedButton::TbsSkinSpeedButton(TComponent* AOwner) : TbsButtonControl(AOwner, 0)
{
    // Clicks come from ButtonClick only.
    FControlStyle = csCaptureMouse | csOpaque | csDoubleClicks;
    FSkinDataName = "toolbutton";
    FWidth = 25;
    FHeight = 25;
}

// Null when the parent is some other kind of control, which DrawContent takes as "no tool bar
// lists".
TbsSkinToolBar* TbsSkinSpeedButton::ParentToolBar() const { return dynamic_cast<TbsSkinToolBar*>(Parent()); }

// ---- properties ----

void TbsSkinSpeedButton::SetTransparent(bool Value)
{
    if (Value)
        FControlStyle &= ~csOpaque;
    else
        FControlStyle |= csOpaque;
    if (!FStopDraw)
        Repaint();
}

// Changes the style with the repaint held back, for callers in the middle of a state change;
// SetDown, for one, repaints itself right after. FStopDraw goes back to false, not to its earlier
// value, so holds do not nest.
void TbsSkinSpeedButton::SetTransparentNoRepaint(bool Value)
{
    FStopDraw = true;
    SetTransparent(Value);
    FStopDraw = false;
}

// An unchanged value is not skipped: setting flat again makes a button transparent that had turned
// opaque for its down or mouse-over face.
void TbsSkinSpeedButton::SetFlat(bool Value)
{
    FFlat = Value;
    SetTransparent(Value);
    Repaint();
}

void TbsSkinSpeedButton::SetCheckedMode(bool Value)
{
    if (Value == FCheckedMode)
        return;
    FCheckedMode = Value;
    // Group -1 makes the button stand alone: being non-zero it keeps the down face after the mouse
    // leaves, and being below 1 it releases no siblings in SetDown. Leaving the mode resets only
    // this -1, so a group number set meanwhile survives.
    if (Value)
        FGroupIndex = -1;
    else if (FGroupIndex == -1)
        FGroupIndex = 0;
}

void TbsSkinSpeedButton::SetShowCaption(bool Value)
{
    if (Value == FShowCaption)
        return;
    FShowCaption = Value;
    // The width switches only when both widths are known; with either at zero the size stays and
    // just the content changes.
    if (FWidthWithCaption > 0 && FWidthWithoutCaption > 0)
        SetWidth(Value ? FWidthWithCaption : FWidthWithoutCaption);
    else
        Repaint();
}

void TbsSkinSpeedButton::Loaded()
{
    TbsGraphicSkinCustomControl::Loaded();
    // A pressed flat button shows its down face.
    if (FFlat && Transparent() && FDown)
        SetTransparentNoRepaint(false);
}

// ---- faces ----

void TbsSkinSpeedButton::GetSkinData()
{
    TbsGraphicSkinCustomControl::GetSkinData();
    if (FIndex == -1) {
        AnimateSkinRect = NullRect();
        return;
    }
    ReadButtonSkin(static_cast<TbsDataSkinButtonControl*>(Entry()), SkinRect);
    // A skin without a flat marker falls back to the normal one, so DrawMenuMarker can use the
    // flat rectangle without testing it.
    if (RectIsEmpty(MenuMarkerFlatRect))
        MenuMarkerFlatRect = MenuMarkerRect;
    // Morphing blends two complete faces, and a transparent button has no idle face to blend from.
    if (Transparent())
        Morphing = false;
    ShowAnimateFrame();
}

// The first image source that applies wins: the item picked in the images menu, then the parent
// tool bar's lists, then the button's own list, then the glyph. A non-empty glyph rules out both
// lists, and on a tool bar the own list is not consulted.
void TbsSkinSpeedButton::DrawContent(TCanvas* C, const TRect& R, bool ADown, bool AMouseIn, bool UseHotImages)
{
    // A clear brush keeps the text from painting a filled box over the face.
    C->Brush()->SetStyle(bsClear);
    const std::string caption = CaptionText();
    int index = -1;
    std::string itemCaption;
    if (FSkinImagesMenu && FUseImagesMenuImage && FSkinImagesMenu->PickedItem(index, itemCaption)) {
        DrawImageAndText(C, R, FMargin, FSpacing, FLayout, FUseImagesMenuCaption ? itemCaption : caption, index,
                         FSkinImagesMenu->ImagesMenuImages(), false, Enabled(), false, 0);
        return;
    }
    TbsSkinToolBar* bar = ParentToolBar();
    if (FGlyph->Empty() && bar) {
        TCustomImageList* list = bar->Images();
        bool enabled = Enabled();
        if (Enabled() || !bar->DisabledImages()) {
            if (UseHotImages && (AMouseIn || ADown) && bar->HotImages())
                list = bar->HotImages();
        } else {
            // The list already holds disabled pictures, so the image is passed as enabled and is
            // not treated as disabled a second time.
            list = bar->DisabledImages();
            enabled = true;
        }
        DrawImageAndText(C, R, FMargin, FSpacing, FLayout, caption, FImageIndex, list, false, enabled, false, 0);
        return;
    }
    // An index outside the list falls through to the glyph: with 3 images only 0 to 2 are taken.
    if (FGlyph->Empty() && FImageList && FImageIndex >= 0 && FImageIndex < FImageList->Count()) {
        DrawImageAndText(C, R, FMargin, FSpacing, FLayout, caption, FImageIndex, FImageList, false, Enabled(), false, 0);
        return;
    }
    DrawGlyphAndText(C, R, FMargin, FSpacing, FLayout, caption, FGlyph, FNumGlyphs, GetGlyphNum(ADown, AMouseIn),
                     false, false, 0);
}

void TbsSkinSpeedButton::DrawButtonText(TBitmap* B, const TRect& TextRect, bool ADown, bool AMouseIn)
{
    TCanvas* c = B->Canvas();
    ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
    // The colour is set after the font is applied, so that the state colour is the one that stays.
    c->Font()->SetColor(FaceFontColor(ADown, AMouseIn));
    bool drawDefault = true;
    OnPaint(this, c, TextRect, ADown, AMouseIn, drawDefault);
    if (drawDefault)
        DrawContent(c, TextRect, ADown, AMouseIn, true);
}

void TbsSkinSpeedButton::CreateStretchedButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn)
{
    if (ResizeMode == rmFixed)
        B->Canvas()->CopyRect(Rect(0, 0, B->Width(), B->Height()), Picture->Canvas(), R);
    else if (ResizeMode == rmAcross || ResizeMode == rmDown)
        ComposeStretchedSkinImage(B, Picture, R, ClRect, true);
    // The client area grows by as much as the face does, which keeps the margins. For a 30x20 part
    // with ClRect (4,4,26,16) and a 50x24 bitmap, the right edge is 26+50-30=46 and the bottom
    // 16+24-20=20, still 4 pixels from each border.
    const TRect text = Rect(ClRect.Left, ClRect.Top, ClRect.Right + B->Width() - GetRectWidth(R),
                            ClRect.Bottom + B->Height() - GetRectHeight(R));
    DrawButtonText(B, text, ADown, AMouseIn);
}

// The second path reads NewClRect, so AdjustSkinSize must have run for the current size; Paint
// does that before it builds any face.
void TbsSkinSpeedButton::CreateButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn)
{
    if (!FUseSkinSize && ResizeMode != rmNinePart) {
        CreateStretchedButtonImage(B, R, ADown, AMouseIn);
        return;
    }
    ComposeControlImage(B, Picture, R);
    DrawButtonText(B, NewClRect, ADown, AMouseIn);
}

void TbsSkinSpeedButton::CreateControlDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    TRect r = Rect(0, 0, B->Width(), B->Height());
    // The same test as in Paint: an ungrouped button looks pressed only while the mouse is over
    // it, whereas a grouped or checked one (any non-zero index) stays pressed wherever the mouse
    // is.
    const bool down = FDown && (FGroupIndex != 0 || FMouseIn);
    if (down)
        DrawDefaultPart(c, r, TbsPartLook::Pressed);
    else if (FMouseIn)
        DrawDefaultPart(c, r, TbsPartLook::Hot);
    else if ((ComponentState() & csDesigning) || !FFlat) {
        const TColor edge = DarkenColor(clBtnFace, 15);
        TRect inner = r;
        Frame3D(c, inner, edge, edge, 1);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(inner);
    } else if (!Transparent()) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(r);
    }
    UseDefaultFont(c);
    PaintContent(c, r, true);
}

// Draws on the control's own canvas without filling anything, so what the parent painted stays
// visible behind the content.
void TbsSkinSpeedButton::PaintTransparentContent(bool Skinned)
{
    TCanvas* c = Canvas();
    TRect r = Rect(0, 0, Width(), Height());
    if (Skinned) {
        ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
        TbsSkinColors* colors = FSD->SkinColors();
        // Disabled wins over everything; otherwise the skin's text colour applies only with
        // FUseSkinFontColor.
        c->Font()->SetColor(!Enabled() ? colors->cBtnShadow() : FUseSkinFontColor ? colors->cBtnText() : FDefaultFont->Color());
        r = NewClRect;
    } else
        UseDefaultFont(c);
    // FDown can still be set here, for an ungrouped button the mouse was dragged off, so hot
    // images are ruled out explicitly.
    PaintContent(c, r, false);
}

// The unskinned font: the default font in the skin's charset, greyed while disabled.
void TbsSkinSpeedButton::UseDefaultFont(TCanvas* c)
{
    c->Font()->Assign(FDefaultFont);
    // Must follow Assign, which would overwrite the charset.
    c->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    if (!Enabled())
        c->Font()->SetColor(clBtnShadow);
}

// OnPaint first; the glyph and caption unless it draws them itself.
void TbsSkinSpeedButton::PaintContent(TCanvas* c, const TRect& r, bool UseHotImages)
{
    bool drawDefault = true;
    OnPaint(this, c, r, FDown, FMouseIn, drawDefault);
    if (drawDefault)
        DrawContent(c, r, FDown, FMouseIn, UseHotImages);
}

void TbsSkinSpeedButton::PaintButtonFace(const TRect& R, bool ADown, bool AMouseIn)
{
    TBitmap b;
    b.SetSize(Width(), Height());
    CreateButtonImage(&b, R, ADown, AMouseIn);
    // Runs on the finished face, before the single Draw that puts it on screen.
    ShowParentThroughFace(this, &b);
    Canvas()->Draw(0, 0, &b);
}

void TbsSkinSpeedButton::Paint()
{
    if (Width() <= 0 || Height() <= 0)
        return;
    GetSkinData();
    const bool down = FDown && (FGroupIndex != 0 || FMouseIn);
    // Beyond this side length no face bitmap is made; the button is painted directly instead.
    if (Width() > MaxSkinFaceSide || Height() > MaxSkinFaceSide) {
        PaintBuiltInDirect();
        return;
    }
    if (FIndex == -1) {
        if (down || FMouseIn || !Transparent())
            PaintFace();
        else
            PaintTransparentContent(false);
        return;
    }
    // The geometry of the face for the current size (the windowless base keeps the last one computed).
    int w = Width(), h = Height();
    // w and h are working copies; the button itself is not resized here.
    AdjustSkinSize(w, h);
    // The order of these tests is the priority of the faces: a running morph, then down or menu
    // open, then hot, and only then the idle looks. A transparent button therefore still gets a
    // full face while hot or down.
    if (CanMorphing() && Effects.Morphing() && !Transparent()) {
        TBitmap normal, hot;
        normal.SetSize(Width(), Height());
        hot.SetSize(Width(), Height());
        CreateButtonImage(&normal, SkinRect, false, false);
        CreateButtonImage(&hot, ActiveSkinRect, false, true);
        ShowParentThroughFace(this, &normal);
        ShowParentThroughFace(this, &hot);
        DrawMorphedFaces(Canvas(), &normal, &hot, MorphKind, Effects.MorphKf());
    } else if (FMenuTracked || down)
        PaintButtonFace(DownSkinRect, true, true);
    else if (FMouseIn || (CanMorphing() && Effects.MorphStep == TbsButtonEffects::MorphSteps))
        PaintButtonFace(ActiveSkinRect, false, true);
    else if (Transparent())
        PaintTransparentContent(true);
    else if (!Enabled() && !RectIsEmpty(DisabledSkinRect))
        PaintButtonFace(DisabledSkinRect, false, false);
    else
        PaintButtonFace(SkinRect, false, false);
}

void TbsSkinSpeedButton::DrawMenuMarker(TCanvas* C, const TRect& R, bool AActive, bool ADown, bool AFlat)
{
    const TRect& part = ADown     ? MenuMarkerDownRect
                        : AActive ? MenuMarkerActiveRect
                        : AFlat   ? MenuMarkerFlatRect
                                  : MenuMarkerRect;
    DrawMarkerPart(C, R, Picture, part, MenuMarkerTransparentColor);
}

void TbsSkinSpeedButton::ChangeSkinData()
{
    // Both effects stop before the skin changes, since they run on the old skin's rectangles.
    StopAnimate();
    StopMorph();
    TbsGraphicSkinCustomControl::ChangeSkinData();
    // With the mouse already over the button the morph counts as finished, so the new skin shows
    // its hot face at once.
    if (CanMorphing() && FIndex != -1 && FMouseIn && !Transparent())
        Effects.MorphStep = TbsButtonEffects::MorphSteps;
}

// ---- effects ----

void TbsSkinSpeedButton::Redraw()
{
    if (!CanMorphing() || FIndex == -1 || Transparent() || FFlat)
        Repaint();
    else
        StartMorph();
}

void TbsSkinSpeedButton::StartAnimate(bool AInc)
{
    // A flat button has no frame animation.
    if (!FFlat)
        TbsButtonControl::StartAnimate(AInc);
}

bool TbsSkinSpeedButton::PressLost() const
{
    // Missing capture counts only while the mouse button is held; an unpressed button normally has
    // none.
    return !Enabled() || !Showing() || (FMouseDown && GetCaptureControl() != this);
}

void TbsSkinSpeedButton::PressEnded()
{
    // Releases only its own capture, never one another control has taken since.
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
}

// ---- down, groups and the click ----

void TbsSkinSpeedButton::SetDown(bool Value)
{
    SetDownFace(Value);
    // A flat button released with the mouse elsewhere goes back to transparent here; with the
    // mouse over it, MouseCrossed does so on leaving.
    if (!FMouseIn && FFlat && !Transparent() && !Value && !(ComponentState() & csDesigning))
        SetTransparentNoRepaint(true);
    Repaint();
    if (FGroupIndex > 0 && Value && !FAllowAllUp && Parent()) {
        // The partners are collected first, so the parent's list is not being walked while their
        // SetDown calls run. Those pass false and so cannot start another round of releases.
        std::vector<TbsSkinSpeedButton*> partners;
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TbsSkinSpeedButton*>(Parent()->Controls(i));
                b && b != this && b->FGroupIndex == FGroupIndex && b->FDown)
                partners.push_back(b);
        for (TbsSkinSpeedButton* b : partners)
            b->SetDown(false);
    }
}

void TbsSkinSpeedButton::ButtonClick() { ClickThroughAction(); }

// With an action linked the inherited click is skipped; ButtonClick goes through
// ClickThroughAction.
void TbsSkinSpeedButton::Click()
{
    if (!Action())
        TbsGraphicSkinCustomControl::Click();
}

void TbsSkinSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults)
{
    TbsGraphicSkinCustomControl::ActionChange(Sender, CheckDefaults);
    TakeActionImage(Sender);
}

// ---- mouse and messages ----

void TbsSkinSpeedButton::CMMouseEnter(TMessage& Message) { MouseCrossed(Message, true); }

void TbsSkinSpeedButton::CMMouseLeave(TMessage& Message) { MouseCrossed(Message, false); }

// A flat reacting button is opaque while the mouse is over it; the face follows the mouse unless
// disabled or designed (a down button of a group keeps its face on leaving).
void TbsSkinSpeedButton::MouseCrossed(TMessage& Message, bool Entered)
{
    const bool designing = (ComponentState() & csDesigning) != 0;
    if (FFlat && Reacting() && !designing)
        SetTransparentNoRepaint(!Entered);
    // The inherited handlers can run user code that frees or disables the button, so both are
    // tested before any member is touched again.
    TComponentGuard alive(this);
    if (Entered)
        TbsGraphicSkinCustomControl::CMMouseEnter(Message);
    else
        TbsGraphicSkinCustomControl::CMMouseLeave(Message);
    if (!alive.Alive() || !Enabled() || designing)
        return;
    FMouseIn = Entered;
    if (Entered)
        EnterFace(Reacting());
    else
        LeaveFace(FGroupIndex == 0 || !FDown);
}

void TbsSkinSpeedButton::MouseMove(TShiftState Shift, int X, int Y)
{
    // Enter and leave follow the captured mouse by themselves (the window system reports them while the
    // parent holds the mouse for the button).
    TbsGraphicSkinCustomControl::MouseMove(Shift, X, Y);
}

void TbsSkinSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard alive(this);
    TbsGraphicSkinCustomControl::MouseDown(Button, Shift, X, Y);
    if (alive.Alive() && Button == mbLeft && Enabled())
        PressByMouse();
}

// Unlike the press, the release does not ask for Enabled, so a button disabled while held still
// gets its press finished.
void TbsSkinSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard alive(this);
    TbsGraphicSkinCustomControl::MouseUp(Button, Shift, X, Y);
    if (alive.Alive() && Button == mbLeft)
        ReleaseByMouse();
}

void TbsSkinSpeedButton::CMEnabledChanged(TMessage& Message)
{
    TbsGraphicSkinCustomControl::CMEnabledChanged(Message);
    ResetOnEnabledChange();
}

void TbsSkinSpeedButton::CMVisibleChanged(TMessage& Message)
{
    TbsGraphicSkinCustomControl::CMVisibleChanged(Message);
    // A hidden button may not see the mouse release, so the press is ended here.
    if (!Visible())
        EndPress();
}

void TbsSkinSpeedButton::CMTextChanged(TMessage& Message)
{
    TbsGraphicSkinCustomControl::CMTextChanged(Message);
    Repaint();
}

void TbsSkinSpeedButton::CMDialogChar(TMessage& Message)
{
    // The parent must be showing as well, so a button on a hidden page does not answer its
    // accelerator.
    if (IsAccel(char32_t(Message.WParam), Caption()) && Enabled() && Visible() && Parent() && Parent()->Showing()) {
        ButtonClick();
        // Marks the key as handled. After the click only the message is used, not the button.
        Message.Result = 1;
        return;
    }
    TbsGraphicSkinCustomControl::CMDialogChar(Message);
}

void TbsSkinSpeedButton::Dispatch(TMessage& Message) { TbsGraphicSkinCustomControl::Dispatch(Message); }
