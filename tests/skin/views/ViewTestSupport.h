// The view suites: a shown 800 x 600 borderless form on the headless backend with the 13-pixel test font,
// a skin data loaded with the default skin (optionally overlaid with the views' probe skin), pixel probes
// and an event log.
#pragma once

#include <span>
#include <string>

#include "../DefaultSkinSupport.h"
#include "CtlTestSupport.h"
#include "Streams.h"
#include "ViewProbeSkin.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"

class TViewFixture : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        Form->SetBounds(0, 0, 800, 600);
        Pump();
        SD = new TbsSkinData(nullptr);
        Stored = new TbsCompressedStoredSkin(nullptr);
        LoadStoredDefaultSkin(Stored, SD);
    }
    void TearDown() override
    {
        Form->Free();
        Form = nullptr;
        Pump();
        SD->Free();
        Stored->Free();
        TStdFixture::TearDown();
    }
    void Probe() { viewprobe::ApplyViewProbe(SD); }
    // Screen points of a control's client point.
    TPoint Scr(TControl* C, int X, int Y) { return C->ClientToScreen(TPoint{X, Y}); }
    void Click(TControl* C, int X, int Y)
    {
        H().Click(Scr(C, X, Y));
        Pump();
    }

    TbsSkinData* SD = nullptr;
    TbsCompressedStoredSkin* Stored = nullptr;
    TEventLog Log;
};
