// A platform for tests: wraps a real one and reports chosen configurations, so the display code's
// device choice and failure paths can be driven. Every surface and device it hands out is the
// wrapped platform's (pixels are real); only what is reported and a few failures differ.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/ddraw_types.h"
#include "platform/gfx/gfx_platform.h"

namespace tervalo {

struct FakeGfxConfig {
  // Desktop bits per pixel reported by GetDisplayMode (8 makes the display code refuse it).
  std::uint32_t desktopBitDepth = 32;
  // false: the primary driver lacks DDCAPS2_CANRENDERWINDOWED.
  bool canRenderWindowed = true;
  // No device at all is enumerated.
  bool noDevices = false;
  // Adds a hardware device (IID_IDirect3DHALDevice, D3DDEVCAPS_HWRASTERIZATION) before the
  // software ones; it renders with the software rasterizer but EnumZBufferFormats offers it
  // nothing, so no depth buffer can be made for it.
  bool hardwareWithoutDepth = false;
  // Same, but the hardware device is a T&L HAL device (IID_IDirect3DTnLHalDevice) whose depth
  // formats are the software ones: it works.
  bool workingTnLHardware = false;
  // Added to every device's triCaps.textureCaps (D3DPTEXTURECAPS_POW2, _SQUAREONLY, _ALPHAPALETTE).
  std::uint32_t extraTextureCaps = 0;
  // When set, every device's maxTextureWidth and maxTextureHeight (0 is reported as is).
  std::optional<std::uint32_t> maxTextureSize;
  // When set, the texture formats every device enumerates, in this order.
  std::optional<std::vector<DDPIXELFORMAT>> textureFormats;
  // CreateSurface fails with createSurfaceResult for a description whose caps contain any of
  // these bits (e.g. DDSCAPS_ZBUFFER, or DDSCAPS_PRIMARYSURFACE); 0: never.
  std::uint32_t failSurfaceCaps = 0;
  HRESULT createSurfaceResult = DDERR_OUTOFVIDEOMEMORY;
  // BeginScene fails with D3DERR_SCENE_BEGIN_FAILED this many times (then works).
  int failBeginSceneCount = 0;
  // DirectDrawCreateEx fails (E_FAIL) for every driver.
  bool failCreateDrawObject = false;
};

// What the fake saw, for tests that check the calls made.
struct FakeGfxCounters {
  int drawObjectsCreated = 0;
  int devicesCreated = 0;
  int beginScenes = 0;
  int beginSceneFailures = 0;
  std::vector<GUID> createdDeviceIds;
};

class FakeGfxPlatform final : public GfxPlatform {
 public:
  // real is not owned and must outlive every object this platform hands out.
  FakeGfxPlatform(GfxPlatform& real, const FakeGfxConfig& config);
  ~FakeGfxPlatform() override;

  HRESULT DirectDrawEnumerateExA(const DriverEnumCallback& callback, std::uint32_t flags) override;
  HRESULT DirectDrawCreateEx(const GUID* driver, Ref<IDirectDraw7>* out) override;

  FakeGfxConfig& config() { return state_->config; }
  const FakeGfxCounters& counters() const { return state_->counters; }

  struct State {
    FakeGfxConfig config;
    FakeGfxCounters counters;
  };

 private:
  GfxPlatform& real_;
  // Shared with the objects handed out, which may outlive this platform object.
  std::shared_ptr<State> state_;
};

}  // namespace tervalo
