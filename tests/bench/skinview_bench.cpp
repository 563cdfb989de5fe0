// Skinned view benchmarks, each beside its peer in the same run, on the headless backend with the default
// skin: the job list's owner-data report paged through its vertical skinned bar against the platform list
// view paged by WM_VSCROLL and against a plain window painting the same cells with one TextRect each;
// a page drawn from the skin against the platform's own drawing; the skinned header's repaint against the
// platform header's; a 30-row skinned tree page against the platform tree's; the options dialog's page
// control against a skinned panel of the same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <span>
#include <string>

#include "ComCtrls.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "Streams.h"
#include "SkinBench.h"
#include "Window.h"
#include "bsDefaultSkin.h"
#include "bsSkinCtrls.h"
#include "bsSkinTabs.h"

namespace {

struct TAppScope : skinbench::TFormScope {
    TbsSkinData* SD = nullptr;
    TbsCompressedStoredSkin* Stored = nullptr;
    explicit TAppScope(int w = 620, int h = 560) : TFormScope(w, h) { SD = LoadDefaultSkin(nullptr, &Stored); }
    ~TAppScope()
    {
        Form->Free();
        Form = nullptr;
        SD->Free();
        Stored->Free();
    }
};

// The view and its windowed children (the header) painted again.
void RepaintAll(HWND h)
{
    RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ALLCHILDREN);
    PaintAllWindows();
}

// 30 pages one way, 30 back, so the view never reaches an end.
bool Down(int64_t i) { return (i / 30) % 2 == 0; }

// ---- the job list: 25 columns of which 18 are hidden, 100,000 owner-data rows ----

constexpr int kRows = 100000, kCols = 25, kViewW = 570, kViewH = 260;
constexpr int kWidths[8] = {200, 70, 70, 80, 70, 0, 80, 80};

std::string CellText(int row, int col)
{
    char b[48];
    std::snprintf(b, sizeof b, col == 0 ? "/视频/片段%d.mp4" : "%d:%d", row, col);
    return b;
}

struct TFeed : TObject {
    int64_t Fetches = 0;
    void Data(TObject*, TListItem* Item)
    {
        ++Fetches;
        Item->SetCaption(CellText(Item->Index(), 0));
        for (int c = 1; c < kCols; ++c)
            Item->SubItems()->Add(CellText(Item->Index(), c));
    }
};

template <class L>
L* JobList(TForm* Form, TFeed& Feed)
{
    auto* lv = new L(Form);
    lv->SetParent(Form);
    lv->SetBounds(0, 0, kViewW, kViewH);
    lv->SetViewStyleProp(vsReport);
    lv->SetGridLines(true);
    lv->SetRowSelect(true);
    for (int c = 0; c < kCols; ++c) {
        TListColumn* col = lv->Columns()->Add();
        col->SetCaption("列" + std::to_string(c));
        col->SetWidth(c < 8 ? kWidths[c] : 0);
        if (c >= 8 || c == 5)
            col->SetMaxWidth(1);
    }
    lv->SetOwnerData(true);
    lv->OnData = TLVOwnerDataEvent(&Feed, &TFeed::Data);
    lv->Items()->SetCount(kRows);
    return lv;
}

void BM_SkinListPageByBar(benchmark::State& state)
{
    TAppScope app;
    TFeed feed;
    auto* lv = JobList<TbsSkinListView>(app.Form, feed);
    lv->SetHeaderSkinDataName("resizetoolbutton");
    auto* v = new TbsSkinScrollBar(app.Form);
    v->SetParent(app.Form);
    v->SetKind(sbVertical);
    v->SetSkinDataName("vscrollbar");
    v->SetBounds(kViewW, 0, 19, kViewH);
    v->SetSkinData(app.SD);
    auto* h = new TbsSkinScrollBar(app.Form);
    h->SetParent(app.Form);
    h->SetBounds(0, kViewH, kViewW, 19);
    h->SetSkinData(app.SD);
    lv->SetSkinData(app.SD);
    lv->SetVScrollBar(v);
    lv->SetHScrollBar(h);
    ProcessPendingMessages();
    PaintAllWindows();
    int64_t i = 0;
    feed.Fetches = 0;
    for (auto _ : state) {
        // The bar moves a page: the view scrolls, repaints with its header, and ranges the bars again.
        v->SetPosition(v->Position() + (Down(i++) ? v->LargeChange() : -v->LargeChange()));
        RepaintAll(lv->Handle());
    }
    if (v->Position() != lv->TopIndex())
        state.SkipWithError("the bar does not follow the view");
    state.counters["fetches/page"] = double(feed.Fetches) / double(state.iterations());
    state.counters["rows/page"] = lv->VisibleRowCount();
}
BENCHMARK(BM_SkinListPageByBar)->Unit(benchmark::kMicrosecond);

void BM_PlatformListPageDown(benchmark::State& state)
{
    TAppScope app;
    TFeed feed;
    auto* lv = JobList<TListView>(app.Form, feed);
    ProcessPendingMessages();
    PaintAllWindows();
    int64_t i = 0;
    feed.Fetches = 0;
    for (auto _ : state) {
        SendMessage(lv->Handle(), WM_VSCROLL, MAKEWPARAM(Down(i++) ? SB_PAGEDOWN : SB_PAGEUP, 0), 0);
        RepaintAll(lv->Handle());
    }
    state.counters["fetches/page"] = double(feed.Fetches) / double(state.iterations());
}
BENCHMARK(BM_PlatformListPageDown)->Unit(benchmark::kMicrosecond);

// The plain peer: a window of the same size painting the header captions and the visible cells, one
// TextRect each.
class TPlainCells : public TCustomControl {
public:
    explicit TPlainCells(TComponent* o) : TCustomControl(o) {}
    int Top = 0;
    int RowH = 17, HeaderH = 19;

protected:
    void Paint() override
    {
        TCanvas* c = Canvas();
        c->Brush()->SetColor(clWindow);
        c->FillRect(ClientRect());
        c->Brush()->SetStyle(bsClear);
        int x = 0;
        for (int col = 0; col < 8; ++col) {
            if (kWidths[col] > 0)
                c->TextRect(Rect(x, 0, x + kWidths[col], HeaderH), x + 5, 3, "列" + std::to_string(col));
            x += kWidths[col];
        }
        for (int y = HeaderH, row = Top; y < Height(); y += RowH, ++row) {
            x = 0;
            for (int col = 0; col < 8 && x < Width(); ++col) {
                if (kWidths[col] > 0)
                    c->TextRect(Rect(x, y, x + kWidths[col], y + RowH), x + 2, y + 1, CellText(row, col));
                x += kWidths[col];
            }
        }
    }
};

void BM_PlainCellsPage(benchmark::State& state)
{
    TAppScope app;
    auto* p = new TPlainCells(app.Form);
    p->SetParent(app.Form);
    p->SetBounds(0, 0, kViewW, kViewH);
    ProcessPendingMessages();
    PaintAllWindows();
    const int page = (kViewH - p->HeaderH) / p->RowH;
    int64_t i = 0;
    for (auto _ : state) {
        p->Top += Down(i++) ? page : -page;
        RepaintAll(p->Handle());
    }
}
BENCHMARK(BM_PlainCellsPage)->Unit(benchmark::kMicrosecond);

// ---- a page drawn from the skin against the platform's drawing ----

template <class L>
void DrawPage(benchmark::State& state, bool Skinned)
{
    TAppScope app;
    TFeed feed;
    auto* lv = JobList<L>(app.Form, feed);
    if (auto* s = dynamic_cast<TbsSkinListView*>(lv); s && Skinned) {
        s->SetSkinData(app.SD);
        s->SetDrawSkin(true);
    }
    lv->SetItemIndex(2);
    ProcessPendingMessages();
    PaintAllWindows();
    int64_t i = 0;
    for (auto _ : state) {
        SendMessage(lv->Handle(), WM_VSCROLL, MAKEWPARAM(Down(i++) ? SB_PAGEDOWN : SB_PAGEUP, 0), 0);
        PaintAllWindows();
    }
}

void BM_SkinDrawPage(benchmark::State& state) { DrawPage<TbsSkinListView>(state, true); }
BENCHMARK(BM_SkinDrawPage)->Unit(benchmark::kMicrosecond);

void BM_PlatformDrawPage(benchmark::State& state) { DrawPage<TListView>(state, false); }
BENCHMARK(BM_PlatformDrawPage)->Unit(benchmark::kMicrosecond);

// ---- the header ----

template <class L>
void HeaderRepaint(benchmark::State& state, bool Skinned)
{
    TAppScope app;
    TFeed feed;
    auto* lv = JobList<L>(app.Form, feed);
    if (auto* s = dynamic_cast<TbsSkinListView*>(lv); s && Skinned) {
        s->SetHeaderSkinDataName("resizetoolbutton");
        s->SetSkinData(app.SD);
    }
    ProcessPendingMessages();
    PaintAllWindows();
    const HWND header = lv->HeaderHandle();
    for (auto _ : state) {
        InvalidateRect(header, nullptr, TRUE);
        PaintAllWindows();
    }
}

void BM_SkinHeaderRepaint(benchmark::State& state) { HeaderRepaint<TbsSkinListView>(state, true); }
BENCHMARK(BM_SkinHeaderRepaint)->Unit(benchmark::kMicrosecond);

void BM_PlatformHeaderRepaint(benchmark::State& state) { HeaderRepaint<TListView>(state, false); }
BENCHMARK(BM_PlatformHeaderRepaint)->Unit(benchmark::kMicrosecond);

// ---- a 30-row tree page ----

template <class T>
void TreePage(benchmark::State& state, bool Skinned)
{
    TAppScope app;
    auto* t = new T(app.Form);
    t->SetParent(app.Form);
    t->SetBorderStyle(bsNone);
    t->SetBounds(0, 0, 250, 100);
    t->Items()->BeginUpdate();
    for (int i = 0; i < 20; ++i) {
        TTreeNode* folder = t->Items()->Add(nullptr, "文件夹 " + std::to_string(i));
        for (int k = 0; k < 20; ++k)
            t->Items()->AddChild(folder, "视频 " + std::to_string(k));
    }
    t->Items()->EndUpdate();
    t->FullExpand();
    if (auto* s = dynamic_cast<TbsSkinCustomTreeView*>(t); s && Skinned) {
        s->SetSkinData(app.SD);
        s->SetDrawSkin(true);
    }
    // Tall enough for 30 rows.
    t->SetBounds(0, 0, 250, t->RowHeight() * 30);
    t->SetSelected(t->Items()->Item(3));
    ProcessPendingMessages();
    PaintAllWindows();
    if (t->VisibleCount() != 30)
        state.SkipWithError("not 30 rows");
    int64_t i = 0;
    for (auto _ : state) {
        SendMessage(t->Handle(), WM_VSCROLL, MAKEWPARAM(Down(i++) ? SB_PAGEDOWN : SB_PAGEUP, 0), 0);
        PaintAllWindows();
    }
}

void BM_SkinTreePage(benchmark::State& state) { TreePage<TbsSkinCustomTreeView>(state, true); }
BENCHMARK(BM_SkinTreePage)->Unit(benchmark::kMicrosecond);

void BM_PlatformTreePage(benchmark::State& state) { TreePage<TTreeView>(state, false); }
BENCHMARK(BM_PlatformTreePage)->Unit(benchmark::kMicrosecond);

// ---- the options dialog's page control against a skinned panel ----

void BM_OptionsPageControlPaint(benchmark::State& state)
{
    TAppScope app;
    auto* pc = new TbsSkinPageControl(app.Form);
    pc->SetParent(app.Form);
    pc->SetBounds(0, 0, 471, 378);
    pc->SetButtonTabSkinDataName("resizetoolbutton");
    for (const char* caption : {"CPU", "常规"}) {
        auto* p = new TbsSkinTabSheet(app.Form);
        p->SetPageControl(pc);
        p->SetCaption(caption);
    }
    pc->SetActivePageIndex(0);
    pc->SetSkinData(app.SD);
    ProcessPendingMessages();
    PaintAllWindows();
    for (auto _ : state)
        RepaintAll(pc->Handle());
}
BENCHMARK(BM_OptionsPageControlPaint)->Unit(benchmark::kMicrosecond);

void BM_PanelPaint(benchmark::State& state)
{
    TAppScope app;
    auto* p = new TbsSkinPanel(app.Form);
    p->SetParent(app.Form);
    p->SetBounds(0, 0, 471, 378);
    p->SetSkinData(app.SD);
    ProcessPendingMessages();
    PaintAllWindows();
    for (auto _ : state)
        RepaintAll(p->Handle());
}
BENCHMARK(BM_PanelPaint)->Unit(benchmark::kMicrosecond);

}   // namespace
