// Control suites: a headless platform with Application and Screen per test, and an event log.
#pragma once

#include <string>

#include "Forms.h"
#include "TextEngine.h"
#include "WinTestSupport.h"

class TCtlFixture : public TWinFixture {
protected:
    void SetUp() override
    {
        TWinFixture::SetUp();
        InitApplication();
    }
    void TearDown() override
    {
        DoneApplication();
        TWinFixture::TearDown();
    }
};

// Collects "Event:Name" entries joined by "|".
struct TEventLog : TObject {
    std::string Text;
    void Add(const std::string& s) { Text += (Text.empty() ? "" : "|") + s; }
    void Clear() { Text.clear(); }
};

// A form that is freed with the test.
template <class T = TForm>
struct TFormHolder {
    T* Form;
    TFormHolder() : Form(new T(Application)) { Form->DoCreate(); }
    ~TFormHolder()
    {
        if (Application && Form && Form->Owner() == Application)
            Form->Free();
    }
    T* operator->() const { return Form; }
};

// A shown borderless form at (0, 0), 400 x 300, for the standard controls: every font is the test font
// with 13-pixel cells (ascent 11, narrow advance 7, wide 13), so layouts are exact.
class TStdFixture : public TCtlFixture {
protected:
    void SetUp() override
    {
        TCtlFixture::SetUp();
        SetFontSubstitute("*", "PlatformTest");
        Form = new TForm(Application);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 400, 300);
        Form->Font()->SetHeight(-13);
        Form->Show();
        Pump();
    }
    void TearDown() override
    {
        SetFontSubstitute("*", "");
        TCtlFixture::TearDown();
    }
    template <class T>
    T* Make(TWinControl* parent, TRect r)
    {
        T* c = new T(Form);
        c->SetParent(parent);
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        return c;
    }
    // The form's pixel (client = screen coordinates) as shown, 0xRRGGBB.
    uint32_t Pixel(int x, int y)
    {
        TSurfacePtr s = CaptureWindowSurface(Form->Handle());
        const uint8_t* p = s->ScanLine(y) + x * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    // The form's pixel at a control's client point as shown (the messages pumped first), 0xRRGGBB.
    uint32_t At(TControl* c, int x, int y)
    {
        Pump();
        const TPoint p = c->ClientToScreen(TPoint{x, y});
        return Pixel(p.X, p.Y);
    }
    static uint32_t Rgb(TColor c)
    {
        COLORREF v = ColorToRGB(c);
        return uint32_t(GetRValue(v)) << 16 | uint32_t(GetGValue(v)) << 8 | GetBValue(v);
    }
    // Replaces the control's WindowProc with fn, which gets the replaced one to pass messages on (what a
    // derived control's message handler does); kept for the test's length.
    void Subclass(TControl* c, std::function<void(TMessage&, const TWndMethod&)> fn)
    {
        auto old = std::make_shared<TWndMethod>(c->WindowProc());
        c->SetWindowProc(TWndMethod::FromCallable([old, fn](TMessage& m) { fn(m, *old); }));
    }
    TForm* Form = nullptr;
};
