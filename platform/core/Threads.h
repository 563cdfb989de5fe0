// The dispatcher that hands work to the UI thread, and TThread.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "Method.h"
#include "Object.h"

// The queue of calls for the UI thread: FIFO across all threads, woken through one eventfd that the
// message loop polls. One instance serves the program (Dispatcher()); it is bound to the UI thread by
// SetMainThread() (until then the process's initial thread counts as the UI thread).
class TDispatcher {
public:
    using TProc = std::function<void()>;
    using TExceptionHandler = std::function<void(std::exception_ptr)>;

    TDispatcher();
    ~TDispatcher(); // closes
    TDispatcher(const TDispatcher&) = delete;
    TDispatcher& operator=(const TDispatcher&) = delete;

    // Binds the dispatcher to the calling thread.
    void SetMainThread();
    bool IsMainThread() const;
    // Kernel thread id of the UI thread.
    int MainThreadID() const;

    // From a worker: enqueue, wake the loop and block until Fn ran on the UI thread; an exception thrown
    // by Fn is raised again here. On the UI thread: runs Fn at once. After Close: raises EThread
    // "The UI thread has ended".
    void Invoke(TProc Fn);
    // Enqueue and wake the loop; never runs Fn at once. Dropped after Close.
    void Post(TProc Fn);
    // UI thread only (elsewhere it does nothing and returns 0): runs the items queued when it started, in
    // FIFO order, and returns their number. Re-entrant: a nested call takes the next items.
    int ProcessPending();
    // On the UI thread: pumps the queue until Pred() holds (true) or TimeoutMs pass (false), sleeping on
    // the wake-up descriptor at most 10 ms at a time; window messages are not dispatched. On a worker:
    // waits on a condition variable, re-checking Pred whenever the UI thread has run queued calls and at
    // least every 10 ms. TimeoutMs INFINITE waits without limit.
    bool WaitFor(const std::function<bool()>& Pred, uint32_t TimeoutMs);
    // End of the program: pending Invoke callers get EThread "The UI thread has ended", pending Posts are
    // dropped, and later calls behave the same.
    void Close();
    bool Closed() const;

    // The descriptor the message loop polls, and the wake-up for anything else queued from other threads.
    int WakeFd() const;
    void Wake();

    // Receives exceptions thrown by posted calls (the application installs its handler); null restores
    // the default, which writes one line to standard error. Later items still run.
    void SetExceptionHandler(TExceptionHandler Handler);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The program's dispatcher.
TDispatcher& Dispatcher();

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread on std::thread. A C++ base constructor cannot start a thread that runs the derived
// Execute, so every thread starts with Start(), also when created with CreateSuspended false.
class TThread : public TObject {
    DECLARE_CLASS(TThread, TObject)
public:
    explicit TThread(bool CreateSuspended = true);
    // A running thread that does not free itself is terminated and waited for first; a class whose
    // Execute uses its own members calls Terminate and WaitFor in its destructor (or is ended with Free,
    // which does so while the object is still whole).
    ~TThread() override;

    void Start();
    // Starts a thread that has not started yet; otherwise does nothing.
    void Resume();
    // Raises EThread "Thread suspension is not supported": pausing is cooperative.
    void Suspend();
    void Terminate();
    bool Terminated() const;
    // Joins and returns ReturnValue. On the UI thread it pumps the dispatcher while waiting, so a worker
    // blocked in Synchronize finishes. Raises EThread for a thread that frees itself.
    int WaitFor();
    bool Finished() const;
    // Kernel thread id (gettid), 0 before the start.
    int ThreadID() const;
    // An exception that escaped Execute (the thread then ended normally), or null.
    std::exception_ptr FatalException() const;
    int ReturnValue() const;

    bool FreeOnTerminate() const;
    void SetFreeOnTerminate(bool Value);
    TThreadPriority Priority() const;
    // Applied at the start, and at once on a running thread. Raising above normal needs privileges; a
    // refusal leaves the priority as it was.
    void SetPriority(TThreadPriority Value);
    // Runs on the UI thread through Synchronize after Execute returns.
    const TNotifyEvent& OnTerminate() const;
    void SetOnTerminate(const TNotifyEvent& Value);

    // Nice value and scheduling class a priority maps to (tpIdle: SCHED_IDLE with nice 0).
    static int PriorityNice(TThreadPriority Value);

    // Statics: Synchronize = Dispatcher().Invoke, Queue = Dispatcher().Post, CheckSynchronize =
    // ProcessPending() > 0.
    static void Synchronize(TThread* Thread, const TThreadMethod& Method);
    static void Synchronize(TThread* Thread, std::function<void()> Fn);
    static void Queue(TThread* Thread, const TThreadMethod& Method);
    static void Queue(TThread* Thread, std::function<void()> Fn);
    static bool CheckSynchronize();
    static int MainThreadID();
    static bool CurrentThreadIsMain();

protected:
    virtual void Execute() = 0;
    // Runs on the worker after Execute: hands OnTerminate to the UI thread through Synchronize.
    virtual void DoTerminate();
    void SetReturnValue(int Value);
    void Synchronize(const TThreadMethod& Method) { Synchronize(this, Method); }
    void Synchronize(std::function<void()> Fn) { Synchronize(this, std::move(Fn)); }
    void Queue(const TThreadMethod& Method) { Queue(this, Method); }
    void Queue(std::function<void()> Fn) { Queue(this, std::move(Fn)); }
    // Ends a thread that does not free itself before the object is torn down.
    void BeforeDestruction() override;

private:
    struct TImpl;
    void Run();
    void ApplyPriority();
    // Terminates nothing: waits for the end (pumping on the UI thread) and joins.
    void WaitAndJoin();

    std::unique_ptr<TImpl> FImpl;
};
