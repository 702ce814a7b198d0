/*
 * Picks a pixel format the device offers and fills in the description of a texture surface that
 * uses it. The functions returning a TextureFormatSearch turn an image's or display's depth into
 * wishes; DescribeTexture reads the device caps, adjusts the size and has ChooseTextureFormat run
 * the search. One search record carries both the wishes and the result, and the fallback changes
 * the wishes in place.
 */
#include "render/texture_format.h"

#include <algorithm>

#include "render/directx.h"

namespace tervalo {

bool TextureFormatMatches(const TextureFormatSearch& search, const DDPIXELFORMAT& format) {
  if (format.flags & (DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV)) return false;
  // A palette search ends here, so the wanted depth and alpha play no part in it.
  if (search.usePalette) return (format.flags & DDPF_PALETTEINDEXED8) != 0;
  if (format.bitCount < 16) return false;
  if (format.flags & DDPF_FOURCC) return false;
  if (format.alphaBitMask == 0xF000) return false;
  const bool hasAlpha = (format.flags & DDPF_ALPHAPIXELS) != 0;
  if (hasAlpha != search.useAlpha) return false;
  return format.bitCount == search.wantedBitDepth;
}

bool FindTextureFormat(IDirect3DDevice7& device, TextureFormatSearch* search) {
  search->found = false;
  // Returning true goes on to the next format and false stops, so among several matches the
  // device's own order decides.
  device.EnumTextureFormats([search](const DDPIXELFORMAT& format) {
    if (!TextureFormatMatches(*search, format)) return true;
    search->format = format;
    search->found = true;
    return false;
  });
  return search->found;
}

bool ChooseTextureFormat(IDirect3DDevice7& device, TextureFormatSearch* search) {
  if (FindTextureFormat(device, search)) return true;
  // useAlpha is kept for the second try: a 32-bit search with alpha can fall back only to a 16-bit
  // format that has alpha pixels.
  search->usePalette = false;
  search->wantedBitDepth = 16;
  return FindTextureFormat(device, search);
}

TextureFormatSearch BitmapFormatSearch(TextureRules rules, int bits, std::uint32_t textureCaps) {
  TextureFormatSearch s;
  if (rules == TextureRules::kViewer) {
    // An 8-bit image on a device without alpha palettes asks for depth 8, which cannot pass the
    // 16-bit minimum in TextureFormatMatches, so its format comes from the 16-bit fallback.
    s.wantedBitDepth = static_cast<std::uint32_t>(bits);
    s.useAlpha = bits <= 8;
    s.usePalette = bits <= 8 && (textureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) != 0;
  } else {
    s.wantedBitDepth = 16;
    s.useAlpha = false;
    s.usePalette = bits <= 8;
  }
  return s;
}

TextureFormatSearch TargaFormatSearch(int bits, std::uint32_t textureCaps) {
  TextureFormatSearch s;
  s.wantedBitDepth = static_cast<std::uint32_t>(bits);
  s.useAlpha = true;
  s.usePalette = bits <= 8 && (textureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) != 0;
  return s;
}

TextureFormatSearch RenderTextureFormatSearch(int displayBits) {
  TextureFormatSearch s;
  s.wantedBitDepth = 16;
  s.useAlpha = false;
  s.usePalette = displayBits <= 8;
  return s;
}

namespace {

// 300 gives 512, 256 stays 256 and 0 gives 1. The bound on p stops the shift at the top bit; one
// more would make p 0 and the loop endless.
std::uint32_t NextPowerOfTwo(std::uint32_t v) {
  std::uint32_t p = 1;
  while (p < v && p < (1u << 31)) p <<= 1;
  return p;
}

}  // namespace

void ApplyTextureSizeRules(const D3DDEVICEDESC7& caps, std::uint32_t* width,
                           std::uint32_t* height) {
  if (caps.triCaps.textureCaps & D3DPTEXTURECAPS_POW2) {
    *width = NextPowerOfTwo(*width);
    *height = NextPowerOfTwo(*height);
  }
  // The order of the steps matters. With all rules on and maxima of 256, 300 x 100 is rounded to
  // 512 x 128, cut to 256 x 128 and then squared to 256 x 256.
  const std::uint32_t maxWidth = caps.maxTextureWidth != 0 ? caps.maxTextureWidth : 256;
  const std::uint32_t maxHeight = caps.maxTextureHeight != 0 ? caps.maxTextureHeight : 256;
  *width = std::min(*width, maxWidth);
  *height = std::min(*height, maxHeight);
  if (caps.triCaps.textureCaps & D3DPTEXTURECAPS_SQUAREONLY) {
    *width = *height = std::max(*width, *height);
  }
}

bool DescribeTexture(DisplayDevice& display, std::uint32_t width, std::uint32_t height,
                     TextureFormatSearch search, DDSURFACEDESC2* desc) {
  IDirect3DDevice7* device = display.Device();
  if (device == nullptr) return false;
  D3DDEVICEDESC7 caps;
  if (FAILED(device->GetCaps(&caps))) return false;

  *desc = DDSURFACEDESC2();
  desc->flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
  desc->caps.caps = DDSCAPS_TEXTURE;
  desc->textureStage = 0;
  if (caps.deviceGUID == IID_IDirect3DHALDevice || caps.deviceGUID == IID_IDirect3DTnLHalDevice) {
    desc->caps.caps2 |= DDSCAPS2_TEXTUREMANAGE;
  } else {
    desc->caps.caps |= DDSCAPS_SYSTEMMEMORY;
  }
  ApplyTextureSizeRules(caps, &width, &height);
  desc->width = width;
  desc->height = height;
  // search is this function's own copy, so the fallback does not alter the caller's. On failure
  // desc is already partly filled and must not be used.
  if (!ChooseTextureFormat(*device, &search)) return false;
  desc->pixelFormat = search.format;
  return true;
}

}  // namespace tervalo
