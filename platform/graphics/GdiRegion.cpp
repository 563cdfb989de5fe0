// Region handles over TRegion.
#include <cstring>

#include "GdiInternal.h"


// Offers regions through handles: each call finds its TRegionObj with LookupRegion and leaves the
// geometry to the TRegion inside. Creation fills the region first and asks for a handle last, so a
// refused input leaves no handle behind. Changes are made in place and are seen by everyone who
// shares the object. A bad handle gives ERROR, FALSE, 0 or null, depending on the return type.
HRGN CreateRectRgn(int l, int t, int r, int b)
{
    auto obj = std::make_shared<TRegionObj>();
    obj->Rgn.SetRect(TRect{l, t, r, b});
    // Reversed or equal edges make an empty region with a valid handle; they are not swapped.
    if (l >= r || t >= b)
        obj->Rgn.Clear();
    return NewRegionHandle(obj);
}

HRGN CreateRectRgnIndirect(const TRect* r)
{
    return r ? CreateRectRgn(r->Left, r->Top, r->Right, r->Bottom) : 0;
}

// Both ends of the range are allowed, the same limit that OffsetRgn keeps.
static bool InLimits(const TRect& r)
{
    auto ok = [](int v) { return v >= -RegionCoordLimit && v <= RegionCoordLimit; };
    return ok(r.Left) && ok(r.Top) && ok(r.Right) && ok(r.Bottom);
}

HRGN ExtCreateRegion(const void*, DWORD size, const RGNDATA* data)
{
    if (!data || size < sizeof(RGNDATAHEADER))
        return 0;
    const RGNDATAHEADER& h = data->rdh;
    if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES)
        return 0;
    // Calculated in 64 bits, because a huge nCount could wrap a 32-bit product to a small number
    // and pass. It also comes before the vector is sized from nCount.
    if (uint64_t(size) < uint64_t(sizeof(RGNDATAHEADER)) + uint64_t(h.nCount) * sizeof(TRect))
        return 0;
    std::vector<TRect> rects(h.nCount);
    if (h.nCount)
        std::memcpy(rects.data(), data->Buffer, size_t(h.nCount) * sizeof(TRect));
    for (const TRect& r : rects)
        if (!InLimits(r))
            return 0;
    auto obj = std::make_shared<TRegionObj>();
    if (!obj->Rgn.SetRects(rects.data(), rects.size()))
        return 0;
    return NewRegionHandle(obj);
}

// Meant for two calls: null data returns the bytes needed, then a buffer of at least that size is
// filled. A smaller buffer is left untouched and gives 0.
DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data)
{
    auto r = LookupRegion(rgn);
    if (!r)
        return 0;
    std::vector<TRect> rects = r->Rgn.Rects();
    uint64_t need = sizeof(RGNDATAHEADER) + uint64_t(rects.size()) * sizeof(TRect);
    if (!data)
        return DWORD(need);
    if (size < need)
        return 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = DWORD(rects.size());
    data->rdh.nRgnSize = DWORD(rects.size() * sizeof(TRect));
    data->rdh.rcBound = r->Rgn.Box();
    if (!rects.empty())
        std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(TRect));
    return DWORD(need);
}

// The destination must already be a region, as its contents are replaced and no handle is made.
// RGN_COPY takes only a and ignores b.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    auto d = LookupRegion(dst);
    auto ra = LookupRegion(a);
    if (!d || !ra || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    std::shared_ptr<TRegionObj> rb;
    if (mode != RGN_COPY) {
        rb = LookupRegion(b);
        if (!rb)
            return ERROR;
    }
    if (!d->Rgn.Combine(ra->Rgn, rb ? &rb->Rgn : nullptr, mode))
        return ERROR;
    return d->Rgn.Type();
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    auto r = LookupRegion(rgn);
    if (!r)
        return ERROR;
    TRect box = r->Rgn.Box();
    if (!r->Rgn.IsEmpty()) {
        // The sums are made in 64 bits, since an int could overflow before the test. A move beyond
        // the limit gives ERROR and leaves the region where it was.
        int64_t l = int64_t(box.Left) + dx, t = int64_t(box.Top) + dy, rr = int64_t(box.Right) + dx, b = int64_t(box.Bottom) + dy;
        if (l < -RegionCoordLimit || t < -RegionCoordLimit || rr > RegionCoordLimit || b > RegionCoordLimit)
            return ERROR;
    }
    r->Rgn.Offset(dx, dy);
    return r->Rgn.Type();
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    auto r = LookupRegion(rgn);
    return r && r->Rgn.Contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const TRect* rc)
{
    auto r = LookupRegion(rgn);
    return r && rc && r->Rgn.ContainsRect(*rc) != 0;
}

int GetRgnBox(HRGN rgn, TRect* rc)
{
    auto r = LookupRegion(rgn);
    if (!r || !rc)
        return ERROR;
    *rc = r->Rgn.Box();
    return r->Rgn.Type();
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto ra = LookupRegion(a);
    auto rb = LookupRegion(b);
    return ra && rb && ra->Rgn.Equal(rb->Rgn);
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int rr, int b)
{
    auto r = LookupRegion(rgn);
    if (!r)
        return FALSE;
    r->Rgn.SetRect(TRect{l, t, rr, b});
    return TRUE;
}

std::shared_ptr<TRegion> GetRegionObject(HRGN rgn)
{
    auto r = LookupRegion(rgn);
    if (!r)
        return nullptr;
    // Points at the inner region but shares ownership of the whole TRegionObj, so it stays valid
    // after the handle is deleted. It is no copy: later changes through the handle show up in it.
    return std::shared_ptr<TRegion>(r, &r->Rgn);
}
