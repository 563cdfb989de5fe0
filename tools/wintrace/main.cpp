// wintrace: runs a script of windows, input and time on the headless backend and prints the messages
// the recorded windows receive, one "window: MESSAGE wParam lParam -> result" line each. With
// --real-clock it instead measures the loop against worker threads that synchronize and post.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "Threads.h"
#include "ToolMain.h"
#include "Window.h"
#include "WinScript.h"

namespace wintrace {

// Runs one of two modes chosen on the command line: a script handed to RunScript, or a stress run
// of the message loop. In the stress run, worker threads raise an atomic counter through
// Synchronize and post WM_USER to a window whose procedure belongs to a local sink, while the
// calling thread pumps messages until both totals are reached. The clock and platform are set up
// before the workers start and taken down only after they are joined. That mode returns 0 when
// both totals match, else 1.
const char* Usage =
    "usage: wintrace --script FILE\n"
    "       wintrace --real-clock --workers N --sync M --post M\n"
    "\n"
    "%s%s";

void PrintUsage(FILE* f) { std::fprintf(f, Usage, ScriptUsage(), ControlUsage()); }

// ---- the real-clock mode ----

class TWorker : public TThread {
public:
    TWorker(int sync, int post, HWND target, std::atomic<int>& synced)
        : TThread(true), FSync(sync), FPost(post), FTarget(target), FSynced(synced)
    {
    }

protected:
    // The loop runs to the larger count and each kind of work stops at its own: with sync 2 and
    // post 3, two passes do both and the third only posts.
    void Execute() override
    {
        for (int i = 0; i < std::max(FSync, FPost); ++i) {
            if (i < FSync)
                Synchronize([this] { FSynced.fetch_add(1); });
            if (i < FPost)
                PostMessage(FTarget, WM_USER, 0, 0);
        }
    }

private:
    int FSync, FPost;
    HWND FTarget;
    // Refers to the counter in RunRealClock, which must therefore outlive the thread; joining
    // every worker before returning ensures that.
    std::atomic<int>& FSynced;
};

int RunRealClock(int workers, int sync, int post)
{
    TRealClock clock;
    SetClock(&clock);
    TPlatform::InitHeadless(false);
    InitApplication();
    std::atomic<int> synced{0};
    int posted = 0;
    const int wantSync = workers * sync, wantPost = workers * post;
    struct TSink : TObject {
        int* Posted;
        void Proc(TMessage& m)
        {
            if (m.Msg == WM_USER)
                ++*Posted;
        }
    } sink;
    sink.Posted = &posted;
    HWND target = AllocateHWnd(TWndMethod(&sink, &TSink::Proc));
    std::vector<std::unique_ptr<TWorker>> threads;
    for (int i = 0; i < workers; ++i) {
        threads.push_back(std::make_unique<TWorker>(sync, post, target, synced));
        threads.back()->Start();
    }
    // The UI thread sits in the loop, asleep in poll() until woken.
    RunMessageLoop([&] { return synced.load() >= wantSync && posted >= wantPost; });
    for (auto& t : threads)
        t->WaitFor();
    // Handles what is still queued after the join, so that surplus messages are counted too. The
    // loop stops at "at least", but the exit code asks for equality.
    ProcessPendingMessages();
    std::printf("synchronized %d posted %d\n", synced.load(), posted);
    DeallocateHWnd(target);
    DoneApplication();
    TPlatform::Shutdown();
    SetClock(nullptr);
    return synced.load() == wantSync && posted == wantPost ? 0 : 1;
}

}   // namespace wintrace

using namespace wintrace;

int main(int argc, char** argv)
{
    std::string script;
    bool real = false;
    int workers = 1, sync = 0, post = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return NextArg(i, argc, argv, PrintUsage); };
        if (a == "--script")
            script = next();
        else if (a == "--real-clock")
            real = true;
        else if (a == "--workers")
            workers = std::atoi(next().c_str());
        else if (a == "--sync")
            sync = std::atoi(next().c_str());
        else if (a == "--post")
            post = std::atoi(next().c_str());
        else if (a == "--help" || a == "-h") {
            PrintUsage(stdout);
            return 0;
        } else {
            PrintUsage(stderr);
            return 2;
        }
    }
    // Real-clock mode wins if a script is given as well. Negative counts become 0, and atoi turns
    // text without a number into 0.
    if (real)
        return RunRealClock(std::max(workers, 0), std::max(sync, 0), std::max(post, 0));
    if (script.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    return RunScript(script);
}
