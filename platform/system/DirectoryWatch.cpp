// inotify watches of a folder tree and the waiting loop.
#include "DirectoryWatch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "SyncObjs.h"
#include "SysUtils.h"

namespace {

// Turns inotify events for a folder, or a folder tree, into one merged "something changed" answer
// for a single waiting thread. SetOptions stores new options under a lock, marks them dirty and
// wakes the waiter through an eventfd. The waiter then rebuilds the watches from its own copy of
// the options, so the map of watches needs no lock. Wait polls the stop descriptor, the eventfd
// and inotify together, and ReadEvents checks what arrived against the filters while it keeps the
// map in step with the tree.
void LogLine(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

uint32_t MaskOf(uint32_t filters, bool subtree)
{
    // The root's own deletion or move must be seen whatever the filters are, and IN_ONLYDIR makes
    // adding a watch fail on anything but a folder.
    uint32_t m = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (filters & (nfFileNameChange | nfDirNameChange))
        m |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filters & (nfAttributeChange | nfSecurityChange))
        m |= IN_ATTRIB;
    if (filters & (nfSizeChange | nfWriteChange))
        m |= IN_MODIFY | IN_CLOSE_WRITE;
    // These bits are set even when no name filter asks for them, so ReadEvents has to test the
    // filters again before it reports such an event.
    if (subtree)
        m |= IN_CREATE | IN_MOVED_TO;   // new folders get watches of their own
    return m;
}

int64_t NowMs()
{
    // The steady clock does not jump when the system time is set, so deadlines built on it hold.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}   // namespace

TDirectoryWatch::TDirectoryWatch(const std::string& path, bool subtree, uint32_t filters)
    : FPath(path), FSubtree(subtree), FFilters(filters)
{
    // Both descriptors are non-blocking because they are read in loops that end when nothing is
    // left. No watch is made here: FDirty starts true, so the first Prepare or Wait builds them.
    FInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    FInterrupt = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TDirectoryWatch::~TDirectoryWatch()
{
    if (FInotify >= 0)
        ::close(FInotify);
    if (FInterrupt >= 0)
        ::close(FInterrupt);
}

void TDirectoryWatch::SetOptions(const std::string& path, bool subtree, uint32_t filters)
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        FPath = path;
        FSubtree = subtree;
        FFilters = filters;
        // Set under the same lock as the options, and before the wake-up, so the woken thread
        // finds a complete new set.
        FDirty = true;
    }
    // Nothing is closed under the waiting thread: it is woken and makes the new watches itself.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(FInterrupt, &one, sizeof one);
}

// FWatches is not guarded by FLock but belongs to the waiting thread, so the count is meant for
// that thread.
int TDirectoryWatch::Watches() const { return int(FWatches.size()); }

void TDirectoryWatch::Prepare()
{
    bool dirty;
    {
        std::lock_guard<std::mutex> guard(FLock);
        // The flag is copied out and the lock released first, because Rebuild takes FLock itself
        // and a std::mutex cannot be locked twice by one thread.
        dirty = FDirty;
    }
    if (dirty)
        Rebuild();
}

bool TDirectoryWatch::AddOne(const std::string& path)
{
    if (int(FWatches.size()) >= MaxWatches) {
        if (!FLimitLogged)
            LogLine(Format("directory watch: more than %d folders under %s; the rest is not watched", MaxWatches,
                           FActivePath.c_str()));
        FLimitLogged = true;
        return false;
    }
    const int wd = ::inotify_add_watch(FInotify, path.c_str(), MaskOf(FActiveFilters, FActiveSubtree));
    if (wd < 0) {
        // The limit is logged once per rebuild. Other failures, such as a folder that vanished
        // meanwhile, pass silently and just leave that folder unwatched.
        if (errno == ENOSPC && !FLimitLogged) {
            LogLine("directory watch: the system's limit of watches is reached (fs.inotify.max_user_watches)");
            FLimitLogged = true;
        }
        return false;
    }
    // The kernel returns the same number for a folder it already watches, so adding one again only
    // refreshes its path.
    FWatches[wd] = path;
    return true;
}

void TDirectoryWatch::AddTree(const std::string& path, int depthLeft)
{
    // The watch is added before the folder is read, so a subfolder created during the listing
    // raises an event. At depth 0 a folder still gets its watch, but its subfolders do not.
    if (!AddOne(path) || depthLeft <= 0)
        return;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return;
    // Subfolders are collected first and visited after closedir, so the recursion holds one
    // directory handle open at a time.
    std::vector<std::string> subs;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const std::string child = JoinPath(path, e->d_name);
        struct stat st {};
        // Links are not followed: a link to a folder above would watch the tree without end.
        if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            subs.push_back(child);
    }
    ::closedir(dir);
    for (const auto& s : subs)
        AddTree(s, depthLeft - 1);
}

void TDirectoryWatch::Rebuild()
{
    for (auto& [wd, path] : FWatches)
        ::inotify_rm_watch(FInotify, wd);
    // Removing watches queues IN_IGNORED events, so the queue is emptied after the removal and not
    // before it.
    FWatches.clear();
    // Events of the old watches still queued are dropped.
    char buf[4096];
    while (::read(FInotify, buf, sizeof buf) > 0) {
    }
    {
        std::lock_guard<std::mutex> guard(FLock);
        FActivePath = FPath;
        FActiveSubtree = FSubtree;
        FActiveFilters = FFilters;
        // Cleared together with the copying, so a SetOptions that comes later sets it again and
        // causes another rebuild.
        FDirty = false;
    }
    // New options get a fresh start: an earlier failure or a lost root no longer counts.
    FRootGone = false;
    FFailed = false;
    FLimitLogged = false;
    struct stat st {};
    if (FInotify < 0 || ::stat(FActivePath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        FFailed = true;
        return;
    }
    if (FActiveSubtree)
        AddTree(FActivePath, 64);
    else
        AddOne(FActivePath);
    FRoot = -1;
    for (auto& [wd, path] : FWatches)
        if (path == FActivePath)
            FRoot = wd;
    // A subfolder without a watch is tolerated, but without the root's watch the whole object
    // reports errors until the options change.
    if (FRoot < 0)
        FFailed = true;
}

bool TDirectoryWatch::ReadEvents()
{
    alignas(inotify_event) char buf[16384];
    bool relevant = false;
    for (;;) {
        const ssize_t n = ::read(FInotify, buf, sizeof buf);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            // Advanced before any of the checks, so each "continue" below goes on with the next
            // record. The len field includes the padding after the name.
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                relevant = true;   // the kernel's queue overflowed: one change, whatever it was
                continue;
            }
            auto it = FWatches.find(e->wd);
            if (it == FWatches.end())
                continue;
            if (e->wd == FRoot && (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                FRootGone = true;
                relevant = true;
                continue;
            }
            // The kernel has dropped this watch, for example because the folder was deleted, so
            // its number must leave the map.
            if (e->mask & IN_IGNORED) {
                FWatches.erase(it);
                continue;
            }
            const bool dir = (e->mask & IN_ISDIR) != 0;
            const std::string name = e->len ? std::string(e->name) : std::string();
            // A folder that appears may already have contents, so its whole subtree is added, not
            // just the folder itself.
            if (dir && FActiveSubtree && (e->mask & (IN_CREATE | IN_MOVED_TO)) && !name.empty())
                AddTree(JoinPath(it->second, name), 64);
            const uint32_t nameMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
            // With nfWriteChange alone and subtree on, a new folder gets its watch above, but
            // relevant stays false here.
            if ((e->mask & nameMask) && (FActiveFilters & (dir ? nfDirNameChange : nfFileNameChange)))
                relevant = true;
            if ((e->mask & IN_ATTRIB) && (FActiveFilters & (nfAttributeChange | nfSecurityChange)))
                relevant = true;
            if ((e->mask & (IN_MODIFY | IN_CLOSE_WRITE)) && (FActiveFilters & (nfSizeChange | nfWriteChange)))
                relevant = true;
        }
    }
    return relevant;
}

TWatchResult TDirectoryWatch::Wait(const TWakeFd& stop, int timeoutMs)
{
    // INT64_MAX stands for "no deadline". The end is fixed once, so interruptions and irrelevant
    // events do not lengthen the wait.
    const int64_t end = timeoutMs < 0 ? INT64_MAX : NowMs() + timeoutMs;
    for (;;) {
        bool dirty;
        {
            std::lock_guard<std::mutex> guard(FLock);
            dirty = FDirty;
        }
        if (dirty)
            Rebuild();
        if (FFailed)
            return wcError;
        if (FRootGone) {
            // Reported once already: the folder is gone.
            FFailed = true;
            return wcError;
        }
        pollfd fds[3] = {{stop.Fd(), POLLIN, 0}, {FInterrupt, POLLIN, 0}, {FInotify, POLLIN, 0}};
        const int64_t left = end == INT64_MAX ? -1 : std::max<int64_t>(0, end - NowMs());
        const int r = ::poll(fds, 3, left < 0 ? -1 : int(std::min<int64_t>(left, INT_MAX)));
        if (r < 0 && errno != EINTR)
            return wcError;
        // Tested before the other descriptors, so a stop wins over changes that arrived at the
        // same time.
        if (fds[0].revents)
            return wcStopped;
        if (fds[1].revents) {
            uint64_t v;
            while (::read(FInterrupt, &v, sizeof v) == sizeof v) {
            }
            continue;   // new options: the watches are made anew above
        }
        if (fds[2].revents && ReadEvents()) {
            // A burst is one report: what follows within the merge window joins it, while it keeps coming.
            const int64_t cap = NowMs() + 20 * MergeMs;
            for (;;) {
                pollfd more[2] = {{FInotify, POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
                if (::poll(more, 2, MergeMs) <= 0 || more[1].revents || NowMs() > cap)
                    break;
                // The result is not needed, since the report is already due; the call empties the
                // queue and keeps the watches up to date.
                ReadEvents();
            }
            // (A folder gone is reported as this change; the next wait reports the error.)
            return wcChanged;
        }
        if (r == 0 && NowMs() >= end)
            return wcTimeout;
    }
}
