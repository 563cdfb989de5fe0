/*
 * Lets threads wait for one another, through a flag under a condition variable or through a
 * descriptor that poll can watch. A TEvent waiter sleeps until the flag is set, and an auto-reset
 * event takes the flag down as that waiter leaves. TWakeFd keeps its state in a kernel counter
 * that Signal raises, Wait polls and Drain reads back to zero.
 */
#include "SyncObjs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TEvent::TEvent(bool ManualReset, bool InitialState) : FManualReset(ManualReset), FSignaled(InitialState) {}

void TEvent::SetEvent()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Set under the lock, or a waiter between its test and its sleep would miss the
        // notification.
        FSignaled = true;
    }
    if (FManualReset)
        FCond.notify_all();
    else
        FCond.notify_one();
}

void TEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(FLock);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(uint32_t Timeout)
{
    std::unique_lock<std::mutex> lock(FLock);
    auto signaled = [this] { return FSignaled; };
    if (Timeout == INFINITE)
        FCond.wait(lock, signaled);
    else if (!FCond.wait_for(lock, std::chrono::milliseconds(Timeout), signaled))
        return wrTimeout;
    if (!FManualReset)
        FSignaled = false;
    return wrSignaled;
}

TWakeFd::TWakeFd() : FFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (FFd < 0) {
        // Without a descriptor no wait in the program can be woken: there is nothing sensible to go on with.
        std::perror("eventfd");
        std::abort();
    }
}

TWakeFd::~TWakeFd()
{
    ::close(FFd);
}

void TWakeFd::Signal()
{
    uint64_t one = 1;
    // EAGAIN means the counter is saturated, i.e. already signalled.
    while (::write(FFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool TWakeFd::Drain()
{
    uint64_t value = 0;
    ssize_t n;
    while ((n = ::read(FFd, &value, sizeof value)) < 0 && errno == EINTR) {
    }
    // With the counter at zero the non-blocking read fails, which gives false.
    return n == sizeof value && value != 0;
}

bool TWakeFd::Wait(uint32_t Timeout) const
{
    pollfd p{FFd, POLLIN, 0};
    // poll takes a negative time as endless, so larger values are capped.
    int ms = Timeout == INFINITE ? -1 : int(std::min<uint32_t>(Timeout, 0x7FFFFFFF));
    int r;
    while ((r = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
    }
    return r > 0 && (p.revents & POLLIN);
}
