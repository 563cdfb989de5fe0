// The dispatcher under contention, its closing, and TThread.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Exceptions.h"
#include "HangDeadline.h"
#include "SyncObjs.h"
#include "Threads.h"

namespace {

// Waits below end as soon as their condition holds; the bound only turns a fault into a failure instead
// of a hang.
constexpr uint32_t kFailAfterMs = HangMs;

// A dispatcher of its own for each test, bound to the test's thread.
class DispatcherTest : public ::testing::Test {
protected:
    // The thread that runs the test becomes the UI thread, so queued items run only while the test
    // calls WaitFor or ProcessPending.
    void SetUp() override { D.SetMainThread(); }
    TDispatcher D;
};

// Four workers make 300 calls each, mixing blocking and queued ones, while the test thread pumps.
// Every call records its worker and number, so a lost, repeated or reordered call can be told from
// the list afterwards.
TEST_F(DispatcherTest, ContendedInvokeAndPostRunOnceInFifoOrderPerThread)
{
    constexpr int kThreads = 4;
    constexpr int kCalls = 300;
    std::vector<std::pair<int, int>> ran; // touched on the UI thread only
    std::atomic<int> workersDone{0};
    std::atomic<int> wrongThread{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // t and i are captured by value because a posted call may run after the loop has
                // moved on.
                auto call = [&, t, i] {
                    if (!D.IsMainThread())
                        ++wrongThread;
                    ran.push_back({t, i});
                };
                // A third of the calls block, at different steps per worker: worker 0 invokes at
                // 0, 3, 6 and worker 1 at 2, 5, 8.
                if ((i + t) % 3 == 0)
                    D.Invoke(call);
                else
                    D.Post(call);
            }
            ++workersDone;
        });
    // Both conditions are needed: all workers can be done while their last posts are still queued.
    EXPECT_TRUE(D.WaitFor([&] { return workersDone == kThreads && ran.size() == size_t(kThreads * kCalls); },
                          kFailAfterMs));
    // Joining first would deadlock, since a worker inside Invoke waits for this thread to pump.
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(D.ProcessPending(), 0);
    EXPECT_EQ(wrongThread, 0);
    ASSERT_EQ(ran.size(), size_t(kThreads * kCalls));
    // Holds the number expected next from each worker. Calls of different workers may interleave
    // freely; those of one worker must come as 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : ran) {
        EXPECT_EQ(i, next[size_t(t)]) << "thread " << t;
        next[size_t(t)] = i + 1;
    }
}

TEST_F(DispatcherTest, InvokeReraisesInTheCallerAndPostReportsToTheHandler)
{
    std::string workerSaw;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            // Thrown on the UI thread while the worker waits; the worker must be able to catch it
            // by its own type.
            D.Invoke([] { throw EConvertError::InvalidInteger("x"); });
        } catch (const EConvertError& e) {
            workerSaw = e.Message();
        }
        done = true;
    });
    EXPECT_TRUE(D.WaitFor([&] { return done.load(); }, kFailAfterMs));
    worker.join();
    EXPECT_EQ(workerSaw, "'x' is not a valid integer value");

    std::vector<std::string> handled;
    // Nobody waits for a posted call, so its exception arrives here as an exception_ptr and has to
    // be rethrown to be read.
    D.SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception& ex) {
            handled.push_back(ex.Message());
        }
    });
    int after = 0;
    D.Post([] { throw EReadError(); });
    D.Post([&] { ++after; });
    // The item that threw counts as run and does not keep the next one from running.
    EXPECT_EQ(D.ProcessPending(), 2);
    EXPECT_EQ(handled, std::vector<std::string>{"Stream read error"});
    EXPECT_EQ(after, 1);
}

TEST_F(DispatcherTest, UiThreadInvokeRunsAtOncePostWaitsForPumping)
{
    std::vector<int> order;
    D.Post([&] { order.push_back(1); });
    // Overtakes the earlier post, because waiting for the queue here would block the very thread
    // that empties it.
    D.Invoke([&] { order.push_back(2); });
    EXPECT_EQ(order, std::vector<int>{2});
    EXPECT_EQ(D.ProcessPending(), 1);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    // With a timeout of 0 a condition that does not hold gives false without waiting.
    EXPECT_FALSE(D.WaitFor([] { return false; }, 0));
}

TEST_F(DispatcherTest, ProcessPendingTakesOnlyWhatWasQueuedAndIsReentrant)
{
    std::vector<std::string> ran;
    // An item queued while the queue runs waits for the next call.
    D.Post([&] {
        ran.push_back("a");
        D.Post([&] { ran.push_back("late"); });
    });
    EXPECT_EQ(D.ProcessPending(), 1);
    EXPECT_EQ(ran, std::vector<std::string>{"a"});
    EXPECT_EQ(D.ProcessPending(), 1);
    ran.clear();

    // A nested call takes the next items; each item runs once.
    int nested = -1;
    D.Post([&] {
        ran.push_back("outer");
        D.Post([&] { ran.push_back("posted-inside"); });
        nested = D.ProcessPending();
    });
    D.Post([&] { ran.push_back("b"); });
    D.Post([&] { ran.push_back("c"); });
    // Three items are queued on entry. "outer" runs first, posts a fourth and pumps, so the nested
    // call takes "b", "c" and "posted-inside" and returns 3. The outer call finds its remaining
    // items gone and counts only its own one.
    EXPECT_EQ(D.ProcessPending(), 1);
    EXPECT_EQ(nested, 3);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "b", "c", "posted-inside"}));
    EXPECT_EQ(D.ProcessPending(), 0);

    // Off the UI thread it does nothing.
    D.Post([] {});
    int fromWorker = -1;
    std::thread([&] { fromWorker = D.ProcessPending(); }).join();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(D.ProcessPending(), 1);
}

TEST_F(DispatcherTest, WorkerWaitForSeesStateSetByTheUiThread)
{
    std::atomic<bool> flag{false};
    std::atomic<bool> workerResult{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The flag is set on the UI thread, inside the test thread's WaitFor below, so both
        // threads are in WaitFor on the same dispatcher at once.
        D.Post([&] { flag = true; });
        workerResult = D.WaitFor([&] { return flag.load(); }, kFailAfterMs);
        done = true;
    });
    EXPECT_TRUE(D.WaitFor([&] { return done.load(); }, kFailAfterMs));
    worker.join();
    EXPECT_TRUE(workerResult);
}

TEST_F(DispatcherTest, CloseEndsBlockedInvokesAndDropsPosts)
{
    TSimpleEvent aboutToInvoke;
    std::string workerSaw;
    std::atomic<bool> ranOnUi{false};
    std::thread worker([&] {
        aboutToInvoke.SetEvent();
        try {
            D.Invoke([&] { ranOnUi = true; });
        } catch (const EThread& e) {
            workerSaw = e.Message();
        }
    });
    // Ensures the worker is running and about to call Invoke before the dispatcher closes.
    aboutToInvoke.WaitFor();
    bool posted = false;
    D.Post([&] { posted = true; });
    // Whether the worker's call is already queued or comes after, it ends the same way.
    D.Close();
    worker.join();
    EXPECT_EQ(workerSaw, "The UI thread has ended");
    // This thread has not pumped since the worker started, so the call could only have run if
    // Close ran it instead of dropping it.
    EXPECT_FALSE(ranOnUi);
    EXPECT_EQ(D.ProcessPending(), 0);
    EXPECT_FALSE(posted);
    EXPECT_TRUE(D.Closed());

    D.Post([&] { posted = true; });
    EXPECT_EQ(D.ProcessPending(), 0);
    // On the bound thread Invoke otherwise runs at once; after Close it raises there too, while a
    // post is dropped silently.
    EXPECT_THROW(D.Invoke([] {}), EThread);
    std::thread([&] { EXPECT_THROW(D.Invoke([] {}), EThread); }).join();
}

TEST_F(DispatcherTest, WakeFdIsSignalledByWorkerPosts)
{
    std::thread([&] { D.Post([] {}); }).join();
    // The worker has been joined, so its signal is already there and a poll without waiting is
    // enough.
    pollfd p{D.WakeFd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 1);
    EXPECT_EQ(D.ProcessPending(), 1);
}

// ---------------------------------------------------------------------------------------------------
// TThread, on the program's dispatcher bound to the test thread.

class ThreadTest : public ::testing::Test {
protected:
    // These tests share one dispatcher, unlike those above with a member of their own, so it is
    // bound again before each test.
    void SetUp() override { Dispatcher().SetMainThread(); }
};

// Target for OnTerminate that notes the sender, the thread and the number of calls. Its fields are
// plain because the event is expected on the UI thread, the thread that reads them; OnUiThread
// checks that expectation.
class TRecorder : public TObject {
public:
    void Terminated(TObject* Sender)
    {
        Sender_ = Sender;
        OnUiThread = TThread::CurrentThreadIsMain();
        ++Calls;
    }
    TObject* Sender_ = nullptr;
    bool OnUiThread = false;
    int Calls = 0;
};

// Runs a function supplied by the test as the thread's work. Body is read on the new thread
// without a lock, so it must be set before Start and must not change afterwards. The using
// declarations make SetReturnValue and Synchronize callable from the lambdas.
class TWorker : public TThread {
public:
    using TThread::TThread;
    std::function<void(TWorker&)> Body;
    // Lets a test see the deletion without touching the object. The counter must outlive the
    // worker.
    std::atomic<int>* DestroyedFlag = nullptr;
    ~TWorker() override
    {
        if (DestroyedFlag)
            ++*DestroyedFlag;
    }
    using TThread::SetReturnValue;
    using TThread::Synchronize;

protected:
    void Execute() override
    {
        // Calling an empty std::function throws, so a worker without a Body simply ends.
        if (Body)
            Body(*this);
    }
};

TEST_F(ThreadTest, RunsSynchronizesAndReportsOnTheUiThread)
{
    TRecorder rec;
    std::vector<std::string> uiLog;
    TWorker t(true);
    int workerTid = 0;
    t.Body = [&](TWorker& self) {
        workerTid = gettid();
        // Each call waits until the UI thread has run it, so the log fills in order and needs no
        // lock.
        for (int i = 0; i < 20; ++i)
            self.Synchronize([&, i] { uiLog.push_back(std::to_string(i)); });
        // Returns without waiting, so the entry may still be pending when Body ends; uiLog lives
        // on in the test until WaitFor has run it.
        TThread::Queue(&self, [&] { uiLog.push_back("queued"); });
        self.SetReturnValue(42);
    };
    t.SetOnTerminate(TNotifyEvent(&rec, &TRecorder::Terminated));
    EXPECT_EQ(t.ThreadID(), 0);
    t.Start();
    EXPECT_NE(t.ThreadID(), 0);
    EXPECT_EQ(t.WaitFor(), 42); // pumps: the Synchronize calls and OnTerminate run here
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(t.ThreadID(), workerTid);
    EXPECT_NE(workerTid, TThread::MainThreadID());
    // Twenty synchronized entries and the queued one.
    EXPECT_EQ(uiLog.size(), 21u);
    EXPECT_EQ(uiLog.front(), "0");
    EXPECT_EQ(uiLog.back(), "queued"); // FIFO: queued before OnTerminate's Synchronize
    EXPECT_EQ(rec.Calls, 1);
    EXPECT_TRUE(rec.OnUiThread);
    EXPECT_EQ(rec.Sender_, &t);
    EXPECT_EQ(t.FatalException(), nullptr);
    EXPECT_EQ(t.WaitFor(), 42); // again: already joined
}

TEST_F(ThreadTest, EscapedExceptionIsKeptAndTheThreadEndsNormally)
{
    TWorker t(false);
    t.Body = [](TWorker&) { throw EFOpenError::CannotOpen("/x", "No such file or directory"); };
    t.Start();
    t.WaitFor();
    // Stops the test on null, since rethrowing a null exception_ptr is undefined behaviour.
    ASSERT_NE(t.FatalException(), nullptr);
    try {
        std::rethrow_exception(t.FatalException());
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"/x\". No such file or directory");
    }
    EXPECT_THROW(t.Suspend(), EThread);
}

TEST_F(ThreadTest, FreeOnTerminateDeletesItselfAndRefusesWaitFor)
{
    std::atomic<int> destroyed{0};
    TRecorder rec;
    TSimpleEvent release;
    auto* t = new TWorker(true);
    t->DestroyedFlag = &destroyed;
    t->SetFreeOnTerminate(true);
    t->SetOnTerminate(TNotifyEvent(&rec, &TRecorder::Terminated));
    // Holds the worker until WaitFor has been tried; otherwise it could delete itself first and
    // leave t dangling.
    t->Body = [&](TWorker&) { release.WaitFor(); };
    t->Start();
    try {
        t->WaitFor();
        FAIL() << "WaitFor on a thread that frees itself";
    } catch (const EThread& e) {
        EXPECT_EQ(e.Message(), "Cannot wait for a thread that frees itself");
    }
    // From here on the object may vanish at any moment, so the checks below use destroyed and rec
    // and no longer touch t.
    release.SetEvent();
    // OnTerminate needs the UI thread; the object is gone once the flag is set.
    EXPECT_TRUE(Dispatcher().WaitFor([&] { return destroyed == 1; }, kFailAfterMs));
    EXPECT_EQ(rec.Calls, 1);
    EXPECT_TRUE(rec.OnUiThread);
}

TEST_F(ThreadTest, FreeEndsARunningThreadAfterTerminate)
{
    std::atomic<int> destroyed{0};
    std::atomic<bool> started{false};
    auto* t = new TWorker(true);
    t->DestroyedFlag = &destroyed;
    t->Body = [&](TWorker& self) {
        started = true;
        while (!self.Terminated())
            self.Synchronize([] {}); // keeps needing the UI thread until told to stop
    };
    t->Start();
    EXPECT_TRUE(Dispatcher().WaitFor([&] { return started.load(); }, kFailAfterMs));
    // Nothing else here asks the worker to stop, so Free has to make Terminated true. It runs on
    // the thread the worker's Synchronize depends on, so it must not leave such a call blocked
    // while it waits. The count is checked right after, so the object must be gone when Free
    // returns.
    t->Free();
    EXPECT_EQ(destroyed, 1);

    // A thread that never started is freed without waiting.
    auto* idle = new TWorker(true);
    EXPECT_EQ(idle->WaitFor(), 0);
    idle->Free();
}

TEST_F(ThreadTest, PriorityMapsToNiceValuesAndSchedIdle)
{
    // On Linux a new thread inherits this value, which makes it the one seen when a change was
    // refused.
    const int baseNice = getpriority(PRIO_PROCESS, 0);
    struct Case {
        TThreadPriority priority;
        int nice;
    } cases[] = {{tpIdle, 0},      {tpLowest, 10},   {tpLower, 5},          {tpNormal, 0},
                 {tpHigher, -5},   {tpHighest, -10}, {tpTimeCritical, -15}};
    for (const Case& c : cases) {
        EXPECT_EQ(TThread::PriorityNice(c.priority), c.nice);
        TWorker t(true);
        // Neither number is a possible result, so a body that never ran fails the checks.
        int seenNice = 999, seenPolicy = -1;
        t.Body = [&](TWorker&) {
            errno = 0;
            // On Linux, 0 means the calling thread here, so the worker reads its own value and not
            // that of the test thread.
            seenNice = getpriority(PRIO_PROCESS, 0);
            seenPolicy = sched_getscheduler(0);
        };
        t.SetPriority(c.priority);
        EXPECT_EQ(t.Priority(), c.priority);
        t.Start();
        t.WaitFor();
        // tpIdle is expressed through the scheduling policy and its table entry is 0, so only the
        // policy is checked.
        if (c.priority == tpIdle) {
            EXPECT_EQ(seenPolicy, SCHED_IDLE);
        } else {
            EXPECT_EQ(seenPolicy, SCHED_OTHER);
            // Raising needs privileges; without them the thread keeps the starting value.
            if (c.nice >= baseNice || seenNice != baseNice) {
                // Left out only when a raise had no effect: with baseNice 0, tpHigher wants -5 and
                // a thread without privileges still shows 0. Any other value seen must match the
                // table.
                EXPECT_EQ(seenNice, c.nice) << "priority " << c.priority;
            }
        }
    }
}

TEST_F(ThreadTest, StaticsReachTheProgramDispatcher)
{
    EXPECT_TRUE(TThread::CurrentThreadIsMain());
    EXPECT_EQ(TThread::MainThreadID(), gettid());
    bool inWorker = true;
    std::thread([&] { inWorker = TThread::CurrentThreadIsMain(); }).join();
    EXPECT_FALSE(inWorker);
    // False means nothing was waiting to run; after the Queue call below the same function returns
    // true once.
    EXPECT_FALSE(TThread::CheckSynchronize());
    int ran = 0;
    TThread::Queue(nullptr, TThreadMethod::FromCallable([&] { ++ran; }));
    // Runs before the callable queued above, so ran is 1 here and reaches 2 only through
    // CheckSynchronize.
    TThread::Synchronize(nullptr, [&] { ++ran; }); // on the UI thread: at once
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(TThread::CheckSynchronize());
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(TThread::CheckSynchronize());
}

} // namespace
