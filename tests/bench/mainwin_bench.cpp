// The main window's conversion run on the real clock: the program's forms built headless, N rows of one
// clip (copies in a folder of their own, added with "添加整个目录"), the profile of a catalogue key, J tasks
// at once, "开始", and the UI loop pumped until the run's final report has been handled.
//
//   mainwin_bench --rows N --input F --key K -j J --folder D [--preview]
//       one run into D; prints "wall S ui_cpu S idle_ui_cpu S process_cpu S ui_share X preview_windows W
//       preview_pictures P fewest_pictures M" (idle_ui_cpu: the same loop without a run for as long;
//       ui_share: (ui_cpu - idle_ui_cpu) / process_cpu). Exit 0, 1 when a row failed, 2 on bad arguments.
//   mainwin_bench [FIXTURES] [benchmark options]
//       the goals, each against its peer in the same run:
//       UiThreadShare  19 rows of clip10.avi, -j 19, progress every 500 ms: counter "ratio" is ui_share
//                      (goal <= 0.01)
//       PreviewOnOff   as many rows of clip10.avi as cores, -j cores, with and without the live preview:
//                      "ratio" wall on / off (goal <= 1.10), "pictures" the fewest pictures a preview window
//                      showed over 0.8 x run time / 100 ms (goal >= 1)
//       PlayInPanel   clip10.avi played in the preview panel on a private Xvfb: "ratio" pictures shown
//                      over its 250 (goal >= 0.95)
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppBench.h"
#include "Catalogue.h"
#include "Dialogs.h"
#include "FFConverter.h"
#include "FFPlay.h"
#include "Forms.h"
#include "Headless.h"
#include "JobList.h"
#include "MessageLoop.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "SystemActions.h"
#include "TestDisplay.h"
#include "Threads.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "X11Platform.h"
#include "bsDialogHandler.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"

namespace {

using appbench::Seconds;
using appbench::TClock;
using appbench::TNotedBoxes;
namespace fs = std::filesystem;

double CpuSeconds(clockid_t Clock)
{
    timespec t{};
    clock_gettime(Clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct TRunArgs {
    int Rows = 0;
    std::string Input;
    int Key = -1;  // -1: the profile the window starts with
    int Threads = 1;
    std::string Folder;
    bool Preview = false;
};

struct TRunResult {
    double Wall = 0, UiCpu = 0, IdleUiCpu = 0, ProcessCpu = 0;
    int Windows = 0, Pictures = 0, FewestPictures = 0;
    int Finished = 0;
    std::vector<std::string> Boxes;
    std::string Error;
    double UiShare() const { return ProcessCpu > 0 ? (UiCpu - IdleUiCpu) / ProcessCpu : 0; }
};

// The program's three forms on the running backend, settings under a home of their own.
class TProgramForms {
public:
    explicit TProgramForms(const std::string& Home)
    {
        setenv("HOME", Home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Home + "/.config").c_str(), 1);
        SetSystemActions(&FActions);
        FOldBoxes = SetMessageBoxHandler(&Boxes);
        InitApplication();
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->CreateForm(Form5);
    }
    ~TProgramForms()
    {
        bool canClose = true;
        Form1->FormCloseQuery(Form1, canClose);
        DoneApplication();
        SetMessageBoxHandler(FOldBoxes);
        SetSystemActions(nullptr);
    }
    TNotedBoxes Boxes;

private:
    TSystemActionsRecorder FActions;
    TMessageBoxHandler* FOldBoxes = nullptr;
};

// The live preview windows: every form but the program's own, each picture seen as a new caption (a
// worker waits for its picture's paint, so one pump of the queue shows at most one picture per window).
class TPreviewCount {
public:
    void Poll()
    {
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            if (f == Form1 || f == Form2 || f == Form5 || !f->Visible()) continue;
            TSeen& seen = FSeen[f];
            if (f->Caption() != seen.Caption) {
                seen.Caption = f->Caption();
                ++seen.Pictures;
            }
        }
    }
    int Windows() const { return int(FSeen.size()); }
    int Pictures() const
    {
        int n = 0;
        for (const auto& [form, seen] : FSeen) n += seen.Pictures;
        return n;
    }
    int Fewest() const
    {
        int n = FSeen.empty() ? 0 : INT32_MAX;
        for (const auto& [form, seen] : FSeen) n = std::min(n, seen.Pictures);
        return n;
    }

private:
    struct TSeen {
        std::string Caption;
        int Pictures = 0;
    };
    std::map<TCustomForm*, TSeen> FSeen;
};

// The program's loop: everything pending handled, then waiting for more, until Done holds (true) or the
// deadline passes (false).
bool Pump(const std::function<bool()>& Done, TClock::time_point Deadline, TPreviewCount* Previews = nullptr)
{
    for (;;) {
        ProcessPendingMessages();
        if (Previews) Previews->Poll();
        if (Done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
        if (left <= 0) return false;
        WaitForWork(int(std::min<int64_t>(left, 1000)));
    }
}

// N copies of the input in a folder of their own, in row order.
std::string CopiesFolder(const TRunArgs& A, const std::string& Scratch)
{
    const std::string folder = Scratch + "/rows";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string ext = fs::path(A.Input).extension().string();
    for (int i = 0; i < A.Rows; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/row%05d", i);
        fs::copy_file(A.Input, folder + name + ext);
    }
    return folder;
}

// One run through the forms; they exist already.
TRunResult RunRows(const TRunArgs& A, const std::string& Scratch, TNotedBoxes& Boxes)
{
    TRunResult r;
    Form1->btnClear->Click();
    Boxes.Boxes.clear();
    if (A.Key >= 0) {
        int group = -1, format = -1;
        if (!KeyPositions(MainCatalogue, A.Key, group, format)) {
            r.Error = "no format has the key " + std::to_string(A.Key);
            return r;
        }
        Form1->ProfileCombos().Group->SetItemIndex(group);
        Form1->ProfileCombos().Format->SetItemIndex(format);
    }
    // The output folder through "浏览...", the rows through "添加整个目录".
    fs::create_directories(A.Folder);
    TbsDialogRecorder dialogs;
    TbsDialogHandlerScope dialogScope(&dialogs);
    dialogs.AnswerFolder(A.Folder);
    Form1->bsSkinButton5->Click();
    dialogs.AnswerFolder(CopiesFolder(A, Scratch));
    Form1->Button12->Click();
    if (Form1->Jobs()->Count() != A.Rows) {
        r.Error = "only " + std::to_string(Form1->Jobs()->Count()) + " of " + std::to_string(A.Rows) + " rows were added";
        return r;
    }
    Form5->bsSkinCheckRadioBox7->SetChecked(true);
    Form5->bsSkinComboBox2->SetText(std::to_string(A.Threads));
    Form5->bsSkinCheckRadioBox5->SetChecked(true);  // no after-done action
    Form1->chkPreview->SetChecked(A.Preview);
    Form1->chkPreviewClick(Form1->chkPreview);

    TPreviewCount previews;
    const auto t0 = TClock::now();
    const double ui0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), p0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    Form1->bsSkinButton2->Click();
    if (!Pump([] { return !Form1->Running(); }, t0 + std::chrono::hours(1), &previews))
        r.Error = "the run did not end within an hour";
    const auto t1 = TClock::now();
    r.UiCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ui0;
    r.ProcessCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
    r.Wall = Seconds(t0, t1);
    // The peer: the same loop with nothing running, for as long.
    const double idle0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    Pump([] { return false; }, t1 + (t1 - t0), &previews);
    r.IdleUiCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - idle0;

    for (int i = 0; i < Form1->Jobs()->Count(); ++i)
        if (JobColumnText(Form1->Jobs()->Row(i), jcProgress) == "100%") ++r.Finished;
    r.Windows = previews.Windows();
    r.Pictures = previews.Pictures();
    r.FewestPictures = previews.Fewest();
    r.Boxes = Boxes.Boxes;
    return r;
}

std::string MakeScratch()
{
    char buffer[] = "/tmp/mainwinbench-XXXXXX";
    const char* made = mkdtemp(buffer);
    return made ? made : "";
}

// One run on the headless backend on the real clock, the forms' settings in a scratch home.
TRunResult RunHeadless(const TRunArgs& A)
{
    const std::string scratch = MakeScratch();
    TPlatform::InitHeadless(false);
    TRunResult r;
    {
        TProgramForms forms(scratch);
        r = RunRows(A, scratch, forms.Boxes);
    }
    TPlatform::Shutdown();
    fs::remove_all(scratch);
    return r;
}

// ---- the tool ----

const char* const Usage =
    "usage: mainwin_bench --rows N --input F --key K -j J --folder D [--preview]\n"
    "       mainwin_bench [FIXTURES] [benchmark options]\n";

int UsageError(const std::string& Message)
{
    std::fprintf(stderr, "mainwin_bench: %s\n%s", Message.c_str(), Usage);
    return 2;
}

int RunTool(int argc, char** argv)
{
    TRunArgs a;
    a.Threads = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int number = 0;
        if (arg == "--preview") {
            a.Preview = true;
        } else if ((arg == "--rows" || arg == "--key" || arg == "-j") && hasValue) {
            if (!TryStrToInt(argv[++i], number)) return UsageError("not a number: " + std::string(argv[i]));
            (arg == "--rows" ? a.Rows : arg == "--key" ? a.Key : a.Threads) = number;
        } else if ((arg == "--input" || arg == "--folder") && hasValue) {
            (arg == "--input" ? a.Input : a.Folder) = argv[++i];
        } else {
            return UsageError("unknown argument '" + arg + "'");
        }
    }
    if (a.Rows < 1 || a.Input.empty() || a.Key < 0 || a.Folder.empty() || a.Threads < 1)
        return UsageError("--rows, --input, --key, -j and --folder are needed");
    if (a.Threads > 19) return UsageError("-j takes 1 to 19");
    if (!fs::is_regular_file(a.Input)) {
        std::fprintf(stderr, "mainwin_bench: cannot read %s\n", a.Input.c_str());
        return 1;
    }
    a.Input = fs::absolute(a.Input).string();
    a.Folder = fs::absolute(a.Folder).string();
    const TRunResult r = RunHeadless(a);
    for (const std::string& box : r.Boxes) std::fprintf(stderr, "box: %s\n", box.c_str());
    if (!r.Error.empty()) {
        std::fprintf(stderr, "mainwin_bench: %s\n", r.Error.c_str());
        return 1;
    }
    std::printf("wall %.3f ui_cpu %.3f idle_ui_cpu %.3f process_cpu %.3f ui_share %.5f preview_windows %d "
                "preview_pictures %d fewest_pictures %d\n",
                r.Wall, r.UiCpu, r.IdleUiCpu, r.ProcessCpu, r.UiShare(), r.Windows, r.Pictures, r.FewestPictures);
    return r.Finished == a.Rows ? 0 : 1;
}

// ---- the benchmarks ----

std::string FixtureDir = "build/release/fixtures";

std::string Fixture(const std::string& Name)
{
    const std::string file = FixtureDir + "/" + Name;
    if (!fs::exists(file))
        std::system(("sh '" + AppFolder() + "../../../scripts/make-fixtures.sh' '" + FixtureDir + "' >/dev/null").c_str());
    return file;
}

int Cores() { return std::max(1, std::min(19, int(std::thread::hardware_concurrency()))); }

// One run of clip10.avi rows into a folder removed afterwards.
TRunResult BenchRun(int Rows, int Threads, bool Preview)
{
    TRunArgs a;
    a.Rows = Rows;
    a.Input = fs::absolute(Fixture("clip10.avi")).string();
    a.Threads = Threads;
    a.Preview = Preview;
    const std::string out = MakeScratch();
    a.Folder = out;
    TRunResult r = RunHeadless(a);
    fs::remove_all(out);
    if (r.Error.empty() && r.Finished != Rows) r.Error = std::to_string(Rows - r.Finished) + " rows did not finish";
    return r;
}

void UiThreadShare(benchmark::State& St)
{
    for (auto _ : St) {
        const TRunResult r = BenchRun(19, 19, false);
        if (!r.Error.empty()) St.SkipWithError(r.Error.c_str());
        St.SetIterationTime(r.Wall);
        St.counters["ui_cpu_s"] = r.UiCpu;
        St.counters["idle_ui_cpu_s"] = r.IdleUiCpu;
        St.counters["process_cpu_s"] = r.ProcessCpu;
        St.counters["ratio"] = r.UiShare();
    }
}
BENCHMARK(UiThreadShare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void PreviewOnOff(benchmark::State& St)
{
    const int n = Cores();
    std::vector<double> on, off, pictures;
    for (auto _ : St) {
        const TRunResult without = BenchRun(n, n, false);
        const TRunResult with = BenchRun(n, n, true);
        if (!without.Error.empty() || !with.Error.empty()) St.SkipWithError((without.Error + with.Error).c_str());
        if (with.Windows != n) St.SkipWithError("not every task showed a preview window");
        off.push_back(without.Wall);
        on.push_back(with.Wall);
        pictures.push_back(double(with.FewestPictures) / (0.8 * with.Wall / 0.1));
        St.SetIterationTime(with.Wall);
    }
    std::sort(on.begin(), on.end());
    std::sort(off.begin(), off.end());
    std::sort(pictures.begin(), pictures.end());
    St.counters["on_s"] = on[on.size() / 2];
    St.counters["off_s"] = off[off.size() / 2];
    St.counters["ratio"] = on[on.size() / 2] / off[off.size() / 2];
    St.counters["pictures"] = pictures[pictures.size() / 2];
}
BENCHMARK(PreviewOnOff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The child of PlayInPanel: the forms on the X display, the clip selected as a row would select it,
// played from the start to its end; prints the pictures the player showed.
int PlayChild(const std::string& File)
{
    std::string error;
    if (!InitX11Platform(&error)) {
        std::fprintf(stderr, "mainwin_bench: %s\n", error.c_str());
        return 1;
    }
    const std::string scratch = MakeScratch();
    int shown = -1;
    {
        TProgramForms forms(scratch);
        Form1->Show();
        Form1->chkOpenPaused->SetChecked(true);
        Form1->T_Movie_PLayer_FileName = File;
        Form1->Button31->Click();
        const auto logged = [](const std::string& Line) {
            for (int i = 0; i < Form1->mmoLog->Lines()->Count(); ++i)
                if (Form1->mmoLog->Lines()->Strings(i) == Line) return true;
            return false;
        };
        if (Pump([&] { return logged("Pause"); }, TClock::now() + std::chrono::seconds(20))) {
            Form1->FFPlayer->Resume();
            if (Pump([&] { return logged("End"); }, TClock::now() + std::chrono::minutes(2)))
                shown = int(Form1->FFPlayer->Stats().PicturesShown);
        }
    }
    fs::remove_all(scratch);
    std::printf("shown %d\n", shown);
    return shown >= 0 ? 0 : 1;
}

std::string SelfPath;

void PlayInPanel(benchmark::State& St)
{
    for (auto _ : St) {
        TXvfb server;
        std::string error;
        if (!server.Start({}, &error)) {
            St.SkipWithError(error.c_str());
            break;
        }
        const std::string command = "env -u SDL_VIDEODRIVER DISPLAY=" + server.Name() + " '" + SelfPath +
                                    "' --play-in-panel '" +
                                    fs::absolute(Fixture("clip10.avi")).string() + "'";
        const auto t0 = TClock::now();
        int shown = -1;
        if (FILE* p = popen(command.c_str(), "r")) {
            std::fscanf(p, "shown %d", &shown);
            pclose(p);
        }
        St.SetIterationTime(Seconds(t0, TClock::now()));
        if (shown < 0) St.SkipWithError("the clip did not play to its end");
        St.counters["shown"] = shown;
        St.counters["ratio"] = shown / 250.0;
    }
}
BENCHMARK(PlayInPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // The player never reaches a sound device; it shows pictures only on the X display of PlayInPanel.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SelfPath = fs::canonical("/proc/self/exe").string();
    if (argc == 3 && std::string(argv[1]) == "--play-in-panel") {
        unsetenv("SDL_VIDEODRIVER");
        return PlayChild(argv[2]);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--rows") return RunTool(argc, argv);
    if (argc > 1 && argv[1][0] != '-') {
        FixtureDir = argv[1];
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    } else if (const char* dir = std::getenv("FIXTURES")) {
        FixtureDir = dir;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
