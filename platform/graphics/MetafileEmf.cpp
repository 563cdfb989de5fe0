// The EMF reader: the header record (bounds, frame, reference device), then records of 32-bit fields, each
// checked against its own length, with every count and offset inside the record before it is used.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MetafileInternal.h"
#include "SysUtils.h"

namespace metafile {

namespace {

// The values are the EMF format's own record type numbers, compared directly with the first field
// of each record, so they can't be renumbered. A type without a name here reaches the default case
// of Record and is logged as skipped.
enum : uint32_t {
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
    EMR_SETCOLORADJUSTMENT = 23, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27, EMR_SETMETARGN = 28, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49, EMR_SETPALETTEENTRIES = 50, EMR_RESIZEPALETTE = 51, EMR_REALIZEPALETTE = 52,
    EMR_LINETO = 54, EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64, EMR_FLATTENPATH = 65, EMR_ABORTPATH = 68, EMR_GDICOMMENT = 70,
    EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_SETICMMODE = 98, EMR_SETLAYOUT = 115,
};

// A rectangle as position and size.
struct TBox {
    int32_t X = 0, Y = 0, W = 0, H = 0;
};

// Pen type bits and a text option that are tested against raw record fields. PS_TYPE_MASK covers
// the bits that tell a geometric pen from a cosmetic one; the line style lies apart from them in
// the low four bits.
constexpr uint32_t PS_TYPE_MASK = 0x000F0000, PS_GEOMETRIC = 0x00010000, ETO_PDY = 0x2000;

// Turns the file's records, in order, into a flat list of operations in the picture. Data of
// varying length (points, counts, texts, bitmaps, regions, transforms, objects) goes into the
// picture's side lists, and the operation holds an index into them. One reader serves one picture:
// Read calls Header first, because the handle count it stores is what the object checks in Record
// depend on.
class TEmfReader {
public:
    // File is a view of the picture's own bytes, so P.Bytes must be filled before the reader is
    // built and left alone while it runs.
    explicit TEmfReader(TMetaPicture& p) : P(p), File(p.Bytes.data(), p.Bytes.size()) {}

    // Walks the file from the header to the end record. Damage raises and abandons the whole
    // picture, while record types that can't be played are noted and passed over.
    void Read()
    {
        // The order of the tests matters: the first makes the size field at 4 readable, and the
        // last two ensure that the fixed 88 bytes and the whole stated header are there. Header
        // can then read its fields without further checks.
        if (!File.Has(0, 88) || File.U32(4) < 88 || !File.Has(0, File.U32(4)))
            Damaged("the header record is cut short");
        Header();
        // Records start after the header's stated size, not after 88 bytes, since a longer header
        // can carry a description or further fields.
        size_t at = File.U32(4);
        bool ended = false;
        // Used in messages only; the header counts as record 0.
        int index = 1;
        while (at < File.Size()) {
            if (!File.Has(at, 8))
                Damaged(Format("record %d is cut short", index));
            const uint32_t type = File.U32(at), size = File.U32(at + 4);
            // Besides being malformed, a size of 0 would leave `at` where it is and the loop would
            // never end.
            if (size < 8)
                Damaged(Format("record %d is shorter than its own header", index));
            if (!File.Has(at, size))
                Damaged(Format("record %d (type %u) claims %u bytes past the end of the file", index,
                               unsigned(type), unsigned(size)));
            // Whatever follows the end record is not looked at.
            if (type == EMR_EOF) {
                ended = true;
                break;
            }
            // The record gets a reader of its own that starts at its type field, so offsets in the
            // methods below count from the record's start and the first field after type and size
            // is at 8.
            Record(type, File.Sub(at, size));
            at += size;
            ++index;
        }
        // A file that stops cleanly between two records is still accepted; one that stops inside a
        // record has already raised above.
        if (!ended)
            Log("EMF: no end record; the records read are played");
        Skipped.Flush("EMF");
    }

private:
    // Sets the handle count, the reference device's resolution, the frame in device pixels and the
    // picture's size at 96 dots per inch. The frame is preferred, and the bounds are used only
    // when the frame is empty or reversed.
    void Header()
    {
        const int32_t bl = File.I32(8), bt = File.I32(12), br = File.I32(16), bb = File.I32(20);
        const int32_t fl = File.I32(24), ft = File.I32(28), fr = File.I32(32), fb = File.I32(36);
        // Sizes the object table. NewSlot and TableObject check against this count, and the
        // charset tracker gets the same number of slots, so a checked index fits both.
        P.Handles = File.U16(56);
        Charsets.Resize(P.Handles);
        const int32_t devX = File.I32(72), devY = File.I32(76), mmX = File.I32(80), mmY = File.I32(84);
        if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
            // For example, a device 1920 pixels and 508 millimetres wide gives about 3.78 pixels
            // per millimetre. When a size is missing, both values stay as the picture was created
            // with.
            P.DevPerMmX = double(devX) / mmX;
            P.DevPerMmY = double(devY) / mmY;
        } else {
            Log("EMF: the reference device has no size; 96 dots per inch are taken");
        }
        const double px = 96 / 25.4;   // output pixels per millimetre
        if (fr > fl && fb > ft) {
            // The frame in hundredths of a millimetre.
            P.FrameLeft = fl / 100.0 * P.DevPerMmX;
            P.FrameTop = ft / 100.0 * P.DevPerMmY;
            P.FrameRight = fr / 100.0 * P.DevPerMmX;
            P.FrameBottom = fb / 100.0 * P.DevPerMmY;
            // A frame 2540 units wide is 25.4 mm, which gives 96 pixels. The subtraction is done
            // in 64 bits because the difference of two 32-bit edges can overflow 32.
            P.Width = int(std::lround((int64_t(fr) - fl) / 100.0 * px));
            P.Height = int(std::lround((int64_t(fb) - ft) / 100.0 * px));
        } else if (br >= bl && bb >= bt) {
            // No frame: the bounds, inclusive, in the reference device's pixels.
            P.FrameLeft = bl;
            P.FrameTop = bt;
            // The bounds include their last pixel, so 0 to 95 is 96 pixels wide. The 1 is added as
            // a double so that the largest int32_t doesn't overflow.
            P.FrameRight = double(br) + 1;
            P.FrameBottom = double(bb) + 1;
            P.Width = int(std::lround((P.FrameRight - P.FrameLeft) / P.DevPerMmX * px));
            P.Height = int(std::lround((P.FrameBottom - P.FrameTop) / P.DevPerMmY * px));
        } else {
            Damaged("the header has neither a frame nor bounds");
        }
        // Also catches a valid but tiny frame that rounds to 0 pixels. The upper limit of 1048576
        // is itself allowed.
        if (P.Width < 1 || P.Height < 1 || P.Width > 1 << 20 || P.Height > 1 << 20)
            Damaged("the picture's size is out of range");
    }

    static TPoint Pt(const TByteReader& r, size_t at) { return TPoint{r.I32(at), r.I32(at + 4)}; }

    // Stores left, top, right and bottom in V[0] to V[3] and returns the operation so that callers
    // can fill in further values. They do so at once, before adding another operation.
    TMetaOp& AddRect(TOp kind, const TByteReader& r, size_t at)
    {
        return P.Add(kind, {r.I32(at), r.I32(at + 4), r.I32(at + 8), r.I32(at + 12)});
    }

    void AddPoint(TOp kind, const TByteReader& r) { P.Add(kind, {r.I32(8), r.I32(12)}); }

    // count points from `at`: 32-bit pairs, or 16-bit ones for the short forms.
    size_t ReadPoints(const TByteReader& r, size_t at, size_t count, bool small)
    {
        // A short point is two signed 16-bit values, a long one two signed 32-bit values; both are
        // stored as the same TPoint.
        const size_t each = small ? 4 : 8;
        // Dividing first keeps count * each from wrapping where size_t has 32 bits, and refuses an
        // absurd count before anything is appended.
        if (count > r.Size() / each || !r.Has(at, count * each))
            Damaged("a point list runs past its record");
        // The points join one list shared by the whole picture, so the caller needs the index of
        // its first point to find them again.
        const size_t first = P.Points.size();
        for (size_t i = 0; i < count; ++i)
            P.Points.push_back(small ? TPoint{r.I16(at + 4 * i), r.I16(at + 4 * i + 2)} : Pt(r, at + 8 * i));
        return first;
    }

    // Skips the bounding rectangle at 8, then takes the point count at 24 and the points at 28.
    // The layout is the same for long and short forms.
    void Poly(TOp kind, const TByteReader& r, bool small)
    {
        P.AddPoints(kind, ReadPoints(r, 28, r.U32(24), small));
    }

    // The record holds the number of polygons at 24, the total of points at 28, one count per
    // polygon from 32, then all points together. With 2 polygons the counts are at 32 and 36 and
    // the points start at 40.
    void PolyPoly(TOp kind, const TByteReader& r, bool small)
    {
        const size_t polys = r.U32(24), total = r.U32(28);
        if (polys > r.Size() / 4 || !r.Has(32, polys * 4))
            Damaged("a polygon list runs past its record");
        const size_t firstCount = P.Counts.size();
        // Summed in 64 bits, because counts such as 0xFFFFFFFF and 8 would wrap to 7 in 32 bits
        // and seem to match a total of 7.
        uint64_t sum = 0;
        for (size_t i = 0; i < polys; ++i) {
            P.Counts.push_back(r.U32(32 + 4 * i));
            sum += P.Counts.back();
        }
        if (sum != total)
            Damaged("a polygon list's counts do not add up to its points");
        // V[0] is the first point, Index the first count and Count the number of polygons. The
        // reference stays good across ReadPoints, which appends to the point list and adds no
        // operation.
        TMetaOp& op = P.Add(kind);
        op.V[0] = int32_t(ReadPoints(r, 32 + 4 * polys, total, small));
        op.Index = uint32_t(firstCount);
        op.Count = uint32_t(polys);
    }

    // Returns the table slot a creation record fills. Slot 0 stands for the metafile itself in
    // EMF, so with 4 handles the valid slots are 1 to 3.
    size_t NewSlot(const TByteReader& r)
    {
        const size_t i = r.U32(8);
        if (i == 0 || i >= P.Handles)
            Damaged(Format("object %u is outside the table of %d", unsigned(i), int(P.Handles)));
        return i;
    }

    // The object is appended to P.Objects and never overwrites an earlier one, even when its slot
    // is used again. The operation carries the slot in V[0] and the object's place in Index, so
    // playing the list gives the slot the right object at the right moment.
    void Create(size_t slot, TMetaObject obj)
    {
        // Must come before the move below, which empties obj. Objects that are not fonts are
        // reported as -1.
        Charsets.Created(slot, obj.Kind == TMetaObject::okFont ? obj.Font.lfCharSet : -1);
        P.Objects.push_back(std::move(obj));
        P.Add(TOp::CreateObject, {int32_t(slot)}).Index = uint32_t(P.Objects.size() - 1);
    }

    // A DIB given by offsets and sizes inside its record (none when both sizes are 0: null).
    TSurfacePtr Dib(const TByteReader& r, size_t offBmi, size_t cbBmi, size_t offBits, size_t cbBits)
    {
        // ReadDib gets bare pointers into the record, so both blocks have to be checked here.
        if (!r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits))
            Damaged("a bitmap lies outside its record");
        return ReadDib(r.Data() + offBmi, cbBmi, r.Data() + offBits, cbBits);
    }

    // A bitmap record: destination and source rectangles, the DIB's place, the raster operation.
    void Bitmap(const TByteReader& r, TBox dst, TBox src, size_t bmiField, uint32_t rop, bool fromOrigin)
    {
        const size_t offBmi = r.U32(bmiField), cbBmi = r.U32(bmiField + 4);
        const size_t offBits = r.U32(bmiField + 8), cbBits = r.U32(bmiField + 12);
        if (cbBmi == 0) {
            // No source: a pattern fill, when the operation reads none.
            if (((rop >> 2) & 0x330000) != (rop & 0x330000)) {
                Skipped.Skip("bit blocks without their bitmap skipped");
                return;
            }
            // The raster operation travels in Count, here and in the bitmap operation below.
            P.Add(TOp::PatBlt, {dst.X, dst.Y, dst.W, dst.H}).Count = rop;
            return;
        }
        TSurfacePtr s = Dib(r, offBmi, cbBmi, offBits, cbBits);
        // A header size of 12 is the old core header, whose height has no sign and which is stored
        // bottom-up; otherwise a positive height means bottom-up. In a DIB 100 rows high, a band
        // at 10 of 20 rows starts at row 100 - 10 - 20 = 70 from the top.
        if (fromOrigin && (r.U32(offBmi) == 12 || r.I32(offBmi + 8) > 0))
            src.Y = s->Height() - src.Y - src.H;   // a bottom-up DIB's band counts from its last row
        P.Bitmaps.push_back(std::move(s));
        TMetaOp& op = P.Add(TOp::Bitmap, {dst.X, dst.Y, dst.W, dst.H, src.X, src.Y, src.W, src.H});
        op.Count = rop;
        op.Index = uint32_t(P.Bitmaps.size() - 1);
    }

    // The logical font starts at 12, which puts its face name at 40. The precision and quality
    // bytes at 36 to 38 are not taken over.
    void Font(const TByteReader& r)
    {
        const size_t slot = NewSlot(r);
        TMetaObject f;
        f.Kind = TMetaObject::okFont;
        LOGFONT& lf = f.Font;
        lf.lfHeight = r.I32(12);
        lf.lfWidth = r.I32(16);
        lf.lfEscapement = r.I32(20);
        lf.lfOrientation = r.I32(24);
        lf.lfWeight = r.I32(28);
        lf.lfItalic = r.U8(32);
        lf.lfUnderline = r.U8(33);
        lf.lfStrikeOut = r.U8(34);
        lf.lfCharSet = r.U8(35);
        lf.lfPitchAndFamily = r.U8(39);
        // The face: up to 32 UTF-16 units to the first NUL or the record's end.
        size_t n = 0;
        // Has is asked before U16, so a record that ends within the name just ends the name.
        while (n < LF_FACESIZE && r.Has(40 + 2 * n, 2) && r.U16(40 + 2 * n))
            ++n;
        const std::string face = DecodeUtf16Text(r.Data() + 40, n, {}).Text;
        std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
        // The angle stays in the stored font; only the note is added here.
        if (lf.lfEscapement)
            Skipped.Skip("rotated fonts drawn level");
        Create(slot, std::move(f));
    }

    // Reads the reference point at 36, the length and offset of the string at 44 and 48, the
    // options at 52, the rectangle at 56 and the offset of the advances at 72. Offsets count from
    // the start of the record.
    void Text(const TByteReader& r, bool wide)
    {
        const int32_t x = r.I32(36), y = r.I32(40);
        const size_t chars = r.U32(44), offString = r.U32(48);
        const uint32_t options = r.U32(52);
        const size_t unit = wide ? 2 : 1;
        // chars counts characters, not bytes, so wide text needs twice as many. Comparing it with
        // the record's size first keeps the products here and below small.
        if (chars > r.Size() || !r.Has(offString, chars * unit))
            Damaged("a text lies outside its record");
        std::vector<int> dx;
        const size_t offDx = r.U32(72);
        // Advances are optional: with an offset of 0, dx stays empty and is passed on that way.
        if (offDx && chars) {
            // With ETO_PDY the advances come in pairs, across and down: the across ones are used.
            const size_t step = options & ETO_PDY ? 8 : 4;
            if (!r.Has(offDx, chars * step))
                Damaged("a text's advances lie outside its record");
            for (size_t i = 0; i < chars; ++i)
                dx.push_back(r.I32(offDx + step * i));
        }
        // Narrow text is decoded with the charset of the font selected at this point in the file.
        // That is why creating, selecting, saving and restoring are reported to Charsets while
        // reading, not only when playing.
        P.Texts.push_back(wide ? DecodeUtf16Text(r.Data() + offString, chars, dx)
                               : DecodeAnsiText(r.Data() + offString, chars, Charsets.Current(), dx));
        // V[0] and V[1] are the reference point, V[2] the two options kept, and V[3] to V[6] the
        // rectangle.
        P.Add(TOp::Text, {x, y, int32_t(options & (ETO_OPAQUE | ETO_CLIPPED)), r.I32(56), r.I32(60), r.I32(64),
                          r.I32(68)})
            .Index = uint32_t(P.Texts.size() - 1);
    }

    // The size of the region data is at 8, the combining mode at 12 and the data itself at 16: a
    // 32-byte header with the rectangle count at 8, then 16 bytes for each rectangle.
    void ClipRegion(const TByteReader& r)
    {
        const size_t size = r.U32(8);
        const int mode = int(r.U32(12));
        // A field too large for int turns negative in the conversion and is refused here too.
        if (mode < RGN_AND || mode > RGN_COPY)
            Damaged("a clipping region's mode is unknown");
        TMetaOp& op = P.Add(TOp::SelectClipRects, {mode});
        if (size == 0)
            return;   // no region: with RGN_COPY, no clipping
        const TByteReader d = r.Sub(16, size);
        const size_t count = d.U32(8);
        if (d.U32(0) != 32 || count > d.Size() / 16 || !d.Has(32, count * 16))
            Damaged("a clipping region's rectangles lie outside its record");
        std::vector<TRect> rects(count);
        for (size_t i = 0; i < count; ++i)
            rects[i] = TRect{d.I32(32 + 16 * i), d.I32(36 + 16 * i), d.I32(40 + 16 * i), d.I32(44 + 16 * i)};
        P.Regions.push_back(std::move(rects));
        op.Index = uint32_t(P.Regions.size() - 1);
        // Marks that Index names a region. A region with no rectangles gets it as well, which sets
        // it apart from a record without a region.
        op.Count = 1;
    }

    // Both record types hold six floats from 8; only the modifying one has a mode after them, at
    // 32, which goes into V[0].
    void ReadWorldTransform(uint32_t type, const TByteReader& r)
    {
        TXform m{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
        // An infinity or NaN would spread into every coordinate computed with the matrix, so it is
        // refused while reading.
        for (double v : {m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy})
            if (!std::isfinite(v))
                Damaged("a transform is not a number");
        P.Xforms.push_back(m);
        TMetaOp& op =
            type == EMR_SETWORLDTRANSFORM ? P.Add(TOp::SetWorldXform) : P.Add(TOp::ModifyWorldXform, {r.I32(32)});
        op.Index = uint32_t(P.Xforms.size() - 1);
    }

    // An object of the table, checked against its size (a stock object has the high bit set).
    uint32_t TableObject(const TByteReader& r)
    {
        // With the high bit set, the rest is a stock object's number and not a slot, so the
        // table's size doesn't apply: 0x80000007 is stock object 7.
        const uint32_t i = r.U32(8);
        if (!(i & 0x80000000u) && i >= P.Handles)
            Damaged(Format("object %u is outside the table of %d", unsigned(i), int(P.Handles)));
        return i;
    }

    void ReadSelectObject(const TByteReader& r)
    {
        const uint32_t i = TableObject(r);
        if (i & 0x80000000u) {
            P.Add(TOp::SelectStock, {int32_t(i & 0x7FFFFFFF)});
        } else {
            P.Add(TOp::SelectObject, {int32_t(i)});
            // Reported for objects of every kind; Create has already told the tracker which slots
            // hold fonts.
            Charsets.Selected(i);
        }
    }

    // Adds only an operation. The object stays in P.Objects, since earlier operations still refer
    // to it by index; deleting a stock object adds nothing.
    void ReadDeleteObject(const TByteReader& r)
    {
        const uint32_t i = TableObject(r);
        if (!(i & 0x80000000u))
            P.Add(TOp::DeleteObject, {int32_t(i)});
    }

    void ReadCreatePen(const TByteReader& r)
    {
        TMetaObject pen;
        pen.Kind = TMetaObject::okPen;
        // The low four bits are the line style. The width is the x half of a point, so the y half
        // at 20 is passed over and the colour is at 24.
        pen.Style = int(r.U32(12) & 0xF);
        pen.Width = r.I32(16);
        // Drops the top byte, which can hold a palette flag: 0x020000FF becomes 0x0000FF, plain
        // red.
        pen.Color = r.U32(24) & 0xFFFFFF;
        Create(NewSlot(r), std::move(pen));
    }

    void ReadExtCreatePen(const TByteReader& r)
    {
        const size_t slot = NewSlot(r);
        TMetaObject pen;
        pen.Kind = TMetaObject::okPen;
        const uint32_t style = r.U32(28);
        // A pen whose brush is null draws nothing, whatever its line style, so it becomes a null
        // pen.
        pen.Style = r.U32(36) == BS_NULL ? PS_NULL : int(style & 0xF);
        // Only a geometric pen has a width in logical units. Style 0x00010002 is a geometric
        // dotted pen and keeps its width; 0x00000002 is a cosmetic one and gets 0, GDI's thinnest
        // line.
        pen.Width = (style & PS_TYPE_MASK) == PS_GEOMETRIC ? r.I32(32) : 0;
        pen.Color = r.U32(40) & 0xFFFFFF;
        Create(slot, std::move(pen));
    }

    void ReadCreateBrush(const TByteReader& r)
    {
        TMetaObject brush;
        brush.Kind = TMetaObject::okBrush;
        brush.Style = int(r.U32(12));
        brush.Color = r.U32(16) & 0xFFFFFF;
        brush.Hatch = int(r.U32(20));
        Create(NewSlot(r), std::move(brush));
    }

    // Serves monochrome and coloured pattern brushes alike, as both records give the DIB's offsets
    // and sizes from 16.
    void ReadCreatePatternBrush(const TByteReader& r)
    {
        const size_t slot = NewSlot(r);
        TMetaObject brush;
        brush.Kind = TMetaObject::okBrush;
        brush.Style = BS_PATTERN;
        brush.Pattern = Dib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28));
        Create(slot, std::move(brush));
    }

    void ReadArc(uint32_t type, const TByteReader& r)
    {
        const TOp kind = type == EMR_ARC     ? TOp::Arc
                         : type == EMR_CHORD ? TOp::Chord
                         : type == EMR_PIE   ? TOp::Pie
                                             : TOp::ArcTo;
        // The box goes into V[0] to V[3]; the loop adds the two points that mark the start and end
        // of the curve as V[4] to V[7].
        TMetaOp& op = AddRect(kind, r, 8);
        for (size_t i = 0; i < 4; ++i)
            op.V[4 + i] = r.I32(24 + 4 * i);
    }

    // Destination x, y, cx, cy at 24; the operation at 40; the source at 44 (and its size at 100 for the
    // stretch form); the DIB's offsets and sizes at 84.
    void ReadBlt(uint32_t type, const TByteReader& r)
    {
        const int32_t w = r.I32(32), h = r.I32(36);
        const bool stretch = type == EMR_STRETCHBLT;
        // The plain form has no source size of its own and copies one to one, so it takes the
        // destination's.
        const TBox src{r.I32(44), r.I32(48), stretch ? r.I32(100) : w, stretch ? r.I32(104) : h};
        Bitmap(r, TBox{r.I32(24), r.I32(28), w, h}, src, 84, r.U32(40), false);
    }

    // Maps one record to operations. Short and long forms of a shape give the same operation, so
    // the player needn't know which was read. A new case must read its fields from 8 on, relative
    // to the record.
    void Record(uint32_t type, const TByteReader& r)
    {
        switch (type) {
        case EMR_POLYBEZIER: Poly(TOp::PolyBezier, r, false); break;
        case EMR_POLYGON: Poly(TOp::Polygon, r, false); break;
        case EMR_POLYLINE: Poly(TOp::Polyline, r, false); break;
        case EMR_POLYBEZIERTO: Poly(TOp::PolyBezierTo, r, false); break;
        case EMR_POLYLINETO: Poly(TOp::PolylineTo, r, false); break;
        case EMR_POLYBEZIER16: Poly(TOp::PolyBezier, r, true); break;
        case EMR_POLYGON16: Poly(TOp::Polygon, r, true); break;
        case EMR_POLYLINE16: Poly(TOp::Polyline, r, true); break;
        case EMR_POLYBEZIERTO16: Poly(TOp::PolyBezierTo, r, true); break;
        case EMR_POLYLINETO16: Poly(TOp::PolylineTo, r, true); break;
        case EMR_POLYPOLYLINE: PolyPoly(TOp::PolyPolyline, r, false); break;
        case EMR_POLYPOLYGON: PolyPoly(TOp::PolyPolygon, r, false); break;
        case EMR_POLYPOLYLINE16: PolyPoly(TOp::PolyPolyline, r, true); break;
        case EMR_POLYPOLYGON16: PolyPoly(TOp::PolyPolygon, r, true); break;
        case EMR_SETWINDOWEXTEX: AddPoint(TOp::SetWindowExt, r); break;
        case EMR_SETWINDOWORGEX: AddPoint(TOp::SetWindowOrg, r); break;
        case EMR_SETVIEWPORTEXTEX: AddPoint(TOp::SetViewportExt, r); break;
        case EMR_SETVIEWPORTORGEX: AddPoint(TOp::SetViewportOrg, r); break;
        case EMR_SETBRUSHORGEX: AddPoint(TOp::SetBrushOrg, r); break;
        case EMR_SETPIXELV: P.Add(TOp::SetPixel, {r.I32(8), r.I32(12), int32_t(r.U32(16) & 0xFFFFFF)}); break;
        case EMR_SETMAPMODE: P.Add(TOp::SetMapMode, {r.I32(8)}); break;
        case EMR_SETBKMODE: P.Add(TOp::SetBkMode, {r.I32(8)}); break;
        case EMR_SETPOLYFILLMODE: P.Add(TOp::SetPolyFillMode, {r.I32(8)}); break;
        case EMR_SETROP2: P.Add(TOp::SetRop2, {r.I32(8)}); break;
        case EMR_SETTEXTALIGN: P.Add(TOp::SetTextAlign, {r.I32(8)}); break;
        case EMR_SETTEXTCOLOR: P.Add(TOp::SetTextColor, {int32_t(r.U32(8) & 0xFFFFFF)}); break;
        case EMR_SETBKCOLOR: P.Add(TOp::SetBkColor, {int32_t(r.U32(8) & 0xFFFFFF)}); break;
        case EMR_OFFSETCLIPRGN: AddPoint(TOp::OffsetClip, r); break;
        case EMR_MOVETOEX: AddPoint(TOp::MoveTo, r); break;
        case EMR_LINETO: AddPoint(TOp::LineTo, r); break;
        case EMR_EXCLUDECLIPRECT: AddRect(TOp::ExcludeClip, r, 8); break;
        case EMR_INTERSECTCLIPRECT: AddRect(TOp::IntersectClip, r, 8); break;
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX:
            P.Add(type == EMR_SCALEWINDOWEXTEX ? TOp::ScaleWindowExt : TOp::ScaleViewportExt,
                  {r.I32(8), r.I32(12), r.I32(16), r.I32(20)});
            break;
        case EMR_SAVEDC:
            P.Add(TOp::SaveDC);
            // Keeps the tracker's saved states in step with the SaveDC and RestoreDC operations,
            // so text after a restore is decoded with the font that is current again.
            Charsets.Saved();
            break;
        case EMR_RESTOREDC:
            P.Add(TOp::RestoreDC, {r.I32(8)});
            Charsets.Restored(r.I32(8));
            break;
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: ReadWorldTransform(type, r); break;
        case EMR_SELECTOBJECT: ReadSelectObject(r); break;
        case EMR_DELETEOBJECT: ReadDeleteObject(r); break;
        case EMR_CREATEPEN: ReadCreatePen(r); break;
        case EMR_EXTCREATEPEN: ReadExtCreatePen(r); break;
        case EMR_CREATEBRUSHINDIRECT: ReadCreateBrush(r); break;
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT: ReadCreatePatternBrush(r); break;
        case EMR_EXTCREATEFONTINDIRECTW: Font(r); break;
        // Palettes are not used, but the slot is filled with a default object so that later
        // records can refer to it.
        case EMR_CREATEPALETTE: Create(NewSlot(r), TMetaObject{}); break;
        case EMR_ELLIPSE: AddRect(TOp::Ellipse, r, 8); break;
        case EMR_RECTANGLE: AddRect(TOp::Rectangle, r, 8); break;
        case EMR_ROUNDRECT: {
            TMetaOp& op = AddRect(TOp::RoundRect, r, 8);
            op.V[4] = r.I32(24);
            op.V[5] = r.I32(28);
            break;
        }
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
        case EMR_ARCTO: ReadArc(type, r); break;
        case EMR_SETARCDIRECTION: P.Add(TOp::SetArcDirection, {r.I32(8)}); break;
        case EMR_BEGINPATH: P.Add(TOp::BeginPath); break;
        case EMR_ENDPATH: P.Add(TOp::EndPath); break;
        case EMR_CLOSEFIGURE: P.Add(TOp::CloseFigure); break;
        case EMR_ABORTPATH: P.Add(TOp::AbortPath); break;
        case EMR_FILLPATH: P.Add(TOp::FillPath); break;
        case EMR_STROKEPATH: P.Add(TOp::StrokePath); break;
        case EMR_STROKEANDFILLPATH: P.Add(TOp::StrokeAndFillPath); break;
        case EMR_EXTSELECTCLIPRGN: ClipRegion(r); break;
        case EMR_EXTTEXTOUTA: Text(r, false); break;
        case EMR_EXTTEXTOUTW: Text(r, true); break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT: ReadBlt(type, r); break;
        case EMR_STRETCHDIBITS:
            // This record keeps the destination's size at 72, far from its position at 24; the
            // source rectangle is at 32 to 47 and the raster operation at 68.
            Bitmap(r, TBox{r.I32(24), r.I32(28), r.I32(72), r.I32(76)}, TBox{r.I32(32), r.I32(36), r.I32(40), r.I32(44)},
                   48, r.U32(68), true);
            break;
        case EMR_SETDIBITSTODEVICE: {
            const int32_t w = r.I32(40), h = r.I32(44);
            // The record has neither a destination size nor a raster operation: the source's size
            // serves for both rectangles, and the copy is plain.
            Bitmap(r, TBox{r.I32(24), r.I32(28), w, h}, TBox{r.I32(32), r.I32(36), w, h}, 48, SRCCOPY, true);
            break;
        }
        // These are passed over silently, whereas the default case notes the type number in the
        // log. A header record met here is a repeated one, as Read handles the first itself.
        case EMR_HEADER:
        case EMR_SETMAPPERFLAGS:
        case EMR_SETSTRETCHBLTMODE:
        case EMR_SETCOLORADJUSTMENT:
        case EMR_SETMETARGN:
        case EMR_SELECTPALETTE:
        case EMR_SETPALETTEENTRIES:
        case EMR_RESIZEPALETTE:
        case EMR_REALIZEPALETTE:
        case EMR_SETMITERLIMIT:
        case EMR_FLATTENPATH:
        case EMR_GDICOMMENT:
        case EMR_SETICMMODE:
        case EMR_SETLAYOUT:
            break;   // nothing to draw: comments, colour management and flat paths
        default: Skipped.Skip(Format("record type %u skipped", unsigned(type))); break;
        }
    }

    // Belongs to the caller and must outlive the reader.
    TMetaPicture& P;
    TByteReader File;
    // Follows which font is selected as the records are read; only narrow text asks it for the
    // charset.
    TCharsetTracker Charsets;
    TSkipLog Skipped;
};

}   // namespace

// Takes over the file's bytes and returns the finished picture, which keeps them. If reading
// raises, the half-filled picture is released with its pointer and the caller gets nothing.
std::shared_ptr<TMetaPicture> ReadEmf(TBytes bytes)
{
    auto p = std::make_shared<TMetaPicture>();
    p->Enhanced = true;
    // Has to come before the reader is built, because the constructor takes its view of these
    // bytes.
    p->Bytes = std::move(bytes);
    TEmfReader(*p).Read();
    return p;
}

}   // namespace metafile
