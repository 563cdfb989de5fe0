// Procedures, hooks, sending and posting, the queue's pass order, filters and timers.
#include "HangDeadline.h"
#include "WinTestSupport.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Clock.h"
#include "Threads.h"

namespace {

// A plain window whose messages go to a callable.
struct TProbe : TObject {
    // While this is empty, messages get the default handling. A set callable has to fill in
    // m.Result itself and call DefWindowProc for whatever it doesn't handle.
    std::function<void(TMessage&)> Fn;
    HWND Handle = 0;
    ~TProbe() override
    {
        // Cleared before the window goes: the tests' lambdas capture locals declared after the
        // probe, which are already gone when this destructor runs, so a message sent during
        // destruction must not reach them.
        Fn = nullptr;
        DestroyWindow(Handle);
    }
    void Proc(TMessage& m)
    {
        // The default path asks CurrentMessageWindow() rather than using Handle, because Handle is
        // still 0 for a message that arrives while the window is being created.
        if (Fn)
            Fn(m);
        else
            m.Result = DefWindowProc(CurrentMessageWindow(), m.Msg, m.WParam, m.LParam);
    }
};

class WinMessage : public TWinFixture {
protected:
    // The window keeps a method pointer bound to p, so p must outlive it; the probe's destructor
    // sees to that. Fn is normally set after this call, so creation messages take the default
    // path. Tests that need painting pass WS_VISIBLE.
    HWND MakeProbe(TProbe& p, DWORD style = WS_POPUP, TRect r = Bounds(0, 0, 100, 100))
    {
        p.Handle = CreateWindowWithMethod(0, "Probe", "", style, r.Left, r.Top, r.Width(), r.Height(), 0,
                                          TWndMethod(&p, &TProbe::Proc), nullptr);
        return p.Handle;
    }
};

TEST_F(WinMessage, HooksRunNewestFirstAndCanBeRemovedInsideTheChain)
{
    TProbe p;
    HWND h = MakeProbe(p);
    std::string order;
    p.Fn = [&](TMessage& m) {
        order += "P";
        m.Result = 7;
    };
    THookToken t1 = PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
        order += "1";
        next(m);
    });
    THookToken t2 = 0;
    // Being the newest hook, this one runs before t1. It removes t1 and then calls next, which
    // must step over the removed entry to the procedure, giving "2P" and not "21P".
    t2 = PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
        order += "2";
        RemoveWindowHook(t1);   // removed while the chain runs: not called afterwards
        next(m);
    });
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 7);
    EXPECT_EQ(order, "2P");
    order.clear();
    // A hook answering itself stops the chain.
    THookToken t3 = PushWindowHook(h, [&](TMessage& m, const TWindowHookNext&) {
        order += "3";
        // Without a call to next, neither the older hook nor the procedure runs, so the sender
        // gets this 9 instead of the procedure's 7.
        m.Result = 9;
    });
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 9);
    EXPECT_EQ(order, "3");
    EXPECT_TRUE(RemoveWindowHook(t3));
    EXPECT_FALSE(RemoveWindowHook(t3));   // twice: harmless
    EXPECT_TRUE(RemoveWindowHook(t2));
    order.clear();
    SendMessage(h, WM_USER, 0, 0);
    EXPECT_EQ(order, "P");

    // Removed after a push replaced the hooks this dispatch walks: still skipped by it.
    auto mark = [&](char c) {
        // order is shared by reference, but c is copied because the returned hook outlives the
        // call to mark.
        return [&order, c](TMessage& m, const TWindowHookNext& next) {
            order += c;
            next(m);
        };
    };
    THookToken t4 = PushWindowHook(h, mark('4'));
    THookToken pushed = 0;
    PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
        order += "5";
        // pushed limits the change to the first dispatch; without the check the second send would
        // push another N.
        if (!pushed) {
            pushed = PushWindowHook(h, mark('N'));
            RemoveWindowHook(t4);
        }
        next(m);
    });
    order.clear();
    SendMessage(h, WM_USER, 0, 0);
    SendMessage(h, WM_USER, 0, 0);
    // First send: 5 pushes N and removes 4, then next skips 4 and doesn't know N, giving "5P".
    // Second send: N is now the newest, giving "N5P".
    EXPECT_EQ(order, "5PN5P");
}

// Each dispatch runs on the hooks it started with; a hook may destroy its window and still pass on.
TEST_F(WinMessage, HooksChangedDuringADispatchAndAWindowDestroyedInsideItsChain)
{
    TProbe p;
    HWND h = MakeProbe(p);
    std::string order;
    p.Fn = [&](TMessage& m) {
        order += "P";
        m.Result = 3;
    };
    THookToken late = 0;
    THookToken outer = PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
        order += "O";
        // Both tests stop recursion: the nested send uses WM_USER + 1, and late is already set by
        // then, so the hook pushes only once.
        if (m.Msg == WM_USER && !late) {
            late = PushWindowHook(h, [&](TMessage& mm, const TWindowHookNext& n2) {
                order += "L";
                n2(mm);
            });
            SendMessage(h, WM_USER + 1, 0, 0);   // a nested dispatch sees the new hook
            order += "|";
        }
        next(m);   // this dispatch does not
    });
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 3);
    // O starts, the nested send runs L, O and P, the bar marks its end, and the outer dispatch
    // goes straight on to P without L.
    EXPECT_EQ(order, "OLOP|P");
    EXPECT_TRUE(RemoveWindowHook(late));
    EXPECT_TRUE(RemoveWindowHook(outer));

    // The window dies in the newest hook: its hooks are dropped at once, the procedure still runs on it.
    order.clear();
    // Only WM_USER is recorded, here and in the two hooks below, so that messages caused by the
    // destruction don't show up in order.
    p.Fn = [&](TMessage& m) {
        if (m.Msg == WM_USER) {
            order += "P";
            m.Result = 3;
        }
    };
    PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_USER)
            order += "A";
        next(m);
    });
    PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_USER) {
            order += "D";
            DestroyWindow(h);
        }
        next(m);
    });
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 3);
    // D runs first and destroys the window. A is dropped with the window's hooks, yet next still
    // reaches the procedure, whose 3 is returned to the sender.
    EXPECT_EQ(order, "DP");
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
    // The window is already gone, so the probe's destructor is given no stale handle.
    p.Handle = 0;
}

// An empty hook is refused; a hook pushed on two windows is copied, each copy keeping its own state.
TEST_F(WinMessage, EmptyHooksAreRefusedAndPushedHooksAreCopies)
{
    TProbe p, q;
    HWND a = MakeProbe(p), b = MakeProbe(q);
    // Three ways to hand over an empty hook: a null function pointer, an empty std::function and a
    // default TWindowHook. Each must be refused with token 0.
    void (*none)(TMessage&, const TWindowHookNext&) = nullptr;
    EXPECT_EQ(PushWindowHook(a, none), 0u);
    EXPECT_EQ(PushWindowHook(a, std::function<void(TMessage&, const TWindowHookNext&)>()), 0u);
    EXPECT_EQ(PushWindowHook(a, TWindowHook()), 0u);

    p.Fn = q.Fn = [](TMessage& m) { m.Result = m.WParam; };
    // Each live copy of the hook holds one reference, so use_count() shows how many copies exist.
    auto counter = std::make_shared<int>(0);
    TWindowHook counting = [n = 0, counter](TMessage& m, const TWindowHookNext& next) mutable {
        next(m);
        // Runs after next, so it adds to the procedure's Result. On window a that gives 1 + 100,
        // then 1 + 200; b starts again with its own n, giving 2 + 100. Other messages must not
        // advance n.
        if (m.Msg == WM_USER)
            m.Result += 100 * ++n;
    };
    ASSERT_NE(PushWindowHook(a, counting), 0u);
    ASSERT_NE(PushWindowHook(b, counting), 0u);
    EXPECT_EQ(counter.use_count(), 4);   // ours, the original hook's and a copy on each window
    EXPECT_EQ(SendMessage(a, WM_USER, 1, 0), 101);
    EXPECT_EQ(SendMessage(a, WM_USER, 1, 0), 201);
    EXPECT_EQ(SendMessage(b, WM_USER, 2, 0), 102);
    // Moving hands over the callable without copying it, so the reference count stays at 4 and the
    // source tests as empty.
    TWindowHook moved = std::move(counting);
    EXPECT_FALSE(counting);
    EXPECT_TRUE(moved);
    EXPECT_EQ(counter.use_count(), 4);
    DestroyWindow(a);
    DestroyWindow(b);
    p.Handle = q.Handle = 0;
    EXPECT_EQ(counter.use_count(), 2);   // a window's hooks go with it
}

TEST_F(WinMessage, AHandlerDestroyingItsWindowAndTheSender)
{
    TProbe a, b;
    HWND ha = MakeProbe(a), hb = MakeProbe(b);
    b.Fn = [&](TMessage& m) {
        if (m.Msg == WM_USER) {
            DestroyWindow(ha);   // the sender
            DestroyWindow(hb);   // itself
            m.Result = 5;
        }
    };
    a.Fn = [&](TMessage& m) {
        // Whichever operand is evaluated first gets 5 and destroys both windows, and the other
        // send gets 0, so the sum doesn't depend on evaluation order. This procedure still
        // finishes and returns its Result although its own window is gone.
        if (m.Msg == WM_USER)
            m.Result = SendMessage(hb, WM_USER, 0, 0) + SendMessage(hb, WM_USER, 0, 0);
    };
    EXPECT_EQ(SendMessage(ha, WM_USER, 0, 0), 5);   // the second send finds no window: 0
    EXPECT_FALSE(IsWindow(ha));
    EXPECT_FALSE(IsWindow(hb));
}

TEST_F(WinMessage, EndlessSelfSendStopsAtTheNestingLimit)
{
    TProbe p;
    HWND h = MakeProbe(p);
    int depth = 0;
    p.Fn = [&](TMessage& m) {
        ++depth;
        // Each level adds 1 to what the deeper one returned, and the send refused at the limit
        // returns 0. With a limit of 3 this would be 1 + 1 + 1 + 0 = 3, so result and call count
        // must both equal the limit.
        m.Result = 1 + SendMessage(h, WM_USER, 0, 0);
    };
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), MaxSendDepth);
    EXPECT_EQ(depth, MaxSendDepth);
}

TEST_F(WinMessage, AnExceptionIsHandledAtTheWindowsDispatch)
{
    TProbe p;
    HWND h = MakeProbe(p);
    p.Fn = [](TMessage& m) {
        m.Result = 3;
        throw std::runtime_error("boom");
    };
    std::string seen;
    SetWindowExceptionHandler([&] {
        try {
            // A bare throw rethrows the exception being handled, so the handler has to be called
            // while that exception is still active.
            throw;
        } catch (const std::exception& e) {
            seen = e.what();
        }
    });
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 3);   // the Result set so far
    EXPECT_EQ(seen, "boom");
    // The loop goes on: a posted message after the failing one is dispatched.
    int later = 0;
    p.Fn = [&](TMessage& m) {
        if (m.Msg == WM_USER)
            throw std::runtime_error("boom");
        if (m.Msg == WM_USER + 1)
            ++later;
    };
    PostMessage(h, WM_USER, 0, 0);
    PostMessage(h, WM_USER + 1, 0, 0);
    Pump();
    EXPECT_EQ(later, 1);
}

TEST_F(WinMessage, PassOrderDispatcherPostsInputPaintTimers)
{
    TProbe p;
    HWND h = MakeProbe(p, WS_POPUP | WS_VISIBLE);
    std::string order;
    p.Fn = [&](TMessage& m) {
        switch (m.Msg) {
        case WM_USER: order += "post,"; break;
        case WM_MOUSEMOVE: order += "input,"; break;
        case WM_PAINT: order += "paint,"; break;
        case WM_TIMER: order += "timer,"; break;
        default: m.Result = DefWindowProc(h, m.Msg, m.WParam, m.LParam);
        }
        // BeginPaint and EndPaint validate the window; without them the paint request would stay
        // pending.
        if (m.Msg == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
        }
    };
    // Serves the first paint and anything else left over from creation, so that order starts out
    // clean.
    Pump();
    order.clear();
    SetTimer(h, 2, 10, nullptr);
    // Stops 1 ms before the timer is due. The other sources are then filled in the reverse of the
    // expected order, and the last millisecond makes everything ready for one pass, so arrival
    // order can't explain the result.
    AdvanceTime(9);
    InvalidateRect(h, nullptr, FALSE);
    H().MouseMove(TPoint{5, 5});
    PostMessage(h, WM_USER, 0, 0);
    Dispatcher().Post([&] { order += "dispatcher,"; });
    AdvanceTime(1);
    EXPECT_EQ(order, "dispatcher,post,input,paint,timer,");
}

TEST_F(WinMessage, PostedMessagesKeepTheirOrderAcrossThreadsAndSendsAreMarshalled)
{
    TProbe p;
    HWND h = MakeProbe(p);
    std::vector<int> got;
    std::atomic<int> sentOnUI{0};
    const auto ui = std::this_thread::get_id();
    p.Fn = [&](TMessage& m) {
        if (m.Msg == WM_USER)
            got.push_back(int(m.WParam));
        if (m.Msg == WM_USER + 1) {
            if (std::this_thread::get_id() == ui)
                ++sentOnUI;
            m.Result = LRESULT(m.WParam) * 2;
        }
    };
    LRESULT sendResult = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            PostMessage(h, WM_USER, WPARAM(i), 0);
        // The worker blocks here until the UI thread has run the procedure, which returns 21 * 2 =
        // 42.
        sendResult = SendMessage(h, WM_USER + 1, 21, 0);
    });
    // The UI thread must keep serving messages until the send is answered. Joining first would
    // deadlock, with the worker waiting for this thread and this thread for the worker.
    Dispatcher().WaitFor([&] { return sendResult != 0; }, HangMs);
    worker.join();
    // The send's answer doesn't show that the 100 posts were dispatched, so the rest are drained
    // before counting.
    Pump();
    EXPECT_EQ(sendResult, 42);
    EXPECT_EQ(sentOnUI.load(), 1);
    ASSERT_EQ(got.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(got[size_t(i)], i);
}

TEST_F(WinMessage, QuitIsAFlagAndAHandPostedQuitIsDropped)
{
    PostMessage(0, WM_QUIT, 0, 0);
    int seen = 0;
    // The filter acts as a witness: a hand-posted WM_QUIT must be dropped before the filters see
    // it, and must not end the loop.
    TFilterToken t = AddMessageFilter([&](TMsg& m, bool&) {
        if (m.message == WM_QUIT)
            ++seen;
        return fcContinue;
    });
    Pump();
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(LoopTerminated());
    PostQuitMessage(0);
    Pump();
    EXPECT_TRUE(LoopTerminated());   // no pumping consumes it
    RemoveMessageFilter(t);
}

TEST_F(WinMessage, RegisteredMessagesAreStableAndInRange)
{
    UINT a = RegisterWindowMessage("PlatformTestMessage");
    UINT b = RegisterWindowMessage("PlatformTestMessage");
    UINT c = RegisterWindowMessage("OtherPlatformTestMessage");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Registered messages take numbers from 0xC000 to 0xFFFF, apart from the fixed system and
    // application ranges.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(c, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(WinMessage, MessageNumbersStayOutOfTheSkinsRanges)
{
    for (UINT m : {CM_ACTIVATE, CM_CANCELMODE, CM_MOUSEENTER, CM_INVALIDATE, CM_CONTROLCHANGE, CN_KEYDOWN,
                   CN_CTLCOLORSTATIC, CN_NOTIFY, WM_PLATFORM_FIRST, WM_PLATFORM_LAST})
        EXPECT_FALSE(IsSkinReservedMessage(m)) << MessageName(m);
    EXPECT_EQ(CM_CANCELMODE, 0xB004u);
    EXPECT_EQ(MessageName(WM_NCHITTEST), "WM_NCHITTEST");
    EXPECT_EQ(MessageNumber("WM_SYSCOMMAND"), 0x112u);
    // The low part -1 becomes 0xFFFF, and the high part -2 keeps its sign through the upper 48
    // bits: 0xFFFFFFFFFFFE0000 | 0xFFFF. The extra mask and the | 0 change nothing.
    EXPECT_EQ(MAKELPARAM(-1, -2), LPARAM(0xFFFFFFFFFFFEFFFFull & ~0ull) | 0);
    // -5 is stored as 0xFFFB in the low word and must be read back as a signed 16-bit value.
    EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, 7)), -5);
    EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-5, 7)), 7);
    // Cutting the high part to 16 bits would leave 70000 - 65536 = 4464.
    EXPECT_EQ(int(MAKEWPARAM(1, 70000) >> 16), 70000);   // a high part above 16 bits survives
}

// ---- filters ----

TEST_F(WinMessage, FiltersRunNewestFirstWithStopHandledAndNull)
{
    TProbe p;
    HWND h = MakeProbe(p);
    int dispatched = 0;
    p.Fn = [&](TMessage& m) {
        if (m.Msg == WM_USER)
            ++dispatched;
    };
    std::string order;
    TFilterToken oldest = AddMessageFilter([&](TMsg&, bool&) {
        order += "old,";
        return fcContinue;
    });
    TFilterToken stopper = AddMessageFilter([&](TMsg& m, bool&) {
        order += "stop,";
        return m.wParam == 1 ? fcStop : fcContinue;
    });
    // The wParam of each posted message picks the case: 1 makes the middle filter stop the chain,
    // 2 sets handled here, 3 rewrites the message itself, and 0 passes through untouched.
    TFilterToken newest = AddMessageFilter([&](TMsg& m, bool& handled) {
        order += "new,";
        if (m.wParam == 2)
            handled = true;
        if (m.wParam == 3)
            m.message = WM_NULL;
        return fcContinue;
    });
    PostMessage(h, WM_USER, 0, 0);
    Pump();
    EXPECT_EQ(order, "new,stop,old,");
    EXPECT_EQ(dispatched, 1);
    order.clear();
    PostMessage(h, WM_USER, 1, 0);   // fcStop: older filters skipped, still dispatched
    Pump();
    EXPECT_EQ(order, "new,stop,");
    EXPECT_EQ(dispatched, 2);
    PostMessage(h, WM_USER, 2, 0);   // Handled: not dispatched
    PostMessage(h, WM_USER, 3, 0);   // WM_NULL: dispatches as nothing
    Pump();
    EXPECT_EQ(dispatched, 2);
    // Removed in any order, twice, and from inside the chain.
    RemoveMessageFilter(stopper);
    RemoveMessageFilter(stopper);
    TFilterToken self = 0;
    // self is captured by reference and gets its value before the next Pump, so the filter knows
    // its own token when it runs.
    self = AddMessageFilter([&](TMsg&, bool&) {
        RemoveMessageFilter(self);
        RemoveMessageFilter(oldest);   // removed during the pass: not called afterwards
        order += "self,";
        return fcContinue;
    });
    order.clear();
    PostMessage(h, WM_USER, 0, 0);
    Pump();
    // The stopper is already gone, self runs first as the newest and removes itself and oldest,
    // and only newest is left to follow.
    EXPECT_EQ(order, "self,new,");
    RemoveMessageFilter(newest);
    order.clear();
    PostMessage(h, WM_USER, 0, 0);
    Pump();
    EXPECT_EQ(order, "");
}

// ---- timers ----

TEST_F(WinMessage, TimersFireAtTheirExactTimesInDueOrder)
{
    TProbe p;
    HWND h = MakeProbe(p);
    // Pairs of timer id and milliseconds since start, so both order and exact time are compared.
    std::vector<std::pair<uintptr_t, uint32_t>> fired;
    const uint32_t start = GetTickCount();
    p.Fn = [&](TMessage& m) {
        if (m.Msg == WM_TIMER)
            fired.push_back({m.WParam, GetTickCount() - start});
    };
    SetTimer(h, 1, 30, nullptr);
    SetTimer(h, 2, 20, nullptr);
    SetTimer(h, 3, 0, nullptr);   // below 1 ms counts as 1
    // At 19 ms timers 1 and 2 are not yet due, so the entries counted below all come from timer 3.
    AdvanceTime(19);
    KillTimer(h, 3);
    size_t before = fired.size();
    EXPECT_EQ(before, 19u);   // timer 3 every millisecond
    fired.clear();
    AdvanceTime(41);
    // Time runs from 19 to 60. Both timers are due at 60, and timer 1 comes first.
    EXPECT_EQ(fired, (std::vector<std::pair<uintptr_t, uint32_t>>{{2, 20}, {1, 30}, {2, 40}, {1, 60}, {2, 60}}));
    // Setting an existing timer again restarts it.
    fired.clear();
    // Set at 60, so timer 1 is next due at 160 rather than at 90. Timer 2 fires at 80 and 100 and
    // is killed at 110, before its tick at 120.
    SetTimer(h, 1, 100, nullptr);
    AdvanceTime(50);
    KillTimer(h, 2);
    AdvanceTime(60);
    EXPECT_EQ(fired, (std::vector<std::pair<uintptr_t, uint32_t>>{{2, 80}, {2, 100}, {1, 160}}));
}

TEST_F(WinMessage, ATimerKilledResetOrDestroyedInItsOwnTick)
{
    TProbe p;
    HWND h = MakeProbe(p);
    int ticks = 0, nested = 0;
    bool inside = false;
    p.Fn = [&](TMessage& m) {
        if (m.Msg != WM_TIMER)
            return;
        // Still true from an outer call only if a tick arrives while another is being handled.
        if (inside)
            ++nested;
        inside = true;
        ++ticks;
        // The first tick comes at 5 ms and re-arms the timer for 10 ms later, so the second comes
        // at 15. That one advances 50 ms, in which further ticks would fall due but must not be
        // delivered, and then kills the timer.
        if (ticks == 1)
            SetTimer(h, 1, 10, nullptr);   // re-armed in its own tick
        else if (ticks == 2) {
            AdvanceTime(50);             // pumping inside the tick never re-enters it
            KillTimer(h, 1);
            KillTimer(h, 1);
        }
        inside = false;
    };
    SetTimer(h, 1, 5, nullptr);
    AdvanceTime(100);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(nested, 0);
    // A window destroyed in its WM_TIMER takes its timers along.
    p.Fn = [&](TMessage& m) {
        if (m.Msg == WM_TIMER)
            DestroyWindow(h);
    };
    SetTimer(h, 7, 5, nullptr);
    AdvanceTime(20);
    EXPECT_FALSE(IsWindow(h));
    // A destroyed window can't be given a timer, so the id returned is 0.
    EXPECT_EQ(SetTimer(h, 1, 5, nullptr), 0u);
}

TEST_F(WinMessage, ProcessMessagesServesEachPaintOncePerCall)
{
    TProbe p;
    HWND h = MakeProbe(p, WS_POPUP | WS_VISIBLE);
    int paints = 0;
    p.Fn = [&](TMessage& m) {
        if (m.Msg == WM_PAINT) {
            ++paints;
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            // The window is dirty again as soon as it is painted, so a Pump that ran until nothing
            // was left would not return. One paint per call keeps it finite, and the request left
            // over is served by the next call.
            InvalidateRect(h, nullptr, FALSE);   // asks again at once
            return;
        }
        m.Result = DefWindowProc(h, m.Msg, m.WParam, m.LParam);
    };
    Pump();
    EXPECT_EQ(paints, 1);
    Pump();
    EXPECT_EQ(paints, 2);
}

TEST_F(WinMessage, ThreadTimersGetFreshIdsAndCallTheirProcedure)
{
    // The timer procedure is a plain function pointer, so its lambda can't capture; a static is
    // reachable without capturing. It is reset below because its value survives a repeated run in
    // the same process.
    static int calls = 0;
    calls = 0;
    // With window 0 the id passed in is not used as a name: a fresh one is returned, and it is
    // needed to kill the timer later.
    uintptr_t a = SetTimer(0, 0, 10, [](HWND, UINT, uintptr_t, DWORD) { ++calls; });
    uintptr_t b = SetTimer(0, 0, 10, [](HWND, UINT, uintptr_t, DWORD) { ++calls; });
    EXPECT_NE(a, b);
    AdvanceTime(10);
    EXPECT_EQ(calls, 2);
    KillTimer(0, a);
    KillTimer(0, b);
    AdvanceTime(30);
    // Both fired once at 10 ms. After the kills another 30 ms must add nothing.
    EXPECT_EQ(calls, 2);
}

}   // namespace
