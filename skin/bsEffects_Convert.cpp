// TbsBitmap conversions from and to the picture classes, the raw stream form and PCX loading.
#include <algorithm>
#include <cstring>

#include "Clipbrd.h"
#include "Exceptions.h"
#include "SysUtils.h"
#include "bsEffects.h"

namespace {

// A GUI bitmap copied opaque: its canvas blitted into the DC, then every alpha byte 255.
void AssignOpaque(TbsBitmap& Self, TBitmap* Bmp)
{
    Self.SetSize(Bmp->Width(), Bmp->Height());
    if (Self.Empty())
        return;
    BitBlt(Self.DC(), 0, 0, Self.Width(), Self.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    Self.SetAlpha(255);
}

void AssignGraphic(TbsBitmap& Self, TGraphic* Graphic)
{
    Self.SetSize(Graphic ? Graphic->Width() : 0, Graphic ? Graphic->Height() : 0);
    if (Self.Empty())
        return;
    Self.DrawGraphic(Graphic, TRect{0, 0, Self.Width(), Self.Height()});
    Self.SetAlpha(255);
}

int64_t BytesLeft(TStream* Stream) { return Stream->Size() - Stream->Position(); }

} // namespace

void TbsBitmap::Assign(TPersistent* Source)
{
    if (auto* b = dynamic_cast<TbsBitmap*>(Source)) {
        SetSize(b->Width(), b->Height());
        if (Empty())
            return;
        if (!b->Empty() && b->Width() == FWidth && b->Height() == FHeight)
            bsKernels.CopyRow(b->Bits(), FBits, FWidth * FHeight);
        FName = b->Name();
        FTransparent = b->Transparent();
        FAlphaBlend = b->AlphaBlend();
        return;
    }
    if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
        if (bmp->PixelFormat() == pf32bit && bmp->HandleType() == bmDIB) {
            // A 32-bit bitmap keeps its fourth byte as alpha.
            SetSize(bmp->Width(), bmp->Height());
            if (Empty() || bmp->Empty())
                return;
            for (int y = 0; y < FHeight; ++y)
                bsKernels.CopyRow(reinterpret_cast<const TbsColor*>(bmp->ScanLine(y)), GetRowPtr(y), FWidth);
            CheckingAlphaBlend();
            return;
        }
        AssignOpaque(*this, bmp);
        return;
    }
    if (auto* pic = dynamic_cast<TPicture*>(Source)) {
        if (auto* g = dynamic_cast<TBitmap*>(pic->Graphic()))
            AssignOpaque(*this, g);
        else
            AssignGraphic(*this, pic->Graphic());
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        AssignGraphic(*this, g);
        return;
    }
    TPersistent::Assign(Source);
}

void TbsBitmap::AssignTo(TPersistent* Dest)
{
    TBitmap* bmp = dynamic_cast<TBitmap*>(Dest);
    if (auto* pic = dynamic_cast<TPicture*>(Dest))
        bmp = pic->Bitmap();
    auto* clipboard = dynamic_cast<TClipboard*>(Dest);
    TBitmap temp;
    if (clipboard)
        bmp = &temp;
    if (!bmp) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // Drawn over what the GUI bitmap holds, so alpha and transparent bitmaps are composed onto it.
    bmp->SetPixelFormat(pf32bit);
    bmp->SetSize(FWidth, FHeight);
    Draw(bmp->Canvas(), 0, 0);
    if (clipboard)
        clipboard->Assign(&temp);
}

void TbsBitmap::DrawGraphic(TGraphic* Graphic, const TRect& DstRect)
{
    if (Empty())
        return;
    TBitmap temp;
    temp.SetPixelFormat(pf32bit);
    temp.SetSize(FWidth, FHeight);
    TCanvas* c = temp.Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(TColor(RGB(255, 0, 255)));
    c->FillRect(TRect{-1, -1, FWidth + 1, FHeight + 1});
    if (Graphic)
        c->StretchDraw(DstRect, Graphic);
    for (int y = 0; y < FHeight; ++y) {
        const auto* src = reinterpret_cast<const TbsColor*>(temp.ScanLine(y));
        TbsColor* dst = GetRowPtr(y);
        for (int x = 0; x < FWidth; ++x)
            if ((src[x] & 0xFFFFFF) != 0xFF00FF)
                dst[x] = src[x];
    }
}

// ---- the raw stream form ----

void WriteStreamName(TStream* Stream, const std::string& Name)
{
    Stream->WriteInt32(Utf8Length(Name));
    Stream->WriteBuffer(Name.data(), int64_t(Name.size()));
}

std::string ReadStreamName(TStream* Stream)
{
    const int32_t count = Stream->ReadInt32();
    // Every code point takes at least one byte.
    if (count < 0 || count > BytesLeft(Stream))
        throw EReadError();
    std::string name;
    name.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        // One code point as the string helpers count it: up to four bytes are looked at, the rest given back.
        char buf[4];
        const int64_t got = Stream->Read(buf, std::min<int64_t>(4, BytesLeft(Stream)));
        if (got <= 0)
            throw EReadError();
        const size_t used = Utf8NextPos(std::string_view(buf, size_t(got)), 0);
        name.append(buf, used);
        Stream->Seek(int64_t(used) - got, soCurrent);
    }
    return name;
}

void TbsBitmap::SaveToStream(TStream* Stream)
{
    WriteStreamName(Stream, FName);
    const int w = Empty() ? 0 : FWidth, h = Empty() ? 0 : FHeight;
    Stream->WriteInt32(w);
    Stream->WriteInt32(h);
    if (!Empty())
        Stream->WriteBuffer(FBits, int64_t(w) * h * 4);
}

void TbsBitmap::LoadFromStream(TStream* Stream)
{
    std::string name = ReadStreamName(Stream);
    const int64_t w = Stream->ReadInt32();
    int64_t h = Stream->ReadInt32();
    // A negative height stores the rows bottom to top.
    const bool flip = h < 0;
    h = h < 0 ? -h : h;
    // A size no bitmap can have (none, or beyond the surface limits) loads nothing: the bitmap stays as it
    // was and the pixel bytes stay in the stream.
    if (w < 1 || h < 1 || w > MaxSurfaceSide || h > MaxSurfaceSide || uint64_t(w * h * 4) > MaxSurfaceBytes)
        return;
    // Pixels the stream does not hold are its read error, raised before anything changes.
    if (w * h * 4 > BytesLeft(Stream))
        throw EReadError();
    SetSize(int(w), int(h));
    if (Empty() || FWidth != w || FHeight != h)
        return;
    FName = std::move(name);
    Stream->ReadBuffer(FBits, w * h * 4);
    if (flip)
        FlipVert();
}

void TbsBitmap::LoadFromResource(const std::string& ResFileName, const std::string& ResName)
{
    // Only the program carries resources (those the project registered); a name that is no bitmap there
    // changes nothing.
    TResourceBytes res;
    if (!FindModuleResource(ResFileName, ResName, res) || !IsBitmapResource(res))
        return;
    TBitmap bitmap;
    bitmap.LoadFromResourceName(ResName);
    Assign(&bitmap);
}

// ---- PCX ----

namespace {

int PcxWord(const uint8_t* h, int offset) { return h[offset] | (h[offset + 1] << 8); }

// The 16 colours of the class library's system palette.
constexpr uint32_t SystemPalette16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

} // namespace

void TbsBitmap::LoadFromPcxStream(TStream* Stream)
{
    uint8_t header[128];
    const int64_t start = Stream->Position();
    if (Stream->Read(header, 128) != 128 || (header[0] != 10 && header[0] != 205)) {
        Stream->SetPosition(start);
        return;
    }
    const int xmin = PcxWord(header, 4), ymin = PcxWord(header, 6), xmax = PcxWord(header, 8), ymax = PcxWord(header, 10);
    if (xmin > xmax || ymin > ymax)
        return;
    const int w = xmax - xmin + 1, h = ymax - ymin + 1;
    const int64_t lineSize = int64_t(header[65]) * PcxWord(header, 66);
    if (w > MaxSurfaceSide || h > MaxSurfaceSide || lineSize < w)
        return;

    std::vector<RGBQUAD> palette(256);
    if (header[1] == 3) {
        for (int i = 0; i < 16; ++i)
            palette[size_t(i)] = RGBToQuad(SystemPalette16[i]);
    } else {
        const int64_t pos = Stream->Position(), size = Stream->Size();
        if (size - start - 128 < 769)
            return;
        uint8_t tail[769];
        Stream->SetPosition(size - 769);
        const bool ok = Stream->Read(tail, 769) == 769;
        Stream->SetPosition(pos);
        if (!ok)
            return;
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = RGBQUAD{tail[1 + i * 3 + 2], tail[1 + i * 3 + 1], tail[1 + i * 3], 0};
    }

    const int64_t restSize = Stream->Size() - Stream->Position();
    const int64_t need = int64_t(h) * lineSize;
    const bool rle = header[2] == 1;
    // A run expands two bytes into at most 63: a claim beyond that cannot be in the stream.
    if (restSize <= 0 || need > (rle ? restSize * 32 : restSize))
        return;
    std::vector<uint8_t> rest(static_cast<size_t>(restSize));
    if (Stream->Read(rest.data(), restSize) != restSize)
        return;
    std::vector<uint8_t> data;
    if (rle) {
        data.reserve(size_t(need));
        size_t i = 0;
        while (int64_t(data.size()) < need) {
            if (i >= rest.size())
                return; // truncated runs: the bitmap stays as it was
            const uint8_t b = rest[i++];
            if (b < 192) {
                data.push_back(b);
                continue;
            }
            if (i >= rest.size())
                return;
            const uint8_t v = rest[i++];
            const int64_t n = std::min<int64_t>(b & 0x3F, need - int64_t(data.size()));
            data.insert(data.end(), size_t(n), v);
        }
    } else {
        data.assign(rest.begin(), rest.begin() + need);
    }

    TBitmap bmp;
    bmp.SetPixelFormat(pf8bit);
    bmp.SetSize(w, h);
    bmp.Surface()->Palette() = palette;
    for (int y = 0; y < h; ++y)
        std::memcpy(bmp.ScanLine(y), data.data() + int64_t(y) * lineSize, size_t(w));
    Assign(&bmp);
}
