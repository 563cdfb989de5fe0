// Translucency and the layered border on the component's side: the alpha setters, the tests that decide
// whether the layered border is in use, the outer-frame bounds, the bounds kept across a skin change, the
// frame repaint request, the z-order upkeep; and the quick-button collection.
#include "bsSkinForm.h"

namespace {

// Not loading, streaming, designing or going away (the free-notification mark is no state of that kind).
bool Settled(const TComponent* C)
{
    return !(C->ComponentState() &
             (csLoading | csReading | csWriting | csDestroying | csDesigning | csUpdating | csFixups));
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Alpha

void TbsSkinForm::SetAlphaBlend(bool Value)
{
    if (Value == FAlphaBlend)
        return;
    // The value is stored before the guards below, so one set while loading, or before the window
    // handle exists, is kept even though no window is touched.
    FAlphaBlend = Value;
    if (!Settled(this) || !IsWindows2000OrLater() || !FForm->HandleAllocated())
        return;
    const HWND h = FForm->Handle();
    const intptr_t ex = GetWindowLongPtr(h, GWL_EXSTYLE);
    if (Value) {
        // The style bit has to be on the window first, because Windows accepts a layered alpha
        // only for a window that has WS_EX_LAYERED.
        if (!(ex & WS_EX_LAYERED))
            SetWindowLongPtr(h, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetWindowAlphaBlend(h, FAlphaBlendValue);
    } else if (ex & WS_EX_LAYERED)
        SetWindowLongPtr(h, GWL_EXSTYLE, ex & ~intptr_t(WS_EX_LAYERED));
}

void TbsSkinForm::SetAlphaBlendValue(uint8_t Value)
{
    if (Value == FAlphaBlendValue)
        return;
    FAlphaBlendValue = Value;
    // With blending off, the value just waits in the field; SetAlphaBlend(true) reads it from
    // there when it turns blending on.
    if (FAlphaBlend && Settled(this) && IsWindows2000OrLater() && FForm->HandleAllocated())
        SetWindowAlphaBlend(FForm->Handle(), Value);
}

// ---------------------------------------------------------------------------------------------------------
// The layered border's tests

bool TbsSkinForm::IsLayeredBordersActive() const
{
    // The null tests come first because the later terms dereference FSD and its LayerFrame. A
    // PictureIndex of -1 also turns the layered border off.
    return FSD && !FSD->Empty && FSD->ShowLayeredBorders() && FSD->LayerFrame && FSD->LayerFrame->PictureIndex != -1 &&
           FIsLayerEnabled && FSkinnableForm && !AlwaysDisableLayeredFrames && !PreviewMode &&
           FForm->BorderStyle() != bsNone && !IsMDIChild() && !FSmartEffectsShow;
}

bool TbsSkinForm::UseBorderFadeIn() const
{
    return FIsVistaOs && IsLayeredBordersActive() && !FAlphaBlend && !FAlphaBlendAnimation &&
           (!FSD || !FSD->AnimationForAllWindows());
}

bool TbsSkinForm::IsCollapsedWithFullBorder() const
{
    if (!FBorderLayer->FData || !FBorderLayer->FData->FullBorder)
        return false;
    // A rolled-up form counts at once. A minimized start counts only if FMinimizeDefault is off
    // and this is not the main form.
    return FRollUpState || (FWindowStateInit == wsMinimized && !FMinimizeDefault && !IsMainForm());
}

bool TbsSkinForm::FullBorderVisible() const
{
    return FBorderLayer->FVisible && FBorderLayer->FData && FBorderLayer->FData->FullBorder;
}

void TbsSkinForm::UpDateFormNC()
{
    // Exactly one path draws the frame: the border layer, or a WM_NCPAINT sent synchronously to
    // the form. Without a window handle the second path does nothing.
    if (IsLayeredBordersActive() && FullBorderVisible())
        FBorderLayer->UpdateBorder();
    else if (FForm->HandleAllocated())
        SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
}

// The border's sizing band lies outside the form: outer bounds are converted to the form's own.
static bool BorderSizesForm(const TbsSkinForm* Frame)
{
    const TbsFormLayerBorder* b = Frame->FBorderLayer;
    // An empty BorderRect without a full border adds no band, so the callers then pass their
    // bounds through unchanged.
    return Frame->IsLayeredBordersActive() && b->FVisible && b->FData &&
           !(RectIsEmpty(b->FData->BorderRect) && !b->FData->FullBorder);
}

void TbsSkinForm::Move(int AX, int AY)
{
    if (BorderSizesForm(this)) {
        AX += FBorderLayer->LeftSize;
        AY += FBorderLayer->TopSize;
    }
    // Only the position is shifted. Width and height are the form's current ones, which already
    // exclude the band, so subtracting it here would shrink the form at each move.
    SetFormBounds(AX, AY, FForm->Width(), FForm->Height());
}

void TbsSkinForm::SetBounds(int AX, int AY, int AWidth, int AHeight)
{
    // With band sizes left 8, top 30, right 8 and bottom 8, outer bounds 100, 100, 400 x 300 give
    // a form at 108, 130 of 384 x 262.
    if (BorderSizesForm(this)) {
        const TbsFormLayerBorder* b = FBorderLayer;
        AX += b->LeftSize;
        AY += b->TopSize;
        AWidth -= b->LeftSize + b->RightSize;
        AHeight -= b->TopSize + b->BottomSize;
    }
    SetFormBounds(AX, AY, AWidth, AHeight);
}

void TbsSkinForm::RememberBounds()
{
    const TbsFormLayerBorder* b = FBorderLayer;
    if (FullBorderVisible()) {
        // This reverses the conversion in SetBounds: a form at 108, 130 of 384 x 262 with bands 8,
        // 30, 8, 8 is stored as 100, 100, 400, 300.
        FOldFormBounds = TRect{FForm->Left() - b->LeftSize, FForm->Top() - b->TopSize,
                               FForm->Width() + b->LeftSize + b->RightSize, FForm->Height() + b->TopSize + b->BottomSize};
        FOldFullBorder = 1;
    } else {
        FOldFormBounds = TRect{FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height()};
        FOldFullBorder = 0;
    }
}

void TbsSkinForm::RestoreBoundsAfterBorderChange()
{
    // The snapshot holds left, top, width and height.
    const TRect& s = FOldFormBounds;
    const TbsFormLayerBorder* b = FBorderLayer;
    // The snapshot is taken as outer bounds whether or not the old border was full, so the outer
    // size stays the same and the form inside gives up the band. The sizes come from the border as
    // it is now, so the new border data must be in place before this call. Going from no full
    // border to none changes nothing.
    if (IsLayeredBordersActive() && FullBorderVisible() && FOldFullBorder != -1)
        SetFormBounds(s.Left + b->LeftSize, s.Top + b->TopSize, s.Right - b->LeftSize - b->RightSize,
                      s.Bottom - b->TopSize - b->BottomSize);
    else if (FOldFullBorder == 1)
        SetFormBounds(s.Left, s.Top, s.Right, FRollUpState ? GetMinHeight() : s.Bottom);
}

static bool HasOtherVisibleForms()
{
    if (!Screen)
        return false;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        // The main form is left out by comparison with Application->MainForm(), which suits the
        // caller, as it has already checked that it is the main form.
        if (f->Visible() && !dynamic_cast<TbsFormLayerWindow*>(f) &&
            !(Application && static_cast<TCustomForm*>(Application->MainForm()) == f) && f->FormStyle() != fsStayOnTop &&
            f->FormStyle() != fsMDIChild)
            return true;
    }
    return false;
}

void TbsSkinForm::CheckAppLayeredBorders()
{
    // HasOtherVisibleForms returns false when Screen is null, so the loop below can use Screen
    // untested.
    if (!IsMainForm() || !FSD || !FSD->ShowLayeredBorders() || !IsLayeredBordersActive() || !HasOtherVisibleForms())
        return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (f != FForm && f->Visible() && !dynamic_cast<TbsFormLayerWindow*>(f) && f->FormStyle() != fsStayOnTop &&
            f->FormStyle() != fsMDIChild)
            f->Show();
    }
    // The form shows itself last because Show also brings a form to the front; earlier in the
    // order, the other forms would end up above it.
    if (FForm->Visible())
        FForm->Show();
}

void TbsSkinForm::AppRestore(TObject*) { CheckAppLayeredBorders(); }

void TbsSkinForm::ActivateStayOnTopForms()
{
    if (!Screen)
        return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        // HandleAllocated is tested before Handle(), since asking a VCL form for its handle would
        // create the window.
        if (f->Visible() && f->FormStyle() == fsStayOnTop && !dynamic_cast<TbsFormLayerWindow*>(f) &&
            f->HandleAllocated())
            SetForegroundWindow(f->Handle());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Quick buttons

TbsQuickButtonItem::TbsQuickButtonItem(TCollection* Collection) : TbsButtonItem(Collection) {}

void TbsQuickButtonItem::Assign(TPersistent* Source)
{
    // The handler and the menu stay the target's own.
    if (auto* s = dynamic_cast<TbsQuickButtonItem*>(Source))
        AssignLooks(*s);
    else
        TCollectionItem::Assign(Source);
}

TbsQuickButtonItems::TbsQuickButtonItems(TbsSkinForm* AOwner)
    : TCollection(CollectionItemClass<TbsQuickButtonItem>(), AOwner), FSkinForm(AOwner)
{
}

TbsQuickButtonItem* TbsQuickButtonItems::Insert(int Index)
{
    BeginUpdate();
    // The cast holds because the constructor gives TCollection the item class TbsQuickButtonItem.
    // The update bracket delays the change notice until EndUpdate, when the item is fully built.
    auto* item = static_cast<TbsQuickButtonItem*>(TCollection::Insert(Index));
    EndUpdate();
    return item;
}

void TbsQuickButtonItems::Update(TCollectionItem*)
{
    // The item argument is ignored: a change to one button or to the whole collection repaints the
    // entire frame.
    if (FSkinForm && !(FSkinForm->ComponentState() & (csLoading | csDesigning | csDestroying)))
        FSkinForm->UpDateFormNC();
}
