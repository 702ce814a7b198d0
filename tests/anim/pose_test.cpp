/*
 * Checks how an object's local matrix is put together from its tracks and bindLocal, and how local
 * matrices are chained into world matrices. The PoseObject tests give a bare object a few keys at
 * most and compare the returned matrix, or single elements of it, with values worked out by hand.
 * The ComposeWorld tests go through currentWorld instead, which lives on in the objects between
 * calls, so there the order of objects and passes decides the result.
 */
#include "anim/pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/character_pose.h"
#include "test_characters.h"

namespace tervalo {
namespace {

using testing::AxisAngle;
using testing::PositionKey;
using testing::RotationKey;
using testing::RotationTranslation;

void ExpectNear(const Matrix4& a, const Matrix4& b, float tolerance, const char* what) {
  for (int n = 0; n < 16; ++n) {
    EXPECT_NEAR(a.Data()[n], b.Data()[n], tolerance) << what << " element " << n;
  }
}

// Length of one axis: the axes are the rows of the upper 3x3 part, and row 3 would be the
// translation.
float RowLength(const Matrix4& m, int row) {
  return std::sqrt(m.At(row, 0) * m.At(row, 0) + m.At(row, 1) * m.At(row, 1) +
                   m.At(row, 2) * m.At(row, 2));
}

TEST(PoseObject, TakesWhatTheTracksLackFromBindLocal) {
  const Quaternion bindRotation = AxisAngle({0, 1, 0}, 0.7f);
  const Quaternion keyRotation = AxisAngle({1, 0, 0}, 0.3f);
  const Matrix4 bindLocal = RotationTranslation(bindRotation, 1, 2, 3);
  struct Case {
    const char* what;
    std::vector<AnimKey> positions;
    std::vector<AnimKey> rotations;
    Matrix4 expected;
  } cases[] = {
      {"no tracks: bindLocal", {}, {}, bindLocal},
      {"positions only: bindLocal's rotation",
       {PositionKey(0, 7, 8, 9)},
       {},
       RotationTranslation(bindRotation, 7, 8, 9)},
      {"rotations only: bindLocal's translation",
       {},
       {RotationKey(0, keyRotation)},
       RotationTranslation(keyRotation, 1, 2, 3)},
      {"both tracks",
       {PositionKey(0, 7, 8, 9)},
       {RotationKey(0, keyRotation)},
       RotationTranslation(keyRotation, 7, 8, 9)},
  };
  for (Case& c : cases) {
    CharacterObject object;
    object.bindLocal = bindLocal;
    object.positionKeys = c.positions;
    object.rotationKeys = c.rotations;
    // Frame 3 lies past the single key at 0, so that key is taken whole and no interpolation
    // enters the expected matrix.
    ExpectNear(PoseObject(object, 3.0f, ViewerVariant()), c.expected, 1e-6f, c.what);
  }
}

TEST(PoseObject, StripsScaleFromBindLocal) {
  CharacterObject object;
  object.bindLocal = RotationTranslation(AxisAngle({0, 0, 1}, 0.5f), 4, 5, 6);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) object.bindLocal.At(row, col) *= 2.0f;
  }
  // Without keys bindLocal is used whole; with a position key only its rotation part is. The key
  // repeats the bind translation, so one expected matrix serves both.
  for (bool withPositions : {false, true}) {
    object.positionKeys.clear();
    if (withPositions) object.positionKeys.push_back(PositionKey(0, 4, 5, 6));
    const Matrix4 m = PoseObject(object, 1.0f, ViewerVariant());
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(RowLength(m, row), 1.0f, 1e-6f);
    ExpectNear(m, RotationTranslation(AxisAngle({0, 0, 1}, 0.5f), 4, 5, 6), 1e-6f, "scale 2");
  }
}

TEST(PoseObject, ToolObjectUsesTheTracksOfTheMotion) {
  ToolObject object;
  // Translation x = 1 marks the fallback to bindLocal: the keys below give 5 at frame 5, halfway
  // from 0 to 10.
  object.bindLocal = RotationTranslation(Quaternion{}, 1, 1, 1);
  object.positionKeys[2] = {PositionKey(0, 0, 0, 0), PositionKey(10, 10, 0, 0)};
  const SampleVariant variant = MotionToolVariant(0, 10);
  EXPECT_FLOAT_EQ(PoseObject(object, 2, 5.0f, variant).m41, 5.0f);
  EXPECT_FLOAT_EQ(PoseObject(object, 0, 5.0f, variant).m41, 1.0f);   // no tracks in motion 0
  EXPECT_FLOAT_EQ(PoseObject(object, 24, 5.0f, variant).m41, 1.0f);  // beyond the slots
  EXPECT_FLOAT_EQ(PoseObject(object, -1, 5.0f, variant).m41, 1.0f);
}

// Object 0 names object 1 as its parent: it is composed with the parent's world of the pass
// before, as the array order makes it.
TEST(ComposeWorld, ChildBeforeItsParentSeesThePreviousPass) {
  std::vector<CharacterObject> objects(2);
  objects[0].parentId = 1;
  // The key has y = 0, so a y in object 0's world can come only from its parent.
  objects[0].positionKeys = {PositionKey(0, 1, 0, 0)};
  objects[1].positionKeys = {PositionKey(0, 0, 0, 0), PositionKey(10, 0, 10, 0)};
  PoseCharacter(objects, 2.0f, ViewerVariant());
  EXPECT_FLOAT_EQ(objects[1].currentWorld.m42, 2.0f);
  EXPECT_FLOAT_EQ(objects[0].currentWorld.m42, 0.0f);  // parent still at identity
  PoseCharacter(objects, 4.0f, ViewerVariant());
  EXPECT_FLOAT_EQ(objects[1].currentWorld.m42, 4.0f);
  EXPECT_FLOAT_EQ(objects[0].currentWorld.m42, 2.0f);  // the parent of frame 2
  EXPECT_FLOAT_EQ(objects[0].currentWorld.m41, 1.0f);
}

TEST(ComposeWorld, ParentIdThatNamesNoObjectMakesARoot) {
  std::vector<ToolObject> objects(2);
  // A wrongly chosen parent would show as x = 10 instead of 1.
  objects[1].currentWorld.m41 = 9.0f;
  const Matrix4 local = RotationTranslation(Quaternion{}, 1, 2, 3);
  for (std::int32_t parent : {-1, -7, 2, 5000}) {
    objects[0].parentId = parent;
    ComposeWorld(objects, 0, local);
    EXPECT_EQ(objects[0].currentWorld, local) << parent;
  }
  // The counterpart: a valid parent does add its translation, 1 + 9.
  objects[0].parentId = 1;
  ComposeWorld(objects, 0, local);
  EXPECT_FLOAT_EQ(objects[0].currentWorld.m41, 10.0f);
}

}  // namespace
}  // namespace tervalo
