// TbsSkinCustomComboBox: the selection and its events, keys and type-ahead, the drop-down and the pointer
// tracking over the open list, the messages; its painting follows at the end.
#include <algorithm>

#include "Clock.h"
#include "Forms.h"
#include "SysUtils.h"
#include "bsSkinBoxCtrls.h"

// Lets the user pick one item from a list that pops up below or above the control. The list box
// holds the current index, while the combo holds the shown text. A committed choice sets the text,
// whose change message updates the edit and raises OnChange, and then raises OnClick and Change.
// Hovering, held scrolling and the wheel over an open list move only the list's index, so a
// cancelled close can return to FOldItemIndex. Handlers may destroy the combo, so a
// TComponentGuard is tested after events before members are used again.
TbsSkinCustomComboBox::TbsSkinCustomComboBox(TComponent* AOwner) : TbsSkinComboControl(AOwner, true, 8)
{
    FTabStop = true;
    FControlStyle = csAcceptsControls | csCaptureMouse | csOpaque | csDoubleClicks | csReplicatable;
    TFont* f = Font();
    f->SetName("Tahoma");
    f->SetColor(clWindowText);
    f->SetStyle({});
    f->SetHeight(13);
    SetWidth(120);
    SetHeight(20);
    FListBox = new TbsPopupListBox(this);
    FListBox->SetVisible(false);
    if (!(ComponentState() & csDesigning))
        FListBox->SetParent(this);
    FListBox->ListBox->SetTabStop(false);
    FListBox->ListBox->OnMouseMove = TMouseMoveEvent(this, &TbsSkinCustomComboBox::ListMouseMove);
    FListBoxWindowProc = FListBox->ListBox->WindowProc();
    FListBox->ListBox->SetWindowProc(TWndMethod(this, &TbsSkinCustomComboBox::ListBoxWindowProcHook));
    FListBox->OnCheckButtonClick = TNotifyEvent(this, &TbsSkinCustomComboBox::ListCheckButtonClick);
    CalcRects();
    FSkinDataName = "combobox";
}

// The list's own window procedure goes back before the list is freed, so that messages sent while
// it dies no longer reach the hook in this half-destroyed object. FListBox may already be null
// here, because Notification clears it when the list is removed first.
TbsSkinCustomComboBox::~TbsSkinCustomComboBox()
{
    FreeEditControl();
    if (FListBox) {
        FListBox->ListBox->SetWindowProc(FListBoxWindowProc);
        FreeAndNil(FListBox);
    }
}

void TbsSkinCustomComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Dropping the pointer here is what makes the FListBox null tests elsewhere meaningful. An
    // image list that goes away is taken from the popup list in the same way, so that no later
    // painting uses it.
    if (AComponent == FListBox)
        FListBox = nullptr;
    else if (FListBox && AComponent == FListBox->Images())
        FListBox->SetImages(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Properties

void TbsSkinCustomComboBox::SetImages(TCustomImageList* Value)
{
    FListBox->SetImages(Value);
    Repaint();
}

void TbsSkinCustomComboBox::SetImageIndex(int Value)
{
    FListBox->SetImageIndex(Value);
    Repaint();
}

// Turning the style on also forces the fixed style and gives up the skin's own size. Turning it
// off again leaves both of those as they are.
void TbsSkinCustomComboBox::SetToolButtonStyle(bool Value)
{
    if (Value == FToolButtonStyle)
        return;
    FToolButtonStyle = Value;
    if (Value) {
        FStyle = bscbFixedStyle;
        FUseSkinSize = false;
    }
    Repaint();
}

void TbsSkinCustomComboBox::SetDefaultColor(TColor Value)
{
    FDefaultColor = Value;
    // The default colour matters only without a skin entry (FIndex of -1). With one it is just
    // stored for later.
    if (FIndex == -1) {
        if (FEdit)
            FEdit->SetColor(Value);
        Invalidate();
    }
}

void TbsSkinCustomComboBox::SetDropDownCount(int Value)
{
    // Zero and negative counts are ignored and the old value stays, so the setter cannot leave
    // DropDown with a list of no rows.
    if (Value > 0)
        FDropDownCount = Value;
}

void TbsSkinCustomComboBox::SetOnListBoxDrawItem(const TbsDrawSkinItemEvent& Value)
{
    FOnListBoxDrawItem = Value;
    FListBox->OnDrawItem = Value;
}

bool TbsSkinCustomComboBox::CanCancelDropDown() { return IsPopupVisible() && !FMouseIn; }

// ---------------------------------------------------------------------------------------------------------
// Selection

void TbsSkinCustomComboBox::SetItemIndex(int Value)
{
    TComponentGuard guard(this);
    FListBox->SetItemIndex(Value);
    const int i = FListBox->ItemIndex();
    if (FListBox->Items()->Count() > 0 && i != -1) {
        // The shown text follows; OnChange fires when it differs (also while loading).
        SetText(FListBox->Items()->Strings(i));
        if (!guard.Alive() || !FListBox)
            return;
    }
    // The committed index becomes the one to return to. An arrow key pressed while the list is
    // open therefore moves this too, and a later Esc keeps that item instead of the one from
    // before opening.
    FOldItemIndex = FListBox->ItemIndex();
    if (!FEdit)
        Repaint();
    if (ComponentState() & (csDesigning | csLoading))
        return;
    OnClick(this);
    if (!guard.Alive())
        return;
    Change();
}

// With AChange the step is a full selection with text and events. Without it only the list's
// highlight moves, which CloseUp(false) can still undo. Index 0 and no selection (-1) both stay
// put.
void TbsSkinCustomComboBox::SelectUp(bool AChange)
{
    const int i = FListBox->ItemIndex();
    if (i <= 0)
        return;
    if (AChange)
        SetItemIndex(i - 1);
    else
        FListBox->SetItemIndex(i - 1);
}

void TbsSkinCustomComboBox::SelectDown(bool AChange)
{
    const int i = FListBox->ItemIndex();
    // With no selection the index is -1, so a filled list steps to item 0, while an empty one
    // stops here because -1 >= -1.
    if (i >= FListBox->Items()->Count() - 1)
        return;
    if (AChange)
        SetItemIndex(i + 1);
    else
        FListBox->SetItemIndex(i + 1);
}

void TbsSkinCustomComboBox::SelectPageUp(bool AChange)
{
    // With FDropDownCount at 8, item 20 goes to 20 - 8 - 1 = 11, and item 3 would give -6 and is
    // held at 0.
    const int index = std::max(int(int64_t(FListBox->ItemIndex()) - FDropDownCount - 1), 0);
    if (AChange)
        SetItemIndex(index);
    else
        FListBox->SetItemIndex(index);
}

void TbsSkinCustomComboBox::SelectPageDown(bool AChange)
{
    // The sum is taken in 64 bits and limited before it is narrowed, so a huge FDropDownCount
    // cannot overflow. With a count of 8, item 20 goes to 27, or to item 24 if the list has 25
    // items. An empty list gives -1.
    const int index = int(std::min<int64_t>(int64_t(FListBox->ItemIndex()) + FDropDownCount - 1,
                                            FListBox->Items()->Count() - 1));
    if (AChange)
        SetItemIndex(index);
    else
        FListBox->SetItemIndex(index);
}

// ---------------------------------------------------------------------------------------------------------
// Keys

void TbsSkinCustomComboBox::KeyDown(WORD& Key, TShiftState Shift)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::KeyDown(Key, Shift);
    if (!guard.Alive())
        return;
    const bool alt = Shift & ssAlt;
    switch (Key) {
    case VK_RETURN:
        if (IsPopupVisible())
            CloseUp(true);
        break;
    case VK_ESCAPE:
        if (IsPopupVisible())
            CloseUp(false);
        break;
    case VK_PRIOR: SelectPageUp(true); break;
    case VK_NEXT: SelectPageDown(true); break;
    case VK_LEFT:
    case VK_UP:
        if (alt) {
            if (IsPopupVisible())
                CloseUp(false);
            // Key is the caller's variable, so clearing it is valid even if CloseUp's events have
            // destroyed the combo. The zero marks the key as used.
            Key = 0;
        } else
            SelectUp(true);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        if (alt) {
            if (!IsPopupVisible())
                DropDown();
            Key = 0;
        } else
            SelectDown(true);
        break;
    default: break;
    }
}

void TbsSkinCustomComboBox::KeyPress(char32_t& Key)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::KeyPress(Key);
    if (guard.Alive())
        IncrementalSearch(Key);
}

// Finds the next item that begins with the typed text and commits it. With FAutoComplete,
// characters typed less than 500 ms apart build up one prefix; otherwise each character is
// searched alone.
void TbsSkinCustomComboBox::IncrementalSearch(char32_t Key)
{
    // Control characters (Enter, Esc, Backspace) are not typed text.
    if (!FListBox || Key < 32 || Key == 127)
        return;
    std::string s;
    if (FAutoComplete) {
        const uint32_t now = GetTickCount();
        // The pause is measured from the previous character, not from the first. Keys at 0, 400
        // and 800 ms therefore still form one prefix of three characters.
        if (now - FLastTime >= 500)
            FFilter.clear();
        FLastTime = now;
        FFilter += Utf8Encode(Key);
        s = FFilter;
    } else
        s = Utf8Encode(Key);
    // LB_FINDSTRING begins after the given index and wraps round. A single character searches from
    // the current item, so pressing it again steps through the matches. A longer prefix searches
    // from -1, the top: after "b" has selected "Bar", "ba" can stay on it instead of jumping past
    // it.
    const WPARAM from = Utf8Length(s) == 1 ? WPARAM(intptr_t(FListBox->ItemIndex())) : WPARAM(intptr_t(-1));
    const LRESULT found = FListBox->ListBox->Perform(LB_FINDSTRING, from, LPARAM(s.c_str()));
    // No match gives LB_ERR, which is negative, and leaves the selection alone.
    if (found >= 0)
        SetItemIndex(int(found));
}

// ---------------------------------------------------------------------------------------------------------
// The drop-down

void TbsSkinCustomComboBox::DropDown()
{
    // A list that is empty at this point does not open and OnDropDown is not raised, so that
    // handler cannot be used to fill an empty list.
    if (!FListBox || FListBox->Items()->Count() == 0)
        return;
    // The pointer has not been over the newly opened list yet. Until it has, TrackListMouse starts
    // no scrolling, although a press on the combo itself lies outside the list.
    WasInLB = false;
    if (TimerMode != 0)
        StopTimer();
    TComponentGuard guard(this);
    OnDropDown(this);
    // The handler may have changed or emptied the items, so they are tested again and counted only
    // afterwards.
    if (!guard.Alive() || !FListBox || FListBox->Items()->Count() == 0)
        return;
    const int count = FListBox->Items()->Count();
    // A FListBoxWidth of 0 means as wide as the combo.
    FListBox->SetWidth(FListBoxWidth != 0 ? FListBoxWidth : Width());
    FListBox->SetRowCount(count > FDropDownCount ? FDropDownCount : count);
    TPoint p = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top() + Height()}) : ClientToScreen(TPoint{0, Height()});
    TRect work;
    GetPrimaryMonitorRect(true, work);
    GetWindowMonitorRect(Handle(), true, work);
    // A list that would pass the bottom of the work area goes above the combo instead. For a combo
    // at 700 to 720, a list 160 high and a work area ending at 860, 720 + 160 is too low, so p.Y
    // becomes 720 - 20 - 160 = 540 and the list ends at the combo's top.
    if (p.Y + FListBox->Height() > work.Bottom)
        p.Y = p.Y - Height() - FListBox->Height();
    // FOldItemIndex is what a cancel returns to. Once FDropDown is set, ShownIndex also paints
    // this item, so the combo's face does not follow the highlight in the open list.
    FOldItemIndex = FListBox->ItemIndex();
    FDropDown = true;
    if (FToolButtonStyle)
        Repaint();
    FListBox->SetTopIndex(FListBox->ItemIndex());
    if (FEdit && FEdit->CanFocus() && !FEdit->Focused())
        FEdit->SetFocus();
    // The list follows every change of its skin data already; the same skin data needs no second look.
    if (FListBox->SkinData() != SkinData())
        FListBox->SetSkinData(SkinData());
    FListBox->Show(p);
}

// Ends the drop-down. Accept takes the highlighted item with text and events; without it, or with
// no valid item, the index returns to FOldItemIndex. A list that is not visible raises no events,
// so repeated calls do no harm beyond stopping a running timer.
void TbsSkinCustomComboBox::CloseUp(bool Accept)
{
    if (TimerMode != 0)
        StopTimer();
    if (!FListBox || !FListBox->Visible())
        return;
    // The list is hidden before the events, so a handler that calls CloseUp again, or takes the
    // focus away, finds it closed and returns early.
    FListBox->Hide();
    TComponentGuard guard(this);
    const int i = FListBox->ItemIndex();
    if (Accept && i >= 0 && i < FListBox->Items()->Count()) {
        SetText(FListBox->Items()->Strings(i));
        if (!guard.Alive())
            return;
        if (FEdit)
            FEdit->SelectAll();
        Repaint();
        OnClick(this);
        if (!guard.Alive())
            return;
        Change();
        if (!guard.Alive())
            return;
    } else if (FListBox)
        FListBox->SetItemIndex(FOldItemIndex);
    // Until here ShownIndex still gave the item from before opening, even to handlers. The Repaint
    // after this is the one that shows the accepted item.
    FDropDown = false;
    Repaint();
    OnCloseUp(this);
}

void TbsSkinCustomComboBox::ListCheckButtonClick(TObject*) { CloseUp(true); }

// ---------------------------------------------------------------------------------------------------------
// Mouse

void TbsSkinCustomComboBox::MouseMove(TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::MouseMove(Shift, X, Y);
    if (!guard.Alive())
        return;
    // While FLBDown is set, moves steer the open list and the button's hover state is left alone.
    if (FLBDown) {
        TrackListMouse();
        return;
    }
    if (TrackButtonHover(X, Y))
        Repaint();
}

// The highlight follows the pointer without text or events. A position off the items gives no
// valid index and keeps the last highlight, and an unchanged index is not set again on each move.
void TbsSkinCustomComboBox::ListMouseMove(TObject*, TShiftState, int X, int Y)
{
    if (!FListBox)
        return;
    const int i = FListBox->ListBox->ItemAtPos(TPoint{X, Y}, true);
    if (i >= 0 && i < FListBox->Items()->Count() && i != FListBox->ItemIndex())
        FListBox->SetItemIndex(i);
}

TWinControl* TbsSkinCustomComboBox::ListWindow() const { return FListBox ? FListBox->ListBox : nullptr; }

// Follows a held press over the list, using the screen position because the moves arrive at the
// combo. TimerMode is 1 for scrolling up and 2 for down. In a list 160 high with a scroll bar, y =
// -5 starts mode 1, y = 165 starts mode 2, and y = 80 stops the timer and passes the move on.
void TbsSkinCustomComboBox::TrackListMouse()
{
    if (!FListBox || !FListBox->Visible())
        return;
    TbsListBox* list = FListBox->ListBox;
    TPoint q;
    GetCursorPos(&q);
    q = list->ScreenToClient(q);
    const int h = list->Height();
    const bool scrollable = FListBox->ScrollBar != nullptr;
    // WasInLB asks that the pointer has been level with the list since it opened. The inner
    // TimerMode test keeps further moves from restarting a timer that already runs in that
    // direction.
    if (q.Y < 0 && scrollable && WasInLB) {
        if (TimerMode != 1) {
            TimerMode = 1;
            StartTimer();
        }
    } else if (q.Y > h && scrollable && WasInLB) {
        if (TimerMode != 2) {
            TimerMode = 2;
            StartTimer();
        }
    } else if (q.Y >= 0 && q.Y <= h) {
        if (TimerMode != 0)
            StopTimer();
        // The x is fixed at 1, so only the height of the pointer matters, even when it is beside
        // the list.
        list->TrackMouseMove(1, q.Y);
        WasInLB = true;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Skin and geometry

void TbsSkinCustomComboBox::ChangeSkinData()
{
    TbsSkinCustomControl::ChangeSkinData();
    CalcRects();
    if (FEdit) {
        const bool skinned = FIndex != -1;
        TFont* f = FEdit->Font();
        if (skinned && FUseSkinFont) {
            f->SetStyle(FontStyle);
            f->SetHeight(FontHeight);
            f->SetName(FontName);
            f->SetColor(FontColor);
        } else {
            f->Assign(DefaultFont());
            // With a skin but without its font, the default font's face is used in the skin's
            // colour.
            if (skinned)
                f->SetColor(FontColor);
        }
        if (skinned && !RectIsEmpty(ActiveSkinRect) && (FEdit->Focused() || FMouseIn))
            f->SetColor(ActiveFontColor);
        // This must follow Assign, which would overwrite the charset.
        f->SetCharset(SkinCharset(FSD, DefaultFont()));
        FEdit->SetEditTransparent(skinned);
        if (!Enabled())
            f->SetColor(GetDisabledFontColor());
    }
    Repaint();
    if (!FListBox)
        return;
    FListBox->SetSkinDataName(FIndex == -1 ? std::string() : ListBoxName);
    FListBox->SetSkinData(SkinData());
    FListBox->UpDateScrollBar();
    CalcRects();
    if (FEdit) {
        PlaceEdit();
        if (FIndex != -1) {
            int w = Width(), h = Height();
            AdjustSkinSize(w, h);
            // Bounds are set only when the skin asks for another size, which avoids a needless
            // resize and its WM_SIZE handling.
            if (w != Width() || h != Height())
                SetBounds(Left(), Top(), w, h);
        }
    }
}

void TbsSkinCustomComboBox::DefaultFontChanged() { Font()->Assign(DefaultFont()); }

TColor TbsSkinCustomComboBox::GetDisabledFontColor() { return ::GetDisabledFontColor(FSD, FIndex != -1); }

// ---------------------------------------------------------------------------------------------------------
// Messages

void TbsSkinCustomComboBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS: HandleSetFocus(Message); return;
    case WM_KILLFOCUS: HandleKillFocus(Message); return;
    case WM_SIZE: HandleSize(Message); return;
    case WM_TIMER: HandleTimer(Message); return;
    case WM_MOUSEWHEEL: HandleMouseWheel(Message); return;
    case CM_TEXTCHANGED: HandleTextChanged(Message); return;
    case CM_ENABLEDCHANGED: HandleEnabledChanged(Message); return;
    case CM_MOUSEENTER: HandleMouseEnter(Message); return;
    case CM_MOUSELEAVE: HandleMouseLeave(Message); return;
    case CM_CANCELMODE: HandleCancelMode(Message); return;
    default: TbsSkinComboControl::Dispatch(Message);
    }
}

void TbsSkinCustomComboBox::HandleSetFocus(TMessage& Message)
{
    TbsSkinCustomControl::Dispatch(Message);
    if (!FEdit) {
        Repaint();
        return;
    }
    // The edit takes the focus the combo gets.
    if (FIndex != -1 && !RectIsEmpty(ActiveSkinRect))
        SetEditFontColor(ActiveFontColor);
    if (FEdit->CanFocus())
        FEdit->SetFocus();
}

void TbsSkinCustomComboBox::HandleKillFocus(TMessage& Message)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::Dispatch(Message);
    if (!guard.Alive())
        return;
    if (FEdit) {
        // The edit's own loss of focus closes the list.
        if (FIndex != -1 && !RectIsEmpty(ActiveSkinRect))
            SetEditFontColor(FontColor);
        return;
    }
    // Losing the focus counts as a cancel. CloseUp raises events, hence the guard test before the
    // Repaint.
    if (IsPopupVisible())
        CloseUp(false);
    if (guard.Alive())
        Repaint();
}

void TbsSkinCustomComboBox::HandleSize(TMessage& Message)
{
    TbsSkinCustomControl::Dispatch(Message);
    CalcRects();
    PlaceEdit();
}

// The scroll timer of a press held on the list's ends moves the selection a step.
void TbsSkinCustomComboBox::HandleTimer(TMessage& Message)
{
    TbsSkinCustomControl::Dispatch(Message);
    // Other timers of this window arrive here as well, so the id is compared. The steps change
    // only the highlight and stop at the first and last item.
    if (Message.WParam != ScrollTimerId || !FListBox)
        return;
    const int i = FListBox->ItemIndex();
    if (TimerMode == 1 && i > 0)
        FListBox->SetItemIndex(i - 1);
    else if (TimerMode == 2 && i < FListBox->Items()->Count() - 1)
        FListBox->SetItemIndex(i + 1);
}

// The edit style takes the wheel in its edit.
void TbsSkinCustomComboBox::HandleMouseWheel(TMessage& Message)
{
    Message.Result = 1;
    if (FEdit)
        return;
    // A positive delta is a turn away from the user and moves up. With the list open only the
    // highlight moves; with it closed each turn is a full selection with events.
    if (GET_WHEEL_DELTA_WPARAM(Message.WParam) > 0)
        SelectUp(!IsPopupVisible());
    else
        SelectDown(!IsPopupVisible());
}

void TbsSkinCustomComboBox::HandleTextChanged(TMessage& Message)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::Dispatch(Message);
    // The flag is copied because it is changed below. It tells whether this text came from the
    // edit.
    const bool fromEdit = FromEdit;
    if (FEdit && !fromEdit) {
        // The selection, an accepted list and assignments show in the edit.
        FromEdit = true;
        FEdit->SetText(Text());
        if (!guard.Alive())
            return;
        FromEdit = false;
    }
    OnChange(this);
    // Change is raised here only for text from the edit, because SetItemIndex and CloseUp call it
    // themselves after setting the text.
    if (fromEdit && guard.Alive())
        Change();
}

void TbsSkinCustomComboBox::HandleEnabledChanged(TMessage& Message)
{
    TbsSkinCustomControl::Dispatch(Message);
    if (FEdit) {
        if (!Enabled())
            FEdit->Font()->SetColor(GetDisabledFontColor());
        else
            FEdit->Font()->SetColor(FIndex == -1 ? DefaultFont()->Color() : FontColor);
        FEdit->Invalidate();
    }
    Repaint();
}

void TbsSkinCustomComboBox::HandleMouseEnter(TMessage& Message)
{
    TbsSkinCustomControl::Dispatch(Message);
    // A focused edit already has the active colour, so it is left alone here, and also when the
    // pointer leaves.
    if (FEdit && FIndex != -1 && !RectIsEmpty(ActiveSkinRect) && !FEdit->Focused())
        FEdit->Font()->SetColor(ActiveFontColor);
    FMouseIn = true;
    if ((FIndex != -1 && !RectIsEmpty(ActiveSkinRect)) || FToolButtonStyle)
        Invalidate();
}

void TbsSkinCustomComboBox::HandleMouseLeave(TMessage& Message)
{
    TbsSkinCustomControl::Dispatch(Message);
    if (FEdit && FIndex != -1 && !RectIsEmpty(ActiveSkinRect) && !FEdit->Focused())
        FEdit->Font()->SetColor(FontColor);
    FMouseIn = false;
    // No further move will arrive to clear the button's hover state, so it is dropped here.
    if (Button.MouseIn) {
        Button.MouseIn = false;
        Repaint();
    }
    if ((FIndex != -1 && !RectIsEmpty(ActiveSkinRect)) || FToolButtonStyle)
        Invalidate();
}

// A cancel from anywhere but the combo and its list's parts closes the list.
void TbsSkinCustomComboBox::HandleCancelMode(TMessage& Message)
{
    TbsSkinCustomControl::Dispatch(Message);
    // The sender is only compared, not used as an object. A null sender counts as foreign and
    // closes the list.
    auto* sender = reinterpret_cast<TControl*>(Message.LParam);
    const bool own = sender && (sender == this || sender == FListBox ||
                                (FListBox && (sender == FListBox->ScrollBar || sender == FListBox->HScrollBar ||
                                              sender == FListBox->ListBox)));
    if (!own)
        CloseUp(false);
}

// ---------------------------------------------------------------------------------------------------------
// Painting

int TbsSkinCustomComboBox::ShownIndex() { return FDropDown ? FOldItemIndex : FListBox->ItemIndex(); }

bool TbsSkinCustomComboBox::Hot() { return !RectIsEmpty(ActiveSkinRect) && (FMouseIn || Focused()); }

// Draws the image and text of one item in T, for the skinned, default and tool button faces alike.
// AText replaces the item's text and lets something be drawn even without a valid index.
void TbsSkinCustomComboBox::DrawItemContent(TCanvas* K, int Idx, const TRect& T, int BW, int BH,
                                            const std::string* AText)
{
    const bool valid = Idx >= 0 && Idx < FListBox->Items()->Count();
    if (!valid && !AText)
        return;
    // The background is drawn: the content, a handler's too, goes over it without a box of its own.
    K->Brush()->SetStyle(bsClear);
    // A handler replaces both image and text, AText included. It is called only for a valid index;
    // otherwise nothing is drawn.
    if (OnComboBoxDrawItem.Assigned()) {
        if (valid)
            OnComboBoxDrawItem(K, Idx, BW, BH, T, CBItem.State);
        return;
    }
    TRect t = T;
    if (TCustomImageList* il = Images()) {
        // A negative ImageIndex means each item uses the image with its own number.
        const int i = ImageIndex() < 0 ? Idx : ImageIndex();
        if (i >= 0 && i < il->Count())
            il->Draw(K, t.Left, t.Top + GetRectHeight(t) / 2 - il->Height() / 2, i, true);
        // The text moves over even when no image was drawn, so texts stay aligned. A 16 pixel
        // image shifts it by 18.
        t.Left += il->Width() + 2;
    }
    const std::string text = AText ? *AText : FListBox->Items()->Strings(Idx);
    if (TabWidths() && TabWidths()->Count() > 0)
        DrawTabbedItemText(K, text, t, t.Left + 2, TabWidths());
    else
        DrawClipText(K, text, t);
}

void TbsSkinCustomComboBox::CreateControlDefaultImage(TBitmap* B)
{
    CalcRects();
    if (FToolButtonStyle) {
        DrawDefaultToolButton(B, nullptr);
        return;
    }
    TCanvas* c = B->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(FDefaultColor);
    c->FillRect(Rect(0, 0, Width(), Height()));
    TRect r = Rect(0, 0, Width(), Height());
    Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
    DrawComboButton(c, false, Enabled(), Picture);
    // With an edit present the text is the edit's to show, so no item is drawn under it.
    if (!FEdit)
        DefaultDrawItem(c, ShownIndex());
}

void TbsSkinCustomComboBox::DefaultDrawItem(TCanvas* C, int Idx)
{
    DrawDefaultItem(C, Font(), DefaultFont(), FSD, FDefaultColor, Focused(),
                    [&](TCanvas* K, int W, int H) { DrawItemContent(K, Idx, Rect(2, 0, W - 2, H), W, H, nullptr); });
}

void TbsSkinCustomComboBox::CreateControlSkinImage(TBitmap* B)
{
    CalcRects();
    if (FToolButtonStyle) {
        DrawSkinToolButton(B, nullptr);
        return;
    }
    const bool hot = Hot();
    if (!FUseSkinSize) {
        TRect c = ClRect;
        InflateRect(c, -3, -1);
        ComposeStretchedSkinImage(B, Picture, hot ? ActiveSkinRect : SkinRect, c, true);
    } else if (hot)
        ComposeHorzSkinImage(LTPt.X, GetRectWidth(ActiveSkinRect) - RTPt.X, B, Picture, ActiveSkinRect, Width(),
                             Height(), StretchEffect);
    else
        TbsSkinCustomControl::CreateControlSkinImage(B);
    if (FUseSkinSize)
        DrawComboButton(B->Canvas(), true, Enabled(), Picture);
    else
        DrawComboSkinButton(B->Canvas(), FSD, Enabled());
    if (!FEdit)
        SkinDrawItem(B->Canvas(), B, ShownIndex());
}

void TbsSkinCustomComboBox::SizeFaceImage(TBitmap* B)
{
    // CreateControlSkinImage composes the entry's face first when the combo is drawn at the skin's size
    // and is not hot (CalcRects moves only the combo's own parts, not the face).
    if (!FToolButtonStyle && FUseSkinSize && !Hot())
        SizeForFace(B, Picture, SkinRect, Width(), Height(), FForceBackground);
    else
        TbsSkinCustomControl::SizeFaceImage(B);
}

void TbsSkinCustomComboBox::SkinDrawItem(TCanvas* C, TBitmap* Face, int Idx)
{
    if (GetRectWidth(CBItem.R) <= 0 || GetRectHeight(CBItem.R) <= 0)
        return;
    const bool focused = Focused();
    TBitmap b;
    DrawSkinItemBackground(&b, Face, Picture, ClRect, focused, FMouseIn, FUseSkinSize);
    if (b.Empty())
        return;
    TCanvas* k = b.Canvas();
    ApplySkinFont(k, FUseSkinFont, FontName, FontHeight, FontStyle, DefaultFont(), FSD);
    k->Font()->SetColor(Enabled() ? SkinItemFontColor(focused, FMouseIn) : GetDisabledFontColor());
    // The state is set before DrawItemContent, which hands it to the draw handler.
    CBItem.State = focused ? TOwnerDrawState(odFocused) : TOwnerDrawState(0);
    if (focused && ShowFocus)
        DrawDottedFocusRect(k, Rect(0, 0, b.Width(), b.Height()));
    DrawItemContent(k, Idx, SkinItemTextRect(ClRect, SkinRect, Height(), FUseSkinSize), b.Width(), b.Height(), nullptr);
    C->Draw(CBItem.R.Left, CBItem.R.Top, &b);
}

void TbsSkinCustomComboBox::DrawDefaultToolButton(TBitmap* B, const std::string* AText)
{
    TCanvas* c = B->Canvas();
    const bool open = FDropDown;
    DrawDefaultToolButtonFace(c, Width(), Height(), open, FMouseIn || Focused());
    // At 120 by 20 the content gets 2 to 103 across and the arrow 105 to 120. Both shift by 2
    // pixels when open, for a pressed look.
    TRect t = Rect(2, 2, Width() - 17, Height() - 2);
    TRect arrow = Rect(Width() - 15, 0, Width(), Height());
    if (open) {
        OffsetRect(t, 2, 2);
        OffsetRect(arrow, 2, 2);
    }
    c->Font()->Assign(DefaultFont());
    CBItem.State = 0;
    DrawItemContent(c, ShownIndex(), t, GetRectWidth(t), GetRectHeight(t), AText);
    DrawDropDownArrow(c, arrow, c->Font()->Color());
}

void TbsSkinCustomComboBox::DrawSkinToolButton(TBitmap* B, const std::string* AText)
{
    if (FIndex == -1)
        return;
    TCanvas* c = B->Canvas();
    const bool open = FDropDown, hot = FMouseIn || Focused();
    TbsDataSkinButtonControl* e = DrawSkinToolButtonFace(c, FSD, Width(), Height(), open, hot);
    if (!e)
        return;
    const TRect t = Rect(2, 2, Width() - 17, Height() - 2);
    ApplySkinFont(c, FUseSkinFont, e->FontName, e->FontHeight, e->FontStyle, DefaultFont(), FSD);
    // The first match decides: open, then hot, then enabled or disabled.
    c->Font()->SetColor(open ? e->DownFontColor : hot ? e->ActiveFontColor : Enabled() ? e->FontColor : e->DisabledFontColor);
    CBItem.State = 0;
    DrawItemContent(c, ShownIndex(), t, GetRectWidth(t), GetRectHeight(t), AText);
    DrawToolButtonMarker(c, FSD, e, Rect(Width() - 15, 0, Width(), Height()), open, hot, c->Font()->Color());
}

void TbsSkinCustomComboBox::PaintSkinTo(TCanvas* C, int X, int Y, const std::string& AText)
{
    if (Width() <= 0 || Height() <= 0)
        return;
    // The text is drawn as given: the combo's own text (and its events) are left alone.
    TBitmap b;
    b.SetSize(Width(), Height());
    // The skin data and the rectangles are refreshed first, because this can be called outside the
    // normal painting.
    GetSkinData();
    CalcRects();
    TCanvas* c = b.Canvas();
    if (FToolButtonStyle) {
        if (FIndex == -1)
            DrawDefaultToolButton(&b, &AText);
        else
            DrawSkinToolButton(&b, &AText);
    } else {
        TRect cl = ClRect;
        InflateRect(cl, -3, -1);
        PaintComboFace(&b, this, FDefaultColor, FUseSkinSize, cl);
        if (FIndex == -1)
            c->Font()->Assign(DefaultFont());
        else {
            c->Font()->SetName(FontName);
            c->Font()->SetStyle(FontStyle);
            c->Font()->SetHeight(FontHeight);
            c->Font()->SetColor(FontColor);
        }
        // A clear brush lets the text go over the face without a filled box behind it.
        c->Brush()->SetStyle(bsClear);
        if (TabWidths() && TabWidths()->Count() > 0)
            DrawTabbedItemText(c, AText, CBItem.R, CBItem.R.Left + 2, TabWidths());
        else
            DrawClipText(c, AText, CBItem.R);
    }
    C->Draw(X, Y, &b);
}
