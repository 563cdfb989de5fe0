// MetafileWriter: WMF and EMF files written record by record, for the tests' fixtures and the sample
// pictures of gfxshot. Fields are little-endian; the sizes, counts and bounds the headers carry are filled in
// by Bytes(). The helpers take their arguments in the drawing calls' order and store them as the formats do.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "GdiTypes.h"

namespace metawriter {

using TBytes = std::vector<uint8_t>;

// A packed DIB (40-byte header, no compression) of w x h pixels given as 0x00RRGGBB values row by row from
// the top: 24 bits, or 8 bits over `palette` (the pixels are then its indexes). Stored bottom-up unless
// topDown.
TBytes PackedDib(int w, int h, const std::vector<uint32_t>& pixels, bool topDown = false,
                 const std::vector<uint32_t>& palette = {});
// The header and colour table of a packed DIB, and its pixels (the parts EMF records place apart).
size_t DibHeaderSize(const TBytes& dib);

class TWmfWriter {
public:
    // A placeable file when inch > 0, with its bounds in logical units; a plain one otherwise. `objects` is
    // the size of the object table the header declares.
    explicit TWmfWriter(int objects, TRect bounds = {}, int inch = 0);

    // A record of the function and its parameter bytes (padded to whole words).
    TWmfWriter& Record(uint16_t function, const TBytes& params);
    // A record of 16-bit words as stored.
    TWmfWriter& Words(uint16_t function, std::initializer_list<int> words);

    TWmfWriter& SetMapMode(int mode) { return Words(0x0103, {mode}); }
    TWmfWriter& SetWindowOrg(int x, int y) { return Words(0x020B, {y, x}); }
    TWmfWriter& SetWindowExt(int x, int y) { return Words(0x020C, {y, x}); }
    TWmfWriter& SetViewportOrg(int x, int y) { return Words(0x020D, {y, x}); }
    TWmfWriter& SetViewportExt(int x, int y) { return Words(0x020E, {y, x}); }
    TWmfWriter& SetBkMode(int mode) { return Words(0x0102, {mode}); }
    TWmfWriter& SetBkColor(COLORREF c) { return Words(0x0201, {int(c & 0xFFFF), int(c >> 16)}); }
    TWmfWriter& SetTextColor(COLORREF c) { return Words(0x0209, {int(c & 0xFFFF), int(c >> 16)}); }
    TWmfWriter& SetTextAlign(int align) { return Words(0x012E, {align}); }
    TWmfWriter& SetRop2(int rop2) { return Words(0x0104, {rop2}); }
    TWmfWriter& SetPolyFillMode(int mode) { return Words(0x0106, {mode}); }
    TWmfWriter& SaveDC() { return Words(0x001E, {}); }
    TWmfWriter& RestoreDC(int level) { return Words(0x0127, {level}); }
    TWmfWriter& SelectObject(int index) { return Words(0x012D, {index}); }
    TWmfWriter& DeleteObject(int index) { return Words(0x01F0, {index}); }
    TWmfWriter& SelectClipRegion(int index) { return Words(0x012C, {index}); }
    TWmfWriter& CreatePen(int style, int width, COLORREF c)
    {
        return Words(0x02FA, {style, width, 0, int(c & 0xFFFF), int(c >> 16)});
    }
    TWmfWriter& CreateBrush(int style, COLORREF c, int hatch = 0)
    {
        return Words(0x02FC, {style, int(c & 0xFFFF), int(c >> 16), hatch});
    }
    // A font of `height` logical units (negative: the em height) with its face in its character set's bytes.
    TWmfWriter& CreateFont(int height, const std::string& face, int weight = 400, int charset = 0, bool italic = false,
                           int escapement = 0);
    TWmfWriter& CreatePatternBrush(const TBytes& dib);
    // A region of rectangles, each its own band (they must not share rows).
    TWmfWriter& CreateRegion(const std::vector<TRect>& rects);
    TWmfWriter& MoveTo(int x, int y) { return Words(0x0214, {y, x}); }
    TWmfWriter& LineTo(int x, int y) { return Words(0x0213, {y, x}); }
    TWmfWriter& Polyline(const std::vector<TPoint>& pts) { return Points(0x0325, pts); }
    TWmfWriter& Polygon(const std::vector<TPoint>& pts) { return Points(0x0324, pts); }
    TWmfWriter& PolyPolygon(const std::vector<std::vector<TPoint>>& polys);
    TWmfWriter& Rectangle(int l, int t, int r, int b) { return Words(0x041B, {b, r, t, l}); }
    TWmfWriter& Ellipse(int l, int t, int r, int b) { return Words(0x0418, {b, r, t, l}); }
    TWmfWriter& RoundRect(int l, int t, int r, int b, int w, int h) { return Words(0x061C, {h, w, b, r, t, l}); }
    TWmfWriter& Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return Curve(0x0817, l, t, r, b, xs, ys, xe, ye); }
    TWmfWriter& Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return Curve(0x081A, l, t, r, b, xs, ys, xe, ye); }
    TWmfWriter& Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return Curve(0x0830, l, t, r, b, xs, ys, xe, ye); }
    TWmfWriter& SetPixel(int x, int y, COLORREF c) { return Words(0x041F, {int(c & 0xFFFF), int(c >> 16), y, x}); }
    TWmfWriter& PatBlt(int x, int y, int w, int h, uint32_t rop)
    {
        return Words(0x061D, {int(rop & 0xFFFF), int(rop >> 16), h, w, y, x});
    }
    TWmfWriter& TextOut(int x, int y, const std::string& bytes);
    TWmfWriter& ExtTextOut(int x, int y, int options, TRect r, const std::string& bytes, const std::vector<int>& dx = {});
    TWmfWriter& IntersectClipRect(int l, int t, int r, int b) { return Words(0x0416, {b, r, t, l}); }
    TWmfWriter& ExcludeClipRect(int l, int t, int r, int b) { return Words(0x0415, {b, r, t, l}); }
    // The DIB's (sx, sy, sw, sh), counted from its first stored row, stretched to (x, y, w, h).
    TWmfWriter& StretchDib(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const TBytes& dib,
                           uint32_t rop = 0xCC0020);
    TWmfWriter& DibBitBlt(int x, int y, int w, int h, int sx, int sy, const TBytes& dib, uint32_t rop = 0xCC0020);

    // The file: placeable header, file header, the records and, unless left out, the end record.
    TBytes Bytes(bool withEnd = true) const;

private:
    TWmfWriter& Points(uint16_t function, const std::vector<TPoint>& pts);
    TWmfWriter& Curve(uint16_t function, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
    {
        return Words(function, {ye, xe, ys, xs, b, r, t, l});
    }
    int FObjects;
    TRect FBounds;
    int FInch;
    TBytes FRecords;
    uint32_t FMaxRecord = 3;
};

class TEmfWriter {
public:
    // A picture of w x h pixels at 96 dots per inch, drawn on a reference device of 96 dots per inch, with an
    // object table of `handles` slots (slot 0 is the file's own).
    TEmfWriter(int w, int h, int handles);

    // A record of the type and its body after the type and size fields (padded to whole double words).
    TEmfWriter& Record(uint32_t type, const TBytes& body);
    // A record of 32-bit fields.
    TEmfWriter& Fields(uint32_t type, std::initializer_list<int64_t> fields);

    TEmfWriter& SetMapMode(int mode) { return Fields(17, {mode}); }
    TEmfWriter& SetWindowOrg(int x, int y) { return Fields(10, {x, y}); }
    TEmfWriter& SetWindowExt(int x, int y) { return Fields(9, {x, y}); }
    TEmfWriter& SetViewportOrg(int x, int y) { return Fields(12, {x, y}); }
    TEmfWriter& SetViewportExt(int x, int y) { return Fields(11, {x, y}); }
    // The world transform: m11, m12, m21, m22, dx, dy.
    TEmfWriter& SetWorldTransform(const float (&m)[6]);
    TEmfWriter& SetBkMode(int mode) { return Fields(18, {mode}); }
    TEmfWriter& SetBkColor(COLORREF c) { return Fields(25, {c}); }
    TEmfWriter& SetTextColor(COLORREF c) { return Fields(24, {c}); }
    TEmfWriter& SetTextAlign(int align) { return Fields(22, {align}); }
    TEmfWriter& SetPolyFillMode(int mode) { return Fields(19, {mode}); }
    TEmfWriter& SetArcDirection(int dir) { return Fields(57, {dir}); }
    TEmfWriter& SaveDC() { return Fields(33, {}); }
    TEmfWriter& RestoreDC(int level) { return Fields(34, {level}); }
    TEmfWriter& SelectObject(uint32_t index) { return Fields(37, {index}); }
    TEmfWriter& DeleteObject(uint32_t index) { return Fields(40, {index}); }
    TEmfWriter& CreatePen(int index, int style, int width, COLORREF c) { return Fields(38, {index, style, width, 0, c}); }
    TEmfWriter& CreateBrush(int index, int style, COLORREF c, int hatch = 0) { return Fields(39, {index, style, c, hatch}); }
    TEmfWriter& CreateFont(int index, int height, const std::string& face, int weight = 400, bool italic = false);
    TEmfWriter& CreatePatternBrush(int index, const TBytes& dib);
    TEmfWriter& MoveTo(int x, int y) { return Fields(27, {x, y}); }
    TEmfWriter& LineTo(int x, int y) { return Fields(54, {x, y}); }
    TEmfWriter& Polyline(const std::vector<TPoint>& pts, bool small = false) { return Points(small ? 87 : 4, pts, small); }
    TEmfWriter& Polygon(const std::vector<TPoint>& pts, bool small = false) { return Points(small ? 86 : 3, pts, small); }
    TEmfWriter& PolyBezier(const std::vector<TPoint>& pts) { return Points(2, pts, false); }
    TEmfWriter& PolyPolygon(const std::vector<std::vector<TPoint>>& polys);
    TEmfWriter& Rectangle(int l, int t, int r, int b) { return Fields(43, {l, t, r, b}); }
    TEmfWriter& Ellipse(int l, int t, int r, int b) { return Fields(42, {l, t, r, b}); }
    TEmfWriter& RoundRect(int l, int t, int r, int b, int w, int h) { return Fields(44, {l, t, r, b, w, h}); }
    TEmfWriter& Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return Fields(45, {l, t, r, b, xs, ys, xe, ye}); }
    TEmfWriter& Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return Fields(46, {l, t, r, b, xs, ys, xe, ye}); }
    TEmfWriter& Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return Fields(47, {l, t, r, b, xs, ys, xe, ye}); }
    TEmfWriter& SetPixel(int x, int y, COLORREF c) { return Fields(15, {x, y, c}); }
    TEmfWriter& IntersectClipRect(int l, int t, int r, int b) { return Fields(30, {l, t, r, b}); }
    TEmfWriter& ExcludeClipRect(int l, int t, int r, int b) { return Fields(29, {l, t, r, b}); }
    // A clipping region of rectangles in the reference device's pixels (none: no region).
    TEmfWriter& ExtSelectClipRgn(int mode, const std::vector<TRect>& rects);
    TEmfWriter& BeginPath() { return Fields(59, {}); }
    TEmfWriter& EndPath() { return Fields(60, {}); }
    TEmfWriter& CloseFigure() { return Fields(61, {}); }
    TEmfWriter& FillPath() { return Fields(62, {0, 0, 0, 0}); }
    TEmfWriter& StrokePath() { return Fields(64, {0, 0, 0, 0}); }
    // UTF-8 text written as UTF-16 (EMR_EXTTEXTOUTW).
    TEmfWriter& TextOut(int x, int y, const std::string& utf8, int options = 0, TRect r = {}, const std::vector<int>& dx = {});
    TEmfWriter& StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const TBytes& dib,
                              uint32_t rop = 0xCC0020);

    TBytes Bytes(bool withEnd = true) const;

private:
    TEmfWriter& Points(uint32_t type, const std::vector<TPoint>& pts, bool small);
    int FW, FH, FHandles;
    TBytes FRecords;
    uint32_t FCount = 0;
};

// The sample pictures: a small chart of 160 x 120 pixels drawn with every record family (pens, brushes,
// hatches, a pattern, text, lines, polylines, polygons, rectangles, ellipses, arcs, pies, chords, a DIB,
// clipping), as a placeable WMF in twips and as an EMF in hundredths of a millimetre.
TBytes SampleWmf();
TBytes SampleEmf();
// A picture of w x h pixels with `shapes` shapes in rows (rectangles, ellipses, polygons, polylines and
// text in turn, each with its own pen and brush).
TBytes BusyWmf(int w, int h, int shapes);
TBytes BusyEmf(int w, int h, int shapes);

}   // namespace metawriter
