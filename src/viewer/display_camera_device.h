// The camera device of the viewer over its display: every call goes to the display's current
// device (looked up each time, since a rebuild replaces it) and does nothing while it is closed.
#pragma once

#include "render/camera_device.h"

namespace tervalo {

class DisplayDevice;
struct ViewerSceneState;

class DisplayCameraDevice final : public CameraDevice {
 public:
  // display and state are not owned and must outlive the adapter. The view matrix is also kept
  // in state.view so the drawing state always holds the camera's current view.
  DisplayCameraDevice(DisplayDevice& display, ViewerSceneState& state)
      : display_(display), state_(state) {}

  void SetViewTransform(const Matrix4& view) override;
  void SetWorldTransform(const Matrix4& world) override;
  void SetAmbient(std::uint32_t argb) override;
  void SetMaterial(const D3DMATERIAL7& material) override;
  void DrawLineList(const MeshVertex* vertices, int vertexCount) override;

 private:
  DisplayDevice& display_;
  ViewerSceneState& state_;
};

}  // namespace tervalo
