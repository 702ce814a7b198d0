// PNG files of ArgbImage pictures, for tests and tools (encoding through QtGui).
#pragma once

#include <string>

#include "platform/gfx/argb_image.h"

namespace tervalo {

// Writes image as a PNG (with alpha when keepAlpha, else opaque RGB). False when it cannot.
bool SavePng(const ArgbImage& image, const std::string& path, bool keepAlpha = false);
// Reads any image file QtGui decodes (PNG, BMP, ...) into *out. False when it cannot.
bool LoadImageFile(const std::string& path, ArgbImage* out);

}  // namespace tervalo
