// Shared by the layered-border suites (SkinLayerBorder, SkinFormAlpha, SkinQuickButtons): the frame
// fixture with layered windows reported available (the drawing core's bindings record the calls), and a
// layer frame made in code and put into a skin data.
#pragma once

#include <optional>

#include "FrameTestSupport.h"
#include "PeriphTestSupport.h"

// The test layer frame: a 60 x 60 picture around a 20 x 20 client part at (20, 20), a sizing rectangle 10
// pixels outside it, corner zones of 6 and a caption strip above the client part. Pixel (x, y) is
// RGB(4x, 4y, 0x80) with alpha Alpha; the inactive picture (when asked for) is RGB(4x, 4y, 0x20).
struct TLayerSpec {
    int Alpha = 255;
    bool InActivePicture = false;
    bool FullBorder = false;
    bool HitTestEnable = true;
    bool FullStretch = false;
    TRect BorderRect{10, 10, 50, 50};
    TPoint LTPoint{20, 20}, RTPoint{40, 20}, LBPoint{20, 40}, RBPoint{40, 40};
    TRect ClRect{20, 20, 40, 40};
    int AlphaBlendValue = 200, InActiveAlphaBlendValue = 100;
};

inline TbsBitmap* LayerPicture(int Blue, int Alpha)
{
    auto* b = new TbsBitmap;
    b->SetSize(60, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            *b->GetPixelPtr(x, y) = bsColor(4 * x, 4 * y, Blue, Alpha);
    b->CheckingAlphaBlend();
    return b;
}

inline void InstallLayerFrame(TbsSkinData* Sd, const TLayerSpec& S = TLayerSpec())
{
    TbsDataSkinLayerFrame* l = Sd->LayerFrame;
    l->PictureIndex = 0;
    delete l->FSourceBitmap;
    delete l->FSourceInActiveBitMap;
    l->FSourceBitmap = LayerPicture(0x80, S.Alpha);
    l->FSourceInActiveBitMap = S.InActivePicture ? LayerPicture(0x20, S.Alpha) : nullptr;
    l->LTPoint = S.LTPoint;
    l->RTPoint = S.RTPoint;
    l->LBPoint = S.LBPoint;
    l->RBPoint = S.RBPoint;
    l->ClRect = S.ClRect;
    l->BorderRect = S.BorderRect;
    l->HitTestEnable = S.HitTestEnable;
    l->HitTestSize = 6;
    l->HitTestLTPoint = TPoint{16, 16};
    l->HitTestRTPoint = TPoint{44, 16};
    l->HitTestLBPoint = TPoint{16, 44};
    l->HitTestRBPoint = TPoint{44, 44};
    l->CaptionRect = TRect{20, 12, 40, 20};
    l->FullBorder = S.FullBorder;
    l->FullStretch = S.FullStretch;
    l->AlphaBlendValue = S.AlphaBlendValue;
    l->InActiveAlphaBlendValue = S.InActiveAlphaBlendValue;
    l->RollUpFormHeight = 30;
}

class TLayerFixture : public TFrameFixture {
protected:
    void SetUp() override
    {
        TFrameFixture::SetUp();
        Recorder.emplace();
    }
    void TearDown() override
    {
        TFrameFixture::TearDown();
        Recorder.reset();
    }
    // A shown form (100, 80, 300 x 200) wearing the probe skin with the layer frame S.
    TFrameForm MakeLayered(const TLayerSpec& S = TLayerSpec(), TFormBorderStyle Border = bsSizeable)
    {
        TbsSkinData* sd = ProbeSkin();
        InstallLayerFrame(sd, S);
        TFrameForm f = Make(sd, 300, 200, Border);
        // The form and its border fade in on the frame's timer.
        AdvanceTime(100);
        Pump();
        return f;
    }
    static TRect Bounds(TForm* W)
    {
        TRect r;
        GetWindowRect(W->Handle(), &r);
        return r;
    }
    static bool Shown(TForm* W) { return W && W->HandleAllocated() && IsWindowVisible(W->Handle()); }

    std::optional<TLayeredRecorder> Recorder;
};
