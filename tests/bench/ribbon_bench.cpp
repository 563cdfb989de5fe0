// Ribbon benchmarks on the headless backend with the test font, the default skin (argument 0) and the
// ribbon's probe skin (argument 1), each against a peer measured in the same run (the two alternate, so a
// busy machine slows both alike); the counter "ratio" is ours over the peer's. The ribbon is 827 x 115 with
// five tabs whose pages hold 30 speed buttons each; the peer is a tool bar of that size with the same 30
// buttons.
//   FullRepaint     ribbon, shown page and its buttons painted, against the tool bar's repaint (<= 1.5)
//   TabSwitch       a press on another tab until painted, against the tool bar's repaint (<= 2)
//   TabHover        the pointer moving to another tab until painted, against the ribbon's full repaint (<= 0.3)
//   PageScrollStep  one step of a page with 60 overflowing buttons, against the tool bar's step over the
//                   same content (<= 1.2)
//   AppMenuOpen20   the application menu of 20 command items opened by a press until painted, against a
//                   skin popup menu of the same 20 items opened and painted (<= 2)
//   Tabs1000        layout and paint with 1,000 tabs, against 100 tabs (<= 12)
//   Menu10000       a 10,000-item menu painted, against a 20-item one (<= 2)
// Reported: the ribbon's heap against five such tool bars' (every allocation counted, after both were made
// and freed once; <= 1.2).
#include <span>
#include <string>

#include "BenchSupport.h"
#include "Forms.h"
#include "Headless.h"
#include "Menus.h"
#include "MessageLoop.h"
#include "RibbonProbeSkin.h"
#include "Streams.h"
#include "TextEngine.h"
#include "Window.h"
#include "DefaultSkinLoad.h"
#include "bsDefaultSkin.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinMenus.h"
#include "bsribbon.h"

namespace {

using bench::Compare;
using bench::HeapNow;

constexpr int kW = 827, kH = 115, kButtons = 30;

struct TScope {
    TForm* Form = nullptr;
    TbsSkinData* SD = nullptr;
    TbsCompressedStoredSkin* Stored = nullptr;
    explicit TScope(bool Probe)
    {
        TPlatform::InitHeadless();
        InitApplication();
        SetFontSubstitute("*", "PlatformTest");
        SD = LoadDefaultSkin(nullptr, &Stored);
        SD->SetEnableSkinEffects(false);
        if (Probe)
            ribbonprobe::ApplyRibbonProbe(SD);
        Form = new TForm(Application);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, kW, 600);
        Form->Font()->SetHeight(-13);
        Form->Show();
        ProcessPendingMessages();
    }
    ~TScope()
    {
        Form->Free();
        ProcessPendingMessages();
        SD->Free();
        Stored->Free();
        SetFontSubstitute("*", "");
        DoneApplication();
        TPlatform::Shutdown();
    }
    void Buttons(TWinControl* Parent, int N)
    {
        for (int i = 0; i < N; ++i) {
            auto* b = new TbsSkinSpeedButton(Form);
            b->SetParent(Parent);
            b->SetSkinData(SD);
            b->SetCaption("B" + std::to_string(i));
            b->SetBounds(2 + i * 26, 2, 26, 70);
        }
    }
    TbsRibbon* Ribbon(int Tabs = 5, int PerPage = kButtons)
    {
        auto* r = new TbsRibbon(Form);
        r->SetParent(Form);
        r->SetAlign(alNone);
        r->SetBounds(0, 0, kW, kH);
        r->SetSkinData(SD);
        for (int t = 0; t < Tabs; ++t) {
            TbsRibbonPage* p = r->Tabs()->Add()->Page();
            p->SetCaption("Tab" + std::to_string(t));
            if (PerPage)
                Buttons(p, PerPage);
        }
        r->SetTabIndex(0);
        ProcessPendingMessages();
        return r;
    }
    TbsSkinToolBar* ToolBar(int Top, int N = kButtons)
    {
        auto* tb = new TbsSkinToolBar(Form);
        tb->SetParent(Form);
        tb->SetBounds(0, Top, kW, kH);
        tb->SetSkinData(SD);
        Buttons(tb, N);
        ProcessPendingMessages();
        return tb;
    }
};

void RepaintAll(TWinControl* C)
{
    RedrawWindow(C->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    PaintAllWindows();
}

TPoint TabCentre(TbsRibbon* R, int I)
{
    const TRect& r = R->Tabs()->GetItem(I)->ItemRect;
    return R->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

void BM_FullRepaint(benchmark::State& St)
{
    TScope s(St.range(0) != 0);
    TbsRibbon* r = s.Ribbon();
    TbsSkinToolBar* tb = s.ToolBar(200);
    Compare(St, [&] { RepaintAll(r); }, [&] { RepaintAll(tb); });
}
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TabSwitch(benchmark::State& St)
{
    TScope s(St.range(0) != 0);
    TbsRibbon* r = s.Ribbon();
    TbsSkinToolBar* tb = s.ToolBar(200);
    RepaintAll(r);
    int next = 1;
    Compare(
        St,
        [&] {
            Headless()->MouseDown(mbiLeft, TabCentre(r, next));
            ProcessPendingMessages();
        },
        [&] { RepaintAll(tb); },
        [&] {
            Headless()->MouseUp(mbiLeft, TabCentre(r, next));
            ProcessPendingMessages();
            next = (next + 1) % 5;
        });
    if (r->TabIndex() != (next + 4) % 5)
        St.SkipWithError("the press did not select the tab");
}
BENCHMARK(BM_TabSwitch)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TabHover(benchmark::State& St)
{
    TScope s(St.range(0) != 0);
    TbsRibbon* r = s.Ribbon();
    RepaintAll(r);
    int i = 1;
    Compare(
        St,
        [&] {
            Headless()->MouseMove(TabCentre(r, i));
            ProcessPendingMessages();
        },
        [&] { RepaintAll(r); }, [&] { i = i == 1 ? 2 : 1; });
}
BENCHMARK(BM_TabHover)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PageScrollStep(benchmark::State& St)
{
    TScope s(St.range(0) != 0);
    TbsRibbon* r = s.Ribbon(5, 60);
    TbsSkinToolBar* tb = s.ToolBar(200, 60);
    TbsRibbonPage* p = r->ActivePage();
    p->SetScrollOffset(26);
    tb->SetScrollOffset(26);
    tb->CanScroll = true;
    tb->SetBounds(tb->Left(), tb->Top(), tb->Width(), tb->Height());
    ProcessPendingMessages();
    if (!p->ButtonsShown() || !tb->ArrowsShown())
        St.SkipWithError("the page or the tool bar does not overflow");
    int64_t i = 0;
    Compare(
        St,
        [&] {
            p->ScrollStep((i / 20) % 2 == 0 ? 1 : 0);
            PaintAllWindows();
        },
        [&] {
            tb->ScrollStep((i / 20) % 2 == 0 ? 1 : 0);
            PaintAllWindows();
        },
        [&] { ++i; });
}
BENCHMARK(BM_PageScrollStep)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AppMenuOpen20(benchmark::State& St)
{
    TScope s(St.range(0) != 0);
    TbsRibbon* r = s.Ribbon(5, 0);
    auto* m = new TbsAppMenu(s.Form);
    m->SetParent(s.Form);
    m->SetSkinData(s.SD);
    r->SetAppMenu(m);
    for (int i = 0; i < 20; ++i)
        m->Items()->Add()->SetCaption("Command " + std::to_string(i));
    auto* frame = new TbsSkinForm(s.Form);
    frame->SetSkinData(s.SD);
    auto* popup = new TbsSkinPopupMenu(s.Form);
    for (int i = 0; i < 20; ++i) {
        auto* it = new TMenuItem(popup);
        it->SetCaption("Command " + std::to_string(i));
        popup->Items()->Add(it);
    }
    TControl* b = r->AppButton();
    const TPoint at = b->ClientToScreen(TPoint{b->Width() / 2, b->Height() / 2});
    Compare(
        St,
        [&] {
            Headless()->MouseDown(mbiLeft, at);
            ProcessPendingMessages();
        },
        [&] {
            popup->PopupFromRect2(s.Form, Rect(10, 10, 10, 10), false);
            ProcessPendingMessages();
        },
        [&] {
            Headless()->MouseUp(mbiLeft, at);
            r->HideAppMenu(nullptr);
            frame->SkinMenu->Hide();
            ProcessPendingMessages();
        });
}
BENCHMARK(BM_AppMenuOpen20)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Tabs1000(benchmark::State& St)
{
    TScope s(St.range(0) != 0);
    auto make = [&](int n) {
        auto* r = new TbsRibbon(s.Form);
        r->SetParent(s.Form);
        r->SetAlign(alNone);
        r->SetBounds(0, 0, kW, kH);
        r->SetSkinData(s.SD);
        for (int i = 0; i < n; ++i)
            static_cast<TCollection*>(r->Tabs())->Add();
        r->SetTabIndex(0);
        return r;
    };
    TbsRibbon* big = make(1000);
    TbsRibbon* small = make(100);
    small->SetTop(200);
    Compare(St, [&] { RepaintAll(big); }, [&] { RepaintAll(small); });
}
BENCHMARK(BM_Tabs1000)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Menu10000(benchmark::State& St)
{
    TScope s(St.range(0) != 0);
    auto make = [&](int n, int top) {
        auto* m = new TbsAppMenu(s.Form);
        m->SetParent(s.Form);
        m->SetSkinData(s.SD);
        m->SetBounds(0, top, kW, 280);
        m->Items()->BeginUpdate();
        for (int i = 0; i < n; ++i)
            m->Items()->Add()->SetCaption("Command " + std::to_string(i));
        m->Items()->EndUpdate();
        m->UpdateScrollInfo();
        ProcessPendingMessages();
        return m;
    };
    TbsAppMenu* big = make(10000, 0);
    TbsAppMenu* small = make(20, 300);
    Compare(St, [&] { RepaintAll(big); }, [&] { RepaintAll(small); });
}
BENCHMARK(BM_Menu10000)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Heap(benchmark::State& St)
{
    for (auto _ : St) {
        TScope s(St.range(0) != 0);
        // Caches filled on first use (fonts, glyphs, skin pictures) are not charged to either side.
        {
            TbsRibbon* warm = s.Ribbon();
            TbsSkinToolBar* tb = s.ToolBar(150);
            RepaintAll(s.Form);
            warm->Free();
            tb->Free();
            ProcessPendingMessages();
        }
        const int64_t h0 = HeapNow.load();
        TbsRibbon* r = s.Ribbon();
        RepaintAll(r);
        const int64_t h1 = HeapNow.load();
        for (int i = 0; i < 5; ++i)
            RepaintAll(s.ToolBar(150 + i * 5));
        const int64_t h2 = HeapNow.load();
        St.counters["ribbon_kb"] = double(h1 - h0) / 1024.0;
        St.counters["toolbars_kb"] = double(h2 - h1) / 1024.0;
        St.counters["ratio"] = double(h1 - h0) / double(h2 - h1);
    }
}
BENCHMARK(BM_Heap)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}   // namespace
