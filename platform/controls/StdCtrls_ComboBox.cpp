// TCustomComboBox with its inner edit and its drop-down list.
#include "StdCtrls.h"

#include <algorithm>

#include "Clock.h"
#include "SysUtils.h"
#include "TextEngine.h"

// The edit of a csDropDown combo: the combo's keys go to the combo, typing is the combo's change.
class TComboEdit : public TCustomEdit {
    DECLARE_CLASS(TComboEdit, TCustomEdit)
public:
    TComboEdit(TComponent* AOwner, TCustomComboBox* Combo) : TCustomEdit(AOwner), FCombo(Combo)
    {
        SetBorderStyle(bsNone);
        FTabStop = false;
        FParentColor = false;
    }
    void Dispatch(TMessage& Message) override
    {
        switch (Message.Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // The combo is asked first, so F4, Up, Down and the open list's keys act on the items.
            // A key it declines goes on to the edit: with the list closed, Home and End move the
            // caret as usual.
            TShiftState shift = KeyDataToShiftState(Message.LParam);
            if (FCombo->HandleComboKey(WORD(Message.WParam), shift))
                return;
            break;
        }
        case WM_CHAR:
            if (FCombo->DroppedDown() && (Message.WParam == 13 || Message.WParam == 27))
                return;
            break;
        case WM_GETDLGCODE:
            TCustomEdit::Dispatch(Message);
            if (FCombo->DroppedDown())
                Message.Result |= DLGC_WANTALLKEYS;
            return;
        case WM_KILLFOCUS:
            TCustomEdit::Dispatch(Message);
            // In csDropDown the edit holds the focus, so its loss closes the list. A move to the
            // combo's own window is let through, because the combo's WM_SETFOCUS hands the focus
            // back to this edit.
            if (HWND(Message.WParam) != FCombo->Handle())
                FCombo->CloseList(false);
            return;
        default: break;
        }
        TCustomEdit::Dispatch(Message);
    }
    // Raised by the combo around its own SetText calls, which reach Change just as typing does.
    // Without it they would replace FItemIndex by a text search, which finds the first of two
    // equal items, and would fire the combo's change event.
    bool Quiet = false;

protected:
    void Change() override
    {
        TCustomEdit::Change();
        if (Quiet)
            return;
        FCombo->FText = Text();
        FCombo->FItemIndex = FCombo->FItems->IndexOf(Text());
        FCombo->Change();
    }

private:
    TCustomComboBox* FCombo;
};

// The drop-down list: a non-activating popup that holds the capture while it is open.
class TComboDropList : public TCustomListBox {
    DECLARE_CLASS(TComboDropList, TCustomListBox)
public:
    TComboDropList(TComponent* AOwner, TCustomComboBox* Combo) : TCustomListBox(AOwner), FCombo(Combo)
    {
        FControlStyle = csOpaque | csDoubleClicks;
        FVisible = false;
        FTabStop = false;
        SetBorderStyle(bsNone);
    }
    void Dispatch(TMessage& Message) override
    {
        switch (Message.Msg) {
        // Activation is refused so that the focus stays with the combo; losing it there would
        // close the list before the click could choose an item.
        case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
        case WM_MOUSEMOVE: {
            // The item under the pointer is the one Enter or a release takes.
            const int i = ItemAtPos(LParamToPoint(Message.LParam), true);
            if (i >= 0 && i != ItemIndex())
                SetItemIndex(i);
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!ClientRect().Contains(LParamToPoint(Message.LParam)))
                FCombo->CloseList(false);
            else
                FPressedInside = true;
            return;
        case WM_LBUTTONUP: {
            const TPoint p = LParamToPoint(Message.LParam);
            const int i = ItemAtPos(p, true);
            // A release over an item takes it, even if the press was on the combo's button and the
            // pointer was dragged here. A release beside the items closes the list just when the
            // press was inside too, so letting go of the button that opened the list leaves it
            // open.
            if (i >= 0) {
                SetItemIndex(i);
                FCombo->CloseList(true);
            } else if (FPressedInside && ClientRect().Contains(p))
                FCombo->CloseList(false);
            FPressedInside = false;
            return;
        }
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (!ClientRect().Contains(LParamToPoint(Message.LParam)))
                FCombo->CloseList(false);
            return;
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            // CloseList releases the capture itself, which brings WM_CAPTURECHANGED back here;
            // FClosing tells that release from a capture lost to another window.
            if (!FCombo->FClosing)
                FCombo->CloseList(false);
            return;
        default: TCustomListBox::Dispatch(Message);
        }
    }
    bool FPressedInside = false;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TCustomListBox::CreateParams(Params);
        Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
        Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
        Params.WndParent = FParentWindow;
    }

private:
    TCustomComboBox* FCombo;
};

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>())
{
    FControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csOpaque;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FWidth = 145;
    FHeight = 21;
    FItems->OnChange = TNotifyEvent(this, &TCustomComboBox::ItemsChanged);
    FEdit = new TComboEdit(this, this);
    FEdit->SetParent(this);
}

// The hook comes off first: FItems is destroyed after this body, and a notification from it would
// then reach a combo that is already partly gone.
TCustomComboBox::~TCustomComboBox() { FItems->OnChange = TNotifyEvent(); }

TCustomEdit* TCustomComboBox::EditControl() const { return FStyle == csDropDown ? FEdit : nullptr; }

TCustomListBox* TCustomComboBox::DropList() const { return DroppedDown() ? FList : nullptr; }

bool TCustomComboBox::DroppedDown() const { return FList && FList->Visible(); }

const std::string& TCustomComboBox::Text() const { return FText; }

void TCustomComboBox::CreateWnd()
{
    TCustomControl::CreateWnd();
    PlaceEdit();
}

TRect TCustomComboBox::ButtonRect()
{
    TRect c = ClientRect();
    // The button is as wide as a scroll bar and stays 2 pixels inside the edge that Paint draws.
    // With a client width of 145 and a 17-pixel scroll bar it runs from 126 to 143, and PlaceEdit
    // gives the edit the 124 pixels from 2 to 126.
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    return Rect(std::max(c.Right - 2 - w, 2), 2, c.Right - 2, c.Bottom - 2);
}

void TCustomComboBox::PlaceEdit()
{
    FEdit->SetVisible(FStyle == csDropDown);
    if (FStyle != csDropDown)
        return;
    TRect b = ButtonRect();
    FEdit->SetBounds(2, 2, std::max(b.Left - 2, 0), std::max(ClientHeight() - 4, 0));
}

void TCustomComboBox::SetStyle(TComboBoxStyle v)
{
    if (v == FStyle)
        return;
    FStyle = v;
    PlaceEdit();
    Invalidate();
}

// An index out of range becomes -1, which also empties the text. Quiet keeps the edit's change
// from coming back, so setting the index in code fires neither OnSelect nor OnChange of the combo;
// UserChoose adds those for a user's choice.
void TCustomComboBox::SetItemIndex(int v)
{
    if (v < -1 || v >= FItems->Count())
        v = -1;
    FItemIndex = v;
    const std::string text = v >= 0 ? FItems->Strings(v) : std::string();
    FText = text;
    FEdit->Quiet = true;
    FEdit->SetText(text);
    FEdit->Quiet = false;
    if (DroppedDown())
        FList->SetItemIndex(v);
    Invalidate();
}

void TCustomComboBox::SetTextInternal(const std::string& v)
{
    FText = v;
    FItemIndex = FItems->IndexOf(v);
    FEdit->Quiet = true;
    FEdit->SetText(v);
    FEdit->Quiet = false;
    Invalidate();
}

void TCustomComboBox::ItemsChanged(TObject*)
{
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    if (DroppedDown())
        FList->Items()->Assign(FItems.get());
    Invalidate();
}

void TCustomComboBox::Change() { OnChange(this); }
void TCustomComboBox::Select() { OnSelect(this); }
void TCustomComboBox::DropDown() { OnDropDown(this); }
void TCustomComboBox::CloseUp() { OnCloseUp(this); }

void TCustomComboBox::UserChoose(int Index)
{
    // Choosing the current item again fires no events, unless FText no longer equals the item's
    // string; then the item's text is put back and the events follow.
    if (Index < 0 || Index >= FItems->Count() || (Index == FItemIndex && FText == FItems->Strings(Index)))
        return;
    SetItemIndex(Index);
    if (FStyle == csDropDown)
        FEdit->SelectAll();
    TComponentGuard guard(this);
    Select();
    if (guard.Alive())
        Change();
}

void TCustomComboBox::SetDroppedDown(bool v)
{
    if (v == DroppedDown())
        return;
    if (!v) {
        CloseList(false);
        return;
    }
    // OnDropDown runs before the list is filled, so a handler can still change the items. It may
    // also free the combo or lose its window, and the test after it stops the opening in that
    // case.
    TComponentGuard guard(this);
    DropDown();
    if (!guard.Alive() || !HandleAllocated())
        return;
    if (!FList) {
        FList = new TComboDropList(this, this);
        TCustomForm* form = GetParentForm();
        FList->SetParentWindow(form ? form->Handle() : GetAncestor(Handle(), GA_ROOT));
    }
    FList->Font()->Assign(Font());
    FList->Items()->Assign(FItems.get());
    // DropDownCount rows under the combo, above it where the work area ends.
    const int rows = std::clamp(FItems->Count(), 1, FDropDownCount);
    const int height = rows * FList->ItemHeight() + 2;
    TPoint origin = ClientToScreen(TPoint{0, 0});
    MONITORINFO mi;
    GetMonitorInfo(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &mi);
    const TRect work = mi.rcWork;
    int top = origin.Y + FHeight;
    // The list moves above the combo just when it would overflow below and fits above; where it
    // fits on neither side it stays below.
    if (top + height > work.Bottom && origin.Y - height >= work.Top)
        top = origin.Y - height;
    FList->SetBounds(origin.X, top, FWidth, height);
    FList->SetItemIndex(FItemIndex);
    // Puts the selected item on the last visible row: item 10 with 8 rows gives a top index of 3.
    // Without a selection the result is 0.
    FList->SetTopIndex(std::max(FItemIndex - rows + 1, 0));
    FList->FPressedInside = false;
    ShowWindow(FList->Handle(), SW_SHOWNOACTIVATE);
    FList->SetVisible(true);
    SetCapture(FList->Handle());
    Invalidate();
}

void TCustomComboBox::CloseList(bool Accept)
{
    if (!DroppedDown() || FClosing)
        return;
    // FClosing covers the release of the capture and the hiding, since the messages these cause
    // can call CloseList again.
    FClosing = true;
    const int chosen = FList->ItemIndex();
    if (GetCapture() == FList->Handle())
        ReleaseCapture();
    FList->SetVisible(false);
    FClosing = false;
    Invalidate();
    TComponentGuard guard(this);
    // The handlers run with the list hidden and FClosing down, so they see a closed combo. CloseUp
    // comes after the events of the choice, provided that the combo outlived them.
    if (Accept && chosen >= 0)
        UserChoose(chosen);
    if (guard.Alive())
        CloseUp();
}

bool TCustomComboBox::HandleComboKey(WORD Key, TShiftState Shift)
{
    const bool alt = Shift & ssAlt;
    if ((Key == VK_F4 && !alt) || (alt && (Key == VK_DOWN || Key == VK_UP))) {
        SetDroppedDown(!DroppedDown());
        return true;
    }
    if (alt)
        return false;
    const int count = FItems->Count();
    // Gives the target before clamping, or INT32_MIN for a key that does not move. With
    // FDropDownCount at 8, Page Down goes from 3 to 10 and Page Up from 10 to 3, so one row stays
    // in common; the callers clamp to the existing items.
    auto step = [&](int from) {
        switch (Key) {
        case VK_UP: return from - 1;
        case VK_DOWN: return from < 0 ? 0 : from + 1;
        case VK_PRIOR: return from - FDropDownCount + 1;
        case VK_NEXT: return from + FDropDownCount - 1;
        case VK_HOME: return 0;
        case VK_END: return count - 1;
        default: return INT32_MIN;
        }
    };
    if (DroppedDown()) {
        if (Key == VK_RETURN) {
            CloseList(true);
            return true;
        }
        if (Key == VK_ESCAPE) {
            CloseList(false);
            return true;
        }
        // While the list is open the keys move its highlight alone; the combo's index and text
        // wait for Enter.
        const int target = step(FList->ItemIndex());
        if (target != INT32_MIN && count > 0) {
            FList->SetItemIndex(std::clamp(target, 0, count - 1));
            return true;
        }
        return false;
    }
    // A closed csDropDown combo takes Up and Down and leaves Home, End and the page keys to the
    // edit. csDropDownList has no edit showing and takes them all. Each move here is a choice with
    // its events.
    if ((Key == VK_UP || Key == VK_DOWN || FStyle == csDropDownList) && count > 0) {
        const int target = step(FItemIndex);
        if (target != INT32_MIN) {
            UserChoose(std::clamp(target, 0, count - 1));
            return true;
        }
    }
    return false;
}

void TCustomComboBox::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if (Key && HandleComboKey(Key, Shift))
        Key = 0;
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        // A focused edit counts as the combo's focus. Calling SetFocus regardless would send the
        // focus through the combo and back, and select the whole text again.
        if (CanFocus() && !Focused() && !(FStyle == csDropDown && FEdit->Focused()))
            SetFocus();
        if (FStyle == csDropDownList || ButtonRect().Contains(TPoint{X, Y})) {
            TComponentGuard guard(this);
            SetCaptureControl(nullptr);
            SetDroppedDown(!DroppedDown());
            if (!guard.Alive())
                return;
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomComboBox::Paint()
{
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    TRect inner = r;
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillColor(dc, inner, Enabled() ? FColor : clBtnFace);
    // The button with its arrow.
    TRect b = ButtonRect();
    FillColor(dc, b, clBtnFace);
    TRect be = b;
    DrawEdge(dc, &be, DroppedDown() ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    {
        TOwnedGdiHandle pen(CreatePen(PS_SOLID, 1, ColorToRGB(Enabled() ? clBtnText : clGrayText)));
        TObjectSelection selection(dc, pen);
        const int cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2 - 1;
        // LineTo leaves out its end point, so the four rows are 7, 5, 3 and 1 pixels long: the
        // first runs from cx - 3 to cx + 3, the last is the single pixel at cx.
        for (int i = 0; i < 4; ++i) {
            MoveToEx(dc, cx - 3 + i, cy + i, nullptr);
            LineTo(dc, cx + 4 - i, cy + i);
        }
    }
    if (FStyle != csDropDownList)
        return;
    // The text of csDropDownList, highlighted while focused and closed.
    TRect t = Rect(inner.Left, inner.Top, b.Left, inner.Bottom);
    const bool hot = Focused() && !DroppedDown();
    if (hot) {
        TRect h = t;
        InflateRect(h, -1, -1);
        FillColor(dc, h, clHighlight);
    }
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    TRect text = t;
    text.Left += 2;
    DrawControlText(dc, FText, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, Enabled(),
                    hot ? clHighlightText : Font()->Color());
    SelectObject(dc, oldFont);
    if (hot) {
        TRect f = t;
        InflateRect(f, -1, -1);
        ::DrawFocusRect(dc, &f);
    }
}

void TCustomComboBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (DroppedDown() ? DLGC_WANTALLKEYS : 0);
        return;
    case WM_SETFOCUS:
        TCustomControl::Dispatch(Message);
        if (FStyle == csDropDown && FEdit->HandleAllocated()) {
            ::SetFocus(FEdit->Handle());
            FEdit->SelectAll();
        }
        Invalidate();
        return;
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(Message);
        // In csDropDown this message also comes when the combo passes the focus to its edit, so
        // there the edit's own WM_KILLFOCUS decides about closing.
        if (FStyle == csDropDownList)
            CloseList(false);
        Invalidate();
        return;
    case WM_SIZE:
        TCustomControl::Dispatch(Message);
        PlaceEdit();
        return;
    case WM_CHAR:
        TCustomControl::Dispatch(Message);
        if (FStyle == csDropDownList && Message.WParam >= 32) {
            // The first item beginning with the typed prefix (within 500 ms).
            const uint32_t now = GetTickCount();
            // Each key restarts the time: keys at 1000, 1400 and 1800 ms build a prefix of three
            // characters, and one at 2300 ms starts a new prefix. A prefix without a match is kept
            // and the selection stays.
            if (now - FPrefixMs >= 500)
                FPrefix.clear();
            FPrefixMs = now;
            FPrefix += Utf8Encode(char32_t(Message.WParam));
            const std::string& prefix = FPrefix;
            for (int i = 0; i < FItems->Count(); ++i)
                if (FItems->Strings(i).size() >= prefix.size() &&
                    SameText(std::string_view(FItems->Strings(i)).substr(0, prefix.size()), prefix)) {
                    if (DroppedDown())
                        FList->SetItemIndex(i);
                    else
                        UserChoose(i);
                    break;
                }
        }
        return;
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(Message);
        FEdit->Font()->Assign(Font());
        return;
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(Message);
        FEdit->SetEnabled(Enabled());
        Invalidate();
        return;
    default: TCustomControl::Dispatch(Message);
    }
}

void TCustomComboBox::DefaultHandler(TMessage& Message)
{
    switch (Message.Msg) {
    case CB_GETCOUNT: Message.Result = FItems->Count(); return;
    case CB_GETCURSEL: Message.Result = FItemIndex; return;
    case CB_SETCURSEL: {
        // The cast by way of intptr_t lets a WParam of -1 arrive as -1, which clears the choice.
        // That and an index out of range answer CB_ERR.
        const int i = int(intptr_t(Message.WParam));
        SetItemIndex(i);
        Message.Result = FItemIndex < 0 ? CB_ERR : FItemIndex;
        return;
    }
    case CB_SHOWDROPDOWN:
        SetDroppedDown(Message.WParam != 0);
        Message.Result = TRUE;
        return;
    case CB_GETDROPPEDSTATE: Message.Result = DroppedDown() ? TRUE : FALSE; return;
    default: TCustomControl::DefaultHandler(Message);
    }
}
