// What triangle set-up hands to the span routines.
#pragma once

#include <cstdint>

#include "platform/gfx/rasterizer.h"

namespace tervalo::gfx {

enum TexMode { kNoTex, kPointTex, kLinearTex };
enum DepthMode { kNoDepth, kDepth16, kDepth32 };
enum TargetMode { kTargetXrgb, kTarget565 };

// The vector span routine for an XRGB 8888 target with texel × diffuse (+ specular) colour and a
// less-or-equal depth test with writes; null where the build has no vector unit for it.
SpanFunction PickVectorSpan(int texMode, bool gouraud, bool specular, int depthMode);

}  // namespace tervalo::gfx
