// TbsSkinCustomOfficeComboBox: the office combo box. Selection and its events, keys, the drop-down and the
// tracking of the open list, the messages, and the painting of the closed face.
#include <algorithm>

#include "Forms.h"
#include "TextEngine.h"
#include "bsSkinExCtrls.h"

// Shows one chosen item in a closed face and lets the user pick another from a pop-up list box
// that the combo owns. The list holds the items and the current index; the combo adds
// FOldItemIndex, the index to return to when browsing is cancelled. Keys, wheel and mouse moves go
// through the Select methods or straight to the list, DropDown and CloseUp bracket the browsing,
// and FDropDown makes ShownIndex keep the face on the old item meanwhile. Event handlers may free
// the combo, so code that goes on after an event first asks a TComponentGuard.
TbsSkinCustomOfficeComboBox::TbsSkinCustomOfficeComboBox(TComponent* AOwner) : TbsSkinComboControl(AOwner, false, 7)
{
    FSkinDataName = "combobox";
    FTabStop = true;
    FControlStyle = csAcceptsControls | csCaptureMouse | csOpaque | csDoubleClicks | csReplicatable;
    TFont* f = Font();
    f->SetName("Tahoma");
    f->SetHeight(13);
    f->SetColor(clWindowText);
    f->SetStyle({});
    SetWidth(120);
    SetHeight(41);
    FListBox = new TbsPopupOfficeListBox(this);
    // The list's own window procedure is saved before the hook replaces it, because the destructor
    // has to put it back.
    FListBoxWindowProc = FListBox->WindowProc();
    FListBox->SetWindowProc(TWndMethod(this, &TbsSkinCustomOfficeComboBox::ListBoxWindowProcHook));
    FListBox->SetVisible(false);
    FListBox->SetMouseMoveChangeIndex(true);
    // In the designer the list gets no parent, so it never becomes a child window of the combo
    // there.
    if (!(ComponentState() & csDesigning))
        FListBox->SetParent(this);
    CalcRects();
}

TbsSkinCustomOfficeComboBox::~TbsSkinCustomOfficeComboBox()
{
    if (FListBox) {
        // The hook is bound to this object, so it is taken off before the list is freed; otherwise
        // messages sent during the list's destruction would call into a combo that is itself being
        // destroyed.
        FListBox->SetWindowProc(FListBoxWindowProc);
        FreeAndNil(FListBox);
    }
}

void TbsSkinCustomOfficeComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The list can be freed from outside; the cleared pointer is what the FListBox tests in the
    // other methods look for.
    if (AComponent == FListBox)
        FListBox = nullptr;
    else if (FListBox && AComponent == FListBox->Images())
        FListBox->SetImages(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Properties

void TbsSkinCustomOfficeComboBox::SetListBoxSkinDataName(const std::string& Value)
{
    FListBox->SetSkinDataName(Value);
    // An empty name reaches the list but is not remembered, so ChangeSkinData can still give back
    // the last real name.
    if (!Value.empty())
        FListSkinDataName = Value;
}

void TbsSkinCustomOfficeComboBox::SetShowItemTitle(bool Value)
{
    if (Value == FShowItemTitle)
        return;
    FShowItemTitle = Value;
    Repaint();
}

void TbsSkinCustomOfficeComboBox::SetShowItemImage(bool Value)
{
    if (Value == FShowItemImage)
        return;
    FShowItemImage = Value;
    Repaint();
}

void TbsSkinCustomOfficeComboBox::SetShowItemText(bool Value)
{
    if (Value == FShowItemText)
        return;
    FShowItemText = Value;
    Repaint();
}

void TbsSkinCustomOfficeComboBox::SetDropDownCount(int Value)
{
    // Negative counts are ignored. Zero is accepted and makes DropDown leave the list's height as
    // it is, unless FListBoxHeight is set.
    if (Value >= 0)
        FDropDownCount = Value;
}

void TbsSkinCustomOfficeComboBox::SetToolButtonStyle(bool Value)
{
    if (Value == FToolButtonStyle)
        return;
    FToolButtonStyle = Value;
    // The tool button face is drawn at the control's own size. Switching the style off again does
    // not bring FUseSkinSize back.
    if (Value)
        FUseSkinSize = false;
    Repaint();
}

void TbsSkinCustomOfficeComboBox::SetDefaultColor(TColor Value)
{
    FDefaultColor = Value;
    // CreateControlSkinImage does not read this colour, so a skinned combo needs no redraw.
    if (FIndex == -1)
        Invalidate();
}

void TbsSkinCustomOfficeComboBox::Change() { OnChange(this); }

// ---------------------------------------------------------------------------------------------------------
// Selection

void TbsSkinCustomOfficeComboBox::SetItemIndex(int Value)
{
    // There is no test for an unchanged index: setting the same one again fires OnClick and
    // OnChange again.
    TComponentGuard guard(this);
    FListBox->SetItemIndex(Value);
    if (!guard.Alive() || !FListBox)
        return;
    // The index is read back from the list, so FOldItemIndex holds what the list settled on and
    // not the raw Value.
    FOldItemIndex = FListBox->ItemIndex();
    Repaint();
    // Setting the index in the designer or while the form loads fires no events.
    if (ComponentState() & (csDesigning | csLoading))
        return;
    OnClick(this);
    if (!guard.Alive())
        return;
    Change();
}

void TbsSkinCustomOfficeComboBox::SelectUp(bool AChange)
{
    TComponentGuard guard(this);
    // FindUp moves the list's own index. With AChange false that is all, and FOldItemIndex still
    // holds the item to return to; with AChange true SetItemIndex takes the new index over and
    // fires the events. The three methods below work the same way.
    FListBox->FindUp();
    if (AChange && guard.Alive() && FListBox)
        SetItemIndex(FListBox->ItemIndex());
}

void TbsSkinCustomOfficeComboBox::SelectDown(bool AChange)
{
    TComponentGuard guard(this);
    FListBox->FindDown();
    if (AChange && guard.Alive() && FListBox)
        SetItemIndex(FListBox->ItemIndex());
}

void TbsSkinCustomOfficeComboBox::SelectPageUp(bool AChange)
{
    TComponentGuard guard(this);
    FListBox->FindPageUp();
    if (AChange && guard.Alive() && FListBox)
        SetItemIndex(FListBox->ItemIndex());
}

void TbsSkinCustomOfficeComboBox::SelectPageDown(bool AChange)
{
    TComponentGuard guard(this);
    FListBox->FindPageDown();
    if (AChange && guard.Alive() && FListBox)
        SetItemIndex(FListBox->ItemIndex());
}

void TbsSkinCustomOfficeComboBox::KeyDown(WORD& Key, TShiftState Shift)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::KeyDown(Key, Shift);
    if (!guard.Alive())
        return;
    const bool alt = Shift & ssAlt;
    // While the list is open the keys move its highlight only: Enter (or a click) takes the highlighted
    // item, Escape goes back to the one the list opened with. A closed combo steps with its events.
    const bool open = IsPopupVisible();
    // The open state is read before this call, since the call may close the list and the cases
    // below need to know how things stood when the key arrived.
    if (CloseUpByKey(Key))
        return;
    switch (Key) {
    case VK_PRIOR: SelectPageUp(!open); break;
    case VK_NEXT: SelectPageDown(!open); break;
    case VK_LEFT:
    case VK_UP:
        // Alt with Up or Left closes an open list without accepting; Alt with Down or Right opens
        // a closed one. Key is zeroed either way, so the keystroke counts as used even if nothing
        // had to change.
        if (alt) {
            if (open)
                CloseUp(false);
            Key = 0;
        } else
            SelectUp(!open);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        if (alt) {
            if (!open)
                DropDown();
            Key = 0;
        } else
            SelectDown(!open);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The drop-down

void TbsSkinCustomOfficeComboBox::DropDown()
{
    // An empty list does not open and OnDropDown is not fired, so a handler that fills the list on
    // demand needs at least one item there beforehand.
    if (!FListBox || FListBox->Items()->Count() == 0)
        return;
    // Scrolling past the list's edge stays off until the pointer has been inside the list opened
    // now.
    WasInLB = false;
    if (TimerMode != 0)
        StopTimer();
    TComponentGuard guard(this);
    OnDropDown(this);
    // The handler may have emptied the list, or freed it or the combo, so everything is tested
    // again.
    if (!guard.Alive() || !FListBox || FListBox->Items()->Count() == 0)
        return;
    FListBox->SetWidth(FListBoxWidth != 0 ? FListBoxWidth : Width());
    FListBox->OnDrawItem = OnDrawItem;
    FListBox->SetSkinData(SkinData());
    // A fixed FListBoxHeight wins over FDropDownCount.
    if (FListBoxHeight > 0)
        FListBox->SetHeight(FListBoxHeight);
    else if (FDropDownCount > 0)
        FListBox->SetHeight(FListBox->CalcHeight(FDropDownCount));
    // The right edges are lined up: with Left 100, Width 120 and a list 200 wide, the list starts
    // at 20.
    const TPoint local{Left() + Width() - FListBox->Width(), Top() + Height()};
    TPoint p = Parent() ? Parent()->ClientToScreen(local) : ClientToScreen(TPoint{Width() - FListBox->Width(), Height()});
    TRect work;
    GetPrimaryMonitorRect(true, work);
    GetWindowMonitorRect(Handle(), true, work);
    // A list that would pass the bottom of the work area goes above the combo. With the combo's
    // top at 700, height 41, a list of 300 and a work area ending at 1000, p.Y is 741; 1041 is too
    // low, so p.Y becomes 400 and the list ends at 700.
    if (p.Y + FListBox->Height() > work.Bottom)
        p.Y = p.Y - Height() - FListBox->Height();
    // CloseUp(false) goes back to this index, and ShownIndex returns it while FDropDown is set. It
    // must be taken before the selection is moved about below.
    FOldItemIndex = FListBox->ItemIndex();
    if (FOldItemIndex == 0 && FListBox->Items()->Count() > 1) {
        // Selecting item 1 and then item 0 scrolls the first item (and its group header) to the top.
        FListBox->SetItemIndex(1);
        if (!guard.Alive() || !FListBox)
            return;
        FListBox->SetItemIndex(0);
        if (!guard.Alive() || !FListBox)
            return;
    }
    // Set before the repaint and before Show, so that the tool button is painted in its open
    // state.
    FDropDown = true;
    if (FToolButtonStyle)
        Repaint();
    FListBox->Show(p);
}

void TbsSkinCustomOfficeComboBox::CloseUp(bool Accept)
{
    // The timer stops even when the list is already hidden; for a closed combo that is all this
    // method does, so callers need not check first.
    if (TimerMode != 0)
        StopTimer();
    if (!FListBox || !FListBox->Visible())
        return;
    FListBox->Hide();
    TComponentGuard guard(this);
    const int i = FListBox->ItemIndex();
    // Accepting without a valid index, such as -1, falls through to the branch that restores the
    // old item.
    if (Accept && i >= 0 && i < FListBox->Items()->Count()) {
        Repaint();
        OnClick(this);
        if (!guard.Alive())
            return;
        Change();
        if (!guard.Alive())
            return;
    } else if (FListBox && FOldItemIndex >= 0 && FOldItemIndex < FListBox->Items()->Count()) {
        // The browsing is undone; a stale index (the items were replaced meanwhile) is left alone.
        FListBox->SetItemIndex(FOldItemIndex);
        if (!guard.Alive())
            return;
    }
    // From here ShownIndex reads the list's index again, so the flag has to be cleared before the
    // repaint.
    FDropDown = false;
    Repaint();
    // A cancelled list fires no OnCloseUp. The event comes last because its handler may free the
    // combo.
    if (Accept)
        OnCloseUp(this);
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

void TbsSkinCustomOfficeComboBox::MouseMove(TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::MouseMove(Shift, X, Y);
    if (!guard.Alive())
        return;
    if (IsPopupVisible()) {
        TrackListMouse();
        if (!guard.Alive())
            return;
    }
    if (TrackButtonHover(X, Y))
        Repaint();
}

void TbsSkinCustomOfficeComboBox::TrackListMouse()
{
    if (!FListBox || !FListBox->Visible())
        return;
    TPoint q;
    GetCursorPos(&q);
    // The position comes from the cursor and not from the message, since the message's coordinates
    // belong to the combo.
    q = FListBox->ScreenToClient(q);
    const int h = FListBox->Height();
    const bool scrollable = FListBox->ScrollBar != nullptr;
    // Mode 1 scrolls up while the pointer is above the list, mode 2 down while it is below: with a
    // height of 300, -5 gives 1 and 305 gives 2. The timer starts only when the mode changes, so
    // further moves outside do not restart it.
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
        // Only the vertical position was tested, so a pointer to the left or right of the list
        // still moves the highlight at its height.
        FListBox->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(q.X, q.Y));
        WasInLB = true;
        // The first move inside while FLBDown is clear sets it and takes WasInLB back, so edge
        // scrolling needs one more move inside the list.
        if (!FLBDown) {
            FLBDown = true;
            WasInLB = false;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Skin and geometry

void TbsSkinCustomOfficeComboBox::ChangeSkinData()
{
    TbsSkinCustomControl::ChangeSkinData();
    CalcRects();
    Repaint();
    if (!FListBox)
        return;
    // Without a skin entry the list must be unskinned too: its name is stored and then cleared.
    // Once an entry is found again, the stored name goes back, but only if the list has none of
    // its own by then.
    if (FIndex == -1) {
        if (!FListBox->SkinDataName().empty())
            FListSkinDataName = FListBox->SkinDataName();
        FListBox->SetSkinDataName("");
    } else if (FListBox->SkinDataName().empty())
        FListBox->SetSkinDataName(FListSkinDataName);
    // The skin data is passed on after the name is settled, so the list looks up the right entry.
    FListBox->SetSkinData(SkinData());
    CalcRects();
}

void TbsSkinCustomOfficeComboBox::DefaultFontChanged() { Font()->Assign(DefaultFont()); }

// ---------------------------------------------------------------------------------------------------------
// Messages

void TbsSkinCustomOfficeComboBox::Dispatch(TMessage& Message)
{
    // Cases that call the inherited Dispatch themselves name TbsSkinCustomControl and so bypass
    // TbsSkinComboControl; the default case is the one that goes through it.
    switch (Message.Msg) {
    case WM_SETFOCUS:
        PassOnAndRepaint(Message);
        return;
    case WM_KILLFOCUS: {
        TComponentGuard guard(this);
        TbsSkinCustomControl::Dispatch(Message);
        if (!guard.Alive())
            return;
        // Losing the focus counts as a cancel, so the item chosen before the list opened comes
        // back.
        if (IsPopupVisible())
            CloseUp(false);
        if (guard.Alive())
            Repaint();
        return;
    }
    case WM_SIZE:
        TbsSkinCustomControl::Dispatch(Message);
        // The rectangles depend on the size, so they are worked out after the inherited handler
        // has dealt with the new one.
        CalcRects();
        return;
    case WM_TIMER:
        TbsSkinCustomControl::Dispatch(Message);
        // Other timers pass by. The scroll timer moves only the list's index and fires none of the
        // combo's selection events.
        if (Message.WParam == ScrollTimerId && FListBox) {
            if (TimerMode == 1)
                FListBox->FindUp();
            else if (TimerMode == 2)
                FListBox->FindDown();
        }
        return;
    case WM_MOUSEWHEEL: {
        TComponentGuard guard(this);
        TbsSkinCustomControl::Dispatch(Message);
        if (!guard.Alive())
            return;
        // An open list scrolls, as any list does under the wheel (its highlight and the choice stay); a
        // closed combo steps its choice.
        if (IsPopupVisible())
            FListBox->Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam);
        else if (GET_WHEEL_DELTA_WPARAM(Message.WParam) < 0)
            SelectUp(true);
        else
            SelectDown(true);
        // A nonzero result marks the wheel message as handled.
        Message.Result = 1;
        return;
    }
    case CM_ENABLEDCHANGED:
        PassOnAndRepaint(Message);
        return;
    case CM_MOUSEENTER:
        TbsSkinCustomControl::Dispatch(Message);
        FMouseIn = true;
        // The face is redrawn only where hovering changes it: a skin with an active picture, or
        // the tool button style.
        if ((FIndex != -1 && !RectIsEmpty(ActiveSkinRect)) || FToolButtonStyle)
            Invalidate();
        return;
    case CM_MOUSELEAVE:
        TbsSkinCustomControl::Dispatch(Message);
        FMouseIn = false;
        // MouseMove no longer runs once the pointer has left, so the button's hover state is
        // cleared here.
        if (Button.MouseIn) {
            Button.MouseIn = false;
            Repaint();
        }
        if ((FIndex != -1 && !RectIsEmpty(ActiveSkinRect)) || FToolButtonStyle)
            Invalidate();
        return;
    case CM_CANCELMODE: {
        TbsSkinCustomControl::Dispatch(Message);
        auto* sender = reinterpret_cast<TControl*>(Message.LParam);
        // A cancel that comes from the combo, its list or the list's scroll bar leaves the list
        // open, or using the scroll bar would close it. A null sender counts as foreign.
        const bool own =
            sender && (sender == this || sender == FListBox || (FListBox && sender == FListBox->ScrollBar));
        if (!own)
            CloseUp(false);
        return;
    }
    default: TbsSkinComboControl::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Painting

int TbsSkinCustomOfficeComboBox::ShownIndex() { return FDropDown ? FOldItemIndex : FListBox->ItemIndex(); }

void TbsSkinCustomOfficeComboBox::DrawItemContent(TCanvas* K, int Idx, TRect T, bool WithTitle, const std::string* AText)
{
    // An index out of range is allowed if AText is given: the text is then drawn without a title
    // and with image index -1.
    const bool valid = Idx >= 0 && Idx < FListBox->Items()->Count();
    if (!valid && !AText)
        return;
    // An assigned OnDrawItem replaces the whole content drawing, and for an invalid index nothing
    // is drawn at all.
    if (OnDrawItem.Assigned()) {
        if (valid) {
            K->Brush()->SetStyle(bsClear);
            OnDrawItem(K, Idx, T);
        }
        return;
    }
    TbsSkinOfficeItem* item = valid ? FListBox->Items()->Items(Idx) : nullptr;
    const std::string caption = AText ? *AText : item->Caption();
    K->Brush()->SetStyle(bsClear);
    if (WithTitle && item && FShowItemText && FShowItemTitle && !item->Title().empty()) {
        K->Font()->SetStyle(K->Font()->Style() + fsBold);
        TRect t2 = T;
        t2.Bottom = t2.Top + K->TextHeight(item->Title());
        // DrawText works on the bare handle here, so the font, colour and background mode are set
        // on it by hand.
        HDC dc = K->Handle();
        SelectObject(dc, K->Font()->Handle());
        SetTextColor(dc, ColorToRGB(K->Font()->Color()));
        SetBkMode(dc, TRANSPARENT);
        DrawText(dc, item->Title(), -1, &t2, 0);
        K->Font()->SetStyle(K->Font()->Style() - fsBold);
        // The caption moves up 2 pixels into the title's line box: with T.Top 0 and a title 16
        // high, it starts at 14.
        T.Top = t2.Bottom - 2;
    }
    // With both text and image switched off neither branch runs and the item stays blank.
    if (FShowItemText && !FShowItemImage)
        DrawClipText(K, caption, T);
    else if (FShowItemImage)
        DrawImageAndTextLine(K, T, 0, 2, FShowItemText ? caption : std::string(), item ? item->ImageIndex() : -1,
                             Images(), Enabled());
}

void TbsSkinCustomOfficeComboBox::CreateControlDefaultImage(TBitmap* B)
{
    CalcRects();
    if (FToolButtonStyle) {
        DrawDefaultToolButton(B, nullptr);
        return;
    }
    TCanvas* c = B->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, Width(), Height()));
    TRect r = Rect(0, 0, Width(), Height());
    // Each frame shrinks r by one pixel per side, so a face of 120 by 41 leaves 2, 2, 118, 39 for
    // the fill.
    Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
    Frame3D(c, r, FDefaultColor, FDefaultColor, 1);
    c->Brush()->SetColor(FDefaultColor);
    c->FillRect(r);
    DrawComboButton(c, false, Enabled(), Picture);
    DefaultDrawItem(c, ShownIndex());
}

void TbsSkinCustomOfficeComboBox::DefaultDrawItem(TCanvas* C, int Idx)
{
    // The lambda draws in the item's own coordinates, with 2 pixels free at each side: a width of
    // 100 gives text from 2 to 98.
    DrawDefaultItem(C, Font(), DefaultFont(), FSD, FDefaultColor, Focused(),
                    [&](TCanvas* K, int W, int H) { DrawItemContent(K, Idx, Rect(2, 0, W - 2, H), true, nullptr); });
}

void TbsSkinCustomOfficeComboBox::CreateControlSkinImage(TBitmap* B)
{
    CalcRects();
    if (FToolButtonStyle) {
        DrawSkinToolButton(B, nullptr);
        return;
    }
    // A skin without an active picture never counts as hot, so hover and focus fall back to the
    // normal picture.
    const bool hot = !RectIsEmpty(ActiveSkinRect) && (FMouseIn || Focused());
    if (!FUseSkinSize)
        ComposeStretchedSkinImage(B, Picture, hot ? ActiveSkinRect : SkinRect, ClRect, true);
    else if (hot)
        ComposeHorzSkinImage(LTPt.X, GetRectWidth(ActiveSkinRect) - RTPt.X, B, Picture, ActiveSkinRect, Width(),
                             Height(), StretchEffect);
    else
        TbsSkinCustomControl::CreateControlSkinImage(B);
    if (FUseSkinSize)
        DrawComboButton(B->Canvas(), true, Enabled(), Picture);
    else
        DrawComboSkinButton(B->Canvas(), FSD, Enabled());
    // The item comes last and gets the finished face as well, for use in its background.
    SkinDrawItem(B->Canvas(), B, ShownIndex());
}

void TbsSkinCustomOfficeComboBox::SkinDrawItem(TCanvas* C, TBitmap* Face, int Idx)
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
    // The item is built on its own bitmap, so the text rectangle is relative to that bitmap and
    // not to the combo.
    TRect t = SkinItemTextRect(ClRect, SkinRect, Height(), FUseSkinSize);
    if (FUseSkinSize) {
        k->Font()->SetColor(Enabled() ? SkinItemFontColor(focused, FMouseIn) : GetDisabledFontColor(FSD, true));
        CBItem.State = focused ? TOwnerDrawState(odFocused) : TOwnerDrawState(0);
        // At the skin's own size the item's title is left out; the stretched face below allows it.
        DrawItemContent(k, Idx, t, false, nullptr);
    } else {
        t.Left += 1;
        k->Font()->SetColor(SkinItemFontColor(focused, FMouseIn));
        if (focused && ShowFocus) {
            k->Brush()->SetColor(FSD->SkinColors()->cBtnFace());
            k->DrawFocusRect(Rect(0, 0, b.Width(), b.Height()));
        }
        CBItem.State = focused ? TOwnerDrawState(odFocused) : TOwnerDrawState(0);
        DrawItemContent(k, Idx, t, true, nullptr);
    }
    // Only here does the item get its place on the face, at the corner of CBItem.R.
    C->Draw(CBItem.R.Left, CBItem.R.Top, &b);
}

void TbsSkinCustomOfficeComboBox::DrawDefaultToolButton(TBitmap* B, const std::string* AText)
{
    TCanvas* c = B->Canvas();
    DrawDefaultToolButtonFace(c, Width(), Height(), FDropDown, FMouseIn || Focused());
    c->Font()->Assign(DefaultFont());
    CBItem.State = 0;
    // The text stops 2 pixels short of the arrow's 15 pixel strip: with a width of 120 it runs
    // from 2 to 103 and the arrow from 105 to 120. A null AText means the item's own caption.
    DrawItemContent(c, ShownIndex(), Rect(2, 2, Width() - 17, Height() - 2), true, AText);
    DrawDropDownArrow(c, Rect(Width() - 15, 0, Width(), Height()), c->Font()->Color());
}

void TbsSkinCustomOfficeComboBox::DrawSkinToolButton(TBitmap* B, const std::string* AText)
{
    if (FIndex == -1)
        return;
    TCanvas* c = B->Canvas();
    const bool open = FDropDown, hot = FMouseIn || Focused();
    TbsDataSkinButtonControl* e = DrawSkinToolButtonFace(c, FSD, Width(), Height(), open, hot);
    // Without a button entry there is no font or colour to go on with, so no content is drawn.
    if (!e)
        return;
    ApplySkinFont(c, FUseSkinFont, e->FontName, e->FontHeight, e->FontStyle, DefaultFont(), FSD);
    // The open state wins over hover or focus, and that over the enabled and disabled colours.
    c->Font()->SetColor(open ? e->DownFontColor : hot ? e->ActiveFontColor : Enabled() ? e->FontColor : e->DisabledFontColor);
    CBItem.State = 0;
    DrawItemContent(c, ShownIndex(), Rect(3, 2, Width() - 17, Height() - 2), true, AText);
    DrawToolButtonMarker(c, FSD, e, Rect(Width() - 15, 0, Width(), Height()), open, hot, c->Font()->Color());
}

void TbsSkinCustomOfficeComboBox::PaintSkinTo(TCanvas* C, int X, int Y, const std::string& AText)
{
    if (Width() <= 0 || Height() <= 0)
        return;
    // The text is drawn as given: the combo's own text and events are left alone.
    TBitmap b;
    b.SetSize(Width(), Height());
    // The skin entry and the rectangles are refreshed first, because FIndex picks the branch below
    // and CBItem.R bounds the text.
    GetSkinData();
    CalcRects();
    TCanvas* c = b.Canvas();
    if (FToolButtonStyle) {
        if (FIndex == -1)
            DrawDefaultToolButton(&b, &AText);
        else
            DrawSkinToolButton(&b, &AText);
    } else {
        PaintComboFace(&b, this, FDefaultColor, FUseSkinSize, ClRect);
        if (FIndex == -1)
            c->Font()->Assign(DefaultFont());
        else {
            // The skin's font is used here whatever FUseSkinFont says.
            ApplySkinFont(c, true, FontName, FontHeight, FontStyle, DefaultFont(), FSD);
            c->Font()->SetColor(FontColor);
        }
        c->Brush()->SetStyle(bsClear);
        DrawClipText(c, AText, CBItem.R);
    }
    C->Draw(X, Y, &b);
}
