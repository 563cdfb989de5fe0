// Pasting files into a folder and reading the properties of one item.
#include "FileOperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdio.h>
#include <cstring>
#include <memory>

#include "SysUtils.h"

namespace {

// Pastes files and folders into a folder and gathers the properties of a single item. PasteFiles
// handles the sources one by one: it picks a free name, tries a rename for a move, and falls back
// to a recursive copy when the target is on another file system. The helpers return 0 or an errno
// value, which PasteFiles turns into error records, so one bad source does not stop the rest. For
// a move by copy, the source is removed after the copy has succeeded. Links are examined with
// lstat and not followed during copying, removal or counting.
struct TCloseFd {
    int Fd;
    ~TCloseFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

struct TCloseDir {
    void operator()(DIR* D) const { ::closedir(D); }
};

std::string ErrorText(int Error) { return std::strerror(Error); }

// The names of a folder's entries (without "." and ".."); false when it cannot be read.
bool FolderNames(const std::string& Path, std::vector<std::string>& Names)
{
    std::unique_ptr<DIR, TCloseDir> d(::opendir(Path.c_str()));
    if (!d)
        return false;
    while (dirent* e = ::readdir(d.get())) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            Names.push_back(n);
    }
    return true;
}

// Removes a file, link or folder with everything below it; 0 or the first error.
int RemoveTree(const std::string& Path)
{
    struct stat st {};
    // An item that is already gone counts as removed, so only other errors are passed on.
    if (::lstat(Path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    // lstat does not follow links, so a link to a folder is unlinked here and the folder it points
    // to stays untouched.
    if (!S_ISDIR(st.st_mode))
        return ::unlink(Path.c_str()) == 0 ? 0 : errno;
    std::vector<std::string> names;
    if (!FolderNames(Path, names))
        return errno;
    // Contents go first because rmdir accepts only an empty folder. The first failure ends the
    // work and leaves the remaining entries in place.
    for (const std::string& n : names)
        if (int e = RemoveTree(JoinPath(Path, n)))
            return e;
    return ::rmdir(Path.c_str()) == 0 ? 0 : errno;
}

void KeepTimes(const std::string& Path, const struct stat& St)
{
    // utimensat expects the access time first, then the modification time. The result is ignored:
    // a copy whose times cannot be set still counts as good.
    const timespec times[2] = {St.st_atim, St.st_mtim};
    ::utimensat(AT_FDCWD, Path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int CopyFileData(const std::string& From, const std::string& To, const struct stat& St)
{
    TCloseFd in{::open(From.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.Fd < 0)
        return errno;
    // O_EXCL makes the call fail if the name has been taken meanwhile. Mode 0600 keeps the data
    // private until the real mode is set at the end.
    TCloseFd out{::open(To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.Fd < 0)
        return errno;
    std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        const ssize_t n = ::read(in.Fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            // A write may take less than it was given: with n = 1000 and 600 written, the next
            // round offers the remaining 400.
            const ssize_t w = ::write(out.Fd, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
    // fsync comes before success is returned, because a move deletes the source on the strength of
    // that result. fchmod is not subject to the umask, so the mode matches the source exactly.
    if (::fchmod(out.Fd, St.st_mode & 07777) != 0 || ::fsync(out.Fd) != 0)
        return errno;
    const int fd = out.Fd;
    // The descriptor is taken out of its holder, so close can be checked here and the destructor
    // does not close it a second time.
    out.Fd = -1;
    if (::close(fd) != 0)
        return errno;
    // Done last, since writing the data would change the modification time again.
    KeepTimes(To, St);
    return 0;
}

// Copies one item to To, which does not exist yet; 0 or the first error (What names the item it met).
int CopyTree(const std::string& From, const std::string& To, std::string& What)
{
    struct stat st {};
    if (::lstat(From.c_str(), &st) != 0) {
        What = From;
        return errno;
    }
    if (S_ISLNK(st.st_mode)) {
        // st_size is the length of the link's text, but some file systems report 0; then 4096
        // bytes are reserved.
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(From.c_str(), target.data(), target.size());
        // readlink adds no terminating zero, so the text is cut to the n bytes it returned.
        if (n < 0 || ::symlink(target.substr(0, size_t(n)).c_str(), To.c_str()) != 0) {
            What = From;
            return errno;
        }
        return 0;
    }
    if (S_ISREG(st.st_mode)) {
        if (int e = CopyFileData(From, To, st)) {
            What = From;
            return e;
        }
        return 0;
    }
    if (!S_ISDIR(st.st_mode)) {
        What = From;
        // PasteFiles recognises this value and reports ppNotCopyable in place of a plain copy
        // error.
        return ENOTSUP;
    }
    // The folder starts as 0700 so that entries can be created in it even when the source is
    // read-only, for example 0555.
    if (::mkdir(To.c_str(), 0700) != 0) {
        What = To;
        return errno;
    }
    std::vector<std::string> names;
    if (!FolderNames(From, names)) {
        What = From;
        return errno;
    }
    for (const std::string& n : names)
        if (int e = CopyTree(JoinPath(From, n), JoinPath(To, n), What))
            return e;
    // Mode and times wait until the children are in: a read-only mode would block creating them,
    // and each new entry changes the folder's modification time.
    if (::chmod(To.c_str(), st.st_mode & 07777) != 0) {
        What = To;
        return errno;
    }
    KeepTimes(To, st);
    return 0;
}

bool Exists(const std::string& Path)
{
    struct stat st {};
    // With lstat a dangling link also counts as existing, so its name is not handed out as free.
    return ::lstat(Path.c_str(), &st) == 0;
}

// Name in Folder, or "base (n).ext" with the first n from 2 that is free. A folder's name has no extension.
std::string FreeName(const std::string& Folder, const std::string& Name, bool IsFolder)
{
    if (!Exists(JoinPath(Folder, Name)))
        return JoinPath(Folder, Name);
    // When "a.txt" is taken, extension ".txt" and base "a" give "a (2).txt". A folder "v1.2" keeps
    // its name whole and becomes "v1.2 (2)".
    const std::string ext = IsFolder ? std::string() : ExtractFileExt(Name);
    const std::string base = Name.substr(0, Name.size() - ext.size());
    for (int n = 2;; ++n) {
        const std::string candidate = JoinPath(Folder, base + " (" + std::to_string(n) + ")" + ext);
        if (!Exists(candidate))
            return candidate;
    }
}

std::string RealPath(const std::string& Path)
{
    char* r = ::realpath(Path.c_str(), nullptr);
    // A path that cannot be resolved is returned as it came, so callers always get something to
    // compare.
    if (!r)
        return Path;
    std::string out = r;
    std::free(r);
    return out;
}

bool Below(const std::string& Path, const std::string& Folder)
{
    // The character after the prefix must be a slash: "/a/bc" begins with "/a/b" but is not below
    // it. "/" already ends in its slash and is let through separately.
    return Path == Folder || (Path.size() > Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 &&
                              (Folder == "/" || Path[Folder.size()] == '/'));
}

}   // namespace

int RenameNoReplace(const std::string& From, const std::string& To)
{
    if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two errors mean the kernel or the file system does not support the flag. Any other
    // error, EEXIST included, is the real answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st {};
    if (::lstat(To.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(From.c_str(), To.c_str()) == 0 ? 0 : errno;
}

const char* PasteErrorFormat(TPasteProblem Problem)
{
    switch (Problem) {
    case ppFolder: return "Cannot paste into \"%s\": %s";
    case ppSource: return "Cannot paste \"%s\": %s";
    case ppIntoItself: return "Cannot paste \"%s\" into itself";
    case ppMove: return "Cannot move \"%s\": %s";
    case ppNotCopyable: return "Cannot paste \"%s\": \"%s\" is not a file or a folder";
    case ppCopy: return "Cannot paste \"%s\": %s: %s";
    case ppOriginalKept: return "\"%s\" was copied, but the original cannot be removed: %s";
    }
    return "%s";
}

std::string PasteErrorText(const TPasteError& E, std::string_view Fmt)
{
    const std::string_view fmt = Fmt.empty() ? std::string_view(PasteErrorFormat(E.Problem)) : Fmt;
    const std::string reason = E.Error ? ErrorText(E.Error) : std::string();
    // The order of the arguments must match the placeholders in PasteErrorFormat. These two
    // problems have the inner path as their second one.
    if (E.Problem == ppNotCopyable || E.Problem == ppCopy)
        return Format(fmt, E.Name, E.What, reason);
    return Format(fmt, E.Name, reason);
}

TPasteOutcome PasteFiles(const std::vector<std::string>& Sources, const std::string& Folder, bool Move)
{
    TPasteOutcome out;
    struct stat fst {};
    // Yields errno when stat fails, 0 for a folder and ENOTDIR for anything else. stat follows
    // links, so a link to a folder is a valid target.
    const int folderError = ::stat(Folder.c_str(), &fst) != 0 ? errno : S_ISDIR(fst.st_mode) ? 0 : ENOTDIR;
    if (folderError) {
        out.Errors.push_back({ppFolder, Folder, {}, folderError});
        return out;
    }
    // Resolved once, so that the comparisons with the sources' parents below are not misled by
    // links in the path.
    const std::string folder = RealPath(Folder);
    for (const std::string& source : Sources) {
        const std::string name = ExtractFileName(ExcludeTrailingPathDelimiter(source));
        struct stat st {};
        if (source.empty() || name.empty() || ::lstat(source.c_str(), &st) != 0) {
            out.Errors.push_back({ppSource, source, {}, source.empty() ? ENOENT : errno});
            continue;
        }
        const bool isFolder = S_ISDIR(st.st_mode);
        // Only the parent is resolved. The source may itself be a link, and it is the link that
        // gets pasted, not what it points to.
        const std::string parent = RealPath(ExtractFileDir(ExcludeTrailingPathDelimiter(source)));
        // Copying "/a" into "/a/b" would make the copy meet its own output, so this is refused
        // before anything is created.
        if (isFolder && Below(folder, RealPath(source))) {
            out.Errors.push_back({ppIntoItself, name, {}, 0});
            continue;
        }
        if (Move && parent == folder)
            continue;   // moved onto itself: nothing to do
        const std::string target = FreeName(folder, name, isFolder);
        if (Move) {
            const int e = RenameNoReplace(source, target);
            if (e == 0) {
                out.Made.push_back(target);
                continue;
            }
            // EXDEV means the target is on another file system, where a rename is impossible. That
            // case alone goes on to the copy below.
            if (e != EXDEV) {
                out.Errors.push_back({ppMove, name, {}, e});
                continue;
            }
        }
        std::string what;
        if (int e = CopyTree(source, target, what)) {
            RemoveTree(target);
            out.Errors.push_back({e == ENOTSUP ? ppNotCopyable : ppCopy, name, what, e == ENOTSUP ? 0 : e});
            continue;
        }
        // Recorded before the source is removed: if the removal fails, the paste appears both in
        // Made and as ppOriginalKept in Errors.
        out.Made.push_back(target);
        if (Move)
            if (int e = RemoveTree(source))
                out.Errors.push_back({ppOriginalKept, name, {}, e});
    }
    return out;
}

// ---- properties ----

namespace {

void CountBelow(const std::string& Path, TFileProperties& P, int64_t& Budget)
{
    std::vector<std::string> names;
    if (!FolderNames(Path, names))
        return;
    for (const std::string& n : names) {
        // Budget is shared by the whole recursion. With 3 allowed, three entries are counted in
        // full, and a fourth takes it to -1 and marks the result partial.
        if (--Budget < 0) {
            P.Partial = true;
            return;
        }
        const std::string child = JoinPath(Path, n);
        struct stat st {};
        if (::lstat(child.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ++P.Folders;
            CountBelow(child, P, Budget);
            // Once the budget is spent, the callers up the recursion stop as well.
            if (P.Partial)
                return;
        } else {
            ++P.Files;
            // Links, devices and the like are counted as files but add no bytes.
            if (S_ISREG(st.st_mode))
                P.Size += st.st_size;
        }
    }
}

}   // namespace

TFileProperties ReadFileProperties(const std::string& Path, int64_t MaxEntries)
{
    TFileProperties p;
    p.Name = ExtractFileName(ExcludeTrailingPathDelimiter(Path));
    struct statx sx {};
    // On failure the result holds the name alone, and Exists stays false.
    if (::statx(AT_FDCWD, Path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return p;
    p.Exists = true;
    p.IsLink = S_ISLNK(sx.stx_mode);
    p.IsFolder = S_ISDIR(sx.stx_mode);
    p.Mode = sx.stx_mode & 07777;
    p.Modified = sx.stx_mtime.tv_sec;
    p.Accessed = sx.stx_atime.tv_sec;
    // The returned mask tells whether the file system supplied a birth time; otherwise Created
    // keeps its -1.
    if (sx.stx_mask & STATX_BTIME)
        p.Created = sx.stx_btime.tv_sec;
    // An id without an account, common on foreign disks, is shown as its number.
    if (const passwd* pw = ::getpwuid(sx.stx_uid))
        p.Owner = pw->pw_name;
    else
        p.Owner = std::to_string(sx.stx_uid);
    if (const group* gr = ::getgrgid(sx.stx_gid))
        p.Group = gr->gr_name;
    else
        p.Group = std::to_string(sx.stx_gid);
    if (p.IsLink) {
        char target[4096];
        const ssize_t n = ::readlink(Path.c_str(), target, sizeof target);
        if (n > 0)
            p.LinkTarget.assign(target, size_t(n));
    }
    if (p.IsFolder) {
        int64_t budget = MaxEntries;
        CountBelow(Path, p, budget);
    } else if (S_ISREG(sx.stx_mode))
        p.Size = int64_t(sx.stx_size);
    return p;
}

std::string PermissionText(uint32_t Mode)
{
    std::string t = "---------";
    const char letters[] = "rwx";
    for (int i = 0; i < 9; ++i)
        if (Mode & (0400u >> i))
            t[size_t(i)] = letters[i % 3];
    // Must run after the loop, because the letter depends on the execute bit already written:
    // 04755 gives "rwsr-xr-x", while 01666 gives "rw-rw-rwT".
    auto special = [&](uint32_t Bit, size_t At, char Set, char Unset) {
        if (Mode & Bit)
            t[At] = t[At] == 'x' ? Set : Unset;
    };
    special(04000, 2, 's', 'S');
    special(02000, 5, 's', 'S');
    special(01000, 8, 't', 'T');
    return t;
}
