/*
 * Tests SampleTrack for positions and rotations under the clamping rules of the viewer and of the
 * motion tool. A table of worked frames fixes the rules, and random tracks are then checked for
 * exact equality with a reference sampler. Rotation sampling may negate keys in the track it
 * reads, so the tests also follow the track's contents from one call to the next.
 */
#include "anim/track_sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "reference_playback.h"
#include "test_characters.h"

namespace tervalo {
namespace {

using testing::AxisAngle;
using testing::PositionKey;
using testing::RotationKey;

// Position x = 10 × the key's index, times as given.
std::vector<AnimKey> Positions(const std::vector<float>& times) {
  // The value tells which keys were used and how far between them: 25 can only be halfway from key
  // 2 to key 3.
  std::vector<AnimKey> track;
  for (std::size_t k = 0; k < times.size(); ++k) {
    track.push_back(PositionKey(times[k], 10.0f * static_cast<float>(k), 0, 0));
  }
  return track;
}

TEST(SampleTrack, ClampingRulesOfBothVariants) {
  const SampleVariant viewer = ViewerVariant();
  const SampleVariant tool = MotionToolVariant(4.0f, 96.0f);
  // x is the expected position. With times 0, 5, 5, 10 the keys hold 0, 10, 20, 30: frame 5 gives
  // 10, from the first of the equal keys, while 7.5 lies halfway from 20 to 30 and gives 25. For
  // the tool with times 0, 2, 8, frame 5 is 3 / 6 of the way from 10 to 20, so 15, but the start
  // frame 4 gives 10 unblended.
  struct Case {
    const char* what;
    std::vector<float> times;
    SampleVariant variant;
    float frame;
    float x;
  } cases[] = {
      {"viewer frame 0 takes the first key though it lies later", {5, 10}, viewer, 0.0f, 0.0f},
      {"viewer frame before the first key", {5, 10}, viewer, 2.0f, 0.0f},
      {"viewer at the last key", {0, 10}, viewer, 10.0f, 10.0f},
      {"viewer past the last key", {0, 10}, viewer, 25.0f, 10.0f},
      {"viewer between keys", {0, 10}, viewer, 2.5f, 2.5f},
      {"viewer on a duplicate time: the first of them", {0, 5, 5, 10}, viewer, 5.0f, 10.0f},
      {"viewer just after a duplicate: from the last of them", {0, 5, 5, 10}, viewer, 7.5f, 25.0f},
      {"tool start frame: key at or before 4, no blend", {0, 2, 8}, tool, 4.0f, 10.0f},
      {"tool start frame before every key", {6, 8}, tool, 4.0f, 0.0f},
      {"tool between keys", {0, 2, 8}, tool, 5.0f, 15.0f},
      {"tool at the end frame: key at or before 96", {0, 90, 100}, tool, 96.0f, 10.0f},
      {"tool beyond the end frame holds that key", {0, 90, 100}, tool, 99.0f, 10.0f},
      {"tool before the key at or before end: blends", {0, 90, 100}, tool, 45.0f, 5.0f},
      {"viewer frame 0 before negative times", {-4, 0, 10}, viewer, 0.0f, 0.0f},
      {"tool frame 0 is no special case", {-4, 0, 10}, tool, 0.0f, 10.0f},
      {"tool below the first key", {3, 10}, MotionToolVariant(5, 96), 1.0f, 0.0f},
  };
  for (Case& c : cases) {
    const std::vector<AnimKey> track = Positions(c.times);
    // No case expects -1, so an output that was never written shows up.
    Vector3 out{-1, -1, -1};
    ASSERT_TRUE(SampleTrack(out, track, c.frame, c.variant)) << c.what;
    EXPECT_FLOAT_EQ(out.x, c.x) << c.what;
    // The worked number allows a few units of rounding, but the reference has to match exactly.
    EXPECT_EQ(out, reference::SamplePosition(track, c.frame, c.variant)) << c.what;
  }
}

TEST(SampleTrack, EmptyTrackLeavesTheOutputAlone) {
  // The false result and the untouched output belong together: a caller can load a default first
  // and keep it when a track has no keys.
  Vector3 p{1, 2, 3};
  EXPECT_FALSE(SampleTrack(p, std::span<const AnimKey>{}, 3.0f, ViewerVariant()));
  EXPECT_EQ(p, Vector3(1, 2, 3));
  Quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
  // Rotations take a span of mutable keys, unlike positions, because sampling may negate a key.
  EXPECT_FALSE(SampleTrack(q, std::span<AnimKey>{}, 3.0f, ViewerVariant()));
  EXPECT_EQ(q, (Quaternion{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST(SampleTrack, RotationHalfwayIsTheSlerpAndFlipsTheLaterKeyInPlace) {
  const Vector3 z{0, 0, 1};
  const Quaternion a = AxisAngle(z, 0.0f);
  // 340 degrees: the same rotation as -20 degrees, stored in the far hemisphere.
  const Quaternion far = AxisAngle(z, 340.0f * 3.14159265f / 180.0f);
  // The stored w of the later key is cos 170°, about -0.98, so its dot product with the first key
  // is negative. Negating all four components keeps the rotation and makes the blend take the
  // short way, from 0 to -20 degrees, which is -10 at the middle.
  std::vector<AnimKey> track{RotationKey(0, a), RotationKey(10, far)};
  Quaternion out;
  ASSERT_TRUE(SampleTrack(out, track, 5.0f, ViewerVariant()));
  const Quaternion expected = AxisAngle(z, -10.0f * 3.14159265f / 180.0f);
  EXPECT_NEAR(out.w, expected.w, 1e-6f);
  EXPECT_NEAR(out.z, expected.z, 1e-6f);
  // Negation is exact in floating point, so this can be an exact comparison.
  EXPECT_EQ(track[1].rotation, (Quaternion{-far.w, -far.x, -far.y, -far.z}));
  // Sampling again from the flipped key gives the same rotation.
  Quaternion again;
  SampleTrack(again, track, 5.0f, ViewerVariant());
  EXPECT_EQ(again, out);
  // At and after the last key: that key as stored, no blend.
  SampleTrack(out, track, 10.0f, ViewerVariant());
  EXPECT_EQ(out, track[1].rotation);
  SampleTrack(out, track, 30.0f, ViewerVariant());
  EXPECT_EQ(out, track[1].rotation);
}

TEST(SampleTrack, MatchesTheScanOnRandomTracks) {
  testing::RandomCharacterBuilder random(5);
  for (int trial = 0; trial < 300; ++trial) {
    const int count = random.Int(1, 260);
    const float first = static_cast<float>(random.Int(0, 5));
    std::vector<AnimKey> positions = random.PositionTrack(count, first);
    std::vector<AnimKey> rotations = random.RotationTrack(count, first);
    // The reference gets its own copy, so each sampler makes its own flips and the two can be
    // compared.
    std::vector<AnimKey> rotationsByScan = rotations;
    const float last = positions.back().time;
    const float start = static_cast<float>(random.Int(0, 8));
    // The end frame is held at or above the start frame, since up to 8 is taken from the last
    // key's time and a short track could otherwise give a reversed range.
    const SampleVariant variants[] = {
        ViewerVariant(), MotionToolVariant(start, std::max(start, last - random.Int(0, 8)))};
    for (const SampleVariant& variant : variants) {
      for (int q = 0; q < 40; ++q) {
        // Frames run from -2 to 3 past the last key, beyond the track on both sides. A quarter is
        // added to some, and q = 0, 9, 18, 27 and 36 then land exactly on the start frame,
        // replacing whatever was chosen before.
        float frame = static_cast<float>(random.Int(-2, static_cast<int>(last) + 3));
        if (q % 4 == 0) frame += 0.25f;
        if (q % 9 == 0) frame = variant.startFrame;
        Vector3 p;
        SampleTrack(p, positions, frame, variant);
        ASSERT_EQ(p, reference::SamplePosition(positions, frame, variant)) << trial << " " << frame;
        Quaternion r;
        SampleTrack(r, rotations, frame, variant);
        ASSERT_EQ(r, reference::SampleRotation(rotationsByScan, frame, variant))
            << trial << " " << frame;
        // Checked after each query because flips persist: a key negated by one side only would
        // change the input of later queries.
        ASSERT_EQ(rotations, rotationsByScan) << "the same keys flipped in place";
      }
    }
  }
}

}  // namespace
}  // namespace tervalo
