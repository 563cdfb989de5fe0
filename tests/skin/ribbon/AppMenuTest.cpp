// The application menu: layout of the item column, pages, opening and closing through the button and the
// items, keys, the column's scroll bar, and menus, items and ribbons freed in their own events.
#include "RibbonTestSupport.h"

#include "bsSkinForm.h"

// Shared setup for all the suites below, which are aliases of this class: a ribbon with two tabs
// and a menu linked to it, with the events of both written to Log. Tests compare Log.Text, where
// entries are joined by "|", so they check the order of events as well as their number.
class TAppMenuFixture : public TRibbonFixture {
protected:
    void SetUp() override
    {
        TRibbonFixture::SetUp();
        AddTabs({"A", "B"});
        M = new TbsAppMenu(Form);
        M->SetParent(Form);
        M->SetSkinData(SD);
        R->SetAppMenu(M);
        // The name is copied into a std::string so that the comparisons below test the text and
        // not the pointer. The logged entries carry the sender's class too, as in
        // "OnShowMenu:TbsRibbon".
        for (const char* e : {"OnShowingMenu", "OnShowMenu", "OnHidingMenu", "OnHideMenu"}) {
            TNotifyEvent l = Logger(e);
            std::string n = e;
            if (n == "OnShowingMenu")
                M->OnShowingMenu = l;
            else if (n == "OnShowMenu")
                M->OnShowMenu = l;
            else if (n == "OnHidingMenu")
                M->OnHidingMenu = l;
            else
                M->OnHideMenu = l;
        }
        R->OnMenuClose = Logger("OnMenuClose");
        // Logged without a sender, so a plain "OnMouseUp" in an expected text comes from here.
        M->OnMouseUp = TMouseEvent::FromCallable([this](TObject*, TMouseButton, TShiftState, int, int) {
            Log.Add("OnMouseUp");
        });
    }
    // Items by kind: 'c' a command item (its OnClick logged), 'p' a page item with a new page.
    void Items(const std::string& Kinds)
    {
        // The index is taken when the item is added and becomes part of the logged name, so
        // "item1.OnClick" still means the second item created even if earlier ones are deleted
        // later. Page items log nothing.
        for (char k : Kinds) {
            TbsAppMenuItem* it = M->Items()->Add();
            const int i = it->Index();
            if (k == 'p')
                it->SetPage(M->CreatePage());
            else
                it->OnClick = Logger("item" + std::to_string(i) + ".OnClick");
        }
        // Lays the column out at once, so ItemR can be used before the menu has ever been opened.
        M->CalcItemRects();
    }
    // Returns a copy, in the menu's coordinates, so a rectangle passed to Click outlives an item
    // that is deleted by that click.
    TRect ItemR(int i) { return M->Items()->GetItem(i)->ItemRect; }
    // Presses the ribbon's button instead of showing the menu directly, so it toggles: a second
    // call while the menu lies under the button closes it.
    void Open()
    {
        Click(R->AppButton(), Rect(0, 0, R->AppButton()->Width(), R->AppButton()->Height()));
        M->Repaint();
        Pump();
    }
    // Ties a skin form to the ribbon, for the tests that need the form's part in key handling or
    // in drawing the menu's caption. Form owns the result, so callers do not free it.
    TbsSkinForm* LinkFrame()
    {
        auto* f = new TbsSkinForm(Form);
        f->SetSkinData(SD);
        f->SetSkinRibbon(R);
        return f;
    }
    // Owned by Form. A test that frees the menu itself must set this to null.
    TbsAppMenu* M = nullptr;
};

// ---- layout ----

using SkinAppMenuLayout = TAppMenuFixture;

// The number in a caption is the item's index when it was added. After item 0 of three is deleted,
// the new item gets index 2 and so the caption "TbsAppMenuItem2", which the item before it already
// has: captions are not unique keys.
TEST_F(SkinAppMenuLayout, CaptionsNumberItemsAtCreationAndAreNeverRenumbered)
{
    Items("ccc");
    EXPECT_EQ(M->Items()->GetItem(0)->Caption(), "TbsAppMenuItem0");
    M->Items()->Delete(0);
    M->Items()->Add();
    EXPECT_EQ(M->Items()->GetItem(0)->Caption(), "TbsAppMenuItem1");
    EXPECT_EQ(M->Items()->GetItem(2)->Caption(), "TbsAppMenuItem2");
}

TEST_F(SkinAppMenuLayout, TheColumnFromTheEntryBackButtonInsetsAndGaps)
{
    Probe();
    Items("ccpcp");
    M->GetSkinData();
    M->CalcItemRects();
    const int w = M->ItemWidth();
    // Command items are 24 high and inset by 8 on both sides, page items 40 high and full width. A
    // gap of 8 separates neighbours of different kinds only: item 1 follows item 0 directly at 56,
    // while item 2 starts at 80 + 8 = 88.
    EXPECT_EQ(ItemR(0), Rect(8, 32, w - 8, 56));
    EXPECT_EQ(ItemR(1), Rect(8, 56, w - 8, 80));
    EXPECT_EQ(ItemR(2), Rect(0, 88, w, 128));
    EXPECT_EQ(ItemR(3), Rect(8, 136, w - 8, 160));
    EXPECT_EQ(ItemR(4), Rect(0, 168, w, 208));
    int mn, mx, pg;
    M->GetContentHeight(mn, mx, pg);
    // 216 is the bottom of the last item, 208, plus one more gap of 8.
    EXPECT_EQ(mx, 216 + 25 + 1);
    // A first page item starts at y = 30 even below a back button.
    M->Items()->Clear();
    Items("pc");
    M->GetSkinData();
    M->CalcItemRects();
    EXPECT_EQ(ItemR(0), Rect(0, 30, w, 70));
    EXPECT_EQ(ItemR(1), Rect(8, 78, w - 8, 102));
    // Equal item rectangles: no insets, no gaps.
    Probe("same");
    M->GetSkinData();
    M->CalcItemRects();
    // Here the page item is as high as a command item, 24, and the column starts at 32 again
    // instead of 30.
    EXPECT_EQ(ItemR(0), Rect(0, 32, w, 56));
    EXPECT_EQ(ItemR(1), Rect(0, 56, w, 80));
}

// The room for a page is the menu's width less 125 and its height less 50, with a minimum of 100
// each way. Width 375 leaves 250, which cuts the default of 300; width 525 leaves 400, so 300
// fits, 50 is raised to 100 and 0 takes all 400. Height 120 would leave 70 and gives 100.
TEST_F(SkinAppMenuLayout, PagesAskForTheirDefaultWidthInTheRoomTheMenuLeaves)
{
    Items("p");
    TbsAppMenuPage* p = M->Items()->GetItem(0)->Page();
    struct {
        int MenuWidth, MenuHeight, DefaultWidth, Width, Height;
    } cases[] = {{375, 300, 300, 250, 250}, {525, 300, 300, 300, 250}, {525, 300, 50, 100, 250},
                 {525, 120, 0, 400, 100}};
    for (const auto& c : cases) {
        M->SetBounds(0, 0, c.MenuWidth, c.MenuHeight);
        p->SetDefaultWidth(c.DefaultWidth);
        p->UpDateSize();
        EXPECT_EQ(p->Width(), c.Width) << c.MenuWidth << " " << c.DefaultWidth;
        EXPECT_EQ(p->Height(), c.Height) << c.MenuHeight;
        EXPECT_EQ(p->Left(), 100);
        EXPECT_EQ(p->Top(), 25);
    }
    // The item column has the same minimum of 100.
    M->SetItemWidth(40);
    EXPECT_EQ(M->ItemWidth(), 100);
}

// ---- opening and closing ----

using SkinAppMenuOpen = TAppMenuFixture;

TEST_F(SkinAppMenuOpen, TheButtonOpensTheMenuUnderItAndASecondPressClosesIt)
{
    Items("ccp");
    Open();
    EXPECT_EQ(Log.Text, "OnShowingMenu:TbsRibbon|OnShowMenu:TbsRibbon");
    ASSERT_TRUE(M->Visible());
    // Height: the client height less the button's height plus its top.
    EXPECT_EQ(M->BoundsRect(), Rect(0, 25, Form->ClientWidth(), 25 + Form->ClientHeight() + 1 - 24));
    EXPECT_TRUE(M->Focused());
    // Shown pressed (forced down) while the menu, which has the focus, is open.
    EXPECT_TRUE(R->AppButton()->FDownState);
    EXPECT_TRUE(R->InAppHook());
    // Opening selects the first page item, here index 2, in preference to the command items before
    // it. A menu with command items only starts at index 0.
    EXPECT_EQ(M->ItemIndex(), 2);
    Log.Clear();
    // The same press now closes. The ribbon's OnMenuClose comes between the menu's two hiding
    // events, and the ribbon is the sender of all three.
    Open();
    EXPECT_FALSE(M->Visible());
    EXPECT_FALSE(R->AppButton()->FDownState);
    EXPECT_FALSE(R->AppButton()->Down());
    EXPECT_FALSE(R->InAppHook());
    EXPECT_EQ(Log.Text, "OnHidingMenu:TbsRibbon|OnMenuClose:TbsRibbon|OnHideMenu:TbsRibbon");
}

TEST_F(SkinAppMenuOpen, ACommandItemClosesTheMenuOnlyWhenReleasedOnIt)
{
    Items("ccc");
    Open();
    Log.Clear();
    // Pressed on item 1 and released on item 2: neither item is clicked and the menu stays open,
    // so only the mouse event is logged.
    H().MouseDown(mbiLeft, Mid(M, ItemR(1)));
    H().MouseMove(Mid(M, ItemR(2)));
    H().MouseUp(mbiLeft, Mid(M, ItemR(2)));
    Pump();
    EXPECT_TRUE(M->Visible());
    EXPECT_EQ(Log.Text, "OnMouseUp");
    Log.Clear();
    Click(M, ItemR(1));
    EXPECT_FALSE(M->Visible());
    // The item's OnClick runs in the middle of closing, after OnHidingMenu and before the two
    // closing events. Handlers that free the menu or the ribbon therefore do so while the close is
    // still under way.
    EXPECT_EQ(Log.Text, "OnMouseUp|OnHidingMenu:TbsRibbon|item1.OnClick:TbsRibbon|OnMenuClose:TbsRibbon|"
                        "OnHideMenu:TbsRibbon");
}

TEST_F(SkinAppMenuOpen, WithABackButtonTheMenuCoversTheClientAreaAndTheButtonClosesIt)
{
    Probe();
    Items("pc");
    Open();
    EXPECT_EQ(M->BoundsRect(), Rect(0, 0, Form->ClientWidth(), Form->ClientHeight()));
    EXPECT_FALSE(RectIsEmpty(M->BackButtonRect()));
    Move(M, M->BackButtonRect());
    EXPECT_TRUE(M->BackButtonActive());
    Click(M, M->BackButtonRect());
    EXPECT_FALSE(M->Visible());
    // The menu's page item page: a press selects and shows it, the release closes nothing.
    Open();
    Click(M, ItemR(0));
    EXPECT_TRUE(M->Visible());
    EXPECT_EQ(M->ActivePage(), M->Items()->GetItem(0)->Page());
}

TEST_F(SkinAppMenuOpen, ATabPressClosesTheMenuAndAMenuWithoutItemsOpensWithNothingSelected)
{
    // No items were added, so there is nothing to select and the index is -1. The click inside the
    // empty menu must do no harm before the tab press closes it.
    Open();
    EXPECT_TRUE(M->Visible());
    EXPECT_EQ(M->ItemIndex(), -1);
    H().Click(Scr(M, 5, 5));
    Pump();
    R->Repaint();
    Pump();
    H().Click(Mid(R, R->Tabs()->GetItem(0)->ItemRect));
    Pump();
    EXPECT_FALSE(M->Visible());
    EXPECT_EQ(R->TabIndex(), 0);
    EXPECT_TRUE(R->Focused());
}

TEST_F(SkinAppMenuOpen, EscapeClosesTheMenuOfTheActiveFormAndReachesNoControl)
{
    LinkFrame();
    Items("cc");
    Open();
    // Set after opening so that only the Escape press could reach it. Had the menu received the
    // key, the log would contain "key27".
    M->OnKeyDown = TKeyEvent::FromCallable([this](TObject*, WORD& Key, TShiftState) {
        Log.Add("key" + std::to_string(Key));
    });
    Log.Clear();
    H().Key(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(M->Visible());
    EXPECT_EQ(Log.Text, "OnHidingMenu:TbsRibbon|OnMenuClose:TbsRibbon|OnHideMenu:TbsRibbon");
}

TEST_F(SkinAppMenuOpen, WithoutAMenuTheButtonOpensItsPopupMenuAndKeysFocusTheRibbon)
{
    // Unlinking from the ribbon's side also clears the menu's own reference, and linking again
    // restores it. With no menu set, an arrow key on the button passes the focus to the ribbon;
    // with one set, Down opens the menu.
    R->SetAppMenu(nullptr);
    EXPECT_EQ(M->Ribbon(), nullptr);
    R->AppButton()->SetFocus();
    Pump();
    H().Key(VK_RIGHT);
    Pump();
    EXPECT_TRUE(R->Focused());
    R->SetAppMenu(M);
    EXPECT_EQ(M->Ribbon(), R);
    R->AppButton()->SetFocus();
    Pump();
    H().Key(VK_DOWN);
    Pump();
    EXPECT_TRUE(M->Visible());
    // Closes the menu without an item. The button has to be focused again because the menu takes
    // the focus when it opens.
    R->HideAppMenu(nullptr);
    R->AppButton()->SetFocus();
    Pump();
    H().KeyDown(VK_RETURN);
    H().KeyUp(VK_RETURN);
    Pump();
    EXPECT_TRUE(M->Visible());
}

// ---- keys ----

using SkinAppMenuKeys = TAppMenuFixture;

TEST_F(SkinAppMenuKeys, SelectionSkipsHiddenAndDisabledItemsAndEnterClosesWithTheItem)
{
    // With item 1 disabled and item 4 hidden, only 0, 2 and 3 can be selected.
    Items("ccccc");
    M->Items()->GetItem(1)->SetEnabled(false);
    M->Items()->GetItem(4)->SetVisible(false);
    Open();
    EXPECT_EQ(M->ItemIndex(), 0);
    struct {
        WORD Key;
        int Expected;
    } steps[] = {{VK_DOWN, 2}, {VK_RIGHT, 3}, {VK_DOWN, 3}, {VK_PRIOR, 0}, {VK_NEXT, 3}, {VK_UP, 2}, {VK_LEFT, 0}};
    for (const auto& s : steps) {
        H().Key(s.Key);
        Pump();
        EXPECT_EQ(M->ItemIndex(), s.Expected) << "key " << s.Key;
    }
    // Tab moves on like Down, from 0 to 2, so Enter then clicks item 2.
    H().Key(VK_TAB);
    Pump();
    EXPECT_EQ(M->ItemIndex(), 2);
    Log.Clear();
    H().Key(VK_RETURN);
    Pump();
    EXPECT_FALSE(M->Visible());
    EXPECT_EQ(Log.Text, "OnHidingMenu:TbsRibbon|item2.OnClick:TbsRibbon|OnMenuClose:TbsRibbon|OnHideMenu:TbsRibbon");
}

TEST_F(SkinAppMenuKeys, TabOnAPageItemFocusesItsFirstActiveControlElseSelectsTheNextItem)
{
    Items("ppc");
    TbsAppMenuPage* p = M->Items()->GetItem(0)->Page();
    auto* edit = new TbsSkinPanel(Form);
    edit->SetParent(p);
    edit->SetTabStop(true);
    p->SetFirstActiveControl(edit);
    Open();
    M->SetItemIndex(0);
    M->SetFocus();
    Pump();
    H().Key(VK_TAB);
    Pump();
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(M->ItemIndex(), 0);
    // This page has no first active control. Space neither closes the menu nor moves the
    // selection, and Tab falls back to selecting the next item.
    M->SetItemIndex(1);
    M->SetFocus();
    Pump();
    H().Key(VK_SPACE);
    Pump();
    EXPECT_EQ(M->ItemIndex(), 1);
    EXPECT_TRUE(M->Visible());
    H().Key(VK_TAB);
    Pump();
    EXPECT_EQ(M->ItemIndex(), 2);
    // Freeing the control must clear the page's reference, or the next Tab would use a dead
    // pointer.
    edit->Free();
    EXPECT_EQ(p->FirstActiveControl(), nullptr);
}

TEST_F(SkinAppMenuKeys, TheWheelMovesTheSelectionOnlyOverTheMenu)
{
    Items("pcc");
    Open();
    EXPECT_EQ(M->ItemIndex(), 0);
    // One wheel notch towards the user moves the selection by one item. The same notch with the
    // pointer over the page leaves it alone.
    H().Wheel(-120, Scr(M, 50, 5));
    Pump();
    EXPECT_EQ(M->ItemIndex(), 1);
    TbsAppMenuPage* p = M->Items()->GetItem(0)->Page();
    H().Wheel(-120, Scr(p, 10, 10));
    Pump();
    EXPECT_EQ(M->ItemIndex(), 1);
}

// ---- the column's scroll bar ----

using SkinAppMenuScroll = TAppMenuFixture;

TEST_F(SkinAppMenuScroll, ATallColumnGetsItsBarWhenTheItemsChangeAndKeepsItsBottomWhenTheMenuShrinks)
{
    Items("c");
    Open();
    EXPECT_EQ(M->ScrollBar(), nullptr);
    // The items are added as one batch, and the bar must exist once EndUpdate returns, without a
    // repaint or pumped messages.
    M->Items()->BeginUpdate();
    for (int i = 0; i < 40; ++i)
        M->Items()->Add();
    M->Items()->EndUpdate();
    ASSERT_NE(M->ScrollBar(), nullptr);
    EXPECT_EQ(M->ScrollBar()->Width(), 19);
    EXPECT_EQ(M->ScrollBar()->Left(), M->Width() - 19);
    M->ScrollBar()->SetPosition(M->ScrollBar()->Max());
    const int offset = M->ScrollOffsetY();
    EXPECT_GT(offset, 0);
    // Without the right and bottom anchors, the height set next is not tied to the form's lower
    // edge.
    M->SetAnchors(akLeft | akTop);
    M->SetHeight(M->Height() - 50);
    Pump();
    // At the end of its range the offset is the content height less the menu's height, so a menu
    // 50 lower needs an offset 50 larger to keep the last item at the bottom.
    EXPECT_EQ(M->ScrollOffsetY(), offset + 50);
    // The last item selected: the column stays at its end.
    M->SetItemIndex(0);
    EXPECT_EQ(M->ScrollBar()->Position(), 0);
    // 40 is the last index: one item from the start plus the 40 added.
    M->SetItemIndex(40);
    EXPECT_EQ(M->ScrollBar()->Position(), offset + 50);
    // Items removed while scrolled: hiding the bar brings the column back to its top.
    M->Items()->BeginUpdate();
    while (M->Items()->Count() > 1)
        M->Items()->Delete(1);
    M->Items()->EndUpdate();
    EXPECT_EQ(M->ScrollBar(), nullptr);
    EXPECT_EQ(M->ScrollOffsetY(), 0);
    // Only one item is left, so 7 is out of range and -1 means no selection. Both calls only have
    // to return without failing.
    M->SetItemIndex(7);
    M->SetItemIndex(-1);
}

TEST_F(SkinAppMenuScroll, TenThousandItemsPaintOnlyTheVisibleOnes)
{
    Items("c");
    Open();
    M->Items()->BeginUpdate();
    for (int i = 0; i < 10000; ++i)
        M->Items()->Add();
    M->Items()->EndUpdate();
    ASSERT_NE(M->ScrollBar(), nullptr);
    M->ScrollBar()->SetPosition(M->ScrollBar()->Max());
    M->Repaint();
    Pump();
    // Item 10000 is the last of 10001. Item rectangles include the scroll offset, so at the bar's
    // maximum the last one must end inside the menu.
    EXPECT_LE(M->Items()->GetItem(10000)->ItemRect.Bottom, M->Height());
}

// ---- freed in their own events, skin changes ----

using SkinAppMenuFaults = TAppMenuFixture;

TEST_F(SkinAppMenuFaults, ACommandItemFreeingItselfTheMenuTheRibbonOrTheForm)
{
    // The values also index the expected texts below, so both must keep the same order. TheForm
    // comes last and leaves Form null.
    enum { Self, Menu, Ribbon, TheForm };
    for (int what : {Self, Menu, Ribbon, TheForm}) {
        // A new form, ribbon and menu for each case.
        if (Form)
            Form->Free();
        Form = new TForm(Application);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 827, 480);
        Form->Show();
        R = new TbsRibbon(Form);
        R->SetParent(Form);
        M = new TbsAppMenu(Form);
        M->SetParent(Form);
        R->SetAppMenu(M);
        R->OnMenuClose = Logger("OnMenuClose");
        M->OnHideMenu = Logger("OnHideMenu");
        Items("cc");
        // Replaces the logging handler that Items installed. It clears the fixture's pointer to
        // whatever it frees, so that later code cannot use it.
        M->Items()->GetItem(1)->OnClick = TNotifyEvent::FromCallable([this, what](TObject*) {
            Log.Add("click");
            switch (what) {
            case Self: M->Items()->Delete(1); break;
            case Menu: M->Free(); M = nullptr; break;
            case Ribbon: R->Free(); R = nullptr; break;
            default: Form->Free(); Form = nullptr; break;
            }
        });
        Pump();
        Open();
        Log.Clear();
        Click(M, ItemR(1));
        // What is logged after the click depends on what survives it. A freed menu loses its
        // OnHideMenu but the ribbon still reports OnMenuClose; a freed ribbon ends the close at
        // once, so even the surviving menu's OnHideMenu is not called.
        const char* expected[] = {"click|OnMenuClose:TbsRibbon|OnHideMenu:TbsRibbon", "click|OnMenuClose:TbsRibbon",
                                  "click", "click"};
        EXPECT_EQ(Log.Text, expected[what]) << what;
        // The item count is read only in this case, since M may be null in the others.
        if (what == Self) {
            EXPECT_EQ(M->Items()->Count(), 1);
        }
        // Delivers messages still queued after the objects were freed, which must not reach them.
        Pump();
    }
}

TEST_F(SkinAppMenuFaults, TheSkinSwitchedOrFreedWhileTheMenuIsOpen)
{
    TbsSkinForm* f = LinkFrame();
    Probe();
    Items("pcc");
    Open();
    EXPECT_EQ(M->Top(), 0);
    // Plays a skin change by hand: the controls are told before the data is cleared and twice
    // afterwards, in this order.
    SD->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    SD->ClearAll();
    SD->SendSkinDataMessage(SKINMSG_CHANGE);
    SD->SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
    Pump();
    EXPECT_FALSE(f->CanDrawAppMenuCaption());
    EXPECT_EQ(f->GetAppMenuCaptionOffset(), M->ItemWidth());
    M->Repaint();
    R->Repaint();
    Pump();
    SD->Free();
    // Gives the fixture a live object again. The menu is not linked to it, so its Data must be
    // null, pointing neither to the freed skin nor to this one.
    SD = new TbsSkinData(nullptr);
    Pump();
    M->Repaint();
    R->Repaint();
    Pump();
    EXPECT_EQ(M->Data(), nullptr);
}

TEST_F(SkinAppMenuFaults, ARibbonFreedWhileItsMenuIsOpenLeavesNoFilterBehind)
{
    LinkFrame();
    Items("cc");
    Open();
    ASSERT_TRUE(R->InAppHook());
    R->Free();
    R = nullptr;
    // The ribbon was hooked into key handling while its menu was open. Its destructor must undo
    // that, or this key would be passed to a freed object.
    H().Key(VK_ESCAPE);
    Pump();
    EXPECT_EQ(M->Ribbon(), nullptr);
    // The menu alone ignores its back button and command items.
    M->SetFocus();
    H().Key(VK_RETURN);
    Pump();
    EXPECT_TRUE(M->Visible());
}

// ---- the menu pages' vertical scroller ----

using SkinAppMenuPageScroll = TAppMenuFixture;

TEST_F(SkinAppMenuPageScroll, APageScrollsOnlyWhileShownAndShowsBothButtonsForTallerChildren)
{
    Items("p");
    TbsAppMenuPage* p = M->Items()->GetItem(0)->Page();
    EXPECT_FALSE(p->CanScroll());
    p->SetCanScroll(true);
    auto* tall = new TbsSkinPanel(Form);
    tall->SetParent(p);
    tall->SetBounds(0, 0, 50, 80);
    // Called by hand since the page is hidden. The 80 high child gives it no scroll buttons,
    // neither now nor once it is open.
    p->GetScrollInfo();
    // Hidden with its menu: no scroll state.
    EXPECT_TRUE(p->FStopScroll);
    EXPECT_FALSE(p->ButtonsShown());
    Open();
    EXPECT_FALSE(p->FStopScroll);
    EXPECT_FALSE(p->ButtonsShown());
    const int ch = p->ClientHeight();
    // One pixel too tall is enough to show the buttons, which together take 24 from the client
    // height.
    tall->SetHeight(ch + 1);
    p->GetScrollInfo();
    Pump();
    EXPECT_TRUE(p->ButtonsShown());
    EXPECT_EQ(p->ClientHeight(), ch - 24);
    const TPoint o = p->ClientToScreen(TPoint{0, 0});
    // The origin is read after the buttons appeared, and the point lies 6 below the reduced client
    // area, on the lower button.
    H().Click(TPoint{o.X + 20, o.Y + p->ClientHeight() + 6});
    Pump();
    // The child is ch + 1 high in a client area of ch - 24, which leaves exactly 25 to scroll, so
    // one click reaches the end.
    EXPECT_EQ(p->Position(), 25);
    EXPECT_EQ(tall->Top(), -25);
}
