#include "viewer/camera_controller.h"

#include <cstdint>
#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/input/dik_codes.h"
#include "viewer/camera_device.h"
#include "viewer/target_system.h"
#include "viewer/viewer_camera.h"

namespace tervalo {
namespace {

MeshVertex AxisVertex(float x, float y, float z) {
  MeshVertex v;
  v.position = {x, y, z};
  v.normal = {0.0f, 1.0f, 0.0f};
  return v;
}

D3DMATERIAL7 AxisMaterial(float r, float g, float b) {
  D3DMATERIAL7 material;
  material.diffuse = {r, g, b, 0.0f};
  material.ambient = {r, g, b, 0.0f};
  return material;
}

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
      device_(device),
      axisVertices_{AxisVertex(0, 0, 0),  AxisVertex(20, 0, 0), AxisVertex(0, 0, 0),
                    AxisVertex(0, 20, 0), AxisVertex(0, 0, 0),  AxisVertex(0, 0, 20)} {
  SetDrawPriority(kDrawPriority);
  for (int key : {DIK_A, DIK_D, DIK_W, DIK_S, DIK_Q, DIK_E}) system.bindings.BindKey(key, this);
}

int CameraController::HandleMessage(int code, int a, int) {
  if (code == TM_DRAW) {
    DrawAxes();
  } else if (code == TM_KEY_HELD && IsCameraKey(a)) {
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

void CameraController::DrawAxes() {
  static const D3DMATERIAL7 kMaterials[3] = {AxisMaterial(1, 0, 0), AxisMaterial(0, 1, 0),
                                             AxisMaterial(0, 0, 1)};
  device_.SetWorldTransform(Matrix4{});
  device_.SetAmbient(0xFFFFFFFFu);
  for (int axis = 0; axis < 3; ++axis) {
    device_.SetMaterial(kMaterials[axis]);
    device_.DrawLineList(&axisVertices_[axis * 2], 2);
  }
  device_.SetAmbient(0);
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
