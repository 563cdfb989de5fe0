// Primitives: the clipped pixel writers, brushes and pens, lines, rectangles, polygons, ellipses, pixels,
// focus rectangles and edges. Every call maps logical to target coordinates and clips to the DC's clip.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "GdiInternal.h"

// ---- paints ----

bool TPaint::At(int x, int y, uint32_t& c) const
{
    switch (Kind) {
    case pkSolid: c = Color; return true;
    case pkHatch: {
        int px = (x - Org.X) & 7, py = (y - Org.Y) & 7;
        bool on = false;
        switch (Hatch) {
        case HS_HORIZONTAL: on = py == 0; break;
        case HS_VERTICAL: on = px == 0; break;
        case HS_FDIAGONAL: on = px == py; break;
        case HS_BDIAGONAL: on = px + py == 7; break;
        case HS_CROSS: on = px == 0 || py == 0; break;
        case HS_DIAGCROSS: on = px == py || px + py == 7; break;
        default: break;
        }
        if (on) {
            c = Color;
            return true;
        }
        if (Opaque) {
            c = Bk;
            return true;
        }
        return false;
    }
    case pkPattern: {
        int w = Pattern->Width(), h = Pattern->Height();
        int px = ((x - Org.X) % w + w) % w, py = ((y - Org.Y) % h + h) % h;
        c = Pattern->GetPixelBGRA(px, py) & 0xFFFFFF;
        return true;
    }
    default: return false;
    }
}

TPaint SolidPaint(COLORREF c)
{
    TPaint p;
    p.Kind = TPaint::pkSolid;
    p.Color = ColorRefToPixel(c);
    return p;
}

TPaint BrushPaint(TDC& dc, const TBrushObj* brush)
{
    TPaint p;
    if (!brush)
        return p;
    p.Org = TPoint{dc.S.BrushOrg.X + dc.Origin.X, dc.S.BrushOrg.Y + dc.Origin.Y};
    switch (brush->Style) {
    case BS_SOLID: p.Kind = TPaint::pkSolid; break;
    case BS_HATCHED: p.Kind = TPaint::pkHatch; break;
    case BS_PATTERN:
        if (brush->Pattern) {
            p.Kind = TPaint::pkPattern;
            p.Pattern = brush->Pattern.get();
        }
        break;
    default: break;
    }
    p.Color = ColorRefToPixel(brush->Color);
    p.Hatch = brush->Hatch;
    p.Bk = ColorRefToPixel(dc.S.BkColor);
    p.Opaque = dc.S.BkMode == OPAQUE;
    return p;
}

// ---- pixel writers ----

void PutPixel(TSurface& s, int x, int y, uint32_t c, int rop2)
{
    uint8_t* row = s.ScanLine(y);
    switch (s.BitCount()) {
    case 32: {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + x;
        *p = ApplyRop2(rop2, c, *p, 0xFFFFFF);
        break;
    }
    case 24: {
        uint8_t* p = row + 3 * size_t(x);
        uint32_t d = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        uint32_t v = ApplyRop2(rop2, c, d, 0xFFFFFF);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        break;
    }
    default: {
        uint32_t mask = (1u << s.BitCount()) - 1;
        uint32_t pi = rop2 == R2_NOP || rop2 == R2_NOT || rop2 == R2_BLACK || rop2 == R2_WHITE ? 0 : s.NearestIndex(c);
        uint32_t d = s.GetIndex(x, y);
        // Black and white on indexed surfaces mean the darkest and brightest entries only through the
        // palette; the bitwise modes act on indexes as the hardware did.
        s.SetIndex(x, y, ApplyRop2(rop2, pi, d, mask));
        break;
    }
    }
}

// A solid colour copied over [x0, x1) of row y, done a row at a time on 32- and 24-bit surfaces; false
// when the paint, the mode or the depth needs the pixel-by-pixel writer.
static bool CopySolidRow(TSurface& s, int y, int x0, int x1, const TPaint& paint, int rop2)
{
    if (paint.Kind != TPaint::pkSolid || rop2 != R2_COPYPEN)
        return false;
    const uint32_t c = paint.Color & 0xFFFFFF;
    switch (s.BitCount()) {
    case 32: {
        uint32_t* p = reinterpret_cast<uint32_t*>(s.ScanLine(y));
        std::fill(p + x0, p + x1, c);
        return true;
    }
    case 24: {
        // One pixel written, then the written part copied after itself until the span is full.
        if (x0 >= x1)
            return true;
        uint8_t* p = s.ScanLine(y) + 3 * size_t(x0);
        const size_t n = 3 * size_t(x1 - x0);
        p[0] = uint8_t(c);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c >> 16);
        for (size_t done = 3; done < n;) {
            const size_t k = std::min(done, n - done);
            std::memcpy(p + done, p, k);
            done += k;
        }
        return true;
    }
    default: return false;
    }
}

void PlotPixel(TDC& dc, int x, int y, uint32_t c, int rop2)
{
    TSurface* s = dc.Target();
    if (!s || !dc.Clip().Contains(x, y))
        return;
    PutPixel(*s, x, y, c, rop2);
}

void FillSpan(TDC& dc, int y, int x0, int x1, const TPaint& paint, int rop2)
{
    TSurface* s = dc.Target();
    if (!s || paint.Kind == TPaint::pkNone || rop2 == R2_NOP)
        return;
    ForEachClipSpan(dc, y, x0, x1, [&](int a, int b) {
        if (CopySolidRow(*s, y, a, b, paint, rop2))
            return;
        uint32_t c = paint.Color;
        for (int x = a; x < b; ++x)
            if (paint.At(x, y, c))
                PutPixel(*s, x, y, c, rop2);
    });
}

void FillTargetRect(TDC& dc, const TRect& r, const TPaint& paint, int rop2)
{
    TSurface* s = dc.Target();
    if (!s || r.IsEmpty() || paint.Kind == TPaint::pkNone || rop2 == R2_NOP)
        return;
    ForEachClipBox(dc, r, [&](const TRect& c) {
        if (paint.Kind == TPaint::pkSolid && rop2 == R2_COPYPEN && s->BitCount() == 32) {
            // Solid fills go through pixman's vector fill, one call per top-down run of rows.
            uint32_t color = paint.Color & 0xFFFFFF;
            int strideWords = int(s->Stride() / 4);
            if (s->TopDown()) {
                pixman_fill(reinterpret_cast<uint32_t*>(s->Bits()), strideWords, 32, c.Left, c.Top, c.Width(), c.Height(), color);
            } else {
                for (int y = c.Top; y < c.Bottom; ++y)
                    pixman_fill(reinterpret_cast<uint32_t*>(s->ScanLine(y)), strideWords, 32, c.Left, 0, c.Width(), 1, color);
            }
            return;
        }
        for (int y = c.Top; y < c.Bottom; ++y) {
            if (CopySolidRow(*s, y, c.Left, c.Right, paint, rop2))
                continue;
            uint32_t v = paint.Color;
            for (int x = c.Left; x < c.Right; ++x)
                if (paint.At(x, y, v))
                    PutPixel(*s, x, y, v, rop2);
        }
    });
}

// ---- lines ----

static const int* DashPattern(int style, int& count)
{
    static const int dash[] = {18, 6}, dot[] = {3, 3}, dashdot[] = {9, 6, 3, 6}, dashdotdot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: count = 2; return dash;
    case PS_DOT: count = 2; return dot;
    case PS_DASHDOT: count = 4; return dashdot;
    case PS_DASHDOTDOT: count = 6; return dashdotdot;
    default: count = 0; return nullptr;
    }
}

namespace {

// The pixels of a line from A (included) to B (left out). The minor-axis offset of step i is
// i * minor / major rounded to nearest, halves toward the start: q = ceil((2 * i * minor - major) / (2 * major)),
// kept with its remainder r = q * 2 * major - (2 * i * minor - major) in [0, 2 * major). Each step takes
// 2 * minor off r and moves q on by one when r falls below zero.
struct TLineWalk {
    TLineWalk(TPoint A, TPoint B)
        : From(A), Sx(B.X < A.X ? -1 : 1), Sy(B.Y < A.Y ? -1 : 1), XMajor(std::abs(B.X - A.X) >= std::abs(B.Y - A.Y)),
          Major(std::max(std::abs(B.X - A.X), std::abs(B.Y - A.Y))),
          Minor(std::min(std::abs(B.X - A.X), std::abs(B.Y - A.Y))), R(Major)
    {
    }
    TPoint From;
    int Sx, Sy;
    bool XMajor;
    int64_t Major, Minor;
    int64_t Q = 0, R;

    int Steps() const { return int(Major); }
    TPoint At(int i) const
    {
        return XMajor ? TPoint{From.X + Sx * i, From.Y + Sy * int(Q)} : TPoint{From.X + Sx * int(Q), From.Y + Sy * i};
    }
    void Step()
    {
        R -= 2 * Minor;
        if (R < 0) {
            R += 2 * Major;
            ++Q;
        }
    }
};

// A plain solid line wholly inside the clip, written straight into the rows of a 24- or 32-bit target.
void WriteSolidLine(TSurface& ATarget, TLineWalk AWalk, uint32_t AColor)
{
    const uint32_t c = AColor & 0xFFFFFF;
    const bool wide = ATarget.BitCount() == 32;
    for (int i = 0; i < AWalk.Steps(); ++i, AWalk.Step()) {
        const TPoint p = AWalk.At(i);
        uint8_t* row = ATarget.ScanLine(p.Y);
        if (wide) {
            reinterpret_cast<uint32_t*>(row)[p.X] = c;
        } else {
            uint8_t* px = row + 3 * size_t(p.X);
            px[0] = uint8_t(c);
            px[1] = uint8_t(c >> 8);
            px[2] = uint8_t(c >> 16);
        }
    }
}

// True when the dash position DashPos (moved on by one) falls in a gap of the pattern.
bool InDashGap(const int* ADashes, int APeriod, int& DashPos)
{
    int pos = DashPos++ % APeriod, seg = 0;
    while (pos >= ADashes[seg]) {
        pos -= ADashes[seg];
        ++seg;
    }
    return (seg & 1) != 0;
}

} // namespace

void DrawPenLine(TDC& dc, TPoint a, TPoint b, const TPenObj& pen, int& dashPos)
{
    if (pen.Style == PS_NULL)
        return;
    TLineWalk walk(a, b);
    const int adx = std::abs(b.X - a.X), ady = std::abs(b.Y - a.Y);
    if (walk.Steps() == 0)
        return;
    uint32_t color = ColorRefToPixel(pen.Color);
    uint32_t bk = ColorRefToPixel(dc.S.BkColor);
    int rop2 = dc.S.Rop2;
    int dashCount = 0;
    const int* dashes = pen.Width <= 1 ? DashPattern(pen.Style, dashCount) : nullptr;
    int period = 0;
    for (int i = 0; i < dashCount; ++i)
        period += dashes[i];
    int before = (pen.Width - 1) / 2, after = pen.Width / 2;
    if (!dashes && pen.Width <= 1 && rop2 != R2_NOP && (adx == 0 || ady == 0)) {
        // A thin solid line along an axis covers a box one pixel across (its end point left out): filled
        // through the clip's boxes at once, each pixel written once as the steps below would.
        const int l = walk.Sx > 0 || adx == 0 ? a.X : b.X + 1, t = walk.Sy > 0 || ady == 0 ? a.Y : b.Y + 1;
        FillTargetRect(dc, TRect{l, t, l + std::max(adx, 1), t + std::max(ady, 1)}, SolidPaint(pen.Color), rop2);
        return;
    }
    // Thin and across-drawn wide pens plot single pixels: with the target and clip taken once, and no
    // per-pixel clip test when the clip holds the line's whole box.
    TSurface* target = dc.Target();
    const TRegion& clip = dc.Clip();
    const int64_t boxL = int64_t(std::min(a.X, b.X)) - before, boxT = int64_t(std::min(a.Y, b.Y)) - before;
    const int64_t boxR = int64_t(std::max(a.X, b.X)) + after + 1, boxB = int64_t(std::max(a.Y, b.Y)) + after + 1;
    const bool inside = boxL >= INT32_MIN && boxT >= INT32_MIN && boxR <= INT32_MAX && boxB <= INT32_MAX &&
                        clip.ContainsRect(TRect{int(boxL), int(boxT), int(boxR), int(boxB)}) == 1;
    if (!dashes && pen.Width <= 1 && inside && target && rop2 == R2_COPYPEN &&
        (target->BitCount() == 24 || target->BitCount() == 32)) {
        WriteSolidLine(*target, walk, color);
        return;
    }
    const auto plot = [&](int x, int y, uint32_t c) {
        if (target && (inside || clip.Contains(x, y)))
            PutPixel(*target, x, y, c, rop2);
    };
    for (int i = 0; i < walk.Steps(); ++i, walk.Step()) {
        const TPoint p = walk.At(i);
        uint32_t c = color;
        if (dashes && InDashGap(dashes, period, dashPos)) {
            if (dc.S.BkMode != OPAQUE)
                continue;
            c = bk;
        }
        if (pen.Width <= 1) {
            plot(p.X, p.Y, c);
        } else if (walk.XMajor) {
            for (int k = p.Y - before; k <= p.Y + after; ++k)
                plot(p.X, k, c);
        } else {
            FillSpan(dc, p.Y, p.X - before, p.X + after + 1, SolidPaint(PixelToColorRef(c)), rop2);
        }
    }
}

static void PenPolyline(TDC& dc, const TPoint* pts, int count, bool closed)
{
    if (!dc.S.Pen)
        return;
    int dash = 0;
    for (int i = 0; i + 1 < count; ++i)
        DrawPenLine(dc, TPoint{dc.TX(pts[i].X), dc.TY(pts[i].Y)}, TPoint{dc.TX(pts[i + 1].X), dc.TY(pts[i + 1].Y)}, *dc.S.Pen, dash);
    if (closed && count > 1)
        DrawPenLine(dc, TPoint{dc.TX(pts[count - 1].X), dc.TY(pts[count - 1].Y)}, TPoint{dc.TX(pts[0].X), dc.TY(pts[0].Y)}, *dc.S.Pen, dash);
}

BOOL LineTo(HDC h, int x, int y)
{
    auto dc = LookupDC(h);
    if (!dc)
        return FALSE;
    TPoint pts[2] = {dc->S.CurPos, TPoint{x, y}};
    PenPolyline(*dc, pts, 2, false);
    dc->S.CurPos = TPoint{x, y};
    return TRUE;
}

BOOL Polyline(HDC h, const TPoint* pts, int count)
{
    auto dc = LookupDC(h);
    if (!dc || !pts || count < 2)
        return FALSE;
    PenPolyline(*dc, pts, count, false);
    return TRUE;
}

// Fills the even-odd interior of a polygon given in target coordinates, sampling pixel centres. The edges
// that are not horizontal are listed once with their rows; each row's crossings are found among them,
// put in order and filled pairwise.
static void FillPolygonTarget(TDC& dc, const std::vector<TPoint>& p, const TPaint& paint)
{
    if (p.size() < 3 || paint.Kind == TPaint::pkNone)
        return;
    struct TEdge {
        int Top, Bottom;   // the rows whose centres it crosses lie in [Top, Bottom)
        double X, Y;       // its start point
        double Dx, Dy;     // to its end point
    };
    std::vector<TEdge> edges;
    edges.reserve(p.size());
    int ymin = p[0].Y, ymax = p[0].Y;
    for (size_t i = 0; i < p.size(); ++i) {
        const TPoint& a = p[i];
        const TPoint& b = p[(i + 1) % p.size()];
        ymin = std::min(ymin, a.Y);
        ymax = std::max(ymax, a.Y);
        if (a.Y == b.Y)
            continue;
        // A centre y + 0.5 is crossed when min <= y + 0.5 < max, that is for rows min .. max - 1.
        edges.push_back(TEdge{std::min(a.Y, b.Y), std::max(a.Y, b.Y), double(a.X), double(a.Y),
                              double(b.X - a.X), double(b.Y - a.Y)});
    }
    const TRegion& clip = dc.Clip();
    const TRect clipBox = clip.Box();
    // A solid copy on a 24- or 32-bit target wholly inside the clip writes its spans straight into the
    // rows, without looking the clip up for each.
    TSurface* target = dc.Target();
    const int rop2 = dc.S.Rop2;
    bool direct = false;
    if (target && paint.Kind == TPaint::pkSolid && rop2 == R2_COPYPEN &&
        (target->BitCount() == 24 || target->BitCount() == 32)) {
        int xmin = p[0].X, xmax = p[0].X;
        for (const TPoint& q : p) {
            xmin = std::min(xmin, q.X);
            xmax = std::max(xmax, q.X);
        }
        direct = xmin < xmax && ymin < ymax && clip.ContainsRect(TRect{xmin, ymin, xmax, ymax}) == 1;
    }
    ymin = std::max(ymin, clipBox.Top);
    ymax = std::min(ymax, clipBox.Bottom);
    std::vector<double> xs;
    xs.reserve(edges.size());
    for (int y = ymin; y < ymax; ++y) {
        const double yc = y + 0.5;
        xs.clear();
        for (const TEdge& e : edges) {
            if (y < e.Top || y >= e.Bottom)
                continue;
            const double x = e.X + (yc - e.Y) * e.Dx / e.Dy;
            // In order as they come: the lists are short.
            size_t k = xs.size();
            xs.push_back(x);
            while (k > 0 && xs[k - 1] > x) {
                xs[k] = xs[k - 1];
                --k;
            }
            xs[k] = x;
        }
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            int x0 = int(std::ceil(xs[i] - 0.5)), x1 = int(std::ceil(xs[i + 1] - 0.5));
            if (direct)
                CopySolidRow(*target, y, x0, x1, paint, rop2);
            else
                FillSpan(dc, y, x0, x1, paint, rop2);
        }
    }
}

BOOL Polygon(HDC h, const TPoint* pts, int count)
{
    auto dc = LookupDC(h);
    if (!dc || !pts || count < 2)
        return FALSE;
    std::vector<TPoint> t(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        t[size_t(i)] = TPoint{dc->TX(pts[i].X), dc->TY(pts[i].Y)};
    FillPolygonTarget(*dc, t, BrushPaint(*dc, dc->S.Brush.get()));
    PenPolyline(*dc, pts, count, true);
    return TRUE;
}

// Puts a box's corners in order (either pair may be given reversed); false when it holds no pixel.
static bool OrderBox(int& l, int& t, int& r, int& b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return r - l >= 1 && b - t >= 1;
}

// The DC a box shape is drawn on, the box's corners put in order. Null when there is nothing to draw, with
// Result what the call returns: FALSE for an unknown DC, TRUE for a box that holds no pixel.
static std::shared_ptr<TDC> BoxShapeDC(HDC h, int& l, int& t, int& r, int& b, BOOL& Result)
{
    auto dc = LookupDC(h);
    Result = dc ? TRUE : FALSE;
    return dc && OrderBox(l, t, r, b) ? dc : nullptr;
}

BOOL Rectangle(HDC h, int l, int t, int r, int b)
{
    BOOL result;
    auto dc = BoxShapeDC(h, l, t, r, b, result);
    if (!dc)
        return result;
    TRect inner{dc->TX(l + 1), dc->TY(t + 1), dc->TX(r - 1), dc->TY(b - 1)};
    FillTargetRect(*dc, inner, BrushPaint(*dc, dc->S.Brush.get()), dc->S.Rop2);
    TPoint pts[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
    if (r - l == 1 || b - t == 1) {
        // A one-pixel-wide outline degenerates to a line covering every pixel once.
        if (dc->S.Pen && dc->S.Pen->Style != PS_NULL)
            for (int y = t; y < b; ++y)
                FillSpan(*dc, dc->TY(y), dc->TX(l), dc->TX(r), SolidPaint(dc->S.Pen->Color), dc->S.Rop2);
        return TRUE;
    }
    PenPolyline(*dc, pts, 4, true);
    return TRUE;
}

BOOL Ellipse(HDC h, int l, int t, int r, int b)
{
    BOOL result;
    auto dc = BoxShapeDC(h, l, t, r, b, result);
    if (!dc)
        return result;
    // Pixel (x, y) is inside when its centre lies in the ellipse through the outer edges of the box;
    // doubled coordinates keep everything integral and the shape symmetric in both axes.
    int64_t cx2 = int64_t(l) + r - 1, cy2 = int64_t(t) + b - 1;
    int64_t A = int64_t(r) - l, B = int64_t(b) - t;   // doubled radii + 1
    auto inside = [&](int x, int y) {
        if (x < l || x >= r || y < t || y >= b)
            return false;
        int64_t xx = 2 * int64_t(x) - cx2, yy = 2 * int64_t(y) - cy2;
        return xx * xx * B * B + yy * yy * A * A <= A * A * B * B;
    };
    TPaint brush = BrushPaint(*dc, dc->S.Brush.get());
    bool pen = dc->S.Pen && dc->S.Pen->Style != PS_NULL;
    uint32_t penColor = pen ? ColorRefToPixel(dc->S.Pen->Color) : 0;
    for (int y = t; y < b; ++y) {
        // Row extent by search from the centre column outwards.
        int xl = -1, xr = -2;
        for (int x = l; x < r; ++x)
            if (inside(x, y)) {
                xl = x;
                break;
            }
        if (xl < 0)
            continue;
        xr = int(cx2 - xl);   // symmetric
        for (int x = xl; x <= xr; ++x) {
            bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            int tx = dc->TX(x), ty = dc->TY(y);
            if (edge && pen) {
                PlotPixel(*dc, tx, ty, penColor, dc->S.Rop2);
            } else if (!edge) {
                uint32_t c;
                if (brush.Kind != TPaint::pkNone && brush.At(tx, ty, c))
                    PlotPixel(*dc, tx, ty, c, dc->S.Rop2);
            }
        }
    }
    return TRUE;
}

// ---- rectangles, pixels, focus, edges ----

static TRect ToTarget(TDC& dc, const TRect& r)
{
    return TRect{dc.TX(r.Left), dc.TY(r.Top), dc.TX(r.Right), dc.TY(r.Bottom)};
}

int FillRect(HDC h, const TRect* r, HBRUSH brush)
{
    auto dc = LookupDC(h);
    auto b = LookupBrush(brush);
    if (!dc || !r || !b)
        return 0;
    FillTargetRect(*dc, ToTarget(*dc, *r), BrushPaint(*dc, b.get()), dc->S.Rop2);
    return 1;
}

static void FrameTarget(TDC& dc, const TRect& t, const TPaint& paint, int rop2, int w, int hgt)
{
    if (t.IsEmpty())
        return;
    w = std::min(w, t.Width());
    hgt = std::min(hgt, t.Height());
    FillTargetRect(dc, TRect{t.Left, t.Top, t.Right, t.Top + hgt}, paint, rop2);
    if (t.Height() > hgt)
        FillTargetRect(dc, TRect{t.Left, std::max(t.Bottom - hgt, t.Top + hgt), t.Right, t.Bottom}, paint, rop2);
    int top = t.Top + hgt, bottom = std::max(t.Bottom - hgt, top);
    FillTargetRect(dc, TRect{t.Left, top, t.Left + w, bottom}, paint, rop2);
    if (t.Width() > w)
        FillTargetRect(dc, TRect{std::max(t.Right - w, t.Left + w), top, t.Right, bottom}, paint, rop2);
}

int FrameRect(HDC h, const TRect* r, HBRUSH brush)
{
    auto dc = LookupDC(h);
    auto b = LookupBrush(brush);
    if (!dc || !r || !b)
        return 0;
    FrameTarget(*dc, ToTarget(*dc, *r), BrushPaint(*dc, b.get()), dc->S.Rop2, 1, 1);
    return 1;
}

BOOL InvertRect(HDC h, const TRect* r)
{
    auto dc = LookupDC(h);
    if (!dc || !r)
        return FALSE;
    FillTargetRect(*dc, ToTarget(*dc, *r), SolidPaint(0), R2_NOT);
    return TRUE;
}

namespace {

// Where pixel (x, y) of a DC's logical space lands: its target surface (null when the DC is unknown, has
// no target or its clip leaves the pixel out) and the device point.
struct TPixelSpot {
    std::shared_ptr<TDC> DC;
    TSurface* Surface = nullptr;
    int X = 0, Y = 0;
    COLORREF Color() const { return PixelToColorRef(Surface->GetPixelBGRA(X, Y) & 0xFFFFFF); }
};

TPixelSpot PixelSpot(HDC h, int x, int y)
{
    TPixelSpot p;
    p.DC = LookupDC(h);
    if (!p.DC)
        return p;
    p.X = p.DC->TX(x);
    p.Y = p.DC->TY(y);
    if (TSurface* s = p.DC->Target(); s && p.DC->Clip().Contains(p.X, p.Y))
        p.Surface = s;
    return p;
}

} // namespace

COLORREF SetPixel(HDC h, int x, int y, COLORREF c)
{
    TPixelSpot p = PixelSpot(h, x, y);
    if (!p.Surface)
        return CLR_INVALID;
    PutPixel(*p.Surface, p.X, p.Y, ColorRefToPixel(c), p.DC->S.Rop2);
    return p.Color();
}

COLORREF GetPixel(HDC h, int x, int y)
{
    TPixelSpot p = PixelSpot(h, x, y);
    return p.Surface ? p.Color() : CLR_INVALID;
}

BOOL DrawFocusRect(HDC h, const TRect* r)
{
    auto dc = LookupDC(h);
    if (!dc || !r)
        return FALSE;
    TRect t = ToTarget(*dc, *r);
    if (t.IsEmpty())
        return TRUE;
    auto dot = [&](int x, int y) {
        if (((x - t.Left) + (y - t.Top)) % 2 == 0)
            PlotPixel(*dc, x, y, 0xFFFFFF, R2_XORPEN);
    };
    for (int x = t.Left; x < t.Right; ++x) {
        dot(x, t.Top);
        if (t.Bottom - 1 > t.Top)
            dot(x, t.Bottom - 1);
    }
    for (int y = t.Top + 1; y < t.Bottom - 1; ++y) {
        dot(t.Left, y);
        if (t.Right - 1 > t.Left)
            dot(t.Right - 1, y);
    }
    return TRUE;
}

// One ring of a 3D frame (logical rectangle r, inclusive corner r' = (Right-1, Bottom-1)).
void Frame3DRing(HDC h, const TRect& r, COLORREF top, COLORREF bottom, UINT sides)
{
    auto dc = LookupDC(h);
    if (!dc || r.IsEmpty())
        return;
    int rr = r.Right - 1, bb = r.Bottom - 1;
    TPaint pt = SolidPaint(top), pb = SolidPaint(bottom);
    int rop2 = dc->S.Rop2;
    if (sides & BF_TOP)
        FillTargetRect(*dc, ToTarget(*dc, TRect{r.Left, r.Top, rr, r.Top + 1}), pt, rop2);
    if (sides & BF_LEFT)
        FillTargetRect(*dc, ToTarget(*dc, TRect{r.Left, r.Top, r.Left + 1, bb}), pt, rop2);
    if (sides & BF_RIGHT)
        FillTargetRect(*dc, ToTarget(*dc, TRect{rr, r.Top, rr + 1, bb + 1}), pb, rop2);
    if (sides & BF_BOTTOM)
        FillTargetRect(*dc, ToTarget(*dc, TRect{r.Left, bb, rr + 1, bb + 1}), pb, rop2);
}

BOOL DrawEdge(HDC h, TRect* r, UINT edge, UINT flags)
{
    if (!LookupDC(h) || !r)
        return FALSE;
    TRect rc = *r;
    UINT sides = flags & BF_RECT;
    auto ring = [&](COLORREF top, COLORREF bottom) {
        Frame3DRing(h, rc, top, bottom, sides);
        if (sides & BF_LEFT) ++rc.Left;
        if (sides & BF_TOP) ++rc.Top;
        if (sides & BF_RIGHT) --rc.Right;
        if (sides & BF_BOTTOM) --rc.Bottom;
    };
    if (edge & BDR_RAISEDOUTER)
        ring(ColorToRGB(cl3DLight), ColorToRGB(cl3DDkShadow));
    else if (edge & BDR_SUNKENOUTER)
        ring(ColorToRGB(clBtnShadow), ColorToRGB(clBtnHighlight));
    if (edge & BDR_RAISEDINNER)
        ring(ColorToRGB(clBtnHighlight), ColorToRGB(clBtnShadow));
    else if (edge & BDR_SUNKENINNER)
        ring(ColorToRGB(cl3DDkShadow), ColorToRGB(cl3DLight));
    if (flags & BF_ADJUST)
        *r = rc;
    return TRUE;
}

// ---- regions drawn ----

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH brush)
{
    auto dc = LookupDC(h);
    auto r = LookupRegion(rgn);
    auto b = LookupBrush(brush);
    if (!dc || !r || !b)
        return FALSE;
    TPaint p = BrushPaint(*dc, b.get());
    for (const TRect& rc : r->Rgn.Rects())
        FillTargetRect(*dc, ToTarget(*dc, rc), p, dc->S.Rop2);
    return TRUE;
}

BOOL PaintRgn(HDC h, HRGN rgn)
{
    auto dc = LookupDC(h);
    if (!dc || !dc->S.Brush)
        return FALSE;
    return FillRgn(h, rgn, dc->S.Brush->Handle);
}

BOOL InvertRgn(HDC h, HRGN rgn)
{
    auto dc = LookupDC(h);
    auto r = LookupRegion(rgn);
    if (!dc || !r)
        return FALSE;
    for (const TRect& rc : r->Rgn.Rects())
        FillTargetRect(*dc, ToTarget(*dc, rc), SolidPaint(0), R2_NOT);
    return TRUE;
}

BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH brush, int w, int hgt)
{
    auto dc = LookupDC(h);
    auto r = LookupRegion(rgn);
    auto b = LookupBrush(brush);
    if (!dc || !r || !b || w < 1 || hgt < 1)
        return FALSE;
    // The frame is the region minus the region shrunk by (w, hgt): the intersection of its copies
    // shifted by every offset up to the frame width in each direction.
    TRegion inner(r->Rgn);
    for (int dx = -w; dx <= w; ++dx)
        for (int dy = -hgt; dy <= hgt; ++dy) {
            TRegion s(r->Rgn);
            s.Offset(dx, dy);
            inner.Intersect(s);
        }
    TRegion frame(r->Rgn);
    frame.Subtract(inner);
    TPaint p = BrushPaint(*dc, b.get());
    for (const TRect& rc : frame.Rects())
        FillTargetRect(*dc, ToTarget(*dc, rc), p, dc->S.Rop2);
    return TRUE;
}
