// A PNG encoder tuned for speed: 8-bit RGB (or RGBA) rows, each with the Up filter, deflated at
// zlib's fastest run-length setting. Rendered pictures (flat backgrounds, smooth shading)
// compress well that way at a fraction of the time of an adaptive filter search.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/argb_image.h"

namespace tervalo::gfx {

// The whole PNG file of image (alpha kept when keepAlpha, else opaque RGB) into *out. False for
// an empty image, a pixel count that does not match its size, or a zlib failure.
bool EncodePng(const ArgbImage& image, bool keepAlpha, std::vector<std::uint8_t>* out);

}  // namespace tervalo::gfx
