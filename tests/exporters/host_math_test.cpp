/*
 * Checks the host's matrix, quaternion and decomposition code against hand-worked points and
 * against each other. RandomAffine feeds the inverse and decomposition tests from fixed seeds, so
 * with a given standard library each run sees the same matrices. Quaternions are mostly compared
 * through MakeMatrix, because q and -q stand for one rotation. One test also goes through the
 * system's Quaternion and Matrix4 to tie the two sets of axes together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "math/matrix4.h"
#include "math/quaternion.h"
#include "platform/modelhost/decomp_affine.h"
#include "platform/modelhost/matrix3.h"
#include "platform/modelhost/quat.h"

namespace tervalo::modelhost {
namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectNear(const Point3& a, const Point3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const Matrix3& a, const Matrix3& b, float tolerance) {
  for (int r = 0; r < 4; ++r) ExpectNear(a.GetRow(r), b.GetRow(r), tolerance);
}

// Scales first, then turns, then moves, so the stretch stays along the coordinate axes. Factors of
// 0.5 to 2 keep the matrix far from singular; mirror negates x alone, which makes the determinant
// negative.
Matrix3 RandomAffine(std::mt19937& rng, bool mirror) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> scale(0.5f, 2.0f);
  // z lies between 0.5 and 2.5, so the axis cannot have zero length.
  const Point3 axis(unit(rng), unit(rng), unit(rng) + 1.5f);
  Matrix3 r;
  RightHandRotation(axis, unit(rng) * 170.0f).MakeMatrix(r);
  Point3 s(scale(rng), scale(rng), scale(rng));
  if (mirror) s.x = -s.x;
  return ScaleMatrix(s) * r * TransMatrix(Point3(unit(rng) * 10, unit(rng) * 10, unit(rng) * 10));
}

TEST(HostMatrix, ProductAppliesLeftFirstAndInverseUndoes) {
  const Matrix3 move = TransMatrix(Point3(1, 2, 3));
  const Matrix3 turn = RotAngleAxisMatrix(Point3(0, 0, 1), kPi / 2);
  // Turn first, then move: (1, 0, 0) -> (0, 1, 0) -> (1, 3, 3).
  ExpectNear(Point3(1, 0, 0) * (turn * move), Point3(1, 3, 3), 1e-6f);
  // Only the 3x3 part acts on a vector, so the move by (1, 2, 3) does not show.
  ExpectNear(VectorTransform(turn * move, Point3(1, 0, 0)), Point3(0, 1, 0), 1e-6f);
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    const Matrix3 m = RandomAffine(rng, i % 2 == 1);
    ExpectNear(m * Inverse(m), Matrix3(), 1e-5f);
  }
  // A scale of 0 in y has no inverse; the expected answer is then the identity.
  EXPECT_TRUE(Inverse(ScaleMatrix(Point3(1, 0, 1))).IsIdentity());
}

TEST(HostQuat, ConventionsComposeAsDocumented) {
  // Left-hand rule: the host angle a about z turns x toward -y.
  Matrix3 m;
  QFromAngAxis(kPi / 2, Point3(0, 0, 1)).MakeMatrix(m);
  ExpectNear(Point3(1, 0, 0) * m, Point3(0, -1, 0), 1e-6f);
  RightHandRotation(Point3(0, 0, 1), 90.0f).MakeMatrix(m);
  ExpectNear(Point3(1, 0, 0) * m, Point3(0, 1, 0), 1e-6f);

  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int i = 0; i < 50; ++i) {
    const Quat a = RightHandRotation(Point3(unit(rng), unit(rng), 1), unit(rng) * 180);
    const Quat b = RightHandRotation(Point3(1, unit(rng), unit(rng)), unit(rng) * 180);
    Matrix3 ma, mb, mab;
    a.MakeMatrix(ma);
    b.MakeMatrix(mb);
    (a * b).MakeMatrix(mab);
    // The product turns by a first and then by b, like ma * mb on row vectors.
    ExpectNear(mab, ma * mb, 1e-5f);
    // q / p is what follows p to reach q.
    Matrix3 md;
    (b / a).MakeMatrix(md);
    ExpectNear(ma * md, mb, 1e-5f);
    // The matrix round trip keeps the rotation (sign aside).
    Matrix3 back;
    Quat(ma).MakeMatrix(back);
    ExpectNear(back, ma, 1e-5f);
  }
}

TEST(HostQuat, IdentityTestAndAngleAxis) {
  EXPECT_TRUE(Quat().IsIdentity());
  EXPECT_TRUE(Quat(0, 0, 0, -1).IsIdentity());
  // The tolerance lies between these two angles: a half-angle sine of 5e-7 passes as identity,
  // 5e-5 does not.
  EXPECT_TRUE(QFromAngAxis(1e-6f, Point3(0, 1, 0)).IsIdentity());
  EXPECT_FALSE(QFromAngAxis(1e-4f, Point3(0, 1, 0)).IsIdentity());

  struct Case {
    float angle;
    Point3 axis;
  };
  const Case cases[] = {
      {0.5f, {0, 0, 1}}, {3.0f, {1, 0, 0}}, {1e-3f, {0, 1, 0}}, {2.0f, {0.6f, 0, 0.8f}}};
  for (const Case& c : cases) {
    float angle = 0;
    Point3 axis;
    AngAxisFromQ(QFromAngAxis(c.angle, c.axis), &angle, axis);
    EXPECT_NEAR(angle, c.angle, 1e-5f);
    ExpectNear(axis, c.axis, 1e-4f);
    // -q is the same rotation and gives the same answer.
    const Quat q = QFromAngAxis(c.angle, c.axis);
    // Read without regard to sign, -q would give 2 * pi - angle: about 5.78 for the 0.5 case.
    AngAxisFromQ(Quat(-q.x, -q.y, -q.z, -q.w), &angle, axis);
    EXPECT_NEAR(angle, c.angle, 1e-5f);
  }
  // Starts at 1 so that a call that left it alone would fail. A zero rotation has no axis of its
  // own, and x is the fixed answer.
  float angle = 1;
  Point3 axis;
  AngAxisFromQ(Quat(), &angle, axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, Point3(1, 0, 0));
}

// The programs read a stored (angle, axis) with the host's y and z exchanged and build
// MatrixFromQuaternion(QuaternionFromAxisAngle(axis, -angle)). That must equal the host rotation
// with y and z exchanged in rows and columns.
TEST(HostQuat, StoredAngleAxisRebuildsTheSwappedRotation) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int i = 0; i < 100; ++i) {
    const Quat q =
        RightHandRotation(Point3(unit(rng), unit(rng), unit(rng) + 0.1f), unit(rng) * 179);
    Matrix3 host;
    q.MakeMatrix(host);
    float angle = 0;
    Point3 axis;
    AngAxisFromQ(q, &angle, axis);
    Quaternion stored;
    QuaternionFromAxisAngle(stored, Vector3(axis.x, axis.z, axis.y), -angle);
    Matrix4 system;
    MatrixFromQuaternion(system, stored);
    // Element (1, 2) here is compared with the host's (2, 1), and (0, 1) with (0, 2).
    const int swap[3] = {0, 2, 1};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(system.At(r, c), host.GetRow(swap[r])[swap[c]], 1e-5f) << i;
      }
    }
  }
}

TEST(HostDecompAffine, RecoversScaleRotationTranslationAndMirror) {
  std::mt19937 rng(5);
  for (int i = 0; i < 60; ++i) {
    const bool mirror = i % 3 == 0;
    const Matrix3 m = RandomAffine(rng, mirror);
    AffineParts parts;
    decomp_affine(m, &parts);
    EXPECT_EQ(parts.f, mirror ? -1.0f : 1.0f);
    EXPECT_TRUE(parts.u.IsIdentity());
    Matrix3 rotation;
    parts.q.MakeMatrix(rotation);
    // f multiplies all three factors while RandomAffine negates only x, so the rotation takes up
    // the rest: diag(-1, 1, 1) is -1 times diag(1, -1, -1), a half turn about x.
    const Matrix3 rebuilt = ScaleMatrix(parts.k * parts.f) * rotation * TransMatrix(parts.t);
    ExpectNear(rebuilt, m, 1e-4f);
    EXPECT_GT(parts.k.x, 0.0f);
  }
  AffineParts parts;
  decomp_affine(Matrix3(), &parts);
  EXPECT_TRUE(parts.q.IsIdentity());
  ExpectNear(parts.k, Point3(1, 1, 1), 0.0f);
}

}  // namespace
}  // namespace tervalo::modelhost
