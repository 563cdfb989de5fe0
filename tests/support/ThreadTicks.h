// The processor time the threads of a process use, read from /proc: for the tests that hold a program or the
// player to rest (a thread at rest uses next to none, whatever else the machine runs).
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

// What a thread has used: processor time (user and system, in clock ticks), and the times it went to sleep
// and was woken (its voluntary context switches: a thread that waits for its work wakes only for it).
struct TThreadUse {
    long Ticks = 0;
    long Wakeups = 0;
};

inline std::string ReadProcFile(const std::string& APath)
{
    std::ifstream in(APath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What each thread of a process has used, by thread id.
inline std::map<int, TThreadUse> ThreadUse(pid_t APid)
{
    std::map<int, TThreadUse> use;
    const std::string tasks = "/proc/" + std::to_string(APid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return use;
    while (const dirent* entry = readdir(dir)) {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0)
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        const std::string stat = ReadProcFile(task + "/stat");
        // The fields after the command name (which may hold spaces): state is the 3rd, utime the 14th.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        TThreadUse& u = use[tid];
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15)
                u.Ticks += std::atol(field.c_str());
        const std::string status = ReadProcFile(task + "/status");
        const std::string key = "\nvoluntary_ctxt_switches:";
        const size_t at = status.find(key);
        if (at != std::string::npos)
            u.Wakeups = std::atol(status.c_str() + at + key.size());
    }
    closedir(dir);
    return use;
}

// What each thread of a process used while AWindow ran, by thread id (a thread that ended meanwhile counts
// for nothing; one that started, with all it used).
inline std::map<int, TThreadUse> ThreadUseWhile(pid_t APid, const std::function<void()>& AWindow)
{
    const std::map<int, TThreadUse> before = ThreadUse(APid);
    AWindow();
    std::map<int, TThreadUse> used;
    for (const auto& [tid, now] : ThreadUse(APid)) {
        const auto was = before.find(tid);
        used[tid] =
            was == before.end() ? now : TThreadUse{now.Ticks - was->second.Ticks, now.Wakeups - was->second.Wakeups};
    }
    return used;
}

// What the threads of a process used over a window, some of them (its UI thread; the threads a test had
// before it started what it measures) apart: those ones' ticks, all the others' and the busiest of the others,
// and the most any of the others was woken.
struct TTicksBeside {
    long Own = 0;
    long Others = 0;
    long Busiest = 0;
    int BusiestThread = 0;
    long MostWakeups = 0;
    int MostWokenThread = 0;
};

inline TTicksBeside TicksBesideWhile(pid_t APid, const std::set<int>& AApart, const std::function<void()>& AWindow)
{
    TTicksBeside t;
    for (const auto& [tid, used] : ThreadUseWhile(APid, AWindow)) {
        if (AApart.count(tid)) {
            t.Own += used.Ticks;
            continue;
        }
        t.Others += used.Ticks;
        if (used.Ticks > t.Busiest) {
            t.Busiest = used.Ticks;
            t.BusiestThread = tid;
        }
        if (used.Wakeups > t.MostWakeups) {
            t.MostWakeups = used.Wakeups;
            t.MostWokenThread = tid;
        }
    }
    return t;
}

// The threads a test process starts from a point on (a player's), measured apart from those it had before
// (the test's own, a sanitizer's: the thread sanitizer starts a thread of its own, woken ten times a second,
// with the first thread of the process, which is made here for that).
class TStartedThreads {
public:
    TStartedThreads()
    {
        std::thread([] {}).join();
        for (const auto& [tid, used] : ThreadUse(getpid()))
            FBefore.insert(tid);
    }
    TTicksBeside TicksWhile(const std::function<void()>& AWindow) const
    {
        return TicksBesideWhile(getpid(), FBefore, AWindow);
    }
    // Empty when they rest: once a second went by without a tick of theirs (what was under way is done, well
    // within half a minute on a loaded machine; threads that never rest never get there, and are measured
    // after it), none of them uses over a tick a second over ASeconds, or is woken over once a second (a wait
    // that looks again every few milliseconds uses next to no processor time). Else which one used how much.
    // AWaitFor waits for a condition up to a limit in ms, serving what the test's thread serves meanwhile.
    using TWaitFor = std::function<bool(const std::function<bool()>&, int)>;
    std::string Restless(int ASeconds, const TWaitFor& AWaitFor) const
    {
        const auto over = [&](int AMs) { return TicksWhile([&] { AWaitFor([] { return false; }, AMs); }); };
        AWaitFor([&] { return over(1000).Others == 0; }, 30000);
        const TTicksBeside used = over(ASeconds * 1000);
        std::string restless;
        if (used.Busiest > ASeconds)
            restless = "thread " + std::to_string(used.BusiestThread) + " used " + std::to_string(used.Busiest) +
                       " ticks in " + std::to_string(ASeconds) + " s";
        if (used.MostWakeups > ASeconds)
            restless += (restless.empty() ? "" : "; ") + std::string("thread ") + std::to_string(used.MostWokenThread) +
                        " was woken " + std::to_string(used.MostWakeups) + " times in " + std::to_string(ASeconds) +
                        " s";
        return restless;
    }

private:
    std::set<int> FBefore;
};
