/*
 * Keeps a camera's view matrix and its eye, look and up vectors in step and sends each new view to
 * the device. Presets and direct placement go through Place, which builds the view from the
 * vectors. Pans and orbits work the other way: they put a transform in front of the old view, and
 * ReadBack then recovers the vectors from it. The view must therefore have been placed once before
 * the first pan or orbit.
 */
#include "render/tool_camera.h"

namespace tervalo {
namespace {

void Place(ToolCamera& camera, const Vector3& eye, const Vector3& look, const Vector3& up,
           ToolViewDevice& device) {
  camera.eye = eye;
  camera.look = look;
  camera.up = up;
  MatrixViewAlong(camera.view, eye, look, up);
  device.SetViewTransform(camera.view);
}

// The next operation works on the camera's current axes, which live in the view's columns.
void ReadBack(ToolCamera& camera, ToolViewDevice& device) {
  // The last row holds minus the eye's distance along each axis, so summing the axes back and
  // negating gives the eye: for the front view 10 along +z gives (0, 0, -10). This holds only
  // while the axes stay unit and perpendicular, and up and look must be updated first.
  const Matrix4& v = camera.view;
  const Vector3 right(v.m11, v.m21, v.m31);
  camera.up = Vector3(v.m12, v.m22, v.m32);
  camera.look = Vector3(v.m13, v.m23, v.m33);
  camera.eye = -(v.m41 * right + v.m42 * camera.up + v.m43 * camera.look);
  device.SetViewTransform(camera.view);
}

// The caller supplies side because pans and orbits use opposite signs for it.
Vector3 AxisVector(const ToolCamera& camera, ToolCameraAxis axis, const Vector3& side) {
  switch (axis) {
    case ToolCameraAxis::kSide:
      return side;
    case ToolCameraAxis::kUp:
      return camera.up;
    case ToolCameraAxis::kLook:
      return camera.look;
  }
  return side;
}

}  // namespace

void PlaceToolCamera(ToolCamera& camera, const Vector3& eye, const Vector3& look,
                     const Vector3& up, ToolViewDevice& device) {
  Place(camera, eye, look, up, device);
}

void ResetToolCamera(ToolCamera& camera, ToolViewDevice& device) {
  SetToolCameraPreset(camera, ToolCameraPreset::kFront, device);
}

void SetToolCameraPreset(ToolCamera& camera, ToolCameraPreset preset, ToolViewDevice& device) {
  switch (preset) {
    case ToolCameraPreset::kTop:
      Place(camera, {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, device);
      break;
    case ToolCameraPreset::kLeft:
      Place(camera, {-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, device);
      break;
    case ToolCameraPreset::kFront:
      Place(camera, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, device);
      break;
  }
}

void PanToolCamera(ToolCamera& camera, ToolCameraAxis axis, float distance,
                   ToolViewDevice& device) {
  const Vector3 direction = AxisVector(camera, axis, VectorCross(camera.look, camera.up));
  Matrix4 translation;
  // The scene moves, so the eye goes the other way: from the front preset, 2 along up leaves it at
  // (0, -2, -10).
  MatrixTranslation(translation, distance * direction);
  MatrixMultiply(camera.view, translation, camera.view);
  ReadBack(camera, device);
}

void OrbitToolCamera(ToolCamera& camera, ToolCameraAxis axis, float degrees,
                     ToolViewDevice& device) {
  const Vector3 direction = AxisVector(camera, axis, VectorCross(camera.up, camera.look));
  Matrix4 rotation;
  MatrixRotationAxis(rotation, degrees, direction);
  // Rotating before the old view turns the scene about the world origin, not about the eye, so the
  // eye keeps its distance from the origin.
  MatrixMultiply(camera.view, rotation, camera.view);
  ReadBack(camera, device);
}

}  // namespace tervalo
