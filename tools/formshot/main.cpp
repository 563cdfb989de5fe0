// formshot: a form of the program built in code with its skin frame, on the headless backend: its size,
// its frame objects, a picture of it, its hit map and a comparison with a golden picture; scripts of the
// window script language with commands for skinned forms; and the same forms on an X display (--x11).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Backend.h"
#include "Exceptions.h"
#include "FormShot.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "WinScript.h"

namespace {

// The same text goes to stdout for --help and to stderr after a usage error. Nothing ties it to
// ParseArgs, so an option added there needs its line here as well.
const char* Usage =
    "usage: formshot [FORM OPTIONS] [--inactive] [--hover ID] [--press ID] [--hover-quick N] [--press-quick N]\n"
    "                [--state maximized|minimized|rolledup] [--reload FILE]\n"
    "                [--picture window|hitmap] [--out PNG] [--hitmap PNG] [--objects] [--compare GOLDEN]\n"
    "       formshot --script FILE\n"
    "       formshot --x11 [FORM OPTIONS] (--selftest | --hold SECONDS)\n"
    "Form options:\n"
    "  --form main|about|options|preset|legacy|plain   the program's form of that name (plain: a sizeable\n"
    "                 form without values of its own)\n"
    "  --skin default|none|FILE   the skin: the default skin, none, a .skn container or an .ini description\n"
    "  --client WxH | --size WxH  the client area or the whole window, set once the skin is on\n"
    "  --caption TEXT  --border-icons none|all|LIST (of sysmenu,minimize,maximize,rollup,tray)\n"
    "  --border-style none|single|sizeable|dialog|toolwindow|sizetoolwin  --show-icon  --quick-buttons N\n"
    "  --at X,Y       the window's position\n"
    "Prints \"window WxH client WxH\"; --objects prints \"ID L,T,R,B visible|hidden enabled|disabled\" per frame\n"
    "object; --out saves the window (alpha 0 outside its region); --hitmap saves one colour per hit code;\n"
    "--compare prints \"differing pixels N of M\" (a channel off by more than 8) and fails above 0.2 %.\n"
    "--picture names what --out saves and --compare compares: the window (default) or the hit map.\n"
    "--hover and --press name frame objects by IDName, --hover-quick and --press-quick the caption's quick\n"
    "button N (from 0); --reload loads a skin into the shown form's skin data.\n"
    "Exit codes: 0 done, 1 an error (on stderr), 2 a usage error.\n";

// Prints the reason, if there is one, then the usage text, and returns 2, so that ParseArgs and
// main can hand its result straight on as the exit code.
int UsageError(const std::string& Why = std::string())
{
    if (!Why.empty())
        std::fprintf(stderr, "formshot: %s\n", Why.c_str());
    std::fputs(Usage, stderr);
    return 2;
}

// What the command line asks of formshot.
struct TShotArgs {
    // Filled by ParseShotOption, except for ShowIcon, which ParseArgs sets itself. BuildShotForm
    // and RunX11 work from this part alone.
    TShotOptions Options;
    // An empty string means the option was not given. The quick button numbers are kept as text so
    // that PointAt can treat all four pointer targets alike.
    std::string Script, Hover, Press, HoverQuick, PressQuick, State, Reload, Out, HitMap, Golden, Picture = "window";
    bool Objects = false, Inactive = false, X11 = false, SelfTest = false;
    // Any negative value means --hold was not given; 0 is a valid hold time.
    double Hold = -1;
};

// Reads the command line into A: -1, or the exit code where nothing is to be shot.
int ParseArgs(int argc, char** argv, TShotArgs& A)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            std::printf("\nScript commands (--script):\n%s%s%s", wintrace::ScriptUsage(), wintrace::ControlUsage(),
                        ShotScriptUsage());
            return 0;
        }
        // Options without a value have to be dealt with before the check for a following word. The
        // |= keeps a flag set when later flags pass through the same lines.
        if (a == "--objects" || a == "--inactive" || a == "--x11" || a == "--selftest" || IsShotFlag(a)) {
            A.Objects |= a == "--objects";
            A.Inactive |= a == "--inactive";
            A.X11 |= a == "--x11";
            A.SelfTest |= a == "--selftest";
            A.Options.ShowIcon |= a == "--show-icon";
            continue;
        }
        // Every option from here on takes the next word as its value, even one that begins with
        // dashes.
        if (i + 1 >= argc)
            return UsageError("missing value of " + a);
        const std::string v = argv[++i];
        std::string error;
        // The result tells whether the option is one of the form options, and error whether its
        // value was bad. Only an option not recognised there goes on to the names below.
        if (ParseShotOption(a, v, A.Options, error)) {
            if (!error.empty())
                return UsageError(error);
        } else if (a == "--script")
            A.Script = v;
        else if (a == "--hover")
            A.Hover = v;
        else if (a == "--press")
            A.Press = v;
        else if (a == "--hover-quick" || a == "--press-quick") {
            // n serves only to check the text, which is stored as it came. PointAt can therefore
            // convert it again without a range check of its own.
            int n = 0;
            if (!TryStrToInt(v, n) || n < 0)
                return UsageError("bad quick button " + v);
            (a == "--hover-quick" ? A.HoverQuick : A.PressQuick) = v;
        }
        else if (a == "--state") {
            if (v != "maximized" && v != "minimized" && v != "rolledup")
                return UsageError("unknown state " + v);
            A.State = v;
        } else if (a == "--reload")
            A.Reload = v;
        else if (a == "--out")
            A.Out = v;
        else if (a == "--hitmap")
            A.HitMap = v;
        else if (a == "--compare")
            A.Golden = v;
        else if (a == "--picture") {
            if (v != "window" && v != "hitmap")
                return UsageError("unknown picture " + v);
            A.Picture = v;
        }
        else if (a == "--hold") {
            char* end = nullptr;
            A.Hold = std::strtod(v.c_str(), &end);
            // The whole word has to be a number: for "5s" the conversion stops at the "s" and *end
            // is not zero. An empty word leaves *end at zero too, hence the test of its own.
            if (v.empty() || *end || A.Hold < 0)
                return UsageError("bad hold time " + v);
        } else
            return UsageError("unknown option " + a);
    }
    // No exit code is negative, so main tells "go on" from "stop" by the sign.
    return -1;
}

// The pointer over the frame objects and quick buttons named, pressed on those of --press and --press-quick.
void PointAt(const TShotForm& s, const TShotArgs& A)
{
    // The order is fixed, whatever the order on the command line. With several targets given the
    // pointer ends on the last one, and a press is not released here, so the picture shows the
    // button held down.
    for (const std::string* id : {&A.Hover, &A.Press, &A.HoverQuick, &A.PressQuick}) {
        if (id->empty())
            continue;
        // Compares addresses, not text: id points at one of the fields of A, so --hover 1 and
        // --hover-quick 1 stay apart.
        const bool quick = id == &A.HoverQuick || id == &A.PressQuick;
        TPoint p;
        if (quick) {
            if (!QuickButtonCentre(s.Frame, StrToInt(*id), p))
                throw Exception("the frame has no quick button " + *id);
        } else if (!ObjectCentre(s.Frame, *id, p))
            throw Exception("the frame has no object " + *id);
        // A quick button follows the caption's own pointer moves, which reach it once the frame's mouse
        // timer (50 ms) has found the caption: the pointer comes in one pixel to the left.
        Headless()->MouseMove(quick ? TPoint{p.X - 1, p.Y} : p);
        // Longer than the 50 ms of the frame's mouse timer, so the timer has come due before the
        // second move. For a quick button centred at 100,12 the pointer goes to 99,12, waits, then
        // moves to 100,12.
        AdvanceTime(60);
        if (quick)
            Headless()->MouseMove(p);
        if (id == &A.Press || id == &A.PressQuick)
            Headless()->MouseDown(mbiLeft, p);
        ProcessPendingMessages();
    }
}

// The size line, the frame objects, the pictures asked for and the comparison with the golden one; the exit
// code.
int Report(const TShotForm& s, const TShotArgs& A)
{
    int rc = 0;
    std::printf("%s\n", SizeLine(s.Form).c_str());
    if (A.Objects)
        for (const std::string& line : ObjectLines(s.Frame))
            std::printf("%s\n", line.c_str());
    // The hit map is made only if it is to be saved or stands in for the window's picture.
    TSurfacePtr map = A.HitMap.empty() && A.Picture != "hitmap" ? nullptr : HitMapPicture(s.Frame);
    // With --picture hitmap, --out and --compare work on the hit map and the window's picture is
    // not taken at all.
    TSurfacePtr shot = A.Picture == "hitmap" ? map : WindowPicture(s.Form->Handle());
    if (!shot)
        throw Exception("the window has no picture");
    if (!A.Out.empty() && !SavePicture(*shot, A.Out))
        throw Exception("cannot write " + A.Out);
    if (!A.HitMap.empty() && !SavePicture(*map, A.HitMap))
        throw Exception("cannot write " + A.HitMap);
    // The comparison comes after the saving, so a picture that differs from the golden one is
    // already on disk to be looked at.
    if (!A.Golden.empty()) {
        std::string error;
        const bool same = ComparePicture(*shot, A.Golden, error);
        // A comparison that could not be made is an error with a message; pictures that merely
        // differ only set the exit code.
        if (!error.empty())
            throw Exception(error);
        if (!same)
            rc = 1;
    }
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    TShotArgs A;
    if (const int exit = ParseArgs(argc, argv, A); exit >= 0)
        return exit;
    // A script takes precedence over the other modes, and only its file name is passed on.
    if (!A.Script.empty())
        return RunShotScript(A.Script);
    if (A.X11) {
        // The two sides are equal when both options are given or neither is, and exactly one is
        // required.
        if (A.SelfTest == (A.Hold >= 0))
            return UsageError("--x11 takes --selftest or --hold");
        return RunX11(A.Options, A.SelfTest, A.Hold);
    }
    if (A.SelfTest || A.Hold >= 0)
        return UsageError("--selftest and --hold go with --x11");

    // The platform comes up before the application. RunShotApplication takes them down in the
    // opposite order.
    TPlatform::InitHeadless();
    InitApplication();
    return RunShotApplication([&] {
        int rc = 0;
        // s is local to the body, so it is destroyed before RunShotApplication calls
        // DoneApplication, also when an exception leaves the body.
        TShotForm s = BuildShotForm(A.Options);
        s.Form->Show();
        // Messages are processed after each step, so that the next one meets a form that has dealt
        // with the last.
        ProcessPendingMessages();
        if (A.State == "maximized")
            s.Frame->SetWindowState(wsMaximized);
        else if (A.State == "minimized")
            s.Frame->SetWindowState(wsMinimized);
        else if (A.State == "rolledup")
            s.Frame->SetRollUpState(true);
        ProcessPendingMessages();
        if (!A.Reload.empty()) {
            // A skin that fails to load is reported and makes the exit code 1, but the run goes
            // on, so the form can still be pictured after the failure.
            try {
                LoadShotSkin(s.Skin, A.Reload);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "formshot: %s: %s\n", A.Reload.c_str(), e.what());
                rc = 1;
            }
            ProcessPendingMessages();
        }
        if (A.Inactive) {
            MakeActivationSink();
            ProcessPendingMessages();
        }
        // The pointer comes last because a change of state or skin may move the objects it is
        // aimed at.
        PointAt(s, A);
        // Only ever raises rc, so a good comparison does not hide a failed reload.
        if (Report(s, A) != 0)
            rc = 1;
        return rc;
    });
}

// Runs Body and then takes down the application and platform that the caller has set up. A
// std::exception from Body becomes a message and exit code 1, and the teardown still follows.
int RunShotApplication(const std::function<int()>& Body)
{
    int rc = 0;
    try {
        rc = Body();
    } catch (const std::exception& e) {
        // stdout may be buffered; flushing it first keeps the lines already printed ahead of the
        // message when both streams go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "formshot: %s\n", e.what());
        rc = 1;
    }
    std::fflush(stdout);
    DoneApplication();
    TPlatform::Shutdown();
    return rc;
}
