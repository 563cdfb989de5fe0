// Shell view benchmarks, each beside its peer in the same run:
// - filling the file list with a folder of 10,000 files and 1,000 folders in report style (fill, order,
//   columns, the first page of rows) against readdir, lstat of each entry and a folders-first CompareText
//   sort;
// - the memory of 100,000 entries against a vector of their names and stat records (counters);
// - sorting by size against one lstat each and std::stable_sort;
// - the watcher's process CPU while 10,000 files are made in its folder against a bare inotify loop
//   draining the same creations (counters: CPU per creation, the reports, the shortest gap between them);
// - page down and repaint of 10,000 rows in 4 columns drawn from the skin against the platform's list
//   view with owner data and texts made beforehand.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>
#include <thread>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "Streams.h"
#include "SysUtils.h"
#include "Threads.h"
#include "SkinBench.h"
#include "Window.h"
#include "bsDefaultSkin.h"
#include "bsSkinShellCtrls.h"

namespace {

// A folder of Files files and Folders folders under /tmp, made once per size and removed at exit.
class TBenchFolder {
public:
    // Files may be 0, as the watcher benchmarks ask: the loop that takes the remainder by Files
    // then never runs, so there is no division by zero.
    TBenchFolder(int Files, int Folders)
    {
        char pattern[] = "/tmp/shellview_bench_XXXXXX";
        Path = ::mkdtemp(pattern) ? pattern : "/tmp";
        for (int i = 0; i < Folders; ++i)
            ::mkdir((Path + "/folder_" + std::to_string(i)).c_str(), 0755);
        for (int i = 0; i < Files; ++i) {
            // Sizes and names in an order of their own, so each sort has work to do.
            const int n = (i * 7919) % Files;
            const int fd = ::open((Path + "/file_" + std::to_string(n) + ".mp4").c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) {
                if (::ftruncate(fd, (i * 104729) % 100000) != 0) {
                }
                ::close(fd);
            }
        }
    }
    ~TBenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string Path;
};

TBenchFolder& Folder11k()
{
    // Built by the first benchmark that asks, before its timed loop, and then shared by the fill
    // and sort benchmarks and their peers. None of them may change the folder, since the counts
    // and the comparison rest on it.
    static TBenchFolder f(10000, 1000);
    return f;
}

struct TAppScope : skinbench::TFormScope {
    explicit TAppScope(int w = 640, int h = 400) : TFormScope(w, h) {}
    // The form goes first, with the controls placed on it, and only then the shell controls'
    // shared shutdown. Form is set to null because the base destructor runs after this one and
    // must not meet a freed form.
    ~TAppScope()
    {
        Form->Free();
        Form = nullptr;
        ShellControlsShutdown();
    }
};

// No path is set here, so the caller decides when the folder is read. The memory benchmark needs
// this to take its first reading between making the list and filling it.
TbsSkinFileListView* NewList(TForm* F, TViewStyle Style)
{
    auto* l = new TbsSkinFileListView(F);
    l->SetParent(F);
    l->SetBounds(0, 0, F->Width(), F->Height());
    l->SetViewStyleProp(Style);
    return l;
}

// The rows a page shows are asked for, as a paint would.
void FetchFirstPage(TbsCustomShellListView* L)
{
    // At least one row is asked for even if the list reports no visible rows, but never more than
    // it holds. With 11,000 items and 20 visible rows this is 20; with an empty list it is 0.
    const int rows = std::min(L->Items()->Count(), std::max(L->VisibleRowCount(), 1));
    for (int i = 0; i < rows; ++i)
        benchmark::DoNotOptimize(L->Items()->Item(i)->Caption().size());
}

// ---- filling ----

void BM_ListFill(benchmark::State& state)
{
    TBenchFolder& folder = Folder11k();
    TAppScope app;
    auto* l = NewList(app.Form, vsReport);
    // The first fill happens outside the timed loop, so each iteration measures a refresh of a
    // path that is already set.
    l->SetPath(folder.Path);
    for (auto _ : state) {
        l->Refresh();
        FetchFirstPage(l);
    }
    // 10,000 files plus 1,000 folders. A list that is only partly filled would look fast, so its
    // result is turned into an error.
    if (l->Items()->Count() != 11000)
        state.SkipWithError("the list does not hold the folder");
}
BENCHMARK(BM_ListFill)->Unit(benchmark::kMillisecond);

struct TEntry {
    std::string Name;
    struct stat St;
};

// Returns the entries in readdir's order, unsorted. Names that start with a dot are left out,
// which also drops "." and "..", and so is an entry whose stat fails.
std::vector<TEntry> ReadFolder(const std::string& Path)
{
    std::vector<TEntry> out;
    DIR* d = ::opendir(Path.c_str());
    const int fd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        TEntry entry;
        entry.Name = e->d_name;
        // Resolved against the open directory, so no full path is built per entry.
        // AT_SYMLINK_NOFOLLOW makes this an lstat: a link is described itself, not its target.
        if (::fstatat(fd, e->d_name, &entry.St, AT_SYMLINK_NOFOLLOW) == 0)
            out.push_back(std::move(entry));
    }
    ::closedir(d);
    return out;
}

void BM_ListFillPeer(benchmark::State& state)
{
    TBenchFolder& folder = Folder11k();
    for (auto _ : state) {
        // Read again in every iteration, so the peer pays for listing and stat calls as well as
        // for the sort.
        std::vector<TEntry> entries = ReadFolder(folder.Path);
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            const bool fa = S_ISDIR(a.St.st_mode), fb = S_ISDIR(b.St.st_mode);
            // When just one of the two is a folder, that one comes first whatever the names;
            // CompareText decides only between two of a kind.
            if (fa != fb)
                return fa;
            return CompareText(a.Name, b.Name) < 0;
        });
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_ListFillPeer)->Unit(benchmark::kMillisecond);

// ---- memory of 100,000 entries ----

size_t HeapInUse()
{
    const struct mallinfo2 m = ::mallinfo2();
    // Large blocks are mapped on their own and counted in hblkhd, not in uordblks, so both are
    // needed to see a big vector's buffer.
    return m.uordblks + m.hblkhd;
}

void BM_ListMemory100k(benchmark::State& state)
{
    static TBenchFolder folder(100000, 0);
    for (auto _ : state) {
        TAppScope app;
        auto* l = NewList(app.Form, vsReport);
        ::malloc_trim(0);
        // Taken after the empty list exists, so the difference holds only what the path and the
        // first page add. A growth of 20,000,000 bytes would read as 200 per entry.
        const size_t before = HeapInUse();
        l->SetPath(folder.Path);
        FetchFirstPage(l);
        const size_t after = HeapInUse();
        // The peer: the names and stat records in a vector.
        const size_t peerBefore = HeapInUse();
        // Must stay alive until the next reading. The vector grows without a reserve, so its spare
        // capacity counts as part of the peer's memory.
        std::vector<TEntry> entries = ReadFolder(folder.Path);
        const size_t peerAfter = HeapInUse();
        state.counters["bytes_per_entry"] = double(after - before) / 100000.0;
        state.counters["peer_bytes_per_entry"] = double(peerAfter - peerBefore) / 100000.0;
        state.counters["ratio"] = double(after - before) / double(peerAfter - peerBefore);
        if (l->Items()->Count() != 100000)
            state.SkipWithError("the list does not hold the folder");
    }
}
BENCHMARK(BM_ListMemory100k)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- sorting by size ----

void BM_SortBySize(benchmark::State& state)
{
    TBenchFolder& folder = Folder11k();
    TAppScope app;
    auto* l = NewList(app.Form, vsReport);
    l->SetPath(folder.Path);
    TListColumn* size = l->Columns()->Items(1);
    for (auto _ : state)
        l->ColClick(size);   // ascending and descending by turns
}
BENCHMARK(BM_SortBySize)->Unit(benchmark::kMillisecond);

void BM_SortBySizePeer(benchmark::State& state)
{
    TBenchFolder& folder = Folder11k();
    std::vector<std::string> names;
    // Only the names are kept; the sizes read here are dropped, so that the timed loop has to
    // lstat each entry again.
    for (TEntry& e : ReadFolder(folder.Path))
        names.push_back(e.Name);
    bool descending = false;
    for (auto _ : state) {
        std::vector<std::pair<int64_t, size_t>> keys;
        keys.reserve(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            struct stat st;
            ::lstat((folder.Path + "/" + names[i]).c_str(), &st);
            // Folders get -1, below even an empty file's 0, so they come first in ascending order
            // and last in descending order.
            keys.emplace_back(S_ISDIR(st.st_mode) ? -1 : int64_t(st.st_size), i);
        }
        std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
            // Both directions compare strictly and ignore the index, so entries of equal size stay
            // in the order of names either way.
            return descending ? a.first > b.first : a.first < b.first;
        });
        descending = !descending;
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_SortBySizePeer)->Unit(benchmark::kMillisecond);

// ---- watching 10,000 creations ----

double ProcessCpuMs()
{
    // RUSAGE_SELF adds up all threads of the process, so work done on a background thread, such as
    // the peer's drain thread, is included. 1 s and 250,000 µs give 1250 ms.
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void MakeFiles(const std::string& Folder, int Count)
{
    for (int i = 0; i < Count; ++i) {
        const int fd = ::open((Folder + "/n" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

void BM_Watch10kCreations(benchmark::State& state)
{
    TAppScope app;
    double cpu = 0, minGapMs = 1e9;
    int64_t reports = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBenchFolder folder(0, 0);
        std::vector<std::chrono::steady_clock::time_point> times;
        auto* n = new TbsShellChangeNotifier(nullptr);
        n->SetWatchSubTree(false);
        n->SetRoot(folder.Path);
        // The callback holds a reference to times, so the notifier has to be freed before times
        // goes out of scope at the end of the iteration.
        n->SetOnChange(TThreadMethod::FromCallable([&] { times.push_back(std::chrono::steady_clock::now()); }));
        state.ResumeTiming();
        const double start = ProcessCpuMs();
        MakeFiles(folder.Path, 10000);
        // Every report handed over: the folder has been quiet for a while.
        size_t seen = 0;
        // Ends after four waits in a row without a new report; any report sets the count back to
        // 0. If the size reads 0, 3, 3, 3, 3, 3, the fifth wait ends the loop. The tail of about
        // 200 ms is part of the elapsed time, so the CPU counter is the figure to compare.
        for (int quiet = 0; quiet < 4;) {
            Dispatcher().WaitFor([] { return false; }, 50);
            quiet = times.size() == seen ? quiet + 1 : 0;
            seen = times.size();
        }
        cpu += ProcessCpuMs() - start;
        state.PauseTiming();
        reports += int64_t(times.size());
        for (size_t i = 1; i < times.size(); ++i)
            minGapMs = std::min(minGapMs, std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
        n->Free();
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    state.counters["reports"] = double(reports) / double(state.iterations());
    // 1e9 means that no iteration had two reports to measure between; the counter then shows 0.
    state.counters["min_gap_ms"] = minGapMs < 1e9 ? minGapMs : 0;
}
BENCHMARK(BM_Watch10kCreations)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Watch10kCreationsPeer(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBenchFolder folder(0, 0);
        // IN_NONBLOCK lets the inner read loop end once the queue is empty; a blocking read would
        // hang there and the quiet count would never advance.
        const int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(in, folder.Path.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
        state.ResumeTiming();
        const double start = ProcessCpuMs();
        std::thread drain([in] {
            alignas(inotify_event) char buf[16384];
            // The same ending as the watcher's loop: four polls of 50 ms in a row without an
            // event.
            for (int quiet = 0; quiet < 4;) {
                pollfd p{in, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) {
                    ++quiet;
                    continue;
                }
                quiet = 0;
                while (::read(in, buf, sizeof buf) > 0) {
                }
            }
        });
        MakeFiles(folder.Path, 10000);
        // The join comes before the CPU reading, so that all draining is counted, and before the
        // close, so that the thread never polls a closed descriptor.
        drain.join();
        cpu += ProcessCpuMs() - start;
        state.PauseTiming();
        ::close(in);
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_Watch10kCreationsPeer)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- page down and repaint ----

void BM_ListPageDown(benchmark::State& state)
{
    static TBenchFolder folder(10000, 0);
    TAppScope app(570, 260);
    auto* l = NewList(app.Form, vsReport);
    l->SetSkinData(LoadDefaultSkin(app.Form));
    l->SetDrawSkin(true);
    l->SetPath(folder.Path);
    skinbench::PageThrough(state, l);
}
BENCHMARK(BM_ListPageDown)->Unit(benchmark::kMicrosecond);

struct TTexts : TObject {
    std::vector<std::vector<std::string>> Rows;
    // Column 0 is the caption and the rest are subitems. They are appended, so the item must
    // arrive with none, and its index must lie within Rows.
    void Data(TObject*, TListItem* Item)
    {
        const auto& r = Rows[size_t(Item->Index())];
        Item->SetCaption(r[0]);
        for (size_t c = 1; c < r.size(); ++c)
            Item->SubItems()->Add(r[c]);
    }
};

void BM_ListPageDownPeer(benchmark::State& state)
{
    static TBenchFolder folder(10000, 0);
    TAppScope app(570, 260);
    // The same texts, columns and font as the file list shows, made beforehand.
    auto* model = NewList(app.Form, vsReport);
    model->SetSkinData(LoadDefaultSkin(app.Form));
    model->SetDrawSkin(true);
    model->SetPath(folder.Path);
    TTexts texts;
    for (int r = 0; r < model->Items()->Count(); ++r) {
        TListItem* item = model->Items()->Item(r);
        std::vector<std::string> row{item->Caption()};
        for (int c = 0; c < item->SubItems()->Count(); ++c)
            row.push_back(item->SubItems()->Strings(c));
        texts.Rows.push_back(row);
    }
    auto* lv = new TListView(app.Form);
    lv->SetParent(app.Form);
    lv->SetBounds(0, 0, 570, 260);
    lv->Font()->Assign(model->Font());
    lv->SetViewStyleProp(vsReport);
    for (int c = 0; c < model->Columns()->Count(); ++c) {
        TListColumn* col = lv->Columns()->Add();
        col->SetCaption(model->Columns()->Items(c)->Caption());
        col->SetWidth(model->Columns()->Items(c)->Width());
        col->SetAlignment(model->Columns()->Items(c)->Alignment());
    }
    // The model has given its texts, font and columns; it is hidden so that only the platform's
    // list is painted.
    model->SetVisible(false);
    lv->SetOwnerData(true);
    // The handler is in place before the count is set, so a row asked for from then on has its
    // texts. The count must not exceed texts.Rows, which has one row per model item.
    lv->OnData = TLVOwnerDataEvent(&texts, &TTexts::Data);
    lv->Items()->SetCount(10000);
    skinbench::PageThrough(state, lv, false);
}
BENCHMARK(BM_ListPageDownPeer)->Unit(benchmark::kMicrosecond);

}   // namespace
