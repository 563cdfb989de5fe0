// The compression helpers of the stored skin.
#include "bszlibcompress.h"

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
