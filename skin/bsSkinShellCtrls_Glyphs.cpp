// The dialogs' five tool glyphs, 16 x 16 PNG pictures with alpha drawn here pixel by pixel and registered as
// program resources: "BS_BACK_PNG" (a blue round button with a white arrow left), "BS_UP_PNG" (a yellow folder
// with a green arrow up), "BS_NEWFOLDER_PNG" (a yellow folder with a red star), "BS_LVSTYLE_PNG" (a small blue
// window holding six coloured squares), "BS_STRETCH_PNG" (four green arrows to the corners).
#include "bsSkinShellCtrls_Dialogs.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "PngImage.h"
#include "Streams.h"
#include "bsPngImageList.h"

namespace {

constexpr int N = 16;

// A 16 x 16 picture of straight-alpha pixels.
struct TGlyph {
    uint32_t Px[N][N] = {};   // 0xAARRGGBB
    void Set(int x, int y, uint32_t argb)
    {
        if (x >= 0 && x < N && y >= 0 && y < N)
            Px[y][x] = argb;
    }
    void Fill(int x0, int y0, int x1, int y1, uint32_t argb)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, argb);
    }
};

// The folder both folder glyphs start from.
void Folder(TGlyph& g)
{
    g.Fill(1, 3, 6, 4, 0xFFD8A020);       // tab
    g.Fill(1, 5, 14, 13, 0xFFF0C040);     // body
    g.Fill(1, 5, 14, 5, 0xFFFFE080);      // light edge
    g.Fill(1, 13, 14, 13, 0xFFB08010);    // shadow edge
    g.Fill(14, 5, 14, 13, 0xFFB08010);
}

TGlyph Back()
{
    TGlyph g;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double dx = x + 0.5 - 8, dy = y + 0.5 - 8, d = std::sqrt(dx * dx + dy * dy);
            if (d <= 7.5) {
                const int shade = int(200 - 8 * dy);
                g.Set(x, y, 0xFF000000u | uint32_t(std::max(20, 40 - int(dy))) << 16 |
                                uint32_t(std::clamp(shade - 60, 60, 200)) << 8 | uint32_t(std::clamp(shade + 40, 120, 255)));
            } else if (d <= 8.2)
                g.Set(x, y, 0x80204080);
        }
    // White arrow pointing left.
    g.Fill(5, 7, 11, 8, 0xFFFFFFFF);
    for (int i = 0; i < 4; ++i)
        g.Fill(4 + i, 7 - i, 4 + i, 8 + i, 0xFFFFFFFF);
    return g;
}

TGlyph Up()
{
    TGlyph g;
    Folder(g);
    // Green arrow pointing up.
    g.Fill(7, 6, 8, 12, 0xFF20A020);
    for (int i = 0; i < 4; ++i)
        g.Fill(7 - i, 3 + i, 8 + i, 3 + i, 0xFF30C030);
    return g;
}

TGlyph NewFolder()
{
    TGlyph g;
    Folder(g);
    // Red star at the top right.
    const uint32_t red = 0xFFE02020;
    g.Fill(11, 0, 12, 6, red);
    g.Fill(9, 2, 14, 4, red);
    g.Set(10, 1, red), g.Set(13, 1, red), g.Set(10, 5, red), g.Set(13, 5, red);
    g.Set(11, 3, 0xFFFFE040), g.Set(12, 3, 0xFFFFE040);
    return g;
}

TGlyph ViewStyle()
{
    TGlyph g;
    g.Fill(1, 1, 14, 14, 0xFF2050C0);     // window frame
    g.Fill(1, 1, 14, 3, 0xFF3070E0);      // title
    g.Fill(2, 4, 13, 13, 0xFFFFFFFF);     // client
    const uint32_t colours[6] = {0xFFE03030, 0xFF30B030, 0xFF3060E0, 0xFFE0C020, 0xFFC040C0, 0xFF20B0B0};
    for (int i = 0; i < 6; ++i) {
        const int cx = 3 + (i % 3) * 4, cy = 5 + (i / 3) * 4;
        g.Fill(cx, cy, cx + 2, cy + 2, colours[i]);
    }
    return g;
}

TGlyph Stretch()
{
    TGlyph g;
    const uint32_t green = 0xFF20A030;
    for (int i = 0; i < 5; ++i) {
        g.Set(2 + i, 2 + i, green), g.Set(13 - i, 2 + i, green), g.Set(2 + i, 13 - i, green), g.Set(13 - i, 13 - i, green);
        g.Set(3 + i, 2 + i, green), g.Set(12 - i, 2 + i, green), g.Set(3 + i, 13 - i, green), g.Set(12 - i, 13 - i, green);
    }
    // The arrow heads in the corners.
    g.Fill(1, 1, 5, 2, green), g.Fill(1, 1, 2, 5, green);
    g.Fill(10, 1, 14, 2, green), g.Fill(13, 1, 14, 5, green);
    g.Fill(1, 13, 5, 14, green), g.Fill(1, 10, 2, 14, green);
    g.Fill(10, 13, 14, 14, green), g.Fill(13, 10, 14, 14, green);
    return g;
}

struct TStoredGlyph {
    const char* Name;
    std::vector<uint8_t> Png;
};

std::vector<TStoredGlyph>& Store()
{
    static std::vector<TStoredGlyph> store;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::pair<const char*, TGlyph> glyphs[] = {{"BS_BACK_PNG", Back()},
                                                          {"BS_UP_PNG", Up()},
                                                          {"BS_NEWFOLDER_PNG", NewFolder()},
                                                          {"BS_LVSTYLE_PNG", ViewStyle()},
                                                          {"BS_STRETCH_PNG", Stretch()}};
        store.reserve(std::size(glyphs));
        for (const auto& [name, g] : glyphs) {
            TBitmap b;
            b.SetPixelFormat(pf32bit);
            b.SetSize(N, N);
            for (int y = 0; y < N; ++y) {
                uint8_t* row = b.ScanLine(y);
                for (int x = 0; x < N; ++x) {
                    const uint32_t p = g.Px[y][x];
                    row[4 * x] = uint8_t(p), row[4 * x + 1] = uint8_t(p >> 8), row[4 * x + 2] = uint8_t(p >> 16);
                    row[4 * x + 3] = uint8_t(p >> 24);
                }
            }
            TPngImage png;
            png.AssignAlphaBitmap(&b);
            TMemoryStream s;
            png.SaveToStream(&s);
            const auto* bytes = static_cast<const uint8_t*>(s.Memory());
            store.push_back({name, std::vector<uint8_t>(bytes, bytes + s.Size())});
            RegisterResource(name, store.back().Png.data(), store.back().Png.size());
        }
    });
    return store;
}

}   // namespace

void RegisterDialogGlyphs() { Store(); }

bool AddDialogGlyph(TbsPngImageList* List, const std::string& Name)
{
    for (const TStoredGlyph& g : Store())
        if (Name == g.Name) {
            TReadOnlyMemoryStream s(g.Png.data(), int64_t(g.Png.size()));
            TPngImage png;
            png.LoadFromStream(&s);
            List->PngImages()->AddItem()->SetPngImage(&png);
            return true;
        }
    return false;
}
