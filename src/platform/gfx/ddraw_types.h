// Records, flags and result codes of the draw object and its surfaces.
#pragma once

#include <cstdint>

#include "platform/hresult.h"

namespace tervalo {

// A pixel format. Colour formats have DDPF_RGB (plus DDPF_ALPHAPIXELS with an alpha mask);
// depth formats have DDPF_ZBUFFER and zBitMask. bitCount is the size of one pixel in bits.
struct DDPIXELFORMAT {
  std::uint32_t flags = 0;
  std::uint32_t fourCC = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t rBitMask = 0;
  std::uint32_t gBitMask = 0;
  std::uint32_t bBitMask = 0;
  std::uint32_t alphaBitMask = 0;
  std::uint32_t zBitMask = 0;
  friend bool operator==(const DDPIXELFORMAT&, const DDPIXELFORMAT&) = default;
};

struct DDSCAPS2 {
  std::uint32_t caps = 0;
  std::uint32_t caps2 = 0;
  friend bool operator==(const DDSCAPS2&, const DDSCAPS2&) = default;
};

// Describes a surface to create, or one that exists. flags (DDSD_*) say which fields are valid.
// Lock fills surface and pitch (bytes from one row to the next).
struct DDSURFACEDESC2 {
  std::uint32_t flags = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t pitch = 0;
  std::uint32_t refreshRate = 0;
  void* surface = nullptr;
  DDPIXELFORMAT pixelFormat;
  DDSCAPS2 caps;
  std::uint32_t textureStage = 0;
};

// Driver capabilities (GetCaps): caps (DDCAPS_*), caps2 (DDCAPS2_*), video memory in bytes.
struct DDCAPS {
  std::uint32_t caps = 0;
  std::uint32_t caps2 = 0;
  std::uint32_t videoMemoryTotal = 0;
  std::uint32_t videoMemoryFree = 0;
};

// DirectDrawEnumerateExA flags: 7 lists every driver.
inline constexpr std::uint32_t DDENUM_ATTACHEDSECONDARYDEVICES = 0x1;
inline constexpr std::uint32_t DDENUM_DETACHEDSECONDARYDEVICES = 0x2;
inline constexpr std::uint32_t DDENUM_NONDISPLAYDEVICES = 0x4;

// Cooperative levels.
inline constexpr std::uint32_t DDSCL_FULLSCREEN = 0x1;
inline constexpr std::uint32_t DDSCL_NORMAL = 0x8;
inline constexpr std::uint32_t DDSCL_EXCLUSIVE = 0x10;
inline constexpr std::uint32_t DDSCL_FPUSETUP = 0x800;

inline constexpr std::uint32_t DDCAPS2_CANRENDERWINDOWED = 0x80000;

// DDSURFACEDESC2 flags.
inline constexpr std::uint32_t DDSD_CAPS = 0x1;
inline constexpr std::uint32_t DDSD_HEIGHT = 0x2;
inline constexpr std::uint32_t DDSD_WIDTH = 0x4;
inline constexpr std::uint32_t DDSD_PITCH = 0x8;
inline constexpr std::uint32_t DDSD_PIXELFORMAT = 0x1000;
inline constexpr std::uint32_t DDSD_LPSURFACE = 0x800;
inline constexpr std::uint32_t DDSD_REFRESHRATE = 0x40000;
inline constexpr std::uint32_t DDSD_TEXTURESTAGE = 0x100000;

// Surface caps.
inline constexpr std::uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr std::uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr std::uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
inline constexpr std::uint32_t DDSCAPS_TEXTURE = 0x1000;
inline constexpr std::uint32_t DDSCAPS_3DDEVICE = 0x2000;
inline constexpr std::uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;
inline constexpr std::uint32_t DDSCAPS_ZBUFFER = 0x20000;
inline constexpr std::uint32_t DDSCAPS2_TEXTUREMANAGE = 0x10;

// Pixel format flags.
inline constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1;
inline constexpr std::uint32_t DDPF_FOURCC = 0x4;
inline constexpr std::uint32_t DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr std::uint32_t DDPF_RGB = 0x40;
inline constexpr std::uint32_t DDPF_ZBUFFER = 0x400;
inline constexpr std::uint32_t DDPF_LUMINANCE = 0x20000;
inline constexpr std::uint32_t DDPF_BUMPLUMINANCE = 0x40000;
inline constexpr std::uint32_t DDPF_BUMPDUDV = 0x80000;

// Bit depths a device renders to (D3DDEVICEDESC7::deviceRenderBitDepth and ZBuffer depths).
inline constexpr std::uint32_t DDBD_8 = 0x800;
inline constexpr std::uint32_t DDBD_16 = 0x400;
inline constexpr std::uint32_t DDBD_24 = 0x200;
inline constexpr std::uint32_t DDBD_32 = 0x100;

// Blt and Lock flags.
inline constexpr std::uint32_t DDBLT_COLORFILL = 0x400;
inline constexpr std::uint32_t DDBLT_WAIT = 0x1000000;
inline constexpr std::uint32_t DDLOCK_WAIT = 0x1;

// Result codes of the draw object and surfaces.
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_INVALIDCAPS = static_cast<HRESULT>(0x88760064u);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091u);
inline constexpr HRESULT DDERR_INVALIDRECT = static_cast<HRESULT>(0x88760096u);
inline constexpr HRESULT DDERR_NOCLIPLIST = static_cast<HRESULT>(0x887600CDu);
inline constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x887600FFu);
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
inline constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);
inline constexpr HRESULT DDERR_SURFACEALREADYATTACHED = static_cast<HRESULT>(0x887601A4u);
inline constexpr HRESULT DDERR_CANNOTATTACHSURFACE = static_cast<HRESULT>(0x8876016Eu);
inline constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);
inline constexpr HRESULT DDERR_DCALREADYCREATED = static_cast<HRESULT>(0x88760250u);
inline constexpr HRESULT DDERR_NODC = static_cast<HRESULT>(0x8876024Bu);
inline constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x887602E6u);
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = static_cast<HRESULT>(0x88760237u);

}  // namespace tervalo
