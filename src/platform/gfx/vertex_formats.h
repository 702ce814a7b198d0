// The two vertex layouts the programs draw with.
#pragma once

#include <cstdint>

namespace tervalo {

// D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 (32 bytes): model-space position and normal, texture
// coordinates. Same layout as MeshVertex.
inline constexpr std::uint32_t kFvfUnlitVertex = 0x112;
struct UnlitVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float tu = 0, tv = 0;
};
static_assert(sizeof(UnlitVertex) == 32);

// D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1 (32 bytes): x, y in pixels of the
// render target, z depth (0..1), rhw = 1/w; colours ARGB. Drawn without transform, lighting or
// clipping.
inline constexpr std::uint32_t kFvfPretransformedVertex = 0x1C4;
struct PretransformedVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  std::uint32_t diffuse = 0xFFFFFFFF;
  std::uint32_t specular = 0;
  float tu = 0, tv = 0;
};
static_assert(sizeof(PretransformedVertex) == 32);

}  // namespace tervalo
