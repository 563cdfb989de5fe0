/*
 * Reads, writes, draws and hands out icons, each a list of 32-bit frames of different sizes.
 * Streams pass through DecodeIco, which turns every directory entry, PNG or BMP, into a frame;
 * EncodeIco goes the other way and writes BMP frames only. Handles resolve through one
 * process-wide table whose entries share the frame data, so several handles and TIcon objects can
 * refer to the same frames, which are therefore cloned rather than altered. Drawing picks the
 * best-fitting frame and leaves the scaling to AlphaDraw. TIcon holds the data itself and makes a
 * handle only when one is asked for.
 */
#include "Icon.h"

#include <cmath>
#include <cstring>

#include "Codecs.h"
#include "Exceptions.h"
#include "GdiInternal.h"
#include "GraphicsInternal.h"

namespace {

// What a handle stands for. Shared marks the built-in icons, which DestroyIcon leaves in the
// table.
struct TIconObj {
    std::shared_ptr<const TIconData> Data;
    bool Shared = false;
};

THandleTable<TIconObj>& Icons()
{
    // Allocated once and never deleted, so a TIcon destroyed during program exit can still release
    // its handle.
    static auto* t = new THandleTable<TIconObj>(THandleKind::hkIcon);
    return *t;
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

[[noreturn]] void Bad() { throw EInvalidGraphic::InvalidIcon(); }

// A 32-bit BMP frame (header height = twice the picture) with its AND mask.
TIconFrame DecodeBmpFrame(const uint8_t* p, size_t n)
{
    if (n < 40 || U32(p) != 40)
        Bad();
    // The stored height counts picture and mask together, so it must be even: 64 means a picture
    // 32 high. A negative height fails the h2 < 2 test.
    int32_t w = int32_t(U32(p + 4)), h2 = int32_t(U32(p + 8));
    int bpp = U16(p + 14);
    if (w < 1 || w > 256 || h2 < 2 || h2 > 512 || (h2 & 1) || bpp != 32 || U32(p + 16) != BI_RGB)
        Bad();
    int h = h2 / 2;
    size_t xorRow = size_t(w) * 4, andRow = TSurface::RowBytes(w, 1);
    if (40 + xorRow * size_t(h) > n)
        Bad();
    // The pixels are required but the mask is not: a frame that ends before its full mask is still
    // accepted, and then counts as having none.
    bool hasMask = 40 + (xorRow + andRow) * size_t(h) <= n;
    TIconFrame f;
    f.Pixels = TSurface::Create(w, h, 32, true);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up, so row 0 of the surface comes from the last stored row.
        const uint8_t* src = p + 40 + xorRow * size_t(h - 1 - y);
        std::memcpy(f.Pixels->ScanLine(y), src, xorRow);
        for (int x = 0; x < w; ++x)
            anyAlpha |= src[4 * x + 3] != 0;
    }
    f.HasAlpha = anyAlpha;
    // Alpha that is zero everywhere would make the whole picture invisible, so it is taken as
    // unused and rebuilt from the mask, or as fully opaque without one. A set mask bit means
    // transparent, highest bit leftmost: x = 10 is bit 5 of byte 1.
    if (!anyAlpha) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* mask = hasMask ? p + 40 + xorRow * size_t(h) + andRow * size_t(h - 1 - y) : nullptr;
            uint8_t* row = f.Pixels->ScanLine(y);
            for (int x = 0; x < w; ++x) {
                bool transparent = mask && ((mask[x >> 3] >> (7 - (x & 7))) & 1);
                row[4 * x + 3] = transparent ? 0 : 255;
            }
        }
    }
    return f;
}

TIconFrame DecodePngFrame(const uint8_t* p, size_t n)
{
    TPngData d;
    try {
        d = DecodePng(p, n);
    } catch (const EInvalidGraphic&) {
        // Callers see the same icon error whether a PNG or a BMP frame is broken.
        Bad();
    }
    TIconFrame f;
    f.Pixels = TSurface::Create(d.Width, d.Height, 32, true);
    if (!f.Pixels)
        Bad();
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            uint32_t v = d.Pixels->GetPixelBGRA(x, y);
            // A PNG without an alpha plane becomes opaque, so each pixel has a usable alpha and
            // HasAlpha can be set unconditionally.
            uint32_t a = d.Alpha.empty() ? 255 : d.Alpha[size_t(y) * size_t(d.Width) + size_t(x)];
            reinterpret_cast<uint32_t*>(f.Pixels->ScanLine(y))[x] = (v & 0xFFFFFF) | (a << 24);
        }
    f.HasAlpha = true;
    return f;
}

// The built-in icons, drawn in code: a circle or triangle with a symbol, anti-aliased by 4x4 samples.
TIconFrame BuiltIn(int id, int size)
{
    TIconFrame f;
    f.Pixels = TSurface::Create(size, size, 32, true);
    f.HasAlpha = true;
    double s = size;
    auto shape = [&](double x, double y) -> int {   // 0 outside, 1 body, 2 symbol
        double cx = s / 2, cy = s / 2, r = s / 2 - s / 32;
        bool body;
        if (id == IDI_EXCLAMATION) {
            double top = s / 16, bottom = s - s / 16;
            // The triangle's half-width grows linearly from 0 at the top to 7/16 of the size at
            // the bottom. At size 32 it spans y = 2 to 30, and at y = 16 the half-width is 7.
            double half = (y - top) / (bottom - top) * (s / 2 - s / 16);
            body = y >= top && y <= bottom && std::fabs(x - cx) <= half;
        } else if (id == IDI_APPLICATION) {
            body = x >= s / 16 && x <= s - s / 16 && y >= s / 8 && y <= s - s / 8;
        } else {
            body = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
        }
        if (!body)
            return 0;
        // Offsets from the centre as fractions of the size, v growing downwards, so one set of
        // numbers draws the symbol at any size.
        double u = (x - cx) / s, v = (y - cy) / s;
        bool sym = false;
        switch (id) {
        case IDI_HAND: sym = (std::fabs(u - v) < 0.07 || std::fabs(u + v) < 0.07) && std::fabs(u) < 0.22 && std::fabs(v) < 0.22; break;
        case IDI_QUESTION:
            // A ring with its lower left quarter cut away, then the stem, then the dot.
            sym = (std::fabs(std::hypot(u, v + 0.08) - 0.15) < 0.05 && !(u < 0 && v > -0.08)) ||
                  (std::fabs(u) < 0.05 && v > 0.0 && v < 0.14) || (std::hypot(u, v - 0.25) < 0.06);
            break;
        case IDI_EXCLAMATION: sym = (std::fabs(u) < 0.05 && v > -0.18 && v < 0.18) || std::hypot(u, v - 0.3) < 0.06; break;
        case IDI_ASTERISK: sym = (std::fabs(u) < 0.06 && v > -0.08 && v < 0.28) || std::hypot(u, v + 0.22) < 0.07; break;
        // True above v = -0.125; at size 32 the body starts at y = 4, so the bar covers rows 4 to
        // 11.
        default: sym = v < -0.25 + 1.0 / 8;   // the application window's title bar
        }
        return sym ? 2 : 1;
    };
    uint32_t body = id == IDI_HAND ? 0xD02020 : id == IDI_EXCLAMATION ? 0xF0C020 : id == IDI_APPLICATION ? 0xF0F0F0 : 0x2060D0;
    uint32_t symbol = id == IDI_EXCLAMATION ? 0x000000 : id == IDI_APPLICATION ? 0x2060D0 : 0xFFFFFF;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int nb = 0, ns = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    int k = shape(x + (i + 0.5) / 4, y + (j + 0.5) / 4);
                    nb += k == 1;
                    ns += k == 2;
                }
            // Coverage becomes alpha: 8 of 16 samples inside give 127. The colour below is
            // averaged over the covered samples only, so edges fade without darkening; a pixel
            // with none skips that division by zero.
            int a = (nb + ns) * 255 / 16;
            uint32_t c = 0;
            if (nb + ns) {
                for (int sh = 0; sh < 24; sh += 8)
                    c |= uint32_t((int((body >> sh) & 0xFF) * nb + int((symbol >> sh) & 0xFF) * ns) / (nb + ns)) << sh;
            }
            reinterpret_cast<uint32_t*>(f.Pixels->ScanLine(y))[x] = c | (uint32_t(a) << 24);
        }
    return f;
}

// Returns a new surface in each case, never the source's own. Each target pixel copies one source
// pixel, alpha included, without blending. If the target surface can't be created, the result is a
// copy at the old size.
TIconFrame Scaled(const TIconFrame& f, int cx, int cy)
{
    if (f.Width() == cx && f.Height() == cy)
        return TIconFrame{f.Pixels->Clone(), f.HasAlpha};
    TIconFrame out;
    out.HasAlpha = f.HasAlpha;
    out.Pixels = TSurface::Create(cx, cy, 32, true);
    if (!out.Pixels)
        return TIconFrame{f.Pixels->Clone(), f.HasAlpha};
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            reinterpret_cast<uint32_t*>(out.Pixels->ScanLine(y))[x] =
                f.Pixels->GetPixelBGRA(StretchMap(x, cx, f.Width()), StretchMap(y, cy, f.Height()));
    return out;
}

} // namespace

// An exact size wins at once. Otherwise only widths count: the narrowest frame at least cx wide,
// or the widest if all are narrower. With widths 16, 32 and 48, asking for 24 gives 32 and asking
// for 64 gives 48. Null if there are no frames; the pointer is good only while this data lives.
const TIconFrame* TIconData::Pick(int cx, int cy) const
{
    const TIconFrame* best = nullptr;
    for (const TIconFrame& f : Frames) {
        if (f.Width() == cx && f.Height() == cy)
            return &f;
        if (!best || (f.Width() >= cx && (best->Width() < cx || f.Width() < best->Width())) ||
            (best->Width() < cx && f.Width() > best->Width()))
            best = &f;
    }
    return best;
}

// Returns 0 for null or frameless data, and also when the table is full. The new handle is not
// shared, so its owner must pass it to DestroyIcon.
HICON CreateIconFromData(std::shared_ptr<const TIconData> data)
{
    if (!data || data->Frames.empty())
        return 0;
    auto obj = std::make_shared<TIconObj>();
    obj->Data = std::move(data);
    return Icons().Add(obj);
}

// The returned pointer keeps the frames alive even if the handle is destroyed meanwhile; null for
// an invalid handle.
std::shared_ptr<const TIconData> GetIconData(HICON icon)
{
    auto obj = Icons().Get(icon);
    return obj ? obj->Data : nullptr;
}

HICON LoadIcon(HANDLE, int id)
{
    static HICON icons[5] = {};
    static std::once_flag once;
    // Built once, on the first call from any thread; later calls return the same handles. Indexing
    // relies on the five ids being consecutive from IDI_APPLICATION. The 32-pixel frame goes first
    // because Frames[0] sets the icon's own size.
    std::call_once(once, [] {
        for (int i = 0; i < 5; ++i) {
            auto d = std::make_shared<TIconData>();
            d->Frames.push_back(BuiltIn(IDI_APPLICATION + i, 32));
            d->Frames.push_back(BuiltIn(IDI_APPLICATION + i, 16));
            auto obj = std::make_shared<TIconObj>();
            obj->Data = d;
            obj->Shared = true;
            icons[i] = Icons().Add(obj);
        }
    });
    if (id < IDI_APPLICATION || id > IDI_ASTERISK)
        return 0;
    return icons[id - IDI_APPLICATION];
}

// The copy has a single frame and is never shared, even when made from a built-in icon. A zero cx
// or cy keeps that dimension of the picked frame.
HICON CopyImage(HICON icon, UINT type, int cx, int cy, UINT)
{
    auto d = GetIconData(icon);
    if (type != IMAGE_ICON || !d || cx < 0 || cy < 0 || cx > 1024 || cy > 1024)
        return 0;
    const TIconFrame* f = d->Pick(cx, cy);
    if (!f)
        return 0;
    auto out = std::make_shared<TIconData>();
    out->Frames.push_back(Scaled(*f, cx ? cx : f->Width(), cy ? cy : f->Height()));
    return CreateIconFromData(out);
}

void DrawIconFrame(HDC dc, int x, int y, int cx, int cy, const TIconFrame& f)
{
    if (!f.Pixels)
        return;
    if (!f.HasAlpha) {
        AlphaDraw(dc, x, y, cx, cy, *f.Pixels, nullptr, 0, 0, f.Width(), f.Height(), TAlphaMode::amMaskedCopy);
        return;
    }
    // Premultiplied for the compose formula.
    TSurfacePtr pm = f.Pixels->Clone();
    if (!pm)
        return;
    for (int yy = 0; yy < pm->Height(); ++yy) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pm->ScanLine(yy));
        for (int xx = 0; xx < pm->Width(); ++xx) {
            uint32_t v = row[xx], a = v >> 24, out = a << 24;
            // Adding 127 before dividing rounds to nearest: 255 at alpha 128 gives 128. This works
            // on a clone, as the frame may be in use through other handles.
            for (int sh = 0; sh < 24; sh += 8)
                out |= ((((v >> sh) & 0xFF) * a + 127) / 255) << sh;
            row[xx] = out;
        }
    }
    AlphaDraw(dc, x, y, cx, cy, *pm, nullptr, 0, 0, pm->Width(), pm->Height(), TAlphaMode::amPremultiplied);
}

// Any one bit of DI_NORMAL is enough to draw the whole icon; the other flags are not looked at.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags)
{
    auto d = GetIconData(icon);
    if (!d || d->Frames.empty() || !LookupDC(dc) || !(flags & DI_NORMAL))
        return FALSE;
    // 0 x 0 asks for the icon's own (first) size.
    const TIconFrame* f = cx == 0 && cy == 0 ? &d->Frames[0] : d->Pick(cx, cy);
    if (!f)
        return FALSE;
    DrawIconFrame(dc, x, y, cx ? cx : f->Width(), cy ? cy : f->Height(), *f);
    return TRUE;
}

BOOL DestroyIcon(HICON icon)
{
    auto obj = Icons().Get(icon);
    if (!obj)
        return FALSE;
    // A shared icon reports success but stays, since every LoadIcon caller holds the same handle.
    if (!obj->Shared)
        Icons().Remove(icon);
    return TRUE;
}

// One bad entry rejects the whole file. The sizes in the directory are ignored; each frame's own
// header decides.
std::shared_ptr<TIconData> DecodeIco(const uint8_t* data, size_t size)
{
    if (!data || size < 6 || U16(data) != 0 || (U16(data + 2) != 1 && U16(data + 2) != 2))
        Bad();
    int count = U16(data + 4);
    if (count < 1 || 6 + size_t(count) * 16 > size)
        Bad();
    auto icon = std::make_shared<TIconData>();
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + 16 * i;
        uint32_t bytes = U32(e + 8), offset = U32(e + 12);
        // Testing offset first keeps size - offset from wrapping, and comparing against the
        // remainder avoids an overflowing sum. Eight bytes are the length of a PNG signature.
        if (offset >= size || bytes > size - offset || bytes < 8)
            Bad();
        const uint8_t* p = data + offset;
        if (IsPng(p, bytes))
            icon->Frames.push_back(DecodePngFrame(p, bytes));
        else
            icon->Frames.push_back(DecodeBmpFrame(p, bytes));
    }
    return icon;
}

TBytes EncodeIco(const TIconData& icon)
{
    TBytes out(6 + 16 * icon.Frames.size());
    auto put16 = [](uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); };
    auto put32 = [](uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); };
    put16(out.data() + 2, 1);
    put16(out.data() + 4, uint16_t(icon.Frames.size()));
    for (size_t i = 0; i < icon.Frames.size(); ++i) {
        const TIconFrame& f = icon.Frames[i];
        int w = f.Width(), h = f.Height();
        size_t andRow = TSurface::RowBytes(w, 1);
        TBytes img(40 + size_t(w) * 4 * size_t(h) + andRow * size_t(h), 0);
        put32(img.data(), 40);
        put32(img.data() + 4, uint32_t(w));
        put32(img.data() + 8, uint32_t(2 * h));
        put16(img.data() + 12, 1);
        put16(img.data() + 14, 32);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = f.Pixels->ScanLine(h - 1 - y);
            std::memcpy(img.data() + 40 + size_t(w) * 4 * size_t(y), src, size_t(w) * 4);
            uint8_t* mask = img.data() + 40 + size_t(w) * 4 * size_t(h) + andRow * size_t(y);
            // Pixels less than half opaque are also marked in the mask, for readers that ignore
            // alpha.
            for (int x = 0; x < w; ++x)
                if (src[4 * x + 3] < 128)
                    mask[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        uint8_t* e = out.data() + 6 + 16 * i;
        // 256 does not fit in a byte; the format writes it as 0.
        e[0] = uint8_t(w >= 256 ? 0 : w);
        e[1] = uint8_t(h >= 256 ? 0 : h);
        put16(e + 4, 1);
        put16(e + 6, 32);
        put32(e + 8, uint32_t(img.size()));
        // The image lands at the current end of the output: with two frames the first offset is 6
        // + 32 = 38. The entry must be filled before the insert, which may move the buffer and
        // leave e dangling.
        put32(e + 12, uint32_t(out.size()));
        out.insert(out.end(), img.begin(), img.end());
    }
    return out;
}

// ---- TIcon ----

TIcon::~TIcon()
{
    if (FHandle)
        DestroyIcon(FHandle);
}

int TIcon::Width() const { return Empty() ? 0 : FData->Frames[0].Width(); }
int TIcon::Height() const { return Empty() ? 0 : FData->Frames[0].Height(); }

// Drops the old handle, so one obtained earlier from Handle() becomes invalid. Changed comes last,
// when the new data is in place.
void TIcon::SetData(std::shared_ptr<const TIconData> d)
{
    if (FHandle)
        DestroyIcon(FHandle);
    FHandle = 0;
    FData = std::move(d);
    Changed(this);
}

// Created on first use and kept until the data changes. It belongs to this object, so callers must
// not destroy it.
HICON TIcon::Handle()
{
    if (!FHandle && !Empty())
        FHandle = CreateIconFromData(FData);
    return FHandle;
}

void TIcon::SetHandle(HICON h)
{
    // Takes the frames, not the handle: h stays with the caller, and Handle() will return a
    // different one. An invalid h empties the icon.
    SetData(GetIconData(h));
}

void TIcon::Assign(TPersistent* Source)
{
    if (auto* i = dynamic_cast<TIcon*>(Source)) {
        if (i != this)
            SetData(i->FData);   // frames are immutable: sharing is a copy
        return;
    }
    if (!Source) {
        SetData(nullptr);
        return;
    }
    TGraphic::Assign(Source);
}

void TIcon::AssignTo(TPersistent* Dest)
{
    if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
        if (Empty())
            b->Assign(nullptr);
        else
            b->SetSurface(FData->Frames[0].Pixels->Clone());
        return;
    }
    TGraphic::AssignTo(Dest);
}

void TIcon::Draw(TCanvas* canvas, const TRect& r)
{
    if (!canvas || Empty())
        return;
    const TIconFrame* f = FData->Pick(r.Width(), r.Height());
    if (f)
        DrawIconFrame(canvas->Handle(), r.Left, r.Top, r.Width(), r.Height(), *f);
}

void TIcon::LoadFromStream(TStream* stream)
{
    // Reading and decoding finish before SetData, so a failure throws and leaves the current icon
    // as it was.
    TBytes data = ReadRest(stream, [] { return EInvalidGraphic::InvalidIcon(); });
    SetData(DecodeIco(data.data(), data.size()));
}

void TIcon::SaveToStream(TStream* stream)
{
    if (Empty())
        return;
    TBytes data = EncodeIco(*FData);
    stream->WriteBuffer(data.data(), int64_t(data.size()));
}
