// TbsSkinSpeedButton: the windowless tool button: flat (transparent while idle) or opaque, images from its
// own list, its glyph or the parent tool bar's lists, groups, checked and repeat modes.
#include <algorithm>

#include "bsSkinCtrls.h"

void DrawMorphedFaces(TCanvas* C, TBitmap* Normal, TBitmap* Hot, TbsMorphKind Kind, double Kf);
void DrawMarkerPart(TCanvas* C, const TRect& R, TBitmap* Picture, const TRect& Part, TColor Transparent);

TbsSkinSpeedButton::TbsSkinSpeedButton(TComponent* AOwner) : TbsGraphicSkinCustomControl(AOwner), FGlyph(new TBitmap)
{
    // Clicks come from ButtonClick only.
    FControlStyle = csCaptureMouse | csOpaque | csDoubleClicks;
    FSkinDataName = "toolbutton";
    FWidth = 25;
    FHeight = 25;
}

TbsSkinSpeedButton::~TbsSkinSpeedButton()
{
    Effects.MorphTimer.Stop();
    Effects.RepeatTimer.Stop();
    Effects.AnimateTimer.Stop();
    delete FGlyph;
}

bool TbsSkinSpeedButton::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    return dynamic_cast<TbsDataSkinButtonControl*>(Entry) != nullptr;
}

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

void TbsSkinSpeedButton::SetTransparentNoRepaint(bool Value)
{
    FStopDraw = true;
    SetTransparent(Value);
    FStopDraw = false;
}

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
    if (Value)
        FGroupIndex = -1;
    else if (FGroupIndex == -1)
        FGroupIndex = 0;
}

void TbsSkinSpeedButton::SetImageList(TCustomImageList* Value)
{
    if (FImageList && FImageList != Value)
        FImageList->RemoveFreeNotification(this);
    FImageList = Value;
    if (Value)
        Value->FreeNotification(this);
    Repaint();
}

void TbsSkinSpeedButton::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    Repaint();
}

void TbsSkinSpeedButton::SetShowCaption(bool Value)
{
    if (Value == FShowCaption)
        return;
    FShowCaption = Value;
    if (FWidthWithCaption > 0 && FWidthWithoutCaption > 0)
        SetWidth(Value ? FWidthWithCaption : FWidthWithoutCaption);
    else
        Repaint();
}

void TbsSkinSpeedButton::SetRepeatInterval(int Value)
{
    if (Value > 0)
        FRepeatInterval = Value;
}

void TbsSkinSpeedButton::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    Repaint();
}

void TbsSkinSpeedButton::SetNumGlyphs(int Value)
{
    if (Value < 1 || Value > 4)
        return;
    FNumGlyphs = Value;
    Repaint();
}

void TbsSkinSpeedButton::SetMargin(int Value)
{
    if (Value < -1 || Value == FMargin)
        return;
    FMargin = Value;
    Repaint();
}

void TbsSkinSpeedButton::SetSpacing(int Value)
{
    if (Value == FSpacing)
        return;
    FSpacing = Value;
    Repaint();
}

void TbsSkinSpeedButton::SetLayout(TbsButtonLayout Value)
{
    if (Value == FLayout)
        return;
    FLayout = Value;
    Repaint();
}

void TbsSkinSpeedButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsGraphicSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (FSkinImagesMenu && AComponent == FSkinImagesMenu->ImagesMenuComponent())
        FSkinImagesMenu = nullptr;
    if (AComponent == FImageList)
        FImageList = nullptr;
}

void TbsSkinSpeedButton::Loaded()
{
    TbsGraphicSkinCustomControl::Loaded();
    // A pressed flat button shows its down face.
    if (FFlat && Transparent() && FDown)
        SetTransparentNoRepaint(false);
}

bool TbsSkinSpeedButton::SkinEffectsEnabled() const { return FSD && !FSD->Empty && FSD->EnableSkinEffects(); }
bool TbsSkinSpeedButton::CanMorphing() const { return Morphing && SkinEffectsEnabled(); }
bool TbsSkinSpeedButton::AnimationPossible() const
{
    return FIndex != -1 && SkinEffectsEnabled() && AnimationUsable();
}

int TbsSkinSpeedButton::GetGlyphNum(bool ADown, bool AMouseIn) const
{
    if (ADown && AMouseIn && FNumGlyphs > 2)
        return 3;
    if (AMouseIn && FNumGlyphs > 3)
        return 4;
    if (!Enabled() && FNumGlyphs > 1)
        return 2;
    return 1;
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
    if (RectIsEmpty(MenuMarkerFlatRect))
        MenuMarkerFlatRect = MenuMarkerRect;
    if (Transparent())
        Morphing = false;
    if (SkinEffectsEnabled() && Effects.AnimateTimer.Running() && Effects.CurrentFrame >= 1 &&
        Effects.CurrentFrame <= FrameCount) {
        const TRect frame = GetAnimateFrameRect(Effects.CurrentFrame, SkinRect);
        if (Effects.AnimateInc)
            ActiveSkinRect = frame;
        else
            SkinRect = frame;
    }
}

void TbsSkinSpeedButton::AdjustSkinSize(int& AWidth, int& AHeight)
{
    if (FUseSkinSize || ResizeMode == 1) {
        TbsGraphicSkinCustomControl::AdjustSkinSize(AWidth, AHeight);
        return;
    }
    NewClRect = Rect(ClRect.Left, ClRect.Top, ClRect.Right + AWidth - GetRectWidth(SkinRect),
                     ClRect.Bottom + AHeight - GetRectHeight(SkinRect));
}

void TbsSkinSpeedButton::DrawContent(TCanvas* C, const TRect& R, bool ADown, bool AMouseIn, bool UseHotImages)
{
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
            list = bar->DisabledImages();
            enabled = true;
        }
        DrawImageAndText(C, R, FMargin, FSpacing, FLayout, caption, FImageIndex, list, false, enabled, false, 0);
        return;
    }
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
    TColor color;
    if (Enabled() && !FUseSkinFontColor)
        color = FDefaultFont->Color();
    else if (!Enabled())
        color = DisabledFontColor;
    else if (ADown && AMouseIn)
        color = DownFontColor;
    else if (AMouseIn)
        color = ActiveFontColor;
    else
        color = FontColor;
    c->Font()->SetColor(color);
    bool drawDefault = true;
    OnPaint(this, c, TextRect, ADown, AMouseIn, drawDefault);
    if (drawDefault)
        DrawContent(c, TextRect, ADown, AMouseIn, true);
}

void TbsSkinSpeedButton::CreateStretchedButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn)
{
    if (ResizeMode == 0)
        B->Canvas()->CopyRect(Rect(0, 0, B->Width(), B->Height()), Picture->Canvas(), R);
    else if (ResizeMode == 2 || ResizeMode == 3)
        ComposeStretchedSkinImage(B, Picture, R, ClRect, true);
    const TRect text = Rect(ClRect.Left, ClRect.Top, ClRect.Right + B->Width() - GetRectWidth(R),
                            ClRect.Bottom + B->Height() - GetRectHeight(R));
    DrawButtonText(B, text, ADown, AMouseIn);
}

void TbsSkinSpeedButton::CreateButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn)
{
    if (!FUseSkinSize && ResizeMode != 1) {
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
    c->Font()->Assign(FDefaultFont);
    c->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    if (!Enabled())
        c->Font()->SetColor(clBtnShadow);
    bool drawDefault = true;
    OnPaint(this, c, r, FDown, FMouseIn, drawDefault);
    if (drawDefault)
        DrawContent(c, r, FDown, FMouseIn, true);
}

void TbsSkinSpeedButton::PaintTransparentContent(bool Skinned)
{
    TCanvas* c = Canvas();
    TRect r = Rect(0, 0, Width(), Height());
    if (Skinned) {
        ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
        TbsSkinColors* colors = FSD->SkinColors();
        c->Font()->SetColor(!Enabled() ? colors->cBtnShadow() : FUseSkinFontColor ? colors->cBtnText() : FDefaultFont->Color());
        r = NewClRect;
    } else {
        c->Font()->Assign(FDefaultFont);
        c->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
        if (!Enabled())
            c->Font()->SetColor(clBtnShadow);
    }
    bool drawDefault = true;
    OnPaint(this, c, r, FDown, FMouseIn, drawDefault);
    if (drawDefault)
        DrawContent(c, r, FDown, FMouseIn, false);
}

void TbsSkinSpeedButton::PaintButtonFace(const TRect& R, bool ADown, bool AMouseIn)
{
    TBitmap b;
    b.SetSize(Width(), Height());
    CreateButtonImage(&b, R, ADown, AMouseIn);
    ShowParentThroughFace(this, &b);
    Canvas()->Draw(0, 0, &b);
}

void TbsSkinSpeedButton::Paint()
{
    if (Width() <= 0 || Height() <= 0)
        return;
    GetSkinData();
    const bool down = FDown && (FGroupIndex != 0 || FMouseIn);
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
    AdjustSkinSize(w, h);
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

void TbsSkinSpeedButton::RefreshButton()
{
    FMouseIn = false;
    FDown = false;
    if (CanMorphing())
        Effects.MorphStep = 0;
    if (SkinEffectsEnabled())
        StopAnimate();
    Repaint();
}

void TbsSkinSpeedButton::ChangeSkinData()
{
    StopAnimate();
    StopMorph();
    TbsGraphicSkinCustomControl::ChangeSkinData();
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

void TbsSkinSpeedButton::StartMorph()
{
    if (!Effects.MorphTimer.Running())
        Effects.MorphTimer.Start(this, 20, [this] { MorphTimerProc(); });
}

void TbsSkinSpeedButton::StopMorph() { Effects.MorphTimer.Stop(); }

void TbsSkinSpeedButton::MorphTimerProc()
{
    const bool hot = FMouseIn;
    int& step = Effects.MorphStep;
    if (FIndex == -1 || !CanMorphing()) {
        Effects.SetMorphKf(hot);
        StopMorph();
    } else if (hot && step < TbsButtonEffects::MorphSteps) {
        ++step;
        Repaint();
    } else if (!hot && step > 0) {
        --step;
        Repaint();
    } else {
        Effects.SetMorphKf(hot);
        StopMorph();
        Repaint();
    }
}

void TbsSkinSpeedButton::StartAnimate(bool AInc)
{
    if (FFlat)
        return;
    StopAnimate();
    if (!AnimationUsable())
        return;
    Effects.AnimateInc = AInc;
    Effects.CurrentFrame = AInc ? 1 : FrameCount;
    Effects.AnimateTimer.Start(this, UINT(AnimateInterval), [this] { AnimateTimerProc(); });
}

void TbsSkinSpeedButton::StopAnimate()
{
    Effects.CurrentFrame = 0;
    Effects.AnimateTimer.Stop();
}

void TbsSkinSpeedButton::AnimateTimerProc()
{
    int& frame = Effects.CurrentFrame;
    if (Effects.AnimateInc) {
        if (frame <= FrameCount) {
            ++frame;
            Repaint();
        }
        if (frame > FrameCount)
            StopAnimate();
    } else {
        if (frame >= 0) {
            --frame;
            Repaint();
        }
        if (frame <= 0)
            StopAnimate();
    }
}

void TbsSkinSpeedButton::StartRepeat()
{
    auto pressLost = [this] { return !Enabled() || !Showing() || (FMouseDown && GetCaptureControl() != this); };
    Effects.RepeatTimer.Start(this, 500, [this, pressLost] {
        if (pressLost()) {
            EndPress();
            return;
        }
        Effects.RepeatTimer.Start(this, UINT(FRepeatInterval), [this, pressLost] {
            if (pressLost()) {
                EndPress();
                return;
            }
            ButtonClick();
        });
    });
}

void TbsSkinSpeedButton::StopRepeat() { Effects.RepeatTimer.Stop(); }

void TbsSkinSpeedButton::EndPress()
{
    const bool held = FMouseDown || Effects.RepeatTimer.Running();
    StopRepeat();
    if (!held)
        return;
    FMouseDown = false;
    FStopMouseUp = false;
    if (FGroupIndex == 0)
        FDown = false;
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    Invalidate();
}

// ---- down, groups and the click ----

void TbsSkinSpeedButton::SetDown(bool Value)
{
    FDown = Value;
    if (CanMorphing()) {
        Effects.MorphStep = TbsButtonEffects::MorphSteps;
        if (!Value)
            StartMorph();
        else
            StopMorph();
    }
    if (!FMouseIn && FFlat && !Transparent() && !Value && !(ComponentState() & csDesigning))
        SetTransparentNoRepaint(true);
    Repaint();
    if (FGroupIndex > 0 && Value && !FAllowAllUp && Parent()) {
        std::vector<TbsSkinSpeedButton*> partners;
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TbsSkinSpeedButton*>(Parent()->Controls(i));
                b && b != this && b->FGroupIndex == FGroupIndex && b->FDown)
                partners.push_back(b);
        for (TbsSkinSpeedButton* b : partners)
            b->SetDown(false);
    }
}

void TbsSkinSpeedButton::ButtonClick()
{
    TBasicAction* action = Action();
    if (OnClick.Assigned() && action && !(action->OnExecute == OnClick)) {
        OnClick(this);
        return;
    }
    if (!(ComponentState() & csDesigning) && FActionLink && action) {
        FActionLink->Execute(this);
        return;
    }
    OnClick(this);
}

void TbsSkinSpeedButton::Click()
{
    if (!Action())
        TbsGraphicSkinCustomControl::Click();
}

void TbsSkinSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults)
{
    TbsGraphicSkinCustomControl::ActionChange(Sender, CheckDefaults);
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (!a || !a->ActionList() || !a->ActionList()->Images() || !FGlyph->Empty())
        return;
    TCustomImageList* images = a->ActionList()->Images();
    if (a->ImageIndex() >= 0 && a->ImageIndex() < images->Count()) {
        SetImageList(images);
        SetImageIndex(a->ImageIndex());
    }
}

// ---- mouse and messages ----

void TbsSkinSpeedButton::CMMouseEnter(TMessage& Message)
{
    const bool designing = (ComponentState() & csDesigning) != 0;
    if (FFlat && Reacting() && !designing)
        SetTransparentNoRepaint(false);
    TComponentGuard alive(this);
    TbsGraphicSkinCustomControl::CMMouseEnter(Message);
    if (!alive.Alive() || !Enabled() || designing)
        return;
    FMouseIn = true;
    if (Reacting()) {
        if (FDown) {
            if (CanMorphing())
                Effects.MorphStep = TbsButtonEffects::MorphSteps;
            Repaint();
        } else {
            if (AnimationPossible())
                StartAnimate(true);
            Redraw();
        }
    }
    if (FDown && FRepeatMode && FGroupIndex == 0)
        StartRepeat();
}

void TbsSkinSpeedButton::CMMouseLeave(TMessage& Message)
{
    const bool designing = (ComponentState() & csDesigning) != 0;
    if (FFlat && Reacting() && !designing)
        SetTransparentNoRepaint(true);
    TComponentGuard alive(this);
    TbsGraphicSkinCustomControl::CMMouseLeave(Message);
    if (!alive.Alive() || !Enabled() || designing)
        return;
    FMouseIn = false;
    if (FGroupIndex == 0 || !FDown) {
        if (AnimationPossible())
            StartAnimate(false);
        Redraw();
    }
    if (FDown && FRepeatMode && Effects.RepeatTimer.Running() && FGroupIndex == 0)
        StopRepeat();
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
    if (!alive.Alive() || Button != mbLeft || !Enabled())
        return;
    if (AnimationPossible())
        StopAnimate();
    FMouseDown = true;
    if (!FDown) {
        FMouseIn = true;
        SetDown(true);
        if (FCheckedMode) {
            FStopMouseUp = true;
            ButtonClick();
        } else if (FRepeatMode && FGroupIndex == 0)
            StartRepeat();
        else if (FGroupIndex != 0)
            ButtonClick();
        if (!alive.Alive())
            return;
        FAllowAllUpCheck = false;
    } else if (FGroupIndex != 0)
        FAllowAllUpCheck = true;
}

void TbsSkinSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard alive(this);
    TbsGraphicSkinCustomControl::MouseUp(Button, Shift, X, Y);
    if (!alive.Alive() || Button != mbLeft)
        return;
    const bool wasPress = FMouseDown;
    FMouseDown = false;
    const bool wasDown = FDown;
    if (FCheckedMode) {
        if (FStopMouseUp)
            FStopMouseUp = false;
        else if (wasPress) {
            SetDown(false);
            ButtonClick();
        }
    } else if (FGroupIndex == 0) {
        if (FMouseIn) {
            SetDown(false);
            StopRepeat();
            if (wasDown && wasPress)
                ButtonClick();
        } else {
            FDown = false;
            StopRepeat();
        }
    } else if (wasDown && FAllowAllUp && FAllowAllUpCheck && FMouseIn) {
        SetDown(false);
        ButtonClick();
    }
}

void TbsSkinSpeedButton::CMEnabledChanged(TMessage& Message)
{
    TbsGraphicSkinCustomControl::CMEnabledChanged(Message);
    if (CanMorphing()) {
        StopMorph();
        Effects.MorphStep = 0;
    }
    FMouseIn = false;
    EndPress();
    Repaint();
}

void TbsSkinSpeedButton::CMVisibleChanged(TMessage& Message)
{
    TbsGraphicSkinCustomControl::CMVisibleChanged(Message);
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
    if (IsAccel(char32_t(Message.WParam), Caption()) && Enabled() && Visible() && Parent() && Parent()->Showing()) {
        ButtonClick();
        Message.Result = 1;
        return;
    }
    TbsGraphicSkinCustomControl::CMDialogChar(Message);
}

void TbsSkinSpeedButton::Dispatch(TMessage& Message) { TbsGraphicSkinCustomControl::Dispatch(Message); }
