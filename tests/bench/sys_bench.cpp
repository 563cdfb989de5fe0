// System services against bare POSIX doing the same work, peers in one run:
// - listing a folder of 10,000 entries with their details: Enum + FileDetails vs readdir + lstat + sort;
// - the CPU time of the watching thread for a burst of 1,000 creations vs a bare inotify read loop.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DirectoryWatch.h"
#include "ShellNamespace.h"
#include "SyncObjs.h"
#include "SysUtils.h"

namespace {

// A folder of its own under /tmp, removed afterwards.
struct TFolder {
    std::string Path;
    TFolder()
    {
        char pattern[] = "/tmp/sys_bench_XXXXXX";
        Path = ::mkdtemp(pattern);
    }
    ~TFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

void Fill(const std::string& dir, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string name = dir + "/entry " + std::to_string(i) + (i % 10 == 0 ? "" : ".mp4");
        if (i % 10 == 0)
            ::mkdir(name.c_str(), 0755);
        else
            ::close(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
}

const TFolder& TenThousand()
{
    static TFolder* folder = [] {
        auto* f = new TFolder();
        Fill(f->Path, 10000);
        return f;
    }();
    return *folder;
}

void BM_EnumAndDetails(benchmark::State& state)
{
    const std::string path = TenThousand().Path;
    TShellNamespace ns;
    const TShellId folder = ns.IdFromPath(path);
    for (auto _ : state) {
        auto items = ns.Enum(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
        int64_t total = 0;
        for (const auto& id : items) {
            TShellFileDetails d;
            ns.FileDetails(id, d);
            total += d.Size;
        }
        benchmark::DoNotOptimize(total);
        if (items.size() != 10000)
            state.SkipWithError("not all entries");
    }
}
BENCHMARK(BM_EnumAndDetails)->Unit(benchmark::kMillisecond);

// The peer: names read, each entry's lstat, sorted by CompareText.
void BM_BareReaddirLstatSort(benchmark::State& state)
{
    const std::string path = TenThousand().Path;
    for (auto _ : state) {
        struct TEntry {
            std::string Name;
            struct stat St;
        };
        std::vector<TEntry> entries;
        DIR* d = ::opendir(path.c_str());
        while (dirent* e = ::readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
                continue;
            TEntry t{e->d_name, {}};
            ::lstat((path + "/" + t.Name).c_str(), &t.St);
            entries.push_back(std::move(t));
        }
        ::closedir(d);
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            int c = CompareText(a.Name, b.Name);
            return c != 0 ? c < 0 : CompareStr(a.Name, b.Name) < 0;
        });
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_BareReaddirLstatSort)->Unit(benchmark::kMillisecond);

double ThreadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs Watch on a thread of its own while 1,000 files are made in Path (the only timed part of the round),
// then wakes Stop and waits for the watch to end: the watching thread's CPU time in ms.
double BurstCpuMs(benchmark::State& state, const std::string& Path, TWakeFd& Stop, const std::function<void()>& Watch)
{
    std::atomic<bool> ready{false};
    double used = 0;
    std::thread watcher([&] {
        const double start = ThreadCpuMs();
        ready = true;
        Watch();
        used = ThreadCpuMs() - start;
    });
    while (!ready)
        std::this_thread::yield();
    state.ResumeTiming();
    Fill(Path, 1000);
    state.PauseTiming();
    Stop.Signal();
    watcher.join();
    return used;
}

// A burst of 1,000 creations while a thread watches: the watching thread's CPU time per burst.
void BM_WatcherCpuForABurst(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TFolder dir;
        TDirectoryWatch w(dir.Path, true, nfFileNameChange | nfDirNameChange);
        TWakeFd stop;
        w.Wait(stop, 0);   // watches made
        cpu += BurstCpuMs(state, dir.Path, stop, [&] {
            while (w.Wait(stop, 2000) == wcChanged) {}
        });
        state.ResumeTiming();
    }
    state.counters["watcher CPU ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_WatcherCpuForABurst)->Unit(benchmark::kMillisecond)->Iterations(20);

// The peer: a bare inotify read loop on the same burst.
void BM_BareInotifyCpuForABurst(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TFolder dir;
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(fd, dir.Path.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
        TWakeFd stop;
        cpu += BurstCpuMs(state, dir.Path, stop, [&] {
            alignas(inotify_event) char buf[16384];
            for (;;) {
                pollfd p[2] = {{fd, POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
                ::poll(p, 2, 2000);
                if (p[1].revents)
                    break;
                while (::read(fd, buf, sizeof buf) > 0) {
                }
            }
        });
        ::close(fd);
        state.ResumeTiming();
    }
    state.counters["watcher CPU ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_BareInotifyCpuForABurst)->Unit(benchmark::kMillisecond)->Iterations(20);

}   // namespace
