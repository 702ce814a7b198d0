// Plain records and constants of the window system's drawing calls, as the graphics layer uses
// them.
#pragma once

#include <cstdint>

namespace tervalo {

// A rectangle in pixels; right and bottom are exclusive.
struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const RECT&, const RECT&) = default;
};

struct POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const POINT&, const POINT&) = default;
};

// 0x00BBGGRR.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}

// Background modes of SetBkMode.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Raster operation of StretchBlt: copy the source.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// LoadImageA.
inline constexpr std::uint32_t IMAGE_BITMAP = 0;
inline constexpr std::uint32_t LR_LOADFROMFILE = 0x0010;
inline constexpr std::uint32_t LR_CREATEDIBSECTION = 0x2000;

// What GetObjectA tells about a bitmap: size in pixels, bytes per row, the image's bits per pixel
// (as stored in its file: 1, 4, 8, 16, 24 or 32).
struct BITMAP {
  std::int32_t type = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t widthBytes = 0;
  std::uint16_t planes = 1;
  std::uint16_t bitsPixel = 0;
  void* bits = nullptr;
};

}  // namespace tervalo
