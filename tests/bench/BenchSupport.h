// Shared by the benchmark programs (one includes it once): an allocator that counts the live heap, and
// the comparison of a piece of work with its peer measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <malloc.h>

// ---- a counting allocator: every allocation of the program counted ----

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace bench {
inline std::atomic<int64_t> HeapNow{0};
inline void CountHeap(int64_t Delta) { HeapNow.fetch_add(Delta, std::memory_order_relaxed); }
}   // namespace bench

extern "C" void* malloc(size_t n)
{
    void* p = __libc_malloc(n);
    if (p)
        bench::CountHeap(int64_t(malloc_usable_size(p)));
    return p;
}

extern "C" void* calloc(size_t n, size_t s)
{
    void* p = __libc_calloc(n, s);
    if (p)
        bench::CountHeap(int64_t(malloc_usable_size(p)));
    return p;
}

extern "C" void* realloc(void* old, size_t n)
{
    const int64_t before = old ? int64_t(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p)
        bench::CountHeap(int64_t(malloc_usable_size(p)) - before);
    else if (n == 0)
        bench::CountHeap(-before);
    return p;
}

extern "C" void free(void* p)
{
    if (p)
        bench::CountHeap(-int64_t(malloc_usable_size(p)));
    __libc_free(p);
}

namespace bench {

using TClock = std::chrono::steady_clock;

inline double Seconds(TClock::time_point a, TClock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Ours and the peer alternate (a busy machine slows both alike); Reset, untimed, brings both back to their
// start after each round. Counters: ours_us, peer_us and ratio (ours over the peer's).
inline void Compare(benchmark::State& St, const std::function<void()>& Ours, const std::function<void()>& Peer,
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
    St.counters["ours_us"] = 1e6 * ours / double(n);
    St.counters["peer_us"] = 1e6 * peer / double(n);
    St.counters["ratio"] = ours / peer;
}

}   // namespace bench
