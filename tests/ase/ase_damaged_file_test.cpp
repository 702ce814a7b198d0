/*
 * Feeds the ASE loader damaged text and checks that each load either fails cleanly or leaves a
 * consistent scene. One test holds a table of single faults with the message or object count
 * expected for each, one loads every prefix of a fixture, and one applies seeded random edits. All
 * three pass their results through ExpectSound, which checks the limits that later users of the
 * scene rely on. Most table rows are made by cutting or replacing a piece of well-formed text, so
 * that little else can cause the refusal.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ase_test_util.h"
#include "support/recording_ui.h"

namespace tervalo {
namespace {

using test::BoxGeomObject;
using test::BoxOptions;
using test::Crlf;
using test::LoadedAse;
using test::LoadText;
using test::SceneBlock;

// What every load must leave, whatever the file held.
void ExpectSound(const LoadedAse& loaded) {
  // A refused load without a header has nothing left to check. A failure that did leave a header
  // goes on through the same checks as a success.
  if (FAILED(loaded.result) && loaded.scene.header == nullptr) return;
  // ASSERT leaves only this function, not its caller, so the loops below that must stop ask
  // HasFatalFailure afterwards.
  ASSERT_TRUE(loaded.scene.header);
  for (const CharacterObject& o : loaded.scene.header->objects) {
    // Indices are 16 bits wide and reach 65535, so 65536 vertices is the most they can address.
    EXPECT_LE(o.vertexCount(), 65536);
    EXPECT_EQ(o.indexCount() % 3, 0);
    // This is the check that keeps drawing inside the vertex array; it stops at the first bad
    // index so that a broken mesh does not flood the log.
    for (const std::uint16_t index : o.indices) ASSERT_LT(index, o.vertexCount()) << o.name;
    // Weights are all or nothing: entry i belongs to vertex i, so a partial list would leave some
    // vertices without one.
    EXPECT_TRUE(o.weightCount() == 0 || o.weightCount() == o.vertexCount()) << o.name;
    EXPECT_EQ(o.deformedVertices.size(), o.vertices.size());
  }
  EXPECT_LE(loaded.scene.textureCount, kSceneTextureCapacity);
}

// The text up to and including the first occurrence of marker.
std::string Cut(const std::string& text, const std::string& marker) {
  // Keeps the marker itself, so the text stops right after it, often in the middle of a line. A
  // marker that is not found fails the test, which guards against a change in the builders quietly
  // emptying a case of its meaning.
  const std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return text.substr(0, at + marker.size());
}

// Changes the first occurrence only, so from has to be long enough to pick out the intended line,
// spacing included. If it is missing, the text comes back unchanged and the test is marked as
// failed.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The box without the closing brace of its normals block.
std::string WithoutNormalsEnd(std::string box) {
  // The search begins at *MESH_NORMALS, so the closing braces of earlier mesh blocks are passed
  // over. The pattern is two tabs, a brace and a line feed, hence the 4 characters erased.
  const std::size_t end = box.find("\t\t}\n", box.find("*MESH_NORMALS"));
  EXPECT_NE(end, std::string::npos);
  return box.erase(end, 4);
}

// text with more inserted before the closing braces of its last mesh and object.
std::string AfterMesh(std::string text, const std::string& more) {
  // The last five characters are taken to be the two closing braces with their whitespace, so text
  // has to end with an object whose mesh is its last block.
  return text.insert(text.size() - 5, more);
}

// The one bone that the assignments in Skinned name. It stands in front of the skin, so the name
// is already defined when the skin is read.
const std::string kBones = "*GEOMOBJECT {\n*NODE_NAME \"Bip01\"\n}\n";

// A triangle with one vertex of each kind: vertex 0 is rigid on the bone, vertex 1 blends two
// halves of the same bone, and vertex 2 is counted but never assigned. Its position samples need
// *SCENE_TICKSPERFRAME, so the text loads only after a scene block; one row uses it alone to show
// that refusal.
std::string Skinned() {
  return kBones +
         "*GEOMOBJECT {\n*NODE_NAME \"Skin\"\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n"
         "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n"
         "*MESH_VERTEX 2 0 1 0\n}\n*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n}\n"
         "*TM_ANIMATION {\n*CONTROL_POS_SAMPLE 0 1 2 3\n*CONTROL_POS_SAMPLE 160 1 2 3\n}\n"
         "*PHYSIQUE_NUMVERTEXASSIGNMENT 3\n*PHYSIQUE_VERTEXASSIGNMENT_LIST {\n"
         "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 0 \"Bip01\"\n"
         "*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE 1 {\n"
         "*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE 2\n*PHYSIQUE_VERTEXASSIGNMENT_NODELIST {\n"
         "*PHYSIQUE_VERTEXASSIGNMENT_NODE 0 0.5 \"Bip01\"\n"
         "*PHYSIQUE_VERTEXASSIGNMENT_NODE 1 0.5 \"Bip01\"\n}\n}\n}\n}\n";
}

// A row with a refusal expects E_FAIL and no header, and its result and objects are not read. A
// row with a null refusal is judged by result and objects instead.
struct DamagedCase {
  const char* name;
  std::string text;
  const char* refusal;  // part of the message of a refused file; null when it must load
  HRESULT result;       // for a file that loads
  int objects;          // for a file that loads: how many objects it builds
};

TEST(DamagedAseFile, EveryKindOfDamageIsRefusedOrReadSafely) {
  const std::string s = SceneBlock();
  // The full box has 8 vertices, 12 faces, 24 texture vertices and normals. Valid indices end one
  // below each count, so the rows use 8, 12 and 24 as the smallest bad values.
  const std::string box = BoxGeomObject(BoxOptions());
  const std::string bare = BoxGeomObject({"Box", false, false, -1, false});
  const std::string skinned = s + Skinned();
  // 300 bytes is over the 259 byte limit for names. For a bitmap the limit applies to the file
  // name and not to its folders, so the row with a long folder and a.bmp has to load.
  const std::string longName(300, 'n');
  const DamagedCase cases[] = {
      // Files that end inside a block are refused, naming the outer block and its line.
      {"ends inside *SCENE", Cut(s, "*SCENE_FRAMESPEED"),
       "the file ends inside *SCENE opened at line 1", S_OK, 0},
      {"ends inside *MATERIAL", s + "*MATERIAL 0 {\n*MATERIAL_DIFFUSE 0.5 0.5",
       "the file ends inside *MATERIAL 0 opened at line ", S_OK, 0},
      {"ends inside *GEOMOBJECT", Cut(s + bare, "*MESH_VERTEX    5"),
       "the file ends inside *GEOMOBJECT \"Box\" opened at line ", S_OK, 0},
      {"ends inside *MESH_FACE_LIST", Cut(s + bare, "*MESH_FACE    5:"),
       "the file ends inside *GEOMOBJECT \"Box\"", S_OK, 0},
      {"ends inside *MESH_NORMALS", Cut(s + box, "*MESH_FACENORMAL 3"),
       "the file ends inside *GEOMOBJECT \"Box\"", S_OK, 0},
      {"ends inside *TM_ANIMATION", Cut(skinned, "*CONTROL_POS_SAMPLE 0 1 2 3"),
       "the file ends inside *GEOMOBJECT \"Skin\"", S_OK, 0},
      {"ends inside a blended assignment", Cut(skinned, "NODE 0 0.5 \"Bip01\"\n"),
       "the file ends inside *GEOMOBJECT \"Skin\"", S_OK, 0},
      {"ends inside a number line", Cut(s + bare, "*MESH_VERTEX    4\t-1.0"),
       "the file ends inside *GEOMOBJECT \"Box\"", S_OK, 0},
      // The name line of a cut file reads as "EOF" (the line reader's rule).
      {"ends inside a name line", "*GEOMOBJECT {\n*NODE_NAME \"Bip",
       "the file ends inside *GEOMOBJECT \"EOF\" opened at line 1", S_OK, 0},
      // Indices at or beyond their counts.
      {"vertex index at the count", Replace(s + bare, "*MESH_VERTEX    7", "*MESH_VERTEX 8"),
       "*MESH_VERTEX: index 8 is beyond the 8 vertices", S_OK, 0},
      {"negative vertex index", Replace(s + bare, "*MESH_VERTEX    7", "*MESH_VERTEX -1"),
       "index -1 is beyond", S_OK, 0},
      {"face corner beyond the vertices", Replace(s + bare, "C:    3", "C:    8"),
       "*MESH_FACE: corner 8 is beyond the 8 vertices", S_OK, 0},
      {"more faces than counted", Replace(s + bare, "*MESH_NUMFACES 12", "*MESH_NUMFACES 11"),
       "more faces than the 11 of *MESH_NUMFACES", S_OK, 0},
      {"texture vertex beyond", Replace(s + box, "*MESH_TVERT 23", "*MESH_TVERT 24"),
       "*MESH_TVERT: index 24 is beyond the 24 texture vertices", S_OK, 0},
      {"texture face beyond", Replace(s + box, "*MESH_TFACE 11", "*MESH_TFACE 12"),
       "*MESH_TFACE: index 12 is beyond the 12 texture faces", S_OK, 0},
      {"texture face corner beyond", Replace(s + box, "*MESH_TFACE 0\t0", "*MESH_TFACE 0\t24"),
       "*MESH_TFACE: corner 24 is beyond the 24 texture vertices", S_OK, 0},
      {"vertex count lowered after the faces", AfterMesh(s + bare, "*MESH_NUMVERTEX 2\n"),
       "line 7, *GEOMOBJECT \"Box\": face 0 has corner 2 beyond the 2 vertices", S_OK, 0},
      {"fewer texture faces than faces",
       Replace(Replace(s + box, "*MESH_NUMTVFACES 12", "*MESH_NUMTVFACES 11"), "*MESH_TFACE 11",
               "*MESH_TFACE 10"),
       "the 12 faces have only 11 texture faces", S_OK, 0},
      {"vertex normal beyond", Replace(s + box, "*MESH_VERTEXNORMAL 7", "*MESH_VERTEXNORMAL 8"),
       "*MESH_VERTEXNORMAL: vertex 8 is beyond the 8 vertices", S_OK, 0},
      {"Physique vertex beyond", Replace(skinned, "RIGIDTYPE 0 \"Bip01\"", "RIGIDTYPE 3 \"Bip01\""),
       "index 3 is beyond the 3 vertex assignments", S_OK, 0},
      {"blended vertex beyond", Replace(skinned, "BLENDED_RIGIDTYPE 1", "BLENDED_RIGIDTYPE 9"),
       "*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE: index 9", S_OK, 0},
      {"pair beyond its count", Replace(skinned, "NODE 1 0.5", "NODE 2 0.5"),
       "pair 2 is beyond the 2 bones given for vertex 1", S_OK, 0},
      {"pair before its count", Replace(skinned, "*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE 2", ""),
       "pair 0 is beyond the 0 bones", S_OK, 0},
      {"material reference beyond",
       s + "*MATERIAL 0 {\n}\n" +
           Replace(box, "*MESH_NUMVERTEX", "*MATERIAL_REF 1\n*MESH_NUMVERTEX"),
       "line 18, *MATERIAL_REF \"Box\": material 1 is beyond the 1 materials", S_OK, 0},
      // Lines of objects after the first, and of the last of two references.
      {"material reference beyond in a later object",
       s + "*MATERIAL 0 {\n}\n" + box + BoxGeomObject({"Box2", true, true, 1, false}),
       "line 266, *MATERIAL_REF \"Box2\": material 1 is beyond the 1 materials", S_OK, 0},
      {"the last of two material references",
       s + "*MATERIAL 0 {\n}\n" + box +
           Replace(BoxGeomObject({"Box2", true, true, 0, false}), "*MATERIAL_REF 0",
                   "*MATERIAL_REF 0\n\t*MATERIAL_REF 2"),
       "line 267, *MATERIAL_REF \"Box2\": material 2 is beyond the 1 materials", S_OK, 0},
      {"vertex count lowered in a later object",
       s + bare +
           AfterMesh(BoxGeomObject({"Box2", false, false, -1, false}), "*MESH_NUMVERTEX 2\n"),
       "line 44, *GEOMOBJECT \"Box2\": face 0 has corner 2 beyond the 2 vertices", S_OK, 0},
      // Counts no file can fill.
      {"vertex count above 65536", Replace(s + bare, "*MESH_NUMVERTEX 8", "*MESH_NUMVERTEX 65537"),
       "the count 65537 is above the limit of 65536", S_OK, 0},
      {"count beyond int32", Replace(s + bare, "*MESH_NUMVERTEX 8", "*MESH_NUMVERTEX 2147483648"),
       "the number is out of range", S_OK, 0},
      {"negative count", Replace(s + bare, "*MESH_NUMVERTEX 8", "*MESH_NUMVERTEX -8"),
       "the count -8 is negative", S_OK, 0},
      {"huge face count", Replace(s + bare, "*MESH_NUMFACES 12", "*MESH_NUMFACES 2000000000"),
       "*MESH_FACE_LIST: the count 2000000000 is larger than the file can hold", S_OK, 0},
      {"huge texture vertex count",
       Replace(s + box, "*MESH_NUMTVERTEX 24", "*MESH_NUMTVERTEX 1500000000"),
       "larger than the file can hold", S_OK, 0},
      {"huge assignment count",
       Replace(skinned, "*PHYSIQUE_NUMVERTEXASSIGNMENT 3",
               "*PHYSIQUE_NUMVERTEXASSIGNMENT 2000000000"),
       "larger than the file can hold", S_OK, 0},
      {"huge bone count", Replace(skinned, "NUMNODE 2", "NUMNODE 2000000000"),
       "larger than the file can hold", S_OK, 0},
      // Missing and extra braces.
      // The unclosed object takes the rest of the file and is still open at its end.
      {"object without its closing brace", s + Cut(bare, "*MESH_NUMVERTEX 8") + "\n" + bare,
       "the file ends inside *GEOMOBJECT \"Box\" opened at line 7", S_OK, 0},
      {"object without its opening brace", "*GEOMOBJECT *NODE_NAME \"A\"\n" + s + bare, nullptr,
       S_OK, 2},
      // Its depth goes below 0 and comes back at the scene's opening brace.
      {"object opening with a closing brace", "*GEOMOBJECT }\n" + s + bare, nullptr, S_OK, 2},
      {"stray closing braces at the top level", "}\n}\n" + s + "}\n" + bare, nullptr, S_OK, 1},
      {"face list without its opening brace",
       s + Replace(bare, "*MESH_FACE_LIST {", "*MESH_FACE_LIST"), nullptr, S_OK, 1},
      {"scene without its closing brace", Replace(s, "}\n", "") + bare + bare, nullptr, S_OK, 1},
      // The normals end at the mesh's brace, which leaves the object open at the end.
      {"normals without their closing brace", s + WithoutNormalsEnd(box),
       "the file ends inside *GEOMOBJECT \"Box\" opened at line 7", S_OK, 0},
      // Values that are not what their keyword needs.
      {"a position that is not a number",
       Replace(s + bare, "*MESH_VERTEX    4\t-1.0000", "*MESH_VERTEX 4 abc"),
       "*MESH_VERTEX: a number was expected", S_OK, 0},
      {"unused values that are not numbers",
       s + Replace(bare, "*NODE_TM {", "*NODE_TM {\n*TM_POS x y z\n*TM_ROTANGLE ?"), nullptr, S_OK,
       1},
      {"samples before the ticks per frame", Skinned(),
       "*CONTROL_POS_SAMPLE: *SCENE_TICKSPERFRAME is 0", S_OK, 0},
      {"name of 300 bytes", "*GEOMOBJECT {\n*NODE_NAME \"" + longName + "\"\n}\n",
       "*NODE_NAME: the name is longer than 259 bytes", S_OK, 0},
      {"bitmap name of 300 bytes", "*MATERIAL 0 {\n*BITMAP \"C:\\" + longName + ".bmp\"\n}\n",
       "*BITMAP: the file name is longer than 259 bytes", S_OK, 0},
      {"long bitmap path with a short name",
       "*MATERIAL 0 {\n*BITMAP \"C:\\" + longName + "\\a.bmp\"\n}\n", nullptr, S_OK, 0},
  };
  for (const DamagedCase& c : cases) {
    // Each row runs with both line endings and expects the same message, so line numbers may not
    // depend on the carriage returns.
    for (const bool crlf : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (crlf ? " (CR LF)" : " (LF)"));
      // Made anew for each load, so the message count below covers this load only.
      ScopedRecordingUi ui;
      LoadedAse loaded;
      LoadText(loaded, crlf ? Crlf(c.text) : c.text, "damaged.ase");
      ExpectSound(loaded);
      if (c.refusal != nullptr) {
        // A refusal must not leave a half-built scene behind: the result is a failure and the
        // header is gone.
        EXPECT_EQ(loaded.result, E_FAIL);
        EXPECT_FALSE(loaded.scene.header);
        // Exactly one message is allowed, and the ASSERT also protects the access to messages[0]
        // that follows.
        ASSERT_EQ(ui.ui.messages.size(), 1u);
        EXPECT_NE(ui.ui.messages[0].text.find(c.refusal), std::string::npos)
            << ui.ui.messages[0].text;
        // Searching backward from position 0 can match only at the start, so this tests that the
        // message begins with the quoted file name.
        EXPECT_EQ(ui.ui.messages[0].text.rfind("\"damaged.ase\": ", 0), 0u);
      } else {
        EXPECT_EQ(loaded.result, c.result) << loaded.reason;
        ASSERT_TRUE(loaded.scene.header);
        EXPECT_EQ(loaded.scene.ObjectCount(), c.objects);
        // A plain S_OK has to be silent as well: damage that the reader tolerates shows the user
        // nothing.
        if (c.result == S_OK) {
          EXPECT_TRUE(ui.ui.messages.empty());
        }
      }
    }
  }
}

TEST(DamagedAseFile, EveryPrefixOfTheRigLoadsOrFailsSoundly) {
  const std::string full = Crlf(test::ReadFixture("rig.ase"));
  // Without this, an empty fixture would leave just one prefix to try and the test would pass
  // without testing anything.
  ASSERT_FALSE(full.empty());
  ScopedRecordingUi ui;
  // Runs from the empty text to the complete file, both included. With CR LF endings some cuts
  // also fall between the two characters of a line end.
  for (std::size_t n = 0; n <= full.size(); ++n) {
    LoadedAse loaded;
    LoadText(loaded, std::string_view(full).substr(0, n), "prefix.ase");
    // These two are the only results allowed; another success or error code counts as a failure
    // too.
    ASSERT_TRUE(loaded.result == S_OK || loaded.result == E_FAIL) << n;
    ExpectSound(loaded);
    // Stops at the first bad prefix and gives its length, which is enough to rebuild the input.
    if (HasFatalFailure()) FAIL() << "prefix of " << n << " bytes";
  }
}

TEST(DamagedAseFile, RandomlyMutatedFilesLoadOrFailSoundly) {
  // Joins the fixture with a second scene block, a skinned object and a full box, so that random
  // edits can hit materials, weights, normals and texture faces as well as plain meshes.
  const std::string base =
      test::ReadFixture("rig.ase") + SceneBlock() + Skinned() + BoxGeomObject(BoxOptions());
  // Characters that matter to a parser of this format: digits, signs, braces, quotes, the keyword
  // star, white space and a byte outside ASCII. The slash after \xFF also ends the hex escape, as
  // it is not a hex digit.
  const char kBytes[] = "0123456789-+.e{}*\"\\ \t\r\n\xFF/";
  // A fixed seed lets a failing trial be repeated. All trials draw from this one generator, so
  // trial n depends on every draw before it, and an added draw changes all later texts.
  std::mt19937 rng(20240611);
  ScopedRecordingUi ui;
  for (int trial = 0; trial < 1500; ++trial) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // The size cannot be zero here: at most four edits remove at most 39 characters each, far
      // fewer than base holds.
      const std::size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0:
          // Subtracting 1 leaves out the terminating zero of the array.
          text[at] = kBytes[rng() % (sizeof kBytes - 1)];
          break;
        case 1:
          // Removes 0 to 39 characters; near the end of the text erase stops at the end by itself.
          text.erase(at, rng() % 40);
          break;
        case 2:
          // Copies up to 79 characters from one place to another, which can repeat keywords, split
          // lines or unbalance braces. substr returns a separate string, so inserting it into its
          // own source is well defined.
          text.insert(at, text.substr(rng() % text.size(), rng() % 80));
          break;
        default:
          // The number lies between -1000 and 198999, so it can be negative or above the 65536
          // vertex limit. Placed next to existing digits it forms larger numbers still.
          text.insert(at, std::to_string(static_cast<int>(rng() % 200000) - 1000));
          break;
      }
    }
    LoadedAse loaded;
    LoadText(loaded, text, "mutated.ase");
    ASSERT_TRUE(loaded.result == S_OK || loaded.result == E_FAIL) << trial;
    ExpectSound(loaded);
    // The trial number identifies the failing input, because the seed is fixed.
    if (HasFatalFailure()) FAIL() << "trial " << trial;
  }
}

}  // namespace
}  // namespace tervalo
