// The project's default skin as a skin data component: the compiled-in container read into a stored skin
// and a skin data loaded from it, both owned by Owner (without one the caller frees them).
#pragma once

#include <span>

#include "Streams.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"

inline TbsSkinData* LoadDefaultSkin(TComponent* Owner, TbsCompressedStoredSkin** Stored = nullptr)
{
    auto* stored = new TbsCompressedStoredSkin(Owner);
    const std::span<const uint8_t> bytes = DefaultSkinData();
    TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
    stored->LoadFromCompressStream(&s);
    auto* data = new TbsSkinData(Owner);
    data->LoadCompressedStoredSkin(stored);
    if (Stored)
        *Stored = stored;
    return data;
}
