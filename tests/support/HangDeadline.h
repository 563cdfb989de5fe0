// The deadline of a test's wait for another thread, another process or the X server: only a hang reaches
// it, however loaded the machine (a sanitized program beside other work may take many seconds for what
// takes a blink on an idle one). A wait ends as soon as its condition holds, so only a failing test pays it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

constexpr int HangMs = 300000;

// Looks at a condition that another thread or process brings about, every millisecond, until it holds;
// false when the deadline came first.
inline bool PollUntil(const std::function<bool()>& Done, int TimeoutMs = HangMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
