// ffconv: the engine driver. Runs the media engine without a window, one command per call.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const Usage =
    "usage: ffconv <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  help        print this text\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return 0;
    }
    std::fprintf(stderr, "ffconv: unknown command '%s'\n\n%s", argv[1], Usage);
    return 2;
}
