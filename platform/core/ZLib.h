// zlib streams: a compressing stream that deflates what is written to it into a destination stream, and
// a decompressing stream that inflates what it reads from a source stream. Data is in the zlib format
// (header and Adler-32 trailer).
#pragma once

#include "Method.h"
#include "Streams.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

enum TCompressionLevel { clNone = 0, clFastest = 1, clDefault = -1, clMax = 9 };

struct TZlibState; // the zlib state and the 8,192-byte exchange buffer

// The common part: the other stream, its position at the last buffer exchange and the progress event.
class TCustomZlibStream : public TStream {
    DECLARE_CLASS(TCustomZlibStream, TStream)
public:
    static constexpr int BufferSize = 8192;

    ~TCustomZlibStream() override;
    TCustomZlibStream(const TCustomZlibStream&) = delete;
    TCustomZlibStream& operator=(const TCustomZlibStream&) = delete;

    // Fires after each exchange of a buffer with the other stream.
    TNotifyEvent OnProgress;

protected:
    explicit TCustomZlibStream(TStream* Strm);
    void Progress();

    TStream* FStrm;
    int64_t FStrmPos;
    std::unique_ptr<TZlibState> FZ;
};

// Deflates everything written to it into Dest, one full buffer at a time. Finish() (or the destructor)
// writes the end of the stream. Read and any seek but Seek(0, soCurrent) raise ECompressionError.
class TCompressionStream : public TCustomZlibStream {
    DECLARE_CLASS(TCompressionStream, TCustomZlibStream)
public:
    TCompressionStream(TCompressionLevel CompressionLevel, TStream* Dest);
    // Finishes the stream when Finish was not called; errors there cannot be reported and are dropped,
    // so callers that need to know call Finish first.
    ~TCompressionStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Seek(0, soCurrent) returns the number of bytes taken in so far.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    // Deflates the rest, writes the end marker and the last partly filled buffer to Dest and ends the
    // deflate state. Raises ECompressionError or the destination's EWriteError; later writes raise.
    void Finish();
    // Saved space in percent: (1 - out / in) * 100; 0 before any input.
    double CompressionRate() const;

private:
    bool FFinished = false;
};

// Inflates from Source on demand. A source that ends before the end marker is an error
// ("compression error"), not a short read. OutputLimit > 0 caps the total output.
class TDecompressionStream : public TCustomZlibStream {
    DECLARE_CLASS(TDecompressionStream, TCustomZlibStream)
public:
    explicit TDecompressionStream(TStream* Source);
    ~TDecompressionStream() override;

    // Returns fewer bytes than asked for only after the end of the compressed data (0 at the end).
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Seek(0, soBeginning) starts again from the source's starting position; forward seeks read and
    // discard; Seek(0, soCurrent) returns the bytes produced so far. Everything else raises.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    int64_t OutputLimit() const { return FOutputLimit; }
    void SetOutputLimit(int64_t Limit) { FOutputLimit = Limit; }

private:
    int64_t FStartPos;
    int64_t FOutputLimit = 0;
    bool FEnded = false;
};

// Whole-buffer helpers. ZDecompressBytes raises EDecompressionError for corrupt or cut-off data and for
// output above Limit (0 = no limit).
std::vector<uint8_t> ZCompressBytes(std::span<const uint8_t> Bytes, TCompressionLevel Level = clDefault);
std::vector<uint8_t> ZDecompressBytes(std::span<const uint8_t> Bytes, int64_t Limit = 0);
