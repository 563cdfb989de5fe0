// TButton.
#include "StdCtrls.h"

#include "TextEngine.h"

// Implements a push button: mouse, Space, dialog keys and accelerators drive it, and it paints
// itself in full. Input handlers change the pressed look through SetDown, which requests a repaint
// only on a real change, and Paint reads the result later. Space, dialog keys and accelerators end
// in Click, which hands the modal result to the form. A second state, active, decides whether
// Enter clicks the button and whether it gets a dark frame; it is recomputed when the focus or the
// default flag changes.
TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {}

void TButtonControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // A nonzero result reports the erasing as done, so Paint has to fill the whole client area
    // itself.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(Message);
        if (Message.Msg == WM_KILLFOCUS)
            FocusLost();
        Invalidate();
        return;
    default: TCustomControl::Dispatch(Message);
    }
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    FControlStyle = csSetCaption | csDoubleClicks | csCaptureMouse | csClickEvents | csOpaque;
    FTabStop = true;
    FColor = clBtnFace;
    FParentColor = false;
    FWidth = 75;
    FHeight = 25;
}

void TButton::CreateParams(TCreateParams& Params)
{
    TButtonControl::CreateParams(Params);
    // Without this class style a quick second press arrives as an ordinary button-down, so it
    // presses the button again. The inherited call must come first, as it fills in the style.
    Params.WindowClass.style &= ~UINT(CS_DBLCLKS);
}

void TButton::SetDefault(bool v)
{
    if (v == FDefault)
        return;
    FDefault = v;
    TCustomForm* form = GetParentForm();
    TWinControl* focused = form ? form->ActiveControl() : nullptr;
    // A focused button takes the active state from the default one. With an edit focused, or
    // nothing (the cast of null gives null), the default button is active. CMFocusChanged applies
    // the same rule, so change both together.
    bool active = focused == this || (FDefault && !dynamic_cast<TButton*>(focused));
    if (active != FActive) {
        FActive = active;
        Invalidate();
    }
}

void TButton::Click()
{
    // Set before the inherited Click, so code that runs there can still replace the form's result.
    if (TCustomForm* form = GetParentForm(); form && FModalResult != mrNone)
        form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::SetDown(bool v)
{
    if (v == FDown)
        return;
    FDown = v;
    Invalidate();
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && Enabled()) {
        if (CanFocus() && !Focused())
            SetFocus();
        SetDown(true);
    }
    TButtonControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseMove(TShiftState Shift, int X, int Y)
{
    // While the press lasts, the button rises when the pointer leaves it and sinks again when it
    // returns.
    if (FControlState & csClicked)
        SetDown(ClientRect().Contains(TPoint{X, Y}));
    TButtonControl::MouseMove(Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft)
        SetDown(false);
    TButtonControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyDown(WORD& Key, TShiftState Shift)
{
    if (Key == VK_SPACE) {
        FSpaceDown = true;
        SetDown(true);
    }
    TButtonControl::KeyDown(Key, Shift);
}

void TButton::KeyUp(WORD& Key, TShiftState Shift)
{
    // A release counts only if the press was seen here, so Space held down while the focus arrives
    // clicks nothing. Both flags are reset before Click, whose handlers may run for long.
    if (Key == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        SetDown(false);
        Click();
    }
    TButtonControl::KeyUp(Key, Shift);
}

void TButton::CMDialogKey(TMessage& Message)
{
    const WORD key = WORD(Message.WParam);
    if (((key == VK_RETURN && FActive) || (key == VK_ESCAPE && FCancel)) &&
        !(KeyDataToShiftState(Message.LParam) & (ssAlt | ssCtrl)) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogKey(Message);
}

void TButton::CMDialogChar(TMessage& Message)
{
    if (IsAccel(char32_t(Message.WParam), Caption()) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(Message);
}

void TButton::CMFocusChanged(TMessage& Message)
{
    TControl* focused = reinterpret_cast<TControl*>(Message.LParam);
    bool active = focused == this || (FDefault && !dynamic_cast<TButton*>(focused));
    if (active != FActive) {
        FActive = active;
        Invalidate();
    }
    TButtonControl::CMFocusChanged(Message);
}

void TButton::Paint()
{
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    FillColor(dc, r, FColor);
    if (FActive) {
        FrameRect(dc, &r, TOwnedGdiHandle(CreateSolidBrush(ColorToRGB(clWindowFrame))));
        // The edge, text and focus rectangle move inside the frame: an active 75 by 25 button
        // leaves 73 by 23.
        InflateRect(r, -1, -1);
    }
    TRect e = r;
    if (FDown) {
        FrameRect(dc, &e, TOwnedGdiHandle(CreateSolidBrush(ColorToRGB(clBtnShadow))));
    } else
        DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
    TRect text = r;
    if (FDown)
        OffsetRect(text, 1, 1);
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (Enabled()) {
        SetTextColor(dc, ColorToRGB(Font()->Color() == clWindowText ? clBtnText : Font()->Color()));
        DrawText(dc, Caption().c_str(), int(Caption().size()), &text, flags);
    } else {
        TRect t2 = text;
        // The highlight goes first so that the shadow text covers it where they overlap.
        OffsetRect(t2, 1, 1);
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        DrawText(dc, Caption().c_str(), int(Caption().size()), &t2, flags);
        SetTextColor(dc, ColorToRGB(clBtnShadow));
        DrawText(dc, Caption().c_str(), int(Caption().size()), &text, flags);
    }
    SelectObject(dc, oldFont);
    if (Focused()) {
        TRect f = r;
        InflateRect(f, -3, -3);
        ::DrawFocusRect(dc, &f);
    }
}

void TButton::FocusLost() { SetDown(false); }
