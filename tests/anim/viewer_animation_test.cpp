/*
 * Drives AnimateTick with a hand-set clock and checks when a tick advances the frame, how the
 * frame wraps at the end of the range, and when the character is posed again. The bone's x
 * position equals the frame number, so a single matrix element shows which frame was really
 * sampled. The state object carries the current frame, the last sampled frame and the time of the
 * last advance between ticks.
 */
#include "anim/viewer_animation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/manual_clock.h"
#include "test_characters.h"

namespace tervalo {
namespace {

using testing::PositionKey;

// One bone whose x position is the frame number (keys at 0 and 100), and one mesh vertex
// bound rigidly to it.
class ViewerClockTest : public ::testing::Test {
 protected:
  // Sets a range of 0 to 100 with 30 ms per frame. Playing has to be turned on here, as a stopped
  // state never advances.
  void SetUp() override {
    scene.header = std::make_unique<SceneHeader>();
    scene.header->firstFrame = 0;
    scene.header->lastFrame = 100;
    scene.header->frameSpeed = 30;
    scene.header->objects.resize(2);
    CharacterObject& bone = scene.header->objects[0];
    CopyName(bone.name, "Bip01");
    bone.positionKeys = {PositionKey(0, 0, 0, 0), PositionKey(100, 100, 0, 0)};
    CharacterObject& mesh = scene.header->objects[1];
    CopyName(mesh.name, "Body");
    mesh.vertices.resize(1);
    mesh.weights = {VertexWeights{{BoneWeight{1.0f, 0, 0}}}};
    state.playing = true;
  }

  float BoneX() const { return scene.header->objects[0].currentWorld.m41; }

  Scene scene;
  ViewerAnimationState state;
  ManualClock clock;
};

TEST_F(ViewerClockTest, AdvancesAtMostOneFramePerFrameSpeed) {
  // At 59 only 29 ms have passed since the advance at 30. At 5000 a gap of 4940 ms still moves one
  // frame, and at 5001 nothing moves, so the advance is counted from the current time and no
  // backlog is kept.
  struct Step {
    std::uint32_t now;
    bool posed;
    float frame;
  } steps[] = {{0, false, 0},  {29, false, 0}, {30, true, 1},   {31, false, 1},
               {59, false, 1}, {60, true, 2},  {5000, true, 3}, {5001, false, 3}};
  for (const Step& s : steps) {
    clock.Set(s.now);
    EXPECT_EQ(AnimateTick(scene, state, clock), s.posed) << s.now;
    EXPECT_EQ(state.currentFrame, s.frame) << s.now;
  }
  EXPECT_FLOAT_EQ(BoneX(), 3.0f);
  EXPECT_FLOAT_EQ(scene.header->objects[1].deformedVertices[0].position.x, 3.0f);
}

// 99 + 1 reaches lastFrame, which wraps to firstFrame, so frame 100 itself is never shown.
TEST_F(ViewerClockTest, RunsOneToNinetyNineThenWrapsToTheFirstKey) {
  for (int expected = 1; expected <= 99; ++expected) {
    clock.Advance(30);
    ASSERT_TRUE(AnimateTick(scene, state, clock));
    ASSERT_EQ(state.currentFrame, static_cast<float>(expected));
    ASSERT_FLOAT_EQ(BoneX(), static_cast<float>(expected));
  }
  scene.header->objects[0].positionKeys[0].position.x = -7;  // frame 0 shows the first key
  clock.Advance(30);
  ASSERT_TRUE(AnimateTick(scene, state, clock));
  EXPECT_EQ(state.currentFrame, 0.0f);
  EXPECT_EQ(state.lastSampledFrame, 0.0f);
  EXPECT_FLOAT_EQ(BoneX(), -7.0f);
}

// The count starts at 0, below the range, and climbs through it without jumping to 10. Only 12 + 1
// = 13 meets lastFrame, and the wrap then goes to firstFrame, giving 10, 11, 12 from there on.
TEST_F(ViewerClockTest, CountsUpToARangeThatStartsLater) {
  scene.header->firstFrame = 10;
  scene.header->lastFrame = 13;
  std::vector<float> frames;
  for (int i = 0; i < 16; ++i) {
    clock.Advance(30);
    AnimateTick(scene, state, clock);
    frames.push_back(state.currentFrame);
  }
  EXPECT_EQ(frames, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 10, 11, 12, 10}));
}

TEST_F(ViewerClockTest, NothingMovesWhenStoppedEmptyOrOnTheSameFrame) {
  // 1000 ms is well past one frame, so elapsed time is not what holds the ticks back.
  clock.Set(1000);
  state.playing = false;
  EXPECT_FALSE(AnimateTick(scene, state, clock));
  EXPECT_EQ(state.lastAdvanceTime, 0u);

  Scene empty;
  state.playing = true;
  EXPECT_FALSE(AnimateTick(empty, state, clock));
  EXPECT_EQ(state.currentFrame, 0.0f);

  // A one-frame range wraps 0 + 1 back to 0, the frame last sampled: the clock moves, no pose.
  scene.header->lastFrame = 1;
  // A marker that posing would overwrite with the key's value, so finding 55 afterwards proves
  // that no pose took place.
  scene.header->objects[0].currentWorld.m41 = 55;
  EXPECT_FALSE(AnimateTick(scene, state, clock));
  EXPECT_EQ(state.lastAdvanceTime, 1000u);
  EXPECT_EQ(state.currentFrame, 0.0f);
  EXPECT_FLOAT_EQ(BoneX(), 55.0f);
}

TEST_F(ViewerClockTest, ElapsedTimeSurvivesTheClockWrap) {
  // Unsigned subtraction works modulo 2^32: 0x0D - 0xFFFFFFF0 is 29, one short of a frame, and
  // 0x0E gives 30.
  state.lastAdvanceTime = 0xFFFFFFF0u;
  clock.Set(0x0000000Du);  // 29 ms later across the wrap
  EXPECT_FALSE(AnimateTick(scene, state, clock));
  clock.Set(0x0000000Eu);
  EXPECT_TRUE(AnimateTick(scene, state, clock));
}

}  // namespace
}  // namespace tervalo
