// 16-byte identifiers of drivers and devices.
#pragma once

#include <cstdint>

namespace tervalo {

struct GUID {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};
  friend bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

// Device ids. Both devices of this platform are the software rasterizer; the hardware ids are
// reported only by a fake platform in tests.
inline constexpr GUID IID_IDirect3DRGBDevice{
    0x7e7a0001, 0x6766, 0x0007, {'T', 'v', 'R', 'G', 'B', 0, 0, 1}};
inline constexpr GUID IID_IDirect3DRefDevice{
    0x7e7a0002, 0x6766, 0x0007, {'T', 'v', 'R', 'E', 'F', 0, 0, 2}};
inline constexpr GUID IID_IDirect3DHALDevice{
    0x7e7a0003, 0x6766, 0x0007, {'T', 'v', 'H', 'A', 'L', 0, 0, 3}};
inline constexpr GUID IID_IDirect3DTnLHalDevice{
    0x7e7a0004, 0x6766, 0x0007, {'T', 'v', 'T', 'N', 'L', 0, 0, 4}};

}  // namespace tervalo
