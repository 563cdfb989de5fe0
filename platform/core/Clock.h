// The injectable clock that UI time reads: timers, double-click timing, hint delays, tick counts and
// fades. The program installs the real monotonic clock; tests install a virtual clock and advance it.
// Media time and worker pacing use real time, not this clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class IClock {
public:
    virtual ~IClock() = default;
    // Monotonic microseconds.
    virtual int64_t NowUs() = 0;
};

// CLOCK_MONOTONIC.
class TRealClock : public IClock {
public:
    int64_t NowUs() override;
};

// Time that moves only when a test advances it, and by the spin guard: after 100 reads in a row without
// an advance, the next read steps 1 ms, so code that spins on GetTickCount ends without real waiting.
class TVirtualClock : public IClock {
public:
    // Whoever fires timers (the message loop) listens to advances. Advance steps time to each due moment in
    // turn, so timers fire in due order with the clock showing their due time.
    class IListener {
    public:
        virtual ~IListener() = default;
        // The earliest moment something is due, INT64_MAX for nothing.
        virtual int64_t NextDueUs() = 0;
        // Time has reached NowUs (called on the thread that advances).
        virtual void TimeReached(int64_t NowUs) = 0;
    };

    explicit TVirtualClock(int64_t StartUs = 0) : FNow(StartUs) {}

    int64_t NowUs() override;
    void Advance(int64_t Ms) { AdvanceUs(Ms * 1000); }
    void AdvanceUs(int64_t Us);

    void AddListener(IListener* Listener);
    void RemoveListener(IListener* Listener);

private:
    static constexpr int kSpinReads = 100;
    // Moves time to At (never backwards) and clears the spin count.
    void MoveTo(int64_t At);

    std::atomic<int64_t> FNow;
    std::atomic<int> FReadsSinceMove{0};
    std::mutex FListenersLock;
    std::vector<IListener*> FListeners;
};

// The installed clock (the real clock until SetClock). SetClock(nullptr) restores the real clock; the
// caller keeps ownership and keeps the clock alive while installed.
IClock& Clock();
void SetClock(IClock* C);

// Milliseconds of the installed clock: wraps after 49.7 days, so compare with unsigned differences.
uint32_t GetTickCount();
uint64_t GetTickCount64();
