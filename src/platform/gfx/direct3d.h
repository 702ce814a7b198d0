// The Direct3D object of one driver: its devices and their depth formats.
#pragma once

#include <functional>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/ddraw_types.h"
#include "platform/gfx/ref.h"

namespace tervalo {

class IDirect3DDevice7;
class IDirectDrawSurface7;

// Called once per device; return false to stop.
using DeviceEnumCallback =
    std::function<bool(const char* description, const char* name, const D3DDEVICEDESC7& desc)>;
// Called once per pixel format (depth or texture formats); return false to stop.
using PixelFormatCallback = std::function<bool(const DDPIXELFORMAT& format)>;

class IDirect3D7 : public Unknown {
 public:
  // The software driver offers IID_IDirect3DRGBDevice, then IID_IDirect3DRefDevice.
  virtual HRESULT EnumDevices(const DeviceEnumCallback& callback) = 0;
  // A device rendering into target (a surface with DDSCAPS_3DDEVICE; the device keeps a
  // reference). D3DERR_INVALID_DEVICE for an unknown id, DDERR_INVALIDCAPS for a target that
  // cannot be rendered to.
  virtual HRESULT CreateDevice(const GUID& deviceId, IDirectDrawSurface7* target,
                               Ref<IDirect3DDevice7>* out) = 0;
  // Depth formats of a device: 16-bit, then 32-bit for the software devices.
  virtual HRESULT EnumZBufferFormats(const GUID& deviceId, const PixelFormatCallback& callback) = 0;
  // Accepted; textures of this platform live in system memory.
  virtual HRESULT EvictManagedTextures() = 0;
};

}  // namespace tervalo
