/*
 * Runs calls on the main thread for other threads, and runs worker threads that report their end
 * through that same route. Other threads append calls to a locked queue and signal a wake-up
 * object; the main thread takes them in order through ProcessPending, either directly or while it
 * sits in WaitFor. Invoke blocks its caller until the call has run or the dispatcher closes,
 * whereas Post returns at once. A TThread starts with a handshake between Start and Run, then
 * executes, sends its OnTerminate handler to the main thread, sets Finished and wakes the
 * dispatcher. A main thread waiting for a worker must therefore keep processing the queue, which
 * WaitAndJoin does.
 */
#include "Threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "Exceptions.h"
#include "SyncObjs.h"

namespace {

int CurrentTid()
{
    // Cached per thread, so the system call is made once in each thread.
    static thread_local const int tid = int(::gettid());
    return tid;
}

using TSteady = std::chrono::steady_clock;

// Milliseconds left until Deadline, or INFINITE when there is none.
uint32_t Remaining(bool Forever, TSteady::time_point Deadline)
{
    if (Forever)
        return INFINITE;
    // The cast drops fractions, so with 0.9 ms left the result is 0 and the wait counts as
    // expired.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TSteady::now()).count();
    return left <= 0 ? 0 : uint32_t(std::min<long long>(left, 0x7FFFFFFF));
}

// Rethrowing is the way to reach the text inside an exception_ptr; anything not derived from
// std::exception is reported without detail.
void DefaultExceptionHandler(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Exception in a queued call: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Exception in a queued call\n");
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TDispatcher

struct TDispatcher::TImpl {
    // Shared by the blocked Invoke caller and its queue item. Both fields are written under Lock,
    // Error before Done, so a caller that has seen Done can read Error.
    struct TInvokeState {
        bool Done = false;
        std::exception_ptr Error;
    };
    struct TItem {
        uint64_t Seq;
        TProc Fn;
        std::shared_ptr<TInvokeState> Wait; // set for Invoke
    };

    mutable std::mutex Lock;
    std::condition_variable Ran; // an item ran, or the dispatcher closed
    std::deque<TItem> Queue;
    uint64_t NextSeq = 0;
    bool Closed = false;
    TExceptionHandler Handler;
    // On Linux the initial thread's id equals the process id, so IsMainThread works before
    // SetMainThread is called.
    std::atomic<int> MainTid{int(::getpid())};
    TWakeFd WakeUp;

    // Copies the handler under the lock but calls it unlocked, so the handler may itself use the
    // dispatcher. If the handler throws, its exception goes to the default one instead of leaving
    // the queue loop.
    void HandleException(std::exception_ptr Error)
    {
        TExceptionHandler handler;
        {
            std::lock_guard<std::mutex> lock(Lock);
            handler = Handler;
        }
        try {
            if (handler)
                handler(Error);
            else
                DefaultExceptionHandler(Error);
        } catch (...) {
            DefaultExceptionHandler(std::current_exception());
        }
    }
};

TDispatcher::TDispatcher() : FImpl(std::make_unique<TImpl>()) {}

TDispatcher::~TDispatcher()
{
    Close();
}

void TDispatcher::SetMainThread()
{
    FImpl->MainTid = CurrentTid();
}

bool TDispatcher::IsMainThread() const
{
    return FImpl->MainTid == CurrentTid();
}

int TDispatcher::MainThreadID() const
{
    return FImpl->MainTid;
}

// On the main thread Fn runs at once, ahead of anything queued, because waiting there for its own
// queue would never end. Elsewhere the caller blocks, and an exception from Fn is rethrown to it.
void TDispatcher::Invoke(TProc Fn)
{
    if (IsMainThread()) {
        if (Closed())
            throw EThread::UIThreadEnded();
        Fn();
        return;
    }
    auto state = std::make_shared<TImpl::TInvokeState>();
    {
        std::lock_guard<std::mutex> lock(FImpl->Lock);
        if (FImpl->Closed)
            throw EThread::UIThreadEnded();
        FImpl->Queue.push_back({FImpl->NextSeq++, std::move(Fn), state});
    }
    FImpl->WakeUp.Signal();
    {
        std::unique_lock<std::mutex> lock(FImpl->Lock);
        // Ran is shared by all waiters, so each one checks its own Done flag after a wake-up.
        // Close sets Done too, with an error, so a dropped call does not leave its caller blocked.
        FImpl->Ran.wait(lock, [&] { return state->Done; });
    }
    if (state->Error)
        std::rethrow_exception(state->Error);
}

// After Close the call is dropped silently, unlike Invoke, which throws. An exception from Fn goes
// to the exception handler, since no caller is waiting for it.
void TDispatcher::Post(TProc Fn)
{
    {
        std::lock_guard<std::mutex> lock(FImpl->Lock);
        if (FImpl->Closed)
            return;
        FImpl->Queue.push_back({FImpl->NextSeq++, std::move(Fn), nullptr});
    }
    FImpl->WakeUp.Signal();
}

int TDispatcher::ProcessPending()
{
    if (!IsMainThread())
        return 0;
    uint64_t limit;
    {
        std::lock_guard<std::mutex> lock(FImpl->Lock);
        // Bounds this pass so that calls which queue further calls cannot keep it running forever.
        // With NextSeq at 5, items up to 4 run; one queued meanwhile gets 5 and stays for the next
        // pass.
        limit = FImpl->NextSeq;
    }
    int count = 0;
    for (;;) {
        TImpl::TItem item;
        {
            std::lock_guard<std::mutex> lock(FImpl->Lock);
            // Items a nested call already took are gone; items queued after the start wait.
            if (FImpl->Queue.empty() || FImpl->Queue.front().Seq >= limit)
                break;
            item = std::move(FImpl->Queue.front());
            FImpl->Queue.pop_front();
        }
        ++count;
        std::exception_ptr error;
        try {
            // Runs without the lock, so the call may queue more work or process the queue again
            // itself.
            item.Fn();
        } catch (...) {
            error = std::current_exception();
        }
        if (item.Wait) {
            // The caller alone keeps the result from here on, so its exception ends on its own thread.
            std::lock_guard<std::mutex> lock(FImpl->Lock);
            item.Wait->Error = std::move(error);
            item.Wait->Done = true;
            item.Wait.reset();
        } else if (error) {
            FImpl->HandleException(error);
        }
        FImpl->Ran.notify_all();
    }
    return count;
}

// Pred is tested at least once, even with a timeout of 0, and runs without the lock. On the main
// thread queued calls run before each test, so Pred may depend on their effects.
bool TDispatcher::WaitFor(const std::function<bool()>& Pred, uint32_t TimeoutMs)
{
    const bool forever = TimeoutMs == INFINITE;
    const TSteady::time_point deadline = TSteady::now() + std::chrono::milliseconds(forever ? 0 : TimeoutMs);
    if (IsMainThread()) {
        for (;;) {
            ProcessPending();
            if (Pred())
                return true;
            uint32_t left = Remaining(forever, deadline);
            if (left == 0)
                return false;
            // Pred can turn true without any signal, so a sleep lasts at most 10 ms: a 25 ms
            // timeout with no wake-up sleeps about 10, 10 and 5 ms.
            FImpl->WakeUp.Wait(std::min<uint32_t>(left, 10));
            FImpl->WakeUp.Drain();
        }
    }
    for (;;) {
        if (Pred())
            return true;
        uint32_t left = Remaining(forever, deadline);
        if (left == 0)
            return false;
        std::unique_lock<std::mutex> lock(FImpl->Lock);
        FImpl->Ran.wait_for(lock, std::chrono::milliseconds(std::min<uint32_t>(left, 10)));
    }
}

void TDispatcher::Close()
{
    // Destroying a queued call can run destructors that call the dispatcher again, which would
    // deadlock on the non-recursive Lock if it were still held.
    std::deque<TImpl::TItem> dropped;
    {
        std::lock_guard<std::mutex> lock(FImpl->Lock);
        FImpl->Closed = true;
        for (TImpl::TItem& item : FImpl->Queue)
            if (item.Wait) {
                item.Wait->Error = std::make_exception_ptr(EThread::UIThreadEnded());
                item.Wait->Done = true;
            }
        dropped.swap(FImpl->Queue);
    }
    FImpl->Ran.notify_all();
    FImpl->WakeUp.Signal();
    // The dropped calls are destroyed here, outside the lock.
}

bool TDispatcher::Closed() const
{
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    return FImpl->Closed;
}

int TDispatcher::WakeFd() const
{
    return FImpl->WakeUp.Fd();
}

void TDispatcher::Wake()
{
    FImpl->WakeUp.Signal();
}

void TDispatcher::SetExceptionHandler(TExceptionHandler Handler)
{
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    FImpl->Handler = std::move(Handler);
}

TDispatcher& Dispatcher()
{
    static TDispatcher dispatcher;
    return dispatcher;
}

// ---------------------------------------------------------------------------------------------------
// TThread

struct TThread::TImpl {
    std::thread Thread;
    std::mutex Lock;
    std::condition_variable Cv;
    bool Started = false;
    bool StartReturned = false;
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Finished{false};
    std::atomic<bool> FreeOnTerminate{false};
    std::atomic<int> Tid{0};
    std::atomic<int> Priority{tpNormal};
    std::atomic<int> ReturnValue{0};
    // FatalException reads this only after seeing Finished, so the atomic flag publishes it
    // without a lock.
    std::exception_ptr Fatal; // written by the thread before Finished
    TNotifyEvent OnTerminate;
    // Lets several threads wait for the same worker: the first one joins, and the others then find
    // Thread no longer joinable.
    std::mutex JoinLock;
};

TThread::TThread(bool CreateSuspended) : FImpl(std::make_unique<TImpl>())
{
    (void)CreateSuspended;
}

TThread::~TThread()
{
    // Not joinable means never started or already joined, for example by BeforeDestruction.
    if (!FImpl->Thread.joinable())
        return;
    if (FImpl->Tid == CurrentTid()) {
        // A thread cannot join itself, and destroying a std::thread that is still joinable ends
        // the program.
        FImpl->Thread.detach(); // a thread that frees itself
        return;
    }
    Terminate();
    WaitAndJoin();
}

// Ends the thread while the fields of a derived class, which Execute may use, still exist; in the
// base destructor they are already gone.
void TThread::BeforeDestruction()
{
    if (FImpl->Thread.joinable() && FImpl->Tid != CurrentTid()) {
        Terminate();
        WaitAndJoin();
    }
}

void TThread::Start()
{
    std::unique_lock<std::mutex> lock(FImpl->Lock);
    if (FImpl->Started)
        return;
    FImpl->Started = true;
    // Lock is held here, so Run cannot pass its handshake before Thread has been assigned. The
    // wait below releases the lock and lets Run publish its Tid.
    FImpl->Thread = std::thread([this] { Run(); });
    FImpl->Cv.wait(lock, [this] { return FImpl->Tid != 0; });
    // The thread goes on only after this; a thread that frees itself may be gone once the lock is released.
    FImpl->StartReturned = true;
    FImpl->Cv.notify_all();
}

void TThread::Resume()
{
    Start();
}

void TThread::Suspend()
{
    throw EThread::SuspendNotSupported();
}

// Only sets a flag: Execute has to check Terminated and return by itself. If set before the thread
// gets going, Execute is skipped, but OnTerminate is still called.
void TThread::Terminate()
{
    FImpl->Terminated = true;
}

bool TThread::Terminated() const
{
    return FImpl->Terminated;
}

void TThread::Run()
{
    {
        std::unique_lock<std::mutex> lock(FImpl->Lock);
        FImpl->Tid = CurrentTid();
        FImpl->Cv.notify_all();
        FImpl->Cv.wait(lock, [this] { return FImpl->StartReturned; });
    }
    ApplyPriority();
    try {
        if (!FImpl->Terminated)
            Execute();
    } catch (...) {
        FImpl->Fatal = std::current_exception();
    }
    try {
        DoTerminate();
    } catch (...) {
        // The UI thread has ended, or the handler failed: the thread still ends normally.
    }
    // Read once here; changing FreeOnTerminate after this point has no effect.
    const bool freeSelf = FImpl->FreeOnTerminate;
    FImpl->Finished = true;
    // The main thread may be asleep in WaitAndJoin; this makes it look at Finished without waiting
    // out its sleep.
    Dispatcher().Wake();
    if (freeSelf)
        delete this; // the destructor detaches; nothing of the object is touched afterwards
}

// Blocks until the main thread has run the handler. Once the dispatcher is closed Synchronize
// throws, and Run swallows that.
void TThread::DoTerminate()
{
    if (FImpl->OnTerminate.Assigned())
        Synchronize([this] { FImpl->OnTerminate(this); });
}

void TThread::WaitAndJoin()
{
    // A plain join on the main thread would deadlock, because the worker's OnTerminate or
    // Synchronize calls need this thread to process them.
    if (CurrentThreadIsMain())
        Dispatcher().WaitFor([this] { return FImpl->Finished.load(); }, INFINITE);
    std::lock_guard<std::mutex> lock(FImpl->JoinLock);
    if (FImpl->Thread.joinable())
        FImpl->Thread.join();
}

int TThread::WaitFor()
{
    // Such an object may delete itself at any moment, so neither the wait nor the read of
    // ReturnValue could rely on it.
    if (FImpl->FreeOnTerminate)
        throw EThread::CannotWaitForFreeOnTerminate();
    bool started;
    {
        std::lock_guard<std::mutex> lock(FImpl->Lock);
        started = FImpl->Started;
    }
    // A thread never started has nothing to wait for; a thread waiting for itself would never end.
    if (started && FImpl->Tid != CurrentTid())
        WaitAndJoin();
    return FImpl->ReturnValue;
}

bool TThread::Finished() const
{
    return FImpl->Finished;
}

int TThread::ThreadID() const
{
    return FImpl->Tid;
}

std::exception_ptr TThread::FatalException() const
{
    return FImpl->Finished ? FImpl->Fatal : nullptr;
}

int TThread::ReturnValue() const
{
    return FImpl->ReturnValue;
}

void TThread::SetReturnValue(int Value)
{
    FImpl->ReturnValue = Value;
}

bool TThread::FreeOnTerminate() const
{
    return FImpl->FreeOnTerminate;
}

void TThread::SetFreeOnTerminate(bool Value)
{
    FImpl->FreeOnTerminate = Value;
}

TThreadPriority TThread::Priority() const
{
    return TThreadPriority(FImpl->Priority.load());
}

void TThread::SetPriority(TThreadPriority Value)
{
    FImpl->Priority = Value;
    // Before the thread has a Tid the value is only stored, and Run applies it at the start.
    if (FImpl->Tid != 0 && !FImpl->Finished)
        ApplyPriority();
}

const TNotifyEvent& TThread::OnTerminate() const
{
    return FImpl->OnTerminate;
}

void TThread::SetOnTerminate(const TNotifyEvent& Value)
{
    FImpl->OnTerminate = Value;
}

// A lower nice value means a larger share of the processor. tpIdle also falls to 0 here, but
// ApplyPriority handles it earlier through SCHED_IDLE.
int TThread::PriorityNice(TThreadPriority Value)
{
    switch (Value) {
    case tpLowest:
        return 10;
    case tpLower:
        return 5;
    case tpHigher:
        return -5;
    case tpHighest:
        return -10;
    case tpTimeCritical:
        return -15;
    default:
        return 0;
    }
}

void TThread::ApplyPriority()
{
    const int tid = FImpl->Tid;
    if (!tid)
        return;
    const TThreadPriority p = Priority();
    // Both policies used here require a static priority of 0.
    sched_param param{};
    // Refusals (EPERM when raising without privileges) leave the thread as it was.
    if (p == tpIdle) {
        ::sched_setscheduler(tid, SCHED_IDLE, &param);
        return;
    }
    // A nice value does not change the policy, so a thread leaving tpIdle must first return to
    // SCHED_OTHER. On Linux setpriority with a thread id affects that thread alone.
    if (::sched_getscheduler(tid) == SCHED_IDLE)
        ::sched_setscheduler(tid, SCHED_OTHER, &param);
    ::setpriority(PRIO_PROCESS, id_t(tid), PriorityNice(p));
}

// The thread argument is ignored. Blocks as Invoke does, and exceptions from Method reach the
// caller.
void TThread::Synchronize(TThread*, const TThreadMethod& Method)
{
    Dispatcher().Invoke([Method] { Method(); });
}

void TThread::Synchronize(TThread*, std::function<void()> Fn)
{
    Dispatcher().Invoke(std::move(Fn));
}

void TThread::Queue(TThread*, const TThreadMethod& Method)
{
    // Method is captured by copy because Queue returns before the call runs.
    Dispatcher().Post([Method] { Method(); });
}

void TThread::Queue(TThread*, std::function<void()> Fn)
{
    Dispatcher().Post(std::move(Fn));
}

// True when at least one call ran; off the main thread nothing runs and the result is false.
bool TThread::CheckSynchronize()
{
    return Dispatcher().ProcessPending() > 0;
}

int TThread::MainThreadID()
{
    return Dispatcher().MainThreadID();
}

bool TThread::CurrentThreadIsMain()
{
    return Dispatcher().IsMainThread();
}
