/*
 * Turns an object's key tracks into a local matrix for one frame and chains that matrix onto its
 * parent's to place the object. Character and tool objects share the same templates and differ in
 * which tracks TrackChoice picks. Composing reads the parent's currentWorld as it stands, so a
 * parent has to be composed before its children to count with this frame's pose.
 */
#include "anim/pose.h"

#include "anim/posture.h"

namespace tervalo {
namespace {

template <PostureObject Object>
Matrix4 PoseObjectOf(Object& object, TrackChoice tracks, float frame,
                     const SampleVariant& variant) {
  const auto [positions, rotations] = tracks.Of(object);
  return PoseLocal(positions, rotations, object.bindLocal, frame, variant);
}

template <PostureObject Object>
void ComposeWorldOf(std::span<Object> objects, std::int32_t index, const Matrix4& local) {
  Object& object = objects[index];
  const std::int32_t parent = object.parentId;
  // A parent index outside the array, such as -1, marks a root, whose local matrix is its world
  // matrix.
  if (parent < 0 || parent >= static_cast<std::int32_t>(objects.size())) {
    object.currentWorld = local;
    return;
  }
  // MatrixMultiply may write over its input, which an object parented to itself needs.
  MatrixMultiply(object.currentWorld, local, objects[parent].currentWorld);
}

}  // namespace

Matrix4 PoseLocal(std::span<const AnimKey> positionKeys, std::span<AnimKey> rotationKeys,
                  const Matrix4& bindLocal, float frame, const SampleVariant& variant) {
  Matrix4 m = bindLocal;
  if (!positionKeys.empty() || !rotationKeys.empty()) {
    Quaternion q;
    if (SampleTrack(q, rotationKeys, frame, variant)) {
      MatrixFromQuaternion(m, q);
    } else {
      // m still holds bindLocal's axes here; its translation row is reset, to be filled from p
      // below.
      m.m41 = m.m42 = m.m43 = 0.0f;
      m.m44 = 1.0f;
    }
    Vector3 p{bindLocal.m41, bindLocal.m42, bindLocal.m43};
    // p starts as the bind translation, which stands when there are no position keys, so the
    // result goes unchecked.
    SampleTrack(p, positionKeys, frame, variant);
    m.m41 = p.x;
    m.m42 = p.y;
    m.m43 = p.z;
  }
  MatrixNormalizeAxes(m);
  return m;
}

Matrix4 PoseObject(CharacterObject& object, float frame, const SampleVariant& variant) {
  return PoseObjectOf(object, TrackChoice{}, frame, variant);
}

Matrix4 PoseObject(ToolObject& object, std::int32_t motion, float frame,
                   const SampleVariant& variant) {
  return PoseObjectOf(object, TrackChoice{motion}, frame, variant);
}

void ComposeWorld(std::span<CharacterObject> objects, std::int32_t index, const Matrix4& local) {
  ComposeWorldOf(objects, index, local);
}

void ComposeWorld(std::span<ToolObject> objects, std::int32_t index, const Matrix4& local) {
  ComposeWorldOf(objects, index, local);
}

}  // namespace tervalo
