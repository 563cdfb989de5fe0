// TbsBitmap: life cycle, pixel and alpha operations, colour adjustments, reflections, links, the drawing
// overloads and MergeDraw. The core drawing operations live with the kernels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Exceptions.h"
#include "SysUtils.h"
#include "bsEffects.h"

namespace {

// The size outlives a failed SetSize, so this rectangle says nothing about whether there are
// pixels; Empty does.
TRect WholeOf(const TbsBitmap& B) { return TRect{0, 0, B.Width(), B.Height()}; }

// R clipped to the bitmap (negative Left and Top become 0, Right and Bottom limited to the size).
TRect ClipToBitmap(const TRect& R, const TbsBitmap& B)
{
    // A rectangle wholly outside comes back inverted: on a bitmap 100 wide, 120..150 becomes Left
    // 120, Right 100. The callers therefore test IsEmpty before they use the result.
    return TRect{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, B.Width()), std::min(R.Bottom, B.Height())};
}

} // namespace

// Fills in only the header fields that hold for every size; SetSize adds width and height. Until
// it succeeds there is no DC and no pixel memory.
TbsBitmap::TbsBitmap()
{
    BITMAPINFOHEADER& h = FBitmapInfo.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
}

// Leaves the registry first, so that no lookup by DC can return a bitmap whose DC is about to go.
// The canvas is owned here and is detached from the DC before either is destroyed.
TbsBitmap::~TbsBitmap()
{
    UnregisterBitmap(this);
    if (FCanvas) {
        FCanvas->SetHandle(0);
        delete FCanvas;
        FCanvas = nullptr;
    }
    ReleasePixels();
}

// Clears the fields as well as the handles, so a second call does nothing. FWidth and FHeight stay
// as they were, which is why emptiness is judged by FHandle.
void TbsBitmap::ReleasePixels()
{
    if (FDC) {
        // GDI does not delete a bitmap that is still selected into a DC, so the original one goes
        // back in before the DC and the section are deleted.
        SelectObject(FDC, FOldBitmap);
        DeleteDC(FDC);
    }
    if (FHandle)
        DeleteObject(FHandle);
    FDC = 0;
    FHandle = 0;
    FOldBitmap = 0;
    FBits = nullptr;
}

// Drops the old pixels, builds the section and its DC in locals, and stores them in the members
// only once every step has succeeded. The old image is not carried over into the new size.
void TbsBitmap::SetSize(int AWidth, int AHeight)
{
    // Widened before the absolute value is taken, since the lowest int has no positive counterpart
    // in 32 bits; it becomes 2147483648 and is refused by the range check below.
    const int64_t w = std::llabs(int64_t(AWidth)), h = std::llabs(int64_t(AHeight));
    // The FHandle test lets a request for the current size go through after a failed attempt, when
    // the size is remembered but the pixels are gone.
    if (w == 0 || h == 0 || (w == FWidth && h == FHeight && FHandle))
        return;
    if (FCanvas)
        FCanvas->SetHandle(0);
    ReleasePixels();
    if (w > INT32_MAX || h > INT32_MAX)
        throw Exception("Can't allocate the DIB handle");
    FBitmapInfo.bmiHeader.biWidth = LONG(w);
    // A negative height makes the section top-down, so row 0 lies at FBits. Rows of 32-bit pixels
    // need no padding, and GetRowPtr can step by FWidth alone.
    FBitmapInfo.bmiHeader.biHeight = -LONG(h);
    void* bits = nullptr;
    TOwnedGdiHandle handle(CreateDIBSection(0, &FBitmapInfo, DIB_RGB_COLORS, &bits, 0, 0));
    if (!handle || !bits)
        throw Exception("Can't allocate the DIB handle");
    HDC dc = CreateCompatibleDC(0);
    if (!dc)
        throw Exception("Can't create compatible DC");
    HGDIOBJ old = SelectObject(dc, handle);
    if (!old) {
        DeleteDC(dc);
        throw Exception("Can't bslect an object into DC");
    }
    // Ownership moves to the member only here, after the last check that throws.
    FHandle = handle.Release();
    FDC = dc;
    FOldBitmap = old;
    FBits = static_cast<TbsColor*>(bits);
    // Comes after FDC and FBits are set, because the registry is searched by DC and its users draw
    // straight into the pixels.
    RegisterBitmap(this);
    if (FCanvas)
        FCanvas->SetHandle(FDC);
    FWidth = int(w);
    FHeight = int(h);
}

// The bitmap owns the canvas. Asked for before there are pixels, it is handed out without a DC,
// and the next successful SetSize binds it.
TCanvas* TbsBitmap::Canvas()
{
    if (!FCanvas) {
        FCanvas = new TCanvas();
        if (FDC)
            FCanvas->SetHandle(FDC);
    }
    return FCanvas;
}

void TbsBitmap::Clear(TbsColor Color)
{
    if (!Empty())
        bsKernels.FillRow(FBits, FWidth * FHeight, Color);
}

// ---- alpha and transparency ----

void TbsBitmap::CheckingAlphaBlend()
{
    // Cleared first, so an empty bitmap, or one whose alpha bytes are all 0 or 255, ends with the
    // flag off.
    FAlphaBlend = false;
    if (Empty())
        return;
    const size_t n = size_t(FWidth) * FHeight;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t a = bsAlphaOf(FBits[i]);
        if (a != 0 && a != 255) {
            FAlphaBlend = true;
            return;
        }
    }
}

void TbsBitmap::CheckingAlphaBlend(const TRect&) { CheckingAlphaBlend(); }

// The flag reports this call's matches only: key pixels left by an earlier call do not count
// unless Color is close to the key colour itself.
void TbsBitmap::CheckingTransparent(TbsColor Color)
{
    FTransparent = false;
    if (Empty())
        return;
    const int r = int((Color >> 16) & 0xFF), g = int((Color >> 8) & 0xFF), b = int(Color & 0xFF);
    const size_t n = size_t(FWidth) * FHeight;
    for (size_t i = 0; i < n; ++i) {
        const TbsColor p = FBits[i];
        // Each channel is compared on its own and the alpha byte is ignored. For a red of 100 the
        // values 95 to 105 match.
        if (std::abs(int((p >> 16) & 0xFF) - r) <= 5 && std::abs(int((p >> 8) & 0xFF) - g) <= 5 &&
            std::abs(int(p & 0xFF) - b) <= 5) {
            FBits[i] = bsTransparentKey;
            FTransparent = true;
        }
    }
}

void TbsBitmap::CheckingTransparent(const TRect&, TbsColor Color) { CheckingTransparent(Color); }

void TbsBitmap::SetAlpha(uint8_t Alpha)
{
    if (!Empty())
        bsKernels.SetAlphaRow(FBits, FWidth * FHeight, Alpha);
}

void TbsBitmap::SetAlpha(uint8_t Alpha, const TRect& Rect)
{
    if (Empty() || Rect.Right == Rect.Left || Rect.Bottom == Rect.Top)
        return;
    const TRect r = ClipToBitmap(Rect, *this);
    if (r.IsEmpty())
        return;
    // The kernel takes inclusive bounds, hence the - 1: columns 10 to 20 exclusive are passed as
    // 10 and 19.
    bsKernels.SetAlphaRect(FBits, FWidth, r.Left, r.Top, r.Right - 1, r.Bottom - 1, Alpha);
}

namespace {

// Every pixel p becomes F(p); with OnlyShown, fully transparent pixels stay as they are.
template <class F>
void MapPixels(TbsColor* Bits, size_t Count, bool OnlyShown, F Fn)
{
    // Skipping alpha 0 keeps key-colour pixels exactly as they are, so the colour adjustments do
    // not break transparent drawing.
    for (size_t i = 0; i < Count; ++i)
        if (!OnlyShown || (Bits[i] >> 24) != 0)
            Bits[i] = Fn(Bits[i]);
}

// Replaces each colour channel c of every pixel by Map(alpha, c); alpha stays.
template <class Map>
void MapColorChannels(TbsColor* Bits, size_t Count, Map M)
{
    MapPixels(Bits, Count, false, [&M](TbsColor p) {
        const uint32_t a = p >> 24;
        return (a << 24) | (M(a, (p >> 16) & 0xFF) << 16) | (M(a, (p >> 8) & 0xFF) << 8) | M(a, p & 0xFF);
    });
}

} // namespace

void TbsBitmap::CheckRGBA()
{
    if (!Empty())
        MapColorChannels(FBits, size_t(FWidth) * FHeight, [](uint32_t a, uint32_t c) { return std::min(c, a); });
}

// With alpha 128 a channel of 200 becomes 25600 / 255, rounded to 100. A second call multiplies
// again and darkens the image further.
void TbsBitmap::CheckRGBA2()
{
    if (!Empty())
        MapColorChannels(FBits, size_t(FWidth) * FHeight,
                         [](uint32_t a, uint32_t c) { return uint32_t(RoundHalfEven(double(a) * c / 255.0)); });
}

void TbsBitmap::FillRect(const TRect& R, TbsColor Color)
{
    if (Empty())
        return;
    const TRect r = ClipToBitmap(R, *this);
    if (r.IsEmpty())
        return;
    // One row of the colour is prepared once and blended over every line. Without the flag, Color
    // replaces the pixels, alpha byte included.
    if (FAlphaBlend) {
        // Color's own alpha decides how much of it covers the image.
        TArrayOfseColor row(size_t(r.Width()));
        bsKernels.FillRow(row.data(), r.Width(), Color);
        for (int y = r.Top; y < r.Bottom; ++y)
            bsKernels.BlendRow(row.data(), GetPixelPtr(r.Left, y), r.Width());
        EndMMX();
        return;
    }
    bsKernels.FillRectPixels(FBits, FWidth, r.Left, r.Top, r.Right - 1, r.Bottom - 1, Color);
}

// ---- colour adjustments ----

namespace {

// Hue, saturation and lightness of a pixel, each 0..1 in single precision.
void PixelToHSL(TbsColor p, float& H, float& S, float& L)
{
    const float r = float((p >> 16) & 0xFF) / 255.0f, g = float((p >> 8) & 0xFF) / 255.0f, b = float(p & 0xFF) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    L = (mx + mn) / 2.0f;
    // Greys leave here with hue and saturation 0; going on would divide by a zero difference.
    if (mx == mn) {
        H = S = 0.0f;
        return;
    }
    const float d = mx - mn;
    S = L < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    // The strongest channel picks the sector: red around 0, green around 2, blue around 4, in
    // sixths of the circle. A red with more blue than green comes out negative and is turned once
    // round below.
    if (r == mx)
        H = (g - b) / d;
    else if (g == mx)
        H = (b - r) / d + 2.0f;
    else
        H = (r - g) / d + 4.0f;
    H = H / 6.0f;
    if (H < 0.0f)
        H += 1.0f;
}

int HueChannel(float m1, float m2, float h)
{
    // The callers pass the hue shifted by a third either way, so it is brought back into 0..1
    // first.
    h = h - std::floor(h);
    float v;
    if (6.0f * h < 1.0f)
        v = m1 + (m2 - m1) * h * 6.0f;
    else if (2.0f * h < 1.0f)
        v = m2;
    else if (3.0f * h < 2.0f)
        v = m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6.0f;
    else
        v = m1;
    return int(std::clamp<int64_t>(RoundHalfEven(255.0 * double(v)), 0, 255));
}

TbsColor HSLToPixel(float H, float S, float L, TbsColor alpha)
{
    int r, g, b;
    if (S == 0.0f) {
        r = g = b = int(std::clamp<int64_t>(RoundHalfEven(255.0 * double(L)), 0, 255));
    } else {
        // Pure red (H 0, S 1, L 0.5) gives m2 = 1 and m1 = 0; red is then read at 1/3 and gets m2,
        // 255, while green and blue get 0.
        const float m2 = L <= 0.5f ? L * (1.0f + S) : L + S - L * S;
        const float m1 = 2.0f * L - m2;
        r = HueChannel(m1, m2, H + 1.0f / 3.0f);
        g = HueChannel(m1, m2, H);
        b = HueChannel(m1, m2, H - 1.0f / 3.0f);
    }
    return (alpha & 0xFF000000u) | (TbsColor(r) << 16) | (TbsColor(g) << 8) | TbsColor(b);
}

// v := nearest(x · 255) + delta, wrapped by 255 (not 256) into 0..255.
float WrapBy255(float x, int delta)
{
    // One wrap is made, which is enough for deltas from -255 to 255. 200 + 100 gives 45 and 0 - 10
    // gives 245, while exactly 255 stays 255.
    int64_t v = RoundHalfEven(double(x) * 255.0) + delta;
    if (v > 255)
        v -= 255;
    if (v < 0)
        v += 255;
    return float(v) / 255.0f;
}

} // namespace

void TbsBitmap::ApplyHSL(const std::function<void(float& H, float& S, float& L)>& Change)
{
    if (Empty())
        return;
    MapPixels(FBits, size_t(FWidth) * FHeight, true, [&Change](TbsColor p) {
        float h, s, l;
        PixelToHSL(p, h, s, l);
        Change(h, s, l);
        return HSLToPixel(h, s, l, p);
    });
}

void TbsBitmap::ChangeBitmapBrightness(int DeltaBrightness)
{
    if (DeltaBrightness == 0 || Empty())
        return;
    MapPixels(FBits, size_t(FWidth) * FHeight, true, [DeltaBrightness](TbsColor p) {
        // Channels stop at 0 and 255 instead of wrapping, so the opposite delta does not restore a
        // pixel that reached a limit.
        auto ch = [&](int shift) { return TbsColor(std::clamp(int((p >> shift) & 0xFF) + DeltaBrightness, 0, 255)) << shift; };
        return (p & 0xFF000000u) | ch(16) | ch(8) | ch(0);
    });
}

void TbsBitmap::SetBitmapHue(int Hue)
{
    const float h = float(std::clamp(Hue, 0, 255)) / 255.0f;
    // 0 and 255 both mean red, and 85 is green. Greys keep their look, since HSLToPixel ignores
    // the hue at saturation 0.
    ApplyHSL([h](float& H, float&, float&) { H = h; });
}

void TbsBitmap::ChangeBitmapSat(int DeltaSat)
{
    if (DeltaSat != 0)
        ApplyHSL([DeltaSat](float&, float& S, float&) { S = WrapBy255(S, DeltaSat); });
}

void TbsBitmap::ChangeBitmapHue(int DeltaHue)
{
    if (DeltaHue != 0)
        ApplyHSL([DeltaHue](float& H, float&, float&) { H = WrapBy255(H, DeltaHue); });
}

// ---- geometry ----

void TbsBitmap::FlipVert()
{
    if (Empty())
        return;
    TArrayOfseColor row(static_cast<size_t>(FWidth));
    // With an odd height the middle row stays in place: of five rows, 0 and 4 are swapped, then 1
    // and 3.
    for (int y = 0; y < FHeight / 2; ++y) {
        TbsColor* a = GetRowPtr(y);
        TbsColor* b = GetRowPtr(FHeight - 1 - y);
        bsKernels.CopyRow(a, row.data(), FWidth);
        bsKernels.CopyRow(b, a, FWidth);
        bsKernels.CopyRow(row.data(), b, FWidth);
    }
}

// Turns the image upside down in place and fades its alpha from the top, keeping the colours. The
// factor falls from 1 to 0 at half height, and the rows below become fully transparent. For ten
// rows, opaque pixels and Divisor 3, the first rows get alpha 85 and 68.
void TbsBitmap::ReflectionBy(int Divisor)
{
    if (Empty())
        return;
    FlipVert();
    double k = 1.0;
    const double step = 2.0 / FHeight;
    for (int y = 0; y < FHeight; ++y) {
        TbsColor* row = GetRowPtr(y);
        for (int x = 0; x < FWidth; ++x) {
            const TbsColor p = row[x];
            const uint32_t a = p >> 24;
            if (a == 0)
                continue;
            const int64_t v = std::max<int64_t>(0, RoundHalfEven(k * a) / Divisor);
            row[x] = (p & 0xFFFFFF) | (TbsColor(std::min<int64_t>(v, 255)) << 24);
        }
        k -= step;
    }
}

// The divisor sets how strong the top row is: from alpha 255 it keeps 85 here, 63 in Reflection2
// and 127 in Reflection3.
void TbsBitmap::Reflection() { ReflectionBy(3); }
void TbsBitmap::Reflection2() { ReflectionBy(4); }
void TbsBitmap::Reflection3() { ReflectionBy(2); }

// ---- links ----

TbsBitmapLink* TbsBitmap::GetBitmapLink(const TRect& Rect)
{
    // The link keeps a bare pointer to this bitmap and must not be used after it is destroyed. The
    // name is a copy taken now, and the rectangle is stored unclipped.
    auto* link = new TbsBitmapLink();
    link->SetImage(this);
    link->SetName(FName);
    link->SetRect(Rect);
    return link;
}

TbsBitmapLink* TbsBitmap::GetBitmapLink(const std::string& Rect) { return GetBitmapLink(StrToRectValue(Rect)); }

// ---- drawing overloads ----

void TbsBitmap::Draw(HDC DC, int X, int Y) { Draw(DC, X, Y, WholeOf(*this)); }

void TbsBitmap::Draw(HDC DC, int X, int Y, const TRect& SrcRect)
{
    // Source and destination get the same size, so the general overload draws without scaling.
    Draw(DC, TRect{X, Y, X + SrcRect.Width(), Y + SrcRect.Height()}, SrcRect);
}

void TbsBitmap::Draw(HDC DC, const TRect& DstRect) { Draw(DC, DstRect, WholeOf(*this)); }

void TbsBitmap::Draw(TCanvas* Canvas, int X, int Y)
{
    if (Canvas)
        Draw(Canvas->Handle(), X, Y);
}

void TbsBitmap::Draw(TCanvas* Canvas, int X, int Y, const TRect& SrcRect)
{
    if (Canvas)
        Draw(Canvas->Handle(), X, Y, SrcRect);
}

void TbsBitmap::Draw(TCanvas* Canvas, const TRect& DstRect)
{
    if (Canvas)
        Draw(Canvas->Handle(), DstRect);
}

void TbsBitmap::Draw(TCanvas* Canvas, const TRect& DstRect, const TRect& SrcRect)
{
    if (Canvas)
        Draw(Canvas->Handle(), DstRect, SrcRect);
}

void TbsBitmap::Draw(TbsBitmap* Bitmap, int X, int Y) { Draw(Bitmap, X, Y, WholeOf(*this)); }

void TbsBitmap::Draw(TbsBitmap* Bitmap, int X, int Y, const TRect& SrcRect)
{
    Draw(Bitmap, TRect{X, Y, X + SrcRect.Width(), Y + SrcRect.Height()}, SrcRect);
}

void TbsBitmap::Draw(TbsBitmap* Bitmap, const TRect& DstRect) { Draw(Bitmap, DstRect, WholeOf(*this)); }

void TbsBitmap::MergeDraw(TbsBitmap& Bitmap, int X, int Y, const TRect& SrcRect)
{
    if (Empty() || Bitmap.Empty())
        return;
    // Worked in 64 bits so that extreme positions cannot overflow. A negative source edge moves
    // the target by the same amount: Left -3 with X 10 puts source column 0 at 13.
    int64_t left = SrcRect.Left, top = SrcRect.Top, x0 = X, y0 = Y;
    if (left < 0) {
        x0 -= left;
        left = 0;
    }
    if (top < 0) {
        y0 -= top;
        top = 0;
    }
    const int64_t right = std::min<int64_t>(SrcRect.Right, Bitmap.Width());
    const int64_t bottom = std::min<int64_t>(SrcRect.Bottom, Bitmap.Height());
    for (int64_t i = left; i < right; ++i) {
        const int64_t tx = x0 + i - left;
        if (tx < 0 || tx >= FWidth)
            continue;
        for (int64_t j = top; j < bottom; ++j) {
            const int64_t ty = y0 + j - top;
            if (ty < 0 || ty >= FHeight)
                continue;
            TbsColor& d = *GetPixelPtr(int(tx), int(ty));
            const TbsColor s = *Bitmap.GetPixelPtr(int(i), int(j));
            // This bitmap's own pixel is the front: transparent ones take the other pixel whole
            // with its alpha, opaque ones stay, and the rest are blended over it. The flags of
            // neither bitmap matter.
            const uint32_t a = d >> 24;
            if (a == 0)
                d = s;
            else if (a != 255)
                d = bsKernels.BlendPixel(d, s);
        }
    }
    EndMMX();
}
