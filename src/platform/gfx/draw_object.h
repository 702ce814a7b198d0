// The draw object of one display driver: display mode, capabilities, surface and clipper
// creation, and the Direct3D object of the driver.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gfx/ddraw_types.h"
#include "platform/gfx/ref.h"

namespace tervalo {

class GfxWindow;
class IDirect3D7;
class IDirectDrawClipper;
class IDirectDrawSurface7;

// Called once per display mode; return false to stop.
using DisplayModeCallback = std::function<bool(const DDSURFACEDESC2& mode)>;

class IDirectDraw7 : public Unknown {
 public:
  // window is not owned (may be null with DDSCL_NORMAL). The display mode then reports the
  // window's client size.
  virtual HRESULT SetCooperativeLevel(GfxWindow* window, std::uint32_t flags) = 0;
  // Either pointer may be null. The software driver has DDCAPS2_CANRENDERWINDOWED.
  virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
  // The desktop: width, height, refresh rate and pixel format (XRGB 8888 with bitCount 32).
  virtual HRESULT GetDisplayMode(DDSURFACEDESC2* desc) = 0;
  // Every mode the driver offers (filter may be null; flags 0); unsorted.
  virtual HRESULT EnumDisplayModes(std::uint32_t flags, const DDSURFACEDESC2* filter,
                                   const DisplayModeCallback& callback) = 0;
  // Creates a surface from desc (needs DDSD_CAPS):
  // - DDSCAPS_PRIMARYSURFACE: the screen, at the display mode's size and format, no pixels of
  //   its own (blits go to the clipper's window).
  // - DDSCAPS_ZBUFFER: a depth buffer; DDSD_PIXELFORMAT with DDPF_ZBUFFER and bitCount 16 or 32.
  // - anything else (DDSCAPS_OFFSCREENPLAIN, DDSCAPS_TEXTURE, with DDSCAPS_3DDEVICE to render
  //   into): needs DDSD_WIDTH and DDSD_HEIGHT (1..16384 each, at most 2^26 pixels); the pixel
  //   format is the desktop's unless DDSD_PIXELFORMAT names one of the supported formats.
  // New colour pixels are 0, depth is 0. DDERR_INVALIDCAPS, DDERR_INVALIDPARAMS,
  // DDERR_INVALIDPIXELFORMAT, DDERR_OUTOFMEMORY on failure, *out untouched.
  virtual HRESULT CreateSurface(const DDSURFACEDESC2* desc, Ref<IDirectDrawSurface7>* out) = 0;
  virtual HRESULT CreateClipper(std::uint32_t flags, Ref<IDirectDrawClipper>* out) = 0;
  // The driver's Direct3D object (it keeps this draw object alive).
  virtual HRESULT QueryDirect3D(Ref<IDirect3D7>* out) = 0;
};

}  // namespace tervalo
