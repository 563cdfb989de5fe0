/*
 * Builds WMF and EMF pictures in memory, byte by byte. Each drawing call of a writer appends one
 * padded record to FRecords and returns the writer, so calls can be chained. Bytes then puts the
 * header in front, since the sizes and counts in it are known only once the records exist. The
 * sample pictures come from templates that run on either writer; small overloads even out the
 * different arguments and object slots. The writers do not keep track of object slots, so the
 * drawing code must create, select and delete objects in a matching order.
 */
#include "MetafileWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "SysUtils.h"

namespace metawriter {

namespace {

// Low byte first, and only the low 16 bits are kept: -240 is written as 10 FF.
void Put16(TBytes& b, int v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(unsigned(v) >> 8));
}

// The 64-bit parameter takes signed and unsigned 32-bit values alike; the low 32 bits are written,
// low byte first.
void Put32(TBytes& b, int64_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

// Writes the bits of the float unchanged: 1.0 is 0x3F800000, so the bytes are 00 00 80 3F.
void PutF32(TBytes& b, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(b, u);
}

// Needs four bytes from at onwards; there is no range check.
uint32_t Get32(const TBytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The box of a point list, as EMF records carry it (inclusive).
void PutBounds(TBytes& b, const std::vector<TPoint>& pts)
{
    // The inverted start values let the first point set all four sides. An empty list would leave
    // them in, so it is written as zeros instead.
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, bt = INT_MIN;
    for (const TPoint& p : pts) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        bt = std::max(bt, p.Y);
    }
    if (pts.empty())
        l = t = r = bt = 0;
    for (int v : {l, t, r, bt})
        Put32(b, v);
}

// Gives little-endian units without a byte order mark or a final zero. Characters from 0x10000 up
// become two units: 0x1F600 gives D83D and DE00.
TBytes Utf16(const std::string& utf8)
{
    TBytes out;
    for (char32_t c : Utf8Decode(utf8)) {
        if (c >= 0x10000) {
            Put16(out, int(0xD800 + ((c - 0x10000) >> 10)));
            Put16(out, int(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            Put16(out, int(c));
        }
    }
    return out;
}

}   // namespace

// Makes a 40-byte header, the palette and the rows, with no file header. The pixels come row by
// row from the top, at least w * h of them: 0xRRGGBB without a palette, or palette indexes with
// one.
TBytes PackedDib(int w, int h, const std::vector<uint32_t>& pixels, bool topDown, const std::vector<uint32_t>& palette)
{
    const int bpp = palette.empty() ? 24 : 8;
    // Rows are rounded up to whole 32-bit units: 10 pixels at 24 bits are 30 bytes and take 32.
    const size_t row = ((size_t(w) * size_t(bpp) + 31) / 32) * 4;
    TBytes b;
    Put32(b, 40);
    Put32(b, w);
    // A negative height marks the rows as stored from the top down.
    Put32(b, topDown ? -h : h);
    Put16(b, 1);
    Put16(b, bpp);
    Put32(b, 0);
    Put32(b, int64_t(row * size_t(h)));
    Put32(b, 0);
    Put32(b, 0);
    // Lands at byte 32 of the header, where DibHeaderSize reads it back.
    Put32(b, int64_t(palette.size()));
    Put32(b, 0);
    // A palette entry is blue, green, red and a zero byte.
    for (uint32_t c : palette) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c >> 16));
        b.push_back(0);
    }
    for (int k = 0; k < h; ++k) {
        // Bottom-up order stores the last row first: with h = 4, k = 0 takes row 3.
        const int y = topDown ? k : h - 1 - k;
        TBytes line(row, 0);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pixels[size_t(y) * size_t(w) + size_t(x)];
            if (bpp == 8) {
                line[size_t(x)] = uint8_t(v);
            } else {
                line[3 * size_t(x)] = uint8_t(v);
                line[3 * size_t(x) + 1] = uint8_t(v >> 8);
                line[3 * size_t(x) + 2] = uint8_t(v >> 16);
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// The size of everything before the pixels: 40 without a palette, 48 with two colours. It depends
// on the palette count that PackedDib writes.
size_t DibHeaderSize(const TBytes& dib) { return 40 + size_t(Get32(dib, 32)) * 4; }

// ---- WMF ----

TWmfWriter::TWmfWriter(int objects, TRect bounds, int inch) : FObjects(objects), FBounds(bounds), FInch(inch) {}

// The size counts 16-bit words, including the three of size and function. Five parameter bytes
// take three words with the padding byte, so the record is 6 words long.
TWmfWriter& TWmfWriter::Record(uint16_t function, const TBytes& params)
{
    const uint32_t words = 3 + uint32_t((params.size() + 1) / 2);
    Put32(FRecords, words);
    Put16(FRecords, function);
    FRecords.insert(FRecords.end(), params.begin(), params.end());
    if (params.size() % 2)
        FRecords.push_back(0);
    // The file header states the largest record, so it is tracked as records are added.
    FMaxRecord = std::max(FMaxRecord, words);
    return *this;
}

// The values go out in the order given, so the caller has to list them in file order, which is
// often the reverse of the drawing call's.
TWmfWriter& TWmfWriter::Words(uint16_t function, std::initializer_list<int> words)
{
    TBytes p;
    for (int w : words)
        Put16(p, w);
    return Record(function, p);
}

TWmfWriter& TWmfWriter::CreateFont(int height, const std::string& face, int weight, int charset, bool italic,
                                   int escapement)
{
    TBytes p;
    for (int v : {height, 0, escapement, escapement, weight})
        Put16(p, v);
    // One byte each: italic, underline, strike-out and character set, then four left at their
    // defaults.
    for (int v : {italic ? 1 : 0, 0, 0, charset, 0, 0, 0, 0})
        p.push_back(uint8_t(v));
    // At most 31 bytes of the name, so that it fits a field of 32 with its final zero.
    for (size_t i = 0; i < face.size() && i < 31; ++i)
        p.push_back(uint8_t(face[i]));
    p.push_back(0);
    return Record(0x02FB, p);
}

TWmfWriter& TWmfWriter::CreatePatternBrush(const TBytes& dib)
{
    TBytes p;
    Put16(p, 5);   // a DIB pattern
    Put16(p, 0);   // its colours as RGB
    p.insert(p.end(), dib.begin(), dib.end());
    return Record(0x0142, p);
}

TWmfWriter& TWmfWriter::CreateRegion(const std::vector<TRect>& rects)
{
    // Starts from the first rectangle, so the box covers just the given ones. An empty list gives
    // a box of zeros.
    TRect box = rects.empty() ? TRect{} : rects[0];
    for (const TRect& r : rects)
        UnionRect(box, box, r);
    TBytes p;
    Put16(p, 0);
    Put16(p, 6);
    Put32(p, 0);
    // The region's size in bytes: 22 for the fixed part and 12 per rectangle, so two rectangles
    // give 46.
    Put16(p, int(22 + rects.size() * 12));
    Put16(p, int(rects.size()));
    Put16(p, 2);
    for (int v : {box.Left, box.Top, box.Right, box.Bottom})
        Put16(p, v);
    // Each rectangle becomes a scan of its own with one left and right pair; the 2 before and
    // after counts these two values.
    for (const TRect& r : rects)
        for (int v : {2, r.Top, r.Bottom, r.Left, r.Right, 2})
            Put16(p, v);
    return Record(0x06FF, p);
}

// The count and the coordinates are 16 bits wide, so larger values would lose their upper bits.
TWmfWriter& TWmfWriter::Points(uint16_t function, const std::vector<TPoint>& pts)
{
    TBytes p;
    Put16(p, int(pts.size()));
    for (const TPoint& q : pts) {
        Put16(p, q.X);
        Put16(p, q.Y);
    }
    return Record(function, p);
}

TWmfWriter& TWmfWriter::PolyPolygon(const std::vector<std::vector<TPoint>>& polys)
{
    TBytes p;
    Put16(p, int(polys.size()));
    // The point counts of all polygons come before the first point.
    for (const auto& poly : polys)
        Put16(p, int(poly.size()));
    for (const auto& poly : polys)
        for (const TPoint& q : poly) {
            Put16(p, q.X);
            Put16(p, q.Y);
        }
    return Record(0x0538, p);
}

TWmfWriter& TWmfWriter::TextOut(int x, int y, const std::string& bytes)
{
    TBytes p;
    Put16(p, int(bytes.size()));
    p.insert(p.end(), bytes.begin(), bytes.end());
    // The padding byte keeps y and x on a word boundary. The count written before is the real
    // length, without the padding.
    if (bytes.size() % 2)
        p.push_back(0);
    Put16(p, y);
    Put16(p, x);
    return Record(0x0521, p);
}

TWmfWriter& TWmfWriter::ExtTextOut(int x, int y, int options, TRect r, const std::string& bytes, const std::vector<int>& dx)
{
    TBytes p;
    for (int v : {y, x, int(bytes.size()), options})
        Put16(p, v);
    // The rectangle is present only with one of these flags. A reader decides by the flags whether
    // to expect it, so the two must agree.
    if (options & (ETO_OPAQUE | ETO_CLIPPED))
        for (int v : {r.Left, r.Top, r.Right, r.Bottom})
            Put16(p, v);
    p.insert(p.end(), bytes.begin(), bytes.end());
    if (bytes.size() % 2)
        p.push_back(0);
    // The spacings come last; an empty list simply leaves them out.
    for (int d : dx)
        Put16(p, d);
    return Record(0x0A32, p);
}

TWmfWriter& TWmfWriter::StretchDib(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const TBytes& dib,
                                   uint32_t rop)
{
    TBytes p;
    // The drawing call's arguments in reverse, with the raster operation first, low word before
    // high: 0x00CC0020 gives 0020 and 00CC. The 0 after it says that the colour table holds RGB
    // values.
    for (int v : {int(rop & 0xFFFF), int(rop >> 16), 0, sh, sw, sy, sx, h, w, y, x})
        Put16(p, v);
    p.insert(p.end(), dib.begin(), dib.end());
    return Record(0x0F43, p);
}

TWmfWriter& TWmfWriter::DibBitBlt(int x, int y, int w, int h, int sx, int sy, const TBytes& dib, uint32_t rop)
{
    TBytes p;
    // Unlike StretchDib this has neither a colour usage word nor a source size, since the copy is
    // not scaled.
    for (int v : {int(rop & 0xFFFF), int(rop >> 16), sy, sx, h, w, y, x})
        Put16(p, v);
    p.insert(p.end(), dib.begin(), dib.end());
    return Record(0x0940, p);
}

TBytes TWmfWriter::Bytes(bool withEnd) const
{
    TBytes out;
    // The optional 22-byte placeable header gives the picture's bounds and its units per inch; an
    // FInch of 0 leaves it out.
    if (FInch > 0) {
        Put32(out, 0x9AC6CDD7);
        Put16(out, 0);
        for (int v : {FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Bottom})
            Put16(out, v);
        Put16(out, FInch);
        Put32(out, 0);
        // The checksum is the exclusive or of the ten words before it, so it has to be computed
        // after all of them are written.
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2)
            sum ^= uint16_t(out[i] | (out[i + 1] << 8));
        Put16(out, sum);
    }
    // Counted in words: 9 for the header, the records, and 3 for the end record. One record of 6
    // words gives 18. The placeable header is not part of it.
    const uint32_t words = 9 + uint32_t(FRecords.size() / 2) + (withEnd ? 3 : 0);
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put16(out, int(words & 0xFFFF));
    Put16(out, int(words >> 16));
    Put16(out, FObjects);
    Put32(out, FMaxRecord);
    Put16(out, 0);
    out.insert(out.end(), FRecords.begin(), FRecords.end());
    // Without this record the data stops after the last drawing record, and the size in the header
    // is smaller to match.
    if (withEnd) {
        Put32(out, 3);
        Put16(out, 0);
    }
    return out;
}

// ---- EMF ----

TEmfWriter::TEmfWriter(int w, int h, int handles) : FW(w), FH(h), FHandles(handles) {}

// The size here is in bytes and includes type and size themselves. A body of 10 bytes is padded to
// 12, so the record says 20.
TEmfWriter& TEmfWriter::Record(uint32_t type, const TBytes& body)
{
    const size_t padded = (body.size() + 3) / 4 * 4;
    Put32(FRecords, type);
    Put32(FRecords, int64_t(8 + padded));
    FRecords.insert(FRecords.end(), body.begin(), body.end());
    FRecords.resize(FRecords.size() + padded - body.size(), 0);
    // The header needs the number of records, which cannot be told from the length of FRecords.
    ++FCount;
    return *this;
}

TEmfWriter& TEmfWriter::Fields(uint32_t type, std::initializer_list<int64_t> fields)
{
    TBytes b;
    for (int64_t f : fields)
        Put32(b, f);
    return Record(type, b);
}

// The parameter is a reference to exactly six floats, so an array of another length does not
// compile.
TEmfWriter& TEmfWriter::SetWorldTransform(const float (&m)[6])
{
    TBytes b;
    for (float f : m)
        PutF32(b, f);
    return Record(35, b);
}

TEmfWriter& TEmfWriter::CreateFont(int index, int height, const std::string& face, int weight, bool italic)
{
    TBytes b;
    for (int v : {index, height, 0, 0, 0, weight})
        Put32(b, v);
    // The fourth byte is the character set. It is fixed at 1, the default, because EMF text is
    // UTF-16 and needs no code page.
    for (int v : {italic ? 1 : 0, 0, 0, 1, 0, 0, 0, 0})
        b.push_back(uint8_t(v));
    TBytes name = Utf16(face);
    // The name field is always 64 bytes: a short name is filled up with zeros, a long one is cut.
    name.resize(64, 0);
    b.insert(b.end(), name.begin(), name.begin() + 64);
    return Record(82, b);
}

TEmfWriter& TEmfWriter::CreatePatternBrush(int index, const TBytes& dib)
{
    const size_t header = DibHeaderSize(dib);
    TBytes b;
    // Offsets count from the start of the record: 8 bytes of type and size and six fields make 32.
    // An 8 x 8 DIB of 24 bits has a header of 40, so its pixels start at 72 and take 192 bytes.
    for (int64_t v : {int64_t(index), int64_t(0), int64_t(32), int64_t(header), int64_t(32 + header),
                      int64_t(dib.size() - header)})
        Put32(b, v);
    b.insert(b.end(), dib.begin(), dib.end());
    return Record(94, b);
}

// The record type must fit small, since the type alone tells a reader whether points are 16 or 32
// bits wide. The box and the count are 32 bits in both cases.
TEmfWriter& TEmfWriter::Points(uint32_t type, const std::vector<TPoint>& pts, bool small)
{
    TBytes b;
    PutBounds(b, pts);
    Put32(b, int64_t(pts.size()));
    for (const TPoint& p : pts) {
        if (small) {
            Put16(b, p.X);
            Put16(b, p.Y);
        } else {
            Put32(b, p.X);
            Put32(b, p.Y);
        }
    }
    return Record(type, b);
}

TEmfWriter& TEmfWriter::PolyPolygon(const std::vector<std::vector<TPoint>>& polys)
{
    // The points are joined first because the box and the total count cover all polygons and stand
    // before the separate counts.
    std::vector<TPoint> all;
    for (const auto& p : polys)
        all.insert(all.end(), p.begin(), p.end());
    TBytes b;
    PutBounds(b, all);
    Put32(b, int64_t(polys.size()));
    Put32(b, int64_t(all.size()));
    for (const auto& p : polys)
        Put32(b, int64_t(p.size()));
    for (const TPoint& p : all) {
        Put32(b, p.X);
        Put32(b, p.Y);
    }
    return Record(8, b);
}

TEmfWriter& TEmfWriter::ExtSelectClipRgn(int mode, const std::vector<TRect>& rects)
{
    TBytes b;
    // Region data is a 32-byte header plus 16 bytes per rectangle, so one rectangle gives 48. No
    // rectangles means no region data at all, and the record ends after the mode.
    Put32(b, rects.empty() ? 0 : int64_t(32 + 16 * rects.size()));
    Put32(b, mode);
    if (rects.empty())
        return Record(75, b);
    TRect box = rects[0];
    for (const TRect& r : rects)
        UnionRect(box, box, r);
    for (int64_t v : {int64_t(32), int64_t(1), int64_t(rects.size()), int64_t(16 * rects.size())})
        Put32(b, v);
    for (const TRect& r : std::vector<TRect>{box})   // the bound, then the rectangles
        for (int v : {r.Left, r.Top, r.Right, r.Bottom})
            Put32(b, v);
    for (const TRect& r : rects)
        for (int v : {r.Left, r.Top, r.Right, r.Bottom})
            Put32(b, v);
    return Record(75, b);
}

TEmfWriter& TEmfWriter::TextOut(int x, int y, const std::string& utf8, int options, TRect r, const std::vector<int>& dx)
{
    const TBytes text = Utf16(utf8);
    const size_t chars = text.size() / 2;
    // The fixed part is 76 bytes with type and size, so the string starts there. It is padded to
    // four bytes before the spacings: "EMF" is 6 bytes, takes 8, and puts the spacings at 84.
    const size_t offString = 76, textBytes = (text.size() + 3) / 4 * 4;
    TBytes b;
    for (int v : {0, 0, -1, -1, 1})
        Put32(b, v);
    PutF32(b, 1);
    PutF32(b, 1);
    Put32(b, x);
    Put32(b, y);
    // Counts UTF-16 units, so a character beyond 0xFFFF counts as two.
    Put32(b, int64_t(chars));
    Put32(b, int64_t(offString));
    Put32(b, options);
    for (int v : {r.Left, r.Top, r.Right, r.Bottom})
        Put32(b, v);
    // An offset of 0 says that there are no spacings.
    Put32(b, dx.empty() ? 0 : int64_t(offString + textBytes));
    b.insert(b.end(), text.begin(), text.end());
    b.resize(b.size() + textBytes - text.size(), 0);
    for (int d : dx)
        Put32(b, d);
    return Record(84, b);
}

TEmfWriter& TEmfWriter::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const TBytes& dib,
                                      uint32_t rop)
{
    const size_t header = DibHeaderSize(dib);
    TBytes b;
    // The box is inclusive, hence the minus one on the right and bottom.
    for (int v : {x, y, x + w - 1, y + h - 1})
        Put32(b, v);
    // The 80 is the size of the fixed part: 8 for type and size, 16 for the box and 56 for these
    // fourteen fields. A 4 x 4 DIB without a palette then has its pixels at 120.
    for (int64_t v : {int64_t(x), int64_t(y), int64_t(sx), int64_t(sy), int64_t(sw), int64_t(sh), int64_t(80),
                      int64_t(header), int64_t(80 + header), int64_t(dib.size() - header), int64_t(0), int64_t(rop),
                      int64_t(w), int64_t(h)})
        Put32(b, v);
    b.insert(b.end(), dib.begin(), dib.end());
    return Record(81, b);
}

TBytes TEmfWriter::Bytes(bool withEnd) const
{
    TBytes out;
    Put32(out, 1);
    Put32(out, 108);
    // Inclusive pixel bounds: a picture 160 wide ends at 159.
    for (int v : {0, 0, FW - 1, FH - 1})
        Put32(out, v);
    // The frame in hundredths of a millimetre at 96 dots per inch.
    for (int v : {0, 0, int(std::lround(FW * 2540.0 / 96)), int(std::lround(FH * 2540.0 / 96))})
        Put32(out, v);
    Put32(out, 0x464D4520);
    Put32(out, 0x10000);
    const size_t end = withEnd ? 20 : 0;
    Put32(out, int64_t(108 + FRecords.size() + end));
    // The header counts as a record itself, and so does the end record when it is written.
    Put32(out, FCount + 1 + (withEnd ? 1 : 0));
    Put16(out, FHandles);
    Put16(out, 0);
    for (int v : {0, 0, 0})
        Put32(out, v);
    // A reference device of 960 x 960 pixels on 254 x 254 millimetres: 96 dots per inch.
    for (int v : {960, 960, 254, 254})
        Put32(out, v);
    // Three zeros for pixel format and OpenGL data, then the device size again in micrometres.
    for (int v : {0, 0, 0, 254000, 254000})
        Put32(out, v);
    out.insert(out.end(), FRecords.begin(), FRecords.end());
    if (withEnd)
        for (int v : {14, 20, 0, 16, 20})
            Put32(out, v);
    return out;
}

}   // namespace metawriter

// ---- the sample pictures ----

namespace metawriter {

namespace {

// The calls whose arguments differ between the formats, with the object slots of a WMF table (the lowest
// free one); an EMF table holds the same object one slot further on (its slot 0 is the file's own).
void MakePen(TWmfWriter& w, int, int style, int width, COLORREF c) { w.CreatePen(style, width, c); }
void MakePen(TEmfWriter& w, int slot, int style, int width, COLORREF c) { w.CreatePen(slot + 1, style, width, c); }
void MakeBrush(TWmfWriter& w, int, int style, COLORREF c, int hatch) { w.CreateBrush(style, c, hatch); }
void MakeBrush(TEmfWriter& w, int slot, int style, COLORREF c, int hatch) { w.CreateBrush(slot + 1, style, c, hatch); }
void MakePattern(TWmfWriter& w, int, const TBytes& dib) { w.CreatePatternBrush(dib); }
void MakePattern(TEmfWriter& w, int slot, const TBytes& dib) { w.CreatePatternBrush(slot + 1, dib); }
void MakeFont(TWmfWriter& w, int, int height, int weight) { w.CreateFont(height, "Tahoma", weight); }
void MakeFont(TEmfWriter& w, int slot, int height, int weight) { w.CreateFont(slot + 1, height, "Tahoma", weight); }
void Select(TWmfWriter& w, int slot) { w.SelectObject(slot); }
void Select(TEmfWriter& w, int slot) { w.SelectObject(uint32_t(slot + 1)); }
void Delete(TWmfWriter& w, int slot) { w.DeleteObject(slot); }
void Delete(TEmfWriter& w, int slot) { w.DeleteObject(uint32_t(slot + 1)); }
void Dib(TWmfWriter& w, int x, int y, int cx, int cy, int iw, int ih, const TBytes& dib) { w.StretchDib(x, y, cx, cy, 0, 0, iw, ih, dib); }
void Dib(TEmfWriter& w, int x, int y, int cx, int cy, int iw, int ih, const TBytes& dib) { w.StretchDIBits(x, y, cx, cy, 0, 0, iw, ih, dib); }

// A pen in slot 0 and a brush in slot 1, selected, in place of the ones before.
template <class W>
void Tools(W& w, bool& made, int penStyle, int penWidth, COLORREF pen, int brushStyle, COLORREF brush, int hatch = 0)
{
    // Deleting both frees slots 0 and 1. The pen must then be made before the brush, because a WMF
    // gives each new object the lowest free slot; the other order would swap them.
    if (made) {
        Delete(w, 0);
        Delete(w, 1);
    }
    MakePen(w, 0, penStyle, penWidth, pen);
    MakeBrush(w, 1, brushStyle, brush, hatch);
    Select(w, 0);
    Select(w, 1);
    made = true;
}

// Angles run counter-clockwise from the right. The sine is subtracted because y grows downwards:
// radius 300 at 130 degrees round 1950,780 gives 1757,550.
TPoint Polar(int cx, int cy, int r, double degrees)
{
    const double a = degrees * 3.14159265358979 / 180;
    return TPoint{cx + int(std::lround(r * std::cos(a))), cy - int(std::lround(r * std::sin(a)))};
}

// The chart in logical units of 2400 x 1800 (15 to a pixel); slot 2 holds the fonts, slot 3 the pattern.
template <class W>
void Chart(W& w, COLORREF accent, const char* title)
{
    bool made = false;
    // Mode 8 lets the window extent set the scale, so it comes before the origin and the extent.
    w.SetMapMode(8);
    w.SetWindowOrg(0, 0);
    w.SetWindowExt(2400, 1800);
    Tools(w, made, PS_NULL, 0, 0, BS_SOLID, RGB(252, 248, 236));
    w.Rectangle(0, 0, 2400, 1800);
    Tools(w, made, PS_SOLID, 0, RGB(90, 90, 90), BS_NULL, 0);
    w.Rectangle(45, 45, 2355, 1755);
    // The title.
    MakeFont(w, 2, -240, 700);
    // Slots 0 and 1 hold the pen and the brush, so the font lands in slot 2. The height of -240 is
    // 16 pixels.
    Select(w, 2);
    w.SetBkMode(TRANSPARENT);
    w.SetTextColor(accent);
    w.TextOut(150, 90, title);
    // The grid, dotted.
    Tools(w, made, PS_DOT, 0, RGB(150, 150, 150), BS_NULL, 0);
    for (int y = 660; y <= 1560; y += 300) {
        w.MoveTo(150, y);
        w.LineTo(1500, y);
    }
    // Four bars: solid, solid, hatched and patterned.
    std::vector<uint32_t> checker(64);
    for (int i = 0; i < 64; ++i)
        checker[size_t(i)] = ((i / 8 + i % 8) / 2) % 2 ? 0x3060C0 : 0xF0E0A0;
    // Made while slots 0 to 2 are in use, which gives it slot 3. The tile shows diagonal bands,
    // since a cell's colour depends on the sum of its row and column.
    MakePattern(w, 3, PackedDib(8, 8, checker));
    const int heights[4] = {600, 900, 450, 780};
    std::vector<TPoint> tops;
    for (int i = 0; i < 4; ++i) {
        const int x = 240 + 300 * i;
        if (i == 3) {
            Tools(w, made, PS_SOLID, 0, RGB(40, 40, 40), BS_SOLID, 0);
            // Has to follow Tools, which selects its own brush from slot 1.
            Select(w, 3);
        } else {
            const COLORREF fills[3] = {RGB(60, 110, 200), RGB(240, 150, 40), RGB(40, 160, 80)};
            Tools(w, made, PS_SOLID, 0, RGB(40, 40, 40), i == 2 ? BS_HATCHED : BS_SOLID, fills[i], HS_DIAGCROSS);
        }
        w.Rectangle(x, 1560 - heights[i], x + 180, 1560);
        // The trend passes 60 units above the middle of each bar: the first bar gives 330,900.
        tops.push_back(TPoint{x + 90, 1560 - heights[i] - 60});
    }
    // The trend, two pixels wide.
    Tools(w, made, PS_SOLID, 30, RGB(210, 40, 40), BS_NULL, 0);
    w.Polyline(tops);
    // A pie in three slices, an arc round it, a chord and an ellipse below it.
    const int cx = 1950, cy = 780, r = 300;
    const double cuts[4] = {0, 130, 250, 360};
    const COLORREF slices[3] = {accent, RGB(250, 200, 60), RGB(120, 190, 230)};
    for (int i = 0; i < 3; ++i) {
        Tools(w, made, PS_SOLID, 0, RGB(255, 255, 255), BS_SOLID, slices[i]);
        // Each slice starts where the one before ended, and 360 degrees meets the first point
        // again, so the pie closes without a gap.
        const TPoint a = Polar(cx, cy, r, cuts[i]), b = Polar(cx, cy, r, cuts[i + 1]);
        w.Pie(cx - r, cy - r, cx + r, cy + r, a.X, a.Y, b.X, b.Y);
    }
    Tools(w, made, PS_SOLID, 15, accent, BS_NULL, 0);
    const TPoint a0 = Polar(cx, cy, r + 75, 20), a1 = Polar(cx, cy, r + 75, 160);
    w.Arc(cx - r - 75, cy - r - 75, cx + r + 75, cy + r + 75, a0.X, a0.Y, a1.X, a1.Y);
    Tools(w, made, PS_SOLID, 0, RGB(90, 40, 120), BS_SOLID, RGB(170, 120, 210));
    // The angles run from 160 to 20, the reverse of the arc above, so the counter-clockwise sweep
    // goes through the bottom. The points only give directions from the centre; the shape follows
    // the box in the call.
    const TPoint c0 = Polar(2025, 1275, 240, 160), c1 = Polar(2025, 1275, 240, 20);
    w.Chord(1800, 1140, 2250, 1410, c0.X, c0.Y, c1.X, c1.Y);
    // The legend: a rounded box with a swatch and text.
    Tools(w, made, PS_SOLID, 0, RGB(120, 120, 120), BS_SOLID, RGB(255, 255, 255));
    w.RoundRect(1650, 1440, 2280, 1710, 120, 120);
    Tools(w, made, PS_SOLID, 0, RGB(40, 40, 40), BS_SOLID, RGB(250, 230, 60));
    w.Ellipse(1725, 1515, 1845, 1635);
    // Frees slot 2 for the smaller font. The pattern still holds slot 3, so the new font gets the
    // same slot in both formats.
    Delete(w, 2);
    MakeFont(w, 2, -150, 400);
    Select(w, 2);
    w.SetTextColor(RGB(40, 40, 40));
    w.TextOut(1875, 1515, "Q1-4");
    // A frame with a hole by the title, a logo from a DIB, a few dots.
    w.SetPolyFillMode(1);
    Tools(w, made, PS_SOLID, 0, accent, BS_SOLID, RGB(200, 220, 250));
    // Both squares run in the same direction. The alternate fill mode set above leaves the inner
    // one open; winding mode would fill it.
    w.PolyPolygon({{{1230, 90}, {1530, 90}, {1530, 390}, {1230, 390}}, {{1305, 165}, {1455, 165}, {1455, 315}, {1305, 315}}});
    std::vector<uint32_t> logo(16);
    for (int i = 0; i < 16; ++i)
        logo[size_t(i)] = (i % 4 + i / 4) % 2 ? 0xE04030 : 0x30A0E0;
    Dib(w, 2100, 90, 180, 180, 4, 4, PackedDib(4, 4, logo));
    for (int x = 1600; x < 1640; x += 15)
        w.SetPixel(x, 1620, accent);
    // Dots under the bars, clipped to a strip.
    w.SaveDC();
    // The strip starts at 1590 while the ellipses start at 1560, so the clip cuts off their tops.
    // Restoring the saved state ends the clip.
    w.IntersectClipRect(150, 1590, 1500, 1710);
    Tools(w, made, PS_NULL, 0, 0, BS_SOLID, RGB(150, 200, 240));
    for (int x = 150; x < 1500; x += 150)
        w.Ellipse(x, 1560, x + 120, 1680);
    w.RestoreDC(-1);
}

}   // namespace

TBytes SampleWmf()
{
    // Six object slots: four for the chart, one for the second font and one for the region. At
    // 1440 units per inch 2400 x 1800 is 160 x 120 pixels at 96 dots per inch.
    TWmfWriter w(6, TRect{0, 0, 2400, 1800}, 1440);
    Chart(w, RGB(30, 90, 170), "WMF");
    // Text in the code page of its font's character set, and a clip of a region.
    w.CreateFont(-240, "SimSun", 400, 134);
    // The chart leaves slots 0 to 3 in use, so the font is in slot 4 and the region below gets
    // slot 5.
    w.SelectObject(4);
    w.SetTextColor(RGB(30, 90, 170));
    w.TextOut(150, 360, "\xbc\xbe\xb6\xc8");   // 季度 in GB2312
    w.SaveDC();
    w.CreateRegion({TRect{800, 120, 900, 210}, TRect{950, 240, 1050, 330}});
    w.SelectClipRegion(5);
    w.PatBlt(800, 120, 300, 240, 0x5A0049);   // the brush inverted inside the region only
    w.RestoreDC(-1);
    return w.Bytes();
}

TBytes SampleEmf()
{
    TEmfWriter w(160, 120, 8);
    w.SetMapMode(8);
    // Maps the chart's 2400 x 1800 units onto 160 x 120 pixels, 15 units to a pixel.
    w.SetViewportExt(160, 120);
    Chart(w, RGB(170, 60, 30), "EMF");
    // A path filled as one, a curve, Chinese text and a region's clip.
    w.SelectObject(0x80000000u | 4);   // the black brush
    w.BeginPath();
    w.MoveTo(600, 420);
    w.LineTo(1050, 420);
    w.LineTo(825, 180);
    w.CloseFigure();
    w.EndPath();
    w.FillPath();
    w.SelectObject(0x80000000u | 7);   // the black pen
    // One curve: the start, two control points and the end.
    w.PolyBezier({{150, 600}, {500, 450}, {850, 780}, {1200, 560}});
    w.TextOut(150, 330, "季度");
    // Region data is in device pixels, not logical units. 90,8 to 100,20 is 1350,120 to 1500,300
    // on the chart, so only that part of the rectangle below is painted.
    w.ExtSelectClipRgn(5, {TRect{90, 8, 100, 20}});
    w.SelectObject(0x80000000u | 2);   // the grey brush
    w.Rectangle(1300, 90, 1600, 400);
    // Mode 5 replaces the clip, and an empty list with it removes the clip.
    w.ExtSelectClipRgn(5, {});
    return w.Bytes();
}

// Lays the shapes out in cells of 20 x 20, cols to a row: with 5 columns shape 7 sits at 40,20.
// Pen and brush are made anew for every shape, so the file is rich in object records as well as
// drawing ones.
template <class W>
void Busy(W& w, int shapes, int cols)
{
    bool made = false;
    for (int i = 0; i < shapes; ++i) {
        const int x = (i % cols) * 20, y = (i / cols) * 20;
        const COLORREF c = RGB((i * 37) & 0xFF, (i * 91) & 0xFF, (i * 53) & 0xFF);
        // The pen width cycles through 0, 1 and 2. Only every fifth shape, the pie, is hatched,
        // and its pattern changes with i % 6.
        Tools(w, made, PS_SOLID, i % 3, RGB(0, 0, 0), i % 5 == 4 ? BS_HATCHED : BS_SOLID, c, i % 6);
        switch (i % 5) {
        case 0: w.Rectangle(x + 2, y + 2, x + 18, y + 18); break;
        case 1: w.Ellipse(x + 2, y + 2, x + 18, y + 18); break;
        case 2: w.Polygon({{x + 10, y + 2}, {x + 18, y + 18}, {x + 2, y + 18}}); break;
        case 3: w.Polyline({{x + 2, y + 2}, {x + 18, y + 10}, {x + 2, y + 18}}); break;
        default: w.Pie(x + 2, y + 2, x + 18, y + 18, x + 18, y + 10, x + 10, y + 2); break;
        }
    }
}

TBytes BusyWmf(int w, int h, int shapes)
{
    // Two slots are enough, as Tools frees its pen and brush before making the next pair. At 96
    // units per inch one unit is one pixel.
    TWmfWriter out(2, TRect{0, 0, w, h}, 96);
    // A width below 20 would give no columns and a division by zero in Busy, so at least one is
    // passed.
    Busy(out, shapes, std::max(w / 20, 1));
    return out.Bytes();
}

TBytes BusyEmf(int w, int h, int shapes)
{
    // Three handles: the file's own slot 0, the pen and the brush.
    TEmfWriter out(w, h, 3);
    Busy(out, shapes, std::max(w / 20, 1));
    return out.Bytes();
}

}   // namespace metawriter
