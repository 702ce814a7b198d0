#include "anim/key_search.h"

namespace tervalo {
namespace {

// Below this length a scan is as fast as the search and needs no ordering at all.
constexpr std::size_t kScanLength = 8;

std::int32_t ScanAtOrBefore(std::span<const AnimKey> track, float time) {
  const std::size_t n = track.size();
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (track[k].time == time) return static_cast<std::int32_t>(k);
    if (track[k].time < time && track[k + 1].time > time) return static_cast<std::int32_t>(k);
  }
  return 0;
}

}  // namespace

std::int32_t FindKeyAtOrBefore(std::span<const AnimKey> track, float time) {
  const std::size_t n = track.size();
  if (n == 0) return -1;
  // "Not greater than", so a NaN time takes the last key as the scan does.
  if (!(track[n - 1].time > time)) return static_cast<std::int32_t>(n - 1);
  if (n <= kScanLength) return ScanAtOrBefore(track, time);
  // first = the first key not below time. In an ordered track the scan stops there when the
  // times are equal (the first of a run of duplicates), else one key earlier, where the bracket
  // opens; before the first key first is 0, and so is the scan's fallback.
  std::size_t first = 0;
  std::size_t count = n;
  while (count > 0) {
    const std::size_t half = count / 2;
    if (track[first + half].time < time) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (first == 0 || track[first].time == time) return static_cast<std::int32_t>(first);
  return static_cast<std::int32_t>(first - 1);
}

}  // namespace tervalo
