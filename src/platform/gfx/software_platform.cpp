/*
 * Implements the DirectDraw and Direct3D 7 entry objects on top of a software rasterizer. A caller
 * creates the draw object, may give it a window, then makes surfaces from it and asks it for the
 * Direct3D object, which lists and creates devices. The window's client size stands in for the
 * desktop mode, so it also decides how large a primary surface is. The code here checks arguments
 * and picks entries from the software caps tables, while pixels and rendering belong to the
 * surface and device classes.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/draw_object.h"
#include "platform/gfx/gfx_window.h"
#include "platform/gfx/software_caps.h"
#include "platform/gfx/software_device.h"
#include "platform/gfx/software_platform.h"
#include "platform/gfx/software_surface.h"

namespace tervalo {

namespace gfx {
namespace {

constexpr int kMaxSurfaceSide = 16384;
// 2^26 is 67,108,864 pixels, so 16384 x 4096 is still accepted, while 16384 x 16384 passes the
// side limit and fails this one.
constexpr std::int64_t kMaxSurfacePixels = std::int64_t{1} << 26;
constexpr int kDefaultDesktopWidth = 1024;
constexpr int kDefaultDesktopHeight = 768;

class SoftwareDirect3D;

class SoftwareDrawObject final : public IDirectDraw7 {
 public:
  HRESULT SetCooperativeLevel(GfxWindow* window, std::uint32_t flags) override {
    // Only windowed use is accepted: DDSCL_NORMAL must be set, and adding fullscreen or exclusive
    // fails without touching the stored window.
    if (!(flags & DDSCL_NORMAL) || (flags & (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE))) {
      return DDERR_INVALIDPARAMS;
    }
    window_ = window;
    return S_OK;
  }

  HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override {
    if (!driverCaps && !emulationCaps) return DDERR_INVALIDPARAMS;
    if (driverCaps) *driverCaps = SoftwareDriverCaps();
    if (emulationCaps) *emulationCaps = SoftwareDriverCaps();
    return S_OK;
  }

  HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override {
    if (!desc) return DDERR_INVALIDPARAMS;
    // With no window, or one whose client area is empty, the mode stays at 1024 x 768, so a mode
    // never has a zero side.
    int w = kDefaultDesktopWidth, h = kDefaultDesktopHeight;
    if (window_) {
      const RECT r = window_->ClientRectOnScreen();
      if (r.right > r.left && r.bottom > r.top) {
        w = r.right - r.left;
        h = r.bottom - r.top;
      }
    }
    *desc = Mode(w, h, PixelKind::kXrgb8888);
    return S_OK;
  }

  HRESULT EnumDisplayModes(std::uint32_t, const DDSURFACEDESC2* filter,
                           const DisplayModeCallback& callback) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    DDSURFACEDESC2 desktop;
    GetDisplayMode(&desktop);
    std::vector<std::pair<int, int>> sizes = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    const std::pair<int, int> own{static_cast<int>(desktop.width),
                                  static_cast<int>(desktop.height)};
    // The window's own size is added only if the list lacks it: unfiltered, an 800 x 600 window
    // yields 8 modes and a 1000 x 700 window yields 10, two formats for each size.
    if (std::find(sizes.begin(), sizes.end(), own) == sizes.end()) sizes.push_back(own);
    for (const auto& [w, h] : sizes) {
      for (PixelKind kind : {PixelKind::kRgb565, PixelKind::kXrgb8888}) {
        const DDSURFACEDESC2 mode = Mode(w, h, kind);
        if (filter && (filter->flags & DDSD_WIDTH) && filter->width != mode.width) continue;
        if (filter && (filter->flags & DDSD_HEIGHT) && filter->height != mode.height) continue;
        // The format filter compares bit counts alone and ignores the colour masks.
        if (filter && (filter->flags & DDSD_PIXELFORMAT) &&
            filter->pixelFormat.bitCount != mode.pixelFormat.bitCount) {
          continue;
        }
        // A false return ends the listing early and still counts as success.
        if (!callback(mode)) return S_OK;
      }
    }
    return S_OK;
  }

  HRESULT CreateSurface(const DDSURFACEDESC2* desc, Ref<IDirectDrawSurface7>* out) override {
    if (!desc || !out || !(desc->flags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    const DDSCAPS2 caps = desc->caps;
    if (caps.caps & DDSCAPS_PRIMARYSURFACE) {
      if (caps.caps & (DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER | DDSCAPS_OFFSCREENPLAIN)) {
        return DDERR_INVALIDCAPS;
      }
      // The requested width, height and pixel format are ignored here: a primary surface takes the
      // window's size at this moment and is kXrgb8888.
      DDSURFACEDESC2 mode;
      GetDisplayMode(&mode);
      *out = Ref<IDirectDrawSurface7>(
          SoftwareSurface::Make(PixelKind::kXrgb8888, static_cast<int>(mode.width),
                                static_cast<int>(mode.height), caps, true)
              .get());
      return S_OK;
    }
    if (!(desc->flags & DDSD_WIDTH) || !(desc->flags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (desc->width < 1 || desc->height < 1 || desc->width > kMaxSurfaceSide ||
        desc->height > kMaxSurfaceSide ||
        static_cast<std::int64_t>(desc->width) * desc->height > kMaxSurfacePixels) {
      return DDERR_INVALIDPARAMS;
    }
    PixelKind kind = PixelKind::kXrgb8888;
    if (caps.caps & DDSCAPS_ZBUFFER) {
      if (caps.caps & (DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
      // A depth surface must name its format, whereas a colour surface without one becomes
      // kXrgb8888.
      if (!(desc->flags & DDSD_PIXELFORMAT)) return DDERR_INVALIDPIXELFORMAT;
      kind = PixelKindOf(desc->pixelFormat);
      if (!IsDepthKind(kind)) return DDERR_INVALIDPIXELFORMAT;
    } else if (desc->flags & DDSD_PIXELFORMAT) {
      kind = PixelKindOf(desc->pixelFormat);
      if (kind == PixelKind::kNone || IsDepthKind(kind)) return DDERR_INVALIDPIXELFORMAT;
    }
    Ref<SoftwareSurface> s = SoftwareSurface::Make(kind, static_cast<int>(desc->width),
                                                   static_cast<int>(desc->height), caps, false);
    // Make returns null when the pixel memory cannot be had. The primary path above needs no such
    // check because it allocates no pixels.
    if (!s) return DDERR_OUTOFMEMORY;
    *out = Ref<IDirectDrawSurface7>(s.get());
    return S_OK;
  }

  HRESULT CreateClipper(std::uint32_t flags, Ref<IDirectDrawClipper>* out) override {
    if (flags != 0 || !out) return DDERR_INVALIDPARAMS;
    *out = Ref<IDirectDrawClipper>::Adopt(new SoftwareClipper);
    return S_OK;
  }

  HRESULT QueryDirect3D(Ref<IDirect3D7>* out) override;

 private:
  // Describes rows without padding: 1024 pixels give a pitch of 4096 bytes in kXrgb8888 and 2048
  // in kRgb565.
  static DDSURFACEDESC2 Mode(int w, int h, PixelKind kind) {
    DDSURFACEDESC2 d;
    d.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    d.width = static_cast<std::uint32_t>(w);
    d.height = static_cast<std::uint32_t>(h);
    d.pitch = w * BytesPerPixel(kind);
    d.refreshRate = 60;
    d.pixelFormat = DescribePixelKind(kind);
    return d;
  }

  // Not owned. The window must outlive this object or be replaced through SetCooperativeLevel,
  // because GetDisplayMode calls into it each time.
  GfxWindow* window_ = nullptr;
};

class SoftwareDirect3D final : public IDirect3D7 {
 public:
  explicit SoftwareDirect3D(IDirectDraw7* owner) : owner_(owner) {}

  HRESULT EnumDevices(const DeviceEnumCallback& callback) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const DeviceInfo& d : SoftwareDevices()) {
      if (!callback(d.description, d.name, d.desc)) break;
    }
    return S_OK;
  }

  HRESULT CreateDevice(const GUID& deviceId, IDirectDrawSurface7* target,
                       Ref<IDirect3DDevice7>* out) override {
    if (!out || !target) return DDERR_INVALIDPARAMS;
    // The GUID has to equal that of a listed device, and the matching entry's desc is what the new
    // device will report.
    for (const DeviceInfo& d : SoftwareDevices()) {
      if (d.desc.deviceGUID == deviceId) {
        return CreateSoftwareDevice(d.desc, SoftwareTextureFormats(), target, out);
      }
    }
    return D3DERR_INVALID_DEVICE;
  }

  // Both devices share one list of depth formats, so the id is only checked and does not affect
  // the result.
  HRESULT EnumZBufferFormats(const GUID& deviceId, const PixelFormatCallback& callback) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (!IsSoftwareDeviceId(deviceId)) return D3DERR_INVALID_DEVICE;
    for (const DDPIXELFORMAT& f : SoftwareDepthFormats()) {
      if (!callback(f)) break;
    }
    return S_OK;
  }

  HRESULT EvictManagedTextures() override { return S_OK; }

 private:
  // Keeps the draw object alive as long as this object exists. The draw object holds no reference
  // back, so the two form no cycle.
  Ref<IDirectDraw7> owner_;
};

// Defined outside the class because it needs the complete SoftwareDirect3D. Each call makes a new
// object.
HRESULT SoftwareDrawObject::QueryDirect3D(Ref<IDirect3D7>* out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = Ref<IDirect3D7>::Adopt(new SoftwareDirect3D(this));
  return S_OK;
}

}  // namespace
}  // namespace gfx

HRESULT SoftwareGfxPlatform::DirectDrawEnumerateExA(const DriverEnumCallback& callback,
                                                    std::uint32_t) {
  if (!callback) return E_INVALIDARG;
  // The null GUID stands for the primary driver and is the only value DirectDrawCreateEx accepts.
  // The callback's result does not matter, as there is no second entry to skip.
  callback(nullptr, gfx::kSoftwareDriverDescription, gfx::kSoftwareDriverName);
  return S_OK;
}

HRESULT SoftwareGfxPlatform::DirectDrawCreateEx(const GUID* driver, Ref<IDirectDraw7>* out) {
  if (!out) return E_INVALIDARG;
  if (driver) return DDERR_NODIRECTDRAWHW;
  *out = Ref<IDirectDraw7>::Adopt(new gfx::SoftwareDrawObject);
  return S_OK;
}

}  // namespace tervalo
