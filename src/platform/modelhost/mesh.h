// Mesh: the host's triangle mesh in object space: vertices, faces with smoothing groups, texture
// vertices and texture faces, and the render normals that buildNormals derives.
#pragma once

#include <vector>

#include "platform/modelhost/host_types.h"
#include "platform/modelhost/point3.h"

namespace tervalo::modelhost {

// One triangle: three vertex indices, counter-clockwise seen from the front, and its smoothing
// groups (a bit mask; 0 means faceted).
struct Face {
  DWORD v[3] = {0, 0, 0};
  DWORD smGroup = 0;
  DWORD getSmGroup() const { return smGroup; }
};

// The texture vertex indices of a face's three corners.
struct TVFace {
  DWORD t[3] = {0, 0, 0};
};

// A texture vertex (u, v, w); the exporters use u and v.
using UVVert = Point3;

// One render normal of a vertex and the smoothing groups that share it.
struct RNormal {
  Point3 normal;
  DWORD smGroup = 0;
  const Point3& getNormal() const { return normal; }
  DWORD getSmGroup() const { return smGroup; }
};

// Render-vertex flags: the low byte is the number of normals; kSpecifiedNormal marks a normal
// given explicitly (then rn is the only normal).
inline constexpr DWORD kNormalCountMask = 0xFF;
inline constexpr DWORD kSpecifiedNormal = 0x4000;

// The normals of one vertex: with one normal (or a specified one) it is rn; with several, ern
// holds them all, one per group of smoothing groups that meet at the vertex.
struct RVertex {
  DWORD rFlags = 0;
  RNormal rn;
  std::vector<RNormal> ern;
};

class Mesh {
 public:
  std::vector<Point3> verts;
  std::vector<Face> faces;
  std::vector<UVVert> tVerts;
  std::vector<TVFace> tvFace;  // empty, or one per face

  int getNumVerts() const { return static_cast<int>(verts.size()); }
  int getNumFaces() const { return static_cast<int>(faces.size()); }
  int getNumTVerts() const { return static_cast<int>(tVerts.size()); }
  const Point3& getVert(int i) const { return verts[i]; }

  // Gives vertex v an explicit normal, which buildNormals keeps (kSpecifiedNormal).
  void setSpecifiedNormal(int v, const Point3& normal);

  // Computes the face normals (unit, from the counter-clockwise corners) and the render normals
  // of every vertex: for each vertex, the faces with smoothing groups that share a bit are
  // summed into one normal; faces with group 0 add nothing. Face vertex indices must be below
  // getNumVerts() (faces that break this are left out).
  void buildNormals();
  // Valid after buildNormals, for v below getNumVerts() and f below getNumFaces().
  const RVertex& getRVert(int v) const { return rVerts_[v]; }
  const Point3& getFaceNormal(int f) const { return faceNormals_[f]; }

 private:
  std::vector<RVertex> rVerts_;
  std::vector<Point3> faceNormals_;
  std::vector<int> specified_;  // vertex indices with an explicit normal
  std::vector<Point3> specifiedNormals_;
};

}  // namespace tervalo::modelhost
