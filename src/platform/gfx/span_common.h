// What triangle set-up hands to the span routines.
#pragma once

#include <cstdint>

#include "platform/gfx/rasterizer.h"

namespace tervalo::gfx {

// Interpolated attributes. Everything but z is divided by w (multiplied by q) so that it can be
// interpolated linearly in screen space; the span routines multiply back by 1/q per pixel.
enum Attr { kZ, kQ, kU, kV, kR, kG, kB, kA, kSR, kSG, kSB, kAttrCount };

// Planes of the attributes: value at pixel (x, y) = base + dx · (x − originX) + dy · (y − originY).
struct TriangleSetup {
  int originX = 0;
  int originY = 0;
  float base[kAttrCount] = {};
  float dx[kAttrCount] = {};
  float dy[kAttrCount] = {};
  std::uint32_t flatColor = 0;     // ARGB
  std::uint32_t flatSpecular = 0;  // 0RGB
};

enum TexMode { kNoTex, kPointTex, kLinearTex };
enum DepthMode { kNoDepth, kDepth16, kDepth32 };
enum TargetMode { kTargetXrgb, kTarget565 };

// The vector span routine for an XRGB 8888 target with texel × diffuse (+ specular) colour and a
// less-or-equal depth test with writes; null where the build has no vector unit for it.
SpanFunction PickVectorSpan(int texMode, bool gouraud, bool specular, int depthMode);

}  // namespace tervalo::gfx
