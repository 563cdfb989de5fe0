// Periphery benchmarks, each beside its peer in the same run, headless with the default skin: a two-line
// skinned hint shown and presented against the plain hint window, a scroll-box step over 100 children
// against ScrollBy of a plain windowed control, the layered border's side images of an 827 x 489 form
// against stretching the same pieces into bitmaps with one pass over them, and 1,000 hint shows and tray
// icon add/delete pairs with the heap and window counts before and after (printed).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>

#include <cstdio>
#include <span>
#include <string>

#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "Streams.h"
#include "TrayIcon.h"
#include "Window.h"
#include "bsDefaultSkin.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinHint.h"
#include "bsTrayIcon.h"

namespace {

struct TAppScope {
    TForm* Form = nullptr;
    TbsSkinData* Skin = nullptr;
    TAppScope()
    {
        TPlatform::InitHeadless();
        InitApplication();
        BindPlatformServices();
        Application->CreateForm(Form);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 827, 489);
        Form->Show();
        auto* stored = new TbsCompressedStoredSkin(Form);
        const std::span<const uint8_t> bytes = DefaultSkinData();
        TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
        stored->LoadFromCompressStream(&s);
        Skin = new TbsSkinData(Form);
        Skin->LoadCompressedStoredSkin(stored);
        ProcessPendingMessages();
    }
    ~TAppScope()
    {
        Form->Free();
        DoneApplication();
        TPlatform::Shutdown();
    }
};

const char* const kTwoLines = "开始转换@F5";

void BM_SkinnedHintShowAndPresent(benchmark::State& state)
{
    TAppScope app;
    auto* hint = new TbsSkinHint(app.Form);
    hint->SetSkinData(app.Skin);
    int i = 0;
    for (auto _ : state) {
        hint->ActivateHint(TPoint{100 + (i++ & 7), 100}, kTwoLines);
        ProcessPendingMessages();
    }
}
BENCHMARK(BM_SkinnedHintShowAndPresent);

void BM_PlainHintWindowShowAndPresent(benchmark::State& state)
{
    TAppScope app;
    auto* w = new THintWindow(app.Form);
    int i = 0;
    for (auto _ : state) {
        const TRect r = w->CalcHintRect(300, "开始转换\n\rF5");
        const int x = 100 + (i++ & 7);
        w->ActivateHint(TRect{x, 100, x + r.Width(), 100 + r.Height()}, "开始转换\n\rF5");
        ProcessPendingMessages();
    }
}
BENCHMARK(BM_PlainHintWindowShowAndPresent);

// ---- a scroll-box step over 100 children against ScrollBy of a plain windowed control ----

template <class TMakeParent>
void ScrollSteps(benchmark::State& state, TMakeParent MakeParent)
{
    TAppScope app;
    TWinControl* parent = MakeParent(app);
    for (int i = 0; i < 100; ++i) {
        auto* c = new TWinControl(app.Form);
        c->SetParent(parent);
        c->SetBounds((i % 10) * 40, (i / 10) * 60, 36, 56);
    }
    ProcessPendingMessages();
    int64_t n = 0;
    for (auto _ : state) {
        const int d = (n++ / 20) % 2 == 0 ? 5 : -5;
        if (auto* box = dynamic_cast<TbsSkinScrollBox*>(parent))
            box->VScroll(box->VScrollBar()->Position() + d);
        else
            parent->ScrollBy(0, -d);
        PaintAllWindows();
    }
}

void BM_ScrollBoxStep(benchmark::State& state)
{
    ScrollSteps(state, [](TAppScope& app) -> TWinControl* {
        auto* box = new TbsSkinScrollBox(app.Form);
        box->SetParent(app.Form);
        box->SetBounds(0, 0, 300, 300);
        box->SetBorderStyle(TbsSkinBorderStyle::bvNone);
        box->SetSkinData(app.Skin);
        auto* bar = new TbsSkinScrollBar(app.Form);
        bar->SetKind(sbVertical);
        bar->SetParent(app.Form);
        bar->SetBounds(300, 0, 17, 300);
        bar->SetSkinData(app.Skin);
        box->SetVScrollBar(bar);
        box->UpDateScrollRange();
        box->VScroll(100);
        return box;
    });
}
BENCHMARK(BM_ScrollBoxStep);

void BM_PlainScrollByStep(benchmark::State& state)
{
    ScrollSteps(state, [](TAppScope& app) -> TWinControl* {
        auto* w = new TWinControl(app.Form);
        w->SetParent(app.Form);
        w->SetBounds(0, 0, 300, 300);
        return w;
    });
}
BENCHMARK(BM_PlainScrollByStep);

// ---- the layered border's side images ----

// A layer frame of 64 x 64 around the form's part (12, 12, 52, 52): an outline and a fading shadow.
TbsDataSkinLayerFrame* AddLayerFrame(TbsSkinData* Skin)
{
    TbsDataSkinLayerFrame* l = Skin->LayerFrame;
    delete l->FSourceBitmap;
    l->FSourceBitmap = new TbsBitmap;
    l->FSourceBitmap->SetSize(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int d = std::max({12 - x, x - 51, 12 - y, y - 51, 0});
            const int a = d <= 2 ? 255 : std::max(0, 110 - 11 * (d - 2));
            *l->FSourceBitmap->GetPixelPtr(x, y) = bsColor(0x2B, 0x57, 0x9A, a);
        }
    l->PictureIndex = 0;
    l->ClRect = TRect{12, 12, 52, 52};
    l->LTPoint = TPoint{12, 12};
    l->RTPoint = TPoint{52, 12};
    l->LBPoint = TPoint{12, 52};
    l->RBPoint = TPoint{52, 52};
    l->FullStretch = true;
    return l;
}

void BM_LayerSideImages(benchmark::State& state)
{
    TAppScope app;
    AddLayerFrame(app.Skin);
    auto* border = new TbsFormLayerBorder(app.Form);
    border->InitFrame(app.Skin, app.Form);
    const TRect outer = border->OuterRect(0, 0, 827, 489);
    for (auto _ : state)
        border->CreateImages(outer.Width(), outer.Height());
}
BENCHMARK(BM_LayerSideImages);

void BM_StretchedPiecesAndOnePass(benchmark::State& state)
{
    TAppScope app;
    TbsDataSkinLayerFrame* l = AddLayerFrame(app.Skin);
    TbsBitmap* s = l->FSourceBitmap;
    const int w = 827 + 24, h = 489 + 24;
    // The pieces the border cuts: three across the top and the bottom, one down each side.
    struct TPiece {
        int Image;
        TRect Dst, Src;
    };
    const TPiece pieces[] = {
        {0, {0, 0, 12, 12}, {0, 0, 12, 12}},          {0, {w - 12, 0, w, 12}, {52, 0, 64, 12}},
        {0, {12, 0, w - 12, 12}, {12, 0, 52, 12}},    {1, {0, 0, 12, 12}, {0, 52, 12, 64}},
        {1, {w - 12, 0, w, 12}, {52, 52, 64, 64}},    {1, {12, 0, w - 12, 12}, {12, 52, 52, 64}},
        {2, {0, 0, 12, h - 24}, {0, 12, 12, 52}},     {3, {0, 0, 12, h - 24}, {52, 12, 64, 52}},
    };
    for (auto _ : state) {
        TbsBitmap images[4];
        images[0].SetSize(w, 12);
        images[1].SetSize(w, 12);
        images[2].SetSize(12, h - 24);
        images[3].SetSize(12, h - 24);
        for (const TPiece& p : pieces)
            StretchBlt(images[p.Image].DC(), p.Dst.Left, p.Dst.Top, p.Dst.Width(), p.Dst.Height(), s->DC(), p.Src.Left,
                       p.Src.Top, p.Src.Width(), p.Src.Height(), SRCCOPY);
        for (TbsBitmap& b : images)
            b.CheckRGBA();
        benchmark::DoNotOptimize(images[0].Bits());
    }
}
BENCHMARK(BM_StretchedPiecesAndOnePass);

// ---- what 1,000 hint shows and tray add/delete pairs leave behind ----

size_t HeapInUse()
{
    malloc_trim(0);
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks;
}

void BM_HintAndTrayCycles(benchmark::State& state)
{
    TAppScope app;
    auto* hint = new TbsSkinHint(app.Form);
    hint->SetSkinData(app.Skin);
    auto* tray = new TbsTrayIcon(app.Form);
    tray->SetHint("托盘");
    auto cycle = [&] {
        for (int i = 0; i < 1000; ++i) {
            hint->ActivateHint(TPoint{100, 100}, kTwoLines);
            hint->HideHint();
            tray->SetIconVisible(true);
            tray->SetIconVisible(false);
        }
        ProcessPendingMessages();
    };
    cycle();   // the first round makes what stays (the hint's window, caches)
    const size_t heap0 = HeapInUse();
    const size_t windows0 = TopLevelWindows().size();
    for (auto _ : state)
        cycle();
    const size_t heap1 = HeapInUse();
    const size_t windows1 = TopLevelWindows().size();
    state.counters["heap_before"] = double(heap0);
    state.counters["heap_after"] = double(heap1);
    state.counters["windows_before"] = double(windows0);
    state.counters["windows_after"] = double(windows1);
    std::printf("hint and tray cycles: heap %zu -> %zu bytes, top-level windows %zu -> %zu\n", heap0, heap1,
                windows0, windows1);
    tray->Free();
}
BENCHMARK(BM_HintAndTrayCycles)->Iterations(3);

} // namespace
