// Invalidation and painting: one back buffer per top-level, children as clipped rectangles of it, update
// regions, the paint step, window and client device contexts, window regions and presentation.
#include "WinInternal.h"

#include <algorithm>
#include <cstring>

#include "CoreGlue.h"
#include "GdiInternal.h"
#include "TextEngine.h"

namespace {

// A window's rectangle (whole or client) in its top-level's window coordinates.
TRect RectInTop(const TWindow& w, bool client)
{
    HWND top = TopLevelOf(w.Handle);
    TWindowPtr t = FindWindowObj(top);
    TPoint to = t ? WindowOriginOnScreen(*t) : TPoint{0, 0};
    TPoint o = client ? ClientOriginOnScreen(w) : WindowOriginOnScreen(w);
    int width = client ? w.ClientWidth() : w.Bounds.Width();
    int height = client ? w.ClientHeight() : w.Bounds.Height();
    return Bounds(o.X - to.X, o.Y - to.Y, width, height);
}

// The window's own shape-clipped outer area in top coordinates.
TRegion OuterArea(const TWindow& w)
{
    TRect r = RectInTop(w, false);
    TRegion rgn(r);
    if (w.Extra().Shape) {
        TRegion shape = *w.Extra().Shape;
        shape.Offset(r.Left, r.Top);
        rgn.Intersect(shape);
    }
    return rgn;
}

struct TOwnedDC {
    HDC Dc = 0;
    HWND Window = 0;
    bool Client = false;
    bool ClipChildren = true;
    std::optional<TRegion> Extra;   // client coordinates (the update region of BeginPaint)
    TRegion Area;                   // top coordinates: what the DC may have changed
};

std::vector<TOwnedDC>& OwnedDCs()
{
    static std::vector<TOwnedDC>* list = new std::vector<TOwnedDC>();
    return *list;
}

// The origin and base clip of a window DC as the window stands now.
void DCBase(const TWindow& w, bool client, const TRegion* extraClip, TPoint& origin, TRegion& device, TRegion& area,
            bool clipChildren = true)
{
    TRect r = RectInTop(w, client);
    area = VisibleRegion(w, client, clipChildren);
    if (extraClip) {
        TRegion e = *extraClip;
        e.Offset(r.Left, r.Top);
        area.Intersect(e);
    }
    device = area;
    device.Offset(-r.Left, -r.Top);
    origin = TPoint{r.Left, r.Top};
}

HDC MakeWindowDC(const TWindowPtr& w, bool client, const TRegion* extraClip, TDCKind kind, bool clipChildren = true)
{
    HWND top = TopLevelOf(w->Handle);
    TWindowPtr t = FindWindowObj(top);
    if (!t)
        return 0;
    if (!t->Extra().BackBuffer)
        ResizeBackBuffer(*t, true);
    TPoint origin;
    TRegion device, area;
    DCBase(*w, client, extraClip, origin, device, area, clipChildren);
    HDC dc = CreateOwnedDC(t->Extra().BackBuffer, origin, &device, kind, w->Handle);
    if (dc) {
        TOwnedDC owned;
        owned.Dc = dc;
        owned.Window = w->Handle;
        owned.Client = client;
        owned.ClipChildren = clipChildren;
        if (extraClip)
            owned.Extra = *extraClip;
        owned.Area = area;
        OwnedDCs().push_back(std::move(owned));
    }
    return dc;
}

void FreeOwnedDC(HDC dc)
{
    auto& list = OwnedDCs();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->Dc == dc) {
            HWND top = TopLevelOf(it->Window);
            if (TWindowPtr t = FindWindowObj(top))
                t->ExtraForWrite().Dirty.Union(it->Area);
            list.erase(it);
            break;
        }
    DeleteOwnedDC(dc);
}

bool NeedsPaint(const TWindow& w)
{
    return !w.RedrawOff && (w.FramePending || !w.Update.IsEmpty() || w.InternalPaint);
}

// The first window (top-levels in z-order, parents first) that needs painting and was not yet served in
// this pass when oncePerPass is set.
TWindowPtr FindPaintable(const TWindowPtr& w, bool oncePerPass)
{
    if (!(w->Style & WS_VISIBLE) || (w->Style & WS_MINIMIZE))
        return nullptr;
    if (NeedsPaint(*w) && !(oncePerPass && w->PaintPass == WinState().PassSerial))
        return w;
    for (HWND c : w->Children)
        if (TWindowPtr cw = FindWindowObj(c))
            if (TWindowPtr found = FindPaintable(cw, oncePerPass))
                return found;
    return nullptr;
}

void ApplyRedraw(const TWindowPtr& w, const TRegion* area, UINT flags)
{
    TRegion client(Rect(0, 0, w->ClientWidth(), w->ClientHeight()));
    TRegion a = area ? *area : client;
    a.Intersect(client);
    if (flags & RDW_INVALIDATE) {
        if (!a.IsEmpty())
            w->Update.Union(a);
        if ((flags & RDW_ERASE) && !a.IsEmpty())
            w->Erase = true;
        if (flags & RDW_FRAME)
            w->FramePending = true;
        if (flags & RDW_INTERNALPAINT)
            w->InternalPaint = true;
    }
    if (flags & RDW_VALIDATE) {
        w->Update.Subtract(a);
        if (flags & RDW_NOERASE)
            w->Erase = false;
        if (flags & RDW_NOFRAME)
            w->FramePending = false;
        if (flags & RDW_NOINTERNALPAINT)
            w->InternalPaint = false;
        if (w->Update.IsEmpty())
            w->Erase = false;
    }
    if ((flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN)) {
        for (HWND c : w->Children) {
            TWindowPtr cw = FindWindowObj(c);
            if (!cw)
                continue;
            TRegion ca = area ? *area : client;
            // Into the child's client coordinates.
            ca.Offset(-(cw->Client.Left), -(cw->Client.Top));
            TRegion outer(Rect(cw->Bounds.Left - cw->Client.Left, cw->Bounds.Top - cw->Client.Top,
                               cw->Bounds.Right - cw->Client.Left, cw->Bounds.Bottom - cw->Client.Top));
            TRegion hit = ca;
            hit.Intersect(outer);
            if (hit.IsEmpty())
                continue;
            UINT childFlags = flags;
            if (!area)
                ApplyRedraw(cw, nullptr, childFlags);
            else
                ApplyRedraw(cw, &ca, childFlags);
        }
    }
}

void PaintTree(const TWindowPtr& w)
{
    if (!(w->Style & WS_VISIBLE))
        return;
    PaintWindowNow(w);
    for (HWND c : std::vector<HWND>(w->Children))
        if (TWindowPtr cw = FindWindowObj(c))
            PaintTree(cw);
}

// Invalidates, with erase, the part of `screenArea` inside w and its descendants (except `except`).
void InvalidateScreenArea(const TWindowPtr& w, const TRegion& screenArea, HWND except)
{
    if (!w || w->Handle == except || !(w->Style & WS_VISIBLE))
        return;
    TPoint wo = WindowOriginOnScreen(*w);
    TRegion outer(Bounds(wo.X, wo.Y, w->Bounds.Width(), w->Bounds.Height()));
    outer.Intersect(screenArea);
    if (outer.IsEmpty())
        return;
    TPoint co = ClientOriginOnScreen(*w);
    TRegion client(Bounds(co.X, co.Y, w->ClientWidth(), w->ClientHeight()));
    TRegion frame = outer;
    frame.Subtract(client);
    if (!frame.IsEmpty())
        w->FramePending = true;
    TRegion inClient = outer;
    inClient.Intersect(client);
    if (!inClient.IsEmpty()) {
        inClient.Offset(-co.X, -co.Y);
        w->Update.Union(inClient);
        w->Erase = true;
    }
    for (HWND c : w->Children)
        InvalidateScreenArea(FindWindowObj(c), screenArea, except);
}

}   // namespace

TRegion VisibleRegion(const TWindow& w, bool clientOnly, bool excludeChildren)
{
    if (!IsWindowVisible(w.Handle))
        return TRegion();
    TRegion rgn(RectInTop(w, clientOnly));
    rgn.Intersect(OuterArea(w));
    // Up the tree: the ancestors' client areas and shapes, and the siblings above each level.
    const TWindow* cur = &w;
    TWindowPtr hold;
    while (cur->IsChild()) {
        TWindowPtr parent = FindWindowObj(cur->Parent);
        if (!parent)
            return TRegion();
        for (HWND sib : parent->Children) {
            if (sib == cur->Handle)
                break;
            TWindowPtr sw = FindWindowObj(sib);
            if (sw && (sw->Style & WS_VISIBLE))
                rgn.Subtract(OuterArea(*sw));
        }
        rgn.IntersectRect(RectInTop(*parent, true));
        rgn.Intersect(OuterArea(*parent));
        hold = parent;
        cur = hold.get();
    }
    if (excludeChildren)
        for (HWND c : w.Children) {
            TWindowPtr cw = FindWindowObj(c);
            if (cw && (cw->Style & WS_VISIBLE))
                rgn.Subtract(OuterArea(*cw));
        }
    return rgn;
}

namespace {

// True when a DC handed out over the top-level T's buffer is still held.
bool HasOwnedDCs(HWND t)
{
    for (auto& owned : OwnedDCs())
        if (TopLevelOf(owned.Window) == t)
            return true;
    return false;
}

}  // namespace

void ResizeBackBuffer(TWindow& w, bool force)
{
    const int width = w.Bounds.Width(), height = w.Bounds.Height();
    TWindowExtra& x = w.ExtraForWrite();
    if (x.BackBuffer && x.BackBuffer->Width() == width && x.BackBuffer->Height() == height)
        return;
    // A hidden window keeps nothing and gets its buffer when it is shown or first drawn on: it is painted
    // whole then, and a window resized again and again while it is built allocates nothing meanwhile. A DC
    // still held over the buffer keeps it made at once, so that the DC always has pixels to draw on.
    if (!force && !(w.Style & WS_VISIBLE) && !HasOwnedDCs(w.Handle)) {
        x.BackBuffer.reset();
        x.Dirty.SetRect(Rect(0, 0, width, height));
        return;
    }
    // The old pixels where both sizes overlap, zeros elsewhere. A buffer that keeps old pixels is written
    // once, byte by byte; a fresh one comes zeroed (memory the system zeroes costs nothing until touched).
    const int cw = x.BackBuffer ? std::min(width, x.BackBuffer->Width()) : 0;
    const int ch = x.BackBuffer ? std::min(height, x.BackBuffer->Height()) : 0;
    const bool keep = cw > 0 && ch > 0 && (w.Style & WS_VISIBLE);
    TSurfacePtr nb;
    if (width > 0 && height > 0)
        nb = WinState().Backend ? WinState().Backend->AllocateBackBuffer(w.Handle, width, height, !keep)
                                : TSurface::Create(width, height, 32, true, !keep);
    if (nb && keep) {
        for (int y = 0; y < height; ++y) {
            const size_t kept = y < ch ? size_t(cw) * 4 : 0;
            if (kept)
                std::memcpy(nb->ScanLine(y), x.BackBuffer->ScanLine(y), kept);
            std::memset(nb->ScanLine(y) + kept, 0, nb->Stride() - kept);
        }
    }
    x.BackBuffer = nb;
    x.Dirty.SetRect(Rect(0, 0, width, height));
    // DCs given out over the old buffer now draw into the new one.
    for (auto& owned : OwnedDCs()) {
        if (TopLevelOf(owned.Window) != w.Handle)
            continue;
        TWindowPtr ow = FindWindowObj(owned.Window);
        if (!ow)
            continue;
        TPoint origin;
        TRegion device;
        DCBase(*ow, owned.Client, owned.Extra ? &*owned.Extra : nullptr, origin, device, owned.Area,
               owned.ClipChildren);
        SetOwnedDCBase(owned.Dc, nb, origin, &device);
    }
}

TSurfacePtr IDisplayBackend::AllocateBackBuffer(HWND, int width, int height, bool zeroed)
{
    return TSurface::Create(width, height, 32, true, zeroed);
}

TSurfacePtr GetWindowSurface(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || w->IsChild())
        return nullptr;
    if (!w->Extra().BackBuffer)
        ResizeBackBuffer(*w, true);
    return w->Extra().BackBuffer;
}

void ReleaseWindowDCs(TWindow& w)
{
    if (w.FExtra) {
        std::vector<HDC> dcs = std::move(w.FExtra->DCs);
        w.FExtra->DCs.clear();
        for (HDC dc : dcs) {
            // A control canvas holding one makes a new one from the control's next window.
            DropControlCanvasDC(dc);
            FreeOwnedDC(dc);
        }
    }
    if (w.PaintDC) {
        FreeOwnedDC(w.PaintDC);
        w.PaintDC = 0;
    }
}

void InvalidateWindowArea(HWND h, const TRegion& area, bool erase, bool frame)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return;
    ApplyRedraw(w, &area, RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | (frame ? RDW_FRAME : 0));
}

void InvalidateUncovered(HWND parent, const TRect& oldScreen, HWND except)
{
    InvalidateUncovered(parent, TRegion(oldScreen), except);
}

void InvalidateUncovered(HWND parent, const TRegion& area, HWND except)
{
    if (parent) {
        InvalidateScreenArea(FindWindowObj(parent), area, except);
        return;
    }
    for (HWND t : WinState().TopLevels)
        if (t != except)
            InvalidateScreenArea(FindWindowObj(t), area, except);
}

void InvalidateFrame(HWND h)
{
    if (TWindowPtr w = FindWindowObj(h))
        w->FramePending = true;
}

BOOL InvalidateRect(HWND h, const TRect* r, BOOL erase)
{
    if (!h) {
        for (HWND t : WinState().TopLevels)
            RedrawWindow(t, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return TRUE;
    }
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    if (r) {
        TRegion a(*r);
        ApplyRedraw(w, &a, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    } else
        ApplyRedraw(w, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    return TRUE;
}

BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    if (!rgn)
        return InvalidateRect(h, nullptr, erase);
    auto obj = GetRegionObject(rgn);
    if (!obj)
        return FALSE;
    TRegion a = *obj;
    ApplyRedraw(w, &a, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    return TRUE;
}

BOOL ValidateRect(HWND h, const TRect* r)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    if (r) {
        TRegion a(*r);
        ApplyRedraw(w, &a, RDW_VALIDATE);
    } else
        ApplyRedraw(w, nullptr, RDW_VALIDATE | RDW_NOINTERNALPAINT);
    return TRUE;
}

BOOL ValidateRgn(HWND h, HRGN rgn)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    if (!rgn)
        return ValidateRect(h, nullptr);
    auto obj = GetRegionObject(rgn);
    if (!obj)
        return FALSE;
    TRegion a = *obj;
    ApplyRedraw(w, &a, RDW_VALIDATE);
    return TRUE;
}

BOOL GetUpdateRect(HWND h, TRect* r, BOOL erase)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    if (r)
        *r = w->Update.IsEmpty() ? TRect{} : w->Update.Box();
    if (erase && w->Erase && !w->Update.IsEmpty()) {
        TWindowDC dc(h);
        w->Erase = false;
        SendMessage(h, WM_ERASEBKGND, WPARAM(HDC(dc)), 0);
    }
    return w->Update.IsEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND h, HRGN rgn, BOOL)
{
    TWindowPtr w = FindWindowObj(h);
    auto obj = GetRegionObject(rgn);
    if (!w || !obj)
        return ERROR;
    *obj = w->Update;
    return obj->Type();
}

namespace {

// Walks the ancestors of the child W upwards, with W's rectangle clipped level by level: true as soon as
// the rectangle lies outside a parent's client area, or Visit(parent, child, rectangle) is true for a
// level (the child's handle and rectangle in that parent's client coordinates, before its clipping).
template <class F>
bool AnyLevel(const TWindow& w, F&& Visit)
{
    TRect r = w.Bounds;
    HWND h = w.Handle, parentHandle = w.Parent;
    for (bool child = w.IsChild(); child;) {
        TWindowPtr parent = FindWindowObj(parentHandle);
        if (!parent)
            return false;
        TRect shown;
        if (!IntersectRect(shown, r, Rect(0, 0, parent->ClientWidth(), parent->ClientHeight())) ||
            Visit(*parent, h, r))
            return true;
        r = Bounds(shown.Left + parent->Client.Left, shown.Top + parent->Client.Top, shown.Width(), shown.Height());
        h = parent->Handle;
        parentHandle = parent->Parent;
        child = parent->IsChild();
    }
    return false;
}

// True when nothing of the child W can show: its rectangle lies outside an ancestor's client area, or
// wholly under one visible unshaped sibling above it (at any level). Rectangles only, so that the test
// costs next to nothing: a window hidden in some other way (under several siblings, by a shape) is
// painted into its empty clip as any other. The ancestors' client areas are tried first, one look-up a
// level, and the siblings only when the window lies inside them all: a control placed out of sight (as a
// hidden log that takes a line at a time) is answered without walking the siblings of every level.
bool ShowsNothing(const TWindow& w)
{
    if (AnyLevel(w, [](const TWindow&, HWND, const TRect&) { return false; }))
        return true;
    return AnyLevel(w, [](const TWindow& parent, HWND child, const TRect& r) {
        for (HWND sib : parent.Children) {
            if (sib == child)
                return false;
            TWindowPtr sw = FindWindowObj(sib);
            if (sw && (sw->Style & WS_VISIBLE) && !sw->Extra().Shape && sw->Bounds.Left <= r.Left &&
                sw->Bounds.Top <= r.Top && sw->Bounds.Right >= r.Right && sw->Bounds.Bottom >= r.Bottom)
                return true;
        }
        return false;
    });
}

}  // namespace

BOOL WindowOutOfSight(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    return w && w->IsChild() && ShowsNothing(*w) ? TRUE : FALSE;
}

BOOL WindowShowsNothing(HWND h) { return !IsWindowVisible(h) || WindowOutOfSight(h) ? TRUE : FALSE; }

void PaintWindowNow(const TWindowPtr& w)
{
    HWND h = w->Handle;
    if (!IsWindowVisible(h) || w->RedrawOff)
        return;
    w->PaintPass = WinState().PassSerial;
    // A child of which nothing shows would draw into an empty clip: its update is dropped unpainted.
    // Whatever uncovers it later invalidates what comes into view. A paint asked for as such still comes.
    if (w->IsChild() && !w->InternalPaint && ShowsNothing(*w)) {
        w->FramePending = false;
        w->Update.Clear();
        w->Erase = false;
        return;
    }
    if (w->FramePending) {
        w->FramePending = false;
        SendMessage(h, WM_NCPAINT, 1, 0);
        if (!IsWindow(h))
            return;
    }
    if (!w->Update.IsEmpty() || w->InternalPaint) {
        w->BeganPaint = false;
        SendMessage(h, WM_PAINT, 0, 0);
        if (!IsWindow(h))
            return;
        // A procedure that neither painted nor called the default must not make the loop spin.
        if (!w->BeganPaint) {
            w->Update.Clear();
            w->InternalPaint = false;
            w->Erase = false;
        }
    }
}

bool TakePaintWork(bool oncePerPass)
{
    for (HWND t : std::vector<HWND>(WinState().TopLevels)) {
        TWindowPtr w = FindWindowObj(t);
        if (!w)
            continue;
        if (TWindowPtr p = FindPaintable(w, oncePerPass)) {
            PaintWindowNow(p);
            return true;
        }
    }
    return false;
}

void PaintAllWindows()
{
    TWinState& s = WinState();
    ++s.PassSerial;
    while (TakePaintWork(true)) {
    }
    PresentAll();
}

void PresentAll()
{
    TWinState& s = WinState();
    if (!s.Backend)
        return;
    // What controls drew through their canvases outside painting becomes changed pixels here.
    FreeControlCanvasDCs();
    for (HWND t : s.TopLevels) {
        TWindowPtr w = FindWindowObj(t);
        if (!w || !w->Extra().BackBuffer || w->Extra().Dirty.IsEmpty() || !(w->Style & WS_VISIBLE))
            continue;
        TWindowExtra& x = w->ExtraForWrite();
        // The caret lives on the presented pixels only: in just before, out just after.
        XorCaretInto(t, *x.BackBuffer);
        s.Backend->Present(t, *x.BackBuffer, x.Dirty);
        XorCaretInto(t, *x.BackBuffer);
        x.Dirty.Clear();
    }
}

BOOL IsFramePaintPending(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    return w && w->FramePending && !w->RedrawOff && IsWindowVisible(h);
}

BOOL UpdateWindow(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    if (!w->Update.IsEmpty() || w->FramePending)
        PaintWindowNow(w);
    return TRUE;
}

BOOL RedrawWindow(HWND h, const TRect* r, HRGN rgn, UINT flags)
{
    if (!h) {
        for (HWND t : std::vector<HWND>(WinState().TopLevels))
            RedrawWindow(t, r, rgn, flags | RDW_ALLCHILDREN);
        return TRUE;
    }
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    if (rgn) {
        auto obj = GetRegionObject(rgn);
        if (!obj)
            return FALSE;
        TRegion a = *obj;
        ApplyRedraw(w, &a, flags);
    } else if (r) {
        TRegion a(*r);
        ApplyRedraw(w, &a, flags);
    } else
        ApplyRedraw(w, nullptr, flags);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if ((flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN))
            PaintTree(w);
        else
            PaintWindowNow(w);
    }
    return TRUE;
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !ps)
        return 0;
    TRegion update = w->Update;
    update.IntersectRect(Rect(0, 0, w->ClientWidth(), w->ClientHeight()));
    const bool erase = w->Erase;
    w->BeganPaint = true;
    w->Update.Clear();
    w->Erase = false;
    w->InternalPaint = false;
    if (w->PaintDC) {
        FreeOwnedDC(w->PaintDC);
        w->PaintDC = 0;
    }
    HDC dc = MakeWindowDC(w, true, &update, TDCKind::dkPaint);
    w->PaintDC = dc;
    ps->hdc = dc;
    ps->rcPaint = update.IsEmpty() ? TRect{} : update.Box();
    ps->fErase = FALSE;
    if (erase && dc) {
        LRESULT r = SendMessage(h, WM_ERASEBKGND, WPARAM(dc), 0);
        ps->fErase = r == 0 ? TRUE : FALSE;
    }
    return dc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT* ps)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !ps || !ps->hdc || ps->hdc != w->PaintDC)
        return FALSE;
    FreeOwnedDC(w->PaintDC);
    w->PaintDC = 0;
    return TRUE;
}

HDC GetDC(HWND h)
{
    if (!h)
        return GetScreenDC();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    HDC dc = MakeWindowDC(w, true, nullptr, TDCKind::dkClient);
    if (dc)
        w->ExtraForWrite().DCs.push_back(dc);
    return dc;
}

HDC GetDCEx(HWND h, HRGN clip, DWORD flags)
{
    if (!h)
        return GetScreenDC();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    std::optional<TRegion> extra;
    if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        auto obj = GetRegionObject(clip);
        if (!obj)
            return 0;
        extra = *obj;
        if (flags & DCX_EXCLUDERGN) {
            TRegion all(Rect(-(1 << 30), -(1 << 30), 1 << 30, 1 << 30));
            all.Subtract(*obj);
            extra = all;
        }
    }
    const bool window = (flags & DCX_WINDOW) != 0;
    HDC dc = MakeWindowDC(w, !window, extra ? &*extra : nullptr, window ? TDCKind::dkWindow : TDCKind::dkClient,
                          (flags & DCX_CLIPCHILDREN) != 0);
    if (dc)
        w->ExtraForWrite().DCs.push_back(dc);
    return dc;
}

HDC GetWindowDC(HWND h)
{
    if (!h)
        return GetScreenDC();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    HDC dc = MakeWindowDC(w, false, nullptr, TDCKind::dkWindow);
    if (dc)
        w->ExtraForWrite().DCs.push_back(dc);
    return dc;
}

int ReleaseDC(HWND h, HDC dc)
{
    if (!h && dc == GetScreenDC())
        return 1;
    TWindowPtr w = FindWindowObj(h);
    if (!w || !dc)
        return 0;
    if (!w->FExtra)
        return 0;
    auto& dcs = w->FExtra->DCs;
    auto it = std::find(dcs.begin(), dcs.end(), dc);
    if (it == dcs.end())
        return 0;
    dcs.erase(it);
    FreeOwnedDC(dc);
    return 1;
}

// ---- window regions and layered windows ----

int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    if (w->FExtra)
        w->FExtra->ShapeDue = nullptr;
    std::optional<TRegion> shape;
    if (rgn) {
        auto obj = GetRegionObject(rgn);
        if (!obj)
            return 0;
        shape = *obj;   // the window keeps a copy; the caller keeps its handle
    }
    TRect oldScreen;
    GetWindowRect(h, &oldScreen);
    // What the window covered: its shape within its rectangle.
    const TRect all = Rect(0, 0, oldScreen.Width(), oldScreen.Height());
    auto cover = [&all](const std::optional<TRegion>& Shape) {
        TRegion r(all);
        if (Shape)
            r.Intersect(*Shape);
        return r;
    };
    TRegion uncovered = cover(w->Extra().Shape);
    w->ExtraForWrite().Shape = shape;
    if (!w->IsChild() && w->NativeCreated)
        s.Backend->SetNativeShape(h, w->Extra().Shape ? &*w->Extra().Shape : nullptr);
    if (!w->IsChild() && w->Extra().BackBuffer)
        w->ExtraForWrite().Dirty.SetRect(
            Rect(0, 0, w->Extra().BackBuffer->Width(), w->Extra().BackBuffer->Height()));
    if (redraw && IsWindowVisible(h)) {
        RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        // Below the window only what it no longer covers shows anew: nothing when the shape is the same.
        uncovered.Subtract(cover(shape));
        if (!uncovered.IsEmpty()) {
            uncovered.Offset(oldScreen.Left, oldScreen.Top);
            InvalidateUncovered(w->IsChild() ? w->Parent : 0, uncovered, h);
        }
    }
    CheckPointerTarget();
    return 1;
}

BOOL DeferWindowRgn(HWND h, std::function<void()> make)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !make)
        return FALSE;
    w->ExtraForWrite().ShapeDue = std::move(make);
    if (w->Style & WS_VISIBLE)
        MakeDueShape(*w);
    return TRUE;
}

void MakeDueShape(TWindow& w)
{
    if (!w.FExtra || !w.FExtra->ShapeDue)
        return;
    // Taken out first: the request sets the region through SetWindowRgn, which would drop it.
    std::function<void()> make = std::move(w.FExtra->ShapeDue);
    w.FExtra->ShapeDue = nullptr;
    make();
}

int GetWindowRgn(HWND h, HRGN dst)
{
    TWindowPtr w = FindWindowObj(h);
    if (w)
        MakeDueShape(*w);
    auto obj = GetRegionObject(dst);
    if (!w || !obj || !w->Extra().Shape)
        return ERROR;
    *obj = *w->Extra().Shape;
    return obj->Type();
}

bool IsLayeredWindowsAvailable()
{
    TWinState& s = WinState();
    return s.Backend && s.Backend->LayeredWindowsAvailable();
}

BOOL SetLayeredWindowAttributes(HWND h, COLORREF, BYTE alpha, DWORD flags)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !(w->ExStyle & WS_EX_LAYERED) || !IsLayeredWindowsAvailable())
        return FALSE;
    // A colour key would need a shape per colour: not offered.
    if (flags & LWA_COLORKEY)
        return FALSE;
    if (!(flags & LWA_ALPHA))
        return TRUE;
    w->ExtraForWrite().LayeredAlpha = alpha;
    if (!w->IsChild())
        WinState().Backend->SetNativeOpacity(h, alpha);
    return TRUE;
}

BOOL UpdateLayeredWindow(HWND h, HDC, const TPoint* pos, const TSize* size, HDC src, const TPoint* srcPos,
                         COLORREF, const BLENDFUNCTION* blend, DWORD flags)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || w->IsChild() || !(w->ExStyle & WS_EX_LAYERED) || !IsLayeredWindowsAvailable())
        return FALSE;
    if (flags & ULW_COLORKEY)
        return FALSE;
    if (pos || size) {
        UINT swp = SWP_NOZORDER | SWP_NOACTIVATE | (pos ? 0 : SWP_NOMOVE) | (size ? 0 : SWP_NOSIZE);
        SetWindowPos(h, 0, pos ? pos->X : 0, pos ? pos->Y : 0, size ? size->cx : 0, size ? size->cy : 0, swp);
    }
    if (!src)
        return TRUE;
    std::shared_ptr<TDC> dc = LookupDC(src);
    TSurface* from = dc ? dc->Target() : nullptr;
    if (!from || from->BitCount() != 32)
        return FALSE;
    TRect r;
    GetWindowRect(h, &r);
    const int width = r.Width(), height = r.Height();
    if (width <= 0 || height <= 0)
        return TRUE;
    // The source's premultiplied pixels from srcPos, scaled by the constant alpha; outside it, nothing.
    TSurfacePtr image = TSurface::Create(width, height, 32, true);
    const int sx = srcPos ? srcPos->X : 0, sy = srcPos ? srcPos->Y : 0;
    const unsigned k = blend ? blend->SourceConstantAlpha : 255;
    for (int y = 0; y < height; ++y) {
        uint8_t* d = image->ScanLine(y);
        std::memset(d, 0, size_t(width) * 4);
        const int fy = sy + y;
        if (fy < 0 || fy >= from->Height())
            continue;
        const uint8_t* line = from->ScanLine(fy);
        for (int x = 0; x < width; ++x) {
            const int fx = sx + x;
            if (fx < 0 || fx >= from->Width())
                continue;
            const uint8_t* p = line + fx * 4;
            for (int c = 0; c < 4; ++c)
                d[x * 4 + c] = uint8_t(k == 255 ? p[c] : (p[c] * k + 127) / 255);
        }
    }
    return WinState().Backend->PresentLayered(h, *image) ? TRUE : FALSE;
}

int DrawTextUtf8(HDC dc, const std::string& text, TRect rect, UINT flags)
{
    return DrawText(dc, text.c_str(), int(text.size()), &rect, flags);
}
