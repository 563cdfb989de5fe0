// Raster benchmarks on the main window's size (827 x 489, 32 bpp) against the memory bandwidth and
// bare pixman of the same run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "Gdi.h"

namespace {

// Times fills, copies, depth conversion, stretching, alpha blending and region union through the
// GDI-style calls, beside memset, memcpy and pixman doing work of the same size. Surfaces, brushes
// and regions are set up before each timed loop and released after it, so the loop holds only the
// calls being measured. The two region benchmarks draw on ManyRects with the same seeds, so both
// libraries unite identical rectangles.
constexpr int W = 827, H = 489;

// A memory DC with its own DIB section selected into it. It owns both handles and deletes them at
// scope end, so an instance must not be copied.
struct TSurfaceDC {
    HDC DC;
    HBITMAP Bitmap;
    explicit TSurfaceDC(int bpp = 32, int w = W, int h = H)
    {
        BITMAPINFO256 bi{};
        bi.bmiHeader.biWidth = w;
        // A negative height makes the rows top-down: row 0 comes first in memory.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biBitCount = WORD(bpp);
        void* bits;
        Bitmap = CreateDIBSection(0, bi.Info(), DIB_RGB_COLORS, &bits, 0, 0);
        DC = CreateCompatibleDC(0);
        SelectObject(DC, Bitmap);
    }
    ~TSurfaceDC()
    {
        // The DC goes first, because GDI does not delete a bitmap that is still selected into a
        // DC.
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
};

void BM_Memset(benchmark::State& st)
{
    std::vector<uint32_t> buf(size_t(W) * H);
    for (auto _ : st) {
        std::memset(buf.data(), st.iterations() & 0xFF, buf.size() * 4);
        // Makes the compiler assume the buffer is read, so it cannot drop the stores as dead.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memset);

void BM_Memcpy(benchmark::State& st)
{
    std::vector<uint32_t> a(size_t(W) * H), b(size_t(W) * H);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

void BM_FillRect(benchmark::State& st)
{
    TSurfaceDC d;
    HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
    TRect r{0, 0, W, H};
    for (auto _ : st)
        FillRect(d.DC, &r, b);
    DeleteObject(b);
}
BENCHMARK(BM_FillRect);

void BM_BitBlt32(benchmark::State& st)
{
    TSurfaceDC s, d;
    for (auto _ : st)
        BitBlt(d.DC, 0, 0, W, H, s.DC, 0, 0, SRCCOPY);
}
BENCHMARK(BM_BitBlt32);

void BM_FillAndBlitWindow(benchmark::State& st)
{
    TSurfaceDC s, d;
    HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
    TRect r{0, 0, W, H};
    for (auto _ : st) {
        FillRect(s.DC, &r, b);
        BitBlt(d.DC, 0, 0, W, H, s.DC, 0, 0, SRCCOPY);
    }
    DeleteObject(b);
}
BENCHMARK(BM_FillAndBlitWindow);

void BM_BitBlt24To32(benchmark::State& st)
{
    TSurfaceDC s(24), d;
    for (auto _ : st)
        BitBlt(d.DC, 0, 0, W, H, s.DC, 0, 0, SRCCOPY);
}
BENCHMARK(BM_BitBlt24To32);

void BM_StretchBltDouble(benchmark::State& st)
{
    // Halves rounded up: 414 x 245 for 827 x 489, so the scale is just under 2.
    TSurfaceDC s(32, (W + 1) / 2, (H + 1) / 2), d;
    for (auto _ : st)
        StretchBlt(d.DC, 0, 0, W, H, s.DC, 0, 0, (W + 1) / 2, (H + 1) / 2, SRCCOPY);
}
BENCHMARK(BM_StretchBltDouble);

void BM_StretchBltHalf(benchmark::State& st)
{
    TSurfaceDC s(32, W * 2, H * 2), d;
    for (auto _ : st)
        StretchBlt(d.DC, 0, 0, W, H, s.DC, 0, 0, W * 2, H * 2, SRCCOPY);
}
BENCHMARK(BM_StretchBltHalf);

void BM_AlphaBlend(benchmark::State& st)
{
    TSurfaceDC s, d;
    // A constant alpha of 255 leaves the blending to each source pixel's own alpha.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (auto _ : st)
        AlphaBlend(d.DC, 0, 0, W, H, s.DC, 0, 0, W, H, bf);
}
BENCHMARK(BM_AlphaBlend);

void BM_PixmanOver(benchmark::State& st)
{
    std::vector<uint32_t> a(size_t(W) * H), b(size_t(W) * H);
    // The image uses the vector's memory without copying it, so the vector must outlive it; the
    // stride is in bytes.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, a.data(), W * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, b.data(), W * 4);
    for (auto _ : st)
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanOver);

// Makes 7 x 7 squares on a 10-pixel grid, 100 to a row, shifted by seed both ways. With seed 3, i
// = 205 gives x = 53, y = 23. Squares of one set never touch, but those of seeds 0 and 3 overlap
// in 4 x 4 corners.
std::vector<TRect> ManyRects(int seed)
{
    std::vector<TRect> r;
    for (int i = 0; i < 10000; ++i) {
        int x = (i % 100) * 10 + seed, y = (i / 100) * 10 + seed;
        r.push_back(TRect{x, y, x + 7, y + 7});
    }
    return r;
}

HRGN MakeRegion(const std::vector<TRect>& rects)
{
    // RGNDATA is one block, with the rectangles directly behind the header.
    std::vector<uint8_t> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(TRect));
    RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(rects.size()), 0, TRect{}};
    std::memcpy(buf.data(), &h, sizeof h);
    std::memcpy(buf.data() + sizeof h, rects.data(), rects.size() * sizeof(TRect));
    return ExtCreateRegion(nullptr, DWORD(buf.size()), reinterpret_cast<RGNDATA*>(buf.data()));
}

void BM_CombineRgn(benchmark::State& st)
{
    // CombineRgn writes into an existing region, so d has to be created first, here empty.
    HRGN a = MakeRegion(ManyRects(0)), b = MakeRegion(ManyRects(3)), d = CreateRectRgn(0, 0, 0, 0);
    for (auto _ : st)
        CombineRgn(d, a, b, RGN_OR);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
}
BENCHMARK(BM_CombineRgn);

void BM_PixmanUnion(benchmark::State& st)
{
    auto make = [](int seed) {
        std::vector<pixman_box32_t> boxes;
        for (const TRect& r : ManyRects(seed))
            boxes.push_back(pixman_box32_t{r.Left, r.Top, r.Right, r.Bottom});
        pixman_region32_t g;
        pixman_region32_init_rects(&g, boxes.data(), int(boxes.size()));
        // The struct is returned by value and takes its rectangle storage along, so only the
        // caller's copy is finalised.
        return g;
    };
    pixman_region32_t a = make(0), b = make(3), d;
    pixman_region32_init(&d);
    for (auto _ : st)
        pixman_region32_union(&d, &a, &b);
    pixman_region32_fini(&a);
    pixman_region32_fini(&b);
    pixman_region32_fini(&d);
}
BENCHMARK(BM_PixmanUnion);

} // namespace
