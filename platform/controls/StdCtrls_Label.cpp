// TCustomLabel and TCustomCheckBox.
#include "StdCtrls.h"

#include "ScopeExit.h"
#include "TextEngine.h"

// Paints and sizes a text label and a check box, whose captions both go through DrawControlText;
// it embosses disabled text as a highlight copy one pixel down and right, overlaid by a
// shadow-coloured one. Label setters store the value, refit the bounds where the text's extent can
// change, and invalidate. Fitting and painting share DoDrawText, so a caption is measured with the
// flags it is drawn with. In the check box, mouse, space key and accelerator meet in Toggle and
// then SetState, which calls Click last because a handler may free the control.
int DrawControlText(HDC DC, const std::string& Text, TRect& Rect, UINT Flags, bool Enabled, TColor Color)
{
    const int oldMode = SetBkMode(DC, TRANSPARENT);
    int result = 0;
    // Measuring comes this way even for a disabled control: DT_CALCRECT draws nothing, and the
    // pixel taken by the highlight copy is not counted in the size.
    if (Enabled || (Flags & DT_CALCRECT)) {
        SetTextColor(DC, ColorToRGB(Color));
        result = DrawText(DC, Text, -1, &Rect, Flags);
    } else {
        TRect shifted = Rect;
        OffsetRect(shifted, 1, 1);
        SetTextColor(DC, ColorToRGB(clBtnHighlight));
        DrawText(DC, Text, -1, &shifted, Flags);
        SetTextColor(DC, ColorToRGB(clBtnShadow));
        result = DrawText(DC, Text, -1, &Rect, Flags);
    }
    SetBkMode(DC, oldMode);
    return result;
}

// ---- TCustomLabel ----

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FControlStyle |= csOpaque | csReplicatable;
    FWidth = 65;
    FHeight = 17;
    FAutoSize = true;
}

void TCustomLabel::SetAlignment(TAlignment v)
{
    if (v == FAlignment)
        return;
    FAlignment = v;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout v)
{
    if (v == FLayout)
        return;
    FLayout = v;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool v)
{
    if (v == FWordWrap)
        return;
    FWordWrap = v;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v)
{
    if (v == FShowAccelChar)
        return;
    FShowAccelChar = v;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool v)
{
    if (v == Transparent())
        return;
    // The setting is held, inverted, in the csOpaque style bit, so a transparent label is one
    // without that bit.
    if (v)
        FControlStyle &= ~csOpaque;
    else
        FControlStyle |= csOpaque;
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* v)
{
    if (v == FFocusControl)
        return;
    SetReference(this, FFocusControl, v);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // The focus control can be freed before the label; dropping the pointer here keeps
    // CMDialogChar from calling into a destroyed object.
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

void TCustomLabel::SetAutoSize(bool v)
{
    if (v == FAutoSize)
        return;
    FAutoSize = v;
    AdjustBounds();
}

// Builds the flags common to measuring and painting; callers add DT_CALCRECT themselves. Left
// alignment adds nothing because DT_LEFT is zero.
UINT TCustomLabel::TextFlags() const
{
    UINT flags = DT_EXPANDTABS;
    if (FWordWrap)
        flags |= DT_WORDBREAK;
    if (FAlignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (FAlignment == taCenter)
        flags |= DT_CENTER;
    return flags;
}

void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags)
{
    std::string text = Caption();
    // An empty caption, or a lone "&" taken as a prefix, has no visible character to measure. The
    // added space gives it the height of one line, and it is added for measuring alone.
    if ((Flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&")))
        text += ' ';
    if (!FShowAccelChar)
        Flags |= DT_NOPREFIX;
    Flags = DrawTextBiDiModeFlags(Flags);
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    DrawControlText(c->Handle(), text, Rect, Flags, Enabled(), Font()->Color());
}

void TCustomLabel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (!Transparent()) {
        c->Brush()->SetColor(FColor);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    c->Brush()->SetStyle(bsClear);
    const UINT flags = TextFlags();
    // DT_VCENTER and DT_BOTTOM work for single lines only, so the text is measured on a copy and
    // the rectangle moved. With a client height of 50 and text 20 high, the offset is 30 for
    // tlBottom and 15 for centring.
    if (FLayout != tlTop) {
        TRect calc = r;
        DoDrawText(calc, flags | DT_CALCRECT);
        const int offset = FLayout == tlBottom ? r.Height() - calc.Bottom : (r.Height() - calc.Bottom) / 2;
        OffsetRect(r, 0, offset);
    }
    DoDrawText(r, flags);
}

bool TCustomLabel::CanAutoSize(int& NewWidth, int& NewHeight)
{
    // During Loaded this records that plain auto-size was the first to ask and refuses the fit;
    // the one real measurement is made afterwards.
    if (FFitting != lfNone) {
        if (FFitting == lfWaiting)
            FFitting = lfSize;
        return false;
    }
    TRect r = Rect(0, 0, FWidth, FHeight);
    {
        TWindowDC dc(0);
        TControlCanvas* canvas = ControlCanvas();
        canvas->FreeHandle();
        canvas->SetHandle(dc);
        // Declared after dc, so it runs first on leaving the block: the canvas lets go of the
        // borrowed screen DC before that DC is released, also when drawing throws.
        TScopeExit detach([canvas] { canvas->SetHandle(0); });
        DoDrawText(r, TextFlags() | DT_CALCRECT);
    }
    NewWidth = r.Right;
    NewHeight = r.Bottom;
    return true;
}

void TCustomLabel::AdjustBounds()
{
    // FAdjusting stops a nested call made while SetBounds below is still running.
    if (!FAutoSize || (ComponentState() & csLoading) || FAdjusting)
        return;
    if (FFitting != lfNone) {
        if (FFitting == lfWaiting)
            FFitting = lfBounds;
        return;
    }
    int w = FWidth, h = FHeight;
    CanAutoSize(w, h);
    int left = FLeft;
    // Keeps the right edge in place: at left 10, a width going from 65 to 40 moves left to 35, and
    // the edge stays at 75.
    if (FAlignment == taRightJustify)
        left += FWidth - w;
    FAdjusting = true;
    TScopeExit adjusted([this] { FAdjusting = false; });
    SetBounds(left, FTop, w, h);
}

void TCustomLabel::Loaded()
{
    if (FWordWrap) {
        // A wrapped caption's size depends on the width it is measured in: every fit is made as asked.
        TGraphicControl::Loaded();
        AdjustBounds();
        return;
    }
    // The inherited steps fit the label to its caption as the parent's font reaches it and again as plain
    // auto-size; with the caption and the font final by then, the label measures once after them. The
    // first fit asked for decides how: from the parent's font, as AdjustBounds (a right-aligned label
    // keeps its right edge); from auto-size alone, at the same left, after which AdjustBounds changes
    // nothing.
    FFitting = lfWaiting;
    TFitting first;
    {
        TScopeExit fitted([this] { FFitting = lfNone; });
        TGraphicControl::Loaded();
        // Must be read inside the block, since the scope guard sets FFitting back to lfNone on
        // leaving it. If no fit was asked for, the value is still lfWaiting and AdjustBounds is
        // used below.
        first = FFitting;
    }
    if (first == lfSize)
        AdjustSize();
    else
        AdjustBounds();
}

void TCustomLabel::CMDialogChar(TMessage& Message)
{
    // A label hands its accelerator to FFocusControl. Result is set only when that control can
    // take the focus, so otherwise the character is not claimed here.
    if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(char32_t(Message.WParam), Caption()) &&
        FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        Message.Result = 1;
    }
}

void TCustomLabel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        Invalidate();
        AdjustBounds();
        return;
    default: TGraphicControl::Dispatch(Message);
    }
}

// ---- TCustomCheckBox ----

namespace {

// In pixels, and independent of the font. A caption to the right of the box starts 4 pixels after
// it, at 17.
constexpr int CheckBoxSize = 13;

}   // namespace

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
    // Assigned rather than combined, so style bits set by the base constructors do not carry over.
    FControlStyle = csSetCaption | csDoubleClicks | csCaptureMouse;
    FTabStop = true;
    FColor = clBtnFace;
    FWidth = 97;
    FHeight = 17;
}

void TCustomCheckBox::SetState(TCheckBoxState v)
{
    if (v == FState)
        return;
    FState = v;
    Invalidate();
    // A change made by code counts as a click as well, but a state set while the component is
    // loading must not fire the handler.
    if (!(ComponentState() & csLoading))
        Click();
}

void TCustomCheckBox::SetAlignment(TAlignment v)
{
    if (v == FAlignment)
        return;
    FAlignment = v;
    Invalidate();
}

// With FAllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it the gray step
// is skipped. A box that is already gray goes to checked either way.
void TCustomCheckBox::Toggle()
{
    switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbGrayed: SetState(cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    }
}

void TCustomCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && Enabled()) {
        if (CanFocus() && !Focused())
            SetFocus();
        FPressed = true;
        Invalidate();
    }
    TButtonControl::MouseDown(Button, Shift, X, Y);
}

void TCustomCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The toggle needs a press that began on this control and a release inside it; dragging off
    // before releasing cancels the click.
    if (Button == mbLeft && FPressed) {
        FPressed = false;
        Invalidate();
        TComponentGuard guard(this);
        if (ClientRect().Contains(TPoint{X, Y}))
            Toggle();
        if (!guard.Alive())
            return;
    }
    TButtonControl::MouseUp(Button, Shift, X, Y);
}

void TCustomCheckBox::KeyDown(WORD& Key, TShiftState Shift)
{
    if (Key == VK_SPACE)
        FSpaceDown = true;
    TButtonControl::KeyDown(Key, Shift);
}

void TCustomCheckBox::KeyUp(WORD& Key, TShiftState Shift)
{
    // FSpaceDown pairs the release with a press seen here, so a space pressed in another control
    // and released in this one does not toggle.
    if (Key == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        TComponentGuard guard(this);
        Toggle();
        if (!guard.Alive())
            return;
    }
    TButtonControl::KeyUp(Key, Shift);
}

void TCustomCheckBox::CMDialogChar(TMessage& Message)
{
    if (IsAccel(char32_t(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        Toggle();
        Message.Result = 1;
    }
}

void TCustomCheckBox::Paint()
{
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    FillColor(dc, r, FColor);
    // The box, vertically centred at the caption's side.
    const int top = (r.Height() - CheckBoxSize) / 2;
    // taRightJustify puts the caption to the right of the box. At the default size of 97 by 17,
    // top is 2 and left is 0, or 84 for the other alignments.
    const int left = FAlignment == taRightJustify ? 0 : r.Width() - CheckBoxSize;
    TRect box = Bounds(left, top, CheckBoxSize, CheckBoxSize);
    TRect inner = box;
    // BF_ADJUST shrinks inner to the area within the sunken edge, which the fill and the check
    // mark then use.
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const bool light = FPressed || !Enabled() || FState == cbGrayed;
    FillColor(dc, inner, light ? clBtnFace : clWindow);
    if (FState != cbUnchecked)
        DrawCheckMark(dc, inner, FState == cbGrayed || !Enabled() ? clBtnShadow : clWindowText);
    // The caption.
    TRect text = FAlignment == taRightJustify ? Rect(CheckBoxSize + 4, 0, r.Right, r.Bottom)
                                              : Rect(0, 0, r.Right - CheckBoxSize - 4, r.Bottom);
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    // DT_CALCRECT overwrites the rectangle it is given, so a copy is measured; its size is needed
    // for the focus frame.
    TRect calc = text;
    DrawText(dc, Caption(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    const UINT flags = DT_SINGLELINE | DT_VCENTER | (FAlignment == taRightJustify ? DT_LEFT : DT_RIGHT);
    DrawControlText(dc, Caption(), text, flags, Enabled(), Font()->Color());
    SelectObject(dc, oldFont);
    if (Focused() && !Caption().empty()) {
        const int h = calc.Height();
        // One pixel larger than the text on each side: with height 17 and text 13 high, it runs
        // from 1 to 16.
        TRect focus = Rect(0, (r.Height() - h) / 2 - 1, calc.Width() + 2, (r.Height() - h) / 2 + h + 1);
        OffsetRect(focus, FAlignment == taRightJustify ? text.Left - 1 : text.Right - calc.Width() - 1, 0);
        ::DrawFocusRect(dc, &focus);
    }
}

// Forgets a half-finished click or space press, so a release that arrives later does not toggle
// the box.
void TCustomCheckBox::FocusLost()
{
    FPressed = false;
    FSpaceDown = false;
}
