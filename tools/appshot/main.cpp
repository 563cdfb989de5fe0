// appshot: builds the program's real forms on the headless backend, as the program starts them, and saves
// one of them as a PNG picture. The settings it reads and writes live in a temporary home of its own, so
// the picture does not depend on the user's settings or folders.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "SystemActions.h"
#include "TextEngine.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "bsSkinExCtrls.h"
#include "bsSkinTabs.h"

namespace {

// Checks the command line, builds all the program's forms on the headless platform and writes a
// picture of the chosen one. Every argument check comes before the temporary home is made, so a
// usage error leaves nothing on disk. The environment is set before the platform starts, and the
// settings are written before the forms are created, because each later step builds on the earlier
// one. Failures after that only set the exit code, so that the shutdown and the removal of the
// home still run.
const char* const Usage =
    "usage: appshot --form main|about|options|preset|legacy [--page N] [--group-pos G] [--skin default|none]\n"
    "               [--test-font] --out PNG\n"
    "  --form F       the form to render: the main window, the About box, the options dialog, the preset\n"
    "                 dialog or the legacy settings dialog\n"
    "  --page N       the options dialog's page (0 \"CPU\", 1 \"常规\"; default: the page it opens on)\n"
    "  --group-pos G  the preset dialog's device group (its first format chosen; default: as it starts)\n"
    "  --skin S       default: the embedded skin (the first start's setting); none: the plain look\n"
    "  --test-font    every font is the built-in test font (pixels independent of the installed fonts)\n"
    "exit codes: 0 written, 1 error, 2 usage\n";

// Prints the reason and the whole usage text, and returns the exit code so that main can pass it
// straight on.
int UsageError(const std::string& Text)
{
    std::fprintf(stderr, "appshot: %s\n%s", Text.c_str(), Usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string form, out, skin = "default";
    // -1 stands for an option that was not given; the range checks below skip it.
    int page = -1, groupPos = -1;
    bool testFont = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the value, so the loop does not take it for an option. It gives null when
        // the option is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--form" || arg == "--out" || arg == "--skin" || arg == "--page" || arg == "--group-pos") {
            const char* v = value();
            if (!v) return UsageError(arg + " needs a value");
            if (arg == "--form") form = v;
            if (arg == "--out") out = v;
            if (arg == "--skin") skin = v;
            if (arg == "--page" && !TryStrToInt(v, page)) return UsageError("--page needs a number");
            if (arg == "--group-pos" && !TryStrToInt(v, groupPos)) return UsageError("--group-pos needs a number");
        } else if (arg == "--test-font") {
            testFont = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            return UsageError("unknown argument " + arg);
        }
    }
    // An empty name fails here as well, which makes --form mandatory.
    if (form != "main" && form != "about" && form != "options" && form != "preset" && form != "legacy")
        return UsageError("--form main|about|options|preset|legacy expected");
    if (skin != "default" && skin != "none") return UsageError("--skin default|none expected");
    if (out.empty()) return UsageError("--out PNG expected");
    // A page belongs to the options dialog alone, so it is refused with any other form instead of
    // being ignored.
    if (page != -1 && (form != "options" || page < 0 || page > 1)) return UsageError("--page 0 or 1 of the options form");
    if (groupPos != -1 && (form != "preset" || groupPos < 0 || groupPos > 17))
        return UsageError("--group-pos 0 to 17 of the preset dialog");

    // A home of fixed length, so that the output folder the main window shows always takes the same room.
    char home[] = "/tmp/appshot-XXXXXX";
    // mkdtemp writes the generated name into the array itself, which is why home is a writable
    // array and not a pointer to a literal.
    if (!mkdtemp(home)) {
        std::fprintf(stderr, "appshot: cannot make a temporary folder\n");
        return 1;
    }
    setenv("HOME", home, 1);
    // Set along with HOME because a value inherited from the user's environment would take
    // precedence over ~/.config.
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
    int result = 0;
    {
        // Declared outside the try block so that it outlives the forms; it is unregistered below
        // before its scope ends.
        TSystemActionsRecorder actions;
        SetSystemActions(&actions);
        TPlatform::InitHeadless();
        if (testFont) SetFontSubstitute("*", "PlatformTest");
        InitApplication();
        try {
            Application->SetTitle("澜岳rOde格式视频转换器");
            Application->SetHelpFile("help.html");
            // Must be stored before the forms are created, so that they start with the setting in
            // place.
            if (skin == "none") TOptionIni().Write("Skin", "SetSkin", "1");
            CreateProgramForms();
            // All forms are created whichever one is asked for. The casts give the branches a
            // common type, and the last branch can only mean "legacy" because the name was checked
            // above.
            TForm* shown = form == "main"      ? static_cast<TForm*>(Form1)
                           : form == "about"   ? static_cast<TForm*>(Form2)
                           : form == "options" ? static_cast<TForm*>(Form5)
                           : form == "preset"  ? static_cast<TForm*>(Form7)
                                               : static_cast<TForm*>(Form6);
            // The checks above tie a page to the options form and a group to the preset form, so
            // these lines change only the form that is shown.
            if (page >= 0) Form5->bsSkinPageControl1->SetActivePageIndex(page);
            if (groupPos >= 0) Form7->bsSkinOfficeComboBox2->SetItemIndex(groupPos);
            shown->Show();
            // Lets the messages queued by Show take effect before the picture is taken.
            ProcessPendingMessages();
            if (!RenderWindowPng(shown->Handle(), out)) {
                std::fprintf(stderr, "appshot: cannot write %s\n", out.c_str());
                result = 1;
            }
        } catch (const std::exception& e) {
            // An exception ends in the same shutdown as a success, with exit code 1.
            std::fprintf(stderr, "appshot: %s\n", e.what());
            result = 1;
        }
        DoneApplication();
        TPlatform::Shutdown();
        SetSystemActions(nullptr);
    }
    // Comes last, so that anything the program writes while shutting down is removed too.
    std::system(("rm -rf '" + std::string(home) + "'").c_str());
    return result;
}
