// The combo box's edit style: an inner edit over the item rectangle takes the typing, finds the typed text
// in the list (selecting or scrolling to it), completes it from the first matching item after a pause,
// and has its keys, wheel, focus and colours routed through the combo.
#include <algorithm>

#include "Clock.h"
#include "SysUtils.h"
#include "TextEngine.h"
#include "bsSkinBoxCtrls.h"

namespace {

// Character sets whose input method releases keys after the composed text arrived.
bool IsCJKCharset(uint8_t Charset) { return Charset == 128 || Charset == 134 || Charset == 136; }

// Pauses shorter than this between completions are typing in one go.
constexpr uint32_t CompletionPause = 200;

}   // namespace

// At design time an unchanged style ends here, while at run time the same value goes through every
// step again, so the text, rectangles, window and edit position are all renewed.
void TbsSkinCustomComboBox::SetStyle(TbsSkinCustomComboBoxStyle Value)
{
    const bool designing = ComponentState() & csDesigning;
    if (Value == FStyle && designing)
        return;
    FStyle = Value;
    // Focus is read before the edit is freed or the window is made again, since either step loses
    // it. Focus in the inner edit counts as the combo's own.
    const bool focused = Focused() || (FEdit && FEdit->Focused());
    if (Value == bscbEditStyle) {
        // Applying the style again keeps the edit it already has.
        if (!FEdit)
            CreateEditControl();
        if (!designing) {
            if (TabStop()) {
                // The tab stop moves from the combo to its edit, so Tab stops once and lands where
                // the typing goes.
                SetTabStop(false);
                FEdit->SetTabStop(true);
            } else if (!FEdit->TabStop())
                FEdit->SetTabStop(false);
        }
        FEdit->SetText(Text());
    } else if (FEdit)
        FreeEditControl();
    // PlaceEdit reads CBItem.R, so the rectangles have to be current before the edit is placed
    // below.
    CalcRects();
    if (HandleAllocated())
        RecreateWnd();
    PlaceEdit();
    // A focused combo hands the focus to its edit (after the window was made again).
    if (FEdit && focused && FEdit->CanFocus())
        FEdit->SetFocus();
    Repaint();
}

// Overwrites FEdit without looking at it, so a caller must make sure that no edit exists yet, as
// SetStyle does.
void TbsSkinCustomComboBox::CreateEditControl()
{
    if (FNumEdit)
        FEdit = new TbsSkinNumEdit(this);
    else
        FEdit = new TbsCustomEdit(this);
    FEdit->SetParent(this);
    // The edit's font is the combo's to set (a change of the combo's own font must not reach it).
    FEdit->SetParentFont(false);
    FEdit->SetColor(FDefaultColor);
    FEdit->SetAutoSize(false);
    FEdit->SetHideSelection(FHideSelection);
    FEdit->SetVisible(true);
    FEdit->SetEditTransparent(false);
    FEdit->OnChange = TNotifyEvent(this, &TbsSkinCustomComboBox::EditChange);
    // The edit's own window procedure must be saved before the hook replaces it: the hook passes
    // messages on to it, and FreeEditControl puts it back.
    FEditWindowProc = FEdit->WindowProc();
    FEdit->SetWindowProc(TWndMethod(this, &TbsSkinCustomComboBox::EditWindowProcHook));
    FEdit->OnEditCancelMode = TbsOnEditCancelMode(this, &TbsSkinCustomComboBox::EditCancelMode);
    FEdit->OnKeyDown = TKeyEvent(this, &TbsSkinCustomComboBox::EditKeyDown);
    FEdit->OnKeyPress = TKeyPressEvent(this, &TbsSkinCustomComboBox::EditKeyPress);
    FEdit->OnKeyUp = TKeyEvent(this, &TbsSkinCustomComboBox::EditKeyUp);
    FEdit->SetCharCase(FCharCase);
    TFont* f = FEdit->Font();
    // Without a skin entry the edit copies the combo's font; with one it takes the values
    // ReadComboEntry stored.
    if (FIndex == -1) {
        f->SetName(Font()->Name());
        f->SetStyle(Font()->Style());
        f->SetColor(Font()->Color());
        f->SetHeight(Font()->Height());
    } else {
        f->SetStyle(FontStyle);
        f->SetColor(FontColor);
        f->SetHeight(FontHeight);
        f->SetName(FontName);
    }
    FEdit->SetEditTransparent(FIndex != -1);
    CalcRects();
}

void TbsSkinCustomComboBox::FreeEditControl()
{
    if (!FEdit)
        return;
    TbsCustomEdit* e = FEdit;
    // FEdit is cleared before the edit is hidden, because hiding a focused edit can still send
    // messages through the hook, and the handlers there test FEdit. The saved procedure returns
    // before Free, so messages sent during destruction no longer reach the combo.
    FEdit = nullptr;
    e->SetVisible(false);
    e->SetWindowProc(FEditWindowProc);
    e->Free();
}

void TbsSkinCustomComboBox::SetCharCase(TEditCharCase Value)
{
    FCharCase = Value;
    if (FEdit)
        FEdit->SetCharCase(Value);
}

int TbsSkinCustomComboBox::SelStart() const { return FEdit ? FEdit->SelStart() : 0; }
void TbsSkinCustomComboBox::SetSelStart(int Value)
{
    if (FEdit)
        FEdit->SetSelStart(Value);
}
int TbsSkinCustomComboBox::SelLength() const { return FEdit ? FEdit->SelLength() : 0; }
void TbsSkinCustomComboBox::SetSelLength(int Value)
{
    if (FEdit)
        FEdit->SetSelLength(Value);
}

// Gives the text height of the edit's font, or 0 without an edit. The font must be selected into
// the device context first, as GetTextMetrics measures whatever font is selected there.
int TbsSkinCustomComboBox::CalcEditHeight()
{
    if (!FEdit)
        return 0;
    TEXTMETRIC tm{};
    const TWindowDC dc(0);
    const TObjectSelection font(dc, FEdit->Font()->Handle());
    GetTextMetrics(dc, &tm);
    return tm.tmHeight;
}

void TbsSkinCustomComboBox::PlaceEdit()
{
    if (!FEdit)
        return;
    const int h = CalcEditHeight();
    const TRect& r = CBItem.R;
    // Centres the edit vertically with integer halves: an item rectangle with Top 2 and height 20
    // and a text height of 13 give 2 + 10 - 6 = 6. A rectangle of negative width yields width 0.
    FEdit->SetBounds(r.Left, r.Top + GetRectHeight(r) / 2 - h / 2, std::max(GetRectWidth(r), 0), h);
}

void TbsSkinCustomComboBox::SetEditFontColor(TColor Color)
{
    if (!FEdit)
        return;
    FEdit->Font()->SetColor(Color);
    Invalidate();
    FEdit->Invalidate();
}

// ---------------------------------------------------------------------------------------------------------
// Typing and completion

void TbsSkinCustomComboBox::EditChange(TObject*)
{
    // The combo copying its own text into the edit is no typing.
    if (!FEdit || !FListBox || FromEdit)
        return;
    TComponentGuard guard(this);
    // While this flag is set, a change event caused by SetText below returns at once instead of
    // searching again.
    FromEdit = true;
    const std::string text = FEdit->Text();
    if (!text.empty()) {
        TbsListBox* list = FListBox->ListBox;
        // A start of -1 searches the whole list from the top for an item beginning with the text,
        // ignoring case.
        const LRESULT found = list->Perform(LB_FINDSTRING, WPARAM(intptr_t(-1)), LPARAM(text.c_str()));
        if (found >= 0)
            list->Perform(FAutoComplete ? LB_SETCURSEL : LB_SETTOPINDEX, WPARAM(found), 0);
    }
    SetText(text);
    // SetText can run handlers that destroy the combo, so the flag is reset only if it still
    // lives.
    if (guard.Alive())
        FromEdit = false;
}

void TbsSkinCustomComboBox::EditAutoComplete()
{
    if (!FListBox || !FEdit)
        return;
    const uint32_t now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0xD0 gives
    // 224. A call that returns here leaves FLastTime alone, so the pause runs from the last
    // attempt, not from the last key.
    if (now - FLastTime <= CompletionPause)
        return;
    FLastTime = now;
    const std::string s = Text();
    const int length = Utf8Length(s);
    // For a single character the search starts after the list's current item and wraps round;
    // longer text is searched from the top.
    const WPARAM from = length == 1 ? WPARAM(intptr_t(FListBox->ItemIndex())) : WPARAM(intptr_t(-1));
    const LRESULT found = FListBox->ListBox->Perform(LB_FINDSTRING, from, LPARAM(s.c_str()));
    if (found < 0)
        return;
    TComponentGuard guard(this);
    SetItemIndex(int(found));
    // Selecting the item may run handlers that destroy the combo, drop the edit or shorten the
    // list, so all three are tested again.
    if (!guard.Alive() || !FEdit || int(found) >= FListBox->Items()->Count())
        return;
    // Positions count characters, not bytes. With "Be" typed and "Berlin" found, the selection
    // starts at 2 and covers 4, so the next typed character replaces the tail.
    FEdit->SetSelStart(length);
    FEdit->SetSelLength(Utf8Length(FListBox->Items()->Strings(int(found))) - length);
}

// Needs an existing FListBox. With AChange false only the list's selection moves; with true the
// text follows and a click is reported. Nothing happens on the first item or without a selection.
void TbsSkinCustomComboBox::EditSelectUp(bool AChange)
{
    const int i = FListBox->ItemIndex();
    if (i <= 0)
        return;
    FListBox->SetItemIndex(i - 1);
    if (!AChange)
        return;
    TComponentGuard guard(this);
    SetText(FListBox->Items()->Strings(i - 1));
    if (!guard.Alive())
        return;
    if (FEdit)
        FEdit->SelectAll();
    // The click comes last because its handler may destroy the combo; no member is used after it.
    OnClick(this);
}

void TbsSkinCustomComboBox::EditSelectDown(bool AChange)
{
    const int i = FListBox->ItemIndex();
    // With no selection (-1) the step goes to item 0. An empty list gives -1 >= -1 and returns.
    if (i >= FListBox->Items()->Count() - 1)
        return;
    FListBox->SetItemIndex(i + 1);
    if (!AChange)
        return;
    TComponentGuard guard(this);
    SetText(FListBox->Items()->Strings(i + 1));
    if (!guard.Alive())
        return;
    if (FEdit)
        FEdit->SelectAll();
    OnClick(this);
}

// ---------------------------------------------------------------------------------------------------------
// The edit's events and messages

void TbsSkinCustomComboBox::EditCancelMode(TControl* C)
{
    // A null control or a foreign one closes the list as Escape does; the combo, the list and the
    // list's own parts leave it open.
    const bool own = C && (C == this || C == FListBox ||
                           (FListBox && (C == FListBox->ScrollBar || C == FListBox->HScrollBar || C == FListBox->ListBox)));
    if (!own)
        CloseUp(false);
}

// The key handlers report the combo as the sender and pass Key by reference, so a handler's change
// to it reaches the edit.
void TbsSkinCustomComboBox::EditKeyDown(TObject*, WORD& Key, TShiftState Shift) { OnKeyDown(this, Key, Shift); }
void TbsSkinCustomComboBox::EditKeyPress(TObject*, char32_t& Key) { OnKeyPress(this, Key); }
void TbsSkinCustomComboBox::EditKeyUp(TObject*, WORD& Key, TShiftState Shift) { OnKeyUp(this, Key, Shift); }

// Returns true when the key should still go to the edit. Up and Down return false, because the
// edit would otherwise move its caret as well; the page keys move the list only while it is open.
bool TbsSkinCustomComboBox::EditListKey(WPARAM Key)
{
    if (CloseUpByKey(Key))
        return true;
    const bool open = IsPopupVisible();
    switch (Key) {
    case VK_PRIOR:
        if (open)
            FListBox->SetItemIndex(std::max(int(int64_t(FListBox->ItemIndex()) - FDropDownCount - 1), 0));
        break;
    case VK_NEXT:
        // The sum is formed in 64 bits, so a huge FDropDownCount cannot overflow before it is
        // limited to the last item.
        if (open)
            FListBox->SetItemIndex(int(std::min<int64_t>(int64_t(FListBox->ItemIndex()) + FDropDownCount - 1,
                                                         FListBox->Items()->Count() - 1)));
        break;
    case VK_UP: EditSelectUp(true); return false;
    case VK_DOWN: EditSelectDown(true); return false;
    default: break;
    }
    return true;
}

void TbsSkinCustomComboBox::EditKeyRelease(TMessage& Message)
{
    TComponentGuard guard(this);
    const WPARAM key = Message.WParam;
    // WM_CHAR sets this flag; it is read before the key release clears it.
    const bool typed = FEditTyped;
    if (Message.Msg == WM_KEYUP)
        FEditTyped = false;
    const bool cjk = IsCJKCharset(SkinCharset(FSD, DefaultFont())) && key != VK_DELETE && key != VK_BACK;
    if (cjk && typed) {
        // The composed text has arrived with the release: its completion tail goes first.
        FEdit->ClearSelection();
        if (!guard.Alive() || !FEdit)
            return;
    }
    FEditWindowProc(Message);
    // A release that typed nothing (a modifier, a copy short-cut) leaves the selection alone.
    const bool complete = cjk ? typed : (Message.Msg == WM_KEYUP && key > 0x2F);
    // Outside the CJK sets only key codes from 0x30, the digit 0, upwards complete, so Backspace,
    // space, the arrows and Delete do not.
    if (complete && guard.Alive() && FEdit && FAutoComplete)
        EditAutoComplete();
}

void TbsSkinCustomComboBox::EditWindowProcHook(TMessage& Message)
{
    TComponentGuard guard(this);
    // The edit's font colour follows the focus only if the skin has an active face to go with it.
    const bool hotLook = FIndex != -1 && !RectIsEmpty(ActiveSkinRect);
    auto pass = [&] { FEditWindowProc(Message); };
    switch (Message.Msg) {
    case WM_SETFOCUS:
        if (hotLook)
            SetEditFontColor(ActiveFontColor);
        pass();
        return;
    case WM_KILLFOCUS:
        if (IsPopupVisible())
            CloseUp(false);
        if (!guard.Alive())
            return;
        if (hotLook)
            SetEditFontColor(FontColor);
        pass();
        return;
    case WM_GETDLGCODE:
        pass();
        // The edit answers first; the result is then adjusted for an open list.
        WantOpenListKeys(Message, IsPopupVisible());
        return;
    case WM_KEYDOWN:
        if (EditListKey(Message.WParam) && guard.Alive() && FEdit)
            pass();
        return;
    case WM_CHAR:
        // Control characters such as Backspace (8), Enter (13) and 127 do not count as typed text.
        if (Message.WParam >= 32 && Message.WParam != 127)
            FEditTyped = true;
        pass();
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP: EditKeyRelease(Message); return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (IsPopupVisible())
            CloseUp(false);
        if (guard.Alive() && FEdit)
            pass();
        return;
    case WM_MOUSEWHEEL:
        // Over an open list the wheel moves only the list's selection; with the list closed it
        // also changes the text.
        if (GET_WHEEL_DELTA_WPARAM(Message.WParam) > 0)
            EditSelectUp(!IsPopupVisible());
        else
            EditSelectDown(!IsPopupVisible());
        if (guard.Alive() && FEdit)
            pass();
        return;
    default: pass(); return;
    }
}
