// Helpers of the display and texture tests: hand-written TGA and BMP bytes, scratch folders and
// an opened display on the (fake) software platform.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "render/directx.h"
#include "support/fake_gfx_platform.h"

namespace tervalo::test {

// A pixel as the tests write it: 8-bit channels.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The 18-byte Targa header.
inline std::vector<std::uint8_t> TargaHeader(int type, int width, int height, int bits,
                                             int descriptor, int idLength = 0,
                                             int colourMapType = 0) {
  std::vector<std::uint8_t> h = {static_cast<std::uint8_t>(idLength),
                                 static_cast<std::uint8_t>(colourMapType),
                                 static_cast<std::uint8_t>(type),
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0};
  Put16(h, static_cast<std::uint32_t>(width));
  Put16(h, static_cast<std::uint32_t>(height));
  h.push_back(static_cast<std::uint8_t>(bits));
  h.push_back(static_cast<std::uint8_t>(descriptor));
  return h;
}

inline void PutTargaPixel(std::vector<std::uint8_t>& out, const Rgba& p, int bits) {
  out.push_back(p.b);
  out.push_back(p.g);
  out.push_back(p.r);
  if (bits == 32) out.push_back(p.a);
}

// An uncompressed (type 2) Targa of image rows given top first; topFirst sets descriptor bit 5
// and writes rows in that order, otherwise rows are written bottom first.
inline std::vector<std::uint8_t> UncompressedTarga(const std::vector<std::vector<Rgba>>& rows,
                                                   int bits, bool topFirst) {
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows[0].size());
  std::vector<std::uint8_t> out = TargaHeader(2, width, height, bits, topFirst ? 0x20 : 0);
  for (int i = 0; i < height; ++i) {
    const auto& row = rows[topFirst ? i : height - 1 - i];
    for (const Rgba& p : row) PutTargaPixel(out, p, bits);
  }
  return out;
}

// A 24-bit BI_RGB BMP of rows given top first (stored bottom up, rows padded to 4 bytes).
inline std::vector<std::uint8_t> Bitmap24(const std::vector<std::vector<Rgba>>& rows) {
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows[0].size());
  const int stride = (width * 3 + 3) & ~3;
  std::vector<std::uint8_t> out = {'B', 'M'};
  Put32(out, static_cast<std::uint32_t>(54 + stride * height));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(stride * height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (const Rgba& p : rows[y]) {
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
    out.insert(out.end(), static_cast<std::size_t>(stride - width * 3), 0);
  }
  return out;
}

// width × height distinct colours, alpha varying too.
inline std::vector<std::vector<Rgba>> Pattern(int width, int height) {
  std::vector<std::vector<Rgba>> rows(static_cast<std::size_t>(height),
                                      std::vector<Rgba>(static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rows[y][x] =
          Rgba{static_cast<std::uint8_t>(x * 37 + y * 5), static_cast<std::uint8_t>(y * 41 + x),
               static_cast<std::uint8_t>(x ^ y * 3), static_cast<std::uint8_t>(255 - x - y)};
    }
  }
  return rows;
}

inline std::uint32_t Argb(const Rgba& p) {
  return (std::uint32_t{p.a} << 24) | (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
}

// A folder of its own for each test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::current_path() /
            (std::string("scratch_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  std::string path() const { return path_.string(); }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string file = (path_ / name).string();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

// A display opened on a fake platform over the software one, drawing for a 64 × 48 window.
struct OpenedDisplay {
  explicit OpenedDisplay(const FakeGfxConfig& config = FakeGfxConfig(), int width = 64,
                         int height = 48)
      : fake(soft, config), window(width, height), display(fake, &window) {
    opened = display.OpenDisplay();
  }
  SoftwareGfxPlatform soft;
  FakeGfxPlatform fake;
  CapturedWindow window;
  DisplayDevice display;
  HRESULT opened = E_FAIL;
};

inline DDSURFACEDESC2 DescOf(IDirectDrawSurface7* surface) {
  DDSURFACEDESC2 d;
  surface->GetSurfaceDesc(&d);
  return d;
}

inline ArgbImage PixelsOf(IDirectDrawSurface7* surface) {
  ArgbImage image;
  EXPECT_EQ(ReadSurfacePixels(surface, &image), S_OK);
  return image;
}

}  // namespace tervalo::test
