/*
 * Does the matrix and quaternion arithmetic that places imported joints and points. Matrices act
 * on column vectors, so translation sits in column 3 and the right-hand factor of a product acts
 * first. The functions share no state and return new values. RotationOf expects a matrix free of
 * scale, such as RigidPart gives, and like Slerp it passes its result through Normalized against
 * rounding drift.
 */
#include <cmath>

#include "interchange/import_model.h"

namespace tervalo::interchange {

Xform Multiply(const Xform& a, const Xform& b) {
  Xform r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

// Row steps that turn the left half of w into the identity turn the right half, which starts as
// the identity, into the inverse.
Xform Inverse(const Xform& a) {
  // Gauss-Jordan with partial pivoting: inverse bind matrices of real files carry scale and,
  // now and then, a projective row of rounding noise.
  double w[4][8];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      w[i][j] = a.m[i][j];
      w[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(w[r][c]) > std::fabs(w[pivot][c])) pivot = r;
    }
    // No usable pivot is left in this column; dividing by it would spread infinities.
    if (std::fabs(w[pivot][c]) < 1e-300) return Xform{};
    if (pivot != c) {
      for (int j = 0; j < 8; ++j) std::swap(w[c][j], w[pivot][j]);
    }
    // A copy, because the loop overwrites w[c][c] with 1 when j reaches c.
    const double d = w[c][c];
    for (int j = 0; j < 8; ++j) w[c][j] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = w[r][c];
      if (f == 0.0) continue;
      for (int j = 0; j < 8; ++j) w[r][j] -= f * w[c][j];
    }
  }
  Xform r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = w[i][j + 4];
  }
  return r;
}

Vec3d TransformPoint(const Xform& a, const Vec3d& p) {
  Vec3d r;
  for (int i = 0; i < 3; ++i) {
    r[i] = a.m[i][0] * p[0] + a.m[i][1] * p[1] + a.m[i][2] * p[2] + a.m[i][3];
  }
  return r;
}

Vec3d TransformVector(const Xform& a, const Vec3d& v) {
  Vec3d r;
  for (int i = 0; i < 3; ++i) r[i] = a.m[i][0] * v[0] + a.m[i][1] * v[1] + a.m[i][2] * v[2];
  return r;
}

// Scaling the rotation's columns makes scale act first, then rotation, then translation. A quarter
// turn about z with s = (2, 1, 1) sends (1, 0, 0) to (0, 2, 0) + t.
Xform ComposeTrs(const Vec3d& t, const Quatd& rIn, const Vec3d& s) {
  const Quatd q = Normalized(rIn);
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  Xform m;
  m.m[0][0] = (1 - 2 * (y * y + z * z)) * s[0];
  m.m[0][1] = (2 * (x * y - z * w)) * s[1];
  m.m[0][2] = (2 * (x * z + y * w)) * s[2];
  m.m[1][0] = (2 * (x * y + z * w)) * s[0];
  m.m[1][1] = (1 - 2 * (x * x + z * z)) * s[1];
  m.m[1][2] = (2 * (y * z - x * w)) * s[2];
  m.m[2][0] = (2 * (x * z - y * w)) * s[0];
  m.m[2][1] = (2 * (y * z + x * w)) * s[1];
  m.m[2][2] = (1 - 2 * (x * x + y * y)) * s[2];
  m.m[0][3] = t[0];
  m.m[1][3] = t[1];
  m.m[2][3] = t[2];
  return m;
}

Xform RigidPart(const Xform& a) {
  Xform r = a;
  for (int c = 0; c < 3; ++c) {
    const double len =
        std::sqrt(a.m[0][c] * a.m[0][c] + a.m[1][c] * a.m[1][c] + a.m[2][c] * a.m[2][c]);
    // A collapsed axis stays zero; dividing by its length would give NaN.
    if (len <= 0.0) continue;
    for (int i = 0; i < 3; ++i) r.m[i][c] = a.m[i][c] / len;
  }
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0;
  r.m[3][3] = 1.0;
  return r;
}

Quatd RotationOf(const Xform& a) {
  const double t = a.m[0][0] + a.m[1][1] + a.m[2][2];
  Quatd q;
  // The diagonal picks a component large enough to divide by. A half turn about x has diagonal 1,
  // -1, -1, so t is -1 and the next branch gives s = 4 and x = 1.
  if (t > 0.0) {
    const double s = std::sqrt(t + 1.0) * 2.0;
    q = {(a.m[2][1] - a.m[1][2]) / s, (a.m[0][2] - a.m[2][0]) / s, (a.m[1][0] - a.m[0][1]) / s,
         0.25 * s};
  } else if (a.m[0][0] > a.m[1][1] && a.m[0][0] > a.m[2][2]) {
    const double s = std::sqrt(1.0 + a.m[0][0] - a.m[1][1] - a.m[2][2]) * 2.0;
    q = {0.25 * s, (a.m[0][1] + a.m[1][0]) / s, (a.m[0][2] + a.m[2][0]) / s,
         (a.m[2][1] - a.m[1][2]) / s};
  } else if (a.m[1][1] > a.m[2][2]) {
    const double s = std::sqrt(1.0 + a.m[1][1] - a.m[0][0] - a.m[2][2]) * 2.0;
    q = {(a.m[0][1] + a.m[1][0]) / s, 0.25 * s, (a.m[1][2] + a.m[2][1]) / s,
         (a.m[0][2] - a.m[2][0]) / s};
  } else {
    const double s = std::sqrt(1.0 + a.m[2][2] - a.m[0][0] - a.m[1][1]) * 2.0;
    q = {(a.m[0][2] + a.m[2][0]) / s, (a.m[1][2] + a.m[2][1]) / s, 0.25 * s,
         (a.m[1][0] - a.m[0][1]) / s};
  }
  return Normalized(q);
}

Quatd Normalized(Quatd q) {
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (n <= 0.0) return {0, 0, 0, 1};
  for (double& c : q) c /= n;
  return q;
}

Quatd Slerp(Quatd a, Quatd b, double t) {
  double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same rotation; flipping b takes the shorter arc.
  if (d < 0.0) {
    for (double& c : b) c = -c;
    d = -d;
  }
  Quatd r;
  // Near d = 1 sin(theta) nears 0, and rounding can push d past 1, where acos gives NaN, so close
  // rotations are blended linearly.
  if (d > 0.9995) {
    for (int i = 0; i < 4; ++i) r[i] = a[i] + (b[i] - a[i]) * t;
    return Normalized(r);
  }
  const double theta = std::acos(d);
  const double sa = std::sin((1.0 - t) * theta) / std::sin(theta);
  const double sb = std::sin(t * theta) / std::sin(theta);
  for (int i = 0; i < 4; ++i) r[i] = a[i] * sa + b[i] * sb;
  return Normalized(r);
}

}  // namespace tervalo::interchange
