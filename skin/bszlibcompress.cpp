// The compression helpers of the stored skin.
#include "bszlibcompress.h"

#include <algorithm>
#include <new>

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

TInflatedBytes InflateStream(TStream* Source, int64_t Limit)
{
    Source->Seek(0, soBeginning);
    TDecompressionStream z(Source);
    z.SetOutputLimit(Limit);
    TInflatedBytes out;
    // A first guess from the compressed size (pictures compress well), doubled while the output fills it;
    // never more than one byte past the limit (the read that passes it raises).
    int64_t capacity = std::max<int64_t>(int64_t(1) << 16, Source->Size() * 64);
    for (;;) {
        if (Limit > 0)
            capacity = std::min(capacity, Limit + 1);
        auto* grown = static_cast<uint8_t*>(std::realloc(out.Data.get(), size_t(capacity)));
        if (!grown)
            throw std::bad_alloc();
        out.Data.release();
        out.Data.reset(grown);
        int64_t n = z.Read(grown + out.Size, capacity - out.Size);
        out.Size += n;
        if (out.Size < capacity)
            return out;
        capacity *= 2;
    }
}
