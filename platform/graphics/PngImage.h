// TPngImage: a PNG picture keeping its header, palette and transparency as the file said.
#pragma once

#include "Codecs.h"
#include "Graphics.h"

enum TPngTransparencyMode { ptmNone, ptmBit, ptmPartial };

class TPngImage : public TGraphic {
    DECLARE_CLASS(TPngImage, TGraphic)
public:
    TPngImage();
    void Assign(TPersistent* Source) override;

    int Width() const override { return FData.Pixels ? FData.Width : 0; }
    int Height() const override { return FData.Pixels ? FData.Height : 0; }
    void SetWidth(int v) override { Resize(v, Height()); }
    void SetHeight(int v) override { Resize(Width(), v); }
    bool Empty() const override { return !FData.Pixels; }
    int BitDepth() const { return FData.BitDepth; }
    int ColorType() const { return FData.ColorType; }
    const std::vector<RGBQUAD>& Palette() const { return FData.Palette; }
    TPngTransparencyMode TransparencyMode() const;
    TColor TransparentColor() const;
    // 24-bit B, G, R row y.
    uint8_t* Scanline(int y);
    // Alpha row y, null without an alpha channel (colour types 4 and 6 only).
    uint8_t* AlphaScanline(int y);
    TColor Pixels(int x, int y) const;
    void SetPixels(int x, int y, TColor c);
    // Adds an opaque alpha channel with tRNS applied: type 2 -> 6, 0 -> 4, 3 -> 6.
    void CreateAlpha();
    // 32-bit pixels with straight alpha -> type 6.
    void AssignAlphaBitmap(TBitmap* bitmap);
    // The pixels of a bitmap with those of colour key transparent -> type 6: key pixels black with alpha 0,
    // every other one opaque (what AssignAlphaBitmap gives for the bitmap keyed to alpha, in one pass).
    void AssignKeyedBitmap(TBitmap* bitmap, TColor key);
    int CompressionLevel() const { return FCompressionLevel; }
    void SetCompressionLevel(int v) { FCompressionLevel = v < 0 ? 0 : v > 9 ? 9 : v; }
    void Draw(TCanvas* canvas, const TRect& r) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TPngImage>(); }

    // Per-pixel alpha as drawn (tRNS applied), null when every pixel is opaque.
    const uint8_t* DrawAlpha() const { return FData.Alpha.empty() ? nullptr : FData.Alpha.data(); }
    const TPngData& Data() const { return FData; }

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    void Resize(int w, int h);
    TPngData FData;
    int FCompressionLevel = 6;
};
