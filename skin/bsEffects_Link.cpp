// Bitmap links, the stack blur, alpha from grey, the rectangle parser and the colour-to-pixel routines.
#include <algorithm>
#include <array>

#include "Exceptions.h"
#include "SysUtils.h"
#include "bsEffects.h"

// ---------------------------------------------------------------------------------------------------------
// TbsBitmapLink

void TbsBitmapLink::Assign(TPersistent* Source)
{
    if (auto* l = dynamic_cast<TbsBitmapLink*>(Source)) {
        FImage = l->FImage;
        FRect = l->FRect;
        FName = l->FName;
        FMasked = l->FMasked;
        FMaskedBorder = l->FMaskedBorder;
        FMaskedAngles = l->FMaskedAngles;
        return;
    }
    TPersistent::Assign(Source);
}

bool TbsBitmapLink::Assigned() const
{
    return FImage && (int64_t(FRect.Right) - FRect.Left) * (int64_t(FRect.Bottom) - FRect.Top) > 0;
}

void TbsBitmapLink::SaveToStream(TStream* Stream)
{
    WriteStreamName(Stream, FName);
    Stream->WriteInt32(FRect.Left);
    Stream->WriteInt32(FRect.Top);
    Stream->WriteInt32(FRect.Right);
    Stream->WriteInt32(FRect.Bottom);
}

void TbsBitmapLink::LoadFromStream(TStream* Stream)
{
    FName = ReadStreamName(Stream);
    FRect.Left = Stream->ReadInt32();
    FRect.Top = Stream->ReadInt32();
    FRect.Right = Stream->ReadInt32();
    FRect.Bottom = Stream->ReadInt32();
}

void TbsBitmapLink::Draw(TCanvas* Canvas, int X, int Y)
{
    if (FImage && !FImage->Empty() && FRect.Right - int64_t(FRect.Left) >= 1 && FRect.Bottom - int64_t(FRect.Top) >= 1)
        FImage->Draw(Canvas, X, Y, FRect);
}

void TbsBitmapLink::Draw(TbsBitmap* Bitmap, int X, int Y)
{
    if (FImage && !FImage->Empty() && FRect.Right - int64_t(FRect.Left) >= 1 && FRect.Bottom - int64_t(FRect.Top) >= 1)
        FImage->Draw(Bitmap, X, Y, FRect);
}

namespace {

// Masked: the key colour or an alpha below 255, but never 0x33333333. Outside the image the value is 0.
inline bool Counts(TbsColor v) { return v != 0x33333333u && (v == bsTransparentKey || (v >> 24) < 255); }

// Whether the area (image coordinates, right and bottom exclusive) holds a counting pixel.
bool AreaCounts(const TbsBitmap* Image, int64_t L, int64_t T, int64_t R, int64_t B)
{
    if (R <= L || B <= T)
        return false;
    const bool hasPixels = Image && !Image->Empty();
    const int64_t w = hasPixels ? Image->Width() : 0, h = hasPixels ? Image->Height() : 0;
    // A part reaching outside the image holds pixels of value 0, which count.
    if (L < 0 || T < 0 || R > w || B > h)
        return true;
    for (int64_t y = T; y < B; ++y) {
        const TbsColor* row = Image->GetRowPtr(int(y));
        for (int64_t x = L; x < R; ++x)
            if (Counts(row[x]))
                return true;
    }
    return false;
}

} // namespace

void TbsBitmapLink::CheckingMasked() { CheckingMasked(TRect{}); }

void TbsBitmapLink::CheckingMasked(const TRect& Margin)
{
    FMasked = FMaskedBorder = FMaskedAngles = false;
    const int64_t L = FRect.Left, T = FRect.Top;
    const int64_t w = int64_t(FRect.Right) - L, h = int64_t(FRect.Bottom) - T;
    if (Margin.Left == 0 && Margin.Top == 0 && Margin.Right == 0 && Margin.Bottom == 0) {
        FMasked = AreaCounts(FImage, L, T, L + w, T + h);
        return;
    }
    // Each of the nine parts (local coordinates, cut to the link rectangle) is asked for a counting pixel.
    const int64_t ml = Margin.Left, mt = Margin.Top, mr = Margin.Right, mb = Margin.Bottom;
    auto part = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
        l = std::max<int64_t>(l, 0);
        t = std::max<int64_t>(t, 0);
        r = std::min(r, w);
        b = std::min(b, h);
        return AreaCounts(FImage, L + l, T + t, L + r, T + b);
    };
    FMaskedAngles = part(0, 0, ml, mt) || part(w - mr, 0, w, mt) || part(w - mr, h - mb, w, h) || part(0, h - mb, ml, h);
    FMaskedBorder = part(ml, 0, w - mr, mt) || part(ml, h - mb, w - mr, h) || part(0, mt, ml, h - mb) ||
                    part(w - mr, mt, w, h - mb);
    FMasked = part(ml, mt, w - mr, h - mb);
}

// ---------------------------------------------------------------------------------------------------------
// Stack blur

namespace {

// One pass of the triangular blur along a line of n samples: weights r + 1 − |k|, positions outside the
// line take its end samples, the weighted sum divided by (r + 1)^2. Two running sums (the samples whose
// weight falls as the window moves on, and those whose weight rises) make the cost per sample
// independent of r.
void BlurLine(const int* In, ptrdiff_t InStep, int* Out, ptrdiff_t OutStep, int n, int64_t r, int64_t div)
{
    auto at = [&](int64_t i) -> int64_t { return In[std::clamp<int64_t>(i, 0, n - 1) * InStep]; };
    // Sums at x = 0, in O(n) whatever r is.
    int64_t sum = 0, falling = 0, rising = 0;
    const int64_t first = at(0), last = at(n - 1);
    sum += first * (r * (r + 1) / 2);   // k = -r .. -1: weights 1 .. r, all the first sample
    for (int64_t k = 0; k <= r && k < n; ++k)
        sum += (r + 1 - k) * at(k);
    if (r >= n) {
        // k = n .. r repeat the last sample with weights r + 1 − k.
        const int64_t m = r - n + 1;
        sum += last * (m * (r + 1) - (int64_t(n) + r) * m / 2);
    }
    falling = (r + 1) * first;          // x − r .. x
    const int64_t inside = std::min<int64_t>(r + 1, n - 1);
    for (int64_t k = 1; k <= inside; ++k)
        rising += at(k);                // x + 1 .. x + r + 1
    rising += last * (r + 1 - inside);
    for (int x = 0; x < n; ++x) {
        Out[x * OutStep] = int(sum / div);
        sum += rising - falling;
        falling += at(int64_t(x) + 1) - at(int64_t(x) - r);
        rising += at(int64_t(x) + r + 2) - at(int64_t(x) + 1);
    }
}

} // namespace

void StackBlurBitmap(TbsBitmap* Bitmap, int Radius)
{
    if (!Bitmap || Bitmap->Empty() || Radius <= 0)
        return;
    const int w = Bitmap->Width(), h = Bitmap->Height();
    // Beyond this radius every sum is a whole line's weighted mean to far below one unit; the cap keeps
    // the sums inside 64 bits.
    const int64_t r = std::min<int64_t>(Radius, int64_t(1) << 24);
    const int64_t div = (r + 1) * (r + 1);
    const size_t n = size_t(w) * h;
    std::array<std::vector<int>, 3> plane;
    std::vector<int> line(size_t(std::max(w, h)));
    for (int c = 0; c < 3; ++c) {
        plane[size_t(c)].resize(n);
        const int shift = 16 - 8 * c;   // red, green, blue
        for (int y = 0; y < h; ++y) {
            const TbsColor* row = Bitmap->GetRowPtr(y);
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = int((row[x] >> shift) & 0xFF);
            BlurLine(line.data(), 1, plane[size_t(c)].data() + size_t(y) * w, 1, w, r, div);
        }
        for (int x = 0; x < w; ++x) {
            int* col = plane[size_t(c)].data() + x;
            for (int y = 0; y < h; ++y)
                line[size_t(y)] = col[size_t(y) * w];
            BlurLine(line.data(), 1, col, w, h, r, div);
        }
    }
    for (size_t i = 0; i < n; ++i)
        Bitmap->Bits()[i] = 0xFF000000u | (TbsColor(plane[0][i]) << 16) | (TbsColor(plane[1][i]) << 8) | TbsColor(plane[2][i]);
}

// ---------------------------------------------------------------------------------------------------------
// Alpha from grey

void SetAlphaFromGray(TbsBitmap* Dest, TbsBitmap* Src)
{
    if (!Dest || Dest->Empty())
        return;
    const bool src = Src && !Src->Empty();
    for (int y = 0; y < Dest->Height(); ++y) {
        TbsColor* d = Dest->GetRowPtr(y);
        for (int x = 0; x < Dest->Width(); ++x) {
            uint32_t a = 0;
            if (src && x < Src->Width() && y < Src->Height()) {
                const TbsColor s = *Src->GetPixelPtr(x, y);
                a = (((s >> 16) & 0xFF) + ((s >> 8) & 0xFF) + (s & 0xFF)) / 3;
            }
            d[x] = (d[x] & 0xFFFFFF) | (a << 24);
        }
    }
}

void SetAlphaFromGrayPremultiplied(TbsBitmap* Dest, TbsBitmap* Src)
{
    SetAlphaFromGray(Dest, Src);
    if (Dest)
        Dest->CheckRGBA2();
}

// ---------------------------------------------------------------------------------------------------------
// Rectangle text and colours

namespace {

// Takes the characters before the first separator; the text loses them and the separator; both trimmed.
std::string NextRectToken(std::string& Text)
{
    const size_t sep = Text.find_first_of(" (),:;=");
    std::string token;
    if (sep == std::string::npos) {
        token = Text;
        Text.clear();
    } else {
        token = Text.substr(0, sep);
        Text.erase(0, sep + 1);
    }
    Text = Trim(Text);
    return Trim(token);
}

} // namespace

TRect StrToRectValue(const std::string& Text)
{
    std::string rest = Text;
    int v[4];
    for (int& x : v)
        if (!TryStrToInt(NextRectToken(rest), x))
            return TRect{};
    return TRect{v[0], v[1], v[2], v[3]};
}

TbsColor ColorToPixel(TColor Color)
{
    const uint32_t c = uint32_t(Color);
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TbsColor ColorToPixelAlpha(TColor Color, uint8_t Alpha)
{
    return (ColorToPixel(TColor(ColorToRGB(Color))) & 0xFFFFFF) | (TbsColor(Alpha) << 24);
}
