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

bool Until(const std::function<bool()>& Done, int TimeoutMs = 3000)
{
    const int64_t end = int64_t(GetTickCount64()) + TimeoutMs;
    for (;;) {
        ProcessPendingMessages();
        if (Done())
            return true;
        const int64_t left = end - int64_t(GetTickCount64());
        if (left <= 0)
            return false;
        WaitForWork(int(std::min<int64_t>(left, 20)));
    }
}

void Report(bool& Failed, const char* Step, bool Ok, const std::string& Why)
{
    if (Ok)
        std::printf("ok %s\n", Step);
    else {
        std::printf("FAIL %s: %s\n", Step, Why.c_str());
        Failed = true;
    }
    std::fflush(stdout);
}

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
    bool failed = false;
    TX11Driver x;
    std::string error;
    if (!x.Open(&error)) {
        std::printf("FAIL driver: %s\n", error.c_str());
        return 1;
    }
    ApplySkin("layer");

    // Without a compositing manager the border stays off: no side window.
    {
        TForm* f = LayerForm(100, 100);
        TbsSkinForm* frame = GetSkinFormComponent(f);
        const bool viewable = Until([&] { return x.Viewable(X11WindowOf(f->Handle())); });
        TbsFormLayerBorder* b = frame->FBorderLayer;
        Report(failed, "layered-off", viewable && !IsLayeredWindowsAvailable() && !b->FVisible && !b->TopBorder,
               viewable ? "a side window without a compositor" : "the form did not show");
        f->Free();
        ProcessPendingMessages();
    }

    TCompositorStandIn compositor;
    if (!compositor.Start(&error) || !Until([] { return IsLayeredWindowsAvailable(); })) {
        Report(failed, "layered-argb", false, "no compositor: " + error);
        return 1;
    }

    // With it: four 32-bit windows showing the premultiplied side images at the active alpha.
    TForm* f = LayerForm(200, 150);
    TbsSkinForm* frame = GetSkinFormComponent(f);
    TbsFormLayerBorder* b = frame->FBorderLayer;
    {
        std::string why;
        const bool shown = Until([&] { return b->FVisible && b->FCurrentAlphaBlendValue == 200; });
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
            ok = id && Until([&] {
                     got = x.RawPixels(id, 0, 0, img->Width(), img->Height());
                     return x.Viewable(id) && got == want;
                 });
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
        Report(failed, "layered-argb", ok, why);
    }

    // The form's alpha becomes its opacity property.
    {
        frame->SetAlphaBlendValue(128);
        frame->SetAlphaBlend(true);
        const unsigned long id = X11WindowOf(f->Handle());
        std::vector<long> opacity;
        const bool ok = Until([&] {
            x.Sync();
            opacity = x.PropertyLongs(id, "_NET_WM_WINDOW_OPACITY");
            return opacity.size() == 1 && uint32_t(opacity[0]) == 0x80808080u;
        });
        Report(failed, "layered-opacity", ok,
               opacity.empty() ? "no opacity property" : "opacity " + std::to_string(uint32_t(opacity[0])));
        frame->SetAlphaBlend(false);
    }

    // Dragging the right window's sizing zone 50 pixels to the left narrows the form; the window follows.
    {
        const TRect before = f->BoundsRect();
        const int px = before.Right + 3, py = (before.Top + before.Bottom) / 2;
        x.MoveTo(px, py);
        Until([] { return false; }, 150);
        x.Button(1, true);
        Until([] { return false; }, 100);
        for (int i = 1; i <= 5; ++i) {
            x.MoveTo(px - 10 * i, py);
            Until([] { return false; }, 60);
        }
        x.Button(1, false);
        const bool ok = Until([&] {
            if (!b->RightBorder)
                return false;
            TRect r;
            GetWindowRect(b->RightBorder->Handle(), &r);
            int rx = 0, ry = 0, rw = 0, rh = 0;
            const bool placed = x.RootGeometry(X11WindowOf(b->RightBorder->Handle()), rx, ry, rw, rh);
            return f->Width() == before.Width() - 50 && f->Left() == before.Left && placed && rx == f->Left() + f->Width();
        });
        Report(failed, "layered-drag", ok,
               "form " + std::to_string(f->Left()) + "," + std::to_string(f->Width()) + " after the drag");
    }
    f->Free();
    ProcessPendingMessages();
    compositor.Stop();
    return failed ? 1 : 0;
}

}   // namespace skinlab
