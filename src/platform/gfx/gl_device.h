// The hardware device: the same fixed-function pipeline as the software device, drawn by OpenGL
// 3.3 core shaders into framebuffer objects. Surfaces stay the platform's own system-memory
// surfaces; each one the device draws into or samples gets a GL texture, and a surface the GPU
// has drawn into is read back only when its pixels are asked for (Lock, GetDC, Blt, reading).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/software_caps.h"

namespace tervalo::gfx {

class GlShared;

// The GL context with what every device on it shares (shader program, the GL copies of
// surfaces). Null, with *why, when no GL 3.3 core context can be made from source.
std::shared_ptr<GlShared> OpenGlShared(GlContextSource source, std::string* why);

// "OpenGL <version>: <renderer>" of the context.
std::string GlDescription(const GlShared& shared);

// The hardware devices on the context: IID_IDirect3DHALDevice, then IID_IDirect3DTnLHalDevice,
// with the context's limits (texture size; 16 and 32-bit depth; 8 lights).
std::vector<DeviceInfo> GlDevices(const GlShared& shared);
bool IsGlDeviceId(const GUID& id);

// A hardware device reporting desc and rendering into target (a colour surface of this platform
// with DDSCAPS_3DDEVICE no larger than the context's texture limit).
HRESULT CreateGlDevice(std::shared_ptr<GlShared> shared, const D3DDEVICEDESC7& desc,
                       IDirectDrawSurface7* target, Ref<IDirect3DDevice7>* out);

}  // namespace tervalo::gfx
