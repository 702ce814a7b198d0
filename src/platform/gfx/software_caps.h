// What the software platform reports: its driver, its two devices and their formats.
#pragma once

#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/ddraw_types.h"

namespace tervalo::gfx {

inline constexpr const char* kSoftwareDriverDescription = "Software display driver";
inline constexpr const char* kSoftwareDriverName = "display";
inline constexpr std::uint32_t kMaxSoftwareTextureSize = 4096;

struct DeviceInfo {
  const char* description;
  const char* name;
  D3DDEVICEDESC7 desc;
};

DDCAPS SoftwareDriverCaps();
// The software device, then the reference device.
std::vector<DeviceInfo> SoftwareDevices();
bool IsSoftwareDeviceId(const GUID& id);
// 16-bit, then 32-bit.
std::vector<DDPIXELFORMAT> SoftwareDepthFormats();
// ARGB 1555, ARGB 4444, RGB 565, ARGB 8888, XRGB 8888.
std::vector<DDPIXELFORMAT> SoftwareTextureFormats();

}  // namespace tervalo::gfx
