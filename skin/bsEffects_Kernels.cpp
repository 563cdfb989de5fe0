// The pixel kernels, the drawing routines on them (onto a DC, into a TbsBitmap, into a bottom-up DIB
// section), the core Draw / Tile / TileClip operations, the registry of bitmaps and the unit's start-up.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "SysUtils.h"
#include "bsEffects.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------------------------------------------------
// Kernels

namespace {

inline uint32_t Channel(TbsColor c, int shift) { return (c >> shift) & 0xFF; }

// The key test ignores the top byte, so a key-coloured pixel is skipped whatever its alpha. Pixels
// that are written come out with alpha 255.
void TransparentRowImpl(const TbsColor* Src, TbsColor* Dst, int Count)
{
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: key-colour pixels keep the destination, the others come opaque from the source.
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), key = _mm_set1_epi32(int(bsTransparentKey & 0xFFFFFF)),
                  opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= Count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i));
        // Each 32-bit lane of keep becomes all ones where the colour equals the key and all zeros
        // elsewhere, so the next line can pick destination or source per pixel without branching.
        const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(s, rgb), key);
        const __m128i r = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, _mm_or_si128(s, opaque)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), r);
    }
#endif
    // Takes the pixels left after the groups of four, or the whole row without SSE2. With Count 10
    // the loop above handles pixels 0 to 7 and this one 8 and 9.
    for (; i < Count; ++i)
        if ((Src[i] & 0xFFFFFF) != (bsTransparentKey & 0xFFFFFF))
            Dst[i] = Src[i] | 0xFF000000u;
}

void CopyRowImpl(const TbsColor* Src, TbsColor* Dst, int Count)
{
    if (Count < 1 || Src == Dst)
        return;
    // With Dst one pixel after Src, the row A B C D and Count 3 becomes A A A A, because each
    // pixel read was just written. memmove would give A A B C, so the two branches are not
    // interchangeable.
    if (Dst > Src && Dst < Src + Count) {
        // Overlapping forwards: copied from the first pixel on, as a plain loop does.
        for (int i = 0; i < Count; ++i)
            Dst[i] = Src[i];
        return;
    }
    // Also covers a destination that overlaps from below, where memmove and a forward loop give
    // the same pixels.
    std::memmove(Dst, Src, size_t(Count) * sizeof(TbsColor));
}

void FillRowImpl(TbsColor* Dst, int Count, TbsColor Color)
{
    for (int i = 0; i < Count; ++i)
        Dst[i] = Color;
}

// Right and Bottom are inclusive here, unlike the exclusive edges of TRect: Left 2 and Right 5
// fill four pixels. RowLength counts pixels, not bytes, and nothing is clipped, so the rectangle
// must lie inside Bits.
void FillRectPixelsImpl(TbsColor* Bits, int RowLength, int Left, int Top, int Right, int Bottom, TbsColor Color)
{
    for (int y = Top; y <= Bottom; ++y)
        FillRowImpl(Bits + ptrdiff_t(y) * RowLength + Left, Right - Left + 1, Color);
}

// Replaces only the top byte; the colour channels are not rescaled to the new alpha.
void SetAlphaRowImpl(TbsColor* Dst, int Count, uint8_t Alpha)
{
    const TbsColor a = TbsColor(Alpha) << 24;
    for (int i = 0; i < Count; ++i)
        Dst[i] = (Dst[i] & 0xFFFFFF) | a;
}

// Uses the same inclusive edges and pixel-based RowLength as FillRectPixelsImpl.
void SetAlphaRectImpl(TbsColor* Bits, int RowLength, int Left, int Top, int Right, int Bottom, uint8_t Alpha)
{
    for (int y = Top; y <= Bottom; ++y)
        SetAlphaRowImpl(Bits + ptrdiff_t(y) * RowLength + Left, Right - Left + 1, Alpha);
}

// Matching pixels get alpha 0 but keep their colour bits. The row blends then skip them, which
// turns a key colour into full transparency for alpha drawing.
void ClearKeyColorAlphaImpl(TbsColor* Dst, int Count, TbsColor Color)
{
    for (int i = 0; i < Count; ++i)
        if ((Dst[i] & 0xFFFFFF) == (Color & 0xFFFFFF))
            Dst[i] &= 0xFFFFFF;
}

// The multimedia blend: two channels per 32-bit multiply, 8.8 fixed point. The sum F·a + B·(256 − a)
// stays below 65536, so no lane carries into its neighbour and the result is exact.
inline TbsColor BlendMMXCore(TbsColor F, TbsColor B)
{
    // The weights add up to 256, so the shift by 8 divides exactly by their sum. Front 200 over
    // back 100 at alpha 128 gives (25600 + 12800) >> 8 = 150.
    const uint32_t a = F >> 24, na = 256 - a;
    const uint32_t rb = ((F & 0x00FF00FF) * a + (B & 0x00FF00FF) * na) >> 8;
    // Alpha is blended like a colour channel, so the result need not be opaque: front alpha 128
    // over back alpha 255 gives (16384 + 32640) >> 8 = 191.
    const uint32_t ag = (((F >> 8) & 0x00FF00FF) * a + ((B >> 8) & 0x00FF00FF) * na) >> 8;
    return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

inline TbsColor BlendPlainCore(TbsColor F, TbsColor B)
{
    // Here the weights add up to 255 while the shift still divides by 256, so results can be one
    // lower than in the other blend: 200 over 100 at alpha 128 gives (25600 + 12700) >> 8 = 149.
    // The returned alpha is fixed at 255.
    const uint32_t a = F >> 24, na = 255 - a;
    const uint32_t rb = ((F & 0x00FF00FF) * a + (B & 0x00FF00FF) * na) >> 8;
    const uint32_t g = ((F & 0x0000FF00) * a + (B & 0x0000FF00) * na) >> 8;
    return 0xFF000000u | (rb & 0x00FF00FF) | (g & 0x0000FF00);
}

} // namespace

// The two end cases must bypass the core. At alpha 255 it would turn a channel of 200 into (200 *
// 255) >> 8 = 199, and at alpha 0 it would darken Back and force its alpha to 255.
TbsColor BlendPixelPlain(TbsColor Front, TbsColor Back)
{
    const uint32_t a = Front >> 24;
    if (a == 255)
        return Front;
    if (a == 0)
        return Back;
    return BlendPlainCore(Front, Back);
}

TbsColor BlendPixelMMX(TbsColor Front, TbsColor Back) { return BlendMMXCore(Front, Back); }

// Blends a row through Core: opaque pixels are copied, clear ones leave the destination.
template <TbsColor (*Core)(TbsColor, TbsColor)>
void BlendRowWith(const TbsColor* Src, TbsColor* Dst, int Count)
{
    // Core is a template argument, so the blend is bound at compile time and the choice between
    // the two versions is made once per row, through bsKernels, rather than per pixel.
    for (int i = 0; i < Count; ++i) {
        const TbsColor s = Src[i];
        const uint32_t a = s >> 24;
        if (a == 255)
            Dst[i] = s;
        else if (a != 0)
            Dst[i] = Core(s, Dst[i]);
    }
}

void BlendRowPlain(const TbsColor* Src, TbsColor* Dst, int Count) { BlendRowWith<BlendPlainCore>(Src, Dst, Count); }

void BlendRowMMX(const TbsColor* Src, TbsColor* Dst, int Count) { BlendRowWith<BlendMMXCore>(Src, Dst, Count); }

// Starts with the plain blends, so the table is complete before InitPixelKernels chooses. Drawing
// code should call through it, since the blend entries may change at start-up.
TbsPixelKernels bsKernels = {BlendPixelPlain, BlendRowPlain, TransparentRowImpl, CopyRowImpl, FillRowImpl,
                             FillRectPixelsImpl, SetAlphaRowImpl, SetAlphaRectImpl, ClearKeyColorAlphaImpl};

bool HasMMX()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 when the processor does not offer leaf 1; the registers then hold
    // nothing to test.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const unsigned family = (eax >> 8) & 0xF;
    // Bit 23 of EDX is the MMX flag. The family is the four-bit base field, so values of 5 to 15
    // pass.
    return family >= 5 && (edx & (1u << 23)) != 0;
#else
    return false;
#endif
}

// Both blend entries are chosen by the same test, so single pixels and rows use the same core. The
// choice affects output as well as speed: the cores round differently and treat the result's alpha
// differently.
void InitPixelKernels()
{
    const bool mmx = HasMMX();
    bsKernels = TbsPixelKernels{mmx ? BlendPixelMMX : BlendPixelPlain,
                                mmx ? BlendRowMMX : BlendRowPlain,
                                TransparentRowImpl,
                                CopyRowImpl,
                                FillRowImpl,
                                FillRectPixelsImpl,
                                SetAlphaRowImpl,
                                SetAlphaRectImpl,
                                ClearKeyColorAlphaImpl};
}

// The blends use ordinary integer arithmetic and leave no MMX state to clear, so this has nothing
// to do. The calls in StretchPixels mark where such a reset belongs.
void EndMMX() {}

bool IsMsImg32Loaded() { return false; }

// ---------------------------------------------------------------------------------------------------------
// Geometry helpers

namespace {

// Widened before subtracting because the difference of two int edges may not fit an int: from
// -2000000000 to 2000000000 is 4000000000.
inline int64_t W64(const TRect& r) { return int64_t(r.Right) - r.Left; }
inline int64_t H64(const TRect& r) { return int64_t(r.Bottom) - r.Top; }
// Inverted rectangles count as empty too.
inline bool Empty64(const TRect& r) { return W64(r) <= 0 || H64(r) <= 0; }

// Edges are half-open, so 0..10 and 10..20 do not meet. A miss returns a default TRect instead of
// an inverted one, which lets callers rely on IsEmpty.
TRect Intersect(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return TRect{};
    return r;
}

// Used as a template argument, so StretchPixels is built separately for each kind and the unused
// branches drop out at compile time.
enum class TRowKind { rkOpaque, rkAlpha, rkTransparent };

template <TRowKind K>
inline void RowStep(const TbsColor* Src, TbsColor* Dst, int Count)
{
    if constexpr (K == TRowKind::rkOpaque)
        bsKernels.CopyRow(Src, Dst, Count);
    else if constexpr (K == TRowKind::rkAlpha)
        bsKernels.BlendRow(Src, Dst, Count);
    else
        bsKernels.TransparentRow(Src, Dst, Count);
}

// Where a drawing routine writes: top-down TbsBitmap pixels or a bottom-up DIB section.
struct TPixelTarget {
    TbsColor* Bits;
    // Also serves as the distance between rows in pixels, so rows must follow each other without
    // padding.
    int Width;
    int Height;
    bool BottomUp;
    // y counts from the top in either layout. In a bottom-up section 100 rows high, y = 0 is
    // memory row 99.
    TbsColor* Row(int y) const { return Bits + ptrdiff_t(BottomUp ? Height - 1 - y : y) * Width; }
};

// One source index per destination index along an axis: Nearest rounds (halves to even), otherwise the
// index is truncated. The ratio is a single-precision number.
template <bool Nearest>
void BuildAxisMap(std::vector<int>& Map, int ClipLo, int ClipHi, int DstLo, int64_t DstLen, int SrcLo, int SrcHi)
{
    // Entry 0 belongs to ClipLo, not to DstLo, so only the visible part is computed. ClipHi must
    // not be below ClipLo.
    Map.resize(size_t(ClipHi - ClipLo));
    // A single destination pixel takes the middle source index, 2 for a source range of 0 to 5.
    // This case also keeps the ratio below from dividing by zero.
    if (DstLen == 1) {
        const int only = int((int64_t(SrcLo) + SrcHi - 1) / 2);
        std::fill(Map.begin(), Map.end(), only);
        return;
    }
    // First maps to first and last to last. Four source pixels over seven give a ratio of 0.5:
    // truncation yields 0 0 1 1 2 2 3, rounding halves to even yields 0 0 1 2 2 2 3.
    const float ratio = float(double(int64_t(SrcHi) - SrcLo - 1) / double(DstLen - 1));
    for (int i = ClipLo; i < ClipHi; ++i) {
        // Measured from DstLo rather than from the clip, so a partly hidden image shows the same
        // source pixels as a fully visible one.
        const double v = double(int64_t(i) - DstLo) * double(ratio) + double(SrcLo);
        int64_t s = Nearest ? RoundHalfEven(v) : int64_t(std::trunc(v));
        // The ratio is rounded to single precision; the index never leaves the source part.
        s = std::clamp<int64_t>(s, SrcLo, int64_t(SrcHi) - 1);
        Map[size_t(i - ClipLo)] = int(s);
    }
}

// SrcRect of Source stretched to DstRect in Target, through DstClip: the clip, the source-inside test,
// the unscaled copy, else nearest scaling with source rows reused.
template <TRowKind K, bool Nearest>
void StretchPixels(const TPixelTarget& Target, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect,
                   TbsBitmap& Source)
{
    if (Empty64(SrcRect) || Empty64(DstRect) || !Target.Bits || Source.Empty())
        return;
    // Besides the caller's clip, this bounds every write to the target's own pixels.
    const TRect clip = Intersect(Intersect(DstClip, TRect{0, 0, Target.Width, Target.Height}), DstRect);
    if (clip.IsEmpty())
        return;
    // A source rectangle that sticks out of the bitmap draws nothing at all; it is not trimmed.
    // The row and column indexes used below rely on this test.
    if (SrcRect.Left < 0 || SrcRect.Top < 0 || SrcRect.Right > Source.Width() || SrcRect.Bottom > Source.Height())
        return;
    const int cw = clip.Width();
    if (W64(SrcRect) == W64(DstRect) && H64(SrcRect) == H64(DstRect)) {
        // Whatever the clip cuts off the left or top is skipped in the source as well. With
        // DstRect.Left -3, clip.Left 0 and SrcRect.Left 10, reading starts at column 13.
        const int sx = int(int64_t(SrcRect.Left) + clip.Left - DstRect.Left);
        const int sy = int(int64_t(SrcRect.Top) + clip.Top - DstRect.Top);
        for (int k = 0; k < clip.Height(); ++k)
            RowStep<K>(Source.GetPixelPtr(sx, sy + k), Target.Row(clip.Top + k) + clip.Left, cw);
        EndMMX();
        return;
    }
    std::vector<int> cols, rows;
    BuildAxisMap<Nearest>(cols, clip.Left, clip.Right, DstRect.Left, W64(DstRect), SrcRect.Left, SrcRect.Right);
    BuildAxisMap<Nearest>(rows, clip.Top, clip.Bottom, DstRect.Top, H64(DstRect), SrcRect.Top, SrcRect.Bottom);
    TArrayOfseColor buffer;
    // Alpha and transparent rows must be combined with what is already in the destination, so the
    // scaled source row is collected here first. Opaque rows are gathered straight into the
    // target.
    if constexpr (K != TRowKind::rkOpaque)
        buffer.resize(size_t(cw));
    // Source rows are never negative after the test above, so the first row cannot match.
    int lastRow = -1;
    for (int k = 0; k < clip.Height(); ++k) {
        TbsColor* dst = Target.Row(clip.Top + k) + clip.Left;
        const int sr = rows[size_t(k)];
        // When enlarging, neighbouring destination rows often share a source row. An opaque row
        // can be copied from the one just drawn above, but a blended one already contains its own
        // background, so the buffered source row is applied again instead.
        if (sr == lastRow) {
            if constexpr (K == TRowKind::rkOpaque)
                bsKernels.CopyRow(Target.Row(clip.Top + k - 1) + clip.Left, dst, cw);
            else
                RowStep<K>(buffer.data(), dst, cw);
            continue;
        }
        lastRow = sr;
        const TbsColor* src = Source.GetRowPtr(sr);
        TbsColor* gather = K == TRowKind::rkOpaque ? dst : buffer.data();
        for (int i = 0; i < cw; ++i)
            gather[i] = src[cols[size_t(i)]];
        if constexpr (K != TRowKind::rkOpaque) {
            EndMMX();
            RowStep<K>(buffer.data(), dst, cw);
        }
    }
    EndMMX();
}

TPixelTarget BitmapTarget(TbsBitmap& B) { return TPixelTarget{B.Bits(), B.Width(), B.Height(), false}; }

template <TRowKind K>
void StretchImpl(TbsBitmap& Dest, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect, TbsBitmap& Source)
{
    // Bitmap targets truncate source indexes, whereas StretchToDIBImpl rounds them, so the same
    // stretch can choose different source pixels on the two kinds of target.
    StretchPixels<K, false>(BitmapTarget(Dest), DstRect, DstClip, SrcRect, Source);
}

template <TRowKind K>
void CopyRectImpl(TbsBitmap& Dest, const TRect& DestRect, TbsBitmap& Source, int SrcX, int SrcY)
{
    // An unscaled copy: the source part of DestRect's size at (SrcX, SrcY).
    const TRect src{SrcX, SrcY, int(int64_t(SrcX) + W64(DestRect)), int(int64_t(SrcY) + H64(DestRect))};
    // DestRect is its own clip, and both rectangles have the same size, so this always ends in the
    // unscaled branch of StretchPixels.
    StretchPixels<K, false>(BitmapTarget(Dest), DestRect, DestRect, src, Source);
}

template <TRowKind K>
void StretchToDIBImpl(TbsColor* Bits, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect,
                      TbsBitmap& Source, int DIBHeight, int DIBWidth)
{
    // The routine receives height before width, while TPixelTarget holds width first, so the two
    // are swapped here.
    StretchPixels<K, true>(TPixelTarget{Bits, DIBWidth, DIBHeight, true}, DstRect, DstClip, SrcRect, Source);
}

// Returns null with all three outputs zero unless the DC holds a DIB section. The pointer is typed
// as 32-bit pixels whatever the real depth, so callers must check BitCount before using it.
TbsColor* GetDCBitmapBitsImpl(HDC DC, int& Width, int& Height, int& BitCount)
{
    Width = Height = BitCount = 0;
    HGDIOBJ bmp = GetCurrentObject(DC, OBJ_BITMAP);
    DIBSECTION ds;
    // GetObject fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it returns
    // a smaller size, which fails the comparison.
    if (!bmp || GetObject(bmp, int(sizeof(DIBSECTION)), &ds) != int(sizeof(DIBSECTION)) || !ds.dsBm.bmBits)
        return nullptr;
    Width = ds.dsBmih.biWidth;
    Height = ds.dsBmih.biHeight;
    BitCount = ds.dsBmih.biBitCount;
    return static_cast<TbsColor*>(ds.dsBm.bmBits);
}

// The device pixels a DC draws DstRect on, and its clip box in the same pixels.
void DeviceRects(HDC DC, const TRect& DstRect, TRect& DevRect, TRect& DevClip)
{
    TPoint pts[4] = {{DstRect.Left, DstRect.Top}, {DstRect.Right, DstRect.Bottom}, {}, {}};
    TRect box{};
    // The clip box arrives in logical units, so its corners go through LPtoDP together with those
    // of DstRect. With a plain origin shift of (10, 5), logical (0, 0) becomes device (10, 5).
    GetClipBox(DC, &box);
    pts[2] = {box.Left, box.Top};
    pts[3] = {box.Right, box.Bottom};
    LPtoDP(DC, pts, 4);
    DevRect = TRect{pts[0].X, pts[0].Y, pts[1].X, pts[1].Y};
    DevClip = TRect{pts[2].X, pts[2].Y, pts[3].X, pts[3].Y};
}

void DrawToDCOpaqueImpl(HDC DC, int DstLeft, int DstTop, int DstWidth, int DstHeight, TbsBitmap& Source, int SrcLeft,
                        int SrcTop, int SrcWidth, int SrcHeight)
{
    // Shrinking with this mode drops surplus lines instead of merging them. The mode stays set on
    // the DC afterwards.
    SetStretchBltMode(DC, COLORONCOLOR);
    StretchBlt(DC, DstLeft, DstTop, DstWidth, DstHeight, Source.DC(), SrcLeft, SrcTop, SrcWidth, SrcHeight, SRCCOPY);
}

// The software alpha and transparent routines: the destination area read into a temporary bitmap, the
// source drawn into it, the result copied back. Only the part inside the DC's clip box is read.
template <TRowKind K>
void DrawToDCViaBitmap(HDC DC, int DstLeft, int DstTop, int DstWidth, int DstHeight, TbsBitmap& Source, int SrcLeft,
                       int SrcTop, int SrcWidth, int SrcHeight)
{
    if (DstWidth <= 0 || DstHeight <= 0)
        return;
    // The far edges are summed in 64 bits and capped, since a large width added to DstLeft could
    // overflow an int.
    const TRect dst{DstLeft, DstTop, int(std::min<int64_t>(int64_t(DstLeft) + DstWidth, INT32_MAX)),
                    int(std::min<int64_t>(int64_t(DstTop) + DstHeight, INT32_MAX))};
    TRect box{};
    GetClipBox(DC, &box);
    const TRect part = Intersect(dst, box);
    if (part.IsEmpty())
        return;
    TbsBitmap temp;
    temp.SetSize(part.Width(), part.Height());
    // The existing pixels must be fetched before drawing, because blending and key-colour skipping
    // both depend on what lies underneath.
    BitBlt(temp.DC(), 0, 0, part.Width(), part.Height(), DC, part.Left, part.Top, SRCCOPY);
    // The full destination relative to the temporary bitmap, so it may start at a negative
    // position: DstLeft 10 with the visible part starting at 25 gives -15. Keeping the full size
    // preserves the scale, and the clip passed below trims the rest.
    const TRect local{int(int64_t(dst.Left) - part.Left), int(int64_t(dst.Top) - part.Top),
                      int(int64_t(dst.Left) - part.Left + DstWidth), int(int64_t(dst.Top) - part.Top + DstHeight)};
    const TRect src{SrcLeft, SrcTop, int(int64_t(SrcLeft) + SrcWidth), int(int64_t(SrcTop) + SrcHeight)};
    StretchPixels<K, false>(BitmapTarget(temp), local, TRect{0, 0, part.Width(), part.Height()}, src, Source);
    BitBlt(DC, part.Left, part.Top, part.Width(), part.Height(), temp.DC(), 0, 0, SRCCOPY);
}

} // namespace

TbsDrawRoutines bsDrawRoutines = {
    DrawToDCOpaqueImpl,
    DrawToDCViaBitmap<TRowKind::rkAlpha>,
    DrawToDCViaBitmap<TRowKind::rkTransparent>,
    StretchImpl<TRowKind::rkOpaque>,
    StretchImpl<TRowKind::rkAlpha>,
    StretchImpl<TRowKind::rkTransparent>,
    CopyRectImpl<TRowKind::rkOpaque>,
    CopyRectImpl<TRowKind::rkAlpha>,
    CopyRectImpl<TRowKind::rkTransparent>,
    StretchToDIBImpl<TRowKind::rkOpaque>,
    StretchToDIBImpl<TRowKind::rkAlpha>,
    StretchToDIBImpl<TRowKind::rkTransparent>,
    GetDCBitmapBitsImpl,
};

// Sets the same routine that the table's initialiser already holds, so calling it again changes
// nothing.
void InitDrawRoutines()
{
    // Without a transparent-blit library the transparent DC routine is always the software one.
    bsDrawRoutines.DrawToDCTransparent = DrawToDCViaBitmap<TRowKind::rkTransparent>;
}

// ---------------------------------------------------------------------------------------------------------
// Registry

namespace {

// Holds pointers it does not own. Being a plain pointer that starts null, it lets bitmaps register
// before this file's own objects are constructed.
std::vector<TbsBitmap*>* Registry = nullptr;

} // namespace

void RegisterBitmap(TbsBitmap* Bitmap)
{
    if (!Registry)
        Registry = new std::vector<TbsBitmap*>();
    // A bitmap is listed once however often it registers, so a single UnregisterBitmap removes it
    // completely.
    if (std::find(Registry->begin(), Registry->end(), Bitmap) == Registry->end())
        Registry->push_back(Bitmap);
}

// Does nothing for a bitmap that is not listed, or once the registry has been freed.
void UnregisterBitmap(TbsBitmap* Bitmap)
{
    if (!Registry)
        return;
    auto it = std::find(Registry->begin(), Registry->end(), Bitmap);
    if (it != Registry->end())
        Registry->erase(it);
}

TbsBitmap* FindBitmapByDC(HDC DC)
{
    if (!Registry || !DC)
        return nullptr;
    // Asks every bitmap for its DC on each lookup, so the search takes time in proportion to the
    // number of registered bitmaps.
    for (TbsBitmap* b : *Registry)
        if (b->DC() == DC)
            return b;
    return nullptr;
}

void FreeBitmapRegistry()
{
    delete Registry;
    // Resetting to null lets bitmaps that are destroyed later still call UnregisterBitmap; without
    // it they would search deleted memory.
    Registry = nullptr;
}

int RegisteredBitmapCount() { return Registry ? int(Registry->size()) : 0; }

// ---------------------------------------------------------------------------------------------------------
// Core operations

void bsDrawInto(TbsBitmap& Dest, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect, TbsBitmap& Source)
{
    // Alpha blending takes precedence when both flags are set; the key colour is then not
    // consulted. The DC and DIB paths below keep the same order.
    if (Source.AlphaBlend())
        bsDrawRoutines.StretchAlpha(Dest, DstRect, DstClip, SrcRect, Source);
    else if (Source.Transparent())
        bsDrawRoutines.StretchTransparent(Dest, DstRect, DstClip, SrcRect, Source);
    else
        bsDrawRoutines.StretchOpaque(Dest, DstRect, DstClip, SrcRect, Source);
}

void TbsBitmap::DrawIntoClipped(TbsBitmap& Dest, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect)
{
    bsDrawInto(Dest, DstRect, DstClip, SrcRect, *this);
}

void TbsBitmap::Draw(TbsBitmap* Bitmap, const TRect& DstRect, const TRect& SrcRect)
{
    if (Bitmap)
        DrawIntoClipped(*Bitmap, DstRect, DstRect, SrcRect);
}

void TbsBitmap::Draw(HDC DC, const TRect& DstRect, const TRect& SrcRect)
{
    if (Empty64(DstRect) || Empty64(SrcRect) || Empty())
        return;
    // Must come before the device routines, so that a bitmap's own DC gets the pixel kernels
    // instead of a round trip through GDI.
    if (TbsBitmap* target = FindBitmapByDC(DC)) {
        // Drawing onto the canvas of a TbsBitmap goes into its pixels, through the DC's mapping and clip.
        TRect devRect, devClip;
        DeviceRects(DC, DstRect, devRect, devClip);
        DrawIntoClipped(*target, devRect, devClip, SrcRect);
        return;
    }
    const int dw = int(std::min<int64_t>(W64(DstRect), INT32_MAX)), dh = int(std::min<int64_t>(H64(DstRect), INT32_MAX));
    const int sw = SrcRect.Width(), sh = SrcRect.Height();
    if (FAlphaBlend)
        bsDrawRoutines.DrawToDCAlpha(DC, DstRect.Left, DstRect.Top, dw, dh, *this, SrcRect.Left, SrcRect.Top, sw, sh);
    else if (FTransparent)
        bsDrawRoutines.DrawToDCTransparent(DC, DstRect.Left, DstRect.Top, dw, dh, *this, SrcRect.Left, SrcRect.Top, sw, sh);
    else
        bsDrawRoutines.DrawToDCOpaque(DC, DstRect.Left, DstRect.Top, dw, dh, *this, SrcRect.Left, SrcRect.Top, sw, sh);
}

// Calls Fn column by column, top to bottom in each, and returns the number of calls. It returns 0
// when either rectangle is empty or nothing is visible. Visible must use the same coordinates as
// DstRect.
int ForEachTile(const TRect& DstRect, const TRect& SrcRect, const TRect& Visible,
                const std::function<void(const TRect& Tile, const TRect& TileSrc)>& Fn)
{
    const int64_t sw = W64(SrcRect), sh = H64(SrcRect);
    if (sw <= 0 || sh <= 0 || Empty64(DstRect))
        return 0;
    const TRect area = Intersect(DstRect, Visible);
    if (area.IsEmpty())
        return 0;
    // Tiles start at DstRect's corner; only those meeting the visible part can draw anything.
    const int64_t c0 = (int64_t(area.Left) - DstRect.Left) / sw, r0 = (int64_t(area.Top) - DstRect.Top) / sh;
    int count = 0;
    // The counters are 64-bit so that stepping past the right or bottom edge cannot wrap when it
    // lies near the int limit.
    for (int64_t x = DstRect.Left + c0 * sw; x < area.Right; x += sw) {
        for (int64_t y = DstRect.Top + r0 * sh; y < area.Bottom; y += sh) {
            const TRect tile{int(x), int(y), int(std::min<int64_t>(x + sw, DstRect.Right)),
                             int(std::min<int64_t>(y + sh, DstRect.Bottom))};
            // A tile cut by DstRect's edge gets an equally smaller source, so tiles are never
            // scaled. Tiles 16 wide over 0 to 40 end with 32 to 40, taken from the first 8 source
            // columns.
            const TRect src{SrcRect.Left, SrcRect.Top, SrcRect.Left + tile.Width(), SrcRect.Top + tile.Height()};
            Fn(tile, src);
            ++count;
        }
    }
    return count;
}

// Tries three routes in turn: the pixels of a registered bitmap, the memory of a DIB section if
// UseDIB allows it, and finally Draw.
void TbsBitmap::TileOnDC(HDC DC, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect, bool UseDIB)
{
    if (TbsBitmap* target = FindBitmapByDC(DC)) {
        TRect devRect, devClip;
        DeviceRects(DC, DstRect, devRect, devClip);
        // DstClip is logical too, so it needs the same conversion before it can be intersected
        // with the device clip. The second output is not needed, as the DC's clip was obtained
        // just above.
        TRect devTileClip, unused;
        DeviceRects(DC, DstClip, devTileClip, unused);
        DrawIntoClipped(*target, devRect, Intersect(devClip, devTileClip), SrcRect);
        return;
    }
    if (UseDIB) {
        int w, h, bpp;
        TbsColor* bits = bsDrawRoutines.GetDCBitmapBits(DC, w, h, bpp);
        // StretchToDIB routines assume 32-bit pixels and bottom-up rows, hence the depth test and
        // the demand for a positive height.
        if (bits && bpp == 32 && h > 0) {
            TRect devRect, devClip;
            DeviceRects(DC, DstRect, devRect, devClip);
            TRect devTileClip, unused;
            DeviceRects(DC, DstClip, devTileClip, unused);
            const TRect clip = Intersect(devClip, devTileClip);
            if (FAlphaBlend)
                bsDrawRoutines.StretchToDIBAlpha(bits, devRect, clip, SrcRect, *this, h, w);
            else if (FTransparent)
                bsDrawRoutines.StretchToDIBTransparent(bits, devRect, clip, SrcRect, *this, h, w);
            else
                bsDrawRoutines.StretchToDIBOpaque(bits, devRect, clip, SrcRect, *this, h, w);
            return;
        }
    }
    // Draw takes no separate clip. Tile passes each tile as its own DstClip, so nothing is lost on
    // this route.
    Draw(DC, DstRect, SrcRect);
}

void TbsBitmap::Tile(HDC DC, const TRect& DstRect, const TRect& SrcRect)
{
    if (Empty())
        return;
    TRect box{};
    GetClipBox(DC, &box);
    int w, h, bpp;
    // The DIB section is asked for once per call.
    const bool dib = !FindBitmapByDC(DC) && bsDrawRoutines.GetDCBitmapBits(DC, w, h, bpp) && bpp == 32 && h > 0;
    ForEachTile(DstRect, SrcRect, box, [&](const TRect& tile, const TRect& src) { TileOnDC(DC, tile, tile, src, dib); });
}

void TbsBitmap::Tile(TCanvas* Canvas, const TRect& DstRect, const TRect& SrcRect)
{
    if (Canvas)
        Tile(Canvas->Handle(), DstRect, SrcRect);
}

void TbsBitmap::Tile(TbsBitmap* Bitmap, const TRect& DstRect, const TRect& SrcRect)
{
    if (!Bitmap || Empty())
        return;
    // The bitmap's bounds act as the visible area, so tiles lying wholly outside it are never
    // produced.
    ForEachTile(DstRect, SrcRect, TRect{0, 0, Bitmap->Width(), Bitmap->Height()},
                [&](const TRect& tile, const TRect& src) { DrawIntoClipped(*Bitmap, tile, tile, src); });
}

void TbsBitmap::TileClip(HDC DC, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect)
{
    if (Empty())
        return;
    TRect box{};
    GetClipBox(DC, &box);
    // An empty DstClip means no restriction, not an empty drawing area.
    const bool all = Empty64(DstClip);
    ForEachTile(DstRect, SrcRect, all ? box : Intersect(box, DstClip), [&](const TRect& tile, const TRect& src) {
        // DstClip selects tiles but does not cut them. With tiles 16 wide from 0 and a clip of 20
        // to 30, the tile from 16 to 32 is drawn whole.
        if (all || !Intersect(tile, DstClip).IsEmpty())
            Draw(DC, tile, src);
    });
}

void TbsBitmap::TileClip(TCanvas* Canvas, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect)
{
    if (Canvas)
        TileClip(Canvas->Handle(), DstRect, DstClip, SrcRect);
}

void TbsBitmap::TileClip(TbsBitmap* Bitmap, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect)
{
    if (!Bitmap || Empty())
        return;
    const TRect bounds{0, 0, Bitmap->Width(), Bitmap->Height()};
    const bool all = Empty64(DstClip);
    // Follows the same selection rule as the DC version, with the bitmap's bounds in place of the
    // clip box.
    ForEachTile(DstRect, SrcRect, all ? bounds : Intersect(bounds, DstClip), [&](const TRect& tile, const TRect& src) {
        if (all || !Intersect(tile, DstClip).IsEmpty())
            DrawIntoClipped(*Bitmap, tile, tile, src);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Start-up and closing

namespace {

struct TUnitLife {
    TUnitLife()
    {
        InitPixelKernels();
        InitDrawRoutines();
    }
    ~TUnitLife() { FreeBitmapRegistry(); }
};

// Objects in one source file are constructed in order of definition, so placing this last means
// the tables' own initialisers have run before the constructor overwrites entries in them.
TUnitLife UnitLife;

} // namespace
