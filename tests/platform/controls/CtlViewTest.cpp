// The list view (report style with the job list's columns, owner data, custom draw, the header, label
// editing, events and scroll state), the tree view (lazy children, selection rules, rows and scrolling)
// and the page control (tab sizes, TCM_ADJUSTRECT, changes, the scroller).
#include "CtlTestSupport.h"

#include <cstring>
#include <map>

#include "ComCtrls.h"
#include "ImgList.h"
#include "StdCtrls.h"

namespace {

// ---- list view ----

class CtlListView : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        LV = Make<TListView>(Form, Bounds(10, 10, 300, 120));
        // With no border, client coordinates start at the control's own corner, so a client point
        // (x, y) is form point (10 + x, 10 + y). The mouse points and pixel probes below rest on
        // that sum.
        LV->SetBorderStyle(bsNone);
        LV->SetViewStyle(vsReport);
        LV->SetGridLines(true);
        // The job list's shape: 7 visible columns among 25; hidden ones are 0 wide with MaxWidth 1.
        const int widths[] = {80, 70, 70, 80, 70, 0, 80, 80};
        // Columns 8 to 24 take width 0 without reading the array, which has eight entries; column
        // 5 is 0 from the array itself. The seven visible widths add up to 530, the figure the
        // scroll tests use.
        for (int i = 0; i < 25; ++i) {
            TListColumn* c = LV->Columns()->Add();
            c->SetCaption("c" + std::to_string(i));
            c->SetWidth(i < 8 ? widths[i] : 0);
            if (c->Width() == 0)
                c->SetMaxWidth(1);
        }
        // The handler reads the item's index at once, so it relies on getting a real item. Entries
        // end up in one string parted by "|", which lets a test compare the whole order of events
        // at once.
        LV->OnChange = TLVChangeEvent::FromCallable(
            [this](TObject*, TListItem* i, TItemChange) { Log.Add("OnChange:" + std::to_string(i->Index())); });
        LV->OnSelectItem = TLVSelectItemEvent::FromCallable([this](TObject*, TListItem* i, bool s) {
            Log.Add("OnSelectItem:" + std::to_string(i->Index()) + (s ? ":1" : ":0"));
        });
    }
    // Captions are set after the row has been added, so each row also counts as a change and
    // reaches OnChange. A test that compares the log has to clear it after calling this.
    void AddRows(int n)
    {
        LV->Items()->BeginUpdate();
        for (int i = 0; i < n; ++i) {
            TListItem* it = LV->Items()->Add();
            it->SetCaption("row" + std::to_string(i));
            it->SubItems()->Add("s1-" + std::to_string(i));
        }
        LV->Items()->EndUpdate();
    }
    TListView* LV = nullptr;
    TEventLog Log;
};

TEST_F(CtlListView, RowsPageAndScrollStateOfTheReportStyle)
{
    AddRows(20);
    Pump();
    // Header tmHeight + 6 = 19; rows 13 + 2 + 1 (grid) = 16; (120 - 19) / 16 = 6 whole rows.
    EXPECT_EQ(LV->HeaderHeight(), 19);
    EXPECT_EQ(LV->RowHeight(), 16);
    EXPECT_EQ(SendMessage(LV->Handle(), LVM_GETCOUNTPERPAGE, 0, 0), 6);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(LV->Handle(), SB_VERT, &si);
    // The range ends at the last row's index, 20 - 1, while the page is the 6 whole rows.
    EXPECT_EQ(si.nMax, 19);
    EXPECT_EQ(si.nPage, 6u);
    GetScrollInfo(LV->Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 529) << "sum of widths - 1";
    // SetScrollInfo and then SB_THUMBPOSITION scroll once; Scroll rounds dy to rows.
    si.fMask = SIF_POS;
    // SetScrollInfo only places the thumb; the WM_VSCROLL that follows is what the view acts on.
    // Both carry 5, so the top row must be 5 and not 10.
    si.nPos = 5;
    SetScrollInfo(LV->Handle(), SB_VERT, &si, TRUE);
    SendMessage(LV->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(LV->TopIndex(), 5);
    // 25 / 16 is about 1.6 rows, which rounds to 2, so the top goes from 5 to 7. Cutting the
    // fraction off would give 6.
    LV->Scroll(0, 25);
    EXPECT_EQ(LV->TopIndex(), 7) << "25 px round to 2 rows";
    LV->Scroll(40, 0);
    // Row 7 is now the top row, so it lies right under the header, from 19 to 19 + 16 = 35. Its
    // left edge is moved 40 px out of view.
    EXPECT_EQ(LV->Items()->Item(7)->DisplayRect(drBounds), Rect(-40, 19, 530 - 40, 35)) << "bounds span every column";
    // The header moves with the horizontal scroll; the wheel moves three rows.
    TRect hr;
    GetWindowBounds(LV->HeaderHandle(), &hr);
    EXPECT_EQ(hr.Left, -40);
    // The view takes the focus before the wheel turns. One upward notch then brings the top row
    // from 7 to 4.
    LV->SetFocus();
    Pump();
    H().Wheel(120, TPoint{50, 50});
    Pump();
    EXPECT_EQ(LV->TopIndex(), 4);
}

TEST_F(CtlListView, SelectionEventsLosingItemFirstAndClickAfterTheRelease)
{
    AddRows(5);
    LV->OnClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnClick"); });
    Pump();
    Log.Clear();   // (the new rows' captions were changes too)
    // The y value adds up the list's top (10), the header (19) and 5 px into row 0. Holding the
    // button down across a Pump shows that the selection is made on the press and OnClick waits
    // for the release.
    H().MouseDown(mbiLeft, TPoint{30, 10 + 19 + 5});
    Pump();
    Log.Add("released");
    H().MouseUp(mbiLeft, TPoint{30, 10 + 19 + 5});
    Pump();
    EXPECT_EQ(Log.Text, "OnChange:0|OnSelectItem:0:1|released|OnClick");
    Log.Clear();
    // End moves both the selection and the focus to row 4. The focus part matters further down,
    // when a deletion shifts it.
    H().Key(VK_END);
    Pump();
    EXPECT_EQ(Log.Text, "OnChange:0|OnSelectItem:0:0|OnChange:4|OnSelectItem:4:1");
    Log.Clear();
    // There is no Pump before the check, so the events must fire inside SetSelected itself. The
    // focus stays on row 4, since selecting from code does not move it.
    LV->Items()->Item(1)->SetSelected(true);
    EXPECT_EQ(Log.Text, "OnChange:4|OnSelectItem:4:0|OnChange:1|OnSelectItem:1:1") << "code fires the same events";
    // Deleting fires OnDeletion only.
    Log.Clear();
    LV->OnDeletion = TLVDeletedEvent::FromCallable([this](TObject*, TListItem* i) { Log.Add("OnDeletion:" + i->Caption()); });
    // Row 1 holds the selection, so deleting it leaves nothing selected, and no OnChange or
    // OnSelectItem may follow. The focused row 4 slides down to index 3.
    LV->Items()->Delete(1);
    EXPECT_EQ(Log.Text, "OnDeletion:row1");
    EXPECT_EQ(LV->SelCount(), 0);
    EXPECT_EQ(LV->FocusedIndex(), 3) << "the focus moves with the rows after it";
    // The row losing the selection is notified before the other gains it: its handler finds no row selected.
    std::vector<int> selectedThen;
    LV->OnSelectItem = TLVSelectItemEvent::FromCallable([&](TObject*, TListItem*, bool) {
        selectedThen.push_back(LV->Selected() ? LV->Selected()->Index() : -1);
    });
    // Nothing is selected at this point, so the handler runs once and records 3. Home then makes
    // row 3 lose the selection, recorded as -1 because Selected() is null in between, and row 0
    // gain it, recorded as 0.
    LV->Items()->Item(3)->SetSelected(true);
    H().Key(VK_HOME);
    Pump();
    EXPECT_EQ(selectedThen, (std::vector<int>{3, -1, 0}));
    // The handler holds a reference to the local vector, so it is taken off before the vector goes
    // out of scope.
    LV->OnSelectItem = TLVSelectItemEvent();
}

TEST_F(CtlListView, OwnerDataFetchesOncePerVisibleRowAndAShrinkingCountClamps)
{
    // With owner data the rows have no stored text: SetCount gives their number and OnData fills
    // an item when the view asks for it. The handler adds 24 sub-items, one for each column after
    // the caption.
    LV->SetOwnerData(true);
    std::map<int, int> fetches;
    std::vector<std::pair<int, int>> hints;
    LV->OnData = TLVOwnerDataEvent::FromCallable([&](TObject*, TListItem* item) {
        ++fetches[item->Index()];
        item->SetCaption("v" + std::to_string(item->Index()));
        for (int c = 1; c < 25; ++c)
            item->SubItems()->Add("x");
    });
    LV->OnDataHint = TLVOwnerDataHintEvent::FromCallable([&](TObject*, int a, int b) { hints.push_back({a, b}); });
    LV->Items()->SetCount(10000);
    Pump();
    // The first paint has fetched rows already. Clearing both records leaves just what the one
    // repaint below asks for.
    fetches.clear();
    hints.clear();
    LV->Invalidate();
    Pump();
    // Six whole rows and a part of the seventh: one fetch each.
    ASSERT_EQ(fetches.size(), 7u);
    for (auto& [i, n] : fetches) {
        EXPECT_LT(i, 7);
        EXPECT_EQ(n, 1) << "row " << i;
    }
    EXPECT_EQ(hints, (std::vector<std::pair<int, int>>{{0, 6}}));
    // A page down fetches the next page; selection is kept as ranges.
    LV->SetMultiSelect(true);
    LV->SetFocus();
    LV->SelectAll();
    EXPECT_EQ(LV->SelCount(), 10000);
    SendMessage(LV->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(LV->TopIndex(), 10000 - 6);
    // The focus is put far past the coming count of 50, so the shrink has a top row, a focus and a
    // selection to pull back.
    LV->Items()->Item(9995)->SetFocused(true);
    // The count shrinks under the view: top, focus and selection follow; nothing is fetched outside.
    fetches.clear();
    LV->Items()->SetCount(50);
    Pump();
    // With 50 rows and 6 to a page the last possible top row is 50 - 6 = 44. The focus falls back
    // to the last row, 49, and the selection is cut to the 50 rows left.
    EXPECT_EQ(LV->TopIndex(), 44);
    EXPECT_EQ(LV->FocusedIndex(), 49);
    EXPECT_EQ(LV->SelCount(), 50);
    for (auto& [i, n] : fetches)
        EXPECT_LT(i, 50);
    // Typed prefixes go to OwnerDataFind within 500 ms.
    std::vector<std::string> found;
    // The handler answers through the index parameter, here 12 for whatever is typed, and records
    // the text and the row where the search starts.
    LV->OnDataFind = TLVOwnerDataFindEvent::FromCallable(
        [&](TObject*, TItemFind, const std::string& s, const TPoint&, void*, int start, TSearchDirection, bool, int& index) {
            found.push_back(s + "@" + std::to_string(start));
            index = 12;
        });
    H().TypeText("ab");
    Pump();
    // The focus was on the last row, so the first search starts at 0. The second key lengthens the
    // prefix, and its search starts at row 12 itself, not after it, because the row just found may
    // still match "ab".
    EXPECT_EQ(found, (std::vector<std::string>{"a@0", "ab@12"}));
    EXPECT_EQ(LV->FocusedIndex(), 12);
}

TEST_F(CtlListView, ASubItemChangeRepaintsOnlyItsRow)
{
    AddRows(5);
    // Painting must be finished before the change. Otherwise the update rectangle read below would
    // still hold the area left from adding the rows.
    Pump();
    LV->Items()->Item(2)->SubItems()->SetStrings(0, "changed");
    TRect u;
    // The rectangle has to be read before the next Pump, because painting empties it. Row 2 spans
    // 19 + 32 = 51 to 67, and the width is that of the client area, 300, not the 530 of the
    // columns.
    GetUpdateRect(LV->Handle(), &u, FALSE);
    EXPECT_EQ(u, Rect(0, 19 + 2 * 16, 300, 19 + 3 * 16));
    Pump();
    // A short list of sub-items leaves the later cells blank.
    TListItem* it = LV->Items()->Item(3);
    it->SubItems()->Clear();
    Pump();
    // This probes row 3, 5 px into column 1, which starts at 80. The cell's text is gone, so the
    // pixel must show the window colour and not remains of "s1-3".
    EXPECT_EQ(Pixel(10 + 80 + 5, 10 + 19 + 3 * 16 + 5), Rgb(clWindow));
}

TEST_F(CtlListView, CustomDrawSkipsOrDrawsEachItemAndTheGridStays)
{
    AddRows(3);
    std::vector<std::string> calls;
    // A "?" is added when the canvas font is not 13 px high, so a canvas handed over without the
    // view's font breaks the comparison below. Setting def to false for row 1 asks the view to
    // draw nothing there.
    LV->OnCustomDrawItem = TLVCustomDrawItemEvent::FromCallable(
        [&](TCustomListView* v, TListItem* item, TCustomDrawState, bool& def) {
            calls.push_back("item" + std::to_string(item->Index()) + (v->Canvas()->Font()->Height() == -13 ? "" : "?"));
            def = item->Index() != 1;
        });
    // Sub-item calls start at 1, as the caption is covered by the item call. Columns from 3 on are
    // left out of the record to keep the expected list short.
    LV->OnCustomDrawSubItem = TLVCustomDrawSubItemEvent::FromCallable(
        [&](TCustomListView*, TListItem* item, int sub, TCustomDrawState, bool&) {
            if (sub < 3)
                calls.push_back("sub" + std::to_string(item->Index()) + "." + std::to_string(sub));
        });
    LV->Invalidate();
    Pump();
    // Row 1 has no "sub1." entries: refusing the default drawing of the item also drops the calls
    // for its sub-items.
    EXPECT_EQ(calls, (std::vector<std::string>{"item0", "sub0.1", "sub0.2", "item1", "item2", "sub2.1", "sub2.2"}));
    // Item 1 draws nothing: its caption cell is background; the grid line under it stays.
    EXPECT_EQ(Pixel(10 + 4, 10 + 19 + 16 + 5), Rgb(clWindow));
    // The same spot one row higher hits black text, which shows that the blank pixel in row 1 is
    // due to the handler and not to a probe that misses the glyph.
    EXPECT_EQ(Pixel(10 + 4, 10 + 19 + 5), 0x000000u);
    // The horizontal grid line is the last pixel line of row 1, at 2 * 16 - 1 below the header.
    // The vertical one probed next is the last pixel of column 0, at x = 79.
    EXPECT_EQ(Pixel(10 + 40, 10 + 19 + 2 * 16 - 1), Rgb(clBtnFace));
    EXPECT_EQ(Pixel(10 + 79, 10 + 19 + 16 + 5), Rgb(clBtnFace));
}

TEST_F(CtlListView, HeaderSectionsDividersAndColumnClicks)
{
    // All 530 px of columns fit in 560, so header positions need no scroll offset.
    LV->SetWidth(560);
    AddRows(2);
    Pump();
    HWND hdr = LV->HeaderHandle();
    ASSERT_TRUE(IsWindow(hdr));
    std::string cls;
    GetClassName(hdr, cls);
    EXPECT_EQ(cls, "SysHeader32");
    EXPECT_EQ(SendMessage(hdr, HDM_GETITEMCOUNT, 0, 0), 25);
    TRect r;
    SendMessage(hdr, HDM_GETITEMRECT, 6, LPARAM(&r));
    // Section 6 begins at 80 + 70 + 70 + 80 + 70 + 0 = 370 and is 80 wide. The hidden column 5
    // adds nothing but still counts among the 25 items.
    EXPECT_EQ(r, Rect(370, 0, 450, 19));
    HDHITTESTINFO info;
    // Columns 4 and 5 both end at 370, so the point 2 px past it could belong to either divider.
    // The visible column must win, or a drag there would open a hidden one.
    info.pt = TPoint{372, 5};
    EXPECT_EQ(SendMessage(hdr, HDM_HITTEST, 0, LPARAM(&info)), 4);
    EXPECT_EQ(info.flags, HHT_ONDIVIDER) << "the divider at 370 is column 4's, not the hidden column 5's";
    info.pt = TPoint{400, 5};
    EXPECT_EQ(SendMessage(hdr, HDM_HITTEST, 0, LPARAM(&info)), 6);
    EXPECT_EQ(info.flags, HHT_ONHEADER);
    std::vector<int> clicked;
    LV->OnColumnClick = TLVColumnClickEvent::FromCallable([&](TObject*, TListColumn* c) { clicked.push_back(c->Index()); });
    H().Click(TPoint{10 + 40, 15});
    // The press lands in column 1 (80 to 150) and the release in column 2 (150 to 220), so neither
    // is reported as clicked.
    H().MouseDown(mbiLeft, TPoint{10 + 100, 15});
    H().MouseUp(mbiLeft, TPoint{10 + 200, 15});
    Pump();
    EXPECT_EQ(clicked, (std::vector<int>{0})) << "a release over another section is no click";
    // Divider drags keep MinWidth and MaxWidth; with FullDrag the width follows live.
    LV->Columns()->Items(1)->SetMaxWidth(90);
    // The drag takes hold of the divider at 150 and moves it 50 px right. That would make column 1
    // 70 + 50 = 120 wide, and MaxWidth holds it at 90.
    H().MouseDown(mbiLeft, TPoint{10 + 150, 15});
    H().MouseMove(TPoint{10 + 200, 15});
    H().MouseUp(mbiLeft, TPoint{10 + 200, 15});
    Pump();
    EXPECT_EQ(LV->Columns()->Items(1)->Width(), 90);
    LV->Columns()->Items(0)->SetMinWidth(30);
    LV->SetFullDrag(true);
    // Dragging the divider from 80 to 20 asks for a width of 20, which MinWidth raises to 30. The
    // width is read before the button is released, so it must already have changed during the
    // move.
    H().MouseDown(mbiLeft, TPoint{10 + 80, 15});
    H().MouseMove(TPoint{10 + 20, 15});
    Pump();
    EXPECT_EQ(LV->Columns()->Items(0)->Width(), 30) << "live";
    H().MouseUp(mbiLeft, TPoint{10 + 20, 15});
    Pump();
    // After RecreateWnd the view hears of a new header.
    int notices = 0;
    // WM_PARENTNOTIFY with WM_CREATE in its low word is what a parent gets when a child window is
    // made. Counting it before passing it on shows that the new header is created once; the
    // inherited call keeps the view working.
    Subclass(LV, [&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == WM_PARENTNOTIFY && LOWORD(m.WParam) == WM_CREATE)
            ++notices;
        inherited(m);
    });
    LV->RecreateWnd();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(IsWindow(LV->HeaderHandle()));
}

TEST_F(CtlListView, LabelEditingCommitsThroughEditAndCancels)
{
    AddRows(3);
    std::string edited;
    // The text comes by reference, so what the handler leaves in it is what gets stored: "new" is
    // recorded and "new!" becomes the caption.
    LV->OnEdited = TLVEditedEvent::FromCallable([&](TObject*, TListItem*, std::string& s) {
        edited = s;
        s += "!";
    });
    // The row is both selected and focused before F2, so the key has a definite row to edit.
    LV->SetItemIndex(1);
    LV->Items()->Item(1)->SetFocused(true);
    LV->SetFocus();
    Pump();
    H().Key(VK_F2);
    Pump();
    ASSERT_TRUE(LV->IsEditing());
    // The result is "new!" and not "row1new!", so typing has to replace the old caption when
    // editing begins.
    H().TypeText("new");
    H().Key(VK_RETURN);
    Pump();
    EXPECT_FALSE(LV->IsEditing());
    EXPECT_EQ(edited, "new");
    EXPECT_EQ(LV->Items()->Item(1)->Caption(), "new!");
    // Esc, a scroll and a deletion cancel.
    edited.clear();
    LV->Items()->Item(0)->EditCaption();
    H().TypeText("zz");
    H().Key(VK_ESCAPE);
    Pump();
    EXPECT_EQ(LV->Items()->Item(0)->Caption(), "row0");
    LV->Items()->Item(2)->EditCaption();
    LV->Items()->Delete(2);
    EXPECT_FALSE(LV->IsEditing());
    EXPECT_EQ(edited, "");
    // OnEditing may refuse; a read-only view edits nothing.
    LV->OnEditing = TLVEditingEvent::FromCallable([](TObject*, TListItem*, bool& allow) { allow = false; });
    EXPECT_FALSE(LV->Items()->Item(0)->EditCaption());
    // The refusing handler is removed first, so that the next refusal can come from the read-only
    // setting alone. LVM_EDITLABELW returns the edit control's handle, hence 0 when no editing
    // starts.
    LV->OnEditing = TLVEditingEvent();
    LV->SetReadOnly(true);
    EXPECT_EQ(SendMessage(LV->Handle(), LVM_EDITLABELW, 0, 0), 0);
}

TEST_F(CtlListView, HandlersMayDeleteItemsAndNothingFiresWhileLoading)
{
    AddRows(4);
    // The handler empties the list from within the selection change that called it. SetItemIndex
    // must then finish without touching the item it was selecting.
    LV->OnSelectItem = TLVSelectItemEvent::FromCallable([this](TObject*, TListItem*, bool s) {
        if (s)
            LV->Items()->Clear();
    });
    LV->SetItemIndex(2);
    EXPECT_EQ(LV->Items()->Count(), 0);
    Log.Clear();
    LV->OnSelectItem = TLVSelectItemEvent();
    {
        // Adding rows and selecting one would normally be logged by the fixture's OnChange. Inside
        // the loading scope the log must stay empty, yet the chosen index has to survive the end
        // of loading.
        TLoadingScope scope(LV);
        AddRows(2);
        LV->SetItemIndex(1);
        scope.End();
    }
    EXPECT_EQ(Log.Text, "");
    EXPECT_EQ(LV->ItemIndex(), 1);
}

// ---- tree view ----

class CtlTreeView : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        TV = Make<TTreeView>(Form, Bounds(10, 10, 150, 100));
        TV->SetBorderStyle(bsNone);
        // The node may be null, which is logged as "-". A change is turned down when the node's
        // text equals Refuse, so a test picks the node to block by its text.
        TV->OnChanging = TTVChangingEvent::FromCallable([this](TObject*, TTreeNode* n, bool& allow) {
            Log.Add("OnChanging:" + (n ? n->Text() : std::string("-")));
            allow = Refuse != (n ? n->Text() : "");
        });
        TV->OnChange = TTVChangedEvent::FromCallable([this](TObject*, TTreeNode* n) { Log.Add("OnChange:" + (n ? n->Text() : std::string("-"))); });
    }
    TTreeView* TV = nullptr;
    TEventLog Log;
    std::string Refuse;
};

TEST_F(CtlTreeView, LazyChildrenAndTheButtonRule)
{
    TTreeNode* a = TV->Items()->Add(nullptr, "a");
    // Setting HasChildren on a node without children promises some for later. OnExpanding keeps
    // the promise for a by adding three, and adds none for b.
    a->SetHasChildren(true);
    TTreeNode* b = TV->Items()->Add(nullptr, "b");
    b->SetHasChildren(true);
    TV->OnExpanding = TTVExpandingEvent::FromCallable([this](TObject*, TTreeNode* n, bool&) {
        Log.Add("OnExpanding:" + n->Text());
        if (n->Text() == "a")
            for (int i = 0; i < 3; ++i)
                TV->Items()->AddChild(n, "a" + std::to_string(i));
    });
    TV->OnExpanded = TTVExpandedEvent::FromCallable([this](TObject*, TTreeNode* n) { Log.Add("OnExpanded:" + n->Text()); });
    a->Expand(false);
    b->Expand(false);
    // For b the second event is missing: after OnExpanding there was still nothing to show, so the
    // node did not expand. The count of 5 is a, b and the three new children.
    EXPECT_EQ(Log.Text, "OnExpanding:a|OnExpanded:a|OnExpanding:b");
    EXPECT_EQ(SendMessage(TV->Handle(), TVM_GETCOUNT, 0, 0), 5);
    EXPECT_FALSE(b->HasChildren()) << "no children: the button goes";
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(TV->RowCount(), 5);
    // A click on a button toggles; a double click toggles.
    Pump();
    // The first level's indent is 19 px wide, so 19 / 2 = 9 hits the middle of the button. The
    // double click at x = 30 lies beyond the indent, on the row itself.
    H().Click(TPoint{10 + 19 / 2, 10 + 5});
    Pump();
    EXPECT_FALSE(a->Expanded());
    H().DoubleClick(TPoint{10 + 30, 10 + 5});
    Pump();
    EXPECT_TRUE(a->Expanded());
}

TEST_F(CtlTreeView, SelectionMovesByTheRules)
{
    TTreeNode* p = TV->Items()->Add(nullptr, "p");
    TTreeNode* c1 = TV->Items()->AddChild(p, "c1");
    TTreeNode* c2 = TV->Items()->AddChild(p, "c2");
    TTreeNode* c3 = TV->Items()->AddChild(p, "c3");
    p->Expand(false);
    TV->SetSelected(c2);
    EXPECT_EQ(Log.Text, "OnChanging:c2|OnChange:c2");
    Log.Clear();
    Refuse = "c3";
    TV->SetSelected(c3);
    EXPECT_EQ(TV->Selected(), c2) << "OnChanging refused";
    Refuse.clear();
    // Deleting the selection selects the next sibling, else the previous one, else the parent.
    Log.Clear();
    // Each deletion leaves one rule to apply: c3 follows c2; c3 has none after it, so c1 is taken;
    // c1 was the last child, so p is. The moves go through OnChanging too, so Refuse had to be
    // cleared first.
    c2->Delete();
    EXPECT_EQ(TV->Selected(), c3);
    c3->Delete();
    EXPECT_EQ(TV->Selected(), c1);
    c1->Delete();
    EXPECT_EQ(TV->Selected(), p);
    EXPECT_EQ(Log.Text, "OnChanging:c3|OnChange:c3|OnChanging:c1|OnChange:c1|OnChanging:p|OnChange:p");
    // A collapse hiding the selection selects the collapsed node.
    TTreeNode* d = TV->Items()->AddChild(p, "d");
    p->Expand(false);
    TV->SetSelected(d);
    Log.Clear();
    p->Collapse(false);
    EXPECT_EQ(Log.Text, "OnChanging:p|OnChange:p");
    EXPECT_EQ(TV->Selected(), p);
    // A handler that deletes the whole tree on a change leaves nothing dangling.
    TV->OnChange = TTVChangedEvent::FromCallable([this](TObject*, TTreeNode*) { TV->Items()->Clear(); });
    p->Expand(false);
    TV->SetSelected(d);
    EXPECT_EQ(TV->Items()->Count(), 0);
    EXPECT_EQ(TV->Selected(), nullptr);
}

TEST_F(CtlTreeView, RowsScrollAndItemRectangles)
{
    TV->SetWidth(120);
    TTreeNode* root = TV->Items()->Add(nullptr, "root");
    for (int i = 0; i < 20; ++i)
        TV->Items()->AddChild(root, "child number " + std::to_string(i));
    root->Expand(false);
    Pump();
    // Rows are 13 + 2 = 15 px: 100 px show 6 whole rows.
    EXPECT_EQ(SendMessage(TV->Handle(), TVM_GETVISIBLECOUNT, 0, 0), 6);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(TV->Handle(), SB_VERT, &si);
    EXPECT_EQ(si.nMax, 20);
    EXPECT_EQ(si.nPage, 6u);
    // The widest label: "child number 10" (15 x 7) at 2 x 19, plus 4.
    GetScrollInfo(TV->Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 38 + 105 + 4 - 1);
    si.fMask = SIF_POS;
    si.nPos = 3;
    SetScrollInfo(TV->Handle(), SB_VERT, &si, TRUE);
    SendMessage(TV->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0);
    EXPECT_EQ(TV->TopRow(), 3);
    SendMessage(TV->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
    // The root is row 0, so child 4 is row 5. With row 3 on top it lies at (5 - 3) * 15 = 30.
    TTreeNode* n = root->Item(4);   // row 5: the third row shown
    TRect r;
    // TVM_GETITEMRECT takes the item's handle in the first bytes of the same rectangle that
    // receives the answer. The answer overwrites the handle, so it has to be copied in again
    // before the second call.
    std::memcpy(static_cast<void*>(&r), &n, sizeof n);
    ASSERT_TRUE(SendMessage(TV->Handle(), TVM_GETITEMRECT, FALSE, LPARAM(&r)));
    EXPECT_EQ(r, Rect(0, 30, 120, 45)) << "the whole row ignores the horizontal scroll";
    std::memcpy(static_cast<void*>(&r), &n, sizeof n);
    SendMessage(TV->Handle(), TVM_GETITEMRECT, TRUE, LPARAM(&r));
    // The label alone does follow the horizontal scroll: it starts at 38 - 10 = 28, and "child
    // number 4" is 14 characters of 7 px plus 4, which ends at 130.
    EXPECT_EQ(r, Rect(38 - 10, 30, 38 - 10 + 7 * 14 + 4, 45));
    // Keys: End, Home, Left to the parent, - and + collapse and expand, * expands everything below.
    TV->SetFocus();
    Pump();
    H().Key(VK_END);
    Pump();
    EXPECT_EQ(TV->Selected(), root->Item(19));
    // Left moves from the last child to the root, and minus then collapses the root. The order
    // counts, as minus acts on the selected node.
    H().Key(VK_LEFT);
    H().Key(VK_SUBTRACT);
    Pump();
    EXPECT_EQ(TV->Selected(), root);
    EXPECT_FALSE(root->Expanded());
    H().Key(VK_MULTIPLY);
    Pump();
    EXPECT_TRUE(root->Expanded());
    // Collapsing left a single row, which brought the view back to the top. One notch down from
    // row 0 gives 3.
    H().Wheel(-120, TPoint{20, 20});
    Pump();
    EXPECT_EQ(TV->TopRow(), 3);
}

TEST_F(CtlTreeView, CustomDrawStagesImagesThroughTheWindowProcAndLabelEditing)
{
    TTreeNode* a = TV->Items()->Add(nullptr, "a");
    TTreeNode* b = TV->Items()->Add(nullptr, "b");
    std::vector<std::string> stages;
    // For b def is set to false in the first stage. The view must then draw nothing and skip the
    // second stage, so "b:post" is missing from the expected list.
    TV->OnAdvancedCustomDrawItem = TTVAdvancedCustomDrawItemEvent::FromCallable(
        [&](TCustomTreeView*, TTreeNode* n, TCustomDrawState, TCustomDrawStage st, bool&, bool& def) {
            stages.push_back(n->Text() + (st == cdPrePaint ? ":pre" : ":post"));
            def = n != b;
        });
    TV->Invalidate();
    Pump();
    EXPECT_EQ(stages, (std::vector<std::string>{"a:pre", "a:post", "b:pre"}));
    EXPECT_EQ(Pixel(10 + 19 + 2 + 1, 10 + 15 + 3), Rgb(clWindow)) << "b drew nothing";
    EXPECT_EQ(Pixel(10 + 19 + 2 + 1, 10 + 3), 0x000000u);
    std::vector<LPARAM> lists;
    // Watching the window procedure shows that SetImages sends TVM_SETIMAGELIST, once and with the
    // list's handle, instead of just storing the list.
    Subclass(TV, [&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == TVM_SETIMAGELIST)
            lists.push_back(m.LParam);
        inherited(m);
    });
    auto* images = new TImageList(Form);
    TV->SetImages(images);
    EXPECT_EQ(lists, (std::vector<LPARAM>{LPARAM(images->Handle())}));
    // A 16 px image plus 2 px is higher than the text row of 13 + 2 = 15, so the image sets the
    // height.
    EXPECT_EQ(TV->RowHeight(), 18) << "16-px images";
    TV->OnAdvancedCustomDrawItem = TTVAdvancedCustomDrawItemEvent();
    TV->SetFocus();
    TV->SetSelected(a);
    Pump();
    H().Key(VK_F2);
    H().TypeText("x");
    H().Key(VK_RETURN);
    Pump();
    EXPECT_EQ(a->Text(), "x");
}

// ---- page control ----

class CtlPageControl : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        PC = Make<TPageControl>(Form, Bounds(10, 10, 200, 100));
        // At 7 px a character the captions are 21, 14 and 35 px wide. Three different widths make
        // a mixed-up tab easy to see in the rectangles.
        for (const char* c : {"abc", "de", "fghij"}) {
            auto* s = new TTabSheet(Form);
            s->SetPageControl(PC);
            s->SetCaption(c);
        }
        PC->OnChanging = TTabChangingEvent::FromCallable([this](TObject*, bool& allow) {
            Log.Add("OnChanging");
            allow = !Refuse;
        });
        PC->OnChange = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnChange:" + std::to_string(PC->ActivePageIndex())); });
        Pump();
    }
    TPageControl* PC = nullptr;
    TEventLog Log;
    bool Refuse = false;
};

TEST_F(CtlPageControl, TabSizesAndPagesPlacedByAdjustRect)
{
    // Text width + 12 by tmHeight + 6.
    EXPECT_EQ(PC->TabRect(0), Rect(2, 2, 2 + 21 + 12, 2 + 19));
    EXPECT_EQ(PC->TabRect(1), Rect(35, 2, 35 + 14 + 12, 21));
    // The frame (2 px) under the tabs' band (2 + 19) surrounds the pages.
    EXPECT_EQ(PC->ActivePage()->BoundsRect(), Rect(2, 21 + 2, 198, 98));
    // A WindowProc that changes TCM_ADJUSTRECT moves the pages.
    Subclass(PC, [](TMessage& m, const TWndMethod& inherited) {
        inherited(m);
        if (m.Msg == TCM_ADJUSTRECT)
            reinterpret_cast<TRect*>(m.LParam)->Top += 5;
    });
    PC->Realign();
    EXPECT_EQ(PC->ActivePage()->Top(), 28);
    auto* images = new TImageList(Form);
    images->SetWidth(10);
    PC->SetImages(images);
    // An image adds its width, 10, and a gap of 3 to the tab, giving 46.
    EXPECT_EQ(PC->TabRect(0).Width(), 21 + 12 + 10 + 3);
    PC->SetImages(nullptr);
    SendMessage(PC->Handle(), TCM_SETITEMSIZE, 0, MAKELPARAM(50, 30));
    // A set size replaces the measured one: two tabs of 50 after the 2 px margin put the third at
    // 102.
    EXPECT_EQ(PC->TabRect(2), Rect(102, 2, 152, 32));
}

// Built in a form that has no window yet, the tabs, the rows, the display rectangle and the pages lie where
// they lie once the window is made; asking for them makes no window. The cases change the tab options after
// the pages are in, as a form's builder does.
TEST_F(CtlPageControl, WithoutAWindowTheTabsAndPagesLieAsWithOne)
{
    struct TCase {
        const char* What;
        TTabPosition Position;
        bool MultiLine;
        int TabWidth, TabHeight, Width, ExtraPages;
    };
    const TCase cases[] = {
        {"tabs on top", tpTop, false, 0, 0, 200, 0},
        {"tabs at the bottom", tpBottom, false, 0, 0, 200, 0},
        {"tabs on the left", tpLeft, false, 0, 0, 200, 0},
        {"tabs on the right", tpRight, false, 0, 0, 200, 0},
        {"rows of tabs", tpTop, true, 0, 0, 90, 0},
        {"tabs of a set size", tpBottom, false, 50, 30, 200, 0},
        {"more tabs than fit", tpTop, false, 0, 0, 120, 4},
    };
    auto text = [](const TRect& r) {
        return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
               std::to_string(r.Bottom);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets a form of its own with no window, as the window made at the end of a case
        // would spoil the next one's first half.
        TFormHolder<> other;
        other->SetBorderStyle(bsNone);
        other->SetBounds(0, 0, 300, 200);
        other->Font()->SetHeight(-13);
        auto* pc = new TPageControl(other.Form);
        pc->SetParent(other.Form);
        pc->SetBounds(10, 10, c.Width, 100);
        for (int i = 0; i < 3 + c.ExtraPages; ++i) {
            auto* s = new TTabSheet(other.Form);
            s->SetPageControl(pc);
            s->SetCaption(i < 3 ? std::string(i == 0 ? "abc" : i == 1 ? "de" : "fghij") : "more");
        }
        pc->SetTabPosition(c.Position);
        pc->SetMultiLine(c.MultiLine);
        pc->SetTabWidth(c.TabWidth);
        pc->SetTabHeight(c.TabHeight);
        pc->SetActivePageIndex(1);
        // Writes the row count, tab rectangles, display rectangle and page bounds into one string,
        // so the states before and after the window can be compared whole and a failure shows
        // which part moved.
        auto shape = [&] {
            std::string s = "rows " + std::to_string(pc->RowCount());
            for (int i = 0; i < pc->TabCount(); ++i)
                s += " tab " + text(pc->TabRect(i));
            TRect display = pc->ClientRect();
            pc->AdjustClientRect(display);
            s += " display " + text(display);
            for (int i = 0; i < pc->PageCount(); ++i)
                s += " page " + text(pc->Pages(i)->BoundsRect());
            return s;
        };
        const std::string before = shape();
        // Checked after the first shape call and before HandleNeeded: the geometry questions
        // themselves must not have made the window.
        EXPECT_FALSE(other->HandleAllocated());
        other->HandleNeeded();
        EXPECT_EQ(shape(), before);
        // Guards the case itself: if the tabs fitted in one row at width 90, equal shapes would
        // prove nothing about several rows.
        if (c.MultiLine) {
            EXPECT_GT(pc->RowCount(), 1);
        }
    }
}

TEST_F(CtlPageControl, CodeChangesSilentlyTheUserWithOnChangingAndOnChange)
{
    // Both the message and the property change the page without any event. The clicks below fire
    // OnChanging first, then OnChange.
    SendMessage(PC->Handle(), TCM_SETCURSEL, 2, 0);
    PC->SetActivePageIndex(1);
    EXPECT_EQ(Log.Text, "");
    H().Click(TPoint{10 + 10, 10 + 10});
    Pump();
    EXPECT_EQ(Log.Text, "OnChanging|OnChange:0");
    Log.Clear();
    Refuse = true;
    // x = 40 lies in tab 1, which spans 35 to 61. The refusal has to leave page 0 active.
    H().Click(TPoint{10 + 40, 10 + 10});
    Pump();
    EXPECT_EQ(PC->ActivePageIndex(), 0);
    Refuse = false;
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from inside a page.
    auto* e = new TEdit(Form);
    e->SetParent(PC->Pages(0));
    e->SetFocus();
    Pump();
    Log.Clear();
    H().Key(VK_TAB, false, true);
    H().Key(VK_TAB, true, true);
    Pump();
    EXPECT_EQ(Log.Text, "OnChanging|OnChange:1|OnChanging|OnChange:0");
    // A handler deleting the pages.
    PC->OnChange = TNotifyEvent::FromCallable([this](TObject*) {
        while (PC->PageCount())
            PC->Pages(0)->Free();
    });
    PC->SelectNextPage(true);
    EXPECT_EQ(PC->PageCount(), 0);
    EXPECT_EQ(PC->ActivePage(), nullptr);
}

TEST_F(CtlPageControl, TheScrollerSendsTheFirstVisibleTab)
{
    // Six tabs of 9 * 7 + 12 = 75 px join the first three, far more than the 200 px width holds,
    // so the scroller has to appear.
    for (int i = 0; i < 6; ++i) {
        auto* s = new TTabSheet(Form);
        s->SetPageControl(PC);
        s->SetCaption("more tabs");
    }
    Pump();
    HWND sc = PC->ScrollerHandle();
    ASSERT_TRUE(IsWindow(sc));
    std::string cls;
    GetClassName(sc, cls);
    EXPECT_EQ(cls, "msctls_updown32");
    std::vector<WPARAM> seen;
    Subclass(PC, [&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == WM_HSCROLL)
            seen.push_back(m.WParam);
        inherited(m);
    });
    TRect r;
    GetWindowRect(sc, &r);
    H().Click(TPoint{r.Right - 4, r.Top + 4});
    Pump();
    // The high word of WM_HSCROLL carries the new first visible tab. One click on the right-hand
    // button moves it from 0 to 1.
    EXPECT_EQ(seen, (std::vector<WPARAM>{MAKEWPARAM(SB_THUMBPOSITION, 1)}));
    EXPECT_EQ(PC->FirstVisibleTab(), 1);
    // A tab scrolled off to the left has an empty rectangle, and the first visible one moves to
    // the 2 px margin.
    EXPECT_TRUE(PC->TabRect(0).IsEmpty());
    EXPECT_EQ(PC->TabRect(1).Left, 2);
    PC->SetUseScroller(false);
    EXPECT_EQ(PC->ScrollerHandle(), HWND(0));
    PC->SetMultiLine(true);
    EXPECT_GT(PC->RowCount(), 1);
}

}   // namespace
