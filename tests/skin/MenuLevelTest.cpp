// The level window: rows from the visible items, size rules, scrolling (by the work area and by
// MaxMenuItemsInWindow), placement in the work area, painting through one bitmap, the cursor poll and the
// keys of the top level.
#include "MenuTestSupport.h"

using SkinMenuLevel = TMenuFixture;

namespace {

// "Item 00", "Item 01", ...: seven characters each.
std::vector<std::string> Numbered(int N)
{
    std::vector<std::string> v;
    for (int i = 0; i < N; ++i)
        v.push_back("Item " + std::string(i < 10 ? "0" : "") + std::to_string(i));
    return v;
}

}   // namespace

TEST_F(SkinMenuLevel, RowsComeFromTheVisibleItemsFromTheStartIndex)
{
    TPopupMenu* m = MakeMenu({"A", "B", "C", "D"});
    Find(m->Items(), "C")->SetVisible(false);
    Menu->Popup(nullptr, nullptr, 1, TRect{200, 200, 200, 200}, m->Items(), false);
    ASSERT_EQ(Menu->LevelCount(), 1);
    TbsSkinPopupWindow* w = Level(0);
    ASSERT_EQ(w->ItemCount(), 2);
    EXPECT_EQ(w->Items(0)->MenuItem->Caption(), "B");
    EXPECT_EQ(w->Items(1)->MenuItem->Caption(), "D");
    // Unskinned: 20-px rows (the default height), 2-px frame, 4 px in all.
    EXPECT_EQ(w->Height(), 2 * 20 + 4);
    EXPECT_EQ(w->NewItemsRect, (TRect{2, 2, w->Width() - 2, w->Height() - 2}));
    EXPECT_EQ(w->Items(1)->ObjectRect, (TRect{2, 22, w->Width() - 2, 42}));
    // The popup is a parentless top-most tool popup shown without taking the activation.
    const HWND h = w->Handle();
    EXPECT_EQ(GetWindowLongPtr(h, GWL_STYLE) & ~intptr_t(WS_VISIBLE), intptr_t(WS_POPUP));
    EXPECT_EQ(GetWindowLongPtr(h, GWL_EXSTYLE) & ~intptr_t(WS_EX_TOPMOST), intptr_t(WS_EX_TOOLWINDOW));
    EXPECT_TRUE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_EQ(SendMessage(h, WM_MOUSEACTIVATE, WPARAM(Form->Handle()), HTCLIENT | (WM_LBUTTONDOWN << 16)),
              LRESULT(MA_NOACTIVATE));
    // The first selectable row is preselected.
    EXPECT_EQ(w->ActiveItem, 0);
    EXPECT_TRUE(w->Items(0)->WaitCommand);
}

TEST_F(SkinMenuLevel, WidthFollowsTheWidestCaptionAndShortCut)
{
    // Test font: 7 px per narrow character.
    TPopupMenu* m = MakeMenu({"Ab", "Abcdef"});
    Find(m->Items(), "Ab")->SetShortCut(ShortCut(VK_F1, 0));   // "Ab  F1": 6 characters
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    // widest 42 + 2 + 19 + glyph column 19 + 10 unskinned
    EXPECT_EQ(Level(0)->Width(), 42 + 2 + 19 + 19 + 10);
    Menu->Hide();
    // Skinned: the object's text margins and the window's items margins replace the 10.
    Menu->Popup(nullptr, CodedSkin(), 0, TRect{100, 100, 100, 100}, m->Items(), false);
    using namespace menutest;
    EXPECT_EQ(Level(0)->Width(), 42 + 2 + 19 + 19 + TextRct.Left + (Normal.Width() - TextRct.Right) + ItemsRect.Left +
                                     (WinW - ItemsRect.Right));
    EXPECT_EQ(Level(0)->Height(), WinH - ItemsRect.Bottom + ItemsRect.Top + 2 * 20);
}

TEST_F(SkinMenuLevel, FortyItemsInAWorkAreaOf600ScrollAtItsTop)
{
    H().SetMonitors({TMonitorDesc{TRect{0, 0, 1024, 768}, TRect{0, 50, 1024, 650}, true}});
    TPopupMenu* m = MakeMenu(Numbered(40));
    Menu->Popup(nullptr, nullptr, 0, TRect{300, 400, 300, 400}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    EXPECT_TRUE(w->Scroll);
    EXPECT_FALSE(w->Scroll2);
    EXPECT_EQ(w->Height(), 600);
    EXPECT_EQ(w->Top(), 50);
    // At the work area's top the level stands beside the point, not on it.
    EXPECT_EQ(w->Left(), 301);
    // Rows fill the band between the two 10-px markers: (600 - 4 - 20) / 20 = 28 rows.
    EXPECT_EQ(w->VisibleStartIndex, 0);
    EXPECT_EQ(w->VisibleCount, 28);
    EXPECT_TRUE(w->Items(27)->FVisible);
    EXPECT_FALSE(w->Items(28)->FVisible);
    EXPECT_EQ(w->Items(0)->ObjectRect.Top, 12);

    // Resting on the lower marker scrolls one row every 100 ms while rows are left.
    PointAt(TPoint{w->Left() + 20, w->Top() + w->Height() - 6});
    EXPECT_EQ(w->ScrollCode, 2);
    AdvanceTime(99);
    EXPECT_EQ(w->VisibleStartIndex, 0);
    AdvanceTime(1);
    EXPECT_EQ(w->VisibleStartIndex, 1);
    AdvanceTime(300);
    EXPECT_EQ(w->VisibleStartIndex, 4);
    AdvanceTime(2000);
    EXPECT_EQ(w->VisibleStartIndex, 12);   // 40 - 28: the last row is in view
    EXPECT_FALSE(w->CanScroll(2));
    EXPECT_EQ(w->ScrollCode, 0);   // nothing left: the scroll stopped
    // Leaving the level stops any scrolling.
    PointAt(TPoint{w->Left() + 20, w->Top() + 6});
    EXPECT_EQ(w->ScrollCode, 1);
    PointAt(TPoint{10, 10});
    EXPECT_EQ(w->ScrollCode, 0);
}

TEST_F(SkinMenuLevel, MaxItemsInWindowScrollsInPlace)
{
    Menu->MaxMenuItemsInWindow = 5;
    TPopupMenu* m = MakeMenu(Numbered(8));
    Menu->Popup(nullptr, nullptr, 0, TRect{300, 200, 300, 200}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    EXPECT_TRUE(w->Scroll);
    EXPECT_TRUE(w->Scroll2);
    EXPECT_EQ(w->Height(), 5 * 20 + 4 + 20);
    EXPECT_EQ(w->VisibleCount, 5);
    // Opened at its normal place below the point.
    EXPECT_EQ(w->Left(), 300);
    EXPECT_EQ(w->Top(), 200);
    // Fewer items than the limit: no scrolling.
    Menu->Hide();
    TPopupMenu* small = MakeMenu(Numbered(5));
    Menu->Popup(nullptr, nullptr, 0, TRect{300, 200, 300, 200}, small->Items(), false);
    EXPECT_FALSE(Level(0)->Scroll);
}

TEST_F(SkinMenuLevel, PlacementInTheWorkArea)
{
    // Default monitor: work area 0,0,1024,740 (middle 370). Unskinned rows of 20 px.
    struct TCase {
        const char* Name;
        TRect R;
        bool ByItem, Up;
        int Rows;
        TPoint Expected;
    };
    // Level of N rows: height 20 N + 4, width 49 + 50 = 99.
    const std::vector<TCase> cases = {
        {"below the point", {100, 100, 100, 100}, false, false, 3, {100, 100}},
        {"right edge: moved left", {1000, 100, 1000, 100}, false, false, 3, {1024 - 99, 100}},
        {"below the middle, no room below: above", {100, 700, 100, 700}, false, false, 3, {100, 700 - 64}},
        {"upper half, no room below: at the bottom, beside", {100, 300, 100, 300}, false, false, 30, {101, 740 - 604}},
        {"popup up", {100, 300, 150, 320}, false, true, 3, {100, 300 - 64}},
        {"popup up without room above, upper half: below", {100, 20, 150, 40}, false, true, 3, {100, 40}},
        {"submenu beside its row", {200, 100, 300, 120}, true, false, 3, {301, 100 - 2}},
        {"submenu flips left", {900, 100, 1000, 120}, true, false, 3, {900 - 99 - 1, 98}},
        {"submenu past the bottom, upper half: ends at the bottom", {200, 350, 300, 370}, true, false, 30,
         {301, 740 - 604}},
        {"submenu past the bottom, lower half: bottom - height + items top", {200, 700, 300, 720}, true, false, 3,
         {301, 720 - 64 + 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPopupMenu* m = MakeMenu(Numbered(c.Rows));
        Menu->Popup(nullptr, nullptr, 0, TRect{0, 0, 0, 0}, m->Items(), false);
        TbsSkinPopupWindow* w = Level(0);
        w->Hide();
        w->Show(c.R, m->Items(), 0, c.ByItem, c.Up);
        ASSERT_EQ(w->Width(), 99);
        EXPECT_EQ((TPoint{w->Left(), w->Top()}), c.Expected);
        Menu->Hide();
        Pump();
    }
}

TEST_F(SkinMenuLevel, PaintsTheSkinnedWindowAndRowsThroughOneBitmap)
{
    using namespace menutest;
    TbsSkinData* sd = CodedSkin();
    TPopupMenu* m = MakeMenu({"A", "-", "B"});
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    Pump();
    const HWND h = w->Handle();
    EXPECT_EQ(w->Height(), WinH - ItemsRect.Bottom + ItemsRect.Top + 20 + 6 + 20);
    // The window picture's top-left corner is copied as it is.
    EXPECT_EQ(Pixel(h, 2, 2), Coded(2, 2, 0));
    // Row 1 is the separator (the divider face, its left cap copied), row 2 the normal face; row 0 is
    // preselected and shows the active face.
    EXPECT_EQ(Pixel(h, ItemsRect.Left + 5, ItemsRect.Top + 20 + 2), Coded(5, Divider.Top + 2, 1));
    EXPECT_EQ(Pixel(h, ItemsRect.Left + 3, ItemsRect.Top + 26 + 1), Coded(3, 1, 1));
    EXPECT_EQ(Pixel(h, ItemsRect.Left + 3, ItemsRect.Top + 1), Coded(3, Active.Top + 1, 1));
    // The right cap of a row is the face's last ItemRO columns.
    const int right = w->Width() - (WinW - ItemsRect.Right);
    EXPECT_EQ(Pixel(h, right - 1, ItemsRect.Top + 26 + 3), Coded(Normal.Right - 1, 3, 1));
}

TEST_F(SkinMenuLevel, KeysOfTheTopLevel)
{
    TPopupMenu* m = MakeMenu({"!Off", "&Open", "-", "Save &as>", "JPG", "&BMP", "<", "E&xit"});
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    EXPECT_EQ(w->ActiveItem, 1);   // the first enabled row that is not a separator
    // Down skips the separator; Down on the last row wraps to the first selectable row; Up back.
    Key(VK_DOWN);
    EXPECT_EQ(w->ActiveItem, 3);
    Key(VK_DOWN);
    EXPECT_EQ(w->ActiveItem, 4);
    Key(VK_DOWN);
    EXPECT_EQ(w->ActiveItem, 1);
    // Up from there finds only the disabled row above and does not search a second time.
    Key(VK_UP);
    EXPECT_EQ(w->ActiveItem, 1);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_UP);
    EXPECT_EQ(w->ActiveItem, 3);
    // A keyboard selection of a row with sub-items never opens it; Right and Enter do.
    EXPECT_EQ(Menu->LevelCount(), 1);
    AdvanceTime(1000);
    EXPECT_EQ(Menu->LevelCount(), 1);
    Key(VK_RIGHT);
    ASSERT_EQ(Menu->LevelCount(), 2);
    EXPECT_TRUE(w->Items(3)->Down);
    EXPECT_EQ(Level(1)->ActiveItem, 0);
    // Escape closes only the top level and releases the row that opened it; Left likewise.
    Key(VK_ESCAPE);
    EXPECT_EQ(Menu->LevelCount(), 1);
    EXPECT_FALSE(w->Items(3)->Down);
    Key(VK_RETURN);
    ASSERT_EQ(Menu->LevelCount(), 2);
    Key(VK_LEFT);
    EXPECT_EQ(Menu->LevelCount(), 1);
    // Left on the only level does nothing; Right on a row without sub-items neither.
    Key(VK_LEFT);
    Key(VK_UP);
    Key(VK_UP);   // "&Open"
    Key(VK_RIGHT);
    EXPECT_EQ(Menu->LevelCount(), 1);
    EXPECT_EQ(Log.Text(), "OnClick Save &as|OnClick Save &as");
    // An accelerator of the submenu: "&B" chooses BMP at once.
    Key('A');
    ASSERT_EQ(Menu->LevelCount(), 2);
    Log.Clear();
    Key('B');
    Pump();
    EXPECT_EQ(Log.Text(), "form CLOSED|OnClick &BMP");
    EXPECT_FALSE(Menu->Visible());
    // Escape on the only level closes the whole menu.
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    Log.Clear();
    Key(VK_ESCAPE);
    EXPECT_EQ(Menu->LevelCount(), 0);
    EXPECT_FALSE(Menu->Visible());
    Pump();
    // Keys reach no level once it is hidden.
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* hidden = Level(0);
    hidden->Hide();
    hidden->PopupKeyDown(VK_RETURN);
    EXPECT_EQ(Log.Text(), "");
}

TEST_F(SkinMenuLevel, DownAndUpScrollAndWrapALongLevel)
{
    H().SetMonitors({TMonitorDesc{TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 600}, true}});
    TPopupMenu* m = MakeMenu(Numbered(40));
    Menu->Popup(nullptr, nullptr, 0, TRect{300, 100, 300, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    ASSERT_TRUE(w->Scroll);
    ASSERT_EQ(w->VisibleCount, 28);
    // Up on the first row jumps to the last page (as the page start is computed: from the items
    // rectangle's bottom - 10 down to an absolute 10).
    Key(VK_UP);
    EXPECT_EQ(w->ActiveItem, 39);
    EXPECT_EQ(w->VisibleStartIndex, w->GetLastPageStart());
    EXPECT_EQ(w->GetLastPageStart(), 40 - 28);
    EXPECT_TRUE(w->Items(39)->FVisible);
    // Down on the last row: the first row, scrolled back to the top.
    Key(VK_DOWN);
    EXPECT_EQ(w->ActiveItem, 0);
    EXPECT_EQ(w->VisibleStartIndex, 0);
    // Down through the visible rows scrolls one row at the bottom.
    for (int i = 0; i < 28; ++i)
        Key(VK_DOWN);
    EXPECT_EQ(w->ActiveItem, 28);
    EXPECT_EQ(w->VisibleStartIndex, 1);
    EXPECT_TRUE(w->Items(28)->FVisible);
    EXPECT_FALSE(w->Items(0)->FVisible);
}

TEST_F(SkinMenuLevel, BadInputSizesAndDepths)
{
    // 1,000 items: as high as the work area, Down wraps.
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back("Row " + std::to_string(i));
    TPopupMenu* m = MakeMenu(many);
    Menu->Popup(nullptr, nullptr, 0, TRect{300, 100, 300, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    EXPECT_EQ(w->Height(), 740);
    Key(VK_UP);
    EXPECT_EQ(w->ActiveItem, 999);
    Key(VK_DOWN);
    EXPECT_EQ(w->ActiveItem, 0);
    Menu->Hide();
    Pump();
    // A caption of 100,000 code points: no wider than the work area, painted clipped.
    std::string huge;
    for (int i = 0; i < 100000; ++i)
        huge += i % 2 ? "字" : "a";
    TPopupMenu* wide = MakeMenu({huge, "B"});
    Menu->Popup(nullptr, CodedSkin(), 0, TRect{300, 100, 300, 100}, wide->Items(), false);
    EXPECT_EQ(Level(0)->Width(), 1024);
    EXPECT_EQ(Level(0)->Left(), 0);
    Pump();
    Menu->Hide();
    Pump();
    // 50 nested levels, each opened from the top level with Right; Escape closes them one by one.
    std::vector<std::string> deep;
    for (int i = 0; i < 50; ++i)
        deep.push_back("Level " + std::to_string(i) + ">");
    deep.push_back("Leaf");
    TPopupMenu* d = MakeMenu(deep);
    Menu->Popup(nullptr, nullptr, 0, TRect{0, 0, 0, 0}, d->Items(), false);
    for (int i = 0; i < 50; ++i)
        Key(VK_RIGHT);
    EXPECT_EQ(Menu->LevelCount(), 51);
    for (int i = 0; i < 51; ++i)
        Key(VK_ESCAPE);
    EXPECT_EQ(Menu->LevelCount(), 0);
    Pump();
}
