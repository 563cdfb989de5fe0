// The skinned list, combo and edit controls against peers measured in the same run, on the headless
// backend with the default skin:
// - a closed skinned combo whose list was shown once, refilled (Items.Clear, 10,000 adds, ItemIndex :=
//   5,000), against the platform's TComboBox doing the same;
// - the combo's DropDown up to its first presented paint, against showing a plain popup of the same size
//   that draws the same 8 row texts with one TextRect each;
// - 10,000 adds to a list box with and without HorizontalExtent;
// - an office combo refilled with 100 and with 1,000 items (compare the time per item);
// - a character typed into the skinned edit (buffered repaint of its face behind the text), against the
//   same into a platform TEdit of the same size.
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "TextEngine.h"
#include "SkinBench.h"
#include "Window.h"
#include "bsDefaultSkin.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"

namespace {

struct TAppScope : skinbench::TFormScope {
    TAppScope() : TFormScope(600, 400, true, true) {}
    // A new control of class C on the form at the given bounds.
    template <class C>
    C* Put(int X, int Y, int W, int H)
    {
        auto* c = new C(Form);
        c->SetParent(Form);
        c->SetBounds(X, Y, W, H);
        return c;
    }
};

const std::vector<std::string>& ItemTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 10000; ++i)
            v.push_back("640x480 " + std::to_string(i) + " kbps");
        return v;
    }();
    return texts;
}

// ---- refilling a combo ----

// Each round the items cleared, the 10,000 texts added and row 5,000 selected.
template <class C>
void RefillRounds(benchmark::State& state, C* c)
{
    for (auto _ : state) {
        c->Items()->Clear();
        for (const std::string& t : ItemTexts())
            c->Items()->Add(t);
        c->SetItemIndex(5000);
    }
    benchmark::DoNotOptimize(c->Text());
}

void BM_SkinComboRefill(benchmark::State& state)
{
    TAppScope app;
    auto* c = app.Put<TbsSkinComboBox>(10, 10, 160, 20);
    c->SetSkinData(app.Skin);
    c->Items()->Add("shown once");
    c->DropDown();
    ProcessPendingMessages();
    c->CloseUp(false);
    ProcessPendingMessages();
    RefillRounds(state, c);
}
BENCHMARK(BM_SkinComboRefill)->Unit(benchmark::kMillisecond);

void BM_PlatformComboRefill(benchmark::State& state)
{
    TAppScope app;
    auto* c = app.Put<TComboBox>(10, 10, 160, 20);
    c->SetStyle(csDropDownList);
    ProcessPendingMessages();
    RefillRounds(state, c);
}
BENCHMARK(BM_PlatformComboRefill)->Unit(benchmark::kMillisecond);

// ---- opening the list ----

void BM_SkinComboDropDown(benchmark::State& state)
{
    TAppScope app;
    auto* c = app.Put<TbsSkinComboBox>(10, 10, 160, 20);
    c->SetSkinData(app.Skin);
    for (int i = 0; i < int(state.range(0)); ++i)
        c->Items()->Add(ItemTexts()[size_t(i)]);
    c->SetItemIndex(0);
    ProcessPendingMessages();
    for (auto _ : state) {
        c->DropDown();
        PaintAllWindows();
        state.PauseTiming();
        c->CloseUp(false);
        ProcessPendingMessages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SkinComboDropDown)->Arg(8)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The peer: a plain popup that draws 8 rows of text, one TextRect each.
class TPlainPopup : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TCustomControl::CreateParams(Params);
        Params.Style = WS_POPUP | WS_CLIPCHILDREN;
        Params.ExStyle = WS_EX_TOOLWINDOW;
    }
    void Paint() override
    {
        // The list's item font: "Tahoma", 13 pixels.
        TCanvas* c = Canvas();
        c->Font()->SetName("Tahoma");
        c->Font()->SetHeight(13);
        for (int i = 0; i < 8; ++i)
            c->TextRect(Rect(0, i * 20, Width(), i * 20 + 20), 2, i * 20 + 3, ItemTexts()[size_t(i)]);
    }
};

void BM_PlainPopupShow(benchmark::State& state)
{
    TAppScope app;
    auto* owner = app.Put<TPanel>(10, 10, 160, 20);
    auto* p = new TPlainPopup(app.Form);
    p->SetVisible(false);
    p->SetParent(owner);
    p->SetBounds(10, 30, 160, 8 * 20 + 4);
    ProcessPendingMessages();
    for (auto _ : state) {
        SetWindowPos(p->Handle(), HWND_TOP, 10, 30, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        p->SetVisible(true);
        PaintAllWindows();
        state.PauseTiming();
        p->SetVisible(false);
        ProcessPendingMessages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainPopupShow)->Unit(benchmark::kMicrosecond);

// ---- a list box with and without the horizontal bar ----

void BM_ListBoxAdds(benchmark::State& state)
{
    TAppScope app;
    auto* l = app.Put<TbsSkinListBox>(10, 10, 200, 200);
    l->SetSkinData(app.Skin);
    l->SetHorizontalExtent(state.range(0) != 0);
    ProcessPendingMessages();
    for (auto _ : state) {
        l->Clear();
        for (const std::string& t : ItemTexts())
            l->Items()->Add(t);
    }
    state.SetLabel(state.range(0) ? "HorizontalExtent" : "plain");
}
BENCHMARK(BM_ListBoxAdds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- an office combo refilled ----

void BM_OfficeComboRefill(benchmark::State& state)
{
    TAppScope app;
    auto* c = app.Put<TbsSkinOfficeComboBox>(10, 10, 200, 41);
    c->SetSkinData(app.Skin);
    c->Items()->Add()->SetCaption("shown once");
    c->DropDown();
    ProcessPendingMessages();
    c->CloseUp(false);
    ProcessPendingMessages();
    const int n = int(state.range(0));
    for (auto _ : state) {
        c->Items()->Clear();
        for (int i = 0; i < n; ++i) {
            TbsSkinOfficeItem* it = c->Items()->Add();
            it->SetCaption(ItemTexts()[size_t(i)]);
            it->SetTitle("MP4");
            it->SetImageIndex(i % 18);
        }
        c->SetItemIndex(0);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OfficeComboRefill)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// ---- typing ----

template <class TEditClass>
void TypeInto(benchmark::State& state, TEditClass* e)
{
    e->SetFocus();
    ProcessPendingMessages();
    int64_t n = 0;
    for (auto _ : state) {
        SendMessage(e->Handle(), WM_CHAR, 'x', 0);
        PaintAllWindows();
        if (++n % 64 == 0) {
            state.PauseTiming();
            e->SetText("");
            ProcessPendingMessages();
            state.ResumeTiming();
        }
    }
}

void BM_TypeIntoSkinEdit(benchmark::State& state)
{
    TAppScope app;
    auto* e = app.Put<TbsSkinEdit>(10, 10, 300, 22);
    e->SetSkinData(app.Skin);
    TypeInto(state, e);
}
BENCHMARK(BM_TypeIntoSkinEdit)->Unit(benchmark::kMicrosecond);

void BM_TypeIntoPlatformEdit(benchmark::State& state)
{
    TAppScope app;
    auto* e = app.Put<TEdit>(10, 10, 300, 22);
    TypeInto(state, e);
}
BENCHMARK(BM_TypeIntoPlatformEdit)->Unit(benchmark::kMicrosecond);

}   // namespace
