// The skin drawing core on the main window's size (827 x 489) against peers measured in the same run:
// memcpy of the destination for the row kernels and opaque drawing, the platform's AlphaBlend (pixman OVER)
// for the alpha blends, the blur at radius 1 for radius 20, one text extent for fitting a long text, and
// the benchmark's own blits and a bare pixman region for the default skin's faces, strips and region.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "DefaultSkinLoad.h"
#include "Gdi.h"
#include "Graphics.h"
#include "TextEngine.h"
#include "bsDefaultSkin.h"
#include "bsEffects.h"
#include "bsSkinData.h"
#include "bsUtils.h"

namespace {

// The benchmarks without size arguments draw into this area: 827 x 489 is 404,403 pixels, or
// 1,617,612 bytes at four bytes each. NinePieces declares locals with the same names that hide
// these two.
constexpr int W = 827, H = 489;

// Call it after SetSize, since the size comes from the bitmap and its pixels are written as one
// contiguous run. The fixed seed gives the same pixels on each run, so timings stay comparable.
// With keyed set, about one pixel in four becomes bsTransparentKey, and the other pixels take a
// second draw that fills all 32 bits, top byte included.
void RandomPixels(TbsBitmap& b, uint32_t seed, bool keyed = false)
{
    std::mt19937 rng(seed);
    const size_t n = size_t(b.Width()) * b.Height();
    for (size_t i = 0; i < n; ++i)
        b.Bits()[i] = keyed && (rng() % 4 == 0) ? bsTransparentKey : rng();
}

// ---- peers ----

void BM_MemcpyDestination(benchmark::State& st)
{
    // Both vectors are written while being built, so their memory is already touched before timing
    // starts.
    std::vector<uint32_t> a(size_t(W) * H, 1), b(size_t(W) * H);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        // A compiler barrier: the copied bytes count as read, so the copy is not dropped as having
        // no effect.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyDestination);

// The platform's AlphaBlend of the same area with random alpha (pixman OVER on premultiplied pixels).
void BM_PlatformAlphaBlend(benchmark::State& st)
{
    TbsBitmap src, dst;
    src.SetSize(W, H);
    dst.SetSize(W, H);
    RandomPixels(src, 1);
    // Must come after the random fill and before the blend: AC_SRC_ALPHA takes colours already
    // multiplied by their alpha, which raw random pixels are not.
    src.CheckRGBA();
    RandomPixels(dst, 2);
    // The constant alpha of 255 leaves only the alpha of each pixel to act.
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The destination is not refilled between passes, so later passes blend over the result of
    // earlier ones.
    for (auto _ : st)
        AlphaBlend(dst.DC(), 0, 0, W, H, src.DC(), 0, 0, W, H, bf);
}
BENCHMARK(BM_PlatformAlphaBlend);

// ---- row kernels and drawing into a bitmap ----

void BM_TransparentRow(benchmark::State& st)
{
    TbsBitmap src, dst;
    src.SetSize(W, H);
    dst.SetSize(W, H);
    RandomPixels(src, 3, true);
    for (auto _ : st) {
        // The whole bitmap goes in as a single row of W * H pixels, so the call overhead of
        // separate rows is not part of the figure.
        bsKernels.TransparentRow(src.Bits(), dst.Bits(), W * H);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransparentRow);

void BM_BlendRowMMX(benchmark::State& st)
{
    TbsBitmap src, dst;
    src.SetSize(W, H);
    dst.SetSize(W, H);
    RandomPixels(src, 4);
    RandomPixels(dst, 5);
    for (auto _ : st) {
        BlendRowMMX(src.Bits(), dst.Bits(), W * H);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlendRowMMX);

// Shared body of the four drawing benchmarks: a source of sw x sh is drawn over the full W x H
// destination, so the ratio of the two sizes decides whether scaling takes place. Only the source
// is filled with random pixels.
void DrawInto(benchmark::State& st, int sw, int sh, bool alpha)
{
    TbsBitmap src, dst;
    src.SetSize(sw, sh);
    dst.SetSize(W, H);
    RandomPixels(src, 6);
    src.SetAlphaBlend(alpha);
    for (auto _ : st) {
        src.Draw(&dst, TRect{0, 0, W, H});
        benchmark::ClobberMemory();
    }
}

void BM_DrawUnscaledOpaque(benchmark::State& st) { DrawInto(st, W, H, false); }
BENCHMARK(BM_DrawUnscaledOpaque);
// Both sides are odd, so the halves are rounded up to 414 x 245, and the scale is just under 2
// rather than an exact doubling.
void BM_DrawScaledUp2Opaque(benchmark::State& st) { DrawInto(st, (W + 1) / 2, (H + 1) / 2, false); }
BENCHMARK(BM_DrawScaledUp2Opaque);
// The source is 1654 x 978, exactly two source pixels per destination pixel in each direction.
void BM_DrawScaledDown2Opaque(benchmark::State& st) { DrawInto(st, W * 2, H * 2, false); }
BENCHMARK(BM_DrawScaledDown2Opaque);
void BM_DrawUnscaledAlpha(benchmark::State& st) { DrawInto(st, W, H, true); }
BENCHMARK(BM_DrawUnscaledAlpha);

// ---- blur and text ----

void BM_StackBlur(benchmark::State& st)
{
    TbsBitmap b;
    b.SetSize(W, H);
    RandomPixels(b, 7);
    // The radius comes from the registered argument, 1 or 20, while the bitmap and its seed stay
    // the same for both.
    for (auto _ : st)
        StackBlurBitmap(&b, int(st.range(0)));
}
BENCHMARK(BM_StackBlur)->Arg(1)->Arg(20);

std::string LongText()
{
    // Every fifth character, starting with the first, is a space and the others follow the
    // alphabet by index, giving " bcde ghij lmno" and so on. The short words offer 20,000 spaces
    // in 100,000 bytes.
    std::string t;
    for (int i = 0; i < 100000; ++i)
        t += i % 5 ? char('a' + i % 26) : ' ';
    return t;
}

void BM_TextExtentOfLongText(benchmark::State& st)
{
    // The small bitmap only supplies a canvas to measure with; nothing is drawn on it.
    TBitmap b;
    b.SetSize(8, 8);
    const std::string text = LongText();
    TSize size;
    for (auto _ : st)
        GetTextExtentPoint32(b.Canvas()->Handle(), text, &size);
}
BENCHMARK(BM_TextExtentOfLongText);

void BM_FitTextToWidth(benchmark::State& st)
{
    TBitmap b;
    b.SetSize(8, 8);
    const std::string text = LongText();
    for (auto _ : st) {
        // Each pass fits a fresh copy, so a string shortened by one pass is never the input of the
        // next. Copying the 100,000 bytes is therefore part of the measured time.
        std::string t = text;
        FitTextToWidth(b.Canvas(), t, 400);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_FitTextToWidth);

// ---- reported ----

void BM_Morph(benchmark::State& st)
{
    const int w = int(st.range(0)), h = int(st.range(1));
    TbsEffectBmp a(w, h), b(w, h);
    std::mt19937 rng(8);
    // One count serves both buffers because a and b are built with the same width and height.
    for (int i = 0; i < a.Size; ++i) {
        a.Bits[i] = uint8_t(rng());
        b.Bits[i] = uint8_t(rng());
    }
    for (auto _ : st)
        a.Morph(&b, 0.5);
}
// The second size has about 84 times the pixels of the first (404,403 against 4,800), which shows
// how the cost grows with the area.
BENCHMARK(BM_Morph)->Args({120, 40})->Args({W, H});

void BM_DrawGlowText(benchmark::State& st)
{
    TBitmap b;
    b.SetSize(300, 40);
    // The rectangle leaves 10 pixels at the sides and 5 above and below within the 300 x 40
    // bitmap. The text mixes Chinese and Latin characters, so both kinds are laid out.
    for (auto _ : st)
        DrawGlowText(b.Canvas(), TRect{10, 5, 290, 35}, "澜岳rOde格式视频转换器", DT_SINGLELINE | DT_VCENTER, 0, clWhite, 5);
}
BENCHMARK(BM_DrawGlowText);

void BM_BuildMaskRegionDataChecker(benchmark::State& st)
{
    TBitmap m;
    // The cast of ScanLine to uint32_t below relies on this format's four bytes per pixel.
    m.SetPixelFormat(pf32bit);
    m.SetSize(1000, 1000);
    // In a checkerboard no two neighbours in a row match, so each row breaks into 500 separate
    // white and 500 separate black pixels, and no run is longer than one pixel.
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x)
            reinterpret_cast<uint32_t*>(m.ScanLine(y))[x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    std::vector<uint8_t> data;
    for (auto _ : st)
        benchmark::DoNotOptimize(BuildMaskRegionData(&m, 0, 0, data));
}
BENCHMARK(BM_BuildMaskRegionDataChecker);

// ---- the default skin: the panel face, the frame strips and the window region ----

// The default skin, loaded once from the embedded container.
TbsSkinData& DefaultSkin()
{
    // Loading happens at the first call, which the benchmarks here make before their timed loops.
    // Later calls return the same object, so a change to the skin would carry over into the
    // benchmarks that follow.
    static TbsSkinData* skin = LoadDefaultSkin(nullptr);
    return *skin;
}

// One copy of the peers: destination and source rectangle.
struct TPiece {
    TRect D, S;
};

// The pieces of one edge: stretched, or tiled with step S over the span A..B (the last tile cut at B).
// Horizontal edges run along x, vertical ones along y.
void EdgePieces(std::vector<TPiece>& Out, bool Stretch, bool Horizontal, const TRect& D, const TRect& S)
{
    if (Stretch) {
        Out.push_back({D, S});
        return;
    }
    // The tile length is the source's own extent along the edge. Here S is the source rectangle.
    const int step = Horizontal ? S.Right - S.Left : S.Bottom - S.Top;
    const int a = Horizontal ? D.Left : D.Top, b = Horizontal ? D.Right : D.Bottom;
    // An empty source would never advance the loop below, so it yields no pieces.
    if (step <= 0)
        return;
    // The source is cut along with the last tile, which keeps tiles unscaled. With a step of 50
    // over 10..130, tiles start at 10, 60 and 110, and the last copies only 20 pixels.
    for (int x = a; x < b; x += step) {
        const int len = std::min(step, b - x);
        if (Horizontal)
            Out.push_back({TRect{x, D.Top, x + len, D.Bottom}, TRect{S.Left, S.Top, S.Left + len, S.Bottom}});
        else
            Out.push_back({TRect{D.Left, x, D.Right, x + len}, TRect{S.Left, S.Top, S.Right, S.Top + len}});
    }
}

// The nine-part pieces of a face grown by (dw, dh), in picture coordinates (face at Face's corner).
std::vector<TPiece> NinePieces(const TbsDataSkinCustomControl& c, const TRect& Face, int NW, int NH)
{
    // W and H are the face's original size here, not the window's. dw and dh are the growth, and
    // may be negative for a smaller target.
    const int W = Face.Right - Face.Left, H = Face.Bottom - Face.Top, dw = NW - W, dh = NH - H;
    const TPoint lt = c.LTPoint, rt = c.RTPoint, lb = c.LBPoint, rb = c.RBPoint;
    // Left and top borders keep their place while the right and bottom ones move by the growth, so
    // border thickness does not change.
    const TRect cl = c.ClRect, ncl{cl.Left, cl.Top, cl.Right + dw, cl.Bottom + dh};
    std::vector<TPiece> p;
    // Only the part between the corner points grows. For a face 100 wide with lt.X 10 and rt.X 90,
    // a new width of 827 gives dw 727 and a top edge over 10..817; tiled by 80, that is ten full
    // tiles and one of 7.
    EdgePieces(p, c.TopStretch, true, {lt.X, 0, rt.X + dw, ncl.Top}, {lt.X, 0, rt.X, cl.Top});
    EdgePieces(p, c.BottomStretch, true, {lb.X, ncl.Bottom, rb.X + dw, NH}, {lb.X, cl.Bottom, rb.X, H});
    EdgePieces(p, c.LeftStretch, false, {0, lt.Y, ncl.Left, lb.Y + dh}, {0, lt.Y, cl.Left, lb.Y});
    EdgePieces(p, c.RightStretch, false, {ncl.Right, rt.Y, NW, rb.Y + dh}, {cl.Right, rt.Y, W, rb.Y});
    // Each corner takes two rectangles, because a corner point may lie further in than the client
    // edge and the client area must stay uncovered. With lt at (20, 30) and the client starting at
    // (5, 25), the first is 20 x 25 and the second 5 x 5 below it. Source and destination sizes
    // match, so corners are copied unscaled.
    const TPiece corners[8] = {{{0, 0, lt.X, ncl.Top}, {0, 0, lt.X, cl.Top}},
                               {{0, ncl.Top, ncl.Left, lt.Y}, {0, cl.Top, cl.Left, lt.Y}},
                               {{rt.X + dw, 0, NW, ncl.Top}, {rt.X, 0, W, cl.Top}},
                               {{ncl.Right, ncl.Top, NW, rt.Y}, {cl.Right, cl.Top, W, rt.Y}},
                               {{0, lb.Y + dh, ncl.Left, NH}, {0, lb.Y, cl.Left, H}},
                               {{ncl.Left, ncl.Bottom, lb.X, NH}, {cl.Left, cl.Bottom, lb.X, H}},
                               {{rb.X + dw, ncl.Bottom, NW, NH}, {rb.X, cl.Bottom, W, H}},
                               {{ncl.Right, rb.Y + dh, NW, ncl.Bottom}, {cl.Right, rb.Y, W, cl.Bottom}}};
    p.insert(p.end(), corners, corners + 8);
    // The client area is one scaled piece; StretchEffect and StretchType, which ComposeSkinImage
    // receives, play no part here.
    p.push_back({ncl, cl});
    // The sources were written as if the face began at (0, 0). Only they move to the face's place
    // in the picture; destinations stay relative to the new bitmap.
    for (TPiece& q : p)
        OffsetRect(q.S, Face.Left, Face.Top);
    return p;
}

void Blit(HDC Dst, HDC Src, const std::vector<TPiece>& Pieces)
{
    // Pieces can be empty, for instance when a corner point lies exactly on the client edge, and
    // those are skipped. StretchBlt scales wherever the two sizes differ.
    for (const TPiece& q : Pieces)
        if (!IsRectEmpty(q.D))
            StretchBlt(Dst, q.D.Left, q.D.Top, q.D.Width(), q.D.Height(), Src, q.S.Left, q.S.Top, q.S.Width(),
                       q.S.Height(), SRCCOPY);
}

const TbsDataSkinCustomControl& Panel()
{
    TbsSkinData& skin = DefaultSkin();
    // The default skin must hold a "panel" entry of this type, since the cast result is
    // dereferenced directly. The reference points into the shared skin.
    return *dynamic_cast<TbsDataSkinCustomControl*>(skin.CtrlList->Items(skin.GetControlIndex("panel")));
}

void BM_DefaultPanelFace(benchmark::State& st)
{
    const TbsDataSkinCustomControl& c = Panel();
    TBitmap* picture = DefaultSkin().ActivePicture(c.PictureIndex);
    const TRect& r = c.SkinRect;
    const int dw = W - r.Width(), dh = H - r.Height();
    // The top left point does not move, so LTPoint is passed below as both the old and the new
    // one; the other three shift with the sides they belong to.
    const TPoint nrt{c.RTPoint.X + dw, c.RTPoint.Y}, nlb{c.LBPoint.X, c.LBPoint.Y + dh}, nrb{c.RBPoint.X + dw, c.RBPoint.Y + dh};
    const TRect ncl{c.ClRect.Left, c.ClRect.Top, c.ClRect.Right + dw, c.ClRect.Bottom + dh};
    // Kept across passes, unlike in BM_DefaultPanelFaceFresh, which builds a new bitmap for each
    // one.
    TBitmap out;
    for (auto _ : st)
        ComposeSkinImage(c.LTPoint, c.RTPoint, c.LBPoint, c.RBPoint, c.ClRect, c.LTPoint, nrt, nlb, nrb, ncl, &out,
                         picture, r, W, H, true, c.LeftStretch, c.TopStretch, c.RightStretch, c.BottomStretch,
                         c.StretchEffect, c.StretchType);
}
BENCHMARK(BM_DefaultPanelFace);

void BM_DefaultPanelFaceBlits(benchmark::State& st)
{
    const TbsDataSkinCustomControl& c = Panel();
    TBitmap* picture = DefaultSkin().ActivePicture(c.PictureIndex);
    // The pieces are worked out before the loop, so only the copying is timed.
    const std::vector<TPiece> pieces = NinePieces(c, c.SkinRect, W, H);
    TBitmap out;
    out.SetSize(W, H);
    const HDC dst = out.Canvas()->Handle(), src = picture->Canvas()->Handle();
    for (auto _ : st)
        Blit(dst, src, pieces);
}
BENCHMARK(BM_DefaultPanelFaceBlits);

// The frame's geometry at the main window's size.
struct TFrameGeometry {
    // The initialisers run in declaration order and build on each other: Picture needs S, DW and
    // DH need Picture, and the points need DW and DH. Reordering the members would read values not
    // yet set.
    TbsSkinData& S = DefaultSkin();
    TBitmap* Picture = S.FPicture;
    int DW = W - Picture->Width(), DH = H - Picture->Height();
    TPoint NRT{S.RTPoint.X + DW, S.RTPoint.Y}, NLB{S.LBPoint.X, S.LBPoint.Y + DH}, NRB{S.RBPoint.X + DW, S.RBPoint.Y + DH};
    TRect NCl{S.ClRect.Left, S.ClRect.Top, S.ClRect.Right + DW, S.ClRect.Bottom + DH};
};

void BM_DefaultFrameStrips(benchmark::State& st)
{
    TFrameGeometry g;
    TBitmap l, t, r, b;
    for (auto _ : st)
        ComposeSkinFrame(g.S.LTPoint, g.S.RTPoint, g.S.LBPoint, g.S.RBPoint, g.S.ClRect, g.S.LTPoint, g.NRT, g.NLB,
                         g.NRB, g.NCl, &l, &t, &r, &b, g.Picture, TRect{0, 0, g.Picture->Width(), g.Picture->Height()},
                         W, H, g.S.LeftStretch, g.S.TopStretch, g.S.RightStretch, g.S.BottomStretch);
}
BENCHMARK(BM_DefaultFrameStrips);

void BM_DefaultFrameStripsBlits(benchmark::State& st)
{
    // The same pieces into four strips: across, the middle band and both corners; down, the middle and
    // the pieces at both ends.
    TFrameGeometry g;
    const TbsSkinData& s = g.S;
    // Border thickness survives the resize, so ph - bottom equals ClRect.Bottom. With a picture
    // 200 high and ClRect.Bottom 170, DH is 289, NCl.Bottom 459 and bottom 30, which leads back to
    // source row 170.
    const int pw = g.Picture->Width(), ph = g.Picture->Height(), top = g.NCl.Top, bottom = H - g.NCl.Bottom;
    // The side strips cover only the height of the new client area; the top and bottom strips own
    // the full width, corners included.
    const int side = H - top - bottom, right = W - g.NCl.Right;
    std::vector<TPiece> tp, bp, lp, rp;
    EdgePieces(tp, s.TopStretch, true, {s.LTPoint.X, 0, g.NRT.X, top}, {s.LTPoint.X, 0, s.RTPoint.X, top});
    tp.push_back({{0, 0, s.LTPoint.X, top}, {0, 0, s.LTPoint.X, top}});
    tp.push_back({{g.NRT.X, 0, W, top}, {s.RTPoint.X, 0, pw, top}});
    EdgePieces(bp, s.BottomStretch, true, {s.LBPoint.X, 0, g.NRB.X, bottom}, {s.LBPoint.X, ph - bottom, s.RBPoint.X, ph});
    bp.push_back({{0, 0, s.LBPoint.X, bottom}, {0, ph - bottom, s.LBPoint.X, ph}});
    bp.push_back({{g.NRB.X, 0, W, bottom}, {s.RBPoint.X, ph - bottom, pw, ph}});
    // Side strips have their own origin at the client's top, hence the subtraction of ClRect.Top.
    // With a client of 25..170, LTPoint.Y 30, LBPoint.Y 160 and side 434, the middle band runs
    // over 5..424, and the end pieces fill 0..5 and 424..434.
    EdgePieces(lp, s.LeftStretch, false, {0, s.LTPoint.Y - s.ClRect.Top, g.NCl.Left, side + s.LBPoint.Y - s.ClRect.Bottom},
               {0, s.LTPoint.Y, g.NCl.Left, s.LBPoint.Y});
    lp.push_back({{0, 0, g.NCl.Left, s.LTPoint.Y - s.ClRect.Top}, {0, s.ClRect.Top, g.NCl.Left, s.LTPoint.Y}});
    lp.push_back({{0, side - (s.ClRect.Bottom - s.LBPoint.Y), g.NCl.Left, side}, {0, s.LBPoint.Y, g.NCl.Left, s.ClRect.Bottom}});
    EdgePieces(rp, s.RightStretch, false, {0, s.RTPoint.Y - s.ClRect.Top, right, side + s.RBPoint.Y - s.ClRect.Bottom},
               {s.ClRect.Right, s.RTPoint.Y, pw, s.RBPoint.Y});
    rp.push_back({{0, 0, right, s.RTPoint.Y - s.ClRect.Top}, {s.ClRect.Right, s.ClRect.Top, pw, s.RTPoint.Y}});
    rp.push_back({{0, side - (s.ClRect.Bottom - s.RBPoint.Y), right, side}, {s.ClRect.Right, s.RBPoint.Y, pw, s.ClRect.Bottom}});
    TBitmap l, t, r, b;
    t.SetSize(W, top);
    b.SetSize(W, bottom);
    l.SetSize(g.NCl.Left, side);
    r.SetSize(right, side);
    const HDC src = g.Picture->Canvas()->Handle();
    for (auto _ : st) {
        Blit(t.Canvas()->Handle(), src, tp);
        Blit(b.Canvas()->Handle(), src, bp);
        Blit(l.Canvas()->Handle(), src, lp);
        Blit(r.Canvas()->Handle(), src, rp);
    }
}
BENCHMARK(BM_DefaultFrameStripsBlits);

void BM_DefaultSkinRegion(benchmark::State& st)
{
    TFrameGeometry g;
    for (auto _ : st) {
        // Each pass starts without a region and deletes the one it made, so regions do not pile
        // up; the deletion is part of the measured time.
        HRGN rgn = 0;
        ComposeSkinRegion(rgn, g.S.LTPoint, g.S.RTPoint, g.S.LBPoint, g.S.RBPoint, g.S.ClRect, g.S.LTPoint, g.NRT, g.NLB,
                          g.NRB, g.NCl, g.S.FMask, W, H);
        DeleteObject(rgn);
    }
}
BENCHMARK(BM_DefaultSkinRegion);

// The peer: the same strips (composed once) scanned for black runs, and a bare pixman region of the
// client and the runs.
void BM_DefaultSkinRegionScanAndPixman(benchmark::State& st)
{
    TFrameGeometry g;
    TBitmap t, l, r, b;
    // The strips are passed here as top, left, right, bottom, while ComposeSkinFrame takes left,
    // top, right, bottom. They share one type, so a mix-up would still compile.
    ComposeSkinFrameTiled(g.S.LTPoint, g.S.RTPoint, g.S.LBPoint, g.S.RBPoint, g.S.ClRect, g.S.LTPoint, g.NRT, g.NLB,
                          g.NRB, g.NCl, g.S.FMask, &t, &l, &r, &b, W, H);
    // X and Y are each strip's place in the window, added to turn positions within a strip into
    // window coordinates.
    const struct {
        TBitmap* Strip;
        int X, Y;
    } strips[] = {{&t, 0, 0}, {&b, 0, g.NCl.Bottom}, {&l, 0, g.NCl.Top}, {&r, g.NCl.Right, g.NCl.Top}};
    std::vector<pixman_box32_t> boxes;
    for (auto _ : st) {
        // Resets the list to the client box alone, which is taken whole and not scanned. The
        // vector keeps its capacity, so later passes need not grow it again.
        boxes.assign(1, pixman_box32_t{g.NCl.Left, g.NCl.Top, g.NCl.Right, g.NCl.Bottom});
        for (const auto& s : strips)
            for (int y = 0; y < s.Strip->Height(); ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(s.Strip->ScanLine(y));
                // The header has no increment: the body moves x on, either past one pixel that is
                // not black or past a whole black run.
                for (int x = 0; x < s.Strip->Width();) {
                    // The mask drops the top byte, so black counts whatever its alpha.
                    if (row[x] & 0xFFFFFF) {
                        ++x;
                        continue;
                    }
                    const int x0 = x;
                    // The bound is tested first, so a run reaching the right edge stops before
                    // reading past the row.
                    while (x < s.Strip->Width() && !(row[x] & 0xFFFFFF))
                        ++x;
                    // The right and bottom sides are exclusive, and x already stands one past the
                    // run. Black pixels 3 to 6 in row 2 of a strip placed at (0, 459) give the box
                    // 3, 461, 7, 462.
                    boxes.push_back(pixman_box32_t{x0 + s.X, y + s.Y, x + s.X, y + s.Y + 1});
                }
            }
        pixman_region32_t rgn;
        // The boxes arrive strip by strip, not in row order; pixman sorts and joins them while
        // building the region, and that work is part of the peer's cost.
        pixman_region32_init_rects(&rgn, boxes.data(), int(boxes.size()));
        benchmark::DoNotOptimize(pixman_region32_n_rects(&rgn));
        pixman_region32_fini(&rgn);
    }
}
BENCHMARK(BM_DefaultSkinRegionScanAndPixman);

} // namespace

// Faces and strips composed into fresh bitmaps, as a control's paint does.
void BM_DefaultPanelFaceFresh(benchmark::State& st)
{
    const TbsDataSkinCustomControl& c = Panel();
    TBitmap* picture = DefaultSkin().ActivePicture(c.PictureIndex);
    const TRect& r = c.SkinRect;
    const int w = int(st.range(0)), h = int(st.range(1));
    // Sizes come from the registered arguments, so the growth is taken from w and h rather than
    // the window's size.
    const int dw = w - r.Width(), dh = h - r.Height();
    const TPoint nrt{c.RTPoint.X + dw, c.RTPoint.Y}, nlb{c.LBPoint.X, c.LBPoint.Y + dh}, nrb{c.RBPoint.X + dw, c.RBPoint.Y + dh};
    const TRect ncl{c.ClRect.Left, c.ClRect.Top, c.ClRect.Right + dw, c.ClRect.Bottom + dh};
    for (auto _ : st) {
        // Built and destroyed inside the loop, so allocating and releasing the bitmap's storage
        // counts in the time.
        TBitmap out;
        ComposeSkinImage(c.LTPoint, c.RTPoint, c.LBPoint, c.RBPoint, c.ClRect, c.LTPoint, nrt, nlb, nrb, ncl, &out,
                         picture, r, w, h, true, c.LeftStretch, c.TopStretch, c.RightStretch, c.BottomStretch,
                         c.StretchEffect, c.StretchType);
        benchmark::DoNotOptimize(out.Surface());
    }
}
BENCHMARK(BM_DefaultPanelFaceFresh)->Args({120, 40})->Args({300, 200});

void BM_DefaultFrameStripsFresh(benchmark::State& st)
{
    TFrameGeometry g;
    for (auto _ : st) {
        // All four strips are new in each pass, so the difference from BM_DefaultFrameStrips is
        // the cost of not reusing bitmaps.
        TBitmap l, t, r, b;
        ComposeSkinFrame(g.S.LTPoint, g.S.RTPoint, g.S.LBPoint, g.S.RBPoint, g.S.ClRect, g.S.LTPoint, g.NRT, g.NLB,
                         g.NRB, g.NCl, &l, &t, &r, &b, g.Picture, TRect{0, 0, g.Picture->Width(), g.Picture->Height()},
                         W, H, g.S.LeftStretch, g.S.TopStretch, g.S.RightStretch, g.S.BottomStretch);
        benchmark::DoNotOptimize(t.Surface());
    }
}
BENCHMARK(BM_DefaultFrameStripsFresh);
