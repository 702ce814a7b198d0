// Surfaces (colour targets, textures, depth buffers, the primary surface) and the clipper.
// Created by IDirectDraw7::CreateSurface / CreateClipper; Ref<> owns them.
#pragma once

#include <cstdint>

#include "platform/gfx/ddraw_types.h"
#include "platform/gfx/gdi_types.h"
#include "platform/gfx/ref.h"

namespace tervalo {

class DeviceContext;
class GfxWindow;

// Binds blits to the primary surface to one window's client area.
class IDirectDrawClipper : public Unknown {
 public:
  // flags must be 0. window is not owned and must outlive the clipper's use (null unbinds).
  virtual HRESULT SetHWnd(std::uint32_t flags, GfxWindow* window) = 0;
  virtual GfxWindow* window() const = 0;
};

// Pixel formats: colour surfaces in XRGB 8888 (the desktop's), ARGB 8888, RGB 888 (24 bits),
// RGB 565, XRGB 1555, ARGB 1555, ARGB 4444; depth buffers of 16 bits (depth · 65535, rounded)
// or 32 bits (the bits of the float depth 0..1, which order like the depths). Pixels are
// little-endian words of the format's size, rows `pitch` bytes apart.
class IDirectDrawSurface7 : public Unknown {
 public:
  // Size, pitch, pixel format and caps (flags DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH |
  // DDSD_PIXELFORMAT, plus DDSD_TEXTURESTAGE for textures).
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
  // Gives direct access to the pixels: desc->surface points at the top-left pixel of rect (null:
  // the whole surface) and desc->pitch is the row distance in bytes. Never reports
  // DDERR_WASSTILLDRAWING (drawing is finished when a draw call returns). DDERR_SURFACEBUSY when
  // already locked or while a DC is out; DDERR_INVALIDRECT for a rect outside; DDERR_UNSUPPORTED
  // on the primary surface.
  virtual HRESULT Lock(const RECT* rect, DDSURFACEDESC2* desc, std::uint32_t flags) = 0;
  virtual HRESULT Unlock(const RECT* rect) = 0;
  // Copies src's srcRect (null: all of src) onto destRect (null: all of this surface), scaling
  // with the nearest pixel and converting formats. On the primary surface, destRect is in screen
  // coordinates and the pixels go to the clipper's window, clipped to its client area (without a
  // clipper nothing is shown). DDBLT_WAIT is accepted; DDBLT_COLORFILL is not supported.
  // DDERR_INVALIDPARAMS for a src of another platform.
  virtual HRESULT Blt(const RECT* destRect, IDirectDrawSurface7* src, const RECT* srcRect,
                      std::uint32_t flags) = 0;
  // A DC drawing onto this surface's pixels; owned by the surface until ReleaseDC, which writes
  // what was drawn back in the surface's format. DDERR_DCALREADYCREATED when one is out,
  // DDERR_SURFACEBUSY while locked, DDERR_UNSUPPORTED on depth buffers and the primary surface.
  virtual HRESULT GetDC(DeviceContext** dc) = 0;
  virtual HRESULT ReleaseDC(DeviceContext* dc) = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  // Attaches a depth buffer of the same size (the surface keeps a reference).
  // DDERR_SURFACEALREADYATTACHED, DDERR_CANNOTATTACHSURFACE for anything but a depth buffer of
  // this size.
  virtual HRESULT AddAttachedSurface(IDirectDrawSurface7* attached) = 0;
  virtual HRESULT DeleteAttachedSurface(std::uint32_t flags, IDirectDrawSurface7* attached) = 0;
  // The attached surface whose caps contain caps->caps (DDSCAPS_ZBUFFER); DDERR_NOTFOUND.
  virtual HRESULT GetAttachedSurface(const DDSCAPS2* caps, Ref<IDirectDrawSurface7>* out) = 0;
};

}  // namespace tervalo
