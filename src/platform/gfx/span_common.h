// What triangle set-up hands to the span routines.
#pragma once

#include <cstdint>

#include "platform/gfx/rasterizer.h"

namespace tervalo::gfx {

enum TexMode { kNoTex, kPointTex, kLinearTex };
enum DepthMode { kNoDepth, kDepth16, kDepth32 };
enum TargetMode { kTargetXrgb, kTarget565 };

// The vector span routine for an XRGB 8888 target with texel × diffuse (+ specular) colour and a
// less-or-equal depth test with writes; null where the build has no vector unit for it. Eight
// pixels at a time (span_avx2.cpp) where the processor has AVX2 and wide spans are allowed,
// else four (span_sse2.cpp); both give the same pixels bit for bit.
SpanFunction PickVectorSpan(int texMode, bool gouraud, bool specular, int depthMode);
// The eight-pixel routine; null where the build has none. Call only on a processor with AVX2.
SpanFunction PickVectorSpanAvx2(int texMode, bool gouraud, bool specular, int depthMode);
// The routine for pixels of several rows at once, for the same targets and states as
// PickVectorSpan; null where eight-pixel routines are not in use (the pixels are those of the
// row routines, bit for bit).
PackedSpanFunction PickPackedSpan(int texMode, bool gouraud, bool specular, int depthMode);
PackedSpanFunction PickPackedSpanAvx2(int texMode, bool gouraud, bool specular, int depthMode);
// Allows the eight-pixel routines (the default) or keeps to the four-pixel ones, for the draws
// that follow (tests compare the two).
void AllowWideSpans(bool allowed);

// FetchTexel, out of line for the routines compiled for another instruction set.
std::uint32_t FetchTexelOutOfLine(const TextureView& t, int x, int y);

}  // namespace tervalo::gfx
