// TCustomListBox and its Items.
#include "StdCtrls.h"

#include <algorithm>

#include "Clock.h"
#include "Exceptions.h"
#include "SysUtils.h"
#include "TextEngine.h"

// Implements a list box that keeps its items, selection and scroll position itself and answers the
// LB_* messages from the FItems vector. The string list reads FItems directly and makes its
// changes mainly by sending LB_* messages, which DefaultHandler maps to the LB handlers. Code that
// inserts, removes or reorders items must keep FItemIndex, FAnchor and FTopIndex in step and raise
// FItemsVersion, on which FindString's cached answer depends. Mouse and keyboard selection goes
// through UserSelect, which ends in Click, while selection by message does not click. Painting
// builds a DRAWITEMSTRUCT per visible row and passes it to CNDrawItem, then DrawItem.
class TListBoxStrings : public TStrings {
    DECLARE_CLASS(TListBoxStrings, TStrings)
public:
    explicit TListBoxStrings(TCustomListBox* ListBox) : FList(ListBox) {}
    int Add(const std::string& S) override
    {
        // The text travels as a C string, so it is cut at an embedded null character.
        LRESULT r = FList->SendToSelf(LB_ADDSTRING, 0, LPARAM(S.c_str()));
        if (r < 0)
            throw EOutOfResources();
        return int(r);
    }
    int AddObject(const std::string& S, TObject* AObject) override
    {
        // In a sorted list the new item may land anywhere, so the object must go to the index Add
        // returns, not to the last one.
        const int i = Add(S);
        PutObject(i, AObject);
        return i;
    }
    void Insert(int Index, const std::string& S) override
    {
        // Index -1 appends, because the message handler accepts it; other indexes outside 0 to
        // Count throw. The position is used as given even in a sorted list.
        if (FList->SendToSelf(LB_INSERTSTRING, WPARAM(Index), LPARAM(S.c_str())) < 0)
            throw EStringListError::IndexOutOfBounds(Index);
    }
    void Delete(int Index) override
    {
        Check(Index);
        FList->SendToSelf(LB_DELETESTRING, WPARAM(Index), 0);
    }
    void Clear() override { FList->SendToSelf(LB_RESETCONTENT, 0, 0); }

protected:
    std::string Get(int Index) const override
    {
        Check(Index);
        return FList->FItems[size_t(Index)].Text;
    }
    int GetCount() const override { return FList->Count(); }
    TObject* GetObject(int Index) const override
    {
        Check(Index);
        // The object pointer is kept as a plain integer beside the text. Deleting the item drops
        // the pointer without freeing the object, which stays the caller's to manage.
        return reinterpret_cast<TObject*>(FList->FItems[size_t(Index)].Data);
    }
    void PutObject(int Index, TObject* AObject) override
    {
        Check(Index);
        FList->SendToSelf(LB_SETITEMDATA, WPARAM(Index), LPARAM(AObject));
    }
    void Put(int Index, const std::string& S) override
    {
        Check(Index);
        // Replacing text is a delete and an insert at the same index, which would lose the item's
        // data, its selection and the caret. With the caret on 3, replacing item 3 sets FItemIndex
        // to -1, and the insert does not bring it back, hence the copies restored below.
        const TCustomListBox::TItem keep = FList->FItems[size_t(Index)];
        const int focused = FList->FItemIndex;
        FList->SendToSelf(LB_DELETESTRING, WPARAM(Index), 0);
        FList->SendToSelf(LB_INSERTSTRING, WPARAM(Index), LPARAM(S.c_str()));
        FList->FItems[size_t(Index)].Data = keep.Data;
        FList->FItems[size_t(Index)].Selected = keep.Selected;
        FList->FItemIndex = focused;
    }
    void SetUpdateState(bool Updating) override
    {
        if (!FList->HandleAllocated())
            return;
        SendMessage(FList->Handle(), WM_SETREDRAW, Updating ? FALSE : TRUE, 0);
        // Changes made while redraw was off were not painted, so the whole list is repainted once
        // it is on again.
        if (!Updating)
            FList->Invalidate();
    }

private:
    // Delete and PutObject ignore the LB_ERR their messages would answer, and the getters index
    // FItems directly, so a bad index has to be caught here.
    void Check(int Index) const
    {
        if (Index < 0 || Index >= FList->Count())
            throw EStringListError::IndexOutOfBounds(Index);
    }
    // Not owned: the list box owns this object through FStrings.
    TCustomListBox* FList;
};

namespace {

// Lowers A to Z by adding 32, so 'B' (66) becomes 'b' (98). Other bytes pass unchanged, which
// means that non-ASCII UTF-8 text has to match exactly.
inline char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// A case-insensitive (ASCII) prefix test without allocation.
inline bool HasPrefix(const std::string& s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(s[i]) != Fold(prefix[i]))
            return false;
    return true;
}

}   // namespace

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner)
{
    FControlStyle = csSetCaption | csDoubleClicks | csCaptureMouse | csOpaque;
    FTabStop = true;
    FColor = clWindow;
    // Keeps the parent's colour from replacing the window colour set above.
    FParentColor = false;
    FWidth = 121;
    FHeight = 97;
    FStrings = std::make_unique<TListBoxStrings>(this);
}

TCustomListBox::~TCustomListBox()
{
    if (FCanvas)
        FCanvas->FreeHandle();
}

void TCustomListBox::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    if (FBorderStyle == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    // The scroll bar has to match the one UpdateScrollState fills: horizontal with columns,
    // vertical without.
    Params.Style |= FColumns > 0 ? WS_HSCROLL : WS_VSCROLL;
    // Assigned, not added, so redraw-on-resize class styles are dropped; WMSize invalidates the
    // list itself.
    Params.WindowClass.style = CS_DBLCLKS;
}

void TCustomListBox::CreateWnd()
{
    TWinControl::CreateWnd();
    SendFontToWindow();
    // Items may have been added before the window existed, when UpdateScrollState does nothing, so
    // the new window gets its range here. The font goes first because the rows per page depend on
    // it.
    UpdateScrollState();
}

TCanvas* TCustomListBox::Canvas() const { return WindowCanvas(FCanvas); }

LRESULT TCustomListBox::SendToSelf(UINT Msg, WPARAM W, LPARAM L)
{
    // Without a window the message is performed directly, so a list can be filled and changed
    // before its handle is created.
    return HandleAllocated() ? SendMessage(FHandle, Msg, W, L) : Perform(Msg, W, L);
}

TStrings* TCustomListBox::Items() const { return FStrings.get(); }

void TCustomListBox::SetItems(TStrings* v) { FStrings->Assign(v); }

void TCustomListBox::Clear() { FStrings->Clear(); }

int TCustomListBox::ItemIndex()
{
    return (FItemIndex >= 0 && FItemIndex < Count()) ? FItemIndex : -1;
}

void TCustomListBox::SetItemIndex(int v)
{
    if (v < -1 || v >= Count())
        v = -1;
    // With multiple selection this moves just the caret and leaves the selected items alone;
    // otherwise the item also becomes the selected one, and -1 clears the selection.
    if (FMultiSelect)
        SendToSelf(LB_SETCARETINDEX, WPARAM(v), 0);
    else
        SendToSelf(LB_SETCURSEL, WPARAM(intptr_t(v)), 0);
}

void TCustomListBox::SetMultiSelect(bool v)
{
    if (v == FMultiSelect)
        return;
    FMultiSelect = v;
    // Leaving multiple selection keeps at most the caret item selected, as the single-selection
    // code expects; entering it keeps the flags as they are.
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i].Selected = !v ? int(i) == FItemIndex : FItems[i].Selected;
    Invalidate();
}

bool TCustomListBox::Selected(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError::IndexOutOfBounds(Index);
    return FItems[size_t(Index)].Selected;
}

void TCustomListBox::SetSelected(int Index, bool v)
{
    if (Index < 0 || Index >= Count())
        throw EListError::IndexOutOfBounds(Index);
    // LB_SETSEL carries the state in wParam and the index in lParam, the reverse of the usual
    // order. In a single-selection list, deselecting an item that is not current does nothing.
    if (FMultiSelect)
        SendToSelf(LB_SETSEL, v ? TRUE : FALSE, Index);
    else if (v)
        SendToSelf(LB_SETCURSEL, WPARAM(Index), 0);
    else if (FItemIndex == Index)
        SendToSelf(LB_SETCURSEL, WPARAM(intptr_t(-1)), 0);
}

int TCustomListBox::SelCount() const
{
    if (!FMultiSelect)
        return -1;
    return int(std::count_if(FItems.begin(), FItems.end(), [](const TItem& i) { return i.Selected; }));
}

void TCustomListBox::SetSorted(bool v)
{
    if (v == FSorted)
        return;
    FSorted = v;
    if (v) {
        // A stable sort keeps items with equal text in their previous order. Switching sorting off
        // later leaves the items where they are.
        std::stable_sort(FItems.begin(), FItems.end(),
                         [](const TItem& a, const TItem& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
        ++FItemsVersion;
        FItemIndex = -1;
        // Items have moved, so the current index is found again by its Selected flag. With
        // multiple selection the flags do not identify the caret, which stays at -1.
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].Selected && !FMultiSelect)
                FItemIndex = int(i);
        Invalidate();
    }
}

void TCustomListBox::SetTopIndex(int v) { SendToSelf(LB_SETTOPINDEX, WPARAM(std::max(v, 0)), 0); }

void TCustomListBox::SetColumns(int v)
{
    v = std::max(v, 0);
    // CreateParams turns the column count into a scroll bar style, so the value matters when the
    // window is created and a plain store is not enough.
    SetCreationValue(FColumns, v);
}

int TCustomListBox::ItemHeight()
{
    // The lower bound of 1 matters because RowsPerPage and ItemAtPos divide by this height.
    if (FStyle == lbOwnerDrawFixed)
        return std::max(FItemHeight, 1);
    // Zero marks the cached height as unknown; a font change resets it, and the next call measures
    // again.
    if (FFontHeight <= 0)
        FFontHeight = FontLineHeight(Font());
    return FFontHeight;
}

void TCustomListBox::SetItemHeight(int v)
{
    if (v <= 0 || v == FItemHeight)
        return;
    FItemHeight = v;
    UpdateScrollState();
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle v)
{
    if (v == FStyle)
        return;
    FStyle = v;
    UpdateScrollState();
    Invalidate();
}

void TCustomListBox::SetBorderStyle(TFormBorderStyle v) { SetCreationValue(FBorderStyle, v); }

// ---- geometry ----

int TCustomListBox::RowsPerPage() { return std::max(ClientHeight() / ItemHeight(), 1); }

// Gives the rectangle in client coordinates. The index is not checked, so rows scrolled out of
// view give rectangles outside the client area.
TRect TCustomListBox::ItemRect(int Index)
{
    const int h = ItemHeight();
    TRect c = ClientRect();
    if (FColumns > 0) {
        const int rows = RowsPerPage(), w = std::max(c.Width() / FColumns, 1);
        const int rel = Index - FTopIndex;
        // Rounds towards minus infinity, as plain division would put items before the top in the
        // wrong column. With 5 rows, top 10 and index 8, rel is -2, col is -1 and row is 3: the
        // fourth row of the column to the left.
        const int col = rel >= 0 ? rel / rows : -((-rel + rows - 1) / rows);
        const int row = rel - col * rows;
        return Bounds(col * w, row * h, w, h);
    }
    return Bounds(0, (Index - FTopIndex) * h, c.Width(), h);
}

// Existing selects the answer for a miss: -1 when true, or Count() when false.
int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing)
{
    TRect c = ClientRect();
    if (!c.Contains(Pos))
        return Existing ? -1 : Count();
    const int h = ItemHeight();
    int index;
    if (FColumns > 0) {
        const int rows = RowsPerPage(), w = std::max(c.Width() / FColumns, 1);
        // The strip below the last full row belongs to no item. With 5 rows of 13 pixels, Y = 66
        // would otherwise give row 5, which is the first item of the next column.
        if (Pos.Y >= rows * h)
            return Existing ? -1 : Count();
        index = FTopIndex + (Pos.X / w) * rows + Pos.Y / h;
    } else
        index = FTopIndex + Pos.Y / h;
    if (index >= Count())
        return Existing ? -1 : Count();
    return index;
}

void TCustomListBox::UpdateScrollState()
{
    if (!HandleAllocated())
        return;
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    const int rows = RowsPerPage();
    if (FColumns > 0) {
        // Rounds up so that a partly filled column counts: 11 items in 5 rows make 3 columns, and
        // nMax is 2. Ranges and positions are in columns here, and in items for a vertical bar.
        const int columns = (Count() + rows - 1) / rows;
        si.nMax = std::max(columns - 1, 0);
        si.nPage = UINT(FColumns);
        si.nPos = FTopIndex / rows;
        ::SetScrollInfo(FHandle, SB_HORZ, &si, FALSE);
    } else {
        si.nMax = std::max(Count() - 1, 0);
        si.nPage = UINT(rows);
        si.nPos = FTopIndex;
        ::SetScrollInfo(FHandle, SB_VERT, &si, FALSE);
    }
    ScrollStateChanged();
}

void TCustomListBox::ScrollTo(int top)
{
    const int rows = RowsPerPage();
    int maxTop;
    if (FColumns > 0) {
        const int columns = (Count() + rows - 1) / rows;
        // The top stays on a column boundary and the last page stays full where possible. With 23
        // items, 5 rows and 2 columns shown, there are 5 columns and maxTop is 15; a requested top
        // of 12 becomes 10.
        maxTop = std::max(columns - FColumns, 0) * rows;
        top = (std::max(top, 0) / rows) * rows;
    } else
        maxTop = std::max(Count() - rows, 0);
    top = std::clamp(top, 0, maxTop);
    // The item count or page size may have changed although the top did not, so the scroll bar is
    // still updated.
    if (top == FTopIndex) {
        UpdateScrollState();
        return;
    }
    FTopIndex = top;
    Invalidate();
    UpdateScrollState();
}

// Scrolls no further than needed to show the item, and does nothing for an index out of range,
// including -1.
void TCustomListBox::MakeVisible(int index)
{
    if (index < 0 || index >= Count())
        return;
    const int rows = RowsPerPage();
    if (FColumns > 0) {
        // With 5 rows, 2 columns shown and the first column at the left, item 17 lies in column 3;
        // the list scrolls to column 2, whose top item is 10.
        const int col = index / rows, first = FTopIndex / rows;
        if (col < first)
            ScrollTo(col * rows);
        else if (col >= first + FColumns)
            ScrollTo((col - FColumns + 1) * rows);
        return;
    }
    // With 5 rows and top 0, item 12 becomes the last full row by moving the top to 8.
    if (index < FTopIndex)
        ScrollTo(index);
    else if (index >= FTopIndex + rows)
        ScrollTo(index - rows + 1);
}

// ---- items ----

int TCustomListBox::InsertItem(int index, const std::string& text)
{
    // The index must lie between 0 and Count(), which both message handlers ensure before calling.
    FItems.insert(FItems.begin() + index, TItem{text, 0, false});
    ++FItemsVersion;
    // Caret and anchor follow their items: inserting at 2 with the caret on 2 moves it to 3. A
    // value of -1 stays, being below a valid index.
    if (FItemIndex >= index)
        ++FItemIndex;
    if (FAnchor >= index)
        ++FAnchor;
    // A hidden list is painted whole when it shows.
    if (Showing())
        Invalidate();
    UpdateScrollState();
    return index;
}

// Searches from the item following after and wraps round, so the item at after is tested last. An
// out-of-range after, such as -1, starts at 0; an empty prefix matches the first item tested.
int TCustomListBox::FindString(int after, std::string_view prefix) const
{
    const int n = Count();
    if (n == 0)
        return -1;
    const int start = (after < 0 || after >= n) ? 0 : after + 1;
    // A repeated search over unchanged items is answered from the last result, including a failed
    // one. A change to the items that did not raise FItemsVersion would leave a stale index here.
    if (FLastFind.Version == FItemsVersion && FLastFind.Start == start && FLastFind.Prefix == prefix)
        return FLastFind.Found;
    int found = -1;
    for (int i = start; i < n && found < 0; ++i)
        if (HasPrefix(FItems[size_t(i)].Text, prefix))
            found = i;
    for (int i = 0; i < start && found < 0; ++i)
        if (HasPrefix(FItems[size_t(i)].Text, prefix))
            found = i;
    // Stores its own copy of the prefix, because the view points into the caller's memory.
    FLastFind = {FItemsVersion, start, std::string(prefix), found};
    return found;
}

// ---- selection by the user ----

void TCustomListBox::UserSelect(int Index, bool Extend, bool Toggle)
{
    if (Index < 0 || Index >= Count())
        return;
    bool changed = false;
    // Writes a flag only if it differs, repainting just that row and noting the change that
    // decides on Click at the end.
    auto set = [&](int i, bool v) {
        if (FItems[size_t(i)].Selected != v) {
            FItems[size_t(i)].Selected = v;
            changed = true;
            TRect r = ItemRect(i);
            if (HandleAllocated())
                InvalidateRect(FHandle, &r, FALSE);
        }
    };
    const int oldFocus = FItemIndex;
    if (!FMultiSelect) {
        if (FItemIndex >= 0 && FItemIndex < Count() && FItemIndex != Index)
            set(FItemIndex, false);
        set(Index, true);
        // Moving the caret to another item counts as a change even if that item was already
        // flagged as selected.
        changed = changed || Index != oldFocus;
        FItemIndex = Index;
    } else if (Toggle || !FExtendedSelect) {
        set(Index, !FItems[size_t(Index)].Selected);
        FItemIndex = Index;
        FAnchor = Index;
    } else if (Extend) {
        // The range runs from the anchor, which stays put so that further extending turns around
        // the same item. With the anchor at 4 and Index 2, items 2 to 4 are selected and the
        // others cleared.
        const int a = FAnchor >= 0 ? FAnchor : Index;
        for (int i = 0; i < Count(); ++i)
            set(i, i >= std::min(a, Index) && i <= std::max(a, Index));
        FItemIndex = Index;
    } else {
        for (int i = 0; i < Count(); ++i)
            set(i, i == Index);
        FItemIndex = Index;
        FAnchor = Index;
    }
    // The focus frame moves even where no Selected flag changed, so both the old and the new caret
    // row are repainted.
    if (oldFocus != FItemIndex && HandleAllocated()) {
        TRect r = ItemRect(oldFocus);
        InvalidateRect(FHandle, &r, FALSE);
        r = ItemRect(FItemIndex);
        InvalidateRect(FHandle, &r, FALSE);
    }
    MakeVisible(Index);
    // Comes last, after the state is settled and the item scrolled into view, because a click
    // handler may change or free the list.
    if (changed)
        Click();
}

// Finishes a selection made by message: repaints and scrolls, without the Click that UserSelect
// makes.
void TCustomListBox::SelectionChanged(int index)
{
    if (HandleAllocated())
        Invalidate();
    MakeVisible(index);
}

void TCustomListBox::KeyPress(char32_t& Key)
{
    TWinControl::KeyPress(Key);
    if (!FAutoComplete || Key == 0 || Key == 13 || Key == 27 || Key == 9)
        return;
    const uint32_t now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 4294967196 to 100 it gives
    // 200. A pause of 500 ms or more starts a new search text.
    if (now - FLastKeyMs >= 500)
        FFilter.clear();
    FLastKeyMs = now;
    if (Key == 8) {
        // Backspace removes a whole UTF-8 character, not a single byte.
        if (!FFilter.empty())
            FFilter.resize(Utf8PrevPos(FFilter, FFilter.size()));
    } else if (Key >= 32)
        FFilter += Utf8Encode(Key);
    else
        return;
    if (!FFilter.empty()) {
        // Starting from -1 searches the whole list from the top, so a longer prefix can stay on
        // the item already found: "b" and then "be" both stop at "bean" if it is the first match.
        const int found = int(SendToSelf(LB_FINDSTRING, WPARAM(intptr_t(-1)), LPARAM(FFilter.c_str())));
        if (found >= 0) {
            TComponentGuard guard(this);
            UserSelect(found, false, false);
            if (!guard.Alive())
                return;
        }
    }
    // Marks the key as consumed, even when no item matched. Other control characters have returned
    // above with Key unchanged.
    Key = 0;
}

// ---- painting ----

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    // An assigned handler replaces the standard drawing; it runs after CNDrawItem has set the
    // canvas's font and brush for the row's state.
    if (OnDrawItem.Assigned()) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TCanvas* c = Canvas();
    c->FillRect(Rect);
    if (Index < Count()) {
        c->Brush()->SetStyle(bsClear);
        c->TextOut(Rect.Left + 2, Rect.Top, FItems[size_t(Index)].Text);
    }
}

void TCustomListBox::CNDrawItem(TMessage& Message)
{
    const DRAWITEMSTRUCT& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
    TOwnerDrawState state = 0;
    if (dis.itemState & ODS_SELECTED)
        state |= odSelected;
    if (dis.itemState & ODS_FOCUS)
        state |= odFocused;
    if (dis.itemState & ODS_DISABLED)
        state |= odDisabled;
    TControlCanvas* c = static_cast<TControlCanvas*>(Canvas());
    {
        TCanvasOnDC bound(c, dis.hDC);
        c->Font()->Assign(Font());
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(FColor);
        // Selection takes precedence over the disabled look, so a selected item in a disabled list
        // still gets the highlight colours.
        if (state & odSelected) {
            c->Brush()->SetColor(clHighlight);
            c->Font()->SetColor(clHighlightText);
        } else if (state & odDisabled)
            c->Font()->SetColor(clGrayText);
        // An item number of -1 stands for an empty list that has the focus: there is background
        // and focus frame, but no item to draw.
        if (int(dis.itemID) >= 0)
            DrawItem(int(dis.itemID), dis.rcItem, state);
        else
            c->FillRect(dis.rcItem);
        // The frame is drawn by inverting pixels, so it must come after the row's contents, which
        // would otherwise cover it.
        if (state & odFocused)
            ::DrawFocusRect(dis.hDC, &dis.rcItem);
    }
    Message.Result = 1;
}

void TCustomListBox::Paint(HDC DC)
{
    TRect client = ClientRect();
    SetTextColor(DC, ColorToRGB(Font()->Color()));
    SetBkColor(DC, ColorToRGB(FColor));
    // The colours are set on the DC beforehand, so whoever answers this message can still change
    // them.
    HBRUSH brush = HBRUSH(Perform(CN_CTLCOLORLISTBOX, WPARAM(DC), LPARAM(FHandle)));
    FillCtlColorBrush(DC, client, brush, FColor);
    TRect clip;
    GetClipBox(DC, &clip);
    const bool focused = Focused();
    // Draws one row and returns whether the control still exists. A drawing handler may free it,
    // and the loop must then stop without touching a member.
    auto draw = [&](int index, TRect r, UINT itemState) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTBOX;
        dis.itemID = UINT(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = itemState;
        dis.hwndItem = FHandle;
        dis.hDC = DC;
        dis.rcItem = r;
        dis.itemData = index >= 0 ? FItems[size_t(index)].Data : 0;
        TComponentGuard guard(this);
        // Owner-drawn rows go through Perform, so they take the control's full message path;
        // standard rows call the handler directly.
        if (FStyle == lbOwnerDrawFixed) {
            Perform(CN_DRAWITEM, 0, LPARAM(&dis));
        } else {
            TMessage m;
            m.Msg = CN_DRAWITEM;
            m.LParam = LPARAM(&dis);
            CNDrawItem(m);
        }
        return guard.Alive();
    };
    if (Count() == 0) {
        if (focused)
            draw(-1, ItemRect(0), ODS_FOCUS);
        return;
    }
    // Starts at the top item and stops at the first row below the client area, or at the first
    // column right of it. Rows outside the clip box are skipped.
    for (int i = std::max(FTopIndex, 0); i < Count(); ++i) {
        TRect r = ItemRect(i), x;
        if (r.Top >= client.Bottom && FColumns == 0)
            break;
        if (FColumns > 0 && r.Left >= client.Right)
            break;
        if (!IntersectRect(x, r, clip))
            continue;
        UINT st = 0;
        if (FItems[size_t(i)].Selected)
            st |= ODS_SELECTED;
        if (focused && i == FItemIndex)
            st |= ODS_FOCUS;
        if (!Enabled())
            st |= ODS_DISABLED;
        if (!draw(i, r, st))
            return;
    }
}

// ---- messages ----

void TCustomListBox::WndProc(TMessage& Message)
{
    const bool press = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK;
    // Special handling applies to a left press in a list with automatic drag that is not already
    // dragging; everything else takes the inherited route.
    if (!press || DragMode() != dmAutomatic || DragKind() != dkDrag || Dragging()) {
        TWinControl::WndProc(Message);
        return;
    }
    const TShiftState shift = KeysToShiftState(Message.WParam);
    const bool extending = FMultiSelect && (shift & (ssShift | ssCtrl));
    // Pressing an item that is already selected starts the drag without dispatching the press,
    // since UserSelect would reduce a multiple selection to that one item. Shift alone is excluded
    // because it extends the selection.
    if (FMultiSelect && (!(shift & ssShift) || (shift & ssCtrl))) {
        const int i = ItemAtPos(LParamToPoint(Message.LParam), true);
        if (i >= 0 && Selected(i)) {
            BeginDrag(false);
            return;
        }
    }
    // The inherited WndProc is bypassed on this path, so the button state is recorded here. The
    // press is dispatched first, so that the item is selected before the drag begins.
    FControlState |= csLButtonDown;
    TComponentGuard alive(this);
    Dispatch(Message);
    if (alive.Alive() && !extending)
        BeginDrag(false);
}

void TCustomListBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: DefaultHandler(Message); return;
    // Claims the erase without painting, because Paint fills the client area itself; erasing first
    // would add flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case CN_DRAWITEM: CNDrawItem(Message); return;
    case CM_FONTCHANGED:
        // Cleared before the inherited handling, so that code run from there measures with the new
        // font.
        FFontHeight = 0;
        TWinControl::Dispatch(Message);
        UpdateScrollState();
        return;
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TWinControl::Dispatch(Message);
        // Gaining or losing the focus changes just the caret row's frame. With no caret the whole
        // list is repainted, which covers the frame of an empty list.
        if (FItemIndex >= 0) {
            TRect r = ItemRect(FItemIndex);
            if (HandleAllocated())
                InvalidateRect(FHandle, &r, FALSE);
        } else
            Invalidate();
        return;
    default: TWinControl::Dispatch(Message);
    }
}

// Answers the list box messages from the control's own state. They arrive here both from a real
// window and, before one exists, from SendToSelf's direct path.
void TCustomListBox::DefaultHandler(TMessage& Message)
{
    switch (Message.Msg) {
    case LB_ADDSTRING: return LBAddString(Message);
    case LB_INSERTSTRING: return LBInsertString(Message);
    case LB_DELETESTRING: return LBDeleteString(Message);
    case LB_RESETCONTENT: return LBResetContent(Message);
    case LB_SETCURSEL: return LBSetCurSel(Message);
    case LB_GETCURSEL: Message.Result = ValidIndex(FItemIndex) ? FItemIndex : LB_ERR; return;
    case LB_SETSEL: return LBSetSel(Message);
    case LB_GETSEL: return LBGetSel(Message);
    case LB_GETSELCOUNT: Message.Result = FMultiSelect ? SelCount() : LB_ERR; return;
    case LB_GETTEXT: return LBGetText(Message);
    case LB_GETTEXTLEN: return LBGetTextLen(Message);
    case LB_GETCOUNT: Message.Result = Count(); return;
    case LB_GETTOPINDEX: Message.Result = FTopIndex; return;
    case LB_SETTOPINDEX: return LBSetTopIndex(Message);
    case LB_FINDSTRING: return LBFindString(Message);
    case LB_GETITEMRECT: return LBGetItemRect(Message);
    case LB_GETITEMDATA: return LBGetItemData(Message);
    case LB_SETITEMDATA: return LBSetItemData(Message);
    case LB_SETCARETINDEX: return LBSetCaretIndex(Message);
    case LB_GETCARETINDEX: Message.Result = FItemIndex; return;
    case LB_SETITEMHEIGHT: return SetItemHeight(int(Message.LParam));
    case LB_GETITEMHEIGHT: Message.Result = ItemHeight(); return;
    case LB_ITEMFROMPOINT: return LBItemFromPoint(Message);
    case WM_PAINT: return PaintMessage(Message, [this](HDC dc) { Paint(dc); });
    case WM_SIZE: return WMSize(Message);
    case WM_KEYDOWN: return WMKeyDown(Message);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return WMLButtonDown(Message);
    case WM_MOUSEMOVE: return WMMouseMove(Message);
    case WM_LBUTTONUP:
    // Losing the mouse capture ends tracking as well, so later moves do not go on selecting if the
    // button release was not seen here.
    case WM_CAPTURECHANGED: return EndTracking(Message);
    case WM_MOUSEWHEEL: return WMMouseWheel(Message);
    case WM_VSCROLL:
    case WM_HSCROLL: return WMScroll(Message);
    case WM_SETFONT: return WMSetFont(Message);
    default: TWinControl::DefaultHandler(Message);
    }
}

namespace {

// The item index an LB_* message carries in its wParam.
int IndexArg(const TMessage& Message) { return int(intptr_t(Message.WParam)); }

// May return null; the handlers that use it treat null as empty text.
const char* TextArg(const TMessage& Message) { return reinterpret_cast<const char*>(Message.LParam); }

}

void TCustomListBox::LBAddString(TMessage& Message)
{
    const char* t = TextArg(Message);
    std::string s = t ? t : "";
    int at = Count();
    // The search relies on FItems being in AnsiCompareText order. Upper bound puts a new item
    // after those with equal text: "b" added to a, b, c goes to index 2.
    if (FSorted)
        at = int(std::upper_bound(FItems.begin(), FItems.end(), s,
                                  [](const std::string& v, const TItem& i) { return AnsiCompareText(v, i.Text) < 0; }) -
                 FItems.begin());
    Message.Result = InsertItem(at, s);
}

// Index -1 appends.
void TCustomListBox::LBInsertString(TMessage& Message)
{
    const char* t = TextArg(Message);
    int at = IndexArg(Message);
    if (at == -1)
        at = Count();
    // An index equal to Count() is valid and appends. FSorted is not consulted, so a direct insert
    // can break the order that LBAddString relies on.
    if (at < 0 || at > Count()) {
        Message.Result = LB_ERR;
        return;
    }
    Message.Result = InsertItem(at, t ? t : "");
}

void TCustomListBox::LBDeleteString(TMessage& Message)
{
    const int i = IndexArg(Message);
    if (!ValidIndex(i)) {
        Message.Result = LB_ERR;
        return;
    }
    FItems.erase(FItems.begin() + i);
    ++FItemsVersion;
    // Removing the caret item leaves no caret; removing an earlier one shifts it down, so deleting
    // 2 with the caret on 5 gives 4. The anchor follows the same rule.
    if (FItemIndex == i)
        FItemIndex = -1;
    else if (FItemIndex > i)
        --FItemIndex;
    if (FAnchor >= i)
        FAnchor = FAnchor == i ? -1 : FAnchor - 1;
    // Scrolling to the current top clamps it to the shorter list: with 10 items, 5 rows and top 5,
    // deleting one brings the top to 4.
    ScrollTo(FTopIndex);
    Invalidate();
    UpdateScrollState();
    Message.Result = Count();
}

void TCustomListBox::LBResetContent(TMessage&)
{
    FItems.clear();
    ++FItemsVersion;
    FItemIndex = FAnchor = -1;
    FTopIndex = 0;
    Invalidate();
    UpdateScrollState();
}

// Single selection only; an index out of range clears the selection and answers LB_ERR.
void TCustomListBox::LBSetCurSel(TMessage& Message)
{
    if (FMultiSelect) {
        Message.Result = LB_ERR;
        return;
    }
    int i = IndexArg(Message);
    if (i < -1 || i >= Count())
        i = -1;
    // In single selection at most the current item is flagged, so clearing that one flag is
    // enough. It must happen before FItemIndex is overwritten.
    if (ValidIndex(FItemIndex))
        FItems[size_t(FItemIndex)].Selected = false;
    FItemIndex = i;
    if (i >= 0)
        FItems[size_t(i)].Selected = true;
    SelectionChanged(i);
    Message.Result = i < 0 ? LB_ERR : i;
}

// Multi-selection only; item -1 (lParam) sets every item.
void TCustomListBox::LBSetSel(TMessage& Message)
{
    if (!FMultiSelect) {
        Message.Result = LB_ERR;
        return;
    }
    // Here the index is in lParam and wParam holds the new state. The caret and the anchor do not
    // move.
    const int i = int(Message.LParam);
    const bool selected = Message.WParam != 0;
    if (i == -1)
        for (auto& item : FItems)
            item.Selected = selected;
    else if (ValidIndex(i))
        FItems[size_t(i)].Selected = selected;
    else {
        Message.Result = LB_ERR;
        return;
    }
    Invalidate();
}

void TCustomListBox::LBGetSel(TMessage& Message)
{
    const int i = IndexArg(Message);
    Message.Result = !ValidIndex(i) ? LB_ERR : (FItems[size_t(i)].Selected ? 1 : 0);
}

void TCustomListBox::LBGetText(TMessage& Message)
{
    const int i = IndexArg(Message);
    if (!ValidIndex(i)) {
        Message.Result = LB_ERR;
        return;
    }
    // The target is a std::string object, not the character buffer that the native message takes.
    // A null lParam just asks for the length, which is in bytes.
    if (Message.LParam)
        *reinterpret_cast<std::string*>(Message.LParam) = FItems[size_t(i)].Text;
    Message.Result = LRESULT(FItems[size_t(i)].Text.size());
}

void TCustomListBox::LBGetTextLen(TMessage& Message)
{
    const int i = IndexArg(Message);
    Message.Result = !ValidIndex(i) ? LB_ERR : LRESULT(FItems[size_t(i)].Text.size());
}

// An empty list takes any top index from 0 on.
void TCustomListBox::LBSetTopIndex(TMessage& Message)
{
    const int i = IndexArg(Message);
    if (i < 0 || (i >= Count() && Count() > 0)) {
        Message.Result = LB_ERR;
        return;
    }
    // A valid index can still end up lower on the page: with 10 items and 5 rows, asking for 8
    // gives a top of 5.
    ScrollTo(i);
}

void TCustomListBox::LBFindString(TMessage& Message)
{
    const char* t = TextArg(Message);
    Message.Result = FindString(IndexArg(Message), t ? std::string_view(t) : std::string_view());
}

// An empty list answers the rectangle of its first row.
void TCustomListBox::LBGetItemRect(TMessage& Message)
{
    const int i = IndexArg(Message);
    if (i < 0 || i >= std::max(Count(), 1)) {
        Message.Result = LB_ERR;
        return;
    }
    if (Message.LParam)
        *reinterpret_cast<TRect*>(Message.LParam) = ItemRect(i);
    Message.Result = 1;
}

void TCustomListBox::LBGetItemData(TMessage& Message)
{
    const int i = IndexArg(Message);
    Message.Result = !ValidIndex(i) ? LB_ERR : LRESULT(FItems[size_t(i)].Data);
}

void TCustomListBox::LBSetItemData(TMessage& Message)
{
    const int i = IndexArg(Message);
    if (!ValidIndex(i)) {
        Message.Result = LB_ERR;
        return;
    }
    FItems[size_t(i)].Data = uintptr_t(Message.LParam);
}

// In a single-selection list the caret item is the selected one.
void TCustomListBox::LBSetCaretIndex(TMessage& Message)
{
    int i = IndexArg(Message);
    if (i < -1 || i >= Count())
        i = -1;
    FItemIndex = i;
    // With multiple selection the caret moves alone and the flags stay as they were.
    if (!FMultiSelect) {
        for (size_t k = 0; k < FItems.size(); ++k)
            FItems[k].Selected = int(k) == i;
    }
    SelectionChanged(i);
}

// The nearest item, with the high word 1 when the point lies outside the items.
void TCustomListBox::LBItemFromPoint(TMessage& Message)
{
    TPoint p = LParamToPoint(Message.LParam);
    int i = ItemAtPos(p, true);
    const bool outside = i < 0;
    // A miss gives Count(), which the clamp turns into the last index: 3 for a list of 4. An empty
    // list answers 0 with the high word set.
    if (outside)
        i = std::clamp(ItemAtPos(p, false), 0, std::max(Count() - 1, 0));
    Message.Result = MAKELRESULT(i, outside ? 1 : 0);
}

void TCustomListBox::WMSize(TMessage& Message)
{
    TWinControl::DefaultHandler(Message);
    // A taller window can leave the top too far down: with 20 items and top 15, growing from 5 to
    // 8 rows pulls it back to 12.
    ScrollTo(FTopIndex);
    Invalidate();
}

void TCustomListBox::WMKeyDown(TMessage& Message)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const int rows = RowsPerPage();
    const int cur = FItemIndex < 0 ? 0 : FItemIndex;
    int target = -1;
    switch (WORD(Message.WParam)) {
    // Without a caret, the first Up or Down lands on item 0 instead of moving past it.
    case VK_UP: target = FItemIndex < 0 ? 0 : cur - 1; break;
    case VK_DOWN: target = FItemIndex < 0 ? 0 : cur + 1; break;
    // With columns, left and right move by a full column of rows, which keeps the row; without
    // them they act like up and down.
    case VK_LEFT: target = FColumns > 0 ? cur - rows : cur - 1; break;
    case VK_RIGHT: target = FColumns > 0 ? cur + rows : cur + 1; break;
    // A single-column page moves by one row less than the page, so one row of context remains:
    // with 5 rows, item 10 goes to 6, or to 14 on page down.
    case VK_PRIOR: target = cur - (FColumns > 0 ? rows * FColumns : rows - 1); break;
    case VK_NEXT: target = cur + (FColumns > 0 ? rows * FColumns : rows - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count() - 1; break;
    case VK_SPACE:
        if (FMultiSelect && FItemIndex >= 0)
            UserSelect(FItemIndex, false, true);
        return;
    default: TWinControl::DefaultHandler(Message); return;
    }
    // Must come before the clamp, which requires its upper bound not to be below 0.
    if (Count() == 0)
        return;
    target = std::clamp(target, 0, Count() - 1);
    // In a simple multiple-selection list, or with Ctrl held, navigation keeps the selection and
    // the anchor; Space then toggles the caret item.
    if (FMultiSelect && (!FExtendedSelect || ctrl)) {
        // The caret moves alone.
        const int old = FItemIndex;
        FItemIndex = target;
        if (HandleAllocated()) {
            TRect r = ItemRect(old);
            InvalidateRect(FHandle, &r, FALSE);
            r = ItemRect(target);
            InvalidateRect(FHandle, &r, FALSE);
        }
        MakeVisible(target);
        return;
    }
    UserSelect(target, shift && FMultiSelect, false);
}

void TCustomListBox::WMLButtonDown(TMessage& Message)
{
    if (!FocusOnClick())
        return;
    const WPARAM wp = Message.WParam;
    const int i = ItemAtPos(LParamToPoint(Message.LParam), true);
    // A press on empty space leaves the selection as it is. Shift and Ctrl count only with
    // multiple selection.
    if (i >= 0)
        UserSelect(i, (wp & MK_SHIFT) && FMultiSelect, (wp & MK_CONTROL) && FMultiSelect);
    FTracking = !FMultiSelect;
}

// Dragging with the button down selects what the pointer passes; above or below the list it scrolls by a
// row.
void TCustomListBox::WMMouseMove(TMessage& Message)
{
    // Tracking is switched on for single-selection lists alone, so moving the pointer does not
    // disturb a multiple selection.
    if (FTracking && (Message.WParam & MK_LBUTTON) && Count() > 0) {
        TPoint p = LParamToPoint(Message.LParam);
        TRect c = ClientRect();
        int i;
        // Above the list the item before the top is chosen, and below it the first one after the
        // full page; UserSelect then scrolls it into view. With top 4 and 5 rows, that is item 9
        // and the new top is 5. X is clamped, so straying sideways still selects by row.
        if (FColumns == 0 && p.Y < c.Top)
            i = std::max(FTopIndex - 1, 0);
        else if (FColumns == 0 && p.Y >= c.Bottom)
            i = std::min(FTopIndex + RowsPerPage(), Count() - 1);
        else
            i = ItemAtPos(TPoint{std::clamp(p.X, c.Left, c.Right - 1), p.Y}, true);
        // Skipping the current item avoids selecting it again on each small move.
        if (i >= 0 && i != FItemIndex)
            UserSelect(i, false, false);
    }
    TWinControl::DefaultHandler(Message);
}

void TCustomListBox::EndTracking(TMessage& Message)
{
    FTracking = false;
    TWinControl::DefaultHandler(Message);
}

void TCustomListBox::WMMouseWheel(TMessage& Message)
{
    const int notches = GET_WHEEL_DELTA_WPARAM(Message.WParam) / WHEEL_DELTA;
    // Three rows per notch, or three columns: a delta of -240 is -2 notches and moves a
    // single-column list 6 items down. ScrollTo keeps the result in range.
    ScrollTo(FTopIndex - 3 * notches * (FColumns > 0 ? RowsPerPage() : 1));
    Message.Result = 1;
}

// A multi-column list scrolls horizontally by columns, a single-column list vertically by items.
void TCustomListBox::WMScroll(TMessage& Message)
{
    const bool columns = FColumns > 0;
    // Ignores messages of the scroll bar this layout does not use.
    if ((Message.Msg == WM_HSCROLL) != columns)
        return;
    const int unit = columns ? RowsPerPage() : 1;
    const int page = columns ? RowsPerPage() * FColumns : RowsPerPage();
    int top;
    // The thumb position in the high word counts columns in a multi-column list, as
    // UpdateScrollState set it, so it is multiplied by the rows: position 2 with 5 rows means item
    // 10.
    if (ScrollTarget(LOWORD(Message.WParam), FTopIndex, unit, page, int(Message.WParam >> 16) * unit, Count(), top))
        ScrollTo(top);
}

void TCustomListBox::WMSetFont(TMessage&)
{
    FFontHeight = 0;
    // A new font changes the row height and with it the rows per page, so the top is clamped again
    // and the scroll range renewed, after the cached height has been dropped.
    ScrollTo(FTopIndex);
    Invalidate();
}
