// The office items, their collection and TbsSkinOfficeListBox: layout, scroll range and bar, selection,
// mouse and keys; and the drop-down TbsPopupOfficeListBox.
#include <algorithm>
#include <climits>

#include "bsReference.h"
#include "Clock.h"
#include "bsDropDownList.h"
#include "bsSkinExCtrls.h"

// ---------------------------------------------------------------------------------------------------------
// TbsSkinOfficeItem

TbsSkinOfficeItem::TbsSkinOfficeItem(TCollection* Collection) : TCollectionItem(Collection)
{
    // An item created at the position the list's ItemIndex already names comes up active at once,
    // since SetItemIndex keeps an index that has no item yet.
    if (TbsSkinOfficeListBox* l = List())
        Active = Index() == l->ItemIndex();
}

// Takes a header out of the list's count before it goes; for an ordinary item the call changes
// nothing.
TbsSkinOfficeItem::~TbsSkinOfficeItem() { HeaderCounted(false); }

TbsSkinOfficeListBox* TbsSkinOfficeItem::List() const
{
    // Gives null for an item outside an office collection, and also while the list is being
    // destroyed, because its destructor clears OfficeListBox first. Callers must test the result.
    auto* items = dynamic_cast<TbsSkinOfficeItems*>(Collection());
    return items ? items->OfficeListBox : nullptr;
}

// The list counts its headers so that its scroll range needs no walk over the items.
void TbsSkinOfficeItem::HeaderCounted(bool Counted)
{
    // Compares with the old FHeader, so it has to run before FHeader is overwritten. Setting the
    // same value twice then counts once.
    if (Counted == FHeader)
        return;
    if (TbsSkinOfficeListBox* l = List())
        l->FHeaderCount += Counted ? 1 : -1;
}

// Copies the fields directly instead of through the setters, so no Changed call comes from here.
// Active, ItemRect and IsVisible are not copied, as they belong to the selection and layout of the
// target's own list.
void TbsSkinOfficeItem::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TbsSkinOfficeItem*>(Source)) {
        FImageIndex = s->FImageIndex;
        FCaption = s->FCaption;
        FTitle = s->FTitle;
        FEnabled = s->FEnabled;
        FChecked = s->FChecked;
        HeaderCounted(s->FHeader);
        FHeader = s->FHeader;
        return;
    }
    TCollectionItem::Assign(Source);
}

void TbsSkinOfficeItem::SetImageIndex(int Value)
{
    FImageIndex = Value;
    // Changed leads to TbsSkinOfficeItems::Update, which repaints the list and refreshes its
    // scroll range. The other setters rely on the same path.
    Changed(false);
}

void TbsSkinOfficeItem::SetTitle(const std::string& Value)
{
    FTitle = Value;
    Changed(false);
}

void TbsSkinOfficeItem::SetCaption(const std::string& Value)
{
    FCaption = Value;
    Changed(false);
}

void TbsSkinOfficeItem::SetEnabled(bool Value)
{
    FEnabled = Value;
    Changed(false);
}

void TbsSkinOfficeItem::SetHeader(bool Value)
{
    // The count must be right before Changed runs, because UpdateScrollInfo computes the range
    // from FHeaderCount.
    HeaderCounted(Value);
    FHeader = Value;
    Changed(false);
}

void TbsSkinOfficeItem::SetChecked(bool Value)
{
    FChecked = Value;
    Changed(false);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinOfficeItems

TbsSkinOfficeItems::TbsSkinOfficeItems(TbsSkinOfficeListBox* AListBox)
    : TCollection(CollectionItemClass<TbsSkinOfficeItem>(), AListBox), OfficeListBox(AListBox)
{
}

TbsSkinOfficeItem* TbsSkinOfficeItems::Add()
{
    // The cast holds because the constructor gave TCollection the class TbsSkinOfficeItem to
    // create.
    auto* item = static_cast<TbsSkinOfficeItem*>(TCollection::Add());
    OfficeListBox->Repaint();
    return item;
}

TbsSkinOfficeItem* TbsSkinOfficeItems::Insert(int Index)
{
    auto* item = static_cast<TbsSkinOfficeItem*>(TCollection::Insert(Index));
    OfficeListBox->Repaint();
    return item;
}

void TbsSkinOfficeItems::Delete(int Index)
{
    TCollection::Delete(Index);
    OfficeListBox->Repaint();
}

void TbsSkinOfficeItems::Clear()
{
    // The list's FItemIndex is not touched here and may then lie past the last item. FindUp,
    // FindDown, the paging methods and KeyUp therefore clamp or test it before use.
    TCollection::Clear();
    OfficeListBox->Repaint();
}

void TbsSkinOfficeItems::Update(TCollectionItem*)
{
    // Item changes can still arrive while the list is being torn down; its window and layout must
    // not be used then.
    if (!OfficeListBox || (OfficeListBox->ComponentState() & csDestroying))
        return;
    OfficeListBox->Repaint();
    OfficeListBox->UpdateScrollInfo();
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinOfficeListBox: construction and properties

TbsSkinOfficeListBox::TbsSkinOfficeListBox(TComponent* AOwner) : TbsSkinCustomControl(AOwner)
{
    FItems = new TbsSkinOfficeItems(this);
    // This name also decides a colour: SkinDrawItem uses the skin entry's own font colour for
    // "listbox" instead of the skin's button text colour.
    FSkinDataName = "listbox";
    SetWidth(150);
    SetHeight(150);
    FControlStyle |= csAcceptsControls | csReplicatable;
}

TbsSkinOfficeListBox::~TbsSkinOfficeListBox()
{
    TbsSkinOfficeItems* items = FItems;
    FItems = nullptr;
    // The items leave without reporting to a list that is going.
    items->OfficeListBox = nullptr;
    // With the back pointer cleared, List() returns null in each item's destructor and Update
    // returns early, so neither reaches into the half-destroyed list.
    delete items;
}

void TbsSkinOfficeListBox::Loaded() { TbsSkinCustomControl::Loaded(); }

void TbsSkinOfficeListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove)
        ForgetRemoved(AComponent, FImages, ScrollBar);
}

void TbsSkinOfficeListBox::SetItems(TbsSkinOfficeItems* Value)
{
    // The items are copied into the list's own collection; Value stays with the caller.
    FItems->Assign(Value);
    Repaint();
    UpdateScrollInfo();
}

void TbsSkinOfficeListBox::SetImages(TCustomImageList* Value) { SetReference(this, FImages, Value); }

void TbsSkinOfficeListBox::SetShowCheckBoxes(bool Value)
{
    if (Value == FShowCheckBoxes)
        return;
    FShowCheckBoxes = Value;
    Repaint();
}

void TbsSkinOfficeListBox::SetHeaderLeftAlignment(bool Value)
{
    if (Value == FHeaderLeftAlignment)
        return;
    FHeaderLeftAlignment = Value;
    Repaint();
}

void TbsSkinOfficeListBox::SetShowLines(bool Value)
{
    if (Value == FShowLines)
        return;
    FShowLines = Value;
    Repaint();
}

void TbsSkinOfficeListBox::SetShowItemTitles(bool Value)
{
    if (Value == FShowItemTitles)
        return;
    FShowItemTitles = Value;
    Repaint();
}

void TbsSkinOfficeListBox::SetItemHeight(int Value)
{
    if (Value == FItemHeight)
        return;
    FItemHeight = Value;
    Repaint();
}

void TbsSkinOfficeListBox::SetHeaderHeight(int Value)
{
    if (Value == FHeaderHeight)
        return;
    FHeaderHeight = Value;
    Repaint();
}

void TbsSkinOfficeListBox::BeginUpdateItems()
{
    // A flag and not a counter, so calls do not nest: the first EndUpdateItems ends the block.
    // Meanwhile UpdateScrollInfo does nothing and the window does not redraw.
    FInUpdateItems = true;
    if (HandleAllocated())
        SendMessage(Handle(), WM_SETREDRAW, 0, 0);
}

void TbsSkinOfficeListBox::EndUpdateItems()
{
    // The flag has to be cleared and redrawing switched on first, or the Repaint and
    // UpdateScrollInfo below would have no effect.
    FInUpdateItems = false;
    if (HandleAllocated())
        SendMessage(Handle(), WM_SETREDRAW, 1, 0);
    Repaint();
    UpdateScrollInfo();
}

int TbsSkinOfficeListBox::CalcHeight(int AItemCount)
{
    // Gives the control height that shows AItemCount rows, but no more than there are. In the
    // default look, 8 rows asked of 5 items at height 30 give 5 * 30 + 5 = 155. In a skin, the
    // part of the control outside the client rectangle is added instead of the 5. Headers are
    // counted at FItemHeight, and the 64-bit sum is clamped to int.
    const int64_t n = std::min(AItemCount, FItems->Count());
    int64_t h;
    if (FIndex == -1)
        h = n * FItemHeight + 5;
    else
        h = n * FItemHeight + Height() - GetRectHeight(NewClRect) + 1;
    return int(std::clamp<int64_t>(h, INT_MIN, INT_MAX));
}

int TbsSkinOfficeListBox::ItemAtPos(int X, int Y)
{
    // Reads the rectangles of the last CalcItemRects, so callers lay out first. The right and
    // bottom edges are outside, so a point on the border of two rows belongs to the lower one.
    // Disabled items are passed over, but headers are returned and callers must test for them.
    for (int i = 0; i < FItems->Count(); ++i) {
        TbsSkinOfficeItem* item = FItems->Items(i);
        const TRect& r = item->ItemRect;
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom && item->Enabled())
            return i;
    }
    return -1;
}

bool TbsSkinOfficeListBox::Selectable(int Index) const
{
    // Index must be valid; the callers bound it.
    TbsSkinOfficeItem* item = FItems->Items(Index);
    return !item->Header() && item->Enabled();
}

// ---------------------------------------------------------------------------------------------------------
// Layout and scrolling

TRect TbsSkinOfficeListBox::ItemsAreaRect()
{
    // In the default look the rows end exactly where the bar begins. At width 150 with a bar of
    // 19, the right edge is 148 - 18 = 130, and AdjustScrollBar puts the bar's left edge at 149 -
    // 19 = 130.
    TRect r = FIndex != -1 ? NewClRect : Rect(2, 2, Width() - 2, Height() - 2);
    if (ScrollBar)
        r.Right -= ScrollBar->Width() - 1;
    return r;
}

void TbsSkinOfficeListBox::CalcItemRects()
{
    FRealMax = 0;
    FItemsRect = ItemsAreaRect();
    // y runs through unscrolled positions, and only the stored rectangles are shifted by the
    // offset. With top 2, a header of 20, an item of 30 and offset 25, the header lies at -23 to
    // -3 and the item at -3 to 27, while FMax becomes 52.
    int y = FItemsRect.Top;
    const int n = FItems->Count();
    for (int i = 0; i < n; ++i) {
        TbsSkinOfficeItem* item = FItems->Items(i);
        const int h = item->Header() ? FHeaderHeight : FItemHeight;
        item->ItemRect = Rect(FItemsRect.Left, y - FScrollOffset, FItemsRect.Left + GetRectWidth(FItemsRect),
                              y + h - FScrollOffset);
        const TRect& r = item->ItemRect;
        // The second test catches a row taller than the area, which covers it while both its edges
        // lie outside.
        item->IsVisible = RectPartInRect(r, FItemsRect) || (r.Top <= FItemsRect.Top && r.Bottom >= FItemsRect.Bottom);
        if (item->IsVisible)
            FRealMax = r.Bottom;
        y += h;
    }
    // FMax is the unscrolled end of all rows, whereas FRealMax is the on-screen bottom of the last
    // visible one. WM_SIZE handling depends on that difference.
    FMax = y;
}

void TbsSkinOfficeListBox::GetScrollInfo(int& AMin, int& AMax, int& APage, int& APosition)
{
    CalcItemRects();
    AMin = 0;
    AMax = FMax - FItemsRect.Top;
    APage = GetRectHeight(FItemsRect);
    // Zero for both means that everything fits. Ten rows of 30 in an area of 146 give 300 and 146;
    // four rows give 0 and 0.
    if (AMax <= APage)
        AMax = APage = 0;
    APosition = FScrollOffset;
}

void TbsSkinOfficeListBox::UpdateScrollInfo()
{
    if (!HandleAllocated() || FInUpdateItems)
        return;
    // The range from the row heights alone (as the layout would find it, without laying out every item).
    FItemsRect = ItemsAreaRect();
    // With 12 items of which 2 are headers, heights 20 and 30 give 2 * 20 + 10 * 30 = 340. The
    // result is right only while HeaderCounted keeps FHeaderCount exact.
    const int64_t total =
        int64_t(FHeaderCount) * FHeaderHeight + int64_t(FItems->Count() - FHeaderCount) * FItemHeight;
    FMax = int(std::clamp<int64_t>(FItemsRect.Top + total, INT_MIN, INT_MAX));
    int mx = FMax - FItemsRect.Top, page = GetRectHeight(FItemsRect);
    // Rows that fill the area exactly still need no bar.
    if (mx <= page)
        mx = page = 0;
    if (mx != 0) {
        if (!ScrollBar)
            ShowScrollbar();
        if (ScrollBar) {
            ScrollBar->SetRange(0, mx, FScrollOffset, page);
            if (ScrollBar->LargeChange() != page)
                ScrollBar->SetLargeChange(page);
        }
    } else if (ScrollBar)
        HideScrollBar();
}

void TbsSkinOfficeListBox::ShowScrollbar()
{
    if (ScrollBar)
        return;
    auto* bar = new TbsSkinScrollBar(this);
    bar->SetVisible(false);
    bar->SetParent(this);
    bar->SetDefaultHeight(0);
    bar->SetDefaultWidth(19);
    bar->SetSmallChange(FItemHeight);
    bar->SetLargeChange(FItemHeight);
    bar->SetSkinDataName("vscrollbar");
    bar->SetKind(sbVertical);
    bar->SetSkinData(SkinData());
    // Attached after the setup calls above, so none of them can scroll the list through SBChange.
    bar->OnChange = TNotifyEvent(this, &TbsSkinOfficeListBox::SBChange);
    ScrollBar = bar;
    // Works on the ScrollBar field, which must therefore be set first. The bar becomes visible
    // only once it has its place.
    AdjustScrollBar();
    bar->SetVisible(true);
    Repaint();
}

void TbsSkinOfficeListBox::HideScrollBar()
{
    if (!ScrollBar)
        return;
    ScrollBar->SetVisible(false);
    // With the pointer null, ItemsAreaRect returns the full width again, and the Repaint below
    // lays the rows out over it.
    FreeAndNil(ScrollBar);
    Repaint();
}

void TbsSkinOfficeListBox::AdjustScrollBar()
{
    if (!ScrollBar)
        return;
    TRect r = FIndex != -1 ? NewClRect : Rect(1, 1, Width() - 1, Height() - 1);
    // The right edge moved in by the bar's width serves as the bar's left edge in SetBounds.
    r.Right -= ScrollBar->Width();
    ScrollBar->SetBounds(r.Right, r.Top, ScrollBar->Width(), GetRectHeight(r));
}

void TbsSkinOfficeListBox::Scroll(int AScrollOffset)
{
    // The offset is taken as given, without clamping. UpdateScrollInfo then hands it back to the
    // bar as its position.
    FScrollOffset = AScrollOffset;
    Repaint();
    UpdateScrollInfo();
}

void TbsSkinOfficeListBox::SBChange(TObject*)
{
    if (ScrollBar)
        Scroll(ScrollBar->Position());
}

void TbsSkinOfficeListBox::ScrollToItem(int Index)
{
    CalcItemRects();
    if (Index < 0 || Index >= FItems->Count())
        return;
    const TRect s = FItems->Items(Index)->ItemRect;
    TRect a = s;
    // Undoing the scroll gives the row's unscrolled place, from which a new offset can be computed
    // whatever the current one is.
    OffsetRect(a, 0, FScrollOffset);
    if (s.Top <= FItemsRect.Top) {
        // The group header above the first item stays in view.
        if (Index == 1 && FItems->Items(0)->Header())
            FScrollOffset = 0;
        else
            FScrollOffset = a.Top - FItemsRect.Top;
        CalcItemRects();
        Invalidate();
    } else if (s.Bottom >= FItemsRect.Bottom) {
        // In the default look the row ends one pixel above the area's bottom. At height 150 the
        // area runs from 2 to 148; a row with unscrolled bottom 182 gives 182 - 146 - 2 + 1 = 35
        // and lands at 147.
        FScrollOffset = a.Bottom - GetRectHeight(FItemsRect) - (Height() - FItemsRect.Bottom) + 1;
        CalcItemRects();
        Invalidate();
    }
    UpdateScrollInfo();
}

// ---------------------------------------------------------------------------------------------------------
// Selection

void TbsSkinOfficeListBox::SetItemIndex(int Value)
{
    // The hover compares with the item selected last, whoever selected it: an item the mouse chose before
    // code moved the selection elsewhere is taken again when the mouse comes back to it.
    FMouseActive = Value < 0 ? -1 : Value;
    // Clearing the selection neither scrolls nor raises a click event.
    if (Value < 0) {
        FItemIndex = Value;
        Repaint();
        return;
    }
    FItemIndex = Value;
    const int n = FItems->Count();
    for (int i = 0; i < n; ++i)
        FItems->Items(i)->Active = i == Value;
    Repaint();
    // An index past the items (a stale one after the items were replaced) is kept without scrolling.
    if (Value >= n)
        return;
    // The click handlers may free the list, so the guard is asked before the list is touched
    // again.
    TComponentGuard guard(this);
    ScrollToItem(Value);
    // Setting the index in the designer or while properties load is no click, so both events are
    // left out.
    if (ComponentState() & (csDesigning | csLoading))
        return;
    TbsSkinOfficeItem* item = FItems->Items(Value);
    item->OnClick(this);
    if (!guard.Alive())
        return;
    OnItemClick(this);
}

void TbsSkinOfficeListBox::SetActiveItem(int Index)
{
    // Selects and scrolls like SetItemIndex but raises no events. A press or drag uses it, and the
    // click follows from MouseUp through SetItemIndex.
    FItemIndex = Index;
    const int n = FItems->Count();
    for (int i = 0; i < n; ++i)
        FItems->Items(i)->Active = i == Index;
    Repaint();
    ScrollToItem(Index);
}

void TbsSkinOfficeListBox::FindUp()
{
    if (FItemIndex < 1)
        return;
    // A stale index starts from the end: with index 9 and 5 items the search begins at item 4.
    for (int i = std::min(FItemIndex, FItems->Count()) - 1; i >= 0; --i)
        if (Selectable(i)) {
            SetItemIndex(i);
            return;
        }
}

void TbsSkinOfficeListBox::FindDown()
{
    // Without a selection the search starts at the first item. A stale index starts past the end,
    // so nothing is selected.
    const int start = FItemIndex < 0 ? 0 : std::min(FItemIndex, FItems->Count()) + 1;
    for (int i = start; i < FItems->Count(); ++i)
        if (Selectable(i)) {
            SetItemIndex(i);
            return;
        }
}

void TbsSkinOfficeListBox::PageWalk(int From, int To, int Step)
{
    // Walks from From to To and selects the first selectable item after a header, so paging stops
    // at the next group. Without one it takes the last selectable item on the way. Going down from
    // 3 to 7 with a header at 5 selects 6; without the header it selects 7. Both ends must be
    // valid indexes.
    int candidate = -1;
    bool headerPassed = false;
    for (int i = From; Step < 0 ? i >= To : i <= To; i += Step) {
        if (headerPassed && Selectable(i)) {
            SetItemIndex(i);
            return;
        }
        if (FItems->Items(i)->Header())
            headerPassed = true;
        else if (Selectable(i))
            candidate = i;
    }
    if (candidate != -1)
        SetItemIndex(candidate);
}

void TbsSkinOfficeListBox::FindPageUp()
{
    if (FItemIndex < 1)
        return;
    FItemsRect = ItemsAreaRect();
    // An area of 146 with rows of 30 makes a page of 4. The inner max prevents a division by zero
    // and the outer one keeps a page at one row or more.
    const int n = std::max(GetRectHeight(FItemsRect) / std::max(FItemHeight, 1), 1);
    const int from = std::min(FItemIndex, FItems->Count()) - 1;
    // From index 10 with a page of 4 this walks items 9 down to 5; near the top it ends at item 0.
    PageWalk(from, std::max(from - n, 0), -1);
}

void TbsSkinOfficeListBox::FindPageDown()
{
    const int from = FItemIndex < 0 ? 0 : std::min(FItemIndex, FItems->Count()) + 1;
    // With the last item selected nothing lies below, and PageWalk must not get an index past the
    // end.
    if (from > FItems->Count() - 1)
        return;
    FItemsRect = ItemsAreaRect();
    const int n = std::max(GetRectHeight(FItemsRect) / std::max(FItemHeight, 1), 1);
    PageWalk(from, std::min(from + n, FItems->Count() - 1), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Mouse and keys

void TbsSkinOfficeListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::MouseDown(Button, Shift, X, Y);
    if (!guard.Alive())
        return;
    // The rows may have moved since the last layout, and ItemAtPos only reads stored rectangles.
    CalcItemRects();
    const int i = ItemAtPos(X, Y);
    if (i != -1 && !FItems->Items(i)->Header() && Button == mbLeft) {
        SetActiveItem(i);
        // Lets MouseMove carry the selection along while the button is held.
        FMouseDown = true;
        FMouseActive = i;
    }
}

void TbsSkinOfficeListBox::MouseMove(TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::MouseMove(Shift, X, Y);
    if (!guard.Alive())
        return;
    CalcItemRects();
    const int i = ItemAtPos(X, Y);
    // Comparing with FMouseActive keeps moves within one row from selecting and repainting it
    // again. With FMouseMoveChangeIndex set, hovering selects without a press.
    if (i != -1 && !FItems->Items(i)->Header() && (FMouseDown || FMouseMoveChangeIndex) && i != FMouseActive) {
        SetActiveItem(i);
        FMouseActive = i;
    }
}

void TbsSkinOfficeListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::MouseUp(Button, Shift, X, Y);
    if (!guard.Alive())
        return;
    FMouseDown = false;
    CalcItemRects();
    const int i = ItemAtPos(X, Y);
    if (i != -1 && !FItems->Items(i)->Header() && Button == mbLeft) {
        SetItemIndex(i);
        if (!guard.Alive())
            return;
    }
    // The click handlers run by SetItemIndex may have changed the selection or removed items, so
    // the index is tested again. FCheckOffset comes from the last painting: with a row starting at
    // 2 and an offset of 14, an X below 16 toggles the check.
    if (FShowCheckBoxes && i != -1 && i == FItemIndex && i < FItems->Count() &&
        X < FItems->Items(i)->ItemRect.Left + FCheckOffset) {
        TbsSkinOfficeItem* item = FItems->Items(i);
        item->SetChecked(!item->Checked());
        if (!guard.Alive())
            return;
        OnItemCheckClick(this);
    }
}

void TbsSkinOfficeListBox::KeyDown(WORD& Key, TShiftState Shift)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::KeyDown(Key, Shift);
    if (!guard.Alive())
        return;
    // Left and right act as up and down, since the list has a single column.
    switch (Key) {
    case VK_PRIOR: FindPageUp(); break;
    case VK_NEXT: FindPageDown(); break;
    case VK_LEFT:
    case VK_UP: FindUp(); break;
    case VK_RIGHT:
    case VK_DOWN: FindDown(); break;
    default: break;
    }
}

void TbsSkinOfficeListBox::KeyUp(WORD& Key, TShiftState Shift)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::KeyUp(Key, Shift);
    if (!guard.Alive())
        return;
    // Toggling on release means that a held space bar, which repeats only its key-down, changes
    // the check once.
    if (FShowCheckBoxes && Key == VK_SPACE && FItemIndex >= 0 && FItemIndex < FItems->Count()) {
        TbsSkinOfficeItem* item = FItems->Items(FItemIndex);
        item->SetChecked(!item->Checked());
        if (guard.Alive())
            OnItemCheckClick(this);
    }
}

void TbsSkinOfficeListBox::WndProc(TMessage& Message)
{
    // A click on an unfocused list focuses it first; the click counts only when the focus came.
    if (DropPressWithoutFocus(Message, [this] {
            if (HandleAllocated())
                ::SetFocus(Handle());
        }))
        return;
    TbsSkinCustomControl::WndProc(Message);
}

void TbsSkinOfficeListBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SIZE:
        TbsSkinCustomControl::Dispatch(Message);
        GetSkinData();
        // A change of width alone cannot uncover space below the rows, so the offset is corrected
        // only for a new height.
        if (Height() != FOldHeight) {
            CalcItemRects();
            // Grown below its last visible item while scrolled: the offset comes back.
            if (FItemsRect.Bottom >= FRealMax && FScrollOffset > 0) {
                // With the area ending at 248 and the last row at 200, offset 60 becomes 12, while
                // offset 30 would stop at 0.
                FScrollOffset = std::max(FScrollOffset - (FItemsRect.Bottom - FRealMax), 0);
                CalcItemRects();
                Invalidate();
            }
        }
        AdjustScrollBar();
        UpdateScrollInfo();
        FOldHeight = Height();
        return;
    case WM_MOUSEWHEEL:
        TbsSkinCustomControl::Dispatch(Message);
        if (ScrollBar) {
            const int d = GET_WHEEL_DELTA_WPARAM(Message.WParam);
            // Each wheel message moves one small step whatever the size of its delta; the list
            // itself follows through the bar's OnChange.
            ScrollBar->SetPosition(d < 0 ? ScrollBar->Position() + ScrollBar->SmallChange()
                                         : ScrollBar->Position() - ScrollBar->SmallChange());
        }
        Message.Result = 1;
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        PassOnAndRepaint(Message);
        return;
    // Without this answer a dialog would use the arrow keys to move the focus, and KeyDown would
    // not get them.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    default: TbsSkinCustomControl::Dispatch(Message);
    }
}

void TbsSkinOfficeListBox::ChangeSkinData()
{
    TbsSkinCustomControl::ChangeSkinData();
    // The colour is refined in steps: the system shadow without a skin, then the skin's shadow
    // colour, then the disabled colour of its "edit" entry if there is one.
    FDisabledFontColor = clBtnShadow;
    if (FSD && !FSD->Empty) {
        FDisabledFontColor = FSD->SkinColors()->cBtnShadow();
        const int i = FSD->GetControlIndex("edit");
        if (i != -1)
            if (auto* e = dynamic_cast<TbsDataSkinEditControl*>(FSD->CtrlList->Items(i)))
                FDisabledFontColor = e->DisabledFontColor;
    }
    if (ScrollBar) {
        ScrollBar->SetSkinData(SkinData());
        // The new skin may have a different client rectangle, so the bar is placed again before
        // the rows are laid out beside it.
        AdjustScrollBar();
    }
    CalcItemRects();
    Repaint();
}

// ---------------------------------------------------------------------------------------------------------
// TbsPopupOfficeListBox

TbsPopupOfficeListBox::TbsPopupOfficeListBox(TComponent* AOwner) : TbsDropDownList(AOwner)
{
    FControlStyle |= csNoDesignVisible;
    SetVisible(false);
}

void TbsPopupOfficeListBox::Show(TPoint Origin)
{
    // The combo supplies the alpha value for the fade, so without one there is nothing more to do.
    auto* combo = ShowOverCombo(Origin);
    if (!combo)
        return;
    // The office fade handles no messages while it runs: nothing can close the list meanwhile.
    combo->FLBDown = false;
    FadeInDropDownList(this, combo->AlphaBlendValue(), [] { return true; });
}
