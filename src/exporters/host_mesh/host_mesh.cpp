/*
 * Turns a host triangle mesh into flat vertex and index arrays. GetTriangleMesh supplies the mesh,
 * ReadWorldGeometry computes positions, normals and corner order, ReadTexturePoints computes the
 * texture coordinates, and BuildDrawMesh joins them. The order matters: BuildDrawMesh does not
 * check face indices itself and relies on the range tests the two readers made on the same mesh.
 */
#include "exporters/host_mesh/host_mesh.h"

#include "platform/modelhost/class_id.h"

namespace tervalo::hostmesh {
namespace {

using namespace modelhost;

// Up to 20 distinct texture vertices met at one mesh vertex, in first-met order.
struct CornerList {
  // Only the first count entries are valid. The rest are zero, which is also a legal texture
  // vertex index, so a search must stop at count.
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

TriObject* GetTriangleMesh(INode* node, bool* temporary) {
  *temporary = false;
  Object* obj = node->EvalWorldState(0).obj;
  if (obj == nullptr || !obj->CanConvertToType(kTriObjectClassId)) return nullptr;
  // The conversion can hand back the same object. Only a different pointer marks a new mesh to
  // delete; deleting the node's own object would damage the scene.
  Object* converted = obj->ConvertToType(0, kTriObjectClassId);
  if (converted == nullptr) return nullptr;
  *temporary = converted != obj;
  return static_cast<TriObject*>(converted);
}

bool IsMirrored(const Matrix3& m) {
  // The identity gives (0, 0, 1) . (0, 0, 1) = 1, not mirrored. With x scaled by -1 the cross
  // product is (0, 0, -1) and the result is -1.
  return DotProd(CrossProd(m.GetRow(0), m.GetRow(1)), m.GetRow(2)) < 0.0f;
}

Point3 VertexNormalOfFace(const Mesh& mesh, int face, const RVertex& rv) {
  if ((rv.rFlags & kSpecifiedNormal) != 0) return rv.rn.getNormal();
  const DWORD count = rv.rFlags & kNormalCountMask;
  const DWORD sg = mesh.faces[face].getSmGroup();
  // A face in no smoothing group is flat, so it takes its own normal even when the vertex has
  // smoothed ones.
  if (count != 0 && sg != 0) {
    // A single normal sits in rn itself; ern is read only for two or more.
    if (count == 1) return rv.rn.getNormal();
    const Point3* found = nullptr;
    for (std::size_t i = 0; i < count && i < rv.ern.size(); ++i) {
      // There is no early exit, so a later match replaces an earlier one: for face groups 6 and
      // entries with groups 2, 1 and 4, the third entry wins.
      if ((rv.ern[i].getSmGroup() & sg) != 0) found = &rv.ern[i].getNormal();
    }
    // No group shared with the face: the face's own normal is the nearest honest answer.
    if (found != nullptr) return *found;
  }
  return mesh.getFaceNormal(face);
}

Point3 NormalToWorld(const Matrix3& inverseObjTM, const Point3& n) {
  // Dotting with the inverse's rows multiplies by its transpose and leaves translation out. With x
  // scaled by 2 the inverse's row 0 is (0.5, 0, 0), so (0.707, 0.707, 0) becomes (0.354, 0.707, 0)
  // before normalising, still at right angles to the stretched edge (2, -1, 0).
  return Normalize(Point3(DotProd(n, inverseObjTM.GetRow(0)), DotProd(n, inverseObjTM.GetRow(1)),
                          DotProd(n, inverseObjTM.GetRow(2))));
}

Texmap* FirstBitmapMap(Mtl* material) {
  if (material == nullptr) return nullptr;
  for (int j = 0; j < material->NumSubTexmaps(); ++j) {
    Texmap* map = material->GetSubTexmap(j);
    // Empty slots and maps of other classes are passed over; a bitmap nested inside another map is
    // not searched for.
    if (map != nullptr && map->ClassID() == kBitmapTexClassId) return map;
  }
  return nullptr;
}

bool ReadWorldGeometry(Mesh& mesh, const Matrix3& objTM, const std::string& where,
                       WorldGeometry* geometry, std::string* reason) {
  const bool mirrored = IsMirrored(objTM);
  // Mirroring reverses the winding, so slots 0 and 2 trade places, giving {2, 1, 0}.
  geometry->corner = {mirrored ? 2 : 0, 1, mirrored ? 0 : 2};
  // Must come before the loop that reads vertex and face normals, since this call builds them.
  mesh.buildNormals();
  const std::size_t vertexCount = mesh.verts.size();
  const std::size_t faceCount = mesh.faces.size();
  if (vertexCount > static_cast<std::size_t>(kMaxMeshVertices)) {
    *reason = where + " has " + std::to_string(vertexCount) +
              " vertices; 16-bit indices reach at most 65536";
    return false;
  }
  // Checked once here, so the loops below and BuildDrawMesh can index by face vertex directly.
  for (std::size_t f = 0; f < faceCount; ++f) {
    for (const DWORD v : mesh.faces[f].v) {
      if (v >= vertexCount) {
        *reason = where + ": face " + std::to_string(f) + " names vertex " + std::to_string(v) +
                  " of " + std::to_string(vertexCount);
        return false;
      }
    }
  }

  geometry->positions.resize(vertexCount);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    geometry->positions[v] = SystemAxes(mesh.verts[v] * objTM);
  }
  // Each vertex keeps the normal of the last face corner that names it; the sum over its
  // corners, normalised, is that normal as the drawn vertex carries it.
  const Matrix3 inverseObjTM = Inverse(objTM);
  std::vector<Vector3> cornerNormals(vertexCount);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const Face& face = mesh.faces[f];
    for (const int k : geometry->corner) {
      const DWORD vi = face.v[k];
      const Point3 n = VertexNormalOfFace(mesh, static_cast<int>(f), mesh.getRVert(vi));
      cornerNormals[vi] = SystemAxes(NormalToWorld(inverseObjTM, n));
    }
  }
  std::vector<Vector3> normalSums(vertexCount);
  for (const Face& face : mesh.faces) {
    for (const DWORD v : face.v) normalSums[v] += cornerNormals[v];
  }
  geometry->normals.resize(vertexCount);
  // The length test also keeps a zero vector out of VectorNormalize.
  for (std::size_t v = 0; v < vertexCount; ++v) {
    // A vertex that no face uses has no normal; it gets the system's up axis.
    geometry->normals[v] = VectorLengthSquared(normalSums[v]) > 0.0f
                               ? VectorNormalize(normalSums[v])
                               : Vector3(0.0f, 1.0f, 0.0f);
  }
  return true;
}

bool ReadTexturePoints(const Mesh& mesh, Texmap* map, const std::string& where,
                       std::vector<std::array<float, 2>>* points, std::string* reason) {
  const std::size_t faceCount = mesh.faces.size();
  const std::size_t tvertCount = mesh.tVerts.size();
  // Texture faces run parallel to mesh faces, which lets BuildDrawMesh index both with the same f.
  // A mesh with faces but no texture faces is refused here.
  if (mesh.tvFace.size() != faceCount) {
    *reason = where + " has " + std::to_string(mesh.tvFace.size()) + " texture faces for " +
              std::to_string(faceCount) + " faces";
    return false;
  }
  for (std::size_t f = 0; f < faceCount; ++f) {
    for (const DWORD t : mesh.tvFace[f].t) {
      if (t >= tvertCount) {
        *reason = where + ": texture face " + std::to_string(f) + " names texture vertex " +
                  std::to_string(t) + " of " + std::to_string(tvertCount);
        return false;
      }
    }
  }
  Matrix3 uvTransform;
  // Crop offset in u and v, then crop size in u and v. These defaults cover the whole bitmap,
  // leaving u as it is and turning v into 1 - v.
  float clip[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (map != nullptr) {
    map->GetUVTransform(uvTransform);
    if (IParamBlock2* block = map->GetParamBlock(0)) {
      // Relies on the four crop parameters having consecutive ids.
      for (int p = 0; p < 4; ++p) block->GetValue(kBitmapParamClipU + p, 0, clip[p]);
    }
  }
  points->resize(tvertCount);
  // With crop offset (0.25, 0.5) and size (0.5, 0.5), a transformed point (1, 1) gives u = 0.5 * 1
  // + 0.25 = 0.75 and v = 0 * 0.5 + 0.5 = 0.5.
  for (std::size_t t = 0; t < tvertCount; ++t) {
    const Point3 uv = Point3(mesh.tVerts[t].x, mesh.tVerts[t].y, 1.0f) * uvTransform;
    (*points)[t] = {clip[2] * uv.x + clip[0], (1.0f - uv.y) * clip[3] + clip[1]};
  }
  return true;
}

bool BuildDrawMesh(const Mesh& mesh, const WorldGeometry& geometry,
                   const std::vector<std::array<float, 2>>* texturePoints,
                   const std::vector<VertexWeights>* skin, const std::string& where,
                   std::vector<MeshVertex>* vertices, std::vector<std::uint16_t>* indices,
                   std::vector<VertexWeights>* weights, std::string* reason) {
  const std::size_t vertexCount = geometry.positions.size();
  const std::size_t faceCount = mesh.faces.size();
  const auto [c1, c2, c3] = geometry.corner;
  // Cleared before the checks, so a refused mesh leaves all three outputs empty.
  vertices->clear();
  indices->clear();
  weights->clear();
  // Without texture coordinates nothing splits: drawn vertex v is mesh vertex v, unused ones
  // included, and the skin copies over one to one.
  if (texturePoints == nullptr) {
    vertices->resize(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) {
      (*vertices)[v] = {geometry.positions[v], geometry.normals[v], 0.0f, 0.0f};
    }
    indices->reserve(faceCount * 3);
    for (const Face& face : mesh.faces) {
      const std::uint16_t a = static_cast<std::uint16_t>(face.v[c1]);
      const std::uint16_t b = static_cast<std::uint16_t>(face.v[c2]);
      const std::uint16_t c = static_cast<std::uint16_t>(face.v[c3]);
      // Exchanging y and z flips handedness, so a, b, c would now wind against the normals. For
      // host corners (0,0,0), (1,0,0), (0,1,0) facing +z, the exchanged a, c, b faces +y, which is
      // where the normal went.
      indices->insert(indices->end(), {a, c, b});
    }
    if (skin != nullptr) *weights = *skin;
    return true;
  }

  std::vector<CornerList> corners(vertexCount);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const Face& face = mesh.faces[f];
    const TVFace& tface = mesh.tvFace[f];
    // The same corner order as the index pass. It decides which texture vertex is met first, and
    // so how the drawn vertices are numbered.
    for (const int k : {c1, c3, c2}) {
      CornerList& list = corners[face.v[k]];
      if (list.Find(tface.t[k]) >= 0) continue;
      if (list.count == kMaxTextureVerticesPerVertex) {
        *reason = where + ": vertex " + std::to_string(face.v[k]) +
                  " carries more than 20 distinct texture coordinates";
        return false;
      }
      list.entries[list.count++] = tface.t[k];
    }
  }
  // First drawn vertex of each mesh vertex, as a running sum: counts 1, 3, 0, 2 give bases 0, 1,
  // 4, 4 and a total of 6. A vertex no face uses has count 0 and drops out.
  std::vector<std::size_t> base(vertexCount);
  std::size_t total = 0;
  for (std::size_t v = 0; v < vertexCount; ++v) {
    base[v] = total;
    total += static_cast<std::size_t>(corners[v].count);
  }
  if (total > static_cast<std::size_t>(kMaxMeshVertices)) {
    *reason = where + " needs " + std::to_string(total) +
              " vertices after splitting at texture seams; 16-bit indices reach at most 65536";
    return false;
  }
  vertices->reserve(total);
  if (skin != nullptr) weights->reserve(total);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    // Copies of one mesh vertex share position, normal and weights; only the texture coordinates
    // differ.
    for (int k = 0; k < corners[v].count; ++k) {
      const std::array<float, 2>& uv = (*texturePoints)[corners[v].entries[k]];
      vertices->push_back({geometry.positions[v], geometry.normals[v], uv[0], uv[1]});
      if (skin != nullptr) weights->push_back((*skin)[v]);
    }
  }
  indices->reserve(faceCount * 3);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const Face& face = mesh.faces[f];
    const TVFace& tface = mesh.tvFace[f];
    for (const int k : {c1, c3, c2}) {
      const DWORD v = face.v[k];
      // Find cannot return -1, because the first pass listed this corner. Base 4 and list place 1
      // give index 5, and the limit on total keeps the result within 16 bits.
      indices->push_back(static_cast<std::uint16_t>(
          base[v] + static_cast<std::size_t>(corners[v].Find(tface.t[k]))));
    }
  }
  return true;
}

}  // namespace tervalo::hostmesh
