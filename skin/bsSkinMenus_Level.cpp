// The level window: a top-most popup that never takes the activation or the keyboard focus. It builds one
// row per visible item, sizes itself from the rows and the skin's popup-window entry, places itself next
// to a rectangle inside the work area, scrolls when it holds more rows than fit, follows the cursor with a
// polling timer and paints itself through one bitmap in WM_ERASEBKGND.
#include <algorithm>

#include "ActnList.h"
#include "Clock.h"
#include "SysUtils.h"
#include "bsSkinMenus.h"
#include "bsSkinMenus_Internal.h"

namespace {

using bsmenus::PartInPicture;
using bsmenus::SizeBitmap;



// The right and bottom edges are excluded, so a point on the border of two stacked rows belongs to
// one of them: with rows at 0..20 and 20..40, Y = 20 hits the second.
bool PointIn(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// The scroll timer runs on the level's own window handle. Dispatch compares WM_TIMER messages with
// this id, and StopScroll and Hide kill the timer by it.
constexpr uintptr_t ScrollTimerId = 1;

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Creation

TbsSkinPopupWindow::TbsSkinPopupWindow(TComponent* AOwner, TbsSkinMenu* AParentMenu, TbsDataSkinPopupWindow* AData)
    : TCustomControl(AOwner), ParentMenu(AParentMenu)
{
    // The level follows the cursor by polling: it never captures the mouse.
    SetControlStyle((ControlStyle() | csAcceptsControls | csNoDesignVisible | csReplicatable) & ~csCaptureMouse);
    SetVisible(false);
    // The timers are owned by this component, so they go with it and the destructor does not
    // mention them. Both start disabled; ShowLevel switches the mouse timer on.
    auto makeTimer = [this](UINT Interval, void (TbsSkinPopupWindow::*Tick)(TObject*)) {
        auto* t = new TTimer(this);
        t->SetEnabled(false);
        t->SetInterval(Interval);
        t->SetOnTimer(TNotifyEvent(this, Tick));
        return t;
    };
    // The intervals are in milliseconds: the cursor is polled about 20 times a second, and row
    // effects advance one step every 20 ms.
    MouseTimer = makeTimer(50, &TbsSkinPopupWindow::MouseTimerProc);
    MorphTimer = makeTimer(20, &TbsSkinPopupWindow::MorphTimerProc);
    // PW, SD and WindowPicture are set together, and only for a picture that exists and is not
    // empty. Later code therefore tests PW alone before it uses WindowPicture.
    if (AData && AData->WindowPictureIndex != -1) {
        TbsSkinData* sd = AParentMenu->SkinData;
        // A window picture outside the picture list leaves the level unskinned.
        WindowPicture = sd ? sd->ActivePicture(AData->WindowPictureIndex) : nullptr;
        if (WindowPicture && !WindowPicture->Empty()) {
            PW = AData;
            SD = sd;
            MaskPicture = AData->MaskPictureIndex != -1 ? sd->ActivePicture(AData->MaskPictureIndex) : nullptr;
        } else
            WindowPicture = nullptr;
    }
}

TbsSkinPopupWindow::~TbsSkinPopupWindow()
{
    // The rows were built with a pointer to this window, so they are released while its other
    // fields are still in place.
    ItemList.clear();
    delete FPaintBuffer;
    FPaintBuffer = nullptr;
    if (FRgn)
        DeleteObject(FRgn);
}

void TbsSkinPopupWindow::CreateParams(TCreateParams& Params)
{
    // The inherited values come first and are then overwritten. The result is a popup without a
    // parent window, kept off the taskbar by the tool-window style; the drop-shadow class style is
    // added only from Windows XP on.
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WndParent = 0;
    Params.WindowClass.style = CS_SAVEBITS | (IsWindowsXPOrLater() ? CS_DROPSHADOW : 0);
}

// Registers for the item's free notification and remembers it once. Null is accepted, because
// CreateItems passes an FItem2 that may be null; a duplicate is ignored, so UnwatchAll removes one
// registration per entry.
void TbsSkinPopupWindow::Watch(TMenuItem* Item)
{
    if (!Item || std::find(FWatched.begin(), FWatched.end(), Item) != FWatched.end())
        return;
    Item->FreeNotification(this);
    FWatched.push_back(Item);
}

void TbsSkinPopupWindow::UnwatchAll()
{
    // The items must still be alive here. Notification keeps that true by dropping an item from
    // FWatched as soon as it is being freed.
    for (TMenuItem* i : FWatched)
        i->RemoveFreeNotification(this);
    FWatched.clear();
}

// Keeps the level from using a freed image list or menu item. The image list is simply forgotten,
// while the loss of a watched item closes the level.
void TbsSkinPopupWindow::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == ImgL) {
        ImgL = nullptr;
        return;
    }
    // Only addresses are compared, since the component is already being destroyed and must not be
    // used as a menu item any more.
    auto it = std::find_if(FWatched.begin(), FWatched.end(),
                           [AComponent](TMenuItem* I) { return static_cast<TComponent*>(I) == AComponent; });
    if (it == FWatched.end())
        return;
    FWatched.erase(it);
    // A shown item goes: this level and those above it close (the whole menu, with its notifications,
    // when this is the first level). Its rows are never drawn again.
    for (auto& r : ItemList)
        if (static_cast<TComponent*>(r->MenuItem) == AComponent)
            r->FVisible = false;
    // A negative index means that the level is no longer in the menu's list, and then there is
    // nothing to close.
    const int l = ParentMenu->LevelIndex(this);
    if (l == 0)
        ParentMenu->Hide();
    else if (l > 0)
        ParentMenu->CloseToLevel(l);
}

// Returns a skin picture composed to the given width, building it on first use. The bitmap stays
// owned by FFaces: a caller may use the pointer until the entry is evicted or CreateItems clears
// the cache, and must not delete it. The result is null when the source rectangle does not lie in
// the picture or the width is not positive.
TBitmap* TbsSkinPopupWindow::CachedFace(TBitmap* Picture, const TRect& Source, int LO, int RO, int Width, bool Stretch)
{
    if (!PartInPicture(Picture, Source) || Width <= 0)
        return nullptr;
    // Each input that shapes the composed image is part of the key; leaving one out would hand
    // back a face made for other settings.
    for (TFace& f : FFaces)
        if (f.Picture == Picture && f.Source == Source && f.LO == LO && f.RO == RO && f.Width == Width &&
            f.Stretch == Stretch)
            return f.Bitmap.get();
    // A level shows a few faces (normal, active, divider, frames): a handful of entries at most.
    if (FFaces.size() >= 16)
        FFaces.erase(FFaces.begin());
    // The bitmap is held through a unique_ptr, so its address stays the same when the vector grows
    // or moves its entries.
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    ComposeHorzSkinImage(LO, RO, b.get(), Picture, Source, Width, 0, Stretch);
    FFaces.push_back(TFace{Picture, Source, LO, RO, Width, Stretch, std::move(b)});
    return FFaces.back().Bitmap.get();
}

int TbsSkinPopupWindow::IndexOfRow(const TbsSkinMenuItem* Row) const
{
    // The pointer is compared and never followed, so SelectByAccelerator may ask about a row that
    // has been freed in the meantime.
    for (size_t i = 0; i < ItemList.size(); ++i)
        if (ItemList[i].get() == Row)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// Rows, size, layout

void TbsSkinPopupWindow::AddItems(TMenuItem* AItem, int From)
{
    // A negative start counts as 0. Hidden items get no row, so a row index is not an index into
    // the menu item.
    for (int i = std::max(From, 0); i < AItem->Count(); ++i) {
        TMenuItem* item = AItem->Items(i);
        if (!item->Visible())
            continue;
        // The action can refresh its item here, before the row is built from it and CalcSize
        // measures its caption.
        if (TBasicAction* a = item->Action())
            a->Update();
        ItemList.push_back(std::make_unique<TbsSkinMenuItem>(this, item, DSMI));
        Watch(item);
    }
}

// Rebuilds the level's content from one menu item, or from two shown one after the other. Old
// registrations, rows and cached faces are dropped first, since the skin, the images and the items
// may all differ from the last showing.
void TbsSkinPopupWindow::CreateItems(TMenuItem* AItem, TMenuItem* AItem2, int StartIndex, bool Two)
{
    UnwatchAll();
    ItemList.clear();
    FFaces.clear();
    DSMI = nullptr;
    // The first menu-item object in the skin's list supplies the look of the rows; the loop ends
    // as soon as one is found.
    if (SD && !SD->Empty)
        for (int i = 0; i < SD->ObjectList->Count() && !DSMI; ++i)
            DSMI = dynamic_cast<TbsDataSkinMenuItem*>(SD->ObjectList->Items(i));
    // After this block a non-null PW implies a non-null DSMI, which CalcSize relies on when it
    // reads DSMI after testing PW alone.
    if (!DSMI) {
        // A skin without a menu-item object cannot size or paint a skinned level.
        PW = nullptr;
        SD = nullptr;
        WindowPicture = MaskPicture = nullptr;
    }
    FItem = AItem;
    FItem2 = Two ? AItem2 : nullptr;
    Watch(AItem);
    Watch(FItem2);
    TMenu* m = AItem->GetParentMenu();
    // Line reduction changes which separators are visible, so it has to run before AddItems reads
    // Visible.
    if (m && m->AutoLineReduction())
        AItem->RethinkLines();
    // The old image list is released before the new one is registered, so the level listens to one
    // list at a time.
    if (ImgL)
        ImgL->RemoveFreeNotification(this);
    ImgL = m ? m->Images() : nullptr;
    if (ImgL)
        ImgL->FreeNotification(this);
    if (!Two)
        AddItems(AItem, StartIndex);
    else {
        // StartIndex counts through both menus as if they were one list. With 5 items in the
        // first, a start of 7 skips it entirely and begins the second at 2; a start of 3 shows the
        // first from 3 and the second from 0.
        if (StartIndex < AItem->Count())
            AddItems(AItem, StartIndex);
        if (AItem2)
            AddItems(AItem2, std::max(0, StartIndex - AItem->Count()));
    }
}

// The one source of row heights. CalcSize, LayoutItems and GetLastPageStart all use it, so the
// computed window height and the laid-out rows agree. A negative height from the skin's rectangles
// becomes 0, which keeps rows from running upwards.
int TbsSkinPopupWindow::RowHeight(const TbsSkinMenuItem* Row) const
{
    const bool sep = Row->IsSeparator();
    int h;
    if (DSMI)
        h = sep ? GetRectHeight(DSMI->DividerRect)
                : ParentMenu->UseSkinSize ? GetRectHeight(DSMI->SkinRect) : ParentMenu->DefaultMenuItemHeight;
    else
        h = sep ? 4 : ParentMenu->DefaultMenuItemHeight;
    return std::max(h, 0);
}

// Computes the window size and decides on scrolling. Scroll means that markers are needed; Scroll2
// means that the cause was the item limit. Scroll without Scroll2 therefore marks a level cut to
// the work area's height, which CalcShowPoint treats separately. It needs the rows and DSMI from
// CreateItems.
void TbsSkinPopupWindow::CalcSize(bool Two, int& W, int& H)
{
    TbsSkinMenu* m = ParentMenu;
    VisibleStartIndex = 0;
    VisibleCount = ItemCount();
    Scroll = Scroll2 = false;
    GlyphWidth = ImgL ? ImgL->Width() + 5 : 19;
    // The widest caption (with its short-cut) in the level's font.
    TBitmap measure;
    // The bitmap is there only to provide a canvas for measuring text; nothing is drawn on it.
    SizeBitmap(measure, 1, 1);
    TCanvas* c = measure.Canvas();
    if (PW && DSMI && m->UseSkinFont) {
        c->Font()->SetName(DSMI->FontName);
        c->Font()->SetHeight(DSMI->FontHeight);
        c->Font()->SetStyle(DSMI->FontStyle);
    } else
        c->Font()->Assign(m->DefaultMenuItemFont);
    int widest = 0;
    for (auto& r : ItemList) {
        std::string text = r->MenuItem->Caption();
        if (r->MenuItem->ShortCut() != 0)
            text += "  " + ShortCutToText(r->MenuItem->ShortCut());
        TRect tr{0, 0, 0, 0};
        // DT_CALCRECT makes the call grow the rectangle to the text instead of drawing it.
        DrawWideText(c, text, tr, DT_CALCRECT);
        widest = std::max(widest, tr.Width());
    }
    // The sums are 64-bit, so large captions or many rows cannot overflow before the clamp.
    // Unskinned and without images, a widest caption of 100 gives 100 + 2 + 19 + 19 = 140, and 150
    // with the margin added below.
    int64_t w = int64_t(widest) + 2 + 19 + GlyphWidth;
    // A skinned level adds the space on both sides of the text within a row, then the window
    // picture's borders on both sides of its items rectangle.
    if (PW)
        w += DSMI->TextRct.Left + (GetRectWidth(DSMI->SkinRect) - DSMI->TextRct.Right) + PW->ItemsRect.Left +
             (WindowPicture->Width() - PW->ItemsRect.Right);
    else
        w += 10;
    // Never wider than the work area (the captions are cut by the row).
    const int waW = m->WorkArea.Width(), waH = m->WorkArea.Height();
    if (waW > 0 && w > waW)
        w = waW;
    W = int(std::clamp<int64_t>(w, 0, 16384));

    const int extra = Two ? 6 : 4;
    int64_t sum = 0;
    for (auto& r : ItemList)
        sum += RowHeight(r.get());
    int64_t h;
    const int maxItems = m->MaxMenuItemsInWindow;
    // The limit is turned into a height by counting ordinary rows, plus 20 for the two marker
    // strips of 10. Unskinned, 10 rows of 20 give 200 + 4 + 20 = 224. Dividers are not counted
    // apart, so where they are lower than a row, more rows than the limit can fit.
    if (maxItems > 0 && maxItems < ItemCount()) {
        const int64_t rows = int64_t(PW ? (m->UseSkinSize ? GetRectHeight(DSMI->SkinRect) : m->DefaultMenuItemHeight)
                                        : m->DefaultMenuItemHeight) *
                             maxItems;
        h = PW ? WindowPicture->Height() - PW->ItemsRect.Bottom + PW->ItemsRect.Top + rows + 20 : rows + extra + 20;
        Scroll = Scroll2 = true;
    } else
        h = PW ? WindowPicture->Height() - PW->ItemsRect.Bottom + PW->ItemsRect.Top + sum : sum + extra;
    // A work area without height is taken as unknown and sets no limit.
    if (waH > 0 && h > waH) {
        h = waH;
        Scroll = true;
    }
    H = int(std::clamp<int64_t>(h, 0, 16384));
}

// Fits the skin's corner points and items rectangle to the real window size. Points on the left
// and top stay put, while those on the right and bottom keep their distance to the far edge: in a
// picture 100 wide, an RTPoint.X of 90 becomes 240 for W = 250.
void TbsSkinPopupWindow::CalcGeometry(int W, int H)
{
    if (!PW) {
        NewItemsRect = TRect{2, 2, W - 2, H - 2};
        return;
    }
    const int pw = WindowPicture->Width(), ph = WindowPicture->Height();
    NewLTPoint = PW->LTPoint;
    NewRTPoint = TPoint{W + PW->RTPoint.X - pw, PW->RTPoint.Y};
    NewLBPoint = TPoint{PW->LBPoint.X, H + PW->LBPoint.Y - ph};
    NewRBPoint = TPoint{W + PW->RBPoint.X - pw, H + PW->RBPoint.Y - ph};
    NewItemsRect = TRect{PW->ItemsRect.Left, PW->ItemsRect.Top, W + PW->ItemsRect.Right - pw,
                         H + PW->ItemsRect.Bottom - ph};
}

void TbsSkinPopupWindow::LayoutItems()
{
    // Stacks the rows from VisibleStartIndex down until one no longer fits, and leaves the number
    // that fit in VisibleCount. A scrolling level gives up 10 pixels at each end for the markers.
    int top = NewItemsRect.Top, bottom = NewItemsRect.Bottom;
    if (Scroll) {
        top += 10;
        bottom -= 10;
    }
    VisibleCount = 0;
    int y = top;
    // Starting one before the first row makes the hiding loop below work when no row fits: then
    // every row is hidden.
    int last = VisibleStartIndex - 1;
    for (int i = VisibleStartIndex; i < ItemCount(); ++i) {
        TbsSkinMenuItem* r = Items(i);
        const int h = RowHeight(r);
        r->ObjectRect = TRect{NewItemsRect.Left, y, NewItemsRect.Right, y + h};
        if (y + h > bottom)
            break;
        r->FVisible = true;
        ++VisibleCount;
        last = i;
        y += h;
    }
    // Rows scrolled out of view keep their old rectangles, so they must be marked hidden or
    // TrackMouse would still hit them. If rows 3 to 7 fit, rows 0 to 2 and 8 onwards are hidden.
    if (Scroll)
        for (int i = 0; i < ItemCount(); ++i)
            if (i < VisibleStartIndex || i > last)
                Items(i)->FVisible = false;
}

// ---------------------------------------------------------------------------------------------------------
// Placement and showing

void TbsSkinPopupWindow::CalcShowPoint(const TRect& R, int W, int H, bool PopupByItem, bool PopupUp)
{
    // CalcSize and CalcGeometry must have run, since Scroll, Scroll2 and NewItemsRect are read
    // here. Where room is short, the half of the work area that holds R.Top decides which way the
    // level moves.
    const TRect wa = ParentMenu->WorkArea;
    const int mid = wa.Top + wa.Height() / 2;
    bool shifted = false;
    int top;
    // This level already fills the work area's height, so it can only start at its top.
    if (Scroll && !Scroll2)
        top = wa.Top;
    else if (PopupByItem) {
        // Beside a parent row, the first row lines up with R.Top rather than the window's edge:
        // R.Top = 300 and an items area starting at 2 give 298. If that runs past the bottom, a
        // level from the upper half is pushed up to end at the work area's bottom, and one from
        // the lower half is aligned to R.Bottom instead.
        if (R.Top + H - NewItemsRect.Top > wa.Bottom)
            top = R.Top < mid ? wa.Bottom - H : std::max(wa.Top, R.Bottom - H + NewItemsRect.Top);
        else
            top = R.Top - NewItemsRect.Top;
    } else if (PopupUp) {
        // Upwards is tried first, then below R. If neither fits, the level is set against an edge
        // of the work area; shifted records that it may now overlap R vertically and has to go
        // beside it.
        if (R.Top - H >= wa.Top)
            top = R.Top - H;
        else if (R.Top < mid) {
            if (R.Bottom + H <= wa.Bottom)
                top = R.Bottom;
            else {
                top = wa.Bottom - H;
                shifted = true;
            }
        } else {
            top = wa.Top;
            shifted = true;
        }
    } else {
        // Below R is preferred. Failing that, a rectangle in the lower half gets the level above
        // it, if there is room.
        if (R.Bottom + H <= wa.Bottom)
            top = R.Bottom;
        else if (R.Top < mid) {
            top = wa.Bottom - H;
            shifted = true;
        } else {
            top = R.Top - H;
            if (top < wa.Top) {
                top = wa.Top;
                shifted = true;
            }
        }
    }
    int left;
    // Beside R the level leaves a gap of one pixel and flips to the left when the right side is
    // too narrow. With R from 900 to 980, W = 150 and a work area ending at 1000, 1131 is too far,
    // so left becomes 749.
    if (PopupByItem || (Scroll && !Scroll2) || shifted) {
        left = R.Right + 1;
        if (R.Right + W + 1 > wa.Right)
            left = R.Left - W - 1;
    } else {
        // Above or below R the left edges line up, and the level is slid back into the work area:
        // R.Left = 900 with W = 150 and a right limit of 1000 gives 850.
        left = R.Left;
        if (R.Left + W > wa.Right)
            left = wa.Right - W;
        else if (R.Left < wa.Left)
            left = wa.Left;
    }
    ShowX = left;
    ShowY = top;
}

void TbsSkinPopupWindow::Show(const TRect& R, TMenuItem* AItem, int StartIndex, bool PopupByItem, bool PopupUp)
{
    ShowLevel(R, AItem, nullptr, StartIndex, PopupByItem, PopupUp, false);
}

void TbsSkinPopupWindow::Show2(const TRect& R, TMenuItem* AItem, TMenuItem* AItem2, int StartIndex, bool PopupByItem,
                               bool PopupUp)
{
    ShowLevel(R, AItem, AItem2, StartIndex, PopupByItem, PopupUp, true);
}

// The common path of Show and Show2: builds the rows, computes size and position, shows the window
// without activating it, fades it in if asked, then starts the mouse polling and selects a first
// row. A null AItem shows nothing.
void TbsSkinPopupWindow::ShowLevel(const TRect& R, TMenuItem* AItem, TMenuItem* AItem2, int StartIndex,
                                   bool PopupByItem, bool PopupUp, bool Two)
{
    if (!AItem)
        return;
    TbsSkinMenu* m = ParentMenu;
    const bool fade = IsWindows2000OrLater() && m->AlphaBlend && m->AlphaBlendAnimation && m->First();
    if (fade && Application) {
        // ProcessMessages can run any handler, so the guards are set up before it and checked
        // before a member is touched again.
        TComponentGuard self(this), item(AItem);
        Application->ProcessMessages();
        // Whatever ran meanwhile may have closed this level or freed what it shows.
        if (!self.Alive() || !item.Alive() || m->LevelIndex(this) < 0)
            return;
    }
    // The order of these calls matters. The size comes from the rows, the geometry from the size,
    // the row rectangles from the geometry, and the position from the size and the scroll flags.
    CreateItems(AItem, AItem2, StartIndex, Two);
    int w = 0, h = 0;
    CalcSize(Two, w, h);
    CalcGeometry(w, h);
    LayoutItems();
    CalcShowPoint(R, w, h, PopupByItem, PopupUp);
    SetBounds(ShowX, ShowY, w, h);
    const HWND wnd = Handle();
    // MaskPicture is set only together with PW, and CreateItems clears both at once, so PW can be
    // used here without a test.
    if (MaskPicture) {
        HRGN rgn = 0;
        ComposeSkinRegion(rgn, PW->LTPoint, PW->RTPoint, PW->LBPoint, PW->RBPoint, PW->ItemsRect, NewLTPoint,
                          NewRTPoint, NewLBPoint, NewRBPoint, NewItemsRect, MaskPicture, w, h);
        SetWindowRgn(wnd, rgn, TRUE);
        if (FRgn)
            DeleteObject(FRgn);
        FRgn = rgn;
    }
    // The layered style has to be on the window before an alpha value can take effect. A fading
    // level starts at 0, so it does not flash up at full strength when it is shown.
    if (IsWindows2000OrLater() && m->AlphaBlend) {
        SetWindowLongPtr(wnd, GWL_EXSTYLE, GetWindowLongPtr(wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetWindowAlphaBlend(wnd, uint8_t(fade ? 0 : std::clamp(m->AlphaBlendValue, 0, 255)));
    }
    // The window is shown by this call rather than by SetVisible alone, because SWP_NOACTIVATE
    // leaves the activation where it was.
    SetWindowPos(wnd, HWND_TOPMOST, ShowX, ShowY, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    SetVisible(true);
    if (fade) {
        // The first level of a freshly opened menu fades in, one step whenever 5 ms have passed.
        const int target = std::clamp(m->AlphaBlendValue, 0, 255);
        // At least 1, or a target below 15 would never be reached. A target of 200 gives steps of
        // 13: fifteen of them reach 195, and the last is cut to 200.
        const int step = std::max(target / 15, 1);
        int alpha = 0;
        uint32_t last = GetTickCount();
        while (alpha < target) {
            const uint32_t now = GetTickCount();
            // The unsigned subtraction stays right even when the tick count wraps around to 0.
            if (now - last > 5) {
                alpha = std::min(alpha + step, target);
                SetWindowAlphaBlend(wnd, uint8_t(alpha));
                last = now;
            }
        }
    }
    MouseTimer->SetEnabled(true);
    ActiveItem = -1;
    for (int i = 0; i < ItemCount(); ++i)
        if (Items(i)->Selectable()) {
            // WaitCommand marks a row that was selected without the mouse. TrackMouse clears it at
            // the first cursor movement that leaves this row active, and only then enters a row
            // with sub items again as a mouse selection.
            Items(i)->WaitCommand = true;
            ActiveItem = i;
            Items(i)->MouseEnter(true);
            break;
        }
}

void TbsSkinPopupWindow::Hide()
{
    // Checking the handle first avoids creating a window just to hide it. The rows and their
    // notifications stay until CreateItems or the destructor releases them.
    if (HandleAllocated()) {
        SetWindowPos(Handle(), 0, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        KillTimer(Handle(), ScrollTimerId);
    }
    MouseTimer->SetEnabled(false);
    MorphTimer->SetEnabled(false);
    SetVisible(false);
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void TbsSkinPopupWindow::CreateMenuBitmap(TBitmap* B, int W, int H, bool DrawClient)
{
    // Draws the level's background without rows or markers. DrawClient is passed on for the
    // skinned picture only; the plain version fills the whole area in any case.
    SizeBitmap(*B, W, H);
    if (PW) {
        ComposeSkinImage2(PW->LTPoint, PW->RTPoint, PW->LBPoint, PW->RBPoint, PW->ItemsRect, NewLTPoint, NewRTPoint,
                          NewLBPoint, NewRBPoint, NewItemsRect, B, WindowPicture,
                          TRect{0, 0, WindowPicture->Width(), WindowPicture->Height()}, W, H, DrawClient,
                          PW->LeftStretch, PW->TopStretch, PW->RightStretch, PW->BottomStretch, PW->StretchEffect,
                          PW->StretchType);
        return;
    }
    TCanvas* c = B->Canvas();
    // The plain background has a glyph column in the button colour. Without images, 21 is the
    // default GlyphWidth of 19 plus the same 2.
    const int column = ImgL ? GlyphWidth + 2 : 21;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, column, H});
    c->Brush()->SetColor(clWindow);
    c->FillRect(TRect{column, 0, W, H});
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(TRect{0, 0, W, H});
    c->Brush()->SetColor(clWindow);
    c->FrameRect(TRect{1, 1, W - 1, H - 1});
}

TRect TbsSkinPopupWindow::UpMarkerRect() const
{
    // The strip is 10 high like the space LayoutItems keeps free. TrackMouse uses the same
    // rectangle for hit testing, so the drawn marker and the active area match.
    if (PW)
        return TRect{NewItemsRect.Left, NewItemsRect.Top, NewItemsRect.Right, NewItemsRect.Top + 10};
    return TRect{3, 3, Width() - 3, 13};
}

TRect TbsSkinPopupWindow::DownMarkerRect() const
{
    if (PW)
        return TRect{NewItemsRect.Left, NewItemsRect.Bottom - 10, NewItemsRect.Right, NewItemsRect.Bottom};
    return TRect{3, Height() - 10, Width() - 3, Height() - 3};
}

// Gives a marker strip the look of a menu row, either from the saved background or from the skin's
// row picture. Without a skin or a suitable object it draws nothing.
void TbsSkinPopupWindow::DrawMarkerBackground(TCanvas* C, const TRect& R)
{
    if (!SD || RectIsEmpty(R))
        return;
    TbsDataSkinMenuItem* obj = nullptr;
    for (const char* name : {"menuitem", "MENUITEM"}) {
        const int i = SD->GetIndex(name);
        if (i >= 0 && (obj = dynamic_cast<TbsDataSkinMenuItem*>(SD->ObjectList->Items(i))))
            break;
    }
    if (!obj)
        return;
    // FPaintBuffer holds the bare background at window size, so the same rectangle serves as
    // source and target.
    if (DSMI && DSMI->InActiveTransparent && FPaintBuffer) {
        C->CopyRect(R, FPaintBuffer->Canvas(), R);
        return;
    }
    TBitmap* pic = SD->ActivePicture(obj->ActivePictureIndex);
    if (!PartInPicture(pic, obj->SkinRect))
        return;
    TBitmap b;
    ComposeHorzSkinImage(obj->ItemLO, obj->ItemRO, &b, pic, obj->SkinRect, R.Width(), 0, obj->InActiveStretchEffect);
    // Only the part both have is copied: a strip 10 high takes the top 10 lines of a row picture
    // 20 high.
    const int h = std::min(R.Height(), b.Height());
    if (h > 0)
        C->CopyRect(TRect{R.Left, R.Top, R.Right, R.Top + h}, b.Canvas(), TRect{0, 0, R.Width(), h});
}

void TbsSkinPopupWindow::DrawUpMarker(TCanvas* C) { DrawScrollMarker(C, UpMarkerRect(), 1, 3); }

void TbsSkinPopupWindow::DrawDownMarker(TCanvas* C) { DrawScrollMarker(C, DownMarkerRect(), 2, 4); }

// A scroll marker with its arrow; it is lit while the level scrolls its way (ScrollCode == Code).
void TbsSkinPopupWindow::DrawScrollMarker(TCanvas* C, const TRect& r, int Code, int Arrow)
{
    TColor color;
    if (PW) {
        DrawMarkerBackground(C, r);
        color = ScrollCode == Code ? PW->ScrollMarkerActiveColor : PW->ScrollMarkerColor;
    } else
        color = ScrollCode == Code ? clBtnText : clBtnShadow;
    DrawSmallArrow(C, r, color, Arrow);
}

void TbsSkinPopupWindow::RedrawMarkers()
{
    // This draws straight to the window outside of WM_ERASEBKGND, so it needs a handle that
    // already exists and a visible level.
    if (!HandleAllocated() || !Visible())
        return;
    DrawUpMarker(Canvas());
    DrawDownMarker(Canvas());
}

void TbsSkinPopupWindow::PaintMenu(HDC DC)
{
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0 || !DC)
        return;
    // Background, rows and markers are assembled in this bitmap and reach the screen in one copy,
    // so no half-drawn state shows.
    TBitmap b;
    CreateMenuBitmap(&b, w, h, Scroll);
    // Here the background is also kept without rows, with its client area always drawn, because
    // DrawMarkerBackground copies from it. It has to be ready before the rows and markers are
    // drawn.
    if (PW && DSMI && DSMI->InActiveTransparent) {
        if (!FPaintBuffer)
            FPaintBuffer = new TBitmap;
        CreateMenuBitmap(FPaintBuffer, w, h, true);
    }
    TCanvas* c = b.Canvas();
    const int end = std::min(VisibleStartIndex + VisibleCount, ItemCount());
    for (int i = std::max(VisibleStartIndex, 0); i < end; ++i)
        Items(i)->Draw(c);
    if (Scroll) {
        DrawUpMarker(c);
        DrawDownMarker(c);
        const TRect dn = DownMarkerRect();
        // The rows seldom end exactly at the lower marker. With rows of 22 starting at 20 and the
        // marker at 200, eight rows end at 196 and the strip from 196 to 200 is filled here.
        if (VisibleCount > 0 && end > 0) {
            const int lastBottom = Items(end - 1)->ObjectRect.Bottom;
            if (lastBottom < dn.Top)
                DrawMarkerBackground(c, TRect{NewItemsRect.Left, lastBottom, NewItemsRect.Right, dn.Top});
        }
    }
    TCanvas dc;
    // The device context belongs to the sender of the message. It is only lent to the canvas and
    // taken away again before the canvas is destroyed.
    dc.SetHandle(DC);
    dc.Draw(0, 0, &b);
    dc.SetHandle(0);
}

// ---------------------------------------------------------------------------------------------------------
// Messages, scrolling, timers

void TbsSkinPopupWindow::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        PaintMenu(HDC(Message.WParam));
        // A non-zero result tells Windows that the background is done, so it does not erase it
        // again.
        Message.Result = 1;
        return;
    case WM_MOUSEACTIVATE:
        // The click does not activate the window, but the mouse message is still delivered, so
        // MouseUp works.
        Message.Result = MA_NOACTIVATE;
        return;
    case WM_TIMER: {
        // The inherited dispatch can run code that frees this level, so the scroll state is read
        // only after the check.
        TComponentGuard self(this);
        TCustomControl::Dispatch(Message);
        if (!self.Alive() || Message.WParam != ScrollTimerId)
            return;
        // Each tick moves one row in the direction of ScrollCode, 1 for up and 2 for down. At the
        // end of the list scrolling stops instead of wrapping.
        if (ScrollCode == 1 && CanScroll(1))
            ScrollUp(false);
        else if (ScrollCode == 2 && CanScroll(2))
            ScrollDown(false);
        else if (ScrollCode == 1 || ScrollCode == 2)
            StopScroll();
        return;
    }
    default: TCustomControl::Dispatch(Message);
    }
}

bool TbsSkinPopupWindow::CanScroll(int Code) const
{
    if (Code == 1)
        return VisibleStartIndex > 0;
    // Compares the last shown row with the last row of all: a start of 3 with 5 rows shown ends at
    // 7, so a level of 10 rows can still go down.
    if (Code == 2)
        return VisibleStartIndex + VisibleCount - 1 < ItemCount() - 1;
    return false;
}

void TbsSkinPopupWindow::ScrollChanged()
{
    // The rectangles must be renewed before the repaint, because rows, hit testing and the marker
    // gap all depend on them.
    LayoutItems();
    if (HandleAllocated() && Visible())
        Repaint();
}

// Moves the view up by one row. At the top, ACycle decides: the keyboard passes true and jumps to
// the last page, the timer passes false and stays.
void TbsSkinPopupWindow::ScrollUp(bool ACycle)
{
    if (VisibleStartIndex > 0)
        --VisibleStartIndex;
    else if (ACycle)
        VisibleStartIndex = GetLastPageStart();
    else
        return;
    ScrollChanged();
}

void TbsSkinPopupWindow::ScrollDown(bool ACycle)
{
    if (CanScroll(2))
        ++VisibleStartIndex;
    else if (ACycle)
        VisibleStartIndex = 0;
    else
        return;
    ScrollChanged();
}

int TbsSkinPopupWindow::GetLastPageStart() const
{
    // Counts from the last row upwards how many fit above the lower marker. With a bottom of 210
    // and rows of 20, counting starts at 200 and nine rows fit, so a level of 30 rows gets page
    // start 21.
    int y = NewItemsRect.Bottom - 10;
    int n = 0;
    for (int i = ItemCount() - 1; i >= 0; --i) {
        y -= RowHeight(Items(i));
        if (y < 10)
            break;
        ++n;
    }
    return ItemCount() - n;
}

void TbsSkinPopupWindow::StartScroll()
{
    // The levels opened from this one are closed first, since the rows they belong to are about to
    // move. Closing can run code that frees this level, hence the guard. The caller has already
    // set ScrollCode.
    TComponentGuard self(this);
    ParentMenu->CloseToLevel(ParentMenu->LevelIndex(this) + 1);
    if (!self.Alive() || !HandleAllocated())
        return;
    KillTimer(Handle(), ScrollTimerId);
    SetTimer(Handle(), ScrollTimerId, 100, nullptr);
}

void TbsSkinPopupWindow::StopScroll()
{
    // The code is reset before the redraw, so both markers are drawn unlit.
    ScrollCode = 0;
    RedrawMarkers();
    if (HandleAllocated())
        KillTimer(Handle(), ScrollTimerId);
}

void TbsSkinPopupWindow::MouseTimerProc(TObject*)
{
    if (!HandleAllocated())
        return;
    TPoint p;
    GetCursorPos(&p);
    const TPoint c = ScreenToClient(p);
    // A cursor at rest changes nothing, so a selection made with the keyboard is not taken back by
    // the next poll.
    if (c.X == OMX && c.Y == OMY)
        return;
    OMX = c.X;
    OMY = c.Y;
    // Another level or window may cover this one at that point; only the window really under the
    // cursor reacts.
    if (WindowFromPoint(p) == Handle())
        TrackMouse(c.X, c.Y);
    else if (Scroll) {
        // Once the cursor is off the window, a code of 0 makes the scroll timer's ticks do
        // nothing.
        ScrollCode = 0;
        RedrawMarkers();
    }
}

// Turns a cursor position in client coordinates into scrolling and row selection. Both the polling
// timer and MouseUp call it.
void TbsSkinPopupWindow::TrackMouse(int X, int Y)
{
    TComponentGuard self(this);
    if (Scroll) {
        const bool inUp = PointIn(UpMarkerRect(), X, Y), inDown = PointIn(DownMarkerRect(), X, Y);
        // Testing for ScrollCode 0 starts the scrolling once; further movement within the marker
        // does not restart the timer.
        if (inUp && ScrollCode == 0 && CanScroll(1)) {
            ScrollCode = 1;
            if (HandleAllocated())
                DrawUpMarker(Canvas());
            StartScroll();
        } else if (inDown && ScrollCode == 0 && CanScroll(2)) {
            ScrollCode = 2;
            if (HandleAllocated())
                DrawDownMarker(Canvas());
            StartScroll();
        } else if (ScrollCode != 0 && !inUp && !inDown)
            StopScroll();
        if (!self.Alive())
            return;
    }
    if (ItemList.empty())
        return;
    OldActiveItem = ActiveItem;
    // If no row is hit, as over a marker or the border, ActiveItem keeps its value and the row
    // stays selected.
    for (int i = 0; i < ItemCount(); ++i)
        if (Items(i)->FVisible && PointIn(Items(i)->ObjectRect, X, Y)) {
            ActiveItem = i;
            break;
        }
    if (ActiveItem >= ItemCount())
        ActiveItem = -1;
    if (ActiveItem == OldActiveItem) {
        if (ActiveItem != -1 && Items(ActiveItem)->WaitCommand) {
            TbsSkinMenuItem* r = Items(ActiveItem);
            r->WaitCommand = false;
            if (r->HasSubItems())
                r->MouseEnter(false);
        }
        return;
    }
    // The old row is left before the new one is entered. Either call can lead to the level being
    // freed, so the guard is checked between them.
    if (OldActiveItem != -1 && OldActiveItem < ItemCount() && Items(OldActiveItem)->Selectable())
        Items(OldActiveItem)->MouseLeave();
    if (!self.Alive())
        return;
    if (ActiveItem != -1 && Items(ActiveItem)->Selectable())
        Items(ActiveItem)->MouseEnter(false);
}

void TbsSkinPopupWindow::MouseUp(TMouseButton Button, TShiftState, int X, int Y)
{
    TComponentGuard self(this);
    // The poll can lag behind by up to 50 ms, so the selection is brought to the release point
    // before it is used.
    TrackMouse(X, Y);
    if (!self.Alive() || Button != mbLeft || ActiveItem == -1 || ActiveItem >= ItemCount())
        return;
    TbsSkinMenuItem* r = Items(ActiveItem);
    // The point is tested again because TrackMouse keeps the former row active when the cursor is
    // over none.
    if (r->FVisible && PointIn(r->ObjectRect, X, Y) && !r->IsSeparator())
        r->MouseDown(X, Y);
}

void TbsSkinPopupWindow::MorphTimerProc(TObject*)
{
    bool moved = false;
    if (PW)
        for (auto& p : ItemList) {
            TbsSkinMenuItem* r = p.get();
            // Morphing comes before frame animation, so a row does one of the two in a tick.
            if (r->EnableMorphing() && r->CanMorphing()) {
                r->DoMorphing();
                moved = true;
            } else if (r->EnableAnimation()) {
                // An active row counts up until it is one past FrameCount, an inactive one back
                // down to 0: with 5 frames the counter runs from 0 to 6. A row at its end does not
                // count as moved.
                if (r->Active && r->CurrentFrame <= r->MI->FrameCount)
                    ++r->CurrentFrame;
                else if (!r->Active && r->CurrentFrame > 0)
                    --r->CurrentFrame;
                else
                    continue;
                if (HandleAllocated() && Visible())
                    r->Draw(Canvas());
                moved = true;
            }
        }
    // The timer stops itself once no row has changed, so it has to be enabled again for the next
    // effect.
    if (!moved)
        MorphTimer->SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------------------
// Keys

bool TbsSkinPopupWindow::SelectByAccelerator(int CharCode)
{
    if (!Enabled())
        return false;
    for (int i = 0; i < ItemCount(); ++i) {
        TbsSkinMenuItem* r = Items(i);
        // The first row whose caption has this accelerator wins; later rows with the same key are
        // not reached.
        if (!IsAccel(char32_t(CharCode), r->MenuItem->Caption()))
            continue;
        TComponentGuard self(this);
        r->MouseEnter(false);
        // Entering the row may close or rebuild the level. The key still counts as handled, so
        // PopupKeyDown does nothing more with it.
        if (!self.Alive() || IndexOfRow(r) < 0)
            return true;
        if (ActiveItem != -1 && ActiveItem != i && ActiveItem < ItemCount())
            Items(ActiveItem)->MouseLeave();
        ActiveItem = i;
        r->MouseDown(0, 0);
        return true;
    }
    return false;
}

void TbsSkinPopupWindow::PopupKeyDown(int CharCode)
{
    if (!Visible())
        return;
    // Accelerators go before the navigation keys. After a match the level may be gone, so the
    // method returns at once.
    if (SelectByAccelerator(CharCode))
        return;
    TbsSkinMenu* m = ParentMenu;
    switch (CharCode) {
    case VK_RETURN:
        if (ActiveItem != -1 && ActiveItem < ItemCount())
            Items(ActiveItem)->MouseDown(0, 0);
        break;
    case VK_LEFT:
        // Left does nothing in a first level that stands alone; otherwise it acts like Escape and
        // goes back one level.
        if (m->LevelCount() < 2)
            break;
        [[fallthrough]];
    case VK_ESCAPE: {
        // With three levels, top is 2: the open row in level 1 is released and redrawn, then level
        // 2 closes and levels 0 and 1 stay.
        const int top = m->LevelCount() - 1;
        if (top >= 1) {
            TbsSkinPopupWindow* below = m->FPopupList[size_t(top - 1)];
            if (below->ActiveItem != -1 && below->ActiveItem < below->ItemCount()) {
                TbsSkinMenuItem* r = below->Items(below->ActiveItem);
                r->Down = false;
                r->Redraw();
            }
        }
        m->CloseToLevel(std::max(top, 0));
        break;
    }
    case VK_UP: SelectPrevItem(); break;
    case VK_DOWN: SelectNextItem(); break;
    case VK_RIGHT:
        // Right only opens sub items; it does not run a plain command the way Return does.
        if (ActiveItem != -1 && ActiveItem < ItemCount() && Items(ActiveItem)->HasSubItems())
            Items(ActiveItem)->MouseDown(0, 0);
        break;
    default: break;
    }
}

// After a step from OldActiveItem to ActiveItem: the new item lights, then the old one (if still there)
// goes dark.
void TbsSkinPopupWindow::HotItemMoved()
{
    if (ActiveItem == OldActiveItem)
        return;
    // Entering the new row can free the level, so the old row is touched only if the level is
    // still there.
    TComponentGuard self(this);
    Items(ActiveItem)->MouseEnter(true);
    if (self.Alive() && OldActiveItem != -1 && OldActiveItem < ItemCount())
        Items(OldActiveItem)->MouseLeave();
}

void TbsSkinPopupWindow::SelectNextItem()
{
    const int count = ItemCount();
    if (count == 0)
        return;
    // Computed anew at each use, because ScrollDown changes both values during the search.
    auto lastVisible = [this] { return VisibleStartIndex + VisibleCount - 1; };
    // On the last shown row the view moves first, so that the next row is in sight when it lights.
    // At the end of the list this wraps to the top, matching the wrap of start below.
    if (Scroll && ScrollCode == 0 && ActiveItem == lastVisible())
        ScrollDown(true);
    OldActiveItem = ActiveItem;
    int start = ActiveItem == -1 ? 0 : ActiveItem + 1;
    if (start > count - 1)
        start = 0;
    // The search runs to the end of the list and does not wrap again. If it finds no selectable
    // row, ActiveItem is unchanged and HotItemMoved does nothing.
    for (int i = start; i < count; ++i) {
        if (Items(i)->Selectable()) {
            ActiveItem = i;
            break;
        }
        // Rows that cannot be selected are stepped over, and the view has to follow: if a divider
        // is the last row shown, one more scroll brings up the row behind it.
        if (Scroll && ScrollCode == 0 && i == lastVisible())
            ScrollDown(true);
    }
    HotItemMoved();
}

void TbsSkinPopupWindow::SelectPrevItem()
{
    const int count = ItemCount();
    if (count == 0)
        return;
    // The mirror image of SelectNextItem. From row 0 at the top, the view jumps to the last page
    // and the search starts at the last row.
    if (Scroll && ScrollCode == 0 && ActiveItem == VisibleStartIndex)
        ScrollUp(true);
    OldActiveItem = ActiveItem;
    // With nothing selected yet, the search starts from the bottom.
    int start = ActiveItem == -1 ? count - 1 : ActiveItem - 1;
    if (start < 0)
        start = count - 1;
    for (int i = start; i >= 0; --i) {
        if (Items(i)->Selectable()) {
            ActiveItem = i;
            break;
        }
        if (Scroll && ScrollCode == 0 && i == VisibleStartIndex)
            ScrollUp(true);
    }
    HotItemMoved();
}
