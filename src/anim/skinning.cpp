#include "anim/skinning.h"

namespace tervalo {
namespace {

// The rotation and translation part of a skinning matrix: m11 m12 m13 m21 ... m33 m41 m42 m43.
struct Skin3x4 {
  float e[12];
};

inline Skin3x4 RotationAndTranslation(const Matrix4& m) {
  return {{m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33, m.m41, m.m42, m.m43}};
}

// Written term by term in the order x·m11 + y·m21 + z·m31 + m41, which the bit-for-bit match
// with the straightforward form depends on.
inline void Deform(const MeshVertex& in, const Skin3x4& s, MeshVertex& out) {
  const float* m = s.e;
  const Vector3 p = in.position;
  const Vector3 n = in.normal;
  out = in;
  out.position = {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9],
                  p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
                  p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
  out.normal = {n.x * m[0] + n.y * m[3] + n.z * m[6], n.x * m[1] + n.y * m[4] + n.z * m[7],
                n.x * m[2] + n.y * m[5] + n.z * m[8]};
}

template <class Object>
void SkinObjectOf(std::span<Object> objects, std::int32_t index, SkinMatrixCache& cache) {
  Object& object = objects[index];
  const std::size_t vertexCount = object.vertices.size();
  if (vertexCount == 0) return;
  object.deformedVertices.resize(vertexCount);
  const Skin3x4 rigid =
      RotationAndTranslation(cache.Get(index, object.inverseBind, object.currentWorld));
  const std::size_t weighted = object.weights.size();
  const std::size_t boneCount = objects.size();
  for (std::size_t v = 0; v < vertexCount; ++v) {
    if (v >= weighted) {
      Deform(object.vertices[v], rigid, object.deformedVertices[v]);
      continue;
    }
    // Accumulated from zero link by link, as the straightforward form does: the sum's rounding
    // (and the sign of a zero) depends on it.
    Skin3x4 s{};
    for (const BoneWeight& link : object.weights[v].links) {
      if (link.bone >= boneCount) continue;
      const Object& bone = objects[link.bone];
      const Matrix4& b = cache.Get(link.bone, bone.inverseBind, bone.currentWorld);
      const float w = link.weight;
      s.e[0] += w * b.m11;
      s.e[1] += w * b.m12;
      s.e[2] += w * b.m13;
      s.e[3] += w * b.m21;
      s.e[4] += w * b.m22;
      s.e[5] += w * b.m23;
      s.e[6] += w * b.m31;
      s.e[7] += w * b.m32;
      s.e[8] += w * b.m33;
      s.e[9] += w * b.m41;
      s.e[10] += w * b.m42;
      s.e[11] += w * b.m43;
    }
    Deform(object.vertices[v], s, object.deformedVertices[v]);
  }
}

template <class Object>
void SkinAlone(std::span<Object> objects, std::int32_t index) {
  SkinMatrixCache cache;
  cache.Reset(objects.size());
  SkinObjectOf(objects, index, cache);
}

}  // namespace

void SkinMatrixCache::Reset(std::size_t count) {
  matrices_.resize(count);
  fresh_.assign(count, 0);
}

void SkinObject(std::span<CharacterObject> objects, std::int32_t index) {
  SkinAlone(objects, index);
}

void SkinObject(std::span<ToolObject> objects, std::int32_t index) { SkinAlone(objects, index); }

void SkinObject(std::span<CharacterObject> objects, std::int32_t index, SkinMatrixCache& cache) {
  SkinObjectOf(objects, index, cache);
}

void SkinObject(std::span<ToolObject> objects, std::int32_t index, SkinMatrixCache& cache) {
  SkinObjectOf(objects, index, cache);
}

void AverageSeams(ToolCharacter& character) {
  std::vector<ToolObject>& objects = character.objects;
  for (const WeldGroup& group : character.weldGroups) {
    if (group.count < 1 || group.count > kWeldGroupMembers) continue;
    bool valid = true;
    for (std::int32_t m = 0; m < group.count && valid; ++m) {
      const WeldGroup::Member& member = group.members[m];
      valid =
          member.object >= 0 && member.object < character.ObjectCount() && member.vertex >= 0 &&
          static_cast<std::size_t>(member.vertex) < objects[member.object].deformedVertices.size();
    }
    if (!valid) continue;
    // Summed in double, where up to eight equal floats add up exactly, so a group whose members
    // already coincide keeps their position to the bit.
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (std::int32_t m = 0; m < group.count; ++m) {
      const Vector3& p =
          objects[group.members[m].object].deformedVertices[group.members[m].vertex].position;
      sx += p.x;
      sy += p.y;
      sz += p.z;
    }
    const Vector3 mean{static_cast<float>(sx / group.count), static_cast<float>(sy / group.count),
                       static_cast<float>(sz / group.count)};
    for (std::int32_t m = 0; m < group.count; ++m) {
      objects[group.members[m].object].deformedVertices[group.members[m].vertex].position = mean;
    }
  }
}

}  // namespace tervalo
