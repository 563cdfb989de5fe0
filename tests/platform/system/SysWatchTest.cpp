// Mount tables and the directory watcher.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HangDeadline.h"
#include "SysTestSupport.h"

#include "DirectoryWatch.h"
#include "Mounts.h"
#include "SyncObjs.h"
#include "SysUtils.h"

namespace {

class SysMounts : public ::testing::Test {};
// gtest builds the fixture anew for every test, so a file or a stop signal left by one test cannot
// reach the next.
class SysWatch : public ::testing::Test {
protected:
    TTempFolder Dir;
    TWakeFd Stop;
    // File and folder names without nfWriteChange: entries that come, go or are renamed count
    // here, new contents alone do not.
    static constexpr uint32_t Names = nfFileNameChange | nfDirNameChange;
};

// Whether an inotify instance of this process watches the folder: /proc lists each watch of an inotify
// descriptor with its inode, so a test sees when the watching thread has made its watches.
bool InotifyWatches(const std::string& AFolder)
{
    struct stat st {};
    if (::stat(AFolder.c_str(), &st) != 0)
        return false;
    char ino[32];
    // fdinfo prints the inode in hex without a prefix, hence %lx. The blanks on both sides keep
    // inode 1a from matching "ino:1a2".
    std::snprintf(ino, sizeof ino, " ino:%lx ", static_cast<unsigned long>(st.st_ino));
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can close while the folder is being listed. With the error code such a link
        // reads as an empty path and is skipped instead of throwing.
        std::error_code ec;
        if (std::filesystem::read_symlink(fd.path(), ec).string() != "anon_inode:inotify")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        for (std::string line; std::getline(info, line);)
            if (line.rfind("inotify ", 0) == 0 && (line + " ").find(ino) != std::string::npos)
                return true;
    }
    return false;
}

std::string Kind(TMountKind k)
{
    // Indexed by the enumerator's value, so the order must be that of TMountKind; a kind without a
    // name here would read past the array.
    static const char* names[] = {"fixed", "removable", "remote", "optical", "ram"};
    return names[k];
}

}   // namespace

TEST_F(SysMounts, TheTableIsReadAsTheViewsListIt)
{
    TTempFolder dir;
    const std::string file = dir / "mounts";
    // Seven of these lines are expected back, in file order. The kernel's own file systems, the
    // tmpfs on /run, lines with too few fields and the relative mount point must drop out, and
    // \040, the table's octal escape for a blank, must be decoded.
    TTempFolder::WriteFile(file, "proc /proc proc rw,nosuid 0 0\n"
                                 "/dev/root / ext4 rw,relatime 0 0\n"
                                 "sysfs /sys sysfs rw 0 0\n"
                                 "/dev/sda1 /boot ext4 rw 0 0\n"
                                 "tmpfs /run tmpfs rw 0 0\n"
                                 "tmpfs /mnt/ram tmpfs rw 0 0\n"
                                 "server:/export /net/export nfs4 rw 0 0\n"
                                 "//host/share /srv/share cifs rw 0 0\n"
                                 "/dev/sr0 /media/user/DISC iso9660 ro 0 0\n"
                                 "/dev/sdz1 /run/media/user/USB\\040Stick vfat rw 0 0\n"
                                 "garbage\n"
                                 "a b\n"
                                 "none relative/point ext4 rw 0 0\n"
                                 "cgroup2 /mnt/cgroup cgroup2 rw 0 0\n"
                                 "\n");
    std::string got;
    for (const auto& m : EnumerateMounts(file))
        got += m.MountPoint + " " + m.Type + " " + Kind(m.Kind) + " " + m.RemoteName + "|";
    // A blank right before the bar stands for an empty RemoteName; just the two network mounts
    // carry their source there.
    EXPECT_EQ(got, "/ ext4 fixed |/boot ext4 fixed |/mnt/ram tmpfs ram |/net/export nfs4 remote server:/export|"
                   "/srv/share cifs remote //host/share|/media/user/DISC iso9660 optical |"
                   "/run/media/user/USB Stick vfat removable |");
    // Without a root entry "/" is still there; a missing file gives "/" alone.
    TTempFolder::WriteFile(file, "/dev/sda1 /boot ext4 rw 0 0\n");
    auto list = EnumerateMounts(file);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].MountPoint, "/");
    EXPECT_EQ(EnumerateMounts(dir / "missing").size(), 1u);
    TVolumeInfo v;
    ASSERT_TRUE(VolumeInfo(dir.Path(), v));
    EXPECT_GT(v.TotalBytes, 0);
    EXPECT_TRUE(v.CaseSensitive && v.CasePreserving);
    EXPECT_FALSE(VolumeInfo(dir / "missing", v));
}

TEST_F(SysWatch, ChangesInTheFolderAndASubfolderAreOneReport)
{
    ForceDirectories(Dir / "sub");
    TDirectoryWatch w(Dir.Path(), true, Names);
    // The waiting thread makes the watches, so a wait without time comes before the first change.
    // It also shows that "sub", made earlier, is not reported.
    EXPECT_EQ(w.Wait(Stop, 0), wcTimeout);
    TTempFolder::WriteFile(Dir / "a.txt", "a");
    ::rename((Dir / "a.txt").c_str(), (Dir / "b.txt").c_str());
    ::unlink((Dir / "b.txt").c_str());
    TTempFolder::WriteFile(Dir / "sub/c.txt", "c");
    ::unlink((Dir / "sub/c.txt").c_str());
    EXPECT_EQ(w.Wait(Stop, HangMs), wcChanged);
    // The quiet wait proves that no event of the five changes was left over for a second report.
    EXPECT_EQ(w.Wait(Stop, 200), wcTimeout);
    // A folder made after the watch began is watched too.
    ForceDirectories(Dir / "later");
    // The report on the new folder is taken, and quiet confirmed, before a file goes into it.
    // Otherwise the last wcChanged could still stem from the folder's own creation.
    EXPECT_EQ(w.Wait(Stop, HangMs), wcChanged);
    EXPECT_EQ(w.Wait(Stop, 100), wcTimeout);
    TTempFolder::WriteFile(Dir / "later/d.txt", "d");
    EXPECT_EQ(w.Wait(Stop, HangMs), wcChanged);
}

TEST_F(SysWatch, FiltersChooseTheKindsOfChange)
{
    // Made before the watches, so that writing it again further down changes its contents and not
    // the set of names.
    TTempFolder::WriteFile(Dir / "f.txt", "x");
    TDirectoryWatch files(Dir.Path(), false, nfFileNameChange);
    TDirectoryWatch folders(Dir.Path(), false, nfDirNameChange);
    TDirectoryWatch writes(Dir.Path(), false, nfWriteChange);
    EXPECT_EQ(files.Wait(Stop, 0), wcTimeout);
    EXPECT_EQ(folders.Wait(Stop, 0), wcTimeout);
    EXPECT_EQ(writes.Wait(Stop, 0), wcTimeout);
    ForceDirectories(Dir / "newdir");
    EXPECT_EQ(files.Wait(Stop, 150), wcTimeout);
    EXPECT_EQ(folders.Wait(Stop, HangMs), wcChanged);
    TTempFolder::WriteFile(Dir / "f.txt", "more");
    EXPECT_EQ(writes.Wait(Stop, HangMs), wcChanged);
    EXPECT_EQ(files.Wait(Stop, 150), wcTimeout);
}

TEST_F(SysWatch, StopEndsAWaitAndNewOptionsReAimIt)
{
    TTempFolder other;
    TDirectoryWatch w(Dir.Path(), false, Names);
    // Written by the waiting thread and read by the test's; -1 marks that no wait has returned
    // yet.
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = w.Wait(Stop, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Stop.Signal();
    waiter.join();
    EXPECT_EQ(result, wcStopped);
    // Takes the signal back, or the next wait on Stop would end as stopped at once.
    Stop.Drain();
    // Re-aimed while a wait runs: the wait goes on with the new folder.
    result = -1;
    // Nothing signals Stop this time, so the wait has a limit: a lost change then fails the test
    // instead of blocking the join for good.
    std::thread second([&] { result = w.Wait(Stop, HangMs); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    w.SetOptions(other.Path(), false, Names);
    // The waiting thread makes the new watches itself: the files are written once it has.
    EXPECT_TRUE(PollUntil([&] { return InotifyWatches(other.Path()) && !InotifyWatches(Dir.Path()); }));
    // wcChanged does not say which folder changed. That the old one no longer counts rests on the
    // poll above, which waits until its watch is gone.
    TTempFolder::WriteFile(Dir / "old.txt", "not watched any more");
    TTempFolder::WriteFile(other / "new.txt", "watched");
    second.join();
    EXPECT_EQ(result, wcChanged);
    EXPECT_EQ(w.Wait(Stop, 150), wcTimeout);
}

TEST_F(SysWatch, AMissingFolderIsAnErrorAndAVanishingOneChangesOnce)
{
    TDirectoryWatch missing(Dir / "missing", false, Names);
    EXPECT_EQ(missing.Wait(Stop, HangMs), wcError);
    ForceDirectories(Dir / "gone");
    TDirectoryWatch w(Dir / "gone", false, Names);
    // Without this wait the folder would vanish before it was ever watched, and the first answer
    // would be wcError, as for the missing folder above.
    EXPECT_EQ(w.Wait(Stop, 0), wcTimeout);
    ::rmdir((Dir / "gone").c_str());
    EXPECT_EQ(w.Wait(Stop, HangMs), wcChanged);
    EXPECT_EQ(w.Wait(Stop, HangMs), wcError);
    EXPECT_EQ(w.Wait(Stop, HangMs), wcError);
}

TEST_F(SysWatch, ABurstIsOneReportAndAnOverflowOneChange)
{
    TDirectoryWatch w(Dir.Path(), false, Names);
    EXPECT_EQ(w.Wait(Stop, 0), wcTimeout);
    // One creation event per file makes 10000, which fits the kernel's usual queue of 16384
    // events, so this round tests gathering without an overflow.
    for (int i = 0; i < 10000; ++i)
        TTempFolder::WriteFile(Dir / ("f" + std::to_string(i)), "");
    EXPECT_EQ(w.Wait(Stop, HangMs), wcChanged);
    EXPECT_EQ(w.Wait(Stop, 200), wcTimeout);
    // More than the kernel's queue holds: its overflow is one change.
    for (int i = 0; i < 10000; ++i) {
        // A rename queues two events, moved-from and moved-to: 10000 renames make 20000, more than
        // the usual 16384.
        const std::string f = Dir / ("f" + std::to_string(i));
        ::rename(f.c_str(), (f + "r").c_str());
    }
    EXPECT_EQ(w.Wait(Stop, HangMs), wcChanged);
    EXPECT_EQ(w.Wait(Stop, 200), wcTimeout);
}

TEST_F(SysWatch, SubtreesAreWatchedUpToTheLimitAndTheLimitIsLoggedOnce)
{
    for (int i = 0; i < TDirectoryWatch::MaxWatches + 20; ++i)
        ::mkdir((Dir / ("d" + std::to_string(i))).c_str(), 0755);
    // The capture spans both the constructor and the first wait, so the message is caught
    // whichever of them finds the limit.
    testing::internal::CaptureStderr();
    TDirectoryWatch w(Dir.Path(), true, Names);
    EXPECT_EQ(w.Wait(Stop, 0), wcTimeout);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.Watches(), TDirectoryWatch::MaxWatches);
    size_t lines = 0;
    // The search resumes one character past the last hit; without the step it would find the same
    // place forever.
    for (size_t at = 0; (at = logged.find("not watched", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 1u) << logged;
}
