// Plain records of the graphics API that also appear in the system's files.
#pragma once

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

}  // namespace tervalo
