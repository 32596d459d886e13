#pragma once
// The card's template picture in the module's resources (type "PNG").
#include <cstdint>

#include "platform/resources/resources.h"

namespace marrowby {

// The template's bytes, read in place from the module's mapping (valid while
// the module is loaded), when they are a JPEG stream; null otherwise.
const std::uint8_t* FindJpegTemplate(platform::HMODULE module, int id, std::uint32_t* size);

}  // namespace marrowby
