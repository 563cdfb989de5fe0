// Frame strips of a face, the 24-bit scan bitmap, region data from masks and window regions.
#include <cstring>

#include "bsUtils.h"
#include "bsUtils_Internal.h"

using bsdraw::CopyPiece;
using bsdraw::TileAxis;
using bsdraw::TR64;

namespace {

// Copies into one strip from the picture, source coordinates relative to the face at (OX, OY).
struct TStripCopy {
    TBitmap* Strip;
    TCanvas* Src;
    int64_t OX, OY;
    void operator()(const TR64& D, const TR64& S) const
    {
        CopyPiece(Strip->Canvas(), D, Src, bsdraw::Offset(S, OX, OY));
    }
};

// A strip across (top or bottom): the band of rows SrcT..SrcB of the face, its middle columns LX..RX
// stretched into NLX..NRX or tiled with step RX - LX from TileFrom and cut at TileTo, then the two
// corners: columns 0..LX to 0..NLX and RX..W to NRX..the strip's width.
void AcrossStrip(const TStripCopy& c, bool Stretch, int64_t SrcT, int64_t SrcB, int64_t LX, int64_t RX, int64_t W,
                 int64_t NLX, int64_t NRX, int64_t TileFrom, int64_t TileTo, int64_t LeftCornerTo)
{
    const int64_t sw = c.Strip->Width(), sh = c.Strip->Height();
    if (Stretch) {
        c(TR64{NLX, 0, NRX, sh}, TR64{LX, SrcT, RX, SrcB});
    } else {
        const int64_t s = RX - LX;
        TileAxis(TileFrom, TileTo, s, 0, sw,
                 [&](int64_t x0, int64_t cut) { c(TR64{x0, 0, x0 + s - cut, sh}, TR64{LX, SrcT, RX - cut, SrcB}); });
    }
    c(TR64{0, 0, LeftCornerTo, sh}, TR64{0, SrcT, LX, SrcB});
    c(TR64{NRX, 0, sw, sh}, TR64{RX, SrcT, W, SrcB});
}

// A strip down (left or right): the columns SrcL..SrcR, its rows TY..BY stretched into StretchT..StretchB
// or tiled from the strip's top, then the top piece (rows ClT..TY) and the bottom piece (rows BY..ClB).
void DownStrip(const TStripCopy& c, bool Stretch, int64_t SrcL, int64_t SrcR, int64_t TY, int64_t BY, int64_t ClT,
               int64_t ClB, int64_t StretchT, int64_t StretchB)
{
    const int64_t sw = c.Strip->Width(), h = c.Strip->Height();
    if (Stretch) {
        c(TR64{0, StretchT, sw, StretchB}, TR64{SrcL, TY, SrcR, BY});
    } else {
        const int64_t t = BY - TY;
        TileAxis(0, h, t, 0, h, [&](int64_t y0, int64_t cut) { c(TR64{0, y0, sw, y0 + t - cut}, TR64{SrcL, TY, SrcR, BY - cut}); });
    }
    if (TY - ClT > 0)
        c(TR64{0, 0, sw, TY - ClT}, TR64{SrcL, ClT, SrcR, TY});
    if (ClB - BY > 0)
        c(TR64{0, h - (ClB - BY), sw, h}, TR64{SrcL, BY, SrcR, ClB});
}

// Sizes a strip; false (the strip left as it was) when the size cannot be given.
bool SizeStrip(TBitmap* Strip, int64_t W, int64_t H)
{
    if (!Strip || W <= 0 || H <= 0 || W > MaxSurfaceSide || H > MaxSurfaceSide)
        return false;
    Strip->SetSize(int(W), int(H));
    return !Strip->Empty();
}

} // namespace

void ComposeSkinFrame(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint, const TPoint& RBPoint,
                      const TRect& ClRect, const TPoint& NewLTPoint, const TPoint& NewRTPoint,
                      const TPoint& NewLBPoint, const TPoint& NewRBPoint, const TRect& NewClRect, TBitmap* FLeft,
                      TBitmap* FTop, TBitmap* FRight, TBitmap* FBottom, TBitmap* Picture, const TRect& SkinRect,
                      int NewWidth, int NewHeight, bool LeftStretch, bool TopStretch, bool RightStretch,
                      bool BottomStretch)
{
    if (!Picture || Picture->Empty())
        return;
    TCanvas* src = Picture->Canvas();
    const int64_t W = int64_t(SkinRect.Right) - SkinRect.Left, H = int64_t(SkinRect.Bottom) - SkinRect.Top;
    const int64_t NW = NewWidth, NH = NewHeight;

    const int64_t topH = NewClRect.Top;
    if (NW > 0 && topH > 0 && int64_t(RTPoint.X) - LTPoint.X > 0 && SizeStrip(FTop, NW, topH))
        AcrossStrip(TStripCopy{FTop, src, SkinRect.Left, SkinRect.Top}, TopStretch, 0, topH, LTPoint.X, RTPoint.X, W,
                    NewLTPoint.X, NewRTPoint.X, 0, NW, NewLTPoint.X);

    const int64_t b = NH - NewClRect.Bottom;
    if (NW > 0 && b > 0 && int64_t(RBPoint.X) - LBPoint.X > 0 && SizeStrip(FBottom, NW, b))
        AcrossStrip(TStripCopy{FBottom, src, SkinRect.Left, SkinRect.Top}, BottomStretch, H - b, H, LBPoint.X,
                    RBPoint.X, W, NewLBPoint.X, NewRBPoint.X, 0, NW, NewLBPoint.X);

    // The side strips fill what the top and bottom strips leave, as high as those strips are now.
    const int64_t h = NH - (FBottom ? FBottom->Height() : 0) - (FTop ? FTop->Height() : 0);
    if (NewClRect.Left > 0 && h > 0 && int64_t(LBPoint.Y) - LTPoint.Y > 0 && SizeStrip(FLeft, NewClRect.Left, h))
        DownStrip(TStripCopy{FLeft, src, SkinRect.Left, SkinRect.Top}, LeftStretch, 0, NewClRect.Left, LTPoint.Y,
                  LBPoint.Y, ClRect.Top, ClRect.Bottom, int64_t(LTPoint.Y) - ClRect.Top,
                  h + LBPoint.Y - ClRect.Bottom);

    const int64_t r = NW - NewClRect.Right;
    if (r >= 1 && h >= 1 && int64_t(RBPoint.Y) - RTPoint.Y >= 1 && SizeStrip(FRight, r, h))
        DownStrip(TStripCopy{FRight, src, SkinRect.Left, SkinRect.Top}, RightStretch, ClRect.Right, W, RTPoint.Y,
                  RBPoint.Y, ClRect.Top, ClRect.Bottom, int64_t(RTPoint.Y) - ClRect.Top,
                  h + RBPoint.Y - ClRect.Bottom);
}

void ComposeSkinFrameTiled(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint,
                           const TPoint& RBPoint, const TRect& ClRect, const TPoint& NewLTPoint,
                           const TPoint& NewRTPoint, const TPoint& NewLBPoint, const TPoint& NewRBPoint,
                           const TRect& NewClRect, TBitmap* Mask, TBitmap* FTop, TBitmap* FLeft, TBitmap* FRight,
                           TBitmap* FBottom, int NewWidth, int)
{
    if (!Mask || Mask->Empty())
        return;
    TCanvas* src = Mask->Canvas();
    const int64_t MW = Mask->Width(), MH = Mask->Height(), NW = NewWidth;
    const int64_t h = int64_t(NewClRect.Bottom) - NewClRect.Top;

    if (ClRect.Left > 0 && h > 0 && SizeStrip(FLeft, ClRect.Left, h))
        DownStrip(TStripCopy{FLeft, src, 0, 0}, false, 0, ClRect.Left, LTPoint.Y, LBPoint.Y, ClRect.Top,
                  ClRect.Bottom, 0, 0);
    if (MW - ClRect.Right > 0 && h > 0 && SizeStrip(FRight, MW - ClRect.Right, h))
        DownStrip(TStripCopy{FRight, src, 0, 0}, false, ClRect.Right, MW, RTPoint.Y, RBPoint.Y, ClRect.Top,
                  ClRect.Bottom, 0, 0);
    // Top and bottom tiles start at the new corner point and are cut at the other one.
    if (NW > 0 && ClRect.Top > 0 && SizeStrip(FTop, NW, ClRect.Top))
        AcrossStrip(TStripCopy{FTop, src, 0, 0}, false, 0, ClRect.Top, LTPoint.X, RTPoint.X, MW, NewLTPoint.X,
                    NewRTPoint.X, NewLTPoint.X, NewRTPoint.X, LTPoint.X);
    if (NW >= 1 && MH - ClRect.Bottom >= 1 && SizeStrip(FBottom, NW, MH - ClRect.Bottom))
        AcrossStrip(TStripCopy{FBottom, src, 0, 0}, false, ClRect.Bottom, MH, LBPoint.X, RBPoint.X, MW,
                    NewLBPoint.X, NewRBPoint.X, NewLBPoint.X, NewRBPoint.X, LBPoint.X);
}

// ---------------------------------------------------------------------------------------------------------
// TbsFBitmap

TbsFBitmap::TbsFBitmap(HBITMAP HBmp)
{
    BITMAP bm{};
    if (!GetObject(HBmp, int(sizeof(BITMAP)), &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0)
        return;
    const int w = bm.bmWidth, h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    bmHeader = BITMAPINFOHEADER{};
    bmHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmHeader.biWidth = w;
    bmHeader.biHeight = -h;
    bmHeader.biPlanes = 1;
    bmHeader.biBitCount = 24;
    bmHeader.biCompression = BI_RGB;
    bmInfo.bmiHeader = bmHeader;
    void* bits = nullptr;
    Handle = CreateDIBSection(0, &bmInfo, DIB_RGB_COLORS, &bits, 0, 0);
    if (!Handle || !bits)
        return;
    Bits = static_cast<uint8_t*>(bits);
    Width = w;
    Height = h;
    GetDIBits(GetScreenDC(), HBmp, 0, UINT(h), Bits, &bmInfo, DIB_RGB_COLORS);
    Gap = w % 4;
    RowInc = w * 3 + Gap;
    Size = RowInc * h;
    Pixels.resize(size_t(h));
    for (int y = 0; y < h; ++y)
        Pixels[size_t(y)] = Bits + ptrdiff_t(y) * RowInc;
    hDC = CreateCompatibleDC(0);
    FOldBitmap = SelectObject(hDC, Handle);
}

TbsFBitmap::~TbsFBitmap()
{
    if (hDC) {
        SelectObject(hDC, FOldBitmap);
        DeleteDC(hDC);
    }
    if (Handle)
        DeleteObject(Handle);
}

// ---------------------------------------------------------------------------------------------------------
// Regions

namespace {

// Coordinates are kept inside the region limits.
int RegionCoord(int64_t v) { return int(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); }

// The black runs of rows of pixels, moved by (X, Y), appended to Rects; Black(row, x) tells a black pixel.
template <class FRow, class FBlack>
void ScanRows(int Width, int Height, FRow&& Row, FBlack&& Black, int64_t X, int64_t Y, std::vector<TRect>& Rects)
{
    for (int y = 0; y < Height; ++y) {
        const auto* row = Row(y);
        int x = 0;
        while (x < Width) {
            if (!Black(row, x)) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < Width && Black(row, x))
                ++x;
            Rects.push_back(TRect{RegionCoord(x0 + X), RegionCoord(y + Y), RegionCoord(x + X), RegionCoord(y + Y + 1)});
        }
    }
}

// The black runs of every row of the mask, moved by (X, Y), appended to Rects: through the 24-bit scan
// copy, or straight from the pixels of a 32-bit mask.
void ScanBlackRuns(TBitmap* Mask, int64_t X, int64_t Y, std::vector<TRect>& Rects)
{
    if (Mask->PixelFormat() == pf32bit) {
        ScanRows(
            Mask->Width(), Mask->Height(), [Mask](int y) { return reinterpret_cast<const uint32_t*>(Mask->ScanLine(y)); },
            [](const uint32_t* row, int x) { return (row[x] & 0xFFFFFF) == 0; }, X, Y, Rects);
        return;
    }
    TbsFBitmap scan(Mask->Handle());
    ScanRows(
        scan.Width, scan.Height, [&scan](int y) { return static_cast<const uint8_t*>(scan.Pixels[size_t(y)]); },
        [](const uint8_t* row, int x) { return !(row[3 * x] | row[3 * x + 1] | row[3 * x + 2]); }, X, Y, Rects);
}

// A region data block: the 32-byte header with the bounding rectangle, then the rectangles.
size_t MakeRegionData(const std::vector<TRect>& Rects, const TRect& Bound, std::vector<uint8_t>& Data)
{
    const size_t size = sizeof(RGNDATAHEADER) + Rects.size() * sizeof(TRect);
    Data.assign(size, 0);
    const RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(Rects.size()), 0, Bound};
    std::memcpy(Data.data(), &h, sizeof h);
    if (!Rects.empty())
        std::memcpy(Data.data() + sizeof h, Rects.data(), Rects.size() * sizeof(TRect));
    return size;
}

} // namespace

int BuildMaskRegionData(TBitmap* Mask, int X, int Y, std::vector<uint8_t>& Data)
{
    if (!Mask || Mask->Empty())
        return 0;
    std::vector<TRect> rects;
    ScanBlackRuns(Mask, X, Y, rects);
    const TRect bound{X, Y, int(int64_t(X) + Mask->Width()), int(int64_t(Y) + Mask->Height())};
    return int(MakeRegionData(rects, bound, Data));
}

void CreateMaskRegion(HRGN& Rgn, TBitmap* Mask)
{
    std::vector<uint8_t> data;
    const int n = BuildMaskRegionData(Mask, 0, 0, data);
    Rgn = n ? ExtCreateRegion(nullptr, DWORD(n), reinterpret_cast<const RGNDATA*>(data.data())) : 0;
}

TBitmap* MaskAs32Bit(TBitmap* Mask, TBitmap& Copy)
{
    if (!Mask || Mask->Empty() || Mask->PixelFormat() == pf32bit)
        return Mask;
    Copy.SetPixelFormat(pf32bit);
    Copy.SetSize(Mask->Width(), Mask->Height());
    const HDC dc = Copy.Canvas()->Handle();
    if (Mask->PixelFormat() == pf1bit) {
        // As a blit converts a two-colour picture: 0 bits in the text colour, 1 bits in the background.
        const uint32_t zero = ColorRefToPixel(GetTextColor(dc)), one = ColorRefToPixel(GetBkColor(dc));
        for (int y = 0; y < Mask->Height(); ++y) {
            const uint8_t* src = Mask->ScanLine(y);
            auto* dst = reinterpret_cast<uint32_t*>(Copy.ScanLine(y));
            for (int x = 0; x < Mask->Width(); ++x)
                dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? one : zero;
        }
    } else {
        BitBlt(dc, 0, 0, Mask->Width(), Mask->Height(), Mask->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    return &Copy;
}

void ComposeSkinRegion(HRGN& Rgn, const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint,
                       const TPoint& RBPoint, const TRect& ClRect, const TPoint& NewLTPoint,
                       const TPoint& NewRTPoint, const TPoint& NewLBPoint, const TPoint& NewRBPoint,
                       const TRect& NewClRect, TBitmap* Mask, int NewWidth, int NewHeight)
{
    Rgn = 0;
    if (NewRTPoint.X < NewLTPoint.X || NewLBPoint.Y < NewLTPoint.Y)
        return;
    // Masks of other depths are converted once, so the strips are composed by plain 32-bit copies.
    TBitmap mask32;
    Mask = MaskAs32Bit(Mask, mask32);
    TBitmap top, left, right, bottom;
    ComposeSkinFrameTiled(LTPoint, RTPoint, LBPoint, RBPoint, ClRect, NewLTPoint, NewRTPoint, NewLBPoint,
                          NewRBPoint, NewClRect, Mask, &top, &left, &right, &bottom, NewWidth, NewHeight);
    if (RectIsEmpty(NewClRect))
        return;
    // The client rectangle and the black runs of every strip at its place, made into one region.
    std::vector<TRect> rects{TRect{RegionCoord(NewClRect.Left), RegionCoord(NewClRect.Top),
                                   RegionCoord(NewClRect.Right), RegionCoord(NewClRect.Bottom)}};
    const struct {
        TBitmap* Strip;
        int64_t X, Y;
    } strips[] = {{&top, 0, 0},
                  {&bottom, 0, NewClRect.Bottom},
                  {&left, 0, NewClRect.Top},
                  {&right, NewClRect.Right, NewClRect.Top}};
    for (const auto& s : strips)
        if (s.Strip->Width() > 0 && s.Strip->Height() > 0)
            ScanBlackRuns(s.Strip, s.X, s.Y, rects);
    std::vector<uint8_t> data;
    const size_t n = MakeRegionData(rects, TRect{}, data);
    Rgn = ExtCreateRegion(nullptr, DWORD(n), reinterpret_cast<const RGNDATA*>(data.data()));
}
