/*
 * Samples a node's transform at a tick. MatrixAt asks the three tracks for their values and
 * multiplies them, each track falling back to its constant when it has no keys. Bracket finds the
 * key or pair of keys that applies, and the samplers blend a pair by its fraction u.
 */
#include "platform/modelhost/keyed_transform.h"

namespace tervalo::modelhost {
namespace {

// Finds the keys around t: returns false with *only set when t is outside the keys or on one.
template <typename Key>
bool Bracket(const std::vector<Key>& keys, TimeValue t, const Key** only, const Key** a,
             const Key** b, float* u) {
  // The list must not be empty, which the callers check first. A single key is fully handled by
  // this test and the next.
  if (t <= keys.front().time) {
    *only = &keys.front();
    return false;
  }
  if (t >= keys.back().time) {
    *only = &keys.back();
    return false;
  }
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    if (keys[i].time == t) {
      *only = &keys[i];
      return false;
    }
    // With keys at 0 and 160, t = 40 gives u = 0.25, a quarter of the way from a to b.
    if (keys[i].time < t && t < keys[i + 1].time) {
      *a = &keys[i];
      *b = &keys[i + 1];
      *u = static_cast<float>(static_cast<double>(t - keys[i].time) /
                              static_cast<double>(keys[i + 1].time - keys[i].time));
      return true;
    }
  }
  *only = &keys.back();
  return false;
}

template <typename Key>
Point3 SamplePoint(const std::vector<Key>& keys, TimeValue t) {
  const Key* only = nullptr;
  const Key* a = nullptr;
  const Key* b = nullptr;
  float u = 0.0f;
  if (!Bracket(keys, t, &only, &a, &b, &u)) return only->value;
  return a->value + (b->value - a->value) * u;
}

}  // namespace

Point3 KeyedTransform::PositionAt(TimeValue t) const {
  return positionKeys.empty() ? position : SamplePoint(positionKeys, t);
}

Point3 KeyedTransform::ScaleAt(TimeValue t) const {
  return scaleKeys.empty() ? scale : SamplePoint(scaleKeys, t);
}

Quat KeyedTransform::RotationAt(TimeValue t) const {
  if (rotationKeys.empty()) return rotation;
  const RotationKey* only = nullptr;
  const RotationKey* a = nullptr;
  const RotationKey* b = nullptr;
  float u = 0.0f;
  if (!Bracket(rotationKeys, t, &only, &a, &b, &u)) return only->value;
  return Slerp(a->value, b->value, u);
}

Matrix3 KeyedTransform::MatrixAt(TimeValue t) const {
  if (fixedMatrix) return matrix;
  Matrix3 rotationMatrix;
  RotationAt(t).MakeMatrix(rotationMatrix);
  // With row vectors the leftmost factor acts first, so scale stays along the local axes.
  return ScaleMatrix(ScaleAt(t)) * rotationMatrix * TransMatrix(PositionAt(t));
}

}  // namespace tervalo::modelhost
