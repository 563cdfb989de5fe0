// ffconv batch: a job file becomes the tasks of one task component, which runs them several at a time (or
// one after another on the main thread); every event is written as one line on standard output, and
// commands on standard input pause, resume, stop, start, clear, probe and switch the preview.
//
// Job file: blocks separated by blank lines, "#" starts a comment line. In a block:
//   input=PATH            the first makes the task, further ones are added inputs
//   in-opt=K=V            an option line of the input just named
//   in-record.FIELD=V     a field of that input's record
//   output=PATH           the task's output
//   opt=K=V               an option line of the output
//   record.FIELD=V        a field of the output's record (Info.Title and the like included)
//   text-form=1           hand the options over in their option-text forms
#include "BatchCommand.h"
#include "ConvertCommand.h"
#include "DriverSupport.h"

#include "FFConverter.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "MyUtils.h"

#include "Graphics.h"
#include "SysUtils.h"
#include "Threads.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const Usage =
    "usage: ffconv batch JOBFILE [-j N | --sync] [--progress-interval MS] [--trigger-main-thread 0|1]\n"
    "                    [--max-files N] [--verbose N] [--priority NAME] [--preview] [--preview-bitmap DIR]\n"
    "                    [--no-start] [--pause-after-ms MS] [--resume-after-ms MS]\n"
    "                    [--stop-after-ms MS [--no-wait]] [--probe-during-pause FILE]\n"
    "                    [--custom-hook black|invert|stop-after-1|raise]\n"
    "Reads \"pause\", \"resume\", \"stop\", \"start N\", \"clear\", \"probe FILE\" and \"preview on|off\" lines\n"
    "on standard input and echoes each as \"cmd <line>\" once applied.\n";

std::string FloatText(double AValue)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.1f", AValue);
    return buf;
}

int IntArg(const std::string& AText)
{
    int value = 0;
    if (!TryStrToInt(AText, value))
        throw TUsageError();
    return value;
}


// ---------------------------------------------------------------------------------------------------------
// Record fields by name

template <class R>
using TFieldSetter = std::function<void(R&, const std::string&)>;

template <class R, class T>
TFieldSetter<R> IntField(T R::*AField)
{
    return [AField](R& ARecord, const std::string& AValue) { ARecord.*AField = T(StrToInt64(AValue)); };
}

template <class R>
TFieldSetter<R> TextField(std::string R::*AField)
{
    return [AField](R& ARecord, const std::string& AValue) { ARecord.*AField = AValue; };
}

template <class R>
TFieldSetter<R> BoolField(bool R::*AField)
{
    return [AField](R& ARecord, const std::string& AValue) {
        ARecord.*AField = AValue == "1" || SameText(AValue, "true");
    };
}

template <class R>
TFieldSetter<R> FloatField(float R::*AField)
{
    return [AField](R& ARecord, const std::string& AValue) { ARecord.*AField = float(StrToFloat(AValue)); };
}

// An enumeration value by its name or its number.
template <class R, class E>
TFieldSetter<R> EnumField(E R::*AField, std::vector<const char*> ANames)
{
    return [AField, ANames](R& ARecord, const std::string& AValue) {
        for (size_t i = 0; i < ANames.size(); ++i)
            if (AValue == ANames[i]) {
                ARecord.*AField = E(i);
                return;
            }
        ARecord.*AField = E(StrToInt(AValue));
    };
}

TFieldSetter<TOutputOptions> InfoField(std::function<void(TStreamInfo&, const std::string&)> ASetter)
{
    return [ASetter](TOutputOptions& ARecord, const std::string& AValue) { ASetter(ARecord.Info, AValue); };
}

const std::map<std::string, TFieldSetter<TInputOptions>>& InputFields()
{
    using R = TInputOptions;
    static const std::map<std::string, TFieldSetter<R>> fields = {
        {"FileName", TextField(&R::FileName)}, {"FileFormat", TextField(&R::FileFormat)},
        {"TimeStart", IntField(&R::TimeStart)}, {"ProgramID", IntField(&R::ProgramID)},
        {"ExtOptions", TextField(&R::ExtOptions)}, {"Tag", IntField(&R::Tag)}};
    return fields;
}

const std::map<std::string, TFieldSetter<TOutputOptions>>& OutputFields()
{
    using R = TOutputOptions;
    static const std::map<std::string, TFieldSetter<R>> fields = {
        {"FileName", TextField(&R::FileName)}, {"FileExt", TextField(&R::FileExt)},
        {"FileFormat", TextField(&R::FileFormat)}, {"PacketSize", IntField(&R::PacketSize)},
        {"MuxRate", IntField(&R::MuxRate)}, {"MuxDelay", FloatField(&R::MuxDelay)},
        {"MuxPreload", FloatField(&R::MuxPreload)}, {"AudioCodec", TextField(&R::AudioCodec)},
        {"AudioPreset", TextField(&R::AudioPreset)}, {"DisableAudio", BoolField(&R::DisableAudio)},
        {"AudioVolume", IntField(&R::AudioVolume)}, {"AudioChannels", IntField(&R::AudioChannels)},
        {"AudioSampleRate", IntField(&R::AudioSampleRate)}, {"AudioBitrate", IntField(&R::AudioBitrate)},
        {"AudioBitRateTolerance", IntField(&R::AudioBitRateTolerance)},
        {"AudioLanguage", TextField(&R::AudioLanguage)}, {"AudioSyncMethod", IntField(&R::AudioSyncMethod)},
        {"AudioTag", TextField(&R::AudioTag)}, {"VideoCodec", TextField(&R::VideoCodec)},
        {"VideoPreset", TextField(&R::VideoPreset)}, {"DisableVideo", BoolField(&R::DisableVideo)},
        {"FrameRate", TextField(&R::FrameRate)}, {"FrameSize", TextField(&R::FrameSize)},
        {"FrameAspectRatio", TextField(&R::FrameAspectRatio)}, {"CropTop", IntField(&R::CropTop)},
        {"CropBottom", IntField(&R::CropBottom)}, {"CropLeft", IntField(&R::CropLeft)},
        {"CropRight", IntField(&R::CropRight)}, {"GroupPictureSize", IntField(&R::GroupPictureSize)},
        {"VideoBitrate", IntField(&R::VideoBitrate)}, {"VideoMaxRate", IntField(&R::VideoMaxRate)},
        {"VideoMinRate", IntField(&R::VideoMinRate)}, {"VideoBitRateTolerance", IntField(&R::VideoBitRateTolerance)},
        {"VideoBufSize", IntField(&R::VideoBufSize)}, {"VideoSyncMethod", IntField(&R::VideoSyncMethod)},
        {"VideoTag", TextField(&R::VideoTag)}, {"VideoFilters", TextField(&R::VideoFilters)},
        {"VideoLanguage", TextField(&R::VideoLanguage)}, {"SubtitleCodec", TextField(&R::SubtitleCodec)},
        {"SubtitlePreset", TextField(&R::SubtitlePreset)}, {"DisableSubtitle", BoolField(&R::DisableSubtitle)},
        {"SubtitleLanguage", TextField(&R::SubtitleLanguage)}, {"InputSync", BoolField(&R::InputSync)},
        {"CopyTimestamp", BoolField(&R::CopyTimestamp)}, {"TimeStart", IntField(&R::TimeStart)},
        {"TimeLength", IntField(&R::TimeLength)},
        {"TargetType", EnumField(&R::TargetType, {"ttIgnore", "ttVCD", "ttSVCD", "ttDVD"})},
        {"NormType", EnumField(&R::NormType, {"ntAuto", "ntPAL", "ntNTSC"})},
        {"NormDefault", EnumField(&R::NormDefault, {"ntAuto", "ntPAL", "ntNTSC"})},
        {"CustomHook", BoolField(&R::CustomHook)}, {"Join", BoolField(&R::Join)},
        {"ExtOptions", TextField(&R::ExtOptions)}, {"Tag", IntField(&R::Tag)},
        {"Info.TimeStamp", InfoField([](TStreamInfo& I, const std::string& V) { I.TimeStamp = StrToFloat(V); })},
        {"Info.Year", InfoField([](TStreamInfo& I, const std::string& V) { I.Year = StrToInt(V); })},
        {"Info.Track", InfoField([](TStreamInfo& I, const std::string& V) { I.Track = StrToInt(V); })},
        {"Info.Title", InfoField([](TStreamInfo& I, const std::string& V) { I.Title = V; })},
        {"Info.Author", InfoField([](TStreamInfo& I, const std::string& V) { I.Author = V; })},
        {"Info.Copyright", InfoField([](TStreamInfo& I, const std::string& V) { I.Copyright = V; })},
        {"Info.Comment", InfoField([](TStreamInfo& I, const std::string& V) { I.Comment = V; })},
        {"Info.Album", InfoField([](TStreamInfo& I, const std::string& V) { I.Album = V; })},
        {"Info.Genre", InfoField([](TStreamInfo& I, const std::string& V) { I.Genre = V; })},
    };
    return fields;
}

// ---------------------------------------------------------------------------------------------------------
// Jobs

std::pair<std::string, std::string> SplitAt(const std::string& AText, char ASeparator)
{
    const size_t at = AText.find(ASeparator);
    if (at == std::string::npos)
        return {AText, std::string()};
    return {AText.substr(0, at), AText.substr(at + 1)};
}

// Reads the job file; a line it cannot read is a usage error with its line number on standard error.
std::vector<TBatchJob> ReadJobs(const std::string& APath)
{
    std::ifstream file(APath);
    if (!file) {
        std::fprintf(stderr, "ffconv batch: cannot read '%s'\n", APath.c_str());
        throw TUsageError();
    }
    std::vector<TBatchJob> jobs;
    bool inBlock = false;
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const char* AWhy) {
        std::fprintf(stderr, "ffconv batch: %s:%d: %s\n", APath.c_str(), lineNo, AWhy);
        throw TUsageError();
    };
    while (std::getline(file, raw)) {
        ++lineNo;
        const std::string line = TrimRight(raw);
        if (Trim(line).empty()) {
            inBlock = false;
            continue;
        }
        if (line[0] == '#')
            continue;
        if (!inBlock) {
            jobs.emplace_back();
            jobs.back().Line = lineNo;
            InitOutputOptions(jobs.back().Options);
            inBlock = true;
        }
        TBatchJob& job = jobs.back();
        auto [key, value] = SplitAt(line, '=');
        if (key == "input") {
            TBatchInput input;
            input.Path = value;
            InitInputOptions(input.Options);
            job.Inputs.push_back(std::move(input));
        } else if (key == "in-opt" || key.rfind("in-record.", 0) == 0) {
            if (job.Inputs.empty())
                fail("input options before any input");
            TBatchInput& input = job.Inputs.back();
            if (key == "in-opt") {
                input.Options.ExtOptions += value + "\n";
                input.Text += value + "\n";
            } else {
                const std::string field = key.substr(10);
                auto setter = InputFields().find(field);
                if (setter == InputFields().end())
                    fail("unknown input record field");
                try {
                    setter->second(input.Options, value);
                } catch (const std::exception&) {
                    fail("bad input record value");
                }
                if (field == "TimeStart")
                    input.Text += "TimeStart=" + value + "\n";
            }
        } else if (key == "output") {
            job.Output = value;
        } else if (key == "opt") {
            job.Options.ExtOptions += value + "\n";
            job.Text += value + "\n";
        } else if (key.rfind("record.", 0) == 0) {
            const std::string field = key.substr(7);
            auto setter = OutputFields().find(field);
            if (setter == OutputFields().end())
                fail("unknown output record field");
            try {
                setter->second(job.Options, value);
            } catch (const std::exception&) {
                fail("bad output record value");
            }
            if (field == "CustomHook" || field == "Join" || field == "TimeStart" || field == "TimeLength")
                job.Text += field + "=" + value + "\n";
        } else if (key == "text-form") {
            job.TextForm = value == "1";
        } else {
            fail("unknown key");
        }
    }
    for (const TBatchJob& job : jobs)
        if (job.Inputs.empty()) {
            lineNo = job.Line;
            fail("a block without input");
        }
    return jobs;
}

// ---------------------------------------------------------------------------------------------------------
// The component and its observers

TBatchSettings ParseArguments(int argc, char** argv, std::string& AJobFile)
{
    TBatchSettings s;
    bool sync = false, jobs = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw TUsageError();
            return argv[++i];
        };
        if (a == "-j") {
            s.Threads = IntArg(next());
            if (s.Threads < 1)
                throw TUsageError();
            jobs = true;
        } else if (a == "--sync") {
            sync = true;
        } else if (a == "--progress-interval") {
            s.ProgressInterval = IntArg(next());
        } else if (a == "--trigger-main-thread") {
            s.TriggerMainThread = IntArg(next());
            if (s.TriggerMainThread != 0 && s.TriggerMainThread != 1)
                throw TUsageError();
        } else if (a == "--max-files") {
            s.MaxFiles = IntArg(next());
        } else if (a == "--verbose") {
            s.Verbose = IntArg(next());
        } else if (a == "--priority") {
            s.Priority = PriorityByName(next());
        } else if (a == "--preview") {
            s.Preview = true;
        } else if (a == "--preview-bitmap") {
            s.PreviewBitmapDir = next();
        } else if (a == "--no-start") {
            s.NoStart = true;
        } else if (a == "--pause-after-ms") {
            s.PauseAfter = IntArg(next());
        } else if (a == "--resume-after-ms") {
            s.ResumeAfter = IntArg(next());
        } else if (a == "--stop-after-ms") {
            s.StopAfter = IntArg(next());
        } else if (a == "--no-wait") {
            s.NoWait = true;
        } else if (a == "--probe-during-pause") {
            s.ProbeFile = next();
        } else if (a == "--custom-hook") {
            s.CustomHook = next();
            if (!IsDriverHook(s.CustomHook))
                throw TUsageError();
        } else if (!a.empty() && a[0] != '-' && AJobFile.empty()) {
            AJobFile = a;
        } else {
            throw TUsageError();
        }
    }
    if (AJobFile.empty() || (sync && jobs) || (s.NoWait && s.StopAfter < 0))
        throw TUsageError();
    if (sync)
        s.Threads = 0;
    return s;
}

// The component with a driver-only observer of task starts.
class TBatchConverter : public TFFConverter {
public:
    using TFFConverter::TFFConverter;

protected:
    void TaskStarting(int ATaskIndex) override
    {
        // Tasks started and not yet ended: those converting now, and this one.
        int running = 1;
        for (int i = 0; i < TasksCount(); ++i)
            if (Task(i)->Converting())
                ++running;
        PrintLine(Format("start task=%d running=%d t_ms=%d", ATaskIndex, running, ElapsedMs()));
    }
};

class TBatchEvents : public TObject {
public:
    std::string PreviewDir;   // where preview bitmaps are saved (empty: not saved)

    std::atomic<int> FinalReports{0};
    std::atomic<bool> AnyException{false};

    // Run after each progress line (set for a run on the main thread, whose loop is busy meanwhile).
    std::function<void()> OnProgressLine;

    void Progress(TObject*, PProgressInfo A)
    {
        PrintLine(Format("progress task=%d file=%d frame=%d fps=%d q=%s kbps=%s size=%d time_us=%d total_us=%d "
                         "t_ms=%d tid=%d",
            A->TaskIndex, A->FileIndex, A->FrameNumber, A->FPS, FloatText(A->Quality), FloatText(A->BitRate),
            A->CurrentSize, A->CurrentDuration, A->TotalDuration, ElapsedMs(), int(gettid())));
        if (OnProgressLine)
            OnProgressLine();
    }

    void Terminate(TObject* Sender, const TTerminateInfo& A)
    {
        if (A.Exception)
            AnyException = true;
        // A task's line names the file its output went to (the name given, or the free one it took).
        std::string output;
        auto* converter = static_cast<TCustomFFConverter*>(Sender);
        if (A.TaskIndex >= 0 && A.TaskIndex < converter->TasksCount())
            output = converter->Task(A.TaskIndex)->OutputFileWritten();
        PrintLine(Format("end task=%d finished=%d exception=%d msg=\"%s\"%s t_ms=%d tid=%d", A.TaskIndex,
            A.Finished ? 1 : 0, A.Exception ? 1 : 0, Escape(A.ExceptionMsg),
            output.empty() ? std::string() : Format(" output=\"%s\"", Escape(output)), ElapsedMs(), int(gettid())));
        if (A.TaskIndex == -1)
            ++FinalReports;
    }

    std::string HookKind;
    void CustomHook(TObject*, PHookInfo A)
    {
        RunDriverHook(HookKind, A->Bitmap, A->StopHook);
    }

    void PreviewBitmap(TObject*, const TPreviewInfo& A)
    {
        if (A.Bitmap && !PreviewDir.empty())
            A.Bitmap->SaveToFile(Format("%s/task%d-%d.bmp", PreviewDir, A.TaskIndex, A.FrameNumber));
        PrintLine(Format("preview task=%d frame=%d pts_us=%d t_ms=%d tid=%d", A.TaskIndex, A.FrameNumber, A.PTS,
            ElapsedMs(), int(gettid())));
    }
};

// A line of standard input, when one is there.

// The stop timer while the jobs are added: adding a job examines its inputs, and an input can wait for
// data for ever (a FIFO without a writer). Once the stop is due, an add that waits for its input is broken
// off, and the stop has come (Stopped). Adds that read without waiting go on, and the stop is made once the
// run has started, as ever.
class TAddingStopTimer {
public:
    TAddingStopTimer(TFFConverter& AConverter, int64_t AStopAfter)
    {
        if (AStopAfter < 0)
            return;
        FThread = std::thread([this, &AConverter, AStopAfter] {
            while (!FDone) {
                if (ElapsedMs() >= AStopAfter) {
                    // Under the lock: an add broken off finds the stop noted once it looks.
                    std::lock_guard<std::mutex> lock(FLock);
                    if (AConverter.StopAdding())
                        FStopped = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~TAddingStopTimer() { End(); }
    TAddingStopTimer(const TAddingStopTimer&) = delete;
    TAddingStopTimer& operator=(const TAddingStopTimer&) = delete;

    void End()
    {
        FDone = true;
        if (FThread.joinable())
            FThread.join();
    }
    bool Stopped() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FStopped;
    }

private:
    std::atomic<bool> FDone{false};
    mutable std::mutex FLock;
    bool FStopped = false;
    std::thread FThread;
};

// Adds the jobs as tasks; false when any job could not be added or given its output. An add that a stop
// broke off (AStop) says so with "add-stopped job=J", and no job after it is added: the run is stopped
// before it starts.
bool AddJobs(TFFConverter& AConverter, std::vector<TBatchJob>& AJobs, const TAddingStopTimer& AStop)
{
    bool ok = true;
    auto failed = [&](size_t AJob) {
        if (AStop.Stopped()) {
            PrintLine(Format("add-stopped job=%d t_ms=%d", int(AJob), ElapsedMs()));
            return;
        }
        PrintLine(Format("add-failed job=%d msg=\"%s\"", int(AJob), Escape(AConverter.LastErrMsg())));
        ok = false;
    };
    for (size_t j = 0; j < AJobs.size() && !AStop.Stopped(); ++j) {
        TBatchJob& job = AJobs[j];
        TBatchInput& first = job.Inputs[0];
        const int task = job.TextForm ? AConverter.AddTask(first.Path, first.Text)
                                      : AConverter.AddTask(first.Path, &first.Options);
        if (task < 0) {
            failed(j);
            continue;
        }
        PrintLine(Format("added task=%d", task));
        for (size_t i = 1; i < job.Inputs.size() && !AStop.Stopped(); ++i) {
            TBatchInput& input = job.Inputs[i];
            const bool added = job.TextForm ? AConverter.AddInputFile(task, input.Path, input.Text)
                                            : AConverter.AddInputFile(task, input.Path, &input.Options);
            if (!added)
                failed(j);
        }
        if (AStop.Stopped())
            break;
        if (job.Output.empty())
            continue;
        const bool opened = job.TextForm ? AConverter.SetOutputFile(task, job.Output, job.Text)
                                         : AConverter.SetOutputFile(task, job.Output, &job.Options);
        if (!opened) {
            PrintLine(Format("output-failed task=%d msg=\"%s\"", task, Escape(AConverter.LastErrMsg())));
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int BatchCommand(int argc, char** argv)
{
    TBatchSettings s;
    std::vector<TBatchJob> jobs;
    try {
        std::string jobFile;
        s = ParseArguments(argc, argv, jobFile);
        jobs = ReadJobs(jobFile);
    } catch (const TUsageError&) {
        std::fputs(Usage, stderr);
        return BatchUsage;
    }
    return RunBatch(s, jobs);
}

void PrintEngineLog()
{
    GetFFLogger()->OnLog = TLogEvent::FromCallable(
        [](TObject*, uint32_t AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg) {
            PrintLogLine(AThreadID, int(ALogLevel), ALogMsg);
        });
}

namespace {

// The converter's settings, events and preview as the command line asks; every job takes the custom hook
// when one is named.
void SetUpConverter(TBatchConverter& converter, const TBatchSettings& s, TBatchEvents& events,
                    std::vector<TBatchJob>& jobs)
{
    if (s.ProgressInterval >= 0)
        converter.SetProgressInterval(int(s.ProgressInterval));
    if (s.TriggerMainThread >= 0)
        converter.TriggerEventInMainThread = s.TriggerMainThread == 1;
    if (s.MaxFiles >= 0)
        converter.CustomMaxFiles = s.MaxFiles;
    if (s.Verbose >= 0)
        converter.Verbose = s.Verbose;
    converter.ThreadPriority = s.Priority;
    converter.KeepExistingOutputs = s.KeepExisting;
    // The preview windows live on the headless display.
    if (s.Preview)
        NeedPreviewDisplay();
    converter.SetPreview(s.Preview);
    if (!s.CustomHook.empty()) {
        // Every job takes the hook, as "record.CustomHook=1" would ask.
        events.HookKind = s.CustomHook;
        converter.OnCustomHook = FFConverter::TCustomHookEvent(&events, &TBatchEvents::CustomHook);
        for (TBatchJob& job : jobs) {
            job.Options.CustomHook = true;
            job.Text += "CustomHook=1\n";
        }
    }
    if (!s.PreviewBitmapDir.empty())
        ForceDirectories(s.PreviewBitmapDir);
    converter.SetPreviewBitmap(!s.PreviewBitmapDir.empty());
    converter.OnProgress = FFConverter::TProgressEvent(&events, &TBatchEvents::Progress);
    converter.OnTerminate = FFConverter::TTerminateEvent(&events, &TBatchEvents::Terminate);
    converter.OnPreviewBitmap = FFConverter::TPreviewBitmapEvent(&events, &TBatchEvents::PreviewBitmap);
}

// A batch run under the timed and typed commands, until every run and every stop of tasks that never ran
// has made its final report and, without a start, standard input has ended.
class TBatchControl {
public:
    TBatchControl(TBatchConverter& converter, const TBatchSettings& s, TBatchEvents& events)
        : C(converter), S(s), Events(events)
    {
    }

    // AStoppedWhileAdding: the stop broke off an add of the jobs; the run never starts.
    void Run(bool AStoppedWhileAdding)
    {
        // Tasks that run on the main thread leave this loop idle until they end: the stop timer runs from
        // their progress reports instead (without waiting: the task that reports is the one to stop).
        if (S.Threads == 0)
            Events.OnProgressLine = [this] {
                if (!FStopDone && ((S.StopAfter >= 0 && ElapsedMs() >= S.StopAfter) || EndSignal())) {
                    FStopDone = true;
                    Stop(false);
                }
            };
        if (AStoppedWhileAdding) {
            FStopDone = true;
            Stop(!S.NoWait);
        } else if (!S.NoStart) {
            Start(S.Threads);
        }

        // Without a start, the run waits for commands until standard input ends.
        FStdinEof = !(S.NoStart && S.Commands);
        for (;;) {
            if (Done())
                break;
            Dispatcher().WaitFor([&] { return Done() || EndSignal(); }, 10);
            // An end signal stops the run as "stop" does, and nothing waits for standard input any more.
            if (EndSignal() && !FSignalStop) {
                FSignalStop = true;
                FStdinEof = true;
                Stop(true);
            }
            RunTimedCommands(ElapsedMs());
            std::string line;
            bool eof = false;
            while (S.Commands && ReadCommand(line, S.NoStart ? FStdinEof : eof))
                RunCommand(line);
        }
    }
    bool Stopped() const { return FStopped; }

private:
    bool Done() const { return Events.FinalReports.load() >= FExpectedReports && FStdinEof; }

    // Each run, and each stop of tasks that never ran, ends with one final report.
    void Start(int AThreads)
    {
        try {
            ++FExpectedReports;
            C.Start(AThreads);
        } catch (const std::exception& e) {
            --FExpectedReports;
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    void Stop(bool AWait)
    {
        if (!C.Working() && !C.Terminated() && C.TasksCount() > 0)
            ++FExpectedReports;
        FStopped = true;
        C.Stop(AWait);
    }
    void Pause()
    {
        C.Pause();
        FPaused = true;
        PrintLine(Format("paused t_ms=%d", ElapsedMs()));
        if (!S.ProbeFile.empty())
            Probe(S.ProbeFile);
    }
    void Resume()
    {
        C.Resume();
        FPaused = false;
        PrintLine(Format("resumed t_ms=%d", ElapsedMs()));
    }
    static void Probe(const std::string& File)
    {
        TOwned<TAVProbe> probe(new TAVProbe(nullptr));
        const bool ok = probe->LoadFile(File);
        PrintLine(Format("probe %s t_ms=%d", ok ? "ok" : "failed", ElapsedMs()));
    }

    void RunTimedCommands(int64_t now)
    {
        if (S.PauseAfter >= 0 && !FPauseDone && now >= S.PauseAfter) {
            FPauseDone = true;
            Pause();
        }
        if (S.ResumeAfter >= 0 && !FResumeDone && now >= S.ResumeAfter && FPaused) {
            FResumeDone = true;
            Resume();
        }
        if (S.StopAfter >= 0 && !FStopDone && now >= S.StopAfter) {
            FStopDone = true;
            Stop(!S.NoWait);
        }
    }
    void RunCommand(const std::string& line)
    {
        auto [command, argument] = SplitAt(line, ' ');
        try {
            if (command == "pause")
                Pause();
            else if (command == "resume")
                Resume();
            else if (command == "stop")
                Stop(true);
            else if (command == "start")
                Start(argument.empty() ? S.Threads : StrToInt(argument));
            else if (command == "clear")
                C.ClearTasks();
            else if (command == "probe")
                Probe(argument);
            else if (command == "preview") {
                if (argument == "on")
                    NeedPreviewDisplay();
                C.SetPreview(argument == "on");
            } else if (!command.empty())
                std::fprintf(stderr, "ffconv batch: unknown command '%s'\n", line.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        PrintLine(Format("cmd %s t_ms=%d", line, ElapsedMs()));
    }

    TBatchConverter& C;
    const TBatchSettings& S;
    TBatchEvents& Events;
    int FExpectedReports = 0;
    bool FStdinEof = false, FStopped = false, FPaused = false;
    bool FPauseDone = false, FResumeDone = false, FStopDone = false, FSignalStop = false;
};

} // namespace

int RunBatch(const TBatchSettings& s, std::vector<TBatchJob>& jobs)
{
    Dispatcher().SetMainThread();
    CatchEndSignals();
    TBatchEvents events;
    events.PreviewDir = s.PreviewBitmapDir;
    if (s.Verbose >= 0)
        PrintEngineLog();

    bool failedJob = false, stopped = false;
    {
        TOwned<TBatchConverter> owned(new TBatchConverter(nullptr));
        TBatchConverter& converter = *owned;
        if (!converter.LoadAVLib(AppFolder() + "LibAV")) {
            std::fprintf(stderr, "%s\n", converter.LastErrMsg().c_str());
            return BatchError;
        }
        SetUpConverter(converter, s, events, jobs);
        bool stoppedWhileAdding = false;
        try {
            TAddingStopTimer stopTimer(converter, s.StopAfter);
            failedJob = !AddJobs(converter, jobs, stopTimer);
            stopTimer.End();
            stoppedWhileAdding = stopTimer.Stopped();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return BatchError;
        }
        TBatchControl control(converter, s, events);
        control.Run(stoppedWhileAdding);
        stopped = control.Stopped();
        // Leaving the scope stops what is left and waits for every handler thread.
    }
    while (TThread::CheckSynchronize()) {
    }
    DonePreviewDisplay();
    if (failedJob || events.AnyException)
        return BatchError;
    return stopped ? BatchStopped : BatchFinished;
}
