// Where a character's material reaches the device: the files' material record becomes the
// device's, field for field (the two have the same 68-byte layout, but neither layer knows the
// other's type).
#pragma once

#include "charfile/records.h"
#include "platform/gfx/d3d_types.h"

namespace tervalo {

inline D3DCOLORVALUE DeviceColor(const MaterialColor& c) { return {c.r, c.g, c.b, c.a}; }

inline D3DMATERIAL7 DeviceMaterial(const MaterialRecord& m) {
  D3DMATERIAL7 d;
  d.diffuse = DeviceColor(m.diffuse);
  d.ambient = DeviceColor(m.ambient);
  d.specular = DeviceColor(m.specular);
  d.emissive = DeviceColor(m.emissive);
  d.power = m.power;
  return d;
}

}  // namespace tervalo
