// The skin drawing core on the main window's size (827 x 489) against peers measured in the same run:
// memcpy of the destination for the row kernels and opaque drawing, the platform's AlphaBlend (pixman OVER)
// for the alpha blends, the blur at radius 1 for radius 20, one text extent for fitting a long text, and
// the benchmark's own blits and a bare pixman region for the default skin's faces, strips and region.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "Gdi.h"
#include "Graphics.h"
#include "TextEngine.h"
#include "bsEffects.h"
#include "bsUtils.h"

namespace {

constexpr int W = 827, H = 489;

void RandomPixels(TbsBitmap& b, uint32_t seed, bool keyed = false)
{
    std::mt19937 rng(seed);
    const size_t n = size_t(b.Width()) * b.Height();
    for (size_t i = 0; i < n; ++i)
        b.Bits()[i] = keyed && (rng() % 4 == 0) ? bsTransparentKey : rng();
}

// ---- peers ----

void BM_MemcpyDestination(benchmark::State& st)
{
    std::vector<uint32_t> a(size_t(W) * H, 1), b(size_t(W) * H);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyDestination);

// The platform's AlphaBlend of the same area with random alpha (pixman OVER on premultiplied pixels).
void BM_PlatformAlphaBlend(benchmark::State& st)
{
    TbsBitmap src, dst;
    src.SetSize(W, H);
    dst.SetSize(W, H);
    RandomPixels(src, 1);
    src.CheckRGBA();
    RandomPixels(dst, 2);
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (auto _ : st)
        AlphaBlend(dst.DC(), 0, 0, W, H, src.DC(), 0, 0, W, H, bf);
}
BENCHMARK(BM_PlatformAlphaBlend);

// ---- row kernels and drawing into a bitmap ----

void BM_TransparentRow(benchmark::State& st)
{
    TbsBitmap src, dst;
    src.SetSize(W, H);
    dst.SetSize(W, H);
    RandomPixels(src, 3, true);
    for (auto _ : st) {
        bsKernels.TransparentRow(src.Bits(), dst.Bits(), W * H);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransparentRow);

void BM_BlendRowMMX(benchmark::State& st)
{
    TbsBitmap src, dst;
    src.SetSize(W, H);
    dst.SetSize(W, H);
    RandomPixels(src, 4);
    RandomPixels(dst, 5);
    for (auto _ : st) {
        BlendRowMMX(src.Bits(), dst.Bits(), W * H);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlendRowMMX);

void DrawInto(benchmark::State& st, int sw, int sh, bool alpha)
{
    TbsBitmap src, dst;
    src.SetSize(sw, sh);
    dst.SetSize(W, H);
    RandomPixels(src, 6);
    src.SetAlphaBlend(alpha);
    for (auto _ : st) {
        src.Draw(&dst, TRect{0, 0, W, H});
        benchmark::ClobberMemory();
    }
}

void BM_DrawUnscaledOpaque(benchmark::State& st) { DrawInto(st, W, H, false); }
BENCHMARK(BM_DrawUnscaledOpaque);
void BM_DrawScaledUp2Opaque(benchmark::State& st) { DrawInto(st, (W + 1) / 2, (H + 1) / 2, false); }
BENCHMARK(BM_DrawScaledUp2Opaque);
void BM_DrawScaledDown2Opaque(benchmark::State& st) { DrawInto(st, W * 2, H * 2, false); }
BENCHMARK(BM_DrawScaledDown2Opaque);
void BM_DrawUnscaledAlpha(benchmark::State& st) { DrawInto(st, W, H, true); }
BENCHMARK(BM_DrawUnscaledAlpha);

// ---- blur and text ----

void BM_StackBlur(benchmark::State& st)
{
    TbsBitmap b;
    b.SetSize(W, H);
    RandomPixels(b, 7);
    for (auto _ : st)
        StackBlurBitmap(&b, int(st.range(0)));
}
BENCHMARK(BM_StackBlur)->Arg(1)->Arg(20);

std::string LongText()
{
    std::string t;
    for (int i = 0; i < 100000; ++i)
        t += i % 5 ? char('a' + i % 26) : ' ';
    return t;
}

void BM_TextExtentOfLongText(benchmark::State& st)
{
    TBitmap b;
    b.SetSize(8, 8);
    const std::string text = LongText();
    TSize size;
    for (auto _ : st)
        GetTextExtentPoint32(b.Canvas()->Handle(), text, &size);
}
BENCHMARK(BM_TextExtentOfLongText);

void BM_FitTextToWidth(benchmark::State& st)
{
    TBitmap b;
    b.SetSize(8, 8);
    const std::string text = LongText();
    for (auto _ : st) {
        std::string t = text;
        FitTextToWidth(b.Canvas(), t, 400);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_FitTextToWidth);

// ---- reported ----

void BM_Morph(benchmark::State& st)
{
    const int w = int(st.range(0)), h = int(st.range(1));
    TbsEffectBmp a(w, h), b(w, h);
    std::mt19937 rng(8);
    for (int i = 0; i < a.Size; ++i) {
        a.Bits[i] = uint8_t(rng());
        b.Bits[i] = uint8_t(rng());
    }
    for (auto _ : st)
        a.Morph(&b, 0.5);
}
BENCHMARK(BM_Morph)->Args({120, 40})->Args({W, H});

void BM_DrawGlowText(benchmark::State& st)
{
    TBitmap b;
    b.SetSize(300, 40);
    for (auto _ : st)
        DrawGlowText(b.Canvas(), TRect{10, 5, 290, 35}, "澜岳rOde格式视频转换器", DT_SINGLELINE | DT_VCENTER, 0, clWhite, 5);
}
BENCHMARK(BM_DrawGlowText);

void BM_BuildMaskRegionDataChecker(benchmark::State& st)
{
    TBitmap m;
    m.SetPixelFormat(pf32bit);
    m.SetSize(1000, 1000);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x)
            reinterpret_cast<uint32_t*>(m.ScanLine(y))[x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    std::vector<uint8_t> data;
    for (auto _ : st)
        benchmark::DoNotOptimize(BuildMaskRegionData(&m, 0, 0, data));
}
BENCHMARK(BM_BuildMaskRegionDataChecker);

} // namespace
