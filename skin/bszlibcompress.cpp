// The compression helpers of the stored skin.
#include "bszlibcompress.h"

#include <algorithm>
#include <immintrin.h>
#include <new>
#include <vector>
#include <zlib.h>

#include "Exceptions.h"
#include "ZLib.h"

void CompressStream(TStream* Source, TStream* Dest, int Level)
{
    TCompressionStream z(static_cast<TCompressionLevel>(Level), Dest);
    Source->Seek(0, soBeginning);
    uint8_t buf[TCustomZlibStream::BufferSize];
    for (int64_t n; (n = Source->Read(buf, sizeof buf)) > 0;)
        z.WriteBuffer(buf, n);
    z.Finish();
}

void DecompressStream(TStream* Dest, TStream* Source, int64_t Limit)
{
    Source->Seek(0, soBeginning);
    TDecompressionStream z(Source);
    z.SetOutputLimit(Limit);
    uint8_t buf[4096];
    for (int64_t n; (n = z.Read(buf, sizeof buf)) > 0;)
        Dest->WriteBuffer(buf, n);
}

namespace {

constexpr uint32_t AdlerBase = 65521;
// The most bytes whose sums cannot overflow 32 bits before they are reduced (zlib's NMAX), in whole
// 32-byte blocks.
constexpr size_t AdlerBlocks = 5552 / 32;

__attribute__((target("avx2"))) uint64_t LaneSum(__m256i V)
{
    alignas(32) uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), V);
    uint64_t s = 0;
    for (uint32_t lane : lanes)
        s += lane;
    return s;
}

__attribute__((target("avx2"))) uint32_t Adler32Avx2(uint32_t Adler, const uint8_t* Data, size_t Size)
{
    uint64_t a = Adler & 0xFFFF, b = Adler >> 16;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (Size >= 32) {
        const size_t blocks = std::min(Size / 32, AdlerBlocks);
        // For blocks j of bytes x: bytes = the sum of x, earlier = the sum over j of the bytes of the blocks
        // before j, weighted = the sum of (32 - i) x[i] within each block.
        __m256i bytes = zero, earlier = zero, weighted = zero;
        for (size_t j = 0; j < blocks; ++j, Data += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data));
            earlier = _mm256_add_epi32(earlier, bytes);
            bytes = _mm256_add_epi32(bytes, _mm256_sad_epu8(x, zero));
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(x, weights), ones));
        }
        const uint64_t n = blocks * 32;
        b = (b + n * a + LaneSum(weighted) + 32 * LaneSum(earlier)) % AdlerBase;
        a = (a + LaneSum(bytes)) % AdlerBase;
        Size -= n;
    }
    for (; Size > 0; --Size) {
        a += *Data++;
        b += a;
    }
    return uint32_t((b % AdlerBase) << 16 | (a % AdlerBase));
}

} // namespace

uint32_t Adler32(uint32_t Adler, const uint8_t* Data, size_t Size)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return Adler32Avx2(Adler, Data, Size);
    return uint32_t(adler32_z(Adler, Data, Size));
}

TInflatedBytes InflateStream(TStream* Source, int64_t Limit)
{
    // The compressed bytes in one piece.
    Source->Seek(0, soBeginning);
    std::vector<uint8_t> copy;
    const uint8_t* in;
    int64_t inSize;
    if (auto* memory = dynamic_cast<TMemoryStream*>(Source)) {
        in = memory->Memory();
        inSize = memory->Size();
    } else {
        copy.resize(size_t(std::max<int64_t>(Source->Size(), 0)));
        copy.resize(size_t(Source->Read(copy.data(), int64_t(copy.size()))));
        in = copy.data();
        inSize = int64_t(copy.size());
    }

    struct TInflater {
        z_stream Z{};
        TInflater()
        {
            if (inflateInit(&Z) != Z_OK)
                throw EDecompressionError::Failed();
        }
        ~TInflater() { inflateEnd(&Z); }
    } inflater;
    z_stream& z = inflater.Z;
    // The check value is computed below, faster than zlib computes it.
    inflateValidate(&z, 0);
    z.next_in = const_cast<uint8_t*>(in);
    int64_t inLeft = inSize;

    TInflatedBytes out;
    // A first guess from the compressed size, doubled while the output fills it; never more than one byte
    // past the limit (the inflation that passes it raises). Pictures packed at the usual levels shrink
    // tens of times; data packed at the fastest level (the header says so), stored blocks included, is
    // given room for twice its size rather than sixty-four times.
    const bool fastest = inSize >= 2 && (in[1] >> 6) == 0;
    int64_t capacity = std::max<int64_t>(int64_t(1) << 16, inSize * (fastest ? 2 : 64));
    for (;;) {
        if (!out.Data || out.Size == capacity) {
            if (out.Data)
                capacity *= 2;
            if (Limit > 0)
                capacity = std::min(capacity, Limit + 1);
            auto* grown = static_cast<uint8_t*>(std::realloc(out.Data.get(), size_t(capacity)));
            if (!grown)
                throw std::bad_alloc();
            out.Data.release();
            out.Data.reset(grown);
        }
        const int64_t chunk = int64_t(1) << 30;
        const uInt feed = uInt(std::min(inLeft, chunk));
        z.avail_in = feed;
        z.next_out = out.Data.get() + out.Size;
        z.avail_out = uInt(std::min(capacity - out.Size, chunk));
        int code = inflate(&z, Z_NO_FLUSH);
        inLeft -= feed - z.avail_in;
        out.Size = int64_t(z.total_out);
        if (code < 0 || code == Z_NEED_DICT)
            throw EDecompressionError::Failed();
        if (Limit > 0 && out.Size > Limit)
            throw EDecompressionError::LimitExceeded();
        if (code == Z_STREAM_END)
            break;
        if (z.avail_out != 0 && inLeft == 0)
            throw EDecompressionError::Failed(); // the data ends before its end marker
    }
    // The stream ends with the Adler-32 of its output, most significant byte first.
    const uint8_t* trailer = in + z.total_in - 4;
    const uint32_t stored = uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 | uint32_t(trailer[2]) << 8 | trailer[3];
    if (stored != Adler32(1, out.Data.get(), size_t(out.Size)))
        throw EDecompressionError::Failed();
    return out;
}
