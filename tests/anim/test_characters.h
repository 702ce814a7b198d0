// Characters built in memory for the playback tests and benchmarks: keys, bind matrices and
// seeded random characters of both programs.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "charfile/records.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "math/matrix4.h"
#include "math/quaternion.h"

namespace tervalo::testing {

inline AnimKey PositionKey(float time, float x, float y, float z) {
  AnimKey k;
  k.time = time;
  k.position = {x, y, z};
  return k;
}

inline AnimKey RotationKey(float time, const Quaternion& q) {
  AnimKey k;
  k.time = time;
  k.rotation = q;
  return k;
}

// The rotation by radians about a unit axis.
inline Quaternion AxisAngle(const Vector3& axis, float radians) {
  Quaternion q;
  QuaternionFromAxisAngle(q, axis, radians);
  return q;
}

inline Matrix4 RotationTranslation(const Quaternion& q, float x, float y, float z) {
  Matrix4 m;
  MatrixFromQuaternion(m, q);
  m.m41 = x;
  m.m42 = y;
  m.m43 = z;
  return m;
}

// Derives inverseBind and bindLocal of every object from bindWorld and parentId, as the loaders
// do (parents before children).
template <class Object>
void DeriveBindMatrices(std::vector<Object>& objects) {
  for (Object& o : objects) {
    MatrixInvertAffine(o.inverseBind, o.bindWorld);
    if (o.parentId < 0) {
      o.bindLocal = o.bindWorld;
    } else {
      MatrixMultiply(o.bindLocal, o.bindWorld, objects[o.parentId].inverseBind);
    }
    o.currentWorld = Matrix4{};
  }
}

struct RandomCharacterShape {
  int bones = 30;
  int meshes = 3;
  int verticesPerMesh = 300;
  int minLinks = 0;  // per vertex; 0 links collapses a vertex to the origin
  int maxLinks = 4;
  int keysPerTrack = 24;
  // Meshes spread through the bone list, so bones are posed between the meshes they move and
  // some come after them; otherwise the meshes follow every bone.
  bool meshesBetweenBones = true;
  bool oneRigidMesh = true;  // the last mesh has no weights
};

class RandomCharacterBuilder {
 public:
  explicit RandomCharacterBuilder(std::uint32_t seed) : rng_(seed) {}

  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  Quaternion UnitQuaternion() {
    std::normal_distribution<float> n;
    const Quaternion q{n(rng_), n(rng_), n(rng_), n(rng_)};
    const float l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / l, q.x / l, q.y / l, q.z / l};
  }

  Vector3 UnitVector() {
    std::normal_distribution<float> n;
    const Vector3 v{n(rng_), n(rng_), n(rng_)};
    return VectorNormalize(v);
  }

  // Increasing times with runs of equal times, starting at or after first.
  std::vector<float> Times(int count, float first) {
    std::vector<float> times;
    float t = first;
    for (int k = 0; k < count; ++k) {
      times.push_back(t);
      const int r = Int(0, 9);
      t += r == 0 ? 0.0f : static_cast<float>(r % 4 + 1);
    }
    return times;
  }

  std::vector<AnimKey> PositionTrack(int count, float first) {
    std::vector<AnimKey> track;
    for (float t : Times(count, first)) {
      track.push_back(PositionKey(t, Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5)));
    }
    return track;
  }

  // Neighbouring keys often lie in opposite hemispheres, so the slerp negates keys in place.
  std::vector<AnimKey> RotationTrack(int count, float first) {
    std::vector<AnimKey> track;
    for (float t : Times(count, first)) track.push_back(RotationKey(t, UnitQuaternion()));
    return track;
  }

  // Object order: bones, with the meshes in the middle when asked. Every parent precedes its
  // child; weights name bones anywhere in the array.
  template <class Object>
  std::vector<Object> Objects(const RandomCharacterShape& shape) {
    const int total = shape.bones + shape.meshes;
    std::vector<int> meshIndices;
    for (int k = 0; k < shape.meshes; ++k) {
      meshIndices.push_back(shape.meshesBetweenBones ? (k + 1) * total / (shape.meshes + 1)
                                                     : shape.bones + k);
    }
    const auto isMesh = [&](int i) {
      for (int m : meshIndices) {
        if (m == i) return true;
      }
      return false;
    };
    std::vector<Object> objects(static_cast<std::size_t>(total));
    std::vector<int> boneIndices;
    for (int i = 0; i < total; ++i) {
      Object& o = objects[i];
      o.id = i;
      const bool mesh = isMesh(i);
      const std::string name = mesh ? "Mesh" + std::to_string(i) : "Bip01 Bone" + std::to_string(i);
      CopyName(o.name, name);
      o.parentId = i == 0 || Int(0, 5) == 0 ? -1 : Int(0, i - 1);
      o.bindWorld = RotationTranslation(UnitQuaternion(), Uniform(-20, 20), Uniform(-20, 20),
                                        Uniform(-20, 20));
      if (!mesh) boneIndices.push_back(i);
    }
    DeriveBindMatrices(objects);
    for (int i : meshIndices) {
      Object& o = objects[i];
      const bool rigid = shape.oneRigidMesh && i == meshIndices.back();
      for (int v = 0; v < shape.verticesPerMesh; ++v) {
        MeshVertex vertex;
        vertex.position = {Uniform(-30, 30), Uniform(-30, 30), Uniform(-30, 30)};
        vertex.normal = UnitVector();
        vertex.tu = Uniform(0, 1);
        vertex.tv = Uniform(0, 1);
        o.vertices.push_back(vertex);
        if (rigid) continue;
        VertexWeights weights;
        const int links = Int(shape.minLinks, shape.maxLinks);
        for (int l = 0; l < links; ++l) {
          BoneWeight w;
          w.weight = Uniform(0.0f, 1.0f);
          const int pick = Int(0, static_cast<int>(boneIndices.size()) - 1);
          w.bone = static_cast<std::uint16_t>(boneIndices[pick]);
          weights.links.push_back(w);
        }
        o.weights.push_back(weights);
      }
    }
    return objects;
  }

  // Fills a track pair per object: some empty, some only positions or only rotations.
  void Tracks(std::vector<AnimKey>& positions, std::vector<AnimKey>& rotations, int keys) {
    const int kind = Int(0, 5);
    positions.clear();
    rotations.clear();
    const float first = Int(0, 3) == 0 ? static_cast<float>(Int(1, 6)) : 0.0f;
    if (kind != 1 && kind != 5) positions = PositionTrack(Int(1, keys), first);
    if (kind != 2 && kind != 5) rotations = RotationTrack(Int(1, keys), first);
  }

  std::vector<CharacterObject> ViewerObjects(const RandomCharacterShape& shape) {
    std::vector<CharacterObject> objects = Objects<CharacterObject>(shape);
    for (CharacterObject& o : objects) Tracks(o.positionKeys, o.rotationKeys, shape.keysPerTrack);
    return objects;
  }

  void ToolObjects(ToolCharacter& character, const RandomCharacterShape& shape, int motions) {
    character.objects = Objects<ToolObject>(shape);
    for (ToolObject& o : character.objects) {
      for (int m = 0; m < motions; ++m)
        Tracks(o.positionKeys[m], o.rotationKeys[m], shape.keysPerTrack);
    }
  }

 private:
  std::mt19937 rng_;
};

}  // namespace tervalo::testing
