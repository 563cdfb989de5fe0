// Codec benchmarks on an 827 x 489 picture: the project's codecs against memcpy of the file and the
// quantiser on a photograph-like picture.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Codecs.h"

namespace {

TSurfacePtr Photo()
{
    TSurfacePtr s = TSurface::Create(827, 489, 24, true);
    uint32_t seed = 1;
    for (int y = 0; y < 489; ++y)
        for (int x = 0; x < 827; ++x) {
            seed = seed * 1103515245 + 12345;
            uint8_t* p = s->ScanLine(y) + 3 * x;
            p[0] = uint8_t(x / 4 + ((seed >> 16) & 7));
            p[1] = uint8_t(y / 2 + ((seed >> 20) & 7));
            p[2] = uint8_t((x + y) / 6 + ((seed >> 24) & 7));
        }
    return s;
}

void BM_BmpDecode(benchmark::State& st)
{
    TBytes f = EncodeBmp(*Photo());
    for (auto _ : st)
        benchmark::DoNotOptimize(DecodeBmp(f.data(), f.size()));
}
BENCHMARK(BM_BmpDecode);

void BM_BmpFileMemcpy(benchmark::State& st)
{
    TBytes f = EncodeBmp(*Photo());
    TBytes out(f.size());
    for (auto _ : st) {
        std::memcpy(out.data(), f.data(), f.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BmpFileMemcpy);

void BM_PngEncode(benchmark::State& st)
{
    TSurfacePtr p = Photo();
    for (auto _ : st)
        benchmark::DoNotOptimize(EncodePng(*p, nullptr, 6));
}
BENCHMARK(BM_PngEncode);

void BM_PngDecode(benchmark::State& st)
{
    TBytes f = EncodePng(*Photo(), nullptr, 6);
    for (auto _ : st)
        benchmark::DoNotOptimize(DecodePng(f.data(), f.size()));
}
BENCHMARK(BM_PngDecode);

void BM_JpegEncode(benchmark::State& st)
{
    TSurfacePtr p = Photo();
    for (auto _ : st)
        benchmark::DoNotOptimize(EncodeJpeg(*p, 90, false, false));
}
BENCHMARK(BM_JpegEncode);

void BM_JpegDecode(benchmark::State& st)
{
    TBytes f = EncodeJpeg(*Photo(), 90, false, false);
    for (auto _ : st)
        benchmark::DoNotOptimize(DecodeJpeg(f.data(), f.size()));
}
BENCHMARK(BM_JpegDecode);

void BM_GifQuantize(benchmark::State& st)
{
    TSurfacePtr p = Photo();
    for (auto _ : st)
        benchmark::DoNotOptimize(Quantize(*p));
}
BENCHMARK(BM_GifQuantize)->Unit(benchmark::kMillisecond);

} // namespace
