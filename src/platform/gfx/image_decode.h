// Decoding images held in memory (PNG, JPEG, BMP, ... whatever QtGui reads) and fitting them to
// a size, for the tools that take textures in from other formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/argb_image.h"

namespace tervalo {

// Decodes size bytes into *out. False when QtGui cannot read them (out unchanged).
bool DecodeImage(const std::uint8_t* data, std::size_t size, ArgbImage* out);

// image scaled down, keeping its aspect ratio, so that neither side exceeds maxSide pixels
// (smooth filtering); image itself when it already fits.
ArgbImage FitImage(const ArgbImage& image, int maxSide);

}  // namespace tervalo
