// ffconv: the engine driver. Runs the media engine without a window, one command per call. Its main thread
// is the engine's main thread and runs the dispatcher.
#include <cstdio>
#include <cstring>
#include <string>

#include "BatchCommand.h"
#include "ConvertCommand.h"
#include "DriverSupport.h"
#include "EngineCommands.h"
#include "ProfileCommand.h"
#include "Threads.h"

namespace {

const char* const Usage =
    "usage: ffconv <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  help        print this text\n"
    "  profile     the output profile catalogue: presets of a format, jobs of formats\n"
    "  libs        load library sets: [--libdir DIR] --set converter|probe|player [--set ...]\n"
    "  probe       what media files hold: [--libdir DIR] [--format NAME] [--records] [--loglevel NAME] FILE...\n"
    "  frames      seek and decode pictures: [--libdir DIR] FILE [--stream I] OP... (see ffconv frames)\n"
    "  convert     one conversion: options, inputs, output, progress, pause, resume, stop (see ffconv convert)\n"
    "  batch       a job file run as tasks of the task component (see ffconv batch)\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return 0;
    }
    Dispatcher().SetMainThread();
    // The commands that convert end by an end signal that stopped them (DriverSupport.h).
    if (std::strcmp(argv[1], "profile") == 0) return ExitCodeOrEndSignal(ProfileCommand(argc - 2, argv + 2));
    if (std::strcmp(argv[1], "libs") == 0) return LibsCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "probe") == 0) return ProbeCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "frames") == 0) return FramesCommand(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "convert") == 0) return ExitCodeOrEndSignal(ConvertCommand(argc - 2, argv + 2));
    if (std::strcmp(argv[1], "batch") == 0) return ExitCodeOrEndSignal(BatchCommand(argc - 2, argv + 2));
    std::fprintf(stderr, "ffconv: unknown command '%s'\n\n%s", argv[1], Usage);
    return 2;
}
