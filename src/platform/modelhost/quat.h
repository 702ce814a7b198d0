// Quat: the host's rotation quaternion, stored x, y, z, w. Conventions of this host:
// - MakeMatrix(q) is the rotation matrix of q for row vectors, and (a * b) is the Hamilton
//   product, so MakeMatrix(a * b) = MakeMatrix(a) * MakeMatrix(b): a applied first, then b.
// - QFromAngAxis(angle, axis) and AngAxisFromQ use the left-hand rule: the matrix of
//   QFromAngAxis(a, n) turns points by a clockwise seen from the tip of n, that is by -a in
//   the right-hand sense. (The programs' readers negate the stored angle for that reason.)
// - q / p is the rotation d with p * d = q (the change that follows p), Inverse(p) * q.
#pragma once

#include "platform/modelhost/matrix3.h"
#include "platform/modelhost/point3.h"

namespace tervalo::modelhost {

struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  // The identity rotation.
  constexpr Quat() = default;
  constexpr Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  // The rotation of m's axes (rows normalised first; a mirroring matrix must be un-mirrored by
  // the caller, as decomp_affine does).
  explicit Quat(const Matrix3& m);

  // True when q is the identity rotation (either sign) within 1e-6 per component of the
  // normalised quaternion.
  bool IsIdentity() const;
  void MakeMatrix(Matrix3& m) const;
  friend bool operator==(const Quat&, const Quat&) = default;
};

inline constexpr float kQuatIdentityTolerance = 1e-6f;

Quat operator*(const Quat& a, const Quat& b);
// q / p = Inverse(p) * q.
Quat operator/(const Quat& q, const Quat& p);
Quat Conjugate(const Quat& q);
// Conjugate divided by the squared norm; the zero quaternion comes back unchanged.
Quat Inverse(const Quat& q);
Quat Normalize(const Quat& q);
// Host rule (left-hand, see above); the axis is normalised first. A zero axis gives the identity.
Quat QFromAngAxis(float angle, const Point3& axis);
// Angle in radians, 0 to pi, and unit axis of q (normalised first; q and -q give the same
// answer). The identity gives angle 0 and axis (1, 0, 0).
void AngAxisFromQ(const Quat& q, float* angle, Point3& axis);
// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc.
Quat Slerp(const Quat& a, const Quat& b, float t);
// The host rotation that turns points by degrees counter-clockwise about axis seen from its tip
// (right-hand rule), as scene files describe rotations.
Quat RightHandRotation(const Point3& axis, float degrees);

}  // namespace tervalo::modelhost
