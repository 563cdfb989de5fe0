// TPageControl, TTabSheet and the tab scroller ("msctls_updown32").
#include "ComCtrls.h"

#include <algorithm>

#include "Exceptions.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "TextEngine.h"

namespace {

// Each arrow gets half of this, 16 pixels. Layout also uses it to place the scroller against the
// right edge.
constexpr int ScrollerWidth = 32;

// The tab scroller: two arrow buttons; a press asks its page control to show the tabs from one earlier or
// one later first tab (WM_HSCROLL SB_THUMBPOSITION, the new first tab in the high word).
LRESULT ScrollerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null when the parent window does not belong to a TPageControl. The click branch tests for
    // that, and painting does not need the control.
    auto* pc = dynamic_cast<TPageControl*>(TWinControl::FindControl(GetParent(h)));
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // A non-zero wParam is taken as a ready device context, so BeginPaint and EndPaint are
        // both left out in that case.
        HDC dc = wp ? HDC(wp) : BeginPaint(h, &ps);
        TRect c;
        GetClientRect(h, &c);
        const int half = c.Width() / 2;
        for (int side = 0; side < 2; ++side) {
            TRect b = Rect(side ? half : 0, 0, side ? c.Right : half, c.Bottom);
            FillColor(dc, b, clBtnFace);
            TRect e = b;
            DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
            TOwnedGdiHandle pen(CreatePen(PS_SOLID, 1, ColorToRGB(clBtnText)));
            TObjectSelection selection(dc, pen);
            const int cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2;
            for (int i = 0; i < 4; ++i) {
                // Four vertical strokes build the triangle, 7, 5, 3 and 1 pixels high. The left
                // arrow steps from cx + 2 down to cx - 1 and the right one from cx - 1 up to cx +
                // 2, so each ends in its tip. LineTo leaves out its end point, hence the + 1
                // below.
                const int x = side ? cx - 1 + i : cx + 2 - i;
                MoveToEx(dc, x, cy - (3 - i), nullptr);
                LineTo(dc, x, cy + (3 - i) + 1);
            }
        }
        if (!wp)
            EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click. Handling it like
    // a press keeps fast clicking from losing steps.
    case WM_LBUTTONDBLCLK: {
        if (!pc)
            return 0;
        TRect c;
        GetClientRect(h, &c);
        const int delta = LParamToPoint(lp).X < c.Width() / 2 ? -1 : 1;
        // The new first tab stays within the visible tabs. With 5 tabs and tab 4 already first,
        // the right arrow yields 4 again and no message is sent.
        const int next = std::clamp(pc->FirstVisibleTab() + delta, 0, std::max(pc->TabCount() - 1, 0));
        if (next != pc->FirstVisibleTab())
            SendMessage(pc->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, next), LPARAM(h));
        return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

}   // namespace

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
    FControlStyle |= csAcceptsControls;
    // A sheet starts hidden, and ShowPage makes it visible when it becomes the active page.
    FVisible = false;
    FColor = clBtnFace;
}

TTabSheet::~TTabSheet()
{
    // RemovePage also moves the selection to another page if this sheet was the active one.
    if (FPageControl)
        FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* v)
{
    if (v == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    // The old control lets go of the sheet first, and the new parent is set before InsertPage,
    // because InsertPage may show the sheet at once. With a null v the sheet is merely detached.
    SetParent(v);
    if (v)
        v->InsertPage(this);
}

int TTabSheet::PageIndex() const
{
    if (!FPageControl)
        return -1;
    const auto& p = FPageControl->FPages;
    // The search finds the sheet because InsertPage and RemovePage change FPages and FPageControl
    // together.
    return int(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetPageIndex(int v)
{
    if (!FPageControl)
        return;
    auto& p = FPageControl->FPages;
    std::erase(p, this);
    // The sheet has already been taken out, so v is its final position and the limit is the
    // shortened list. With pages A, B, C, moving A to 1 gives B, A, C, and moving it to 9 is
    // clamped to 2, the end.
    p.insert(p.begin() + std::clamp(v, 0, int(p.size())), this);
    FPageControl->LayoutChanged();
}

void TTabSheet::SetTabVisible(bool v)
{
    if (v == FTabVisible)
        return;
    FTabVisible = v;
    if (FPageControl) {
        // FTabVisible is already false here, so the search passes over this sheet even when it
        // wraps round to it. If no other tab is visible the result is null and no page stays
        // active.
        if (!v && FPageControl->FActivePage == this)
            FPageControl->ShowPage(FPageControl->FindNextPage(this, true, true));
        FPageControl->LayoutChanged();
    }
}

int TTabSheet::TabIndex() const
{
    if (!FPageControl || !FTabVisible)
        return -1;
    int i = 0;
    // Counts the visible tabs ahead of this sheet. If A is hidden and B and C are visible, C has
    // tab index 1 but page index 2.
    for (TTabSheet* p : FPageControl->FPages) {
        if (p == this)
            return i;
        if (p->FTabVisible)
            ++i;
    }
    return -1;
}

void TTabSheet::SetImageIndex(int v)
{
    FImageIndex = v;
    if (FPageControl)
        FPageControl->LayoutChanged();
}

void TTabSheet::Dispatch(TMessage& Message)
{
    TWinControl::Dispatch(Message);
    // The tab's width may come from the caption, so a new text moves the tabs after it and can
    // change the rows or the overflow.
    if (Message.Msg == CM_TEXTCHANGED && FPageControl)
        FPageControl->LayoutChanged();
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
    FControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque | csAcceptsControls;
    FTabStop = true;
    FColor = clBtnFace;
    FParentColor = false;
    FWidth = 289;
    FHeight = 193;
}

TPageControl::~TPageControl()
{
    // A sheet destroyed after this point finds no page control, so its destructor does not call
    // RemovePage on an object that is going away.
    for (TTabSheet* p : FPages)
        p->FPageControl = nullptr;
}

void TPageControl::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    // Redrawing on resize is not left to the class style, since WM_SIZE ends in LayoutChanged,
    // which invalidates the control.
    Params.WindowClass.style = CS_DBLCLKS;
}

void TPageControl::CreateWnd()
{
    TWinControl::CreateWnd();
    SendFontToWindow();
    // A layout made before the window existed stopped short of the scroller, so it has to be done
    // again now.
    LayoutChanged();
}

void TPageControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    // Drops the reference when the image list goes away, because TabSize and Paint read from it.
    if (Operation == opRemove && AComponent == FImages)
        SetImages(nullptr);
}

TTabSheet* TPageControl::Pages(int Index) const
{
    if (Index < 0 || Index >= PageCount())
        throw EListError::IndexOutOfBounds(Index);
    return FPages[size_t(Index)];
}

int TPageControl::TabCount() const
{
    return int(std::count_if(FPages.begin(), FPages.end(), [](TTabSheet* p) { return p->FTabVisible; }));
}

TTabSheet* TPageControl::TabPage(int TabIndex) const
{
    int i = 0;
    // The counter advances for visible tabs alone, since i++ is not evaluated for a hidden one. An
    // index out of range, negative ones included, gives null, where Pages throws.
    for (TTabSheet* p : FPages)
        if (p->FTabVisible && i++ == TabIndex)
            return p;
    return nullptr;
}

void TPageControl::InsertPage(TTabSheet* Page)
{
    FPages.push_back(Page);
    Page->FPageControl = this;
    // The first page with a visible tab becomes active by itself. Pages added later stay hidden
    // until selected.
    if (!FActivePage && Page->FTabVisible)
        ShowPage(Page);
    else
        Page->SetVisible(false);
    LayoutChanged();
}

void TPageControl::RemovePage(TTabSheet* Page)
{
    if (Page->FPageControl != this)
        return;
    if (Page == FActivePage) {
        // The successor is looked up while the sheet is still in the list, so the search starts
        // from its place: from A, B, C, removing B selects C, and removing C wraps to A. The
        // search can come back to the sheet itself, and then no page is selected.
        TTabSheet* next = FindNextPage(Page, true, true);
        // Cleared before ShowPage, so that the leaving sheet is not treated there as the old page
        // to hide and check for focus.
        FActivePage = nullptr;
        if (next != Page)
            ShowPage(next);
    }
    std::erase(FPages, Page);
    Page->FPageControl = nullptr;
    LayoutChanged();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible)
{
    const int n = PageCount();
    if (n == 0)
        return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), CurPage);
    // For a page not in the list, such as null, the start is chosen so that the first step lands
    // on page 0 going forward and on page n - 1 going backward. The loop runs n steps, so CurPage
    // itself is the last candidate.
    int start = it == FPages.end() ? (GoForward ? n - 1 : 0) : int(it - FPages.begin());
    for (int step = 1; step <= n; ++step) {
        const int i = GoForward ? (start + step) % n : (start - step + n) % n;
        TTabSheet* p = FPages[size_t(i)];
        if (!CheckTabVisible || p->FTabVisible)
            return p;
    }
    return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* v)
{
    // A sheet of another page control is ignored, while null clears the selection. OnChanging and
    // OnChange are not raised on this path; UserSelect does that.
    if (v && v->FPageControl != this)
        return;
    ShowPage(v);
}

// An index out of range clears the selection, unlike SetTabIndex, which then leaves the active
// page as it is.
void TPageControl::SetActivePageIndex(int v) { SetActivePage((v >= 0 && v < PageCount()) ? FPages[size_t(v)] : nullptr); }

void TPageControl::SetTabIndex(int v)
{
    if (TTabSheet* p = TabPage(v))
        ShowPage(p);
}

void TPageControl::ShowPage(TTabSheet* Page)
{
    if (Page == FActivePage)
        return;
    TTabSheet* old = FActivePage;
    FActivePage = Page;
    if (Page) {
        TRect r = ClientRect();
        AdjustClientRect(r);
        // The page gets its place before it is made visible, and it is shown and raised before the
        // old page is hidden, so the bare background does not appear in between.
        Page->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        Page->SetVisible(true);
        Page->BringToFront();
    }
    if (old && old != Page) {
        // Read before the page is hidden, because a hidden window cannot be relied on to keep the
        // focus. IsChild does not count the page's own window, so Focused covers that case. The
        // page control then takes the focus over.
        const bool hadFocus = old->HandleAllocated() && (old->Focused() || IsChild(old->Handle(), GetFocus()));
        old->SetVisible(false);
        if (hadFocus && CanFocus())
            SetFocus();
    }
    // The active tab's row and place may change.
    LayoutChanged();
}

bool TPageControl::UserSelect(TTabSheet* Page)
{
    // Null or the page already active counts as success and raises no events.
    if (!Page || Page == FActivePage)
        return true;
    TComponentGuard guard(this);
    TComponentGuard pageGuard(Page);
    // The OnChanging handler may refuse the change, destroy the control or the sheet, or move the
    // sheet elsewhere. The guards are tested before Page is read again, so the order of these
    // conditions matters.
    if (!CanChange() || !guard.Alive() || !pageGuard.Alive() || Page->FPageControl != this)
        return false;
    ShowPage(Page);
    // OnChange runs arbitrary code too, so no member is used after it. Callers that go on need a
    // guard of their own.
    Change();
    return true;
}

bool TPageControl::CanChange()
{
    bool allow = true;
    OnChanging(this, allow);
    return allow;
}

void TPageControl::Change() { OnChange(this); }

void TPageControl::SelectNextPage(bool GoForward)
{
    TTabSheet* next = FindNextPage(FActivePage, GoForward, true);
    // With a single visible tab the search returns the active page, and then nothing is raised.
    if (next && next != FActivePage)
        UserSelect(next);
}

void TPageControl::SetTabPosition(TTabPosition v)
{
    if (v == FTabPosition)
        return;
    FTabPosition = v;
    LayoutChanged();
}

void TPageControl::SetTabWidth(int v)
{
    // Zero stands for a width worked out from the caption, and negative values are brought to
    // zero. SetTabHeight treats the height the same way, with font and image as its source.
    FTabWidth = std::max(v, 0);
    LayoutChanged();
}

void TPageControl::SetTabHeight(int v)
{
    FTabHeight = std::max(v, 0);
    LayoutChanged();
}

void TPageControl::SetMultiLine(bool v)
{
    if (v == FMultiLine)
        return;
    FMultiLine = v;
    // Multi-line rows show all tabs, so a scroll position from the single row has no meaning here,
    // and a later single row starts at its first tab.
    FFirstTab = 0;
    LayoutChanged();
}

void TPageControl::SetStyle(TTabStyle v)
{
    if (v == FStyle)
        return;
    FStyle = v;
    LayoutChanged();
}

void TPageControl::SetImages(TCustomImageList* v)
{
    if (v == FImages)
        return;
    SetReference(this, FImages, v);
    LayoutChanged();
}

void TPageControl::SetUseScroller(bool v)
{
    if (v == FUseScroller)
        return;
    FUseScroller = v;
    LayoutChanged();
}

// ---- layout ----

TSize TPageControl::TabSize(TTabSheet* Page)
{
    // Zero marks the cached height as stale. The font messages reset it, and it is measured again
    // here.
    if (FFontHeight <= 0)
        FFontHeight = FontLineHeight(Font());
    // The size is given along and across the row. For tabs at the left or right, Layout uses the
    // width as the tab's height and the height as its depth.
    int w = FTabWidth, h = FTabHeight;
    if (w <= 0) {
        TRect r;
        {
            // The screen's device context lets the text be measured without a window of the
            // control's own. The inner block ends the font selection before the context is
            // released.
            TWindowDC dc(0);
            TObjectSelection font(dc, Font()->Handle());
            DrawText(dc, Page->Caption(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
        }
        // A text 40 pixels wide with 16 pixel images gives 40 + 12 + 16 + 3 = 71. The image space
        // is reserved on each tab, whether or not its page has an image.
        w = r.Width() + 12;
        if (FImages)
            w += FImages->Width() + 3;
    }
    if (h <= 0)
        h = std::max(FFontHeight, FImages ? FImages->Height() : 0) + 6;
    return TSize{w, h};
}

void TPageControl::LayoutChanged()
{
    FLayoutValid = false;
    // With a window the tabs are placed at once (the scroller follows them); without one they are placed
    // when first asked for, from the control's bounds and font as the window would have them, so the pages
    // get the same display rectangle either way.
    if (HandleAllocated())
        Layout();
    // Realign asks for the display rectangle, which depends on the tab rows, so it comes after the
    // layout has been marked stale or redone.
    Realign();
    Invalidate();
}

void TPageControl::Layout()
{
    // Set before the work, so that a request for the layout arriving during this pass does not
    // start another one.
    FLayoutValid = true;
    FTabs.clear();
    std::vector<TSize> sizes;
    for (TTabSheet* p : FPages)
        if (p->FTabVisible)
            sizes.push_back(TabSize(p));
    FTabs.resize(sizes.size());
    TRect c = ClientRect();
    const bool vertical = FTabPosition == tpLeft || FTabPosition == tpRight;
    FRows = 1;
    // The row keeps its depth while its first tabs are scrolled out of it.
    FRowDepth = sizes.empty() ? 0 : sizes.front().cy;
    bool scroller = false;
    if (vertical) {
        int y = 2, w = 0;
        for (size_t i = 0; i < sizes.size(); ++i)
            w = std::max(w, sizes[i].cy);
        // The tabs of a vertical column share the largest depth. Multi-line rows, scrolling and
        // the scroller are not applied to columns.
        FRowDepth = w;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const int x = FTabPosition == tpLeft ? 2 : c.Right - w - 2;
            FTabs[i].Rect = Bounds(x, y, w, sizes[i].cx);
            y += sizes[i].cx;
        }
    } else if (FMultiLine) {
        // Rows fill the width in order.
        int x = 2, row = 0;
        const int avail = std::max(c.Width() - 4, 1);
        for (size_t i = 0; i < sizes.size(); ++i) {
            // A tab wraps when its right edge would pass the client width less 2. At width 200 the
            // limit is 198, so of three 80 pixel tabs the third would end at 242 and starts row 1.
            // The x > 2 test lets a tab wider than the row stand alone without an empty row before
            // it.
            if (x > 2 && x + sizes[i].cx > avail + 2) {
                ++row;
                x = 2;
            }
            FTabs[i].Row = row;
            FTabs[i].Rect = Bounds(x, 0, sizes[i].cx, sizes[i].cy);
            x += sizes[i].cx;
        }
        FRows = row + 1;
    } else {
        int total = 0;
        for (const TSize& s : sizes)
            total += s.cx;
        // Tabs that do not fit keep their first shown tab also without the own scroller (a skin scrolls
        // them with a scroller of its own through WM_HSCROLL).
        const bool overflow = total > c.Width() - 4;
        scroller = FUseScroller && overflow;
        if (!overflow)
            FFirstTab = 0;
        // Tabs may have been removed or hidden since the position was set, so it is brought back
        // into range.
        FFirstTab = std::clamp(FFirstTab, 0, std::max(int(sizes.size()) - 1, 0));
        int x = 2;
        for (size_t i = 0; i < sizes.size(); ++i) {
            if (int(i) < FFirstTab) {
                // A scrolled-out tab keeps its entry, so that FTabs is still indexed by tab index.
                // Its empty rectangle tells the loop below and Paint to skip it.
                FTabs[i].Rect = TRect{};
                continue;
            }
            FTabs[i].Rect = Bounds(x, 0, sizes[i].cx, sizes[i].cy);
            x += sizes[i].cx;
        }
    }
    if (!vertical) {
        const int h = sizes.empty() ? 0 : sizes.front().cy;
        for (TTabLayout& t : FTabs) {
            if (t.Rect.IsEmpty())
                continue;
            // Row 0 lies nearest the control's edge in both positions. With 20 pixel rows at the
            // top they start at 2 and 22; at the bottom of a client area 200 high they start at
            // 178 and 158.
            const int y = FTabPosition == tpTop ? 2 + t.Row * h : c.Bottom - 2 - (t.Row + 1) * h;
            OffsetRect(t.Rect, 0, y - t.Rect.Top);
        }
    }
    // The scroller, at the end of a single row that does not fit; it is a child window, made once the
    // control has its own.
    if (!HandleAllocated())
        return;
    if (scroller && !FScroller) {
        // The window class is registered once and shared by all page controls.
        static bool registered = false;
        if (!registered) {
            RegisterClass("msctls_updown32", CS_DBLCLKS, ScrollerProc);
            registered = true;
        }
        FScroller = CreateWindowEx(0, "msctls_updown32", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, FHandle);
    } else if (!scroller && FScroller) {
        DestroyWindow(FScroller);
        FScroller = 0;
    }
    if (FScroller) {
        const int h = sizes.empty() ? 16 : sizes.front().cy;
        const int y = FTabPosition == tpTop ? 2 : c.Bottom - 2 - h;
        // Put on top so that the tabs it overlaps and the pages do not cover it.
        SetWindowPos(FScroller, HWND_TOP, c.Right - ScrollerWidth - 2, y, ScrollerWidth, h, SWP_NOACTIVATE);
    }
}

int TPageControl::RowCount()
{
    if (!FLayoutValid)
        Layout();
    return FRows;
}

void TPageControl::AdjustClientRect(TRect& Rect)
{
    // Asking by message lets whatever handles the control's messages supply the rectangle.
    // AdjustClientRect, TabRect and IndexOfTabAt all work this way, with DefaultHandler holding
    // the control's own answers.
    Perform(TCM_ADJUSTRECT, FALSE, LPARAM(&Rect));
}

TRect TPageControl::TabRect(int TabIndex)
{
    TRect r;
    Perform(TCM_GETITEMRECT, WPARAM(TabIndex), LPARAM(&r));
    return r;
}

int TPageControl::IndexOfTabAt(int X, int Y)
{
    TCHITTESTINFO info;
    info.pt = TPoint{X, Y};
    return int(Perform(TCM_HITTEST, 0, LPARAM(&info)));
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect)
{
    // The pages fill the display rectangle; other children align in it as usual.
    for (TTabSheet* p : FPages)
        p->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    TWinControl::AlignControls(AControl, Rect);
}

// ---- painting ----

void TPageControl::Paint(HDC DC)
{
    if (!FLayoutValid)
        Layout();
    TRect c = ClientRect();
    FillColor(DC, c, FColor);
    TRect display = c;
    AdjustClientRect(display);
    if (FStyle == tsTabs && !FPages.empty()) {
        TRect frame = display;
        // Gives back the 2 pixels that TCM_ADJUSTRECT takes off for tsTabs, so the edge lies just
        // outside the pages.
        InflateRect(frame, 2, 2);
        DrawEdge(DC, &frame, EDGE_RAISED, BF_RECT);
    }
    HGDIOBJ oldFont = SelectObject(DC, Font()->Handle());
    SetBkMode(DC, TRANSPARENT);
    const int active = TabIndex();
    for (int i = 0; i < int(FTabs.size()); ++i) {
        TRect r = TabRect(i);
        if (r.IsEmpty())
            continue;
        const bool sel = i == active;
        if (sel && FStyle == tsTabs) {
            // The selected tab grows over the frame drawn earlier. With one 20 pixel row at the
            // top the tab spans 2 to 22 and the frame starts at 22; enlarged to 0 to 23, the tab
            // covers the frame's first line and looks joined to the page.
            InflateRect(r, 2, 0);
            if (FTabPosition == tpTop)
                r.Top -= 2, r.Bottom += 1;
            else if (FTabPosition == tpBottom)
                r.Bottom += 2, r.Top -= 1;
        }
        FillColor(DC, r, FColor);
        TRect e = r;
        if (FStyle == tsTabs) {
            // The side facing the page is left without an edge.
            const UINT sides = FTabPosition == tpTop ? BF_LEFT | BF_TOP | BF_RIGHT
                               : FTabPosition == tpBottom ? BF_LEFT | BF_BOTTOM | BF_RIGHT
                               : FTabPosition == tpLeft ? BF_LEFT | BF_TOP | BF_BOTTOM
                                                        : BF_RIGHT | BF_TOP | BF_BOTTOM;
            DrawEdge(DC, &e, EDGE_RAISED, sides);
        } else if (FStyle == tsButtons || sel)
            DrawEdge(DC, &e, sel ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        TTabSheet* page = TabPage(i);
        TRect t = r;
        // A page whose image index is outside the list draws no image, and its caption is centred
        // over the whole tab.
        if (FImages && page && page->ImageIndex() >= 0 && page->ImageIndex() < FImages->Count()) {
            ImageList_DrawEx(FImages->Handle(), page->ImageIndex(), DC, t.Left + 6, t.Top + (t.Height() - FImages->Height()) / 2,
                             0, 0, CLR_NONE, CLR_NONE, 0);
            t.Left += FImages->Width() + 3;
        }
        SetTextColor(DC, ColorToRGB(Enabled() ? Font()->Color() : clGrayText));
        DrawText(DC, page ? page->Caption() : std::string(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        if (sel && Focused()) {
            TRect f = r;
            InflateRect(f, -3, -3);
            ::DrawFocusRect(DC, &f);
        }
    }
    // The device context belongs to the caller, so it gets its former font back.
    SelectObject(DC, oldFont);
}

// ---- messages ----

void TPageControl::CMDialogKey(TMessage& Message)
{
    // Ctrl+Tab is taken when the focus is on the control or anywhere inside it, so it also works
    // from an edit field on a page. Adding Shift goes backward.
    const bool inside = HandleAllocated() && (Focused() || IsChild(Handle(), GetFocus()));
    if (inside && Message.WParam == VK_TAB && (KeyDataToShiftState(Message.LParam) & ssCtrl)) {
        SelectNextPage(!(KeyDataToShiftState(Message.LParam) & ssShift));
        Message.Result = 1;
        return;
    }
    TWinControl::CMDialogKey(Message);
}

void TPageControl::KeyDown(WORD& Key, TShiftState Shift)
{
    // The inherited handling comes first and may set Key to zero, in which case no page change
    // follows. Key is zeroed below to mark the arrow as used.
    TWinControl::KeyDown(Key, Shift);
    if (Key == VK_LEFT || Key == VK_UP) {
        SelectNextPage(false);
        Key = 0;
    } else if (Key == VK_RIGHT || Key == VK_DOWN) {
        SelectNextPage(true);
        Key = 0;
    }
}

void TPageControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: DefaultHandler(Message); return;
    // Paint fills the whole client area itself, so erasing first would just cause flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    // Without this a dialog would use the arrow keys to move the focus, and KeyDown would not see
    // them.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TWinControl::Dispatch(Message);
        // The active tab shows a focus rectangle, which has to appear or vanish with the focus.
        Invalidate();
        return;
    case CM_FONTCHANGED:
        // Cleared before LayoutChanged, which would otherwise size the tabs with the old font's
        // height.
        FFontHeight = 0;
        TWinControl::Dispatch(Message);
        LayoutChanged();
        return;
    default: TWinControl::Dispatch(Message);
    }
}

void TPageControl::DefaultHandler(TMessage& Message)
{
    const WPARAM wp = Message.WParam;
    const LPARAM lp = Message.LParam;
    switch (Message.Msg) {
    case WM_PAINT:
        PaintMessage(Message, [this](HDC dc) {
            Paint(dc);
            // Comes after Paint, whose background fill would cover these controls.
            PaintControls(dc, nullptr);
        });
        return;
    case WM_SIZE:
        TWinControl::DefaultHandler(Message);
        // Row breaks, overflow and the places of right and bottom tabs all depend on the client
        // size.
        LayoutChanged();
        return;
    case WM_SETFONT: FFontHeight = 0; return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const TPoint p = LParamToPoint(lp);
        const int i = IndexOfTabAt(p.X, p.Y);
        if (i < 0)
            return;
        TComponentGuard guard(this);
        // UserSelect also returns true for the tab already active, so clicking it still brings the
        // focus here, while a refused change leaves the focus alone. Its event handlers may
        // destroy the control, so the guard is tested before any further member call.
        if (UserSelect(TabPage(i)) && guard.Alive() && CanFocus() && !Focused())
            SetFocus();
        return;
    }
    case WM_HSCROLL:
        if (LOWORD(wp) == SB_THUMBPOSITION) {
            // Both the scroller and a skin arrive here. Layout sets the position back to 0 if all
            // tabs fit.
            FFirstTab = std::clamp(int(wp >> 16), 0, std::max(TabCount() - 1, 0));
            LayoutChanged();
        }
        return;
    case TCM_GETITEMCOUNT: Message.Result = TabCount(); return;
    case TCM_GETITEMRECT: {
        if (!FLayoutValid)
            Layout();
        const int i = int(wp);
        auto* r = reinterpret_cast<TRect*>(lp);
        if (!r || i < 0 || i >= int(FTabs.size())) {
            Message.Result = FALSE;
            return;
        }
        *r = FTabs[size_t(i)].Rect;
        Message.Result = TRUE;
        return;
    }
    case TCM_GETCURSEL: Message.Result = TabIndex(); return;
    case TCM_SETCURSEL: {
        // The former index is read before the change because it is the message's result. An index
        // without a tab leaves the selection alone.
        const int old = TabIndex();
        SetTabIndex(int(wp));
        Message.Result = old;
        return;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
        Message.Result = -1;
        if (!info)
            return;
        info->flags = TCHT_NOWHERE;
        for (int i = 0; i < TabCount(); ++i)
            if (TabRect(i).Contains(info->pt)) {
                info->flags = TCHT_ONITEM;
                Message.Result = i;
                return;
            }
        return;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<TRect*>(lp);
        if (!r)
            return;
        if (!FLayoutValid)
            Layout();
        // Two 20 pixel rows at the top give a band of 42, and with the tsTabs frame the display
        // area of a window rectangle starting at 0 begins at 44. A non-zero wParam reverses the
        // signs and leads from 44 back to 0. Without tabs no band is taken.
        const int band = FTabs.empty() ? 0 : FRows * FRowDepth + 2;
        const int frame = FStyle == tsTabs ? 2 : 0;
        const int sign = wp ? -1 : 1;   // larger: from a display rectangle back to the window's
        switch (FTabPosition) {
        case tpTop: r->Top += sign * band; break;
        case tpBottom: r->Bottom -= sign * band; break;
        case tpLeft: r->Left += sign * band; break;
        case tpRight: r->Right -= sign * band; break;
        }
        InflateRect(*r, -sign * frame, -sign * frame);
        return;
    }
    case TCM_SETITEMSIZE: {
        // The former size is packed before the fields are overwritten. The new halves are unsigned
        // words, so they need no clamping, and a zero brings back the measured size.
        Message.Result = MAKELRESULT(FTabWidth, FTabHeight);
        FTabWidth = LOWORD(uintptr_t(lp));
        FTabHeight = HIWORD(uintptr_t(lp));
        LayoutChanged();
        return;
    }
    case TCM_GETROWCOUNT: Message.Result = RowCount(); return;
    default: TWinControl::DefaultHandler(Message);
    }
}
