// Events, locks, the wake-up descriptor and the injectable clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <poll.h>
#include <thread>
#include <vector>

#include "Clock.h"
#include "SyncObjs.h"

namespace {

TEST(SyncObjs, ManualAndAutoResetEvents)
{
    TEvent manual(true, true);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled); // stays set
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);

    TEvent autoReset(false, false);
    EXPECT_EQ(autoReset.WaitFor(0), wrTimeout);
    autoReset.SetEvent();
    EXPECT_EQ(autoReset.WaitFor(0), wrSignaled);
    EXPECT_EQ(autoReset.WaitFor(0), wrTimeout); // released one waiter and reset

    TSimpleEvent simple;
    EXPECT_EQ(simple.WaitFor(0), wrTimeout);
}

TEST(SyncObjs, ManualEventReleasesEveryWaiterAutoEventOneEach)
{
    constexpr int kWaiters = 4;
    TSimpleEvent go;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            if (go.WaitFor() == wrSignaled)
                ++released;
        });
    go.SetEvent();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, kWaiters);

    // Each SetEvent of an auto-reset event lets exactly one waiter through.
    TEvent turn(false, false);
    std::atomic<int> passed{0};
    waiters.clear();
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            turn.WaitFor();
            ++passed;
        });
    for (int i = 0; i < kWaiters; ++i) {
        turn.SetEvent();
        while (passed < i + 1) // a signal nobody has taken yet would merge with the next one
            std::this_thread::yield();
        EXPECT_EQ(passed, i + 1);
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(passed, kWaiters);
}

TEST(SyncObjs, CriticalSectionIsRecursiveAndExclusive)
{
    TCriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter()); // same thread again
    bool otherGot = true;
    std::thread([&] { otherGot = cs.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);
    cs.Leave();
    cs.Release();
    std::thread([&] {
        otherGot = cs.TryEnter();
        if (otherGot)
            cs.Leave();
    }).join();
    EXPECT_TRUE(otherGot);
    {
        TLockGuard guard(cs);
        std::thread([&] { otherGot = cs.TryEnter(); }).join();
        EXPECT_FALSE(otherGot);
    }
}

TEST(SyncObjs, WakeFdSignalsUntilDrained)
{
    TWakeFd wake;
    EXPECT_FALSE(wake.Wait(0));
    EXPECT_FALSE(wake.Drain());
    wake.Signal();
    wake.Signal();
    pollfd p{wake.Fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 1);
    EXPECT_TRUE(wake.Wait(0));
    EXPECT_TRUE(wake.Drain());
    EXPECT_FALSE(wake.Drain());
    EXPECT_FALSE(wake.Wait(0));
    std::thread([&] { wake.Signal(); }).join();
    EXPECT_TRUE(wake.Wait(INFINITE));
}

// Installs a virtual clock for one test.
class VirtualClockTest : public ::testing::Test {
protected:
    void Install(TVirtualClock& C) { SetClock(&C); }
    void TearDown() override { SetClock(nullptr); }
};

TEST_F(VirtualClockTest, TickCountsWrapAndCompareUnsigned)
{
    TVirtualClock clock(((int64_t(1) << 32) - 5000) * 1000); // 5 s before the 32-bit wrap
    Install(clock);
    uint32_t start = GetTickCount();
    EXPECT_EQ(start, 0xFFFFFFFFu - 4999);
    clock.Advance(10000);
    uint32_t later = GetTickCount();
    EXPECT_LT(later, start);          // wrapped
    EXPECT_EQ(later - start, 10000u); // the unsigned difference is right
    EXPECT_EQ(GetTickCount64(), (uint64_t(1) << 32) + 5000);
}

TEST_F(VirtualClockTest, SpinGuardEndsBusyLoops)
{
    TVirtualClock clock(0);
    Install(clock);
    // Reads without an advance return the same time, up to the guard.
    int64_t first = clock.NowUs();
    for (int i = 0; i < 98; ++i)
        EXPECT_EQ(clock.NowUs(), first);
    EXPECT_EQ(clock.NowUs(), first); // the 100th read
    EXPECT_EQ(clock.NowUs(), first + 1000);
    // A fade loop spinning on GetTickCount for 50 ms finishes after a bounded number of reads.
    uint32_t start = GetTickCount();
    int reads = 0;
    while (GetTickCount() - start < 50)
        ASSERT_LT(++reads, 100000);
    EXPECT_GE(reads, 49 * 100);
    // An advance resets the count.
    clock.Advance(1);
    int64_t t = clock.NowUs();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(clock.NowUs(), t);
}

// A listener with a list of due times (in microseconds) that records when each fires.
struct TDueList : TVirtualClock::IListener {
    std::vector<int64_t> Due;
    std::vector<std::pair<int64_t, int64_t>> Fired; // (due, clock at firing)
    TVirtualClock* Clock = nullptr;
    int64_t NextDueUs() override
    {
        int64_t best = INT64_MAX;
        for (int64_t d : Due)
            best = std::min(best, d);
        return best;
    }
    void TimeReached(int64_t NowUs) override
    {
        for (size_t i = 0; i < Due.size();)
            if (Due[i] <= NowUs) {
                Fired.push_back({Due[i], Clock->NowUs()});
                Due.erase(Due.begin() + long(i));
            } else {
                ++i;
            }
    }
};

TEST_F(VirtualClockTest, AdvanceReachesDueMomentsInOrder)
{
    TVirtualClock clock(1000000);
    TDueList a, b;
    a.Clock = b.Clock = &clock;
    a.Due = {1030000, 1010000};
    b.Due = {1020000, 1100000};
    clock.AddListener(&a);
    clock.AddListener(&b);
    clock.AddListener(&a); // once only
    clock.Advance(50);
    using P = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(a.Fired, (P{{1010000, 1010000}, {1030000, 1030000}}));
    EXPECT_EQ(b.Fired, (P{{1020000, 1020000}}));
    EXPECT_EQ(clock.NowUs(), 1050000);
    clock.RemoveListener(&b);
    clock.Advance(100);
    EXPECT_EQ(b.Fired.size(), 1u);
    clock.RemoveListener(&a);
}

// A listener that stays due (a zero-interval timer) cannot hold Advance.
struct TAlwaysDue : TVirtualClock::IListener {
    int Calls = 0;
    int64_t NextDueUs() override { return 0; }
    void TimeReached(int64_t) override { ++Calls; }
};

TEST_F(VirtualClockTest, AlwaysDueListenerDoesNotHang)
{
    TVirtualClock clock(5000);
    TAlwaysDue l;
    clock.AddListener(&l);
    clock.Advance(10);
    EXPECT_EQ(clock.NowUs(), 15000);
    EXPECT_LE(l.Calls, 2);
    clock.RemoveListener(&l);
}

TEST(Clock, RealClockIsMonotonicAndInstalledByDefault)
{
    SetClock(nullptr);
    TRealClock real;
    int64_t a = real.NowUs();
    int64_t b = Clock().NowUs();
    EXPECT_LE(a, b);
    EXPECT_GT(a, 0);
    EXPECT_GE(GetTickCount64(), uint64_t(b / 1000));
}

} // namespace
