// NodeRecord: one exported node of the character, as the exporter fills it and writes it.
#pragma once

#include <cstdint>
#include <vector>

#include "charfile/records.h"
#include "math/matrix4.h"

namespace tervalo::exporters {

struct NodeRecord {
  std::int32_t id = 0;              // index in walk order
  std::int32_t parentId = -1;       // the parent's record index, or -1
  char name[kNameSize] = {};        // cleaned node name
  char parentName[kNameSize] = {};  // cleaned parent name; empty under the scene root
  std::int32_t materialIndex = -1;  // index in the exporter's material list, or -1
  char textureName[kNameSize] = {};
  Matrix4 matrix;                      // world matrix at time 0, system axes, four decimals
  std::vector<std::uint16_t> indices;  // indexCount = indices.size(), three per triangle
  std::vector<MeshVertex> vertices;    // vertexCount = vertices.size()
  std::vector<VertexWeights> weights;  // weightCount = weights.size(): 0 or vertexCount
};

}  // namespace tervalo::exporters
