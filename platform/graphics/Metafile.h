// TMetafile: a picture of drawing records, read from a WMF file (placeable or plain) or an EMF file and
// played onto a device context scaled to the rectangle it is drawn in.
#pragma once

#include <memory>

#include "Graphics.h"

namespace metafile {
struct TMetaPicture;
}

class TMetafile : public TGraphic {
    DECLARE_CLASS(TMetafile, TGraphic)
public:
    TMetafile();
    ~TMetafile() override;
    void Assign(TPersistent* Source) override;

    // The size at 96 dots per inch: of the placeable header's bounds and units, of the enhanced header's
    // frame, or of a plain file's window extent (one unit a pixel).
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // The size the picture is drawn at by Draw(x, y); the records are not changed.
    void SetWidth(int v) override;
    void SetHeight(int v) override;
    bool Empty() const override { return !FPicture; }
    // True for an EMF picture, false for a WMF one.
    bool Enhanced() const;
    // Plays the records scaled to r, clipped to r; the canvas's tools and state are as before.
    void Draw(TCanvas* canvas, const TRect& r) override;
    // Reads a WMF or EMF file by its content; raises EInvalidGraphic "Metafile is not valid" for anything
    // damaged, after a line on standard error saying what.
    void LoadFromStream(TStream* stream) override;
    // The bytes as read.
    void SaveToStream(TStream* stream) override;
    void Clear();
    std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TMetafile>(); }

protected:
    // Into a TBitmap: the picture drawn at its size on white.
    void AssignTo(TPersistent* Dest) override;

private:
    std::shared_ptr<const metafile::TMetaPicture> FPicture;
    int FWidth = 0, FHeight = 0;
};

// Plays a read picture onto dc, scaled to r (logical coordinates of dc) and clipped to it; the DC's state
// is restored afterwards.
void PlayMetafile(HDC dc, const metafile::TMetaPicture& picture, const TRect& r);
