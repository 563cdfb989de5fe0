// shellinfo: what the file-system namespace says about a folder, the special roots and the mounts, and
// what the directory watcher reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Clock.h"
#include "DirectoryWatch.h"
#include "Mounts.h"
#include "ShellNamespace.h"
#include "SyncObjs.h"

namespace {

const char* Usage =
    "usage: shellinfo ls PATH            the folder's entries in CompareText order: name, attributes\n"
    "                                    (D folder, R read-only, H hidden, A file, L link), icon index,\n"
    "                                    size and time\n"
    "       shellinfo roots              every special folder: its name, display name and path (or none)\n"
    "       shellinfo mounts [--from FILE]  the mounts listed under Computer (from FILE instead of\n"
    "                                    /proc/self/mounts)\n"
    "       shellinfo watch PATH --for MS   prints \"changed\" for every change reported within MS ms\n"
    "exit codes: 0 done, 1 an error (text on stderr), 2 a usage error\n";

// Returns 1 so that a caller can report and leave in one statement; main hands that value on as
// the exit code.
int Fail(const std::string& text)
{
    std::fprintf(stderr, "shellinfo: %s\n", text.c_str());
    return 1;
}

// Each flag has its own fixed column, and a clear flag leaves its dash: a hidden folder with no
// other flag set gives "D-H--".
std::string Attributes(int attr)
{
    std::string s = "-----";
    if (attr & faDirectory)
        s[0] = 'D';
    if (attr & faReadOnly)
        s[1] = 'R';
    if (attr & faHidden)
        s[2] = 'H';
    if (attr & faArchive)
        s[3] = 'A';
    if (attr & faSymLink)
        s[4] = 'L';
    return s;
}

// Rows are printed as they are read, so a failure on a later entry returns 1 with the earlier rows
// already on stdout.
int List(const std::string& path)
{
    TShellNamespace ns;
    TShellId folder;
    if (!ns.ParseDisplayName(path, folder))
        return Fail(path + ": no such folder");
    std::vector<TShellId> items = ns.Enum(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
    // The error text decides, not the count: a folder with no entries prints nothing and returns
    // 0.
    if (!ns.LastError.empty())
        return Fail(ns.LastError);
    for (const auto& id : items) {
        TShellFileDetails d;
        std::string error;
        if (!ns.FileDetails(id, d, &error))
            return Fail(error);
        // A negative size or time prints as "-", while a size of 0 is printed as "0".
        const std::string size = d.Size < 0 ? "-" : std::to_string(d.Size);
        const std::string time = d.Modified < 0 ? "-" : FormatDateTime("yyyy-mm-dd hh:nn:ss", d.Modified);
        std::printf("%s\t%s\t%d\t%s\t%s\n", ns.DisplayName(id).c_str(), Attributes(d.Attr).c_str(),
                    ns.IconIndex(id, false, false), size.c_str(), time.c_str());
    }
    return 0;
}

int Roots()
{
    TShellNamespace ns;
    // rfTemplates is the inclusive upper bound, so a root numbered after it would not be listed
    // until this bound moves.
    for (int i = 0; i <= int(rfTemplates); ++i) {
        TShellId id;
        const auto f = TRootFolder(i);
        if (ns.SpecialFolder(f, id))
            std::printf("%s\t%s\t%s\n", TShellNamespace::RootFolderName(f), ns.DisplayName(id).c_str(),
                        ns.DisplayName(id, SHGDN_FORPARSING).c_str());
        else
            std::printf("%s\tnone\n", TShellNamespace::RootFolderName(f));
    }
    return 0;
}

int Mounts(const std::string& file)
{
    // Indexed by m.Kind below, so the order must follow that enum, and a new kind needs its word
    // here or the lookup runs past the array.
    static const char* kinds[] = {"fixed", "removable", "remote", "optical", "ram"};
    // Opened only to find out whether the file can be read; the loop below has no error check of
    // its own.
    FILE* probe = std::fopen(file.c_str(), "r");
    if (!probe)
        return Fail(file + ": " + std::strerror(errno));
    std::fclose(probe);
    for (const auto& m : EnumerateMounts(file))
        std::printf("%s\t%s\t%s\t%s\t%s\n", m.MountPoint.c_str(), m.Device.c_str(), m.Type.c_str(), kinds[m.Kind],
                    m.Label.c_str());
    return 0;
}

int Watch(const std::string& path, int ms)
{
    TDirectoryWatch watch(path, true, nfFileNameChange | nfDirNameChange | nfWriteChange);
    TWakeFd stop;
    // The deadline is fixed once, so changes don't prolong the run: with 1000 ms and a change at
    // 400, the next wait gets 600. Signed arithmetic lets the remainder go negative once the
    // deadline has passed.
    const int64_t end = int64_t(GetTickCount64()) + ms;
    for (;;) {
        const int64_t left = end - int64_t(GetTickCount64());
        if (left <= 0)
            return 0;
        switch (watch.Wait(stop, int(left))) {
        case wcChanged:
            std::printf("changed\n");
            // Without the flush, lines sent to a pipe would sit in the buffer instead of appearing
            // as the changes happen.
            std::fflush(stdout);
            break;
        case wcError: return Fail(path + ": cannot be watched");
        default: return 0;
        }
    }
}

}   // namespace

int main(int argc, char** argv)
{
    // With no arguments this is empty, matches no command and ends in the usage error.
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "--help" || cmd == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (cmd == "ls" && argc == 3)
        return List(argv[2]);
    if (cmd == "roots" && argc == 2)
        return Roots();
    if (cmd == "mounts" && (argc == 2 || (argc == 4 && std::strcmp(argv[2], "--from") == 0)))
        return Mounts(argc == 4 ? argv[3] : "/proc/self/mounts");
    if (cmd == "watch" && argc == 5 && std::strcmp(argv[3], "--for") == 0) {
        char* end = nullptr;
        const long ms = std::strtol(argv[4], &end, 10);
        // The text must be non-empty and wholly numeric: "10x" leaves end at the x and falls
        // through to the usage error. Zero is accepted, and Watch then returns at once.
        if (*argv[4] && !*end && ms >= 0)
            return Watch(argv[2], int(ms));
    }
    std::fputs(Usage, stderr);
    return 2;
}
