/*
 * Checks a list that gives texture files an index by their bare, case-sensitive name, using an
 * opened test display and files written to a scratch folder. AddTexture turns a name into an
 * index, which BindTexture, Surface and ReloadTexture then take; the texture on the device's stage
 * 0 shows what was bound. An entry may have no surface and still hold its index. The last test
 * lends the list to a character, which gets its render texture when its objects are created.
 */
#include "render/texture_list.h"

#include <gtest/gtest.h>

#include <string>

#include "charfile/tool_character.h"
#include "display_test_support.h"
#include "platform/gfx/pixel_format.h"
#include "render/textures.h"
#include "support/recording_ui.h"

namespace tervalo {
namespace {

using test::OpenedDisplay;
using test::ScratchFolder;

class TextureListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(d.opened, S_OK);
    dir.Write("skin.tga", test::UncompressedTarga(test::Pattern(2, 2), 32, true));
    // Differs from the first file only in case and size, so a width of 4 later proves that this
    // one was loaded.
    dir.Write("Skin.tga", test::UncompressedTarga(test::Pattern(4, 4), 32, true));
    dir.Write("face.bmp", test::Bitmap24(test::Pattern(3, 3)));
  }

  // GetTexture adds a reference that the Ref drops on return, so the result is for comparing
  // addresses, not for keeping.
  IDirectDrawSurface7* Bound() {
    Ref<IDirectDrawSurface7> t;
    d.display.Device()->GetTexture(0, &t);
    return t.get();
  }

  ScopedRecordingUi ui;
  OpenedDisplay d;
  ScratchFolder dir;
  // Built from d.display, so it must be declared after d; it is then also destroyed before the
  // display.
  TextureList list{d.display};
};

TEST_F(TextureListTest, AddsFindsAndBinds) {
  EXPECT_EQ(list.AddTexture(dir.path(), "skin.tga"), 0);
  EXPECT_EQ(list.AddTexture(dir.path(), "face.bmp"), 1);
  EXPECT_EQ(list.AddTexture(dir.path(), "maps\\skin.tga"), 0);  // same bare name: loaded once
  EXPECT_EQ(list.AddTexture(dir.path(), "Skin.tga"), 2);        // names are case-sensitive
  EXPECT_EQ(list.TextureCount(), 3);
  EXPECT_EQ(list.FindTexture("face.bmp"), 1);
  EXPECT_EQ(list.FindTexture("FACE.BMP"), -1);
  EXPECT_EQ(test::PixelsOf(list.Surface(2)).width, 4);
  // The motion tool's BMP rules: 16 bits without alpha.
  EXPECT_EQ(gfx::PixelKindOf(test::DescOf(list.Surface(1)).pixelFormat), gfx::PixelKind::kRgb565);

  list.BindTexture(1);
  EXPECT_EQ(Bound(), list.Surface(1));
  list.BindTexture(-1);
  EXPECT_EQ(Bound(), nullptr);
  list.BindTexture(57);  // not listed: none
  EXPECT_EQ(Bound(), nullptr);
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(TextureListTest, RefusedNames) {
  EXPECT_EQ(list.AddTexture(dir.path(), "missing.tga"), -1);  // failed load
  EXPECT_EQ(list.TextureCount(), 0);
  EXPECT_EQ(list.AddTexture(dir.path(), "a_very_long_name.tga"), -1);  // 20 bytes
  EXPECT_EQ(list.AddTexture(dir.path(), "a_long_name_19b.tga"), -1);   // 19 bytes, fits; no file
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(list.AddTexture(dir.path(), "noextension"), -1);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0].title, kNoticeTitle);
  EXPECT_EQ(ui.ui.messages[0].text, "파일확장자명이 잘못되었습니다.");
  EXPECT_EQ(list.TextureCount(), 0);

  // Other extensions are listed without a surface.
  EXPECT_EQ(list.AddTexture(dir.path(), "photo.jpg"), 0);
  EXPECT_EQ(list.Surface(0), nullptr);
  // Reloading such an entry counts as success, unlike a .tga whose file has vanished, which gives
  // -1.
  EXPECT_EQ(list.ReloadTexture(0), 0);
  list.BindTexture(0);
  EXPECT_EQ(Bound(), nullptr);
}

TEST_F(TextureListTest, HoldsAtMostAHundredEntries) {
  // Names ending in .jpg need no file and make no surface, so they fill the list cheaply.
  for (int i = 0; i < kToolTextureCapacity; ++i) {
    ASSERT_EQ(list.AddTexture(dir.path(), ("t" + std::to_string(i) + ".jpg").c_str()), i);
  }
  // This file exists and would load, so the -1 can only come from the full list.
  EXPECT_EQ(list.AddTexture(dir.path(), "skin.tga"), -1);
  EXPECT_EQ(list.TextureCount(), kToolTextureCapacity);
  EXPECT_EQ(list.AddTexture(dir.path(), "t99.jpg"), 99);  // listed names are still found
}

TEST_F(TextureListTest, ReloadsAfterARebuildAndClears) {
  ASSERT_EQ(list.AddTexture(dir.path(), "skin.tga"), 0);
  ASSERT_EQ(list.AddTexture(dir.path(), "face.bmp"), 1);
  const Ref<IDirectDrawSurface7> old(list.Surface(0));  // keeps the address from reuse
  d.window.Resize(32, 32);
  ASSERT_EQ(d.display.RebuildDisplay(), S_OK);
  list.ReloadAllTextures();
  ASSERT_NE(list.Surface(0), nullptr);
  EXPECT_NE(list.Surface(0), old.get());
  EXPECT_NE(list.Surface(1), nullptr);
  EXPECT_EQ(list.ReloadTexture(-1), -1);
  EXPECT_EQ(list.ReloadTexture(2), -1);

  // A file that went away leaves its entry without a surface.
  std::filesystem::remove(dir.path() + "/skin.tga");
  // A failed reload drops the surface but not the entry, so the count stays 2 and the later
  // indices still hold.
  EXPECT_EQ(list.ReloadTexture(0), -1);
  EXPECT_EQ(list.Surface(0), nullptr);
  EXPECT_EQ(list.TextureCount(), 2);

  list.ClearTextures();
  EXPECT_EQ(list.TextureCount(), 0);
  EXPECT_EQ(list.FindTexture("face.bmp"), -1);
  EXPECT_EQ(list.Surface(1), nullptr);
  // Numbering starts again after a clear: the file that was entry 1 is now entry 0.
  EXPECT_EQ(list.AddTexture(dir.path(), "face.bmp"), 0);
}

TEST_F(TextureListTest, MakesTheCharacterRenderTexture) {
  ToolCharacter character;
  // The character only borrows the list, and gets it before CreateObjects runs.
  character.textureList = &list;
  ::testing::internal::CaptureStderr();
  character.CreateObjects(2);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(character.renderTexture);
  IDirectDrawSurface7* surface = SurfaceOf(character.renderTexture.get());
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(test::DescOf(surface).width, 256u);
  character.Clear();
  EXPECT_FALSE(character.renderTexture);
}

}  // namespace
}  // namespace tervalo
