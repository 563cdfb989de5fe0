// ffconv convert: one conversion object driven from the command line, its events written one per line.
#include "ConvertCommand.h"
#include "DriverSupport.h"

#include "AVProbe.h"
#include "FFmpeg.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "Backend.h"
#include "Forms.h"
#include "Graphics.h"
#include "SysUtils.h"
#include "Threads.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const Usage =
    "usage: ffconv convert [--opt K=V...] -i IN [--opt K=V...] [-i IN...] -o OUT [--opt K=V...] [--join]\n"
    "                      [--after K=V...] [--progress-interval MS] [--verbose] [--loglevel NAME]\n"
    "                      [--priority idle|lowest|lower|normal|higher|highest|timecritical] [--no-thread]\n"
    "                      [--pause-after-ms N] [--resume-after-ms N] [--stop-after-ms N]\n"
    "                      [--probe-during-pause FILE]\n"
    "                      [--custom-hook black|invert|stop-after-1|raise] [--preview-bitmap DIR] [--preview]\n"
    "Reads \"pause\", \"resume\", \"stop\", \"preview on\" and \"preview off\" lines on standard input and\n"
    "echoes each as \"cmd <line>\" once applied.\n";

// A stop gives 2 whether it comes during the set-up or the run. A failed library load, a set-up
// error and an exception in the conversion all give 1.
enum { ExitFinished = 0, ExitError = 1, ExitStopped = 2, ExitUsage = 3 };

struct TOptionLine {
    std::string Key, Value;
};

// Splits at the first '=', so the value may hold more of them: "a=b=c" gives key "a" and value
// "b=c". "K=" passes with an empty value, while "K" and "=V" are usage errors.
TOptionLine SplitOption(const std::string& AText)
{
    size_t eq = AText.find('=');
    if (eq == std::string::npos || eq == 0)
        throw TUsageError();
    return {AText.substr(0, eq), AText.substr(eq + 1)};
}


// The handlers of the conversion's events.
class TConvertEvents : public TObject {
public:
    // TRunControl::Run polls this to know when to leave its loop.
    std::atomic<bool> Ended{false};
    bool OnMainThread = false; // the conversion runs on the main thread (its progress comes there)
    // Keeps later progress events from asking for the stop again while the conversion winds down.
    bool SignalStopped = false;
    // Both results are copied from the converter in Terminate and turned into the exit code by
    // ConvertCommand.
    bool Finished = false;
    bool Failed = false;

    void Progress(TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS, float AQuality, float ABitRate,
        int64_t ACurrentSize, int64_t ACurrentDuration, int64_t ATotalDuration)
    {
        // A conversion on the main thread leaves the command loop idle until it ends: an end signal stops
        // it from here.
        if (OnMainThread && EndSignal() && !SignalStopped) {
            SignalStopped = true;
            static_cast<TCustomFFmpeg*>(Sender)->Stop(false);
        }
        PrintLine(Format("progress task=0 file=%d frame=%d fps=%d q=%s kbps=%s size=%d time_us=%d total_us=%d "
                         "t_ms=%d tid=%d",
            AFileIndex, AFrameNumber, AFPS, FloatText(AQuality), FloatText(ABitRate), ACurrentSize, ACurrentDuration,
            ATotalDuration, ElapsedMs(), int(gettid())));
    }

    void Terminate(TObject* Sender)
    {
        auto* ff = static_cast<TCustomFFmpeg*>(Sender);
        Finished = ff->Finished();
        Failed = ff->FatalException();
        PrintLine(Format("end task=0 finished=%d exception=%d msg=\"%s\" t_ms=%d tid=%d", Finished ? 1 : 0,
            Failed ? 1 : 0, Escape(ff->FatalMessage()), ElapsedMs(), int(gettid())));
        // Set last: the command loop may leave as soon as it sees this, and Finished and Failed
        // are read after that.
        Ended = true;
    }

    // The custom hook, on the conversion's thread.
    std::string HookKind;
    void CustomHook(TObject*, void* ABitmap, int, int64_t, bool&, bool& AStopHook)
    {
        // For the kind "raise" the exception leaves this handler and goes to the engine code that
        // called it.
        RunDriverHook(HookKind, static_cast<TBitmap*>(ABitmap), AStopHook);
    }

    // Each preview picture as <dir>/<frame>.bmp.
    std::string PreviewFolder;
    void PreviewBitmap(TObject*, void* ABitmap, int AFrameNumber, int64_t APTS)
    {
        auto* bitmap = static_cast<TBitmap*>(ABitmap);
        // The number is not padded, so frame 12 becomes 12.bmp. MakeConverter has created the
        // folder before the hook can run.
        bitmap->SaveToFile(PreviewFolder + "/" + std::to_string(AFrameNumber) + ".bmp");
        PrintLine(Format("preview task=0 frame=%d pts=%d t_ms=%d", AFrameNumber, APTS, ElapsedMs()));
    }

    bool Verbose = false;
    void WriteLog(TObject*, uint32_t AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg)
    {
        // This filter comes on top of the logger's own level: --loglevel without --verbose still
        // shows nothing beyond errors.
        if (!Verbose && ALogLevel > llError)
            return;
        PrintLogLine(AThreadID, int(ALogLevel), ALogMsg);
    }

private:
    // Gives one decimal, so 28.04 is written as "28.0".
    static std::string FloatText(double AValue)
    {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%.1f", AValue);
        return buf;
    }
};

// The parsed command line. In the millisecond fields -1 means the option was not given; 0 counts
// as given, because the users of these fields test for >= 0.
struct TSettings {
    std::vector<std::pair<std::vector<TOptionLine>, std::string>> Inputs;   // options before it, file
    std::vector<TOptionLine> OutputOptions;
    std::vector<TOptionLine> AfterOptions;
    std::string Output;
    bool Join = false;
    int64_t ProgressInterval = -1;
    bool Verbose = false;
    std::string LogLevel;
    TThreadPriority Priority = tpNormal;
    bool UseThread = true;
    int64_t PauseAfter = -1, ResumeAfter = -1, StopAfter = -1;
    std::string ProbeFile;
    std::string CustomHook;
    std::string PreviewFolder;
    bool PreviewWindow = false;
};

// Expects argv to begin with the first argument after the command word. Each --opt waits in
// pending until the next -i takes it, and what is left at the end goes to the output, wherever -o
// stands. With "--opt a=1 -i x -o y --opt b=2", x gets a=1 and the output gets b=2.
TSettings ParseArguments(int argc, char** argv)
{
    TSettings s;
    std::vector<TOptionLine> pending;
    // Moves i onto the value, so the main loop does not read it as an option. The value is taken
    // as it stands, even when it begins with '-'.
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            throw TUsageError();
        return argv[++i];
    };
    // Negative numbers are refused, which keeps -1 free to mean "not given".
    auto number = [&](int& i) {
        int64_t v = 0;
        if (!TryStrToInt64(value(i), v) || v < 0)
            throw TUsageError();
        return v;
    };
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--opt")
            pending.push_back(SplitOption(value(i)));
        else if (a == "-i") {
            s.Inputs.emplace_back(std::move(pending), value(i));
            // A moved-from vector is valid but its content is unspecified; clearing it makes sure
            // that no option of this input reaches the next one.
            pending.clear();
        } else if (a == "-o") {
            // There is one output for a run, so a second -o is an error and does not replace the
            // first.
            if (!s.Output.empty())
                throw TUsageError();
            s.Output = value(i);
        } else if (a == "--after")
            s.AfterOptions.push_back(SplitOption(value(i)));
        else if (a == "--join")
            s.Join = true;
        else if (a == "--progress-interval")
            s.ProgressInterval = number(i);
        else if (a == "--verbose")
            s.Verbose = true;
        else if (a == "--loglevel")
            s.LogLevel = value(i);
        else if (a == "--priority")
            s.Priority = PriorityByName(value(i));
        else if (a == "--no-thread")
            s.UseThread = false;
        else if (a == "--pause-after-ms")
            s.PauseAfter = number(i);
        else if (a == "--resume-after-ms")
            s.ResumeAfter = number(i);
        else if (a == "--stop-after-ms")
            s.StopAfter = number(i);
        else if (a == "--probe-during-pause")
            s.ProbeFile = value(i);
        else if (a == "--custom-hook") {
            s.CustomHook = value(i);
            // Checked here because RunDriverHook does not reject a kind it does not know: it would
            // paint the picture black.
            if (!IsDriverHook(s.CustomHook))
                throw TUsageError();
        } else if (a == "--preview-bitmap")
            s.PreviewFolder = value(i);
        else if (a == "--preview")
            s.PreviewWindow = true;
        else
            throw TUsageError();
    }
    if (s.Inputs.empty() || s.Output.empty())
        throw TUsageError();
    // Options after the last -i were claimed by no input, so they belong to the output.
    s.OutputOptions = std::move(pending);
    return s;
}

// A line of standard input, when one is there.

}  // namespace

bool IsDriverHook(const std::string& AKind)
{
    return AKind == "black" || AKind == "invert" || AKind == "stop-after-1" || AKind == "raise";
}

// Changes the picture in place. "invert" turns a byte of 200 into 55; "black" and "stop-after-1"
// set every byte to 0. "raise" throws before the picture is touched.
void RunDriverHook(const std::string& AKind, TBitmap* ABitmap, bool& AStopHook)
{
    if (AKind == "raise")
        throw Exception("the driver's hook raised");
    for (int y = 0; y < ABitmap->Height(); ++y) {
        uint8_t* row = ABitmap->ScanLine(y);
        // Three bytes make a pixel, so a width of 100 covers 300 bytes of the row; padding after
        // them stays as it is.
        for (int x = 0; x < ABitmap->Width() * 3; ++x)
            row[x] = AKind == "invert" ? uint8_t(255 - row[x]) : 0;
    }
    // Written on every call, after the painting, so "stop-after-1" still blackens the picture on
    // which it asks for the stop.
    AStopHook = AKind == "stop-after-1";
}

// May be called repeatedly: MakeConverter calls it for --preview and the "preview on" command
// calls it again, and Application shows whether the work is already done.
void NeedPreviewDisplay()
{
    if (!Application) {
        // The platform comes up before the application that uses it; DonePreviewDisplay takes them
        // down in the reverse order.
        TPlatform::InitHeadless(false);
        InitApplication();
    }
}

void DonePreviewDisplay()
{
    if (Application) {
        DoneApplication();
        TPlatform::Shutdown();
    }
}

namespace {

// Hands the log lines the workers queued to the log, until none is left.
void FlushLog()
{
    while (TThread::CheckSynchronize()) {}
}

// The converter with the events and the preview the settings ask for. PreviewOn is what "preview on" turns
// on: the kinds the command line named, or the window.
std::unique_ptr<TCustomFFmpeg> MakeConverter(const TSettings& s, TConvertEvents& events, TPostHooks& PreviewOn)
{
    // Room for every input and the one output, but at least 20: 3 inputs give 20, 25 inputs give
    // 26.
    const int maxFiles = std::max<int>(20, int(s.Inputs.size()) + 1);
    auto ff = std::make_unique<TCustomFFmpeg>(maxFiles);
    ff->PrepareConversion();
    // The option is in milliseconds and the field takes a thousand times that, so 500 becomes
    // 500000. Without the option the converter keeps its own default.
    if (s.ProgressInterval >= 0)
        ff->ReportInterval = s.ProgressInterval * 1000;
    // The handlers hold a plain pointer to events, so events must outlive the converter;
    // ConvertCommand declares it first for that reason.
    ff->OnProgress = TProgressEvent(&events, &TConvertEvents::Progress);
    ff->OnTerminate = TNotifyEvent(&events, &TConvertEvents::Terminate);
    if (!s.CustomHook.empty()) {
        events.HookKind = s.CustomHook;
        ff->OnCustomHook = TCustomHookEvent(&events, &TConvertEvents::CustomHook);
    }
    // The preview: bitmaps into a folder, or the window (on the headless display).
    TPostHooks previewHooks = 0;
    if (!s.PreviewFolder.empty()) {
        // The folder has to exist before the first picture is saved into it.
        ForceDirectories(s.PreviewFolder);
        events.PreviewFolder = s.PreviewFolder;
        ff->OnPreviewBitmap = TPreviewBitmapEvent(&events, &TConvertEvents::PreviewBitmap);
        previewHooks |= PostHookBit(phBitmap);
    }
    if (s.PreviewWindow) {
        NeedPreviewDisplay();
        previewHooks |= PostHookBit(phPreview);
    }
    ff->SetPostHooks(previewHooks);
    // Without a preview option the run starts with no hooks, yet "preview on" can still ask for
    // the window. With only --preview-bitmap it turns the bitmaps back on and opens no window.
    PreviewOn = previewHooks ? previewHooks : PostHookBit(phPreview);
    return ff;
}

// The outcome of the set-up. Stopped has to be looked at before Error, since a stop can also make
// an open fail and leave a message. With neither set, the converter is ready to start.
struct TSetUp {
    bool Stopped = false; // stopped before it ran
    std::string Error;
};

// Opens the inputs and the output. Options before an input belong to it; the rest to the output before it
// opens; "after" options follow. Opening an input can wait (a FIFO without a writer, a stream that stalls):
// the stop timer runs beside the set-up, and its stop ends the wait.
TSetUp SetUpConversion(TCustomFFmpeg& ff, const TSettings& s)
{
    TSetUp result;
    std::atomic<bool> setUpDone{false}, stoppedInSetUp{false};
    // An end signal stops the set-up as the timer does.
    std::thread stopTimer([&] {
        while (!setUpDone) {
            // ElapsedMs counts from the start of the program, not of the set-up, so the time spent
            // loading the libraries counts towards --stop-after-ms.
            if ((s.StopAfter >= 0 && ElapsedMs() >= s.StopAfter) || EndSignal()) {
                stoppedInSetUp = true;
                ff.Stop(false);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    try {
        bool ok = true;
        for (auto& [options, file] : s.Inputs) {
            for (const TOptionLine& o : options)
                ff.ParseOption(o.Key, o.Value);
            // The first input that fails ends the loop with ok false. The output is then not
            // opened, and LastErrMsg still tells about this input.
            if (!(ok = ff.OpenInputFile(file)))
                break;
        }
        if (ok) {
            for (const TOptionLine& o : s.OutputOptions)
                ff.ParseOption(o.Key, o.Value);
            // A negative result means that the output could not be opened.
            ok = ff.OpenOutputFile(s.Output, s.Join) >= 0;
        }
        if (ok)
            for (const TOptionLine& o : s.AfterOptions)
                ff.ParseOption(o.Key, o.Value);
        else
            result.Error = ff.LastErrMsg();
    } catch (const std::exception& e) {
        // The exception must not leave the function here: destroying a std::thread that is still
        // joinable ends the program.
        result.Error = e.what();
    }
    // Has to come before the join, as the timer thread otherwise loops until a stop is due.
    setUpDone = true;
    if (stopTimer.joinable())
        stopTimer.join();
    // Read after the join, when the timer can no longer change it. A stop that came just as the
    // opening succeeded still counts.
    result.Stopped = stoppedInSetUp;
    return result;
}

// The running conversion under the timed and typed commands: pause, resume, stop and the preview.
class TRunControl {
public:
    // Keeps references only, so the converter, the settings and the events must live until Run
    // returns.
    TRunControl(TCustomFFmpeg& ff, const TSettings& s, TConvertEvents& events, TPostHooks PreviewOn)
        : FF(ff), S(s), Events(events), FPreviewOn(PreviewOn)
    {
    }

    // Until the conversion has ended: the timed commands when they are due, and the commands on standard
    // input as they come.
    void Run()
    {
        while (!Events.Ended) {
            // The wait is kept short so that timed and typed commands get their turn even when the
            // conversion sends nothing.
            Dispatcher().WaitFor([&] { return Events.Ended.load() || EndSignal(); }, 10);
            // FStopped is shared by the end signal, the timer and the typed "stop", so whichever
            // comes first makes the only Stop(false) call of this class. The loop then goes on
            // until Terminate has reported the end.
            if (EndSignal() && !FStopped) {
                FStopped = true;
                FF.Stop(false);
            }
            RunTimedCommands(ElapsedMs());
            std::string line;
            // Takes every line that is ready before it waits again.
            while (ReadCommand(line, FStdinEof))
                RunCommand(line);
        }
    }

private:
    // Each timed command fires once, on the first pass at or after its time. Pause is tested
    // before resume, so equal times give a pause and then a resume in one pass. A resume due
    // before the pause finds nothing paused and is used up.
    void RunTimedCommands(int64_t now)
    {
        if (S.PauseAfter >= 0 && !FPauseDone && now >= S.PauseAfter) {
            FPauseDone = true;
            Pause();
        }
        if (S.ResumeAfter >= 0 && !FResumeDone && now >= S.ResumeAfter) {
            FResumeDone = true;
            Resume();
        }
        if (S.StopAfter >= 0 && !FStopped && now >= S.StopAfter) {
            FStopped = true;
            FF.Stop(false);
        }
    }
    // Every line is echoed, including unknown ones and a repeated "stop" that changes nothing.
    void RunCommand(const std::string& line)
    {
        if (line == "pause")
            Pause();
        else if (line == "resume")
            Resume();
        else if (line == "stop" && !FStopped) {
            FStopped = true;
            FF.Stop(false);
        } else if (line == "preview on") {
            // The display is made only when the window is among the hooks, and before the hooks
            // are set that need it.
            if (FPreviewOn & PostHookBit(phPreview))
                NeedPreviewDisplay();
            FF.SetPostHooks(FPreviewOn);
        } else if (line == "preview off")
            FF.SetPostHooks(0);
        PrintLine(Format("cmd %s t_ms=%d", line, ElapsedMs()));
    }
    // Does nothing when already paused or when the conversion has ended, so a repeated "pause"
    // prints no second "paused" line.
    void Pause()
    {
        if (FPaused || Events.Ended)
            return;
        FF.Pause();
        FPaused = true;
        PrintLine(Format("paused t_ms=%d", ElapsedMs()));
        if (!S.ProbeFile.empty()) {
            // Opens a second file through the engine while the conversion is held, and reports
            // whether that worked.
            auto* probe = new TAVProbe(nullptr);
            bool ok = probe->LoadFile(S.ProbeFile);
            probe->Free();
            PrintLine(Format("probe %s t_ms=%d", ok ? "ok" : "failed", ElapsedMs()));
        }
    }
    void Resume()
    {
        if (!FPaused)
            return;
        // The line comes first: no progress line of the resumed worker goes before it.
        PrintLine(Format("resumed t_ms=%d", ElapsedMs()));
        FPaused = false;
        FF.Resume();
    }

    TCustomFFmpeg& FF;
    const TSettings& S;
    TConvertEvents& Events;
    const TPostHooks FPreviewOn;
    bool FStdinEof = false, FPaused = false, FStopped = false;
    // These mark the timed commands as used up. They are separate from FPaused, so a typed "pause"
    // does not cancel a timed one that is still to come.
    bool FPauseDone = false, FResumeDone = false;
};

} // namespace

// Runs the command in a fixed order: arguments, end signals, logger, libraries, converter, set-up,
// start, command loop, tear-down. A usage error returns before any engine object is made.
int ConvertCommand(int argc, char** argv)
{
    TSettings s;
    try {
        s = ParseArguments(argc, argv);
    } catch (const TUsageError&) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }

    Dispatcher().SetMainThread();
    CatchEndSignals();
    TConvertEvents events;
    // Errors always reach standard error; --verbose adds every other line.
    events.Verbose = s.Verbose;
    // Installed before the libraries load, so that messages from the loading are written too.
    GetFFLogger()->OnLog = TLogEvent(&events, &TConvertEvents::WriteLog);
    FFLoader.SetLibraryPath(AppFolder() + "LibAV");
    if (!FFLoader.Load(ConverterLibraries)) {
        std::fprintf(stderr, "%s\n", FFLoader.LastErrMsg().c_str());
        return ExitError;
    }
    if (!s.LogLevel.empty()) {
        try {
            GetFFLogger()->OptLogLevel(s.LogLevel);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            // An unknown level gives the usage exit code, but with the logger's own message and
            // not the usage text.
            return ExitUsage;
        }
    }

    TPostHooks previewOn = 0;
    std::unique_ptr<TCustomFFmpeg> ff = MakeConverter(s, events, previewOn);
    const TSetUp setUp = SetUpConversion(*ff, s);
    // A conversion stopped before it ran reports so and writes nothing.
    if (setUp.Stopped) {
        ff->StopOrFinish(true);
        FlushLog();
        ff.reset();
        // Flushed a second time because freeing the converter may queue further lines.
        FlushLog();
        DonePreviewDisplay();
        return ExitStopped;
    }
    if (!setUp.Error.empty()) {
        FlushLog();
        std::fprintf(stderr, "%s\n", setUp.Error.c_str());
        return ExitError;
    }

    // Set before the start, as the progress handler reads it from its first event on.
    events.OnMainThread = !s.UseThread;
    TThread* worker = ff->StartConvert(s.UseThread, s.Priority);
    // The thread comes back not yet started; without one there is nothing to start.
    if (worker)
        worker->Start();
    TRunControl(*ff, s, events, previewOn).Run();
    ff->Stop(true);
    FlushLog();
    // Taken before the converter is freed, so nothing its destruction triggers can change the exit
    // code.
    const bool finished = events.Finished, failed = events.Failed;
    ff.reset();
    FlushLog();
    DonePreviewDisplay();
    // An exception outranks the finished flag; a conversion that neither failed nor finished was
    // stopped.
    if (failed)
        return ExitError;
    return finished ? ExitFinished : ExitStopped;
}
