// The main window on the headless backend, each measurement beside its peer in the same run (they alternate,
// so a busy machine slows both alike); the counter "ratio" is ours over the peer's:
//   StartToFirstPaint  the three forms built as the program builds them (settings read, skin loaded) and the
//                      main window shown and painted, against a plain form holding as many platform controls
//                      of the same kinds, shown and painted
//   AddFolder/N        "添加整个目录" over a folder of N copies of a generated 0.2 s clip (the log, rows,
//                      slots and tasks included; the media libraries loaded before), against
//                      TAVProbe::LoadFile of each file (ratio) and against the engine calls of the add alone:
//                      LoadFile, AddTask and SetOutputFile (ratio_engine), closing the tasks left out on
//                      both sides; per_file_vs_100 is the cost per file against the folder of 100. 10,000
//                      needs ulimit -n above 20,100 (APP_BENCH_FOLDER=N adds a folder of N)
//   JobMemory          the heap a job row and its option slot take above its task, against a bare TListItem
//                      with the same 25 texts and one option pair (counter "ratio" of bytes)
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AVProbe.h"
#include "AppBench.h"
#include "AddFiles.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FFConverter.h"
#include "Forms.h"
#include "Headless.h"
#include "JobList.h"
#include "MessageLoop.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "SystemActions.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "bsDialogHandler.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"

namespace {

using appbench::BenchHome;
using appbench::Seconds;
using appbench::TClock;
using appbench::TProgramForms;

// The folder of N copies of a generated 0.2 s clip.
std::string ClipFolder(int N) { return appbench::ClipFolder(N, 0.2); }

// A platform control of the same kind as C, on Parent at C's place.
void AddPeerControl(TWinControl* Parent, TControl* C)
{
    TControl* peer = nullptr;
    if (dynamic_cast<TCustomListView*>(C))
        peer = new TListView(Parent);
    else if (dynamic_cast<TCustomComboBox*>(C) || dynamic_cast<TbsSkinCustomComboBox*>(C) ||
             dynamic_cast<TbsSkinCustomOfficeComboBox*>(C))
        peer = new TComboBox(Parent);
    else if (dynamic_cast<TCustomMemo*>(C))
        peer = new TMemo(Parent);
    else if (dynamic_cast<TCustomEdit*>(C))
        peer = new TEdit(Parent);
    else if (dynamic_cast<TCustomCheckBox*>(C))
        peer = new TCheckBox(Parent);
    else if (dynamic_cast<TButtonControl*>(C) || C->ClassName().find("Button") != std::string::npos)
        peer = new TButton(Parent);
    else if (dynamic_cast<TImage*>(C))
        peer = new TImage(Parent);
    else if (dynamic_cast<TWinControl*>(C))
        peer = new TPanel(Parent);
    else
        peer = new TLabel(Parent);
    peer->SetParent(Parent);
    peer->SetBounds(C->Left(), C->Top(), C->Width(), C->Height());
    peer->SetCaption(C->Caption());
    // A combo's drop-down list is its own part, not a control of the form.
    if (auto* w = dynamic_cast<TWinControl*>(C); w && !dynamic_cast<TComboBox*>(peer))
        for (int i = 0; i < w->ControlCount(); ++i)
            if (auto* pw = dynamic_cast<TWinControl*>(peer)) AddPeerControl(pw, w->Controls(i));
}

// The program's start: its three forms built, the main window shown up to its first presented paint.
[[gnu::noinline]] std::unique_ptr<TProgramForms> StartProgram()
{
    auto forms = std::make_unique<TProgramForms>();
    Form1->Show();
    ProcessPendingMessages();
    return forms;
}

// The peer: a plain form holding Controls' kinds at their places, shown up to its first presented paint.
[[gnu::noinline]] TForm* ShowPeer(int Width, int Height, const std::vector<TControl*>& Controls)
{
    TForm* plain = new TForm(Application);
    plain->SetBounds(0, 0, Width, Height);
    for (TControl* c : Controls) AddPeerControl(plain, c);
    plain->Show();
    ProcessPendingMessages();
    return plain;
}

// One start, timed on both sides.
void OneStart(double& Ours, double& Peer)
{
    const auto t0 = TClock::now();
    auto forms = StartProgram();
    const auto t1 = TClock::now();
    // The peer copies the main window's controls before the program's forms go. The main window is
    // hidden first, outside both spans: showing the peer over it would charge the peer with the main
    // window's deactivation (its frame repainted inactive), work that is not the plain form's own.
    std::vector<TControl*> controls;
    for (int i = 0; i < Form1->ControlCount(); ++i) controls.push_back(Form1->Controls(i));
    Form1->Hide();
    ProcessPendingMessages();
    const auto t2 = TClock::now();
    TForm* plain = ShowPeer(Form1->Width(), Form1->Height(), controls);
    const auto t3 = TClock::now();
    plain->Free();
    forms.reset();
    Ours = Seconds(t0, t1);
    Peer = Seconds(t2, t3);
}

void StartToFirstPaint(benchmark::State& St)
{
    // A start before the timed ones: what a process sets up once (the font configuration, the text engine,
    // the catalogue's tables) would otherwise be charged to our side of the first start only, as the peer
    // always comes second.
    double ours = 0, peer = 0;
    OneStart(ours, peer);
    ours = peer = 0;
    int64_t n = 0;
    for (auto _ : St) {
        double o = 0, p = 0;
        OneStart(o, p);
        ours += o;
        peer += p;
        ++n;
        St.SetIterationTime(o);
    }
    St.counters["ours_us"] = 1e6 * ours / double(n);
    St.counters["peer_us"] = 1e6 * peer / double(n);
    St.counters["ratio"] = ours / peer;
}
BENCHMARK(StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Each job's task keeps its input and its output open: a folder of N needs about 2N descriptors. The soft
// limit is raised as far as the hard one allows; false when that is not enough.
bool EnoughOpenFiles(int Jobs, std::string& Why)
{
    const rlim_t needed = rlim_t(2 * Jobs + 100);
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;
    if (limit.rlim_cur < needed && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min(needed, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur >= needed) return true;
    Why = "a folder of " + std::to_string(Jobs) + " needs " + std::to_string(needed) + " open files, the limit is " +
          std::to_string(limit.rlim_cur) + " (ulimit -Hn); APP_BENCH_FOLDER=N adds a folder of N";
    return false;
}

// The add's engine calls for each file: LoadFile with the converter's probe, AddTask, SetOutputFile into
// the folder Out. False (the message in Why) when a task cannot be made.
bool EngineCalls(TFFConverter* Conv, TStrings* Files, const std::string& Out, std::string& Why)
{
    TAVProbe* p = Conv->AVProbe();
    for (int i = 0; i < Files->Count(); ++i) {
        p->LoadFile(Files->Strings(i));
        TInputOptions in;
        InitInputOptions(in);
        TOutputOptions o;
        InitOutputOptions(o);
        const int t = Conv->AddTask(Files->Strings(i), &in);
        if (t < 0 || !Conv->SetOutputFile(t, Out + ExtractFileName(Files->Strings(i)), &o)) {
            Why = "engine peer: " + Conv->LastErrMsg();
            return false;
        }
    }
    return true;
}

void AddFolder(benchmark::State& St)
{
    const int count = int(St.range(0));
    if (std::string why; !EnoughOpenFiles(count, why)) {
        for (auto _ : St) St.SkipWithError(why.c_str());
        return;
    }
    const std::string folder = ClipFolder(count);
    double ours = 0, probe = 0, engine = 0;
    int64_t n = 0;
    for (auto _ : St) {
        TProgramForms forms;
        auto files = GetFilenames(folder, "*.*");
        // The media libraries are loaded once per process, before the first add: here before both sides,
        // as the peers' loads find them loaded.
        Form1->FFConv->LoadAVLib(AppFolder() + "LibAV");
        // A folder of its own for the engine's outputs: the add's outputs are there already, and an
        // existing output makes the engine compare it with every other task's files.
        const std::string out = BenchHome() + "/engine" + std::to_string(count) + "/";
        ForceDirectories(out);
        std::string why;
        TClock::time_point t0, t1, t2, t3, t4, t5;
        // Each pass starts with the heap's free pages given back, so that each pays for the pages it
        // touches (else the first pays alone for the heap's growth and the others reuse its pages).
        malloc_trim(0);
        {
            TbsDialogRecorder dialogs;
            TbsDialogHandlerScope dialogScope(&dialogs);
            dialogs.AnswerFolder(folder);
            t0 = TClock::now();
            Form1->Button12->Click();
            t1 = TClock::now();
            if (Form1->Jobs()->Count() != count) St.SkipWithError("not every clip became a job");
        }
        // Each task keeps its input open: the add's tasks go before the peers open theirs.
        Form1->Jobs()->Clear();
        malloc_trim(0);
        {
            t2 = TClock::now();
            std::unique_ptr<TAVProbe> p(new TAVProbe(nullptr));
            for (int i = 0; i < files->Count(); ++i) p->LoadFile(files->Strings(i));
            t3 = TClock::now();
        }
        malloc_trim(0);
        {
            std::unique_ptr<TFFConverter> conv(new TFFConverter(nullptr));
            t4 = TClock::now();
            conv->LoadAVLib(AppFolder() + "LibAV");
            if (!EngineCalls(conv.get(), files.get(), out, why)) St.SkipWithError(why.c_str());
            // Closing the tasks is no part of the add, on either side.
            t5 = TClock::now();
        }
        ours += Seconds(t0, t1);
        probe += Seconds(t2, t3);
        engine += Seconds(t4, t5);
        ++n;
        St.SetIterationTime(Seconds(t0, t1));
    }
    const double perFile = 1e6 * ours / double(n) / count;
    St.counters["per_file_us"] = perFile;
    // The folder of 100 runs first: the larger folders' cost per file against its own.
    static double perFileAt100 = 0;
    if (count == 100)
        perFileAt100 = perFile;
    else if (perFileAt100 > 0)
        St.counters["per_file_vs_100"] = perFile / perFileAt100;
    St.counters["ratio"] = ours / probe;
    St.counters["ratio_engine"] = ours / engine;
}
BENCHMARK(AddFolder)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// APP_BENCH_FOLDER=N: a folder of N besides (where the descriptor limit keeps 10,000 from running).
const bool ExtraFolder = [] {
    if (const char* n = std::getenv("APP_BENCH_FOLDER"); n && std::atoi(n) > 0)
        benchmark::RegisterBenchmark("AddFolder", AddFolder)
            ->Arg(std::atoi(n))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

size_t HeapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void JobMemory(benchmark::State& St)
{
    constexpr int Rows = 200;
    const std::string folder = ClipFolder(Rows);
    for (auto _ : St) {
        TProgramForms forms;
        auto files = GetFilenames(folder, "*.*");
        // The tasks alone, then the same adds with rows and slots: the difference is the jobs' own.
        size_t tasksOnly = 0;
        Form1->FFConv->LoadAVLib(AppFolder() + "LibAV");  // as the add does before its first file
        {
            const size_t before = HeapInUse();
            TInputOptions in;
            InitInputOptions(in);
            TOutputOptions out;
            InitOutputOptions(out);
            const std::string folder = BenchHome() + "/tasks/";
            ForceDirectories(folder);
            for (int i = 0; i < files->Count(); ++i) {
                const int t = Form1->FFConv->AddTask(files->Strings(i), &in);
                Form1->FFConv->SetOutputFile(t, folder + ExtractFileName(files->Strings(i)), &out);
            }
            tasksOnly = HeapInUse() - before;
            Form1->FFConv->ClearTasks();
        }
        TbsDialogRecorder dialogs;
        TbsDialogHandlerScope dialogScope(&dialogs);
        dialogs.AnswerFolder(folder);
        const size_t before = HeapInUse();
        Form1->Button12->Click();
        // Neither the log nor the preview of the selected row is part of a job.
        Form1->mmoLog->Lines()->Clear();
        Form1->StopPreview();
        const size_t jobs = HeapInUse() - before;

        TListView* list = new TListView(Application);
        const size_t peerBefore = HeapInUse();
        std::vector<TOptionSlot> pairs;
        for (int i = 0; i < Rows; ++i) {
            TListItem* item = list->Items()->Add();
            item->SetCaption(JobColumnText(Form1->Jobs()->Row(i), 0));
            for (int c = 1; c < JobColumnCount; ++c) item->SubItems()->Add(JobColumnText(Form1->Jobs()->Row(i), c));
            pairs.push_back(Form1->Jobs()->Slots()[i]);
        }
        const size_t peer = HeapInUse() - peerBefore;
        list->Free();
        const double perJob = (double(jobs) - double(tasksOnly)) / Rows;
        St.counters["job_bytes"] = perJob;
        St.counters["peer_bytes"] = double(peer) / Rows;
        St.counters["ratio"] = perJob / (double(peer) / Rows);
    }
}
BENCHMARK(JobMemory)->Iterations(1);

}  // namespace
