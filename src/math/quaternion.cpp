/*
 * Makes quaternions from a matrix or from an axis and angle, and multiplies and blends them. Brace
 * initialisers list the components as w, x, y, z. Two calls change an argument besides their
 * result: QuaternionFromMatrix rewrites its matrix, and QuaternionSlerp may negate b.
 */
#include "math/quaternion.h"

#include <cmath>

namespace tervalo {

void QuaternionFromMatrix(Quaternion& q, Matrix4& m) {
  const float trace = m.m11 + m.m22 + m.m33;
  if (trace > 0.0f) {
    // With m44 = 1 and unscaled rotation rows the sum is 4w², so s is 2w.
    const float s = std::sqrt(trace + m.m44);
    q.x = (m.m23 - m.m32) / (2 * s);
    q.y = (m.m31 - m.m13) / (2 * s);
    q.z = (m.m12 - m.m21) / (2 * s);
    q.w = s / 2;
  } else if (m.m11 >= m.m22 && m.m11 >= m.m33) {
    // Largest diagonal element first keeps the square root away from zero. The off-diagonal
    // pairs are read in the same orientation as the positive-trace branch above, so both give
    // the same quaternion where they meet.
    const float s = 2 * std::sqrt(1 + m.m11 - m.m22 - m.m33);
    q.w = (m.m23 - m.m32) / s;
    q.x = s / 4;
    q.y = (m.m12 + m.m21) / s;
    q.z = (m.m13 + m.m31) / s;
  } else if (m.m22 >= m.m33) {
    const float s = 2 * std::sqrt(1 + m.m22 - m.m11 - m.m33);
    q.w = (m.m31 - m.m13) / s;
    q.x = (m.m12 + m.m21) / s;
    q.y = s / 4;
    q.z = (m.m23 + m.m32) / s;
  } else {
    const float s = 2 * std::sqrt(1 + m.m33 - m.m11 - m.m22);
    q.w = (m.m12 - m.m21) / s;
    q.x = (m.m13 + m.m31) / s;
    q.y = (m.m23 + m.m32) / s;
    q.z = s / 4;
  }
  // Overwrites all sixteen elements, so an offset held in m is lost; copy it beforehand if it is
  // needed.
  MatrixFromQuaternion(m, q);
}

void QuaternionMultiply(Quaternion& r, const Quaternion& a, const Quaternion& b) {
  // Built in a temporary so that r may be a or b.
  const Quaternion t{a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                     a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                     a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                     a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
  r = t;
}

void QuaternionSlerp(Quaternion& r, const Quaternion& a, Quaternion& b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping b in the caller's object makes the blend take the
  // shorter arc.
  if (d < 0.0f) {
    b.w = -b.w;
    b.x = -b.x;
    b.y = -b.y;
    b.z = -b.z;
    d = -d;
  }
  float k0 = 1.0f - t;
  float k1 = t;
  // Nearly equal inputs keep the linear weights, which avoids dividing by a sine near zero and
  // keeps a d rounded above 1 out of acos.
  if (1.0f - d > 0.001f) {
    const float theta = std::acos(d);
    const float sinTheta = std::sin(theta);
    k0 = std::sin(theta * (1.0f - t)) / sinTheta;
    k1 = std::sin(theta * t) / sinTheta;
  }
  const Quaternion out{k0 * a.w + k1 * b.w, k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y,
                       k0 * a.z + k1 * b.z};
  r = out;
}

// The angle is in radians, and axis is used as given, so it must have unit length for q to have
// it.
void QuaternionFromAxisAngle(Quaternion& q, const Vector3& axis, float angle) {
  const float s = std::sin(angle / 2);
  q.w = std::cos(angle / 2);
  q.x = s * axis.x;
  q.y = s * axis.y;
  q.z = s * axis.z;
}

}  // namespace tervalo
