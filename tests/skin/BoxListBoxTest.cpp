// The skinned list box: the layout of the inner list and the skin scroll bars that mirror its scroll state,
// the relays of its events, the caption buttons and their repeat, and the item painters.
#include "BoxCtlTestSupport.h"

#include <functional>

namespace {

// Fixture for the tests below. Lists are made on the form of the base fixture, and input goes
// through its key, mouse and clock helpers, so a test sees what a user's event would lead to.
class SkinListBox : public TBoxFixture {
protected:
    // The skin is set before the items go in, so an item height taken from the skin already holds
    // when they are measured. Without a skin the rows are 20 pixels high. The final pump lets
    // posted messages and paints run, so callers start from a settled layout.
    TbsSkinListBox* MakeList(TRect r, int items, TbsSkinData* skin = nullptr)
    {
        auto* l = Make<TbsSkinListBox>(Form, r);
        if (skin)
            l->SetSkinData(skin);
        for (int i = 0; i < items; ++i)
            l->Items()->Add("Item " + std::to_string(i));
        Pump();
        return l;
    }
};

// ---- layout and scroll bars ----

TEST_F(SkinListBox, TheMainBarExistsOnlyWhileTheItemsExceedTheRows)
{
    // The control is 120 x 120 and the inner list is inset by 2 on every side, which leaves 116
    // pixels. Five rows of 20 take 100 and fit; a sixth would need 120.
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 5);
    EXPECT_EQ(l->ListBox->BoundsRect(), Rect(2, 2, 118, 118));
    EXPECT_EQ(l->ScrollBar, nullptr);
    // Nothing is pumped between the insertion and the checks, so the bar has to appear within the
    // call that adds the item, not at a later paint.
    l->Items()->Add("Item 5");
    ASSERT_NE(l->ScrollBar, nullptr);
    EXPECT_EQ(l->ScrollBar->Kind(), sbVertical);
    // The bar is 19 wide and keeps 1 pixel from the control's edge: 119 - 19 = 100. The inner list
    // gives up its right part and ends at 100, where the bar starts.
    EXPECT_EQ(l->ScrollBar->BoundsRect(), Rect(100, 1, 119, 119));
    EXPECT_EQ(l->ListBox->BoundsRect(), Rect(2, 2, 100, 118));
    // Positions count items, and the maximum is the last index: six items give 5. The page is the
    // number of whole rows, 116 / 20 = 5.
    EXPECT_EQ(l->ScrollBar->Max(), 5);
    EXPECT_EQ(l->ScrollBar->PageSize(), 5);
    EXPECT_EQ(l->ScrollBar->LargeChange(), 5);
    // An emptied list drops its bar, and the pointer goes back to null. A pointer to the bar must
    // not be held across a change of the items.
    l->Clear();
    EXPECT_EQ(l->ScrollBar, nullptr);
    EXPECT_EQ(l->ListBox->BoundsRect(), Rect(2, 2, 118, 118));
}

TEST_F(SkinListBox, ARowCountEqualToTheItemsFitsThemWithoutABar)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 5);
    l->SetRowCount(5);
    // Five rows of 20 plus the two 2-pixel insets give 104. The rows then fill the inner height
    // exactly, the limit case in which a bar must not yet appear.
    EXPECT_EQ(l->Height(), 5 * 20 + 4);
    EXPECT_EQ(l->CalcHeight(5), 104);
    EXPECT_EQ(l->ScrollBar, nullptr);
    l->Items()->Add("Item 5");
    EXPECT_NE(l->ScrollBar, nullptr);
    l->SetCaptionMode(true);
    // The caption strip takes its 20 pixels on top of the rows, so asking for the same row count
    // in caption mode gives 124 instead of 104.
    EXPECT_EQ(l->CalcHeight(5), 104 + 20);
}

TEST_F(SkinListBox, TheBarMovesTheListAndTheWheelAddsALineStep)
{
    // With 30 items and 5 rows the top index can go up to 25, so none of the positions below is
    // cut off at an end.
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 30);
    ASSERT_NE(l->ScrollBar, nullptr);
    l->ScrollBar->SetPosition(7);
    EXPECT_EQ(l->TopIndex(), 7);
    l->ListBox->SetFocus();
    Pump();
    H().Wheel(-120, Screen(l->ListBox, 10, 10));
    Pump();
    // One wheel notch moves the list by 3 lines and the control adds 1 more: 7 + 3 + 1 = 11. The
    // notch back takes the same 4 off again.
    EXPECT_EQ(l->TopIndex(), 7 + 3 + 1);
    EXPECT_EQ(l->ScrollBar->Position(), 11);
    H().Wheel(120, Screen(l->ListBox, 10, 10));
    Pump();
    EXPECT_EQ(l->TopIndex(), 7);
}

// Scrolled by keys, typing or a selection (an opaque list paints without erasing), the list takes its bar
// along: the bar's thumb shows the rows shown, and its arrow steps from there.
TEST_F(SkinListBox, KeysTypingAndSelectionsScrollTheBarWithTheList)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 0);
    // The texts run a0, b1 and so on to z25, then start again with a26. Only item 19 begins with
    // t, so typing that letter has a single target.
    for (int i = 0; i < 30; ++i)
        l->Items()->Add(std::string(1, char('a' + i % 26)) + std::to_string(i));
    Pump();
    ASSERT_NE(l->ScrollBar, nullptr);
    l->ListBox->SetFocus();
    Pump();
    // The steps build on each other: each one starts from the selection and the top row the one
    // before it left. Changing their order may leave a step with nothing to scroll.
    struct TStep {
        const char* What;
        std::function<void()> Do;
    } steps[] = {
        {"End", [&] { Key(VK_END); }},
        {"Home", [&] { Key(VK_HOME); }},
        {"Downs", [&] { for (int i = 0; i < 9; ++i) Key(VK_DOWN); }},
        {"Page down", [&] { Key(VK_NEXT); }},
        {"Typing", [&] { Type("t"); }},
        {"Ups", [&] { for (int i = 0; i < 6; ++i) Key(VK_UP); }},
        {"ItemIndex", [&] { l->SetItemIndex(27); }},
        {"TopIndex", [&] { l->SetTopIndex(4); }},
    };
    // No top index is -1, so the first step passes the check for movement as well.
    int lastTop = -1;
    for (const TStep& s : steps) {
        s.Do();
        Pump();
        EXPECT_EQ(l->ScrollBar->Position(), l->TopIndex()) << s.What;
        // Equal positions prove little if neither side moved, so each step must also change the
        // top row from that of the step before.
        EXPECT_NE(l->TopIndex(), lastTop) << s.What << " scrolled nothing";
        lastTop = l->TopIndex();
    }
    // The bar's down arrow steps one row on from the place shown.
    const int top = l->TopIndex();
    // The point lies 4 pixels above the bar's lower end, inside its arrow button. The last step
    // left the top index at 4, far enough from the end for one more row.
    Click(l->ScrollBar, l->ScrollBar->Width() / 2, l->ScrollBar->Height() - 4);
    EXPECT_EQ(l->TopIndex(), top + 1);
    EXPECT_EQ(l->ScrollBar->Position(), top + 1);
}

// The same for a combo box's open list, stepped by the keys.
TEST_F(SkinListBox, TheOpenListOfAComboTakesItsBarAlong)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30), 20);
    c->SetFocus();
    c->SetItemIndex(0);
    // Down with the last modifier flag set opens the list; the plain Down keys further on move
    // within it.
    Key(VK_DOWN, false, false, true);
    ASSERT_TRUE(c->IsPopupVisible());
    TbsPopupListBox* list = c->FListBox;
    ASSERT_NE(list->ScrollBar, nullptr);
    for (int i = 0; i < 12; ++i)
        Key(VK_DOWN);
    // The list must really have scrolled by now, or the comparison of the bar with it would only
    // be 0 against 0.
    ASSERT_GT(list->TopIndex(), 0);
    EXPECT_EQ(list->ScrollBar->Position(), list->TopIndex());
    // Typing takes the list back to its first row in one jump, so the bar is also checked for a
    // move upwards that is not a single step.
    Type("a");
    EXPECT_EQ(list->TopIndex(), 0);
    EXPECT_EQ(list->ScrollBar->Position(), 0);
    c->CloseUp(false);
}

TEST_F(SkinListBox, WideTextsBringAHorizontalBarStepppingByTheWidthOfZero)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 3);
    l->SetHorizontalExtent(true);
    // Allowing a horizontal extent is not enough for a bar: the three short texts fit the width,
    // so none is made until the wide item arrives.
    EXPECT_EQ(l->HScrollBar, nullptr);
    l->Items()->Add(std::string(40, 'W'));
    ASSERT_NE(l->HScrollBar, nullptr);
    // The expected step is measured on the list's own canvas, so it follows the font in use
    // instead of a fixed number of pixels.
    const int zero = l->ListBox->Canvas()->TextWidth("0");
    EXPECT_EQ(l->HScrollBar->SmallChange(), zero);
    EXPECT_EQ(l->HScrollBar->LargeChange(), zero);
    EXPECT_EQ(l->HScrollBar->Max(), l->ListBox->Canvas()->TextWidth(std::string(40, 'W')));
    EXPECT_EQ(l->HScrollBar->BoundsRect(), Rect(1, 100, 119, 119));
    // The bar covers 100 to 119 at the bottom, so the list loses 18 of its height and ends at 100,
    // right where the bar begins.
    EXPECT_EQ(l->ListBox->BoundsRect(), Rect(2, 2, 118, 118 - 18));
    l->ListBox->SetFocus();
    Key(VK_RIGHT);
    EXPECT_EQ(l->HScrollBar->Position(), zero);
    EXPECT_EQ(l->ListBox->HorizontalExtentValue(), zero);
    // Right is spent on the horizontal scroll alone. It must not also move the selection, which
    // stays empty here.
    EXPECT_EQ(l->ItemIndex(), -1);
    Key(VK_LEFT);
    EXPECT_EQ(l->ListBox->HorizontalExtentValue(), 0);
    // Both bars share the corner.
    for (int i = 0; i < 10; ++i)
        l->Items()->Add("more");
    ASSERT_NE(l->ScrollBar, nullptr);
    // There are 14 items now and room for fewer than five rows, so the vertical bar joins in, and
    // the horizontal one has to know that it shares the corner.
    EXPECT_TRUE(l->HScrollBar->Both());
    // Removing the wide item frees the horizontal bar and resets the offset.
    l->Items()->Delete(3);
    EXPECT_EQ(l->HScrollBar, nullptr);
    // The offset has to go with the bar; otherwise the short texts would stay shifted with no bar
    // left to bring them back.
    EXPECT_EQ(l->ListBox->HorizontalExtentValue(), 0);
}

TEST_F(SkinListBox, SeveralColumnsPutTheMainBarAcrossTheBottom)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 40);
    l->SetColumns(2);
    Pump();
    ASSERT_NE(l->ScrollBar, nullptr);
    EXPECT_EQ(l->ScrollBar->Kind(), sbHorizontal);
    EXPECT_EQ(l->ScrollBar->BoundsRect(), Rect(1, 100, 119, 119));
    l->ScrollBar->SetPosition(1);
    // With columns the bar counts columns, not items. Position 1 puts the second column first, and
    // its first item has the index of one column's row count.
    EXPECT_EQ(l->TopIndex(), l->ListBox->RowsPerPage());
}

TEST_F(SkinListBox, BarsOfEntriesThatStretchEveryWayTakeTheEntrysThickness)
{
    // The default skin's bar entries are nine-part: without a fixed thickness the bars would keep the
    // 100 x 20 they are made with.
    TbsSkinData* skin = LoadDefaultSkin(Form);
    // The columns give this list its main bar at the bottom, while the second list gets a vertical
    // and a horizontal bar at once. Between them the three placements of a bar are covered.
    TbsSkinListBox* columns = MakeList(Rect(10, 10, 250, 160), 40, skin);
    columns->SetColumns(2);
    Pump();
    ASSERT_NE(columns->ScrollBar, nullptr);
    EXPECT_EQ(columns->ScrollBar->Height(), 17);
    EXPECT_EQ(columns->ScrollBar->Top() + 17, columns->ClientHeight() - 3);
    TbsSkinListBox* wide = MakeList(Rect(260, 10, 400, 160), 30, skin);
    wide->SetHorizontalExtent(true);
    wide->Items()->Add(std::string(60, 'W'));
    Pump();
    ASSERT_NE(wide->ScrollBar, nullptr);
    ASSERT_NE(wide->HScrollBar, nullptr);
    EXPECT_EQ(wide->ScrollBar->Width(), 17);
    EXPECT_EQ(wide->HScrollBar->Height(), 17);
    // A skin change keeps them so.
    columns->ChangeSkinData();
    EXPECT_EQ(columns->ScrollBar->Height(), 17);
}

TEST_F(SkinListBox, ItemIndexOutsideTheItemsSelectsNothing)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 5);
    // With five items the last valid index is 4, so the values stand for below the range, just
    // past it, and the largest int, where index + 1 would overflow.
    for (int v : {-5, 5, INT_MAX}) {
        // A real selection comes first, so the -1 checked afterwards shows that it was cleared and
        // not merely never made.
        l->SetItemIndex(2);
        l->SetItemIndex(v);
        EXPECT_EQ(l->ItemIndex(), -1) << v;
    }
}

// ---- relays ----

TEST_F(SkinListBox, TheInnerListsEventsReachTheControlsHandlers)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 5);
    std::string senders;
    // Each handler notes its name and a plus if the sender is the outer control, a minus if not.
    // The name is captured by value because the parameter is gone once this lambda returns; the
    // log and the list outlive the handlers' use.
    auto note = [&](const char* what) {
        return TNotifyEvent::FromCallable([&, what](TObject* s) { senders += std::string(what) + (s == l ? "+" : "-"); });
    };
    l->OnListBoxClick = note("click");
    l->OnListBoxDblClick = note("dbl");
    l->OnListBoxKeyDown = TKeyEvent::FromCallable([&](TObject* s, WORD& k, TShiftState) {
        senders += "down" + std::to_string(k) + (s == l ? "+" : "-");
    });
    l->OnListBoxKeyPress = TKeyPressEvent::FromCallable([&](TObject* s, char32_t&) { senders += std::string("press") + (s == l ? "+" : "-"); });
    l->OnListBoxMouseDown = TMouseEvent::FromCallable([&](TObject* s, TMouseButton, TShiftState, int x, int y) {
        senders += "mouse" + std::to_string(x) + "," + std::to_string(y) + (s == l ? "+" : "-");
    });
    H().DoubleClick(Screen(l->ListBox, 5, 25));
    Pump();
    // Both presses are reported, the first followed by the click and the second by the double
    // click. The coordinates are those of the inner list: 5,25 arrives as it was sent, without the
    // 2-pixel inset.
    EXPECT_EQ(senders, "mouse5,25+click+mouse5,25+dbl+");
    senders.clear();
    Key('B');
    // 66 is the key code of B. No text begins with that letter, so the selection stays on item 1,
    // where the double click at y = 25 put it: rows of 20, so 25 / 20 = 1.
    EXPECT_EQ(senders, "down66+press+");
    EXPECT_EQ(l->ItemIndex(), 1);
}

TEST_F(SkinListBox, ADraggedItemMovesBetweenTwoSkinnedListBoxes)
{
    TbsSkinListBox* from = MakeList(Rect(10, 10, 130, 130), 3, Probe->SD);
    TbsSkinListBox* to = MakeList(Rect(150, 10, 270, 130), 1, Probe->SD);
    std::string log;
    // The drag events pass the inner list as the sender, unlike the relays for click and key
    // above, so the names are found by comparing with the inner lists.
    auto name = [&](TObject* o) { return o == from->ListBox ? "from" : o == to->ListBox ? "to" : o ? "other" : "nil"; };
    for (TbsSkinListBox* l : {from, to}) {
        l->SetListBoxDragMode(dmAutomatic);
        l->SetListBoxDragCursor(crMultiDrag);
        // A list takes an item from the other list only, and adds it where it is dropped.
        l->SetOnListBoxDragOver(TDragOverEvent::FromCallable(
            [&, l](TObject* s, TObject* src, int, int, TDragState st, bool& accept) {
                // Refusing the list's own items is what gives the no-drop cursor while the mouse
                // is still over the first list, and the multi-drag cursor once it is over the
                // second.
                accept = src != s && (src == from->ListBox || src == to->ListBox);
                if (st == dsDragEnter)
                    log += std::string("enter ") + name(s) + ";";
            }));
        l->SetOnListBoxDragDrop(TDragDropEvent::FromCallable([&, l](TObject* s, TObject* src, int x, int y) {
            log += std::string("drop ") + name(s) + "<" + name(src) + ";";
            // The cast holds because the drag-over handler accepts only the two inner lists as a
            // source. Accepting anything else there would make it invalid.
            auto* source = static_cast<TbsListBox*>(src)->SkinListBox;
            // The position is held between 0 and the count. The count itself is allowed, since
            // inserting there appends the item.
            const int at = std::clamp(l->ItemAtPos(TPoint{x, y}, false), 0, l->Items()->Count());
            // The text has to be copied before the item is deleted from its source, as the
            // source's selection is the only thing that tells which item was dragged.
            l->Items()->Insert(at, source->Items()->Strings(source->ItemIndex()));
            source->Items()->Delete(source->ItemIndex());
        }));
        l->SetOnListBoxStartDrag(TStartDragEvent::FromCallable([&](TObject* s, TDragObject*&) {
            log += std::string("start ") + name(s) + ";";
        }));
        l->SetOnListBoxEndDrag(TEndDragEvent::FromCallable([&](TObject* s, TObject* t, int, int) {
            log += std::string("end ") + name(s) + ">" + name(t) + ";";
        }));
    }
    ASSERT_EQ(from->ListBoxDragMode(), dmAutomatic);
    EXPECT_EQ(from->ListBox->DragMode(), dmAutomatic);
    // The rows are measured rather than assumed, since the skin sets their height: with rows of 18
    // the press lands at 18 + 9 = 27, the middle of row 1.
    const int rowH = from->ListBox->ItemHeight();
    // Item 1 of the first list, dropped on the first row of the second.
    Press(from->ListBox, 20, rowH + rowH / 2);
    EXPECT_EQ(from->ItemIndex(), 1);
    H().MouseMove(Screen(from->ListBox, 30, rowH + rowH / 2));
    Pump();
    EXPECT_EQ(H().CursorShapeId(), IDC_NO);
    H().MouseMove(Screen(to->ListBox, 20, rowH / 2));
    Pump();
    EXPECT_EQ(H().CursorShapeId(), IDC_MULTIDRAG);
    Release(to->ListBox, 20, rowH / 2);
    // The drop is reported before the end of the drag, and the end event gets the list dropped on
    // as its target.
    EXPECT_EQ(log, "start from;enter from;enter to;drop to<from;end from>to;");
    EXPECT_EQ(from->Items()->Count(), 2);
    EXPECT_EQ(from->Items()->Strings(1), "Item 2");
    ASSERT_EQ(to->Items()->Count(), 2);
    EXPECT_EQ(to->Items()->Strings(0), "Item 1");
    EXPECT_EQ(to->Items()->Strings(1), "Item 0");
    EXPECT_EQ(CurrentDragObject(), nullptr);
}

TEST_F(SkinListBox, TheDragAndTouchPropertiesAreTheInnerLists)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 3);
    l->SetListBoxDragKind(dkDock);
    l->SetListBoxDragCursor(crHandPoint);
    TTouchManager touch;
    touch.SetInteractiveGestures(igZoom);
    l->SetListBoxTouch(&touch);
    EXPECT_EQ(l->ListBox->DragKind(), dkDock);
    EXPECT_EQ(l->ListBox->DragCursor(), crHandPoint);
    // The gesture is read back through the inner list's own touch manager, and the outer getter
    // has to return that very object.
    EXPECT_EQ(l->ListBox->Touch()->InteractiveGestures(), uint32_t(igZoom));
    EXPECT_EQ(l->ListBoxTouch(), l->ListBox->Touch());
    // One handler value is kept in a variable, so the inner field and the outer getter can both be
    // compared with what was assigned.
    const TEndDragEvent end = TEndDragEvent::FromCallable([](TObject*, TObject*, int, int) {});
    l->SetOnListBoxEndDrag(end);
    EXPECT_TRUE(l->ListBox->OnEndDrag == end);
    EXPECT_TRUE(l->OnListBoxEndDrag() == end);
}

// A list box whose inner list never gets the message that sets the selection.
class TWithholdingList : public TbsSkinListBox {
public:
    using TbsSkinListBox::TbsSkinListBox;
    void ListBoxWProc(TMessage& Message, bool& Handled) override
    {
        // Handled works as a pass here: true lets the message go on to the inner list, false holds
        // it back. Only LB_SETCURSEL is held, so adding items still works.
        Handled = Message.Msg != LB_SETCURSEL;
    }
};

TEST_F(SkinListBox, ADescendantMayWithholdMessagesFromTheInnerList)
{
    auto* l = Make<TWithholdingList>(Form, Rect(10, 10, 130, 130));
    l->Items()->Add("a");
    l->Items()->Add("b");
    l->SetItemIndex(1);
    EXPECT_EQ(l->ItemIndex(), -1);
    EXPECT_EQ(l->Items()->Count(), 2);
}

// ---- caption buttons ----

TEST_F(SkinListBox, CaptionButtonsTakeTheirWidthFromTheCaptionHeight)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 5);
    l->SetCaptionMode(true);
    l->SetDefaultCaptionHeight(30);
    l->Repaint();
    // A caption of 30 gives buttons 17 wide, the first of them 2 pixels from the right edge: from
    // 120 - 17 - 2 = 101 to 118. A caption of 15 narrows them to 12.
    EXPECT_EQ(l->Buttons[0].R, Rect(120 - 17 - 2, 2, 118, 18));
    EXPECT_EQ(GetRectWidth(l->Buttons[1].R), 17);
    EXPECT_EQ(l->Buttons[2].R.Right, l->Buttons[1].R.Left);
    l->SetDefaultCaptionHeight(15);
    l->Repaint();
    EXPECT_EQ(GetRectWidth(l->Buttons[0].R), 12);
    EXPECT_EQ(l->ListBox->Top(), 16);
}

TEST_F(SkinListBox, SkinnedCaptionButtonsAtTheRightCornerMoveWithTheRightEdge)
{
    // The default skin's caption list has its right corner start where its up button starts.
    TbsSkinData* skin = LoadDefaultSkin(Form);
    auto* l = Make<TbsSkinListBox>(Form, Rect(10, 10, 310, 110));
    l->SetSkinDataName("captionlistbox");
    l->SetSkinData(skin);
    l->SetCaptionMode(true);
    l->Repaint();
    // This is the case under test, so it is asserted first: if the skin's corner and button no
    // longer started together, the checks below would prove something else.
    ASSERT_EQ(l->RTPt.X, l->UpButtonRect.Left);
    // The control is 300 wide and the skin's picture has its own width; the difference is how far
    // whatever hangs on the right edge has to move.
    const int dW = 300 - GetRectWidth(l->SkinRect);
    TRect up = l->UpButtonRect, down = l->DownButtonRect;
    OffsetRect(up, dW, 0);
    OffsetRect(down, dW, 0);
    EXPECT_EQ(l->Buttons[0].R, up);
    EXPECT_EQ(l->Buttons[1].R, down);
    // Nothing of the button is left at its old place: the caption strip's colour there.
    EXPECT_EQ(At(l, l->UpButtonRect.Left + 8, l->UpButtonRect.Top + 8), At(l, l->UpButtonRect.Left - 8, l->UpButtonRect.Top + 8));
}

TEST_F(SkinListBox, AHeldStepButtonRepeatsAfter500MsEvery100MsAndPausesOffTheButton)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 200), 30);
    l->SetCaptionMode(true);
    l->SetDefaultCaptionHeight(20);
    l->SetItemIndex(0);
    Pump();
    const TRect down = l->Buttons[1].R;
    const TPoint on{down.Left + 5, down.Top + 5};
    std::vector<int> trace;
    auto sample = [&] { trace.push_back(l->ItemIndex()); };
    // The trace reads 0 at the press, 0 after the wait, then 1 and 2 for two repeats, 2 while
    // paused, 3 when resumed, 4 at the release, and still 4 after another 500 ms, which shows that
    // the timer has stopped.
    Press(l, on.X, on.Y);
    sample();
    Advance(500);
    sample();   // the first tick only ends the wait
    Advance(100);
    sample();
    Advance(100);
    sample();
    H().MouseMove(Screen(l, 5, 5));
    Pump();
    Advance(300);
    sample();   // paused off the button
    H().MouseMove(Screen(l, on.X, on.Y));
    Pump();
    // Coming back to the button does not start a new 500 ms wait: the next step is there within 50
    // ms.
    Advance(50);
    sample();   // resumed at 50 ms
    Release(l, on.X, on.Y);
    sample();   // one more at the release
    Advance(500);
    sample();
    EXPECT_EQ(trace, (std::vector<int>{0, 0, 1, 2, 2, 3, 4, 4}));
}

TEST_F(SkinListBox, AnAssignedButtonEventReplacesTheStep)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 200), 30);
    l->SetCaptionMode(true);
    l->SetItemIndex(3);
    Pump();
    int ups = 0;
    l->OnUpButtonClick = TNotifyEvent::FromCallable([&](TObject*) { ++ups; });
    const TRect up = l->Buttons[0].R;
    Click(l, up.Left + 3, up.Top + 3);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(l->ItemIndex(), 3);
    // Released elsewhere: the step instead of the event.
    Press(l, up.Left + 3, up.Top + 3);
    H().MouseMove(Screen(l, 5, 5));
    // The event stands for a full click only. Released off the button, the built-in step runs
    // instead, so the index goes from 3 to 2 and the count stays 1.
    Release(l, 5, 5);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(l->ItemIndex(), 2);
    // The last item stays the last.
    l->SetItemIndex(29);
    const TRect down = l->Buttons[1].R;
    Click(l, down.Left + 3, down.Top + 3);
    EXPECT_EQ(l->ItemIndex(), 29);
}

// ---- painting ----

TEST_F(SkinListBox, TabStopsAreDigitsOnly)
{
    TStringList w;
    for (const char* s : {"40", "x20", "80", "", "99999999999", "-5", "7"})
        w.Add(s);
    int stops[10] = {};
    // Bad entries are counted and become 0 instead of being left out, so later stops keep their
    // places. The minus sign and the x are no digits, and 99999999999 does not fit an int.
    EXPECT_EQ(ReadTabStops(&w, stops), 7);
    EXPECT_EQ(std::vector<int>(stops, stops + 7), (std::vector<int>{40, 0, 80, 0, 0, 0, 7}));
}

TEST_F(SkinListBox, TheRestOfTheListIsFilledInTheSamePaint)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 2);
    l->SetItemIndex(0);
    l->ListBox->SetFocus();
    // Rows are 20 high: y = 10 lies in the selected row, 30 in the second, and 100 below both
    // items, where only the background fill can have painted.
    EXPECT_EQ(At(l->ListBox, 50, 10), Rgb(clHighlight));
    EXPECT_EQ(At(l->ListBox, 50, 30), Rgb(clWindow));
    EXPECT_EQ(At(l->ListBox, 50, 100), Rgb(clWindow));
    // Skinned: item faces by state, the rest tiled with the skin's client part.
    l->SetSkinData(Probe->SD);
    Pump();
    EXPECT_EQ(l->ListBox->ItemHeight(), 18);
    EXPECT_EQ(l->ListBox->BoundsRect(), Rect(4, 4, 116, 116));
    // Skinned rows are 18 high, so 9 and 27 are the middles of the two rows and 80 lies below
    // them. Losing the focus later changes the selected row's face but not the selection.
    EXPECT_EQ(At(l->ListBox, 50, 9), probe::ListFocus);
    EXPECT_EQ(At(l->ListBox, 50, 27), probe::ListItem);
    EXPECT_EQ(At(l->ListBox, 50, 80), probe::ListClient);
    EXPECT_EQ(At(l, 1, 1), probe::ListFace);
    Form->SetFocus();
    Pump();
    EXPECT_EQ(At(l->ListBox, 50, 9), probe::ListActive);
    // The messages that paint into a given DC.
    TBitmap b;
    b.SetSize(20, 20);
    // With items present the background request is turned down with 0. Once the list is empty it
    // paints into the given bitmap and answers with the mark.
    EXPECT_EQ(SendMessage(l->ListBox->Handle(), SKINMSG_PAINT_BG_TO_DC, WPARAM(b.Canvas()->Handle()),
                          SKINMSG_PAINT_TO_DC_MARK),
              0);
    l->Clear();
    EXPECT_EQ(SendMessage(l->ListBox->Handle(), SKINMSG_PAINT_BG_TO_DC, WPARAM(b.Canvas()->Handle()),
                          SKINMSG_PAINT_TO_DC_MARK),
              SKINMSG_PAINT_TO_DC_MARK);
    EXPECT_EQ(b.Canvas()->Pixels(5, 5), TProbeSkin::Color(probe::ListClient));
    EXPECT_EQ(SendMessage(l->ListBox->Handle(), SKINMSG_PAINT_NC_TO_DC, 0, 0), SKINMSG_NC_PAINTED);
}

TEST_F(SkinListBox, AnOwnerDrawHandlerGetsTheItemBitmapAndImagesTakeTheItemIndex)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 4);
    auto* il = new TImageList(Form);
    il->SetWidth(8);
    il->SetHeight(8);
    TBitmap red;
    red.SetSize(8, 8);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(Rect(0, 0, 8, 8));
    il->Add(&red, nullptr);
    l->SetImages(il);
    // Image index -1: item 0 shows image 0, the others have no image but keep its room.
    EXPECT_EQ(At(l->ListBox, 2 + 1, 10), 0xFF0000u);
    // The second row has no image, so the point that is red in the first row must not be red here.
    EXPECT_NE(At(l->ListBox, 2 + 1, 30), 0xFF0000u);
    std::vector<std::string> calls;
    l->OnDrawItem = TbsDrawSkinItemEvent::FromCallable(
        [&](TCanvas* c, int i, int w, int h, TRect t, TOwnerDrawState st) {
            // Each entry holds the index, the bitmap's size, the left edge of the text and the
            // state. In the expected 1:116x20:2:1 the last 1 is the selected state and 116 is the
            // list's inner width.
            calls.push_back(std::to_string(i) + ":" + std::to_string(w) + "x" + std::to_string(h) + ":" +
                            std::to_string(t.Left) + ":" + std::to_string(st));
            c->Brush()->SetColor(clLime);
            c->FillRect(Rect(0, 0, w, h));
        });
    l->SetItemIndex(1);
    l->ListBox->Repaint();
    EXPECT_EQ(calls.front(), "0:116x20:2:0");
    EXPECT_EQ(calls[1], "1:116x20:2:1");
    // The handler draws in coordinates that start at 0 for each item, yet the colour shows up in
    // the list: the bitmap is copied to the item's row.
    EXPECT_EQ(At(l->ListBox, 50, 10), 0x00FF00u);
}

TEST_F(SkinListBox, HugeAndOddItemsPaint)
{
    TbsSkinListBox* l = MakeList(Rect(10, 10, 130, 130), 0, Probe->SD);
    l->Items()->BeginUpdate();
    for (int i = 0; i < 100000; ++i)
        l->Items()->Add(i % 3 == 0 ? std::string() : "i" + std::to_string(i));
    l->Items()->EndUpdate();
    std::string longItem;
    // The character takes three bytes in UTF-8, so this item is 30000 bytes long, and its width is
    // what calls for the horizontal bar.
    for (int i = 0; i < 10000; ++i)
        longItem += "格";
    l->Items()->Add(longItem);
    // The bytes ff and fe never occur in UTF-8, and e6 a0 begins a three-byte character that the
    // string cuts short.
    l->Items()->Add("bad \xff\xfe utf-8 \xe6\xa0");
    l->SetHorizontalExtent(true);
    TStringList tabs;
    tabs.Add("30");
    l->SetTabWidths(&tabs);
    l->SetTopIndex(99995);
    Pump();
    EXPECT_NE(l->HScrollBar, nullptr);
    // There are 100000 + 2 items, so the last index is 100001. Selecting it afterwards brings the
    // odd items at the end into view to be painted.
    EXPECT_EQ(l->ScrollBar->Max(), 100001);
    l->SetItemIndex(100001);
    Pump();
    EXPECT_EQ(l->ItemIndex(), 100001);
}

}   // namespace
