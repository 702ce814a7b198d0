// Files kept from fuzz findings (tests/data/regress/<reader>/) and the fuzz seeds
// (fuzz/corpus/<reader>/): each goes through its fuzz target's body, which crashes on a finding,
// and each kept finding is also loaded by its reader directly, which must either refuse it with
// a message or load it with every index the programs use in range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ase/ase_loader.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "platform/gfx/gdi.h"
#include "platform/modelhost/scene_file.h"
#include "render/targa_image.h"
#include "render/textures.h"
#include "support/recording_ui.h"
#include "support/shown_reasons.h"
#include "texture_display.h"

namespace tervalo {
namespace {

// The reader name is the key for both the fuzz target lookup and the choice of direct check, so a
// folder's name must match both.
struct InputFile {
  std::string reader;  // the fuzz target's short name, the folder's name
  std::string path;
};

// GoogleTest finds this by argument-dependent lookup and shows the path for a failing parameter
// instead of the struct's raw bytes.
void PrintTo(const InputFile& file, std::ostream* out) { *out << file.path; }

// root/<reader>/<file> for every reader folder that has a fuzz target, sorted by path.
std::vector<InputFile> FilesUnder(const std::string& root) {
  std::vector<InputFile> files;
  // With an error code, opening a missing folder gives an empty range instead of an exception, so
  // a checkout with no kept files still yields a valid, empty list.
  std::error_code ec;
  for (const auto& folder : std::filesystem::directory_iterator(root, ec)) {
    if (!folder.is_directory()) continue;
    const std::string reader = folder.path().filename().string();
    if (fuzz::FindFuzzTarget(reader) == nullptr) continue;
    for (const auto& file : std::filesystem::directory_iterator(folder.path(), ec)) {
      if (file.is_regular_file()) files.push_back({reader, file.path().string()});
    }
  }
  // Directory order is unspecified, so sorting keeps the order of the cases the same between runs
  // and machines.
  std::sort(files.begin(), files.end(),
            [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
  return files;
}

// GoogleTest accepts only letters, digits and underscores in a case name, so "a-b" becomes "a_b".
// Names must also be unique, hence two files of one reader may not differ in punctuation alone.
std::string CaseName(const ::testing::TestParamInfo<InputFile>& info) {
  std::string name = info.param.reader + "_" + BareFileName(info.param.path);
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char
    // above 127 may have.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// A failed read is recorded but does not end the case: the caller goes on with whatever the vector
// holds.
std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadWholeFile(path, &bytes, &error)) << error;
  return bytes;
}

// A refusal of a readable file says so: at least one message, and every error names the file.
void ExpectRefusalMessage(const RecordingUiServices& ui, const std::string& path) {
  const std::string file = BareFileName(path);
  // This assertion leaves just this helper, so the caller's remaining checks still run.
  ASSERT_FALSE(ui.messages.empty()) << "refused without a message";
  for (const auto& m : ui.messages) {
    // Messages with another title, such as notices, are not required to name the file.
    if (m.title == kErrorTitle) {
      EXPECT_NE(m.text.find(file), std::string::npos)
          << "the error does not name the file: " << m.text;
    }
  }
}

// The indices the pose, skinning and drawing code follows, for objects of either program.
template <class Object>
void ExpectIndicesInRange(const std::vector<Object>& objects, bool selfParentAllowed) {
  // The count is signed so that it can be compared with parentId, where -1 means no parent.
  const auto count = static_cast<std::int32_t>(objects.size());
  for (std::int32_t i = 0; i < count; ++i) {
    const Object& o = objects[static_cast<std::size_t>(i)];
    SCOPED_TRACE(testing::Message() << "object " << i);
    // A parent that comes earlier in the list rules out cycles: following parentId strictly
    // descends until it reaches -1. An object naming itself is the one exception, and just where
    // the caller allows it.
    EXPECT_TRUE(o.parentId == -1 || (o.parentId >= 0 && o.parentId < i) ||
                (selfParentAllowed && o.parentId == i))
        << "parentId " << o.parentId;
    EXPECT_EQ(o.indices.size() % 3, 0u);
    for (std::uint16_t index : o.indices) {
      EXPECT_LT(index, o.vertices.size());
    }
    // Weights are either absent or given one entry per vertex, so code may index them by vertex
    // number once it has seen that they are not empty.
    EXPECT_TRUE(o.weights.empty() || o.weights.size() == o.vertices.size());
  }
}

void CheckViewerScene(const Scene& scene, bool selfParentAllowed) {
  // A scene without a header holds no objects, so there is nothing to check.
  if (scene.header) ExpectIndicesInRange(scene.header->objects, selfParentAllowed);
}

// The same file goes to both programs' loaders, and each may refuse it independently. The first
// recorder's scope closes before the second opens, so one loader's messages cannot satisfy the
// check on the other.
void CheckTce(const std::string& path) {
  {
    ScopedRecordingUi ui;
    Scene scene;
    if (FAILED(LoadTce(scene, path, test::Shown()))) {
      ExpectRefusalMessage(ui.ui, path);
      // A refusal must leave no partly filled character behind.
      EXPECT_FALSE(scene.header);
    } else {
      CheckViewerScene(scene, false);
    }
  }
  ScopedRecordingUi ui;
  ToolCharacter character;
  if (FAILED(LoadTce(character, path, test::Shown()))) {
    ExpectRefusalMessage(ui.ui, path);
    EXPECT_EQ(character.ObjectCount(), 0);
  } else {
    ExpectIndicesInRange(character.objects, false);
  }
}

void CheckTae(const std::string& path) {
  const fuzz::FixedCharacterFiles& characters = fuzz::FixedCharacters();
  {
    ScopedRecordingUi ui;
    Scene scene;
    // A motion needs a character to go on, so a fixed one is loaded first. Failing to load it ends
    // the check, as the result would say nothing about the file under test.
    ASSERT_EQ(LoadTce(scene, characters.viewer, test::Shown()), S_OK);
    if (FAILED(LoadTae(scene, path, test::Shown()))) {
      ExpectRefusalMessage(ui.ui, path);
    }
    // Checked after a refusal too, because the character loaded earlier is still there and must
    // not have been damaged by the rejected motion.
    CheckViewerScene(scene, false);
  }
  ScopedRecordingUi ui;
  ToolCharacter character;
  ASSERT_EQ(LoadTce(character, characters.tool, test::Shown()), S_OK);
  if (FAILED(LoadTae(character, path, fuzz::ScratchFolder(), test::Shown()))) {
    ExpectRefusalMessage(ui.ui, path);
    // Motions are all or nothing here: a refused file adds none and an accepted one adds exactly
    // one.
    EXPECT_EQ(character.motionTable.MotionCount(), 0);
  } else {
    EXPECT_EQ(character.motionTable.MotionCount(), 1);
  }
}

void CheckChs(const std::string& path) {
  ScopedRecordingUi ui;
  Scene scene;
  if (FAILED(LoadChs(scene, path, test::Shown()))) {
    ExpectRefusalMessage(ui.ui, path);
    EXPECT_FALSE(scene.header);
  } else {
    // An object in a CHS file may name itself as its parent, so the self-parent case is let
    // through for this format.
    CheckViewerScene(scene, true);
  }
}

void CheckAse(const std::string& path) {
  const std::vector<std::uint8_t> bytes = Bytes(path);
  ScopedRecordingUi ui;
  Scene scene;
  AseLoadOptions options;
  options.writeDump = false;
  std::string reason;
  // The view does not own its text, so bytes must stay alive until loading is done. Passing the
  // size lets the text contain zero bytes and lack a terminator.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (FAILED(LoadAseFromMemory(scene, text, path, options, &reason, test::Shown()))) {
    ExpectRefusalMessage(ui.ui, path);
    EXPECT_FALSE(reason.empty());
  }
  // Run on success and on refusal alike: whatever the scene holds afterwards must have its indices
  // in range.
  CheckViewerScene(scene, false);
}

void CheckTga(const std::string& path) {
  TargaImage image;
  std::string error;
  if (DecodeTarga(Bytes(path), &image, &error)) {
    EXPECT_GE(image.width, 1);
    EXPECT_GE(image.height, 1);
    EXPECT_LE(image.width, kMaxTextureImageSide);
    EXPECT_LE(image.height, kMaxTextureImageSide);
    // One factor is widened before multiplying, so the product is computed in size_t and not in
    // the narrower type of the sides.
    EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
  } else {
    EXPECT_FALSE(error.empty());
  }
  // The texture loader is tried as a second step whatever the decoder said. A refusal is accepted
  // here, but success must come with a surface.
  ScopedRecordingUi ui;
  Ref<IDirectDrawSurface7> surface;
  if (LoadTargaTexture(fuzz::TextureDisplay(), path, &surface)) {
    EXPECT_TRUE(surface);
  }
}

void CheckBmp(const std::string& path) {
  std::unique_ptr<GdiBitmap> bitmap =
      LoadImageA(path.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE);
  // A null bitmap means the image was refused. That path carries no message, so there is nothing
  // more to check.
  if (bitmap) {
    EXPECT_GE(bitmap->width(), 1);
    EXPECT_GE(bitmap->height(), 1);
    EXPECT_LE(bitmap->width(), kMaxBitmapSide);
    EXPECT_LE(bitmap->height(), kMaxBitmapSide);
  }
  ScopedRecordingUi ui;
  // Both programs' rules are tried on the file, each with a fresh surface so that one result
  // cannot stand in for the other.
  for (TextureRules rules : {TextureRules::kViewer, TextureRules::kMotionTool}) {
    Ref<IDirectDrawSurface7> surface;
    if (LoadBitmapTexture(fuzz::TextureDisplay(), path, rules, &surface)) {
      EXPECT_TRUE(surface);
    }
  }
}

void CheckScene(const std::string& path) {
  const std::vector<std::uint8_t> bytes = Bytes(path);
  std::string error;
  auto scene = modelhost::ParseSceneText(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error);
  if (!scene) {
    EXPECT_FALSE(error.empty());
  }
}

// A new fuzz target needs a branch here, or its kept files fail with the message at the end.
// "scene" and "export" inputs are both scene texts and share one check.
void CheckWithReader(const InputFile& file) {
  if (file.reader == "tce") return CheckTce(file.path);
  if (file.reader == "tae") return CheckTae(file.path);
  if (file.reader == "chs") return CheckChs(file.path);
  if (file.reader == "ase") return CheckAse(file.path);
  if (file.reader == "tga") return CheckTga(file.path);
  if (file.reader == "bmp") return CheckBmp(file.path);
  if (file.reader == "scene" || file.reader == "export") return CheckScene(file.path);
  ADD_FAILURE() << "no reader check for " << file.reader;
}

void RunThroughFuzzTarget(const InputFile& file) {
  const std::vector<std::uint8_t> bytes = Bytes(file.path);
  const fuzz::FuzzFunction run = fuzz::FindFuzzTarget(file.reader);
  // Calling a null function would take the whole test program down, so the lookup is asserted
  // first.
  ASSERT_NE(run, nullptr);
  // A finding aborts the test program: the case then fails with the sanitizer's report.
  EXPECT_EQ(run(bytes.data(), bytes.size()), 0);
}

class RegressionFile : public ::testing::TestWithParam<InputFile> {};

TEST_P(RegressionFile, RunsThroughItsFuzzTarget) { RunThroughFuzzTarget(GetParam()); }

TEST_P(RegressionFile, IsRefusedWithAMessageOrLoadsWithItsIndicesInRange) {
  CheckWithReader(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Kept, RegressionFile,
                         ::testing::ValuesIn(FilesUnder(std::string(TERVALO_TEST_DATA) +
                                                        "/regress")),
                         CaseName);

// Whether the reader of the file's kind takes it whole: the program's loader of its revision
// gives a character, the texture loaders a texture, the scene parser a scene.
bool Accepted(const InputFile& file) {
  // Messages are captured but not examined, because only the outcome counts here.
  ScopedRecordingUi ui;
  const std::vector<std::uint8_t> bytes = Bytes(file.path);
  if (file.reader == "tce") {
    // The revision in the file chooses the loader: revision 1 belongs to the viewer, the rest go
    // to the tool. A load that succeeds with zero objects does not count as accepted.
    if (TceRevisionOf(bytes.data(), bytes.size()) == kTceRevision1) {
      Scene scene;
      return LoadTce(scene, file.path, test::Shown()) == S_OK && scene.ObjectCount() > 0;
    }
    ToolCharacter character;
    return LoadTce(character, file.path, test::Shown()) == S_OK && character.ObjectCount() > 0;
  }
  if (file.reader == "tae") {
    const fuzz::FixedCharacterFiles& characters = fuzz::FixedCharacters();
    // The version likewise decides which program's character the motion is loaded onto, since each
    // needs its own kind of fixed character.
    if (TaeVersionOf(bytes.data(), bytes.size()) == kTaeVersion1) {
      Scene scene;
      return LoadTce(scene, characters.viewer, test::Shown()) == S_OK &&
             LoadTae(scene, file.path, test::Shown()) == S_OK;
    }
    ToolCharacter character;
    return LoadTce(character, characters.tool, test::Shown()) == S_OK &&
           LoadTae(character, file.path, fuzz::ScratchFolder(), test::Shown()) == S_OK;
  }
  if (file.reader == "chs") {
    Scene scene;
    return LoadChs(scene, file.path, test::Shown()) == S_OK && scene.ObjectCount() > 0;
  }
  if (file.reader == "ase") {
    Scene scene;
    AseLoadOptions options;
    options.writeDump = false;
    std::string reason;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return LoadAseFromMemory(scene, text, file.path, options, &reason, test::Shown()) == S_OK &&
           scene.ObjectCount() > 0;
  }
  Ref<IDirectDrawSurface7> surface;
  if (file.reader == "tga") return LoadTargaTexture(fuzz::TextureDisplay(), file.path, &surface);
  if (file.reader == "bmp") {
    return LoadBitmapTexture(fuzz::TextureDisplay(), file.path, TextureRules::kViewer, &surface);
  }
  // Readers not handled above, "scene" and "export", end here.
  std::string error;
  return modelhost::ParseSceneText(
             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error) !=
         nullptr;
}

class SeedFile : public ::testing::TestWithParam<InputFile> {};

TEST_P(SeedFile, RunsThroughItsFuzzTarget) { RunThroughFuzzTarget(GetParam()); }

// Seeds are sound files (but those named "mismatch", which the loaders refuse by design), so
// the fuzzer starts from inputs that reach past the readers' first checks.
TEST_P(SeedFile, IsAcceptedByItsReaderUnlessMadeToBeRefused) {
  // The word is searched for in the whole path, so a folder name containing it would count as
  // well.
  const bool refusedByDesign = GetParam().path.find("mismatch") != std::string::npos;
  // The comparison works both ways: a mismatch seed that starts to load fails the test just as a
  // sound seed that is refused does.
  EXPECT_EQ(Accepted(GetParam()), !refusedByDesign);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, SeedFile, ::testing::ValuesIn(FilesUnder(TERVALO_FUZZ_CORPUS)),
                         CaseName);

// Every reader has seeds, so no target's body goes untested when no finding is kept for it.
TEST(FuzzSeeds, EveryTargetHasSeeds) {
  const std::vector<InputFile> seeds = FilesUnder(TERVALO_FUZZ_CORPUS);
  // This list is kept by hand and has the same names as CheckWithReader, so a new target has to be
  // added in both places.
  for (const char* reader : {"tce", "tae", "chs", "ase", "tga", "bmp", "scene", "export"}) {
    EXPECT_TRUE(std::any_of(seeds.begin(), seeds.end(), [&](const InputFile& f) {
      return f.reader == reader;
    })) << reader;
  }
}

}  // namespace
}  // namespace tervalo
