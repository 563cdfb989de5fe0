// TJPEGImage and TGIFImage.
#pragma once

#include "Graphics.h"

// What the JPEG and the GIF image share: the picture kept decoded in a bitmap, which gives the size and
// the emptiness and which AssignTo copies into a TBitmap. Not a class of its own to the class information:
// the two images name TGraphic as their parent.
class TDecodedGraphic : public TGraphic {
public:
    int Width() const override { return FBitmap.Width(); }
    int Height() const override { return FBitmap.Height(); }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool Empty() const override { return FBitmap.Empty(); }

protected:
    void AssignTo(TPersistent* Dest) override;

    TBitmap FBitmap;
};

class TJPEGImage : public TDecodedGraphic {
    DECLARE_CLASS(TJPEGImage, TGraphic)
public:
    void Assign(TPersistent* Source) override;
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

private:
    int FQuality = 90;
    bool FGrayscale = false;
    bool FProgressive = false;
};

class TGIFImage : public TDecodedGraphic {
    DECLARE_CLASS(TGIFImage, TGraphic)
public:
    void Assign(TPersistent* Source) override;
    int TransparentIndex() const { return FTransparentIndex; }
    void Draw(TCanvas* canvas, const TRect& r) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TGIFImage>(); }
    // The frame as an 8-bit picture with its colour table.
    TBitmap* Bitmap() { return &FBitmap; }

private:
    int FTransparentIndex = -1;
};
