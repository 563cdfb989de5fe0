// Translucency and the layered border: the alpha setters, the tests that decide whether the layered
// border is in use, the bounds kept across a skin change, the frame repaint request, the z-order upkeep;
// the border component itself (prepared from the skin, never shown: layered windows are not available
// here); and the quick-button collection.
#include "bsSkinForm.h"

namespace {

bool Empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Alpha

void TbsSkinForm::SetAlphaBlend(bool Value)
{
    if (Value == FAlphaBlend)
        return;
    FAlphaBlend = Value;
    if (ComponentState() != 0 || !IsWindows2000OrLater() || !FForm->HandleAllocated())
        return;
    const HWND h = FForm->Handle();
    const intptr_t ex = GetWindowLongPtr(h, GWL_EXSTYLE);
    if (Value) {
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
    if (FAlphaBlend && ComponentState() == 0 && IsWindows2000OrLater() && FForm->HandleAllocated())
        SetWindowAlphaBlend(FForm->Handle(), Value);
}

// ---------------------------------------------------------------------------------------------------------
// The layered border's tests

bool TbsSkinForm::IsLayeredBordersActive() const
{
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
    return FRollUpState || (FWindowStateInit == wsMinimized && !FMinimizeDefault && !IsMainForm());
}

bool TbsSkinForm::FullBorderVisible() const
{
    return FBorderLayer->FVisible && FBorderLayer->FData && FBorderLayer->FData->FullBorder;
}

void TbsSkinForm::UpDateFormNC()
{
    if (IsLayeredBordersActive() && FullBorderVisible())
        FBorderLayer->UpdateBorder();
    else if (FForm->HandleAllocated())
        SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TbsSkinForm::RememberBounds()
{
    const TbsFormLayerBorder* b = FBorderLayer;
    if (FullBorderVisible()) {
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
        if (f->Visible() && !dynamic_cast<TbsFormLayerWindow*>(f) &&
            !(Application && static_cast<TCustomForm*>(Application->MainForm()) == f) && f->FormStyle() != fsStayOnTop &&
            f->FormStyle() != fsMDIChild)
            return true;
    }
    return false;
}

void TbsSkinForm::CheckAppLayeredBorders()
{
    if (!IsMainForm() || !FSD || !FSD->ShowLayeredBorders() || !IsLayeredBordersActive() || !HasOtherVisibleForms())
        return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (f != FForm && f->Visible() && !dynamic_cast<TbsFormLayerWindow*>(f) && f->FormStyle() != fsStayOnTop &&
            f->FormStyle() != fsMDIChild)
            f->Show();
    }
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
        if (f->Visible() && f->FormStyle() == fsStayOnTop && !dynamic_cast<TbsFormLayerWindow*>(f) &&
            f->HandleAllocated())
            SetForegroundWindow(f->Handle());
    }
}

// ---------------------------------------------------------------------------------------------------------
// TbsFormLayerBorder

TbsFormLayerBorder::TbsFormLayerBorder(TComponent* AOwner) : TComponent(AOwner), BSF(dynamic_cast<TbsSkinForm*>(AOwner))
{
}

void TbsFormLayerBorder::InitFrame(TbsSkinData* ASkinData, TCustomForm* AForm)
{
    FForm = AForm;
    FData = (ASkinData && !ASkinData->Empty && ASkinData->LayerFrame && ASkinData->LayerFrame->PictureIndex != -1)
                ? ASkinData->LayerFrame
                : nullptr;
    LeftSize = TopSize = RightSize = BottomSize = 0;
    if (!FData)
        return;
    CurrentAlpha = FData->AlphaBlendValue;
    CurrentInActiveAlpha = FData->InActiveAlphaBlendValue;
    if (!Empty(FData->BorderRect)) {
        LeftSize = FData->BorderRect.Left;
        TopSize = FData->BorderRect.Top;
        RightSize = FData->BorderRect.Right;
        BottomSize = FData->BorderRect.Bottom;
    }
    if (FData->FullBorder)
        MouseCaptureObject = -1;
}

// The border windows are layered windows, which this platform does not offer: showing leaves the border
// hidden (FVisible stays False) and the form keeps its own frame.
void TbsFormLayerBorder::ShowWithForm() {}
void TbsFormLayerBorder::ShowWithFormAnimation() {}
void TbsFormLayerBorder::UpdateBorder() {}
void TbsFormLayerBorder::SetBoundsWithForm() {}
void TbsFormLayerBorder::SetBoundsWithForm3(int, int, int, int) {}
void TbsFormLayerBorder::MoveWithForm2(int, int) {}

void TbsFormLayerBorder::CheckFormAlpha(int AFormAlpha, bool)
{
    if (!FData)
        return;
    CurrentAlpha = (FData->AlphaBlendValue * AFormAlpha + 127) / 255;
    CurrentInActiveAlpha = (FData->InActiveAlphaBlendValue * AFormAlpha + 127) / 255;
}

void TbsFormLayerBorder::SetActive(bool AValue, bool)
{
    FActive = AValue;
    if (!AValue)
        MouseCaptureObject = -1;
}

void TbsFormLayerBorder::Hide() { FVisible = false; }

// ---------------------------------------------------------------------------------------------------------
// Quick buttons

TbsQuickButtonItem::TbsQuickButtonItem(TCollection* Collection) : TCollectionItem(Collection) {}

void TbsQuickButtonItem::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TbsQuickButtonItem*>(Source)) {
        FImageIndex = s->FImageIndex;
        FHint = s->FHint;
        FEnabled = s->FEnabled;
        FVisible = s->FVisible;
        // The handler and the menu stay the target's own.
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TbsQuickButtonItem::SetImageIndex(int Value)
{
    FImageIndex = Value;
    Changed(false);
}

void TbsQuickButtonItem::SetEnabled(bool Value)
{
    FEnabled = Value;
    Changed(false);
}

void TbsQuickButtonItem::SetVisible(bool Value)
{
    FVisible = Value;
    Changed(false);
}

TbsQuickButtonItems::TbsQuickButtonItems(TbsSkinForm* AOwner)
    : TCollection(CollectionItemClass<TbsQuickButtonItem>(), AOwner), FSkinForm(AOwner)
{
}

void TbsQuickButtonItems::Update(TCollectionItem*)
{
    if (FSkinForm && !(FSkinForm->ComponentState() & (csLoading | csDesigning | csDestroying)))
        FSkinForm->UpDateFormNC();
}
