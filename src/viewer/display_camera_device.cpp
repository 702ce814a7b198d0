/*
 * Passes the camera code's transforms, light, material and lines on to the Direct3D device. The
 * device is asked from the display on every call and not kept, and while there is none the call
 * sends nothing.
 */
#include "viewer/display_camera_device.h"

#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/vertex_formats.h"
#include "render/directx.h"
#include "render/scene_setup.h"

namespace tervalo {

void DisplayCameraDevice::SetViewTransform(const Matrix4& view) {
  // Stored before the device is looked up, so state_ has the latest view even when no device
  // exists.
  state_.view = view;
  if (IDirect3DDevice7* device = display_.Device()) {
    SetTransform(*device, D3DTRANSFORMSTATE_VIEW, view);
  }
}

void DisplayCameraDevice::SetWorldTransform(const Matrix4& world) {
  if (IDirect3DDevice7* device = display_.Device()) {
    SetTransform(*device, D3DTRANSFORMSTATE_WORLD, world);
  }
}

void DisplayCameraDevice::SetAmbient(std::uint32_t argb) {
  if (IDirect3DDevice7* device = display_.Device()) {
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, argb);
  }
}

void DisplayCameraDevice::SetMaterial(const D3DMATERIAL7& material) {
  if (IDirect3DDevice7* device = display_.Device()) device->SetMaterial(&material);
}

void DisplayCameraDevice::DrawLineList(const MeshVertex* vertices, int vertexCount) {
  // Returns before the unsigned cast below, which would turn a negative count into a huge one.
  if (vertexCount <= 0) return;
  if (IDirect3DDevice7* device = display_.Device()) {
    device->DrawPrimitive(D3DPT_LINELIST, kFvfUnlitVertex, vertices,
                          static_cast<std::uint32_t>(vertexCount), 0);
  }
}

}  // namespace tervalo
