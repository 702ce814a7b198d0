#include "anim/key_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "reference_playback.h"
#include "test_characters.h"

namespace tervalo {
namespace {

using testing::PositionKey;

std::vector<AnimKey> TrackAt(std::initializer_list<float> times) {
  std::vector<AnimKey> track;
  for (float t : times) track.push_back(PositionKey(t, 0, 0, 0));
  return track;
}

std::vector<AnimKey> TrackOf(const std::vector<float>& times) {
  std::vector<AnimKey> track;
  for (float t : times) track.push_back(PositionKey(t, 0, 0, 0));
  return track;
}

TEST(FindKeyAtOrBefore, PicksTheKeyTheScanStopsAt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Long tracks take the binary search, short ones the scan: both appear in every group.
  const std::vector<float> longTimes{0, 2, 2, 2, 5, 7, 7, 9, 12, 15, 15};
  struct Case {
    std::vector<AnimKey> track;
    float time;
    std::int32_t key;
  } cases[] = {
      {TrackAt({}), 3.0f, -1},
      {TrackAt({4}), 1.0f, 0},
      {TrackAt({4}), 9.0f, 0},
      {TrackAt({0, 10}), 5.0f, 0},
      {TrackAt({0, 10}), 10.0f, 1},  // the last key when it is not above the time
      {TrackAt({0, 10}), 50.0f, 1},
      {TrackAt({5, 10}), 2.0f, 0},        // before the first key: the first key
      {TrackAt({0, 5, 5, 10}), 5.0f, 1},  // first of equal times
      {TrackAt({0, 5, 5, 10}), 7.0f, 2},  // the bracket opens at the last equal key
      {TrackAt({0, 10, 10}), 10.0f, 2},   // the last-key rule beats the first equal key
      {TrackAt({0, 10}), nan, 1},         // NaN is not below the last key
      {TrackAt({0, 10}), -0.0f, 0},
      {TrackOf(longTimes), 2.0f, 1},
      {TrackOf(longTimes), 3.0f, 3},
      {TrackOf(longTimes), 7.0f, 5},
      {TrackOf(longTimes), 8.5f, 6},
      {TrackOf(longTimes), 15.0f, 10},
      {TrackOf(longTimes), -1.0f, 0},
      {TrackOf(longTimes), 0.0f, 0},
      {TrackOf(longTimes), 14.9f, 8},
      {TrackOf(longTimes), nan, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindKeyAtOrBefore(c.track, c.time), c.key)
        << "keys " << c.track.size() << " time " << c.time;
    EXPECT_EQ(reference::FindKeyByScan(c.track, c.time), c.key)
        << "keys " << c.track.size() << " time " << c.time;
  }
}

TEST(FindKeyAtOrBefore, MatchesTheLinearScanOnRandomOrderedTracks) {
  testing::RandomCharacterBuilder random(11);
  for (int trial = 0; trial < 400; ++trial) {
    const int count = random.Int(1, 300);
    const std::vector<AnimKey> track =
        random.PositionTrack(count, static_cast<float>(random.Int(0, 4)));
    const float last = track.back().time;
    for (int q = 0; q < 50; ++q) {
      // Key times themselves, the points between them and times outside the range.
      float time = random.Uniform(-3.0f, last + 3.0f);
      if (q % 3 == 0) time = track[random.Int(0, count - 1)].time;
      if (q % 3 == 1) time = std::floor(time) + 0.5f;
      ASSERT_EQ(FindKeyAtOrBefore(track, time), reference::FindKeyByScan(track, time))
          << "trial " << trial << " time " << time;
    }
  }
}

}  // namespace
}  // namespace tervalo
