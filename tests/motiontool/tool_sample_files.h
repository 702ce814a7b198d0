// A small skinned character and two motions for it, written with the file writers: what the
// motion tool's tests load and what a person can open in the program. Two metres tall, standing
// on y = 0 and facing -z (towards the tool camera's start position).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"

namespace tervalo::testing {

inline constexpr const char* kSampleTexture = "hero.tga";

struct SampleBone {
  const char* name;
  int parent;
  float x, y, z;  // world position of the bind pose (no rotation)
};

inline const std::vector<SampleBone>& SampleBones() {
  static const std::vector<SampleBone> bones = {
      {"Bip01", -1, 0.0f, 1.0f, 0.0f},        {"Bip01 Spine", 0, 0.0f, 1.2f, 0.0f},
      {"Bip01 Head", 1, 0.0f, 1.75f, 0.0f},   {"Bip01 L Thigh", 0, 0.2f, 0.95f, 0.0f},
      {"Bip01 L Calf", 3, 0.2f, 0.5f, 0.0f},  {"Bip01 R Thigh", 0, -0.2f, 0.95f, 0.0f},
      {"Bip01 R Calf", 5, -0.2f, 0.5f, 0.0f},
  };
  return bones;
}

// A box from lo to hi whose 24 vertices (four per face, face normals) follow bone; faces wind
// clockwise seen from outside, the device's front faces.
inline void AddBox(TceObjectRecord& mesh, const Vector3& lo, const Vector3& hi, int bone) {
  const Vector3 c = 0.5f * (lo + hi);
  const Vector3 h = 0.5f * (hi - lo);
  struct Face {
    Vector3 n, u, v;
  } faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
               {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
               {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  auto scaled = [&](const Vector3& d) { return Vector3(d.x * h.x, d.y * h.y, d.z * h.z); };
  for (const Face& f : faces) {
    const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
    const Vector3 n = scaled(f.n), u = scaled(f.u), v = scaled(f.v);
    const Vector3 corners[4] = {c + n - u - v, c + n + u - v, c + n + u + v, c + n - u + v};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
      MeshVertex vertex;
      vertex.position = corners[i];
      vertex.normal = f.n;
      vertex.tu = uv[i][0];
      vertex.tv = uv[i][1];
      mesh.vertices.push_back(vertex);
      mesh.weights.push_back(
          VertexWeights{{BoneWeight{1.0f, static_cast<std::uint16_t>(bone), 0}}});
    }
    const std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (std::uint16_t q : quad) mesh.indices.push_back(static_cast<std::uint16_t>(base + q));
  }
}

inline TceDocument SampleCharacter() {
  TceDocument doc;
  doc.revision = kTceRevision21;
  doc.lastFrame = 38;
  doc.frameRate = 30;
  doc.ticksPerFrame = 160;
  const auto& bones = SampleBones();
  for (std::size_t i = 0; i < bones.size(); ++i) {
    TceObjectRecord bone;
    bone.id = static_cast<std::int32_t>(i);
    bone.name = bones[i].name;
    bone.parentId = bones[i].parent;
    bone.parentName = bones[i].parent < 0 ? "" : bones[bones[i].parent].name;
    MatrixTranslation(bone.bindWorld, bones[i].x, bones[i].y, bones[i].z);
    doc.objects.push_back(bone);
  }
  TceObjectRecord body;
  body.id = static_cast<std::int32_t>(doc.objects.size());
  body.name = "Body";
  body.textureName = kSampleTexture;
  AddBox(body, {-0.3f, 1.0f, -0.15f}, {0.3f, 1.7f, 0.15f}, 1);       // torso
  AddBox(body, {-0.18f, 1.72f, -0.18f}, {0.18f, 2.08f, 0.18f}, 2);   // head
  AddBox(body, {-0.46f, 1.05f, -0.08f}, {-0.32f, 1.65f, 0.08f}, 1);  // arms
  AddBox(body, {0.32f, 1.05f, -0.08f}, {0.46f, 1.65f, 0.08f}, 1);
  AddBox(body, {0.11f, 0.52f, -0.09f}, {0.29f, 0.98f, 0.09f}, 3);  // thighs
  AddBox(body, {-0.29f, 0.52f, -0.09f}, {-0.11f, 0.98f, 0.09f}, 5);
  AddBox(body, {0.12f, 0.0f, -0.12f}, {0.28f, 0.5f, 0.08f}, 4);  // calves
  AddBox(body, {-0.28f, 0.0f, -0.12f}, {-0.12f, 0.5f, 0.08f}, 6);
  doc.objects.push_back(body);
  return doc;
}

// A cycle of 30 frames, frames 0 to 38 in the file, so that the range the tool plays (4 to 34)
// loops without a jump. Rotation keys are stored as the exporter writes them: the first as the
// angle relative to the parent, each later one as the change since the key before.
inline TaeDocument SampleMotion(float thighSwing, float kneeBend, float bob, float lean) {
  TaeDocument doc;
  doc.version = kTaeVersion21;
  doc.lastFrame = 38;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  const auto& bones = SampleBones();
  const float kTwoPi = 6.2831853f;
  auto phase = [&](int frame) { return kTwoPi * static_cast<float>(frame - 4) / 30.0f; };
  // Angle of bone at frame, radians about +x as the file stores it (the loader turns the other
  // way): a positive lean tips the spine forward, a positive bend folds the knee back.
  auto angle = [&](int bone, int frame) -> float {
    const float p = phase(frame);
    switch (bone) {
      case 1:
        return -lean;
      case 3:
        return thighSwing * std::sin(p);
      case 5:
        return -thighSwing * std::sin(p);
      case 4:
        return -kneeBend * (0.5f + 0.5f * std::sin(p + 1.6f));
      case 6:
        return -kneeBend * (0.5f - 0.5f * std::sin(p + 1.6f));
      default:
        return 0.0f;
    }
  };
  for (std::size_t i = 0; i < bones.size(); ++i) {
    TaeObjectRecord entry;
    entry.id = static_cast<std::int32_t>(i);
    entry.name = bones[i].name;
    entry.parentId = bones[i].parent;
    entry.parentName = bones[i].parent < 0 ? "" : bones[bones[i].parent].name;
    MatrixTranslation(entry.matrix, bones[i].x, bones[i].y, bones[i].z);
    for (int frame = 0; frame <= doc.lastFrame; frame += 2) {
      const float t = static_cast<float>(frame);
      if (i == 0) {
        AnimKey key;
        key.time = t;
        key.position = {0.0f, 1.0f + bob * std::cos(2.0f * phase(frame)), 0.0f};
        entry.positionKeys.push_back(key);
      } else if (i != 2) {
        AnimKey key;
        key.time = t;
        const float delta =
            frame == 0 ? angle(static_cast<int>(i), 0)
                       : angle(static_cast<int>(i), frame) - angle(static_cast<int>(i), frame - 2);
        key.rotation = {delta, 1.0f, 0.0f, 0.0f};
        entry.rotationKeys.push_back(key);
      }
    }
    doc.objects.push_back(entry);
  }
  return doc;
}

// A 64 × 64 uncompressed 24-bit Targa: a checker of two warm colours.
inline std::vector<std::uint8_t> SampleTextureBytes() {
  std::vector<std::uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = 64;
  bytes[14] = 64;
  bytes[16] = 24;
  bytes[17] = 0x20;  // top row first
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
      bytes.push_back(dark ? 0x30 : 0x60);  // blue
      bytes.push_back(dark ? 0x60 : 0xB0);  // green
      bytes.push_back(dark ? 0xC0 : 0xF0);  // red
    }
  }
  return bytes;
}

// Writes hero.tce, hero.tga, walk.tae and run.tae into folder. False with *error on failure.
inline bool WriteSampleFiles(const std::string& folder, std::string* error) {
  const std::vector<std::uint8_t> texture = SampleTextureBytes();
  if (!WriteFileAtomically(JoinPath(folder, kSampleTexture), texture.data(), texture.size())) {
    *error = "cannot write the texture";
    return false;
  }
  return WriteTce(JoinPath(folder, "hero.tce"), SampleCharacter(), error) &&
         WriteTae(JoinPath(folder, "walk.tae"), SampleMotion(0.45f, 0.6f, 0.03f, 0.05f), error) &&
         WriteTae(JoinPath(folder, "run.tae"), SampleMotion(0.9f, 1.3f, 0.07f, 0.3f), error);
}

}  // namespace tervalo::testing
