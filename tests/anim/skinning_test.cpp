/*
 * Checks SkinObject, PoseCharacter and AverageSeams on small hand-built objects and on seeded
 * random characters. The fixture gives each of its three objects its own bind and current
 * matrices, and a skinned vertex is compared with the same point moved by inverseBind times
 * currentWorld. The random test runs PoseCharacter beside a reference player over a series of
 * frames and compares the stored bits, because both sides carry matrices from one pass into the
 * next. The seam tests fill deformedVertices directly, since AverageSeams works on the output of
 * skinning.
 */
#include "anim/skinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "anim/character_pose.h"
#include "reference_playback.h"
#include "test_characters.h"

namespace tervalo {
namespace {

using testing::AxisAngle;
using testing::RotationTranslation;

// Compares representations, not values: 0.0f and -0.0f count as different, and a NaN matches the
// same NaN. The size test comes first so that memcmp never reads past the shorter vector, and
// empty vectors skip memcmp because their data() may be null.
bool SameBits(const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(MeshVertex)) == 0);
}

// Uses EXPECT for each component, so one failing call reports x, y and z together. The tolerance
// is absolute, which suits the coordinates of a few units used here.
void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Treats p as a row vector: the translation sits in m41 to m43, and in a product the left matrix
// acts first. Swapping the index order would apply the inverse rotation. There is no division by
// w, so m must be affine.
Vector3 Transform(const Vector3& p, const Matrix4& m) {
  return {p.x * m.m11 + p.y * m.m21 + p.z * m.m31 + m.m41,
          p.x * m.m12 + p.y * m.m22 + p.z * m.m32 + m.m42,
          p.x * m.m13 + p.y * m.m23 + p.z * m.m33 + m.m43};
}

BoneWeight Link(std::uint16_t bone, float weight) {
  BoneWeight w;
  w.bone = bone;
  w.weight = weight;
  return w;
}

// Objects 0 and 1 are bones away from their bind pose; object 2 is a one-vertex mesh.
class SkinFixture : public ::testing::Test {
 protected:
  // Every object gets a different axis, angle and offset, both at bind and now, so picking the
  // wrong object's matrix changes the result. The inverses are taken only once all three bindWorld
  // matrices are set.
  void SetUp() override {
    objects.resize(3);
    CopyName(objects[0].name, "Bip01");
    CopyName(objects[1].name, "Bip01 Spine");
    CopyName(objects[2].name, "Body");
    objects[0].bindWorld = RotationTranslation(AxisAngle({0, 1, 0}, 0.4f), 1, 2, 3);
    objects[1].bindWorld = RotationTranslation(AxisAngle({1, 0, 0}, -0.9f), -4, 0, 2);
    objects[2].bindWorld = RotationTranslation(AxisAngle({0, 0, 1}, 0.2f), 0, 1, 0);
    for (CharacterObject& o : objects) MatrixInvertAffine(o.inverseBind, o.bindWorld);
    objects[0].currentWorld = RotationTranslation(AxisAngle({0, 0, 1}, 1.1f), 5, 0, 0);
    objects[1].currentWorld = RotationTranslation(AxisAngle({0, 1, 0}, 2.0f), 0, -3, 1);
    objects[2].currentWorld = RotationTranslation(AxisAngle({1, 0, 0}, 0.6f), 0, 0, 7);
    MeshVertex v;
    v.position = {2, -1, 4};
    v.normal = {0, 0, 1};
    v.tu = 0.25f;
    v.tv = 0.75f;
    objects[2].vertices = {v};
  }

  // The expected place of the mesh vertex if it hung on one object alone. inverseBind takes the
  // point from bind space into that object's own space, and currentWorld then carries it to where
  // the object is now. Passing 2 gives the mesh's own motion.
  Vector3 Rigid(int bone) const {
    Matrix4 s;
    MatrixMultiply(s, objects[bone].inverseBind, objects[bone].currentWorld);
    return Transform(objects[2].vertices[0].position, s);
  }

  // Replaces the weights with one entry for the single vertex, skins, and returns the new
  // position. An empty links list still leaves one entry, so it tests a vertex with no links,
  // which is not the same as a mesh with no weights.
  Vector3 SkinWith(std::vector<BoneWeight> links) {
    objects[2].weights = {VertexWeights{links}};
    SkinObject(objects, 2);
    return objects[2].deformedVertices[0].position;
  }

  std::vector<CharacterObject> objects;
};

TEST_F(SkinFixture, WeightsBlendTheBonesAsStored) {
  ExpectNear(SkinWith({Link(0, 1.0f)}), Rigid(0), "one link of weight 1");
  ExpectNear(SkinWith({Link(0, 0.5f), Link(1, 0.5f)}), (Rigid(0) + Rigid(1)) * 0.5f,
             "two halves: the mean of the rigid results");
  // Both links name bone 0, so 0.3 + 0.5 gives 0.8 times its rigid position. Dividing by the sum
  // of the weights would give the full position and fail here.
  ExpectNear(SkinWith({Link(0, 0.3f), Link(0, 0.5f)}), Rigid(0) * 0.8f,
             "weights summing to 0.8 pull toward the origin");
  ExpectNear(SkinWith({}), {0, 0, 0}, "no links: the zero matrix");
  // The array holds objects 0 to 2, so 3 is the first index past it. The weight of 5 on each bad
  // link makes a contribution from either one plain to see.
  ExpectNear(SkinWith({Link(0, 1.0f), Link(3, 5.0f), Link(kNoBone, 5.0f)}), Rigid(0),
             "links naming no object add nothing");
  EXPECT_EQ(objects[2].deformedVertices[0].tu, 0.25f);
  EXPECT_EQ(objects[2].deformedVertices[0].tv, 0.75f);
  // Results go to deformedVertices only. If a pass wrote back into vertices, the next one would
  // deform a mesh that was already deformed.
  EXPECT_EQ(objects[2].vertices[0].position, Vector3(2, -1, 4)) << "source untouched";
}

TEST_F(SkinFixture, WithoutWeightsTheObjectFollowsItsOwnMatrices) {
  // With no weight entries the mesh moves by its own inverseBind and currentWorld, as Rigid(2)
  // computes.
  objects[2].weights.clear();
  SkinObject(objects, 2);
  ExpectNear(objects[2].deformedVertices[0].position, Rigid(2), "rigid");
  // At the bind pose the vertex stays where it is.
  objects[2].currentWorld = objects[2].bindWorld;
  SkinObject(objects, 2);
  ExpectNear(objects[2].deformedVertices[0].position, {2, -1, 4}, "bind pose");
}

TEST_F(SkinFixture, VerticesBeyondTheWeightEntriesFollowTheObject) {
  // Two equal vertices share one weight entry, so their results differ only by the rule chosen:
  // vertex 0 follows bone 0, and vertex 1, with no entry, follows object 2.
  objects[2].vertices.push_back(objects[2].vertices[0]);
  objects[2].weights = {VertexWeights{{Link(0, 1.0f)}}};
  SkinObject(objects, 2);
  ASSERT_EQ(objects[2].deformedVertices.size(), 2u);
  ExpectNear(objects[2].deformedVertices[0].position, Rigid(0), "weighted vertex");
  ExpectNear(objects[2].deformedVertices[1].position, Rigid(2), "vertex without weights");
}

TEST_F(SkinFixture, NormalsTakeTheBlendedRotationWithoutRenormalising) {
  // Current equal to bind makes this bone's skin matrix the identity, so it leaves the normal (1,
  // 0, 0) as it is.
  objects[0].currentWorld = objects[0].bindWorld;
  objects[1].currentWorld = RotationTranslation(AxisAngle({0, 1, 0}, 3.14159265f), 0, 0,
                                                0);  // a half turn of the bind pose below
  // With bindWorld on the left, inverseBind times currentWorld reduces to the half turn alone,
  // which maps (1, 0, 0) to (-1, 0, 0). The half turn held in currentWorld is both the right
  // operand and the destination.
  MatrixMultiply(objects[1].currentWorld, objects[1].bindWorld, objects[1].currentWorld);
  objects[2].weights = {VertexWeights{{Link(0, 0.5f), Link(1, 0.5f)}}};
  objects[2].vertices[0].normal = {1, 0, 0};
  SkinObject(objects, 2);
  const Vector3 n = objects[2].deformedVertices[0].normal;
  // 0.5 × (1, 0, 0) + 0.5 × (-1, 0, 0) is close to zero. A renormalised normal would have length
  // 1, so the bound of 0.5 separates the two behaviours.
  EXPECT_LT(VectorLength(n), 0.5f);  // (1, 0, 0) and (-1, 0, 0) average toward zero
}

TEST(SkinObject, BonesHaveNothingToDeform) {
  std::vector<ToolObject> objects(1);
  SkinObject(objects, 0);
  EXPECT_TRUE(objects[0].deformedVertices.empty());
}

// The cache must reproduce one product per link, in array order, over several passes: bones
// after the meshes still contribute their matrices of the pass before.
TEST(SkinObject, BitIdenticalToThePerLinkFormOnRandomCharacters) {
  // Odd seeds place meshes among the bones and even seeds place them after all bones, so both
  // object orders are covered.
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    testing::RandomCharacterBuilder random(seed);
    testing::RandomCharacterShape shape;
    shape.meshesBetweenBones = seed % 2 == 1;
    std::vector<CharacterObject> fast = random.ViewerObjects(shape);
    // Each player owns a copy of the same start state. Sampling flips rotation keys in place and
    // later passes see earlier matrices, so a shared array would let one player alter the other's
    // input.
    std::vector<CharacterObject> slow = fast;
    ToolCharacter tool;
    random.ToolObjects(tool, shape, 3);
    std::vector<ToolObject> toolSlow = tool.objects;
    // The order matters as well as the values: the list holds fractions and steps backward from
    // 17.25 to 2 and from 90 to 41, so neither player can count on frames that only rise.
    const float frames[] = {0.0f, 3.0f, 3.5f, 17.25f, 2.0f, 90.0f, 41.0f};
    for (float frame : frames) {
      PoseCharacter(fast, frame, ViewerVariant());
      reference::PoseCharacter(slow, frame, ViewerVariant());
      // Frames 0, 3, 3.5 and 2 lie below the start frame of 4, and 90 and 41 lie beyond the end
      // frame of 30, so the tool's clamping is used on both sides. The motion is seed % 3, which
      // stays within the three built above.
      const SampleVariant variant = MotionToolVariant(4.0f, 30.0f);
      PoseCharacter(tool.objects, static_cast<std::int32_t>(seed % 3), frame, variant);
      reference::PoseCharacter(toolSlow, static_cast<std::int32_t>(seed % 3), frame, variant);
      for (std::size_t i = 0; i < fast.size(); ++i) {
        // The matrices are compared before the vertices, so an error in posing is reported as one
        // and not as an error in skinning.
        ASSERT_EQ(fast[i].currentWorld, slow[i].currentWorld) << seed << " " << frame << " " << i;
        ASSERT_TRUE(SameBits(fast[i].deformedVertices, slow[i].deformedVertices))
            << "viewer seed " << seed << " frame " << frame << " object " << i;
        ASSERT_EQ(tool.objects[i].currentWorld, toolSlow[i].currentWorld);
        ASSERT_TRUE(SameBits(tool.objects[i].deformedVertices, toolSlow[i].deformedVertices))
            << "tool seed " << seed << " frame " << frame << " object " << i;
      }
    }
  }
}

TEST(AverageSeams, GroupMembersMeetAtTheirMean) {
  ToolCharacter character;
  character.objects.resize(2);
  character.objects[0].deformedVertices.resize(2);
  character.objects[1].deformedVertices.resize(1);
  character.objects[0].deformedVertices[0].position = {0.1f, 1, 0};
  character.objects[0].deformedVertices[0].normal = {0, 1, 0};
  character.objects[0].deformedVertices[1].position = {0.2f, 2, 0};
  character.objects[1].deformedVertices[0].position = {0.3f, 3, 9};
  WeldGroup group;
  group.count = 3;
  // A member is an object index followed by a vertex index, so this group joins two vertices of
  // object 0 with one of object 1. The mean is x (0.1 + 0.2 + 0.3) / 3 = 0.2, y 6 / 3 = 2 and z 9
  // / 3 = 3.
  group.members[0] = {0, 0};
  group.members[1] = {0, 1};
  group.members[2] = {1, 0};
  character.weldGroups = {group};
  AverageSeams(character);
  const Vector3 mean = character.objects[0].deformedVertices[0].position;
  EXPECT_NEAR(mean.x, 0.2f, 1e-7f);
  EXPECT_FLOAT_EQ(mean.y, 2.0f);
  EXPECT_FLOAT_EQ(mean.z, 3.0f);
  // The members must agree exactly, not nearly: a difference in the last bit could still open a
  // crack along the seam.
  EXPECT_EQ(character.objects[0].deformedVertices[1].position, mean);
  EXPECT_EQ(character.objects[1].deformedVertices[0].position, mean);
  EXPECT_EQ(character.objects[0].deformedVertices[0].normal, Vector3(0, 1, 0));
  // Averaging equal positions must give that same position, so a repeated call may not make the
  // seam drift.
  AverageSeams(character);
  EXPECT_EQ(character.objects[0].deformedVertices[0].position, mean) << "again: unchanged";
}

TEST(AverageSeams, AveragingTwiceChangesNoBit) {
  testing::RandomCharacterBuilder random(9);
  ToolCharacter character;
  character.objects.resize(1);
  std::vector<MeshVertex>& v = character.objects[0].deformedVertices;
  v.resize(8 * 200);
  // The shared z of 0.1f is a useful value here, since adding a float n times and dividing by n
  // can round to a neighbouring float.
  for (MeshVertex& m : v) m.position = {random.Uniform(-50, 50), random.Uniform(-1, 1), 0.1f};
  for (int g = 0; g < 200; ++g) {
    WeldGroup group;
    group.count = 2 + g % 7;
    // Group g owns the eight slots from g × 8 and uses 2 to 8 of them; g = 6 takes 48 to 55. No
    // vertex belongs to two groups, as otherwise a later group could move a vertex that an earlier
    // one had already settled.
    for (int m = 0; m < group.count; ++m) group.members[m] = {0, g * 8 + m};
    character.weldGroups.push_back(group);
  }
  AverageSeams(character);
  const std::vector<MeshVertex> once = v;
  AverageSeams(character);
  EXPECT_TRUE(SameBits(v, once));
}

TEST(AverageSeams, GroupsNamingMissingVerticesAreSkipped) {
  ToolCharacter character;
  character.objects.resize(1);
  character.objects[0].deformedVertices.resize(1);
  character.objects[0].deformedVertices[0].position = {1, 2, 3};
  // The first member is valid in each pair. The second names vertex 1 of an object with one
  // vertex, then object 1 of one object, then object -1. The whole group has to be dropped, not
  // just its bad member.
  const WeldGroup::Member members[][2] = {{{0, 0}, {0, 1}}, {{0, 0}, {1, 0}}, {{0, 0}, {-1, 0}}};
  for (const auto& pair : members) {
    WeldGroup group;
    group.count = 2;
    group.members[0] = pair[0];
    group.members[1] = pair[1];
    character.weldGroups.push_back(group);
  }
  WeldGroup tooMany;
  // Only the count is set, to one more than the eight members of the largest group in the test
  // above.
  tooMany.count = 9;
  character.weldGroups.push_back(tooMany);
  AverageSeams(character);
  EXPECT_EQ(character.objects[0].deformedVertices[0].position, Vector3(1, 2, 3));
  ToolCharacter empty;
  AverageSeams(empty);
}

}  // namespace
}  // namespace tervalo
