#include "render/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace tervalo {
namespace {

Vector3 Turn(const Vector3& v, const Matrix4& rotation) {
  Vector3 out;
  TransformPoint(out, v, rotation);
  return out;
}

}  // namespace

CameraPose PoseFromView(const Matrix4& view) {
  CameraPose pose;
  const Vector3 side{view.m11, view.m21, view.m31};
  pose.up = {view.m12, view.m22, view.m32};
  pose.look = {view.m13, view.m23, view.m33};
  // p · R + t = 0 at the camera, and R's columns are orthonormal.
  pose.position = -(view.m41 * side + view.m42 * pose.up + view.m43 * pose.look);
  return pose;
}

void OrbitCamera(CameraPose& pose, const Vector3& pivot, float yawDegrees, float pitchDegrees) {
  Matrix4 yaw;
  MatrixRotationAxis(yaw, yawDegrees, {0.0f, 1.0f, 0.0f});
  Vector3 offset = Turn(pose.position - pivot, yaw);
  pose.look = Turn(pose.look, yaw);
  pose.up = Turn(pose.up, yaw);
  Matrix4 pitch;
  MatrixRotationAxis(pitch, pitchDegrees, VectorCross(pose.up, pose.look));
  offset = Turn(offset, pitch);
  // Renormalised so that many small turns do not let the axes drift from unit length.
  pose.look = VectorNormalize(Turn(pose.look, pitch));
  pose.up = VectorNormalize(Turn(pose.up, pitch));
  pose.position = pivot + offset;
}

void PanCamera(CameraPose& pose, Vector3& pivot, float right, float up) {
  const Vector3 move = right * VectorCross(pose.up, pose.look) + up * pose.up;
  pose.position += move;
  pivot += move;
}

void DollyCamera(CameraPose& pose, const Vector3& pivot, float factor, float minDistance) {
  // Along the look direction, so the view keeps its direction even when the pivot is off-centre.
  const float along = VectorDot(pivot - pose.position, pose.look);
  const float target = std::max(along * factor, minDistance);
  pose.position += (along - target) * pose.look;
}

float WheelDollyFactor(int angleDelta) {
  return std::pow(kDollyPerNotch, static_cast<float>(angleDelta) / 120.0f);
}

float PanUnitsPerPixel(float distance, float tanHalfHeight, int viewportHeight) {
  return 2.0f * std::fabs(distance) * tanHalfHeight / static_cast<float>(std::max(viewportHeight, 1));
}

void MouseCameraDrag::Press(int x, int y, bool shift) {
  mode_ = shift ? MouseCameraMode::kPan : MouseCameraMode::kOrbit;
  lastX_ = x;
  lastY_ = y;
}

bool MouseCameraDrag::Move(int x, int y, CameraPose& pose, Vector3& pivot, float unitsPerPixel) {
  if (mode_ == MouseCameraMode::kNone) return false;
  const int dx = x - lastX_;
  const int dy = y - lastY_;
  lastX_ = x;
  lastY_ = y;
  if (dx == 0 && dy == 0) return false;
  if (mode_ == MouseCameraMode::kOrbit) {
    OrbitCamera(pose, pivot, kOrbitDegreesPerPixel * static_cast<float>(dx),
                kOrbitDegreesPerPixel * static_cast<float>(dy));
  } else {
    // The scene follows the pointer: the camera goes the other way.
    PanCamera(pose, pivot, -unitsPerPixel * static_cast<float>(dx),
              unitsPerPixel * static_cast<float>(dy));
  }
  return true;
}

}  // namespace tervalo
