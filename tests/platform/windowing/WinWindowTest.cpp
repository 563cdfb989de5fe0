// Window objects: creation and destruction orders, handle validity, styles, tree, z-order, SetWindowPos
// and ShowWindow.
#include "WinTestSupport.h"

#include <functional>
#include <map>

namespace {

// A class procedure that records every message of the windows of class "Rec" and lets a test answer some.
std::vector<std::string> Log;
// Filled by RecProc on a window's first message and not pruned when the window dies, so messages
// sent during destruction still find their name. SetUp empties it between tests.
std::map<HWND, std::string> Names;
// Asked by RecProc after the message is logged. Returning true makes the LRESULT the answer and
// skips DefWindowProc; returning false keeps the default handling, even if the handler has changed
// a structure that LPARAM points to.
std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> Answer;
std::string Pending;   // the name of the window being created

// The entry is logged before the message is handled, so messages sent during the handling come
// after the one that caused them. The expected sequences below depend on this order.
LRESULT RecProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    static const std::set<UINT> quiet{WM_NCPAINT, WM_PAINT, WM_ERASEBKGND, WM_SETCURSOR, WM_NCHITTEST};
    // Messages arrive before CreateWindowEx has returned the handle, so the first unknown handle
    // seen while Pending is set takes that name. With Pending empty the window stays unnamed and
    // logs as "?".
    if (!Names.count(h) && !Pending.empty())
        Names[h] = Pending;
    // Quiet messages are missing from the log alone: they still reach Answer and DefWindowProc.
    // Logging them would tie the exact sequences to painting and to the pointer.
    if (!quiet.count(msg))
        Log.push_back((Names.count(h) ? Names[h] : std::string("?")) + ":" + MessageName(msg));
    LRESULT r = 0;
    if (Answer && Answer(h, msg, w, l, r))
        return r;
    return DefWindowProc(h, msg, w, l);
}

// Gives "A:WM_X|B:WM_Y" in arrival order, without a leading or trailing bar. An empty log gives an
// empty string.
std::string Joined()
{
    std::string s;
    for (auto& l : Log)
        s += (s.empty() ? "" : "|") + l;
    return s;
}

// The log, names and handler live at namespace level because RecProc is a plain function with no
// access to the fixture. They therefore outlast a test and have to be reset for each one.
class WinWindow : public TWinFixture {
protected:
    void SetUp() override
    {
        // The platform has to be up before the class can be registered.
        TWinFixture::SetUp();
        Log.clear();
        Names.clear();
        Answer = nullptr;
        RegisterClass("Rec", CS_DBLCLKS, RecProc);
    }
    void TearDown() override
    {
        // Dropped before the platform shuts down, so that a message sent during shutdown cannot
        // run a test's lambda after the locals it may have captured are gone.
        Answer = nullptr;
        TWinFixture::TearDown();
    }
    // Creates a window of class "Rec" that logs under `name` from its first message on.
    HWND Make(const std::string& name, DWORD style, TRect r, HWND parent = 0, DWORD ex = 0)
    {
        Pending = name;
        HWND h = CreateWindowEx(ex, "Rec", name, style, r.Left, r.Top, r.Width(), r.Height(), parent);
        // Left set, the name would also go to the next unknown window that was created without
        // Make.
        Pending.clear();
        return h;
    }
};

TEST_F(WinWindow, CreationSendsTheMessagesInOrder)
{
    HWND a = Make("A", WS_POPUP | WS_VISIBLE, Bounds(10, 10, 100, 80));
    ASSERT_TRUE(IsWindow(a));
    // Up to the show sequence: min/max info, non-client create and size, create, size, move.
    std::string s = Joined();
    // The search includes the bar, so the part kept ends cleanly at WM_MOVE. The show sequence
    // after it is only searched for fragments, because activation adds messages of its own.
    EXPECT_EQ(s.substr(0, s.find("|A:WM_SHOWWINDOW")),
              "A:WM_GETMINMAXINFO|A:WM_NCCREATE|A:WM_NCCALCSIZE|A:WM_CREATE|A:WM_SIZE|A:WM_MOVE");
    EXPECT_NE(s.find("A:WM_SHOWWINDOW|A:WM_WINDOWPOSCHANGING|A:WM_WINDOWPOSCHANGED"), std::string::npos) << s;
    EXPECT_NE(s.find("A:WM_ACTIVATE"), std::string::npos) << s;
    Log.clear();
    HWND c = Make("C", WS_CHILD, Bounds(0, 0, 10, 10), a);
    ASSERT_TRUE(c);
    // A child gets no WM_GETMINMAXINFO, and without WS_VISIBLE there is no show sequence. The
    // parent hears of it last, after the child has its size and position.
    EXPECT_EQ(Joined(), "C:WM_NCCREATE|C:WM_NCCALCSIZE|C:WM_CREATE|C:WM_SIZE|C:WM_MOVE|A:WM_PARENTNOTIFY");
}

TEST_F(WinWindow, CreationAbortedByTheProcedure)
{
    for (UINT abortAt : {WM_NCCREATE, WM_CREATE}) {
        Answer = [abortAt](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
            if (msg != abortAt)
                return false;
            // Each message has its own value for refusal: -1 for WM_CREATE, 0 for WM_NCCREATE.
            // Every other message returned false above and so gets its default answer.
            r = msg == WM_CREATE ? -1 : 0;
            return true;
        };
        HWND h = CreateWindowEx(0, "Rec", "x", WS_POPUP, 0, 0, 10, 10, 0);
        EXPECT_EQ(h, 0u) << MessageName(abortAt);
        // A window given up halfway must leave the top-level list as well. One left over from the
        // first round would also make the second round fail.
        EXPECT_TRUE(TopLevelWindows().empty());
    }
}

TEST_F(WinWindow, DestroyOrderAndStaleHandles)
{
    HWND a = Make("A", WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    HWND b = Make("B", WS_CHILD | WS_VISIBLE, Bounds(0, 0, 50, 50), a);
    HWND c = Make("C", WS_CHILD | WS_VISIBLE, Bounds(0, 0, 20, 20), b);
    HWND owned = Make("O", WS_POPUP | WS_VISIBLE, Bounds(0, 0, 20, 20), a);
    Log.clear();
    EXPECT_TRUE(DestroyWindow(a));
    // Positions are compared below. If O's WM_NCDESTROY never came, find would give npos, the
    // largest value, and the comparison would fail as it should.
    std::string s = Joined();
    // Owned top-levels first, then WM_DESTROY parents first and WM_NCDESTROY children first.
    EXPECT_LT(s.find("O:WM_NCDESTROY"), s.find("A:WM_DESTROY")) << s;
    EXPECT_NE(s.find("A:WM_DESTROY|B:WM_DESTROY|C:WM_DESTROY|C:WM_NCDESTROY|B:WM_NCDESTROY|A:WM_NCDESTROY"),
              std::string::npos)
        << s;
    // One call destroyed all four, so the child, the grandchild and the owned window must be as
    // dead as the window that was named.
    for (HWND h : {a, b, c, owned}) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
        EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE));
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        TRect r;
        EXPECT_FALSE(GetWindowRect(h, &r));
    }
    // A new window never gets a stale handle back.
    HWND d = Make("D", WS_POPUP, Bounds(0, 0, 10, 10));
    EXPECT_NE(d, a);
    EXPECT_FALSE(IsWindow(a));
    // Wrong kinds are refused.
    EXPECT_FALSE(IsWindow(d ^ 0x10000000u));
}

TEST_F(WinWindow, PostsToADeadWindowAreDropped)
{
    HWND a = Make("A", WS_POPUP, Bounds(0, 0, 10, 10));
    EXPECT_TRUE(PostMessage(a, WM_USER + 1, 0, 0));
    DestroyWindow(a);
    // Cleared after the destruction, so that only what Pump delivers counts. The post was accepted
    // while the window lived and has to vanish afterwards.
    Log.clear();
    Pump();
    EXPECT_EQ(Joined(), "");
}

TEST_F(WinWindow, SetWindowLongPtrKeepsTheProtectedBits)
{
    HWND a = Make("A", WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    // Asks to lose WS_POPUP and WS_VISIBLE and to gain WS_CHILD and WS_DISABLED. All four requests
    // are ignored, and only the caption bits get through.
    SetWindowLongPtr(a, GWL_STYLE, WS_CHILD | WS_DISABLED | WS_CAPTION);
    DWORD st = DWORD(GetWindowLongPtr(a, GWL_STYLE));
    EXPECT_TRUE(st & WS_VISIBLE);
    EXPECT_FALSE(st & WS_CHILD);
    EXPECT_FALSE(st & WS_DISABLED);
    EXPECT_TRUE(st & WS_POPUP);
    // WS_CAPTION is made of two bits, so it is compared as a whole; a plain nonzero test would
    // pass with one of them.
    EXPECT_EQ(st & WS_CAPTION, WS_CAPTION);
    // Frame bits take effect at SWP_FRAMECHANGED.
    TRect before;
    GetClientRect(a, &before);
    // The flags make the zero position and size meaningless: the call only has the frame worked
    // out again.
    SetWindowPos(a, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    TRect after;
    GetClientRect(a, &after);
    // The caption takes 19 and the 3-pixel frame takes 6, top and bottom together: a client height
    // of 100 becomes 75.
    EXPECT_EQ(after.Height(), before.Height() - 19 - 6);
    SetWindowLongPtr(a, GWL_EXSTYLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    // The topmost bit is dropped here. ZOrderBandsAndOwnedWindows changes the band through
    // SetWindowPos instead.
    EXPECT_EQ(GetWindowLongPtr(a, GWL_EXSTYLE), intptr_t(WS_EX_TOOLWINDOW));
    SetWindowLongPtr(a, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtr(a, GWLP_USERDATA), 1234);
}

TEST_F(WinWindow, ZOrderBandsAndOwnedWindows)
{
    HWND a = Make("A", WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
    HWND b = Make("B", WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
    HWND owned = Make("O", WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10), a);
    HWND top = Make("T", WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10), 0, WS_EX_TOPMOST);
    // The list runs from top to bottom: T leads through its band, and the others stand newest
    // first.
    EXPECT_EQ(TopLevelWindows(), (std::vector<HWND>{top, owned, b, a}));
    // Raising the owner brings its owned window with it, above it.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(TopLevelWindows(), (std::vector<HWND>{top, owned, a, b}));
    // The topmost band stays first.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(TopLevelWindows().front(), top);
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // b has joined the topmost band and, as the latest to be raised, stands above T.
    EXPECT_EQ(TopLevelWindows().front(), b);
    // An owned window never goes below its owner.
    SetWindowPos(owned, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Both iterators point into this one copy, so a smaller one means higher up. A missing owned
    // window would give end() and fail the check.
    auto order = TopLevelWindows();
    EXPECT_LT(std::find(order.begin(), order.end(), owned), std::find(order.begin(), order.end(), a));
    EXPECT_EQ(GetWindow(owned, GW_OWNER), a);
    // A popup has no parent window, so GetParent answers with its owner.
    EXPECT_EQ(GetParent(owned), a);
}

TEST_F(WinWindow, SetWindowPosSequenceWithAMutableWindowPos)
{
    HWND a = Make("A", WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    // Returns false even after changing cx, so default handling goes on and SetWindowPos picks the
    // new width up from the structure.
    Answer = [](HWND, UINT msg, WPARAM, LPARAM l, LRESULT&) {
        if (msg == WM_WINDOWPOSCHANGING) {
            auto* wp = reinterpret_cast<WINDOWPOS*>(l);
            if (!(wp->flags & SWP_NOSIZE))
                wp->cx = 60;   // the handler's answer wins
        }
        return false;
    };
    Log.clear();
    SetWindowPos(a, 0, 5, 6, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Joined(), "A:WM_WINDOWPOSCHANGING|A:WM_NCCALCSIZE|A:WM_WINDOWPOSCHANGED|A:WM_MOVE|A:WM_SIZE");
    TRect r;
    GetWindowRect(a, &r);
    // The handler turned the requested width of 200 into 60; the height of 150 was left as asked.
    EXPECT_EQ(r, Bounds(5, 6, 60, 150));
    // A move alone sends no WM_NCCALCSIZE and no WM_SIZE.
    Log.clear();
    SetWindowPos(a, 0, 7, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Joined(), "A:WM_WINDOWPOSCHANGING|A:WM_WINDOWPOSCHANGED|A:WM_MOVE");
    // Negative sizes become 0.
    Answer = nullptr;
    // With the handler gone, -5 and -7 go through as given. Left in place, it would have made the
    // width 60.
    SetWindowPos(a, 0, 0, 0, -5, -7, SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(a, &r);
    EXPECT_EQ(r.Width(), 0);
    EXPECT_EQ(r.Height(), 0);
}

TEST_F(WinWindow, ShowWindowReportsThePreviousVisibility)
{
    HWND a = Make("A", WS_POPUP, Bounds(0, 0, 10, 10));
    Log.clear();
    // The result is the visibility before the call, not success: the first show gives false, and a
    // repeated hide does too.
    EXPECT_FALSE(ShowWindow(a, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_EQ(GetActiveWindow(), 0u);   // no-activate command
    EXPECT_TRUE(ShowWindow(a, SW_SHOW));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_TRUE(ShowWindow(a, SW_HIDE));
    EXPECT_FALSE(ShowWindow(a, SW_HIDE));
    EXPECT_EQ(Log.front(), "A:WM_SHOWWINDOW");
    EXPECT_EQ(GetActiveWindow(), 0u);
    // A child is visible only with its parents.
    HWND c = Make("C", WS_CHILD | WS_VISIBLE, Bounds(0, 0, 5, 5), a);
    // c carries WS_VISIBLE, but its parent a is hidden at this point. Showing a is enough to make
    // c visible, with no call on c itself.
    EXPECT_FALSE(IsWindowVisible(c));
    ShowWindow(a, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(c));
}

TEST_F(WinWindow, MaximizeUsesTheWorkAreaAndRestoreBringsBackTheBounds)
{
    HWND a = Make("A", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, Bounds(30, 40, 200, 100));
    ShowWindow(a, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(a));
    TRect r;
    GetWindowRect(a, &r);
    // The whole window, frame included, fills the work area exactly and does not reach past its
    // edges.
    EXPECT_EQ(r, Rect(0, 0, 1024, 740));
    ShowWindow(a, SW_RESTORE);
    GetWindowRect(a, &r);
    EXPECT_EQ(r, Bounds(30, 40, 200, 100));
    ShowWindow(a, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(a));
    ASSERT_NE(H().Native(a), nullptr);
    // The native window has to be minimized too, not only the state that IsIconic reports.
    EXPECT_TRUE(H().Native(a)->Iconic);
}

TEST_F(WinWindow, TreeQueriesAndCoordinates)
{
    HWND a = Make("A", WS_POPUP | WS_CAPTION | WS_VISIBLE, Bounds(100, 50, 200, 200));
    HWND b = Make("B", WS_CHILD | WS_VISIBLE | WS_BORDER, Bounds(10, 20, 50, 50), a);
    HWND c = Make("C", WS_CHILD | WS_VISIBLE, Bounds(1, 2, 5, 5), b);
    EXPECT_TRUE(IsChild(a, c));
    EXPECT_FALSE(IsChild(c, a));
    EXPECT_EQ(GetAncestor(c, GA_ROOT), a);
    EXPECT_EQ(GetAncestor(c, GA_PARENT), b);
    TPoint p{0, 0};
    ClientToScreen(c, &p);
    // a's client starts at (103, 72) (3-px frame, 19-px caption), b's client 1 px inside its border.
    EXPECT_EQ(p, (TPoint{103 + 10 + 1 + 1, 50 + 3 + 19 + 20 + 1 + 2}));
    ScreenToClient(c, &p);
    EXPECT_EQ(p, (TPoint{0, 0}));
    TPoint q{0, 0};
    MapWindowPoints(c, a, &q, 1);
    // Both clients lie inside a, so a's own frame drops out: x is 10 + 1 + 1 = 12 and y is 20 + 1
    // + 2 = 23.
    EXPECT_EQ(q, (TPoint{12, 23}));
    EXPECT_EQ(GetWindow(a, GW_CHILD), b);
    std::vector<HWND> all;
    EnumChildWindows(a, [&](HWND h) {
        all.push_back(h);
        return TRUE;
    });
    // The enumeration reaches grandchildren and lists a parent before its children.
    EXPECT_EQ(all, (std::vector<HWND>{b, c}));
    std::string text;
    GetWindowText(a, text);
    EXPECT_EQ(text, "A");
    SetWindowText(a, "新标题");
    GetWindowText(a, text);
    EXPECT_EQ(text, "新标题");
    EXPECT_EQ(H().Native(a)->Info.Title, "新标题");
}

TEST_F(WinWindow, EnableWindowReleasesCaptureAndFocusInside)
{
    HWND a = Make("A", WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
    HWND b = Make("B", WS_CHILD | WS_VISIBLE, Bounds(0, 0, 50, 50), a);
    SetFocus(b);
    SetCapture(b);
    EXPECT_EQ(GetFocus(), b);
    Log.clear();
    // The return value tells whether the window was disabled before, so it is false here and true
    // when a is enabled again. Disabling a must take focus and capture from b, although b itself
    // is not the window named.
    EXPECT_FALSE(EnableWindow(a, FALSE));
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(GetFocus(), 0u);
    EXPECT_NE(Joined().find("B:WM_CAPTURECHANGED"), std::string::npos);
    EXPECT_NE(Joined().find("A:WM_ENABLE"), std::string::npos);
    EXPECT_TRUE(EnableWindow(a, TRUE));
    SetFocus(b);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(WinWindow, AllocateHWndIsAHiddenUtilityWindow)
{
    std::vector<UINT> seen;
    struct TSink : TObject {
        std::vector<UINT>* Seen;
        void Proc(TMessage& m) { Seen->push_back(m.Msg); }
    } sink;
    sink.Seen = &seen;
    HWND h = AllocateHWnd(TWndMethod(&sink, &TSink::Proc));
    ASSERT_TRUE(IsWindow(h));
    SendMessage(h, WM_USER + 5, 0, 0);
    // Only the last entry is checked, since creating the window may already have sent messages to
    // the sink.
    EXPECT_EQ(seen.back(), WM_USER + 5);
    EXPECT_FALSE(IsWindowVisible(h));
    SetActiveWindow(h);
    EXPECT_NE(GetActiveWindow(), h);
    // Done while the sink is still in scope, because messages sent during destruction may still go
    // to its Proc.
    DeallocateHWnd(h);
    EXPECT_FALSE(IsWindow(h));
}

}   // namespace
