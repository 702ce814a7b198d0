// The ASE writer against the character exporter: a scene with a mirrored, moved and scaled
// mesh, smoothing groups and a bitmap map with tiling, offset, turn and crop comes out of the
// viewer's ASE reader as the same vertices, normals, texture coordinates, triangles and
// weights that meshwright.dle writes for the motion tool.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ase/ase_loader.h"
#include "charfile/scene.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "exporters/host/export_plugin.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/scene_file.h"
#include "sample_fixture.h"
#include "support/recording_ui.h"
#include "tools/samples/ase_writer.h"

namespace tervalo::samples {
namespace {

constexpr char kScene[] = R"({
  "format": "tervalo-scene", "version": 1, "animationRange": [0, 4],
  "materials": [{"name": "box", "maps": [null, {"bitmap": "C:\\maps\\box.tga",
                  "tiling": [2, 1], "offset": [0.1, 0.2], "angle": 30,
                  "crop": [0.1, 0.2, 0.5, 0.6]}]}],
  "nodes": [
    {"name": "Bip01", "object": "biped", "position": [0, 0, 1],
     "keys": {"rotation": [{"frame": 0, "axis": [0, 0, 1], "angle": 0},
                           {"frame": 4, "axis": [0, 0, 1], "angle": 60}]}},
    {"name": "Bip01 Head", "parent": "Bip01", "object": "biped", "position": [0, 0, 0.5]},
    {"name": "Box", "material": "box", "position": [1, 2, 3], "scale": [-1, 2, 1],
     "rotation": {"axis": [1, 0, 0], "angle": 20},
     "object": {"type": "mesh",
       "vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0],[0,0,1],[1,0,1],[1,1,1],[0,1,1]],
       "faces": [[0,2,1],[0,3,2],{"v":[4,5,6],"smoothing":2},{"v":[4,6,7],"smoothing":2},
                 [0,1,5],[0,5,4],[3,7,6],[3,6,2],[0,4,7],[0,7,3],[1,2,6],[1,6,5]],
       "textureVertices": [[0,0],[1,0],[1,1],[0,1]],
       "textureFaces": [[0,1,2],[0,2,3],[0,1,2],[0,2,3],[0,1,2],[0,2,3],
                        [0,1,2],[0,2,3],[0,1,2],[0,2,3],[0,1,2],[0,2,3]]},
     "modifiers": [{"type": "physique", "vertices": [
       {"rigid": "Bip01"}, {"rigid": "Bip01 Head"},
       {"blended": [{"bone": "Bip01", "weight": 0.25}, {"bone": "Bip01 Head", "weight": 0.75}]},
       {"rigid": "Bip01"}, {}, {"rigid": "Bip01"}, {"rigid": "Bip01 Head"}, {"rigid": "Bip01"}]}]}
  ]
})";

TEST(AseWriter, ReadsBackAsTheCharacterExporterWritesTheScene) {
  std::string error;
  std::unique_ptr<modelhost::MemoryScene> scene = modelhost::ParseSceneText(kScene, &error);
  ASSERT_TRUE(scene) << error;

  exporters::ExportPlugin meshwright;
  ASSERT_TRUE(meshwright.Load(testing::kBinDir + "/meshwright.dle", &error)) << error;
  modelhost::MemoryInterface host(*scene);
  ASSERT_EQ(exporters::RunPluginExport(meshwright, host, "box.tce", 0, &error), 1) << error;

  ScopedRecordingUi recording;
  ToolCharacter tce;
  ASSERT_EQ(LoadTce(tce, "box.tce"), S_OK);
  recording.ui.messages.clear();  // the vertex Physique left without a bone is reported

  const std::string text = AseSceneText(*scene, "box.max");
  Scene ase;
  AseLoadOptions noDump;
  noDump.writeDump = false;
  ASSERT_EQ(LoadAseFromMemory(ase, text, "box.ase", noDump, &error), S_OK) << error;
  ASSERT_EQ(ase.ObjectCount(), 3);
  ASSERT_EQ(tce.ObjectCount(), 3);
  EXPECT_EQ(ase.header->lastFrame, 4.0f);

  const CharacterObject& a = ase.header->objects[2];
  const ToolObject& t = tce.objects[2];
  EXPECT_STREQ(a.name, "Box");
  EXPECT_STREQ(a.textureName, "box.tga");
  testing::ExpectSameMesh(a, t);
  // The root's turn arrives as chained rotation keys ending at 60 degrees about the up axis.
  const CharacterObject& root = ase.header->objects[0];
  ASSERT_EQ(root.rotationKeyCount(), 5);
  EXPECT_EQ(root.positionKeyCount(), 0);
  const Quaternion& last = root.rotationKeys.back().rotation;
  EXPECT_NEAR(std::fabs(last.w), std::cos(30.0f * 3.14159265f / 180.0f), 1e-4f);
  EXPECT_EQ(recording.ui.messages.size(), 0u);
}

}  // namespace
}  // namespace tervalo::samples
