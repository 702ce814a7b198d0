/*
 * Turns one bone's stored keys into tracks ready to play. Both builders take their keys by value,
 * put a bind-pose key in front when the first key is not at time 0, then rework the entries from
 * index 1 on, so entry 0 is the base of the track.
 */
#include "charfile/motion_tracks.h"

#include <utility>

#include "math/quaternion.h"
#include "math/vector3.h"

namespace tervalo {
namespace {

// keys with first in front of them.
std::vector<AnimKey> WithFirstKey(const AnimKey& first, std::vector<AnimKey>&& keys) {
  std::vector<AnimKey> track;
  track.reserve(keys.size() + 1);
  track.push_back(first);
  track.insert(track.end(), keys.begin(), keys.end());
  return track;
}

}  // namespace

std::vector<AnimKey> LocalPositionTrack(std::vector<AnimKey> keys, const Matrix4& local,
                                        const Matrix4* parentScaleOffset) {
  // An empty track stays empty: it gets no bind key, and front() below needs at least one key.
  if (keys.empty()) return keys;
  std::vector<AnimKey> track;
  if (keys.front().time != 0.0f) {
    AnimKey first;
    first.position = {local.m41, local.m42, local.m43};
    track = WithFirstKey(first, std::move(keys));
  } else {
    track = std::move(keys);
  }
  if (parentScaleOffset != nullptr) {
    for (std::size_t k = 1; k < track.size(); ++k) {
      // A parent scale matrix without a usable w keeps the key as read.
      TransformPoint(track[k].position, track[k].position, *parentScaleOffset);
    }
  }
  return track;
}

std::vector<AnimKey> LocalRotationTrack(std::vector<AnimKey> keys, const Matrix4& local) {
  // The host's rule turns by the negated angle.
  for (AnimKey& key : keys) {
    // The axis is copied because the call writes its result over the same rotation.
    const Vector3 axis{key.rotation.x, key.rotation.y, key.rotation.z};
    QuaternionFromAxisAngle(key.rotation, axis, -key.rotation.w);
  }
  if (keys.empty()) return keys;
  std::vector<AnimKey> track;
  if (keys.front().time != 0.0f) {
    AnimKey first;
    Matrix4 copy = local;
    QuaternionFromMatrix(first.rotation, copy);
    track = WithFirstKey(first, std::move(keys));
  } else {
    track = std::move(keys);
  }
  // Going upward matters: entry 2 must multiply onto entry 1 after that has become absolute, not
  // onto its stored change.
  for (std::size_t k = 1; k < track.size(); ++k) {
    QuaternionMultiply(track[k].rotation, track[k - 1].rotation, track[k].rotation);
  }
  return track;
}

}  // namespace tervalo
