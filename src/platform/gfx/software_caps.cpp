/*
 * Reports fixed capabilities for two software devices that differ only in their strings and GUID.
 * SoftwareDevices builds both descriptors through SoftwareDesc, which takes the line and triangle
 * limits from PrimCaps. IsSoftwareDeviceId recognises the same two GUIDs, and the format lists say
 * which depth and texture layouts go with them.
 */
#include "platform/gfx/software_caps.h"

#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/guid.h"
#include "platform/gfx/pixel_format.h"

namespace tervalo::gfx {

namespace {

D3DPRIMCAPS PrimCaps() {
  D3DPRIMCAPS c;
  c.zCmpCaps = 0xFF;
  c.srcBlendCaps = 0x3FF;
  c.destBlendCaps = 0x3FF;
  c.textureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
  c.textureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR |
                        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                        D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c.textureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
  return c;
}

// Both devices share these values, so a change here alters both; only deviceGUID comes from the
// argument.
D3DDEVICEDESC7 SoftwareDesc(const GUID& id) {
  D3DDEVICEDESC7 d;
  d.devCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
              D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX;
  d.lineCaps = PrimCaps();
  d.triCaps = PrimCaps();
  d.deviceRenderBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
  // Has to agree with SoftwareDepthFormats, which lists one 16-bit and one 32-bit format.
  d.deviceZBufferBitDepth = DDBD_16 | DDBD_32;
  d.minTextureWidth = 1;
  d.minTextureHeight = 1;
  d.maxTextureWidth = kMaxSoftwareTextureSize;
  d.maxTextureHeight = kMaxSoftwareTextureSize;
  d.guardBandLeft = -16384.0f;
  d.guardBandTop = -16384.0f;
  d.guardBandRight = 16384.0f;
  d.guardBandBottom = 16384.0f;
  d.fvfCaps = 8;
  d.maxActiveLights = 8;
  // One stage and one texture, because drawing reads its texture states from stage 0 alone.
  d.maxTextureBlendStages = 1;
  d.maxSimultaneousTextures = 1;
  d.deviceGUID = id;
  return d;
}

}  // namespace

DDCAPS SoftwareDriverCaps() {
  DDCAPS c;
  c.caps2 = DDCAPS2_CANRENDERWINDOWED;
  return c;
}

std::vector<DeviceInfo> SoftwareDevices() {
  return {{"Software rasterizer", "Software device", SoftwareDesc(IID_IDirect3DRGBDevice)},
          {"Reference rasterizer", "Reference device", SoftwareDesc(IID_IDirect3DRefDevice)}};
}

// A device added to SoftwareDevices needs its GUID here too, or it would be listed but not
// recognised.
bool IsSoftwareDeviceId(const GUID& id) {
  return id == IID_IDirect3DRGBDevice || id == IID_IDirect3DRefDevice;
}

std::vector<DDPIXELFORMAT> SoftwareDepthFormats() {
  return {DescribePixelKind(PixelKind::kZ16), DescribePixelKind(PixelKind::kZ32)};
}

std::vector<DDPIXELFORMAT> SoftwareTextureFormats() {
  return {DescribePixelKind(PixelKind::kArgb1555), DescribePixelKind(PixelKind::kArgb4444),
          DescribePixelKind(PixelKind::kRgb565), DescribePixelKind(PixelKind::kArgb8888),
          DescribePixelKind(PixelKind::kXrgb8888)};
}

}  // namespace tervalo::gfx
