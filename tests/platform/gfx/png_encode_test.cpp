// The PNG writer: what it writes reads back as the same pixels, with or without alpha.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/image_file.h"
#include "platform/gfx/png_encode.h"

namespace tervalo {
namespace {

ArgbImage Picture(int w, int h) {
  ArgbImage img;
  img.width = w;
  img.height = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Flat runs, gradients and noise-like texels, so every filter difference wraps somewhere.
      const std::uint32_t noise = static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u);
      const std::uint32_t rgb = x < w / 3 ? 0x0000FFu : (y < h / 2 ? (x * 7u) << 8 | y : noise);
      img.pixels.push_back(static_cast<std::uint32_t>((x + y) & 0xFF) << 24 | (rgb & 0xFFFFFF));
    }
  }
  return img;
}

TEST(PngEncode, WrittenPicturesReadBackPixelForPixel) {
  const ArgbImage img = Picture(37, 23);
  for (const bool keepAlpha : {false, true}) {
    const std::string path = keepAlpha ? "alpha.png" : "opaque.png";
    ASSERT_TRUE(SavePng(img, path, keepAlpha));
    ArgbImage back;
    ASSERT_TRUE(LoadImageFile(path, &back));
    ASSERT_EQ(back.width, img.width);
    ASSERT_EQ(back.height, img.height);
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
      const std::uint32_t want = keepAlpha ? img.pixels[i] : (img.pixels[i] | 0xFF000000u);
      ASSERT_EQ(back.pixels[i], want) << "pixel " << i << (keepAlpha ? " with alpha" : "");
    }
  }
}

TEST(PngEncode, RefusesPicturesWithoutPixels) {
  std::vector<std::uint8_t> png;
  ArgbImage empty;
  EXPECT_FALSE(gfx::EncodePng(empty, false, &png));
  ArgbImage short_ = Picture(4, 4);
  short_.pixels.pop_back();
  EXPECT_FALSE(gfx::EncodePng(short_, false, &png));
  EXPECT_FALSE(SavePng(short_, "never.png"));
}

}  // namespace
}  // namespace tervalo
