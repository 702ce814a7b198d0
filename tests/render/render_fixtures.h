// The characters the drawing tests render, written with the file writers: a small figure (legs,
// torso and head in one skinned mesh, an arm skinned to its own bone) with two checker textures,
// in the viewer's revision 1 at viewer scale and in revision 2.1 at the motion tool's scale,
// each with an animation that turns the figure about +y and swings the arm out.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "charfile/records.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "math/matrix4.h"
#include "math/quaternion.h"

namespace tervalo::test {

inline constexpr float kDegrees = 3.14159265f / 180.0f;

// A 24-bit BMP of width × height whose pixel (x, y), y from the top, is colour(x, y) as 0xRRGGBB.
template <class Colour>
void WriteBmp24(const std::string& path, int width, int height, Colour colour) {
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes * height);
  std::vector<std::uint8_t> b;
  const auto put16 = [&b](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  b.push_back('B');
  b.push_back('M');
  put32(54 + dataSize);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  put16(1);
  put16(24);
  put32(0);
  put32(dataSize);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y);
      b.push_back(static_cast<std::uint8_t>(c));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
      b.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    for (int p = width * 3; p < rowBytes; ++p) b.push_back(0);
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A mesh under construction: boxes with outward faces that the device's counter-clockwise
// culling keeps when seen from outside, each vertex bound rigidly to one bone.
struct MeshBuilder {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<VertexWeights> weights;

  void Face(const Vector3& centre, const Vector3& n, const Vector3& right, const Vector3& up,
            std::uint16_t bone) {
    const auto base = static_cast<std::uint16_t>(vertices.size());
    const Vector3 corners[4] = {centre - right + up, centre + right + up, centre + right - up,
                                centre - right - up};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 4; ++c) {
      MeshVertex v;
      v.position = corners[c];
      v.normal = n;
      v.tu = uv[c][0];
      v.tv = uv[c][1];
      vertices.push_back(v);
      VertexWeights w;
      w.links.push_back(BoneWeight{1.0f, bone, 0});
      weights.push_back(w);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(base + i));
  }

  // The box from lo to hi; (p1 - p0) × (p2 - p0) of every triangle points out of the box.
  void Box(const Vector3& lo, const Vector3& hi, std::uint16_t bone) {
    const Vector3 c = (lo + hi) * 0.5f;
    const Vector3 h = (hi - lo) * 0.5f;
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
      for (const float sign : {-1.0f, 1.0f}) {
        const Vector3 n = axes[a] * sign;
        const Vector3 upAxis = a == 1 ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
        const Vector3 rightAxis = VectorCross(n, upAxis);
        const Vector3 extent{h.x, h.y, h.z};
        const auto scaled = [&extent](const Vector3& v) {
          return Vector3{v.x * extent.x, v.y * extent.y, v.z * extent.z};
        };
        const Vector3 faceCentre = c + scaled(n);
        Face(faceCentre, n, scaled(rightAxis), scaled(upAxis), bone);
      }
    }
  }
};

inline Matrix4 TranslationMatrix(float x, float y, float z) {
  Matrix4 m;
  MatrixTranslation(m, x, y, z);
  return m;
}

// Object ids of the figure.
inline constexpr std::uint16_t kRootBone = 0;
inline constexpr std::uint16_t kSpineBone = 1;
inline constexpr std::uint16_t kArmBone = 2;

inline MaterialRecord FigureMaterial() {
  MaterialRecord m;
  m.diffuse = {0.9f, 0.9f, 0.9f, 1.0f};
  m.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  return m;
}

// The figure at scale s (s = 1: 2.45 units tall, feet at y = 0, facing -z).
inline TceDocument FigureDocument(int revision, float s) {
  TceDocument doc;
  doc.revision = revision;
  doc.firstFrame = 0;
  doc.lastFrame = 20;
  doc.frameRate = 30;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  const auto bone = [&](std::int32_t id, const char* name, std::int32_t parent,
                        const char* parentName, float x, float y, float z) {
    TceObjectRecord r;
    r.id = id;
    r.name = name;
    r.parentId = parent;
    r.parentName = parentName;
    r.bindWorld = TranslationMatrix(x * s, y * s, z * s);
    r.material = FigureMaterial();
    return r;
  };
  const auto mesh = [](std::int32_t id, const char* name, const char* textureName,
                       const MeshBuilder& built) {
    TceObjectRecord r;
    r.id = id;
    r.name = name;
    r.material = FigureMaterial();
    r.textureName = textureName;
    r.vertices = built.vertices;
    r.indices = built.indices;
    r.weights = built.weights;
    return r;
  };
  doc.objects.push_back(bone(0, "Bip01", -1, "", 0.0f, 1.0f, 0.0f));
  doc.objects.push_back(bone(1, "Bip01 Spine", 0, "Bip01", 0.0f, 1.4f, 0.0f));
  doc.objects.push_back(bone(2, "Bip01 R UpperArm", 1, "Bip01 Spine", 0.52f, 1.95f, 0.0f));

  MeshBuilder body;
  body.Box({-0.35f * s, 0.0f, -0.15f * s}, {-0.05f * s, 1.0f * s, 0.15f * s}, kRootBone);
  body.Box({0.05f * s, 0.0f, -0.15f * s}, {0.35f * s, 1.0f * s, 0.15f * s}, kRootBone);
  body.Box({-0.4f * s, 1.0f * s, -0.2f * s}, {0.4f * s, 2.0f * s, 0.2f * s}, kSpineBone);
  body.Box({-0.18f * s, 2.05f * s, -0.18f * s}, {0.18f * s, 2.45f * s, 0.18f * s}, kSpineBone);
  doc.objects.push_back(mesh(3, "Body", "skin.bmp", body));

  MeshBuilder arm;
  arm.Box({0.42f * s, 1.1f * s, -0.1f * s}, {0.62f * s, 1.95f * s, 0.1f * s}, kArmBone);
  doc.objects.push_back(mesh(4, "Arm", "cloth.bmp", arm));
  return doc;
}

// The figure's turn (about +y, 0 to 40 degrees) and arm swing (about +z, 0 to -100 degrees,
// outwards) over frames 0, 10 and 20. Version 1 keys are quaternions relative to the parent;
// version 2.1 keys are the exporter's raw form: the first the rotation itself, each later one the
// change since the key before, stored as the negated angle and the axis.
inline TaeDocument WaveDocument(int version, const TceDocument& figure) {
  TaeDocument doc;
  doc.version = version;
  doc.firstFrame = 0;
  doc.lastFrame = 20;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  const auto entry = [&](std::int32_t id, const Vector3& axis, float totalDegrees, int keys) {
    const TceObjectRecord& bone = figure.objects[static_cast<std::size_t>(id)];
    TaeObjectRecord r;
    r.id = id;
    r.name = bone.name;
    r.parentId = bone.parentId;
    r.parentName = bone.parentName;
    r.matrix = bone.bindWorld;
    r.material = bone.material;
    for (int k = 0; k < keys; ++k) {
      AnimKey key;
      key.time = static_cast<float>(10 * k);
      if (version == kTaeVersion1) {
        QuaternionFromAxisAngle(key.rotation, axis, totalDegrees * kDegrees * k / 2.0f);
      } else {
        const float step = k == 0 ? 0.0f : totalDegrees * kDegrees / 2.0f;
        key.rotation = {-step, axis.x, axis.y, axis.z};
      }
      r.rotationKeys.push_back(key);
    }
    return r;
  };
  // Every entry's parent must come before it, so the spine is named too, without keys.
  doc.objects.push_back(entry(kRootBone, {0, 1, 0}, 40.0f, 3));
  doc.objects.push_back(entry(kSpineBone, {0, 1, 0}, 0.0f, 0));
  doc.objects.push_back(entry(kArmBone, {0, 0, 1}, -100.0f, 3));
  return doc;
}

// An orange and cream checker for the body, blue and white stripes for the arm.
inline void WriteFigureTextures(const std::string& folder) {
  WriteBmp24(folder + "/skin.bmp", 32, 32, [](int x, int y) -> std::uint32_t {
    return ((x / 8 + y / 8) % 2 == 0) ? 0xE07020 : 0xF0E0C0;
  });
  WriteBmp24(folder + "/cloth.bmp", 16, 16,
             [](int, int y) -> std::uint32_t { return (y / 4) % 2 == 0 ? 0x2040C0 : 0xFFFFFF; });
}

// Scales of the two programs' views: the viewer's start camera stands 2500 units in front of
// the origin, the motion tool's 10.
inline constexpr float kViewerScale = 400.0f;
inline constexpr float kToolScale = 1.0f;

struct FigureFiles {
  std::string viewerCharacter;       // figure1.tce, revision 1
  std::string viewerAnimation;       // wave1.tae, version 1
  std::string toolCharacter;         // figure.tce, revision 2.1
  std::string toolMotion;            // wave.tae, version 2.1
  std::string emptyToolCharacter;    // empty.tce, revision 2.1 without objects
  std::string emptyViewerCharacter;  // empty1.tce, revision 1 without objects
};

inline FigureFiles WriteFigureFiles(const std::string& folder) {
  FigureFiles f;
  f.viewerCharacter = folder + "/figure1.tce";
  f.viewerAnimation = folder + "/wave1.tae";
  f.toolCharacter = folder + "/figure.tce";
  f.toolMotion = folder + "/wave.tae";
  f.emptyToolCharacter = folder + "/empty.tce";
  f.emptyViewerCharacter = folder + "/empty1.tce";
  WriteFigureTextures(folder);
  std::string error;
  const TceDocument viewer = FigureDocument(kTceRevision1, kViewerScale);
  EXPECT_TRUE(WriteTce(f.viewerCharacter, viewer, &error)) << error;
  EXPECT_TRUE(WriteTae(f.viewerAnimation, WaveDocument(kTaeVersion1, viewer), &error)) << error;
  const TceDocument tool = FigureDocument(kTceRevision21, kToolScale);
  EXPECT_TRUE(WriteTce(f.toolCharacter, tool, &error)) << error;
  EXPECT_TRUE(WriteTae(f.toolMotion, WaveDocument(kTaeVersion21, tool), &error)) << error;
  TceDocument empty;
  empty.lastFrame = 20;
  EXPECT_TRUE(WriteTce(f.emptyToolCharacter, empty, &error)) << error;
  empty.revision = kTceRevision1;
  EXPECT_TRUE(WriteTce(f.emptyViewerCharacter, empty, &error)) << error;
  return f;
}

}  // namespace tervalo::test
