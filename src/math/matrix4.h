// Matrix4: sixteen floats, row-major (mij = row i, column j), row vectors: p' = p · M.
// Memory order m11 m12 m13 m14 m21 … m44 (64 bytes), the form every file stores.
// Outputs come first and are written through references.
#pragma once

#include "math/vector3.h"
#include "platform/hresult.h"

namespace tervalo {

struct Matrix4 {
  float m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  float m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  float m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  float m41 = 0, m42 = 0, m43 = 0, m44 = 1;

  // Element at row r, column c, both 0-based.
  float& At(int r, int c) { return (&m11)[r * 4 + c]; }
  float At(int r, int c) const { return (&m11)[r * 4 + c]; }
  float* Data() { return &m11; }
  const float* Data() const { return &m11; }
  friend bool operator==(const Matrix4&, const Matrix4&) = default;
};
static_assert(sizeof(Matrix4) == 64);

struct Quaternion;

void MatrixIdentity(Matrix4& m);
void MatrixTranslation(Matrix4& m, float x, float y, float z);
void MatrixTranslation(Matrix4& m, const Vector3& v);
// r = a · b (a applied first). r may be a or b.
void MatrixMultiply(Matrix4& r, const Matrix4& a, const Matrix4& b);
// r = inverse of an affine a. E_INVALIDARG, r untouched, when the fourth column is not
// (0, 0, 0, 1) within 0.001. A zero determinant is not guarded. r must not be a.
HRESULT MatrixInvertAffine(Matrix4& r, const Matrix4& a);
// Rescales rows 1 to 3 (their first three elements) to unit length, in place; strips scale.
void MatrixNormalizeAxes(Matrix4& m);
// Rotation by degrees (with the constant 3.141592) about axis, which is normalised first.
void MatrixRotationAxis(Matrix4& m, float degrees, const Vector3& axis);
void MatrixFromQuaternion(Matrix4& m, const Quaternion& q);
// out = p · m divided by w; E_INVALIDARG, out untouched, when |w| < 0.00001. out may be p.
HRESULT TransformPoint(Vector3& out, const Vector3& p, const Matrix4& m);
// View matrix from eye and the unit, perpendicular look and up directions.
void MatrixViewAlong(Matrix4& m, const Vector3& eye, const Vector3& look, const Vector3& up);
// View matrix looking from eye at at; E_INVALIDARG, m untouched, when eye and at coincide or no
// up direction can be found.
HRESULT MatrixLookAt(Matrix4& m, const Vector3& eye, const Vector3& at, const Vector3& worldUp);

}  // namespace tervalo
