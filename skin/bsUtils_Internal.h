// Helpers shared by the composition and strip routines: rectangles in 64-bit coordinates, the one
// rectangle copy and the tiling of a span.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Graphics.h"

namespace bsdraw {

// A rectangle whose coordinates may leave the 32-bit range while they are computed.
struct TR64 {
    int64_t L = 0, T = 0, R = 0, B = 0;
};

inline TR64 Offset(const TR64& r, int64_t dx, int64_t dy) { return TR64{r.L + dx, r.T + dy, r.R + dx, r.B + dy}; }

// Whether CopyPiece draws the piece: a destination that is not empty or inverted, and coordinates that fit
// the platform's 32-bit calls.
inline bool PieceDraws(const TR64& D, const TR64& S)
{
    if (D.R <= D.L || D.B <= D.T)
        return false;
    auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    for (int64_t v : {D.L, D.T, D.R, D.B, S.L, S.T, S.R, S.B, D.R - D.L, D.B - D.T, S.R - S.L, S.B - S.T})
        if (!fits(v))
            return false;
    return true;
}

// Sizes B to W x H, with unspecified pixels when the caller writes them all (Whole); false when B is left
// empty.
inline bool ResizeBitmap(TBitmap* B, int64_t W, int64_t H, bool Whole)
{
    if (Whole)
        B->SetSizeForOverwrite(int(W), int(H));
    else
        B->SetSize(int(W), int(H));
    return !B->Empty();
}

// Copies S of the source canvas to D of the destination canvas through the stretch mapping, with the
// destination's copy mode, when PieceDraws.
inline void CopyPiece(TCanvas* Dst, const TR64& D, TCanvas* Src, const TR64& S)
{
    if (!PieceDraws(D, S))
        return;
    Dst->CopyRect(TRect{int(D.L), int(D.T), int(D.R), int(D.B)}, Src,
                  TRect{int(S.L), int(S.T), int(S.R), int(S.B)});
}

// The pixels of a W x H destination that a run of plain copies from a PW x PH picture writes. A copy
// writes every pixel of its destination rectangle that lies on the destination (and inside the clip, when
// one is set) if its source rectangle is upright and inside the picture: the stretch mapping then gives
// each of those pixels a source pixel. Other copies are not counted, so Whole() errs only towards false;
// so does a run of more pieces than are worth checking.
class TCoverage {
public:
    TCoverage(int64_t W, int64_t H, int64_t PW, int64_t PH) : FW(W), FH(H), FPW(PW), FPH(PH), FClip{0, 0, W, H} {}

    void SetClip(const TR64& Clip) { FClip = TR64{std::max<int64_t>(Clip.L, 0), std::max<int64_t>(Clip.T, 0), std::min(Clip.R, FW), std::min(Clip.B, FH)}; }
    void ClearClip() { FClip = TR64{0, 0, FW, FH}; }

    void Add(const TR64& D, const TR64& S)
    {
        if (!PieceDraws(D, S) || S.L < 0 || S.T < 0 || S.R > FPW || S.B > FPH || S.R <= S.L || S.B <= S.T)
            return;
        const TR64 r{std::max(D.L, FClip.L), std::max(D.T, FClip.T), std::min(D.R, FClip.R), std::min(D.B, FClip.B)};
        if (r.R <= r.L || r.B <= r.T)
            return;
        if (FCount == MaxPieces) {
            FTooMany = true;
            return;
        }
        FRects[FCount++] = r;
    }

    // Whether every pixel of the destination is written: band by band between the pieces' top and bottom
    // edges, the pieces spanning the band must cover 0..W without a gap.
    bool Whole() const
    {
        if (FTooMany || FW <= 0 || FH <= 0)
            return false;
        int64_t ys[2 * MaxPieces + 1];
        int n = 0;
        ys[n++] = 0;
        for (int i = 0; i < FCount; ++i)
            ys[n++] = FRects[i].T, ys[n++] = FRects[i].B;
        std::sort(ys, ys + n);
        n = int(std::unique(ys, ys + n) - ys);
        if (ys[0] != 0)
            return false;
        struct TSpan {
            int64_t L, R;
        } spans[MaxPieces];
        for (int k = 0; k < n && ys[k] < FH; ++k) {
            const int64_t y0 = ys[k];
            int m = 0;
            for (int i = 0; i < FCount; ++i)
                if (FRects[i].T <= y0 && FRects[i].B > y0)
                    spans[m++] = TSpan{FRects[i].L, FRects[i].R};
            std::sort(spans, spans + m, [](const TSpan& a, const TSpan& b) { return a.L < b.L; });
            int64_t x = 0;
            for (int i = 0; i < m && x < FW; ++i) {
                if (spans[i].L > x)
                    return false;
                x = std::max(x, spans[i].R);
            }
            if (x < FW)
                return false;
        }
        return true;
    }

private:
    static constexpr int MaxPieces = 40;
    int64_t FW, FH, FPW, FPH;
    TR64 FClip;
    TR64 FRects[MaxPieces];
    int FCount = 0;
    bool FTooMany = false;
};

// Whether Dest, sized to W x H, may take unspecified pixels because the pieces that Run gives to a
// TCoverage write every one of them: only for a fresh size (an unchanged size keeps the pixels anyway)
// of a 32-bit bitmap copied into with a plain copy and no device context (so no clip) yet, and not for
// the picture itself. Small destinations are cleared without the check, which costs about as much.
template <class FRun>
bool PiecesWriteWhole(TBitmap* Dest, int64_t W, int64_t H, TBitmap* Picture, FRun&& Run)
{
    constexpr int64_t MinCheckedPixels = 2048;
    if (!Dest || !Picture || Dest == Picture || Picture->Empty() || W <= 0 || H <= 0 || W > MaxSurfaceSide ||
        H > MaxSurfaceSide || W * H < MinCheckedPixels || (Dest->Width() == W && Dest->Height() == H) ||
        Dest->PixelFormat() != pf32bit)
        return false;
    TCanvas* c = Dest->Canvas();
    if (c->CopyMode() != SRCCOPY || c->HandleAllocated())
        return false;
    TCoverage cover(W, H, Picture->Width(), Picture->Height());
    Run(cover);
    return cover.Whole();
}

// Tiles of step s laid from a over the span a..b: Fn(x0, cut) for k = 0 ... (b - a) div s with
// x0 = a + k·s and cut = max(0, x0 + s - b), so the last tile is cut at b (and is empty when the span is
// an exact multiple of s). Nothing when s <= 0 (a part of length 0) or when the count is negative. Tiles
// lying wholly outside lo..hi could draw nothing and are not visited.
template <class F>
void TileAxis(int64_t a, int64_t b, int64_t s, int64_t lo, int64_t hi, F&& Fn)
{
    if (s <= 0)
        return;
    const int64_t n = (b - a) / s;
    if (n < 0)
        return;
    const int64_t k0 = lo > a ? std::min(n + 1, (lo - a) / s) : 0;
    for (int64_t k = k0; k <= n; ++k) {
        const int64_t x0 = a + k * s;
        if (x0 >= hi)
            break;
        Fn(x0, std::max<int64_t>(0, x0 + s - b));
    }
}

} // namespace bsdraw
