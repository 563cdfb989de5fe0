// Events, locks and the wake-up descriptor. All of them may be used from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

constexpr uint32_t INFINITE = 0xFFFFFFFF;

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A manual-reset event stays set until ResetEvent and releases every waiter; an auto-reset event
// releases one waiter and resets itself. Waits measure real time.
class TEvent {
public:
    explicit TEvent(bool ManualReset = true, bool InitialState = false);
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // Timeout in milliseconds, INFINITE for none; 0 tests without waiting.
    TWaitResult WaitFor(uint32_t Timeout = INFINITE);

private:
    std::mutex FLock;
    std::condition_variable FCond;
    const bool FManualReset;
    bool FSignaled;
};

// Manual reset, initially not set.
class TSimpleEvent : public TEvent {
public:
    TSimpleEvent() : TEvent(true, false) {}
};

// A recursive lock.
class TCriticalSection {
public:
    TCriticalSection() = default;
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Enter() { FLock.lock(); }
    void Leave() { FLock.unlock(); }
    void Acquire() { Enter(); }
    void Release() { Leave(); }
    bool TryEnter() { return FLock.try_lock(); }

private:
    std::recursive_mutex FLock;
};

// Holds a critical section for the lifetime of the guard.
class TLockGuard {
public:
    explicit TLockGuard(TCriticalSection& Section) : FSection(Section) { FSection.Enter(); }
    ~TLockGuard() { FSection.Leave(); }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

private:
    TCriticalSection& FSection;
};

// A non-blocking eventfd for poll-based waits: Signal makes Fd readable until Drain.
class TWakeFd {
public:
    TWakeFd();
    ~TWakeFd();
    TWakeFd(const TWakeFd&) = delete;
    TWakeFd& operator=(const TWakeFd&) = delete;

    void Signal();
    // Clears the signalled state; true when it was signalled.
    bool Drain();
    int Fd() const { return FFd; }
    // Waits until signalled or Timeout milliseconds pass (INFINITE for none), without draining; true when
    // signalled.
    bool Wait(uint32_t Timeout) const;

private:
    int FFd;
};
