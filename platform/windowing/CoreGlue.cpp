// The window system's use of core's clock and dispatcher.
#include "CoreGlue.h"

#include <atomic>
#include <climits>

#include "Clock.h"
#include "Threads.h"
#include "WinInternal.h"

namespace {

// Fires the loop's timers when a test advances the virtual clock: the clock steps to each due moment and
// the loop handles what is pending there.
class TLoopClockListener : public TVirtualClock::IListener {
public:
    int64_t NextDueUs() override { return NextTimerDueUs(); }
    void TimeReached(int64_t) override
    {
        if (OnUIThread())
            ProcessPendingMessages();
    }
};

TLoopClockListener Listener;
std::atomic<TVirtualClock*> Listened{nullptr};

TVirtualClock* InstalledVirtualClock()
{
    TVirtualClock* vc = dynamic_cast<TVirtualClock*>(&Clock());
    if (vc && Listened.load() != vc) {
        if (TVirtualClock* old = Listened.exchange(vc))
            old->RemoveListener(&Listener);
        vc->AddListener(&Listener);
    }
    return vc;
}

}   // namespace

int64_t NowUs() { return Clock().NowUs(); }

uint32_t NowMs() { return uint32_t(NowUs() / 1000); }

bool IsVirtualClock() { return InstalledVirtualClock() != nullptr; }

bool SetVirtualNowUs(int64_t us)
{
    TVirtualClock* vc = InstalledVirtualClock();
    if (!vc)
        return false;
    int64_t now = vc->NowUs();
    if (us > now)
        vc->AdvanceUs(us - now);
    return true;
}

void ForgetVirtualClock()
{
    if (TVirtualClock* old = Listened.exchange(nullptr))
        old->RemoveListener(&Listener);
}

void InvokeOnUIThread(const std::function<void()>& fn) { Dispatcher().Invoke(fn); }

void WakeUILoop() { Dispatcher().Wake(); }

int UILoopWakeFd() { return Dispatcher().WakeFd(); }

void DrainUILoopWake()
{
    // The dispatcher drains its descriptor when it processes its items; reading here keeps a wake-up for
    // posted window messages from leaving the descriptor readable.
    uint64_t v;
    int fd = UILoopWakeFd();
    if (fd >= 0)
        while (::read(fd, &v, sizeof v) == sizeof v) {
        }
}

int ProcessDispatcherItems() { return Dispatcher().ProcessPending(); }

void BindUIThread() { Dispatcher().SetMainThread(); }
