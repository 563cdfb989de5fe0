// Starting and ending private Xvfb servers for display tests.
#include "TestDisplay.h"

#include "HangDeadline.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// Waits up to `ms` for the child to end; true when it was reaped.
bool ReapWithin(pid_t pid, int ms)
{
    // Time is counted in sleeps, not read from a clock: an ms of 2000 allows 200 sleeps of 10 ms,
    // and an ms of 0 still looks once.
    for (int waited = 0;; waited += 10) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so it counts as ended too.
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (waited >= ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}   // namespace

bool TXvfb::Start(const std::vector<std::string>& args, std::string* error)
{
    // FPid holds one server, so a running one is ended before its pid is overwritten.
    Stop();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
    if (args.empty())
        argv.insert(argv.end(), {"-screen", "0", "1024x768x24"});
    else
        argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    // execvp needs the closing null; the pointers lead into argv's strings, so argv must stay
    // unchanged from here on.
    cargv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        if (error)
            *error = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The server ends with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect sends no signal, and the changed parent pid
        // shows it.
        if (::getppid() != parent)
            ::_exit(127);
        // dup2 of a descriptor onto itself would leave close-on-exec set, and the server would
        // lose its pipe.
        if (fds[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(fds[1], 3);   // the copy does not close on exec
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp("Xvfb", cargv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // Set before the wait, because Kill below works on FPid.
    FPid = pid;
    // The server writes its display number when it is ready (a loaded machine may take many seconds); the
    // pipe ends at once when it exits instead.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HangMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the time left is worked out
        // afresh.
        if (::poll(&p, 1, int(left.count())) <= 0)
            continue;
        char c;
        ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number.push_back(c);
    }
    ::close(fds[0]);
    if (number.empty()) {
        int status = 0;
        // A child reaped here must not be signalled afterwards, since its pid may be reused; Kill
        // is for one still running.
        bool ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            Kill();
        FPid = -1;
        if (error) {
            // 127 is what the forked child itself exits with when execvp fails.
            if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 127)
                *error = "Xvfb is not installed (the display tests need it: scripts/install-deps.sh)";
            else if (ended)
                *error = "Xvfb did not start: it ended with status " + std::to_string(status);
            else
                *error = "Xvfb did not start: no display number within the hang deadline";
        }
        return false;
    }
    FName = ":" + number;
    return true;
}

void TXvfb::Stop()
{
    // A pid of 0 or -1 would make kill signal a whole group of processes.
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGTERM);
    if (!ReapWithin(FPid, 2000)) {
        ::kill(FPid, SIGKILL);
        ReapWithin(FPid, 2000);
    }
    // Makes a second Stop, such as the destructor's, do nothing.
    FPid = -1;
}

void TXvfb::Kill()
{
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGKILL);
    ReapWithin(FPid, 2000);
    FPid = -1;
}

namespace {
std::unique_ptr<TXvfb>& ProcessDisplay()
{
    // Destroyed at normal exit, which stops the server through the destructor.
    static std::unique_ptr<TXvfb> display;
    return display;
}
}   // namespace

bool StartTestDisplay(std::string* error, const std::vector<std::string>& args)
{
    auto& d = ProcessDisplay();
    // While a server is held, args are ignored: a later call gets the first one's screen.
    if (d && d->Running())
        return true;
    d = std::make_unique<TXvfb>();
    if (!d->Start(args, error)) {
        // Keeps TestDisplay null after a failed start.
        d.reset();
        return false;
    }
    ::setenv("DISPLAY", d->Name().c_str(), 1);
    return true;
}

TXvfb* TestDisplay() { return ProcessDisplay().get(); }
