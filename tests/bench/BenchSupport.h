// Shared by the benchmark programs (one includes it once): an allocator that counts the live heap, and
// the comparison of a piece of work with its peer measured in the same run (BenchCompare.h).
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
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

#include "BenchCompare.h"
