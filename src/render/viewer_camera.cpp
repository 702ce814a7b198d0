/*
 * Keeps the camera's vectors, its view matrix and the device in step: each operation changes the
 * vectors and then rebuilds and sends the matrix through ApplyViewerCamera. Code that writes the
 * vectors directly must call it too.
 */
#include "render/viewer_camera.h"

#include "render/camera_device.h"

namespace tervalo {
namespace {

void Place(ViewerCamera& camera, const Vector3& position, const Vector3& look, const Vector3& up,
           CameraDevice& device) {
  camera.position = position;
  camera.look = look;
  camera.up = up;
  ApplyViewerCamera(camera, device);
}

}  // namespace

void ApplyViewerCamera(ViewerCamera& camera, CameraDevice& device) {
  MatrixViewAlong(camera.view, camera.position, camera.look, camera.up);
  device.SetViewTransform(camera.view);
}

void ResetViewerCamera(ViewerCamera& camera, CameraDevice& device) {
  Place(camera, {0.0f, 500.0f, -2500.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, device);
}

void SetViewPreset(ViewerCamera& camera, ViewPreset preset, CameraDevice& device) {
  switch (preset) {
    case ViewPreset::kTop:
      // Up is +z here because it has to stay perpendicular to look, and +y would lie along the
      // same line.
      Place(camera, {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, device);
      break;
    case ViewPreset::kLeft:
      Place(camera, {-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, device);
      break;
    case ViewPreset::kFront:
      Place(camera, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, device);
      break;
  }
}

void MoveViewerCamera(ViewerCamera& camera, float distance, CameraDevice& device) {
  camera.position += distance * camera.look;
  ApplyViewerCamera(camera, device);
}

void SlideViewerCamera(ViewerCamera& camera, float distance, CameraDevice& device) {
  // With look +z and up +y the cross product is (-1, 0, 0), so a distance of 5 lowers x by 5.
  camera.position += distance * VectorCross(camera.look, camera.up);
  ApplyViewerCamera(camera, device);
}

void TurnViewerCamera(ViewerCamera& camera, float degrees, CameraDevice& device) {
  Matrix4 rotation;
  // Only the direction is rotated, so the camera turns on the spot and position stays as it was.
  MatrixRotationAxis(rotation, degrees, camera.up);
  // A rotation has w = 1, so the transform cannot fail.
  TransformPoint(camera.look, camera.look, rotation);
  ApplyViewerCamera(camera, device);
}

}  // namespace tervalo
