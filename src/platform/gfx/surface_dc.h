// The link between a surface and the DC it hands out: the DC draws on a copy of the surface's
// pixels (0xFFRRGGBB), which ReleaseDC writes back.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/gdi.h"

namespace tervalo::gfx {

// A DC over width × height pixels initialised from argb (rows top first, width apart).
std::unique_ptr<DeviceContext> CreateSurfaceDC(int width, int height, int bitsPerPixel,
                                               const std::uint32_t* argb);
// The DC's pixels as drawn so far (0xFFRRGGBB, rows width apart); null for a memory DC.
const std::uint32_t* SurfaceDCPixels(DeviceContext& dc);

}  // namespace tervalo::gfx
