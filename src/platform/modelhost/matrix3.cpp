/*
 * Does the arithmetic of the host's row-vector matrices: products, inverse, determinant and the
 * basic translation, scale and rotation matrices. Points pick up row 3 and directions do not, and
 * the product and inverse treat the translation row apart from the axes for that reason.
 */
#include "platform/modelhost/matrix3.h"

#include <cmath>

namespace tervalo::modelhost {

Matrix3 operator*(const Matrix3& a, const Matrix3& b) {
  Matrix3 r;
  for (int i = 0; i < 4; ++i) {
    const Point3& row = a.GetRow(i);
    Point3 out = row.x * b.GetRow(0) + row.y * b.GetRow(1) + row.z * b.GetRow(2);
    // Only the translation row is a point, so only it gains b's translation. Moving by (1, 0, 0)
    // and then scaling by 2 gives the translation (2, 0, 0).
    if (i == 3) out += b.GetRow(3);
    r.SetRow(i, out);
  }
  return r;
}

Point3 operator*(const Point3& p, const Matrix3& m) {
  return p.x * m.GetRow(0) + p.y * m.GetRow(1) + p.z * m.GetRow(2) + m.GetRow(3);
}

Point3 VectorTransform(const Matrix3& m, const Point3& v) {
  return v.x * m.GetRow(0) + v.y * m.GetRow(1) + v.z * m.GetRow(2);
}

// The triple product of the rows: ScaleMatrix((-1, 1, 1)) gives -1.
float AxesDeterminant(const Matrix3& m) {
  return DotProd(CrossProd(m.GetRow(0), m.GetRow(1)), m.GetRow(2));
}

Matrix3 Inverse(const Matrix3& m) {
  // Cofactors in double precision: the exporters invert parent matrices once per sample, and
  // the extra bits keep a constant local transform constant across samples.
  double a[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a[i][j] = m.GetRow(i)[j];
  }
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  // Avoids dividing by zero; the identity returned drops m's translation too.
  if (det == 0.0) return Matrix3();
  const double inv = 1.0 / det;
  double r[3][3];
  // The inverse is the transposed cofactor matrix over the determinant, hence the swapped indices
  // and alternating signs.
  r[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
  r[0][1] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]) * inv;
  r[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
  r[1][0] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) * inv;
  r[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
  r[1][2] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]) * inv;
  r[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
  r[2][1] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]) * inv;
  r[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
  const Point3 t = m.GetTrans();
  Matrix3 out;
  for (int i = 0; i < 3; ++i) {
    out.SetRow(i, Point3(static_cast<float>(r[i][0]), static_cast<float>(r[i][1]),
                         static_cast<float>(r[i][2])));
  }
  Point3 ti;
  for (int j = 0; j < 3; ++j) {
    // The inverse translation is -t taken through the inverted axes. For scale 2 and translation
    // (4, 0, 0) it is (-2, 0, 0), so 1 goes to 6 and back to 1.
    ti[j] = static_cast<float>(-(t.x * r[0][j] + t.y * r[1][j] + t.z * r[2][j]));
  }
  out.SetTrans(ti);
  return out;
}

Matrix3 TransMatrix(const Point3& t) {
  Matrix3 m;
  m.SetTrans(t);
  return m;
}

Matrix3 ScaleMatrix(const Point3& s) {
  return Matrix3({s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {0, 0, 0});
}

Matrix3 RotAngleAxisMatrix(const Point3& axis, float angle) {
  // The formula holds for a unit axis only, so the length is taken out first.
  const Point3 n = Normalize(axis);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float t = 1.0f - c;
  // Row i is the image of basis vector i (row-vector convention).
  return Matrix3({t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y},
                 {t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x},
                 {t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c}, {0, 0, 0});
}

}  // namespace tervalo::modelhost
