#include "anim/motion_playback.h"

#include <gtest/gtest.h>

#include <vector>

#include "anim/character_pose.h"
#include "charfile/tool_character.h"
#include "support/manual_clock.h"
#include "test_characters.h"

namespace tervalo {
namespace {

using testing::AxisAngle;
using testing::PositionKey;
using testing::RotationKey;
using testing::RotationTranslation;

constexpr int kWalk = 0;  // frames 0-100 (plays 4-96), 30 ms
constexpr int kIdle = 1;  // frames 0-20 (plays 4-16), 100 ms
constexpr int kRun = 2;   // frames 0-50 (plays 4-46), 10 ms

void ExpectNear(const Matrix4& a, const Matrix4& b, float tolerance, const std::string& what) {
  for (int n = 0; n < 16; ++n) {
    EXPECT_NEAR(a.Data()[n], b.Data()[n], tolerance) << what << " element " << n;
  }
}

// Bone 0 ("Bip01") moves along x: x = frame in the walk, 1000 + frame in the run. Bone 1, its
// child, rotates only in the run. Two meshes share one bind position, each bound to one bone,
// so the weld group pulls them together.
class MotionClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    character.CreateObjects(4);
    const char* names[] = {"Bip01", "Bip01 Spine", "Body", "Head"};
    for (int i = 0; i < 4; ++i) {
      ToolObject& o = character.objects[i];
      o.id = i;
      CopyName(o.name, names[i]);
    }
    character.objects[1].parentId = 0;
    character.objects[1].bindWorld = RotationTranslation(AxisAngle({1, 0, 0}, 0.5f), 0, 3, 0);
    testing::DeriveBindMatrices(character.objects);
    for (int mesh = 2; mesh < 4; ++mesh) {
      MeshVertex v;
      v.position = {0, 4, 1};
      v.normal = {0, 0, 1};
      character.objects[mesh].vertices = {v};
      BoneWeight w;
      w.weight = 1.0f;
      w.bone = static_cast<std::uint16_t>(mesh - 2);
      character.objects[mesh].weights = {VertexWeights{{w}}};
    }
    character.BuildWeldGroups();

    ASSERT_TRUE(character.motionTable.AddMotion("walk.tae", 0, 100, 30));
    ASSERT_TRUE(character.motionTable.AddMotion("idle.tae", 0, 20, 100));
    ASSERT_TRUE(character.motionTable.AddMotion("run.tae", 0, 50, 10));
    ToolObject& hips = character.objects[0];
    // A key at each end frame: the motion-tool rules hold the key at or before it.
    hips.positionKeys[kWalk] = {PositionKey(0, 0, 0, 0), PositionKey(96, 96, 0, 0),
                                PositionKey(100, 100, 0, 0)};
    hips.rotationKeys[kWalk] = {RotationKey(0, walk0), RotationKey(30, walk30),
                                RotationKey(100, walk30)};
    hips.positionKeys[kRun] = {PositionKey(0, 1000, 0, 0), PositionKey(46, 1046, 0, 0),
                               PositionKey(50, 1050, 0, 0)};
    hips.rotationKeys[kRun] = {RotationKey(0, run0), RotationKey(50, run0)};
    hips.positionKeys[kIdle] = {PositionKey(0, 0, 0, 0), PositionKey(16, 16, 0, 0)};
    character.objects[1].rotationKeys[kRun] = {RotationKey(0, spineRun), RotationKey(50, spineRun)};
    character.playback.playing = 1;
  }

  const Matrix4& World(int i) const { return character.objects[i].currentWorld; }
  // Runs UpdateMotion after advancing the clock; true when it posed.
  bool UpdateAfter(std::uint32_t ms) {
    clock.Advance(ms);
    return UpdateMotion(character, clock);
  }

  const Quaternion walk0 = AxisAngle({0, 1, 0}, 0.1f);
  const Quaternion walk30 = AxisAngle({0, 1, 0}, 0.6f);
  const Quaternion run0 = AxisAngle({0, 0, 1}, 1.2f);
  const Quaternion spineRun = AxisAngle({0, 0, 1}, -0.8f);
  ToolCharacter character;
  ManualClock clock;
};

TEST_F(MotionClockTest, LoopsFromStartPlusOneToEndMinusOne) {
  character.playback.currentFrame = 4;
  character.playback.lastSampledFrame = 4;
  std::vector<float> frames;
  for (int i = 0; i < 95; ++i) {
    ASSERT_TRUE(UpdateAfter(30));
    frames.push_back(character.playback.currentFrame);
    if (frames.back() != 4.0f) {
      ASSERT_FLOAT_EQ(World(0).m41, frames.back());
    }
  }
  std::vector<float> expected;
  for (int f = 5; f <= 95; ++f) expected.push_back(static_cast<float>(f));
  for (int f = 4; f <= 7; ++f) expected.push_back(static_cast<float>(f));
  EXPECT_EQ(frames, expected);
  // Frame 4 came from the start rule: the key at or before 4 (frame 0's), not a blend.
  character.playback.currentFrame = 95;
  ASSERT_TRUE(UpdateAfter(30));
  EXPECT_EQ(character.playback.currentFrame, 4.0f);
  EXPECT_FLOAT_EQ(World(0).m41, 0.0f);
}

TEST_F(MotionClockTest, MotionSpeedGatesPlayAndTwentyMillisecondsGateBlends) {
  character.playback.currentMotion = kIdle;  // 100 ms per frame
  EXPECT_FALSE(UpdateAfter(99));
  EXPECT_TRUE(UpdateAfter(1));
  EXPECT_FALSE(UpdateAfter(99));
  EXPECT_TRUE(UpdateAfter(1));
  EXPECT_EQ(character.playback.currentFrame, 2.0f);

  ASSERT_TRUE(SelectMotion(character, kIdle));
  EXPECT_FALSE(UpdateAfter(19));
  EXPECT_TRUE(UpdateAfter(1));
  EXPECT_EQ(character.playback.transitionStep, 1.0f);
  EXPECT_TRUE(UpdateAfter(20));
  EXPECT_EQ(character.playback.transitionStep, 2.0f);
}

TEST_F(MotionClockTest, TenBlendStepsFromThePreviousPoseToTheNewStart) {
  character.playback.currentFrame = 37;
  ASSERT_TRUE(SelectMotion(character, kRun));
  EXPECT_EQ(character.playback.previousMotion, kWalk);
  EXPECT_EQ(character.playback.previousFrame, 37.0f);
  EXPECT_EQ(character.playback.currentFrame, 4.0f);
  for (int step = 1; step <= 10; ++step) {
    ASSERT_TRUE(UpdateAfter(20)) << step;
    const float t = static_cast<float>(step) / 10.0f;
    // Walk's keys at or before 37 (rotation key at 30, position key at 0) toward run's at or
    // before 4 (its first keys).
    Quaternion a = walk30, b = run0, q;
    QuaternionSlerp(q, a, b, t);
    const Matrix4 expected =
        RotationTranslation(step == 10 ? run0 : q, step == 10 ? 1000.0f : 1000.0f * t, 0, 0);
    ExpectNear(World(0), expected, 1e-4f, "step " + std::to_string(step));
    // The spine turns only in the run: it keeps bindLocal's rotation through the blend.
    Matrix4 spine;
    MatrixMultiply(spine, RotationTranslation(AxisAngle({1, 0, 0}, 0.5f), 0, 3, 0), World(0));
    ExpectNear(World(1), spine, 1e-5f, "spine at step " + std::to_string(step));
    EXPECT_EQ(character.playback.transitioning, step < 10 ? 1 : 0);
  }
  EXPECT_EQ(character.playback.currentFrame, 4.0f);
  EXPECT_EQ(character.playback.lastSampledFrame, 0.0f) << "blends do not sample";
  // The first play tick after the blend: run frame 5, the spine in the run's pose.
  EXPECT_FALSE(UpdateAfter(9));
  ASSERT_TRUE(UpdateAfter(1));
  EXPECT_EQ(character.playback.currentFrame, 5.0f);
  EXPECT_FLOAT_EQ(World(0).m41, 1005.0f);
  Matrix4 spine;
  MatrixMultiply(spine, RotationTranslation(spineRun, 0, 3, 0), World(0));
  ExpectNear(World(1), spine, 1e-5f, "spine in the run");
}

TEST_F(MotionClockTest, SelectingTheShownMotionBlendsToItsStart) {
  character.playback.currentFrame = 50;
  ASSERT_TRUE(SelectMotion(character, kWalk));
  EXPECT_EQ(character.playback.previousMotion, kWalk);
  EXPECT_EQ(character.playback.previousFrame, 50.0f);
  ASSERT_TRUE(UpdateAfter(20));
  // Position keys at or before 50 and 4 are both frame 0's: x stays 0 through the blend.
  EXPECT_FLOAT_EQ(World(0).m41, 0.0f);
  Quaternion a = walk30, b = walk0, q;
  QuaternionSlerp(q, a, b, 0.1f);
  ExpectNear(World(0), RotationTranslation(q, 0, 0, 0), 1e-5f, "step 1");
}

TEST_F(MotionClockTest, SelectIgnoresIndicesOfMotionsNotLoaded) {
  for (std::int32_t index : {-1, 3, 24}) {
    EXPECT_FALSE(SelectMotion(character, index));
    EXPECT_EQ(character.playback.transitioning, 0);
    EXPECT_EQ(character.playback.currentMotion, kWalk);
  }
}

TEST_F(MotionClockTest, StepFrameCancelsABlendThenStepsAndClamps) {
  character.playback.playing = 0;
  character.playback.currentFrame = 37;
  SelectMotion(character, kWalk);
  EXPECT_FALSE(StepFrame(character, true));
  EXPECT_EQ(character.playback.transitioning, 0);
  EXPECT_EQ(character.playback.currentFrame, 4.0f);
  EXPECT_TRUE(StepFrame(character, true));
  EXPECT_EQ(character.playback.currentFrame, 5.0f);
  EXPECT_FLOAT_EQ(World(0).m41, 5.0f);

  struct Case {
    float from;
    float lastSampled;
    bool forward;
    float to;
    bool posed;
  } cases[] = {
      {0, 0, false, 0, false},  // stays at 0, already sampled there
      {0, 7, false, 0, true},   // clamped to 0, poses
      {1, 7, false, 0, true},
      {99, 7, true, 100, true},      // up to the file's last frame, beyond the end frame
      {100, 100, true, 100, false},  // held there
      {150, 7, false, 100, true},    // already past it: clamped on the way back
  };
  for (const Case& c : cases) {
    character.playback.currentFrame = c.from;
    character.playback.lastSampledFrame = c.lastSampled;
    EXPECT_EQ(StepFrame(character, c.forward), c.posed) << c.from;
    EXPECT_EQ(character.playback.currentFrame, c.to) << c.from;
    EXPECT_EQ(character.playback.lastSampledFrame, c.posed ? c.to : c.lastSampled) << c.from;
  }
  // At 100, past the end frame 96, the walk holds its key at 96, not the one at 100.
  EXPECT_FLOAT_EQ(World(0).m41, 96.0f);
}

TEST_F(MotionClockTest, NothingRunsWithoutPlayOrMotions) {
  character.playback.playing = 0;
  SelectMotion(character, kRun);
  EXPECT_FALSE(UpdateAfter(1000));
  EXPECT_EQ(character.playback.transitionStep, 0.0f) << "a pending blend waits";

  character.motionTable.ClearMotions();
  character.playback.playing = 1;
  character.playback.transitioning = 0;
  EXPECT_FALSE(UpdateAfter(1000));
  EXPECT_FALSE(StepFrame(character, true));
  EXPECT_EQ(character.playback.currentFrame, 4.0f);

  // Clearing keeps the playback state: a current motion beyond the table is never read.
  character.motionTable.AddMotion("walk.tae", 0, 100, 30);
  character.playback.currentMotion = kRun;
  EXPECT_FALSE(UpdateAfter(1000));
  EXPECT_FALSE(StepFrame(character, true));
  character.playback.transitioning = 1;
  EXPECT_FALSE(UpdateAfter(1000));
}

TEST_F(MotionClockTest, WeldedVerticesMeetAfterEveryPass) {
  ASSERT_EQ(character.weldGroups.size(), 1u);
  const auto welded = [&] {
    return character.objects[2].deformedVertices[0].position ==
           character.objects[3].deformedVertices[0].position;
  };
  character.playback.currentFrame = 20;
  ASSERT_TRUE(UpdateAfter(30));
  EXPECT_TRUE(welded());
  SelectMotion(character, kRun);
  ASSERT_TRUE(UpdateAfter(20));
  EXPECT_TRUE(welded());
  EXPECT_FALSE(StepFrame(character, true));  // cancels the blend
  EXPECT_TRUE(StepFrame(character, true));
  EXPECT_TRUE(welded());
  // Without the seams the two vertices part: they follow different bones.
  PoseCharacter(character.objects, kRun, 9.0f, MotionToolVariant(4, 46));
  EXPECT_FALSE(welded());
}

TEST_F(MotionClockTest, PoseMotionFrameIsAPlayTickWithoutTheClock) {
  ASSERT_TRUE(PoseMotionFrame(character, kRun, 9.0f));
  EXPECT_EQ(character.playback.currentMotion, kRun);
  EXPECT_EQ(character.playback.currentFrame, 9.0f);
  EXPECT_EQ(character.playback.lastSampledFrame, 9.0f);
  EXPECT_FLOAT_EQ(World(0).m41, 1009.0f);
  EXPECT_FALSE(PoseMotionFrame(character, 3, 9.0f));
  character.motionTable.ClearMotions();
  EXPECT_TRUE(PoseMotionFrame(character, 0, 9.0f)) << "no motions: the bind pose";
  ExpectNear(World(1), character.objects[1].bindWorld, 1e-5f, "bind pose");
}

}  // namespace
}  // namespace tervalo
