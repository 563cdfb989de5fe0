// Text benchmarks with the real fonts (fonts.conf beside the program): a list row of 24 cells of about
// 10 code points, Latin and Chinese, laid out and drawn with a warm cache; a cold glyph.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Gdi.h"
#include "TextEngine.h"

namespace {

struct TRow {
    HDC DC;
    HBITMAP Bitmap;
    HFONT Font;
    std::vector<std::string> Cells;
    TRow()
    {
        BITMAPINFO256 bi{};
        bi.bmiHeader.biWidth = 1200;
        bi.bmiHeader.biHeight = -20;
        bi.bmiHeader.biBitCount = 32;
        void* bits;
        Bitmap = CreateDIBSection(0, bi.Info(), DIB_RGB_COLORS, &bits, 0, 0);
        DC = CreateCompatibleDC(0);
        SelectObject(DC, Bitmap);
        LOGFONT lf;
        lf.lfHeight = -12;
        std::strcpy(lf.lfFaceName, "Tahoma");
        Font = CreateFontIndirect(lf);
        SelectObject(DC, Font);
        SetBkMode(DC, TRANSPARENT);
        for (int i = 0; i < 24; ++i)
            Cells.push_back(i % 2 ? "视频转换格式" + std::to_string(i) + "ab" : "Movie_" + std::to_string(i) + ".avi");
    }
    ~TRow()
    {
        DeleteDC(DC);
        DeleteObject(Bitmap);
        DeleteObject(Font);
    }
    void Run(UINT extra)
    {
        for (int i = 0; i < 24; ++i) {
            TRect r{i * 50, 0, i * 50 + 48, 18};
            DrawText(DC, Cells[size_t(i)], -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | extra);
        }
    }
};

void BM_ListRowLayout(benchmark::State& st)
{
    TRow row;
    row.Run(0);
    for (auto _ : st)
        row.Run(DT_CALCRECT);
}
BENCHMARK(BM_ListRowLayout);

void BM_ListRowDraw(benchmark::State& st)
{
    TRow row;
    row.Run(0);
    for (auto _ : st)
        row.Run(0);
}
BENCHMARK(BM_ListRowDraw);

void BM_ColdGlyph(benchmark::State& st)
{
    TRow row;
    row.Run(0);
    char32_t c = 0x4E00;
    for (auto _ : st) {
        // A code point never drawn before at a size never used before.
        std::string s;
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
        ++c;
        TSize sz;
        GetTextExtentPoint32(row.DC, s, &sz);
        if (c > 0x9FA0)
            c = 0x4E00;
    }
    st.counters["cache_bytes"] = double(GlyphCacheBytes());
    st.counters["cache_limit"] = double(GlyphCacheLimit());
}
BENCHMARK(BM_ColdGlyph)->Iterations(2000);

} // namespace
