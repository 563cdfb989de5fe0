// Unit1: running the conversion. "开始" rebuilds one task per row and starts the converter; progress
// reports arrive on the converter's workers, which hand them over without waiting, and fill the rows'
// columns on the UI thread's next pass; termination reports arrive on the converter's notification thread
// and are handed to the UI thread, where they wait in a FIFO. The final report's work (the end states and
// the after-done action) waits until every task of the run has been handled, so a power-off never runs
// before the last job's "100%" or warning.
#include "Unit1.h"

#include <malloc.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "Dialogs.h"
#include "FFSound.h"
#include "Reasons.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "SystemActions.h"
#include "Threads.h"
#include "Unit5.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"

namespace {

const char* const ProgramTitle = "澜岳rOde格式视频转换器";

// The warning of a task that could not be made or failed: the files it names and why, in the program's words.
std::string TaskFailureText(const std::string& What, const std::string& Input, const std::string& Output,
                            const std::string& Reason)
{
    return What + "\n输入文件：" + Input + "\n输出文件：" + Output + "\n原因：" + Reason;
}

// The box lists this many failed files at most, then how many more there are.
constexpr size_t MaxFailureLines = 12;

}  // namespace

void TForm1::WarningBox(const std::string& Text)
{
    MessageBox(HandleAllocated() ? Handle() : HWND(), Text, ProgramTitle, MB_OK | MB_ICONWARNING);
}

// ---------------------------------------------------------------------------------------------------------
// Start

TRunOptions TForm1::RunOptions() const { return Form5 ? Form5->RunOptions() : TRunOptions{}; }

void TForm1::RunOptionsChanged(const TRunOptions& Options)
{
    if (FFConv) FFConv->SetPreview(Options.Preview);
}

void TForm1::btnStartClick(TObject*) { StartRun(); }

void TForm1::StartRun()
{
    if (FRunning) return;
    const TRunOptions options = RunOptions();
    if (options.Priority) FFConv->ThreadPriority = *options.Priority;
    try {
        RebuildTasks();
    } catch (const ETaskBuildError& e) {
        WarningBox(TaskFailureText("无法开始转换！", e.Input, e.Output, ReasonText(e.Message(), {e.Input, e.Output})));
        return;
    } catch (const Exception& e) {
        MessageBox(HandleAllocated() ? Handle() : HWND(), e.Message(), ProgramTitle, MB_OK | MB_ICONERROR);
        return;
    }
    SetGroupEnabled(jgAdd, false);
    LockProfileControls();
    SetGroupEnabled(jgRemove, false);
    SetGroupEnabled(jgRename, false);
    SetGroupEnabled(jgClear, false);
    SetGroupEnabled(jgStart, false);
    // Moving rows during a run would send progress to the wrong row.
    SetGroupEnabled(jgMove, false);
    const bool threadMode = chkThreadMode->Checked();
    SetGroupEnabled(jgStop, threadMode);
    SetGroupEnabled(jgPause, threadMode);
    SetGroupEnabled(jgResume, false);
    // A run always begins with "暂停" showing, even when the last one ended paused.
    bsSkinButton11->SetVisible(true);
    bsSkinButton12->SetVisible(false);

    FReports.clear();
    FFailures.clear();
    FNotConverted = 0;
    FOutputDiskFull = false;
    FFinalReceived = false;
    FRunTasks = FFConv->TasksCount();
    FHandledTasks = 0;
    FTaskHandled.assign(FRunTasks, false);
    FRunning = true;
    try {
        FFConv->Start(options.Threads);
    } catch (const Exception& e) {
        // Nothing runs: hand the window back as a finished run would.
        FRunning = false;
        MessageBox(HandleAllocated() ? Handle() : HWND(), e.Message(), ProgramTitle, MB_OK | MB_ICONERROR);
        HandleFinalReport();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Progress

void TForm1::FFConvProgress(TObject*, PProgressInfo A)
{
    if (!A)
        return;
    // Each task's latest report waits for the UI thread, which shows every report waiting in one pass:
    // a worker never waits for the window, and reports that come faster than the window can show them
    // cost one pass between them, not one each.
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(FProgress->Lock);
        FProgress->Latest[A->TaskIndex] = *A;
        post = !FProgress->Posted;
        FProgress->Posted = true;
    }
    if (TThread::CurrentThreadIsMain()) {
        ShowWaitingProgress();
    } else if (post) {
        const TComponentToken alive = Token();
        Dispatcher().Post([this, alive] {
            if (alive.Alive())
                ShowWaitingProgress();
        });
    }
}

void TForm1::ShowWaitingProgress()
{
    std::map<int, TProgressInfo> reports;
    {
        std::lock_guard<std::mutex> lock(FProgress->Lock);
        reports.swap(FProgress->Latest);
        FProgress->Posted = false;
    }
    for (const auto& [task, report] : reports)
        ShowProgress(report);
}

void TForm1::ShowProgress(const TProgressInfo& Info)
{
    const TProgressInfo* A = &Info;
    if (A->TaskIndex < 0 || A->TaskIndex >= FJobs->Count())
        return;
    // A late report never covers what the task's end wrote ("100%", "失败").
    if (FRunning && A->TaskIndex < FRunTasks && FTaskHandled[A->TaskIndex])
        return;
    TListItem* row = FJobs->Row(A->TaskIndex);
    if (A->TotalDuration > 0) {
        const int64_t percent = std::clamp<int64_t>(A->CurrentDuration * 100 / A->TotalDuration, 0, 100);
        SetJobColumnText(row, jcProgress, std::to_string(percent) + "%");
    } else {
        SetJobColumnText(row, jcProgress, "N/A");
    }
    if (A->FPS > 0) SetJobColumnText(row, jcFps, IntToStr(A->FPS));
    SetJobColumnText(row, jcCurrentTime, SecToDate(A->CurrentDuration / 1000000));
    SetJobColumnText(row, jcConvertedSize, MegabyteText(A->CurrentSize));
}

// ---------------------------------------------------------------------------------------------------------
// Pause, resume, stop

void TForm1::btnPauseClick(TObject*) { PauseRun(); }

void TForm1::btnResumeClick(TObject*) { ResumeRun(); }

void TForm1::btnStopClick(TObject*) { StopRun(); }

void TForm1::PauseRun()
{
    SetGroupEnabled(jgPause, false);
    SetGroupEnabled(jgResume, true);
    FFConv->Pause();
}

void TForm1::ResumeRun()
{
    SetGroupEnabled(jgPause, true);
    SetGroupEnabled(jgResume, false);
    FFConv->Resume();
}

void TForm1::bsSkinButton11Click(TObject*)
{
    PauseRun();
    bsSkinButton11->SetVisible(false);
    bsSkinButton12->SetVisible(true);
}

void TForm1::bsSkinButton12Click(TObject*)
{
    ResumeRun();
    bsSkinButton11->SetVisible(true);
    bsSkinButton12->SetVisible(false);
}

void TForm1::StopRun()
{
    SetGroupEnabled(jgStop, false);
    // Only the skinned "开始" comes back on; the hidden button and the menu item follow the final report.
    SetGroupEnabled(jgStart, true);
    btnStart->SetEnabled(false);
    N7->SetEnabled(false);
    UnlockProfileControls();
    FFConv->Stop(true);
    // Return only once the run's final report has been handled, so a new start never meets it. While the
    // failure box is open the final report cannot run yet; it runs when the box closes.
    if (!FFailureBox.IsOpen())
        Dispatcher().WaitFor([this] { return !FRunning || FClosing; }, 30000);
}

// ---------------------------------------------------------------------------------------------------------
// Termination reports

void TForm1::FFConvTerminate(TObject*, const TTerminateInfo& A)
{
    const TComponentToken alive = Token();
    TTerminateInfo copy = A;
    Dispatcher().Post([this, alive, copy] {
        if (alive.Alive()) QueueReport(copy);
    });
}

void TForm1::QueueReport(const TTerminateInfo& Info)
{
    if (FClosing || !FRunning) return;
    FReports.push_back(Info);
    HandleReports();
}

void TForm1::HandleReports()
{
    // Every report is handled as it comes, also while the failure box is open: a failure then joins the
    // box. The box opens here and the run's final work waits until it is closed.
    while (!FClosing && FRunning && !FReports.empty()) {
        const TTerminateInfo info = FReports.front();
        FReports.pop_front();
        if (info.TaskIndex == -1) {
            FFinalReceived = true;
        } else if (info.TaskIndex >= 0 && info.TaskIndex < FRunTasks && !FTaskHandled[info.TaskIndex]) {
            // Each task of the run counts once; a report naming no task of the run is ignored.
            FTaskHandled[info.TaskIndex] = true;
            ++FHandledTasks;
            HandleTaskReport(info);
        }
    }
    if (FFailureBox.IsOpen()) {
        FFailureBox.SetText(FailureBoxText());
        return;
    }
    if (!FFailures.empty() && !FClosing) {
        FFailureBox.Show(HandleAllocated() ? Handle() : HWND(), FailureBoxText(), ProgramTitle, MB_OK | MB_ICONWARNING);
        FFailures.clear();
        FNotConverted = 0;
    }
    if (!FClosing && FRunning && FFinalReceived && FHandledTasks >= FRunTasks)
        HandleFinalReport();
}

void TForm1::HandleTaskReport(const TTerminateInfo& A)
{
    if (A.TaskIndex < 0 || A.TaskIndex >= FJobs->Count()) return;
    TListItem* row = FJobs->Row(A.TaskIndex);
    const std::string input = RunTaskFile(A.TaskIndex, false), output = RunTaskFile(A.TaskIndex, true);
    // A finished output that took a free name beside a file of its own name (one made while it was
    // converted) is named as it is, in the row too.
    const std::string shown = FileOutPutPath + "/" + JobColumnText(row, jcOutputFile);
    if (A.Finished && output != shown && ExtractFilePath(output) == ExtractFilePath(shown))
        FJobs->SetOutputFile(row, ExtractFileName(output));
    if (A.Finished) {
        SetJobColumnText(row, jcProgress, "100%");
        Log("***Convert done: " + output);
    } else if (A.Exception) {
        SetJobColumnText(row, jcProgress, "失败");
        const std::string refusal = FJobs->OutputRefusal(A.TaskIndex);
        const std::string message = refusal.empty() ? A.ExceptionMsg : refusal;
        Log("***Convert error: " + input + ": " + message);
        const TReason reason = ReasonOf(message, {input, output});
        FFailures.push_back({input, output, reason.Text});
        // A full output disk takes no further output: the tasks that have not started end now, and the
        // running ones finish or fail on their own.
        if (reason.Kind == rkNoSpace && !FOutputDiskFull) {
            FOutputDiskFull = true;
            FFConv->EndWaitingTasks();
        }
    } else if (FOutputDiskFull) {
        SetJobColumnText(row, jcProgress, "未转换");
        Log("***Convert not started: " + input);
        ++FNotConverted;
    } else {
        Log("***Convert stopped: " + input);
    }
    // What the task freed goes back to the system once no task waits to take it over: while tasks wait,
    // the next one reuses it, and trimming under running conversions would hold up their allocations.
    if (FRunTasks - FHandledTasks <= RunningConversions())
        FMemoryReturn.Request();
}

std::string TForm1::FailureBoxText() const
{
    std::string text;
    if (FFailures.size() == 1) {
        text = TaskFailureText("转换失败！", FFailures[0].Input, FFailures[0].Output, FFailures[0].Reason);
    } else if (!FFailures.empty()) {
        text = "以下 " + IntToStr(int(FFailures.size())) + " 个文件转换失败：";
        for (size_t i = 0; i < FFailures.size() && i < MaxFailureLines; ++i)
            text += "\n" + FFailures[i].Input + "：" + FFailures[i].Reason;
        if (FFailures.size() > MaxFailureLines)
            text += "\n……另有 " + IntToStr(int(FFailures.size() - MaxFailureLines)) + " 个文件";
    }
    if (FNotConverted > 0)
        text += "\n\n输出目录所在的磁盘已满，其余 " + IntToStr(FNotConverted) + " 个文件没有转换。";
    return text;
}

std::string TForm1::RunTaskFile(int TaskIndex, bool Output) const
{
    // The names the run's task was given (for an output, the free name it took instead when a file of its
    // own name was there at its end); an output the task component refused is the row's.
    if (TaskIndex < FFConv->TasksCount()) {
        const TFFmpeg* task = FFConv->Task(TaskIndex);
        const std::vector<TTaskFileName>& names = Output ? task->OutputNames() : task->InputNames();
        if (!names.empty())
            return Output ? task->OutputFileWritten() : names.front().Name;
    }
    TListItem* row = FJobs->Row(TaskIndex);
    return Output ? FileOutPutPath + "/" + JobColumnText(row, jcOutputFile) : row->Caption();
}

void TForm1::HandleFinalReport()
{
    FRunning = false;
    FReports.clear();
    SetGroupEnabled(jgRemove, false);
    SetGroupEnabled(jgRename, false);
    SetGroupEnabled(jgClear, true);
    SetGroupEnabled(jgStop, false);
    SetGroupEnabled(jgPause, false);
    SetGroupEnabled(jgResume, false);
    UnlockProfileControls();
    SetGroupEnabled(jgMove, true);
    FMemoryReturn.Request();
    RunAfterDone();
}

// ---------------------------------------------------------------------------------------------------------
// Memory given back

TForm1::TMemoryReturn::~TMemoryReturn()
{
    if (FThread.joinable())
        FThread.join();
}

void TForm1::TMemoryReturn::Request()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FBusy) {
        FAgain = true;
        return;
    }
    if (FThread.joinable())
        FThread.join();
    FBusy = true;
    FThread = std::thread([this] {
        for (;;) {
            malloc_trim(0);
            std::lock_guard<std::mutex> again(FLock);
            if (!FAgain) {
                FBusy = false;
                return;
            }
            FAgain = false;
        }
    });
}

bool TForm1::TMemoryReturn::Busy() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FBusy;
}

// ---------------------------------------------------------------------------------------------------------
// After-done actions

void TForm1::RunAfterDone()
{
    // The choice of the moment the run ends: it may have changed during the run.
    switch (RunOptions().AfterDone) {
    case adOpenFolder: OpenOutputFolder(); break;
    case adPowerOff: PowerOffComputer(); break;
    case adPlaySound: PlayDoneSound(); break;
    case adNothing: break;
    }
}

void TForm1::Button25Click(TObject*) { PowerOffComputer(); }

void TForm1::PowerOffComputer() { SystemActions().PowerOff(); }

void TForm1::Button29Click(TObject*) { PlayDoneSound(); }

TSoundPlayers ChimePlayers()
{
    TSoundPlayers players{{AppFolder() + "play_sound"}};
    for (const std::vector<std::string>& player : TSystemCommands::DefaultSoundPlayers()) players.push_back(player);
    return players;
}

namespace {

// Why the chime did not sound, as a message the reasons' table words: the program's own sound player tells
// by its exit code.
std::string ChimeFailureMessage(const TSoundFailure& Failure)
{
    if (Failure.Status < 0) return "no sound player could be started";
    if (Failure.Program == ChimePlayers().front().front()) {
        switch (Failure.Status) {
        case srNoDevice: return "no sound device";
        case srUnplayable: return "the sound file cannot be played";
        case srNoLibraries: return "load library failed";
        default: break;
        }
    }
    return Format("sound player %s failed (%d)", ExtractFileName(Failure.Program), Failure.Status);
}

}  // namespace

void TForm1::PlayDoneSound()
{
    const std::string sound = AppFolder() + "sounds/ring001.wav";
    if (!FileExists(sound)) return;
    const TComponentToken alive = Token();
    SystemActions().PlaySound(sound, [this, alive](const TSoundFailure& Failure) {
        Dispatcher().Post([this, alive, Failure] {
            // A machine without sound stays so: told once a session.
            if (!alive.Alive() || FChimeFailureTold) return;
            FChimeFailureTold = true;
            Log("***提示音无法播放: " + ReasonText(ChimeFailureMessage(Failure)));
        });
    });
}

void TForm1::chkPreviewClick(TObject*) { FFConv->SetPreview(chkPreview->Checked()); }
