// Choosing a texture's pixel format among those the device offers, and describing a texture
// surface that suits the device (power-of-two, square-only and maximum-size rules).
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace tervalo {

class DisplayDevice;

// One search over the device's texture formats.
struct TextureFormatSearch {
  std::uint32_t wantedBitDepth = 0;
  bool useAlpha = false;
  bool usePalette = false;
  bool found = false;
  DDPIXELFORMAT format;  // the chosen one, valid when found
};

// The match rule for one offered format: luminance and bump formats never; with usePalette the
// first 8-bit palette format; otherwise at least 16 bits, no FourCC, alpha mask not 0xF000,
// alpha pixels exactly when useAlpha, and bitCount equal to the wanted depth.
bool TextureFormatMatches(const TextureFormatSearch& search, const DDPIXELFORMAT& format);
// Runs the rule over EnumTextureFormats, stopping at the first match (search->found/format).
bool FindTextureFormat(IDirect3DDevice7& device, TextureFormatSearch* search);
// FindTextureFormat, and when nothing matches again with the palette off at 16 bits.
bool ChooseTextureFormat(IDirect3DDevice7& device, TextureFormatSearch* search);

// Which program's rules apply where the viewer and the motion tool differ (BMP textures).
enum class TextureRules { kViewer, kMotionTool };

// The searches of the loaders: bits is the image's bits per pixel, textureCaps the device's
// triCaps.textureCaps, displayBits the desktop's depth.
TextureFormatSearch BitmapFormatSearch(TextureRules rules, int bits, std::uint32_t textureCaps);
TextureFormatSearch TargaFormatSearch(int bits, std::uint32_t textureCaps);
TextureFormatSearch RenderTextureFormatSearch(int displayBits);

// Texture side after the device's rules: next power of two with D3DPTEXTURECAPS_POW2, then at
// most the device's maximum (0 counts as 256); with D3DPTEXTURECAPS_SQUAREONLY both become the
// larger. width and height are in and out (1 or more).
void ApplyTextureSizeRules(const D3DDEVICEDESC7& caps, std::uint32_t* width, std::uint32_t* height);

// Describes a stage-0 texture of width × height for the display's device (flags 0x101007,
// managed on HAL devices, system memory otherwise, size rules applied, pixel format from
// search via ChooseTextureFormat). False when the caps cannot be read or no format fits.
bool DescribeTexture(DisplayDevice& display, std::uint32_t width, std::uint32_t height,
                     TextureFormatSearch search, DDSURFACEDESC2* desc);

}  // namespace tervalo
