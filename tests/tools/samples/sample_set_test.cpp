// The sample set as the programs see it: every file is there and loads in its program's loader
// without a message, the hero is what the set promises, the ASE builds the same character as
// the TCE, and the set is the same bytes on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ase/ase_loader.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "platform/gfx/image_file.h"
#include "platform/modelhost/scene_file.h"
#include "render/targa_image.h"
#include "sample_fixture.h"
#include "support/recording_ui.h"
#include "tools/samples/sample_set.h"

namespace tervalo::samples {
namespace {

using testing::ReadBytes;
using testing::ReadText;
using testing::SampleFolder;
using testing::SamplePath;

// Joins the recorded messages into one string, streamed into the checks that expect none, so a
// failure shows what a loader said and not just a count.
std::string Messages(const RecordingUiServices& ui) {
  std::string all;
  for (const auto& m : ui.messages) all += "[" + m.title + "] " + m.text + "\n";
  return all;
}

// The scan stops at the first match and gives null when no object has the name. The pointer leads
// into c.objects, so it holds only while that vector is left alone.
const ToolObject* FindObject(const ToolCharacter& c, const char* name) {
  for (const ToolObject& o : c.objects) {
    if (std::strcmp(o.name, name) == 0) return &o;
  }
  return nullptr;
}

TEST(SampleSet, EveryFileIsWrittenAndLoadsInItsProgram) {
  // A zero-length file fails here too, since the check is on the bytes read.
  for (const std::string& name : SampleSetFiles()) {
    EXPECT_FALSE(ReadBytes(SamplePath(name)).empty()) << name;
  }
  // Must be in place before the first load: the message count checked further down covers the TCE,
  // TAE, ASE and CHS loads of this test together.
  ScopedRecordingUi recording;

  ToolCharacter tool;
  ASSERT_EQ(LoadTce(tool, SamplePath("hero.tce")), S_OK);
  for (const char* motion : {"walk.tae", "run.tae", "idle.tae"}) {
    EXPECT_EQ(LoadTae(tool, SamplePath(motion), SampleFolder()), S_OK) << motion;
  }
  // The motions are loaded one after another into the same character, so the table has to add them
  // up, not keep the last.
  EXPECT_EQ(tool.motionTable.MotionCount(), 3);

  Scene revision1;
  ASSERT_EQ(LoadTce(revision1, SamplePath("hero_r1.tce")), S_OK);
  // ObjectCount and the animation load below need a scene that was really built, so a missing
  // header ends the test here.
  ASSERT_TRUE(revision1.header);
  EXPECT_EQ(revision1.ObjectCount(), tool.ObjectCount());
  EXPECT_EQ(LoadTae(revision1, SamplePath("walk_r1.tae")), S_OK);

  Scene ase;
  AseLoadOptions noDump;
  // With the dump switched off, the load adds no extra file to the sample folder that the other
  // tests read.
  noDump.writeDump = false;
  std::string reason;
  ASSERT_EQ(LoadAse(ase, SamplePath("hero.ase"), noDump, &reason), S_OK) << reason;
  EXPECT_EQ(ase.ObjectCount(), tool.ObjectCount());
  EXPECT_EQ(ase.header->lastFrame, 40.0f);
  EXPECT_EQ(ase.header->ticksPerFrame, 160.0f);

  Scene chs;
  ASSERT_EQ(LoadChs(chs, SamplePath("hero.chs")), S_OK);
  EXPECT_EQ(chs.ObjectCount(), tool.ObjectCount());
  EXPECT_EQ(recording.ui.messages.size(), 0u) << Messages(recording.ui);

  for (const char* scene :
       {"hero.scene.json", "walk.scene.json", "run.scene.json", "idle.scene.json"}) {
    std::string error;
    EXPECT_TRUE(modelhost::LoadSceneFile(SamplePath(scene), &error)) << error;
  }
  // rfind with position 0 can match only at the very start, so this is a "starts with" test: the
  // title, then an empty line.
  EXPECT_EQ(ReadText(SamplePath("hero(TCE).txt")).rfind(TceTitle() + "\n\n", 0), 0u);
  for (const char* dump : {"walk(TAE).txt", "run(TAE).txt", "idle(TAE).txt"}) {
    EXPECT_EQ(ReadText(SamplePath(dump)).rfind(TaeTitle() + "\n\n", 0), 0u) << dump;
  }

  // The two texture files hold the same picture, as the programs' loaders decode them.
  TargaImage tga;
  std::string error;
  ASSERT_TRUE(DecodeTarga(ReadBytes(SamplePath("hero.tga")), &tga, &error)) << error;
  ArgbImage bmp;
  ASSERT_TRUE(LoadImageFile(SamplePath("hero.bmp"), &bmp));
  ASSERT_EQ(tga.width, 256);
  ASSERT_EQ(tga.height, 256);
  EXPECT_EQ(tga.bitsPerPixel, 32);
  ASSERT_EQ(bmp.width, tga.width);
  ASSERT_EQ(bmp.height, tga.height);
  // Mismatches are counted and checked once, so a wrong picture gives one failure and not up to
  // 65536 of them.
  int differing = 0;
  for (int y = 0; y < tga.height; ++y) {
    for (int x = 0; x < tga.width; ++x) {
      // Pixels lie row by row: (3, 2) in a 256 wide picture is element 2 * 256 + 3 = 515.
      const std::uint32_t rgba = tga.pixels[static_cast<std::size_t>(y) * tga.width + x];
      // The two loaders keep alpha at opposite ends, and only colour is compared: 0x112233FF >> 8
      // and 0xFF112233 & 0xFFFFFF both give 0x112233.
      differing += (rgba >> 8) != (bmp.At(x, y) & 0xFFFFFF) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(SampleSet, TheHeroIsABipedWithABlendedSkinAndARigidProp) {
  ScopedRecordingUi recording;
  ToolCharacter hero;
  ASSERT_EQ(LoadTce(hero, SamplePath("hero.tce")), S_OK);

  // A set, so a bone name that occurs twice counts once towards the minimum of 20.
  std::set<std::string> bones;
  for (const ToolObject& o : hero.objects) {
    if (IsBipedName(o.name)) bones.insert(o.name);
  }
  EXPECT_GE(bones.size(), 20u);
  for (const char* name :
       {"Bip01",           "Bip01 Pelvis",     "Bip01 Spine",      "Bip01 Spine1",
        "Bip01 Neck",      "Bip01 Head",       "Bip01 L Clavicle", "Bip01 L UpperArm",
        "Bip01 L Forearm", "Bip01 L Hand",     "Bip01 L Thigh",    "Bip01 L Calf",
        "Bip01 L Foot",    "Bip01 R Clavicle", "Bip01 R UpperArm", "Bip01 R Forearm",
        "Bip01 R Hand",    "Bip01 R Thigh",    "Bip01 R Calf",     "Bip01 R Foot"}) {
    EXPECT_EQ(bones.count(name), 1u) << name;
  }
  for (const ToolObject& o : hero.objects) {
    // Comparing two truth values checks both directions: Bip01 and Body must be roots, and any
    // other object must have a parent.
    EXPECT_EQ(o.parentId < 0, std::strcmp(o.name, "Bip01") == 0 || std::strcmp(o.name, "Body") == 0)
        << o.name;
  }

  const ToolObject* body = FindObject(hero, "Body");
  ASSERT_NE(body, nullptr);
  EXPECT_STREQ(body->textureName, "hero.tga");
  const int triangles = body->indexCount() / 3;
  EXPECT_GE(triangles, 2000);
  EXPECT_LE(triangles, 10000);
  // Weights run parallel to the vertices, one entry for each, which is why the counts must agree
  // before the entries are judged.
  ASSERT_EQ(body->weightCount(), body->vertexCount());
  // A vertex with one link counts as rigid, any other number as blended. One without links would
  // count as blended, but its sum of 0 fails the check on 1.0.
  int blended = 0;
  int rigid = 0;
  for (const VertexWeights& w : body->weights) {
    float sum = 0.0f;
    for (const BoneWeight& link : w.links) {
      // Has to stop the test, because the next line uses the bone number as an index into the
      // objects.
      ASSERT_LT(link.bone, hero.ObjectCount());
      EXPECT_TRUE(IsBipedName(hero.objects[link.bone].name));
      sum += link.weight;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-3f);
    (w.links.size() == 1 ? rigid : blended) += 1;
  }
  EXPECT_GE(blended, 300);
  EXPECT_GE(rigid, 300);
  for (const MeshVertex& v : body->vertices) {
    EXPECT_TRUE(v.tu >= 0.0f && v.tu <= 1.0f && v.tv >= 0.0f && v.tv <= 1.0f);
  }

  const ToolObject* sword = FindObject(hero, "Sword");
  ASSERT_NE(sword, nullptr);
  EXPECT_STREQ(sword->parentName, "Bip01 R Hand");
  EXPECT_GT(sword->vertexCount(), 0);
  // The sword has no weights of its own; it hangs on the hand through its parent, unlike the
  // skinned body.
  EXPECT_EQ(sword->weightCount(), 0);
  EXPECT_STREQ(sword->textureName, "hero.tga");
  EXPECT_EQ(recording.ui.messages.size(), 0u) << Messages(recording.ui);
}

// The viewer's ASE reader builds hero.ase into the character the motion tool reads from
// hero.tce: same objects, bind matrices, split vertices, triangles and weights, up to the
// four decimals the text carries.
TEST(SampleSet, HeroAseBuildsTheCharacterOfHeroTce) {
  ScopedRecordingUi recording;
  ToolCharacter tce;
  ASSERT_EQ(LoadTce(tce, SamplePath("hero.tce")), S_OK);
  Scene ase;
  AseLoadOptions noDump;
  noDump.writeDump = false;
  ASSERT_EQ(LoadAse(ase, SamplePath("hero.ase"), noDump, nullptr), S_OK);
  ASSERT_EQ(ase.ObjectCount(), tce.ObjectCount());
  for (int i = 0; i < tce.ObjectCount(); ++i) {
    // Objects are paired by position, not by name, so both loaders must also keep the same order;
    // the parentId comparison relies on that.
    const ToolObject& t = tce.objects[static_cast<std::size_t>(i)];
    const CharacterObject& a = ase.header->objects[static_cast<std::size_t>(i)];
    SCOPED_TRACE(t.name);
    EXPECT_STREQ(a.name, t.name);
    EXPECT_EQ(a.parentId, t.parentId);
    testing::ExpectSameMesh(a, t);
    if (t.vertexCount() > 0) {
      // The one intended difference: the ASE names the BMP texture where the TCE names the TGA.
      // Objects without vertices are left out.
      EXPECT_STREQ(a.textureName, "hero.bmp");
    }
  }
  EXPECT_EQ(recording.ui.messages.size(), 0u) << Messages(recording.ui);

  // The viewer reads CR LF lines of at most 255 characters.
  const std::string text = ReadText(SamplePath("hero.ase"));
  // Index of the current line's first character. For "ab\r\n" the LF is at 3, the length is 3 - 1
  // - 0 = 2, and the next line starts at 4.
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare LF at byte " << i;
    ASSERT_LE(i - 1 - lineStart, 255u) << "a long line at byte " << lineStart;
    lineStart = i + 1;
  }
  // Holds only if the last byte is an LF, so an unfinished last line fails.
  EXPECT_EQ(lineStart, text.size());
}

TEST(SampleSet, IsTheSameBytesOnEveryRunAndFromTheCommandLine) {
  // The second and third sets go into sibling folders, so the shared set stays untouched as the
  // reference.
  const std::string again = SampleFolder() + "_again";
  std::string error;
  std::vector<std::string> written;
  ASSERT_TRUE(MakeSampleSet(again, testing::kBinDir, &written, &error)) << error;
  EXPECT_EQ(written.size(), SampleSetFiles().size());
  const std::string cli = SampleFolder() + "_cli";
  const testing::ToolRun run = testing::Tervalo({"samples", "-o", cli});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& name : SampleSetFiles()) {
    const std::vector<std::uint8_t> first = ReadBytes(SamplePath(name));
    // Compared inside EXPECT_TRUE so that a mismatch reports the file name and not two long byte
    // lists.
    EXPECT_TRUE(ReadBytes(JoinPath(again, name)) == first) << name;
    EXPECT_TRUE(ReadBytes(JoinPath(cli, name)) == first) << name;
    // The newline in the search text makes the path end its output line, so a longer name that
    // begins the same way does not count.
    EXPECT_NE(run.out.find(JoinPath(cli, name) + "\n"), std::string::npos) << name;
  }
}

TEST(SampleSet, ReportsWhatIsMissing) {
  std::string error;
  // The list of written files is optional, so null is passed for it. The error has to name the
  // plugin file that could not be found.
  EXPECT_FALSE(MakeSampleSet("set_without_plugins", "no_such_folder", nullptr, &error));
  EXPECT_NE(error.find("meshwright.dle"), std::string::npos) << error;

  const testing::ToolRun usage = testing::Tervalo({"samples"});
  // Status 2 stands for a wrong command line; the run below has a correct one but fails at its
  // work and gives 1.
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("-o DIR"), std::string::npos);
  const testing::ToolRun missing =
      testing::Tervalo({"samples", "-o", "set_cli_missing", "--plugins", "no_such_folder"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("meshwright.dle"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace tervalo::samples
