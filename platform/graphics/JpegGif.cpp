/*
 * Keeps JPEG and GIF pictures decoded in a bitmap and encodes them again only when saving. Loading
 * reads the rest of the stream, decodes it and then replaces the bitmap, so data that fails to
 * decode leaves the old picture in place. JPEG pictures are drawn directly by the bitmap. A GIF
 * keeps its palette indexes together with a transparent index, and the two must change together,
 * because the index means something only in that palette.
 */
#include "JpegGif.h"

#include "Codecs.h"
#include "Exceptions.h"
#include "GdiInternal.h"
#include "GraphicsInternal.h"

// ---- TDecodedGraphic ----

void TDecodedGraphic::AssignTo(TPersistent* Dest)
{
    if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
        b->Assign(&FBitmap);
        return;
    }
    TGraphic::AssignTo(Dest);
}

// ---- TJPEGImage ----

void TJPEGImage::Assign(TPersistent* Source)
{
    if (auto* j = dynamic_cast<TJPEGImage*>(Source)) {
        FBitmap.Assign(&j->FBitmap);
        // The encoding settings travel with a JPEG source; assigning a plain bitmap or null leaves
        // them as they were.
        FQuality = j->FQuality;
        FGrayscale = j->FGrayscale;
        FProgressive = j->FProgressive;
        Changed(this);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        FBitmap.Assign(b);
        // Keeps the rule that Bitmap() holds 24-bit pixels; an empty bitmap is left alone.
        if (!FBitmap.Empty() && FBitmap.PixelFormat() != pf24bit)
            FBitmap.SetPixelFormat(pf24bit);
        Changed(this);
        return;
    }
    if (!Source) {
        FBitmap.Assign(nullptr);
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& r) { FBitmap.Draw(canvas, r); }

void TJPEGImage::LoadFromStream(TStream* stream)
{
    TBytes data = ReadRest(stream, [] { return EInvalidGraphic::InvalidJpeg(); });
    FBitmap.SetSurface(DecodeJpeg(data.data(), data.size()));
    Changed(this);
}

void TJPEGImage::SaveToStream(TStream* stream)
{
    // An empty picture writes nothing to the stream.
    if (FBitmap.Empty())
        return;
    TBytes data = EncodeJpeg(*FBitmap.Surface(), FQuality, FGrayscale, FProgressive);
    stream->WriteBuffer(data.data(), int64_t(data.size()));
}

// ---- TGIFImage ----

void TGIFImage::Assign(TPersistent* Source)
{
    if (auto* g = dynamic_cast<TGIFImage*>(Source)) {
        FBitmap.Assign(&g->FBitmap);
        FTransparentIndex = g->FTransparentIndex;
        Changed(this);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        if (b->Empty())
            FBitmap.Assign(nullptr);
        else
            FBitmap.SetSurface(Quantize(*b->Surface()));
        // The old transparent index belonged to the previous palette, so it is reset to -1, which
        // means none.
        FTransparentIndex = -1;
        Changed(this);
        return;
    }
    if (!Source) {
        FBitmap.Assign(nullptr);
        FTransparentIndex = -1;
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

void TGIFImage::Draw(TCanvas* canvas, const TRect& r)
{
    if (!canvas || FBitmap.Empty())
        return;
    if (FTransparentIndex < 0) {
        FBitmap.Draw(canvas, r);
        return;
    }
    // The transparency index hides its pixels whatever colour it has.
    TSurfacePtr s = FBitmap.Surface();
    // Drawing goes through a temporary 32-bit copy, so the stored indexes stay as they are.
    TSurfacePtr rgba = TSurface::Create(s->Width(), s->Height(), 32, true);
    if (!rgba)
        return;
    for (int y = 0; y < s->Height(); ++y)
        for (int x = 0; x < s->Width(); ++x) {
            uint32_t i = s->GetIndex(x, y);
            // Compared by index and not by colour: if entries 3 and 7 are both white and the
            // transparent index is 7, pixels of entry 3 remain visible.
            reinterpret_cast<uint32_t*>(rgba->ScanLine(y))[x] =
                int(i) == FTransparentIndex ? 0 : (s->GetPixelBGRA(x, y) | 0xFF000000u);
        }
    // Alpha is just 0 or 255 here, so a masked copy is enough and nothing is blended.
    AlphaDraw(canvas->Handle(), r.Left, r.Top, r.Width(), r.Height(), *rgba, nullptr, 0, 0, s->Width(), s->Height(),
              TAlphaMode::amMaskedCopy);
}

void TGIFImage::LoadFromStream(TStream* stream)
{
    TBytes data = ReadRest(stream, [] { return EInvalidGraphic::InvalidGif(); });
    TGifData g = DecodeGif(data.data(), data.size());
    FBitmap.SetSurface(g.Pixels);
    // Set only after decoding has succeeded, along with the pixels it belongs to.
    FTransparentIndex = g.TransparentIndex;
    Changed(this);
}

void TGIFImage::SaveToStream(TStream* stream)
{
    if (FBitmap.Empty())
        return;
    TBytes data = EncodeGif(*FBitmap.Surface(), FTransparentIndex);
    stream->WriteBuffer(data.data(), int64_t(data.size()));
}
