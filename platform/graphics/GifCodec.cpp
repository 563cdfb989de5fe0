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

struct TReader {
    const uint8_t* Data;
    size_t Size;
    size_t Pos;
};

int ReadFn(GifFileType* gif, GifByteType* out, int n)
{
    auto* r = static_cast<TReader*>(gif->UserData);
    if (n < 0)
        return 0;
    size_t k = std::min(size_t(n), r->Size - r->Pos);
    std::memcpy(out, r->Data + r->Pos, k);
    r->Pos += k;
    return int(k);
}

int WriteFn(GifFileType* gif, const GifByteType* in, int n)
{
    auto* out = static_cast<TBytes*>(gif->UserData);
    out->insert(out->end(), in, in + n);
    return n;
}

struct TGifIn {
    GifFileType* Gif = nullptr;
    ~TGifIn()
    {
        int err;
        if (Gif)
            DGifCloseFile(Gif, &err);
    }
};

[[noreturn]] void Bad() { throw EInvalidGraphic::InvalidGif(); }

struct TBox {
    size_t Begin, End;   // range in the colour list
};

int Channel(uint32_t c, int ch) { return int((c >> (16 - 8 * ch)) & 0xFF); }   // 0 R, 1 G, 2 B

} // namespace

TGifData DecodeGif(const uint8_t* data, size_t size)
{
    if (!data || size < 13)
        Bad();
    TReader r{data, size, 0};
    int err = 0;
    TGifIn in;
    in.Gif = DGifOpen(&r, ReadFn, &err);
    if (!in.Gif)
        Bad();
    GifFileType* gif = in.Gif;
    TGifData out;
    int transparent = -1;
    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            Bad();
        if (type == TERMINATE_RECORD_TYPE)
            Bad();   // no image at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                Bad();
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    Bad();
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            Bad();
        int w = gif->Image.Width, h = gif->Image.Height;
        if (!TSurface::ValidSize(w, h, 8))
            Bad();
        ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        if (!map || map->ColorCount < 1 || map->ColorCount > 256)
            Bad();
        // Refuse frames the remaining data cannot describe before allocating them: an LZW code is at
        // least 3 bits and stands for at most 4,096 pixels.
        if (uint64_t(w) * uint64_t(h) > uint64_t(size - r.Pos + 1) * 8 / 3 * 4096)
            Bad();
        TSurfacePtr s = TSurface::Create(w, h, 8, true);
        if (!s)
            Bad();
        s->Palette().resize(size_t(map->ColorCount));
        for (int i = 0; i < map->ColorCount; ++i)
            s->Palette()[size_t(i)] = RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
        if (gif->Image.Interlace) {
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < h; y += step[pass])
                    if (DGifGetLine(gif, s->ScanLine(y), w) == GIF_ERROR)
                        Bad();
        } else {
            for (int y = 0; y < h; ++y)
                if (DGifGetLine(gif, s->ScanLine(y), w) == GIF_ERROR)
                    Bad();
        }
        // Indexes past the colour table read as entry 0.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (s->ScanLine(y)[x] >= map->ColorCount)
                    s->ScanLine(y)[x] = 0;
        out.Pixels = s;
        out.TransparentIndex = transparent < map->ColorCount ? transparent : -1;
        return out;
    }
}

std::vector<uint32_t> MedianCutPalette(const std::vector<std::pair<uint32_t, uint32_t>>& colorCounts, int maxColors)
{
    std::vector<std::pair<uint32_t, uint32_t>> colors = colorCounts;
    std::vector<TBox> boxes{TBox{0, colors.size()}};
    auto range = [&](const TBox& b, int ch) {
        int lo = 255, hi = 0;
        for (size_t i = b.Begin; i < b.End; ++i) {
            int v = Channel(colors[i].first, ch);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return hi - lo;
    };
    while (int(boxes.size()) < maxColors) {
        // The box with the widest channel range (ties: R, then G, then B) is split at its median.
        int best = -1, bestCh = 0, bestRange = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].End - boxes[b].Begin < 2)
                continue;
            for (int ch = 0; ch < 3; ++ch) {
                int rg = range(boxes[b], ch);
                if (rg > bestRange) {
                    bestRange = rg;
                    best = int(b);
                    bestCh = ch;
                }
            }
        }
        if (best < 0)
            break;
        TBox box = boxes[size_t(best)];
        std::sort(colors.begin() + long(box.Begin), colors.begin() + long(box.End), [&](const auto& a, const auto& b) {
            int va = Channel(a.first, bestCh), vb = Channel(b.first, bestCh);
            return va != vb ? va < vb : a.first < b.first;
        });
        uint64_t total = 0;
        for (size_t i = box.Begin; i < box.End; ++i)
            total += colors[i].second;
        uint64_t acc = 0;
        size_t cut = box.Begin + 1;
        for (size_t i = box.Begin; i < box.End - 1; ++i) {
            acc += colors[i].second;
            cut = i + 1;
            if (acc * 2 >= total)
                break;
        }
        boxes[size_t(best)] = TBox{box.Begin, cut};
        boxes.push_back(TBox{cut, box.End});
    }
    std::vector<uint32_t> palette;
    for (const TBox& b : boxes) {
        double sum[3] = {0, 0, 0};
        double n = 0;
        for (size_t i = b.Begin; i < b.End; ++i) {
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

TSurfacePtr Quantize(const TSurface& s)
{
    // Distinct colours in order of first appearance, with their pixel counts.
    std::unordered_map<uint32_t, uint32_t> index;
    std::vector<std::pair<uint32_t, uint32_t>> colors;
    std::vector<uint32_t> row(size_t(s.Width()));
    for (int y = 0; y < s.Height(); ++y) {
        s.ReadRow(y, row.data());
        for (uint32_t v : row) {
            v &= 0xFFFFFF;
            auto [it, added] = index.emplace(v, uint32_t(colors.size()));
            if (added)
                colors.emplace_back(v, 0);
            ++colors[it->second].second;
        }
    }
    std::vector<uint32_t> palette;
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
    std::unordered_map<uint32_t, uint8_t> mapped;
    mapped.reserve(colors.size());
    for (const auto& c : colors) {
        if (exact) {
            mapped[c.first] = uint8_t(index[c.first]);
            continue;
        }
        int best = 0, bestD = 1 << 30;
        for (size_t i = 0; i < palette.size(); ++i) {
            int dr = Channel(c.first, 0) - Channel(palette[i], 0), dg = Channel(c.first, 1) - Channel(palette[i], 1),
                db = Channel(c.first, 2) - Channel(palette[i], 2);
            int d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = int(i);
            }
        }
        mapped[c.first] = uint8_t(best);
    }
    for (int y = 0; y < s.Height(); ++y) {
        s.ReadRow(y, row.data());
        uint8_t* o = out->ScanLine(y);
        for (int x = 0; x < s.Width(); ++x)
            o[x] = mapped[row[size_t(x)] & 0xFFFFFF];
    }
    return out;
}

TBytes EncodeGif(const TSurface& indexed, int transparentIndex)
{
    if (indexed.BitCount() != 8)
        throw EInvalidGraphic::InvalidGif();
    TBytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, WriteFn, &err);
    if (!gif)
        throw EInvalidGraphic::InvalidGif();
    int count = std::max<int>(2, int(indexed.Palette().size()));
    int size = 2;
    while (size < count)
        size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int i = 0; i < size; ++i) {
            RGBQUAD q = size_t(i) < indexed.Palette().size() ? indexed.Palette()[size_t(i)] : RGBQUAD{};
            map->Colors[i] = GifColorType{q.rgbRed, q.rgbGreen, q.rgbBlue};
        }
        EGifSetGifVersion(gif, transparentIndex >= 0);
        ok = EGifPutScreenDesc(gif, indexed.Width(), indexed.Height(), 8, 0, map) != GIF_ERROR;
        if (ok && transparentIndex >= 0) {
            GifByteType gce[4] = {1, 0, 0, GifByteType(transparentIndex)};
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, indexed.Width(), indexed.Height(), false, nullptr) != GIF_ERROR;
        for (int y = 0; ok && y < indexed.Height(); ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.ScanLine(y)), indexed.Width()) != GIF_ERROR;
    }
    if (EGifCloseFile(gif, &err) == GIF_ERROR)
        ok = false;
    if (map)
        GifFreeMapObject(map);
    if (!ok)
        throw EInvalidGraphic::InvalidGif();
    return out;
}
