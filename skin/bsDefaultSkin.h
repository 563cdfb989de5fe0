// The project's default skin, compiled into the program: the container (version 3, length, zlib data)
// that tools/skingen draws, as the target skin_default_data holds it.
#pragma once

#include <cstdint>
#include <span>

// The bytes of the default skin's container file; a stored skin reads them as its "Skin" property.
std::span<const uint8_t> DefaultSkinData();
