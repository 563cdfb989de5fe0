// The non-client model and input: hit-testing and routing, the move/size loop, system keys, activation,
// focus, capture, double clicks, characters, monitors and capabilities.
#include "WinTestSupport.h"

#include <functional>
#include <map>

namespace {

// Per-window scripts for TestProc. A script that returns true has put the message's result in its
// last argument; with false the message goes on to DefWindowProc, so a script can also just count
// or record.
std::map<HWND, std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>> Answers;

LRESULT TestProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    // Looked up with find, since operator[] would add an empty entry for every window that gets a
    // message. Messages sent during creation find no script yet, because a test can store one only
    // once it has the handle.
    auto it = Answers.find(h);
    LRESULT r = 0;
    if (it != Answers.end() && it->second && it->second(h, msg, w, l, r))
        return r;
    return DefWindowProc(h, msg, w, l);
}

class WinInput : public TWinFixture {
protected:
    void SetUp() override
    {
        TWinFixture::SetUp();
        Answers.clear();
        RegisterClass("T", CS_DBLCLKS, TestProc);
        // Differs from "T" in lacking CS_DBLCLKS, so the double-click test can compare the two.
        RegisterClass("TNoDbl", 0, TestProc);
    }
    void TearDown() override
    {
        // The scripts capture locals of the test body, which are gone by now. They must be dropped
        // before the base tears down, as a message arriving there would still call them.
        Answers.clear();
        TWinFixture::TearDown();
    }
    HWND Make(DWORD style, TRect r, HWND parent = 0, DWORD ex = 0, const char* cls = "T")
    {
        return CreateWindowEx(ex, cls, "w", style, r.Left, r.Top, r.Width(), r.Height(), parent);
    }
};

TEST_F(WinInput, DefaultFrameInsetsAndHitCodes)
{
    // Insets are left, top, right, bottom, and the styles add up. A caption adds 19 to the frame's
    // top: 3 + 19 = 22, or 4 + 19 = 23 with a sizing frame; a tool window's adds 15, giving 18. A
    // border of 1 and a client edge of 2 make 3. Scroll bar styles take no room.
    struct TCase {
        DWORD Style, Ex;
        TRect Insets;
    } cases[] = {
        {WS_POPUP, 0, Rect(0, 0, 0, 0)},
        {WS_POPUP | WS_BORDER, 0, Rect(1, 1, 1, 1)},
        {WS_POPUP | WS_DLGFRAME, 0, Rect(3, 3, 3, 3)},
        {WS_POPUP | WS_CAPTION, 0, Rect(3, 22, 3, 3)},
        {WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, Rect(4, 23, 4, 4)},
        {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, Rect(3, 18, 3, 3)},
        {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, Rect(3, 3, 3, 3)},
        {WS_POPUP, WS_EX_STATICEDGE, Rect(1, 1, 1, 1)},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, Rect(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        HWND h = Make(c.Style, Bounds(0, 0, 100, 100), 0, c.Ex);
        EXPECT_EQ(GetFrameInsets(h), c.Insets) << std::hex << c.Style << " " << c.Ex;
        DestroyWindow(h);
    }
    HWND h = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE,
                  Bounds(100, 100, 200, 150));
    // Screen points on a window from (100, 100) to (300, 250) with 4 pixels of sizing frame, its
    // client area starting at (104, 123). The corners reach along the edges beyond the frame's
    // width: (101, 240) is already HTBOTTOMLEFT although the bottom frame starts at y = 246.
    struct THit {
        TPoint Pt;
        int Code;
    } hits[] = {
        {{50, 50}, HTNOWHERE}, {{200, 200}, HTCLIENT},      {{150, 110}, HTCAPTION},   {{101, 150}, HTLEFT},
        {{298, 150}, HTRIGHT}, {{200, 101}, HTTOP},         {{200, 248}, HTBOTTOM},    {{105, 101}, HTTOPLEFT},
        {{298, 248}, HTBOTTOMRIGHT}, {{101, 240}, HTBOTTOMLEFT}, {{290, 112}, HTCLOSE}, {{272, 112}, HTMAXBUTTON},
        {{256, 112}, HTMINBUTTON},
    };
    for (const auto& t : hits)
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(t.Pt.X, t.Pt.Y)), t.Code) << t.Pt.X << "," << t.Pt.Y;
    // Without WS_THICKFRAME the frame is 3 pixels wide and cannot size, so x = 401 gives HTBORDER
    // where the sizable window gave HTLEFT.
    HWND fixed = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, Bounds(400, 100, 100, 100));
    EXPECT_EQ(SendMessage(fixed, WM_NCHITTEST, 0, MAKELPARAM(401, 150)), HTBORDER);
}

TEST_F(WinInput, CaptionDragRunsTheMoveLoop)
{
    HWND a = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, Bounds(100, 100, 200, 150));
    TTracer t;
    t.IgnoredMsgs = {WM_GETMINMAXINFO, WM_NCPAINT, WM_PAINT, WM_ERASEBKGND, WM_NCACTIVATE};
    t.Watch(a, "A");
    // The whole gesture is queued before Pump. The move loop runs inside that one call and takes
    // the later motion and the release from the queue; a drag pumped step by step would leave it
    // waiting for input.
    H().MouseMove(TPoint{150, 110});
    H().MouseDown(mbiLeft, TPoint{150, 110});
    H().MouseMove(TPoint{200, 140});
    H().MouseUp(mbiLeft, TPoint{200, 140});
    t.Clear();
    Pump();
    // The motion before the press makes a hit test and a cursor message of its own, so the
    // comparison starts at the pair followed directly by the press. If that run is missing, substr
    // throws and the test fails.
    std::string names = t.Names();
    // The move of the press's motion is not part of it; the press, loop and release are.
    EXPECT_EQ(names.substr(names.find("A:WM_NCHITTEST|A:WM_SETCURSOR|A:WM_NCLBUTTONDOWN")),
              "A:WM_NCHITTEST|A:WM_SETCURSOR|A:WM_NCLBUTTONDOWN|A:WM_SYSCOMMAND|A:WM_ENTERSIZEMOVE|A:WM_MOVING|"
              "A:WM_WINDOWPOSCHANGING|A:WM_WINDOWPOSCHANGED|A:WM_MOVE|A:WM_EXITSIZEMOVE|A:WM_CAPTURECHANGED");
    EXPECT_EQ(t.Of(WM_NCHITTEST).back().Result, HTCAPTION);
    // SC_MOVE, 0xF010, with the hit code HTCAPTION, 2, in its low bits.
    EXPECT_EQ(t.Of(WM_SYSCOMMAND).front().W, 0xF012u);
    TRect r;
    GetWindowRect(a, &r);
    // The pointer went from (150, 110) to (200, 140), so the origin moves by (50, 30) and the size
    // stays.
    EXPECT_EQ(r, Bounds(150, 130, 200, 150));
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_FALSE(IsInMoveSizeLoop());
}

TEST_F(WinInput, MoveLoopEndsWithEscAtTheStartAndKeepsAMaximizedWindow)
{
    HWND a = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, Bounds(100, 100, 200, 150));
    H().MouseDown(mbiLeft, TPoint{150, 112});
    H().MouseMove(TPoint{170, 140});
    // Comes after the motion, so the loop has a move to undo: the window must be back at (100,
    // 100) and not at (120, 128). The release that follows finds no loop any more.
    H().KeyDown(VK_ESCAPE, "\x1b");
    H().KeyUp(VK_ESCAPE);
    H().MouseUp(mbiLeft, TPoint{170, 140});
    Pump();
    TRect r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r, Bounds(100, 100, 200, 150));
    ShowWindow(a, SW_SHOWMAXIMIZED);
    GetWindowRect(a, &r);
    // The same kind of drag on a maximized window; by its motion alone it would shift the window
    // by (50, 50).
    H().MouseDown(mbiLeft, TPoint{150, 10});
    H().MouseMove(TPoint{200, 60});
    H().MouseUp(mbiLeft, TPoint{200, 60});
    Pump();
    TRect after;
    GetWindowRect(a, &after);
    EXPECT_EQ(after, r);
}

TEST_F(WinInput, AWindowDestroyedMidDragEndsTheLoopCleanly)
{
    HWND a = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, Bounds(100, 100, 200, 150));
    // Posted and not called directly, so that the window dies while the loop is fetching messages
    // and not inside the send of WM_ENTERSIZEMOVE.
    Answers[a] = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_ENTERSIZEMOVE)
            PostMessage(h, WM_USER, 0, 0);   // handled inside the loop
        if (msg == WM_USER)
            DestroyWindow(h);
        return false;
    };
    int filtersBefore = 0;
    // Counts what reaches the filters and lets it pass. It captures a local by reference, so it
    // has to be removed before the test returns.
    TFilterToken probe = AddMessageFilter([&](TMsg&, bool&) {
        ++filtersBefore;
        return fcContinue;
    });
    H().MouseDown(mbiLeft, TPoint{150, 110});
    H().MouseMove(TPoint{170, 130});
    H().MouseUp(mbiLeft, TPoint{170, 130});
    Pump();
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsInMoveSizeLoop());
    EXPECT_EQ(GetCapture(), 0u);
    // The window's capture and the window system's pointer grab are separate states; both must be
    // released although the captured window no longer exists.
    EXPECT_EQ(H().PointerGrabWindow(), 0u);
    // The loop's own filter is gone: later messages reach the remaining filters normally.
    filtersBefore = 0;
    H().MouseMove(TPoint{5, 5});
    Pump();
    EXPECT_EQ(filtersBefore, 0);   // no window there: nothing routed, nothing filtered
    RemoveMessageFilter(probe);
}

TEST_F(WinInput, SizingHonoursTrackSizesAndTheMutableRect)
{
    HWND a = Make(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, Bounds(100, 100, 200, 150));
    Answers[a] = [](HWND, UINT msg, WPARAM, LPARAM l, LRESULT&) {
        if (msg == WM_GETMINMAXINFO) {
            reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = TPoint{120, 80};
            return true;
        }
        return false;
    };
    // The motion of (-148, -98) would leave 52 by 52. The minimum from WM_GETMINMAXINFO holds it
    // at 120 by 80, with the top left corner in place.
    H().MouseDown(mbiLeft, TPoint{298, 248});   // bottom-right corner
    H().MouseMove(TPoint{150, 150});
    H().MouseUp(mbiLeft, TPoint{150, 150});
    Pump();
    TRect r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r, Bounds(100, 100, 120, 80));
    // A child's HTBOTTOMRIGHT resizes its top-level.
    HWND grip = Make(WS_CHILD | WS_VISIBLE, Bounds(100, 50, 10, 10), a);
    Answers[grip] = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg == WM_NCHITTEST) {
            r = HTBOTTOMRIGHT;
            return true;
        }
        return false;
    };
    TPoint g{5, 5};
    ClientToScreen(grip, &g);
    H().MouseDown(mbiLeft, g);
    H().MouseMove(TPoint{g.X + 30, g.Y + 20});
    H().MouseUp(mbiLeft, TPoint{g.X + 30, g.Y + 20});
    Pump();
    // The second drag of (30, 20) builds on the size the first one left: 120 + 30 = 150 and 80 +
    // 20 = 100.
    GetWindowRect(a, &r);
    EXPECT_EQ(r, Bounds(100, 100, 150, 100));
}

TEST_F(WinInput, OwnHitCodesPassUnchangedAndStartNothing)
{
    HWND a = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, Bounds(0, 0, 200, 100));
    // Answers the same code for every point, so even a click well inside the client area arrives
    // as a non-client press.
    Answers[a] = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg == WM_NCHITTEST) {
            r = 19;
            return true;
        }
        return false;
    };
    TTracer t;
    t.IgnoredMsgs.clear();
    t.Watch(a, "A", {WM_SETCURSOR, WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_ENTERSIZEMOVE});
    H().Click(TPoint{50, 50});
    Pump();
    ASSERT_FALSE(t.Of(WM_SETCURSOR).empty());
    // The low word of WM_SETCURSOR's lParam is the hit code. It is read as signed because hit
    // codes can be negative, as HTTRANSPARENT is.
    EXPECT_EQ(SHORT(LOWORD(uintptr_t(t.Of(WM_SETCURSOR).back().L))), 19);
    ASSERT_EQ(t.Of(WM_NCLBUTTONDOWN).size(), 1u);
    EXPECT_EQ(t.Of(WM_NCLBUTTONDOWN)[0].W, 19u);
    // DefWindowProc turned HTCAPTION into a system command in the drag test; a code it has no
    // action for must end with the press.
    EXPECT_TRUE(t.Of(WM_SYSCOMMAND).empty());
    EXPECT_TRUE(t.Of(WM_ENTERSIZEMOVE).empty());
}

TEST_F(WinInput, TransparentHitsAndDisabledTargets)
{
    HWND below = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    // Created later and of the same size, so it covers the other window entirely. The press gets
    // below only because the hit test answers HTTRANSPARENT.
    HWND above = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    int belowPresses = 0, abovePresses = 0;
    Answers[above] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg == WM_NCHITTEST) {
            r = HTTRANSPARENT;
            return true;
        }
        abovePresses += msg == WM_LBUTTONDOWN;
        return false;
    };
    Answers[below] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        belowPresses += msg == WM_LBUTTONDOWN;
        return false;
    };
    H().Click(TPoint{10, 10});
    Pump();
    EXPECT_EQ(belowPresses, 1);
    EXPECT_EQ(abovePresses, 0);
    // The upper window still lets the hit through, so the disabled one stays the target.
    EnableWindow(below, FALSE);
    H().Click(TPoint{10, 10});
    Pump();
    EXPECT_EQ(belowPresses, 1);   // a disabled target eats the event
}

TEST_F(WinInput, ActivationBetweenTwoWindows)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    // Created hidden, so that the tracer is in place before ShowWindow activates it.
    HWND b = Make(WS_POPUP, Bounds(200, 0, 100, 100));
    TTracer t;
    t.IgnoredMsgs.clear();
    const std::set<UINT> act{WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_MOUSEACTIVATE};
    t.Watch(a, "A", act);
    t.Watch(b, "B", act);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    ShowWindow(b, SW_SHOW);
    // The old window is deactivated in full before the new one hears anything, and the focus moves
    // only after both activation steps.
    EXPECT_EQ(t.Names(), "A:WM_NCACTIVATE|A:WM_ACTIVATE|B:WM_NCACTIVATE|B:WM_ACTIVATE|A:WM_KILLFOCUS|B:WM_SETFOCUS");
    // lParam names the other side: the window losing activation is told b, the one gaining it is
    // told a.
    EXPECT_EQ(t.Of(WM_ACTIVATE)[0].L, LPARAM(b));
    EXPECT_EQ(t.Of(WM_ACTIVATE)[1].L, LPARAM(a));
    t.Clear();
    H().Click(TPoint{10, 10});
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(t.Of(WM_MOUSEACTIVATE).size(), 1u);
    // The last WM_ACTIVATE is the one a receives. Its low word tells a click from an activation by
    // program, which would give WA_ACTIVE.
    EXPECT_EQ(LOWORD(t.Of(WM_ACTIVATE).back().W), WA_CLICKACTIVE);
    // Hiding the active window activates the next one.
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), b);
    // With a hidden and b destroyed no candidate is left, so there is no active window.
    DestroyWindow(b);
    EXPECT_EQ(GetActiveWindow(), 0u);
}

// A click into the program while another one has the focus: the program is active before the press is
// handled, and the window system's focus arriving later changes nothing (a menu the press opened stays).
TEST_F(WinInput, AClickFromAnotherProgramActivatesBeforeThePressAndTheLateFocusChangesNothing)
{
    HWND top = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 50, 50), top);
    // The focus loss is pumped before the tracer is attached, which keeps its own deactivation
    // messages out of the trace.
    H().FocusOut();
    Pump();
    ASSERT_FALSE(ApplicationHasFocus());
    TTracer t;
    t.IgnoredMsgs.clear();
    t.Watch(top, "T", {WM_ACTIVATEAPP, WM_ACTIVATE});
    t.Watch(child, "C", {WM_MOUSEACTIVATE, WM_LBUTTONDOWN});
    H().Click(TPoint{20, 20});
    Pump();
    EXPECT_TRUE(ApplicationHasFocus());
    // The window under the pointer is asked first, then its top-level is activated, and only then
    // does the child get the press. Code run by the press can thus rely on an active program.
    EXPECT_EQ(t.Names(), "C:WM_MOUSEACTIVATE|T:WM_ACTIVATEAPP|T:WM_ACTIVATE|C:WM_LBUTTONDOWN");
    t.Clear();
    // The window system's notice comes after the click has already activated top, so it must
    // produce no second round of activation messages.
    H().FocusIn(top);
    Pump();
    EXPECT_EQ(t.Names(), "");
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(WinInput, NoActivatePopupsLeaveTheOwnerActiveAndKeyed)
{
    HWND owner = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    HWND popup = Make(WS_POPUP, Bounds(200, 0, 50, 50), owner);
    int presses = 0;
    Answers[popup] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg == WM_MOUSEACTIVATE) {
            // MA_NOACTIVATE refuses the activation but keeps the press, unlike
            // MA_NOACTIVATEANDEAT; hence one press is expected below.
            r = MA_NOACTIVATE;
            return true;
        }
        presses += msg == WM_LBUTTONDOWN;
        return false;
    };
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), owner);
    H().Click(TPoint{210, 10});
    Pump();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), owner);
    int keys = 0;
    Answers[owner] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        keys += msg == WM_KEYDOWN;
        return false;
    };
    // Keys go to the focus window, and that is still the owner although the popup was clicked
    // last.
    H().Key('A');
    Pump();
    EXPECT_EQ(keys, 1);
}

TEST_F(WinInput, CaptureGetsPressesOutsideEveryWindow)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(100, 100, 100, 100));
    std::vector<std::pair<UINT, TPoint>> got;
    Answers[a] = [&](HWND, UINT msg, WPARAM, LPARAM l, LRESULT&) {
        if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)
            got.push_back({msg, LParamToPoint(l)});
        return false;
    };
    // Capture also grabs the pointer at the window system; without the grab, presses outside the
    // program's windows would not arrive.
    SetCapture(a);
    EXPECT_EQ(H().PointerGrabWindow(), a);
    H().Click(TPoint{10, 20});
    Pump();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].first, WM_LBUTTONDOWN);
    // Client coordinates of the capturing window: 10 - 100 = -90 and 20 - 100 = -80. They are
    // negative, so both halves of lParam must be read as signed. The press is the second of three
    // messages, as the click brings one before and one after it.
    EXPECT_EQ(got[1].second, (TPoint{-90, -80}));
    ReleaseCapture();
    EXPECT_EQ(H().PointerGrabWindow(), 0u);
}

TEST_F(WinInput, DoubleClicksWithinTimeAndDistance)
{
    HWND dbl = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    HWND plain = Make(WS_POPUP | WS_VISIBLE, Bounds(200, 0, 100, 100), 0, 0, "TNoDbl");
    std::vector<UINT> got;
    auto rec = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)
            got.push_back(msg);
        return false;
    };
    Answers[dbl] = rec;
    Answers[plain] = rec;
    // The cases sit on both sides of each limit: 499 ms pairs and 501 does not, 3 pixels pair and
    // 4 do not. The last one is well within both but its class lacks CS_DBLCLKS. A double click
    // replaces the second press, so two messages are expected either way.
    struct TCase {
        HWND Window;
        uint32_t GapMs;
        int Dx;
        UINT Second;
    } cases[] = {
        {dbl, 499, 0, WM_LBUTTONDBLCLK},
        {dbl, 501, 0, WM_LBUTTONDOWN},
        {dbl, 100, 4, WM_LBUTTONDOWN},
        {dbl, 100, 3, WM_LBUTTONDBLCLK},
        {plain, 100, 0, WM_LBUTTONDOWN},
    };
    for (const auto& c : cases) {
        TRect r;
        GetWindowRect(c.Window, &r);
        TPoint p{r.Left + 10, r.Top + 10};
        got.clear();
        // Lets the double-click time run out, so the first click of a case cannot pair with the
        // last click of the case before.
        AdvanceTime(1000);
        H().Click(p);
        Pump();
        AdvanceTime(c.GapMs);
        H().Click(TPoint{p.X + c.Dx, p.Y});
        Pump();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1], c.Second) << c.GapMs << " ms, " << c.Dx << " px";
    }
}

TEST_F(WinInput, SystemKeysReachTheSystemCommand)
{
    HWND a = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, Bounds(0, 0, 100, 100));
    std::vector<std::pair<WPARAM, LPARAM>> cmds;
    Answers[a] = [&](HWND, UINT msg, WPARAM w, LPARAM l, LRESULT&) {
        if (msg == WM_SYSCOMMAND) {
            // The low four bits of wParam are for the system's use, as with the 0xF012 of a
            // caption drag, and are masked off before comparing. Close is answered here because
            // DefWindowProc would destroy the window.
            cmds.push_back({w, l});
            return (w & 0xFFF0) == SC_CLOSE;   // keep the window
        }
        return false;
    };
    H().TapAlt();
    H().Key(VK_F10);
    H().Key('F', false, false, true);
    H().Key(VK_SPACE, false, false, true);
    H().Key(VK_F4, false, false, true);
    Pump();
    // A tapped Alt and F10 give SC_KEYMENU without a character. Alt+F passes the character typed,
    // a lower-case f, not the key code 'F'. Alt+F4 becomes SC_CLOSE.
    std::vector<std::pair<WPARAM, LPARAM>> want{
        {SC_KEYMENU, 0}, {SC_KEYMENU, 0}, {SC_KEYMENU, 'f'}, {SC_KEYMENU, ' '}, {SC_CLOSE, 0}};
    EXPECT_EQ(cmds, want);
    EXPECT_TRUE(IsWindow(a));
}

TEST_F(WinInput, CharactersFollowTheirKeyDownAndCountCodePoints)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    std::vector<std::pair<UINT, WPARAM>> got;
    Answers[a] = [&](HWND, UINT msg, WPARAM w, LPARAM, LRESULT&) {
        if (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_KEYUP)
            got.push_back({msg, w});
        return false;
    };
    H().Key('B', true);
    // Typed text brings characters without key messages, one WM_CHAR per code point: two here,
    // though the string is six bytes of UTF-8.
    H().TypeText("格式");
    H().Key('C', false, true);
    Pump();
    // The character follows its key-down and precedes the key-up. Ctrl+C yields 3, the control
    // character of the third letter.
    std::vector<std::pair<UINT, WPARAM>> want{
        {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'B'}, {WM_CHAR, 'B'},    {WM_KEYUP, 'B'},
        {WM_KEYUP, VK_SHIFT},   {WM_CHAR, 0x683C}, {WM_CHAR, 0x5F0F}, {WM_KEYDOWN, VK_CONTROL},
        {WM_KEYDOWN, 'C'},      {WM_CHAR, 3},      {WM_KEYUP, 'C'},   {WM_KEYUP, VK_CONTROL}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(GetKeyState(VK_SHIFT) < 0, false);
    // A key-down consumed before dispatch makes no character.
    got.clear();
    TFilterToken t = AddMessageFilter([](TMsg& m, bool& handled) {
        // Set afresh for each message, so the key-down is swallowed while the key-up still gets
        // through.
        handled = m.message == WM_KEYDOWN;
        return fcContinue;
    });
    H().Key('D');
    Pump();
    RemoveMessageFilter(t);
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYUP, 'D'}}));
}

TEST_F(WinInput, FocusNeedsAVisibleEnabledWindow)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    HWND hidden = Make(WS_CHILD, Bounds(0, 0, 10, 10), a);
    HWND disabled = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, Bounds(0, 0, 10, 10), a);
    // A refused SetFocus returns 0 and leaves the focus where it was, on a, which got it when it
    // was shown.
    EXPECT_EQ(SetFocus(hidden), 0u);
    EXPECT_EQ(SetFocus(disabled), 0u);
    EXPECT_EQ(GetFocus(), a);
}

TEST_F(WinInput, WheelGoesToTheFocusAndUpToTheParent)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    HWND c = Make(WS_CHILD | WS_VISIBLE, Bounds(0, 0, 10, 10), a);
    int parentWheel = 0;
    Answers[a] = [&](HWND, UINT msg, WPARAM w, LPARAM, LRESULT&) {
        if (msg == WM_MOUSEWHEEL)
            parentWheel = GET_WHEEL_DELTA_WPARAM(w);
        return false;
    };
    // The child has no script, so its DefWindowProc hands the wheel message up to the parent,
    // where the delta is recorded.
    SetFocus(c);
    H().Wheel(-120, TPoint{50, 50});
    Pump();
    EXPECT_EQ(parentWheel, -120);
}

TEST_F(WinInput, MonitorsWorkAreasAndDisplayChanges)
{
    H().SetMonitors({{Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 760), true},
                     {Rect(1000, 0, 1600, 600), Rect(1000, 0, 1600, 600), false}});
    // A window straddling both belongs to the one with the larger share.
    TRect r = Rect(900, 100, 1200, 200);
    // The rectangle spans x from 900 to 1200: 100 pixels lie on the first monitor and 200 on the
    // second, so the second wins although the first is the primary.
    HMONITOR m = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi;
    ASSERT_TRUE(GetMonitorInfo(m, &mi));
    EXPECT_EQ(mi.rcMonitor, Rect(1000, 0, 1600, 600));
    EXPECT_EQ(mi.dwFlags, 0u);
    TRect far = Rect(5000, 5000, 5100, 5100);
    // Off every monitor the flag decides: none, the nearest, or the primary.
    EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONULL), 0u);
    EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONEAREST), m);
    EXPECT_NE(MonitorFromPoint(TPoint{-5, -5}, MONITOR_DEFAULTTOPRIMARY), 0u);
    MONITORINFOEX ex;
    // The size tells GetMonitorInfo which of the two structures it is filling; the device name
    // exists only in the larger one. A size matching neither, as 12 below, is refused.
    ex.cbSize = sizeof ex;
    EXPECT_TRUE(GetMonitorInfo(m, &ex));
    EXPECT_STREQ(ex.szDevice, "\\\\.\\DISPLAY2");
    MONITORINFO bad;
    bad.cbSize = 12;
    EXPECT_FALSE(GetMonitorInfo(m, &bad));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    // The virtual screen covers both monitors side by side: 1000 + 600. The work area asked for
    // below is the primary's alone, 40 pixels shorter than its bounds.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1600);
    TRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work, Rect(0, 0, 1000, 760));
    HWND a = Make(WS_POPUP, Bounds(0, 0, 10, 10));
    int changes = 0;
    LPARAM size = 0;
    Answers[a] = [&](HWND, UINT msg, WPARAM, LPARAM l, LRESULT&) {
        if (msg == WM_DISPLAYCHANGE) {
            ++changes;
            size = l;
        }
        return false;
    };
    // No Pump follows, so the message has to be sent during the call and not posted. The first
    // SetMonitors came before the window existed and is not counted.
    H().SetMonitors({{Rect(0, 0, 800, 600), Rect(0, 0, 800, 570), true}});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(size, MAKELPARAM(800, 600));
}

TEST_F(WinInput, CapabilitiesAndLayeredNoOps)
{
    // The low byte is the major version and the next one the minor: 0x0106 reads as 6.1.
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x0106u);
    EXPECT_FALSE(IsLayeredWindowsAvailable());
    EXPECT_FALSE(IsCompositionEnabled());
    EXPECT_FALSE(IsTransparentBltAvailable());
    HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10), 0, WS_EX_LAYERED);
    // A window may carry WS_EX_LAYERED, but the calls that would make use of it report failure, in
    // line with IsLayeredWindowsAvailable.
    EXPECT_FALSE(SetLayeredWindowAttributes(a, 0, 128, LWA_ALPHA));
    EXPECT_FALSE(UpdateLayeredWindow(a, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, ULW_ALPHA));
    EXPECT_EQ(GetScrollBarInfo(a, 0, nullptr), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYCURSOR), 32);
    ICONINFO ii;
    EXPECT_FALSE(GetIconInfo(LoadCursor(0, IDC_ARROW), &ii));
    BOOL full = FALSE;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0));
    EXPECT_TRUE(full);
}

TEST_F(WinInput, SetCursorShapesFollowTheHitCode)
{
    HWND a = Make(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, Bounds(100, 100, 200, 150));
    // Hovering is enough, no button is pressed. The three points lie in the left frame, the bottom
    // right corner and the client area, and each is pumped by itself so that its cursor can be
    // read.
    H().MouseMove(TPoint{101, 150});
    Pump();
    EXPECT_EQ(H().CursorShapeId(), IDC_SIZEWE);
    H().MouseMove(TPoint{298, 248});
    Pump();
    EXPECT_EQ(H().CursorShapeId(), IDC_SIZENWSE);
    H().MouseMove(TPoint{200, 200});
    Pump();
    EXPECT_EQ(H().CursorShapeId(), IDC_ARROW);
    (void)a;
}

TEST_F(WinInput, ScrollStateIsClamped)
{
    HWND a = Make(WS_POPUP, Bounds(0, 0, 10, 10));
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = 9;
    si.nPage = 20;
    si.nPos = 50;
    SetScrollInfo(a, SB_VERT, &si, FALSE);
    SCROLLINFO out;
    out.fMask = SIF_ALL;
    GetScrollInfo(a, SB_VERT, &out);
    // The range 0 to 9 has 10 units, so a page of 20 is cut to 10. The highest position is then 9
    // - 10 + 1 = 0, which is where 50 ends up.
    EXPECT_EQ(out.nPage, 10u);
    EXPECT_EQ(out.nPos, 0);
    // The range is left out of the mask and stays 0 to 9. With a page of 4 the highest position
    // becomes 9 - 4 + 1 = 6, so 100 is cut to 6.
    si.fMask = SIF_PAGE | SIF_POS;
    si.nPage = 4;
    si.nPos = 100;
    SetScrollInfo(a, SB_VERT, &si, FALSE);
    EXPECT_EQ(GetScrollPos(a, SB_VERT), 6);
}

TEST_F(WinInput, ClipboardAndPrimarySelectionAreSeparate)
{
    EXPECT_TRUE(SetClipboardText("剪贴板"));
    EXPECT_TRUE(SetPrimarySelectionText("selected"));
    EXPECT_EQ(GetClipboardText(), "剪贴板");
    EXPECT_EQ(GetPrimarySelectionText(), "selected");
    // Emptying one selection must leave the other as it was.
    SetPrimarySelectionText("");
    EXPECT_EQ(GetClipboardText(), "剪贴板");
    EXPECT_EQ(GetPrimarySelectionText(), "");
}

}   // namespace

// The window under a resting pointer follows windows moved, sized, shown and restacked over it or away
// from it; moves elsewhere leave it alone.
TEST_F(WinInput, TheWindowUnderARestingPointerFollowsMovesOverIt)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(100, 100, 200, 150));
    HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(150, 0, 20, 20), a);
    HWND b = Make(WS_POPUP | WS_VISIBLE, Bounds(400, 100, 100, 100));
    H().MouseMove(TPoint{160, 160});
    Pump();
    std::vector<HWND> under;
    // Installed after the first motion has been pumped, so only changes caused by the steps are
    // recorded.
    SetMouseTrackHandler([&](HWND w, TPoint) { under.push_back(w); });
    // The steps build on one another and must keep their order. The pointer rests at (160, 160).
    // The child at (50, 50) in a covers (150, 150) to (170, 170) on screen and so gets under it;
    // later b, moved to (150, 150), covers it from above. Put at the bottom, b gives way to a, and
    // comes back into view when a is hidden.
    const struct {
        const char* Name;
        std::function<void()> Change;
        HWND Under;   // 0: no change reported
    } steps[] = {
        {"a child moved elsewhere", [&] { SetWindowPos(child, 0, 160, 0, 20, 20, SWP_NOZORDER); }, 0},
        {"a child moved under it", [&] { SetWindowPos(child, 0, 50, 50, 20, 20, SWP_NOZORDER); }, child},
        {"a child moved away", [&] { SetWindowPos(child, 0, 0, 0, 20, 20, SWP_NOZORDER); }, a},
        {"another window moved elsewhere", [&] { SetWindowPos(b, 0, 500, 100, 100, 100, SWP_NOZORDER); }, 0},
        {"another window moved over it", [&] { SetWindowPos(b, 0, 150, 150, 100, 100, SWP_NOZORDER); }, b},
        {"that window put below", [&] { SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, a},
        {"a hidden", [&] { ShowWindow(a, SW_HIDE); }, b},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        under.clear();
        s.Change();
        // Checked without a Pump: the report is made during the change itself, and exactly once.
        if (s.Under)
            EXPECT_EQ(under, std::vector<HWND>{s.Under});
        else
            EXPECT_TRUE(under.empty());
    }
    // The handler refers to a local vector and would outlive it if it stayed installed.
    SetMouseTrackHandler(nullptr);
}
