// The small character that scripts/demo shows lives in tests/data/demo. It is made here with the
// writers, so the bundled bytes never drift from them; TERVALO_UPDATE_DEMO=1 rewrites the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "support/recording_ui.h"

namespace tervalo {
namespace {

Matrix4 At(float x, float y, float z) {
  Matrix4 m;
  MatrixTranslation(m, x, y, z);
  return m;
}

// A pelvis, spine and head, and a box-shaped body skinned to them. The bind matrices are pure
// translations, whose inverses are exact, so the CHS bytes do not depend on float rounding.
TceDocument Hero(int revision) {
  TceDocument doc;
  doc.revision = revision;
  if (revision == kTceRevision1) doc.title.clear();
  doc.frameRate = 30;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  const char* names[] = {"Bip01", "Bip01 Spine", "Bip01 Head"};
  const float heights[] = {40.0f, 50.0f, 70.0f};
  doc.objects.resize(4);
  for (int i = 0; i < 3; ++i) {
    TceObjectRecord& bone = doc.objects[i];
    bone.id = i;
    bone.name = names[i];
    bone.parentId = i - 1;
    bone.parentName = i == 0 ? "" : names[i - 1];
    bone.bindWorld = At(0, heights[i], 0);
  }
  TceObjectRecord& body = doc.objects[3];
  body.id = 3;
  body.name = "Body";
  body.textureName = "hero.bmp";
  body.bindWorld = At(0, 0, 0);
  body.material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  body.material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  for (int corner = 0; corner < 8; ++corner) {
    MeshVertex v;
    const float x = (corner & 1) ? 8.0f : -8.0f;
    const float y = (corner & 2) ? 75.0f : 30.0f;
    const float z = (corner & 4) ? 5.0f : -5.0f;
    v.position = {x, y, z};
    v.normal = {x / 8.0f * 0.5773503f, y > 50.0f ? 0.5773503f : -0.5773503f, z / 5.0f * 0.5773503f};
    v.tu = (corner & 1) ? 1.0f : 0.0f;
    v.tv = (corner & 2) ? 0.0f : 1.0f;
    body.vertices.push_back(v);
    VertexWeights w;
    if (y < 50.0f) {
      w.links = {{1.0f, 0, 0}};
    } else {
      w.links = {{0.5f, 1, 0}, {0.5f, 2, 0}};
    }
    body.weights.push_back(w);
  }
  body.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return doc;
}

// One walk cycle of 30 frames: the pelvis bobs, the spine sways.
TaeDocument Walk(int version) {
  TaeDocument doc;
  doc.version = version;
  if (version == kTaeVersion1) doc.title.clear();
  doc.lastFrame = 30;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  const char* names[] = {"Bip01", "Bip01 Spine", "Bip01 Head"};
  const float offsets[] = {40.0f, 10.0f, 20.0f};
  doc.objects.resize(3);
  for (int i = 0; i < 3; ++i) {
    TaeObjectRecord& o = doc.objects[i];
    o.id = i;
    o.name = names[i];
    o.parentId = i - 1;
    o.parentName = i == 0 ? "" : names[i - 1];
    o.matrix = At(0, i == 0 ? 40.0f : i == 1 ? 50.0f : 70.0f, 0);
    for (int frame = 0; frame <= 30; frame += 15) {
      AnimKey p;
      p.time = static_cast<float>(frame);
      p.position = {0.0f, offsets[i] + (i == 0 && frame == 15 ? 2.0f : 0.0f), 0.0f};
      o.positionKeys.push_back(p);
    }
    const float sway = i == 1 ? 0.25f : 0.0f;  // radians
    for (int frame = 0; frame <= 30; frame += 15) {
      AnimKey r;
      r.time = static_cast<float>(frame);
      if (version == kTaeVersion21) {
        // The first key is the rotation relative to the parent, later ones the change since.
        const float angle = frame == 0 ? 0.0f : frame == 15 ? sway : -sway;
        r.rotation = {angle, 0.0f, 0.0f, 1.0f};
      } else {
        const float angle = frame == 15 ? sway : 0.0f;
        QuaternionFromAxisAngle(r.rotation, Vector3(0, 0, 1), angle);
      }
      o.rotationKeys.push_back(r);
    }
  }
  return doc;
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadWholeFile(path, &bytes, &error)) << path << ": " << error;
  return bytes;
}

TEST(DemoFiles, AreWhatTheWritersMake) {
  std::vector<std::uint8_t> tce;
  std::vector<std::uint8_t> tae;
  std::string error;
  ASSERT_TRUE(SerializeTce(Hero(kTceRevision21), &tce, &error)) << error;
  ASSERT_TRUE(SerializeTae(Walk(kTaeVersion21), &tae, &error)) << error;

  // The CHS file is the viewer's save of the revision-1 character with the version-1 walk.
  ScopedRecordingUi quiet;
  ASSERT_TRUE(WriteTce("demo_hero_r1.tce", Hero(kTceRevision1), &error)) << error;
  ASSERT_TRUE(WriteTae("demo_walk_r1.tae", Walk(kTaeVersion1), &error)) << error;
  Scene scene;
  ASSERT_EQ(LoadTce(scene, "demo_hero_r1.tce"), S_OK);
  ASSERT_EQ(LoadTae(scene, "demo_walk_r1.tae"), S_OK);
  ASSERT_EQ(SaveChs(scene, "demo_hero.chs"), S_OK);
  EXPECT_TRUE(quiet.ui.messages.empty());
  const std::vector<std::uint8_t> chs = Bytes("demo_hero.chs");

  const std::string folder = std::string(TERVALO_TEST_DATA) + "/demo/";
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
  } files[] = {{"hero.tce", tce}, {"walk.tae", tae}, {"hero.chs", chs}};
  const bool update = std::getenv("TERVALO_UPDATE_DEMO") != nullptr;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    if (update) {
      ASSERT_TRUE(WriteFileAtomically(folder + f.name, f.bytes.data(), f.bytes.size()));
    }
    EXPECT_EQ(Bytes(folder + f.name), f.bytes)
        << "run this test with TERVALO_UPDATE_DEMO=1 to rewrite the demo files";
  }
}

}  // namespace
}  // namespace tervalo
