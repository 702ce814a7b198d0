// The `tervalo pose` verb, run as a program on files written here, against the same loads and
// pose done in process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../anim/test_characters.h"
#include "anim/character_pose.h"
#include "anim/motion_playback.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "support/recording_ui.h"

namespace tervalo {
namespace {

using testing::AxisAngle;
using testing::PositionKey;
using testing::RotationKey;
using testing::RotationTranslation;

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun Tervalo(const std::string& arguments) {
  const std::string command =
      std::string(TERVALO_BIN_DIR) + "/tervalo " + arguments + " 2>/dev/null";
  ToolRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Bip01 at the root, Bip01 Spine under it, and a three-vertex mesh whose name has a byte above
// 0x7F: one vertex on each bone and one shared half and half.
std::vector<TceObjectRecord> CharacterRecords() {
  std::vector<TceObjectRecord> records(3);
  records[0].id = 0;
  records[0].name = "Bip01";
  records[0].bindWorld = RotationTranslation(AxisAngle({0, 1, 0}, 0.3f), 0, 1, 0);
  records[1].id = 1;
  records[1].name = "Bip01 Spine";
  records[1].parentId = 0;
  records[1].parentName = "Bip01";
  records[1].bindWorld = RotationTranslation(AxisAngle({1, 0, 0}, -0.4f), 0, 2.5f, 0.25f);
  records[2].id = 2;
  records[2].name = "Body\xE9";
  records[2].bindWorld = RotationTranslation(Quaternion{}, 0, 0, 0);
  for (int v = 0; v < 3; ++v) {
    MeshVertex vertex;
    vertex.position = {0.5f * v, 1.0f + v, 0.1f};
    vertex.normal = {0, 0, 1};
    vertex.tu = 0.5f;
    vertex.tv = 0.25f * v;
    records[2].vertices.push_back(vertex);
  }
  records[2].indices = {0, 1, 2};
  records[2].weights = {VertexWeights{{BoneWeight{1.0f, 0, 0}}},
                        VertexWeights{{BoneWeight{1.0f, 1, 0}}},
                        VertexWeights{{BoneWeight{0.5f, 0, 0}, BoneWeight{0.5f, 1, 0}}}};
  return records;
}

TaeObjectRecord AnimatedBone(const TceObjectRecord& bone, bool quaternions) {
  TaeObjectRecord entry;
  entry.id = bone.id;
  entry.name = bone.name;
  entry.parentId = bone.parentId;
  entry.parentName = bone.parentName;
  entry.matrix = bone.bindWorld;
  for (int k = 0; k <= 20; k += 5) {
    const float t = static_cast<float>(k);
    entry.positionKeys.push_back(PositionKey(t, 0.1f * t, 1.0f + 0.05f * t, -0.02f * t));
    AnimKey rotation;
    rotation.time = t;
    if (quaternions) {
      rotation.rotation = AxisAngle(VectorNormalize({1, 2, 0.5f}), 0.07f * t + 0.2f);
    } else {
      // Angle in w, unit axis in x, y, z: the first key relative to the parent, later ones the
      // change since the key before.
      const Vector3 axis = VectorNormalize({0.3f, 1, -0.2f});
      rotation.rotation = {k == 0 ? 0.3f : 0.15f, axis.x, axis.y, axis.z};
    }
    entry.rotationKeys.push_back(rotation);
  }
  return entry;
}

// The character and an animation of it over frames 0 to 20: revision 1 and quaternion keys for
// the viewer, revision 2.1 and axis-angle keys for the motion tool.
void WriteCharacterFiles(bool tool, const std::string& tceName, const std::string& taeName) {
  TceDocument tce;
  tce.revision = tool ? kTceRevision21 : kTceRevision1;
  tce.firstFrame = 0;
  tce.lastFrame = 20;
  (tool ? tce.frameRate : tce.frameSpeed) = 30;
  tce.ticksPerFrame = 160;
  tce.objects = CharacterRecords();
  std::string error;
  ASSERT_TRUE(WriteTce(tceName, tce, &error)) << error;
  TaeDocument tae;
  tae.version = tool ? kTaeVersion21 : kTaeVersion1;
  tae.firstFrame = 0;
  tae.lastFrame = 20;
  tae.frameSpeed = 30;
  tae.ticksPerFrame = 160;
  tae.objects = {AnimatedBone(tce.objects[0], !tool), AnimatedBone(tce.objects[1], !tool)};
  ASSERT_TRUE(WriteTae(taeName, tae, &error)) << error;
}

void WriteViewerFiles() { WriteCharacterFiles(false, "viewer.tce", "viewer.tae"); }

void WriteToolFiles() { WriteCharacterFiles(true, "tool.tce", "walk.tae"); }

// The printed name's bytes: each \u00XX escape stands for one byte, which the JSON reader hands
// back as the UTF-8 of code point XX.
std::string NameBytes(const std::string& utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC0 && i + 1 < utf8.size()) {
      bytes +=
          static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      bytes += static_cast<char>(c);
    }
  }
  return bytes;
}

template <class Object>
void ExpectSameAsPrinted(const nlohmann::json& printed, float frame,
                         const std::vector<Object>& objects) {
  ASSERT_EQ(printed["frame"].get<double>(), static_cast<double>(frame));
  const nlohmann::json& list = printed["objects"];
  ASSERT_EQ(list.size(), objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const nlohmann::json& o = list[i];
    EXPECT_EQ(o["id"].get<int>(), static_cast<int>(i));
    EXPECT_EQ(NameBytes(o["name"].get<std::string>()), std::string(objects[i].name));
    ASSERT_EQ(o["currentWorld"].size(), 16u);
    for (int n = 0; n < 16; ++n) {
      // "%.9g" reads back to the very float.
      EXPECT_EQ(o["currentWorld"][n].get<float>(), objects[i].currentWorld.Data()[n]) << i;
    }
    const std::vector<MeshVertex>& vertices = objects[i].deformedVertices;
    ASSERT_EQ(o["deformedVertices"].size(), vertices.size()) << i;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
      const MeshVertex& m = vertices[v];
      const float expected[8] = {m.position.x, m.position.y, m.position.z, m.normal.x,
                                 m.normal.y,   m.normal.z,   m.tu,         m.tv};
      for (int k = 0; k < 8; ++k) EXPECT_EQ(o["deformedVertices"][v][k].get<float>(), expected[k]);
    }
  }
}

TEST(PoseVerb, ViewerModePrintsThePoseOfTheViewerLoaders) {
  WriteViewerFiles();
  const ToolRun run = Tervalo("pose --frame 7.5 viewer.tce viewer.tae --json");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\"Body\\u00E9\""), std::string::npos) << "name byte 0xE9 escaped";
  Scene scene;
  ScopedRecordingUi quiet;
  ASSERT_EQ(LoadTce(scene, "viewer.tce"), S_OK);
  ASSERT_EQ(LoadTae(scene, "viewer.tae"), S_OK);
  PoseCharacter(scene.header->objects, 7.5f, ViewerVariant());
  ExpectSameAsPrinted(nlohmann::json::parse(run.out), 7.5f, scene.header->objects);
  EXPECT_TRUE(nlohmann::json::parse(run.out)["objects"][0]["deformedVertices"].empty());
}

TEST(PoseVerb, ToolModePosesTheMotionAndAveragesSeams) {
  WriteToolFiles();
  const ToolRun run =
      Tervalo("pose --tool --motion 0 --frame 12 tool.tce walk.tae --json --dump-dir .");
  ASSERT_EQ(run.status, 0) << run.out;
  ToolCharacter character;
  ScopedRecordingUi quiet;
  ASSERT_EQ(LoadTce(character, "tool.tce"), S_OK);
  ASSERT_EQ(LoadTae(character, "walk.tae", "."), S_OK);
  ASSERT_TRUE(PoseMotionFrame(character, 0, 12.0f));
  ExpectSameAsPrinted(nlohmann::json::parse(run.out), 12.0f, character.objects);
  // Frame 12 lies between keys: the mesh has moved off its bind pose.
  EXPECT_NE(character.objects[2].deformedVertices[0].position,
            character.objects[2].vertices[0].position);
}

TEST(PoseVerb, RefusalsAndUsage) {
  WriteViewerFiles();
  WriteToolFiles();
  struct Case {
    const char* arguments;
    int status;
  } cases[] = {
      {"pose --help", 0},
      {"pose --frame 3 viewer.tce viewer.tae", 0},
      {"pose --tool --frame 3 tool.tce", 0},  // no motion: the bind pose
      {"pose viewer.tce", 2},                 // no frame
      {"pose --frame x viewer.tce", 2},
      {"pose --frame 3", 2},
      {"pose --frame 3 --motion 0 viewer.tce", 2},  // --motion without --tool
      {"pose --frame 3 viewer.tae", 2},             // a character first
      {"pose --frame 3 viewer.tce viewer.tce", 2},
      {"pose --frame 3 --wireframe viewer.tce", 2},
      {"pose --tool --motion 1 --frame 3 tool.tce walk.tae", 2},  // one motion loaded
      {"pose --tool --motion -1 --frame 3 tool.tce walk.tae", 2},
      {"pose --frame 3 missing.tce", 1},
      {"pose --frame 3 tool.tce", 1},           // revision 2.1 refused by the viewer
      {"pose --tool --frame 3 viewer.tce", 1},  // revision 1 refused by the tool
      {"pose --tool --frame 3 tool.tce viewer.tae", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Tervalo(c.arguments).status, c.status) << c.arguments;
}

}  // namespace
}  // namespace tervalo
