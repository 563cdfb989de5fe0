// TTimer, menus and short-cuts, actions, and the hint engine on the virtual clock.
#include "CtlTestSupport.h"

#include "ActnList.h"
#include "ExtCtrls.h"
#include "Menus.h"

namespace {

using CtlModel = TCtlFixture;

TEST_F(CtlModel, TimerFollowsItsPropertiesAndSurvivesItsOwnHandler)
{
    auto* t = new TTimer(Application);
    int ticks = 0;
    EXPECT_FALSE(t->Running());   // no timer while OnTimer is unassigned
    t->SetInterval(100);
    t->SetOnTimer(TNotifyEvent::FromCallable([&](TObject*) { ++ticks; }));
    EXPECT_TRUE(t->Running());
    // Ticks fall at 100 and 200 ms; the clock is virtual, so the count is exact.
    AdvanceTime(250);
    EXPECT_EQ(ticks, 2);
    t->SetInterval(0);
    EXPECT_FALSE(t->Running());
    AdvanceTime(500);
    EXPECT_EQ(ticks, 2);
    // Changing Interval restarts from now.
    t->SetInterval(100);
    AdvanceTime(50);
    // Setting the interval discards the 50 ms already waited. Otherwise the 60 ms timer would fire
    // after 10 ms, not after exactly 60.
    t->SetInterval(100);
    t->SetInterval(60);
    AdvanceTime(59);
    EXPECT_EQ(ticks, 2);
    AdvanceTime(1);
    EXPECT_EQ(ticks, 3);
    // Disabled, re-armed and freed from inside OnTimer.
    t->SetOnTimer(TNotifyEvent::FromCallable([&](TObject*) {
        ++ticks;
        t->SetEnabled(false);
    }));
    // At 60 ms there is room for three ticks; stopping the timer in the first leaves one.
    AdvanceTime(200);
    EXPECT_EQ(ticks, 4);
    t->SetEnabled(true);
    // The guard answers whether the timer still exists, because t itself must not be touched after
    // the handler has freed it.
    TComponentGuard guard(t);
    t->SetOnTimer(TNotifyEvent::FromCallable([&](TObject*) {
        ++ticks;
        t->Free();
    }));
    // Several intervals pass, yet one tick is counted: the clock must not come back to the freed
    // timer.
    AdvanceTime(200);
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(guard.Alive());
}

TEST_F(CtlModel, ATimerRunsOnceIntervalEnabledAndHandlerAreAllThere)
{
    // Every combination, set in both orders; the missing parts given afterwards start it.
    struct TCase {
        UINT Interval;
        // HandlerFirst matters only in rows with a handler; it tells whether OnTimer is assigned
        // before or after the other two properties.
        bool Enabled, Handler, HandlerFirst;
    } cases[] = {
        {100, true, true, false}, {100, true, true, true},   {100, false, true, false}, {100, false, true, true},
        {100, true, false, false}, {0, true, true, false},   {0, true, true, true},     {0, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Interval << " " << c.Enabled << c.Handler << c.HandlerFirst);
        int ticks = 0;
        const TNotifyEvent tick = TNotifyEvent::FromCallable([&](TObject*) { ++ticks; });
        auto* t = new TTimer(Application);
        EXPECT_FALSE(t->Running());
        if (c.Handler && c.HandlerFirst)
            t->SetOnTimer(tick);
        t->SetEnabled(c.Enabled);
        t->SetInterval(c.Interval);
        if (c.Handler && !c.HandlerFirst)
            t->SetOnTimer(tick);
        // Any one of the three parts missing keeps the timer still.
        const bool runs = c.Interval != 0 && c.Enabled && c.Handler;
        EXPECT_EQ(t->Running(), runs);
        AdvanceTime(250);
        EXPECT_EQ(ticks, runs ? 2 : 0);
        // Supplies whatever the case left out. A timer that ran goes from 2 ticks to 3, one that
        // did not from 0 to 1.
        t->SetOnTimer(tick);
        t->SetInterval(100);
        t->SetEnabled(true);
        EXPECT_TRUE(t->Running());
        AdvanceTime(100);
        EXPECT_EQ(ticks, runs ? 3 : 1);
        // The handler refers to this round's ticks, so the timer has to go before the round ends;
        // the further 200 ms prove it is silent.
        t->Free();
        AdvanceTime(200);
        EXPECT_EQ(ticks, runs ? 3 : 1);
    }
    // A timer that never ran is freed as well.
    (new TTimer(Application))->Free();
}

TEST_F(CtlModel, AModalLoopWithOnlyATimerGivesUpOnTheVirtualClock)
{
    auto* t = new TTimer(Application);
    int ticks = 0;
    t->SetInterval(1000);
    t->SetOnTimer(TNotifyEvent::FromCallable([&](TObject*) { ++ticks; }));
    auto* f = new TForm(Application);
    EXPECT_EQ(f->ShowModal(), mrCancel);   // nothing but the timer: the loop ends instead of spinning
    // The loop gives up after about 60 virtual seconds, which is 60 ticks of 1000 ms, with one
    // tick of leeway either way.
    EXPECT_GE(ticks, 59);
    EXPECT_LE(ticks, 61);
    // A timer that closes the form ends the loop normally.
    t->SetOnTimer(TNotifyEvent::FromCallable([&](TObject*) { f->SetModalResult(mrOk); }));
    // The same form is shown a second time, and the first tick sets its result, which ends the
    // loop long before the limit.
    EXPECT_EQ(f->ShowModal(), mrOk);
    f->Free();
    t->Free();
}

TEST_F(CtlModel, ShortCutTexts)
{
    // Each row is checked both ways, so the text written must also be readable. Shift comes before
    // Ctrl whatever the order of the flags.
    struct TCase {
        TShortCut Sc;
        const char* Text;
    } cases[] = {
        {ShortCut(VK_F4, ssCtrl), "Ctrl+F4"},
        {ShortCut(VK_F4, ssAlt), "Alt+F4"},
        {ShortCut(VK_DELETE, ssShift), "Shift+Del"},
        {ShortCut(VK_F1, 0), "F1"},
        {ShortCut('A', ssCtrl | ssShift), "Shift+Ctrl+A"},
        {ShortCut(VK_RETURN, 0), "Enter"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortCutToText(c.Sc), c.Text);
        EXPECT_EQ(TextToShortCut(c.Text), c.Sc) << c.Text;
    }
    EXPECT_EQ(TextToShortCut("ctrl+f4"), ShortCut(VK_F4, ssCtrl));
    // Unknown text gives 0, meaning no short-cut, and does not throw.
    EXPECT_EQ(TextToShortCut("Nothing"), 0);
}

TEST_F(CtlModel, MenuRadioGroupsLinesCommandsAndShortCuts)
{
    auto* menu = new TMainMenu(Application);
    TMenuItem* root = menu->Items();
    auto add = [&](TMenuItem* parent, const std::string& caption) {
        // The menu owns the item, while Add only places it under its parent; freeing the menu at
        // the end therefore takes all the items with it.
        auto* i = new TMenuItem(menu);
        i->SetCaption(caption);
        parent->Add(i);
        return i;
    };
    TMenuItem* a = add(root, "&A");
    TMenuItem* b = add(root, "B");
    TMenuItem* c = add(root, "C");
    for (TMenuItem* i : {a, b, c}) {
        i->SetRadioItem(true);
        i->SetGroupIndex(1);
    }
    a->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    // Checking clears only radio items of the same group, so with c in group 2, b keeps its mark.
    c->SetGroupIndex(2);
    c->SetChecked(true);
    EXPECT_TRUE(b->Checked());
    // Lines at the ends and in runs are hidden.
    TMenuItem* sub = add(root, "Sub");
    TMenuItem* l1 = add(sub, "-");
    TMenuItem* x = add(sub, "X");
    TMenuItem* l2 = add(sub, "-");
    TMenuItem* l3 = add(sub, "-");
    TMenuItem* y = add(sub, "Y");
    TMenuItem* l4 = add(sub, "-");
    // The sub-menu reads line, X, line, line, Y, line. The first and last go as ends and l3 as the
    // second of a run, so only l2 still separates X from Y.
    EXPECT_TRUE(sub->RethinkLines());
    EXPECT_FALSE(l1->Visible());
    EXPECT_TRUE(l2->Visible());
    EXPECT_FALSE(l3->Visible());
    EXPECT_FALSE(l4->Visible());
    EXPECT_TRUE(x->Visible() && y->Visible());
    EXPECT_TRUE(l1->IsLine());
    // The search ignores both the "&" mark and the case of the caption "&A".
    EXPECT_EQ(root->Find("a"), a);
    // Commands and short-cuts reach enabled items, also in sub-menus.
    int clicks = 0;
    y->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    y->SetShortCut(ShortCut('Y', ssCtrl));
    // The command is sent to the root menu and has to find Y one level down; the result tells
    // whether an item took it.
    EXPECT_TRUE(menu->DispatchCommand(y->Command()));
    EXPECT_EQ(clicks, 1);
    y->SetEnabled(false);
    y->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(menu->DispatchCommand(0xFFFFFF));
    menu->Free();
}

TEST_F(CtlModel, PopupGoesThroughThePresenter)
{
    auto* popup = new TPopupMenu(Application);
    std::vector<TPoint> shown;
    // The presenter stands in for showing the menu, so a test can record the point and carry on.
    SetPopupPresenter([&](TPopupMenu* m, int x, int y) {
        EXPECT_EQ(m, popup);
        shown.push_back(TPoint{x, y});
    });
    int onPopup = 0;
    popup->OnPopup = TNotifyEvent::FromCallable([&](TObject*) { ++onPopup; });
    popup->Popup(10, 20);
    EXPECT_EQ(onPopup, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(popup->PopupPoint(), (TPoint{10, 20}));
    // A right click on a control with the menu opens it at the screen point.
    TFormHolder<> f;
    f->SetBorderStyle(bsNone);
    f->SetBounds(50, 50, 100, 100);
    f->SetPopupMenu(popup);
    f->Show();
    Pump();
    // The form starts at (50, 50), so this is (10, 20) in client coordinates; the (60, 70)
    // expected below proves that screen coordinates are passed.
    H().Click(TPoint{60, 70}, mbiRight);
    Pump();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (TPoint{60, 70}));
    EXPECT_EQ(popup->PopupComponent(), f.Form);
    // The presenter is global and refers to locals of this test, so it must be taken out before
    // they go.
    SetPopupPresenter(nullptr);
}

TEST_F(CtlModel, ActionsReachTheirClients)
{
    auto* list = new TActionList(Application);
    auto* act = new TAction(Application);
    act->SetActionList(list);
    act->SetCaption("Convert");
    int executed = 0;
    act->OnExecute = TNotifyEvent::FromCallable([&](TObject*) { ++executed; });
    TFormHolder<> f;
    auto* item = new TMenuItem(f.Form);
    // The item takes over caption and enabled state, now and on later changes. It has no OnClick
    // of its own, so a click runs the action.
    item->SetAction(act);
    EXPECT_EQ(item->Caption(), "Convert");
    act->SetEnabled(false);
    EXPECT_FALSE(item->Enabled());
    item->Click();
    EXPECT_EQ(executed, 0);
    act->SetEnabled(true);
    item->Click();
    EXPECT_EQ(executed, 1);
    act->Free();
    // The item has to drop its reference when the action dies, or it would point to freed memory.
    EXPECT_EQ(item->Action(), nullptr);
}

TEST_F(CtlModel, HintsShowAfterThePauseAndHideAgain)
{
    TFormHolder<> f;
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 200, 200);
    // Only the part before the bar appears in the hint window.
    f->SetHint("Form hint|long");
    f->SetShowHint(true);
    std::string shown;
    Application->OnShowHint = TShowHintEvent::FromCallable([&](std::string& s, bool&, THintInfo&) { shown = s; });
    f->Show();
    Pump();
    H().MouseMove(TPoint{100, 100});
    Pump();
    // One millisecond short of the 500 ms pause, to pin down the limit.
    AdvanceTime(499);
    EXPECT_EQ(shown, "");
    AdvanceTime(1);
    EXPECT_EQ(shown, "Form hint");
    ASSERT_NE(Application->HintWindow(), nullptr);
    HWND hw = Application->HintWindow()->Handle();
    EXPECT_TRUE(IsWindowVisible(hw));
    EXPECT_EQ(GetActiveWindow(), f->Handle());   // shown without activation
    TRect r;
    GetWindowRect(hw, &r);
    // The window opens 32 px below the mouse, which rests at y 100.
    EXPECT_EQ(r.Top, 100 + 32);
    AdvanceTime(2500);
    EXPECT_FALSE(IsWindowVisible(hw));
    // The handler writes to a local string, while Application lives on after the test.
    Application->OnShowHint = nullptr;
}

}   // namespace
