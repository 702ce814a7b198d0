// KeyedTransform: a node's transform relative to its parent, as the in-memory scene animates it:
// scale, then rotation, then translation (M = ScaleMatrix(s) * MakeMatrix(q) * TransMatrix(p)),
// each constant or keyed. Between two keys a track is interpolated linearly in ticks (positions
// and scales componentwise, rotations by Slerp along the shorter arc); before its first key it
// holds the first key, after its last key the last. A fixed matrix may replace all three tracks.
#pragma once

#include <vector>

#include "platform/modelhost/host_types.h"
#include "platform/modelhost/matrix3.h"
#include "platform/modelhost/point3.h"
#include "platform/modelhost/quat.h"

namespace tervalo::modelhost {

struct PositionKey {
  TimeValue time = 0;
  Point3 value;
};

struct RotationKey {
  TimeValue time = 0;
  Quat value;
};

struct ScaleKey {
  TimeValue time = 0;
  Point3 value{1, 1, 1};
};

struct KeyedTransform {
  Point3 position;                        // used while positionKeys is empty
  Quat rotation;                          // used while rotationKeys is empty
  Point3 scale{1, 1, 1};                  // used while scaleKeys is empty
  std::vector<PositionKey> positionKeys;  // strictly increasing times
  std::vector<RotationKey> rotationKeys;
  std::vector<ScaleKey> scaleKeys;
  bool fixedMatrix = false;  // true: matrix is the transform at every tick
  Matrix3 matrix;

  Point3 PositionAt(TimeValue t) const;
  Quat RotationAt(TimeValue t) const;
  Point3 ScaleAt(TimeValue t) const;
  Matrix3 MatrixAt(TimeValue t) const;
};

}  // namespace tervalo::modelhost
