// The object model behind the graphics handles: GDI objects, selection counts, device contexts and the
// clipped pixel writers every drawing call goes through. Internal to platform/graphics.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Gdi.h"
#include "Region.h"
#include "Surface.h"

struct TGdiObject {
    virtual ~TGdiObject() = default;
    HGDIOBJ Handle = 0;
    int SelectCount = 0;          // references from DC states (current and saved)
    bool DeletePending = false;   // DeleteObject came while selected
    bool Stock = false;
};

struct TPenObj : TGdiObject {
    int Style = PS_SOLID;
    int Width = 1;
    COLORREF Color = 0;
};

struct TBrushObj : TGdiObject {
    int Style = BS_SOLID;
    int Hatch = 0;
    COLORREF Color = 0;
    TSurfacePtr Pattern;
};

struct TFontObj : TGdiObject {
    LOGFONT Log;
    // The text engine's resolved font, made on first use under the text lock, valid for one generation
    // of font substitutions.
    std::shared_ptr<void> Resolved;
    unsigned ResolvedGeneration = 0;
};

struct TBitmapObj : TGdiObject {
    TSurfacePtr Surface;
    HDC SelectedDC = 0;
};

struct TRegionObj : TGdiObject {
    TRegion Rgn;
};

std::recursive_mutex& GdiMutex();
std::shared_ptr<TPenObj> LookupPen(HGDIOBJ h);
std::shared_ptr<TBrushObj> LookupBrush(HGDIOBJ h);
std::shared_ptr<TFontObj> LookupFont(HGDIOBJ h);
std::shared_ptr<TBitmapObj> LookupBitmap(HGDIOBJ h);
std::shared_ptr<TRegionObj> LookupRegion(HGDIOBJ h);
std::shared_ptr<TFontObj> StockFont();
HBITMAP StockMonoBitmap();
HRGN NewRegionHandle(std::shared_ptr<TRegionObj> r);
// The stock object equal to what CreatePen, CreateSolidBrush or CreateFontIndirect would make of these
// values (same GetObject answer, same drawing), or 0 when no stock object has them. Stock objects are
// never deleted, so a tool may take one instead of a handle of its own.
HPEN StockPenFor(int style, int width, COLORREF color);
HBRUSH StockSolidBrushFor(COLORREF color);
HFONT StockFontFor(const LOGFONT& lf);

// What a canvas keeps selected in its DC. Applying it does what SelectObject and the Set* calls would
// do one after the other for the parts asked for, with one look-up of the DC: the font with the text
// colour, the pen with the raster-2 mode, the brush with the background colour and mode (the colours
// and modes only when Modes is set).
struct TToolState {
    bool Font = false, Pen = false, Brush = false;
    bool Modes = true;
    HGDIOBJ FontHandle = 0, PenHandle = 0, BrushHandle = 0;
    COLORREF TextColor = 0, BkColor = 0;
    int Rop2 = R2_COPYPEN, BkMode = OPAQUE;
};
// The handles the font, pen and brush slots held before (as SelectObject returns them; 0 for a part not
// asked for or not selected).
struct TToolHandles {
    HGDIOBJ Font = 0, Pen = 0, Brush = 0;
};
TToolHandles ApplyToolState(HDC dc, const TToolState& state);
// Validates a BITMAPINFO of a DIB call (BI_RGB, or BI_BITFIELDS with the standard 32-bit masks).
bool CheckDibInfo(const BITMAPINFO* bmi, int& width, int& height, bool& topDown, int& bpp,
                  const RGBQUAD** palette, int& paletteCount);

// A selection: holding one counts as the object being selected into a DC.
template <class T>
class TSel {
public:
    TSel() = default;
    explicit TSel(std::shared_ptr<T> p) : FObj(std::move(p)) { Retain(); }
    TSel(const TSel& o) : FObj(o.FObj) { Retain(); }
    // A moved selection takes its count along: the object stays selected exactly once.
    TSel(TSel&& o) noexcept : FObj(std::move(o.FObj)) {}
    TSel& operator=(const TSel& o)
    {
        if (this != &o) {
            TSel tmp(o);
            std::swap(FObj, tmp.FObj);
        }
        return *this;
    }
    TSel& operator=(TSel&& o) noexcept
    {
        if (this != &o) {
            Release();
            FObj = std::move(o.FObj);
        }
        return *this;
    }
    ~TSel() { Release(); }
    T* operator->() const { return FObj.get(); }
    T& operator*() const { return *FObj; }
    T* get() const { return FObj.get(); }
    const std::shared_ptr<T>& ptr() const { return FObj; }
    explicit operator bool() const { return bool(FObj); }

private:
    void Retain();
    void Release();
    std::shared_ptr<T> FObj;
};

void GdiRetain(TGdiObject* o);
void GdiRelease(const std::shared_ptr<TGdiObject>& o);
template <class T> void TSel<T>::Retain() { if (FObj) GdiRetain(FObj.get()); }
template <class T> void TSel<T>::Release() { if (FObj) GdiRelease(FObj); FObj.reset(); }

struct TDCState {
    TPoint WindowOrg, ViewportOrg, BrushOrg, CurPos;
    std::optional<TRegion> Clip;    // the application clip, device coordinates
    TSel<TPenObj> Pen;
    TSel<TBrushObj> Brush;
    TSel<TFontObj> Font;
    TSel<TBitmapObj> Bitmap;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    int BkMode = OPAQUE;
    int Rop2 = R2_COPYPEN;
    int StretchMode = BLACKONWHITE;
    UINT TextAlign = 0;
};

struct TDC {
    HDC Handle = 0;
    TDCKind Kind = TDCKind::dkMemory;
    HANDLE Owner = 0;
    TSurfacePtr FixedTarget;        // owned DCs; memory DCs draw into their selected bitmap
    TPoint Origin;                  // device (0, 0) on the target
    std::optional<TRegion> BaseClip;
    TDCState S;
    std::vector<TDCState> Saved;

    // The effective clip in target coordinates, rebuilt when target or clip changes.
    TRegion Effective;
    bool EffectiveValid = false;

    TSurface* Target() const;
    const TRegion& Clip();
    void Invalidate() { EffectiveValid = false; }
    // logical -> target coordinates
    int TX(int x) const { return x - S.WindowOrg.X + S.ViewportOrg.X + Origin.X; }
    int TY(int y) const { return y - S.WindowOrg.Y + S.ViewportOrg.Y + Origin.Y; }
    // logical -> device coordinates
    int DX(int x) const { return x - S.WindowOrg.X + S.ViewportOrg.X; }
    int DY(int y) const { return y - S.WindowOrg.Y + S.ViewportOrg.Y; }
};

std::shared_ptr<TDC> LookupDC(HDC h);

// ---- clipped pixel writers (target coordinates) ----

// Calls fn(x0, x1) for each part of row y within [x0, x1) inside the DC's effective clip.
template <class F>
void ForEachClipSpan(TDC& dc, int y, int x0, int x1, F&& fn)
{
    if (x0 >= x1)
        return;
    const TRegion& clip = dc.Clip();
    int n = 0;
    const pixman_box32_t* b = clip.Boxes(&n);
    // Boxes are sorted by band: skip the bands above y.
    int lo = 0, hi = n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (b[mid].y2 <= y)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (int i = lo; i < n && b[i].y1 <= y; ++i) {
        if (b[i].y2 <= y)
            continue;
        int a = std::max(x0, b[i].x1), e = std::min(x1, b[i].x2);
        if (a < e)
            fn(a, e);
    }
}

// Calls fn(rect) for each part of r (target coordinates) inside the effective clip.
template <class F>
void ForEachClipBox(TDC& dc, const TRect& r, F&& fn)
{
    if (r.IsEmpty())
        return;
    const TRegion& clip = dc.Clip();
    int n = 0;
    const pixman_box32_t* b = clip.Boxes(&n);
    for (int i = 0; i < n; ++i) {
        TRect c{std::max(r.Left, b[i].x1), std::max(r.Top, b[i].y1), std::min(r.Right, b[i].x2), std::min(r.Bottom, b[i].y2)};
        if (!c.IsEmpty())
            fn(c);
    }
}

// What a pen, brush or colour paints at a target pixel.
struct TPaint {
    enum TKind { pkNone, pkSolid, pkHatch, pkPattern };
    TKind Kind = pkNone;
    uint32_t Color = 0;     // pixel 0x00RRGGBB
    uint32_t Bk = 0;        // background for hatch gaps
    bool Opaque = false;    // hatch gaps filled with Bk
    int Hatch = 0;
    TSurface* Pattern = nullptr;
    TPoint Org;             // brush origin in target coordinates
    // False where nothing is painted (hatch gap in transparent mode).
    bool At(int x, int y, uint32_t& c) const;
};

TPaint BrushPaint(TDC& dc, const TBrushObj* brush);
TPaint SolidPaint(COLORREF c);

// The raster-2 combination of pen value p with destination value d (bitwise over mask).
inline uint32_t ApplyRop2(int rop2, uint32_t p, uint32_t d, uint32_t mask)
{
    switch (rop2) {
    case R2_COPYPEN: return p & mask;
    case R2_NOP: return d & mask;
    case R2_XORPEN: return (p ^ d) & mask;
    default: {
        unsigned code = unsigned(rop2 - 1) & 15;
        uint32_t r = 0;
        if (code & 8) r |= p & d;
        if (code & 4) r |= p & ~d;
        if (code & 2) r |= ~p & d;
        if (code & 1) r |= ~p & ~d;
        return r & mask;
    }
    }
}

// Writes pixel value c (0x00RRGGBB) at target (x, y) with raster-2 mode rop2 and alpha 0. No clipping.
void PutPixel(TSurface& s, int x, int y, uint32_t c, int rop2);
// Clipped single pixel and span writers.
void PlotPixel(TDC& dc, int x, int y, uint32_t c, int rop2);
void FillSpan(TDC& dc, int y, int x0, int x1, const TPaint& paint, int rop2);
void FillTargetRect(TDC& dc, const TRect& r, const TPaint& paint, int rop2);
// One ring of a 3D frame on logical rectangle r: `top` on the top row and left column, `bottom` on the
// right column and bottom row (each side only when its BF_ flag is in sides).
void Frame3DRing(HDC dc, const TRect& r, COLORREF top, COLORREF bottom, UINT sides);
// Pen drawing of a segment in target coordinates, end excluded. dashPos carries the dash phase.
void DrawPenLine(TDC& dc, TPoint a, TPoint b, const TPenObj& pen, int& dashPos);

// Copies src (source pixel coordinates) to the DC through the stretch mapping, skipping pixels whose
// B, G, R equal `transparent` (0x00RRGGBB). Written pixels get alpha 0.
BOOL TransparentCopy(HDC dst, int x, int y, int w, int h, const TSurface& src, int sx, int sy, int sw, int sh,
                     uint32_t transparent);

// Gives back the DCs that control canvases made for themselves outside painting (unless locked), so what
// was drawn through them counts as changed pixels and reaches the screen; the next use makes a new one.
void FreeControlCanvasDCs();
// A control canvas holding this DC (its window is going) lets go of it without giving it back.
void DropControlCanvasDC(HDC dc);
