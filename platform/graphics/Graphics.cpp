// Fonts, pens, brushes, TCanvas, TGraphic, TBitmap and TPicture.
#include "Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Codecs.h"
#include "Exceptions.h"
#include "GdiInternal.h"
#include "GraphicsInternal.h"
#include "Icon.h"
#include "JpegGif.h"
#include "Metafile.h"
#include "PngImage.h"
#include "SysUtils.h"
#include "TextEngine.h"

// ---- TGraphicsObject ----

TGraphicsObject::~TGraphicsObject() { FreeHandle(); }

// Stock handles are shared and must not be deleted, so only created ones are. Clearing both fields
// makes the next Handle() call build a new one.
void TGraphicsObject::FreeHandle()
{
    if (FHandle && !FStockHandle)
        DeleteObject(FHandle);   // deferred while a canvas still has it selected
    FHandle = 0;
    FStockHandle = false;
}

// Returns false for a 0 handle, which lets the Handle methods try a stock object first and create
// their own otherwise.
bool TGraphicsObject::UseStockHandle(HGDIOBJ stock)
{
    FHandle = stock;
    FStockHandle = stock != 0;
    return FStockHandle;
}

void TGraphicsObject::Changed()
{
    // The old handle goes before the notification: a canvas listening in ToolChanged asks for
    // Handle() at once and must get one that matches the new values.
    FreeHandle();
    OnChange(this);
}

// ---- TFont ----

TFont::TFont() = default;

void TFont::Assign(TPersistent* Source)
{
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        // The handle stands for everything but the colour: it is kept when only the colour (or nothing)
        // changes. The change is announced either way.
        const bool same = FName == f->FName && FHeight == f->FHeight && FStyle == f->FStyle &&
                          FCharset == f->FCharset && FPitch == f->FPitch;
        FName = f->FName;
        FHeight = f->FHeight;
        FStyle = f->FStyle;
        FColor = f->FColor;
        FCharset = f->FCharset;
        FPitch = f->FPitch;
        if (same)
            OnChange(this);
        else
            Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// The colour is left out because a LOGFONT has no place for it; RequiredState puts it into the DC
// separately.
LOGFONT TFont::GetLogFont() const
{
    LOGFONT lf;
    lf.lfHeight = FHeight;
    // The style knows just bold or not, so the weight is either 700 or 400.
    lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = FStyle.Contains(fsItalic);
    lf.lfUnderline = FStyle.Contains(fsUnderline);
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
    lf.lfCharSet = FCharset;
    lf.lfPitchAndFamily = BYTE(FPitch);
    // One byte is kept for the terminator. If 126 ASCII bytes are followed by a two-byte
    // character, the limit of 127 falls inside it and the loop steps back to 126.
    size_t n = std::min(FName.size(), sizeof(lf.lfFaceName) - 1);
    // Never cut a UTF-8 sequence.
    while (n > 0 && n < FName.size() && (uint8_t(FName[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(lf.lfFaceName, FName.data(), n);
    lf.lfFaceName[n] = 0;
    return lf;
}

// Built on first use and kept until a change other than the colour drops it. Callers must not hold
// the result across such a change.
HFONT TFont::Handle()
{
    if (!FHandle) {
        const LOGFONT lf = GetLogFont();
        if (!UseStockHandle(StockFontFor(lf)))
            FHandle = CreateFontIndirect(lf);
    }
    return FHandle;
}

// Reads the description behind h and does not keep h, so its ownership does not move. A handle
// that does not yield a full LOGFONT leaves the font as it was.
void TFont::SetHandle(HFONT h)
{
    LOGFONT lf;
    if (GetObject(h, sizeof lf, &lf) != int(sizeof lf))
        return;
    FName = lf.lfFaceName;
    FHeight = lf.lfHeight;
    TFontStyles s;
    if (lf.lfWeight >= FW_BOLD) s = s + fsBold;
    if (lf.lfItalic) s = s + fsItalic;
    if (lf.lfUnderline) s = s + fsUnderline;
    if (lf.lfStrikeOut) s = s + fsStrikeOut;
    FStyle = s;
    FCharset = lf.lfCharSet;
    // The fields are assigned directly above, so one notification covers them all.
    Changed();
}

// An empty name is ignored and leaves the current one in place.
void TFont::SetName(const std::string& v) { if (v != FName && !v.empty()) { FName = v; Changed(); } }
void TFont::SetHeight(int v) { if (v != FHeight) { FHeight = v; Changed(); } }

int TFont::Size() const
{
    // -Height * 72 / 96, rounded half away from zero like the integer muldiv of the design.
    int64_t n = -int64_t(FHeight) * 72;
    // The 48 is half the divisor. A height of -11 gives 792, then 840 / 96 = 8 points; a height of
    // 16, a cell height, gives -12.
    return int(n >= 0 ? (n + 48) / 96 : -((-n + 48) / 96));
}

void TFont::SetSize(int v)
{
    // 8 points are 10.67 pixels at 96 dpi, rounded to 11 and stored as -11, which Size() turns
    // back into 8.
    double h = std::nearbyint(double(v) * 96.0 / 72.0);
    SetHeight(-int(h));
}

void TFont::SetStyle(TFontStyles v) { if (!(v == FStyle)) { FStyle = v; Changed(); } }
// The colour is not part of the handle (a canvas sets it as the text colour).
void TFont::SetColor(TColor v) { if (v != FColor) { FColor = v; OnChange(this); } }
void TFont::SetCharset(uint8_t v) { if (v != FCharset) { FCharset = v; Changed(); } }
void TFont::SetPitch(TFontPitch v) { if (v != FPitch) { FPitch = v; Changed(); } }

// ---- TPen ----

void TPen::Assign(TPersistent* Source)
{
    // Unlike TFont::Assign this does not compare first: the handle is dropped and the change
    // announced even when the values are equal.
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        FMode = p->FMode;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

HPEN TPen::Handle()
{
    if (!FHandle) {
        // Indexed by TPenStyle, so the entries must stay in the order of that enumeration.
        static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        const COLORREF color = ColorToRGB(FColor);
        if (!UseStockHandle(StockPenFor(styles[FStyle], FWidth, color)))
            FHandle = CreatePen(styles[FStyle], FWidth, color);
    }
    return FHandle;
}

void TPen::SetColor(TColor v) { if (v != FColor) { FColor = v; Changed(); } }
// A negative width is raised to 0 before the comparison, so setting -3 on a pen of width 0 changes
// nothing.
void TPen::SetWidth(int v) { if (v < 0) v = 0; if (v != FWidth) { FWidth = v; Changed(); } }
void TPen::SetStyle(TPenStyle v) { if (v != FStyle) { FStyle = v; Changed(); } }
// The mode is not part of the handle (a canvas sets it as the raster-2 mode).
void TPen::SetMode(TPenMode v) { if (v != FMode) { FMode = v; OnChange(this); } }

int TPen::Rop2() const
{
    // Indexed by TPenMode, whose order differs from the numeric order of the R2 constants: entry 4
    // is R2_COPYPEN, which is 13.
    static const int modes[] = {R2_BLACK, R2_WHITE, R2_NOP, R2_NOT, R2_COPYPEN, R2_NOTCOPYPEN, R2_MERGEPENNOT,
                                R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                                R2_MASKPEN, R2_NOTMASKPEN, R2_XORPEN, R2_NOTXORPEN};
    return modes[FMode];
}

// ---- TBrush ----

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* Source)
{
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        // Comes after the colour and style because it already announces a change, and a listening
        // canvas then builds a handle from all three. The picture is copied, not shared as an
        // object.
        SetBitmap(b->FBitmap.get());
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// The first match decides: a non-empty bitmap, then solid, then clear, then a hatch. The hatch
// number is the distance from bsHorizontal, so bsHorizontal itself gives HS_HORIZONTAL, 0.
HBRUSH TBrush::Handle()
{
    if (!FHandle) {
        if (FBitmap && !FBitmap->Empty())
            FHandle = CreatePatternBrush(FBitmap->Handle());
        else if (FStyle == bsSolid) {
            if (!UseStockHandle(StockSolidBrushFor(ColorToRGB(FColor))))
                FHandle = CreateSolidBrush(ColorToRGB(FColor));
        } else if (FStyle == bsClear)
            UseStockHandle(GetStockObject(NULL_BRUSH));
        else
            FHandle = CreateHatchBrush(int(FStyle) - int(bsHorizontal), ColorToRGB(FColor));
    }
    return FHandle;
}

void TBrush::SetColor(TColor v)
{
    // On a clear brush an equal colour is still a change, since setting a colour makes such a
    // brush solid.
    if (v == FColor && FStyle != bsClear)
        return;
    FColor = v;
    if (FStyle == bsClear)
        FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle v) { if (v != FStyle) { FStyle = v; Changed(); } }

void TBrush::SetBitmap(TBitmap* v)
{
    if (v && !v->Empty()) {
        // The brush keeps a bitmap of its own, so the caller may change or free v afterwards. A
        // null or empty v removes the pattern, and the colour and style apply again.
        FBitmap = std::make_unique<TBitmap>();
        FBitmap->Assign(v);
    } else {
        FBitmap.reset();
    }
    Changed();
}

// ---- TCanvas ----

TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
    // Edits to a tool reach the DC through these events, even when made long after the tool was
    // selected.
    FFont->OnChange = TNotifyEvent(this, &TCanvas::ToolChanged);
    FPen->OnChange = TNotifyEvent(this, &TCanvas::ToolChanged);
    FBrush->OnChange = TNotifyEvent(this, &TCanvas::ToolChanged);
}

TCanvas::~TCanvas()
{
    // Puts the DC's original tools back but does not delete the DC; the derived canvases do that
    // for the DCs they make.
    DeselectHandles();
}

// Creates the DC on first use. The result can still be 0 when CreateHandle had none to give.
HDC TCanvas::Handle()
{
    if (!FHandle)
        CreateHandle();
    return FHandle;
}

// The old DC gets its own tools back before the new one is adopted. The canvas does not take
// ownership of dc; passing 0 only detaches.
void TCanvas::SetHandle(HDC dc)
{
    if (dc == FHandle)
        return;
    DeselectHandles();
    FHandle = dc;
    if (FHandle)
        RequiredState(true, true, true);
}

void TCanvas::DeselectHandles()
{
    if (!FHandle)
        return;
    // Only tools that replaced something are put back; a 0 in FOldFont, FOldPen or FOldBrush means
    // nothing was recorded. With Modes off, the colours and modes are not part of this restore.
    TToolState st;
    st.Modes = false;
    st.Font = FOldFont != 0;
    st.Pen = FOldPen != 0;
    st.Brush = FOldBrush != 0;
    st.FontHandle = FOldFont;
    st.PenHandle = FOldPen;
    st.BrushHandle = FOldBrush;
    if (st.Font || st.Pen || st.Brush)
        ApplyToolState(FHandle, st);
    // Cleared so that the next RequiredState records the originals of whatever DC is then in use.
    FOldPen = FOldBrush = FOldFont = 0;
}

// Brings the DC in line with the chosen tools before drawing, creating the DC if needed. Drawing
// methods call it before touching FHandle directly, because FHandle may be 0 until then.
void TCanvas::RequiredState(bool font, bool pen, bool brush)
{
    if (!FHandle)
        CreateHandle();
    if (!FHandle)
        return;
    // The tools and their colours and modes go into the DC in one call.
    TToolState st;
    if (font) {
        st.Font = true;
        st.FontHandle = FFont->Handle();
        st.TextColor = ColorToRGB(FFont->Color());
    }
    if (pen) {
        st.Pen = true;
        st.PenHandle = FPen->Handle();
        st.Rop2 = FPen->Rop2();
    }
    if (brush) {
        st.Brush = true;
        st.BrushHandle = FBrush->Handle();
        st.BkColor = ColorToRGB(FBrush->Color());
        // With any style but solid, the gaps in text, hatches and dashed lines let the background
        // show through.
        st.BkMode = FBrush->Style() == bsSolid ? OPAQUE : TRANSPARENT;
    }
    const TToolHandles old = ApplyToolState(FHandle, st);
    // Recorded the first time only. On later calls the replaced object is one of the canvas's own
    // earlier tools, and storing it would lose the DC's original.
    if (font && !FOldFont) FOldFont = old.Font;
    if (pen && !FOldPen) FOldPen = old.Pen;
    if (brush && !FOldBrush) FOldBrush = old.Brush;
}

void TCanvas::ToolChanged(TObject* sender)
{
    // Without a DC there is nothing to update; the tools are selected when one is created.
    if (!FHandle)
        return;
    // The comparison with each tool selects just the one that changed, leaving the others in the
    // DC untouched.
    RequiredState(sender == FFont.get(), sender == FPen.get(), sender == FBrush.get());
}

void TCanvas::Changing() { OnChanging(this); }
void TCanvas::Changed() { OnChange(this); }

TPoint TCanvas::PenPos()
{
    TPoint p;
    GetCurrentPositionEx(Handle(), &p);
    return p;
}

TRect TCanvas::ClipRect()
{
    TRect r;
    GetClipBox(Handle(), &r);
    return r;
}

TColor TCanvas::Pixels(int x, int y)
{
    return TColor(GetPixel(Handle(), x, y));
}

void TCanvas::SetPixels(int x, int y, TColor c)
{
    // Drawing methods announce themselves before and after, so that an owner can prepare for the
    // change and then react to it.
    Changing();
    RequiredState(false, true, false);
    SetPixel(FHandle, x, y, ColorToRGB(c));
    Changed();
}

// Moves the current position without announcing a change, since no pixels are touched.
void TCanvas::MoveTo(int x, int y) { MoveToEx(Handle(), x, y, nullptr); }

void TCanvas::LineTo(int x, int y)
{
    Changing();
    // The brush is needed for a line too: its colour and background mode decide how the gaps of a
    // dashed pen look.
    RequiredState(false, true, true);
    ::LineTo(FHandle, x, y);
    Changed();
}

void TCanvas::Polyline(const TPoint* pts, int count)
{
    Changing();
    RequiredState(false, true, true);
    ::Polyline(FHandle, pts, count);
    Changed();
}

void TCanvas::Polygon(const TPoint* pts, int count)
{
    Changing();
    RequiredState(false, true, true);
    ::Polygon(FHandle, pts, count);
    Changed();
}

void TCanvas::Rectangle(int l, int t, int r, int b)
{
    Changing();
    RequiredState(false, true, true);
    ::Rectangle(FHandle, l, t, r, b);
    Changed();
}

void TCanvas::Ellipse(int l, int t, int r, int b)
{
    Changing();
    RequiredState(false, true, true);
    ::Ellipse(FHandle, l, t, r, b);
    Changed();
}

void TCanvas::FillRect(const TRect& r)
{
    Changing();
    // The pen plays no part in a fill, so it is not selected here.
    RequiredState(false, false, true);
    ::FillRect(FHandle, &r, FBrush->Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& r)
{
    Changing();
    RequiredState(false, false, true);
    ::FrameRect(FHandle, &r, FBrush->Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& r)
{
    Changing();
    RequiredState(false, false, true);
    ::DrawFocusRect(FHandle, &r);
    Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    if (!graphic || graphic->Empty())
        return;
    // The notifications are left to the graphic's own drawing; this method only supplies the
    // destination at natural size.
    graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::TileDraw(int x, int y, int cols, int rows, TGraphic* graphic)
{
    if (!graphic || graphic->Empty() || cols <= 0 || rows <= 0)
        return;
    graphic->DrawTiled(this, x, y, cols, rows);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic)
{
    if (!graphic || graphic->Empty())
        return;
    graphic->Draw(this, r);
}

void TCanvas::CopyRect(const TRect& dst, TCanvas* canvas, const TRect& src)
{
    if (!canvas)
        return;
    Changing();
    // FCopyMode may be an operation that involves the brush, such as PATINVERT, so the brush has
    // to be current.
    RequiredState(false, false, true);
    StretchBlt(FHandle, dst.Left, dst.Top, dst.Width(), dst.Height(), canvas->Handle(), src.Left, src.Top,
               src.Width(), src.Height(), FCopyMode);
    Changed();
}

void TCanvas::BrushCopy(const TRect& dst, TBitmap* bitmap, const TRect& src, TColor color)
{
    if (!bitmap || bitmap->Empty() || dst.IsEmpty())
        return;
    Changing();
    RequiredState(false, false, true);
    // The copy at destination size, then the brush over every pixel of `color`, then onto the canvas.
    TBitmap tmp;
    // The scan below reads the rows of this temporary as 32-bit pixels, so it must have a 32-bit
    // format.
    tmp.SetSize(dst.Width(), dst.Height());
    StretchBlt(tmp.Canvas()->Handle(), 0, 0, dst.Width(), dst.Height(), bitmap->Canvas()->Handle(), src.Left,
               src.Top, src.Width(), src.Height(), SRCCOPY);
    // The surface stores pixels in another byte order than COLORREF, so the key is converted once
    // and compared with the alpha byte masked off.
    uint32_t key = ColorRefToPixel(ColorToRGB(color));
    TSurfacePtr s = tmp.Surface();
    std::vector<TRect> runs;
    for (int y = 0; y < s->Height(); ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(s->ScanLine(y));
        for (int x = 0; x < s->Width();) {
            if ((row[x] & 0xFFFFFF) != key) {
                ++x;
                continue;
            }
            int x0 = x;
            while (x < s->Width() && (row[x] & 0xFFFFFF) == key)
                ++x;
            // One rectangle per horizontal run, already in canvas coordinates: matches at x 3 to 5
            // give Left + 3 to Left + 6, the right edge being exclusive, and one row high.
            runs.push_back(TRect{dst.Left + x0, dst.Top + y, dst.Left + x, dst.Top + y + 1});
        }
    }
    // The copy has to come before the region fill, or it would cover the brush pixels.
    BitBlt(FHandle, dst.Left, dst.Top, dst.Width(), dst.Height(), tmp.Canvas()->Handle(), 0, 0, SRCCOPY);
    if (!runs.empty()) {
        // The header and the rectangles lie in one block: three runs take 32 + 3 * 16 = 80 bytes.
        // Without runs this is skipped, as the copy alone is the result.
        std::vector<uint8_t> buf(sizeof(RGNDATAHEADER) + runs.size() * sizeof(TRect));
        RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(runs.size()), 0, TRect{}};
        std::memcpy(buf.data(), &h, sizeof h);
        std::memcpy(buf.data() + sizeof h, runs.data(), runs.size() * sizeof(TRect));
        const TOwnedGdiHandle rgn(ExtCreateRegion(nullptr, DWORD(buf.size()), reinterpret_cast<RGNDATA*>(buf.data())));
        FillRgn(FHandle, rgn, FBrush->Handle());
    }
    Changed();
}

// Puts the DC's originals back and then selects the canvas tools again, which also records those
// originals anew.
void TCanvas::Refresh()
{
    DeselectHandles();
    if (FHandle)
        RequiredState(true, true, true);
}

void TCanvas::Lock()
{
    FLock.lock();
    // Raised only once the lock is held and lowered before it is released, so the writes to the
    // count are guarded by the lock itself.
    ++FLockCount;
}

bool TCanvas::TryLock()
{
    if (!FLock.try_lock())
        return false;
    ++FLockCount;
    return true;
}

void TCanvas::Unlock()
{
    // Must be called by the thread that holds the lock, once for each Lock or successful TryLock.
    --FLockCount;
    FLock.unlock();
}

namespace {

// The control canvases holding a DC they made themselves.
std::vector<TControlCanvas*>& CanvasesWithOwnDC()
{
    // CreateHandle adds a canvas, and FreeHandle and DropControlCanvasDC take it out. FreeHandle
    // also runs in the destructor, so no entry outlives its canvas.
    static std::vector<TControlCanvas*> list;
    return list;
}

}   // namespace

// Has to run here, while OnFreeDC still exists. It leaves FHandle at 0, so the base destructor
// finds nothing to restore.
TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::CreateHandle()
{
    // Without a callback, or when it returns 0, the canvas stays without a DC and RequiredState
    // returns without selecting anything.
    if (OnCreateDC) {
        HDC dc = OnCreateDC();
        if (dc) {
            SetHandle(dc);
            CanvasesWithOwnDC().push_back(this);
        }
    }
}

void TControlCanvas::FreeHandle()
{
    auto& own = CanvasesWithOwnDC();
    // Done before the check for a DC, so that the list entry goes even if the handle was already
    // cleared.
    own.erase(std::remove(own.begin(), own.end(), this), own.end());
    HDC dc = FHandle;
    if (!dc)
        return;
    // Detaching first puts the original tools back while the DC is still valid; only then may the
    // callback release it.
    SetHandle(0);
    if (OnFreeDC)
        OnFreeDC(dc);
}

// For a DC that is being given up elsewhere: the canvas using it lets go and OnFreeDC is not
// called. The next use of that canvas makes a new DC.
void DropControlCanvasDC(HDC dc)
{
    auto& own = CanvasesWithOwnDC();
    for (auto it = own.begin(); it != own.end(); ++it)
        if ((*it)->HandleAllocated() && (*it)->Handle() == dc) {
            // The pointer is taken out before erase invalidates the iterator, and the function
            // returns at once for the same reason. HandleAllocated is tested first because
            // Handle() would create a missing DC.
            TControlCanvas* c = *it;
            own.erase(it);
            c->SetHandle(0);
            return;
        }
}

void FreeControlCanvasDCs()
{
    // A copy is walked because FreeHandle removes entries from the live list. Canvases with a lock
    // count above 0 keep their DC.
    const std::vector<TControlCanvas*> own = CanvasesWithOwnDC();
    for (TControlCanvas* c : own)
        if (c->LockCount() == 0)
            c->FreeHandle();
}

// Draws width nested rings and leaves r as the area inside them: (0, 0, 100, 50) with width 2
// becomes (2, 2, 98, 48). A width of 0 or less draws nothing and leaves r alone.
void Frame3D(TCanvas* canvas, TRect& r, TColor top, TColor bottom, int width)
{
    if (!canvas)
        return;
    HDC dc = canvas->Handle();
    COLORREF t = ColorToRGB(top), b = ColorToRGB(bottom);
    for (int i = 0; i < width; ++i) {
        Frame3DRing(dc, r, t, b, BF_RECT);
        InflateRect(r, -1, -1);
    }
}

// The transparent argument is a key in pixel order, not a TColor; TBitmap::Draw converts its
// colour before calling this.
void TransparentStretch(TCanvas* canvas, const TRect& dst, const TSurface& source, const TRect& src, uint32_t transparent)
{
    if (!canvas)
        return;
    TransparentCopy(canvas->Handle(), dst.Left, dst.Top, dst.Width(), dst.Height(), source, src.Left, src.Top,
                    src.Width(), src.Height(), transparent);
}

// ---- TGraphic ----

void TGraphic::SetTransparent(bool v)
{
    if (v != FTransparent) {
        FTransparent = v;
        Changed(this);
    }
}

void TGraphic::DrawTiled(TCanvas* canvas, int x, int y, int cols, int rows)
{
    // The tile size is read once, and cells go out row by row: with 16 by 16 tiles from (10, 10),
    // column 2 of row 1 starts at (42, 26).
    const int w = Width(), h = Height();
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i)
            Draw(canvas, Bounds(x + i * w, y + j * h, w, h));
}

void TGraphic::SetModified(bool v)
{
    // Clearing the flag is silent; setting it notifies the listener, even if it was set already.
    FModified = v;
    if (v)
        OnChange(this);
}

void TGraphic::Changed(TObject*)
{
    // Marks the graphic before telling the listener, which may look at the flag.
    FModified = true;
    OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName)
{
    // Other programs may read the file meanwhile but not write it. The stream closes at the end of
    // the scope, also when loading throws.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmCreate);
    SaveToStream(&stream);
}


// ---- TBitmap ----

namespace {

// A memory DC with the owner's bitmap selected into it. The owner calls Rebind whenever its handle
// or surface is replaced, so that drawing reaches the current pixels. The owner outlives this
// canvas, which it holds.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* owner) : FOwner(owner) {}
    ~TBitmapCanvas() override { FreeDC(); }

    void Rebind()
    {
        if (!FHandle)
            return;
        HBITMAP h = FOwner->Handle();
        // An empty owner has no handle. Selecting the stock bitmap still pushes the old one out,
        // so its deferred deletion can finish.
        SelectObject(FHandle, h ? h : StockMonoBitmap());
        // A clip region set for the previous bitmap is removed, so it cannot cut off drawing on
        // the new one.
        SelectClipRgn(FHandle, 0);
    }

    void FreeDC()
    {
        if (!FHandle)
            return;
        HDC dc = FHandle;
        if (dc == FMadeDC) {
            // The canvas's own DC is deleted with everything selected into it, which lets go of the
            // bitmap and the tools (a tool deleted while selected goes then): nothing is put back first.
            FHandle = 0;
            FOldFont = FOldPen = FOldBrush = 0;
        } else {
            // The DC was handed in through SetHandle: its tools go back, and the stock bitmap
            // replaces the owner's, before the DC is deleted.
            SetHandle(0);
            SelectObject(dc, StockMonoBitmap());
        }
        FMadeDC = 0;
        DeleteDC(dc);
    }

protected:
    void CreateHandle() override
    {
        HDC dc = CreateCompatibleDC(0);
        HBITMAP h = FOwner->Handle();
        // A new memory DC keeps its default monochrome bitmap when the owner is empty.
        if (h)
            SelectObject(dc, h);
        FMadeDC = dc;
        // Comes after the bitmap is in the DC; it also selects all three tools.
        SetHandle(dc);
    }

private:
    TBitmap* FOwner;
    HDC FMadeDC = 0;   // the DC CreateHandle made
};

std::mutex& ResourceLock()
{
    // Made on first use and never destroyed, so registration works during static initialisation
    // and lookups still work at exit.
    static auto* m = new std::mutex();
    return *m;
}

std::map<std::string, std::pair<const void*, size_t>>& Resources()
{
    // Keyed by the upper-case name. The entries point to data registered elsewhere, and callers
    // must hold ResourceLock.
    static auto* r = new std::map<std::string, std::pair<const void*, size_t>>();
    return *r;
}

int BppOf(TPixelFormat pf)
{
    switch (pf) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    // The 15 and 16-bit formats are stored with 24 bits, so PixelFormat reports pf24bit for them
    // afterwards.
    case pf15bit: case pf16bit: case pf24bit: return 24;
    default: return 32;
    }
}

// The fixed 256-colour palette: 6 x 6 x 6 levels, then 40 greys.
std::vector<RGBQUAD> FixedPalette8()
{
    std::vector<RGBQUAD> p;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
    for (int i = 0; i < 40; ++i) {
        // Runs from 6 to 248 and so leaves out black and white, which the colour cube already has.
        // Together 216 + 40 fill the 256 entries.
        BYTE v = BYTE((i + 1) * 255 / 41);
        p.push_back(RGBQUAD{v, v, v, 0});
    }
    return p;
}

std::vector<RGBQUAD> FixedPalette4()
{
    // Written as red, green, blue from the high byte down; RGBToQuad turns them into the stored
    // order.
    static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                     0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::vector<RGBQUAD> p;
    for (uint32_t c : vga)
        p.push_back(RGBToQuad(c));
    return p;
}

// A copy of s at depth bpp: widening gives alpha 0, indexed targets take the nearest colour of a fixed
// palette, 1 bpp is white where the luminance is at least 128.
TSurfacePtr ConvertSurface(const TSurface& s, int bpp)
{
    // The row order of the source is kept, so the copy has the same orientation.
    TSurfacePtr d = TSurface::Create(s.Width(), s.Height(), bpp, s.TopDown());
    if (!d)
        throw EOutOfResources();
    if (bpp == 8)
        d->Palette() = FixedPalette8();
    else if (bpp == 4)
        d->Palette() = FixedPalette4();
    else if (bpp == 1)
        d->Palette() = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    std::vector<uint32_t> row(size_t(s.Width()));
    for (int y = 0; y < s.Height(); ++y) {
        s.ReadRow(y, row.data());
        uint8_t* out = d->ScanLine(y);
        for (int x = 0; x < s.Width(); ++x) {
            uint32_t v = row[size_t(x)];
            switch (bpp) {
            // Alpha passes through only from a source that has it; for other depths the top byte
            // is forced to 0.
            case 32: reinterpret_cast<uint32_t*>(out)[x] = s.BitCount() == 32 ? v : (v & 0xFFFFFF); break;
            case 24:
                out[3 * x] = uint8_t(v);
                out[3 * x + 1] = uint8_t(v >> 8);
                out[3 * x + 2] = uint8_t(v >> 16);
                break;
            case 1: {
                // The weights add up to 100, so the result stays within 0 to 255. Pure green gives
                // 150 and turns white, pure red gives 76 and turns black.
                int lum = (int((v >> 16) & 0xFF) * 30 + int((v >> 8) & 0xFF) * 59 + int(v & 0xFF) * 11) / 100;
                d->SetIndex(x, y, lum >= 128 ? 1 : 0);
                break;
            }
            default: d->SetIndex(x, y, d->NearestIndex(v & 0xFFFFFF)); break;
            }
        }
    }
    return d;
}

} // namespace

void RegisterResource(const std::string& name, const void* data, size_t size)
{
    std::lock_guard<std::mutex> guard(ResourceLock());
    // Only the pointer is stored, so data must stay valid for as long as the name can be looked
    // up. Registering a name again replaces its entry.
    Resources()[UpperCase(name)] = {data, size};
}

bool FindModuleResource(const std::string& module, const std::string& name, TResourceBytes& out)
{
    const std::string program = AppFileName();
    // An empty name, the program's full path or its bare file name means this program. A relative
    // path such as dir/tool matches only if it is the program name as a whole.
    const bool own = module.empty() || module == program ||
                     (module.find('/') == std::string::npos && module == ExtractFileName(program));
    if (!own)
        return false;
    std::lock_guard<std::mutex> guard(ResourceLock());
    auto it = Resources().find(UpperCase(name));
    if (it == Resources().end())
        return false;
    // Points into the registered data and must not be freed by the caller. On failure out is left
    // unchanged.
    out = TResourceBytes{it->second.first, it->second.second};
    return true;
}

bool IsBitmapResource(const TResourceBytes& res)
{
    // The size is tested first, so data shorter than two bytes is not read.
    return res.Data && res.Size >= 2 && std::memcmp(res.Data, "BM", 2) == 0;
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
    // The canvas goes first: its DC still has the bitmap selected and refers back to this object.
    FCanvas.reset();
    if (FHandle)
        DeleteObject(FHandle);
}

int TBitmap::Width() const { return FSurface ? FSurface->Width() : 0; }
int TBitmap::Height() const { return FSurface ? FSurface->Height() : 0; }
void TBitmap::SetWidth(int v) { SetSize(v, Height()); }
void TBitmap::SetHeight(int v) { SetSize(Width(), v); }

// The depth of the pixels if there are any, else the depth remembered for an empty bitmap.
static int FBppDefault(const TSurfacePtr& s, int stored) { return s ? s->BitCount() : stored; }

void TBitmap::SetSize(int w, int h) { Resize(w, h, true); }

void TBitmap::SetSizeForOverwrite(int w, int h) { Resize(w, h, false); }

// Sizes the bitmap; with `keep` the overlapping top-left content stays and new pixels are zero, without it
// (24 and 32 bits only) the pixels are unspecified but each row's padding is zero, so that nothing the
// memory held before can reach a file or a blit.
void TBitmap::Resize(int w, int h, bool keep)
{
    w = std::max(w, 0);
    h = std::max(h, 0);
    // Equal size returns early, even for SetSizeForOverwrite, and no change is announced.
    if (w == Width() && h == Height())
        return;
    if (w == 0 || h == 0) {
        // Read before the surface is dropped and stored again after it, so an 8-bit bitmap sized
        // to 0 and enlarged later is still 8-bit.
        int bpp = FBppDefault(FSurface, FEmptyBpp);
        SetSurface(nullptr);
        FEmptyBpp = bpp;
        return;
    }
    int bpp = FBppDefault(FSurface, FEmptyBpp);
    // Indexed rows share their last byte between pixels: those depths are always cleared.
    keep = keep || bpp < 24;
    TSurfacePtr s = TSurface::Create(w, h, bpp, true, keep);
    if (!s)
        throw EOutOfResources();
    if (!keep) {
        // The bytes of a row that hold pixels: 3 pixels at 24 bits use 9, so with a stride of 12
        // the last 3 are cleared.
        const size_t used = size_t(w) * size_t(bpp / 8);
        if (s->Stride() > used)
            for (int y = 0; y < h; ++y)
                std::memset(s->ScanLine(y) + used, 0, s->Stride() - used);
    } else if (FSurface) {
        // The old pixels are only read (they may be shared with other bitmaps).
        const TSurface& old = *FSurface;
        if (bpp <= 8)
            s->Palette() = old.Palette();
        // Shrinking cuts off the right and bottom; growing leaves the area outside the overlap at
        // zero.
        int cw = std::min(w, old.Width()), ch = std::min(h, old.Height());
        for (int y = 0; y < ch; ++y) {
            // Whole bytes per pixel can be copied by row. For 1 and 4 bits bpp / 8 would be 0, so
            // those go pixel by pixel.
            if (bpp >= 8)
                std::memcpy(s->ScanLine(y), old.ScanLine(y), size_t(cw) * size_t(bpp / 8));
            else
                for (int x = 0; x < cw; ++x)
                    s->SetIndex(x, y, old.GetIndex(x, y));
        }
    } else if (bpp == 1) {
        // A bitmap that had no pixels has no palette to take over, so an indexed depth starts with
        // its fixed one.
        s->Palette() = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (bpp == 8) {
        s->Palette() = FixedPalette8();
    } else if (bpp == 4) {
        s->Palette() = FixedPalette4();
    }
    SetSurface(s);
}

TPixelFormat TBitmap::PixelFormat() const
{
    switch (FBppDefault(FSurface, FEmptyBpp)) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    default: return pf32bit;
    }
}

void TBitmap::SetPixelFormat(TPixelFormat v)
{
    if (v == pfCustom)
        return;
    int bpp = BppOf(v);
    if (!FSurface) {
        // There is nothing to convert yet; Resize uses the remembered depth when pixels are first
        // allocated.
        FEmptyBpp = bpp;
        return;
    }
    // Compares stored depths, so asking for pf16bit on a 24-bit bitmap does nothing.
    if (bpp == FSurface->BitCount())
        return;
    SetSurface(ConvertSurface(*FSurface, bpp));
}

void TBitmap::SetMonochrome(bool v)
{
    if (v != Monochrome())
        SetPixelFormat(v ? pf1bit : pfDevice);
}

HBITMAP TBitmap::Handle()
{
    // The handle is made on demand around the current surface. An empty bitmap returns 0.
    if (!FHandle && FSurface)
        FHandle = CreateBitmapFromSurface(FSurface);
    return FHandle;
}

void TBitmap::SetHandle(HBITMAP h)
{
    TSurfacePtr s = GetBitmapSurface(h);
    // A non-zero handle without a surface is refused and nothing changes, while 0 empties the
    // bitmap. An accepted handle belongs to the bitmap from then on.
    if (h && !s)
        return;
    if (FHandle && FHandle != h)
        DeleteObject(FHandle);
    FHandle = 0;
    FSurface = s;
    FHandle = h;
    // After the new handle is stored, because Rebind asks the owner for it.
    if (FCanvas)
        static_cast<TBitmapCanvas*>(FCanvas.get())->Rebind();
    Changed(this);
}

HBITMAP TBitmap::ReleaseHandle()
{
    // Creates the handle if there is none yet, so a bitmap with pixels gives one away in either
    // case.
    HBITMAP h = Handle();
    // The caller owns the handle now; the bitmap keeps a copy of the pixels.
    if (FCanvas)
        static_cast<TBitmapCanvas*>(FCanvas.get())->FreeDC();
    // Forgotten here so that the destructor and later changes do not delete the caller's handle.
    FHandle = 0;
    if (FSurface)
        FSurface = FSurface->Share();
    return h;
}

// The common path for replacing the pixels: loading, resizing, converting and assigning end here.
// A null surface empties the bitmap.
void TBitmap::SetSurface(TSurfacePtr s)
{
    HBITMAP old = FHandle;
    // Cleared before Rebind, so the canvas gets a handle made for the new surface and not the old
    // one.
    FHandle = 0;
    FSurface = std::move(s);
    // The depth to start from if the bitmap is emptied later; Resize overrides it when it wants to
    // keep the old depth.
    if (FSurface)
        FEmptyBpp = 32;
    if (FCanvas)
        static_cast<TBitmapCanvas*>(FCanvas.get())->Rebind();
    if (old)
        DeleteObject(old);   // deferred until the canvas has let go of it
    Changed(this);
}

void TBitmap::Rebind()
{
    if (FCanvas)
        static_cast<TBitmapCanvas*>(FCanvas.get())->Rebind();
}

uint8_t* TBitmap::ScanLine(int y)
{
    // An empty bitmap has no rows, so any index throws for it, 0 included.
    if (!FSurface || y < 0 || y >= FSurface->Height())
        throw EListError::IndexOutOfBounds(y);
    // The row may be written through the pointer later on, so the pixels are no longer shared.
    FSurface->Pin();
    return FSurface->ScanLine(y);
}

TCanvas* TBitmap::Canvas()
{
    // Made on first use and kept, so callers get the same object each time; it ends with the
    // bitmap.
    if (!FCanvas)
        FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

TColor TBitmap::TransparentColor() const
{
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault)
        return FTransparentColor;
    if (!FSurface)
        return clDefault;
    // In automatic mode the bottom-left pixel names the colour, so drawing over that pixel changes
    // what is transparent.
    return TColor(PixelToColorRef(FSurface->GetPixelBGRA(0, FSurface->Height() - 1) & 0xFFFFFF));
}

void TBitmap::SetTransparentColor(TColor v)
{
    FTransparentColor = v;
    // The mode follows the colour: clDefault returns to automatic, and any other value fixes it.
    FTransparentMode = v == clDefault ? tmAuto : tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode v)
{
    if (v == FTransparentMode)
        return;
    if (v == tmAuto)
        FTransparentColor = clDefault;
    else if (FTransparentColor == clDefault)
        FTransparentColor = TransparentColor();
    FTransparentMode = v;
    Changed(this);
}

// Replaces the picture by a 1-bit mask that is white where a pixel had the colour and black
// elsewhere. Alpha is ignored in the comparison, and the original pixels are gone from this
// bitmap.
void TBitmap::Mask(TColor color)
{
    if (!FSurface)
        return;
    uint32_t key = ColorRefToPixel(ColorToRGB(color));
    TSurfacePtr m = TSurface::Create(FSurface->Width(), FSurface->Height(), 1, true);
    if (!m)
        throw EOutOfResources();
    m->Palette() = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    std::vector<uint32_t> row(size_t(FSurface->Width()));
    for (int y = 0; y < FSurface->Height(); ++y) {
        FSurface->ReadRow(y, row.data());
        for (int x = 0; x < FSurface->Width(); ++x)
            if ((row[size_t(x)] & 0xFFFFFF) == key)
                m->SetIndex(x, y, 1);
    }
    SetSurface(m);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r)
{
    if (!canvas || !FSurface)
        return;
    TRect src{0, 0, FSurface->Width(), FSurface->Height()};
    if (Transparent()) {
        // The keyed copy reads the surface directly and does not use the copy mode of the target
        // canvas.
        TransparentStretch(canvas, r, *FSurface, src, ColorRefToPixel(ColorToRGB(TransparentColor())));
        return;
    }
    // Asking for the own canvas's handle makes a DC with this bitmap selected, which the blit
    // needs as its source.
    StretchBlt(canvas->Handle(), r.Left, r.Top, r.Width(), r.Height(), Canvas()->Handle(), 0, 0, src.Right,
               src.Bottom, canvas->CopyMode());
}

void TBitmap::DrawTiled(TCanvas* canvas, int x, int y, int cols, int rows)
{
    if (!canvas || !FSurface)
        return;
    // Transparent copies go through the keyed copy one tile at a time.
    if (Transparent()) {
        TGraphic::DrawTiled(canvas, x, y, cols, rows);
        return;
    }
    // The whole grid goes to the layer below in one call, with this bitmap as the tile.
    TileBlt(canvas->Handle(), x, y, cols, rows, Canvas()->Handle(), 0, 0, FSurface->Width(), FSurface->Height(),
            canvas->CopyMode());
}

void TBitmap::LoadFromStream(TStream* stream)
{
    TBytes data = ReadRest(stream, [] { return EInvalidGraphic::InvalidBitmap(); });
    // Decoding finishes before SetSurface is entered, so input that makes it throw leaves the old
    // picture in place.
    SetSurface(DecodeBmp(data.data(), data.size()));
}

void TBitmap::SaveToStream(TStream* stream)
{
    // An empty bitmap writes nothing, not even a header.
    if (!FSurface)
        return;
    TBytes data = EncodeBmp(*FSurface);
    stream->WriteBuffer(data.data(), int64_t(data.size()));
}

void TBitmap::LoadFromResourceName(const std::string& name)
{
    std::pair<const void*, size_t> res{nullptr, 0};
    {
        // Only the lookup needs the lock; the pointer and size are copied out so that decoding
        // runs without it.
        std::lock_guard<std::mutex> guard(ResourceLock());
        auto it = Resources().find(UpperCase(name));
        if (it != Resources().end())
            res = it->second;
    }
    if (!res.first)
        throw EResNotFound::NotFound(name);
    SetSurface(DecodeBmp(static_cast<const uint8_t*>(res.first), res.second));
}

void TBitmap::Assign(TPersistent* Source)
{
    if (!Source) {
        SetSurface(nullptr);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        if (b == this)
            return;
        // The pixels are copied when one of the two bitmaps is first written.
        TSurfacePtr s = b->FSurface ? b->FSurface->Share() : nullptr;
        if (b->FSurface && !s)
            throw EOutOfResources();
        // The transparency settings are copied before SetSurface, whose notification lets
        // listeners redraw with them.
        FTransparent = b->FTransparent;
        FTransparentColor = b->FTransparentColor;
        FTransparentMode = b->FTransparentMode;
        // With no pixels to carry the depth, the remembered one is copied instead.
        if (!s)
            FEmptyBpp = b->FEmptyBpp;
        SetSurface(s);
        return;
    }
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        // An empty picture hands on a null graphic, which clears this bitmap through the first
        // branch.
        Assign(p->Graphic());
        return;
    }
    TGraphic::Assign(Source);
}

std::unique_ptr<TGraphic> TBitmap::NewOfSameClass() const { return std::make_unique<TBitmap>(); }

void TBitmap::AssignTo(TPersistent* Dest)
{
    TGraphic::AssignTo(Dest);
}

// ---- TPicture ----

namespace {

std::mutex& FormatLock()
{
    static auto* m = new std::mutex();
    return *m;
}

std::map<std::string, TGraphicClass>& Formats()
{
    // The built-in extensions are entered once, on first use. Callers hold FormatLock while they
    // use the map.
    static auto* f = [] {
        auto* m = new std::map<std::string, TGraphicClass>();
        (*m)["bmp"] = [] { return std::unique_ptr<TGraphic>(new TBitmap()); };
        (*m)["png"] = [] { return std::unique_ptr<TGraphic>(new TPngImage()); };
        (*m)["ico"] = [] { return std::unique_ptr<TGraphic>(new TIcon()); };
        (*m)["jpg"] = [] { return std::unique_ptr<TGraphic>(new TJPEGImage()); };
        (*m)["jpeg"] = [] { return std::unique_ptr<TGraphic>(new TJPEGImage()); };
        (*m)["gif"] = [] { return std::unique_ptr<TGraphic>(new TGIFImage()); };
        (*m)["wmf"] = [] { return std::unique_ptr<TGraphic>(new TMetafile()); };
        (*m)["emf"] = [] { return std::unique_ptr<TGraphic>(new TMetafile()); };
        return m;
    }();
    return *f;
}

} // namespace

void TPicture::RegisterFileFormat(const std::string& ext, TGraphicClass make)
{
    std::lock_guard<std::mutex> guard(FormatLock());
    // The extension is given without its dot, and case does not matter. A second registration
    // replaces the first, the built-in ones included.
    Formats()[LowerCase(ext)] = std::move(make);
}

std::unique_ptr<TGraphic> TPicture::CreateForExtension(const std::string& fileName)
{
    std::string ext = ExtractFileExt(fileName);
    // For photo.PNG the dot is removed here and the lookup is made with png.
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    TGraphicClass make;
    {
        std::lock_guard<std::mutex> guard(FormatLock());
        auto it = Formats().find(LowerCase(ext));
        if (it != Formats().end())
            make = it->second;
    }
    if (!make)
        throw EInvalidGraphic::UnknownExtension(ext);
    // Called after the lock is released, so a factory may itself register a format without
    // blocking on it.
    return make();
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Take(std::unique_ptr<TGraphic> g)
{
    // The previous graphic is destroyed here, so pointers obtained earlier from Bitmap(), Png() or
    // Icon() are no longer valid.
    FGraphic = std::move(g);
    // Later edits to the graphic are passed on as changes of the picture.
    if (FGraphic)
        FGraphic->OnChange = TNotifyEvent(this, &TPicture::Changed);
    Changed(this);
}

void TPicture::Changed(TObject*) { OnChange(this); }

void TPicture::SetGraphic(TGraphic* graphic)
{
    if (!graphic) {
        Take(nullptr);
        return;
    }
    // Assigning the graphic it already holds changes nothing and sends no notification.
    if (graphic == FGraphic.get())
        return;
    // The copy has the class of the original, so a PNG stays a PNG. The caller keeps its own
    // object.
    std::unique_ptr<TGraphic> copy = graphic->NewOfSameClass();
    copy->Assign(graphic);
    Take(std::move(copy));
}

TBitmap* TPicture::Bitmap()
{
    // A graphic of another kind is replaced by an empty bitmap, not converted, so asking for
    // Bitmap() on a picture holding a PNG loses that PNG. An empty picture takes the same path.
    if (!dynamic_cast<TBitmap*>(FGraphic.get()))
        Take(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(FGraphic.get());
}

TPngImage* TPicture::Png()
{
    // As with Bitmap(), a different kind of graphic is discarded in favour of a new empty one.
    if (!dynamic_cast<TPngImage*>(FGraphic.get()))
        Take(std::make_unique<TPngImage>());
    return static_cast<TPngImage*>(FGraphic.get());
}

TIcon* TPicture::Icon()
{
    if (!dynamic_cast<TIcon*>(FGraphic.get()))
        Take(std::make_unique<TIcon>());
    return static_cast<TIcon*>(FGraphic.get());
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    std::unique_ptr<TGraphic> g = CreateForExtension(fileName);
    // Loads into a new object first; if it throws, the picture keeps what it had.
    g->LoadFromFile(fileName);
    Take(std::move(g));
}

void TPicture::SaveToFile(const std::string& fileName)
{
    // The graphic writes its own format whatever the extension says, and an empty picture creates
    // no file.
    if (FGraphic)
        FGraphic->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent* Source)
{
    if (!Source) {
        // Null clears the picture; another picture or a single graphic is copied through
        // SetGraphic.
        SetGraphic(nullptr);
    } else if (auto* p = dynamic_cast<TPicture*>(Source)) {
        SetGraphic(p->Graphic());
    } else if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(g);
    } else {
        TPersistent::Assign(Source);
    }
}

void TPicture::AssignTo(TPersistent* Dest)
{
    if (FGraphic && dynamic_cast<TGraphic*>(Dest)) {
        // The destination decides how to convert, since it gets the graphic itself and not the
        // picture.
        Dest->Assign(FGraphic.get());
        return;
    }
    TPersistent::AssignTo(Dest);
}

// ---- TCanvas text ----

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    Changing();
    // The brush supplies the background colour and decides whether the area behind the letters is
    // filled.
    RequiredState(true, false, true);
    ::TextOut(FHandle, x, y, text);
    // The current position moves to the end of the text: at x = 10 with a width of 42 it ends at
    // 52, so further text can continue from PenPos.
    MoveTo(x + TextWidth(text), y);
    Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text)
{
    Changing();
    RequiredState(true, false, true);
    // The text is cut at r in any case; r is filled with the background colour first unless the
    // brush is clear.
    UINT options = ETO_CLIPPED | (FBrush->Style() != bsClear ? ETO_OPAQUE : 0);
    ::ExtTextOut(FHandle, x, y, options, &r, text, nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const std::string& text)
{
    // Only the font affects the measurement. The call also creates the DC if there is none, so
    // measuring works before anything is drawn.
    RequiredState(true, false, false);
    TSize s;
    GetTextExtentPoint32(FHandle, text, &s);
    return s;
}

int TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }
