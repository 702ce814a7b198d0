// The software device's per-vertex work for draw calls whose lighting is uniform over the
// vertices: transform to clip space, directional and point lights without a specular term,
// clip codes and projection to pixels. A scalar routine and SIMD ones (eight vertices at a time
// with AVX2, four with SSE2, chosen at run time) give bit-identical results.
#pragma once

#include <cstdint>

#include "platform/gfx/rasterizer.h"

namespace tervalo::gfx {

// A vertex in clip space with its shaded attributes; clipping interpolates all of it.
struct ClipVertex {
  float p[4];         // x, y, z, w
  float color[4];     // 0..255
  float specular[3];  // 0..255
  float u, v;
};

inline constexpr int kVertexClipPlanes = 7;

// A light in camera space. Directional: toLight is the unit direction towards the light.
// Otherwise a point light at position, out of reach beyond range, dimmed by
// 1 / (att0 + att1·d + att2·d²) where that denominator is positive.
struct VertexLight {
  bool directional = true;
  float position[3] = {};
  float toLight[3] = {};
  float diffuse[3] = {};  // 0..1 nominal (not clamped)
  float ambient[3] = {};
  float range = 0;
  float att0 = 0, att1 = 0, att2 = 0;
};

// What one draw call does to each vertex. Matrices are row-vector (p' = p · M). Offsets are in
// bytes from a vertex's start, -1 where the vertex lacks the element. The material colours are
// the same for every vertex (the caller has checked that no channel comes from the vertex).
struct VertexProgram {
  std::uint32_t stride = 0;
  int normalOffset = -1;
  int diffuseOffset = -1;   // read for unlit vertices only
  int specularOffset = -1;  // read for unlit vertices only
  int texOffset = -1;       // two floats; absent: u = v = 0
  float wvp[4][4] = {};
  float worldView[4][4] = {};
  bool lighting = false;
  bool normalize = false;
  const VertexLight* lights = nullptr;  // lightCount of them, not owned
  int lightCount = 0;
  float ambient[3] = {};  // the ambient render state, 0..1
  float diffuseMaterial[4] = {};
  float ambientMaterial[3] = {};
  float emissiveMaterial[3] = {};
  float specularMaterial[3] = {};  // multiplies a zero specular sum
  // Clip planes: outside (code bit k set) unless a·x + b·y + c·z + d·w + e >= 0 (NaN outside).
  float planes[kVertexClipPlanes][5] = {};
  // screen = offset + scale · (clip / w) for x, y, z.
  float offset[3] = {};
  float scale[3] = {1, 1, 1};
};

// Vertices [begin, end) of data: clip[i] and codes[i] always, screen[i] where codes[i] == 0.
void RunVertexProgramScalar(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                            std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                            std::uint32_t* codes);
// The same results with SSE2 (four at a time) or AVX2 (eight at a time), the tail scalar.
void RunVertexProgramSse2(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                          std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                          std::uint32_t* codes);
void RunVertexProgramAvx2(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                          std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                          std::uint32_t* codes);
// Whether this processor runs the AVX2 routine.
bool VertexProgramHasAvx2();
// The fastest routine this processor runs.
void RunVertexProgram(const VertexProgram& p, const std::uint8_t* data, std::uint32_t begin,
                      std::uint32_t end, ClipVertex* clip, RasterVertex* screen,
                      std::uint32_t* codes);

}  // namespace tervalo::gfx
