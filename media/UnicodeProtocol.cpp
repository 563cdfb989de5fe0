#include "UnicodeProtocol.h"

#include "FFmpegEntries.h"
#include "ScopeExit.h"
#include "Streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace {

const std::string UnicodePrefix = "unicode:utf8:";
const std::string FilePrefix = "file:";
// The libraries' own buffer size for files: larger buffers make the demuxers' many short seeks re-read
// more and analyse measurably slower.
constexpr int IOBufferSize = 32768;
// What a writer of a file that can seek (a regular file, a block device, a stream object) gathers before it
// writes, as the libraries' own file protocol does: the muxers mark a flush point after each packet, and a
// context without a minimum wrote each packet with a call of its own. A FIFO, a pipe or a character device
// is still written packet by packet, so that its reader gets each packet as it is made.
constexpr int WriteBlockSize = 256 * 1024;
// The write calls every writer made (for the tests, which count them for a conversion).
std::atomic<int64_t> WriteCallCount{0};

// The scheme of a URL: letters before the first ":", which comes before any "/".
std::string SchemeOf(const std::string& AName)
{
    const size_t colon = AName.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    for (size_t i = 0; i < colon; ++i) {
        const char c = AName[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return {};
    }
    return AName.substr(0, colon);
}

bool PathExists(const std::string& APath)
{
    struct stat st;
    return !APath.empty() && stat(APath.c_str(), &st) == 0;
}

}  // namespace

bool IsNetworkName(const std::string& AFileName)
{
    static const char* const Kept[] = {"http", "https", "rtp", "tcp", "udp", "pipe", "stream"};
    const std::string scheme = SchemeOf(AFileName);
    if (scheme.empty())
        return false;
    for (const char* kept : Kept)
        if (scheme == kept)
            return !PathExists(AFileName);
    return false;
}

std::string LocalFileName(const std::string& AFileName)
{
    return IsUnicodeURL(AFileName) ? UnicodeURLToFileName(AFileName) : AFileName;
}

namespace {

// The folder part of a path ("." for a bare name) and its last component.
std::string FolderOf(const std::string& APath)
{
    const size_t slash = APath.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : APath.substr(0, slash);
}

std::string NameOf(const std::string& APath)
{
    const size_t slash = APath.rfind('/');
    return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

bool SameIdentity(const struct stat& A, const struct stat& B)
{
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

}  // namespace

bool SameLocalFile(const std::string& AName1, const std::string& AName2)
{
    if (IsNetworkName(AName1) || IsNetworkName(AName2))
        return false;
    const std::string a = LocalFileName(AName1), b = LocalFileName(AName2);
    struct stat sa, sb;
    const bool hasA = stat(a.c_str(), &sa) == 0, hasB = stat(b.c_str(), &sb) == 0;
    if (hasA || hasB)
        return hasA && hasB && SameIdentity(sa, sb);
    return !NameOf(a).empty() && NameOf(a) == NameOf(b) && stat(FolderOf(a).c_str(), &sa) == 0 &&
           stat(FolderOf(b).c_str(), &sb) == 0 && SameIdentity(sa, sb);
}

std::string NarrowFileName(const std::string& AFileName)
{
    if (IsNetworkName(AFileName))
        return AFileName;
    return FilePrefix + LocalFileName(AFileName);
}

std::string WidenFileName(const std::string& AText)
{
    if (IsUnicodeURL(AText))
        return UnicodeURLToFileName(AText);
    if (AText.compare(0, FilePrefix.size(), FilePrefix) == 0)
        return AText.substr(FilePrefix.size());
    return AText;
}

bool NeedsUnicodeProtocol(const std::string&)
{
    return false;
}

std::string MakeUnicodeURL(const std::string& AFileName)
{
    return UnicodePrefix + AFileName;
}

bool IsUnicodeURL(const std::string& AText)
{
    return AText.size() > UnicodePrefix.size() && AText.compare(0, UnicodePrefix.size(), UnicodePrefix) == 0;
}

std::string UnicodeURLToFileName(const std::string& AText)
{
    std::string rest = AText;
    for (int i = 0; i < 2; ++i) {
        const size_t colon = rest.find(':');
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    return rest;
}

void RegisterUnicodeProtocol()
{
}

// Stream objects

namespace {

const std::string StreamPrefix = "stream:";

struct TStreamRegistry {
    std::mutex Lock;
    std::set<TStream*> Streams;
};

TStreamRegistry& Registry()
{
    static TStreamRegistry registry;
    return registry;
}

}  // namespace

void RegisterMediaStream(TStream* AStream)
{
    std::lock_guard<std::mutex> lock(Registry().Lock);
    Registry().Streams.insert(AStream);
}

void UnregisterMediaStream(TStream* AStream)
{
    std::lock_guard<std::mutex> lock(Registry().Lock);
    Registry().Streams.erase(AStream);
}

TStream* FindMediaStream(const std::string& AFileName)
{
    if (AFileName.compare(0, StreamPrefix.size(), StreamPrefix) != 0)
        return nullptr;
    const char* digits = AFileName.c_str() + StreamPrefix.size();
    char* end = nullptr;
    errno = 0;
    const unsigned long long address = std::strtoull(digits, &end, 10);
    if (end == digits || *end != ':' || errno != 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(Registry().Lock);
    for (TStream* stream : Registry().Streams)
        if (reinterpret_cast<uintptr_t>(stream) == address)
            return stream;
    return nullptr;
}

// TFFFileIO

TFFFileIO::~TFFFileIO()
{
    Close();
    Discard();
}

int TFFFileIO::OpenRead(const std::string& APath)
{
    Close();
    // Opening a FIFO for reading waits for a writer, a device may wait too: every file is opened without
    // waiting (whatever stands under the name by then), and a FIFO's wait happens in WaitReadable, where the
    // interrupt callback or the wait limit can end it. Reads wait as usual afterwards.
    FHandle = open(APath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FHandle < 0)
        return AVERROR(errno);
    struct stat st;
    int r = fstat(FHandle, &st) == 0 ? 0 : AVERROR(errno);
    if (r == 0 && S_ISFIFO(st.st_mode))
        r = WaitReadable();
    const int flags = r == 0 ? fcntl(FHandle, F_GETFL) : 0;
    if (r == 0 && (flags < 0 || fcntl(FHandle, F_SETFL, flags & ~O_NONBLOCK) < 0))
        r = AVERROR(errno);
    if (r < 0) {
        Close();
        return r;
    }
    if (FKeepFifo && S_ISFIFO(st.st_mode))
        FKept = std::make_shared<TKeptFifo>();
    return AttachFile(false);
}

TKeptFifo::~TKeptFifo()
{
    if (Handle >= 0)
        close(Handle);
}

std::shared_ptr<TKeptFifo> TFFFileIO::TakeKeptFifo()
{
    if (!FKept || FHandle < 0)
        return nullptr;
    std::shared_ptr<TKeptFifo> kept = std::move(FKept);
    kept->Handle = FHandle;
    FHandle = -1;
    return kept;
}

int TFFFileIO::OpenKeptFifo(const std::shared_ptr<TKeptFifo>& AKept)
{
    Close();
    FHandle = AKept->Handle;
    AKept->Handle = -1;
    FReplay = std::move(AKept->Bytes);
    AKept->Bytes.clear();
    FReplayAt = 0;
    if (FHandle < 0)
        return AVERROR(EBADF);
    return AttachFile(false);
}

int TFFFileIO::OpenDescriptor(int AHandle)
{
    Close();
    FHandle = fcntl(AHandle, F_DUPFD_CLOEXEC, 0);
    if (FHandle < 0)
        return AVERROR(errno);
    return AttachFile(false);
}

namespace {

// The innermost wait mark of this thread.
thread_local std::atomic<bool>* WaitMark = nullptr;

}  // namespace

TInputWaitMark::TInputWaitMark(std::atomic<bool>& AWaiting) : FOuter(WaitMark)
{
    AWaiting = false;
    WaitMark = &AWaiting;
}

TInputWaitMark::~TInputWaitMark()
{
    WaitMark = FOuter;
}

int TFFFileIO::WaitReadable()
{
    // Until data (or the writer's end) is there; a FIFO that never had a writer reports neither, so the
    // first writer is awaited too.
    std::atomic<bool>* mark = WaitMark;
    if (mark)
        *mark = true;
    const TScopeExit waited([mark] {
        if (mark)
            *mark = false;
    });
    using TClock = std::chrono::steady_clock;
    const bool interruptible = FInterrupt && FInterrupt->callback;
    const TClock::time_point deadline = TClock::now() + std::chrono::microseconds(FWaitLimit);
    for (;;) {
        if (interruptible && FInterrupt->callback(FInterrupt->opaque))
            return AVERROR_EXIT;
        int timeout = interruptible ? 50 : -1;
        if (FWaitLimit > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
            if (left <= 0) {
                FWaitedOut = true;
                return AVERROR_NO_DATA;
            }
            timeout = timeout < 0 ? int(std::min<int64_t>(left, INT_MAX)) : int(std::min<int64_t>(left, timeout));
        }
        pollfd p{FHandle, POLLIN, 0};
        const int r = poll(&p, 1, timeout);
        if (r > 0)
            return 0;
        if (r < 0 && errno != EINTR)
            return AVERROR(errno);
    }
}

int TFFFileIO::WaitWritable()
{
    // Until the reader has taken some of what is there, or has gone (the write then fails with EPIPE).
    for (;;) {
        pollfd p{FHandle, POLLOUT, 0};
        const int r = poll(&p, 1, 50);
        if (r > 0)
            return 0;
        if (r < 0 && errno != EINTR)
            return AVERROR(errno);
        if (r == 0 && FInterrupt && FInterrupt->callback && FInterrupt->callback(FInterrupt->opaque))
            return AVERROR_EXIT;
    }
}

int TFFFileIO::OpenWrite(const std::string& APath)
{
    Close();
    // Created only when it did not exist: try an exclusive create first.
    FHandle = open(APath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    FCreated = FHandle >= 0;
    if (FHandle < 0 && errno == EEXIST) {
        // Opening a FIFO for writing waits for a reader, a device may wait too: the file is opened without
        // waiting, and a FIFO without a reader is opened again in short steps until one comes or the
        // interrupt callback asks.
        const int r = OpenExistingForWrite(APath);
        if (r < 0)
            return r;
    }
    if (FHandle < 0)
        return AVERROR(errno);
    return AttachFile(true);
}

int TFFFileIO::OpenExistingForWrite(const std::string& APath)
{
    const bool interruptible = FInterrupt && FInterrupt->callback;
    for (;;) {
        FHandle = open(APath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (FHandle >= 0)
            break;
        if (errno == EINTR)
            continue;
        // ENXIO: a FIFO that no reader has open (or a device that is not there).
        const int error = errno;
        struct stat st;
        if (error != ENXIO || stat(APath.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
            return AVERROR(error);
        if (!interruptible) {
            // Nothing can end the wait: the reader is awaited as a plain open awaits it.
            FHandle = open(APath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (FHandle < 0 && errno == EINTR)
                continue;
            return FHandle < 0 ? AVERROR(errno) : 0;
        }
        if (FInterrupt->callback(FInterrupt->opaque))
            return AVERROR_EXIT;
        poll(nullptr, 0, 50);
    }
    // A FIFO stays non-blocking: WritePacket waits for room itself, where the interrupt callback can end
    // the wait. Anything else writes as usual.
    struct stat st;
    int flags = 0;
    if (fstat(FHandle, &st) != 0 ||
        ((!S_ISFIFO(st.st_mode) || !interruptible) &&
         ((flags = fcntl(FHandle, F_GETFL)) < 0 || fcntl(FHandle, F_SETFL, flags & ~O_NONBLOCK) < 0))) {
        const int error = errno;
        close(FHandle);
        FHandle = -1;
        return AVERROR(error);
    }
    return 0;
}

const char* EngineErrorText(int ACode)
{
    switch (ACode) {
    case AVERROR_NO_TEMPORARY:
        return "No temporary file can be made in its folder, and the existing file is not overwritten in place";
    case AVERROR_NO_MEDIA:
        return "Nothing usable was found in the data read from it";
    case AVERROR_NO_DATA:
        return "No data came from it (a FIFO without a writer, or an input with nothing to read)";
    default:
        return nullptr;
    }
}

namespace {

// The file a path names, a link followed (the path itself when it cannot be resolved).
std::string TargetOf(const std::string& APath)
{
    std::string target = APath;
    if (char* real = realpath(APath.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    return target;
}

// AVERROR(ENAMETOOLONG) when no file can ever have the path: it is longer than the system takes, or its
// last part is longer than the file system of its folder takes; else 0. Measured, not looked up: some file
// systems answer the lookup of an over-long name with "not found", and only the last step, the rename onto
// that name, would then fail.
int CheckNameLength(const std::string& APath)
{
    if (APath.size() >= PATH_MAX)
        return AVERROR(ENAMETOOLONG);
    long limit = pathconf(FolderOf(APath).c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    return NameOf(APath).size() > size_t(limit) ? AVERROR(ENAMETOOLONG) : 0;
}

}  // namespace

int TFFFileIO::CheckCreatable(const std::string& APath)
{
    if (const int tooLong = CheckNameLength(APath); tooLong < 0)
        return tooLong;
    struct stat st;
    if (stat(APath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return AVERROR(EISDIR);
        if (access(APath.c_str(), W_OK) != 0)
            return AVERROR(errno);
        // A regular file is replaced by a temporary made beside it.
        if (!S_ISREG(st.st_mode))
            return 0;
        return access(FolderOf(TargetOf(APath)).c_str(), W_OK | X_OK) == 0 ? 0 : AVERROR_NO_TEMPORARY;
    }
    if (errno != ENOENT)
        return AVERROR(errno);
    return access(FolderOf(APath).c_str(), W_OK | X_OK) == 0 ? 0 : AVERROR(errno);
}

// Output temporaries

namespace {

// A temporary's name: "." + the output's name + ".~" + 8 random hex digits + 8 check digits + ".tmp". The
// check digits (a hash of the name part and the random digits) tell the engine's own temporaries from a
// user's files of a similar shape.
const std::string TempMark = ".~";
const std::string TempSuffix = ".tmp";
constexpr size_t TempDigits = 16;
// A leftover is removed only once it has not changed for this long (seconds): another process that has
// just made its temporary may not hold its lock yet.
constexpr time_t LeftoverAge = 2;

uint32_t TempCheck(const std::string& ABase, const std::string& ARandom)
{
    uint32_t hash = 2166136261u;
    for (char c : "output temporary:" + ABase + ":" + ARandom) {
        hash ^= uint8_t(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string Hex8(uint32_t AValue)
{
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", AValue);
    return text;
}

// The output's name as the temporary carries it: cut at a character boundary so that the whole name fits
// the file system's limit.
std::string TempBase(const std::string& AName)
{
    const size_t room = NAME_MAX - 1 - TempMark.size() - TempDigits - TempSuffix.size();
    std::string base = AName;
    if (base.size() > room) {
        size_t cut = room;
        while (cut > 0 && (uint8_t(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
    }
    return base;
}

bool IsTemporaryName(const std::string& AName)
{
    const size_t fixed = 1 + TempMark.size() + TempDigits + TempSuffix.size();
    if (AName.size() <= fixed || AName[0] != '.' ||
        AName.compare(AName.size() - TempSuffix.size(), TempSuffix.size(), TempSuffix) != 0)
        return false;
    const size_t digits = AName.size() - TempSuffix.size() - TempDigits;
    if (AName.compare(digits - TempMark.size(), TempMark.size(), TempMark) != 0)
        return false;
    for (size_t i = digits; i < digits + TempDigits; ++i)
        if (!((AName[i] >= '0' && AName[i] <= '9') || (AName[i] >= 'a' && AName[i] <= 'f')))
            return false;
    const std::string base = AName.substr(1, digits - TempMark.size() - 1);
    return Hex8(TempCheck(base, AName.substr(digits, 8))) == AName.substr(digits + 8, 8);
}

// Process-wide: making a temporary and cleaning a folder take turns, and this process's own temporaries
// are known by identity, so that a clean-up never takes one of them for a leftover, whatever locks the
// file system keeps.
struct TTemporaries {
    std::mutex Lock;
    std::set<std::pair<dev_t, ino_t>> Live;
    std::mt19937 Random{std::random_device{}()};
};

TTemporaries& Temporaries()
{
    static TTemporaries temporaries;
    return temporaries;
}

// Removes the leftover temporaries of a folder; under the lock.
void RemoveLeftovers(int AFolder)
{
    const int handle = openat(AFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    DIR* dir = fdopendir(handle);
    if (!dir) {
        close(handle);
        return;
    }
    const time_t now = std::time(nullptr);
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name))
            continue;
        const int fd = openat(AFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st, named;
        // A writer holds its temporary locked for as long as it lives.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            !Temporaries().Live.count({st.st_dev, st.st_ino}) && now - st.st_mtime >= LeftoverAge &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(AFolder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameIdentity(st, named))
            unlinkat(AFolder, name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}

}  // namespace

int TFFFileIO::OpenOutput(const std::string& APath)
{
    Close();
    Discard();
    FKeptAs.clear();
    if (const int tooLong = CheckNameLength(APath); tooLong < 0)
        return tooLong;
    struct stat st, lst;
    const bool exists = stat(APath.c_str(), &st) == 0;
    const bool link = lstat(APath.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    if ((exists && !S_ISREG(st.st_mode)) || (link && !exists))
        return OpenWrite(APath);
    // A file that may not be written is not replaced either.
    if (exists && access(APath.c_str(), W_OK) != 0)
        return AVERROR(errno);
    const std::string target = link ? TargetOf(APath) : APath;
    const std::string folder = FolderOf(target);
    const int folderHandle = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderHandle < 0)
        return AVERROR(errno);
    const std::string base = TempBase(NameOf(target));
    TTemporaries& temporaries = Temporaries();
    std::string name;
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(temporaries.Lock);
        RemoveLeftovers(folderHandle);
        for (int attempt = 0; attempt < 100 && FHandle < 0; ++attempt) {
            const std::string random = Hex8(uint32_t(temporaries.Random()));
            name = "." + base + TempMark + random + Hex8(TempCheck(base, random)) + TempSuffix;
            FHandle = openat(folderHandle, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FHandle < 0 && errno != EEXIST)
                break;
        }
        error = errno;
        struct stat own;
        if (FHandle >= 0 && fstat(FHandle, &own) == 0) {
            // The lock lasts until the file is closed, and never longer than this process.
            flock(FHandle, LOCK_EX | LOCK_NB);
            temporaries.Live.insert({own.st_dev, own.st_ino});
            FDevice = own.st_dev;
            FInode = own.st_ino;
        }
    }
    if (FHandle < 0) {
        close(folderHandle);
        // An existing file whose folder takes no new file is left as it is: rewritten in place, a failure
        // or a kill on the way would leave neither it nor a whole new file.
        if (exists && (error == EACCES || error == EPERM))
            return AVERROR_NO_TEMPORARY;
        return AVERROR(error);
    }
    FFolder = folderHandle;
    FTempName = name;
    FFinalName = NameOf(target);
    FFinalFolder = folder;
    FCreated = true;
    if (exists)
        fchmod(FHandle, st.st_mode & 07777);
    const int result = AttachFile(true);
    if (result < 0)
        Discard();
    return result;
}

namespace {

// Renames AFrom to ATo in a folder unless ATo exists: 0, or errno (EEXIST when it does). A file system
// without the no-replace rename gets a new link and the old name's removal, which refuse a taken name too.
int RenameNoReplace(int AFolder, const std::string& AFrom, const std::string& ATo)
{
    if (renameat2(AFolder, AFrom.c_str(), AFolder, ATo.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (linkat(AFolder, AFrom.c_str(), AFolder, ATo.c_str(), 0) != 0)
        return errno;
    unlinkat(AFolder, AFrom.c_str(), 0);
    return 0;
}

// "NAME_N.EXT" for "NAME.EXT" (a name without an extension, or only a leading dot, gets "_N" at its end).
std::string NumberedName(const std::string& AName, int ANumber)
{
    const size_t dot = AName.rfind('.');
    const size_t at = dot == std::string::npos || dot == 0 ? AName.size() : dot;
    return AName.substr(0, at) + "_" + std::to_string(ANumber) + AName.substr(at);
}

}  // namespace

int TFFFileIO::Commit(bool AKeepExisting)
{
    if (FTempName.empty())
        return 0;
    // The output goes where it was asked for: the folder of its path must still be the one the temporary
    // was made in (a folder removed, or moved away, during the run is no place for it).
    struct stat made, now;
    int result = 0;
    std::string name = FFinalName;
    if (fstat(FFolder, &made) != 0 || stat(FFinalFolder.c_str(), &now) != 0 || !SameIdentity(made, now)) {
        result = AVERROR(ENOENT);
    } else if (!AKeepExisting) {
        if (renameat(FFolder, FTempName.c_str(), FFolder, name.c_str()) != 0)
            result = AVERROR(errno);
    } else {
        int error = EEXIST;
        for (int n = 0; error == EEXIST; ++n) {
            name = n == 0 ? FFinalName : NumberedName(FFinalName, n);
            // Beyond the file system's name length the numbers get no further.
            if (name.size() > NAME_MAX) {
                error = ENAMETOOLONG;
                break;
            }
            error = RenameNoReplace(FFolder, FTempName, name);
        }
        result = error == 0 ? 0 : AVERROR(error);
    }
    if (result < 0) {
        Discard();
        return result;
    }
    if (name != FFinalName)
        FKeptAs = FFinalFolder + (FFinalFolder.back() == '/' ? "" : "/") + name;
    ForgetTemporary();
    return 0;
}

void TFFFileIO::Discard()
{
    if (FTempName.empty())
        return;
    unlinkat(FFolder, FTempName.c_str(), 0);
    ForgetTemporary();
}

void TFFFileIO::ForgetTemporary()
{
    {
        std::lock_guard<std::mutex> lock(Temporaries().Lock);
        Temporaries().Live.erase({FDevice, FInode});
    }
    close(FFolder);
    FFolder = -1;
    FTempName.clear();
    FFinalName.clear();
    FFinalFolder.clear();
}

int TFFFileIO::AttachFile(bool AWrite)
{
    struct stat st;
    const int error = fstat(FHandle, &st) != 0 ? errno : !AWrite && S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (error != 0) {
        Close();
        return AVERROR(error);
    }
    FFileType = st.st_mode & S_IFMT;
    FDevice = st.st_dev;
    FInode = st.st_ino;
    FOpenSize = st.st_size;
    FOpenModified = st.st_mtim;
    return Attach(AWrite);
}

int TFFFileIO::OpenStream(TStream* AStream, bool AWrite)
{
    Close();
    if (!AStream)
        return AVERROR(EINVAL);
    FStream = AStream;
    FStreamStart = AWrite ? -1 : AStream->Position();
    return Attach(AWrite);
}

int TFFFileIO::Attach(bool AWrite)
{
    FWrite = AWrite;
    FUselessBytes = 0;
    FReadLimit = true;
    // FIFOs, sockets and devices cannot seek.
    const bool seekable = FStream || S_ISREG(FFileType) || S_ISBLK(FFileType);
    const bool blocks = AWrite && seekable;
    const int size = blocks ? WriteBlockSize : IOBufferSize;
    TAvMemoryPtr<unsigned char> buffer(static_cast<unsigned char*>(ff::av_malloc(size)));
    if (buffer)
        FContext.reset(ff::avio_alloc_context(buffer.get(), size, AWrite ? 1 : 0, this,
                                              AWrite ? nullptr : ReadPacket, AWrite ? WritePacket : nullptr,
                                              SeekPacket));
    if (FContext)
        buffer.release(); // the context owns it now
    if (!FContext) {
        buffer.reset();
        Close();
        return AVERROR(ENOMEM);
    }
    if (!seekable)
        FContext->seekable = 0;
    // A flush point (the end of a packet) writes only a full block; a seek, a flush or the close writes what
    // was gathered before it.
    if (blocks)
        FContext->min_packet_size = WriteBlockSize;
    return 0;
}

int TFFFileIO::Truncate()
{
    // A temporary is new and empty.
    if (FHandle < 0 || !FWrite || !S_ISREG(FFileType) || Temporary())
        return 0;
    if (ftruncate(FHandle, 0) != 0)
        return AVERROR(errno);
    FTruncated = true;
    return 0;
}

int TFFFileIO::Close()
{
    FWaitedOut = false;
    FStoppedWriting = false;
    FKept.reset();
    FReplay.clear();
    FReplayAt = 0;
    int result = 0;
    if (FContext) {
        if (FWrite) {
            ff::avio_flush(FContext.get());
            result = FContext->error;
        }
        FContext.reset();
    }
    if (FHandle >= 0) {
        if (close(FHandle) != 0 && FWrite && result == 0)
            result = AVERROR(errno);
        FHandle = -1;
    }
    // A stream object read is left where its reading began, for whoever reads it next.
    if (FStream && FStreamStart >= 0)
        FStream->SetPosition(FStreamStart);
    FStream = nullptr;
    return result;
}

bool TFFFileIO::SameFile(const std::string& APath) const
{
    struct stat st;
    return FHandle >= 0 && stat(APath.c_str(), &st) == 0 && st.st_dev == FDevice && st.st_ino == FInode;
}

bool TFFFileIO::UnchangedSinceOpen(const std::string& APath) const
{
    struct stat st;
    return FHandle >= 0 && S_ISREG(FFileType) && stat(APath.c_str(), &st) == 0 && st.st_dev == FDevice &&
           st.st_ino == FInode && st.st_size == FOpenSize && st.st_mtim.tv_sec == FOpenModified.tv_sec &&
           st.st_mtim.tv_nsec == FOpenModified.tv_nsec;
}

int TFFFileIO::ReadPacket(void* AOpaque, uint8_t* ABuffer, int ASize)
{
    auto* self = static_cast<TFFFileIO*>(AOpaque);
    if (self->FStream) {
        try {
            const int64_t n = self->FStream->Read(ABuffer, ASize);
            return n > 0 ? static_cast<int>(n) : AVERROR_EOF;
        } catch (...) {
            return AVERROR(EIO);
        }
    }
    // A kept FIFO gives the bytes an earlier reading took from it first.
    if (self->FReplayAt < self->FReplay.size()) {
        const size_t n = std::min(self->FReplay.size() - self->FReplayAt, size_t(ASize));
        std::memcpy(ABuffer, self->FReplay.data() + self->FReplayAt, n);
        self->FReplayAt += n;
        if (self->FReplayAt == self->FReplay.size()) {
            self->FReplay.clear();
            self->FReplay.shrink_to_fit();
            self->FReplayAt = 0;
        }
        return int(n);
    }
    // A read that may block for ever (a FIFO, pipe, socket or device without data) looks at the interrupt
    // callback every 50 ms; one that may give data for ever ends once too much of it came to nothing.
    const bool endless = !S_ISREG(self->FFileType) && !S_ISBLK(self->FFileType);
    if (endless) {
        if (self->Exhausted())
            return AVERROR_NO_MEDIA;
        const int r = self->WaitReadable();
        if (r < 0)
            return r;
    }
    ssize_t n;
    do
        n = read(self->FHandle, ABuffer, static_cast<size_t>(ASize));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return AVERROR(errno);
    if (endless && self->FReadLimit)
        self->FUselessBytes += n;
    if (self->FKept && n > 0)
        self->FKept->Bytes.append(reinterpret_cast<const char*>(ABuffer), size_t(n));
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int TFFFileIO::WritePacket(void* AOpaque, uint8_t* ABuffer, int ASize)
{
    auto* self = static_cast<TFFFileIO*>(AOpaque);
    if (self->FStream) {
        WriteCallCount.fetch_add(1, std::memory_order_relaxed);
        try {
            return self->FStream->Write(ABuffer, ASize) == ASize ? ASize : AVERROR(EIO);
        } catch (...) {
            return AVERROR(EIO);
        }
    }
    // A stop came while the FIFO's reader took nothing: the rest is not written. The output ends where its
    // reader stopped taking it, cut short as a stop cuts any output, and the task ends as stopped instead
    // of as a failed write.
    if (self->FStoppedWriting)
        return ASize;
    int done = 0;
    while (done < ASize) {
        WriteCallCount.fetch_add(1, std::memory_order_relaxed);
        const ssize_t n = write(self->FHandle, ABuffer + done, static_cast<size_t>(ASize - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A FIFO whose reader takes nothing for now (opened without waiting, by OpenWrite).
            if (errno == EAGAIN) {
                const int r = self->WaitWritable();
                if (r == AVERROR_EXIT) {
                    self->FStoppedWriting = true;
                    return ASize;
                }
                if (r < 0)
                    return r;
                continue;
            }
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return ASize;
}

int64_t TFFFileIO::WriteCalls()
{
    return WriteCallCount.load(std::memory_order_relaxed);
}

int64_t TFFFileIO::SeekPacket(void* AOpaque, int64_t AOffset, int AWhence)
{
    auto* self = static_cast<TFFFileIO*>(AOpaque);
    if (self->FStream) {
        try {
            if (AWhence & AVSEEK_SIZE)
                return self->FStream->Size();
            const int origin = AWhence & ~AVSEEK_FORCE;
            const TSeekOrigin seekOrigin = origin == SEEK_CUR ? soCurrent : origin == SEEK_END ? soEnd : soBeginning;
            return self->FStream->Seek(AOffset, seekOrigin);
        } catch (...) {
            return AVERROR(EIO);
        }
    }
    if (AWhence & AVSEEK_SIZE) {
        struct stat st;
        if (fstat(self->FHandle, &st) != 0)
            return AVERROR(errno);
        return S_ISREG(st.st_mode) ? st.st_size : AVERROR(ENOSYS);
    }
    const off_t position = lseek(self->FHandle, AOffset, AWhence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : position;
}

// Opening inputs

namespace {

const std::string PipePrefix = "pipe:";

// The descriptor a "pipe:" input reads: its number, standard input without one.
int PipeDescriptor(const std::string& AFileName)
{
    const char* digits = AFileName.c_str() + PipePrefix.size();
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(digits, &end, 10);
    if (end == digits || *end != '\0' || errno != 0 || fd < 0 || fd > INT32_MAX)
        return STDIN_FILENO;
    return int(fd);
}

}  // namespace

int OpenMediaInput(AVFormatContext** AContext, const std::string& AFileName, const AVInputFormat* AFormat,
                   AVDictionary** AOptions, std::unique_ptr<TFFFileIO>& AFileIO, int64_t AWaitLimit,
                   const TFifoReading& AFifo)
{
    AFileIO.reset();
    if (!*AContext)
        *AContext = ff::avformat_alloc_context();
    if (!*AContext)
        return AVERROR(ENOMEM);
    // An existing local file of that name wins over a stream object or a pipe, as over a network name.
    // Pipes are read by the engine too, so that a stop ends a read that waits for data.
    const bool network = IsNetworkName(AFileName);
    const bool isStream = network && AFileName.compare(0, StreamPrefix.size(), StreamPrefix) == 0;
    const bool isPipe = network && AFileName.compare(0, PipePrefix.size(), PipePrefix) == 0;
    if (network && !isStream && !isPipe)
        return ff::avformat_open_input(AContext, AFileName.c_str(), AFormat, AOptions);

    const std::string path = LocalFileName(AFileName);
    const std::string url = network ? AFileName : FilePrefix + path;
    auto io = std::make_unique<TFFFileIO>();
    io->SetInterrupt(&(*AContext)->interrupt_callback);
    io->SetWaitLimit(AWaitLimit);
    int result = AVERROR_PROTOCOL_NOT_FOUND;
    if (isPipe)
        result = io->OpenDescriptor(PipeDescriptor(AFileName));
    else if (!isStream && AFifo.From)
        result = io->OpenKeptFifo(AFifo.From);
    else if (!isStream) {
        if (AFifo.Keep)
            io->KeepFifoReads();
        result = io->OpenRead(path);
    } else if (TStream* stream = FindMediaStream(AFileName))
        result = io->OpenStream(stream, false);
    const AVInputFormat* format = AFormat;
    if (result >= 0 && !format) {
        result = ff::av_probe_input_buffer2(io->Context(), &format, url.c_str(), nullptr, 0, 0);
        // An empty file has nothing to recognise either.
        if (result == AVERROR_EOF)
            result = AVERROR_INVALIDDATA;
    }
    if (result < 0) {
        ff::avformat_free_context(*AContext);
        *AContext = nullptr;
        return result;
    }

    AVDictionary* options = nullptr;
    if (AOptions)
        ff::av_dict_copy(&options, *AOptions, 0);
    ff::av_dict_set(&options, "protocol_whitelist", "file", 0);
    // A transport stream's programs are all read, not only the first announced: a file spliced or
    // recorded from several programs holds streams that no first table lists (the ffmpeg tools do the same).
    const bool scanAll = !ff::av_dict_get(options, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE);
    if (scanAll)
        ff::av_dict_set(&options, "scan_all_pmts", "1", 0);
    if ((format->flags & AVFMT_NOFILE) && !network) {
        // Such formats open their files themselves, by URL.
        io.reset();
    } else {
        (*AContext)->pb = io->Context();
        (*AContext)->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    result = ff::avformat_open_input(AContext, url.c_str(), format, &options);
    if (AOptions) {
        ff::av_dict_free(AOptions);
        ff::av_dict_set(&options, "protocol_whitelist", nullptr, 0);
        if (scanAll)
            ff::av_dict_set(&options, "scan_all_pmts", nullptr, 0);
        *AOptions = options;
    } else {
        ff::av_dict_free(&options);
    }
    if (result >= 0)
        AFileIO = std::move(io);
    else if (io && io->Exhausted())
        result = AVERROR_NO_MEDIA;
    return result;
}

void CloseMediaInput(AVFormatContext** AContext, std::unique_ptr<TFFFileIO>& AFileIO)
{
    if (*AContext)
        ff::avformat_close_input(AContext);
    AFileIO.reset();
}
