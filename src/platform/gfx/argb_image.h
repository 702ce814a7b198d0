// A plain picture in memory: what headless callers and tests read back from surfaces and windows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/hresult.h"

namespace tervalo {

class IDirectDrawSurface7;

// width × height pixels, rows top first, each 0xAARRGGBB (alpha 0xFF for formats without alpha).
struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  friend bool operator==(const ArgbImage&, const ArgbImage&) = default;
};

// Decodes a colour surface (any format of this platform) into *out. E_INVALIDARG for a null or
// depth surface, or one without pixels (the primary surface); DDERR_SURFACEBUSY while locked.
HRESULT ReadSurfacePixels(IDirectDrawSurface7* surface, ArgbImage* out);

}  // namespace tervalo
