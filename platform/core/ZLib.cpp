/*
 * Wraps zlib's deflate and inflate as streams that sit on another stream and exchange data with it
 * through one fixed buffer. Written bytes pass through deflate into that buffer, which goes to the
 * destination whenever it is full; reads refill it from the source and inflate straight into the
 * caller's memory. Both directions remember where they left the other stream and go back there
 * first, so other code may move it between calls. Compressed output is complete only after the
 * finishing step. The whole-buffer helpers at the end run these streams over memory.
 */
#include "ZLib.h"

#include "Exceptions.h"
#include "ScopeExit.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <zlib.h>

struct TZlibState {
    // Zero-initialised so that the allocator hooks are null, which makes zlib use its default
    // allocator.
    z_stream Z{};
    bool Initialised = false;
    uint8_t Buffer[TCustomZlibStream::BufferSize];
};

namespace {

// Only negative codes are errors. Z_STREAM_END is positive and passes through, because Finish
// needs it to end its loop.
int CCheck(int Code)
{
    if (Code < 0)
        throw ECompressionError::Failed();
    return Code;
}

// Z_NEED_DICT is positive too and gets past this check, so Read tests for it separately.
int DCheck(int Code)
{
    if (Code < 0)
        throw EDecompressionError::Failed();
    return Code;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TCustomZlibStream

TCustomZlibStream::TCustomZlibStream(TStream* Strm)
    : FStrm(Strm), FStrmPos(Strm->Position()), FZ(std::make_unique<TZlibState>())
{
}

// Defaulted here, where TZlibState is complete, as the unique_ptr needs the full type to delete
// it.
TCustomZlibStream::~TCustomZlibStream() = default;

void TCustomZlibStream::Progress()
{
    OnProgress(this);
}

// ---------------------------------------------------------------------------------------------------------
// TCompressionStream

TCompressionStream::TCompressionStream(TCompressionLevel CompressionLevel, TStream* Dest)
    : TCustomZlibStream(Dest)
{
    FZ->Z.next_out = FZ->Buffer;
    FZ->Z.avail_out = BufferSize;
    CCheck(deflateInit(&FZ->Z, static_cast<int>(CompressionLevel)));
    FZ->Initialised = true;
}

TCompressionStream::~TCompressionStream()
{
    try {
        Finish();
    } catch (...) {
        // A destructor cannot report; Finish has ended the deflate state either way.
    }
}

void TCompressionStream::Finish()
{
    if (FFinished)
        return;
    // Set before any work: if a step below throws, the deflate state is already gone, and the
    // destructor's call must not use it again.
    FFinished = true;
    z_stream& z = FZ->Z;
    z.next_in = nullptr;
    z.avail_in = 0;
    // Runs on the normal path and on an exception, so the deflate state is released once either
    // way.
    TScopeExit ended([&] {
        deflateEnd(&z);
        FZ->Initialised = false;
    });
    if (FStrm->Position() != FStrmPos)
        FStrm->SetPosition(FStrmPos);
    // Z_OK with a full buffer means more output is waiting, so the buffer is emptied and deflate
    // called again.
    while (CCheck(deflate(&z, Z_FINISH)) != Z_STREAM_END && z.avail_out == 0) {
        FStrm->WriteBuffer(FZ->Buffer, BufferSize);
        z.next_out = FZ->Buffer;
        z.avail_out = BufferSize;
    }
    // The last buffer, usually partly filled. With 8192 - 5000 = 3192 bytes still free, 5000 are
    // written.
    if (z.avail_out < static_cast<uInt>(BufferSize))
        FStrm->WriteBuffer(FZ->Buffer, BufferSize - z.avail_out);
    FStrmPos = FStrm->Position();
}

int64_t TCompressionStream::Read(void*, int64_t)
{
    throw ECompressionError::InvalidOperation();
}

int64_t TCompressionStream::Write(const void* Buffer, int64_t Count)
{
    if (FFinished)
        throw ECompressionError::InvalidOperation();
    if (Count <= 0)
        return 0;
    z_stream& z = FZ->Z;
    const auto* p = static_cast<const uint8_t*>(Buffer);
    int64_t left = Count;
    if (FStrm->Position() != FStrmPos)
        FStrm->SetPosition(FStrmPos);
    // zlib counts in 32 bits: feed very large writes in slices.
    while (left > 0) {
        uInt slice = static_cast<uInt>(std::min<int64_t>(left, 1 << 30));
        z.next_in = const_cast<Bytef*>(p);
        z.avail_in = slice;
        // Deflate may take input without producing output, so small writes can return before
        // anything reaches the destination.
        while (z.avail_in > 0) {
            CCheck(deflate(&z, Z_NO_FLUSH));
            if (z.avail_out == 0) {
                FStrm->WriteBuffer(FZ->Buffer, BufferSize);
                z.next_out = FZ->Buffer;
                z.avail_out = BufferSize;
                FStrmPos = FStrm->Position();
                Progress();
            }
        }
        p += slice;
        left -= slice;
    }
    return Count;
}

int64_t TCompressionStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    if (Offset == 0 && Origin == soCurrent)
        return static_cast<int64_t>(FZ->Z.total_in);
    throw ECompressionError::InvalidOperation();
}

double TCompressionStream::CompressionRate() const
{
    if (FZ->Z.total_in == 0)
        return 0.0;
    // 1000 bytes in and 250 out give 75. The result is negative when the output is larger than the
    // input, as with tiny or incompressible data.
    return (1.0 - double(FZ->Z.total_out) / double(FZ->Z.total_in)) * 100.0;
}

// ---------------------------------------------------------------------------------------------------------
// TDecompressionStream

TDecompressionStream::TDecompressionStream(TStream* Source) : TCustomZlibStream(Source), FStartPos(FStrmPos)
{
    FZ->Z.next_in = FZ->Buffer;
    // No input yet, so the first Read fetches from the source; the constructor itself reads
    // nothing from it.
    FZ->Z.avail_in = 0;
    DCheck(inflateInit(&FZ->Z));
    FZ->Initialised = true;
}

TDecompressionStream::~TDecompressionStream()
{
    if (FZ->Initialised)
        inflateEnd(&FZ->Z);
}

int64_t TDecompressionStream::Read(void* Buffer, int64_t Count)
{
    if (Count <= 0 || FEnded)
        return 0;
    z_stream& z = FZ->Z;
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t done = 0;
    if (FStrm->Position() != FStrmPos)
        FStrm->SetPosition(FStrmPos);
    while (done < Count) {
        if (z.avail_in == 0) {
            int64_t n = FStrm->Read(FZ->Buffer, BufferSize);
            if (n <= 0)
                throw EDecompressionError::Failed(); // the data ends before its end marker
            z.next_in = FZ->Buffer;
            // A short read from the source is fine; only zero or less counts as a premature end.
            z.avail_in = static_cast<uInt>(n);
            FStrmPos = FStrm->Position();
            Progress();
        }
        uInt room = static_cast<uInt>(std::min<int64_t>(Count - done, 1 << 30));
        z.next_out = out + done;
        z.avail_out = room;
        int code = DCheck(inflate(&z, Z_NO_FLUSH));
        // A stream made with a preset dictionary cannot be read (none is given): inflate would stop
        // at the same place on every call.
        if (code == Z_NEED_DICT)
            throw EDecompressionError::Failed();
        done += room - z.avail_out;
        // Output equal to the limit passes; the first byte above it raises. The total runs across
        // calls, not per Read.
        if (FOutputLimit > 0 && static_cast<int64_t>(z.total_out) > FOutputLimit)
            throw EDecompressionError::LimitExceeded();
        // Source bytes after the end marker may already be in the buffer and are not given back,
        // so the source can stand past the compressed data.
        if (code == Z_STREAM_END) {
            FEnded = true;
            break;
        }
    }
    return done;
}

int64_t TDecompressionStream::Write(const void*, int64_t)
{
    throw EDecompressionError::InvalidOperation();
}

int64_t TDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    z_stream& z = FZ->Z;
    if (Offset == 0 && Origin == soBeginning) {
        // Also sets total_out back to zero, so positions and the output limit count afresh.
        DCheck(inflateReset(&z));
        z.next_in = FZ->Buffer;
        z.avail_in = 0;
        FEnded = false;
        FStrm->SetPosition(FStartPos);
        FStrmPos = FStartPos;
        return 0;
    }
    int64_t produced = static_cast<int64_t>(z.total_out);
    if ((Offset >= 0 && Origin == soCurrent) || (Origin == soBeginning && Offset > produced)) {
        // Turns an absolute target into a distance: with 1000 bytes produced, a seek to 1500
        // discards 500.
        if (Origin == soBeginning)
            Offset -= produced;
        uint8_t discard[BufferSize];
        while (Offset > 0) {
            // Skipping 20000 bytes takes reads of 8192, 8192 and 3616.
            int64_t want = std::min<int64_t>(Offset, BufferSize);
            int64_t got = Read(discard, want);
            if (got < want) // past the end of the data
                throw EDecompressionError::InvalidOperation();
            Offset -= got;
        }
        return static_cast<int64_t>(z.total_out);
    }
    throw EDecompressionError::InvalidOperation();
}

// ---------------------------------------------------------------------------------------------------------
// Whole-buffer helpers

std::vector<uint8_t> ZCompressBytes(std::span<const uint8_t> Bytes, TCompressionLevel Level)
{
    TMemoryStream out;
    {
        TCompressionStream z(Level, &out);
        z.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        // Called here so that an error reaches the caller; the destructor would swallow it.
        z.Finish();
    }
    return std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size());
}

std::vector<uint8_t> ZDecompressBytes(std::span<const uint8_t> Bytes, int64_t Limit)
{
    TReadOnlyMemoryStream in(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    TDecompressionStream z(&in);
    z.SetOutputLimit(Limit);
    std::vector<uint8_t> result;
    // Grow with the data actually produced, never with a size claimed by the input.
    size_t chunk = 64 * 1024;
    for (;;) {
        size_t old = result.size();
        result.resize(old + chunk);
        int64_t got = z.Read(result.data() + old, static_cast<int64_t>(chunk));
        result.resize(old + static_cast<size_t>(got));
        // A short read marks the end. Output of exactly 65536 bytes fills the first chunk, and a
        // second read then returns 0.
        if (got < static_cast<int64_t>(chunk))
            break;
        // Chunks double from 64 KiB up to 16 MiB, which keeps the number of reads low while
        // bounding the unused space added at a time.
        chunk = std::min<size_t>(chunk * 2, 16 * 1024 * 1024);
    }
    return result;
}
