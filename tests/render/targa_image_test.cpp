/*
 * Exercises DecodeTarga on Targa files built in memory, so no test needs a file on disk. A header
 * from TargaHeader comes first, then ID bytes, pixels or run-length packets are appended, and the
 * decoded result is compared with packed 32-bit values in top-first row order. Accepted input
 * covers both row orders, both pixel depths, packets that cross rows and the largest side. Refused
 * input must give a reason and leave the caller's image as it was.
 */
#include "render/targa_image.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "display_test_support.h"

namespace tervalo {
namespace {

using test::PutTargaPixel;
using test::Rgba;
using test::TargaHeader;

// Puts r in the highest byte and a in the lowest, so {10, 20, 30} with an a of 255 becomes
// 0x0A141EFF. The fields are widened before shifting because a shift by 24 could otherwise run
// into the sign bit of int.
std::uint32_t Packed(const Rgba& p) {
  return (std::uint32_t{p.r} << 24) | (std::uint32_t{p.g} << 16) | (std::uint32_t{p.b} << 8) | p.a;
}

// Flattens rows in the order given, so callers pass them top row first. With opaque set, the
// expected alpha becomes 255, since a 24-bit file has no alpha to store.
std::vector<std::uint32_t> PackedRows(const std::vector<std::vector<Rgba>>& rows, bool opaque) {
  std::vector<std::uint32_t> out;
  for (const auto& row : rows) {
    // Taken by value, so forcing the alpha leaves the caller's rows as they were.
    for (Rgba p : row) {
      if (opaque) p.a = 255;
      out.push_back(Packed(p));
    }
  }
  return out;
}

struct RowOrderCase {
  int bits;
  bool topFirst;
};

class TargaRowOrder : public ::testing::TestWithParam<RowOrderCase> {};

// The same picture is written in both row orders, and the expected pixels do not depend on
// topFirst. A decoder that ignored the order would fail two of the four cases.
TEST_P(TargaRowOrder, UncompressedRowsLandTopFirst) {
  const RowOrderCase c = GetParam();
  const auto rows = test::Pattern(3, 4);
  TargaImage image;
  std::string error;
  ASSERT_TRUE(DecodeTarga(test::UncompressedTarga(rows, c.bits, c.topFirst), &image, &error))
      << error;
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(image.bitsPerPixel, c.bits);
  EXPECT_EQ(image.pixels, PackedRows(rows, c.bits == 24));
}

INSTANTIATE_TEST_SUITE_P(Orders, TargaRowOrder,
                         ::testing::Values(RowOrderCase{24, false}, RowOrderCase{24, true},
                                           RowOrderCase{32, false}, RowOrderCase{32, true}));

TEST(Targa, SkipsTheImageIdField) {
  std::vector<std::uint8_t> file = TargaHeader(2, 1, 1, 24, 0x20, 5);
  // These five bytes match the ID length of 5 in the header. If they were not skipped, the pixel
  // would be read from the 9s.
  file.insert(file.end(), {9, 9, 9, 9, 9});
  PutTargaPixel(file, Rgba{10, 20, 30}, 24);
  TargaImage image;
  std::string error;
  ASSERT_TRUE(DecodeTarga(file, &image, &error)) << error;
  EXPECT_EQ(image.pixels, std::vector<std::uint32_t>{0x0A141EFFu});
}

// 3 × 2, rows stored bottom first: a run of 4 fills the whole bottom row and the first pixel of
// the top row, then a raw packet of 2 finishes the top row.
TEST(Targa, RunLengthPacketsContinueAcrossRows) {
  const Rgba red{200, 0, 0}, green{0, 150, 0}, blue{0, 0, 100};
  for (int descriptor : {0x00, 0x20}) {
    std::vector<std::uint8_t> file = TargaHeader(10, 3, 2, 24, descriptor);
    // The high bit marks a run and the low seven bits hold the count less one, so 3 means four
    // pixels. One stored pixel follows.
    file.push_back(0x80 | 3);
    PutTargaPixel(file, red, 24);
    // With the high bit clear this is a raw packet: 1 means two pixels, both stored.
    file.push_back(1);
    PutTargaPixel(file, green, 24);
    PutTargaPixel(file, blue, 24);
    TargaImage image;
    std::string error;
    ASSERT_TRUE(DecodeTarga(file, &image, &error)) << error;
    const std::vector<std::uint32_t> fileRow0 = {Packed(red), Packed(red), Packed(red)};
    const std::vector<std::uint32_t> fileRow1 = {Packed(red), Packed(green), Packed(blue)};
    std::vector<std::uint32_t> expected;
    // The packets fill rows in file order, and the descriptor only decides where those rows land.
    // With 0x20 file row 0 is the top, with 0x00 it is the bottom.
    const auto& top = descriptor ? fileRow0 : fileRow1;
    const auto& bottom = descriptor ? fileRow1 : fileRow0;
    expected.insert(expected.end(), top.begin(), top.end());
    expected.insert(expected.end(), bottom.begin(), bottom.end());
    EXPECT_EQ(image.pixels, expected) << "descriptor " << descriptor;
  }
}

TEST(Targa, RunLengthPixelsPastTheLastRowAreDropped) {
  std::vector<std::uint8_t> file = TargaHeader(10, 2, 2, 32, 0x20);
  file.push_back(0x80 | 127);  // 128 pixels for an image of 4
  PutTargaPixel(file, Rgba{1, 2, 3, 4}, 32);
  TargaImage image;
  std::string error;
  ASSERT_TRUE(DecodeTarga(file, &image, &error)) << error;
  // Parentheses matter here: they ask for four copies of the value, while braces would make a list
  // of two elements.
  EXPECT_EQ(image.pixels, std::vector<std::uint32_t>(4, 0x01020304u));

  // A raw packet longer than what is left, with the pixels present, is cut the same way.
  file = TargaHeader(10, 1, 2, 24, 0x20);
  file.push_back(3);  // 4 raw pixels for an image of 2
  for (int i = 0; i < 4; ++i) PutTargaPixel(file, Rgba{static_cast<std::uint8_t>(i), 0, 0}, 24);
  ASSERT_TRUE(DecodeTarga(file, &image, &error)) << error;
  // The same image object is decoded into again, so this also checks that the four earlier pixels
  // are replaced and not added to.
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x000000FFu, 0x010000FFu}));
}

struct RefusedCase {
  // Also used as the test name suffix, so it must be unique and made only of characters GoogleTest
  // allows in names.
  const char* name;
  std::vector<std::uint8_t> bytes;
  // A fragment that must occur somewhere in the error text, not the whole message.
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase. It prints the name in place of the raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// In a run-length file the first 0x7F is read as a packet header: a raw packet of 128 pixels. With
// 3 filler bytes at 32 bits, two are left for a four-byte pixel. With 4 at 24 bits, one pixel is
// complete and then the data ends.
std::vector<std::uint8_t> WithPixels(std::vector<std::uint8_t> header, std::size_t bytes) {
  header.insert(header.end(), bytes, 0x7F);
  return header;
}

class TargaRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TargaRefused, WithAReason) {
  TargaImage image;
  // A marker value that shows whether a failed decode wrote to the image.
  image.width = 99;
  std::string error;
  EXPECT_FALSE(DecodeTarga(GetParam().bytes, &image, &error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(image.width, 99);  // untouched
}

// Each case should fail for its own reason. TruncatedPixels has 47 of the 48 bytes that 4 x 4 x 3
// needs, while JustTooWide carries all its pixels so that only the size can be at fault. HugeImage
// is also short of data, yet must be refused for its size, so that check has to come before the
// pixels are read.
INSTANTIATE_TEST_SUITE_P(
    Damaged, TargaRefused,
    ::testing::Values(
        RefusedCase{"ShortHeader", std::vector<std::uint8_t>(17, 0), "header"},
        RefusedCase{"ColourMapped", WithPixels(TargaHeader(2, 1, 1, 24, 0, 0, 1), 3),
                    "colour-map type 1"},
        RefusedCase{"Grey", WithPixels(TargaHeader(3, 1, 1, 24, 0), 3), "image type 3"},
        RefusedCase{"SixteenBits", WithPixels(TargaHeader(2, 1, 1, 16, 0), 2), "16 bits"},
        RefusedCase{"ZeroWidth", TargaHeader(2, 0, 5, 24, 0), "image size 0 x 5"},
        RefusedCase{"HugeImage", WithPixels(TargaHeader(10, 65535, 65535, 32, 0), 5),
                    "image size 65535 x 65535"},
        RefusedCase{"JustTooWide", WithPixels(TargaHeader(2, 4097, 1, 24, 0), 4097 * 3),
                    "image size 4097 x 1"},
        RefusedCase{"TruncatedPixels", WithPixels(TargaHeader(2, 4, 4, 24, 0), 47), "ends"},
        RefusedCase{"TruncatedRunPixel", WithPixels(TargaHeader(10, 4, 4, 32, 0), 3), "ends"},
        RefusedCase{"RunsEndEarly", WithPixels(TargaHeader(10, 4, 4, 24, 0), 4), "ends"},
        RefusedCase{"IdFieldPastEnd", TargaHeader(2, 1, 1, 24, 0, 200), "ID field"}),
    [](const ::testing::TestParamInfo<RefusedCase>& p) { return p.param.name; });

// The accepting side of the size limit, paired with the JustTooWide refusal.
TEST(Targa, TheLargestAcceptedSideDecodes) {
  const auto file = WithPixels(TargaHeader(2, kMaxTextureImageSide, 1, 24, 0),
                               static_cast<std::size_t>(kMaxTextureImageSide) * 3);
  TargaImage image;
  std::string error;
  ASSERT_TRUE(DecodeTarga(file, &image, &error)) << error;
  EXPECT_EQ(image.width, kMaxTextureImageSide);
  EXPECT_EQ(image.pixels[0], 0x7F7F7FFFu);
}

}  // namespace
}  // namespace tervalo
