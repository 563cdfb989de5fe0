// Shared by the skinned-control suites: a shown test form on the headless backend and probe skins made in
// code, whose parts, states and marks each have a colour of their own.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "Clock.h"
#include "CtlTestSupport.h"
#include "MessageLoop.h"
#include "Streams.h"
#include "DefaultSkinSupport.h"
#include "bsDefaultSkin.h"
#include "bsSkinCtrls.h"

// A skin of one picture, a 24-bit sheet of 512 x 256 that starts grey (0x404040); Place hands out its
// rectangles, each filled with one colour, left to right in rows.
class TProbeSkin {
public:
    explicit TProbeSkin(TComponent* Owner) : SD(new TbsSkinData(Owner)), Sheet(new TBitmap)
    {
        Sheet->SetPixelFormat(pf24bit);
        Sheet->SetSize(512, 256);
        Fill(Rect(0, 0, 512, 256), 0x404040);
        SD->FActivePictures->Add(Sheet);
        SD->SkinColors()->SetColorsToDefault();
    }
    // A w x h rectangle of the sheet filled with rgb (0xRRGGBB).
    TRect Place(int w, int h, uint32_t rgb)
    {
        if (FX + w > Sheet->Width()) {
            FX = 0;
            FY += FRowH;
            FRowH = 0;
        }
        TRect r = Rect(FX, FY, FX + w, FY + h);
        FX += w;
        FRowH = std::max(FRowH, h);
        Fill(r, rgb);
        return r;
    }
    void Fill(const TRect& r, uint32_t rgb)
    {
        Sheet->Canvas()->Brush()->SetStyle(bsSolid);
        Sheet->Canvas()->Brush()->SetColor(Color(rgb));
        Sheet->Canvas()->FillRect(r);
    }
    // A new entry of kind E in picture 0; the skin is loaded from then on.
    template <class E>
    E* Add(const std::string& Name)
    {
        auto* e = new E(Name);
        e->PictureIndex = 0;
        SD->CtrlList->Add(e);
        SD->Empty = false;
        return e;
    }
    // A second picture (a mask, say) of w x h filled with rgb; returns its index.
    int AddPicture(int w, int h, uint32_t rgb)
    {
        auto* b = new TBitmap;
        b->SetPixelFormat(pf24bit);
        b->SetSize(w, h);
        b->Canvas()->Brush()->SetColor(Color(rgb));
        b->Canvas()->FillRect(Rect(0, 0, w, h));
        return SD->FActivePictures->Add(b);
    }
    static TColor Color(uint32_t rgb) { return TColor(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)); }
    // The nine parts of an entry's face of W x H: corners of B pixels, the client between them.
    static void NineParts(TbsDataSkinCustomControl* E, int W, int H, int B)
    {
        E->LTPoint = TPoint{B, B};
        E->RTPoint = TPoint{W - B, B};
        E->LBPoint = TPoint{B, H - B};
        E->RBPoint = TPoint{W - B, H - B};
        E->ClRect = Rect(B, B, W - B, H - B);
    }

    TbsSkinData* SD;
    TBitmap* Sheet;

private:
    int FX = 0, FY = 0, FRowH = 0;
};

// The default skin, loaded into a skin data owned by Owner.
inline TbsSkinData* LoadDefaultSkin(TComponent* Owner)
{
    auto* stored = new TbsCompressedStoredSkin(Owner);
    auto* sd = new TbsSkinData(Owner);
    LoadStoredDefaultSkin(stored, sd);
    return sd;
}

// The test form of the standard-control suites (400 x 300 at the origin, test font, shown), with the virtual
// clock, and helpers for the skinned controls.
class TSkinCtlFixture : public TStdFixture {
protected:
    static uint32_t RgbOf(TColor c) { return Rgb(c); }
    // Screen point of a control's client point, for the synthetic input.
    static TPoint Screen(TControl* c, int x, int y) { return c->ClientToScreen(TPoint{x, y}); }
    void Click(TControl* c, int x, int y)
    {
        H().Click(Screen(c, x, y));
        Pump();
    }
    void MoveTo(TControl* c, int x, int y)
    {
        H().MouseMove(Screen(c, x, y));
        Pump();
    }
    static void Advance(uint32_t ms) { AdvanceTime(ms); }
};

// The fixture with a probe skin on the form (Skin), made for every test.
class TProbeSkinFixture : public TSkinCtlFixture {
protected:
    void SetUp() override
    {
        TSkinCtlFixture::SetUp();
        Skin = new TProbeSkin(Form);
    }
    void TearDown() override
    {
        delete Skin;
        TSkinCtlFixture::TearDown();
    }
    TProbeSkin* Skin = nullptr;
};
