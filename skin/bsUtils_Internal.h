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

// Copies S of the source canvas to D of the destination canvas through the stretch mapping, with the
// destination's copy mode. An empty or inverted destination draws nothing, and so does a piece whose
// coordinates do not fit the platform's 32-bit calls.
inline void CopyPiece(TCanvas* Dst, const TR64& D, TCanvas* Src, const TR64& S)
{
    if (D.R <= D.L || D.B <= D.T)
        return;
    auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    for (int64_t v : {D.L, D.T, D.R, D.B, S.L, S.T, S.R, S.B, D.R - D.L, D.B - D.T, S.R - S.L, S.B - S.T})
        if (!fits(v))
            return;
    Dst->CopyRect(TRect{int(D.L), int(D.T), int(D.R), int(D.B)}, Src,
                  TRect{int(S.L), int(S.T), int(S.R), int(S.B)});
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
