// Triangle meshes made from surface parts (hero_parts.h): ring vertices, one texture vertex per
// ring vertex plus one for the seam, capped ends, faces counter-clockwise seen from outside, and
// the Physique weights of every vertex.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/modelhost/point3.h"
#include "tools/samples/hero_parts.h"

namespace tervalo::samples {

struct MeshFace {
  int v[3] = {0, 0, 0};  // vertex indices, counter-clockwise seen from outside
  int t[3] = {0, 0, 0};  // texture vertex indices of the same corners
  std::uint32_t smoothing = 1;
};

struct HeroMesh {
  std::vector<modelhost::Point3> vertices;  // object space
  // The host's texture coordinates (s, r): s to the right, r up from the image's bottom row.
  std::vector<std::array<float, 2>> textureVertices;
  std::vector<MeshFace> faces;
  // Per vertex, the bones moving it with weights summing to 1 (at most 4, none below 0.01);
  // empty when the parts carry no weights.
  std::vector<std::vector<Influence>> weights;
};

// The parts one after another in one mesh; each vertex is its surface point less origin.
HeroMesh BuildMesh(const std::vector<SurfacePart>& parts, const modelhost::Point3& origin);

}  // namespace tervalo::samples
