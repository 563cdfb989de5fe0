// x11demo: the demo form of formdemo on a real X display at (100, 80). It holds the form on the screen for
// a while, runs a self-test that drives it through XTest from a second connection, or shows colour bars
// drawn by another connection in a native child host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Backend.h"
#include "DemoForm.h"
#include "MessageLoop.h"
#include "X11Platform.h"

#include "TextEngine.h"
#include "ToolMain.h"
#include "X11Driver.h"

int RunSelfTest(TDemoForm* form);
int RunHostDemo(TDemoForm* form, const std::string& out);

namespace {

const char* Usage =
    "usage: x11demo [--test-font] [--hold SECONDS | --selftest | --host --out FILE.png]\n"
    "  shows the demo form at (100, 80) on DISPLAY and prints form=X,Y,W,H and present=<method>\n"
    "  --test-font   every font is the built-in test font\n"
    "  --hold S      keeps the form on the screen for S seconds (SIGINT or SIGTERM end it early, exit 0)\n"
    "  --selftest    drives the form through XTest and prints ok <step> or FAIL <step>: <reason>\n"
    "  --host        a native child host over the client panel gets colour bars from a second connection;\n"
    "                --out saves the form as the server shows it then; prints host=<id>, bars=, hidden=\n"
    "exit codes: 0 done, 1 an error or a failed step, 2 a usage error\n";

void OnHoldEnd(HWND, UINT, uintptr_t, DWORD) { TerminateLoop(); }

}   // namespace

int main(int argc, char** argv)
{
    bool testFont = false, selftest = false, host = false;
    double hold = -1;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return NextArg(i, argc, argv, Usage); };
        if (a == "--test-font")
            testFont = true;
        else if (a == "--hold") {
            char* end = nullptr;
            std::string v = next();
            hold = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || hold < 0) {
                std::fputs(Usage, stderr);
                return 2;
            }
        } else if (a == "--selftest")
            selftest = true;
        else if (a == "--host")
            host = true;
        else if (a == "--out")
            out = next();
        else
            return HelpOrUsageError(a, Usage);
    }
    if (int(selftest) + int(host) + int(hold >= 0) > 1 || (!out.empty() && !host)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Signals first: nothing started later may take them over.
    InstallTerminationSignals();
    std::string error;
    if (!InitX11Platform(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    InitApplication();
    if (testFont)
        SetFontSubstitute("*", "PlatformTest");
    TDemoForm* form = nullptr;
    Application->CreateForm(form);
    form->SetBounds(100, 80, form->Width(), form->Height());
    form->Show();
    // On the screen and painted before anything is printed.
    const unsigned long xid = X11WindowOf(form->Handle());
    TX11Driver probe;
    if (probe.Open(&error))
        PumpUntil([&] { return probe.Viewable(xid); }, 5000);
    ProcessPendingMessages();
    TRect r;
    GetWindowRect(form->Handle(), &r);
    std::printf("form=%d,%d,%d,%d\npresent=%s\n", r.Left, r.Top, r.Width(), r.Height(), X11PresentMethod());
    std::fflush(stdout);

    int rc = 0;
    if (selftest)
        rc = RunSelfTest(form);
    else if (host)
        rc = RunHostDemo(form, out);
    else {
        if (hold >= 0)
            SetTimer(0, 0, UINT(hold * 1000), OnHoldEnd);
        RunMessageLoop(nullptr);
    }
    std::fflush(stdout);
    DoneApplication();
    TPlatform::Shutdown();
    return rc;
}
