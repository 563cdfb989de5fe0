// The message queue and the loop: posted messages, raw input, paints, timers and dispatcher items taken
// in a fixed order, the application message filters, and waiting in one poll() on the backend's
// descriptors, the dispatcher's wake-up descriptor and the next timer.
#pragma once

#include <cstdint>
#include <functional>

#include "Messages.h"

enum TFilterChain { fcContinue, fcStop };
// A filter sees each message taken from the queue before it is dispatched. Handled = true keeps it from
// being dispatched; fcStop ends the chain (older filters are not called) without preventing dispatch.
using TMessageFilter = std::function<TFilterChain(TMsg& Msg, bool& Handled)>;
using TFilterToken = uint64_t;

TFilterToken AddMessageFilter(TMessageFilter filter);
// Removing an unknown or already removed token is harmless.
void RemoveMessageFilter(TFilterToken token);

// Takes and handles one piece of work; false when nothing was pending. Never waits.
bool PumpOneMessage();
// Handles everything pending (each timer and each window's paint at most once per call), presents, and
// returns; never waits.
void ProcessPendingMessages();
// Handles one message, waiting for one when none is pending (headless on the virtual clock: never waits).
void HandleOneMessage();
// Runs the loop until `done` is true (checked after each message) or the loop is terminated.
void RunMessageLoop(const std::function<bool()>& done);
// Waits until something is pending or `timeoutMs` passed (-1: the next timer or nothing). With the
// headless backend on the virtual clock it returns at once.
void WaitForWork(int timeoutMs = -1);
// Handles what is pending, then waits for work, until `done` holds (checked after each round); false when
// it did not within `timeoutMs` of the tick count. A wait lasts at most `pollMs`, so a condition that
// changes outside the loop (the display seen through another connection) is looked at again that often.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 50);

// The termination flag: set by PostQuitMessage and Application.Terminate; no pumping consumes it.
void TerminateLoop();
bool LoopTerminated();
void ResetLoopTermination();

// Called by the loop when it finds nothing to do, before waiting (Application.OnIdle, hints, leave checks).
void SetIdleHandler(std::function<void()> handler);
// The control layer's key processing: returns true when it consumed the key message (4.6 steps 1-3).
void SetKeyPreprocessor(std::function<bool(TMsg&)> handler);
// Called after each dispatched mouse message and when the window under the pointer disappears, with the
// window under the pointer (0 = none) and the pointer in screen coordinates (enter/leave tracking).
void SetMouseTrackHandler(std::function<void(HWND, TPoint)> handler);

// Filters, key processing, translation and dispatch of one taken message (the loop's dispatch step).
void FilterAndDispatch(TMsg& msg);
BOOL TranslateMessage(const TMsg& msg);
LRESULT DispatchMessage(const TMsg& msg);
// Removes and returns the first posted message matching the range (0, 0 = any) for window h (0 = any).
BOOL PeekMessage(TMsg* msg, HWND h, UINT first, UINT last, bool remove);

// Moves the virtual clock by ms, stepping to each due timer in turn and handling messages there, then
// to the end time. Does nothing on the real clock but handle pending messages.
void AdvanceTime(uint32_t ms);
