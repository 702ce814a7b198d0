/*
 * Checks how a texture's pixel format, size and surface description are chosen. The search
 * builders turn a source depth and device caps into a TextureFormatSearch, TextureFormatMatches
 * judges one format against it, and ChooseTextureFormat applies it to the formats a device offers,
 * writing the outcome back into the search. DescribeTexture combines such a choice with a size and
 * memory placement. Matching and size rules are tested on plain structures, while choice and
 * description need a fake display that has opened.
 */
#include "render/texture_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "display_test_support.h"
#include "platform/gfx/pixel_format.h"

namespace tervalo {
namespace {

using gfx::DescribePixelKind;
using gfx::PixelKind;

DDPIXELFORMAT Kind(PixelKind k) { return DescribePixelKind(k); }

// Adds flags to a format that may otherwise match. The table below pairs flagged 565 with the
// search that accepts plain 565, so the added flag alone causes the refusal.
DDPIXELFORMAT Flagged(PixelKind k, std::uint32_t extraFlags) {
  DDPIXELFORMAT f = DescribePixelKind(k);
  f.flags |= extraFlags;
  return f;
}

// An 8-bit palette format with no alpha mask set here. It is still accepted by a search that wants
// alpha, as long as use-palette is on.
DDPIXELFORMAT Palette8() {
  DDPIXELFORMAT f;
  f.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  f.bitCount = 8;
  return f;
}

struct MatchCase {
  const char* what;
  TextureFormatSearch search;
  DDPIXELFORMAT format;
  bool matches;
};

TextureFormatSearch Search(std::uint32_t depth, bool alpha, bool palette = false) {
  TextureFormatSearch s;
  s.wantedBitDepth = depth;
  s.useAlpha = alpha;
  s.usePalette = palette;
  return s;
}

// Without use-palette, the depth must be equal and the alpha must agree with the request in both
// directions: 1555 is refused when alpha is not wanted, just as 565 is when it is. With
// use-palette, only a palette format will do.
TEST(TextureFormatMatch, FollowsTheRule) {
  const MatchCase cases[] = {
      {"565 for 16 without alpha", Search(16, false), Kind(PixelKind::kRgb565), true},
      {"565 refused when alpha is wanted", Search(16, true), Kind(PixelKind::kRgb565), false},
      {"1555 for 16 with alpha", Search(16, true), Kind(PixelKind::kArgb1555), true},
      {"1555 refused without alpha", Search(16, false), Kind(PixelKind::kArgb1555), false},
      {"4444 is never taken (alpha mask 0xF000)", Search(16, true), Kind(PixelKind::kArgb4444),
       false},
      {"8888 for 32 with alpha", Search(32, true), Kind(PixelKind::kArgb8888), true},
      {"X8888 for 32 without alpha", Search(32, false), Kind(PixelKind::kXrgb8888), true},
      {"depth must be equal", Search(24, false), Kind(PixelKind::kXrgb8888), false},
      {"luminance skipped", Search(16, false), Flagged(PixelKind::kRgb565, DDPF_LUMINANCE), false},
      {"bump luminance skipped", Search(16, false), Flagged(PixelKind::kRgb565, DDPF_BUMPLUMINANCE),
       false},
      {"bump du/dv skipped", Search(16, false), Flagged(PixelKind::kRgb565, DDPF_BUMPDUDV), false},
      {"FourCC skipped", Search(16, false), Flagged(PixelKind::kRgb565, DDPF_FOURCC), false},
      {"under 16 bits skipped", Search(8, false), Palette8(), false},
      {"palette accepted with use-palette", Search(8, true, true), Palette8(), true},
      {"use-palette takes nothing else", Search(16, false, true), Kind(PixelKind::kRgb565), false},
      {"luminance skipped before the palette rule", Search(8, true, true),
       [] {
         // Apart from the flag added next, format and search equal those of the accepted palette
         // row.
         DDPIXELFORMAT f = Palette8();
         f.flags |= DDPF_LUMINANCE;
         return f;
       }(),
       false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(TextureFormatMatches(c.search, c.format), c.matches) << c.what;
  }
}

struct LoaderSearchCase {
  const char* what;
  TextureFormatSearch search;
  PixelKind chosen;  // on the default formats
};

// Runs the builders and the chooser together, so a row can pass through the fallback: the chosen
// format need not have the depth of the source image.
TEST(TextureFormatChoice, TheLoadersTableOnTheSoftwareFormats) {
  test::OpenedDisplay d;
  // Must stop the test on failure, because the device is dereferenced in the loop below.
  ASSERT_EQ(d.opened, S_OK);
  const LoaderSearchCase cases[] = {
      {"viewer BMP 24", BitmapFormatSearch(TextureRules::kViewer, 24, 0), PixelKind::kRgb565},
      {"viewer BMP 32", BitmapFormatSearch(TextureRules::kViewer, 32, 0), PixelKind::kXrgb8888},
      {"viewer BMP 16", BitmapFormatSearch(TextureRules::kViewer, 16, 0), PixelKind::kRgb565},
      // Eight bits and less want alpha: nothing at 8 bits, then the 16-bit alpha format.
      {"viewer BMP 8", BitmapFormatSearch(TextureRules::kViewer, 8, 0), PixelKind::kArgb1555},
      {"motion tool BMP 24", BitmapFormatSearch(TextureRules::kMotionTool, 24, 0),
       PixelKind::kRgb565},
      {"motion tool BMP 8", BitmapFormatSearch(TextureRules::kMotionTool, 8, 0),
       PixelKind::kRgb565},
      {"TGA 32", TargaFormatSearch(32, 0), PixelKind::kArgb8888},
      // No 24-bit alpha format: the fallback takes 16 bits with alpha.
      {"TGA 24", TargaFormatSearch(24, 0), PixelKind::kArgb1555},
      {"render texture", RenderTextureFormatSearch(32), PixelKind::kRgb565},
  };
  for (const LoaderSearchCase& c : cases) {
    // The chooser writes into the search, so it works on a copy of the const table row.
    TextureFormatSearch s = c.search;
    // An assertion that ends the test, since the format read next means something only after a
    // successful choice.
    ASSERT_TRUE(ChooseTextureFormat(*d.display.Device(), &s)) << c.what;
    EXPECT_EQ(gfx::PixelKindOf(s.format), c.chosen) << c.what;
  }
}

// Looks at the searches before any device is consulted. Palette use depends on the caps for viewer
// bitmaps but not for motion tool bitmaps.
TEST(TextureFormatChoice, SearchParameters) {
  TextureFormatSearch s =
      BitmapFormatSearch(TextureRules::kViewer, 8, D3DPTEXTURECAPS_ALPHAPALETTE);
  EXPECT_EQ(s.wantedBitDepth, 8u);
  EXPECT_TRUE(s.useAlpha);
  EXPECT_TRUE(s.usePalette);
  s = BitmapFormatSearch(TextureRules::kViewer, 8, 0);
  EXPECT_FALSE(s.usePalette);
  // No caps are passed, yet use-palette is on. A 4-bit source asks for 16 bits without alpha,
  // which is what the search falls back on when no palette format is offered.
  s = BitmapFormatSearch(TextureRules::kMotionTool, 4, 0);
  EXPECT_EQ(s.wantedBitDepth, 16u);
  EXPECT_FALSE(s.useAlpha);
  EXPECT_TRUE(s.usePalette);
  // The palette cap that turned use-palette on for the viewer's 8-bit bitmap has no effect on a
  // Targa search.
  s = TargaFormatSearch(32, D3DPTEXTURECAPS_ALPHAPALETTE);
  EXPECT_TRUE(s.useAlpha);
  EXPECT_FALSE(s.usePalette);
  // An argument of 8 turns on use-palette, but the wanted depth is still 16.
  s = RenderTextureFormatSearch(8);
  EXPECT_EQ(s.wantedBitDepth, 16u);
  EXPECT_TRUE(s.usePalette);
}

TEST(TextureFormatChoice, FallbackAndFailureOnOfferedFormats) {
  struct Case {
    const char* what;
    std::vector<DDPIXELFORMAT> offered;
    TextureFormatSearch search;
    // Empty means the choice must fail.
    std::optional<DDPIXELFORMAT> chosen;
  };
  // In the first row 565 is offered first but passed over, because the search wants a palette. In
  // the second the palette search finds nothing, so palette use is dropped and 565 is taken at 16
  // bits without alpha. In the last both formats are unusable, so the fallback cannot help either.
  const Case cases[] = {
      {"palette found first",
       {Kind(PixelKind::kRgb565), Palette8()},
       BitmapFormatSearch(TextureRules::kViewer, 8, D3DPTEXTURECAPS_ALPHAPALETTE),
       Palette8()},
      {"no palette: palette off at 16 bits",
       {Kind(PixelKind::kRgb565), Kind(PixelKind::kArgb1555)},
       BitmapFormatSearch(TextureRules::kMotionTool, 8, 0),
       Kind(PixelKind::kRgb565)},
      {"first match wins",
       {Kind(PixelKind::kXrgb8888), Kind(PixelKind::kArgb8888)},
       Search(32, false),
       Kind(PixelKind::kXrgb8888)},
      {"nothing usable",
       {Kind(PixelKind::kArgb4444), Flagged(PixelKind::kRgb565, DDPF_FOURCC)},
       Search(16, false),
       std::nullopt},
  };
  for (const Case& c : cases) {
    FakeGfxConfig config;
    // Set before the display is built, because the configuration is handed to its constructor.
    config.textureFormats = c.offered;
    test::OpenedDisplay d(config);
    ASSERT_EQ(d.opened, S_OK);
    TextureFormatSearch s = c.search;
    EXPECT_EQ(ChooseTextureFormat(*d.display.Device(), &s), c.chosen.has_value()) << c.what;
    // The result is reported twice, as the return value and in the search, and the two must agree.
    EXPECT_EQ(s.found, c.chosen.has_value()) << c.what;
    if (c.chosen) {
      EXPECT_EQ(s.format, *c.chosen) << c.what;
    }
  }
}

TEST(TextureSize, DeviceRules) {
  struct Case {
    std::uint32_t textureCaps;
    std::uint32_t maxSide;
    std::uint32_t w, h, wantW, wantH;
  };
  // Powers of two round up, so 100 x 60 becomes 128 x 64, while 64 and 1 stay. Square-only raises
  // the shorter side to the longer. The limit wins over rounding: in the last row the width stays
  // 100, not 128, although 100 is no power of two, and 60 still becomes 64.
  const Case cases[] = {
      {0, 4096, 100, 60, 100, 60},
      {D3DPTEXTURECAPS_POW2, 4096, 100, 60, 128, 64},
      {D3DPTEXTURECAPS_POW2, 4096, 64, 1, 64, 1},
      {D3DPTEXTURECAPS_SQUAREONLY, 4096, 100, 60, 100, 100},
      {D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 4096, 100, 60, 128, 128},
      {0, 64, 100, 60, 64, 60},
      {0, 0, 300, 60, 256, 60},  // a maximum of 0 counts as 256
      {D3DPTEXTURECAPS_POW2, 100, 100, 60, 100, 64},
  };
  for (const Case& c : cases) {
    D3DDEVICEDESC7 caps;
    caps.triCaps.textureCaps = c.textureCaps;
    caps.maxTextureWidth = caps.maxTextureHeight = c.maxSide;
    // Copies, because the size rules change both values in place.
    std::uint32_t w = c.w, h = c.h;
    ApplyTextureSizeRules(caps, &w, &h);
    EXPECT_EQ(w, c.wantW) << c.textureCaps << " " << c.maxSide << " " << c.w << "x" << c.h;
    EXPECT_EQ(h, c.wantH) << c.textureCaps << " " << c.maxSide << " " << c.w << "x" << c.h;
  }
}

TEST(TextureDescription, FlagsCapsAndMemory) {
  test::OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  DDSURFACEDESC2 desc;
  ASSERT_TRUE(DescribeTexture(d.display, 10, 20, TargaFormatSearch(32, 0), &desc));
  EXPECT_EQ(desc.flags, 0x101007u);
  EXPECT_EQ(desc.caps.caps, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
  EXPECT_EQ(desc.caps.caps2, 0u);
  EXPECT_EQ(desc.textureStage, 0u);
  EXPECT_EQ(desc.width, 10u);
  EXPECT_EQ(desc.height, 20u);
  // The caller passes only a search, so the description has to carry the format chosen for it.
  EXPECT_EQ(desc.pixelFormat, Kind(PixelKind::kArgb8888));

  FakeGfxConfig config;
  // The only setting that differs from the first display, and it moves the texture from system
  // memory to managed placement.
  config.workingTnLHardware = true;
  test::OpenedDisplay hw(config);
  ASSERT_EQ(hw.opened, S_OK);
  // Reuses the filled description, so the system memory bit from the first call must not survive
  // this one.
  ASSERT_TRUE(DescribeTexture(hw.display, 10, 20, TargaFormatSearch(32, 0), &desc));
  EXPECT_EQ(desc.caps.caps, DDSCAPS_TEXTURE);
  EXPECT_EQ(desc.caps.caps2, DDSCAPS2_TEXTUREMANAGE);
}

}  // namespace
}  // namespace tervalo
