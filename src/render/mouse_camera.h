// The mouse camera of both programs: the pivot it orbits about and the middle-button drag, acting
// on a camera pose the program hands in and takes back. A program keeps one (in its ViewAids),
// sets the pivot when it frames the character and forgets it when it loads one.
#pragma once

#include <functional>

#include "render/orbit_camera.h"
#include "render/view_framing.h"

namespace tervalo {

// The box around the character as drawn now (empty without one); asked only while the mouse
// camera has no pivot, so no drag or wheel turn measures the character again.
using CharacterBoxSource = std::function<Bounds3()>;

// A wheel turn brings the camera no nearer to the pivot than this many near planes.
inline constexpr float kDollyNearestShare = 1.05f;

class MouseCamera {
 public:
  // The pivot a framing found (the framed box's centre), in world units.
  void SetPivot(const Vector3& pivot) {
    pivot_ = pivot;
    havePivot_ = true;
  }
  // After a load: the next press or wheel turn takes the centre of the character then shown.
  void ForgetPivot() { havePivot_ = false; }
  bool havePivot() const { return havePivot_; }
  const Vector3& pivot() const { return pivot_; }
  MouseCameraMode mode() const { return drag_.mode(); }

  // A middle-button press at (x, y) in client pixels starts an orbit, with shift a pan. Without
  // a pivot the centre of box() becomes it (the origin when the box is empty).
  void Press(int x, int y, bool shift, const CharacterBoxSource& box);
  // The pointer moved to (x, y) during a drag: pose orbits or pans (the pivot going with a pan)
  // so that the scene follows the pointer in a picture renderHeight pixels high through lens.
  // False, pose untouched, outside a drag or without movement.
  bool Move(int x, int y, CameraPose& pose, const ViewLens& lens, int renderHeight);
  void Release() { drag_.Release(); }
  // A wheel turn of angleDelta eighths of a degree (positive: away from the user) dollies pose
  // towards the pivot, never nearer than kDollyNearestShare of lens's near plane; without a pivot
  // one is taken as by Press. False, nothing asked or changed, for no turn.
  bool Wheel(int angleDelta, CameraPose& pose, const ViewLens& lens, const CharacterBoxSource& box);

 private:
  void EnsurePivot(const CharacterBoxSource& box);

  Vector3 pivot_;
  bool havePivot_ = false;
  MouseCameraDrag drag_;
};

}  // namespace tervalo
