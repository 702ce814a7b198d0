/*
 * Fills one record's mesh part: material index, texture name, vertices, indices and, for a skinned
 * node, bone weights. World positions are read first, then texture points and Physique weights,
 * and BuildDrawMesh joins them last. The material tables must be filled beforehand, and records_
 * must hold the bones that the weights refer to. A node with no triangle mesh returns true and
 * keeps an empty mesh; false means a failure that stops the work.
 */
#include <cstring>

#include "charfile/records.h"
#include "exporters/host_mesh/host_mesh.h"
#include "exporters/mesh/character_exporter.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/material.h"

namespace tervalo::exporters {

using namespace modelhost;

bool CharacterExporter::ExtractMesh(INode* node, NodeRecord& record) {
  std::memset(record.textureName, 0, sizeof record.textureName);
  // The writer stops at the texture name for such names by the same test, so a mesh gathered here
  // would never reach the file.
  if (IsBipedName(record.name)) return true;
  Mtl* material = node->GetMtl();
  const Matrix3 objTM = node->GetObjTMAfterWSM(0);
  const ObjectState os = node->EvalWorldState(0);
  if (os.obj == nullptr || os.obj->SuperClassID() != kGeomObjectSuperClassId) return true;
  bool temporary = false;
  TriObject* tri = hostmesh::GetTriangleMesh(node, &temporary);
  if (tri == nullptr) return true;
  // The guard must outlive mesh, which refers into tri; it also covers the early returns below.
  hostmesh::TriangleMeshGuard guard(tri, temporary);
  Mesh& mesh = tri->GetMesh();

  const std::string where = std::string("node \"") + record.name + "\"";
  std::string reason;
  hostmesh::WorldGeometry geometry;
  if (!hostmesh::ReadWorldGeometry(mesh, objTM, where, &geometry, &reason)) return Fail(reason);

  std::int32_t materialIndex = -1;
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (material != nullptr && materials_[i] == material) {
      materialIndex = static_cast<std::int32_t>(i);
      break;
    }
  }
  record.materialIndex = materialIndex;

  // The index is tested before it is used, since -1 would read ahead of the table.
  const bool textured =
      !mesh.tVerts.empty() && materialIndex != -1 && textureNames_[materialIndex][0] != '\0';
  std::vector<std::array<float, 2>> texturePoints;
  if (textured) {
    if (!hostmesh::ReadTexturePoints(mesh, hostmesh::FirstBitmapMap(material), where,
                                     &texturePoints, &reason)) {
      return Fail(reason);
    }
    CopyName(record.textureName, textureNames_[materialIndex]);
  }

  std::vector<VertexWeights> skin;
  bool skinned = false;
  if (!ReadSkinWeights(node, &skin, &skinned)) return false;
  // Weights and positions are paired by vertex index, so the counts must agree.
  if (skinned && skin.size() != geometry.positions.size()) {
    return Fail(where + ": Physique holds " + std::to_string(skin.size()) +
                " vertices but the mesh has " + std::to_string(geometry.positions.size()));
  }
  if (!hostmesh::BuildDrawMesh(mesh, geometry, textured ? &texturePoints : nullptr,
                               skinned ? &skin : nullptr, where, &record.vertices,
                               &record.indices, &record.weights, &reason)) {
    return Fail(reason);
  }
  return true;
}

}  // namespace tervalo::exporters
