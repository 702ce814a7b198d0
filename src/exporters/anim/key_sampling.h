// Key sampling of one bone: its local transform at every frame of the animation range, the
// test for what changes, the position and rotation tracks with unchanged frames left out, and
// the conversion from host axes (z up) to system axes (y up: host y and z exchanged).
#pragma once

#include <vector>

#include "charfile/records.h"
#include "math/matrix4.h"
#include "platform/modelhost/decomp_affine.h"
#include "platform/modelhost/host_types.h"
#include "platform/modelhost/inode.h"

namespace tervalo::exporters {

// Every comparison of sampled values uses this tolerance.
inline constexpr float kSampleTolerance = 0.001f;

// The ticks sampled: start, start + ticksPerFrame, ... while not past end; ticksPerFrame >= 1
// (the host's, which is never below 1).
struct SampleRange {
  modelhost::TimeValue start = 0;
  modelhost::TimeValue end = 0;
  int ticksPerFrame = 160;
};

// What DetectAnimation found changing over the range, each compared with the first sample.
struct AnimationChanges {
  bool position = false;
  bool rotation = false;
  bool scale = false;
  bool Any() const { return position || rotation || scale; }
};

// True when each component of a and b differs by at most kSampleTolerance.
bool PointsNearlyEqual(const modelhost::Point3& a, const modelhost::Point3& b);

// The node's transform relative to its parent at tick t, decomposed: world matrix times the
// inverse of the parent's world matrix.
modelhost::AffineParts LocalPartsAt(modelhost::INode* node, modelhost::TimeValue t);

// The frame number of a tick: t / ticksPerFrame, truncated toward zero.
float KeyTime(modelhost::TimeValue t, int ticksPerFrame);

AnimationChanges DetectAnimation(modelhost::INode* node, const SampleRange& range);

// Replaces *keys with one key at the first sample and one at every later sample whose
// translation moved more than the tolerance (in some axis) from the last key written; positions
// in system axes. Where frames were left out and a linear blend from the last key to the new
// one would miss the frame just before it by more than the tolerance (the bone held still and
// then moved), that frame is written too. No limit on the count: the caller checks it.
void SamplePositionKeys(modelhost::INode* node, const SampleRange& range,
                        std::vector<AnimKey>* keys);

// Replaces *keys with one key per sample whose rotation differs from the previous sample's (the
// first sample compared with the identity) by the host's identity test: the change as angle
// (radians, in rotation.w) and unit axis (system axes, in rotation.x, y, z). Readers chain them
// back with the angle negated. The frame before a key is written too (its change is the
// identity) when frames were left out before it, except for a gap at the start of the range.
// No limit on the count.
void SampleRotationKeys(modelhost::INode* node, const SampleRange& range,
                        std::vector<AnimKey>* keys);

// A host world matrix in system axes: y and z exchanged in rows and columns, fourth column
// (0, 0, 0, 1). Not rounded.
Matrix4 SystemMatrix(const modelhost::Matrix3& m);

// A host vector in system axes: (x, z, y).
Vector3 SystemVector(const modelhost::Point3& p);

}  // namespace tervalo::exporters
