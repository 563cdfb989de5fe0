// The graphics calls: objects and handles, device contexts, blits, device-independent bits, regions,
// primitives, text and system colours. Calls report failure by their result (0, FALSE, CLR_INVALID);
// a stale or wrong-kind handle is such a failure and never touches another object.
#pragma once

#include <string>
#include <string_view>

#include "GdiTypes.h"
#include "Surface.h"

class TRegion;

// ---- objects ----
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN& lp);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH& lb);
HFONT CreateFontIndirect(const LOGFONT& lf);
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
DWORD GetObjectType(HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// Bitmaps: BITMAP or DIBSECTION; pens: LOGPEN; brushes: LOGBRUSH; fonts: LOGFONT. Returns bytes written.
int GetObject(HGDIOBJ obj, int size, void* out);

// ---- bitmaps ----
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// The platform's own access to a bitmap's pixels (null for an invalid handle or an empty bitmap).
TSurfacePtr GetBitmapSurface(HBITMAP bitmap);
// Wraps an existing surface in a bitmap handle (the bitmap shares the surface).
HBITMAP CreateBitmapFromSurface(TSurfacePtr surface);

// ---- device contexts ----
HDC CreateCompatibleDC(HDC dc);
HDC CreateDC(const char* driver, const char* device, const char* output, const void* init);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int level);
int GetDeviceCaps(HDC dc, int index);
// The screen DC: metrics only, every output is clipped away. It is never deleted.
HDC GetScreenDC();
void SetScreenSize(int width, int height);

// The DC model the window system puts over its back buffers: a DC drawing into `target` whose device
// point (0, 0) lies at `origin` on the target, clipped to `baseClip` (device coordinates; null = none
// beyond the target's bounds). The owner frees it with DeleteOwnedDC.
enum class TDCKind { dkMemory, dkScreen, dkWindow, dkClient, dkPaint, dkForeign };
HDC CreateOwnedDC(TSurfacePtr target, TPoint origin, const TRegion* baseClip, TDCKind kind, HANDLE owner);
BOOL SetOwnedDCBase(HDC dc, TSurfacePtr target, TPoint origin, const TRegion* baseClip);
BOOL DeleteOwnedDC(HDC dc);
TDCKind GetDCKind(HDC dc);     // dkForeign for an invalid handle
HANDLE GetDCOwner(HDC dc);

BOOL SetWindowOrgEx(HDC dc, int x, int y, TPoint* old);
BOOL GetWindowOrgEx(HDC dc, TPoint* p);
BOOL SetViewportOrgEx(HDC dc, int x, int y, TPoint* old);
BOOL GetViewportOrgEx(HDC dc, TPoint* p);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* old);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, TPoint* old);
BOOL SetBrushOrgEx(HDC dc, int x, int y, TPoint* old);
BOOL GetBrushOrgEx(HDC dc, TPoint* p);
BOOL LPtoDP(HDC dc, TPoint* pts, int count);
BOOL DPtoLP(HDC dc, TPoint* pts, int count);

int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int IntersectClipRect(HDC dc, int l, int t, int r, int b);
int ExcludeClipRect(HDC dc, int l, int t, int r, int b);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, TRect* r);
// 1 with the application clip copied into rgn, 0 when there is none, -1 on error.
int GetClipRgn(HDC dc, HRGN rgn);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const TRect* r);

COLORREF SetTextColor(HDC dc, COLORREF c);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF c);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
BOOL MoveToEx(HDC dc, int x, int y, TPoint* old);
BOOL GetCurrentPositionEx(HDC dc, TPoint* p);

// ---- blits ----
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
// Lays cols x rows copies of src's (sx, sy, tw, th) edge to edge from (x, y): the pixels of
// BitBlt(dst, x + i * tw, y + j * th, tw, th, src, sx, sy, rop) for every column i and row j, in one pass.
BOOL TileBlt(HDC dst, int x, int y, int cols, int rows, HDC src, int sx, int sy, int tw, int th, DWORD rop);
BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION bf);
bool IsTransparentBltAvailable();
BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT color);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop);
// The one nearest-neighbour mapping: source offset of destination offset i for extents |dw| and |sw|.
inline int StretchMap(int i, int dw, int sw)
{
    int64_t adw = dw < 0 ? -int64_t(dw) : dw, asw = sw < 0 ? -int64_t(sw) : sw;
    return int((int64_t(i) * asw) / adw);
}

// ---- regions ----
HRGN CreateRectRgn(int l, int t, int r, int b);
HRGN CreateRectRgnIndirect(const TRect* r);
HRGN ExtCreateRegion(const void* xform, DWORD size, const RGNDATA* data);
DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const TRect* r);
int GetRgnBox(HRGN rgn, TRect* r);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int w, int h);
BOOL InvertRgn(HDC dc, HRGN rgn);
BOOL PaintRgn(HDC dc, HRGN rgn);
// The platform's own access to a region (null for an invalid handle); the object stays owned by the table.
std::shared_ptr<TRegion> GetRegionObject(HRGN rgn);

// ---- primitives ----
int FillRect(HDC dc, const TRect* r, HBRUSH brush);
int FrameRect(HDC dc, const TRect* r, HBRUSH brush);
BOOL InvertRect(HDC dc, const TRect* r);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const TPoint* pts, int count);
BOOL Polygon(HDC dc, const TPoint* pts, int count);
BOOL Rectangle(HDC dc, int l, int t, int r, int b);
BOOL Ellipse(HDC dc, int l, int t, int r, int b);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL DrawFocusRect(HDC dc, const TRect* r);
BOOL DrawEdge(HDC dc, TRect* r, UINT edge, UINT flags);

// ---- system colours ----
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
COLORREF ColorToRGB(TColor c);

// Per-pixel alpha drawing of a surface (the stretch mapping when scaled); alpha from the plane `alpha`
// (one byte per source pixel) or, when null, from the top byte of 32-bit source pixels.
//   amStraight: colour = (src * a + dst * (255 - a) + 127) / 255, alpha 0 (PNG pictures);
//   amPremultiplied: every channel = src + dst * (255 - a) / 255 (icons with alpha);
//   amMaskedCopy: pixels with a >= 128 are copied with alpha 0 (masked icons).
enum class TAlphaMode { amStraight, amPremultiplied, amMaskedCopy };
BOOL AlphaDraw(HDC dst, int x, int y, int w, int h, const TSurface& src, const uint8_t* alpha, int sx, int sy,
               int sw, int sh, TAlphaMode mode);

// ---- owners ----
// A pen, brush, font, bitmap or region freed with DeleteObject when the owner ends (a selected object's
// deletion is deferred by its DC as always). Release() hands the handle on without freeing it.
class TOwnedGdiHandle {
public:
    TOwnedGdiHandle() = default;
    explicit TOwnedGdiHandle(HGDIOBJ Handle) : FHandle(Handle) {}
    ~TOwnedGdiHandle() { Reset(); }
    TOwnedGdiHandle(TOwnedGdiHandle&& Other) noexcept : FHandle(Other.Release()) {}
    TOwnedGdiHandle& operator=(TOwnedGdiHandle&& Other) noexcept
    {
        Reset(Other.Release());
        return *this;
    }
    TOwnedGdiHandle(const TOwnedGdiHandle&) = delete;
    TOwnedGdiHandle& operator=(const TOwnedGdiHandle&) = delete;

    operator HGDIOBJ() const { return FHandle; }
    HGDIOBJ Get() const { return FHandle; }
    // Frees the handle held (if any) and takes Handle.
    void Reset(HGDIOBJ Handle = 0)
    {
        if (FHandle && FHandle != Handle)
            DeleteObject(FHandle);
        FHandle = Handle;
    }
    HGDIOBJ Release()
    {
        const HGDIOBJ h = FHandle;
        FHandle = 0;
        return h;
    }

private:
    HGDIOBJ FHandle = 0;
};

// An object selected into a DC for the length of a scope: the object it replaced is selected back at the
// end. Declared after the owner of the object, so the object is let go before it is freed.
class TObjectSelection {
public:
    TObjectSelection(HDC DC, HGDIOBJ Obj) : FDC(DC), FOld(SelectObject(DC, Obj)) {}
    ~TObjectSelection() { SelectObject(FDC, FOld); }
    TObjectSelection(const TObjectSelection&) = delete;
    TObjectSelection& operator=(const TObjectSelection&) = delete;

    HGDIOBJ Old() const { return FOld; }

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// The DC's state (clip, origins, selected objects) saved for the length of a scope and restored at its end.
class TSavedDC {
public:
    explicit TSavedDC(HDC DC) : FDC(DC), FLevel(SaveDC(DC)) {}
    ~TSavedDC() { RestoreDC(FDC, FLevel); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC FDC;
    int FLevel;
};
// Text calls (DrawText, TextOut, ...) are declared in TextEngine.h.
