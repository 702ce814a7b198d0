// Matrix3: the host's affine 4x3 matrix, rows 0 to 2 the axes and row 3 the translation, used
// with row vectors (p' = p * M; A * B applies A first). The fourth column is implicitly
// (0, 0, 0, 1). Host axes, z up.
#pragma once

#include "platform/modelhost/point3.h"

namespace tervalo::modelhost {

class Matrix3 {
 public:
  // The identity.
  Matrix3() = default;
  Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3)
      : rows_{r0, r1, r2, r3} {}

  const Point3& GetRow(int i) const { return rows_[i]; }
  void SetRow(int i, const Point3& p) { rows_[i] = p; }
  Point3 GetTrans() const { return rows_[3]; }
  void SetTrans(const Point3& p) { rows_[3] = p; }
  void IdentityMatrix() { *this = Matrix3(); }
  // Exactly the identity, element for element.
  bool IsIdentity() const { return *this == Matrix3(); }
  friend bool operator==(const Matrix3&, const Matrix3&) = default;

 private:
  Point3 rows_[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
};

// a * b: a applied first, then b.
Matrix3 operator*(const Matrix3& a, const Matrix3& b);
// The point p transformed by m, translation included.
Point3 operator*(const Point3& p, const Matrix3& m);
// The direction v transformed by the axes of m only (no translation).
Point3 VectorTransform(const Matrix3& m, const Point3& v);
// The inverse of m; a matrix whose axes are singular (determinant 0) gives the identity.
Matrix3 Inverse(const Matrix3& m);
// Determinant of the axes (rows 0 to 2); negative for a mirroring matrix.
float AxesDeterminant(const Matrix3& m);
Matrix3 TransMatrix(const Point3& t);
Matrix3 ScaleMatrix(const Point3& s);
// Rotation by angle radians about the unit axis, counter-clockwise seen from the axis tip
// (right-hand rule): RotAngleAxisMatrix((0, 0, 1), pi / 2) turns (1, 0, 0) into (0, 1, 0).
Matrix3 RotAngleAxisMatrix(const Point3& axis, float angle);

}  // namespace tervalo::modelhost
