// FFConverter: the task component. It keeps an ordered list of conversion tasks (TFFmpeg), gives each its
// input files and output file with their options, runs them several at a time on worker threads or one
// after another on the caller's thread, lets the caller pause, resume and stop them, and reports
// progress, preview pictures, custom frame hooks and the end of each task and of the whole run.
//
// The application calls the component from its UI thread. Progress and preview reports may be moved to
// the UI thread (TriggerEventInMainThread); in thread mode every termination report runs on a short-lived
// thread of its own, never on the UI thread.
#pragma once

#include "AVProbe.h"
#include "FFBaseComponent.h"
#include "FFConverterTypes.h"
#include "FFmpeg.h"

#include "Streams.h"
#include "SyncObjs.h"
#include "Threads.h"

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Owns an object and ends it with Free (components run their ordered tear-down there).
struct TFreeDeleter {
    void operator()(TObject* AObject) const { TObject::Free(AObject); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

// Normalises an option text: trimmed, every line break and every "<CRLF>" turned into a line feed.
std::string NormaliseOptionText(const std::string& AText);
// Splits a normalised option text into lines, each at its first "=" into key and value (a line without
// "=" is a key with an empty value).
std::vector<std::pair<std::string, std::string>> OptionLines(const std::string& AText);

// What examining an input file found, kept as plain data: the summary a planned conversion sets itself up
// from, the probe's report of the file, and the file as it was then. One made with nothing asked of the
// input that its demuxer reads (Plain) serves later tasks of the same unchanged file.
struct TExaminedFile {
    std::shared_ptr<const TInputSummary> Summary;
    std::shared_ptr<const TProbeReport> Report;
    bool Plain = false;
    bool Local = false; // a file of the local file system, of this identity:
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};

    // The examination of a file: its identity read now.
    TExaminedFile(const std::string& AFileName, std::shared_ptr<const TInputSummary> ASummary,
                  std::shared_ptr<const TProbeReport> AReport, bool APlain);
    // True when AFileName names the examined file, unchanged in size and modification time.
    bool Unchanged(const std::string& AFileName) const;
};

// A file a task names: the name, the place it stands for (the canonical path of a local file, made or not;
// empty for a stream object or a network name) and the identity of a file that existed when it was named.
struct TTaskFileName {
    std::string Name;
    std::string Place;
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;

    explicit TTaskFileName(const std::string& AName);
    // The same place, or the same existing file under another name.
    bool SameFile(const TTaskFileName& AOther) const;
};

// One task: a conversion with a probe per input and kept copies of its option records. Until it starts,
// a task is planned: it keeps the steps it was given (its inputs and outputs with their records) and what
// examining its inputs found, and holds no file and no context of the libraries; each step is checked
// when it is given, as the conversion would take it. When the task starts, its conversion is set up again
// from the steps and its files are opened, on the thread that converts. (A task given its files through
// the conversion's own OpenInputFile and OpenOutputFile opens them at once, as any conversion does.)
class TFFmpeg : public TCustomFFmpeg {
    DECLARE_CLASS(TFFmpeg, TCustomFFmpeg)

public:
    explicit TFFmpeg(int AMaxFiles);
    ~TFFmpeg() override;

    // Prepares the settings and takes AVerbose as the verbosity (the start of every set-up of the task).
    void Prepare(int AVerbose);
    // The steps of a task. PlanInput: the input's record (null: none) applied and the input examined,
    // from the summary AExamined gives or by the task itself; false with LastErrMsg when it cannot be
    // opened. PlanOutput: the output's record applied and the output made; false with LastErrMsg when it
    // cannot be, AStreamsError the text of an added stream that was refused (the output counts). Both
    // raise what the options raise; every step is kept, a refused one too (its options still apply).
    bool PlanInput(const std::string& AFileName, const TInputOptions* AOptions, const TExaminedInput& AExamined);
    bool PlanOutput(const std::string& AFileName, const TOutputOptions* AOptions, std::string& AStreamsError);
    // Forgets a stop that broke off an input's examination during planning (the component's StopAdding),
    // once that add has ended: the task is left as unstarted as it was, and its later steps examine as usual.
    void ForgetPlanningStop() { ForgetStopRequest(); }
    // What examining an input found (null for an input that was not opened); the input's probe shows its
    // report.
    std::shared_ptr<const TExaminedFile> Examination(int AIndex) const;
    void SetExamination(int AIndex, std::shared_ptr<const TExaminedFile> AExamination);

    // The probe of an input slot, created on first call; it tells what examining the input found. Null
    // outside the table.
    TAVProbe* GetAVProbe(int AIndex);
    // The probe of an input slot when it exists, else null (also outside the table).
    TAVProbe* AVProbe(int AIndex) const;

    void SetInputOptions(int AIndex, const TInputOptions& AOptions);
    void SetOutputOptions(int AIndex, const TOutputOptions& AOptions);
    void ClearInputOptions(int AIndex);
    void ClearOutputOptions(int AIndex);
    // The kept copies (null when the slot has none); the engine does not read them.
    const TInputOptions* InputOptions(int AIndex) const;
    const TOutputOptions* OutputOptions(int AIndex) const;

    // Hands the option lines of a text to ParseOption, leaving out those other steps handle: the new
    // stream lines, presets and filters always, and for an output the codec and frame size lines.
    void ApplyExtOptions(const std::string& AExtOptions, bool AInput);

    // The files this task was given, in order (for the file checks of the component).
    const std::vector<TTaskFileName>& InputNames() const { return FInputNames; }
    const std::vector<TTaskFileName>& OutputNames() const { return FOutputNames; }
    // The file the task's output went to, for its end report: the name it was given, or the free name
    // beside it that it took because a file of its own name was there when it was finished (see
    // KeepExistingOutputs); empty for a task without an output.
    std::string OutputFileWritten() const;
    void AddInputName(const TTaskFileName& AName) { FInputNames.push_back(AName); }
    void AddOutputName(const TTaskFileName& AName) { FOutputNames.push_back(AName); }
    // A stream object this task reads or writes through its "stream:" name: registered for as long as the
    // task lives.
    void UseStream(TStream* AStream);
    bool UsesStream(const TStream* AStream) const;
    // The component has counted this task's end (set under its terminate lock).
    bool EndCounted() const { return FEndCounted; }
    void SetEndCounted() { FEndCounted = true; }

protected:
    // The steps again, with every file opened.
    bool OpenFiles() override;

private:
    struct TFileStep {
        bool Output = false;
        std::string FileName;
        std::unique_ptr<TInputOptions> InputRecord;
        std::unique_ptr<TOutputOptions> OutputRecord;
        bool Opened = false; // the file was taken (a refused step applies its options only)
    };
    bool TakeInput(const TFileStep& AStep, bool AOpen, const TExaminedInput& AExamined);
    bool TakeOutput(const TFileStep& AStep, bool AOpen, std::string& AStreamsError);

    int FVerbosity = 1;
    std::vector<TFileStep> FSteps;
    std::vector<std::shared_ptr<const TExaminedFile>> FExaminations; // per input
    std::vector<TOwned<TAVProbe>> FAVProbes;
    std::vector<std::unique_ptr<TInputOptions>> FInputOptions;
    std::vector<std::unique_ptr<TOutputOptions>> FOutputOptions;
    std::vector<TTaskFileName> FInputNames;
    std::vector<TTaskFileName> FOutputNames;
    std::vector<TStream*> FStreams;
    bool FEndCounted = false;
};

// The task list. It owns its tasks; an index outside the list raises "List index out of bounds (%d)".
// Structural changes and lookups are guarded, so a report arriving from a worker finds a consistent list;
// a task is freed (its threads joined) after it left the list, outside that guard.
class TFFmpegList : public TObject {
    DECLARE_CLASS(TFFmpegList, TObject)

public:
    TFFmpegList() = default;
    ~TFFmpegList() override;

    int Add(TOwned<TFFmpeg> ATask);
    void Clear();
    void Delete(int AIndex);
    void Exchange(int AIndex1, int AIndex2);
    TFFmpeg* Items(int AIndex) const;
    int IndexOf(const TObject* ATask) const;
    int Count() const;

    void PauseAll();
    void ResumeAll();
    void StopAll(bool AWaitFor);
    void SetPreviewAll(bool AValue);
    void SetPreviewBitmapAll(bool AValue);

private:
    // A copy of the list for walks that call into the tasks without holding the guard.
    std::vector<TFFmpeg*> Snapshot() const;
    void CheckIndex(int AIndex) const;

    mutable std::mutex FGuard;
    std::vector<TOwned<TFFmpeg>> FList;
};

class TCustomFFConverter;

namespace FFConverter {

// Runs one OnTerminate handler with its own copy of the record, then frees itself.
class TDoTerminateThread : public TThread {
    DECLARE_CLASS(TDoTerminateThread, TThread)

public:
    TDoTerminateThread(TCustomFFConverter* ASender, const TTerminateInfo& ATerminateInfo,
        const TTerminateEvent& AOnTerminate);
    // Several reports, handed to the handler one after another on this one thread.
    TDoTerminateThread(TCustomFFConverter* ASender, std::vector<TTerminateInfo> AReports,
                       const TTerminateEvent& AOnTerminate);
    ~TDoTerminateThread() override;

protected:
    void Execute() override;

private:
    TTerminateEvent FOnTerminate;
    TCustomFFConverter* FSender;
    std::vector<TTerminateInfo> FReports;
};

}  // namespace FFConverter

class TCustomFFConverter : public TFFBaseComponent {
    DECLARE_CLASS(TCustomFFConverter, TFFBaseComponent)
    friend class FFConverter::TDoTerminateThread;

public:
    explicit TCustomFFConverter(TComponent* AOwner);
    ~TCustomFFConverter() override;

    bool AVLibLoaded() const;
    bool LoadAVLib(const std::string& APath);
    void UnloadAVLib();

    int AddTask(const std::string& AFileName, PInputOptions AOptions);
    // The same, the input taken from an examination of the file made before (by an earlier task of it)
    // while the file is unchanged, instead of examining it again.
    int AddTask(const std::string& AFileName, PInputOptions AOptions, std::shared_ptr<const TExaminedFile> AExamined);
    int AddTask(const std::string& AFileName, const std::string& AExtOptions);
    int AddTask(TStream* AStream, const std::string& APrivateData, PInputOptions AOptions);
    bool AddInputFile(int ATaskIndex, const std::string& AFileName, PInputOptions AOptions);
    bool AddInputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions);
    bool SetOutputFile(int ATaskIndex, const std::string& AFileName, POutputOptions AOptions);
    bool SetOutputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions);
    bool SetOutputStream(int ATaskIndex, TStream* AStream, const std::string& APrivateData, POutputOptions AOptions);
    void RemoveTask(int ATaskIndex);
    void Exchange(int ATaskIndex1, int ATaskIndex2);
    void ClearTasks();
    int TasksCount() const { return FFFmpegList->Count(); }
    TAVProbe* GetTaskAVProbe(int ATaskIndex, int AFileIndex);
    // The task object at an index (a bad index raises).
    TFFmpeg* Task(int ATaskIndex) const { return FFFmpegList->Items(ATaskIndex); }

    void Start(int AThreadCount);
    // Pause holds the run (in thread mode): no task makes progress and none starts until Resume; a task
    // already writing its trailer may finish, and the tasks that would follow the ones ending meanwhile
    // start at Resume. Both return at once. A stop ends the pause; a new run starts unpaused.
    void Pause();
    void Resume();
    bool Paused() const { return FPaused; }
    // True while paused with the run held: every task started in it waits at a pause point or has ended
    // and been counted, so nothing moves until Resume or Stop.
    bool PauseHeld();
    void Stop(bool AWaitFor);
    // Breaks off the examination of an input that AddTask or AddInputFile, on another thread, is making
    // while it waits for data (a FIFO without a writer would hold that call up for ever); true when it did.
    // That call then fails as stopped ("<name>: Immediate exit requested"). An examination that reads
    // without waiting goes on, and an add that starts later is not affected. Safe from any thread.
    bool StopAdding();
    // Ends the tasks of the run that have not started, as Stop ends them, while the running ones go on; the
    // run ends when they have (an output disk that is full takes no further output). Thread mode only.
    void EndWaitingTasks();
    void CheckWorking(const std::string& AOperation);

    // Properties.
    std::string About;
    const std::string& Version() const { return FVersion; }
    bool Preview() const { return FPreview; }
    void SetPreview(bool AValue);
    bool PreviewBitmap() const { return FPreviewBitmap; }
    void SetPreviewBitmap(bool AValue);
    int ProgressInterval() const { return FProgressInterval; }
    void SetProgressInterval(int AValue);
    TThreadPriority ThreadPriority = tpNormal;
    // Read at every report.
    std::atomic<bool> TriggerEventInMainThread{true};
    // Given to each task as it starts (TCustomFFmpeg::KeepExistingOutputs): on, no output replaces a file
    // that is there when it is finished; it takes a free name beside it (TFFmpeg::OutputFileWritten).
    std::atomic<bool> KeepExistingOutputs{false};
    TAVProbe* AVProbe() const { return FAVProbe.get(); }
    const std::string& LastErrMsg() const { return FLastErrMsg; }
    int CustomMaxFiles = 20;
    bool Terminated() const { return FTerminated; }
    bool Working() const { return FWorking; }
    void* UserData = nullptr;
    int Verbose = 1;

    FFConverter::TCustomHookEvent OnCustomHook;
    FFConverter::TPreviewBitmapEvent OnPreviewBitmap;
    FFConverter::TProgressEvent OnProgress;
    FFConverter::TTerminateEvent OnTerminate;

protected:
    // Stops every task and waits for it and for every termination handler, then frees the tasks.
    void BeforeDestruction() override;
    // Runs on the thread that starts a task, just before its conversion starts; does nothing here. A
    // derived class may observe task starts with it.
    virtual void TaskStarting(int ATaskIndex);

    // The relays each task's events are bound to.
    virtual void DoCustomHook(TObject* Sender, void* ABitmap, int AFrameNumber, int64_t APTS, bool& AUpdate,
        bool& AStopHook);
    virtual void DoPreviewBitmap(TObject* Sender, void* ABitmap, int AFrameNumber, int64_t APTS);
    virtual void DoProgress(TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS, float AQuality,
        float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration, int64_t ATotalDuration);
    virtual void DoTaskTerminate(TObject* Sender);

private:
    void CallPreviewBitmap();
    void CallProgress();
    // Selects and starts the next pending task. In thread mode with AStartWorker false its worker is
    // returned unstarted (nullptr when none was made), for the caller to start.
    TThread* StartNextTask(bool AStartWorker = true);
    // Counts a task's end, reports it and starts the next task or makes the final report.
    void TaskEnded(TObject* ATask, bool AFinished, bool AException, const std::string& AMessage);
    void DeliverTerminate(const std::function<void()>& AHanded);
    void AllTasksDone();
    void EndUnstartedTasks();
    bool ApplyInput(TFFmpeg* ATask, const std::string& AFileName, PInputOptions AOptions,
                    const std::shared_ptr<const TExaminedFile>& AExamined);
    bool OutputInUse(int ATaskIndex, const TTaskFileName& AName);
    // Counts the files the tasks name by place and by identity, so that a check for a file no task names
    // looks at no task.
    void CountName(const TTaskFileName& AName, int ADelta);
    void ForgetNames(const TFFmpeg* ATask);
    // Registers a stream object for the opening of its "stream:" name; after a failed opening it is
    // withdrawn again unless a task uses it.
    void ReleaseStream(TStream* AStream);
    void TerminateThreadDone();

    const std::string FVersion = "3.3";
    std::string FLastErrMsg;
    bool FPreview = false;
    bool FPreviewBitmap = false;
    int FProgressInterval = 500;

    THookInfo FHookInfo;
    TProgressInfo FProgressInfo;
    TTerminateInfo FTerminateInfo;
    TPreviewInfo FPreviewInfo;

    TCriticalSection FHookLock;
    TCriticalSection FPreviewLock;
    TCriticalSection FProgressLock;
    TCriticalSection FTerminateLock;

    // The task whose input ApplyInput examines, and whether that examination waits for data, for
    // StopAdding.
    std::mutex FAddingLock;
    TFFmpeg* FAdding = nullptr;
    std::atomic<bool> FAddingWaits{false};

    TOwned<TAVProbe> FAVProbe;
    TOwned<TFFmpegList> FFFmpegList;

    int FCompleteTasks = 0;
    int FCurrentTask = -1;
    int FPendingTasks = 0;
    std::atomic<bool> FPaused{false};
    int FHeldStarts = 0; // tasks that ended while paused: as many pending tasks start at Resume
    std::atomic<bool> FTerminated{false};
    bool FThreadMode = false;
    std::atomic<bool> FWorking{false};

    std::unordered_map<std::string, int> FNamedPlaces;
    std::map<std::pair<dev_t, ino_t>, int> FNamedFiles;

    // Termination threads still running a handler; the component waits for none to be left.
    std::atomic<int> FTerminateThreads{0};
};

class TFFConverter : public TCustomFFConverter {
    DECLARE_CLASS(TFFConverter, TCustomFFConverter)

public:
    using TCustomFFConverter::TCustomFFConverter;
};
