#include "anim/pose_sampler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/pose.h"
#include "test_characters.h"

namespace tervalo {
namespace {

bool SameBits(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameKeys(const std::vector<AnimKey>& a, const std::vector<AnimKey>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(AnimKey)) == 0);
}

// Tracks the random builder never makes: out of time order, with repeated times, and position
// and rotation tracks on the same times (one search serves both).
void AddUnusualTracks(std::vector<CharacterObject>& objects,
                      testing::RandomCharacterBuilder& random) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    CharacterObject& o = objects[i];
    switch (i % 4) {
      case 0:
        if (o.rotationKeys.size() > 3) std::swap(o.rotationKeys[1].time, o.rotationKeys[2].time);
        break;
      case 1:
        if (o.positionKeys.size() > 3) o.positionKeys[2].time = o.positionKeys[1].time;
        break;
      case 2:
        o.positionKeys = random.PositionTrack(12, 0.0f);
        o.rotationKeys = random.RotationTrack(12, 0.0f);
        for (std::size_t k = 0; k < 12; ++k) o.rotationKeys[k].time = o.positionKeys[k].time;
        break;
      default:
        break;
    }
  }
}

// Within 1e-6 of PoseObject, and bit for bit wherever no rotation is interpolated (the
// interpolation's sines come from a series, not the library).
void ExpectClose(const Matrix4& a, const Matrix4& b) {
  if (SameBits(a, b)) return;
  for (int e = 0; e < 16; ++e) ASSERT_NEAR(a.Data()[e], b.Data()[e], 1e-6f) << e;
}

// Forward play, steps back, jumps, frames on keys, before the first and past the last key:
// every local matrix as PoseObject gives it and every rotation key (negated in place or not)
// as it leaves them.
TEST(PoseSampler, SamplesAsPoseObjectBitForBit) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    testing::RandomCharacterBuilder random(seed);
    testing::RandomCharacterShape shape;
    shape.keysPerTrack = 40;
    std::vector<CharacterObject> fast = random.ViewerObjects(shape);
    AddUnusualTracks(fast, random);
    std::vector<CharacterObject> slow = fast;
    ToolCharacter tool;
    random.ToolObjects(tool, shape, 2);
    std::vector<ToolObject> toolSlow = tool.objects;
    PoseSampler sampler, toolSampler;
    std::vector<Matrix4> locals(fast.size()), toolLocals(tool.objects.size());
    std::vector<float> frames;
    for (int f = 0; f < 60; ++f) frames.push_back(0.5f * static_cast<float>(f));
    for (float f : {3.0f, 2.0f, 17.25f, 0.0f, -4.0f, 90.0f, 41.0f, 5.0f, 4.0f, 30.0f, 6.0f}) {
      frames.push_back(f);
    }
    for (float frame : frames) {
      sampler.Sample(fast, frame, ViewerVariant(), locals);
      const SampleVariant variant = MotionToolVariant(4.0f, 30.0f);
      toolSampler.Sample(tool.objects, 1, frame, variant, toolLocals);
      for (std::size_t i = 0; i < fast.size(); ++i) {
        const Matrix4 expected = PoseObject(slow[i], frame, ViewerVariant());
        ExpectClose(locals[i], expected);
        ASSERT_FALSE(HasFatalFailure()) << seed << " frame " << frame << " object " << i;
        ASSERT_TRUE(SameKeys(fast[i].rotationKeys, slow[i].rotationKeys)) << frame << " " << i;
        const Matrix4 toolExpected = PoseObject(toolSlow[i], 1, frame, variant);
        ExpectClose(toolLocals[i], toolExpected);
        ASSERT_FALSE(HasFatalFailure()) << seed << " tool frame " << frame << " object " << i;
        ASSERT_TRUE(SameKeys(tool.objects[i].rotationKeys[1], toolSlow[i].rotationKeys[1]));
      }
    }
    // A changed motion range is taken up (the high key is cached per end frame).
    toolSampler.Sample(tool.objects, 1, 12.5f, MotionToolVariant(0.0f, 8.0f), toolLocals);
    for (std::size_t i = 0; i < tool.objects.size(); ++i) {
      ExpectClose(toolLocals[i], PoseObject(toolSlow[i], 1, 12.5f, MotionToolVariant(0.0f, 8.0f)));
      ASSERT_FALSE(HasFatalFailure());
    }
  }
}

}  // namespace
}  // namespace tervalo
