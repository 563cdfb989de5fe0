// The metafile reader's inside: the picture a WMF or EMF file is read into (its size, its reference device,
// the records as checked drawing operations) and the readers' shared helpers. Internal to
// platform/graphics.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Codecs.h"
#include "GdiTypes.h"
#include "Surface.h"

namespace metafile {

// Mapping modes, fill modes and other numbers the records carry.
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
              MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr int ALTERNATE = 1, WINDING = 2;
constexpr int AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2;
constexpr int MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
constexpr int BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6;

// An affine map: x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy.
struct TXform {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    // This map after `first`: p -> this(first(p)).
    TXform After(const TXform& first) const;
    double Det() const { return M11 * M22 - M12 * M21; }
    bool AxisAligned() const { return M12 == 0 && M21 == 0; }
};

struct TPointD {
    double X = 0, Y = 0;
};

inline TPointD Apply(const TXform& m, double x, double y)
{
    return TPointD{m.M11 * x + m.M21 * y + m.Dx, m.M12 * x + m.M22 * y + m.Dy};
}

// A pen, brush, font or region a record creates. Sizes are in logical units.
struct TMetaObject {
    enum TKind { okPen, okBrush, okFont, okRegion, okPlaceholder } Kind = okPlaceholder;
    int Style = 0;            // pen: PS_* (low four bits); brush: BS_*
    int Width = 0;            // pen: width (0 = one pixel)
    COLORREF Color = 0;       // pen and brush
    int Hatch = 0;            // brush: HS_*
    TSurfacePtr Pattern;      // brush: the pattern of BS_PATTERN and BS_DIBPATTERN
    LOGFONT Font;             // font: lfFaceName in UTF-8
    std::vector<TRect> Rects; // region
};

// A text as drawn: UTF-8 with one advance per code point (empty: the font's own advances).
struct TMetaText {
    std::string Text;
    std::vector<int> Dx;
};

// One drawing operation. V holds the operation's numbers, in logical units unless said otherwise; Index
// and Count point into the picture's tables.
enum class TOp : uint8_t {
    SetMapMode,        // V0 mode
    SetWindowOrg,      // V0, V1
    SetWindowExt,      // V0, V1
    SetViewportOrg,    // V0, V1 (reference device units)
    SetViewportExt,    // V0, V1
    OffsetWindowOrg,   // V0, V1
    OffsetViewportOrg, // V0, V1
    ScaleWindowExt,    // V0 x numerator, V1 x denominator, V2 y numerator, V3 y denominator
    ScaleViewportExt,  // as ScaleWindowExt
    SetWorldXform,     // Index: Xforms
    ModifyWorldXform,  // Index: Xforms, V0 MWT_*
    SetBkMode,         // V0
    SetBkColor,        // V0 COLORREF
    SetTextColor,      // V0 COLORREF
    SetTextAlign,      // V0 TA_*
    SetRop2,           // V0 R2_*
    SetPolyFillMode,   // V0 ALTERNATE or WINDING
    SetArcDirection,   // V0 AD_*
    SetBrushOrg,       // V0, V1 (device pixels)
    SaveDC,
    RestoreDC,         // V0 level (negative: relative)
    CreateObject,      // V0 slot, Index: Objects
    SelectObject,      // V0 slot
    SelectStock,       // V0 stock object number
    DeleteObject,      // V0 slot
    MoveTo,            // V0, V1
    IntersectClip,     // V0..V3 rectangle
    ExcludeClip,       // V0..V3 rectangle
    OffsetClip,        // V0, V1
    SelectClipObject,  // V0 slot of a region (logical units)
    SelectClipRects,   // V0 RGN_* mode, Index: Regions (reference device units), Count 0: no region
    LineTo,            // V0, V1
    Polyline,          // Index, Count: Points
    PolylineTo,        // Index, Count: Points
    Polygon,           // Index, Count: Points
    PolyBezier,        // Index, Count: Points (1 + 3n)
    PolyBezierTo,      // Index, Count: Points (3n)
    PolyPolygon,       // V0 first point; Index, Count: Counts
    PolyPolyline,      // V0 first point; Index, Count: Counts
    Rectangle,         // V0..V3 box
    RoundRect,         // V0..V3 box, V4, V5 corner ellipse
    Ellipse,           // V0..V3 box
    Arc,               // V0..V3 box, V4, V5 start, V6, V7 end
    ArcTo,             // as Arc
    Chord,             // as Arc
    Pie,               // as Arc
    SetPixel,          // V0, V1, V2 COLORREF
    PatBlt,            // V0..V3 x, y, w, h; Count rop
    Text,              // V0, V1 reference; V2 ETO_* options; V3..V6 rectangle; Index: Texts
    Bitmap,            // V0..V3 destination x, y, w, h; V4..V7 source x, y, w, h (top-down pixels);
                       // Count rop; Index: Bitmaps
    BeginPath,
    EndPath,
    CloseFigure,
    AbortPath,
    FillPath,
    StrokePath,
    StrokeAndFillPath,
};

struct TMetaOp {
    TOp Kind;
    int32_t V[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t Index = 0;
    uint32_t Count = 0;
};

// A metafile as read. Frame is the picture's rectangle in the reference device's pixels; a map from it
// to the rectangle drawn into follows the records' own mapping.
struct TMetaPicture {
    bool Enhanced = false;
    TBytes Bytes;                  // the file as read
    int Width = 0, Height = 0;     // pixels at 96 dots per inch
    double FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;
    double DevPerMmX = 96 / 25.4, DevPerMmY = 96 / 25.4;
    // The mapping the records start with.
    int MapMode = MM_TEXT;
    double WindowOrgX = 0, WindowOrgY = 0, WindowExtX = 1, WindowExtY = 1;
    double ViewportExtX = 1, ViewportExtY = 1;
    size_t Handles = 0;            // slots of the object table

    std::vector<TMetaOp> Ops;
    std::vector<TPoint> Points;
    std::vector<uint32_t> Counts;
    std::vector<TMetaText> Texts;
    std::vector<TSurfacePtr> Bitmaps;
    std::vector<TMetaObject> Objects;
    std::vector<TXform> Xforms;
    std::vector<std::vector<TRect>> Regions;

    TMetaOp& Add(TOp kind, std::initializer_list<int32_t> v = {});
    // An operation over points already appended from `first`.
    void AddPoints(TOp kind, size_t first);
};

// A run of bytes read with every access checked: reading past its end raises the metafile error.
class TByteReader {
public:
    TByteReader(const uint8_t* p, size_t n) : FP(p), FN(n) {}
    size_t Size() const { return FN; }
    const uint8_t* Data() const { return FP; }
    bool Has(size_t at, size_t n) const { return at <= FN && n <= FN - at; }
    uint8_t U8(size_t at) const;
    uint16_t U16(size_t at) const;
    int16_t I16(size_t at) const { return int16_t(U16(at)); }
    uint32_t U32(size_t at) const;
    int32_t I32(size_t at) const { return int32_t(U32(at)); }
    float F32(size_t at) const;
    // The n bytes at `at` as a reader of their own.
    TByteReader Sub(size_t at, size_t n) const;

private:
    const uint8_t* FP;
    size_t FN;
};

// Refuses the file: raises EInvalidGraphic "Metafile is not valid" after logging why.
[[noreturn]] void Damaged(const std::string& why);
// One line of the reader's log (standard error).
void Log(const std::string& line);

// Counts what the reader skipped or drew otherwise, by what it was, and logs one line for each at the end.
class TSkipLog {
public:
    void Skip(const std::string& what) { ++FCounts[what]; }
    void Flush(const char* format) const;

private:
    std::map<std::string, int> FCounts;
};

// The character set of the font selected at each record, followed through the object table and the saved
// states as the player follows them: 8-bit texts are read in its code page.
class TCharsetTracker {
public:
    void Resize(size_t slots) { FSlot.assign(slots, -1); }
    // An object made in a slot: a font's character set, -1 for any other object.
    void Created(size_t slot, int charset) { FSlot[slot] = charset; }
    void Selected(size_t slot)
    {
        if (FSlot[slot] >= 0)
            FCurrent = FSlot[slot];
    }
    void Saved() { FStack.push_back(FCurrent); }
    // A restore to `level` (negative: that many saves back).
    void Restored(int level);
    int Current() const { return FCurrent; }

private:
    std::vector<int> FSlot;
    std::vector<int> FStack;
    int FCurrent = DEFAULT_CHARSET;
};

// 8-bit text in the code page of a font's character set, in UTF-8; `dx` (empty or one advance per byte)
// summed per code point.
TMetaText DecodeAnsiText(const uint8_t* p, size_t n, int charset, const std::vector<int>& dx);
// UTF-16LE text of `units` code units in UTF-8; `dx` (empty or one per unit) summed per code point.
TMetaText DecodeUtf16Text(const uint8_t* p, size_t units, const std::vector<int>& dx);
// A DIB of a record: decoded, at 24 bits when it had a colour table. Refuses the file when it is damaged.
TSurfacePtr ReadDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);
TSurfacePtr ReadPackedDib(const uint8_t* dib, size_t size);

std::shared_ptr<TMetaPicture> ReadWmf(TBytes bytes);
std::shared_ptr<TMetaPicture> ReadEmf(TBytes bytes);

}   // namespace metafile
