/*
 * Follows image files on their way to device surfaces: the Targa and BMP loaders, the choice
 * between them by extension, the scene's texture table built on top, and the separate render
 * target texture. A loader test opens a display, writes a file to a scratch folder, loads it and
 * compares the pixels read back as 32-bit ARGB with the source pattern. Fake device settings for
 * texture caps, largest size and formats steer which surface the code creates. Refusals are judged
 * by the return value, the trace on stderr and the recorded user messages.
 */
#include "render/textures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "charfile/scene.h"
#include "display_test_support.h"
#include "platform/gfx/pixel_format.h"
#include "render/targa_image.h"
#include "support/recording_ui.h"

namespace tervalo {
namespace {

using gfx::PixelKind;
using test::Argb;
using test::OpenedDisplay;
using test::Rgba;
using test::ScratchFolder;
using ::testing::HasSubstr;

PixelKind KindOf(IDirectDrawSurface7* surface) {
  return gfx::PixelKindOf(test::DescOf(surface).pixelFormat);
}

// What a 5-bit channel of the Targa copy reads back as (the copy truncates, the read expands).
std::uint32_t Through5(std::uint8_t c) {
  // For example, 100 becomes 12 and reads back as 96 | 3 = 99, while 250 becomes 31 and reads back
  // as 248 | 7 = 255.
  const std::uint32_t v = c >> 3;
  return (v << 3) | (v >> 2);
}

// The parameter is the row order in the file, true for top row first. Both orders must load as the
// same picture, so the expected values never depend on it.
class TargaTexture : public ::testing::TestWithParam<bool> {};

TEST_P(TargaTexture, ThirtyTwoBitsKeepEveryChannelInBothRowOrders) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  // Neither side is a power of two, and the surface must still come out as exactly 5 by 3, since
  // this device sets no such limit.
  const auto rows = test::Pattern(5, 3);
  const std::string path = dir.Write("a.tga", test::UncompressedTarga(rows, 32, GetParam()));
  Ref<IDirectDrawSurface7> surface;
  ASSERT_TRUE(LoadTargaTexture(d.display, path, &surface));
  EXPECT_EQ(KindOf(surface.get()), PixelKind::kArgb8888);
  const ArgbImage pixels = test::PixelsOf(surface.get());
  ASSERT_EQ(pixels.width, 5);
  ASSERT_EQ(pixels.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pixels.At(x, y), Argb(rows[y][x])) << x << "," << y;
  }
}

TEST_P(TargaTexture, TwentyFourBitsGoToTheSixteenBitAlphaFormat) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  const auto rows = test::Pattern(4, 2);
  const std::string path = dir.Write("a.tga", test::UncompressedTarga(rows, 24, GetParam()));
  Ref<IDirectDrawSurface7> surface;
  ASSERT_TRUE(LoadTargaTexture(d.display, path, &surface));
  EXPECT_EQ(KindOf(surface.get()), PixelKind::kArgb1555);
  const ArgbImage pixels = test::PixelsOf(surface.get());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const Rgba& p = rows[y][x];
      // A 24-bit file carries no alpha, so every texel must read back opaque although the format
      // has an alpha bit.
      const std::uint32_t want =
          0xFF000000u | (Through5(p.r) << 16) | (Through5(p.g) << 8) | Through5(p.b);
      EXPECT_EQ(pixels.At(x, y), want) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RowOrder, TargaTexture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("TopFirst") : std::string("BottomFirst");
                         });

TEST(TargaTextureSize, HundredBySixtyOnAPowerOfTwoDevice) {
  FakeGfxConfig config;
  // With this cap each side is rounded up to a power of two: 100 becomes 128 and 60 becomes 64.
  config.extraTextureCaps = D3DPTEXTURECAPS_POW2;
  OpenedDisplay d(config);
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  const auto rows = test::Pattern(100, 60);
  // Stored bottom row first, so the loader has to flip within the 60 image rows and not within the
  // 64 rows of the surface.
  const std::string path = dir.Write("big.tga", test::UncompressedTarga(rows, 32, false));
  Ref<IDirectDrawSurface7> surface;
  ASSERT_TRUE(LoadTargaTexture(d.display, path, &surface));
  const ArgbImage pixels = test::PixelsOf(surface.get());
  ASSERT_EQ(pixels.width, 128);
  ASSERT_EQ(pixels.height, 64);
  // Differences are counted rather than checked one by one, so a single fault does not print up to
  // 8192 failures.
  int mismatches = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      // The image sits unscaled in the top left corner, and the texels beyond it are zero, which
      // is transparent black. The BMP loader stretches instead.
      const std::uint32_t want = (x < 100 && y < 60) ? Argb(rows[y][x]) : 0u;
      if (pixels.At(x, y) != want) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(TargaTextureSize, ASmallDeviceMaximumKeepsTheTopLeftOfTheImage) {
  FakeGfxConfig config;
  // The image is 6 wide, so two columns have to go, while its height of 3 fits.
  config.maxTextureSize = 4;
  OpenedDisplay d(config);
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  const auto rows = test::Pattern(6, 3);
  Ref<IDirectDrawSurface7> surface;
  ASSERT_TRUE(LoadTargaTexture(
      d.display, dir.Write("a.tga", test::UncompressedTarga(rows, 32, true)), &surface));
  const ArgbImage pixels = test::PixelsOf(surface.get());
  ASSERT_EQ(pixels.width, 4);
  ASSERT_EQ(pixels.height, 3);
  // The last texel equals the source pixel at the same place, which shows that the image was
  // cropped and not scaled down.
  EXPECT_EQ(pixels.At(3, 2), Argb(rows[2][3]));
}

TEST(TargaTexture, RunLengthFileThroughTheDevice) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  // Type 10 is a run-length true-colour Targa, and 0x20 in the descriptor puts the top row first.
  // The image is 2 by 2 with 32 bits a pixel.
  std::vector<std::uint8_t> file = test::TargaHeader(10, 2, 2, 32, 0x20);
  file.push_back(0x80 | 2);  // 3 × white-ish, across the row end
  test::PutTargaPixel(file, Rgba{250, 240, 230, 200}, 32);
  // A packet byte without the high bit holds literal pixels, one more than its value, so 0
  // announces a single pixel. With the run of 3 that makes the 4 pixels of the image.
  file.push_back(0);
  test::PutTargaPixel(file, Rgba{1, 2, 3, 4}, 32);
  Ref<IDirectDrawSurface7> surface;
  ASSERT_TRUE(LoadTargaTexture(d.display, dir.Write("r.tga", file), &surface));
  const ArgbImage pixels = test::PixelsOf(surface.get());
  // Alpha lands in the top byte: the pixel 250, 240, 230 with alpha 200 reads as C8 FA F0 E6.
  EXPECT_EQ(pixels.pixels,
            (std::vector<std::uint32_t>{0xC8FAF0E6u, 0xC8FAF0E6u, 0xC8FAF0E6u, 0x04010203u}));
}

TEST(TargaTexture, NoUsableFormatRefusesTheLoad) {
  FakeGfxConfig config;
  // The device offers 4 bits a channel and nothing else. The loader must refuse a 32-bit file
  // rather than fall back to that format.
  config.textureFormats = std::vector<DDPIXELFORMAT>{gfx::DescribePixelKind(PixelKind::kArgb4444)};
  OpenedDisplay d(config);
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  Ref<IDirectDrawSurface7> surface;
  EXPECT_FALSE(LoadTargaTexture(
      d.display, dir.Write("a.tga", test::UncompressedTarga(test::Pattern(2, 2), 32, true)),
      &surface));
  EXPECT_FALSE(surface);
}

TEST(BitmapTexture, LoadsThroughLoadImageAndStretchBlt) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  const auto rows = test::Pattern(6, 4);
  const std::string path = dir.Write("a.bmp", test::Bitmap24(rows));
  // Both rule sets must give the same result on this device. The recorder is made anew in each
  // pass, so a message counts against the rules that caused it.
  for (TextureRules rules : {TextureRules::kViewer, TextureRules::kMotionTool}) {
    ScopedRecordingUi ui;
    Ref<IDirectDrawSurface7> surface;
    ASSERT_TRUE(LoadBitmapTexture(d.display, path, rules, &surface));
    EXPECT_EQ(KindOf(surface.get()), PixelKind::kRgb565);
    const ArgbImage pixels = test::PixelsOf(surface.get());
    ASSERT_EQ(pixels.width, 6);
    ASSERT_EQ(pixels.height, 4);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        const std::uint32_t got = pixels.At(x, y);
        const Rgba& p = rows[y][x];
        // The 565 format keeps 5 bits of red and blue, in steps of about 8, but 6 bits of green,
        // in steps of about 4, hence the tighter tolerance for green.
        EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), p.r, 5) << x << "," << y;
        EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), p.g, 3) << x << "," << y;
        EXPECT_NEAR(static_cast<int>(got & 0xFF), p.b, 5) << x << "," << y;
      }
    }
    EXPECT_TRUE(ui.ui.messages.empty());
  }
}

TEST(BitmapTexture, IsStretchedOntoAPowerOfTwoTexture) {
  FakeGfxConfig config;
  config.extraTextureCaps = D3DPTEXTURECAPS_POW2;
  OpenedDisplay d(config);
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  // One flat colour, so the result does not depend on how the stretch picks or blends its source
  // pixels.
  std::vector<std::vector<Rgba>> rows(60, std::vector<Rgba>(100, Rgba{0, 0, 255}));
  Ref<IDirectDrawSurface7> surface;
  ASSERT_TRUE(LoadBitmapTexture(d.display, dir.Write("a.bmp", test::Bitmap24(rows)),
                                TextureRules::kViewer, &surface));
  const ArgbImage pixels = test::PixelsOf(surface.get());
  EXPECT_EQ(pixels.width, 128);
  EXPECT_EQ(pixels.height, 64);
  EXPECT_EQ(pixels.At(127, 63), 0xFF0000FFu);  // the whole texture is covered
}

// One file that must be refused. Empty bytes mean that the file is not written at all, and trace
// is a piece of the text expected on stderr.
struct DamagedCase {
  const char* name;
  const char* file;
  std::vector<std::uint8_t> bytes;
  const char* trace;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// DamagedCase. Without it a failure would dump the struct instead of its name.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

// Starts from a valid bitmap of one pixel and overwrites only the two size fields, so the refusal
// has to come from the claimed size.
std::vector<std::uint8_t> HugeBitmapHeader() {
  std::vector<std::uint8_t> b = test::Bitmap24({{Rgba{}}});
  // width 5000, height -5000 (top-down): only the header claims it.
  b[18] = 0x88;
  // The fields are 32-bit little-endian: bytes 88 13 00 00 give 0x1388, which is 5000.
  b[19] = 0x13;
  b[20] = b[21] = 0;
  b[22] = 0x78;
  b[23] = 0xEC;
  // Bytes 78 EC FF FF give 0xFFFFEC78, which is -5000 as a signed number.
  b[24] = b[25] = 0xFF;
  return b;
}

// Works on its own copy; keep must not exceed the size, or resize would pad with zeros instead of
// cutting. The Targa case keeps 100 bytes where header and pixels need 18 + 8 × 8 × 3 = 210, and
// the BMP case keeps 40, which ends inside the 54 bytes of headers.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

class DamagedImage : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedImage, IsRefusedWithATraceAndNoMessage) {
  const DamagedCase& c = GetParam();
  ScopedRecordingUi ui;
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  if (!c.bytes.empty()) dir.Write(c.file, c.bytes);
  TextureEntry entry;
  ::testing::internal::CaptureStderr();
  // Goes through the loader by extension, so file must end in .tga or .bmp for the case to reach
  // the decoder it is meant for.
  EXPECT_EQ(LoadTextureFile(d.display, dir.path(), c.file, &entry), 0);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr(c.trace));
  EXPECT_FALSE(entry.texture);
  EXPECT_TRUE(ui.ui.messages.empty());
}

// The names become test name suffixes, so they must be unique and free of spaces and punctuation.
// HugeTga and PalettedTga are bare headers without pixels: their traces also require that size and
// colour map are refused before the missing data is noticed.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedImage,
    ::testing::Values(
        DamagedCase{"MissingTga", "none.tga", {}, "none.tga refused: cannot open"},
        DamagedCase{"MissingBmp", "none.bmp", {}, "none.bmp refused: not a readable BMP"},
        DamagedCase{"HugeTga", "huge.tga", test::TargaHeader(2, 60000, 60000, 32, 0),
                    "image size 60000 x 60000"},
        DamagedCase{"TruncatedTga", "cut.tga",
                    Truncated(test::UncompressedTarga(test::Pattern(8, 8), 24, false), 100),
                    "ends before the image is complete"},
        DamagedCase{"PalettedTga", "pal.tga", test::TargaHeader(1, 2, 2, 8, 0, 0, 1),
                    "colour-map type 1"},
        DamagedCase{"HugeBmp", "huge.bmp", HugeBitmapHeader(), "image size 5000 x -5000"},
        DamagedCase{"TruncatedBmp", "cut.bmp", Truncated(test::Bitmap24(test::Pattern(8, 8)), 40),
                    "not a readable BMP"},
        DamagedCase{"NotABmp", "text.bmp", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'},
                    "not a readable BMP"}),
    [](const ::testing::TestParamInfo<DamagedCase>& p) { return p.param.name; });

TEST(LoadTextureFile, ChoosesTheLoaderByExtension) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  const auto tga = test::UncompressedTarga(test::Pattern(2, 2), 32, true);
  dir.Write("SKIN.TGA", tga);
  dir.Write("face.Bmp", test::Bitmap24(test::Pattern(2, 2)));
  // Holds valid Targa data under another extension, so getting no texture from it shows that the
  // name decides and not the content.
  dir.Write("photo.jpg", tga);

  ScopedRecordingUi ui;
  TextureEntry entry;
  // Success is 1 here and failure 0. The same entry is reused for all the loads below, so each one
  // has to replace what the last one left.
  EXPECT_EQ(LoadTextureFile(d.display, dir.path(), "SKIN.TGA", &entry), 1);
  ASSERT_TRUE(entry.texture);
  EXPECT_EQ(KindOf(SurfaceOf(entry.texture.get())), PixelKind::kArgb8888);  // loaded as Targa
  EXPECT_EQ(LoadTextureFile(d.display, dir.path(), "face.Bmp", &entry), 1);
  EXPECT_EQ(KindOf(SurfaceOf(entry.texture.get())), PixelKind::kRgb565);
  // A folder part of the name is dropped: the file is looked up in the folder given.
  EXPECT_EQ(LoadTextureFile(d.display, dir.path(), "C:\\art\\maps/SKIN.TGA", &entry), 1);
  EXPECT_TRUE(entry.texture);
  EXPECT_TRUE(ui.ui.messages.empty());

  // Other extensions succeed without a texture; the entry's old texture is gone either way.
  EXPECT_EQ(LoadTextureFile(d.display, dir.path(), "photo.jpg", &entry), 1);
  EXPECT_FALSE(entry.texture);
  EXPECT_TRUE(ui.ui.messages.empty());

  EXPECT_EQ(LoadTextureFile(d.display, dir.path(), "noextension", &entry), 0);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0].title, kNoticeTitle);
  EXPECT_EQ(ui.ui.messages[0].text, "파일확장자명이 잘못되었습니다.");
}

TEST(SceneTextures, LoadSelectAndReloadThroughTheDevice) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  ScratchFolder dir;
  dir.Write("skin.tga", test::UncompressedTarga(test::Pattern(2, 2), 32, true));
  dir.Write("eye.tga", test::UncompressedTarga(test::Pattern(3, 3), 32, true));
  // The scene keeps a plain pointer to the loader, so the loader is declared first and outlives
  // it.
  SceneTextureLoader loader(d.display);
  Scene scene;
  scene.textureLoader = &loader;
  scene.textureFolder = dir.path();

  ASSERT_EQ(scene.AddTexture("skin.tga"), S_OK);
  ASSERT_EQ(scene.AddTexture("eye.tga"), S_OK);
  // The return value does not reveal a failed load; only the count does.
  ASSERT_EQ(scene.AddTexture("missing.tga"), S_OK);  // fails to load: not counted
  ASSERT_EQ(scene.AddTexture("photo.jpg"), S_OK);    // no texture: not counted
  EXPECT_EQ(scene.textureCount, 2);

  auto current = [&] {
    Ref<IDirectDrawSurface7> t;
    d.display.Device()->GetTexture(0, &t);
    return t.get();
  };
  // The scene matches names without regard to case, unlike TextureList.
  scene.SelectTexture("EYE.TGA");
  EXPECT_EQ(current(), SurfaceOf(scene.textures[1].texture.get()));
  // The eye texture is still bound at this point, so the null result shows that an unknown name
  // unbinds and does not leave the old texture in place.
  scene.SelectTexture("missing.tga");
  EXPECT_EQ(current(), nullptr);
  scene.SelectTexture("skin.tga");
  EXPECT_EQ(current(), SurfaceOf(scene.textures[0].texture.get()));

  // After a rebuild every entry gets a surface again, drawn by the new device.
  d.display.Device()->SetTexture(0, nullptr);
  // Holding the old surface keeps its address from being reused, so a different address below
  // really means a new surface.
  const Ref<IDirectDrawSurface7> old(SurfaceOf(scene.textures[0].texture.get()));
  d.window.Resize(80, 60);
  ASSERT_EQ(d.display.RebuildDisplay(), S_OK);
  // Has to follow the rebuild, so that the new surfaces are made by the device that will draw
  // them.
  scene.ReloadAllTextures();
  ASSERT_TRUE(scene.textures[0].texture);
  EXPECT_NE(SurfaceOf(scene.textures[0].texture.get()), old.get());
  // Only eye.tga is 3 wide, so the reload kept each file in its own slot.
  EXPECT_EQ(test::PixelsOf(SurfaceOf(scene.textures[1].texture.get())).width, 3);
  scene.SelectTexture("skin.tga");
  EXPECT_EQ(current(), SurfaceOf(scene.textures[0].texture.get()));
  scene.Clear();
  EXPECT_FALSE(scene.textures[0].texture);
}

TEST(RenderTexture, IsASixteenBitTargetWithItsOwnDepthBuffer) {
  OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  ::testing::internal::CaptureStderr();
  Ref<IDirectDrawSurface7> texture = CreateRenderTexture(d.display);
  // The software devices lack non-local video memory texturing.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("WARNING! TRYING TO FORCE A TEXTURE INTO AGP ON A DEVICE THAT CANT "
                        "TEXTURE FROM THERE. WATCH OUT\n"));
  ASSERT_TRUE(texture);
  const DDSURFACEDESC2 desc = test::DescOf(texture.get());
  EXPECT_EQ(desc.width, 256u);
  EXPECT_EQ(desc.height, 256u);
  EXPECT_EQ(gfx::PixelKindOf(desc.pixelFormat), PixelKind::kRgb565);
  // The surface must be a texture and a render target at once, and lie in system memory on these
  // software devices.
  EXPECT_EQ(desc.caps.caps & (DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY),
            DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
  Ref<IDirectDrawSurface7> depth;
  DDSCAPS2 z;
  z.caps = DDSCAPS_ZBUFFER;
  // The depth buffer is found through the texture it is attached to, and the call adds a reference
  // that depth gives back.
  ASSERT_EQ(texture->GetAttachedSurface(&z, &depth), S_OK);
  // The format must match the display's own depth buffer, and the size that of the texture, for
  // the pair to work as a render target.
  EXPECT_EQ(test::DescOf(depth.get()).pixelFormat,
            test::DescOf(d.display.DepthBuffer()).pixelFormat);
  EXPECT_EQ(test::DescOf(depth.get()).width, 256u);

  // It can be drawn into and read back.
  IDirect3DDevice7* device = d.display.Device();
  ASSERT_EQ(device->SetRenderTarget(texture.get(), 0), S_OK);
  // Clear is confined to the viewport, so it has to span all 256 by 256 pixels for the corner
  // checked below to be filled.
  D3DVIEWPORT7 vp{0, 0, 256, 256, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&vp), S_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, 1.0f, 0),
            S_OK);
  // Channels that are fully on or off survive the 16-bit format exactly, so no tolerance is
  // needed.
  EXPECT_EQ(test::PixelsOf(texture.get()).At(255, 255), 0xFF00FF00u);
  // Gives the device its back buffer again before the texture goes out of scope.
  ASSERT_EQ(device->SetRenderTarget(d.display.BackBuffer(), 0), S_OK);
}

TEST(RenderTexture, HalvesToFitASmallDevice) {
  FakeGfxConfig config;
  // The side is halved from 256 until it fits: 128 is still above 100, so it ends at 64.
  config.maxTextureSize = 100;
  OpenedDisplay d(config);
  ASSERT_EQ(d.opened, S_OK);
  Ref<IDirectDrawSurface7> texture = CreateRenderTexture(d.display);
  ASSERT_TRUE(texture);
  EXPECT_EQ(test::DescOf(texture.get()).width, 64u);
  EXPECT_EQ(test::DescOf(texture.get()).height, 64u);
}

TEST(RenderTexture, NullWhileTheDisplayIsClosed) {
  SoftwareGfxPlatform soft;
  // Constructed but never opened, so there is no device to create a surface with; the result must
  // be null.
  DisplayDevice display(soft);
  EXPECT_FALSE(CreateRenderTexture(display));
}

}  // namespace
}  // namespace tervalo
