// The comparison of a piece of work with its peer measured in the same run, for the benchmark programs.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace bench {

using TClock = std::chrono::steady_clock;

inline double Seconds(TClock::time_point a, TClock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The mean seconds of a round of ours and of the peer's.
struct TPairTimes {
    double Ours = 0, Peer = 0;
};

// Ours and the peer alternate (a busy machine slows both alike); Reset, untimed, brings both back to their
// start after each round. The benchmark's time is ours.
inline TPairTimes TimePair(benchmark::State& St, const std::function<void()>& Ours, const std::function<void()>& Peer,
                           const std::function<void()>& Reset = {})
{
    double ours = 0, peer = 0;
    int64_t n = 0;
    for (auto _ : St) {
        auto t0 = TClock::now();
        Ours();
        auto t1 = TClock::now();
        Peer();
        auto t2 = TClock::now();
        if (Reset)
            Reset();
        ours += Seconds(t0, t1);
        peer += Seconds(t1, t2);
        ++n;
        St.SetIterationTime(Seconds(t0, t1));
    }
    return TPairTimes{ours / double(n), peer / double(n)};
}

// TimePair with the counters ours_us, peer_us and ratio (ours over the peer's).
inline void Compare(benchmark::State& St, const std::function<void()>& Ours, const std::function<void()>& Peer,
                    const std::function<void()>& Reset = {})
{
    const TPairTimes t = TimePair(St, Ours, Peer, Reset);
    St.counters["ours_us"] = 1e6 * t.Ours;
    St.counters["peer_us"] = 1e6 * t.Peer;
    St.counters["ratio"] = t.Ours / t.Peer;
}

} // namespace bench
