// N conversion objects started together in one process on N copies of the one-minute fixture (mpeg4 and
// mp2 into AVI), against one conversion: the wall time should stay within 1.2 x one conversion for N up to
// the core count. FIXTURES names the fixture folder (default build/release/fixtures).
#include <benchmark/benchmark.h>

#include "FFmpeg.h"
#include "FFmpegLoader.h"
#include "Threads.h"

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string FixtureFolder()
{
    const char* dir = std::getenv("FIXTURES");
    return dir ? dir : "build/release/fixtures";
}

void BM_ParallelConversions(benchmark::State& state)
{
    static bool loaded = [] {
        Dispatcher().SetMainThread();
        return FFLoader.Load(ConverterLibraries);
    }();
    const std::string input = FixtureFolder() + "/long.avi";
    if (!loaded || !std::filesystem::exists(input))
        return state.SkipWithError("set FIXTURES to the fixture folder");
    const int n = int(state.range(0));
    const std::string dir = std::filesystem::temp_directory_path() / "convert_bench";
    std::filesystem::create_directories(dir);
    std::vector<std::string> inputs;
    for (int i = 0; i < n; ++i) {
        inputs.push_back(dir + "/in" + std::to_string(i) + ".avi");
        std::filesystem::copy_file(input, inputs.back(), std::filesystem::copy_options::overwrite_existing);
    }
    for (auto _ : state) {
        std::vector<std::unique_ptr<TCustomFFmpeg>> tasks;
        for (int i = 0; i < n; ++i) {
            auto f = std::make_unique<TCustomFFmpeg>(2);
            f->PrepareConversion();
            f->OpenInputFile(inputs[i]);
            f->ParseOption("vcodec", "mpeg4");
            f->ParseOption("acodec", "mp2");
            f->OpenOutputFile(dir + "/out" + std::to_string(i) + ".avi", false);
            tasks.push_back(std::move(f));
        }
        std::vector<TThread*> workers;
        for (auto& f : tasks)
            workers.push_back(f->StartConvert(true, tpNormal));
        for (TThread* w : workers)
            if (w)
                w->Start();
        for (auto& f : tasks)
            while (!Dispatcher().WaitFor([&] { return f->Terminated(); }, 100)) {
            }
        tasks.clear();
    }
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_ParallelConversions)->DenseRange(1, int(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
