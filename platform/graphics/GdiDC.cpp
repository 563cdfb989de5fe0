// Device contexts: the table, memory and owned DCs, origins, clipping, modes and SaveDC/RestoreDC.
#include <algorithm>

#include "GdiInternal.h"

namespace {

// The table is allocated once, on first use, and never freed, so handles still resolve while other
// static objects are being destroyed at exit.
THandleTable<TDC>& DCs()
{
    static auto* t = new THandleTable<TDC>(THandleKind::hkDC);
    return *t;
}

// Lock guards the size and the lazily created shared handle. Width and Height stay at least 1
// because SetScreenSize clamps them.
struct TScreen {
    std::mutex Lock;
    int Width = 1920, Height = 1080;
    HDC Handle = 0;
};

TScreen& Screen()
{
    static auto* s = new TScreen();
    return *s;
}

// What a new DC holds. Stock objects are never deleted, so they are looked up once.
struct TStockSelection {
    std::shared_ptr<TPenObj> Pen = LookupPen(GetStockObject(BLACK_PEN));
    std::shared_ptr<TBrushObj> Brush = LookupBrush(GetStockObject(WHITE_BRUSH));
    std::shared_ptr<TFontObj> Font = StockFont();
    std::shared_ptr<TBitmapObj> Bitmap = LookupBitmap(StockMonoBitmap());
};

const TStockSelection& StockSelection()
{
    static const TStockSelection* s = new TStockSelection();
    return *s;
}

// Selects the stock pen, brush and font but no bitmap, since only a memory DC draws through a
// selected bitmap; CreateCompatibleDC adds that one itself.
void InitState(TDCState& s)
{
    const TStockSelection& stock = StockSelection();
    s.Pen = TSel<TPenObj>(stock.Pen);
    s.Brush = TSel<TBrushObj>(stock.Brush);
    s.Font = TSel<TFontObj>(stock.Font);
}

// The handle exists only once the table has taken the DC, so it is written back into the object
// afterwards. The table and the caller share the same object.
HDC AddDC(std::shared_ptr<TDC> dc)
{
    HDC h = DCs().Add(dc);
    dc->Handle = h;
    return h;
}

} // namespace

std::shared_ptr<TDC> LookupDC(HDC h) { return DCs().Get(h); }

// Can be null, as for a memory DC that still holds the stock bitmap, so callers have to check. A
// memory DC follows its current bitmap, while the other kinds use the surface fixed on the DC.
TSurface* TDC::Target() const
{
    // The shared 1x1 stock bitmap of a fresh memory DC is never drawn on.
    if (Kind == TDCKind::dkMemory)
        return S.Bitmap && !S.Bitmap->Stock ? S.Bitmap->Surface.get() : nullptr;
    return FixedTarget.get();
}

// Returns the area that can be drawn on, in target surface coordinates: the surface bounds, cut by
// the base clip and then by the application clip. The result is cached, so whatever changes the
// target, Origin, BaseClip or S.Clip has to invalidate it. The reference points at the cache
// itself; copy it before altering it.
const TRegion& TDC::Clip()
{
    if (EffectiveValid)
        return Effective;
    TSurface* t = Target();
    // With no surface, or on a screen DC, nothing can be drawn, so the clip is empty and not
    // unlimited.
    if (!t || Kind == TDCKind::dkScreen) {
        Effective.Clear();
    } else {
        Effective.SetRect(TRect{0, 0, t->Width(), t->Height()});
        if (BaseClip) {
            // Both clips are stored relative to the DC's origin, so a copy is shifted onto the
            // surface. With Origin (100, 50), a base clip starting at (0, 0) begins at (100, 50)
            // on the target.
            TRegion base(*BaseClip);
            base.Offset(Origin.X, Origin.Y);
            Effective.Intersect(base);
        }
        if (S.Clip) {
            TRegion app(*S.Clip);
            app.Offset(Origin.X, Origin.Y);
            Effective.Intersect(app);
        }
    }
    EffectiveValid = true;
    return Effective;
}

// The handle argument is ignored: every memory DC starts alike, with the stock bitmap selected and
// therefore no target until another bitmap replaces it.
HDC CreateCompatibleDC(HDC)
{
    auto dc = std::make_shared<TDC>();
    dc->Kind = TDCKind::dkMemory;
    InitState(dc->S);
    dc->S.Bitmap = TSel<TBitmapObj>(StockSelection().Bitmap);
    return AddDC(dc);
}

HDC GetScreenDC()
{
    TScreen& s = Screen();
    // The lock is held through creation so that two first callers can't each make a shared DC.
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Handle) {
        auto dc = std::make_shared<TDC>();
        dc->Kind = TDCKind::dkScreen;
        InitState(dc->S);
        s.Handle = AddDC(dc);
    }
    return s.Handle;
}

void SetScreenSize(int width, int height)
{
    TScreen& s = Screen();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Width = std::max(width, 1);
    s.Height = std::max(height, 1);
}

HDC CreateDC(const char* driver, const char*, const char*, const void*)
{
    // Only the display exists; a DC made this way is a screen DC of its own that DeleteDC frees.
    if (!driver || std::string_view(driver) != "DISPLAY")
        return 0;
    auto dc = std::make_shared<TDC>();
    dc->Kind = TDCKind::dkScreen;
    InitState(dc->S);
    return AddDC(dc);
}

BOOL DeleteDC(HDC h)
{
    auto dc = DCs().Get(h);
    // The shared screen DC is refused because GetScreenDC would go on handing out its cached
    // handle after the removal.
    if (!dc || h == Screen().Handle)
        return FALSE;
    // Owned DCs are refused here and have to go through DeleteOwnedDC.
    if (dc->Kind != TDCKind::dkMemory && dc->Kind != TDCKind::dkScreen)
        return FALSE;
    DCs().Remove(h);
    // Selections are released when the last reference to the DC goes.
    return TRUE;
}

// Makes a DC that draws on a given surface at a given origin. Memory and screen kinds are rejected
// because they have their own creators and are freed by DeleteDC. The base clip is copied, so the
// caller keeps its region; null means the surface bounds are the only limit.
HDC CreateOwnedDC(TSurfacePtr target, TPoint origin, const TRegion* baseClip, TDCKind kind, HANDLE owner)
{
    if (kind == TDCKind::dkMemory || kind == TDCKind::dkScreen)
        return 0;
    auto dc = std::make_shared<TDC>();
    dc->Kind = kind;
    dc->Owner = owner;
    dc->FixedTarget = std::move(target);
    dc->Origin = origin;
    if (baseClip)
        dc->BaseClip = *baseClip;
    InitState(dc->S);
    return AddDC(dc);
}

// Moves an existing owned DC to another surface, origin or base clip while keeping its selections,
// modes and saved states. A null base clip removes the earlier one.
BOOL SetOwnedDCBase(HDC h, TSurfacePtr target, TPoint origin, const TRegion* baseClip)
{
    auto dc = DCs().Get(h);
    if (!dc || dc->Kind == TDCKind::dkMemory || dc->Kind == TDCKind::dkScreen)
        return FALSE;
    dc->FixedTarget = std::move(target);
    dc->Origin = origin;
    if (baseClip)
        dc->BaseClip = *baseClip;
    else
        dc->BaseClip.reset();
    // The cached clip was computed from the old surface and origin.
    dc->Invalidate();
    return TRUE;
}

BOOL DeleteOwnedDC(HDC h)
{
    auto dc = DCs().Get(h);
    if (!dc || dc->Kind == TDCKind::dkMemory || dc->Kind == TDCKind::dkScreen)
        return FALSE;
    DCs().Remove(h);
    return TRUE;
}

// An unknown handle reports dkForeign, so this also tells whether a handle belongs to this table.
TDCKind GetDCKind(HDC h)
{
    auto dc = DCs().Get(h);
    return dc ? dc->Kind : TDCKind::dkForeign;
}

HANDLE GetDCOwner(HDC h)
{
    auto dc = DCs().Get(h);
    return dc ? dc->Owner : 0;
}

// Pushes a copy of the state and returns the new depth, which is the 1-based level RestoreDC
// accepts; 0 means failure. Target, origin and base clip lie outside S and are not saved.
int SaveDC(HDC h)
{
    auto dc = DCs().Get(h);
    if (!dc)
        return 0;
    dc->Saved.push_back(dc->S);
    return int(dc->Saved.size());
}

BOOL RestoreDC(HDC h, int level)
{
    auto dc = DCs().Get(h);
    if (!dc)
        return FALSE;
    int count = int(dc->Saved.size());
    // A positive level is absolute, a negative one counts back from the newest. With 3 saved, -1
    // gives 3 and -3 gives 1; level 0 gives 4 and is rejected below.
    int target = level > 0 ? level : count + level + 1;   // the level to bring back
    if (target < 1 || target > count)
        return FALSE;
    dc->S = dc->Saved[size_t(target - 1)];
    // Drops the restored level together with those above it: restoring level 2 of 3 leaves one
    // saved state.
    dc->Saved.resize(size_t(target - 1));
    // The restored state can bring back a different clip or bitmap, so the cached clip no longer
    // holds.
    dc->Invalidate();
    return TRUE;
}

int GetDeviceCaps(HDC h, int index)
{
    auto dc = DCs().Get(h);
    if (!dc)
        return 0;
    switch (index) {
    case BITSPIXEL:
        // A memory DC reports the depth of its bitmap, or 1 while the monochrome stock bitmap is
        // selected and Target is null.
        if (dc->Kind == TDCKind::dkMemory)
            return dc->Target() ? dc->Target()->BitCount() : 1;
        return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: {
        std::lock_guard<std::mutex> guard(Screen().Lock);
        return Screen().Width;
    }
    case VERTRES: {
        std::lock_guard<std::mutex> guard(Screen().Lock);
        return Screen().Height;
    }
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
    }
}

// ---- origins ----

template <class F>
static BOOL WithDC(HDC h, F&& fn)
{
    auto dc = DCs().Get(h);
    if (!dc)
        return FALSE;
    fn(*dc);
    return TRUE;
}

static void Put(TPoint* p, TPoint v)
{
    if (p)
        *p = v;
}

// The old value is reported before the new one is stored, here and in the setters below. Window
// and viewport origins don't enter into Clip, so changing them needs no invalidation.
BOOL SetWindowOrgEx(HDC h, int x, int y, TPoint* old)
{
    return WithDC(h, [&](TDC& d) { Put(old, d.S.WindowOrg); d.S.WindowOrg = {x, y}; });
}
BOOL GetWindowOrgEx(HDC h, TPoint* p) { return WithDC(h, [&](TDC& d) { Put(p, d.S.WindowOrg); }); }
BOOL OffsetWindowOrgEx(HDC h, int dx, int dy, TPoint* old)
{
    return WithDC(h, [&](TDC& d) { Put(old, d.S.WindowOrg); d.S.WindowOrg.X += dx; d.S.WindowOrg.Y += dy; });
}
BOOL SetViewportOrgEx(HDC h, int x, int y, TPoint* old)
{
    return WithDC(h, [&](TDC& d) { Put(old, d.S.ViewportOrg); d.S.ViewportOrg = {x, y}; });
}
BOOL GetViewportOrgEx(HDC h, TPoint* p) { return WithDC(h, [&](TDC& d) { Put(p, d.S.ViewportOrg); }); }
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, TPoint* old)
{
    return WithDC(h, [&](TDC& d) { Put(old, d.S.ViewportOrg); d.S.ViewportOrg.X += dx; d.S.ViewportOrg.Y += dy; });
}
BOOL SetBrushOrgEx(HDC h, int x, int y, TPoint* old)
{
    return WithDC(h, [&](TDC& d) { Put(old, d.S.BrushOrg); d.S.BrushOrg = {x, y}; });
}
BOOL GetBrushOrgEx(HDC h, TPoint* p) { return WithDC(h, [&](TDC& d) { Put(p, d.S.BrushOrg); }); }

BOOL LPtoDP(HDC h, TPoint* pts, int count)
{
    if (!pts || count < 0)
        return FALSE;
    return WithDC(h, [&](TDC& d) {
        for (int i = 0; i < count; ++i)
            pts[i] = {d.DX(pts[i].X), d.DY(pts[i].Y)};
    });
}

BOOL DPtoLP(HDC h, TPoint* pts, int count)
{
    if (!pts || count < 0)
        return FALSE;
    return WithDC(h, [&](TDC& d) {
        // Undoes the LPtoDP mapping, which has offsets but no scaling. With a window origin of 10
        // and a viewport origin of 3, device x 20 becomes logical 27.
        for (int i = 0; i < count; ++i)
            pts[i] = {pts[i].X + d.S.WindowOrg.X - d.S.ViewportOrg.X, pts[i].Y + d.S.WindowOrg.Y - d.S.ViewportOrg.Y};
    });
}

// ---- clipping ----

// The clip a drawing would see, in device coordinates (application clip within the base clip).
static TRegion DeviceClip(TDC& d)
{
    TRegion r(d.Clip());
    r.Offset(-d.Origin.X, -d.Origin.Y);
    return r;
}

// Classifies the effective clip, so callers get NULLREGION when their region is fine but lies
// outside the surface or base clip.
static int ClipType(TDC& d)
{
    return d.Clip().Type();
}

int SelectClipRgn(HDC h, HRGN rgn)
{
    return ExtSelectClipRgn(h, rgn, RGN_COPY);
}

// Combines a region, in device coordinates, with the application clip. A null region is accepted
// only with RGN_COPY, where it removes that clip and leaves just the surface and base limits.
int ExtSelectClipRgn(HDC h, HRGN rgn, int mode)
{
    auto d = DCs().Get(h);
    if (!d)
        return ERROR;
    if (!rgn) {
        if (mode != RGN_COPY)
            return ERROR;
        d->S.Clip.reset();
        d->Invalidate();
        return ClipType(*d);
    }
    auto r = LookupRegion(rgn);
    if (!r || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    if (mode == RGN_COPY || !d->S.Clip) {
        // Without an application clip the combination starts from everything the DC can draw on.
        if (mode == RGN_COPY) {
            // Stores a copy, so later changes to the region behind the handle don't reach the DC.
            d->S.Clip = r->Rgn;
        } else {
            TRegion current = DeviceClip(*d);
            TRegion out;
            out.Combine(current, &r->Rgn, mode);
            d->S.Clip = out;
        }
    } else {
        // The result is built in a separate region because the current clip is one of the inputs.
        TRegion out;
        out.Combine(*d->S.Clip, &r->Rgn, mode);
        d->S.Clip = out;
    }
    d->Invalidate();
    return ClipType(*d);
}

// Narrows the clip region (the whole device when there is none yet) by a logical rectangle: kept inside it
// or cut out of it.
static int ClipByRect(HDC h, int l, int t, int r, int b, bool exclude)
{
    auto d = DCs().Get(h);
    if (!d)
        return ERROR;
    TRegion rect(TRect{d->DX(l), d->DY(t), d->DX(r), d->DY(b)});
    // Without an application clip there is nothing to cut, so the current effective clip becomes
    // the starting one. From then on it is stored and moves with OffsetClipRgn.
    if (!d->S.Clip)
        d->S.Clip = DeviceClip(*d);
    if (exclude)
        d->S.Clip->Subtract(rect);
    else
        d->S.Clip->Intersect(rect);
    d->Invalidate();
    return ClipType(*d);
}

int IntersectClipRect(HDC h, int l, int t, int r, int b) { return ClipByRect(h, l, t, r, b, false); }

int ExcludeClipRect(HDC h, int l, int t, int r, int b) { return ClipByRect(h, l, t, r, b, true); }

int OffsetClipRgn(HDC h, int dx, int dy)
{
    auto d = DCs().Get(h);
    if (!d)
        return ERROR;
    // Without an application clip there is nothing to move, but the type is still reported. The
    // base clip never shifts.
    if (d->S.Clip) {
        d->S.Clip->Offset(dx, dy);
        d->Invalidate();
    }
    return ClipType(*d);
}

int GetClipBox(HDC h, TRect* r)
{
    auto d = DCs().Get(h);
    if (!d || !r)
        return ERROR;
    TRect box = d->Clip().Box();
    if (box.IsEmpty()) {
        *r = TRect{};
        return NULLREGION;
    }
    // target -> logical
    int ox = -d->Origin.X + d->S.WindowOrg.X - d->S.ViewportOrg.X;
    // Reverses both steps from logical to target. With Origin.Y 100, WindowOrg.Y 10 and
    // ViewportOrg.Y 0, oy is -90, so a box top of 100 on the target becomes logical 10.
    int oy = -d->Origin.Y + d->S.WindowOrg.Y - d->S.ViewportOrg.Y;
    *r = TRect{box.Left + ox, box.Top + oy, box.Right + ox, box.Bottom + oy};
    return ClipType(*d);
}

// Returns 1 after copying the application clip in device coordinates, 0 when none is set, leaving
// the caller's region untouched, and -1 for a bad handle.
int GetClipRgn(HDC h, HRGN rgn)
{
    auto d = DCs().Get(h);
    auto r = LookupRegion(rgn);
    if (!d || !r)
        return -1;
    if (!d->S.Clip)
        return 0;
    r->Rgn = *d->S.Clip;
    return 1;
}

BOOL PtVisible(HDC h, int x, int y)
{
    auto d = DCs().Get(h);
    return d && d->Clip().Contains(d->TX(x), d->TY(y));
}

BOOL RectVisible(HDC h, const TRect* r)
{
    auto d = DCs().Get(h);
    if (!d || !r)
        return FALSE;
    return d->Clip().ContainsRect(TRect{d->TX(r->Left), d->TY(r->Top), d->TX(r->Right), d->TY(r->Bottom)}) != 0;
}

// ---- colours and modes ----

template <class T, class G>
static T Swap(HDC h, T fail, G&& field, T value)
{
    auto d = DCs().Get(h);
    if (!d)
        return fail;
    T& f = field(*d);
    T old = f;
    f = value;
    return old;
}

// Masking to 24 bits keeps a stored colour from ever equalling CLR_INVALID, so that result can
// only mean failure.
COLORREF SetTextColor(HDC h, COLORREF c) { return Swap<COLORREF>(h, CLR_INVALID, [](TDC& d) -> COLORREF& { return d.S.TextColor; }, c & 0xFFFFFF); }
COLORREF GetTextColor(HDC h) { auto d = DCs().Get(h); return d ? d->S.TextColor : CLR_INVALID; }
COLORREF SetBkColor(HDC h, COLORREF c) { return Swap<COLORREF>(h, CLR_INVALID, [](TDC& d) -> COLORREF& { return d.S.BkColor; }, c & 0xFFFFFF); }
COLORREF GetBkColor(HDC h) { auto d = DCs().Get(h); return d ? d->S.BkColor : CLR_INVALID; }

int SetBkMode(HDC h, int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return Swap<int>(h, 0, [](TDC& d) -> int& { return d.S.BkMode; }, mode);
}
int GetBkMode(HDC h) { auto d = DCs().Get(h); return d ? d->S.BkMode : 0; }

int SetROP2(HDC h, int mode)
{
    // An invalid mode leaves the current one in place and returns 0, the same answer as for an
    // unknown handle.
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return Swap<int>(h, 0, [](TDC& d) -> int& { return d.S.Rop2; }, mode);
}
int GetROP2(HDC h) { auto d = DCs().Get(h); return d ? d->S.Rop2 : 0; }

int SetStretchBltMode(HDC h, int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return Swap<int>(h, 0, [](TDC& d) -> int& { return d.S.StretchMode; }, mode);
}
int GetStretchBltMode(HDC h) { auto d = DCs().Get(h); return d ? d->S.StretchMode : 0; }

UINT SetTextAlign(HDC h, UINT align) { return Swap<UINT>(h, UINT(-1), [](TDC& d) -> UINT& { return d.S.TextAlign; }, align); }
UINT GetTextAlign(HDC h) { auto d = DCs().Get(h); return d ? d->S.TextAlign : UINT(-1); }

BOOL MoveToEx(HDC h, int x, int y, TPoint* old)
{
    return WithDC(h, [&](TDC& d) { Put(old, d.S.CurPos); d.S.CurPos = {x, y}; });
}
BOOL GetCurrentPositionEx(HDC h, TPoint* p) { return WithDC(h, [&](TDC& d) { Put(p, d.S.CurPos); }); }
