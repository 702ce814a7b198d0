// Mouse camera maths shared by both programs: a camera pose (position, unit look and up) that
// orbits about a pivot in both axes, pans across the screen and dollies towards the pivot, and
// the drag state that turns middle-button mouse movement into those steps.
#pragma once

#include "math/matrix4.h"
#include "math/vector3.h"

namespace tervalo {

// look and up unit and perpendicular; screen right is up × look (the view's x axis).
struct CameraPose {
  Vector3 position;
  Vector3 look{0.0f, 0.0f, 1.0f};
  Vector3 up{0.0f, 1.0f, 0.0f};
};

// The pose of a view matrix made by MatrixViewAlong (or edited by rotations and translations
// since): look and up from its third and second columns, the position solved from its fourth row.
CameraPose PoseFromView(const Matrix4& view);

// Turns the pose about pivot: first by yawDegrees about world +y through the pivot, then by
// pitchDegrees about the camera's screen-right axis through the pivot. Position, look and up turn
// together, so the pivot stays where it was on the screen.
void OrbitCamera(CameraPose& pose, const Vector3& pivot, float yawDegrees, float pitchDegrees);
// Moves pose and pivot by right units along screen right and up units along the camera's up.
void PanCamera(CameraPose& pose, Vector3& pivot, float right, float up);
// Moves the position along the line to the pivot so that its distance becomes factor times what
// it was (factor > 0), never nearer than minDistance; the look direction does not change.
void DollyCamera(CameraPose& pose, const Vector3& pivot, float factor, float minDistance);

// One wheel notch (120 eighths of a degree) brings the camera this much nearer.
inline constexpr float kDollyPerNotch = 0.85f;
// Orbit degrees per pixel of drag.
inline constexpr float kOrbitDegreesPerPixel = 0.5f;

// The dolly factor of a wheel turn of angleDelta eighths of a degree (positive: away from the
// user, towards the pivot).
float WheelDollyFactor(int angleDelta);
// World units per pixel at distance in front of a lens whose vertical half-angle has the tangent
// tanHalfHeight, for a picture viewportHeight pixels high: what makes a panned point follow the
// pointer.
float PanUnitsPerPixel(float distance, float tanHalfHeight, int viewportHeight);

enum class MouseCameraMode { kNone, kOrbit, kPan };

// A middle-button drag: Press starts it (Shift for a pan), each Move acts on the distance from the
// last position acted on, so the first event of a new drag never jumps, and Release ends it.
class MouseCameraDrag {
 public:
  void Press(int x, int y, bool shift);
  void Release() { mode_ = MouseCameraMode::kNone; }
  MouseCameraMode mode() const { return mode_; }
  // Applies the movement to (x, y): an orbit of kOrbitDegreesPerPixel per pixel (right turns the
  // camera left round the pivot, down raises it), or a pan of unitsPerPixel per pixel that keeps
  // the scene under the pointer. False, nothing changed, outside a drag or without movement.
  bool Move(int x, int y, CameraPose& pose, Vector3& pivot, float unitsPerPixel);

 private:
  MouseCameraMode mode_ = MouseCameraMode::kNone;
  int lastX_ = 0;
  int lastY_ = 0;
};

}  // namespace tervalo
