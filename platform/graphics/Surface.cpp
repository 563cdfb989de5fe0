/*
 * Allocates, wraps, shares and decodes the pixel rows of a bitmap, and widens packed 24-bit or
 * indexed pixels to 32-bit values. Pixel memory is owned by the surface (FOwned), held jointly
 * through FShared, or borrowed from a caller (neither). Share moves an owned block into the joint
 * state; the next non-const access to the pixels goes through Own to Unshare, which makes the
 * surface an owner again. Reading methods use the const ScanLine, so they leave shared memory
 * shared.
 */
#include "Surface.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

// Pixel memory held by more than one surface; freed with the last of them.
struct TSurface::TSharedBits {
    // Takes over a block from malloc or calloc, since the destructor gives it back with free.
    explicit TSharedBits(uint8_t* bits) : Bits(bits) {}
    // Bits is null here when Unshare has taken the block back for the last holder; free then does
    // nothing.
    ~TSharedBits() { std::free(Bits); }
    TSharedBits(const TSharedBits&) = delete;
    TSharedBits& operator=(const TSharedBits&) = delete;
    uint8_t* Bits;
};

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Widens pixels [i, n) four at a time from three little-endian words, then one at a time.
void WidenBgr24From(int i, const uint8_t* p, int n, uint32_t* out)
{
    // The shifts below rely on the first byte in memory being the lowest bits of a word.
    static_assert(std::endian::native == std::endian::little);
    p += 3 * size_t(i);
    for (; i + 4 <= n; i += 4, p += 12) {
        // Twelve bytes hold four pixels: w0 is B0 G0 R0 B1, w1 is G1 R1 B2 G2, w2 is R2 B3 G3 R3.
        // Pixel 1 thus takes its blue from the top of w0 and its green and red from the low half
        // of w1.
        uint32_t w0, w1, w2;
        std::memcpy(&w0, p, 4);
        std::memcpy(&w1, p + 4, 4);
        std::memcpy(&w2, p + 8, 4);
        out[i] = w0 & 0xFFFFFF;
        out[i + 1] = (w0 >> 24) | ((w1 & 0xFFFF) << 8);
        out[i + 2] = (w1 >> 16) | ((w2 & 0xFF) << 16);
        out[i + 3] = w2 >> 8;
    }
    // The last zero to three pixels go byte by byte, because a word load could reach past the row.
    for (; i < n; ++i, p += 3)
        out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

#if defined(__x86_64__) || defined(__i386__)
// Widens n >= 6 pixels with byte shuffles. Sixteen pixels are exactly three 16-byte loads; a group of four
// reads 16 bytes for its 12, so it runs only while at least six pixels remain; the last one to five pixels
// come from the 16 bytes that end the row (stored again over pixels already done, with the same values).
// Nothing outside the n pixels is read.
__attribute__((target("ssse3"))) void WidenBgr24Ssse3(const uint8_t* p, int n, uint32_t* out)
{
    // Byte k of the result takes byte mask[k] of the source; -128 gives the zero alpha byte.
    const __m128i first = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    // Used when five pixels remain: they fill bytes 1 to 15 of the row's last 16, and this mask
    // takes the first four of them.
    const __m128i fromOne = _mm_setr_epi8(1, 2, 3, -128, 4, 5, 6, -128, 7, 8, 9, -128, 10, 11, 12, -128);
    const __m128i last = _mm_setr_epi8(4, 5, 6, -128, 7, 8, 9, -128, 10, 11, 12, -128, 13, 14, 15, -128);
    const uint8_t* const end = p + 3 * size_t(n);
    int i = 0;
    for (; i + 16 <= n; i += 16, p += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o, _mm_shuffle_epi8(a, first));
        // Pixel 4 starts at byte 12, in a, and runs on into b; joining the two from there puts it
        // at byte 0 for the same mask. Pixel 8 starts at byte 24, which is byte 8 of b.
        _mm_storeu_si128(o + 1, _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), first));
        _mm_storeu_si128(o + 2, _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), first));
        _mm_storeu_si128(o + 3, _mm_shuffle_epi8(c, last));
    }
    for (; i + 6 <= n; i += 4, p += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), first));
    // With n = 9 the loop above stops at i = 4 with five pixels left: the first store fills out[4]
    // to out[7], the second out[5] to out[8]. Because n is at least 6, the row has 18 bytes or
    // more and end - 16 stays inside it.
    if (i < n) {
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        if (n - i == 5)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 5), _mm_shuffle_epi8(tail, fromOne));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 4), _mm_shuffle_epi8(tail, last));
    }
}
#endif

} // namespace

void WidenBgr24Portable(const uint8_t* p, int n, uint32_t* out)
{
    WidenBgr24From(0, p, n, out);
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasSsse3()
{
    // The processor is asked once, on the first call; later calls read the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

} // namespace

void WidenBgr24(const uint8_t* p, int n, uint32_t* out)
{
#if defined(__x86_64__) || defined(__i386__)
    // Shorter rows take the scalar path, since they may not hold the 16 bytes the vector tail
    // loads.
    if (n >= 6 && HasSsse3()) {
        WidenBgr24Ssse3(p, n, out);
        return;
    }
#endif
    WidenBgr24From(0, p, n, out);
}

void WidenBgr24Rows(const uint8_t* p, ptrdiff_t srcStep, int n, uint32_t* out, ptrdiff_t outStep, int rows)
{
    // Row k starts at p + k * srcStep and out + k * outStep (bytes): no pointer is formed past the last row.
    const auto rowOut = [&](int k) { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + k * outStep); };
#if defined(__x86_64__) || defined(__i386__)
    if (n >= 6 && HasSsse3()) {
        for (int k = 0; k < rows; ++k)
            WidenBgr24Ssse3(p + k * srcStep, n, rowOut(k));
        return;
    }
#endif
    for (int k = 0; k < rows; ++k)
        WidenBgr24From(0, p + k * srcStep, n, rowOut(k));
}

bool TSurface::ValidSize(int width, int height, int bitCount)
{
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    if (width < 1 || height < 1 || width > MaxSurfaceSide || height > MaxSurfaceSide)
        return false;
    // The product is formed in 64 bits. The largest 32-bit surface, 16,384 by 16,384, takes
    // exactly 2^30 bytes and still passes.
    return uint64_t(RowBytes(width, bitCount)) * uint64_t(height) <= MaxSurfaceBytes;
}

TSurface::TSurface(int width, int height, int bitCount, bool topDown)
    : FWidth(width), FHeight(height), FBitCount(bitCount), FTopDown(topDown), FStride(RowBytes(width, bitCount))
{
}

std::shared_ptr<TSurface> TSurface::Create(int width, int height, int bitCount, bool topDown, bool zeroed)
{
    if (!ValidSize(width, height, bitCount))
        return nullptr;
    std::shared_ptr<TSurface> s(new TSurface(width, height, bitCount, topDown));
    const size_t bytes = s->FStride * size_t(height);
    s->FBits = static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
    // The half-built surface is destroyed on this return; its FBits is null, so its destructor
    // frees nothing.
    if (!s->FBits)
        return nullptr;
    if (bitCount <= 8) {
        int n = 1 << bitCount;
        s->FPalette.resize(n);
        for (int i = 0; i < n; ++i) {
            // Spreads the indexes evenly over 0 to 255: with 4 bits the step is 255 / 15 = 17, so
            // index 5 becomes 85; with 1 bit the two entries are 0 and 255.
            BYTE v = BYTE(i * 255 / (n - 1));
            s->FPalette[i] = RGBQUAD{v, v, v, 0};
        }
    }
    return s;
}

TSurface::~TSurface()
{
    // Borrowed memory stays with its caller, and a shared block is freed by TSharedBits when
    // FShared lets go of it.
    if (FOwned)
        std::free(FBits);
}

std::shared_ptr<TSurface> TSurface::Wrap(int width, int height, int bitCount, bool topDown, void* bits,
                                         const RGBQUAD* palette, int paletteCount)
{
    if (!bits || !ValidSize(width, height, bitCount))
        return nullptr;
    std::shared_ptr<TSurface> s(new TSurface(width, height, bitCount, topDown));
    s->FBits = static_cast<uint8_t*>(bits);
    s->FOwned = false;
    if (bitCount <= 8) {
        // The palette has its full 2^bitCount entries even when fewer are passed; the rest stay
        // zero, and surplus entries are ignored.
        s->FPalette.assign(size_t(1) << bitCount, RGBQUAD{});
        for (int i = 0; i < paletteCount && i < (1 << bitCount); ++i)
            s->FPalette[size_t(i)] = palette[i];
    }
    return s;
}

uint32_t TSurface::GetIndex(int x, int y) const
{
    const uint8_t* row = ScanLine(y);
    switch (FBitCount) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    default: return 0;
    }
}

void TSurface::SetIndex(int x, int y, uint32_t index)
{
    uint8_t* row = ScanLine(y);
    switch (FBitCount) {
    case 1: {
        // Only this pixel's bit may change, as the byte also holds seven neighbours.
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (index & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    case 8: row[x] = uint8_t(index); break;
    default: break;
    }
}

uint32_t TSurface::GetPixelBGRA(int x, int y) const
{
    const uint8_t* row = ScanLine(y);
    switch (FBitCount) {
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + 4 * size_t(x), 4);
        return v;
    }
    case 24: {
        const uint8_t* p = row + 3 * size_t(x);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    default: {
        uint32_t i = GetIndex(x, y);
        return i < FPalette.size() ? QuadToRGB(FPalette[i]) : 0;
    }
    }
}

uint32_t TSurface::NearestIndex(uint32_t rgb) const
{
    int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    uint32_t best = 0;
    // Larger than any possible distance (3 * 255 * 255 = 195,075), so the first entry is taken at
    // once. Equal distances keep the lower index, and an empty palette gives 0.
    int bestD = 1 << 30;
    for (size_t i = 0; i < FPalette.size(); ++i) {
        int dr = r - FPalette[i].rgbRed, dg = g - FPalette[i].rgbGreen, db = b - FPalette[i].rgbBlue;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = uint32_t(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

void TSurface::ReadRow(int y, uint32_t* out) const
{
    const uint8_t* row = ScanLine(y);
    switch (FBitCount) {
    case 32: std::memcpy(out, row, 4 * size_t(FWidth)); break;
    case 24: WidenBgr24(row, FWidth, out); break;
    default: {
        // The table is rebuilt on each call; for many rows, call PaletteColours once and
        // ReadIndexedRow per row.
        uint32_t lut[256];
        PaletteColours(lut);
        ReadIndexedRow(y, lut, out);
        break;
    }
    }
}

void TSurface::PaletteColours(uint32_t* lut) const
{
    // Fills an entry for every index the depth can express, so ReadIndexedRow needs no bounds
    // check even if the palette has been shortened.
    const size_t n = size_t(1) << FBitCount;
    for (size_t i = 0; i < n; ++i)
        lut[i] = i < FPalette.size() ? QuadToRGB(FPalette[i]) : 0;
}

void TSurface::ReadIndexedRow(int y, const uint32_t* lut, uint32_t* out) const
{
    const uint8_t* row = ScanLine(y);
    switch (FBitCount) {
    case 8:
        for (int x = 0; x < FWidth; ++x)
            out[x] = lut[row[x]];
        break;
    case 4:
        for (int x = 0; x < FWidth; ++x)
            out[x] = lut[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
        break;
    case 1:
        for (int x = 0; x < FWidth; ++x)
            out[x] = lut[(row[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    default: break;
    }
}

std::shared_ptr<TSurface> TSurface::Clone() const
{
    // Every byte is copied over, so the memory is not cleared first.
    auto s = Create(FWidth, FHeight, FBitCount, FTopDown, false);
    if (!s)
        return nullptr;
    std::memcpy(s->FBits, FBits, ByteSize());
    s->FPalette = FPalette;
    return s;
}

std::shared_ptr<TSurface> TSurface::Share()
{
    // A pinned pointer can be written without passing through Own, so such a write would show in
    // the other surface; borrowed memory has a lifetime this class does not control.
    if (FPinned || (!FOwned && !FShared))
        return Clone();
    std::shared_ptr<TSurface> s(new TSurface(FWidth, FHeight, FBitCount, FTopDown));
    if (!FShared) {
        // On the first share the block passes to a TSharedBits, and FOwned is cleared so that the
        // destructor does not free it a second time.
        FShared = std::make_shared<TSharedBits>(FBits);
        FOwned = false;
    }
    s->FShared = FShared;
    s->FBits = FBits;
    s->FOwned = false;
    s->FPalette = FPalette;
    return s;
}

void TSurface::Unshare()
{
    if (FShared.use_count() == 1) {
        // The others have let go: their reads of the memory are complete before it is written here.
        std::atomic_thread_fence(std::memory_order_acquire);
        // This surface keeps the block, so the holder must forget it before the reset below
        // destroys the holder.
        FShared->Bits = nullptr;
    } else {
        // If the allocation fails, the exception leaves before any field has changed and the
        // surface goes on sharing.
        auto* own = static_cast<uint8_t*>(std::malloc(ByteSize()));
        if (!own)
            throw std::bad_alloc();
        std::memcpy(own, FBits, ByteSize());
        FBits = own;
    }
    // Released only after the copy: if the other holders have let go meanwhile, this reset frees
    // the old block.
    FShared.reset();
    FOwned = true;
}
