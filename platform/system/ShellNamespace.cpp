// The namespace: ids and paths, special folders, names, attributes, enumeration, details, icon indexes,
// renaming, new folders and the trash.
#include "ShellNamespace.h"
#include "FileOperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

namespace {

// Maps shell ids, which are lists of name components, to absolute paths and back, and uses those
// paths to list, describe, rename, create and trash entries on disk. An id starts with "Desktop",
// "Home" or "Computer", the last followed by a whole mount point as one component; the empty id is
// the root above them. The constructor fills the folder paths and the mount list, and IdFromPath,
// PathFromId and SpecialFolder work from these. Operations on real items turn the id into a path
// with PathFromId and then ask the file system afresh. Enum and EnumChildren report a folder that
// cannot be opened through LastError, the other operations through their return value and optional
// error text.
constexpr const char* RootFolderNames[] = {
    "rfDesktop", "rfMyComputer", "rfNetwork", "rfRecycleBin", "rfAppData", "rfCommonDesktopDirectory",
    "rfCommonPrograms", "rfCommonStartMenu", "rfCommonStartup", "rfControlPanel", "rfDesktopDirectory",
    "rfFavorites", "rfFonts", "rfInternet", "rfPersonal", "rfPrinters", "rfPrintHood", "rfPrograms", "rfRecent",
    "rfSendTo", "rfStartMenu", "rfStartup", "rfTemplates"};

struct TKindRow {
    // Lower case and with its dot: IconIndex lowers the extension of the name and then compares
    // exactly, so an entry with capitals would not match.
    const char* Ext;
    TShellIcon Icon;
};

// File kinds by extension (compared without regard to case).
constexpr TKindRow KindTable[] = {
    {".mp4", siVideo},  {".avi", siVideo},  {".mkv", siVideo},  {".mov", siVideo},  {".wmv", siVideo},
    {".flv", siVideo},  {".f4v", siVideo},  {".mpg", siVideo},  {".mpeg", siVideo}, {".m4v", siVideo},
    {".3gp", siVideo},  {".3g2", siVideo},  {".webm", siVideo}, {".ts", siVideo},   {".mts", siVideo},
    {".m2ts", siVideo}, {".vob", siVideo},  {".rm", siVideo},   {".rmvb", siVideo}, {".asf", siVideo},
    {".ogv", siVideo},  {".dat", siVideo},  {".swf", siVideo},  {".mp3", siAudio},  {".wav", siAudio},
    {".wma", siAudio},  {".aac", siAudio},  {".flac", siAudio}, {".ogg", siAudio},  {".oga", siAudio},
    {".m4a", siAudio},  {".ac3", siAudio},  {".amr", siAudio},  {".ape", siAudio},  {".mp2", siAudio},
    {".ra", siAudio},   {".mka", siAudio},  {".opus", siAudio}, {".aiff", siAudio}, {".mid", siAudio},
    {".jpg", siImage},  {".jpeg", siImage}, {".png", siImage},  {".gif", siImage},  {".bmp", siImage},
    {".ico", siImage},  {".tif", siImage},  {".tiff", siImage}, {".webp", siImage}, {".txt", siText},
    {".log", siText},   {".ini", siText},   {".srt", siText},   {".ass", siText},   {".ssa", siText},
    {".xml", siText},   {".json", siText},  {".md", siText},    {".csv", siText},   {".htm", siText},
    {".html", siText},  {".sh", siProgram}, {".py", siProgram}, {".pl", siProgram}, {".exe", siProgram},
    {".bat", siProgram}, {".run", siProgram}, {".appimage", siProgram}, {".desktop", siProgram},
};

// Compares text only, so both arguments must already be canonical. A folder counts as being under
// itself.
bool IsUnder(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    // "/" is the one canonical path that ends in a slash, so the test for a slash after the prefix
    // would fail for "/etc".
    if (folder == "/")
        return true;
    // The slash after the prefix keeps the match to whole components: "/home/me/a" is under
    // "/home/me", "/home/me2" is not.
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// The components of `path` below `folder` (which contains it).
std::vector<std::string> PartsBelow(const std::string& path, const std::string& folder)
{
    std::vector<std::string> out;
    // Skips the folder and the slash after it: for "/home/me" (8 characters) the first component
    // starts at 9, for "/" at 1. When path equals folder the start is not below the path's size,
    // and the result is empty.
    size_t at = folder == "/" ? 1 : folder.size() + 1;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        out.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    return out;
}

// SetName and CreateFolder call this before joining the name to a folder, so the result stays a
// direct child of that folder. A slash or ".." would lead elsewhere, and an embedded NUL would cut
// the path short at c_str().
bool ValidName(const std::string& name, std::string* error)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        if (error)
            *error = Format("\"%s\" is not a valid name", Utf8Sanitize(name).c_str());
        return false;
    }
    return true;
}

// Takes the error number by value, so callers must pass errno before anything else can change it.
std::string SystemError(const std::string& path, int err)
{
    return Format("%s: %s", Utf8Sanitize(path).c_str(), std::strerror(err));
}


// Write permission by the file's own bits for this user (root too: a file without write bits reads as
// read-only, as a file manager shows it).
bool WritableBits(const struct stat& st)
{
    // The first class that matches decides, as in the kernel's own check: a file of mode 0464 is
    // read-only for its owner although its group may write.
    if (st.st_uid == ::geteuid())
        return (st.st_mode & S_IWUSR) != 0;
    if (st.st_gid == ::getegid())
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

bool EntryExists(const std::string& path)
{
    // lstat looks at the entry itself, so a link whose target is gone still exists.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}   // namespace

// Works on the text alone: ".." removes the component before it, even where that is a link to
// somewhere else. "/a/./b//../c" gives "/a/c", a relative "a/b" gives "/a/b", and the empty string
// gives "/".
std::string CanonicalPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == "..") {
            // At the root ".." has nothing to remove and stays at the root.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".")
            parts.push_back(part);
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

// The order matters: the configuration folder may depend on the home folder, and user-dirs.dirs is
// looked up in the configuration folder.
TShellNamespace::TShellNamespace(const std::string& mountsFile)
{
    FHome = CanonicalPath(GetEnv("HOME").empty() ? "/" : GetEnv("HOME"));
    const std::string xdgConfig = GetEnv("XDG_CONFIG_HOME");
    // A relative value, or "/" alone, is ignored in favour of .config in the home folder.
    FConfig = xdgConfig.size() > 1 && xdgConfig[0] == '/' ? CanonicalPath(xdgConfig) : JoinPath(FHome, ".config");
    // Defaults, which stay in force for each key that user-dirs.dirs does not set.
    FDesktop = JoinPath(FHome, "Desktop");
    FDocuments = JoinPath(FHome, "Documents");
    FTemplates = JoinPath(FHome, "Templates");
    // XDG_DESKTOP_DIR="$HOME/Desktop" and the like; every other line is skipped.
    std::ifstream dirs(JoinPath(FConfig, "user-dirs.dirs"));
    std::string line;
    // If the file could not be opened the first getline fails and the defaults stand. When a key
    // appears twice the later valid line wins.
    while (std::getline(dirs, line)) {
        line = Trim(line);
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        // The size test comes first because a lone quote is both front and back, and the substr
        // below would then get a length that wraps around.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        // substr(5) drops "$HOME" and keeps the slash: "$HOME/Work" becomes "/home/me" + "/Work".
        // Something like "$HOMEX/a" matches neither form and is skipped.
        if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0)
            value = FHome + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        // IsUnder needs canonical folders. This also removes the double slash that arises when the
        // home folder is "/".
        value = CanonicalPath(value);
        if (key == "XDG_DESKTOP_DIR")
            FDesktop = value;
        else if (key == "XDG_DOCUMENTS_DIR")
            FDocuments = value;
        else if (key == "XDG_TEMPLATES_DIR")
            FTemplates = value;
    }
    FMounts = EnumerateMounts(mountsFile);
}

TShellNamespace::~TShellNamespace() = default;

// Needs the exact mount point, not a path below it. The result points into FMounts: it is not the
// caller's to free and holds only while that list is unchanged. Null when there is no such mount.
const TMountInfo* TShellNamespace::MountOf(const std::string& mountPoint) const
{
    for (const auto& m : FMounts)
        if (m.MountPoint == mountPoint)
            return &m;
    return nullptr;
}

// ---- ids ----

TShellId TShellNamespace::IdFromPath(const std::string& absolutePath) const
{
    // The roots are tried from the most specific outwards, so a path gets one preferred id:
    // "/home/me/Desktop/a" becomes {"Desktop", "a"}, "/home/me/b" becomes {"Home", "b"}, and
    // "/media/usb/c" becomes {"Computer", "/media/usb", "c"} when "/media/usb" is mounted. The
    // path need not exist.
    const std::string path = CanonicalPath(absolutePath);
    TShellId id;
    // Desktop goes before Home because it usually lies inside it. When both are the same folder,
    // Home takes the path.
    if (FDesktop != FHome && IsUnder(path, FDesktop)) {
        id.push_back("Desktop");
        for (auto& c : PartsBelow(path, FDesktop))
            id.push_back(c);
        return id;
    }
    // A home folder of "/" would claim every path and hide the mounts, so it is left to Computer.
    if (IsUnder(path, FHome) && FHome != "/") {
        id.push_back("Home");
        for (auto& c : PartsBelow(path, FHome))
            id.push_back(c);
        return id;
    }
    // The longest mount point that contains the path wins; "/" is the starting value, so there is
    // a result even with an empty mount list.
    std::string best = "/";
    for (const auto& m : FMounts)
        if (IsUnder(path, m.MountPoint) && m.MountPoint.size() > best.size())
            best = m.MountPoint;
    id = {"Computer", best};
    for (auto& c : PartsBelow(path, best))
        id.push_back(c);
    return id;
}

std::string TShellNamespace::PathFromId(const TShellId& id) const
{
    // An empty result means the id has no place on disk: the root, "Computer" alone, or an unknown
    // first component.
    if (id.empty())
        return std::string();
    std::string base;
    size_t from = 1;
    if (id[0] == "Desktop")
        base = FDesktop;
    else if (id[0] == "Home")
        base = FHome;
    else if (id[0] == "Computer" && id.size() >= 2) {
        // The mount point is a complete path held in one component, so the names to append start
        // at index 2.
        base = id[1];
        from = 2;
    } else
        return std::string();
    // One slash for each name, so the buffer is allocated once; at most one character too many
    // when the base is "/".
    size_t size = base.size();
    for (size_t i = from; i < id.size(); ++i)
        size += id[i].size() + 1;
    base.reserve(size);
    for (size_t i = from; i < id.size(); ++i) {
        // Only the base "/" already ends in a slash: {"Computer", "/", "etc"} must give "/etc",
        // not "//etc".
        if (base.empty() || base.back() != '/')
            base.push_back('/');
        base += id[i];
    }
    return base;
}

// Returns 0 only for the same item, otherwise orders by display name without case, by exact name,
// by path and last by components. Different items that share a name therefore never compare equal.
int TShellNamespace::CompareIds(const TShellId& a, const TShellId& b) const
{
    // Virtual ids are compared by components, since PathFromId gives the same empty string for the
    // root and for "Computer". Real ones are compared by path, so {"Home", "Desktop"} equals
    // {"Desktop"} when the desktop folder lies there.
    if (IsVirtual(a) || IsVirtual(b)) {
        if (a == b)
            return 0;
    } else if (PathFromId(a) == PathFromId(b))
        return 0;
    const std::string na = DisplayName(a), nb = DisplayName(b);
    int c = CompareText(na, nb);
    if (c == 0)
        c = CompareStr(na, nb);
    if (c == 0)
        c = CompareStr(PathFromId(a), PathFromId(b));
    return c < 0 ? -1 : c > 0 ? 1 : (a < b ? -1 : 1);
}

// The parent of the empty id is the empty id, so a loop that climbs must stop on empty() itself.
TShellId TShellNamespace::Parent(const TShellId& id)
{
    TShellId p = id;
    if (!p.empty())
        p.pop_back();
    return p;
}

// Outermost first, starting with the empty id and leaving out the id itself: {"Home", "a", "b"}
// gives {}, {"Home"}, {"Home", "a"}.
std::vector<TShellId> TShellNamespace::Ancestors(const TShellId& id)
{
    std::vector<TShellId> out;
    for (size_t n = 0; n < id.size(); ++n)
        out.emplace_back(id.begin(), id.begin() + long(n));
    return out;
}

// ---- roots ----

int TShellNamespace::RootFolderKind(const std::string& name)
{
    // The position in RootFolderNames is taken as the enum value, so the table must keep the order
    // of TRootFolder with rfTemplates last. The match is exact, including case.
    for (int i = 0; i <= int(rfTemplates); ++i)
        if (name == RootFolderNames[i])
            return i;
    return -1;
}

const char* TShellNamespace::RootFolderName(TRootFolder folder) { return RootFolderNames[int(folder)]; }

// False both for folders with no counterpart here and for those that do not exist at the moment,
// such as the trash before its first use. id is written only on success.
bool TShellNamespace::SpecialFolder(TRootFolder folder, TShellId& id) const
{
    const std::string share = JoinPath(FHome, ".local/share");
    std::string path;
    switch (folder) {
    // These two are virtual, so they return before the check for a directory on disk.
    case rfDesktop: id = {}; return true;
    case rfMyComputer: id = {"Computer"}; return true;
    case rfDesktopDirectory:
    case rfCommonDesktopDirectory: path = FDesktop; break;
    case rfPersonal: path = FDocuments; break;
    case rfTemplates: path = FTemplates; break;
    case rfAppData: path = FConfig; break;
    case rfFonts: path = JoinPath(share, "fonts"); break;
    case rfRecycleBin: path = TrashFolder(); break;
    case rfPrograms:
    case rfStartMenu: path = JoinPath(share, "applications"); break;
    case rfCommonPrograms:
    case rfCommonStartMenu: path = "/usr/share/applications"; break;
    case rfStartup: path = JoinPath(FConfig, "autostart"); break;
    case rfCommonStartup: path = "/etc/xdg/autostart"; break;
    default: return false;   // network, internet, printers, control panel, send-to, favourites, recent
    }
    if (!DirectoryExists(path))
        return false;
    id = IdFromPath(path);
    return true;
}

bool TShellNamespace::ParseDisplayName(const std::string& text, TShellId& id) const
{
    // Relative text is refused here because CanonicalPath would quietly read it as starting from
    // "/". The test uses the canonical form, so it looks at the same path that IdFromPath turns
    // into an id.
    if (text.empty() || text[0] != '/' || !EntryExists(CanonicalPath(text)))
        return false;
    id = IdFromPath(text);
    return true;
}

// Only builds the path; the folder may not exist until MoveToTrash makes it. The matching records
// go into "info" beside it.
std::string TShellNamespace::TrashFolder() const { return JoinPath(FHome, ".local/share/Trash/files"); }

// ---- names and attributes ----

std::string TShellNamespace::DisplayName(const TShellId& id, uint32_t flags) const
{
    std::string name;
    if (id.empty())
        name = "Desktop";
    else if (id.size() == 1)
        name = id[0];   // "Computer", "Home", "Desktop"
    else if (id.size() == 2 && id[0] == "Computer") {
        if (id[1] == "/")
            name = "File System";
        else {
            // An unlabelled mount shows its last component: "/media/usb" appears as "usb".
            const TMountInfo* m = MountOf(id[1]);
            name = m && !m->Label.empty() ? m->Label : ExtractFileName(id[1]);
        }
    } else
        name = id.back();
    // The parsing form is the path as it is, without Utf8Sanitize, so it still names the file.
    // Virtual items have no path and fall through to their plain name.
    if ((flags & SHGDN_FORPARSING) && !IsVirtual(id))
        return PathFromId(id);
    return Utf8Sanitize(name);
}

namespace {

// The attribute bits of an entry from its own status (lst) and, for a link, its target's (st when followed).
uint32_t StatAttributes(const struct stat& lst, bool followed, const struct stat& st, const std::string& name,
                        bool renamable)
{
    // st is read only when followed is true; a broken link is therefore not a folder, and its
    // write bits come from the link itself.
    const bool dir = followed && S_ISDIR(st.st_mode);
    const bool writable = WritableBits(followed ? st : lst);
    uint32_t a = SFGAO_CANCOPY | SFGAO_CANLINK | SFGAO_FILESYSTEM;
    // Moving, renaming and deleting change the containing folder, so the caller decides this from
    // that folder's rights and not from the entry's own bits.
    if (renamable)
        a |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
    if (dir)
        a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    if (dir && writable)
        a |= SFGAO_DROPTARGET;
    if (!writable)
        a |= SFGAO_READONLY;
    if (S_ISLNK(lst.st_mode))
        a |= SFGAO_LINK;
    if (!name.empty() && name[0] == '.')
        a |= SFGAO_HIDDEN | SFGAO_GHOSTED;
    return a;
}

// Without SFGAO_FILESYSTEM or any of the copy, move, rename and delete bits, since no path stands
// behind these items.
constexpr uint32_t VirtualAttributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;

// Reads the folder at path: visit(dirFd, name) for each entry, "." and ".." left out, and hidden ones
// unless flags include SHCONTF_INCLUDEHIDDEN. False, with error set, when the folder cannot be opened.
template <class F>
bool ReadFolder(const std::string& path, uint32_t flags, std::string& error, F&& visit)
{
    // The handle closes the folder on each way out, also when visit throws. dirFd belongs to it,
    // so visit must neither close nor keep it.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) {
        error = SystemError(path, errno);
        return false;
    }
    const int dirFd = ::dirfd(dir.get());
    while (dirent* e = ::readdir(dir.get())) {
        const char* name = e->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        if (name[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN))
            continue;
        // The entry lives in readdir's buffer and may be overwritten by the next read, so visit
        // has to copy the name if it wants to keep it.
        visit(dirFd, *e);
    }
    return true;
}

// Whether flags ask for an entry of this kind.
bool KindWanted(bool folder, uint32_t flags) { return (flags & (folder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS)) != 0; }

// The order of a folder's entries: by name regardless of case, then by the exact name.
bool NameBefore(const std::string& a, const std::string& b)
{
    // The exact comparison settles "a.txt" against "A.txt", so their order does not depend on the
    // order in which the folder returns them.
    int c = CompareText(a, b);
    return c != 0 ? c < 0 : CompareStr(a, b) < 0;
}

}   // namespace

uint32_t TShellNamespace::Attributes(const TShellId& id, uint32_t requestMask) const
{
    if (IsVirtual(id))
        return VirtualAttributes | (requestMask & SFGAO_VALIDATE);
    const std::string path = PathFromId(id);
    struct stat lst {}, st {};
    // Zero tells the caller that the item is gone; an existing entry has at least the copy, link
    // and file system bits.
    if (::lstat(path.c_str(), &lst) != 0)
        return 0;
    // An entry that is no link is its own target, so its status is copied and a second stat saved.
    // For a link, a failing stat marks it as broken.
    const bool followed = S_ISLNK(lst.st_mode) ? ::stat(path.c_str(), &st) == 0 : (st = lst, true);
    const bool dir = followed && S_ISDIR(st.st_mode);
    const bool mount = id.size() == 2 && id[0] == "Computer";
    const std::string parent = ExtractFileDir(path);
    const bool parentWritable = !parent.empty() && ::faccessat(AT_FDCWD, parent.c_str(), W_OK, AT_EACCESS) == 0;
    // A mount point, and the Home and Desktop roots with their single component, get no move,
    // rename or delete bits whatever the rights of the parent folder.
    uint32_t a = StatAttributes(lst, followed, st, id.back(), !mount && id.size() > 1 && parentWritable) |
                 (requestMask & SFGAO_VALIDATE);
    if (mount)
        if (const TMountInfo* m = MountOf(id[1]); m && m->Kind == mkRemovable)
            a |= SFGAO_REMOVABLE;
    // Looked up only on request, because it means opening and reading the folder.
    if (dir && (requestMask & SFGAO_HASSUBFOLDER)) {
        // A subfolder among the first 1,024 entries, or a folder too large to look through.
        if (DIR* d = ::opendir(path.c_str())) {
            int seen = 0;
            bool sub = false;
            while (dirent* e = ::readdir(d)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                    continue;
                // "." and ".." are not counted; the 1,025th entry ends the search with a yes
                // before its type is looked at.
                if (++seen > 1024) {
                    sub = true;
                    break;
                }
                struct stat cs {};
                // The type in the directory entry usually saves a stat; only links and unknown
                // types are followed to see whether they lead to a folder.
                if (e->d_type == DT_DIR ||
                    ((e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) &&
                     ::stat(JoinPath(path, e->d_name).c_str(), &cs) == 0 && S_ISDIR(cs.st_mode))) {
                    sub = true;
                    break;
                }
            }
            ::closedir(d);
            if (sub)
                a |= SFGAO_HASSUBFOLDER;
        }
    }
    return a;
}

// ---- children and details ----

std::vector<TShellId> TShellNamespace::Enum(const TShellId& id, uint32_t flags)
{
    // Cleared first, because an empty result alone does not tell an empty folder from one that
    // could not be opened: the caller has to look at LastError.
    LastError.clear();
    std::vector<TShellId> out;
    if (id.empty()) {
        if (flags & SHCONTF_FOLDERS)
            out = {{"Computer"}, {"Desktop"}, {"Home"}};
        return out;
    }
    if (IsVirtual(id)) {
        if (flags & SHCONTF_FOLDERS) {
            for (const auto& m : FMounts)
                out.push_back({"Computer", m.MountPoint});
            // Sorted by CompareIds, and so by the label or name shown rather than by mount point.
            std::sort(out.begin(), out.end(), [&](const TShellId& a, const TShellId& b) { return CompareIds(a, b) < 0; });
        }
        return out;
    }
    std::vector<std::string> names;
    const bool read = ReadFolder(PathFromId(id), flags, LastError, [&](int dirFd, const dirent& e) {
        // The entry's type as the folder tells it; links (a broken one is no folder) and file systems that
        // do not tell are asked.
        bool folder = e.d_type == DT_DIR;
        if (e.d_type == DT_LNK || e.d_type == DT_UNKNOWN) {
            struct stat st {};
            folder = ::fstatat(dirFd, e.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (KindWanted(folder, flags))
            names.push_back(e.d_name);
    });
    if (!read)
        return out;
    // Sorting the bare names before the ids are built spares CompareIds, which would build names
    // and paths for each comparison.
    std::sort(names.begin(), names.end(), NameBefore);
    for (auto& n : names) {
        TShellId child = id;
        child.push_back(std::move(n));
        out.push_back(std::move(child));
    }
    return out;
}

std::vector<TShellChild> TShellNamespace::EnumChildren(const TShellId& id, uint32_t flags)
{
    LastError.clear();
    std::vector<TShellChild> out;
    if (IsVirtual(id)) {
        for (TShellId& child : Enum(id, flags)) {
            // The attributes must be read before the next line moves the last component out of
            // child. For a mount that component is the whole mount point, so appending Name to the
            // parent id gives a valid child id.
            const uint32_t a = Attributes(child, 0);
            out.push_back({std::move(child.back()), a});
        }
        LastError.clear();
        return out;
    }
    // The folder's rights are checked once for all its children, where Attributes would check them
    // again for each id.
    const std::string path = PathFromId(id);
    // Children of a folder may be renamed, moved and deleted when the folder is writable (by the
    // effective rights).
    const bool renamable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    // The result is not needed: on failure out stays empty and LastError holds the reason.
    ReadFolder(path, flags, LastError, [&](int dirFd, const dirent& e) {
        const char* name = e.d_name;
        struct stat lst {
        }, st{};
        // Looked up relative to the open folder, which saves building a full path for each entry.
        if (::fstatat(dirFd, name, &lst, AT_SYMLINK_NOFOLLOW) != 0)
            return; // gone meanwhile
        const bool followed = S_ISLNK(lst.st_mode) ? ::fstatat(dirFd, name, &st, 0) == 0 : (st = lst, true);
        const bool folder = followed && S_ISDIR(st.st_mode);
        if (KindWanted(folder, flags)) {
            std::string n(name);
            // Computed while n still holds the name, which the next line moves away.
            const uint32_t a = StatAttributes(lst, followed, st, n, renamable);
            out.push_back({std::move(n), a});
        }
    });
    std::sort(out.begin(), out.end(),
              [](const TShellChild& a, const TShellChild& b) { return NameBefore(a.Name, b.Name); });
    return out;
}

bool TShellNamespace::FileDetails(const TShellId& id, TShellFileDetails& details, std::string* error,
                                  int* errorCode) const
{
    // Starts from defaults, so nothing from an earlier call remains in details, even when this one
    // fails.
    details = TShellFileDetails{};
    if (IsVirtual(id)) {
        details.Attr = faDirectory;
        return true;
    }
    const std::string path = PathFromId(id);
    struct stat lst {}, st {};
    if (::lstat(path.c_str(), &lst) != 0) {
        // Saved at once: it is used twice, and the calls in between could change errno.
        const int err = errno;
        if (errorCode)
            *errorCode = err;
        if (error)
            *error = SystemError(path, err);
        return false;
    }
    const bool link = S_ISLNK(lst.st_mode);
    if (!link || ::stat(path.c_str(), &st) != 0)
        st = lst;   // no link, or a broken one: the entry itself
    const std::string& name = id.back();
    // Clearing the lowest bit rounds down to an even second: 1001 becomes 1000, and 1000 stays.
    details.Time = FileDateToDateTime(int64_t(st.st_mtime) & ~int64_t(1));
    // A folder gets only Time; Size, Modified and Ext keep their defaults. A link to a folder is
    // treated as a folder and gets faSymLink as well below.
    if (S_ISDIR(st.st_mode))
        details.Attr |= faDirectory;
    else {
        details.Size = int64_t(st.st_size);
        // Modified time in local time, truncated to even seconds.
        details.Modified = details.Time;
        details.Ext = ExtractFileExt(name);
        if (S_ISREG(st.st_mode))
            details.Attr |= faArchive;
    }
    if (link)
        details.Attr |= faSymLink;
    if (!name.empty() && name[0] == '.')
        details.Attr |= faHidden;
    if (!WritableBits(st))
        details.Attr |= faReadOnly;
    return true;
}

int TShellNamespace::IconIndex(const TShellId& id, bool, bool open) const
{
    if (id.empty())
        return siDesktop;
    if (id.size() == 1)
        return id[0] == "Computer" ? siComputer : id[0] == "Home" ? siHome : siDesktop;
    if (id.size() == 2 && id[0] == "Computer") {
        const TMountInfo* m = MountOf(id[1]);
        // A mount point that is not in the list counts as a fixed disk.
        switch (m ? m->Kind : mkFixed) {
        case mkRemovable: return siRemovableDisk;
        case mkRemote: return siNetworkDisk;
        case mkOptical: return siOpticalDisc;
        case mkRam: return siRamDisk;
        default: return siFixedDisk;
        }
    }
    const std::string path = PathFromId(id);
    // Has to come before the folder test, which would otherwise give the trash an ordinary folder
    // icon.
    if (path == TrashFolder())
        return siTrash;
    struct stat st {};
    // stat follows links, so a link to a folder looks like a folder, while a broken link goes on
    // to be judged by its extension.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return open ? siOpenFolder : siFolder;
    // Folders have already returned, so one named "clips.mp4" is not taken for a video. A file
    // "Clip.MP4" gives ".mp4" and siVideo; an extension not in the table gives siFile.
    const std::string ext = LowerCase(ExtractFileExt(id.back()));
    for (const TKindRow& r : KindTable)
        if (ext == r.Ext)
            return r.Icon;
    return siFile;
}

// ---- changes ----

bool TShellNamespace::SetName(const TShellId& id, const std::string& newName, TShellId& newId, std::string* error)
{
    // The roots and the mount points themselves are refused; only entries below them can be
    // renamed.
    if (IsVirtual(id) || id.size() < 2 || (id.size() == 2 && id[0] == "Computer")) {
        if (error)
            *error = "this item cannot be renamed";
        return false;
    }
    if (!ValidName(newName, error))
        return false;
    const std::string from = PathFromId(id);
    const std::string to = JoinPath(ExtractFileDir(from), newName);
    // Gives 0 or an error number. A name already in use comes back as an error, so the other entry
    // is not overwritten.
    if (const int err = RenameNoReplace(from, to)) {
        if (error)
            *error = SystemError(to, err);
        return false;
    }
    // newId is touched only after the rename has succeeded.
    newId = Parent(id);
    newId.push_back(newName);
    return true;
}

bool TShellNamespace::CreateFolder(const TShellId& parent, const std::string& name, TShellId& newId,
                                   std::string* error)
{
    if (IsVirtual(parent)) {
        if (error)
            *error = "no folder can be made here";
        return false;
    }
    if (!ValidName(name, error))
        return false;
    const std::string path = JoinPath(PathFromId(parent), name);
    // The process umask narrows 0777. An entry that already has this name makes mkdir fail, so an
    // existing folder is not reported as new.
    if (::mkdir(path.c_str(), 0777) != 0) {
        if (error)
            *error = SystemError(path, errno);
        return false;
    }
    newId = parent;
    newId.push_back(name);
    return true;
}

// Writes a record into "info" first and then renames the item into "files" under the same name, so
// each trashed item can be traced back to its old path. Each failure returns false with the item
// still in place.
bool TShellNamespace::MoveToTrash(const TShellId& id, std::string* error)
{
    if (IsVirtual(id) || id.size() < 2 || (id.size() == 2 && id[0] == "Computer")) {
        if (error)
            *error = "this item cannot be moved to the trash";
        return false;
    }
    const std::string path = PathFromId(id);
    const std::string files = TrashFolder();
    const std::string info = JoinPath(ExtractFileDir(files), "info");
    struct stat item {}, trash {};
    // lstat, so that a link is trashed itself and its target is left alone.
    if (::lstat(path.c_str(), &item) != 0) {
        if (error)
            *error = SystemError(path, errno);
        return false;
    }
    // Both folders are made on demand, and must exist before stat can tell which file system the
    // trash is on.
    if (!ForceDirectories(files) || !ForceDirectories(info) || ::stat(files.c_str(), &trash) != 0) {
        if (error)
            *error = SystemError(files, errno);
        return false;
    }
    // The trash of another file system would mean copying and deleting: refused, nothing changes.
    if (item.st_dev != trash.st_dev) {
        if (error)
            *error = Format("%s is on another file system than the trash", Utf8Sanitize(path).c_str());
        return false;
    }
    const std::string name = id.back();
    // Split so that a number can go before the extension: when "a.txt" is taken, the next tries
    // are "a.2.txt" and "a.3.txt".
    const std::string stem = ChangeFileExt(name, ""), ext = ExtractFileExt(name);
    char date[32];
    const time_t now = ::time(nullptr);
    struct tm tmv {};
    ::localtime_r(&now, &tmv);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tmv);
    const std::string record = "[Trash Info]\nPath=" + PercentEncodePath(path) + "\nDeletionDate=" + date + "\n";
    // At most 9,999 names are tried, the first being the item's own.
    for (int n = 1; n < 10000; ++n) {
        const std::string target = n == 1 ? name : stem + "." + std::to_string(n) + ext;
        const std::string infoPath = JoinPath(info, target + ".trashinfo");
        // The record claims the name first; a name taken by another record is skipped.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name is worth another try; any other error would most likely meet the
            // next name too.
            if (errno == EEXIST)
                continue;
            if (error)
                *error = SystemError(infoPath, errno);
            return false;
        }
        // A short write counts as a failure, and the item is then not moved, since its record
        // would be incomplete.
        const bool written = ::write(fd, record.data(), record.size()) == ssize_t(record.size());
        ::close(fd);
        const int err = written ? RenameNoReplace(path, JoinPath(files, target)) : EIO;
        if (err == 0)
            return true;
        ::unlink(infoPath.c_str());
        // The record has just been removed, so none is left without its item. A file in "files"
        // that has no record also makes the name taken, and the next number is tried.
        if (err == EEXIST)
            continue;
        if (error)
            *error = SystemError(path, err);
        return false;
    }
    if (error)
        *error = "the trash has no free name for " + Utf8Sanitize(name);
    return false;
}
