// The PNG writer: what it writes reads back as the same pixels, with or without alpha, and rows
// handed over a few at a time make the same file.
#include <gtest/gtest.h>

#include <algorithm>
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
  // Rows are deflated in 64 KiB bands: one band, several, and rows longer than a band.
  const int sizes[][2] = {{37, 23}, {300, 200}, {23000, 3}};
  for (const auto& size : sizes) {
    const ArgbImage img = Picture(size[0], size[1]);
    for (const bool keepAlpha : {false, true}) {
      const std::string path = keepAlpha ? "alpha.png" : "opaque.png";
      ASSERT_TRUE(SavePng(img, path, keepAlpha));
      ArgbImage back;
      ASSERT_TRUE(LoadImageFile(path, &back));
      ASSERT_EQ(back.width, img.width);
      ASSERT_EQ(back.height, img.height);
      for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        const std::uint32_t want = keepAlpha ? img.pixels[i] : (img.pixels[i] | 0xFF000000u);
        ASSERT_EQ(back.pixels[i], want)
            << size[0] << "x" << size[1] << " pixel " << i << (keepAlpha ? " with alpha" : "");
      }
    }
  }
}

// Rows handed over in any grouping, from rows wider than the picture, make EncodePng's bytes.
TEST(PngWriter, RowsInPiecesMakeTheWholePicturesFile) {
  const ArgbImage img = Picture(300, 200);
  for (const bool keepAlpha : {false, true}) {
    std::vector<std::uint8_t> whole;
    ASSERT_TRUE(gfx::EncodePng(img, keepAlpha, &whole));
    for (const int piece : {1, 7, 199, 200}) {
      // The rows sit 5 pixels apart from the next one's start, beyond the picture's width.
      const std::size_t stride = static_cast<std::size_t>(img.width) + 5;
      std::vector<std::uint32_t> padded(stride * img.height, 0xDEADBEEFu);
      for (int y = 0; y < img.height; ++y) {
        std::copy_n(&img.pixels[static_cast<std::size_t>(y) * img.width], img.width,
                    &padded[y * stride]);
      }
      std::vector<std::uint8_t> png;
      gfx::PngWriter writer;
      ASSERT_TRUE(writer.Start(img.width, img.height, keepAlpha, &png));
      for (int y = 0; y < img.height; y += piece) {
        ASSERT_TRUE(writer.AddRows(&padded[y * stride], std::min(piece, img.height - y), stride));
      }
      ASSERT_TRUE(writer.Finish());
      EXPECT_EQ(png, whole) << "pieces of " << piece << " rows" << (keepAlpha ? ", alpha" : "");
    }
  }
}

TEST(PngWriter, RefusesRowsOutOfTurn) {
  const ArgbImage img = Picture(8, 4);
  std::vector<std::uint8_t> png;
  gfx::PngWriter writer;
  EXPECT_FALSE(writer.AddRows(img.pixels.data(), 1, 8)) << "before Start";
  EXPECT_FALSE(writer.Finish()) << "before Start";
  EXPECT_FALSE(writer.Start(0, 4, false, &png));
  EXPECT_FALSE(writer.Start(8, 4, false, nullptr));

  ASSERT_TRUE(writer.Start(8, 4, false, &png));
  EXPECT_FALSE(writer.AddRows(img.pixels.data(), 1, 7)) << "rows narrower than the picture";
  EXPECT_FALSE(writer.AddRows(img.pixels.data(), 4, 8)) << "a failure is final";
  EXPECT_FALSE(writer.Finish());

  ASSERT_TRUE(writer.Start(8, 4, false, &png));
  ASSERT_TRUE(writer.AddRows(img.pixels.data(), 3, 8));
  EXPECT_FALSE(writer.AddRows(img.pixels.data(), 2, 8)) << "past the last row";
  ASSERT_TRUE(writer.Start(8, 4, false, &png));
  ASSERT_TRUE(writer.AddRows(img.pixels.data(), 3, 8));
  EXPECT_FALSE(writer.Finish()) << "a row short";

  // Starting again after all that writes the file as a fresh writer would.
  ASSERT_TRUE(writer.Start(8, 4, false, &png));
  ASSERT_TRUE(writer.AddRows(img.pixels.data(), 4, 8));
  ASSERT_TRUE(writer.Finish());
  std::vector<std::uint8_t> whole;
  ASSERT_TRUE(gfx::EncodePng(img, false, &whole));
  EXPECT_EQ(png, whole);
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
