// The image button items at the right end of the tab row: layout, clicks, popups, hints, items freed in
// their own click; and the MDI child buttons.
#include "RibbonTestSupport.h"

#include "bsSkinForm.h"
#include "bsSkinHint.h"
#include "bsSkinMenus.h"

// Exercises the image items at the ribbon's right end with simulated mouse input. SetUp adds one
// tab and three items whose click handlers write their number and sender to Log, which the tests
// compare as text. Item rectangles are read after a repaint, because that is when a changed layout
// shows up in ItemRect. The later tests attach a popup menu, a hint or the MDI buttons to the same
// row and free some of them while the ribbon still refers to them.
class SkinRibbonItems : public TRibbonFixture {
protected:
    void SetUp() override
    {
        TRibbonFixture::SetUp();
        AddTabs({"A"});
        R->SetButtonsImageList(ItemImages(3));
        for (int i = 0; i < 3; ++i) {
            TbsRibbonButtonItem* b = R->Buttons()->Add();
            b->SetImageIndex(i);
            // i is captured by value, so each handler keeps its own number. The sender is expected
            // to be the ribbon, not the item.
            b->OnClick = TNotifyEvent::FromCallable([this, i](TObject* Sender) {
                Log.Add("click" + std::to_string(i) + ":" + (Sender == R ? "ribbon" : "other"));
            });
        }
        R->Repaint();
        Pump();
    }
    TRect Item(int i) { return R->Buttons()->GetItem(i)->ItemRect; }
};

TEST_F(SkinRibbonItems, ItemsAreLaidOutFromTheRightAndSkipHiddenOnes)
{
    // 16-pixel images: 22 wide, the row's height less 2.
    EXPECT_EQ(Item(2), Rect(827 - 2 - 22, 1, 827 - 2, 23));
    // The items touch each other: item 2 spans 803 to 825 and item 1 spans 781 to 803.
    EXPECT_EQ(Item(1), Rect(827 - 2 - 44, 1, 827 - 2 - 22, 23));
    // Three items of 22 make 66; with the two margins of 2 the offset is 70.
    EXPECT_EQ(R->RightOffset(), 66 + 2 + 2);
    R->Buttons()->GetItem(2)->SetVisible(false);
    R->Repaint();
    Pump();
    EXPECT_EQ(Item(1), Rect(827 - 2 - 22, 1, 827 - 2, 23));
}

TEST_F(SkinRibbonItems, AClickCountsOnlyForAPressAndReleaseOnOneItem)
{
    Click(R, Item(1));
    EXPECT_EQ(Log.Text, "click1:ribbon");
    Log.Clear();
    // Pressed on item 1 but released on item 0, so neither may report a click, and item 1 must not
    // stay down.
    H().MouseDown(mbiLeft, Mid(R, Item(1)));
    H().MouseMove(Mid(R, Item(0)));
    H().MouseUp(mbiLeft, Mid(R, Item(0)));
    Pump();
    EXPECT_EQ(Log.Text, "");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(R->Buttons()->GetItem(i)->Down);
    // Disabled and hidden items are not hot and not clicked.
    R->Buttons()->GetItem(0)->SetEnabled(false);
    Click(R, Item(0));
    EXPECT_EQ(Log.Text, "");
    EXPECT_FALSE(R->Buttons()->GetItem(0)->Active);
}

TEST_F(SkinRibbonItems, AnItemFreeingItselfOrClearingTheItemsInItsClick)
{
    // The handler destroys the item whose click is still being processed, so the ribbon must not
    // touch that item after the handler returns.
    R->Buttons()->GetItem(1)->OnClick = TNotifyEvent::FromCallable([this](TObject*) { R->Buttons()->Delete(1); });
    Click(R, Item(1));
    EXPECT_EQ(R->Buttons()->Count(), 2);
    R->Buttons()->GetItem(0)->OnClick = TNotifyEvent::FromCallable([this](TObject*) { R->Buttons()->Clear(); });
    Click(R, Item(0));
    EXPECT_EQ(R->Buttons()->Count(), 0);
    // Moves over the place where the items were; a remembered hot index would now point outside
    // the empty collection.
    H().MouseMove(Scr(R, 800, 10));
    Pump();
}

TEST_F(SkinRibbonItems, APopupItemStaysDownUntilTheMenuClosesAndAFreedMenuIsForgotten)
{
    auto* frame = new TbsSkinForm(Form);
    frame->SetSkinData(SD);
    auto* menu = new TbsSkinPopupMenu(Form);
    auto* mi = new TMenuItem(menu);
    mi->SetCaption("One");
    menu->Items()->Add(mi);
    R->Buttons()->GetItem(1)->SetPopupMenu(menu);
    Click(R, Item(1));
    // The item opens its menu instead of calling OnClick.
    EXPECT_EQ(Log.Text, "");
    EXPECT_EQ(R->PopupButton(), 1);
    EXPECT_TRUE(R->Buttons()->GetItem(1)->Down);
    // The ribbon learns of the closing from this message, which the test sends itself.
    SendMessage(R->Handle(), SKINMSG_MENU_CLOSED, 0, 0);
    EXPECT_EQ(R->PopupButton(), -1);
    EXPECT_FALSE(R->Buttons()->GetItem(1)->Down);
    Click(R, Item(1));
    EXPECT_EQ(R->PopupButton(), 1);
    // Freed while the item is still down, so both the item's menu reference and the popup index
    // have to be reset.
    menu->Free();
    Pump();
    EXPECT_EQ(R->Buttons()->GetItem(1)->PopupMenu(), nullptr);
    EXPECT_EQ(R->PopupButton(), -1);
    R->Repaint();
    Pump();
}

TEST_F(SkinRibbonItems, HintsShowOnEnteringAnItemWithAHintAndHideOffTheItemsAndOnAPress)
{
    auto* hint = new TbsSkinHint(Form);
    R->SetSkinHint(hint);
    R->Buttons()->GetItem(0)->SetHint("first");
    Move(R, Item(0));
    EXPECT_FALSE(hint->TimerPending());
    R->SetButtonsShowHint(true);
    // The mouse is already on item 0, so it has to leave first for the next move to count as
    // entering.
    Move(R, Item(1));
    Move(R, Item(0));
    EXPECT_TRUE(hint->TimerPending());
    EXPECT_EQ(hint->PendingText(), "first");
    H().MouseMove(Scr(R, 300, 60));
    Pump();
    EXPECT_FALSE(hint->TimerPending());
    Move(R, Item(0));
    EXPECT_TRUE(hint->TimerPending());
    H().MouseDown(mbiLeft, Mid(R, Item(0)));
    Pump();
    EXPECT_FALSE(hint->TimerPending());
    H().MouseUp(mbiLeft, Mid(R, Item(0)));
    hint->Free();
    Pump();
    EXPECT_EQ(R->SkinHint(), nullptr);
    // Enters an item after the hint object is gone; a kept pointer would be used here.
    Move(R, Item(1));
}

TEST_F(SkinRibbonItems, MDIButtonsCloseRightmostLeftOfTheItemsAndGoneOnRestore)
{
    R->MDIChildMaximize();
    // The second call must not add another set: three buttons, not six.
    R->MDIChildMaximize();
    ASSERT_EQ(R->MDIButtons()->Count(), 3);
    R->Repaint();
    Pump();
    const TRect close = R->MDIButtons()->GetItem(0)->ItemRect;
    EXPECT_EQ(R->MDIButtons()->GetItem(0)->Code, 1);
    // Item 0 starts at 759, so the close button spans 735 to 757.
    EXPECT_EQ(close, Rect(Item(0).Left - 2 - 22, 1, Item(0).Left - 2, 23));
    // Button 2 ends at 713, which leaves 22 pixels for button 1 between it and the close button.
    EXPECT_EQ(R->MDIButtons()->GetItem(2)->ItemRect.Right, close.Left - 22);
    // No maximized child: the handlers do nothing.
    Click(R, close);
    EXPECT_EQ(R->MDIButtons()->Count(), 3);
    R->MDIChildRestore();
    EXPECT_EQ(R->MDIButtons()->Count(), 0);
}
