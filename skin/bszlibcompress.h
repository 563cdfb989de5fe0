// bszlibcompress: the compression helpers of the stored skin, thin wrappers over the platform's zlib
// streams (TCompressionStream and TDecompressionStream of ZLib.h, which this header keeps to itself: its
// level names would collide with the colour names of the graphics layer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Streams.h"

// The whole of Source, from its start, deflated into Dest at Dest's position; Level 9 is the stored
// skin's (clMax), 1 the fastest.
void CompressStream(TStream* Source, TStream* Dest, int Level = 9);
// The whole of Source, from its start, inflated into Dest at Dest's position. Cut or damaged data raises
// EDecompressionError "compression error"; more than Limit bytes (0: no limit) "Decompressed data
// exceeds the limit".
void DecompressStream(TStream* Dest, TStream* Source, int64_t Limit = 0);

// Inflated bytes in one block of memory (not cleared before inflating into it).
struct TInflatedBytes {
    struct TFree {
        void operator()(uint8_t* P) const { std::free(P); }
    };
    std::unique_ptr<uint8_t, TFree> Data;
    int64_t Size = 0;
};
// The whole of Source, from its start, inflated into memory in a few large steps, with DecompressStream's
// errors and Limit. The Adler-32 check of the output is computed with Adler32 after inflating.
TInflatedBytes InflateStream(TStream* Source, int64_t Limit = 0);

// The Adler-32 checksum of Size bytes continued from Adler (1 to start), as zlib's adler32 gives it;
// with AVX2 where the processor has it.
uint32_t Adler32(uint32_t Adler, const uint8_t* Data, size_t Size);
