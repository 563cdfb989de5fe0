/*
 * Moves bytes between callers, memory buffers and Linux file descriptors through one interface.
 * The base class builds its size query, exact-length transfers, copying and integer helpers on the
 * virtual Read, Write and Seek, so a subclass that supplies those three gets the rest. Read and
 * Write show a short transfer in their return value, and ReadBuffer and WriteBuffer turn it into
 * an exception. Both memory streams share SeekTarget for their position arithmetic, while the file
 * stream leaves its position to the kernel.
 */
#include "Streams.h"

#include "Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int Err)
{
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    return strerror_r(Err, buf, sizeof buf);
}

// The target of a seek on a stream of the given size, or -1 when it would lie before the start.
int64_t SeekTarget(int64_t Offset, TSeekOrigin Origin, int64_t Position, int64_t Size)
{
    int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? Position : Size;
    // Only a positive Offset can overflow, since the callers pass no negative position or size;
    // the test subtracts, so it cannot overflow itself.
    if ((Offset > 0 && base > std::numeric_limits<int64_t>::max() - Offset))
        return -1;
    int64_t target = base + Offset;
    // With Size 10 and soEnd, Offset -3 gives 7 and Offset -11 gives -1.
    return target < 0 ? -1 : target;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TStream

int64_t TStream::Size()
{
    // Measures by seeking to the end and back, so the stream must be seekable. A subclass that
    // knows its size overrides this.
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    // Streams that cannot be resized keep their size; the resizable ones override this.
}

void TStream::ReadBuffer(void* Buffer, int64_t Count)
{
    if (Count > 0 && Read(Buffer, Count) != Count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    if (Count > 0 && Write(Buffer, Count) != Count)
        throw EWriteError();
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count)
{
    // Zero asks for the whole source, so a caller whose computed count happens to be zero must not
    // call this to copy nothing.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    int64_t result = Count;
    constexpr int64_t kBufSize = 64 * 1024;
    // The buffer is no larger than the copy needs: 100 bytes take 100, and 1 MiB goes through in
    // 16 pieces of 64 KiB.
    std::vector<uint8_t> buf(static_cast<size_t>(std::min(Count, kBufSize)));
    while (Count > 0) {
        int64_t n = std::min(Count, kBufSize);
        // Throws when the source ends early; the pieces written before that stay in this stream.
        Source->ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        Count -= n;
    }
    return result;
}

int32_t TStream::ReadInt32()
{
    // Put together byte by byte, so the result does not depend on the machine's byte order: 01 02
    // 00 00 gives 0x0201, or 513.
    uint8_t b[4];
    ReadBuffer(b, 4);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                uint32_t(b[3]) << 24);
}

void TStream::WriteInt32(int32_t Value)
{
    // The shifts work on the unsigned pattern, so -2 is written as FE FF FF FF.
    uint32_t v = static_cast<uint32_t>(Value);
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBuffer(b, 4);
}

// ---------------------------------------------------------------------------------------------------------
// TMemoryStream

int64_t TMemoryStream::Read(void* Buffer, int64_t Count)
{
    int64_t size = Size();
    if (Count <= 0 || FPosition >= size)
        return 0;
    int64_t n = std::min(Count, size - FPosition);
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    // An end position beyond 64 bits is refused as a write of nothing, which WriteBuffer reports
    // as an error.
    if (FPosition > std::numeric_limits<int64_t>::max() - Count)
        return 0;
    int64_t end = FPosition + Count;
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    if (end > Size()) {
        // A gap left by seeking past the end is zeros; the bytes past the old end are appended, not
        // cleared first and then copied over.
        if (FPosition > Size())
            FData.resize(static_cast<size_t>(FPosition));
        // The part that overwrites old bytes. With 10 bytes held, FPosition 8 and Count 5, inside
        // is 2: two bytes replace the old end and three are appended.
        int64_t inside = Size() - FPosition;
        if (inside > 0)
            std::memcpy(FData.data() + FPosition, bytes, static_cast<size_t>(inside));
        FData.insert(FData.end(), bytes + inside, bytes + Count);
    } else {
        std::memcpy(FData.data() + FPosition, bytes, static_cast<size_t>(Count));
    }
    FPosition = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t target = SeekTarget(Offset, Origin, FPosition, Size());
    if (target < 0)
        return -1;
    FPosition = target;
    return target;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0)
        throw EWriteError();
    FData.resize(static_cast<size_t>(NewSize));
    if (FPosition > NewSize)
        FPosition = NewSize;
}

void TMemoryStream::Clear()
{
    FData.clear();
    // clear() alone keeps the memory allocated; this asks for it to be given back.
    FData.shrink_to_fit();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream)
{
    Stream->SetPosition(0);
    int64_t count = Stream->Size();
    // Reading goes into a separate vector, so the old content and position survive when ReadBuffer
    // throws. A size of -1 from a stream that cannot seek counts as empty.
    std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(count, 0)));
    Stream->ReadBuffer(data.data(), count);
    FData = std::move(data);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TMemoryStream::SaveToStream(TStream* Stream)
{
    Stream->WriteBuffer(FData.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& FileName)
{
    TFileStream file(FileName, fmCreate);
    SaveToStream(&file);
}

// ---------------------------------------------------------------------------------------------------------
// TReadOnlyMemoryStream

TReadOnlyMemoryStream::TReadOnlyMemoryStream(const void* Ptr, int64_t Size)
    : FMemory(static_cast<const uint8_t*>(Ptr)), FSize(Ptr && Size > 0 ? Size : 0)
{
}

int64_t TReadOnlyMemoryStream::Read(void* Buffer, int64_t Count)
{
    // The constructor sets FSize to 0 for a null pointer, so this test also keeps a null FMemory
    // from being read.
    if (Count <= 0 || FPosition >= FSize)
        return 0;
    int64_t n = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TReadOnlyMemoryStream::Write(const void*, int64_t)
{
    throw EWriteError();
}

int64_t TReadOnlyMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t target = SeekTarget(Offset, Origin, FPosition, FSize);
    if (target < 0)
        return -1;
    FPosition = target;
    return target;
}

void TReadOnlyMemoryStream::SetSize(int64_t)
{
    throw EWriteError();
}

// ---------------------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName)
{
    // Only the high byte decides, so fmCreate combined with a share flag, such as 0xFF20, still
    // creates.
    if (Mode == fmCreate || (Mode & 0xFF00) == fmCreate) {
        FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError::CannotCreate(FileName, ErrnoText(errno));
        return;
    }
    int flags;
    switch (Mode & 0x0003) {
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: flags = O_RDONLY; break;
    }
    FHandle = ::open(FileName.c_str(), flags | O_CLOEXEC);
    // Kept now, because the calls below may change errno before the message is built.
    int err = errno;
    if (FHandle >= 0) {
        // A folder opens read-only on Linux, but it is no file to stream.
        struct stat st;
        if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(FHandle);
            // The destructor does not run when a constructor throws, so the descriptor has to be
            // closed here.
            FHandle = -1;
            err = EISDIR;
        }
    }
    if (FHandle < 0)
        throw EFOpenError::CannotOpen(FileName, ErrnoText(err));
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

// Repeats ::read or ::write (in pieces of at most 1 GiB, again after a signal) until Count bytes have moved
// or the file ends or fails; the bytes moved.
template <class TByte, class TTransfer>
static int64_t TransferAll(int AHandle, TByte* p, int64_t Count, TTransfer transfer)
{
    int64_t done = 0;
    while (done < Count) {
        ssize_t n = transfer(AHandle, p + done, static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a real error both stop the loop, and the caller sees just a short count.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Read(void* Buffer, int64_t Count)
{
    return TransferAll(FHandle, static_cast<uint8_t*>(Buffer), Count, ::read);
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count)
{
    return TransferAll(FHandle, static_cast<const uint8_t*>(Buffer), Count, ::write);
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

void TFileStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EWriteError();
    // ftruncate leaves the offset alone; without this step the next write would land past the new
    // end and leave a gap.
    if (Position() > NewSize)
        Seek(NewSize, soBeginning);
}
