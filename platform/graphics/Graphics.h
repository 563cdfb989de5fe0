// The graphic classes: fonts, pens and brushes as objects, TCanvas over a device context, TGraphic and
// TBitmap, TPicture, and the helpers that draw with them.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Classes.h"
#include "Gdi.h"
#include "Method.h"
#include "Streams.h"

class TCanvas;
class TGraphic;
class TBitmap;

// ---- font styles ----
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> s)
    {
        for (TFontStyle f : s)
            FBits = uint8_t(FBits | (1u << f));
    }
    constexpr bool Contains(TFontStyle s) const { return (FBits >> s) & 1; }
    constexpr TFontStyles operator+(TFontStyle s) const { TFontStyles r(*this); r.FBits = uint8_t(FBits | (1u << s)); return r; }
    constexpr TFontStyles operator-(TFontStyle s) const { TFontStyles r(*this); r.FBits = uint8_t(FBits & ~(1u << s)); return r; }
    constexpr bool operator==(const TFontStyles&) const = default;
    constexpr uint8_t Bits() const { return FBits; }
    constexpr bool Empty() const { return FBits == 0; }

private:
    uint8_t FBits = 0;
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
    pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
using TCopyMode = DWORD;

// ---- tools ----

// The base of fonts, pens and brushes: a handle made on demand and remade after a change of the values
// it stands for (a font's colour and a pen's mode are not among them). Values a stock object has take
// that object, which is shared and never deleted. Every change is announced through OnChange.
class TGraphicsObject : public TPersistent {
    DECLARE_CLASS(TGraphicsObject, TPersistent)
public:
    ~TGraphicsObject() override;
    TNotifyEvent OnChange;

protected:
    void Changed();
    void FreeHandle();
    // Takes `stock` as the handle when it is not 0 (a stock object with the tool's values, shared and never
    // deleted); true when it did.
    bool UseStockHandle(HGDIOBJ stock);
    HGDIOBJ FHandle = 0;
    bool FStockHandle = false;
};

class TFont : public TGraphicsObject {
    DECLARE_CLASS(TFont, TGraphicsObject)
public:
    TFont();
    void Assign(TPersistent* Source) override;

    HFONT Handle();
    void SetHandle(HFONT h);   // takes the LOGFONT of h
    std::string Name() const { return FName; }
    void SetName(const std::string& v);
    int Height() const { return FHeight; }
    void SetHeight(int v);
    // Points at 96 DPI: Height = -round(Size * 96 / 72).
    int Size() const;
    void SetSize(int v);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    uint8_t Charset() const { return FCharset; }
    void SetCharset(uint8_t v);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch v);
    int Orientation() const { return 0; }
    LOGFONT GetLogFont() const;

private:
    std::string FName = "Tahoma";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    uint8_t FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
};

class TPen : public TGraphicsObject {
    DECLARE_CLASS(TPen, TGraphicsObject)
public:
    void Assign(TPersistent* Source) override;
    HPEN Handle();
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    int Width() const { return FWidth; }
    void SetWidth(int v);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle v);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode v);
    int Rop2() const;   // the raster-2 mode of Mode

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

class TBrush : public TGraphicsObject {
    DECLARE_CLASS(TBrush, TGraphicsObject)
public:
    TBrush();
    ~TBrush() override;
    void Assign(TPersistent* Source) override;
    HBRUSH Handle();
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v);
    // A pattern bitmap (copied); null removes it.
    TBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(TBitmap* v);

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    std::unique_ptr<TBitmap> FBitmap;
};

// ---- canvas ----

class TCanvas : public TPersistent {
    DECLARE_CLASS(TCanvas, TPersistent)
public:
    TCanvas();
    ~TCanvas() override;

    // The device context drawn on. Binding selects the canvas's tools into it; 0 unbinds.
    HDC Handle();
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return FHandle != 0; }

    TPen* Pen() const { return FPen.get(); }
    TBrush* Brush() const { return FBrush.get(); }
    TFont* Font() const { return FFont.get(); }
    void SetPen(TPen* v) { FPen->Assign(v); }
    void SetBrush(TBrush* v) { FBrush->Assign(v); }
    void SetFont(TFont* v) { FFont->Assign(v); }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode v) { FCopyMode = v; }
    TPoint PenPos();
    void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }
    TRect ClipRect();
    TColor Pixels(int x, int y);
    void SetPixels(int x, int y, TColor c);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const TPoint* pts, int count);
    void Polygon(const TPoint* pts, int count);
    void Rectangle(int l, int t, int r, int b);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int l, int t, int r, int b);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void DrawFocusRect(const TRect& r);
    void Draw(int x, int y, TGraphic* graphic);
    // Draws the graphic cols x rows times edge to edge from (x, y): the pixels of Draw at each of those
    // places, drawn in one pass where the graphic can.
    void TileDraw(int x, int y, int cols, int rows, TGraphic* graphic);
    void StretchDraw(const TRect& r, TGraphic* graphic);
    // StretchBlt with CopyMode.
    void CopyRect(const TRect& dst, TCanvas* canvas, const TRect& src);
    // Copies src of bitmap with the pixels of `color` replaced by the brush.
    void BrushCopy(const TRect& dst, TBitmap* bitmap, const TRect& src, TColor color);
    void TextOut(int x, int y, const std::string& text);
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    TSize TextExtent(const std::string& text);
    void Refresh();

    // One thread draws on a canvas at a time: workers draw on bitmaps only under the lock.
    void Lock();
    bool TryLock();
    void Unlock();
    int LockCount() const { return FLockCount; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void CreateHandle() {}
    void RequiredState(bool font, bool pen, bool brush);
    void Changing();
    void Changed();
    void DeselectHandles();
    void ToolChanged(TObject* sender);

    HDC FHandle = 0;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TCopyMode FCopyMode = SRCCOPY;
    HGDIOBJ FOldFont = 0, FOldPen = 0, FOldBrush = 0;
    std::recursive_mutex FLock;
    int FLockCount = 0;
};

// A canvas over a device context someone else owns (a control's DC, or any foreign DC).
class TControlCanvas : public TCanvas {
    DECLARE_CLASS(TControlCanvas, TCanvas)
public:
    ~TControlCanvas() override;
    // Hook for the window system: makes the DC when the canvas is first used (0 = none).
    std::function<HDC()> OnCreateDC;
    std::function<void(HDC)> OnFreeDC;
    void FreeHandle();

protected:
    void CreateHandle() override;
};

// ---- graphics ----

class TGraphic : public TPersistent {
    DECLARE_CLASS(TGraphic, TPersistent)
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int v) = 0;
    virtual void SetHeight(int v) = 0;
    virtual bool Empty() const = 0;
    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool v);
    bool Modified() const { return FModified; }
    void SetModified(bool v);
    virtual void Draw(TCanvas* canvas, const TRect& r) = 0;
    // Draw at cols x rows places of the graphic's size edge to edge from (x, y) (canvas TileDraw).
    virtual void DrawTiled(TCanvas* canvas, int x, int y, int cols, int rows);
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);
    // A new, empty graphic of the same class.
    virtual std::unique_ptr<TGraphic> NewOfSameClass() const = 0;
    TNotifyEvent OnChange;

protected:
    virtual void Changed(TObject* sender);
    bool FTransparent = false;
    bool FModified = false;
};

using TGraphicClass = std::function<std::unique_ptr<TGraphic>()>;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };
enum TBitmapHandleType { bmDIB, bmDDB };

class TBitmap : public TGraphic {
    DECLARE_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(TPersistent* Source) override;

    int Width() const override;
    int Height() const override;
    void SetWidth(int v) override;
    void SetHeight(int v) override;
    // Keeps the overlapping top-left content; new pixels are zero. Raises EOutOfResources beyond the
    // surface limits.
    void SetSize(int w, int h);
    // SetSize for a caller that writes every pixel afterwards: at 24 and 32 bits the pixels are left as
    // the memory holds them (neither kept nor cleared); the padding at the end of each row is zero. Other
    // depths, and an unchanged size, behave as SetSize.
    void SetSizeForOverwrite(int w, int h);
    bool Empty() const override { return !FSurface; }
    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat v);
    bool Monochrome() const { return FSurface && FSurface->BitCount() == 1; }
    void SetMonochrome(bool v);
    TBitmapHandleType HandleType() const { return bmDIB; }
    void SetHandleType(TBitmapHandleType) {}
    // The DIB section (0 for an empty bitmap).
    HBITMAP Handle();
    // Takes over a bitmap handle made by the caller (the bitmap owns it from now on).
    void SetHandle(HBITMAP h);
    HBITMAP ReleaseHandle();
    uint8_t* ScanLine(int y);
    TCanvas* Canvas();
    TColor TransparentColor() const;
    void SetTransparentColor(TColor v);
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode v);
    // A 1-bit mask: 1 (white) where the pixel's colour is `color`, 0 elsewhere.
    void Mask(TColor color);
    void Draw(TCanvas* canvas, const TRect& r) override;
    void DrawTiled(TCanvas* canvas, int x, int y, int cols, int rows) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void LoadFromResourceName(const std::string& name);
    void Dormant() {}
    void FreeImage() {}

    // The platform's own access to the pixels (null when empty).
    TSurfacePtr Surface() const { return FSurface; }
    // Replaces the pixels with `s` (shared, not copied).
    void SetSurface(TSurfacePtr s);
    std::unique_ptr<TGraphic> NewOfSameClass() const override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    void Rebind();
    void Resize(int w, int h, bool keep);
    TSurfacePtr FSurface;
    HBITMAP FHandle = 0;
    std::unique_ptr<TCanvas> FCanvas;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
    int FEmptyBpp = 32;   // the depth an empty bitmap takes when sized
};

// Compiled-in data for LoadFromResourceName: the project registers its images by name (letter case
// ignored). They are the resources of the program's module.
void RegisterResource(const std::string& name, const void* data, size_t size);
struct TResourceBytes {
    const void* Data = nullptr;
    size_t Size = 0;
};
// The named resource of a module: the program's own module (named "", by the program's path or by its
// file name, as a module beside the program is found) carries the registered resources; every other
// module carries none. False when the module has no resource of that name.
bool FindModuleResource(const std::string& module, const std::string& name, TResourceBytes& out);
// Whether a resource is a bitmap (a BMP file image).
bool IsBitmapResource(const TResourceBytes& res);

// ---- picture ----

class TPngImage;
class TIcon;

class TPicture : public TPersistent {
    DECLARE_CLASS(TPicture, TPersistent)
public:
    TPicture();
    ~TPicture() override;
    void Assign(TPersistent* Source) override;

    TGraphic* Graphic() const { return FGraphic.get(); }
    // A copy of graphic (null clears).
    void SetGraphic(TGraphic* graphic);
    TBitmap* Bitmap();
    TPngImage* Png();
    TIcon* Icon();
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    TNotifyEvent OnChange;

    // Picture formats by extension (lower case, without the dot).
    static void RegisterFileFormat(const std::string& ext, TGraphicClass make);
    static std::unique_ptr<TGraphic> CreateForExtension(const std::string& fileName);

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    void Changed(TObject* sender);
    void Take(std::unique_ptr<TGraphic> g);
    std::unique_ptr<TGraphic> FGraphic;
};

// Draws `width` rings of a 3D frame: `top` on the top row and left column, `bottom` on the right column
// and bottom row; r becomes the inner rectangle.
void Frame3D(TCanvas* canvas, TRect& r, TColor top, TColor bottom, int width);

// Copies src of `source` to dst of canvas through the stretch mapping, skipping pixels whose B, G, R
// equal `transparent` (a 0x00RRGGBB pixel value).
void TransparentStretch(TCanvas* canvas, const TRect& dst, const TSurface& source, const TRect& src, uint32_t transparent);
