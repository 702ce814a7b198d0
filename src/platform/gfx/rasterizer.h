// Rasterization of screen-space triangles, lines and points into a colour target and its depth
// buffer, with texture stage 0, specular add, blending and the depth test.
#pragma once

#include <cstdint>

#include "platform/gfx/pixel_format.h"

namespace tervalo::gfx {

// A vertex in pixels after projection: x, y with pixel centres on integers; z depth 0..1; q = 1/w
// (> 0); colours 0..255; u, v texture coordinates of stage 0.
struct RasterVertex {
  float x = 0, y = 0, z = 0, q = 1;
  float color[4] = {255, 255, 255, 255};
  float specular[3] = {0, 0, 0};
  float u = 0, v = 0;
};

// Stage 0's texture as ARGB texels (null: no texture, the texel is opaque white).
struct TextureView {
  const std::uint32_t* texels = nullptr;
  int width = 0;
  int height = 0;
  std::uint32_t addressU = 1;  // D3DTADDRESS_*
  std::uint32_t addressV = 1;
  std::uint32_t borderColor = 0;
  bool linearMag = false;
  bool linearMin = false;
};

// Everything that decides how a pixel is drawn, fixed for one draw call.
struct PixelState {
  std::uint8_t* color = nullptr;
  int colorPitch = 0;
  PixelKind colorKind = PixelKind::kNone;
  std::uint8_t* depth = nullptr;  // null: no depth buffer
  int depthPitch = 0;
  PixelKind depthKind = PixelKind::kNone;
  // Pixels drawn: [clipLeft, clipRight) × [clipTop, clipBottom).
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;

  bool depthTest = false;
  bool depthWrite = true;
  std::uint32_t zFunc = 4;  // D3DCMP_LESSEQUAL
  bool gouraud = true;
  bool specular = false;
  TextureView texture;
  std::uint32_t colorOp = 4, colorArg1 = 2, colorArg2 = 1;  // MODULATE TEXTURE CURRENT
  std::uint32_t alphaOp = 2, alphaArg1 = 2, alphaArg2 = 1;  // SELECTARG1 TEXTURE CURRENT
  std::uint32_t textureFactor = 0xFFFFFFFF;
  bool alphaBlend = false;
  std::uint32_t srcBlend = 2, destBlend = 1;  // ONE, ZERO
  bool alphaTest = false;
  std::uint32_t alphaRef = 0;
  std::uint32_t alphaFunc = 8;  // ALWAYS
  bool lastPixel = true;
  std::uint32_t cullMode = 3;  // D3DCULL_CCW
};

struct TriangleSetup;
struct RasterJob;
using SpanFunction = void (*)(const RasterJob& job, const TriangleSetup& t, int y, int x0, int x1);

struct RasterJob {
  PixelState state;
  // Span routines by [linear sampling][specular]: the same for both filters when untextured;
  // triangles whose corners have no specular take the routine without it.
  SpanFunction spans[2][2] = {};
  // The generic routine reads every attribute; the fast ones only those they draw.
  bool generic = false;
};

class Rasterizer {
 public:
  // Fixes the state for the primitives that follow.
  void Begin(const PixelState& state);
  // True when the triangle faces away under the cull mode or has no area.
  bool Culled(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) const;
  // Fills a triangle (culling applied); flat: whose colours shade every pixel when not Gouraud.
  // Vertices must lie within the guard band (|x|, |y| < kGuardBand).
  void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                const RasterVertex& flat);
  // A one-pixel line from a to b (no culling); flat as above.
  void Line(const RasterVertex& a, const RasterVertex& b, const RasterVertex& flat);
  void Point(const RasterVertex& a);

  const PixelState& state() const { return job_.state; }

 private:
  RasterJob job_;
};

// Screen coordinates beyond this many pixels from the origin are clipped before rasterization.
inline constexpr float kGuardBand = 16000.0f;

}  // namespace tervalo::gfx
