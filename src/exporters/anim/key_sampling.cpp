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
  for (std::int64_t t = range.start; t <= range.end; t += range.ticksPerFrame) {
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

float KeyTime(TimeValue t, int ticksPerFrame) { return static_cast<float>(t / ticksPerFrame); }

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
  auto write = [&](TimeValue t, const Point3& p) {
    AnimKey key;
    key.time = KeyTime(t, range.ticksPerFrame);
    key.position = SystemVector(p);
    key.rotation = Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
    keys->push_back(key);
  };
  Point3 last;
  std::int64_t lastSample = 0;
  Point3 previous;
  bool previousWritten = false;
  std::int64_t sample = 0;
  ForEachSample(range, [&](TimeValue t) {
    const Point3 p = LocalPartsAt(node, t).t;
    bool written = false;
    if (keys->empty() || !PointsNearlyEqual(p, last)) {
      // Players blend linearly between keys. After frames left out as unchanged, the blend
      // from the last key to this one would move the bone through the frames where it held
      // still, so the last of those frames is written too when the blend misses it.
      if (!keys->empty() && !previousWritten) {
        const float u =
            static_cast<float>(sample - 1 - lastSample) / static_cast<float>(sample - lastSample);
        if (!PointsNearlyEqual(last + (p - last) * u, previous)) {
          write(t - range.ticksPerFrame, previous);
        }
      }
      write(t, p);
      last = p;
      lastSample = sample;
      written = true;
    }
    previous = p;
    previousWritten = written;
    ++sample;
    return true;
  });
}

void SampleRotationKeys(INode* node, const SampleRange& range, std::vector<AnimKey>* keys) {
  keys->clear();
  auto write = [&](TimeValue t, const Quat& d) {
    float angle = 0.0f;
    Point3 axis;
    AngAxisFromQ(d, &angle, axis);
    AnimKey key;
    key.time = KeyTime(t, range.ticksPerFrame);
    key.position = Vector3();
    const Vector3 a = SystemVector(axis);
    key.rotation = Quaternion{angle, a.x, a.y, a.z};
    keys->push_back(key);
  };
  Quat prev;  // the identity
  Quat previousChange;
  bool previousWritten = false;
  bool first = true;
  ForEachSample(range, [&](TimeValue t) {
    const Quat q = LocalPartsAt(node, t).q;
    const Quat d = q / prev;
    prev = q;
    bool written = false;
    if (!d.IsIdentity()) {
      // Frames left out held the rotation still; without a key on the last of them, players
      // would blend across the whole gap. A gap at the very start needs none: readers put the
      // bind rotation at frame 0 before a track that starts later.
      const TimeValue before = t - range.ticksPerFrame;
      if (!first && !previousWritten && !(keys->empty() && before == range.start)) {
        write(before, previousChange);
      }
      write(t, d);
      written = true;
    }
    previousChange = d;
    previousWritten = written;
    first = false;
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
