// The list box (items through LB_ messages, selection events, owner drawing, search, scroll state) and
// the combo box (its drop-down list, keys and events).
#include "CtlTestSupport.h"

#include "Exceptions.h"
#include "StdCtrls.h"

namespace {

// Drives a list box and a combo box through property calls, window messages and simulated mouse
// and key input, then checks their state, geometry, drawing and events. Each fixture builds its
// control on the form in SetUp and lets the event handlers append to one log, so a single string
// comparison proves which events came and in what order. Input takes effect once Pump has run, so
// results are read after it. The click points are worked out from the control's place at (10, 10)
// and its 13 px rows.
class CtlListBox : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        List = Make<TListBox>(Form, Bounds(10, 10, 100, 70));
        // Without a border the rows start at the control's own top edge, so row n begins at y = 10
        // + 13 * n.
        List->SetBorderStyle(bsNone);
        List->OnClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnClick:" + std::to_string(List->ItemIndex())); });
        // The order matters to the tests: "apple" at 0 and "Apricot" at 7 share a prefix in
        // different case, and eight items are more than the five rows that fit.
        for (const char* s : {"apple", "Banana", "cherry", "date", "Elder", "fig", "grape", "Apricot"})
            List->Items()->Add(s);
    }
    TListBox* List = nullptr;
    TEventLog Log;
};

TEST_F(CtlListBox, CodeSelectsSilentlyTheUserWithOnClick)
{
    List->SetItemIndex(2);
    EXPECT_EQ(List->ItemIndex(), 2);
    // An index past either end clears the selection; it is neither clamped nor an error.
    List->SetItemIndex(99);
    EXPECT_EQ(List->ItemIndex(), -1);
    List->SetItemIndex(-5);
    EXPECT_EQ(List->ItemIndex(), -1);
    SendMessage(List->Handle(), LB_SETCURSEL, 3, 0);
    EXPECT_EQ(List->ItemIndex(), 3);
    EXPECT_EQ(Log.Text, "");
    // Rows are the font's 13 px: the third row is item 2.
    H().Click(TPoint{20, 10 + 2 * 13 + 5});
    Pump();
    H().Key(VK_DOWN);
    H().Key(VK_END);
    // The second End finds item 7 already selected and so adds nothing to the log.
    H().Key(VK_END);
    Pump();
    EXPECT_EQ(Log.Text, "OnClick:2|OnClick:3|OnClick:7") << "nothing when the selection stays";
}

TEST_F(CtlListBox, ItemsChangeThroughMessagesTheWindowSees)
{
    std::vector<std::string> seen;
    List->PushHook([&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == LB_ADDSTRING || m.Msg == LB_INSERTSTRING || m.Msg == LB_DELETESTRING || m.Msg == LB_RESETCONTENT)
            seen.push_back(MessageName(m.Msg));
        // The hook only records; handing the message on lets the list carry it out.
        next(m);
    });
    List->Items()->Add("x");
    List->Items()->Insert(0, "y");
    // With "y" now at 0, index 1 is "apple".
    List->Items()->Delete(1);
    List->Items()->Clear();
    EXPECT_EQ(seen, (std::vector<std::string>{"LB_ADDSTRING", "LB_INSERTSTRING", "LB_DELETESTRING", "LB_RESETCONTENT"}));
    List->SetSorted(true);
    for (const char* s : {"b", "C", "a"})
        List->Items()->Add(s);
    // The order ignores case: by character code "C" would come before "a".
    EXPECT_EQ(List->Items()->Text(), "a\r\nb\r\nC\r\n");
    TObject marker;
    // The object has to travel with its string to the sorted place, index 3 after "C". The marker
    // is on the stack, so the list must not own it.
    List->Items()->AddObject("d", &marker);
    EXPECT_EQ(List->Items()->Objects(3), &marker);
    // Four items are left, so 9 is out of range: the property throws where the raw message answers
    // LB_ERR.
    EXPECT_THROW(List->Items()->Strings(9), EStringListError);
    EXPECT_EQ(SendMessage(List->Handle(), LB_DELETESTRING, 9, 0), LB_ERR);
}

TEST_F(CtlListBox, FindStringAndTypedPrefixes)
{
    // The search starts at the item behind "after", so -1 begins at the top. Going through
    // intptr_t keeps the -1 intact in the unsigned WPARAM.
    auto find = [&](int after, const char* s) { return int(SendMessage(List->Handle(), LB_FINDSTRING, WPARAM(intptr_t(after)), LPARAM(s))); };
    EXPECT_EQ(find(-1, "ap"), 0);
    EXPECT_EQ(find(0, "AP"), 7) << "case-insensitive, after the start";
    EXPECT_EQ(find(7, "ap"), 0) << "wrapping";
    EXPECT_EQ(find(-1, "zz"), LB_ERR);
    List->SetFocus();
    Pump();
    H().TypeText("e");
    Pump();
    EXPECT_EQ(List->ItemIndex(), 4);
    AdvanceTime(100);
    H().TypeText("l");
    Pump();
    EXPECT_EQ(List->ItemIndex(), 4) << "\"el\" within 500 ms";
    // Had the old prefix lived on, "elg" would match nothing and the selection would stay at 4.
    AdvanceTime(600);
    H().TypeText("g");
    Pump();
    EXPECT_EQ(List->ItemIndex(), 6) << "a new prefix after 500 ms";
    // The same search again answers for the items as they stand after each kind of change.
    EXPECT_EQ(find(-1, "zz"), LB_ERR);
    List->Items()->Add("zz1");
    EXPECT_EQ(find(-1, "zz"), 8) << "added";
    List->Items()->Insert(1, "zz0");
    EXPECT_EQ(find(-1, "zz"), 1) << "inserted";
    List->Items()->Delete(1);
    EXPECT_EQ(find(-1, "zz"), 8) << "deleted";
    List->Items()->SetStrings(0, "zz2");
    EXPECT_EQ(find(-1, "zz"), 0) << "replaced";
    // "zz2" has taken the place of "apple", so seven other names sort before "zz1", which lands at
    // 7.
    List->SetSorted(true);
    EXPECT_EQ(find(-1, "zz"), 7) << "sorted";
    List->Items()->Clear();
    EXPECT_EQ(find(-1, "zz"), LB_ERR) << "cleared";
}

TEST_F(CtlListBox, OwnerDrawingGetsThePreparedCanvasAndTheFocusLast)
{
    List->SetStyle(lbOwnerDrawFixed);
    List->SetItemHeight(20);
    std::vector<std::string> drawn;
    List->OnDrawItem = TDrawItemEvent::FromCallable([&](TWinControl* c, int index, TRect r, TOwnerDrawState st) {
        TCanvas* canvas = static_cast<TListBox*>(c)->Canvas();
        // An entry reads index@top plus flags: "1@20sfh" is item 1 at y 20, selected, focused,
        // with the highlight brush already set before the handler runs.
        drawn.push_back(std::to_string(index) + "@" + std::to_string(r.Top) + ((st & odSelected) ? "s" : "") +
                        ((st & odFocused) ? "f" : "") +
                        (canvas->Brush()->Color() == clHighlight ? "h" : ""));
        canvas->FillRect(r);
    });
    List->SetItemIndex(1);
    List->SetFocus();
    Pump();
    // Drops what selecting and focusing painted, so that exactly one full repaint is compared.
    drawn.clear();
    List->Invalidate();
    Pump();
    // Rows of 20 px in 70 px start at 0, 20, 40 and 60; the last is cut off but still drawn.
    EXPECT_EQ(drawn, (std::vector<std::string>{"0@0", "1@20sfh", "2@40", "3@60"}));
    // The focus rectangle is drawn after the item (XOR over the highlight).
    EXPECT_EQ(Pixel(10, 10 + 20), 0xFFFFFFu - Rgb(clHighlight));
    // An empty list draws its focus with itemID -1.
    std::vector<int> ids;
    // Watches the draw requests themselves, since itemID is unsigned in the structure and has to
    // be cast back to show -1.
    Subclass(List, [&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == CN_DRAWITEM)
            ids.push_back(int(reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->itemID));
        inherited(m);
    });
    List->Clear();
    Pump();
    EXPECT_EQ(ids, (std::vector<int>{-1}));
}

TEST_F(CtlListBox, ScrollStateInItems)
{
    // 70 px hold 5 whole rows of 13.
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(List->Handle(), SB_VERT, &si);
    // The range counts items from 0, so eight items give a maximum of 7.
    EXPECT_EQ(si.nMax, 7);
    EXPECT_EQ(si.nPage, 5u);
    si.fMask = SIF_POS;
    si.nPos = 2;
    SetScrollInfo(List->Handle(), SB_VERT, &si, TRUE);
    // SetScrollInfo moves only the bar; this message makes the list take over the position.
    SendMessage(List->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0);
    EXPECT_EQ(List->TopIndex(), 2);
    // Eight items less a page of five leave 3 as the highest top index.
    SendMessage(List->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(List->TopIndex(), 3) << "never past the last page";
    List->SetFocus();
    Pump();
    H().Wheel(120, TPoint{20, 20});
    Pump();
    EXPECT_EQ(List->TopIndex(), 0);
    for (int i = 0; i < 10; ++i)
        List->Items()->Add("more" + std::to_string(i));
    H().Wheel(-120, TPoint{20, 20});
    Pump();
    EXPECT_EQ(List->TopIndex(), 3) << "three rows a notch";
    // Two columns of 5 rows: 18 items make 4 columns, scrolled in columns.
    List->SetColumns(2);
    si.fMask = SIF_ALL;
    GetScrollInfo(List->Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 3);
    EXPECT_EQ(si.nPage, 2u);
    // Each column is 50 px wide, so x 60 is in the second and y 14 in its second row: 5 + 1 items
    // past the top one.
    EXPECT_EQ(List->ItemAtPos(TPoint{60, 14}, true), List->TopIndex() + 6);
}

TEST_F(CtlListBox, ExtendedMultiSelection)
{
    List->SetMultiSelect(true);
    H().Click(TPoint{20, 10 + 5});
    H().KeyDown(VK_SHIFT);
    // The plain click set the anchor at row 0, so Shift selects rows 0 to 3.
    H().Click(TPoint{20, 10 + 3 * 13 + 5});
    H().KeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(List->SelCount(), 4);
    H().KeyDown(VK_CONTROL);
    // Ctrl toggles row 1 alone and leaves the other three selected.
    H().Click(TPoint{20, 10 + 13 + 5});
    H().KeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(List->SelCount(), 3);
    EXPECT_FALSE(List->Selected(1));
}

class CtlComboBox : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        Combo = Make<TComboBox>(Form, Bounds(10, 10, 120, 21));
        for (int i = 0; i < 12; ++i)
            Combo->Items()->Add("item" + std::to_string(i));
        // The text is read when the event arrives, so the log also proves that it was already
        // updated by then.
        Combo->OnSelect = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnSelect:" + Combo->Text()); });
        Combo->OnChange = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnChange:" + Combo->Text()); });
        Combo->OnDropDown = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnDropDown"); });
        Combo->OnCloseUp = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnCloseUp"); });
    }
    TComboBox* Combo = nullptr;
    TEventLog Log;
};

TEST_F(CtlComboBox, TheListOpensUnderTheComboKeysChooseAndCodeIsSilent)
{
    Combo->SetStyle(csDropDownList);
    Combo->SetItemIndex(2);
    EXPECT_EQ(Combo->Text(), "item2");
    EXPECT_EQ(Log.Text, "");
    Combo->SetFocus();
    Pump();
    // With its last flag set this key opens the list; the plain VK_DOWN further on moves the
    // choice inside it.
    H().Key(VK_DOWN, false, false, true);
    Pump();
    ASSERT_TRUE(Combo->DroppedDown());
    TRect r;
    GetWindowRect(Combo->DropList()->Handle(), &r);
    // The combo ends at 10 + 21 = 31. Eight of the twelve items show, and the 2 is a one-pixel
    // border above and below.
    EXPECT_EQ(r, Bounds(10, 31, 120, 8 * 13 + 2)) << "DropDownCount rows under the combo";
    EXPECT_EQ(GetCapture(), Combo->DropList()->Handle());
    EXPECT_EQ(GetActiveWindow(), Form->Handle()) << "the list never takes the activation";
    H().Key(VK_DOWN);
    H().Key(VK_RETURN);
    Pump();
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Log.Text, "OnDropDown|OnSelect:item3|OnChange:item3|OnCloseUp");
    Log.Clear();
    H().Key(VK_F4);
    H().Key(VK_DOWN);
    // Escape drops the move to item 4: the index stays 3 and neither OnSelect nor OnChange comes.
    H().Key(VK_ESCAPE);
    Pump();
    EXPECT_EQ(Combo->ItemIndex(), 3);
    EXPECT_EQ(Log.Text, "OnDropDown|OnCloseUp");
    Log.Clear();
    // A click opens it, a press outside closes it, a click on an item takes it.
    H().Click(TPoint{50, 20});
    Pump();
    ASSERT_TRUE(Combo->DroppedDown());
    H().Click(TPoint{300, 250});
    Pump();
    EXPECT_FALSE(Combo->DroppedDown());
    H().Click(TPoint{50, 20});
    // List top 31, border 1, five rows of 13 and 4 px into the sixth: item 5, as long as the list
    // is not scrolled.
    H().Click(TPoint{50, 31 + 1 + 5 * 13 + 4});
    Pump();
    EXPECT_EQ(Combo->ItemIndex(), 5);
    EXPECT_EQ(Log.Text, "OnDropDown|OnCloseUp|OnDropDown|OnSelect:item5|OnChange:item5|OnCloseUp");
}

TEST_F(CtlComboBox, TheListGoesAboveWhereTheWorkAreaEnds)
{
    // The combo now spans y 660 to 681. Below it the 106 px list would reach 787, past 740, so its
    // bottom goes to the combo's top.
    Form->SetBounds(0, 650, 400, 90);
    Combo->SetDroppedDown(true);
    TRect r;
    GetWindowRect(Combo->DropList()->Handle(), &r);
    EXPECT_EQ(r.Bottom, 660) << "the work area ends at 740";
    EXPECT_EQ(r.Height(), 8 * 13 + 2);
    Combo->SetDroppedDown(false);
}

TEST_F(CtlComboBox, TheDropDownStyleEditsAndArrowsChoose)
{
    Combo->SetFocus();
    Pump();
    ASSERT_TRUE(Combo->EditControl()->Focused());
    H().TypeText("it");
    Pump();
    // Typing tells OnChange per character and selects no item, although "it" begins every one of
    // them.
    EXPECT_EQ(Combo->Text(), "it");
    EXPECT_EQ(Combo->ItemIndex(), -1);
    // From no selection Down takes the first item, without opening the list: the log has no
    // OnDropDown.
    H().Key(VK_DOWN);
    Pump();
    EXPECT_EQ(Combo->Text(), "item0");
    EXPECT_EQ(Log.Text, "OnChange:i|OnChange:it|OnSelect:item0|OnChange:item0");
}

}   // namespace
