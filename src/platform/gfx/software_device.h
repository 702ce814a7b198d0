// The software rasterizer device.
#pragma once

#include <vector>

#include "platform/gfx/device.h"

namespace tervalo::gfx {

// A device that reports desc and textureFormats and renders into target (a surface of this
// platform with DDSCAPS_3DDEVICE).
HRESULT CreateSoftwareDevice(const D3DDEVICEDESC7& desc, std::vector<DDPIXELFORMAT> textureFormats,
                             IDirectDrawSurface7* target, Ref<IDirect3DDevice7>* out);

}  // namespace tervalo::gfx
