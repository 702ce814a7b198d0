/*
 * Derives face and vertex normals for a triangle mesh. Explicit normals are only stored when set
 * and take effect at the next buildNormals, which rebuilds all results from scratch; it must run
 * again after vertices or faces change.
 */
#include "platform/modelhost/mesh.h"

namespace tervalo::modelhost {

void Mesh::setSpecifiedNormal(int v, const Point3& normal) {
  for (std::size_t i = 0; i < specified_.size(); ++i) {
    if (specified_[i] == v) {
      specifiedNormals_[i] = normal;
      return;
    }
  }
  // The two vectors run in parallel, and the index is not checked until buildNormals.
  specified_.push_back(v);
  specifiedNormals_.push_back(normal);
}

void Mesh::buildNormals() {
  const std::size_t vertexCount = verts.size();
  faceNormals_.assign(faces.size(), Point3());
  rVerts_.assign(vertexCount, RVertex());
  std::vector<std::vector<RNormal>> groups(vertexCount);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const Face& face = faces[f];
    if (face.v[0] >= vertexCount || face.v[1] >= vertexCount || face.v[2] >= vertexCount) continue;
    const Point3& p0 = verts[face.v[0]];
    const Point3& p1 = verts[face.v[1]];
    const Point3& p2 = verts[face.v[2]];
    // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1). Unit length means a face's area does not
    // weight the sums below.
    const Point3 n = Normalize(CrossProd(p1 - p0, p2 - p1));
    faceNormals_[f] = n;
    if (face.smGroup == 0) continue;
    for (const DWORD v : face.v) {
      std::vector<RNormal>& list = groups[v];
      RNormal* shared = nullptr;
      for (RNormal& r : list) {
        if ((r.smGroup & face.smGroup) != 0) {
          shared = &r;
          break;
        }
      }
      if (shared != nullptr) {
        shared->normal += n;
        // The mask widens: faces with groups 1, 3, 2 in that order share one normal, as 3 adds the
        // bit that 2 matches.
        shared->smGroup |= face.smGroup;
      } else {
        list.push_back({n, face.smGroup});
      }
    }
  }
  for (std::size_t v = 0; v < vertexCount; ++v) {
    RVertex& rv = rVerts_[v];
    std::vector<RNormal>& list = groups[v];
    for (RNormal& r : list) r.normal = Normalize(r.normal);
    rv.rFlags = static_cast<DWORD>(list.size()) & kNormalCountMask;
    if (list.size() == 1) {
      rv.rn = list[0];
    } else if (list.size() > 1) {
      // Copied before the list is moved away.
      rv.rn = list[0];
      rv.ern = std::move(list);
    }
  }
  for (std::size_t i = 0; i < specified_.size(); ++i) {
    const int v = specified_[i];
    // Skipped entries stay stored and apply once the mesh has that vertex.
    if (v < 0 || static_cast<std::size_t>(v) >= vertexCount) continue;
    RVertex& rv = rVerts_[v];
    rv.rFlags = kSpecifiedNormal | 1;
    rv.rn = {Normalize(specifiedNormals_[i]), 0};
    rv.ern.clear();
  }
}

}  // namespace tervalo::modelhost
