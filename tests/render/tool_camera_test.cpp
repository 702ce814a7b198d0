#include "render/tool_camera.h"

#include <gtest/gtest.h>

namespace tervalo {
namespace {

class FakeViewDevice final : public ToolViewDevice {
 public:
  void SetViewTransform(const Matrix4& m) override {
    view = m;
    ++sets;
  }
  Matrix4 view;
  int sets = 0;
};

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.Data()[i], b.Data()[i], tolerance) << "element " << i;
}

Vector3 ToView(const ToolCamera& camera, const Vector3& world) {
  Vector3 p;
  EXPECT_EQ(TransformPoint(p, world, camera.view), S_OK);
  return p;
}

// The camera's own axes must stay the view's columns and its eye the point that maps to 0.
void ExpectConsistent(const ToolCamera& camera) {
  const Matrix4& v = camera.view;
  ExpectNear(camera.up, {v.m12, v.m22, v.m32}, 0.0f);
  ExpectNear(camera.look, {v.m13, v.m23, v.m33}, 0.0f);
  ExpectNear(ToView(camera, camera.eye), {0, 0, 0}, 1e-4f);
}

TEST(ToolCamera, ResetAndPresets) {
  const struct {
    ToolCameraPreset preset;
    Vector3 eye, look, up;
  } rows[] = {
      {ToolCameraPreset::kFront, {0, 0, -10}, {0, 0, 1}, {0, 1, 0}},
      {ToolCameraPreset::kTop, {0, 10, 0}, {0, -1, 0}, {0, 0, 1}},
      {ToolCameraPreset::kLeft, {-10, 0, 0}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& row : rows) {
    ToolCamera camera;
    FakeViewDevice device;
    OrbitToolCamera(camera, ToolCameraAxis::kUp, 30.0f, device);  // something to undo
    SetToolCameraPreset(camera, row.preset, device);
    EXPECT_EQ(camera.eye, row.eye);
    EXPECT_EQ(camera.look, row.look);
    EXPECT_EQ(camera.up, row.up);
    Matrix4 expected;
    MatrixViewAlong(expected, row.eye, row.look, row.up);
    EXPECT_EQ(camera.view, expected);
    EXPECT_EQ(device.view, expected);
    EXPECT_EQ(device.sets, 2);
  }
  ToolCamera camera;
  FakeViewDevice device;
  SetToolCameraPreset(camera, ToolCameraPreset::kTop, device);
  ResetToolCamera(camera, device);
  EXPECT_EQ(camera.eye, Vector3(0, 0, -10));
  Matrix4 front;
  MatrixViewAlong(front, {0, 0, -10}, {0, 0, 1}, {0, 1, 0});
  EXPECT_EQ(device.view, front);
}

TEST(ToolCamera, PanMovesTheSceneAlongTheAxis) {
  // From the front: side = look × up = -x, so a pan of 2 along the side moves the origin 2 to
  // the left on the screen.
  const struct {
    ToolCameraAxis axis;
    Vector3 origin;  // where the world origin lands in view space after a pan of 2
  } rows[] = {
      {ToolCameraAxis::kSide, {-2, 0, 10}},
      {ToolCameraAxis::kUp, {0, 2, 10}},
      {ToolCameraAxis::kLook, {0, 0, 12}},
  };
  for (const auto& row : rows) {
    ToolCamera camera;
    FakeViewDevice device;
    ResetToolCamera(camera, device);
    PanToolCamera(camera, row.axis, 2.0f, device);
    ExpectNear(ToView(camera, {0, 0, 0}), row.origin, 1e-5f);
    ExpectNear(camera.look, {0, 0, 1}, 0.0f);
    ExpectNear(camera.up, {0, 1, 0}, 0.0f);
    ExpectConsistent(camera);
    EXPECT_EQ(device.view, camera.view);
    PanToolCamera(camera, row.axis, -2.0f, device);
    ExpectNear(ToView(camera, {0, 0, 0}), {0, 0, 10}, 1e-5f);
  }
}

TEST(ToolCamera, OrbitThereAndBackReturnsTheView) {
  const ToolCameraAxis axes[] = {ToolCameraAxis::kSide, ToolCameraAxis::kUp, ToolCameraAxis::kLook};
  const ToolCameraPreset presets[] = {ToolCameraPreset::kFront, ToolCameraPreset::kTop};
  for (ToolCameraPreset preset : presets) {
    for (ToolCameraAxis axis : axes) {
      ToolCamera camera;
      FakeViewDevice device;
      SetToolCameraPreset(camera, preset, device);
      PanToolCamera(camera, ToolCameraAxis::kUp, 1.0f, device);  // off the origin as well
      const Matrix4 start = camera.view;
      OrbitToolCamera(camera, axis, 5.0f, device);
      ExpectConsistent(camera);
      OrbitToolCamera(camera, axis, -5.0f, device);
      ExpectNear(camera.view, start, 1e-5f);
      EXPECT_EQ(device.view, camera.view);
    }
  }
}

TEST(ToolCamera, OrbitTurnsAboutTheOrigin) {
  ToolCamera camera;
  FakeViewDevice device;
  ResetToolCamera(camera, device);
  // 72 drag steps of 5 degrees about up: a full circle, and the eye stays 10 from the origin.
  for (int i = 0; i < 18; ++i) OrbitToolCamera(camera, ToolCameraAxis::kUp, 5.0f, device);
  EXPECT_NEAR(VectorLength(camera.eye), 10.0f, 1e-4f);
  ExpectNear(camera.up, {0, 1, 0}, 1e-5f);
  ExpectNear(ToView(camera, {0, 0, 0}), {0, 0, 10}, 1e-4f);  // still looking at the origin
  EXPECT_NEAR(std::fabs(camera.look.x), 1.0f, 1e-5f);        // a quarter turn
  for (int i = 18; i < 72; ++i) OrbitToolCamera(camera, ToolCameraAxis::kUp, 5.0f, device);
  ExpectNear(camera.look, {0, 0, 1}, 1e-4f);
  ExpectNear(camera.eye, {0, 0, -10}, 1e-3f);
}

}  // namespace
}  // namespace tervalo
