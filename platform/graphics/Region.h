// TRegion: a set of pixels as y-x banded rectangles on pixman, with coordinates limited to +-2^30.
#pragma once

#include <pixman.h>

#include <vector>

#include "GdiTypes.h"

constexpr int RegionCoordLimit = 1 << 30;

class TRegion {
public:
    TRegion() { pixman_region32_init(&FRgn); }
    explicit TRegion(const TRect& r);
    TRegion(const TRegion& o);
    TRegion& operator=(const TRegion& o);
    ~TRegion() { pixman_region32_fini(&FRgn); }

    void SetRect(const TRect& r);
    void Clear();
    bool IsEmpty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&FRgn)); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Type() const;
    TRect Box() const;
    int Count() const { return pixman_region32_n_rects(const_cast<pixman_region32_t*>(&FRgn)); }
    const pixman_box32_t* Boxes(int* n) const { return pixman_region32_rectangles(const_cast<pixman_region32_t*>(&FRgn), n); }
    std::vector<TRect> Rects() const;

    // Combines a and b by RGN_AND/OR/XOR/DIFF/COPY into this region (this may be a or b).
    bool Combine(const TRegion& a, const TRegion* b, int mode);
    void Intersect(const TRegion& o) { pixman_region32_intersect(&FRgn, &FRgn, const_cast<pixman_region32_t*>(&o.FRgn)); }
    void IntersectRect(const TRect& r);
    void Subtract(const TRegion& o) { pixman_region32_subtract(&FRgn, &FRgn, const_cast<pixman_region32_t*>(&o.FRgn)); }
    void Union(const TRegion& o) { pixman_region32_union(&FRgn, &FRgn, const_cast<pixman_region32_t*>(&o.FRgn)); }
    void Offset(int dx, int dy) { pixman_region32_translate(&FRgn, dx, dy); }
    bool Contains(int x, int y) const { return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&FRgn), x, y, nullptr); }
    // 0 outside, 1 inside, 2 partly.
    int ContainsRect(const TRect& r) const;
    bool Equal(const TRegion& o) const { return pixman_region32_equal(const_cast<pixman_region32_t*>(&FRgn), const_cast<pixman_region32_t*>(&o.FRgn)); }
    // From rectangles in any order, possibly overlapping; empty ones are skipped.
    bool SetRects(const TRect* rects, size_t count);

    pixman_region32_t* Raw() { return &FRgn; }
    const pixman_region32_t* Raw() const { return &FRgn; }

private:
    pixman_region32_t FRgn;
};
