// Mounted file systems as the shell views list them under "Computer", and the volume of a path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum TMountKind { mkFixed, mkRemovable, mkRemote, mkOptical, mkRam };

struct TMountInfo {
    std::string MountPoint;
    std::string Device;
    std::string Type;
    std::string Label;        // from /dev/disk/by-label; "" when the device has none
    TMountKind Kind = mkFixed;
    std::string RemoteName;   // the mount source for remote file systems
};

// The mounts of a mount table in the format of /proc/self/mounts (that file by default): "/" always, then
// devices under /dev/, network file systems and whatever is mounted under /media, /mnt or /run/media;
// pseudo file systems and lines that are no mount entry are skipped. In the file's order.
std::vector<TMountInfo> EnumerateMounts(const std::string& file = "/proc/self/mounts");

struct TVolumeInfo {
    bool CaseSensitive = true;
    bool CasePreserving = true;
    int64_t TotalBytes = 0;
    int64_t FreeBytes = 0;    // available to the user
};

// False when the path is on no readable volume.
bool VolumeInfo(const std::string& path, TVolumeInfo& info);
