// What the engine driver's commands share: event lines on standard output and log lines on standard error
// (one lock, so lines of different threads never mix), the time since start, quoting texts in event lines,
// priorities by name, the commands read from standard input and the end signals.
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

// SIGINT and SIGTERM end a run as its stop does, so that every output is ended (kept whole up to the stop,
// or removed) and no temporary of one is left behind: the handler only notes the signal, and the command's
// loop stops the conversions when it sees it (EndSignal). A second signal ends the process at once.
void CatchEndSignals();
// The end signal that arrived, or 0.
int EndSignal();
// Ends the process by the end signal that arrived, with its default action, so that whoever started it
// sees it ended by that signal; returns AExitCode when none arrived.
int ExitCodeOrEndSignal(int AExitCode);
