/*
 * Tests motion files at three levels: bytes to document, document to bytes, and a file applied to
 * a loaded character. BuildTae lays out a small two-bone file by hand from a ShapeTae, whose
 * fields the tests alter to make one count, length or name disagree with the data. Those bytes go
 * straight to ParseTae, or through a scratch file to LoadTae. The load tests first write a
 * character and bring it in with LoadTce, because LoadTae matches entries to bones that are
 * already in the scene. Messages meant for the user land in a recording UI, where the tests read
 * them back.
 */
#include "charfile/tae_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "charfile/file_io.h"
#include "charfile/tce_file.h"
#include "support/recording_ui.h"
#include "support/shown_reasons.h"
#include "test_support.h"

namespace tervalo {
namespace {

using test::LeBytes;

// Spelled out here and compared with TaeTitle(), so a change to the library's title fails a test
// instead of passing unnoticed on both sides.
const std::string kTitle = "Tervalo Animation File V2.1 QUILMAR R&D 3 Dept.";

// A two-entry file: "Bip01" (root) with position keys, "Bip01 Spine" (child) with rotations.
struct ShapeTae {
  bool version1 = false;
  // Raw bits of the float version field: 0x40066666 is 2.1f. Holding it as an integer lets a row
  // put in another pattern, such as 0x3F800000, which is 1.0f.
  std::uint32_t versionBits = 0x40066666;
  // The count written to the file; BuildTae writes two entries whatever it says.
  std::int32_t count = 2;
  // Written apart from the five bytes of text, so a test can make the length disagree with them.
  std::int32_t nameLength0 = 5;  // "Bip01"
  std::int32_t parentId1 = 0;
  // The declared count; BuildTae decides separately how many keys really follow.
  std::int32_t positionCount0 = 2;
  std::int32_t rotationCount1 = 1;
  std::string parentName1 = "Bip01";
};

// Writes the fields in file order, so a wrong count or length changes how the bytes after it are
// read. The two versions differ in the header and in the material block, which version 1 alone has
// after the matrix; ids, names, parents, matrices and keys are laid out alike.
std::vector<std::uint8_t> BuildTae(const ShapeTae& s) {
  LeBytes b;
  if (s.version1) {
    // Version 1 starts with five integers: the version, first and last frame, frame speed and
    // ticks per frame. It has no title.
    b.I32(1).I32(0).I32(100).I32(30).I32(160);
  } else {
    // The title sits in a fixed field of 128 bytes padded with zeros. With the version, four
    // integers and 108 more zeros the 2.1 header comes to 128 + 4 + 16 + 108 = 256 bytes before
    // the object count.
    b.Text(kTitle).Zeros(128 - kTitle.size());
    b.I32(static_cast<std::int32_t>(s.versionBits)).I32(0).I32(100).I32(30).I32(160).Zeros(108);
  }
  b.I32(s.count);
  b.I32(0).I32(s.nameLength0).Text("Bip01").I32(-1).Str("").Matrix(test::Translation(0, 40, 0));
  if (s.version1) {
    // One value fills the whole material, 0.25 for the first entry and 0.75 for the second, so a
    // test can tell which entry's material reached a bone.
    for (int i = 0; i < 17; ++i) b.F32(0.25f);
  }
  b.I32(s.positionCount0);
  // Counts from 0 to 300 get all their keys, so a refusal of 257 is due to the limit and not to
  // missing data. For -1 or 200000 two keys are written, and the count is then false.
  const int written = s.positionCount0 >= 0 && s.positionCount0 <= 300 ? s.positionCount0 : 2;
  for (int k = 0; k < written; ++k)
    b.Key(static_cast<float>(k), 1, 2, static_cast<float>(k), 0, 0, 0, 0);
  b.I32(0);
  b.I32(1)
      .Str("Bip01 Spine")
      .I32(s.parentId1)
      .Str(s.parentName1)
      .Matrix(test::Translation(0, 50, 0));
  if (s.version1) {
    for (int i = 0; i < 17; ++i) b.F32(0.75f);
  }
  b.I32(0).I32(s.rotationCount1);
  // At most four keys are written, so a count of 9, which needs 288 bytes, finds only 128. The
  // fifth value of a key is the rotation's w, here an angle of 1.5, followed by the axis (0, 1,
  // 0).
  for (int k = 0; k < s.rotationCount1 && k < 4; ++k) b.Key(3, 0, 0, 0, 1.5f, 0, 1, 0);
  return b.data;
}

HRESULT Parse(const std::vector<std::uint8_t>& bytes, TaeDocument* doc, std::string* error) {
  return ParseTae(bytes.data(), bytes.size(), doc, error);
}

// Compares the writer's output with bytes put together by hand. A round trip alone would not
// notice a layout mistake made in the same way by both reader and writer.
TEST(TaeFormat, HeaderAndEntryOfVersion21ArePinned) {
  TaeDocument doc;
  doc.lastFrame = 100;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  doc.objects.resize(1);
  doc.objects[0].name = "Bip01";
  doc.objects[0].positionKeys.resize(1);
  doc.objects[0].positionKeys[0].position = {1, 2, 3};
  // Set to zeros to agree with the four zeros at the end of the expected key.
  doc.objects[0].positionKeys[0].rotation = {0, 0, 0, 0};
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SerializeTae(doc, &bytes, &error)) << error;
  EXPECT_EQ(TaeTitle(), kTitle);
  LeBytes expected;
  expected.Header21(kTitle, 0, 100, 30, 160).I32(1);
  expected.I32(0).Str("Bip01").I32(-1).Str("").Matrix(Matrix4{}).I32(1).Key(0, 1, 2, 3, 0, 0, 0, 0);
  expected.I32(0);
  EXPECT_EQ(bytes, expected.data);
}

TEST(TaeFormat, HandWrittenFilesOfBothVersionsParseAndWriteBack) {
  for (bool version1 : {false, true}) {
    SCOPED_TRACE(version1 ? "version 1" : "version 2.1");
    ShapeTae shape;
    shape.version1 = version1;
    const std::vector<std::uint8_t> bytes = BuildTae(shape);
    TaeDocument doc;
    std::string error;
    ASSERT_EQ(Parse(bytes, &doc, &error), S_OK) << error;
    EXPECT_EQ(doc.version, version1 ? kTaeVersion1 : kTaeVersion21);
    // Version 1 stores no title, so the parsed one is empty.
    EXPECT_EQ(doc.title, version1 ? "" : kTitle);
    EXPECT_EQ(doc.lastFrame, 100);
    EXPECT_EQ(doc.frameSpeed, 30);
    EXPECT_EQ(doc.ticksPerFrame, 160);
    ASSERT_EQ(doc.objects.size(), 2u);
    EXPECT_EQ(doc.objects[0].positionKeys.size(), 2u);
    EXPECT_EQ(doc.objects[0].positionKeys[1].position.z, 1.0f);
    EXPECT_EQ(doc.objects[1].parentName, "Bip01");
    ASSERT_EQ(doc.objects[1].rotationKeys.size(), 1u);
    EXPECT_EQ(doc.objects[1].rotationKeys[0].rotation.w, 1.5f);  // the angle, at offset 16
    EXPECT_EQ(doc.objects[1].rotationKeys[0].rotation.y, 1.0f);
    // A 2.1 file has no material block, so the record keeps a power of 0.
    EXPECT_EQ(doc.objects[1].material.power, version1 ? 0.75f : 0.0f);
    std::vector<std::uint8_t> written;
    ASSERT_TRUE(SerializeTae(doc, &written, &error)) << error;
    // Parsing and writing back must give identical bytes, which covers the padding as well as the
    // fields checked above.
    EXPECT_EQ(written, bytes);
  }
}

TEST(TaeFormat, DocumentsRoundTripThroughTheirFiles) {
  const auto dir = test::ScratchDir();
  for (int version : {kTaeVersion21, kTaeVersion1}) {
    SCOPED_TRACE(version);
    TaeDocument doc;
    doc.version = version;
    // Version 1 cannot store the title; left in place it would be missing after reading and the
    // documents would differ.
    if (version == kTaeVersion1) doc.title.clear();
    doc.firstFrame = 10;
    doc.lastFrame = 250;
    doc.frameSpeed = 25;
    doc.ticksPerFrame = 192;
    for (int i = 0; i < 3; ++i) {
      TaeObjectRecord e;
      e.id = i;
      // The two bytes above 0x7F check that names pass through as plain bytes, without conversion.
      e.name = "Bip01 \xC6\xC8" + std::to_string(i);
      e.parentId = i - 1;
      e.parentName = i == 0 ? "" : "Bip01";
      e.matrix.m43 = static_cast<float>(i);
      // Set for version 1 only, since a 2.1 file would lose it and the comparison would fail.
      if (version == kTaeVersion1) e.material.ambient.b = 0.5f;
      // Object 1 gets 256 keys in both tracks, the most a 2.1 track may hold; the others get 3.
      for (int k = 0; k < (i == 1 ? 256 : 3); ++k) {
        AnimKey key;
        key.time = static_cast<float>(k);
        key.position = {0.5f, static_cast<float>(k), -1.0f};
        key.rotation = {0.25f, 0, 1, 0};
        e.positionKeys.push_back(key);
        e.rotationKeys.push_back(key);
      }
      doc.objects.push_back(e);
    }
    const std::string path = (dir / ("v" + std::to_string(version) + ".tae")).string();
    test::ExpectFileRoundTrip(path, doc, WriteTae, ParseTae);
  }
}

// Runs on both layouts, since their headers and entries have different lengths and so different
// places to be cut.
TEST(TaeFormat, EveryTruncationIsRefused) {
  ShapeTae v1;
  v1.version1 = true;
  for (const auto& bytes : {BuildTae({}), BuildTae(v1)}) {
    test::ExpectEveryTruncationRefused(bytes, ParseTae);
  }
}

TEST(TaeFormat, RandomByteChangesAreParsedOrRefusedSafely) {
  const auto dir = test::ScratchDir();
  // Bears the same two bone names as the files from BuildTae, so a change that leaves names and
  // structure intact still gets past the matching and into the code that applies tracks.
  TceDocument character;
  character.objects.resize(2);
  character.objects[0].name = "Bip01";
  character.objects[1].id = 1;
  character.objects[1].name = "Bip01 Spine";
  character.objects[1].parentId = 0;
  character.objects[1].parentName = "Bip01";
  const std::string tce21 = (dir / "hero.tce").string();
  std::string error;
  ASSERT_TRUE(WriteTce(tce21, character, &error)) << error;
  // The same character is saved again as revision 1 for the viewer's scene; the tool loads the 2.1
  // file.
  character.revision = kTceRevision1;
  const std::string tce1 = (dir / "hero1.tce").string();
  ASSERT_TRUE(WriteTce(tce1, character, &error)) << error;
  ScopedRecordingUi ui;
  ToolCharacter tool;
  ASSERT_EQ(LoadTce(tool, tce21, test::Shown()), S_OK);
  Scene scene;
  ASSERT_EQ(LoadTce(scene, tce1, test::Shown()), S_OK);

  const std::string path = (dir / "mutant.tae").string();
  test::ByteChanger changer(777);
  for (const auto& original : {BuildTae({}), BuildTae(ShapeTae{.version1 = true})}) {
    for (int round = 0; round < 300; ++round) {
      const std::vector<std::uint8_t> bytes = changer.Changed(original, 3);
      TaeDocument doc;
      // Either outcome is fine for changed bytes, but a refusal must come with a reason.
      if (FAILED(Parse(bytes, &doc, &error))) {
        EXPECT_FALSE(error.empty());
      }
      test::WriteBytes(path, bytes);
      // The results are ignored, as they depend on which bytes changed; what counts is that both
      // loaders survive. Scene and tool live through all 600 rounds, so a load also works on
      // whatever earlier ones left behind.
      LoadTae(scene, path, test::Shown());
      LoadTae(tool, path, dir.string(), test::Shown());
      // The tool's table gathers motions over the rounds. Emptying it when full keeps later rounds
      // from meeting a full table.
      if (tool.motionTable.MotionCount() == kMotionCapacity) tool.motionTable.ClearMotions();
    }
  }
}

TEST(TaeFormat, EachCorruptionIsRefusedWithItsReason) {
  struct Row {
    const char* label;
    // A plain function pointer, enough for lambdas without captures; it edits a fresh default
    // shape for its row.
    void (*change)(ShapeTae&);
    const char* reason;  // "" = accepted
  };
  // The sizes in the reasons follow from the layout. An entry with empty names and no keys takes 4
  // (id) + 4 (name length) + 4 (parent id) + 4 (parent name length) + 64 (matrix) + 4 + 4 (key
  // counts) = 88 bytes, so 50 entries need 4400. A key is eight floats, 32 bytes, so 9 keys need
  // 288.
  const Row rows[] = {
      {"unknown version", [](ShapeTae& s) { s.versionBits = 0x3F800000; }, "unknown version"},
      {"object count negative", [](ShapeTae& s) { s.count = -2; }, "object count -2 is negative"},
      {"object count beyond the data", [](ShapeTae& s) { s.count = 50; },
       "object count 50 needs at least 4400 bytes"},
      {"name length 260", [](ShapeTae& s) { s.nameLength0 = 260; },
       "entry 0: name length 260 is 260 or more"},
      {"name length negative", [](ShapeTae& s) { s.nameLength0 = -1; },
       "name length -1 is negative"},
      // The loaders match parents by name: any parent id parses.
      {"parent id of the entry itself", [](ShapeTae& s) { s.parentId1 = 1; }, ""},
      {"parent id of a later entry", [](ShapeTae& s) { s.parentId1 = 6; }, ""},
      {"parent id below -1", [](ShapeTae& s) { s.parentId1 = -7; }, ""},
      {"position count negative", [](ShapeTae& s) { s.positionCount0 = -1; },
       "position key count -1 is negative"},
      {"position count far beyond the data", [](ShapeTae& s) { s.positionCount0 = 200000; },
       "position key count 200000 is above 256"},
      {"257 keys in a 2.1 track", [](ShapeTae& s) { s.positionCount0 = 257; },
       "entry 0 \"Bip01\": position key count 257 is above 256"},
      {"256 keys in a 2.1 track", [](ShapeTae& s) { s.positionCount0 = 256; }, ""},
      {"rotation count beyond the data", [](ShapeTae& s) { s.rotationCount1 = 9; },
       "rotation key count 9 needs at least 288 bytes"},
      {"257 keys in a version-1 track",
       [](ShapeTae& s) {
         // The limit of 256 belongs to version 2.1; here all 257 keys are present and the file is
         // accepted.
         s.version1 = true;
         s.positionCount0 = 257;
       },
       ""},
      {"version-1 count beyond the data",
       [](ShapeTae& s) {
         // With no key limit in version 1, it is the check against the remaining bytes that
         // refuses this count.
         s.version1 = true;
         s.positionCount0 = 200000;
       },
       "position key count 200000 needs"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ShapeTae shape;
    row.change(shape);
    test::ExpectParsedOrRefused(BuildTae(shape), row.reason, ParseTae);
  }
}

TEST(TaeFormat, WriterRefusesTracksAndNamesBeyondTheFormat) {
  TaeDocument doc;
  doc.objects.resize(1);
  doc.objects[0].rotationKeys.resize(257);
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(SerializeTae(doc, &bytes, &error));
  EXPECT_NE(error.find("more than 256 keys"), std::string::npos) << error;
  // The same document is writable as version 1, which shows that the key limit depends on the
  // version while the name limit below holds in version 1 too.
  doc.version = kTaeVersion1;
  EXPECT_TRUE(SerializeTae(doc, &bytes, &error)) << error;
  doc.objects[0].parentName.assign(300, 'p');
  EXPECT_FALSE(SerializeTae(doc, &bytes, &error));
  EXPECT_NE(error.find("parent name of 300 bytes"), std::string::npos) << error;
}

// --- The viewer's load (version 1) ---

class TaeViewerLoad : public ::testing::Test {
 protected:
  // Builds the character through a real file: a root, two bones that share the name "Bip01 Spine"
  // as objects 1 and 3, and a mesh between them. The shared name shows which of the two a motion
  // entry reaches.
  void SetUp() override {
    dir_ = test::ScratchDir();
    TceDocument doc;
    doc.revision = kTceRevision1;
    doc.title.clear();
    // Differs from the 100 that BuildTae writes, so a load that takes effect is visible.
    doc.lastFrame = 7;
    doc.objects.resize(4);
    const char* names[] = {"Bip01", "Bip01 Spine", "Body", "Bip01 Spine"};
    const int parents[] = {-1, 0, -1, 0};
    for (int i = 0; i < 4; ++i) {
      doc.objects[i].id = i;
      doc.objects[i].name = names[i];
      doc.objects[i].parentId = parents[i];
      // Objects stand at y = 0, 10, 20 and 30, so an untouched bind can be told from the 40 and 50
      // in the motion file.
      doc.objects[i].bindWorld = test::Translation(0, static_cast<float>(10 * i), 0);
    }
    doc.objects[0].weights.resize(1);  // a revision-1 bone may carry a weight list
    doc.objects[0].weights[0].links = {{1.0f, 2}};
    doc.objects[2].vertices.resize(3);
    doc.objects[2].indices = {0, 1, 2};
    doc.objects[2].weights.resize(3);
    const std::string path = (dir_ / "hero.tce").string();
    std::string error;
    ASSERT_TRUE(WriteTce(path, doc, &error)) << error;
    ASSERT_EQ(LoadTce(scene_, path, test::Shown()), S_OK);
    ASSERT_EQ(scene_.ObjectCount(), 4);
  }
  // Puts the bytes in the scratch folder and returns the path; the file name matters because the
  // message for an unreadable file begins with it.
  std::string Write(const std::vector<std::uint8_t>& bytes, const char* name) {
    const std::string path = (dir_ / name).string();
    test::WriteBytes(path, bytes);
    return path;
  }

  std::filesystem::path dir_;
  Scene scene_;
  ScopedRecordingUi ui_;
};

// The default shape in version 1, the version the viewer's scene accepts.
ShapeTae Version1() {
  ShapeTae s;
  s.version1 = true;
  return s;
}

TEST_F(TaeViewerLoad, AppliesMatricesMaterialsAndKeysToTheNamedBones) {
  ASSERT_EQ(LoadTae(scene_, Write(BuildTae(Version1()), "walk.tae"), test::Shown()), S_OK);
  EXPECT_TRUE(ui_.ui.messages.empty());
  EXPECT_EQ(scene_.header->lastFrame, 100.0f);
  EXPECT_EQ(scene_.header->frameSpeed, 30.0f);
  const CharacterObject& root = scene_.header->objects[0];
  EXPECT_EQ(root.bindWorld, test::Translation(0, 40, 0));
  // The inverse must follow the new bind at y = 40; children are placed with it further down.
  test::ExpectMatrixNear(root.inverseBind, test::Translation(0, -40, 0), 0.0f);
  EXPECT_EQ(root.bindLocal, root.bindWorld);
  EXPECT_EQ(root.material.power, 0.25f);
  EXPECT_EQ(root.positionKeyCount(), 2);
  EXPECT_EQ(root.rotationKeyCount(), 0);
  EXPECT_EQ(root.weightCount(), 0) << "an animated bone carries no weights";
  // Duplicate names: the last object wins; its bind local uses the new parent inverse.
  const CharacterObject& spine = scene_.header->objects[3];
  EXPECT_EQ(spine.bindWorld, test::Translation(0, 50, 0));
  // World y = 50 against the root's new 40 gives 10. The root's old bind at y = 0 would have given
  // 50.
  test::ExpectMatrixNear(spine.bindLocal, test::Translation(0, 10, 0), 1e-6f);
  EXPECT_EQ(spine.material.power, 0.75f);
  EXPECT_EQ(spine.rotationKeyCount(), 1);
  EXPECT_EQ(spine.rotationKeys[0].rotation.w, 1.5f) << "version 1 keys are used as read";
  // Object 1 has the same name but loses to object 3, so it keeps its empty track and its bind at
  // y = 10.
  EXPECT_EQ(scene_.header->objects[1].rotationKeyCount(), 0);
  EXPECT_EQ(scene_.header->objects[1].bindWorld, test::Translation(0, 10, 0));
  const CharacterObject& body = scene_.header->objects[2];
  EXPECT_EQ(body.weightCount(), 3) << "bones the file does not name keep everything";

  // A second file replaces the tracks of the bones it names; empty tracks become empty.
  ShapeTae second = Version1();
  second.positionCount0 = 0;
  ASSERT_EQ(LoadTae(scene_, Write(BuildTae(second), "idle.tae"), test::Shown()), S_OK);
  EXPECT_EQ(scene_.header->objects[0].positionKeyCount(), 0);
  // One key and not two: the second load replaces the track instead of adding to it.
  EXPECT_EQ(scene_.header->objects[3].rotationKeyCount(), 1);
}

TEST_F(TaeViewerLoad, RefusalsAndWhatTheyLeave) {
  // Reads the count anew at each call, so it reflects the load just made.
  const auto keysOfRoot = [&] { return scene_.header->objects[0].positionKeyCount(); };
  struct Row {
    const char* label;
    std::vector<std::uint8_t> bytes;
    const char* title;
    const char* text;  // prefix of the one message
  };
  ShapeTae unknownBone = Version1();
  unknownBone.count = 2;
  ShapeTae emptyParent = Version1();
  emptyParent.parentName1 = "";
  // The spine has a parent in the character, but this entry claims none; the disagreement is what
  // gets refused.
  emptyParent.parentId1 = -1;
  ShapeTae cut = Version1();
  std::vector<std::uint8_t> cutBytes = BuildTae(cut);
  // The file ends with the 32-byte rotation key of entry 1, so losing 5 bytes leaves that key
  // incomplete, and the message names that entry.
  cutBytes.resize(cutBytes.size() - 5);
  std::vector<std::uint8_t> renamed = BuildTae(unknownBone);
  const std::string spine = "Bip01 Spine";
  // Changing one character in place keeps the name's length valid, so the file still parses and
  // fails only when its bone is looked up.
  const auto at = std::search(renamed.begin(), renamed.end(), spine.begin(), spine.end());
  *(at + 4) = '2';  // "Bip02 Spine"
  // The first three rows parse and are refused by the viewer with a fixed notice; the last fails
  // in the parser, has another title and shows the file name with the parser's reason.
  const Row rows[] = {
      {"version 2.1 file", BuildTae({}), "확인 메시지",
       "File Version이 다릅니다.\n최신 PlugIn으로 업데이트 하시기 바랍니다.\n3D Max 버젼은 3.1 "
       "입니다."},
      {"bone not in the character", renamed, "확인 메시지",
       "바이패드 정보가 일치하지 않습니다.\nBiped구성을 동일하게 설정하시기 바랍니다."},
      {"empty parent name for a bone with a parent", BuildTae(emptyParent), "확인 메시지",
       "바이패드 정보가 일치하지 않습니다."},
      {"truncated file", cutBytes, "에러 메시지", "bad.tae: entry 1 \"Bip01 Spine\": "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Sets up a state that a partly applied file would disturb. The first load gives the root two
    // keys, the second empties its track, and the last frame is put back to 7. Each refused file
    // carries two root keys and a last frame of 100, so finding 0 and 7 afterwards shows that
    // nothing was applied.
    ASSERT_EQ(LoadTae(scene_, Write(BuildTae(Version1()), "walk.tae"), test::Shown()), S_OK);
    ShapeTae none = Version1();
    none.positionCount0 = 0;
    ASSERT_EQ(LoadTae(scene_, Write(BuildTae(none), "idle.tae"), test::Shown()), S_OK);
    scene_.header->lastFrame = 7;
    // Dropped so that the single message expected below can only come from the refused load.
    ui_.ui.messages.clear();
    EXPECT_EQ(LoadTae(scene_, Write(row.bytes, "bad.tae"), test::Shown()), E_FAIL);
    ASSERT_EQ(ui_.ui.messages.size(), 1u);
    EXPECT_EQ(ui_.ui.messages[0].title, row.title);
    // A result of 0 means the message starts with the expected text; what follows it is left open.
    EXPECT_EQ(ui_.ui.messages[0].text.rfind(row.text, 0), 0u) << ui_.ui.messages[0].text;
    // Every entry is matched before any is applied: a refused file changes nothing, not even
    // the entries before a mismatch.
    EXPECT_EQ(keysOfRoot(), 0);
    EXPECT_EQ(scene_.header->lastFrame, 7.0f);
  }
}

// Version-1 files as artists export them load by name, whatever their ids say: a subset of the
// bones, bones in another order, a parent id that is the character's id of another bone (not an
// entry of the file). Each named bone gets its keys; the others keep theirs.
TEST(TaeViewerLoadArtistFiles, LoadWhateverTheIdsSay) {
  struct Entry {
    const char* name;
    std::int32_t id;
    std::int32_t parentId;
    const char* parentName;
  };
  struct Row {
    const char* label;
    std::vector<Entry> entries;
  };
  // The character: 0 "Bip01", 1 "Bip01 Pelvis", 2 "Bip01 L Thigh", 3 "Bip01 L Calf", a chain.
  const char* names[] = {"Bip01", "Bip01 Pelvis", "Bip01 L Thigh", "Bip01 L Calf"};
  const Row rows[] = {
      {"a subset of the bones, with the character's ids", {{"Bip01 L Calf", 3, 2, "Bip01 L Thigh"}}},
      {"the bones in another order",
       {{"Bip01 L Calf", 0, 2, "Bip01 L Thigh"},
        {"Bip01", 1, -1, ""},
        {"Bip01 L Thigh", 2, 1, "Bip01 Pelvis"}}},
      {"a parent id naming another bone of the character",
       {{"Bip01", 0, -1, ""}, {"Bip01 Pelvis", 1, 6, "Bip01"}}},
      {"ids beyond the file's entries", {{"Bip01 Pelvis", 40, 41, "Bip01"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const auto dir = test::ScratchDir();
    TceDocument character;
    character.revision = kTceRevision1;
    character.title.clear();
    character.objects.resize(4);
    for (int i = 0; i < 4; ++i) {
      character.objects[i].id = i;
      character.objects[i].name = names[i];
      character.objects[i].parentId = i - 1;
      if (i > 0) character.objects[i].parentName = names[i - 1];
      // Binds at y = 100, 90, 80 and 70 down the chain, so each parent gives a different local
      // result.
      character.objects[i].bindWorld = test::Translation(0, static_cast<float>(100 - 10 * i), 0);
    }
    TaeDocument motion;
    motion.version = kTaeVersion1;
    motion.title.clear();
    motion.lastFrame = 20;
    for (const Entry& e : row.entries) {
      TaeObjectRecord& r = motion.objects.emplace_back();
      r.id = e.id;
      r.name = e.name;
      r.parentId = e.parentId;
      r.parentName = e.parentName;
      // Every entry carries the same matrix, far from the character's own binds, so a bone that
      // was moved is easy to tell from one that was not.
      r.matrix = test::Translation(5, 50, 0);
      AnimKey key;
      // The entry's id doubles as the key's x, which lets the check below trace a key back to the
      // entry it came from.
      key.position = {static_cast<float>(e.id), 0, 0};
      r.positionKeys = {key};
      r.rotationKeys = {key};
    }
    std::string error;
    ASSERT_TRUE(WriteTce((dir / "leg.tce").string(), character, &error)) << error;
    ASSERT_TRUE(WriteTae((dir / "step.tae").string(), motion, &error)) << error;
    ScopedRecordingUi ui;
    Scene scene;
    ASSERT_EQ(LoadTce(scene, (dir / "leg.tce").string(), test::Shown()), S_OK);
    ASSERT_EQ(LoadTae(scene, (dir / "step.tae").string(), test::Shown()), S_OK);
    EXPECT_TRUE(ui.ui.messages.empty());
    EXPECT_EQ(scene.header->lastFrame, 20.0f);
    for (int i = 0; i < 4; ++i) {
      const CharacterObject& o = scene.header->objects[i];
      // Expectations are looked up by name too, since an entry's place and id need not agree with
      // the object's.
      const auto named = std::find_if(row.entries.begin(), row.entries.end(),
                                      [&](const Entry& e) { return o.name == std::string(e.name); });
      if (named == row.entries.end()) {
        // A bone the file leaves out keeps its empty track and its own bind.
        EXPECT_EQ(o.positionKeyCount(), 0) << o.name;
        EXPECT_EQ(o.bindWorld, test::Translation(0, static_cast<float>(100 - 10 * i), 0)) << o.name;
        continue;
      }
      ASSERT_EQ(o.positionKeyCount(), 1) << o.name;
      EXPECT_EQ(o.positionKeys[0].position.x, static_cast<float>(named->id)) << o.name;
      EXPECT_EQ(o.bindWorld, test::Translation(5, 50, 0)) << o.name;
      // The character's parent link decides the bind local, not the file's ids; entries apply
      // in file order, so a parent named later still has its character's bind then.
      if (i == 0) {
        EXPECT_EQ(o.bindLocal, o.bindWorld);
        continue;
      }
      const auto parentEntry = std::find_if(row.entries.begin(), row.entries.end(), [&](const Entry& e) {
        return std::string(e.name) == names[i - 1];
      });
      Matrix4 parentInverse;
      // Comparing the iterators compares places in the file: only a parent listed earlier has
      // moved to (5, 50, 0) by now. In the reordered row the calf comes before its thigh, so the
      // thigh still stands at y = 80 and the calf's local is (5, 50 - 80, 0) = (5, -30, 0).
      if (parentEntry != row.entries.end() && parentEntry < named) {
        parentInverse = test::Translation(-5, -50, 0);
      } else {
        parentInverse = test::Translation(0, -static_cast<float>(100 - 10 * (i - 1)), 0);
      }
      Matrix4 local;
      // World times parent inverse, in this order, is the local matrix. The translations are whole
      // numbers, so the exact comparison is not upset by rounding.
      MatrixMultiply(local, o.bindWorld, parentInverse);
      EXPECT_EQ(o.bindLocal, local) << o.name;
    }
  }
}

// The scene is empty and the path was never written, yet the one message is about the character:
// its absence is reported, not a failure to open the motion file.
TEST(TaeViewerLoadWithoutCharacter, ShowsItsNotice) {
  ScopedRecordingUi ui;
  Scene scene;
  EXPECT_EQ(LoadTae(scene, "anything.tae", test::Shown()), E_FAIL);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0].text, "TCE 파일이 로드되지 않았습니다.");
}

}  // namespace
}  // namespace tervalo
