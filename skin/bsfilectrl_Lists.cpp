// What the file list box, the directory list and the filter combo show: a folder's entries by mask and
// kind, its visible subfolders, and the rows of a filter text.
#include "bsfilectrl.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Exceptions.h"
#include "SysUtils.h"

namespace {

// CompareText ignores case, so "README" and "readme" tie there; CompareStr then settles the tie,
// which gives such names a fixed order. Two identical names yield false, as std::sort requires of
// its ordering.
bool NameOrder(const std::string& A, const std::string& B)
{
    const int c = CompareText(A, B);
    return c != 0 ? c < 0 : CompareStr(A, B) < 0;
}

// Opens a folder for listing; a folder that cannot be entered or read raises EInOutError.
DIR* OpenFolder(const std::string& Folder)
{
    // Called for its checks alone: a missing folder, a non-folder or one without search right
    // throws here, before a stream exists that would have to be closed. The path it returns is not
    // used.
    EnterFolder(Folder, "/");
    DIR* dir = ::opendir(Folder.c_str());
    if (!dir)
        throw EInOutError::FromErrno(errno);
    // The caller owns the stream and has to close it; descriptors taken from it with dirfd() die
    // with it.
    return dir;
}

// The attribute bits of an entry from its status (no entry is ever opened).
int EntryAttributes(int DirFd, const char* Name, bool& Known)
{
    struct stat lst {}, st {};
    // Looked up relative to the open folder, so no path has to be joined. Known turns false when
    // the entry vanished after readdir() named it, and the callers then skip it.
    Known = ::fstatat(DirFd, Name, &lst, AT_SYMLINK_NOFOLLOW) == 0;
    if (!Known)
        return 0;
    if (!S_ISLNK(lst.st_mode) || ::fstatat(DirFd, Name, &st, 0) != 0)
        st = lst;   // no link, or a broken one: the entry itself
    int a = 0;
    if (S_ISDIR(st.st_mode))
        a |= bsftDirectory;
    else if (S_ISREG(st.st_mode))
        a |= bsftArchive;
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        a |= bsftSystem;
    // The two dot entries are exempt, or a listing that leaves out hidden entries would lose ".."
    // as well.
    if (Name[0] == '.' && std::strcmp(Name, ".") != 0 && std::strcmp(Name, "..") != 0)
        a |= bsftHidden;
    // The mode bits are tested first because the access test alone succeeds for root even on a
    // file with no write bit. A broken link fails the access test and so counts as read-only.
    if ((st.st_mode & 0222) == 0 || ::faccessat(DirFd, Name, W_OK, AT_EACCESS) != 0)
        a |= bsftReadOnly;
    return a;
}

}   // namespace

std::vector<TbsFileEntry> ListFolderEntries(const std::string& Folder, const std::string& Mask, TbsFileType FileType)
{
    const int word = FileType & 0x3F;
    // With bsftNormal every entry that survives the exclusions is listed; without it an entry must
    // share at least one bit with word. The read-only and archive bits can admit an entry but do
    // not exclude one.
    const bool all = (FileType & bsftNormal) != 0;
    // What the search itself leaves out unless asked for.
    const int excluded = ~word & (bsftHidden | bsftSystem | bsftDirectory);
    // "*.txt; *.log" becomes "*.txt" and "*.log". An empty Mask becomes one empty part, which
    // matches nothing, so the list comes out empty.
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t semi = Mask.find(';', at);
        parts.push_back(Trim(Mask.substr(at, semi == std::string::npos ? std::string::npos : semi - at)));
        if (semi == std::string::npos)
            break;
        at = semi + 1;
    }
    // "*.*" is taken as "everything" here, so that names without a dot, such as "Makefile", match
    // too.
    auto matches = [&](const std::string& name) {
        for (const std::string& p : parts)
            if (p == "*.*" || p == "*" || (!p.empty() && MatchesMask(name, p)))
                return true;
        return false;
    };
    DIR* dir = OpenFolder(Folder);
    const int fd = ::dirfd(dir);
    std::vector<TbsFileEntry> out;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const bool dots = name == "." || name == "..";
        // The mask also applies to folders, and is tested before the status call to spare that
        // call for names that do not match.
        if (!matches(name))
            continue;
        bool known = false;
        const int a = EntryAttributes(fd, e->d_name, known);
        if (!known || (a & excluded) || (dots && !(word & bsftDirectory)))
            continue;
        // A folder "src" is stored as "[src]", the form SplitEnteredPath unwraps again. The sort
        // below sees the brackets too.
        if (all || (a & word))
            out.push_back({(a & bsftDirectory) ? "[" + name + "]" : name, a});
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const TbsFileEntry& a, const TbsFileEntry& b) { return NameOrder(a.Name, b.Name); });
    return out;
}

std::vector<std::string> ReadSubfolders(const std::string& Folder)
{
    DIR* dir = OpenFolder(Folder);
    const int fd = ::dirfd(dir);
    std::vector<std::string> out;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;   // ".", ".." and hidden folders
        bool known = false;
        // The type from readdir() saves a status call for plain files. Links and unknown types go
        // on, since a link may lead to a folder and some file systems report no type.
        if (e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
            continue;
        const int a = EntryAttributes(fd, e->d_name, known);
        if (known && (a & bsftDirectory) && !(a & bsftSystem))
            out.push_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), NameOrder);
    return out;
}

// "Text|*.txt|All|*" gives the rows Text with *.txt and All with *. Each pass needs a bar after
// the description, so in "Text|*.txt|All" the final "All" yields no row.
std::vector<TbsFilterItem> ParseFilterText(const std::string& Filter)
{
    std::vector<TbsFilterItem> items;
    std::string s = Filter;
    for (size_t bar; (bar = s.find('|')) != std::string::npos;) {
        TbsFilterItem item;
        item.Description = s.substr(0, bar);
        s.erase(0, bar + 1);
        const size_t next = s.find('|');
        // The last mask has no bar behind it: it takes the rest, and clearing s ends the loop.
        // "Text|" thus still gives a row, with an empty mask.
        if (next == std::string::npos) {
            item.Mask = s;
            s.clear();
        } else {
            item.Mask = s.substr(0, next);
            s.erase(0, next + 1);
        }
        items.push_back(std::move(item));
    }
    return items;
}
