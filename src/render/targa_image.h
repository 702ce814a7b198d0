// Targa (TGA) images: uncompressed (type 2) and run-length (type 10) true colour, 24 or 32 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tervalo {

// Largest side, in pixels, of an image file accepted as a texture (BMP and TGA); the device's
// own maximum texture size is 4096 too.
inline constexpr int kMaxTextureImageSide = 4096;

// width × height pixels packed R in bits 31..24, G 23..16, B 15..8, A 7..0; rows top first.
struct TargaImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 24 or 32, as in the file
  std::vector<std::uint32_t> pixels;
};

// Decodes a whole Targa file. Refused (false, reason in *error): a header that is short or not
// colour-map type 0 with image type 2 or 10, a depth other than 24 or 32, a side of 0 or above
// kMaxTextureImageSide, pixel data that ends before the image is full. Rows go top first when
// descriptor bit 5 is set, else bottom first; run-length packets continue across rows and
// pixels past the last row are dropped.
bool DecodeTarga(const std::vector<std::uint8_t>& bytes, TargaImage* out, std::string* error);

}  // namespace tervalo
