// The host-scene mesh walk: from a host node's triangle mesh at time 0 to the system's drawable
// mesh (world space, y and z exchanged, vertices split where texture coordinates differ), as
// free functions over the host interfaces. Each step returns false with a reason naming the
// node's part when the mesh holds more than the 16-bit format can carry or names a vertex it
// lacks; the caller words the failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "charfile/records.h"
#include "math/vector3.h"
#include "platform/modelhost/inode.h"
#include "platform/modelhost/material.h"
#include "platform/modelhost/mesh.h"

namespace tervalo::hostmesh {

// 16-bit triangle indices.
inline constexpr int kMaxMeshVertices = 65536;
inline constexpr int kMaxTextureVerticesPerVertex = 20;

// The node's world state at time 0 as a triangle mesh, or null when it cannot convert;
// *temporary says the conversion made a new object, which the caller must DeleteThis (or hand
// to a TriangleMeshGuard).
modelhost::TriObject* GetTriangleMesh(modelhost::INode* node, bool* temporary);

// Deletes a triangle mesh that a conversion made when it goes out of scope.
class TriangleMeshGuard {
 public:
  TriangleMeshGuard(modelhost::TriObject* mesh, bool temporary)
      : mesh_(mesh), temporary_(temporary) {}
  ~TriangleMeshGuard() {
    if (temporary_ && mesh_ != nullptr) mesh_->DeleteThis();
  }
  TriangleMeshGuard(const TriangleMeshGuard&) = delete;
  TriangleMeshGuard& operator=(const TriangleMeshGuard&) = delete;

 private:
  modelhost::TriObject* mesh_;
  bool temporary_;
};

// True when (row 0 x row 1) . row 2 of m is negative: the object is mirrored, and its faces'
// corners are taken in the other order to keep them counter-clockwise.
bool IsMirrored(const modelhost::Matrix3& m);

// The normal a face corner uses: the specified normal, the one smoothing-group normal, the
// last one sharing a group with the face, or else the face normal.
modelhost::Point3 VertexNormalOfFace(const modelhost::Mesh& mesh, int face,
                                     const modelhost::RVertex& rv);

// A unit normal of the object's own space carried to world space through the inverse
// transpose of the object matrix's axes (inverseObjTM is the inverse object matrix), so
// rotated, scaled and mirrored objects keep normals at right angles to their world faces.
modelhost::Point3 NormalToWorld(const modelhost::Matrix3& inverseObjTM,
                                const modelhost::Point3& n);

// The host's y and z exchanged: the system's axes.
inline Vector3 SystemAxes(const modelhost::Point3& p) { return {p.x, p.z, p.y}; }

// The first sub-map of material that is a bitmap, or null (material may be null).
modelhost::Texmap* FirstBitmapMap(modelhost::Mtl* material);

// A mesh's corners in world space: one position per mesh vertex, and its unit normal, the
// normalised sum of the normals its face corners use (the system's up axis when no face uses
// it). corner[0..2] are the face-corner slots taken as a triangle's first, second and third.
struct WorldGeometry {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::array<int, 3> corner{0, 1, 2};
};

// Checks the vertex count against the 16-bit limit and every face's vertex indices, then fills
// geometry from mesh (normals built) placed by objTM. where names the node in the reason.
bool ReadWorldGeometry(modelhost::Mesh& mesh, const modelhost::Matrix3& objTM,
                       const std::string& where, WorldGeometry* geometry, std::string* reason);

// The texture coordinates of each of mesh's texture vertices, with map's UV transform and
// cropping applied (map may be null: none), v flipped for the system. Checks that every face
// has a texture face whose indices are in range.
bool ReadTexturePoints(const modelhost::Mesh& mesh, modelhost::Texmap* map,
                       const std::string& where, std::vector<std::array<float, 2>>* points,
                       std::string* reason);

// The drawable mesh: without texturePoints one vertex per mesh vertex; with them, one vertex
// per distinct texture vertex met at a mesh vertex (at most 20, in first-met order) and the
// indices renumbered. skin (one entry per mesh vertex, or null) is copied per drawn vertex
// into weights. Refused when the split needs more than 65536 vertices or a vertex carries more
// than 20 texture coordinates.
bool BuildDrawMesh(const modelhost::Mesh& mesh, const WorldGeometry& geometry,
                   const std::vector<std::array<float, 2>>* texturePoints,
                   const std::vector<VertexWeights>* skin, const std::string& where,
                   std::vector<MeshVertex>* vertices, std::vector<std::uint16_t>* indices,
                   std::vector<VertexWeights>* weights, std::string* reason);

}  // namespace tervalo::hostmesh
