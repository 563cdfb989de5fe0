// TJPEGImage and TGIFImage.
#pragma once

#include "Graphics.h"

class TJPEGImage : public TGraphic {
    DECLARE_CLASS(TJPEGImage, TGraphic)
public:
    void Assign(TPersistent* Source) override;
    int Width() const override { return FBitmap.Width(); }
    int Height() const override { return FBitmap.Height(); }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool Empty() const override { return FBitmap.Empty(); }
    int CompressionQuality() const { return FQuality; }
    void SetCompressionQuality(int v) { FQuality = v < 1 ? 1 : v > 100 ? 100 : v; }
    bool Grayscale() const { return FGrayscale; }
    void SetGrayscale(bool v) { FGrayscale = v; }
    bool ProgressiveEncoding() const { return FProgressive; }
    void SetProgressiveEncoding(bool v) { FProgressive = v; }
    void Draw(TCanvas* canvas, const TRect& r) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TJPEGImage>(); }
    // The decoded picture (24 bpp).
    TBitmap* Bitmap() { return &FBitmap; }

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    TBitmap FBitmap;
    int FQuality = 90;
    bool FGrayscale = false;
    bool FProgressive = false;
};

class TGIFImage : public TGraphic {
    DECLARE_CLASS(TGIFImage, TGraphic)
public:
    void Assign(TPersistent* Source) override;
    int Width() const override { return FBitmap.Width(); }
    int Height() const override { return FBitmap.Height(); }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool Empty() const override { return FBitmap.Empty(); }
    int TransparentIndex() const { return FTransparentIndex; }
    void Draw(TCanvas* canvas, const TRect& r) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TGIFImage>(); }
    // The frame as an 8-bit picture with its colour table.
    TBitmap* Bitmap() { return &FBitmap; }

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    TBitmap FBitmap;
    int FTransparentIndex = -1;
};
