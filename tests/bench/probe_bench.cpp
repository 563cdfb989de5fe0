// The probe's in-process costs: LoadFile + FileInfoText against a bare open, stream analysis and close
// through the same entries, and the cost of a library log message that the level drops.
#include "AVProbe.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

namespace {

// Times a media probe against direct library calls on the same clip, av.mp4 in the FIXTURES folder
// or a default one. Both open benchmarks load the libraries first and skip with an error if that
// or the opening fails; the log benchmark needs neither.
std::string Fixture()
{
    const char* dir = std::getenv("FIXTURES");
    return std::string(dir ? dir : "build/release/fixtures") + "/av.mp4";
}

bool LoadLibraries()
{
    // The static runs the load once, outside the timed loops, and keeps a failure too, so later
    // callers skip without retrying.
    static const bool loaded = FFLoader.Load(ProbeLibraries);
    return loaded;
}

void BM_ProbeLoadFileAndReport(benchmark::State& state)
{
    if (!LoadLibraries())
        return state.SkipWithError("libraries not loaded");
    TAVProbe* probe = new TAVProbe(nullptr);
    const std::string file = Fixture();
    for (auto _ : state) {
        if (!probe->LoadFile(file))
            return state.SkipWithError("set FIXTURES to the fixture folder");
        benchmark::DoNotOptimize(probe->FileInfoText());
        probe->CloseFile();
    }
    probe->Free();
}
BENCHMARK(BM_ProbeLoadFileAndReport)->Unit(benchmark::kMicrosecond);

void BM_BareOpenAnalyseClose(benchmark::State& state)
{
    if (!LoadLibraries())
        return state.SkipWithError("libraries not loaded");
    // The explicit protocol keeps a colon in the path from being read as one.
    const std::string url = "file:" + Fixture();
    for (auto _ : state) {
        AVFormatContext* context = nullptr;
        if (ff::avformat_open_input(&context, url.c_str(), nullptr, nullptr) < 0)
            return state.SkipWithError("set FIXTURES to the fixture folder");
        ff::avformat_find_stream_info(context, nullptr);
        // Frees the context and nulls the pointer, so no pass holds an earlier one's memory.
        ff::avformat_close_input(&context);
    }
}
BENCHMARK(BM_BareOpenAnalyseClose)->Unit(benchmark::kMicrosecond);

void LibMessage(int ALevel, const char* AFormat, ...)
{
    va_list args;
    va_start(args, AFormat);
    // The callback takes a va_list, which only a variadic function can build.
    LibLogCallback(nullptr, ALevel, AFormat, args);
    va_end(args);
}

void BM_DroppedLibraryMessage(benchmark::State& state)
{
    // Larger levels are more verbose: debug (48) exceeds info (32).
    LibLogLevel = AV_LOG_INFO;
    for (auto _ : state)
        LibMessage(AV_LOG_DEBUG, "dropped %d\n", 1);
}
BENCHMARK(BM_DroppedLibraryMessage);

}  // namespace
