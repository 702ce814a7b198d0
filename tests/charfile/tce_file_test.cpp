/*
 * Exercises the TCE character format at three levels: the parser and writer on byte buffers, the
 * viewer's load into a Scene, and the motion tool's load into a ToolCharacter. Build21 and Build1
 * encode reference files by hand, so parser and writer are checked against fixed bytes and not
 * merely against each other. Corruption tests start from those same files and change a field, cut
 * the data or alter a few bytes. The load tests write files to a scratch folder and read the
 * outcome from recorded UI messages and fake texture services. A rule that runs through them is
 * that refused input leaves the document, scene, character or existing file as it was.
 */
#include "charfile/tce_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "charfile/file_io.h"
#include "support/recording_ui.h"
#include "support/shown_reasons.h"
#include "test_support.h"

namespace tervalo {
namespace {

using test::LeBytes;

// 47 bytes long; in the file it sits in a 128-byte field, so 81 zero bytes follow it.
const std::string kTitle = "Tervalo Character File V2.1 QUILMAR R&D 3 Dept.";

// The fields of a small revision-2.1 file that the corruption rows change: object 0 "Bip01"
// (root), object 1 "Body" (a skinned triangle), object 2 "Bip01 Spine" (child of 0).
struct Shape21 {
  // Written little-endian, this gives the bytes 66 66 06 40 that LeBytes::Header21 spells out.
  std::uint32_t versionBits = 0x40066666;
  std::int32_t objectCount = 3;
  std::int32_t id1 = 1;
  std::int32_t nameLength1 = 4;  // "Body"
  std::int32_t parentId1 = 0;
  std::int32_t parentId2 = 0;
  std::int32_t textureLength1 = 8;  // "skin.bmp"
  std::int32_t vertexCount = 3;
  std::int32_t indexCount = 3;
  std::uint16_t index2 = 2;
  std::int32_t weightCount = 3;
  std::int32_t pairCount0 = 1;
  std::uint16_t bone0 = 0;
};

// The length and count fields change just the number written, while the data behind them stays at
// three objects, "Body", "skin.bmp", three vertices, three indices and three weight lists. A row
// that changes one of them therefore makes the number disagree with the data, which is what the
// parser has to notice. The exception is pairCount0, which also drives how many pairs are written.
std::vector<std::uint8_t> Build21(const Shape21& s) {
  LeBytes b;
  b.Text(kTitle).Zeros(128 - kTitle.size());
  b.I32(static_cast<std::int32_t>(s.versionBits)).I32(0).I32(0).I32(30).I32(160).Zeros(108);
  b.I32(s.objectCount);
  // A "Bip" record of revision 2.1 ends after its texture name; no vertex, index or weight counts
  // follow, so the next bytes belong to object 1.
  b.I32(0).Str("Bip01").I32(-1).Str("").Matrix(test::Translation(0, 40, 0)).Str("");
  b.I32(s.id1).I32(s.nameLength1).Text("Body").I32(s.parentId1).Str("Bip01");
  b.Matrix(Matrix4{}).I32(s.textureLength1).Text("skin.bmp");
  b.I32(s.vertexCount);
  b.Vertex(0, 0, 0, 0, 0, 1, 0, 0).Vertex(1, 0, 0, 0, 0, 1, 1, 0).Vertex(0, 1, 0, 0, 0, 1, 0, 1);
  b.I32(s.indexCount).U16(0).U16(1).U16(s.index2);
  b.I32(s.weightCount);
  b.I32(s.pairCount0);
  // The cap of 4 keeps the file small when a row sets pairCount0 to 100000, so the count runs far
  // past the data. With -1 or 0 nothing is written here.
  for (int k = 0; k < s.pairCount0 && k < 4; ++k) b.Weight(1.0f, s.bone0);
  b.I32(1).Weight(1.0f, 2);
  // 65535 is the one bone id that may lie outside the object list; it means the pair names no
  // object.
  b.I32(2).Weight(0.75f, 0).Weight(0.25f, 65535);
  b.I32(2).Str("Bip01 Spine").I32(s.parentId2).Str("Bip01").Matrix(test::Translation(0, 50, 0));
  b.Str("");
  return b.data;
}

// A revision-1 file: "Bip01" with a material and one (meaningless) weight entry, and "Body".
std::vector<std::uint8_t> Build1() {
  // Revision 1 has no title block: five integers (version, first frame, last frame, speed, ticks
  // per frame) make a 20-byte header, and the object count follows at byte 20.
  LeBytes b;
  b.I32(1).I32(0).I32(100).I32(30).I32(160);
  b.I32(2);
  b.I32(0).Str("Bip01").I32(-1).Str("").Matrix(test::Translation(0, 40, 0));
  // The material is 17 floats, 68 bytes, between the matrix and the texture name. Revision 2.1
  // records do not have it.
  for (int i = 0; i < 17; ++i) b.F32(0.5f);
  b.Str("").I32(1).I32(1).Weight(1.0f, 1);
  b.I32(1).Str("Body").I32(0).Str("Bip01").Matrix(test::Translation(1, 2, 3));
  // Each float equals its position in the material, so a test can tell from the value which slot a
  // member was read from: diffuse.g is 1, emissive.a is 15.
  for (int i = 0; i < 17; ++i) b.F32(static_cast<float>(i));
  b.Str("maps\\skin.bmp");
  b.I32(3).Vertex(0, 0, 0, 0, 0, 1, 0, 0).Vertex(1, 0, 0, 0, 0, 1, 1, 0);
  b.Vertex(0, 1, 0, 0, 0, 1, 0, 1);
  b.I32(3).U16(0).U16(1).U16(2);
  // The three vertices have 1, 0 and 2 pairs, so an empty list in the middle must not shift the
  // reading of the one after it.
  b.I32(3).I32(1).Weight(1.0f, 0).I32(0).I32(2).Weight(0.5f, 0).Weight(0.5f, 65535);
  return b.data;
}

HRESULT Parse(const std::vector<std::uint8_t>& bytes, TceDocument* doc, std::string* error) {
  return ParseTce(bytes.data(), bytes.size(), doc, error);
}

TEST(TceFormat, HeaderOfRevision21IsPinned) {
  TceDocument doc;
  doc.frameRate = 30;
  doc.ticksPerFrame = 160;
  std::vector<std::uint8_t> bytes;
  std::string error;
  // The revision and title are not set here, so this also pins that a default document is written
  // as revision 2.1 with the standard title.
  ASSERT_TRUE(SerializeTce(doc, &bytes, &error)) << error;
  EXPECT_EQ(kTitle.size(), 47u);
  EXPECT_EQ(TceTitle(), kTitle);
  // The whole file is 260 bytes: the 256-byte header and an object count of 0.
  EXPECT_EQ(bytes, LeBytes().Header21(kTitle, 0, 0, 30, 160).I32(0).data);
}

TEST(TceFormat, HandWrittenRevision21ParsesAndWritesBackByteForByte) {
  const std::vector<std::uint8_t> bytes = Build21({});
  TceDocument doc;
  std::string error;
  ASSERT_EQ(Parse(bytes, &doc, &error), S_OK) << error;
  EXPECT_EQ(doc.revision, kTceRevision21);
  EXPECT_EQ(doc.title, kTitle);
  EXPECT_EQ(doc.frameRate, 30);
  EXPECT_EQ(doc.ticksPerFrame, 160);
  EXPECT_EQ(doc.trailingBytes, 0u);
  ASSERT_EQ(doc.objects.size(), 3u);
  EXPECT_EQ(doc.objects[0].name, "Bip01");
  EXPECT_EQ(doc.objects[0].parentName, "");
  EXPECT_TRUE(doc.objects[0].vertices.empty());
  EXPECT_TRUE(doc.objects[0].weights.empty());
  const TceObjectRecord& body = doc.objects[1];
  EXPECT_EQ(body.parentId, 0);
  EXPECT_EQ(body.textureName, "skin.bmp");
  ASSERT_EQ(body.vertices.size(), 3u);
  EXPECT_EQ(body.vertices[2].tv, 1.0f);
  EXPECT_EQ(body.indices, (std::vector<std::uint16_t>{0, 1, 2}));
  ASSERT_EQ(body.weights.size(), 3u);
  // The pair without a bone is kept together with its weight, not dropped while reading; the byte
  // comparison below depends on that.
  EXPECT_EQ(body.weights[2].links[1].bone, kNoBone);
  EXPECT_EQ(body.weights[2].links[1].weight, 0.25f);
  EXPECT_EQ(doc.objects[2].bindWorld.m42, 50.0f);

  std::vector<std::uint8_t> written;
  ASSERT_TRUE(SerializeTce(doc, &written, &error)) << error;
  EXPECT_EQ(written, bytes);
}

TEST(TceFormat, MeshWithoutVerticesStillCarriesIndexAndWeightCounts) {
  LeBytes b;
  b.Header21(kTitle, 0, 0, 30, 160).I32(1);
  // "Box" does not begin with "Bip", so it is a mesh record and its three zero counts (vertices,
  // indices, weights) must be present even though no data follows them.
  b.I32(0).Str("Box").I32(-1).Str("").Matrix(Matrix4{}).Str("").I32(0).I32(0).I32(0);
  TceDocument doc;
  doc.frameRate = 30;
  doc.ticksPerFrame = 160;
  doc.objects.resize(1);
  // Only the name is set, so the record's defaults have to supply id 0, parentId -1, empty strings
  // and the identity matrix for the bytes to match.
  doc.objects[0].name = "Box";
  std::vector<std::uint8_t> written;
  std::string error;
  ASSERT_TRUE(SerializeTce(doc, &written, &error)) << error;
  EXPECT_EQ(written, b.data);
  TceDocument parsed;
  ASSERT_EQ(Parse(b.data, &parsed, &error), S_OK) << error;
  EXPECT_EQ(parsed, doc);
}

TEST(TceFormat, HandWrittenRevision1ParsesAndWritesBack) {
  const std::vector<std::uint8_t> bytes = Build1();
  TceDocument doc;
  std::string error;
  ASSERT_EQ(Parse(bytes, &doc, &error), S_OK) << error;
  EXPECT_EQ(doc.revision, kTceRevision1);
  EXPECT_EQ(doc.lastFrame, 100);
  EXPECT_EQ(doc.frameSpeed, 30);
  ASSERT_EQ(doc.objects.size(), 2u);
  EXPECT_EQ(doc.objects[0].material.power, 0.5f);
  ASSERT_EQ(doc.objects[0].weights.size(), 1u);  // a "Bip" record keeps its weight list
  EXPECT_EQ(doc.objects[1].material.emissive.a, 15.0f);
  // Vertex 1 has a pair count of 0 and must come back as an empty list in its own place, so that
  // weights[v] still belongs to vertex v.
  EXPECT_TRUE(doc.objects[1].weights[1].links.empty());
  std::vector<std::uint8_t> written;
  ASSERT_TRUE(SerializeTce(doc, &written, &error)) << error;
  EXPECT_EQ(written, bytes);
}

// Builds a document that uses as much of the given revision as it can hold. Fields that the
// revision does not store stay at the value a parse leaves in them (no title and a frameRate of 0
// for revision 1, a frameSpeed of 0 for 2.1); otherwise the equality check after the round trip
// would fail.
TceDocument SampleDocument(int revision) {
  TceDocument doc;
  doc.revision = revision;
  if (revision == kTceRevision1) doc.title.clear();
  doc.firstFrame = -3;
  doc.lastFrame = 77;
  doc.frameRate = revision == kTceRevision21 ? 25 : 0;
  doc.frameSpeed = revision == kTceRevision1 ? 33 : 0;
  doc.ticksPerFrame = 192;
  for (int i = 0; i < 4; ++i) {
    TceObjectRecord o;
    o.id = i;
    // Even objects are "Bip" records and odd ones meshes. The two bytes above 0x7F check that
    // names pass through as raw bytes.
    o.name = i % 2 == 0 ? "Bip01 \xB0\xA1" + std::to_string(i) : "Mesh" + std::to_string(i);
    o.parentId = i - 1;
    // Neither name matches the object that parentId points to, so the round trip also shows that
    // parentName is stored as given and not derived from parentId.
    o.parentName = i == 0 ? "Scene Helper" : "parent";
    // Multiples of 0.25 up to 15.75 are exact in a float, so the matrices can be compared for
    // equality.
    for (int k = 0; k < 16; ++k) o.bindWorld.Data()[k] = static_cast<float>(i * 16 + k) * 0.25f;
    if (revision == kTceRevision1) o.material.power = static_cast<float>(i);
    if (i % 2 == 1) {
      o.textureName = "tex" + std::to_string(i) + ".tga";
      for (int v = 0; v < 5; ++v) {
        MeshVertex mv;
        mv.position = {static_cast<float>(v), -1.5f, 2.0f};
        mv.tu = 0.125f * static_cast<float>(v);
        o.vertices.push_back(mv);
      }
      o.indices = {0, 1, 2, 2, 3, 4};
      // Object 1 has weight lists and object 3 has none, which covers both permitted weight
      // counts: vertexCount and 0.
      if (i == 1) {
        for (int v = 0; v < 5; ++v) {
          VertexWeights w;
          // The five vertices get 0, 1, 2, 0 and 1 pairs.
          for (int k = 0; k < v % 3; ++k) {
            w.links.push_back({0.5f, static_cast<std::uint16_t>(k == 2 ? kNoBone : k)});
          }
          o.weights.push_back(w);
        }
      }
    } else if (revision == kTceRevision1) {
      // In revision 1 a "Bip" record has a weight list but no vertices, so its length is not tied
      // to a vertex count. Bone 3 is the highest valid id among four objects.
      o.weights.resize(2);
      o.weights[0].links.push_back({1.0f, 3});
    }
    doc.objects.push_back(o);
  }
  return doc;
}

TEST(TceFormat, BothRevisionsRoundTripThroughTheirFiles) {
  const auto dir = test::ScratchDir();
  for (int revision : {kTceRevision21, kTceRevision1}) {
    SCOPED_TRACE(revision);
    const std::string path = (dir / ("r" + std::to_string(revision) + ".tce")).string();
    test::ExpectFileRoundTrip(path, SampleDocument(revision), WriteTce, ParseTce);
  }
}

TEST(TceFormat, EveryTruncationIsRefused) {
  // This holds because neither revision has an optional tail: even the last byte belongs to a
  // field that must be complete. Extra bytes, in contrast, are accepted.
  for (const auto& bytes : {Build21({}), Build1()}) {
    test::ExpectEveryTruncationRefused(bytes, ParseTce);
  }
  // A name that runs past the end of the data.
  LeBytes b;
  // The name's text starts at byte 268: 256 of header, then 4 each for the object count, the id
  // and the length. That is the offset the message must give, not the end of the data at 368.
  b.Header21(kTitle, 0, 0, 30, 160).I32(1).I32(0).I32(200).Text(std::string(100, 'a'));
  TceDocument doc;
  std::string error;
  EXPECT_EQ(Parse(b.data, &doc, &error), E_FAIL);
  EXPECT_EQ(
      error,
      "object 0: the data ends early: name needs 200 bytes but only 100 remain (at byte 268)");
}

TEST(TceFormat, RandomByteChangesAreParsedOrRefusedSafely) {
  const auto dir = test::ScratchDir();
  const std::string path = (dir / "mutant.tce").string();
  // The fixed seed makes a failure repeatable. One changer serves both originals, so the mutants
  // of the second depend on how many rounds the first one took.
  test::ByteChanger changer(12345);
  ScopedRecordingUi ui;
  for (const auto& original : {Build21({}), Build1()}) {
    for (int round = 0; round < 300; ++round) {
      const std::vector<std::uint8_t> bytes = changer.Changed(original, 3);
      TceDocument doc;
      std::string error;
      // A mutant may still be a valid file, for instance when just a coordinate changed, so
      // success is allowed and the test asks only that a refusal gives a reason.
      if (FAILED(Parse(bytes, &doc, &error))) {
        EXPECT_FALSE(error.empty());
      }
      test::WriteBytes(path, bytes);
      Scene scene;
      // The results of both loads are ignored: the file may be valid, broken or of the revision
      // the loader does not take. What counts is that the loads survive whatever the parser lets
      // through.
      LoadTce(scene, path, test::Shown());
      ToolCharacter character;
      LoadTce(character, path, test::Shown());
    }
  }
}

TEST(TceFormat, TrailingBytesAreCountedNotRefused) {
  std::vector<std::uint8_t> bytes = Build21({});
  bytes.insert(bytes.end(), {1, 2, 3});
  TceDocument doc;
  std::string error;
  ASSERT_EQ(Parse(bytes, &doc, &error), S_OK) << error;
  EXPECT_EQ(doc.trailingBytes, 3u);
}

TEST(TceFormat, EachCorruptionIsRefusedWithItsReason) {
  struct Row {
    const char* label;
    void (*change)(Shape21&);
    const char* reason;  // "" = the file is accepted
  };
  // Boundary values sit just past the valid range. With three objects bone ids run from 0 to 2, so
  // 3 is refused; with three vertices index 3 is refused; object 1 may have parent -1 or 0, so 1
  // and 2 are refused. A count is checked against the remaining data before its records are read:
  // 16777216 vertices of 32 bytes would need 536870912 bytes. For a weight count of 1073741824
  // that size check is reported ahead of the mismatch with vertexCount.
  const Row rows[] = {
      {"unknown version", [](Shape21& s) { s.versionBits = 0x400CCCCD; }, "unknown version"},
      {"object count negative", [](Shape21& s) { s.objectCount = -1; },
       "objectCount -1 is negative"},
      {"object count beyond the data", [](Shape21& s) { s.objectCount = 100000; },
       "objectCount 100000 needs at least"},
      {"id not its index", [](Shape21& s) { s.id1 = 7; }, "object 1: id 7 is not its index"},
      {"name length 260", [](Shape21& s) { s.nameLength1 = 260; },
       "name length 260 is 260 or more"},
      {"name length negative", [](Shape21& s) { s.nameLength1 = -4; },
       "name length -4 is negative"},
      {"texture name length 300", [](Shape21& s) { s.textureLength1 = 300; },
       "textureName length 300"},
      {"parent is the object itself", [](Shape21& s) { s.parentId1 = 1; },
       "parentId 1 is neither -1 nor an earlier object"},
      {"parent after the object", [](Shape21& s) { s.parentId1 = 2; }, "parentId 2 is neither"},
      {"parent below -1", [](Shape21& s) { s.parentId2 = -2; },
       "object 2 \"Bip01 Spine\": parentId -2"},
      {"vertex count negative", [](Shape21& s) { s.vertexCount = -1; },
       "vertexCount -1 is negative"},
      {"vertex count beyond the data", [](Shape21& s) { s.vertexCount = 1 << 24; },
       "vertexCount 16777216 needs at least 536870912 bytes"},
      {"index count negative", [](Shape21& s) { s.indexCount = -3; }, "indexCount -3 is negative"},
      {"index count not a multiple of 3", [](Shape21& s) { s.indexCount = 4; },
       "indexCount 4 is not a multiple of 3"},
      {"index at vertexCount", [](Shape21& s) { s.index2 = 3; },
       "index 2 is 3, not below vertexCount 3"},
      {"weight count negative", [](Shape21& s) { s.weightCount = -1; },
       "weightCount -1 is negative"},
      {"weight count beyond the data", [](Shape21& s) { s.weightCount = 1 << 30; },
       "weightCount 1073741824 needs"},
      {"weight count neither 0 nor vertexCount", [](Shape21& s) { s.weightCount = 2; },
       "weightCount 2 is neither 0 nor vertexCount 3"},
      {"pair count negative", [](Shape21& s) { s.pairCount0 = -1; }, "pairCount -1 is negative"},
      {"pair count beyond the data", [](Shape21& s) { s.pairCount0 = 100000; },
       "pairCount 100000 needs"},
      {"bone id at objectCount", [](Shape21& s) { s.bone0 = 3; },
       "vertex 0 names bone 3, but there are only 3 objects"},
      {"bone id 65535 names no object", [](Shape21& s) { s.bone0 = 65535; }, ""},
      {"vertex without pairs", [](Shape21& s) { s.pairCount0 = 0; }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A fresh valid shape for each row, so that one changed field is the sole cause of a refusal.
    Shape21 shape;
    row.change(shape);
    // On refusal this also checks that the message holds a byte offset and that the document
    // passed in is unchanged.
    test::ExpectParsedOrRefused(Build21(shape), row.reason, ParseTce);
  }
}

TEST(TceFormat, RevisionOneChecksTheWeightsOfBipedRecordsToo) {
  std::vector<std::uint8_t> bytes = Build1();
  // Object 0's single weight names bone 1; make it 2 (objectCount is 2).
  const std::size_t at = 24 + 4 + 9 + 4 + 4 + 64 + 68 + 4 + 4 + 4 + 4;
  // The terms add up to 193, the low byte of the bone id in Build1. This check stops the test if
  // the layout of Build1 changes and the offset lands on another field.
  ASSERT_EQ(bytes[at], 1);
  bytes[at] = 2;
  TceDocument doc;
  std::string error;
  EXPECT_EQ(Parse(bytes, &doc, &error), E_FAIL);
  EXPECT_NE(error.find("object 0 \"Bip01\": vertex 0 names bone 2"), std::string::npos) << error;
}

TEST(TceFormat, WriterRefusesWhatTheFormatCannotHoldAndKeepsTheOldFile) {
  const auto dir = test::ScratchDir();
  const std::string path = (dir / "keep.tce").string();
  // Stands for an earlier file at the same path; each refused write below must leave these three
  // bytes alone.
  test::WriteBytes(path, {1, 2, 3});
  struct Row {
    const char* label;
    void (*change)(TceDocument&);
    const char* reason;
  };
  // The name limit mirrors the parser, which refuses lengths of 260 or more, and a title as long
  // as its 128-byte field is refused too. Without such checks the writer could produce files that
  // its own parser rejects.
  const Row rows[] = {
      {"name of 260 bytes", [](TceDocument& d) { d.objects[0].name.assign(260, 'a'); },
       "name of 260 bytes does not fit"},
      {"title of 128 bytes", [](TceDocument& d) { d.title.assign(128, 't'); }, "title"},
      {"Bip object with a mesh",
       [](TceDocument& d) {
         d.objects[0].name = "Bip01";
         d.objects[0].vertices.resize(1);
       },
       "has no mesh"},
      {"unknown revision", [](TceDocument& d) { d.revision = 2; }, "revision 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TceDocument doc;
    doc.objects.resize(1);
    doc.objects[0].name = "Box";
    row.change(doc);
    std::string error;
    EXPECT_FALSE(WriteTce(path, doc, &error));
    EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    EXPECT_EQ(test::ReadText(path), std::string("\x01\x02\x03"));
  }
  std::string error;
  // Here the document is fine and the path is the problem: the folder does not exist, and the
  // entry count below shows that it is not created either.
  EXPECT_FALSE(WriteTce((dir / "no such folder" / "x.tce").string(), TceDocument{}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left behind";
}

// --- The viewer's load (revision 1) ---

TEST(TceViewerLoad, FillsTheSceneFromARevision1File) {
  const auto dir = test::ScratchDir();
  const std::string path = (dir / "hero.tce").string();
  test::WriteBytes(path, Build1());
  ScopedRecordingUi ui;
  // Declared before scene, so it is destroyed after it; the scene is handed its address.
  test::FakeTextureLoader loader;
  Scene scene;
  scene.textureLoader = &loader;
  ASSERT_EQ(LoadTce(scene, path, test::Shown()), S_OK);
  EXPECT_TRUE(ui.ui.messages.empty());
  ASSERT_TRUE(scene.header);
  EXPECT_EQ(scene.header->lastFrame, 100.0f);
  EXPECT_EQ(scene.header->frameSpeed, 30.0f);
  EXPECT_EQ(scene.header->ticksPerFrame, 160.0f);
  ASSERT_EQ(scene.ObjectCount(), 2);
  const CharacterObject& root = scene.header->objects[0];
  const CharacterObject& body = scene.header->objects[1];
  // An object without a parent has nothing to be relative to, so its local matrix is its world
  // matrix.
  EXPECT_EQ(root.bindLocal, root.bindWorld);
  Matrix4 back;
  // bindLocal is relative to the parent: Body at (1, 2, 3) under a root at (0, 40, 0) has a local
  // translation of (1, -38, 3), and combining it with the root's world matrix must give (1, 2, 3)
  // again.
  MatrixMultiply(back, body.bindLocal, root.bindWorld);
  test::ExpectMatrixNear(back, body.bindWorld, 1e-5f);
  test::ExpectMatrixNear(body.inverseBind, test::Translation(-1, -2, -3), 1e-6f);
  EXPECT_EQ(body.currentWorld, Matrix4{});
  EXPECT_STREQ(body.parentName, "Bip01");
  EXPECT_STREQ(body.textureName, "maps\\skin.bmp");  // as read
  EXPECT_EQ(body.material.diffuse.g, 1.0f);
  EXPECT_EQ(body.vertexCount(), 3);
  EXPECT_EQ(body.deformedVertices.size(), 3u);
  EXPECT_EQ(body.indexCount(), 3);
  EXPECT_EQ(body.weightCount(), 3);
  EXPECT_EQ(body.positionKeyCount(), 0);
  EXPECT_EQ(root.weightCount(), 1);
  // The texture is looked up by its bare name in the file's folder.
  EXPECT_EQ(scene.textureFolder, dir.string());
  // Two objects but one texture: the root's texture name is empty, and no load is attempted for
  // it.
  ASSERT_EQ(scene.textureCount, 1);
  EXPECT_STREQ(scene.textures[0].name, "skin.bmp");
  EXPECT_EQ(loader.loads, (std::vector<std::string>{dir.string() + "|skin.bmp"}));
  // The object keeps the name with its folder, while the texture is stored as "skin.bmp", so the
  // selection has to reduce the name in the same way as the load did.
  scene.SelectTexture(body.textureName);
  ASSERT_EQ(loader.selected.size(), 1u);
  EXPECT_EQ(loader.selected[0], scene.textures[0].texture.get());
}

TEST(TceViewerLoad, RevisionMismatchShowsTheVersionNoticeAndKeepsTheScene) {
  const auto dir = test::ScratchDir();
  const std::string path = (dir / "new.tce").string();
  test::WriteBytes(path, Build21({}));
  ScopedRecordingUi ui;
  Scene scene;
  // The viewer returns S_OK for a file of the other revision although nothing was loaded, so a
  // caller must look at scene.header to know. The tool's load returns E_FAIL in the same
  // situation.
  EXPECT_EQ(LoadTce(scene, path, test::Shown()), S_OK);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0].title, "확인 메시지");
  EXPECT_EQ(ui.ui.messages[0].text,
            "File Version이 다릅니다.\n최신 PlugIn으로 업데이트 하시기 바랍니다.\n3D Max 버젼은 "
            "3.1 입니다.");
  EXPECT_FALSE(scene.header);
  EXPECT_EQ(scene.textureCount, 0);
}

TEST(TceViewerLoad, MalformedOrMissingFilesLeaveTheSceneUnchanged) {
  const auto dir = test::ScratchDir();
  ScopedRecordingUi ui;
  Scene scene;
  // A file that cannot be read fails without a message; one that is read but malformed fails with
  // one.
  EXPECT_EQ(LoadTce(scene, (dir / "absent.tce").string(), test::Shown()), E_FAIL);
  EXPECT_TRUE(ui.ui.messages.empty());

  std::vector<std::uint8_t> bytes = Build1();
  // The missing byte is the last one of Body's final weight pair, which is why the message names
  // object 1.
  bytes.resize(bytes.size() - 1);
  const std::string path = (dir / "cut.tce").string();
  test::WriteBytes(path, bytes);
  EXPECT_EQ(LoadTce(scene, path, test::Shown()), E_FAIL);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0].title, "에러 메시지");
  // rfind with position 0 tests for a prefix: the message begins with the bare file name, without
  // the folder.
  EXPECT_EQ(ui.ui.messages[0].text.rfind("cut.tce: object 1 \"Body\": ", 0), 0u)
      << ui.ui.messages[0].text;
  EXPECT_FALSE(scene.header);
  EXPECT_EQ(scene.textureCount, 0);

  // Two bytes are too few even for the 4-byte version number. The message count below is 2 because
  // the recorder still holds the earlier one.
  test::WriteBytes(path, {1, 0});
  EXPECT_EQ(LoadTce(scene, path, test::Shown()), E_FAIL);
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  EXPECT_NE(ui.ui.messages[1].text.find("ends early"), std::string::npos);
}

// --- The motion tool's load (revision 2.1) ---

TEST(TceToolLoad, FillsTheCharacterWithDerivedMatricesTexturesAndWelds) {
  const auto dir = test::ScratchDir();
  TceDocument doc;
  doc.frameRate = 30;
  doc.ticksPerFrame = 160;
  doc.objects.resize(3);
  doc.objects[0].name = "Bip01";
  // The scales of 2 and 3 in the bind matrices are there to be split off by the load.
  doc.objects[0].bindWorld = test::ScaledTranslation(2.0f, 0, 40, 0);
  doc.objects[1].id = 1;
  doc.objects[1].name = "Body";
  doc.objects[1].parentId = 0;
  doc.objects[1].parentName = "Bip01";
  doc.objects[1].bindWorld = test::ScaledTranslation(3.0f, 1, 2, 3);
  doc.objects[1].textureName = "body.bmp";
  doc.objects[1].vertices.resize(4);
  doc.objects[1].vertices[1].position = {1, 0, 0};
  doc.objects[1].vertices[2].position = {1, 0, 0};  // a texture seam: welded to vertex 1
  doc.objects[1].vertices[3].position = {0, 1, 0};
  doc.objects[1].indices = {0, 1, 3, 2, 3, 0};
  // Vertex 1 is left without pairs on purpose; it triggers the one message expected below.
  doc.objects[1].weights.resize(4);
  doc.objects[1].weights[0].links = {{1.0f, 0}};
  doc.objects[1].weights[2].links = {{1.0f, 0}};
  doc.objects[1].weights[3].links = {{0.5f, 0}, {0.5f, kNoBone}};
  doc.objects[2].id = 2;
  doc.objects[2].name = "Hat";
  doc.objects[2].textureName = "missing.bmp";
  doc.objects[2].vertices.resize(1);  // at the origin, like Body's vertex 0
  const std::string path = (dir / "hero.tce").string();
  std::string error;
  ASSERT_TRUE(WriteTce(path, doc, &error)) << error;

  ScopedRecordingUi ui;
  test::FakeToolTextureList textures;
  ToolCharacter character;
  character.textureList = &textures;
  // A motion from before the load, which must be gone afterwards.
  character.motionTable.AddMotion("old", 0, 10, 30, test::Shown());
  ASSERT_EQ(LoadTce(character, path, test::Shown()), S_OK);
  EXPECT_EQ(textures.clears, 1);
  EXPECT_EQ(textures.renderTextures, 1);
  EXPECT_EQ(character.motionTable.MotionCount(), 0);
  EXPECT_EQ(character.frameRate, 30);
  EXPECT_EQ(character.ticksPerFrame, 160);
  ASSERT_EQ(character.ObjectCount(), 3);
  const ToolObject& root = character.objects[0];
  const ToolObject& body = character.objects[1];
  EXPECT_EQ(root.rawBindWorld, test::ScaledTranslation(2.0f, 0, 40, 0));
  // bindWorld is the raw matrix with its scale removed, and scaleOffset holds what was removed:
  // the inverse of bindWorld followed by the raw matrix. For y that is 2 * (y - 40) + 40 = 2y -
  // 40, hence scale 2 and translation -40.
  test::ExpectMatrixNear(root.bindWorld, test::Translation(0, 40, 0), 1e-6f);
  test::ExpectMatrixNear(root.scaleOffset, test::ScaledTranslation(2.0f, 0, -40, 0), 1e-6f);
  EXPECT_EQ(root.bindLocal, root.bindWorld);
  Matrix4 back;
  MatrixMultiply(back, body.bindLocal, root.bindWorld);
  test::ExpectMatrixNear(back, body.bindWorld, 1e-5f);
  EXPECT_EQ(body.textureIndex, 0);
  // A texture that cannot be added leaves the index at -1 and does not fail the load.
  EXPECT_EQ(character.objects[2].textureIndex, -1);
  EXPECT_EQ(textures.added,
            (std::vector<std::string>{dir.string() + "|body.bmp", dir.string() + "|missing.bmp"}));
  EXPECT_EQ(body.deformedVertices.size(), 4u);
  EXPECT_EQ(body.weightCount(), 4);
  // A vertex without pairs is reported, but the load still succeeds and keeps all four weight
  // lists. Hat has no weight lists at all and is not reported.
  ASSERT_EQ(ui.ui.messages.size(), 1u);  // vertex 1 has no pairs
  EXPECT_EQ(
      ui.ui.messages[0].text,
      "Physique 정보를 읽어들이는중. 잘못된 정보를 찾았습니다.\n Vertex : 1, Physique Num : 0");
  // Vertices with equal stored positions form a group, across objects too: Body's vertex 0 and
  // Hat's vertex 0 are both at the origin although the objects' bind matrices differ. Body's
  // vertices 1 and 2 form the second group, and vertex 3 has no partner and so no group.
  ASSERT_EQ(character.weldGroups.size(), 2u);
  EXPECT_EQ(character.weldGroups[0].count, 2);
  EXPECT_EQ(character.weldGroups[0].members[0].object, 1);
  EXPECT_EQ(character.weldGroups[0].members[0].vertex, 0);
  EXPECT_EQ(character.weldGroups[0].members[1].object, 2);
  EXPECT_EQ(character.weldGroups[1].members[0].vertex, 1);
  EXPECT_EQ(character.weldGroups[1].members[1].vertex, 2);
}

TEST(TceToolLoad, BipedOnlyCharacterHasASkeletonAndNoMesh) {
  const auto dir = test::ScratchDir();
  LeBytes b;
  b.Header21(kTitle, 0, 0, 30, 160).I32(2);
  b.I32(0).Str("Bip01").I32(-1).Str("").Matrix(Matrix4{}).Str("");
  b.I32(1).Str("Bip01 Pelvis").I32(0).Str("Bip01").Matrix(test::Translation(0, 1, 0)).Str("");
  const std::string path = (dir / "bones.tce").string();
  test::WriteBytes(path, b.data);
  ScopedRecordingUi ui;
  ToolCharacter character;
  ASSERT_EQ(LoadTce(character, path, test::Shown()), S_OK);
  ASSERT_EQ(character.ObjectCount(), 2);
  EXPECT_EQ(character.objects[1].vertexCount(), 0);
  EXPECT_TRUE(character.weldGroups.empty());
  // The tolerance can be 0 because the root's matrix is the identity, so the local matrix must
  // equal the stored world matrix exactly.
  test::ExpectMatrixNear(character.objects[1].bindLocal, test::Translation(0, 1, 0), 0.0f);
}

// A refused file, or one of the other revision (its notice still shown), leaves the character,
// its motions, its textures and the playback as they were: the file is parsed whole first.
TEST(TceToolLoad, RefusedFilesLeaveTheCharacterAsItWas) {
  const auto dir = test::ScratchDir();
  const std::string good = (dir / "good.tce").string();
  test::WriteBytes(good, Build21({}));
  const std::string old = (dir / "old.tce").string();
  test::WriteBytes(old, Build1());
  Shape21 broken;
  // The file has three objects, so bone 9 is out of range; the fault lies deep in object 1, after
  // object 0 has already been read.
  broken.bone0 = 9;
  const std::string bad = (dir / "bad.tce").string();
  test::WriteBytes(bad, Build21(broken));
  const std::string empty = (dir / "empty.tce").string();
  test::WriteBytes(empty, {});
  std::vector<std::uint8_t> cutBytes = Build21({});
  cutBytes.resize(cutBytes.size() / 2);
  const std::string cut = (dir / "cut.tce").string();
  test::WriteBytes(cut, cutBytes);

  struct Row {
    const char* label;
    std::string path;
    const char* title;  // of the one message; "" = none
    const char* text;   // its beginning
  };
  const Row rows[] = {
      {"unreadable", (dir / "absent.tce").string(), "", ""},
      {"the other revision", old, "확인 메시지", "File Version이 다릅니다."},
      {"a bone beyond the objects", bad, "에러 메시지",
       "bad.tce: object 1 \"Body\": vertex 0 names bone 9"},
      {"empty", empty, "에러 메시지", "empty.tce: the data ends early"},
      {"cut in half", cut, "에러 메시지", "cut.tce: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScopedRecordingUi ui;
    test::FakeToolTextureList textures;
    ToolCharacter character;
    character.textureList = &textures;
    // Each row first loads a good file into a new character, so there is real state that a refused
    // load could damage.
    ASSERT_EQ(LoadTce(character, good, test::Shown()), S_OK);
    ASSERT_TRUE(character.motionTable.AddMotion("walk.tae", 0, 10, 30, test::Shown()));
    // The motion, the keys and the frame position differ from what a load leaves behind, so a
    // partial reset would show up in the checks below.
    character.objects[0].positionKeys[0].resize(2);
    character.playback.currentFrame = 4.5f;
    // Taken after the good load, which clears the texture list itself; the comparison must count
    // just what the refused load does.
    const int clears = textures.clears;
    const std::vector<std::string> textureNames = textures.names;
    ui.ui.messages.clear();

    // The other revision is a failure here too, with the notice shown; a caller can rely on the
    // result alone to know that the character was not replaced.
    EXPECT_EQ(LoadTce(character, row.path, test::Shown()), E_FAIL);
    EXPECT_EQ(character.ObjectCount(), 3);
    EXPECT_EQ(character.motionTable.MotionCount(), 1);
    EXPECT_EQ(character.objects[0].positionKeys[0].size(), 2u);
    EXPECT_EQ(character.playback.currentFrame, 4.5f);
    EXPECT_EQ(textures.clears, clears);
    EXPECT_EQ(textures.names, textureNames);
    if (row.title[0] == '\0') {
      EXPECT_TRUE(ui.ui.messages.empty());
      continue;
    }
    ASSERT_EQ(ui.ui.messages.size(), 1u);
    EXPECT_EQ(ui.ui.messages[0].title, row.title);
    EXPECT_EQ(ui.ui.messages[0].text.rfind(row.text, 0), 0u) << ui.ui.messages[0].text;
  }
}

}  // namespace
}  // namespace tervalo
