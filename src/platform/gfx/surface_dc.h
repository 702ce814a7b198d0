// The link between a surface and the DC it hands out. The DC draws on its own copy of the
// surface's pixels (0xFFRRGGBB), but only of the rows drawing touches: a row is copied in the
// first time text or a blit reaches it, and ReleaseDC writes back changed pixels of those rows
// only, so a DC that draws three text lines costs three text lines, not the whole surface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/gdi.h"

namespace tervalo::gfx {

// Where a surface DC takes its pixels from.
class SurfaceRows {
 public:
  // Rows [y0, y1) (within the surface) as 0xFFRRGGBB into out, rows width apart.
  virtual void ReadRows(int y0, int y1, std::uint32_t* out) = 0;

 protected:
  ~SurfaceRows() = default;
};

// A DC over width × height pixels of source (which must outlive it).
std::unique_ptr<DeviceContext> CreateSurfaceDC(int width, int height, int bitsPerPixel,
                                               SurfaceRows* source);
// Calls row(y, pixels) for every row the DC has copied in, top first, with the pixels as drawn
// so far (width of them). Nothing for a memory DC.
void ForEachLoadedRow(DeviceContext& dc,
                      const std::function<void(int y, const std::uint32_t* pixels)>& row);

}  // namespace tervalo::gfx
