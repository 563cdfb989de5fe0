// playdemo: plays a media file with the player component, runs a list of operations on it and prints what
// the component reports: the opened file, states, positions, captures, stream switches and counters.
// Headless by default (SDL's own window, normally on the dummy drivers); with --x11 the picture goes into a
// plain one-colour control of a form on the X display.
#include "FFPlay.h"
#include "FFmpegLogger.h"
#include "PlayDemoHost.h"

#include "Forms.h"
#include "Graphics.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "MyUtils.h"
#include "PngImage.h"
#include "SysUtils.h"
#include "Threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Goes to standard output for --help, and to standard error with exit code 2 when the command line
// is wrong.
const char* const Usage =
    "usage: playdemo [--x11 [--host WxH]] [--paused] [--vdriver N] [--adriver N] [--set PROP=VALUE]...\n"
    "                [--positions] FILE OP...\n"
    "  --x11          host the picture in a plain control of a form on the X display (else headless)\n"
    "  --host WxH     the host control's size (default 320x240)\n"
    "  --paused       open paused: the first pictures show, then the playback holds\n"
    "  --vdriver N    video driver 0 default, 1 DirectDraw (x11), 2 GDI (x11)\n"
    "  --adriver N    audio driver 0 default, 1 DirectSound (pulse), 2 waveOut (alsa)\n"
    "  --set P=V      a component property before the open (VideoFilters, PlayTime, RepeatType, ...)\n"
    "  --positions    print every reported position\n"
    "operations, in order:\n"
    "  --play MS  --wait-state play|pause|resume|step|stop|end  --wait-end  --pause  --resume\n"
    "  --step N (waits for each picture)  --seek US [--byte|--any|--backward|--nowait]  --seek-rel S\n"
    "  --stream video|audio|subtitle I  --cycle video|audio|subtitle  --aspect R  --show-audio none|wave|rdft\n"
    "  --volume N  --mute on|off  --resize WxH  --capture PNG  --host-png PNG  --stats  --stop\n"
    "  --stop-after MS (a stop MS after the start, also while the file opens)\n"
    "prints: open duration_us=D frame=WxH screen=WxH, state S, position US, capture pts_us=P WxH,\n"
    "        stream KIND=I, stats ..., stop_ms=N, error TEXT; the log goes to standard error.\n"
    "exit codes: 0 done, 1 error, 2 usage\n";

// Indexed by TPlayState, so the order has to match that enumeration. The list given to
// --wait-state in Run repeats it and must change with it.
const char* const StateNames[] = {"play", "pause", "resume", "step", "stop", "end"};

// Thrown, without any data, wherever an argument makes no sense. main catches it in two places,
// because property values and most operation arguments are only converted once the player exists.
class TUsage {};

void Print(const std::string& ALine)
{
    std::fputs((ALine + "\n").c_str(), stdout);
    // Flushed line by line, so a program reading through a pipe sees each report when it happens
    // and not when a buffer fills.
    std::fflush(stdout);
}

int64_t NowMs()
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is set. Its values only make sense as
    // differences.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool ParseSize(const std::string& AText, int& AWidth, int& AHeight)
{
    // Both numbers must be present and positive: "320" yields one number and "320x0" a zero
    // height, and both are refused. The outputs may have been written even when the result is
    // false.
    return std::sscanf(AText.c_str(), "%dx%d", &AWidth, &AHeight) == 2 && AWidth > 0 && AHeight > 0;
}

int ParseInt(const std::string& AText)
{
    // Whatever StrToInt throws for bad text becomes a usage error, so callers deal with one kind
    // of failure.
    try {
        return StrToInt(AText);
    } catch (...) {
        throw TUsage();
    }
}

int64_t ParseInt64(const std::string& AText)
{
    char* end = nullptr;
    const long long value = std::strtoll(AText.c_str(), &end, 10);
    // The whole text must be a number: for "12a" the end pointer stops at the a. Empty text has to
    // be tested on its own, because there the end pointer already stands on the terminating zero.
    if (AText.empty() || *end)
        throw TUsage();
    return value;
}

double ParseFloat(const std::string& AText)
{
    char* end = nullptr;
    const double value = std::strtod(AText.c_str(), &end);
    // The same whole-text test as in ParseInt64; strtod also takes forms such as 1e-1.
    if (AText.empty() || *end)
        throw TUsage();
    return value;
}

bool ParseBool(const std::string& AText)
{
    if (AText == "on" || AText == "true" || AText == "1")
        return true;
    if (AText == "off" || AText == "false" || AText == "0")
        return false;
    // The spellings are matched exactly, so "ON" or "yes" ends here.
    throw TUsage();
}

// A name of a list, or its ordinal.
int ParseChoice(const std::string& AText, std::initializer_list<const char*> ANames)
{
    // Names are tried first, then the number. With none, wave and rdft, both "rdft" and "2" give
    // 2, while "3" is refused. Callers cast the result to an enumeration, so they must list the
    // names in its order.
    int i = 0;
    for (const char* name : ANames) {
        if (AText == name)
            return i;
        ++i;
    }
    const int value = ParseInt(AText);
    if (value < 0 || value >= static_cast<int>(ANames.size()))
        throw TUsage();
    return value;
}

// The component's properties --set can give, by name.
void SetProperty(TFFPlayer* APlayer, const std::string& AName, const std::string& AValue)
{
    using TSetter = std::function<void(TFFPlayer*, const std::string&)>;
    // Built once, on the first call. Each entry converts the text by itself, so a bad value is
    // noticed only when the property is applied, and then ends as a usage error like an unknown
    // name. Names are case-sensitive.
    static const std::map<std::string, TSetter> Setters = {
        {"AudioVolume", [](TFFPlayer* p, const std::string& v) { p->SetAudioVolume(ParseInt(v)); }},
        {"Mute", [](TFFPlayer* p, const std::string& v) { p->SetMute(ParseBool(v)); }},
        {"AspectRatio", [](TFFPlayer* p, const std::string& v) { p->SetAspectRatio(static_cast<float>(ParseFloat(v))); }},
        {"ShowAudio", [](TFFPlayer* p, const std::string& v) { p->SetShowAudio(static_cast<TShowAudio>(ParseChoice(v, {"none", "wave", "rdft"}))); }},
        {"VideoFilters", [](TFFPlayer* p, const std::string& v) { p->SetVideoFilters(v); }},
        {"Format", [](TFFPlayer* p, const std::string& v) { p->SetFormat(v); }},
        {"PlayTime", [](TFFPlayer* p, const std::string& v) { p->SetPlayTime(ParseInt64(v)); }},
        {"RepeatType", [](TFFPlayer* p, const std::string& v) { p->SetRepeatType(static_cast<TRepeatType>(ParseChoice(v, {"none", "stop", "loop"}))); }},
        {"start_time", [](TFFPlayer* p, const std::string& v) { p->Setstart_time(ParseInt64(v)); }},
        {"VerticalFlip", [](TFFPlayer* p, const std::string& v) { p->SetVerticalFlip(ParseBool(v)); }},
        {"DisableAudio", [](TFFPlayer* p, const std::string& v) { p->SetDisableAudio(ParseBool(v)); }},
        {"DisableVideo", [](TFFPlayer* p, const std::string& v) { p->SetDisableVideo(ParseBool(v)); }},
        {"DisableDisplay", [](TFFPlayer* p, const std::string& v) { p->SetDisableDisplay(ParseBool(v)); }},
        {"TriggerEventInMainThread", [](TFFPlayer* p, const std::string& v) { p->SetTriggerEventInMainThread(ParseBool(v)); }},
        {"FrameWidth", [](TFFPlayer* p, const std::string& v) { p->SetFrameWidth(ParseInt(v)); }},
        {"FrameHeight", [](TFFPlayer* p, const std::string& v) { p->SetFrameHeight(ParseInt(v)); }},
        {"ScreenWidth", [](TFFPlayer* p, const std::string& v) { p->SetScreenWidth(ParseInt(v)); }},
        {"ScreenHeight", [](TFFPlayer* p, const std::string& v) { p->SetScreenHeight(ParseInt(v)); }},
        {"wanted_video_stream", [](TFFPlayer* p, const std::string& v) { p->Setwanted_video_stream(ParseInt(v)); }},
        {"wanted_audio_stream", [](TFFPlayer* p, const std::string& v) { p->Setwanted_audio_stream(ParseInt(v)); }},
        {"wanted_subtitle_stream", [](TFFPlayer* p, const std::string& v) { p->Setwanted_subtitle_stream(ParseInt(v)); }},
        {"seek_by_bytes", [](TFFPlayer* p, const std::string& v) { p->Setseek_by_bytes(ParseInt(v)); }},
        {"workaround_bugs", [](TFFPlayer* p, const std::string& v) { p->Setworkaround_bugs(ParseInt(v)); }},
        {"decoder_reorder_pts", [](TFFPlayer* p, const std::string& v) { p->Setdecoder_reorder_pts(ParseInt(v)); }},
        {"framedrop", [](TFFPlayer* p, const std::string& v) { p->Setframedrop(ParseInt(v)); }},
        {"rdftspeed", [](TFFPlayer* p, const std::string& v) { p->Setrdftspeed(ParseInt(v)); }},
        {"lowres", [](TFFPlayer* p, const std::string& v) { p->Setlowres(ParseInt(v)); }},
        {"idct_algo", [](TFFPlayer* p, const std::string& v) { p->Setidct_algo(ParseInt(v)); }},
        {"error_recognition", [](TFFPlayer* p, const std::string& v) { p->Seterror_recognition(ParseInt(v)); }},
        {"error_concealment", [](TFFPlayer* p, const std::string& v) { p->Seterror_concealment(ParseInt(v)); }},
        {"fast", [](TFFPlayer* p, const std::string& v) { p->Setfast(ParseBool(v)); }},
        {"genpts", [](TFFPlayer* p, const std::string& v) { p->Setgenpts(ParseBool(v)); }},
        {"sws_flags", [](TFFPlayer* p, const std::string& v) { p->Setsws_flags(ParseInt(v)); }},
        {"is_full_screen", [](TFFPlayer* p, const std::string& v) { p->Setis_full_screen(ParseBool(v)); }},
        {"av_sync_type", [](TFFPlayer* p, const std::string& v) { p->Setav_sync_type(static_cast<Tav_sync_type>(ParseChoice(v, {"audio", "video", "external"}))); }},
    };
    const auto it = Setters.find(AName);
    if (it == Setters.end())
        throw TUsage();
    it->second(APlayer, AValue);
}

// Args holds as many entries as OpArity says; only --seek may have more, its modifiers following
// the position.
struct TOp {
    std::string Name;
    std::vector<std::string> Args;
};

// The operations and how many arguments each takes.
const std::map<std::string, int> OpArity = {
    {"--play", 1}, {"--wait-state", 1}, {"--wait-end", 0}, {"--pause", 0}, {"--resume", 0}, {"--step", 1},
    {"--seek", 1}, {"--seek-rel", 1}, {"--stream", 2}, {"--cycle", 1}, {"--aspect", 1}, {"--show-audio", 1},
    {"--volume", 1}, {"--mute", 1}, {"--resize", 1}, {"--capture", 1}, {"--host-png", 1}, {"--stats", 0},
    {"--stop", 0}, {"--stop-after", 1},
};
// These are not operations: ParseArgs accepts them only after a --seek and adds them to its
// arguments.
const char* const SeekModifiers[] = {"--byte", "--any", "--backward", "--nowait"};

// Waits this long at most for anything the playback should bring.
constexpr int64_t WaitLimitMs = 120000;

// The program's side of the component: its handlers print, and the operations wait on what they saw.
class TDemo : public TObject {
    DECLARE_CLASS(TDemo, TObject)
public:
    TFFPlayer* Player = nullptr;
    TPlayDemoHost* Host = nullptr;
    bool Positions = false;
    // How often each state was reported, indexed by TPlayState. State() only ever raises these
    // counts.
    int StateCount[6] = {};
    // How much of StateCount earlier waits have used up; WaitState needs a count above this.
    int StateSeen[6] = {};
    // Set by Error. It ends the list of operations and turns the exit code into 1.
    bool Failed = false;

    void FileOpen(TObject*, int64_t ADuration, int AFrameWidth, int AFrameHeight, int& AScreenWidth, int& AScreenHeight)
    {
        // The host's size is the output size, as the application does.
        if (Host && Host->Control())
            Host->ControlSize(AScreenWidth, AScreenHeight);
        Print(Format("open duration_us=%d frame=%dx%d screen=%dx%d", ADuration, AFrameWidth, AFrameHeight, AScreenWidth,
                     AScreenHeight));
    }
    void Position(TObject*, int64_t APTS)
    {
        // SetUpPlayer attaches this handler only when positions are wanted, so the test here is a
        // second guard.
        if (Positions)
            Print(Format("position %d", APTS));
    }
    void State(TObject*, TPlayState AState)
    {
        Print(std::string("state ") + StateNames[AState]);
        ++StateCount[AState];
    }
    void Log(TObject*, uint32_t AThreadID, TLogLevel ALevel, const std::string& AMsg)
    {
        // The format below adds its own line end, so those of the message are removed first. The
        // logger may call this from other threads; it works on its arguments alone and touches
        // none of the demo's fields.
        std::string text = AMsg;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::fprintf(stderr, "#%u.%d: %s\n", AThreadID, static_cast<int>(ALevel), text.c_str());
    }

    // Pumps the main thread until APred holds; false after the limit. Deliveries wake the wait at once;
    // what changes without one is looked at every APollMs.
    static bool WaitUntil(const std::function<bool()>& APred, int64_t ALimitMs = WaitLimitMs, int APollMs = 100)
    {
        // The limit is turned into a fixed end time, so many short waits cannot add up to more
        // than was asked for.
        const int64_t deadline = NowMs() + ALimitMs;
        for (;;) {
            // Messages are handled before the test, because the handlers they run change what the
            // predicate looks at. The predicate is tested at least once, even with a limit of 0.
            ProcessPendingMessages();
            if (APred())
                return true;
            const int64_t left = deadline - NowMs();
            if (left <= 0)
                return false;
            // Sleeps no longer than what is left: with 30 ms to go and a poll of 100 ms it waits
            // 30 ms.
            WaitForWork(static_cast<int>(std::min<int64_t>(left, APollMs)));
        }
    }

    bool WaitState(TPlayState AState)
    {
        // A state reported before the wait began also counts, so a quick change between two
        // operations is not missed.
        const bool ok = WaitUntil([&] { return StateCount[AState] > StateSeen[AState]; });
        // Uses up every report so far, not just one: after two pauses a single wait takes both,
        // and the next wait needs a third.
        StateSeen[AState] = StateCount[AState];
        if (!ok)
            Error(std::string("timeout waiting for state ") + StateNames[AState]);
        return ok;
    }

    void Error(const std::string& AText)
    {
        // Nothing is thrown: the current operation runs on to its end, and Play checks Failed
        // before starting the next.
        Print("error " + AText);
        Failed = true;
    }

    void Stop()
    {
        // Measures the Player->Stop(true) call alone. Both --stop and the timers of --stop-after
        // come through here, the latter by a post to the main thread.
        const int64_t start = NowMs();
        Player->Stop(true);
        Print(Format("stop_ms=%d", NowMs() - start));
    }

    void Capture(const std::string& AFile)
    {
        int64_t pts = 0;
        TBitmap* bitmap = Player->CurrentFrame(pts);
        Print(Format("capture pts_us=%d %dx%d", pts, bitmap->Width(), bitmap->Height()));
        // The size is printed in any case, but a picture without width or height is not written to
        // a file.
        if (bitmap->Width() > 0 && bitmap->Height() > 0)
            SavePng(bitmap, AFile);
    }

    static void SavePng(TBitmap* ABitmap, const std::string& AFile)
    {
        TPngImage png;
        png.Assign(ABitmap);
        png.SaveToFile(AFile);
    }

    // The playing stream of a kind, and the kind's streams in file order (subtitles can be switched off).
    void Streams(const std::string& AKind, int& APlaying, std::vector<int>& AIndexes)
    {
        TAVProbe* probe = Player->AVProbe();
        AIndexes.clear();
        // The -1 stands for no subtitles and comes first. In a file with video 0, audio 1 and
        // subtitles 2 and 3, the subtitle list is -1, 2, 3.
        if (AKind == "subtitle")
            AIndexes.push_back(-1);
        for (int i = 0; i < probe->StreamCount(); ++i) {
            const AVMediaType type = probe->FileHandle()->streams[i]->codecpar->codec_type;
            if ((AKind == "video" && type == AVMEDIA_TYPE_VIDEO) || (AKind == "audio" && type == AVMEDIA_TYPE_AUDIO) ||
                (AKind == "subtitle" && type == AVMEDIA_TYPE_SUBTITLE))
                AIndexes.push_back(i);
        }
        // Any kind other than video or audio would be answered as subtitles, so both callers
        // refuse unknown kinds before they get here.
        APlaying = AKind == "video" ? Player->VideoStreamIndex() : AKind == "audio" ? Player->AudioStreamIndex()
                                                                                     : Player->SubtitleStreamIndex();
    }

    void SwitchStream(const std::string& AKind, int AIndex)
    {
        if (AKind == "video")
            Player->SetVideoStreamIndex(AIndex);
        else if (AKind == "audio")
            Player->SetAudioStreamIndex(AIndex);
        else if (AKind == "subtitle")
            Player->SetSubtitleStreamIndex(AIndex);
        else
            throw TUsage();
        // Asks the player again after the switch, so the line shows the stream it now reports,
        // which may differ from AIndex.
        int playing = -1;
        std::vector<int> indexes;
        Streams(AKind, playing, indexes);
        Print(Format("stream %s=%d", AKind, playing));
    }

    void Cycle(const std::string& AKind)
    {
        // Checked before Streams is called, as that would take an unknown kind for subtitles.
        if (AKind != "video" && AKind != "audio" && AKind != "subtitle")
            throw TUsage();
        int playing = -1;
        std::vector<int> indexes;
        Streams(AKind, playing, indexes);
        // A file without streams of this kind is no error: the current index is printed and
        // nothing changes.
        if (indexes.empty()) {
            Print(Format("stream %s=%d", AKind, playing));
            return;
        }
        // The first entry is the answer when the playing stream is not in the list. Otherwise the
        // one after it is taken, going round: with -1, 2, 3 and 3 playing, (2 + 1) % 3 = 0 selects
        // -1 and switches subtitles off.
        int next = indexes.front();
        for (size_t k = 0; k < indexes.size(); ++k)
            if (indexes[k] == playing)
                next = indexes[(k + 1) % indexes.size()];
        SwitchStream(AKind, next);
    }

    void Step(int ACount)
    {
        // Each step is done once the display took its picture.
        const auto handled = [this] {
            const TPlayerStats s = Player->Stats();
            // A dropped picture finishes a step as well; counting only the shown ones would leave
            // the wait below hanging until its limit.
            return s.PicturesShown + s.PicturesDropped;
        };
        for (int i = 0; i < ACount && !Failed; ++i) {
            // Read before the step is requested, so a picture handled at once still counts as new.
            const int64_t before = handled();
            Player->StepToNextFrame();
            // The step is over only when the count has grown and the player is paused again;
            // otherwise the next request could overlap it. These counters change without a
            // message, hence the short poll of 10 ms, and 10 seconds is the limit for each step.
            if (!WaitUntil([&] { return handled() > before && Player->Paused(); }, 10000, 10))
                Error("timeout waiting for a step");
        }
    }

    // Carries out one operation on the main thread. Argument counts were settled by ParseArgs, but
    // values are converted here and may throw TUsage in the middle of a run. --stop-after has no
    // branch, since Play handles it itself.
    void Run(const TOp& AOp)
    {
        const std::string& op = AOp.Name;
        const auto arg = [&](size_t i) -> const std::string& { return AOp.Args.at(i); };
        if (op == "--play") {
            // Nothing is asked of the player here; time passes while messages are handled, so
            // states and positions keep being printed.
            const int64_t until = NowMs() + ParseInt(arg(0));
            WaitUntil([&] { return NowMs() >= until; });
        } else if (op == "--wait-state") {
            WaitState(static_cast<TPlayState>(ParseChoice(arg(0), {"play", "pause", "resume", "step", "stop", "end"})));
        } else if (op == "--wait-end") {
            WaitState(psEnd);
        } else if (op == "--pause") {
            Player->Pause();
        } else if (op == "--resume") {
            Player->Resume();
        } else if (op == "--step") {
            Step(ParseInt(arg(0)));
        } else if (op == "--seek") {
            TSeekFlags flags;
            bool wait = true;
            uint32_t bits = 0;
            // Argument 0 is the position, the rest are modifiers in any order. Each flag sets the
            // bit at its enumeration value, so repeating one changes nothing. --nowait is not a
            // flag but the separate wait argument of Seek.
            for (size_t i = 1; i < AOp.Args.size(); ++i) {
                if (arg(i) == "--byte") bits |= 1u << sfByte;
                else if (arg(i) == "--any") bits |= 1u << sfAny;
                else if (arg(i) == "--backward") bits |= 1u << sfBackward;
                else if (arg(i) == "--nowait") wait = false;
            }
            flags = TSeekFlags::FromBits(bits);
            // The 64-bit integer picks the overload that seeks to a position; the floating-point
            // value of --seek-rel picks the relative one. Changing either parser's type would
            // change which one is called.
            Player->Seek(ParseInt64(arg(0)), flags, wait);
        } else if (op == "--seek-rel") {
            Player->Seek(ParseFloat(arg(0)), TSeekFlags{}, true);
        } else if (op == "--stream") {
            SwitchStream(arg(0), ParseInt(arg(1)));
        } else if (op == "--cycle") {
            Cycle(arg(0));
        } else if (op == "--aspect") {
            Player->SetAspectRatio(static_cast<float>(ParseFloat(arg(0))));
        } else if (op == "--show-audio") {
            Player->SetShowAudio(static_cast<TShowAudio>(ParseChoice(arg(0), {"none", "wave", "rdft"})));
        } else if (op == "--volume") {
            Player->SetAudioVolume(ParseInt(arg(0)));
        } else if (op == "--mute") {
            Player->SetMute(ParseBool(arg(0)));
        } else if (op == "--resize") {
            int w = 0, h = 0;
            // Only a host with a control can be resized. Without one this counts as wrong usage,
            // even though the file is already open.
            if (!ParseSize(arg(0), w, h) || !Host || !Host->Control())
                throw TUsage();
            Host->Resize(w, h);
        } else if (op == "--capture") {
            Capture(arg(0));
        } else if (op == "--host-png") {
            if (!Host || !Host->Control())
                throw TUsage();
            // The playback draws from its own thread: give it a moment to show what is due.
            WaitUntil([] { return false; }, 100);
            // A picture that cannot be read is a failure of the run with exit code 1, not a usage
            // error.
            if (!Host->SaveHostPng(arg(0)))
                Error("cannot read the host's picture");
        } else if (op == "--stats") {
            // One copy is taken, so the five numbers of the line come from the same call.
            const TPlayerStats s = Player->Stats();
            Print(Format("stats queued=%d shown=%d dropped=%d skipped=%d silence=%d", s.PicturesQueued,
                         s.PicturesShown, s.PicturesDropped, s.PicturesSkipped, s.SilenceBuffers));
        } else if (op == "--stop") {
            Stop();
        }
    }
};

// True for the operations that only set a value and need no playback.
bool IsSetting(const TOp& AOp)
{
    return AOp.Name == "--volume" || AOp.Name == "--mute" || AOp.Name == "--aspect" || AOp.Name == "--show-audio";
}

// What the command line asks of the demo: the options before the file, the file, and the operations after it.
struct TDemoArgs {
    bool Help = false;
    bool X11 = false, Paused = false, Positions = false;
    int HostWidth = 320, HostHeight = 240;
    // Tells a given --host from the default size. Headless, a control is made only when it was
    // given; with --x11 there is always one, 320 by 240 unless told otherwise.
    bool HostSize = false;
    int VDriver = 0, ADriver = 0;
    // Kept as a list and not a map, so properties are applied in the order given and a name may
    // occur twice.
    std::vector<std::pair<std::string, std::string>> Props;
    std::string File;
    std::vector<TOp> Ops;
};

// Reads the command line; TUsage where it is wrong.
TDemoArgs ParseArgs(int argc, char** argv)
{
    TDemoArgs d;
    int i = 1;
    // Moves i onto the value it returns; the loop's own step then goes past it. A missing value is
    // a usage error.
    const auto next = [&]() -> std::string {
        if (i + 1 >= argc)
            throw TUsage();
        return argv[++i];
    };
    // Ends with the first argument that is not an option. The step still runs after File is set,
    // so in "--paused a.avi --play 500" i is left on --play for the second loop.
    for (; i < argc && d.File.empty(); ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            d.Help = true;
            // Returns at once, so nothing after --help is checked and no file is needed.
            return d;
        } else if (a == "--x11") {
            d.X11 = true;
        } else if (a == "--host") {
            if (!ParseSize(next(), d.HostWidth, d.HostHeight))
                throw TUsage();
            d.HostSize = true;
        } else if (a == "--paused") {
            d.Paused = true;
        } else if (a == "--vdriver") {
            d.VDriver = ParseChoice(next(), {"default", "ddraw", "gdi"});
        } else if (a == "--adriver") {
            d.ADriver = ParseChoice(next(), {"default", "dsound", "waveout"});
        } else if (a == "--set") {
            const std::string p = next();
            const size_t eq = p.find('=');
            // Splits at the first equals sign, so a value may contain more:
            // "VideoFilters=scale=320:240" gives the value "scale=320:240". The name must not be
            // empty, but the value may be.
            if (eq == std::string::npos || eq == 0)
                throw TUsage();
            d.Props.emplace_back(p.substr(0, eq), p.substr(eq + 1));
        } else if (a == "--positions") {
            // Tested after the known options: anything else that begins with two dashes is refused
            // below, so a mistyped option is not taken for the file.
            d.Positions = true;
        } else if (a.rfind("--", 0) == 0) {
            throw TUsage();
        } else {
            d.File = a;
        }
    }
    if (d.File.empty())
        throw TUsage();
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        const auto it = OpArity.find(a);
        if (it == OpArity.end()) {
            bool modifier = false;
            for (const char* m : SeekModifiers)
                modifier = modifier || a == m;
            // A modifier is valid only while the latest operation is a --seek, so several can
            // follow one another but none can stand after another operation.
            if (!modifier || d.Ops.empty() || d.Ops.back().Name != "--seek")
                throw TUsage();
            d.Ops.back().Args.push_back(a);
            continue;
        }
        TOp op{a, {}};
        // Takes the next arguments as they are, even if they look like options; too few of them
        // throws in next().
        for (int k = 0; k < it->second; ++k)
            op.Args.push_back(next());
        d.Ops.push_back(op);
    }
    return d;
}

// The player's drivers, properties and events.
void SetUpPlayer(TFFPlayer* player, const TDemoArgs& d, TDemo& demo)
{
    // Everything here is set before Play opens the file. The driver numbers come from ParseChoice
    // and are cast, so 0, 1 and 2 must match the enumerations.
    player->SetVideoDriver(static_cast<TVideoDriver>(d.VDriver));
    player->SetAudioDriver(static_cast<TAudioDriver>(d.ADriver));
    for (const auto& [name, value] : d.Props)
        SetProperty(player, name, value);
    player->OnFileOpen = TFileOpenEvent(&demo, &TDemo::FileOpen);
    // Positions are only reported to a handler: without --positions there is none.
    if (d.Positions)
        player->OnPosition = TPositionEvent(&demo, &TDemo::Position);
    player->OnState = TPlayStateEvent(&demo, &TDemo::State);
}

// Stops at a time after the start, also while the file still opens: a timer thread for each --stop-after,
// and the flags they set once their stop has run.
std::vector<std::shared_ptr<std::atomic<bool>>>
StartStopTimers(const std::vector<TOp>& ops, TDemo& demo, std::atomic<bool>& quitting, std::vector<std::thread>& timers)
{
    // One flag for each --stop-after, in the order of the operations; Play relies on that order to
    // pair them.
    std::vector<std::shared_ptr<std::atomic<bool>>> stopsDone;
    for (const TOp& op : ops) {
        if (op.Name != "--stop-after")
            continue;
        // A bad number throws here, perhaps after earlier threads have started. They are already
        // in the caller's list, so main can still join them.
        const int ms = ParseInt(op.Args.at(0));
        // The flag is shared by the returned list, the thread and the posted call, and lives until
        // the last of them lets go.
        auto done = std::make_shared<std::atomic<bool>>(false);
        stopsDone.push_back(done);
        timers.emplace_back([ms, done, &demo, &quitting] {
            const int64_t until = NowMs() + ms;
            // Sleeps in steps of 5 ms instead of once, so a long timer does not hold up the end of
            // the program.
            while (NowMs() < until && !quitting)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (quitting)
                return;
            // The stop is handed to the main thread and not made on the timer's own. The flag is
            // set only after Stop has returned, so a waiter knows that it is finished.
            Dispatcher().Post([done, &demo] {
                demo.Stop();
                *done = true;
            });
        });
    }
    return stopsDone;
}

// The settings first, then the file opened and the other operations in their order, each --stop-after
// waiting for its stop; the exit code.
int Play(TFFPlayer* player, TPlayDemoHost* host, const TDemoArgs& d, TDemo& demo,
         const std::vector<std::shared_ptr<std::atomic<bool>>>& stopsDone)
{
    const std::vector<TOp>& ops = d.Ops;
    size_t first = 0;
    // Only settings that lead the list run before the file is opened. With "--volume 50 --play 100
    // --mute on" the volume is set first, but mute waits its turn after the play.
    while (first < ops.size() && IsSetting(ops[first]))
        demo.Run(ops[first++]);
    // A control handle of 0 leaves the picture in SDL's own window.
    if (!player->Open(d.File, host->Control(), d.Paused)) {
        Print("error " + player->LastErrMsg());
        return 1;
    }
    // Counts the --stop-after operations met so far. None can be among the leading settings
    // skipped above, so the index stays in step with stopsDone.
    size_t stopIndex = 0;
    for (size_t k = first; k < ops.size() && !demo.Failed; ++k) {
        if (ops[k].Name == "--stop-after") {
            auto done = stopsDone[stopIndex++];
            // The timer has been running since before the open, so this only waits for the
            // remainder. In "--play 2000 --stop-after 500" the stop falls within the play, and its
            // flag is already set here.
            TDemo::WaitUntil([&] { return done->load(); });
            continue;
        }
        demo.Run(ops[k]);
    }
    return demo.Failed ? 1 : 0;
}

} // namespace

// The command line is read before anything is started, so --help and plain mistakes need no
// display or libraries. After that the order is host, logger, player, run, and the way down takes
// them apart from the player back to the host.
int main(int argc, char** argv)
{
    TDemoArgs d;
    try {
        d = ParseArgs(argc, argv);
    } catch (const TUsage&) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (d.Help) {
        std::fputs(Usage, stdout);
        return 0;
    }

    // Has to come before anything is posted, as the dispatcher delivers posted calls to the thread
    // named here.
    Dispatcher().SetMainThread();
    std::unique_ptr<TPlayDemoHost> host;
    std::string hostError;
    if (d.X11) {
        host = TPlayDemoHost::CreateX11(d.HostWidth, d.HostHeight, hostError);
        if (!host) {
            Print("error " + hostError);
            return 1;
        }
    } else {
        host = TPlayDemoHost::CreateHeadless(d.HostSize, d.HostWidth, d.HostHeight);
    }

    TDemo demo;
    demo.Host = host.get();
    demo.Positions = d.Positions;
    TFFLogger* logger = GetFFLogger();
    // Log lines are handled on the thread that writes them, without waiting for the main thread to
    // handle messages.
    logger->SetTriggerEventInMainThread(false);
    logger->OnLog = TLogEvent(&demo, &TDemo::Log);

    // Without an owner the player is freed by hand, on the early return below as well as at the
    // end.
    auto* player = new TFFPlayer(nullptr);
    demo.Player = player;
    int rc = 0;
    // Threads and flag are declared outside the try block, so they can be stopped and joined after
    // an exception too. Destroying a thread that was never joined would end the program.
    std::vector<std::thread> timers;
    std::atomic<bool> quitting{false};
    try {
        // Comes before drivers and properties are set. No timer has started yet, so this path may
        // return without joining any.
        if (!player->LoadAVLib(IncludeTrailingPathDelimiter(AppFolder()) + "LibAV")) {
            Print("error " + player->LastErrMsg());
            player->Free();
            return 1;
        }
        SetUpPlayer(player, d, demo);
        // The timers start while the arguments are evaluated, before Play opens the file; this
        // lets a stop arrive during the open.
        rc = Play(player, host.get(), d, demo, StartStopTimers(d.Ops, demo, quitting, timers));
    } catch (const TUsage&) {
        std::fputs(Usage, stderr);
        rc = 2;
    } catch (const std::exception& e) {
        Print(std::string("error ") + e.what());
        rc = 1;
    }
    // Releases timers still counting, so the joins end soon. The threads hold references to demo
    // and quitting, so they must be gone before main returns.
    quitting = true;
    for (std::thread& t : timers)
        t.join();
    // The handlers come off first, so states reported while the player is being freed are no
    // longer printed.
    player->OnPosition = nullptr;
    player->OnState = nullptr;
    player->Free();
    // Log lines of the libraries may still come from their threads; nothing prints them any more.
    logger->OnLog = nullptr;
    // Goes after the player, which draws into this host's control; the reset frees the form and
    // shuts the platform down.
    host.reset();
    return rc;
}
