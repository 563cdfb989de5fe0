/*
 * Holds a PNG picture in FData, as 24-bit colour rows with a separate alpha plane, and moves it
 * between streams, bitmaps and the screen. Null Pixels stands for the empty picture, so the
 * methods test it before touching rows. Loading and the bitmap sources build a complete TPngData
 * and then replace FData, so a failure on the way leaves the old picture; Changed follows the
 * replacement. Drawing, saving and copying to a bitmap choose their form by whether the alpha
 * plane is empty, while the transparency queries go by the header data.
 */
#include "PngImage.h"

#include <bit>
#include <cstring>

#include "Exceptions.h"
#include "GraphicsInternal.h"

TPngImage::TPngImage() = default;

// For a palette picture, one entry with an alpha between 0 and 255 is enough for partial: alphas
// 255 and 0 give ptmBit, while 255, 0 and 128 give ptmPartial. The pixels are not looked at, so an
// entry counts even if no pixel uses it.
TPngTransparencyMode TPngImage::TransparencyMode() const
{
    if (!FData.Pixels)
        return ptmNone;
    if (FData.ColorType == 4 || FData.ColorType == 6)
        return ptmPartial;
    if (FData.ColorType == 3) {
        bool any = false, partial = false;
        for (const RGBQUAD& q : FData.Palette) {
            any |= q.rgbReserved != 255;
            partial |= q.rgbReserved != 255 && q.rgbReserved != 0;
        }
        return partial ? ptmPartial : any ? ptmBit : ptmNone;
    }
    return FData.HasTransColor ? ptmBit : ptmNone;
}

// The key colour wins. A palette picture gives its first entry with alpha 0, so further such
// entries go unreported, and half-transparent ones do not count.
TColor TPngImage::TransparentColor() const
{
    if (FData.HasTransColor)
        return TColor(PixelToColorRef(FData.TransColor));
    if (FData.ColorType == 3)
        for (const RGBQUAD& q : FData.Palette)
            if (q.rgbReserved == 0)
                return TColor(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    return clNone;
}

uint8_t* TPngImage::Scanline(int y)
{
    if (!FData.Pixels || y < 0 || y >= FData.Height)
        return nullptr;
    return FData.Pixels->ScanLine(y);
}

// A palette or key-colour picture can hold an alpha plane for drawing and still get null here
// until CreateAlpha changes its type.
uint8_t* TPngImage::AlphaScanline(int y)
{
    if (!FData.Pixels || y < 0 || y >= FData.Height || FData.Alpha.empty() || (FData.ColorType != 4 && FData.ColorType != 6))
        return nullptr;
    return FData.Alpha.data() + size_t(y) * size_t(FData.Width);
}

TColor TPngImage::Pixels(int x, int y) const
{
    if (!FData.Pixels || x < 0 || y < 0 || x >= FData.Width || y >= FData.Height)
        return TColor(CLR_INVALID);
    return TColor(PixelToColorRef(FData.Pixels->GetPixelBGRA(x, y) & 0xFFFFFF));
}

void TPngImage::SetPixels(int x, int y, TColor c)
{
    uint8_t* row = Scanline(y);
    if (!row || x < 0 || x >= FData.Width)
        return;
    uint32_t p = ColorRefToPixel(ColorToRGB(c));
    row[3 * x] = uint8_t(p);
    row[3 * x + 1] = uint8_t(p >> 8);
    row[3 * x + 2] = uint8_t(p >> 16);
    Changed(this);
}

void TPngImage::CreateAlpha()
{
    if (!FData.Pixels || FData.ColorType == 4 || FData.ColorType == 6)
        return;
    // The decoder already applied tRNS to the drawn alpha; without it every pixel is opaque.
    if (FData.Alpha.empty())
        FData.Alpha.assign(size_t(FData.Width) * size_t(FData.Height), 255);
    // The rows stay 24-bit whichever type is set. Key colour and palette are dropped because they
    // would still describe the old form of transparency beside the new channel.
    FData.ColorType = FData.ColorType == 0 ? 4 : 6;
    FData.BitDepth = 8;
    FData.HasTransColor = false;
    FData.Palette.clear();
    Changed(this);
}

// Makes a new picture of type 2; the old pixels, palette and alpha are dropped, not scaled. A side
// of zero or less gives the empty picture.
void TPngImage::Resize(int w, int h)
{
    if (w <= 0 || h <= 0) {
        FData = TPngData();
        Changed(this);
        return;
    }
    TPngData d;
    d.Width = w;
    d.Height = h;
    d.ColorType = 2;
    d.Pixels = TSurface::Create(w, h, 24, true);
    if (!d.Pixels)
        throw EOutOfResources();
    FData = std::move(d);
    Changed(this);
}

// Picture data of the source's size: 24-bit rows, and an alpha channel when asked (type 6, else type 2).
// The caller writes every pixel; the rows' padding is cleared here.
static TPngData NewPngData(const TSurface& s, bool withAlpha)
{
    TPngData d;
    d.Width = s.Width();
    d.Height = s.Height();
    d.ColorType = withAlpha ? 6 : 2;
    d.Pixels = TSurface::Create(d.Width, d.Height, 24, true, false);
    if (!d.Pixels)
        throw EOutOfResources();
    if (const size_t used = 3 * size_t(d.Width); d.Pixels->Stride() > used)
        for (int y = 0; y < d.Height; ++y)
            std::memset(d.Pixels->ScanLine(y) + used, 0, d.Pixels->Stride() - used);
    if (withAlpha)
        d.Alpha.resize(size_t(d.Width) * size_t(d.Height));
    return d;
}

// Pixels of a bitmap as 24-bit rows plus its straight alpha (when asked and 32-bit).
static TPngData FromBitmap(TBitmap* b, bool withAlpha)
{
    if (!b || b->Empty())
        return TPngData();
    TSurfacePtr s = b->Surface();
    TPngData d = NewPngData(*s, withAlpha);
    const bool ownAlpha = s->BitCount() == 32;
    std::vector<uint32_t> row(size_t(d.Width));
    for (int y = 0; y < d.Height; ++y) {
        // ReadRow gives one 32-bit value per pixel, blue lowest: from a 32-bit source, 0x80112233
        // is stored as bytes 33 22 11, with alpha 80 if asked.
        s->ReadRow(y, row.data());
        uint8_t* out = d.Pixels->ScanLine(y);
        for (int x = 0; x < d.Width; ++x) {
            uint32_t v = row[size_t(x)];
            out[3 * x] = uint8_t(v);
            out[3 * x + 1] = uint8_t(v >> 8);
            out[3 * x + 2] = uint8_t(v >> 16);
        }
        if (!withAlpha)
            continue;
        uint8_t* alpha = d.Alpha.data() + size_t(y) * size_t(d.Width);
        if (!ownAlpha)
            std::memset(alpha, 255, size_t(d.Width));
        else
            for (int x = 0; x < d.Width; ++x)
                alpha[x] = uint8_t(row[size_t(x)] >> 24);
    }
    return d;
}

void TPngImage::AssignAlphaBitmap(TBitmap* bitmap)
{
    FData = FromBitmap(bitmap, true);
    Changed(this);
}

// The rows of a 24-bit source are read in place: each is copied into the picture's rows, and the pixels
// whose three bytes are the key's are cleared there and in the alpha beside them.
static TPngData FromKeyedBitmap(TBitmap* b, TColor key)
{
    if (!b || b->Empty())
        return TPngData();
    TSurfacePtr s = b->Surface();
    TPngData d = NewPngData(*s, true);
    // Cut to three bytes so that it can be compared with masked pixels; a fourth byte in the
    // source plays no part in the match.
    const uint32_t k = ColorRefToPixel(ColorToRGB(key)) & 0xFFFFFF;
    // Left empty for a 24-bit source, and that emptiness selects the in-place path below. The
    // bitmap is not empty here, so other depths give at least one element.
    std::vector<uint32_t> wide(s->BitCount() == 24 ? 0 : size_t(d.Width));
    for (int y = 0; y < d.Height; ++y) {
        uint8_t* out = d.Pixels->ScanLine(y);
        uint8_t* alpha = d.Alpha.data() + size_t(y) * size_t(d.Width);
        if (wide.empty()) {
            // The row copied whole and opaque, then its key pixels cleared. A pixel is read as the low three
            // bytes of a four-byte load; the last one, whose fourth byte may lie past the row, by its bytes.
            const uint8_t* in = static_cast<const TSurface&>(*s).ScanLine(y);
            std::memcpy(out, in, 3 * size_t(d.Width));
            std::memset(alpha, 255, size_t(d.Width));
            auto clear = [&](int x) {
                std::memset(out + 3 * size_t(x), 0, 3);
                alpha[x] = 0;
            };
            static_assert(std::endian::native == std::endian::little);
            const int last = d.Width - 1;
            // Stops one pixel short: for width 3 the loads at offsets 0 and 3 reach bytes 3 and 6
            // of the row's 0 to 8. Afterwards in stands on the last pixel, also for width 1, where
            // the loop does not run.
            for (int x = 0; x < last; ++x, in += 3) {
                uint32_t v;
                std::memcpy(&v, in, 4);
                if ((v & 0xFFFFFF) == k)
                    clear(x);
            }
            if ((uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16)) == k)
                clear(last);
            continue;
        }
        s->ReadRow(y, wide.data());
        for (int x = 0; x < d.Width; ++x, out += 3) {
            const uint32_t v = wide[size_t(x)] & 0xFFFFFF;
            const bool keyed = v == k;
            out[0] = keyed ? 0 : uint8_t(v);
            out[1] = keyed ? 0 : uint8_t(v >> 8);
            out[2] = keyed ? 0 : uint8_t(v >> 16);
            alpha[x] = keyed ? 0 : 255;
        }
    }
    return d;
}

void TPngImage::AssignKeyedBitmap(TBitmap* bitmap, TColor key)
{
    FData = FromKeyedBitmap(bitmap, key);
    Changed(this);
}

// dynamic_cast gives null for a null Source, so that case passes both type tests and is handled
// after them. Other source types are left to TGraphic.
void TPngImage::Assign(TPersistent* Source)
{
    if (auto* p = dynamic_cast<TPngImage*>(Source)) {
        if (p == this)
            return;
        FData = p->FData;
        // The pixels are copied when either picture first writes them.
        if (FData.Pixels)
            FData.Pixels = p->FData.Pixels->Share();
        FCompressionLevel = p->FCompressionLevel;
        FTransparent = p->FTransparent;
        Changed(this);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        // Alpha is dropped even for a 32-bit bitmap; AssignAlphaBitmap is the call that keeps it.
        FData = FromBitmap(b, false);
        Changed(this);
        return;
    }
    if (!Source) {
        FData = TPngData();
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

void TPngImage::AssignTo(TPersistent* Dest)
{
    if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
        // 32-bit with straight alpha when the picture has transparency, 24-bit otherwise.
        if (!FData.Pixels) {
            b->Assign(nullptr);
            return;
        }
        bool alpha = !FData.Alpha.empty();
        // The surface is filled completely before SetSurface hands it over, so a failure to create
        // it leaves the bitmap as it was.
        TSurfacePtr s = TSurface::Create(FData.Width, FData.Height, alpha ? 32 : 24, true);
        if (!s)
            throw EOutOfResources();
        for (int y = 0; y < FData.Height; ++y) {
            const uint8_t* in = FData.Pixels->ScanLine(y);
            uint8_t* out = s->ScanLine(y);
            if (!alpha) {
                std::memcpy(out, in, size_t(FData.Width) * 3);
                continue;
            }
            for (int x = 0; x < FData.Width; ++x) {
                out[4 * x] = in[3 * x];
                out[4 * x + 1] = in[3 * x + 1];
                out[4 * x + 2] = in[3 * x + 2];
                out[4 * x + 3] = FData.Alpha[size_t(y) * size_t(FData.Width) + size_t(x)];
            }
        }
        b->SetSurface(s);
        return;
    }
    TGraphic::AssignTo(Dest);
}

void TPngImage::Draw(TCanvas* canvas, const TRect& r)
{
    if (!canvas || !FData.Pixels)
        return;
    HDC dc = canvas->Handle();
    // The stored colours are not multiplied by alpha, and amStraight tells AlphaDraw so. The
    // canvas's CopyMode has no part in this path.
    if (!FData.Alpha.empty()) {
        AlphaDraw(dc, r.Left, r.Top, r.Width(), r.Height(), *FData.Pixels, FData.Alpha.data(), 0, 0, FData.Width,
                  FData.Height, TAlphaMode::amStraight);
        return;
    }
    BITMAPINFO256 bi{};
    bi.bmiHeader.biWidth = FData.Width;
    // A negative height tells GDI that the first row in memory is the top one.
    bi.bmiHeader.biHeight = -FData.Height;
    bi.bmiHeader.biBitCount = 24;
    StretchDIBits(dc, r.Left, r.Top, r.Width(), r.Height(), 0, 0, FData.Width, FData.Height, FData.Pixels->Bits(),
                  bi.Info(), DIB_RGB_COLORS, canvas->CopyMode());
}

void TPngImage::LoadFromStream(TStream* stream)
{
    TBytes data = ReadRest(stream, [] { return EInvalidGraphic::InvalidPng(); });
    FData = DecodePng(data.data(), data.size());
    Changed(this);
}

// Writes nothing for an empty picture. The file is encoded in memory first, so an encoding error
// leaves the stream untouched. EncodePng receives pixels and alpha alone, so palette, key colour
// and original depth are not written back.
void TPngImage::SaveToStream(TStream* stream)
{
    if (!FData.Pixels)
        return;
    TBytes data = EncodePng(*FData.Pixels, FData.Alpha.empty() ? nullptr : FData.Alpha.data(), FCompressionLevel);
    stream->WriteBuffer(data.data(), int64_t(data.size()));
}
