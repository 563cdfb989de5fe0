// The player's waiting seeks against the probe's seek and decode of the same pictures, on av_g25.mp4 and
// the 720p clip of play_vs_ffmpeg.sh, paused and playing; the resident size after 100 open, seek and
// stop cycles against the size after 10; and the processor time of the whole process over 10 s with a
// playback paused and after it stopped.
// usage: player_bench [FIXTURES] [benchmark options]   (FIXTURES also from the environment)
// Goals: median of a seek <= 1.5 x the probe's + 40 ms paused, + 100 ms playing; size after 100 cycles
// <= size after 10 + 2 MiB; paused and stopped <= 1 % of one core.
#include "AVProbe.h"
#include "FFPlay.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "Headless.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string FixtureDir = "build/release/fixtures";

std::string FixtureFile(const std::string& AName)
{
    return FixtureDir + "/" + AName;
}

// Seconds of each timed operation, per benchmark, for the medians.
std::map<std::string, std::vector<double>> Times;

double Median(std::vector<double> AValues)
{
    if (AValues.empty())
        return 0;
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

// Seek targets spread over the file, in microseconds.
const int64_t Targets[] = {3000000, 1000000, 4000000, 2000000, 3500000, 500000, 2500000, 1500000};

class TTimer {
public:
    TTimer() : FStart(std::chrono::steady_clock::now()) {}
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    }

private:
    std::chrono::steady_clock::time_point FStart;
};

void PlayerSeek(benchmark::State& state, const std::string& AName, const std::string& AFile, bool APaused)
{
    auto* player = new TFFPlayer(nullptr);
    if (!player->LoadAVLib("") || !player->Open(FixtureFile(AFile), 0, APaused)) {
        state.SkipWithError(("cannot open " + AFile + ": " + player->LastErrMsg()).c_str());
        player->Free();
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const TTimer timer;
        player->Seek(Targets[i++ % std::size(Targets)], TSeekFlags{}, true);
        const double seconds = timer.Seconds();
        Times[AName].push_back(seconds);
        state.SetIterationTime(seconds);
    }
    player->Free();
}

void ProbeSeek(benchmark::State& state, const std::string& AName, const std::string& AFile)
{
    auto* probe = new TAVProbe(nullptr);
    if (!probe->LoadFile(FixtureFile(AFile))) {
        state.SkipWithError(("cannot open " + AFile).c_str());
        probe->Free();
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const TTimer timer;
        probe->Seek(Targets[i++ % std::size(Targets)]);
        probe->Decode();
        const double seconds = timer.Seconds();
        Times[AName].push_back(seconds);
        state.SetIterationTime(seconds);
    }
    probe->Free();
}

void Register()
{
    for (const char* file : {"av_g25.mp4", "play720.mp4"}) {
        const std::string f = file;
        benchmark::RegisterBenchmark(("ProbeSeekDecode/" + f).c_str(),
                                     [f](benchmark::State& s) { ProbeSeek(s, "probe/" + f, f); })
            ->Iterations(24)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PlayerSeekPaused/" + f).c_str(),
                                     [f](benchmark::State& s) { PlayerSeek(s, "paused/" + f, f, true); })
            ->Iterations(24)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PlayerSeekPlaying/" + f).c_str(),
                                     [f](benchmark::State& s) { PlayerSeek(s, "playing/" + f, f, false); })
            ->Iterations(24)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Open, seek and stop cycles; the resident size after 10 and after 100.
bool CheckCycles()
{
    auto* player = new TFFPlayer(nullptr);
    long after10 = 0;
    bool ok = player->LoadAVLib("");
    for (int i = 1; ok && i <= 100; ++i) {
        ok = player->Open(FixtureFile("av_g25.mp4"), 0, true);
        player->Seek(Targets[i % std::size(Targets)], TSeekFlags{}, true);
        player->Stop(true);
        if (i == 10)
            after10 = ResidentKiB();
    }
    player->Free();
    const long after100 = ResidentKiB();
    const bool met = ok && after100 <= after10 + 2048;
    std::printf("cycles: resident %ld kB after 10, %ld kB after 100 (limit %ld kB)  %s\n", after10, after100,
                after10 + 2048, met ? "ok" : "MISSED");
    return met;
}

// Processor seconds of the process so far, every thread.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of one core the process uses while this thread sleeps ASeconds.
double IdleShare(double ASeconds)
{
    const double before = ProcessorSeconds();
    const TTimer timer;
    std::this_thread::sleep_for(std::chrono::duration<double>(ASeconds));
    return (ProcessorSeconds() - before) / timer.Seconds();
}

// A playback opened paused (its first pictures shown), then 10 s of nothing; then stopped, 10 s more.
bool CheckIdle()
{
    auto* player = new TFFPlayer(nullptr);
    // Nothing waits for the main thread here: the events go to the player's own thread.
    player->SetTriggerEventInMainThread(false);
    bool ok = player->LoadAVLib("") && player->Open(FixtureFile("av_g25.mp4"), 0, true);
    const auto shown = [&] { return player->Paused() && player->Stats().PicturesShown >= 2; };
    const TTimer wait;
    while (ok && !shown() && wait.Seconds() < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ok = ok && shown();
    const double paused = ok ? IdleShare(10) : 1;
    player->Stop(true);
    const double stopped = ok ? IdleShare(10) : 1;
    player->Free();
    bool met = true;
    for (auto [name, share] : {std::pair{"paused", paused}, std::pair{"stopped", stopped}}) {
        const bool good = ok && share <= 0.01;
        met = met && good;
        std::printf("idle: %-8s player %.2f %% of one core over 10 s (limit 1 %%)  %s\n", name, share * 100,
                    good ? "ok" : "MISSED");
    }
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (const char* dir = std::getenv("FIXTURES"))
        FixtureDir = dir;
    // A first argument that is no option names the fixture folder.
    if (argc > 1 && argv[1][0] != '-') {
        FixtureDir = argv[1];
        for (int i = 1; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    }
    if (!FFLoader.Load(PlayerLibraries)) {
        std::fprintf(stderr, "player_bench: %s\n", FFLoader.LastErrMsg().c_str());
        return 1;
    }
    TPlatform::InitHeadless(false);
    GetFFLogger()->SetLogLevel(llQuiet);
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool met = true;
    for (const char* file : {"av_g25.mp4", "play720.mp4"}) {
        const std::string f = file;
        const double probe = Median(Times["probe/" + f]);
        for (auto [mode, extra] : {std::pair{"paused", 0.040}, std::pair{"playing", 0.100}}) {
            const double seek = Median(Times[std::string(mode) + "/" + f]);
            const double limit = 1.5 * probe + extra;
            const bool ok = seek > 0 && seek <= limit;
            met = met && ok;
            std::printf("%-12s %-8s seek %.1f ms, probe %.1f ms, ratio %.2f (limit %.1f ms)  %s\n", file, mode,
                        seek * 1000, probe * 1000, probe > 0 ? seek / probe : 0.0, limit * 1000, ok ? "ok" : "MISSED");
        }
    }
    met = CheckCycles() && met;
    met = CheckIdle() && met;
    TPlatform::Shutdown();
    return met ? 0 : 1;
}
