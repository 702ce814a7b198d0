/*
 * Checks the scene's texture table through a fake loader that logs loads and selections.
 * AddTexture keeps the part of a name after its folder and compares it with case, while
 * SelectTexture and ReloadTexture find an entry whatever its case. Clear empties the table for
 * reuse, and a scene without a loader still records names.
 */
#include "charfile/scene.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace tervalo {
namespace {

class SceneTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_.textureLoader = &loader_;
    scene_.textureFolder = "/chars";
  }
  Texture* Entry(int i) { return scene_.textures[i].texture.get(); }

  // Declared before scene_, so it is destroyed after it and the loader pointer held by the scene
  // stays valid.
  test::FakeTextureLoader loader_;
  Scene scene_;
};

TEST_F(SceneTextures, SameNameLoadsOnceAndCaseMakesASecondCopy) {
  EXPECT_EQ(scene_.AddTexture("skin.bmp"), S_OK);
  EXPECT_EQ(scene_.AddTexture("skin.bmp"), S_OK);
  EXPECT_EQ(scene_.textureCount, 1);
  EXPECT_EQ(loader_.loads, (std::vector<std::string>{"/chars|skin.bmp"}));
  EXPECT_EQ(scene_.AddTexture("SKIN.BMP"), S_OK);
  EXPECT_EQ(scene_.textureCount, 2);
  // Either spelling matches both entries when case is ignored, and the first match wins, so entry
  // 1 is not selected even by its exact name.
  scene_.SelectTexture("SKIN.BMP");
  scene_.SelectTexture("skin.bmp");
  EXPECT_EQ(loader_.selected, (std::vector<Texture*>{Entry(0), Entry(0)}));
}

TEST_F(SceneTextures, AFolderPartIsDroppedSoBothSpellingsAreOneTexture) {
  EXPECT_EQ(scene_.AddTexture("C:\\maps\\skin.bmp"), S_OK);
  EXPECT_EQ(scene_.AddTexture("skin.bmp"), S_OK);
  EXPECT_EQ(scene_.textureCount, 1);
  EXPECT_STREQ(scene_.textures[0].name, "skin.bmp");
  EXPECT_EQ(loader_.loads, (std::vector<std::string>{"/chars|skin.bmp"}));
  scene_.SelectTexture("maps/Skin.bmp");
  EXPECT_EQ(loader_.selected, (std::vector<Texture*>{Entry(0)}));
  // Nothing is left after the last separator, so this is refused like an empty name.
  EXPECT_EQ(scene_.AddTexture("C:\\maps\\"), E_INVALIDARG);
}

TEST_F(SceneTextures, AFailedLoadLeavesTheEntryForTheNextAddition) {
  loader_.failing = {"bad.bmp"};
  EXPECT_EQ(scene_.AddTexture("bad.bmp"), S_OK);
  EXPECT_EQ(scene_.textureCount, 0);
  // A name without an entry still reaches the loader, as a null selection.
  scene_.SelectTexture("bad.bmp");
  EXPECT_EQ(loader_.selected, (std::vector<Texture*>{nullptr}));
  EXPECT_EQ(scene_.AddTexture("ok.bmp"), S_OK);
  EXPECT_EQ(scene_.textureCount, 1);
  EXPECT_STREQ(scene_.textures[0].name, "ok.bmp");
  EXPECT_EQ(scene_.AddTexture(nullptr), E_INVALIDARG);
  EXPECT_EQ(scene_.AddTexture(""), E_INVALIDARG);
}

TEST_F(SceneTextures, ClearStartsAgainFromTheFirstEntry) {
  scene_.header = std::make_unique<SceneHeader>();
  scene_.header->objects.resize(2);
  scene_.AddTexture("a_rather_long_name.bmp");
  ASSERT_EQ(scene_.ObjectCount(), 2);
  scene_.Clear();
  EXPECT_EQ(scene_.ObjectCount(), 0);
  EXPECT_EQ(scene_.textureCount, 0);
  EXPECT_EQ(Entry(0), nullptr);
  EXPECT_EQ(scene_.Object(0), nullptr);
  EXPECT_EQ(scene_.AddTexture("b.tga"), S_OK);
  EXPECT_EQ(scene_.textureCount, 1);
  // The earlier name filled 22 bytes; the new one takes 5, and the other 17 must be zero, with no
  // tail of the old name.
  EXPECT_EQ(std::string(scene_.textures[0].name, 22), std::string("b.tga") + std::string(17, '\0'));
  scene_.ReloadTexture("B.TGA");
  scene_.ReloadAllTextures();
  // Two additions, one ReloadTexture and one ReloadAllTextures over a single entry make four
  // loads.
  EXPECT_EQ(loader_.loads.size(), 4u);
  EXPECT_NE(Entry(0), nullptr);
}

TEST_F(SceneTextures, LimitsOfTheEntryTable) {
  for (int i = 0; i < kSceneTextureCapacity; ++i) {
    ASSERT_EQ(scene_.AddTexture(("t" + std::to_string(i) + ".bmp").c_str()), S_OK);
  }
  // A full table drops the name but still reports S_OK; the load count shows that the loader was
  // not asked.
  EXPECT_EQ(scene_.AddTexture("one_too_many.bmp"), S_OK);
  EXPECT_EQ(scene_.textureCount, kSceneTextureCapacity);
  EXPECT_EQ(loader_.loads.size(), static_cast<std::size_t>(kSceneTextureCapacity));

  scene_.Clear();
  // The longest name that leaves room for the terminating zero.
  const std::string fits(kTextureNameSize - 1, 'n');
  EXPECT_EQ(scene_.AddTexture((fits + "x").c_str()), S_OK);
  EXPECT_EQ(scene_.textureCount, 0) << "a name of 80 bytes does not fit an entry";
  EXPECT_EQ(scene_.AddTexture(fits.c_str()), S_OK);
  EXPECT_EQ(scene_.textureCount, 1);
  EXPECT_EQ(scene_.textures[0].name, fits);
}

TEST(SceneHeadless, RecordsNamesWithoutALoader) {
  Scene scene;
  EXPECT_EQ(scene.AddTexture("skin.bmp"), S_OK);
  EXPECT_EQ(scene.textureCount, 1);
  scene.SelectTexture("skin.bmp");
  scene.ReloadAllTextures();
  EXPECT_EQ(scene.Object(-1), nullptr);
}

}  // namespace
}  // namespace tervalo
