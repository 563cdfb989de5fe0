// TbsSkinCheckRadioBox: one control for the check box and the radio box: the checked state with its
// OnClick on every assignment, group unchecking, the grayed cycle, keys and focus, and the flat and
// non-flat looks.
#include <algorithm>

#include "bsReference.h"
#include "TextEngine.h"
#include "bsSkinCtrls.h"

// Paint uses this while the hot look fades in or out: it passes the finished normal and hot faces,
// and the progress value decides how they are mixed.
void DrawMorphedFaces(TCanvas* C, TBitmap* Normal, TBitmap* Hot, TbsMorphKind Kind, double Kf);

TbsSkinCheckRadioBox::TbsSkinCheckRadioBox(TComponent* AOwner) : TbsSkinCustomControl(AOwner)
{
    // OnClick comes from the state setters only.
    FControlStyle = (FControlStyle & ~csClickEvents) | csOpaque;
    FWidth = 150;
    FHeight = 25;
    FSkinDataName = "checkbox";
    // Focus is off at first. SetCanFocused later switches the tab stop together with the
    // permission to take focus, so the two stay in step.
    FTabStop = false;
}

// The morph timer's callback captures this, so the timer has to stop before the box is gone; a
// later tick would call MorphStep on freed memory.
TbsSkinCheckRadioBox::~TbsSkinCheckRadioBox() { Effects.MorphTimer.Stop(); }

// GetSkinData reads the entry through a static_cast, so an entry of another kind has to be refused
// here. A null entry is refused too, because dynamic_cast of null gives null.
bool TbsSkinCheckRadioBox::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    return dynamic_cast<TbsDataSkinCheckRadioControl*>(Entry) != nullptr;
}

// ---- state ----

void TbsSkinCheckRadioBox::SetChecked(bool Value)
{
    // There is no test for an equal value: assigning true twice repaints twice and reports twice.
    FChecked = Value;
    // False clears only the checked state. A box in cbGrayed that is assigned false stays cbGrayed
    // with FChecked false, while true replaces the grayed state with cbChecked.
    if (Value)
        FState = cbChecked;
    else if (FState == cbChecked)
        FState = cbUnchecked;
    Repaint();
    // UncheckGroup can run the partners' OnClick handlers, and one of them may destroy this box,
    // so nothing of this box is touched afterwards until the guard has been asked.
    TComponentGuard alive(this);
    if (Value && GroupIndex != 0)
        UncheckGroup();
    if (!alive.Alive())
        return;
    // A check box reports both directions, a radio box only when it becomes checked. When radio B
    // is clicked while A is checked, A goes off silently and the group gives one OnClick, from B.
    if (!FRadio || FChecked)
        OnClick(this);
}

// Partners are the checked siblings on the same parent with the same GroupIndex, check and radio
// boxes alike. They are switched off through SetChecked(false), which does not enter this method
// again, so unchecking cannot bounce between the boxes of a group.
void TbsSkinCheckRadioBox::UncheckGroup()
{
    if (!Parent())
        return;
    // The partners are gathered before any of them is switched off, because an OnClick handler may
    // add or remove children and so shift the indexes this loop walks over.
    std::vector<TbsSkinCheckRadioBox*> partners;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TbsSkinCheckRadioBox*>(Parent()->Controls(i));
            b && b != this && b->GroupIndex == GroupIndex && b->FChecked)
            partners.push_back(b);
    TComponentGuard alive(this);
    for (TbsSkinCheckRadioBox* b : partners) {
        TComponentGuard partner(b);
        b->SetChecked(false);
        if (!alive.Alive())
            return;
    }
}

// Keeps FChecked in line with the three-valued state: cbChecked gives true, cbUnchecked and
// cbGrayed give false. Unlike SetChecked it leaves the group partners as they are, and it calls
// OnClick for a radio box that goes off as well.
void TbsSkinCheckRadioBox::SetState(TCheckBoxState Value)
{
    FState = Value;
    FChecked = Value == cbChecked;
    Repaint();
    OnClick(this);
}

void TbsSkinCheckRadioBox::SetAllowGrayed(bool Value)
{
    FAllowGrayed = Value;
    Repaint();
}

void TbsSkinCheckRadioBox::SetRadio(bool Value)
{
    FRadio = Value;
    Repaint();
}

void TbsSkinCheckRadioBox::SetFlat(bool Value)
{
    FFlat = Value;
    Repaint();
}

void TbsSkinCheckRadioBox::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    // DrawFlat is the only painter that reads FWordWrap, so the non-flat look has nothing to
    // redraw.
    if (FFlat)
        Repaint();
}

void TbsSkinCheckRadioBox::SetImages(TCustomImageList* Value)
{
    SetReference(this, FImages, Value);
    Repaint();
}

void TbsSkinCheckRadioBox::SetImageIndex(int Value)
{
    // Stored without a range check; DrawFlat draws an image only for an index from 0 to Count() -
    // 1, so -1 or a number past the end simply shows no image.
    FImageIndex = Value;
    Repaint();
}

void TbsSkinCheckRadioBox::SetCanFocused(bool Value)
{
    FCanFocused = Value;
    SetTabStop(Value);
}

void TbsSkinCheckRadioBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}

// A check box toggles, a radio box can only be switched on, so activating a checked radio does
// nothing and gives no OnClick. From cbGrayed FChecked is false, so the next activation leads to
// cbChecked.
void TbsSkinCheckRadioBox::DoClick()
{
    if (!FRadio)
        SetChecked(!FChecked);
    else if (!FChecked)
        SetChecked(true);
}

bool TbsSkinCheckRadioBox::IsFocused() const { return FCanFocused && Focused(); }

bool TbsSkinCheckRadioBox::IsMorphing() const
{
    return !FFlat && Morphing && FSD && !FSD->Empty && FSD->EnableSkinEffects();
}

void TbsSkinCheckRadioBox::ActionChange(TObject* Sender, bool CheckDefaults)
{
    TbsSkinCustomControl::ActionChange(Sender, CheckDefaults);
    // With CheckDefaults set, the action's value is taken only while the box is unchecked, so a
    // box already checked keeps its state. The value goes through SetChecked, with its group
    // handling and OnClick.
    if (auto* a = dynamic_cast<TCustomAction*>(Sender))
        if (!CheckDefaults || !FChecked)
            SetChecked(a->Checked());
}

// ---- skin ----

void TbsSkinCheckRadioBox::GetSkinData()
{
    TbsSkinCustomControl::GetSkinData();
    // Without an entry the fields keep their former values, so painting code has to test FIndex
    // before it uses them.
    if (FIndex == -1)
        return;
    auto* e = static_cast<TbsDataSkinCheckRadioControl*>(Entry());
    FontName = e->FontName;
    FontStyle = e->FontStyle;
    FontHeight = e->FontHeight;
    FontColor = e->FontColor;
    ActiveFontColor = e->ActiveFontColor;
    FrameFontColor = e->FrameFontColor;
    UnEnabledFontColor = e->UnEnabledFontColor;
    // An empty rectangle in the entry means the skin has no separate picture for that state, so
    // the normal one stands in. The grayed rectangles get no such substitute: DrawCheckImage needs
    // to see them empty to choose the lightened checked image.
    ActiveSkinRect = RectIsEmpty(e->ActiveSkinRect) ? SkinRect : e->ActiveSkinRect;
    CheckImageArea = e->CheckImageArea;
    TextArea = e->TextArea;
    CheckImageRect = e->CheckImageRect;
    UnCheckImageRect = e->UnCheckImageRect;
    ActiveCheckImageRect = RectIsEmpty(e->ActiveCheckImageRect) ? CheckImageRect : e->ActiveCheckImageRect;
    ActiveUnCheckImageRect = RectIsEmpty(e->ActiveUnCheckImageRect) ? UnCheckImageRect : e->ActiveUnCheckImageRect;
    UnEnabledCheckImageRect = RectIsEmpty(e->UnEnabledCheckImageRect) ? CheckImageRect : e->UnEnabledCheckImageRect;
    UnEnabledUnCheckImageRect = RectIsEmpty(e->UnEnabledUnCheckImageRect) ? UnCheckImageRect : e->UnEnabledUnCheckImageRect;
    GrayedCheckImageRect = e->GrayedCheckImageRect;
    ActiveGrayedCheckImageRect = e->ActiveGrayedCheckImageRect;
    Morphing = e->Morphing;
    MorphKind = e->MorphKind;
    // The flat look is drawn over the parent's background, so a mask or a morph read from the
    // entry must not take effect.
    if (FFlat) {
        Morphing = false;
        MaskPicture = nullptr;
    }
}

void TbsSkinCheckRadioBox::AdjustSkinSize(int& AWidth, int& AHeight)
{
    TbsSkinCustomControl::AdjustSkinSize(AWidth, AHeight);
    if (FFlat)
        return;
    // Only the width difference is passed on to the text. With a SkinRect 100 wide and a box 150
    // wide dW is 50, and a text area ending at 90 then ends at 140. A check image lying to the
    // right of the text moves by the same 50 to stay at that edge.
    const int dW = AWidth - GetRectWidth(SkinRect);
    NewTextArea = Rect(TextArea.Left, TextArea.Top, TextArea.Right + dW, TextArea.Bottom);
    TRect area = CheckImageArea;
    if (CheckImageArea.Right > TextArea.Right)
        OffsetRect(area, dW, 0);
    // The image is centred in its area with integer halves: an area from 0 to 20 and an image 13
    // wide give 0 + 10 - 6 = 4, so CIRect runs from 4 to 17. CreateFace and CreateStateFace read
    // CIRect and NewTextArea, so this method has to run before them.
    const int iw = GetRectWidth(CheckImageRect), ih = GetRectHeight(CheckImageRect);
    const int l = area.Left + GetRectWidth(area) / 2 - iw / 2, t = area.Top + GetRectHeight(area) / 2 - ih / 2;
    CIRect = Rect(l, t, l + iw, t + ih);
}

void TbsSkinCheckRadioBox::ChangeSkinData()
{
    if (FFlat) {
        GetSkinData();
        Repaint();
        return;
    }
    TbsSkinCustomControl::ChangeSkinData();
}

// The flat face contains a copy of the parent's background, which is out of date once the parent's
// look changes.
void TbsSkinCheckRadioBox::CheckParentBackground()
{
    if (FFlat)
        Repaint();
}

// ---- painting ----

void TbsSkinCheckRadioBox::DrawCheckImage(TCanvas* C, int X, int Y, bool AChecked, bool Hover)
{
    // The grayed state wins over AChecked, and a radio box is never shown grayed. AChecked comes
    // from the caller rather than from FChecked, so PaintSkinTo can draw either state without
    // changing the box.
    const bool grayed = FState == cbGrayed && !FRadio;
    auto grayedImage = [&](const TRect& base) {
        if (!RectIsEmpty(GrayedCheckImageRect)) {
            const TRect& r = (Hover && !RectIsEmpty(ActiveGrayedCheckImageRect)) ? ActiveGrayedCheckImageRect
                                                                                    : GrayedCheckImageRect;
            DrawPicturePartTransparent(C, X, Y, Picture, r);
            return;
        }
        // Without a grayed image the checked one is lightened halfway toward white.
        if (RectIsEmpty(base) || !Picture || base.Right > Picture->Width() || base.Bottom > Picture->Height() ||
            base.Left < 0 || base.Top < 0)
            return;
        // The image is lightened in a bitmap of its own, since the skin picture is shared with
        // other drawing and must stay unchanged.
        TBitmap part;
        part.SetSize(GetRectWidth(base), GetRectHeight(base));
        part.Canvas()->CopyRect(Rect(0, 0, part.Width(), part.Height()), Picture->Canvas(), base);
        std::unique_ptr<TbsEffectBmp> e(TbsEffectBmp::CreateFromhWnd(part.Handle()));
        if (!e)
            return;
        e->ChangeBrightness(0.5);
        e->Draw(part.Canvas()->Handle(), 0, 0);
        part.SetTransparent(true);
        part.SetTransparentMode(tmAuto);
        C->Draw(X, Y, &part);
    };
    if (Enabled() && Hover) {
        if (grayed)
            grayedImage(ActiveCheckImageRect);
        else
            DrawPicturePartTransparent(C, X, Y, Picture, AChecked ? ActiveCheckImageRect : ActiveUnCheckImageRect);
    } else if (Enabled()) {
        if (grayed)
            grayedImage(CheckImageRect);
        else
            DrawPicturePartTransparent(C, X, Y, Picture, AChecked ? CheckImageRect : UnCheckImageRect);
    } else {
        if (grayed)
            grayedImage(UnEnabledCheckImageRect);
        else
            DrawPicturePartTransparent(C, X, Y, Picture, AChecked ? UnEnabledCheckImageRect : UnEnabledUnCheckImageRect);
    }
}

void TbsSkinCheckRadioBox::DrawDefaultSquare(TCanvas* C, int m, bool AChecked, bool Hover, bool WithMarks)
{
    // The square is 14 pixels each way, centred on m: a box 25 high has m = 12 and the square runs
    // from 5 to 19. Frame3D shrinks sq by the frame it draws, so the fill below stays inside it.
    TRect sq = Rect(3, m - 7, 17, m + 7);
    const TColor frame = Hover ? TColor(RGB(59, 107, 183)) : clBtnShadow;
    Frame3D(C, sq, frame, frame, 1);
    if (WithMarks) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clWindow);
        C->FillRect(sq);
    }
    const TColor mark = Enabled() ? clBlack : clBtnShadow;
    if (WithMarks && FState == cbGrayed && !FRadio)
        DrawCheckMark(C, 7, m - 4, clGrayText);
    else if (AChecked && FRadio)
        DrawRadioMark(C, 7, m - 3, mark);
    else if (AChecked)
        DrawCheckMark(C, 7, m - 4, mark);
}

void TbsSkinCheckRadioBox::DrawFlat(TBitmap* B, bool AChecked, bool WithFocus, bool WithHover)
{
    TCanvas* c = B->Canvas();
    // The background goes in first, because text, image and check mark are drawn over it with a
    // clear brush or transparently.
    PaintParentBackground(this, c);
    const int m = Height() / 2;
    const bool skinned = FIndex != -1;
    const bool hover = WithHover && FMouseIn;
    // Font and caption colour.
    if (skinned) {
        ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
        c->Font()->SetColor(!UseSkinFontColor ? FDefaultFont->Color() : Enabled() ? FrameFontColor : UnEnabledFontColor);
    } else {
        c->Font()->Assign(FDefaultFont);
        c->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
        if (!Enabled())
            c->Font()->SetColor(clBtnShadow);
    }
    c->Brush()->SetStyle(bsClear);
    // The caption starts just after the mark. A skin image 13 wide drawn at 3 ends at 16 and the
    // text starts at 20; the built-in square ends at 17 and the text starts at 22.
    const int textX = skinned ? GetRectWidth(CheckImageRect) + 7 : 22;
    const int imageGap = skinned ? 8 : 5;
    const bool image = FImages && FImageIndex >= 0 && FImageIndex < FImages->Count();
    const std::string text = Caption();
    TRect tr;
    if (FWordWrap) {
        tr = Rect(textX + (image ? FImages->Width() : 0), 0, Width(), Height());
        DrawText(c->Handle(), text, -1, &tr, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
        // Centres the wrapped block and keeps its first line visible. At a height of 40 a block of
        // 30 starts at 20 - 15 = 5; a block of 60 would start at -10 and is held at 0.
        OffsetRect(tr, 0, std::max(0, m - tr.Height() / 2) - tr.Top);
    } else {
        tr = Rect(0, 0, 0, 0);
        DrawText(c->Handle(), text, -1, &tr, DT_CALCRECT);
        OffsetRect(tr, textX - tr.Left, m - tr.Height() / 2 - tr.Top);
    }
    tr.Right = std::min(tr.Right, Width() - 2);
    // The position is taken before the text is shifted, so the image gets the place where the text
    // would have started. Without a skin a 16 pixel image stands at 22 and the caption moves to 22
    // + 16 + 5 = 43.
    TPoint imagePos{tr.Left, image ? m - FImages->Height() / 2 : 0};
    if (image && !FWordWrap)
        OffsetRect(tr, FImages->Width() + imageGap, 0);
    if (image)
        FImages->Draw(c, imagePos.X, imagePos.Y, FImageIndex, Enabled());
    if (FWordWrap)
        DrawText(c->Handle(), text, -1, &tr, DT_EXPANDTABS | DT_WORDBREAK);
    else
        DrawLeftText(c, text, tr);
    if (skinned)
        DrawCheckImage(c, 3, m - GetRectHeight(CheckImageRect) / 2, AChecked, hover);
    else
        DrawDefaultSquare(c, m, AChecked, hover, WithHover);
    if (WithFocus && IsFocused()) {
        // A box with an image and no caption gets the focus frame around the image, since a frame
        // around empty text would be a mere sliver.
        TRect f = text.empty() && image
                      ? Rect(imagePos.X - 1, imagePos.Y - 1, imagePos.X + FImages->Width() + 1,
                             imagePos.Y + FImages->Height() + 1)
                      : Rect(tr.Left - 2, tr.Top - 1, tr.Right + 3, tr.Bottom + 1);
        DrawDottedFocusRect(c, f);
    }
}

void TbsSkinCheckRadioBox::CreateFace(TBitmap* B, const TRect& R, bool Active)
{
    ComposeControlImage(B, Picture, R);
    TCanvas* c = B->Canvas();
    DrawCheckImage(c, CIRect.Left, CIRect.Top + GetRectHeight(CIRect) / 2 - GetRectHeight(CheckImageRect) / 2, FChecked,
                   Active);
    ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
    c->Font()->SetColor(!Enabled() ? UnEnabledFontColor : Active ? ActiveFontColor : FontColor);
    c->Brush()->SetStyle(bsClear);
    DrawLeftText(c, Caption(), NewTextArea);
}

// Builds the face for PaintSkinTo: the check state is the caller's, the hot look is left out and
// the caption takes the normal font colour, so the result does not depend on the mouse or the
// focus.
void TbsSkinCheckRadioBox::CreateStateFace(TBitmap* B, const TRect& R, bool AChecked)
{
    ComposeControlImage(B, Picture, R);
    TCanvas* c = B->Canvas();
    DrawCheckImage(c, CIRect.Left, CIRect.Top + GetRectHeight(CIRect) / 2 - GetRectHeight(CheckImageRect) / 2, AChecked,
                   false);
    ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
    c->Font()->SetColor(FontColor);
    c->Brush()->SetStyle(bsClear);
    DrawLeftText(c, Caption(), NewTextArea);
}

void TbsSkinCheckRadioBox::CreateControlDefaultImage(TBitmap* B)
{
    TbsSkinCustomControl::CreateControlDefaultImage(B);
    TCanvas* c = B->Canvas();
    if ((IsFocused() || FMouseIn)) {
        TRect r = Rect(0, 0, B->Width(), B->Height());
        Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
    }
    c->Font()->Assign(FDefaultFont);
    c->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    if (!Enabled())
        c->Font()->SetColor(clBtnShadow);
    c->Brush()->SetStyle(bsClear);
    DrawLeftText(c, Caption(), Rect(19, 0, Width(), Height()));
    DrawDefaultSquare(c, Height() / 2, FChecked, FMouseIn, true);
}

void TbsSkinCheckRadioBox::Paint()
{
    if (Width() <= 0 || Height() <= 0)
        return;
    // The entry is read again at each paint, so the FIndex tests and rectangles below match the
    // skin as it is now.
    GetSkinData();
    if (Width() > MaxSkinFaceSide || Height() > MaxSkinFaceSide) {
        PaintBuiltInDirect();
        return;
    }
    // The flat branch comes before the test for a missing entry because DrawFlat handles both
    // cases itself.
    if (FFlat) {
        TBitmap b;
        b.SetSize(Width(), Height());
        DrawFlat(&b, FChecked, true, true);
        Canvas()->Draw(0, 0, &b);
        return;
    }
    if (FIndex == -1) {
        PaintFace();
        return;
    }
    // The size is passed in copies and the adjusted values are dropped: the call is made for
    // NewTextArea and CIRect, and painting must not resize the box.
    int w = Width(), h = Height();
    AdjustSkinSize(w, h);
    const bool hot = FMouseIn || IsFocused();
    if (IsMorphing() && Effects.Morphing()) {
        TBitmap normal, active;
        normal.SetSize(Width(), Height());
        active.SetSize(Width(), Height());
        CreateFace(&normal, SkinRect, false);
        CreateFace(&active, ActiveSkinRect, true);
        DrawMorphedFaces(Canvas(), &normal, &active, MorphKind, Effects.MorphKf());
        return;
    }
    TBitmap b;
    b.SetSize(Width(), Height());
    CreateFace(&b, hot ? ActiveSkinRect : SkinRect, hot);
    Canvas()->Draw(0, 0, &b);
}

void TbsSkinCheckRadioBox::PaintSkinTo(TCanvas* C, int X, int Y, bool AChecked)
{
    GetSkinData();
    TBitmap b;
    // A box of zero size still gets a bitmap of at least one pixel each way.
    b.SetSize(std::max(Width(), 1), std::max(Height(), 1));
    if (FFlat) {
        DrawFlat(&b, AChecked, false, false);
    } else if (FIndex != -1) {
        int w = Width(), h = Height();
        AdjustSkinSize(w, h);
        CreateStateFace(&b, SkinRect, AChecked);
    } else
        return;
    C->Draw(X, Y, &b);
}

// ---- morphing ----

void TbsSkinCheckRadioBox::HotStateChanged()
{
    if (IsMorphing() && FIndex != -1) {
        // A running timer is left alone. When the mouse leaves halfway, the next tick sees the new
        // state and counts back from the step reached, so the look does not jump.
        if (!Effects.MorphTimer.Running())
            Effects.MorphTimer.Start(this, 20, [this] { MorphStep(); });
    } else
        Repaint();
}

void TbsSkinCheckRadioBox::MorphStep()
{
    const bool hot = FMouseIn || IsFocused();
    int& step = Effects.MorphStep;
    // The skin can go, or lose its effects, while the timer runs. The progress is then set to its
    // end value and the timer stops, instead of stepping towards a face that can no longer be
    // built.
    if (FIndex == -1 || !IsMorphing()) {
        Effects.SetMorphKf(hot);
        Effects.MorphTimer.Stop();
    } else if (hot && step < TbsButtonEffects::MorphSteps) {
        ++step;
        Repaint();
    } else if (!hot && step > 0) {
        --step;
        Repaint();
    } else {
        // The end of the range is reached: the value is set exactly to the hot or normal end, and
        // one last repaint shows the settled face.
        Effects.SetMorphKf(hot);
        Effects.MorphTimer.Stop();
        Repaint();
    }
}

// ---- mouse, keys and messages ----

void TbsSkinCheckRadioBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        FDown = true;
        // A press can arrive before any enter message. It proves that the mouse is inside, and
        // MouseUp needs FMouseIn to accept the click.
        if (!FMouseIn) {
            FMouseIn = true;
            HotStateChanged();
        }
    }
    TbsSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TbsSkinCheckRadioBox::MouseMove(TShiftState Shift, int X, int Y)
{
    // Enter and leave follow the captured mouse by themselves (the window system reports them for the
    // control under the pointer also while the box holds the mouse).
    TbsSkinCustomControl::MouseMove(Shift, X, Y);
}

void TbsSkinCheckRadioBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard alive(this);
    TbsSkinCustomControl::MouseUp(Button, Shift, X, Y);
    if (!alive.Alive() || Button != mbLeft)
        return;
    if (FMouseIn && FDown) {
        // Cleared before the click is carried out, because the OnClick handler may destroy the box
        // and no field may be written after it.
        FDown = false;
        // With grayed allowed the mouse goes from unchecked to grayed here, then through DoClick
        // to checked and back to unchecked. The space key and the accelerator call DoClick
        // directly and so go from unchecked to checked at once.
        if (!FRadio && FAllowGrayed && FState == cbUnchecked) {
            FState = cbGrayed;
            FChecked = false;
            Repaint();
            OnClick(this);
        } else
            DoClick();
        return;
    }
    FDown = false;
}

void TbsSkinCheckRadioBox::CMMouseEnter(TMessage& Message)
{
    TComponentGuard alive(this);
    TbsSkinCustomControl::CMMouseEnter(Message);
    if (!alive.Alive() || (ComponentState() & csDesigning))
        return;
    FMouseIn = true;
    HotStateChanged();
}

void TbsSkinCheckRadioBox::CMMouseLeave(TMessage& Message)
{
    TComponentGuard alive(this);
    TbsSkinCustomControl::CMMouseLeave(Message);
    if (!alive.Alive() || (ComponentState() & csDesigning))
        return;
    FMouseIn = false;
    HotStateChanged();
}

void TbsSkinCheckRadioBox::WndProc(TMessage& Message)
{
    if (FCanFocused && DropPressWithoutFocus(Message, [this] {
            if (CanFocus())
                SetFocus();
        }))
        return;
    // The click is tied to the release of the space bar, so the auto-repeat of a held key does not
    // toggle the box again and again. The message still goes on to the base class unless the
    // handler destroyed the box.
    if (FCanFocused && Message.Msg == WM_KEYUP && Message.WParam == VK_SPACE && Focused()) {
        TComponentGuard alive(this);
        DoClick();
        if (!alive.Alive())
            return;
    }
    TbsSkinCustomControl::WndProc(Message);
}

void TbsSkinCheckRadioBox::CMDialogChar(TMessage& Message)
{
    if (!TakeAccelerator(Message, FCanFocused, [this] { DoClick(); }))
        TbsSkinCustomControl::CMDialogChar(Message);
}

void TbsSkinCheckRadioBox::WMSetFocus(TMessage& Message)
{
    TbsSkinCustomControl::WMSetFocus(Message);
    // The flat look shows focus only as a dotted frame, so a redraw is enough. Otherwise focus
    // counts as hot, like the mouse, and the change may start the morph.
    if (FFlat)
        Invalidate();
    else
        HotStateChanged();
}

void TbsSkinCheckRadioBox::WMKillFocus(TMessage& Message)
{
    TbsSkinCustomControl::WMKillFocus(Message);
    if (FFlat)
        Invalidate();
    else
        HotStateChanged();
}

void TbsSkinCheckRadioBox::CMEnabledChanged(TMessage& Message)
{
    TbsSkinCustomControl::CMEnabledChanged(Message);
    if (IsMorphing()) {
        // The fade is dropped rather than played to its end, so the box shows its new enabled or
        // disabled look at once, with no press or hover left over.
        Effects.MorphTimer.Stop();
        Effects.MorphStep = 0;
    }
    FMouseIn = false;
    FDown = false;
    Repaint();
}

void TbsSkinCheckRadioBox::CMTextChanged(TMessage& Message)
{
    TbsSkinCustomControl::CMTextChanged(Message);
    Repaint();
}

void TbsSkinCheckRadioBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MOVE:
        TbsSkinCustomControl::Dispatch(Message);
        // After a move another part of the parent lies behind the flat box, so the copied
        // background has to be taken again.
        if (FFlat)
            Invalidate();
        return;
    case WM_ERASEBKGND:
        // The non-flat face covers the whole box, so it is painted straight into the erase DC and
        // no blank background flashes up. During WM_PAINT this is skipped, because the face is
        // drawn then anyway. Result 1 tells Windows that the erasing is done.
        if (!FFlat && !FromWMPaint && Message.WParam)
            PaintWindow(HDC(Message.WParam));
        Message.Result = 1;
        return;
    default: TbsSkinCustomControl::Dispatch(Message);
    }
}
