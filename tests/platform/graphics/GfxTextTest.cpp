#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <fstream>
#include <thread>

#include "Codecs.h"

#include "GfxTestUtil.h"
#include "TextEngine.h"

namespace {

// A memory DC with the test font of cell height 13: ascent 11, descent 2, narrow 7, wide 13.
struct TTextDC : TTestDC {
    HFONT Font;
    explicit TTextDC(int w = 120, int h = 60, int height = 13) : TTestDC(w, h)
    {
        LOGFONT lf;
        lf.lfHeight = height;
        std::strcpy(lf.lfFaceName, "PlatformTest");
        Font = CreateFontIndirect(lf);
        SelectObject(DC, Font);
        Fill(0xFFFFFF);
    }
    ~TTextDC() { SelectObject(DC, GetStockObject(DEFAULT_GUI_FONT)); DeleteObject(Font); }
    TRect Calc(const char* text, UINT flags, int width = 1000)
    {
        TRect r{0, 0, width, 0};
        DrawText(DC, text, -1, &r, flags | DT_CALCRECT);
        return r;
    }
};

TEST(GfxText, TestFontMetrics)
{
    TTextDC d;
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(d.DC, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_EQ(tm.tmDescent, 2);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 7);
    TSize s;
    ASSERT_TRUE(GetTextExtentPoint32(d.DC, "ab格", &s));
    EXPECT_EQ(s, (TSize{27, 13}));
    // Invalid UTF-8: each bad byte is one box.
    ASSERT_TRUE(GetTextExtentPoint32(d.DC, "a\xff\xfe", &s));
    EXPECT_EQ(s.cx, 21);
    TTextDC neg(10, 10, -13);
    ASSERT_TRUE(GetTextExtentPoint32(neg.DC, "x", &s));
    EXPECT_EQ(s, (TSize{7, 13}));
}

TEST(GfxText, DrawTextLayoutTable)
{
    struct Case {
        const char* text;
        UINT flags;
        int width;
        TRect want;
        int result;
    } cases[] = {
        {"", 0, 100, {0, 0, 0, 13}, 13},
        {"abc", 0, 100, {0, 0, 21, 13}, 13},
        {"a&bc", 0, 100, {0, 0, 21, 13}, 13},                    // the prefix character is not drawn
        {"a&&b", 0, 100, {0, 0, 21, 13}, 13},                    // && is one &
        {"ab&", 0, 100, {0, 0, 14, 13}, 13},                     // a final lone & is dropped
        {"a&bc", DT_NOPREFIX, 100, {0, 0, 28, 13}, 13},
        {"a&bc", DT_HIDEPREFIX, 100, {0, 0, 21, 13}, 13},
        {"ab\r\ncd\n\rx", 0, 100, {0, 0, 14, 39}, 39},           // CR LF and LF CR are one break each
        {"ab\n", 0, 100, {0, 0, 14, 26}, 26},                    // a trailing break counts a line
        {"ab\n\ncd", 0, 100, {0, 0, 14, 39}, 39},
        {"ab\r\ncd", DT_SINGLELINE, 100, {0, 0, 28, 13}, 13},
        {"ab cd格式。", DT_WORDBREAK, 50, {0, 0, 48, 26}, 26},
        {"ab cd", DT_WORDBREAK, 0, {0, 0, 14, 26}, 26},          // zero width: one piece per line
        {"abcdefgh", DT_WORDBREAK, 20, {0, 0, 56, 13}, 13},      // a piece wider than the line stays whole
        {"a  b", DT_WORDBREAK, 14, {0, 0, 7, 26}, 26},           // spaces dropped at the break
        {"（格式）", DT_WORDBREAK, 30, {0, 0, 26, 26}, 26},       // no break after （ or before ）
        {"a\tb", 0, 100, {0, 0, 14, 13}, 13},                    // a tab has no width
        {"a\tb", DT_EXPANDTABS, 100, {0, 0, 63, 13}, 13},        // stops every 8 average widths
        {"abcdefgh", DT_END_ELLIPSIS | DT_SINGLELINE, 50, {0, 0, 49, 13}, 13},
        {"abcdefgh", DT_END_ELLIPSIS | DT_SINGLELINE, 10, {0, 0, 21, 13}, 13},   // at least "..."
        {"/usr/x/file", DT_PATH_ELLIPSIS | DT_SINGLELINE, 60, {0, 0, 56, 13}, 13},
    };
    for (const Case& c : cases) {
        TTextDC d;
        TRect r{0, 0, c.width, 0};
        int h = DrawText(d.DC, c.text, -1, &r, c.flags | DT_CALCRECT);
        EXPECT_EQ(r, c.want) << c.text << " flags " << c.flags;
        EXPECT_EQ(h, c.result) << c.text;
    }
}

// DT_PATH_ELLIPSIS leaves out a text's middle: a path keeps its file name whole (with its "/") after the
// folder's start and end; a name too wide for that shows alone, its start and its end kept with the
// extension; texts of one folder whose names differ stay different. Narrow characters are 7 wide, "..." 21.
TEST(GfxText, PathEllipsisKeepsTheFileName)
{
    TTextDC d;
    const struct {
        const char* Text;
        int Width;
        const char* Want;
    } cases[] = {
        {"/home/user/videos/trip 1.mp4", 196, "/home/user/videos/trip 1.mp4"},   // fits: as it is
        {"/home/user/videos/trip 1.mp4", 150, "/hom...eos/trip 1.mp4"},          // the folder's middle goes
        {"/home/user/videos/trip 1.mp4", 100, ".../trip 1.mp4"},                 // the name alone fits
        {"/usr/x/file", 60, ".../file"},
        {"/a/the summer trip, part 2.mp4", 100, "the ...t 2.mp4"},               // the name alone
        {"/a/the summer trip, part 1.mp4", 100, "the ...t 1.mp4"},
        {"/a/abcdefghijklmnop", 62, "abc...op"},                                  // no extension
        {"abcdefghij", 50, "ab...ij"},                                            // no "/": the middle goes
        {"/x/abcdef", 10, "..."},                                                 // at least "..."
    };
    for (const auto& c : cases) {
        const std::string cut = EllipsisText(d.DC, c.Text, c.Width, DT_PATH_ELLIPSIS);
        EXPECT_EQ(cut, c.Want) << c.Text << " in " << c.Width;
        // DrawText measures and draws the same text.
        TSize size;
        GetTextExtentPoint32(d.DC, cut, &size);
        EXPECT_EQ(d.Calc(c.Text, DT_SINGLELINE | DT_PATH_ELLIPSIS, c.Width).Right, size.cx) << c.Text;
    }
    // The end ellipsis keeps the start; no ellipsis asked for, no cut.
    EXPECT_EQ(EllipsisText(d.DC, "/home/user/videos/trip 1.mp4", 100, DT_END_ELLIPSIS), "/home/user/...");
    EXPECT_EQ(EllipsisText(d.DC, "/home/user/videos/trip 1.mp4", 100, 0), "/home/user/videos/trip 1.mp4");
}

TEST(GfxText, PlacementAndPrefixUnderline)
{
    TTextDC d(30, 20);
    SetBkMode(d.DC, TRANSPARENT);
    // "&ab": a is underlined (the row below the baseline: y = 11), b is not.
    TRect r{0, 0, 30, 20};
    EXPECT_EQ(DrawText(d.DC, "&ab", -1, &r, DT_SINGLELINE), 13);
    EXPECT_EQ(d.Px(0, 11) & 0xFFFFFF, 0u);
    EXPECT_EQ(d.Px(6, 11) & 0xFFFFFF, 0u);
    EXPECT_EQ(d.Px(7, 11) & 0xFFFFFF, 0xFFFFFFu);
    // Glyph boxes: x from 1 to advance - 1, rows from the cell top + 1 to the baseline.
    EXPECT_EQ(d.Px(1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(d.Px(0, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(d.Px(1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(d.Px(5, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(d.Px(6, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(d.Px(1, 1) >> 24, 0u);   // text writes alpha 0

    struct Case {
        UINT flags;
        int left, top, result;
    } cases[] = {
        {DT_SINGLELINE | DT_CENTER, 4, 0, 13},                 // (23 - 14) / 2 = 4 (floor)
        {DT_SINGLELINE | DT_RIGHT, 9, 0, 13},
        {DT_SINGLELINE | DT_VCENTER, 0, 2, 15},               // (18 - 13) / 2 = 2, result = bottom offset
        {DT_SINGLELINE | DT_BOTTOM, 0, 5, 18},
    };
    for (const Case& c : cases) {
        TTextDC t(30, 20);
        SetBkMode(t.DC, OPAQUE);
        SetBkColor(t.DC, RGB(255, 0, 0));
        TRect rr{0, 0, 23, 18};
        EXPECT_EQ(DrawText(t.DC, "ab", -1, &rr, c.flags), c.result) << c.flags;
        // The opaque cell starts at the line's top-left.
        EXPECT_EQ(t.Px(c.left, c.top) & 0xFFFFFF, 0xFF0000u) << c.flags;
        if (c.left > 0) {
            EXPECT_EQ(t.Px(c.left - 1, c.top) & 0xFFFFFF, 0xFFFFFFu) << c.flags;
        }
    }
}

TEST(GfxText, ClippingAndBadInput)
{
    TTextDC d(40, 20);
    SetBkMode(d.DC, TRANSPARENT);
    TRect r{0, 0, 10, 13};
    DrawText(d.DC, "abc", -1, &r, DT_SINGLELINE);
    EXPECT_EQ(d.Px(9, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(d.Px(10, 5) & 0xFFFFFF, 0xFFFFFFu);   // clipped to the rectangle
    d.Fill(0xFFFFFF);
    DrawText(d.DC, "abc", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_EQ(d.Px(10, 5) & 0xFFFFFF, 0u);
    // count beyond the text, negative and partial counts.
    TRect c{0, 0, 100, 0};
    EXPECT_EQ(DrawText(d.DC, "ab", 50, &c, DT_CALCRECT), 13);
    EXPECT_EQ(c.Right, 14);
    c = TRect{0, 0, 100, 0};
    DrawText(d.DC, "格式abc", 2, &c, DT_CALCRECT);
    EXPECT_EQ(c.Right, 26);
    EXPECT_EQ(DrawText(0x20100005, "x", -1, &c, 0), 0);
    EXPECT_EQ(DrawText(d.DC, "x", -1, nullptr, 0), 0);
    // A megabyte of text lays out.
    std::string big(1 << 20, 'x');
    c = TRect{0, 0, 100, 0};
    EXPECT_EQ(DrawText(d.DC, big, -1, &c, DT_CALCRECT | DT_SINGLELINE), 13);
    EXPECT_EQ(c.Right, 7 << 20);
}

TEST(GfxText, TextOutAlignmentAndTabs)
{
    TTextDC d(60, 30);
    SetBkMode(d.DC, TRANSPARENT);
    SetTextAlign(d.DC, TA_RIGHT | TA_BASELINE);
    ASSERT_TRUE(TextOut(d.DC, 14, 11, "a"));
    EXPECT_EQ(d.Px(8, 1) & 0xFFFFFF, 0u);   // box from x = 7 + 1, top = 11 - 11 + 1
    EXPECT_EQ(d.Px(7, 1) & 0xFFFFFF, 0xFFFFFFu);
    SetTextAlign(d.DC, TA_LEFT | TA_TOP | TA_UPDATECP);
    MoveToEx(d.DC, 20, 0, nullptr);
    TextOut(d.DC, 0, 0, "ab");
    TPoint p;
    GetCurrentPositionEx(d.DC, &p);
    EXPECT_EQ(p.X, 34);
    SetTextAlign(d.DC, 0);
    int stops[] = {10, 30};
    long ext = TabbedTextOut(d.DC, 0, 15, "a\tb\tc\td", 2, stops, 0);
    // a (7) -> 10, b -> 17 -> 30, c -> 37, then one space width (7) -> 44, d -> 51
    EXPECT_EQ(ext & 0xFFFF, 51);
    EXPECT_EQ(ext >> 16, 13);
    EXPECT_EQ(TabbedTextOut(d.DC, 0, 15, "a\tb", 0, nullptr, 0) & 0xFFFF, 63);
    int one[] = {20};
    EXPECT_EQ(TabbedTextOut(d.DC, 0, 15, "a\tb\tc", 1, one, 0) & 0xFFFF, 47);
    // ExtTextOut with explicit advances and an opaque clipped rectangle.
    TTextDC e(30, 13);
    SetBkColor(e.DC, RGB(0, 255, 0));
    TRect box{0, 0, 20, 13};
    int dx[] = {10, 10};
    ASSERT_TRUE(ExtTextOut(e.DC, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, "ab", dx));
    EXPECT_EQ(e.Px(11, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(e.Px(19, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(e.Px(20, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(GfxText, SubstitutesAndRealFonts)
{
    // Every family routed to the test font.
    SetFontSubstitute("*", "PlatformTest");
    TTestDC d(10, 10);
    LOGFONT lf;
    lf.lfHeight = -20;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT f = CreateFontIndirect(lf);
    SelectObject(d.DC, f);
    TEXTMETRIC tm;
    GetTextMetrics(d.DC, &tm);
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(GetFontFaceForChar(d.DC, U'a'), "PlatformTest");
    SetFontSubstitute("*", "");
    GetTextMetrics(d.DC, &tm);
    EXPECT_GT(tm.tmAscent, 14);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    EXPECT_EQ(GetFontFaceForChar(d.DC, U'r').rfind("Liberation Sans", 0), 0u);
    EXPECT_EQ(GetFontFaceForChar(d.DC, U'格').rfind("WenQuanYi Micro Hei", 0), 0u);
    // Heights beyond 2,048 px are clamped.
    lf.lfHeight = -100000;
    HFONT huge = CreateFontIndirect(lf);
    SelectObject(d.DC, huge);
    GetTextMetrics(d.DC, &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 2048);
    SelectObject(d.DC, GetStockObject(DEFAULT_GUI_FONT));
    DeleteObject(f);
    DeleteObject(huge);
    // The screen DC measures too.
    EXPECT_TRUE(GetTextMetrics(GetScreenDC(), &tm));
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_LE(GlyphCacheBytes(), GlyphCacheLimit());
    // The installed families, each once and sorted, with the ones the program's fonts resolve to.
    std::vector<std::string> families = InstalledFontFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    for (const char* name : {"Liberation Sans", "WenQuanYi Micro Hei"})
        EXPECT_TRUE(std::binary_search(families.begin(), families.end(), std::string(name))) << name;
}

} // namespace

namespace {

// Real fonts under the project fonts.conf: "Tahoma" (Liberation Sans) with a Chinese fallback and a
// prefix underline, compared with the reviewed golden; on a difference the rendering is kept in the
// build tree for a person to look at.
TEST(GfxTextGolden, TahomaWithChineseFallback)
{
    TTestDC d(110, 16);
    d.Fill(0xFFFFFF);
    LOGFONT lf;
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Tahoma");
    HFONT f = CreateFontIndirect(lf);
    SelectObject(d.DC, f);
    SetBkMode(d.DC, TRANSPARENT);
    TRect r{1, 1, 110, 16};
    DrawText(d.DC, "rOde格式 Mi&nimize", -1, &r, DT_SINGLELINE);
    SelectObject(d.DC, GetStockObject(DEFAULT_GUI_FONT));
    DeleteObject(f);

    std::string golden = std::string(TEST_GOLDEN_DIR) + "/gfx_text_tahoma.png";
    std::string rendered = std::string(TEST_BINARY_DIR) + "/gfx_text_tahoma.png";
    TSurfacePtr s = d.Surface();
    TBytes png = EncodePng(*s, nullptr, 6);
    std::ifstream in(golden, std::ios::binary);
    TBytes want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool same = false;
    if (!want.empty()) {
        TPngData g = DecodePng(want.data(), want.size());
        same = g.Width == s->Width() && g.Height == s->Height();
        for (int y = 0; same && y < s->Height(); ++y)
            for (int x = 0; same && x < s->Width(); ++x)
                same = (g.Pixels->GetPixelBGRA(x, y) & 0xFFFFFF) == (s->GetPixelBGRA(x, y) & 0xFFFFFF);
    }
    if (!same) {
        std::ofstream(rendered, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ADD_FAILURE() << "text differs from " << golden << "; rendered: " << rendered;
    }
}

} // namespace

namespace {

TEST(GfxText, EightThreadsDrawTextAtOnce)
{
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &bad] {
            TTestDC d(200, 20);
            LOGFONT lf;
            lf.lfHeight = -10 - t;   // every thread its own size: new glyphs while others draw
            std::strcpy(lf.lfFaceName, t % 2 ? "Arial" : "宋体");
            HFONT f = CreateFontIndirect(lf);
            SelectObject(d.DC, f);
            for (int i = 0; i < 30; ++i) {
                d.Fill(0xFFFFFF);
                TRect r{0, 0, 200, 20};
                if (DrawText(d.DC, "格式转换 Convert " + std::to_string(i), -1, &r, DT_SINGLELINE) <= 0)
                    ++bad;
            }
            SelectObject(d.DC, GetStockObject(DEFAULT_GUI_FONT));
            DeleteObject(f);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_LE(GlyphCacheBytes(), GlyphCacheLimit());
}

} // namespace
