// Window-system drawing on surfaces: BMP loading (sizes, depths, damaged files), StretchBlt onto
// a texture in its format, and text (Korean included) with the DC's default colours and modes.
#include "platform/gfx/gdi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "platform/gfx/gfx.h"

namespace tervalo {
namespace {

// BMP fields are little-endian, so the low byte goes first; bits above the 16th are dropped.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first, so 54 becomes the bytes 36 00 00 00 in hexadecimal.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A bottom-up BMP: 24-bit from argb, or 8-bit with a grey palette (index = blue channel).
std::vector<std::uint8_t> MakeBmp(int w, int h, int bits, const std::vector<std::uint32_t>& argb) {
  // Rows are padded to a multiple of 4 bytes. Three 24-bit pixels take 72 bits: (72 + 31) / 32 = 3
  // words, so 12 bytes for 9 bytes of colour.
  const int rowBytes = ((w * bits + 31) / 32) * 4;
  const int paletteBytes = bits == 8 ? 256 * 4 : 0;
  std::vector<std::uint8_t> b = {'B', 'M'};
  // 54 is the 14-byte file header plus the 40-byte info header. A 3 by 2 image at 24 bits gives 54
  // + 0 + 24 = 78.
  Put32(b, static_cast<std::uint32_t>(54 + paletteBytes + rowBytes * h));
  Put32(b, 0);
  Put32(b, static_cast<std::uint32_t>(54 + paletteBytes));
  // The info header starts at byte 14, which puts the width at bytes 18 to 21 and the bit depth at
  // 28. RefusesMissingDamagedAndHugeFiles patches those offsets, so the order and sizes of these
  // writes must stay.
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(w));
  // A positive height marks the rows as stored bottom-up, which the row loop below has to match.
  Put32(b, static_cast<std::uint32_t>(h));
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(bits));
  Put32(b, 0);
  Put32(b, static_cast<std::uint32_t>(rowBytes * h));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, bits == 8 ? 256 : 0);
  Put32(b, 0);
  for (int i = 0; i < (bits == 8 ? 256 : 0); ++i) {
    const auto g = static_cast<std::uint8_t>(i);
    // A palette entry is blue, green, red and a reserved byte; since the three colours are equal,
    // index i stands for grey i.
    b.insert(b.end(), {g, g, g, 0});
  }
  for (int y = h - 1; y >= 0; --y) {
    // The row's start is kept so that the loop after the pixels can pad with zeros up to rowBytes,
    // 3 of them for a 9-byte row.
    const std::size_t start = b.size();
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = argb[static_cast<std::size_t>(y) * w + x];
      if (bits == 8) {
        b.push_back(static_cast<std::uint8_t>(c));
      } else {
        // Pixels are stored blue, green, red, and the alpha of argb is dropped.
        b.insert(b.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c >> 16)});
      }
    }
    while (b.size() - start < static_cast<std::size_t>(rowBytes)) b.push_back(0);
  }
  return b;
}

// Writing replaces any file of that name, so a test can reuse one name. The stream closes when the
// function returns, so the bytes are on file before the caller loads it.
std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return name;
}

TEST(LoadImageA, LoadsBmpFilesWithTheirSizeAndDepth) {
  const std::vector<std::uint32_t> pixels = {0xFF102030u, 0xFF405060u, 0xFF708090u,
                                             0xFFA0B0C0u, 0xFFD0E0F0u, 0xFF000000u};
  // A width of 3 needs row padding at both depths: 9 bytes become 12 at 24 bits, and 3 become 4 at
  // 8 bits.
  for (int bits : {24, 8}) {
    SCOPED_TRACE(bits);
    const std::string path =
        WriteFile("image" + std::to_string(bits) + ".bmp", MakeBmp(3, 2, bits, pixels));
    std::unique_ptr<GdiBitmap> bmp =
        LoadImageA(path.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    ASSERT_TRUE(bmp);
    BITMAP info;
    // On success GetObjectA returns the number of bytes it filled in, not a flag.
    EXPECT_EQ(GetObjectA(*bmp, &info), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.bitsPixel, bits);
    // Resources: there are none.
    EXPECT_FALSE(LoadImageA(path.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  }
}

TEST(LoadImageA, RefusesMissingDamagedAndHugeFiles) {
  const std::vector<std::uint8_t> good =
      MakeBmp(2, 2, 24, std::vector<std::uint32_t>(4, 0xFF00FF00u));
  // Each damaged copy differs from the good file in a single field, so its refusal can be traced
  // to that field.
  std::vector<std::uint8_t> huge = good;
  huge[18] = 0xFF;  // width 0x..FF 0x7F: far beyond the limit
  huge[19] = 0xFF;
  huge[20] = 0xFF;
  huge[21] = 0x7F;
  std::vector<std::uint8_t> notBmp = good;
  notBmp[0] = 'X';
  std::vector<std::uint8_t> badDepth = good;
  badDepth[28] = 7;
  // The good file has 70 bytes: 54 of headers and two rows of 6 colour bytes padded to 8. Cut at
  // 20 it ends inside the width field; cut at 56 it keeps both headers but 2 of the 16 pixel
  // bytes.
  struct Row {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } rows[] = {
      {"truncated header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
      {"truncated pixels", std::vector<std::uint8_t>(good.begin(), good.begin() + 56)},
      {"huge", huge},
      {"not a bmp", notBmp},
      {"bad depth", badDepth},
      {"empty", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = WriteFile("bad.bmp", r.bytes);
    EXPECT_FALSE(LoadImageA(path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  }
  EXPECT_FALSE(LoadImageA("no_such_file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

TEST(LoadImageA, NamesAreTheFileSystemsBytes) {
  // "캐릭터.bmp" in the Korean code page (CP949), and bytes that are no text at all.
  const std::vector<std::uint8_t> bmp =
      MakeBmp(2, 2, 24, std::vector<std::uint32_t>(4, 0xFF00FF00u));
  for (const std::string& name :
       {std::string("\xc4\xb3\xb8\xaf\xc5\xcd.bmp"), std::string("\xff\xfe.bmp")}) {
    // The same bytes go to the file stream and to LoadImageA, so the load succeeds only if the
    // name reaches the file system unconverted.
    WriteFile(name, bmp);
    EXPECT_TRUE(LoadImageA(name.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  }
  // A folder or a FIFO is refused without opening it (opening a FIFO would block).
  ::mkdir("folder.bmp", 0755);
  // A folder left by an earlier run makes mkdir fail but serves the check just as well, so its
  // result is not tested.
  EXPECT_FALSE(LoadImageA("folder.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  // mkfifo fails when the name already exists, so a pipe left by an earlier run has to be removed
  // first.
  std::remove("pipe.bmp");
  ASSERT_EQ(::mkfifo("pipe.bmp", 0644), 0);
  EXPECT_FALSE(LoadImageA("pipe.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

TEST(SurfaceDC, StretchBltCopiesABitmapIntoATextureInItsFormat) {
  SoftwareGfxPlatform p;
  Ref<IDirectDraw7> dd;
  ASSERT_EQ(p.DirectDrawCreateEx(nullptr, &dd), S_OK);
  // Top row red and green, bottom row blue and white: four distinct colours show a flipped or
  // mirrored copy.
  const std::vector<std::uint32_t> pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  const std::string path = WriteFile("quad.bmp", MakeBmp(2, 2, 24, pixels));
  std::unique_ptr<GdiBitmap> bmp = LoadImageA(path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  ASSERT_TRUE(bmp);
  // The texture's alpha starts clear; pixels the DC draws become opaque, the others keep theirs.
  Ref<IDirectDrawSurface7> tex = gfxtest::MakeSurface(
      dd.get(), 4, 4, gfxtest::Argb1555(), DDSCAPS_TEXTURE, std::vector<std::uint32_t>(16, 0));
  DeviceContext* dc = nullptr;
  ASSERT_EQ(tex->GetDC(&dc), S_OK);
  DeviceContext* second = nullptr;
  EXPECT_EQ(tex->GetDC(&second), DDERR_DCALREADYCREATED);
  std::unique_ptr<DeviceContext> memory = CreateCompatibleDC(dc);
  // SelectObject returns the bitmap that was selected before, and a new memory DC has none.
  EXPECT_EQ(memory->SelectObject(bmp.get()), nullptr);
  // Two columns stretch to four while the rows stay two, so each source pixel fills two
  // neighbours: (3, 0) comes from green at (1, 0), and (2, 1) from white at (1, 1). Rows 2 and 3
  // are not touched.
  EXPECT_TRUE(dc->StretchBlt(0, 0, 4, 2, memory.get(), 0, 0, 2, 2, SRCCOPY));
  // Copying with SRCCOPY is accepted; this other raster operation is refused, and the pixels read
  // below must still be those of the first call.
  EXPECT_FALSE(dc->StretchBlt(0, 0, 4, 2, memory.get(), 0, 0, 2, 2, 0x00EE0086));
  memory->SelectObject(nullptr);
  ASSERT_EQ(tex->ReleaseDC(dc), S_OK);
  // The first ReleaseDC ended the loan, so the surface has no DC left to give back.
  EXPECT_EQ(tex->ReleaseDC(dc), DDERR_NODC);
  const ArgbImage img = gfxtest::ReadPixels(tex.get());
  EXPECT_EQ(img.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(img.At(3, 0), 0xFF00FF00u);
  EXPECT_EQ(img.At(1, 1), 0xFF0000FFu);
  EXPECT_EQ(img.At(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(img.At(0, 2), 0x00000000u);
}

// Counts pixels whose blue channel is below 0x80, in a box whose right and bottom edges are
// exclusive. Black counts and white does not, but so would yellow, so callers pick boxes without
// such colours.
int CountDark(const ArgbImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += (img.At(x, y) & 0xFF) < 0x80 ? 1 : 0;
  }
  return n;
}

TEST(SurfaceDC, DrawsKoreanTextInSixteenPixelRowsWithGdiDefaults) {
  gfxtest::TestDevice t;
  // 48 rows hold three text lines of 16, one for each TextOutA call.
  gfxtest::MakeTestDevice(&t, 160, 48, 0);
  ASSERT_EQ(t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), S_OK);
  DeviceContext* dc = nullptr;
  ASSERT_EQ(t.target->GetDC(&dc), S_OK);
  EXPECT_EQ(dc->width(), 160);
  // Opaque (the default): a white cell behind black text.
  EXPECT_TRUE(dc->TextOutA(0, 0, "에러 메시지", -1));
  // Transparent: the blue background stays around the glyphs.
  EXPECT_EQ(dc->SetBkMode(TRANSPARENT), OPAQUE);
  // The setters return the previous value, which is how the default mode and colour are checked.
  EXPECT_EQ(dc->SetTextColor(RGB(255, 255, 0)), RGB(0, 0, 0));
  EXPECT_TRUE(dc->TextOutA(0, 16, "확인 메시지", -1));
  // The count of 6 stops after "Object", whereas -1 above means up to the terminating zero. This
  // line still uses the yellow and transparent settings.
  EXPECT_TRUE(dc->TextOutA(0, 32, "Object Num:12", 6));
  ASSERT_EQ(t.target->ReleaseDC(dc), S_OK);
  const ArgbImage img = gfxtest::ReadPixels(t.target.get());

  // The box has 40 * 16 = 640 pixels, and the limits are loose lower bounds, so they do not pin
  // exact glyph shapes. Black allows a small colour distance, white must match exactly.
  int white = 0, black = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 40; ++x) {
      white += img.At(x, y) == 0xFFFFFFFFu;
      black += gfxtest::ColorDistance(img.At(x, y), 0xFF000000u) < 0x40;
    }
  }
  EXPECT_GT(black, 40) << "Hangul glyphs drawn";
  EXPECT_GT(white, 200) << "opaque background";
  int yellow = 0, blue = 0;
  for (int y = 16; y < 32; ++y) {
    for (int x = 0; x < 40; ++x) {
      yellow += img.At(x, y) == 0xFFFFFF00u;
      blue += img.At(x, y) == 0xFF0000FFu;
    }
  }
  EXPECT_GT(yellow, 40);
  EXPECT_GT(blue, 300) << "transparent background";
  // The opaque cell is one 16-pixel row; the count limit cuts "Object Num:12" to "Object".
  for (int x = 0; x < 30; ++x) {
    // Row 15 is the last of the opaque cell, so no blue may show there. Row 16 begins the
    // transparent line, where white would mean the cell above is too tall.
    EXPECT_NE(img.At(x, 15), 0xFF0000FFu) << x;
    EXPECT_NE(img.At(x, 16), 0xFFFFFFFFu) << x;
  }
  // Any pixel from column 60 on that is not the clear colour means that text past the sixth
  // character was drawn.
  int rightOfObject = 0;
  for (int y = 32; y < 48; ++y) {
    for (int x = 60; x < 160; ++x) rightOfObject += img.At(x, y) != 0xFF0000FFu;
  }
  EXPECT_EQ(rightOfObject, 0);

  // Different Hangul strings give different pictures (no missing-glyph boxes).
  gfxtest::TestDevice u;
  gfxtest::MakeTestDevice(&u, 64, 16, 0);
  // first has no pixels until the first pass fills it, so the first syllable's picture goes there
  // and the second one's goes to second.
  ArgbImage first, second;
  for (const char* text : {"한", "글"}) {
    // Clearing before each pass leaves the glyph as the only possible difference between the two
    // pictures.
    ASSERT_EQ(u.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), S_OK);
    ASSERT_EQ(u.target->GetDC(&dc), S_OK);
    dc->TextOutA(0, 0, text, -1);
    u.target->ReleaseDC(dc);
    (first.pixels.empty() ? first : second) = gfxtest::ReadPixels(u.target.get());
  }
  // Without this, a blank first picture next to a drawn second one would pass the comparison
  // below.
  EXPECT_GT(CountDark(first, 0, 0, 16, 16), 10);
  EXPECT_NE(first, second);
}

// A DC over plain pixels draws what a surface's DC over the same pixels writes back: opaque and
// transparent text, clipped at the edges, and nothing outside the text.
TEST(PixelsDC, DrawsWhatASurfaceDCDraws) {
  constexpr int kWidth = 120;
  constexpr int kHeight = 40;
  gfxtest::TestDevice t;
  gfxtest::MakeTestDevice(&t, kWidth, kHeight, 0);
  ASSERT_EQ(t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF2040A0u, 1.0f, 0), S_OK);
  // Taken after the clear and before any text, so both DCs start from the same picture.
  std::vector<std::uint32_t> pixels = gfxtest::ReadPixels(t.target.get()).pixels;
  // Both DCs run these same calls, starting from their default modes. The first text is opaque
  // because it precedes SetBkMode. The second starts at x = -4 and is cut at the left; the third
  // needs rows 30 to 45 and is cut at the bottom, row 39.
  const auto draw = [](DeviceContext& dc) {
    EXPECT_TRUE(dc.TextOutA(3, 2, "Frame 12", -1));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 0));
    EXPECT_TRUE(dc.TextOutA(-4, 18, "에러 25.5", -1));
    EXPECT_TRUE(dc.TextOutA(90, 30, "edge", -1));
  };
  DeviceContext* surfaceDC = nullptr;
  ASSERT_EQ(t.target->GetDC(&surfaceDC), S_OK);
  draw(*surfaceDC);
  ASSERT_EQ(t.target->ReleaseDC(surfaceDC), S_OK);
  const ArgbImage expected = gfxtest::ReadPixels(t.target.get());

  // This DC draws into the vector's own memory, so the vector must not be resized while the DC
  // lives. There is no release step: the pixels are compared while the DC still exists.
  const std::unique_ptr<DeviceContext> dc = CreatePixelsDC(pixels.data(), kWidth, kHeight);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->width(), kWidth);
  EXPECT_EQ(dc->bitsPerPixel(), 32);
  draw(*dc);
  // The whole image is compared, so a stray pixel outside the text fails too.
  ASSERT_EQ(pixels, expected.pixels);
  // Two DCs that drew nothing would also match. The box stops at row 18, before the yellow text,
  // so it counts the black glyphs on white.
  EXPECT_GT(CountDark(expected, 3, 2, 40, 18), 10) << "the text is there to compare";

  // Null pixels or a zero width give no DC instead of one with nothing to draw on.
  EXPECT_EQ(CreatePixelsDC(nullptr, kWidth, kHeight), nullptr);
  EXPECT_EQ(CreatePixelsDC(pixels.data(), 0, kHeight), nullptr);
}

}  // namespace
}  // namespace tervalo
