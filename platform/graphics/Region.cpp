/*
 * Keeps an area as a pixman region and offers it with the combine modes and region types of GDI.
 * Rectangles coming in pass through Normalised first, so pixman sees ordered sides within the
 * coordinate limits. FRgn has to be initialised before pixman copies into it or frees it, so the
 * constructors do that first, and the methods that release it initialise it again at once.
 */
#include "Region.h"

#include <algorithm>

// Swapped sides are put in order, so 10,5,2,1 becomes 2,1,10,5. Clamping keeps that order, and a
// rectangle wholly beyond a limit becomes empty, since both its sides land on the limit.
static TRect Normalised(const TRect& r)
{
    TRect n{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
    n.Left = std::clamp(n.Left, -RegionCoordLimit, RegionCoordLimit);
    n.Right = std::clamp(n.Right, -RegionCoordLimit, RegionCoordLimit);
    n.Top = std::clamp(n.Top, -RegionCoordLimit, RegionCoordLimit);
    n.Bottom = std::clamp(n.Bottom, -RegionCoordLimit, RegionCoordLimit);
    return n;
}

// Sides of a normalised rectangle: up to 2^31 between the coordinate limits, more than an int holds.
static unsigned Span(int lo, int hi) { return unsigned(hi) - unsigned(lo); }

TRegion::TRegion(const TRect& r)
{
    pixman_region32_init(&FRgn);
    SetRect(r);
}

TRegion::TRegion(const TRegion& o)
{
    pixman_region32_init(&FRgn);
    pixman_region32_copy(&FRgn, const_cast<pixman_region32_t*>(&o.FRgn));
}

TRegion& TRegion::operator=(const TRegion& o)
{
    if (this != &o)
        pixman_region32_copy(&FRgn, const_cast<pixman_region32_t*>(&o.FRgn));
    return *this;
}

void TRegion::SetRect(const TRect& r)
{
    TRect n = Normalised(r);
    pixman_region32_fini(&FRgn);
    if (n.IsEmpty())
        pixman_region32_init(&FRgn);
    else
        pixman_region32_init_rect(&FRgn, n.Left, n.Top, Span(n.Left, n.Right), Span(n.Top, n.Bottom));
}

void TRegion::Clear()
{
    pixman_region32_clear(&FRgn);
}

int TRegion::Type() const
{
    int n = Count();
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

TRect TRegion::Box() const
{
    // An empty region answers with zeros, whatever extents pixman keeps for it.
    if (IsEmpty())
        return TRect{};
    const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&FRgn));
    return TRect{b->x1, b->y1, b->x2, b->y2};
}

std::vector<TRect> TRegion::Rects() const
{
    int n = 0;
    const pixman_box32_t* b = Boxes(&n);
    std::vector<TRect> out(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = TRect{b[i].x1, b[i].y1, b[i].x2, b[i].y2};
    return out;
}

// False means a missing second operand or an unknown mode, and the region is then unchanged.
// RGN_COPY ignores b.
bool TRegion::Combine(const TRegion& a, const TRegion* b, int mode)
{
    pixman_region32_t* pa = const_cast<pixman_region32_t*>(&a.FRgn);
    pixman_region32_t* pb = b ? const_cast<pixman_region32_t*>(&b->FRgn) : nullptr;
    switch (mode) {
    case RGN_COPY: pixman_region32_copy(&FRgn, pa); return true;
    case RGN_AND: if (!pb) return false; pixman_region32_intersect(&FRgn, pa, pb); return true;
    case RGN_OR: if (!pb) return false; pixman_region32_union(&FRgn, pa, pb); return true;
    case RGN_DIFF: if (!pb) return false; pixman_region32_subtract(&FRgn, pa, pb); return true;
    case RGN_XOR: {
        if (!pb)
            return false;
        pixman_region32_t ab, ba;
        pixman_region32_init(&ab);
        pixman_region32_init(&ba);
        // Both differences are taken before FRgn is written, as this region may itself be a or b.
        // For spans 0-10 and 5-15 they are 0-5 and 10-15, and their union is the result.
        pixman_region32_subtract(&ab, pa, pb);
        pixman_region32_subtract(&ba, pb, pa);
        pixman_region32_union(&FRgn, &ab, &ba);
        pixman_region32_fini(&ab);
        pixman_region32_fini(&ba);
        return true;
    }
    default: return false;
    }
}

void TRegion::IntersectRect(const TRect& r)
{
    TRect n = Normalised(r);
    if (n.IsEmpty()) {
        Clear();
        return;
    }
    pixman_region32_intersect_rect(&FRgn, &FRgn, n.Left, n.Top, Span(n.Left, n.Right), Span(n.Top, n.Bottom));
}

// Gives 1 for wholly inside, 2 for partly and 0 for outside: against a region 0,0,10,10 the
// rectangle 5,5,15,15 gives 2.
int TRegion::ContainsRect(const TRect& r) const
{
    TRect n = Normalised(r);
    pixman_box32_t box{n.Left, n.Top, n.Right, n.Bottom};
    switch (pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&FRgn), &box)) {
    case PIXMAN_REGION_IN: return 1;
    case PIXMAN_REGION_PART: return 2;
    default: return 0;
    }
}

// Empty rectangles are left out, and pixman merges those that overlap. With none left the region
// becomes empty and the result is still true.
bool TRegion::SetRects(const TRect* rects, size_t count)
{
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        TRect n = Normalised(rects[i]);
        if (!n.IsEmpty())
            boxes.push_back(pixman_box32_t{n.Left, n.Top, n.Right, n.Bottom});
    }
    pixman_region32_fini(&FRgn);
    if (boxes.empty()) {
        pixman_region32_init(&FRgn);
        return true;
    }
    if (!pixman_region32_init_rects(&FRgn, boxes.data(), int(boxes.size()))) {
        // After a failed build the region is made empty, so that later calls such as SetRect,
        // which frees it first, find it valid.
        pixman_region32_init(&FRgn);
        return false;
    }
    return true;
}
