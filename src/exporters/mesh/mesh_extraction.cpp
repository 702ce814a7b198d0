#include <array>
#include <cstring>

#include "charfile/records.h"
#include "exporters/mesh/character_exporter.h"
#include "math/vector3.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/material.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;

// Deletes a triangle mesh that a conversion made, whichever way ExtractMesh returns.
class TriangleMeshGuard {
 public:
  TriangleMeshGuard(TriObject* mesh, bool temporary) : mesh_(mesh), temporary_(temporary) {}
  ~TriangleMeshGuard() {
    if (temporary_ && mesh_ != nullptr) mesh_->DeleteThis();
  }
  TriangleMeshGuard(const TriangleMeshGuard&) = delete;
  TriangleMeshGuard& operator=(const TriangleMeshGuard&) = delete;

 private:
  TriObject* mesh_;
  bool temporary_;
};

Vector3 SystemAxes(const Point3& p) { return {p.x, p.z, p.y}; }

// The unit normal carried to world space with the object: through the inverse transpose of
// the object matrix's axes, so rotated, scaled and mirrored objects keep normals at right
// angles to their world-space faces.
Point3 NormalToWorld(const Matrix3& inverseObjTM, const Point3& n) {
  return Normalize(Point3(DotProd(n, inverseObjTM.GetRow(0)), DotProd(n, inverseObjTM.GetRow(1)),
                          DotProd(n, inverseObjTM.GetRow(2))));
}

Texmap* FirstBitmapMap(Mtl* material) {
  for (int j = 0; j < material->NumSubTexmaps(); ++j) {
    Texmap* map = material->GetSubTexmap(j);
    if (map != nullptr && map->ClassID() == kBitmapTexClassId) return map;
  }
  return nullptr;
}

// Up to 20 distinct texture vertices met at one mesh vertex, in first-met order.
struct CornerList {
  int count = 0;
  std::array<std::uint32_t, kMaxTextureVerticesPerVertex> entries{};

  int Find(std::uint32_t t) const {
    for (int k = 0; k < count; ++k) {
      if (entries[k] == t) return k;
    }
    return -1;
  }
};

}  // namespace

TriObject* CharacterExporter::GetTriangleMesh(INode* node, bool* temporary) {
  *temporary = false;
  Object* obj = node->EvalWorldState(0).obj;
  if (obj == nullptr || !obj->CanConvertToType(kTriObjectClassId)) return nullptr;
  Object* converted = obj->ConvertToType(0, kTriObjectClassId);
  if (converted == nullptr) return nullptr;
  *temporary = converted != obj;
  return static_cast<TriObject*>(converted);
}

bool CharacterExporter::IsMirrored(const Matrix3& m) {
  return DotProd(CrossProd(m.GetRow(0), m.GetRow(1)), m.GetRow(2)) < 0.0f;
}

Point3 CharacterExporter::VertexNormalOfFace(const Mesh& mesh, int face, const RVertex& rv) {
  if ((rv.rFlags & kSpecifiedNormal) != 0) return rv.rn.getNormal();
  const DWORD count = rv.rFlags & kNormalCountMask;
  const DWORD sg = mesh.faces[face].getSmGroup();
  if (count != 0 && sg != 0) {
    if (count == 1) return rv.rn.getNormal();
    const Point3* found = nullptr;
    for (std::size_t i = 0; i < count && i < rv.ern.size(); ++i) {
      if ((rv.ern[i].getSmGroup() & sg) != 0) found = &rv.ern[i].getNormal();
    }
    // No group shared with the face: the face's own normal is the nearest honest answer.
    if (found != nullptr) return *found;
  }
  return mesh.getFaceNormal(face);
}

bool CharacterExporter::ExtractMesh(INode* node, NodeRecord& record) {
  std::memset(record.textureName, 0, sizeof record.textureName);
  if (IsBipedName(record.name)) return true;
  Mtl* material = node->GetMtl();
  const Matrix3 objTM = node->GetObjTMAfterWSM(0);
  const bool mirrored = IsMirrored(objTM);
  const ObjectState os = node->EvalWorldState(0);
  if (os.obj == nullptr || os.obj->SuperClassID() != kGeomObjectSuperClassId) return true;
  const int c1 = mirrored ? 2 : 0;
  const int c2 = 1;
  const int c3 = mirrored ? 0 : 2;
  bool temporary = false;
  TriObject* tri = GetTriangleMesh(node, &temporary);
  if (tri == nullptr) return true;
  TriangleMeshGuard guard(tri, temporary);
  Mesh& mesh = tri->GetMesh();
  mesh.buildNormals();

  const std::string where = std::string("node \"") + record.name + "\"";
  const std::size_t vertexCount = mesh.verts.size();
  const std::size_t faceCount = mesh.faces.size();
  const std::size_t tvertCount = mesh.tVerts.size();
  if (vertexCount > static_cast<std::size_t>(kMaxMeshVertices)) {
    return Fail(where + " has " + std::to_string(vertexCount) +
                " vertices; 16-bit indices reach at most 65536");
  }
  for (std::size_t f = 0; f < faceCount; ++f) {
    for (const DWORD v : mesh.faces[f].v) {
      if (v >= vertexCount) {
        return Fail(where + ": face " + std::to_string(f) + " names vertex " + std::to_string(v) +
                    " of " + std::to_string(vertexCount));
      }
    }
  }

  std::vector<Vector3> positions(vertexCount);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    positions[v] = SystemAxes(mesh.verts[v] * objTM);
  }
  const Matrix3 inverseObjTM = Inverse(objTM);
  std::vector<Vector3> normals(vertexCount);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const Face& face = mesh.faces[f];
    for (const int k : {c1, c2, c3}) {
      const DWORD vi = face.v[k];
      const Point3 n = VertexNormalOfFace(mesh, static_cast<int>(f), mesh.getRVert(vi));
      normals[vi] = SystemAxes(NormalToWorld(inverseObjTM, n));
    }
  }

  std::int32_t materialIndex = -1;
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (material != nullptr && materials_[i] == material) {
      materialIndex = static_cast<std::int32_t>(i);
      break;
    }
  }
  record.materialIndex = materialIndex;

  const bool textured =
      tvertCount != 0 && materialIndex != -1 && textureNames_[materialIndex][0] != '\0';
  std::vector<std::array<float, 2>> texturePoints;
  if (textured) {
    if (mesh.tvFace.size() != faceCount) {
      return Fail(where + " has " + std::to_string(mesh.tvFace.size()) + " texture faces for " +
                  std::to_string(faceCount) + " faces");
    }
    for (std::size_t f = 0; f < faceCount; ++f) {
      for (const DWORD t : mesh.tvFace[f].t) {
        if (t >= tvertCount) {
          return Fail(where + ": texture face " + std::to_string(f) + " names texture vertex " +
                      std::to_string(t) + " of " + std::to_string(tvertCount));
        }
      }
    }
    CopyName(record.textureName, textureNames_[materialIndex]);
    Texmap* map = FirstBitmapMap(material);
    Matrix3 uvTransform;
    float clip[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (map != nullptr) {
      map->GetUVTransform(uvTransform);
      if (IParamBlock2* block = map->GetParamBlock(0)) {
        for (int p = 0; p < 4; ++p) block->GetValue(kBitmapParamClipU + p, 0, clip[p]);
      }
    }
    texturePoints.resize(tvertCount);
    for (std::size_t t = 0; t < tvertCount; ++t) {
      const Point3 uv = Point3(mesh.tVerts[t].x, mesh.tVerts[t].y, 1.0f) * uvTransform;
      texturePoints[t] = {clip[2] * uv.x + clip[0], (1.0f - uv.y) * clip[3] + clip[1]};
    }
  }

  std::vector<VertexWeights> skin;
  bool skinned = false;
  if (!ReadSkinWeights(node, &skin, &skinned)) return false;
  if (skinned && skin.size() != vertexCount) {
    return Fail(where + ": Physique holds " + std::to_string(skin.size()) +
                " vertices but the mesh has " + std::to_string(vertexCount));
  }

  std::vector<Vector3> normalSums(vertexCount);
  for (const Face& face : mesh.faces) {
    for (const DWORD v : face.v) normalSums[v] += normals[v];
  }
  // A vertex that no face uses has no normal; it gets the system's up axis.
  auto unitNormal = [&](std::size_t v) {
    return VectorLengthSquared(normalSums[v]) > 0.0f ? VectorNormalize(normalSums[v])
                                                     : Vector3(0.0f, 1.0f, 0.0f);
  };

  record.vertices.clear();
  record.indices.clear();
  record.weights.clear();
  if (!textured) {
    record.vertices.resize(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) {
      record.vertices[v] = {positions[v], unitNormal(v), 0.0f, 0.0f};
    }
    record.indices.reserve(faceCount * 3);
    for (const Face& face : mesh.faces) {
      const std::uint16_t a = static_cast<std::uint16_t>(face.v[c1]);
      const std::uint16_t b = static_cast<std::uint16_t>(face.v[c2]);
      const std::uint16_t c = static_cast<std::uint16_t>(face.v[c3]);
      record.indices.insert(record.indices.end(), {a, c, b});
    }
    if (skinned) record.weights = skin;
    return true;
  }

  std::vector<CornerList> corners(vertexCount);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const Face& face = mesh.faces[f];
    const TVFace& tface = mesh.tvFace[f];
    for (const int k : {c1, c3, c2}) {
      CornerList& list = corners[face.v[k]];
      if (list.Find(tface.t[k]) >= 0) continue;
      if (list.count == kMaxTextureVerticesPerVertex) {
        return Fail(where + ": vertex " + std::to_string(face.v[k]) +
                    " carries more than 20 distinct texture coordinates");
      }
      list.entries[list.count++] = tface.t[k];
    }
  }
  std::vector<std::size_t> base(vertexCount);
  std::size_t total = 0;
  for (std::size_t v = 0; v < vertexCount; ++v) {
    base[v] = total;
    total += static_cast<std::size_t>(corners[v].count);
  }
  if (total > static_cast<std::size_t>(kMaxMeshVertices)) {
    return Fail(where + " needs " + std::to_string(total) +
                " vertices after splitting at texture seams; 16-bit indices reach at most 65536");
  }
  record.vertices.reserve(total);
  if (skinned) record.weights.reserve(total);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    const Vector3 normal = unitNormal(v);
    for (int k = 0; k < corners[v].count; ++k) {
      const std::array<float, 2>& uv = texturePoints[corners[v].entries[k]];
      record.vertices.push_back({positions[v], normal, uv[0], uv[1]});
      if (skinned) record.weights.push_back(skin[v]);
    }
  }
  record.indices.reserve(faceCount * 3);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const Face& face = mesh.faces[f];
    const TVFace& tface = mesh.tvFace[f];
    for (const int k : {c1, c3, c2}) {
      const DWORD v = face.v[k];
      record.indices.push_back(static_cast<std::uint16_t>(
          base[v] + static_cast<std::size_t>(corners[v].Find(tface.t[k]))));
    }
  }
  return true;
}

}  // namespace tervalo::exporters
