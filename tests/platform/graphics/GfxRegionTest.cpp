/*
 * Checks GDI regions through their public calls: combining, conversion to and from RGNDATA, hit
 * tests, offsets, painting and clipping. MakeRgnData lays out the byte block that ExtCreateRegion
 * reads, for good input and for damaged input. Results are judged by counted pixels, by the region
 * type a call returns, or by ASCII pictures of a small memory DC. Tests make their own handles and
 * share no state. Rectangles are half-open: the right and bottom edges lie outside.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GfxTestUtil.h"
#include "Region.h"

namespace {

// rcBound stays zero here, yet the round-trip test gets the true bounds back, so a region's box
// comes from its rectangles. iType is a parameter so that a refusal test can pass a wrong one.
std::vector<uint8_t> MakeRgnData(const std::vector<TRect>& rects, DWORD iType = RDH_RECTANGLES)
{
    std::vector<uint8_t> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(TRect));
    RGNDATAHEADER h{sizeof(RGNDATAHEADER), iType, DWORD(rects.size()), DWORD(rects.size() * sizeof(TRect)), TRect{}};
    std::memcpy(buf.data(), &h, sizeof h);
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!rects.empty())
        std::memcpy(buf.data() + sizeof h, rects.data(), rects.size() * sizeof(TRect));
    return buf;
}

TEST(GfxRegion, CombineModesAndResults)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        // The squares are 10 x 10 and overlap in 5 x 5: 25 common, 100 + 100 - 25 = 175 together,
        // 175 - 25 = 150 in just one of them, 100 - 25 = 75 in a alone.
        int mode, type, area;
    } cases[] = {{RGN_AND, SIMPLEREGION, 25}, {RGN_OR, COMPLEXREGION, 175}, {RGN_XOR, COMPLEXREGION, 150},
                 {RGN_DIFF, COMPLEXREGION, 75}, {RGN_COPY, SIMPLEREGION, 100}};
    for (const Case& c : cases) {
        ASSERT_EQ(CombineRgn(d, a, b, c.mode), c.type) << c.mode;
        int area = 0;
        // The union spans 0 to 14, so the scan adds a ring of one pixel around it; a region that
        // reached too far would raise the count.
        for (int y = -1; y < 16; ++y)
            for (int x = -1; x < 16; ++x)
                area += PtInRegion(d, x, y) ? 1 : 0;
        EXPECT_EQ(area, c.area) << c.mode;
    }
    // dst may be one of the operands.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_AND), SIMPLEREGION);
    // From here on a holds the intersection, not its first square.
    TRect box;
    EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
    EXPECT_EQ(box, (TRect{5, 5, 10, 10}));
    EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR);
    EXPECT_EQ(CombineRgn(d, a, 0, RGN_AND), ERROR);
    EXPECT_EQ(CreateRectRgn(5, 5, 5, 9) != 0, true);
    // Left equals right, so the region has no area: it still gets a valid handle, and its type is
    // NULLREGION.
    HRGN empty = CreateRectRgn(5, 5, 5, 9);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    for (HRGN r : {a, b, d, empty})
        DeleteObject(r);
}

TEST(GfxRegion, RgnDataRoundTripAnyOrderOverlapping)
{
    // Out of order and overlapping: the region is their union, handed back banded.
    std::vector<TRect> rects = {{10, 10, 20, 12}, {0, 0, 5, 5}, {3, 3, 8, 8}, {0, 0, 2, 2}};
    auto buf = MakeRgnData(rects);
    HRGN r = ExtCreateRegion(nullptr, DWORD(buf.size()), reinterpret_cast<RGNDATA*>(buf.data()));
    ASSERT_NE(r, 0u);
    EXPECT_TRUE(PtInRegion(r, 4, 4));
    EXPECT_TRUE(PtInRegion(r, 7, 7));
    // Inside the bounding box but in none of the rectangles: the second ends at x = 5 and the
    // third starts at y = 3.
    EXPECT_FALSE(PtInRegion(r, 6, 1));
    // A null buffer asks for the size in bytes.
    DWORD need = GetRegionData(r, 0, nullptr);
    std::vector<uint8_t> out(need);
    ASSERT_EQ(GetRegionData(r, need, reinterpret_cast<RGNDATA*>(out.data())), need);
    auto* rd = reinterpret_cast<RGNDATA*>(out.data());
    EXPECT_EQ(rd->rdh.iType, RDH_RECTANGLES);
    EXPECT_EQ(rd->rdh.rcBound, (TRect{0, 0, 20, 12}));
    HRGN back = ExtCreateRegion(nullptr, need, rd);
    EXPECT_TRUE(EqualRgn(r, back));
    // One byte too few gives 0, not a partial copy.
    EXPECT_EQ(GetRegionData(r, need - 1, reinterpret_cast<RGNDATA*>(out.data())), 0u);
    DeleteObject(r);
    DeleteObject(back);
}

TEST(GfxRegion, ExtCreateRegionRefusesBadData)
{
    auto buf = MakeRgnData({{0, 0, 1, 1}, {2, 2, 3, 3}});
    auto* rd = reinterpret_cast<RGNDATA*>(buf.data());
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(buf.size() - 1), rd), 0u);   // size below 32 + 16 * nCount
    EXPECT_EQ(ExtCreateRegion(nullptr, 16, rd), 0u);
    auto other = MakeRgnData({{0, 0, 1, 1}}, 2);
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(other.size()), reinterpret_cast<RGNDATA*>(other.data())), 0u);
    auto far = MakeRgnData({{0, 0, (1 << 30) + 1, 1}});
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(far.size()), reinterpret_cast<RGNDATA*>(far.data())), 0u);
    // 0x10000000 * 16 is 2^32, which wraps to 0 in 32 bits; a size check done in DWORDs would take
    // this block for long enough. It changes buf in place, so it comes after the other uses of rd.
    rd->rdh.nCount = 0x10000000;   // claims far more rectangles than the size holds
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(buf.size()), rd), 0u);
}

TEST(GfxRegion, ManyMaskRunsBuildOneRegion)
{
    // One run per pixel row of a checkered mask: far above 10,001 rectangles.
    std::vector<TRect> rects;
    // 200 rows of 100 single pixels give 20,000 rectangles. Neighbouring rows are shifted by one,
    // so no two rectangles share a side and none can be merged.
    for (int y = 0; y < 200; ++y)
        for (int x = (y & 1); x < 200; x += 2)
            rects.push_back(TRect{x, y, x + 1, y + 1});
    auto buf = MakeRgnData(rects);
    HRGN r = ExtCreateRegion(nullptr, DWORD(buf.size()), reinterpret_cast<RGNDATA*>(buf.data()));
    ASSERT_NE(r, 0u);
    EXPECT_EQ(GetRegionData(r, 0, nullptr), sizeof(RGNDATAHEADER) + 20000 * sizeof(TRect));
    EXPECT_TRUE(PtInRegion(r, 1, 0) == FALSE && PtInRegion(r, 1, 1) == TRUE);
    DeleteObject(r);
}

TEST(GfxRegion, OffsetRectInRegionAndDrawing)
{
    HRGN r = CreateRectRgn(1, 1, 3, 3);
    EXPECT_EQ(OffsetRgn(r, 2, 0), SIMPLEREGION);
    // The region now covers x 3 to 4 and y 1 to 2. The second rectangle meets it only at the
    // corner (3, 1), which counts as outside.
    TRect in{3, 1, 4, 2}, out{0, 0, 3, 1};
    EXPECT_TRUE(RectInRegion(r, &in));
    EXPECT_FALSE(RectInRegion(r, &out));
    // The refused move leaves the region where it was, as the picture painted below shows.
    EXPECT_EQ(OffsetRgn(r, 1 << 30, 0), ERROR);   // would leave the coordinate range
    TTestDC d(6, 4);
    d.Fill(0xFFFFFF);
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(FillRgn(d.DC, r, black));
    EXPECT_EQ(d.Art(), JoinArt({"......", "...##.", "...##.", "......"}));
    ASSERT_TRUE(InvertRgn(d.DC, r));
    EXPECT_EQ(d.Art(), JoinArt({"......", "......", "......", "......"}));
    HRGN big = CreateRectRgn(0, 0, 6, 4);
    ASSERT_TRUE(FrameRgn(d.DC, big, black, 1, 1));
    EXPECT_EQ(d.Art(), JoinArt({"######", "#....#", "#....#", "######"}));
    DeleteObject(r);
    DeleteObject(big);
    EXPECT_EQ(OffsetRgn(r, 1, 1), ERROR);   // stale
    EXPECT_FALSE(FillRgn(d.DC, r, black));
}

TEST(GfxRegion, ClipRectanglesAtTheCoordinateLimits)
{
    // Sides of 2^31 between the limits must neither overflow nor lose the clip.
    TTestDC d(4, 2);
    d.Fill(0xFFFFFF);
    const int far = RegionCoordLimit;
    EXPECT_EQ(IntersectClipRect(d.DC, -far, -far, far, far), SIMPLEREGION);
    // Takes away everything left of x = 1; what remains is one rectangle, hence still
    // SIMPLEREGION, and the fill below leaves column 0 white.
    EXPECT_EQ(ExcludeClipRect(d.DC, -far, -far, 1, far), SIMPLEREGION);
    HRGN wide = CreateRectRgn(-far, -far, far, far);
    ASSERT_NE(wide, HRGN(0));
    TRect box{};
    EXPECT_EQ(GetRgnBox(wide, &box), SIMPLEREGION);
    EXPECT_EQ(box.Right, far);
    TRect all{0, 0, 4, 2};
    FillRect(d.DC, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(d.Art(), JoinArt({".###", ".###"}));
    DeleteObject(wide);
}

} // namespace
