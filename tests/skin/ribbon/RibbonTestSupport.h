// The ribbon suites: a shown borderless form on the headless backend and the virtual clock with the
// 13-pixel test font, the default skin (optionally overlaid with the ribbon's probe skin), a ribbon docked
// at its top, pixel probes and an event log.
#pragma once

#include <string>

#include "../DefaultSkinSupport.h"
#include "CtlTestSupport.h"
#include "ImgList.h"
#include "MessageLoop.h"
#include "RibbonProbeSkin.h"
#include "Streams.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"
#include "bsribbon.h"

class TRibbonFixture : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        Form->SetBounds(0, 0, 827, 480);
        SD = new TbsSkinData(nullptr);
        Stored = new TbsCompressedStoredSkin(nullptr);
        LoadStoredDefaultSkin(Stored, SD);
        R = new TbsRibbon(Form);
        R->SetParent(Form);
        R->SetSkinData(SD);
        Pump();
    }
    void TearDown() override
    {
        if (Form)
            Form->Free();
        Form = nullptr;
        Pump();
        SD->Free();
        Stored->Free();
        if (Images)
            Images->Free();
        TStdFixture::TearDown();
    }
    void Probe(const std::string& Variant = std::string())
    {
        ASSERT_TRUE(ribbonprobe::ApplyRibbonProbe(SD, Variant));
        Pump();
    }
    // Tabs whose pages are captioned as given.
    void AddTabs(std::initializer_list<const char*> Captions)
    {
        for (const char* c : Captions)
            R->Tabs()->Add()->Page()->SetCaption(c);
        Pump();
    }
    // An image list of n 16 x 16 images for the button items.
    TCustomImageList* ItemImages(int n)
    {
        if (!Images) {
            Images = new TImageList(nullptr);
            Images->SetWidth(16);
            Images->SetHeight(16);
            for (int i = 0; i < n; ++i) {
                TBitmap b;
                b.SetSize(16, 16);
                b.Canvas()->Brush()->SetColor(TColor(RGB(0, 0, 40 * i + 40)));
                b.Canvas()->FillRect(Rect(0, 0, 16, 16));
                Images->Add(&b, nullptr);
            }
        }
        return Images;
    }
    TPoint Scr(TControl* C, int X, int Y) { return C->ClientToScreen(TPoint{X, Y}); }
    TPoint Mid(TControl* C, const TRect& R) { return Scr(C, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
    void Click(TControl* C, const TRect& R)
    {
        H().Click(Mid(C, R));
        Pump();
    }
    void Move(TControl* C, const TRect& R)
    {
        H().MouseMove(Mid(C, R));
        Pump();
    }
    static void Advance(uint32_t ms) { AdvanceTime(ms); }
    // Logs "Name:Event" with the sender's name.
    TNotifyEvent Logger(const std::string& Name)
    {
        return TNotifyEvent::FromCallable([this, Name](TObject* Sender) {
            auto* c = dynamic_cast<TComponent*>(Sender);
            Log.Add(Name + ":" + (c ? c->ClassName() : std::string("?")));
        });
    }

    TbsSkinData* SD = nullptr;
    TbsCompressedStoredSkin* Stored = nullptr;
    TbsRibbon* R = nullptr;
    TImageList* Images = nullptr;
    TEventLog Log;
};
