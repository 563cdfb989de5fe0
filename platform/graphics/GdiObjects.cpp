// GDI objects: handle tables, stock objects, pens, brushes, fonts, bitmaps, selection and deletion,
// system colours and the rectangle helpers.
#include <algorithm>
#include <climits>
#include <cstring>

#include "GdiInternal.h"

namespace {

// Keeps pens, brushes, fonts, bitmaps and regions in one handle table per kind and moves them
// between callers and device contexts. A create call builds a shared object, AddObject enters it
// in its table, and later calls find it again through the kind carried in the handle. SelectObject
// and ApplyToolState put objects in a DC's slots, while SelectCount, changed by GdiRetain and
// GdiRelease, tells DeleteObject whether removal must wait. Stock objects are built together on
// first use and are never removed by deletion. The rectangle helpers at the end are plain
// arithmetic and touch none of this state.
struct TTables {
    THandleTable<TGdiObject> Bitmaps{THandleKind::hkBitmap};
    THandleTable<TGdiObject> Regions{THandleKind::hkRegion};
    THandleTable<TGdiObject> Fonts{THandleKind::hkFont};
    THandleTable<TGdiObject> Pens{THandleKind::hkPen};
    THandleTable<TGdiObject> Brushes{THandleKind::hkBrush};

    // The kind comes from the handle value alone, so a table is returned even for a handle that
    // has been deleted. Null means a kind not kept here, such as a DC, and callers must test for
    // it.
    THandleTable<TGdiObject>* For(HGDIOBJ h)
    {
        switch (HandleKind(h)) {
        case THandleKind::hkBitmap: return &Bitmaps;
        case THandleKind::hkRegion: return &Regions;
        case THandleKind::hkFont: return &Fonts;
        case THandleKind::hkPen: return &Pens;
        case THandleKind::hkBrush: return &Brushes;
        default: return nullptr;
        }
    }
};

TTables& Tables()
{
    static TTables* t = new TTables();   // never destroyed: objects may outlive static destruction order
    return *t;
}

// The handle exists only once the table has taken the object, so it is written back afterwards.
// Reselect, GdiRelease and GetCurrentObject read it from the object and depend on this step.
template <class T>
HGDIOBJ AddObject(THandleTable<TGdiObject>& table, std::shared_ptr<T> obj)
{
    HGDIOBJ h = table.Add(obj);
    obj->Handle = h;
    return h;
}

// Both the handle's kind and the object's real type must match, otherwise the result is null. The
// returned pointer keeps the object alive even if its handle is removed while the caller is still
// working with it.
template <class T>
std::shared_ptr<T> Lookup(HGDIOBJ h)
{
    THandleTable<TGdiObject>* table = Tables().For(h);
    if (!table)
        return nullptr;
    return std::dynamic_pointer_cast<T>(table->Get(h));
}

// The position is the system colour index, so the order must not change: GetSysColor(5) is white
// and GetSysColor(24) is RGB(255, 255, 225). Stock, GetSysColorBrush, GetSysColor and
// StockSolidBrushFor repeat the count of 31 and must change with it.
constexpr COLORREF SysColors[31] = {
    RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106), RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106), RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64), RGB(212, 208, 200), RGB(0, 0, 0), RGB(255, 255, 225),
    RGB(0, 0, 0), RGB(0, 0, 128), RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(212, 208, 200)};

// Indices that Stock does not fill stay 0, and GetStockObject hands that 0 on as "no such object".
struct TStock {
    HGDIOBJ Objects[18] = {};
    HBRUSH SysBrushes[31] = {};
    HBITMAP MonoBitmap = 0;
};

// Brings the values to the form in which they are kept: a width of 0 or -3 becomes 1,
// PS_INSIDEFRAME becomes PS_SOLID and the colour loses its top byte. GetObject therefore reports
// these values, not the ones passed in. StockPenFor repeats the same steps and must stay in line
// with them.
std::shared_ptr<TPenObj> MakePen(int style, int width, COLORREF color)
{
    auto p = std::make_shared<TPenObj>();
    p->Style = style == PS_INSIDEFRAME ? PS_SOLID : style;
    p->Width = std::max(width, 1);
    p->Color = color & 0xFFFFFF;
    return p;
}

// Does not check style or hatch; the callers do that before they get here.
std::shared_ptr<TBrushObj> MakeBrush(int style, COLORREF color, int hatch)
{
    auto b = std::make_shared<TBrushObj>();
    b->Style = style;
    b->Color = color & 0xFFFFFF;
    b->Hatch = hatch;
    return b;
}

// The flag is set before the object enters the table, so a stock handle can never be seen by
// DeleteObject as an ordinary one.
template <class T>
HGDIOBJ AddStock(THandleTable<TGdiObject>& table, std::shared_ptr<T> obj)
{
    obj->Stock = true;
    return AddObject(table, std::move(obj));
}

// The lambda runs once, on the first call, with other threads waiting for it. Nothing called
// inside it may call Stock() again, directly or through GetStockObject, because re-entering the
// initialiser of a static is undefined.
const TStock& Stock()
{
    static const TStock* stock = [] {
        auto* s = new TStock();
        TTables& t = Tables();
        const BYTE greys[5] = {255, 192, 128, 64, 0};
        // Slots 0 to 4 run from white to black. StockSolidBrushFor walks the same five greys and
        // returns the slot with the matching position, so both lists must keep the same order.
        for (int i = 0; i < 5; ++i)
            s->Objects[i] = AddStock(t.Brushes, MakeBrush(BS_SOLID, RGB(greys[i], greys[i], greys[i]), 0));
        s->Objects[NULL_BRUSH] = AddStock(t.Brushes, MakeBrush(BS_NULL, 0, 0));
        s->Objects[WHITE_PEN] = AddStock(t.Pens, MakePen(PS_SOLID, 1, RGB(255, 255, 255)));
        s->Objects[BLACK_PEN] = AddStock(t.Pens, MakePen(PS_SOLID, 1, 0));
        s->Objects[NULL_PEN] = AddStock(t.Pens, MakePen(PS_NULL, 1, 0));
        auto font = std::make_shared<TFontObj>();
        // In GDI a negative height asks for the height of the characters, without the internal
        // leading, rather than of the whole cell.
        font->Log.lfHeight = -11;
        std::strcpy(font->Log.lfFaceName, "Tahoma");
        s->Objects[DEFAULT_GUI_FONT] = AddStock(t.Fonts, font);
        // Both indices give the same handle, so comparing handles cannot tell which one a caller
        // asked for.
        s->Objects[SYSTEM_FONT] = s->Objects[DEFAULT_GUI_FONT];
        for (int i = 0; i < 31; ++i)
            s->SysBrushes[i] = AddStock(t.Brushes, MakeBrush(BS_SOLID, SysColors[i], 0));
        auto bmp = std::make_shared<TBitmapObj>();
        bmp->Surface = TSurface::Create(1, 1, 1, true);
        s->MonoBitmap = AddStock(t.Bitmaps, bmp);
        return s;
    }();
    return *stock;
}

} // namespace

// Recursive, because code that already holds the lock may call GdiRetain, GdiRelease or
// DeleteObject, and each of them takes it again. It is allocated and never freed so that late
// static destructors can still lock it.
std::recursive_mutex& GdiMutex()
{
    static std::recursive_mutex* m = new std::recursive_mutex();
    return *m;
}

std::shared_ptr<TPenObj> LookupPen(HGDIOBJ h) { return Lookup<TPenObj>(h); }
std::shared_ptr<TBrushObj> LookupBrush(HGDIOBJ h) { return Lookup<TBrushObj>(h); }
std::shared_ptr<TFontObj> LookupFont(HGDIOBJ h) { return Lookup<TFontObj>(h); }
std::shared_ptr<TBitmapObj> LookupBitmap(HGDIOBJ h) { return Lookup<TBitmapObj>(h); }
std::shared_ptr<TRegionObj> LookupRegion(HGDIOBJ h) { return Lookup<TRegionObj>(h); }
std::shared_ptr<TFontObj> StockFont() { return LookupFont(Stock().Objects[DEFAULT_GUI_FONT]); }
HBITMAP StockMonoBitmap() { return Stock().MonoBitmap; }
// The way in for region code in other files, since the tables are visible only in this one.
HRGN NewRegionHandle(std::shared_ptr<TRegionObj> r) { return AddObject(Tables().Regions, std::move(r)); }

// Finds the stock pen that equals what CreatePen would make from the same arguments, or 0 when
// there is none. PS_INSIDEFRAME with width 0 and colour 0 becomes a solid black pen of width 1 and
// gives BLACK_PEN; a width of 2 gives 0. A PS_NULL pen matches only with colour 0, because
// GetObject would show the difference.
HPEN StockPenFor(int style, int width, COLORREF color)
{
    // The values as MakePen keeps them.
    if (style < PS_SOLID || style > PS_INSIDEFRAME || std::max(width, 1) != 1)
        return 0;
    style = style == PS_INSIDEFRAME ? PS_SOLID : style;
    color &= 0xFFFFFF;
    if (style == PS_SOLID && color == 0)
        return Stock().Objects[BLACK_PEN];
    if (style == PS_SOLID && color == 0xFFFFFF)
        return Stock().Objects[WHITE_PEN];
    if (style == PS_NULL && color == 0)
        return Stock().Objects[NULL_PEN];
    return 0;
}

// The stock greys are tried before the system colours, so a colour found in both has one fixed
// answer: RGB(128, 128, 128) gives Objects[2], although SysColors[3] holds it as well. RGB(212,
// 208, 200) is no stock grey and gives SysBrushes[0], the first of several equal entries.
HBRUSH StockSolidBrushFor(COLORREF color)
{
    color &= 0xFFFFFF;
    const TStock& stock = Stock();
    const BYTE greys[5] = {255, 192, 128, 64, 0};
    for (int i = 0; i < 5; ++i)
        if (color == RGB(greys[i], greys[i], greys[i]))
            return stock.Objects[i];
    for (int i = 0; i < 31; ++i)
        if (color == SysColors[i])
            return stock.SysBrushes[i];
    return 0;
}

// The stock values are read once through GetObject and kept, so later calls only compare. Bytes
// after the end of the face name count too: two fonts with the same visible name but different
// leftover bytes do not match, and the answer is then 0.
HFONT StockFontFor(const LOGFONT& lf)
{
    static const LOGFONT* stock = [] {
        auto* l = new LOGFONT();
        GetObject(Stock().Objects[DEFAULT_GUI_FONT], sizeof(LOGFONT), l);
        return l;
    }();
    const LOGFONT& s = *stock;
    // Every field GetObject gives back, the whole face array included.
    const bool same = lf.lfHeight == s.lfHeight && lf.lfWidth == s.lfWidth && lf.lfEscapement == s.lfEscapement &&
                      lf.lfOrientation == s.lfOrientation && lf.lfWeight == s.lfWeight && lf.lfItalic == s.lfItalic &&
                      lf.lfUnderline == s.lfUnderline && lf.lfStrikeOut == s.lfStrikeOut &&
                      lf.lfCharSet == s.lfCharSet && lf.lfOutPrecision == s.lfOutPrecision &&
                      lf.lfClipPrecision == s.lfClipPrecision && lf.lfQuality == s.lfQuality &&
                      lf.lfPitchAndFamily == s.lfPitchAndFamily &&
                      std::memcmp(lf.lfFaceName, s.lfFaceName, sizeof lf.lfFaceName) == 0;
    return same ? Stock().Objects[DEFAULT_GUI_FONT] : 0;
}

// Only counts; it does not keep the object alive, so the caller needs a shared pointer of its own.
void GdiRetain(TGdiObject* o)
{
    std::lock_guard<std::recursive_mutex> guard(GdiMutex());
    ++o->SelectCount;
}

// Carries out a deletion that DeleteObject had to put off. For a pen held by two DCs and then
// deleted, the first release takes the count from 2 to 1 and returns; the second reaches 0 and
// removes the handle. The caller's shared pointer keeps the object valid while its table entry
// goes.
void GdiRelease(const std::shared_ptr<TGdiObject>& o)
{
    std::lock_guard<std::recursive_mutex> guard(GdiMutex());
    if (--o->SelectCount > 0)
        return;
    // Brings the count back to zero if a release without a matching retain took it below.
    o->SelectCount = 0;
    // The handle's kind tells a bitmap without a run-time type look-up.
    if (HandleKind(o->Handle) == THandleKind::hkBitmap)
        static_cast<TBitmapObj*>(o.get())->SelectedDC = 0;
    if (o->DeletePending && !o->Stock) {
        o->DeletePending = false;
        if (THandleTable<TGdiObject>* table = Tables().For(o->Handle))
            table->Remove(o->Handle);
    }
}

// ---- creation ----

HPEN CreatePen(int style, int width, COLORREF color)
{
    // MakePen would keep any style, so a bad one is refused here. Width and colour need no test
    // because MakePen brings them into range.
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return 0;
    return AddObject(Tables().Pens, MakePen(style, width, color));
}

// A LOGPEN carries its width in X; Y is ignored.
HPEN CreatePenIndirect(const LOGPEN& lp) { return CreatePen(int(lp.lopnStyle), lp.lopnWidth.X, lp.lopnColor); }

HBRUSH CreateSolidBrush(COLORREF color) { return AddObject(Tables().Brushes, MakeBrush(BS_SOLID, color, 0)); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return 0;
    return AddObject(Tables().Brushes, MakeBrush(BS_HATCHED, color, hatch));
}

// The brush gets its own copy of the pixels, so drawing on the bitmap or deleting it later does
// not alter the brush. The handle is made last, so a failed copy leaves nothing in the table.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    auto bmp = LookupBitmap(bitmap);
    if (!bmp || !bmp->Surface)
        return 0;
    auto b = MakeBrush(BS_PATTERN, 0, 0);
    b->Pattern = bmp->Surface->Clone();
    if (!b->Pattern)
        return 0;
    return AddObject(Tables().Brushes, b);
}

// The meaning of lbHatch depends on the style: a hatch number for BS_HATCHED, a bitmap handle for
// BS_PATTERN, unused otherwise. BS_NULL returns the shared stock brush, which callers may still
// pass to DeleteObject like any other result.
HBRUSH CreateBrushIndirect(const LOGBRUSH& lb)
{
    switch (lb.lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb.lbColor);
    case BS_NULL: return GetStockObject(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush(int(lb.lbHatch), lb.lbColor);
    case BS_PATTERN: return CreatePatternBrush(HBITMAP(lb.lbHatch));
    default: return 0;
    }
}

HFONT CreateFontIndirect(const LOGFONT& lf)
{
    auto f = std::make_shared<TFontObj>();
    f->Log = lf;
    // Forces an end to the name, so a face that fills the whole array loses its last character
    // instead of running past it.
    f->Log.lfFaceName[sizeof(f->Log.lfFaceName) - 1] = 0;
    return AddObject(Tables().Fonts, f);
}

HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index >= 18)
        return 0;
    return Stock().Objects[index];
}

HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= 31)
        return 0;
    return Stock().SysBrushes[index];
}

// An index out of range gives 0, which is also the valid colour black at index 6, so the result
// cannot be used to test an index.
DWORD GetSysColor(int index)
{
    if (index < 0 || index >= 31)
        return 0;
    return SysColors[index];
}

// A top byte of 0x80 or 0xFF marks a system colour whose index is in the low byte: 0x80000005
// becomes GetSysColor(5), white. Other values come back unchanged, top byte included, so callers
// that need a bare RGB value must mask it.
COLORREF ColorToRGB(TColor c)
{
    uint32_t u = uint32_t(c);
    if ((u & 0xFF000000u) == 0xFF000000u || (u & 0xFF000000u) == 0x80000000u)
        return GetSysColor(int(u & 0xFF));
    return u;
}

// Expects a surface that is not null; each caller tests for that first.
static HBITMAP AddBitmap(TSurfacePtr s)
{
    auto bmp = std::make_shared<TBitmapObj>();
    bmp->Surface = std::move(s);
    return AddObject(Tables().Bitmaps, bmp);
}

// The bitmap shares the surface and does not copy it, so whoever else holds the pointer sees the
// same pixels.
HBITMAP CreateBitmapFromSurface(TSurfacePtr surface)
{
    if (!surface)
        return 0;
    return AddBitmap(std::move(surface));
}

// The returned pointer keeps the surface alive after the bitmap handle has been deleted.
TSurfacePtr GetBitmapSurface(HBITMAP bitmap)
{
    auto bmp = LookupBitmap(bitmap);
    return bmp ? bmp->Surface : nullptr;
}

// Validates a BITMAPINFO for DIB calls; fills bpp, top-down, width, height and the palette pointer.
bool CheckDibInfo(const BITMAPINFO* bmi, int& width, int& height, bool& topDown, int& bpp,
                  const RGBQUAD** palette, int& paletteCount)
{
    if (!bmi)
        return false;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    // biSize also serves below as the offset of the masks and the palette, so it is limited to
    // known sizes before anything is read through it.
    if (h.biSize != 40 && h.biSize != 52 && h.biSize != 56 && h.biSize != 108 && h.biSize != 124)
        return false;
    // INT_MIN has no positive counterpart in an int, so it must be refused before the height is
    // negated below.
    if (h.biPlanes != 1 || h.biHeight == INT_MIN || h.biWidth <= 0 || h.biHeight == 0)
        return false;
    bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return false;
    if (h.biCompression == BI_BITFIELDS) {
        if (bpp != 32)
            return false;
        // With a 40-byte header the three masks follow directly after it. Only red, green and blue
        // in the order of plain 32-bit pixels pass, so no conversion is needed later.
        const DWORD* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(bmi) + h.biSize);
        if (h.biSize == 40 && (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF))
            return false;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    width = h.biWidth;
    // The sign of biHeight gives the row order: -480 means 480 rows stored from the top down, 480
    // the same number from the bottom up.
    height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    topDown = h.biHeight < 0;
    paletteCount = 0;
    if (palette)
        *palette = nullptr;
    if (bpp <= 8) {
        int maxColors = 1 << bpp;
        if (h.biClrUsed > DWORD(maxColors))
            return false;
        // Zero means a full palette: 256 entries at 8 bits, 16 at 4 bits. The palette pointer set
        // below leads into the caller's BITMAPINFO and lasts only as long as that does.
        paletteCount = h.biClrUsed ? int(h.biClrUsed) : maxColors;
        if (palette)
            *palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(bmi) + h.biSize);
    }
    // By now the output values are filled in even if this last test fails, so callers may use them
    // only after a true result.
    return TSurface::ValidSize(width, height, bpp);
}

// The pointer behind bits is cleared first, so each failure leaves the caller with null. The DC,
// section handle and offset are not used.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE, DWORD)
{
    if (bits)
        *bits = nullptr;
    int w, h, bpp, count;
    bool topDown;
    const RGBQUAD* pal;
    if (usage != DIB_RGB_COLORS || !CheckDibInfo(bmi, w, h, topDown, bpp, &pal, count))
        return 0;
    TSurfacePtr s = TSurface::Create(w, h, bpp, topDown);
    if (!s)
        return 0;
    if (bpp <= 8) {
        for (int i = 0; i < count; ++i)
            s->Palette()[size_t(i)] = pal[i];
        // Entries the caller did not supply become black: with 8 bits and biClrUsed at 16, entries
        // 0 to 15 are copied and those from 16 on are cleared.
        for (size_t i = size_t(count); i < s->Palette().size(); ++i)
            s->Palette()[i] = RGBQUAD{};
    }
    HBITMAP hb = AddBitmap(s);
    // Pinned for the same reason as in GetObject: the caller can write to the pixels without any
    // further call.
    if (hb && bits)
        *bits = s->Pin();
    return hb;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    if (planes != 1)
        return 0;
    int bpp = int(bitCount);
    TSurfacePtr s = TSurface::Create(width, height, bpp, true);
    if (!s)
        return 0;
    // Without a colour table in the arguments, a clear bit means black and a set bit white.
    if (bpp == 1)
        s->Palette() = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    if (bits) {
        // Rows of device-dependent bits are padded to two bytes.
        size_t srcRow = ((size_t(width) * size_t(bpp) + 15) / 16) * 2;
        // Only the bytes that hold pixels are copied, as the surface has a row length of its own.
        // At 17 pixels of 1 bit the source advances 4 bytes per row, but 3 are copied.
        size_t used = (size_t(width) * size_t(bpp) + 7) / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(s->ScanLine(y), static_cast<const uint8_t*>(bits) + srcRow * size_t(y), used);
    }
    return AddBitmap(s);
}

// An unknown DC is no failure here: the result is then a 32-bit bitmap. The stock monochrome
// bitmap does not count either, so a memory DC that holds it also gives 32 bits.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    int bpp = 32;
    if (auto d = LookupDC(dc)) {
        // A memory DC holding a monochrome bitmap of its own makes monochrome bitmaps.
        if (d->Kind == TDCKind::dkMemory && d->S.Bitmap && !d->S.Bitmap->Stock && d->S.Bitmap->Surface &&
            d->S.Bitmap->Surface->BitCount() == 1)
            bpp = 1;
    }
    return CreateBitmap(width, height, 1, UINT(bpp), nullptr);
}

// ---- selection and deletion ----

int SelectClipRgn(HDC dc, HRGN rgn);

// Puts an object in a DC's slot; the handle it replaces (0 when there was none), or 0 when there is no
// object to select, the slot then left as it was.
template <class T>
static HGDIOBJ Reselect(TSel<T>& slot, std::shared_ptr<T> obj)
{
    if (!obj)
        return 0;
    // Read before the assignment below, which lets go of the old object and leaves the slot with
    // the new one's handle.
    HGDIOBJ old = slot ? slot->Handle : 0;
    slot = TSel<T>(std::move(obj));
    return old;
}

// Selecting the object a slot already holds changes nothing (a selected object keeps its handle until it
// is let go), so it is answered without the look-up and the selection count round trip.
template <class T>
static HGDIOBJ SelectInto(TSel<T>& slot, HGDIOBJ obj, std::shared_ptr<T> (*lookup)(HGDIOBJ))
{
    // The handle returned is the one already selected, just as a real reselection would report it.
    return slot && slot->Handle == obj ? obj : Reselect(slot, lookup(obj));
}

// The handle's kind picks the slot, and the result is the handle that was there before, for the
// caller to select back later. Regions differ: their result is a region type code. A 0 can mean a
// failure or a slot that was empty.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj)
{
    auto d = LookupDC(dc);
    if (!d)
        return 0;
    switch (HandleKind(obj)) {
    case THandleKind::hkPen: return SelectInto(d->S.Pen, obj, LookupPen);
    case THandleKind::hkBrush: return SelectInto(d->S.Brush, obj, LookupBrush);
    case THandleKind::hkFont: return SelectInto(d->S.Font, obj, LookupFont);
    case THandleKind::hkBitmap: {
        // Other kinds of DC do not accept a bitmap; their slot stays untouched.
        if (d->Kind != TDCKind::dkMemory)
            return 0;
        auto b = LookupBitmap(obj);
        if (!b || !b->Surface)
            return 0;
        {
            std::lock_guard<std::recursive_mutex> guard(GdiMutex());
            // A bitmap draws through one memory DC at a time.
            if (!b->Stock && b->SelectCount > 0 && b->SelectedDC != dc)
                return 0;
            // The stock bitmap may sit in many DCs at once, so no single DC is recorded for it.
            // For others, GdiRelease clears this entry when the last selection ends.
            if (!b->Stock)
                b->SelectedDC = dc;
        }
        HGDIOBJ old = Reselect(d->S.Bitmap, std::move(b));
        // Has to follow the slot change, so that whatever the DC works out next is based on the
        // new bitmap.
        d->Invalidate();
        return old;
    }
    case THandleKind::hkRegion: {
        // The code from SelectClipRgn only travels in a handle's type; it must not be selected
        // back or deleted.
        int r = SelectClipRgn(dc, obj);
        return HGDIOBJ(r);
    }
    default: return 0;
    }
}

// Sets font, pen and brush with one DC look-up and returns the replaced handles for restoring.
// Tools whose flag is off keep their slot, and their entry in the result stays at its default.
// Earlier colours and modes are not reported, so a caller who needs them back must save them
// first.
TToolHandles ApplyToolState(HDC dc, const TToolState& st)
{
    TToolHandles old;
    auto d = LookupDC(dc);
    if (!d)
        return old;
    // A handle of another kind goes where SelectObject would put it.
    if (st.Font)
        old.Font = HandleKind(st.FontHandle) == THandleKind::hkFont ? SelectInto(d->S.Font, st.FontHandle, LookupFont)
                                                                    : SelectObject(dc, st.FontHandle);
    if (st.Pen)
        old.Pen = HandleKind(st.PenHandle) == THandleKind::hkPen ? SelectInto(d->S.Pen, st.PenHandle, LookupPen)
                                                                 : SelectObject(dc, st.PenHandle);
    if (st.Brush)
        old.Brush = HandleKind(st.BrushHandle) == THandleKind::hkBrush
                        ? SelectInto(d->S.Brush, st.BrushHandle, LookupBrush)
                        : SelectObject(dc, st.BrushHandle);
    // Each mode goes with a tool: text colour with the font, ROP with the pen, background colour
    // and mode with the brush. A mode is skipped when its tool's flag is off, even if Modes is
    // set.
    if (!st.Modes)
        return old;
    // As SetTextColor, SetROP2, SetBkColor and SetBkMode take them.
    if (st.Font)
        d->S.TextColor = st.TextColor & 0xFFFFFF;
    // A value out of range leaves the DC's present ROP in place, and the background mode below is
    // treated the same way.
    if (st.Pen && st.Rop2 >= R2_BLACK && st.Rop2 <= R2_WHITE)
        d->S.Rop2 = st.Rop2;
    if (st.Brush) {
        d->S.BkColor = st.BkColor & 0xFFFFFF;
        if (st.BkMode == TRANSPARENT || st.BkMode == OPAQUE)
            d->S.BkMode = st.BkMode;
    }
    return old;
}

// The lock is held from look-up to removal, so the count cannot change between the test and the
// mark. A selected object reports TRUE but keeps a working handle until GdiRelease brings its
// count to 0. Stock objects also report TRUE and simply stay.
BOOL DeleteObject(HGDIOBJ obj)
{
    std::lock_guard<std::recursive_mutex> guard(GdiMutex());
    THandleTable<TGdiObject>* table = Tables().For(obj);
    if (!table)
        return FALSE;
    // Declared after the guard, so it is let go first: if this is the last reference, the object
    // is destroyed with the lock still held.
    auto o = table->Get(obj);
    if (!o)
        return FALSE;
    if (o->Stock)
        return TRUE;
    if (o->SelectCount > 0) {
        o->DeletePending = true;
        return TRUE;
    }
    table->Remove(obj);
    return TRUE;
}

// The kind in the handle is not enough, because it outlives the object; the look-up makes a
// deleted handle give 0.
DWORD GetObjectType(HGDIOBJ obj)
{
    switch (HandleKind(obj)) {
    case THandleKind::hkPen: return LookupPen(obj) ? OBJ_PEN : 0;
    case THandleKind::hkBrush: return LookupBrush(obj) ? OBJ_BRUSH : 0;
    case THandleKind::hkFont: return LookupFont(obj) ? OBJ_FONT : 0;
    case THandleKind::hkBitmap: return LookupBitmap(obj) ? OBJ_BITMAP : 0;
    case THandleKind::hkRegion: return LookupRegion(obj) ? OBJ_REGION : 0;
    case THandleKind::hkDC: {
        auto d = LookupDC(obj);
        return d ? (d->Kind == TDCKind::dkMemory ? OBJ_MEMDC : OBJ_DC) : 0;
    }
    default: return 0;
    }
}

// An empty slot and a type without a slot here, such as a region, both give 0.
HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    auto d = LookupDC(dc);
    if (!d)
        return 0;
    switch (type) {
    case OBJ_PEN: return d->S.Pen ? d->S.Pen->Handle : 0;
    case OBJ_BRUSH: return d->S.Brush ? d->S.Brush->Handle : 0;
    case OBJ_FONT: return d->S.Font ? d->S.Font->Handle : 0;
    case OBJ_BITMAP: return d->S.Bitmap ? d->S.Bitmap->Handle : 0;
    default: return 0;
    }
}

// Returns the number of bytes written, or 0 on failure. A null out is a size query for bitmaps
// only; pens, brushes and fonts answer it with 0.
int GetObject(HGDIOBJ obj, int size, void* out)
{
    switch (HandleKind(obj)) {
    case THandleKind::hkBitmap: {
        auto b = LookupBitmap(obj);
        if (!b || !b->Surface)
            return 0;
        // The caller may write the pixels through bmBits at any time from now on.
        uint8_t* bits = b->Surface->Pin();
        const TSurface& s = *b->Surface;
        DIBSECTION ds;
        ds.dsBm.bmWidth = s.Width();
        ds.dsBm.bmHeight = s.Height();
        ds.dsBm.bmWidthBytes = LONG(s.Stride());
        ds.dsBm.bmBitsPixel = WORD(s.BitCount());
        ds.dsBm.bmBits = bits;
        ds.dsBmih.biWidth = s.Width();
        // Uses the same sign rule as CheckDibInfo, so a top-down bitmap of 480 rows reports -480
        // here while bmHeight stays 480.
        ds.dsBmih.biHeight = s.TopDown() ? -s.Height() : s.Height();
        ds.dsBmih.biBitCount = WORD(s.BitCount());
        ds.dsBmih.biSizeImage = DWORD(s.ByteSize());
        ds.dsBmih.biClrUsed = DWORD(s.Palette().size());
        if (!out)
            return int(sizeof(DIBSECTION));
        // The larger structure is tried first. A size between the two gets only the BITMAP part,
        // and the return value tells the caller which one was written.
        if (size >= int(sizeof(DIBSECTION))) {
            std::memcpy(out, &ds, sizeof(DIBSECTION));
            return int(sizeof(DIBSECTION));
        }
        if (size >= int(sizeof(BITMAP))) {
            std::memcpy(out, &ds.dsBm, sizeof(BITMAP));
            return int(sizeof(BITMAP));
        }
        return 0;
    }
    case THandleKind::hkPen: {
        auto p = LookupPen(obj);
        if (!p || !out || size < int(sizeof(LOGPEN)))
            return 0;
        LOGPEN lp{UINT(p->Style), TPoint{p->Width, 0}, p->Color};
        std::memcpy(out, &lp, sizeof lp);
        return int(sizeof lp);
    }
    case THandleKind::hkBrush: {
        auto b = LookupBrush(obj);
        if (!b || !out || size < int(sizeof(LOGBRUSH)))
            return 0;
        LOGBRUSH lb{UINT(b->Style), b->Color, uintptr_t(b->Hatch)};
        std::memcpy(out, &lb, sizeof lb);
        return int(sizeof lb);
    }
    case THandleKind::hkFont: {
        auto f = LookupFont(obj);
        if (!f || !out || size < int(sizeof(LOGFONT)))
            return 0;
        std::memcpy(out, &f->Log, sizeof(LOGFONT));
        return int(sizeof(LOGFONT));
    }
    default: return 0;
    }
}

// ---- rectangles ----

bool IntersectRect(TRect& dst, const TRect& a, const TRect& b)
{
    // Worked out in a local, so dst may be the same rectangle as a or b. (0, 0, 10, 10) and (5, 5,
    // 20, 20) give (5, 5, 10, 10); with no overlap dst becomes all zeros.
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty()) {
        dst = TRect{};
        return false;
    }
    dst = r;
    return true;
}

// An empty rectangle is left out, so its position cannot stretch the result: all zeros joined with
// (50, 50, 60, 60) gives the second one, not (0, 0, 60, 60).
bool UnionRect(TRect& dst, const TRect& a, const TRect& b)
{
    if (a.IsEmpty()) {
        dst = b.IsEmpty() ? TRect{} : b;
    } else if (b.IsEmpty()) {
        dst = a;
    } else {
        dst = TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
    }
    return !dst.IsEmpty();
}

bool OffsetRect(TRect& r, int dx, int dy)
{
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
    return true;
}

// Each side moves, so the width grows by twice dx. Negative values shrink and can cross the edges
// over: (0, 0, 10, 10) by -6 becomes (6, 6, 4, 4).
bool InflateRect(TRect& r, int dx, int dy)
{
    r.Left -= dx;
    r.Right += dx;
    r.Top -= dy;
    r.Bottom += dy;
    return true;
}

bool PtInRect(const TRect& r, TPoint p) { return r.Contains(p); }
bool IsRectEmpty(const TRect& r) { return r.IsEmpty(); }
bool SetRect(TRect& r, int l, int t, int rr, int b)
{
    r = TRect{l, t, rr, b};
    return true;
}
