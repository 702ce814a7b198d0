/*
 * Moves the viewer's camera from held-key messages and draws the axis lines on draw messages. The
 * constructor binds the six keys to this target, HandleMessage limits the rate, and Step turns a
 * key into one camera call.
 */
#include "viewer/camera_controller.h"

#include <cstdint>
#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/input/dik_codes.h"
#include "render/axis_lines.h"
#include "render/camera_device.h"
#include "render/viewer_camera.h"
#include "viewer/target_system.h"

namespace tervalo {
namespace {

bool IsCameraKey(int keyCode) {
  return keyCode == DIK_A || keyCode == DIK_D || keyCode == DIK_W || keyCode == DIK_S ||
         keyCode == DIK_Q || keyCode == DIK_E;
}

}  // namespace

CameraController::CameraController(TargetSystem& system, const Clock& clock, ViewerCamera& camera,
                                   CameraDevice& device)
    : MessageTarget(system, kType),
      clock_(clock),
      camera_(camera),
      device_(device) {
  SetDrawPriority(kDrawPriority);
  // These must be the keys IsCameraKey accepts and Step handles; a new key needs all three places.
  for (int key : {DIK_A, DIK_D, DIK_W, DIK_S, DIK_Q, DIK_E}) system.bindings.BindKey(key, this);
}

int CameraController::HandleMessage(int code, int a, int) {
  if (code == TM_DRAW) {
    DrawAxisLines(device_);
  } else if (code == TM_KEY_HELD && IsCameraKey(a)) {
    // All keys share one last step time, so holding two does not double the rate. Across the wrap,
    // a last step at 0xFFFFFFF0 and a now of 0x50 give 96 ms, still too early for a step.
    const std::uint32_t now = clock_.Milliseconds();
    // The clock wraps at 2^32 ms: the gap is taken modulo that, in either direction.
    const std::int64_t elapsed =
        std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(now - lastStepTime_)));
    if (elapsed >= kStepIntervalMs) {
      lastStepTime_ = now;
      Step(a);
    }
  }
  return 1;
}

void CameraController::Step(int keyCode) {
  switch (keyCode) {
    case DIK_A:
      SlideViewerCamera(camera_, moveStep_, device_);
      break;
    case DIK_D:
      SlideViewerCamera(camera_, -moveStep_, device_);
      break;
    case DIK_W:
      MoveViewerCamera(camera_, moveStep_, device_);
      break;
    case DIK_S:
      MoveViewerCamera(camera_, -moveStep_, device_);
      break;
    case DIK_Q:
      TurnViewerCamera(camera_, -1.0f, device_);
      break;
    case DIK_E:
      TurnViewerCamera(camera_, 1.0f, device_);
      break;
  }
}

}  // namespace tervalo
