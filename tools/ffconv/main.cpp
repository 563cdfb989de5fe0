// ffconv: the engine driver. Runs the media engine without a window, one command per call.
#include <cstdio>
#include <cstring>
#include <string>

#include "ProfileCommand.h"

namespace {

const char* const Usage =
    "usage: ffconv <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  help        print this text\n"
    "  profile     the output profile catalogue: presets of a format, jobs of formats\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "profile") == 0) return ProfileCommand(argc - 2, argv + 2);
    std::fprintf(stderr, "ffconv: unknown command '%s'\n\n%s", argv[1], Usage);
    return 2;
}
