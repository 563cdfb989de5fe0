// Blits: raster operations, depth conversion, the one stretch mapping, AlphaBlend on pixman and the
// device-independent bits calls. Every copy is cut silently to the source surface, the destination
// surface and the destination clip.
#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

#include <pixman.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "GdiInternal.h"

namespace {

constexpr int64_t MaxExtent = int64_t(1) << 30;

bool KnownRop(DWORD rop)
{
    switch (rop) {
    case SRCCOPY: case SRCPAINT: case SRCAND: case SRCINVERT: case SRCERASE: case NOTSRCCOPY:
    case MERGEPAINT: case PATCOPY: case PATINVERT: case DSTINVERT: case BLACKNESS: case WHITENESS:
        return true;
    default: return false;
    }
}

bool RopUsesSource(DWORD rop)
{
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == SRCERASE ||
           rop == NOTSRCCOPY || rop == MERGEPAINT;
}

inline uint32_t ApplyRop(DWORD rop, uint32_t p, uint32_t s, uint32_t d, uint32_t mask)
{
    switch (rop) {
    case SRCCOPY: return s & mask;
    case SRCPAINT: return (s | d) & mask;
    case SRCAND: return (s & d) & mask;
    case SRCINVERT: return (s ^ d) & mask;
    case SRCERASE: return (s & ~d) & mask;
    case NOTSRCCOPY: return ~s & mask;
    case MERGEPAINT: return (~s | d) & mask;
    case PATCOPY: return p & mask;
    case PATINVERT: return (p ^ d) & mask;
    case DSTINVERT: return ~d & mask;
    case BLACKNESS: return 0;
    default: return mask;   // WHITENESS
    }
}

// How source pixels become destination values.
struct TConvert {
    const TSurface* Src = nullptr;
    int DstBpp = 32;
    const TSurface* Dst = nullptr;
    bool MonoUsesDCColors = true;   // 1-bit sources take the destination's text/background colours
    uint32_t TextPixel = 0, BkPixel = 0xFFFFFF;   // destination DC colours (pixels)
    uint32_t SrcBkPixel = 0xFFFFFF;               // source DC background (colour -> mono)
    uint32_t Lut[256];                             // indexed source -> destination value (Prepare fills it)

    void Prepare()
    {
        if (Src->BitCount() > 8)
            return;
        int n = 1 << Src->BitCount();
        for (int i = 0; i < n; ++i) {
            uint32_t rgb;
            if (Src->BitCount() == 1 && MonoUsesDCColors)
                rgb = i ? BkPixel : TextPixel;
            else
                rgb = size_t(i) < Src->Palette().size() ? QuadToRGB(Src->Palette()[size_t(i)]) : 0;
            Lut[i] = ToDst(rgb, uint32_t(i));
        }
    }

    // A colour (and, for indexed sources, its index) as a destination value.
    uint32_t ToDst(uint32_t rgb, uint32_t index) const
    {
        if (DstBpp >= 24)
            return rgb & 0xFFFFFF;
        if (DstBpp == 1) {
            if (Src && Src->BitCount() == 1)
                return index;
            return (rgb & 0xFFFFFF) == SrcBkPixel ? 1 : 0;
        }
        return Dst->NearestIndex(rgb);
    }

    // Converts source columns [x0, x1) of visible row y into out[0 ...].
    void Row(int y, int x0, int x1, uint32_t* out) const
    {
        const uint8_t* row = Src->ScanLine(y);
        switch (Src->BitCount()) {
        case 32:
            if (DstBpp >= 24) {
                std::memcpy(out, row + 4 * size_t(x0), 4 * size_t(x1 - x0));
            } else {
                const uint32_t* p = reinterpret_cast<const uint32_t*>(row);
                for (int x = x0; x < x1; ++x)
                    out[x - x0] = ToDst(p[x], 0);
            }
            break;
        case 24:
            if (DstBpp >= 24) {
                WidenBgr24(row + 3 * size_t(x0), x1 - x0, out);
                break;
            }
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = row + 3 * size_t(x);
                out[x - x0] = ToDst(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16), 0);
            }
            break;
        default:
            for (int x = x0; x < x1; ++x)
                out[x - x0] = Lut[Src->GetIndex(x, y) & 0xFF];
            break;
        }
    }
};

struct TBlitArgs {
    int X, Y, W, H;          // destination, target coordinates
    int SX, SY, SW, SH;      // source, source target coordinates
    DWORD Rop;
};

// Builds the source offset of each destination offset along one axis: -1 where the source lies outside.
// Returns the covered destination range [d0, d1) in target coordinates. With unitBase given, an axis copied
// one to one (unscaled, not mirrored) builds no map: [d0, d1) is cut to the run whose source lies inside,
// destination offset d reads source offset d + *unitBase there, and the result is true.
bool AxisMap(int x, int w, int sx, int sw, int srcSize, int lo, int hi, std::vector<int>& map, int& d0, int& d1,
             int64_t* unitBase = nullptr)
{
    int64_t left = std::min<int64_t>(x, int64_t(x) + w), right = std::max<int64_t>(x, int64_t(x) + w);
    int64_t sLeft = std::min<int64_t>(sx, int64_t(sx) + sw);
    int aw = w < 0 ? -w : w;
    bool mirror = (w < 0) != (sw < 0);
    d0 = int(std::max<int64_t>(left, lo));
    d1 = int(std::min<int64_t>(right, hi));
    map.clear();
    // Unscaled (the common copy): the stretch map is the identity. Scaled: StretchMap(i) = i * |sw| / |w|,
    // stepped along the axis without a division per pixel (a mirrored copy maps each pixel on its own).
    const int64_t asw = sw < 0 ? -int64_t(sw) : sw;
    const bool unscaled = int64_t(aw) == asw;
    if (d0 < d1 && unscaled && !mirror) {
        // Source offset = base + destination offset over [v0, v1), the run the source covers.
        const int64_t base = sLeft - left;
        const int v0 = int(std::clamp<int64_t>(-base, d0, d1)), v1 = int(std::clamp<int64_t>(srcSize - base, v0, d1));
        if (unitBase) {
            d0 = v0;
            d1 = v1;
            *unitBase = base;
            return true;
        }
        map.resize(size_t(d1 - d0));
        std::fill(map.begin(), map.begin() + (v0 - d0), -1);
        std::iota(map.begin() + (v0 - d0), map.begin() + (v1 - d0), int(base + v0));
        std::fill(map.begin() + (v1 - d0), map.end(), -1);
        return false;
    }
    if (d0 >= d1)
        return false;
    map.resize(size_t(d1 - d0));
    if (!mirror) {
        // Source offset sLeft + q with q = (i * |sw|) / |w| for i = d - left, which reaches m at
        // i = ceil(m * |w| / |sw|): the source covers the destination offsets [v0, v1), stepped through
        // without a division per pixel.
        const auto reach = [&](int64_t m) {
            if (m > 0 && asw == 0)
                return d1;
            const int64_t i = m <= 0 ? 0 : (m * aw + asw - 1) / asw;
            return int(std::clamp<int64_t>(left + i, d0, d1));
        };
        const int v0 = reach(-sLeft), v1 = std::max(v0, reach(srcSize - sLeft));
        std::fill(map.begin(), map.begin() + (v0 - d0), -1);
        std::fill(map.begin() + (v1 - d0), map.end(), -1);
        const int64_t step = asw / aw, stepRest = asw % aw;
        const int64_t first = v0 - left;
        int64_t q = (first * asw) / aw, r = (first * asw) % aw;
        int* out = map.data() + (v0 - d0);
        if (asw > 0 && aw >= 2 * asw) {
            // Enlarged at least twofold: source offset q covers the run of i from ceil(q * |w| / |sw|) to
            // ceil((q + 1) * |w| / |sw|), runs of runLen or runLen + 1 pixels stepped without a division.
            // With end = ceil((q + 1) * |w| / |sw|) and e = end * |sw| - (q + 1) * |w| (0 <= e < |sw|), the
            // next run ends runLen or runLen + 1 further on.
            const int64_t runLen = aw / asw, runRest = aw % asw;
            int64_t end = ((q + 1) * aw + asw - 1) / asw;
            int64_t e = end * asw - (q + 1) * aw;
            for (int k = 0, n = v1 - v0; k < n;) {
                const int stop = int(std::min<int64_t>(end - first, n));
                std::fill(out + k, out + stop, int(sLeft + q));
                k = stop;
                ++q;
                if (runRest <= e) {
                    end += runLen;
                    e -= runRest;
                } else {
                    end += runLen + 1;
                    e += asw - runRest;
                }
            }
            return false;
        }
        for (int k = 0, n = v1 - v0; k < n; ++k) {
            out[k] = int(sLeft + q);
            q += step;
            r += stepRest;
            if (r >= aw) {
                r -= aw;
                ++q;
            }
        }
        return false;
    }
    for (int d = d0; d < d1; ++d) {
        const int i = d - int(left);
        const int k = aw - 1 - i;
        const int64_t s = sLeft + (unscaled ? k : StretchMap(k, w, sw));
        map[size_t(d - d0)] = (s >= 0 && s < srcSize) ? int(s) : -1;
    }
    return false;
}

#if defined(__x86_64__) || defined(__i386__)
// Eight columns per gather; returns how many columns it did.
__attribute__((target("avx2"))) int GatherColumnsAvx2(uint32_t* d, const uint32_t* sp, const int* cm, int n,
                                                      uint32_t mask)
{
    const __m256i m = _mm256_set1_epi32(int(mask));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i cols = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cm + i));
        const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(sp), cols, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_and_si256(v, m));
    }
    return i;
}
#endif

// d[i] = sp[cm[i]] & mask for i in [0, n): a stretched row from its source row, every column valid.
void GatherColumns(uint32_t* d, const uint32_t* sp, const int* cm, int n, uint32_t mask)
{
    int i = 0;
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (avx2)
        i = GatherColumnsAvx2(d, sp, cm, n, mask);
#endif
    for (; i < n; ++i)
        d[i] = sp[cm[i]] & mask;
}

// What a blit works out before it writes: the destination rectangle, how it maps to the source, and
// which copy path applies.
struct TBlitPlan {
    TBlitPlan(const TBlitArgs& a, TSurface* target, const TSurface* src, bool needSrc, std::vector<int>& colMap,
              std::vector<int>& rowMap)
        : A(a), Target(target), Src(src), NeedSrc(needSrc), ColMap(colMap), RowMap(rowMap)
    {
    }

    const TBlitArgs& A;
    TSurface* Target;
    const TSurface* Src;
    bool NeedSrc;
    int Dx0 = 0, Dx1 = 0, Dy0 = 0, Dy1 = 0;
    // A one-to-one axis has no map: destination offset d reads source offset d + base.
    bool UnitCols = false, UnitRows = false;
    int64_t ColBase = 0, RowBase = 0;
    std::vector<int>& ColMap;
    std::vector<int>& RowMap;
    int Bpp = 32;
    uint32_t Mask = 0;
    bool KeepAlpha = false;
    bool UsesPattern = false;
    bool PatIndexed = false;
    TPaint Pat;
    // The range of source columns the destination reads, to convert each source row once; whether every
    // destination column has a source column; whether the columns are copied one to one (straight).
    int Sc0 = INT_MAX, Sc1 = INT_MIN;
    bool AllCols = true, Straight = false;
    // 32-bit sources are read in place when the destination takes colour values.
    bool DirectSrc = false;
    // Unscaled 24 -> 32 copies convert straight into the destination.
    bool Direct24 = false;
    // A copy giving every column a source writes the same row for the same source row: a row repeated by
    // a stretch is copied from the one above.
    bool RowRepeats = false;
    // Unscaled copies of colour rows: one row segment per row, stepping through both surfaces.
    bool RowSegments = false;

    int SrcCol(int tx) const { return UnitCols ? int(tx + ColBase) : ColMap[size_t(tx - Dx0)]; }
    int SrcRowOf(int ty) const { return UnitRows ? int(ty + RowBase) : RowMap[size_t(ty - Dy0)]; }
};

// The destination rectangle the blit covers inside the clip box, with the axis maps of a source; false
// when it covers nothing.
bool PlanDestination(TBlitPlan& p, const TRect& clipBox)
{
    const TBlitArgs& a = p.A;
    if (p.NeedSrc) {
        p.UnitCols = AxisMap(a.X, a.W, a.SX, a.SW, p.Src->Width(), clipBox.Left, clipBox.Right, p.ColMap, p.Dx0, p.Dx1,
                             &p.ColBase);
        p.UnitRows = AxisMap(a.Y, a.H, a.SY, a.SH, p.Src->Height(), clipBox.Top, clipBox.Bottom, p.RowMap, p.Dy0, p.Dy1,
                             &p.RowBase);
    } else {
        p.ColMap.clear();
        p.RowMap.clear();
        p.Dx0 = int(std::max<int64_t>(std::min<int64_t>(a.X, int64_t(a.X) + a.W), clipBox.Left));
        p.Dx1 = int(std::min<int64_t>(std::max<int64_t>(a.X, int64_t(a.X) + a.W), clipBox.Right));
        p.Dy0 = int(std::max<int64_t>(std::min<int64_t>(a.Y, int64_t(a.Y) + a.H), clipBox.Top));
        p.Dy1 = int(std::min<int64_t>(std::max<int64_t>(a.Y, int64_t(a.Y) + a.H), clipBox.Bottom));
    }
    return p.Dx0 < p.Dx1 && p.Dy0 < p.Dy1;
}

// The source columns the destination reads (Sc0, Sc1, AllCols, Straight).
void PlanSourceColumns(TBlitPlan& p)
{
    if (p.UnitCols) {
        p.Sc0 = int(p.Dx0 + p.ColBase);
        p.Sc1 = int(p.Dx1 + p.ColBase);
        p.Straight = true;
        return;
    }
    if (!p.NeedSrc)
        return;
    const std::vector<int>& colMap = p.ColMap;
    // The map is monotonic: the columns without a source lie at its ends, and the source columns of the
    // ends of the rest bound them all.
    const auto first = std::find_if(colMap.begin(), colMap.end(), [](int c) { return c >= 0; });
    if (first != colMap.end()) {
        const int last = *std::find_if(colMap.rbegin(), colMap.rend(), [](int c) { return c >= 0; });
        p.Sc0 = std::min(*first, last);
        p.Sc1 = std::max(*first, last) + 1;
    }
    p.AllCols = colMap.front() >= 0 && colMap.back() >= 0;
    p.Straight = p.AllCols && colMap.size() == size_t(p.Sc1 - p.Sc0) && colMap.front() == p.Sc0;
    if (p.Straight)
        for (size_t i = 0; i < colMap.size(); ++i)
            if (colMap[i] != p.Sc0 + int(i)) {
                p.Straight = false;
                break;
            }
}

// The copy paths that apply (after the source columns are known).
void PlanPaths(TBlitPlan& p)
{
    const bool copy32 = p.Bpp == 32 && p.A.Rop == SRCCOPY;
    p.DirectSrc = p.NeedSrc && p.Src->BitCount() == 32 && p.Bpp >= 24;
    p.Direct24 = p.NeedSrc && p.Src->BitCount() == 24 && copy32 && p.Straight;
    p.RowRepeats = p.NeedSrc && copy32 && p.AllCols;
    p.RowSegments = p.UnitRows && (p.Direct24 || (p.Straight && p.KeepAlpha));
}

// An unscaled copy of a box of colour rows, row segment by row segment.
void CopyRowSegments(const TBlitPlan& p, const TRect& box)
{
    const TSurface* src = p.Src;
    TSurface* target = p.Target;
    const size_t n = size_t(box.Right - box.Left);
    const ptrdiff_t sStep = src->TopDown() ? ptrdiff_t(src->Stride()) : -ptrdiff_t(src->Stride());
    const ptrdiff_t dStep = target->TopDown() ? ptrdiff_t(target->Stride()) : -ptrdiff_t(target->Stride());
    const uint8_t* const sp0 =
        src->ScanLine(int(box.Top + p.RowBase)) + size_t(p.SrcCol(box.Left)) * (p.Direct24 ? 3 : 4);
    uint8_t* const dp0 = target->ScanLine(box.Top) + 4 * size_t(box.Left);
    const int rows = box.Bottom - box.Top;
    if (p.Direct24) {
        WidenBgr24Rows(sp0, sStep, int(n), reinterpret_cast<uint32_t*>(dp0), dStep, rows);
        return;
    }
    for (ptrdiff_t k = 0; k < rows; ++k)
        std::memcpy(dp0 + k * dStep, sp0 + k * sStep, 4 * n);
}

// SRCCOPY of one row of a box into a 32-bit destination from source row sy (converted at rowPtr).
void CopyRow32(const TBlitPlan& p, uint32_t* d, const TRect& box, int sy, const uint32_t* rowPtr)
{
    if (p.Direct24) {
        WidenBgr24(p.Src->ScanLine(sy) + 3 * size_t(p.SrcCol(box.Left)), box.Right - box.Left, d + box.Left);
        return;
    }
    if (p.Straight) {
        // Unscaled copy: one row segment at a time.
        const uint32_t* sp = rowPtr + (p.SrcCol(box.Left) - p.Sc0);
        if (p.KeepAlpha)
            std::memcpy(d + box.Left, sp, 4 * size_t(box.Right - box.Left));
        else
            for (int i = 0; i < box.Right - box.Left; ++i)
                d[box.Left + i] = sp[i] & 0xFFFFFF;
        return;
    }
    const int* cm = p.ColMap.data() - p.Dx0;
    const uint32_t* sp = rowPtr - p.Sc0;
    const uint32_t mask32 = p.KeepAlpha ? 0xFFFFFFFFu : 0xFFFFFFu;
    if (p.AllCols) {
        GatherColumns(d + box.Left, sp, cm + box.Left, box.Right - box.Left, mask32);
        return;
    }
    for (int tx = box.Left; tx < box.Right; ++tx) {
        int sc = cm[tx];
        if (sc >= 0)
            d[tx] = sp[sc] & mask32;
    }
}

// Any raster operation on one row of a box, pixel by pixel, in any destination format.
void RopRow(const TBlitPlan& p, uint8_t* drow, const TRect& box, int ty, const uint32_t* rowPtr)
{
    TSurface* target = p.Target;
    const DWORD rop = p.A.Rop;
    const bool needSrc = p.NeedSrc, usesPattern = p.UsesPattern, patIndexed = p.PatIndexed;
    const bool keepAlpha = p.KeepAlpha;
    const int bpp = p.Bpp, sc0 = p.Sc0;
    const uint32_t mask = p.Mask;
    for (int tx = box.Left; tx < box.Right; ++tx) {
        uint32_t s = 0;
        if (needSrc) {
            int sc = p.SrcCol(tx);
            if (sc < 0)
                continue;
            s = rowPtr[sc - sc0];
        }
        uint32_t pv = 0;
        if (usesPattern) {
            if (!p.Pat.At(tx, ty, pv))
                continue;
            if (patIndexed)
                pv = target->NearestIndex(pv);
        }
        switch (bpp) {
        case 32: {
            uint32_t* d = reinterpret_cast<uint32_t*>(drow) + tx;
            uint32_t v = ApplyRop(rop, pv, s, *d, mask);
            *d = keepAlpha ? (v | (s & 0xFF000000u)) : v;
            break;
        }
        case 24: {
            uint8_t* d = drow + 3 * size_t(tx);
            uint32_t dv = uint32_t(d[0]) | (uint32_t(d[1]) << 8) | (uint32_t(d[2]) << 16);
            uint32_t v = ApplyRop(rop, pv, s, dv, mask);
            d[0] = uint8_t(v);
            d[1] = uint8_t(v >> 8);
            d[2] = uint8_t(v >> 16);
            break;
        }
        default: {
            uint32_t v;
            if (rop == BLACKNESS)
                v = target->NearestIndex(0);
            else if (rop == WHITENESS)
                v = target->NearestIndex(0xFFFFFF);
            else
                v = ApplyRop(rop, pv, s, target->GetIndex(tx, ty), mask);
            target->SetIndex(tx, ty, v);
            break;
        }
        }
    }
}

// The source row last converted, kept across the boxes of one blit.
struct TSourceRowCache {
    std::vector<uint32_t>& Row;
    int Cached = -1;
    const uint32_t* Ptr = nullptr;
};

// One clip box of the blit, row by row.
void BlitBox(const TBlitPlan& p, const TRect& box, TConvert& conv, TSourceRowCache& cache)
{
    if (p.RowSegments) {
        CopyRowSegments(p, box);
        return;
    }
    TSurface* target = p.Target;
    const bool copy32 = p.Bpp == 32 && p.A.Rop == SRCCOPY;
    int aboveRow = -1; // the source row of the row above in this box; -1 when that row was not written
    for (int ty = box.Top; ty < box.Bottom; ++ty) {
        int sy = p.NeedSrc ? p.SrcRowOf(ty) : 0;
        if (p.NeedSrc && sy < 0) {
            aboveRow = -1;
            continue;
        }
        uint8_t* drow = target->ScanLine(ty);
        if (p.RowRepeats && sy == aboveRow) {
            std::memcpy(reinterpret_cast<uint32_t*>(drow) + box.Left,
                        reinterpret_cast<const uint32_t*>(target->ScanLine(ty - 1)) + box.Left,
                        4 * size_t(box.Right - box.Left));
            continue;
        }
        aboveRow = sy;
        if (p.NeedSrc && sy != cache.Cached && !p.Direct24) {
            if (p.DirectSrc) {
                cache.Ptr = reinterpret_cast<const uint32_t*>(p.Src->ScanLine(sy)) + p.Sc0;
            } else {
                conv.Row(sy, p.Sc0, p.Sc1, cache.Row.data());
                cache.Ptr = cache.Row.data();
            }
            cache.Cached = sy;
        }
        if (copy32)
            CopyRow32(p, reinterpret_cast<uint32_t*>(drow), box, sy, cache.Ptr);
        else
            RopRow(p, drow, box, ty, cache.Ptr);
    }
}

bool DoBlit(TDC& dst, const TBlitArgs& a, const TSurface* src, TConvert& conv)
{
    TSurface* target = dst.Target();
    if (!target)
        return true;   // a DC without pixels (the screen DC) clips everything away
    const bool needSrc = RopUsesSource(a.Rop);
    if (needSrc && !src)
        return false;
    const TRect clipBox = dst.Clip().Box();
    if (clipBox.IsEmpty())
        return true;

    // The maps and the converted source row are kept per thread: nothing a blit calls blits.
    thread_local std::vector<int> colMap, rowMap;
    thread_local std::vector<uint32_t> srcRow;
    TBlitPlan p(a, target, src, needSrc, colMap, rowMap);
    if (!PlanDestination(p, clipBox))
        return true;

    // A copy within one surface reads from a snapshot, so overlapping areas copy as a whole.
    std::shared_ptr<TSurface> snapshot;
    if (needSrc && src == target) {
        snapshot = src->Clone();
        if (!snapshot)
            return false;
        p.Src = snapshot.get();
        conv.Src = p.Src;
    }

    p.Bpp = target->BitCount();
    p.Mask = p.Bpp >= 24 ? 0xFFFFFFu : (1u << p.Bpp) - 1;
    p.KeepAlpha = a.Rop == SRCCOPY && p.Src && p.Src->BitCount() == 32 && p.Bpp == 32;
    p.UsesPattern = a.Rop == PATCOPY || a.Rop == PATINVERT;
    if (p.UsesPattern)
        p.Pat = BrushPaint(dst, dst.S.Brush.get());
    p.PatIndexed = p.Bpp < 24;

    PlanSourceColumns(p);
    if (needSrc && p.Sc0 >= p.Sc1)
        return true;
    srcRow.resize(needSrc ? size_t(p.Sc1 - p.Sc0) : 0);
    PlanPaths(p);

    TSourceRowCache cache{srcRow};
    ForEachClipBox(dst, TRect{p.Dx0, p.Dy0, p.Dx1, p.Dy1}, [&](const TRect& box) { BlitBox(p, box, conv, cache); });
    return true;
}

bool ExtentsOk(int64_t w, int64_t h)
{
    return w != 0 && h != 0 && w > -MaxExtent && w < MaxExtent && h > -MaxExtent && h < MaxExtent;
}

// Sets conv up for a copy from the DC src (none for raster operations without a source) to the DC dst.
void PrepareConvert(TConvert& conv, TDC& dst, const TDC* src)
{
    if (src) {
        conv.Src = src->Target();
        conv.SrcBkPixel = ColorRefToPixel(src->S.BkColor);
    }
    if (TSurface* t = dst.Target()) {
        conv.Dst = t;
        conv.DstBpp = t->BitCount();
    }
    conv.TextPixel = ColorRefToPixel(dst.S.TextColor);
    conv.BkPixel = ColorRefToPixel(dst.S.BkColor);
    if (conv.Src)
        conv.Prepare();
}

BOOL DCBlit(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop)
{
    if (!KnownRop(rop) || !ExtentsOk(w, h))
        return FALSE;
    auto dst = LookupDC(hdst);
    if (!dst)
        return FALSE;
    std::shared_ptr<TDC> src;
    TBlitArgs a{dst->TX(x), dst->TY(y), w, h, 0, 0, sw, sh, rop};
    if (RopUsesSource(rop)) {
        if (!ExtentsOk(sw, sh))
            return FALSE;
        src = LookupDC(hsrc);
        if (!src)
            return FALSE;
        if (!src->Target())
            return src->Kind == TDCKind::dkScreen ? TRUE : FALSE;
        a.SX = src->TX(sx);
        a.SY = src->TY(sy);
    }
    TConvert conv;
    PrepareConvert(conv, *dst, src.get());
    return DoBlit(*dst, a, conv.Src, conv) ? TRUE : FALSE;
}

} // namespace

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop)
{
    if (w < 0 || h < 0)
        return FALSE;
    return DCBlit(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
{
    return DCBlit(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop)
{
    if (RopUsesSource(rop))
        return FALSE;
    return DCBlit(dc, x, y, w, h, 0, 0, 0, w, h, rop);
}

namespace {

// Writes n pixels of a row that repeats the tw pixels of `tile`, starting at pixel `phase` of it: the first
// period comes from the tile, the rest is copied from the row itself in doubling runs.
void RepeatRow(uint32_t* d, int n, const uint32_t* tile, int tw, int phase)
{
    const int head = std::min(n, tw - phase);
    std::memcpy(d, tile + phase, 4 * size_t(head));
    if (head == n)
        return;
    int done = head + std::min(n - head, tw);
    std::memcpy(d + head, tile, 4 * size_t(done - head));
    // d[head ...] holds whole periods from pixel 0 of the tile: copying a run of them continues the pattern.
    while (done < n) {
        const int len = std::min(done - head, n - done);
        std::memcpy(d + done, d + head, 4 * size_t(len));
        done += len;
    }
}

// The tiled copy of TileBlt for a 32-bit target and SRCCOPY. A target row repeats its tile row across; a row
// one tile below another in the same clip box is a copy of that row.
void TileCopy32(TDC& dst, int x, int y, int64_t w, int64_t h, const TSurface& src, int sx, int sy, int tw, int th,
                TConvert& conv)
{
    TSurface& target = *dst.Target();
    const TRect clipBox = dst.Clip().Box();
    const TRect area{int(std::max<int64_t>(x, clipBox.Left)), int(std::max<int64_t>(y, clipBox.Top)),
                     int(std::min<int64_t>(x + w, clipBox.Right)), int(std::min<int64_t>(y + h, clipBox.Bottom))};
    if (area.IsEmpty())
        return;
    // 32-bit tile rows are read in place. Others are converted when first needed and kept for the other clip
    // boxes, up to a bound on the memory held; a larger tile converts into one row each time it starts a box.
    const bool direct = src.BitCount() == 32;
    constexpr size_t MaxKeptPixels = size_t(1) << 16;
    const bool keep = !direct && size_t(tw) * size_t(th) <= MaxKeptPixels;
    thread_local std::vector<uint32_t> tile;
    thread_local std::vector<uint8_t> converted;
    if (keep) {
        tile.resize(size_t(tw) * size_t(th));
        converted.assign(size_t(th), 0);
    } else if (!direct) {
        tile.resize(size_t(tw));
    }
    ForEachClipBox(dst, area, [&](const TRect& box) {
        const int n = box.Right - box.Left;
        const int phase = int((int64_t(box.Left) - x) % tw);
        for (int ty = box.Top; ty < box.Bottom; ++ty) {
            uint32_t* d = reinterpret_cast<uint32_t*>(target.ScanLine(ty)) + box.Left;
            if (ty - th >= box.Top) {
                std::memcpy(d, reinterpret_cast<const uint32_t*>(target.ScanLine(ty - th)) + box.Left, 4 * size_t(n));
                continue;
            }
            const int j = int((int64_t(ty) - y) % th);
            const uint32_t* t;
            if (direct) {
                t = reinterpret_cast<const uint32_t*>(src.ScanLine(sy + j)) + sx;
            } else if (keep) {
                uint32_t* k = tile.data() + size_t(j) * size_t(tw);
                if (!converted[size_t(j)]) {
                    conv.Row(sy + j, sx, sx + tw, k);
                    converted[size_t(j)] = 1;
                }
                t = k;
            } else {
                conv.Row(sy + j, sx, sx + tw, tile.data());
                t = tile.data();
            }
            RepeatRow(d, n, t, tw, phase);
        }
    });
}

} // namespace

BOOL TileBlt(HDC hdst, int x, int y, int cols, int rows, HDC hsrc, int sx, int sy, int tw, int th, DWORD rop)
{
    if (cols <= 0 || rows <= 0)
        return TRUE;
    if (tw <= 0 || th <= 0)
        return FALSE;
    const int64_t w = int64_t(cols) * tw, h = int64_t(rows) * th;
    if (rop == SRCCOPY && w < MaxExtent && h < MaxExtent) {
        auto dst = LookupDC(hdst);
        auto src = LookupDC(hsrc);
        TSurface* t = dst ? dst->Target() : nullptr;
        const TSurface* s = src ? src->Target() : nullptr;
        if (t && s && t != s && t->BitCount() == 32) {
            const int tsx = src->TX(sx), tsy = src->TY(sy);
            // A tile inside the source: every target pixel of the grid has its source pixel.
            if (tsx >= 0 && tsy >= 0 && int64_t(tsx) + tw <= s->Width() && int64_t(tsy) + th <= s->Height()) {
                TConvert conv;
                PrepareConvert(conv, *dst, src.get());
                TileCopy32(*dst, dst->TX(x), dst->TY(y), w, h, *s, tsx, tsy, tw, th, conv);
                return TRUE;
            }
        }
    }
    BOOL ok = TRUE;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i)
            if (!BitBlt(hdst, int(x + int64_t(i) * tw), int(y + int64_t(j) * th), tw, th, hsrc, sx, sy, rop))
                ok = FALSE;
    return ok;
}

bool IsTransparentBltAvailable() { return false; }

BOOL TransparentBlt(HDC, int, int, int, int, HDC, int, int, int, int, UINT) { return FALSE; }

// ---- AlphaBlend ----

namespace {

// An image over the surface's pixels. A source is only read (pixman takes no const pointer), so its pixels
// stay shared with other surfaces.
pixman_image_t* SurfaceImage(const TSurface& s, pixman_format_code_t format)
{
    // Bottom-up surfaces are described from their top row with a negative stride.
    int stride = int(s.Stride());
    return pixman_image_create_bits(format, s.Width(), s.Height(),
                                    reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(s.ScanLine(0))),
                                    s.TopDown() ? stride : -stride);
}

// An image over the pixels of a surface drawn on: they are the surface's own from here on.
pixman_image_t* TargetImage(TSurface& s, pixman_format_code_t format)
{
    s.Bits();
    return SurfaceImage(s, format);
}

} // namespace

BOOL AlphaBlend(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, BLENDFUNCTION bf)
{
    if (bf.BlendOp != AC_SRC_OVER || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || w >= MaxExtent || h >= MaxExtent ||
        sw >= MaxExtent || sh >= MaxExtent)
        return FALSE;
    auto dst = LookupDC(hdst);
    auto src = LookupDC(hsrc);
    if (!dst || !src)
        return FALSE;
    const TSurface* ss = src->Target();
    if (!ss || ss->BitCount() != 32)
        return FALSE;
    TSurface* ds = dst->Target();
    if (!ds)
        return TRUE;
    if (ds->BitCount() != 32)
        return FALSE;
    const TRect clipBox = dst->Clip().Box();
    std::vector<int> colMap, rowMap;
    int dx0, dx1, dy0, dy1;
    AxisMap(dst->TX(x), w, src->TX(sx), sw, ss->Width(), clipBox.Left, clipBox.Right, colMap, dx0, dx1);
    AxisMap(dst->TY(y), h, src->TY(sy), sh, ss->Height(), clipBox.Top, clipBox.Bottom, rowMap, dy0, dy1);
    // The mapping is monotonic: the columns with a source form one range.
    while (dx0 < dx1 && colMap[0] < 0) { colMap.erase(colMap.begin()); ++dx0; }
    while (dx0 < dx1 && colMap.back() < 0) { colMap.pop_back(); --dx1; }
    while (dy0 < dy1 && rowMap[0] < 0) { rowMap.erase(rowMap.begin()); ++dy0; }
    while (dy0 < dy1 && rowMap.back() < 0) { rowMap.pop_back(); --dy1; }
    if (dx0 >= dx1 || dy0 >= dy1)
        return TRUE;
    int cw = dx1 - dx0, ch = dy1 - dy0;

    pixman_format_code_t srcFormat = (bf.AlphaFormat & AC_SRC_ALPHA) ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
    auto identity = [](const std::vector<int>& map) {
        for (size_t i = 1; i < map.size(); ++i)
            if (map[i] != map[0] + int(i))
                return false;
        return true;
    };
    // The target first: when it is the source too, the source is then read from the target's own pixels.
    pixman_image_t* dstImg = TargetImage(*ds, PIXMAN_a8r8g8b8);
    // Unscaled: pixman reads the source in place. Scaled: the stretch mapping first, never pixman's filters.
    std::vector<uint32_t> scaled;
    pixman_image_t* srcImg;
    int srcX = 0, srcY = 0;
    if (identity(colMap) && identity(rowMap)) {
        srcImg = SurfaceImage(*ss, srcFormat);
        srcX = colMap[0];
        srcY = rowMap[0];
    } else {
        scaled.resize(size_t(cw) * size_t(ch));
        for (int j = 0; j < ch; ++j) {
            const uint32_t* srow = reinterpret_cast<const uint32_t*>(ss->ScanLine(rowMap[size_t(j)]));
            uint32_t* out = scaled.data() + size_t(j) * size_t(cw);
            for (int i = 0; i < cw; ++i)
                out[i] = srow[colMap[size_t(i)]];
        }
        srcImg = pixman_image_create_bits(srcFormat, cw, ch, scaled.data(), cw * 4);
    }
    pixman_image_t* maskImg = nullptr;
    if (bf.SourceConstantAlpha != 255) {
        pixman_color_t c{0, 0, 0, uint16_t(bf.SourceConstantAlpha * 257)};
        maskImg = pixman_image_create_solid_fill(&c);
    }
    bool ok = srcImg && dstImg;
    if (ok) {
        // A clip of one rectangle is the composite rectangle itself.
        if (dst->Clip().Count() > 1) {
            TRegion clip(dst->Clip());
            clip.IntersectRect(TRect{dx0, dy0, dx1, dy1});
            pixman_image_set_clip_region32(dstImg, clip.Raw());
        }
        pixman_image_composite32(PIXMAN_OP_OVER, srcImg, maskImg, dstImg, srcX, srcY, 0, 0, dx0, dy0, cw, ch);
    }
    if (maskImg)
        pixman_image_unref(maskImg);
    if (srcImg)
        pixman_image_unref(srcImg);
    if (dstImg)
        pixman_image_unref(dstImg);
    return ok ? TRUE : FALSE;
}

// ---- device-independent bits ----

int GetDIBits(HDC, HBITMAP hbmp, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage)
{
    auto bmp = LookupBitmap(hbmp);
    if (!bmp || !bmp->Surface || !bmi || usage != DIB_RGB_COLORS)
        return 0;
    const TSurface& s = *bmp->Surface;
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    if (h.biSize < 40)
        return 0;
    if (!bits) {
        if (h.biBitCount == 0)
            h.biBitCount = WORD(s.BitCount());
        if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32)
            return 0;
        h.biWidth = s.Width();
        h.biHeight = s.TopDown() ? -s.Height() : s.Height();
        h.biPlanes = 1;
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(TSurface::RowBytes(s.Width(), h.biBitCount) * size_t(s.Height()));
        h.biClrUsed = h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
        if (h.biBitCount == s.BitCount() && s.BitCount() <= 8)
            for (size_t i = 0; i < s.Palette().size(); ++i)
                bmi->bmiColors[i] = s.Palette()[i];
        return s.Height();
    }
    int bpp = h.biBitCount;
    if (h.biPlanes != 1 || h.biCompression != BI_RGB || h.biWidth != s.Width() || h.biHeight == 0 ||
        h.biHeight == INT_MIN)
        return 0;
    if (bpp != 24 && bpp != 32 && !(bpp <= 8 && bpp == s.BitCount()))
        return 0;
    int height = s.Height();
    if (start >= UINT(height))
        return 0;
    int count = int(std::min<int64_t>(lines, int64_t(height) - start));
    if (count <= 0)
        return 0;
    bool topDown = h.biHeight < 0;
    size_t stride = TSurface::RowBytes(s.Width(), bpp);
    std::vector<uint32_t> row(size_t(s.Width()));
    for (int k = 0; k < count; ++k) {
        int scan = int(start) + k;
        int visible = topDown ? scan : height - 1 - scan;
        uint8_t* out = static_cast<uint8_t*>(bits) + stride * size_t(k);
        if (bpp <= 8) {
            std::memcpy(out, s.ScanLine(visible), stride);
            continue;
        }
        s.ReadRow(visible, row.data());
        if (bpp == 32) {
            if (s.BitCount() == 32)
                std::memcpy(out, row.data(), 4 * row.size());
            else
                for (size_t x = 0; x < row.size(); ++x) {
                    uint32_t v = row[x] & 0xFFFFFF;
                    std::memcpy(out + 4 * x, &v, 4);
                }
        } else {
            for (size_t x = 0; x < row.size(); ++x) {
                out[3 * x] = uint8_t(row[x]);
                out[3 * x + 1] = uint8_t(row[x] >> 8);
                out[3 * x + 2] = uint8_t(row[x] >> 16);
            }
            std::memset(out + 3 * row.size(), 0, stride - 3 * row.size());
        }
    }
    if (bpp <= 8)
        for (size_t i = 0; i < s.Palette().size(); ++i)
            bmi->bmiColors[i] = s.Palette()[i];
    return count;
}

namespace {

// Blits a DIB (bmi + bits holding `lines` scan lines from scan line `start`) to a DC.
int DibBlit(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, UINT start, UINT lines,
            const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop)
{
    int bw, bh, bpp, count;
    bool topDown;
    const RGBQUAD* pal;
    if (!bits || usage != DIB_RGB_COLORS || !CheckDibInfo(bmi, bw, bh, topDown, bpp, &pal, count))
        return 0;
    if (!KnownRop(rop) || !ExtentsOk(w, h) || !ExtentsOk(sw, sh) || lines == 0 || start >= UINT(bh))
        return 0;
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    int avail = int(std::min<int64_t>(lines, int64_t(bh) - start));
    auto src = TSurface::Wrap(bw, avail, bpp, topDown, const_cast<void*>(bits), pal, count);
    if (!src)
        return 0;
    int rowOffset = topDown ? int(start) : bh - int(start) - avail;   // visible row of the wrapped top row
    TConvert conv;
    conv.Src = src.get();
    conv.MonoUsesDCColors = false;
    if (TSurface* t = dc->Target()) {
        conv.Dst = t;
        conv.DstBpp = t->BitCount();
    }
    conv.SrcBkPixel = ColorRefToPixel(dc->S.BkColor);
    conv.Prepare();
    // For a bottom-up DIB the source y is that of the rectangle's lower-left corner, counted from the
    // bottom row; for a top-down one it counts from the top.
    int visibleTop = topDown ? sy : bh - sy - std::abs(sh);
    TBlitArgs a{dc->TX(x), dc->TY(y), w, h, sx, visibleTop - rowOffset, sw, sh, rop};
    if (!DoBlit(*dc, a, src.get(), conv))
        return 0;
    return avail;
}

} // namespace

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage)
{
    if (w == 0 || h == 0 || w >= DWORD(MaxExtent) || h >= DWORD(MaxExtent))
        return 0;
    return DibBlit(dc, x, y, int(w), int(h), sx, sy, int(w), int(h), start, lines, bits, bmi, usage, SRCCOPY);
}

int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop)
{
    if (!bmi)
        return 0;
    LONG bh = bmi->bmiHeader.biHeight;
    if (bh == 0 || bh == INT_MIN)
        return 0;
    int r = DibBlit(dc, x, y, w, h, sx, sy, sw, sh, 0, UINT(bh < 0 ? -bh : bh), bits, bmi, usage, rop);
    return r ? std::abs(h) : 0;
}

// ---- the platform's own kernels over surfaces ----

namespace {

// One row segment of a mapped copy: pixels [X0, X0 + N) of target row Ty, from source row Sr.
struct TMappedRow {
    TSurface* Target;
    uint32_t* D;             // the segment's pixels when the target has 32-bit rows, else null
    int Ty, X0, N, Sr;
    const uint32_t* Row;     // source row Sr as BGRA, indexed by source column
    const int* Cols;         // source column of each pixel of the segment (-1: none), or null when pixel i
    int Sc0;                 // reads source column Sc0 + i
    int Col(int i) const { return Cols ? Cols[i] : Sc0 + i; }
    // Stores a colour at pixel i (alpha dropped below 32 bpp).
    void Store(int i, uint32_t v) const
    {
        if (D)
            D[i] = v;
        else
            PutPixel(*Target, X0 + i, Ty, v & 0xFFFFFF, R2_COPYPEN);
    }
    uint32_t Load(int i) const { return D ? D[i] : Target->GetPixelBGRA(X0 + i, Ty); }
};

// d[i] = s[i] & 0xFFFFFF for i in [0, n) where that is not the key colour; d keeps its other pixels.
void KeyedCopy(uint32_t* d, const uint32_t* s, int n, uint32_t key)
{
    int i = 0;
#if defined(__x86_64__) || defined(__i386__)
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF), k = _mm_set1_epi32(int(key));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), rgb);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i keep = _mm_cmpeq_epi32(v, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, v)));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t v = s[i] & 0xFFFFFF;
        if (v != key)
            d[i] = v;
    }
}

// Walks the target rows that src's (sx, sy, sw, sh), stretched onto (x, y, w, h) of the DC, covers inside the
// clip region, one TMappedRow per row of each clip box. FALSE for bad extents or DC; TRUE when there is nothing
// to draw.
template <class RowFn>
BOOL ForEachMappedRow(HDC hdst, int x, int y, int w, int h, const TSurface& src, int sx, int sy, int sw, int sh,
                      RowFn&& rowFn)
{
    if (!ExtentsOk(w, h) || !ExtentsOk(sw, sh))
        return FALSE;
    auto dst = LookupDC(hdst);
    if (!dst)
        return FALSE;
    TSurface* target = dst->Target();
    if (!target)
        return TRUE;
    const TRect clipBox = dst->Clip().Box();
    std::vector<int> colMap, rowMap;
    int dx0, dx1, dy0, dy1;
    int64_t colBase = 0;
    // A one-to-one column axis has no map: column tx reads source column tx + colBase.
    const bool unitCols =
        AxisMap(dst->TX(x), w, sx, sw, src.Width(), clipBox.Left, clipBox.Right, colMap, dx0, dx1, &colBase);
    AxisMap(dst->TY(y), h, sy, sh, src.Height(), clipBox.Top, clipBox.Bottom, rowMap, dy0, dy1);
    if (dx0 >= dx1 || dy0 >= dy1)
        return TRUE;
    std::vector<uint32_t> row(size_t(src.Width()));
    int cached = -1;
    const bool rows32 = target->BitCount() == 32;
    ForEachClipBox(*dst, TRect{dx0, dy0, dx1, dy1}, [&](const TRect& box) {
        for (int ty = box.Top; ty < box.Bottom; ++ty) {
            const int sr = rowMap[size_t(ty - dy0)];
            if (sr < 0)
                continue;
            if (sr != cached) {
                src.ReadRow(sr, row.data());
                cached = sr;
            }
            TMappedRow r{target, rows32 ? reinterpret_cast<uint32_t*>(target->ScanLine(ty)) + box.Left : nullptr,
                         ty, box.Left, box.Right - box.Left, sr, row.data(),
                         unitCols ? nullptr : colMap.data() + (box.Left - dx0), int(box.Left + colBase)};
            rowFn(r);
        }
    });
    return TRUE;
}

} // namespace

BOOL TransparentCopy(HDC hdst, int x, int y, int w, int h, const TSurface& src, int sx, int sy, int sw, int sh,
                     uint32_t transparent)
{
    const uint32_t key = transparent & 0xFFFFFF;
    return ForEachMappedRow(hdst, x, y, w, h, src, sx, sy, sw, sh, [&](const TMappedRow& r) {
        if (r.D && !r.Cols) {
            KeyedCopy(r.D, r.Row + r.Sc0, r.N, key);
            return;
        }
        for (int i = 0; i < r.N; ++i) {
            const int sc = r.Col(i);
            if (sc < 0)
                continue;
            const uint32_t v = r.Row[sc] & 0xFFFFFF;
            if (v != key)
                r.Store(i, v);
        }
    });
}

BOOL AlphaDraw(HDC hdst, int x, int y, int w, int h, const TSurface& src, const uint8_t* alpha, int sx, int sy,
               int sw, int sh, TAlphaMode mode)
{
    return ForEachMappedRow(hdst, x, y, w, h, src, sx, sy, sw, sh, [&](const TMappedRow& r) {
        const uint8_t* const alphaRow = alpha ? alpha + size_t(r.Sr) * size_t(src.Width()) : nullptr;
        for (int i = 0; i < r.N; ++i) {
            const int sc = r.Col(i);
            if (sc < 0)
                continue;
            const uint32_t s = r.Row[sc];
            const uint32_t a = alphaRow ? alphaRow[sc] : (s >> 24);
            if (a == 0 && mode != TAlphaMode::amMaskedCopy)
                continue;
            uint32_t out;
            switch (mode) {
            case TAlphaMode::amStraight: {
                // dst = (src * a + dst * (255 - a) + 127) / 255 per colour channel; alpha 0. An opaque pixel is
                // the source colour itself.
                if (a == 255) {
                    out = s & 0xFFFFFF;
                    break;
                }
                const uint32_t d = r.Load(i);
                out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t sc8 = (s >> shift) & 0xFF, dc8 = (d >> shift) & 0xFF;
                    out |= ((sc8 * a + dc8 * (255 - a) + 127) / 255) << shift;
                }
                break;
            }
            case TAlphaMode::amPremultiplied: {
                // src + dst * (255 - srcA) / 255 on all four channels; an opaque pixel is the source itself.
                if (a == 255) {
                    out = s;
                    break;
                }
                const uint32_t d = r.Load(i);
                out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t sc8 = (s >> shift) & 0xFF, dc8 = (d >> shift) & 0xFF;
                    uint32_t v = sc8 + (dc8 * (255 - a) + 127) / 255;
                    out |= std::min<uint32_t>(v, 255) << shift;
                }
                break;
            }
            default:   // masked copy: visible pixels (alpha >= 128) are copied with alpha 0
                if (a < 128)
                    continue;
                out = s & 0xFFFFFF;
                break;
            }
            r.Store(i, out);
        }
    });
}
