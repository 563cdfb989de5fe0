// The standard controls of the class library's "standard" page: TButton, TCustomLabel/TLabel and
// TCustomCheckBox/TCheckBox (the editors, the list box and the combo box follow in their own headers).
#pragma once

#include "Controls.h"
#include "Forms.h"

class TButtonControl : public TCustomControl {
    DECLARE_CLASS(TButtonControl, TCustomControl)
public:
    explicit TButtonControl(TComponent* AOwner);
};

class TButton : public TButtonControl {
    DECLARE_CLASS(TButton, TButtonControl)
public:
    explicit TButton(TComponent* AOwner);
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }
    // True while Enter clicks this button (the focused button, or the default one when no button is focused).
    bool IsActive() const { return FActive; }
    // Runs OnClick whatever Enabled says, and writes ModalResult to the form.
    void Click() override;
    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void CMDialogKey(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    void CMFocusChanged(TMessage& Message) override;
    void SetDown(bool v);

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
    bool FActive = false;
    bool FDown = false;
    bool FSpaceDown = false;
};

// ---- labels ----

// A windowless text: the size follows the text (AutoSize, measured through DoDrawText with DT_CALCRECT,
// never while loading), accelerators focus FocusControl, a disabled text is drawn twice (highlight one
// pixel down and right, then shadow).
class TCustomLabel : public TGraphicControl {
    DECLARE_CLASS(TCustomLabel, TGraphicControl)
public:
    explicit TCustomLabel(TComponent* AOwner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v);
    // A transparent label paints no background (and is not opaque for its parent).
    bool Transparent() const { return !(FControlStyle & csOpaque); }
    void SetTransparent(bool v);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* v);
    void SetAutoSize(bool v) override;

    // Draws (or with DT_CALCRECT measures) the caption into Rect with the canvas's font.
    virtual void DoDrawText(TRect& Rect, UINT Flags);
    // Fits the size to the text when AutoSize is on (not while loading); a right-aligned label keeps its
    // right edge.
    virtual void AdjustBounds();
    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void CMDialogChar(TMessage& Message) override;
    // The flags of the text's alignment and wrapping.
    UINT TextFlags() const;

private:
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
    bool FAdjusting = false;
};

class TLabel : public TCustomLabel {
    DECLARE_CLASS(TLabel, TCustomLabel)
public:
    using TCustomLabel::TCustomLabel;
};

// ---- check boxes ----

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A box and a caption. A click or Space toggles it (unchecked, then grayed with AllowGrayed, then checked);
// every change of State, by the user or by code, fires OnClick (not while loading).
class TCustomCheckBox : public TButtonControl {
    DECLARE_CLASS(TCustomCheckBox, TButtonControl)
public:
    explicit TCustomCheckBox(TComponent* AOwner);

    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState v);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool v) { FAllowGrayed = v; }
    // taRightJustify (the default) puts the caption at the right of the box.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    // The user's toggle: the next state in the cycle.
    virtual void Toggle();
    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void CMDialogChar(TMessage& Message) override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TAlignment FAlignment = taRightJustify;
    bool FPressed = false;
    bool FSpaceDown = false;
};

class TCheckBox : public TCustomCheckBox {
    DECLARE_CLASS(TCheckBox, TCustomCheckBox)
public:
    using TCustomCheckBox::TCustomCheckBox;
};

// Draws text with the control conventions of the standard controls: disabled text twice (highlight at
// +1,+1, then shadow), enabled text once in `color`. Returns DrawText's result.
int DrawControlText(HDC DC, const std::string& Text, TRect& Rect, UINT Flags, bool Enabled, TColor Color);
