// The viewer's camera: a position with unit look and up directions, and the view matrix built
// from them after every change.
#pragma once

#include "math/matrix4.h"
#include "math/vector3.h"

namespace tervalo {

class CameraDevice;

// Default-constructed at the start values; view is only valid after the first apply.
struct ViewerCamera {
  Vector3 position{0.0f, 500.0f, -2500.0f};
  Vector3 look{0.0f, 0.0f, 1.0f};
  Vector3 up{0.0f, 1.0f, 0.0f};
  Matrix4 view;
};

enum class ViewPreset { kTop, kLeft, kFront };

// view = MatrixViewAlong(position, look, up), then handed to the device. Every change below ends
// with it.
void ApplyViewerCamera(ViewerCamera& camera, CameraDevice& device);
// Back to position (0, 500, -2500), look +z, up +y: what the device set-up does after every
// open and rebuild of the display.
void ResetViewerCamera(ViewerCamera& camera, CameraDevice& device);
// top: from (0, 10, 0) looking down, +z up on the screen; left: from (-10, 0, 0) along +x;
// front: from (0, 0, -10) along +z; up +y for the last two.
void SetViewPreset(ViewerCamera& camera, ViewPreset preset, CameraDevice& device);
// position += distance · look.
void MoveViewerCamera(ViewerCamera& camera, float distance, CameraDevice& device);
// position += distance · (look × up): positive distances go left.
void SlideViewerCamera(ViewerCamera& camera, float distance, CameraDevice& device);
// Turns look by degrees about up; up stays.
void TurnViewerCamera(ViewerCamera& camera, float degrees, CameraDevice& device);

}  // namespace tervalo
