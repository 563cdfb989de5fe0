// TbsAppMenu: the item column's layout and scroll bar, selection, mouse and keys, the active page, the
// size grip and the caption part the form frame draws.
#include <algorithm>

#include "bsSkinForm.h"
#include "bsSkinHint.h"
#include "bsribbon_Internal.h"

namespace {

// These heights apply when the skin has no entry for the menu; otherwise LayoutItems takes them
// from the entry's rectangles.
constexpr int DefaultItemHeight = 28;
constexpr int DefaultPageItemHeight = 35;
constexpr int GripSize = 10;

}   // namespace

TbsAppMenu::TbsAppMenu(TComponent* AOwner) : TbsSkinControl(AOwner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls | csNoDesignVisible);
    FItems = new TbsAppMenuItems(this);
    // An empty rectangle means that there is no back button; TestActive relies on this.
    FBackButtonRect = NullRect();
    SetBounds(Left(), Top(), 250, 200);
    SetAlign(alNone);
    FSkinDataName = "appmenu";
}

TbsAppMenu::~TbsAppMenu()
{
    delete FItems;
    FItems = nullptr;
}

void TbsAppMenu::CreateParams(TCreateParams& Params)
{
    TbsSkinControl::CreateParams(Params);
    // Without these styles Windows does not invalidate the whole window on each resize; WMSize
    // asks for the repaint itself.
    Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

// GetSkinData casts the entry statically, so entries of another type have to be turned down here.
bool TbsAppMenu::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    return dynamic_cast<TbsDataSkinAppMenu*>(Entry) != nullptr;
}

// Refreshes the entry and picture pointers from the skin. They are borrowed, so methods that may
// run after a skin change call this first. A null FData selects the built-in sizes elsewhere in
// the class.
void TbsAppMenu::GetSkinData()
{
    TbsSkinControl::GetSkinData();
    if (FIndex == -1) {
        FData = nullptr;
        // The pictures belong to the skin: without an entry none of them is kept.
        FDataPicture = FDataBGPicture = FDataPageBGPicture = nullptr;
        return;
    }
    FData = static_cast<TbsDataSkinAppMenu*>(FSD->CtrlList->Items(FIndex));
    FDataPicture = FSD->ActivePicture(FData->PictureIndex);
    FDataBGPicture = FSD->ActivePicture(FData->BGPictureIndex);
    FDataPageBGPicture = FSD->ActivePicture(FData->BGPagePictureIndex);
}

// While the form loads, SetActivePage only stores the pointer. The links from pages to the menu
// and their visibility are settled here, once the items and pages have been read.
void TbsAppMenu::Loaded()
{
    TbsSkinControl::Loaded();
    for (int i = 0; i < FItems->Count(); ++i)
        if (TbsAppMenuPage* p = FItems->GetItem(i)->FPage) {
            p->SetAppMenu(this);
            p->SetVisible(p == FActivePage);
        }
}

// Drops each reference whose component is going away. Several fields can be affected by one call,
// for example when both image lists are the same object, so the tests are not exclusive.
void TbsAppMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSkinHint)
        FSkinHint = nullptr;
    if (AComponent == FActivePage)
        FActivePage = nullptr;
    if (AComponent == FItemImageList)
        FItemImageList = nullptr;
    if (AComponent == FItemPageImageList)
        FItemPageImageList = nullptr;
    if (AComponent == FRibbon)
        FRibbon = nullptr;
    if (AComponent == FScrollBar)
        FScrollBar = nullptr;
}

// ---- properties ----

template <class T>
static void Link(TComponent* Self, T*& Field, T* Value)
{
    // Notification can clear the field only while this component is registered with the target, so
    // the registration moves along with the pointer.
    if (Field && Field != Value)
        Field->RemoveFreeNotification(Self);
    Field = Value;
    if (Value)
        Value->FreeNotification(Self);
}

void TbsAppMenu::SetRibbon(TbsRibbon* Value) { Link(this, FRibbon, Value); }
void TbsAppMenu::SetSkinHint(TbsSkinHint* Value) { Link(this, FSkinHint, Value); }

void TbsAppMenu::SetItemImageList(TCustomImageList* Value)
{
    Link(this, FItemImageList, Value);
    Invalidate();
}

void TbsAppMenu::SetItemPageImageList(TCustomImageList* Value)
{
    Link(this, FItemPageImageList, Value);
    Invalidate();
}

void TbsAppMenu::SetItemWidth(int Value)
{
    FItemWidth = std::max(100, Value);
    // The page begins where the item column ends, so a new column width moves and resizes it.
    if (FActivePage)
        FActivePage->UpDateSize();
    Invalidate();
}

void TbsAppMenu::SetItems(TbsAppMenuItems* Value)
{
    FItems->Assign(Value);
    Invalidate();
}

// Hides the old page, then attaches, sizes and shows the new one. Null leaves the menu without a
// page. Passing the current page again refits it without firing OnChangePage.
void TbsAppMenu::SetActivePage(TbsAppMenuPage* Value)
{
    TbsAppMenuPage* old = FActivePage;
    if (old && old != Value)
        old->RemoveFreeNotification(this);
    FActivePage = Value;
    if (Value)
        Value->FreeNotification(this);
    if (old) {
        old->Hide();
        old->FStopScroll = true;
    }
    const bool loading = ComponentState() & csLoading;
    if (Value && !loading) {
        // The page stays hidden while it gets its menu, parent and size, so the steps in between
        // are not seen. The menu and parent must be set before UpDateSize, because the page's
        // SetBounds fits it to the menu only when it has both.
        Value->Hide();
        Value->SetAppMenu(this);
        if (Value->Parent() != this)
            Value->SetParent(this);
        Value->UpDateSize();
        Value->Show();
        Value->BringToFront();
        // This also undoes the stop set above when the old and new page are the same. It has to
        // precede GetScrollInfo, which does nothing while the flag is set.
        Value->FStopScroll = !Visible();
        if (Value->CanScroll())
            Value->GetScrollInfo();
        if (Value != old) {
            // The event handler may free the menu, and Invalidate below must not run on a freed
            // object.
            TComponentGuard self(this);
            OnChangePage(this);
            if (!self.Alive())
                return;
        }
    }
    Invalidate();
}

// An index out of range is stored as it is and means no selection; MouseDown passes -1 for a press
// beside the items. Selecting an item without a page leaves the current page showing.
void TbsAppMenu::SetItemIndex(int Value)
{
    FItemIndex = Value;
    if (Value >= 0 && Value < FItems->Count()) {
        TbsAppMenuPage* p = FItems->GetItem(Value)->FPage;
        if (p && p != FActivePage) {
            TComponentGuard self(this);
            SetActivePage(p);
            if (!self.Alive())
                return;
        }
    }
    if (FScrollBar)
        ScrollToItem(FItemIndex);
    Invalidate();
}

// ---- selection ----

bool TbsAppMenu::Selectable(int Index) const
{
    // The index is not checked here, so callers must pass one within the list.
    const TbsAppMenuItem* i = FItems->GetItem(Index);
    return i->Visible() && i->Enabled();
}

// Moves to the next visible, enabled item without wrapping round: from item 1 with item 2 disabled
// it goes to item 3. Without a selection, or on the last item, nothing happens.
void TbsAppMenu::FindNextItem()
{
    if (FItemIndex < 0 || FItemIndex >= FItems->Count() - 1)
        return;
    for (int i = FItemIndex + 1; i < FItems->Count(); ++i)
        if (Selectable(i)) {
            SetItemIndex(i);
            return;
        }
}

void TbsAppMenu::FindPriorItem()
{
    if (FItemIndex <= 0 || FItemIndex >= FItems->Count())
        return;
    for (int i = FItemIndex - 1; i >= 0; --i)
        if (Selectable(i)) {
            SetItemIndex(i);
            return;
        }
}

// Unlike FindNextItem and FindPriorItem, this also works when nothing is selected.
void TbsAppMenu::FindFirstItem()
{
    for (int i = 0; i < FItems->Count(); ++i)
        if (Selectable(i)) {
            SetItemIndex(i);
            return;
        }
}

void TbsAppMenu::FindLastItem()
{
    for (int i = FItems->Count() - 1; i >= 0; --i)
        if (Selectable(i)) {
            SetItemIndex(i);
            return;
        }
}

// ---- layout ----

void TbsAppMenu::GetPageBounds(TRect& R)
{
    GetSkinData();
    const int off = FData ? FData->PageOffset : 0;
    // Right and Bottom hold a width and a height, not edges. With a menu 800 wide, items 200 wide
    // and an offset of 10, the page starts at 210 and is 565 wide, which leaves 25 free on the
    // right; 25 also stay free above and below.
    R = Rect(FItemWidth + off, 25, Width() - FItemWidth - off - 25, Height() - 50);
}

TbsAppMenuPage* TbsAppMenu::CreatePage()
{
    TCustomForm* form = GetParentForm();
    auto* page = new TbsAppMenuPage(form);
    // The form owns the page while the menu is its parent. Both links are made before SetBounds,
    // which would otherwise take the rectangle literally instead of fitting the page to the menu.
    page->SetAppMenu(this);
    page->SetParent(this);
    TRect r;
    GetPageBounds(r);
    page->SetBounds(r.Left, r.Top, r.Right, r.Bottom);
    page->SetName(GetUniquePageName("bsAppMenuPage%d", form));
    SetActivePage(page);
    Invalidate();
    return page;
}

bool TbsAppMenu::CanDrawAppMenuCaption()
{
    // Uses FData as the last GetSkinData left it, without a new lookup.
    return FData && !RectIsEmpty(FData->CaptionRect);
}

int TbsAppMenu::GetAppMenuCaptionOffset()
{
    // Looked up again: the frame may ask after a skin change freed the entry of the last paint.
    GetSkinData();
    return FData ? FData->CaptionLeftOffset + FItemWidth : FItemWidth;
}

void TbsAppMenu::DrawAppMenuCaption(TCanvas* Cnvs, const TRect& R)
{
    GetSkinData();
    TBitmap b;
    if (!FData || !CopyPart(b, FDataPicture, FData->CaptionRect))
        return;
    // The picture part is stretched to the width of R and shifted right by the skin's offset. Its
    // top comes from the skin, not from R.Top.
    Cnvs->StretchDraw(Rect(R.Left + FData->CaptionLeftOffset, FData->CaptionTopOffset,
                           R.Right + FData->CaptionLeftOffset, R.Bottom),
                      &b);
}

// Works out the back button and item rectangles in window coordinates. The button stays put while
// the items move with the scroll offset. A button 40 high puts the first command item at 40 + 5 +
// 7 = 52, less the offset.
void TbsAppMenu::CalcItemRects()
{
    FBackButtonRect = NullRect();
    int y0 = 0;
    if (FData && !RectIsEmpty(FData->BackButtonRect)) {
        const int bw = GetRectWidth(FData->BackButtonRect), bh = GetRectHeight(FData->BackButtonRect);
        FBackButtonRect = CanDrawAppMenuCaption() ? Rect(23, 0, 23 + bw, bh) : Rect(23, 3, 23 + bw, bh + 3);
        y0 = bh + 5;
    }
    LayoutItems(y0 - FScrollOffset + 7, 30 - FScrollOffset, true);
}

// Walks the shown items down from Top (a first page item starts at PageTop when pages have their own
// height), placing them when Place; returns the bottom of the last one.
int64_t TbsAppMenu::LayoutItems(int64_t Top, int64_t PageTop, bool Place)
{
    const int IH = FData ? GetRectHeight(FData->ItemRect) : DefaultItemHeight;
    const int PH = FData ? GetRectHeight(FData->PageItemRect) : DefaultPageItemHeight;
    // When the skin gives both kinds of item the same rectangle, page items get no extra gaps and
    // command items no side inset.
    const bool same = FData && RectsEqual(FData->PageItemRect, FData->ItemRect);
    int64_t y = Top;
    bool first = true, afterCommand = false;
    for (int i = 0; i < FItems->Count(); ++i) {
        TbsAppMenuItem* it = FItems->GetItem(i);
        if (!it->Visible())
            continue;
        const bool page = it->FPage != nullptr;
        // Page items are set apart by 8 pixels. Without a skin and with Top 7, a command, a page
        // item and a command lie at 7 to 35, 43 to 78 and 86 to 114, and 114 is returned.
        if (page && !same) {
            if (first)
                y = PageTop;
            else if (afterCommand)
                y += 8;
        }
        const int h = page ? PH : IH;
        if (Place) {
            // The running position is 64 bits wide so that measuring a very long column does not
            // overflow; it is narrowed only for placing.
            const int top = int(y);
            it->ItemRect = page || same ? Rect(0, top, FItemWidth, top + h) : Rect(8, top, FItemWidth - 8, top + h);
        }
        y += h + (page && !same ? 8 : 0);
        afterCommand = !page;
        first = false;
    }
    return y;
}

void TbsAppMenu::GetContentHeight(int& Min, int& Max, int& Page)
{
    GetSkinData();
    const int y0 = FData && !RectIsEmpty(FData->BackButtonRect) ? GetRectHeight(FData->BackButtonRect) + 5 : 0;
    // Measured as if scrolled to the top, so the result does not depend on the current offset. The
    // start values must match those in CalcItemRects.
    int64_t y = LayoutItems(y0 + 7, 30, false);
    if (FItems->Count() > 0 && FItems->GetItem(FItems->Count() - 1)->FPage)
        y += 25;
    Min = 0;
    // The cap leaves room for later int sums with the maximum.
    Max = int(std::min<int64_t>(y + 1, INT32_MAX / 2));
    Page = Height();
}

// ---- the scroll bar ----

void TbsAppMenu::SetScrollRange(int Min, int Max, int Page)
{
    // The bar exists just when the content is taller than the window: a Max of 115 needs one at
    // height 114 but not at 115. It is created or removed before the range is set, and removal
    // also resets the offset.
    if (Max > Page && !FScrollBar)
        ShowScrollBar();
    else if (Max <= Page && FScrollBar)
        HideScrollBar();
    if (FScrollBar) {
        FScrollBar->SetRange(Min, Max, FScrollOffset, Page);
        FScrollBar->SetLargeChange(std::max(1, Page));
    }
}

void TbsAppMenu::UpdateScrollInfo()
{
    int mn, mx, pg;
    GetContentHeight(mn, mx, pg);
    SetScrollRange(mn, mx, pg);
}

void TbsAppMenu::ShowScrollBar()
{
    FScrollBar = new TbsSkinScrollBar(this);
    // The bar stays hidden until it has its parent, skin and place, so it does not flash up at a
    // default position.
    FScrollBar->Hide();
    FScrollBar->SetParent(this);
    FScrollBar->SetDefaultHeight(0);
    FScrollBar->SetDefaultWidth(19);
    FScrollBar->SetSmallChange(28);
    FScrollBar->SetLargeChange(28);
    FScrollBar->SetSkinDataName("vscrollbar");
    FScrollBar->SetKind(sbVertical);
    FScrollBar->SetSkinData(SkinData());
    FScrollBar->OnChange = TNotifyEvent(this, &TbsAppMenu::ScrollBarChange);
    AlignScrollBar();
    FScrollBar->Show();
    Repaint();
}

void TbsAppMenu::HideScrollBar()
{
    if (!FScrollBar)
        return;
    TbsSkinScrollBar* b = FScrollBar;
    // The field is cleared before the bar is hidden and freed, so code reached from those calls
    // finds no bar instead of a dying one.
    FScrollBar = nullptr;
    b->Hide();
    b->Free();
    // Without the bar the whole column is in reach again.
    FScrollOffset = 0;
    Repaint();
}

void TbsAppMenu::AlignScrollBar()
{
    if (!FScrollBar)
        return;
    const int w = FScrollBar->Width();
    // The bar ends 20 pixels above the bottom when the size grip can show, which keeps the corner
    // free for it.
    FScrollBar->SetBounds(Width() - w, 0, w, std::max(0, Height() - (CanShowSizeGrip() ? 20 : 0)));
}

void TbsAppMenu::ScrollBarChange(TObject*)
{
    if (!FScrollBar)
        return;
    // The bar's position is the offset that CalcItemRects subtracts from the item positions.
    FScrollOffset = FScrollBar->Position();
    Repaint();
}

void TbsAppMenu::ScrollToItem(int Index)
{
    if (Index < 0 || Index >= FItems->Count() || !FScrollBar)
        return;
    TbsAppMenuItem* it = FItems->GetItem(Index);
    if (!it->Visible())
        return;
    TComponentGuard self(this);
    const bool last = Index == FItems->Count() - 1;
    TRect R = it->ItemRect;
    const int D = R.Top < 0 ? R.Top - FScrollOffset : R.Bottom - FScrollOffset;
    TbsSkinScrollBar* SB = FScrollBar;
    if (SB->Visible() && (R.Top < 0 || R.Bottom > Height()))
        SB->SetPosition(last ? SB->Max() : SB->Position() + D);
    else if (SB->Visible()) {
        // Even when already in view, the first and last items take the bar to its end, so the
        // space above or below them shows too.
        if (last && SB->Position() != SB->Max())
            SB->SetPosition(SB->Max());
        else if (Index == 0 && SB->Position() != SB->Min())
            SB->SetPosition(SB->Min());
    }
    // Moving the bar runs change code, so the menu and the bar are checked again. Items without a
    // page need no further adjustment.
    if (!self.Alive() || !FScrollBar || !it->FPage)
        return;
    // The position may have changed above, which makes the stored rectangles stale.
    CalcItemRects();
    R = it->ItemRect;
    // A page item keeps 30 pixels of clearance: with its top at 12 the bar goes back by 18, and in
    // a menu 400 high a bottom at 385 moves it on by 15.
    if (R.Top < 30)
        FScrollBar->SetPosition(FScrollBar->Position() - (30 - R.Top));
    else if (R.Bottom > Height() - 30)
        FScrollBar->SetPosition(FScrollBar->Position() + R.Bottom - (Height() - 30));
}

// The grip needs a form frame that can be resized: one neither maximized, rolled up nor with a
// single-line border. Both the hit test and the length of the scroll bar depend on this.
bool TbsAppMenu::CanShowSizeGrip() const
{
    if (!FRibbon)
        return false;
    auto* f = dynamic_cast<TbsSkinForm*>(FRibbon->BSF());
    if (!f || !f->FForm)
        return false;
    return f->WindowState() != wsMaximized && f->FForm->BorderStyle() != bsSingle && !f->RollUpState();
}

// ---- mouse and keys ----

void TbsAppMenu::TestActive(int X, int Y)
{
    if (FItems->Count() == 0)
        return;
    const TPoint p{X, Y};
    // The former index is kept so that only a real change repaints. Items may have been removed
    // since, hence the range check before its flag is cleared.
    FOldItemActive = FItemActive;
    FItemActive = -1;
    const bool onBack = !RectIsEmpty(FBackButtonRect) && RectContainsPoint(FBackButtonRect, p);
    if (onBack != FBackButtonActive) {
        FBackButtonActive = onBack;
        Invalidate();
    }
    for (int i = 0; i < FItems->Count(); ++i) {
        TbsAppMenuItem* it = FItems->GetItem(i);
        // The visibility test is needed because LayoutItems skips hidden items and leaves their
        // old rectangles in place.
        if (it->Visible() && it->Enabled() && RectContainsPoint(it->ItemRect, p)) {
            FItemActive = i;
            break;
        }
    }
    if (FItemActive != FOldItemActive) {
        if (FOldItemActive >= 0 && FOldItemActive < FItems->Count())
            FItems->GetItem(FOldItemActive)->Active = false;
        if (FItemActive != -1)
            FItems->GetItem(FItemActive)->Active = true;
        Invalidate();
    }
}

void TbsAppMenu::MouseMove(TShiftState Shift, int X, int Y)
{
    TbsSkinControl::MouseMove(Shift, X, Y);
    TestActive(X, Y);
}

void TbsAppMenu::CMMouseLeave(TMessage& Message)
{
    TbsSkinControl::CMMouseLeave(Message);
    // A point left of the item column and the back button, so both lose their highlight.
    TestActive(-1, -1);
}

void TbsAppMenu::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TbsSkinControl::MouseDown(Button, Shift, X, Y);
    if (!self.Alive() || Button != mbLeft)
        return;
    TestActive(X, Y);
    // The press already selects, which switches the page; beside the items it clears the
    // selection. The page change event may free the menu, hence the second guard check.
    if (FItemActive != FItemIndex) {
        SetItemIndex(FItemActive);
        if (!self.Alive())
            return;
    }
    if (!Focused() && CanFocus())
        SetFocus();
}

void TbsAppMenu::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TbsSkinControl::MouseUp(Button, Shift, X, Y);
    if (!self.Alive() || Button != mbLeft)
        return;
    TestActive(X, Y);
    if (FBackButtonActive && FRibbon) {
        // Cleared before hiding, so the button is not still highlighted when the menu is shown
        // again.
        FBackButtonActive = false;
        FRibbon->HideAppMenu(nullptr);
        return;
    }
    // A command is carried out on release, and only if the pointer is still over the selected
    // item; dragging off it cancels. Items with a page did their work on the press.
    if (FItemIndex >= 0 && FItemIndex < FItems->Count() && FRibbon && FItemIndex == FItemActive &&
        !FItems->GetItem(FItemIndex)->FPage)
        FRibbon->HideAppMenu(FItems->GetItem(FItemIndex));
}

void TbsAppMenu::KeyDown(WORD& Key, TShiftState Shift)
{
    TComponentGuard self(this);
    TbsSkinControl::KeyDown(Key, Shift);
    if (!self.Alive())
        return;
    switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
    case VK_TAB: {
        if (FItemIndex < 0 || FItemIndex >= FItems->Count())
            return;
        TbsAppMenuItem* it = FItems->GetItem(FItemIndex);
        // For an item without a page, Enter and Space choose it and close the menu, while Tab
        // moves on to the next item.
        if (!it->FPage) {
            if (!FRibbon)
                return;
            if (Key == VK_TAB)
                FindNextItem();
            else
                FRibbon->HideAppMenu(it);
            return;
        }
        TWinControl* c = it->FPage->FirstActiveControl();
        // The focus moves into the page only if its first control really lies on it and can take
        // the focus, since focusing a hidden or disabled control is an error in the VCL. Otherwise
        // Tab goes on to the next item and the other keys do nothing.
        if (c && it->FPage->ContainsControl(c) && c->Visible() && c->Enabled() && c->CanFocus()) {
            c->SetFocus();
            return;
        }
        if (Key == VK_TAB)
            FindNextItem();
        return;
    }
    case VK_NEXT: FindLastItem(); break;
    case VK_PRIOR: FindFirstItem(); break;
    case VK_LEFT:
    case VK_UP: FindPriorItem(); break;
    case VK_RIGHT:
    case VK_DOWN: FindNextItem(); break;
    default: break;
    }
}

void TbsAppMenu::WMSize(TMessage& Message)
{
    TbsSkinControl::Dispatch(Message);
    if (FActivePage)
        FActivePage->UpDateSize();
    // An old height of -1 means that no size has been recorded yet, so there is no difference to
    // work with.
    if (FOldHeight != -1 && FOldHeight != Height()) {
        int mn, mx, pg;
        GetContentHeight(mn, mx, pg);
        // Keeps the column's distance from the bottom edge: growing from 300 to 320 turns an
        // offset of 50 into 30, shrinking to 280 turns it into 70. This must come before
        // SetScrollRange, which passes the offset to the bar.
        if (FScrollOffset > 0)
            FScrollOffset = std::max(0, FScrollOffset + FOldHeight - Height());
        SetScrollRange(mn, mx, pg);
    }
    // Needed even when the height is unchanged, because the bar sits at the right edge.
    if (FScrollBar)
        AlignScrollBar();
    Invalidate();
    FOldHeight = Height();
}

void TbsAppMenu::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TbsSkinControl::Dispatch(Message);
        Invalidate();
        return;
    // Asks for the arrows and Tab, which dialog navigation would otherwise use up before KeyDown
    // gets them.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB; return;
    // Reports the background as erased, so Windows does not fill it before painting, which would
    // flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_SIZE: WMSize(Message); return;
    case WM_MOUSEWHEEL: {
        TComponentGuard self(this);
        TbsSkinControl::Dispatch(Message);
        if (!self.Alive() || !Focused() || !HandleAllocated())
            return;
        // The wheel message goes to the focused window, wherever the pointer is. Over a page or
        // another child window the menu does not react. The message carries screen coordinates, as
        // WindowFromPoint expects.
        if (WindowFromPoint(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}) != Handle())
            return;
        // The wheel moves the selection rather than the view: turning it towards the user gives a
        // negative delta and selects the next item.
        if (GET_WHEEL_DELTA_WPARAM(Message.WParam) < 0)
            FindNextItem();
        else
            FindPriorItem();
        return;
    }
    case WM_NCHITTEST: {
        // Hit test coordinates are relative to the screen and may be negative with several
        // monitors, so they are read as signed values and converted before comparing with the
        // corner.
        const TPoint p = ScreenToClient(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        if (p.X >= Width() - GripSize && p.X <= Width() && p.Y >= Height() - GripSize && p.Y <= Height() &&
            CanShowSizeGrip()) {
            Message.Result = HTBOTTOMRIGHT;
            return;
        }
        break;
    }
    default: break;
    }
    TbsSkinControl::Dispatch(Message);
}
