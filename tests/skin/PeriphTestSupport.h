// Shared by the periphery suites (hints, link label, tray icon, ...): the headless platform with the
// application, a main form made through the application, the default skin, and pixel probes of windows.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "Clock.h"
#include "CtlTestSupport.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "Streams.h"
#include "DefaultSkinSupport.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"
#include "bsUtils.h"

// The default skin loaded into SD (its forms hear the change); the stored copy belongs to SD's owner.
inline void LoadDefaultSkinInto(TbsSkinData* SD)
{
    LoadStoredDefaultSkin(new TbsCompressedStoredSkin(SD->Owner() ? SD->Owner() : SD), SD);
}

// The default skin, loaded into a skin data owned by Owner.
inline TbsSkinData* LoadDefaultSkinData(TComponent* Owner)
{
    auto* sd = new TbsSkinData(Owner);
    LoadDefaultSkinInto(sd);
    return sd;
}

// A bitmap of w x h filled with rgb (0xRRGGBB), 24 bits.
inline TBitmap* FilledBitmap(int w, int h, uint32_t rgb)
{
    auto* b = new TBitmap;
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    b->Canvas()->Brush()->SetColor(TColor(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
    b->Canvas()->FillRect(TRect{0, 0, w, h});
    return b;
}

// Records the layered-window calls of the drawing core's binding table and answers "available".
struct TLayeredRecorder {
    struct TCall {
        HWND Wnd;
        BYTE Alpha;
        DWORD Flags;
    };
    static std::vector<TCall>& Alphas()
    {
        static std::vector<TCall> calls;
        return calls;
    }
    static std::vector<HWND>& Updates()
    {
        static std::vector<HWND> calls;
        return calls;
    }
    // UpdateLayeredWindow's window and constant alpha.
    static std::vector<TCall>& Pushes()
    {
        static std::vector<TCall> calls;
        return calls;
    }
    TLayeredRecorder()
    {
        Alphas().clear();
        Updates().clear();
        Pushes().clear();
        bsBindings.LayeredWindowsAvailable = [] { return true; };
        bsBindings.SetLayeredWindowAttributes = [](HWND w, COLORREF, BYTE a, DWORD f) -> BOOL {
            Alphas().push_back(TCall{w, a, f});
            return TRUE;
        };
        bsBindings.UpdateLayeredWindow = [](HWND w, HDC, const TPoint*, const TSize*, HDC, const TPoint*, COLORREF,
                                            const BLENDFUNCTION* b, DWORD f) -> BOOL {
            Updates().push_back(w);
            Pushes().push_back(TCall{w, b ? b->SourceConstantAlpha : BYTE(255), f});
            return TRUE;
        };
    }
    ~TLayeredRecorder() { BindPlatformServices(); }
};

// The headless application with a main form (400 x 300 at (100, 100), test font, shown) made by the
// application, so components on it count as the main form's.
class TPeriphFixture : public TCtlFixture {
protected:
    void SetUp() override
    {
        TCtlFixture::SetUp();
        SetFontSubstitute("*", "PlatformTest");
        BindPlatformServices();
        Application->CreateForm(Main);
        Main->SetBorderStyle(bsNone);
        Main->SetBounds(100, 100, 400, 300);
        Main->Font()->SetHeight(-13);
        Main->Show();
        Pump();
    }
    void TearDown() override
    {
        SetFontSubstitute("*", "");
        TCtlFixture::TearDown();
    }
    // The pixel of a top-level window at its own (x, y), 0xRRGGBB.
    static uint32_t WindowPixel(HWND h, int x, int y)
    {
        TSurfacePtr s = CaptureWindowSurface(h);
        if (!s || x < 0 || y < 0 || x >= s->Width() || y >= s->Height())
            return 0xFFFFFFFF;
        const uint8_t* p = s->ScanLine(y) + x * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    static uint32_t Rgb(TColor c)
    {
        COLORREF v = ColorToRGB(c);
        return uint32_t(GetRValue(v)) << 16 | uint32_t(GetGValue(v)) << 8 | GetBValue(v);
    }
    static TRect WindowBounds(HWND h)
    {
        TRect r;
        GetWindowRect(h, &r);
        return r;
    }
    void MoveMouse(TPoint p)
    {
        H().MouseMove(p);
        Pump();
    }
    static void Advance(uint32_t ms) { AdvanceTime(ms); }

    TForm* Main = nullptr;
};
