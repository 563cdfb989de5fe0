// TbsButtonControl: what the push button and the speed button share over their two control bases: the
// content properties, the press by the mouse, the click through an action, and the timer effects
// (normal-to-hot transition, frame animation, auto-repeat).
#include "bsReference.h"
#include "bsSkinCtrls.h"

// ---------------------------------------------------------------------------------------------------------
// Properties

template <class Base>
TbsButtonControl<Base>::TbsButtonControl(TComponent* AOwner, int AImageIndex)
    : Base(AOwner), FImageIndex(AImageIndex), FGlyph(new TBitmap)
{
}

template <class Base>
TbsButtonControl<Base>::~TbsButtonControl()
{
    // The timer callbacks capture this and read the fields below, so all three timers are stopped
    // while the object is still whole.
    Effects.MorphTimer.Stop();
    Effects.RepeatTimer.Stop();
    Effects.AnimateTimer.Stop();
    delete FGlyph;
}

template <class Base>
bool TbsButtonControl<Base>::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    // A null Entry is refused as well, because dynamic_cast of a null pointer gives null.
    return dynamic_cast<TbsDataSkinButtonControl*>(Entry) != nullptr;
}

template <class Base>
void TbsButtonControl<Base>::SetImageList(TCustomImageList* Value)
{
    SetReference(this, FImageList, Value);
    this->Repaint();
}

template <class Base>
void TbsButtonControl<Base>::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    this->Repaint();
}

template <class Base>
void TbsButtonControl<Base>::SetRepeatInterval(int Value)
{
    // Zero and negative values are dropped and the old interval stays. StartRepeat casts this
    // number to UINT, where a negative one would turn into a huge delay. A new value counts from
    // the next time the repeat phase starts; a repeat already ticking keeps its interval.
    if (Value > 0)
        FRepeatInterval = Value;
}

template <class Base>
void TbsButtonControl<Base>::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    this->Repaint();
}

template <class Base>
void TbsButtonControl<Base>::SetNumGlyphs(int Value)
{
    // GetGlyphNum hands out picture numbers 1 to 4, which is why the count is held to that range.
    if (Value < 1 || Value > 4)
        return;
    FNumGlyphs = Value;
    this->Repaint();
}

template <class Base>
void TbsButtonControl<Base>::SetMargin(int Value)
{
    if (Value < -1 || Value == FMargin)
        return;
    FMargin = Value;
    this->Repaint();
}

template <class Base>
void TbsButtonControl<Base>::SetSpacing(int Value)
{
    if (Value == FSpacing)
        return;
    FSpacing = Value;
    this->Repaint();
}

template <class Base>
void TbsButtonControl<Base>::SetLayout(TbsButtonLayout Value)
{
    if (Value == FLayout)
        return;
    FLayout = Value;
    this->Repaint();
}

template <class Base>
void TbsButtonControl<Base>::Notification(TComponent* AComponent, TOperation Operation)
{
    Base::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // This runs for each component being removed, so each stored reference is compared with it and
    // cleared on a match; otherwise the button would go on using a destroyed object. The menu is
    // matched through the component it reports.
    if (FSkinImagesMenu && AComponent == FSkinImagesMenu->ImagesMenuComponent())
        FSkinImagesMenu = nullptr;
    if (AComponent == FImageList)
        FImageList = nullptr;
}

template <class Base>
bool TbsButtonControl<Base>::SkinEffectsEnabled() const
{
    return this->FSD && !this->FSD->Empty && this->FSD->EnableSkinEffects();
}

template <class Base>
bool TbsButtonControl<Base>::CanMorphing() const
{
    return Morphing && SkinEffectsEnabled();
}

template <class Base>
bool TbsButtonControl<Base>::AnimationPossible() const
{
    return this->FIndex != -1 && SkinEffectsEnabled() && AnimationUsable();
}

// ---------------------------------------------------------------------------------------------------------
// Faces

template <class Base>
int TbsButtonControl<Base>::GetGlyphNum(bool ADown, bool AMouseIn) const
{
    // The result is one-based and falls back when the bitmap has too few pictures. With FNumGlyphs
    // 2, a pressed enabled button fails both tests above 2 and gets 1; with 3 it gets 3; with 4, a
    // hot unpressed one gets 4. The pressed and hot tests come before the disabled one, so they
    // win over it.
    if (ADown && AMouseIn && FNumGlyphs > 2)
        return 3;
    if (AMouseIn && FNumGlyphs > 3)
        return 4;
    if (!this->Enabled() && FNumGlyphs > 1)
        return 2;
    return 1;
}

template <class Base>
void TbsButtonControl<Base>::AdjustSkinSize(int& AWidth, int& AHeight)
{
    if (FUseSkinSize || this->ResizeMode == rmNinePart) {
        Base::AdjustSkinSize(AWidth, AHeight);
        return;
    }
    // The client area keeps its left and top and grows by the difference to the skin picture. With
    // a SkinRect 80 wide, a cl.Right of 75 and AWidth 100, the new right edge is 95.
    const TRect& cl = this->ClRect;
    this->NewClRect = Rect(cl.Left, cl.Top, cl.Right + AWidth - GetRectWidth(this->SkinRect),
                           cl.Bottom + AHeight - GetRectHeight(this->SkinRect));
}

template <class Base>
void TbsButtonControl<Base>::ShowAnimateFrame()
{
    // Frames run from 1 to FrameCount. The last tick of a run repaints with 0 or FrameCount + 1
    // while the timer still runs, and this range test then leaves the ordinary rectangles in
    // place.
    if (!SkinEffectsEnabled() || !Effects.AnimateTimer.Running() || Effects.CurrentFrame < 1 ||
        Effects.CurrentFrame > FrameCount)
        return;
    const TRect frame = GetAnimateFrameRect(Effects.CurrentFrame, this->SkinRect);
    if (Effects.AnimateInc)
        ActiveSkinRect = frame;
    else
        this->SkinRect = frame;
}

template <class Base>
TColor TbsButtonControl<Base>::FaceFontColor(bool ADown, bool AMouseIn) const
{
    // Only an enabled button can take the default font's colour; a disabled one gets
    // DisabledFontColor even with FUseSkinFontColor off.
    if (this->Enabled() && !FUseSkinFontColor)
        return this->FDefaultFont->Color();
    if (!this->Enabled())
        return DisabledFontColor;
    if (ADown && AMouseIn)
        return DownFontColor;
    if (AMouseIn)
        return ActiveFontColor;
    return FontColor;
}

// ---------------------------------------------------------------------------------------------------------
// The click and the action

template <class Base>
void TbsButtonControl<Base>::ClickThroughAction()
{
    TBasicAction* action = this->Action();
    // An OnClick that differs from the action's own OnExecute takes precedence, and the action is
    // then not executed. When the two are equal, the action link runs instead, except at design
    // time.
    if (this->OnClick.Assigned() && action && !(action->OnExecute == this->OnClick)) {
        this->OnClick(this);
        return;
    }
    if (!(this->ComponentState() & csDesigning) && this->FActionLink && action) {
        this->FActionLink->Execute(this);
        return;
    }
    this->OnClick(this);
}

template <class Base>
bool TbsButtonControl<Base>::TakeActionImage(TObject* Sender)
{
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    // A glyph the button already has wins over the action's image. Each false return leaves the
    // image list and index as they were.
    if (!a || !a->ActionList() || !a->ActionList()->Images() || !FGlyph->Empty())
        return false;
    TCustomImageList* images = a->ActionList()->Images();
    if (a->ImageIndex() < 0 || a->ImageIndex() >= images->Count())
        return false;
    SetImageList(images);
    SetImageIndex(a->ImageIndex());
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The mouse

template <class Base>
void TbsButtonControl<Base>::EnterFace(bool Shown)
{
    if (Shown) {
        // A pressed button that the mouse re-enters jumps straight to the full hot step, with no
        // transition and no frame animation.
        if (FDown) {
            if (CanMorphing())
                Effects.MorphStep = TbsButtonEffects::MorphSteps;
            this->Repaint();
        } else {
            if (AnimationPossible())
                StartAnimate(true);
            this->Redraw();
        }
    }
    // Coming back with the button still held starts the repeat afresh, including its initial
    // half-second delay.
    if (FDown && FRepeatMode && FGroupIndex == 0)
        StartRepeat();
}

template <class Base>
void TbsButtonControl<Base>::LeaveFace(bool Shown)
{
    if (Shown) {
        if (AnimationPossible())
            StartAnimate(false);
        this->Redraw();
    }
    // FDown stays set here, which is what lets EnterFace resume the repeat when the mouse returns.
    if (FDown && FRepeatMode && Effects.RepeatTimer.Running() && FGroupIndex == 0)
        StopRepeat();
}

template <class Base>
void TbsButtonControl<Base>::PressByMouse()
{
    if (AnimationPossible())
        StopAnimate();
    FMouseDown = true;
    if (FDown) {
        // The press began on a group button that was already down. Only such a press may let the
        // button up in ReleaseByMouse, and only if FAllowAllUp permits it.
        if (FGroupIndex != 0)
            FAllowAllUpCheck = true;
        return;
    }
    TComponentGuard alive(this);
    FMouseIn = true;
    SetDown(true);
    if (FCheckedMode) {
        // In checked mode the click comes on the press, and this flag makes the matching release
        // do nothing. The next press finds FDown set and returns early, so its release unchecks
        // the button and clicks.
        FStopMouseUp = true;
        ButtonClick();
    } else if (FRepeatMode && FGroupIndex == 0)
        StartRepeat();
    else if (FGroupIndex != 0)
        ButtonClick();
    // A click handler may free the button, so the field is written only if the guard still reports
    // it alive.
    if (alive.Alive())
        FAllowAllUpCheck = false;
}

template <class Base>
void TbsButtonControl<Base>::ReleaseByMouse()
{
    // Both states are saved before they change: SetDown(false) alters FDown, and the click needs
    // to know that the press was still in force. A press already cancelled by EndPress has
    // FMouseDown cleared, so its release doesn't click.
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
            // Releasing outside the button cancels the press without a click.
            FDown = false;
            StopRepeat();
        }
    } else if (wasDown && FAllowAllUp && FAllowAllUpCheck && FMouseIn) {
        SetDown(false);
        ButtonClick();
    }
}

template <class Base>
void TbsButtonControl<Base>::ResetOnEnabledChange()
{
    if (CanMorphing()) {
        StopMorph();
        Effects.MorphStep = 0;
    }
    FMouseIn = false;
    EndPress();
    this->Repaint();
}

// ---------------------------------------------------------------------------------------------------------
// Effects

template <class Base>
void TbsButtonControl<Base>::StartMorph()
{
    // A running transition isn't restarted, so repeated calls don't keep pushing back the next 20
    // ms tick.
    if (!Effects.MorphTimer.Running())
        Effects.MorphTimer.Start(this, 20, [this] { MorphTimerProc(); });
}

template <class Base>
void TbsButtonControl<Base>::StopMorph()
{
    Effects.MorphTimer.Stop();
}

template <class Base>
void TbsButtonControl<Base>::SetDownFace(bool Value)
{
    FDown = Value;
    if (!CanMorphing())
        return;
    // The pressed face counts as fully hot. On release the transition therefore starts from the
    // top step, and MorphTick can count it down if the button is no longer hot.
    Effects.MorphStep = TbsButtonEffects::MorphSteps;
    if (!Value)
        StartMorph();
    else
        StopMorph();
}

template <class Base>
void TbsButtonControl<Base>::RefreshButton()
{
    FMouseIn = false;
    FDown = false;
    if (CanMorphing())
        Effects.MorphStep = 0;
    if (SkinEffectsEnabled())
        StopAnimate();
    this->Repaint();
}

template <class Base>
void TbsButtonControl<Base>::MorphTick(bool Hot)
{
    // The step stays between 0 and MorphSteps and moves by one per tick, so a change of direction
    // midway continues from the current step. From 3 with Hot false it goes 2, 1, 0, and one
    // further tick stops the timer.
    int& step = Effects.MorphStep;
    if (this->FIndex == -1 || !CanMorphing()) {
        Effects.SetMorphKf(Hot);
        StopMorph();
    } else if (Hot && step < TbsButtonEffects::MorphSteps) {
        ++step;
        this->Repaint();
    } else if (!Hot && step > 0) {
        --step;
        this->Repaint();
    } else {
        Effects.SetMorphKf(Hot);
        StopMorph();
        this->Repaint();
    }
}

template <class Base>
void TbsButtonControl<Base>::StartAnimate(bool AInc)
{
    // Restarting always begins at an end of the range, frame 1 forwards or FrameCount backwards,
    // even if another run was halfway.
    StopAnimate();
    if (!AnimationUsable())
        return;
    Effects.AnimateInc = AInc;
    Effects.CurrentFrame = AInc ? 1 : FrameCount;
    Effects.AnimateTimer.Start(this, UINT(AnimateInterval), [this] { AnimateTimerProc(); });
}

template <class Base>
void TbsButtonControl<Base>::StopAnimate()
{
    Effects.CurrentFrame = 0;
    Effects.AnimateTimer.Stop();
}

template <class Base>
void TbsButtonControl<Base>::AnimateTimerProc()
{
    // With FrameCount 3, a forward run starts at 1 and ticks to 2, 3 and 4, stopping at 4; a
    // backward run starts at 3 and ticks to 2, 1 and 0. The repaint comes before the stop, and the
    // out-of-range value draws no frame.
    int& frame = Effects.CurrentFrame;
    if (Effects.AnimateInc) {
        if (frame <= FrameCount) {
            ++frame;
            this->Repaint();
        }
        if (frame > FrameCount)
            StopAnimate();
    } else {
        if (frame >= 0) {
            --frame;
            this->Repaint();
        }
        if (frame <= 0)
            StopAnimate();
    }
}

template <class Base>
void TbsButtonControl<Base>::StartRepeat()
{
    // The first click repeats after half a second, the next ones every RepeatInterval.
    Effects.RepeatTimer.Start(this, 500, [this] {
        // This first tick doesn't click; it only switches the same timer to the repeat interval.
        // With FRepeatInterval 100, the first timed click comes about 600 ms after the press.
        if (PressLost()) {
            EndPress();
            return;
        }
        Effects.RepeatTimer.Start(this, UINT(FRepeatInterval), [this] {
            if (PressLost()) {
                EndPress();
                return;
            }
            ButtonClick();
        });
    });
}

template <class Base>
void TbsButtonControl<Base>::StopRepeat()
{
    Effects.RepeatTimer.Stop();
}

template <class Base>
void TbsButtonControl<Base>::EndPress()
{
    // This must be read before StopRepeat, which would make the timer test false. If nothing was
    // held, PressEnded isn't called.
    const bool held = FMouseDown || Effects.RepeatTimer.Running();
    StopRepeat();
    if (!held)
        return;
    FMouseDown = false;
    FStopMouseUp = false;
    // For a grouped button FDown is the lasting selection, so it survives a cancelled press.
    if (FGroupIndex == 0)
        FDown = false;
    PressEnded();
    this->Invalidate();
}

// The method bodies live in this source file, so only the bases instantiated here will link; a
// further base needs its own line.
template class TbsButtonControl<TbsSkinCustomControl>;
template class TbsButtonControl<TbsGraphicSkinCustomControl>;
