// Waiting on the real clock in display tests: the UI loop is pumped until a condition holds (PumpUntil of
// the message loop), up to a deadline that only a hang reaches unless a test says otherwise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "Clock.h"
#include "HangDeadline.h"
#include "MessageLoop.h"

inline bool PumpUntil(const std::function<bool()>& done) { return PumpUntil(done, HangMs); }
