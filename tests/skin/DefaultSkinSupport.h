// The default skin as the skin suites load it.
#pragma once

#include <cstdint>
#include <span>

#include "Streams.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"

// Loads the default skin's bytes into Stored and from there into SD.
inline void LoadStoredDefaultSkin(TbsCompressedStoredSkin* Stored, TbsSkinData* SD)
{
    const std::span<const uint8_t> bytes = DefaultSkinData();
    TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
    Stored->LoadFromCompressStream(&s);
    SD->LoadCompressedStoredSkin(Stored);
}
