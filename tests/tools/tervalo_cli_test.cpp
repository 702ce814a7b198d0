// Runs the built tervalo program the way a user does and checks its exit status, its output
// and the files it writes. Fixtures are written per test with the file writers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ase/ase_loader.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "support/recording_ui.h"
#include "tervalo_run.h"

namespace tervalo {
namespace {

using test::RunTervalo;
using test::ToolRun;

// A file that cannot be read gives the same "" as an empty one; the reason is dropped.
std::string ReadText(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) return "";
  return std::string(bytes.begin(), bytes.end());
}

// True for a folder as well as a file, since only the success of stat counts.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The texture coordinates repeat x and y and the normal is always +z, so a position is all a
// fixture has to choose.
MeshVertex Vertex(float x, float y, float z) {
  MeshVertex v;
  v.position = {x, y, z};
  v.normal = {0.0f, 0.0f, 1.0f};
  v.tu = x;
  v.tv = y;
  return v;
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  MatrixTranslation(m, x, y, z);
  return m;
}

// Two Biped bones and a skinned triangle, in the given revision.
TceDocument Character(int revision, const std::string& meshName = "Body") {
  TceDocument doc;
  doc.revision = revision;
  // The revision 1 fixture goes without a title, so the one a new document may start with is
  // cleared before writing.
  if (revision == kTceRevision1) doc.title.clear();
  doc.frameRate = 30;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  // Ids equal the positions in the vector. Object 0 keeps the default id and parent, and so does
  // the mesh its parent; only the spine is given one.
  doc.objects.resize(3);
  doc.objects[0].name = "Bip01";
  doc.objects[0].bindWorld = Translation(0, 10, 0);
  doc.objects[1].id = 1;
  doc.objects[1].name = "Bip01 Spine";
  doc.objects[1].parentId = 0;
  doc.objects[1].parentName = "Bip01";
  doc.objects[1].bindWorld = Translation(0, 12, 0);
  TceObjectRecord& mesh = doc.objects[2];
  mesh.id = 2;
  mesh.name = meshName;
  mesh.textureName = "skin.bmp";
  mesh.material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  // 0.1 has no exact binary form, which makes the first vertex a real test of how exactly the full
  // JSON output writes floats.
  mesh.vertices = {Vertex(0.1f, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
  mesh.indices = {0, 1, 2};
  mesh.weights.resize(3);
  // Each vertex hangs on bone 1, the spine, with the whole weight of 1.0, so the sum is 1 without
  // blending.
  for (VertexWeights& w : mesh.weights) w.links = {{1.0f, 1, 0}};
  return doc;
}

// Fills both halves of the key: a, b, c become the position and also the last three rotation
// values, while d comes first in the rotation. Position keys use the first half; the rotation keys
// in Motion overwrite the second.
AnimKey Key(float time, float a, float b, float c, float d) {
  AnimKey k;
  k.time = time;
  k.position = {a, b, c};
  k.rotation = {d, a, b, c};
  return k;
}

// A motion of the two bones. Version 2.1 rotation keys hold an angle and a unit axis.
TaeDocument Motion(int version, std::int32_t lastFrame, std::int32_t speed) {
  TaeDocument doc;
  doc.version = version;
  if (version == kTaeVersion1) doc.title.clear();
  doc.lastFrame = lastFrame;
  doc.frameSpeed = speed;
  doc.ticksPerFrame = 160;
  doc.objects.resize(2);
  // Names, ids and parents match the bones of Character, so this motion fits that character until
  // a test renames a bone.
  doc.objects[0].name = "Bip01";
  doc.objects[0].matrix = Translation(0, 10, 0);
  doc.objects[1].id = 1;
  doc.objects[1].name = "Bip01 Spine";
  doc.objects[1].parentId = 0;
  doc.objects[1].parentName = "Bip01";
  doc.objects[1].matrix = Translation(0, 12, 0);
  for (TaeObjectRecord& o : doc.objects) {
    // Two position keys, at frame 0 and at lastFrame, so the keys span the whole motion whatever
    // length the test asks for.
    o.positionKeys = {Key(0, 0, 1, 0, 0), Key(static_cast<float>(lastFrame), 0, 2, 0, 0)};
    if (version == kTaeVersion21) {
      AnimKey first = Key(0, 0, 1, 0, 0);
      first.rotation = {0.0f, 0.0f, 1.0f, 0.0f};  // angle 0 about y
      AnimKey later = Key(5, 0, 0, 0, 0);
      later.rotation = {0.5f, 0.0f, 1.0f, 0.0f};
      o.rotationKeys = {first, later};
    } else {
      // Version 1 gets a single rotation key against two for version 2.1; the convert test counts
      // on that 1.
      AnimKey q = Key(0, 0, 0, 0, 0);
      q.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
      o.rotationKeys = {q};
    }
  }
  return doc;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, so the
// calling test still runs on, already marked as failed.
void WriteCharacter(const std::string& path, const TceDocument& doc) {
  std::string error;
  ASSERT_TRUE(WriteTce(path, doc, &error)) << error;
}

void WriteMotion(const std::string& path, const TaeDocument& doc) {
  std::string error;
  ASSERT_TRUE(WriteTae(path, doc, &error)) << error;
}

// A CHS file of the revision-1 character, saved through the viewer's writer.
void WriteChsCharacter(const std::string& path) {
  // Keeps the loader's messages inside the test. The character has to be revision 1, as the
  // viewer's loader refuses 2.1 with its file version message. The intermediate file stays behind
  // as path + ".tce".
  ScopedRecordingUi quiet;
  WriteCharacter(path + ".tce", Character(kTceRevision1));
  Scene scene;
  ASSERT_EQ(LoadTce(scene, path + ".tce"), S_OK);
  ASSERT_EQ(SaveChs(scene, path), S_OK);
}

TEST(TervaloCli, EveryVerbHasHelp) {
  for (const char* verb : {"inspect", "convert", "motions"}) {
    SCOPED_TRACE(verb);
    const ToolRun run = RunTervalo({verb, "--help"});
    EXPECT_EQ(run.status, 0);
    // The help must open with the usage line of the verb itself, and it comes on stdout, since
    // asking for help is not an error.
    EXPECT_EQ(run.out.rfind(std::string("usage: tervalo ") + verb, 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Exit status"), std::string::npos);
  }
  const ToolRun list = RunTervalo({"--help"});
  EXPECT_EQ(list.status, 0);
  for (const char* verb : {"inspect", "convert", "motions"}) {
    // The two leading spaces tie the match to an indented list entry, so the verb's name inside
    // running text is not enough.
    EXPECT_NE(list.out.find(std::string("  ") + verb), std::string::npos) << list.out;
  }
}

TEST(TervaloCli, UsageErrorsExitWithTwo) {
  // The file names here are made up and this test creates none of them. Status 2, not the 1 of a
  // file that cannot be opened, therefore shows that the command line is judged first. The cases
  // cover a missing input, a missing or repeated -o, an option without its value, unknown options,
  // surplus inputs and an extension that convert does not take.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"no-such-verb"},
      {"inspect"},
      {"inspect", "a.tce", "b.tce"},
      {"inspect", "--bogus", "a.tce"},
      {"convert"},
      {"convert", "a.tce"},
      {"convert", "-o", "out.chs"},
      {"convert", "a.tce", "-o"},
      {"convert", "a.txt", "-o", "out.chs"},
      {"convert", "a.tce", "b.tce", "-o", "out.chs"},
      {"convert", "a.tce", "-o", "x.chs", "-o", "y.chs"},
      {"motions"},
      {"motions", "a.tce", "--dump-dir"},
      {"motions", "a.tce", "--verbose"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    const ToolRun run = RunTervalo(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: tervalo"), std::string::npos) << run.err;
    // The usage text belongs on stderr here, so a script that reads stdout gets nothing.
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(TervaloCli, InspectTellsTheFormatsApartByContent) {
  // Every fixture is named .bin: the content decides.
  {
    WriteCharacter("ins_tce21.bin", Character(kTceRevision21));
    WriteCharacter("ins_tce1.bin", Character(kTceRevision1));
    WriteMotion("ins_tae21.bin", Motion(kTaeVersion21, 100, 30));
    WriteMotion("ins_tae1.bin", Motion(kTaeVersion1, 100, 30));
    WriteChsCharacter("ins_chs.bin");
  }
  // One row for each fixture: the expected format and version in JSON, the summary after the file
  // name in text mode, and the object fields that format has beyond the common ones.
  struct Case {
    const char* file;
    const char* format;
    const char* version;
    const char* summary;
    std::vector<const char*> fields;
  };
  const std::vector<const char*> common = {"id", "name", "parentId", "parentName", "bindWorld"};
  const Case cases[] = {
      {"ins_tce21.bin",
       "TCE",
       "2.1",
       "TCE character file, revision 2.1",
       {"textureName", "vertexCount", "indexCount", "weightCount"}},
      {"ins_tce1.bin",
       "TCE",
       "1",
       "TCE character file, revision 1",
       {"material", "textureName", "vertexCount", "indexCount", "weightCount"}},
      {"ins_tae21.bin",
       "TAE",
       "2.1",
       "TAE animation file, version 2.1",
       {"positionKeyCount", "rotationKeyCount"}},
      {"ins_tae1.bin",
       "TAE",
       "1",
       "TAE animation file, version 1",
       {"material", "positionKeyCount", "rotationKeyCount"}},
      {"ins_chs.bin",
       "CHS",
       "1",
       "CHS character file, version 1",
       {"inverseBind", "material", "textureName", "vertexCount", "indexCount", "positionKeyCount",
        "rotationKeyCount", "weightCount"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Text mode is checked by its first line only; the details are checked in the JSON run below.
    const ToolRun text = RunTervalo({"inspect", c.file});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind(std::string(c.file) + ": " + c.summary + "\n", 0), 0u) << text.out;

    const ToolRun run = RunTervalo({"inspect", c.file, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["format"], c.format);
    EXPECT_EQ(j["version"], c.version);
    // This key appears only when the bytes fit more than one format. The objects in these fixtures
    // leave no such doubt, though their .bin names give no hint.
    EXPECT_FALSE(j.contains("alsoReadsAs"));
    EXPECT_TRUE(j["header"].contains("firstFrame"));
    EXPECT_TRUE(j["header"].contains("ticksPerFrame"));
    ASSERT_EQ(j["objectCount"], j["objects"].size());
    // Object 1 is taken by index below, and reading past the end of a const JSON array is
    // undefined, so a short list must stop the test first.
    ASSERT_GE(j["objects"].size(), 2u);
    // The spine is at index 1 in each fixture and is the one object with a parent, so parentId and
    // parentName have real values to compare.
    const nlohmann::json& bone = j["objects"][1];
    for (const char* field : common) EXPECT_TRUE(bone.contains(field)) << field;
    for (const char* field : c.fields) EXPECT_TRUE(bone.contains(field)) << field;
    EXPECT_EQ(bone["name"], "Bip01 Spine");
    EXPECT_EQ(bone["parentId"], 0);
    EXPECT_EQ(bone["parentName"], "Bip01");
    ASSERT_EQ(bone["bindWorld"].size(), 16u);
    // The matrix is written row by row with the translation in the last row: y is element 3 * 4 +
    // 1 = 13, and the spine was placed at height 12.
    EXPECT_EQ(bone["bindWorld"][13], 12);
    EXPECT_FALSE(bone.contains("vertices"));  // arrays only with --full
  }
}

TEST(TervaloCli, InspectFullWritesExactFloatsAndEscapesNameBytes) {
  // The literal is split because a hex escape takes every hex digit that follows: without the
  // break, the d of "dy" would join \xC7.
  WriteCharacter("full.tce", Character(kTceRevision21, "B\xB0\xC7" "dy"));
  const ToolRun run = RunTervalo({"inspect", "full.tce", "--json", "--full"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"name\": \"B\\u00B0\\u00C7dy\""), std::string::npos) << run.out;
  const nlohmann::json j = nlohmann::json::parse(run.out);
  const nlohmann::json& mesh = j["objects"][2];
  ASSERT_EQ(mesh["vertices"].size(), 3u);
  // The number is narrowed back to float before comparing: the digits must lead to the same float,
  // while the double nearest to 0.1 is a different value from 0.1f.
  EXPECT_EQ(static_cast<float>(mesh["vertices"][0]["position"][0].get<double>()), 0.1f);
  // The flat indices 0, 1, 2 come out grouped in threes, one inner list for each triangle.
  EXPECT_EQ(mesh["indices"], nlohmann::json::parse("[[0, 1, 2]]"));
  ASSERT_EQ(mesh["weights"].size(), 3u);
  // Weights are nested by vertex and then by link, so this is the first link of the first vertex.
  EXPECT_EQ(mesh["weights"][0][0]["bone"], 1);
  EXPECT_EQ(mesh["weights"][0][0]["weight"], 1.0);

  WriteMotion("full.tae", Motion(kTaeVersion21, 100, 30));
  const ToolRun motion = RunTervalo({"inspect", "full.tae", "--json", "--full"});
  ASSERT_EQ(motion.status, 0) << motion.err;
  const nlohmann::json m = nlohmann::json::parse(motion.out);
  // The second key was built as {0.5, 0, 1, 0}: the first value comes out as the angle, the other
  // three as the axis.
  const nlohmann::json& key = m["objects"][0]["rotationKeys"][1];
  EXPECT_EQ(key["angle"], 0.5);
  EXPECT_EQ(key["axis"], nlohmann::json::parse("[0, 1, 0]"));
}

TEST(TervaloCli, InspectOfAnEmptyVersionOneFileSaysItIsAmbiguous) {
  {
    ScopedRecordingUi quiet;
    Scene scene;
    // A header with no objects leaves no object records in the file, and those are what would tell
    // the version 1 formats apart.
    scene.header = std::make_unique<SceneHeader>();
    ASSERT_EQ(SaveChs(scene, "empty.chs"), S_OK);
  }
  const ToolRun run = RunTervalo({"inspect", "empty.chs", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["format"], "CHS");  // the extension breaks the tie
  EXPECT_EQ(j["alsoReadsAs"], nlohmann::json::parse(R"(["TCE 1", "TAE 1"])"));
}

TEST(TervaloCli, RefusedFilesExitWithOneAndSayWhy) {
  WriteCharacter("bad.tce", Character(kTceRevision21));
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadWholeFile("bad.tce", &bytes, &error));
  // Cuts into the last vertex's weight data: its pair count of 1 can still be read, but fewer than
  // the 8 bytes it calls for are left.
  bytes.resize(bytes.size() - 5);
  ASSERT_TRUE(WriteFileAtomically("bad_cut.tce", bytes.data(), bytes.size()));
  const char garbage[] = "this is not a character file at all";
  // sizeof counts the closing zero byte too, so that byte also ends up in the file.
  ASSERT_TRUE(WriteFileAtomically("bad_garbage.tce", garbage, sizeof garbage));
  WriteCharacter("bad_r1.tce", Character(kTceRevision1));
  WriteMotion("bad_walk1.tae", Motion(kTaeVersion1, 100, 30));
  TaeDocument stranger = Motion(kTaeVersion21, 100, 30);
  // Only the child bone is renamed, so the root still matches the character and the motion must be
  // refused over a single bone.
  stranger.objects[1].name = "Bip02 Tail";
  WriteMotion("bad_stranger.tae", stranger);
  TaeDocument stranger1 = Motion(kTaeVersion1, 100, 30);
  stranger1.objects[0].name = "Bip02";
  WriteMotion("bad_stranger1.tae", stranger1);
  std::remove("bad_out.chs");  // left by an earlier run of this folder
  // Binary mode keeps the line ends exactly as written.
  std::FILE* ase = std::fopen("bad_scene.ase", "wb");
  ASSERT_NE(ase, nullptr);
  // Cut off inside the scene block.
  std::fputs("*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n\t*SCENE_FIRSTFRAME 0\n", ase);
  std::fclose(ase);

  // The reason is a fragment that has to turn up somewhere in stderr; the exact wording is left to
  // the next test.
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  // The same cut file fails for different reasons: convert turns it down for its revision, while
  // inspect and motions report the missing bytes. The file bad.tae is not written by this test, so
  // that case covers an animation that cannot be loaded. The last convert case has good input and
  // fails on its output folder.
  const Case cases[] = {
      {{"inspect", "bad_missing.tce"}, "cannot open"},
      {{"inspect", "bad_cut.tce"}, "pairCount 1 needs at least 8 bytes"},
      {{"inspect", "bad_garbage.tce"}, "not a TCE, TAE, CHS or ASE file"},
      {{"convert", "bad_missing.tce", "-o", "bad_out.chs"}, "was not loaded"},
      {{"convert", "bad.tce", "-o", "bad_out.chs"}, "File Version"},  // revision 2.1
      {{"convert", "bad_cut.tce", "-o", "bad_out.chs"}, "File Version"},
      {{"convert", "bad_scene.ase", "-o", "bad_out.chs"}, "the character was not loaded"},
      {{"inspect", "bad_scene.ase"}, "refused as an ASE scene"},
      {{"convert", "bad_r1.tce", "bad_stranger1.tae", "-o", "bad_out.chs"}, "바이패드"},
      {{"convert", "bad_r1.tce", "bad.tae", "-o", "bad_out.chs"}, "was not applied"},
      {{"convert", "bad_r1.tce", "-o", "bad_no_folder/out.chs"}, "cannot create"},
      {{"motions", "bad_r1.tce"}, "File Version"},
      {{"motions", "bad_cut.tce"}, "pairCount 1 needs at least 8 bytes"},
      {{"motions", "bad.tce", "bad_walk1.tae"}, "File Version"},
      {{"motions", "bad.tce", "bad_stranger.tae"}, "Biped"},
      {{"motions", "bad.tce", "--dump-dir", "bad_no_folder"}, "no such folder"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const ToolRun run = RunTervalo(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  // One check after the loop is enough, as the convert cases with a usable output folder share
  // this name: if one of them had left a file, it would still be here.
  EXPECT_FALSE(Exists("bad_out.chs"));
}

// The loaders' reasons reach stderr as the message services print them: title, whole text, and
// before the verb's own line.
TEST(TervaloCli, LoaderMessagesComeWithTheirTitleBeforeTheVerbsLine) {
  WriteCharacter("msg_r21.tce", Character(kTceRevision21));
  WriteCharacter("msg_r1.tce", Character(kTceRevision1));
  TaeDocument stranger = Motion(kTaeVersion1, 100, 30);
  stranger.objects[0].name = "Bip02";
  WriteMotion("msg_stranger1.tae", stranger);
  std::FILE* ase = std::fopen("msg_scene.ase", "wb");
  ASSERT_NE(ase, nullptr);
  std::fputs("*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n\t*SCENE_FIRSTFRAME 0\n", ase);
  std::fclose(ase);
  // A message is printed as its title, a colon and a space, then the text. These prefixes let the
  // table below spell out whole stderr outputs.
  const std::string error = std::string(kErrorTitle) + ": ";
  const std::string notice = std::string(kNoticeTitle) + ": ";
  const std::string aseReason = "\"msg_scene.ase\": the file ends inside *SCENE opened at line 2";

  // Unlike the fragments of the previous test, err is the complete stderr, so an extra, missing or
  // reordered line fails. For the ASE scene inspect repeats the reason in its own line, while
  // convert only says that the character was not loaded.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"convert", "msg_r21.tce", "-o", "msg_out.chs"},
       notice + kFileVersionMessage +
           "\ntervalo convert: msg_r21.tce: the character was not loaded\n"},
      {{"motions", "msg_r1.tce"},
       notice + kFileVersionMessage +
           "\ntervalo motions: msg_r1.tce: the character was not loaded\n"},
      {{"inspect", "msg_scene.ase"},
       error + aseReason +
           "\ntervalo inspect: msg_scene.ase: refused as an ASE scene: " + aseReason + "\n"},
      {{"convert", "msg_scene.ase", "-o", "msg_out.chs"},
       error + aseReason + "\ntervalo convert: msg_scene.ase: the character was not loaded\n"},
      {{"convert", "msg_r1.tce", "msg_stranger1.tae", "-o", "msg_out.chs"},
       notice + "바이패드 정보가 일치하지 않습니다.\nBiped구성을 동일하게 설정하시기 바랍니다.\n" +
           "tervalo convert: msg_stranger1.tae: the animation was not applied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun run = RunTervalo(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(Exists("msg_out.chs"));
}

TEST(TervaloCli, ConvertWritesTheChsFileAndItsDump) {
  WriteCharacter("conv.tce", Character(kTceRevision1));
  // Speed 25 differs from the character's 30 on purpose: when 25 turns up in the result, it can
  // only have come from the animation.
  WriteMotion("conv_walk.tae", Motion(kTaeVersion1, 100, 25));
  const ToolRun run = RunTervalo({"convert", "conv.tce", "conv_walk.tae", "-o", "conv_out.chs"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The dump takes the output name with .chs replaced by .txt.
  EXPECT_EQ(run.out, "conv_out.chs: 3 objects, dump conv_out.txt\n");
  EXPECT_TRUE(run.err.empty()) << run.err;

  // The file is what the viewer would load: the animation applied, its header taken.
  ScopedRecordingUi quiet;
  Scene scene;
  ASSERT_EQ(LoadChs(scene, "conv_out.chs"), S_OK);
  ASSERT_EQ(scene.ObjectCount(), 3);
  EXPECT_EQ(scene.header->lastFrame, 100.0f);
  EXPECT_EQ(scene.header->frameSpeed, 25.0f);
  // The two position keys and one rotation key are those of the version 1 motion; the character
  // file itself was given none.
  EXPECT_EQ(scene.header->objects[1].positionKeyCount(), 2);
  EXPECT_EQ(scene.header->objects[1].rotationKeyCount(), 1);
  EXPECT_EQ(scene.header->objects[2].vertexCount(), 3);
  EXPECT_EQ(scene.header->objects[2].weightCount(), 3);
  EXPECT_STREQ(scene.header->objects[2].textureName, "skin.bmp");

  // The dump beside it is the dump of exactly those bytes.
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadWholeFile("conv_out.chs", &bytes, &error));
  ChsDocument doc;
  // The expected dump is made from the bytes on disk, not from the scene in memory, so it also
  // catches a dump that describes something other than the file.
  ASSERT_EQ(ParseChs(bytes.data(), bytes.size(), &doc, &error), S_OK) << error;
  EXPECT_EQ(ReadText("conv_out.txt"), ChsDumpText(doc));

  // A CHS file converts to itself (its matrices carry no scale to remove).
  const ToolRun again = RunTervalo({"convert", "conv_out.chs", "-o", "conv_again.chs"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadText("conv_again.chs"), ReadText("conv_out.chs"));
  EXPECT_EQ(ReadText("conv_again.txt"), ReadText("conv_out.txt"));

  // Extensions are compared ignoring case.
  ASSERT_TRUE(WriteFileAtomically("conv_upper.CHS", bytes.data(), bytes.size()));
  // The exit status is enough here, since the question is only whether the extension is accepted.
  EXPECT_EQ(RunTervalo({"convert", "conv_upper.CHS", "-o", "conv_upper_out.chs"}).status, 0);
}

// An ASE scene converts as the viewer loads it: the CHS holds what the ASE reader built, and the
// reader's "ani.txt" dump sits beside the input as after the viewer's Load.
TEST(TervaloCli, ConvertAndInspectReadAseScenes) {
  // The scene is copied into the working folder because its dump is written beside the input,
  // which would otherwise be the test data folder.
  std::vector<std::uint8_t> text;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(std::string(TERVALO_TEST_DATA) + "/ase/rig.ase", &text, &error));
  ASSERT_TRUE(WriteFileAtomically("rig.ase", text.data(), text.size()));
  // A dump left by an earlier run would make the check below pass without this run having written
  // anything.
  std::remove("rigani.txt");
  const ToolRun run = RunTervalo({"convert", "rig.ase", "-o", "rig_out.chs"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Must come before the LoadAse call below, which is not told to skip its dump and could create
  // the file itself.
  EXPECT_TRUE(Exists("rigani.txt"));

  ScopedRecordingUi quiet;
  Scene fromAse;
  ASSERT_EQ(LoadAse(fromAse, "rig.ase"), S_OK);
  Scene fromChs;
  ASSERT_EQ(LoadChs(fromChs, "rig_out.chs"), S_OK);
  ASSERT_EQ(fromChs.ObjectCount(), fromAse.ObjectCount());
  for (int i = 0; i < fromAse.ObjectCount(); ++i) {
    // Compared exactly, without a tolerance: going through the CHS file must not change a vertex
    // or a key.
    EXPECT_EQ(fromChs.header->objects[i].vertices, fromAse.header->objects[i].vertices) << i;
    EXPECT_EQ(fromChs.header->objects[i].rotationKeys, fromAse.header->objects[i].rotationKeys);
  }

  const ToolRun inspect = RunTervalo({"inspect", "rig.ase", "--json"});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  EXPECT_NE(inspect.out.find("\"format\": \"ASE\""), std::string::npos) << inspect.out;
  EXPECT_NE(inspect.out.find(FormatC("\"objectCount\": %d", fromAse.ObjectCount())),
            std::string::npos)
      << inspect.out;
}

TEST(TervaloCli, MotionsPrintsTheTableAndWritesTheDumps) {
  ::mkdir("mot_dumps", 0755);
  // Revision 2.1, because motions refuses revision 1, while convert takes 1 and refuses 2.1.
  WriteCharacter("mot.tce", Character(kTceRevision21));
  WriteMotion("mot_walk.tae", Motion(kTaeVersion21, 100, 30));
  WriteMotion("mot_run.tae", Motion(kTaeVersion21, 40, 33));
  // Removed first, so that the text read back below comes from this run.
  std::remove("mot_dumps/mot_walk.tae.txt");
  const ToolRun run =
      RunTervalo({"motions", "mot.tce", "mot_walk.tae", "mot_run.tae", "--dump-dir", "mot_dumps"});
  // The rows follow the order of the arguments and are numbered from 0. The third column is 4 and
  // the fourth is the last frame less 4: 100 gives 96 and 40 gives 36. The last three are the
  // first frame, the last frame and the speed.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "0\tmot_walk.tae\t4\t96\t0\t100\t30\n"
            "1\tmot_run.tae\t4\t36\t0\t40\t33\n");
  const std::string dump = ReadText("mot_dumps/mot_walk.tae.txt");
  // The dump counts 3 objects although the motion holds 2: the number follows the character, whose
  // mesh is the third.
  EXPECT_EQ(dump.rfind("Object Data Num : 3\n\n", 0), 0u) << dump;
  EXPECT_TRUE(Exists("mot_dumps/mot_run.tae.txt"));

  // Without --dump-dir the dump goes into the current directory, as in the motion tool.
  std::remove("mot_walk.tae.txt");
  const ToolRun here = RunTervalo({"motions", "mot.tce", "mot_walk.tae"});
  ASSERT_EQ(here.status, 0) << here.err;
  // Same motion, same text: the option changes where the dump goes, not what it says.
  EXPECT_EQ(ReadText("mot_walk.tae.txt"), dump);

  // The character alone has an empty table.
  const ToolRun none = RunTervalo({"motions", "mot.tce"});
  EXPECT_EQ(none.status, 0) << none.err;
  // No motions is a valid request, so it ends with status 0 and prints no heading or placeholder.
  EXPECT_EQ(none.out, "");
}

}  // namespace
}  // namespace tervalo
