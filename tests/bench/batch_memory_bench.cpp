// Five runs of ten tasks of one task component in one process, the tasks cleared between runs: the
// resident size after the last run should stay within 10 MB of the size after the first ("rss_growth_mb").
// Each task converts the two-second fixture small.avi (mpeg4 and mp2 into AVI) with four at a time.
// FIXTURES names the fixture folder (default build/release/fixtures).
#include <benchmark/benchmark.h>

#include "FFConverter.h"
#include "FFmpegLoader.h"
#include "Threads.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string FixtureFolder()
{
    const char* dir = std::getenv("FIXTURES");
    return dir ? dir : "build/release/fixtures";
}

// Resident set size in MB, from /proc/self/statm.
double ResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class TFinalCounter : public TObject {
public:
    std::atomic<int> Finals{0};
    void OnTerminate(TObject*, const TTerminateInfo& A)
    {
        if (A.TaskIndex == -1)
            ++Finals;
    }
};

void BM_RepeatedRuns(benchmark::State& state)
{
    static bool loaded = [] {
        Dispatcher().SetMainThread();
        return FFLoader.Load(ConverterLibraries);
    }();
    const std::string input = FixtureFolder() + "/small.avi";
    if (!loaded || !std::filesystem::exists(input))
        return state.SkipWithError("set FIXTURES to the fixture folder");
    const std::string dir = std::filesystem::temp_directory_path() / "batch_memory_bench";
    std::filesystem::create_directories(dir);
    double first = 0, last = 0;
    for (auto _ : state) {
        TFinalCounter counter;
        TOwned<TFFConverter> converter(new TFFConverter(nullptr));
        converter->OnTerminate = FFConverter::TTerminateEvent(&counter, &TFinalCounter::OnTerminate);
        for (int run = 0; run < 5; ++run) {
            converter->ClearTasks();
            for (int i = 0; i < 10; ++i) {
                const int task = converter->AddTask(input, std::string());
                converter->SetOutputFile(task, dir + "/out" + std::to_string(i) + ".avi",
                    std::string("vcodec=mpeg4<CRLF>acodec=mp2"));
            }
            converter->Start(4);
            Dispatcher().WaitFor([&] { return counter.Finals.load() > run; }, INFINITE);
            (run == 0 ? first : last) = ResidentMB();
        }
    }
    std::filesystem::remove_all(dir);
    state.counters["rss_first_mb"] = first;
    state.counters["rss_growth_mb"] = last - first;
}
BENCHMARK(BM_RepeatedRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
