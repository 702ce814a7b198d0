/*
 * Puts the OpenGL hardware devices in front of the software driver by wrapping its draw object and
 * its Direct3D object. The draw object that DirectDrawCreateEx returns forwards its calls to the
 * software one, except that QueryDirect3D wraps the result once more. The GL context and the
 * device choice pass from the platform to the draw object and on to the Direct3D object; a null
 * context there means no hardware devices. The choice filters what enumeration reports, while
 * creation goes by the GUID alone.
 */
#include "platform/gfx/gl_platform.h"

#include <cstdlib>
#include <utility>

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/draw_object.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/software_platform.h"
#include "platform/gfx/pixel_format.h"
#include "platform/gfx/software_caps.h"

namespace tervalo {

namespace gfx {
namespace {

// Under kAny the default branch lets every GUID through, including ones that belong to none of the
// three named kinds. kHardware accepts both HAL GUIDs, since it asks IsGlDeviceId instead of
// comparing with one constant.
bool Offers(DeviceChoice choice, const GUID& id) {
  switch (choice) {
    case DeviceChoice::kSoftware:
      return id == IID_IDirect3DRGBDevice;
    case DeviceChoice::kReference:
      return id == IID_IDirect3DRefDevice;
    case DeviceChoice::kHardware:
      return IsGlDeviceId(id);
    default:
      return true;
  }
}

// The software driver's Direct3D object with the hardware devices in front.
class SystemDirect3D final : public IDirect3D7 {
 public:
  SystemDirect3D(Ref<IDirectDraw7> owner, Ref<IDirect3D7> software,
                 std::shared_ptr<GlShared> gl, DeviceChoice choice)
      : owner_(std::move(owner)), software_(std::move(software)), gl_(std::move(gl)),
        choice_(choice) {}

  // Hardware devices come first, so a caller that stops at the first acceptable device gets one of
  // them. A callback that returns false there ends the whole listing with S_OK, and the software
  // devices are not visited.
  HRESULT EnumDevices(const DeviceEnumCallback& callback) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (gl_) {
      for (const DeviceInfo& d : GlDevices(*gl_)) {
        // The filter has to stand left of the &&: a device that is not offered skips the callback
        // and must not count as a request to stop.
        if (Offers(choice_, d.desc.deviceGUID) && !callback(d.description, d.name, d.desc)) {
          return S_OK;
        }
      }
    }
    return software_->EnumDevices(
        [&](const char* description, const char* name, const D3DDEVICEDESC7& desc) {
          // True means "carry on" to the enumerator. Under kReference, for example, the RGB device
          // is passed over this way and the listing still goes on to the reference device; false
          // would end it there.
          if (!Offers(choice_, desc.deviceGUID)) return true;
          return callback(description, name, desc);
        });
  }

  // The GUID decides the route: hardware ids need the GL context and get D3DERR_INVALID_DEVICE
  // without it, the rest go to the software object. The matching entry of GlDevices supplies the
  // description that the new device reports.
  HRESULT CreateDevice(const GUID& deviceId, IDirectDrawSurface7* target,
                       Ref<IDirect3DDevice7>* out) override {
    if (!out || !target) return DDERR_INVALIDPARAMS;
    if (IsGlDeviceId(deviceId)) {
      if (!gl_) return D3DERR_INVALID_DEVICE;
      for (const DeviceInfo& d : GlDevices(*gl_)) {
        if (d.desc.deviceGUID == deviceId) return CreateGlDevice(gl_, d.desc, target, out);
      }
    }
    return software_->CreateDevice(deviceId, target, out);
  }

  HRESULT EnumZBufferFormats(const GUID& deviceId, const PixelFormatCallback& callback) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (IsGlDeviceId(deviceId)) {
      if (!gl_) return D3DERR_INVALID_DEVICE;
      // Hardware devices offer the same depth formats as the software driver. A callback that
      // returns false ends the list early, which still counts as success.
      for (const DDPIXELFORMAT& f : SoftwareDepthFormats()) {
        if (!callback(f)) break;
      }
      return S_OK;
    }
    return software_->EnumZBufferFormats(deviceId, callback);
  }

  HRESULT EvictManagedTextures() override { return software_->EvictManagedTextures(); }

 private:
  // Held only to keep the draw object alive for as long as this object exists. The draw object
  // keeps no reference back, so the two do not form a cycle.
  Ref<IDirectDraw7> owner_;
  Ref<IDirect3D7> software_;
  std::shared_ptr<GlShared> gl_;
  DeviceChoice choice_;
};

// The software draw object; only its Direct3D object differs.
class SystemDrawObject final : public IDirectDraw7 {
 public:
  SystemDrawObject(Ref<IDirectDraw7> software, std::shared_ptr<GlShared> gl, DeviceChoice choice)
      : software_(std::move(software)), gl_(std::move(gl)), choice_(choice) {}

  HRESULT SetCooperativeLevel(GfxWindow* window, std::uint32_t flags) override {
    return software_->SetCooperativeLevel(window, flags);
  }
  HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override {
    return software_->GetCaps(driverCaps, emulationCaps);
  }
  HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override { return software_->GetDisplayMode(desc); }
  HRESULT EnumDisplayModes(std::uint32_t flags, const DDSURFACEDESC2* filter,
                           const DisplayModeCallback& callback) override {
    return software_->EnumDisplayModes(flags, filter, callback);
  }
  HRESULT CreateSurface(const DDSURFACEDESC2* desc, Ref<IDirectDrawSurface7>* out) override {
    return software_->CreateSurface(desc, out);
  }
  HRESULT CreateClipper(std::uint32_t flags, Ref<IDirectDrawClipper>* out) override {
    return software_->CreateClipper(flags, out);
  }
  // Each call builds a new wrapper around what the software object returns, sharing the same
  // context and choice. On failure *out is left as it was.
  HRESULT QueryDirect3D(Ref<IDirect3D7>* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    Ref<IDirect3D7> software;
    const HRESULT hr = software_->QueryDirect3D(&software);
    if (FAILED(hr)) return hr;
    *out = Ref<IDirect3D7>::Adopt(
        new SystemDirect3D(Ref<IDirectDraw7>(this), std::move(software), gl_, choice_));
    return S_OK;
  }

 private:
  Ref<IDirectDraw7> software_;
  std::shared_ptr<GlShared> gl_;
  DeviceChoice choice_;
};

}  // namespace
}  // namespace gfx

// The match is exact and case-sensitive, so "Hardware" is refused. *out is written only on a
// match, and DeviceChoiceFromEnvironment relies on that to keep its default.
bool ParseDeviceChoice(const std::string& text, DeviceChoice* out) {
  if (text == "software") {
    *out = DeviceChoice::kSoftware;
  } else if (text == "reference") {
    *out = DeviceChoice::kReference;
  } else if (text == "hardware") {
    *out = DeviceChoice::kHardware;
  } else {
    return false;
  }
  return true;
}

DeviceChoice DeviceChoiceFromEnvironment() {
  const char* value = std::getenv("TERVALO_DEVICE");
  DeviceChoice choice = DeviceChoice::kAny;
  // The null check matters because a std::string must not be built from a null pointer. The result
  // can be ignored: on an unknown name choice is still kAny.
  if (value) ParseDeviceChoice(value, &choice);
  return choice;
}

SystemGfxPlatform::SystemGfxPlatform(gfx::GlContextSource source, DeviceChoice choice)
    : source_(source), choice_(choice) {}

SystemGfxPlatform::~SystemGfxPlatform() = default;

// A software or reference choice returns before the context is tried, so no GL context is made and
// problem_ stays empty. Otherwise the first call does the work and later calls repeat its answer.
bool SystemGfxPlatform::HardwareAvailable() {
  if (choice_ == DeviceChoice::kSoftware || choice_ == DeviceChoice::kReference) return false;
  if (!tried_) {
    // Set before the attempt and never cleared, so a failed attempt is not repeated and problem_
    // keeps its reason.
    tried_ = true;
    gl_ = gfx::OpenGlShared(source_, &problem_);
  }
  return gl_ != nullptr;
}

// May create the context itself if nothing has asked for it yet.
std::string SystemGfxPlatform::HardwareDescription() {
  return HardwareAvailable() ? gfx::GlDescription(*gl_) : std::string();
}

HRESULT SystemGfxPlatform::DirectDrawEnumerateExA(const DriverEnumCallback& callback,
                                                  std::uint32_t flags) {
  SoftwareGfxPlatform software;
  return software.DirectDrawEnumerateExA(callback, flags);
}

// The software draw object is made first; if that fails, its error is returned and no GL context
// is tried.
HRESULT SystemGfxPlatform::DirectDrawCreateEx(const GUID* driver, Ref<IDirectDraw7>* out) {
  if (!out) return E_INVALIDARG;
  SoftwareGfxPlatform software;
  Ref<IDirectDraw7> draw;
  const HRESULT hr = software.DirectDrawCreateEx(driver, &draw);
  if (FAILED(hr)) return hr;
  // Called for its effect on gl_, which the next statement hands on. The result is not needed:
  // without hardware gl_ is null, and the draw object then serves the software devices only.
  HardwareAvailable();
  *out = Ref<IDirectDraw7>::Adopt(new gfx::SystemDrawObject(std::move(draw), gl_, choice_));
  return S_OK;
}

std::string DeviceShortName(const GUID& device) {
  if (device == IID_IDirect3DTnLHalDevice) return "OpenGL T&L HAL";
  if (device == IID_IDirect3DHALDevice) return "OpenGL HAL";
  if (device == IID_IDirect3DRGBDevice) return "software";
  if (device == IID_IDirect3DRefDevice) return "reference";
  return std::string();
}

}  // namespace tervalo
