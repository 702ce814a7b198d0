/*
 * Checks the matrix functions against products worked out by hand, known angles and algebraic
 * identities. The convention throughout is row vectors: a point multiplies the matrix from the
 * left, axes are rows and translation sits in m41 to m43. Random cases use fixed seeds, so a
 * failure can be repeated with the same build. For functions that can refuse their input, the
 * tests also require the output to stay untouched, by planting a marker value before the call.
 */
#include "math/matrix4.h"

#include <gtest/gtest.h>

#include <random>

#include "math/quaternion.h"

namespace tervalo {
namespace {

// Doubling m11 of a rotation raises the determinant from 1 to 1 + m11 squared, so the result can
// always be inverted. The fourth column is not touched, which keeps the matrix affine.
Matrix4 RandomAffine(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f), coord(-10.0f, 10.0f);
  Matrix4 m;
  MatrixRotationAxis(m, angle(rng), Vector3(coord(rng), coord(rng), coord(rng) + 0.1f));
  m.m11 *= 2.0f;  // some scale, so the inverse is not just the transpose
  m.m41 = coord(rng);
  m.m42 = coord(rng);
  m.m43 = coord(rng);
  return m;
}

void ExpectNear(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.Data()[i], b.Data()[i], tolerance) << "element " << i;
}

TEST(MatrixMultiply, MatchesTextbookProductAndAllowsAliasing) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-3.0f, 3.0f);
  for (int trial = 0; trial < 50; ++trial) {
    Matrix4 a, b;
    for (int i = 0; i < 16; ++i) {
      a.Data()[i] = d(rng);
      b.Data()[i] = d(rng);
    }
    Matrix4 expected;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += a.At(i, k) * b.At(k, j);
        expected.At(i, j) = sum;
      }
    Matrix4 r;
    MatrixMultiply(r, a, b);
    // Exact equality, not a tolerance: the product must round just as the loop above does, so a
    // change in the order of the additions can fail here.
    EXPECT_EQ(r, expected);
    Matrix4 aliased = a;
    // The output is also the left operand, then below the right one. Storing elements before all
    // inputs are read would spoil the later sums.
    MatrixMultiply(aliased, aliased, b);
    EXPECT_EQ(aliased, expected);
    aliased = b;
    MatrixMultiply(aliased, a, aliased);
    EXPECT_EQ(aliased, expected);
  }
}

TEST(MatrixInvertAffine, InverseTimesMatrixIsIdentity) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 50; ++trial) {
    const Matrix4 a = RandomAffine(rng);
    Matrix4 r, product;
    ASSERT_EQ(MatrixInvertAffine(r, a), S_OK);
    MatrixMultiply(product, a, r);
    ExpectNear(product, Matrix4{}, 1e-4f);
  }
}

TEST(MatrixInvertAffine, RefusesNonAffineAndLeavesOutputAlone) {
  struct Row {
    // Elements 3, 7, 11 and 15 form the fourth column, which must be close to (0, 0, 0, 1). The
    // rows place the allowed deviation between 0.0009 and 0.002.
    int element;  // index into the 16 floats
    float value;
    HRESULT expected;
  };
  const Row rows[] = {
      {3, 0.002f, E_INVALIDARG},  {7, -0.002f, E_INVALIDARG}, {11, 0.5f, E_INVALIDARG},
      {15, 1.002f, E_INVALIDARG}, {15, 1.0009f, S_OK},        {3, 0.0009f, S_OK},
  };
  for (const Row& row : rows) {
    Matrix4 a;
    a.Data()[row.element] = row.value;
    Matrix4 r;
    // A fresh matrix has 1 here, so 42 shows whether a refused call wrote anything.
    r.m11 = 42.0f;
    EXPECT_EQ(MatrixInvertAffine(r, a), row.expected) << row.element << " " << row.value;
    if (row.expected != S_OK) {
      EXPECT_EQ(r.m11, 42.0f);
    }
  }
}

TEST(MatrixRotationAxis, NormalisesTheAxisAndUsesTheShortPi) {
  Matrix4 a, b;
  MatrixRotationAxis(a, 90.0f, Vector3(0, 0, 2));
  MatrixRotationAxis(b, 90.0f, Vector3(0, 0, 1));
  EXPECT_EQ(a, b);
  // Row vectors: x = (1, 0, 0) turns towards +y about +z.
  EXPECT_NEAR(a.m12, 1.0f, 1e-6f);
  EXPECT_NEAR(a.m21, -1.0f, 1e-6f);
  // The shortened pi must be the very one the function uses, as the cosine is compared exactly.
  // Near 90 degrees the cosine is almost zero and shifts by as much as the angle does.
  const float rad = 90.0f * 3.141592f / 180.0f;
  EXPECT_EQ(a.m11, std::cos(rad));
}

TEST(MatrixNormalizeAxes, StripsScaleKeepsTranslation) {
  Matrix4 m;
  MatrixRotationAxis(m, 30.0f, Vector3(1, 1, 0));
  // Rows 0 and 2 get lengths 3 and 0.5 while row 1 keeps 1, so stretched, shrunk and unit axes are
  // all covered.
  for (int c = 0; c < 3; ++c) {
    m.At(0, c) *= 3.0f;
    m.At(2, c) *= 0.5f;
  }
  m.m41 = 5.0f;
  MatrixNormalizeAxes(m);
  for (int r = 0; r < 3; ++r)
    EXPECT_NEAR(VectorLength(Vector3(m.At(r, 0), m.At(r, 1), m.At(r, 2))), 1.0f, 1e-6f);
  EXPECT_EQ(m.m41, 5.0f);
}

TEST(TransformPoint, AffineEqualsRowProductAndZeroWIsRefused) {
  Matrix4 m;
  MatrixRotationAxis(m, 45.0f, Vector3(0, 1, 0));
  m.m41 = 1;
  m.m42 = 2;
  m.m43 = 3;
  Vector3 p(1, 2, 3), out;
  ASSERT_EQ(TransformPoint(out, p, m), S_OK);
  EXPECT_FLOAT_EQ(out.x, p.x * m.m11 + p.y * m.m21 + p.z * m.m31 + m.m41);
  EXPECT_FLOAT_EQ(out.z, p.x * m.m13 + p.y * m.m23 + p.z * m.m33 + m.m43);
  // In place.
  ASSERT_EQ(TransformPoint(p, p, m), S_OK);
  EXPECT_EQ(p, out);

  Matrix4 projective;
  // With the rest of the identity in place, w is 1*0 + 1*0 + 1*0 + 0 = 0, and the division by w
  // would be impossible.
  projective.m44 = 0.0f;
  Vector3 untouched(9, 9, 9);
  EXPECT_EQ(TransformPoint(untouched, Vector3(1, 1, 1), projective), E_INVALIDARG);
  EXPECT_EQ(untouched, Vector3(9, 9, 9));
}

TEST(MatrixLookAt, BuildsOrthonormalViewAndFallsBackForParallelUp) {
  struct Row {
    Vector3 eye, at, worldUp;
    HRESULT expected;
  };
  const Row rows[] = {
      {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, S_OK},
      {{0, 10, 0}, {0, 0, 0}, {0, 1, 0}, S_OK},   // up parallel: (0, 0, 1) fallback
      {{3, 4, 5}, {0, 0, 0}, {3, 4, 5}, S_OK},    // up parallel: (0, 1, 0) fallback
      {{1, 1, 1}, {1, 1, 1}, {0, 1, 0}, E_INVALIDARG},
  };
  for (const Row& row : rows) {
    Matrix4 m;
    m.m11 = 7.0f;
    // In the last row eye and target coincide, which leaves no viewing direction, so the call must
    // refuse.
    ASSERT_EQ(MatrixLookAt(m, row.eye, row.at, row.worldUp), row.expected);
    if (row.expected != S_OK) {
      EXPECT_EQ(m.m11, 7.0f);
      continue;
    }
    // The eye maps to the origin and the target onto +z of the view.
    Vector3 e, t;
    TransformPoint(e, row.eye, m);
    TransformPoint(t, row.at, m);
    EXPECT_NEAR(VectorLength(e), 0.0f, 1e-5f);
    EXPECT_NEAR(t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.y, 0.0f, 1e-5f);
    EXPECT_GT(t.z, 0.0f);
  }
}

TEST(MatrixViewAlong, PlacesAxesInColumns) {
  Matrix4 m;
  // The second vector is a direction, not a target point.
  MatrixViewAlong(m, Vector3(0, 0, -5), Vector3(0, 0, 1), Vector3(0, 1, 0));
  EXPECT_EQ(m.m11, 1.0f);  // right = up x look = (1, 0, 0)
  EXPECT_EQ(m.m22, 1.0f);
  EXPECT_EQ(m.m33, 1.0f);
  // The translation is minus the eye's distance along the look axis: -(-5) = 5, which brings the
  // eye to the origin.
  EXPECT_EQ(m.m43, 5.0f);
}

}  // namespace
}  // namespace tervalo
