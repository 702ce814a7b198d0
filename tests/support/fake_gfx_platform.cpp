/*
 * Wraps a real graphics platform in a chain of forwarding objects that alter selected answers.
 * DirectDrawCreateEx yields a FakeDrawObject, its QueryDirect3D a FakeDirect3D, and that one's
 * CreateDevice a FakeDevice, each holding its real counterpart. All of them share one State, so a
 * config change made through the platform reaches objects already handed out, and their counters
 * add up in one place. Surfaces are passed through unwrapped, which lets the device forward them
 * to the real one as they are.
 */
#include "support/fake_gfx_platform.h"

#include <utility>

#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/surface.h"

namespace tervalo {

namespace {

using State = FakeGfxPlatform::State;

// Forwards to the real device, reporting the fake's capabilities and failures.
class FakeDevice final : public IDirect3DDevice7 {
 public:
  FakeDevice(Ref<IDirect3DDevice7> real, const D3DDEVICEDESC7& desc, std::shared_ptr<State> state)
      : real_(std::move(real)), desc_(desc), state_(std::move(state)) {}

  // Answers from the description copied at creation, so the caps match what enumeration reported
  // then, even if the config changes later.
  HRESULT GetCaps(D3DDEVICEDESC7* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = desc_;
    return S_OK;
  }
  HRESULT EnumTextureFormats(const PixelFormatCallback& callback) override {
    // An unset list defers to the real device, while a set but empty list succeeds without
    // offering any format.
    if (!state_->config.textureFormats) return real_->EnumTextureFormats(callback);
    if (!callback) return E_INVALIDARG;
    for (const DDPIXELFORMAT& f : *state_->config.textureFormats) {
      if (!callback(f)) break;
    }
    return S_OK;
  }
  // Counts every attempt, failed ones included. With failBeginSceneCount at 2, the third call is
  // the first to reach the real device, leaving beginScenes at 3 and beginSceneFailures at 2.
  HRESULT BeginScene() override {
    ++state_->counters.beginScenes;
    if (state_->config.failBeginSceneCount > 0) {
      --state_->config.failBeginSceneCount;
      ++state_->counters.beginSceneFailures;
      return D3DERR_SCENE_BEGIN_FAILED;
    }
    return real_->BeginScene();
  }
  HRESULT EndScene() override { return real_->EndScene(); }
  HRESULT Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, std::uint32_t color,
                float z, std::uint32_t stencil) override {
    return real_->Clear(count, rects, flags, color, z, stencil);
  }
  HRESULT SetTransform(std::uint32_t s, const D3DMATRIX* m) override {
    return real_->SetTransform(s, m);
  }
  HRESULT GetTransform(std::uint32_t s, D3DMATRIX* m) override { return real_->GetTransform(s, m); }
  HRESULT SetViewport(const D3DVIEWPORT7* v) override { return real_->SetViewport(v); }
  HRESULT GetViewport(D3DVIEWPORT7* v) override { return real_->GetViewport(v); }
  HRESULT SetRenderTarget(IDirectDrawSurface7* t, std::uint32_t f) override {
    return real_->SetRenderTarget(t, f);
  }
  HRESULT GetRenderTarget(Ref<IDirectDrawSurface7>* t) override {
    return real_->GetRenderTarget(t);
  }
  HRESULT SetMaterial(const D3DMATERIAL7* m) override { return real_->SetMaterial(m); }
  HRESULT GetMaterial(D3DMATERIAL7* m) override { return real_->GetMaterial(m); }
  HRESULT SetLight(std::uint32_t i, const D3DLIGHT7* l) override { return real_->SetLight(i, l); }
  HRESULT GetLight(std::uint32_t i, D3DLIGHT7* l) override { return real_->GetLight(i, l); }
  HRESULT LightEnable(std::uint32_t i, bool e) override { return real_->LightEnable(i, e); }
  HRESULT SetRenderState(std::uint32_t s, std::uint32_t v) override {
    return real_->SetRenderState(s, v);
  }
  HRESULT GetRenderState(std::uint32_t s, std::uint32_t* v) override {
    return real_->GetRenderState(s, v);
  }
  HRESULT SetTextureStageState(std::uint32_t stage, std::uint32_t s, std::uint32_t v) override {
    return real_->SetTextureStageState(stage, s, v);
  }
  HRESULT GetTextureStageState(std::uint32_t stage, std::uint32_t s, std::uint32_t* v) override {
    return real_->GetTextureStageState(stage, s, v);
  }
  HRESULT SetTexture(std::uint32_t stage, IDirectDrawSurface7* t) override {
    return real_->SetTexture(stage, t);
  }
  HRESULT GetTexture(std::uint32_t stage, Ref<IDirectDrawSurface7>* t) override {
    return real_->GetTexture(stage, t);
  }
  HRESULT DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* v, std::uint32_t n,
                        std::uint32_t flags) override {
    return real_->DrawPrimitive(type, fvf, v, n, flags);
  }
  HRESULT DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* v,
                               std::uint32_t n, const std::uint16_t* idx, std::uint32_t count,
                               std::uint32_t flags) override {
    return real_->DrawIndexedPrimitive(type, fvf, v, n, idx, count, flags);
  }

 private:
  Ref<IDirect3DDevice7> real_;
  D3DDEVICEDESC7 desc_;
  std::shared_ptr<State> state_;
};

// Pairs two identities: desc.deviceGUID is the id callers see and pass back, realId the one handed
// to the wrapped IDirect3D7. They differ only for the added hardware entries.
struct FakeDeviceEntry {
  std::string description;
  std::string name;
  D3DDEVICEDESC7 desc;
  GUID realId;  // the real device that renders for it
  bool depthFormats = true;
};

class FakeDirect3D final : public IDirect3D7 {
 public:
  FakeDirect3D(Ref<IDirect3D7> real, std::shared_ptr<State> state)
      : real_(std::move(real)), state_(std::move(state)) {}

  HRESULT EnumDevices(const DeviceEnumCallback& callback) override {
    if (!callback) return E_INVALIDARG;
    // The returned list lives until the loop ends, so the description and name pointers are valid
    // during the callback. A callback returning false ends the enumeration, which still succeeds.
    for (const FakeDeviceEntry& e : Devices()) {
      if (!callback(e.description.c_str(), e.name.c_str(), e.desc)) break;
    }
    return S_OK;
  }

  // Looks up the reported id, then creates the device under realId, so asking for the T&L id gets
  // a software device behind a T&L description. An id not in the current list gives
  // D3DERR_INVALID_DEVICE.
  HRESULT CreateDevice(const GUID& deviceId, IDirectDrawSurface7* target,
                       Ref<IDirect3DDevice7>* out) override {
    if (!out) return E_INVALIDARG;
    for (const FakeDeviceEntry& e : Devices()) {
      if (!(e.desc.deviceGUID == deviceId)) continue;
      Ref<IDirect3DDevice7> real;
      const HRESULT hr = real_->CreateDevice(e.realId, target, &real);
      if (FAILED(hr)) return hr;
      // Counted only once the real creation has succeeded; the id recorded is the one the caller
      // asked for, not realId.
      ++state_->counters.devicesCreated;
      state_->counters.createdDeviceIds.push_back(deviceId);
      *out = Ref<IDirect3DDevice7>::Adopt(new FakeDevice(std::move(real), e.desc, state_));
      return S_OK;
    }
    return D3DERR_INVALID_DEVICE;
  }

  HRESULT EnumZBufferFormats(const GUID& deviceId, const PixelFormatCallback& callback) override {
    if (!callback) return E_INVALIDARG;
    for (const FakeDeviceEntry& e : Devices()) {
      if (!(e.desc.deviceGUID == deviceId)) continue;
      // Success without a single callback call, which a caller can tell apart from the error for
      // an unknown id.
      if (!e.depthFormats) return S_OK;
      return real_->EnumZBufferFormats(e.realId, callback);
    }
    return D3DERR_INVALID_DEVICE;
  }

  HRESULT EvictManagedTextures() override { return real_->EvictManagedTextures(); }

 private:
  // Rebuilds the list from the current config on each call, so enumeration, creation and depth
  // format queries agree as long as the config stays the same between them. The order is T&L
  // device, hardware device without depth, then the real devices; with both flags set and two real
  // devices the list has four entries.
  std::vector<FakeDeviceEntry> Devices() const {
    std::vector<FakeDeviceEntry> list;
    const FakeGfxConfig& c = state_->config;
    if (c.noDevices) return list;
    std::vector<FakeDeviceEntry> soft;
    real_->EnumDevices([&](const char* description, const char* name, const D3DDEVICEDESC7& d) {
      soft.push_back({description, name, d, d.deviceGUID, true});
      return true;
    });
    // The added entries are copies of the first real device, so there must be one to copy.
    if (!soft.empty() && (c.hardwareWithoutDepth || c.workingTnLHardware)) {
      // The copy keeps realId, which still names the real device after deviceGUID is replaced
      // below.
      FakeDeviceEntry hw = soft.front();
      hw.desc.devCaps |= D3DDEVCAPS_HWRASTERIZATION;
      if (c.workingTnLHardware) {
        hw.description = "Fake T&L hardware device";
        hw.name = "T&L HAL";
        hw.desc.devCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        hw.desc.deviceGUID = IID_IDirect3DTnLHalDevice;
        list.push_back(hw);
      }
      if (c.hardwareWithoutDepth) {
        // Starts again from the real entry, so the T&L capability bit set above does not carry
        // over to this one.
        hw = soft.front();
        hw.desc.devCaps |= D3DDEVCAPS_HWRASTERIZATION;
        hw.description = "Fake hardware device without depth formats";
        hw.name = "HAL";
        hw.desc.deviceGUID = IID_IDirect3DHALDevice;
        hw.depthFormats = false;
        list.push_back(hw);
      }
    }
    list.insert(list.end(), soft.begin(), soft.end());
    // Runs after the lists are joined, so real and added devices alike get the overrides. Texture
    // caps are only added to, while a set maximum size replaces both dimensions.
    for (FakeDeviceEntry& e : list) {
      e.desc.triCaps.textureCaps |= c.extraTextureCaps;
      if (c.maxTextureSize) {
        e.desc.maxTextureWidth = *c.maxTextureSize;
        e.desc.maxTextureHeight = *c.maxTextureSize;
      }
    }
    return list;
  }

  Ref<IDirect3D7> real_;
  std::shared_ptr<State> state_;
};

class FakeDrawObject final : public IDirectDraw7 {
 public:
  FakeDrawObject(Ref<IDirectDraw7> real, std::shared_ptr<State> state)
      : real_(std::move(real)), state_(std::move(state)) {}

  HRESULT SetCooperativeLevel(GfxWindow* window, std::uint32_t flags) override {
    return real_->SetCooperativeLevel(window, flags);
  }
  // Can only take the windowed flag away: with canRenderWindowed true the real caps come back
  // unchanged. Either pointer may be null.
  HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override {
    const HRESULT hr = real_->GetCaps(driverCaps, emulationCaps);
    if (FAILED(hr) || state_->config.canRenderWindowed) return hr;
    if (driverCaps) driverCaps->caps2 &= ~DDCAPS2_CANRENDERWINDOWED;
    if (emulationCaps) emulationCaps->caps2 &= ~DDCAPS2_CANRENDERWINDOWED;
    return hr;
  }
  HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override {
    const HRESULT hr = real_->GetDisplayMode(desc);
    // Only the bit count is replaced; the mode's other fields stay as the real call filled them.
    if (SUCCEEDED(hr)) desc->pixelFormat.bitCount = state_->config.desktopBitDepth;
    return hr;
  }
  HRESULT EnumDisplayModes(std::uint32_t flags, const DDSURFACEDESC2* filter,
                           const DisplayModeCallback& callback) override {
    return real_->EnumDisplayModes(flags, filter, callback);
  }
  HRESULT CreateSurface(const DDSURFACEDESC2* desc, Ref<IDirectDrawSurface7>* out) override {
    // One shared bit is enough to fail the call, and a mask of 0 matches nothing. The real object
    // is not called in that case.
    if (desc && (desc->caps.caps & state_->config.failSurfaceCaps)) {
      return state_->config.createSurfaceResult;
    }
    return real_->CreateSurface(desc, out);
  }
  HRESULT CreateClipper(std::uint32_t flags, Ref<IDirectDrawClipper>* out) override {
    return real_->CreateClipper(flags, out);
  }
  HRESULT QueryDirect3D(Ref<IDirect3D7>* out) override {
    if (!out) return E_INVALIDARG;
    Ref<IDirect3D7> real;
    const HRESULT hr = real_->QueryDirect3D(&real);
    if (FAILED(hr)) return hr;
    *out = Ref<IDirect3D7>::Adopt(new FakeDirect3D(std::move(real), state_));
    return S_OK;
  }

 private:
  Ref<IDirectDraw7> real_;
  std::shared_ptr<State> state_;
};

}  // namespace

FakeGfxPlatform::FakeGfxPlatform(GfxPlatform& real, const FakeGfxConfig& config)
    : real_(real), state_(std::make_shared<State>()) {
  // The config is copied, so later changes to the caller's own struct have no effect; use config()
  // for those.
  state_->config = config;
}

FakeGfxPlatform::~FakeGfxPlatform() = default;

HRESULT FakeGfxPlatform::DirectDrawEnumerateExA(const DriverEnumCallback& callback,
                                                std::uint32_t flags) {
  return real_.DirectDrawEnumerateExA(callback, flags);
}

HRESULT FakeGfxPlatform::DirectDrawCreateEx(const GUID* driver, Ref<IDirectDraw7>* out) {
  if (!out) return E_INVALIDARG;
  // Checked before the real platform is asked, so drawObjectsCreated stays unchanged. Driver
  // enumeration ignores this setting and still lists the drivers.
  if (state_->config.failCreateDrawObject) return E_FAIL;
  Ref<IDirectDraw7> real;
  const HRESULT hr = real_.DirectDrawCreateEx(driver, &real);
  if (FAILED(hr)) return hr;
  ++state_->counters.drawObjectsCreated;
  *out = Ref<IDirectDraw7>::Adopt(new FakeDrawObject(std::move(real), state_));
  return S_OK;
}

}  // namespace tervalo
