// The deadline of a test's wait for another thread, another process or the X server: only a hang reaches
// it, however loaded the machine (a sanitized program beside other work may take many seconds for what
// takes a blink on an idle one). A wait ends as soon as its condition holds, so only a failing test pays it.
#pragma once

constexpr int HangMs = 300000;
