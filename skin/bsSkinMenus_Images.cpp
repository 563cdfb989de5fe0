// The images menu: a grid of images with full-width header and button rows, picked with the mouse or the
// keyboard. The grid is one popup window that holds the mouse capture and puts one filter in front of the
// application's messages while it is open; every way of closing releases both before the window goes.
#include <algorithm>

#include "bsReference.h"
#include "Clock.h"
#include "bsSkinHint.h"
#include "bsSkinMenus.h"
#include "bsSkinMenus_Internal.h"

namespace {

using bsmenus::PartInPicture;
using bsmenus::SizeBitmap;

// DrawItemFrame falls back on these when the skin has no usable button picture: PressedFill or
// HotFill inside, FrameColor around both.
constexpr TColor FrameColor = TColor(0xB76B3B), PressedFill = TColor(0xE4BCA2), HotFill = TColor(0xF3D4C1);


// The names are tried in order, and one whose entry has another type than T is passed over like a
// missing one. A null or empty skin gives nullptr too, so callers need a plain way of drawing.
template <class T>
T* ControlEntry(TbsSkinData* SD, std::initializer_list<const char*> Names)
{
    if (!SD || SD->Empty)
        return nullptr;
    for (const char* n : Names) {
        const int i = SD->GetControlIndex(n);
        if (i >= 0)
            if (T* e = dynamic_cast<T*>(SD->CtrlList->Items(i)))
                return e;
    }
    return nullptr;
}

// The same kind of lookup in the skin's object list. DrawItemCaption takes the font colour of a
// button row at rest from the result.
TbsDataSkinMenuItem* MenuItemObject(TbsSkinData* SD)
{
    if (!SD || SD->Empty)
        return nullptr;
    for (const char* n : {"menuitem", "MENUITEM"}) {
        const int i = SD->GetIndex(n);
        if (i >= 0)
            if (auto* o = dynamic_cast<TbsDataSkinMenuItem*>(SD->ObjectList->Items(i)))
                return o;
    }
    return nullptr;
}

// The messages that close the grid when they pass its filter: those that cancel a menu, less the left
// button press (it picks a cell), and the system keys.
bool ClosesGrid(UINT Msg)
{
    // IsMenuCancelMessage does not list the system keys, so they are tested here.
    if (Msg == WM_SYSKEYDOWN || Msg == WM_SYSCHAR)
        return true;
    // A left press has to reach the window: MouseUp picks a cell after it, and WndProc closes the
    // grid if it fell outside. Right and middle presses are still in the cancel list and close the
    // grid.
    return Msg != WM_LBUTTONDOWN && IsMenuCancelMessage(Msg);
}

// The cell hints go through the skin hint component: a timed hint at the pointer.
void CellHintShow(TbsSkinHint* Hint, const std::string& Text) { Hint->ActivateHint2(Text); }
void CellHintHide(TbsSkinHint* Hint) { Hint->HideHint(); }

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Cells

TbsImagesMenuItem::TbsImagesMenuItem(TCollection* Collection) : TCollectionItem(Collection) {}

void TbsImagesMenuItem::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TbsImagesMenuItem*>(Source)) {
        SetImageIndex(s->ImageIndex());
        SetCaption(s->Caption());
        FButton = s->FButton;
        FHint = s->FHint;
        return;
    }
    TCollectionItem::Assign(Source);
}

TbsImagesMenuItems::TbsImagesMenuItems(TbsSkinImagesMenu* AImagesMenu)
    : TCollection(CollectionItemClass<TbsImagesMenuItem>(), AImagesMenu), ImagesMenu(AImagesMenu)
{
}

// ---------------------------------------------------------------------------------------------------------
// The images menu

TbsSkinImagesMenu::TbsSkinImagesMenu(TComponent* AOwner)
    : TComponent(AOwner), FImagesItems(new TbsImagesMenuItems(this)), FDefaultFont(new TFont)
{
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    FDefaultFont->SetStyle(TFontStyles());
}

TbsSkinImagesMenu::~TbsSkinImagesMenu()
{
    // An open grid goes without any event; its filter and capture go with it.
    if (TbsSkinImagesMenuPopupWindow* w = FPopupWindow) {
        // Cleared first, so that code running while the window goes finds no open grid. The window
        // is freed at once, not with ReleaseLater as in GridClosed, because it reads the items and
        // settings through its pointer to this object.
        FPopupWindow = nullptr;
        w->ReleaseGrid();
        w->Free();
    }
    delete FDefaultFont;
    delete FImagesItems;
}

// Drops the pointer to a component that is being freed. The tests are separate because they guard
// independent fields; the grid window is among them because this component owns it and can see it
// go without a call to Hide.
void TbsSkinImagesMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages)
        FImages = nullptr;
    if (AComponent == FSD)
        FSD = nullptr;
    if (AComponent == FSkinHint)
        FSkinHint = nullptr;
    if (AComponent == FPopupWindow)
        FPopupWindow = nullptr;
}

void TbsSkinImagesMenu::SetImages(TCustomImageList* Value)
{
    if (FImages == Value)
        return;
    SetReference(this, FImages, Value);
}

void TbsSkinImagesMenu::SetSkinHint(TbsSkinHint* Value)
{
    if (FSkinHint == Value)
        return;
    SetReference(this, FSkinHint, Value);
}

void TbsSkinImagesMenu::SetSkinData(TbsSkinData* Value)
{
    if (FSD == Value)
        return;
    SetReference(this, FSD, Value);
}

void TbsSkinImagesMenu::SetColumnsCount(int Value)
{
    // A value out of range is ignored, not clamped: 0 or 51 leaves the former count. The lower
    // bound keeps the row width in CalcItemRects at one cell or more.
    if (Value >= 1 && Value <= 50)
        FColumnsCount = Value;
}

TbsImagesMenuItem* TbsSkinImagesMenu::SelectedItem() const
{
    // The index is checked against the present count because items may have been removed since the
    // pick: index 4 with 3 items left gives nullptr.
    if (FItemIndex < 0 || FItemIndex >= FImagesItems->Count())
        return nullptr;
    return FImagesItems->Items(FItemIndex);
}

// On false both output arguments keep what the caller had in them.
bool TbsSkinImagesMenu::PickedItem(int& ImageIndex, std::string& Caption)
{
    TbsImagesMenuItem* item = SelectedItem();
    if (!item)
        return false;
    ImageIndex = item->ImageIndex();
    Caption = item->Caption();
    return true;
}

// The point becomes a rectangle of no height, so the grid hangs from Y, or ends at Y when Show has
// to turn it upwards.
void TbsSkinImagesMenu::Popup(int X, int Y) { Open(TRect{X, Y, X, Y}); }

void TbsSkinImagesMenu::PopupFromRect(const TRect& R) { Open(R); }

// Closing with false skips the item click events; the close events in GridClosed still run.
void TbsSkinImagesMenu::Hide()
{
    if (FPopupWindow)
        FPopupWindow->Hide(false);
}

void TbsSkinImagesMenu::Open(const TRect& R)
{
    // The handlers run below may free this component, so the guard is asked after each of them
    // before a member is touched.
    TComponentGuard self(this);
    if (FPopupWindow)
        FPopupWindow->Hide(false);
    if (!self.Alive())
        return;
    // Runs before the images and items are tested, so a handler can still fill them for this
    // opening.
    OnMenuPopup(this);
    // The handler may itself have opened a grid; creating another would overwrite the pointer to
    // it.
    if (!self.Alive() || FPopupWindow)
        return;
    // Without images, or without cells to lay them out in, there is no grid.
    if (!FImages || FImages->Count() == 0 || FImagesItems->Count() == 0)
        return;
    // The index at opening is what GridClosed compares with to decide whether the choice changed.
    FOldItemIndex = FItemIndex;
    FPopupWindow = new TbsSkinImagesMenuPopupWindow(this);
    // This stays the last statement: with the fade animation Show runs pending messages, and these
    // may free this component.
    FPopupWindow->Show(R);
}

// Second half of closing, called by the window's Hide once filter and capture are released. The
// order is fixed: close events, then the item's click and OnItemClick, then the change events. A
// handler that frees the component ends the sequence.
void TbsSkinImagesMenu::GridClosed(bool AProcessEvents)
{
    if (TbsSkinImagesMenuPopupWindow* w = FPopupWindow) {
        // Cleared before the events, so a handler sees the menu as closed and can open it again.
        FPopupWindow = nullptr;
        // The grid's own handlers are running: it goes at the end of the message.
        w->ReleaseLater();
    }
    TComponentGuard self(this);
    OnInternalMenuClose(this);
    if (!self.Alive())
        return;
    OnMenuClose(this);
    if (!self.Alive())
        return;
    // The stored index decides, not the hovered cell. With index 2 from an earlier pick, Enter
    // without a hovered cell clicks item 2 again.
    if (AProcessEvents && FItemIndex != -1) {
        if (TbsImagesMenuItem* item = SelectedItem()) {
            // The handler is copied out of the item first, because it may delete the item that
            // holds it.
            TNotifyEvent click = item->OnClick;
            click(this);
            if (!self.Alive())
                return;
        }
        OnItemClick(this);
        if (!self.Alive())
            return;
    }
    // Independent of the click: with old index 2, picking 5 raises click and change, while picking
    // 2 again raises the click alone. The old index is updated before the handlers run, so they
    // find the new state.
    if (FItemIndex != FOldItemIndex) {
        FOldItemIndex = FItemIndex;
        OnInternalChange(this);
        if (!self.Alive())
            return;
        OnChange(this);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The grid window

TbsSkinImagesMenuPopupWindow::TbsSkinImagesMenuPopupWindow(TbsSkinImagesMenu* AOwner)
    : TCustomControl(AOwner), ImagesMenu(AOwner)
{
    SetControlStyle(ControlStyle() | csNoDesignVisible | csReplicatable);
    SetVisible(false);
}

TbsSkinImagesMenuPopupWindow::~TbsSkinImagesMenuPopupWindow()
{
    // The filter holds a plain pointer to this window, so it must be out of the application's
    // chain before the object is gone.
    ReleaseGrid();
    if (FRgn)
        DeleteObject(FRgn);
}

void TbsSkinImagesMenuPopupWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // A popup style without a parent makes a top-level window, which can reach beyond the form;
    // the tool window style keeps it off the taskbar.
    Params.Style = WS_POPUP;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WndParent = 0;
    Params.WindowClass.style = CS_SAVEBITS | (IsWindowsXPOrLater() ? CS_DROPSHADOW : 0);
}

// True means that the skin, its popup entry and the window picture can be used without further
// tests, which CalcSize relies on. It is asked again at each paint, since the skin can be emptied
// or removed while the grid is open.
bool TbsSkinImagesMenuPopupWindow::SkinSupport() const
{
    TbsSkinData* sd = ImagesMenu->SkinData();
    return sd && !sd->Empty && sd->PopupWindow->WindowPictureIndex != -1 &&
           sd->ActivePicture(sd->PopupWindow->WindowPictureIndex);
}

// Lays the items out in list order, left to right and top to bottom, and stores the result in each
// item's ItemRect. Hit testing, arrow keys and painting read those rectangles, so this must run
// before them.
void TbsSkinImagesMenuPopupWindow::CalcItemRects()
{
    TbsSkinImagesMenu* m = ImagesMenu;
    TCustomImageList* il = m->Images();
    // The 10 extra pixels are a margin of 5 on each side of the image; Paint draws the image at
    // the matching offset of 5.
    const int cw = (il ? il->Width() : 0) + 10, ch = (il ? il->Height() : 0) + 10;
    const int fw = m->ColumnsCount() * cw;
    int x0 = 5, y = 5;
    if (FSkinSupport) {
        x0 = m->SkinData()->PopupWindow->ItemsRect.Left;
        y = m->SkinData()->PopupWindow->ItemsRect.Top;
    }
    auto* label = ControlEntry<TbsDataSkinLabelControl>(m->SkinData(), {"label"});
    // A header takes the height of the skin's label when there is one, otherwise that of a row of
    // cells.
    const int headerH = label ? GetRectHeight(label->SkinRect) : ch;
    int x = x0;
    TbsImagesMenuItems* items = m->ImagesItems();
    for (int i = 0; i < items->Count(); ++i) {
        TbsImagesMenuItem* it = items->Items(i);
        if (it->Header()) {
            // x differs from x0 only while a row is partly filled. The header then has to go below
            // that row or it would cover its cells; after a full row y has already moved on.
            if (x != x0)
                y += ch + 1;
            it->ItemRect = TRect{x0, y, x0 + fw, y + headerH};
            y += headerH + 1;
            x = x0;
        } else if (it->Button()) {
            if (x != x0)
                y += ch + 1;
            it->ItemRect = TRect{x0, y, x0 + fw, y + ch};
            y += ch + 1;
            x = x0;
        } else {
            it->ItemRect = TRect{x, y, x + cw, y + ch};
            x += cw;
            // With 16 by 16 images, 3 columns and no skin, cells are 26 wide and the row 78. They
            // start at x 5, 31 and 57; then 83 + 26 exceeds 83, so the next cell goes to x 5, y
            // 32. Wrapping at once keeps x == x0 as the sign of an empty row.
            if (x + cw > x0 + fw) {
                x = x0;
                y += ch + 1;
            }
        }
    }
}

// Works out the window size and, with a skin, where the picture's corner points land in it.
// FSkinSupport is set before CalcItemRects, which takes the grid's origin from it, and the height
// needs the finished rectangles.
void TbsSkinImagesMenuPopupWindow::CalcSize(int& W, int& H)
{
    TbsSkinImagesMenu* m = ImagesMenu;
    FSkinSupport = SkinSupport();
    CalcItemRects();
    TbsImagesMenuItems* items = m->ImagesItems();
    const int fw = m->ColumnsCount() * ((m->Images() ? m->Images()->Width() : 0) + 10);
    // Items run downwards in list order, so the last bottom less the first top is the height of
    // the content.
    const int d = items->Count() > 0
                      ? items->Items(items->Count() - 1)->ItemRect.Bottom - items->Items(0)->ItemRect.Top
                      : 0;
    if (!FSkinSupport) {
        W = fw + 10;
        H = d + 10;
        // Null pictures make Paint use the plain look even if a skin is assigned while this grid
        // is open, as the New points were not computed for it.
        WindowPicture = MaskPicture = nullptr;
        return;
    }
    TbsSkinData* sd = m->SkinData();
    TbsDataSkinPopupWindow* pw = sd->PopupWindow;
    WindowPicture = sd->ActivePicture(pw->WindowPictureIndex);
    MaskPicture = pw->MaskPictureIndex != -1 ? sd->ActivePicture(pw->MaskPictureIndex) : nullptr;
    const int pwW = WindowPicture->Width(), pwH = WindowPicture->Height();
    // The picture's borders keep their size and the items area gives way: a picture 100 wide with
    // an items area of 80 and a row of 78 gives a window of 98.
    W = pwW + fw - GetRectWidth(pw->ItemsRect);
    H = pwH + d - GetRectHeight(pw->ItemsRect);
    NewLTPoint = pw->LTPoint;
    // Points on the right move by the change in width and those at the bottom by the change in
    // height. With a picture of 100 and a window of 98, a right point at x 90 goes to 88, still 10
    // from the edge.
    NewRTPoint = TPoint{W + pw->RTPoint.X - pwW, pw->RTPoint.Y};
    NewLBPoint = TPoint{pw->LBPoint.X, H + pw->LBPoint.Y - pwH};
    NewRBPoint = TPoint{W + pw->RBPoint.X - pwW, H + pw->RBPoint.Y - pwH};
    NewItemsRect = TRect{pw->ItemsRect.Left, pw->ItemsRect.Top, W + pw->ItemsRect.Right - pwW,
                         H + pw->ItemsRect.Bottom - pwH};
    // The region is composed from the same points as the painted picture, so the window's outline
    // follows its drawn border.
    if (MaskPicture) {
        HRGN rgn = 0;
        ComposeSkinRegion(rgn, pw->LTPoint, pw->RTPoint, pw->LBPoint, pw->RBPoint, pw->ItemsRect, NewLTPoint,
                          NewRTPoint, NewLBPoint, NewRBPoint, NewItemsRect, MaskPicture, W, H);
        SetWindowRgn(Handle(), rgn, TRUE);
        if (FRgn)
            DeleteObject(FRgn);
        FRgn = rgn;
    }
}

// Sizes and places the grid, shows it without activating it, fades it in if asked, and only then
// takes the filter and the capture. Whatever closes the grid during the fade's message processing
// therefore finds neither to undo.
void TbsSkinImagesMenuPopupWindow::Show(const TRect& PopupRect)
{
    int w = 0, h = 0;
    CalcSize(w, h);
    // The work area of the active form, else of the shown main form, else of the menu's owner.
    TRect wa;
    GetPrimaryMonitorRect(true, wa);
    HWND ref = 0;
    if (Screen && Screen->ActiveCustomForm() && Screen->ActiveCustomForm()->HandleAllocated())
        ref = Screen->ActiveCustomForm()->Handle();
    else if (Application && Application->MainForm() && Application->MainForm()->Visible())
        ref = Application->MainForm()->Handle();
    else if (auto* owner = dynamic_cast<TWinControl*>(ImagesMenu->Owner()); owner && owner->HandleAllocated())
        ref = owner->Handle();
    if (ref)
        GetWindowMonitorRect(ref, true, wa);
    int x = PopupRect.Left, y = PopupRect.Bottom;
    // No room below, so the grid goes above the rectangle. For one from 700 to 720, a grid 100
    // high and a work area ending at 768, y becomes 720 - 100 - 20 = 600 and the grid ends at 700.
    if (y + h > wa.Bottom)
        y = y - h - PopupRect.Height();
    if (x + w > wa.Right)
        x -= x + w - wa.Right;
    // Applied last, so a grid larger than the work area keeps its top left corner in view and runs
    // over on the right or at the bottom.
    x = std::max(x, wa.Left);
    y = std::max(y, wa.Top);
    SetBounds(x, y, w, h);
    const HWND wnd = Handle();
    TbsSkinImagesMenu* m = ImagesMenu;
    const bool layered = IsWindows2000OrLater() && m->AlphaBlend();
    if (layered) {
        // The layered style has to be on before an alpha value can take effect. An animated grid
        // starts at 0, so it does not flash up before the fade.
        SetWindowLongPtr(wnd, GWL_EXSTYLE, GetWindowLongPtr(wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetWindowAlphaBlend(wnd, m->AlphaBlendAnimation() ? 0 : m->AlphaBlendValue());
    }
    // Without activation the form keeps the keyboard focus; the grid gets its keys through the
    // message filter instead.
    SetWindowPos(wnd, HWND_TOPMOST, x, y, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    SetVisible(true);
    if (layered && m->AlphaBlendAnimation()) {
        TComponentGuard self(this);
        if (Application)
            Application->ProcessMessages();
        // Whatever ran meanwhile may have closed the grid: a closed grid takes no filter or capture.
        if (!self.Alive() || m->PopupWindow() != this || !Visible())
            return;
        const int target = m->AlphaBlendValue();
        int alpha = 0;
        uint32_t last = GetTickCount();
        // The loop handles no messages, so the grid cannot be closed by one during the fade. Steps
        // of 10 are capped at the target: 205 is reached from 200 by a step of 5. The unsigned
        // difference also holds when the tick counter wraps round.
        while (alpha < target) {
            const uint32_t now = GetTickCount();
            if (now - last > 5) {
                alpha = std::min(alpha + 10, target);
                SetWindowAlphaBlend(wnd, uint8_t(alpha));
                last = now;
            }
        }
    }
    if (Application)
        FFilter = Application->AddMessageFilter([this](TMsg& Msg, bool& Handled) { return Filter(Msg, Handled); });
    SetCapture(wnd);
    FCaptured = true;
}

// Can be called repeatedly: Hide, the destructor and the menu's destructor all do, and what is
// already released is skipped.
void TbsSkinImagesMenuPopupWindow::ReleaseGrid()
{
    if (FFilter) {
        RemoveMessageFilter(FFilter);
        FFilter = 0;
    }
    if (FCaptured) {
        // The flag goes down first because ReleaseCapture sends a message to this window before it
        // returns. The capture is given up only if this window still has it, so another window's
        // capture is left alone.
        FCaptured = false;
        if (HandleAllocated() && GetCapture() == Handle())
            ReleaseCapture();
    }
}

void TbsSkinImagesMenuPopupWindow::HideHint()
{
    if (ImagesMenu->ShowHints() && ImagesMenu->SkinHint())
        CellHintHide(ImagesMenu->SkinHint());
}

void TbsSkinImagesMenuPopupWindow::Hide(bool AProcessEvents)
{
    // FClosing is not reset, since each opening creates a new window. It stops a second close when
    // hiding or a handler leads back here.
    if (FClosing)
        return;
    FClosing = true;
    HideHint();
    if (HandleAllocated())
        SetWindowPos(Handle(), 0, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    SetVisible(false);
    ReleaseGrid();
    // Must stay last: the handlers run by GridClosed may free the menu and this window with it. A
    // window the menu no longer points to raises no events.
    if (ImagesMenu->FPopupWindow == this)
        ImagesMenu->GridClosed(AProcessEvents);
}

TFilterChain TbsSkinImagesMenuPopupWindow::Filter(TMsg& Msg, bool& Handled)
{
    // The message is blanked before the key is processed, because the key may close the grid and
    // run handlers. Neither the form nor its focused control then gets the key.
    if (Msg.message == WM_KEYDOWN) {
        const int key = int(Msg.wParam & 0xFFFF);
        Msg.message = WM_NULL;
        Handled = true;
        ProcessKey(key);
    } else if (Msg.message == WM_MOUSEWHEEL) {
        // The wheel is swallowed, so nothing under the grid scrolls away while it is open. A
        // message that closes the grid is not marked as handled here.
        Msg.message = WM_NULL;
        Handled = true;
    } else if (ClosesGrid(Msg.message))
        Hide(false);
    // While the grid is open no older filter (a form's menu hook, Application.OnMessage) sees anything.
    return fcStop;
}

// ---------------------------------------------------------------------------------------------------------
// Keys and mouse

int TbsSkinImagesMenuPopupWindow::ItemAtPos(int X, int Y) const
{
    TbsImagesMenuItems* items = ImagesMenu->ImagesItems();
    for (int i = 0; i < items->Count(); ++i) {
        TbsImagesMenuItem* it = items->Items(i);
        // Headers are skipped, so the mouse can neither highlight nor pick them; -1 means no cell
        // at that point.
        if (!it->Header() && RectContainsPoint(it->ItemRect, TPoint{X, Y}))
            return i;
    }
    return -1;
}

int TbsSkinImagesMenuPopupWindow::FirstPickable() const
{
    TbsImagesMenuItems* items = ImagesMenu->ImagesItems();
    return items->Count() > 1 && items->Items(0)->Header() ? 1 : 0;
}

void TbsSkinImagesMenuPopupWindow::SetHover(int Index)
{
    // Mouse and keys share this index, so the arrows go on from the cell under the pointer.
    MouseInItem = Index;
    if (HandleAllocated())
        Repaint();
}

// Receives its keys from Filter. The branches that call Hide return straight after it, since the
// window may be gone by then.
void TbsSkinImagesMenuPopupWindow::ProcessKey(int KeyCode)
{
    TbsImagesMenuItems* items = ImagesMenu->ImagesItems();
    const int count = items->Count();
    const int cur = MouseInItem;
    auto at = [items](int i) { return items->Items(i); };
    switch (KeyCode) {
    case VK_RETURN:
    case VK_SPACE:
        // Without a hovered cell the stored index stays as it was, and GridClosed acts on that
        // one.
        if (cur != -1)
            ImagesMenu->SetItemIndex(cur);
        Hide(true);
        return;
    case VK_ESCAPE: Hide(false); return;
    // Goes back to the nearest item in a higher row that is a button or has the same left edge. In
    // 3 columns, from index 4, item 3 is in the same row, item 2 in another column, and item 1
    // fits.
    case VK_UP:
        if (cur == -1)
            SetHover(count - 1);
        else
            for (int i = cur - 1; i >= 0; --i)
                if (!at(i)->Header() && at(i)->ItemRect.Top < at(cur)->ItemRect.Top &&
                    (at(i)->Button() || at(i)->ItemRect.Left == at(cur)->ItemRect.Left)) {
                    SetHover(i);
                    break;
                }
        return;
    // The mirror image of Up. If nothing fits, the hover stays: with 5 cells in 3 columns there is
    // none below index 2.
    case VK_DOWN:
        if (cur == -1)
            SetHover(FirstPickable());
        else
            for (int i = cur + 1; i < count; ++i)
                if (!at(i)->Header() && at(i)->ItemRect.Top > at(cur)->ItemRect.Top &&
                    (at(i)->Button() || at(i)->ItemRect.Left == at(cur)->ItemRect.Left)) {
                    SetHover(i);
                    break;
                }
        return;
    // Right and Left follow the list order and ignore rows, so from the end of one row Right goes
    // to the start of the next. From the last item it returns to the first pickable one.
    case VK_RIGHT:
        if (cur == -1 || cur == count - 1)
            SetHover(FirstPickable());
        else
            for (int i = cur + 1; i < count; ++i)
                if (!at(i)->Header()) {
                    SetHover(i);
                    break;
                }
        return;
    case VK_LEFT:
        // Index 1 behind a leading header counts as the first cell, so Left goes round to the end
        // from there as well.
        if (cur == -1 || cur == 0 || (cur == 1 && count >= 2 && at(0)->Header()))
            SetHover(count - 1);
        else
            for (int i = cur - 1; i >= 0; --i)
                if (!at(i)->Header()) {
                    SetHover(i);
                    break;
                }
        return;
    default: return;
    }
}

void TbsSkinImagesMenuPopupWindow::MouseMove(TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TCustomControl::MouseMove(Shift, X, Y);
    if (!self.Alive())
        return;
    TbsSkinImagesMenu* m = ImagesMenu;
    // The capture brings in moves outside the window too; they give -1 and so clear the highlight.
    MouseInItem = ItemAtPos(X, Y);
    if (m->SkinHint() && MouseInItem == -1)
        CellHintHide(m->SkinHint());
    // Repainting and hints wait for a change of cell; otherwise each small move within a cell
    // would restart its hint.
    if (MouseInItem != OldMouseInItem) {
        OldMouseInItem = MouseInItem;
        Repaint();
        if (m->ShowHints() && MouseInItem != -1 && m->SkinHint()) {
            // The former cell's hint goes first, even when the new cell has none to show.
            CellHintHide(m->SkinHint());
            const std::string& hint = m->ImagesItems()->Items(MouseInItem)->Hint();
            if (!hint.empty())
                CellHintShow(m->SkinHint(), hint);
        }
    }
}

void TbsSkinImagesMenuPopupWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!self.Alive())
        return;
    HideHint();
    // MouseUp picks only after a press was seen here, so releasing the button that opened the menu
    // does not pick the cell under the pointer.
    FDown = true;
    // While this is set, Paint shows the hovered cell as pressed and no longer the selected one.
    FItemDown = ItemAtPos(X, Y) != -1;
    Repaint();
}

void TbsSkinImagesMenuPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // The inherited call may run handlers that free or close the grid; a closing grid must neither
    // pick nor take the capture again.
    if (!self.Alive() || FClosing)
        return;
    const int cell = ItemAtPos(X, Y);
    // The place of the release counts: pressing on one cell and letting go on another picks the
    // second.
    if (FDown && cell != -1) {
        ImagesMenu->SetItemIndex(cell);
        Hide(true);
        return;
    }
    // The release gave the capture up: the grid takes it again.
    if (GetCapture() == Handle())
        ReleaseCapture();
    // Without the capture, a later press outside would go to another window and WndProc could not
    // close the grid on it.
    SetCapture(Handle());
    FCaptured = true;
}

void TbsSkinImagesMenuPopupWindow::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    // Paint covers the whole window from a bitmap, so erasing first would only add flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    // A click in the grid must not take the activation away from the form.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    case CM_MOUSEENTER: return;
    case CM_MOUSELEAVE:
        HideHint();
        // Both are reset, so that coming back to the same cell counts as a change and brings its
        // highlight and hint back.
        MouseInItem = OldMouseInItem = -1;
        if (HandleAllocated() && !FClosing)
            Repaint();
        return;
    default: break;
    }
    TComponentGuard self(this);
    TCustomControl::WndProc(Message);
    if (!self.Alive() || FClosing)
        return;
    if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) {
        // The grid holds the capture, so presses outside it arrive here.
        TPoint p;
        GetCursorPos(&p);
        // Asking for the window under the pointer, instead of comparing coordinates, also treats
        // points cut off by the skin's region as outside.
        if (WindowFromPoint(p) != Handle())
            Hide(false);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void TbsSkinImagesMenuPopupWindow::DrawItemFrame(TCanvas* C, const TRect& R, bool Pressed)
{
    const int w = R.Width(), h = R.Height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(w, h);
    TbsSkinData* sd = ImagesMenu->SkinData();
    auto* e = FSkinSupport ? ControlEntry<TbsDataSkinButtonControl>(sd, {"menuitembutton", "resizebutton"}) : nullptr;
    TBitmap* pic = e ? sd->ActivePicture(e->PictureIndex) : nullptr;
    if (e && pic) {
        // A skin without a pressed picture uses the active one, and without that the normal one.
        TRect src = Pressed && !RectIsEmpty(e->DownSkinRect) ? e->DownSkinRect : e->ActiveSkinRect;
        if (RectIsEmpty(src))
            src = e->SkinRect;
        // The frame grows by moving the right and bottom points: a skin part 20 wide on a cell of
        // 26 shifts the right ones by 6 and leaves the left ones in place.
        const int dw = w - GetRectWidth(e->SkinRect), dh = h - GetRectHeight(e->SkinRect);
        const TPoint nrt{e->RTPoint.X + dw, e->RTPoint.Y}, nlb{e->LBPoint.X, e->LBPoint.Y + dh},
            nrb{e->RBPoint.X + dw, e->RBPoint.Y + dh};
        const TRect ncl{e->ClRect.Left, e->ClRect.Top, e->ClRect.Right + dw, e->ClRect.Bottom + dh};
        ComposeSkinImage(e->LTPoint, e->RTPoint, e->LBPoint, e->RBPoint, e->ClRect, e->LTPoint, nrt, nlb, nrb, ncl, &b,
                         pic, src, w, h, true, e->LeftStretch, e->TopStretch, e->RightStretch, e->BottomStretch,
                         e->StretchEffect, e->StretchType);
    } else {
        TCanvas* c = b.Canvas();
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(Pressed ? PressedFill : HotFill);
        c->FillRect(TRect{0, 0, w, h});
        c->Brush()->SetColor(FrameColor);
        c->FrameRect(TRect{0, 0, w, h});
    }
    // The face's rounded corners are the skin's transparent colour: the popup shows through them.
    DrawSkinFace(C, R.Left, R.Top, &b);
}

void TbsSkinImagesMenuPopupWindow::DrawItemCaption(TCanvas* C, const std::string& Caption, TRect R, bool Pressed,
                                                   bool Hot)
{
    TbsSkinImagesMenu* m = ImagesMenu;
    TbsSkinData* sd = m->SkinData();
    TbsDataSkinMenuItem* obj = FSkinSupport ? MenuItemObject(sd) : nullptr;
    auto* e = FSkinSupport ? ControlEntry<TbsDataSkinButtonControl>(sd, {"menuitembutton", "resizebutton"}) : nullptr;
    TFont* f = C->Font();
    // The skin's look needs both entries: the button gives the font and the colours for pressed
    // and hot, the menu item the colour at rest. If either is missing, the default font and the
    // system text colour are used.
    if (obj && e) {
        if (m->UseSkinFont()) {
            f->SetName(e->FontName);
            f->SetHeight(e->FontHeight);
            f->SetStyle(e->FontStyle);
        } else
            f->Assign(m->DefaultFont());
        f->SetCharset(sd->ResourceStrData() ? sd->ResourceStrData()->CharSet() : m->DefaultFont()->Charset());
        f->SetColor(Pressed ? e->DownFontColor : Hot ? e->ActiveFontColor : obj->FontColor);
    } else {
        f->Assign(m->DefaultFont());
        f->SetColor(clWindowText);
    }
    C->Brush()->SetStyle(bsClear);
    // A caption too wide for its row is aligned left so that its beginning stays readable;
    // centring would cut it at both ends.
    const bool fits = WideTextWidth(C, Caption) <= R.Width();
    DrawWideText(C, Caption, R, DT_SINGLELINE | DT_VCENTER | (fits ? DT_CENTER : DT_LEFT));
}

void TbsSkinImagesMenuPopupWindow::DrawHeader(TCanvas* C, const TbsImagesMenuItem* Item)
{
    TbsSkinData* sd = ImagesMenu->SkinData();
    auto* e = ControlEntry<TbsDataSkinLabelControl>(sd, {"label"});
    TBitmap* pic = e ? sd->ActivePicture(e->PictureIndex) : nullptr;
    const TRect r = Item->ItemRect;
    // Without a label entry or a usable part of its picture, the header is just centred text in
    // the window's font.
    if (!e || !PartInPicture(pic, e->SkinRect)) {
        C->Font()->Assign(Font());
        C->Brush()->SetStyle(bsClear);
        TRect t = r;
        DrawWideText(C, Item->Caption(), t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        return;
    }
    const int sw = GetRectWidth(e->SkinRect);
    TBitmap b;
    ComposeHorzSkinImage(e->LTPoint.X, sw - e->RTPoint.X, &b, pic, e->SkinRect, r.Width(), 0, e->StretchEffect);
    TCanvas* c = b.Canvas();
    c->Font()->SetColor(e->FontColor);
    c->Font()->SetName(e->FontName);
    c->Font()->SetHeight(e->FontHeight);
    c->Font()->SetStyle(e->FontStyle);
    c->Font()->SetCharset(Font()->Charset());
    c->Brush()->SetStyle(bsClear);
    // The text keeps the skin's right margin: for a label 50 wide whose text area ends at 45, a
    // row of 78 gives a right edge of 73, again 5 from the end.
    TRect t{e->ClRect.Left, e->ClRect.Top, r.Width() + e->ClRect.Right - sw, b.Height()};
    DrawWideText(c, Item->Caption(), t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    C->Draw(r.Left, r.Top, &b);
}

void TbsSkinImagesMenuPopupWindow::Paint()
{
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return;
    TbsSkinImagesMenu* m = ImagesMenu;
    // Refreshed before any skin entry is read, since the skin may have changed after CalcSize.
    FSkinSupport = SkinSupport();
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(w, h);
    TCanvas* c = b.Canvas();
    if (FSkinSupport && WindowPicture) {
        TbsDataSkinPopupWindow* pw = m->SkinData()->PopupWindow;
        ComposeSkinImage2(pw->LTPoint, pw->RTPoint, pw->LBPoint, pw->RBPoint, pw->ItemsRect, NewLTPoint, NewRTPoint,
                          NewLBPoint, NewRBPoint, NewItemsRect, &b, WindowPicture,
                          TRect{0, 0, WindowPicture->Width(), WindowPicture->Height()}, w, h, true, pw->LeftStretch,
                          pw->TopStretch, pw->RightStretch, pw->BottomStretch, pw->StretchEffect, pw->StretchType);
    } else {
        c->Pen()->SetColor(clBtnShadow);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clWindow);
        c->Rectangle(0, 0, w, h);
    }
    // -1 matches no item, so with ShowSelectedItem off no cell is marked as selected.
    const int selected = m->ShowSelectedItem() ? m->ItemIndex() : -1;
    TCustomImageList* il = m->Images();
    TbsImagesMenuItems* items = m->ImagesItems();
    for (int i = 0; i < items->Count(); ++i) {
        TbsImagesMenuItem* it = items->Items(i);
        if (it->Header()) {
            DrawHeader(c, it);
            continue;
        }
        // With item 2 selected and 5 hovered, 2 looks pressed and 5 hot. Once the button goes down
        // on 5, that one looks pressed and 2 is drawn plain.
        const bool pressed = (i == selected && !FItemDown) || (i == MouseInItem && FItemDown);
        const bool hot = !pressed && i == MouseInItem;
        if (pressed || hot)
            DrawItemFrame(c, it->ItemRect, pressed);
        // An index outside the image list leaves the cell without an image; its frame and, on a
        // button row, its caption are still drawn.
        const bool image = il && it->ImageIndex() >= 0 && it->ImageIndex() < il->Count();
        if (image)
            il->Draw(c, it->ItemRect.Left + 5, it->ItemRect.Top + 5, it->ImageIndex(), true);
        if (it->Button() && !it->Caption().empty()) {
            TRect r = it->ItemRect;
            const int shift = image ? il->Width() + 5 : 0;
            r.Left += shift;
            r.Right += shift;
            DrawItemCaption(c, it->Caption(), r, pressed, hot);
        }
    }
    // The finished picture is copied in one go, so no half-drawn grid appears on the screen.
    Canvas()->Draw(0, 0, &b);
}
