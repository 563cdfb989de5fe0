// TbsRibbon: tab selection, layout, hot tracking, mouse and keys, the application menu's opening and
// closing, and the MDI child buttons.
#include <algorithm>

#include "bsReference.h"
#include "bsSkinForm.h"
#include "bsSkinHint.h"
#include "bsSkinMenus.h"
#include "bsribbon_Internal.h"

// Runs a tabbed command bar with three collections: tabs with their pages, command buttons and MDI
// child buttons. CalcLayout gives the items their rectangles, TestActive matches the pointer
// against those rectangles, and the mouse handlers turn the match into a tab change, a popup menu
// or a click, so a layout has to come before hit testing. SetTabIndex is the one place where pages
// are swapped; keys, wheel and mouse go through it. ShowAppMenu and HideAppMenu open and close the
// application menu and keep a message filter for Escape in between. The longer handlers hold a
// TComponentGuard across events and return once the control is gone.
TbsRibbon::TbsRibbon(TComponent* AOwner) : TbsSkinControl(AOwner)
{
    // Makes the ribbon a valid parent for controls dropped on it in the form designer.
    SetControlStyle(ControlStyle() | csAcceptsControls);
    CreateAppButton();
    FMDIButtons = new TbsRibbonButtonItems(this);
    FButtons = new TbsRibbonButtonItems(this);
    FTabs = new TbsRibbonTabs(this);
    SetHeight(115);
    SetAlign(alTop);
    FSkinDataName = "officetab";
}

TbsRibbon::~TbsRibbon()
{
    // The filter's lambda captures this pointer, so it has to be removed before the object goes.
    UnHookApp();
    delete FTabs;
    // Notification skips a null list, so a removal notice that arrives between these deletes does
    // not touch a freed collection.
    FTabs = nullptr;
    delete FButtons;
    FButtons = nullptr;
    delete FMDIButtons;
    FMDIButtons = nullptr;
}

void TbsRibbon::CreateParams(TCreateParams& Params)
{
    TbsSkinControl::CreateParams(Params);
    // Without these two styles Windows does not repaint the whole window on a size change; the
    // WM_SIZE case in Dispatch invalidates instead.
    Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

bool TbsRibbon::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    // GetSkinData casts its entry statically and so relies on FIndex standing for an entry of this
    // kind.
    return dynamic_cast<TbsDataSkinTabControl*>(Entry) != nullptr;
}

void TbsRibbon::GetSkinData()
{
    TbsSkinControl::GetSkinData();
    // Both pointers are cleared before the index test, so a skin without a matching entry leaves
    // them null. The layout code reads a null FData as "no skin" and falls back to fixed sizes.
    FData = nullptr;
    FDataPicture = nullptr;
    if (FIndex == -1)
        return;
    FData = static_cast<TbsDataSkinTabControl*>(FSD->CtrlList->Items(FIndex));
    FDataPicture = FSD->ActivePicture(FData->PictureIndex);
}

void TbsRibbon::SetSkinData(TbsSkinData* Value)
{
    TbsSkinControl::SetSkinData(Value);
    // The button may be null here: Notification clears the pointer when the button is freed.
    if (FAppButton)
        FAppButton->SetSkinData(Value);
}

void TbsRibbon::ChangeSkinData()
{
    TbsSkinControl::ChangeSkinData();
    if (TbsRibbonPage* p = ActivePage()) {
        // The same numbers go back in on purpose: the call runs the page's SetBounds again now
        // that the skin has changed.
        p->SetBounds(p->Left(), p->Top(), p->Width(), p->Height());
        if (FAppButton)
            FAppButton->SetBounds(0, 1, FAppButton->Width(), FAppButton->Height());
    }
    // An open menu is placed again because its top and height depend on whether the new skin has a
    // back button.
    if (AppMenuVisible())
        ReplaceMenuGeometry();
}

void TbsRibbon::Loaded()
{
    TbsSkinControl::Loaded();
    for (int i = 0; i < FTabs->Count(); ++i)
        if (TbsRibbonPage* p = FTabs->GetItem(i)->FPage) {
            // Links between ribbon and pages are made once loading has ended, when FTabIndex and
            // the tabs' pages are known. Pages other than the selected one are hidden, so with
            // FTabIndex at -1 no page stays visible.
            p->SetRibbon(this);
            if (i != FTabIndex)
                p->Hide();
        }
    if (FAppMenu)
        FAppMenu->SetRibbon(this);
}

void TbsRibbon::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinControl::Notification(AComponent, Operation);
    // Insertions need no action; the rest drops pointers to a component that is going away, here
    // and in the application button's copies.
    if (Operation != opRemove)
        return;
    if (AComponent == FAppButtonPopupMenu) {
        FAppButtonPopupMenu = nullptr;
        if (FAppButton)
            FAppButton->SetSkinPopupMenu(nullptr);
    }
    if (AComponent == FAppButtonImageList) {
        FAppButtonImageList = nullptr;
        if (FAppButton)
            FAppButton->SetImageList(nullptr);
    }
    if (AComponent == FButtonsImageList)
        FButtonsImageList = nullptr;
    if (AComponent == FSkinHint)
        FSkinHint = nullptr;
    if (AComponent == FAppMenu) {
        FAppMenu = nullptr;
        // The filter serves an open menu, so it goes together with the menu.
        UnHookApp();
    }
    if (AComponent == FBSF)
        FBSF = nullptr;
    if (AComponent == FAppButton)
        FAppButton = nullptr;
    // An item's popup menu freed (open or not) is forgotten.
    for (TbsRibbonButtonItems* list : {FButtons, FMDIButtons})
        if (list)
            for (int i = 0; i < list->Count(); ++i)
                if (list->GetItem(i)->FPopupMenu == AComponent) {
                    list->GetItem(i)->FPopupMenu = nullptr;
                    // FPopupButton is an index into FButtons. The list is compared first so that
                    // an MDI button with the same index is not taken for the button whose menu is
                    // open.
                    if (list == FButtons && FPopupButton == i) {
                        list->GetItem(i)->Down = false;
                        FPopupButton = -1;
                        Invalidate();
                    }
                }
}

// ---- properties ----

void TbsRibbon::SetTabs(TbsRibbonTabs* Value)
{
    FTabs->Assign(Value);
    Invalidate();
}

void TbsRibbon::SetButtons(TbsRibbonButtonItems* Value)
{
    FButtons->Assign(Value);
    Invalidate();
}

TbsRibbonPage* TbsRibbon::ActivePage() const
{
    // The result is null for an index of -1, for an index past the end after tabs were removed,
    // and for a tab that has no page. Callers test it.
    return FTabIndex >= 0 && FTabIndex < FTabs->Count() ? FTabs->GetItem(FTabIndex)->FPage : nullptr;
}

int TbsRibbon::PageIndexOf(TbsRibbonPage* Page) const
{
    // A linear search; -1 means that no tab holds this page.
    for (int i = 0; i < FTabs->Count(); ++i)
        if (FTabs->GetItem(i)->FPage == Page)
            return i;
    return -1;
}

bool TbsRibbon::AnyTabVisible() const { return FirstVisibleTab(0, 1) != -1; }

int TbsRibbon::FirstVisibleTab(int From, int Step) const
{
    // From itself is tested first and Step is 1 or -1. With tabs 0 and 3 visible, a search from 2
    // with step -1 looks at 2, 1 and 0 and returns 0. A start outside the list, such as Count() -
    // 1 with no tabs, returns -1 at once.
    for (int i = From; i >= 0 && i < FTabs->Count(); i += Step)
        if (FTabs->GetItem(i)->FVisible)
            return i;
    return -1;
}

void TbsRibbon::SetTabIndex(int Value)
{
    // With nothing to select the index becomes -1 whatever Value was. FStopCheckTabIndex skips
    // this step, and the range test below then still turns away an index into an empty list.
    if ((FTabs->Count() == 0 || !AnyTabVisible()) && !FStopCheckTabIndex) {
        FTabIndex = -1;
        Invalidate();
        return;
    }
    // An index out of range is ignored, not clamped, so the current selection stays.
    if (Value < 0 || Value > FTabs->Count() - 1)
        return;
    TbsRibbonTab* tab = FTabs->GetItem(Value);
    // Selecting a hidden tab makes it visible again.
    tab->FVisible = true;
    if (Value != FTabIndex) {
        TComponentGuard self(this);
        OnChangingPage(this);
        // OnChangingPage can destroy the ribbon or remove tabs, so both are checked again. From
        // here on the tab is fetched anew from the list and the earlier pointer is left alone.
        if (!self.Alive() || Value >= FTabs->Count())
            return;
        // Read after the event, because the handler may have changed the selection itself.
        const int old = FTabIndex;
        FTabIndex = Value;
        if (TbsRibbonPage* p = FTabs->GetItem(Value)->FPage) {
            // A page created elsewhere is adopted on its first selection.
            if (p->Parent() != this)
                p->SetParent(this);
            p->Show();
            p->BringToFront();
        }
        // The old page is hidden after the new one is shown, so the page area does not go blank in
        // between. The test against Value matters when the OnChangingPage handler has already
        // moved to this tab: without it the page just shown would be hidden again.
        if (old >= 0 && old < FTabs->Count() && old != Value)
            if (TbsRibbonPage* p = FTabs->GetItem(old)->FPage)
                p->Hide();
        OnChangePage(this);
        if (!self.Alive())
            return;
    } else if (TbsRibbonPage* p = tab->FPage; p && !p->Visible())
        p->Show();
    Invalidate();
}

void TbsRibbon::SetActivePage(TbsRibbonPage* Page)
{
    // Does nothing while no tab is visible, so it cannot bring back the first tab of a ribbon
    // whose tabs are hidden; SetTabIndex has the same condition.
    if (!Page || !AnyTabVisible())
        return;
    const int i = PageIndexOf(Page);
    if (i == -1)
        return;
    FTabs->GetItem(i)->FVisible = true;
    SetTabIndex(i);
}

// The spacing, margin and caption accessors keep no state in the ribbon. The values live in the
// application button, so without a button reads give 0 or an empty string and writes are dropped.
int TbsRibbon::AppButtonSpacing() const { return FAppButton ? FAppButton->Spacing() : 0; }
void TbsRibbon::SetAppButtonSpacing(int Value)
{
    if (FAppButton)
        FAppButton->SetSpacing(Value);
}
int TbsRibbon::AppButtonMargin() const { return FAppButton ? FAppButton->Margin() : 0; }
void TbsRibbon::SetAppButtonMargin(int Value)
{
    if (FAppButton)
        FAppButton->SetMargin(Value);
}
std::string TbsRibbon::AppButtonCaption() const { return FAppButton ? FAppButton->Caption() : std::string(); }
void TbsRibbon::SetAppButtonCaption(const std::string& Value)
{
    if (FAppButton)
        FAppButton->SetCaption(Value);
}

void TbsRibbon::SetAppButtonWidth(int Value)
{
    // Widths under 35 are ignored, not raised to 35.
    if (Value == FAppButtonWidth || Value < 35)
        return;
    FAppButtonWidth = Value;
    if (FAppButton)
        FAppButton->SetWidth(Value);
    // The tabs start 3 pixels to the right of the button, as in CreateAppButton: a width of 60
    // makes CalcLayout begin at x = 63.
    FLeftOffset = Value + 3;
    Invalidate();
}

void TbsRibbon::SetAppButtonImageList(TCustomImageList* Value)
{
    // The button gets the list as well; Notification clears both pointers when the list is freed.
    SetReference(this, FAppButtonImageList, Value);
    if (FAppButton) {
        FAppButton->SetImageList(Value);
        Invalidate();
    }
}

void TbsRibbon::SetAppButtonImageIndex(int Value)
{
    // A negative index is stored as 0.
    FAppButtonImageIndex = std::max(0, Value);
    if (FAppButton) {
        FAppButton->SetImageIndex(FAppButtonImageIndex);
        FAppButton->Invalidate();
    }
}

void TbsRibbon::SetAppButtonPopupMenu(TbsSkinPopupMenu* Value)
{
    SetReference(this, FAppButtonPopupMenu, Value);
    if (FAppButton)
        FAppButton->SetSkinPopupMenu(Value);
}

void TbsRibbon::SetButtonsImageList(TCustomImageList* Value) { SetReference(this, FButtonsImageList, Value); }

void TbsRibbon::SetSkinHint(TbsSkinHint* Value) { SetReference(this, FSkinHint, Value); }

void TbsRibbon::SetAppMenu(TbsAppMenu* Value)
{
    if (FAppMenu && FAppMenu != Value) {
        FAppMenu->RemoveFreeNotification(this);
        // The old menu's link is cleared only if it still points here, since the menu may already
        // belong to another ribbon.
        if (FAppMenu->Ribbon() == this)
            FAppMenu->SetRibbon(nullptr);
        // If the old menu was open, its Escape filter must not stay behind for the new one;
        // ShowAppMenu installs it again.
        UnHookApp();
    }
    FAppMenu = Value;
    if (Value) {
        Value->FreeNotification(this);
        // A menu given in code closes by its items, keys and back button as one loaded with the form.
        Value->SetRibbon(this);
        // The menu stays hidden until ShowAppMenu gives it a parent and a place.
        Value->Hide();
    }
}

void TbsRibbon::SetTabBoldStyle(bool Value)
{
    if (Value == FTabBoldStyle)
        return;
    FTabBoldStyle = Value;
    Repaint();
}

void TbsRibbon::SetBSF(TComponent* Value) { SetReference(this, FBSF, Value); }

// ---- the application button ----

void TbsRibbon::CreateAppButton()
{
    if (FAppButton)
        FAppButton->Free();
    FAppButton = new TbsAppButton(this);
    FAppButton->SetCanFocused(true);
    // The button takes focus but is no Tab stop. From the keyboard it is reached with Left or Up
    // on the first tab, through SelectPriorTab.
    FAppButton->SetTabStop(false);
    FAppButton->Ribbon = this;
    FAppButton->SetBounds(0, 1, FAppButtonWidth, 24);
    FAppButton->SetParent(this);
    FAppButton->SetSkinDataName("officemenubutton");
    // Closing the button's own popup menu raises OnMenuClose, the same event that HideAppMenu
    // raises for the application menu.
    FAppButton->OnHideTrackMenu = TNotifyEvent(this, &TbsRibbon::AppButtonMenuClosed);
    FLeftOffset = FAppButtonWidth + 3;
}

void TbsRibbon::AppButtonMenuClosed(TObject*) { OnMenuClose(this); }

// ---- geometry ----

int TbsRibbon::GetTabHeight() const { return FData ? GetRectHeight(FData->TabRect) + 1 : 24; }

void TbsRibbon::GetPageBounds(TRect& R)
{
    // The skin entry is looked up again first, since the caller may ask before the control itself
    // has been painted with the current skin.
    GetSkinData();
    const int th = GetTabHeight();
    if (FData)
        R = Rect(FData->ClRect.Left, th + FData->ClRect.Top,
                 Width() + GetRectWidth(FData->ClRect) - GetRectWidth(FData->SkinRect),
                 Height() + GetRectHeight(FData->ClRect) - GetRectHeight(FData->SkinRect) - th);
    else
        R = Rect(1, th + 2, Width() - 2, Height() - th - 5);
    // Right and Bottom carry a width and a height here, not edges. Without a skin, a 300 by 115
    // ribbon gives left 1, top 26, width 298 and height 86, which leaves 3 pixels below the page.
    // A ribbon too small for its margins gives 0 and not a negative size.
    R.Right = std::max(0, R.Right);
    R.Bottom = std::max(0, R.Bottom);
}

int TbsRibbon::TabAtPoint(TPoint P) const
{
    for (int i = 0; i < FTabs->Count(); ++i) {
        TbsRibbonTab* t = FTabs->GetItem(i);
        // A hidden tab keeps the rectangle of an earlier layout, so visibility has to be tested
        // together with the point.
        if (t->FVisible && RectContainsPoint(t->ItemRect, P))
            return i;
    }
    return -1;
}

// Space is shared out from the right edge inward: command buttons first, then MDI buttons, and the
// tabs get what remains between FLeftOffset and FRightOffset. The order matters because each group
// starts from the FRightOffset left by the one before. The canvas is needed to measure captions in
// its current font.
void TbsRibbon::CalcLayout(TCanvas* Canvas)
{
    const int th = GetTabHeight();
    if (FButtons->Count() > 0 && FButtonsImageList) {
        const int W = FButtonsImageList->Width() + 6, H = th - 2;
        int x = Width() - 2;
        // Runs backwards so that the last button ends up at the right edge. With a width of 600
        // and 16 pixel images, W is 22 and two buttons get 576 to 598 and 554 to 576; FRightOffset
        // becomes 600 - 554 + 2 = 48.
        for (int i = FButtons->Count() - 1; i >= 0; --i) {
            TbsRibbonButtonItem* b = FButtons->GetItem(i);
            if (!b->Visible())
                continue;
            b->ItemRect = Rect(x - W, 1, x, H + 1);
            x -= W;
        }
        FRightOffset = Width() - x + 2;
    } else
        FRightOffset = 5;
    if (FMDIButtons->Count() > 0) {
        int W = 22, H = 22;
        if (FData) {
            W = GetRectWidth(FData->MDICloseRect);
            H = GetRectHeight(FData->MDICloseRect);
        }
        int x = Width() - FRightOffset;
        // Runs forwards, so button 0, the close button, is the rightmost. Continuing the example
        // without a skin, x starts at 552, three buttons of 22 end at 486, and FRightOffset
        // becomes 116.
        for (int i = 0; i < FMDIButtons->Count(); ++i) {
            FMDIButtons->GetItem(i)->ItemRect = Rect(x - W, 1, x, H + 1);
            x -= W;
        }
        FRightOffset = Width() - x + 2;
    }
    // 64 bits keep the product A * Width below from overflowing. A ribbon narrower than its
    // offsets leaves 0 for the tabs.
    const int64_t A = std::max(0, Width() - FLeftOffset - FRightOffset);
    int64_t S = 0;
    for (int i = 0; i < FTabs->Count(); ++i) {
        TbsRibbonTab* t = FTabs->GetItem(i);
        if (!t->FVisible)
            continue;
        TRect r = Rect(0, 0, 0, 0);
        const std::string cap = t->Caption();
        // DT_CALCRECT measures without drawing. An empty caption skips this and the tab gets the
        // bare 30 pixels of padding.
        if (!cap.empty())
            DrawWideText(Canvas, cap, r, DT_CALCRECT | DT_SINGLELINE);
        t->Width = r.Width() + 30;
        S += t->Width;
    }
    // When the tabs want more than there is, they shrink in proportion: with 300 pixels for widths
    // of 100, 200 and 300 they become 50, 100 and 150. The floor of 15 pixels wins over the fit,
    // so the sum can then exceed A. S is above 0 in this branch because A is at least 0, so the
    // division is defined.
    FShowDivider = S > A;
    if (FShowDivider)
        for (int i = 0; i < FTabs->Count(); ++i) {
            TbsRibbonTab* t = FTabs->GetItem(i);
            if (t->FVisible)
                t->Width = std::max<int>(15, int(A * t->Width / S));
        }
    // The same value as GetTabHeight gives, with or without a skin.
    const int bottom = FData ? 1 + GetRectHeight(FData->TabRect) : 24;
    int x = FLeftOffset;
    for (int i = 0; i < FTabs->Count(); ++i) {
        TbsRibbonTab* t = FTabs->GetItem(i);
        if (!t->FVisible)
            continue;
        t->ItemRect = Rect(x, 1, x + t->Width, bottom);
        x += t->Width;
    }
}

// ---- hot tracking and mouse ----

void TbsRibbon::TestActive(int X, int Y)
{
    if (FTabs->Count() == 0)
        return;
    const TPoint p{X, Y};
    // Both the old and the new index are kept so that a repaint is asked for only on a change, not
    // on every mouse move.
    FOldTabActive = FTabActive;
    FTabActive = TabAtPoint(p);
    if (FTabActive != FOldTabActive) {
        // The old index may lie past the end if tabs were removed since the last move.
        if (FOldTabActive >= 0 && FOldTabActive < FTabs->Count())
            FTabs->GetItem(FOldTabActive)->Active = false;
        if (FTabActive != -1)
            FTabs->GetItem(FTabActive)->Active = true;
        Invalidate();
    }
    if (FMDIButtons->Count() > 0) {
        FMDIOldActiveButton = FMDIActiveButton;
        FMDIActiveButton = -1;
        for (int i = 0; i < FMDIButtons->Count(); ++i)
            if (RectContainsPoint(FMDIButtons->GetItem(i)->ItemRect, p)) {
                FMDIActiveButton = i;
                break;
            }
        // Comparing the index alone is not enough: MouseDown and MouseUp also clear Active flags
        // directly, so a flag can differ while the index is the same.
        bool changed = FMDIActiveButton != FMDIOldActiveButton;
        for (int i = 0; i < FMDIButtons->Count(); ++i) {
            TbsRibbonButtonItem* b = FMDIButtons->GetItem(i);
            const bool a = i == FMDIActiveButton;
            changed = changed || b->Active != a;
            b->Active = a;
        }
        if (changed)
            Invalidate();
    }
    if (FButtons->Count() > 0) {
        FOldActiveButton = FActiveButton;
        FActiveButton = -1;
        for (int i = 0; i < FButtons->Count(); ++i) {
            TbsRibbonButtonItem* b = FButtons->GetItem(i);
            // Disabled and hidden buttons cannot become active, and MouseDown presses the active
            // button, so this test also keeps them from being clicked.
            if (b->Enabled() && b->Visible() && RectContainsPoint(b->ItemRect, p)) {
                FActiveButton = i;
                break;
            }
        }
        bool flagChanged = false;
        for (int i = 0; i < FButtons->Count(); ++i) {
            TbsRibbonButtonItem* b = FButtons->GetItem(i);
            const bool a = i == FActiveButton;
            flagChanged = flagChanged || b->Active != a;
            b->Active = a;
        }
        if (flagChanged || FActiveButton != FOldActiveButton)
            Invalidate();
        // The hint is shown on entering a button, not while moving inside it, and only if the
        // button has a text.
        if (FActiveButton != FOldActiveButton && FActiveButton != -1 && FSkinHint && FButtonsShowHint &&
            !FButtons->GetItem(FActiveButton)->Hint().empty())
            FSkinHint->ActivateHint2(FButtons->GetItem(FActiveButton)->Hint());
        // Hides the hint when the pointer goes from a button to a place without one.
        if (flagChanged && FButtonsShowHint && FActiveButton == -1 && FSkinHint)
            FSkinHint->HideHint();
    }
}

void TbsRibbon::MouseMove(TShiftState Shift, int X, int Y)
{
    TbsSkinControl::MouseMove(Shift, X, Y);
    TestActive(X, Y);
}

void TbsRibbon::CMMouseLeave(TMessage& Message)
{
    TbsSkinControl::CMMouseLeave(Message);
    // The layout rectangles start at y = 1, so this point lies in none of them and the hot tab and
    // buttons are reset.
    TestActive(-1, -1);
}

void TbsRibbon::PopupButtonMenu(int Index)
{
    TbsRibbonButtonItem* b = FButtons->GetItem(Index);
    if (!b->FPopupMenu)
        return;
    // The item rectangle is in client coordinates and the menu wants screen coordinates. The extra
    // pixel of height puts a gap between button and menu.
    const TPoint p = ClientToScreen(TPoint{b->ItemRect.Left, b->ItemRect.Top});
    const TRect r = Rect(p.X, p.Y, p.X + GetRectWidth(b->ItemRect), p.Y + GetRectHeight(b->ItemRect) + 1);
    b->FPopupMenu->PopupFromRect2(this, r, false);
}

void TbsRibbon::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TbsSkinControl::MouseDown(Button, Shift, X, Y);
    if (!self.Alive())
        return;
    // A press of another mouse button also forgets an unfinished capture.
    FMouseCaptureMDIButton = -1;
    FMouseCaptureButton = -1;
    if (Button != mbLeft)
        return;
    // A press may come without a mouse move before it, so the active items are found again for
    // this point.
    TestActive(X, Y);
    if (FTabActive != -1) {
        // Clicking a tab, even the current one, closes an open application menu first.
        if (AppMenuVisible()) {
            HideAppMenu(nullptr);
            if (!self.Alive())
                return;
        }
        // FTabActive is tested again because HideAppMenu runs events and pending messages, which
        // can change it.
        if (FTabActive != -1 && FTabActive != FTabIndex) {
            SetTabIndex(FTabActive);
            if (!self.Alive())
                return;
        }
        // With the focus on the ribbon, arrow keys and wheel change the tabs.
        if (!Focused() && CanFocus())
            SetFocus();
    }
    if (FMDIActiveButton != -1 && FMDIActiveButton < FMDIButtons->Count()) {
        // Remembered so that MouseUp can raise this button again if the pointer has left it by
        // then.
        FMouseCaptureMDIButton = FMDIActiveButton;
        for (int i = 0; i < FMDIButtons->Count(); ++i) {
            TbsRibbonButtonItem* b = FMDIButtons->GetItem(i);
            b->Down = i == FMDIActiveButton;
            if (i != FMDIActiveButton)
                b->Active = false;
        }
        Invalidate();
    }
    if (FActiveButton != -1 && FActiveButton < FButtons->Count()) {
        FMouseCaptureButton = FActiveButton;
        for (int i = 0; i < FButtons->Count(); ++i) {
            TbsRibbonButtonItem* b = FButtons->GetItem(i);
            b->Down = i == FActiveButton;
            if (i != FActiveButton)
                b->Active = false;
        }
        Invalidate();
        if (FButtonsShowHint && FSkinHint)
            FSkinHint->HideHint();
        if (FButtons->GetItem(FActiveButton)->FPopupMenu) {
            // Set before the menu opens, because the SKINMSG_MENU_CLOSED case in Dispatch uses it
            // to find the button to raise. MouseUp also reads it to leave the button down while
            // its menu is open.
            FPopupButton = FActiveButton;
            PopupButtonMenu(FActiveButton);
            return;
        }
    }
    if (FButtonsShowHint && FSkinHint)
        FSkinHint->HideHint();
}

void TbsRibbon::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TbsSkinControl::MouseUp(Button, Shift, X, Y);
    if (!self.Alive() || Button != mbLeft)
        return;
    TestActive(X, Y);
    if (FMDIActiveButton != -1 && FMDIActiveButton < FMDIButtons->Count()) {
        TbsRibbonButtonItem* b = FMDIButtons->GetItem(FMDIActiveButton);
        // Down is still set only if the press began on this button, so a press on one button and a
        // release on another is not a click.
        const bool w = b->Down;
        for (int i = 0; i < FMDIButtons->Count(); ++i)
            FMDIButtons->GetItem(i)->Down = false;
        Invalidate();
        if (w && b->OnClick.Assigned()) {
            // The handler runs from a copy because it may free the button: restoring the child can
            // lead to MDIChildRestore, which clears the collection.
            const TNotifyEvent click = b->OnClick;
            click(this);
            if (!self.Alive())
                return;
        }
    } else if (FMouseCaptureMDIButton >= 0 && FMouseCaptureMDIButton < FMDIButtons->Count()) {
        // The release came outside the MDI buttons, so the captured one is raised without a click.
        FMDIButtons->GetItem(FMouseCaptureMDIButton)->Down = false;
        FMDIButtons->GetItem(FMouseCaptureMDIButton)->Active = false;
    }
    // Indexes are checked against the list once more, since the click above may have changed it.
    if (FActiveButton != -1 && FActiveButton < FButtons->Count()) {
        TbsRibbonButtonItem* b = FButtons->GetItem(FActiveButton);
        const bool w = b->Down;
        for (int i = 0; i < FButtons->Count(); ++i)
            if (i != FPopupButton)
                FButtons->GetItem(i)->Down = false;
        Invalidate();
        // The button whose popup menu is open gets no OnClick; its press was used up by the menu.
        if (w && FActiveButton != FPopupButton && b->OnClick.Assigned()) {
            // The click may free the item or clear the collection.
            FMouseCaptureMDIButton = FMouseCaptureButton = -1;
            const TNotifyEvent click = b->OnClick;
            click(this);
            return;
        }
    } else if (FMouseCaptureButton >= 0 && FMouseCaptureButton < FButtons->Count()) {
        FButtons->GetItem(FMouseCaptureButton)->Down = false;
        FButtons->GetItem(FMouseCaptureButton)->Active = false;
        Invalidate();
    }
    FMouseCaptureMDIButton = FMouseCaptureButton = -1;
}

// ---- keys ----

void TbsRibbon::SelectNextTab()
{
    // Stops at the last tab instead of going round, and does nothing without a selection.
    if (FTabIndex == -1 || FTabIndex >= FTabs->Count() - 1)
        return;
    const int j = FirstVisibleTab(FTabIndex + 1, 1);
    if (j != -1)
        SetTabIndex(j);
}

void TbsRibbon::SelectPriorTab(bool CanFocusButton)
{
    // From the first tab the arrow keys go on to the application button. The wheel passes false,
    // so turning it does not move the focus.
    if (FTabIndex == 0 && CanFocusButton) {
        if (FAppButton && FAppButton->CanFocus())
            FAppButton->SetFocus();
        return;
    }
    if (FTabIndex <= 0)
        return;
    const int j = FirstVisibleTab(FTabIndex - 1, -1);
    if (j != -1)
        SetTabIndex(j);
}

void TbsRibbon::KeyDown(WORD& Key, TShiftState Shift)
{
    TComponentGuard self(this);
    TbsSkinControl::KeyDown(Key, Shift);
    if (!self.Alive())
        return;
    switch (Key) {
    // Page Down goes to the last visible tab and Page Up to the first, not one step at a time.
    // With no visible tab j is -1 and the selection stays.
    case VK_NEXT:
        if (const int j = FirstVisibleTab(FTabs->Count() - 1, -1); j != -1)
            SetTabIndex(j);
        break;
    case VK_PRIOR:
        if (const int j = FirstVisibleTab(0, 1); j != -1)
            SetTabIndex(j);
        break;
    case VK_LEFT:
    case VK_UP: SelectPriorTab(true); break;
    case VK_RIGHT:
    case VK_DOWN: SelectNextTab(); break;
    default: break;
    }
}

void TbsRibbon::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TbsSkinControl::Dispatch(Message);
        Invalidate();
        return;
    // Without this answer the form's dialog navigation would take the arrow keys and KeyDown would
    // not see them.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_MOUSEWHEEL: {
        TComponentGuard self(this);
        TbsSkinControl::Dispatch(Message);
        // The base class handles the wheel first and may run an event that frees the ribbon. Tabs
        // change only while the ribbon has the focus.
        if (!self.Alive() || !Focused())
            return;
        // The wheel distance is the signed high word. A high word of 0xFF88 is -120 as a SHORT,
        // which moves to the next tab; without the cast it would read as positive.
        if (SHORT(HIWORD(Message.WParam)) < 0)
            SelectNextTab();
        else
            SelectPriorTab(false);
        return;
    }
    case WM_SIZE:
        TbsSkinControl::Dispatch(Message);
        Invalidate();
        return;
    case SKINMSG_MENU_CLOSED:
        // Raises the button that opened the menu. The index may be -1 already, for instance when
        // Notification reset it because the menu was freed.
        if (FPopupButton >= 0 && FPopupButton < FButtons->Count()) {
            FButtons->GetItem(FPopupButton)->Down = false;
            FPopupButton = -1;
            Repaint();
        }
        return;
    default: TbsSkinControl::Dispatch(Message);
    }
}

// ---- the application menu ----

bool TbsRibbon::AppMenuVisible() const { return FAppMenu && FAppMenu->Visible(); }

void TbsRibbon::HookApp()
{
    // FInAppHook keeps a second call from installing a second filter and losing the first token.
    if (FInAppHook || !Application)
        return;
    FHookToken = Application->AddMessageFilter([this](TMsg& Msg, bool& Handled) {
        // Escape is taken only while the menu is visible and the skinned form in FBSF is active,
        // so it still works normally in other windows of the application.
        if (Msg.message == WM_KEYDOWN && Msg.wParam == VK_ESCAPE && AppMenuVisible() && FBSF)
            if (auto* f = dynamic_cast<TbsSkinForm*>(FBSF); f && f->GetFormActive()) {
                HideAppMenu(nullptr);
                // The message is emptied as well as marked handled, so the focused control does
                // not get the same Escape.
                Msg.message = 0;
                Handled = true;
            }
        return fcStop;
    });
    FInAppHook = true;
}

void TbsRibbon::UnHookApp()
{
    if (!FInAppHook)
        return;
    // HideAppMenu calls this from inside the filter's own callback, so the removal can happen
    // while the filter is running. Clearing the flag first makes a nested call return at once.
    FInAppHook = false;
    if (Application)
        Application->RemoveMessageFilter(FHookToken);
    FHookToken = 0;
}

void TbsRibbon::ReplaceMenuGeometry()
{
    TCustomForm* F = GetParentForm();
    if (!FAppMenu || !F || !FAppButton)
        return;
    // The menu's top is the bottom edge of the application button in form coordinates: with the
    // ribbon at 0, the button at 1 and a height of 24, T is 25.
    int T = FAppButton->Top() + Top() + FAppButton->Height();
    int H = F->ClientHeight() + FAppButton->Top() - Top() - FAppButton->Height();
    // The entries are looked up again: the menu's last lookup may predate a skin change.
    GetSkinData();
    FAppMenu->GetSkinData();
    // A skin with a back button has its own way out of the menu, so the menu then covers the whole
    // client area, ribbon included.
    if (FData && FAppMenu->Data() && !RectIsEmpty(FAppMenu->Data()->BackButtonRect)) {
        T = 0;
        H = F->ClientHeight();
    }
    FAppMenu->SetBounds(0, T, F->ClientWidth(), std::max(0, H));
    // Anchored on four sides, the open menu follows the form's size. HideAppMenu takes the anchors
    // off again.
    FAppMenu->SetAnchors(akLeft | akTop | akRight | akBottom);
}

void TbsRibbon::ShowAppMenu()
{
    if (!FAppMenu)
        return;
    TComponentGuard self(this);
    TComponentGuard menu(FAppMenu);
    FAppMenu->OnShowingMenu(this);
    // OnShowingMenu may free the ribbon or the menu, or assign another menu, before anything is
    // shown.
    if (!self.Alive() || !menu.Alive() || !FAppMenu)
        return;
    HookApp();
    TCustomForm* F = GetParentForm();
    // The menu becomes a child of the form, since as a child of the ribbon it would be clipped to
    // the ribbon's own area.
    if (F && FAppMenu->Parent() != F)
        FAppMenu->SetParent(F);
    ReplaceMenuGeometry();
    // Picks the item to mark: the first if no page is active, else the one that holds the active
    // page, or -1 if no item does or there are no items.
    int index = 0;
    if (TbsAppMenuPage* ap = FAppMenu->ActivePage()) {
        index = -1;
        for (int i = 0; i < FAppMenu->Items()->Count(); ++i)
            if (FAppMenu->Items()->GetItem(i)->FPage == ap) {
                index = i;
                break;
            }
    }
    if (FAppMenu->Items()->Count() == 0)
        index = -1;
    FAppMenu->SetItemIndex(index);
    FAppMenu->Show();
    FAppMenu->BringToFront();
    if (FAppMenu->CanFocus())
        FAppMenu->SetFocus();
    // The item chosen above may not be selectable; the selection then moves on to another.
    const int i = FAppMenu->ItemIndex();
    if (i >= 0 && i < FAppMenu->Items()->Count() && !FAppMenu->Selectable(i))
        FAppMenu->FindNextItem();
    if (TbsAppMenuPage* ap = FAppMenu->ActivePage()) {
        ap->FStopScroll = false;
        // Unchanged numbers again: SetBounds recalculates the page's scrolling now that the menu
        // is visible and has its size.
        ap->SetBounds(ap->Left(), ap->Top(), ap->Width(), ap->Height());
        if (ap->CanScroll())
            ap->GetScrollInfo();
    }
    Invalidate();
    if (auto* f = dynamic_cast<TbsSkinForm*>(FBSF))
        f->UpDateFormNC();
    // Focus changes and the frame update can run other code, so the pointers are tested once more
    // before the last event.
    if (!self.Alive() || !menu.Alive() || !FAppMenu)
        return;
    FAppMenu->OnShowMenu(this);
}

// Item is the entry that was chosen, or null if the menu closes without a choice. The events run
// in a fixed order: OnHidingMenu, the item's OnClick after the menu is hidden, OnMenuClose, then
// OnHideMenu. After each the guards decide whether to go on.
void TbsRibbon::HideAppMenu(TbsAppMenuItem* Item)
{
    TComponentGuard self(this);
    UnHookApp();
    // A local copy, because a handler may assign another menu to FAppMenu while this one is still
    // closing.
    TbsAppMenu* m = FAppMenu;
    if (!m)
        return;
    TComponentGuard menu(m);
    // The item is found again by its ID after each event: an event may free it.
    const int itemId = Item ? Item->ID() : -1;
    auto findItem = [&]() -> TbsAppMenuItem* {
        if (itemId == -1 || !menu.Alive())
            return nullptr;
        return static_cast<TbsAppMenuItem*>(m->Items()->FindItemID(itemId));
    };
    m->OnHidingMenu(this);
    if (!self.Alive() || !menu.Alive())
        return;
    // Without anchors the hidden menu is not stretched with the form; ShowAppMenu sets bounds and
    // anchors anew.
    m->SetAnchors(0);
    m->Hide();
    Invalidate();
    if (FAppButton)
        FAppButton->ReleaseMenu();
    // Pending paint messages run here, so the menu has left the screen before the item's handler
    // starts. Other messages run too, which is why the guard is tested next.
    if (Application)
        Application->ProcessMessages();
    if (!self.Alive())
        return;
    if (TbsAppMenuItem* it = findItem(); it && it->OnClick.Assigned()) {
        // A copy: the handler may free the item and its event with it.
        const TNotifyEvent click = it->OnClick;
        click(this);
        if (!self.Alive())
            return;
    }
    OnMenuClose(this);
    if (!self.Alive())
        return;
    if (auto* f = dynamic_cast<TbsSkinForm*>(FBSF)) {
        TComponentGuard frame(f);
        f->UpDateFormNC();
        if (!self.Alive() || !frame.Alive())
            return;
    }
    // Raised only if this menu still exists and is still the ribbon's menu.
    if (menu.Alive() && FAppMenu == m)
        m->OnHideMenu(this);
}

// ---- MDI child buttons ----

void TbsRibbon::AddMDIButtons()
{
    // A second maximized child finds the buttons in place and adds none.
    if (FMDIButtons->Count() > 0)
        return;
    // The order sets both the Code, 1 to 3, and the place: CalcLayout goes from right to left, so
    // close is outermost, then restore, then minimize.
    const TNotifyEvent handlers[3] = {TNotifyEvent(this, &TbsRibbon::MDICloseClick),
                                      TNotifyEvent(this, &TbsRibbon::MDIRestoreClick),
                                      TNotifyEvent(this, &TbsRibbon::MDIMinimizeClick)};
    for (int i = 0; i < 3; ++i) {
        TbsRibbonButtonItem* b = FMDIButtons->Add();
        b->Code = i + 1;
        b->OnClick = handlers[i];
    }
    Invalidate();
}

void TbsRibbon::ClearMDIButtons()
{
    FMDIButtons->Clear();
    // These indexes pointed into the list just cleared.
    FMDIActiveButton = FMDIOldActiveButton = FMouseCaptureMDIButton = -1;
    Invalidate();
}

void TbsRibbon::MDIChildMaximize() { AddMDIButtons(); }

void TbsRibbon::MDIChildRestore()
{
    // The buttons stay as long as another child is still maximized.
    if (!GetMaximizedMDIChildSkinForm() && FMDIButtons->Count() > 0)
        ClearMDIButtons();
}

void TbsRibbon::MDICloseClick(TObject*)
{
    // The three click handlers look up the maximized child at the moment of the click, so they act
    // on the current one and do nothing if there is none.
    if (TbsSkinForm* f = GetMaximizedMDIChildSkinForm())
        if (f->FForm)
            f->FForm->Close();
}

void TbsRibbon::MDIRestoreClick(TObject*)
{
    if (TbsSkinForm* f = GetMaximizedMDIChildSkinForm())
        f->SetWindowState(wsNormal);
}

void TbsRibbon::MDIMinimizeClick(TObject*)
{
    if (TbsSkinForm* f = GetMaximizedMDIChildSkinForm())
        f->SetWindowState(wsMinimized);
}
