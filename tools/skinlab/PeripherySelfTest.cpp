// skinlab's display self-test of the layered border: skinned forms wearing the lab's layer frame on the X
// display, first without a compositing manager, then with the compositor stand-in; the pointer is driven
// from a second connection through XTest. Each step prints "ok STEP" or "FAIL STEP: reason".
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "Clock.h"
#include "Lab.h"
#include "MessageLoop.h"
#include "X11Driver.h"
#include "X11Platform.h"
#include "X11StandIns.h"
#include "bsSkinForm.h"

namespace skinlab {

namespace {

// A sizeable form at (X, Y), 300 x 200, with a skin frame on the lab skin, shown.
TForm* LayerForm(int X, int Y)
{
    auto* f = new TLabForm(Application);
    f->SetBorderStyle(bsSizeable);
    f->SetCaption("layer");
    auto* frame = new TbsSkinForm(f);
    frame->SetBorderIcons(biSystemMenu | biMinimize | biMaximize);
    frame->SetSkinData(LabSkin());
    f->HandleNeeded();
    f->SetBounds(X, Y, 300, 200);
    f->Show();
    return f;
}

// The side image as the window shows it: its pixels (colours limited to their alpha) scaled by the
// window's constant alpha, as 0xAARRGGBB.
std::vector<uint32_t> Expected(TbsBitmap* B, int Alpha)
{
    std::vector<uint32_t> px;
    px.reserve(size_t(B->Width()) * size_t(B->Height()));
    for (int y = 0; y < B->Height(); ++y)
        for (int x = 0; x < B->Width(); ++x) {
            const uint32_t p = *B->GetPixelPtr(x, y);
            uint32_t q = 0;
            for (int c = 0; c < 4; ++c)
                q |= ((((p >> (8 * c)) & 0xFF) * uint32_t(Alpha) + 127) / 255) << (8 * c);
            px.push_back(q);
        }
    return px;
}

}   // namespace

int RunPeripherySelfTest()
{
    TSteps steps;
    TX11Driver x;
    if (!OpenDriver(x))
        return 1;
    ApplySkin("layer");

    // Without a compositing manager the border stays off: no side window.
    {
        TForm* f = LayerForm(100, 100);
        TbsSkinForm* frame = GetSkinFormComponent(f);
        const bool viewable = PumpUntil([&] { return x.Viewable(X11WindowOf(f->Handle())); }, 3000);
        TbsFormLayerBorder* b = frame->FBorderLayer;
        steps.Report("layered-off", viewable && !IsLayeredWindowsAvailable() && !b->FVisible && !b->TopBorder,
               viewable ? "a side window without a compositor" : "the form did not show");
        f->Free();
        ProcessPendingMessages();
    }

    TCompositorStandIn compositor;
    std::string error;
    if (!compositor.Start(&error) || !PumpUntil([] { return IsLayeredWindowsAvailable(); }, 3000)) {
        steps.Report("layered-argb", false, "no compositor: " + error);
        return 1;
    }

    // With it: four 32-bit windows showing the premultiplied side images at the active alpha.
    TForm* f = LayerForm(200, 150);
    TbsSkinForm* frame = GetSkinFormComponent(f);
    TbsFormLayerBorder* b = frame->FBorderLayer;
    {
        std::string why;
        const bool shown = PumpUntil([&] { return b->FVisible && b->FCurrentAlphaBlendValue == 200; }, 3000);
        bool ok = shown;
        if (!shown)
            why = "the border did not show";
        const std::pair<TbsFormLayerWindow*, TbsBitmap*> sides[] = {
            {b->LeftBorder, b->LeftImage}, {b->TopBorder, b->TopImage}, {b->RightBorder, b->RightImage},
            {b->BottomBorder, b->BottomImage}};
        for (auto [w, img] : sides) {
            if (!ok)
                break;
            const unsigned long id = w ? X11WindowOf(w->Handle()) : 0;
            const std::vector<uint32_t> want = Expected(img, 200);
            std::vector<uint32_t> got;
            ok = id && PumpUntil(
                           [&] {
                               got = x.RawPixels(id, 0, 0, img->Width(), img->Height());
                               return x.Viewable(id) && got == want;
                           },
                           3000);
            if (!ok)
                why = !id ? "a side window is missing"
                      : x.WindowDepth(id) != 32 ? "a side window of depth " + std::to_string(x.WindowDepth(id))
                                                : "the pixels of a side window differ";
            else if (x.WindowDepth(id) != 32 || !x.OverrideRedirect(id)) {
                ok = false;
                why = "a side window of depth " + std::to_string(x.WindowDepth(id)) + ", override-redirect " +
                      std::to_string(x.OverrideRedirect(id));
            }
        }
        steps.Report("layered-argb", ok, why);
    }

    // The form's alpha becomes its opacity property.
    {
        frame->SetAlphaBlendValue(128);
        frame->SetAlphaBlend(true);
        const unsigned long id = X11WindowOf(f->Handle());
        std::vector<long> opacity;
        const bool ok = PumpUntil(
            [&] {
                x.Sync();
                opacity = x.PropertyLongs(id, "_NET_WM_WINDOW_OPACITY");
                return opacity.size() == 1 && uint32_t(opacity[0]) == 0x80808080u;
            },
            3000);
        steps.Report("layered-opacity", ok,
               opacity.empty() ? "no opacity property" : "opacity " + std::to_string(uint32_t(opacity[0])));
        frame->SetAlphaBlend(false);
    }

    // Dragging the right window's sizing zone 50 pixels to the left narrows the form; the window follows.
    {
        const TRect before = f->BoundsRect();
        const int px = before.Right + 3, py = (before.Top + before.Bottom) / 2;
        x.MoveTo(px, py);
        Settle(150);
        x.Button(1, true);
        Settle(100);
        for (int i = 1; i <= 5; ++i) {
            x.MoveTo(px - 10 * i, py);
            Settle(60);
        }
        x.Button(1, false);
        const bool ok = PumpUntil(
            [&] {
                int rx = 0, ry = 0, rw = 0, rh = 0;
                const bool placed =
                    b->RightBorder && x.RootGeometry(X11WindowOf(b->RightBorder->Handle()), rx, ry, rw, rh);
                return f->Width() == before.Width() - 50 && f->Left() == before.Left && placed &&
                       rx == f->Left() + f->Width();
            },
            3000);
        steps.Report("layered-drag", ok,
               "form " + std::to_string(f->Left()) + "," + std::to_string(f->Width()) + " after the drag");
    }
    f->Free();
    ProcessPendingMessages();
    compositor.Stop();
    return steps.Failed ? 1 : 0;
}

}   // namespace skinlab
