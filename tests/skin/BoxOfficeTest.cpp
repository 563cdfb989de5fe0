// The office items, list and combo box: layout and scroll range, selection by code, mouse and keys across
// headers, check boxes, the stale indexes left after the items are replaced, and the combo's events and
// drop-down.
#include "BoxCtlTestSupport.h"

namespace {

// Fixture for the office controls. The handlers set by its helpers write to one shared log, which
// TakeLog returns and empties, so a test can check both which events came and in what order.
class SkinOffice : public TBoxFixture {
protected:
    TbsSkinOfficeListBox* MakeList(int items)
    {
        auto* l = Make<TbsSkinOfficeListBox>(Form, Rect(10, 10, 160, 160));
        for (int i = 0; i < items; ++i)
            l->Items()->Add()->SetCaption("Item " + std::to_string(i));
        Pump();
        return l;
    }
    // Item i: a header when kinds[i] is 'h', disabled when 'd', else a plain item.
    TbsSkinOfficeListBox* MakeGroups(const std::string& kinds)
    {
        // The list starts empty and is pumped again after the items are in, so their kinds have
        // taken effect before a test reads the layout.
        TbsSkinOfficeListBox* l = MakeList(0);
        for (char k : kinds) {
            TbsSkinOfficeItem* it = l->Items()->Add();
            it->SetCaption(std::string(1, k));
            it->SetHeader(k == 'h');
            it->SetEnabled(k != 'd');
        }
        Pump();
        return l;
    }
    // Call this after the items are added: only those present get a handler, and an item added
    // later would log nothing. The index is captured by value, so each handler keeps its own
    // number.
    void LogItems(TbsSkinOfficeListBox* l)
    {
        for (int i = 0; i < l->Items()->Count(); ++i)
            l->Items()->Items(i)->OnClick = TNotifyEvent::FromCallable([this, i](TObject*) { Log.Add("item" + std::to_string(i)); });
        l->OnItemClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnItemClick"); });
        l->OnItemCheckClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnItemCheckClick"); });
    }
    // The handlers are attached before the items go in, so an event raised by filling the combo
    // would show up in the first log a test takes.
    TbsSkinOfficeComboBox* MakeCombo(TWinControl* parent, TRect r, int items)
    {
        auto* c = Make<TbsSkinOfficeComboBox>(parent, r);
        c->OnChange = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnChange"); });
        c->OnClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnClick"); });
        c->OnDropDown = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnDropDown"); });
        c->OnCloseUp = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnCloseUp"); });
        for (int i = 0; i < items; ++i) {
            TbsSkinOfficeItem* it = c->Items()->Add();
            it->SetCaption("Format " + std::to_string(i));
            it->SetTitle("T" + std::to_string(i));
        }
        Pump();
        return c;
    }
};

// ---- layout ----

TEST_F(SkinOffice, RowsOfFixedHeightsAndABarOnlyWhileTheyExceedTheArea)
{
    TbsSkinOfficeListBox* l = MakeList(3);
    // The item rectangles are brought up to date before they are read. With rows of 30 from y = 2
    // the tops are 2, 32 and 62.
    l->CalcItemRects();
    EXPECT_EQ(l->ItemsRect(), Rect(2, 2, 148, 148));
    EXPECT_EQ(l->Items()->Items(0)->ItemRect, Rect(2, 2, 148, 32));
    EXPECT_EQ(l->Items()->Items(1)->ItemRect.Top, 32);
    EXPECT_EQ(l->Items()->Items(2)->ItemRect.Top, 62);
    EXPECT_EQ(l->ScrollBar, nullptr);
    for (int i = 3; i < 6; ++i)
        l->Items()->Add()->SetCaption("x");
    ASSERT_NE(l->ScrollBar, nullptr);
    EXPECT_EQ(l->ScrollBar->Width(), 19);
    // Unlike the plain list box, this bar counts pixels: six rows of 30 make 180, and the page is
    // the height of the items area, 150 - 4 = 146.
    EXPECT_EQ(l->ScrollBar->Max(), 180);
    EXPECT_EQ(l->ScrollBar->PageSize(), 146);
    l->CalcItemRects();
    EXPECT_EQ(l->ItemsRect().Right, 130);
    int mn, mx, page, pos;
    l->GetScrollInfo(mn, mx, page, pos);
    EXPECT_EQ(std::vector<int>({mn, mx, page, pos}), (std::vector<int>{0, 180, 146, 0}));
    // Headers have their own height.
    l->Items()->Items(0)->SetHeader(true);
    // A header is 20 high, so the total is 20 + 5 * 30 = 170. The setter alone has to bring the
    // bar up to date.
    l->GetScrollInfo(mn, mx, page, pos);
    EXPECT_EQ(mx, 170);
    EXPECT_EQ(l->ScrollBar->Max(), 170);
    l->Items()->Clear();
    EXPECT_EQ(l->ScrollBar, nullptr);
    // Seven rows are asked for but no item exists, so only the 5 pixels around the rows remain:
    // the height counts rows that are really there.
    EXPECT_EQ(l->CalcHeight(7), 5);
}

TEST_F(SkinOffice, AHeaderAboveTheFirstItemStaysInViewAndShrinkingPullsTheOffsetBack)
{
    TbsSkinOfficeListBox* l = MakeGroups("hiiiiiiiiii");
    l->SetItemIndex(10);
    // The content is 20 + 10 * 30 = 320 high and the area 146, so the last item can only be seen
    // with an offset.
    EXPECT_GT(l->ScrollOffset(), 0);
    l->SetItemIndex(1);
    // Item 1 starts at 20, and an offset of 20 would be enough to show it. The offset goes to 0 so
    // that the header above it is seen too.
    EXPECT_EQ(l->ScrollOffset(), 0);
    // Scrolled to the end, a taller list leaves no empty band below the last item.
    l->SetItemIndex(10);
    const int offset = l->ScrollOffset();
    // The area grows from 146 to 246, so the largest useful offset falls from 320 - 146 = 174 to
    // 320 - 246 = 74, and the old one has to be pulled back.
    l->SetHeight(250);
    Pump();
    EXPECT_LT(l->ScrollOffset(), offset);
    l->CalcItemRects();
    EXPECT_EQ(l->Items()->Items(10)->ItemRect.Bottom, l->ItemsRect().Bottom);
}

// ---- selection ----

TEST_F(SkinOffice, ItemIndexFiresTheItemsEventsEveryTimeAndMinusOneOnlyRepaints)
{
    TbsSkinOfficeListBox* l = MakeList(4);
    LogItems(l);
    l->SetItemIndex(2);
    l->SetItemIndex(2);
    // Selecting the same item again fires again, the item's own event first and then the list's.
    // Code that sets the index from these handlers has to allow for that.
    EXPECT_EQ(TakeLog(), "item2|OnItemClick|item2|OnItemClick");
    l->SetItemIndex(-1);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(l->ItemIndex(), -1);
    // Setting -1 changes the index alone: the item selected before keeps its active mark. The mark
    // and the index can therefore differ.
    EXPECT_TRUE(l->Items()->Items(2)->Active);
}

TEST_F(SkinOffice, AnIndexPastTheItemsIsStoredWithoutAnEventOrARaise)
{
    TbsSkinOfficeListBox* l = MakeList(4);
    LogItems(l);
    for (int v : {4, 99, INT_MAX}) {
        // A valid selection comes first, so that there is an active mark for the bad index to take
        // away.
        l->SetItemIndex(1);
        TakeLog();
        EXPECT_NO_THROW(l->SetItemIndex(v));
        // The value is stored as it was given, not cut to the range, so code that reads the index
        // has to check it against the count before using it.
        EXPECT_EQ(l->ItemIndex(), v);
        EXPECT_EQ(TakeLog(), "");
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(l->Items()->Items(i)->Active);
    }
    // The moves start from the last item that exists.
    l->SetItemIndex(99);
    l->FindUp();
    // Moving up from 99 lands on 3, the last of the four items. Moving down finds nothing further
    // on and leaves the 99 as it is.
    EXPECT_EQ(l->ItemIndex(), 3);
    l->SetItemIndex(99);
    l->FindDown();
    EXPECT_EQ(l->ItemIndex(), 99);
    l->SetItemIndex(99);
    l->FindPageUp();
    // The four rows take 120 of the 146 pixels, so one page up reaches the first item.
    EXPECT_EQ(l->ItemIndex(), 0);
    l->SetItemIndex(99);
    l->FindPageDown();
    EXPECT_EQ(l->ItemIndex(), 99);
    // The items survive the index; new items come back marked where it points.
    l->SetItemIndex(1);
    l->Items()->Clear();
    // Clearing the items does not reset the index. It waits for new items, and the second one
    // added is marked as soon as it exists.
    EXPECT_EQ(l->ItemIndex(), 1);
    l->Items()->Add();
    l->Items()->Add();
    EXPECT_TRUE(l->Items()->Items(1)->Active);
}

TEST_F(SkinOffice, KeysSkipHeadersAndDisabledItemsAndPagesStopAfterAHeader)
{
    // Index 0, 4 and 11 are headers and 3 is disabled, so the items that can be chosen are 1, 2
    // and 5 to 10.
    TbsSkinOfficeListBox* l = MakeGroups("hiidhiiiiiih");
    LogItems(l);
    l->SetFocus();
    struct {
        int From;
        WORD Key;
        int To;
    } cases[] = {
        {1, VK_UP, 1},   {2, VK_UP, 1},    {5, VK_UP, 2},    {2, VK_DOWN, 5}, {10, VK_DOWN, 10},
        {1, VK_NEXT, 5}, {5, VK_PRIOR, 2}, {10, VK_NEXT, 10}, {6, VK_NEXT, 10}, {-1, VK_DOWN, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.From) + " key " + std::to_string(k.Key));
        l->SetItemIndex(k.From);
        // Setting the start index fires events of its own, so the log is emptied before the key is
        // sent.
        TakeLog();
        Key(k.Key);
        EXPECT_EQ(l->ItemIndex(), k.To);
        // A key that cannot move the selection raises no events, although setting the same index
        // from code would.
        EXPECT_EQ(TakeLog(), k.To == k.From ? "" : "item" + std::to_string(k.To) + "|OnItemClick");
    }
}

TEST_F(SkinOffice, APressSelectsSilentlyTheReleaseWithEventsAndTheCheckAfterThem)
{
    TbsSkinOfficeListBox* l = MakeGroups("hiidi");
    l->SetShowCheckBoxes(true);
    LogItems(l);
    Pump();
    l->CalcItemRects();
    const TRect r2 = l->Items()->Items(2)->ItemRect;
    // 40 pixels in from the left is past the check column, so this press and release select the
    // item without toggling it; 5 pixels in, as used below, is inside the column.
    Press(l, r2.Left + 40, r2.Top + 5);
    EXPECT_EQ(l->ItemIndex(), 2);
    EXPECT_EQ(TakeLog(), "");
    Release(l, r2.Left + 40, r2.Top + 5);
    EXPECT_EQ(TakeLog(), "item2|OnItemClick");
    EXPECT_FALSE(l->Items()->Items(2)->Checked());
    // In the check column of the selected item: the selection events, then the toggle.
    Click(l, r2.Left + 5, r2.Top + 5);
    // The toggle comes last, so a selection handler still sees the old check state.
    EXPECT_EQ(TakeLog(), "item2|OnItemClick|OnItemCheckClick");
    EXPECT_TRUE(l->Items()->Items(2)->Checked());
    // Space toggles the selected item without the selection events.
    Key(VK_SPACE);
    EXPECT_FALSE(l->Items()->Items(2)->Checked());
    EXPECT_EQ(TakeLog(), "OnItemCheckClick");
    // Headers, disabled items and right clicks select nothing.
    for (int i : {0, 3}) {
        const TRect r = l->Items()->Items(i)->ItemRect;
        Click(l, r.Left + 40, r.Top + 5);
    }
    const TRect r4 = l->Items()->Items(4)->ItemRect;
    // Item 4 is enabled and would take a left click, so it is the button that makes the difference
    // here.
    H().Click(Screen(l, r4.Left + 40, r4.Top + 5), mbiRight);
    Pump();
    EXPECT_EQ(l->ItemIndex(), 2);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SkinOffice, ItemSettersReportTheChangeDataOnlyStoresAndAssignCopiesTheFields)
{
    TbsSkinOfficeListBox* l = MakeList(0);
    TbsSkinOfficeItem* a = l->Items()->Add();
    for (int i = 0; i < 5; ++i)
        l->Items()->Add();
    ASSERT_NE(l->ScrollBar, nullptr);
    a->SetHeader(true);
    // The six rows needed 180 before; the header takes 10 off without any call to lay the list out
    // again.
    EXPECT_EQ(l->ScrollBar->Max(), 170);
    int dummy = 0;
    a->SetData(&dummy);
    a->SetCaption("Cap");
    a->SetTitle("Title");
    a->SetImageIndex(3);
    a->SetChecked(true);
    a->SetEnabled(false);
    a->OnClick = TNotifyEvent::FromCallable([](TObject*) {});
    TbsSkinOfficeItem* b = l->Items()->Add();
    b->Assign(a);
    EXPECT_EQ(b->Caption(), "Cap");
    EXPECT_EQ(b->Title(), "Title");
    EXPECT_EQ(b->ImageIndex(), 3);
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(b->Enabled());
    EXPECT_TRUE(b->Header());
    // The data pointer and the click handler stay behind when an item is assigned. A caller that
    // copies items has to set both again.
    EXPECT_EQ(b->Data(), nullptr);
    EXPECT_FALSE(b->OnClick.Assigned());
    TStringList other;
    EXPECT_THROW(b->Assign(&other), EConvertError);
    // The list holds the first item, five more and the copy, seven in all, so 7 is the first index
    // out of range.
    EXPECT_THROW(l->Items()->Items(7), EListError);
}

// ---- the combo box ----

TEST_F(SkinOffice, TheDropMarkerComesFromTheButtonEntrysOwnPicture)
{
    // The button entry lies in a picture of its own; at the marker's place the combo's picture holds
    // something else.
    const int pic = Probe->AddPicture(64, 32, 0x102030);
    // The marker is a 9 x 6 field in the transparent colour with a 5 x 4 green block inside. Green
    // at the button's centre shows that the right picture was read, and the field's own colour
    // must not be drawn.
    TCanvas* k = Probe->SD->FActivePictures->Items(pic)->Canvas();
    k->Brush()->SetColor(TProbeSkin::Color(0xFF00FF));
    k->FillRect(Rect(40, 0, 49, 6));
    k->Brush()->SetColor(TProbeSkin::Color(0x00FF00));
    k->FillRect(Rect(42, 1, 47, 5));
    auto* e = Probe->Add<TbsDataSkinButtonControl>("combobutton");
    e->PictureIndex = pic;
    e->SkinRect = Rect(0, 0, 20, 18);
    e->LTPoint = TPoint{2, 2};
    e->RTPoint = TPoint{18, 2};
    e->LBPoint = TPoint{2, 16};
    e->RBPoint = TPoint{18, 16};
    e->ClRect = Rect(2, 2, 18, 16);
    e->MenuMarkerRect = Rect(40, 0, 49, 6);
    e->MenuMarkerTransparentColor = TProbeSkin::Color(0xFF00FF);
    TbsSkinOfficeComboBox* c = MakeCombo(Form, Rect(10, 10, 130, 51), 3);
    // The skin is set only after its button entry is complete, so the combo finds the entry when
    // it takes the skin up.
    c->SetSkinData(Probe->SD);
    Pump();
    const TRect r = c->Button.R;
    ASSERT_FALSE(RectIsEmpty(r));
    // The marker is drawn in the middle of the button, so its green block covers the centre, while
    // a point near the corner still shows the button's face.
    EXPECT_EQ(At(c, r.Left + r.Width() / 2, r.Top + r.Height() / 2), 0x00FF00u);
    EXPECT_EQ(At(c, r.Left + 1, r.Top + 1), 0x102030u);
}

TEST_F(SkinOffice, ComboItemIndexFiresOnClickThenOnChangeEveryCall)
{
    TbsSkinOfficeComboBox* c = MakeCombo(Form, Rect(10, 10, 130, 51), 6);
    c->SetItemIndex(3);
    c->SetItemIndex(3);
    EXPECT_EQ(TakeLog(), "OnClick|OnChange|OnClick|OnChange");
    for (int v : {-5, 6, INT_MAX}) {
        EXPECT_NO_THROW(c->SetItemIndex(v));
        // The combo also stores an index outside its items as given, but unlike the list it fires
        // both events for it.
        EXPECT_EQ(c->ItemIndex(), v);
        EXPECT_EQ(TakeLog(), "OnClick|OnChange");
    }
    auto* form = new TForm(Application);
    {
        // While a form is loading, a set index must stay silent. The log is read after the scope
        // has ended, so events held back until then would be found as well.
        TLoadingScope scope(form);
        auto* d = new TbsSkinOfficeComboBox(form);
        d->SetParent(form);
        d->OnClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnClick"); });
        d->Items()->Add();
        d->SetItemIndex(0);
        scope.End();
    }
    EXPECT_EQ(TakeLog(), "");
    form->Free();
}

TEST_F(SkinOffice, ComboStepsFireBothEventsEvenAtTheEndsAndTheWheelTowardsTheUserGoesBack)
{
    TbsSkinOfficeComboBox* c = MakeCombo(Form, Rect(10, 10, 130, 51), 6);
    c->SetFocus();
    c->SetItemIndex(0);
    TakeLog();
    Key(VK_UP);
    EXPECT_EQ(c->ItemIndex(), 0);
    // At the first item Up has nowhere to go, yet both events come. A handler must not take an
    // event as proof that the index changed.
    EXPECT_EQ(TakeLog(), "OnClick|OnChange");
    Key(VK_DOWN);
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_EQ(TakeLog(), "OnClick|OnChange");
    H().Wheel(-120, Screen(c, 5, 5));
    Pump();
    EXPECT_EQ(c->ItemIndex(), 0);
    H().Wheel(120, Screen(c, 5, 5));
    Pump();
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_EQ(TakeLog(), "OnClick|OnChange|OnClick|OnChange");
    Key(VK_NEXT);
    EXPECT_EQ(c->ItemIndex(), 5);
    // A page is the rows of the list's items area (four of 30 in 146), up to the farthest item.
    Key(VK_PRIOR);
    EXPECT_EQ(c->ItemIndex(), 0);
}

TEST_F(SkinOffice, ComboDropDownIsRightAlignedAndReselectsTheFirstItemThroughTheSecond)
{
    auto* f = new TForm(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(100, 600, 300, 120);
    f->Show();
    TbsSkinOfficeComboBox* c = MakeCombo(f, Rect(50, 20, 170, 61), 10);
    c->SetListBoxWidth(200);
    c->SetItemIndex(0);
    std::string items;
    for (int i = 0; i < 2; ++i)
        c->Items()->Items(i)->OnClick = TNotifyEvent::FromCallable([&items, i](TObject*) { items += std::to_string(i); });
    TakeLog();
    c->DropDown();
    Pump();
    // Opening the list with item 0 selected passes through item 1 and back to 0. The items' own
    // handlers see both moves, while the combo reports nothing but the drop-down.
    EXPECT_EQ(items, "10");
    EXPECT_EQ(TakeLog(), "OnDropDown");
    TRect lr, cr;
    GetWindowRect(c->FListBox->Handle(), &lr);
    GetWindowRect(c->Handle(), &cr);
    // The list is 200 wide and the combo 120, so with the right edges in line it stands out 80
    // pixels to the left.
    EXPECT_EQ(lr.Right, cr.Right);
    EXPECT_EQ(lr.Width(), 200);
    EXPECT_EQ(lr.Height(), 7 * 30 + 5);
    EXPECT_EQ(lr.Bottom, cr.Top);   // 661 + 215 passes the work area's end at 740
    c->CloseUp(false);
    c->SetListBoxHeight(70);
    c->DropDown();
    GetWindowRect(c->FListBox->Handle(), &lr);
    EXPECT_EQ(lr.Height(), 70);
    // At 70 pixels the list ends at 661 + 70 = 731, within the work area's 740, so this time it
    // opens below the combo.
    EXPECT_EQ(lr.Top, cr.Bottom);
    c->CloseUp(false);
    c->SetListBoxHeight(0);
    c->SetDropDownCount(0);
    c->DropDown();
    GetWindowRect(c->FListBox->Handle(), &lr);
    // With no fixed height and no row count there is nothing to work out a height from, and the
    // list keeps the 70 it had.
    EXPECT_EQ(lr.Height(), 70);
    // The form is freed while the list is still open, so taking down an open list is covered too.
    f->Free();
}

TEST_F(SkinOffice, ComboCloseUpAcceptsWithEventsAndCancelsSilently)
{
    TbsSkinOfficeComboBox* c = MakeCombo(Form, Rect(10, 10, 130, 51), 6);
    c->SetFocus();
    c->SetItemIndex(2);
    TakeLog();
    c->DropDown();
    c->FListBox->SetItemIndex(4);
    Key(VK_ESCAPE);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 2);
    // Cancelling brings neither the selection events nor the close-up event. A handler that has to
    // undo what the drop-down event did cannot count on the latter.
    EXPECT_EQ(TakeLog(), "OnDropDown");
    c->DropDown();
    Key(VK_RETURN);
    // The list opens on the combo's index 2 again, not on the 4 highlighted before the cancel.
    // Accepting it fires the events although the value stays the same.
    EXPECT_EQ(c->ItemIndex(), 2);
    EXPECT_EQ(TakeLog(), "OnDropDown|OnClick|OnChange|OnCloseUp");
    // The mouse: press on the combo, drag to a row, release over it.
    Press(c, 60, 20);
    // The button is still held from the press on the combo, so the release over row 4 both chooses
    // that row and closes the list.
    ASSERT_TRUE(c->IsPopupVisible());
    c->FListBox->CalcItemRects();
    const TRect r = c->FListBox->Items()->Items(4)->ItemRect;
    H().MouseMove(Screen(c->FListBox, r.Left + 10, r.Top + 10));
    Pump();
    EXPECT_EQ(c->FListBox->ItemIndex(), 4);
    Release(c->FListBox, r.Left + 10, r.Top + 10);
    EXPECT_EQ(c->ItemIndex(), 4);
    EXPECT_EQ(TakeLog(), "OnDropDown|OnClick|OnChange|OnCloseUp");
    // Another program takes the display's focus: cancelled.
    c->DropDown();
    c->FListBox->SetItemIndex(1);
    H().FocusOut();
    Pump();
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 4);
    EXPECT_EQ(TakeLog(), "OnDropDown");
    // The focus is given back so that the form ends the test in its usual state.
    H().FocusIn(Form->Handle());
    Pump();
}

TEST_F(SkinOffice, AStaleComboIndexRaisesNothingInTheListsMoves)
{
    TbsSkinOfficeComboBox* c = MakeCombo(Form, Rect(10, 10, 130, 51), 6);
    c->SetFocus();
    c->SetItemIndex(5);
    c->Items()->Clear();
    // Three items replace the six, so the combo's index of 5 now points past the end. Opening and
    // cancelling must leave it alone.
    for (int i = 0; i < 3; ++i)
        c->Items()->Add()->SetCaption("n" + std::to_string(i));
    TakeLog();
    EXPECT_NO_THROW({
        c->DropDown();
        Key(VK_ESCAPE);
    });
    EXPECT_EQ(c->ItemIndex(), 5);
    EXPECT_EQ(TakeLog(), "OnDropDown");
    Key(VK_UP);
    // The step up starts from the last item there is, so the index goes from 5 to 2 instead of 4,
    // which does not exist.
    EXPECT_EQ(c->ItemIndex(), 2);
    EXPECT_EQ(TakeLog(), "OnClick|OnChange");
    // The drag timer's steps with an index past the items.
    c->SetItemIndex(7);
    c->DropDown();
    c->TimerMode = 2;
    // The timer message is sent by hand, once for each of the two modes, so the steps do not
    // depend on the clock. They end on 2, the last of the three items.
    SendMessage(c->Handle(), WM_TIMER, 1, 0);
    c->TimerMode = 1;
    SendMessage(c->Handle(), WM_TIMER, 1, 0);
    EXPECT_EQ(c->FListBox->ItemIndex(), 2);
    // The items go while the list is still open, so Enter, the timer and the wheel all meet an
    // empty list together with an old index.
    c->Items()->Clear();
    EXPECT_NO_THROW({
        Key(VK_RETURN);
        SendMessage(c->Handle(), WM_TIMER, 1, 0);
        H().Wheel(120, Screen(c, 5, 5));
        Pump();
    });
}

// The user picks item 4 in the open list, code then selects item 1 (a job row of another profile): opening
// the list again and clicking item 4 takes item 4.
TEST_F(SkinOffice, AClickOnTheItemPickedLastIsTakenAfterCodeChangedTheCombo)
{
    TbsSkinOfficeComboBox* c = MakeCombo(Form, Rect(10, 10, 130, 51), 6);
    c->SetFocus();
    // One full choice by mouse: the click on the combo opens the list and its release leaves it
    // open, then the row is pointed at and clicked. The rectangles are worked out after opening,
    // since only then is the list laid out.
    auto pick = [&](int Item) {
        Press(c, 60, 20);
        EXPECT_TRUE(c->IsPopupVisible());
        Release(c, 60, 20);
        c->FListBox->CalcItemRects();
        const TRect r = c->FListBox->Items()->Items(Item)->ItemRect;
        const TPoint at{r.Left + 10, r.Top + 10};
        H().MouseMove(Screen(c->FListBox, at.X, at.Y));
        Pump();
        Press(c->FListBox, at.X, at.Y);
        Release(c->FListBox, at.X, at.Y);
        EXPECT_FALSE(c->IsPopupVisible());
    };
    pick(4);
    EXPECT_EQ(c->ItemIndex(), 4);
    // The combo now says 1 while 4 was the item last chosen with the mouse. If the list compared
    // the mouse with that old choice, the second pick of 4 would be passed over.
    c->SetItemIndex(1);
    TakeLog();
    pick(4);
    EXPECT_EQ(c->ItemIndex(), 4);
    EXPECT_EQ(TakeLog(), "OnDropDown|OnClick|OnChange|OnCloseUp");
    // Keys move the highlight as well: the mouse coming back to the item it chose last takes it again.
    Press(c, 60, 20);
    Release(c, 60, 20);
    Key(VK_DOWN);
    // The list opened on 4 and Down moved it to 5, so the mouse comes back to a row that is no
    // longer highlighted, though it is the one it chose last.
    EXPECT_EQ(c->FListBox->ItemIndex(), 5);
    c->FListBox->CalcItemRects();
    const TRect r = c->FListBox->Items()->Items(4)->ItemRect;
    H().MouseMove(Screen(c->FListBox, r.Left + 10, r.Top + 10));
    Pump();
    EXPECT_EQ(c->FListBox->ItemIndex(), 4);
    c->CloseUp(false);
}

// While the list is open the keys move its highlight without a selection event (the handlers that write
// the selected job and move the focus run only for a choice); Enter takes the highlighted item, Escape
// goes back, and neither reaches the form's default or cancel button.
TEST_F(SkinOffice, KeysInTheOpenListMoveTheHighlightOnlyEnterTakesItEscapeGoesBack)
{
    TbsSkinOfficeComboBox* c = MakeCombo(Form, Rect(10, 10, 130, 51), 8);
    auto* cancel = Make<TButton>(Form, Rect(150, 10, 220, 35));
    cancel->SetCancel(true);
    auto* ok = Make<TButton>(Form, Rect(150, 40, 220, 65));
    ok->SetDefault(true);
    // Both buttons write to the same log as the combo, so a key that slipped through to the form
    // would show up in the expected events below.
    for (TButton* b : {cancel, ok})
        b->OnClick = TNotifyEvent::FromCallable([this, b, cancel](TObject*) { Log.Add(b == cancel ? "cancel" : "ok"); });
    c->SetFocus();
    c->SetItemIndex(2);
    // The cases run on one combo, each starting from the index the one before it took. The first
    // goes from 2 over 3, 4 and 3 to 4; the second moves down to 1 but Escape leaves 4, where the
    // third starts.
    struct TCase {
        std::vector<WORD> Keys;
        WORD Close;
        int Highlight, Taken;
        const char* Closing;   // the events of the close
    } cases[] = {
        {{VK_DOWN, VK_DOWN, VK_UP, VK_RIGHT}, VK_RETURN, 4, 4, "OnClick|OnChange|OnCloseUp"},
        {{VK_UP, VK_LEFT, VK_LEFT}, VK_ESCAPE, 1, 4, ""},
        {{VK_NEXT}, VK_RETURN, 7, 7, "OnClick|OnChange|OnCloseUp"},
        {{VK_PRIOR}, VK_ESCAPE, 0, 7, ""},
    };
    for (const TCase& t : cases) {
        // This drops what is left in the log, in the first case the events of setting index 2.
        TakeLog();
        Key(VK_DOWN, false, false, true);
        ASSERT_TRUE(c->IsPopupVisible());
        for (WORD k : t.Keys)
            Key(k);
        EXPECT_TRUE(c->IsPopupVisible());
        EXPECT_EQ(c->FListBox->ItemIndex(), t.Highlight);
        EXPECT_EQ(TakeLog(), "OnDropDown") << "no selection event while open";
        Key(t.Close);
        EXPECT_FALSE(c->IsPopupVisible());
        EXPECT_EQ(c->ItemIndex(), t.Taken);
        EXPECT_EQ(TakeLog(), t.Closing);
        EXPECT_TRUE(c->Focused());
    }
    // Closed, the same keys step with their events, and Enter and Escape go to the form's buttons.
    Key(VK_DOWN);
    // The combo stands on 7, the last of eight items, so Down changes nothing and still fires both
    // events.
    EXPECT_EQ(c->ItemIndex(), 7);
    EXPECT_EQ(TakeLog(), "OnClick|OnChange");
    Key(VK_ESCAPE);
    Key(VK_RETURN);
    EXPECT_EQ(TakeLog(), "cancel|ok");
}

}   // namespace
