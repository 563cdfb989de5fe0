// Helpers shared by the picture classes. Internal to platform/graphics.
#pragma once

#include "Codecs.h"
#include "Streams.h"
#include "Surface.h"

// Reads from the stream's position to its end; refuses (throws bad()) an empty rest or more than any
// picture may need.
template <class F>
TBytes ReadRest(TStream* stream, F bad)
{
    int64_t size = stream->Size(), pos = stream->Position();
    int64_t n = size - pos;
    if (n <= 0 || n > int64_t(MaxSurfaceBytes) + (int64_t(1) << 20))
        throw bad();
    TBytes data(static_cast<size_t>(n));
    stream->ReadBuffer(data.data(), n);
    return data;
}
