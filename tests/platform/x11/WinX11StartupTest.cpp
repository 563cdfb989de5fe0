// Start-up and the end of the connection: no or a bad display, the locale, errors on windows destroyed
// meanwhile, the server dying, termination signals and the poll loop's waking.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstring>
#include <thread>

#include "X11TestSupport.h"
#include "../core/EnvVar.h"

#include "Threads.h"

namespace {

// Runs fn in a child process with stderr captured; returns the exit status (-1 on a time-out, then killed).
int RunChild(const std::function<void()>& fn, std::string& err, const std::function<void(pid_t)>& whileRunning,
             int timeoutMs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        fn();
        _exit(0);
    }
    close(fds[1]);
    if (whileRunning)
        whileRunning(pid);
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ended = false;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        err.append(buf, size_t(n));
    close(fds[0]);
    if (!ended)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Takes what is written to standard error while it lives.
class TStderrCapture {
public:
    TStderrCapture()
    {
        std::fflush(stderr);
        FSaved = dup(2);
        FFile = std::tmpfile();
        dup2(fileno(FFile), 2);
    }
    ~TStderrCapture()
    {
        Restore();
        std::fclose(FFile);
    }
    std::string Text()
    {
        Restore();
        std::string s;
        std::rewind(FFile);
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, FFile)) > 0)
            s.append(buf, n);
        return s;
    }

private:
    void Restore()
    {
        if (FSaved >= 0) {
            std::fflush(stderr);
            dup2(FSaved, 2);
            close(FSaved);
            FSaved = -1;
        }
    }
    int FSaved = -1;
    FILE* FFile = nullptr;
};

}   // namespace

TEST(WinX11Startup, NoOrBadDisplayIsReportedAndInstallsNothing)
{
    for (const char* value : {static_cast<const char*>(nullptr), ":9999", "nohost.invalid:3"}) {
        TEnvVar env("DISPLAY", value);
        std::string error;
        EXPECT_FALSE(InitX11Platform(&error));
        EXPECT_EQ(error, std::string("Cannot open display \"") + (value ? value : "") + "\"");
        EXPECT_FALSE(TPlatform::Initialized());
    }
}

TEST(WinX11Startup, NonUtf8LocaleBecomesCUtf8)
{
    std::string error;
    ASSERT_TRUE(StartTestDisplay(&error)) << error;
    TEnvVar all("LC_ALL", "C");
    std::setlocale(LC_CTYPE, "C");
    ASSERT_TRUE(InitX11Platform(&error)) << error;
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
    TPlatform::Shutdown();
    std::setlocale(LC_CTYPE, "C");
}

// The idle loop waits with no time-out of its own (see IdleLoopDoesNotWakeAndTerminationSignalsEndIt): the
// program ends only because it sees the connection go.
TEST(WinX11Startup, ServerDeathEndsTheProgram)
{
    TXvfb own;
    std::string error;
    ASSERT_TRUE(own.Start({}, &error)) << error;
    // The child says on this pipe when its window is up and it goes idle.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::string err;
    bool idle = false;
    int rc = RunChild(
        [&] {
            close(ready[0]);
            setenv("DISPLAY", own.Name().c_str(), 1);
            std::string e;
            if (!InitX11Platform(&e))
                _exit(7);
            RegisterClass("TDeathWindow", 0, &DefWindowProc);
            HWND h = CreateWindowEx(0, "TDeathWindow", "", WS_OVERLAPPEDWINDOW, 10, 10, 100, 80, 0);
            ShowWindow(h, SW_SHOW);
            ProcessPendingMessages();
            if (write(ready[1], "r", 1) != 1)
                _exit(8);
            // Idle in the loop until the server goes.
            RunMessageLoop(nullptr);
            _exit(0);
        },
        err,
        [&](pid_t) {
            close(ready[1]);
            pollfd p{ready[0], POLLIN, 0};
            char c = 0;
            idle = poll(&p, 1, HangMs) == 1 && read(ready[0], &c, 1) == 1;
            own.Kill();
        },
        HangMs);
    close(ready[0]);
    EXPECT_TRUE(idle) << err;
    EXPECT_EQ(rc, 1) << err;
    EXPECT_NE(err.find("X connection lost"), std::string::npos) << err;
}

class WinX11Loop : public TX11Test {};

TEST_F(WinX11Loop, ErrorsOnWindowsDestroyedMeanwhileAreLoggedAndTheProgramGoesOn)
{
    HWND h = ShowPlain("errors", 20, 20, 200, 150);
    HWND child = CreateWindowEx(0, "TX11TestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, h);
    uintptr_t host = CreateNativeChildHost(child);
    ASSERT_NE(host, 0u);
    // Another client destroys the host's window; the program still moves it with its control.
    X.Destroy(host);
    TStderrCapture capture;
    MoveWindow(child, 20, 20, 90, 70, TRUE);
    TX11Driver::SyncDisplay(X11Display());
    const std::string logged = capture.Text();
    EXPECT_NE(logged.find("X error: BadWindow"), std::string::npos) << logged;
    EXPECT_TRUE(PumpUntil([&] { return IsWindow(h) && X.Viewable(X11WindowOf(h)); }));
}

TEST_F(WinX11Loop, PostMessageAndSynchronizeFromWorkersWakeTheLoopAtOnce)
{
    HWND h = ShowPlain("wake", 20, 20, 100, 80);
    std::atomic<bool> got{false};
    PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_USER + 5)
            got = true;
        next(m);
    });
    ProcessPendingMessages();
    // With no timer a wait ends only through work: each wait here ends before its own time-out, which only
    // a hang reaches, once the worker's post or call has come.
    const auto waitsEnd = [](const std::atomic<bool>& ADone) {
        while (!ADone) {
            const auto start = std::chrono::steady_clock::now();
            WaitForWork(HangMs);
            if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(HangMs))
                return false;
            ProcessPendingMessages();
        }
        return true;
    };
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PostMessage(h, WM_USER + 5, 0, 0);
    });
    EXPECT_TRUE(waitsEnd(got));
    poster.join();

    std::atomic<bool> ran{false};
    std::thread worker([&] { Dispatcher().Invoke([&] { ran = true; }); });
    EXPECT_TRUE(waitsEnd(ran));
    worker.join();
}

TEST_F(WinX11Loop, EventsAlreadyReadByARoundTripDoNotWait)
{
    HWND h = ShowPlain("queued", 20, 20, 100, 80);
    TX11Log log;
    log.Queued = false;
    log.Watch(h);
    ProcessPendingMessages();
    X.MoveTo(50, 50);
    // A round trip on the program's connection reads the motion into Xlib's own queue: the descriptor is
    // then quiet, and a loop that polled it would wait for the whole time-out.
    TX11Driver::SyncDisplay(X11Display());
    const auto start = std::chrono::steady_clock::now();
    WaitForWork(HangMs);
    ProcessPendingMessages();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(log.Count(WM_MOUSEMOVE), 0);
    EXPECT_LT(took, std::chrono::milliseconds(HangMs)) << "the wait ran out its time";
}

TEST_F(WinX11Loop, IdleLoopDoesNotWakeAndTerminationSignalsEndIt)
{
    ShowPlain("idle", 20, 20, 100, 80);
    ProcessPendingMessages();
    InstallTerminationSignals();
    // Nothing to do: the wait runs its whole time.
    const auto start = std::chrono::steady_clock::now();
    WaitForWork(300);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              280);
    ResetLoopTermination();
    std::thread killer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(getpid(), SIGTERM);
    });
    RunMessageLoop(nullptr);   // returns only through the signal
    killer.join();
    EXPECT_TRUE(LoopTerminated());
    ResetLoopTermination();
    // SIGPIPE is ignored: writing to a closed pipe fails instead of ending the program.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    close(fds[1]);
}
