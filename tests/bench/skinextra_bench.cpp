// Periphery benchmarks, each beside its peer in the same run, headless with the default skin: a two-line
// skinned hint shown and presented against the plain hint window, a scroll-box step over 100 children
// against ScrollBy of a plain windowed control, the layered border's side images of an 827 x 489 form
// against stretching the same pieces into bitmaps with one pass over them, and 1,000 hint shows and tray
// icon add/delete pairs with the heap and window counts before and after (printed); 20 MDI tabs repainted
// against filling and captioning 20 rectangles, tiling 50 MDI children against 50 SetBounds, and a combo
// box's completion among 10,000 items against LB_FINDSTRING of a plain list and the repaint of a plain edit.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "TextEngine.h"
#include "TrayIcon.h"
#include "SkinBench.h"
#include "Window.h"
#include "bsDefaultSkin.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinHint.h"
#include "bsSkinMDITabs.h"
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
        Skin = LoadDefaultSkin(Form);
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

// ---- MDI: the tab bar and tiling ----

// An MDI main form of 827 x 489 with a skinned frame, optionally a tab bar with close buttons, and N
// skinned children (the default skin).
struct TMDIScope {
    TForm* Main = nullptr;
    TbsSkinForm* Frame = nullptr;
    TbsSkinData* Skin = nullptr;
    TbsSkinMDITabsBar* Bar = nullptr;
    std::vector<TForm*> Children;
    TMDIScope(int N, bool Tabs)
    {
        TPlatform::InitHeadless();
        InitApplication();
        BindPlatformServices();
        Application->CreateForm(Main);
        Main->SetFormStyle(fsMDIForm);
        Main->SetBorderStyle(bsNone);
        Main->SetBounds(0, 0, 827, 489);
        auto* stored = new TbsCompressedStoredSkin(Main);
        const std::span<const uint8_t> bytes = DefaultSkinData();
        TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
        stored->LoadFromCompressStream(&s);
        Skin = new TbsSkinData(Main);
        Skin->LoadCompressedStoredSkin(stored);
        Frame = new TbsSkinForm(Main);
        Frame->SetSkinData(Skin);
        if (Tabs) {
            Bar = new TbsSkinMDITabsBar(Main);
            Bar->SetParent(Main);
            Bar->SetSkinData(Skin);
            Bar->SetShowCloseButtons(true);
            Frame->SetMDITabsBar(Bar);
        }
        Main->Show();
        for (int i = 0; i < N; ++i) {
            auto* f = new TForm(Application);
            f->SetName("Child" + std::to_string(i));
            f->SetCaption("Document " + std::to_string(i + 1));
            f->SetFormStyle(fsMDIChild);
            f->SetBounds(10 + i, 10 + i, 200, 150);
            (new TbsSkinForm(f))->SetSkinData(Skin);
            f->Show();
            Children.push_back(f);
        }
        ProcessPendingMessages();
    }
    ~TMDIScope()
    {
        DoneApplication();
        TPlatform::Shutdown();
    }
};

void BM_MDITabsRepaint20(benchmark::State& state)
{
    TMDIScope app(20, true);
    for (auto _ : state)
        app.Bar->Repaint();
}
BENCHMARK(BM_MDITabsRepaint20);

void BM_PlainTabCaptions20(benchmark::State& state)
{
    TAppScope app;
    std::vector<std::string> captions;
    for (int i = 0; i < 20; ++i)
        captions.push_back("Document " + std::to_string(i + 1));
    TBitmap face;
    face.SetSize(827, 25);
    for (auto _ : state) {
        TCanvas* c = face.Canvas();
        for (int i = 0; i < 20; ++i) {
            TRect r{15 + i * 40, 0, 55 + i * 40, 25};
            c->Brush()->SetColor(clBtnFace);
            c->FillRect(r);
            DrawText(c->Handle(), captions[size_t(i)], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        app.Form->Canvas()->Draw(0, 0, &face);
    }
}
BENCHMARK(BM_PlainTabCaptions20);

void BM_MDITile50(benchmark::State& state)
{
    TMDIScope app(50, false);
    int i = 0;
    for (auto _ : state) {
        app.Frame->SetTileMode((i++ & 1) ? tbHorizontal : tbVertical);
        app.Frame->Tile();
    }
}
BENCHMARK(BM_MDITile50);

void BM_SetBounds50(benchmark::State& state)
{
    TMDIScope app(50, false);
    int i = 0;
    for (auto _ : state) {
        // Seven across and eight down stay inside the client area, as the tiled children do.
        const int w = (i++ & 1) ? 100 : 110;
        for (size_t k = 0; k < app.Children.size(); ++k)
            app.Children[k]->SetBounds(int(k % 7) * w, int(k / 7) * 60, w, 60);
    }
}
BENCHMARK(BM_SetBounds50);

// ---- the combo box's completion ----

// The 10,000 items the completion searches, and the two texts it looks for in turn (near the end).
void AddCompletionItems(TStrings* Items)
{
    Items->BeginUpdate();
    for (int i = 0; i < 10000; ++i)
        Items->Add("Item " + std::to_string(100000 + i));
    Items->EndUpdate();
}
const char* CompletionText(int I) { return (I & 1) ? "Item 10999" : "Item 10998"; }

void BM_ComboCompletion10000(benchmark::State& state)
{
    TAppScope app;
    auto* combo = new TbsSkinComboBox(app.Form);
    combo->SetParent(app.Form);
    combo->SetBounds(10, 10, 200, 20);
    combo->SetSkinData(app.Skin);
    AddCompletionItems(combo->Items());
    combo->SetStyle(bscbEditStyle);
    ProcessPendingMessages();
    int i = 0;
    for (auto _ : state) {
        combo->Edit()->SetText(CompletionText(i++));
        combo->FLastTime = 0;
        combo->EditAutoComplete();
        ProcessPendingMessages();
    }
}
BENCHMARK(BM_ComboCompletion10000);

void BM_FindStringAndEditRepaint(benchmark::State& state)
{
    TAppScope app;
    auto* list = new TListBox(app.Form);
    list->SetParent(app.Form);
    list->SetBounds(10, 40, 200, 100);
    AddCompletionItems(list->Items());
    auto* edit = new TEdit(app.Form);
    edit->SetParent(app.Form);
    edit->SetBounds(10, 10, 200, 20);
    ProcessPendingMessages();
    int i = 0;
    for (auto _ : state) {
        const char* text = CompletionText(i++);
        benchmark::DoNotOptimize(list->Perform(LB_FINDSTRING, WPARAM(intptr_t(-1)), LPARAM(text)));
        edit->SetText(text);
        edit->Repaint();
        ProcessPendingMessages();
    }
}
BENCHMARK(BM_FindStringAndEditRepaint);

} // namespace
