// The motion tool's mouse camera: a view matrix that pans and orbits about the origin, where the
// character stands.
#pragma once

#include "math/matrix4.h"
#include "math/vector3.h"

namespace tervalo {

// Where the view matrix goes after every change: the shell implements it as SetTransform of the
// view matrix on the display device.
class ToolViewDevice {
 public:
  virtual ~ToolViewDevice() = default;
  virtual void SetViewTransform(const Matrix4& view) = 0;
};

// look and up are unit directions in world space, kept equal to the view's third and second
// columns; eye is the camera position, also read back from the view after pans and orbits.
// Default-constructed as after ResetToolCamera, except that view is only valid after a reset.
struct ToolCamera {
  Matrix4 view;
  Vector3 eye{0.0f, 0.0f, -10.0f};
  Vector3 look{0.0f, 0.0f, 1.0f};
  Vector3 up{0.0f, 1.0f, 0.0f};
};

enum class ToolCameraPreset { kTop, kLeft, kFront };
// side is look × up for pans and up × look for orbits.
enum class ToolCameraAxis { kSide, kUp, kLook };

// The front preset: eye (0, 0, -10), look +z, up +y.
void ResetToolCamera(ToolCamera& camera, ToolViewDevice& device);
// top: eye (0, 10, 0), look -y, up +z; left: eye (-10, 0, 0), look +x, up +y; front as the reset.
// view = MatrixViewAlong(eye, look, up).
void SetToolCameraPreset(ToolCamera& camera, ToolCameraPreset preset, ToolViewDevice& device);
// eye, look and up as given (look and up unit and perpendicular), view = MatrixViewAlong of them:
// where framing and the mouse camera put the camera.
void PlaceToolCamera(ToolCamera& camera, const Vector3& eye, const Vector3& look,
                     const Vector3& up, ToolViewDevice& device);
// view = translation by distance · axis, then the old view: the scene moves by distance along
// the axis before it is viewed.
void PanToolCamera(ToolCamera& camera, ToolCameraAxis axis, float distance, ToolViewDevice& device);
// view = rotation by degrees about the axis through the origin, then the old view.
void OrbitToolCamera(ToolCamera& camera, ToolCameraAxis axis, float degrees,
                     ToolViewDevice& device);

}  // namespace tervalo
