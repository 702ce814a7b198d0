// The portable form of one skinning step, shared by the reference skinning and the kernels'
// portable loops: a skinning matrix as four rows of four IEEE single-precision lanes, and a
// vertex deformed by it. Each lane's product and sum round as the scalar ones, so rows can be
// summed and applied four elements at a time without changing a bit (the fourth column rides
// along unused). Compile users with -ffp-contract=off, as tervalo_anim is.
#pragma once

#include <cstring>

#include "charfile/scene.h"

namespace tervalo::skin {

typedef float Float4 __attribute__((vector_size(16)));

struct Rows {
  Float4 r[4];
};

inline Rows RowsOf(const Matrix4& m) {
  Rows rows;
  std::memcpy(&rows, &m, sizeof rows);
  return rows;
}

// x·m11 + y·m21 + z·m31 + m41 per column, summed in that order as the straightforward form does;
// normals without the translation row, which would turn a -0 into +0. Texture coordinates are
// copied.
inline void Deform(const MeshVertex& in, const Rows& s, MeshVertex& out) {
  const Vector3 p = in.position;
  const Vector3 n = in.normal;
  const Float4 position = p.x * s.r[0] + p.y * s.r[1] + p.z * s.r[2] + s.r[3];
  const Float4 normal = n.x * s.r[0] + n.y * s.r[1] + n.z * s.r[2];
  out.position = {position[0], position[1], position[2]};
  out.normal = {normal[0], normal[1], normal[2]};
  out.tu = in.tu;
  out.tv = in.tv;
}

}  // namespace tervalo::skin
