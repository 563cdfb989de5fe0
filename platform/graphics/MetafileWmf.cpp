// The WMF reader: the placeable header (bounds and units) or none, the file header, then records of 16-bit
// words, each checked against its own length before its fields are read.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "MetafileInternal.h"
#include "SysUtils.h"

namespace metafile {

namespace {

// Turns the bytes of a WMF file into a TMetaPicture: a list of ops plus the points, texts, bitmaps
// and objects those ops refer to by index. ReadWmf hands the picture to a TWmfReader, whose Read
// checks the headers and passes each record's parameters to Record, which picks the op or the
// helper that builds it. Records must be handled in file order, because object slots and the
// current font's charset are tracked on the way and texts are decoded on the spot. Coordinates met
// while reading also grow a bounding box, which gives the frame when the file names no size of its
// own.
enum : uint16_t {
    META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127, META_SELECTCLIPREGION = 0x012C, META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E, META_RESIZEPALETTE = 0x0139, META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_SETLAYOUT = 0x0149, META_DELETEOBJECT = 0x01F0, META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F, META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213,
    META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220, META_SETMAPPERFLAGS = 0x0231,
    META_SELECTPALETTE = 0x0234, META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412, META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
    META_ANIMATEPALETTE = 0x0436, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D, META_ESCAPE = 0x0626, META_CREATEREGION = 0x06FF, META_ARC = 0x0817,
    META_PIE = 0x081A, META_CHORD = 0x0830, META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32, META_STRETCHBLT = 0x0B23, META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43,
};

// Whether a raster operation reads a source (the ones that do not can be played as a pattern fill).
bool UsesSource(uint32_t rop) { return ((rop >> 2) & 0x330000) != (rop & 0x330000); }

// The top row, in top-down terms, of a source band given from a DIB's origin (its bottom row when the DIB
// is stored bottom-up).
int DibSourceTop(const TByteReader& dib, int height, int y, int h)
{
    // A header size of 12 marks the old core header, which has no negative heights and so counts
    // as bottom-up; otherwise a positive height at offset 8 means bottom-up. With height 100, y 10
    // and h 20, a bottom-up source starts at row 100 - 10 - 20 = 70.
    const bool bottomUp = dib.U32(0) == 12 || dib.I32(8) > 0;
    return bottomUp ? height - y - h : y;
}

// The bytes of a record from `at` to its end.
TByteReader Rest(const TByteReader& p, size_t at)
{
    // Must come before the subtraction below, which is unsigned and would wrap to a huge length.
    // An offset equal to the size passes and gives an empty reader.
    if (at > p.Size())
        Damaged("a record ends before its bitmap");
    return p.Sub(at, p.Size() - at);
}

// Reads one file into one picture. The checks throughout rely on Damaged not returning: the lines
// after a failed check use the very index or length that was refused.
class TWmfReader {
public:
    // File is built from the pointer and size of P.Bytes, so the bytes must already be in the
    // picture and must stay unchanged while the reader is in use.
    TWmfReader(TMetaPicture& p) : P(p), File(p.Bytes.data(), p.Bytes.size()) {}

    // Runs once per reader: headers first, then the records up to the end record or the end of the
    // file, then the mapping if no placeable header gave one, and last the summary of what was
    // skipped.
    void Read()
    {
        size_t at = 0;
        const bool placeable = File.Has(0, 4) && File.U32(0) == 0x9AC6CDD7;
        if (placeable) {
            ReadPlaceable();
            at = 22;
        }
        // The file header is nine words, 18 bytes, and starts at 0 or, after a placeable header,
        // at 22.
        if (!File.Has(at, 18))
            Damaged("the file header is cut short");
        const uint16_t type = File.U16(at), headerWords = File.U16(at + 2);
        if ((type != 1 && type != 2) || headerWords != 9)
            Damaged("the file header is not a WMF header");
        // The header fixes the size of the object table. Slot checks indexes against P.Handles,
        // which bounds Used as well because both get the same size here.
        P.Handles = File.U16(at + 10);
        Used.assign(P.Handles, false);
        Charsets.Resize(P.Handles);
        at += 18;
        bool ended = false;
        int index = 0;
        while (at < File.Size()) {
            if (!File.Has(at, 6))
                Damaged(Format("record %d is cut short", index));
            // The length counts 16-bit words and includes the record's own header of three words:
            // four bytes of length and two of function.
            const uint32_t words = File.U32(at);
            const uint16_t function = File.U16(at + 4);
            // Keeps the parameter size below from wrapping under zero, and guarantees that each
            // pass moves forward; a length of 0 would otherwise leave the loop on the same record.
            if (words < 3)
                Damaged(Format("record %d is shorter than its own header", index));
            if (!File.Has(at, size_t(words) * 2))
                Damaged(Format("record %d (function 0x%.4x) claims %u words past the end of the file", index,
                               int(function), unsigned(words)));
            // Whatever follows the end record is not looked at.
            if (function == META_EOF) {
                ended = true;
                break;
            }
            // Only the parameters are passed on, so offsets in the record methods count from after
            // the header. A line-to record of 5 words is 10 bytes and hands over 4: y at 0, x at
            // 2.
            Record(function, File.Sub(at + 6, size_t(words) * 2 - 6), words);
            at += size_t(words) * 2;
            ++index;
        }
        if (!ended)
            Log("WMF: no end record; the records read are played");
        // Has to wait until the records are read, since it uses the first window they set or the
        // box of what they draw.
        if (!placeable)
            PlainMapping();
        Skipped.Flush("WMF");
    }

private:
    // Sizes the picture at 96 pixels an inch from the bounds and the units per inch. Here the
    // bounds are stored left, top, right, bottom, the reverse of the order Box reads.
    void ReadPlaceable()
    {
        if (!File.Has(0, 22))
            Damaged("the placeable header is cut short");
        // The checksum is the XOR of the ten words before it. A mismatch is only logged; the
        // checks on the size below decide whether the header can be used.
        uint16_t sum = 0;
        for (size_t i = 0; i < 10; ++i)
            sum ^= File.U16(2 * i);
        if (sum != File.U16(20))
            Log("WMF: the placeable header's checksum does not match; the header is used all the same");
        const int l = File.I16(6), t = File.I16(8), r = File.I16(10), b = File.I16(12);
        const int inch = File.U16(14);
        // A zero inch would be a division by zero below, and equal edges would give the window an
        // extent of zero.
        if (inch == 0 || l == r || t == b)
            Damaged("the placeable header has no size");
        // Adding half of inch rounds to the nearest pixel. At 1440 units an inch, 2880 units give
        // (276480 + 720) / 1440 = 192 pixels.
        P.Width = int((int64_t(std::abs(r - l)) * 96 + inch / 2) / inch);
        P.Height = int((int64_t(std::abs(b - t)) * 96 + inch / 2) / inch);
        // The extents keep their sign, so bounds stored right to left or bottom to top mirror the
        // picture, while the width and height stay positive.
        StartMapping(l, t, r - l, b - t, P.Width, P.Height);
    }

    // The mapping of the records to the frame (0, 0, w, h): the window (ox, oy, ex, ey) on a viewport of w x h.
    void StartMapping(int ox, int oy, int ex, int ey, int w, int h)
    {
        // Anisotropic mode lets the two axes scale independently, so the window fills the viewport
        // whatever its proportions.
        P.MapMode = MM_ANISOTROPIC;
        P.WindowOrgX = ox;
        P.WindowOrgY = oy;
        P.WindowExtX = ex;
        P.WindowExtY = ey;
        // A tiny placeable size can round to 0 pixels: 5 units at 1440 an inch give 1200 / 1440 =
        // 0. The clamp keeps the viewport and the frame at least one pixel each way.
        P.ViewportExtX = std::max(w, 1);
        P.ViewportExtY = std::max(h, 1);
        P.FrameRight = std::max(w, 1);
        P.FrameBottom = std::max(h, 1);
    }

    // A file without the placeable header: one unit a pixel over the first window the records set, or over
    // what they draw when they set none.
    void PlainMapping()
    {
        int ox = FirstOrg.X, oy = FirstOrg.Y, ex = FirstExt.X, ey = FirstExt.Y;
        // Without a window extent the seen box replaces the origin too, even if the records set
        // one. Points from 10 to 110 across give an origin of 10 and an extent of 100.
        if (!HasExt) {
            // Minimum above maximum is the starting state, so this holds only when no coordinate
            // was recorded; the picture then becomes one unit square.
            if (SeenMinX > SeenMaxX) {
                SeenMinX = SeenMinY = 0;
                SeenMaxX = SeenMaxY = 1;
            }
            ox = SeenMinX;
            oy = SeenMinY;
            ex = std::max(SeenMaxX - SeenMinX, 1);
            ey = std::max(SeenMaxY - SeenMinY, 1);
        }
        // Only an extent taken from a record can be zero here, as the seen box is widened to at
        // least 1 above.
        if (ex == 0 || ey == 0)
            Damaged("the window extent is empty");
        // A negative extent is valid and flips its axis: -500 gives a picture 500 pixels wide, and
        // the sign goes on to StartMapping.
        P.Width = std::abs(ex);
        P.Height = std::abs(ey);
        StartMapping(ox, oy, ex, ey, P.Width, P.Height);
    }

    // Grows the box by a coordinate as the record stores it, with no window, viewport or offset
    // applied. The box is used only by PlainMapping, when no window extent was set.
    void Seen(int x, int y)
    {
        SeenMinX = std::min(SeenMinX, x);
        SeenMinY = std::min(SeenMinY, y);
        SeenMaxX = std::max(SeenMaxX, x);
        SeenMaxY = std::max(SeenMaxY, y);
    }

    // A point stored y first, as most records store theirs.
    void AddYX(TOp kind, const TByteReader& p, size_t at, bool seen = true)
    {
        // Callers pass seen as false for origins, extents and offsets: these are not places where
        // something is drawn and would distort the box.
        const int y = p.I16(at), x = p.I16(at + 2);
        if (seen)
            Seen(x, y);
        P.Add(kind, {x, y});
    }

    // A rectangle stored bottom, right, top, left.
    std::array<int32_t, 4> Box(const TByteReader& p, size_t at)
    {
        const int b = p.I16(at), r = p.I16(at + 2), t = p.I16(at + 4), l = p.I16(at + 6);
        Seen(l, t);
        Seen(r, b);
        return {l, t, r, b};
    }

    // Returns the new op so that a caller can fill in further values, as the rounded rectangle
    // does with its corner size. Do that before adding another op.
    TMetaOp& AddBox(TOp kind, const TByteReader& p, size_t at)
    {
        const auto b = Box(p, at);
        return P.Add(kind, {b[0], b[1], b[2], b[3]});
    }

    // count points (x, y) from `at`.
    size_t ReadPoints(const TByteReader& p, size_t at, size_t count)
    {
        // The whole list is checked first, so a short record adds no points at all.
        if (!p.Has(at, count * 4))
            Damaged("a point list runs past its record");
        const size_t first = P.Points.size();
        for (size_t i = 0; i < count; ++i) {
            const int x = p.I16(at + 4 * i), y = p.I16(at + 4 * i + 2);
            Seen(x, y);
            P.Points.push_back(TPoint{x, y});
        }
        // The index of the first point added, by which the op finds its run in the shared
        // P.Points.
        return first;
    }

    // Reads the slot number that opens a select or delete record. Only the range is checked; the
    // slot may be empty, which ReadSelectObject tests for itself.
    size_t Slot(const TByteReader& p)
    {
        const size_t i = p.U16(0);
        if (i >= P.Handles)
            Damaged(Format("object %d is outside the table of %d", int(i), int(P.Handles)));
        return i;
    }

    // Puts an object in the lowest free slot.
    void Create(TMetaObject obj)
    {
        // A create record does not name its slot; later records assume the lowest free one. With
        // slots 0 to 2 taken and 1 deleted, the next object goes to 1, so each create record must
        // pass through here, drawn or not.
        auto it = std::find(Used.begin(), Used.end(), false);
        if (it == Used.end())
            Damaged("more objects than the header's table holds");
        const size_t slot = size_t(it - Used.begin());
        *it = true;
        // Read before obj is moved away on the next line. -1 tells the tracker that the slot holds
        // something other than a font.
        Charsets.Created(slot, obj.Kind == TMetaObject::okFont ? obj.Font.lfCharSet : -1);
        P.Objects.push_back(std::move(obj));
        // The op carries both the slot and the index into P.Objects. Slots are reused but
        // P.Objects only grows, so a later object in the same slot does not replace an earlier one
        // there.
        P.Add(TOp::CreateObject, {int32_t(slot)}).Index = uint32_t(P.Objects.size() - 1);
    }

    // Fills a LOGFONT from the 16-bit form: five words, then single bytes up to offset 18, where
    // the face name starts.
    void CreateFont(const TByteReader& p)
    {
        TMetaObject f;
        f.Kind = TMetaObject::okFont;
        LOGFONT& lf = f.Font;
        lf.lfHeight = p.I16(0);
        lf.lfWidth = p.I16(2);
        lf.lfEscapement = p.I16(4);
        lf.lfOrientation = p.I16(6);
        lf.lfWeight = p.I16(8);
        lf.lfItalic = p.U8(10);
        lf.lfUnderline = p.U8(11);
        lf.lfStrikeOut = p.U8(12);
        lf.lfCharSet = p.U8(13);
        lf.lfPitchAndFamily = p.U8(17);
        // The face: up to 32 bytes to the first NUL or the record's end, in the font's own code page.
        const size_t avail = p.Size() > 18 ? std::min<size_t>(p.Size() - 18, LF_FACESIZE) : 0;
        size_t n = 0;
        // Stops at the first NUL or at avail, so a name that fills its field or is cut off by the
        // end of the record needs no terminator.
        while (n < avail && p.U8(18 + n))
            ++n;
        const std::string face = DecodeAnsiText(p.Data() + 18, n, lf.lfCharSet, {}).Text;
        // Decoding can change the length of the name, hence the limit by the target's size. The
        // copy never writes the last byte, so the end of a full-length name rests on that byte
        // being zero in a new TMetaObject.
        std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
        if (lf.lfEscapement)
            Skipped.Skip("rotated fonts drawn level");
        Create(std::move(f));
    }

    // Flattens a region into rectangles, one for each pair of x values in each band. A scan count
    // of zero or less gives a region without rectangles, which still takes its slot.
    void CreateRegion(const TByteReader& p)
    {
        // nextInChain, objectType, objectCount, regionSize, scanCount, maxScan, bounds, then the scans: a
        // count of x values, the band's top and bottom, the x pairs, the count again.
        TMetaObject rgn;
        rgn.Kind = TMetaObject::okRegion;
        const int scans = p.I16(10);
        size_t at = 22;
        for (int s = 0; s < scans; ++s) {
            const int count = p.U16(at);
            const int top = p.I16(at + 2), bottom = p.I16(at + 4);
            // The x values must come in pairs, and the extra 2 bytes are the repeated count that
            // closes the scan.
            if (count % 2 || !p.Has(at + 6, size_t(count) * 2 + 2))
                Damaged("a region's scan runs past its record");
            for (int k = 0; k < count; k += 2) {
                const int l = p.I16(at + 6 + 2 * size_t(k)), r = p.I16(at + 8 + 2 * size_t(k));
                rgn.Rects.push_back(TRect{l, top, r, bottom});
            }
            // 6 bytes before the x values and 2 after them. A count of 4 takes 8 + 8 = 16 bytes
            // and yields two rectangles with the same top and bottom.
            at += 8 + size_t(count) * 2;
        }
        Create(std::move(rgn));
    }

    // Handles both text records. The extended one puts the position, length and options before the
    // string and may add a rectangle and spacing; the plain one stores its position after the
    // string.
    void Text(const TByteReader& p, bool extended)
    {
        int x, y, options = 0;
        TRect rect;
        size_t len, at;
        if (extended) {
            y = p.I16(0);
            x = p.I16(2);
            // A negative length becomes 0; converted straight to size_t it would be enormous.
            len = size_t(std::max<int>(p.I16(4), 0));
            options = p.U16(6);
            at = 8;
            // The rectangle is present only with one of these options, and it moves the string
            // from offset 8 to 16. Unlike Box, it is stored left, top, right, bottom.
            if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
                rect = TRect{p.I16(8), p.I16(10), p.I16(12), p.I16(14)};
                at = 16;
            }
        } else {
            len = size_t(std::max<int>(p.I16(0), 0));
            at = 2;
            // The string is padded to a whole word. With 5 characters from offset 2 the position
            // starts at 2 + 5 + 1 = 8.
            const size_t after = at + len + (len & 1);
            y = p.I16(after);
            x = p.I16(after + 2);
        }
        if (!p.Has(at, len))
            Damaged("a text runs past its record");
        std::vector<int> dx;
        const size_t dxAt = at + len + (len & 1);
        // Spacing is optional and is taken only when there is a value for every byte of the
        // string; otherwise dx stays empty.
        if (extended && len && p.Has(dxAt, len * 2))
            for (size_t i = 0; i < len; ++i)
                dx.push_back(p.I16(dxAt + 2 * i));
        // Only the reference point enters the box, since the size of the text is not measured
        // here.
        Seen(x, y);
        // Decoded now because the charset is that of the font current at this record; a later
        // selection may change it.
        P.Texts.push_back(DecodeAnsiText(p.Data() + at, len, Charsets.Current(), dx));
        P.Add(TOp::Text, {x, y, options, rect.Left, rect.Top, rect.Right, rect.Bottom}).Index =
            uint32_t(P.Texts.size() - 1);
    }

    // A bitmap drawn from a DIB: destination and source as the record gives them.
    void Bitmap(const TByteReader& dib, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                uint32_t rop, bool fromOrigin)
    {
        TSurfacePtr s = ReadPackedDib(dib.Data(), dib.Size());
        // Needs the bitmap's height, so it must run before s is moved into P.Bitmaps.
        if (fromOrigin)
            sy = DibSourceTop(dib, s->Height(), sy, sh);
        Seen(dx, dy);
        // The opposite corner is recorded as well, which also covers negative sizes, where it lies
        // left of or above the first.
        Seen(dx + dw, dy + dh);
        P.Bitmaps.push_back(std::move(s));
        TMetaOp& op = P.Add(TOp::Bitmap, {dx, dy, dw, dh, sx, sy, sw, sh});
        op.Count = rop;
        op.Index = uint32_t(P.Bitmaps.size() - 1);
    }

    // The bit block records: with a DIB, or without one (a pattern fill) when the record has only the
    // fixed words (the function's high byte plus three).
    void BitBlock(uint16_t function, const TByteReader& p, uint32_t words)
    {
        // The high byte of the function gives the count of fixed parameter words, and 3 is the
        // record header. 0x0940 gives 9 + 3 = 12 words, so a record of exactly 12 carries no
        // bitmap.
        const bool bare = words == uint32_t(function >> 8) + 3;
        const uint32_t rop = p.U32(0);
        if (function == META_DIBBITBLT) {
            // The bare form has an unused word before the destination, so its fields sit 2 bytes
            // later than in the form with a bitmap: the height is at 10 here and at 8 below.
            if (bare) {
                PatBlt(rop, p.I16(16), p.I16(14), p.I16(12), p.I16(10));
                return;
            }
            const int h = p.I16(8), w = p.I16(10);
            Bitmap(Rest(p, 16), p.I16(14), p.I16(12), w, h, p.I16(6), p.I16(4), w, h, rop, false);
            return;
        }
        // The stretch form, with the source's own height and width at 4 and 6. Again the bare
        // layout has one extra word: x is at 20 here and at 18 below.
        if (bare) {
            PatBlt(rop, p.I16(20), p.I16(18), p.I16(16), p.I16(14));
            return;
        }
        Bitmap(Rest(p, 20), p.I16(18), p.I16(16), p.I16(14), p.I16(12), p.I16(10), p.I16(8),
               p.I16(6), p.I16(4), rop, false);
    }

    void PatBlt(uint32_t rop, int x, int y, int w, int h)
    {
        // PATCOPY, 0xF00021, gives 0x300000 on both sides of the test and is played; SRCCOPY,
        // 0xCC0020, gives 0x330000 against 0 and is skipped. Returning before Seen keeps a skipped
        // block from widening the box.
        if (UsesSource(rop)) {
            Skipped.Skip("bit blocks without their bitmap skipped");
            return;
        }
        Seen(x, y);
        Seen(x + w, y + h);
        P.Add(TOp::PatBlt, {x, y, w, h}).Count = rop;
    }

    // The record stores the end point, then the start point, then the box, each y first; the op
    // gets box, start, end. The two points only set directions and are left out of the seen box.
    void Arc(TOp kind, const TByteReader& p)
    {
        const int ye = p.I16(0), xe = p.I16(2), ys = p.I16(4), xs = p.I16(6);
        const auto b = Box(p, 8);
        P.Add(kind, {b[0], b[1], b[2], b[3], xs, ys, xe, ye});
    }

    // The window's origin or extent; the first one is kept for a file without a placeable header.
    void ReadWindowPoint(TOp AKind, const TByteReader& p, bool& AHas, TPoint& AFirst)
    {
        // Later window records still become ops but no longer alter the first value, which
        // PlainMapping uses as the starting window.
        if (!AHas) {
            AHas = true;
            AFirst = TPoint{p.I16(2), p.I16(0)};
        }
        AddYX(AKind, p, 0, false);
    }

    // The record holds the number of polygons, a point count for each, then all points in one run.
    // For polygons of 3 and 4 points, the counts are at 2 and 4 and 28 bytes of points start at 6.
    void ReadPolyPolygon(const TByteReader& p)
    {
        const size_t polys = p.U16(0);
        if (!p.Has(2, polys * 2))
            Damaged("a polygon list runs past its record");
        const size_t firstCount = P.Counts.size();
        size_t total = 0;
        for (size_t i = 0; i < polys; ++i) {
            P.Counts.push_back(p.U16(2 + 2 * i));
            total += P.Counts.back();
        }
        // op is held across ReadPoints, which grows P.Points but adds no op. Adding one in between
        // could leave the reference dangling.
        TMetaOp& op = P.Add(TOp::PolyPolygon);
        op.V[0] = int32_t(ReadPoints(p, 2 + 2 * polys, total));
        op.Index = uint32_t(firstCount);
        op.Count = uint32_t(polys);
    }

    void ReadSelectObject(const TByteReader& p)
    {
        const size_t slot = Slot(p);
        // The op is added even for an empty slot, but the tracker hears only of slots in use, so
        // such a selection leaves the charset alone.
        P.Add(TOp::SelectObject, {int32_t(slot)});
        if (Used[slot])
            Charsets.Selected(slot);
    }

    void ReadDeleteObject(const TByteReader& p)
    {
        const size_t slot = Slot(p);
        // Frees the slot for the next Create. The entry in P.Objects stays, because the earlier
        // create op still refers to it, and the charset tracker is not called.
        Used[slot] = false;
        P.Add(TOp::DeleteObject, {int32_t(slot)});
    }

    void ReadCreatePen(const TByteReader& p)
    {
        TMetaObject pen;
        pen.Kind = TMetaObject::okPen;
        pen.Style = p.U16(0) & 0xF;   // the line style; the cap and join bits are not drawn
        // The width is a point in the record; only its x is used, and the y at offset 4 is passed
        // over. The colour therefore starts at 6.
        pen.Width = p.I16(2);
        pen.Color = p.U32(6) & 0xFFFFFF;
        Create(std::move(pen));
    }

    void ReadCreateBrush(const TByteReader& p)
    {
        TMetaObject brush;
        brush.Kind = TMetaObject::okBrush;
        brush.Style = p.U16(0);
        // The mask keeps the three colour bytes and drops the fourth, as for the other colours
        // read here.
        brush.Color = p.U32(2) & 0xFFFFFF;
        brush.Hatch = p.U16(6);
        Create(std::move(brush));
    }

    void ReadCreatePatternBrush(const TByteReader& p)
    {
        TMetaObject brush;
        brush.Kind = TMetaObject::okBrush;
        brush.Style = BS_PATTERN;
        // The bitmap follows two words of parameters, which are not read. The pattern is decoded
        // now, so a damaged one is met while reading and not while playing.
        const TByteReader dib = Rest(p, 4);
        brush.Pattern = ReadPackedDib(dib.Data(), dib.Size());
        Create(std::move(brush));
    }

    // A device-dependent pattern: kept as a grey brush so the table stays in step.
    void ReadDevicePatternBrush()
    {
        TMetaObject brush;
        brush.Kind = TMetaObject::okBrush;
        brush.Color = RGB(128, 128, 128);
        Create(std::move(brush));
        Skipped.Skip("device-dependent pattern brushes drawn grey");
    }

    // Maps one record to its ops. Parameters are mostly stored in reverse of the order the ops
    // take, so offsets run downwards in many calls. words is needed only to tell bit blocks with a
    // bitmap from those without.
    void Record(uint16_t function, const TByteReader& p, uint32_t words)
    {
        switch (function) {
        case META_SAVEDC:
            P.Add(TOp::SaveDC);
            // The tracker follows save and restore alongside the ops, so that text after a restore
            // is decoded with the charset that was current at the save.
            Charsets.Saved();
            break;
        case META_RESTOREDC:
            P.Add(TOp::RestoreDC, {p.I16(0)});
            Charsets.Restored(p.I16(0));
            break;
        case META_SETBKMODE: P.Add(TOp::SetBkMode, {p.U16(0)}); break;
        case META_SETMAPMODE: P.Add(TOp::SetMapMode, {p.U16(0)}); break;
        case META_SETROP2: P.Add(TOp::SetRop2, {p.U16(0)}); break;
        case META_SETPOLYFILLMODE: P.Add(TOp::SetPolyFillMode, {p.U16(0)}); break;
        case META_SETTEXTALIGN: P.Add(TOp::SetTextAlign, {p.U16(0)}); break;
        case META_SETBKCOLOR: P.Add(TOp::SetBkColor, {int32_t(p.U32(0) & 0xFFFFFF)}); break;
        case META_SETTEXTCOLOR: P.Add(TOp::SetTextColor, {int32_t(p.U32(0) & 0xFFFFFF)}); break;
        case META_SETWINDOWORG: ReadWindowPoint(TOp::SetWindowOrg, p, HasOrg, FirstOrg); break;
        case META_SETWINDOWEXT: ReadWindowPoint(TOp::SetWindowExt, p, HasExt, FirstExt); break;
        case META_SETVIEWPORTORG: AddYX(TOp::SetViewportOrg, p, 0, false); break;
        case META_SETVIEWPORTEXT: AddYX(TOp::SetViewportExt, p, 0, false); break;
        case META_OFFSETWINDOWORG: AddYX(TOp::OffsetWindowOrg, p, 0, false); break;
        case META_OFFSETVIEWPORTORG: AddYX(TOp::OffsetViewportOrg, p, 0, false); break;
        case META_SCALEWINDOWEXT:
        case META_SCALEVIEWPORTEXT:
            // Stored as y denominator, y numerator, x denominator, x numerator; the op takes x
            // before y and the numerator before the denominator.
            P.Add(function == META_SCALEWINDOWEXT ? TOp::ScaleWindowExt : TOp::ScaleViewportExt,
                  {p.I16(6), p.I16(4), p.I16(2), p.I16(0)});
            break;
        case META_LINETO: AddYX(TOp::LineTo, p, 0); break;
        case META_MOVETO: AddYX(TOp::MoveTo, p, 0); break;
        case META_OFFSETCLIPRGN: AddYX(TOp::OffsetClip, p, 0, false); break;
        // Clip rectangles go through AddBox too, so they count towards the seen box like drawn
        // shapes.
        case META_EXCLUDECLIPRECT: AddBox(TOp::ExcludeClip, p, 0); break;
        case META_INTERSECTCLIPRECT: AddBox(TOp::IntersectClip, p, 0); break;
        case META_ELLIPSE: AddBox(TOp::Ellipse, p, 0); break;
        case META_RECTANGLE: AddBox(TOp::Rectangle, p, 0); break;
        // The corner height and width come before the box, which therefore starts at 4; they go
        // into the op's values 4 and 5, after the four edges.
        case META_ROUNDRECT: {
            const int h = p.I16(0), w = p.I16(2);
            TMetaOp& op = AddBox(TOp::RoundRect, p, 4);
            op.V[4] = w;
            op.V[5] = h;
            break;
        }
        case META_SETPIXEL: {
            const int y = p.I16(4), x = p.I16(6);
            Seen(x, y);
            P.Add(TOp::SetPixel, {x, y, int32_t(p.U32(0) & 0xFFFFFF)});
            break;
        }
        case META_PATBLT: PatBlt(p.U32(0), p.I16(10), p.I16(8), p.I16(6), p.I16(4)); break;
        case META_ARC: Arc(TOp::Arc, p); break;
        case META_PIE: Arc(TOp::Pie, p); break;
        case META_CHORD: Arc(TOp::Chord, p); break;
        case META_POLYGON:
        case META_POLYLINE: {
            const size_t count = p.U16(0);
            P.AddPoints(function == META_POLYGON ? TOp::Polygon : TOp::Polyline, ReadPoints(p, 2, count));
            break;
        }
        case META_POLYPOLYGON: ReadPolyPolygon(p); break;
        case META_TEXTOUT: Text(p, false); break;
        case META_EXTTEXTOUT: Text(p, true); break;
        case META_SELECTOBJECT: ReadSelectObject(p); break;
        case META_DELETEOBJECT: ReadDeleteObject(p); break;
        // Adds only the op; Used and the charset tracker are not touched.
        case META_SELECTCLIPREGION: P.Add(TOp::SelectClipObject, {int32_t(Slot(p))}); break;
        case META_CREATEPENINDIRECT: ReadCreatePen(p); break;
        case META_CREATEBRUSHINDIRECT: ReadCreateBrush(p); break;
        case META_DIBCREATEPATTERNBRUSH: ReadCreatePatternBrush(p); break;
        case META_CREATEFONTINDIRECT: CreateFont(p); break;
        case META_CREATEREGION: CreateRegion(p); break;
        // An empty object that only takes up the slot. Without it, later objects would land one
        // slot lower than the file's own numbers expect.
        case META_CREATEPALETTE: Create(TMetaObject{}); break;
        case META_CREATEPATTERNBRUSH: ReadDevicePatternBrush(); break;
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT: BitBlock(function, p, words); break;
        case META_STRETCHDIB:
            // The record gives source and destination sizes separately, so the bitmap may be
            // scaled. Its source y counts from the bitmap's origin, hence the true at the end.
            Bitmap(Rest(p, 22), p.I16(20), p.I16(18), p.I16(16),
                   p.I16(14), p.I16(12), p.I16(10), p.I16(8), p.I16(6), p.U32(0), true);
            break;
        case META_SETDIBTODEV: {
            // One size serves as both source and destination, so nothing is scaled, and as the
            // record has no raster operation a plain copy is used.
            const int w = p.I16(12), h = p.I16(10);
            Bitmap(Rest(p, 18), p.I16(16), p.I16(14), w, h, p.I16(8),
                   p.I16(6), w, h, SRCCOPY, true);
            break;
        }
        case META_REALIZEPALETTE:
        case META_SETPALENTRIES:
        case META_SELECTPALETTE:
        case META_RESIZEPALETTE:
        case META_ANIMATEPALETTE:
        case META_SETRELABS:
        case META_SETSTRETCHBLTMODE:
        case META_SETMAPPERFLAGS:
        case META_SETLAYOUT:
        case META_ESCAPE:
            break;   // nothing to draw on a true-colour target
        case META_BITBLT:
        case META_STRETCHBLT:
            // The same length test as in BitBlock: the bare form can be played as a pattern fill,
            // while the form with a device-dependent bitmap is only noted.
            if (words == uint32_t(function >> 8) + 3) {
                const size_t w0 = function == META_BITBLT ? 0 : 4;   // the stretch form adds the source size
                PatBlt(p.U32(0), p.I16(w0 + 16), p.I16(w0 + 14), p.I16(w0 + 12), p.I16(w0 + 10));
            } else {
                Skipped.Skip(Format("function 0x%.4x (a device-dependent bitmap) skipped", int(function)));
            }
            break;
        // An unknown function does no harm to the records after it, since Read steps on by the
        // record's length.
        default: Skipped.Skip(Format("function 0x%.4x skipped", int(function))); break;
        }
    }

    TMetaPicture& P;
    TByteReader File;
    // Which slots hold an object at this point of the file; Create sets an entry and
    // ReadDeleteObject clears it.
    std::vector<bool> Used;
    TCharsetTracker Charsets;
    // HasExt also decides in PlainMapping between the first window and the seen box; HasOrg only
    // guards FirstOrg.
    bool HasOrg = false, HasExt = false;
    TPoint FirstOrg, FirstExt;
    // Starts inside out, so the first coordinate sets all four edges and an untouched box can be
    // recognised.
    int SeenMinX = INT_MAX, SeenMinY = INT_MAX, SeenMaxX = INT_MIN, SeenMaxY = INT_MIN;
    TSkipLog Skipped;
};

}   // namespace

std::shared_ptr<TMetaPicture> ReadWmf(TBytes bytes)
{
    auto p = std::make_shared<TMetaPicture>();
    // The bytes must be moved in before the reader is made, because its constructor takes their
    // address and size.
    p->Bytes = std::move(bytes);
    TWmfReader(*p).Read();
    return p;
}

}   // namespace metafile
