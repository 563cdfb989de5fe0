// ffconv libs and ffconv probe: the engine's library loader and media probe, without a window.
#include "EngineCommands.h"

#include "AVProbe.h"
#include "FFmpegLoader.h"
#include "Graphics.h"
#include "FFmpegLogger.h"
#include "SysUtils.h"
#include "Threads.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: ffconv libs [--libdir DIR] --set converter|probe|player [--set ...]\n"
    "       ffconv probe [--libdir DIR] [--format NAME] [--records] [--loglevel NAME] FILE...\n"
    "       ffconv frames [--libdir DIR] [--loglevel NAME] FILE [--stream I] OP...\n"
    "         OP: --seek US [--byte] [--backward] [--any] | --decode N | --next-key | --prev | --prev-key |\n"
    "             --bmp PATH\n";

constexpr int ExitUsage = 3;

// Local to this file; RunCommand turns it into the usage text and exit code 3.
class TUsageError {};

// Writes every logger line to standard error.
class TLogWriter : public TObject {
public:
    // Filters nothing itself: what arrives here depends on the level set in the logger.
    void WriteLine(TObject*, uint32_t AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg)
    {
        std::fprintf(stderr, "#%u.%d: %s\n", AThreadID, static_cast<int>(ALogLevel), ALogMsg.c_str());
    }
};

// Global because the logger keeps a pointer to it after the installing function has returned.
TLogWriter LogWriter;

void InstallLogWriter()
{
    GetFFLogger()->OnLog = TLogEvent(&LogWriter, &TLogWriter::WriteLine);
}

// Runs the log lines other threads posted.
void FlushPostedLines()
{
    while (TThread::CheckSynchronize()) {
    }
}

// The log writer at the given level (without one the driver reports only its own errors); false, with the
// reason printed, for an unknown level.
bool InstallLogWriterAt(const std::string& LogLevel)
{
    InstallLogWriter();
    try {
        // The writer is already installed at this point, so an empty level has to become "quiet"
        // to keep the engine's lines out.
        GetFFLogger()->OptLogLevel(LogLevel.empty() ? "quiet" : LogLevel);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ffconv: %s\n", e.what());
        return false;
    }
}

// Frees the probe and runs the lines still posted; gives ExitCode.
int CloseProbe(TAVProbe* Probe, int ExitCode)
{
    // Freed before the flush, so lines posted while the probe closes are still printed.
    Probe->Free();
    FlushPostedLines();
    return ExitCode;
}

// Arguments after the command: options with a value, flags, and the rest in order.
struct TArguments {
    std::vector<std::string> Items;
    // Index of the next argument to hand out; it only moves forward.
    size_t Next = 0;
    bool AtEnd() const { return Next >= Items.size(); }
    // Does not check for the end, so callers test AtEnd first. The reference stays valid because
    // Items is not changed once RunCommand has filled it.
    const std::string& Take() { return Items[Next++]; }
    // Takes the next argument as the option's value, whatever it looks like, and raises the usage
    // error when there is none.
    std::string Value(const std::string& AOption)
    {
        if (AtEnd())
            throw TUsageError();
        (void)AOption;
        return Take();
    }
};

std::string DefaultLibraryFolder()
{
    // Nothing is put between the two parts, so AppFolder has to end with a path separator.
    return AppFolder() + "LibAV";
}

// Leaves ALibraries untouched when the name is unknown, so the result must be checked before it is
// used.
bool SetByName(const std::string& AName, TLibraries& ALibraries)
{
    if (AName == "converter")
        ALibraries = ConverterLibraries;
    else if (AName == "probe")
        ALibraries = ProbeLibraries;
    else if (AName == "player")
        ALibraries = PlayerLibraries;
    else
        return false;
    return true;
}

// Loads the sets in the order given, lists the libraries that are loaded, then reports each set
// again. A set that fails does not keep the later ones from being tried. All arguments are read
// before the first load, so a usage error loads nothing.
int RunLibs(TArguments& AArgs)
{
    std::string folder = DefaultLibraryFolder();
    std::vector<std::pair<std::string, TLibraries>> sets;
    while (!AArgs.AtEnd()) {
        const std::string arg = AArgs.Take();
        if (arg == "--libdir") {
            folder = AArgs.Value(arg);
        } else if (arg == "--set") {
            const std::string name = AArgs.Value(arg);
            TLibraries libraries;
            if (!SetByName(name, libraries))
                throw TUsageError();
            // The name is kept beside the set only for printing; a set given twice is loaded and
            // reported twice.
            sets.emplace_back(name, libraries);
        } else {
            throw TUsageError();
        }
    }
    if (sets.empty())
        throw TUsageError();

    InstallLogWriter();
    FFLoader.SetLibraryPath(folder);
    for (const auto& [name, libraries] : sets) {
        const bool loaded = FFLoader.Load(libraries);
        std::printf("set %s loaded=%d\n", name.c_str(), loaded ? 1 : 0);
        if (!loaded)
            std::fprintf(stderr, "%s\n", FFLoader.LastErrMsg().c_str());
    }
    for (int i = 0; i < LibraryCount; ++i) {
        const auto lib = static_cast<TLibrary>(i);
        // The listing leaves out myUtil as well as the libraries that are not loaded.
        if (lib == myUtil || !FFLoader.Loaded(lib))
            continue;
        std::printf("%s %s %s %s\n", FFLoader.LibName(lib).c_str(), FFLoader.LibFileName(lib).c_str(),
                    FFLoader.LoadedVersion(lib).c_str(), FFLoader.LoadedPath(lib).c_str());
    }
    // The exit code rests on this second check, made after every load has been tried, and not on
    // what each Load returned. One missing set is enough for exit code 1.
    bool all = true;
    for (const auto& [name, libraries] : sets) {
        const bool loaded = FFLoader.Loaded(libraries);
        all = all && loaded;
        std::printf("set %s loaded=%d\n", name.c_str(), loaded ? 1 : 0);
    }
    FlushPostedLines();
    return all ? 0 : 1;
}

void PrintLines(const std::string& AText)
{
    // The report's lines end with CR LF; the driver prints them with LF.
    std::string text = AText;
    size_t pos = 0;
    // Only the CR is erased, which leaves pos on the LF, and the search goes on from there:
    // "a\r\nb" becomes "a\nb". A CR without an LF after it stays.
    while ((pos = text.find("\r\n", pos)) != std::string::npos)
        text.erase(pos, 1);
    std::fputs(text.c_str(), stdout);
}

// Prints the probe's fields as Key=value lines in a fixed order. The audio and video parts are
// left out when the file has no such stream, so a reader must not count on their lines. Texts are
// printed as they are, without escaping.
void PrintRecords(TAVProbe& AProbe)
{
    const TFileStreamInfo file = AProbe.FileStreamInfo();
    // int64_t is a different type on different platforms; the casts make the arguments fit %lld on
    // each of them.
    std::printf("StartTime=%lld\nDuration=%lld\nBitRate=%d\nTimeStamp=%lld\nYear=%d\nTrack=%d\n",
                static_cast<long long>(file.StartTime), static_cast<long long>(file.Duration), file.BitRate,
                static_cast<long long>(file.TimeStamp), file.Year, file.Track);
    std::printf("Title=%s\nAuthor=%s\nCopyright=%s\nComment=%s\nAlbum=%s\nGenre=%s\n", file.Title.c_str(),
                file.Author.c_str(), file.Copyright.c_str(), file.Comment.c_str(), file.Album.c_str(),
                file.Genre.c_str());
    if (AProbe.FirstAudioStreamIndex() >= 0) {
        const TAudioStreamInfo audio = AProbe.FirstAudioStreamInfo();
        std::printf("Audio.Language=%s\nAudio.CodecName=%s\nAudio.StartTime=%lld\nAudio.StartTimeScaled=%lld\n"
                    "Audio.Duration=%lld\nAudio.DurationScaled=%lld\nAudio.BitRate=%d\nAudio.Channels=%d\n"
                    "Audio.SampleRate=%d\nAudio.SampleFormat=%d\n",
                    audio.Language.c_str(), audio.CodecName.c_str(), static_cast<long long>(audio.StartTime),
                    static_cast<long long>(audio.StartTimeScaled), static_cast<long long>(audio.Duration),
                    static_cast<long long>(audio.DurationScaled), audio.BitRate, audio.Channels, audio.SampleRate,
                    static_cast<int>(audio.SampleFormat));
    }
    if (AProbe.FirstVideoStreamIndex() >= 0) {
        const TVideoStreamInfo video = AProbe.FirstVideoStreamInfo();
        // Enumerations such as the pixel format are printed as numbers, and the frame rate stays a
        // fraction, such as 30000/1001, so no precision is lost.
        std::printf("Video.Language=%s\nVideo.CodecName=%s\nVideo.StartTime=%lld\nVideo.StartTimeScaled=%lld\n"
                    "Video.Duration=%lld\nVideo.DurationScaled=%lld\nVideo.BitRate=%d\nVideo.Width=%d\n"
                    "Video.Height=%d\nVideo.AspectRatio=%s\nVideo.PixFmt=%d\nVideo.FrameRate=%d/%d\n",
                    video.Language.c_str(), video.CodecName.c_str(), static_cast<long long>(video.StartTime),
                    static_cast<long long>(video.StartTimeScaled), static_cast<long long>(video.Duration),
                    static_cast<long long>(video.DurationScaled), video.BitRate, video.Width, video.Height,
                    FloatToStr(video.AspectRatio).c_str(), static_cast<int>(video.PixFmt), video.FrameRate.num,
                    video.FrameRate.den);
    }
}

// Prints the report of each file in turn, with the records after it when asked for. A file that
// cannot be opened makes the exit code 1, but the remaining files are still probed.
int RunProbe(TArguments& AArgs)
{
    std::string folder = DefaultLibraryFolder();
    std::string format;
    std::string logLevel;
    bool records = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    while (!AArgs.AtEnd()) {
        const std::string arg = AArgs.Take();
        // A lone "-" and an empty argument count as files. After "--" everything does, so "--
        // -x.mkv" probes a file named -x.mkv.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--libdir") {
            folder = AArgs.Value(arg);
        } else if (arg == "--format") {
            format = AArgs.Value(arg);
        } else if (arg == "--loglevel") {
            logLevel = AArgs.Value(arg);
        } else if (arg == "--records") {
            records = true;
        } else {
            throw TUsageError();
        }
    }
    if (files.empty())
        throw TUsageError();

    if (!InstallLogWriterAt(logLevel))
        return ExitUsage;
    TAVProbe* probe = new TAVProbe(nullptr);
    int exitCode = 0;
    if (!probe->LoadAVLib(folder)) {
        std::fprintf(stderr, "%s\n", probe->LastErrMsg().c_str());
        exitCode = 1;
    } else {
        for (const std::string& file : files) {
            if (!probe->LoadFile(file, format)) {
                // Runs the posted log lines first, so they come before the error message they led
                // to.
                FlushPostedLines();
                std::fprintf(stderr, "%s\n", probe->LastErrMsg().c_str());
                exitCode = 1;
                continue;
            }
            PrintLines(probe->FileInfoText());
            if (records)
                PrintRecords(*probe);
            // Closes the file before the loop loads the next one into the same probe.
            probe->CloseFile();
        }
    }
    return CloseProbe(probe, exitCode);
}

// One operation of "ffconv frames": its name as printed, what it does, and how often.
struct TFrameOp {
    std::string Name;
    // The target for a seek and the number of pictures for a decode; the other operations carry a
    // 1 that is not read.
    int64_t Value = 0;
    TSeekFlags Flags;
    // Used by "bmp" only.
    std::string Path;
};

// A message between double quotes, with quotes and backslashes escaped.
std::string Quoted(const std::string& AText)
{
    std::string quoted = "\"";
    for (char c : AText) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// "OP ok=1 pts=N key=K type=T pos=N w=W h=H eof=E" for the picture held, "OP ok=1 eof=E" without one,
// "OP ok=0 msg=\"...\" eof=E" for a failure.
void PrintFrameResult(TAVProbe& AProbe, const std::string& AOp, bool AOk, const std::string& AError)
{
    // AError is used only in this branch, so callers may pass whatever message the probe holds
    // after a success.
    if (!AOk) {
        std::printf("%s ok=0 msg=%s eof=%d\n", AOp.c_str(), Quoted(AError).c_str(), AProbe.Eof() ? 1 : 0);
        return;
    }
    const TFrameInfo& f = AProbe.FrameInfo();
    // An operation can succeed without leaving a picture; the picture's fields are then left out
    // of the line.
    if (!f.Ready) {
        std::printf("%s ok=1 eof=%d\n", AOp.c_str(), AProbe.Eof() ? 1 : 0);
        return;
    }
    // AV_NOPTS_VALUE marks a picture without a time stamp; printed as a number it would look like
    // a huge negative time.
    const std::string pts = f.PTS == AV_NOPTS_VALUE ? "N/A" : std::to_string(f.PTS);
    std::printf("%s ok=1 pts=%s key=%d type=%c pos=%lld w=%d h=%d eof=%d\n", AOp.c_str(), pts.c_str(),
                f.IsKeyFrame ? 1 : 0, ff::av_get_picture_type_char(AVPictureType(f.PictureType)),
                static_cast<long long>(f.Position), f.Width, f.Height, AProbe.Eof() ? 1 : 0);
}

// The picture held as a 24-bit BMP file (the black picture of a failed conversion too).
bool SaveFrameBitmap(TAVProbe& AProbe, const std::string& APath)
{
    TBitmap* bitmap = new TBitmap();
    bool ok = AProbe.CopyToBitmap(bitmap);
    // Tests the bitmap and not ok, so a file can be written even though the function returns
    // false.
    if (!bitmap->Empty()) {
        try {
            bitmap->SaveToFile(APath);
        } catch (...) {
            // The bitmap is freed by hand on this path too, before the exception goes on to
            // RunFrames, which reports it as the operation's error.
            bitmap->Free();
            throw;
        }
    }
    bitmap->Free();
    return ok;
}

// Reads all arguments into a list of operations first, then opens the file and runs them in order
// on one probe, so each starts from where the one before left off. Every operation run prints a
// result line.
int RunFrames(TArguments& AArgs)
{
    std::string folder = DefaultLibraryFolder();
    std::string logLevel;
    std::string file;
    // Goes to the decode calls as it is; -1 stands for no stream named on the command line.
    int stream = -1;
    std::vector<TFrameOp> ops;
    while (!AArgs.AtEnd()) {
        const std::string arg = AArgs.Take();
        if (arg == "--libdir") {
            folder = AArgs.Value(arg);
        } else if (arg == "--loglevel") {
            logLevel = AArgs.Value(arg);
        } else if (arg == "--stream") {
            stream = StrToInt(AArgs.Value(arg));
        } else if (arg == "--seek" || arg == "--decode") {
            // Dropping the two dashes gives the name that is printed and that the run loop below
            // compares: "--seek" becomes "seek".
            ops.push_back({arg.substr(2), StrToInt64(AArgs.Value(arg)), {}, {}});
        } else if (arg == "--bmp") {
            ops.push_back({"bmp", 1, {}, AArgs.Value(arg)});
        } else if (arg == "--next-key" || arg == "--prev" || arg == "--prev-key") {
            ops.push_back({arg.substr(2), 1, {}, {}});
        } else if ((arg == "--byte" || arg == "--backward" || arg == "--any") && !ops.empty() &&
                   ops.back().Name == "seek") {
            // A flag belongs to the seek just before it, and several add up: "--seek 5 --byte
            // --any" sets both bits. After any other operation a flag is a usage error.
            const TSeekFlag flag = arg == "--byte" ? sfByte : arg == "--backward" ? sfBackward : sfAny;
            ops.back().Flags = TSeekFlags::FromBits(ops.back().Flags.Bits() | (1u << flag));
        } else if (file.empty() && !arg.empty() && (arg[0] != '-' || arg == "-")) {
            // One file only: a second plain argument falls through to the usage error.
            file = arg;
        } else {
            throw TUsageError();
        }
    }
    if (file.empty() || ops.empty())
        throw TUsageError();

    if (!InstallLogWriterAt(logLevel))
        return ExitUsage;
    TAVProbe* probe = new TAVProbe(nullptr);
    int exitCode = 0;
    // The file is tried only once the libraries are loaded, so the message printed belongs to
    // whichever step failed.
    if (!probe->LoadAVLib(folder) || !probe->LoadFile(file)) {
        FlushPostedLines();
        std::fprintf(stderr, "%s\n", probe->LastErrMsg().c_str());
        exitCode = 1;
    } else {
        for (const TFrameOp& op : ops) {
            // "--decode N" decodes N pictures and stops at its first failure.
            const int64_t times = op.Name == "decode" ? op.Value : 1;
            // A count of 0 decodes nothing and prints no line.
            for (int64_t i = 0; i < times; ++i) {
                bool ok = false;
                std::string error;
                // Caught for each operation, so an exception becomes an ok=0 line and the next
                // operation still runs.
                try {
                    if (op.Name == "seek")
                        ok = probe->Seek(op.Value, op.Flags);
                    else if (op.Name == "decode")
                        ok = probe->Decode(stream);
                    else if (op.Name == "next-key")
                        ok = probe->DecodeNextKeyFrame(stream);
                    else if (op.Name == "prev")
                        ok = probe->DecodePreviousFrame(stream);
                    else if (op.Name == "bmp")
                        ok = SaveFrameBitmap(*probe, op.Path);
                    else
                        ok = probe->DecodePreviousKeyFrame(stream);
                    error = probe->LastErrMsg();
                } catch (const std::exception& e) {
                    error = e.what();
                }
                PrintFrameResult(*probe, op.Name, ok, error);
                if (!ok)
                    break;
            }
        }
    }
    return CloseProbe(probe, exitCode);
}


// Runs one command with its arguments; a usage error prints the usage and gives exit code 3.
int RunCommand(int (*ACommand)(TArguments&), int argc, char** argv)
{
    TArguments args;
    // argv must begin after the command word, since the commands treat the first item as an
    // argument.
    args.Items.assign(argv, argv + argc);
    try {
        return ACommand(args);
    } catch (const TUsageError&) {
        // Goes on to the return below the handlers, while other exceptions give 1.
        std::fputs(Usage, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ffconv: %s\n", e.what());
        return 1;
    }
    return ExitUsage;
}

}  // namespace

int LibsCommand(int argc, char** argv)
{
    return RunCommand(RunLibs, argc, argv);
}

int ProbeCommand(int argc, char** argv)
{
    return RunCommand(RunProbe, argc, argv);
}

// Like the two commands above, it adds only its own function; argument handling and error codes
// are shared in RunCommand.
int FramesCommand(int argc, char** argv)
{
    return RunCommand(RunFrames, argc, argv);
}
