// The display-device calls the viewer's camera and the axis lines make. The viewer implements it
// over its display device (DisplayCameraDevice), tervalo render over the headless device:
// SetViewTransform and SetWorldTransform are SetTransform of the view and world matrices,
// SetAmbient is D3DRENDERSTATE_AMBIENT, DrawLineList is DrawPrimitive of a D3DPT_LINELIST in
// vertex format 0x112 (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1).
#pragma once

#include <cstdint>

#include "charfile/records.h"
#include "math/matrix4.h"
#include "platform/gfx/d3d_types.h"

namespace tervalo {

class CameraDevice {
 public:
  virtual ~CameraDevice() = default;
  virtual void SetViewTransform(const Matrix4& view) = 0;
  virtual void SetWorldTransform(const Matrix4& world) = 0;
  // argb as 0xAARRGGBB.
  virtual void SetAmbient(std::uint32_t argb) = 0;
  virtual void SetMaterial(const D3DMATERIAL7& material) = 0;
  // vertexCount vertices, two per line; the array is only read during the call.
  virtual void DrawLineList(const MeshVertex* vertices, int vertexCount) = 0;
};

}  // namespace tervalo
