// The path routines of the file controls: joining, shortening for a label, mount names, and entering
// folders against a control's own folder.
#include "bsfilectrl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Exceptions.h"
#include "Graphics.h"
#include "SysUtils.h"
#include "bsSkinShellCtrls.h"

// stat() follows links, so a link to a folder counts as a folder, while a broken link or an empty
// path does not.
bool IsExistingFolder(const std::string& Path)
{
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The test for a trailing slash keeps the root from doubling it: "/" and "etc" give "/etc", "/usr"
// and "lib" give "/usr/lib".
std::string AppendPathPart(const std::string& Folder, const std::string& Name)
{
    if (!Folder.empty() && Folder.back() == '/')
        return Folder + Name;
    return Folder + "/" + Name;
}

// Expects a folder part ending in a slash. "/usr/local/lib/" becomes "/.../local/lib/", then
// "/.../lib/", then "/.../". A leading slash is set aside during the step and put back at the end.
void DropFirstFolder(std::string& S)
{
    if (S == "/") {
        S.clear();
        return;
    }
    const bool lead = !S.empty() && S[0] == '/';
    if (lead)
        S.erase(0, 1);
    // The ".../" an earlier step left goes first.
    if (!S.empty() && S[0] == '.')
        S.erase(0, std::min<size_t>(4, S.size()));
    const size_t slash = S.find('/');
    S = slash == std::string::npos ? std::string() : ".../" + S.substr(slash + 1);
    if (lead)
        S.insert(0, "/");
}

// Shortens the folder part step by step until the text fits. "/usr/local/a.txt" goes through
// "/.../local/a.txt", "/.../a.txt" and ".../a.txt" to "a.txt". The file name is not cut, so the
// result can still be wider than Width.
std::string ShortenPathToWidth(const std::string& Path, TCanvas* Canvas, int Width)
{
    std::string result = Path;
    const size_t slash = Path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
    while (!dir.empty() && Canvas->TextWidth(result) > Width) {
        // DropFirstFolder would turn "/.../" into "/", and the label would then read like a file
        // in the root folder.
        if (dir == "/.../")
            dir = ".../";
        else
            DropFirstFolder(dir);
        result = dir + name;
    }
    return result;
}

namespace {

std::string InCase(const std::string& S, TTextCase Case)
{
    return Case == tcUpperCase ? UpperCase(S) : LowerCase(S);
}

}   // namespace

std::string DriveVolumeLabel(const TMountInfo& Mount, TTextCase Case)
{
    return "[" + InCase(Mount.Label, Case) + "]";
}

// A remote mount shows its remote name without brackets; without such a name it falls back to the
// bracketed label like any other mount.
std::string DriveNetworkName(const TMountInfo& Mount, TTextCase Case)
{
    if (Mount.Kind == mkRemote && !Mount.RemoteName.empty())
        return InCase(Mount.RemoteName, Case);
    return DriveVolumeLabel(Mount, Case);
}

// The longest mount point containing Path wins, with "/" as the fallback. The slash demanded after
// the prefix keeps "/mnt/database" from being counted under "/mnt/data".
std::string MountPointOf(const std::string& Path)
{
    std::string best = "/";
    for (const TMountInfo& m : ShellNamespace().Mounts()) {
        const std::string& p = m.MountPoint;
        const bool under = p == "/" || Path == p ||
                           (Path.size() > p.size() && Path.compare(0, p.size(), p) == 0 && Path[p.size()] == '/');
        if (under && p.size() > best.size())
            best = p;
    }
    return best;
}

// An absolute Folder ignores Base. The process's current directory is not changed: "entering"
// means checking the folder and returning its canonical path, and each failed check raises
// EInOutError.
std::string EnterFolder(const std::string& Folder, const std::string& Base)
{
    const std::string path = CanonicalPath(!Folder.empty() && Folder[0] == '/' ? Folder : JoinPath(Base, Folder));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw EInOutError::FromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        throw EInOutError::FromErrno(ENOTDIR);
    // Entering needs the right to search the folder (by the effective rights, as opening it would).
    if (::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0)
        throw EInOutError::FromErrno(errno);
    return path;
}

void SplitEnteredPath(const std::string& Text, const std::string& Base, std::string& Drive, std::string& Folder,
                      std::string& Name)
{
    Folder = Text;
    // A folder row of the file list: its name between brackets.
    if (Text.size() >= 2 && Text.front() == '[' && Text.back() == ']')
        Folder = Text.substr(1, Text.size() - 2);
    const size_t slash = Folder.rfind('/');
    Name = slash == std::string::npos ? Folder : Folder.substr(slash + 1);
    if (slash == std::string::npos)
        Folder = Base;
    else if (slash == 0)
        Folder = "/";
    else
        Folder.erase(slash);
    Folder = EnterFolder(Folder, Base);
    // A last part that is no pattern and names nothing but a folder is the folder to go to.
    if (!Name.empty() && Name.find_first_of("*?") == std::string::npos) {
        const std::string target = AppendPathPart(Folder, Name);
        struct stat lst {}, st {};
        const bool exists = ::lstat(target.c_str(), &lst) == 0;
        const bool folder = exists && ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // A name that does not exist is sent to EnterFolder as well, which raises the error for
        // it. lstat() lets a broken link count as existing, so it stays in Name as a file.
        if (!exists || folder) {
            Folder = EnterFolder(Name, Folder);
            Name.clear();
        }
    }
    // Taken last, since the step above may have moved Folder onto another mount.
    Drive = MountPointOf(Folder);
}

// Counts forward slashes: "/usr/lib" gives 2.
int CountBackslashes(const std::string& Text)
{
    int n = 0;
    for (char c : Text)
        n += c == '/';
    return n;
}
