/*
 * Helps command-line programs read their arguments and picture their windows. The argument helpers
 * end the program or return an exit code on bad usage, while FormWithPopups pastes captured
 * windows into one surface.
 */
#include "ToolMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Headless.h"
#include "Window.h"

std::string NextArg(int& I, int Argc, char** Argv, void (*PrintUsage)(std::FILE*))
{
    if (I + 1 >= Argc) {
        PrintUsage(stderr);
        std::exit(2);
    }
    return Argv[++I];
}

// Prints the usage here and gives the other overload a callback that prints nothing, so the text
// appears once and the exit stays in one place.
std::string NextArg(int& I, int Argc, char** Argv, const char* Usage)
{
    if (I + 1 >= Argc)
        std::fputs(Usage, stderr);
    return NextArg(I, Argc, Argv, [](std::FILE*) {});
}

WORD KeyOfName(const std::string& Name, const std::map<std::string, WORD>& Named)
{
    auto it = Named.find(Name);
    if (it != Named.end())
        return it->second;
    // 'a' is 97 and becomes 65, 'A', which is also its virtual key.
    if (Name.size() == 1 && Name[0] >= 'a' && Name[0] <= 'z')
        return WORD(Name[0] - 32);
    if (Name.size() == 1 && ((Name[0] >= 'A' && Name[0] <= 'Z') || (Name[0] >= '0' && Name[0] <= '9')))
        return WORD(Name[0]);
    return 0;
}

int HelpOrUsageError(const std::string& Arg, const char* Usage)
{
    const bool help = Arg == "--help" || Arg == "-h";
    std::fputs(Usage, help ? stdout : stderr);
    return help ? 0 : 2;
}

TSurfacePtr FormWithPopups(HWND Form, bool OwnedOnly)
{
    TSurfacePtr all = CaptureWindowSurface(Form);
    TRect fr;
    GetWindowRect(Form, &fr);
    std::vector<HWND> tops = TopLevelWindows();
    // Walked from the back, so the first window listed is copied last and covers the others.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND h = *it;
        if (h == Form || !IsWindowVisible(h) || (OwnedOnly && GetWindow(h, GW_OWNER) != Form))
            continue;
        TSurfacePtr s = CaptureWindowSurface(h);
        TRect r;
        GetWindowRect(h, &r);
        for (int y = 0; y < s->Height(); ++y) {
            // With the form at 100 and a popup at 90, row 0 maps to -10 and is skipped; row 10
            // lands on 0.
            const int ty = r.Top - fr.Top + y;
            if (ty < 0 || ty >= all->Height())
                continue;
            for (int x = 0; x < s->Width(); ++x) {
                const int tx = r.Left - fr.Left + x;
                if (tx >= 0 && tx < all->Width())
                    std::memcpy(all->ScanLine(ty) + tx * 4, s->ScanLine(y) + x * 4, 4);
            }
        }
    }
    return all;
}
