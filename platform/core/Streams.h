// Streams: the abstract byte stream and its memory, read-only memory and file implementations.
// Positions and sizes are 64-bit. Read and Write return the bytes moved; ReadBuffer and WriteBuffer raise
// EReadError / EWriteError when fewer bytes move than asked for.
#pragma once

#include "Object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// TFileStream modes. The share flags are accepted and ignored: the platform has no mandatory locking.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
    DECLARE_CLASS(TStream, TObject)
public:
    // Moves up to Count bytes and returns how many moved (0 at the end; a negative Count moves nothing).
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    // Returns the new position, or -1 when the target lies before the start (the position stays).
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize);

    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    // Count 0 copies the whole of Source from its start; otherwise Count bytes from Source's position
    // (EReadError when Source ends early). Returns the number of bytes copied.
    int64_t CopyFrom(TStream* Source, int64_t Count);

    // Little-endian integer helpers on ReadBuffer / WriteBuffer.
    int32_t ReadInt32();
    void WriteInt32(int32_t Value);
};

// A growable buffer. Seeking past the end is allowed; a later write fills the gap with zeros.
class TMemoryStream : public TStream {
    DECLARE_CLASS(TMemoryStream, TStream)
public:
    TMemoryStream() = default;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    // New bytes are zero; the position stays unless it lies past the new end.
    void SetSize(int64_t NewSize) override;

    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    void Clear();
    // Replace the content with the whole of Stream (from its start) or of the file; position 0 after.
    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);
    // Write the whole content (whatever the position) to Stream / to a new file.
    void SaveToStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// A read-only view of bytes that outlive the stream (embedded data). Write and SetSize raise EWriteError.
class TReadOnlyMemoryStream : public TStream {
    DECLARE_CLASS(TReadOnlyMemoryStream, TStream)
public:
    TReadOnlyMemoryStream(const void* Ptr, int64_t Size);

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t NewSize) override;

    const uint8_t* Memory() const { return FMemory; }

private:
    const uint8_t* FMemory;
    int64_t FSize;
    int64_t FPosition = 0;
};

// A stream on a file descriptor (opened with O_CLOEXEC). fmCreate creates or truncates the file
// (failure: EFCreateError); fmOpenRead / fmOpenWrite / fmOpenReadWrite open an existing file (failure:
// EFOpenError).
class TFileStream : public TStream {
    DECLARE_CLASS(TFileStream, TStream)
public:
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Truncates or extends the file; raises EWriteError when the file cannot be resized.
    void SetSize(int64_t NewSize) override;

    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    std::string FFileName;
    int FHandle = -1;
};
