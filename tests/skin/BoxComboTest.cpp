// The skinned combo box: the order of its events for code, keys, type-ahead, wheel and mouse, the drop-down's
// placement and tracking, its behaviour when handlers change or free it, and its closed face.
#include "BoxCtlTestSupport.h"

namespace {

// Drives a skinned combo box through simulated keys, mouse, wheel and clock, and checks its state
// together with the order of its events. Handlers append their names to a shared log, and TakeLog
// returns them joined by "|" and empties the log, so a test drains it before the step it wants to
// measure. Selecting an item runs OnChange, OnClick, Change in that order, with OnChange left out
// when the shown text stays the same. While the list is open, hovering and dragging move only the
// list's own row; accepting it raises the selection events before OnCloseUp, and cancelling raises
// OnCloseUp alone.
class SkinCombo : public TBoxFixture {};

// ---- selection by code ----

TEST_F(SkinCombo, ItemIndexFiresOnChangeOnlyWhenTheShownTextChanges)
{
    // MakeCombo without a count gives six items, Alpha to Foxtrot, so 5 is the last valid index
    // and 6 is the first one out of range.
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    struct {
        int Index;
        const char* Log;
        int After;
        const char* Text;
    } cases[] = {
        {2, "OnChange|OnClick|Change", 2, "Charlie"},
        {2, "OnClick|Change", 2, "Charlie"},
        {-1, "OnClick|Change", -1, "Charlie"},
        {99, "OnClick|Change", -1, "Charlie"},
        {4, "OnChange|OnClick|Change", 4, "Echo"},
        {-5, "OnClick|Change", -1, "Echo"},
        {6, "OnClick|Change", -1, "Echo"},
        {INT_MAX, "OnClick|Change", -1, "Echo"},
    };
    TakeLog();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Index);
        c->SetItemIndex(k.Index);
        EXPECT_EQ(TakeLog(), k.Log);
        EXPECT_EQ(c->ItemIndex(), k.After);
        EXPECT_EQ(c->Text(), k.Text);
    }
}

// The comparison is between texts, not indexes. Going from 2 to 6 moves between two items that
// both read "Charlie", so OnChange stays silent; 7 reads "charlie" and counts as a change.
TEST_F(SkinCombo, ItemTextEqualToTheShownTextIsNoChangeAndCaseCounts)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    c->Items()->Add("Charlie");
    c->Items()->Add("charlie");
    c->SetItemIndex(2);
    TakeLog();
    c->SetItemIndex(6);
    EXPECT_EQ(TakeLog(), "OnClick|Change");
    c->SetItemIndex(7);
    EXPECT_EQ(TakeLog(), "OnChange|OnClick|Change");
}

TEST_F(SkinCombo, ClearingTheItemsKeepsTheTextAndForgetsTheIndex)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    c->SetItemIndex(3);
    TakeLog();
    c->Items()->Clear();
    EXPECT_EQ(c->ItemIndex(), -1);
    EXPECT_EQ(c->Text(), "Delta");
    EXPECT_EQ(TakeLog(), "");
    // Refilling to the same count shows that the old index 3 is not revived once the list is long
    // enough again.
    for (int i = 0; i < 6; ++i)
        c->Items()->Add("x" + std::to_string(i));
    EXPECT_EQ(c->ItemIndex(), -1);
    EXPECT_EQ(c->Text(), "Delta");
}

// During loading OnClick and Change are held back, while OnChange still follows the text.
// Selecting 3 a second time therefore logs nothing inside the scope, but gives "OnClick|Change"
// once loading has ended.
TEST_F(SkinCombo, WhileLoadingOnlyOnChangeFires)
{
    auto* form = new TForm(Application);
    TLoggingCombo* c = nullptr;
    {
        TLoadingScope scope(form);
        c = new TLoggingCombo(form);
        c->SetParent(form);
        c->Log = &Log;
        Watch(c);
        FillCombo(c, 6);
        c->SetItemIndex(3);
        EXPECT_EQ(TakeLog(), "OnChange");
        c->SetItemIndex(3);
        EXPECT_EQ(TakeLog(), "");
        scope.End();
    }
    c->SetItemIndex(3);
    EXPECT_EQ(TakeLog(), "OnClick|Change");
    // This form belongs to Application rather than to the fixture's form, so the test frees it,
    // and the combo it owns goes with it.
    form->Free();
}

// ---- keys ----

TEST_F(SkinCombo, PageKeysMoveByTheDropDownCountAndArrowsStepWithEvents)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30), 20);
    c->SetFocus();
    Pump();
    struct {
        int From;
        WORD Key;
        int To;
        const char* Log;
    } cases[] = {
        {5, VK_PRIOR, 0, "OnChange|OnClick|Change"},
        {0, VK_NEXT, 7, "OnChange|OnClick|Change"},
        {19, VK_NEXT, 19, "OnClick|Change"},
        {0, VK_UP, 0, ""},
        {0, VK_LEFT, 0, ""},
        {0, VK_DOWN, 1, "OnChange|OnClick|Change"},
        {0, VK_RIGHT, 1, "OnChange|OnClick|Change"},
        {19, VK_DOWN, 19, ""},
        {4, VK_UP, 3, "OnChange|OnClick|Change"},
        {4, VK_F4, 4, ""},
        {4, VK_HOME, 4, ""},
        {4, VK_END, 4, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.From) + " key " + std::to_string(k.Key));
        // Setting the start index raises events of its own, so the log is drained before the key
        // is sent.
        c->SetItemIndex(k.From);
        TakeLog();
        Key(k.Key);
        EXPECT_EQ(c->ItemIndex(), k.To);
        EXPECT_EQ(TakeLog(), k.Log);
        EXPECT_FALSE(c->IsPopupVisible());
    }
    // The arrows stay with the combo: no dialog navigation took the focus away.
    EXPECT_TRUE(c->Focused());
}

TEST_F(SkinCombo, AltArrowsOpenAndCloseWithoutAcceptingAndEnterAccepts)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30), 12);
    c->SetFocus();
    c->SetItemIndex(2);
    TakeLog();
    Key(VK_DOWN, false, false, true);
    EXPECT_TRUE(c->IsPopupVisible());
    EXPECT_EQ(TakeLog(), "OnDropDown");
    // Keys step with events while open; the open list follows.
    Key(VK_DOWN);
    EXPECT_EQ(c->ItemIndex(), 3);
    EXPECT_EQ(TakeLog(), "OnChange|OnClick|Change");
    Key(VK_UP, false, false, true);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(TakeLog(), "OnCloseUp");
    // Closing with Alt+Up takes nothing from the list, yet the index stays 3 because the plain
    // Down before it had already selected that item in the combo.
    EXPECT_EQ(c->ItemIndex(), 3);
    Key(VK_RIGHT, false, false, true);
    EXPECT_TRUE(c->IsPopupVisible());
    // This moves the row in the list only. The combo stays at 3, so Escape has a differing row to
    // discard, and further down Enter has one to accept.
    c->FListBox->SetItemIndex(5);
    Key(VK_ESCAPE);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 3);
    EXPECT_EQ(TakeLog(), "OnDropDown|OnCloseUp");
    Key(VK_DOWN, false, false, true);
    c->FListBox->SetItemIndex(6);
    Key(VK_RETURN);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 6);
    EXPECT_EQ(c->Text(), "Item 6");
    EXPECT_EQ(TakeLog(), "OnDropDown|OnChange|OnClick|Change|OnCloseUp");
    EXPECT_TRUE(c->Focused());
}

// A single character searches after the current item, so that repeating it can walk through the
// matches; a longer prefix searches from the top, so that the current item may match again. With
// "Apple" at 0 selected, "a" skips it and finds "aBacus" at 2. Then "ab" finds 2 again, where a
// search after the current item would have gone on to "Abbey" at 3.
TEST_F(SkinCombo, TypeAheadGrowsWithin500MsAndSearchesOnAfterThat)
{
    TLoggingCombo* c = Make<TLoggingCombo>(Form, Rect(10, 10, 130, 30));
    c->Log = &Log;
    Watch(c);
    for (const char* s : {"Apple", "Bravo", "aBacus", "Abbey", "banana", "Bob", "格式", "格子"})
        c->Items()->Add(s);
    c->SetFocus();
    c->SetItemIndex(0);
    TakeLog();
    Type("a");
    EXPECT_EQ(c->ItemIndex(), 2);   // one character: after the current item
    Advance(100);
    Type("b");
    EXPECT_EQ(c->ItemIndex(), 2);   // "ab" from the start, case ignored: "aBacus"
    // The second key selects the same item again, so its share of the log is OnClick and Change
    // without OnChange.
    EXPECT_EQ(TakeLog(), "OnChange|OnClick|Change|OnClick|Change");
    Advance(600);
    Type("b");
    EXPECT_EQ(c->ItemIndex(), 4);   // a new prefix "b", searched after "aBacus"
    Advance(100);
    Type("o");
    EXPECT_EQ(c->ItemIndex(), 5);
    Advance(600);
    Type("z");
    // No item starts with "z", so the selection stays where it was.
    EXPECT_EQ(c->ItemIndex(), 5);
    // Chinese counts by code points: one character searches on, two from the start.
    Advance(600);
    Type("格");
    EXPECT_EQ(c->ItemIndex(), 6);
    // The clock has not moved since the last character, so this one extends the prefix to two
    // characters, which only item 7 starts with.
    Type("子");
    EXPECT_EQ(c->ItemIndex(), 7);
}

TEST_F(SkinCombo, TheWheelStepsTheClosedComboAndOnlyTheListWhenOpen)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30), 12);
    c->SetFocus();
    c->SetItemIndex(5);
    TakeLog();
    H().Wheel(120, Screen(c, 5, 5));
    Pump();
    EXPECT_EQ(c->ItemIndex(), 4);
    EXPECT_EQ(TakeLog(), "OnChange|OnClick|Change");
    H().Wheel(-120, Screen(c, 5, 5));
    Pump();
    EXPECT_EQ(c->ItemIndex(), 5);
    TakeLog();
    c->DropDown();
    TakeLog();
    H().Wheel(120, Screen(c, 5, 5));
    Pump();
    // With the list open the wheel moves ItemIndex, but the shown text stays "Foxtrot" and no
    // event fires, unlike the closed combo above.
    EXPECT_EQ(c->ItemIndex(), 4);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(c->Text(), "Foxtrot");
}

// ---- the drop-down and the mouse ----

// A form low on the screen: the work area ends at 740 (the headless monitor's).
TForm* LowForm(int top)
{
    auto* f = new TForm(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(200, top, 300, 60);
    f->Font()->SetHeight(-13);
    f->Show();
    return f;
}

TEST_F(SkinCombo, TheListOpensBelowOrAboveWithAtMostDropDownCountRows)
{
    struct {
        int Items;
        int Top;
        int Rows;
        bool Bar;
        bool Above;
    } cases[] = {
        {3, 100, 3, false, false},
        {20, 100, 8, true, false},
        {12, 715, 8, true, true},
        {8, 715, 8, false, true},
        {1, 715, 1, false, true},
        {1, 695, 1, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.Items) + " items at " + std::to_string(k.Top));
        TForm* f = LowForm(k.Top);
        auto* c = new TLoggingCombo(f);
        c->SetParent(f);
        c->SetBounds(30, 0, 120, 20);
        FillCombo(c, k.Items);
        Pump();
        c->DropDown();
        Pump();
        TbsPopupListBox* l = c->FListBox;
        ASSERT_TRUE(c->IsPopupVisible());
        TRect lr, cr;
        GetWindowRect(l->Handle(), &lr);
        GetWindowRect(c->Handle(), &cr);
        EXPECT_EQ(l->RowCount(), k.Rows);
        EXPECT_EQ(l->ScrollBar != nullptr, k.Bar);
        EXPECT_EQ(lr.Left, cr.Left);
        EXPECT_EQ(lr.Width(), 120);
        EXPECT_EQ(lr.Height(), k.Rows * 20 + 4);
        if (k.Above)
            EXPECT_EQ(lr.Bottom, cr.Top);
        else
            EXPECT_EQ(lr.Top, cr.Bottom);
        f->Free();
        Pump();
    }
}

TEST_F(SkinCombo, AWidthOrACountTheListCannotHaveIsHarmless)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30), 30);
    c->SetDropDownCount(0);
    // Counts below 1 are ignored rather than clamped, so the default of 8 survives both calls.
    c->SetDropDownCount(-3);
    EXPECT_EQ(c->DropDownCount(), 8);
    c->SetWidth(0);
    c->DropDown();
    Pump();
    EXPECT_TRUE(c->IsPopupVisible());
    EXPECT_EQ(c->FListBox->Width(), 0);
    c->CloseUp(false);
    c->SetWidth(120);
    c->SetListBoxWidth(250);
    c->SetDropDownCount(100);
    // The work area shrinks to a height of 200, while 30 rows of 20 pixels need about 600, so the
    // list cannot fit on either side of the combo.
    H().SetMonitors({TMonitorDesc{Rect(0, 0, 1024, 768), Rect(0, 0, 1024, 200), true}});
    c->DropDown();
    Pump();
    TRect lr;
    GetWindowRect(c->FListBox->Handle(), &lr);
    EXPECT_EQ(lr.Width(), 250);
    EXPECT_EQ(c->FListBox->RowCount(), 30);
    // Longer than the work area: above the combo, however far that reaches; never moved sideways.
    EXPECT_LT(lr.Top, 0);
    EXPECT_EQ(lr.Left, c->ClientToScreen(TPoint{0, 0}).X);
}

TEST_F(SkinCombo, APressOpensAndTheReleaseOverARowAcceptsIt)
{
    TForm* f = LowForm(700);
    auto* c = new TLoggingCombo(f);
    c->SetParent(f);
    c->SetBounds(30, 15, 120, 20);
    c->Log = &Log;
    Watch(c);
    FillCombo(c, 12);
    c->SetItemIndex(0);
    Pump();
    TakeLog();
    Press(c, 110, 10);
    EXPECT_TRUE(c->IsPopupVisible());
    // The combo holds the mouse capture from the press on, which is how it can follow the pointer
    // into the list and see the release there. The form must stay the active window throughout,
    // since losing the focus closes the list.
    EXPECT_EQ(GetCapture(), c->Handle());
    EXPECT_EQ(GetActiveWindow(), f->Handle());
    EXPECT_TRUE(c->Focused());
    TbsListBox* list = c->FListBox->ListBox;
    // Row 5 covers y 100 to 119 in the list, so 110 is its middle.
    H().MouseMove(Screen(list, 20, 5 * 20 + 10));
    Pump();
    EXPECT_EQ(c->FListBox->ItemIndex(), 5);
    EXPECT_EQ(c->Text(), "Alpha");
    EXPECT_EQ(GetActiveWindow(), f->Handle());
    Release(list, 20, 5 * 20 + 10);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 5);
    EXPECT_EQ(c->Text(), "Foxtrot");
    EXPECT_EQ(TakeLog(), "OnDropDown|OnChange|OnClick|Change|OnCloseUp");
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_TRUE(c->Focused());
    f->Free();
}

TEST_F(SkinCombo, AReleaseBeforeTheListStaysOpenAndOneOutsideCancels)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30), 12);
    c->SetItemIndex(2);
    TakeLog();
    Press(c, 110, 10);
    Release(c, 110, 10);
    EXPECT_TRUE(c->IsPopupVisible());
    // The list opens scrolled with the selected item 2 at the top. That offset matters below: y =
    // 65 is in visible row 3, which is item 2 + 3 = 5.
    EXPECT_EQ(c->FListBox->TopIndex(), 2);
    EXPECT_EQ(TakeLog(), "OnDropDown");
    // Hover selects silently; a press in the list and a release outside it cancels.
    TbsListBox* list = c->FListBox->ListBox;
    H().MouseMove(Screen(list, 20, 3 * 20 + 5));
    Pump();
    EXPECT_EQ(c->FListBox->ItemIndex(), 5);
    EXPECT_EQ(TakeLog(), "");
    Press(list, 20, 3 * 20 + 5);
    // A press inside the list also leaves the capture with the combo, so a release outside both
    // still reaches it and cancels.
    EXPECT_EQ(GetCapture(), c->Handle());
    H().MouseMove(Screen(c, 300, 10));
    Release(c, 300, 10);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 2);
    EXPECT_EQ(TakeLog(), "OnCloseUp");
    // Right and middle clicks in the open list do nothing.
    Press(c, 110, 10);
    Release(c, 110, 10);
    TakeLog();
    H().Click(Screen(list, 20, 25), mbiRight);
    H().Click(Screen(list, 20, 25), mbiMiddle);
    Pump();
    EXPECT_TRUE(c->IsPopupVisible());
    EXPECT_EQ(TakeLog(), "");
    // A second press on the combo cancels.
    Press(c, 110, 10);
    Release(c, 110, 10);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(TakeLog(), "OnCloseUp");
}

// Below the list a timer moves the row by one every 25 ms. Starting from row 1, 100 ms make four
// steps to 5; the next 1000 ms would make 40 but stop at 19, the last of 20 items.
TEST_F(SkinCombo, DraggingBelowTheListStepsEvery25Ms)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30), 20);
    c->SetItemIndex(0);
    TakeLog();
    Press(c, 110, 10);
    TbsListBox* list = c->FListBox->ListBox;
    H().MouseMove(Screen(list, 20, 30));
    Pump();
    EXPECT_EQ(c->FListBox->ItemIndex(), 1);
    H().MouseMove(Screen(list, 20, list->Height() + 15));
    Pump();
    Advance(100);
    EXPECT_EQ(c->FListBox->ItemIndex(), 5);
    Advance(1000);
    EXPECT_EQ(c->FListBox->ItemIndex(), 19);
    // Back in the list the stepping stops.
    H().MouseMove(Screen(list, 20, 10));
    Pump();
    // The list has scrolled during the drag, so the row under the pointer is read here instead of
    // being assumed.
    const int at = c->FListBox->ItemIndex();
    Advance(200);
    EXPECT_EQ(c->FListBox->ItemIndex(), at);
    // All the stepping left the combo's selection events silent; they come only with the release
    // that accepts the row.
    EXPECT_EQ(TakeLog(), "OnDropDown");
    Release(list, 20, 10);
    EXPECT_EQ(TakeLog(), "OnChange|OnClick|Change|OnCloseUp");
}

TEST_F(SkinCombo, APressElsewhereOrALostFocusCancels)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    auto* other = Make<TEdit>(Form, Rect(10, 200, 110, 221));
    c->SetFocus();
    c->SetItemIndex(1);
    c->DropDown();
    // The list's row now differs from the combo's item 1, so the check after the click proves that
    // the row was dropped and not accepted.
    c->FListBox->SetItemIndex(4);
    TakeLog();
    Click(other, 5, 5);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_EQ(TakeLog(), "OnCloseUp");
    c->SetFocus();
    c->DropDown();
    TakeLog();
    other->SetFocus();
    Pump();
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(TakeLog(), "OnCloseUp");
    // Another program takes the display's focus.
    c->SetFocus();
    c->DropDown();
    TakeLog();
    H().FocusOut();
    Pump();
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(TakeLog(), "OnCloseUp");
    // The focus has to come back to the form before the next part, which needs the combo focused
    // with its list open.
    H().FocusIn(Form->Handle());
    Pump();
    // The drop-down's own parts are not "elsewhere".
    c->SetFocus();
    c->DropDown();
    // The message carries the control that was pressed. The cast to TControl comes first because
    // turning the pointer into an integer loses its type, and a base class may sit at another
    // address. A null control, as in the second call, counts as elsewhere and closes the list.
    c->Perform(CM_CANCELMODE, 0, LPARAM(static_cast<TControl*>(c->FListBox->ListBox)));
    EXPECT_TRUE(c->IsPopupVisible());
    c->Perform(CM_CANCELMODE, 0, 0);
    EXPECT_FALSE(c->IsPopupVisible());
}

TEST_F(SkinCombo, HandlersThatClearOrFreeTheComboStopTheSequence)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    c->OnChange = TNotifyEvent::FromCallable([&](TObject*) {
        Log.Add("OnChange");
        c->Items()->Clear();
    });
    c->SetItemIndex(2);
    // Clearing the items inside OnChange does not cut the sequence short: OnClick and Change still
    // follow, and the index ends at -1.
    EXPECT_EQ(TakeLog(), "OnChange|OnClick|Change");
    EXPECT_EQ(c->ItemIndex(), -1);
    // Items cleared while the list is open: Esc, Enter, the wheel, the timer and a release raise nothing.
    FillCombo(c, 12);
    // The clearing handler is removed here. This is also why the last part logs no OnChange
    // although its text changes.
    c->OnChange = TNotifyEvent();
    c->SetFocus();
    Press(c, 110, 10);
    c->Items()->Clear();
    H().MouseMove(Screen(c->FListBox->ListBox, 10, c->FListBox->ListBox->Height() + 20));
    Pump();
    Advance(100);
    Release(c, 110, 10);
    Key(VK_ESCAPE);
    Key(VK_RETURN);
    H().Wheel(120, Screen(c, 5, 5));
    Pump();
    // With no items there is nothing to show, so DropDown leaves the list closed.
    c->DropDown();
    EXPECT_FALSE(c->IsPopupVisible());
    // Freed from its own event: nothing runs on after it.
    FillCombo(c, 6);
    // The log entry is written before Free because the handler is held by the combo and goes with
    // it. Change would normally follow OnClick, so its absence from the log shows that the
    // sequence stopped. After this selection c points to a freed object and must not be used.
    c->OnClick = TNotifyEvent::FromCallable([&](TObject*) {
        Log.Add("OnClick");
        c->Free();
    });
    TakeLog();
    c->SetItemIndex(4);
    EXPECT_EQ(TakeLog(), "OnClick");
    Pump();
}

}   // namespace
