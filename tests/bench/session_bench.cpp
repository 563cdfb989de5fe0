// A long session in the real main window (headless, on the real clock): folders of clips added, cleared
// and converted, each figure beside its peer measured in the same run.
//
//   AddRounds        a folder of 120 one-second clips added four times ("添加整个目录"), "清空" between:
//                    round4_over_round1 (UI-thread CPU of the fourth add over the first's; goal <= 1.1);
//                    add_over_engine, the four adds over the engine calls alone for the same files (the
//                    probe's LoadFile, AddTask and SetOutputFile with the rows' records; goal <= 1.2);
//                    row_kb, the heap a queued row with its option slot and task takes above a bare list
//                    row of the same texts (goal <= 64); rss_after_clear_over_before, the resident size
//                    after the fourth "清空" over the size before the first add (goal <= 1.1), with the
//                    log's share of it: log_text_mb, the text of the lines the adds logged, and
//                    heap_kept_mb, the heap in use after the last "清空" above the heap before the first add;
//                    heap_free_held_mb, the free heap the process still holds above the free heap before
//                    the first add. The session runs five times; its figures are the median row's
//   QueuedFiles      a folder of 10,000 tiny clips added (SESSION_BENCH_FILES=N for another count):
//                    open_fds with every row queued (goal <= 64), row_kb as above, ms_per_file; the soft
//                    limit of open files is lowered to 1024 for it
//   BadFolder        a folder of 10,000 entries, one in ten no media, empty, cut short, unreadable or a
//                    dangling link: rows (every media file), log_lines per problem, open_fds, row_kb
//   Run500           500 rows of one-second clips, 8 at once: start_over_convert ("开始" until every task
//                    is built, over the run's conversion time; goal <= 0.05); whole_over_batch (add, start
//                    and conversion over "ffconv batch -j 8" on the same files with the same records; goal
//                    <= 1.3); longest_pass_ms, the longest pass of the UI thread's loop during the run
//   PauseStop500     the same rows: "暂停" clicked 5 s into the run (sooner when a third of the rows are
//                    done), "继续" a second later, "停止" a second after that (sooner when two thirds are
//                    done): pause_ms until "继续" shows, resume_ms, stop_ms until the run has ended (goal
//                    <= 200 each)
//   QueuedRun        the bad folder added with the soft limit at 1024 and its first 100 rows converted, 8
//                    at once: add_s, problem_lines, peak_fds, finished_rows, boxes
//   MemoryAfterRun   64 rows of one-second 1920x1080 H.264 clips converted to "高清H264视频格式", 8 at once:
//                    after_run_over_before, the resident size once the run has ended and the window is idle
//                    over the size just before "开始" (goal <= 1.3), with peak_mb (the peak during the run),
//                    run_cpu_s (the process's processor time for the run), give_back_ms (from the run's end
//                    until the free memory was given back), heap_in_use_mb and heap_free_held_mb after it
//   Queued4000       4,000 rows queued from a folder of one-second clips (SESSION_BENCH_ROWS=N for another
//                    count, SESSION_BENCH_ROW_SIZE=WxH for another picture size than 320x240): kb_per_row,
//                    the resident size the rows add (log lines included) per row (goal <= 64), and
//                    heap_kb_per_row, the heap they add
//   LargeIni         start-up with a 16 MiB option.ini of junk lines and the program's keys:
//                    start_extra_over_read, the start-up's extra time over reading and parsing the file
//                    once (goal <= 1)
//   ManySectionsIni  start-up with a 2.6 MB option.ini of 200,000 sections of something else and none of
//                    the program's keys: start_first_s (the file is read once, and each key the readers
//                    write back costs one reading and rewriting of it), beside start_empty_s with an empty
//                    file; the next start-up, the keys there: start_next_s, beside start_keys_s with the
//                    keys alone, and next_extra_over_read, its extra time over reading and parsing the
//                    file once (goal <= 1)
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AVProbe.h"
#include "AddFiles.h"
#include "AppBench.h"
#include "ComCtrls.h"
#include "FFConverter.h"
#include "Headless.h"
#include "IniFiles.h"
#include "JobList.h"
#include "OptionIni.h"
#include "StdCtrls.h"
#include "Threads.h"
#include "bsDialogHandler.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinExCtrls.h"

namespace {

using namespace appbench;
namespace fs = std::filesystem;

double ThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ResidentMB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Processor seconds of the whole process (every thread, user and system).
double ProcessCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Bytes of the heap in use (small blocks and mapped ones).
double HeapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

int OpenDescriptors()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
        --n; // the listing's own
    }
    return n;
}

// The window's loop until Done holds (false after an hour), noting the longest pass of the loop: the
// time from taking what is pending to having handled it, the waiting for more left out.
bool PumpUntil(const std::function<bool()>& Done, double* LongestPassMs = nullptr)
{
    const auto deadline = TClock::now() + std::chrono::hours(1);
    for (;;) {
        const auto t0 = TClock::now();
        ProcessPendingMessages();
        if (LongestPassMs)
            *LongestPassMs = std::max(*LongestPassMs, 1000.0 * Seconds(t0, TClock::now()));
        if (Done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0)
            return false;
        WaitForWork(int(std::min<int64_t>(left, 1000)));
    }
}

// "添加整个目录" of Folder through the scripted folder chooser.
void AddFolder(const std::string& Folder)
{
    TbsDialogRecorder dialogs;
    TbsDialogHandlerScope dialogScope(&dialogs);
    dialogs.AnswerFolder(Folder);
    Form1->Button12->Click();
}

// The output folder through "浏览...".
void ChooseOutputFolder(const std::string& Folder)
{
    fs::create_directories(Folder);
    TbsDialogRecorder dialogs;
    TbsDialogHandlerScope dialogScope(&dialogs);
    dialogs.AnswerFolder(Folder);
    Form1->bsSkinButton5->Click();
}

// A bare list row with the texts of every job row: the heap it takes, per row.
double BareRowBytes()
{
    const int rows = Form1->Jobs()->Count();
    if (rows == 0)
        return 0;
    TListView* list = new TListView(Application);
    const double before = HeapBytes();
    for (int i = 0; i < rows; ++i) {
        TListItem* item = list->Items()->Add();
        item->SetCaption(JobColumnText(Form1->Jobs()->Row(i), 0));
        for (int c = 1; c < JobColumnCount; ++c)
            item->SubItems()->Add(JobColumnText(Form1->Jobs()->Row(i), c));
    }
    const double bytes = (HeapBytes() - before) / rows;
    list->Free();
    return bytes;
}

// The engine calls of an add for each row's file: the probe's LoadFile, AddTask and SetOutputFile with the
// row's records, on the task component Conv.
void EngineCalls(TFFConverter* conv, const std::vector<TOptionSlot>& Slots)
{
    for (const TOptionSlot& slot : Slots) {
        conv->AVProbe()->LoadFile(slot.Input.FileName, "");
        TInputOptions in;
        InitInputOptions(in);
        TOutputOptions out = slot.Output;
        const int t = conv->AddTask(slot.Input.FileName, &in);
        if (t < 0 || !conv->SetOutputFile(t, out.FileName, &out)) {
            std::fprintf(stderr, "session_bench: engine calls: %s\n", conv->LastErrMsg().c_str());
            std::exit(1);
        }
    }
}

void AddRounds(benchmark::State& St)
{
    constexpr int Files = 120;
    const std::string folder = ClipFolder(Files, 1.0);
    for (auto _ : St) {
        TProgramForms forms(false);
        forms.Show();
        Form1->FFConv->LoadAVLib(AppFolder() + "LibAV");
        ChooseOutputFolder(BenchHome() + "/rounds-out");
        // What the first use of the libraries, the preview and the list loads and builds once is in the
        // size before the add: one file added and cleared first.
        const double rssCold = ResidentMB();
        AddFolder(ClipFolder(1, 1.0));
        Form1->btnClear->Click();
        const double rssBefore = ResidentMB();
        const double heapBefore = HeapBytes();
        const double freeBefore = double(mallinfo2().fordblks);
        const int logLinesBefore = Form1->mmoLog->Lines()->Count();
        std::vector<double> ours, engine;
        double rowBytes = 0;
        // The engine calls run on the rows' records, so the first round has its peer after it; the others
        // alternate, so that a busy machine or a warm cache favours neither side.
        std::vector<TOptionSlot> slots;
        auto peer = [&] {
            // Making and freeing the peer's component is no part of the add, as the window's is not.
            std::unique_ptr<TFFConverter> conv(new TFFConverter(nullptr));
            const double c1 = ThreadCpu();
            EngineCalls(conv.get(), slots);
            engine.push_back(ThreadCpu() - c1);
            conv->ClearTasks();
        };
        for (int r = 0; r < 4; ++r) {
            if (r % 2)
                peer();
            const double c0 = ThreadCpu();
            AddFolder(folder);
            ours.push_back(ThreadCpu() - c0);
            if (Form1->Jobs()->Count() != Files)
                St.SkipWithError("not every clip became a job");
            slots = Form1->Jobs()->Slots();
            Form1->StopPreview();
            const double heapQueued = HeapBytes();
            Form1->btnClear->Click();
            if (r == 0) {
                // Rows, slots and tasks go with "清空"; the log stays, as the program's record.
                const double jobBytes = (heapQueued - HeapBytes()) / Files;
                AddFolder(folder);
                Form1->StopPreview();
                rowBytes = jobBytes - BareRowBytes();
                Form1->btnClear->Click();
            }
            if (r % 2 == 0)
                peer();
            St.counters["rss_after_clear" + std::to_string(r + 1) + "_mb"] = ResidentMB();
        }
        const double rssAfter = ResidentMB();
        // What stays after the last "清空" is the log's, which keeps every line: its text and the heap kept.
        double logText = 0;
        TStrings* log = Form1->mmoLog->Lines();
        for (int i = logLinesBefore; i < log->Count(); ++i)
            logText += double(log->Strings(i).size() + 1);
        St.counters["log_lines_added"] = log->Count() - logLinesBefore;
        St.counters["log_text_mb"] = logText / (1024 * 1024);
        St.counters["heap_kept_mb"] = (HeapBytes() - heapBefore) / (1024 * 1024);
        St.counters["heap_free_held_mb"] = (double(mallinfo2().fordblks) - freeBefore) / (1024 * 1024);
        double sumOurs = 0, sumEngine = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            sumOurs += ours[i], sumEngine += engine[i];
        St.counters["round1_s"] = ours[0];
        St.counters["round4_s"] = ours[3];
        St.counters["round4_over_round1"] = ours[3] / ours[0];
        St.counters["add_over_engine"] = sumOurs / sumEngine;
        St.counters["row_kb"] = rowBytes / 1024;
        St.counters["rss_cold_mb"] = rssCold;
        St.counters["rss_before_mb"] = rssBefore;
        St.counters["rss_after_clear_mb"] = rssAfter;
        St.counters["rss_after_clear_over_before"] = rssAfter / rssBefore;
    }
}
// An add of 120 short clips takes a tenth of a second, and the engine calls alone vary by a fifth from one
// such stretch to the next on a shared machine: the session runs five times (each with a new main window),
// and its figures are those of the median row.
BENCHMARK(AddRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The soft limit of open files lowered to Soft for the benchmark's length.
class TOpenFileLimit {
public:
    explicit TOpenFileLimit(rlim_t Soft)
    {
        getrlimit(RLIMIT_NOFILE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = std::min(Soft, FOld.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~TOpenFileLimit() { setrlimit(RLIMIT_NOFILE, &FOld); }

private:
    rlimit FOld{};
};

int QueuedCount()
{
    const char* n = std::getenv("SESSION_BENCH_FILES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 10000;
}

// Adds Folder with the soft limit of open files at 1024; counters open_fds, row_kb, ms_per_file.
void AddQueued(benchmark::State& St, const std::string& Folder, int MediaFiles)
{
    TOpenFileLimit limit(1024);
    TProgramForms forms(false);
    forms.Show();
    Form1->FFConv->LoadAVLib(AppFolder() + "LibAV");
    ChooseOutputFolder(BenchHome() + "/queued-out");
    malloc_trim(0);
    const int fdsBefore = OpenDescriptors();
    const auto t0 = TClock::now();
    AddFolder(Folder);
    const double seconds = Seconds(t0, TClock::now());
    const int rows = Form1->Jobs()->Count();
    const int fds = OpenDescriptors();
    Form1->StopPreview();
    const double heapQueued = HeapBytes();
    Form1->btnClear->Click();
    const double jobBytes = rows ? (heapQueued - HeapBytes()) / rows : 0;
    AddFolder(Folder);
    Form1->StopPreview();
    const double rowBytes = jobBytes - BareRowBytes();
    St.counters["rows"] = rows;
    St.counters["media_files"] = MediaFiles;
    St.counters["open_fds"] = fds;
    St.counters["open_fds_before_add"] = fdsBefore;
    St.counters["row_kb"] = rowBytes / 1024;
    St.counters["ms_per_file"] = rows ? 1000 * seconds / rows : 0;
    if (!forms.Boxes.Boxes.empty())
        St.counters["boxes"] = double(forms.Boxes.Boxes.size());
    int problems = 0;
    for (int i = 0; i < Form1->mmoLog->Lines()->Count(); ++i)
        if (Form1->mmoLog->Lines()->Strings(i).rfind("***File", 0) == 0)
            ++problems;
    St.counters["problem_lines"] = problems;
}

void QueuedFiles(benchmark::State& St)
{
    const int files = QueuedCount();
    const std::string folder = ClipFolder(files, 0.2);
    for (auto _ : St)
        AddQueued(St, folder, files);
}
BENCHMARK(QueuedFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 entries, one in ten a problem of its own kind, the rest copies of the tiny clip.
std::string BadFolder()
{
    const std::string folder = BenchHome() + "/bad";
    if (DirectoryExists(folder))
        return folder;
    const std::string clip = ReadFile(Clip(0.2));
    fs::create_directories(folder);
    const int total = QueuedCount();
    for (int i = 0; i < total; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/entry%05d.mp4", i);
        const std::string path = folder + name;
        switch (i % 50) {
        case 7: std::ofstream(path, std::ios::binary) << "not a media file\n"; break;
        case 17: std::ofstream(path, std::ios::binary); break;
        case 27: std::ofstream(path, std::ios::binary) << clip.substr(0, clip.size() / 3); break;
        case 37:
            std::ofstream(path, std::ios::binary) << clip;
            chmod(path.c_str(), 0);
            break;
        case 47: symlink((folder + "/missing-target.mp4").c_str(), path.c_str()); break;
        default: std::ofstream(path, std::ios::binary) << clip;
        }
    }
    return folder;
}

void BadFolderBench(benchmark::State& St)
{
    const std::string folder = BadFolder();
    int media = 0;
    for (int i = 0; i < QueuedCount(); ++i)
        media += i % 50 != 7 && i % 50 != 17 && i % 50 != 27 && i % 50 != 47 && (i % 50 != 37 || geteuid() == 0);
    for (auto _ : St)
        AddQueued(St, folder, media);
}
BENCHMARK(BadFolderBench)->Name("BadFolder")->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- runs ----

constexpr int RunRows = 500;
constexpr int RunThreads = 8;

void SetThreads(int Threads)
{
    Form5->bsSkinCheckRadioBox7->SetChecked(true);
    Form5->bsSkinComboBox2->SetText(std::to_string(Threads));
    Form5->bsSkinCheckRadioBox5->SetChecked(true); // no after-done action
}

// The screen point at the middle of a control.
TPoint Middle(TControl* C) { return C->ClientToScreen(TPoint{C->Width() / 2, C->Height() / 2}); }

// A job file of "ffconv batch" for the rows as the run built their tasks: each input with its record,
// its output in Folder with its record (the fields that differ from a fresh record).
std::string BatchJobFile(const std::string& Folder)
{
    TOutputOptions fresh;
    InitOutputOptions(fresh);
    std::string text;
    for (int i = 0; i < Form1->Jobs()->Count(); ++i) {
        const TOptionSlot& slot = Form1->Jobs()->Slots()[size_t(i)];
        const TOutputOptions& o = slot.Output;
        text += "input=" + slot.Input.FileName + "\n";
        text += "output=" + Folder + "/" + JobColumnText(Form1->Jobs()->Row(i), jcOutputFile) + "\n";
        auto field = [&](const char* Name, const std::string& Value, const std::string& Default) {
            if (Value != Default)
                text += std::string("record.") + Name + "=" + Value + "\n";
        };
        auto number = [&](const char* Name, int64_t Value, int64_t Default) {
            field(Name, std::to_string(Value), std::to_string(Default));
        };
        field("FileFormat", o.FileFormat, fresh.FileFormat);
        field("AudioCodec", o.AudioCodec, fresh.AudioCodec);
        field("AudioPreset", o.AudioPreset, fresh.AudioPreset);
        number("DisableAudio", o.DisableAudio, fresh.DisableAudio);
        number("AudioVolume", o.AudioVolume, fresh.AudioVolume);
        number("AudioChannels", o.AudioChannels, fresh.AudioChannels);
        number("AudioSampleRate", o.AudioSampleRate, fresh.AudioSampleRate);
        number("AudioBitrate", o.AudioBitrate, fresh.AudioBitrate);
        field("AudioLanguage", o.AudioLanguage, fresh.AudioLanguage);
        field("AudioTag", o.AudioTag, fresh.AudioTag);
        field("VideoCodec", o.VideoCodec, fresh.VideoCodec);
        field("VideoPreset", o.VideoPreset, fresh.VideoPreset);
        number("DisableVideo", o.DisableVideo, fresh.DisableVideo);
        field("FrameRate", o.FrameRate, fresh.FrameRate);
        field("FrameSize", o.FrameSize, fresh.FrameSize);
        field("FrameAspectRatio", o.FrameAspectRatio, fresh.FrameAspectRatio);
        number("VideoBitrate", o.VideoBitrate, fresh.VideoBitrate);
        field("VideoTag", o.VideoTag, fresh.VideoTag);
        field("VideoFilters", o.VideoFilters, fresh.VideoFilters);
        number("TargetType", o.TargetType, fresh.TargetType);
        number("NormType", o.NormType, fresh.NormType);
        for (const auto& [key, value] : OptionLines(NormaliseOptionText(o.ExtOptions)))
            text += "opt=" + key + "=" + value + "\n";
        text += "\n";
    }
    return text;
}

// Wall seconds of "ffconv batch JOBFILE -j Threads", the whole process.
double BatchSeconds(const std::string& JobFile, int Threads)
{
    const std::string ffconv = AppFolder() + "../../tools/ffconv";
    const std::string command =
        "'" + ffconv + "' batch '" + JobFile + "' -j " + std::to_string(Threads) + " >/dev/null 2>&1";
    const auto t0 = TClock::now();
    const int status = std::system(command.c_str());
    const double seconds = Seconds(t0, TClock::now());
    return status == 0 ? seconds : -1;
}

int FinishedRows()
{
    int n = 0;
    for (int i = 0; i < Form1->Jobs()->Count(); ++i)
        n += JobColumnText(Form1->Jobs()->Row(i), jcProgress) == "100%";
    return n;
}

void Run500(benchmark::State& St)
{
    const std::string folder = ClipFolder(RunRows, 1.0);
    for (auto _ : St) {
        const std::string ours = BenchHome() + "/run-window", batch = BenchHome() + "/run-batch";
        fs::remove_all(ours);
        fs::remove_all(batch);
        double whole = 0, start = 0, convert = 0, longest = 0;
        std::string jobFile;
        {
            TProgramForms forms(false);
            forms.Show();
            Form1->FFConv->LoadAVLib(AppFolder() + "LibAV");
            ChooseOutputFolder(ours);
            SetThreads(RunThreads);
            const auto t0 = TClock::now();
            AddFolder(folder);
            const auto t1 = TClock::now();
            Form1->bsSkinButton2->Click();
            const auto t2 = TClock::now();
            if (!PumpUntil([] { return !Form1->Running(); }, &longest))
                St.SkipWithError("the run did not end");
            const auto t3 = TClock::now();
            whole = Seconds(t0, t3);
            start = Seconds(t1, t2);
            convert = Seconds(t2, t3);
            if (FinishedRows() != RunRows)
                St.SkipWithError("not every row finished");
            fs::create_directories(batch);
            jobFile = BenchHome() + "/run.jobs";
            std::ofstream(jobFile) << BatchJobFile(batch);
        }
        const double peer = BatchSeconds(jobFile, RunThreads);
        if (peer <= 0)
            St.SkipWithError("ffconv batch failed");
        St.counters["add_s"] = whole - start - convert;
        St.counters["start_s"] = start;
        St.counters["convert_s"] = convert;
        St.counters["start_over_convert"] = start / convert;
        St.counters["batch_s"] = peer;
        St.counters["whole_over_batch"] = whole / peer;
        St.counters["longest_pass_ms"] = longest;
        St.SetIterationTime(whole);
    }
}
BENCHMARK(Run500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void PauseStop500(benchmark::State& St)
{
    const std::string folder = ClipFolder(RunRows, 1.0);
    for (auto _ : St) {
        TProgramForms forms(false);
        forms.Show();
        Form1->FFConv->LoadAVLib(AppFolder() + "LibAV");
        ChooseOutputFolder(BenchHome() + "/pause-out");
        SetThreads(RunThreads);
        AddFolder(folder);
        Form1->bsSkinButton2->Click();
        // Each click goes into the input queue at its moment; the time until the window shows its effect. A
        // click is measured only while the run goes on: a run that has ended takes no pause.
        bool ran = true;
        auto clickAndWait = [&](TControl* Button, const std::function<bool()>& Shown) {
            ran = ran && Form1->Running();
            if (!ran)
                return 0.0;
            const auto t0 = TClock::now();
            Headless()->Click(Middle(Button));
            if (!PumpUntil(Shown))
                St.SkipWithError("a click had no effect");
            return 1000 * Seconds(t0, TClock::now());
        };
        // The clicks come at fixed times into the run, or sooner on a machine that converts the rows before.
        auto runFor = [&](double Limit, int RowsDone, double* Longest = nullptr) {
            const auto from = TClock::now();
            PumpUntil(
                [&] {
                    return Seconds(from, TClock::now()) >= Limit || FinishedRows() >= RowsDone || !Form1->Running();
                },
                Longest);
        };
        double longest = 0;
        runFor(5, RunRows / 3, &longest);
        const double pause = clickAndWait(Form1->bsSkinButton11, [] { return Form1->bsSkinButton12->Visible(); });
        runFor(1, RunRows);
        const double resume = clickAndWait(Form1->bsSkinButton12, [] { return Form1->bsSkinButton11->Visible(); });
        runFor(1, 2 * RunRows / 3, &longest);
        const double stop = clickAndWait(Form1->bsSkinButton10, [] { return !Form1->Running(); });
        if (!ran)
            St.SkipWithError("the run ended before its clicks");
        St.counters["pause_ms"] = pause;
        St.counters["resume_ms"] = resume;
        St.counters["stop_ms"] = stop;
        St.counters["longest_pass_ms"] = longest;
        St.counters["finished_rows"] = FinishedRows();
    }
}
BENCHMARK(PauseStop500)->Unit(benchmark::kMillisecond)->Iterations(1);

// The bad folder added with the soft limit of open files at 1024, then "开始" with 8 at once, stopped once
// the first 100 rows have converted: add_s, rows, problem_lines (the log's "***File" lines), peak_fds
// (sampled at each pass of the loop, add included), finished_rows, boxes (message boxes shown: the add's
// list of files left out, and one warning per conversion that failed; each is printed)
void QueuedRunBench(benchmark::State& St)
{
    const std::string folder = BadFolder();
    constexpr int Wanted = 100;
    for (auto _ : St) {
        TOpenFileLimit limit(1024);
        TProgramForms forms(false);
        forms.Show();
        Form1->FFConv->LoadAVLib(AppFolder() + "LibAV");
        ChooseOutputFolder(BenchHome() + "/queued-run-out");
        SetThreads(RunThreads);
        // Every box of the add and the run is noted (an unexpected one is answered by its cancel button).
        TbsDialogRecorder dialogs;
        TbsDialogHandlerScope dialogScope(&dialogs);
        dialogs.AnswerFolder(folder);
        int peakFds = OpenDescriptors();
        const auto t0 = TClock::now();
        Form1->Button12->Click();
        const double add = Seconds(t0, TClock::now());
        peakFds = std::max(peakFds, OpenDescriptors());
        Form1->bsSkinButton2->Click();
        int finished = 0;
        auto lastCount = TClock::now();
        PumpUntil([&] {
            peakFds = std::max(peakFds, OpenDescriptors());
            if (Seconds(lastCount, TClock::now()) >= 0.1) {
                lastCount = TClock::now();
                finished = FinishedRows();
            }
            return !Form1->Running() || finished >= Wanted;
        });
        if (Form1->Running()) {
            Form1->bsSkinButton10->Click();
            PumpUntil([] { return !Form1->Running(); });
        }
        finished = FinishedRows();
        int problems = 0;
        for (int i = 0; i < Form1->mmoLog->Lines()->Count(); ++i)
            if (Form1->mmoLog->Lines()->Strings(i).rfind("***File", 0) == 0)
                ++problems;
        St.counters["add_s"] = add;
        St.counters["rows"] = Form1->Jobs()->Count();
        St.counters["problem_lines"] = problems;
        St.counters["peak_fds"] = peakFds;
        St.counters["finished_rows"] = finished;
        int boxes = int(forms.Boxes.Boxes.size());
        for (const std::string& box : forms.Boxes.Boxes)
            std::fprintf(stderr, "session_bench: box: %.600s\n", box.c_str());
        for (const std::string& line : dialogs.Lines())
            if (line.rfind("folder ", 0) != 0) {
                ++boxes;
                std::fprintf(stderr, "session_bench: box: %.600s\n", line.c_str());
            }
        St.counters["boxes"] = boxes;
    }
}
BENCHMARK(QueuedRunBench)->Name("QueuedRun")->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- memory ----

// The peak resident size since the last ResetPeak (VmHWM).
double PeakResidentMB()
{
    double kb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            kb = std::atof(line.c_str() + 6);
    return kb / 1024;
}

// The peak starts again from the resident size of now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// "高清格式" and its "高清H264视频格式(*.mp4)".
void ChooseHdH264()
{
    Form1->bsSkinOfficeComboBox2->SetItemIndex(9);
    Form1->bsSkinOfficeComboBox1->SetItemIndex(2);
}

void MemoryAfterRun(benchmark::State& St)
{
    constexpr int Rows = 64;
    const std::string folder = ClipFolder(Rows, 1.0, "1920x1080");
    for (auto _ : St) {
        const std::string out = BenchHome() + "/hd-out";
        fs::remove_all(out);
        TProgramForms forms(false);
        forms.Show();
        Form1->FFConv->LoadAVLib(AppFolder() + "LibAV");
        ChooseOutputFolder(out);
        SetThreads(RunThreads);
        ChooseHdH264();
        AddFolder(folder);
        Form1->StopPreview();
        ProcessPendingMessages();
        const double before = ResidentMB();
        ResetPeak();
        const double cpu0 = ProcessCpu();
        Form1->bsSkinButton2->Click();
        if (!PumpUntil([] { return !Form1->Running(); }))
            St.SkipWithError("the run did not end");
        if (FinishedRows() != Rows)
            St.SkipWithError("not every row finished");
        St.counters["run_cpu_s"] = ProcessCpu() - cpu0;
        // Idle after the run, as the window is when the user looks: what is pending handled and the free
        // memory given back (on a thread of its own; the time it takes is noted).
        const auto ended = TClock::now();
        PumpUntil([] { return !Form1->GivingBackMemory(); });
        St.counters["give_back_ms"] = 1000 * Seconds(ended, TClock::now());
        const double after = ResidentMB();
        const struct mallinfo2 m = mallinfo2();
        St.counters["rss_before_start_mb"] = before;
        St.counters["rss_after_run_mb"] = after;
        St.counters["peak_mb"] = PeakResidentMB();
        St.counters["after_run_over_before"] = after / before;
        St.counters["heap_in_use_mb"] = (double(m.uordblks) + double(m.hblkhd)) / (1024 * 1024);
        St.counters["heap_free_held_mb"] = double(m.fordblks) / (1024 * 1024);
    }
}
BENCHMARK(MemoryAfterRun)->Unit(benchmark::kMillisecond)->Iterations(1);

void Queued4000(benchmark::State& St)
{
    const int Rows = std::getenv("SESSION_BENCH_ROWS") ? std::atoi(std::getenv("SESSION_BENCH_ROWS")) : 4000;
    const char* size = std::getenv("SESSION_BENCH_ROW_SIZE");
    const std::string folder = ClipFolder(Rows, 1.0, size ? size : "320x240");
    for (auto _ : St) {
        TProgramForms forms(false);
        forms.Show();
        Form1->FFConv->LoadAVLib(AppFolder() + "LibAV");
        ChooseOutputFolder(BenchHome() + "/queued4000-out");
        // What the first add loads and builds once (the libraries' tables, the preview) is in the size
        // before: one file added and cleared first.
        AddFolder(ClipFolder(1, 1.0));
        Form1->btnClear->Click();
        Form1->StopPreview();
        malloc_trim(0);
        const double rssBefore = ResidentMB(), heapBefore = HeapBytes();
        AddFolder(folder);
        Form1->StopPreview();
        ProcessPendingMessages();
        if (Form1->Jobs()->Count() != Rows)
            St.SkipWithError("not every clip became a job");
        St.counters["rows"] = Form1->Jobs()->Count();
        St.counters["kb_per_row"] = (ResidentMB() - rssBefore) * 1024 / Rows;
        St.counters["heap_kb_per_row"] = (HeapBytes() - heapBefore) / 1024 / Rows;
    }
}
BENCHMARK(Queued4000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- settings ----

// Writes the settings file as an earlier session left it: written a while before the start-up (a file
// changed in the last moments is read anew at each read, its times could not show a further change).
void WriteSettings(const std::string& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
    usleep(200000);
}

// Seconds from creating the forms to the main window's first paint, with the settings file as it is. The
// free heap is given back first, as it is at a program's start: no reading finds its memory at hand.
double StartUp()
{
    malloc_trim(0);
    const auto t0 = TClock::now();
    {
        TProgramForms forms;
        forms.Show();
    }
    return Seconds(t0, TClock::now());
}

void LargeIni(benchmark::State& St)
{
    BenchHome(); // the settings file is the bench home's
    const std::string ini = OptionIniFileName();
    const std::string keys = "[OutPath]\nOutPath=" + BenchHome() +
                             "/ini-out\n[Skin]\nSetSkin=0\n"
                             "[Options]\nThread_Count=0\nAfter_Done=3\nThread_Priority=3\nOverwrite_File=1\n"
                             "Show_Preview=0\n[SnapShot]\nDir=" +
                             BenchHome() + "/shots\nPicture=BMP\n";
    std::string junk;
    for (int i = 0; junk.size() < (16u << 20); ++i)
        junk += "junk line " + std::to_string(i) + " without a key\n";
    for (auto _ : St) {
        fs::create_directories(ExtractFileDir(ini));
        StartUp(); // what a process sets up once
        WriteSettings(ini, keys);
        const double small = StartUp();
        WriteSettings(ini, keys + junk);
        const double large = StartUp();
        malloc_trim(0);
        const auto t0 = TClock::now();
        {
            TMemIniFile once(ini);
            benchmark::DoNotOptimize(once.ReadString("Skin", "SetSkin", ""));
        }
        const double read = Seconds(t0, TClock::now());
        fs::remove(ini);
        St.counters["start_small_s"] = small;
        St.counters["start_large_s"] = large;
        St.counters["read_once_s"] = read;
        St.counters["start_extra_over_read"] = (large - small) / read;
    }
}
BENCHMARK(LargeIni)->Unit(benchmark::kMillisecond)->Iterations(1);

void ManySectionsIni(benchmark::State& St)
{
    BenchHome();
    const std::string ini = OptionIniFileName();
    std::string other;
    for (int i = 0; i < 200000; ++i)
        other += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i % 10) + "\n";
    for (auto _ : St) {
        fs::create_directories(ExtractFileDir(ini));
        StartUp();
        WriteSettings(ini, "");
        const double empty = StartUp(); // writes the keys back into a file without them
        std::string keysText;
        {
            std::ifstream in(ini, std::ios::binary);
            keysText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        WriteSettings(ini, keysText);
        const double keys = StartUp(); // reads them
        WriteSettings(ini, other);
        const double first = StartUp();
        // The file as the first start left it, written anew: the next start reads it as a new process
        // would (nothing kept of it from before).
        std::string left;
        {
            std::ifstream in(ini, std::ios::binary);
            left.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        WriteSettings(ini, left);
        const double next = StartUp();
        malloc_trim(0);
        const auto t0 = TClock::now();
        {
            TMemIniFile once(ini);
            benchmark::DoNotOptimize(once.ReadString("Skin", "SetSkin", ""));
        }
        const double read = Seconds(t0, TClock::now());
        fs::remove(ini);
        St.counters["file_mb"] = double(other.size()) / (1 << 20);
        St.counters["start_empty_s"] = empty;
        St.counters["start_first_s"] = first;
        St.counters["start_keys_s"] = keys;
        St.counters["start_next_s"] = next;
        St.counters["read_once_s"] = read;
        St.counters["next_extra_over_read"] = (next - keys) / read;
    }
}
BENCHMARK(ManySectionsIni)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
