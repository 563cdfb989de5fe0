// Window system benchmarks: sending through hooks, posting, the Synchronize round trip, a full repaint,
// pointer routing, timers and the cost of windowed children. Peers measured in the same run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/eventfd.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "Clock.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "Threads.h"
#include "Window.h"
#include "TextEngine.h"

// Measures what the window system charges for messages, posted callbacks, thread handoffs,
// repaints, pointer moves, timers and child windows. Benchmarks with a window open a platform
// scope first and destroy the window or form by hand before that scope shuts the platform down.
// Message costs are read by comparison: a bare method call, a send without hooks and a send
// through three hooks end in the same counting sink. The Synchronize round trip starts the
// platform on a second thread instead, and its peer is a bare eventfd exchange.
static void WakeUILoopForBench() { Dispatcher().Wake(); }

namespace {

struct TPlatformScope {
    TPlatformScope() { TPlatform::InitHeadless(); }
    ~TPlatformScope() { TPlatform::Shutdown(); }
};

struct TSink : TObject {
    int64_t Count = 0;
    // Echoes WParam into Result, so a send has a value that DoNotOptimize can hold on to.
    void Proc(TMessage& m)
    {
        ++Count;
        m.Result = LRESULT(m.WParam);
    }
};

// The floor for the send benchmarks: the same sink called through TWndMethod, with no window or
// platform behind it.
void BM_DirectMethodCall(benchmark::State& state)
{
    TSink sink;
    TWndMethod m(&sink, &TSink::Proc);
    TMessage msg;
    msg.Msg = WM_USER;
    for (auto _ : state) {
        m(msg);
        benchmark::DoNotOptimize(msg.Result);
    }
}
BENCHMARK(BM_DirectMethodCall);

void BM_SendThroughThreeHooks(benchmark::State& state)
{
    TPlatformScope p;
    TSink sink;
    HWND h = AllocateHWnd(TWndMethod(&sink, &TSink::Proc));
    for (int i = 0; i < 3; ++i)
        PushWindowHook(h, [](TMessage& m, const TWindowHookNext& next) { next(m); });
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(h, WM_USER, 1, 0));
    DeallocateHWnd(h);
}
BENCHMARK(BM_SendThroughThreeHooks);

void BM_DispatcherPost(benchmark::State& state)
{
    TPlatformScope p;
    int64_t n = 0;
    for (auto _ : state) {
        // Posted and drained in the same round, so the queue never builds up and the figure is one
        // post plus one drain.
        Dispatcher().Post([&n] { ++n; });
        Dispatcher().ProcessPending();
    }
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatcherPost);

void BM_PostAndDispatch(benchmark::State& state)
{
    TPlatformScope p;
    TSink sink;
    HWND h = AllocateHWnd(TWndMethod(&sink, &TSink::Proc));
    for (auto _ : state) {
        PostMessage(h, WM_USER, 0, 0);
        PumpOneMessage();
    }
    state.SetItemsProcessed(state.iterations());
    DeallocateHWnd(h);
}
BENCHMARK(BM_PostAndDispatch);

// A worker's Synchronize round trip while the UI thread sleeps in poll(): the benchmark thread is the
// worker, a thread of its own runs the loop.
void BM_SynchronizeRoundTrip(benchmark::State& state)
{
    // Lives on this stack while the UI thread uses it, so SetClock(nullptr) comes only after the
    // join.
    TRealClock clock;
    SetClock(&clock);
    std::atomic<bool> ready{false}, done{false};
    std::thread ui([&] {
        TPlatform::InitHeadless(false);
        ready = true;
        RunMessageLoop([&] { return done.load(); });
        TPlatform::Shutdown();
        Dispatcher().SetMainThread();
    });
    // Synchronize must not start before the other thread has set up the platform that serves it.
    while (!ready)
        std::this_thread::yield();
    // A plain integer is enough: Synchronize blocks the worker until the UI thread has run the
    // increment.
    int64_t trips = 0;
    for (auto _ : state)
        TThread::Synchronize(nullptr, [&trips] { ++trips; });
    // Set before the wake. The other way round, the loop could wake, still see false and go back
    // to sleep in poll(), and the join would hang.
    done = true;
    WakeUILoopForBench();
    ui.join();
    Dispatcher().SetMainThread();
    SetClock(nullptr);
    benchmark::DoNotOptimize(trips);
}
BENCHMARK(BM_SynchronizeRoundTrip)->UseRealTime();

// The peer: a bare two-thread eventfd ping-pong.
void BM_EventfdPingPong(benchmark::State& state)
{
    // a carries the request and b the answer. Both block, and a read resets the counter to 0, so
    // each write releases one read.
    int a = eventfd(0, EFD_CLOEXEC), b = eventfd(0, EFD_CLOEXEC);
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        uint64_t v;
        while (read(a, &v, sizeof v) == sizeof v) {
            if (stop)
                break;
            v = 1;
            if (write(b, &v, sizeof v) != sizeof v)
                break;
        }
    });
    for (auto _ : state) {
        uint64_t v = 1;
        if (write(a, &v, sizeof v) != sizeof v || read(b, &v, sizeof v) != sizeof v)
            state.SkipWithError("eventfd failed");
    }
    // The peer tests stop only after a read returns, so the flag goes first and one more write
    // then gets it out of its blocking read.
    stop = true;
    uint64_t v = 1;
    (void)!write(a, &v, sizeof v);
    peer.join();
    close(a);
    close(b);
}
BENCHMARK(BM_EventfdPingPong)->UseRealTime();

// The text line of a benchmark control (once the text engine is there).
void DrawLine(TCanvas* c, const char* text)
{
    TRect r = Rect(2, 2, 78, 20);
    DrawText(c->Handle(), text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
}

// A form of 827 x 489 with 60 controls, half of them windowed, each a fill, a frame and a text line.
class TBenchControl : public TGraphicControl {
public:
    explicit TBenchControl(TComponent* o) : TGraphicControl(o) {}

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(clMoneyGreen);
        Canvas()->FillRect(ClientRect());
        Canvas()->Brush()->SetColor(clBlack);
        Canvas()->FrameRect(ClientRect());
        DrawLine(Canvas(), "Control text");
    }
};

class TBenchWinControl : public TCustomControl {
public:
    explicit TBenchWinControl(TComponent* o) : TCustomControl(o) {}

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(clSkyBlue);
        Canvas()->FillRect(ClientRect());
        Canvas()->Brush()->SetColor(clBlack);
        Canvas()->FrameRect(ClientRect());
        DrawLine(Canvas(), "Windowed text");
    }
};

void BM_FullRepaint(benchmark::State& state)
{
    TPlatformScope p;
    InitApplication();
    auto* f = new TForm(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 827, 489);
    for (int i = 0; i < 60; ++i) {
        // Odd i gives a windowed control, so 30 of each kind. The cast gives both branches of the
        // conditional a common type.
        TControl* c = (i % 2) ? static_cast<TControl*>(new TBenchWinControl(f)) : new TBenchControl(f);
        // Ten columns by six rows with gaps of 2 pixels. The last control, i = 59, sits at 738,
        // 405 and ends at 818, 484, inside the form's 827 x 489.
        c->SetBounds((i % 10) * 82, (i / 10) * 81, 80, 79);
        c->SetParent(f);
    }
    f->Show();
    // Handles what Show queued, so the first timed round does not pay for it.
    ProcessPendingMessages();
    for (auto _ : state) {
        RedrawWindow(f->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        PaintAllWindows();
    }
    f->Free();
    DoneApplication();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// One pointer motion routed through 8 levels of 50 siblings.
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

void BM_PointerRouting(benchmark::State& state)
{
    TPlatformScope p;
    RegisterClass("BenchPlain", 0, PlainProc);
    HWND top = CreateWindowEx(0, "BenchPlain", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 800, 0);
    HWND parent = top;
    // Each level adds 50 windows under the one that holds the point, 400 in all. The other 49
    // start at x = 401 or beyond, so the pointer at x = 5 to 12 misses them.
    for (int level = 0; level < 8; ++level) {
        HWND deepest = 0;
        for (int i = 0; i < 50; ++i) {
            // The sibling holding the point is created first, so it is the bottom of its 50.
            HWND c = CreateWindowEx(0, "BenchPlain", "", WS_CHILD | WS_VISIBLE, i == 0 ? 0 : 400 + i, 0, 300 - level * 10,
                                    300 - level * 10, parent);
            if (i == 0)
                deepest = c;
        }
        parent = deepest;
    }
    int x = 0;
    for (auto _ : state) {
        // x cycles through 5 to 12, so two moves in a row never have the same position.
        Headless()->MouseMove(TPoint{5 + (x++ & 7), 5});
        PumpOneMessage();
    }
    DestroyWindow(top);
}
BENCHMARK(BM_PointerRouting)->Unit(benchmark::kMicrosecond);

// 1,000 timers: the cost per WM_TIMER.
void BM_ThousandTimers(benchmark::State& state)
{
    TPlatformScope p;
    TSink sink;
    HWND h = AllocateHWnd(TWndMethod(&sink, &TSink::Proc));
    // Ids 1 to 1000 are distinct, so no timer replaces another. The intervals run from 1 to 50,
    // with 20 timers on each: i = 0, 50, 100 and so on share interval 1.
    for (uintptr_t i = 0; i < 1000; ++i)
        SetTimer(h, i + 1, UINT(1 + i % 50), nullptr);
    int64_t before = 0;
    for (auto _ : state) {
        before = sink.Count;
        AdvanceTime(1);
        benchmark::DoNotOptimize(sink.Count - before);
    }
    // kIsRate divides the total count by the measured time, which gives messages per second rather
    // than per round.
    state.counters["WM_TIMER/s"] = benchmark::Counter(double(sink.Count), benchmark::Counter::kIsRate);
    DeallocateHWnd(h);
}
BENCHMARK(BM_ThousandTimers)->Unit(benchmark::kMicrosecond);

// Bytes of the heap in use.
long HeapKb() { return long(mallinfo2().uordblks / 1024); }

// What 1,000 windowed children add (KiB per thousand, reported as a counter).
void BM_ThousandWindowedChildren(benchmark::State& state)
{
    TPlatformScope p;
    InitApplication();
    for (auto _ : state) {
        auto* f = new TForm(Application);
        f->SetBounds(0, 0, 400, 300);
        f->Show();
        // Taken after Show, so the form's own memory stays out of the difference.
        long before = HeapKb();
        for (int i = 0; i < 1000; ++i) {
            auto* c = new TBenchWinControl(f);
            c->SetBounds(i % 300, i % 200, 50, 20);
            c->SetParent(f);
        }
        // Read before the form is freed, while the children still exist. The counter is
        // overwritten rather than summed, which suits the single iteration set below.
        state.counters["KiB"] = double(HeapKb() - before);
        f->Free();
    }
    DoneApplication();
}
BENCHMARK(BM_ThousandWindowedChildren)->Iterations(1)->Unit(benchmark::kMillisecond);

}   // namespace

namespace {

// The baseline for BM_SendThroughThreeHooks: same sink, message and parameters, so a third of the
// difference is roughly the cost of one hook.
void BM_SendWithoutHooks(benchmark::State& state)
{
    TPlatformScope p;
    TSink sink;
    HWND h = AllocateHWnd(TWndMethod(&sink, &TSink::Proc));
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(h, WM_USER, 1, 0));
    DeallocateHWnd(h);
}
BENCHMARK(BM_SendWithoutHooks);

}   // namespace
