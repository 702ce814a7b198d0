// An RGBA picture and its two file forms, Targa and Windows bitmap, as the programs' texture
// loaders read them.
#pragma once

#include <cstdint>
#include <vector>

namespace tervalo::samples {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows from the top
};

// Uncompressed 32-bit true-colour Targa (image type 2), rows stored top first (descriptor bit
// 5 set) with 8 alpha bits.
std::vector<std::uint8_t> EncodeTga(const RgbaImage& image);

// 24-bit uncompressed bitmap (BITMAPFILEHEADER + BITMAPINFOHEADER), rows bottom first, each
// padded to 4 bytes; alpha is dropped.
std::vector<std::uint8_t> EncodeBmp(const RgbaImage& image);

}  // namespace tervalo::samples
