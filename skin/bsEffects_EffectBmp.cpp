// TbsEffectBmp: the 24-bit effect image, its transitions, filters and geometry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>

#include "SysUtils.h"
#include "bsEffects.h"

namespace {

// The one generator of the noise filters.
std::minstd_rand NoiseRandom;

// A uniform integer 0..n - 1.
int RandomBelow(int n)
{
    // The generator's range is widened to 64 bits, so the product below cannot overflow. The
    // result scales instead of taking a remainder: for n = 10 the largest draw gives 2147483645 *
    // 10 / 2147483646 = 9, so n itself is not reached.
    const uint64_t span = uint64_t(std::minstd_rand::max()) - std::minstd_rand::min() + 1;
    return int(uint64_t(NoiseRandom() - std::minstd_rand::min()) * uint64_t(n) / span);
}

// A channel value from a real one: rounded (halves to even) and limited to 0..255; NaN gives 0.
inline uint8_t ClampByte(double v)
{
    // Written as a negated test because every comparison with NaN is false; v <= 0.0 would let NaN
    // through to the integer conversion.
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    // Adding and taking away 2^52 leaves v rounded to an integer in the current rounding mode (to nearest,
    // halves to even), as nearbyint does, without the call.
    constexpr double Shift = 4503599627370496.0;
    // At 2^52 neighbouring doubles are 1 apart, so the addition itself rounds: 2.5 gives 2 and 3.5
    // gives 4. Compiler options that reorder floating-point arithmetic would cancel the two steps
    // and leave plain truncation.
    return uint8_t(int((v + Shift) - Shift));
}

// Kf limited to 0..1, NaN counting as 0.
inline double LimitKf(double Kf) { return Kf > 0.0 ? std::min(Kf, 1.0) : 0.0; }

// Rounds to an int for pixel positions and counts. NaN gives 0.
inline int Nearest(double v)
{
    if (!(v == v))
        return 0;
    // The limit of 1e9 keeps the conversion inside the int range, where a larger double would be
    // undefined behaviour.
    return int(RoundHalfEven(std::clamp(v, -1e9, 1e9)));
}

// The blend of the gradient transitions: S·t + O·(1 − t) on three bytes.
inline void BlendTriple(uint8_t* s, const uint8_t* o, double t)
{
    // t is the share of s that stays: 1 keeps s, 0 takes o. With s = 200, o = 100 and t = 0.25 the
    // byte becomes 50 + 75 = 125.
    for (int c = 0; c < 3; ++c)
        s[c] = ClampByte(s[c] * t + o[c] * (1.0 - t));
}

} // namespace

// The noise filters share this generator and do not reseed it, so the same seed followed by the
// same sequence of calls on images of the same size draws the same noise.
void SetEffectNoiseSeed(uint32_t Seed) { NoiseRandom.seed(Seed); }

// ---------------------------------------------------------------------------------------------------------
// Construction and output

TbsEffectBmp::TbsEffectBmp(int cx, int cy) { Allocate(cx, cy); }

// Creates the pixel section and sets Handle, Bits, Width, Height and Size together, only once it
// exists. After a refused size or a failed creation those fields keep their values, which is why
// the other methods test Bits before touching pixels.
void TbsEffectBmp::Allocate(int cx, int cy)
{
    if (cx <= 0 || cy <= 0)
        return;
    BmpHeader = BITMAPINFOHEADER{};
    BmpHeader.biSize = sizeof(BITMAPINFOHEADER);
    BmpHeader.biWidth = cx;
    // A negative height makes the section top-down, so row 0 in memory is the top row of the
    // picture.
    BmpHeader.biHeight = -cy;
    BmpHeader.biPlanes = 1;
    BmpHeader.biBitCount = 24;
    BmpHeader.biCompression = BI_RGB;
    // BmpInfo is what the GDI calls for drawing and for GetDIBits receive, so it has to describe
    // the section exactly.
    BmpInfo.bmiHeader = BmpHeader;
    void* bits = nullptr;
    HBITMAP h = CreateDIBSection(0, &BmpInfo, DIB_RGB_COLORS, &bits, 0, 0);
    if (!h || !bits) {
        if (h)
            DeleteObject(h);
        return;
    }
    Handle = h;
    Bits = static_cast<uint8_t*>(bits);
    Width = cx;
    Height = cy;
    // Counts whole rows, not Width * 3: DIB rows are padded to a multiple of 4 bytes, so 5 pixels
    // take 16 bytes and not 15. CreateCopy and Wave copy this many bytes.
    Size = RowBytes() * cy;
}

// Takes a bitmap handle and returns a new object that the caller must delete. It returns an object
// even when the handle cannot be read or the allocation fails; the caller has to test Bits.
TbsEffectBmp* TbsEffectBmp::CreateFromhWnd(HBITMAP hBmp)
{
    BITMAP bm{};
    auto* e = new TbsEffectBmp();
    if (!GetObject(hBmp, int(sizeof(BITMAP)), &bm))
        return e;
    // The sign of the height only tells the row order, so its absolute value is used; the new
    // section is top-down either way.
    e->Allocate(bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight);
    if (!e->Bits)
        return e;
    // GetDIBits converts any depth (1-bit masks included) to the 24-bit rows.
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    GetDIBits(dc, hBmp, 0, UINT(e->Height), e->Bits, &e->BmpInfo, DIB_RGB_COLORS);
    DeleteDC(dc);
    return e;
}

// Returns a new object that the caller must delete. A null source becomes the size 0 x 0, which
// Allocate refuses, so the result has no pixels.
TbsEffectBmp* TbsEffectBmp::CreateCopy(TbsEffectBmp* hBmp)
{
    auto* e = new TbsEffectBmp(hBmp ? hBmp->Width : 0, hBmp ? hBmp->Height : 0);
    // Bits is set only for a positive size, which can only have come from a source that is not
    // null. Both images then have equal rows, and one block copy covers them, padding included.
    if (e->Bits)
        std::memcpy(e->Bits, hBmp->Bits, size_t(e->Size));
    return e;
}

// The pixel memory belongs to the section, so deleting the handle also ends the life of Bits.
TbsEffectBmp::~TbsEffectBmp()
{
    if (Handle)
        DeleteObject(Handle);
}

// Also checks that both images have pixels, so a caller that passes this test may read O without a
// null check of its own.
bool TbsEffectBmp::SameSize(const TbsEffectBmp* O) const
{
    return Bits && O && O->Bits && O->Width == Width && O->Height == Height;
}

// Packs the three bytes in memory order, the first one lowest. SetPixel unpacks them the same way,
// so a value read here can be written back unchanged. A position outside the image gives 0, the
// same as a black pixel.
TColor TbsEffectBmp::GetPixel(int X, int Y) const
{
    if (!Bits || X < 0 || Y < 0 || X >= Width || Y >= Height)
        return 0;
    const uint8_t* p = RowAddress(Y) + 3 * X;
    return TColor(p[0] | (p[1] << 8) | (p[2] << 16));
}

void TbsEffectBmp::SetPixel(int X, int Y, TColor Color)
{
    if (!Bits || X < 0 || Y < 0 || X >= Width || Y >= Height)
        return;
    uint8_t* p = RowAddress(Y) + 3 * X;
    p[0] = uint8_t(Color);
    p[1] = uint8_t(Color >> 8);
    p[2] = uint8_t(Color >> 16);
}

// Line must have room for Width * 3 bytes; the row padding is not copied. A row outside the image
// leaves Line untouched.
void TbsEffectBmp::GetScanLine(int Y, uint8_t* Line) const
{
    if (Bits && Line && Y >= 0 && Y < Height)
        std::memcpy(Line, RowAddress(Y), size_t(Width) * 3);
}

// The counterpart of GetScanLine: reads Width * 3 bytes from Line and leaves the row padding
// alone.
void TbsEffectBmp::SetScanLine(int Y, const uint8_t* Line)
{
    if (Bits && Line && Y >= 0 && Y < Height)
        std::memcpy(RowAddress(Y), Line, size_t(Width) * 3);
}

void TbsEffectBmp::Draw(HDC hDC, int x, int y)
{
    if (Bits)
        SetDIBitsToDevice(hDC, x, y, DWORD(Width), DWORD(Height), 0, 0, 0, UINT(Height), Bits, &BmpInfo, DIB_RGB_COLORS);
}

void TbsEffectBmp::Stretch(HDC hDC, int x, int y, int cx, int cy)
{
    if (Bits)
        StretchDIBits(hDC, x, y, cx, cy, 0, 0, Width, Height, Bits, &BmpInfo, DIB_RGB_COLORS, SRCCOPY);
}

// Copies the part at (x, y) to (hx, hy) without scaling, as both extents are the same cx and cy.
// Extents below 1 are refused because StretchDIBits would take a negative one as mirroring.
void TbsEffectBmp::DrawRect(HDC hDC, int hx, int hy, int x, int y, int cx, int cy)
{
    if (Bits && cx > 0 && cy > 0)
        StretchDIBits(hDC, hx, hy, cx, cy, x, y, cx, cy, Bits, &BmpInfo, DIB_RGB_COLORS, SRCCOPY);
}

// ---------------------------------------------------------------------------------------------------------
// Transitions

void TbsEffectBmp::Morph(TbsEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    // After this 0 keeps the image and 1 gives BMP, with no value outside that range reaching the
    // tables.
    Kf = LimitKf(Kf);
    const double k0 = 1.0 - Kf;
    // The two products of every byte value, made once (the same doubles the products give byte by byte).
    double own[256], other[256];
    // With Kf = 0.25, a byte of 100 here and 200 in BMP give own[100] + other[200] = 75 + 50 =
    // 125.
    for (int v = 0; v < 256; ++v) {
        own[v] = k0 * v;
        other[v] = Kf * v;
    }
    // ClampByte without its branches: the sums are finite, so limiting them to 0..255 first gives the same
    // bytes.
    auto blend = [&own, &other](uint8_t s, uint8_t o) {
        // The same rounding step as in ClampByte; the two must stay alike for equal results.
        constexpr double Shift = 4503599627370496.0;
        const double v = std::min(std::max(own[s] + other[o], 0.0), 255.0);
        return uint8_t(int((v + Shift) - Shift));
    };
    for (int y = 0; y < Height; ++y) {
        uint8_t* s = RowAddress(y);
        const uint8_t* o = BMP->RowAddress(y);
        // Faces run in spans of one colour: a pixel pair like the one before takes its result.
        uint32_t lastS = 0xFFFFFFFFu, lastO = 0xFFFFFFFFu;
        uint8_t last[3] = {0, 0, 0};
        for (int x = 0; x < Width; ++x, s += 3, o += 3) {
            const uint32_t ps = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
            const uint32_t po = uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16;
            // A packed pixel uses only 24 bits, so the start value 0xFFFFFFFF matches none and the
            // first pixel of each row is always computed. Both pixels are packed before s is
            // overwritten.
            if (ps != lastS || po != lastO) {
                lastS = ps;
                lastO = po;
                for (int c = 0; c < 3; ++c)
                    last[c] = blend(s[c], o[c]);
            }
            s[0] = last[0];
            s[1] = last[1];
            s[2] = last[2];
        }
    }
}

// Blends the part of BMP that starts at (StartX, StartY) into Rct. Right and Bottom are exclusive
// here, unlike in CopyRect. Pixels without a partner in BMP are left as they are.
void TbsEffectBmp::MorphRect(TbsEffectBmp* BMP, double Kf, const TRect& Rct, int StartX, int StartY)
{
    if (!Bits || !BMP || !BMP->Bits)
        return;
    Kf = LimitKf(Kf);
    const double k0 = 1.0 - Kf;
    for (int64_t y = std::max(Rct.Top, 0); y < std::min(Rct.Bottom, Height); ++y) {
        // The offset counts from the unclipped Top, so clipping does not shift the picture: with
        // Top = -5 and StartY = 0, row 0 takes row 5 of BMP. The 64-bit sum cannot overflow for
        // extreme rectangles.
        const int64_t by = StartY + (y - Rct.Top);
        if (by < 0 || by >= BMP->Height)
            continue;
        for (int64_t x = std::max(Rct.Left, 0); x < std::min(Rct.Right, Width); ++x) {
            const int64_t bx = StartX + (x - Rct.Left);
            if (bx < 0 || bx >= BMP->Width)
                continue;
            uint8_t* s = RowAddress(int(y)) + 3 * x;
            const uint8_t* o = BMP->RowAddress(int(by)) + 3 * bx;
            for (int c = 0; c < 3; ++c)
                s[c] = ClampByte(k0 * s[c] + Kf * o[c]);
        }
    }
}

void TbsEffectBmp::CopyRect(TbsEffectBmp* BMP, const TRect& Rct, int StartX, int StartY)
{
    if (!Bits || !BMP || !BMP->Bits)
        return;
    // Right and Bottom are inclusive: the rectangle 0, 0, 9, 9 copies 10 x 10 pixels. The limits
    // are therefore the last column and row, not the sizes.
    const int right = std::min(Rct.Right, Width - 1), bottom = std::min(Rct.Bottom, Height - 1);
    for (int64_t y = std::max(Rct.Top, 0); y <= bottom; ++y) {
        const int64_t by = StartY + (y - Rct.Top);
        if (by < 0 || by >= BMP->Height)
            continue;
        for (int64_t x = std::max(Rct.Left, 0); x <= right; ++x) {
            const int64_t bx = StartX + (x - Rct.Left);
            if (bx < 0 || bx >= BMP->Width)
                continue;
            std::memcpy(RowAddress(int(y)) + 3 * x, BMP->RowAddress(int(by)) + 3 * bx, 3);
        }
    }
}

// Opens BMP from the middle column outwards, with a gradient from the band to each side edge. For
// a width of 100 and Kf = 0.5: n = 50, g = 25, step = 0.04, and columns 25 to 75 are BMP; column 0
// is reached with t at about 1 and keeps its own colour.
void TbsEffectBmp::MorphHGrad(TbsEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    const int w = Width, n = Nearest(w * LimitKf(Kf));
    const int g = (w - n) / 2;
    // When the band leaves no room for a gradient, a step of 1 avoids the division by zero and
    // lets a column beyond the band's edge keep its own colour.
    const double step = g == 0 ? 1.0 : 1.0 / g;
    const int l = std::max(w / 2 - n / 2, 0), r = std::min(w / 2 + n / 2, w - 1);
    for (int y = 0; y < Height; ++y) {
        uint8_t* s = RowAddress(y);
        const uint8_t* o = BMP->RowAddress(y);
        if (l <= r)
            std::memcpy(s + 3 * l, o + 3 * l, size_t(r - l + 1) * 3);
        // Both gradients start on the band's edge column with t = 0, which gives BMP again, so the
        // copied band is not disturbed.
        double t = 0.0;
        for (int x = l; x >= 0; --x) {
            BlendTriple(s + 3 * x, o + 3 * x, t);
            t = std::min(t + step, 1.0);
        }
        t = 0.0;
        for (int x = r; x < w; ++x) {
            BlendTriple(s + 3 * x, o + 3 * x, t);
            t = std::min(t + step, 1.0);
        }
    }
}

// The vertical counterpart of MorphHGrad: a band of rows around the middle is BMP, and the
// gradients run up and down from it.
void TbsEffectBmp::MorphVGrad(TbsEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    const int h = Height, n = Nearest(h * LimitKf(Kf));
    const int g = (h - 1 - n) / 2;
    // Without room for a gradient the step is 0, so t stays 0 and the rows outside the band take
    // BMP whole. MorphHGrad uses 1 in this case.
    const double step = g == 0 ? 0.0 : 1.0 / g;
    const int l = std::max(h / 2 - n / 2, 0), r = std::min(h / 2 + n / 2, h - 1);
    const size_t bytes = size_t(Width) * 3;
    for (int y = l; y <= r; ++y)
        std::memcpy(RowAddress(y), BMP->RowAddress(y), bytes);
    auto blendRow = [&](int y, double t) {
        uint8_t* s = RowAddress(y);
        const uint8_t* o = BMP->RowAddress(y);
        for (int x = 0; x < Width; ++x)
            BlendTriple(s + 3 * x, o + 3 * x, t);
    };
    double t = 0.0;
    for (int y = l; y >= 0; --y) {
        blendRow(y, t);
        t = std::min(t + step, 1.0);
    }
    t = 0.0;
    for (int y = r; y < h; ++y) {
        blendRow(y, t);
        t = std::min(t + step, 1.0);
    }
}

// The gradient runs along the longer side; a square image takes the horizontal one.
void TbsEffectBmp::MorphGrad(TbsEffectBmp* BMP, double Kf)
{
    if (Width < Height)
        MorphVGrad(BMP, Kf);
    else
        MorphHGrad(BMP, Kf);
}

// BMP enters at the left edge: column 0 takes it whole, and the share of the own image grows up to
// column n, where it is about 1. For a width of 100 and Kf = 0.25, n = 25 and step = 0.04.
void TbsEffectBmp::MorphLeftGrad(TbsEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    int n = Nearest(Width * LimitKf(Kf));
    // The upper limit must come after the lower one: an image one column wide then ends with n =
    // 0, and the loop below stays inside the row.
    if (n < 1)
        n = 1;
    if (n > Width - 1)
        n = Width - 1;
    const double step = n == 0 ? 1.0 : 1.0 / n;
    for (int y = 0; y < Height; ++y) {
        uint8_t* s = RowAddress(y);
        const uint8_t* o = BMP->RowAddress(y);
        double t = 0.0;
        for (int x = 0; x <= n; ++x) {
            BlendTriple(s + 3 * x, o + 3 * x, t);
            t = std::min(t + step, 1.0);
        }
    }
}

void TbsEffectBmp::MorphRightGrad(TbsEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    // m is the leftmost column that changes. It stays at or below Width - 1, so the divisor in
    // step is at least 1, and the last column takes BMP even for Kf = 0.
    const int m = std::clamp(Width - Nearest(Width * LimitKf(Kf)), 0, Width - 1);
    const double step = 1.0 / (Width - m);
    for (int y = 0; y < Height; ++y) {
        uint8_t* s = RowAddress(y);
        const uint8_t* o = BMP->RowAddress(y);
        double t = 0.0;
        for (int x = Width - 1; x >= m; --x) {
            BlendTriple(s + 3 * x, o + 3 * x, t);
            t = std::min(t + step, 1.0);
        }
    }
}

// Moves the own picture right by n + 1 columns and fills the space with the last n + 1 columns of
// BMP. For w = 10 and Kf = 0.3, n = 3 and s0 = 6: columns 4 to 9 take the old 0 to 5, and columns
// 0 to 3 take 6 to 9 of BMP.
void TbsEffectBmp::MorphPush(TbsEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    const int w = Width, n = std::clamp(Nearest(w * LimitKf(Kf)), 0, w - 1);
    const int s0 = std::max(w - n - 1, 0);
    for (int y = 0; y < Height; ++y) {
        uint8_t* s = RowAddress(y);
        const uint8_t* o = BMP->RowAddress(y);
        // Goes from right to left because the row is moved in place; the other direction would
        // read pixels that were already overwritten.
        for (int x = w - 1; x >= n; --x)
            std::memcpy(s + 3 * x, s + 3 * std::max(x - n - 1, 0), 3);
        for (int x = 0; x <= n; ++x)
            std::memcpy(s + 3 * x, o + 3 * std::min(s0 + x, w - 1), 3);
    }
}

void TbsEffectBmp::MorphLeftSlide(TbsEffectBmp* BMP, double Kf) { MorphSlide(BMP, Kf, true); }

void TbsEffectBmp::MorphRightSlide(TbsEffectBmp* BMP, double Kf) { MorphSlide(BMP, Kf, false); }

// The leading Kf of BMP's width slides in: from the right edge over the left (ToLeft) or from the left edge
// over the right.
void TbsEffectBmp::MorphSlide(TbsEffectBmp* BMP, double Kf, bool ToLeft)
{
    if (!SameSize(BMP))
        return;
    const int w = Width;
    // An image one column wide has an upper limit of 0, below the lower limit of 1. std::clamp
    // does not allow that; this order gives n = 0 and nothing is copied.
    const int n = std::min(std::max(Nearest(w * LimitKf(Kf)), 1), w - 1);
    for (int y = 0; y < Height; ++y) {
        uint8_t* s = RowAddress(y);
        const uint8_t* o = BMP->RowAddress(y);
        // Starts one column early because j is advanced before use. For w = 10 and n = 3 it runs
        // over 7, 8 and 9: ToLeft copies these columns of BMP to 0, 1 and 2, otherwise columns 0,
        // 1 and 2 of BMP go to 7, 8 and 9.
        int j = std::max(w - n - 1, 0);
        for (int k = 0; k < n; ++k) {
            j = std::min(j + 1, w - 1);
            if (ToLeft)
                std::memcpy(s + 3 * k, o + 3 * j, 3);
            else
                std::memcpy(s + 3 * j, o + 3 * k, 3);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Filters

namespace {

// Applies Fn, a function of the byte's value alone, to every colour byte of the image: its 256 results are
// made once and looked up.
template <class F>
void ForEachByte(TbsEffectBmp& E, F&& Fn)
{
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = Fn(uint8_t(v));
    // Stops at Width * 3, so the row padding is not changed.
    for (int y = 0; y < E.Height; ++y) {
        uint8_t* s = E.RowAddress(y);
        for (int i = 0; i < E.Width * 3; ++i)
            s[i] = table[s[i]];
    }
}

} // namespace

// Moves each byte towards 255 by the share Kf: with 0.2, a byte of 100 becomes 80 + 51 = 131. At 1
// the image is white.
void TbsEffectBmp::ChangeBrightness(double Kf)
{
    Kf = LimitKf(Kf);
    ForEachByte(*this, [Kf](uint8_t c) { return ClampByte((1.0 - Kf) * c + Kf * 255.0); });
}

// Scales each byte towards 0: with 0.2, a byte of 100 becomes 80. At 1 the image is black.
void TbsEffectBmp::ChangeDarkness(double Kf)
{
    Kf = LimitKf(Kf);
    ForEachByte(*this, [Kf](uint8_t c) { return ClampByte((1.0 - Kf) * c); });
}

void TbsEffectBmp::Invert()
{
    ForEachByte(*this, [](uint8_t c) { return uint8_t(255 - c); });
}

void TbsEffectBmp::GrayScale()
{
    for (int y = 0; y < Height; ++y) {
        uint8_t* s = RowAddress(y);
        for (int x = 0; x < Width; ++x, s += 3) {
            // Bytes are stored blue, green, red, so the red weight goes to s[2]. The weights add
            // up to 1, which keeps a pixel that is already gray at its value.
            const uint8_t g = ClampByte(0.3 * s[2] + 0.59 * s[1] + 0.11 * s[0]);
            s[0] = s[1] = s[2] = g;
        }
    }
}

void TbsEffectBmp::SplitSample(int x, int y, int Amount, uint8_t* Out) const
{
    // The four samples at Amount up, down, left and right; an index leaving the image is mirrored as the
    // filters do, then kept inside it.
    auto place = [](int64_t v, int64_t a, int64_t n) {
        // The sums are 64-bit because a large Amount would overflow an int.
        int64_t lo = v - a, hi = v + a;
        if (lo < 0)
            lo = v;
        if (hi >= n)
            hi = n - v;
        // The last limit also covers a negative Amount, where lo lies above v and hi below it.
        return std::pair<int, int>{int(std::clamp<int64_t>(lo, 0, n - 1)), int(std::clamp<int64_t>(hi, 0, n - 1))};
    };
    const auto [u, d] = place(y, Amount, Height);
    const auto [l, r] = place(x, Amount, Width);
    // The samples are the corners of a rectangle, each pairing the upper or lower row with the
    // left or right column; the pixel at (x, y) is not one of them unless an index falls back to
    // it.
    const uint8_t* p[4] = {RowAddress(u) + 3 * l, RowAddress(d) + 3 * l, RowAddress(u) + 3 * r, RowAddress(d) + 3 * r};
    // Each channel is summed from the four samples before it is written, so Out may be a pixel of
    // the same image, even one of the samples. The division drops the fraction: a sum of 7 gives
    // 1.
    for (int c = 0; c < 3; ++c)
        Out[c] = uint8_t((p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4);
}

// Works in place, so samples above the current row are already blurred while those below are not.
// Another loop order would give a different picture.
void TbsEffectBmp::SplitBlur(int Amount)
{
    if (Amount == 0 || !Bits)
        return;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            SplitSample(x, y, Amount, RowAddress(y) + 3 * x);
}

// Fills each block of ASize x ASize pixels with the colour of its top left pixel; blocks at the
// right and bottom edges are cut to the image.
void TbsEffectBmp::Mosaic(int ASize)
{
    if (ASize < 2 || !Bits)
        return;
    for (int by = 0; by < Height; by += ASize)
        for (int bx = 0; bx < Width; bx += ASize) {
            uint8_t c[3];
            // The colour is kept apart because the fill writes over its source pixel as well.
            std::memcpy(c, RowAddress(by) + 3 * bx, 3);
            for (int y = by; y < std::min(by + ASize, Height); ++y)
                for (int x = bx; x < std::min(bx + ASize, Width); ++x)
                    std::memcpy(RowAddress(y) + 3 * x, c, 3);
        }
}

void TbsEffectBmp::AddMonoNoise(int Amount)
{
    if (Amount <= 0 || !Bits)
        return;
    for (int y = 0; y < Height; ++y) {
        uint8_t* s = RowAddress(y);
        for (int x = 0; x < Width; ++x, s += 3) {
            // One draw serves all three channels, so the noise changes lightness rather than
            // colour. Amount = 10 gives offsets from -5 to 4.
            const int v = RandomBelow(Amount) - Amount / 2;
            for (int c = 0; c < 3; ++c)
                s[c] = uint8_t(std::clamp(s[c] + v, 0, 255));
        }
    }
}

void TbsEffectBmp::AddColorNoise(int Amount)
{
    if (Amount <= 0 || !Bits)
        return;
    for (int y = 0; y < Height; ++y) {
        uint8_t* s = RowAddress(y);
        // Each channel has its own draw. The order of pixels and channels decides which draw goes
        // where, so changing it changes the picture for a given seed.
        for (int x = 0; x < Width; ++x, s += 3)
            for (int c = 2; c >= 0; --c)   // red, then green, then blue
                s[c] = uint8_t(std::clamp(s[c] + RandomBelow(Amount) - Amount / 2, 0, 255));
    }
}

void TbsEffectBmp::Wave(int XDIV, int YDIV, int RatioVal)
{
    if (XDIV == 0 || YDIV == 0 || !Bits)
        return;
    // Pixels are fetched from displaced positions that may already have been written, so the
    // source has to be an untouched copy.
    std::vector<uint8_t> copy(Bits, Bits + Size);
    for (int x = 0; x < Width; ++x) {
        // The vertical shift depends on the column only and the horizontal one on the row only.
        // With XDIV = 10 and RatioVal = 5, column 16 has sin(1.6) * 5, about 5, so its row 20
        // takes a pixel from row 25.
        const double dy = std::sin(double(x) / XDIV) * RatioVal;
        for (int y = 0; y < Height; ++y) {
            const double dx = std::sin(double(y) / YDIV) * RatioVal;
            // Positions beyond the image repeat its edge pixels.
            const int sx = std::clamp(Nearest(dx + x), 0, Width - 1);
            const int sy = std::clamp(Nearest(dy + y), 0, Height - 1);
            std::memcpy(RowAddress(y) + 3 * x, copy.data() + ptrdiff_t(sy) * RowBytes() + 3 * sx, 3);
        }
    }
}

namespace {

// In a mask, white means leave the pixel alone. The test is exact, so a nearly white pixel counts
// as part of the area to be changed.
inline bool IsWhite(const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// The mask filters need an image with pixels and a mask of its width at least as high as it.
bool MaskFits(const TbsEffectBmp& S, const TbsEffectBmp* Msk)
{
    // The mask may be taller than the image, but not wider: the filters read it at the image's own
    // coordinates.
    return S.Bits && S.Width > 0 && S.Height > 0 && Msk && Msk->Bits && Msk->Width == S.Width && Msk->Height >= S.Height;
}

} // namespace

// The mask decides only which pixels are written. The samples come from the whole image, so
// colours from outside the masked area can mix in.
void TbsEffectBmp::MaskBlur(TbsEffectBmp* Msk, int Amount)
{
    if (!MaskFits(*this, Msk) || Amount == 0)
        return;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (!IsWhite(Msk->RowAddress(y) + 3 * x))
                SplitSample(x, y, Amount, RowAddress(y) + 3 * x);
}

void TbsEffectBmp::MaskAntialiasing(TbsEffectBmp* Msk, int Amount)
{
    if (!MaskFits(*this, Msk) || Amount == 0)
        return;
    auto clampTo = [](int64_t v, int n) { return int(std::clamp<int64_t>(v, 0, n - 1)); };
    for (int y = 0; y < Height; ++y) {
        int64_t u = int64_t(y) - Amount, d = int64_t(y) + Amount;
        if (u < 0)
            u = y;
        if (d >= Msk->Height)
            d = int64_t(Height) - y;
        const int mu = clampTo(u, Msk->Height), md = clampTo(d, Msk->Height);
        for (int x = 0; x < Width; ++x) {
            if (IsWhite(Msk->RowAddress(y) + 3 * x))
                continue;
            int64_t l = int64_t(x) - Amount, r = int64_t(x) + Amount;
            if (l < 0)
                l = x;
            if (r >= Width)
                r = int64_t(Width) - x;
            const int ml = clampTo(l, Width), mr = clampTo(r, Width);
            // Only a masked pixel with white at one of the four diagonal mask positions is
            // smoothed, which limits the blur to the border of the area. The mask itself is not
            // changed, so pixels already smoothed do not affect this choice.
            if (IsWhite(Msk->RowAddress(mu) + 3 * ml) || IsWhite(Msk->RowAddress(md) + 3 * ml) ||
                IsWhite(Msk->RowAddress(mu) + 3 * mr) || IsWhite(Msk->RowAddress(md) + 3 * mr))
                SplitSample(x, y, Amount, RowAddress(y) + 3 * x);
        }
    }
}

void TbsEffectBmp::MaskFillColor(TbsEffectBmp* Msk, TColor C, double kf)
{
    if (!MaskFits(*this, Msk))
        return;
    // System colour constants are turned into real RGB values before the channels are taken apart.
    const COLORREF rgb = ColorToRGB(C);
    // Ordered blue, green, red to match the bytes of a pixel.
    const double fill[3] = {double(GetBValue(rgb)), double(GetGValue(rgb)), double(GetRValue(rgb))};
    // NaN counts as 0 and leaves the colours as they are; otherwise ClampByte would turn the
    // masked pixels black. Other values are not limited here, only their results: kf = 2 with a
    // byte of 100 and a fill of 150 gives -100 + 300 = 200.
    if (!(kf == kf))
        kf = 0.0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            if (IsWhite(Msk->RowAddress(y) + 3 * x))
                continue;
            uint8_t* s = RowAddress(y) + 3 * x;
            for (int c = 0; c < 3; ++c)
                s[c] = ClampByte((1.0 - kf) * s[c] + kf * fill[c]);
        }
}

// ---------------------------------------------------------------------------------------------------------
// Geometry

void TbsEffectBmp::Rotate90_1(TbsEffectBmp* Dst)
{
    // Dst must already have the swapped size, or nothing happens. It must also be another object:
    // a square image passed as its own target would pass this test and be overwritten while it is
    // read.
    if (!Bits || !Dst || !Dst->Bits || Dst->Width != Height || Dst->Height != Width)
        return;
    // Turns counter-clockwise: the top right pixel (Width - 1, 0) lands in row 0, column 0 of Dst.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            std::memcpy(Dst->RowAddress(Width - 1 - x) + 3 * y, RowAddress(y) + 3 * x, 3);
}

void TbsEffectBmp::Rotate90_2(TbsEffectBmp* Dst)
{
    if (!Bits || !Dst || !Dst->Bits || Dst->Width != Height || Dst->Height != Width)
        return;
    // Turns clockwise: the top left pixel lands in row 0, column Height - 1, the top right corner
    // of Dst.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            std::memcpy(Dst->RowAddress(x) + 3 * (Height - 1 - y), RowAddress(y) + 3 * x, 3);
}

// Writes the rows in reverse order into Dst, which needs the same size and must be another object,
// since rows are read after others have been written.
void TbsEffectBmp::FlipVert(TbsEffectBmp* Dst)
{
    if (!SameSize(Dst))
        return;
    for (int y = 0; y < Height; ++y)
        std::memcpy(Dst->RowAddress(Height - 1 - y), RowAddress(y), size_t(Width) * 3);
}

// Works from source to target: each source pixel is painted as a block at its scaled position, so
// Dst keeps its own size and no colours are averaged. When shrinking, several source pixels hit
// the same target and the last one stays.
void TbsEffectBmp::Resize(TbsEffectBmp* Dst)
{
    if (!Bits || !Dst || !Dst->Bits)
        return;
    const double fx = double(Dst->Width - 1) / Width, fy = double(Dst->Height - 1) / Height;
    // The extra pixel makes neighbouring blocks overlap, which closes gaps left by rounding. From
    // width 10 to 31, fx = 3 and bw = 4: blocks start at 0, 3, 6 and so on, and the last covers 27
    // to 30.
    const int bw = Nearest(fx) + 1, bh = Nearest(fy) + 1;
    for (int y = 0; y < Height; ++y) {
        const int ty = Nearest(y * fy);
        for (int x = 0; x < Width; ++x) {
            const int tx = Nearest(x * fx);
            const uint8_t* s = RowAddress(y) + 3 * x;
            for (int yy = ty; yy < std::min(ty + bh, Dst->Height); ++yy)
                for (int xx = tx; xx < std::min(tx + bw, Dst->Width); ++xx)
                    std::memcpy(Dst->RowAddress(yy) + 3 * xx, s, 3);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The skin's names for the transitions and effects

void ApplyMorph(TbsEffectBmp* S, TbsMorphKind Kind, TbsEffectBmp* O, double Kf)
{
    using TMorphProc = void (*)(TbsEffectBmp&, TbsEffectBmp*, double);
    // Indexed by the numeric value of Kind, so the entries must stay in the order of the
    // TbsMorphKind values.
    static constexpr TMorphProc Procs[] = {
        [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.Morph(o, k); },
        [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphGrad(o, k); },
        [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphLeftGrad(o, k); },
        [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphRightGrad(o, k); },
        [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphLeftSlide(o, k); },
        [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphRightSlide(o, k); },
        [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphPush(o, k); },
    };
    const int k = int(Kind);
    // A kind outside the table or a null S does nothing. O needs no test here because the
    // transitions check it through SameSize.
    if (S && k >= 0 && k < int(std::size(Procs)))
        Procs[k](*S, O, Kf);
}

void ApplyInActiveEffect(TbsEffectBmp* S, TbsInActiveEffect Effect, double Amount)
{
    using TEffectProc = void (*)(TbsEffectBmp&, double);
    // Indexed by the value of Effect, so the order matters here too. Amount means different
    // things: a share from 0 to 1 for brightness and darkness, a number rounded to an integer for
    // noise and blur, and nothing for GrayScale and Invert.
    static constexpr TEffectProc Procs[] = {
        [](TbsEffectBmp& e, double a) { e.ChangeBrightness(a); },
        [](TbsEffectBmp& e, double a) { e.ChangeDarkness(a); },
        [](TbsEffectBmp& e, double) { e.GrayScale(); },
        [](TbsEffectBmp& e, double a) { e.AddMonoNoise(Nearest(a)); },
        [](TbsEffectBmp& e, double a) { e.SplitBlur(Nearest(a)); },
        [](TbsEffectBmp& e, double) { e.Invert(); },
    };
    const int k = int(Effect);
    if (S && k >= 0 && k < int(std::size(Procs)))
        Procs[k](*S, Amount);
}
