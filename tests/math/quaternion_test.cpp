#include "math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tervalo {
namespace {

Quaternion RandomUnit(std::mt19937& rng) {
  std::normal_distribution<float> n;
  Quaternion q{n(rng), n(rng), n(rng), n(rng)};
  const float l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return {q.w / l, q.x / l, q.y / l, q.z / l};
}

float AbsDot(const Quaternion& a, const Quaternion& b) {
  return std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
}

// The positive-trace formula reads the matrix as the transpose of the column-vector rotation of
// q, so it yields q's conjugate. Every branch must agree with it: for any rotation, the result is
// the conjugate up to sign, and the matrix is rewritten as the matrix of the result.
TEST(QuaternionFromMatrix, EveryBranchAgreesWithThePositiveTraceFormula) {
  std::mt19937 rng(3);
  int nonPositive = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    const Quaternion q = RandomUnit(rng);
    Matrix4 m;
    MatrixFromQuaternion(m, q);
    m.m41 = 4.0f;  // translation is dropped
    if (m.m11 + m.m22 + m.m33 <= 0) ++nonPositive;
    Quaternion out;
    QuaternionFromMatrix(out, m);
    const Quaternion conjugate{q.w, -q.x, -q.y, -q.z};
    EXPECT_NEAR(AbsDot(out, conjugate), 1.0f, 1e-4f) << trial;
    Matrix4 expected;
    MatrixFromQuaternion(expected, out);
    EXPECT_EQ(m, expected);
    EXPECT_EQ(m.m41, 0.0f);
  }
  EXPECT_GT(nonPositive, 100);  // the rotations of 120 degrees or more were exercised
}

TEST(QuaternionFromMatrix, HalfTurnsAboutEachAxis) {
  const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}};
  for (const Vector3& axis : axes) {
    Quaternion q;
    QuaternionFromAxisAngle(q, axis, 3.14159265f);
    Matrix4 m;
    MatrixFromQuaternion(m, q);
    Quaternion out;
    QuaternionFromMatrix(out, m);
    EXPECT_NEAR(AbsDot(out, Quaternion{q.w, -q.x, -q.y, -q.z}), 1.0f, 1e-4f);
  }
}

TEST(QuaternionMultiply, HamiltonProductAndAliasing) {
  const Quaternion i{0, 1, 0, 0}, j{0, 0, 1, 0}, k{0, 0, 0, 1};
  Quaternion r;
  QuaternionMultiply(r, i, j);
  EXPECT_EQ(r, k);
  QuaternionMultiply(r, j, i);
  EXPECT_EQ(r, (Quaternion{0, 0, 0, -1}));
  Quaternion a = i;
  QuaternionMultiply(a, a, a);
  EXPECT_EQ(a, (Quaternion{-1, 0, 0, 0}));
}

TEST(QuaternionSlerp, EndsMidpointAndHemisphereFlip) {
  Quaternion a, b;
  QuaternionFromAxisAngle(a, Vector3(0, 1, 0), 0.0f);
  QuaternionFromAxisAngle(b, Vector3(0, 1, 0), 1.0f);
  Quaternion r;
  QuaternionSlerp(r, a, b, 0.0f);
  EXPECT_NEAR(AbsDot(r, a), 1.0f, 1e-6f);
  QuaternionSlerp(r, a, b, 1.0f);
  EXPECT_NEAR(AbsDot(r, b), 1.0f, 1e-6f);
  QuaternionSlerp(r, a, b, 0.5f);
  Quaternion half;
  QuaternionFromAxisAngle(half, Vector3(0, 1, 0), 0.5f);
  EXPECT_NEAR(r.w, half.w, 1e-6f);
  EXPECT_NEAR(r.y, half.y, 1e-6f);

  // b in the other hemisphere is negated in place; the result stays on a's side.
  Quaternion negated{-b.w, -b.x, -b.y, -b.z};
  QuaternionSlerp(r, a, negated, 0.5f);
  EXPECT_EQ(negated, b);
  EXPECT_GT(r.w, 0.0f);
  Quaternion again;
  QuaternionSlerp(again, a, negated, 0.5f);
  EXPECT_EQ(again, r);
}

TEST(QuaternionSlerp, NearlyEqualRotationsBlendLinearly) {
  const Quaternion a{1, 0, 0, 0};
  Quaternion b{0.9999f, 0.0141f, 0, 0};
  Quaternion r;
  QuaternionSlerp(r, a, b, 0.25f);
  EXPECT_EQ(r.w, 0.75f * a.w + 0.25f * b.w);
  EXPECT_EQ(r.x, 0.25f * b.x);
}

}  // namespace
}  // namespace tervalo
