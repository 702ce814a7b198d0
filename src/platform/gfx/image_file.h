// PNG files of ArgbImage pictures, for tests and tools (encoding through QtGui).
#pragma once

#include <string>

#include "platform/gfx/argb_image.h"

namespace tervalo {

// Writes image as a PNG in place (tests' pictures; the tools write gfx::EncodePng's bytes through
// their atomic writer). False when it cannot. Paths are bytes, passed to the file system as they
// are.
bool SavePng(const ArgbImage& image, const std::string& path, bool keepAlpha = false);
// Reads any image file QtGui decodes (PNG, BMP, ...) into *out. False when it cannot.
bool LoadImageFile(const std::string& path, ArgbImage* out);

}  // namespace tervalo
