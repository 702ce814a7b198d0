#include "anim/track_sampling.h"

#include "anim/key_search.h"

namespace tervalo {
namespace {

// Which keys give the value at a frame: key alone, or key and key + 1 blended by t.
struct KeyChoice {
  std::int32_t key = 0;
  bool blend = false;
  float t = 0.0f;
};

KeyChoice ChooseKeys(std::span<const AnimKey> track, float frame, const SampleVariant& variant) {
  const std::int32_t n = static_cast<std::int32_t>(track.size());
  std::int32_t high = n - 1;
  if (variant.rules == SampleRules::kViewer) {
    if (frame == 0.0f) return {0};
  } else {
    if (frame == variant.startFrame) return {FindKeyAtOrBefore(track, variant.startFrame)};
    high = FindKeyAtOrBefore(track, variant.endFrame);
  }
  if (!(track[high].time > frame)) return {high};
  // The scan from key 0 stops at the first key equal to frame or opening a bracket around it;
  // FindKeyAtOrBefore lands on that same key.
  const std::int32_t k = FindKeyAtOrBefore(track, frame);
  const float time = track[k].time;
  if (time == frame) return {k};
  if (time < frame && k + 1 < n && track[k + 1].time > frame) {
    return {k, true, (frame - time) / (track[k + 1].time - time)};
  }
  return {0};
}

}  // namespace

bool SampleTrack(Vector3& out, std::span<const AnimKey> track, float frame,
                 const SampleVariant& variant) {
  if (track.empty()) return false;
  const KeyChoice c = ChooseKeys(track, frame, variant);
  const Vector3& a = track[c.key].position;
  if (!c.blend) {
    out = a;
    return true;
  }
  const Vector3& b = track[c.key + 1].position;
  out = {a.x + (b.x - a.x) * c.t, a.y + (b.y - a.y) * c.t, a.z + (b.z - a.z) * c.t};
  return true;
}

bool SampleTrack(Quaternion& out, std::span<AnimKey> track, float frame,
                 const SampleVariant& variant) {
  if (track.empty()) return false;
  const KeyChoice c = ChooseKeys(track, frame, variant);
  if (!c.blend) {
    out = track[c.key].rotation;
    return true;
  }
  QuaternionSlerp(out, track[c.key].rotation, track[c.key + 1].rotation, c.t);
  return true;
}

}  // namespace tervalo
