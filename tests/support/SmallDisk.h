// A small disk for tests of what a full disk does: a tmpfs of a given size mounted over a folder, in a mount
// namespace of the calling thread's own, so that nothing outside the test sees it and it goes when the
// process ends. The calling thread and the threads and processes it starts from then on see it; other
// processes reach it through /proc/<pid>/root of one of those.
//
// As root the thread takes a mount namespace of its own; otherwise a user namespace with it (which asks a
// process with one thread). Where neither can be had, the helper fails with the reason: the test fails
// then, it never passes without its disk.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace smalldisk {

inline bool WriteProcFile(const char* Path, const std::string& Text)
{
    const int fd = open(Path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, Text.data(), Text.size()) == ssize_t(Text.size());
    close(fd);
    return written;
}

}  // namespace smalldisk

// Mounts a tmpfs of Bytes (rounded up to pages) over Folder, which must exist; what the folder held is hidden
// while the disk is there. False with the step and the system's reason in Error.
inline bool MountSmallDisk(const std::string& Folder, size_t Bytes, std::string* Error)
{
    auto fail = [&](const std::string& Step) {
        if (Error)
            *Error = Step + ": " + std::strerror(errno);
        return false;
    };
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            return fail("unshare(CLONE_NEWNS)");
    } else {
        const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return fail("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        if (!smalldisk::WriteProcFile("/proc/self/setgroups", "deny") ||
            !smalldisk::WriteProcFile("/proc/self/uid_map", uid + " " + uid + " 1") ||
            !smalldisk::WriteProcFile("/proc/self/gid_map", gid + " " + gid + " 1"))
            return fail("the user namespace's id maps");
    }
    // The mounts made from here on stay in this namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail("making / private");
    const std::string options = "size=" + std::to_string(Bytes) + ",mode=0755";
    if (mount("tmpfs", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return fail("mounting a tmpfs on " + Folder);
    return true;
}

// Takes the disk away again (what was on it goes), so that the folder can be removed.
inline void UnmountSmallDisk(const std::string& Folder) { umount2(Folder.c_str(), MNT_DETACH); }
