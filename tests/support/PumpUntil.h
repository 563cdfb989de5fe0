// Waiting on the real clock in display tests: the UI loop is pumped until a condition holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "Clock.h"
#include "MessageLoop.h"

// Pumps the loop until `done` holds; false when it did not within the time-out.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const int64_t end = int64_t(GetTickCount64()) + timeoutMs;
    for (;;) {
        ProcessPendingMessages();
        if (done())
            return true;
        const int64_t left = end - int64_t(GetTickCount64());
        if (left <= 0)
            return false;
        WaitForWork(int(std::min<int64_t>(left, 50)));
    }
}
