// What the window system needs of core's dispatcher and clock, in one place. Internal to
// platform/windowing.
#pragma once

#include <cstdint>
#include <functional>

// The UI clock in microseconds, read without counting towards the virtual clock's spin guard (the loop
// reads the time for every message; only code that waits on the clock should move it).
int64_t NowUs();
uint32_t NowMs();
bool IsVirtualClock();
// Moves the virtual clock to `us` (never backwards); false on the real clock.
bool SetVirtualNowUs(int64_t us);

// Runs fn on the UI thread and waits for it (raises EThread once the UI thread has ended).
void InvokeOnUIThread(const std::function<void()>& fn);
// Wakes the loop from any thread (posts from other threads).
void WakeUILoop();
// The descriptor that becomes readable when the loop is woken; Drain after waking.
int UILoopWakeFd();
void DrainUILoopWake();
// Runs the dispatcher items queued so far; returns their number.
int ProcessDispatcherItems();
// Binds the dispatcher to the calling thread, which becomes the UI thread.
void BindUIThread();
