// The menu engine: opening and replacing menus, the submenu wait, commands after the close with the
// opener and the form told in order, the cancelling messages, and menus, openers and engines freed by the
// handlers the engine runs.
#include <cstring>

#include "MenuTestSupport.h"

using SkinMenuEngine = TMenuFixture;

TEST_F(SkinMenuEngine, ExactlyThirteenMessagesCancelAMenu)
{
    const std::vector<UINT> cancelling = {3, 5, 6, 8, 31, 33, 161, 164, 167, 513, 516, 519, 528};
    std::vector<UINT> found;
    for (UINT m = 0; m < 0x10000; ++m)
        if (IsMenuCancelMessage(m))
            found.push_back(m);
    EXPECT_EQ(found, cancelling);
}

TEST_F(SkinMenuEngine, ACommandRunsAfterTheCloseAndTheOpenerHearsOfIt)
{
    auto* opener = new TLogControl(Form, &Log);
    opener->SetName("add");
    opener->SetParent(Form);
    opener->SetBounds(10, 10, 60, 20);
    TPopupMenu* m = MakeMenu({"One", "Two"});
    Menu->Popup(opener, nullptr, 0, TRect{110, 130, 170, 150}, m->Items(), false,
                TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnMenuClose"); }));
    ASSERT_TRUE(Menu->Visible());
    PointAt(RowCentre(0, 1));
    H().Click(RowCentre(0, 1));
    Pump();
    EXPECT_EQ(Log.Text(), "add CLOSED|OnMenuClose|form CLOSED|OnClick Two|add COMMAND_DONE");
    EXPECT_FALSE(Menu->Visible());
    EXPECT_EQ(Menu->LevelCount(), 0);
    EXPECT_EQ(Menu->DCtrl(), nullptr);
    // The closed level goes at the end of the message: no window of it is left.
    int popups = 0;
    for (HWND h : TopLevelWindows())
        if (dynamic_cast<TbsSkinPopupWindow*>(GetWindowControl(h)))
            ++popups;
    EXPECT_EQ(popups, 0);
}

TEST_F(SkinMenuEngine, HoveringARowWithSubItemsOpensItAfter500Ms)
{
    TPopupMenu* m = MakeMenu({"File", "Save as>", "JPG", "BMP", "<", "Quit"});
    Menu->Popup(nullptr, nullptr, 0, TRect{200, 200, 200, 200}, m->Items(), false);
    // The preselected first row does not open anything; the mouse on "Save as" starts the wait.
    H().MouseMove(RowCentre(0, 1));
    Pump();
    AdvanceTime(50);   // the level's cursor poll sees the pointer
    ASSERT_EQ(Menu->WItem, Level(0)->Items(1));
    AdvanceTime(499);
    EXPECT_EQ(Menu->LevelCount(), 1);
    AdvanceTime(1);
    ASSERT_EQ(Menu->LevelCount(), 2);
    EXPECT_EQ(Log.Text(), "OnClick Save as");   // opening by the wait is a click of the row
    EXPECT_TRUE(Level(0)->Items(1)->Down);
    // Beside its row, the first rows lined up.
    const TRect row = Level(0)->Items(1)->ObjectRect;
    EXPECT_EQ(Level(1)->Left(), Level(0)->Left() + row.Right + 1);
    EXPECT_EQ(Level(1)->Top(), Level(0)->Top() + row.Top - Level(1)->NewItemsRect.Top);
    // Leaving for a row without sub-items before 500 ms cancels a pending opening.
    Menu->Hide();
    Pump();
    Log.Clear();
    Menu->Popup(nullptr, nullptr, 0, TRect{200, 200, 200, 200}, m->Items(), false);
    PointAt(RowCentre(0, 1));
    AdvanceTime(200);
    PointAt(RowCentre(0, 2));
    AdvanceTime(1000);
    EXPECT_EQ(Menu->LevelCount(), 1);
    EXPECT_EQ(Log.Text(), "");
}

TEST_F(SkinMenuEngine, ClickingARowWithSubItemsFiresItsClickThenOpensIt)
{
    TPopupMenu* m = MakeMenu({"Type>", "JPG", "<", "Other"});
    Menu->Popup(nullptr, nullptr, 0, TRect{200, 200, 200, 200}, m->Items(), false);
    PointAt(RowCentre(0, 0));
    H().Click(RowCentre(0, 0));
    Pump();
    EXPECT_EQ(Menu->LevelCount(), 2);
    EXPECT_EQ(Log.Text(), "OnClick Type");
    // Choosing the submenu's row runs its command and closes everything.
    PointAt(RowCentre(1, 0));
    H().Click(RowCentre(1, 0));
    Pump();
    EXPECT_EQ(Log.Text(), "OnClick Type|form CLOSED|OnClick JPG");
    EXPECT_EQ(Menu->LevelCount(), 0);
}

TEST_F(SkinMenuEngine, AReplacingMenuClosesTheFirstWithoutAFade)
{
    auto* first = new TLogControl(Form, &Log);
    first->SetName("first");
    auto* second = new TLogControl(Form, &Log);
    second->SetName("second");
    TPopupMenu* a = MakeMenu({"A"});
    TPopupMenu* b = MakeMenu({"B"});
    Menu->Popup(first, nullptr, 0, TRect{100, 100, 100, 100}, a->Items(), false,
                TNotifyEvent::FromCallable([this](TObject*) { Log.Add("A closed"); }));
    EXPECT_FALSE(Menu->First());   // cleared once the level is open
    Menu->Popup(second, nullptr, 0, TRect{100, 100, 100, 100}, b->Items(), false);
    EXPECT_EQ(Log.Text(), "first CLOSED|A closed");
    EXPECT_EQ(Menu->PopupCtrl(), second);
    ASSERT_EQ(Menu->LevelCount(), 1);
    EXPECT_EQ(Level(0)->Items(0)->MenuItem->Caption(), "B");
}

TEST_F(SkinMenuEngine, OnlyTheFirstLevelOfAFreshMenuFadesIn)
{
    // Layered windows through the drawing core's seam: the alpha steps are recorded on the virtual clock.
    struct TRec {
        static bool Available() { return true; }
        static BOOL SetAlpha(HWND, COLORREF, BYTE Alpha, DWORD)
        {
            Steps().push_back(Alpha);
            return TRUE;
        }
        static std::vector<int>& Steps()
        {
            static std::vector<int> s;
            return s;
        }
    };
    TRec::Steps().clear();
    bsBindings.LayeredWindowsAvailable = &TRec::Available;
    bsBindings.SetLayeredWindowAttributes = &TRec::SetAlpha;
    Menu->AlphaBlend = true;
    Menu->AlphaBlendAnimation = true;
    Menu->AlphaBlendValue = 150;
    TPopupMenu* m = MakeMenu({"Sub>", "X", "<", "B"});
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    // From 0 to 150 in steps of 150 div 15 = 10, one each time more than 5 ms passed.
    std::vector<int> expected{0};
    for (int a = 10; a <= 150; a += 10)
        expected.push_back(a);
    EXPECT_EQ(TRec::Steps(), expected);
    EXPECT_TRUE(GetWindowLongPtr(Level(0)->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    // A submenu: layered at the menu's opacity at once, no fade.
    TRec::Steps().clear();
    Key(VK_RETURN);
    ASSERT_EQ(Menu->LevelCount(), 2);
    EXPECT_EQ(TRec::Steps(), std::vector<int>{150});
    // A menu replacing an open one: no fade either.
    TRec::Steps().clear();
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    EXPECT_EQ(TRec::Steps(), std::vector<int>{150});
    Menu->Hide();
    BindPlatformServices();
    // Without layered windows the option shows an opaque menu at once.
    TRec::Steps().clear();
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    EXPECT_TRUE(TRec::Steps().empty());
    EXPECT_FALSE(GetWindowLongPtr(Level(0)->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(SkinMenuEngine, AMenuWithNothingToShowClosesAtOnce)
{
    auto* opener = new TLogControl(Form, &Log);
    opener->SetName("button");
    TPopupMenu* empty = MakeMenu({});
    TPopupMenu* two = MakeMenu({"A", "B"});
    const TNotifyEvent onClose = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnMenuClose"); });
    struct TCase {
        const char* Name;
        TMenuItem* Items;
        int Start;
    };
    for (const TCase& c : {TCase{"no items", empty->Items(), 0}, TCase{"start past the items", two->Items(), 2},
                           TCase{"no menu", nullptr, 0}}) {
        SCOPED_TRACE(c.Name);
        Log.Clear();
        Menu->Popup(opener, nullptr, c.Start, TRect{100, 100, 100, 100}, c.Items, false, onClose);
        EXPECT_EQ(Log.Text(), "button CLOSED|OnMenuClose|form CLOSED");
        EXPECT_FALSE(Menu->Visible());
        EXPECT_EQ(Menu->PopupCtrl(), nullptr);
        EXPECT_FALSE(Menu->OnMenuClose.Assigned());
    }
    // Only invisible items: the empty frame opens; keys do nothing.
    TPopupMenu* hidden = MakeMenu({"A"});
    hidden->Items()->Items(0)->SetVisible(false);
    Log.Clear();
    Menu->Popup(opener, nullptr, 0, TRect{100, 100, 100, 100}, hidden->Items(), false);
    ASSERT_EQ(Menu->LevelCount(), 1);
    EXPECT_EQ(Level(0)->ItemCount(), 0);
    EXPECT_EQ(Level(0)->Height(), 4);
    for (WORD k : {VK_DOWN, VK_UP, VK_RETURN, VK_RIGHT, WORD('A')})
        Key(k);
    EXPECT_EQ(Menu->LevelCount(), 1);
    EXPECT_EQ(Log.Text(), "");
}

TEST_F(SkinMenuEngine, AnItemFreedWhileShownClosesItsLevelAndThoseAbove)
{
    auto* opener = new TLogControl(Form, &Log);
    opener->SetName("opener");
    TPopupMenu* m = MakeMenu({"A>", "A1>", "A11", "<", "A2", "<", "B"});
    Menu->Popup(opener, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    Key(VK_RETURN);
    Key(VK_RETURN);
    ASSERT_EQ(Menu->LevelCount(), 3);
    Log.Clear();
    // A2 lies in level 1: levels 1 and 2 close, level 0 stays.
    Find(m->Items(), "A2")->Free();
    EXPECT_EQ(Menu->LevelCount(), 1);
    EXPECT_EQ(Log.Text(), "");
    Pump();
    // B lies in level 0: the whole menu closes with its notifications.
    Find(m->Items(), "B")->Free();
    EXPECT_EQ(Menu->LevelCount(), 0);
    EXPECT_EQ(Log.Text(), "opener CLOSED|form CLOSED");
    Pump();
    // The whole popup menu freed while open.
    Menu->Popup(opener, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    Key(VK_RETURN);
    m->Free();
    EXPECT_EQ(Menu->LevelCount(), 0);
    Pump();
    // The next menu works.
    TPopupMenu* n = MakeMenu({"N"});
    Log.Clear();
    Menu->Popup(opener, nullptr, 0, TRect{100, 100, 100, 100}, n->Items(), false);
    Key(VK_RETURN);
    Pump();
    EXPECT_EQ(Log.Text(), "opener CLOSED|form CLOSED|OnClick N|opener COMMAND_DONE");
}

TEST_F(SkinMenuEngine, ARemovedItemRunsNothingAndACaptionChangeShowsAtTheNextPaint)
{
    TPopupMenu* m = MakeMenu({"A", "B"});
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TMenuItem* a = Find(m->Items(), "A");
    m->Items()->Remove(a);   // removed, still alive
    Key(VK_RETURN);          // row 0 (A) is preselected
    Pump();
    EXPECT_EQ(Log.Text(), "form CLOSED");
    a->Free();

    TMenuItem* b = Find(m->Items(), "B");
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    Pump();
    TSurfacePtr before = CaptureWindowSurface(Level(0)->Handle());
    b->SetCaption("Bcdefgh");
    Level(0)->Repaint();
    TSurfacePtr after = CaptureWindowSurface(Level(0)->Handle());
    bool changed = false;
    for (int y = 0; y < before->Height() && !changed; ++y)
        changed = std::memcmp(before->ScanLine(y), after->ScanLine(y), size_t(before->Width()) * 4) != 0;
    EXPECT_TRUE(changed);
}

TEST_F(SkinMenuEngine, HandlersThatFreeTheOpenerTheMenuOrTheEngineLeaveNothingBehind)
{
    struct TCase {
        const char* Name;
        std::function<void(TMenuFixture*, TLogControl*, TPopupMenu*)> Arrange;
    };
    // Each case frees something at the worst moment; the sanitizers watch for any access after it.
    const std::vector<TCase> cases = {
        {"opener freed on CLOSED",
         [](TMenuFixture*, TLogControl* O, TPopupMenu*) {
             O->OnMenuMessage = [O](UINT Msg) {
                 if (Msg == SKINMSG_MENU_CLOSED)
                     O->Free();
             };
         }},
        {"popup menu freed on CLOSED",
         [](TMenuFixture*, TLogControl* O, TPopupMenu* M) {
             O->OnMenuMessage = [M](UINT Msg) {
                 if (Msg == SKINMSG_MENU_CLOSED)
                     M->Free();
             };
         }},
        {"engine freed by the command",
         [](TMenuFixture* F, TLogControl*, TPopupMenu* M) {
             M->Items()->Items(0)->OnClick = TNotifyEvent::FromCallable([F](TObject*) {
                 F->Menu->Free();
                 F->Menu = nullptr;
             });
         }},
        {"opener freed by the command",
         [](TMenuFixture*, TLogControl* O, TPopupMenu* M) {
             M->Items()->Items(0)->OnClick = TNotifyEvent::FromCallable([O](TObject*) { O->Free(); });
         }},
        {"engine freed on the form's CLOSED",
         [](TMenuFixture* F, TLogControl*, TPopupMenu*) {
             F->Form->OnMenuMessage = [F](UINT) {
                 if (F->Menu) {
                     F->Menu->Free();
                     F->Menu = nullptr;
                 }
             };
         }},
        {"command opens another menu",
         [](TMenuFixture* F, TLogControl*, TPopupMenu* M) {
             M->Items()->Items(0)->OnClick = TNotifyEvent::FromCallable([F, M](TObject*) {
                 F->Menu->Popup(nullptr, nullptr, 0, TRect{50, 50, 50, 50}, M->Items(), false);
             });
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!Menu)
            Menu = new TbsSkinMenu(Form, Form);
        Form->OnMenuMessage = nullptr;
        auto* opener = new TLogControl(Form, &Log);
        TPopupMenu* m = MakeMenu({"Go", "Other"});
        c.Arrange(this, opener, m);
        Menu->Popup(opener, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
        Key(VK_RETURN);
        Pump();
        if (Menu && Menu->Visible())
            Menu->Hide();
        Pump();
    }
    // The engine still works for the next menu.
    if (!Menu)
        Menu = new TbsSkinMenu(Form, Form);
    Form->OnMenuMessage = nullptr;
    Log.Clear();
    TPopupMenu* n = MakeMenu({"N"});
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, n->Items(), false);
    Key(VK_RETURN);
    Pump();
    EXPECT_EQ(Log.Text(), "form CLOSED|OnClick N");
}

TEST_F(SkinMenuEngine, AFreedOpenerGetsNothingAndAFreedEngineClosesItsMenu)
{
    auto* opener = new TLogControl(Form, &Log);
    opener->SetName("gone");
    TPopupMenu* m = MakeMenu({"A"});
    Menu->Popup(opener, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    opener->Free();
    EXPECT_EQ(Menu->PopupCtrl(), nullptr);
    Key(VK_RETURN);
    Pump();
    EXPECT_EQ(Log.Text(), "form CLOSED|OnClick A");
    // An engine freed with its menu open closes it with the notifications.
    auto* other = new TLogControl(Form, &Log);
    other->SetName("other");
    Log.Clear();
    Menu->Popup(other, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    Menu->Free();
    Menu = nullptr;
    EXPECT_EQ(Log.Text(), "other CLOSED");
    Pump();
}
