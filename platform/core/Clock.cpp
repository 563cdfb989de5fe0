#include "Clock.h"

#include <algorithm>
#include <limits>
#include <time.h>

int64_t TRealClock::NowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t TVirtualClock::NowUs()
{
    if (FReadsSinceMove.fetch_add(1) + 1 > kSpinReads) {
        FReadsSinceMove = 1;
        return FNow += 1000;
    }
    return FNow;
}

void TVirtualClock::MoveTo(int64_t At)
{
    int64_t cur = FNow.load();
    while (At > cur && !FNow.compare_exchange_weak(cur, At)) {
    }
    FReadsSinceMove = 0;
}

void TVirtualClock::AdvanceUs(int64_t Us)
{
    const int64_t target = FNow.load() + std::max<int64_t>(Us, 0);
    std::vector<IListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(FListenersLock);
        listeners = FListeners;
    }
    // Step to every due moment up to the target, earliest first; a listener may schedule more on the way.
    // A listener that stays due at the moment just reached gets its next call at the target instead, so
    // a zero-interval timer cannot hold the loop here.
    int64_t reached = std::numeric_limits<int64_t>::min();
    for (;;) {
        int64_t due = std::numeric_limits<int64_t>::max();
        for (IListener* l : listeners)
            due = std::min(due, l->NextDueUs());
        if (due >= target)
            break;
        const int64_t at = std::max(due, FNow.load());
        if (at <= reached)
            break;
        MoveTo(at);
        reached = FNow.load();
        for (IListener* l : listeners)
            l->TimeReached(reached);
    }
    MoveTo(target);
    for (IListener* l : listeners)
        l->TimeReached(FNow.load());
}

void TVirtualClock::AddListener(IListener* Listener)
{
    std::lock_guard<std::mutex> lock(FListenersLock);
    if (std::find(FListeners.begin(), FListeners.end(), Listener) == FListeners.end())
        FListeners.push_back(Listener);
}

void TVirtualClock::RemoveListener(IListener* Listener)
{
    std::lock_guard<std::mutex> lock(FListenersLock);
    FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), Listener), FListeners.end());
}

namespace {

TRealClock& RealClock()
{
    static TRealClock clock;
    return clock;
}

std::atomic<IClock*>& Installed()
{
    static std::atomic<IClock*> clock{nullptr};
    return clock;
}

} // namespace

IClock& Clock()
{
    IClock* c = Installed().load();
    return c ? *c : RealClock();
}

void SetClock(IClock* C)
{
    Installed() = C;
}

uint32_t GetTickCount()
{
    return uint32_t(GetTickCount64());
}

uint64_t GetTickCount64()
{
    return uint64_t(Clock().NowUs() / 1000);
}
