// bsEffects: the skin's 32-bit image with per-pixel alpha (TbsBitmap), the pixel kernels and drawing
// routines under it, bitmap links and image utilities, and the 24-bit effect image with its transitions
// and filters (TbsEffectBmp). Everything here runs on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "Streams.h"

// ---------------------------------------------------------------------------------------------------------
// Pixels

// A 32-bit pixel: as an integer 0xAARRGGBB, in memory blue, green, red, alpha. Colour channels are not
// premultiplied unless a routine says so.
using TbsColor = uint32_t;
using PbsColorArray = TbsColor*;
// A growable row buffer.
using TArrayOfseColor = std::vector<TbsColor>;

// The key colour: the fully transparent pixel of a bitmap whose Transparent flag is set.
constexpr TbsColor bsTransparentKey = 0x007F007F;

constexpr uint8_t bsAlphaOf(TbsColor c) { return uint8_t(c >> 24); }
constexpr TbsColor bsColor(int r, int g, int b, int a = 255)
{
    return (TbsColor(a & 0xFF) << 24) | (TbsColor(r & 0xFF) << 16) | (TbsColor(g & 0xFF) << 8) | TbsColor(b & 0xFF);
}

// The transitions and inactive-caption effects a skin entry names (applied by ApplyMorph and
// ApplyInActiveEffect below).
enum TbsMorphKind { mkDefault, mkGradient, mkLeftGradient, mkRightGradient, mkLeftSlide, mkRightSlide, mkPush };
enum TbsInActiveEffect { ieBrightness, ieDarkness, ieGrayScale, ieNoise, ieSplitBlur, ieInvert };

// ---------------------------------------------------------------------------------------------------------
// Pixel kernels. Count is a number of pixels; a Count below 1, or a rectangle without pixels, changes
// nothing. The rectangle kernels take inclusive bounds in a buffer of RowLength-pixel rows.

struct TbsPixelKernels {
    TbsColor (*BlendPixel)(TbsColor Front, TbsColor Back);
    void (*BlendRow)(const TbsColor* Src, TbsColor* Dst, int Count);
    // Src pixels whose red-green-blue is not the key colour's go to Dst with alpha 255.
    void (*TransparentRow)(const TbsColor* Src, TbsColor* Dst, int Count);
    // Copied from the first pixel on; nothing when Src and Dst are one address.
    void (*CopyRow)(const TbsColor* Src, TbsColor* Dst, int Count);
    void (*FillRow)(TbsColor* Dst, int Count, TbsColor Color);
    void (*FillRectPixels)(TbsColor* Bits, int RowLength, int Left, int Top, int Right, int Bottom, TbsColor Color);
    void (*SetAlphaRow)(TbsColor* Dst, int Count, uint8_t Alpha);
    void (*SetAlphaRect)(TbsColor* Bits, int RowLength, int Left, int Top, int Right, int Bottom, uint8_t Alpha);
    // Pixels whose red-green-blue equals Color's get alpha 0.
    void (*ClearKeyColorAlpha)(TbsColor* Dst, int Count, TbsColor Color);
};

// The table every caller goes through, filled once at start-up (InitPixelKernels).
extern TbsPixelKernels bsKernels;

// The two blend variants. Plain: colour (F·a + B·(255 − a)) div 256 with an opaque result. MMX numbers:
// all four channels (F·a + B·(256 − a)) div 256. Both copy at a = 255 and keep B at a = 0 in the rows; the
// MMX pixel blend applies its formula at every alpha.
TbsColor BlendPixelPlain(TbsColor Front, TbsColor Back);
TbsColor BlendPixelMMX(TbsColor Front, TbsColor Back);
void BlendRowPlain(const TbsColor* Src, TbsColor* Dst, int Count);
void BlendRowMMX(const TbsColor* Src, TbsColor* Dst, int Count);

// Whether the processor has the multimedia extension whose blend numbers the table then uses.
bool HasMMX();
void InitPixelKernels();
// Separates the multimedia kernels from following floating-point work. Nothing to do on this platform.
void EndMMX();
// No transparent-blit library exists here: always False, transparent drawing uses the software routine.
bool IsMsImg32Loaded();

// ---------------------------------------------------------------------------------------------------------
// Drawing routines. Source is the bitmap drawn; rectangles are right- and bottom-exclusive. The opaque,
// alpha and transparent members of a family are one algorithm with CopyRow, BlendRow or TransparentRow as
// the row step; the Source's flags choose among them (AlphaBlend first, then Transparent, else opaque).

class TbsBitmap;

using TbsDrawToDCProc = void (*)(HDC DC, int DstLeft, int DstTop, int DstWidth, int DstHeight, TbsBitmap& Source,
                                 int SrcLeft, int SrcTop, int SrcWidth, int SrcHeight);
using TbsStretchProc = void (*)(TbsBitmap& Dest, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect,
                                TbsBitmap& Source);
using TbsCopyRectProc = void (*)(TbsBitmap& Dest, const TRect& DestRect, TbsBitmap& Source, int SrcX, int SrcY);
using TbsStretchToDIBProc = void (*)(TbsColor* Bits, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect,
                                     TbsBitmap& Source, int DIBHeight, int DIBWidth);
// The pixels of the DIB section selected in DC (nil and 0, 0, 0 when there is none).
using TbsGetDCBitmapBitsProc = TbsColor* (*)(HDC DC, int& Width, int& Height, int& BitCount);

struct TbsDrawRoutines {
    TbsDrawToDCProc DrawToDCOpaque, DrawToDCAlpha, DrawToDCTransparent;
    TbsStretchProc StretchOpaque, StretchAlpha, StretchTransparent;
    TbsCopyRectProc CopyRectOpaque, CopyRectAlpha, CopyRectTransparent;
    TbsStretchToDIBProc StretchToDIBOpaque, StretchToDIBAlpha, StretchToDIBTransparent;
    TbsGetDCBitmapBitsProc GetDCBitmapBits;
};

extern TbsDrawRoutines bsDrawRoutines;
void InitDrawRoutines();

// The tiles that Tile lays over DstRect from SrcRect: sw x sh tiles from DstRect's top-left corner,
// columns left to right and rows top to bottom, each cut to DstRect and taking the top-left part of
// SrcRect of its own size. Only tiles meeting Visible are reported (the others could draw nothing).
// Fn(tile, tile source) runs per tile; returns the number of tiles reported.
int ForEachTile(const TRect& DstRect, const TRect& SrcRect, const TRect& Visible,
                const std::function<void(const TRect& Tile, const TRect& TileSrc)>& Fn);

// ---------------------------------------------------------------------------------------------------------
// TbsBitmap

class TbsBitmapLink;

// A 32-bit top-down DIB section selected into a memory DC of its own, so GDI draws into it through DC or
// Canvas while the pixel routines reach the same memory through Bits. The AlphaBlend and Transparent
// flags decide how it is drawn on other surfaces.
class TbsBitmap : public TPersistent {
    DECLARE_CLASS(TbsBitmap, TPersistent)
public:
    TbsBitmap();
    ~TbsBitmap() override;
    TbsBitmap(const TbsBitmap&) = delete;
    TbsBitmap& operator=(const TbsBitmap&) = delete;

    // ---- life cycle and pixels ----
    // Absolute values; 0 or the current size changes nothing. Raises "Can't allocate the DIB handle",
    // "Can't create compatible DC" or "Can't bslect an object into DC", leaving the bitmap empty with its
    // old Width and Height.
    void SetSize(int AWidth, int AHeight);
    bool Empty() const { return FHandle == 0; }
    void Clear(TbsColor Color);
    // Unchecked addresses of row Y and of pixel (X, Y).
    TbsColor* GetRowPtr(int Y) const { return FBits + ptrdiff_t(Y) * FWidth; }
    TbsColor* GetPixelPtr(int X, int Y) const { return FBits + ptrdiff_t(Y) * FWidth + X; }

    HBITMAP Handle() const { return FHandle; }
    HDC DC() const { return FDC; }
    // Bound to DC; created on first use and re-bound by every successful SetSize.
    TCanvas* Canvas();
    TbsColor* Bits() const { return FBits; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value) { FAlphaBlend = Value; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    bool NewFormat() const { return FNewFormat; }
    void SetNewFormat(bool Value) { FNewFormat = Value; }

    // ---- alpha and transparency ----
    // AlphaBlend := some alpha byte lies strictly between 0 and 255.
    void CheckingAlphaBlend();
    // The same rule over the whole bitmap (the rectangle is not used).
    void CheckingAlphaBlend(const TRect& ARect);
    // Pixels within 5 of Color in each of red, green and blue become the key colour; Transparent := some
    // pixel was replaced.
    void CheckingTransparent(TbsColor Color);
    void CheckingTransparent(const TRect& ARect, TbsColor Color);
    void SetAlpha(uint8_t Alpha);
    void SetAlpha(uint8_t Alpha, const TRect& Rect);
    // Colour channels limited to their pixel's alpha.
    void CheckRGBA();
    // Colour channels premultiplied by their pixel's alpha (rounded, halves to even).
    void CheckRGBA2();
    void FillRect(const TRect& R, TbsColor Color);

    // ---- colour adjustments (pixels with a non-zero alpha; alpha kept) ----
    void ChangeBitmapBrightness(int DeltaBrightness);
    void SetBitmapHue(int Hue);
    void ChangeBitmapSat(int DeltaSat);
    void ChangeBitmapHue(int DeltaHue);

    // ---- geometry ----
    void FlipVert();
    void Reflection();
    void Reflection2();
    void Reflection3();

    // ---- links (the caller owns the result) ----
    TbsBitmapLink* GetBitmapLink(const TRect& Rect);
    TbsBitmapLink* GetBitmapLink(const std::string& Rect);

    // ---- drawing: the flags of this bitmap choose the path (alpha, transparent, opaque) ----
    void Draw(HDC DC, int X, int Y);
    void Draw(HDC DC, int X, int Y, const TRect& SrcRect);
    void Draw(HDC DC, const TRect& DstRect);
    void Draw(HDC DC, const TRect& DstRect, const TRect& SrcRect);
    void Draw(TCanvas* Canvas, int X, int Y);
    void Draw(TCanvas* Canvas, int X, int Y, const TRect& SrcRect);
    void Draw(TCanvas* Canvas, const TRect& DstRect);
    void Draw(TCanvas* Canvas, const TRect& DstRect, const TRect& SrcRect);
    void Draw(TbsBitmap* Bitmap, int X, int Y);
    void Draw(TbsBitmap* Bitmap, int X, int Y, const TRect& SrcRect);
    void Draw(TbsBitmap* Bitmap, const TRect& DstRect);
    void Draw(TbsBitmap* Bitmap, const TRect& DstRect, const TRect& SrcRect);
    void Tile(HDC DC, const TRect& DstRect, const TRect& SrcRect);
    void Tile(TCanvas* Canvas, const TRect& DstRect, const TRect& SrcRect);
    void Tile(TbsBitmap* Bitmap, const TRect& DstRect, const TRect& SrcRect);
    // Only the tiles meeting DstClip (all of them when it is empty), each drawn whole.
    void TileClip(HDC DC, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect);
    void TileClip(TCanvas* Canvas, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect);
    void TileClip(TbsBitmap* Bitmap, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect);
    // Composes this bitmap's pixels over SrcRect of Bitmap placed at (X, Y), into this bitmap.
    void MergeDraw(TbsBitmap& Bitmap, int X, int Y, const TRect& SrcRect);

    // ---- conversion and loading ----
    // The graphic stretched into DstRect, its magenta parts left out.
    void DrawGraphic(TGraphic* Graphic, const TRect& DstRect);
    // Name (32-bit code-point count, UTF-8 text), width, height, then the pixels top to bottom (bottom to
    // top for a negative height). A size of no pixels or beyond the surface limits leaves the bitmap as it
    // was, with the pixel bytes unread; a name or pixels past the stream's end raise "Stream read error".
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    // A bitmap resource named ResName of the module ResFileName: only the program itself ("", its path or
    // its file name) carries resources, those the project registered. No such bitmap: nothing changes.
    void LoadFromResource(const std::string& ResFileName, const std::string& ResName);
    // An 8-bit PCX image; anything that is not one leaves the bitmap unchanged.
    void LoadFromPcxStream(TStream* Stream);

    // ---- declared primitives: they change nothing (the text ones return 0) ----
    void DrawBevel(const TRect&, TbsColor, TbsColor, int) {}
    void DrawEdge(const TRect&, TbsColor, TbsColor) {}
    void DrawEllipse(const TRect&, TbsColor) {}
    void DrawFocusRect(const TRect&, TbsColor) {}
    void DrawLine(int, int, int, int, TbsColor) {}
    void DrawPolygon(const TPoint*, int, TbsColor) {}
    void DrawRect(const TRect&, TbsColor) {}
    void DrawRoundRect(const TRect&, int, TbsColor) {}
    void FillEllipse(const TRect&, TbsColor) {}
    void FillGradientRect(const TRect&, TbsColor, TbsColor, bool) {}
    void FillHalftonePolygon(const TPoint*, int, TbsColor, TbsColor) {}
    void FillHalftoneRect(const TRect&, TbsColor, TbsColor) {}
    void FillPolygon(const TPoint*, int, TbsColor) {}
    void FillRadialGradientRect(const TRect&, TbsColor, TbsColor, TPoint) {}
    void FillRoundRect(const TRect&, int, TbsColor) {}
    void MoveTo(int, int) {}
    void LineTo(int, int, TbsColor) {}
    int DrawText(const std::string&, int, int, TbsColor) { return 0; }
    int DrawText(const std::string&, TRect&, UINT) { return 0; }
    int DrawVerticalText(const std::string&, const TRect&, bool) { return 0; }
    int TextWidth(const std::string&) { return 0; }
    int TextHeight(const std::string&) { return 0; }

    void Assign(TPersistent* Source) override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    friend void bsDrawInto(TbsBitmap& Dest, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect,
                           TbsBitmap& Source);
    void ReleasePixels();
    // The stretch routine of this bitmap's flags into Dest, through DstClip.
    void DrawIntoClipped(TbsBitmap& Dest, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect);
    // One tile onto a DC: the registry, the bottom-up DIB section, or the DC routine.
    void TileOnDC(HDC DC, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect, bool UseDIB);
    void ApplyHSL(const std::function<void(float& H, float& S, float& L)>& Change);
    void ReflectionBy(int Divisor);

    TbsColor* FBits = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::string FName;
    BITMAPINFO FBitmapInfo{};
    HBITMAP FHandle = 0;
    HDC FDC = 0;
    HGDIOBJ FOldBitmap = 0;
    TCanvas* FCanvas = nullptr;
    bool FAlphaBlend = false;
    bool FTransparent = false;
    bool FNewFormat = false;
};

// Draws SrcRect of Source stretched to DstRect inside Dest, through DstClip (the stretch routine of the
// Source's flags).
void bsDrawInto(TbsBitmap& Dest, const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect, TbsBitmap& Source);

// The registry of bitmaps that have pixels: a drawing operation handed a DC finds the TbsBitmap it
// belongs to and draws into its pixels directly.
void RegisterBitmap(TbsBitmap* Bitmap);
void UnregisterBitmap(TbsBitmap* Bitmap);
TbsBitmap* FindBitmapByDC(HDC DC);
void FreeBitmapRegistry();
int RegisteredBitmapCount();

// ---------------------------------------------------------------------------------------------------------
// Bitmap links and image utilities

// A named rectangle of a TbsBitmap (not owned) that can tell whether its border, corners or centre hold
// transparent pixels.
class TbsBitmapLink : public TPersistent {
    DECLARE_CLASS(TbsBitmapLink, TPersistent)
public:
    TbsBitmapLink() = default;
    void Assign(TPersistent* Source) override;

    TbsBitmap* Image() const { return FImage; }
    void SetImage(TbsBitmap* Value) { FImage = Value; }
    const TRect& Rect() const { return FRect; }
    void SetRect(const TRect& Value) { FRect = Value; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    int Left() const { return FRect.Left; }
    int Top() const { return FRect.Top; }
    int Right() const { return FRect.Right; }
    int Bottom() const { return FRect.Bottom; }
    void SetLeft(int Value) { FRect.Left = Value; }
    void SetTop(int Value) { FRect.Top = Value; }
    void SetRight(int Value) { FRect.Right = Value; }
    void SetBottom(int Value) { FRect.Bottom = Value; }
    bool Masked() const { return FMasked; }
    void SetMasked(bool Value) { FMasked = Value; }
    bool MaskedBorder() const { return FMaskedBorder; }
    void SetMaskedBorder(bool Value) { FMaskedBorder = Value; }
    bool MaskedAngles() const { return FMaskedAngles; }
    void SetMaskedAngles(bool Value) { FMaskedAngles = Value; }
    // An image and a rectangle of positive area.
    bool Assigned() const;

    // The name as in the bitmap's stream form, then the rectangle; the image is not stored.
    void SaveToStream(TStream* Stream);
    void LoadFromStream(TStream* Stream);
    // The linked part, unscaled, at (X, Y).
    void Draw(TCanvas* Canvas, int X, int Y);
    void Draw(TbsBitmap* Bitmap, int X, int Y);
    // Recomputes Masked, MaskedBorder and MaskedAngles; with margins the rectangle is cut into corners,
    // edge strips and centre.
    void CheckingMasked();
    void CheckingMasked(const TRect& Margin);

private:
    TbsBitmap* FImage = nullptr;
    TRect FRect;
    std::string FName;
    bool FMaskedBorder = false;
    bool FMaskedAngles = false;
    bool FMasked = false;
};

// Blurs the colour channels in place with triangular weights (radius r, divided by (r + 1)^2, edges
// replicated); the result is opaque. Nothing for Radius <= 0.
void StackBlurBitmap(TbsBitmap* Bitmap, int Radius);
// Dest's alpha := (red + green + blue) div 3 of Src at the same place (0 where Src has no pixel).
void SetAlphaFromGray(TbsBitmap* Dest, TbsBitmap* Src);
void SetAlphaFromGrayPremultiplied(TbsBitmap* Dest, TbsBitmap* Src);
// Four integers separated by spaces, "(", ")", ",", ":", ";" or "="; the zero rectangle otherwise.
TRect StrToRectValue(const std::string& Text);
// 0x00BBGGRR to the opaque pixel; system colours must already be resolved.
TbsColor ColorToPixel(TColor Color);
// System colours resolved, then the pixel with the given alpha.
TbsColor ColorToPixelAlpha(TColor Color, uint8_t Alpha);

// The name of the stream forms: a 32-bit count of code points, then the UTF-8 text. A count that cannot
// fit the bytes left raises "Stream read error".
void WriteStreamName(TStream* Stream, const std::string& Name);
std::string ReadStreamName(TStream* Stream);

// ---------------------------------------------------------------------------------------------------------
// TbsEffectBmp

// A 24-bit top-down image (rows of 3·Width + Width mod 4 bytes) on which transitions and inactive looks
// are computed. An image created with a size <= 0 is empty (Bits nil) and every operation on it does
// nothing. Size mismatches end the whole-image transitions and mask filters silently; rectangles are
// clipped to both images.
class TbsEffectBmp : public TObject {
    DECLARE_CLASS(TbsEffectBmp, TObject)
public:
    TbsEffectBmp(int cx, int cy);
    // From a bitmap handle of any depth (through GetDIBits).
    static TbsEffectBmp* CreateFromhWnd(HBITMAP hBmp);
    static TbsEffectBmp* CreateCopy(TbsEffectBmp* hBmp);
    ~TbsEffectBmp() override;
    TbsEffectBmp(const TbsEffectBmp&) = delete;
    TbsEffectBmp& operator=(const TbsEffectBmp&) = delete;

    HBITMAP Handle = 0;
    int Width = 0;
    int Height = 0;
    int Size = 0;
    uint8_t* Bits = nullptr;
    BITMAPINFOHEADER BmpHeader{};
    BITMAPINFO BmpInfo{};

    // ---- pixels (0x00RRGGBB) ----
    int RowBytes() const { return Width * 3 + Width % 4; }
    uint8_t* RowAddress(int Y) const { return Bits + ptrdiff_t(Y) * RowBytes(); }
    TColor GetPixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);
    void GetScanLine(int Y, uint8_t* Line) const;
    void SetScanLine(int Y, const uint8_t* Line);

    // ---- output ----
    void Draw(HDC hDC, int x, int y);
    void Stretch(HDC hDC, int x, int y, int cx, int cy);
    // The part (x, y, cx, cy) unscaled at (hx, hy).
    void DrawRect(HDC hDC, int hx, int hy, int x, int y, int cx, int cy);

    // ---- transitions (Kf limited to 0..1; NaN counts as 0) ----
    void Morph(TbsEffectBmp* BMP, double Kf);
    void MorphRect(TbsEffectBmp* BMP, double Kf, const TRect& Rct, int StartX, int StartY);
    void MorphGrad(TbsEffectBmp* BMP, double Kf);
    void MorphHGrad(TbsEffectBmp* BMP, double Kf);
    void MorphVGrad(TbsEffectBmp* BMP, double Kf);
    void MorphLeftGrad(TbsEffectBmp* BMP, double Kf);
    void MorphRightGrad(TbsEffectBmp* BMP, double Kf);
    void MorphPush(TbsEffectBmp* BMP, double Kf);
    void MorphLeftSlide(TbsEffectBmp* BMP, double Kf);
    void MorphRightSlide(TbsEffectBmp* BMP, double Kf);
    void MorphSlide(TbsEffectBmp* BMP, double Kf, bool ToLeft);
    // Inclusive rows and columns, Right and Bottom limited to the last ones.
    void CopyRect(TbsEffectBmp* BMP, const TRect& Rct, int StartX, int StartY);

    // ---- filters ----
    void ChangeBrightness(double Kf);
    void ChangeDarkness(double Kf);
    void Invert();
    void GrayScale();
    void SplitBlur(int Amount);
    void Mosaic(int ASize);
    void AddMonoNoise(int Amount);
    void AddColorNoise(int Amount);
    void Wave(int XDIV, int YDIV, int RatioVal);
    void MaskAntialiasing(TbsEffectBmp* Msk, int Amount);
    void MaskBlur(TbsEffectBmp* Msk, int Amount);
    void MaskFillColor(TbsEffectBmp* Msk, TColor C, double kf);

    // ---- geometry into another image of the right size (a wrong size does nothing) ----
    void Rotate90_1(TbsEffectBmp* Dst);
    void Rotate90_2(TbsEffectBmp* Dst);
    void FlipVert(TbsEffectBmp* Dst);
    void Resize(TbsEffectBmp* Dst);

private:
    TbsEffectBmp() = default;
    void Allocate(int cx, int cy);
    bool SameSize(const TbsEffectBmp* O) const;
    // The four-sample average of the split blur at (x, y), reading this image as it stands.
    void SplitSample(int x, int y, int Amount, uint8_t* Out) const;
};

// The transition a skin entry names, applied to S with O as the other image.
void ApplyMorph(TbsEffectBmp* S, TbsMorphKind Kind, TbsEffectBmp* O, double Kf);
// The inactive-caption effect with the caller's amount (a factor for brightness and darkness, an integer
// for noise and split blur; grey scale and invert take none).
void ApplyInActiveEffect(TbsEffectBmp* S, TbsInActiveEffect Effect, double Amount);
// The one generator of the noise filters (unseeded until a test or tool seeds it).
void SetEffectNoiseSeed(uint32_t Seed);
