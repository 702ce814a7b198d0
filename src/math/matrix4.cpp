/*
 * Builds, combines and inverts 4x4 transforms for row vectors, so an offset sits in the fourth row
 * and a product applies its left factor first. The builders overwrite the whole target, and no
 * state is kept between calls. The calls that can fail test their input before the first write and
 * report through HRESULT. Both view builders end in FillView, but only MatrixLookAt derives its
 * own perpendicular up.
 */
#include "math/matrix4.h"

#include <cmath>

#include "math/quaternion.h"

namespace tervalo {

void MatrixIdentity(Matrix4& m) { m = Matrix4{}; }

void MatrixTranslation(Matrix4& m, float x, float y, float z) {
  // The member defaults of Matrix4 are the identity, so only the offset is left to set.
  m = Matrix4{};
  m.m41 = x;
  m.m42 = y;
  m.m43 = z;
}

void MatrixTranslation(Matrix4& m, const Vector3& v) { MatrixTranslation(m, v.x, v.y, v.z); }

void MatrixMultiply(Matrix4& r, const Matrix4& a, const Matrix4& b) {
  // Accumulated in k order into a zeroed temporary, so results match the reference bit for bit
  // and r may alias a or b.
  float t[16] = {};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.At(i, k) * b.At(k, j);
      t[i * 4 + j] = sum;
    }
  }
  for (int n = 0; n < 16; ++n) r.Data()[n] = t[n];
}

// Inverts the upper 3x3 as its adjugate over the determinant, then derives the offset from that. A
// scale of 2 with offset x = 6 has det 8, so m11 = 4 / 8 = 0.5 and m41 = -(6 * 0.5) = -3.
HRESULT MatrixInvertAffine(Matrix4& r, const Matrix4& a) {
  if (std::fabs(a.m44 - 1.0f) > 0.001f || std::fabs(a.m14) > 0.001f ||
      std::fabs(a.m24) > 0.001f || std::fabs(a.m34) > 0.001f) {
    return E_INVALIDARG;
  }
  const float det = a.m11 * (a.m22 * a.m33 - a.m23 * a.m32) -
                    a.m12 * (a.m21 * a.m33 - a.m23 * a.m31) +
                    a.m13 * (a.m21 * a.m32 - a.m22 * a.m31);
  const float inv = 1.0f / det;
  r.m11 = inv * (a.m22 * a.m33 - a.m23 * a.m32);
  r.m12 = -inv * (a.m12 * a.m33 - a.m13 * a.m32);
  r.m13 = inv * (a.m12 * a.m23 - a.m13 * a.m22);
  r.m21 = -inv * (a.m21 * a.m33 - a.m23 * a.m31);
  r.m22 = inv * (a.m11 * a.m33 - a.m13 * a.m31);
  r.m23 = -inv * (a.m11 * a.m23 - a.m13 * a.m21);
  r.m31 = inv * (a.m21 * a.m32 - a.m22 * a.m31);
  r.m32 = -inv * (a.m11 * a.m32 - a.m12 * a.m31);
  r.m33 = inv * (a.m11 * a.m22 - a.m12 * a.m21);
  // Written as exact values, so a deviation the check let through is not carried into the result.
  r.m14 = r.m24 = r.m34 = 0.0f;
  // The old offset is run through the inverted 3x3 and negated, so the rows of r above must be
  // complete first.
  r.m41 = -(a.m41 * r.m11 + a.m42 * r.m21 + a.m43 * r.m31);
  r.m42 = -(a.m41 * r.m12 + a.m42 * r.m22 + a.m43 * r.m32);
  r.m43 = -(a.m41 * r.m13 + a.m42 * r.m23 + a.m43 * r.m33);
  r.m44 = 1.0f;
  return S_OK;
}

void MatrixNormalizeAxes(Matrix4& m) {
  for (int row = 0; row < 3; ++row) {
    float& x = m.At(row, 0);
    float& y = m.At(row, 1);
    float& z = m.At(row, 2);
    // Each row has its own length, so unequal scales go too: (3, 0, 4) becomes (0.6, 0, 0.8). Row
    // 4 keeps its offset.
    const float length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
  }
}

// Axis-angle formula laid out for row vectors: 90 degrees about z gives m12 = 1 and m21 = -1,
// which turns +x into +y.
void MatrixRotationAxis(Matrix4& m, float degrees, const Vector3& axis) {
  const float a = degrees * 3.141592f / 180.0f;
  const float s = std::sin(a);
  const float c = std::cos(a);
  const Vector3 n = VectorNormalize(axis);
  const float x = n.x, y = n.y, z = n.z;
  m = Matrix4{};
  m.m11 = c + x * x * (1 - c);
  m.m12 = x * y * (1 - c) + z * s;
  m.m13 = x * z * (1 - c) - y * s;
  m.m21 = x * y * (1 - c) - z * s;
  m.m22 = c + y * y * (1 - c);
  m.m23 = y * z * (1 - c) + x * s;
  m.m31 = x * z * (1 - c) + y * s;
  m.m32 = y * z * (1 - c) - x * s;
  m.m33 = c + z * z * (1 - c);
}

void MatrixFromQuaternion(Matrix4& m, const Quaternion& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  m.m11 = 1 - 2 * (y * y + z * z);
  m.m12 = 2 * (x * y - w * z);
  m.m13 = 2 * (x * z + w * y);
  m.m21 = 2 * (x * y + w * z);
  m.m22 = 1 - 2 * (x * x + z * z);
  m.m23 = 2 * (y * z - w * x);
  m.m31 = 2 * (x * z - w * y);
  m.m32 = 2 * (y * z + w * x);
  m.m33 = 1 - 2 * (x * x + y * y);
  m.m14 = m.m24 = m.m34 = 0.0f;
  m.m41 = m.m42 = m.m43 = 0.0f;
  m.m44 = 1.0f;
}

HRESULT TransformPoint(Vector3& out, const Vector3& p, const Matrix4& m) {
  // For an affine matrix w is 1 and the divisions below change nothing.
  const float w = p.x * m.m14 + p.y * m.m24 + p.z * m.m34 + m.m44;
  if (std::fabs(w) < 0.00001f) return E_INVALIDARG;
  const Vector3 r{(p.x * m.m11 + p.y * m.m21 + p.z * m.m31 + m.m41) / w,
                  (p.x * m.m12 + p.y * m.m22 + p.z * m.m32 + m.m42) / w,
                  (p.x * m.m13 + p.y * m.m23 + p.z * m.m33 + m.m43) / w};
  out = r;
  return S_OK;
}

namespace {

// The camera axes go into columns, so multiplying a point takes its dot product with each axis.
// Row 4 moves eye to the origin: with eye (0, 0, -5) and look (0, 0, 1), m43 is 5 and the world
// origin lands at depth 5.
void FillView(Matrix4& m, const Vector3& eye, const Vector3& right, const Vector3& up,
              const Vector3& look) {
  m = Matrix4{};
  m.m11 = right.x;
  m.m21 = right.y;
  m.m31 = right.z;
  m.m12 = up.x;
  m.m22 = up.y;
  m.m32 = up.z;
  m.m13 = look.x;
  m.m23 = look.y;
  m.m33 = look.z;
  m.m41 = -VectorDot(eye, right);
  m.m42 = -VectorDot(eye, up);
  m.m43 = -VectorDot(eye, look);
}

}  // namespace

void MatrixViewAlong(Matrix4& m, const Vector3& eye, const Vector3& look, const Vector3& up) {
  // Operand order fixes the handedness: up +y and look +z give right +x, and swapping them would
  // mirror the view.
  FillView(m, eye, VectorCross(up, look), up, look);
}

HRESULT MatrixLookAt(Matrix4& m, const Vector3& eye, const Vector3& at, const Vector3& worldUp) {
  Vector3 view = at - eye;
  float length = VectorLength(view);
  if (length < 0.000001f) return E_INVALIDARG;
  view /= length;

  // Removes the part of worldUp that lies along view. Nothing remains when the two are parallel or
  // worldUp is zero, so y and then z are tried instead. Looking straight down with worldUp +y,
  // both y attempts cancel and up becomes +z.
  Vector3 up = worldUp - VectorDot(worldUp, view) * view;
  length = VectorLength(up);
  if (length < 0.000001f) {
    up = Vector3(0, 1, 0) - view.y * view;
    length = VectorLength(up);
    if (length < 0.000001f) {
      up = Vector3(0, 0, 1) - view.z * view;
      length = VectorLength(up);
      if (length < 0.000001f) return E_INVALIDARG;
    }
  }
  up /= length;
  FillView(m, eye, VectorCross(up, view), up, view);
  return S_OK;
}

}  // namespace tervalo
