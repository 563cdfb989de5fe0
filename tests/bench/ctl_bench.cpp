// Standard control benchmarks, each beside its peer in the same run: an owner-data report view paging
// against a bare fill-and-text loop, item and node loading at two sizes, typing into small and large
// editors, memo line loading against a string list, list box prefix search against a bare loop, and tree
// paging among many or few nodes.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "StdCtrls.h"
#include "TextEngine.h"
#include "SkinBench.h"
#include "Window.h"

namespace {

// Drives standard controls on a headless form through window messages and their own methods, and
// forces the painting inside the loop where painting is part of the cost. The benchmarks that need
// a window open a TAppScope first: it is destroyed after the locals declared below it, and its
// form owns the controls made on it. Set-up is done before the loop or with the timer paused.
// Pairs with two sizes do the same total work or the same single step at each size, so their times
// can be compared directly. Several loops check their outcome and report an error instead of a
// meaningless figure.
struct TAppScope : skinbench::TFormScope {
    explicit TAppScope(int w = 600, int h = 300) : TFormScope(w, h) {}
};

using skinbench::PageScroll;
using skinbench::Repaint;

// Page keys: 30 pages down, 30 up, so the view never reaches an end.
WPARAM PageKey(int64_t i) { return (i / 30) % 2 == 0 ? VK_NEXT : VK_PRIOR; }

// ---- owner-data report view against the bare loop ----

// The job list: 25 columns of which 18 are hidden (width 0), so 7 of 80 px show.
constexpr int kRows = 10000, kCols = 25, kShownCols = 7, kColWidth = 80, kViewW = 570, kViewH = 260;

std::string CellText(int row, int col)
{
    // The longest text asked for here, "Row 9999 col 24", takes 15 characters, and snprintf would
    // cut a longer one at 31.
    char b[32];
    std::snprintf(b, sizeof b, "Row %d col %d", row, col);
    return b;
}

// Supplies a row when the view asks for it: the caption is column 0 and the 24 sub-items are
// columns 1 to 24. The texts of the 18 hidden columns are made too, which is why the bare grid
// makes them as well.
struct TFeed : TObject {
    void Data(TObject*, TListItem* Item)
    {
        Item->SetCaption(CellText(Item->Index(), 0));
        for (int c = 1; c < kCols; ++c)
            Item->SubItems()->Add(CellText(Item->Index(), c));
    }
};

void BM_OwnerDataReportPageDown(benchmark::State& state)
{
    TAppScope app;
    TFeed feed;
    auto* lv = new TListView(app.Form);
    lv->SetParent(app.Form);
    lv->SetBounds(0, 0, kViewW, kViewH);
    lv->SetViewStyleProp(vsReport);
    lv->SetRowSelect(true);
    for (int c = 0; c < kCols; ++c) {
        TListColumn* col = lv->Columns()->Add();
        col->SetCaption("Column " + std::to_string(c));
        // Seven columns of 80 px take 560 of the view's 570 px, so the shown columns fit without
        // scrolling sideways.
        col->SetWidth(c < kShownCols ? kColWidth : 0);
    }
    // In owner-data mode the view is given only a row count and fetches the texts through OnData,
    // so no 10,000 items are built before the loop.
    lv->SetOwnerData(true);
    lv->OnData = TLVOwnerDataEvent(&feed, &TFeed::Data);
    lv->Items()->SetCount(kRows);
    skinbench::PageThrough(state, lv);
}
BENCHMARK(BM_OwnerDataReportPageDown)->Unit(benchmark::kMicrosecond);

// The peer: a control of the same size painting the same visible cells with FillRect and DrawText,
// the text made per cell as the view's rows are.
class TBareGrid : public TCustomControl {
public:
    explicit TBareGrid(TComponent* o) : TCustomControl(o) {}
    // Top is the data row painted just under the header. RowH sets both the line spacing and, in
    // the benchmark, the page size.
    int Top = 0, RowH = 17;

protected:
    void Paint() override
    {
        HDC dc = Canvas()->Handle();
        Canvas()->Brush()->SetColor(clWindow);
        Canvas()->FillRect(ClientRect());
        SetBkMode(dc, TRANSPARENT);
        // The header row, then one line per row.
        for (int y = 0, row = Top - 1; y < Height(); y += RowH, ++row) {
            // All 25 texts are made although at most 7 are drawn, to match the work TFeed does for
            // a row. The header is the pass where row is Top - 1.
            std::vector<std::string> texts;
            for (int c = 0; c < kCols; ++c)
                texts.push_back(row < Top ? "Column " + std::to_string(c) : CellText(row, c));
            for (int c = 0; c < kShownCols && c * kColWidth < Width(); ++c) {
                // The text is inset by 2 px on both sides: column 1 spans 80 to 160 and its text
                // gets 82 to 158.
                TRect r = Rect(c * kColWidth + 2, y, (c + 1) * kColWidth - 2, y + RowH);
                // Only the header and the first data row get a fill per cell; the other rows rely
                // on the fill of the whole client area above.
                if (row < Top || row == Top)
                    Canvas()->FillRect(r);
                DrawText(dc, texts[size_t(c)], -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            }
        }
    }
};

void BM_BareCellLoopPageDown(benchmark::State& state)
{
    TAppScope app;
    auto* g = new TBareGrid(app.Form);
    g->SetParent(app.Form);
    g->SetBounds(0, 0, kViewW, kViewH);
    // The first paint happens here, so that its one-time costs stay out of the loop.
    ProcessPendingMessages();
    PaintAllWindows();
    int64_t i = 0;
    // 260 / 17 gives 15 lines, less one for the header: 14 rows a page. Thirty pages down bring
    // Top to 420 and thirty up bring it back to 0, so it stays within the 10,000 rows and never
    // goes negative.
    const int page = kViewH / g->RowH - 1;
    for (auto _ : state) {
        g->Top += PageScroll(i++) == SB_PAGEDOWN ? page : -page;
        Repaint(g->Handle());
    }
}
BENCHMARK(BM_BareCellLoopPageDown)->Unit(benchmark::kMicrosecond);

// ---- list view items: one load of 10,000 against ten loads of 1,000 ----

void LoadListView(TListView* lv, int n)
{
    // The update bracket spans the whole load, so the view can put off its refreshing until the
    // last item is in.
    lv->Items()->BeginUpdate();
    for (int i = 0; i < n; ++i) {
        TListItem* it = lv->Items()->Add();
        it->SetCaption(CellText(i, 0));
        it->SubItems()->Add(CellText(i, 1));
        it->SubItems()->Add(CellText(i, 2));
    }
    lv->Items()->EndUpdate();
}

TListView* MakeReportView(TForm* f)
{
    auto* lv = new TListView(f);
    lv->SetParent(f);
    lv->SetBounds(0, 0, kViewW, kViewH);
    lv->SetViewStyleProp(vsReport);
    for (int c = 0; c < 3; ++c)
        lv->Columns()->Add()->SetWidth(120);
    return lv;
}

void BM_ListViewLoad(benchmark::State& state)
{
    TAppScope app;
    // Each round loads 10,000 rows in total, as one load or as ten of 1,000. Equal times mean the
    // cost per item does not grow with the list. A size that does not divide 10,000 would break
    // the comparison.
    const int n = int(state.range(0)), times = 10000 / n;
    for (auto _ : state) {
        for (int k = 0; k < times; ++k) {
            state.PauseTiming();
            // Each load gets a new, empty view; making and freeing it are left out of the time,
            // while the paint after the load is counted.
            TListView* lv = MakeReportView(app.Form);
            ProcessPendingMessages();
            state.ResumeTiming();
            LoadListView(lv, n);
            PaintAllWindows();
            state.PauseTiming();
            lv->Free();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ListViewLoad)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

// ---- typing into an editor holding 100 bytes or 100 kB ----

std::string Filler(size_t bytes, bool lines)
{
    std::string s;
    // With lines, a break goes in whenever the length is 48 modulo 50, giving 48 letters and two
    // bytes of CR LF: 100 bytes make 2 such lines, 100,000 make 2,000. The break is added whole,
    // so a request for 49 bytes returns 50.
    while (s.size() < bytes)
        s += lines && s.size() % 50 == 48 ? "\r\n" : std::string("abcdefgh").substr(s.size() % 8, 1);
    return s;
}

struct TChangeCount : TObject {
    int64_t Count = 0;
    void Changed(TObject*) { ++Count; }
};

// Times one character typed in the middle of the text, with its repaint. The backspace that
// follows is not timed; it restores the text, so each round meets the same length however many
// rounds run.
void TypeMid(benchmark::State& state, TCustomEdit* e, size_t len)
{
    TChangeCount changes;
    // Hooked up only after the callers have set the text, so the count holds just the changes made
    // by the keys.
    e->OnChange = TNotifyEvent(&changes, &TChangeCount::Changed);
    ProcessPendingMessages();
    PaintAllWindows();
    for (auto _ : state) {
        state.PauseTiming();
        e->SetSelStart(int(len / 2));
        // An empty selection makes the key insert instead of replacing something.
        e->SetSelLength(0);
        state.ResumeTiming();
        SendMessage(e->Handle(), WM_CHAR, 'x', 0);
        PaintAllWindows();
        state.PauseTiming();
        SendMessage(e->Handle(), WM_CHAR, VK_BACK, 0);
        PaintAllWindows();
        state.ResumeTiming();
    }
    // Each round changes the text twice, once by the letter and once by the backspace: 1,000
    // rounds must give 2,000 calls.
    if (changes.Count != 2 * state.iterations())
        state.SkipWithError("OnChange missed");
    // The handler points at the local counter, while the editor lives on until the form is freed,
    // so it must be unhooked before returning.
    e->OnChange = TNotifyEvent();
}

void BM_EditTypeMid(benchmark::State& state)
{
    TAppScope app;
    auto* e = new TEdit(app.Form);
    e->SetParent(app.Form);
    e->SetBounds(0, 0, 400, 21);
    e->SetMaxLength(0);
    const std::string text = Filler(size_t(state.range(0)), false);
    e->SetText(text);
    e->SetFocus();
    TypeMid(state, e, text.size());
}
BENCHMARK(BM_EditTypeMid)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_MemoTypeMid(benchmark::State& state)
{
    TAppScope app;
    auto* m = new TMemo(app.Form);
    m->SetParent(app.Form);
    m->SetBounds(0, 0, 400, 280);
    const std::string text = Filler(size_t(state.range(0)), true);
    m->SetText(text);
    m->SetFocus();
    TypeMid(state, m, text.size());
    state.counters["lines"] = double(m->Lines()->Count());
}
BENCHMARK(BM_MemoTypeMid)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---- Lines.Add on a hidden memo against a string list ----

void BM_HiddenMemoLinesAdd(benchmark::State& state)
{
    TAppScope app;
    for (auto _ : state) {
        state.PauseTiming();
        auto* m = new TMemo(app.Form);
        // Hidden before it gets its parent, so that it never appears and the loop measures the
        // lines alone, without painting.
        m->SetVisible(false);
        m->SetParent(app.Form);
        m->SetBounds(0, 0, 400, 280);
        ProcessPendingMessages();
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i)
            m->Lines()->Add("Converted clip number " + std::to_string(i));
        state.PauseTiming();
        m->Free();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HiddenMemoLinesAdd)->Unit(benchmark::kMillisecond);

void BM_StringListAdd(benchmark::State& state)
{
    for (auto _ : state) {
        // The list is built and destroyed inside the timed part, whereas the memo's creation and
        // release are left out on the other side.
        TStringList list;
        for (int i = 0; i < 100000; ++i)
            list.Add("Converted clip number " + std::to_string(i));
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_StringListAdd)->Unit(benchmark::kMillisecond);

// ---- list box prefix search over 100,000 items against a bare loop ----

constexpr int kBoxItems = 100000;
// Matches only the last item, "Item 99999 of the batch", and only when case is ignored, so a
// search has to go through the whole list.
const char* const kWanted = "ITEM 99999";

void BM_ListBoxFindString(benchmark::State& state)
{
    TAppScope app;
    auto* lb = new TListBox(app.Form);
    lb->SetParent(app.Form);
    lb->SetBounds(0, 0, 300, 280);
    lb->Items()->BeginUpdate();
    for (int i = 0; i < kBoxItems; ++i)
        lb->Items()->Add("Item " + std::to_string(i) + " of the batch");
    lb->Items()->EndUpdate();
    ProcessPendingMessages();
    LRESULT found = 0;
    // A start index of -1 makes LB_FINDSTRING search from the first item, so each round repeats
    // the full scan.
    for (auto _ : state)
        found = SendMessage(lb->Handle(), LB_FINDSTRING, WPARAM(-1), LPARAM(kWanted));
    // The match is index 99,999. A search that minds case or wants the whole text would find
    // nothing and end up here.
    if (found != kBoxItems - 1)
        state.SkipWithError("LB_FINDSTRING missed");
}
BENCHMARK(BM_ListBoxFindString)->Unit(benchmark::kMicrosecond);

void BM_BarePrefixLoop(benchmark::State& state)
{
    std::vector<std::string> items;
    for (int i = 0; i < kBoxItems; ++i)
        items.push_back("Item " + std::to_string(i) + " of the batch");
    const std::string wanted = kWanted;
    int found = -1;
    for (auto _ : state) {
        // Reset in each round, since the inner loop stops as soon as found is no longer negative.
        found = -1;
        for (size_t i = 0; i < items.size() && found < 0; ++i) {
            const std::string& s = items[i];
            // Skipping shorter items keeps s[k] in range, as k stays below the wanted length.
            if (s.size() < wanted.size())
                continue;
            size_t k = 0;
            // The casts are needed because tolower is undefined for negative values other than
            // EOF, which a plain char can hold.
            while (k < wanted.size() && std::tolower(static_cast<unsigned char>(s[k])) ==
                                            std::tolower(static_cast<unsigned char>(wanted[k])))
                ++k;
            if (k == wanted.size())
                found = int(i);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BarePrefixLoop)->Unit(benchmark::kMicrosecond);

// ---- tree view: expanding a node that adds 10,000 children against ten of 1,000 ----

struct TAdder : TObject {
    int Count = 0;
    // Runs inside Expand, so the time of the expansion includes adding the children. Count is set
    // before the tree is used.
    void Expanding(TObject* Sender, TTreeNode* Node, bool&)
    {
        auto* tv = static_cast<TTreeView*>(Sender);
        for (int i = 0; i < Count; ++i)
            tv->Items()->AddChild(Node, "Clip " + std::to_string(i));
    }
};

void BM_TreeExpandAdding(benchmark::State& state)
{
    TAppScope app;
    TAdder adder;
    adder.Count = int(state.range(0));
    const int times = 10000 / adder.Count;
    for (auto _ : state) {
        for (int k = 0; k < times; ++k) {
            state.PauseTiming();
            auto* tv = new TTreeView(app.Form);
            tv->SetParent(app.Form);
            tv->SetBounds(0, 0, 300, 280);
            tv->OnExpanding = TTVExpandingEvent(&adder, &TAdder::Expanding);
            TTreeNode* root = tv->Items()->AddChild(nullptr, "Folder");
            // The folder has no children yet; this flag marks it as expandable, so that Expand
            // raises OnExpanding and the children get added there.
            root->SetHasChildren(true);
            ProcessPendingMessages();
            PaintAllWindows();
            state.ResumeTiming();
            // False expands this node alone, not its descendants.
            root->Expand(false);
            PaintAllWindows();
            state.PauseTiming();
            tv->Free();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TreeExpandAdding)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

// ---- tree view: paging among 100,000 or 1,000 shown nodes ----

void BM_TreePageDown(benchmark::State& state)
{
    TAppScope app;
    const int n = int(state.range(0));
    auto* tv = new TTreeView(app.Form);
    tv->SetParent(app.Form);
    tv->SetBounds(0, 0, 300, 280);
    tv->Items()->BeginUpdate();
    // Each folder and its 99 clips make 100 nodes: 100,000 gives 1,000 folders and 1,000 gives 10.
    // A count that is not a multiple of 100 would be rounded down.
    for (int f = 0; f < n / 100; ++f) {
        TTreeNode* folder = tv->Items()->AddChild(nullptr, "Folder " + std::to_string(f));
        for (int i = 0; i < 99; ++i)
            tv->Items()->AddChild(folder, "Clip " + std::to_string(i));
        // Expanded once its clips are in, so that they count among the shown nodes the paging
        // moves through.
        folder->Expand(false);
    }
    tv->Items()->EndUpdate();
    tv->SetFocus();
    // Paging by key moves the selection, so it needs a known start: the first node, from which the
    // first 30 keys go down.
    tv->Items()->GetFirstNode()->SetSelected(true);
    ProcessPendingMessages();
    PaintAllWindows();
    int64_t i = 0;
    for (auto _ : state) {
        SendMessage(tv->Handle(), WM_KEYDOWN, PageKey(i++), 0);
        Repaint(tv->Handle());
    }
}
BENCHMARK(BM_TreePageDown)->Arg(100000)->Arg(1000)->Unit(benchmark::kMicrosecond);

}   // namespace
