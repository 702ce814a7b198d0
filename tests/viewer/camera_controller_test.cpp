#include "viewer/camera_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/input/dik_codes.h"
#include "platform/input/input_system.h"
#include "viewer/camera_device.h"
#include "viewer/input_devices.h"
#include "viewer/target_system.h"
#include "viewer/viewer_camera.h"

namespace tervalo {
namespace {

class FakeCameraDevice final : public CameraDevice {
 public:
  struct Line {
    D3DMATERIAL7 material;
    std::vector<MeshVertex> vertices;
    std::uint32_t ambient;
  };
  void SetViewTransform(const Matrix4& m) override {
    view = m;
    ++viewSets;
  }
  void SetWorldTransform(const Matrix4& m) override {
    world = m;
    calls.push_back("world");
  }
  void SetAmbient(std::uint32_t argb) override {
    ambient = argb;
    calls.push_back("ambient");
  }
  void SetMaterial(const D3DMATERIAL7& m) override {
    material = m;
    calls.push_back("material");
  }
  void DrawLineList(const MeshVertex* v, int count) override {
    lines.push_back({material, std::vector<MeshVertex>(v, v + count), ambient});
    calls.push_back("lines");
  }
  Matrix4 view, world;
  int viewSets = 0;
  std::uint32_t ambient = 0;
  D3DMATERIAL7 material;
  std::vector<Line> lines;
  std::vector<std::string> calls;
};

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A viewer with its keyboard, bindings and camera; one pass every 10 ms.
struct Rig {
  Rig() {
    EXPECT_EQ(input.OpenInput(keys, false), S_OK);
    ResetViewerCamera(camera, device);
  }
  void RunPasses(int count) {
    for (int i = 0; i < count; ++i) {
      clock.Advance(10);
      DispatchKeyBindings(system, input);
      TickTargets(system);
    }
  }
  ManualClock clock;
  InputSystem keys;
  InputDevices input;
  TargetSystem system;
  ViewerCamera camera;
  FakeCameraDevice device;
  CameraController controller{system, clock, camera, device};
};

class CameraControllerTest : public ::testing::Test, protected Rig {};

TEST_F(CameraControllerTest, RegistersAndBindsTheSixKeysInOrder) {
  EXPECT_EQ(controller.type(), 1);
  EXPECT_EQ(controller.drawPriority(), 1);
  EXPECT_EQ(system.registry.At(controller.registryIndex()), &controller);
  const int keysInOrder[] = {DIK_A, DIK_D, DIK_W, DIK_S, DIK_Q, DIK_E};
  ASSERT_EQ(system.bindings.usedLength(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(system.bindings.At(i)->keyCode, keysInOrder[i]);
    EXPECT_EQ(system.bindings.At(i)->target, &controller);
  }
}

TEST_F(CameraControllerTest, DestructionUnbindsAndLeavesTheRegistry) {
  TargetSystem other;
  {
    CameraController temporary(other, clock, camera, device);
    EXPECT_EQ(other.bindings.usedLength(), 6);
  }
  EXPECT_EQ(other.bindings.usedLength(), 0);
  EXPECT_EQ(other.registry.Count(), 0);
}

TEST_F(CameraControllerTest, HoldingWForASecondMovesAboutTenUnits) {
  keys.KeyDown(DIK_W);
  RunPasses(100);
  ExpectNear(camera.position, {0.0f, 500.0f, -2490.0f}, 1e-3f);
}

TEST(CameraController, EachKeyStepsItsWay) {
  const struct {
    int key;
    Vector3 position;
    Vector3 look;
  } rows[] = {
      {DIK_A, {-1.0f, 500.0f, -2500.0f}, {0, 0, 1}},
      {DIK_D, {1.0f, 500.0f, -2500.0f}, {0, 0, 1}},
      {DIK_W, {0.0f, 500.0f, -2499.0f}, {0, 0, 1}},
      {DIK_S, {0.0f, 500.0f, -2501.0f}, {0, 0, 1}},
      // E turns look from +z towards +x, screen right; Q the other way.
      {DIK_Q, {0.0f, 500.0f, -2500.0f}, {-0.0174524f, 0.0f, 0.9998477f}},
      {DIK_E, {0.0f, 500.0f, -2500.0f}, {0.0174524f, 0.0f, 0.9998477f}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    Rig rig;
    rig.keys.KeyDown(row.key);
    // Pressed at 10 ms, held from 20 ms; the first step once 100 ms have passed since time 0.
    rig.RunPasses(9);
    ExpectNear(rig.camera.position, {0.0f, 500.0f, -2500.0f}, 0.0f);
    rig.RunPasses(1);
    ExpectNear(rig.camera.position, row.position, 1e-4f);
    ExpectNear(rig.camera.look, row.look, 1e-6f);
    ExpectNear(rig.camera.up, {0, 1, 0}, 0.0f);
    EXPECT_EQ(rig.controller.lastStepTime(), 100u);
    Matrix4 expected;
    MatrixViewAlong(expected, rig.camera.position, rig.camera.look, rig.camera.up);
    EXPECT_EQ(rig.device.view, expected);
  }
}

TEST_F(CameraControllerTest, PressingAloneDoesNotStep) {
  clock.Set(500);
  keys.KeyDown(DIK_W);
  DispatchKeyBindings(system, input);  // pressed only
  EXPECT_EQ(camera.position.z, -2500.0f);
  DispatchKeyBindings(system, input);  // held, and 500 ms since the start
  EXPECT_EQ(camera.position.z, -2499.0f);
  EXPECT_EQ(controller.lastStepTime(), 500u);
  DispatchKeyBindings(system, input);  // held, but no time has passed
  EXPECT_EQ(camera.position.z, -2499.0f);
}

TEST_F(CameraControllerTest, AWithWMovesOnlyLeft) {
  keys.KeyDown(DIK_A);
  keys.KeyDown(DIK_W);
  RunPasses(100);
  ExpectNear(camera.position, {-10.0f, 500.0f, -2500.0f}, 1e-3f);
}

TEST_F(CameraControllerTest, ThreeHundredSixtyStepsOfEReturn) {
  for (int i = 0; i < 360; ++i) {
    clock.Advance(100);
    EXPECT_EQ(controller.HandleMessage(TM_KEY_HELD, DIK_E, 0), 1);
  }
  ExpectNear(camera.look, {0.0f, 0.0f, 1.0f}, 1e-4f);
  ExpectNear(camera.position, {0.0f, 500.0f, -2500.0f}, 0.0f);
}

TEST_F(CameraControllerTest, OtherMessagesAndKeysDoNothing) {
  const Matrix4 before = device.view;
  clock.Set(1000);
  EXPECT_EQ(controller.HandleMessage(TM_KEY_PRESSED, DIK_W, 0), 1);
  EXPECT_EQ(controller.HandleMessage(TM_KEY_RELEASED, DIK_W, 0), 1);
  EXPECT_EQ(controller.HandleMessage(TM_TICK, 0, 0), 1);
  EXPECT_EQ(controller.HandleMessage(TM_KEY_HELD, DIK_R, 0), 1);
  EXPECT_EQ(controller.HandleMessage(8, 0, 0), 1);
  EXPECT_EQ(device.view, before);
  EXPECT_EQ(controller.lastStepTime(), 0u);  // an unbound key takes no step time either
}

TEST_F(CameraControllerTest, DrawsRedGreenBlueAxesUnderFullAmbient) {
  DrawTargets(system);
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"world", "ambient", "material", "lines", "material", "lines",
                                      "material", "lines", "ambient"}));
  EXPECT_EQ(device.world, Matrix4{});
  EXPECT_EQ(device.ambient, 0u);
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
    ViewerCamera camera;
    FakeCameraDevice device;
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
  FakeCameraDevice device;
  SetViewPreset(camera, ViewPreset::kTop, device);
  ResetViewerCamera(camera, device);
  EXPECT_EQ(camera.position, Vector3(0, 500, -2500));
  EXPECT_EQ(camera.look, Vector3(0, 0, 1));
  EXPECT_EQ(camera.up, Vector3(0, 1, 0));
  EXPECT_EQ(device.view.m42, -500.0f);
  EXPECT_EQ(device.view.m43, 2500.0f);
}

}  // namespace
}  // namespace tervalo
