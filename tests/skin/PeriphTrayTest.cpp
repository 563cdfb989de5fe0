// The tray icon component on the headless backend: its calls to the tray service, the click timer, double
// clicks and the default item, the popup at the cursor, icon index capping and cycling, balloons and tips
// cut by characters, the notification area re-created, minimize to the tray and back, hooks removed by their
// own tokens, and handlers that free the component.
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Icon.h"
#include "ImgList.h"
#include "Menus.h"
#include "PeriphTestSupport.h"
#include "SysUtils.h"
#include "bsTrayIcon.h"

namespace {

// A popup menu that records where it was asked to open instead of opening.
class TRecordingPopup : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    // Stands in for the real opening: the override never calls the base method, so no menu loop
    // starts and a test goes on right after the click it sent.
    void Popup(int X, int Y) override
    {
        Calls.push_back(TPoint{X, Y});
        // Read during the call, so it holds what the opener had set by the time it asked for the
        // popup.
        Component = PopupComponent();
    }
    std::vector<TPoint> Calls;
    TComponent* Component = nullptr;
};

// Fixture that records what reaches the tray service. The expected strings of the tests, such as
// "modify add", are read from that record, so the order and number of service calls are part of
// what they check.
class SkinTray : public TPeriphFixture {
protected:
    void SetUp() override
    {
        TPeriphFixture::SetUp();
        Calls.clear();
        // The BOOL argument is ignored, so a call is recorded whatever the service reports with
        // it. A test that needs another view of the calls replaces this notifier, and Calls then
        // stays as it was.
        TrayIcons().OnNotify = [this](DWORD m, const NOTIFYICONDATA& d, BOOL) { Calls.push_back(TCall{m, d}); };
    }
    void TearDown() override
    {
        // Cleared before the base teardown: the cycling test leaves a notifier that holds
        // references to its own locals, which are gone by now, and a tray call made during the
        // base teardown would run it.
        TrayIcons().OnNotify = nullptr;
        TPeriphFixture::TearDown();
    }
    struct TCall {
        DWORD Message;
        NOTIFYICONDATA Data;
    };
    std::vector<TCall> Calls;
    // Turns the recorded calls into words joined by single blanks, for example "modify add"; no
    // calls give "".
    std::string Messages() const
    {
        // Indexed by the message value: NIM_ADD is 0, NIM_MODIFY 1 and NIM_DELETE 2. Another value
        // is shown as "?".
        static const char* names[] = {"add", "modify", "delete"};
        std::string s;
        for (const TCall& c : Calls)
            s += (s.empty() ? "" : " ") + std::string(c.Message < 3 ? names[c.Message] : "?");
        return s;
    }
    TbsTrayIcon* MakeTray()
    {
        auto* t = new TbsTrayIcon(Main);
        // Drops whatever the constructor caused, so a test counts from zero.
        Calls.clear();
        return t;
    }
    // Plays the part of the notification area: wParam carries the icon's id 1, lParam the mouse
    // event. SendMessage returns after the handlers have run, so results can be checked at once.
    // The handle is read from T, so T must still exist; the test whose handlers free it sends to a
    // saved handle instead.
    static void Send(TbsTrayIcon* T, UINT Event) { SendMessage(T->Handle(), TRAYMSG_CALLBACK, 1, LPARAM(Event)); }
    // A list of N 16 x 16 icons, icon i filled with the colour (i + 1) * 40 in red.
    TImageList* IconList(int N)
    {
        auto* list = new TImageList(Main);
        for (int i = 0; i < N; ++i) {
            // The shift puts the value into the red byte: icons 0, 1 and 2 get 40, 80 and 120. Up
            // to six icons fit, as (5 + 1) * 40 is 240, while a seventh would give 280 and run
            // over the byte.
            std::unique_ptr<TBitmap> b(FilledBitmap(16, 16, uint32_t((i + 1) * 40) << 16));
            list->Add(b.get(), nullptr);
        }
        return list;
    }
    // The red value of the middle pixel of the icon handed to the tray service (-1 without icon).
    static int IconRed(HICON h)
    {
        auto data = GetIconData(h);
        if (!data || data->Frames.empty())
            return -1;
        // Row 8, pixel 8, four bytes a pixel in the order blue, green, red, alpha, so + 2 is red.
        return data->Frames[0].Pixels->ScanLine(8)[8 * 4 + 2];
    }
};

TEST_F(SkinTray, SetsUpItsRecordAndTalksToTheTrayService)
{
    TbsTrayIcon* t = MakeTray();
    EXPECT_TRUE(IsWindow(t->Handle()));
    EXPECT_EQ(t->IconData.uID, 1u);
    EXPECT_EQ(t->IconData.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(t->IconData.uCallbackMessage, 2048u);
    EXPECT_TRUE(t->IconVisible());
    EXPECT_TRUE(t->Enabled());
    EXPECT_TRUE(t->MinimizeToTray());
    // The timer must wait as long as a second click may take, since a click is reported when it
    // runs out.
    EXPECT_EQ(t->ClickTimerForTest()->Interval(), GetDoubleClickTime());

    t->SetHint("转换器");
    EXPECT_TRUE(t->AddIcon());
    NOTIFYICONDATA d;
    ASSERT_TRUE(TrayIcons().Query(t->Handle(), 1, d));
    EXPECT_EQ(d.szTip, "转换器");
    t->SetShowHint(false);
    ASSERT_TRUE(TrayIcons().Query(t->Handle(), 1, d));
    EXPECT_EQ(d.szTip, "");
    t->SetIconVisible(false);
    EXPECT_FALSE(t->IconVisible());
    EXPECT_FALSE(TrayIcons().Query(t->Handle(), 1, d));
    // In order: the hint set before the icon was added, AddIcon, ShowHint switched off, the icon
    // hidden. The first modify is recorded although the service had no such icon yet.
    EXPECT_EQ(Messages(), "modify add modify delete");

    // The icon goes away with the component, and so does its window.
    t->SetIconVisible(true);
    // Saved first, because the component can no longer be asked for its handle after Free.
    const HWND w = t->Handle();
    t->Free();
    EXPECT_FALSE(TrayIcons().Query(w, 1, d));
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(SkinTray, ADisabledIconReportsNothing)
{
    TbsTrayIcon* t = MakeTray();
    t->SetEnabled(false);
    t->SetIconVisible(true);
    TEventLog log;
    t->OnClick = TNotifyEvent::FromCallable([&](TObject*) { log.Add("click"); });
    t->OnDblClick = TNotifyEvent::FromCallable([&](TObject*) { log.Add("dblclick"); });
    t->OnMouseDown = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int, int) { log.Add("down"); });
    for (UINT e : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_MOUSEMOVE})
        Send(t, e);
    // Longer than the double click time, so a click still waiting on the timer would show up in
    // the log.
    Advance(1000);
    Pump();
    EXPECT_EQ(log.Text, "");
}

TEST_F(SkinTray, AClickWaitsForTheDoubleClickTimeAndADoubleClickIsOnlyADoubleClick)
{
    TbsTrayIcon* t = MakeTray();
    t->SetIconVisible(true);
    TEventLog log;
    t->OnClick = TNotifyEvent::FromCallable([&](TObject* s) { log.Add(s == t ? "click" : "click?"); });
    t->OnDblClick = TNotifyEvent::FromCallable([&](TObject*) { log.Add("dblclick"); });
    // Logs button, shift state and position: "down0:8@700,500" is the left button (0) with the
    // left button's bit (8) in the shift state. The middle button gives 2 and 32.
    t->OnMouseDown = TMouseEvent::FromCallable([&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        log.Add("down" + std::to_string(int(b)) + ":" + std::to_string(s) + "@" + std::to_string(x) + "," + std::to_string(y));
    });
    t->OnMouseUp = TMouseEvent::FromCallable([&](TObject*, TMouseButton b, TShiftState, int, int) { log.Add("up" + std::to_string(int(b))); });
    t->OnMouseMove = TMouseMoveEvent::FromCallable([&](TObject*, TShiftState, int x, int y) {
        log.Add("move@" + std::to_string(x) + "," + std::to_string(y));
    });
    // The notification carries no coordinates, so the position the handlers get has to come from
    // the cursor.
    MoveMouse(TPoint{700, 500});

    Send(t, WM_MOUSEMOVE);
    Send(t, WM_LBUTTONDOWN);
    Send(t, WM_LBUTTONUP);
    EXPECT_EQ(log.Text, "move@700,500|down0:8@700,500|up0");
    log.Clear();
    // Checks the limit from both sides: nothing after 499 ms, the click after one more, as the
    // double click time here is 500.
    Advance(499);
    EXPECT_EQ(log.Text, "");
    Advance(1);
    EXPECT_EQ(log.Text, "click");
    log.Clear();
    // The timer must not repeat; one press and release give one click.
    Advance(2000);
    EXPECT_EQ(log.Text, "");

    // Down, up, double click, up: only the double click.
    Send(t, WM_LBUTTONDOWN);
    Send(t, WM_LBUTTONUP);
    // Well inside the 500 ms, so the click of the first press is still waiting when the double
    // click arrives and has to be dropped. The release that follows the double click must not
    // start a new one.
    Advance(100);
    Send(t, WM_LBUTTONDBLCLK);
    Send(t, WM_LBUTTONUP);
    Advance(1000);
    EXPECT_EQ(log.Text, "down0:8@700,500|up0|dblclick|up0");
    log.Clear();

    // Other buttons and unknown notifications; a balloon click.
    t->OnBalloonHintClick = TNotifyEvent::FromCallable([&](TObject*) { log.Add("balloon"); });
    Send(t, WM_RBUTTONUP);
    Send(t, WM_MBUTTONDOWN);
    Send(t, WM_MBUTTONUP);
    Send(t, 0x7777);
    Send(t, NIN_BALLOONUSERCLICK);
    Advance(1000);
    // The right and middle releases give "up" but no click, even after the timer's time, and the
    // unknown notification 0x7777 leaves no trace.
    EXPECT_EQ(log.Text, "up1|down2:32@700,500|up2|balloon");
}

TEST_F(SkinTray, TheMenuOpensAtTheCursorAndADoubleClickRunsItsDefaultItem)
{
    TbsTrayIcon* t = MakeTray();
    auto* menu = new TRecordingPopup(Main);
    TEventLog log;
    for (int i = 0; i < 3; ++i) {
        auto* item = new TMenuItem(menu);
        item->SetCaption("项" + std::to_string(i));
        // Items 1 and 2 are both marked as default before they join the menu; the double click
        // below is expected to run item 1, the first of them.
        item->SetDefault(i >= 1);
        // The index is captured by value, as the handler runs long after the loop variable is
        // gone.
        item->OnClick = TNotifyEvent::FromCallable([&log, i](TObject*) { log.Add("item" + std::to_string(i)); });
        menu->Items()->Add(item);
    }
    t->SetPopupMenu(menu);
    MoveMouse(TPoint{640, 480});
    Send(t, WM_RBUTTONDOWN);
    ASSERT_EQ(menu->Calls.size(), 1u);
    EXPECT_EQ(menu->Calls[0], (TPoint{640, 480}));
    EXPECT_EQ(menu->Component, t);
    // A left press opens it only with PopupByLeftButton.
    Send(t, WM_LBUTTONDOWN);
    Send(t, WM_LBUTTONUP);
    EXPECT_EQ(menu->Calls.size(), 1u);
    // The right press opened the menu once and the left one did not, so the double click is free
    // to run the default item.
    Send(t, WM_LBUTTONDBLCLK);
    EXPECT_EQ(log.Text, "item1");
    log.Clear();
    t->SetPopupByLeftButton(true);
    Send(t, WM_LBUTTONDOWN);
    EXPECT_EQ(menu->Calls.size(), 2u);
    // With PopupByLeftButton the press has already opened the menu, so the double click must leave
    // the default item alone.
    Send(t, WM_LBUTTONDBLCLK);
    EXPECT_EQ(log.Text, "");
    // Without AutoPopup nothing opens; a freed menu is forgotten.
    menu->SetAutoPopup(false);
    Send(t, WM_RBUTTONDOWN);
    EXPECT_EQ(menu->Calls.size(), 2u);
    menu->Free();
    EXPECT_EQ(t->PopupMenu(), nullptr);
    // These events go to a component whose menu is gone; they check that neither the press nor the
    // double click reaches for it.
    Send(t, WM_RBUTTONDOWN);
    Send(t, WM_LBUTTONDBLCLK);
    Advance(1000);
}

// After a handler has freed the component, the code that called it must not go on to open the
// menu, run the default item or start the click timer. Each case frees it from one handler and
// looks for such traces.
TEST_F(SkinTray, HandlersMayFreeTheComponent)
{
    struct TCase {
        const char* Handler;           // the handler that frees the component
        std::vector<UINT> Events;
        bool Later;                    // freed by ReleaseLater: in the popup's message processing
    } cases[] = {{"down", {WM_LBUTTONDOWN}, false},    {"up", {WM_LBUTTONDOWN, WM_LBUTTONUP}, false},
                 {"dbl", {WM_LBUTTONDBLCLK}, false},   {"down", {WM_RBUTTONDOWN}, false},
                 {"down", {WM_RBUTTONDOWN}, true},     {"move", {WM_MOUSEMOVE}, false},
                 {"click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Handler) + (c.Later ? " later" : ""));
        TbsTrayIcon* t = MakeTray();
        auto* menu = new TRecordingPopup(Main);
        menu->Items()->Add(new TMenuItem(menu));
        menu->Items()->Items(0)->SetDefault(true);
        TEventLog log;
        menu->Items()->Items(0)->OnClick = TNotifyEvent::FromCallable([&](TObject*) { log.Add("default"); });
        t->SetPopupMenu(menu);
        const std::string which = c.Handler;
        const bool later = c.Later;
        // Called by each handler with its own name; the one named in the case frees the component.
        // Nothing captured is used after the release, since freeing the component can also destroy
        // the handler that is running.
        auto free = [t, later](const std::string& h, const std::string& w) {
            if (h != w)
                return;
            if (later)
                t->ReleaseLater();
            else
                t->Free();
        };
        t->OnMouseDown = TMouseEvent::FromCallable([=](TObject*, TMouseButton, TShiftState, int, int) { free("down", which); });
        t->OnMouseUp = TMouseEvent::FromCallable([=](TObject*, TMouseButton, TShiftState, int, int) { free("up", which); });
        t->OnDblClick = TNotifyEvent::FromCallable([=](TObject*) { free("dbl", which); });
        t->OnClick = TNotifyEvent::FromCallable([=](TObject*) { free("click", which); });
        t->OnMouseMove = TMouseMoveEvent::FromCallable([=](TObject*, TShiftState, int, int) { free("move", which); });
        // Kept because t may dangle after the first event. The window also tells whether the
        // component still lives, so a later event of the case is sent just while it exists.
        const HWND w = t->Handle();
        for (UINT e : c.Events)
            if (IsWindow(w))
                SendMessage(w, TRAYMSG_CALLBACK, 1, LPARAM(e));
        Pump();
        // The "click" case needs this: its handler runs when the timer does, after the events have
        // been sent.
        Advance(1000);
        EXPECT_FALSE(IsWindow(w));
        // A right press whose handler released the component must not open the menu, whether it
        // was freed at once or by ReleaseLater.
        EXPECT_TRUE(menu->Calls.empty());
        EXPECT_EQ(log.Text, "");
        menu->Free();
    }
}

TEST_F(SkinTray, TheIconIndexIsCappedAndCyclingWalksTheList)
{
    TbsTrayIcon* t = MakeTray();
    TImageList* three = IconList(3);
    TImageList* none = IconList(0);
    // An index past the end is cut to count - 1: 99 becomes 2 with three icons, and 5 becomes -1
    // with none. A negative index gives -1, and without a list the index is 0.
    struct TCase {
        TImageList* List;
        int Index, Expected;
    } cases[] = {{three, 1, 1}, {three, 99, 2}, {three, -5, -1}, {none, 0, -1}, {none, 5, -1}, {nullptr, 7, 0}};
    for (const TCase& c : cases) {
        // The list goes in before the index, because the index is capped by the list in place.
        t->SetIconList(c.List);
        t->SetIconIndex(c.Index);
        EXPECT_EQ(t->IconIndex(), c.Expected) << c.Index;
    }
    t->SetIconList(three);
    t->SetIconIndex(2);
    EXPECT_EQ(IconRed(t->IconData.hIcon), 120);
    three->Free();
    // The component must drop its pointer when the list is freed.
    EXPECT_EQ(t->IconList(), nullptr);

    // Cycling through three icons: NextIndex 1, 2, 0, 1, and the icons shown in that order.
    TImageList* list = IconList(3);
    t->SetIconList(list);
    std::vector<int> next, shown;
    t->OnCycle = TbsCycleEvent::FromCallable([&](TObject*, int n) { next.push_back(n); });
    TrayIcons().OnNotify = [&](DWORD m, const NOTIFYICONDATA& d, BOOL) {
        // Takes one modify for each OnCycle call, the first that follows it. Changes made while
        // cycling is being set up are skipped, as next is still empty then.
        if (m == NIM_MODIFY && !next.empty() && int(shown.size()) < int(next.size()))
            shown.push_back(IconRed(d.hIcon));
    };
    t->SetAnimateTimerInterval(100);
    t->SetCycleIcons(true);
    EXPECT_EQ(t->IconIndex(), 0);
    for (int i = 0; i < 4; ++i)
        Advance(100);
    EXPECT_EQ(next, (std::vector<int>{1, 2, 0, 1}));
    // Each step reports the index to come and shows the current one: OnCycle gets 1 while icon 0
    // (red 40) is shown, then 2 with icon 1 (80), then 0 with icon 2 (120).
    EXPECT_EQ(shown, (std::vector<int>{40, 80, 120, 40}));
    t->SetCycleIcons(false);
    Advance(500);
    EXPECT_EQ(next.size(), 4u);
    // Interval 0: no cycling at all; an empty list cycles without an icon.
    t->SetAnimateTimerInterval(0);
    t->SetCycleIcons(true);
    Advance(1000);
    EXPECT_EQ(next.size(), 4u);
    t->SetIconList(none);
    // Cycling is still switched on, so the new interval alone starts it: 200 ms hold four steps of
    // 50. With no icons the index must stay at -1.
    t->SetAnimateTimerInterval(50);
    Advance(200);
    EXPECT_EQ(t->IconIndex(), -1);
    // Freed here, while next and shown, which the notifier refers to, still exist.
    t->Free();
}

TEST_F(SkinTray, TipsAndBalloonsAreCutByCharacters)
{
    TbsTrayIcon* t = MakeTray();
    t->SetIconVisible(true);
    std::string tip;
    for (int i = 0; i < 1000; ++i)
        tip += "任";
    t->SetHint(tip);
    NOTIFYICONDATA d;
    ASSERT_TRUE(TrayIcons().Query(t->Handle(), 1, d));
    // The tip field holds 128 characters with its terminator, so 127 remain.
    EXPECT_EQ(Utf8Length(d.szTip), 127);
    // Each character takes three bytes in UTF-8, giving 381 bytes; a cut counted in bytes would
    // keep far fewer and could split a character.
    EXPECT_EQ(d.szTip.size(), 127u * 3);

    std::string text, title;
    for (int i = 0; i < 300; ++i)
        text += "务";
    for (int i = 0; i < 70; ++i)
        title += "题";
    Calls.clear();
    EXPECT_TRUE(t->ShowBalloonHint(title, text, bsbitWarning));
    // The balloon is first hidden, then shown: both changes carry the balloon flag.
    ASSERT_EQ(Messages(), "modify modify");
    EXPECT_EQ(Calls[0].Data.szInfo, "");
    EXPECT_TRUE(Calls[1].Data.uFlags & NIF_INFO);
    // 300 characters cut to 255 and, below, 70 cut to 63: fields of 256 and 64, less the
    // terminator.
    EXPECT_EQ(Utf8Length(Calls[1].Data.szInfo), 255);
    EXPECT_EQ(Utf8Length(Calls[1].Data.szInfoTitle), 63);
    EXPECT_EQ(Calls[1].Data.dwInfoFlags, NIIF_WARNING);
    // The balloon flag must not stay in the record, or the next change of hint or icon would carry
    // the balloon data again.
    EXPECT_EQ(t->IconData.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    Calls.clear();
    EXPECT_TRUE(t->HideBalloonHint());
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_TRUE(Calls[0].Data.uFlags & NIF_INFO);
    // Hiding is a change with the balloon flag and an empty text.
    EXPECT_EQ(Calls[0].Data.szInfo, "");
    t->Free();
}

TEST_F(SkinTray, TheRecreatedNotificationAreaGetsTheIconBack)
{
    TbsTrayIcon* t = MakeTray();
    // The shell announces a new notification area with this registered message. It is sent to the
    // application's window, not the tray icon's own, so the component has to listen there.
    const UINT created = RegisterWindowMessage("TaskbarCreated");
    SendMessage(Application->Handle(), created, 0, 0);
    EXPECT_EQ(Messages(), "add");
    t->SetIconVisible(false);
    Calls.clear();
    SendMessage(Application->Handle(), created, 0, 0);
    EXPECT_EQ(Messages(), "");
    t->Free();
}

TEST_F(SkinTray, MinimizingGoesIntoTheTrayAndShowMainFormComesBack)
{
    TbsTrayIcon* t = MakeTray();
    // Hidden first, so the "add" below can come from nothing but the minimizing.
    t->SetIconVisible(false);
    std::vector<UINT> posted;
    PushWindowHook(Main->Handle(), [&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == SKINMSG_TRAY_RESTORE)
            posted.push_back(m.Msg);
        // Passing the message on keeps the form working; the hook just counts.
        next(m);
    });
    Calls.clear();
    Application->Minimize();
    Pump();
    EXPECT_FALSE(Main->Visible());
    EXPECT_FALSE(IsWindowVisible(Main->Handle()));
    // The form is hidden, not iconic: that is how going into the tray differs from an ordinary
    // minimize.
    EXPECT_FALSE(IsIconic(Main->Handle()));
    EXPECT_EQ(Main->Tag(), bsTrayMarker);
    EXPECT_TRUE(t->IconVisible());
    EXPECT_EQ(Messages(), "add");

    // Reset so that the marker found after ShowMainForm was set by it and is not left over from
    // the minimizing.
    Main->SetTag(0);
    t->ShowMainForm();
    t->SetIconVisible(false);
    Pump();
    EXPECT_TRUE(Main->Visible());
    EXPECT_TRUE(IsWindowVisible(Main->Handle()));
    EXPECT_EQ(Main->WindowState(), wsNormal);
    EXPECT_EQ(Main->Tag(), bsTrayMarker);
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(Messages(), "add delete");

    // Without MinimizeToTray the application minimizes as usual.
    t->SetMinimizeToTray(false);
    Calls.clear();
    Application->Minimize();
    Pump();
    EXPECT_TRUE(IsIconic(Main->Handle()));
    EXPECT_EQ(Messages(), "");
    // Brings the main form back, since the check further down expects it visible.
    Application->Restore();
    t->Free();

    // Owned by a component that is no windowed control: no hiding and no showing.
    auto* holder = new TComponent(nullptr);
    // Freed together with holder, its owner.
    auto* loose = new TbsTrayIcon(holder);
    loose->HideMainForm();
    EXPECT_TRUE(Main->Visible());
    holder->Free();
}

TEST_F(SkinTray, HooksGoByTheirOwnTokens)
{
    TbsTrayIcon* t = MakeTray();
    int later = 0;
    // Hooked after the tray icon: must survive the icon's removal.
    const THookToken token = PushWindowHook(Application->Handle(), [&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_SIZE)
            ++later;
        next(m);
    });
    t->Free();
    Calls.clear();
    Application->Minimize();
    Pump();
    // Checked before Restore, which may bring another size message.
    EXPECT_EQ(later, 1);
    EXPECT_EQ(Messages(), "");
    EXPECT_TRUE(IsIconic(Main->Handle()));
    Application->Restore();
    // The hook refers to the local later, so it must be gone before the test returns.
    RemoveWindowHook(token);
}

TEST_F(SkinTray, BitmapToIconTellsWhetherItMadeOne)
{
    TbsTrayIcon* t = MakeTray();
    TIcon icon;
    std::unique_ptr<TBitmap> good(FilledBitmap(16, 16, 0x00FF00));
    good->Canvas()->Brush()->SetColor(clFuchsia);
    // Leaves a 4 x 4 corner in the mask colour, so the icon has both kinds of pixel: (0, 0)
    // transparent, (8, 8) green.
    good->Canvas()->FillRect(TRect{0, 0, 4, 4});
    EXPECT_TRUE(t->BitmapToIcon(good.get(), &icon, clFuchsia));
    ASSERT_FALSE(icon.Empty());
    auto data = icon.Data();
    EXPECT_EQ(data->Frames[0].Pixels->ScanLine(0)[3], 0);   // the mask colour is transparent
    EXPECT_EQ(data->Frames[0].Pixels->ScanLine(8)[8 * 4 + 1], 0xFF);
    TBitmap empty;
    TIcon none;
    // An empty bitmap and a null one both give false, and the target icon stays empty.
    EXPECT_FALSE(t->BitmapToIcon(&empty, &none, clFuchsia));
    EXPECT_TRUE(none.Empty());
    EXPECT_FALSE(t->BitmapToIcon(nullptr, &none, clFuchsia));
    t->Free();
}

} // namespace
