// The bytes of stored skins as the container tests and the damaged-skin maker write them: 32-bit fields,
// zlib data and the container around a payload.
#pragma once

#include <cstdint>
#include <string>

#include "Streams.h"
#include "bszlibcompress.h"

inline std::string Int32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

inline std::string Deflate(const std::string& Bytes, int Level = 9)
{
    TMemoryStream in, out;
    in.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    CompressStream(&in, &out, Level);
    return std::string(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size()));
}

inline std::string Inflate(const std::string& Bytes)
{
    TMemoryStream in, out;
    in.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    DecompressStream(&out, &in);
    return std::string(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size()));
}

// A container file's bytes: version, length, data.
inline std::string Container(const std::string& Data, int32_t Version = 3)
{
    return Int32(Version) + Int32(int32_t(Data.size())) + Data;
}
