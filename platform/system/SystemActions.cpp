// The installed actions, the recorder, the process spawner with its reaper, and the command table.
#include "SystemActions.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SysUtils.h"
#include "Window.h"

// Carries effects outside the process through whichever ISystemActions object is installed, with a
// logging fallback, a recorder and a version that runs commands. TSystemCommands builds an
// argument vector and hands it to a spawner; TProcessSpawner starts the child and enters it in
// FChildren, and its reaper thread collects the exit status, wakes callers blocked in Wait and
// then runs the child's callback. FLock guards FChildren between these threads, and the eventfd
// FWake gets the reaper out of poll when a child is added or the spawner is destroyed.
extern char** environ;

namespace {

void LogAction(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Logs what would be done: the stand-in until the program installs its actions.
class TLoggingSystemActions : public ISystemActions {
public:
    bool OpenFolder(const std::string& path) override
    {
        LogAction("open-folder " + path);
        return true;
    }
    void OpenUrl(const std::string& url) override { LogAction("open-url " + url); }
    void OpenDocument(const std::string& path, const std::string&) override { LogAction("open-document " + path); }
    void PowerOff() override { LogAction("power-off"); }
    void PlaySound(const std::string& path, const TSoundFailed&) override { LogAction("play-sound " + path); }
    void Beep(unsigned kind) override { LogAction("beep " + std::to_string(kind)); }
};

std::atomic<ISystemActions*> Installed{nullptr};

// Allocated once and never deleted, so a call made during static destruction still finds a live
// object.
TLoggingSystemActions& StandIn()
{
    static TLoggingSystemActions* actions = new TLoggingSystemActions();
    return *actions;
}

// The descriptor turns readable when the process ends, which lets Reap sleep in poll. A result of
// -1, as from a kernel without the call, is accepted: Reap then asks at intervals.
int PidFdOpen(int pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

}   // namespace

ISystemActions& SystemActions()
{
    ISystemActions* a = Installed.load();
    return a ? *a : StandIn();
}

void SetSystemActions(ISystemActions* actions) { Installed.store(actions); }

// Only the variable's presence counts; PLATFORM_TEST_MODE=0 turns the mode on as well.
bool InPlatformTestMode() { return std::getenv("PLATFORM_TEST_MODE") != nullptr; }

// ---- the recorder ----

void TSystemActionsRecorder::Add(std::string line)
{
    std::lock_guard<std::mutex> guard(FLock);
    FLines.push_back(std::move(line));
}

std::vector<std::string> TSystemActionsRecorder::Lines() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FLines;
}

void TSystemActionsRecorder::Clear()
{
    std::lock_guard<std::mutex> guard(FLock);
    FLines.clear();
}

// ---- the process spawner ----

TProcessSpawner::TProcessSpawner()
{
    // Non-blocking, because Reap drains it by reading until a read fails; a blocking descriptor
    // would hang there.
    FWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    FReaper = std::thread([this] { Reap(); });
}

TProcessSpawner::~TProcessSpawner()
{
    // Set before the write: the reaper tests FStop after waking, and could otherwise go back to
    // sleep with nothing left to wake it. The join must come before FWake is closed and FChildren
    // is read without the lock.
    FStop = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(FWake, &one, sizeof one);
    FReaper.join();
    ::close(FWake);
    // Children still running go on by themselves (detached in their own session); their descriptors go.
    for (auto& [id, c] : FChildren)
        if (c.PidFd >= 0)
            ::close(c.PidFd);
}

int TProcessSpawner::Spawn(const std::vector<std::string>& argv, const std::string& workFolder, TChildEnded onEnded)
{
    if (argv.empty())
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Only the child starts in the work folder; the program's own folder never changes.
    if (!workFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    // Signals the program ignores would stay ignored across exec, so all are put back to their
    // default; the mask is inherited too and is emptied above. Neither takes effect without its
    // flag below.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "SDL_WINDOWID=", 13) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    pid_t pid = 0;
    int rc;
    {
        // Started and registered under the lock, so the reaper cannot miss it.
        std::lock_guard<std::mutex> guard(FLock);
        rc = posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), env.data());
        if (rc == 0) {
            TChild c;
            c.Pid = pid;
            c.PidFd = PidFdOpen(pid);
            c.OnEnded = std::move(onEnded);
            FChildren[pid] = std::move(c);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        LogAction(Format("%s: %s", argv[0].c_str(), rc == ENOENT ? "not found" : std::strerror(rc)));
        return 0;
    }
    // The reaper may be asleep on a descriptor list built before this child was added; waking it
    // makes it build a new one.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(FWake, &one, sizeof one);
    return pid;
}

// Each round builds the poll list, sleeps, collects ended children under the lock and runs their
// callbacks after releasing it. Wait may therefore return before the same child's callback has
// run.
void TProcessSpawner::Reap()
{
    for (;;) {
        std::vector<pollfd> fds{{FWake, POLLIN, 0}};
        bool polling = false;   // a child without a process descriptor is asked for now and then
        {
            std::lock_guard<std::mutex> guard(FLock);
            for (auto& [id, c] : FChildren)
                if (!c.Ended) {
                    if (c.PidFd >= 0)
                        fds.push_back(pollfd{c.PidFd, POLLIN, 0});
                    else
                        polling = true;
                }
        }
        ::poll(fds.data(), fds.size(), polling ? 50 : -1);
        if (fds[0].revents) {
            uint64_t v;
            // The first read takes the counter back to zero, the next fails with EAGAIN and ends
            // the loop; left unread, the counter would make every later poll return at once.
            while (::read(FWake, &v, sizeof v) == sizeof v) {
            }
        }
        if (FStop)
            return;
        // The ends are told once the lock is free again: a listener may start or wait for a child.
        std::vector<std::pair<TChildEnded, int>> told;
        std::unique_lock<std::mutex> guard(FLock);
        bool any = false;
        // Asks each running child instead of matching poll results, which also covers children
        // without a descriptor; WNOHANG avoids blocking under FLock.
        for (auto& [id, c] : FChildren) {
            if (c.Ended)
                continue;
            int status = 0;
            // Only this spawner's own children: other parts of the program wait for theirs.
            if (::waitpid(c.Pid, &status, WNOHANG) == c.Pid) {
                c.Ended = true;
                // Exit code 3 gives 3; a child ended by SIGTERM (15) gives 128 + 15 = 143.
                c.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
                if (c.PidFd >= 0) {
                    ::close(c.PidFd);
                    c.PidFd = -1;
                }
                if (c.OnEnded)
                    told.emplace_back(std::move(c.OnEnded), c.Status);
                any = true;
            }
        }
        if (any) {
            // Children nobody waits for (a folder opened) are forgotten once many have ended.
            size_t ended = 0;
            // With 260 ended entries, the loop below erases four, lowest ids first, and leaves
            // 256. Wait answers -2 for an erased child.
            for (auto& [id, c] : FChildren)
                ended += c.Ended;
            for (auto it = FChildren.begin(); ended > 256 && it != FChildren.end();)
                if (it->second.Ended) {
                    it = FChildren.erase(it);
                    --ended;
                } else
                    ++it;
            FEnded.notify_all();
        }
        guard.unlock();
        for (auto& [onEnded, status] : told)
            onEnded(status);
    }
}

// Hands out a result once: a finished child's entry is erased here, so a second Wait for it
// answers -2. A negative timeout counts as 0 and merely checks the present state.
int TProcessSpawner::Wait(int child, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(FLock);
    if (FChildren.find(child) == FChildren.end())
        return -2;
    // (The entry is looked up anew after each wake: the reaper may forget other children meanwhile.)
    if (!FEnded.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] {
            auto it = FChildren.find(child);
            return it == FChildren.end() || it->second.Ended;
        }))
        return -1;
    auto it = FChildren.find(child);
    if (it == FChildren.end())
        return -2;
    const int status = it->second.Status;
    FChildren.erase(it);
    return status;
}

void TProcessSpawner::Terminate(int child)
{
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FChildren.find(child);
    // Ended is set under this lock in the same step that reaps the child, so while it is false the
    // pid has not been released by the reaper and still names this child.
    if (it != FChildren.end() && !it->second.Ended)
        ::kill(it->second.Pid, SIGTERM);
}

int TProcessSpawner::Running() const
{
    std::lock_guard<std::mutex> guard(FLock);
    int n = 0;
    for (auto& [id, c] : FChildren)
        n += !c.Ended;
    return n;
}

// ---- the command table ----

std::string TSystemCommands::Argument(const std::string& pathOrUrl)
{
    // "-notes.txt" becomes "./-notes.txt"; an absolute path, a URL or an empty string passes
    // unchanged.
    return !pathOrUrl.empty() && pathOrUrl[0] == '-' ? "./" + pathOrUrl : pathOrUrl;
}

bool TSystemCommands::OpenFolder(const std::string& path) { return FSpawner.Spawn({"xdg-open", Argument(path)}) != 0; }

void TSystemCommands::OpenUrl(const std::string& url) { FSpawner.Spawn({"xdg-open", Argument(url)}); }

void TSystemCommands::OpenDocument(const std::string& path, const std::string& workFolder)
{
    FSpawner.Spawn({"xdg-open", Argument(path)}, workFolder);
}

void TSystemCommands::PowerOff()
{
    if (InPlatformTestMode()) {
        LogAction("power-off refused: PLATFORM_TEST_MODE is set");
        return;
    }
    // The system's own policy decides (no -i, no --force): a refusal or a missing command is logged.
    if (int child = FSpawner.Spawn({"systemctl", "poweroff"})) {
        const int64_t end = FClock.NowUs() + 15'000'000;
        int status = -1;
        // Waits of 100 ms let FClock decide when the time is up. Only -1 (still running) repeats;
        // an exit code or -2 ends the loop. After a timeout status is still -1, so loginctl is
        // tried as well.
        while ((status = FSpawner.Wait(child, 100)) == -1 && FClock.NowUs() < end) {
        }
        if (status == 0)
            return;
        LogAction(status == -1 ? "systemctl poweroff did not finish within 15 seconds"
                               : Format("systemctl poweroff failed (%d)", status));
    }
    if (int child = FSpawner.Spawn({"loginctl", "poweroff"})) {
        const int status = FSpawner.Wait(child, 15'000);
        if (status != 0)
            LogAction(Format("loginctl poweroff failed (%d)", status));
    }
}

TSoundPlayers TSystemCommands::DefaultSoundPlayers() { return {{"paplay"}, {"aplay", "-q"}}; }

void TSystemCommands::PlaySound(const std::string& path, const TSoundFailed& onFailed)
{
    if (!FileExists(path))
        return;
    std::lock_guard<std::mutex> guard(FSoundLock);
    // One sound at a time: the one still playing ends first.
    if (FSound) {
        // Set before SIGTERM is sent: the callback runs on the spawner's thread with a non-zero
        // status such as 143 and must find the flag set. If the sound has already finished,
        // Terminate sends nothing.
        FSoundEnded->store(true);
        FSpawner.Terminate(FSound);
        FSpawner.Wait(FSound, 2000);
        FSound = 0;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    for (const std::vector<std::string>& player : FSoundPlayers) {
        std::vector<std::string> argv = player;
        argv.push_back(Argument(path));
        // The callback may run after this method has returned, so it holds copies of the flag
        // pointer, onFailed and the program name.
        FSound = FSpawner.Spawn(argv, "", [ended, onFailed, program = player[0]](int status) {
            if (status != 0 && !ended->load() && onFailed)
                onFailed(TSoundFailure{program, status});
        });
        if (FSound) {
            FSoundEnded = ended;
            return;
        }
    }
    if (onFailed)
        onFailed(TSoundFailure{});
}

void TSystemCommands::Beep(unsigned kind) { MessageBeep(kind); }
