// Input from the server: buttons and the wheel, motion, leaving every window, capture through a pointer
// grab, the caption drag with and without a window manager, keys and their virtual keys, the system keys,
// text through the input method, the live key state, and activation when another client takes the focus.
#include <X11/keysym.h>

#include "X11TestSupport.h"

#include "SysUtils.h"

namespace {

class WinX11Pointer : public TX11Test {};
class WinX11Keys : public TX11Test {};
class WinX11Activation : public TX11Test {};

class WinX11DragManaged : public TX11Test {
protected:
    TX11Options Options() const override { return {true, 3, 7, {}, {}}; }
};

// The caption drag of the design's trace: press on the caption, move by (50, 30), release.
void DragCaption(TX11Test& t, TX11Driver& x, HWND h, int moves)
{
    TRect r;
    GetWindowRect(h, &r);
    const int sx = r.Left + 40, sy = r.Top + 12;
    x.MoveTo(sx, sy);
    x.Button(1, true);
    for (int i = 1; i <= moves; ++i)
        x.MoveTo(sx + 50 * i / moves, sy + 30 * i / moves);
    x.Button(1, false);
    (void)t;
}

const std::vector<UINT> DragMessages = {WM_NCLBUTTONDOWN, WM_SYSCOMMAND,     WM_ENTERSIZEMOVE,   WM_MOVING,
                                        WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE,          WM_EXITSIZEMOVE,
                                        WM_CAPTURECHANGED};

// The trace with the repeated moves of the loop collapsed to one.
std::string Collapsed(std::string names)
{
    const std::string move = "WM_MOVING|WM_WINDOWPOSCHANGING|WM_WINDOWPOSCHANGED|WM_MOVE";
    for (size_t at; (at = names.find(move + "|" + move)) != std::string::npos;)
        names.erase(at, move.size() + 1);
    return names;
}

}   // namespace

TEST_F(WinX11Pointer, ButtonsWheelAndMotionBecomeMessages)
{
    HWND h = ShowPlain("pointer", 100, 100, 300, 200);
    TX11Log log;
    TRect c;
    GetClientRect(h, &c);
    TPoint o{0, 0};
    ClientToScreen(h, &o);
    X.MoveTo(o.X + 50, o.Y + 40);
    for (int b : {1, 2, 3})
        X.Click(b);
    X.Click(4);
    X.Click(5);
    X.Click(6);   // horizontal wheel: nothing
    X.Click(7);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_MOUSEWHEEL) == 2 && log.Count(WM_RBUTTONUP) == 1; }));
    ProcessPendingMessages();
    EXPECT_EQ(log.Names({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                         WM_MOUSEWHEEL}),
              "WM_LBUTTONDOWN|WM_LBUTTONUP|WM_MBUTTONDOWN|WM_MBUTTONUP|WM_RBUTTONDOWN|WM_RBUTTONUP|"
              "WM_MOUSEWHEEL|WM_MOUSEWHEEL");
    auto wheel = log.Of(WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].W), 120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[1].W), -120);
    auto down = log.Of(WM_LBUTTONDOWN);
    EXPECT_EQ(LParamToPoint(down[0].L), (TPoint{50, 40}));
    // A burst of motion arrives as far fewer moves, ending where the pointer is.
    log.Clear();
    for (int i = 0; i < 200; ++i)
        X.MoveTo(o.X + 10 + i % 100, o.Y + 10 + i / 100, false);
    X.MoveTo(o.X + 120, o.Y + 80);
    EXPECT_TRUE(PumpUntil([&] {
        auto m = log.Of(WM_MOUSEMOVE);
        return !m.empty() && LParamToPoint(m.back().L) == (TPoint{120, 80});
    }));
    EXPECT_LT(log.Count(WM_MOUSEMOVE), 100);
}

TEST_F(WinX11Pointer, LeavingEveryWindowEndsTheTrackingButMovingIntoAChildDoesNot)
{
    HWND h = ShowPlain("leave", 100, 100, 300, 200);
    HWND child = CreateWindowEx(0, "TX11TestWindow", "", WS_CHILD | WS_VISIBLE, 20, 20, 100, 80, h);
    uintptr_t host = CreateNativeChildHost(child);
    ASSERT_NE(host, 0u);
    std::vector<HWND> under;
    SetMouseTrackHandler([&](HWND w, TPoint) { under.push_back(w); });
    X.MoveTo(350, 250);   // the form, beside its child
    EXPECT_TRUE(PumpUntil([&] { return !under.empty() && under.back() == h; }));
    // Into the native host (an X child): the pointer is still over the program's window.
    TRect cr;
    GetWindowRect(child, &cr);
    X.MoveTo(cr.Left + 10, cr.Top + 10);
    EXPECT_TRUE(PumpUntil([&] { return under.back() == child; }));
    X.MoveTo(700, 600);
    EXPECT_TRUE(PumpUntil([&] { return under.back() == 0; }));
    SetMouseTrackHandler(nullptr);
}

TEST_F(WinX11Pointer, CaptureGrabsThePointerSoPressesOutsideEveryWindowReachTheOwner)
{
    HWND h = ShowPlain("capture", 100, 100, 200, 150);
    TX11Log log;
    SetCapture(h);
    X.MoveTo(800, 700);   // outside every window of the program
    X.Click(1);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_LBUTTONUP) == 1; }));
    auto down = log.Of(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].Window, h);
    TPoint p{800, 700};
    ScreenToClient(h, &p);
    EXPECT_EQ(LParamToPoint(down[0].L), p);
    ReleaseCapture();
    log.Clear();
    X.Click(1);
    ProcessPendingMessages();
    X.Sync();
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(log.Count(WM_LBUTTONDOWN), 0);
}

TEST_F(WinX11Pointer, DoubleClickOnAClassThatTakesThem)
{
    HWND h = ShowPlain("double", 100, 100, 200, 150);
    TX11Log log;
    TPoint o{30, 30};
    ClientToScreen(h, &o);
    X.MoveTo(o.X, o.Y);
    X.Click(1);
    X.Click(1);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_LBUTTONDBLCLK) == 1; }));
}

TEST_F(WinX11Pointer, CaptionDragByFiftyThirtyWithoutAWindowManager)
{
    HWND h = ShowPlain("drag", 100, 100, 240, 160);
    TX11Log log;
    log.Queued = false;
    log.Watch(h);
    DragCaption(*this, X, h, 5);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_EXITSIZEMOVE) == 1 && Geometry(h) == "150,130,240,160"; }))
        << Geometry(h);
    EXPECT_EQ(PlatformGeometry(h), "150,130,240,160");
    EXPECT_EQ(Collapsed(log.Names(DragMessages)),
              "WM_NCLBUTTONDOWN|WM_SYSCOMMAND|WM_ENTERSIZEMOVE|WM_MOVING|WM_WINDOWPOSCHANGING|WM_WINDOWPOSCHANGED|"
              "WM_MOVE|WM_EXITSIZEMOVE|WM_CAPTURECHANGED");
    EXPECT_TRUE(log.Has(WM_SYSCOMMAND, SC_MOVE | HTCAPTION));
}

TEST_F(WinX11DragManaged, CaptionDragFollowsTheWindowManagersAnswerWithoutMovingTwice)
{
    ASSERT_TRUE(PumpUntil([] { return X11HasWindowManager(); }));
    HWND h = ShowPlain("managed", 100, 100, 240, 160);
    // The stand-in shifted the first placement too: the program follows the answer.
    EXPECT_TRUE(PumpUntil([&] { return PlatformGeometry(h) == Geometry(h); })) << PlatformGeometry(h) << " " << Geometry(h);
    TRect start;
    GetWindowRect(h, &start);
    const int before = Wm.MoveRequests();
    TX11Log log;
    log.Queued = false;
    log.Watch(h);
    DragCaption(*this, X, h, 5);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_EXITSIZEMOVE) == 1; }));
    const std::string want = Rect4(Bounds(start.Left + 50 + 3, start.Top + 30 + 7, 240, 160));
    EXPECT_TRUE(PumpUntil([&] { return Geometry(h) == want && PlatformGeometry(h) == want; }))
        << Geometry(h) << " " << PlatformGeometry(h) << " " << want;
    // One request per pointer position: the answers (shifted) were not asked for again.
    PumpUntil([] { return false; }, 200);
    EXPECT_LE(Wm.MoveRequests() - before, 5);
    EXPECT_GE(Wm.MoveRequests() - before, 1);
}

TEST_F(WinX11Keys, KeysGiveVirtualKeysScanCodesAndText)
{
    HWND h = ShowPlain("keys", 100, 100, 200, 150);
    ASSERT_TRUE(PumpUntil([&] { return X.Focus() == X11WindowOf(h); }));
    TX11Log log;
    X.Key(XK_Shift_L, true);
    X.Tap(XK_a);
    X.Key(XK_Shift_L, false);
    X.Key(XK_Control_L, true);
    X.Tap(XK_a);
    X.Key(XK_Control_L, false);
    X.Tap(XK_5);
    X.Tap(XK_comma);
    X.Tap(XK_Delete);
    X.Tap(XK_Return);
    EXPECT_TRUE(PumpUntil([&] { return log.Has(WM_KEYUP, VK_RETURN); }));
    std::string keys, chars;
    for (const auto& e : log.Entries) {
        if (e.Msg == WM_KEYDOWN)
            keys += Format("%x ", unsigned(e.W));
        if (e.Msg == WM_CHAR)
            chars += Format("%x ", unsigned(e.W));
    }
    EXPECT_EQ(keys, "10 41 11 41 35 BC 2E D ");
    EXPECT_EQ(chars, "41 1 35 2C D ");
    // The scan code is the keycode less 8.
    auto down = log.Of(WM_KEYDOWN);
    EXPECT_EQ(int((down[1].L >> 16) & 0xFF), X.KeycodeOf(XK_a) - 8);
}

TEST_F(WinX11Keys, TheKeypadFollowsNumLock)
{
    HWND h = ShowPlain("keypad", 100, 100, 200, 150);
    ASSERT_TRUE(PumpUntil([&] { return X.Focus() == X11WindowOf(h); }));
    TX11Log log;
    X.Tap(XK_KP_End);   // NumLock off: the key of "1" is End
    X.Tap(XK_Num_Lock);
    X.Tap(XK_KP_End);   // NumLock on: the same key types "1"
    X.Tap(XK_Num_Lock);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_KEYUP) >= 4; }));
    std::string keys;
    for (const auto& e : log.Of(WM_KEYDOWN))
        keys += Format("%x ", unsigned(e.W));
    EXPECT_EQ(keys, "23 90 61 90 ");
    auto chars = log.Of(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].W, WPARAM('1'));
}

TEST_F(WinX11Keys, SystemKeysAndAltGr)
{
    HWND h = ShowPlain("system", 100, 100, 200, 150);
    ASSERT_TRUE(PumpUntil([&] { return X.Focus() == X11WindowOf(h); }));
    std::vector<WPARAM> commands;
    PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_SYSCOMMAND) {
            commands.push_back(m.WParam & 0xFFF0);
            if ((m.WParam & 0xFFF0) == SC_CLOSE)
                return;
        }
        next(m);
    });
    TX11Log log;
    X.Tap(XK_Alt_L);
    EXPECT_TRUE(PumpUntil([&] { return commands.size() == 1; }));
    X.Tap(XK_F10);
    EXPECT_TRUE(PumpUntil([&] { return commands.size() == 2; }));
    X.Key(XK_Alt_L, true);
    X.Tap(XK_F4);
    X.Tap(XK_f);
    X.Key(XK_Alt_L, false);
    EXPECT_TRUE(PumpUntil([&] { return commands.size() == 4; }));
    EXPECT_EQ(commands, (std::vector<WPARAM>{SC_KEYMENU, SC_KEYMENU, SC_CLOSE, SC_KEYMENU}));
    auto sysChar = log.Of(WM_SYSCHAR);
    ASSERT_EQ(sysChar.size(), 1u);
    EXPECT_EQ(sysChar[0].W, WPARAM('f'));
    // AltGr is no Alt key: no system keys, its characters are plain characters.
    log.Clear();
    commands.clear();
    X.Key(XK_ISO_Level3_Shift, true);
    X.Tap(XK_e);
    X.Key(XK_ISO_Level3_Shift, false);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_CHAR) == 1; }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(log.Count(WM_SYSKEYDOWN) + log.Count(WM_SYSCHAR) + log.Count(WM_SYSKEYUP), 0);
    EXPECT_TRUE(commands.empty());
}

TEST_F(WinX11Keys, TextCommittedByTheInputMethodArrivesAsOneCharPerCodePoint)
{
    HWND h = ShowPlain("text", 100, 100, 200, 150);
    ASSERT_TRUE(PumpUntil([&] { return X.Focus() == X11WindowOf(h); }));
    TX11Log log;
    // A character no key types: a spare keycode takes its keysym.
    const int han = X.MapSpareKeycode(0x100683C);
    ASSERT_NE(han, 0);
    X.KeyCode(han, true);
    X.KeyCode(han, false);
    // A keysym outside the key table gives its text alone.
    const int eacute = X.MapSpareKeycode(XK_eacute);
    ASSERT_NE(eacute, 0);
    X.KeyCode(eacute, true);
    X.KeyCode(eacute, false);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_CHAR) == 2; }));
    auto chars = log.Of(WM_CHAR);
    EXPECT_EQ(chars[0].W, 0x683Cu);
    EXPECT_EQ(chars[1].W, 0xE9u);
    EXPECT_EQ(log.Count(WM_KEYDOWN), 0);
}

TEST_F(WinX11Keys, AnInputMethodServerThatIsMissingLeavesTheBuiltInMethod)
{
    // The fixture opened the backend already; open it again with a server named that does not run.
    TPlatform::Shutdown();
    setenv("XMODIFIERS", "@im=nosuchserver", 1);
    std::string error;
    ASSERT_TRUE(InitX11Platform(&error)) << error;
    unsetenv("XMODIFIERS");
    HWND h = ShowPlain("builtin", 100, 100, 200, 150);
    ASSERT_TRUE(PumpUntil([&] { return X.Focus() == X11WindowOf(h); }));
    TX11Log log;
    X.Tap(XK_b);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_CHAR) == 1; }));
    EXPECT_EQ(log.Of(WM_CHAR)[0].W, WPARAM('b'));
}

TEST_F(WinX11Keys, GetAsyncKeyStateAsksTheServer)
{
    HWND h = ShowPlain("async", 100, 100, 200, 150);
    ASSERT_TRUE(PumpUntil([&] { return X.Focus() == X11WindowOf(h); }));
    X.Key(XK_Shift_L, true);
    // Not pumped: the program's own state does not know yet, the server does.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    X.Key(XK_Shift_L, false);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    X.MoveTo(150, 150);
    X.Button(1, true);
    EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
    X.Button(1, false);
    EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0);
}

TEST_F(WinX11Activation, FocusLostToAnotherClientDeactivatesAndComesBack)
{
    HWND h = ShowPlain("active", 100, 100, 200, 150);
    ASSERT_TRUE(PumpUntil([&] { return X.Focus() == X11WindowOf(h); }));
    TX11Log log;
    log.Queued = false;
    log.Watch(h);
    const unsigned long other = X.MapForeignWindow(400, 400, 100, 100);
    X.FocusWindow(other);
    EXPECT_TRUE(PumpUntil([&] { return log.Has(WM_ACTIVATEAPP, FALSE); }));
    EXPECT_EQ(log.Names({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}), "WM_NCACTIVATE|WM_ACTIVATE|WM_ACTIVATEAPP");
    EXPECT_FALSE(ApplicationHasFocus());
    log.Clear();
    X.FocusWindow(X11WindowOf(h));
    EXPECT_TRUE(PumpUntil([&] { return log.Has(WM_ACTIVATE, WA_ACTIVE); }));
    EXPECT_EQ(log.Names({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}), "WM_ACTIVATEAPP|WM_NCACTIVATE|WM_ACTIVATE");
    EXPECT_TRUE(ApplicationHasFocus());
    // Focus moving between the program's own forms is no loss.
    HWND second = ShowPlain("second", 300, 100, 200, 150);
    log.Clear();
    X.FocusWindow(X11WindowOf(second));
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == second; }));
    EXPECT_FALSE(log.Has(WM_ACTIVATEAPP, FALSE));
}
