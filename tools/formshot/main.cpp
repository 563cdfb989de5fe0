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

int UsageError(const std::string& Why = std::string())
{
    if (!Why.empty())
        std::fprintf(stderr, "formshot: %s\n", Why.c_str());
    std::fputs(Usage, stderr);
    return 2;
}

}   // namespace

int main(int argc, char** argv)
{
    TShotOptions o;
    std::string script, hover, press, hoverQuick, pressQuick, state, reload, out, hitmap, golden, picture = "window";
    bool objects = false, inactive = false, x11 = false, selftest = false;
    double hold = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            std::printf("\nScript commands (--script):\n%s%s%s", wintrace::ScriptUsage(), wintrace::ControlUsage(),
                        ShotScriptUsage());
            return 0;
        }
        if (a == "--objects" || a == "--inactive" || a == "--x11" || a == "--selftest" || IsShotFlag(a)) {
            objects |= a == "--objects";
            inactive |= a == "--inactive";
            x11 |= a == "--x11";
            selftest |= a == "--selftest";
            o.ShowIcon |= a == "--show-icon";
            continue;
        }
        if (i + 1 >= argc)
            return UsageError("missing value of " + a);
        const std::string v = argv[++i];
        std::string error;
        if (ParseShotOption(a, v, o, error)) {
            if (!error.empty())
                return UsageError(error);
        } else if (a == "--script")
            script = v;
        else if (a == "--hover")
            hover = v;
        else if (a == "--press")
            press = v;
        else if (a == "--hover-quick" || a == "--press-quick") {
            int n = 0;
            if (!TryStrToInt(v, n) || n < 0)
                return UsageError("bad quick button " + v);
            (a == "--hover-quick" ? hoverQuick : pressQuick) = v;
        }
        else if (a == "--state") {
            if (v != "maximized" && v != "minimized" && v != "rolledup")
                return UsageError("unknown state " + v);
            state = v;
        } else if (a == "--reload")
            reload = v;
        else if (a == "--out")
            out = v;
        else if (a == "--hitmap")
            hitmap = v;
        else if (a == "--compare")
            golden = v;
        else if (a == "--picture") {
            if (v != "window" && v != "hitmap")
                return UsageError("unknown picture " + v);
            picture = v;
        }
        else if (a == "--hold") {
            char* end = nullptr;
            hold = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || hold < 0)
                return UsageError("bad hold time " + v);
        } else
            return UsageError("unknown option " + a);
    }
    if (!script.empty())
        return RunShotScript(script);
    if (x11) {
        if (selftest == (hold >= 0))
            return UsageError("--x11 takes --selftest or --hold");
        return RunX11(o, selftest, hold);
    }
    if (selftest || hold >= 0)
        return UsageError("--selftest and --hold go with --x11");

    TPlatform::InitHeadless();
    InitApplication();
    int rc = 0;
    try {
        TShotForm s = BuildShotForm(o);
        s.Form->Show();
        ProcessPendingMessages();
        if (state == "maximized")
            s.Frame->SetWindowState(wsMaximized);
        else if (state == "minimized")
            s.Frame->SetWindowState(wsMinimized);
        else if (state == "rolledup")
            s.Frame->SetRollUpState(true);
        ProcessPendingMessages();
        if (!reload.empty()) {
            try {
                LoadShotSkin(s.Skin, reload);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "formshot: %s: %s\n", reload.c_str(), e.what());
                rc = 1;
            }
            ProcessPendingMessages();
        }
        if (inactive) {
            MakeActivationSink();
            ProcessPendingMessages();
        }
        for (const std::string* id : {&hover, &press, &hoverQuick, &pressQuick}) {
            if (id->empty())
                continue;
            TPoint p;
            if (id == &hoverQuick || id == &pressQuick) {
                if (!QuickButtonCentre(s.Frame, StrToInt(*id), p))
                    throw Exception("the frame has no quick button " + *id);
            } else if (!ObjectCentre(s.Frame, *id, p))
                throw Exception("the frame has no object " + *id);
            const bool quick = id == &hoverQuick || id == &pressQuick;
            // A quick button follows the caption's own pointer moves, which reach it once the frame's mouse
            // timer (50 ms) has found the caption: the pointer comes in one pixel to the left.
            Headless()->MouseMove(quick ? TPoint{p.X - 1, p.Y} : p);
            AdvanceTime(60);
            if (quick)
                Headless()->MouseMove(p);
            if (id == &press || id == &pressQuick)
                Headless()->MouseDown(mbiLeft, p);
            ProcessPendingMessages();
        }
        std::printf("%s\n", SizeLine(s.Form).c_str());
        if (objects)
            for (const std::string& line : ObjectLines(s.Frame))
                std::printf("%s\n", line.c_str());
        TSurfacePtr map = hitmap.empty() && picture != "hitmap" ? nullptr : HitMapPicture(s.Frame);
        TSurfacePtr shot = picture == "hitmap" ? map : WindowPicture(s.Form->Handle());
        if (!shot)
            throw Exception("the window has no picture");
        if (!out.empty() && !SavePicture(*shot, out))
            throw Exception("cannot write " + out);
        if (!hitmap.empty() && !SavePicture(*map, hitmap))
            throw Exception("cannot write " + hitmap);
        if (!golden.empty()) {
            std::string error;
            const bool same = ComparePicture(*shot, golden, error);
            if (!error.empty())
                throw Exception(error);
            if (!same)
                rc = 1;
        }
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "formshot: %s\n", e.what());
        rc = 1;
    }
    std::fflush(stdout);
    DoneApplication();
    TPlatform::Shutdown();
    return rc;
}
