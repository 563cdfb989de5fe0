// GIF through giflib 5 (first frame read; one frame written) and the project's own median-cut
// quantiser: pictures with at most 256 colours keep them exactly, in order of first appearance.
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Codecs.h"
#include "Exceptions.h"

namespace {

// A read position in memory the caller owns. Pos never passes Size, because ReadFn clamps each
// step; DecodeGif also reads Pos to learn how much input is left.
struct TReader {
    const uint8_t* Data;
    size_t Size;
    size_t Pos;
};

int ReadFn(GifFileType* gif, GifByteType* out, int n)
{
    auto* r = static_cast<TReader*>(gif->UserData);
    // A negative count would turn into a huge size_t in the clamp below.
    if (n < 0)
        return 0;
    // A request past the end is cut to what is left, 0 at the end. giflib takes the short count as
    // a read error, so truncated input ends in BadGif.
    size_t k = std::min(size_t(n), r->Size - r->Pos);
    std::memcpy(out, r->Data + r->Pos, k);
    r->Pos += k;
    return int(k);
}

int WriteFn(GifFileType* gif, const GifByteType* in, int n)
{
    auto* out = static_cast<TBytes*>(gif->UserData);
    // UserData is the TBytes handed to EGifOpen; it must stay alive until the file is closed,
    // since closing writes too.
    out->insert(out->end(), in, in + n);
    return n;
}

// Closes the decoder on each way out of DecodeGif, the throwing ones included.
struct TGifIn {
    GifFileType* Gif = nullptr;
    ~TGifIn()
    {
        int err;
        if (Gif)
            DGifCloseFile(Gif, &err);
    }
};

[[noreturn]] void BadGif() { throw EInvalidGraphic::InvalidGif(); }

// The shift falls by 8 per channel: for 0xAABBCC, channel 0 gives 0xAA, 1 gives 0xBB and 2 gives
// 0xCC.
int Channel(uint32_t c, int ch) { return int((c >> (16 - 8 * ch)) & 0xFF); }   // 0 R, 1 G, 2 B

} // namespace

// Walks the records up to the first image and returns there, so later frames are not read. Every
// failure throws; there is no partial result.
TGifData DecodeGif(const uint8_t* data, size_t size)
{
    // A GIF needs at least its 6-byte signature and 7-byte screen descriptor.
    if (!data || size < 13)
        BadGif();
    // Declared before the TGifIn so that it is destroyed after it: the decoder holds this address
    // until it is closed.
    TReader r{data, size, 0};
    int err = 0;
    TGifIn in;
    in.Gif = DGifOpen(&r, ReadFn, &err);
    if (!in.Gif)
        BadGif();
    GifFileType* gif = in.Gif;
    TGifData out;
    // -1 means none. Graphic control blocks come before their image, so the value must be carried
    // across turns of the loop.
    int transparent = -1;
    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            BadGif();
        if (type == TERMINATE_RECORD_TYPE)
            BadGif();   // no image at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                BadGif();
            // ext[0] is the block length, bit 0 of ext[1] says that a transparent index is given
            // and ext[4] is that index: the bytes 4, 1, 0, 0, 7 make entry 7 transparent.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            // The remaining sub-blocks have to be consumed, or the next record type would be read
            // from the middle of the extension. giflib sets ext to null after the last one.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    BadGif();
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            BadGif();
        int w = gif->Image.Width, h = gif->Image.Height;
        if (!TSurface::ValidSize(w, h, 8))
            BadGif();
        // An image's own colour table takes precedence over the global one.
        ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        if (!map || map->ColorCount < 1 || map->ColorCount > 256)
            BadGif();
        // Refuse frames the remaining data cannot describe before allocating them: an LZW code is at
        // least 3 bits and stands for at most 4,096 pixels.
        if (uint64_t(w) * uint64_t(h) > uint64_t(size - r.Pos + 1) * 8 / 3 * 4096)
            BadGif();
        TSurfacePtr s = TSurface::Create(w, h, 8, true);
        if (!s)
            BadGif();
        // Exactly as many entries as the file has, possibly fewer than 256, which is why the pixel
        // indexes are checked after decoding.
        s->Palette().resize(size_t(map->ColorCount));
        for (int i = 0; i < map->ColorCount; ++i)
            s->Palette()[size_t(i)] = RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
        if (gif->Image.Interlace) {
            // Interlaced rows arrive in four passes. With 10 rows they are 0 and 8, then 4, then 2
            // and 6, then 1, 3, 5, 7 and 9; each goes straight to its final row.
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < h; y += step[pass])
                    if (DGifGetLine(gif, s->ScanLine(y), w) == GIF_ERROR)
                        BadGif();
        } else {
            for (int y = 0; y < h; ++y)
                if (DGifGetLine(gif, s->ScanLine(y), w) == GIF_ERROR)
                    BadGif();
        }
        // Indexes past the colour table read as entry 0.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (s->ScanLine(y)[x] >= map->ColorCount)
                    s->ScanLine(y)[x] = 0;
        out.Pixels = s;
        // An index outside the table is dropped: 200 with a 16-entry table gives -1. An absent
        // index stays -1 through the same test.
        out.TransparentIndex = transparent < map->ColorCount ? transparent : -1;
        return out;
    }
}

// Each pair is a colour and its pixel count. A box is a contiguous range of the local copy, and a
// split only reorders colours inside its range, so the other boxes stay valid. At least one colour
// with a non-zero count is required, since the averages divide by the counts. The result is
// shorter than maxColors when the colours run out.
std::vector<uint32_t> MedianCutPalette(const std::vector<std::pair<uint32_t, uint32_t>>& colorCounts, int maxColors)
{
    std::vector<std::pair<uint32_t, uint32_t>> colors = colorCounts;
    struct TCutBox {
        size_t Begin, End;
        int Lo[3], Hi[3];
    };
    auto measure = [&](TCutBox& b) {
        for (int ch = 0; ch < 3; ++ch) {
            // The bounds start crossed, so the first colour measured sets both of them.
            b.Lo[ch] = 255;
            b.Hi[ch] = 0;
        }
        for (size_t i = b.Begin; i < b.End; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                int v = Channel(colors[i].first, ch);
                b.Lo[ch] = std::min(b.Lo[ch], v);
                b.Hi[ch] = std::max(b.Hi[ch], v);
            }
    };
    std::vector<TCutBox> boxes(1);
    boxes[0].Begin = 0;
    boxes[0].End = colors.size();
    measure(boxes[0]);
    while (int(boxes.size()) < maxColors) {
        // The box with the widest channel range (ties: R, then G, then B) is split at the weighted
        // median of that channel; colours of one value stay together.
        int best = -1, bestCh = 0, bestRange = 0;
        for (size_t b = 0; b < boxes.size(); ++b)
            for (int ch = 0; ch < 3; ++ch) {
                int rg = boxes[b].Hi[ch] - boxes[b].Lo[ch];
                // Only a range above 0 qualifies, so best stays -1 once each box holds a single
                // colour, and the strict comparison lets the earlier box win a tie.
                if (rg > bestRange) {
                    bestRange = rg;
                    best = int(b);
                    bestCh = ch;
                }
            }
        if (best < 0)
            break;
        TCutBox box = boxes[size_t(best)];
        // Pixels, not distinct colours, are counted for each channel value, so a frequent colour
        // weighs more in the choice of the cut.
        uint64_t hist[256] = {};
        uint64_t total = 0;
        for (size_t i = box.Begin; i < box.End; ++i) {
            hist[Channel(colors[i].first, bestCh)] += colors[i].second;
            total += colors[i].second;
        }
        int cut = box.Lo[bestCh];
        uint64_t acc = 0;
        // Stopping before Hi leaves at least one colour on each side. With 1 pixel at 10 and 9 at
        // 200 half the total is not reached, the cut ends at 199 and the halves are {10} and
        // {200}.
        for (int v = box.Lo[bestCh]; v < box.Hi[bestCh]; ++v) {
            acc += hist[v];
            cut = v;
            if (acc * 2 >= total)
                break;
        }
        // The stable form keeps the input order within both halves, so equal input gives an equal
        // palette.
        auto mid = std::stable_partition(colors.begin() + long(box.Begin), colors.begin() + long(box.End),
                                         [&](const auto& c) { return Channel(c.first, bestCh) <= cut; });
        size_t m = size_t(mid - colors.begin());
        TCutBox a{box.Begin, m, {}, {}}, b{m, box.End, {}, {}};
        measure(a);
        measure(b);
        // The lower half takes the old place and the upper one goes to the end; the palette
        // follows this order.
        boxes[size_t(best)] = a;
        boxes.push_back(b);
    }
    std::vector<uint32_t> palette;
    for (const TCutBox& b : boxes) {
        double sum[3] = {0, 0, 0};
        double n = 0;
        for (size_t i = b.Begin; i < b.End; ++i) {
            // The mean is weighted by pixels: red 0 once and red 30 twice give 60 / 3 = 20.
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += double(Channel(colors[i].first, ch)) * colors[i].second;
            n += colors[i].second;
        }
        uint32_t c = 0;
        for (int ch = 0; ch < 3; ++ch)
            c |= uint32_t(std::clamp(int(std::nearbyint(sum[ch] / n)), 0, 255)) << (16 - 8 * ch);
        palette.push_back(c);
    }
    return palette;
}

namespace {

// Nearest palette entry (squared distance; the lowest index wins ties), searching outwards from the
// colour's red value in a palette sorted by red.
class TNearest {
public:
    // Keeps a reference, so the palette must outlive this object and stay unchanged. FByRed holds
    // palette indexes ordered by red and FRed the red values in the same order; position k means
    // the same entry in both.
    explicit TNearest(const std::vector<uint32_t>& palette) : FPalette(palette)
    {
        for (size_t i = 0; i < palette.size(); ++i)
            FByRed.push_back(int(i));
        std::sort(FByRed.begin(), FByRed.end(), [&](int a, int b) {
            int ra = Channel(palette[size_t(a)], 0), rb = Channel(palette[size_t(b)], 0);
            return ra != rb ? ra < rb : a < b;
        });
        for (int i : FByRed)
            FRed.push_back(Channel(palette[size_t(i)], 0));
    }

    int Find(uint32_t c) const
    {
        int r = Channel(c, 0), g = Channel(c, 1), b = Channel(c, 2);
        int start = int(std::lower_bound(FRed.begin(), FRed.end(), r) - FRed.begin());
        // Larger than any real distance, which is at most 3 * 255 * 255 = 195075, so the first
        // entry examined is accepted.
        int best = -1, bestD = 1 << 30;
        auto consider = [&](int k) {
            int i = FByRed[size_t(k)];
            uint32_t p = FPalette[size_t(i)];
            int dr = r - Channel(p, 0), dg = g - Channel(p, 1), db = b - Channel(p, 2);
            int d = dr * dr + dg * dg + db * db;
            if (d < bestD || (d == bestD && i < best)) {
                bestD = d;
                best = i;
            }
        };
        // The red difference alone is a lower bound of the distance and grows along the sorted
        // list, so the walk can stop early. An equal bound goes on, because an entry with the same
        // distance and a lower index still wins.
        for (int k = start; k < int(FRed.size()); ++k) {
            int dr = FRed[size_t(k)] - r;
            if (dr * dr > bestD)
                break;
            consider(k);
        }
        for (int k = start - 1; k >= 0; --k) {
            int dr = r - FRed[size_t(k)];
            if (dr * dr > bestD)
                break;
            consider(k);
        }
        // An empty palette yields 0, as nothing was examined.
        return best < 0 ? 0 : best;
    }

private:
    const std::vector<uint32_t>& FPalette;
    std::vector<int> FByRed;
    std::vector<int> FRed;
};

} // namespace

// Gives each pixel the slot of its distinct colour, builds a palette from those colours, then
// translates slots to palette indexes. The palette search thus runs once per colour and not once
// per pixel.
TSurfacePtr Quantize(const TSurface& s)
{
    // Distinct colours in order of first appearance, with their pixel counts.
    std::unordered_map<uint32_t, uint32_t> index;
    index.reserve(size_t(s.Width()) * size_t(s.Height()) / 4 + 16);
    std::vector<std::pair<uint32_t, uint32_t>> colors;
    std::vector<uint32_t> row(size_t(s.Width()));
    std::vector<uint32_t> slot(size_t(s.Width()) * size_t(s.Height()));
    for (int y = 0; y < s.Height(); ++y) {
        s.ReadRow(y, row.data());
        for (int x = 0; x < s.Width(); ++x) {
            // Alpha is removed, so pixels that differ only in alpha count as one colour.
            uint32_t v = row[size_t(x)] & 0xFFFFFF;
            // A new colour gets the current length of colors, the position it is then appended at;
            // a known colour keeps its old slot.
            auto [it, added] = index.emplace(v, uint32_t(colors.size()));
            if (added)
                colors.emplace_back(v, 0);
            ++colors[it->second].second;
            slot[size_t(y) * size_t(s.Width()) + size_t(x)] = it->second;
        }
    }
    std::vector<uint32_t> palette;
    // In the exact case the palette is filled in slot order, so slot i is palette entry i, and 256
    // entries just fit a byte.
    bool exact = colors.size() <= 256;
    if (exact)
        for (const auto& c : colors)
            palette.push_back(c.first);
    else
        palette = MedianCutPalette(colors, 256);
    TSurfacePtr out = TSurface::Create(s.Width(), s.Height(), 8, true);
    if (!out)
        throw EOutOfResources();
    out->Palette().resize(palette.size());
    for (size_t i = 0; i < palette.size(); ++i)
        out->Palette()[i] = RGBToQuad(palette[i]);
    // Each distinct colour maps once: exactly, or to the nearest palette entry (no dithering).
    std::vector<uint8_t> mapped(colors.size());
    TNearest nearest(palette);
    for (size_t i = 0; i < colors.size(); ++i)
        mapped[i] = uint8_t(exact ? i : size_t(nearest.Find(colors[i].first)));
    for (int y = 0; y < s.Height(); ++y) {
        uint8_t* o = out->ScanLine(y);
        const uint32_t* sl = slot.data() + size_t(y) * size_t(s.Width());
        for (int x = 0; x < s.Width(); ++x)
            o[x] = mapped[sl[x]];
    }
    return out;
}

// Takes only 8-bit surfaces, such as those from Quantize. A negative transparentIndex means no
// transparency.
TBytes EncodeGif(const TSurface& indexed, int transparentIndex)
{
    if (indexed.BitCount() != 8)
        throw EInvalidGraphic::InvalidGif();
    TBytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, WriteFn, &err);
    if (!gif)
        throw EInvalidGraphic::InvalidGif();
    // GIF colour tables hold a power of two entries, at least 2: five colours need a table of 8.
    int count = std::max<int>(2, int(indexed.Palette().size()));
    int size = 2;
    while (size < count)
        size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int i = 0; i < size; ++i) {
            // Entries past the palette are filled with black.
            RGBQUAD q = size_t(i) < indexed.Palette().size() ? indexed.Palette()[size_t(i)] : RGBQUAD{};
            map->Colors[i] = GifColorType{q.rgbRed, q.rgbGreen, q.rgbBlue};
        }
        // Has to come before the screen descriptor, which writes the signature; the extension used
        // for transparency belongs to the 89a version.
        EGifSetGifVersion(gif, transparentIndex >= 0);
        ok = EGifPutScreenDesc(gif, indexed.Width(), indexed.Height(), 8, 0, map) != GIF_ERROR;
        if (ok && transparentIndex >= 0) {
            // The flag for a given transparent index, a delay of 0 in two bytes, and the index.
            // The block applies to the image after it, so it is written before the image
            // descriptor.
            GifByteType gce[4] = {1, 0, 0, GifByteType(transparentIndex)};
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
        }
        // Without a table of its own the image uses the global one. From here on ok stops further
        // writes after the first failure.
        ok = ok && EGifPutImageDesc(gif, 0, 0, indexed.Width(), indexed.Height(), false, nullptr) != GIF_ERROR;
        for (int y = 0; ok && y < indexed.Height(); ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.ScanLine(y)), indexed.Width()) != GIF_ERROR;
    }
    // Called after a failure as well, since it releases the encoder; on success it also writes the
    // end of the file, so its result counts.
    if (EGifCloseFile(gif, &err) == GIF_ERROR)
        ok = false;
    // The screen descriptor took its own copy, so this map is still ours to free.
    if (map)
        GifFreeMapObject(map);
    if (!ok)
        throw EInvalidGraphic::InvalidGif();
    return out;
}
