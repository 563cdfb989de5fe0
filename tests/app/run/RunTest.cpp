// MainRun and MainAfterDone: the real main window runs its job list through the real task component
// (headless, scripted open dialog and message boxes, recorded system actions).
#include "RunTestSupport.h"
#include "SmallDisk.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

using MainRun = MainRunBase;
using MainAfterDone = MainRunBase;

// Progress reports on their way to the window (they come on the workers): each one is noted and handed
// on; once the window has shown them, every row holds the last report of its own task.
struct TProgressWatch {
    void Progress(TObject* Sender, PProgressInfo Info)
    {
        {
            std::lock_guard<std::mutex> lock(Lock);
            Tasks.push_back(Info->TaskIndex);
            Last[Info->TaskIndex] = Info->CurrentDuration;
        }
        Form1->FFConvProgress(Sender, Info);
    }
    // Rows that do not show their own task's last report.
    int ElsewhereOrLost()
    {
        std::lock_guard<std::mutex> lock(Lock);
        int rows = 0;
        for (const auto& [task, duration] : Last)
            rows += task < 0 || task >= Form1->Jobs()->Count() ||
                    JobColumnText(Form1->Jobs()->Row(task), jcCurrentTime) != SecToDate(duration / 1000000);
        return rows;
    }
    std::mutex Lock;
    std::vector<int> Tasks;
    std::map<int, int64_t> Last;
};

// The preview windows of the running tasks: every shown form but the program's own.
std::vector<TCustomForm*> PreviewWindows()
{
    std::vector<TCustomForm*> forms;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (f != Form1 && f != Form2 && f != Form5 && f->Visible()) forms.push_back(f);
    }
    return forms;
}

TEST_F(MainRun, ThreeRowsTwoAtOnceFinishWithOneAfterDoneAction)
{
    AddCopy("clip2.avi", "a.avi");
    AddCopy("clip2.mp4", "b.mp4");
    AddCopy("clip2.avi", "c.avi");
    ASSERT_EQ(Form1->Jobs()->Count(), 3);
    Threads("2");
    AfterDone(0);
    Form1->bsSkinButton2->Click();

    // During the run: add, remove, rename, clear, start, move and the profile off; stop and pause on.
    EXPECT_TRUE(Form1->Running());
    for (TJobGroup g : {jgAdd, jgRemove, jgRename, jgClear, jgStart, jgMove, jgProfile, jgResume})
        EXPECT_FALSE(Form1->GroupEnabled(g)) << g;
    for (TJobGroup g : {jgStop, jgPause}) EXPECT_TRUE(Form1->GroupEnabled(g)) << g;
    EXPECT_TRUE(Form1->bsSkinButton11->Visible());
    EXPECT_FALSE(Form1->bsSkinButton12->Visible());

    ASSERT_TRUE(WaitForRunEnd());
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Column(r, jcProgress), "100%") << r;
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{});
    EXPECT_EQ(Actions.Lines(), std::vector<std::string>{"open-folder " + Out});
    // The action ran after every row's own report.
    ASSERT_EQ(Actions.ProgressAtAction.size(), 1u);
    EXPECT_EQ(Actions.ProgressAtAction[0], (std::vector<std::string>{"100%", "100%", "100%"}));
    // End states: clear and the move commands on; remove, rename, stop, pause, resume, add, start off.
    for (TJobGroup g : {jgClear, jgMove, jgProfile}) EXPECT_TRUE(Form1->GroupEnabled(g)) << g;
    for (TJobGroup g : {jgAdd, jgStart, jgRemove, jgRename, jgStop, jgPause, jgResume})
        EXPECT_FALSE(Form1->GroupEnabled(g)) << g;
    const auto outputs = OutputFiles();
    ASSERT_EQ(outputs.size(), 3u);
    for (const std::string& name : outputs) EXPECT_NEAR(ProbedSeconds(Out + "/" + name), 2.0, 0.15) << name;
}

TEST_F(MainRun, ProgressFillsItsOwnRowOnly)
{
    AddCopy("clip2.avi", "a.avi");
    AddCopy("clip2.avi", "b.avi");
    struct TCase {
        int64_t Current, Total, Size;
        int Fps;
        const char *Progress, *Fps_, *Time, *Mb;
    };
    const TCase cases[] = {
        {0, -1, 0, 0, "N/A", "", "00:00:00", "0MB"},
        {1000000, 2000000, 1572864, 25, "50%", "25", "00:00:01", "1.5MB"},
        {2000000, 2000000, 1237319, 0, "100%", "25", "00:00:02", "1.18MB"}, // no fps: the last one stays
        {90000LL * 1000000, 100LL * 3600 * 1000000, 0, 0, "25%", "25", "01:00:00", "0MB"},
        {3000000, 2000000, 0, 0, "100%", "25", "00:00:03", "0MB"}, // above the total: clamped
        {-5000000, 2000000, 0, 0, "0%", "25", "00:00:00", "0MB"},  // before the start: no time
    };
    for (const TCase& c : cases) {
        TProgressInfo info;
        info.TaskIndex = 1;
        info.CurrentDuration = c.Current;
        info.TotalDuration = c.Total;
        info.CurrentSize = c.Size;
        info.FPS = c.Fps;
        Form1->FFConvProgress(nullptr, &info);
        EXPECT_EQ(Column(1, jcProgress), c.Progress) << c.Current;
        EXPECT_EQ(Column(1, jcFps), c.Fps_) << c.Current;
        EXPECT_EQ(Column(1, jcCurrentTime), c.Time) << c.Current;
        EXPECT_EQ(Column(1, jcConvertedSize), c.Mb) << c.Current;
        EXPECT_EQ(Column(0, jcProgress), "") << "row 0 untouched";
    }
    // A report for a row that does not exist is ignored.
    TProgressInfo stray;
    stray.TaskIndex = 7;
    stray.TotalDuration = 10;
    Form1->FFConvProgress(nullptr, &stray);
    stray.TaskIndex = -1;
    Form1->FFConvProgress(nullptr, &stray);
    EXPECT_EQ(Column(0, jcProgress), "");
}

// The window's own handlers detached from the converter, so the test alone sends the reports: from
// several threads, in random order, the final one first. The after-done action waits for every task's
// report, and runs after the warning box, never inside it.
TEST_F(MainRun, ReportsFromSeveralThreadsFinalFirstRunTheActionLast)
{
    for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi"}) AddCopy("clip2.avi", name);
    AfterDone(1);
    Form1->FFConv->OnTerminate = nullptr;
    Form1->FFConv->OnProgress = nullptr;
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(Form1->Running());

    std::vector<TTerminateInfo> reports;
    reports.push_back({-1, true, false, ""});
    for (int t : {2, 0, 3}) reports.push_back({t, true, false, ""});
    reports.push_back({1, false, true, "b.mp4: Permission denied"});
    reports.push_back({9, true, false, ""});  // no such row: ignored
    // Final first, then the rest shuffled and sent from their own threads.
    std::mt19937 rng(29);
    std::shuffle(reports.begin() + 1, reports.end(), rng);
    Form1->FFConvTerminate(nullptr, reports[0]);
    std::vector<std::thread> threads;
    for (size_t i = 1; i < reports.size(); ++i)
        threads.emplace_back([&, i] { Form1->FFConvTerminate(nullptr, reports[i]); });
    for (auto& t : threads) t.join();
    // While the box is open the queue goes on (a real box pumps).
    Boxes.OnShow = [this] {
        BoxCount = Boxes.Boxes.size();
        Dispatcher().ProcessPending();
    };
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{"澜岳rOde格式视频转换器: 转换失败！\n输入文件：" + Column(1, jcInputFile) +
                                                    "\n输出文件：" + Out + "/" + Column(1, jcOutputFile) +
                                                    "\n原因：没有访问权限"});
    EXPECT_EQ(Boxes.Types, std::vector<UINT>{MB_OK | MB_ICONWARNING});
    EXPECT_EQ(Actions.Lines(), std::vector<std::string>{"power-off"});
    EXPECT_EQ(Actions.BoxesAtAction, std::vector<size_t>{1}) << "the action after the box";
    EXPECT_EQ(Actions.ProgressAtAction[0][0], "100%");
    EXPECT_EQ(Actions.ProgressAtAction[0][2], "100%");
    EXPECT_EQ(Actions.ProgressAtAction[0][3], "100%");
    EXPECT_EQ(Actions.ProgressAtAction[0][1], "失败");
}

TEST_F(MainRun, PauseAndResumeSwapTheButtonsAndStopEndsTheRunAtOnce)
{
    AddCopy("clip10.avi", "a.avi");
    AddCopy("clip10.avi", "b.avi");
    AfterDone(0);
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(Form1->Running());

    Form1->bsSkinButton11->Click();
    EXPECT_FALSE(Form1->GroupEnabled(jgPause));
    EXPECT_TRUE(Form1->GroupEnabled(jgResume));
    EXPECT_FALSE(Form1->bsSkinButton11->Visible());
    EXPECT_TRUE(Form1->bsSkinButton12->Visible());
    Form1->N11->Click();
    EXPECT_TRUE(Form1->GroupEnabled(jgPause));
    EXPECT_FALSE(Form1->GroupEnabled(jgResume));
    EXPECT_TRUE(Form1->bsSkinButton11->Visible());
    EXPECT_FALSE(Form1->bsSkinButton12->Visible());
    // Paused again when stopped: the next run shows "暂停" all the same.
    Form1->N10->Click();

    Form1->bsSkinButton10->Click();
    // The stop returns with the run's final report handled.
    EXPECT_FALSE(Form1->Running());
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{});
    EXPECT_EQ(Actions.Lines(), std::vector<std::string>{"open-folder " + Out});
    EXPECT_TRUE(Form1->bsSkinButton2->Enabled()) << "only the skinned start is on";
    EXPECT_FALSE(Form1->btnStart->Enabled());
    EXPECT_FALSE(Form1->N7->Enabled());
    for (TJobGroup g : {jgStop, jgPause, jgResume, jgRemove, jgRename}) EXPECT_FALSE(Form1->GroupEnabled(g)) << g;
    for (TJobGroup g : {jgClear, jgMove, jgProfile}) EXPECT_TRUE(Form1->GroupEnabled(g)) << g;

    // A new run right away starts cleanly and shows "暂停".
    Form1->bsSkinButton2->Click();
    EXPECT_TRUE(Form1->Running());
    EXPECT_TRUE(Form1->bsSkinButton11->Visible());
    EXPECT_FALSE(Form1->bsSkinButton12->Visible());
    Form1->btnStopClick(nullptr);
    EXPECT_FALSE(Form1->Running());
    EXPECT_EQ(Actions.Lines().size(), 2u);
}

TEST_F(MainRun, PauseHoldsTheRunUntilResumeFinishesIt)
{
    AddCopy("clip2.avi", "a.avi");
    AddCopy("clip2.avi", "b.avi");
    AddCopy("clip2.avi", "c.avi");
    Threads("2");
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(Form1->Running());
    Form1->bsSkinButton11->Click();
    // "暂停" holds the component's run: the two tasks started wait, the third does not start.
    ASSERT_TRUE(WaitUntil([] { return Form1->FFConv->PauseHeld(); }));
    EXPECT_TRUE(Form1->FFConv->Paused());
    EXPECT_FALSE(Form1->FFConv->Task(2)->Converting());
    EXPECT_FALSE(Form1->FFConv->Task(2)->Terminated());
    for (int i = 0; i < 3; ++i) EXPECT_NE(Column(i, jcProgress), "100%") << i;
    Form1->bsSkinButton12->Click();
    EXPECT_FALSE(Form1->FFConv->Paused());
    ASSERT_TRUE(WaitForRunEnd());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Column(i, jcProgress), "100%") << i;
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{});
}

TEST_F(MainRun, IdlePriorityPutsTheWorkersInTheIdleClass)
{
    AddCopy("clip10.avi", "a.avi");
    Form5->bsSkinCheckRadioBox9->SetChecked(true);
    std::atomic<int> idle{-1};
    Form1->bsSkinButton2->Click();
    ASSERT_EQ(Form1->FFConv->ThreadPriority, tpIdle);
    // Look for a thread of this process in SCHED_IDLE while the run goes on.
    ASSERT_TRUE(WaitUntil([&] {
        TSearchRec r;
        int found = 0;
        if (FindFirst("/proc/self/task/*", faAnyFile, r) == 0) {
            do {
                const int tid = std::atoi(r.Name.c_str());
                if (tid > 0 && sched_getscheduler(tid) == SCHED_IDLE) ++found;
            } while (FindNext(r) == 0);
            FindClose(r);
        }
        if (found) idle = found;
        return found > 0 || !Form1->Running();
    }));
    EXPECT_GT(idle.load(), 0);
    Form1->btnStopClick(nullptr);
}

TEST_F(MainRun, AnOutputThatCannotBeWrittenGivesOneWarningAndTheOthersFinish)
{
    AddCopy("clip2.avi", "a.avi");
    AddCopy("clip2.avi", "b.avi");
    AddCopy("clip2.avi", "c.avi");
    // A folder where the second row's output goes (holds even for root).
    // (The add already made an empty output file there.)
    unlink((Out + "/" + Column(1, jcOutputFile)).c_str());
    ForceDirectories(Out + "/" + Column(1, jcOutputFile));
    WriteText(Out + "/" + Column(1, jcOutputFile) + "/keep", "x");
    Threads("19");
    AfterDone(0);
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Types[0], UINT(MB_OK | MB_ICONWARNING));
    // The plain warning names the task's files and says why, in the program's words.
    const std::string prefix = FailureBoxStart(1);
    EXPECT_EQ(Boxes.Boxes[0].rfind(prefix, 0), 0u) << Boxes.Boxes[0];
    EXPECT_GT(Boxes.Boxes[0].size(), prefix.size()) << "a reason follows";
    EXPECT_EQ(Boxes.Boxes[0].find("At least one output file must be specified"), std::string::npos) << Boxes.Boxes[0];
    EXPECT_EQ(Column(0, jcProgress), "100%");
    EXPECT_EQ(Column(2, jcProgress), "100%");
    EXPECT_EQ(Actions.Lines(), std::vector<std::string>{"open-folder " + Out});
    EXPECT_EQ(Actions.BoxesAtAction, std::vector<size_t>{1});
}

// A transport stream whose program table keeps a video stream none of whose packets is left: the row
// finishes without a box, its output holds the sound alone, and the log names the stream left out.
TEST_F(MainRun, AStreamTheFileLacksIsLeftOutAndTheRowFinishes)
{
    AddCopy("streams/ts_no_video.ts", "a.ts");
    AfterDone(0);
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{});
    EXPECT_EQ(Column(0, jcProgress), "100%");
    const std::string log = Form1->mmoLog->Lines()->Text();
    EXPECT_NE(log.find("Input stream #0.0 (Video) left out"), std::string::npos) << log;
    EXPECT_EQ(ProbedStreams(Out + "/" + Column(0, jcOutputFile)), std::make_pair(0, 1));
}

TEST_F(MainRun, AnOutputFolderRemovedDuringTheRunFailsTheRowWithItsBox)
{
    AddCopy("clip10.avi", "a.avi");
    AfterDone(0);
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(Form1->Running());
    std::filesystem::remove_all(Out);
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Types[0], UINT(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(Boxes.Boxes[0].rfind(FailureBoxStart(0), 0), 0u) << Boxes.Boxes[0];
    EXPECT_EQ(Column(0, jcProgress), "失败");
    EXPECT_FALSE(FileExists(Out + "/" + Column(0, jcOutputFile)));
}

TEST_F(MainRun, AnInputGoneBeforeStartGivesTheEngineTextAndNoRun)
{
    AddCopy("clip2.avi", "a.avi");
    const std::string input = Column(0, jcInputFile);
    ASSERT_EQ(unlink(input.c_str()), 0);
    Form1->bsSkinButton2->Click();
    EXPECT_FALSE(Form1->Running());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Types[0], UINT(MB_OK | MB_ICONWARNING));
    const std::string prefix = "澜岳rOde格式视频转换器: 无法开始转换！\n输入文件：" + input + "\n输出文件：" + Out + "/" +
                               Column(0, jcOutputFile) + "\n原因：";
    // The reason in the program's words, the path shown once.
    EXPECT_EQ(Boxes.Boxes[0], prefix + "文件或文件夹不存在");
    EXPECT_TRUE(Form1->GroupEnabled(jgAdd)) << "nothing changed";
    EXPECT_TRUE(Form1->GroupEnabled(jgStart));
}

// "自动重命名输出文件": a name that stands on disk when "开始" is pressed (a file made since the add, a
// row renamed onto a file) gets a free name as the add gives one, and the file stays as it was; only
// "直接覆盖输出文件" writes over it.
TEST_F(MainRun, StartNeverOverwritesAFileInRenameMode)
{
    AddCopy("clip2.avi", "a.avi");
    AddCopy("clip2.avi", "b.avi");
    const std::string a = Column(0, jcOutputFile), ext = ExtractFileExt(a);
    WriteText(Out + "/" + a, "made since the add");
    WriteText(Out + "/taken" + ext, "another file");
    Form1->Jobs()->SetOutputFile(Form1->Jobs()->Row(1), "taken" + ext);
    ASSERT_TRUE(Form5->bsSkinCheckRadioBox6->Checked());
    Threads("2");
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{});
    EXPECT_EQ(Column(0, jcOutputFile), ChangeFileExt(a, "") + "_1" + ext);
    EXPECT_EQ(Column(1, jcOutputFile), "taken_1" + ext);
    EXPECT_EQ(ReadText(Out + "/" + a), "made since the add");
    EXPECT_EQ(ReadText(Out + "/taken" + ext), "another file");
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(Column(r, jcProgress), "100%") << r;
        EXPECT_NEAR(ProbedSeconds(Out + "/" + Column(r, jcOutputFile)), 2.0, 0.15) << r;
    }

    // "直接覆盖输出文件": the same names are written over.
    Form1->bsSkinButton8->Click();
    Form5->bsSkinCheckRadioBox3->SetChecked(true);
    AddCopy("clip2.avi", "c.avi");
    const std::string c = Column(0, jcOutputFile);
    WriteText(Out + "/" + c, "made since the add");
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Column(0, jcOutputFile), c);
    EXPECT_NEAR(ProbedSeconds(Out + "/" + c), 2.0, 0.15);
    EXPECT_FALSE(FileExists(Out + "/" + ChangeFileExt(c, "") + "_1" + ext));
}

// "自动重命名输出文件": a file made under a row's output name while its conversion runs (by another program,
// after "开始" chose the name) stays as it was; the output takes the next free name, and the row and the log
// name that one. "直接覆盖输出文件": the finished output replaces the file.
TEST_F(MainRun, AFileMadeUnderARowsNameDuringTheRunStaysInRenameMode)
{
    auto logged = [](const std::string& Line) {
        for (int i = 0; i < Form1->mmoLog->Lines()->Count(); ++i)
            if (Form1->mmoLog->Lines()->Strings(i) == Line) return true;
        return false;
    };
    // Starts the one row, holds it paused, makes a file under its output name and lets it finish.
    auto runWithAFileMadeMeanwhile = [&](const std::string& Name) {
        Form1->bsSkinButton2->Click();
        ASSERT_TRUE(Form1->Running());
        Form1->bsSkinButton11->Click();
        ASSERT_TRUE(WaitUntil([] { return Form1->FFConv->PauseHeld(); }));
        ASSERT_FALSE(Form1->FFConv->Task(0)->Terminated()) << "the task ended before the pause";
        WriteText(Out + "/" + Name, "made during the run");
        Form1->bsSkinButton12->Click();
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{});
        EXPECT_EQ(Column(0, jcProgress), "100%");
    };

    AddCopy("clip10.avi", "a.avi");
    const std::string a = Column(0, jcOutputFile), ext = ExtractFileExt(a), kept = ChangeFileExt(a, "") + "_1" + ext;
    ASSERT_TRUE(Form5->bsSkinCheckRadioBox6->Checked());
    runWithAFileMadeMeanwhile(a);
    EXPECT_TRUE(ReadText(Out + "/" + a) == "made during the run") << "the file made during the run was replaced";
    EXPECT_EQ(Column(0, jcOutputFile), kept);
    EXPECT_NEAR(ProbedSeconds(Out + "/" + kept), 10.0, 0.15);
    EXPECT_TRUE(logged("***Convert done: " + Out + "/" + kept));
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{a, kept})) << "nothing else is left";

    Form1->bsSkinButton8->Click();
    Form5->bsSkinCheckRadioBox3->SetChecked(true);
    AddCopy("clip10.avi", "b.avi");
    const std::string b = Column(0, jcOutputFile);
    runWithAFileMadeMeanwhile(b);
    EXPECT_EQ(Column(0, jcOutputFile), b);
    EXPECT_NEAR(ProbedSeconds(Out + "/" + b), 10.0, 0.15);
    EXPECT_TRUE(logged("***Convert done: " + Out + "/" + b));
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{a, kept, b}));
}

TEST_F(MainRun, ClosingDuringARunDropsTheReportsAndRunsNoAction)
{
    AddCopy("clip10.avi", "a.avi");
    AddCopy("clip10.avi", "b.avi");
    AddCopy("clip2.avi", "c.avi");
    Threads("3");
    AfterDone(0);
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(WaitUntil([&] { return Column(2, jcProgress) == "100%" || !Form1->Running(); }));
    bool canClose = false;
    Form1->FormCloseQuery(Form1, canClose);
    EXPECT_TRUE(canClose);
    Dispatcher().ProcessPending();
    Dispatcher().ProcessPending();
    EXPECT_EQ(Actions.Lines(), std::vector<std::string>{});
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{});
    // The finished output is whole; the broken-off ones hold what was written up to the stop.
    EXPECT_NEAR(ProbedSeconds(Out + "/" + Column(2, jcOutputFile)), 2.0, 0.15);
}

TEST_F(MainRun, HundredRowsNineteenAtOnceEachInItsOwnRow)
{
    for (int i = 0; i < 100; ++i) AddCopy("clip2.avi", "r" + std::to_string(100 + i) + ".avi");
    ASSERT_EQ(Form1->Jobs()->Count(), 100);
    TProgressWatch watch;
    Form1->FFConv->OnProgress = FFConverter::TProgressEvent(&watch, &TProgressWatch::Progress);
    Threads("19");
    AfterDone(0);
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(WaitUntil([] { return !Form1->Running(); }, 900000));
    for (int r = 0; r < 100; ++r) EXPECT_EQ(Column(r, jcProgress), "100%") << r;
    EXPECT_EQ(OutputFiles().size(), 100u);
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{});
    EXPECT_EQ(Actions.Lines(), std::vector<std::string>{"open-folder " + Out});
    EXPECT_FALSE(watch.Tasks.empty());
    EXPECT_EQ(watch.ElsewhereOrLost(), 0);
}

// A count the options cannot give runs one task at a time: each task's reports end before the next
// task's begin.
TEST_F(MainRun, AThreadCountOutsideOneToNineteenRunsOneAtATime)
{
    AddCopy("clip2.avi", "a.avi");
    AddCopy("clip2.avi", "b.avi");
    for (const char* text : {"0", "20", "-1", "abc", "", "1.5"}) {
        TProgressWatch watch;
        Form1->FFConv->OnProgress = FFConverter::TProgressEvent(&watch, &TProgressWatch::Progress);
        Threads(text);
        Form1->bsSkinButton2->Click();
        ASSERT_TRUE(WaitForRunEnd()) << text;
        std::lock_guard<std::mutex> lock(watch.Lock);
        EXPECT_TRUE(std::is_sorted(watch.Tasks.begin(), watch.Tasks.end())) << text;
        EXPECT_EQ(Column(1, jcProgress), "100%") << text;
        Form1->bsSkinButton2->SetEnabled(true);
    }
}

// A job's input is opened when its conversion starts: one deleted before its turn fails that job with a
// warning naming the reason, and the rest converts.
TEST_F(MainRun, AnInputDeletedBeforeItsTurnFailsThatJobAlone)
{
    AddCopy("clip10.avi", "a.avi");
    AddCopy("clip2.avi", "b.avi");
    AddCopy("clip2.avi", "c.avi");
    Threads("1");
    Form1->bsSkinButton2->Click();
    ASSERT_TRUE(Form1->Running());
    ASSERT_EQ(unlink(Column(1, jcInputFile).c_str()), 0);
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0], FailureBoxStart(1) + "文件或文件夹不存在");
    EXPECT_EQ(Column(0, jcProgress), "100%");
    EXPECT_EQ(Column(1, jcProgress), "失败");
    EXPECT_EQ(Column(2, jcProgress), "100%");
    EXPECT_NEAR(ProbedSeconds(Out + "/" + Column(2, jcOutputFile)), 2.0, 0.15);
    EXPECT_FALSE(FileExists(Out + "/" + Column(1, jcOutputFile)));
}

TEST_F(MainRun, AStopAtOnceLeavesOutputsAbsentOrWholeToTheStop)
{
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) AddCopy("clip10.avi", name);
    Threads("2");
    AfterDone(0);
    Form1->bsSkinButton2->Click();
    Form1->bsSkinButton10->Click();
    EXPECT_FALSE(Form1->Running());
    EXPECT_EQ(Boxes.Boxes, std::vector<std::string>{});
    EXPECT_EQ(Actions.Lines(), std::vector<std::string>{"open-folder " + Out});
    EXPECT_TRUE(Form1->bsSkinButton2->Enabled());
    Dispatcher().ProcessPending();
    EXPECT_EQ(Actions.Lines().size(), 1u) << "the final report is handled once";
    // A task's output holds what was converted up to the stop, or is absent (the file the add made for a
    // task that never started or never wrote goes with the stop).
    for (const std::string& name : OutputFiles()) {
        EXPECT_GT(FileSize(Out + "/" + name), 0) << name;
        const double seconds = ProbedSeconds(Out + "/" + name);
        EXPECT_GE(seconds, 0) << name;
        EXPECT_LT(seconds, 10.2) << name;
    }
}

TEST_F(MainRun, ThePreviewShowsAWindowPerRunningTaskOnceSwitchedOn)
{
    // A minute each: the run lasts until the stop at the end.
    AddCopy("long.avi", "a.avi");
    AddCopy("long.avi", "b.avi");
    Threads("2");
    Form1->bsSkinButton2->Click();
    // Both tasks under way without a preview, then the switch reaches them.
    ASSERT_TRUE(WaitUntil([&] {
        return (!Column(0, jcProgress).empty() && !Column(1, jcProgress).empty()) || !Form1->Running();
    }));
    ASSERT_TRUE(Form1->Running());
    EXPECT_TRUE(PreviewWindows().empty());
    Form1->chkPreview->SetChecked(true);
    Form1->chkPreviewClick(Form1->chkPreview);
    ASSERT_TRUE(WaitUntil([] { return PreviewWindows().size() == 2 || !Form1->Running(); }));
    ASSERT_EQ(PreviewWindows().size(), 2u);
    // One closed by the user stays closed; the other goes on showing pictures.
    TCustomForm* closed = PreviewWindows()[0];
    TCustomForm* open = PreviewWindows()[1];
    closed->Close();
    const std::string caption = open->Caption();
    ASSERT_TRUE(WaitUntil([&] { return open->Caption() != caption || !Form1->Running(); }));
    EXPECT_EQ(PreviewWindows(), std::vector<TCustomForm*>{open});
    Form1->btnStopClick(nullptr);
}

// Files that cannot grow past 64 KiB (a child process with that limit): every task fails, one box lists
// them all, each row shows "失败", and the after-done action runs once after the box.
TEST_F(MainRun, OutputsThatCannotGrowFailInOneBoxAndRunTheActionOnce)
{
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(
        {
            for (const char* name : {"a.avi", "b.avi", "c.avi"}) AddCopy("clip2.avi", name);
            Threads("3");
            AfterDone(0);
            LimitFileSize(64 * 1024);
            // The box stays open until every task of the run has ended, as while a user reads it.
            Boxes.OnShow = [this] {
                BoxCount = Boxes.Boxes.size();
                WaitUntil([this] { return Column(0, jcProgress) == "失败" && Column(1, jcProgress) == "失败" &&
                                          Column(2, jcProgress) == "失败"; });
            };
            Form1->bsSkinButton2->Click();
            const bool ended = WaitForRunEnd();
            int failed = 0;
            for (int r = 0; r < 3; ++r) failed += Column(r, jcProgress) == "失败";
            const std::string box = Boxes.Boxes.empty() ? std::string() : Boxes.Boxes[0];
            int listed = 0;
            for (int r = 0; r < 3; ++r) listed += box.find(Column(r, jcInputFile) + "：文件超过了允许的大小") != std::string::npos;
            std::fprintf(stderr, "ended=%d boxes=%zu failed=%d listed=%d actions=%zu after=%zu files=%zu\n", int(ended),
                         Boxes.Boxes.size(), failed, listed, Actions.Lines().size(),
                         Actions.BoxesAtAction.empty() ? size_t(0) : Actions.BoxesAtAction[0], OutputFiles().size());
            std::fflush(stderr);
            // The child skips every destructor: its own temporary folder goes here.
            TTempFolder::Remove(Env.Temp.Path);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "ended=1 boxes=1 failed=3 listed=3 actions=1 after=1 files=0");
}

// A full output disk (a small disk of its own over the output folder, in a child process): the outputs that
// fit are whole, the tasks that meet the full disk fail and are listed in one box, the rows not yet started
// end as "未转换" and the box counts them, no half-written file stays, and the after-done action runs once,
// after the box.
class MainRunFullDisk : public MainRun {
protected:
    // The child's part: prints "full-disk-ok" when every point holds, and the figures.
    void RunOntoAFullDisk()
    {
        const std::vector<std::string> names = {"a.avi", "b.avi", "c.avi", "d.avi", "e.avi", "f.avi", "g.avi", "h.avi"};
        for (const std::string& name : names) AddCopy("clip2.avi", name);
        // Room for about two outputs of the eight.
        std::string error;
        if (!MountSmallDisk(Out, 2 * size_t(FileSize(Fixture("clip2.avi"))), &error)) {
            std::fprintf(stderr, "no small disk: %s\n", error.c_str());
            _exit(1);
        }
        Threads("3");
        AfterDone(0);
        const int rows = int(names.size());
        auto allEnded = [&] {
            for (int r = 0; r < rows; ++r) {
                const std::string p = Column(r, jcProgress);
                if (p != "100%" && p != "失败" && p != "未转换") return false;
            }
            return true;
        };
        // The box stays open until every task of the run has ended, as while a user reads it.
        Boxes.OnShow = [&] {
            BoxCount = Boxes.Boxes.size();
            WaitUntil(allEnded);
        };
        Form1->bsSkinButton2->Click();
        const bool runEnded = WaitForRunEnd();
        int finished = 0, failed = 0, notStarted = 0, listed = 0;
        const std::string box = Boxes.Boxes.empty() ? std::string() : Boxes.Boxes[0];
        for (int r = 0; r < rows; ++r) {
            const std::string p = Column(r, jcProgress);
            finished += p == "100%";
            failed += p == "失败";
            notStarted += p == "未转换";
            if (p == "失败")
                listed += box.find(Column(r, jcInputFile) + "：磁盘空间不足") != std::string::npos ||
                          box.find("原因：磁盘空间不足") != std::string::npos;
        }
        const bool counted =
            notStarted > 0 && box.find("其余 " + std::to_string(notStarted) + " 个文件没有转换") != std::string::npos;
        // Every file on the disk is a whole output of a finished row.
        int whole = 0;
        for (const std::string& name : OutputFiles()) whole += std::abs(ProbedSeconds(Out + "/" + name) - 2.0) < 0.15;
        const bool ok = runEnded && Boxes.Boxes.size() == 1 && finished + failed + notStarted == rows && failed >= 1 &&
                        listed == failed && counted && int(OutputFiles().size()) == finished && whole == finished &&
                        Actions.Lines().size() == 1 && Actions.BoxesAtAction[0] == 1;
        std::fprintf(stderr, "%s boxes=%zu finished=%d failed=%d not_started=%d listed=%d files=%zu whole=%d\n%s\n",
                     ok ? "full-disk-ok" : "full-disk-wrong", Boxes.Boxes.size(), finished, failed, notStarted, listed,
                     OutputFiles().size(), whole, box.c_str());
        std::fflush(stderr);
        UnmountSmallDisk(Out);
        // The child skips every destructor: its own temporary folder goes here.
        TTempFolder::Remove(Env.Temp.Path);
        _exit(0);
    }
};

TEST_F(MainRunFullDisk, GivesOneBoxAndEndsTheRowsNotStarted)
{
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(RunOntoAFullDisk(), ::testing::ExitedWithCode(0), "full-disk-ok");
}

TEST_F(MainAfterDone, EachChoiceRunsItsOwnAction)
{
    TTempFolder program;
    SetAppFolderOverride(program.Path);
    const std::string chime = IncludeTrailingPathDelimiter(program.Path) + "sounds/ring001.wav";
    AddCopy("clip2.avi", "a.avi");
    struct TCase {
        int Choice;
        bool ChimeThere;
        bool SoundFails;
        std::vector<std::string> Lines;
        int Told;  // the log's lines, so far, that the chime did not sound
    };
    const TCase cases[] = {
        {0, false, false, {"open-folder " + Out}, 0},
        {1, false, false, {"power-off"}, 0},
        {2, false, false, {}, 0},
        {2, true, false, {"play-sound " + chime}, 0},
        {2, true, true, {"play-sound " + chime}, 1},
        {2, true, true, {"play-sound " + chime}, 1},  // told once a session
        {3, true, false, {}, 1},
    };
    for (const TCase& c : cases) {
        if (c.ChimeThere) WriteText(chime, "RIFF");
        Actions.Clear();
        Actions.SoundFails = c.SoundFails;
        AfterDone(c.Choice);
        Form1->bsSkinButton2->Click();
        ASSERT_TRUE(WaitForRunEnd());
        // What the end of the run handed to the UI thread.
        Dispatcher().ProcessPending();
        EXPECT_EQ(Actions.Lines(), c.Lines) << c.Choice;
        int told = 0;
        for (int i = 0; i < Form1->mmoLog->Lines()->Count(); ++i)
            told += Form1->mmoLog->Lines()->Strings(i) == "***提示音无法播放: 没有可用的声音设备";
        EXPECT_EQ(told, c.Told) << c.Choice;
        Form1->bsSkinButton2->SetEnabled(true);
    }
    SetAppFolderOverride("");
}

}  // namespace
