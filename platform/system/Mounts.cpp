// Reading the mount table, labels and the kind of each mount.
#include "Mounts.h"

#include <dirent.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "SysUtils.h"

namespace {

// Builds a list of the mounts worth showing from a mount table and reads the size of a volume.
// EnumerateMounts splits each line into fields, decodes the escapes and drops pseudo file systems
// and mounts that are not on a device, remote, the root or below a media folder. What remains gets
// a label, found through the links in /dev/disk/by-label, and a kind, taken from its type, its
// path or the disk's removable flag in /sys/block. The list always contains exactly one "/" entry.
constexpr const char* RemoteTypes[] = {"nfs", "nfs4", "cifs", "smb3", "9p", "fuse.sshfs"};
// These are dropped before the path is looked at, so they stay out even when mounted below /mnt.
// tmpfs is not among them and can appear there.
constexpr const char* PseudoTypes[] = {"proc", "sysfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
                                       "tracefs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs",
                                       "autofs", "binfmt_misc", "efivarfs", "devtmpfs", "rpc_pipefs", "nsfs"};

bool OneOf(const std::string& s, std::initializer_list<const char*> list)
{
    for (const char* x : list)
        if (s == x)
            return true;
    return false;
}

template <size_t N>
bool OneOf(const std::string& s, const char* const (&list)[N])
{
    for (const char* x : list)
        if (s == x)
            return true;
    return false;
}

bool Under(const std::string& path, const char* folder)
{
    const std::string f = folder;
    // The folder itself does not count, and the slash test keeps "/mntx" from passing as below
    // "/mnt".
    return path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/';
}

bool UnderMediaFolders(const std::string& path)
{
    return Under(path, "/media") || Under(path, "/mnt") || Under(path, "/run/media");
}

// Mount tables write blanks and the like as \ooo octal escapes ("\040"); device links as "\x20".
std::string Unescape(const std::string& s, bool hex)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && !hex && i + 4 <= s.size() &&
            octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
            // Three octal digits make one byte: "\040" is 0, 4, 0, which gives 4 << 3 = 32, a
            // blank.
            out.push_back(char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0')));
            // Skips three characters; the loop's own ++i passes the fourth.
            i += 3;
        } else if (s[i] == '\\' && hex && i + 4 <= s.size() && s[i + 1] == 'x' &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out.push_back(char(std::stoi(s.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else
            out.push_back(s[i]);
    }
    return out;
}

std::string LabelOf(const std::string& device)
{
    if (device.compare(0, 5, "/dev/") != 0)
        return std::string();
    char real[4096];
    // Both sides are resolved to the real device node, because the table may name a device through
    // a link, such as one in /dev/mapper.
    if (!::realpath(device.c_str(), real))
        return std::string();
    DIR* dir = ::opendir("/dev/disk/by-label");
    if (!dir)
        return std::string();
    std::string label;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        char target[4096];
        const std::string link = std::string("/dev/disk/by-label/") + e->d_name;
        if (::realpath(link.c_str(), target) && std::string(target) == real) {
            label = Unescape(e->d_name, true);
            break;
        }
    }
    ::closedir(dir);
    return label;
}

bool Removable(const std::string& device, const std::string& mountPoint)
{
    // Mounts below /media and /run/media count as removable without asking the disk. Those below
    // /mnt are often fixed disks, so the device decides.
    if (UnderMediaFolders(mountPoint) && !Under(mountPoint, "/mnt"))
        return true;
    if (device.compare(0, 5, "/dev/") != 0)
        return false;
    char real[4096];
    std::string name = ::realpath(device.c_str(), real) ? ExtractFileName(real) : ExtractFileName(device);
    // A partition's disk: "sdb1" belongs to "sdb", "mmcblk0p1" to "mmcblk0", "nvme0n1p2" to "nvme0n1".
    for (std::string disk = name; !disk.empty(); disk.pop_back()) {
        std::ifstream f("/sys/block/" + disk + "/removable");
        int v = 0;
        if (f >> v)
            return v == 1;
    }
    return false;
}

}   // namespace

std::vector<TMountInfo> EnumerateMounts(const std::string& file)
{
    std::vector<TMountInfo> out;
    std::ifstream in(file);
    std::string line;
    bool root = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, point, type, options;
        if (!(fields >> device >> point >> type >> options) || point[0] != '/')
            continue;   // no mount entry
        // Decoded after the split: a blank in a mount point would otherwise break it into two
        // fields.
        device = Unescape(device, false);
        point = Unescape(point, false);
        if (OneOf(type, PseudoTypes))
            continue;
        const bool remote = OneOf(type, RemoteTypes);
        const bool isRoot = point == "/";
        if (!isRoot && device.compare(0, 5, "/dev/") != 0 && !remote && !UnderMediaFolders(point))
            continue;
        if (isRoot) {
            // A skipped duplicate root leaves the earlier entry in place.
            if (root)
                continue;   // the first "/" (an over-mount lists it again)
            root = true;
        }
        TMountInfo m;
        m.MountPoint = point;
        m.Device = device;
        m.Type = type;
        m.Label = LabelOf(device);
        // The order matters: a disc below /media is optical and a network share there is remote,
        // and neither reaches the removable test. A mount that matches nothing keeps the default
        // kind.
        if (OneOf(type, {"iso9660", "udf"}))
            m.Kind = mkOptical;
        else if (OneOf(type, {"tmpfs", "ramfs"}))
            m.Kind = mkRam;
        else if (remote)
            m.Kind = mkRemote;
        else if (Removable(device, point))
            m.Kind = mkRemovable;
        if (remote)
            m.RemoteName = device;
        out.push_back(m);
    }
    // Callers can rely on a "/" entry even when the table is unreadable or lists none; it goes to
    // the front.
    if (!root) {
        TMountInfo m;
        m.MountPoint = "/";
        out.insert(out.begin(), m);
    }
    return out;
}

bool VolumeInfo(const std::string& path, TVolumeInfo& info)
{
    struct statvfs v {};
    if (::statvfs(path.c_str(), &v) != 0)
        return false;
    // Reset only after statvfs succeeded, so on failure the caller's data stays as it was.
    info = TVolumeInfo{};
    // Block counts are in units of f_frsize: 1000 blocks of 4096 bytes make 4096000. Free space
    // uses f_bavail, which leaves out blocks reserved for the superuser.
    info.TotalBytes = int64_t(v.f_blocks) * int64_t(v.f_frsize);
    info.FreeBytes = int64_t(v.f_bavail) * int64_t(v.f_frsize);
    return true;
}
