// The X11 backend against bare Xlib doing the same work, peers in one run (run under Xvfb: DISPLAY names
// the server; the runs without MIT-SHM start a private server without the extension):
// - presenting the whole 827 x 489 buffer: Present vs XShmPutImage with its completion wait (and without
//   shared memory vs XPutImage + XSync);
// - one 75 x 23 rectangle, and 50 scattered ones vs the cheaper of 50 bare puts and one put of their box;
// - a key press to the presented repaint of one control vs its paint and a bare put of its rectangle;
// - draining 10,000 XTest motions vs Xlib alone reading them; wake-ups of an idle loop in 5 s.
#include <benchmark/benchmark.h>

#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "Backend.h"
#include "MessageLoop.h"
#include "Region.h"
#include "TestDisplay.h"
#include "Window.h"
#include "X11Driver.h"
#include "X11Platform.h"

// Bare Xlib last: its macros would rewrite the declarations above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

constexpr int W = 827, H = 489;

// The pictures of the scattered case: 50 rectangles of 75 x 23 spread over the window (ten columns, five
// rows, each one placed somewhere else in its cell).
std::vector<TRect> Scattered()
{
    std::vector<TRect> r;
    for (int i = 0; i < 50; ++i)
        r.push_back(Bounds((i % 10) * 82 + (i * 13) % 7, (i / 10) * 97 + (i * 29) % 74, 75, 23));
    return r;
}

// ---- the bare peer: a connection, a window and an image of its own ----

struct TBare {
    Display* D = nullptr;
    Window Win = 0;
    GC Gc = nullptr;
    XShmSegmentInfo Shm{};
    XImage* Image = nullptr;
    bool UseShm = false;
    int Completion = 0;
    std::vector<char> Plain;

    bool Open(bool shm)
    {
        D = XOpenDisplay(nullptr);
        if (!D)
            return false;
        const int s = DefaultScreen(D);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixmap = None;
        a.event_mask = ExposureMask | PointerMotionMask;
        Win = XCreateWindow(D, RootWindow(D, s), 0, 0, W, H, 0, DefaultDepth(D, s), InputOutput, DefaultVisual(D, s),
                            CWOverrideRedirect | CWBackPixmap | CWEventMask, &a);
        XMapRaised(D, Win);
        Gc = XCreateGC(D, Win, 0, nullptr);
        UseShm = shm && XShmQueryExtension(D);
        if (UseShm) {
            Image = XShmCreateImage(D, DefaultVisual(D, s), unsigned(DefaultDepth(D, s)), ZPixmap, nullptr, &Shm, W, H);
            Shm.shmid = shmget(IPC_PRIVATE, size_t(Image->bytes_per_line) * H, IPC_CREAT | 0600);
            Shm.shmaddr = Image->data = static_cast<char*>(shmat(Shm.shmid, nullptr, 0));
            Shm.readOnly = False;
            XShmAttach(D, &Shm);
            XSync(D, False);
            shmctl(Shm.shmid, IPC_RMID, nullptr);
            Completion = XShmGetEventBase(D) + ShmCompletion;
        } else {
            Plain.assign(size_t(W) * H * 4, char(0x40));
            Image = XCreateImage(D, DefaultVisual(D, s), unsigned(DefaultDepth(D, s)), ZPixmap, 0, Plain.data(), W, H, 32, 0);
        }
        XSync(D, False);
        return true;
    }
    ~TBare()
    {
        if (!D)
            return;
        if (Image) {
            Image->data = nullptr;
            XDestroyImage(Image);
        }
        if (UseShm) {
            XShmDetach(D, &Shm);
            XSync(D, False);
            shmdt(Shm.shmaddr);
        }
        XFreeGC(D, Gc);
        XCloseDisplay(D);
    }
    // The rectangles put and waited for: the completion of the last (shared memory) or a round trip.
    void Put(const std::vector<TRect>& rects)
    {
        for (size_t i = 0; i < rects.size(); ++i) {
            const TRect& r = rects[i];
            if (UseShm)
                XShmPutImage(D, Win, Gc, Image, r.Left, r.Top, r.Left, r.Top, unsigned(r.Width()), unsigned(r.Height()),
                             i + 1 == rects.size());
            else
                XPutImage(D, Win, Gc, Image, r.Left, r.Top, r.Left, r.Top, unsigned(r.Width()), unsigned(r.Height()));
        }
        if (!UseShm) {
            XSync(D, False);
            return;
        }
        XEvent e;
        const int type = Completion;
        XIfEvent(
            D, &e, [](Display*, XEvent* ev, XPointer arg) -> Bool { return ev->type == *reinterpret_cast<int*>(arg); },
            reinterpret_cast<XPointer>(const_cast<int*>(&type)));
    }
};

// ---- the program's side ----

int Paints = 0;

// A window whose 75 x 23 control repaints on every key press.
LRESULT ControlProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_KEYDOWN) {
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(RGB(Paints * 7 % 256, 90, 200));
        TRect r = Rect(0, 0, 75, 23);
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        ++Paints;
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

struct TProgram {
    HWND Form = 0, Control = 0;
    TX11Driver Driver;
    bool Ok = false;
    TProgram()
    {
        std::string error;
        if (!InitX11Platform(&error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        RegisterClass("TBenchForm", 0, &DefWindowProc);
        RegisterClass("TBenchControl", 0, &ControlProc);
        // A captioned window: a captionless popup would never take the keyboard.
        Form = CreateWindowEx(0, "TBenchForm", "bench", WS_POPUP | WS_CAPTION, 0, 0, W, H, 0);
        Control = CreateWindowEx(0, "TBenchControl", "", WS_CHILD | WS_VISIBLE, 100, 100, 75, 23, Form);
        ShowWindow(Form, SW_SHOW);
        Driver.Open(&error);
        const unsigned long id = X11WindowOf(Form);
        for (int i = 0; i < 500 && !Driver.Viewable(id); ++i) {
            ProcessPendingMessages();
            WaitForWork(10);
        }
        SetFocus(Control);
        ProcessPendingMessages();
        Ok = Driver.Viewable(id);
    }
    ~TProgram() { TPlatform::Shutdown(); }
    // The window system hands the backend its accumulated dirty region.
    static TRegion Dirty(const std::vector<TRect>& rects)
    {
        TRegion dirty;
        for (const TRect& r : rects)
            dirty.Union(TRegion(r));
        return dirty;
    }
    void Present(const TRegion& dirty) { TPlatform::Backend().Present(Form, *GetWindowSurface(Form), dirty); }
};

// A private server without MIT-SHM for the runs that compare the path without shared memory.
struct TNoShmServer {
    TXvfb Server;
    std::string Saved;
    bool Start()
    {
        Saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        if (!Server.Start({"-screen", "0", "1024x768x24", "-extension", "MIT-SHM"}))
            return false;
        setenv("DISPLAY", Server.Name().c_str(), 1);
        return true;
    }
    ~TNoShmServer()
    {
        setenv("DISPLAY", Saved.c_str(), 1);
        Server.Stop();
    }
};

const std::vector<TRect> Whole = {Rect(0, 0, W, H)};
const std::vector<TRect> One = {Bounds(300, 200, 75, 23)};

void RunPresent(benchmark::State& state, const std::vector<TRect>& rects)
{
    TProgram p;
    if (!p.Ok) {
        state.SkipWithError("no display");
        return;
    }
    const TRegion dirty = TProgram::Dirty(rects);
    for (auto _ : state)
        p.Present(dirty);
    state.SetLabel(X11PresentMethod());
}

void RunBare(benchmark::State& state, const std::vector<TRect>& rects, bool shm)
{
    TBare b;
    if (!b.Open(shm)) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state)
        b.Put(rects);
    state.SetLabel(b.UseShm ? "XShmPutImage" : "XPutImage");
}

void BM_PresentWhole(benchmark::State& s) { RunPresent(s, Whole); }
void BM_BareShmPutWhole(benchmark::State& s) { RunBare(s, Whole, true); }
void BM_PresentOneRect(benchmark::State& s) { RunPresent(s, One); }
void BM_BareShmPutOneRect(benchmark::State& s) { RunBare(s, One, true); }
void BM_PresentScattered(benchmark::State& s) { RunPresent(s, Scattered()); }
void BM_BareShmPutScatteredEach(benchmark::State& s) { RunBare(s, Scattered(), true); }
void BM_BareShmPutScatteredBox(benchmark::State& s)
{
    TRect box = Scattered()[0];
    for (const TRect& r : Scattered())
        UnionRect(box, box, r);
    RunBare(s, {box}, true);
}

void BM_PresentWholeNoShm(benchmark::State& s)
{
    TNoShmServer server;
    if (!server.Start()) {
        s.SkipWithError("no private server");
        return;
    }
    RunPresent(s, Whole);
}

void BM_BarePutWholeNoShm(benchmark::State& s)
{
    TNoShmServer server;
    if (!server.Start()) {
        s.SkipWithError("no private server");
        return;
    }
    RunBare(s, Whole, false);
}

// A key press to the presented repaint of one control.
void BM_KeyToPresentedRepaint(benchmark::State& state)
{
    TProgram p;
    if (!p.Ok) {
        state.SkipWithError("no display");
        return;
    }
    const int key = p.Driver.KeycodeOf(XK_a);
    for (auto _ : state) {
        const int before = Paints;
        // The press is made by another client (not the program's cost): it is on its way to the program
        // when the call returns.
        state.PauseTiming();
        p.Driver.KeyCode(key, true);
        state.ResumeTiming();
        while (Paints == before) {
            WaitForWork(100);
            ProcessPendingMessages();   // routes the key, paints and presents
        }
        state.PauseTiming();
        p.Driver.KeyCode(key, false);
        ProcessPendingMessages();
        WaitForWork(0);
        ProcessPendingMessages();
        state.ResumeTiming();
    }
}

// The peer: the control's paint into its window's buffer and a bare put of its rectangle.
void BM_PaintAndBarePutOfTheControl(benchmark::State& state)
{
    TProgram p;
    TBare b;
    if (!p.Ok || !b.Open(true)) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        InvalidateRect(p.Control, nullptr, FALSE);
        UpdateWindow(p.Control);
        b.Put({Bounds(100, 100, 75, 23)});
    }
}

// 10,000 motions queued by XTest, drained: the program's loop vs Xlib alone.
void BM_DrainTenThousandMotions(benchmark::State& state)
{
    TProgram p;
    if (!p.Ok) {
        state.SkipWithError("no display");
        return;
    }
    int moves = 0;
    PushWindowHook(p.Form, [&](TMessage& m, const TWindowHookNext& next) {
        moves += m.Msg == WM_MOUSEMOVE;
        next(m);
    });
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 10000; ++i)
            p.Driver.MoveTo(10 + i % 400, 10 + (i / 400) % 300, false);
        p.Driver.MoveTo(700, 400);   // the last one, synchronised: all of them are on their way
        moves = 0;
        state.ResumeTiming();
        // Until the last position arrived.
        TPoint last{};
        while (!(last.X == 700 && last.Y == 400)) {
            WaitForWork(100);
            ProcessPendingMessages();
            GetCursorPos(&last);
        }
    }
    state.counters["moves routed"] = double(moves);
}

void BM_BareDrainTenThousandMotions(benchmark::State& state)
{
    TBare b;
    TX11Driver driver;
    if (!b.Open(true) || !driver.Open()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 10000; ++i)
            driver.MoveTo(10 + i % 400, 10 + (i / 400) % 300, false);
        driver.MoveTo(700, 400);
        state.ResumeTiming();
        for (;;) {
            XEvent e;
            XNextEvent(b.D, &e);
            if (e.type == MotionNotify && e.xmotion.x_root == 700 && e.xmotion.y_root == 400)
                break;
        }
    }
}

// An idle loop without timers: how often it wakes in five seconds (the loop waits once and stays).
void BM_IdleWakeUps(benchmark::State& state)
{
    TProgram p;
    if (!p.Ok) {
        state.SkipWithError("no display");
        return;
    }
    ProcessPendingMessages();
    int wakeUps = 0;
    for (auto _ : state) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        wakeUps = -1;
        while (std::chrono::steady_clock::now() < end) {
            ++wakeUps;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            WaitForWork(int(std::max<int64_t>(left.count(), 1)));
            ProcessPendingMessages();
        }
    }
    state.counters["wake-ups"] = double(wakeUps);
}

}   // namespace

BENCHMARK(BM_PresentWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareShmPutWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWholeNoShm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePutWholeNoShm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentOneRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareShmPutOneRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScattered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareShmPutScatteredEach)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareShmPutScatteredBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyToPresentedRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintAndBarePutOfTheControl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrainTenThousandMotions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDrainTenThousandMotions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWakeUps)->Iterations(1)->Unit(benchmark::kSecond);
