// zlib streams: round trips at every level, cut-off and corrupt data, the output limit, stream rules.
#include <gtest/gtest.h>

#include "Exceptions.h"
#include "Method.h"
#include "Streams.h"
#include "ZLib.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bytes depend only on the arguments, so a test can call this again to get the expected data
// instead of keeping a copy. The compressible form repeats nine letters; the other takes the top
// byte of a generator whose unsigned arithmetic wraps by definition.
std::vector<uint8_t> Pattern(size_t Size, bool Compressible)
{
    std::vector<uint8_t> v(Size);
    uint32_t x = 12345;
    for (size_t i = 0; i < Size; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = Compressible ? static_cast<uint8_t>("abcabcabd"[i % 9]) : static_cast<uint8_t>(x >> 24);
    }
    return v;
}

// Inflates Data through a stream, in reads of Chunk bytes.
std::vector<uint8_t> InflateInChunks(const std::vector<uint8_t>& Data, int64_t Chunk)
{
    // The source only refers to Data, and it is declared before the decompressor so that it
    // outlives it.
    TReadOnlyMemoryStream src(Data.data(), static_cast<int64_t>(Data.size()));
    TDecompressionStream z(&src);
    std::vector<uint8_t> out, buf(static_cast<size_t>(Chunk));
    // A read may return fewer bytes than Chunk, so only the first n bytes of the buffer are
    // appended. Zero ends the loop: 8191 bytes in reads of 1000 arrive as eight full reads and one
    // of 191.
    for (int64_t n; (n = z.Read(buf.data(), Chunk)) > 0;)
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    return out;
}

// Turns the outcome into text that a test can compare. An exception of another type is not caught
// here and fails the calling test.
std::string DecompressError(const std::vector<uint8_t>& Data, int64_t Limit = 0)
{
    // An exact-size heap copy: any read past the end is caught by AddressSanitizer.
    auto copy = std::make_unique<uint8_t[]>(Data.size());
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!Data.empty())
        std::memcpy(copy.get(), Data.data(), Data.size());
    try {
        ZDecompressBytes(std::span<const uint8_t>(copy.get(), Data.size()), Limit);
    } catch (const EDecompressionError& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST(ZLib, RoundTripsAtEveryLevelAndChunkSize)
{
    struct Case {
        size_t size;
        bool compressible;
    } cases[] = {{0, true}, {1, false}, {8191, false}, {8192, true}, {100000, false}, {1 << 20, true}};
    for (TCompressionLevel level : {clNone, clFastest, clDefault, clMax}) {
        for (const Case& c : cases) {
            std::vector<uint8_t> data = Pattern(c.size, c.compressible);
            std::vector<uint8_t> packed = ZCompressBytes(data, level);
            // Two header bytes and the four-byte Adler-32 checksum are there even when the input
            // is empty.
            ASSERT_GE(packed.size(), 6u);
            EXPECT_EQ(packed[0], 0x78) << "zlib header";
            EXPECT_EQ(ZDecompressBytes(packed), data) << "level " << level << " size " << c.size;
            EXPECT_EQ(InflateInChunks(packed, 1000), data) << "level " << level << " size " << c.size;
            // clNone stores the data without compressing it, so the tenfold shrink is not expected
            // there.
            if (c.compressible && c.size > 1000 && level != clNone) {
                EXPECT_LT(packed.size(), data.size() / 10);
            }
        }
    }
}

TEST(ZLib, CutOffAndCorruptDataRaiseTheDecompressionError)
{
    std::vector<uint8_t> packed = ZCompressBytes(Pattern(50000, false), clDefault);
    // The cuts leave nothing, half the header, the header alone, half the data, and a stream that
    // lacks its last four bytes or last byte. In the last two the compressed data is whole and
    // just the checksum is incomplete.
    for (size_t cut : {size_t(0), size_t(1), size_t(2), packed.size() / 2, packed.size() - 4, packed.size() - 1})
        EXPECT_EQ(DecompressError(std::vector<uint8_t>(packed.begin(), packed.begin() + cut)), "compression error")
            << "cut at " << cut;

    std::vector<uint8_t> badAdler = packed;
    // The last byte belongs to the Adler-32 checksum, so the data inflates fully and the error
    // comes from the final comparison.
    badAdler.back() ^= 0x01;
    EXPECT_EQ(DecompressError(badAdler), "compression error");

    std::vector<uint8_t> badHeader = packed;
    // The two header bytes, read as a big-endian number, must be a multiple of 31. Inverting the
    // second one after 0x78 always leaves a remainder of 5: both values add up to 61695, which is
    // 31 * 1990 + 5.
    badHeader[1] ^= 0xFF;
    EXPECT_EQ(DecompressError(badHeader), "compression error");

    std::vector<uint8_t> badBody = packed;
    for (size_t i = 10; i < 40; ++i)
        badBody[i] = 0xFF;
    EXPECT_EQ(DecompressError(badBody), "compression error");

    // The first byte generated is 0xD3. Its low four bits are 3, while a zlib header needs 8 there
    // for deflate.
    std::vector<uint8_t> garbage = Pattern(300, false);
    EXPECT_EQ(DecompressError(garbage), "compression error");

    // A header asking for a preset dictionary: there is none to give.
    const std::vector<uint8_t> dictionary{0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    // 0x78BB is 30907 = 31 * 997, so the header check passes and it is the dictionary bit, 0x20 in
    // the second byte, that stops the stream.
    EXPECT_EQ(DecompressError(dictionary), "compression error");
}

TEST(ZLib, OutputLimitStopsABomb)
{
    std::vector<uint8_t> zeros(8 << 20, 0);
    std::vector<uint8_t> bomb = ZCompressBytes(zeros, clMax);
    // Eight MiB of zeros must pack into less than 20000 bytes, so that a small input really stands
    // against a large output.
    ASSERT_LT(bomb.size(), 20000u);
    EXPECT_EQ(DecompressError(bomb, 1 << 20), "Decompressed data exceeds the limit");
    EXPECT_EQ(ZDecompressBytes(bomb, 8 << 20).size(), zeros.size()) << "exactly at the limit is fine";

    TReadOnlyMemoryStream src(bomb.data(), static_cast<int64_t>(bomb.size()));
    TDecompressionStream z(&src);
    z.SetOutputLimit(100000);
    std::vector<uint8_t> buf(65536);
    // The first read stays below the limit of 100000. The second would bring the total to 131072,
    // so it throws.
    EXPECT_EQ(z.Read(buf.data(), 65536), 65536);
    EXPECT_THROW(z.Read(buf.data(), 65536), EDecompressionError);
}

TEST(ZLib, CompressionStreamRules)
{
    TMemoryStream dest;
    dest.WriteBuffer("HDR", 3); // compressed data may follow other data
    int progress = 0;
    {
        TCompressionStream z(clDefault, &dest);
        // The handler compares the sender with z itself and counts in a variable that outlives the
        // stream.
        z.OnProgress = TNotifyEvent::FromCallable([&](TObject* Sender) {
            EXPECT_EQ(Sender, &z);
            ++progress;
        });
        std::vector<uint8_t> data = Pattern(100000, false);
        EXPECT_EQ(z.Write(data.data(), 60000), 60000);
        EXPECT_EQ(z.Write(data.data() + 60000, 40000), 40000);
        // A seek by 0 from the current position just reports the position. The other two seeks
        // tried below throw, as compressed output cannot be repositioned.
        EXPECT_EQ(z.Seek(0, soCurrent), 100000) << "the bytes taken in";
        // Taking off the three HDR bytes leaves a whole multiple of the buffer size, so no partly
        // filled buffer is written before Finish.
        EXPECT_EQ(dest.Size() % TCustomZlibStream::BufferSize, 3) << "only full buffers so far";

        char buf[4];
        try {
            z.Read(buf, 4);
            FAIL() << "no ECompressionError";
        } catch (const ECompressionError& e) {
            EXPECT_STREQ(e.what(), "Invalid stream operation");
        }
        EXPECT_THROW(z.Seek(0, soBeginning), ECompressionError);
        EXPECT_THROW(z.Seek(1, soCurrent), ECompressionError);
        // Finish writes what is still buffered and closes the stream to further writes. The
        // destructor still runs after it and must not add anything, since the packed bytes are
        // unpacked below.
        z.Finish();
        EXPECT_LT(z.CompressionRate(), 1.0) << "random data does not shrink";
        EXPECT_THROW(z.Write(buf, 1), ECompressionError) << "finished";
    }
    EXPECT_GT(progress, 5);
    // The HDR bytes are not part of the zlib data, so unpacking starts after them.
    std::vector<uint8_t> packed(dest.Memory() + 3, dest.Memory() + dest.Size());
    EXPECT_EQ(ZDecompressBytes(packed), Pattern(100000, false));

    TMemoryStream dest2;
    {
        TCompressionStream z(clMax, &dest2);
        std::vector<uint8_t> data = Pattern(100000, true);
        z.WriteBuffer(data.data(), 100000);
        // The rate is the percentage saved, so repeated letters give more than 90 and random bytes
        // less than 1.
        EXPECT_GT(z.CompressionRate(), 90.0);
    } // the destructor finishes the stream
    std::vector<uint8_t> packed2(dest2.Memory(), dest2.Memory() + dest2.Size());
    EXPECT_EQ(ZDecompressBytes(packed2), Pattern(100000, true));

    EXPECT_THROW(TCompressionStream(static_cast<TCompressionLevel>(42), &dest2), ECompressionError);
}

TEST(ZLib, DecompressionStreamSeeksAndStartsAtTheSourcePosition)
{
    std::vector<uint8_t> data = Pattern(30000, false);
    std::vector<uint8_t> packed = ZCompressBytes(data);
    TMemoryStream src;
    src.WriteBuffer("prefix", 6);
    src.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
    src.WriteBuffer("tail", 4);
    // The decompressor takes the position it finds as the start of its data. It must be set to 6
    // before use, past the prefix, and the restart below returns there.
    src.SetPosition(6);

    TDecompressionStream z(&src);
    uint8_t buf[100];
    EXPECT_EQ(z.Seek(1000, soBeginning), 1000) << "forward seek reads and discards";
    z.ReadBuffer(buf, 100);
    EXPECT_EQ(std::memcmp(buf, data.data() + 1000, 100), 0);
    // 1000 skipped, 100 read and 500 skipped again make 1600.
    EXPECT_EQ(z.Seek(500, soCurrent), 1600);
    EXPECT_EQ(z.Position(), 1600);
    EXPECT_THROW(z.Seek(10, soBeginning), EDecompressionError) << "backwards";
    EXPECT_THROW(z.Seek(0, soEnd), EDecompressionError);
    EXPECT_THROW(z.Write(buf, 1), EDecompressionError);

    // Zero is the one backward target accepted, because inflating can begin again there; position
    // 10 was refused above. The stream also stays usable after the rejected calls.
    EXPECT_EQ(z.Seek(0, soBeginning), 0) << "restart from where the data began";
    z.ReadBuffer(buf, 100);
    EXPECT_EQ(std::memcmp(buf, data.data(), 100), 0);

    EXPECT_EQ(z.Seek(29900, soBeginning), 29900);
    // The last 100 of 30000 bytes. The next read returns 0 instead of an error, whereas seeking
    // past the same point throws.
    EXPECT_EQ(z.Read(buf, 100), 100);
    EXPECT_EQ(z.Read(buf, 100), 0) << "the end of the data, the tail is not inflated";
    EXPECT_THROW(z.Seek(1, soCurrent), EDecompressionError) << "past the end";
}
