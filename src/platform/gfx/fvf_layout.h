// The vertex layout an FVF code describes, and unaligned reads of its fields: shared by the
// software and the OpenGL device, which both draw from the caller's vertex bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/gfx/d3d_constants.h"

namespace tervalo::gfx {

// Byte offsets of the fields in one vertex (-1: absent) and the vertex's size.
struct FvfLayout {
  bool pretransformed = false;
  int stride = 0;
  int normal = -1;
  int diffuse = -1;
  int specular = -1;
  int texCoords = -1;
  int texCount = 0;
};

// False for codes neither device draws (unknown bits, no position, a normal on a
// pre-transformed vertex, more than 8 texture coordinate sets).
inline bool DecodeFvf(std::uint32_t fvf, FvfLayout* layout) {
  constexpr std::uint32_t kKnown = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_DIFFUSE |
                                   D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;
  if (fvf & ~kKnown) return false;
  FvfLayout l;
  const std::uint32_t position = fvf & D3DFVF_POSITION_MASK;
  if (position == D3DFVF_XYZ) {
    l.stride = 12;
  } else if (position == D3DFVF_XYZRHW) {
    l.pretransformed = true;
    l.stride = 16;
  } else {
    return false;
  }
  if (fvf & D3DFVF_NORMAL) {
    if (l.pretransformed) return false;
    l.normal = l.stride;
    l.stride += 12;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = l.stride;
    l.stride += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = l.stride;
    l.stride += 4;
  }
  l.texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (l.texCount > 8) return false;
  if (l.texCount > 0) {
    l.texCoords = l.stride;
    l.stride += 8 * l.texCount;
  }
  *layout = l;
  return true;
}

inline float ReadFloat(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

inline std::uint32_t ReadU32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace tervalo::gfx
