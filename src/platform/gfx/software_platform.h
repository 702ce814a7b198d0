// The software platform: one primary display driver whose two devices (IID_IDirect3DRGBDevice
// and IID_IDirect3DRefDevice) are the software rasterizer. Stateless; any number may exist.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx_platform.h"

namespace tervalo {

class SoftwareGfxPlatform final : public GfxPlatform {
 public:
  HRESULT DirectDrawEnumerateExA(const DriverEnumCallback& callback, std::uint32_t flags) override;
  HRESULT DirectDrawCreateEx(const GUID* driver, Ref<IDirectDraw7>* out) override;
};

}  // namespace tervalo
