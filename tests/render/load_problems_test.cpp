/*
 * Checks how problems are gathered while a file loads, first on LoadProblems alone and then with
 * two texture loaders writing into it. Begin names the file that the following lines are filed
 * under; End(true) makes the lines gathered the whole list, and End(false) appends them to it.
 * Text added outside a Begin/End pair is dropped, so the order of calls decides what the list
 * holds. The tests read the outcome through entries, revision and TakeAdded.
 */
#include "render/load_problems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "charfile/scene.h"
#include "display_test_support.h"
#include "platform/ui/ui_services.h"
#include "render/texture_list.h"
#include "render/textures.h"
#include "support/recording_ui.h"

namespace tervalo {
namespace {

// One vertex with all its weights on bone 0. An empty list gives a vertex without links, whose
// weights sum to 0.
VertexWeights Links(std::vector<float> weights) {
  VertexWeights v;
  for (float w : weights) v.links.push_back({w, 0});
  return v;
}

TEST(LoadProblems, ACharacterLoadReplacesTheListOtherLoadsAddToIt) {
  LoadProblems problems;
  problems.Add("before any load");  // not gathering: dropped
  EXPECT_TRUE(problems.entries().empty());
  EXPECT_EQ(problems.revision(), 0);

  problems.Begin("a/hero.tce");
  Reasons reasons;
  // The line break has to come out as a space, so that each entry stays a single line.
  reasons.Notice("first\nline");
  reasons.Error("second");
  problems.AddReasons(reasons);
  problems.End(true);
  EXPECT_EQ(problems.entries(), (std::vector<LoadProblem>{{"a/hero.tce", "first line"},
                                                           {"a/hero.tce", "second"}}));
  // The count covers the lines added since the last call and is reset by reading it, hence the 0
  // right after.
  EXPECT_EQ(problems.TakeAdded(), 2);
  EXPECT_EQ(problems.TakeAdded(), 0);

  // A motion (or a refused character) adds its lines.
  problems.Begin("a/walk.tae");
  problems.Add("bone");
  problems.End(false);
  ASSERT_EQ(problems.entries().size(), 3u);
  EXPECT_EQ(problems.entries()[2], (LoadProblem{"a/walk.tae", "bone"}));
  EXPECT_EQ(problems.TakeAdded(), 1);
  // Nothing to add: the list and its revision stay.
  const int revision = problems.revision();
  problems.Begin("a/run.tae");
  problems.End(false);
  EXPECT_EQ(problems.revision(), revision);

  // The next accepted character describes what is shown now, even without a word.
  problems.Begin("b/clean.tce");
  problems.End(true);
  EXPECT_TRUE(problems.entries().empty());
  // Emptying the list is a change as well: the revision moves although no line was added.
  EXPECT_NE(problems.revision(), revision);
  EXPECT_EQ(problems.TakeAdded(), 0);
}

TEST(LoadProblems, WeightsThatDoNotSumToOne) {
  // 0.5 + 0.5004 = 1.0004 still passes as 1, while 0.9 and 1.8 do not. The line counts both but
  // quotes the first bad vertex, index 1. The nan row needs care: a plain "error > tolerance" is
  // false for nan and would let it pass.
  const struct {
    std::vector<VertexWeights> weights;
    const char* line;  // null: no line
  } cases[] = {
      {{}, nullptr},
      {{Links({1.0f}), Links({0.25f, 0.75f}), Links({0.5f, 0.5004f})}, nullptr},
      {{Links({1.0f}), Links({0.5f, 0.4f}), Links({0.9f, 0.9f})},
       "Body: the weights of 2 of 3 vertices do not sum to 1 (vertex 1: 0.9)"},
      {{Links({})}, "Body: the weights of 1 of 1 vertices do not sum to 1 (vertex 0: 0)"},
      {{Links({std::nanf("")})},
       "Body: the weights of 1 of 1 vertices do not sum to 1 (vertex 0: nan)"},
  };
  for (const auto& c : cases) {
    LoadProblems problems;
    problems.Begin("hero.tce");
    problems.CheckWeights("Body", c.weights);
    problems.End(true);
    if (c.line == nullptr) {
      EXPECT_TRUE(problems.entries().empty());
    } else {
      ASSERT_EQ(problems.entries().size(), 1u);
      EXPECT_EQ(problems.entries()[0].text, c.line);
    }
  }
}

// Both programs' texture loaders: a kind that cannot be read and a missing file give their line
// without a box; a texture that loads gives none, and neither does a reload outside a load.
TEST(LoadProblems, TextureLoadersNoteMissingAndUnreadableMaps) {
  ScopedRecordingUi ui;
  test::OpenedDisplay d;
  ASSERT_EQ(d.opened, S_OK);
  test::ScratchFolder dir;
  dir.Write("skin.tga", test::UncompressedTarga(test::Pattern(2, 2), 32, true));
  // Three bytes are shorter than a TGA header, so this file is found but cannot be decoded.
  dir.Write("broken.tga", {1, 2, 3});
  const std::string folder = dir.path();

  LoadProblems problems;
  SceneTextureLoader loader(d.display);
  loader.SetProblems(&problems);
  TextureList list(d.display);
  list.SetProblems(&problems);
  problems.Begin("hero.ase");
  EXPECT_NE(loader.LoadTexture(folder, "skin.tga"), nullptr);
  // The folder part of the name is dropped: the expected line looks for gone.bmp directly in
  // folder.
  EXPECT_EQ(loader.LoadTexture(folder, "maps\\gone.bmp"), nullptr);
  EXPECT_EQ(loader.LoadTexture(folder, "photo.JPG"), nullptr);
  EXPECT_EQ(list.AddTexture(folder, "skin.tga"), 0);
  EXPECT_EQ(list.AddTexture(folder, "gone.tga"), -1);
  EXPECT_EQ(list.AddTexture(folder, "broken.tga"), -1);
  // The two files that failed took no index, but a kind that cannot be read still gets the next
  // one, 1, besides its line.
  EXPECT_EQ(list.AddTexture(folder, "map.png"), 1);
  problems.End(true);
  EXPECT_EQ(problems.entries(),
            (std::vector<LoadProblem>{
                {"hero.ase", "texture gone.bmp not found (looked for " + folder + "/gone.bmp)"},
                {"hero.ase", "texture photo.JPG: a .JPG map cannot be read, only BMP and TGA"},
                {"hero.ase", "texture gone.tga not found (looked for " + folder + "/gone.tga)"},
                {"hero.ase", "texture broken.tga could not be read (" + folder + "/broken.tga)"},
                {"hero.ase", "texture map.png: a .png map cannot be read, only BMP and TGA"},
            }));
  EXPECT_TRUE(ui.ui.messages.empty());

  const int revision = problems.revision();
  EXPECT_EQ(loader.LoadTexture(folder, "gone.bmp"), nullptr);
  list.ReloadAllTextures();
  EXPECT_EQ(problems.revision(), revision);
}

}  // namespace
}  // namespace tervalo
