// The routines that need the window system, on the headless backend: parent background painting in a
// control tree, the layered glow window and its fade on the virtual clock, alpha bitmaps and the platform
// services table.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "Clipbrd.h"
#include "Clock.h"
#include "Codecs.h"
#include "Exceptions.h"
#include "CtlTestSupport.h"
#include "ExtCtrls.h"
#include "MessageLoop.h"
#include "PngImage.h"
#include "SkinTestSupport.h"
#include "bsEffects.h"
#include "bsUtils.h"

namespace {

// ---- parent background ----

// A parent whose erase fills with its colour and whose painting writes coordinate-coded pixels into
// (10 .. 40) x (5 .. 30); it remembers whether csPaintCopy was set while it painted.
class TCodedPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    bool SawPaintCopy = false;
    int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        SawPaintCopy = (ControlState() & csPaintCopy) != 0;
        for (int y = 5; y < 30; ++y)
            for (int x = 10; x < 40; ++x)
                Canvas()->SetPixels(x, y, TColor(RGB(x, y, 7)));
    }
};

// A graphic control has no window of its own, so its pixels reach the target only if the routine
// paints it. Fill tells its pixels from the panel's coded ones, and Paints shows whether it was
// reached at all.
class TMarker : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    TColor Fill = clRed;
    bool SawPaintCopy = false;
    bool Throw = false;
    int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        SawPaintCopy = (ControlState() & csPaintCopy) != 0;
        // The throw comes after the count and the flag are recorded, but before any pixel is
        // drawn.
        if (Throw)
            throw std::runtime_error("paint failed");
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(TRect{0, 0, Width(), Height()});
    }
};

// Sets up a form, a coded panel on it and a window control at (10, 5) in the panel. Target has the
// control's size, so target pixel (x, y) stands for panel pixel (x + 10, y + 5).
class SkinParentBg : public TCtlFixture {
protected:
    void SetUp() override
    {
        TCtlFixture::SetUp();
        Form = new TForm(Application);
        Form->SetBounds(0, 0, 200, 150);
        Panel = new TCodedPanel(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(5, 5, 100, 60);
        Panel->SetColor(TColor(RGB(1, 2, 3)));
        Control = new TWinControl(Form);
        Control->SetParent(Panel);
        Control->SetBounds(10, 5, 20, 10);
        // The fill marks untouched pixels: neither the panel colour nor a coded pixel, whose blue
        // is 7, can equal ABCDEF.
        MakeBitmap(Target, 20, 10, 0xFFABCDEF);
    }
    void TearDown() override
    {
        // The form owns the panel, the control and the markers the tests add, so this one call
        // frees them all.
        Form->Free();
        TCtlFixture::TearDown();
    }
    uint32_t At(int x, int y) { return Px(Target, x, y) & 0xFFFFFF; }
    // The value TCodedPanel paints at (x, y), in the bitmap's order with red in the high byte:
    // (10, 5) gives 0x0A0507.
    static uint32_t Coded(int x, int y) { return uint32_t((x << 16) | (y << 8) | 7); }

    TForm* Form = nullptr;
    TCodedPanel* Panel = nullptr;
    TWinControl* Control = nullptr;
    TBitmap Target;
};

} // namespace

TEST_F(SkinParentBg, TheParentPaintsUnderTheControl)
{
    PaintParentBackground(Control, Target.Canvas());
    EXPECT_EQ(At(0, 0), Coded(10, 5));
    EXPECT_EQ(At(19, 9), Coded(29, 14));
    EXPECT_TRUE(Panel->SawPaintCopy);
    // The mark is there only while the parent paints.
    EXPECT_EQ(Panel->ControlState() & csPaintCopy, 0u);
    // The part form: the parent pixel under the control's point (10, 5) lands at (0, 0).
    MakeBitmap(Target, 20, 10, 0xFFABCDEF);
    PaintParentBackgroundRect(Control, TRect{10, 5, 20, 10}, Target.Canvas());
    EXPECT_EQ(At(0, 0), Coded(20, 10));
    EXPECT_EQ(At(9, 4), Coded(29, 14));
    // The rectangle is 10 x 5, so this target pixel lies just outside it and is painted all the
    // same: the rectangle moves the origin but does not clip.
    EXPECT_EQ(At(10, 5), Coded(30, 15));
    // The erase fills outside what the parent's painting covers.
    Control->SetBounds(0, 0, 20, 10);
    MakeBitmap(Target, 20, 10, 0xFFABCDEF);
    PaintParentBackground(Control, Target.Canvas());
    // With the control at the panel's corner, (0, 0) lies left of and above the coded area, so
    // only the erase colour shows.
    EXPECT_EQ(At(0, 0), 0x010203u);
    EXPECT_EQ(At(10, 5), Coded(10, 5));
}

TEST_F(SkinParentBg, OnlyVisibleGraphicControlsUnderTheControlArePainted)
{
    auto* under = new TMarker(Form);
    under->SetParent(Panel);
    under->SetBounds(25, 8, 10, 10);   // meets the control at (25..30, 8..15)
    auto* hidden = new TMarker(Form);
    hidden->SetParent(Panel);
    hidden->SetBounds(12, 6, 4, 4);
    hidden->SetVisible(false);
    hidden->Fill = clLime;
    auto* apart = new TMarker(Form);
    apart->SetParent(Panel);
    // Visible, but clear of the control's area (10..30, 5..15) in the panel, so it must not be
    // painted.
    apart->SetBounds(60, 30, 5, 5);
    PaintParentBackground(Control, Target.Canvas());
    // The marker starts at (25, 8) and the control at (10, 5), which puts its first pixel at (15,
    // 3); the pixel to its left still belongs to the panel.
    EXPECT_EQ(At(15, 3), 0xFF0000u) << "drawn at its offset from the control";
    EXPECT_EQ(At(14, 3), Coded(24, 8));
    EXPECT_EQ(At(3, 2), Coded(13, 7)) << "the invisible one is skipped";
    EXPECT_EQ(hidden->Paints, 0);
    EXPECT_EQ(apart->Paints, 0);
    EXPECT_TRUE(under->SawPaintCopy);
    EXPECT_EQ(under->ControlState() & csPaintCopy, 0u);

    // An exception on the way restores the marks and the DC state.
    under->Throw = true;
    // Taken before the failing call, so that the origin and clip box of the same DC can be read
    // afterwards.
    HDC dc = Target.Canvas()->Handle();
    EXPECT_THROW(PaintParentBackground(Control, Target.Canvas()), std::runtime_error);
    EXPECT_EQ(under->ControlState() & csPaintCopy, 0u);
    EXPECT_EQ(Panel->ControlState() & csPaintCopy, 0u);
    // Starts away from zero, so the check cannot pass merely because the call left the point
    // alone.
    TPoint org{9, 9};
    GetViewportOrgEx(dc, &org);
    EXPECT_EQ(org, (TPoint{0, 0}));
    TRect box;
    GetClipBox(dc, &box);
    // The clip box must be the whole 20 x 10 target again; a clip left over from the marker would
    // make it smaller.
    EXPECT_EQ(box, (TRect{0, 0, 20, 10}));
}

TEST_F(SkinParentBg, FormsAreErasedAndNotPaintedMDIFormsOnlyThroughTheirClient)
{
    Form->SetColor(TColor(RGB(9, 8, 7)));
    auto* onForm = new TWinControl(Form);
    onForm->SetParent(Form);
    onForm->SetBounds(120, 80, 10, 10);
    PaintParentBackground(onForm, Target.Canvas());
    EXPECT_EQ(At(0, 0), 0x090807u);

    // An MDI form: only the erase of its MDI client window reaches the canvas.
    Form->SetFormStyle(fsMDIForm);
    int erases = 0;
    // Acts as the window procedure of the MDI client: it fills on an erase and passes other
    // messages to the default. It holds erases by reference, so the window has to be destroyed
    // before this test returns.
    TWndMethod method = TWndMethod::FromCallable([&](TMessage& m) {
        if (m.Msg == WM_ERASEBKGND) {
            ++erases;
            HBRUSH b = CreateSolidBrush(RGB(4, 5, 6));
            TRect r{0, 0, 200, 150};
            ::FillRect(HDC(m.WParam), &r, b);
            DeleteObject(b);
            // A nonzero result tells the sender that the background has been erased.
            m.Result = 1;
            return;
        }
        m.Result = DefWindowProc(CurrentMessageWindow(), m.Msg, m.WParam, m.LParam);
    });
    HWND client = CreateWindowWithMethod(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, Form->Handle(),
                                         method, nullptr);
    MakeBitmap(Target, 20, 10, 0xFFABCDEF);
    PaintParentBackground(onForm, Target.Canvas());
    EXPECT_EQ(erases, 1);
    EXPECT_EQ(At(0, 0), 0x040506u);
    // The form keeps its MDI style but loses the client, so the next call must not fall back to
    // the form's own colour.
    DestroyWindow(client);
    MakeBitmap(Target, 20, 10, 0xFFABCDEF);
    PaintParentBackground(onForm, Target.Canvas());
    EXPECT_EQ(At(0, 0), 0xABCDEFu) << "no MDI client: nothing to erase";
}

TEST_F(SkinParentBg, AControlWithoutParentLeavesTheCanvasAlone)
{
    // Owned by the form, which frees it, but never given a parent; ownership alone does not place
    // it in the control tree.
    auto* orphan = new TWinControl(Form);
    PaintParentBackground(orphan, Target.Canvas());
    PaintParentBackground(nullptr, Target.Canvas());
    PaintParentBackgroundRect(orphan, TRect{1, 1, 2, 2}, Target.Canvas());
    EXPECT_EQ(At(0, 0), 0xABCDEFu);
    EXPECT_EQ(Panel->Paints, 0);
}

// ---- layered glow windows ----

namespace {

// One accepted update of a layered window, with its opacity and the virtual time it came at.
struct TLayerRecord {
    HWND Window;
    int Opacity;
    TSize Size;
    uint32_t NowMs;
};
// RecordUpdate is a plain function and cannot reach the fixture, so it finds the log through this
// pointer. It is null outside a SkinLayer test, and updates are then ignored.
std::vector<TLayerRecord>* Records = nullptr;

// Stands in for the platform's update call. It logs only updates that blend by per-pixel alpha, so
// one sent with other flags would be missing from the expected opacities.
BOOL RecordUpdate(HWND h, HDC, const TPoint*, const TSize* size, HDC, const TPoint*, COLORREF, const BLENDFUNCTION* blend,
                  DWORD flags)
{
    if (Records && flags == ULW_ALPHA && blend && blend->AlphaFormat == AC_SRC_ALPHA)
        Records->push_back(TLayerRecord{h, blend->SourceConstantAlpha, *size, GetTickCount()});
    return TRUE;
}

// Points the update log at this test and supplies a 30 x 20 grey image with a fully white mask. A
// test calls Available() to get layered windows; without it the platform's own bindings stay in
// force.
class SkinLayer : public TCtlFixture {
protected:
    void SetUp() override
    {
        TCtlFixture::SetUp();
        Records = &Log;
        MakeBitmap(Image, 30, 20, 0xFF808080);
        MakeBitmap(Mask, 30, 20, 0xFFFFFFFF);
    }
    void TearDown() override
    {
        // Log dies with the fixture, so the pointer must be cleared first.
        Records = nullptr;
        // Binds the table afresh, so functions a test put into bsBindings do not reach the next
        // one.
        BindPlatformServices();
        TCtlFixture::TearDown();
    }
    // Layered windows "available", with an update call that records what it is given.
    void Available()
    {
        bsBindings.LayeredWindowsAvailable = [] { return true; };
        bsBindings.UpdateLayeredWindow = RecordUpdate;
    }
    std::vector<int> Opacities() const
    {
        std::vector<int> o;
        for (auto& r : Log)
            o.push_back(r.Opacity);
        return o;
    }
    std::vector<TLayerRecord> Log;
    TBitmap Image, Mask;
};

} // namespace

// Show sends one update at opacity 0, then each timer tick adds 25. Ten ticks reach 250, and the
// eleventh stops at the target of 255 instead of going on to 275.
TEST_F(SkinLayer, FadeInStepsOnTheTimer)
{
    Available();
    auto* m = new TbsLayerManager(nullptr);
    const uint32_t start = GetTickCount();
    m->Show(100, 50, &Image, &Mask, 255);
    ASSERT_NE(m->LayerWindow, nullptr);
    EXPECT_TRUE(m->IsVisible);
    EXPECT_EQ(Opacities(), (std::vector<int>{0}));
    EXPECT_EQ(Log[0].Size, (TSize{30, 20}));
    // Well past the 275 ms the fade takes, so an update after the end would show up as an extra
    // entry.
    AdvanceTime(500);
    EXPECT_EQ(Opacities(), (std::vector<int>{0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 255}));
    EXPECT_EQ(Log.back().NowMs - start, 275u) << "11 ticks of 25 ms";
    EXPECT_FALSE(m->Timer->Enabled());
    TRect r;
    GetWindowRect(m->LayerWindow->Handle(), &r);
    // The position comes from Show and the size from the image: 100 + 30 and 50 + 20.
    EXPECT_EQ(r, (TRect{100, 50, 130, 70}));
    EXPECT_TRUE(IsWindowVisible(m->LayerWindow->Handle()));
    m->Free();
}

TEST_F(SkinLayer, SmallTargetsAndShowingTwice)
{
    Available();
    auto* m = new TbsLayerManager(nullptr);
    m->Show(0, 0, &Image, &Mask, 5);
    AdvanceTime(300);
    // A small target still moves by 1 per tick; a tenth of 5 in whole numbers would be 0, and the
    // fade would never end.
    EXPECT_EQ(Opacities(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    Log.clear();
    // Kept because the manager replaces its window on the next Show, and the old handle is needed
    // to see that it is gone.
    HWND first = m->LayerWindow->Handle();
    m->Show(0, 0, &Image, &Mask, 0);
    EXPECT_FALSE(IsWindow(first)) << "the first window is freed before the second is shown";
    AdvanceTime(100);
    // With a target of 0, Show sends the first 0 and a single tick sends the second, then stops
    // the timer.
    EXPECT_EQ(Opacities(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(m->Timer->Enabled());
    HWND second = m->LayerWindow->Handle();
    m->Hide();
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(m->LayerWindow, nullptr);
    EXPECT_EQ(m->Bmp, nullptr);
    EXPECT_FALSE(m->IsVisible);
    // Hide and Update with no window left have no expectation of their own; the test passes if
    // they return.
    m->Hide();
    m->Update();
    m->Free();
}

TEST_F(SkinLayer, TheWindowNeverTakesFocusOrMouse)
{
    Available();
    auto* m = new TbsLayerManager(nullptr);
    // With this off, the extended style below must match exactly, so a topmost bit would fail the
    // comparison.
    m->TopMostMode = false;
    m->Show(10, 10, &Image, &Mask, 100);
    const HWND h = m->LayerWindow->Handle();
    // WS_VISIBLE is masked out because the window has already been shown; nothing but WS_POPUP may
    // remain.
    EXPECT_EQ(GetWindowLongPtr(h, GWL_STYLE) & ~WS_VISIBLE, intptr_t(WS_POPUP));
    EXPECT_EQ(GetWindowLongPtr(h, GWL_EXSTYLE), intptr_t(WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_LAYERED));
    EXPECT_NE(GetClassLongPtr(h, GCL_STYLE) & CS_SAVEBITS, 0u);
    EXPECT_EQ(SendMessage(h, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    EXPECT_NE(GetActiveWindow(), h);
    m->Update();
    m->Free();
}

TEST_F(SkinLayer, WithoutLayeredWindowsShowAndHideDoNothing)
{
    EXPECT_FALSE(IsWindows2000OrLater()) << "the headless backend has no layered windows";
    auto* m = new TbsLayerManager(nullptr);
    m->Show(0, 0, &Image, &Mask, 255);
    EXPECT_EQ(m->LayerWindow, nullptr);
    EXPECT_FALSE(m->IsVisible);
    m->Hide();
    // Gives a timer started by mistake the chance to fire before the manager is freed.
    AdvanceTime(100);
    m->Free();
    // The platform's own layered-window calls answer FALSE and change nothing.
    TbsBitmap b;
    b.SetSize(2, 2);
    // Created directly, since the manager makes no window here and the update calls still need
    // one.
    auto* w = new TbsLayerWindow(Application);
    UpdateLayeredBitmap(&b, 200, w);
    UpdateLayeredBitmap(&b, 200, nullptr);
    SetWindowAlphaBlend(w->Handle(), 100);
    w->Free();
}

TEST_F(SkinLayer, AlphaBitmaps)
{
    TBitmap image, mask;
    MakeBitmap(image, 3, 1, 0xFF6496C8);   // red 100, green 150, blue 200
    MakeBitmap(mask, 3, 1, 0xFF000000);
    reinterpret_cast<uint32_t*>(mask.ScanLine(0))[1] = 0xFF7F7F7F;
    reinterpret_cast<uint32_t*>(mask.ScanLine(0))[2] = 0xFFFFFFFF;
    TbsBitmap dest;
    MakeAlphaBitmap(&image, &mask, &dest);
    EXPECT_EQ(Px(dest, 0, 0), 0x00000000u);
    // Each colour is capped at the alpha 0x7F, not multiplied by it: red 100 (0x64) stays, while
    // green 150 and blue 200 both drop to 0x7F.
    EXPECT_EQ(Px(dest, 1, 0), 0x7F647F7Fu) << "colours limited to the alpha";
    EXPECT_EQ(Px(dest, 2, 0), 0xFF6496C8u);

    // A PNG with alpha brings it along; one without alpha is opaque.
    TBitmap rgba;
    MakeBitmap(rgba, 2, 1, 0x80112233);
    TPngImage png;
    png.AssignAlphaBitmap(&rgba);
    TbsBitmap a;
    PngToAlphaBitmap(&a, &png);
    EXPECT_EQ(Px(a, 1, 0), 0x80112233u);
    EXPECT_TRUE(a.AlphaBlend());
    TPngImage rgb;
    // A plain Assign drops the alpha that AssignAlphaBitmap kept, as the missing alpha scanline
    // confirms.
    rgb.Assign(&rgba);
    ASSERT_EQ(rgb.AlphaScanline(0), nullptr);
    // The same bitmap is used again, so the blend flag left on by the first PNG has to be switched
    // off.
    PngToAlphaBitmap(&a, &rgb);
    EXPECT_EQ(Px(a, 0, 0), 0xFF112233u);
    EXPECT_FALSE(a.AlphaBlend());
}

// ---- platform services ----

namespace {

int MonitorInfoCalls = 0;
// Counts the query and passes it on, so the answers stay those of the platform.
BOOL CountingMonitorInfo(HMONITOR m, MONITORINFO* mi)
{
    ++MonitorInfoCalls;
    return GetMonitorInfo(m, mi);
}

} // namespace

TEST_F(SkinLayer, MonitorRectanglesComeFromTheNearestMonitor)
{
    bsBindings.GetMonitorInfo = CountingMonitorInfo;
    // The counter is a global and would otherwise carry calls over from an earlier run of the
    // test.
    MonitorInfoCalls = 0;
    TRect r;
    // The flag chooses between the work area, 740 rows high, and the whole screen of 768.
    GetWindowMonitorRect(0, true, r);
    EXPECT_EQ(r, (TRect{0, 0, 1024, 740}));
    GetWindowMonitorRect(0, false, r);
    EXPECT_EQ(r, (TRect{0, 0, 1024, 768}));
    EXPECT_EQ(MonitorInfoCalls, 0) << "one monitor: nothing asked";
    EXPECT_FALSE(HasMultipleMonitors());

    H().SetMonitors({{TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 740}, true},
                     {TRect{1024, 0, 2304, 1024}, TRect{1024, 0, 2304, 1000}, false}});
    EXPECT_TRUE(HasMultipleMonitors());
    auto* form = new TForm(Application);
    // It spans columns 900 to 1300: 124 on the first monitor and 276 on the second, which
    // therefore counts as the nearest.
    form->SetBounds(900, 100, 400, 300);   // mostly on the second monitor
    GetWindowMonitorRect(form->Handle(), true, r);
    EXPECT_EQ(r, (TRect{1024, 0, 2304, 1000}));
    GetWindowMonitorRect(form->Handle(), false, r);
    EXPECT_EQ(r, (TRect{1024, 0, 2304, 1024}));
    // One query for each of the two calls with the form; HasMultipleMonitors adds none.
    EXPECT_EQ(MonitorInfoCalls, 2);
    bsBindings.GetMonitorInfo = nullptr;
    EXPECT_FALSE(HasMultipleMonitors());
    GetWindowMonitorRect(form->Handle(), false, r);
    EXPECT_EQ(r, (TRect{0, 0, 1024, 768})) << "without the monitor query the primary screen";
    form->Free();
}

TEST_F(SkinLayer, OptionalCallsFallBack)
{
    TbsScrollBarInfo info;
    // Without a platform function the call returns 0 and marks the scroll bar invisible, so a
    // caller reading the state finds no bar to draw.
    EXPECT_EQ(CallGetScrollBarInfo(0, 0, info), 0);
    EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_INVISIBLE);
    EXPECT_FALSE(IsDwmCompositionEnabled());
    SetDwmTransitions(0, true);
    EnableDwmBlurBehind(0, true, 0);
    // Static, so that the lambdas below can write to them without a capture.
    static int32_t seenAttribute = 0;
    static DWORD seenFlags = 0;
    bsBindings.DwmIsCompositionEnabled = [](BOOL* e) -> long {
        *e = TRUE;
        return 0;
    };
    bsBindings.DwmSetWindowAttribute = [](HWND, DWORD a, const void* v, DWORD) -> long {
        // Packs attribute and value into one number; the value is read as signed, so attribute 3
        // with -1 gives 29.
        seenAttribute = int32_t(a) * 10 + *static_cast<const int32_t*>(v);
        return 0;
    };
    bsBindings.DwmEnableBlurBehindWindow = [](HWND, const TbsBlurBehind* b) -> long {
        // Bit 0x100 stands for fEnable, clear of the flag bits. With a region the result is 0x103,
        // flags 3 and enabled; switched off without one it is 0x1.
        seenFlags = b->dwFlags | (b->fEnable ? 0x100 : 0);
        return 0;
    };
    EXPECT_TRUE(IsDwmCompositionEnabled());
    SetDwmTransitions(0, false);
    EXPECT_EQ(seenAttribute, 3 * 10 - 1);
    HRGN rgn = CreateRectRgn(0, 0, 5, 5);
    EnableDwmBlurBehind(0, true, rgn);
    EXPECT_EQ(seenFlags, 0x103u);
    EnableDwmBlurBehind(0, false, 0);
    EXPECT_EQ(seenFlags, 0x1u);
    // The test created the region and deletes it once the last call that uses it is done.
    DeleteObject(rgn);
    bsBindings.GetScrollBarInfo = [](HWND, long, TbsScrollBarInfo* i) {
        i->rgstate[0] = 7;
        return 1;
    };
    EXPECT_EQ(CallGetScrollBarInfo(0, 0, info), 1);
    EXPECT_EQ(info.rgstate[0], 7u);
    // Loading again replaces the test's functions with what the headless platform offers, so
    // composition reads as off.
    LoadDwmApi();
    EXPECT_FALSE(IsDwmCompositionEnabled());
}

// ---- the clipboard ----

using SkinClipboard = TCtlFixture;

// A skin bitmap goes to the clipboard as a picture (composed opaque, as onto a new GUI bitmap) in PNG and
// BMP, and a picture assigned from the clipboard holds its pixels; text on the clipboard is no picture.
TEST_F(SkinClipboard, ABitmapGoesToTheClipboardAsPngAndBmpAndComesBack)
{
    TbsBitmap b;
    b.SetSize(3, 2);
    // Red rises and green falls by 40 per pixel, from (0, 255) to (200, 55), so swapped pixels or
    // channels would show.
    for (int i = 0; i < 6; ++i)
        b.Bits()[i] = bsColor(i * 40, 255 - i * 40, 7, 255);
    Clipboard()->Assign(&b);
    ASSERT_TRUE(Clipboard()->HasPicture());
    EXPECT_EQ(GetClipboardText(), "");
    std::string png, bmp;
    ASSERT_TRUE(GetClipboardData("image/png", png));
    ASSERT_TRUE(GetClipboardData("image/bmp", bmp));
    EXPECT_TRUE(IsPng(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    TPicture pic;
    pic.Assign(Clipboard());
    // Both formats are on offer, and the picture takes the PNG.
    ASSERT_NE(dynamic_cast<TPngImage*>(pic.Graphic()), nullptr);
    TBitmap back;
    back.Assign(Clipboard());
    ASSERT_EQ(back.Width(), 3);
    ASSERT_EQ(back.Height(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(back.ScanLine(i / 3))[i % 3] & 0xFFFFFF,
                  uint32_t(i * 40) << 16 | uint32_t(255 - i * 40) << 8 | 7u)
            << i;
    // An empty bitmap clears the clipboard; text is no picture.
    TbsBitmap empty;
    Clipboard()->Assign(&empty);
    EXPECT_FALSE(Clipboard()->HasPicture());
    SetClipboardText("text");
    EXPECT_FALSE(Clipboard()->HasPicture());
    EXPECT_THROW(pic.Assign(Clipboard()), EInvalidGraphic);
    TStringList list;
    // Even with text on the clipboard, a string list cannot be assigned from it; the error is the
    // general one for unsupported assignments, not the picture's.
    EXPECT_THROW(list.Assign(Clipboard()), EConvertError);
}
