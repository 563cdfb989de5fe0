// Frame strips of a face, the 24-bit scan bitmap, region data from masks and window regions.
#include <cstring>

#include "bsUtils.h"
#include "bsUtils_Internal.h"

using bsdraw::CopyPiece;
using bsdraw::PiecesWriteWhole;
using bsdraw::ResizeBitmap;
using bsdraw::TCoverage;
using bsdraw::TileAxis;
using bsdraw::TR64;

namespace {

// Copies into one strip from the picture, source coordinates relative to the face at (OX, OY); with
// Cover set the pieces are only recorded there.
struct TStripCopy {
    TBitmap* Strip;
    TCanvas* Src;
    int64_t OX, OY;
    TCoverage* Cover = nullptr;
    void operator()(const TR64& D, const TR64& S) const
    {
        if (Cover)
            Cover->Add(D, bsdraw::Offset(S, OX, OY));
        else
            CopyPiece(Strip->Canvas(), D, Src, bsdraw::Offset(S, OX, OY));
    }
};

// A strip across (top or bottom): the band of rows SrcT..SrcB of the face, its middle columns LX..RX
// stretched into NLX..NRX or tiled with step RX - LX from TileFrom and cut at TileTo, then the two
// corners: columns 0..LX to 0..NLX and RX..W to NRX..the strip's width.
// The pieces go to c(D, S) in the order they are copied; the strip is sw x sh.
template <class FPiece>
void AcrossStrip(FPiece&& c, int64_t sw, int64_t sh, bool Stretch, int64_t SrcT, int64_t SrcB, int64_t LX, int64_t RX,
                 int64_t W, int64_t NLX, int64_t NRX, int64_t TileFrom, int64_t TileTo, int64_t LeftCornerTo)
{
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
template <class FPiece>
void DownStrip(FPiece&& c, int64_t sw, int64_t h, bool Stretch, int64_t SrcL, int64_t SrcR, int64_t TY, int64_t BY,
               int64_t ClT, int64_t ClB, int64_t StretchT, int64_t StretchB)
{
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

// Sizes a strip, with unspecified pixels when what is copied into it writes them all (Whole); false (the
// strip left as it was) when the size cannot be given.
bool SizeStrip(TBitmap* Strip, int64_t W, int64_t H, bool Whole = false)
{
    if (!Strip || W <= 0 || H <= 0 || W > MaxSurfaceSide || H > MaxSurfaceSide)
        return false;
    return ResizeBitmap(Strip, W, H, Whole);
}

// Sizes a strip of the picture to W x H and copies its pieces into it: Pieces(copy, W, H) with a
// TStripCopy.
template <class FPieces>
void ComposeStrip(TBitmap* Strip, int64_t W, int64_t H, TBitmap* Picture, const TRect& SkinRect, FPieces&& Pieces)
{
    const bool whole = PiecesWriteWhole(Strip, W, H, Picture, [&](TCoverage& cover) {
        Pieces(TStripCopy{nullptr, nullptr, SkinRect.Left, SkinRect.Top, &cover}, W, H);
    });
    if (SizeStrip(Strip, W, H, whole))
        Pieces(TStripCopy{Strip, Picture->Canvas(), SkinRect.Left, SkinRect.Top}, W, H);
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
    const int64_t W = int64_t(SkinRect.Right) - SkinRect.Left, H = int64_t(SkinRect.Bottom) - SkinRect.Top;
    const int64_t NW = NewWidth, NH = NewHeight;

    const int64_t topH = NewClRect.Top;
    if (NW > 0 && topH > 0 && int64_t(RTPoint.X) - LTPoint.X > 0)
        ComposeStrip(FTop, NW, topH, Picture, SkinRect, [&](const TStripCopy& c, int64_t sw, int64_t sh) {
            AcrossStrip(c, sw, sh, TopStretch, 0, topH, LTPoint.X, RTPoint.X, W, NewLTPoint.X, NewRTPoint.X, 0, NW,
                        NewLTPoint.X);
        });

    const int64_t b = NH - NewClRect.Bottom;
    if (NW > 0 && b > 0 && int64_t(RBPoint.X) - LBPoint.X > 0)
        ComposeStrip(FBottom, NW, b, Picture, SkinRect, [&](const TStripCopy& c, int64_t sw, int64_t sh) {
            AcrossStrip(c, sw, sh, BottomStretch, H - b, H, LBPoint.X, RBPoint.X, W, NewLBPoint.X, NewRBPoint.X, 0,
                        NW, NewLBPoint.X);
        });

    // The side strips fill what the top and bottom strips leave, as high as those strips are now.
    const int64_t h = NH - (FBottom ? FBottom->Height() : 0) - (FTop ? FTop->Height() : 0);
    if (NewClRect.Left > 0 && h > 0 && int64_t(LBPoint.Y) - LTPoint.Y > 0)
        ComposeStrip(FLeft, NewClRect.Left, h, Picture, SkinRect, [&](const TStripCopy& c, int64_t sw, int64_t sh) {
            DownStrip(c, sw, sh, LeftStretch, 0, NewClRect.Left, LTPoint.Y, LBPoint.Y, ClRect.Top, ClRect.Bottom,
                      int64_t(LTPoint.Y) - ClRect.Top, h + LBPoint.Y - ClRect.Bottom);
        });

    const int64_t r = NW - NewClRect.Right;
    if (r >= 1 && h >= 1 && int64_t(RBPoint.Y) - RTPoint.Y >= 1)
        ComposeStrip(FRight, r, h, Picture, SkinRect, [&](const TStripCopy& c, int64_t sw, int64_t sh) {
            DownStrip(c, sw, sh, RightStretch, ClRect.Right, W, RTPoint.Y, RBPoint.Y, ClRect.Top, ClRect.Bottom,
                      int64_t(RTPoint.Y) - ClRect.Top, h + RBPoint.Y - ClRect.Bottom);
        });
}

void PlanSkinFrameTiled(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint, const TPoint& RBPoint,
                        const TRect& ClRect, const TPoint& NewLTPoint, const TPoint& NewRTPoint,
                        const TPoint& NewLBPoint, const TPoint& NewRBPoint, const TRect& NewClRect, int MaskWidth,
                        int MaskHeight, int NewWidth, TbsFrameStripPlans& Plans)
{
    const int64_t MW = MaskWidth, MH = MaskHeight, NW = NewWidth;
    const int64_t h = int64_t(NewClRect.Bottom) - NewClRect.Top;
    // A strip is made when it can be given its size; its pieces are listed as the copies come.
    auto start = [&Plans](int Strip, int64_t W, int64_t H) -> TbsFrameStripPlan* {
        TbsFrameStripPlan& p = Plans[Strip];
        p = TbsFrameStripPlan{};
        if (W <= 0 || H <= 0 || W > MaxSurfaceSide || H > MaxSurfaceSide)
            return nullptr;
        p.Made = true;
        p.Width = int(W);
        p.Height = int(H);
        return &p;
    };
    auto piece = [](TbsFrameStripPlan* P) {
        return [P](const TR64& D, const TR64& S) { P->Pieces.push_back({D.L, D.T, D.R, D.B, S.L, S.T, S.R, S.B}); };
    };
    if (TbsFrameStripPlan* p = start(bsStripLeft, ClRect.Left, h))
        DownStrip(piece(p), p->Width, p->Height, false, 0, ClRect.Left, LTPoint.Y, LBPoint.Y, ClRect.Top, ClRect.Bottom,
                  0, 0);
    if (TbsFrameStripPlan* p = start(bsStripRight, MW - ClRect.Right, h))
        DownStrip(piece(p), p->Width, p->Height, false, ClRect.Right, MW, RTPoint.Y, RBPoint.Y, ClRect.Top,
                  ClRect.Bottom, 0, 0);
    // Top and bottom tiles start at the new corner point and are cut at the other one.
    if (TbsFrameStripPlan* p = start(bsStripTop, NW, ClRect.Top))
        AcrossStrip(piece(p), p->Width, p->Height, false, 0, ClRect.Top, LTPoint.X, RTPoint.X, MW, NewLTPoint.X,
                    NewRTPoint.X, NewLTPoint.X, NewRTPoint.X, LTPoint.X);
    if (TbsFrameStripPlan* p = start(bsStripBottom, NW, MH - ClRect.Bottom))
        AcrossStrip(piece(p), p->Width, p->Height, false, ClRect.Bottom, MH, LBPoint.X, RBPoint.X, MW, NewLBPoint.X,
                    NewRBPoint.X, NewLBPoint.X, NewRBPoint.X, LBPoint.X);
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
    TbsFrameStripPlans plans;
    PlanSkinFrameTiled(LTPoint, RTPoint, LBPoint, RBPoint, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint,
                       NewClRect, Mask->Width(), Mask->Height(), NewWidth, plans);
    const struct {
        int Strip;
        TBitmap* Bitmap;
    } order[] = {{bsStripLeft, FLeft}, {bsStripRight, FRight}, {bsStripTop, FTop}, {bsStripBottom, FBottom}};
    for (const auto& o : order) {
        const TbsFrameStripPlan& p = plans[o.Strip];
        if (!p.Made || !SizeStrip(o.Bitmap, p.Width, p.Height))
            continue;
        for (const TbsFramePiece& c : p.Pieces)
            CopyPiece(o.Bitmap->Canvas(), TR64{c.DL, c.DT, c.DR, c.DB}, src, TR64{c.SL, c.ST, c.SR, c.SB});
    }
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

// ---------------------------------------------------------------------------------------------------------
// Mask runs and frame shapes read through the strip plans

namespace {

// Appends the black runs of one row to Runs; Black(x) tells a black pixel.
template <class FBlack>
void AppendRowRuns(int Width, FBlack&& Black, std::vector<TbsMaskRuns::TRun>& Runs)
{
    int x = 0;
    while (x < Width) {
        if (!Black(x)) {
            ++x;
            continue;
        }
        const int x0 = x;
        while (x < Width && Black(x))
            ++x;
        Runs.push_back({x0, x});
    }
}

// The runs of a row of a 1-bit mask, eight pixels at a time where a byte is all 0 or all 1 bits.
void AppendBitRowRuns(const uint8_t* Row, int Width, bool ZeroBlack, bool OneBlack, std::vector<TbsMaskRuns::TRun>& Runs)
{
    int open = -1;   // the start of the run being read, or -1
    auto take = [&](int X, bool Black) {
        if (Black && open < 0)
            open = X;
        else if (!Black && open >= 0) {
            Runs.push_back({open, X});
            open = -1;
        }
    };
    int x = 0;
    for (; x + 8 <= Width; x += 8) {
        const uint8_t b = Row[x >> 3];
        if (b == 0x00 || b == 0xFF) {
            take(x, b ? OneBlack : ZeroBlack);
            continue;
        }
        for (int i = 0; i < 8; ++i)
            take(x + i, (b >> (7 - i)) & 1 ? OneBlack : ZeroBlack);
    }
    for (; x < Width; ++x)
        take(x, (Row[x >> 3] >> (7 - (x & 7))) & 1 ? OneBlack : ZeroBlack);
    if (open >= 0)
        Runs.push_back({open, Width});
}

// The pieces of a strip that copy anything (CopyPiece draws nothing for an empty destination).
bool Draws(const TbsFramePiece& P) { return P.DR > P.DL && P.DB > P.DT; }

// For a plain strip, which piece gives each column (a strip across: top, bottom) or each row (a strip down:
// the sides), the last one copied there; false when the strip is not plain. A piece across spans the
// strip's rows, one down its columns.
bool StripOwners(const TbsFrameStripPlan& Plan, bool Across, int MaskWidth, int MaskHeight, std::vector<int>& Owner)
{
    if (!Plan.Made)
        return false;
    const int64_t W = Plan.Width, H = Plan.Height;
    Owner.assign(size_t(Across ? W : H), -1);
    for (size_t i = 0; i < Plan.Pieces.size(); ++i) {
        const TbsFramePiece& p = Plan.Pieces[i];
        if (!Draws(p))
            continue;
        const bool inside = p.DL >= 0 && p.DT >= 0 && p.DR <= W && p.DB <= H && p.SL >= 0 && p.ST >= 0 &&
                            p.SR <= MaskWidth && p.SB <= MaskHeight;
        const bool sameSize = p.SR - p.SL == p.DR - p.DL && p.SB - p.ST == p.DB - p.DT;
        const bool spans = Across ? p.DT == 0 && p.DB == H : p.DL == 0 && p.DR == W;
        if (!inside || !sameSize || !spans)
            return false;
        const int64_t from = Across ? p.DL : p.DT, to = Across ? p.DR : p.DB;
        std::fill(Owner.begin() + from, Owner.begin() + to, int(i));
    }
    return std::find(Owner.begin(), Owner.end(), -1) == Owner.end();
}

bool StripAcross(int Strip) { return Strip == bsStripTop || Strip == bsStripBottom; }

// Calls Fn(x0, x1) for the black runs of mask row Y met by the columns Lo .. Hi - 1.
template <class F>
void RunsBetween(const TbsMaskRuns& Runs, int Y, int64_t Lo, int64_t Hi, F&& Fn)
{
    const TbsMaskRuns::TRun* first = Runs.Runs.data() + Runs.RowStart[size_t(Y)];
    const TbsMaskRuns::TRun* last = Runs.Runs.data() + Runs.RowStart[size_t(Y) + 1];
    const TbsMaskRuns::TRun* r =
        std::upper_bound(first, last, Lo, [](int64_t X, const TbsMaskRuns::TRun& R) { return X < R.X1; });
    for (; r != last && r->X0 < Hi; ++r)
        Fn(std::max<int64_t>(r->X0, Lo), std::min<int64_t>(r->X1, Hi));
}

} // namespace

bool TbsMaskRuns::Black(int X, int Y) const
{
    if (X < 0 || Y < 0 || X >= Width || Y >= Height)
        return false;
    bool black = false;
    RunsBetween(*this, Y, X, int64_t(X) + 1, [&](int64_t, int64_t) { black = true; });
    return black;
}

bool ReadMaskRuns(TBitmap* Mask, TbsMaskRuns& Runs)
{
    if (!Mask || Mask->Empty())
        return false;
    const TPixelFormat format = Mask->PixelFormat();
    if (format != pf1bit && format != pf24bit && format != pf32bit)
        return false;
    const int w = Mask->Width(), h = Mask->Height();
    bool zeroBlack = false, oneBlack = false;
    if (format == pf1bit) {
        // The colours a blit gives the two bits on a new 32-bit canvas (see MaskAs32Bit).
        TBitmap probe;
        probe.SetPixelFormat(pf32bit);
        const HDC dc = probe.Canvas()->Handle();
        zeroBlack = (ColorRefToPixel(GetTextColor(dc)) & 0xFFFFFF) == 0;
        oneBlack = (ColorRefToPixel(GetBkColor(dc)) & 0xFFFFFF) == 0;
    }
    Runs.Width = w;
    Runs.Height = h;
    Runs.Runs.clear();
    Runs.RowStart.assign(size_t(h) + 1, 0);
    // The mask is only read, so its pixels stay shared with the skin it came from.
    const TSurface& pixels = *Mask->Surface();
    for (int y = 0; y < h; ++y) {
        Runs.RowStart[size_t(y)] = uint32_t(Runs.Runs.size());
        const uint8_t* row = pixels.ScanLine(y);
        if (format == pf1bit)
            AppendBitRowRuns(row, w, zeroBlack, oneBlack, Runs.Runs);
        else if (format == pf24bit)
            AppendRowRuns(w, [row](int x) { return !(row[3 * x] | row[3 * x + 1] | row[3 * x + 2]); }, Runs.Runs);
        else {
            const auto* px = reinterpret_cast<const uint32_t*>(row);
            AppendRowRuns(w, [px](int x) { return (px[x] & 0xFFFFFF) == 0; }, Runs.Runs);
        }
    }
    Runs.RowStart[size_t(h)] = uint32_t(Runs.Runs.size());
    return true;
}

bool FrameStripsPlain(const TbsFrameStripPlans& Plans, int MaskWidth, int MaskHeight)
{
    std::vector<int> owner;
    for (int s = 0; s < 4; ++s)
        if (Plans[s].Made && !StripOwners(Plans[s], StripAcross(s), MaskWidth, MaskHeight, owner))
            return false;
    return true;
}

namespace {

// A plain strip at its place, read row by row through its plan.
struct TPlacedStrip {
    const TbsFrameStripPlan* Plan = nullptr;
    bool Across = false;
    int64_t X = 0, Y = 0;
    std::vector<int> Owner;
    std::vector<std::pair<int64_t, int64_t>> Spans;   // across: the columns [from, to) of one piece each

    void Prepare()
    {
        Spans.clear();
        if (!Across)
            return;
        for (int64_t x = 0; x < Plan->Width;) {
            int64_t e = x + 1;
            while (e < Plan->Width && Owner[size_t(e)] == Owner[size_t(x)])
                ++e;
            Spans.push_back({x, e});
            x = e;
        }
    }
    // Fn(x0, x1) for the black runs of strip row R, in strip columns.
    template <class F>
    void Row(const TbsMaskRuns& Runs, int64_t R, F&& Fn) const
    {
        if (!Across) {
            const TbsFramePiece& p = Plan->Pieces[size_t(Owner[size_t(R)])];
            RunsBetween(Runs, int(p.ST + R - p.DT), p.SL, p.SL + Plan->Width,
                        [&](int64_t X0, int64_t X1) { Fn(X0 - p.SL, X1 - p.SL); });
            return;
        }
        for (const auto& [from, to] : Spans) {
            const TbsFramePiece& p = Plan->Pieces[size_t(Owner[size_t(from)])];
            const int64_t shift = p.SL - p.DL;
            RunsBetween(Runs, int(p.ST + R - p.DT), from + shift, to + shift,
                        [&](int64_t X0, int64_t X1) { Fn(X0 - shift, X1 - shift); });
        }
    }
};

// Region rectangles from rows given top to bottom: a row's spans are joined where they overlap or meet,
// and rows with the same spans as the row above lengthen its rectangles (the y-x bands a region keeps).
class TBandBuilder {
public:
    explicit TBandBuilder(std::vector<TRect>& Out) : FOut(Out) {}
    void Add(int64_t X0, int64_t X1)
    {
        if (X1 > X0)
            FRow.push_back({X0, X1});
    }
    // Ends the rows Y .. Y + Count - 1, all with the spans added since the last end.
    void EndRows(int64_t Y, int64_t Count = 1)
    {
        std::sort(FRow.begin(), FRow.end());
        FJoined.clear();
        for (const auto& s : FRow)
            if (!FJoined.empty() && s.first <= FJoined.back().second)
                FJoined.back().second = std::max(FJoined.back().second, s.second);
            else
                FJoined.push_back(s);
        FRow.clear();
        if (!FJoined.empty() && Y == FBottom && FJoined == FBand) {
            FBottom += Count;
            return;
        }
        Flush();
        FBand.swap(FJoined);
        FTop = Y;
        FBottom = Y + Count;
    }
    void Flush()
    {
        for (const auto& s : FBand)
            FOut.push_back(TRect{int(s.first), int(FTop), int(s.second), int(FBottom)});
        FBand.clear();
    }

private:
    std::vector<TRect>& FOut;
    std::vector<std::pair<int64_t, int64_t>> FRow, FJoined, FBand;
    int64_t FTop = 0, FBottom = 0;
};

} // namespace

bool AppendFrameShapeRects(const TbsFrameStripPlans& Plans, const TRect& NewClRect, const TbsMaskRuns& Runs,
                           std::vector<TRect>& Rects)
{
    const bool client = !RectIsEmpty(NewClRect);
    int64_t top = client ? NewClRect.Top : INT64_MAX, bottom = client ? NewClRect.Bottom : INT64_MIN;
    int64_t left = client ? NewClRect.Left : INT64_MAX, right = client ? NewClRect.Right : INT64_MIN;
    const struct {
        int Strip;
        int64_t X, Y;
    } places[] = {{bsStripTop, 0, 0},
                  {bsStripBottom, 0, NewClRect.Bottom},
                  {bsStripLeft, 0, NewClRect.Top},
                  {bsStripRight, NewClRect.Right, NewClRect.Top}};
    std::vector<TPlacedStrip> strips;
    for (const auto& place : places) {
        TPlacedStrip s;
        s.Plan = &Plans[place.Strip];
        s.Across = StripAcross(place.Strip);
        s.X = place.X;
        s.Y = place.Y;
        if (!StripOwners(*s.Plan, s.Across, Runs.Width, Runs.Height, s.Owner))
            continue;
        s.Prepare();
        top = std::min(top, s.Y);
        bottom = std::max(bottom, s.Y + s.Plan->Height);
        left = std::min(left, s.X);
        right = std::max(right, s.X + s.Plan->Width);
        strips.push_back(std::move(s));
    }
    if (top > bottom)
        return true;
    const int64_t limit = int64_t(1) << 30;
    if (top < -limit || left < -limit || bottom > limit || right > limit)
        return false;
    TBandBuilder bands(Rects);
    for (int64_t y = top; y < bottom;) {
        // Rows no strip reaches are alike up to the next edge of a strip or of the client rectangle.
        int64_t next = bottom;
        bool inStrip = false;
        for (const TPlacedStrip& s : strips) {
            if (y >= s.Y && y < s.Y + s.Plan->Height) {
                inStrip = true;
                s.Row(Runs, y - s.Y, [&](int64_t X0, int64_t X1) { bands.Add(X0 + s.X, X1 + s.X); });
            } else if (s.Y > y)
                next = std::min(next, s.Y);
        }
        const bool inClient = client && y >= NewClRect.Top && y < NewClRect.Bottom;
        if (inClient)
            bands.Add(NewClRect.Left, NewClRect.Right);
        if (client && NewClRect.Top > y)
            next = std::min<int64_t>(next, NewClRect.Top);
        if (inClient)
            next = std::min<int64_t>(next, NewClRect.Bottom);
        const int64_t count = inStrip ? 1 : next - y;
        bands.EndRows(y, count);
        y += count;
    }
    bands.Flush();
    return true;
}

bool FrameStripBlack(const TbsFrameStripPlan& Plan, const TbsMaskRuns& Runs, int X, int Y)
{
    if (!Plan.Made || X < 0 || Y < 0 || X >= Plan.Width || Y >= Plan.Height)
        return false;
    for (auto p = Plan.Pieces.rbegin(); p != Plan.Pieces.rend(); ++p)
        if (Draws(*p) && X >= p->DL && X < p->DR && Y >= p->DT && Y < p->DB)
            return Runs.Black(int(p->SL + X - p->DL), int(p->ST + Y - p->DT));
    return false;
}

HRGN CreateRectsRegion(const std::vector<TRect>& Rects)
{
    std::vector<uint8_t> data;
    const size_t n = MakeRegionData(Rects, TRect{}, data);
    return ExtCreateRegion(nullptr, DWORD(n), reinterpret_cast<const RGNDATA*>(data.data()));
}

int64_t BuildMaskRegionData(TBitmap* Mask, int X, int Y, std::vector<uint8_t>& Data)
{
    if (!Mask || Mask->Empty())
        return 0;
    std::vector<TRect> rects;
    ScanBlackRuns(Mask, X, Y, rects);
    const TRect bound{X, Y, RegionCoord(int64_t(X) + Mask->Width()), RegionCoord(int64_t(Y) + Mask->Height())};
    return int64_t(MakeRegionData(rects, bound, Data));
}

HRGN RegionFromData(const std::vector<uint8_t>& Data, int64_t Size)
{
    if (Size <= 0 || Size > int64_t(UINT32_MAX) || uint64_t(Size) > Data.size())
        return 0;
    return ExtCreateRegion(nullptr, DWORD(Size), reinterpret_cast<const RGNDATA*>(Data.data()));
}

void CreateMaskRegion(HRGN& Rgn, TBitmap* Mask)
{
    std::vector<uint8_t> data;
    Rgn = RegionFromData(data, BuildMaskRegionData(Mask, 0, 0, data));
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
    // Strips of plain copies are read through their plan from the mask's runs, without composing them.
    TbsMaskRuns runs;
    if (!RectIsEmpty(NewClRect) && ReadMaskRuns(Mask, runs)) {
        TbsFrameStripPlans plans;
        PlanSkinFrameTiled(LTPoint, RTPoint, LBPoint, RBPoint, ClRect, NewLTPoint, NewRTPoint, NewLBPoint,
                           NewRBPoint, NewClRect, runs.Width, runs.Height, NewWidth, plans);
        std::vector<TRect> rects;
        if (FrameStripsPlain(plans, runs.Width, runs.Height) && AppendFrameShapeRects(plans, NewClRect, runs, rects)) {
            Rgn = CreateRectsRegion(rects);
            return;
        }
    }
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
    Rgn = CreateRectsRegion(rects);
}
