// FFConverter: the task list, the termination threads and the task component's run control and relays.
#include "FFConverter.h"

#include "FFmpegLoader.h"
#include "FFUtils.h"
#include "MyUtils.h"
#include "UnicodeProtocol.h"

#include "Exceptions.h"
#include "Graphics.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstdint>

// ---------------------------------------------------------------------------------------------------------
// TExaminedFile

TExaminedFile::TExaminedFile(const std::string& AFileName, std::shared_ptr<const TInputSummary> ASummary,
                             std::shared_ptr<const TProbeReport> AReport, bool APlain)
    : Summary(std::move(ASummary)), Report(std::move(AReport)), Plain(APlain)
{
    struct stat sb;
    if (IsNetworkName(AFileName) || stat(LocalFileName(AFileName).c_str(), &sb) != 0 || !S_ISREG(sb.st_mode))
        return;
    Local = true;
    Device = sb.st_dev;
    Inode = sb.st_ino;
    Size = sb.st_size;
    Modified = sb.st_mtim;
}

bool TExaminedFile::Unchanged(const std::string& AFileName) const
{
    struct stat sb;
    return Local && !IsNetworkName(AFileName) && stat(LocalFileName(AFileName).c_str(), &sb) == 0 &&
           S_ISREG(sb.st_mode) && sb.st_dev == Device && sb.st_ino == Inode && sb.st_size == Size &&
           sb.st_mtim.tv_sec == Modified.tv_sec && sb.st_mtim.tv_nsec == Modified.tv_nsec;
}

// ---------------------------------------------------------------------------------------------------------
// TFFmpeg

TFFmpeg::TFFmpeg(int AMaxFiles)
    : TCustomFFmpeg(AMaxFiles), FAVProbes(AMaxFiles), FInputOptions(AMaxFiles), FOutputOptions(AMaxFiles)
{
}

void TFFmpeg::Prepare(int AVerbose)
{
    PrepareConversion();
    FVerbosity = AVerbose;
    SetVerbose(AVerbose);
}

std::shared_ptr<const TExaminedFile> TFFmpeg::Examination(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(FExaminations.size()) ? FExaminations[AIndex] : nullptr;
}

void TFFmpeg::SetExamination(int AIndex, std::shared_ptr<const TExaminedFile> AExamination)
{
    if (AIndex < 0 || AIndex >= MaxFiles())
        return;
    if (int(FExaminations.size()) <= AIndex)
        FExaminations.resize(AIndex + 1);
    FExaminations[AIndex] = std::move(AExamination);
    if (FExaminations[AIndex])
        GetAVProbe(AIndex)->ShowReport(FExaminations[AIndex]->Report);
}

TFFmpeg::~TFFmpeg()
{
    // The worker and the notification thread end first: nothing may read a probe or a record afterwards.
    Stop(true);
    FAVProbes.clear();
    FExaminations.clear();
    FInputOptions.clear();
    FOutputOptions.clear();
    // The files are closed by the conversion's clean-up; afterwards nothing reads or writes the streams.
    CleanupConversion();
    for (TStream* stream : FStreams)
        UnregisterMediaStream(stream);
}

bool TFFmpeg::UsesStream(const TStream* AStream) const
{
    return std::find(FStreams.begin(), FStreams.end(), AStream) != FStreams.end();
}

void TFFmpeg::UseStream(TStream* AStream)
{
    RegisterMediaStream(AStream);
    if (std::find(FStreams.begin(), FStreams.end(), AStream) == FStreams.end())
        FStreams.push_back(AStream);
}

TAVProbe* TFFmpeg::GetAVProbe(int AIndex)
{
    if (AIndex < 0 || AIndex >= int(FAVProbes.size()))
        return nullptr;
    if (!FAVProbes[AIndex])
        FAVProbes[AIndex].reset(new TAVProbe(nullptr));
    return FAVProbes[AIndex].get();
}

TAVProbe* TFFmpeg::AVProbe(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(FAVProbes.size()) ? FAVProbes[AIndex].get() : nullptr;
}

void TFFmpeg::SetInputOptions(int AIndex, const TInputOptions& AOptions)
{
    if (AIndex < 0 || AIndex >= int(FInputOptions.size()))
        return;
    if (!FInputOptions[AIndex])
        FInputOptions[AIndex] = std::make_unique<TInputOptions>();
    *FInputOptions[AIndex] = AOptions;
}

void TFFmpeg::SetOutputOptions(int AIndex, const TOutputOptions& AOptions)
{
    if (AIndex < 0 || AIndex >= int(FOutputOptions.size()))
        return;
    if (!FOutputOptions[AIndex])
        FOutputOptions[AIndex] = std::make_unique<TOutputOptions>();
    *FOutputOptions[AIndex] = AOptions;
}

void TFFmpeg::ClearInputOptions(int AIndex)
{
    if (AIndex >= 0 && AIndex < int(FInputOptions.size()) && FInputOptions[AIndex])
        InitInputOptions(*FInputOptions[AIndex]);
}

void TFFmpeg::ClearOutputOptions(int AIndex)
{
    if (AIndex >= 0 && AIndex < int(FOutputOptions.size()) && FOutputOptions[AIndex])
        InitOutputOptions(*FOutputOptions[AIndex]);
}

const TInputOptions* TFFmpeg::InputOptions(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(FInputOptions.size()) ? FInputOptions[AIndex].get() : nullptr;
}

const TOutputOptions* TFFmpeg::OutputOptions(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(FOutputOptions.size()) ? FOutputOptions[AIndex].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// TFFmpegList

TFFmpegList::~TFFmpegList()
{
    Clear();
}

void TFFmpegList::CheckIndex(int AIndex) const
{
    if (AIndex < 0 || AIndex >= int(FList.size()))
        throw EListError::IndexOutOfBounds(AIndex);
}

int TFFmpegList::Add(TOwned<TFFmpeg> ATask)
{
    std::lock_guard<std::mutex> lock(FGuard);
    FList.push_back(std::move(ATask));
    return int(FList.size()) - 1;
}

void TFFmpegList::Clear()
{
    std::vector<TOwned<TFFmpeg>> tasks;
    {
        std::lock_guard<std::mutex> lock(FGuard);
        tasks.swap(FList);
    }
    // First to last; each task joins its threads as it is freed.
    for (TOwned<TFFmpeg>& task : tasks)
        task.reset();
}

void TFFmpegList::Delete(int AIndex)
{
    TOwned<TFFmpeg> task;
    {
        std::lock_guard<std::mutex> lock(FGuard);
        CheckIndex(AIndex);
        task = std::move(FList[AIndex]);
        FList.erase(FList.begin() + AIndex);
    }
}

void TFFmpegList::Exchange(int AIndex1, int AIndex2)
{
    std::lock_guard<std::mutex> lock(FGuard);
    CheckIndex(AIndex1);
    CheckIndex(AIndex2);
    std::swap(FList[AIndex1], FList[AIndex2]);
}

TFFmpeg* TFFmpegList::Items(int AIndex) const
{
    std::lock_guard<std::mutex> lock(FGuard);
    CheckIndex(AIndex);
    return FList[AIndex].get();
}

int TFFmpegList::IndexOf(const TObject* ATask) const
{
    std::lock_guard<std::mutex> lock(FGuard);
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == ATask)
            return int(i);
    return -1;
}

int TFFmpegList::Count() const
{
    std::lock_guard<std::mutex> lock(FGuard);
    return int(FList.size());
}

std::vector<TFFmpeg*> TFFmpegList::Snapshot() const
{
    std::lock_guard<std::mutex> lock(FGuard);
    std::vector<TFFmpeg*> tasks;
    for (const TOwned<TFFmpeg>& task : FList)
        tasks.push_back(task.get());
    return tasks;
}

void TFFmpegList::PauseAll()
{
    for (TFFmpeg* task : Snapshot())
        task->Pause();
}

void TFFmpegList::ResumeAll()
{
    for (TFFmpeg* task : Snapshot())
        task->Resume();
}

void TFFmpegList::StopAll(bool AWaitFor)
{
    // Every task is told first and waited for after, so the tasks end together: a run of hundreds stops
    // in the time its slowest task takes, not in the sum of them all.
    const auto tasks = Snapshot();
    for (TFFmpeg* task : tasks)
        task->StopOrFinish(false);
    if (AWaitFor)
        for (TFFmpeg* task : tasks)
            task->WaitStopped();
}

void TFFmpegList::SetPreviewAll(bool AValue)
{
    for (TFFmpeg* task : Snapshot()) {
        TPostHooks hooks = task->PostHooks();
        hooks = AValue ? hooks | PostHookBit(phPreview) : hooks & ~PostHookBit(phPreview);
        task->SetPostHooks(hooks);
    }
}

void TFFmpegList::SetPreviewBitmapAll(bool AValue)
{
    for (TFFmpeg* task : Snapshot()) {
        TPostHooks hooks = task->PostHooks();
        hooks = AValue ? hooks | PostHookBit(phBitmap) : hooks & ~PostHookBit(phBitmap);
        task->SetPostHooks(hooks);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Termination threads

namespace FFConverter {

TDoTerminateThread::TDoTerminateThread(TCustomFFConverter* ASender, const TTerminateInfo& ATerminateInfo,
                                       const TTerminateEvent& AOnTerminate)
    : TDoTerminateThread(ASender, std::vector<TTerminateInfo>{ATerminateInfo}, AOnTerminate)
{
}

TDoTerminateThread::TDoTerminateThread(TCustomFFConverter* ASender, std::vector<TTerminateInfo> AReports,
                                       const TTerminateEvent& AOnTerminate)
    : TThread(true), FOnTerminate(AOnTerminate), FSender(ASender), FReports(std::move(AReports))
{
    SetFreeOnTerminate(true);
}

void TDoTerminateThread::Execute()
{
    for (const TTerminateInfo& report : FReports) {
        try {
            if (FOnTerminate)
                FOnTerminate(FSender, report);
        } catch (const std::exception& e) {
            GetFFLogger()->Log(FSender, llError, e.what());
        } catch (...) {
            GetFFLogger()->Log(FSender, llError, "Unknown error in a termination handler");
        }
    }
}

TDoTerminateThread::~TDoTerminateThread()
{
    // The last step that touches the component: after it the component may be freed and the program end.
    FSender->TerminateThreadDone();
}

}  // namespace FFConverter

// ---------------------------------------------------------------------------------------------------------
// TCustomFFConverter: life cycle and properties

TCustomFFConverter::TCustomFFConverter(TComponent* AOwner)
    : TFFBaseComponent(AOwner), FAVProbe(new TAVProbe(nullptr)), FFFmpegList(new TFFmpegList())
{
}

void TCustomFFConverter::BeforeDestruction()
{
    // Every task stops and is waited for, then every termination handler; then the tasks go, and the
    // locks only after them (members, destroyed last).
    if (FFFmpegList) {
        Stop(true);
        Dispatcher().WaitFor([this] { return FTerminateThreads.load() == 0; }, INFINITE);
        FFFmpegList.reset();
    }
    FAVProbe.reset();
    TFFBaseComponent::BeforeDestruction();
}

TCustomFFConverter::~TCustomFFConverter()
{
    if (FFFmpegList) {
        Stop(true);
        Dispatcher().WaitFor([this] { return FTerminateThreads.load() == 0; }, INFINITE);
        FFFmpegList.reset();
    }
}

void TCustomFFConverter::TerminateThreadDone()
{
    // Nothing else: a waiting component looks at the count at least every 10 ms.
    --FTerminateThreads;
}

bool TCustomFFConverter::AVLibLoaded() const
{
    return FFLoader.Loaded(ConverterLibraries);
}

bool TCustomFFConverter::LoadAVLib(const std::string& APath)
{
    FFLoader.SetLibraryPath(APath);
    if (FFLoader.Load(ConverterLibraries))
        return true;
    FLastErrMsg = FFLoader.LastErrMsg();
    return false;
}

void TCustomFFConverter::UnloadAVLib()
{
    FFLoader.Unload(ConverterLibraries);
}

void TCustomFFConverter::SetPreview(bool AValue)
{
    FFFmpegList->SetPreviewAll(AValue);
    FPreview = AValue;
}

void TCustomFFConverter::SetPreviewBitmap(bool AValue)
{
    FFFmpegList->SetPreviewBitmapAll(AValue);
    FPreviewBitmap = AValue;
}

void TCustomFFConverter::SetProgressInterval(int AValue)
{
    FProgressInterval = AValue <= 100 ? 100 : AValue;
}

void TCustomFFConverter::CheckWorking(const std::string& AOperation)
{
    if (FWorking)
        throw Exception(Format("Cannot %s while working.", AOperation));
}

// ---------------------------------------------------------------------------------------------------------
// Tasks

void TCustomFFConverter::RemoveTask(int ATaskIndex)
{
    CheckWorking("RemoveTask");
    ForgetNames(FFFmpegList->Items(ATaskIndex));
    FFFmpegList->Delete(ATaskIndex);
}

void TCustomFFConverter::Exchange(int ATaskIndex1, int ATaskIndex2)
{
    CheckWorking("Exchange");
    FFFmpegList->Exchange(ATaskIndex1, ATaskIndex2);
}

void TCustomFFConverter::ClearTasks()
{
    if (FWorking && !FTerminated)
        throw Exception("Cannot ClearTasks while working.");
    FFFmpegList->Clear();
    FNamedPlaces.clear();
    FNamedFiles.clear();
    TLockGuard lock(FTerminateLock);
    FCompleteTasks = 0;
    FCurrentTask = -1;
    FPendingTasks = 0;
    FPaused = false;
    FHeldStarts = 0;
    FTerminated = false;
    FThreadMode = false;
    FWorking = false;
    FLastErrMsg.clear();
}

TAVProbe* TCustomFFConverter::GetTaskAVProbe(int ATaskIndex, int AFileIndex)
{
    return FFFmpegList->Items(ATaskIndex)->AVProbe(AFileIndex);
}

// ---------------------------------------------------------------------------------------------------------
// Run control

void TCustomFFConverter::Start(int AThreadCount)
{
    CheckWorking("StartTask");
    {
        TLockGuard lock(FTerminateLock);
        FCompleteTasks = 0;
        FCurrentTask = 0;
        FPendingTasks = TasksCount();
        FPaused = false;
        FHeldStarts = 0;
        FTerminated = false;
        FThreadMode = AThreadCount > 0;
        FWorking = true;
        // Nothing to run: the run ends at once, with its final report.
        if (FPendingTasks == 0) {
            AllTasksDone();
            return;
        }
    }
    if (!FThreadMode) {
        for (;;) {
            {
                TLockGuard lock(FTerminateLock);
                if (FPendingTasks <= 0)
                    break;
            }
            StartNextTask();
        }
        return;
    }
    // The first tasks all count as running before any of them opens its codecs, so that each takes its
    // share of the cores: their workers start together once they are all set going.
    TLockGuard lock(FTerminateLock);
    std::vector<TThread*> workers;
    for (; AThreadCount > 0 && FPendingTasks > 0; --AThreadCount)
        if (TThread* worker = StartNextTask(false))
            workers.push_back(worker);
    for (TThread* worker : workers)
        worker->Start();
}

void TCustomFFConverter::TaskStarting(int) {}

namespace {

// Holds a critical section until released or destroyed.
class TLockHold {
public:
    explicit TLockHold(TCriticalSection& ASection) : FSection(&ASection) { FSection->Enter(); }
    ~TLockHold() { Release(); }
    TLockHold(const TLockHold&) = delete;
    TLockHold& operator=(const TLockHold&) = delete;
    void Release()
    {
        if (FSection)
            FSection->Leave();
        FSection = nullptr;
    }

private:
    TCriticalSection* FSection;
};

}  // namespace

TThread* TCustomFFConverter::StartNextTask(bool AStartWorker)
{
    // Selection and start are one step under the terminate lock in thread mode, so that Stop, which
    // empties the pending count under the same lock, meets every task either started or never started.
    // Without threads the conversion runs right here: only the selection is under the lock.
    TLockHold lock(FTerminateLock);
    if (FPendingTasks <= 0)
        return nullptr;
    // A paused run starts nothing: the start is made at Resume.
    if (FThreadMode && FPaused) {
        ++FHeldStarts;
        return nullptr;
    }
    --FPendingTasks;
    const int index = FCurrentTask++;
    TFFmpeg* task = FFFmpegList->Items(index);
    task->ReportInterval = int64_t(FProgressInterval) * 1000;
    task->KeepExistingOutputs = KeepExistingOutputs;
    if (task->Terminated() || task->Converting()) {
        // A task that already ran (or that Stop ended before it started) cannot run again: it reports so,
        // and the run goes on, so that every run ends with its final report.
        TaskEnded(task, false, true, "Task has already been run");
        return nullptr;
    }
    TaskStarting(index);
    if (FThreadMode) {
        TThread* thread = task->StartConvert(true, ThreadPriority);
        if (thread && AStartWorker) {
            thread->Start();
            return nullptr;
        }
        return thread;
    }
    lock.Release();
    task->StartConvert(false, ThreadPriority);
    return nullptr;
}

void TCustomFFConverter::Stop(bool AWaitFor)
{
    {
        TLockGuard lock(FTerminateLock);
        FPendingTasks = 0;
        FHeldStarts = 0;
        FPaused = false;
        if (FThreadMode)
            EndUnstartedTasks();
    }
    // Never under the lock: the workers that end need it for their reports. A paused worker goes on once
    // stopped, to its end steps.
    FFFmpegList->StopAll(AWaitFor);
}

bool TCustomFFConverter::StopAdding()
{
    std::lock_guard<std::mutex> lock(FAddingLock);
    if (!FAdding || !FAddingWaits)
        return false;
    FAdding->Stop(false);
    return true;
}

void TCustomFFConverter::EndWaitingTasks()
{
    TLockGuard lock(FTerminateLock);
    if (!FWorking || FTerminated || !FThreadMode)
        return;
    FPendingTasks = 0;
    EndUnstartedTasks();
}

// Under the terminate lock, in thread mode, with nothing pending: the tasks that never ran end here and
// now, counted at once, and their reports (with the final one when no task is still running) go to the
// handler from one thread, in order. A stop with hundreds of queued tasks so costs one thread, not two for
// each of them, and acts at once.
void TCustomFFConverter::EndUnstartedTasks()
{
    std::vector<TTerminateInfo> reports;
    int ended = 0;
    for (int i = 0; i < TasksCount(); ++i) {
        TFFmpeg* task = FFFmpegList->Items(i);
        if (!task->EndUnstarted())
            continue;
        task->SetEndCounted();
        ++ended;
        ++FCompleteTasks;
        if (OnTerminate)
            reports.push_back(TTerminateInfo{i, false, false, std::string()});
    }
    const bool last = ended > 0 && FCompleteTasks >= TasksCount() && !FTerminated;
    if (last && OnTerminate)
        reports.push_back(TTerminateInfo{-1, true, false, std::string()});
    if (reports.empty()) {
        if (last)
            FTerminated = true;
        return;
    }
    ++FTerminateThreads;
    FFConverter::TDoTerminateThread* thread = nullptr;
    try {
        thread = new FFConverter::TDoTerminateThread(this, std::move(reports), OnTerminate);
    } catch (...) {
        --FTerminateThreads;
        throw;
    }
    // Terminated is True by the time the final report's handler runs.
    if (last)
        FTerminated = true;
    thread->Start();
}

void TCustomFFConverter::Pause()
{
    // Under the terminate lock, so that no task starts between the flag and the pause of the running ones.
    TLockGuard lock(FTerminateLock);
    FPaused = true;
    FFFmpegList->PauseAll();
}

void TCustomFFConverter::Resume()
{
    TLockGuard lock(FTerminateLock);
    FPaused = false;
    FFFmpegList->ResumeAll();
    // The starts held back while paused.
    for (; FHeldStarts > 0; --FHeldStarts)
        StartNextTask();
}

bool TCustomFFConverter::PauseHeld()
{
    TLockGuard lock(FTerminateLock);
    if (!FPaused || !FThreadMode)
        return false;
    for (int i = 0; i < std::min(FCurrentTask, TasksCount()); ++i) {
        const TFFmpeg* task = FFFmpegList->Items(i);
        if (!task->EndCounted() && !task->HeldAtPause())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Termination

void TCustomFFConverter::DoTaskTerminate(TObject* Sender)
{
    // The conversion part of the task: a task being freed may still report from its notification thread.
    auto* task = dynamic_cast<TCustomFFmpeg*>(Sender);
    if (!task)
        return;
    TaskEnded(task, task->Finished(), task->FatalException(), task->FatalMessage());
}

void TCustomFFConverter::TaskEnded(TObject* ATask, bool AFinished, bool AException, const std::string& AMessage)
{
    TLockGuard lock(FTerminateLock);
    if (auto* task = dynamic_cast<TFFmpeg*>(ATask))
        task->SetEndCounted();
    if (OnTerminate) {
        FTerminateInfo.TaskIndex = FFFmpegList->IndexOf(ATask);
        FTerminateInfo.Finished = AFinished;
        FTerminateInfo.Exception = AException;
        FTerminateInfo.ExceptionMsg = AMessage;
        DeliverTerminate(nullptr);
    }
    ++FCompleteTasks;
    if (FPendingTasks > 0) {
        if (FThreadMode)
            StartNextTask();
    } else if (FCompleteTasks >= TasksCount() && !FTerminated) {
        AllTasksDone();
    }
}

// Under the terminate lock: hands FTerminateInfo to the handler, on a thread of its own in thread mode.
// AHanded runs once the record is handed over, before the handler can run (thread mode) or after it
// returned (direct call).
void TCustomFFConverter::DeliverTerminate(const std::function<void()>& AHanded)
{
    if (!FThreadMode) {
        OnTerminate(this, FTerminateInfo);
        if (AHanded)
            AHanded();
        return;
    }
    ++FTerminateThreads;
    FFConverter::TDoTerminateThread* thread = nullptr;
    try {
        thread = new FFConverter::TDoTerminateThread(this, FTerminateInfo, OnTerminate);
    } catch (...) {
        --FTerminateThreads;
        throw;
    }
    if (AHanded)
        AHanded();
    thread->Start();
}

void TCustomFFConverter::AllTasksDone()
{
    if (!OnTerminate) {
        FTerminated = true;
        return;
    }
    FTerminateInfo.TaskIndex = -1;
    FTerminateInfo.Finished = true;
    FTerminateInfo.Exception = false;
    FTerminateInfo.ExceptionMsg.clear();
    // Terminated is True by the time the final report's handler runs on its thread.
    DeliverTerminate([this] { FTerminated = true; });
}

// ---------------------------------------------------------------------------------------------------------
// Relays

void TCustomFFConverter::DoProgress(TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS, float AQuality,
    float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration, int64_t ATotalDuration)
{
    if (!OnProgress)
        return;
    TLockGuard lock(FProgressLock);
    FProgressInfo.TaskIndex = FFFmpegList->IndexOf(Sender);
    FProgressInfo.FileIndex = AFileIndex;
    FProgressInfo.FrameNumber = AFrameNumber;
    FProgressInfo.FPS = AFPS;
    FProgressInfo.Quality = AQuality;
    FProgressInfo.BitRate = ABitRate;
    FProgressInfo.CurrentSize = ACurrentSize;
    FProgressInfo.CurrentDuration = ACurrentDuration;
    FProgressInfo.TotalDuration = ATotalDuration;
    if (TriggerEventInMainThread)
        CallInMainThread([this] { CallProgress(); });
    else
        CallProgress();
}

void TCustomFFConverter::CallProgress()
{
    if (OnProgress)
        OnProgress(this, &FProgressInfo);
}

void TCustomFFConverter::DoPreviewBitmap(TObject* Sender, void* ABitmap, int AFrameNumber, int64_t APTS)
{
    if (!OnPreviewBitmap)
        return;
    TLockGuard lock(FPreviewLock);
    FPreviewInfo.TaskIndex = FFFmpegList->IndexOf(Sender);
    FPreviewInfo.Bitmap = static_cast<TBitmap*>(ABitmap);
    FPreviewInfo.FrameNumber = AFrameNumber;
    FPreviewInfo.PTS = APTS;
    if (TriggerEventInMainThread)
        CallInMainThread([this] { CallPreviewBitmap(); });
    else
        CallPreviewBitmap();
}

void TCustomFFConverter::CallPreviewBitmap()
{
    if (OnPreviewBitmap)
        OnPreviewBitmap(this, FPreviewInfo);
}

void TCustomFFConverter::DoCustomHook(TObject* Sender, void* ABitmap, int AFrameNumber, int64_t APTS,
    bool& AUpdate, bool& AStopHook)
{
    if (!OnCustomHook)
        return;
    TLockGuard lock(FHookLock);
    FHookInfo.TaskIndex = FFFmpegList->IndexOf(Sender);
    FHookInfo.Bitmap = static_cast<TBitmap*>(ABitmap);
    FHookInfo.FrameNumber = AFrameNumber;
    FHookInfo.PTS = APTS;
    FHookInfo.Update = AUpdate;
    FHookInfo.StopHook = AStopHook;
    // The bitmap's drawing surface stays locked while the handler runs, released also when it raises.
    TCanvas* canvas = FHookInfo.Bitmap ? FHookInfo.Bitmap->Canvas() : nullptr;
    if (canvas)
        canvas->Lock();
    try {
        OnCustomHook(this, &FHookInfo);
    } catch (...) {
        if (canvas)
            canvas->Unlock();
        throw;
    }
    if (canvas)
        canvas->Unlock();
    AUpdate = FHookInfo.Update;
    AStopHook = FHookInfo.StopHook;
}
