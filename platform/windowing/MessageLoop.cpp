// The queue, the application message filters, the timers and the loop.
#include "WinInternal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Clock.h"
#include "CoreGlue.h"
#include "SysUtils.h"

namespace {

// Runs the window system's event loop. PumpStep takes one piece of work in a fixed order:
// dispatcher items, posted messages, raw input, paints, then timers. Posted messages and timers
// without an internal callback meet in FilterAndDispatch, which runs the filters, the key
// preprocessor, translation and dispatch; raw input goes to RouteRawEvent. RunMessageLoop,
// ProcessPendingMessages and HandleOneMessage repeat that step in different ways, and WaitForWork
// blocks in poll() when nothing is due. The state lives in WinState(): QueueLock guards Posted and
// RawInput, while Front, the filters and the timers are used here without a lock.
bool TakePosted(TMsg& m)
{
    TWinState& s = WinState();
    // Front holds the characters made by TranslateMessage. They go before Posted so that a key's
    // text arrives ahead of messages that were already queued.
    if (!s.Front.empty()) {
        m = s.Front.front();
        s.Front.pop_front();
        return true;
    }
    std::lock_guard<std::mutex> guard(s.QueueLock);
    while (!s.Posted.empty()) {
        m = s.Posted.front();
        s.Posted.pop_front();
        // A hand-posted WM_QUIT is dropped (termination is a flag), and so is a message whose window died.
        if (m.message == WM_QUIT)
            continue;
        if (m.hwnd && !s.Windows.Valid(m.hwnd))
            continue;
        return true;
    }
    return false;
}

// What the backend received (with `fromConnection` false only what it holds already, which costs no
// system call).
void ReadBackendEvents(bool fromConnection = true)
{
    TWinState& s = WinState();
    if (!s.Backend)
        return;
    // Collected in a local list first, so the backend is not called while QueueLock is held.
    std::vector<TRawEvent> events;
    if (fromConnection)
        s.Backend->ReadEvents(events);
    else
        s.Backend->ReadHeldEvents(events);
    if (events.empty())
        return;
    std::lock_guard<std::mutex> guard(s.QueueLock);
    for (auto& e : events)
        s.RawInput.push_back(std::move(e));
}

bool TakeRaw(TRawEvent& ev)
{
    TWinState& s = WinState();
    std::lock_guard<std::mutex> guard(s.QueueLock);
    if (s.RawInput.empty())
        return false;
    ev = std::move(s.RawInput.front());
    s.RawInput.pop_front();
    // Consecutive pointer motions with nothing between them are merged.
    if (ev.Kind == TRawKind::rkMotion)
        while (!s.RawInput.empty() && s.RawInput.front().Kind == TRawKind::rkMotion) {
            // Each newer motion overwrites the one before: of motion A, motion B, key, the caller
            // gets B and the key stays queued. Handlers therefore cannot count on seeing every
            // pointer position.
            ev = std::move(s.RawInput.front());
            s.RawInput.pop_front();
        }
    return true;
}

// One step of the loop in the fixed order; false when nothing was pending.
bool PumpStep(bool oncePerPass)
{
    WinState().LastStepWasTimer = false;
    if (ProcessDispatcherItems() > 0)
        return true;
    TMsg m;
    if (TakePosted(m)) {
        FilterAndDispatch(m);
        return true;
    }
    // Within one pass the connection was read when the pass began.
    ReadBackendEvents(!oncePerPass);
    TRawEvent ev;
    if (TakeRaw(ev)) {
        RouteRawEvent(ev);
        return true;
    }
    // Reached only when the dispatcher, the queue and the input gave nothing, so a steady flow of
    // messages holds back paints, and paints hold back timers.
    if (TakePaintWork(oncePerPass))
        return true;
    if (TakeTimerWork(oncePerPass)) {
        // Read by RunMessageLoop, which does not count timer steps as activity on the virtual
        // clock.
        WinState().LastStepWasTimer = true;
        return true;
    }
    return false;
}

bool AnythingPending()
{
    TWinState& s = WinState();
    {
        std::lock_guard<std::mutex> guard(s.QueueLock);
        if (!s.Posted.empty() || !s.RawInput.empty())
            return true;
    }
    if (!s.Front.empty())
        return true;
    int64_t due = NextTimerDueUs();
    return due != INT64_MAX && due <= NowUs();
}

void RunIdle()
{
    TWinState& s = WinState();
    PresentAll();
    if (s.IdleHandler)
        GuardedCall(s.IdleHandler);
}

}   // namespace

// ---- filters ----

TFilterToken AddMessageFilter(TMessageFilter filter)
{
    TWinState& s = WinState();
    if (!filter)
        return 0;
    auto e = std::make_shared<TFilterEntry>();
    e->Token = s.NextFilterToken++;
    e->Fn = std::move(filter);
    s.Filters.push_back(e);
    return e->Token;
}

// Marks the entry as well as erasing it: a FilterAndDispatch further up the stack may be walking
// its own copy of the list, and Removed is how it learns to skip this filter.
void RemoveMessageFilter(TFilterToken token)
{
    auto& filters = WinState().Filters;
    for (auto it = filters.begin(); it != filters.end(); ++it)
        if ((*it)->Token == token) {
            (*it)->Removed = true;
            filters.erase(it);
            return;
        }
}

void SetIdleHandler(std::function<void()> handler) { WinState().IdleHandler = std::move(handler); }
void SetKeyPreprocessor(std::function<bool(TMsg&)> handler) { WinState().KeyPreprocessor = std::move(handler); }
void SetMouseTrackHandler(std::function<void(HWND, TPoint)> handler) { WinState().MouseTrack = std::move(handler); }

void FilterAndDispatch(TMsg& msg)
{
    TWinState& s = WinState();
    bool handled = false;
    if (!s.Filters.empty()) {
        // A filter may add or remove filters while it runs, which would invalidate iterators into
        // s.Filters. The copy shares the entries, so removals show through Removed, and a filter
        // added now first sees the next message.
        std::vector<std::shared_ptr<TFilterEntry>> snapshot = s.Filters;
        // Newest filter first.
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            if ((*it)->Removed)
                continue;
            TFilterChain chain = fcContinue;
            try {
                chain = (*it)->Fn(msg, handled);
            } catch (...) {
                // A filter that throws counts as fcContinue, so the older filters still run;
                // whatever it had already written to msg or handled stays.
                ReportException();
            }
            if (handled || chain == fcStop)
                break;
        }
    }
    // WM_NULL is dropped only here, after the filters have seen it. The pending text goes too, or
    // it would be left over for a later key message.
    if (handled || msg.message == WM_NULL) {
        s.PendingText.clear();
        return;
    }
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && s.KeyPreprocessor) {
        bool consumed = false;
        s.CurrentMsg = msg;
        try {
            consumed = s.KeyPreprocessor(msg);
        } catch (...) {
            ReportException();
            // A key whose preprocessing failed is treated as consumed, so it is neither translated
            // nor dispatched half handled.
            consumed = true;
        }
        if (consumed) {
            s.PendingText.clear();
            return;
        }
    }
    // Translation runs before dispatch, so the characters are already in Front if the key handler
    // runs a nested loop.
    TranslateMessage(msg);
    DispatchMessage(msg);
}

BOOL TranslateMessage(const TMsg& msg)
{
    TWinState& s = WinState();
    if ((msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) || s.PendingText.empty()) {
        s.PendingText.clear();
        return FALSE;
    }
    // One character message per code point (invalid bytes become U+FFFD).
    const std::u32string text = Utf8Decode(s.PendingText);
    UINT charMsg = (msg.message == WM_SYSKEYDOWN || s.PendingSys) ? WM_SYSCHAR : WM_CHAR;
    size_t at = 0;
    for (char32_t cp : text) {
        TMsg c = msg;
        c.message = charMsg;
        c.wParam = WPARAM(cp);
        // Inserting at a rising index keeps the text in order ahead of what Front held: "ab"
        // before an older x gives a, b, x. Inserting at the start each time would give b, a, x.
        s.Front.insert(s.Front.begin() + std::ptrdiff_t(at++), c);
    }
    s.PendingText.clear();
    return TRUE;
}

LRESULT DispatchMessage(const TMsg& msg)
{
    TWinState& s = WinState();
    // Dispatch can nest when a handler pumps messages, so the outer message is put back
    // afterwards.
    TMsg saved = s.CurrentMsg;
    s.CurrentMsg = msg;
    LRESULT r = 0;
    // A timer with a callback calls it directly, with or without a window, and the result stays 0.
    if (msg.message == WM_TIMER && msg.lParam) {
        TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg.lParam);
        GuardedCall([&] { proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time); });
    } else if (msg.hwnd)
        r = SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    s.CurrentMsg = saved;
    return r;
}

BOOL PeekMessage(TMsg* out, HWND h, UINT first, UINT last, bool remove)
{
    TWinState& s = WinState();
    auto matches = [&](const TMsg& m) {
        if (h && m.hwnd != h)
            return false;
        if (first == 0 && last == 0)
            return true;
        return m.message >= first && m.message <= last;
    };
    for (auto it = s.Front.begin(); it != s.Front.end(); ++it)
        if (matches(*it)) {
            if (out)
                *out = *it;
            if (remove)
                s.Front.erase(it);
            return TRUE;
        }
    std::lock_guard<std::mutex> guard(s.QueueLock);
    // Messages that TakePosted would drop are passed over but left in the queue.
    for (auto it = s.Posted.begin(); it != s.Posted.end(); ++it)
        if (matches(*it) && it->message != WM_QUIT && (!it->hwnd || s.Windows.Valid(it->hwnd))) {
            if (out)
                *out = *it;
            if (remove)
                s.Posted.erase(it);
            return TRUE;
        }
    return FALSE;
}

// ---- timers ----

namespace {

void Unindex(TTimerRec& t) { WinState().DueIndex.erase({t.DueUs, t.Seq}); }

void Schedule(const std::shared_ptr<TTimerRec>& t, int64_t due)
{
    TWinState& s = WinState();
    // The index is keyed by due time and sequence number, so the old entry has to go before DueUs
    // changes; afterwards its key could no longer be built. Seq keeps timers due at the same
    // microsecond apart, the older one first.
    s.DueIndex.erase({t->DueUs, t->Seq});
    t->DueUs = due;
    s.DueIndex[{due, t->Seq}] = t;
}

}   // namespace

// Sets or restarts a timer. A window timer is identified by window and id, and setting it again
// replaces its interval and callback and counts from now. Without a window the id passed in is
// ignored and a fresh one is returned. Returns 0 when the window does not exist.
uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms, TIMERPROC proc)
{
    TWinState& s = WinState();
    if (h && !IsWindow(h))
        return 0;
    if (ms < 1)
        ms = 1;
    if (!h)
        id = s.NextThreadTimerId++;
    for (auto& t : s.Timers)
        if (t->Window == h && t->Id == id && !t->Dead && !t->Internal) {
            t->Interval = ms;
            t->Proc = proc;
            Schedule(t, NowUs() + int64_t(ms) * 1000);
            return id ? id : 1;
        }
    auto t = std::make_shared<TTimerRec>();
    t->Window = h;
    t->Id = id;
    t->Interval = ms;
    t->Proc = proc;
    t->Seq = s.NextTimerSeq++;
    t->DueUs = NowUs() + int64_t(ms) * 1000;
    s.DueIndex[{t->DueUs, t->Seq}] = t;
    s.Timers.push_back(t);
    return id ? id : 1;
}

BOOL KillTimer(HWND h, uintptr_t id)
{
    auto& timers = WinState().Timers;
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if ((*it)->Window == h && (*it)->Id == id && !(*it)->Dead && !(*it)->Internal) {
            (*it)->Dead = true;
            Unindex(**it);
            timers.erase(it);
            return TRUE;
        }
    return FALSE;
}

// Drops internal timers of the window as well, unlike KillTimer, which passes over them.
void KillWindowTimers(HWND h)
{
    auto& timers = WinState().Timers;
    for (auto& t : timers)
        if (t->Window == h) {
            t->Dead = true;
            Unindex(*t);
        }
    std::erase_if(timers, [h](const std::shared_ptr<TTimerRec>& t) { return t->Window == h; });
}

// Makes a new timer on each call and has no id to match; the returned pointer is the handle for
// KillInternalTimer.
std::shared_ptr<TTimerRec> SetInternalTimer(HWND h, UINT ms, std::function<void()> fn)
{
    TWinState& s = WinState();
    auto t = std::make_shared<TTimerRec>();
    t->Window = h;
    t->Interval = std::max<UINT>(ms, 1);
    t->Internal = std::move(fn);
    t->Seq = s.NextTimerSeq++;
    t->DueUs = NowUs() + int64_t(t->Interval) * 1000;
    s.DueIndex[{t->DueUs, t->Seq}] = t;
    s.Timers.push_back(t);
    return t;
}

void KillInternalTimer(const std::shared_ptr<TTimerRec>& t)
{
    // Dead makes a second kill harmless, also after KillWindowTimers has already removed the
    // timer.
    if (!t || t->Dead)
        return;
    t->Dead = true;
    Unindex(*t);
    std::erase(WinState().Timers, t);
}

UINT GetDoubleClickTime() { return 500; }

bool TClickPairing::Press(uintptr_t Target, UINT Button, uint32_t TimeMs, TPoint Pt)
{
    // Same target and button, less than 500 ms apart and less than 4 pixels away on each axis:
    // presses at 1000 and 1499 ms pair, 1000 and 1500 do not.
    if (FValid && FTarget == Target && FButton == Button && TimeMs - FTimeMs < GetDoubleClickTime() &&
        std::abs(Pt.X - FPt.X) < 4 && std::abs(Pt.Y - FPt.Y) < 4) {
        // Forgets the pair, so a third quick press starts a new one instead of counting as another
        // double click.
        FValid = false;
        return true;
    }
    FValid = true;
    FTarget = Target;
    FButton = Button;
    FTimeMs = TimeMs;
    FPt = Pt;
    return false;
}

// The index is sorted by due time, so the first timer that is not busy is the earliest. Busy ones
// are skipped because TakeTimerWork would not serve them, and waiting for them would end at once
// again and again.
int64_t NextTimerDueUs()
{
    for (auto& [key, t] : WinState().DueIndex)
        if (!t->Busy)
            return key.first;
    return INT64_MAX;
}

bool TakeTimerWork(bool oncePerPass)
{
    TWinState& s = WinState();
    if (s.Timers.empty())
        return false;
    int64_t now = NowUs();
    std::shared_ptr<TTimerRec> best;
    for (auto& [key, t] : s.DueIndex) {
        if (key.first > now)
            break;
        // Within one pass a timer is served once; otherwise a short timer with a slow handler
        // could keep ProcessPendingMessages from ending.
        if (t->Busy || (oncePerPass && t->ServedPass == s.PassSerial))
            continue;
        best = t;
        break;
    }
    if (!best)
        return false;
    // Rescheduled before the handler runs, so a SetTimer or KillTimer made there has the last
    // word. Counting from now drops missed ticks: a 100 ms timer due at 1000 ms but served at 1350
    // is next due at 1450, once.
    Schedule(best, now + int64_t(best->Interval) * 1000);
    best->ServedPass = s.PassSerial;
    if (best->Internal) {
        std::shared_ptr<TTimerRec> keep = best;
        GuardedCall(keep->Internal);
        return true;
    }
    // Keeps this timer from firing again inside a nested loop run by its own handler.
    best->Busy = true;
    TMsg m;
    m.hwnd = best->Window;
    m.message = WM_TIMER;
    m.wParam = best->Id;
    m.lParam = LPARAM(reinterpret_cast<intptr_t>(best->Proc));
    m.time = DWORD(now / 1000);
    m.pt = s.PointerPos;
    FilterAndDispatch(m);
    best->Busy = false;
    return true;
}

// ---- the loop ----

bool PumpOneMessage() { return PumpStep(false); }

void ProcessPendingMessages()
{
    TWinState& s = WinState();
    ++s.PassSerial;
    ReadBackendEvents(!s.ConnectionRead);
    s.ConnectionRead = false;
    while (PumpStep(true)) {
    }
    PresentAll();
}

void WaitForWork(int timeoutMs)
{
    TWinState& s = WinState();
    if (!s.Backend)
        return;
    if (!s.Backend->MayBlock() || IsVirtualClock()) {
        ReadBackendEvents();
        return;
    }
    if (AnythingPending())
        return;
    // Events that a round trip already pulled into the backend's own queue make no descriptor readable:
    // they are read now instead of waiting for more.
    if (s.Backend->Flush()) {
        ReadBackendEvents();
        return;
    }
    std::vector<pollfd> fds;
    for (int fd : s.Backend->Fds())
        fds.push_back(pollfd{fd, POLLIN, 0});
    int wake = UILoopWakeFd();
    if (wake >= 0)
        fds.push_back(pollfd{wake, POLLIN, 0});
    if (s.SignalFd >= 0)
        fds.push_back(pollfd{s.SignalFd, POLLIN, 0});
    int timeout = timeoutMs;
    int64_t due = NextTimerDueUs();
    if (due != INT64_MAX) {
        // Rounded up to whole milliseconds: 1200 microseconds left gives (1200 + 999) / 1000 = 2.
        // Rounding down would wake the loop before the timer is due and make it spin.
        int64_t waitMs = std::max<int64_t>(0, (due - NowUs() + 999) / 1000);
        if (timeout < 0 || waitMs < timeout)
            timeout = int(std::min<int64_t>(waitMs, INT_MAX));
    }
    ::poll(fds.data(), fds.size(), timeout);
    for (auto& p : fds) {
        if (p.revents && p.fd == s.SignalFd) {
            char buf[64];
            // Empties the pipe, or the next poll() would return at once. The descriptor must be
            // non-blocking, or the read after the last byte would hang.
            while (::read(s.SignalFd, buf, sizeof buf) > 0) {
            }
            TerminateLoop();
        }
        if (p.revents && p.fd == wake)
            DrainUILoopWake();
    }
    ReadBackendEvents();
    // The connection was just read: the next pass need not look again before it handles this.
    s.ConnectionRead = true;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    const int64_t end = int64_t(GetTickCount64()) + timeoutMs;
    for (;;) {
        ProcessPendingMessages();
        if (done())
            return true;
        const int64_t left = end - int64_t(GetTickCount64());
        if (left <= 0)
            return false;
        // With 30 ms left and a pollMs of 50 this waits at most 30, so the last round is not late
        // by a whole poll interval.
        WaitForWork(int(std::min<int64_t>(left, pollMs)));
    }
}

// On the virtual clock a loop with nothing to do moves time to the next due timer; false when there is
// none either (nothing can ever happen: the loop gives up instead of spinning).
static bool StepVirtualTime()
{
    int64_t due = NextTimerDueUs();
    if (due == INT64_MAX)
        return false;
    if (due > NowUs())
        SetVirtualNowUs(due);
    return true;
}

void HandleOneMessage()
{
    if (PumpStep(false))
        return;
    RunIdle();
    if (IsVirtualClock()) {
        // The idle handler may have queued work; that is handled at the present time before the
        // clock moves.
        if (!AnythingPending())
            StepVirtualTime();
    } else
        WaitForWork();
    PumpStep(false);
}

void RunMessageLoop(const std::function<bool()>& done)
{
    TWinState& s = WinState();
    // On the virtual clock an idle loop moves time to its timers, but not without end: a loop that only
    // ever finds timers (a caret, a clock) gives up after a minute of virtual time without other work.
    constexpr int64_t IdleBudgetUs = 60 * 1000 * 1000;
    int64_t idleSince = NowUs();
    while (!s.Terminated && !(done && done())) {
        if (PumpStep(false)) {
            // Timer steps leave idleSince alone. With only a 500 ms timer started at 0, the tick
            // at 60.5 s is the last one handled before the loop gives up.
            if (!s.LastStepWasTimer)
                idleSince = NowUs();
            continue;
        }
        RunIdle();
        // The idle handler may have ended the loop or met the condition, so both are checked again
        // before a wait that could last indefinitely.
        if (s.Terminated || (done && done()))
            break;
        if (IsVirtualClock() || !s.Backend->MayBlock()) {
            ReadBackendEvents();
            if (AnythingPending())
                continue;
            if (NowUs() - idleSince > IdleBudgetUs || !StepVirtualTime())
                return;   // nothing but timers, or nothing at all: nothing can end the loop
        } else
            WaitForWork();
    }
}

void TerminateLoop()
{
    // The flag is set before the wake-up, so a loop woken from poll() finds it.
    WinState().Terminated = true;
    WakeUILoop();
}

bool LoopTerminated() { return WinState().Terminated; }
void ResetLoopTermination() { WinState().Terminated = false; }

void AdvanceTime(uint32_t ms)
{
    if (!IsVirtualClock()) {
        ProcessPendingMessages();
        return;
    }
    const int64_t end = NowUs() + int64_t(ms) * 1000;
    ProcessPendingMessages();
    for (;;) {
        int64_t due = NextTimerDueUs();
        // A timer due exactly at the end still runs. From 0, AdvanceTime(250) with a 100 ms timer
        // serves it at 100 and 200, then stops because 300 is past the end. INT64_MAX, meaning no
        // timer, ends the loop here too.
        if (due > end)
            break;
        if (due > NowUs())
            SetVirtualNowUs(due);
        ProcessPendingMessages();
    }
    // A handler may itself have moved the clock past the end; time is not set back.
    if (end > NowUs())
        SetVirtualNowUs(end);
    ProcessPendingMessages();
}

void SetSignalFd(int fd) { WinState().SignalFd = fd; }

namespace {

int SignalPipeWrite = -1;

void OnTerminationSignal(int)
{
    // The handler can interrupt code that is about to read errno, so write() must not change it.
    // It does nothing beyond that write, since few calls are allowed in a signal handler;
    // WaitForWork does the rest.
    const int saved = errno;
    const char byte = 1;
    if (SignalPipeWrite >= 0) {
        [[maybe_unused]] ssize_t n = ::write(SignalPipeWrite, &byte, 1);
    }
    errno = saved;
}

}   // namespace

void InstallTerminationSignals()
{
    static int readEnd = -1;
    // The pipe and handlers are set up once; later calls only register the same read end again.
    if (readEnd < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            LogLine("cannot make the signal pipe");
            return;
        }
        readEnd = fds[0];
        // Set before the handlers are installed, so the first signal already finds the pipe.
        SignalPipeWrite = fds[1];
        struct sigaction sa {};
        sa.sa_handler = OnTerminationSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        // With SIGPIPE ignored, writing to a closed connection fails with EPIPE instead of ending
        // the process.
        sigaction(SIGPIPE, &ign, nullptr);
    }
    SetSignalFd(readEnd);
}
