// A camera device that records what the cameras and the axis lines ask of it (tests of render's
// cameras and of the viewer's camera controller).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "charfile/records.h"
#include "math/matrix4.h"
#include "math/vector3.h"
#include "render/camera_device.h"

namespace tervalo::test {

// Setters overwrite the last value, while calls keeps the order of the world, ambient, material
// and line calls. View changes are counted in viewSets and stay out of calls.
class RecordingCameraDevice final : public CameraDevice {
 public:
  // One DrawLineList call with the material and ambient in force at that moment; later setters do
  // not alter it.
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
    // Copies the vertices, so the caller's array need not outlive the call.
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

// The tolerance holds for each component alone, so the points may lie up to √3 times it apart.
inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace tervalo::test
