// Skinned control benchmarks on the headless backend with the default skin, each beside its peer in the
// same run: a full repaint of the main window's size with 60 skinned controls on a skinned panel against the
// same layout of plain controls; a button's hover repaint against a plain button's and a bare blit of its
// pixels; a transition frame against the static face; a thumb-drag step against the bar's repaint; and the
// memory of 1,000 skinned buttons against 1,000 plain ones (bytes per button as counters).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Headless.h"
#include "ImgList.h"
#include "MessageLoop.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "TextEngine.h"
#include "SkinBench.h"
#include "Window.h"
#include "bsDefaultSkin.h"
#include "bsSkinCtrls.h"

namespace {

constexpr int W = 827, H = 489;

struct TAppScope : skinbench::TFormScope {
    TAppScope() : TFormScope(W, H, true, true) {}
};

void RepaintAll(HWND h)
{
    RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    PaintAllWindows();
}

template <class T>
T* Put(TWinControl* Parent, int X, int Y, int Wd, int Ht, const std::string& Caption = std::string())
{
    T* c = new T(Parent->GetParentForm());
    c->SetParent(Parent);
    c->SetBounds(X, Y, Wd, Ht);
    if (!Caption.empty())
        c->SetCaption(Caption);
    return c;
}

// The layout: 60 controls in rows of the kinds the main window and the options dialog show.
template <class TPanelT, class TButtonT, class TSpeedT, class TCheckT, class TLabelT, class TBevelT, class TBarT>
void Layout(TWinControl* Panel, const std::function<void(TControl*)>& Skin)
{
    for (int i = 0; i < 60; ++i) {
        const int col = i % 6, row = i / 6;
        const int x = 10 + col * 135, y = 10 + row * 46;
        TControl* c = nullptr;
        switch (col) {
        case 0: c = Put<TButtonT>(Panel, x, y, 75, 25, "开始"); break;
        case 1: c = Put<TSpeedT>(Panel, x, y, 60, 25, "添加"); break;
        case 2: c = Put<TCheckT>(Panel, x, y, 130, 24, "直接覆盖输出文件"); break;
        case 3: c = Put<TLabelT>(Panel, x, y, 100, 17, "输出格式："); break;
        case 4: c = Put<TBevelT>(Panel, x, y, 120, 30); break;
        default: c = Put<TBarT>(Panel, x, y, 120, 19); break;
        }
        Skin(c);
    }
}

void BM_FormRepaintSkinned(benchmark::State& state)
{
    TAppScope app;
    auto* panel = Put<TbsSkinPanel>(app.Form, 0, 0, W, H);
    panel->SetAlign(alClient);
    panel->SetSkinData(app.Skin);
    Layout<TbsSkinPanel, TbsSkinButton, TbsSkinSpeedButton, TbsSkinCheckRadioBox, TbsSkinStdLabel, TbsSkinBevel,
           TbsSkinScrollBar>(panel, [&](TControl* c) {
        if (auto* s = dynamic_cast<TbsSkinControl*>(c))
            s->SetSkinData(app.Skin);
        else if (auto* g = dynamic_cast<TbsGraphicSkinControl*>(c))
            g->SetSkinData(app.Skin);
        else if (auto* l = dynamic_cast<TbsSkinStdLabel*>(c))
            l->SetSkinData(app.Skin);
        else if (auto* b = dynamic_cast<TbsSkinBevel*>(c))
            b->SetSkinData(app.Skin);
    });
    ProcessPendingMessages();
    for (auto _ : state)
        RepaintAll(app.Form->Handle());
}
BENCHMARK(BM_FormRepaintSkinned)->Unit(benchmark::kMillisecond);

// The peer: the same layout of plain controls (a progress bar stands for the bar).
void BM_FormRepaintPlain(benchmark::State& state)
{
    TAppScope app;
    auto* panel = Put<TPanel>(app.Form, 0, 0, W, H);
    panel->SetAlign(alClient);
    Layout<TPanel, TButton, TButton, TCheckBox, TLabel, TBevel, TProgressBar>(panel, [](TControl*) {});
    ProcessPendingMessages();
    for (auto _ : state)
        RepaintAll(app.Form->Handle());
}
BENCHMARK(BM_FormRepaintPlain)->Unit(benchmark::kMillisecond);

// ---- a button's hover repaint ----

TImageList* Images(TComponent* Owner)
{
    auto* il = new TImageList(Owner);
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(16, 16);
    b.Canvas()->Brush()->SetColor(clNavy);
    b.Canvas()->FillRect(Rect(2, 2, 14, 14));
    il->Add(&b, nullptr);
    return il;
}

void BM_ButtonHoverRepaint(benchmark::State& state)
{
    TAppScope app;
    auto* b = Put<TbsSkinButton>(app.Form, 10, 10, 75, 25, "开始");
    b->SetImageList(Images(app.Form));
    b->SetImageIndex(0);
    b->SetSkinData(app.Skin);
    b->FMouseIn = true;
    ProcessPendingMessages();
    for (auto _ : state)
        b->Repaint();
}
BENCHMARK(BM_ButtonHoverRepaint)->Unit(benchmark::kMicrosecond);

void BM_PlainButtonRepaint(benchmark::State& state)
{
    TAppScope app;
    auto* b = Put<TButton>(app.Form, 10, 10, 75, 25, "开始");
    ProcessPendingMessages();
    for (auto _ : state)
        b->Repaint();
}
BENCHMARK(BM_PlainButtonRepaint)->Unit(benchmark::kMicrosecond);

// The bare copy of the button's pixels into the form's back buffer.
void BM_ButtonPixelsBlit(benchmark::State& state)
{
    TAppScope app;
    TBitmap face;
    face.SetSize(75, 25);
    HDC dc = GetDC(app.Form->Handle());
    for (auto _ : state)
        BitBlt(dc, 10, 10, 75, 25, face.Canvas()->Handle(), 0, 0, SRCCOPY);
    ReleaseDC(app.Form->Handle(), dc);
}
BENCHMARK(BM_ButtonPixelsBlit)->Unit(benchmark::kMicrosecond);

// ---- a transition frame against the static face ----

void MorphingButton(TAppScope& app, TbsSkinButton*& b)
{
    const int i = app.Skin->GetControlIndex("button");
    static_cast<TbsDataSkinButtonControl*>(app.Skin->CtrlList->Items(i))->Morphing = true;
    b = Put<TbsSkinButton>(app.Form, 10, 10, 75, 25, "开始");
    b->SetSkinData(app.Skin);
    ProcessPendingMessages();
}

void BM_MorphFrame(benchmark::State& state)
{
    TAppScope app;
    TbsSkinButton* b = nullptr;
    MorphingButton(app, b);
    b->Effects.MorphStep = 2;
    for (auto _ : state)
        b->Repaint();
}
BENCHMARK(BM_MorphFrame)->Unit(benchmark::kMicrosecond);

void BM_StaticFace(benchmark::State& state)
{
    TAppScope app;
    TbsSkinButton* b = nullptr;
    MorphingButton(app, b);
    b->Effects.MorphStep = 0;
    for (auto _ : state)
        b->Repaint();
}
BENCHMARK(BM_StaticFace)->Unit(benchmark::kMicrosecond);

// ---- a thumb-drag step against the bar's repaint ----

void BM_ThumbDragStep(benchmark::State& state)
{
    TAppScope app;
    auto* bar = Put<TbsSkinScrollBar>(app.Form, 10, 10, 400, 19);
    bar->SetSkinData(app.Skin);
    bar->SetRange(0, 1000, 0, 50);
    ProcessPendingMessages();
    const TPoint o = bar->ClientToScreen(TPoint{0, 0});
    bar->CalcRects();
    const int x0 = bar->Buttons[0].R.Left + 2;
    Headless()->MouseMove(TPoint{o.X + x0, o.Y + 9});
    Headless()->MouseDown(mbiLeft, TPoint{o.X + x0, o.Y + 9});
    ProcessPendingMessages();
    int step = 0;
    for (auto _ : state) {
        // Back and forth over the track: every move changes the position.
        const int x = x0 + 1 + (step++ % 300);
        Headless()->MouseMove(TPoint{o.X + x, o.Y + 9});
        ProcessPendingMessages();
    }
    Headless()->MouseUp(mbiLeft, TPoint{o.X + x0, o.Y + 9});
    ProcessPendingMessages();
}
BENCHMARK(BM_ThumbDragStep)->Unit(benchmark::kMicrosecond);

void BM_ScrollBarRepaint(benchmark::State& state)
{
    TAppScope app;
    auto* bar = Put<TbsSkinScrollBar>(app.Form, 10, 10, 400, 19);
    bar->SetSkinData(app.Skin);
    bar->SetRange(0, 1000, 0, 50);
    ProcessPendingMessages();
    for (auto _ : state)
        bar->Repaint();
}
BENCHMARK(BM_ScrollBarRepaint)->Unit(benchmark::kMicrosecond);

// ---- memory of 1,000 buttons ----

template <class TButtonT>
void ButtonMemory(benchmark::State& state, bool Skinned)
{
    TAppScope app;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        std::vector<TButtonT*> buttons;
        for (int i = 0; i < 1000; ++i) {
            auto* b = Put<TButtonT>(app.Form, (i % 10) * 80, (i / 10) % 18 * 26, 75, 25, "开始");
            if constexpr (std::is_base_of_v<TbsSkinControl, TButtonT>)
                if (Skinned)
                    b->SetSkinData(app.Skin);
            buttons.push_back(b);
        }
        RepaintAll(app.Form->Handle());
        const size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_button"] = double(after - before) / 1000.0;
        for (TButtonT* b : buttons)
            b->Free();
        ProcessPendingMessages();
    }
}

void BM_MemorySkinnedButtons(benchmark::State& state) { ButtonMemory<TbsSkinButton>(state, true); }
BENCHMARK(BM_MemorySkinnedButtons)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MemoryPlainButtons(benchmark::State& state) { ButtonMemory<TButton>(state, false); }
BENCHMARK(BM_MemoryPlainButtons)->Iterations(3)->Unit(benchmark::kMillisecond);

}   // namespace
