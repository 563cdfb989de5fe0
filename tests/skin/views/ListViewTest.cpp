// The skinned list view: no frame and no system bars, skin font and colours, the header's replaced
// procedure (25 px wider, skinned sections, press and divider states, painting into a caller's DC), the
// linked bars and the item drawing from a list-box entry.
#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

#include "ViewTestSupport.h"
#include "bsSkinCtrls.h"

namespace {

// Builds a list view on a test form and checks it from outside, through window messages, screen
// pixels, linked scroll bars and logged events. Three builders prepare it: a wide report with both
// bars, an owner-data report that logs each row it is asked for, and a small skin-drawn report
// with fixed column edges. A test calls a builder first, because the geometry helpers use the LV
// pointer that the builder sets. Tests that compare with the viewprobe colours call Probe before
// the builder, so the view is created after it. Pump separates a change from the check of its
// delayed effects.
class SkinListView : public TViewFixture {
protected:
    // The main window's job list: report style, 25 columns of which 18 are hidden, grid lines, row select,
    // the header from "resizetoolbutton", two linked bars.
    void MakeJobList(int Rows, TWinControl* Parent = nullptr)
    {
        LV = new TbsSkinListView(Form);
        LV->SetParent(Parent ? Parent : Form);
        LV->SetBounds(10, 10, 570, 260);
        LV->SetViewStyleProp(vsReport);
        LV->SetGridLines(true);
        LV->SetRowSelect(true);
        LV->SetReadOnly(true);
        LV->SetHeaderSkinDataName("resizetoolbutton");
        // The visible widths add up to 650 (200+70+70+80+70+80+80), 80 more than the 570 px view.
        // The scroll range and the divider positions in the tests depend on these numbers.
        const int widths[8] = {200, 70, 70, 80, 70, 0, 80, 80};
        for (int i = 0; i < 25; ++i) {
            TListColumn* c = LV->Columns()->Add();
            c->SetCaption(i < 8 ? "列" + std::to_string(i) : "hidden" + std::to_string(i));
            if (i >= 8 || i == 5) {
                // The width of 0 hides the column, and the maximum width of 1 keeps it from being
                // widened again. Column 5 is hidden among visible ones, so two dividers share one
                // position there.
                c->SetWidth(0);
                c->SetMaxWidth(1);
            } else
                c->SetWidth(widths[i]);
        }
        // The rows go in before the bars are linked, so the bars meet a filled view.
        AddRows(Rows);
        VBar = new TbsSkinScrollBar(Form);
        VBar->SetParent(Parent ? Parent : Form);
        VBar->SetKind(sbVertical);
        VBar->SetSkinDataName("vscrollbar");
        VBar->SetBounds(580, 10, 19, 260);
        VBar->SetSkinData(SD);
        HBar = new TbsSkinScrollBar(Form);
        HBar->SetParent(Parent ? Parent : Form);
        HBar->SetBounds(10, 270, 570, 19);
        HBar->SetSkinData(SD);
        LV->SetSkinData(SD);
        LV->SetVScrollBar(VBar);
        LV->SetHScrollBar(HBar);
        LV->OnColumnClick = TLVColumnClickEvent::FromCallable([this](TObject*, TListColumn* c) {
            Log.Add("OnColumnClick " + std::to_string(c->Index()));
        });
        Pump();
    }
    // Numbers captions by the count after each add, so a second call continues the sequence: after
    // 5 rows the next one is "/v/6.mp4". The 24 sub-items fill columns 1 to 24.
    void AddRows(int Rows)
    {
        for (int r = 0; r < Rows; ++r) {
            TListItem* it = LV->Items()->Add();
            it->SetCaption("/v/" + std::to_string(LV->Items()->Count()) + ".mp4");
            for (int s = 0; s < 24; ++s)
                it->SubItems()->Add(std::to_string(s));
        }
    }
    // Asks the header window itself, so the rectangle is in header coordinates and shows the real
    // layout after a drag. The reply is not checked, so i must be an existing column.
    TRect HeaderSection(int i)
    {
        TRect r;
        SendMessage(LV->SkinHeaderHandle(), HDM_GETITEMRECT, WPARAM(i), LPARAM(&r));
        return r;
    }
    // A point of the header window in screen coordinates.
    TPoint HeaderPoint(int X, int Y)
    {
        TPoint p{X, Y};
        ClientToScreen(LV->SkinHeaderHandle(), &p);
        return p;
    }
    // Pumps before converting and reading, so pending painting and layout are done when the pixel
    // is taken.
    uint32_t HeaderPixel(int X, int Y)
    {
        Pump();
        const TPoint p = HeaderPoint(X, Y);
        return Pixel(p.X, p.Y);
    }

    // An owner-data report drawn from the skin, three visible columns of 25 and the vertical bar; the rows
    // fetched are logged and the row FailAt throws.
    void MakeOwnerData(int Count)
    {
        LV = new TbsSkinListView(Form);
        LV->SetParent(Form);
        LV->SetBounds(10, 10, 570, 260);
        LV->SetViewStyleProp(vsReport);
        LV->SetOwnerData(true);
        for (int i = 0; i < 25; ++i) {
            TListColumn* c = LV->Columns()->Add();
            // The visible columns take 3 x 150 = 450 px of 570, so this view needs no horizontal
            // bar.
            if (i >= 3) {
                c->SetWidth(0);
                c->SetMaxWidth(1);
            } else
                c->SetWidth(150);
        }
        // Set before the item count, since the view has no stored texts and must be able to ask as
        // soon as it has rows. The index is logged before the possible throw, so a failing row
        // appears in Fetched too.
        LV->OnData = TLVOwnerDataEvent::FromCallable([this](TObject*, TListItem* Item) {
            Fetched.push_back(Item->Index());
            if (Item->Index() == FailAt)
                throw std::runtime_error("row " + std::to_string(FailAt) + " is gone");
            Item->SetCaption("row " + std::to_string(Item->Index()));
            Item->SubItems()->Add("a" + std::to_string(Item->Index()));
            Item->SubItems()->Add("b");
        });
        VBar = new TbsSkinScrollBar(Form);
        VBar->SetParent(Form);
        VBar->SetKind(sbVertical);
        VBar->SetSkinDataName("vscrollbar");
        VBar->SetBounds(580, 10, 19, 260);
        VBar->SetSkinData(SD);
        LV->SetSkinData(SD);
        LV->SetVScrollBar(VBar);
        LV->SetDrawSkin(true);
        // The count comes last, when handler, skin and bar are in place. The Pump after it already
        // paints, so a test must set FailAt before it calls this builder.
        LV->Items()->SetCount(Count);
        Pump();
    }
    TRect Row(int i) { return LV->ItemDisplayRect(i, drBounds); }

    // A report of three rows drawn from the skin, columns 100, 60, 0 (hidden), 80.
    void MakeDrawn(bool Checkboxes = false)
    {
        LV = new TbsSkinListView(Form);
        LV->SetParent(Form);
        LV->SetBounds(10, 10, 400, 200);
        LV->SetViewStyleProp(vsReport);
        LV->SetBorderStyle(bsNone);
        LV->SetCheckboxes(Checkboxes);
        // The right edges of the columns are 100, 160, 160 and 240. The cell and line tests
        // compare with these values.
        for (int w : {100, 60, 0, 80}) {
            TListColumn* c = LV->Columns()->Add();
            c->SetWidth(w);
            if (w == 0)
                c->SetMaxWidth(1);
        }
        LV->Columns()->Items(3)->SetAlignment(taRightJustify);
        for (int r = 0; r < 3; ++r) {
            TListItem* it = LV->Items()->Add();
            it->SetCaption("r" + std::to_string(r));
            // Sub-item 0 belongs to column 1, so "hidden" is sub-item 1 in the zero-width column 2
            // and "b" is sub-item 2 in column 3.
            for (const char* s : {"a", "hidden", "b"})
                it->SubItems()->Add(s);
        }
        LV->SetSkinData(SD);
        LV->SetDrawSkin(true);
        Pump();
    }

    TbsSkinListView* LV = nullptr;
    TbsSkinScrollBar* VBar = nullptr;
    TbsSkinScrollBar* HBar = nullptr;
    // Row indexes in the order they were asked for, with repeats. Tests clear it before the step
    // they want to measure.
    std::vector<int> Fetched;
    // No row has index -1, so by default no fetch fails.
    int FailAt = -1;
};

TEST_F(SkinListView, HasNoFrameNoSystemBarsAndAnswersTheFrameMessages)
{
    MakeJobList(3);
    // The border style asks for a frame on purpose: the client area must still cover the full 570
    // x 260.
    LV->SetBorderStyle(bsSingle);
    Pump();
    EXPECT_EQ(LV->ClientRect(), Rect(0, 0, 570, 260));
    // The columns are wider than the view, so a system list view would want its horizontal bar
    // here.
    EXPECT_EQ(GetWindowLongPtr(LV->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
    const TPoint p = Scr(LV, 0, 0);
    // The top left corner is where a frame would be hit, so HTCLIENT there shows that none is
    // left. The message takes screen coordinates, hence Scr.
    EXPECT_EQ(SendMessage(LV->Handle(), WM_NCHITTEST, 0, MAKELPARAM(p.X, p.Y)), HTCLIENT);
    EXPECT_EQ(SendMessage(LV->Handle(), SKINMSG_PAINT_NC_TO_DC, 0, 0), SKINMSG_NC_PAINTED);
}

TEST_F(SkinListView, TakesFontAndColoursFromTheEntryOrTheDefaults)
{
    Probe();
    MakeJobList(3);
    EXPECT_EQ(LV->SkinIndex(), SD->GetControlIndex("listview"));
    EXPECT_EQ(Rgb(LV->Color()), viewprobe::ListViewBack);
    EXPECT_EQ(Rgb(LV->Font()->Color()), viewprobe::ListViewFont);
    // One eighth of the font colour, seven eighths of the background, mixed in three halvings.
    TColor c = MixColors(LV->Font()->Color(), LV->Color());
    c = MixColors(MixColors(c, LV->Color()), LV->Color());
    EXPECT_EQ(LV->LineColor(), c);
    // Without the entry: the default colour and font.
    LV->SetSkinDataName("nosuchentry");
    LV->ChangeSkinData();
    EXPECT_EQ(LV->SkinIndex(), -1);
    EXPECT_EQ(LV->Color(), clWindow);
    EXPECT_EQ(LV->Font()->Name(), "Tahoma");
    // An entry of another kind changes neither font nor colours.
    LV->SetSkinDataName("button");
    // Red serves as a marker. If the entry of the wrong kind were applied, or the defaults were
    // used, the colour would no longer be red.
    LV->SetColor(clRed);
    LV->ChangeSkinData();
    EXPECT_EQ(LV->Color(), clRed);
}

TEST_F(SkinListView, TheHeaderIsSubclassedAndAlways25PixelsWider)
{
    MakeJobList(3);
    const HWND h = LV->SkinHeaderHandle();
    ASSERT_NE(h, HWND(0));
    EXPECT_EQ(h, LV->HeaderHandle());
    TRect r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.Width(), 570 + 25);
    // A resize lays the header out again, so the extra width has to be added each time: 500 + 25 =
    // 525.
    LV->SetBounds(10, 10, 500, 260);
    Pump();
    GetWindowRect(h, &r);
    EXPECT_EQ(r.Width(), 500 + 25);
    // A new header replaces the old one.
    LV->SetViewStyleProp(vsList);
    Pump();
    LV->SetViewStyleProp(vsReport);
    Pump();
    ASSERT_TRUE(IsWindow(LV->HeaderHandle()));
    EXPECT_EQ(LV->SkinHeaderHandle(), LV->HeaderHandle());
    GetWindowRect(LV->HeaderHandle(), &r);
    EXPECT_EQ(r.Width(), 525);
}

TEST_F(SkinListView, BarsFollowTheJobList)
{
    Probe();
    MakeJobList(5);
    // 5 rows fit: the vertical bar stays hidden; the columns are wider than the view.
    EXPECT_FALSE(VBar->Visible());
    EXPECT_TRUE(HBar->Visible());
    EXPECT_FALSE(HBar->Both());
    // The range is inclusive, so 650 px of columns run from 0 to 649.
    EXPECT_EQ(HBar->Max(), 650 - 1);
    EXPECT_EQ(HBar->PageSize(), 570);
    AddRows(35);
    Pump();
    const int perPage = int(SendMessage(LV->Handle(), LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_EQ(perPage, 15);
    EXPECT_TRUE(VBar->Visible());
    // 5 + 35 = 40 rows, numbered 0 to 39.
    EXPECT_EQ(VBar->Max(), 39);
    EXPECT_EQ(VBar->PageSize(), perPage);
    EXPECT_EQ(VBar->LargeChange(), perPage);
    EXPECT_EQ(VBar->SmallChange(), 1);
    EXPECT_TRUE(HBar->Both());
    // The bar scrolls the view.
    VBar->SetPosition(10);
    Pump();
    EXPECT_EQ(LV->TopIndex(), 10);
    // Keys move the view, the bar follows.
    LV->SetFocus();
    LV->SetItemIndex(12);
    H().Key(VK_END);
    Pump();
    // The last full page of 40 rows starts at 40 - 15 = 25. The bar gives the same number from its
    // own values: 39 - 15 + 1 = 25.
    EXPECT_EQ(LV->TopIndex(), 40 - perPage);
    EXPECT_EQ(VBar->Position(), VBar->Max() - VBar->PageSize() + 1);
    // The wheel too.
    H().Wheel(120, Scr(LV, 100, 100));
    Pump();
    // One wheel notch up moves three rows, from 25 to 22.
    EXPECT_EQ(LV->TopIndex(), 40 - perPage - 3);
    EXPECT_EQ(VBar->Position(), LV->TopIndex());
    // The horizontal bar scrolls by pixels.
    HBar->SetPosition(30);
    Pump();
    EXPECT_EQ(GetScrollPos(LV->Handle(), SB_HORZ), 30);
    // Hiding the view hides both bars; showing it shows both until the next synchronisation.
    LV->SetVisible(false);
    EXPECT_FALSE(VBar->Visible());
    EXPECT_FALSE(HBar->Visible());
    LV->SetVisible(true);
    EXPECT_TRUE(VBar->Visible());
    EXPECT_TRUE(HBar->Visible());
}

TEST_F(SkinListView, BarsStayAsTheyAreWithoutAHandleOrAtFivePixels)
{
    MakeJobList(40);
    ASSERT_TRUE(VBar->Visible());
    // Five pixels leave no room for a row, so a page size worked out from this height would mean
    // nothing. The bar must keep its earlier state.
    LV->SetBounds(10, 10, 570, 5);
    Pump();
    EXPECT_TRUE(VBar->Visible());
    // This view gets no parent and so no window. Linking a bar must not create the handle as a
    // side effect.
    auto* lv = new TbsSkinListView(Form);
    auto* bar = new TbsSkinScrollBar(Form);
    bar->SetParent(Form);
    lv->SetVScrollBar(bar);
    EXPECT_FALSE(bar->Visible());
    EXPECT_FALSE(lv->HandleAllocated());
}

TEST_F(SkinListView, PressingADividerDrawsNoSectionPressedAndAClickPressesItsSection)
{
    Probe();
    MakeJobList(3);
    const TRect s2 = HeaderSection(2);
    EXPECT_EQ(HeaderPixel(s2.Left + 2, 2), viewprobe::ToolFace);
    // The divider after column 4.
    const int divider = HeaderSection(4).Right;
    H().MouseDown(mbiLeft, HeaderPoint(divider, 8));
    Pump();
    EXPECT_TRUE(LV->DividerDown());
    EXPECT_FALSE(LV->HeaderDown());
    // Stops before section 7, which starts at 570 and so lies outside the view. The width test
    // leaves out the hidden column 5.
    for (int i = 0; i < 7; ++i) {
        if (HeaderSection(i).Width() > 4) {
            EXPECT_EQ(HeaderPixel(HeaderSection(i).Left + 2, 2), viewprobe::ToolFace) << i;
        }
    }
    H().MouseMove(HeaderPoint(divider + 20, 8));
    H().MouseUp(mbiLeft, HeaderPoint(divider + 20, 8));
    Pump();
    EXPECT_FALSE(LV->DividerDown());
    // The divider moved 20 px to the right, so 70 becomes 90. The empty log after it shows that a
    // drag does not count as a column click.
    EXPECT_EQ(LV->Columns()->Items(4)->Width(), 90);
    EXPECT_EQ(Log.Text, "");
    // A click on section 2: its pressed face, then the column click.
    const TPoint p = HeaderPoint(s2.Left + 30, 8);
    H().MouseDown(mbiLeft, p);
    Pump();
    EXPECT_TRUE(LV->HeaderDown());
    EXPECT_EQ(LV->ActiveSection(), 2);
    EXPECT_EQ(HeaderPixel(s2.Left + 2, 2), viewprobe::ToolDown);
    EXPECT_EQ(HeaderPixel(HeaderSection(1).Left + 2, 2), viewprobe::ToolFace);
    H().MouseUp(mbiLeft, p);
    Pump();
    EXPECT_EQ(Log.Text, "OnColumnClick 2");
    EXPECT_FALSE(LV->HeaderDown());
    EXPECT_EQ(LV->ActiveSection(), -1);
    EXPECT_EQ(HeaderPixel(s2.Left + 2, 2), viewprobe::ToolFace);
}

TEST_F(SkinListView, HeaderFallsBackToTheToolButtonThenToTheBuiltInLook)
{
    Probe();
    MakeJobList(3);
    LV->SetHeaderSkinDataName("header");
    LV->ChangeSkinData();
    EXPECT_EQ(HeaderPixel(HeaderSection(1).Left + 2, 2), viewprobe::HeaderFace);
    // No such entry: "resizetoolbutton".
    LV->SetHeaderSkinDataName("nosuchheader");
    LV->ChangeSkinData();
    EXPECT_EQ(HeaderPixel(HeaderSection(1).Left + 2, 2), viewprobe::ToolFace);
    // An entry of another kind counts as missing.
    LV->SetHeaderSkinDataName("listview");
    LV->ChangeSkinData();
    EXPECT_EQ(HeaderPixel(HeaderSection(1).Left + 2, 2), viewprobe::ToolFace);
    // Neither: the built-in sections, a clBtnShadow frame filled with clBtnFace.
    for (int i; (i = SD->GetControlIndex("resizetoolbutton")) != -1;)
        SD->CtrlList->Delete(i);
    // The loop looks the name up again after each deletion, so duplicates go as well and no old
    // index is used. The view must then find its header entry anew.
    LV->ChangeSkinData();
    // The left edge of a section shows the frame colour, and 2 px further in the fill shows.
    EXPECT_EQ(HeaderPixel(HeaderSection(1).Left, 2), Rgb(clBtnShadow));
    EXPECT_EQ(LV->HeaderSkinIndex(), -1);
    EXPECT_EQ(HeaderPixel(HeaderSection(1).Left + 2, 2), Rgb(clBtnFace));
    // The rest of the header beyond the last column too.
    const TRect last = HeaderSection(24);
    EXPECT_EQ(HeaderPixel(last.Right + 10, 5), Rgb(clBtnFace));
}

TEST_F(SkinListView, PaintsTheHeaderIntoACallersDcAndLeavesItToTheCaller)
{
    Probe();
    MakeJobList(3);
    HDC dc = GetDC(Form->Handle());
    ASSERT_NE(dc, HDC(0));
    SendMessage(LV->Handle(), SKINMSG_PAINT_HEADER_TO_DC, WPARAM(dc), 0);
    // The DC is still the caller's: it draws, and the caller releases it.
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    // This spot lies away from the view, so its colour can come only from the fill through the
    // same DC.
    TRect r = Rect(700, 500, 710, 510);
    EXPECT_TRUE(FillRect(dc, &r, b));
    DeleteObject(b);
    EXPECT_EQ(Pixel(705, 505), 0x010203u);
    // The header was drawn at the DC's origin.
    EXPECT_EQ(Pixel(HeaderSection(1).Left + 2, 2), viewprobe::ToolFace);
    EXPECT_EQ(ReleaseDC(Form->Handle(), dc), 1);
}

TEST_F(SkinListView, OddCaptionsAndColumnSetsPaint)
{
    Probe();
    MakeJobList(3);
    std::string longCaption;
    for (int i = 0; i < 10000; ++i)
        longCaption += "文";
    LV->Columns()->Items(0)->SetCaption(longCaption);
    LV->Columns()->Items(1)->SetCaption("");
    // Bytes that are not valid UTF-8: FF and FE never occur in it, and C3 needs a continuation
    // byte but is followed by "(". The length is given explicitly as 7.
    LV->Columns()->Items(2)->SetCaption(std::string("\xff\xfe\xc3(bad", 7));
    LV->Columns()->Items(3)->SetWidth(-20);
    Pump();
    EXPECT_EQ(LV->Columns()->Items(3)->Width(), 0);
    EXPECT_EQ(HeaderPixel(HeaderSection(1).Left + 2, 2), viewprobe::ToolFace);
    LV->Columns()->Clear();
    Pump();
    // No columns: the whole header is the rest.
    EXPECT_EQ(HeaderPixel(10, 5), viewprobe::ToolFace);
}

// ---- item drawing ----


TEST_F(SkinListView, OwnerDataFetchesOnlyTheVisibleRows)
{
    Probe();
    MakeOwnerData(100000);
    EXPECT_FALSE(LV->FullDrag());
    const int perPage = LV->VisibleRowCount();
    ASSERT_GT(perPage, 0);
    ASSERT_FALSE(Fetched.empty());
    // Index perPage itself is allowed, because a partly visible row may follow the full ones.
    for (int i : Fetched)
        EXPECT_LE(i, perPage) << i;
    EXPECT_TRUE(VBar->Visible());
    LV->SetFocus();
    LV->SetItemIndex(0);
    Pump();
    // The first Page Down only moves the focus to the last row of the page, so the top stays 0.
    // The second one scrolls, and the log is cleared between them to hold just its fetches.
    H().Key(VK_NEXT);
    Pump();
    EXPECT_EQ(LV->TopIndex(), 0);
    Fetched.clear();
    H().Key(VK_NEXT);
    Pump();
    const int top = LV->TopIndex();
    EXPECT_GT(top, 0);
    ASSERT_FALSE(Fetched.empty());
    // A set, because a row may be fetched more than once while painting.
    std::set<int> rows(Fetched.begin(), Fetched.end());
    for (int i : rows)
        EXPECT_TRUE(i >= top && i <= top + perPage) << i;
    // The full rows must all have been asked for, while the partly visible one at top + perPage is
    // optional.
    for (int i = top; i < top + perPage; ++i)
        EXPECT_TRUE(rows.count(i)) << i;
    EXPECT_EQ(VBar->Position(), top);
}

TEST_F(SkinListView, TheSelectedRowShowsTheFocusedThenTheActiveFace)
{
    Probe();
    MakeOwnerData(50);
    // Takes the focus away from the list later, so that the same selected row can be seen without
    // focus.
    auto* other = Make<TEdit>(Form, Rect(10, 300, 100, 320));
    LV->SetFocus();
    LV->SetItemIndex(3);
    Pump();
    const TRect r = Row(3);
    const TRect label = LV->ItemDisplayRect(3, drLabel);
    EXPECT_EQ(At(LV, label.Left + 1, r.Top + 1), viewprobe::ItemFocus);
    // An unselected row is filled with the view's colour.
    EXPECT_EQ(At(LV, label.Left + 1, Row(4).Top + 1), viewprobe::ListViewBack);
    other->SetFocus();
    Pump();
    EXPECT_EQ(At(LV, label.Left + 1, r.Top + 1), viewprobe::ItemActive);
}

TEST_F(SkinListView, ShrinkingWhileScrolledClampsTopBarsAndSelection)
{
    MakeOwnerData(1000);
    LV->SetItemIndex(990);
    // The highest reachable position: with 1000 rows and a page of p it is 999 - p + 1.
    VBar->SetPosition(VBar->Max() - VBar->PageSize() + 1);
    Pump();
    ASSERT_GT(LV->TopIndex(), 900);
    Fetched.clear();
    // The old top row and the selected row 990 no longer exist. A fetch with an index of 10 or
    // more would mean that the view still used its old position.
    LV->Items()->SetCount(10);
    Pump();
    EXPECT_EQ(LV->TopIndex(), 0);
    EXPECT_FALSE(VBar->Visible());
    EXPECT_EQ(LV->ItemIndex(), -1);
    for (int i : Fetched)
        EXPECT_TRUE(i >= 0 && i < 10) << i;
    LV->Items()->SetCount(0);
    Pump();
    EXPECT_FALSE(VBar->Visible());
}

TEST_F(SkinListView, AFailingFetchIsReportedOnceAndThePaintFinishes)
{
    Probe();
    int reported = 0;
    std::string text;
    Application->OnException = TExceptionEvent::FromCallable([&](TObject*, const std::exception* e) {
        ++reported;
        text = e ? e->what() : "";
    });
    // Set before the builder, whose own Pump does the first painting.
    FailAt = 5;
    MakeOwnerData(100);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(text, "row 5 is gone");
    // The rows after the failing one were fetched and painted.
    EXPECT_TRUE(std::count(Fetched.begin(), Fetched.end(), 10) >= 1);
    // x 145 is near the end of the 150 px first column, past the short caption, so the background
    // is read and not text.
    EXPECT_EQ(At(LV, 145, Row(10).Top + 2), viewprobe::ListViewBack);
}



TEST_F(SkinListView, SubItemCellsAreInsetAndHiddenColumnsSkipped)
{
    Probe();
    MakeDrawn();
    std::vector<std::pair<int, TRect>> cells;
    LV->OnDrawSkinSubItem = TbsDrawSkinSubItemEvent::FromCallable(
        [&](TObject*, TListItem* Item, int Sub, TCustomDrawState, TCanvas*, const TRect& R) {
            if (Item->Index() == 0)
                cells.push_back({Sub, R});
        });
    // The builder has already painted without this handler, so another paint is needed to collect
    // the cells. Two entries for row 0 also show that it was drawn once.
    LV->Invalidate();
    Pump();
    const TRect b = LV->ItemDisplayRect(0, drBounds);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].first, 0);
    // Column 1 runs from 100 to 160 and loses 3 px on each side, giving 103 to 157. Column 3 gives
    // 163 to 237 in the same way.
    EXPECT_EQ(cells[0].second, Rect(100 + 3, b.Top, 160 - 3, b.Bottom));
    EXPECT_EQ(cells[1].first, 2);
    EXPECT_EQ(cells[1].second, Rect(160 + 3, b.Top, 240 - 3, b.Bottom));
}

TEST_F(SkinListView, SkinLinesUnderEveryRowAndAtEveryColumn)
{
    Probe();
    MakeDrawn();
    LV->SetDrawSkinLines(true);
    LV->Invalidate();
    const uint32_t line = Rgb(LV->LineColor());
    const TRect r0 = LV->ItemDisplayRect(0, drBounds), r1 = LV->ItemDisplayRect(1, drBounds);
    EXPECT_EQ(At(LV, 50, r0.Bottom - 1), line);
    EXPECT_EQ(At(LV, 50, r1.Bottom - 1), line);
    // A column's line is its last pixel: 99, 159 and 239 for the edges 100, 160 and 240.
    EXPECT_EQ(At(LV, 99, r1.Top + 3), line);
    EXPECT_EQ(At(LV, 159, r1.Top + 3), line);
    EXPECT_EQ(At(LV, 239, r1.Top + 3), line);
    // x 300 lies beyond the last column, so the row line has to run on across the rest of the
    // view.
    EXPECT_EQ(At(LV, 300, r1.Bottom - 1), line);
    // A point between the lines must differ, or a view filled with the line colour would pass too.
    EXPECT_NE(At(LV, 50, r1.Top + 3), line);
}

TEST_F(SkinListView, CheckImagesEndLeftOfTheIconAndTheViewsOwnImagesShow)
{
    Probe();
    MakeDrawn(true);
    // Row 1 is checked and row 0 is not, so both check images can be read from one painting.
    LV->Items()->Item(1)->SetChecked(true);
    // An image list the view holds without a component: its icons are drawn.
    auto* il = new TImageList(Form);
    il->SetWidth(16);
    il->SetHeight(16);
    TBitmap sq;
    sq.SetPixelFormat(pf24bit);
    sq.SetSize(16, 16);
    sq.Canvas()->Brush()->SetColor(TColor(RGB(0x12, 0x34, 0x56)));
    sq.Canvas()->FillRect(Rect(0, 0, 16, 16));
    il->Add(&sq, nullptr);
    SendMessage(LV->Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(il->Handle()));
    for (int i = 0; i < 3; ++i)
        LV->Items()->Item(i)->SetImageIndex(0);
    Pump();
    const TRect icon = LV->ItemDisplayRect(1, drIcon), b = LV->ItemDisplayRect(1, drBounds);
    EXPECT_EQ(At(LV, icon.Left + 8, icon.Top + 8), 0x123456u);
    // The check image: 13 x 13, its right edge 1 px left of the icon, its top centred on the icon less
    // one, never above the row.
    const int y = std::max(b.Top + icon.Height() / 2 - 13 / 2 - 1, b.Top);
    // The image covers the 13 px from icon.Left - 14 to icon.Left - 2, and adding 6 hits its
    // middle. The pixel at icon.Left - 1 stays free and shows the background.
    EXPECT_EQ(At(LV, icon.Left - 1 - 13 + 6, y + 6), viewprobe::CheckOn);
    EXPECT_EQ(At(LV, icon.Left - 1 - 13 + 6, LV->ItemDisplayRect(0, drBounds).Top + 6), viewprobe::CheckOff);
    EXPECT_EQ(At(LV, icon.Left - 1, y + 6), viewprobe::ListViewBack);
}

TEST_F(SkinListView, ListStyleSelectionIsTheCaptionPlusSix)
{
    Probe();
    MakeDrawn();
    LV->SetViewStyleProp(vsList);
    LV->Items()->Item(2)->SetCaption("");
    LV->SetFocus();
    LV->SetItemIndex(0);
    Pump();
    const TRect l0 = LV->ItemDisplayRect(0, drLabel);
    const int captionWidth = 14;   // "r0" in the test font
    // The selection is 14 + 6 = 20 px wide, so offset 19 is its last pixel and offset 20 is
    // already background.
    EXPECT_EQ(At(LV, l0.Left + captionWidth + 5, l0.Top + 2), viewprobe::ItemFocus);
    EXPECT_EQ(At(LV, l0.Left + captionWidth + 6, l0.Top + 2), viewprobe::ListViewBack);
    LV->SetItemIndex(2);
    Pump();
    const TRect l2 = LV->ItemDisplayRect(2, drLabel);
    // With an empty caption the selection still has a width of 22 px, offsets 0 to 21, so the row
    // stays visible as selected.
    EXPECT_EQ(At(LV, l2.Left + 21, l2.Top + 2), viewprobe::ItemFocus);
    EXPECT_EQ(At(LV, l2.Left + 22, l2.Top + 2), viewprobe::ListViewBack);
}

TEST_F(SkinListView, AnItemEntryOfAnotherKindLeavesTheDrawingToTheSystem)
{
    Probe();
    MakeDrawn();
    LV->SetItemSkinDataName("button");
    LV->SetFocus();
    LV->SetItemIndex(0);
    Pump();
    const TRect l0 = LV->ItemDisplayRect(0, drLabel);
    // The system's highlight colour shows that the selected row was not drawn from a skin entry.
    EXPECT_EQ(At(LV, l0.Left + 1, l0.Top + 1), Rgb(clHighlight));
}

TEST_F(SkinListView, ListStyleHorizontalBarStepsByLines)
{
    MakeDrawn();
    LV->SetViewStyleProp(vsList);
    // Enough items for many columns in list style, so that the horizontal bar is needed.
    for (int i = 0; i < 300; ++i)
        LV->Items()->Add()->SetCaption("x" + std::to_string(i));
    HBar = new TbsSkinScrollBar(Form);
    HBar->SetParent(Form);
    HBar->SetBounds(10, 210, 400, 19);
    LV->SetHScrollBar(HBar);
    Pump();
    ASSERT_TRUE(HBar->Visible());
    int lines = 0;
    // Counts the line steps and passes each message on. Without next(m) the view would not scroll
    // and the position check below would fail.
    LV->PushHook([&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_HSCROLL && LOWORD(m.WParam) == SB_LINERIGHT)
            ++lines;
        next(m);
    });
    HBar->SetPosition(3);
    Pump();
    // Moving the bar from 0 to 3 must reach the view as three single steps to the right.
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(GetScrollPos(LV->Handle(), SB_HORZ), 3);
}

TEST_F(SkinListView, TheRowUnderTheHeaderTakesTheViewsColour)
{
    Probe();
    MakeDrawn();
    LV->SetGridLines(true);
    Pump();
    TRect hr;
    GetWindowRect(LV->SkinHeaderHandle(), &hr);
    // The header's height is the y of the first pixel line below it, where the colour must be the
    // view's even with grid lines on.
    EXPECT_EQ(At(LV, 50, hr.Height()), viewprobe::ListViewBack);
}

}   // namespace
