// Icons: frames of 32-bit B, G, R, A pixels (straight alpha; masked icons hold alpha 0/255 with HasAlpha
// false), HICON handles, the five built-in icons, and TIcon.
#pragma once

#include <memory>
#include <vector>

#include "Codecs.h"
#include "Graphics.h"

struct TIconFrame {
    TSurfacePtr Pixels;   // 32 bpp, top-down, straight alpha
    bool HasAlpha = false;
    int Width() const { return Pixels ? Pixels->Width() : 0; }
    int Height() const { return Pixels ? Pixels->Height() : 0; }
};

struct TIconData {
    std::vector<TIconFrame> Frames;
    // The frame of size cx x cy, or the nearest larger (else the largest) one.
    const TIconFrame* Pick(int cx, int cy) const;
};

HICON LoadIcon(HANDLE instance, int id);
HICON CopyImage(HICON icon, UINT type, int cx, int cy, UINT flags);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
BOOL DestroyIcon(HICON icon);
HICON CreateIconFromData(std::shared_ptr<const TIconData> data);
std::shared_ptr<const TIconData> GetIconData(HICON icon);

// Draws one frame with per-pixel alpha through the stretch mapping: a frame with alpha composes it
// (src + dst * (255 - a) / 255, alpha too), a masked one copies its visible pixels with alpha 0.
void DrawIconFrame(HDC dc, int x, int y, int cx, int cy, const TIconFrame& frame);

class TIcon : public TGraphic {
    DECLARE_CLASS(TIcon, TGraphic)
public:
    ~TIcon() override;
    void Assign(TPersistent* Source) override;
    int Width() const override;
    int Height() const override;
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool Empty() const override { return !FData || FData->Frames.empty(); }
    HICON Handle();
    // Takes a copy of the icon's frames (the caller keeps its handle).
    void SetHandle(HICON h);
    void Draw(TCanvas* canvas, const TRect& r) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TIcon>(); }
    std::shared_ptr<const TIconData> Data() const { return FData; }
    void SetData(std::shared_ptr<const TIconData> d);

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    std::shared_ptr<const TIconData> FData;
    HICON FHandle = 0;
};

// .ico bytes: 32-bit BMP or PNG frames.
std::shared_ptr<TIconData> DecodeIco(const uint8_t* data, size_t size);
TBytes EncodeIco(const TIconData& icon);
