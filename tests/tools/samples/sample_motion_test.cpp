// The sample motions as the players pose them: the exported tracks reproduce the scene's own
// evaluation, every motion loops without a seam over the motion tool's range, and the viewer's
// files (the revision-1 pair, the CHS file and the ASE scene) pose as the motion tool poses
// the plug-ins' files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/character_pose.h"
#include "anim/motion_playback.h"
#include "anim/track_sampling.h"
#include "ase/ase_loader.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/revision_one.h"
#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "platform/modelhost/memory_scene.h"
#include "platform/modelhost/scene_file.h"
#include "sample_fixture.h"
#include "support/recording_ui.h"
#include "tools/samples/hero_scene.h"

namespace tervalo::samples {
namespace {

using testing::AxesGap;
using testing::SampleFolder;
using testing::SamplePath;
using testing::TranslationGap;

constexpr const char* kMotions[] = {"walk", "run", "idle"};

// Bone matrices may differ by the exporters' rounding (four decimals in the TCE bind matrices,
// positions left out while they move less than 0.001) and the ASE text's four decimals; the
// sample stays near 1e-4.
constexpr float kBoneTolerance = 1e-3f;
constexpr float kVertexTolerance = 2e-3f;

// The motion tool's character with all three motions (motion i is kMotions[i]).
void LoadTool(ToolCharacter& tool) {
  ASSERT_EQ(LoadTce(tool, SamplePath("hero.tce")), S_OK);
  for (const char* m : kMotions) {
    ASSERT_EQ(LoadTae(tool, SamplePath(std::string(m) + ".tae"), SampleFolder()), S_OK) << m;
  }
}

void PoseViewer(Scene& scene, float frame) {
  PoseCharacter(std::span<CharacterObject>(scene.header->objects), frame, ViewerVariant());
}

// Compares every object's world matrix and deformed vertices of a viewer scene with the tool's.
void ExpectSamePose(const Scene& viewer, const ToolCharacter& tool, float tolerance,
                    float vertexTolerance, const std::string& what) {
  ASSERT_EQ(viewer.ObjectCount(), tool.ObjectCount());
  for (int i = 0; i < tool.ObjectCount(); ++i) {
    const CharacterObject& v = viewer.header->objects[static_cast<std::size_t>(i)];
    const ToolObject& t = tool.objects[static_cast<std::size_t>(i)];
    ASSERT_LT(TranslationGap(v.currentWorld, t.currentWorld), tolerance) << what << " " << t.name;
    ASSERT_LT(AxesGap(v.currentWorld, t.currentWorld), tolerance) << what << " " << t.name;
    ASSERT_EQ(v.deformedVertices.size(), t.deformedVertices.size()) << what << " " << t.name;
    float worst = 0.0f;
    for (std::size_t k = 0; k < t.deformedVertices.size(); ++k) {
      worst = std::max(
          worst, VectorLength(v.deformedVertices[k].position - t.deformedVertices[k].position));
    }
    ASSERT_LT(worst, vertexTolerance) << what << " " << t.name;
  }
}

TEST(SampleMotions, ExportedMotionsPoseAsTheScenesOwnEvaluation) {
  ScopedRecordingUi recording;
  ToolCharacter tool;
  LoadTool(tool);
  for (int m = 0; m < 3; ++m) {
    const std::string scenePath = SamplePath(std::string(kMotions[m]) + ".scene.json");
    std::string error;
    std::unique_ptr<modelhost::MemoryScene> scene = modelhost::LoadSceneFile(scenePath, &error);
    ASSERT_TRUE(scene) << error;
    const MotionRecord* motion = tool.motionTable.GetMotion(m);
    ASSERT_NE(motion, nullptr);
    float moved = 0.0f;
    for (int frame = motion->startFrame; frame <= motion->endFrame; ++frame) {
      ASSERT_TRUE(PoseMotionFrame(tool, m, static_cast<float>(frame)));
      for (const ToolObject& o : tool.objects) {
        if (!IsBipedName(o.name) && std::strcmp(o.name, "Sword") != 0) continue;
        modelhost::MemoryNode* node = scene->FindNode(o.name);
        ASSERT_NE(node, nullptr) << o.name;
        const Matrix4 host = testing::SystemMatrix(node->GetNodeTM(frame * scene->ticksPerFrame));
        ASSERT_LT(TranslationGap(o.currentWorld, host), kBoneTolerance)
            << kMotions[m] << " frame " << frame << " " << o.name;
        ASSERT_LT(AxesGap(o.currentWorld, host), kBoneTolerance)
            << kMotions[m] << " frame " << frame << " " << o.name;
        moved = std::max(moved, TranslationGap(o.currentWorld, o.bindWorld));
      }
    }
    // Something moves: a hand or a foot leaves its bind place by more than 2 cm.
    EXPECT_GT(moved, 0.02f) << kMotions[m];
  }
  EXPECT_EQ(recording.ui.messages.size(), 0u);
}

// The tool plays startFrame … endFrame − 1 and then startFrame again: the pose at endFrame
// must be the pose at startFrame, while the frames between differ.
TEST(SampleMotions, LoopWithoutASeamOverTheMotionToolsRange) {
  ScopedRecordingUi recording;
  ToolCharacter tool;
  LoadTool(tool);
  for (int m = 0; m < 3; ++m) {
    const MotionRecord* motion = tool.motionTable.GetMotion(m);
    ASSERT_NE(motion, nullptr);
    auto pose = [&](float frame) {
      EXPECT_TRUE(PoseMotionFrame(tool, m, frame));
      std::vector<Matrix4> worlds;
      for (const ToolObject& o : tool.objects) worlds.push_back(o.currentWorld);
      return worlds;
    };
    const std::vector<Matrix4> start = pose(static_cast<float>(motion->startFrame));
    const std::vector<Matrix4> end = pose(static_cast<float>(motion->endFrame));
    const std::vector<Matrix4> middle =
        pose(static_cast<float>((motion->startFrame + motion->endFrame) / 2));
    float seam = 0.0f;
    float swing = 0.0f;
    for (std::size_t i = 0; i < start.size(); ++i) {
      seam = std::max({seam, TranslationGap(start[i], end[i]), AxesGap(start[i], end[i])});
      swing = std::max(swing, TranslationGap(start[i], middle[i]));
    }
    EXPECT_LT(seam, 1e-3f) << kMotions[m];
    EXPECT_GT(swing, 0.01f) << kMotions[m];
  }
}

TEST(SampleMotions, RevisionOneFilesPoseInTheViewerAsTheOriginalsInTheMotionTool) {
  ScopedRecordingUi recording;
  ToolCharacter tool;
  LoadTool(tool);
  for (int m = 0; m < 3; ++m) {
    const std::string name = kMotions[m];
    // The set holds walk_r1.tae; the others are converted the same way here.
    std::string converted = SamplePath(name + "_r1.tae");
    if (name != "walk") {
      TaeDocument doc;
      TaeDocument r1;
      std::string error;
      const std::vector<std::uint8_t> bytes = testing::ReadBytes(SamplePath(name + ".tae"));
      ASSERT_EQ(ParseTae(bytes.data(), bytes.size(), &doc, &error), S_OK) << error;
      ASSERT_TRUE(ConvertTaeToVersion1(doc, &r1, &error)) << error;
      converted = SampleFolder() + "/" + name + "_r1.tae";
      ASSERT_TRUE(WriteTae(converted, r1, &error)) << error;
    }
    Scene viewer;
    ASSERT_EQ(LoadTce(viewer, SamplePath("hero_r1.tce")), S_OK);
    ASSERT_EQ(LoadTae(viewer, converted), S_OK);
    const MotionRecord* motion = tool.motionTable.GetMotion(m);
    for (int frame = motion->startFrame; frame <= motion->endFrame; ++frame) {
      ASSERT_TRUE(PoseMotionFrame(tool, m, static_cast<float>(frame)));
      PoseViewer(viewer, static_cast<float>(frame));
      ExpectSamePose(viewer, tool, kBoneTolerance, kVertexTolerance,
                     name + " frame " + std::to_string(frame));
    }
  }
  EXPECT_EQ(recording.ui.messages.size(), 0u);
}

// The viewer's own files of the walk: hero.chs (the revision-1 pair saved) and hero.ase (the
// walk scene as text) pose as the motion tool poses hero.tce with walk.tae.
TEST(SampleMotions, TheViewersChsAndAseFilesWalkAsTheMotionTool) {
  ScopedRecordingUi recording;
  ToolCharacter tool;
  LoadTool(tool);
  Scene chs;
  ASSERT_EQ(LoadChs(chs, SamplePath("hero.chs")), S_OK);
  Scene ase;
  AseLoadOptions noDump;
  noDump.writeDump = false;
  ASSERT_EQ(LoadAse(ase, SamplePath("hero.ase"), noDump, nullptr), S_OK);
  const MotionRecord* walk = tool.motionTable.GetMotion(0);
  for (int frame = walk->startFrame; frame <= walk->endFrame; frame += 3) {
    ASSERT_TRUE(PoseMotionFrame(tool, 0, static_cast<float>(frame)));
    PoseViewer(chs, static_cast<float>(frame));
    ExpectSamePose(chs, tool, kBoneTolerance, kVertexTolerance,
                   "hero.chs frame " + std::to_string(frame));
    PoseViewer(ase, static_cast<float>(frame));
    ExpectSamePose(ase, tool, kBoneTolerance, kVertexTolerance,
                   "hero.ase frame " + std::to_string(frame));
  }
  EXPECT_EQ(recording.ui.messages.size(), 0u);
}

// The rotations the scene files spell as axis and angle are the matrices they came from.
TEST(SampleMotions, SceneRotationsRoundTripThroughAxisAndAngle) {
  const float pi = 3.14159265f;
  const struct {
    modelhost::Point3 axis;
    float angle;
  } cases[] = {{{0, 0, 1}, 0.0f},       {{1, 0, 0}, 0.5f},           {{0, 1, 0}, -1.2f},
               {{0, 0, 1}, pi},         {{0.6f, 0.0f, 0.8f}, 3.1f},  {{1, 1, 1}, 2.0f},
               {{0, 1, 0}, pi - 1e-4f}, {{0.3f, -0.9f, 0.3f}, 1e-3f}};
  for (const auto& c : cases) {
    const modelhost::Matrix3 m =
        modelhost::RotAngleAxisMatrix(modelhost::Normalize(c.axis), c.angle);
    modelhost::Point3 axis;
    double degrees = 0.0;
    RotationAxisAngle(m, &axis, &degrees);
    EXPECT_GE(degrees, 0.0);
    EXPECT_LE(degrees, 180.0);
    modelhost::Matrix3 back;
    modelhost::RightHandRotation(axis, static_cast<float>(degrees)).MakeMatrix(back);
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(back.GetRow(r)[k], m.GetRow(r)[k], 2e-5f) << c.angle << " row " << r;
      }
    }
  }
}

}  // namespace
}  // namespace tervalo::samples
