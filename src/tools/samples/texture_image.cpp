/*
 * Encodes an RGBA picture as an uncompressed Targa or Windows bitmap in memory. Each encoder
 * writes its header field by field through the little-endian helpers, then the pixels with blue
 * first. Both expect rgba to hold width * height * 4 bytes.
 */
#include "tools/samples/texture_image.h"

#include <cstddef>

namespace tervalo::samples {

namespace {

// Low byte first whatever the machine's own order: 0x1234 goes out as 34 12. Higher bits are
// dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeTga(const RgbaImage& image) {
  std::vector<std::uint8_t> out;
  out.reserve(18 + image.rgba.size());
  out.push_back(0);                              // no image ID
  out.push_back(0);                              // no colour map
  out.push_back(2);                              // uncompressed true colour
  for (int i = 0; i < 5; ++i) out.push_back(0);  // colour map fields
  Put16(out, 0);                                 // x origin
  Put16(out, 0);                                 // y origin
  // The format has 16 bits for each size, so neither may exceed 65535.
  Put16(out, static_cast<std::uint32_t>(image.width));
  Put16(out, static_cast<std::uint32_t>(image.height));
  // Bits per pixel: four channels of 8.
  out.push_back(32);
  out.push_back(0x28);  // top-left origin, 8 alpha bits
  // The bound tests the last byte of the pixel, so an empty picture writes only the header.
  for (std::size_t p = 0; p + 3 < image.rgba.size(); p += 4) {
    out.push_back(image.rgba[p + 2]);
    out.push_back(image.rgba[p + 1]);
    out.push_back(image.rgba[p + 0]);
    out.push_back(image.rgba[p + 3]);
  }
  return out;
}

std::vector<std::uint8_t> EncodeBmp(const RgbaImage& image) {
  // Rounds the row up to a multiple of 4. A width of 5 needs 15 bytes and gets 16; a width of 4
  // needs 12 and stays at 12.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(image.height);
  // File header plus info header: the pixels start at byte 54.
  const std::uint32_t offset = 14 + 40;
  std::vector<std::uint8_t> out;
  out.reserve(offset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + pixelBytes);
  Put32(out, 0);  // reserved
  Put32(out, offset);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, static_cast<std::uint32_t>(image.width));
  Put32(out, static_cast<std::uint32_t>(image.height));  // positive: bottom row first
  Put16(out, 1);                                         // planes
  Put16(out, 24);                                        // bits per pixel
  Put32(out, 0);                                         // BI_RGB
  Put32(out, pixelBytes);
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);  // colours used
  Put32(out, 0);  // important colours
  // Counts down because a positive height in the header promises the bottom row first, while rgba
  // starts at the top.
  for (int y = image.height - 1; y >= 0; --y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4;
    for (int x = 0; x < image.width; ++x) {
      const std::size_t p = row + static_cast<std::size_t>(x) * 4;
      out.push_back(image.rgba[p + 2]);
      out.push_back(image.rgba[p + 1]);
      out.push_back(image.rgba[p + 0]);
    }
    // Fills the row up to rowBytes: for a width of 5, one zero byte at position 15.
    for (std::uint32_t pad = static_cast<std::uint32_t>(image.width) * 3; pad < rowBytes; ++pad) {
      out.push_back(0);
    }
  }
  return out;
}

}  // namespace tervalo::samples
