/*
 * Exercises a ToolCharacter held in memory, without reading any character file: creating objects
 * and looking them up by index, resetting through Clear, and gathering coincident vertices into
 * weld groups. The weld tests go through Build, which fills the objects from bare x coordinates
 * and calls BuildWeldGroups last, since the grouping reads the names and vertices.
 */
#include "charfile/tool_character.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"

namespace tervalo {
namespace {

TEST(ToolCharacterObjects, ObjectReturnsNoneOutsideTheArray) {
  ToolCharacter character;
  EXPECT_EQ(character.Object(0), nullptr);
  EXPECT_EQ(character.Object(-1), nullptr);
  test::FakeToolTextureList textures;
  character.textureList = &textures;
  // The texture list has to be attached before this call, which asks it for one render texture for
  // the whole character, not one per object.
  character.CreateObjects(3);
  EXPECT_EQ(textures.renderTextures, 1);
  EXPECT_NE(character.renderTexture, nullptr);
  EXPECT_EQ(character.Object(-1), nullptr);
  ASSERT_NE(character.Object(2), nullptr);
  const ToolObject& o = *character.Object(2);
  EXPECT_EQ(o.parentId, -1);
  EXPECT_EQ(o.textureIndex, -1);
  EXPECT_EQ(o.vertexCount(), 0);
  EXPECT_EQ(o.bindLocal, Matrix4{});
  for (int m = 0; m < kMotionCapacity; ++m) EXPECT_TRUE(o.positionKeys[m].empty());
}

TEST(ToolCharacterObjects, ClearEmptiesEverythingTheCharacterOwns) {
  ToolCharacter character;
  character.firstFrame = 1;
  character.lastFrame = 2;
  character.frameRate = 3;
  character.ticksPerFrame = 4;
  character.CreateObjects(2);
  character.weldGroups.resize(1);
  character.modelMatrix.m41 = 5;
  character.motionTable.AddMotion("walk.tae", 0, 10, 30);
  character.motionTable.startTrim = 9;
  character.Clear();
  EXPECT_EQ(character.ObjectCount(), 0);
  EXPECT_EQ(character.lastFrame, 0);
  EXPECT_EQ(character.frameRate, 0);
  EXPECT_TRUE(character.weldGroups.empty());
  EXPECT_EQ(character.modelMatrix, Matrix4{});
  EXPECT_EQ(character.motionTable.MotionCount(), 0);
  // Clear puts the trim back to 4, not to zero, so the 9 set above must not survive.
  EXPECT_EQ(character.motionTable.startTrim, 4);
  EXPECT_EQ(character.material.diffuse.r, 1.0f);
  EXPECT_EQ(character.material.diffuse.a, 0.0f);
  EXPECT_EQ(character.material.power, 0.0f);
}

// One mesh object per list of x coordinates (y = z = 0), named as given.
void Build(ToolCharacter& character,
           const std::vector<std::pair<const char*, std::vector<float>>>& objects) {
  character.CreateObjects(static_cast<std::int32_t>(objects.size()));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    CopyName(character.objects[i].name, objects[i].first);
    for (float x : objects[i].second) {
      MeshVertex v;
      v.position = {x, 0, 0};
      character.objects[i].vertices.push_back(v);
    }
  }
  character.BuildWeldGroups();
}

TEST(WeldGroups, QuantisationDecidesWhatIsWelded) {
  const float step = 1.0f / 65536.0f;
  struct Row {
    const char* label;
    std::vector<float> xs;
    std::size_t groups;
  };
  // The rows fit a cell index made by multiplying x by 65536 and dropping the fraction. 5 and 5.9
  // steps both give 5 and weld. -0.99 and 0.99 both give 0, where rounding down would give -1 and
  // 0. The float just below one step gives 0 and the step itself 1, so those two stay apart
  // although they nearly touch.
  const Row rows[] = {
      {"either side of a multiple of 1/65536", {std::nextafter(step, 0.0f), step}, 0},
      {"both within one step of zero, of either sign", {-0.3f * step, 0.3f * step}, 1},
      {"truncation toward zero, not down", {-0.99f * step, 0.99f * step}, 1},
      {"inside one step above a multiple", {5 * step, 5.9f * step}, 1},
      {"no coincident vertices", {0, 1, 2}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ToolCharacter character;
    Build(character, {{"Mesh", row.xs}});
    EXPECT_EQ(character.weldGroups.size(), row.groups);
  }
}

TEST(WeldGroups, GroupsSpanObjectsInOrderAndSkipBipedBones) {
  ToolCharacter character;
  // x = 1 occurs at Body 0, Body 2 and Hat 2, x = 2 at Body 1 and Hat 0, and x = 3 once. Bip01
  // adds no members but still takes object index 1, so Hat is 2.
  Build(character, {{"Body", {1, 2, 1}}, {"Bip01", {1, 2}}, {"Hat", {2, 3, 1}}});
  ASSERT_EQ(character.weldGroups.size(), 2u);
  const WeldGroup& first = character.weldGroups[0];
  ASSERT_EQ(first.count, 3);
  EXPECT_EQ(first.members[0].object, 0);
  EXPECT_EQ(first.members[0].vertex, 0);
  EXPECT_EQ(first.members[1].vertex, 2);
  EXPECT_EQ(first.members[2].object, 2);
  EXPECT_EQ(first.members[2].vertex, 2);
  const WeldGroup& second = character.weldGroups[1];
  ASSERT_EQ(second.count, 2);
  EXPECT_EQ(second.members[0].vertex, 1);
  EXPECT_EQ(second.members[1].object, 2);
  EXPECT_EQ(second.members[1].vertex, 0);

  ToolCharacter bones;
  Build(bones, {{"Bip01", {0, 0}}, {"Bip01 Spine", {0}}});
  EXPECT_TRUE(bones.weldGroups.empty());
}

TEST(WeldGroups, AGroupKeepsItsFirstEightMembers) {
  ToolCharacter character;
  // Ten vertices share one position; the last two are dropped and open no second group.
  Build(character, {{"Body", std::vector<float>(10, 0.5f)}});
  ASSERT_EQ(character.weldGroups.size(), 1u);
  EXPECT_EQ(character.weldGroups[0].count, kWeldGroupMembers);
  EXPECT_EQ(character.weldGroups[0].members[7].vertex, 7);
}

}  // namespace
}  // namespace tervalo
