// The skin frame of the main window (client 827 x 489, the default skin) on the headless backend, each
// measurement beside its peer in the same run (the two alternate, so a busy machine slows both alike); the
// counter "ratio" is ours over the peer's:
//   FramePaint        WM_NCPAINT of the skinned frame (strips, caption text, buttons) against a BitBlt of an
//                     827 x 489 32-bit memory bitmap into the same window DC
//   FramePaintBuiltIn the same for the built-in frame (no skin)
//   RegionStep        UpdateWindowRegion(True) after a width change of one pixel, against the frame repaint
//   LiveResizeStep    the frame's share of a live resize step: WM_SIZING with a width one pixel off (new
//                     frame points, objects and region) and the frame painted, against the frame repaint;
//                     the counter whole_step_us adds the window's own part (its back buffer sized again,
//                     the client background painted) for the record
//   HoverChange       the pointer's object changing (minimize button lit, then unlit: two changes per
//                     round), against the frame repaint
//   HitTest           WM_NCHITTEST through the frame's procedure at points over the whole window, against
//                     DefWindowProc's answer for a plain captioned window of the same size
//   SkinChange        the form's share of a skin change (1225, 1226, 1227 sent to it, no controls), against
//                     loading the embedded default container into a skin data component
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Forms.h"
#include "Gdi.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "Window.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"

#include "BenchSupport.h"

namespace {

constexpr int ClientW = 827, ClientH = 489;
using bench::Compare;
using bench::Seconds;
using bench::TClock;

TbsCompressedStoredSkin* EmbeddedStoredSkin()
{
    auto* stored = new TbsCompressedStoredSkin(nullptr);
    TMemoryStream m;
    m.WriteBuffer(DefaultSkinData().data(), int64_t(DefaultSkinData().size()));
    m.SetPosition(0);
    stored->LoadFromCompressStream(&m);
    return stored;
}

// The main window's form with its frame, shown on the headless backend: the default skin, or none.
struct TMainWindow {
    TForm* Form = nullptr;
    TbsSkinForm* Frame = nullptr;
    TbsSkinData* Skin = nullptr;
    TbsCompressedStoredSkin* Stored = nullptr;

    explicit TMainWindow(bool Skinned)
    {
        TPlatform::InitHeadless();
        InitApplication();
        Application->CreateForm(Form);
        Form->SetBorderStyle(bsSingle);
        Form->SetCaption("澜岳rOde格式视频转换器");
        Form->SetBounds(40, 30, ClientW, ClientH);
        Skin = new TbsSkinData(Form);
        Frame = new TbsSkinForm(Form);
        Frame->SetBorderIcons(biMinimize);
        Frame->SetSkinData(Skin);
        Form->HandleNeeded();
        if (Skinned) {
            Stored = EmbeddedStoredSkin();
            Skin->LoadCompressedStoredSkin(Stored);
        }
        Form->SetClientWidth(ClientW);
        Form->SetClientHeight(ClientH);
        Form->Show();
        ProcessPendingMessages();
        PaintAllWindows();
    }
    ~TMainWindow()
    {
        Form->Free();
        if (Stored)
            Stored->Free();
        DoneApplication();
        TPlatform::Shutdown();
    }
    HWND Handle() const { return Form->Handle(); }
    void RepaintFrame() const { SendMessage(Handle(), WM_NCPAINT, 0, 0); }
};

// The peer of a repaint: an 827 x 489 32-bit memory bitmap copied into the window's DC.
struct TBlitPeer {
    HDC Memory = CreateCompatibleDC(0);
    HBITMAP Bitmap;
    HGDIOBJ Old;
    explicit TBlitPeer()
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = ClientW;
        bi.bmiHeader.biHeight = -ClientH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        Bitmap = CreateDIBSection(Memory, &bi, DIB_RGB_COLORS, &bits, 0, 0);
        Old = SelectObject(Memory, Bitmap);
        PatBlt(Memory, 0, 0, ClientW, ClientH, WHITENESS);
    }
    ~TBlitPeer()
    {
        SelectObject(Memory, Old);
        DeleteObject(Bitmap);
        DeleteDC(Memory);
    }
    void Blit(HWND H) const
    {
        const HDC dc = GetWindowDC(H);
        BitBlt(dc, 0, 0, ClientW, ClientH, Memory, 0, 0, SRCCOPY);
        ReleaseDC(H, dc);
    }
};

void FramePaint(benchmark::State& St, bool Skinned)
{
    TMainWindow w(Skinned);
    TBlitPeer peer;
    Compare(St, [&] { w.RepaintFrame(); }, [&] { peer.Blit(w.Handle()); });
}

void BM_FramePaint(benchmark::State& St) { FramePaint(St, true); }
BENCHMARK(BM_FramePaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FramePaintBuiltIn(benchmark::State& St) { FramePaint(St, false); }
BENCHMARK(BM_FramePaintBuiltIn)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RegionStep(benchmark::State& St)
{
    TMainWindow w(true);
    const int width = w.Form->Width();
    int64_t i = 0;
    Compare(
        St,
        [&] {
            w.Frame->FFormWidth = width + int(++i % 2);
            w.Frame->UpdateWindowRegion(true);
        },
        [&] { w.RepaintFrame(); });
}
BENCHMARK(BM_RegionStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LiveResizeStep(benchmark::State& St)
{
    TMainWindow w(true);
    w.Frame->FSizeMove = true;
    w.Frame->FFullDrag = true;
    const TRect start = w.Form->BoundsRect();
    int64_t i = 0;
    // The frame's share of a step: WM_SIZING with the new rectangle (frame points, objects, region) and the
    // frame painted at that size.
    auto sizing = [&] {
        TRect r = start;
        r.Right += int(++i % 2);
        SendMessage(w.Handle(), WM_SIZING, WMSZ_RIGHT, LPARAM(&r));
        w.RepaintFrame();
        return r;
    };
    Compare(St, [&] { sizing(); }, [&] { w.RepaintFrame(); });
    // For the record, the whole step with the window itself: its back buffer sized again, the client
    // background and the frame painted by the window system.
    double whole = 0;
    constexpr int rounds = 200;
    for (int k = 0; k < rounds; ++k) {
        const auto t0 = TClock::now();
        const TRect r = sizing();
        SetWindowPos(w.Handle(), 0, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        PaintAllWindows();
        whole += Seconds(t0, TClock::now());
    }
    St.counters["whole_step_us"] = 1e6 * whole / rounds;
    w.Frame->FSizeMove = w.Frame->FSizing = false;
}
BENCHMARK(BM_LiveResizeStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HoverChange(benchmark::State& St)
{
    TMainWindow w(true);
    const TRect r = w.Frame->Objects(w.Frame->GetIndex("minbutton"))->ObjectRect;
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    int64_t i = 0;
    Compare(
        St,
        [&] {
            if (++i % 2)
                w.Frame->TrackActiveObject(x, y, true);
            else
                w.Frame->TrackActiveObject(-1, -1, true);
        },
        [&] { w.RepaintFrame(); });
}
BENCHMARK(BM_HoverChange)->UseManualTime()->Unit(benchmark::kMicrosecond);

LRESULT PlainProc(HWND H, UINT M, WPARAM W, LPARAM L) { return DefWindowProc(H, M, W, L); }

void BM_HitTest(benchmark::State& St)
{
    TMainWindow w(true);
    RegisterClass("TSkinFormBenchPlain", 0, PlainProc);
    const TRect b = w.Form->BoundsRect();
    const HWND plain = CreateWindowEx(0, "TSkinFormBenchPlain", "plain", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU |
                                      WS_MINIMIZEBOX, b.Left, b.Top, b.Width(), b.Height(), 0);
    // A grid of points over the window and a little around it: caption, buttons, edges, client.
    std::vector<LPARAM> points;
    for (int y = -4; y < b.Height() + 4; y += 7)
        for (int x = -4; x < b.Width() + 4; x += 13)
            points.push_back(PointToLParam(TPoint{b.Left + x, b.Top + y}));
    size_t i = 0, j = 0;
    Compare(
        St,
        [&] {
            for (int k = 0; k < 64; ++k, i = (i + 1) % points.size())
                benchmark::DoNotOptimize(SendMessage(w.Handle(), WM_NCHITTEST, 0, points[i]));
        },
        [&] {
            for (int k = 0; k < 64; ++k, j = (j + 1) % points.size())
                benchmark::DoNotOptimize(SendMessage(plain, WM_NCHITTEST, 0, points[j]));
        });
    DestroyWindow(plain);
}
BENCHMARK(BM_HitTest)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SkinChange(benchmark::State& St)
{
    TMainWindow w(true);
    auto* other = new TbsSkinData(nullptr);
    const WPARAM sd = WPARAM(w.Skin);
    Compare(
        St,
        [&] {
            SendMessage(w.Handle(), SKINMSG_BEFORE_CHANGE, sd, SKINMSG_SKINDATA_LPARAM);
            SendMessage(w.Handle(), SKINMSG_CHANGE, sd, SKINMSG_SKINDATA_LPARAM);
            SendMessage(w.Handle(), SKINMSG_AFTER_CHANGE, sd, SKINMSG_SKINDATA_LPARAM);
        },
        [&] { other->LoadCompressedStoredSkin(w.Stored); });
    other->Free();
}
BENCHMARK(BM_SkinChange)->UseManualTime()->Unit(benchmark::kMillisecond);

}   // namespace
