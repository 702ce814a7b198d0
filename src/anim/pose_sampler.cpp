#include "anim/pose_sampler.h"

#include <cmath>
#include <cstring>

#include "anim/key_search.h"

namespace tervalo {
namespace {

// Farther than this from the cursor, a binary search is cheaper than walking.
constexpr std::uint32_t kWalk = 8;

struct Choice {
  std::int32_t key = 0;
  bool blend = false;
  float t = 0.0f;
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool Ordered(std::span<const AnimKey> track) {
  for (std::size_t k = 1; k < track.size(); ++k) {
    if (!(track[k - 1].time <= track[k].time)) return false;
  }
  return true;
}

// The first key whose time is not below frame, from the cursor: forward play moves it by a key
// or none. Only for ordered tracks.
std::uint32_t LowerBound(PoseSampler::Track& track, float frame) {
  const AnimKey* keys = track.keys;
  const std::uint32_t n = track.count;
  std::uint32_t lo = 0, hi = n;
  std::uint32_t c = track.lower < n ? track.lower : n;
  if (c > 0 && !(keys[c - 1].time < frame)) {
    hi = c - 1;  // the frame went back: the answer lies at or below c - 1
  } else {
    std::uint32_t steps = 0;
    while (c < n && keys[c].time < frame && steps < kWalk) {
      ++c;
      ++steps;
    }
    if (c == n || !(keys[c].time < frame)) {
      track.lower = c;
      return c;
    }
    lo = c;
  }
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (keys[mid].time < frame) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  track.lower = lo;
  return lo;
}

// The key choice of SampleTrack (track_sampling.cpp) for a non-empty track, its searches made
// through the cursor and the cached high key.
Choice Choose(PoseSampler::Track& track, float frame, const SampleVariant& variant) {
  std::span<const AnimKey> keys(track.keys, track.count);
  const std::int32_t n = static_cast<std::int32_t>(track.count);
  std::int32_t high = n - 1;
  if (variant.rules == SampleRules::kViewer) {
    if (frame == 0.0f) return {0};
  } else {
    if (frame == variant.startFrame) return {FindKeyAtOrBefore(keys, variant.startFrame)};
    if (track.high < 0 || !SameBits(track.endFrame, variant.endFrame)) {
      track.high = FindKeyAtOrBefore(keys, variant.endFrame);
      track.endFrame = variant.endFrame;
    }
    high = track.high;
  }
  if (!(keys[high].time > frame)) return {high};
  std::int32_t k;
  if (track.ordered) {
    // keys[n - 1] > frame here, so the search's answer is the lower bound, or one key before
    // it when that key's time is above frame.
    const std::uint32_t first = LowerBound(track, frame);
    k = static_cast<std::int32_t>(first == 0 || keys[first].time == frame ? first : first - 1);
  } else {
    k = FindKeyAtOrBefore(keys, frame);
  }
  const float time = keys[k].time;
  if (time == frame) return {k};
  if (time < frame && k + 1 < n && keys[k + 1].time > frame) {
    return {k, true, (frame - time) / (keys[k + 1].time - time)};
  }
  return {0};
}

Vector3 PositionAt(const PoseSampler::Track& track, const Choice& c) {
  const Vector3& a = track.keys[c.key].position;
  if (!c.blend) return a;
  const Vector3& b = track.keys[c.key + 1].position;
  return {a.x + (b.x - a.x) * c.t, a.y + (b.y - a.y) * c.t, a.z + (b.z - a.z) * c.t};
}

// QuaternionSlerp with the pair's angle and sine looked up: the same operations on the same
// values, so the same bits, and the later key negated in place as it does.
Quaternion RotationAt(AnimKey* keys, const PoseSampler::Entry& entry, const Choice& c) {
  const Quaternion& a = keys[c.key].rotation;
  if (!c.blend) return a;
  Quaternion& b = keys[c.key + 1].rotation;
  const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (d < 0.0f) {
    b.w = -b.w;
    b.x = -b.x;
    b.y = -b.y;
    b.z = -b.z;
  }
  const float t = c.t;
  float k0 = 1.0f - t;
  float k1 = t;
  const float theta = entry.theta[static_cast<std::size_t>(c.key)];
  if (theta >= 0.0f) {
    const float sinTheta = entry.sinTheta[static_cast<std::size_t>(c.key)];
    k0 = std::sin(theta * (1.0f - t)) / sinTheta;
    k1 = std::sin(theta * t) / sinTheta;
  }
  return {k0 * a.w + k1 * b.w, k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z};
}

PoseSampler::Track TrackOf(std::span<const AnimKey> keys) {
  PoseSampler::Track track;
  track.keys = keys.data();
  track.count = static_cast<std::uint32_t>(keys.size());
  track.ordered = Ordered(keys);
  return track;
}

struct ViewerTracks {
  std::span<const AnimKey> Positions(const CharacterObject& o) const { return o.positionKeys; }
  std::span<const AnimKey> Rotations(const CharacterObject& o) const { return o.rotationKeys; }
  AnimKey* MutableRotations(CharacterObject& o) const { return o.rotationKeys.data(); }
};

struct ToolTracks {
  std::int32_t motion;
  bool Valid() const { return motion >= 0 && motion < kMotionCapacity; }
  std::span<const AnimKey> Positions(const ToolObject& o) const {
    if (!Valid()) return {};
    return o.positionKeys[static_cast<std::size_t>(motion)];
  }
  std::span<const AnimKey> Rotations(const ToolObject& o) const {
    if (!Valid()) return {};
    return o.rotationKeys[static_cast<std::size_t>(motion)];
  }
  AnimKey* MutableRotations(ToolObject& o) const {
    return o.rotationKeys[static_cast<std::size_t>(motion)].data();
  }
};

}  // namespace

template <class Object, class Tracks>
void PoseSampler::BuildOf(std::span<const Object> objects, const Tracks& tracks) {
  entries_.assign(objects.size(), Entry{});
  for (std::size_t i = 0; i < objects.size(); ++i) {
    Entry& e = entries_[i];
    const std::span<const AnimKey> positions = tracks.Positions(objects[i]);
    const std::span<const AnimKey> rotations = tracks.Rotations(objects[i]);
    e.position = TrackOf(positions);
    e.rotation = TrackOf(rotations);
    e.sharedTimes = e.position.ordered && e.rotation.ordered &&
                    positions.size() == rotations.size() && !positions.empty();
    for (std::size_t k = 0; e.sharedTimes && k < positions.size(); ++k) {
      e.sharedTimes = SameBits(positions[k].time, rotations[k].time);
    }
    if (rotations.size() < 2) continue;
    e.theta.resize(rotations.size() - 1);
    e.sinTheta.resize(rotations.size() - 1);
    for (std::size_t k = 0; k + 1 < rotations.size(); ++k) {
      const Quaternion& a = rotations[k].rotation;
      const Quaternion& b = rotations[k + 1].rotation;
      float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
      if (d < 0.0f) d = -d;
      // As QuaternionSlerp decides: a pair whose dot is NaN or near 1 blends linearly.
      if (1.0f - d > 0.001f) {
        e.theta[k] = std::acos(d);
        e.sinTheta[k] = std::sin(e.theta[k]);
      } else {
        e.theta[k] = -1.0f;
        e.sinTheta[k] = 0.0f;
      }
    }
  }
}

template <class Object, class Tracks>
bool PoseSampler::FitsOf(std::span<const Object> objects, const Tracks& tracks) const {
  if (objects.size() != entries_.size()) return false;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Entry& e = entries_[i];
    const std::span<const AnimKey> positions = tracks.Positions(objects[i]);
    const std::span<const AnimKey> rotations = tracks.Rotations(objects[i]);
    if (e.position.keys != positions.data() || e.position.count != positions.size() ||
        e.rotation.keys != rotations.data() || e.rotation.count != rotations.size()) {
      return false;
    }
  }
  return true;
}

template <class Object, class Tracks>
void PoseSampler::SampleOf(std::span<Object> objects, const Tracks& tracks, float frame,
                           const SampleVariant& variant, std::span<Matrix4> locals) {
  if (!FitsOf(std::span<const Object>(objects.data(), objects.size()), tracks)) {
    BuildOf(std::span<const Object>(objects.data(), objects.size()), tracks);
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    Entry& e = entries_[i];
    const Matrix4& bindLocal = objects[i].bindLocal;
    Matrix4& m = locals[i];
    m = bindLocal;
    const bool hasPosition = e.position.count > 0;
    const bool hasRotation = e.rotation.count > 0;
    if (hasPosition || hasRotation) {
      Choice rotationChoice, positionChoice;
      if (hasRotation) rotationChoice = Choose(e.rotation, frame, variant);
      if (hasPosition) {
        positionChoice = e.sharedTimes ? rotationChoice : Choose(e.position, frame, variant);
      }
      if (hasRotation) {
        MatrixFromQuaternion(m, RotationAt(tracks.MutableRotations(objects[i]), e, rotationChoice));
      } else {
        m.m41 = m.m42 = m.m43 = 0.0f;
        m.m44 = 1.0f;
      }
      const Vector3 p = hasPosition ? PositionAt(e.position, positionChoice)
                                    : Vector3{bindLocal.m41, bindLocal.m42, bindLocal.m43};
      m.m41 = p.x;
      m.m42 = p.y;
      m.m43 = p.z;
    }
    MatrixNormalizeAxes(m);
  }
}

void PoseSampler::Build(std::span<const CharacterObject> objects) {
  BuildOf(objects, ViewerTracks{});
}
void PoseSampler::Build(std::span<const ToolObject> objects, std::int32_t motion) {
  BuildOf(objects, ToolTracks{motion});
}
bool PoseSampler::Fits(std::span<const CharacterObject> objects) const {
  return FitsOf(objects, ViewerTracks{});
}
bool PoseSampler::Fits(std::span<const ToolObject> objects, std::int32_t motion) const {
  return FitsOf(objects, ToolTracks{motion});
}
void PoseSampler::Sample(std::span<CharacterObject> objects, float frame,
                         const SampleVariant& variant, std::span<Matrix4> locals) {
  SampleOf(objects, ViewerTracks{}, frame, variant, locals);
}
void PoseSampler::Sample(std::span<ToolObject> objects, std::int32_t motion, float frame,
                         const SampleVariant& variant, std::span<Matrix4> locals) {
  SampleOf(objects, ToolTracks{motion}, frame, variant, locals);
}

}  // namespace tervalo
