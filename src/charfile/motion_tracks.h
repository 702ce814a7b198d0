// TAE 2.1 keys turned into the tracks the motion tool plays, relative to the bone's parent.
// local is the bone's bind matrix relative to its parent (BindLocal), its pose at frame 0.
#pragma once

#include <vector>

#include "charfile/records.h"
#include "math/matrix4.h"

namespace tervalo {

// A track that starts after frame 0 gets a key at frame 0 holding local's translation in front;
// every key after the first is taken through parentScaleOffset (the parent's
// BindMatrices::scaleOffset; null for a root), a key the matrix gives no usable w being kept as
// read.
std::vector<AnimKey> LocalPositionTrack(std::vector<AnimKey> keys, const Matrix4& local,
                                        const Matrix4* parentScaleOffset);

// The keys store an angle (w) and an axis (x, y, z); each becomes the quaternion of the negated
// angle. A track that starts after frame 0 gets a key at frame 0 holding local's rotation in
// front, and every key is chained onto the one before, so that each is absolute relative to the
// parent. The keys' times and position halves are kept as read.
std::vector<AnimKey> LocalRotationTrack(std::vector<AnimKey> keys, const Matrix4& local);

}  // namespace tervalo
