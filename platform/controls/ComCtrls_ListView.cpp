// TCustomListView with its items, columns, header window ("SysHeader32") and label editor.
#include "ComCtrls.h"
#include "ViewShared.h"

#include <algorithm>
#include <map>

#include "Clock.h"
#include "Exceptions.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TextEngine.h"

// ---- selection as index ranges ----

class TSelectionRanges {
public:
    // The ranges are disjoint, so only the last one starting at or before i can hold it.
    // upper_bound finds the first range starting after i, and one step back gives the candidate.
    // With 2..4 and 8..9 stored, asking for 5 lands on 8..9, steps back to 2..4 and answers false
    // because 5 > 4.
    bool Contains(int i) const
    {
        auto it = FRanges.upper_bound(i);
        if (it == FRanges.begin())
            return false;
        --it;
        return i <= it->second;
    }
    // Both ends are inclusive and may come in either order. The new range swallows each stored
    // range it overlaps or touches, so the map keeps one entry per unbroken run and Contains needs
    // to look at only one entry.
    void Add(int a, int b)
    {
        if (a > b)
            std::swap(a, b);
        // Merge with touching or overlapping ranges.
        auto it = FRanges.upper_bound(a);
        // At most one range starting at or before a can reach a, because stored ranges never
        // overlap. Comparing with a - 1 also joins a range that ends just before: with 2..4
        // stored, Add(5, 6) sees 4 >= 4 and continues as 2..6.
        if (it != FRanges.begin()) {
            auto prev = std::prev(it);
            if (prev->second >= a - 1) {
                a = prev->first;
                b = std::max(b, prev->second);
                it = FRanges.erase(prev);
            }
        }
        // Ranges to the right are absorbed while they start no later than b + 1, and b grows as
        // they go. With 1..2, 5..6 and 9..9 stored, Add(3, 8) first becomes 1..8, then takes 5..6
        // and 9..9 and ends as the single range 1..9.
        while (it != FRanges.end() && it->first <= b + 1) {
            b = std::max(b, it->second);
            it = FRanges.erase(it);
        }
        FRanges[a] = b;
    }
    // Every range that meets a..b is erased and its parts outside a..b are kept. Removing 4..5
    // from 2..9 leaves 2..3 and 6..9. Indexes that were not selected are simply ignored.
    void Remove(int a, int b)
    {
        if (a > b)
            std::swap(a, b);
        // The remainders are collected here and stored after the loop, so that the walk over the
        // map does not come across pieces it has just produced.
        std::vector<std::pair<int, int>> keep;
        for (auto it = FRanges.begin(); it != FRanges.end();) {
            if (it->second < a || it->first > b) {
                ++it;
                continue;
            }
            if (it->first < a)
                keep.push_back({it->first, a - 1});
            if (it->second > b)
                keep.push_back({b + 1, it->second});
            it = FRanges.erase(it);
        }
        for (auto& k : keep)
            FRanges[k.first] = k.second;
    }
    void Clear() { FRanges.clear(); }
    bool Empty() const { return FRanges.empty(); }
    int Count() const
    {
        // Ends are inclusive, so a range such as 3..3 counts as one.
        int n = 0;
        for (auto& r : FRanges)
            n += r.second - r.first + 1;
        return n;
    }
    int First() const { return FRanges.empty() ? -1 : FRanges.begin()->first; }
    // Every selected index in order.
    std::vector<int> All() const
    {
        std::vector<int> r;
        for (auto& x : FRanges)
            for (int i = x.first; i <= x.second; ++i)
                r.push_back(i);
        return r;
    }
    // Index i was inserted (true) or removed (false): the indexes after it move.
    void Shift(int i, bool inserted)
    {
        // The moved ranges are built in a separate map, since changing keys in place could collide
        // with ranges not yet handled.
        std::map<int, int> next;
        for (auto [a, b] : FRanges) {
            if (inserted) {
                // On insertion a range at or after i moves up whole, and one that spans i is split
                // so that the new item starts out unselected. Inserting at 4 into 2..5 gives 2..3
                // and 5..6.
                if (a >= i)
                    next[a + 1] = b + 1;
                else if (b >= i) {
                    next[a] = i - 1;
                    next[i + 1] = b + 1;
                } else
                    next[a] = b;
            } else {
                // On removal a range holding i shrinks by one at its end, since the items after i
                // move down. A range that was only i matches no branch and disappears.
                if (b < i)
                    next[a] = b;
                else if (a > i)
                    next[a - 1] = b - 1;
                else if (a < b)
                    next[a] = b - 1;
            }
        }
        // The result goes back through Add because a removal can make two ranges touch: with 2..3
        // and 5..6, removing the unselected 4 gives 2..3 and 4..5, which must be stored as 2..5.
        FRanges.clear();
        for (auto& [a, b] : next)
            Add(a, b);
    }
    // Drops the selected indexes that are no longer valid for a list of count items. Index count
    // itself is the first one out of range, so removal starts there.
    void Clamp(int count)
    {
        if (count <= 0) {
            FRanges.clear();
            return;
        }
        Remove(count, INT32_MAX);
    }

private:
    // Maps the first index of each run to its last, inclusive. Runs are disjoint and have at least
    // one unselected index between them; Add restores this, and Contains and Shift depend on it.
    std::map<int, int> FRanges;
};

// ---- the header window ----

// The state of a header press or divider drag. The header is a plain window of class "SysHeader32" whose
// procedure asks its list view (the parent) for the columns.
class THeaderWindow {
public:
    static void RegisterOnce()
    {
        static bool done = false;
        if (!done) {
            RegisterClass("SysHeader32", CS_DBLCLKS, &THeaderWindow::Proc);
            done = true;
        }
    }
    // The header window stores no pointer to its view; the view is found from the parent window at
    // each message. The result is null when the parent is not a TCustomListView, and Proc then
    // falls back to default handling.
    static TCustomListView* ViewOf(HWND h)
    {
        return dynamic_cast<TCustomListView*>(TWinControl::FindControl(GetParent(h)));
    }
    static LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

    int Pressed = -1;        // the section being pressed
    bool PressedIn = false;  // the pointer is still over it
    int Dragging = -1;       // the column whose divider is dragged
    // The drag is measured from DragStartX and DragStartWidth, which stay fixed, so rounding or
    // clamping on one move does not carry over to the next. DragWidth is the latest clamped width
    // and is what MouseUp applies.
    int DragStartX = 0, DragStartWidth = 0, DragWidth = 0;
    bool LineShown = false;
    // In the view's client coordinates, not the header's. ToggleLine draws at this position, so it
    // may change only while the line is not shown.
    int LineX = 0;

    // The section rectangle of column i in header coordinates.
    static TRect SectionRect(TCustomListView* v, HWND h, int i)
    {
        TRect c;
        GetClientRect(h, &c);
        int x = 0;
        for (int k = 0; k < i; ++k)
            x += v->Columns()->Items(k)->Width();
        return Rect(x, 0, x + v->Columns()->Items(i)->Width(), c.Bottom);
    }
    // The column whose divider is at x (the rightmost column ending there that is not hidden), or -1.
    static int DividerAt(TCustomListView* v, int x)
    {
        int right = 0, found = -1;
        for (int k = 0; k < v->Columns()->Count(); ++k) {
            TListColumn* c = v->Columns()->Items(k);
            right += c->Width();
            if (!c->Hidden() && x >= right - 5 && x < right + 5)
                found = k;
        }
        return found;
    }
    // Sections are half-open, so x on a shared edge belongs to the right-hand column and a column
    // of width zero is never found. The answer is -1 to the right of the last column.
    static int SectionAt(TCustomListView* v, int x)
    {
        int left = 0;
        for (int k = 0; k < v->Columns()->Count(); ++k) {
            const int w = v->Columns()->Items(k)->Width();
            if (x >= left && x < left + w)
                return k;
            left += w;
        }
        return -1;
    }
    // Inverting the same pixels twice restores them, so one routine both draws and erases the
    // line. This works only when LineX is the same for both calls: erase first, then move LineX,
    // then draw again.
    void ToggleLine(TCustomListView* v)
    {
        if (!v->HandleAllocated())
            return;
        TWindowDC dc(v->Handle(), GetDCEx(v->Handle(), 0, DCX_CACHE | DCX_CLIPSIBLINGS));
        TRect c = v->ClientRect();
        PatBlt(dc, LineX, 0, 1, c.Height(), DSTINVERT);
        LineShown = !LineShown;
    }
    void Paint(TCustomListView* v, HWND h, HDC dc);

    // ---- the header's procedure, one handler a message ----
    LRESULT PaintMessage(TCustomListView* v, HWND h, WPARAM wp);
    LRESULT SetCursorMessage(TCustomListView* v, HWND h, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT MouseDown(TCustomListView* v, HWND h, TPoint p);
    LRESULT MouseMove(TCustomListView* v, HWND h, TPoint p);
    LRESULT MouseUp(TCustomListView* v, HWND h, TPoint p);
    LRESULT CaptureLost(TCustomListView* v, HWND h);
    static LRESULT GetItemRect(TCustomListView* v, HWND h, int i, TRect* r);
    static LRESULT HitTest(TCustomListView* v, HWND h, HDHITTESTINFO* info);
    static LRESULT GetOrderArray(TCustomListView* v, int count, int* order);
};

// Draws each column as a raised button, or a sunken one with its text moved by a pixel while it is
// pressed and the pointer is over it. Pressed and PressedIn come from the mouse handlers, which
// invalidate the header when the look has to change.
void THeaderWindow::Paint(TCustomListView* v, HWND h, HDC dc)
{
    TRect client;
    GetClientRect(h, &client);
    FillColor(dc, client, clBtnFace);
    HGDIOBJ old = SelectObject(dc, v->Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(clBtnText));
    int right = 0;
    for (int i = 0; i < v->Columns()->Count(); ++i) {
        TRect r = SectionRect(v, h, i);
        right = r.Right;
        if (r.IsEmpty())
            continue;
        TRect e = r;
        DrawEdge(dc, &e, (i == Pressed && PressedIn) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        TListColumn* col = v->Columns()->Items(i);
        TRect t = r;
        InflateRect(t, -4, 0);
        if (i == Pressed && PressedIn)
            OffsetRect(t, 1, 1);
        const UINT align = col->Alignment() == taRightJustify ? DT_RIGHT : col->Alignment() == taCenter ? DT_CENTER : DT_LEFT;
        DrawText(dc, col->Caption(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
    }
    // The strip right of the last column gets an empty raised section, so the header looks
    // continuous across the view.
    if (right < client.Right) {
        TRect rest = Rect(right, 0, client.Right, client.Bottom);
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
    // The selected font belongs to the view's Font object, so the device context must not be left
    // holding it.
    SelectObject(dc, old);
}

LRESULT THeaderWindow::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TCustomListView* v = ViewOf(h);
    // Messages can arrive when the parent cannot be resolved to a list view or the view has no
    // header state; there is nothing to draw or track then.
    if (!v || !v->FHeaderObj)
        return DefWindowProc(h, msg, wp, lp);
    THeaderWindow& s = *v->FHeaderObj;
    switch (msg) {
    // Paint fills the entire client area, so erasing beforehand would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return s.PaintMessage(v, h, wp);
    case WM_SETCURSOR: return s.SetCursorMessage(v, h, msg, wp, lp);
    case WM_LBUTTONDOWN:
    // The class is registered with CS_DBLCLKS, so the second of two quick presses arrives as a
    // double click. Treating it as a press keeps fast repeated column clicks from being lost.
    case WM_LBUTTONDBLCLK: return s.MouseDown(v, h, LParamToPoint(lp));
    case WM_MOUSEMOVE: return s.MouseMove(v, h, LParamToPoint(lp));
    case WM_LBUTTONUP: return s.MouseUp(v, h, LParamToPoint(lp));
    case WM_CAPTURECHANGED: return s.CaptureLost(v, h);
    case HDM_GETITEMCOUNT: return v->Columns()->Count();
    case HDM_GETITEMRECT: return GetItemRect(v, h, int(wp), reinterpret_cast<TRect*>(lp));
    case HDM_HITTEST: return HitTest(v, h, reinterpret_cast<HDHITTESTINFO*>(lp));
    case HDM_GETORDERARRAY: return GetOrderArray(v, int(wp), reinterpret_cast<int*>(lp));
    case HDM_ORDERTOINDEX: return LRESULT(wp);
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

// A nonzero wParam is taken as a device context supplied by the sender and is painted on directly.
// Otherwise BeginPaint and EndPaint are needed, as they also validate the update region.
LRESULT THeaderWindow::PaintMessage(TCustomListView* v, HWND h, WPARAM wp)
{
    if (wp) {
        Paint(v, h, HDC(wp));
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Paint(v, h, dc);
    EndPaint(h, &ps);
    return 0;
}

// The sizing cursor over a divider and while one is dragged.
LRESULT THeaderWindow::SetCursorMessage(TCustomListView* v, HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // WM_SETCURSOR carries no coordinates, so the pointer position is asked for and converted to
    // header coordinates before the divider test.
    TPoint p;
    GetCursorPos(&p);
    ScreenToClient(h, &p);
    if (LOWORD(uintptr_t(lp)) == HTCLIENT && (Dragging >= 0 || DividerAt(v, p.X) >= 0)) {
        SetCursor(LoadCursor(0, IDC_SIZEWE));
        return TRUE;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// A press on a divider starts sizing its column (without FullDrag an inverted line shows the width until
// the release); a press on a section presses it like a button.
LRESULT THeaderWindow::MouseDown(TCustomListView* v, HWND h, TPoint p)
{
    // Dividers are tested before sections, so a press within the grip of an edge sizes the column
    // and never clicks it. Both kinds of press take the capture, which lets MouseMove and MouseUp
    // follow the pointer outside the header.
    const int divider = DividerAt(v, p.X);
    if (divider >= 0) {
        Dragging = divider;
        DragStartX = p.X;
        DragStartWidth = DragWidth = v->Columns()->Items(divider)->Width();
        SetCapture(h);
        v->CancelEditIfAny();
        if (!v->FullDrag()) {
            // SectionRect answers in header coordinates. The header's left edge sits at -FHScroll
            // in the view, so subtracting FHScroll gives the view position where the line belongs.
            LineX = SectionRect(v, h, divider).Right - v->FHScroll;
            ToggleLine(v);
        }
        return 0;
    }
    Pressed = SectionAt(v, p.X);
    PressedIn = Pressed >= 0;
    if (Pressed >= 0) {
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
    }
    return 0;
}

LRESULT THeaderWindow::MouseMove(TCustomListView* v, HWND h, TPoint p)
{
    if (Dragging >= 0) {
        TListColumn* c = v->Columns()->Items(Dragging);
        // The width follows the distance from the press. MaxWidth counts only when positive, and
        // the minimum is applied after it, so MinWidth wins if the two conflict. A column of 80
        // pressed at x = 100 and moved to 130 asks for 110; a MaxWidth of 100 makes it 100.
        int w = DragStartWidth + (p.X - DragStartX);
        if (c->MaxWidth() > 0)
            w = std::min(w, c->MaxWidth());
        w = std::max({w, c->MinWidth(), 0});
        if (w == DragWidth)
            return 0;
        DragWidth = w;
        // With FullDrag each new width goes into the column at once, which lays out the view
        // again. Otherwise only the inverted line moves and the column keeps its width until
        // MouseUp.
        if (v->FullDrag())
            c->SetWidth(w);
        else {
            if (LineShown)
                ToggleLine(v);
            LineX = SectionRect(v, h, Dragging).Left + w - v->FHScroll;
            ToggleLine(v);
        }
        return 0;
    }
    // A press stays captured while the pointer leaves the section. Only crossing its border
    // changes the look, so the header repaints on those moves and not on others.
    if (Pressed >= 0) {
        const bool in = SectionRect(v, h, Pressed).Contains(p);
        if (in != PressedIn) {
            PressedIn = in;
            InvalidateRect(h, nullptr, FALSE);
        }
    }
    return 0;
}

// The release sets the dragged width, or clicks the pressed column when it is still over it.
LRESULT THeaderWindow::MouseUp(TCustomListView* v, HWND h, TPoint p)
{
    if (Dragging >= 0) {
        const int col = Dragging, w = DragWidth;
        if (LineShown)
            ToggleLine(v);
        // Dragging is cleared before the capture is released because ReleaseCapture sends
        // WM_CAPTURECHANGED straight back to this window. CaptureLost then finds no drag and
        // leaves the finished one alone. The column and width were copied to locals for the same
        // reason.
        Dragging = -1;
        if (GetCapture() == h)
            ReleaseCapture();
        v->Columns()->Items(col)->SetWidth(w);
        return 0;
    }
    if (Pressed >= 0) {
        const int pressed = Pressed;
        const bool over = SectionRect(v, h, pressed).Contains(p);
        // The press is reset before ReleaseCapture so that the CaptureLost it causes has nothing
        // to abandon.
        Pressed = -1;
        PressedIn = false;
        if (GetCapture() == h)
            ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        // The click comes last. Its handler may change the columns or free the view, which owns
        // this object, so no member is used after it.
        if (over)
            v->ColClick(v->Columns()->Items(pressed));
    }
    return 0;
}

// Losing the capture abandons a drag (the width stays) and a press.
LRESULT THeaderWindow::CaptureLost(TCustomListView* v, HWND h)
{
    if (Dragging >= 0) {
        if (LineShown)
            ToggleLine(v);
        Dragging = -1;
    }
    if (Pressed >= 0) {
        Pressed = -1;
        InvalidateRect(h, nullptr, FALSE);
    }
    return 0;
}

LRESULT THeaderWindow::GetItemRect(TCustomListView* v, HWND h, int i, TRect* r)
{
    if (i < 0 || i >= v->Columns()->Count() || !r)
        return FALSE;
    *r = SectionRect(v, h, i);
    return TRUE;
}

// Fills in the info record and also returns the item. A divider takes precedence over the section
// beneath it, as in MouseDown. A point inside the header but past the last column keeps
// HHT_NOWHERE and -1.
LRESULT THeaderWindow::HitTest(TCustomListView* v, HWND h, HDHITTESTINFO* info)
{
    if (!info)
        return -1;
    TRect c;
    GetClientRect(h, &c);
    info->iItem = -1;
    info->flags = HHT_NOWHERE;
    if (!c.Contains(info->pt))
        return -1;
    const int divider = DividerAt(v, info->pt.X);
    if (divider >= 0) {
        info->flags = HHT_ONDIVIDER;
        info->iItem = divider;
    } else if ((info->iItem = SectionAt(v, info->pt.X)) >= 0)
        info->flags = HHT_ONHEADER;
    return info->iItem;
}

// Columns are never reordered: the order is the identity.
LRESULT THeaderWindow::GetOrderArray(TCustomListView* v, int count, int* order)
{
    // Writes no more entries than the caller's array holds and no more than there are columns.
    const int n = std::min(count, v->Columns()->Count());
    if (!order)
        return FALSE;
    for (int i = 0; i < n; ++i)
        order[i] = i;
    return TRUE;
}

// ---- columns ----

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

void TListColumn::SetCaption(const std::string& v)
{
    if (v == FCaption)
        return;
    FCaption = v;
    Changed(false);
}

// Negative widths become 0. MinWidth and MaxWidth are not applied here; the header's MouseMove
// applies them to a drag before calling this.
void TListColumn::SetWidth(int v)
{
    v = std::max(v, 0);
    if (v == FWidth)
        return;
    FWidth = v;
    Changed(false);
}

void TListColumn::SetAlignment(TAlignment v)
{
    if (v == FAlignment)
        return;
    FAlignment = v;
    Changed(false);
}

void TListColumn::SetPathEllipsis(bool v)
{
    if (v == FPathEllipsis)
        return;
    FPathEllipsis = v;
    Changed(false);
}

void TListColumn::SetImageIndex(int v)
{
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    Changed(false);
}

TListColumns::TListColumns(TCustomListView* Owner)
    : TCollection([](TCollection* c) -> TCollectionItem* { return new TListColumn(c); }, Owner), FOwner(Owner)
{
}

// A change to the columns, whichever one it is, makes the view place its header again, clamp its
// scroll position and repaint. Column widths decide all three.
void TListColumns::Update(TCollectionItem*) { FOwner->HeaderColumnsChanged(); }

// ---- items ----

class TListItem::TSubItems : public TStringList {
    DECLARE_CLASS(TSubItems, TStringList)
public:
    explicit TSubItems(TListItem* Item) : FItem(Item) {}

protected:
    // Editing the string list directly, for example through SubItems()->Add, must repaint the row
    // just as setting a property of the item does.
    void Changed() override
    {
        TStringList::Changed();
        FItem->Update();
    }

private:
    TListItem* FItem;
};

TListItem::TListItem(TListItems* Owner) : FOwner(Owner) {}
TListItem::~TListItem() = default;

TCustomListView* TListItem::ListView() const { return FOwner ? FOwner->Owner() : nullptr; }

// The list is created on first use, since many items have no sub-items. The painting code reads
// FSubItems directly instead, so that drawing a row does not create empty lists.
TStrings* TListItem::SubItems() const
{
    if (!FSubItems)
        FSubItems = std::make_unique<TSubItems>(const_cast<TListItem*>(this));
    return FSubItems.get();
}

// The shared FTemp item is left out. Owner-data handlers fill it while a row is being painted, and
// invalidating the row for that would make each paint cause the next.
void TListItem::Update()
{
    if (TCustomListView* v = ListView(); v && FIndex >= 0 && v->FTemp.get() != this)
        v->RowChanged(FIndex);
}

void TListItem::SetCaption(const std::string& v)
{
    if (v == FCaption)
        return;
    FCaption = v;
    TCustomListView* lv = ListView();
    // Filling FTemp from an OnData handler stops here, so supplying data raises no change event. A
    // real item repaints its row in any case, but OnChange is held back while the view is loading.
    if (!lv || lv->FTemp.get() == this)
        return;
    Update();
    if (!(lv->ComponentState() & csLoading))
        lv->Change(this, ctText);
}

void TListItem::SetImageIndex(int v)
{
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    TCustomListView* lv = ListView();
    if (!lv || lv->FTemp.get() == this)
        return;
    Update();
    if (!(lv->ComponentState() & csLoading))
        lv->Change(this, ctImage);
}

int TListItem::SubItemImages(int i) const
{
    return (i >= 0 && size_t(i) < FSubItemImages.size()) ? FSubItemImages[size_t(i)] : -1;
}

// The array grows on demand and new slots hold -1, meaning no image: setting index 2 on an empty
// array gives -1, -1, v. Index 0 belongs to the first sub-item, which is column 1. Negative
// indexes are ignored.
void TListItem::SetSubItemImages(int i, int v)
{
    if (i < 0)
        return;
    if (size_t(i) >= FSubItemImages.size())
        FSubItemImages.resize(size_t(i) + 1, -1);
    FSubItemImages[size_t(i)] = v;
    Update();
}

void TListItem::SetStateIndex(int v)
{
    FStateIndex = v;
    Update();
}

bool TListItem::Selected() const
{
    TCustomListView* v = ListView();
    return v && FIndex >= 0 && v->IsSelected(FIndex);
}

// Builds the full selection wanted and hands it to ChangeSelection, which works out the
// differences and raises the events. Without FMultiSelect the other items are dropped first. The
// focus stays where it is.
void TListItem::SetSelected(bool v)
{
    TCustomListView* lv = ListView();
    if (!lv || FIndex < 0 || v == Selected())
        return;
    std::vector<int> sel = lv->FSelection->All();
    if (v) {
        if (!lv->FMultiSelect)
            sel.clear();
        sel.push_back(FIndex);
    } else
        std::erase(sel, FIndex);
    lv->ChangeSelection(sel, lv->FFocused);
}

bool TListItem::Focused() const
{
    TCustomListView* v = ListView();
    return v && FIndex >= 0 && v->FFocused == FIndex;
}

// Passes the present selection through unchanged and moves only the focus; taking the focus away
// leaves no item focused.
void TListItem::SetFocused(bool v)
{
    TCustomListView* lv = ListView();
    if (!lv || FIndex < 0 || v == Focused())
        return;
    lv->ChangeSelection(lv->FSelection->All(), v ? FIndex : -1);
}

void TListItem::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    FChecked = v;
    TCustomListView* lv = ListView();
    Update();
    if (lv && lv->FTemp.get() != this && !(lv->ComponentState() & csLoading))
        lv->Change(this, ctState);
}

int TListItem::Top() { return DisplayRect(drBounds).Top; }

// The collection frees this item during the call, so nothing may use the object afterwards.
void TListItem::Delete()
{
    if (FOwner && FIndex >= 0)
        FOwner->Delete(FIndex);
}

void TListItem::MakeVisible(bool)
{
    if (TCustomListView* v = ListView())
        v->MakeVisible(FIndex);
}

TRect TListItem::DisplayRect(TDisplayCode Code)
{
    TCustomListView* v = ListView();
    return v ? v->ItemDisplayRect(FIndex, Code) : TRect{};
}

bool TListItem::EditCaption()
{
    TCustomListView* v = ListView();
    return v && v->EditIndex(FIndex);
}

// Ends the edit only if this item is the one being edited; another item's editor is left open.
void TListItem::CancelEdit()
{
    if (TCustomListView* v = ListView(); v && v->FEditIndex == FIndex)
        v->EndEdit(false);
}

// Fields are copied directly rather than through the setters, so no OnChange is raised, and the
// row is invalidated at the end. Selection and focus are not copied: the view holds them by index,
// not in the item.
void TListItem::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TListItem*>(Source)) {
        FCaption = s->FCaption;
        SubItems()->Assign(s->SubItems());
        FSubItemImages = s->FSubItemImages;
        FImageIndex = s->FImageIndex;
        FStateIndex = s->FStateIndex;
        FChecked = s->FChecked;
        FData = s->FData;
        Update();
        return;
    }
    TPersistent::Assign(Source);
}

TListItems::TListItems(TCustomListView* Owner) : FOwner(Owner) {}

TListItems::~TListItems()
{
    for (TListItem* i : FItems)
        delete i;
}

// In owner-data mode no items are stored, and the count is just the number last given to SetCount.
int TListItems::Count() const { return FOwner->FOwnerData ? FOwner->FOwnerCount : int(FItems.size()); }

TListItem* TListItems::Add() { return Insert(int(FItems.size())); }

// Index may equal the number of items, which appends. Owner-data views refuse, since they have no
// stored items. The item's index and the view's indexes are adjusted before OnInsert, so the
// handler sees the new numbering.
TListItem* TListItems::Insert(int Index)
{
    if (FOwner->FOwnerData)
        throw EListError("An owner-data list view has no items to insert");
    if (Index < 0 || Index > int(FItems.size()))
        throw EListError::IndexOutOfBounds(Index);
    auto* item = new TListItem(this);
    FItems.insert(FItems.begin() + Index, item);
    // Each item carries its own index, so the new one and all those behind it are renumbered.
    for (size_t i = size_t(Index); i < FItems.size(); ++i)
        FItems[i]->FIndex = int(i);
    // An append moves no existing item. For an insertion further up, the selection, the focus and
    // the edited index move along with their items: with the focus at 2, inserting at 1 makes it
    // 3.
    if (Index < int(FItems.size()) - 1) {
        FOwner->FSelection->Shift(Index, true);
        if (FOwner->FFocused >= Index)
            ++FOwner->FFocused;
        if (FOwner->FEditIndex >= Index)
            ++FOwner->FEditIndex;
    }
    if (!(FOwner->ComponentState() & csLoading))
        FOwner->OnInsert(FOwner, item);
    FOwner->ItemsChanged(true);
    return item;
}

TListItem* TListItems::Item(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError::IndexOutOfBounds(Index);
    return FOwner->ItemOf(Index);
}

// Does nothing unless the view is in owner-data mode. A negative count becomes 0, and CountChanged
// then trims the state that refers to items beyond the new end.
void TListItems::SetCount(int v)
{
    if (!FOwner->FOwnerData)
        return;
    v = std::max(v, 0);
    if (v == FOwner->FOwnerCount)
        return;
    FOwner->FOwnerCount = v;
    FOwner->CountChanged();
}

// For an owner-data view this lowers the count by one, as the data itself lies with the owner.
// Otherwise OnDeletion is raised while the item still exists, and only then is it removed, freed
// and followed by ItemRemoved.
void TListItems::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError::IndexOutOfBounds(Index);
    if (FOwner->FOwnerData) {
        SetCount(FOwner->FOwnerCount - 1);
        return;
    }
    TListItem* item = FItems[size_t(Index)];
    // The deletion handler may free the view, and this collection with it. The guard detects that
    // so no member is touched afterwards.
    TComponentGuard guard(FOwner);
    FOwner->Delete(item);
    if (!guard.Alive())
        return;
    // The handler may have deleted it (or others) already.
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        return;
    Index = int(it - FItems.begin());
    FItems.erase(it);
    delete item;
    // Renumbering comes before ItemRemoved, which then works with a list whose indexes are right
    // again.
    for (size_t i = size_t(Index); i < FItems.size(); ++i)
        FItems[i]->FIndex = int(i);
    FOwner->ItemRemoved(Index);
}

void TListItems::Clear()
{
    WithinUpdate(this, [this] {
        if (FOwner->FOwnerData)
            SetCount(0);
        // Deleting from the end means no remaining item has to be renumbered. Each deletion still
        // raises OnDeletion. In owner-data mode the list is empty already and the loop does not
        // run.
        while (!FItems.empty())
            Delete(int(FItems.size()) - 1);
    });
}

void TListItems::BeginUpdate() { ++FOwner->FUpdateCount; }

void TListItems::EndUpdate()
{
    // Calls nest, and only the outermost one acts. ItemsChanged and RowChanged leave
    // FUpdatePending set while the count is above zero, so any number of changes ends in a single
    // refresh. An extra EndUpdate is ignored.
    if (FOwner->FUpdateCount > 0 && --FOwner->FUpdateCount == 0 && FOwner->FUpdatePending) {
        FOwner->FUpdatePending = false;
        FOwner->ItemsChanged(true);
    }
}

void TListItems::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TListItems*>(Source)) {
        WithinUpdate(this, [&] {
            Clear();
            for (int i = 0; i < s->Count(); ++i)
                Add()->Assign(s->Item(i));
        });
        return;
    }
    TPersistent::Assign(Source);
}

// ---- the view ----

TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner), FColumns(std::make_unique<TListColumns>(this)), FItems(std::make_unique<TListItems>(this)),
      FTemp(std::make_unique<TListItem>(nullptr)), FSelection(std::make_unique<TSelectionRanges>()),
      FHeaderObj(std::make_unique<THeaderWindow>())
{
    FControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FWidth = 250;
    FHeight = 150;
    // FTemp is created without an owner and connected here, so that its ListView() finds this view
    // and the setters can recognise it as the shared item.
    FTemp->FOwner = FItems.get();
}

TCustomListView::~TCustomListView()
{
    if (FCanvas)
        FCanvas->FreeHandle();
    // The items go before the header state: deleting them reaches back into the view.
    FItems.reset();
}

TCanvas* TCustomListView::Canvas() const { return WindowCanvas(FCanvas); }

void TCustomListView::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    ScrollingViewParams(Params, FBorderStyle);
}

void ScrollingViewParams(TCreateParams& Params, TFormBorderStyle BorderStyle)
{
    if (BorderStyle == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    Params.Style |= WS_VSCROLL | WS_HSCROLL;
    // This assignment replaces the class styles set before. Without CS_HREDRAW and CS_VREDRAW a
    // resize does not repaint the entire window by itself, so WMSize invalidates it.
    Params.WindowClass.style = CS_DBLCLKS;
}

void TCustomListView::CreateWnd()
{
    TWinControl::CreateWnd();
    SendFontToWindow();
    // The image lists the window shows (through the messages, so the view's WindowProc sees them).
    for (int which : {LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE})
        if (TCustomImageList* l = ImageListObject(which))
            SendMessage(FHandle, LVM_SETIMAGELIST, WPARAM(which), LPARAM(l->Handle()));
    // The header and the scroll ranges come after the font and the image lists, since the row and
    // header heights are computed from them.
    UpdateHeader();
    UpdateScrollState();
}

void TCustomListView::DestroyWnd()
{
    // The editor is closed while its window still exists, and the text is discarded. The header is
    // a child window and goes down with the view, so its handle is forgotten and UpdateHeader
    // makes a new one next time.
    EndEdit(false);
    FHeader = 0;
    TWinControl::DestroyWnd();
}

void TCustomListView::Loaded()
{
    TWinControl::Loaded();
    // ItemsChanged only notes a pending change while the view is loading, so the layout and
    // repaint are done here.
    ItemsChanged(true);
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // An image list that is being freed is taken out through the setter, which also clears the
    // handle the window was given. One list may serve in several roles, so all three are checked.
    if (AComponent == FSmallImages)
        SetSmallImages(nullptr);
    if (AComponent == FLargeImages)
        SetLargeImages(nullptr);
    if (AComponent == FStateImages)
        SetStateImages(nullptr);
}

// ---- properties ----

void TCustomListView::SetViewStyle(TViewStyle Value)
{
    if (Value == FViewStyle)
        return;
    EndEdit(false);
    FViewStyle = Value;
    // The scroll positions cannot be carried over because their units differ by style. FTopIndex
    // is a row in the report style but pixels in the icon styles, and FHScroll is pixels in the
    // report style but columns in the list style.
    FTopIndex = 0;
    FHScroll = 0;
    UpdateHeader();
    ItemsChanged(true);
}

void TCustomListView::SetShowColumnHeaders(bool v)
{
    if (v == FShowColumnHeaders)
        return;
    FShowColumnHeaders = v;
    UpdateHeader();
    ItemsChanged(true);
}

void TCustomListView::SetGridLines(bool v)
{
    if (v == FGridLines)
        return;
    FGridLines = v;
    ItemsChanged(true);
}

void TCustomListView::SetRowSelect(bool v)
{
    if (v == FRowSelect)
        return;
    FRowSelect = v;
    Invalidate();
}

void TCustomListView::SetHideSelection(bool v)
{
    if (v == FHideSelection)
        return;
    FHideSelection = v;
    Invalidate();
}

void TCustomListView::SetMultiSelect(bool v)
{
    if (v == FMultiSelect)
        return;
    FMultiSelect = v;
    // Only one item may stay selected: the focused one if it is selected, else the first. With 1,
    // 3 and 5 selected, focus on 3 keeps 3, while focus on 2 keeps 1.
    if (!v && FSelection->Count() > 1) {
        const int keep = FFocused >= 0 && IsSelected(FFocused) ? FFocused : FSelection->First();
        ChangeSelection({keep}, FFocused);
    }
}

void TCustomListView::SetCheckboxes(bool v)
{
    if (v == FCheckboxes)
        return;
    FCheckboxes = v;
    Invalidate();
}

void TCustomListView::SetOwnerData(bool v)
{
    if (v == FOwnerData)
        return;
    // Clearing must happen under the old mode, since Clear looks at FOwnerData. With the flag set
    // first, the stored items would be left behind in the list.
    FItems->Clear();
    FOwnerData = v;
    FOwnerCount = 0;
    ItemsChanged(true);
}

void TCustomListView::SetIconWrapText(bool v)
{
    FIconWrapText = v;
    Invalidate();
}

void TCustomListView::SetBorderStyle(TFormBorderStyle v) { SetCreationValue(FBorderStyle, v); }

namespace {

// With a window the handle goes through LVM_SETIMAGELIST, and LVMSetImageList then refreshes the
// layout. Without one only the reference is kept, and CreateWnd sends the message later.
void SetList(TCustomListView* v, TCustomImageList*& field, TCustomImageList* value, int which)
{
    if (field == value)
        return;
    SetReference(v, field, value);
    if (v->HandleAllocated())
        SendMessage(v->Handle(), LVM_SETIMAGELIST, WPARAM(which), LPARAM(value ? value->Handle() : 0));
}

}   // namespace

void TCustomListView::SetSmallImages(TCustomImageList* v) { SetList(this, FSmallImages, v, LVSIL_SMALL); }
void TCustomListView::SetLargeImages(TCustomImageList* v) { SetList(this, FLargeImages, v, LVSIL_NORMAL); }
void TCustomListView::SetStateImages(TCustomImageList* v) { SetList(this, FStateImages, v, LVSIL_STATE); }

// The component set as a property takes precedence. Without one, the handle last received by
// message is looked up, so lists set by LVM_SETIMAGELIST are measured and drawn too.
TCustomImageList* TCustomListView::ImageListObject(int Which) const
{
    switch (Which) {
    case LVSIL_NORMAL: return FLargeImages ? FLargeImages : GetImageListObject(FImageHandles[0]);
    case LVSIL_SMALL: return FSmallImages ? FSmallImages : GetImageListObject(FImageHandles[1]);
    case LVSIL_STATE: return FStateImages ? FStateImages : GetImageListObject(FImageHandles[2]);
    default: return nullptr;
    }
}

HIMAGELIST TCustomListView::ImageListHandle(int Which) const
{
    return (Which >= 0 && Which < 3) ? FImageHandles[Which] : 0;
}

// ---- the model ----

TListItem* TCustomListView::ItemOf(int Index, uint8_t Request)
{
    if (!FOwnerData)
        return (Index >= 0 && Index < int(FItems->FItems.size())) ? FItems->FItems[size_t(Index)] : nullptr;
    if (Index < 0 || Index >= FOwnerCount)
        return nullptr;
    TListItem* t = FTemp.get();
    // The fields are reset first so that whatever the handler leaves unset shows as blank and not
    // as data of the row fetched before.
    t->FCaption.clear();
    if (t->FSubItems)
        t->FSubItems->Clear();
    t->FSubItemImages.clear();
    t->FImageIndex = -1;
    t->FStateIndex = -1;
    t->FChecked = false;
    t->FData = nullptr;
    t->FIndex = Index;
    FTempIndex = Index;
    OwnerDataFetch(t, Request);
    return t;
}

bool TCustomListView::OwnerDataFetch(TListItem* Item, uint8_t)
{
    OnData(this, Item);
    return true;
}

int TCustomListView::OwnerDataFind(TItemFind Find, const std::string& FindString, const TPoint& FindPosition,
                                   void* FindData, int StartIndex, TSearchDirection Direction, bool Wrap)
{
    // Stays -1, meaning not found, unless a handler sets it.
    int index = -1;
    OnDataFind(this, Find, FindString, FindPosition, FindData, StartIndex, Direction, Wrap, index);
    return index;
}

bool TCustomListView::OwnerDataHint(int StartIndex, int EndIndex)
{
    OnDataHint(this, StartIndex, EndIndex);
    return true;
}

void TCustomListView::Change(TListItem* Item, TItemChange Change) { OnChange(this, Item, Change); }

void TCustomListView::DoSelectItem(TListItem* Item, bool Selected) { OnSelectItem(this, Item, Selected); }

void TCustomListView::Delete(TListItem* Item) { OnDeletion(this, Item); }

void TCustomListView::ColClick(TListColumn* Column) { OnColumnClick(this, Column); }

void TCustomListView::DblClick() { TWinControl::DblClick(); }

bool TCustomListView::CanEdit(TListItem* Item)
{
    bool allow = true;
    OnEditing(this, Item, allow);
    return allow;
}

// Called by EndEdit with the committed text. OnEdited runs first and may alter the text, delete
// the item or free the view, hence the guard and the second lookup. In owner-data mode the text is
// not stored here; the owner learns of it only through the event.
void TCustomListView::Edit(const TLVItem& Item)
{
    TListItem* item = ItemOf(Item.iItem);
    if (!item || !Item.pszText)
        return;
    std::string s = Item.pszText;
    TComponentGuard guard(this);
    OnEdited(this, item, s);
    if (!guard.Alive())
        return;
    if (!FOwnerData && (item = ItemOf(Item.iItem)) != nullptr)
        item->SetCaption(s);
}

int TCustomListView::ItemIndex() const { return FSelection->Empty() ? -1 : FSelection->First(); }

// An index out of range clears the selection but leaves the focus. A valid one becomes the only
// selected item, takes the focus and is scrolled into view.
void TCustomListView::SetItemIndex(int v)
{
    if (v < 0 || v >= FItems->Count()) {
        ChangeSelection({}, FFocused);
        return;
    }
    ChangeSelection({v}, v);
    MakeVisible(v);
}

TListItem* TCustomListView::Selected() { return ItemOf(ItemIndex()); }

void TCustomListView::SetSelected(TListItem* v) { SetItemIndex(v ? v->Index() : -1); }

TListItem* TCustomListView::ItemFocused() { return ItemOf(FFocused); }

void TCustomListView::SetItemFocused(TListItem* v) { ChangeSelection(FSelection->All(), v ? v->Index() : -1); }

int TCustomListView::SelCount() const { return FSelection->Count(); }

bool TCustomListView::IsSelected(int Index) const { return FSelection->Contains(Index); }

TListItem* TCustomListView::TopItem() { return ItemOf(FViewStyle == vsReport ? FTopIndex : 0); }

void TCustomListView::SelectAll()
{
    if (!FMultiSelect || FItems->Count() == 0)
        return;
    std::vector<int> all(size_t(FItems->Count()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    ChangeSelection(all, FFocused);
}

void TCustomListView::ClearSelection() { ChangeSelection({}, FFocused); }

// Moves the selection and the focus to the given state: per changed item OnChange, then OnSelectItem when
// its selection changed, items losing the selection first. Nothing fires while loading.
void TCustomListView::ChangeSelection(const std::vector<int>& Select, int Focus)
{
    const int count = FItems->Count();
    // Building a range set drops invalid and repeated indexes, so callers may pass their list
    // unsorted and unchecked.
    TSelectionRanges next;
    for (int i : Select)
        if (i >= 0 && i < count)
            next.Add(i, i);
    if (Focus >= count)
        Focus = -1;
    std::vector<int> losing, gaining;
    for (int i : FSelection->All())
        if (!next.Contains(i))
            losing.push_back(i);
    for (int i : next.All())
        if (!FSelection->Contains(i))
            gaining.push_back(i);
    const int oldFocus = FFocused;
    // The items losing the selection leave it at once; those gaining it join it as each is notified, so a
    // handler of a losing item's notification finds none of them selected yet.
    for (int i : losing)
        FSelection->Remove(i, i);
    FFocused = Focus;
    // The first focused item becomes the anchor for later Shift selections. An anchor already set
    // is kept; SetItemState moves it.
    if (Focus >= 0 && FAnchor < 0)
        FAnchor = Focus;
    // Focus-only changes are changes of their items too.
    std::vector<std::pair<int, int>> order;   // index, selection change (-1 lost, 1 gained, 0 focus only)
    for (int i : losing)
        order.push_back({i, -1});
    for (int i : gaining)
        order.push_back({i, 1});
    if (oldFocus != Focus)
        for (int f : {oldFocus, Focus})
            if (f >= 0 && std::none_of(order.begin(), order.end(), [f](auto& o) { return o.first == f; }))
                order.push_back({f, 0});
    // The rows are invalidated before any handler runs, while the indexes still refer to the items
    // they were computed for.
    for (auto& o : order)
        RowChanged(o.first);
    if (ComponentState() & csLoading) {
        *FSelection = next;
        return;
    }
    // Both events can run code that frees the view, so the guard is checked after each of them,
    // before any member is read.
    TComponentGuard guard(this);
    for (auto& [index, sel] : order) {
        if (sel > 0)
            FSelection->Add(index, index);
        if (index >= FItems->Count())
            continue;
        TListItem* item = ItemOf(index);
        if (!item)
            continue;
        Change(item, ctState);
        if (!guard.Alive())
            return;
        if (sel != 0) {
            // OnChange may have deleted the item or caused FTemp to be refilled, so the item is
            // looked up again before OnSelectItem.
            item = ItemOf(index);
            if (item)
                DoSelectItem(item, sel > 0);
            if (!guard.Alive())
                return;
        }
    }
}

// Select and Focus have no effect here; the mode follows from Extend and the state of the Ctrl
// key. In every case Index gets the focus and is scrolled into view.
void TCustomListView::SetItemState(int Index, bool Select, bool Focus, bool Extend)
{
    (void)Select;
    (void)Focus;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    std::vector<int> sel;
    // Shift selects everything between the anchor and Index, and the anchor stays put so the next
    // Shift press pivots on it. With the anchor at 3, going to 6 selects 3..6, and then going to 2
    // selects 2..3.
    if (FMultiSelect && Extend && FAnchor >= 0) {
        for (int i = std::min(FAnchor, Index); i <= std::max(FAnchor, Index); ++i)
            sel.push_back(i);
    } else if (FMultiSelect && ctrl) {
        sel = FSelection->All();
        if (IsSelected(Index))
            std::erase(sel, Index);
        else
            sel.push_back(Index);
        FAnchor = Index;
    } else {
        sel = {Index};
        FAnchor = Index;
    }
    ChangeSelection(sel, Index);
    MakeVisible(Index);
}

// Called once the item is out of the list. State that pointed at the removed item is dropped and
// state behind it moves down by one: with the anchor at 5, removing 3 makes it 4 and removing 5
// makes it -1. No selection events are raised.
void TCustomListView::ItemRemoved(int Index)
{
    if (FEditIndex == Index)
        EndEdit(false);
    else if (FEditIndex > Index)
        --FEditIndex;
    FSelection->Shift(Index, false);
    if (FFocused == Index)
        FFocused = -1;
    else if (FFocused > Index)
        --FFocused;
    if (FAnchor >= Index)
        FAnchor = FAnchor == Index ? -1 : FAnchor - 1;
    ItemsChanged(true);
}

// A focus beyond the new end moves to the last item, or to -1 when the list is empty. The
// selection is cut without notifying the items that leave it.
void TCustomListView::CountChanged()
{
    const int count = FItems->Count();
    if (FEditIndex >= count)
        EndEdit(false);
    FSelection->Clamp(count);
    if (FFocused >= count)
        FFocused = count - 1;
    if (FAnchor >= count)
        FAnchor = -1;
    ItemsChanged(true);
}

// While updates are held or the view is loading, the call only leaves a mark; EndUpdate or Loaded
// does the work.
void TCustomListView::ItemsChanged(bool)
{
    if (FUpdateCount > 0 || (ComponentState() & csLoading)) {
        FUpdatePending = true;
        return;
    }
    if (!HandleAllocated())
        return;
    // Asking for the present position clamps it to the new content, which matters after items were
    // removed. ScrollTo returns early when nothing moves, so the repaint and scroll bars are still
    // handled below.
    ScrollTo(FTopIndex, FHScroll);
    Invalidate();
    UpdateScrollState();
}

void TCustomListView::RowChanged(int Index)
{
    if (FUpdateCount > 0) {
        FUpdatePending = true;
        return;
    }
    if (!HandleAllocated() || Index < 0)
        return;
    // Only the row repaints.
    TRect r = ItemDisplayRect(Index, drBounds);
    TRect c = ClientRect();
    // In the report style the cell ends with the last column, so it is widened to the client's
    // edges to cover everything drawn along the row.
    if (FViewStyle == vsReport) {
        r.Left = c.Left;
        r.Right = c.Right;
    }
    TRect x;
    if (IntersectRect(x, r, c))
        InvalidateRect(FHandle, &x, FALSE);
}

void TCustomListView::HeaderColumnsChanged()
{
    if (FHeader)
        InvalidateRect(FHeader, nullptr, FALSE);
    UpdateHeader();
    ItemsChanged(true);
}

// ---- geometry ----

int TCustomListView::RowHeight()
{
    if (FFontHeight <= 0)
        FFontHeight = FontLineHeight(Font());
    int h = FFontHeight;
    if (FViewStyle != vsIcon) {
        if (TCustomImageList* l = ImageListObject(LVSIL_SMALL))
            h = std::max(h, l->Height());
        if (TCustomImageList* l = ImageListObject(LVSIL_STATE))
            h = std::max(h, l->Height());
    }
    h += 2;
    if (FGridLines && FViewStyle == vsReport)
        ++h;
    return h;
}

int TCustomListView::HeaderHeight()
{
    if (FViewStyle != vsReport || !FShowColumnHeaders)
        return 0;
    // Called only to make sure FFontHeight has been measured.
    RowHeight();
    return FFontHeight + 6;
}

int TCustomListView::ColumnWidthSum()
{
    int w = 0;
    for (int i = 0; i < FColumns->Count(); ++i)
        w += FColumns->Items(i)->Width();
    return w;
}

int TCustomListView::VisibleRowCount()
{
    TRect c = ClientRect();
    switch (FViewStyle) {
    // Counts fully visible rows and may be 0 in a very low window. With 200 pixels, a header of 19
    // and rows of 17 the answer is 10; Paint adds one for the row cut off at the bottom.
    case vsReport: return std::max((c.Height() - HeaderHeight()) / RowHeight(), 0);
    case vsList: {
        const int rows = std::max(c.Height() / RowHeight(), 1);
        const int w = ListColumnWidth();
        return rows * std::max(c.Width() / w, 1);
    }
    default: return FItems->Count();
    }
}

// Icon and small icon styles: items per row; the cell sizes.
int TCustomListView::ItemsPerLine()
{
    TRect c = ClientRect();
    // These widths must match the cells that CellRect lays out. At least one item goes on a line,
    // so the divisions by this result are defined in a narrow window too.
    const int w = FViewStyle == vsIcon ? 75 : 150;
    return std::max(c.Width() / w, 1);
}

// The one place where an index becomes a position; painting, hit testing and scrolling rely on it.
// The index is not checked, and other code uses cell 0 just to learn the cell size and scroll
// offset.
TRect TCustomListView::CellRect(int Index)
{
    TRect c = ClientRect();
    const int rh = RowHeight();
    switch (FViewStyle) {
    case vsReport: {
        const int top = HeaderHeight() + (Index - FTopIndex) * rh;
        return Rect(-FHScroll, top, ColumnWidthSum() - FHScroll, top + rh);
    }
    case vsList: {
        const int rows = std::max(c.Height() / rh, 1);
        const int w = ListColumnWidth();
        // Items fill each column downwards before the next begins. With 10 rows, item 23 is in
        // column 2, row 3; with FHScroll at 1 it appears one column width from the left.
        const int col = Index / rows, row = Index % rows;
        return Bounds((col - FHScroll) * w, row * rh, w, rh);
    }
    case vsIcon: {
        const int per = ItemsPerLine(), large = ImageListObject(LVSIL_NORMAL) ? ImageListObject(LVSIL_NORMAL)->Height() : 32;
        RowHeight();
        // Room for the image, two lines of text and 6 pixels of spacing: 32 + 6 + 2 * 13 = 64 for
        // an image of 32 and a text height of 13.
        const int h = large + 6 + 2 * FFontHeight;
        return Bounds((Index % per) * 75, (Index / per) * h - FTopIndex, 75, h);
    }
    case vsSmallIcon: {
        const int per = ItemsPerLine();
        return Bounds((Index % per) * 150, (Index / per) * rh - FTopIndex, 150, rh);
    }
    }
    return TRect{};
}

// Splits a cell into mark, icon and label from left to right, or icon above label in the icon
// style. An invalid index gives an empty rectangle. Outside the report and icon styles, any part
// but drBounds measures the caption, which in owner-data mode asks the owner for the item.
TRect TCustomListView::ItemDisplayRect(int Index, TDisplayCode Code)
{
    if (Index < 0 || Index >= FItems->Count())
        return TRect{};
    TRect cell = CellRect(Index);
    if (Code == drBounds)
        return cell;
    TCustomImageList* small = ImageListObject(FViewStyle == vsIcon ? LVSIL_NORMAL : LVSIL_SMALL);
    TCustomImageList* state = ImageListObject(LVSIL_STATE);
    if (FViewStyle == vsIcon) {
        const int iw = small ? small->Width() : 32, ih = small ? small->Height() : 32;
        TRect icon = Bounds(cell.Left + (cell.Width() - iw) / 2, cell.Top + 2, iw, ih);
        TRect label = Rect(cell.Left, icon.Bottom + 2, cell.Right, cell.Bottom);
        if (Code == drIcon)
            return icon;
        if (Code == drLabel)
            return label;
        TRect u;
        UnionRect(u, icon, label);
        return u;
    }
    int x = cell.Left;
    // Room for the state image or check box is reserved before the icon. PaintRowMarks and
    // WMMouseDown find the mark by going left from the icon's edge, so these widths have to agree.
    if (FCheckboxes || state)
        x += state ? state->Width() : 16;
    const int iconW = small ? small->Width() : 0;
    TRect icon = Rect(x, cell.Top, x + iconW, cell.Bottom);
    const int labelRight = (FViewStyle == vsReport && FColumns->Count() > 0)
                               ? cell.Left + FColumns->Items(0)->Width()
                               : cell.Right;
    // A first column too narrow for the mark and icon leaves an empty label, not one of negative
    // width.
    TRect label = Rect(icon.Right, cell.Top, std::max(labelRight, icon.Right), cell.Bottom);
    if (FViewStyle != vsReport) {
        // The label is as wide as its text.
        TListItem* item = ItemOf(Index, irText);
        TSize sz;
        {
            TWindowDC dc(0);
            TObjectSelection font(dc, Font()->Handle());
            GetTextExtentPoint32(dc, item ? item->Caption() : std::string(), &sz);
        }
        label.Right = std::min(cell.Right, label.Left + sz.cx + 4);
    }
    switch (Code) {
    case drIcon: return icon;
    case drLabel: return label;
    case drSelectBounds: {
        if (FRowSelect && FViewStyle == vsReport)
            return cell;
        TRect u;
        UnionRect(u, icon, label);
        return u;
    }
    default: return cell;
    }
}

// The inverse of CellRect, to be kept in step with it. The answer is -1 over the header, past the
// last item, and in any space that belongs to no cell.
int TCustomListView::IndexAt(TPoint P)
{
    const int count = FItems->Count();
    if (count == 0)
        return -1;
    TRect c = ClientRect();
    if (!c.Contains(P))
        return -1;
    switch (FViewStyle) {
    case vsReport: {
        if (P.Y < HeaderHeight())
            return -1;
        const int i = FTopIndex + (P.Y - HeaderHeight()) / RowHeight();
        if (i >= count || P.X >= ColumnWidthSum() - FHScroll)
            return -1;
        return i;
    }
    case vsList: {
        const int rows = std::max(c.Height() / RowHeight(), 1);
        const int w = ListColumnWidth();
        const int row = P.Y / RowHeight();
        // A partial row at the bottom holds no items in the list style, because the column already
        // wrapped. Without this test a click there would hit an item of the next column.
        if (row >= rows)
            return -1;
        const int i = (P.X / w + FHScroll) * rows + row;
        return i < count ? i : -1;
    }
    default: {
        // Icon styles: the cell under the point.
        const int per = ItemsPerLine();
        const TRect first = CellRect(0);
        // The top of cell 0 is minus the scroll offset, so subtracting it gives the position
        // within the content. Scrolled by 64 with cells 64 high, a click at y = 10 gives 74 / 64,
        // which is row 1.
        const int col = P.X / first.Width(), row = (P.Y - first.Top) / std::max(first.Height(), 1);
        if (col >= per || P.Y < first.Top)
            return -1;
        const int i = row * per + col;
        return i < count ? i : -1;
    }
    }
}

TListItem* TCustomListView::GetItemAt(int X, int Y) { return ItemOf(IndexAt(TPoint{X, Y})); }

// ---- scrolling ----

void TCustomListView::UpdateHeader()
{
    const bool wanted = HandleAllocated() && FViewStyle == vsReport && FShowColumnHeaders;
    if (!wanted) {
        if (FHeader && IsWindow(FHeader))
            DestroyWindow(FHeader);
        FHeader = 0;
        return;
    }
    // IsWindow also catches a header destroyed from elsewhere. The new window must be a child of
    // the view, since ViewOf finds the view through GetParent.
    if (!FHeader || !IsWindow(FHeader)) {
        THeaderWindow::RegisterOnce();
        FHeader = CreateWindowEx(0, "SysHeader32", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, FHandle);
    }
    // Placed by SetWindowPos: a hook may widen it; the view clips what passes its client.
    TRect c = ClientRect();
    // The header starts left of the client by the scroll offset and is wider by the same amount,
    // so column 0 is at its own x = 0 and its right end still meets the view's edge. With a client
    // of 300 scrolled by 40 it sits at -40 and is 340 wide.
    SetWindowPos(FHeader, HWND_TOP, -FHScroll, 0, c.Width() + FHScroll, HeaderHeight(), SWP_NOACTIVATE);
}

void TCustomListView::UpdateScrollState()
{
    if (!HandleAllocated())
        return;
    SCROLLINFO v, h;
    // The ranges use the units of FTopIndex and FHScroll in the current style. nMax names the last
    // position, inclusive, hence the - 1 in each case: 23 items in columns of 10 give 3 columns
    // and a maximum of 2.
    v.fMask = h.fMask = SIF_ALL;
    TRect c = ClientRect();
    const int count = FItems->Count();
    switch (FViewStyle) {
    case vsReport:
        v.nMax = std::max(count - 1, 0);
        v.nPage = UINT(VisibleRowCount());
        v.nPos = FTopIndex;
        h.nMax = std::max(ColumnWidthSum() - 1, 0);
        h.nPage = UINT(c.Width());
        h.nPos = FHScroll;
        break;
    case vsList: {
        const int rows = std::max(c.Height() / RowHeight(), 1);
        const int w = ListColumnWidth();
        h.nMax = std::max((count + rows - 1) / rows - 1, 0);
        h.nPage = UINT(std::max(c.Width() / w, 1));
        h.nPos = FHScroll;
        break;
    }
    default: {
        const int per = ItemsPerLine();
        const int lines = (count + per - 1) / per;
        const int h1 = count > 0 ? CellRect(0).Height() : 0;
        v.nMax = std::max(lines * h1 - 1, 0);
        v.nPage = UINT(c.Height());
        v.nPos = FTopIndex;
        break;
    }
    }
    ::SetScrollInfo(FHandle, SB_VERT, &v, FALSE);
    ::SetScrollInfo(FHandle, SB_HORZ, &h, FALSE);
}

// The scroll position changes by wheel, keys, bars and messages go through here, so the limits
// need to be enforced only once. Callers may pass values out of range.
void TCustomListView::ScrollTo(int Top, int HScroll)
{
    // Without a window there is no client size to compute an upper limit from, so only negative
    // values are corrected.
    if (!HandleAllocated()) {
        FTopIndex = std::max(Top, 0);
        FHScroll = std::max(HScroll, 0);
        return;
    }
    TRect c = ClientRect();
    const int count = FItems->Count();
    int maxTop = 0, maxH = 0;
    switch (FViewStyle) {
    case vsReport:
        // The last page is the furthest position: 100 items with 10 fully visible rows stop at 90.
        // When all the content fits, the limit is 0 and the view returns to its start.
        maxTop = std::max(count - VisibleRowCount(), 0);
        maxH = std::max(ColumnWidthSum() - c.Width(), 0);
        break;
    case vsList: {
        const int rows = std::max(c.Height() / RowHeight(), 1);
        const int w = ListColumnWidth();
        maxH = std::max((count + rows - 1) / rows - std::max(c.Width() / w, 1), 0);
        break;
    }
    default: {
        const int per = ItemsPerLine();
        const int h1 = count > 0 ? CellRect(0).Height() : 0;
        maxTop = std::max(((count + per - 1) / per) * h1 - c.Height(), 0);
        break;
    }
    }
    Top = std::clamp(Top, 0, maxTop);
    HScroll = std::clamp(HScroll, 0, maxH);
    if (Top == FTopIndex && HScroll == FHScroll)
        return;
    // The editor is placed once and does not follow the rows, so it is closed before they move.
    CancelEditIfAny();
    const bool hmoved = HScroll != FHScroll;
    FTopIndex = Top;
    FHScroll = HScroll;
    if (hmoved)
        UpdateHeader();
    Invalidate();
    UpdateScrollState();
}

void TCustomListView::Scroll(int DX, int DY)
{
    int dy = DY;
    // DY is in pixels, but the report style scrolls by whole rows, so it is rounded to the
    // nearest: 40 pixels with rows of 17 is 2.35 and moves 2 rows.
    if (FViewStyle == vsReport)
        dy = int(RoundHalfEven(double(DY) / RowHeight()));
    ScrollTo(FTopIndex + dy, FHScroll + DX);
}

// Scrolls by the least needed and does nothing for an item already in view. An item below the page
// becomes its last full row: index 25 with 10 rows sets the top to 16.
void TCustomListView::MakeVisible(int Index)
{
    if (Index < 0 || Index >= FItems->Count() || !HandleAllocated())
        return;
    switch (FViewStyle) {
    case vsReport: {
        const int rows = std::max(VisibleRowCount(), 1);
        if (Index < FTopIndex)
            ScrollTo(Index, FHScroll);
        else if (Index >= FTopIndex + rows)
            ScrollTo(Index - rows + 1, FHScroll);
        break;
    }
    case vsList: {
        TRect c = ClientRect();
        const int rows = std::max(c.Height() / RowHeight(), 1);
        const int w = ListColumnWidth();
        const int vis = std::max(c.Width() / w, 1), col = Index / rows;
        if (col < FHScroll)
            ScrollTo(0, col);
        else if (col >= FHScroll + vis)
            ScrollTo(0, col - vis + 1);
        break;
    }
    default: {
        TRect r = CellRect(Index), c = ClientRect();
        if (r.Top < 0)
            ScrollTo(FTopIndex + r.Top, 0);
        else if (r.Bottom > c.Bottom)
            ScrollTo(FTopIndex + r.Bottom - c.Bottom, 0);
        break;
    }
    }
}

// ---- label editing ----

bool TCustomListView::IsEditing() const { return FEditIndex >= 0; }

// Opens the editor over the item's label and answers whether it did. An edit in progress is
// committed first, so its OnEdited runs before OnEditing for the new item.
bool TCustomListView::EditIndex(int Index)
{
    if (FReadOnly || Index < 0 || Index >= FItems->Count() || !HandleAllocated())
        return false;
    EndEdit(true);
    TListItem* item = ItemOf(Index);
    if (!item)
        return false;
    TComponentGuard guard(this);
    if (!CanEdit(item) || !guard.Alive())
        return false;
    // Scrolling has to come before the label is measured, as it moves the label, and before
    // FEditIndex is set, as ScrollTo cancels an active edit.
    MakeVisible(Index);
    item = ItemOf(Index);
    if (!item)
        return false;
    if (!FEditor) {
        // One editor is made on first use and then hidden and shown again for later edits. It
        // reports its end through the callback, which leads to EndEdit.
        FEditor = new TLabelEditor(this, [this](bool commit) { EndEdit(commit); });
        FEditor->SetParent(this);
    }
    TRect r = ItemDisplayRect(Index, drLabel);
    // An empty or very short caption still gets a box at least 50 pixels wide to type in.
    r.Right = std::max(r.Right, r.Left + 50);
    FEditor->SetBounds(r.Left, r.Top, r.Width(), std::max(r.Height(), FFontHeight + 4));
    FEditor->SetText(item->Caption());
    FEditIndex = Index;
    FEditor->SetVisible(true);
    FEditor->SelectAll();
    FEditor->SetFocus();
    return true;
}

void TCustomListView::CancelEditIfAny()
{
    if (FEditIndex >= 0)
        EndEdit(false);
}

void TCustomListView::EndEdit(bool Commit)
{
    if (FEditIndex < 0 || FEnding || !FEditor)
        return;
    // Hiding the editor and moving the focus can call back into EndEdit. FEnding turns such a
    // nested call away, and FEditIndex is already -1 by then, so the text is committed at most
    // once.
    FEnding = true;
    const int index = FEditIndex;
    const std::string text = FEditor->Text();
    FEditIndex = -1;
    const bool hadFocus = FEditor->Focused();
    FEditor->SetVisible(false);
    // The focus comes back to the view only if the editor had it. If the user has moved on to
    // another control, it stays there.
    if (hadFocus && CanFocus())
        SetFocus();
    FEnding = false;
    // The commit comes last, when the edit state is fully closed, because its handler may start
    // another edit or free the view. The index is checked again, since moving the focus can run
    // code that shortens the list.
    if (Commit && index < FItems->Count()) {
        TLVItem lvi;
        lvi.mask = 1;
        lvi.iItem = index;
        lvi.pszText = text.c_str();
        Edit(lvi);
    }
}

// ---- painting ----

namespace {

const UINT CellTextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// Ellipsis: the column's flag (DT_END_ELLIPSIS or DT_PATH_ELLIPSIS).
void DrawCellText(HDC DC, const std::string& AText, TRect R, TAlignment AAlign, COLORREF AColor,
                  UINT Ellipsis = DT_END_ELLIPSIS)
{
    InflateRect(R, -2, 0);
    SetTextColor(DC, AColor);
    const UINT a = AAlign == taRightJustify ? DT_RIGHT : AAlign == taCenter ? DT_CENTER : DT_LEFT;
    DrawText(DC, AText, -1, &R, CellTextFlags | Ellipsis | a);
}

// A sunken 13x13 box, with a tick when checked.
void DrawCheckBox(HDC DC, TRect ABox, bool AChecked)
{
    // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill and the tick below do
    // not paint over the border.
    DrawEdge(DC, &ABox, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillColor(DC, ABox, clWindow);
    if (AChecked)
        DrawCheckMark(DC, ABox, clWindowText);
}

} // namespace

// The check box or state image left of the icon, then the icon.
void TCustomListView::PaintRowMarks(HDC DC, int Index, TListItem* Item, const TRect& Row)
{
    TCustomImageList* images = ImageListObject(FViewStyle == vsIcon ? LVSIL_NORMAL : LVSIL_SMALL);
    TCustomImageList* states = ImageListObject(LVSIL_STATE);
    TRect icon = ItemDisplayRect(Index, drIcon);
    if (FCheckboxes || states) {
        const int sw = states ? states->Width() : 16;
        // A valid state image replaces the check box. An item without one still gets its box when
        // check boxes are on.
        if (states && Item->StateIndex() >= 0 && Item->StateIndex() < states->Count())
            ImageList_DrawEx(states->Handle(), Item->StateIndex(), DC, icon.Left - sw, Row.Top, 0, 0, CLR_NONE,
                             CLR_NONE, 0);
        else if (FCheckboxes)
            DrawCheckBox(DC, ::Bounds(icon.Left - sw + 2, Row.Top + (Row.Height() - 13) / 2, 13, 13), Item->Checked());
    }
    if (images && Item->ImageIndex() >= 0 && Item->ImageIndex() < images->Count())
        ImageList_DrawEx(images->Handle(), Item->ImageIndex(), DC, icon.Left,
                         icon.Top + (icon.Height() - images->Height()) / 2, 0, 0, CLR_NONE, CLR_NONE, 0);
}

// Report cells: the caption in column 0's label, the sub-items in their columns (missing ones blank);
// zero-width columns and cells outside the clip box are skipped. False when the view went away or lost the
// row during a handler.
bool TCustomListView::PaintReportCells(HDC DC, int Index, TListItem*& Item, const TRowLook& ALook)
{
    TCustomImageList* images = ImageListObject(LVSIL_SMALL);
    const bool rowSel = FRowSelect && ALook.ShowSel;
    const COLORREF captionRgb = ALook.ShowSel ? ALook.Fore : ALook.Normal;
    const COLORREF subRgb = rowSel ? ALook.Fore : (OnCustomDrawItem.Assigned() ? ALook.Fore : ALook.Normal);
    int x = ALook.RowBounds.Left;
    TRect clip;
    GetClipBox(DC, &clip);
    for (int c = 0; c < FColumns->Count() && x < clip.Right; ++c) {
        TListColumn* col = FColumns->Items(c);
        const int w = col->Width();
        TRect cell = Rect(x, ALook.Row.Top, x + w, ALook.Row.Bottom);
        // The position advances before the cell is tested, so skipped columns still take up their
        // width.
        x += w;
        if (w <= 0 || cell.Right <= clip.Left)
            continue;
        if (c == 0) {
            // The caption uses the label rectangle and not the full cell, which keeps it clear of
            // the mark and icon drawn before.
            DrawCellText(DC, Item->Caption(), ALook.Label, col->Alignment(), captionRgb, col->EllipsisFlag());
            continue;
        }
        if (OnCustomDrawSubItem.Assigned()) {
            bool def = true;
            TComponentGuard guard(this);
            OnCustomDrawSubItem(this, Item, c, ALook.State, def);
            if (!guard.Alive())
                return false;
            // The handler may have changed the list or refilled FTemp. Item is a reference to the
            // caller's pointer, so PaintRow also continues with the fresh one.
            Item = ItemOf(Index);
            if (!Item)
                return false;
            if (!def)
                continue;
        }
        TStrings* subs = Item->FSubItems ? Item->FSubItems.get() : nullptr;
        // Column c shows sub-item c - 1, because column 0 holds the caption.
        const std::string& text = (subs && c - 1 < subs->Count()) ? static_cast<TStringList*>(subs)->Strings(c - 1)
                                                                  : std::string();
        const int img = Item->SubItemImages(c - 1);
        if (images && img >= 0 && img < images->Count()) {
            ImageList_DrawEx(images->Handle(), img, DC, cell.Left + 2,
                             cell.Top + (cell.Height() - images->Height()) / 2, 0, 0, CLR_NONE, CLR_NONE, 0);
            cell.Left += images->Width() + 2;
        }
        DrawCellText(DC, text, cell, col->Alignment(), subRgb, col->EllipsisFlag());
    }
    return true;
}

void TCustomListView::PaintRow(HDC DC, int Index, const TRect& RowBounds, TCanvas* Canvas)
{
    TListItem* item = ItemOf(Index);
    if (!item)
        return;
    const bool selected = IsSelected(Index);
    // An open label editor counts as focus in the view, so the selection keeps its colours while a
    // caption is edited.
    const bool focusedView = Focused() || (FEditor && FEditor->Focused());
    TRowLook look;
    look.ShowSel = selected && (focusedView || !FHideSelection);
    if (selected)
        look.State |= cdsSelected;
    if (Index == FFocused && focusedView)
        look.State |= cdsFocused;
    if (item->Checked())
        look.State |= cdsChecked;
    TColor back = FColor, fore = Font()->Color();
    if (look.ShowSel) {
        back = focusedView ? clHighlight : clBtnFace;
        fore = focusedView ? clHighlightText : Font()->Color();
    }
    if (OnCustomDrawItem.Assigned() || OnCustomDrawSubItem.Assigned()) {
        // The canvas as the item will be drawn: the handler may change it.
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(back);
        if (Canvas->Font()->Color() != fore)
            Canvas->Font()->SetColor(fore);
    }
    if (OnCustomDrawItem.Assigned()) {
        bool def = true;
        TComponentGuard guard(this);
        OnCustomDrawItem(this, item, look.State, def);
        // A handler that clears def has drawn the item itself, and nothing more is painted for the
        // row.
        if (!guard.Alive() || !def)
            return;
        item = ItemOf(Index);
        if (!item)
            return;
        // The colours are read back after the handler, which is how a change of Brush or Font
        // colour takes effect on the row.
        back = Canvas->Brush()->Color();
        fore = Canvas->Font()->Color();
    }
    const int grid = (FGridLines && FViewStyle == vsReport) ? 1 : 0;
    look.RowBounds = RowBounds;
    look.Row = RowBounds;
    // With grid lines the bottom pixel of the row is left free for the line that Paint draws
    // afterwards.
    look.Row.Bottom -= grid;
    look.Label = ItemDisplayRect(Index, drLabel);
    look.Label.Bottom -= grid;
    // Background: the whole row with RowSelect, else the label.
    if (look.ShowSel || OnCustomDrawItem.Assigned())
        FillColor(DC, (FRowSelect && FViewStyle == vsReport) ? look.Row : look.Label, back);
    PaintRowMarks(DC, Index, item, look.Row);
    SetBkMode(DC, TRANSPARENT);
    look.Fore = ColorToRGB(fore);
    look.Normal = ColorToRGB(Font()->Color());
    if (FViewStyle == vsReport) {
        if (!PaintReportCells(DC, Index, item, look))
            return;
    } else if (FViewStyle == vsIcon && FIconWrapText) {
        TRect r = look.Label;
        InflateRect(r, -2, 0);
        SetTextColor(DC, look.ShowSel ? look.Fore : look.Normal);
        DrawText(DC, item->Caption(), -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    } else
        DrawCellText(DC, item->Caption(), look.Label, taLeftJustify, look.ShowSel ? look.Fore : look.Normal);
    if (Index == FFocused && focusedView && !(FEditor && FEditor->Focused())) {
        TRect f = ItemDisplayRect(Index, drSelectBounds);
        f.Bottom -= grid;
        ::DrawFocusRect(DC, &f);
    }
}

void TCustomListView::Paint(HDC DC)
{
    TRect client = ClientRect();
    FillColor(DC, client, FColor);
    TControlCanvas* canvas = static_cast<TControlCanvas*>(Canvas());
    // Ties the view's canvas to the device context being painted, so custom draw handlers using
    // Canvas draw in the same place as the code here.
    TCanvasOnDC bound(canvas, DC);
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetColor(FColor);
    HGDIOBJ oldFont = SelectObject(DC, Font()->Handle());
    if (OnCustomDraw.Assigned()) {
        bool def = true;
        TComponentGuard guard(this);
        OnCustomDraw(this, client, def);
        if (!guard.Alive() || !def)
            return;
    }
    TRect clip;
    GetClipBox(DC, &clip);
    const int count = FItems->Count();
    int first = 0, last = count;
    if (FViewStyle == vsReport) {
        first = FTopIndex;
        // VisibleRowCount counts only full rows; the extra one covers the row cut off by the
        // bottom edge.
        last = std::min(count, FTopIndex + VisibleRowCount() + 1);
    }
    // Tells the owner the range about to be requested, with an inclusive end, before the first row
    // is fetched, so it can load the data in one go.
    if (FOwnerData && last > first)
        OwnerDataHint(first, last - 1);
    TComponentGuard guard(this);
    // The count is read again on each pass because a handler may have removed items.
    for (int i = first; i < last && i < FItems->Count(); ++i) {
        TRect r = CellRect(i), x;
        if (!IntersectRect(x, r, clip)) {
            // Report rows run downwards, so the first one below the clip box ends the loop. Other
            // styles may still have visible cells later and go on.
            if (FViewStyle == vsReport && r.Top >= clip.Bottom)
                break;
            continue;
        }
        PaintRow(DC, i, r, canvas);
        if (!guard.Alive())
            return;
    }
    SelectObject(DC, oldFont);
    // Grid lines: the view's own, at every row pitch and column edge.
    if (FGridLines && FViewStyle == vsReport) {
        TOwnedGdiHandle pen(CreatePen(PS_SOLID, 1, ColorToRGB(clBtnFace)));
        TObjectSelection selection(DC, pen);
        const int top = HeaderHeight(), rh = RowHeight();
        // Each line falls on the last pixel of its row, the one PaintRow left out. With a header
        // of 19 and rows of 16 the lines are at y = 34, 50 and so on, continuing below the last
        // item.
        for (int y = top + rh - 1; y < client.Bottom; y += rh) {
            MoveToEx(DC, client.Left, y, nullptr);
            LineTo(DC, client.Right, y);
        }
        int x = -FHScroll;
        for (int c = 0; c < FColumns->Count(); ++c) {
            x += FColumns->Items(c)->Width();
            MoveToEx(DC, x - 1, top, nullptr);
            LineTo(DC, x - 1, client.Bottom);
        }
    }
}

// ---- input ----

void TCustomListView::KeyDown(WORD& Key, TShiftState Shift) { TWinControl::KeyDown(Key, Shift); }

// Keys less than 500 ms apart build up one search text; after a longer pause the text starts
// afresh. The result tells KeyPress which of the two happened.
bool TTypeAhead::Add(char32_t Key, uint32_t NowMs)
{
    const bool extend = !Text.empty() && NowMs - LastMs < 500;
    if (!extend)
        Text.clear();
    LastMs = NowMs;
    Text += Utf8Encode(Key);
    return extend;
}

// A prefix comparison through SameText, so upper and lower case are treated alike. Text longer
// than S cannot match.
bool TTypeAhead::Matches(std::string_view S) const
{
    return S.size() >= Text.size() && SameText(S.substr(0, Text.size()), Text);
}

void TCustomListView::KeyPress(char32_t& Key)
{
    TWinControl::KeyPress(Key);
    if (Key < 32 || Key == 127)
        return;
    const int count = FItems->Count();
    if (count == 0)
        return;
    const bool extend = FTypeAhead.Add(Key, GetTickCount());
    // A continued search starts at the focused item, which may still match the longer text. A
    // fresh one starts just after it, so typing the same letter again after a pause moves to the
    // next match. With 5 items and focus on 4, (4 + 1) % 5 starts at 0.
    const int start = FFocused < 0 ? 0 : (extend ? FFocused : (FFocused + 1) % count);
    int found = -1;
    if (FOwnerData)
        found = OwnerDataFind(ifPartialString, FTypeAhead.Text, TPoint{}, nullptr, start, sdAll, true);
    else
        for (int k = 0; k < count && found < 0; ++k) {
            const int i = (start + k) % count;
            if (FTypeAhead.Matches(FItems->FItems[size_t(i)]->Caption()))
                found = i;
        }
    if (found >= 0 && found < count)
        SetItemState(found, true, true, false);
    // Marks the character as used.
    Key = 0;
}

// ---- messages ----

void TCustomListView::Dispatch(TMessage& Message)
{
    if (DispatchViewBasics(this, Message))
        return;
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TWinControl::Dispatch(Message);
        // The focus rectangle and the selection's colours follow the focus.
        if (FFocused >= 0)
            RowChanged(FFocused);
        for (int i : FSelection->All())
            RowChanged(i);
        return;
    case CM_FONTCHANGED:
        // The cached height is dropped before the base class handles the message, so anything
        // measured from then on uses the new font.
        FFontHeight = 0;
        TWinControl::Dispatch(Message);
        UpdateHeader();
        ItemsChanged(true);
        return;
    default: TWinControl::Dispatch(Message);
    }
}

void TCustomListView::DefaultHandler(TMessage& Message)
{
    if (RouteViewInput(this, Message))
        return;
    switch (Message.Msg) {
    case LVM_GETIMAGELIST: Message.Result = LRESULT(ImageListHandle(int(Message.WParam))); return;
    case LVM_SETIMAGELIST: return LVMSetImageList(Message);
    case LVM_GETITEMCOUNT: Message.Result = FItems->Count(); return;
    // Takes effect only in owner-data mode, because SetCount ignores the call otherwise.
    case LVM_SETITEMCOUNT: return FItems->SetCount(int(Message.WParam));
    case LVM_GETNEXTITEM: return LVMGetNextItem(Message);
    case LVM_GETITEMRECT: return LVMGetItemRect(Message);
    case LVM_HITTEST: return LVMHitTest(Message);
    case LVM_ENSUREVISIBLE: return LVMEnsureVisible(Message);
    case LVM_SCROLL: return LVMScroll(Message);
    case LVM_REDRAWITEMS: return LVMRedrawItems(Message);
    case LVM_GETEDITCONTROL: return LVMGetEditControl(Message);
    case LVM_GETCOLUMNWIDTH: return LVMGetColumnWidth(Message);
    case LVM_SETCOLUMNWIDTH: return LVMSetColumnWidth(Message);
    case LVM_GETHEADER: Message.Result = LRESULT(FHeader); return;
    case LVM_GETTOPINDEX: Message.Result = FViewStyle == vsReport ? FTopIndex : 0; return;
    case LVM_GETCOUNTPERPAGE: Message.Result = VisibleRowCount(); return;
    case LVM_GETORIGIN: return LVMGetOrigin(Message);
    case LVM_GETSELECTEDCOUNT: Message.Result = SelCount(); return;
    case LVM_EDITLABELW: return LVMEditLabel(Message);
    case LVM_CANCELEDITLABEL: return EndEdit(false);
    default: TWinControl::DefaultHandler(Message);
    }
}

void TCustomListView::WMSize(TMessage& Message)
{
    TWinControl::DefaultHandler(Message);
    UpdateHeader();
    // A larger client lowers the furthest scroll position, so the present one is clamped again.
    // ScrollTo does nothing more when it still fits, which is why the scroll bars and the repaint
    // are handled separately.
    ScrollTo(FTopIndex, FHScroll);
    UpdateScrollState();
    Invalidate();
}

// A press selects the item under it (Shift extends); a press on empty space clears the selection, and a
// left press just left of the icon of a view with check boxes toggles the item's check.
void TCustomListView::WMMouseDown(TMessage& Message)
{
    const WPARAM wp = Message.WParam;
    CancelEditIfAny();
    if (!FocusOnClick())
        return;
    const TPoint p = LParamToPoint(Message.LParam);
    const int i = IndexAt(p);
    if (i < 0) {
        // A right press, or one with Shift or Ctrl held, keeps the selection, so a slip while
        // extending it does not lose it.
        if (Message.Msg != WM_RBUTTONDOWN && !(wp & (MK_SHIFT | MK_CONTROL)))
            ChangeSelection({}, FFocused);
        return;
    }
    // A right press on a selected item keeps the entire selection, so a command chosen next can
    // apply to all of it.
    if (Message.Msg == WM_RBUTTONDOWN && IsSelected(i))
        return;
    if (FCheckboxes && Message.Msg == WM_LBUTTONDOWN) {
        TRect icon = ItemDisplayRect(i, drIcon);
        // The check box lies in the 16 pixels before the icon. A press there is used up by the box
        // and does not change the selection. Owner-data items are not toggled, as nothing is
        // stored for them here.
        if (p.X < icon.Left && p.X >= icon.Left - 16) {
            TListItem* item = ItemOf(i);
            if (item && !FOwnerData)
                item->SetChecked(!item->Checked());
            return;
        }
    }
    SetItemState(i, true, true, (wp & MK_SHIFT) != 0);
}

void TCustomListView::WMKeyDown(TMessage& Message)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const int count = FItems->Count();
    const WORD key = WORD(Message.WParam);
    if (key == VK_F2) {
        EditIndex(FFocused);
        return;
    }
    if (key == 'A' && ctrl) {
        SelectAll();
        return;
    }
    if (count == 0) {
        TWinControl::DefaultHandler(Message);
        return;
    }
    const int cur = FFocused < 0 ? 0 : FFocused;
    int target = -1;
    TRect c = ClientRect();
    // A page is one row less than is visible, so a row of the old page stays in view as a
    // reference.
    const int page = std::max(VisibleRowCount() - 1, 1);
    const int rows = (FViewStyle == vsList) ? std::max(c.Height() / RowHeight(), 1) : 1;
    const int per = (FViewStyle == vsIcon || FViewStyle == vsSmallIcon) ? ItemsPerLine() : 1;
    switch (key) {
    // Without a focused item, Up and Down go to the first item instead of moving from it. In the
    // icon styles they jump a full line of items.
    case VK_UP: target = FFocused < 0 ? 0 : cur - (per > 1 ? per : 1); break;
    case VK_DOWN: target = FFocused < 0 ? 0 : cur + (per > 1 ? per : 1); break;
    case VK_LEFT:
        if (FViewStyle == vsReport) {
            // The report style has one item per row, so Left and Right scroll sideways and leave
            // the focus alone.
            ScrollTo(FTopIndex, FHScroll - 10);
            return;
        }
        target = cur - (FViewStyle == vsList ? rows : 1);
        break;
    case VK_RIGHT:
        if (FViewStyle == vsReport) {
            ScrollTo(FTopIndex, FHScroll + 10);
            return;
        }
        target = cur + (FViewStyle == vsList ? rows : 1);
        break;
    case VK_PRIOR: target = cur - page; break;
    case VK_NEXT: target = cur + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_SPACE:
        if (FFocused >= 0) {
            if (FCheckboxes && !FOwnerData) {
                if (TListItem* item = ItemOf(FFocused))
                    item->SetChecked(!item->Checked());
            } else if (ctrl && FMultiSelect)
                SetItemState(FFocused, true, true, false);
            else if (!IsSelected(FFocused))
                SetItemState(FFocused, true, true, false);
        }
        return;
    default: TWinControl::DefaultHandler(Message); return;
    }
    // Moves past either end stop at the first or last item: with 10 items, focus on 8 and a page
    // of 9 gives 17, which becomes 9.
    target = std::clamp(target, 0, count - 1);
    if (ctrl && FMultiSelect) {
        // Ctrl with a movement key moves only the focus, so the user can reach a distant item and
        // add it with Ctrl and Space.
        ChangeSelection(FSelection->All(), target);
        MakeVisible(target);
    } else
        SetItemState(target, true, true, shift);
}

// Three rows a notch in the report style, a column in the list style, three rows' height in icon styles.
void TCustomListView::WMMouseWheel(TMessage& Message)
{
    const int notches = GET_WHEEL_DELTA_WPARAM(Message.WParam) / WHEEL_DELTA;
    if (FViewStyle == vsReport)
        ScrollTo(FTopIndex - 3 * notches, FHScroll);
    else if (FViewStyle == vsList)
        ScrollTo(0, FHScroll - notches);
    else
        ScrollTo(FTopIndex - 3 * notches * RowHeight(), 0);
    Message.Result = 1;
}

// Relative to the view's own position: a position set beforehand with SetScrollInfo moves nothing.
void TCustomListView::WMScroll(TMessage& Message)
{
    const bool vert = Message.Msg == WM_VSCROLL;
    TRect c = ClientRect();
    int line = 1, page = 1, cur = 0;
    if (vert) {
        cur = FTopIndex;
        // Line and page sizes are in the unit the style scrolls by: rows for the report style,
        // pixels for the icon styles. The list style has no vertical scrolling and the icon styles
        // have no horizontal scrolling, so those requests are ignored.
        if (FViewStyle == vsReport) {
            page = std::max(VisibleRowCount(), 1);
        } else if (FViewStyle != vsList) {
            line = RowHeight();
            page = c.Height();
        } else
            return;
    } else {
        cur = FHScroll;
        if (FViewStyle == vsReport) {
            line = std::max(FFontHeight / 2, 1);
            page = c.Width();
        } else if (FViewStyle == vsList) {
            const int w = ListColumnWidth();
            page = std::max(c.Width() / w, 1);
        } else
            return;
    }
    int next;
    // The upper limit passed here is only a large number, since ScrollTo clamps to the real range.
    if (!ScrollTarget(LOWORD(Message.WParam), cur, line, page, int(Message.WParam >> 16), INT32_MAX / 2, next))
        return;
    if (vert)
        ScrollTo(next, FHScroll);
    else
        ScrollTo(FTopIndex, next);
}

void TCustomListView::LVMSetImageList(TMessage& Message)
{
    if (!SwapViewImageHandle(FImageHandles, Message))
        return;
    ItemsChanged(true);
}

// The next item after wParam (-1: from the start) with the states the flags ask for, or -1.
void TCustomListView::LVMGetNextItem(TMessage& Message)
{
    // The search starts after the given index, so a caller can walk the selection by passing each
    // result back in. With 2 and 5 selected, 2 answers 5 and 5 answers -1. If both flags are set,
    // an item must meet both.
    const int start = int(intptr_t(Message.WParam)), flags = int(Message.LParam);
    for (int i = start + 1; i < FItems->Count(); ++i)
        if ((!(flags & LVNI_SELECTED) || IsSelected(i)) && (!(flags & LVNI_FOCUSED) || i == FFocused)) {
            Message.Result = i;
            return;
        }
    Message.Result = -1;
}

// The part asked for comes in the rectangle's Left.
void TCustomListView::LVMGetItemRect(TMessage& Message)
{
    auto* r = reinterpret_cast<TRect*>(Message.LParam);
    const int i = int(Message.WParam);
    if (!r || i < 0 || i >= FItems->Count()) {
        Message.Result = FALSE;
        return;
    }
    // Read before the rectangle is overwritten with the answer.
    const int code = r->Left;
    *r = ItemDisplayRect(i, code == LVIR_ICON           ? drIcon
                            : code == LVIR_LABEL        ? drLabel
                            : code == LVIR_SELECTBOUNDS ? drSelectBounds
                                                        : drBounds);
    Message.Result = TRUE;
}

void TCustomListView::LVMHitTest(TMessage& Message)
{
    auto* info = reinterpret_cast<LVHITTESTINFO*>(Message.LParam);
    if (!info)
        return;
    info->iItem = IndexAt(info->pt);
    // A hit anywhere in an item's cell is reported as on the label; icon and check box are not
    // told apart.
    info->flags = info->iItem >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    Message.Result = info->iItem;
}

void TCustomListView::LVMEnsureVisible(TMessage& Message)
{
    MakeVisible(int(Message.WParam));
    Message.Result = TRUE;
}

void TCustomListView::LVMScroll(TMessage& Message)
{
    Scroll(int(intptr_t(Message.WParam)), int(Message.LParam));
    Message.Result = TRUE;
}

void TCustomListView::LVMRedrawItems(TMessage& Message)
{
    // Both ends are inclusive, and the loop stops at the last item if the range runs past it.
    for (int i = int(Message.WParam); i <= int(Message.LParam) && i < FItems->Count(); ++i)
        RowChanged(i);
    Message.Result = TRUE;
}

void TCustomListView::LVMGetEditControl(TMessage& Message)
{
    // The editor outlives an edit and is only hidden, so FEditIndex decides whether one is under
    // way.
    Message.Result = LRESULT((FEditIndex >= 0 && FEditor) ? FEditor->Handle() : 0);
}

// The width of a column of the list style: the first column's where there is one, else the list's own.
int TCustomListView::ListColumnWidth()
{
    // Never below 1 when taken from a column, because the list style divides by this width.
    return FColumns->Count() > 0 ? std::max(FColumns->Items(0)->Width(), 1) : FListWidth;
}

// A list without columns answers column 0 with its list style's column width and takes a new one, as the
// list style lays its items out in columns of that width.
void TCustomListView::LVMGetColumnWidth(TMessage& Message)
{
    const int i = int(Message.WParam);
    Message.Result = i < FColumns->Count() ? FColumns->Items(i)->Width() : i == 0 ? FListWidth : 0;
}

void TCustomListView::LVMSetColumnWidth(TMessage& Message)
{
    const int i = int(Message.WParam);
    if (i < FColumns->Count())
        FColumns->Items(i)->SetWidth(int(Message.LParam));
    else if (i == 0 && std::max(int(Message.LParam), 1) != FListWidth) {
        // Kept at 1 or more for the same division. The comparison above uses the corrected value,
        // so repeating a width does not cause a repaint.
        FListWidth = std::max(int(Message.LParam), 1);
        ItemsChanged(true);
    }
    Message.Result = TRUE;
}

// The icon styles' scroll origin; the report style answers 0, 0.
void TCustomListView::LVMGetOrigin(TMessage& Message)
{
    if (Message.LParam) {
        const bool report = FViewStyle == vsReport;
        *reinterpret_cast<TPoint*>(Message.LParam) = TPoint{report ? 0 : FHScroll, report ? 0 : FTopIndex};
    }
    Message.Result = TRUE;
}

void TCustomListView::LVMEditLabel(TMessage& Message)
{
    // Answers the editor's handle, or 0 when the edit was refused, for instance by OnEditing or
    // because the view is read-only.
    Message.Result = EditIndex(int(Message.WParam)) && FEditor ? LRESULT(FEditor->Handle()) : 0;
}
