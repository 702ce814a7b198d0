#include "render/mouse_camera.h"

namespace tervalo {

void MouseCamera::EnsurePivot(const CharacterBoxSource& box) {
  if (havePivot_) return;
  // Measured here and not on every move: a posed character's bounds walk every vertex.
  const Bounds3 bounds = box();
  pivot_ = bounds.empty ? Vector3{} : bounds.Centre();
  havePivot_ = true;
}

void MouseCamera::Press(int x, int y, bool shift, const CharacterBoxSource& box) {
  EnsurePivot(box);
  drag_.Press(x, y, shift);
}

bool MouseCamera::Move(int x, int y, CameraPose& pose, const ViewLens& lens, int renderHeight) {
  // Pan units follow the pivot's depth, so the point under the pointer stays under it.
  const float distance = VectorDot(pivot_ - pose.position, pose.look);
  const float perPixel = PanUnitsPerPixel(distance, lens.tanHalfHeight, renderHeight);
  return drag_.Move(x, y, pose, pivot_, perPixel);
}

bool MouseCamera::Wheel(int angleDelta, CameraPose& pose, const ViewLens& lens,
                        const CharacterBoxSource& box) {
  if (angleDelta == 0) return false;
  EnsurePivot(box);
  DollyCamera(pose, pivot_, WheelDollyFactor(angleDelta), lens.nearPlane * kDollyNearestShare);
  return true;
}

}  // namespace tervalo
