/*
 * Turns parsed 2.1 character and animation documents into their revision 1 form. The character is
 * copied and a few fields are reset, while the animation is rebuilt object by object from bind
 * matrices derived beforehand. Both conversions check the input's revision first and assign *out
 * only at the end, so a refused input leaves it untouched.
 */
#include "tools/samples/revision_one.h"

#include <vector>

#include "math/matrix4.h"
#include "math/quaternion.h"

namespace tervalo::samples {

namespace {

// The matrices the motion tool derives from a stored world matrix.
struct BindMatrices {
  Matrix4 world;        // axes normalised
  Matrix4 inverse;      // of world
  Matrix4 scaleOffset;  // inverse · the stored matrix
};

// Splits a stored matrix into a part with unit axes and the scale that remains. For a uniform
// scale of 2 at the origin, world and inverse are the identity and scaleOffset is the scale of 2.
// When world cannot be inverted, the identity stands in and scaleOffset equals the stored matrix.
BindMatrices Derive(const Matrix4& stored) {
  BindMatrices b;
  b.world = stored;
  MatrixNormalizeAxes(b.world);
  if (FAILED(MatrixInvertAffine(b.inverse, b.world))) MatrixIdentity(b.inverse);
  MatrixMultiply(b.scaleOffset, b.inverse, stored);
  return b;
}

// Builds the position keys, led by the bind position when the first stored key is not at time 0.
// The entry at index 0 is never transformed, whether inserted or stored; later ones go through the
// parent's scaleOffset. An object without keys gets an empty track, with no bind key.
std::vector<AnimKey> PositionTrack(const std::vector<AnimKey>& keys, const Matrix4& local,
                                   const BindMatrices* parent) {
  std::vector<AnimKey> track;
  if (keys.empty()) return track;
  if (keys.front().time != 0.0f) {
    AnimKey first;
    first.position = {local.m41, local.m42, local.m43};
    track.push_back(first);
  }
  track.insert(track.end(), keys.begin(), keys.end());
  for (std::size_t k = 1; k < track.size(); ++k) {
    if (parent != nullptr) {
      // A parent matrix without a usable w keeps the key as it was.
      TransformPoint(track[k].position, track[k].position, parent->scaleOffset);
    }
  }
  return track;
}

// Turns rotation keys that are each relative to the one before into absolute ones. The bind
// rotation from local leads the track when the first stored key is not at time 0, and so becomes
// the base of the products.
std::vector<AnimKey> RotationTrack(const std::vector<AnimKey>& keys, const Matrix4& local) {
  std::vector<AnimKey> track;
  if (keys.empty()) return track;
  if (keys.front().time != 0.0f) {
    AnimKey first;
    Matrix4 copy = local;
    QuaternionFromMatrix(first.rotation, copy);
    track.push_back(first);
  }
  for (const AnimKey& key : keys) {
    // Stored as angle and axis in the host's rule; the quaternion turns by the negated angle.
    AnimKey q;
    q.time = key.time;
    const Vector3 axis{key.rotation.x, key.rotation.y, key.rotation.z};
    QuaternionFromAxisAngle(q.rotation, axis, -key.rotation.w);
    track.push_back(q);
  }
  // Runs forward because each product needs its predecessor already accumulated. Stored turns of
  // 10, 20 and 30 degrees about one axis end as -10, -30 and -60.
  for (std::size_t k = 1; k < track.size(); ++k) {
    QuaternionMultiply(track[k].rotation, track[k - 1].rotation, track[k].rotation);
  }
  return track;
}

}  // namespace

MaterialRecord Revision1Material() {
  MaterialRecord m;
  m.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  m.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  return m;
}

bool ConvertTceToRevision1(const TceDocument& in, TceDocument* out, std::string* error) {
  if (in.revision != kTceRevision21) {
    *error = "the character is not of revision 2.1";
    return false;
  }
  TceDocument doc = in;
  doc.revision = kTceRevision1;
  doc.title.clear();
  // The 2.1 frameRate moves into frameSpeed, and frameRate itself is then cleared.
  doc.frameSpeed = in.frameRate;
  doc.frameRate = 0;
  doc.trailingBytes = 0;
  for (TceObjectRecord& o : doc.objects) o.material = Revision1Material();
  *out = std::move(doc);
  return true;
}

bool ConvertTaeToVersion1(const TaeDocument& in, TaeDocument* out, std::string* error) {
  if (in.version != kTaeVersion21) {
    *error = "the animation is not of version 2.1";
    return false;
  }
  std::vector<BindMatrices> binds;
  binds.reserve(in.objects.size());
  // One entry per object in the same order, because parent ids index this list. It must not grow
  // later, since the loop below keeps pointers into it.
  for (const TaeObjectRecord& o : in.objects) binds.push_back(Derive(o.matrix));

  TaeDocument doc;
  doc.version = kTaeVersion1;
  doc.title.clear();
  doc.firstFrame = in.firstFrame;
  doc.lastFrame = in.lastFrame;
  doc.frameSpeed = in.frameSpeed;
  doc.ticksPerFrame = in.ticksPerFrame;
  for (std::size_t i = 0; i < in.objects.size(); ++i) {
    const TaeObjectRecord& o = in.objects[i];
    // The parser guarantees a parent id of -1 or an earlier entry.
    const BindMatrices* parent =
        o.parentId >= 0 ? &binds[static_cast<std::size_t>(o.parentId)] : nullptr;
    // For a root, local is its own world matrix; otherwise it is taken relative to the parent's
    // unit-axis matrix, free of the parent's scale.
    Matrix4 local = binds[i].world;
    if (parent != nullptr) MatrixMultiply(local, binds[i].world, parent->inverse);
    TaeObjectRecord r;
    r.id = o.id;
    r.name = o.name;
    r.parentId = o.parentId;
    r.parentName = o.parentName;
    r.matrix = o.matrix;
    r.material = Revision1Material();
    r.positionKeys = PositionTrack(o.positionKeys, local, parent);
    r.rotationKeys = RotationTrack(o.rotationKeys, local);
    doc.objects.push_back(std::move(r));
  }
  *out = std::move(doc);
  return true;
}

}  // namespace tervalo::samples
