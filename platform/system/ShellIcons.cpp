// The system image lists: seventeen pictures drawn by the program on a 16-unit grid, at 16 and 32 pixels.
#include <algorithm>
#include <memory>

#include "Graphics.h"
#include "ImgList.h"
#include "ShellNamespace.h"

namespace {

// One drawing step on the 16-unit grid: a filled or outlined rectangle (x0, y0 to x1, y1 inclusive), a
// line, or a filled disc (centre x0, y0; radius x1).
struct TIconOp {
    char Kind;   // 'F' fill, 'O' outline, 'L' line, 'D' disc
    int X0, Y0, X1, Y1;
    uint32_t Color;   // 0xRRGGBB
};

constexpr uint32_t Ink = 0x404040, Paper = 0xFFFFFF, Fold = 0xC8C8C8, Tan = 0xE8C060, TanDark = 0xB08830,
                   Steel = 0x8898A8, Screen = 0x3070C0, Red = 0xC03030, Green = 0x30A050, Blue = 0x3060D0;

// A page with a folded corner, shared by the file kinds.
#define PAGE {'F', 3, 1, 12, 14, Paper}, {'O', 3, 1, 12, 14, Ink}, {'F', 10, 1, 12, 3, Fold}, {'L', 10, 1, 12, 3, Ink}

const std::vector<TIconOp> Pictures[siCount] = {
    // folder, open folder
    {{'F', 1, 3, 6, 5, TanDark}, {'F', 1, 5, 14, 13, Tan}, {'O', 1, 5, 14, 13, TanDark}},
    {{'F', 1, 3, 6, 5, TanDark}, {'F', 1, 5, 12, 13, TanDark}, {'F', 3, 8, 15, 13, Tan}, {'O', 3, 8, 15, 13, TanDark}},
    // file, video, audio, image, text, program
    {PAGE},
    {PAGE, {'F', 5, 6, 10, 11, Ink}, {'F', 5, 7, 5, 7, Paper}, {'F', 5, 9, 5, 9, Paper}, {'F', 10, 7, 10, 7, Paper},
     {'F', 10, 9, 10, 9, Paper}},
    {PAGE, {'L', 9, 5, 9, 11, Ink}, {'L', 9, 5, 11, 6, Ink}, {'D', 7, 11, 2, 0, Ink}},
    {PAGE, {'F', 4, 5, 11, 12, 0x90C8F0}, {'L', 4, 12, 7, 8, Green}, {'L', 7, 8, 11, 12, Green}, {'D', 9, 6, 1, 0, 0xF0C020}},
    {PAGE, {'L', 5, 5, 9, 5, Ink}, {'L', 5, 7, 10, 7, Ink}, {'L', 5, 9, 10, 9, Ink}, {'L', 5, 11, 8, 11, Ink}},
    {{'F', 1, 2, 14, 13, Paper}, {'O', 1, 2, 14, 13, Ink}, {'F', 2, 3, 13, 4, Blue}, {'L', 4, 7, 6, 9, Ink},
     {'L', 6, 9, 4, 11, Ink}, {'L', 8, 11, 11, 11, Ink}},
    // desktop, computer, home
    {{'F', 1, 2, 14, 11, Screen}, {'O', 1, 2, 14, 11, Ink}, {'F', 6, 12, 9, 13, Steel}, {'F', 4, 14, 11, 14, Ink}},
    {{'F', 2, 1, 13, 9, Steel}, {'F', 3, 2, 12, 8, Screen}, {'O', 2, 1, 13, 9, Ink}, {'F', 1, 11, 14, 14, Steel},
     {'O', 1, 11, 14, 14, Ink}, {'F', 10, 12, 12, 12, Green}},
    {{'L', 1, 8, 8, 1, Red}, {'L', 8, 1, 15, 8, Red}, {'F', 3, 8, 12, 14, Tan}, {'O', 3, 8, 12, 14, Ink},
     {'F', 7, 10, 9, 14, TanDark}},
    // fixed disk, removable disk, network disk, optical disc, RAM disk, trash
    {{'F', 1, 5, 14, 11, Steel}, {'O', 1, 5, 14, 11, Ink}, {'F', 11, 8, 12, 8, Green}},
    {{'F', 4, 1, 11, 14, Steel}, {'O', 4, 1, 11, 14, Ink}, {'F', 6, 2, 9, 5, Paper}, {'F', 7, 11, 8, 12, Green}},
    {{'F', 1, 3, 14, 9, Steel}, {'O', 1, 3, 14, 9, Ink}, {'L', 7, 10, 7, 12, Ink}, {'L', 2, 13, 13, 13, Blue},
     {'F', 11, 6, 12, 6, Green}},
    {{'D', 7, 7, 7, 0, 0xD0D8E0}, {'D', 7, 7, 5, 0, 0xB0C0E0}, {'D', 7, 7, 1, 0, Paper}},
    {{'F', 1, 4, 14, 11, Green}, {'O', 1, 4, 14, 11, Ink}, {'F', 3, 6, 4, 9, Ink}, {'F', 6, 6, 7, 9, Ink},
     {'F', 9, 6, 10, 9, Ink}, {'F', 12, 6, 13, 9, Ink}},
    {{'F', 3, 4, 12, 14, Steel}, {'O', 3, 4, 12, 14, Ink}, {'F', 2, 2, 13, 3, Ink}, {'F', 6, 1, 9, 1, Ink},
     {'L', 6, 6, 6, 12, Paper}, {'L', 9, 6, 9, 12, Paper}},
};

#undef PAGE

void Plot(TSurface& s, int x, int y, uint32_t rgb)
{
    if (x < 0 || y < 0 || x >= s.Width() || y >= s.Height())
        return;
    reinterpret_cast<uint32_t*>(s.ScanLine(y))[x] = 0xFF000000u | rgb;
}

// Draws one picture into the square at (left, 0) of `size` pixels.
void DrawPicture(TSurface& s, int left, int size, const std::vector<TIconOp>& ops)
{
    const int k = size / 16;
    auto cell = [&](int gx, int gy, uint32_t c) {
        for (int dy = 0; dy < k; ++dy)
            for (int dx = 0; dx < k; ++dx)
                Plot(s, left + gx * k + dx, gy * k + dy, c);
    };
    for (const TIconOp& op : ops) {
        switch (op.Kind) {
        case 'F':
            for (int y = op.Y0; y <= op.Y1; ++y)
                for (int x = op.X0; x <= op.X1; ++x)
                    cell(x, y, op.Color);
            break;
        case 'O':
            for (int x = op.X0; x <= op.X1; ++x) {
                cell(x, op.Y0, op.Color);
                cell(x, op.Y1, op.Color);
            }
            for (int y = op.Y0; y <= op.Y1; ++y) {
                cell(op.X0, y, op.Color);
                cell(op.X1, y, op.Color);
            }
            break;
        case 'L': {
            const int n = std::max(std::abs(op.X1 - op.X0), std::abs(op.Y1 - op.Y0));
            for (int i = 0; i <= n; ++i)
                cell(op.X0 + (n ? (op.X1 - op.X0) * i / n : 0), op.Y0 + (n ? (op.Y1 - op.Y0) * i / n : 0), op.Color);
            break;
        }
        case 'D':
            for (int y = op.Y0 - op.X1; y <= op.Y0 + op.X1; ++y)
                for (int x = op.X0 - op.X1; x <= op.X0 + op.X1; ++x)
                    if ((x - op.X0) * (x - op.X0) + (y - op.Y0) * (y - op.Y0) <= op.X1 * op.X1 + op.X1)
                        cell(x, y, op.Color);
            break;
        default: break;
        }
    }
}

// Kept for the life of the program (components are never deleted, only freed: this one never is).
TCustomImageList* MakeList(int size)
{
    auto* list = new TCustomImageList(nullptr);
    list->SetWidth(size);
    list->SetHeight(size);
    TBitmap strip;
    strip.SetPixelFormat(pf32bit);
    strip.SetSize(size * siCount, size);
    TSurfacePtr s = strip.Surface();
    for (int y = 0; y < s->Height(); ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(s->ScanLine(y)), s->Width(), 0u);
    for (int i = 0; i < siCount; ++i)
        DrawPicture(*s, i * size, size, Pictures[i]);
    list->Add(&strip, nullptr);
    return list;
}

}   // namespace

TCustomImageList* TShellNamespace::SystemImageList(bool large)
{
    static TCustomImageList* small = nullptr;
    static TCustomImageList* big = nullptr;
    TCustomImageList*& list = large ? big : small;
    if (!list)
        list = MakeList(large ? 32 : 16);
    return list;
}
