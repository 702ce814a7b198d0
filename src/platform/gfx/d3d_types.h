// Plain records of the graphics API: colours and materials (also stored in the system's files),
// matrices, viewports, lights and device descriptions.
#pragma once

#include <cstdint>

#include "platform/gfx/guid.h"

namespace tervalo {

struct D3DCOLORVALUE {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  friend bool operator==(const D3DCOLORVALUE&, const D3DCOLORVALUE&) = default;
};

// 68 bytes: diffuse, ambient, specular, emissive (r, g, b, a each), then power.
struct D3DMATERIAL7 {
  D3DCOLORVALUE diffuse;
  D3DCOLORVALUE ambient;
  D3DCOLORVALUE specular;
  D3DCOLORVALUE emissive;
  float power = 0.0f;
  friend bool operator==(const D3DMATERIAL7&, const D3DMATERIAL7&) = default;
};
static_assert(sizeof(D3DMATERIAL7) == 68);

struct D3DVECTOR {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const D3DVECTOR&, const D3DVECTOR&) = default;
};

// Row-major, row vectors (p' = p · M), the same 64-byte layout as Matrix4.
struct D3DMATRIX {
  float m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  float m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  float m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  float m41 = 0, m42 = 0, m43 = 0, m44 = 1;
  friend bool operator==(const D3DMATRIX&, const D3DMATRIX&) = default;
};
static_assert(sizeof(D3DMATRIX) == 64);

// The part of the render target drawn to, in pixels, and the depth range it maps z/w onto.
struct D3DVIEWPORT7 {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
  friend bool operator==(const D3DVIEWPORT7&, const D3DVIEWPORT7&) = default;
};

// A rectangle of Clear, in pixels; x2 and y2 exclusive.
struct D3DRECT {
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t x2 = 0;
  std::int32_t y2 = 0;
};

// One light. type D3DLIGHT_POINT, D3DLIGHT_SPOT or D3DLIGHT_DIRECTIONAL; position in world space
// (point and spot), direction in world space (spot and directional); range in world units
// (D3DLIGHT_RANGE_MAX for unlimited); attenuation = 1 / (attenuation0 + attenuation1·d +
// attenuation2·d²); theta and phi are the spot's inner and outer cone angles in radians.
struct D3DLIGHT7 {
  std::uint32_t type = 0;
  D3DCOLORVALUE diffuse;
  D3DCOLORVALUE specular;
  D3DCOLORVALUE ambient;
  D3DVECTOR position;
  D3DVECTOR direction;
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

// Rasterization capabilities of one primitive kind (D3DPTEXTURECAPS_* in textureCaps, ...).
struct D3DPRIMCAPS {
  std::uint32_t miscCaps = 0;
  std::uint32_t rasterCaps = 0;
  std::uint32_t zCmpCaps = 0;
  std::uint32_t srcBlendCaps = 0;
  std::uint32_t destBlendCaps = 0;
  std::uint32_t shadeCaps = 0;
  std::uint32_t textureCaps = 0;
  std::uint32_t textureFilterCaps = 0;
  std::uint32_t textureBlendCaps = 0;
  std::uint32_t textureAddressCaps = 0;
};

// A device as EnumDevices and GetCaps describe it. devCaps holds D3DDEVCAPS_*; the bit depths
// are DDBD_* sets; texture sizes in texels (a maximum of 0 means "not reported").
struct D3DDEVICEDESC7 {
  std::uint32_t devCaps = 0;
  D3DPRIMCAPS lineCaps;
  D3DPRIMCAPS triCaps;
  std::uint32_t deviceRenderBitDepth = 0;
  std::uint32_t deviceZBufferBitDepth = 0;
  std::uint32_t minTextureWidth = 0;
  std::uint32_t minTextureHeight = 0;
  std::uint32_t maxTextureWidth = 0;
  std::uint32_t maxTextureHeight = 0;
  float guardBandLeft = 0.0f;
  float guardBandTop = 0.0f;
  float guardBandRight = 0.0f;
  float guardBandBottom = 0.0f;
  std::uint32_t fvfCaps = 0;
  std::uint32_t maxActiveLights = 0;
  std::uint16_t maxTextureBlendStages = 0;
  std::uint16_t maxSimultaneousTextures = 0;
  GUID deviceGUID;
};

}  // namespace tervalo
