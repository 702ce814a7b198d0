// The straightforward forms of pose sampling and skinning, written step by step from the
// algorithm descriptions: a linear key scan from key 0 and a full 4x4 product per weight link.
// The tests hold the library to them bit for bit; the benchmarks measure against them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "anim/track_sampling.h"
#include "charfile/records.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "math/matrix4.h"
#include "math/quaternion.h"

namespace tervalo::reference {

// The rules are tried in order: the last key if it is not later than the time, the first key equal
// to the time, the key that opens the bracket around it, then key 0. An empty track gives -1.
inline std::int32_t FindKeyByScan(std::span<const AnimKey> track, float time) {
  const std::int32_t n = static_cast<std::int32_t>(track.size());
  if (n == 0) return -1;
  // The negated comparison also sends a NaN time to the last key. Coming first, it makes times {0,
  // 10, 10} at 10 give key 2, not key 1.
  if (!(track[n - 1].time > time)) return n - 1;
  for (std::int32_t k = 0; k < n; ++k) {
    if (track[k].time == time) return k;
    // With equal times the bracket opens at the last of them: in {0, 5, 5, 10} at 7 the pair 5, 5
    // fails and key 2 is returned.
    if (k + 1 < n && track[k].time < time && track[k + 1].time > time) return k;
  }
  // In an ordered track only a time before the first key gets here.
  return 0;
}

// Which key the scan of the sampling algorithm stops at (-1: none) and whether it blends.
inline std::int32_t ScanForFrame(std::span<const AnimKey> track, float frame, bool* blend) {
  const std::int32_t n = static_cast<std::int32_t>(track.size());
  for (std::int32_t k = 0; k < n; ++k) {
    // An exact hit is tested before the bracket, so a frame on a key returns that key unblended. A
    // blend is reported only when key k + 1 exists and is strictly later.
    if (track[k].time == frame) {
      *blend = false;
      return k;
    }
    if (k + 1 < n && track[k].time < frame && track[k + 1].time > frame) {
      *blend = true;
      return k;
    }
  }
  *blend = false;
  return -1;
}

// The key that the low or high rule picks, or -1 when the scan decides.
inline std::int32_t ClampKey(std::span<const AnimKey> track, float frame,
                             const SampleVariant& variant) {
  const std::int32_t n = static_cast<std::int32_t>(track.size());
  if (n == 0) return -1;
  if (variant.rules == SampleRules::kViewer) {
    // Frame 0 takes key 0 whatever its time is, and before the last-key rule, which would pick the
    // last key of a track that lies wholly at 0.
    if (frame == 0.0f) return 0;
    if (!(track[n - 1].time > frame)) return n - 1;
    return -1;
  }
  // The start frame holds a key instead of blending: with keys at 0 and 96 and a start of 4, frame
  // 4 gives the key at 0.
  if (frame == variant.startFrame) return reference::FindKeyByScan(track, variant.startFrame);
  // Keys after the one at or before the end frame are not blended toward. With keys at 0, 40 and
  // 60 and an end of 46, frame 43 already holds the key at 40.
  const std::int32_t high = reference::FindKeyByScan(track, variant.endFrame);
  if (high >= 0 && !(track[high].time > frame)) return high;
  return -1;
}

// The track must not be empty, since key 0 is the fallback when neither the clamp nor the scan
// finds a key.
inline Vector3 SamplePosition(std::span<const AnimKey> track, float frame,
                              const SampleVariant& variant) {
  const std::int32_t clamp = reference::ClampKey(track, frame, variant);
  if (clamp >= 0) return track[clamp].position;
  bool blend = false;
  const std::int32_t k = reference::ScanForFrame(track, frame, &blend);
  if (k < 0) return track[0].position;
  if (!blend) return track[k].position;
  // The scan blends only strictly between two key times, so the divisor is above zero. Keys at 0
  // and 10 give t = 0.25 at frame 2.5.
  const float t = (frame - track[k].time) / (track[k + 1].time - track[k].time);
  const Vector3 a = track[k].position;
  const Vector3 b = track[k + 1].position;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The slerp gets the stored keys, not copies, and may negate one in place. That is why the span is
// mutable and why a call can leave the track changed for the next one. Like the position track,
// this one must not be empty.
inline Quaternion SampleRotation(std::span<AnimKey> track, float frame,
                                 const SampleVariant& variant) {
  const std::int32_t clamp = reference::ClampKey(track, frame, variant);
  if (clamp >= 0) return track[clamp].rotation;
  bool blend = false;
  const std::int32_t k = reference::ScanForFrame(track, frame, &blend);
  if (k < 0) return track[0].rotation;
  if (!blend) return track[k].rotation;
  const float t = (frame - track[k].time) / (track[k + 1].time - track[k].time);
  Quaternion r;
  QuaternionSlerp(r, track[k].rotation, track[k + 1].rotation, t);
  return r;
}

inline Matrix4 PoseLocal(std::span<const AnimKey> positions, std::span<AnimKey> rotations,
                         const Matrix4& bindLocal, float frame, const SampleVariant& variant) {
  Matrix4 m;
  MatrixIdentity(m);
  if (!rotations.empty() || !positions.empty()) {
    if (!rotations.empty()) {
      MatrixFromQuaternion(m, reference::SampleRotation(rotations, frame, variant));
    } else {
      // Copied for its rotation part; the translation is filled in below from the position keys or
      // from bindLocal.
      m = bindLocal;
      m.m41 = 0.0f;
      m.m42 = 0.0f;
      m.m43 = 0.0f;
      m.m44 = 1.0f;
    }
    Vector3 p{bindLocal.m41, bindLocal.m42, bindLocal.m43};
    if (!positions.empty()) p = reference::SamplePosition(positions, frame, variant);
    m.m41 = p.x;
    m.m42 = p.y;
    m.m43 = p.z;
  } else {
    m = bindLocal;
  }
  // Runs on all paths, so scale in bindLocal is dropped even for an object without tracks.
  MatrixNormalizeAxes(m);
  return m;
}

template <class Object>
void ComposeWorld(std::vector<Object>& objects, std::size_t i, const Matrix4& local) {
  // Only -1 marks a root here. Other values are used as an index unchecked, so they must name an
  // object of the array.
  if (objects[i].parentId == -1) {
    objects[i].currentWorld = local;
  } else {
    Matrix4 world;
    // Local comes first because vectors are rows. A parent later in the array still holds its
    // world from the previous pass.
    MatrixMultiply(world, local, objects[objects[i].parentId].currentWorld);
    objects[i].currentWorld = world;
  }
}

// One product per link of every vertex; bones must name objects of the array.
template <class Object>
void SkinObject(std::vector<Object>& objects, std::size_t i) {
  Object& object = objects[i];
  object.deformedVertices.resize(object.vertices.size());
  for (std::size_t v = 0; v < object.vertices.size(); ++v) {
    Matrix4 s;
    // Weights, when there are some, need one entry per vertex, because they are indexed by v.
    if (!object.weights.empty()) {
      s = Matrix4{};
      // The default matrix is the identity, so clearing its diagonal lets the sums start from
      // zero. A vertex without links therefore lands at the origin with a zero normal.
      s.m11 = s.m22 = s.m33 = 0.0f;
      for (const BoneWeight& link : object.weights[v].links) {
        const Object& bone = objects[link.bone];
        Matrix4 b;
        // Takes a bind-pose vertex into the bone's space, then out to where the bone is now.
        MatrixMultiply(b, bone.inverseBind, bone.currentWorld);
        // Weights are used as stored: links of 0.5 and 0.25 sum to 0.75 of a transform.
        const float w = link.weight;
        s.m11 += w * b.m11;
        s.m12 += w * b.m12;
        s.m13 += w * b.m13;
        s.m21 += w * b.m21;
        s.m22 += w * b.m22;
        s.m23 += w * b.m23;
        s.m31 += w * b.m31;
        s.m32 += w * b.m32;
        s.m33 += w * b.m33;
        s.m41 += w * b.m41;
        s.m42 += w * b.m42;
        s.m43 += w * b.m43;
      }
    } else {
      // A mesh without weights follows its own object rigidly.
      MatrixMultiply(s, object.inverseBind, object.currentWorld);
    }
    const MeshVertex& in = object.vertices[v];
    // The copy carries over the fields that skinning does not touch.
    MeshVertex out = in;
    const float x = in.position.x, y = in.position.y, z = in.position.z;
    out.position.x = x * s.m11 + y * s.m21 + z * s.m31 + s.m41;
    out.position.y = x * s.m12 + y * s.m22 + z * s.m32 + s.m42;
    out.position.z = x * s.m13 + y * s.m23 + z * s.m33 + s.m43;
    const float nx = in.normal.x, ny = in.normal.y, nz = in.normal.z;
    // Normals take no translation and are not brought back to unit length.
    out.normal.x = nx * s.m11 + ny * s.m21 + nz * s.m31;
    out.normal.y = nx * s.m12 + ny * s.m22 + nz * s.m32;
    out.normal.z = nx * s.m13 + ny * s.m23 + nz * s.m33;
    object.deformedVertices[v] = out;
  }
}

// Each object is composed and then skinned before the next one is posed, so a mesh bound to a bone
// later in the array uses that bone's world from the previous pass.
inline void PoseCharacter(std::vector<CharacterObject>& objects, float frame,
                          const SampleVariant& variant) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    CharacterObject& o = objects[i];
    reference::ComposeWorld(
        objects, i,
        reference::PoseLocal(o.positionKeys, o.rotationKeys, o.bindLocal, frame, variant));
    if (!o.vertices.empty()) reference::SkinObject(objects, i);
  }
}

// The motion indexes the track slots unchecked, so it must name an existing slot.
inline void PoseCharacter(std::vector<ToolObject>& objects, std::int32_t motion, float frame,
                          const SampleVariant& variant) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    ToolObject& o = objects[i];
    reference::ComposeWorld(objects, i,
                            reference::PoseLocal(o.positionKeys[motion], o.rotationKeys[motion],
                                                 o.bindLocal, frame, variant));
    if (!o.vertices.empty()) reference::SkinObject(objects, i);
  }
}

}  // namespace tervalo::reference
