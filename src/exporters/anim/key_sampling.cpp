#include "exporters/anim/key_sampling.h"

#include <cmath>
#include <cstdint>

#include "platform/modelhost/matrix3.h"
#include "platform/modelhost/quat.h"

namespace tervalo::exporters {

using namespace modelhost;

namespace {

// Calls visit(tick) for every sample of the range. The tick runs in 64 bits so that a range
// ending near the largest TimeValue does not wrap around.
template <typename Visit>
void ForEachSample(const SampleRange& range, Visit visit) {
  const std::int64_t step = range.ticksPerFrame > 0 ? range.ticksPerFrame : 1;
  for (std::int64_t t = range.start; t <= range.end; t += step) {
    if (!visit(static_cast<TimeValue>(t))) return;
  }
}

}  // namespace

bool PointsNearlyEqual(const Point3& a, const Point3& b) {
  return std::fabs(a.x - b.x) <= kSampleTolerance && std::fabs(a.y - b.y) <= kSampleTolerance &&
         std::fabs(a.z - b.z) <= kSampleTolerance;
}

AffineParts LocalPartsAt(INode* node, TimeValue t) {
  const Matrix3 local = node->GetNodeTM(t) * Inverse(node->GetParentTM(t));
  AffineParts parts;
  decomp_affine(local, &parts);
  return parts;
}

float KeyTime(TimeValue t, int ticksPerFrame) {
  return static_cast<float>(t / (ticksPerFrame > 0 ? ticksPerFrame : 1));
}

AnimationChanges DetectAnimation(INode* node, const SampleRange& range) {
  AnimationChanges changes;
  bool first = true;
  Point3 t0;
  Point3 k0;
  Point3 axis0;
  float angle0 = 0.0f;
  ForEachSample(range, [&](TimeValue t) {
    const AffineParts parts = LocalPartsAt(node, t);
    float angle = 0.0f;
    Point3 axis;
    AngAxisFromQ(parts.q, &angle, axis);
    if (first) {
      first = false;
      t0 = parts.t;
      k0 = parts.k;
      angle0 = angle;
      axis0 = axis;
      return true;
    }
    if (!PointsNearlyEqual(parts.t, t0)) changes.position = true;
    if (std::fabs(angle - angle0) > kSampleTolerance || !PointsNearlyEqual(axis, axis0)) {
      changes.rotation = true;
    }
    if (!PointsNearlyEqual(parts.k, k0)) changes.scale = true;
    return !(changes.position && changes.rotation && changes.scale);
  });
  return changes;
}

void SamplePositionKeys(INode* node, const SampleRange& range, std::vector<AnimKey>* keys) {
  keys->clear();
  Point3 last;
  ForEachSample(range, [&](TimeValue t) {
    const Point3 p = LocalPartsAt(node, t).t;
    if (keys->empty() || !PointsNearlyEqual(p, last)) {
      AnimKey key;
      key.time = KeyTime(t, range.ticksPerFrame);
      key.position = SystemVector(p);
      key.rotation = Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
      keys->push_back(key);
      last = p;
    }
    return true;
  });
}

void SampleRotationKeys(INode* node, const SampleRange& range, std::vector<AnimKey>* keys) {
  keys->clear();
  Quat prev;  // the identity
  ForEachSample(range, [&](TimeValue t) {
    const Quat q = LocalPartsAt(node, t).q;
    const Quat d = q / prev;
    prev = q;
    if (!d.IsIdentity()) {
      float angle = 0.0f;
      Point3 axis;
      AngAxisFromQ(d, &angle, axis);
      AnimKey key;
      key.time = KeyTime(t, range.ticksPerFrame);
      key.position = Vector3();
      const Vector3 a = SystemVector(axis);
      key.rotation = Quaternion{angle, a.x, a.y, a.z};
      keys->push_back(key);
    }
    return true;
  });
}

Matrix4 SystemMatrix(const Matrix3& m) {
  // Host rows x, y, z, translation become system rows x, z (host y), y (host z), translation.
  const Point3 rows[4] = {m.GetRow(0), m.GetRow(2), m.GetRow(1), m.GetRow(3)};
  Matrix4 out;
  for (int r = 0; r < 4; ++r) {
    const Vector3 v = SystemVector(rows[r]);
    out.At(r, 0) = v.x;
    out.At(r, 1) = v.y;
    out.At(r, 2) = v.z;
    out.At(r, 3) = r == 3 ? 1.0f : 0.0f;
  }
  return out;
}

Vector3 SystemVector(const Point3& p) { return {p.x, p.z, p.y}; }

}  // namespace tervalo::exporters
