// Menu benchmarks on the headless backend with the default skin, each against a peer measured in the
// same run (the two alternate, so a busy machine slows both alike); the counter "ratio" is ours over the
// peer's:
//   OpenPopup20     a 20-item popup from the engine's Popup to the presented level, against a plain WS_POPUP
//                   window of that size created, shown, filled, given the same 20 captions by DrawText and
//                   presented (the target is at most 4).
//   HoverMove       the hover moving one row down (effects off), against a full paint of the level (<= 0.3).
//   ScrollStep1000  one scroll step of a 1,000-item level, against the same step on a 40-item level (<= 1.2).
//   MenuBar         the main window's bar (827 x 22) painted, against ComposeHorzSkinImage of its face plus
//                   DrawText of its captions (<= 3).
// Reported: 1,000 open/close cycles of a popup and its submenu, with the live heap (every allocation
// counted) and the number of windows before and after.
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Forms.h"
#include "Headless.h"
#include "Menus.h"
#include "MessageLoop.h"
#include "TextEngine.h"
#include "Window.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"
#include "bsSkinMenus.h"
#include "bsUtils.h"
#include "bsSkinForm_MenuBar.h"

namespace {

using bench::Compare;
using bench::HeapNow;

// A headless application with a shown form, the default skin and the form's menu engine.
struct TScope {
    TForm* Form = nullptr;
    TbsSkinData* Skin = nullptr;
    TbsSkinMenu* Menu = nullptr;
    TScope()
    {
        TPlatform::InitHeadless();
        InitApplication();
        Form = new TForm(Application);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(50, 50, 827, 489);
        Form->Show();
        ProcessPendingMessages();
        Skin = new TbsSkinData(Application);
        auto* stored = new TbsCompressedStoredSkin(nullptr);
        TMemoryStream m;
        m.WriteBuffer(DefaultSkinData().data(), int64_t(DefaultSkinData().size()));
        stored->LoadFromCompressStream(&m);
        Skin->LoadCompressedStoredSkin(stored);
        stored->Free();
        Skin->SetEnableSkinEffects(false);
        Menu = new TbsSkinMenu(Form, Form);
    }
    ~TScope()
    {
        DoneApplication();
        ProcessPendingMessages();
        TPlatform::Shutdown();
    }
    TPopupMenu* MakeMenu(int N, const std::string& Prefix = "菜单项目 ")
    {
        auto* m = new TPopupMenu(Form);
        for (int i = 0; i < N; ++i) {
            auto* item = new TMenuItem(m);
            item->SetCaption(Prefix + std::to_string(i));
            m->Items()->Add(item);
        }
        return m;
    }
};

void Present() { ProcessPendingMessages(); }

void BM_OpenPopup20(benchmark::State& St)
{
    TScope s;
    TPopupMenu* m = s.MakeMenu(20);
    // The size the level takes, for the peer.
    s.Menu->Popup(nullptr, s.Skin, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    const int w = s.Menu->TopLevel()->Width(), h = s.Menu->TopLevel()->Height();
    s.Menu->Hide();
    Present();
    std::vector<std::string> captions;
    for (int i = 0; i < 20; ++i)
        captions.push_back(m->Items()->Items(i)->Caption());
    RegisterClass("MenuBenchPeer", CS_SAVEBITS, DefWindowProc);
    HWND peer = 0;
    Compare(
        St,
        [&] {
            s.Menu->Popup(nullptr, s.Skin, 0, TRect{100, 100, 100, 100}, m->Items(), false);
            Present();
            St.PauseTiming();
            s.Menu->Hide();
            Present();
            St.ResumeTiming();
        },
        [&] {
            peer = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "MenuBenchPeer", "", WS_POPUP, 100, 100, w, h, 0,
                                  nullptr);
            ShowWindow(peer, SW_SHOWNA);
            HDC dc = GetDC(peer);
            TRect r{0, 0, w, h};
            HBRUSH b = CreateSolidBrush(0xFFFFFF);
            FillRect(dc, &r, b);
            DeleteObject(b);
            SetBkMode(dc, TRANSPARENT);
            for (int i = 0; i < 20; ++i) {
                TRect t{30, 3 + 22 * i, w - 10, 25 + 22 * i};
                DrawText(dc, captions[size_t(i)], -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
            ReleaseDC(peer, dc);
            Present();
            St.PauseTiming();
            DestroyWindow(peer);
            Present();
            St.ResumeTiming();
        });
}
BENCHMARK(BM_OpenPopup20)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HoverMove(benchmark::State& St)
{
    TScope s;
    TPopupMenu* m = s.MakeMenu(20);
    s.Menu->Popup(nullptr, s.Skin, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = s.Menu->TopLevel();
    Present();
    int row = 0;
    auto centre = [&](int r) {
        const TRect o = w->Items(r)->ObjectRect;
        return TPoint{(o.Left + o.Right) / 2, (o.Top + o.Bottom) / 2};
    };
    Compare(
        St,
        [&] {
            row = (row + 1) % 20;
            const TPoint p = centre(row);
            w->TrackMouse(p.X, p.Y);
            Present();
        },
        [&] {
            w->Repaint();
            Present();
        });
}
BENCHMARK(BM_HoverMove)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScrollStep1000(benchmark::State& St)
{
    TScope s;
    TPopupMenu* big = s.MakeMenu(1000);
    TPopupMenu* small = s.MakeMenu(40);
    auto* menu2 = new TbsSkinMenu(s.Form, s.Form);
    s.Menu->Popup(nullptr, s.Skin, 0, TRect{100, 100, 100, 100}, big->Items(), false);
    menu2->Popup(nullptr, s.Skin, 0, TRect{400, 100, 400, 100}, small->Items(), false);
    TbsSkinPopupWindow* a = s.Menu->TopLevel();
    TbsSkinPopupWindow* b = menu2->TopLevel();
    Present();
    int64_t i = 0;
    auto step = [&](TbsSkinPopupWindow* w) {
        // Down five rows, up five rows: never at an end.
        if ((i / 5) % 2 == 0)
            w->ScrollDown(false);
        else
            w->ScrollUp(false);
        Present();
    };
    Compare(
        St, [&] { step(a); },
        [&] {
            step(b);
            ++i;
        });
}
BENCHMARK(BM_ScrollStep1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MenuBar(benchmark::State& St)
{
    TScope s;
    auto* mm = new TMainMenu(s.Form);
    std::vector<std::string> captions{"文件", "编辑", "动作", "帮助"};
    for (const std::string& c : captions) {
        auto* top = new TMenuItem(mm);
        top->SetCaption(c);
        auto* sub = new TMenuItem(mm);
        sub->SetCaption("项目");
        top->Add(sub);
        mm->Items()->Add(top);
    }
    auto* bar = new TbsSkinMainMenuBar(s.Form);
    bar->SetParent(s.Form);
    bar->SetSkinData(s.Skin);
    bar->SetMainMenu(mm);
    bar->SetBounds(0, 0, 827, 22);
    Present();
    bar->GetSkinData();
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(827, 22);
    TBitmap face;
    face.SetPixelFormat(pf32bit);
    TFont* font = bar->DefItemFont();
    Compare(
        St, [&] { bar->PaintBar(target.Canvas()); },
        [&] {
            if (bar->Picture)
                ComposeHorzSkinImage(bar->ItemsRect.Left, bar->SkinRect.Width() - bar->ItemsRect.Right, &face,
                                     bar->Picture, bar->SkinRect, 827, 0, false);
            else
                face.SetSize(827, 22);
            TCanvas* c = face.Canvas();
            c->Font()->Assign(font);
            c->Brush()->SetStyle(bsClear);
            int x = 8;
            for (const std::string& t : captions) {
                TRect r{x, 0, x + 40, 22};
                DrawText(c->Handle(), t, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                x += 48;
            }
            target.Canvas()->Draw(0, 0, &face);
        });
    St.counters["skinned"] = bar->Picture ? 1 : 0;
}
BENCHMARK(BM_MenuBar)->UseManualTime()->Unit(benchmark::kMicrosecond);

int CountWindows() { return int(TopLevelWindows().size()); }

void BM_OpenCloseCycles(benchmark::State& St)
{
    TScope s;
    TPopupMenu* m = s.MakeMenu(20);
    auto* sub = new TMenuItem(m);
    sub->SetCaption("子菜单");
    m->Items()->Add(sub);
    for (int i = 0; i < 10; ++i) {
        auto* item = new TMenuItem(m);
        item->SetCaption("项目 " + std::to_string(i));
        sub->Add(item);
    }
    auto cycle = [&] {
        s.Menu->Popup(nullptr, s.Skin, 0, TRect{100, 100, 100, 100}, m->Items(), false);
        TbsSkinPopupWindow* w = s.Menu->TopLevel();
        for (int k = 0; k < 20; ++k)
            w->PopupKeyDown(VK_DOWN);
        w->PopupKeyDown(VK_RIGHT);
        Present();
        s.Menu->Hide();
        Present();
    };
    cycle();   // the first cycle makes the caches
    const int64_t heap0 = HeapNow.load();
    const int windows0 = CountWindows();
    for (auto _ : St)
        for (int k = 0; k < 1000; ++k)
            cycle();
    St.counters["heap_delta_kb"] = double(HeapNow.load() - heap0) / 1024;
    St.counters["windows_before"] = windows0;
    St.counters["windows_after"] = CountWindows();
}
BENCHMARK(BM_OpenCloseCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

}   // namespace
