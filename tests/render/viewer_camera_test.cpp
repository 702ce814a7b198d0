// The viewer's camera and its axis lines, drawn through a recording camera device.
#include "render/viewer_camera.h"

#include <gtest/gtest.h>

#include "math/matrix4.h"
#include "recording_camera_device.h"
#include "render/axis_lines.h"

namespace tervalo::test {
namespace {

// Ambient is recorded twice: the device's current value, which must be back at 0 after the last
// call, and the value captured with each draw, which must be full white.
TEST(AxisLines, RedGreenBlueFromTheOriginUnderFullAmbient) {
  RecordingCameraDevice device;
  DrawAxisLines(device);
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"world", "ambient", "material", "lines", "material", "lines",
                                      "material", "lines", "ambient"}));
  EXPECT_EQ(device.world, Matrix4{});
  EXPECT_EQ(device.ambient, 0u);
  // Stops the test on a wrong count, since the loop indexes device.lines up to 2.
  ASSERT_EQ(device.lines.size(), 3u);
  const D3DCOLORVALUE colours[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  const Vector3 ends[3] = {{20, 0, 0}, {0, 20, 0}, {0, 0, 20}};
  for (int i = 0; i < 3; ++i) {
    const auto& line = device.lines[i];
    EXPECT_EQ(line.ambient, 0xFFFFFFFFu);
    EXPECT_EQ(line.material.diffuse, colours[i]);
    EXPECT_EQ(line.material.ambient, colours[i]);
    EXPECT_EQ(line.material.specular, D3DCOLORVALUE{});
    EXPECT_EQ(line.material.emissive, D3DCOLORVALUE{});
    EXPECT_EQ(line.material.power, 0.0f);
    ASSERT_EQ(line.vertices.size(), 2u);
    EXPECT_EQ(line.vertices[0].position, Vector3());
    EXPECT_EQ(line.vertices[1].position, ends[i]);
    for (const MeshVertex& v : line.vertices) {
      EXPECT_EQ(v.normal, Vector3(0, 1, 0));
      EXPECT_EQ(v.tu, 0.0f);
      EXPECT_EQ(v.tv, 0.0f);
    }
  }
}

TEST(ViewerCamera, PresetsAndResetPlaceTheCamera) {
  // Each row's viewPoint follows from its camera axes. For kTop, world (0,0,1) minus position
  // (0,10,0) is (0,-10,1); along look that gives depth 10, and along up it gives 1, hence
  // (0,1,10).
  const struct {
    ViewPreset preset;
    Vector3 position, look, up;
    // Where world points land in view space: in front (z > 0), right (x > 0), up (y > 0).
    Vector3 worldPoint, viewPoint;
  } rows[] = {
      {ViewPreset::kTop, {0, 10, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 10}},
      {ViewPreset::kTop, {0, 10, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 10}},
      {ViewPreset::kLeft, {-10, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 10}},
      {ViewPreset::kFront, {0, 0, -10}, {0, 0, 1}, {0, 1, 0}, {1, 2, 0}, {1, 2, 10}},
  };
  for (const auto& row : rows) {
    // A fresh camera and device per row keep viewSets at 1 for exactly one preset call.
    ViewerCamera camera;
    RecordingCameraDevice device;
    SetViewPreset(camera, row.preset, device);
    EXPECT_EQ(camera.position, row.position);
    EXPECT_EQ(camera.look, row.look);
    EXPECT_EQ(camera.up, row.up);
    EXPECT_EQ(device.viewSets, 1);
    EXPECT_EQ(device.view, camera.view);
    Vector3 p;
    ASSERT_EQ(TransformPoint(p, row.worldPoint, camera.view), S_OK);
    ExpectNear(p, row.viewPoint, 1e-6f);
  }
  ViewerCamera camera;
  RecordingCameraDevice device;
  SetViewPreset(camera, ViewPreset::kTop, device);
  // Starting from kTop means position, look and up all differ from the reset values, so a field
  // left unreset would show.
  ResetViewerCamera(camera, device);
  EXPECT_EQ(camera.position, Vector3(0, 500, -2500));
  EXPECT_EQ(camera.look, Vector3(0, 0, 1));
  EXPECT_EQ(camera.up, Vector3(0, 1, 0));
  // With look along +z and up along +y the view has no rotation, so its translation is the negated
  // position: 500 gives -500 and -2500 gives 2500.
  EXPECT_EQ(device.view.m42, -500.0f);
  EXPECT_EQ(device.view.m43, 2500.0f);
}

}  // namespace
}  // namespace tervalo::test
