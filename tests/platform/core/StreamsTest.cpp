// Memory, read-only memory and file streams: positions, short sources, the buffer helpers and errors.
#include <gtest/gtest.h>

#include "Exceptions.h"
#include "Streams.h"
#include "TempFolder.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

// Checks the stream classes through what a caller can observe: return values, positions, sizes and
// stored bytes. The memory tests compare whole buffers through a helper that builds a string from
// pointer and length, so zero bytes take part in the comparison. The file tests work in a
// temporary folder declared ahead of the streams, so a stream is closed before its folder is
// removed. The steps on one file build on each other: each reopening relies on the bytes the
// previous block left.
std::string Content(TMemoryStream& S)
{
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// Turns a thrown Exception into its message, so a test can compare the text in one line; a call
// that throws nothing shows up as a mismatch with "no error".
template <class F>
std::string ErrorOf(F&& Fn)
{
    try {
        Fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST(Streams, MemoryStreamGrowsSeeksPastTheEndAndZeroFills)
{
    TMemoryStream s;
    EXPECT_EQ(s.Write("abc", 3), 3);
    EXPECT_EQ(s.Seek(6, soBeginning), 6);
    EXPECT_EQ(s.Size(), 3); // seeking alone does not grow
    s.WriteBuffer("z", 1);
    // Position 6 was three bytes past the size of 3, so the write fills offsets 3 to 5 with zeros
    // and puts z at 6. The length 7 keeps the literal from ending at its first zero.
    EXPECT_EQ(Content(s), std::string("abc\0\0\0z", 7));
    EXPECT_EQ(s.Seek(-2, soEnd), 5);
    EXPECT_EQ(s.Seek(-1, soCurrent), 4);
    // 4 - 10 would be -6; the result -1 reports the failure and is not a position.
    EXPECT_EQ(s.Seek(-10, soCurrent), -1) << "a target before the start fails";
    EXPECT_EQ(s.Position(), 4) << "and leaves the position";

    s.SetSize(10);
    EXPECT_EQ(Content(s), std::string("abc\0\0\0z\0\0\0", 10));
    s.SetPosition(9);
    s.SetSize(2);
    // Position 9 lay beyond the new size, so shrinking pulls it back to the end.
    EXPECT_EQ(s.Position(), 2);
    EXPECT_EQ(Content(s), "ab");

    char buf[8];
    s.SetPosition(1);
    EXPECT_EQ(s.Read(buf, 8), 1) << "a short read returns what there is";
    EXPECT_EQ(s.Read(buf, 8), 0);
    s.SetPosition(100);
    EXPECT_EQ(s.Read(buf, 8), 0) << "reading past the end moves nothing";
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
}

TEST(Streams, ReadBufferAndWriteBufferRaiseOnShortTransfers)
{
    TMemoryStream s;
    s.WriteInt32(0x01020304);
    s.WriteInt32(-2);
    EXPECT_EQ(Content(s), std::string("\x04\x03\x02\x01\xFE\xFF\xFF\xFF", 8)) << "little-endian";
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInt32(), 0x01020304);
    EXPECT_EQ(s.ReadInt32(), -2);

    char buf[4];
    // Two of the eight bytes remain from here, fewer than the four asked for.
    s.SetPosition(6);
    try {
        s.ReadBuffer(buf, 4);
        FAIL() << "no EReadError";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    s.SetPosition(7);
    EXPECT_THROW(s.ReadInt32(), EReadError);
    s.ReadBuffer(buf, 0); // nothing asked, nothing raised

    uint8_t data[4] = {1, 2, 3, 4};
    TReadOnlyMemoryStream ro(data, sizeof data);
    EXPECT_EQ(ro.Size(), 4);
    EXPECT_EQ(ro.Read(buf, 3), 3);
    EXPECT_EQ(ro.Read(buf, 3), 1);
    try {
        ro.WriteBuffer("x", 1);
        FAIL() << "no EWriteError";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
    EXPECT_THROW(ro.SetSize(1), EWriteError);
    EXPECT_EQ(ro.Seek(2, soBeginning), 2);
    EXPECT_EQ(ro.Seek(-3, soCurrent), -1);
}

TEST(Streams, CopyFromWholeSourceOrCountFromPosition)
{
    TMemoryStream src;
    src.WriteBuffer("0123456789", 10);
    // Copying with count 0 has to rewind the source itself; starting from 7 would give only "789".
    src.SetPosition(7);

    TMemoryStream all;
    EXPECT_EQ(all.CopyFrom(&src, 0), 10) << "count 0 copies everything from the start";
    EXPECT_EQ(Content(all), "0123456789");

    src.SetPosition(2);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(&src, 5), 5);
    EXPECT_EQ(Content(part), "23456");
    EXPECT_EQ(src.Position(), 7);

    // The previous copy left src at 7 of 10, so a request for 4 cannot be met.
    TMemoryStream shortCopy;
    EXPECT_THROW(shortCopy.CopyFrom(&src, 4), EReadError) << "the source ends after 3 bytes";

    // A source larger than the copy buffer, read in several steps.
    std::vector<uint8_t> big(200000);
    // Neighbouring bytes differ by 7 modulo 256, so a byte lost or doubled between two steps
    // changes the comparison below.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    TReadOnlyMemoryStream bigSrc(big.data(), static_cast<int64_t>(big.size()));
    TMemoryStream bigCopy;
    EXPECT_EQ(bigCopy.CopyFrom(&bigSrc, 0), 200000);
    EXPECT_EQ(std::memcmp(bigCopy.Memory(), big.data(), big.size()), 0);
}

TEST(Streams, FileStreamModesAndErrors)
{
    TTempFolder dir;
    std::string path = dir / "data.bin";
    {
        TFileStream f(path, fmCreate);
        // With this flag the descriptor is closed on exec and does not leak into a started
        // program.
        EXPECT_TRUE(::fcntl(f.Handle(), F_GETFD) & FD_CLOEXEC);
        f.WriteBuffer("hello world", 11);
        EXPECT_EQ(f.Size(), 11);
        f.SetSize(5);
        EXPECT_EQ(f.Position(), 5);
        // The target does not fit in 32 bits. Seeking writes nothing, so the file still holds five
        // bytes when it is read back below.
        EXPECT_EQ(f.Seek(5'000'000'000LL, soBeginning), 5'000'000'000LL) << "64-bit positions";
    }
    EXPECT_EQ(TTempFolder::ReadFile(path), "hello");
    {
        TFileStream f(path, fmOpenReadWrite | fmShareDenyNone);
        f.Seek(0, soEnd);
        f.WriteBuffer("!", 1);
        f.SetPosition(0);
        // Zero-filled, so the six bytes read are followed by the terminator that EXPECT_STREQ
        // needs.
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, 16), 6);
        EXPECT_STREQ(buf, "hello!");
        // Only "o!" is left from here, one byte short of the request.
        f.SetPosition(4);
        EXPECT_THROW(f.ReadBuffer(buf, 3), EReadError);
    }
    {
        TFileStream f(path, fmOpenRead);
        EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError) << "opened for reading only";
    }

    std::string missing = dir / "missing.bin";
    EXPECT_EQ(ErrorOf([&] { TFileStream f(missing, fmOpenRead); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_THROW(TFileStream(missing, fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EFOpenError) << "a folder is no file";
    std::string noFolder = dir / "no/such/file";
    try {
        TFileStream f(noFolder, fmCreate);
        FAIL() << "no EFCreateError";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + noFolder + "\". No such file or directory");
    }
}

TEST(Streams, MemoryStreamFileRoundTrip)
{
    TTempFolder dir;
    TMemoryStream s;
    // The length 15 counts the embedded zero and the 0xFF byte: 5 + 1 + 4 + 1 + 4. Without it the
    // string would end after "bytes".
    std::string data("bytes\0with\xFFnull", 15);
    s.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    s.SaveToFile(dir / "m.bin");
    TMemoryStream t;
    t.LoadFromFile(dir / "m.bin");
    EXPECT_EQ(Content(t), data);
    EXPECT_EQ(t.Position(), 0);
    EXPECT_THROW(t.LoadFromFile(dir / "none"), EFOpenError);
    EXPECT_EQ(Content(t), data) << "a failed load keeps the content";
}
