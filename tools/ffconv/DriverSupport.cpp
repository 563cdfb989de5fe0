/*
 * Gives the driver's commands a clock, line output, a command reader and end-signal handling that
 * work from several threads. Output to both streams goes through one mutex, so lines stay whole.
 * The signal handler only stores the signal number, which the command loops poll through
 * EndSignal. CatchEndSignals has to run before a signal can be noted, and ReadCommand keeps its
 * buffer between calls, so it belongs to one thread.
 */
#include "DriverSupport.h"

#include "SysUtils.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

using TClock = std::chrono::steady_clock;
// Set during static initialisation, so times count from about the program's start.
const TClock::time_point StartTime = TClock::now();
std::mutex OutputLock;

// Written by the signal handler: a lock-free atomic is safe there.
std::atomic<int> EndSignalSeen{0};
static_assert(std::atomic<int>::is_always_lock_free);

void NoteEndSignal(int ASignal)
{
    // The second one ends the process now, should the stop not come to its end.
    if (EndSignalSeen.exchange(ASignal) != 0) {
        signal(ASignal, SIG_DFL);
        raise(ASignal);
    }
}

}  // namespace

int64_t ElapsedMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - StartTime).count();
}

void PrintLine(const std::string& ALine)
{
    std::lock_guard<std::mutex> lock(OutputLock);
    std::fputs(ALine.c_str(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line so a reader on a pipe sees events at once.
    std::fflush(stdout);
}

void PrintLogLine(uint32_t AThreadID, int ALevel, const std::string& AMessage)
{
    std::lock_guard<std::mutex> lock(OutputLock);
    std::fprintf(stderr, "#%u.%d: %s\n", AThreadID, ALevel, AMessage.c_str());
}

std::string Escape(const std::string& AText)
{
    std::string out;
    for (char c : AText) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out;
}

TThreadPriority PriorityByName(const std::string& AName)
{
    static const char* const names[] = {"idle", "lowest", "lower", "normal", "higher", "highest", "timecritical"};
    for (int i = 0; i < 7; ++i)
        if (AName == names[i])
            return TThreadPriority(i);
    throw TUsageError();
}

bool ReadCommand(std::string& ALine, bool& AEof)
{
    // Holds a partial line over to the next call.
    static std::string buffer;
    for (;;) {
        const size_t nl = buffer.find('\n');
        if (nl != std::string::npos) {
            ALine = Trim(buffer.substr(0, nl));
            buffer.erase(0, nl + 1);
            return true;
        }
        if (AEof) {
            if (buffer.empty())
                return false;
            ALine = Trim(buffer);
            buffer.clear();
            return true;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // A timeout of 0 makes this a check without waiting. POLLHUP passes too, so that read can
        // report the end of a closed pipe.
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
            return false;
        char c[256];
        const ssize_t n = read(STDIN_FILENO, c, sizeof(c));
        if (n <= 0)
            AEof = true;
        else
            buffer.append(c, size_t(n));
    }
}

void CatchEndSignals()
{
    struct sigaction sa {};
    sa.sa_handler = NoteEndSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted system calls such as read are restarted where the system allows it.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int EndSignal()
{
    return EndSignalSeen.load();
}

int ExitCodeOrEndSignal(int AExitCode)
{
    const int signo = EndSignalSeen.load();
    if (signo == 0)
        return AExitCode;
    std::fflush(nullptr);
    signal(signo, SIG_DFL);
    raise(signo);
    return AExitCode;
}
