// Playing a read metafile onto a device context. The records' coordinates go through their own mapping
// (world transform, mapping mode, window and viewport) to the reference device and from its frame to the
// rectangle drawn into; the DC draws in that rectangle's pixels with its own primitives. Curves, rounded
// corners, poly-polygons and paths become point lists here; clipping is kept as a region of the player's
// and always lies inside the rectangle and the caller's own clip.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>

#include "Gdi.h"
#include "Metafile.h"
#include "MetafileInternal.h"
#include "Region.h"
#include "TextEngine.h"

using namespace metafile;

namespace {

// Device coordinates stay within this, so a far-off point never overflows a pixel count.
constexpr double CoordLimit = double(1 << 28);
// How far outside the visible box lines are still drawn as given (beyond it they are cut), and how far the
// DC's own rectangles and ellipses may reach out (beyond it they are drawn as polygons).
constexpr int GuardMargin = 2048, NearMargin = 64;
// The widest pen drawn, in pixels.
constexpr int MaxPenWidth = 1024;

// Rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2, which keeps the step between
// neighbouring pixels even across zero.
int Round(double v)
{
    // Only NaN differs from itself. It has to go before the clamp, which would let it through to
    // an undefined conversion to int.
    if (!(v == v))
        return 0;
    return int(std::floor(std::clamp(v, -CoordLimit, CoordLimit) + 0.5));
}

TPoint RoundPoint(TPointD p) { return TPoint{Round(p.X), Round(p.Y)}; }

// A region handle holding a copy of a region, deleted with it.
class TRegionHandle {
public:
    // The region is created empty and then overwritten through its object. If no object comes back
    // for the handle, the copy is skipped.
    explicit TRegionHandle(const TRegion& r) : FHandle(CreateRectRgn(0, 0, 0, 0))
    {
        if (auto obj = GetRegionObject(FHandle))
            *obj = r;
    }
    HRGN Get() const { return FHandle; }

private:
    TOwnedGdiHandle FHandle;
};

// A selected pen, brush or font: an object of the picture, or a stock object.
struct TSelection {
    // When set, this wins over Stock, so going back to a stock object means clearing it.
    const TMetaObject* Object = nullptr;
    int Stock = 0;
};

// One contour of a path in device pixels, already mapped when it was recorded: later changes of
// the mapping do not move it.
struct TFigure {
    std::vector<TPointD> Points;
    bool Closed = false;
};

// The state SaveDC keeps.
struct TState {
    int MapMode = MM_TEXT;
    // Window origin and extents, then viewport origin and extents. They are doubles so that scaled
    // extents keep their fractions.
    double WOx = 0, WOy = 0, WEx = 1, WEy = 1, VOx = 0, VOy = 0, VEx = 1, VEy = 1;
    TXform World;
    TSelection Pen{nullptr, BLACK_PEN}, Brush{nullptr, WHITE_BRUSH}, Font{nullptr, DEFAULT_GUI_FONT};
    COLORREF BkColor = RGB(255, 255, 255), TextColor = RGB(0, 0, 0);
    int BkMode = OPAQUE, Rop2 = R2_COPYPEN, FillMode = ALTERNATE;
    UINT TextAlign = 0;
    bool Clockwise = false;
    TPointD Pos;          // the current position, logical
    // Handed to the DC as it stands, without going through the mapping.
    TPoint BrushOrg;
    std::optional<TRegion> Clip;   // the records' clip in DC device coordinates; none: no clipping of theirs
};

// Holds the state of one playback. S mirrors the state the records believe the DC has, while the
// DC itself gets only mapped coordinates, so record saves and restores work on Saved and never on
// the DC's own stack.
class TPlayer {
public:
    // The picture is kept by reference and must outlive the player. The viewport origin is not
    // taken from the picture and starts at zero.
    TPlayer(HDC dc, const TMetaPicture& pic, const TRect& r) : DC(dc), P(pic), R(r), Table(pic.Handles, nullptr)
    {
        S.MapMode = P.MapMode;
        S.WOx = P.WindowOrgX;
        S.WOy = P.WindowOrgY;
        S.WEx = P.WindowExtX;
        S.WEy = P.WindowExtY;
        S.VEx = P.ViewportExtX;
        S.VEy = P.ViewportExtY;
    }

    void Play()
    {
        // FrameXform divides by the frame's width and height, so an empty or reversed frame ends
        // here.
        if (R.IsEmpty() || P.FrameRight <= P.FrameLeft || P.FrameBottom <= P.FrameTop)
            return;
        // Keeps the caller's tools, modes and clip. A zero level means the save failed, and then
        // nothing is drawn, as the changes could not be undone.
        const int level = SaveDC(DC);
        if (!level)
            return;
        Begin();
        for (const TMetaOp& op : P.Ops)
            Run(op);
        // The restore comes first so that the caller's tools are selected again before the handles
        // made for this playback are freed.
        RestoreDC(DC, level);
        Realised.clear();
    }

private:
    // ---- set-up and mapping ----

    void Begin()
    {
        // Mapping the origin gives the shift between the DC's logical and device coordinates.
        // Drawing calls take the former and clip regions the latter, so each region built here
        // needs this offset.
        TPoint o{0, 0};
        LPtoDP(DC, &o, 1);
        Offset = o;
        Base = TRegion(TRect{R.Left + o.X, R.Top + o.Y, R.Right + o.X, R.Bottom + o.Y});
        {
            const TOwnedGdiHandle caller(CreateRectRgn(0, 0, 0, 0));
            // A result of 1 means that the caller has a clip region. With 0 (none) or -1 (failure)
            // Base stays the whole rectangle.
            if (GetClipRgn(DC, caller) == 1)
                if (auto c = GetRegionObject(caller))
                    Base.Intersect(*c);
        }
        const TRect box = Base.Box();
        // Brings the box back to the coordinates drawing calls use. With an offset of 100, a
        // rectangle starting at 10 has its Base at 110 and its guard, before the margin, at 10
        // again.
        Guard = TRect{box.Left - o.X, box.Top - o.Y, box.Right - o.X, box.Bottom - o.Y};
        Near = Guard;
        InflateRect(Guard, GuardMargin, GuardMargin);
        InflateRect(Near, NearMargin, NearMargin);
        ApplyClip();
        // Rows and columns dropped when a bitmap shrinks are simply left out, where the default
        // mode would combine them with their neighbours and darken the picture.
        SetStretchBltMode(DC, COLORONCOLOR);
        SetMapDirty();
    }

    // Must follow each change to the mapping fields of S. Map then rebuilds Total and Scale on
    // next use, so a run of mapping records costs one rebuild.
    void SetMapDirty() { MapValid = false; }

    // The reference device's frame to the rectangle drawn into.
    TXform FrameXform() const
    {
        // Scales each axis on its own and puts the frame's corner on the rectangle's. A frame from
        // 0 to 200 drawn into 10 to 110 gives M11 = 0.5 and Dx = 10, so 200 lands on 110.
        TXform f;
        f.M11 = R.Width() / (P.FrameRight - P.FrameLeft);
        f.M22 = R.Height() / (P.FrameBottom - P.FrameTop);
        f.Dx = R.Left - P.FrameLeft * f.M11;
        f.Dy = R.Top - P.FrameTop * f.M22;
        return f;
    }

    // The scale of the mapping mode: reference device units per logical unit.
    void PageScale(int mode, double& sx, double& sy) const
    {
        // Millimetres per logical unit in the fixed modes. In MM_LOMETRIC at 96 dots per inch, 100
        // units are 10 mm or about 37.8 pixels.
        double mm = 0;
        switch (mode) {
        case MM_LOMETRIC: mm = 0.1; break;
        case MM_HIMETRIC: mm = 0.01; break;
        case MM_LOENGLISH: mm = 0.254; break;
        case MM_HIENGLISH: mm = 0.0254; break;
        case MM_TWIPS: mm = 25.4 / 1440; break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            // SetExtent refuses zero, so a record cannot bring a zero divisor here.
            sx = S.VEx / S.WEx;
            sy = S.VEy / S.WEy;
            if (mode == MM_ISOTROPIC) {
                // The smaller scale serves both axes while each keeps its direction: scales of 2
                // and -3 become 2 and -2.
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            return;
        default: sx = sy = 1; return;
        }
        // The metric modes have y pointing up and the device has it pointing down, hence the minus
        // on the y scale.
        sx = mm * P.DevPerMmX;
        sy = -mm * P.DevPerMmY;
    }

    // The logical-to-DC map, rebuilt only after SetMapDirty. Scale is refreshed along with it, so
    // code that reads Scale has to call this first.
    const TXform& Map()
    {
        if (!MapValid) {
            TXform page;
            PageScale(S.MapMode, page.M11, page.M22);
            // Chosen so that the window origin lands exactly on the viewport origin.
            page.Dx = S.VOx - S.WOx * page.M11;
            page.Dy = S.VOy - S.WOy * page.M22;
            // Read from the inside out: world transform, then window to viewport, then frame to
            // rectangle. The maps do not commute, so the order matters.
            Total = FrameXform().After(page.After(S.World));
            // The geometric mean of the two axis scales, used for pen widths: scales of 2 and 8
            // give 4.
            Scale = std::sqrt(std::abs(Total.Det()));
            MapValid = true;
        }
        return Total;
    }

    TPointD Dev(double x, double y) { return Apply(Map(), x, y); }
    TPointD Dev(TPoint p) { return Dev(p.X, p.Y); }

    // A logical rectangle's box in device pixels (put in order), as the DC's rectangle calls take it.
    TRect DevBox(double l, double t, double r, double b)
    {
        // All four corners are mapped because under a rotation or shear the extremes may lie on
        // any of them. Without one, this just puts a mirrored box in order.
        const TPointD a = Dev(l, t), c = Dev(r, b), d = Dev(l, b), e = Dev(r, t);
        const double x0 = std::min({a.X, c.X, d.X, e.X}), x1 = std::max({a.X, c.X, d.X, e.X});
        const double y0 = std::min({a.Y, c.Y, d.Y, e.Y}), y1 = std::max({a.Y, c.Y, d.Y, e.Y});
        return TRect{Round(x0), Round(y0), Round(x1), Round(y1)};
    }

    // The logical point of a device point (for the position text leaves).
    TPointD Logical(TPointD d)
    {
        // Undoes Total by solving its two equations. A map that flattens the plane has no inverse,
        // and then the current position is returned unchanged.
        const TXform& m = Map();
        const double det = m.Det();
        if (det == 0)
            return S.Pos;
        const double x = d.X - m.Dx, y = d.Y - m.Dy;
        return TPointD{(m.M22 * x - m.M21 * y) / det, (m.M11 * y - m.M12 * x) / det};
    }

    void SetMapMode(int mode)
    {
        if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
            return;
        // Only the step from a fixed mode into a scalable one rewrites the extents. Going between
        // the isotropic and anisotropic modes keeps those already set.
        if ((mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) && S.MapMode != MM_ISOTROPIC &&
            S.MapMode != MM_ANISOTROPIC) {
            // The extents start as the scale the fixed mode had.
            double sx, sy;
            // Has to run while S.MapMode is still the old mode. With window extents of 1 the
            // viewport extents are the scale itself, including the negative y scale of the metric
            // modes.
            PageScale(S.MapMode, sx, sy);
            S.WEx = S.WEy = 1;
            S.VEx = sx;
            S.VEy = sy;
        }
        S.MapMode = mode;
        SetMapDirty();
    }

    bool Scalable() const { return S.MapMode == MM_ISOTROPIC || S.MapMode == MM_ANISOTROPIC; }

    void SetExtent(double& ex, double& ey, double x, double y)
    {
        // The fixed modes ignore extents. A zero on one axis drops the whole request, so the pair
        // changes together or not at all.
        if (!Scalable() || x == 0 || y == 0)
            return;
        ex = x;
        ey = y;
        SetMapDirty();
    }

    void ScaleExtent(double& ex, double& ey, const TMetaOp& op)
    {
        // A zero denominator leaves both extents alone, and so does a zero result, through
        // SetExtent. The arithmetic is in double: 100 scaled by 1 over 3 becomes 33.33, not 33.
        if (op.V[1] && op.V[3])
            SetExtent(ex, ey, ex * op.V[0] / op.V[1], ey * op.V[2] / op.V[3]);
    }

    // A left multiply applies the new map before the present one, a right multiply after it. With
    // a world that doubles and a map that adds 10, x = 5 becomes 30 on the left and 20 on the
    // right.
    void ModifyWorld(const TXform& m, int mode)
    {
        switch (mode) {
        case MWT_IDENTITY: S.World = TXform(); break;
        case MWT_LEFTMULTIPLY: S.World = S.World.After(m); break;
        case MWT_RIGHTMULTIPLY: S.World = m.After(S.World); break;
        case MWT_SET: S.World = m; break;
        default: return;
        }
        SetMapDirty();
    }

    // ---- objects and the DC's tools ----

    struct TRealised {
        TOwnedGdiHandle Handle;
        // The value the handle was made for: a pen's width or a font's height in pixels, and 0 for
        // brushes, which do not depend on the mapping.
        double Scale = 0;
    };

    // The handle of an object of the picture, made on first use and again when the scale it depends on
    // changed.
    template <class F>
    HGDIOBJ Realise(const TMetaObject* obj, double scale, F make)
    {
        // Entries are keyed by the object's address in the picture and last until playback ends,
        // so selecting an object again reuses its handle. A handle that could not be made is tried
        // again at the next use.
        TRealised& r = Realised[obj];
        if (!r.Handle || r.Scale != scale) {
            // The new handle is made before the old one is freed (deferred by the DC while still selected).
            r.Handle.Reset(make());
            r.Scale = scale;
        }
        return r.Handle;
    }

    HGDIOBJ PenHandle()
    {
        const TMetaObject* o = S.Pen.Object;
        if (!o)
            return GetStockObject(S.Pen.Stock);
        // Called for its side effect: Scale below may be out of date until Map has run.
        Map();
        // Zero or less means one pixel, and a scaled width never falls below that: 3 units at a
        // scale of 0.1 round to 0 and are drawn as 1.
        const int width = o->Width <= 0 ? 1 : std::clamp(Round(o->Width * Scale), 1, MaxPenWidth);
        // The key is the rounded width and not the scale, so a small change of mapping keeps the
        // pen.
        return Realise(o, double(width), [&] {
            // Inside-frame pens and styles above PS_NULL are drawn solid. The dashed styles and
            // PS_NULL pass through.
            const int style = o->Style == PS_INSIDEFRAME || o->Style > PS_NULL ? PS_SOLID : o->Style;
            return CreatePen(style, width, o->Color);
        });
    }

    HGDIOBJ BrushHandle()
    {
        const TMetaObject* o = S.Brush.Object;
        if (!o)
            return GetStockObject(S.Brush.Stock);
        // The constant key makes each brush once per playback.
        return Realise(o, 0, [&]() -> HGDIOBJ {
            switch (o->Style) {
            case BS_NULL: return GetStockObject(NULL_BRUSH);
            case BS_HATCHED: return CreateHatchBrush(std::clamp(o->Hatch, 0, HS_DIAGCROSS), o->Color);
            case BS_PATTERN:
            case BS_DIBPATTERN:
            case BS_DIBPATTERNPT:
                // A pattern brush without a surface falls back to a solid one in the record's
                // colour.
                if (o->Pattern) {
                    return CreatePatternBrush(TOwnedGdiHandle(CreateBitmapFromSurface(o->Pattern)));
                }
                return CreateSolidBrush(o->Color);
            default: return CreateSolidBrush(o->Color);
            }
        });
    }

    HGDIOBJ FontHandle()
    {
        const TMetaObject* o = S.Font.Object;
        // Whichever stock font the records chose, the same default font is used.
        if (!o)
            return GetStockObject(DEFAULT_GUI_FONT);
        const TXform& m = Map();
        // The height follows the scale of the logical y axis.
        const double sy = std::hypot(m.M21, m.M22);
        LONG h = LONG(Round(o->Font.lfHeight * sy));
        // A height of zero would ask for the default size, so tiny text is held at one pixel. The
        // sign is kept because negative heights measure the character and positive ones the cell.
        if (h == 0 && o->Font.lfHeight)
            h = o->Font.lfHeight < 0 ? -1 : 1;
        h = std::clamp<LONG>(h, -2048, 2048);
        return Realise(o, double(h), [&] {
            LOGFONT lf = o->Font;
            lf.lfHeight = h;
            // A zero width lets the font keep its natural proportions at the new height. With the
            // angles cleared, the text runs horizontally even under a rotating map.
            lf.lfWidth = 0;
            lf.lfEscapement = lf.lfOrientation = 0;
            if (!lf.lfFaceName[0])
                std::strcpy(lf.lfFaceName, "Tahoma");
            return CreateFontIndirect(lf);
        });
    }

    // Puts the records' pen, brush, modes and colours into the DC before a drawing call.
    void Tools()
    {
        // Tools are selected anew for each drawing call, since a change of mapping may have
        // replaced their handles. This is also why the state records and RestoreState need not
        // touch the DC's tools.
        SelectObject(DC, PenHandle());
        SelectObject(DC, BrushHandle());
        SetROP2(DC, S.Rop2);
        SetBkMode(DC, S.BkMode);
        SetBkColor(DC, S.BkColor);
        SetBrushOrgEx(DC, S.BrushOrg.X, S.BrushOrg.Y, nullptr);
    }

    void SelectStock(int n)
    {
        // The whole selection is replaced, which clears Object. Setting the stock number alone
        // would leave the earlier object in force.
        if (n >= WHITE_BRUSH && n <= NULL_BRUSH)
            S.Brush = TSelection{nullptr, n};
        else if (n >= WHITE_PEN && n <= NULL_PEN)
            S.Pen = TSelection{nullptr, n};
        else if (n >= 10 && n <= 17)
            S.Font = TSelection{nullptr, DEFAULT_GUI_FONT};
        else if (n == 18)   // the DC brush and pen: white and black
            S.Brush = TSelection{nullptr, WHITE_BRUSH};
        else if (n == 19)
            S.Pen = TSelection{nullptr, BLACK_PEN};
    }

    void Select(size_t slot)
    {
        // An empty slot or one outside the table leaves the selection as it was.
        const TMetaObject* o = slot < Table.size() ? Table[slot] : nullptr;
        if (!o)
            return;
        switch (o->Kind) {
        // The pointer leads to the picture's object and not to the slot, so the selection holds
        // even after the slot is emptied or refilled.
        case TMetaObject::okPen: S.Pen.Object = o; break;
        case TMetaObject::okBrush: S.Brush.Object = o; break;
        case TMetaObject::okFont: S.Font.Object = o; break;
        case TMetaObject::okRegion: SelectClipObject(slot); break;
        case TMetaObject::okPlaceholder: break;
        }
    }

    void RestoreState(int n)
    {
        const int64_t depth = int64_t(Saved.size());
        // Counts the saved states that remain. With three saved, -1 keeps two and returns to the
        // latest, while 1 keeps none and returns to the first. Zero comes out as -1 and is
        // ignored. The 64-bit sum cannot overflow, even for the lowest int.
        const int64_t keep = n < 0 ? depth + n : int64_t(n) - 1;
        if (keep < 0 || keep >= depth)
            return;
        S = Saved[size_t(keep)];
        // Levels saved after the restored one are dropped together with it.
        Saved.resize(size_t(keep));
        // The cached map and the DC's clip both derive from S, so they have to be brought up to
        // date after it is replaced.
        SetMapDirty();
        ApplyClip();
    }

    // ---- clipping ----

    void ApplyClip()
    {
        // Built from Base each time and not from the DC's present clip, so the records can widen
        // their own clip again but never reach beyond Base.
        TRegion effective(Base);
        if (S.Clip)
            effective.Intersect(*S.Clip);
        TRegionHandle h(effective);
        SelectClipRgn(DC, h.Get());
    }

    // The records' clip, or everything when they set none.
    TRegion CurrentClip() const
    {
        // The largest rectangle stands for no clip, which gives ExcludeClip and the combining
        // modes something to cut from.
        return S.Clip ? *S.Clip : TRegion(TRect{-RegionCoordLimit, -RegionCoordLimit, RegionCoordLimit, RegionCoordLimit});
    }

    TRect ToDevice(TRect r) const
    {
        OffsetRect(r, Offset.X, Offset.Y);
        return r;
    }

    void ClipRect(const TMetaOp& op, bool exclude)
    {
        // The rectangle is mapped now and kept in device coordinates, so later mapping records do
        // not move the clip.
        const TRegion rect(ToDevice(DevBox(op.V[0], op.V[1], op.V[2], op.V[3])));
        TRegion c = CurrentClip();
        if (exclude)
            c.Subtract(rect);
        else
            c.Intersect(rect);
        S.Clip = c;
        ApplyClip();
    }

    void OffsetClip(int dx, int dy)
    {
        // Without a clip of the records' own there is nothing to move, and Base must stay where it
        // is.
        if (!S.Clip)
            return;
        const TXform& m = Map();
        // A distance is mapped without Dx and Dy: at M11 = 0.5 and Dx = 100, an offset of 10 moves
        // the clip by 5, not 105.
        S.Clip->Offset(Round(m.M11 * dx + m.M21 * dy), Round(m.M12 * dx + m.M22 * dy));
        ApplyClip();
    }

    // Rectangles mapped by `box` into one region of DC device coordinates.
    template <class F>
    TRegion RegionOf(const std::vector<TRect>& rects, F box)
    {
        // Each rectangle is mapped and rounded on its own, then shifted to device coordinates, so
        // `box` has to return the coordinates that drawing calls use.
        std::vector<TRect> d;
        d.reserve(rects.size());
        for (const TRect& r : rects)
            d.push_back(ToDevice(box(r)));
        TRegion out;
        out.SetRects(d.data(), d.size());
        return out;
    }

    void SelectClipObject(size_t slot)
    {
        // A slot that holds no region removes the records' clip, which leaves Base alone in force.
        const TMetaObject* o = slot < Table.size() ? Table[slot] : nullptr;
        if (o && o->Kind == TMetaObject::okRegion)
            S.Clip = RegionOf(o->Rects, [&](const TRect& r) { return DevBox(r.Left, r.Top, r.Right, r.Bottom); });
        else
            S.Clip.reset();
        ApplyClip();
    }

    void SelectClipRects(const TMetaOp& op)
    {
        const int mode = op.V[0];
        // Without a region, RGN_COPY removes the clip and the other modes leave it as it was.
        if (op.Count == 0) {
            if (mode == RGN_COPY)
                S.Clip.reset();
            ApplyClip();
            return;
        }
        // The rectangles are in the reference device's pixels: the frame's map alone places them.
        const TXform f = FrameXform();
        const TRegion rgn = RegionOf(P.Regions[op.Index], [&](const TRect& r) {
            const TPointD a = Apply(f, r.Left, r.Top), b = Apply(f, r.Right, r.Bottom);
            return TRect{Round(std::min(a.X, b.X)), Round(std::min(a.Y, b.Y)), Round(std::max(a.X, b.X)),
                         Round(std::max(a.Y, b.Y))};
        });
        if (mode == RGN_COPY) {
            S.Clip = rgn;
        } else if (mode != RGN_OR || S.Clip) {
            // Adding a region to an unlimited clip changes nothing, so RGN_OR without a clip
            // leaves it unset. The other modes start from the all-covering rectangle.
            TRegion c = CurrentClip();
            c.Combine(c, &rgn, mode);
            S.Clip = c;
        }
        ApplyClip();
    }

    // ---- drawing ----

    // Cuts a segment to the guard box (Liang-Barsky); false when nothing of it is left.
    bool CutToGuard(TPointD& a, TPointD& b) const
    {
        // The part kept runs from t0 to t1 along the segment, with 0 at a and 1 at b.
        double t0 = 0, t1 = 1;
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const double p[4] = {-dx, dx, -dy, dy};
        // The signed distance from a to each side, negative when a lies outside it.
        const double q[4] = {a.X - Guard.Left, Guard.Right - a.X, a.Y - Guard.Top, Guard.Bottom - a.Y};
        for (int i = 0; i < 4; ++i) {
            // A segment parallel to this side never crosses it, so it is either wholly outside or
            // not limited by it. This also keeps zero out of the division below.
            if (p[i] == 0) {
                if (q[i] < 0)
                    return false;
                continue;
            }
            // Where the segment meets this side. From x = -10 to 30 against sides at 0 and 20, the
            // left side raises t0 to 0.25 and the right lowers t1 to 0.75, leaving 0 to 20.
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (t0 > t1)
            return false;
        // The start is copied because a is overwritten before b has been worked out from it.
        const TPointD s = a;
        a = TPointD{s.X + t0 * dx, s.Y + t0 * dy};
        b = TPointD{s.X + t1 * dx, s.Y + t1 * dy};
        return true;
    }

    bool InGuard(TPointD p) const { return p.X >= Guard.Left && p.X <= Guard.Right && p.Y >= Guard.Top && p.Y <= Guard.Bottom; }

    // Device contours: added to the path being recorded, or filled (closed ones) and outlined.
    void Draw(const std::vector<std::vector<TPointD>>& contours, bool closed)
    {
        // While a path is recorded nothing reaches the DC. Each contour becomes a figure of its
        // own, to be filled or stroked by a later record.
        if (Path) {
            for (const auto& c : contours)
                Path->push_back(TFigure{c, closed});
            return;
        }
        // The fill comes first so that the outline lies on top of it. All contours go in together,
        // as the fill mode decides between them where they overlap.
        if (closed)
            Fill(contours);
        for (const auto& c : contours)
            Stroke(c, closed);
    }

    void Draw(std::vector<TPointD> pts, bool closed) { Draw(std::vector<std::vector<TPointD>>{std::move(pts)}, closed); }

    // A line through device points with the pen: as one polyline when it stays near the visible box,
    // otherwise cut piece by piece.
    void Stroke(const std::vector<TPointD>& pts, bool closed)
    {
        if (pts.size() < 2)
            return;
        Tools();
        std::vector<TPoint> ip;
        ip.reserve(pts.size() + 1);
        bool inside = true;
        for (const TPointD& p : pts) {
            inside = inside && InGuard(p);
            ip.push_back(RoundPoint(p));
        }
        // The DC's polyline does not close itself, so the first point is repeated at the end.
        if (closed)
            ip.push_back(ip.front());
        if (inside) {
            Polyline(DC, ip.data(), int(ip.size()));
            return;
        }
        const size_t n = pts.size();
        // Four points give three segments when open. When closed there is a fourth, whose end
        // wraps round to the first point.
        for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
            // Cut before rounding, so the piece that remains keeps the slope of the full segment.
            TPointD a = pts[i], b = pts[(i + 1) % n];
            if (!CutToGuard(a, b))
                continue;
            const TPoint seg[2] = {RoundPoint(a), RoundPoint(b)};
            Polyline(DC, seg, 2);
        }
    }

    // Fills closed device contours with the brush by the fill mode, sampling pixel centres as the DC's own
    // polygons do.
    void Fill(const std::vector<std::vector<TPointD>>& contours)
    {
        Tools();
        // A hollow brush paints nothing, so the scan below is spared.
        if (S.Brush.Object ? S.Brush.Object->Style == BS_NULL : S.Brush.Stock == NULL_BRUSH)
            return;
        struct TEdge {
            double X0, Y0, X1, Y1;
            int Dir;
        };
        std::vector<TEdge> edges;
        double ymin = CoordLimit, ymax = -CoordLimit;
        for (const auto& c : contours)
            for (size_t i = 0; i < c.size(); ++i) {
                // Rounded first, so the fill follows the same whole-pixel corners as the outline.
                // The last point joins the first, which closes open figures too.
                const TPoint a = RoundPoint(c[i]), b = RoundPoint(c[(i + 1) % c.size()]);
                // A horizontal edge never crosses a row of pixel centres, and it would divide by
                // zero in the crossing below.
                if (a.Y == b.Y)
                    continue;
                // Edges are stored from top to bottom. Dir remembers the original direction, 1 for
                // down and -1 for up, for the winding count.
                edges.push_back(a.Y < b.Y ? TEdge{double(a.X), double(a.Y), double(b.X), double(b.Y), 1}
                                          : TEdge{double(b.X), double(b.Y), double(a.X), double(a.Y), -1});
                ymin = std::min<double>(ymin, std::min(a.Y, b.Y));
                ymax = std::max<double>(ymax, std::max(a.Y, b.Y));
            }
        TRect clip;
        if (edges.empty() || GetClipBox(DC, &clip) == NULLREGION)
            return;
        // Rows outside the clip box are never scanned, so a shape reaching far off the surface
        // costs no more than its visible rows.
        const int y0 = std::max(int(ymin), clip.Top), y1 = std::min(int(ymax), clip.Bottom);
        std::vector<std::pair<double, int>> xs;
        std::vector<TRect> spans;
        for (int y = y0; y < y1; ++y) {
            // Corners lie on whole rows and the samples halfway between them, so no sample meets a
            // corner and a shared corner is not counted twice.
            const double yc = y + 0.5;
            xs.clear();
            for (const TEdge& e : edges)
                if (yc >= e.Y0 && yc < e.Y1)
                    xs.emplace_back(e.X0 + (yc - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0), e.Dir);
            // The crossings must run from left to right, as the count below describes the stretch
            // between one crossing and the next.
            std::sort(xs.begin(), xs.end());
            int winding = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                // For two nested squares drawn in the same direction, the winding count goes 1, 2,
                // 1 and fills everything. Counting crossings goes 1, 2, 3, and the even stretch in
                // the middle stays a hole.
                winding += S.FillMode == WINDING ? xs[i].second : 1;
                const bool in = S.FillMode == WINDING ? winding != 0 : (winding & 1);
                if (!in)
                    continue;
                // Gives the first pixel whose centre is at or right of the crossing: 2.3 gives 2
                // and 2.6 gives 3. The right end uses the same rule but is left out, so shapes
                // that share an edge neither overlap nor leave a gap.
                const int a = std::max(int(std::ceil(xs[i].first - 0.5)), clip.Left);
                const int b = std::min(int(std::ceil(xs[i + 1].first - 0.5)), clip.Right);
                if (a < b)
                    spans.push_back(TRect{a, y, b, y + 1});
            }
        }
        if (spans.empty())
            return;
        TRegion rgn;
        rgn.SetRects(spans.data(), spans.size());
        TRegionHandle h(rgn);
        FillRgn(DC, h.Get(), HBRUSH(BrushHandle()));
    }

    std::vector<TPointD> DevPoints(size_t first, size_t count)
    {
        // The range must lie within the picture's points, as it is not checked here.
        std::vector<TPointD> out;
        out.reserve(count);
        for (size_t i = 0; i < count; ++i)
            out.push_back(Dev(P.Points[first + i]));
        return out;
    }

    // Segments for a curve of about `length` device pixels.
    static int Segments(double length, int least) { return std::clamp(int(std::ceil(length / 3)), least, 2048); }

    // The ellipse inscribed in a logical box from the radial through `from` to the radial through `to`, in
    // the arc direction (counter-clockwise as seen, unless set clockwise); the whole ellipse when `full`.
    std::vector<TPointD> ArcPoints(const int32_t* box, TPointD from, TPointD to, bool full)
    {
        // Summed in double, since two large int coordinates could overflow.
        const double cx = (double(box[0]) + box[2]) / 2, cy = (double(box[1]) + box[3]) / 2;
        const double rx = std::abs(double(box[2]) - box[0]) / 2, ry = std::abs(double(box[3]) - box[1]) / 2;
        // This is the ellipse's parameter and not the plain angle of the radial. With rx = 2 and
        // ry = 1, the radial through (1, 1) gives atan2(2, 1), and the point made from it, about
        // (0.89, 0.89), lies on that radial. Multiplying by the radii also avoids dividing by zero
        // for a flat box.
        const double a0 = std::atan2((from.Y - cy) * rx, (from.X - cx) * ry);
        const double a1 = std::atan2((to.Y - cy) * rx, (to.X - cx) * ry);
        // Counter-clockwise on the screen runs against the angle in y-down coordinates; a mapping that
        // mirrors turns that round in logical ones.
        double dir = Map().Det() > 0 ? -1 : 1;
        if (S.Clockwise)
            dir = -dir;
        const double turn = 2 * std::numbers::pi;
        double sweep = turn;
        if (!full) {
            sweep = dir > 0 ? a1 - a0 : a0 - a1;
            // Brings the sweep above zero and up to one turn. Two ends on the same radial give a
            // whole turn and not an empty arc.
            while (sweep <= 1e-12)
                sweep += turn;
        }
        const TXform& m = Map();
        const double drx = rx * std::hypot(m.M11, m.M12), dry = ry * std::hypot(m.M21, m.M22);
        // The root mean square of the device radii stands in for the radius. A full circle of 30
        // pixels is about 188.5 long and gets 63 segments.
        const int n = Segments(sweep * std::sqrt((drx * drx + dry * dry) / 2), 4);
        std::vector<TPointD> out;
        out.reserve(size_t(n) + 1);
        for (int k = 0; k <= n; ++k) {
            const double a = a0 + dir * sweep * k / n;
            // Each point is mapped on its own, so a rotated or sheared ellipse comes out right
            // without a case of its own.
            out.push_back(Dev(cx + rx * std::cos(a), cy + ry * std::sin(a)));
        }
        return out;
    }

    std::vector<TPointD> ArcOf(const TMetaOp& op)
    {
        // Equal start and end points mean the whole ellipse.
        return ArcPoints(op.V, TPointD{double(op.V[4]), double(op.V[5])}, TPointD{double(op.V[6]), double(op.V[7])},
                         op.V[4] == op.V[6] && op.V[5] == op.V[7]);
    }

    std::vector<TPointD> RoundRectPoints(const TMetaOp& op)
    {
        const double l = std::min(op.V[0], op.V[2]), r = std::max(op.V[0], op.V[2]);
        const double t = std::min(op.V[1], op.V[3]), b = std::max(op.V[1], op.V[3]);
        // The corner ellipse is limited to the box and halved into radii: a corner width of 16 in
        // a box 10 wide gives 5, and the two corners meet in the middle.
        const double a = std::min(std::abs(double(op.V[4])), r - l) / 2, e = std::min(std::abs(double(op.V[5])), b - t) / 2;
        const TXform& m = Map();
        const int n = Segments(std::numbers::pi / 2 * std::max(a * std::hypot(m.M11, m.M12), e * std::hypot(m.M21, m.M22)), 2);
        // Starts at the top left and goes round as each corner's quarter turn does, so the
        // straight sides appear by joining one corner's last point to the next one's first.
        const double centres[4][2] = {{l + a, t + e}, {r - a, t + e}, {r - a, b - e}, {l + a, b - e}};
        std::vector<TPointD> out;
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k <= n; ++k) {
                const double ang = std::numbers::pi * (1 + 0.5 * c) + std::numbers::pi / 2 * k / n;
                out.push_back(Dev(centres[c][0] + a * std::cos(ang), centres[c][1] + e * std::sin(ang)));
            }
        return out;
    }

    // A box shape drawn by the DC itself when the mapping keeps it upright and it lies near the visible box.
    bool DirectBox(const TMetaOp& op, TRect& box)
    {
        // A path needs the outline as points, and the DC's own shapes cannot be turned, so both
        // cases are left to the caller.
        if (Path || !Map().AxisAligned())
            return false;
        box = DevBox(op.V[0], op.V[1], op.V[2], op.V[3]);
        return box.Left >= Near.Left && box.Right <= Near.Right && box.Top >= Near.Top && box.Bottom <= Near.Bottom;
    }

    std::vector<TPointD> BoxPoints(const TMetaOp& op)
    {
        return {Dev(op.V[0], op.V[1]), Dev(op.V[2], op.V[1]), Dev(op.V[2], op.V[3]), Dev(op.V[0], op.V[3])};
    }

    void Rectangle(const TMetaOp& op)
    {
        TRect b;
        if (DirectBox(op, b)) {
            Tools();
            ::Rectangle(DC, b.Left, b.Top, b.Right, b.Bottom);
            return;
        }
        // The DC's rectangle leaves out its right and bottom edges: so does this one.
        std::vector<TPointD> pts = BoxPoints(op);
        if (Map().AxisAligned())
            for (TPointD& p : pts) {
                p.X = std::min(p.X, std::max(pts[0].X, pts[2].X) - 1);
                p.Y = std::min(p.Y, std::max(pts[0].Y, pts[2].Y) - 1);
            }
        Draw(pts, true);
    }

    void Ellipse(const TMetaOp& op)
    {
        TRect b;
        if (DirectBox(op, b)) {
            Tools();
            ::Ellipse(DC, b.Left, b.Top, b.Right, b.Bottom);
            return;
        }
        // For a whole ellipse the two points choose only where the outline begins.
        Draw(ArcPoints(op.V, TPointD{}, TPointD{}, true), true);
    }

    std::vector<TPointD> BezierPoints(TPointD start, const std::vector<TPointD>& ctrl)
    {
        std::vector<TPointD> out{start};
        TPointD p0 = start;
        // Takes three control points per curve, each starting where the last one ended. One or two
        // left over at the end are ignored.
        for (size_t i = 0; i + 2 < ctrl.size(); i += 3) {
            const TPointD p1 = ctrl[i], p2 = ctrl[i + 1], p3 = ctrl[i + 2];
            const double len = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
                               std::hypot(p3.X - p2.X, p3.Y - p2.Y);
            // The control polygon is never shorter than the curve, so its length is a fair upper
            // estimate: 40 pixels give 10 steps.
            const int n = std::clamp(int(std::ceil(len / 4)), 1, 256);
            // Starts at 1 because p0 is already in the list. At k = n only the last weight is
            // left, so each curve ends exactly on p3.
            for (int k = 1; k <= n; ++k) {
                const double t = double(k) / n, u = 1 - t;
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                out.push_back(TPointD{a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
            }
            p0 = p3;
        }
        return out;
    }

    // A line from the current position on: extends the path's open figure, or is drawn.
    void LineFromPosition(std::vector<TPointD> pts, TPointD newPos)
    {
        // Expects pts to begin with the current position in device pixels, and newPos in logical
        // units.
        if (Path) {
            // After a closed figure, or at the start of a path, a line opens a new figure from the
            // current position.
            if (Path->empty() || Path->back().Closed)
                Path->push_back(TFigure{{Dev(S.Pos.X, S.Pos.Y)}, false});
            auto& f = Path->back().Points;
            // Skips the first point, which is the current position itself.
            f.insert(f.end(), pts.begin() + 1, pts.end());
        } else {
            Stroke(pts, false);
        }
        // Kept in logical units, so a later change of mapping moves the position along with it.
        S.Pos = newPos;
    }

    std::vector<TPointD> FromPosition(size_t first, size_t count)
    {
        std::vector<TPointD> pts{Dev(S.Pos.X, S.Pos.Y)};
        for (size_t i = 0; i < count; ++i)
            pts.push_back(Dev(P.Points[first + i]));
        return pts;
    }

    TPointD LastPoint(const TMetaOp& op) const
    {
        // Needs at least one point, so callers test op.Count first.
        const TPoint& p = P.Points[op.Index + op.Count - 1];
        return TPointD{double(p.X), double(p.Y)};
    }

    void PolyPoly(const TMetaOp& op, bool closed)
    {
        std::vector<std::vector<TPointD>> contours;
        // The contours' points lie one after another: from a first point of 10, counts of 4 and 3
        // take 10 to 13 and then 14 to 16.
        size_t at = size_t(op.V[0]);
        for (uint32_t i = 0; i < op.Count; ++i) {
            const size_t n = P.Counts[op.Index + i];
            contours.push_back(DevPoints(at, n));
            at += n;
        }
        // Drawn in one call so that the fill mode can make holes where contours overlap.
        Draw(contours, closed);
    }

    void Text(const TMetaOp& op)
    {
        if (Path)
            return;   // text adds nothing to a path here
        const TMetaText& t = P.Texts[op.Index];
        Tools();
        SelectObject(DC, FontHandle());
        SetTextColor(DC, S.TextColor);
        SetTextAlign(DC, S.TextAlign);
        const TPoint at = RoundPoint(Dev(op.V[0], op.V[1]));
        // With this flag the DC starts the text at its own current position and ignores the point
        // passed, so the records' position is put there first.
        if (S.TextAlign & TA_UPDATECP) {
            const TPoint cp = RoundPoint(Dev(S.Pos.X, S.Pos.Y));
            MoveToEx(DC, cp.X, cp.Y, nullptr);
        }
        const TRect rect = DevBox(op.V[3], op.V[4], op.V[5], op.V[6]);
        std::vector<int> dx;
        if (!t.Dx.empty()) {
            // Advances scaled along the logical x axis, rounded on the running sum so they do not drift.
            const TXform& m = Map();
            const double sx = std::hypot(m.M11, m.M12);
            double sum = 0;
            int placed = 0;
            for (int d : t.Dx) {
                // Advances of 3, 3, 3 at a scale of 0.5 have sums of 1.5, 3 and 4.5, placed at 2,
                // 3 and 5. The steps are 2, 1, 2, where rounding each alone would give 6 in all.
                sum += d * sx;
                const int next = Round(sum);
                dx.push_back(next - placed);
                placed = next;
            }
        }
        // The rectangle counts only for the options that clip or fill, so without options none is
        // passed.
        ExtTextOut(DC, at.X, at.Y, UINT(op.V[2]), op.V[2] ? &rect : nullptr, t.Text, dx.empty() ? nullptr : dx.data());
        if (S.TextAlign & TA_UPDATECP) {
            TPoint cp;
            GetCurrentPositionEx(DC, &cp);
            // The DC has moved its position past the text. It is turned back into logical units so
            // that the next record goes on from there.
            S.Pos = Logical(TPointD{double(cp.X), double(cp.Y)});
        }
    }

    void Bitmap(const TMetaOp& op)
    {
        if (Path)
            return;
        // The far corner is added up in double, as the sum may exceed an int.
        const TRect d = DevBox(op.V[0], op.V[1], double(op.V[0]) + op.V[2], double(op.V[1]) + op.V[3]);
        // A negative extent on either side mirrors the picture.
        const TPointD a = Dev(op.V[0], op.V[1]), b = Dev(double(op.V[0]) + op.V[2], double(op.V[1]) + op.V[3]);
        // Two mirrorings cancel out, so the picture is turned over only when exactly one of the
        // mapped destination and the source runs backwards.
        const bool flipX = (b.X < a.X) != (op.V[6] < 0), flipY = (b.Y < a.Y) != (op.V[7] < 0);
        Tools();
        HDC mem = CreateCompatibleDC(0);
        {
            // Declared in this order within the block, the selection ends before the bitmap's
            // handle does, and both end before the memory DC is deleted.
            TOwnedGdiHandle bmp(CreateBitmapFromSurface(P.Bitmaps[op.Index]));
            TObjectSelection selection(mem, bmp);
            // A negative source extent reaches back from its start: x = 10 with width -4 covers 6
            // to 10.
            const int sx = std::min(op.V[4], op.V[4] + op.V[6]), sy = std::min(op.V[5], op.V[5] + op.V[7]);
            const int sw = std::abs(op.V[6]), sh = std::abs(op.V[7]);
            // Mirroring is asked for by starting at the far edge with a negative extent.
            StretchBlt(DC, flipX ? d.Right : d.Left, flipY ? d.Bottom : d.Top, flipX ? -d.Width() : d.Width(),
                       flipY ? -d.Height() : d.Height(), mem, sx, sy, sw, sh, op.Count);
        }
        DeleteDC(mem);
    }

    // ---- paths ----

    void EndFigures(bool fill, bool stroke)
    {
        // Ends the recording as well, in case no EndPath came before.
        Path = nullptr;
        if (!Recorded)
            return;
        // A path is used up by its first fill or stroke, so a second one finds nothing recorded
        // and returns.
        std::vector<TFigure> figures = std::move(*Recorded);
        Recorded.reset();
        if (fill) {
            std::vector<std::vector<TPointD>> contours;
            for (const TFigure& f : figures)
                contours.push_back(f.Points);
            // Open figures are filled as if closed, while the stroke below follows each figure's
            // own flag.
            Fill(contours);
        }
        if (stroke)
            for (const TFigure& f : figures)
                Stroke(f.Points, f.Closed);
    }

    // ---- the operations ----

    void Run(const TMetaOp& op)
    {
        // The state operations are tried first. Their default case returns false, which hands the
        // operation on to RunDrawOp.
        if (!RunStateOp(op))
            RunDrawOp(op);
    }

    // The mapping, the state, the object table and the clip; false for an operation that draws.
    bool RunStateOp(const TMetaOp& op)
    {
        const int32_t* v = op.V;
        switch (op.Kind) {
        case TOp::SetMapMode: SetMapMode(v[0]); break;
        case TOp::SetWindowOrg: S.WOx = v[0], S.WOy = v[1], SetMapDirty(); break;
        case TOp::SetWindowExt: SetExtent(S.WEx, S.WEy, v[0], v[1]); break;
        case TOp::SetViewportOrg: S.VOx = v[0], S.VOy = v[1], SetMapDirty(); break;
        case TOp::SetViewportExt: SetExtent(S.VEx, S.VEy, v[0], v[1]); break;
        case TOp::OffsetWindowOrg: S.WOx += v[0], S.WOy += v[1], SetMapDirty(); break;
        case TOp::OffsetViewportOrg: S.VOx += v[0], S.VOy += v[1], SetMapDirty(); break;
        case TOp::ScaleWindowExt: ScaleExtent(S.WEx, S.WEy, op); break;
        case TOp::ScaleViewportExt: ScaleExtent(S.VEx, S.VEy, op); break;
        case TOp::SetWorldXform: ModifyWorld(P.Xforms[op.Index], MWT_SET); break;
        case TOp::ModifyWorldXform: ModifyWorld(P.Xforms[op.Index], v[0]); break;
        case TOp::SetBkMode:
            // An unknown mode leaves the present one in force, and the same goes for SetRop2
            // below.
            if (v[0] == TRANSPARENT || v[0] == OPAQUE)
                S.BkMode = v[0];
            break;
        case TOp::SetBkColor: S.BkColor = COLORREF(v[0]); break;
        case TOp::SetTextColor: S.TextColor = COLORREF(v[0]); break;
        // Other flags are dropped here and do not reach the DC.
        case TOp::SetTextAlign: S.TextAlign = UINT(v[0]) & (TA_UPDATECP | TA_RIGHT | TA_CENTER | TA_BASELINE); break;
        case TOp::SetRop2:
            if (v[0] >= R2_BLACK && v[0] <= R2_WHITE)
                S.Rop2 = v[0];
            break;
        case TOp::SetPolyFillMode: S.FillMode = v[0] == WINDING ? WINDING : ALTERNATE; break;
        case TOp::SetArcDirection: S.Clockwise = v[0] == AD_CLOCKWISE; break;
        case TOp::SetBrushOrg: S.BrushOrg = TPoint{v[0], v[1]}; break;
        // Copies the whole state with its clip and position. The object table and the path are not
        // part of it, so a restore leaves them alone.
        case TOp::SaveDC: Saved.push_back(S); break;
        case TOp::RestoreDC: RestoreState(v[0]); break;
        // The slot must be below P.Handles, the size the table was given at the start.
        case TOp::CreateObject: Table[size_t(v[0])] = &P.Objects[op.Index]; break;
        case TOp::SelectObject: Select(size_t(v[0])); break;
        case TOp::SelectStock: SelectStock(v[0]); break;
        // Empties the slot only. An object that is still selected goes on being used for drawing.
        case TOp::DeleteObject: Table[size_t(v[0])] = nullptr; break;
        case TOp::MoveTo:
            S.Pos = TPointD{double(v[0]), double(v[1])};
            // Within a path a move opens a new figure. If no line follows, its single point draws
            // nothing.
            if (Path)
                Path->push_back(TFigure{{Dev(v[0], v[1])}, false});
            break;
        case TOp::IntersectClip: ClipRect(op, false); break;
        case TOp::ExcludeClip: ClipRect(op, true); break;
        case TOp::OffsetClip: OffsetClip(v[0], v[1]); break;
        case TOp::SelectClipObject: SelectClipObject(size_t(v[0])); break;
        case TOp::SelectClipRects: SelectClipRects(op); break;
        default: return false;
        }
        return true;
    }

    // Drawing and the path.
    void RunDrawOp(const TMetaOp& op)
    {
        const int32_t* v = op.V;
        switch (op.Kind) {
        case TOp::LineTo:
            LineFromPosition({Dev(S.Pos.X, S.Pos.Y), Dev(v[0], v[1])}, TPointD{double(v[0]), double(v[1])});
            break;
        case TOp::Polyline: Draw(DevPoints(op.Index, op.Count), false); break;
        case TOp::PolylineTo:
            if (op.Count)
                LineFromPosition(FromPosition(op.Index, op.Count), LastPoint(op));
            break;
        case TOp::Polygon: Draw(DevPoints(op.Index, op.Count), true); break;
        case TOp::PolyBezier:
            if (op.Count) {
                const std::vector<TPointD> pts = DevPoints(op.Index, op.Count);
                Draw(BezierPoints(pts[0], std::vector<TPointD>(pts.begin() + 1, pts.end())), false);
            }
            break;
        case TOp::PolyBezierTo:
            if (op.Count)
                LineFromPosition(BezierPoints(Dev(S.Pos.X, S.Pos.Y), DevPoints(op.Index, op.Count)), LastPoint(op));
            break;
        case TOp::PolyPolygon: PolyPoly(op, true); break;
        case TOp::PolyPolyline: PolyPoly(op, false); break;
        case TOp::Rectangle: Rectangle(op); break;
        case TOp::RoundRect: Draw(RoundRectPoints(op), true); break;
        case TOp::Ellipse: Ellipse(op); break;
        case TOp::Arc: Draw(ArcOf(op), false); break;
        case TOp::ArcTo: {
            std::vector<TPointD> pts = ArcOf(op);
            // The position becomes the arc's real end. The record's end point only gives a
            // direction and may lie off the ellipse.
            const TPointD end = Logical(pts.back());
            // Joins the current position to the arc's start by a straight line, and gives
            // LineFromPosition the first point it expects.
            pts.insert(pts.begin(), Dev(S.Pos.X, S.Pos.Y));
            LineFromPosition(pts, end);
            break;
        }
        case TOp::Chord: Draw(ArcOf(op), true); break;
        case TOp::Pie: {
            std::vector<TPointD> pts = ArcOf(op);
            // The centre as a last point turns the closing line into the two radii of the slice.
            pts.push_back(Dev((double(v[0]) + v[2]) / 2, (double(v[1]) + v[3]) / 2));
            Draw(pts, true);
            break;
        }
        case TOp::SetPixel:
            if (!Path) {
                const TPoint p = RoundPoint(Dev(v[0], v[1]));
                ::SetPixel(DC, p.X, p.Y, COLORREF(v[2]));
            }
            break;
        case TOp::PatBlt:
            if (!Path) {
                const TRect b = DevBox(v[0], v[1], double(v[0]) + v[2], double(v[1]) + v[3]);
                Tools();
                ::PatBlt(DC, b.Left, b.Top, b.Width(), b.Height(), op.Count);
            }
            break;
        case TOp::Text: Text(op); break;
        case TOp::Bitmap: Bitmap(op); break;
        case TOp::BeginPath:
            // Drops any earlier path that was never drawn.
            Recorded.emplace();
            Path = &*Recorded;
            break;
        // Stops the recording but keeps the figures in Recorded for the fill or stroke that
        // follows.
        case TOp::EndPath: Path = nullptr; break;
        case TOp::CloseFigure:
            if (Path && !Path->empty())
                Path->back().Closed = true;
            break;
        case TOp::AbortPath:
            Path = nullptr;
            Recorded.reset();
            break;
        case TOp::FillPath: EndFigures(true, false); break;
        case TOp::StrokePath: EndFigures(false, true); break;
        case TOp::StrokeAndFillPath: EndFigures(true, true); break;
        default: break;
        }
    }

    HDC DC;
    const TMetaPicture& P;
    const TRect R;
    // Pointers into the picture's objects, null for an empty slot.
    std::vector<const TMetaObject*> Table;
    TState S;
    std::vector<TState> Saved;
    std::map<const TMetaObject*, TRealised> Realised;
    TPoint Offset;          // DC device coordinates minus logical ones
    TRegion Base;           // the rectangle within the caller's clip, device coordinates
    TRect Guard, Near;      // the visible box with the margins, logical coordinates
    // Total and Scale hold good only while MapValid is true.
    TXform Total;
    double Scale = 1;
    bool MapValid = false;
    std::optional<std::vector<TFigure>> Recorded;   // the last path
    // Points into Recorded while recording and is null otherwise, so it must be cleared whenever
    // Recorded is reset.
    std::vector<TFigure>* Path = nullptr;           // the path being recorded
};

}   // namespace

void PlayMetafile(HDC dc, const TMetaPicture& picture, const TRect& r)
{
    // Each call has a player of its own, so no state carries over from one playback to the next.
    TPlayer(dc, picture, r).Play();
}
