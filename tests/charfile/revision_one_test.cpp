// The 2.1 to revision-1 conversion: what it refuses, and the tracks it rebuilds.
#include "charfile/revision_one.h"

#include <gtest/gtest.h>

#include <string>

#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "math/matrix4.h"
#include "math/quaternion.h"

namespace tervalo {
namespace {

TEST(RevisionOne, RefusesFilesThatAreNotRevisionTwoPointOne) {
  std::string error;
  TceDocument tce;
  tce.revision = kTceRevision1;
  TceDocument tceOut;
  tceOut.firstFrame = 7;
  EXPECT_FALSE(ConvertTceToRevision1(tce, &tceOut, &error));
  EXPECT_NE(error.find("revision 2.1"), std::string::npos);
  EXPECT_EQ(tceOut.firstFrame, 7);

  TaeDocument tae;
  tae.version = kTaeVersion1;
  TaeDocument taeOut;
  taeOut.firstFrame = 7;
  EXPECT_FALSE(ConvertTaeToVersion1(tae, &taeOut, &error));
  EXPECT_NE(error.find("version 2.1"), std::string::npos);
  EXPECT_EQ(taeOut.firstFrame, 7);
}

// Parent ids in a motion file are the character's object ids: a file that holds some of the
// bones, in another order, finds each parent by name; one whose parent is absent is refused.
TEST(RevisionOne, ParentsAreFoundByNameNotByParentId) {
  TaeDocument doc;
  doc.lastFrame = 4;
  TaeObjectRecord child;
  child.name = "Bip01 L Calf";
  child.parentId = 6;  // the thigh's id in the character; this file has two entries
  child.parentName = "Bip01 L Thigh";
  MatrixTranslation(child.matrix, 0.0f, 0.5f, 0.0f);
  TaeObjectRecord thigh;
  thigh.name = "Bip01 L Thigh";
  thigh.parentId = 40;
  thigh.parentName = "Bip01 Pelvis";
  MatrixTranslation(thigh.matrix, 0.0f, 1.0f, 0.0f);

  TaeDocument reordered = doc;
  TaeObjectRecord root = thigh;
  root.parentId = -1;
  root.parentName.clear();
  reordered.objects = {child, root};
  TaeDocument out;
  std::string error;
  ASSERT_TRUE(ConvertTaeToVersion1(reordered, &out, &error)) << error;
  ASSERT_EQ(out.objects.size(), 2u);
  EXPECT_EQ(out.objects[0].parentId, 6);

  TaeDocument missingParent = doc;
  missingParent.objects = {child, thigh};
  out.firstFrame = 9;
  EXPECT_FALSE(ConvertTaeToVersion1(missingParent, &out, &error));
  EXPECT_EQ(error, "entry 1 \"Bip01 L Thigh\": its parent \"Bip01 Pelvis\" is not in the file");
  EXPECT_EQ(out.firstFrame, 9);
}

// A bone whose track starts after frame 0 gets the frame-0 key the motion tool would put in
// front of it, from its frame-0 matrix relative to its parent; later keys chain.
TEST(RevisionOne, TracksThatStartLateGetTheirFrameZeroKey) {
  TaeDocument doc;
  doc.firstFrame = 0;
  doc.lastFrame = 10;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  TaeObjectRecord root;
  root.name = "Bip01";
  MatrixTranslation(root.matrix, 0.0f, 1.0f, 0.0f);
  TaeObjectRecord child;
  child.id = 1;
  child.name = "Bip01 Spine";
  child.parentId = 0;
  child.parentName = "Bip01";
  MatrixRotationAxis(child.matrix, 90.0f, Vector3{0.0f, 1.0f, 0.0f});
  child.matrix.m42 = 1.5f;
  AnimKey p;
  p.time = 5.0f;
  p.position = {0.0f, 0.7f, 0.0f};
  child.positionKeys = {p};
  AnimKey r1;
  r1.time = 5.0f;
  r1.rotation = {0.5f, 0.0f, 0.0f, 1.0f};  // angle 0.5 about z
  AnimKey r2 = r1;
  r2.time = 6.0f;
  child.rotationKeys = {r1, r2};
  doc.objects = {root, child};

  TaeDocument out;
  std::string error;
  ASSERT_TRUE(ConvertTaeToVersion1(doc, &out, &error)) << error;
  ASSERT_EQ(out.version, kTaeVersion1);
  ASSERT_EQ(out.objects.size(), 2u);
  const TaeObjectRecord& c = out.objects[1];
  ASSERT_EQ(c.positionKeys.size(), 2u);
  EXPECT_EQ(c.positionKeys[0].time, 0.0f);
  EXPECT_NEAR(c.positionKeys[0].position.y, 0.5f, 1e-6f);  // 1.5 above a parent at 1.0
  EXPECT_NEAR(c.positionKeys[1].position.y, 0.7f, 1e-6f);
  ASSERT_EQ(c.rotationKeys.size(), 3u);
  Quaternion bind;
  Matrix4 local = child.matrix;
  local.m42 = 0.0f;
  QuaternionFromMatrix(bind, local);
  EXPECT_NEAR(c.rotationKeys[0].rotation.w, bind.w, 1e-6f);
  EXPECT_NEAR(c.rotationKeys[0].rotation.y, bind.y, 1e-6f);
  // Key 1: the bind rotation times a turn of -0.5 about z; key 2 one more such turn.
  Quaternion turn;
  QuaternionFromAxisAngle(turn, Vector3{0.0f, 0.0f, 1.0f}, -0.5f);
  Quaternion expected;
  QuaternionMultiply(expected, bind, turn);
  EXPECT_NEAR(c.rotationKeys[1].rotation.w, expected.w, 1e-6f);
  EXPECT_NEAR(c.rotationKeys[1].rotation.z, expected.z, 1e-6f);
  QuaternionMultiply(expected, expected, turn);
  EXPECT_NEAR(c.rotationKeys[2].rotation.x, expected.x, 1e-6f);
  EXPECT_NEAR(c.rotationKeys[2].rotation.z, expected.z, 1e-6f);
  EXPECT_EQ(c.material, Revision1Material());
}

}  // namespace
}  // namespace tervalo
