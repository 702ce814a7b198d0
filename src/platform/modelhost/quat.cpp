/*
 * Turns matrices and angle-axis pairs into quaternions and back, and composes, inverts and
 * interpolates rotations. Normalize ties the functions together: the matrix constructor and Slerp
 * finish with it, while IsIdentity and AngAxisFromQ start with it and so accept input that is not
 * of unit length. MakeMatrix does not normalise, so its result is a rotation only for a unit
 * quaternion. The functions share no state.
 */
#include "platform/modelhost/quat.h"

#include <algorithm>
#include <cmath>

namespace tervalo::modelhost {
namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

Quat::Quat(const Matrix3& m) {
  // Unit rows take positive scale out, which leaves the pure rotation terms that the formulas
  // below expect. Row 3 is not read.
  const Point3 r0 = Normalize(m.GetRow(0));
  const Point3 r1 = Normalize(m.GetRow(1));
  const Point3 r2 = Normalize(m.GetRow(2));
  // m[i][j] below is row i, column j of MakeMatrix's layout.
  const float m00 = r0.x, m01 = r0.y, m02 = r0.z;
  const float m10 = r1.x, m11 = r1.y, m12 = r1.z;
  const float m20 = r2.x, m21 = r2.y, m22 = r2.z;
  const float trace = m00 + m11 + m22;
  // Pivot on the largest diagonal term so that no division comes near zero.
  if (trace > 0.0f) {
    // For a unit quaternion the trace is 4w*w - 1, so s is 4w: the identity has trace 3, s = 4 and
    // w = 1.
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    w = 0.25f * s;
    x = (m21 - m12) / s;
    y = (m02 - m20) / s;
    z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    // A half turn about x has the diagonal (1, -1, -1) and trace -1, so it lands here: s = 4, x =
    // 1 and w = 0.
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    w = (m21 - m12) / s;
    x = 0.25f * s;
    y = (m01 + m10) / s;
    z = (m02 + m20) / s;
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    w = (m02 - m20) / s;
    x = (m01 + m10) / s;
    y = 0.25f * s;
    z = (m12 + m21) / s;
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    w = (m10 - m01) / s;
    x = (m02 + m20) / s;
    y = (m12 + m21) / s;
    z = 0.25f * s;
  }
  *this = Normalize(*this);
}

bool Quat::IsIdentity() const {
  const Quat n = Normalize(*this);
  return std::fabs(n.x) <= kQuatIdentityTolerance && std::fabs(n.y) <= kQuatIdentityTolerance &&
         std::fabs(n.z) <= kQuatIdentityTolerance;
}

void Quat::MakeMatrix(Matrix3& m) const {
  m = Matrix3({1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
              {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
              {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}, {0, 0, 0});
}

Quat operator*(const Quat& a, const Quat& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat operator/(const Quat& q, const Quat& p) { return Inverse(p) * q; }

Quat Conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

Quat Inverse(const Quat& q) {
  const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (n == 0.0f) return q;
  const Quat c = Conjugate(q);
  return {c.x / n, c.y / n, c.z / n, c.w / n};
}

Quat Normalize(const Quat& q) {
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n == 0.0f) return q;
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

Quat QFromAngAxis(float angle, const Point3& axis) {
  const float length = axis.Length();
  if (length == 0.0f) return Quat();
  // Dividing the sine by the axis length normalises the axis in the same step.
  const float s = std::sin(angle * 0.5f) / length;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

void AngAxisFromQ(const Quat& q, float* angle, Point3& axis) {
  Quat n = Normalize(q);
  // q and -q are the same rotation; with w at 0 or more, atan2 stays within pi / 2 and the doubled
  // angle within pi.
  if (n.w < 0.0f) n = {-n.x, -n.y, -n.z, -n.w};
  const float s = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (s < 1e-7f) {
    *angle = 0.0f;
    axis = Point3(1, 0, 0);
    return;
  }
  // atan2 keeps small angles exact where acos(w) would lose them to rounding of w.
  *angle = 2.0f * std::atan2(s, n.w);
  axis = Point3(n.x / s, n.y / s, n.z / s);
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  Quat e = b;
  if (d < 0.0f) {
    d = -d;
    e = {-b.x, -b.y, -b.z, -b.w};
  }
  float k0 = 1.0f - t;
  float k1 = t;
  // Near d = 1 sin(theta) comes close to zero, so the linear weights stay in use there; the final
  // Normalize restores the unit length they lose.
  if (d < 0.9999f) {
    const float theta = std::acos(std::min(d, 1.0f));
    const float s = std::sin(theta);
    k0 = std::sin((1.0f - t) * theta) / s;
    k1 = std::sin(t * theta) / s;
  }
  return Normalize(
      {k0 * a.x + k1 * e.x, k0 * a.y + k1 * e.y, k0 * a.z + k1 * e.z, k0 * a.w + k1 * e.w});
}

Quat RightHandRotation(const Point3& axis, float degrees) {
  // The minus sign turns the left-hand rule of QFromAngAxis into the right-hand one: 90 degrees
  // about z takes (1, 0, 0) to (0, 1, 0).
  return QFromAngAxis(-degrees * kPi / 180.0f, axis);
}

}  // namespace tervalo::modelhost
