#include "UnicodeProtocol.h"

#include "FFmpegEntries.h"
#include "Streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace {

const std::string UnicodePrefix = "unicode:utf8:";
const std::string FilePrefix = "file:";
// The libraries' own buffer size for files: larger buffers make the demuxers' many short seeks re-read
// more and analyse measurably slower.
constexpr int IOBufferSize = 32768;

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
}

int TFFFileIO::OpenRead(const std::string& APath)
{
    Close();
    // Opening a FIFO for reading waits for a writer, a device may wait too: such files are opened without
    // waiting, and the wait happens in WaitReadable, where the interrupt callback can end it.
    struct stat st;
    const bool special = stat(APath.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
    FHandle = open(APath.c_str(), O_RDONLY | O_CLOEXEC | (special ? O_NONBLOCK : 0));
    if (FHandle < 0)
        return AVERROR(errno);
    if (special) {
        int r = S_ISFIFO(st.st_mode) ? WaitReadable() : 0;
        const int flags = fcntl(FHandle, F_GETFL);
        if (r == 0 && (flags < 0 || fcntl(FHandle, F_SETFL, flags & ~O_NONBLOCK) < 0))
            r = AVERROR(errno);
        if (r < 0) {
            Close();
            return r;
        }
    }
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

int TFFFileIO::WaitReadable()
{
    // Until data (or the writer's end) is there; a FIFO that never had a writer reports neither, so the
    // first writer is awaited too.
    for (;;) {
        if (FInterrupt && FInterrupt->callback && FInterrupt->callback(FInterrupt->opaque))
            return AVERROR_EXIT;
        pollfd p{FHandle, POLLIN, 0};
        const int r = poll(&p, 1, FInterrupt && FInterrupt->callback ? 50 : -1);
        if (r > 0)
            return 0;
        if (r < 0 && errno != EINTR)
            return AVERROR(errno);
    }
}

int TFFFileIO::OpenWrite(const std::string& APath)
{
    Close();
    // Created only when it did not exist: try an exclusive create first.
    FHandle = open(APath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    FCreated = FHandle >= 0;
    if (FHandle < 0 && errno == EEXIST)
        FHandle = open(APath.c_str(), O_WRONLY | O_CLOEXEC);
    if (FHandle < 0)
        return AVERROR(errno);
    return AttachFile(true);
}

int TFFFileIO::CheckCreatable(const std::string& APath)
{
    struct stat st;
    if (stat(APath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return AVERROR(EISDIR);
        return access(APath.c_str(), W_OK) == 0 ? 0 : AVERROR(errno);
    }
    if (errno != ENOENT)
        return AVERROR(errno);
    const size_t slash = APath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : APath.substr(0, slash);
    return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : AVERROR(errno);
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
    auto* buffer = static_cast<unsigned char*>(ff::av_malloc(IOBufferSize));
    if (buffer)
        FContext = ff::avio_alloc_context(buffer, IOBufferSize, AWrite ? 1 : 0, this, AWrite ? nullptr : ReadPacket,
                                          AWrite ? WritePacket : nullptr, SeekPacket);
    if (!FContext) {
        ff::av_free(buffer);
        Close();
        return AVERROR(ENOMEM);
    }
    // FIFOs, sockets and devices cannot seek.
    if (!FStream && !S_ISREG(FFileType) && !S_ISBLK(FFileType))
        FContext->seekable = 0;
    return 0;
}

int TFFFileIO::Truncate()
{
    if (FHandle < 0 || !FWrite || !S_ISREG(FFileType))
        return 0;
    if (ftruncate(FHandle, 0) != 0)
        return AVERROR(errno);
    FTruncated = true;
    return 0;
}

int TFFFileIO::Close()
{
    int result = 0;
    if (FContext) {
        if (FWrite) {
            ff::avio_flush(FContext);
            result = FContext->error;
        }
        // The library may have replaced the buffer it was given.
        ff::av_freep(&FContext->buffer);
        ff::avio_context_free(&FContext);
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
    // A read that may block for ever (a FIFO, pipe, socket or device without data) looks at the interrupt
    // callback every 50 ms.
    if (!S_ISREG(self->FFileType)) {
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
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int TFFFileIO::WritePacket(void* AOpaque, uint8_t* ABuffer, int ASize)
{
    auto* self = static_cast<TFFFileIO*>(AOpaque);
    if (self->FStream) {
        try {
            return self->FStream->Write(ABuffer, ASize) == ASize ? ASize : AVERROR(EIO);
        } catch (...) {
            return AVERROR(EIO);
        }
    }
    int done = 0;
    while (done < ASize) {
        const ssize_t n = write(self->FHandle, ABuffer + done, static_cast<size_t>(ASize - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return ASize;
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
                   AVDictionary** AOptions, std::unique_ptr<TFFFileIO>& AFileIO)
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
    int result = AVERROR_PROTOCOL_NOT_FOUND;
    if (isPipe)
        result = io->OpenDescriptor(PipeDescriptor(AFileName));
    else if (!isStream)
        result = io->OpenRead(path);
    else if (TStream* stream = FindMediaStream(AFileName))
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
        *AOptions = options;
    } else {
        ff::av_dict_free(&options);
    }
    if (result >= 0)
        AFileIO = std::move(io);
    return result;
}

void CloseMediaInput(AVFormatContext** AContext, std::unique_ptr<TFFFileIO>& AFileIO)
{
    if (*AContext)
        ff::avformat_close_input(AContext);
    AFileIO.reset();
}
