// The pixel formats surfaces store, and conversion of single pixels to and from 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/gfx/ddraw_types.h"

namespace tervalo::gfx {

enum class PixelKind : std::uint8_t {
  kNone,
  kXrgb8888,
  kArgb8888,
  kRgb888,
  kRgb565,
  kXrgb1555,
  kArgb1555,
  kArgb4444,
  kZ16,
  kZ32,
};

int BytesPerPixel(PixelKind kind);
bool IsDepthKind(PixelKind kind);
DDPIXELFORMAT DescribePixelKind(PixelKind kind);
// kNone when format is not one this platform stores.
PixelKind PixelKindOf(const DDPIXELFORMAT& format);

// 8-bit channel value -> n-bit value, rounded to nearest.
struct RoundTables {
  std::uint8_t to5[256];
  std::uint8_t to6[256];
  std::uint8_t to4[256];
  RoundTables();
};
extern const RoundTables kRound;

inline std::uint32_t Expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
inline std::uint32_t Expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }
inline std::uint32_t Expand4(std::uint32_t v) { return (v << 4) | v; }

// Depth 0..1 (clamped; NaN gives 0) as a 16-bit or 32-bit depth buffer stores it.
inline std::uint32_t QuantizeDepth16(float z) {
  if (!(z > 0.0f)) return 0;
  if (z >= 1.0f) return 0xFFFF;
  return static_cast<std::uint32_t>(z * 65535.0f + 0.5f);
}
// A 32-bit buffer keeps the depth's own float bits: for values from 0 to 1 they order like
// the depths, so the buffer compares as unsigned integers at full float precision.
inline std::uint32_t QuantizeDepth32(float z) {
  const float c = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;
  std::uint32_t bits;
  std::memcpy(&bits, &c, 4);
  return bits;
}

// Raw pixel value (as the surface stores it, low bytes first) <-> 0xAARRGGBB.
inline std::uint32_t EncodePixel(PixelKind kind, std::uint32_t argb) {
  const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF,
                      b = argb & 0xFF;
  switch (kind) {
    case PixelKind::kXrgb8888:
    case PixelKind::kRgb888:
      return argb & 0x00FFFFFF;
    case PixelKind::kArgb8888:
      return argb;
    case PixelKind::kRgb565:
      return (static_cast<std::uint32_t>(kRound.to5[r]) << 11) |
             (static_cast<std::uint32_t>(kRound.to6[g]) << 5) | kRound.to5[b];
    case PixelKind::kXrgb1555:
      return (static_cast<std::uint32_t>(kRound.to5[r]) << 10) |
             (static_cast<std::uint32_t>(kRound.to5[g]) << 5) | kRound.to5[b];
    case PixelKind::kArgb1555:
      return (a >= 128 ? 0x8000u : 0u) | (static_cast<std::uint32_t>(kRound.to5[r]) << 10) |
             (static_cast<std::uint32_t>(kRound.to5[g]) << 5) | kRound.to5[b];
    case PixelKind::kArgb4444:
      return (static_cast<std::uint32_t>(kRound.to4[a]) << 12) |
             (static_cast<std::uint32_t>(kRound.to4[r]) << 8) |
             (static_cast<std::uint32_t>(kRound.to4[g]) << 4) | kRound.to4[b];
    default:
      return 0;
  }
}

inline std::uint32_t DecodePixel(PixelKind kind, std::uint32_t raw) {
  switch (kind) {
    case PixelKind::kXrgb8888:
    case PixelKind::kRgb888:
      return 0xFF000000u | (raw & 0x00FFFFFF);
    case PixelKind::kArgb8888:
      return raw;
    case PixelKind::kRgb565:
      return 0xFF000000u | (Expand5((raw >> 11) & 31) << 16) | (Expand6((raw >> 5) & 63) << 8) |
             Expand5(raw & 31);
    case PixelKind::kXrgb1555:
    case PixelKind::kArgb1555: {
      const std::uint32_t a = (kind == PixelKind::kXrgb1555 || (raw & 0x8000)) ? 0xFF000000u : 0u;
      return a | (Expand5((raw >> 10) & 31) << 16) | (Expand5((raw >> 5) & 31) << 8) |
             Expand5(raw & 31);
    }
    case PixelKind::kArgb4444:
      return (Expand4((raw >> 12) & 15) << 24) | (Expand4((raw >> 8) & 15) << 16) |
             (Expand4((raw >> 4) & 15) << 8) | Expand4(raw & 15);
    default:
      return 0;
  }
}

inline std::uint32_t LoadRaw(const std::uint8_t* p, int bytes) {
  switch (bytes) {
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3:
      return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
             (static_cast<std::uint32_t>(p[2]) << 16);
    case 4: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default:
      return 0;
  }
}

inline void StoreRaw(std::uint8_t* p, int bytes, std::uint32_t v) {
  switch (bytes) {
    case 2: {
      const std::uint16_t s = static_cast<std::uint16_t>(v);
      std::memcpy(p, &s, 2);
      break;
    }
    case 3:
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
      break;
    case 4:
      std::memcpy(p, &v, 4);
      break;
    default:
      break;
  }
}

}  // namespace tervalo::gfx
