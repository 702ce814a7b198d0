// Quaternion: four floats w, x, y, z (w first, 16 bytes). Nothing renormalises a quaternion.
#pragma once

#include "math/matrix4.h"
#include "math/vector3.h"

namespace tervalo {

struct Quaternion {
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Quaternion&, const Quaternion&) = default;
};
static_assert(sizeof(Quaternion) == 16);

// q = the unit quaternion of m's rotation (either sign); m is then rewritten as the matrix of q:
// a pure rotation, translation zeroed, m44 = 1. Callers needing the translation take it first.
void QuaternionFromMatrix(Quaternion& q, Matrix4& m);
// r = a ⊗ b (Hamilton product, a on the left). r may be a or b.
void QuaternionMultiply(Quaternion& r, const Quaternion& a, const Quaternion& b);
// Spherical interpolation, t from 0 to 1. When a · b < 0, b is negated in place.
void QuaternionSlerp(Quaternion& r, const Quaternion& a, Quaternion& b, float t);
// w = cos(angle / 2), (x, y, z) = sin(angle / 2) · axis; axis unit length, angle in radians.
void QuaternionFromAxisAngle(Quaternion& q, const Vector3& axis, float angle);

}  // namespace tervalo
