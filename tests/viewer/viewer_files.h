// Files the viewer tests load: a small revision-1 character (one bone and a red quad skinned to
// it, facing the start camera), a version-1 walk that moves the bone, their 2.1 counterparts,
// and a TGA texture. Written with the format writers into a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "math/matrix4.h"
#include "support/scratch_dir.h"

namespace tervalo::test {

inline Matrix4 TranslationMatrix(float x, float y, float z) {
  Matrix4 m;
  MatrixTranslation(m, x, y, z);
  return m;
}

// "Bip01" at (0, 500, 0) and "Body", a quad of 800 × 800 units around (0, 500, 0) in the z = 0
// plane, red, textured with textureName, every vertex bound to the bone. From the start camera
// (0, 500, -2500) it covers the middle of the picture.
inline TceDocument QuadCharacter(int revision, const std::string& textureName) {
  TceDocument doc;
  doc.revision = revision;
  if (revision == kTceRevision1) doc.title.clear();
  doc.firstFrame = 0;
  doc.lastFrame = 10;
  (revision == kTceRevision1 ? doc.frameSpeed : doc.frameRate) = 30;
  doc.ticksPerFrame = 160;

  TceObjectRecord bone;
  bone.id = 0;
  bone.name = "Bip01";
  bone.parentName = "Scene Root";
  bone.bindWorld = TranslationMatrix(0, 500, 0);
  if (revision == kTceRevision1) bone.material.diffuse = {1, 1, 1, 1};
  doc.objects.push_back(bone);

  TceObjectRecord body;
  body.id = 1;
  body.name = "Body";
  body.parentId = 0;
  body.parentName = "Bip01";
  body.material.diffuse = {1, 0, 0, 1};
  body.material.ambient = {1, 0, 0, 1};
  body.textureName = textureName;
  const float corners[4][2] = {{-400, 100}, {-400, 900}, {400, 900}, {400, 100}};
  for (const auto& c : corners) {
    MeshVertex v;
    v.position = {c[0], c[1], 0.0f};
    v.normal = {0.0f, 0.0f, -1.0f};
    v.tu = c[0] < 0 ? 0.0f : 1.0f;
    v.tv = c[1] < 500 ? 1.0f : 0.0f;
    body.vertices.push_back(v);
    VertexWeights w;
    w.links.push_back({1.0f, 0});
    body.weights.push_back(w);
  }
  // Clockwise as seen from the camera: the front faces.
  body.indices = {0, 1, 2, 0, 2, 3};
  doc.objects.push_back(body);
  return doc;
}

// Frames 0 to 10 at 30 ms a frame; the bone slides from x = 0 at frame 0 to x = 1000 at 10.
inline TaeDocument SlideAnimation(int version) {
  TaeDocument doc;
  doc.version = version;
  if (version == kTaeVersion1) doc.title.clear();
  doc.firstFrame = 0;
  doc.lastFrame = 10;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  TaeObjectRecord bone;
  bone.name = "Bip01";
  bone.parentName = "Scene Root";
  bone.matrix = TranslationMatrix(0, 500, 0);
  AnimKey first;
  first.time = 0;
  first.position = {0, 500, 0};
  AnimKey last;
  last.time = 10;
  last.position = {1000, 500, 0};
  bone.positionKeys = {first, last};
  AnimKey still;
  still.rotation = {1, 0, 0, 0};
  bone.rotationKeys = {still};
  doc.objects.push_back(bone);
  return doc;
}

inline std::string WriteCharacter(const std::filesystem::path& path, int revision,
                                  const std::string& textureName = "") {
  std::string error;
  EXPECT_TRUE(WriteTce(path.string(), QuadCharacter(revision, textureName), &error)) << error;
  return path.string();
}

inline std::string WriteAnimation(const std::filesystem::path& path, int version) {
  std::string error;
  EXPECT_TRUE(WriteTae(path.string(), SlideAnimation(version), &error)) << error;
  return path.string();
}

// An uncompressed 24-bit TGA of one colour (0xRRGGBB), rows bottom first.
inline void WriteTga(const std::filesystem::path& path, int width, int height, std::uint32_t rgb) {
  std::vector<std::uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = static_cast<std::uint8_t>(width);
  bytes[13] = static_cast<std::uint8_t>(width >> 8);
  bytes[14] = static_cast<std::uint8_t>(height);
  bytes[15] = static_cast<std::uint8_t>(height >> 8);
  bytes[16] = 24;
  for (int i = 0; i < width * height; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(rgb));
    bytes.push_back(static_cast<std::uint8_t>(rgb >> 8));
    bytes.push_back(static_cast<std::uint8_t>(rgb >> 16));
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::string DataFile(const std::string& relative) {
  return std::string(TERVALO_TEST_DATA) + "/" + relative;
}

}  // namespace tervalo::test
