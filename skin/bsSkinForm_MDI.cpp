// MDI support of the skin component: the children's entries in the main form's window menu and tab bar,
// the family commands (tile, cascade, minimize, maximize, restore and close them all), the fitting of
// maximized children, and two skinned scroll bars over the MDI client area when children stand outside it.
// The children do their window states themselves, so the main form keeps this bookkeeping; the messages
// SKINMSG_MDI_* carry it between a child's component and its main form's.
#include <algorithm>
#include <cmath>

#include "Controls.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinForm_MenuBar.h"
#include "bsSkinMDITabs.h"

namespace {

// The suffix marks a window menu item as a child's, so the menu can also hold items that the code
// here leaves alone. The child is found again by name: a form named Child1 gets the item
// Child1_BSFCHILDITEM, and ItemBelongsTo cuts the suffix off to compare.
constexpr const char* ChildItemSuffix = "_BSFCHILDITEM";

// The child an item of the window menu belongs to: the item name without the first suffix.
bool ItemBelongsTo(const TMenuItem* Item, const TCustomForm* Child)
{
    std::string name = Item->Name();
    const size_t at = name.find(ChildItemSuffix);
    if (at == std::string::npos)
        return false;
    name.erase(at, std::string(ChildItemSuffix).size());
    return name == Child->Name();
}

bool IsChildItem(const TMenuItem* Item) { return Item->Name().find(ChildItemSuffix) != std::string::npos; }

TCustomForm* MainForm() { return Application ? static_cast<TCustomForm*>(Application->MainForm()) : nullptr; }

}   // namespace

// Goes through the main form's component, so the answer is the same whether a child, the main form
// or the menu bar asks.
TbsSkinForm* GetMaximizedMDIChildSkinForm()
{
    TbsSkinForm* main = GetSkinFormComponent(MainForm());
    if (!main)
        return nullptr;
    return GetSkinFormComponent(main->GetMaximizedMDIChild());
}

TbsSkinForm* GetActiveMDIChildSkinForm()
{
    TCustomForm* main = MainForm();
    if (!main || main->FormStyle() != fsMDIForm)
        return nullptr;
    return GetSkinFormComponent(main->ActiveMDIChild());
}

// The way from any component of the family to the main form's, which holds the window menu and the
// tab bar. It is null unless the main form is an fsMDIForm, and the callers take that as nothing
// to do.
TbsSkinForm* TbsSkinForm::MDIMainComponent() const
{
    TCustomForm* main = MainForm();
    if (!main || main->FormStyle() != fsMDIForm)
        return nullptr;
    return GetSkinFormComponent(main);
}

// The vector is the caller's own copy, so a child that closes during a loop does not disturb the
// iteration. Its pointer can still go stale, which is why loops that change states hold a
// TComponentGuard. Anywhere but on the MDI main form the list is empty.
std::vector<TCustomForm*> TbsSkinForm::MDIChildForms() const
{
    return IsMDIForm() ? FForm->MDIChildList() : std::vector<TCustomForm*>();
}

// ---------------------------------------------------------------------------------------------------------
// The window menu and the tab bar

void TbsSkinForm::AddChildToMenu(TCustomForm* Child)
{
    TbsSkinForm* main = MDIMainComponent();
    if (!main || !Child || !main->FForm->WindowMenu())
        return;
    // The item is owned by the component this runs on, though it hangs in the main form's menu.
    // Its click therefore comes back to this component's MDIItemClick, which looks the child up
    // through the main component.
    auto* item = new TMenuItem(this);
    item->SetName(Child->Name() + ChildItemSuffix);
    item->SetCaption(Child->Caption());
    item->OnClick = TNotifyEvent(this, &TbsSkinForm::MDIItemClick);
    main->FForm->WindowMenu()->Add(item);
}

// The item is looked for by the child's component name, so a child must still carry the name it
// had in AddChildToMenu. The clean-up at the end covers the renamed ones.
void TbsSkinForm::DeleteChildFromMenu(TCustomForm* Child)
{
    TbsSkinForm* main = MDIMainComponent();
    if (!main || !Child || !main->FForm->WindowMenu())
        return;
    TMenuItem* menu = main->FForm->WindowMenu();
    for (int i = 0; i < menu->Count(); ++i) {
        TMenuItem* item = menu->Items(i);
        if (IsChildItem(item) && ItemBelongsTo(item, Child)) {
            // The item leaves the menu before it is freed, so the menu keeps no pointer to it. The
            // loop then stops, because Remove has shifted the later items and changed Count.
            menu->Remove(item);
            item->Free();
            break;
        }
    }
    // The last child gone: an item left behind (a child renamed after its item was made) goes too.
    if (main->FForm->MDIChildCount() == 0)
        for (int i = 0; i < menu->Count(); ++i)
            if (TMenuItem* item = menu->Items(i); IsChildItem(item)) {
                menu->Remove(item);
                item->Free();
                break;
            }
}

// The match goes by component name and not by caption, so the item is found after the caption has
// changed.
void TbsSkinForm::UpDateChildCaptionInMenu(TCustomForm* Child)
{
    TbsSkinForm* main = MDIMainComponent();
    if (!main || !Child || !main->FForm->WindowMenu())
        return;
    TMenuItem* menu = main->FForm->WindowMenu();
    for (int i = 0; i < menu->Count(); ++i)
        if (ItemBelongsTo(menu->Items(i), Child)) {
            menu->Items(i)->SetCaption(Child->Caption());
            break;
        }
}

// The check mark goes to the active child's item and is taken from the other children's items.
// With no active child they all lose it, and items without the suffix are not touched.
void TbsSkinForm::UpDateChildActiveInMenu()
{
    TbsSkinForm* main = MDIMainComponent();
    if (!main || !main->FForm->WindowMenu())
        return;
    TMenuItem* menu = main->FForm->WindowMenu();
    TCustomForm* active = main->FForm->ActiveMDIChild();
    for (int i = 0; i < menu->Count(); ++i)
        if (IsChildItem(menu->Items(i)))
            menu->Items(i)->SetChecked(active && ItemBelongsTo(menu->Items(i), active));
}

void TbsSkinForm::MDIItemClick(TObject* Sender)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    TbsSkinForm* main = MDIMainComponent();
    if (!item || !main)
        return;
    for (TCustomForm* child : main->MDIChildForms()) {
        if (!ItemBelongsTo(item, child))
            continue;
        TComponentGuard guard(child);
        // A minimized child is restored before it is shown. The state change can run code that
        // frees the form, so the guard decides whether Show may still be called.
        if (TbsSkinForm* c = GetSkinFormComponent(child); c && c->WindowState() == wsMinimized)
            c->SetWindowState(wsNormal);
        if (guard.Alive())
            child->Show();
    }
}

void TbsSkinForm::AddChildToBar(TCustomForm* Child)
{
    // Without a handler the child is accepted. The handler of the component this runs on is asked,
    // not the main form's, and it can refuse by setting the flag to false.
    bool accept = true;
    if (OnAcceptToMDITabsBar.Assigned())
        OnAcceptToMDITabsBar(accept);
    TbsSkinForm* main = MDIMainComponent();
    if (accept && main && main->FMDITabsBar && Child)
        main->FMDITabsBar->AddTab(Child);
}

void TbsSkinForm::DeleteChildFromBar(TCustomForm* Child)
{
    TbsSkinForm* main = MDIMainComponent();
    if (main && main->FMDITabsBar && Child)
        main->FMDITabsBar->DeleteTab(Child);
}

void TbsSkinForm::RefreshMDIBarTab(TCustomForm* Child)
{
    TbsSkinForm* main = MDIMainComponent();
    if (main && main->FMDITabsBar && Child)
        main->FMDITabsBar->RefreshTab(Child);
}

void TbsSkinForm::RefreshMDITabsBar()
{
    TbsSkinForm* main = MDIMainComponent();
    UpDateChildActiveInMenu();
    if (main && main->FMDITabsBar)
        main->FMDITabsBar->CheckActiveTab();
}

// ---------------------------------------------------------------------------------------------------------
// Maximized children and the client rectangle

TCustomForm* TbsSkinForm::GetMaximizedMDIChild() const
{
    TCustomForm* main = MainForm();
    if (!main || main->FormStyle() != fsMDIForm)
        return nullptr;
    // The state comes from the child's skin component, which keeps it, so a child without a
    // component does not count as maximized.
    auto maximized = [](TCustomForm* f) {
        TbsSkinForm* c = GetSkinFormComponent(f);
        return c && c->WindowState() == wsMaximized;
    };
    // Several children can be maximized at once after MaximizeAll. The active one is preferred,
    // because the buttons in the menu bar act on the form returned here.
    if (TCustomForm* a = main->ActiveMDIChild(); a && maximized(a))
        return a;
    for (TCustomForm* f : main->MDIChildList())
        if (maximized(f))
            return f;
    return nullptr;
}

// Starts from the whole client area and cuts off what visible docked controls cover. With max and
// min, controls stacked on one side add up in any order: two alTop bars at 0 to 22 and 22 to 50
// give Top 50. Without a main form R stays as it was.
void TbsSkinForm::GetMDIClientRect(TRect& R) const
{
    TCustomForm* main = MainForm();
    if (!main)
        return;
    R = TRect{0, 0, main->ClientWidth(), main->ClientHeight()};
    for (int i = 0; i < main->ControlCount(); ++i) {
        TControl* c = main->Controls(i);
        if (!c->Visible())
            continue;
        switch (c->Align()) {
        case alLeft: R.Left = std::max(R.Left, c->Left() + c->Width()); break;
        case alTop: R.Top = std::max(R.Top, c->Top() + c->Height()); break;
        case alRight: R.Right = std::min(R.Right, c->Left()); break;
        case alBottom: R.Bottom = std::min(R.Bottom, c->Top()); break;
        default: break;
        }
    }
}

// The rectangle starts at zero because the other overload leaves it alone when there is no main
// form; the result is then empty.
TRect TbsSkinForm::GetMDIClientRect() const
{
    TRect r{0, 0, 0, 0};
    GetMDIClientRect(r);
    return r;
}

// Each child with a window gets a message instead of a direct resize. Its own component then
// checks whether it is maximized and asks the main component for the room.
void TbsSkinForm::FitMDIChildren()
{
    for (TCustomForm* child : MDIChildForms()) {
        TComponentGuard guard(child);
        if (child->HandleAllocated())
            SendMessage(child->Handle(), SKINMSG_MDI_FIT_CHILD, 0, 0);
    }
    // Minimized children are lined up again only while the scroll bars are switched off; with them
    // on, they stay where they are.
    if (!FShowMDIScrollBars)
        ArrangeMinimizedChildren();
}

void TbsSkinForm::ArrangeMinimizedChildren()
{
    for (TCustomForm* child : MDIChildForms()) {
        TbsSkinForm* c = GetSkinFormComponent(child);
        if (!c || c->WindowState() != wsMinimized)
            continue;
        TPoint p;
        c->GetMinimizedPosition(p);
        // Only the place changes; the child keeps its present size.
        child->SetBounds(p.X, p.Y, child->Width(), child->Height());
    }
}

// ---------------------------------------------------------------------------------------------------------
// The family commands

void TbsSkinForm::Tile()
{
    if (FTileMode == tbHorizontal)
        TileHorizontal();
    else
        TileVertical();
}

// The arrangements first restore the family; they need a child and measure the client area.
bool TbsSkinForm::PrepareArrange(std::vector<TCustomForm*>& Kids, int& W, int& H)
{
    if (!IsMDIForm() || FForm->MDIChildCount() == 0)
        return false;
    // Restoring comes before the list and the client area are read, so that both describe the
    // restored family. The sizes are held at 0 or more, since docked controls can cover more than
    // the whole area.
    RestoreAll();
    Kids = MDIChildForms();
    const TRect r = GetMDIClientRect();
    W = std::max(r.Width(), 0);
    H = std::max(r.Height(), 0);
    return !Kids.empty();
}

// Fills columns from the bottom right to the top left, last child first. Five children in 900 by
// 600 start with 2 columns and 3 rows: three of 450 by 200 on the right, then the remaining two of
// 450 by 300 on the left.
void TbsSkinForm::TileHorizontal()
{
    std::vector<TCustomForm*> kids;
    int w = 0, h = 0;
    if (!PrepareArrange(kids, w, h))
        return;
    const int n = int(kids.size());
    int cols = std::max(int(std::trunc(std::sqrt(double(n)))), 1);
    int rows = n / cols + (n > (n / cols) * cols ? 1 : 0);
    const int cw = w / cols;
    int ch = h / rows;
    int x = w, y = h;
    for (int i = n - 1; i >= 0; --i) {
        kids[size_t(i)]->SetBounds(std::max(x - cw, 0), std::max(y - ch, 0), cw, ch);
        y -= ch;
        // No further child fits above, so the next column starts at the bottom. At this point i is
        // the number of children still to place, and the row count and height are worked out anew
        // for them.
        if (y - ch < 0) {
            y = h;
            x -= cw;
            cols = std::max(cols - 1, 1);
            rows = std::max(i / cols + (i % cols ? 1 : 0), 1);
            ch = h / rows;
        }
    }
}

// Fills columns from the top left, first child first, and leaves the taller windows on the left.
// Five children in 900 by 600 start with 2 rows and 2 columns: two of 450 by 300, then n - i - 1 =
// 3 left for the last column, each 200 high.
void TbsSkinForm::TileVertical()
{
    std::vector<TCustomForm*> kids;
    int w = 0, h = 0;
    if (!PrepareArrange(kids, w, h))
        return;
    const int n = int(kids.size());
    int rows = std::max(int(std::trunc(std::sqrt(double(n)))), 1);
    int cols = std::max(n / rows, 1);
    const int cw = w / cols;
    int ch = h / rows;
    int x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        kids[size_t(i)]->SetBounds(x, y, cw, ch);
        y += ch;
        if (y + ch > h) {
            y = 0;
            x += cw;
            cols = std::max(cols - 1, 1);
            rows = std::max((n - i - 1) / cols, 1);
            ch = h / rows;
        }
    }
}

void TbsSkinForm::Cascade()
{
    std::vector<TCustomForm*> kids;
    int w = 0, h = 0;
    if (!PrepareArrange(kids, w, h))
        return;
    const int n = int(kids.size());
    // A skin whose client part starts at the top edge would give a step of 0: one pixel at least.
    const int step = std::max(FSkinSupport ? NewClRect.Top : GetDefCaptionHeight() + 3, 1);
    // The offsets may use up about a fifth of the width. With w = 1000 and a step of 22 that is
    // 200 / 22 = 9 steps; four children need 3, so the windows become 1000 - 66 = 934 wide and the
    // last one ends exactly at the right edge.
    const int m = (w - int(std::lround(w * 0.8))) / step;
    const int steps = m > n ? n - 1 : m;
    const int width = std::max(w - steps * step, GetMinWidth());
    const int height = std::max(h - steps * step, GetMinHeight());
    int o = 0;
    for (int i = n - 1; i >= 0; --i) {
        TCustomForm* child = kids[size_t(i)];
        // A child with a bsSingle border keeps its own size and is only moved.
        const bool own = child->BorderStyle() == bsSingle;
        const int cw = own ? child->Width() : width, chh = own ? child->Height() : height;
        // A window that would cross the right or bottom edge starts the cascade again from the
        // corner.
        if (o + cw > w || o + chh > h)
            o = 0;
        child->SetBounds(o, o, cw, chh);
        o += step;
    }
}

void TbsSkinForm::MinimizeAll()
{
    if (!IsMDIForm())
        return;
    for (TCustomForm* child : MDIChildForms()) {
        TComponentGuard guard(child);
        if (TbsSkinForm* c = GetSkinFormComponent(child))
            c->SetWindowState(wsMinimized);
    }
}

void TbsSkinForm::MaximizeAll()
{
    if (!IsMDIForm())
        return;
    for (TCustomForm* child : MDIChildForms()) {
        TComponentGuard guard(child);
        // A child whose border icons lack biMaximize is passed over and keeps its state.
        if (TbsSkinForm* c = GetSkinFormComponent(child); c && (c->BorderIcons() & biMaximize))
            c->SetWindowState(wsMaximized);
    }
}

void TbsSkinForm::CloseAll()
{
    if (!IsMDIForm())
        return;
    // A child may close, free or hide others from its OnClose: each one is checked before it is asked.
    std::vector<TCustomForm*> kids = MDIChildForms();
    std::vector<std::unique_ptr<TComponentGuard>> guards;
    for (TCustomForm* child : kids)
        guards.push_back(std::make_unique<TComponentGuard>(child));
    // The guards were all made before the first Close, so each can tell whether its form went
    // while another was closing. The walk runs from the last child to the first.
    for (size_t i = kids.size(); i-- > 0;)
        if (guards[i]->Alive())
            kids[i]->Close();
}

void TbsSkinForm::RestoreAll() { RestoreAllExcept(0); }

// A handle of 0 leaves no child out, which is how RestoreAll uses it. The window state is restored
// first, and a rolled-up child is unrolled only if it survived that and really is wsNormal.
void TbsSkinForm::RestoreAllExcept(HWND AFormHandle)
{
    if (!IsMDIForm())
        return;
    for (TCustomForm* child : MDIChildForms()) {
        if (AFormHandle && child->HandleAllocated() && child->Handle() == AFormHandle)
            continue;
        TComponentGuard guard(child);
        TbsSkinForm* c = GetSkinFormComponent(child);
        if (!c)
            continue;
        if (c->WindowState() != wsNormal)
            c->SetWindowState(wsNormal);
        if (guard.Alive() && c->RollUpState() && c->WindowState() == wsNormal)
            c->SetRollUpState(false);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The messages between the children and the main form

void TbsSkinForm::MDIRestoredTail()
{
    MDIChildRestored();
    if (FMainMenuBar)
        FMainMenuBar->UpdateMDIChildButtons();
    UpdateMDIScrollBars(true);
}

bool TbsSkinForm::WMMDIMessage(TMessage& Message)
{
    switch (Message.Msg) {
    case SKINMSG_MDI_FIT_CHILD:
        // The client rectangle is in the main form's coordinates, but the child is placed at 0, 0
        // because its own position counts from the client area's corner. Only width and height are
        // taken over.
        if (IsMDIChild() && FWindowState == wsMaximized)
            if (TbsSkinForm* main = MDIMainComponent()) {
                const TRect r = main->GetMDIClientRect();
                SetFormBounds(0, 0, r.Width(), r.Height());
            }
        OldWindowProc(Message);
        return true;
    case SKINMSG_MDI_MAXIMIZE_ALL:
        if (!IsMDIForm() || FInMaximizeAll)
            return true;
        MDIMaximizeAll();
        if (FMainMenuBar)
            FMainMenuBar->ShowMDIChildButtons();
        // The flag is up while MaximizeAll changes the children, so a further message of this kind
        // arriving meanwhile is dropped instead of starting another round.
        FInMaximizeAll = true;
        MaximizeAll();
        FInMaximizeAll = false;
        UpdateMDIScrollBars(true);
        return true;
    case SKINMSG_MDI_CHILD_RESTORED:
        if (!IsMDIForm() || FInRestoreAll)
            return true;
        MDIRestoredTail();
        return true;
    case SKINMSG_MDI_CHILD_MOVED:
        if (!IsMDIForm() || FStopCheckChildMove)
            return true;
        // The child named in WParam is left out while the bars are measured. The field goes back
        // to 0 straight after, so later updates count that child again.
        ChangeVisibleChildHanle = HWND(Message.WParam);
        UpdateMDIScrollBars(true);
        ChangeVisibleChildHanle = 0;
        return true;
    case SKINMSG_MDI_RESTORE_ALL:
    case SKINMSG_MDI_RESTORE_ALL_EXCEPT:
        if (!IsMDIForm() || FInRestoreAll || !FMDIChildMaximized)
            return true;
        // While the flag is up, SKINMSG_MDI_CHILD_RESTORED is ignored, so the tail runs once after
        // the whole family and not once for each child.
        FInRestoreAll = true;
        if (Message.Msg == SKINMSG_MDI_RESTORE_ALL)
            RestoreAll();
        else
            RestoreAllExcept(HWND(Message.WParam));
        FInRestoreAll = false;
        // This must be cleared before MDIRestoredTail, because UpdateMDIScrollBars hides both bars
        // as long as it is set.
        FMDIChildMaximized = false;
        if (Message.Msg == SKINMSG_MDI_RESTORE_ALL_EXCEPT)
            FForm->Next();
        MDIRestoredTail();
        return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The scroll bars over the client area

void TbsSkinForm::CreateMDIScrollBars()
{
    // The bars are made as a pair, so testing one is enough to keep a second call from making
    // more.
    if (FMDIHScrollBar)
        return;
    auto make = [&](TScrollBarKind Kind, const char* Entry) {
        auto* b = new TbsSkinScrollBar(this);
        // The bar starts hidden, before it gets a parent; UpdateMDIScrollBars shows it once
        // children stand outside the area.
        b->SetVisible(false);
        b->SetKind(Kind);
        if (Kind == sbHorizontal)
            b->SetHeight(17);
        else
            b->SetWidth(17);
        b->SetSkinDataName(Entry);
        b->SetSkinData(FSD);
        b->SetParent(FForm);
        b->FreeNotification(this);
        return b;
    };
    FMDIHScrollBar = make(sbHorizontal, "hscrollbar");
    FMDIVScrollBar = make(sbVertical, "vscrollbar");
    FOldHSrollBarPosition = FOldVSrollBarPosition = 0;
    FMDIHScrollBar->OnUpButtonClick = TNotifyEvent(this, &TbsSkinForm::MDIHButtonUp);
    FMDIHScrollBar->OnDownButtonClick = TNotifyEvent(this, &TbsSkinForm::MDIHButtonDown);
    FMDIHScrollBar->OnPageUp = FMDIHScrollBar->OnPageDown = FMDIHScrollBar->OnLastChange =
        TNotifyEvent(this, &TbsSkinForm::MDIHChange);
    FMDIVScrollBar->OnUpButtonClick = TNotifyEvent(this, &TbsSkinForm::MDIVButtonUp);
    FMDIVScrollBar->OnDownButtonClick = TNotifyEvent(this, &TbsSkinForm::MDIVButtonDown);
    FMDIVScrollBar->OnPageUp = FMDIVScrollBar->OnPageDown = FMDIVScrollBar->OnLastChange =
        TNotifyEvent(this, &TbsSkinForm::MDIVChange);
}

// The Up event raises the position by 10 and the Down event lowers it by 10, for both bars. The
// Sync call then moves the children by what the bar really took.
void TbsSkinForm::MDIHButtonUp(TObject*)
{
    FMDIHScrollBar->SetPosition(FMDIHScrollBar->Position() + 10);
    SyncMDIHScroll();
}
void TbsSkinForm::MDIHButtonDown(TObject*)
{
    FMDIHScrollBar->SetPosition(FMDIHScrollBar->Position() - 10);
    SyncMDIHScroll();
}
void TbsSkinForm::MDIVButtonUp(TObject*)
{
    FMDIVScrollBar->SetPosition(FMDIVScrollBar->Position() + 10);
    SyncMDIVScroll();
}
void TbsSkinForm::MDIVButtonDown(TObject*)
{
    FMDIVScrollBar->SetPosition(FMDIVScrollBar->Position() - 10);
    SyncMDIVScroll();
}
void TbsSkinForm::MDIHChange(TObject*) { SyncMDIHScroll(); }
void TbsSkinForm::MDIVChange(TObject*) { SyncMDIVScroll(); }

void TbsSkinForm::SyncMDIHScroll() { SyncMDIScroll(FMDIHScrollBar, FOldHSrollBarPosition, true); }
void TbsSkinForm::SyncMDIVScroll() { SyncMDIScroll(FMDIVScrollBar, FOldVSrollBarPosition, false); }

// Old is the caller's stored position, passed by reference, and is updated before the children
// move. A bar going from 30 to 50 gives d = -20, so the children move 20 to the left; an unchanged
// position moves nothing.
void TbsSkinForm::SyncMDIScroll(TbsSkinScrollBar* Bar, int& Old, bool Horizontal)
{
    if (!Bar)
        return;
    const int pos = Bar->Position();
    const int d = Old - pos;
    Old = pos;
    if (d != 0)
        ScrollMDIChildren(Horizontal ? d : 0, Horizontal ? 0 : d);
}

void TbsSkinForm::ScrollMDIChildrenH(int D) { ScrollMDIChildren(D, 0); }
void TbsSkinForm::ScrollMDIChildrenV(int D) { ScrollMDIChildren(0, D); }

void TbsSkinForm::ScrollMDIChildren(int DX, int DY)
{
    // The moves are the bars' own: they do not ask for new ranges.
    FStopCheckChildMove = true;
    for (TCustomForm* child : MDIChildForms())
        if (child->Visible())
            child->SetBounds(child->Left() + DX, child->Top() + DY, child->Width(), child->Height());
    FStopCheckChildMove = false;
    // The bars may appear or go after the move, but the range is left alone, since the position
    // the user has just set belongs to it.
    UpdateMDIScrollBars(false);
}

void TbsSkinForm::UpdateMDIScrollBars(bool UpdateRange)
{
    TbsSkinScrollBar* hb = FMDIHScrollBar;
    TbsSkinScrollBar* vb = FMDIVScrollBar;
    if (!hb || !vb)
        return;
    // The second pass settles a bar that the first one showed or hid (the other bar's room changed);
    // a third is never needed and never runs.
    for (int pass = 0; pass < 2; ++pass) {
        if (FMDIChildMaximized || !FShowMDIScrollBars) {
            hb->SetVisible(false);
            vb->SetVisible(false);
            return;
        }
        const TRect r = GetMDIClientRect();
        // Start values far outside the screen: with no child counted, the minimum stays above 0
        // and the maximum below any width, so neither bar is asked for.
        int minLeft = 100000, minTop = 100000, maxRight = -100000, maxBottom = -100000;
        for (TCustomForm* child : MDIChildForms()) {
            if (!child->Visible() || (child->HandleAllocated() && child->Handle() == ChangeVisibleChildHanle))
                continue;
            minLeft = std::min(minLeft, child->Left());
            minTop = std::min(minTop, child->Top());
            maxRight = std::max(maxRight, child->Left() + child->Width());
            maxBottom = std::max(maxBottom, child->Top() + child->Height());
        }
        bool needH = minLeft < 0 || r.Width() < maxRight;
        bool needV = minTop < 0 || r.Height() < maxBottom;
        // One bar takes room from the other direction. In an area 800 wide, a child ending at 790
        // fits, but beside a vertical bar 17 wide only 783 are left, and the horizontal bar is
        // needed too.
        if (needV && !needH)
            needH = minLeft < 0 || r.Width() - vb->Width() < maxRight;
        else if (needH && !needV)
            needV = minTop < 0 || r.Height() - hb->Height() < maxBottom;
        bool changed = false;
        if (needH && !hb->Visible()) {
            // Placed before it is shown, so the bar does not flash up at its old position.
            hb->SetBounds(r.Left, r.Bottom - hb->Height(), r.Width(), hb->Height());
            hb->SetVisible(true);
            changed = true;
        } else if (!needH && hb->Visible()) {
            hb->SetVisible(false);
            changed = true;
        }
        if (needV && !vb->Visible()) {
            vb->SetBounds(r.Right - vb->Width(), r.Top, vb->Width(), r.Height() - (needH ? hb->Height() : 0));
            vb->SetVisible(true);
            changed = true;
        } else if (!needV && vb->Visible()) {
            vb->SetVisible(false);
            changed = true;
        }
        PlaceMDIScrollBars();
        if (hb->Visible()) {
            // The content counts as at least as wide as the view, even when the children end
            // earlier.
            maxRight = std::max(maxRight, r.Width());
            if (UpdateRange) {
                const int page = r.Width() - (vb->Visible() ? vb->Width() : 0);
                const int pos = minLeft < 0 ? -minLeft : 0;
                // The range covers the children from the leftmost edge on. In a view 800 wide,
                // with the leftmost at -50 and the rightmost ending at 900, the position is 50 and
                // the range 0 to 949, which is 950 pixels.
                hb->SetRange(0, maxRight + pos - 1, pos, page);
                // The stored position follows the new one. Otherwise the next SyncMDIHScroll would
                // take the difference for a scroll and shift the children.
                FOldHSrollBarPosition = hb->Position();
            }
            hb->SetLargeChange(hb->PageSize());
        }
        if (vb->Visible()) {
            maxBottom = std::max(maxBottom, r.Height());
            if (UpdateRange) {
                const int page = r.Height() - (hb->Visible() ? hb->Height() : 0);
                const int pos = minTop < 0 ? -minTop : 0;
                vb->SetRange(0, maxBottom + pos - 1, pos, page);
                FOldVSrollBarPosition = vb->Position();
            }
            vb->SetLargeChange(vb->PageSize());
        }
        if (!changed || (!vb->Visible() && !hb->Visible()))
            return;
    }
}

// The horizontal bar keeps the full width and is told through SetBoth that the other is there; the
// vertical one ends above it, so the two do not overlap in the corner.
void TbsSkinForm::PlaceMDIScrollBars()
{
    TbsSkinScrollBar* hb = FMDIHScrollBar;
    TbsSkinScrollBar* vb = FMDIVScrollBar;
    if (!IsMDIForm() || !hb || !vb || (!hb->Visible() && !vb->Visible()))
        return;
    const TRect r = GetMDIClientRect();
    if (hb->Visible()) {
        hb->SetBoth(vb->Visible());
        hb->SetBounds(r.Left, r.Bottom - hb->Height(), r.Width(), hb->Height());
    }
    if (vb->Visible())
        vb->SetBounds(r.Right - vb->Width(), r.Top, vb->Width(), r.Height() - (hb->Visible() ? hb->Height() : 0));
}
