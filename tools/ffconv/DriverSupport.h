// What the engine driver's commands share: event lines on standard output and log lines on standard error
// (one lock, so lines of different threads never mix), the time since start, quoting texts in event lines,
// priorities by name and the commands read from standard input.
#pragma once

#include "Threads.h"

#include <cstdint>
#include <string>

// Raised on bad arguments; the commands turn it into their usage text and exit code.
class TUsageError {};

int64_t ElapsedMs();
void PrintLine(const std::string& ALine);
// "#<thread>.<level>: <message>" on standard error.
void PrintLogLine(uint32_t AThreadID, int ALevel, const std::string& AMessage);
// A text for a msg="..." field: quotes and backslashes escaped, line breaks as blanks.
std::string Escape(const std::string& AText);
// "idle" ... "timecritical"; anything else raises TUsageError.
TThreadPriority PriorityByName(const std::string& AName);
// Takes the next complete line of standard input without blocking (false when none is there yet); at the end
// of the input a last line without a line break still counts, and AEof is set.
bool ReadCommand(std::string& ALine, bool& AEof);
