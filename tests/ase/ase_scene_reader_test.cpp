/*
 * Feeds short ASE scene texts to ReadAseDocument and compares the document it builds, or the
 * status and reason of a refusal, with values worked out by hand. The tests share no state: each
 * builds its own text. CountAseBlocks, the first pass over a text, is checked against a plain
 * word-by-word count on fixed, fixture and pseudo-random texts. The last test is table driven:
 * HotListText wraps one changed line into a complete text, ReadHotList reads that back as a
 * compact string, and the string must match the table. Refusals quote a line of the text, so
 * adding a line to a text's head shifts the expected reasons.
 */
#include "ase/ase_scene_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ase/ase_stream.h"
#include "ase/ase_token.h"
#include "charfile/file_io.h"

#include "ase_test_util.h"

namespace tervalo {
namespace {

using test::SceneBlock;

// The status check is a non-fatal EXPECT, so after an unexpected refusal the test goes on with
// whatever the document holds. Callers therefore guard their first element access with an ASSERT
// on the size or with at(), which throws instead of reading past the end.
AseDocument Read(const std::string& text, HRESULT expected = S_OK) {
  AseDocument doc;
  std::string reason;
  // Streaming the reason makes a failed check show which line and keyword the reader refused.
  EXPECT_EQ(ReadAseDocument(text, &doc, &reason), expected) << reason;
  return doc;
}

// The numbers are multiples of one half and so exact as floats, which is why plain equality is
// enough. The background line has no expectation of its own; it only must not disturb the values
// around it.
TEST(AseSceneReader, SceneValuesAndFirstFrameAsAConvertedWord) {
  const AseDocument doc = Read(
      "*SCENE {\n*SCENE_FIRSTFRAME 2.5x\n*SCENE_LASTFRAME 40\n*SCENE_FRAMESPEED 30.5\n"
      "*SCENE_TICKSPERFRAME 160\n*SCENE_BACKGROUND_STATIC 0.1 0.2 0.3\n}\n");
  // Conversion stops at the x and the rest of the word is dropped. Sample times follow a stricter
  // rule: in the hot-line table below, a time of "160x" is refused, so the two kinds of number
  // must not be read by one common rule.
  EXPECT_EQ(doc.firstFrame, 2.5f);
  EXPECT_EQ(doc.lastFrame, 40.0f);
  EXPECT_EQ(doc.frameSpeed, 30.5f);
  EXPECT_EQ(doc.ticksPerFrame, 160.0f);
}

// Everything stands on one line, so only the brace can end the block, not a line end.
TEST(AseSceneReader, TheSceneBlockEndsAtItsFirstClosingBrace) {
  const AseDocument doc =
      Read("*SCENE { *SCENE_LASTFRAME 5 } *SCENE_FRAMESPEED 99 *GEOMOBJECT { *NODE_NAME a\n}\n");
  EXPECT_EQ(doc.lastFrame, 5.0f);
  EXPECT_EQ(doc.frameSpeed, 0.0f);  // outside the block: dropped at the top level
  // The top level skips a keyword it has no use for and goes on, so the object further along the
  // same line is still read.
  ASSERT_EQ(doc.objects.size(), 1u);
}

// One body of a material block and the material it must give. The colours' fourth component is 0
// in the expectations, in white as well, so whitening must not set it to 1.
struct MaterialCase {
  const char* name;
  std::string body;
  MaterialColor ambient, diffuse, specular;
  // The file name without its directories, or an empty string when the body names no bitmap.
  const char* bitmap;
};

// Values are applied in file order, and a bitmap counts as setting ambient, diffuse and specular
// to white. In the sub-material case diffuse goes 0.4 0.5 0.6, then 0.1 0.1 0.1, then white when
// sub.tga is met; the second sub-material then changes specular alone to 0.2. Reading the bitmap
// after the colours, whatever their order in the file, would break the case where a colour follows
// it.
TEST(AseSceneReader, MaterialColoursBitmapsAndTheLastValueWins) {
  const MaterialColor white{1, 1, 1, 0}, zero{0, 0, 0, 0};
  const MaterialCase cases[] = {
      {"colours only",
       "*MATERIAL_AMBIENT 0.1 0.2 0.3 *MATERIAL_DIFFUSE 0.4 0.5 0.6\n"
       "*MATERIAL_SPECULAR 0.7 0.8 0.9\n",
       {0.1f, 0.2f, 0.3f, 0},
       {0.4f, 0.5f, 0.6f, 0},
       {0.7f, 0.8f, 0.9f, 0},
       ""},
      {"bitmap after the colours whitens them",
       "*MATERIAL_AMBIENT 0.1 0.2 0.3\n*MATERIAL_DIFFUSE 0.4 0.5 0.6\n*MAP_DIFFUSE {\n"
       "*BITMAP \"C:\\maps\\skin.bmp\"\n}\n",
       white, white, white, "skin.bmp"},
      {"a colour after the bitmap overrides it again",
       "*BITMAP \"a.bmp\"\n*MATERIAL_DIFFUSE 0.4 0.5 0.6\n",
       white,
       {0.4f, 0.5f, 0.6f, 0},
       white,
       "a.bmp"},
      {"sub-materials read into the enclosing material",
       "*MATERIAL_DIFFUSE 0.4 0.5 0.6\n*SUBMATERIAL 0 {\n*MATERIAL_DIFFUSE 0.1 0.1 0.1\n"
       "*MAP_DIFFUSE {\n*BITMAP \"C:\\sub.tga\"\n}\n}\n*SUBMATERIAL 1 {\n"
       "*MATERIAL_SPECULAR 0.2 0.2 0.2\n}\n",
       white,
       white,
       {0.2f, 0.2f, 0.2f, 0},
       "sub.tga"},
      {"no values", "", zero, zero, zero, ""},
  };
  for (const MaterialCase& c : cases) {
    // The number 3 on a lone material shows that the number is taken from the file and is not the
    // material's position in the list.
    const AseDocument doc = Read("*MATERIAL 3 {\n" + c.body + "}\n");
    // The size stays 1 for the case with two sub-materials too: they write into the enclosing
    // material and add no entry of their own.
    ASSERT_EQ(doc.materials.size(), 1u) << c.name;
    const AseMaterial& m = doc.materials[0];
    EXPECT_EQ(m.number, 3) << c.name;
    EXPECT_EQ(m.material.ambient, c.ambient) << c.name;
    EXPECT_EQ(m.material.diffuse, c.diffuse) << c.name;
    EXPECT_EQ(m.material.specular, c.specular) << c.name;
    // No body gives emissive or power, so both must stay zero, also where a bitmap whitens the
    // other three colours.
    EXPECT_EQ(m.material.emissive, zero) << c.name;
    EXPECT_EQ(m.material.power, 0.0f) << c.name;
    EXPECT_STREQ(m.bitmap, c.bitmap) << c.name;
  }
}

// A material's name is cut at the first blank even inside quotes, and the opening quote is kept.
// Node names differ: there "Bip01 Spine" is read whole and without its quotes.
TEST(AseSceneReader, MaterialNameIsTheFirstWordAndTilingDefaultsToZero) {
  const std::string text =
      "*MATERIAL_LIST {\n*MATERIAL_COUNT 2\n*MATERIAL 0 {\n*MATERIAL_NAME \"Skin Material\"\n"
      "*UVW_U_OFFSET 0.25 *UVW_V_OFFSET -0.5 *UVW_U_TILING 2 *UVW_V_TILING 3\n}\n"
      "*MATERIAL 1 {\n*MATERIAL_NAME Plain\n}\n}\n";
  const AseDocument doc = Read(text);
  ASSERT_EQ(doc.materials.size(), 2u);
  EXPECT_STREQ(doc.materials[0].name, "\"Skin");
  EXPECT_EQ(doc.materials[0].uOffset, 0.25f);
  EXPECT_EQ(doc.materials[0].vOffset, -0.5f);
  EXPECT_EQ(doc.materials[0].uTiling, 2.0f);
  EXPECT_EQ(doc.materials[0].vTiling, 3.0f);
  EXPECT_STREQ(doc.materials[1].name, "Plain");
  // The second material gives no tiling and gets 0, not 1, so whoever uses the value has to expect
  // a zero here.
  EXPECT_EQ(doc.materials[1].uTiling, 0.0f);
  // The list, count and name keywords also begin with *MATERIAL, yet only the two blocks count:
  // the first pass compares whole words, not beginnings.
  EXPECT_EQ(CountAseBlocks(text).materials, 2);
}

// The file's second and third axes are exchanged. For a vector this swaps y and z, so 1 2 3
// becomes (1, 3, 2). For the node matrix it swaps the columns within each row and also rows 1 and
// 2 themselves; doing only one of the two would give a matrix that no longer fits the exchanged
// positions.
TEST(AseSceneReader, AxesAreExchangedInPositionsRowsAndNormals) {
  const AseDocument doc = Read(
      "*GEOMOBJECT {\n*NODE_NAME \"N\"\n*NODE_TM {\n*TM_ROW0 1 2 3\n*TM_ROW1 4 5 6\n"
      "*TM_ROW2 7 8 9\n*TM_ROW3 10 11 12\n*TM_POS 9 9 9\n*TM_ROTANGLE 0.5\n}\n"
      "*MESH {\n*MESH_NUMVERTEX 2\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1 2 3\n"
      "*MESH_VERTEX 1 -1 -2 -3\n}\n*MESH_NORMALS {\n*MESH_FACENORMAL 0 0 0 1\n"
      "*MESH_VERTEXNORMAL 1 0.1 0.2 0.3\n*MESH_FACENORMAL 1 5 5 5\n}\n}\n}\n");
  ASSERT_EQ(doc.objects.size(), 1u);
  const AseObject& o = doc.objects[0];
  // The elements not assigned below keep the values of a newly made Matrix4, so the comparison
  // also demands that the reader leaves the fourth column as constructed.
  Matrix4 expected;
  expected.m11 = 1, expected.m12 = 3, expected.m13 = 2;     // file row 0
  expected.m21 = 7, expected.m22 = 9, expected.m23 = 8;     // file row 2
  expected.m31 = 4, expected.m32 = 6, expected.m33 = 5;     // file row 1
  // The translation comes from row 3. Had the 9 9 9 of *TM_POS been used, it would show up in this
  // row.
  expected.m41 = 10, expected.m42 = 12, expected.m43 = 11;  // file row 3
  EXPECT_EQ(o.nodeMatrix, expected);
  ASSERT_EQ(o.vertices.size(), 2u);
  EXPECT_EQ(o.vertices[0], Vector3(1, 3, 2));
  // Negative values show that the exchange changes no sign: -1 -2 -3 becomes (-1, -3, -2).
  EXPECT_EQ(o.vertices[1], Vector3(-1, -3, -2));
  // There is one normal for each of the two vertices, though only vertex 1 has a line of its own.
  ASSERT_EQ(o.normals.size(), 2u);
  // The face normal 1 with 5 5 5 comes after this vertex normal and has the same index, so it
  // would overwrite the value if face normals were stored.
  EXPECT_EQ(o.normals[1], Vector3(0.1f, 0.3f, 0.2f));
  EXPECT_EQ(o.normalGiven, (std::vector<std::uint8_t>{0, 1}));  // face normals were dropped
}

// The texture corners 1 2 3 are stored as 1 3 2, while the mesh face with the same corners keeps
// its order. Code that pairs the two faces corner by corner has to allow for this.
TEST(AseSceneReader, TextureFacesExchangeTheirLastTwoCornersAndFacesDoNot) {
  const AseDocument doc = Read(
      "*GEOMOBJECT {\n*MESH {\n*MESH_NUMVERTEX 4\n*MESH_NUMFACES 1\n*MESH_FACE_LIST {\n"
      "*MESH_FACE 0: A: 1 B: 2 C: 3 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 4\n}\n"
      "*MESH_NUMTVERTEX 4\n*MESH_TVERTLIST {\n*MESH_TVERT 2 0.25 0.75 0.5\n}\n"
      "*MESH_NUMTVFACES 1\n*MESH_TFACELIST {\n*MESH_TFACE 0 1 2 3\n}\n}\n}\n");
  // at() makes a missing object end the test with an exception instead of reading outside the
  // vector.
  const AseObject& o = doc.objects.at(0);
  ASSERT_EQ(o.faces.size(), 1u);
  EXPECT_EQ(o.faces[0].a, 1);
  EXPECT_EQ(o.faces[0].b, 2);
  EXPECT_EQ(o.faces[0].c, 3);
  // The material id stands on the face's own line, behind the edge flags and the smoothing group,
  // and is still attached to that face.
  EXPECT_EQ(o.faces[0].materialId, 4);
  ASSERT_EQ(o.textureFaces.size(), 1u);
  EXPECT_EQ(o.textureFaces[0].a, 1);
  EXPECT_EQ(o.textureFaces[0].b, 3);
  EXPECT_EQ(o.textureFaces[0].c, 2);
  EXPECT_EQ(o.textureVertices[2].u, 0.25f);
  EXPECT_EQ(o.textureVertices[2].v, 0.75f);  // the third value is dropped
}

// Times are ticks divided by the scene's ticks per frame: 320 gives frame 2 and 480 gives frame 3,
// so the scene block, at 160 ticks a frame, has to come before the samples.
TEST(AseSceneReader, SamplesAreInFramesAndRotationsFollowTheAxisAngleRule) {
  const AseDocument doc = Read(SceneBlock() +
                               "*GEOMOBJECT {\n*TM_ANIMATION {\n*NODE_NAME \"N\"\n"
                               "*CONTROL_POS_TRACK {\n*CONTROL_POS_SAMPLE 320 1 2 3\n}\n"
                               "*CONTROL_ROT_TRACK {\n*CONTROL_ROT_SAMPLE 480 0.5 0 2 0.6\n"
                               "*CONTROL_ROT_SAMPLE 480 0 1 0 0.2\n}\n"
                               "*CONTROL_SCALE_TRACK {\n*CONTROL_SCALE_SAMPLE 0 1 1 1\n}\n}\n}\n");
  const AseObject& o = doc.objects.at(0);
  ASSERT_EQ(o.positionSamples.size(), 1u);
  EXPECT_EQ(o.positionSamples[0].time, 2.0f);
  // Position samples get the same exchange of y and z as vertices do.
  EXPECT_EQ(o.positionSamples[0].position, Vector3(1, 3, 2));
  // Two samples of the same time are both kept, in file order.
  ASSERT_EQ(o.rotationSamples.size(), 2u);
  // The file gives an axis and then an angle. The quaternion uses the negative half angle: for 0.6
  // radians, w is cos(-0.3) and the axis is multiplied by sin(-0.3), with its y and z exchanged.
  const Quaternion& q = o.rotationSamples[0].rotation;
  EXPECT_EQ(o.rotationSamples[0].time, 3.0f);
  EXPECT_FLOAT_EQ(q.w, std::cos(-0.3f));
  EXPECT_FLOAT_EQ(q.x, std::sin(-0.3f) * 0.5f);  // the axis is not normalised
  EXPECT_FLOAT_EQ(q.y, std::sin(-0.3f) * 2.0f);  // file z
  // Exact equality works here because a zero product compares equal whatever its sign.
  EXPECT_EQ(q.z, std::sin(-0.3f) * 0.0f);        // file y
  EXPECT_EQ(o.rotationSamples[1].time, 3.0f);
  // The second sample has the angle 0.2 about file y, so z is sin(-0.1) by itself: a sample is
  // taken as it stands and is not combined with the one before it.
  EXPECT_FLOAT_EQ(o.rotationSamples[1].rotation.z, std::sin(-0.1f));
  EXPECT_EQ(o.name[0], '\0');  // the animation's node name is dropped
}

// The first block gives samples at 0 and 160 ticks, the second only one at 160. One remaining
// sample shows that the whole list is replaced; merging by time would leave two. The samples also
// stand directly in the animation block, without a track block around them.
TEST(AseSceneReader, ASecondAnimationBlockReplacesTheSamples) {
  const AseDocument doc = Read(SceneBlock() +
                               "*GEOMOBJECT {\n*TM_ANIMATION {\n*CONTROL_POS_SAMPLE 0 1 1 1\n"
                               "*CONTROL_POS_SAMPLE 160 1 1 1\n}\n*TM_ANIMATION {\n"
                               "*CONTROL_POS_SAMPLE 160 2 2 2\n}\n}\n");
  ASSERT_EQ(doc.objects.at(0).positionSamples.size(), 1u);
  // All three values are equal, so the exchange of axes plays no part in this check.
  EXPECT_EQ(doc.objects[0].positionSamples[0].position, Vector3(2, 2, 2));
}

// Names are looked up when their line is read, among the objects that exist by then, the one being
// read included. The five objects become 0 "Skin", 1 "Bip01", 2 "Bip01 Spine" (at first "Temp"), 3
// "Child" and 4 a second "Bip01". Nothing is looked up again later, so the order of the objects in
// the file decides which links are found.
TEST(AseSceneReader, NamesAreFoundAmongTheObjectsReadSoFar) {
  const AseDocument doc = Read(
      "*GEOMOBJECT {\n*NODE_NAME \"Skin\"\n*NODE_PARENT \"Bip01\"\n"
      "*PHYSIQUE_NUMVERTEXASSIGNMENT 2\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 0 \"Bip01\"\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 1 \"Skin\"\n}\n"
      "*GEOMOBJECT {\n*NODE_NAME \"Bip01\"\n}\n"
      "*GEOMOBJECT {\n*NODE_NAME \"Temp\"\n*NODE_NAME \"Bip01 Spine\"\n*NODE_PARENT \"Bip01\"\n}\n"
      "*GEOMOBJECT {\n*NODE_NAME \"Child\"\n*NODE_PARENT \"Temp\"\n"
      "*PHYSIQUE_NUM_VERTEX_ASSIGNMENT 1\n*PHYSIQUE_VERTEX_ASSIGNMENT 0 \"Bip01 Spine\"\n}\n"
      "*GEOMOBJECT {\n*NODE_NAME \"Bip01\"\n*NODE_PARENT \"Bip01\"\n}\n");
  ASSERT_EQ(doc.objects.size(), 5u);
  // A skinned mesh before its bones: the bone is not found yet and names no object.
  EXPECT_EQ(doc.objects[0].parentIndex, -1);
  // The parent's name is kept even though no index was found for it.
  EXPECT_STREQ(doc.objects[0].parentName, "Bip01");
  EXPECT_EQ(doc.objects[0].physique[0].links, (std::vector<BoneWeight>{{1.0f, kNoBone, 0}}));
  // "Skin" is the object being read, so a vertex can be bound to its own mesh, here index 0.
  EXPECT_EQ(doc.objects[0].physique[1].links, (std::vector<BoneWeight>{{1.0f, 0, 0}}));
  EXPECT_EQ(doc.objects[2].parentIndex, 1);
  EXPECT_STREQ(doc.objects[2].name, "Bip01 Spine");
  EXPECT_EQ(doc.objects[3].parentIndex, -1);  // "Temp" was renamed: its last name counts
  // The other spelling of the two physique keywords, with an underscore before ASSIGNMENT, is read
  // in the same way, and the name with a blank in it is found whole.
  EXPECT_EQ(doc.objects[3].physique[0].links, (std::vector<BoneWeight>{{1.0f, 2, 0}}));
  // Object 4 has the same name as its parent. The search meets object 1 first, so the object does
  // not become its own parent.
  EXPECT_EQ(doc.objects[4].parentIndex, 1);  // the first object of the name wins
}

// A list's records repeat one keyword; each is still read as the keyword it is, and a refused
// one names its own line.
TEST(AseSceneReader, RepeatedRecordsAreReadEachAsItStands) {
  const std::string head =
      "*GEOMOBJECT {\n*NODE_NAME \"Box\"\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_VERTEX_LIST {\n"
      "*MESH_VERTEX 0 1 2 3\n*MESH_VERTEX 1 4 5 6\n";
  // A keyword that begins as the repeated one does is not a vertex.
  const AseDocument doc =
      Read(head + "*MESH_VERTEXNORMAL 2 7 8 9\n*MESH_VERTEX 2 10 11 12\n}\n}\n}\n");
  ASSERT_EQ(doc.objects.size(), 1u);
  // Vertex 2 comes from its own line alone, and the lines around the foreign keyword are read as
  // if it were not there.
  EXPECT_EQ(doc.objects[0].vertices,
            (std::vector<Vector3>{{1.0f, 3.0f, 2.0f}, {4.0f, 6.0f, 5.0f}, {10.0f, 12.0f, 11.0f}}));

  AseDocument refused;
  std::string reason;
  EXPECT_EQ(ReadAseDocument(head + "*MESH_VERTEX 2 7 8 9\n*MESH_VERTEX 3 1 1 1\n}\n}\n}\n",
                            &refused, &reason),
            E_INVALIDARG);
  EXPECT_EQ(reason, "line 9, *MESH_VERTEX: index 3 is beyond the 3 vertices");
}

// Physique lines that repeat a name text find the bone the name finds at that point of the file:
// renaming the object being read changes what the same text finds.
TEST(AseSceneReader, ARepeatedBoneNameFindsWhatTheNameFindsThere) {
  const std::string text =
      "*GEOMOBJECT {\n*NODE_NAME \"Bone\"\n}\n"
      "*GEOMOBJECT {\n*NODE_NAME \"Skin\"\n*PHYSIQUE_NUMVERTEXASSIGNMENT 4\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 0 \"Next\"\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 1 \"Bone\"\n"
      "*NODE_NAME \"Next\"\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 2 \"Next\"\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE 3 {\n*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE 2\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NODE 0 0.5 \"Bone\"\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NODE 1 0.5 \"Next\"\n}\n";
  const AseDocument doc = Read(text + "}\n");
  ASSERT_EQ(doc.objects.size(), 2u);
  const std::vector<VertexWeights>& physique = doc.objects[1].physique;
  ASSERT_EQ(physique.size(), 4u);
  // The earlier miss stays as it was: the later rename does not mend links already stored.
  EXPECT_EQ(physique[0].links, (std::vector<BoneWeight>{{1.0f, kNoBone, 0}}));
  EXPECT_EQ(physique[1].links, (std::vector<BoneWeight>{{1.0f, 0, 0}}));
  EXPECT_EQ(physique[2].links, (std::vector<BoneWeight>{{1.0f, 1, 0}}));
  // The lines inside a blended block follow the same lookup, so "Next" is found there as object 1
  // too.
  EXPECT_EQ(physique[3].links, (std::vector<BoneWeight>{{0.5f, 0, 0}, {0.5f, 1, 0}}));

  // A name text met before is still checked against the line's other values.
  AseDocument refused;
  std::string reason;
  EXPECT_EQ(
      ReadAseDocument(text + "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 4 \"Bone\"\n}\n",
                      &refused, &reason),
      E_INVALIDARG);
  EXPECT_EQ(reason,
            "line 16, *PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE: index 4 is beyond the 4 "
            "vertex assignments");
}

// The number on a node line is the pair's place in the vertex's list. Pair 1 comes first in the
// file and pair 0 second, yet the stored links are in the order 0, 1.
TEST(AseSceneReader, BlendedAssignmentsFillTheirPairsByPosition) {
  const AseDocument doc = Read(
      "*GEOMOBJECT {\n*NODE_NAME \"Bip01\"\n}\n*GEOMOBJECT {\n*NODE_NAME \"Bip01 Head\"\n}\n"
      "*GEOMOBJECT {\n*NODE_NAME \"Skin\"\n*PHYSIQUE_NUMVERTEXASSIGNMENT 2\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_LIST {\n*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE 1 {\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE 3\n*PHYSIQUE_VERTEXASSIGNMENT_NODELIST {\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NODE 1 0.75 \"Bip01 Head\"\n"
      "*PHYSIQUE_VERTEXASSIGNMENT_NODE 0 0.25 \"Bip01\"\n}\n}\n}\n}\n");
  const AseObject& skin = doc.objects.at(2);
  ASSERT_EQ(skin.physique.size(), 2u);
  // Vertex 0 has no assignment line. Its entry exists because of the declared count of 2, but it
  // has no links.
  EXPECT_TRUE(skin.physique[0].links.empty());
  // Three pairs are declared and two given. The last one stays at weight 0 and bone 0, not
  // kNoBone, so its weight is what shows that it has no effect.
  EXPECT_EQ(skin.physique[1].links,
            (std::vector<BoneWeight>{{0.25f, 0, 0}, {0.75f, 1, 0}, {0.0f, 0, 0}}));
}

// The count can be too high, as in the first text, or too low, as in the second. It may serve as a
// hint for reserving room, but not as the number of objects the reader will deliver.
TEST(AseSceneReader, TheFirstPassCountsWhatTheSecondMayReadDifferently) {
  // A keyword inside a name line is a word to the first pass only.
  const std::string named = "*GEOMOBJECT {\n*NODE_NAME *GEOMOBJECT\n}\n";
  const AseDocument doc = Read(named);
  EXPECT_EQ(CountAseBlocks(named).geomObjects, 2);
  ASSERT_EQ(doc.objects.size(), 1u);
  EXPECT_STREQ(doc.objects[0].name, "*GEOMOBJECT");
  // A value read as a number leaves the rest of its word: here a material block without braces
  // ends after its first keyword and the top level reads an object the first pass never saw.
  const std::string glued = "*MATERIAL 0 *UVW_U_OFFSET 1*GEOMOBJECT {\n}\n";
  const AseDocument joined = Read(glued);
  // To the first pass "1*GEOMOBJECT" is a single word that matches no keyword, hence 0, while the
  // reader takes the 1 as the offset and goes on at the asterisk.
  EXPECT_EQ(CountAseBlocks(glued).geomObjects, 0);
  EXPECT_EQ(joined.materials.at(0).uOffset, 1.0f);
  EXPECT_EQ(joined.objects.size(), 1u);
}

}  // namespace
}  // namespace tervalo

namespace tervalo {
namespace {

// The first pass by its definition: every word classified, comments skipped.
AseBlockCounts CountByWords(std::string_view text) {
  AseBlockCounts counts;
  AseStream stream(text);
  std::string_view word;
  while (stream.ReadWord(&word)) {
    const AseToken token = ClassifyAseToken(word, stream);
    // The comparison adds 0 or 1, so a word raises at most one of the two counts.
    counts.materials += token == AseToken::kMaterial;
    counts.geomObjects += token == AseToken::kGeomObject;
  }
  return counts;
}

// Comment markers are the hard part: they may stand alone, be glued to a word or a keyword, stay
// unclosed, or close without having been opened. The fixed texts cover these forms one at a time
// and the random ones mix them.
TEST(CountAseBlocks, CountsAsClassifyingEveryWordWould) {
  std::vector<std::string> texts = {
      "*MATERIAL *GEOMOBJECT\n*GEOMOBJECT",
      "/* *GEOMOBJECT */ *GEOMOBJECT",
      "/**/ *GEOMOBJECT /* x*/ *MATERIAL */ *MATERIAL",
      "a/* *GEOMOBJECT */* *GEOMOBJECT",
      "*GEOMOBJECT* x*GEOMOBJECT **GEOMOBJECT *GEOMOBJECT",
      "/*\t*/\n*MATERIAL",
      "/* unclosed *MATERIAL",
      "*/ *MATERIAL /*",
      "*",
      "/*",
      "",
      test::ReadFixture("rig.ase"),
  };
  // With a fixed seed the standard prescribes the generator's output, and the plain remainders
  // below add no library-dependent distribution, so a failing text comes up again on the next run
  // and on other platforms.
  std::mt19937 rng(5);
  // Rows of a fixed width let std::size count the pieces. The longest, *GEOMOBJECT, needs 12 bytes
  // with its terminator, so a longer piece may need a wider row.
  const char pieces[][14] = {"*MATERIAL", "*GEOMOBJECT", "/*", "*/", "*",
                             "/",         " ",           "\n", "x",  "\t"};
  for (int t = 0; t < 3000; ++t) {
    std::string text;
    // Between 0 and 11 pieces, so the empty text occurs as well. They are joined without blanks;
    // words are parted only where a blank, tab or line end is drawn, which makes glued keywords
    // and markers frequent.
    const int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const AseBlockCounts fast = CountAseBlocks(text);
    const AseBlockCounts reference = CountByWords(text);
    // The text itself is streamed, since the random ones have no name to find them by.
    EXPECT_EQ(fast.materials, reference.materials) << text;
    EXPECT_EQ(fast.geomObjects, reference.geomObjects) << text;
  }
}

// The hot lists' lines as exporters write them, with one line changed at each place of its form:
// the reader that takes the usual form must hand every other one, at its start, to the general
// reader, so values, messages and their line numbers are the general reader's. Each text has
// three records: a usual one, the changed one, a usual one.
enum class HotList {
  // A new list needs a case in both HotListText and ReadHotList. Neither switch has a default, so
  // without one the text would lack its records or the result would stay empty.
  kFaces,
  kNormals,
  kPhysique,
  kVertices,
  kTextureVertices,
  kTextureFaces,
  kPositionSamples,
  kRotationSamples
};

// The expected string holds either the records read or the refusal's reason, so one comparison
// covers both outcomes.
struct HotLineCase {
  HotList list;
  const char* line;       // the second record, in place of the usual one
  const char* expected;   // what was read (see ReadHotList), or the reason it was refused
  // The rows that set this expect the object to be reported as unclosed, since its closing braces
  // are missing too.
  bool endsText = false;  // the text ends right after the line, without a line end
};

std::string HotListText(HotList list, const std::string& line, bool endsText) {
  std::string text =
      "*GEOMOBJECT {\n*NODE_NAME \"Bip01\"\n}\n*GEOMOBJECT {\n*NODE_NAME \"Bip02\"\n}\n"
      "*GEOMOBJECT {\n*NODE_NAME \"m\"\n*MESH {\n*MESH_NUMVERTEX 4\n*MESH_NUMFACES 3\n"
      "*MESH_VERTEX_LIST {\n";  // lines 1 to 12
  if (list != HotList::kVertices) text += "}\n";
  // Samples need the ticks per frame: three lines more before the objects.
  if (list == HotList::kPositionSamples || list == HotList::kRotationSamples) {
    text = "*SCENE {\n*SCENE_TICKSPERFRAME 160\n}\n" + text + "}\n*TM_ANIMATION {\n";
  }
  // The rest begins with the line end that closes the changed line, so leaving it out makes the
  // text stop at the line's last character, with nothing after it to end a word or a block.
  const auto finish = [&](const char* rest) {
    text += line;
    if (!endsText) text += rest;
  };
  switch (list) {
    case HotList::kFaces:
      text +=
          "*MESH_FACE_LIST {\n"
          "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0\t "
          "*MESH_SMOOTHING 1 \t*MESH_MTLID 0\n";
      finish(
          "\n\t\t\t*MESH_FACE    2:    A:    1 B:    2 C:    3 AB:    1 BC:    1 CA:    0\t "
          "*MESH_SMOOTHING 1 \t*MESH_MTLID 2\n}\n}\n}\n");
      break;
    case HotList::kNormals:
      text +=
          "*MESH_NORMALS {\n\t\t\t*MESH_FACENORMAL 0\t0.0000\t0.0000\t1.0000\n"
          "\t\t\t\t*MESH_VERTEXNORMAL 0\t0.1000\t0.2000\t0.3000\n";
      finish("\n\t\t\t\t*MESH_VERTEXNORMAL 2\t0.7000\t0.8000\t-0.9000\n}\n}\n}\n");
      break;
    case HotList::kPhysique:
      text +=
          "}\n*PHYSIQUE_NUMVERTEXASSIGNMENT 3\n*PHYSIQUE_VERTEXASSIGNMENT_LIST {\n"
          "\t\t*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 0 \"Bip01\"\n";
      finish("\n\t\t*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 2 \"Bip02\"\n}\n}\n");
      break;
    case HotList::kVertices:
      text += "\t\t\t*MESH_VERTEX    0\t0.1000\t0.2000\t0.3000\n";
      finish("\n\t\t\t*MESH_VERTEX    2\t0.7000\t0.8000\t-0.9000\n}\n}\n}\n");
      break;
    case HotList::kTextureVertices:
      text +=
          "*MESH_NUMTVERTEX 3\n*MESH_TVERTLIST {\n\t\t\t*MESH_TVERT 0\t0.1000\t0.2000\t0.0000\n";
      finish("\n\t\t\t*MESH_TVERT 2\t0.7000\t-0.8000\t0.0000\n}\n}\n}\n");
      break;
    case HotList::kTextureFaces:
      text +=
          "*MESH_NUMTVERTEX 4\n*MESH_TVERTLIST {\n}\n*MESH_NUMTVFACES 3\n*MESH_TFACELIST {\n"
          "\t\t\t*MESH_TFACE 0\t0\t1\t2\n";
      finish("\n\t\t\t*MESH_TFACE 2\t1\t2\t3\n}\n}\n}\n");
      break;
    case HotList::kPositionSamples:
      text += "*CONTROL_POS_TRACK {\n\t\t\t*CONTROL_POS_SAMPLE 0\t0.1000\t0.2000\t0.3000\n";
      finish("\n\t\t\t*CONTROL_POS_SAMPLE 320\t0.7000\t0.8000\t-0.9000\n}\n}\n}\n");
      break;
    case HotList::kRotationSamples:
      text += "*CONTROL_ROT_TRACK {\n\t\t\t*CONTROL_ROT_SAMPLE 0\t0.0000\t0.6000\t0.8000\t0.1000\n";
      finish("\n\t\t\t*CONTROL_ROT_SAMPLE 320\t1.0000\t0.0000\t0.0000\t0.5000\n}\n}\n}\n");
      break;
  }
  return text;
}

// The mesh's records of the list, or the reason the text was refused: faces "a,b,c/id", normals
// "x,y,z" as stored ("-" for one no line gave) and the number zeroed, links "bone:weight",
// vertices "x,y,z" and texture vertices "u,v" as stored, texture faces "a,b,c".
std::string ReadHotList(HotList list, const std::string& text) {
  AseDocument doc;
  std::string reason;
  if (ReadAseDocument(text, &doc, &reason) != S_OK) return reason;
  // Index 2 is the object "m", behind the two bones.
  const AseObject& m = doc.objects.at(2);
  std::string read;
  const auto add = [&](const std::string& item) { read += (read.empty() ? "" : " ") + item; };
  switch (list) {
    case HotList::kFaces:
      // Faces are listed in the order their lines were read, whatever index a line gives. With the
      // middle keyword misspelt, the record numbered 2 therefore becomes the second entry, the
      // third stays 0,0,0/0, and the misspelt line's *MESH_MTLID goes to the face read before it.
      for (const AseFace& f : m.faces) add(FormatC("%d,%d,%d/%d", f.a, f.b, f.c, f.materialId));
      break;
    case HotList::kNormals:
      for (std::size_t i = 0; i < m.normals.size(); ++i) {
        const Vector3& n = m.normals[i];
        // The mark keeps a vertex without a line apart from one whose normal is zero. A nan among
        // the values gives "0,0,0" and raises the zeroed count, whereas in a vertex line the same
        // nan is refused.
        add(m.normalGiven[i] != 0 ? FormatC("%g,%g,%g", n.x, n.y, n.z) : std::string("-"));
      }
      add(FormatC("zeroed %d", m.zeroedNormals));
      break;
    case HotList::kPhysique:
      for (const VertexWeights& w : m.physique) {
        std::string links;
        for (const BoneWeight& l : w.links) {
          // A name that no object has prints as bone 65535, and a pair declared but not filled
          // prints as "0:0".
          links += FormatC("%s%d:%g", links.empty() ? "" : ",", l.bone, l.weight);
        }
        add(links.empty() ? "-" : links);
      }
      break;
    case HotList::kVertices:
      // Vertices that no line gave are listed as 0,0,0, so the fourth one is visible in the rows
      // although the usual records stop at index 2.
      for (const Vector3& v : m.vertices) add(FormatC("%g,%g,%g", v.x, v.y, v.z));
      break;
    case HotList::kTextureVertices:
      for (const AseTextureVertex& t : m.textureVertices) add(FormatC("%g,%g", t.u, t.v));
      break;
    case HotList::kTextureFaces:
      for (const AseTextureFace& f : m.textureFaces) add(FormatC("%d,%d,%d", f.a, f.b, f.c));
      break;
    case HotList::kPositionSamples:
      for (const AnimKey& k : m.positionSamples) {
        // The time is printed in frames: 160.5 ticks give 1.003125, which appears as 1.00312.
        add(FormatC("%g:%g,%g,%g", k.time, k.position.x, k.position.y, k.position.z));
      }
      break;
    case HotList::kRotationSamples:
      for (const AnimKey& k : m.rotationSamples) {
        // The sign of a zero is printed, so the table fixes it as well. An axis value of 0 times
        // sin(-0.15) gives "-0", while an axis value of -0.0000 gives "0". For the axis 0 0 1 and
        // the angle 0.3, y is sin(-0.15) = -0.149438 and w is 0.988771.
        add(FormatC("%g:%.6g,%.6g,%.6g,%.6g", k.time, k.rotation.x, k.rotation.y, k.rotation.z,
                    k.rotation.w));
      }
      break;
  }
  return read;
}

TEST(AseSceneReader, HotLinesInAnyOtherFormReadAsTheGeneralReaderReadsThem) {
  constexpr HotList kF = HotList::kFaces, kN = HotList::kNormals, kP = HotList::kPhysique,
                    kV = HotList::kVertices, kT = HotList::kTextureVertices,
                    kTF = HotList::kTextureFaces, kPS = HotList::kPositionSamples,
                    kRS = HotList::kRotationSamples;
  const char* const kBlended =
      "\t\t*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE 1 {\n"
      "\t\t\t*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE 2\n"
      "\t\t\t*PHYSIQUE_VERTEXASSIGNMENT_NODELIST {\n"
      "\t\t\t\t*PHYSIQUE_VERTEXASSIGNMENT_NODE 0\t0.6000 \"Bip01\"\n"
      "\t\t\t\t*PHYSIQUE_VERTEXASSIGNMENT_NODE 1\t0.4000 \"Bip02\"\n\t\t\t}\n\t\t}";
  // Returns a copy of the block with the first match replaced and the others left alone, so
  // turning "\n" into "\r\n" changes only the first line end. A pattern that is not found fails
  // the check, and the replace call then throws.
  const auto blended = [&](const char* from, const char* to) {
    std::string text = kBlended;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, std::strlen(from), to);
  };
  // Kept alive for the table's pointers.
  const std::string b[] = {
      kBlended,
      blended("NUMNODE 2", "NUMNODE 3"),
      blended("NUMNODE 2", "NUMNODE 9"),
      blended("NUMNODE 2", "NUMNODE -1"),
      blended("NODE 1\t", "NODE 2\t"),
      blended("NODE 0\t", "NODE 1\t"),
      blended("0.6000", "nan"),
      blended("0.6000", "6e-1"),
      blended("\"Bip02\"", "\"Bip09\""),
      blended("*PHYSIQUE_VERTEXASSIGNMENT_NODELIST ", ""),
      blended("BLENDED_RIGIDTYPE 1", "BLENDED_RIGIDTYPE 5"),
      blended("\t\t\t}\n\t\t}", "\t\t\t}\n\t\t} /* c */"),
      blended("{\n\t\t\t*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE",
              "/* c */ {\n*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE"),
      blended("0.4000 \"Bip02\"", "0.4000"),
      blended("\n", "\r\n"),
  };
  // With kNameSize characters the name is too long to be stored, and the line is refused rather
  // than the name cut short. The table holds only a pointer into this string, so the string has to
  // outlive it.
  const std::string longName = "\t\t*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 1 \"" +
                               std::string(kNameSize, 'x') + "\"";
  // How strictly a value is read depends on its place. A vertex index of 1.5 is read as 1 and
  // leaves .5 as the next value, so 0.4 and 0.5 move up one place. A normal takes whole words and
  // turns what is no number into 0: an index of "x" overwrites vertex 0. When a normal's third
  // value is missing, the next line's keyword is consumed in its place, so that record is lost as
  // well. The last value of a vertex or position sample may have a tail such as ".7", which is
  // skipped.
  const HotLineCase cases[] = {
      // Faces, each place of "*MESH_FACE 1: A: 2 B: 3 C: 0 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1
      // *MESH_MTLID 1" in turn.
      {kF,
       "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF,
       "\t\t\t*MESH_FACE 0001:    A: 0002 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:  2 3 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "line 16, *MESH_FACE: a whole number was expected"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:  0 2 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "line 16, *MESH_FACE: a whole number was expected"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:      B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "line 16, *MESH_FACE: a whole number was expected"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:   p2 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "line 16, *MESH_FACE: a whole number was expected"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A: 12345 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "line 16, *MESH_FACE: corner 12345 is beyond the 4 vertices"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:\t   2 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:   -1 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "line 16, *MESH_FACE: corner -1 is beyond the 4 vertices"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:    0 AB:   x1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:    0 AB:   *1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHINGS"
       " 1 \t*MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t /* "
       "*MESH_SMOOTHING"
       " 1 \t*MESH_MTLID 1",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 7"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:   0  AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t\t"
       "*MESH_SMOOTHING 1 \t*MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF,
       "\t\t\t*MESH_FACE    1:    A:    2 B:    3 C:    0 AB:    1 BC:    1 CA:    0\t "
       "*MESH_SMOOTHING\t"
       "1 \t*MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF, "*MESH_FACEX 1: A: 2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "0,1,2/1 1,2,3/2 0,0,0/0"},
      {kF, "*MESH_FACE 1 : A: 2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "line 16, *MESH_FACE: a whole number was expected"},
      {kF, "*MESH_FACE 1: 2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "line 16, *MESH_FACE: a whole number was expected"},
      {kF, "*MESH_FACE 1: A: 2.5 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "line 16, *MESH_FACE: a whole number was expected"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 4 *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "line 16, *MESH_FACE: corner 4 is beyond the 4 vertices"},
      {kF, "*MESH_FACE 1: A: -1 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "line 16, *MESH_FACE: corner -1 is beyond the 4 vertices"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 99999999999 *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "line 16, *MESH_FACE: the number is out of range"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 /* *MESH_MTLID 7 */ *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 AB: 1\t*MESH_MTLID 1", "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 *MESH_SMOOTHING 1", "0,1,2/0 2,3,0/0 1,2,3/2"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 *MESH_SMOOTHING *MESH_MTLID x", "0,1,2/0 2,3,0/0 1,2,3/2"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_X *MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1 *MESH_MTLID 5",
       "0,1,2/0 2,3,0/5 1,2,3/2"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1\r",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF, "*MESH_FACE 1:\nA:\n2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "0,1,2/0 2,3,0/1 1,2,3/2"},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1 } *MESH_FACE 2: A: 0",
       "0,1,2/0 2,3,0/1 0,0,0/0"},
      {kF, "*MESH_FACE 1: A: 2 B:", "the file ends inside *GEOMOBJECT \"m\" opened at line 7",
       true},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      {kF, "*MESH_FACE 1: A: 2 B: 3 C: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      // Vertex normals: keyword, index, each value, the line end.
      {kN, "\t\t\t\t*MESH_VERTEXNORMAL 1\t0.4000\t0.5000\t0.6000",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_VERTEXNORMALS 1 0.4 0.5 0.6", "0.1,0.3,0.2 - 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL 1.9 0.4 0.5 0.6", "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL 0001\t0.4000\t0.5000\t0.6000",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL 1x 0.4000 0.5000 0.6000",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL 16777217 0.4000 0.5000 0.6000",
       "line 17, *MESH_VERTEXNORMAL: vertex 16777217 is beyond the 4 vertices"},
      {kN, "*MESH_VERTEXNORMAL 4 0.4 0.5 0.6",
       "line 17, *MESH_VERTEXNORMAL: vertex 4 is beyond the 4 vertices"},
      {kN, "*MESH_VERTEXNORMAL -1 0.4 0.5 0.6",
       "line 17, *MESH_VERTEXNORMAL: vertex -1 is beyond the 4 vertices"},
      {kN, "*MESH_VERTEXNORMAL x 0.4 0.5 0.6", "0.4,0.6,0.5 - 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL 1 4e-1 0.5000x .6",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL 1 0.123456789 0.5 -0.6",
       "0.1,0.3,0.2 0.123457,-0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL 1 0.4 nan 0.6", "0.1,0.3,0.2 0,0,0 0.7,-0.9,0.8 - zeroed 1"},
      {kN, "*MESH_VERTEXNORMAL 1 0.4 0.5", "0.1,0.3,0.2 0.4,0,0.5 - - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL 1 0.4 0.5 0.6 0.7 *MESH_X 8",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL\n1\n0.4\n0.5\n0.6\r",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "/* *MESH_VERTEXNORMAL 1 0.4 0.5 0.6 */", "0.1,0.3,0.2 - 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_FACENORMAL 1 0 0 1 *MESH_VERTEXNORMAL 1 0.4 0.5 0.6",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_FACENORMAL 1 0 0 *MESH_VERTEXNORMAL 1 0.4 0.5 0.6",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 - zeroed 0"},
      {kN, "*MESH_FACENORMAL 1 0 0 } *MESH_VERTEXNORMAL 1 0.4 0.5 0.6",
       "0.1,0.3,0.2 - - - zeroed 0"},
      {kN, "*MESH_VERTEXNORMAL 1 0.4 0.5 0.6",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      {kN, "*MESH_VERTEXNORMAL 1 0.4", "the file ends inside *GEOMOBJECT \"m\" opened at line 7",
       true},
      // Vertex assignments: the rigid line's keyword, vertex, name; the blended block's every line.
      {kP, "\t\t*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 1 \"Bip02\"", "0:1 1:1 1:1"},
      {kP, "\t\t*PHYSIQUE_VERTEX_ASSIGNMENT 1 \"Bip02\"", "0:1 1:1 1:1"},
      {kP, "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 1 Bip02", "0:1 1:1 1:1"},
      {kP, "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 1 \"Bip09\"", "0:1 65535:1 1:1"},
      {kP, "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 4 \"Bip02\"",
       "line 18, *PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE: index 4 is beyond the 3 vertex "
       "assignments"},
      {kP, longName.c_str(),
       "line 18, *PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE: the name is longer than 259 "
       "bytes"},
      {kP, "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE x \"Bip02\"",
       "line 18, *PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE: a whole number was expected"},
      {kP, "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 1 \"Bip02\"",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      {kP, b[0].c_str(), "0:1 0:0.6,1:0.4 1:1"},
      {kP, b[1].c_str(), "0:1 0:0.6,1:0.4,0:0 1:1"},
      {kP, b[2].c_str(), "0:1 0:0.6,1:0.4,0:0,0:0,0:0,0:0,0:0,0:0,0:0 1:1"},
      {kP, b[3].c_str(), "line 19, *PHYSIQUE_VERTEXASSIGNMENT_NUMNODE: the count -1 is negative"},
      {kP, b[4].c_str(),
       "line 22, *PHYSIQUE_VERTEXASSIGNMENT_NODE: pair 2 is beyond the 2 bones given for vertex 1"},
      {kP, b[5].c_str(), "0:1 0:0,1:0.4 1:1"},
      {kP, b[6].c_str(), "line 21, *PHYSIQUE_VERTEXASSIGNMENT_NODE: the number is not finite"},
      {kP, b[7].c_str(), "0:1 0:0.6,1:0.4 1:1"},
      {kP, b[8].c_str(), "0:1 0:0.6,65535:0.4 1:1"},
      {kP, b[9].c_str(), "0:1 0:0.6,1:0.4 1:1"},
      {kP, b[10].c_str(),
       "line 18, *PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE: index 5 is beyond the 3 vertex "
       "assignments"},
      {kP, b[11].c_str(), "0:1 0:0.6,1:0.4 1:1"},
      {kP, b[12].c_str(), "0:1 - 1:1"},
      {kP, b[13].c_str(), "0:1 0:0.6,65535:0.4 1:1"},
      {kP, b[14].c_str(), "0:1 0:0.6,1:0.4 1:1"},
      {kP, b[0].c_str(), "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      // Vertices: keyword, index, each value, the line end.
      {kV, "\t\t\t*MESH_VERTEX    1\t0.4000\t0.5000\t0.6000",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 0,0,0"},
      {kV, "*MESH_VERTEXX 1 0.4000 0.5000 0.6000", "0.1,0.3,0.2 0,0,0 0.7,-0.9,0.8 0,0,0"},
      {kV, "*MESH_VERTEX x 0.4000 0.5000 0.6000",
       "line 14, *MESH_VERTEX: a whole number was expected"},
      {kV, "*MESH_VERTEX 1.5 0.4000 0.5000 0.6000", "0.1,0.3,0.2 0.5,0.5,0.4 0.7,-0.9,0.8 0,0,0"},
      {kV, "*MESH_VERTEX 4 0.4000 0.5000 0.6000",
       "line 14, *MESH_VERTEX: index 4 is beyond the 4 vertices"},
      {kV, "*MESH_VERTEX -1 0.4000 0.5000 0.6000",
       "line 14, *MESH_VERTEX: index -1 is beyond the 4 vertices"},
      {kV, "*MESH_VERTEX 99999999999 0.4000 0.5000 0.6000",
       "line 14, *MESH_VERTEX: the number is out of range"},
      {kV, "*MESH_VERTEX 1 4e-1 0.5000 .6", "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 0,0,0"},
      {kV, "*MESH_VERTEX 1 0.4000 0.5000x 0.6000", "line 14, *MESH_VERTEX: a number was expected"},
      {kV, "*MESH_VERTEX 1 0.4000 0.5000 0.6000.7", "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 0,0,0"},
      {kV, "*MESH_VERTEX 1 0.4000 0.5000 -0.6000-", "0.1,0.3,0.2 0.4,-0.6,0.5 0.7,-0.9,0.8 0,0,0"},
      {kV, "*MESH_VERTEX 1 0.4000 nan 0.6000", "line 14, *MESH_VERTEX: the number is not finite"},
      {kV, "*MESH_VERTEX 1 0.123456789 0.5000 -0.6000",
       "0.1,0.3,0.2 0.123457,-0.6,0.5 0.7,-0.9,0.8 0,0,0"},
      {kV, "*MESH_VERTEX 1 0.4000 0.5000", "line 14, *MESH_VERTEX: a number was expected"},
      {kV, "*MESH_VERTEX 1 0.4000 0.5000 0.6000 0.7000 *MESH_X 8",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 0,0,0"},
      {kV, "*MESH_VERTEX\n1\n0.4000\n0.5000\n0.6000\r",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 0,0,0"},
      {kV, "/* *MESH_VERTEX 1 0.4000 0.5000 0.6000 */", "0.1,0.3,0.2 0,0,0 0.7,-0.9,0.8 0,0,0"},
      {kV, "*MESH_VERTEX 1 0.4000 0.5000 0.6000 } *MESH_VERTEX 3 0.1000 0.1000 0.1000",
       "0.1,0.3,0.2 0.4,0.6,0.5 0.7,-0.9,0.8 0.1,0.1,0.1"},
      {kV, "*MESH_VERTEX 1 0.4000 0.5000 0.6000",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      {kV, "*MESH_VERTEX 1 0.4000", "the file ends inside *GEOMOBJECT \"m\" opened at line 7",
       true},
      // Texture vertices: keyword, index, each value, the third value, the line end.
      {kT, "\t\t\t*MESH_TVERT 1\t0.4000\t0.5000\t0.0000", "0.1,0.2 0.4,0.5 0.7,-0.8"},
      {kT, "*MESH_TVERTX 1 0.4000 0.5000 0.0000", "0.1,0.2 0,0 0.7,-0.8"},
      {kT, "*MESH_TVERT x 0.4000 0.5000 0.0000",
       "line 17, *MESH_TVERT: a whole number was expected"},
      {kT, "*MESH_TVERT 3 0.4000 0.5000 0.0000",
       "line 17, *MESH_TVERT: index 3 is beyond the 3 texture vertices"},
      {kT, "*MESH_TVERT -1 0.4000 0.5000 0.0000",
       "line 17, *MESH_TVERT: index -1 is beyond the 3 texture vertices"},
      {kT, "*MESH_TVERT 1 4e-1 0.5000x 0.0000", "0.1,0.2 0.4,0.5 0.7,-0.8"},
      {kT, "*MESH_TVERT 1 0.4000 inf 0.0000", "line 17, *MESH_TVERT: the number is not finite"},
      {kT, "*MESH_TVERT 1 0.4000", "line 17, *MESH_TVERT: a number was expected"},
      {kT, "*MESH_TVERT 1 0.4000 0.5000", "0.1,0.2 0.4,0.5 0.7,-0.8"},
      {kT, "*MESH_TVERT 1 0.4000 0.5000 0.0000 9 9 *MESH_X", "0.1,0.2 0.4,0.5 0.7,-0.8"},
      {kT, "*MESH_TVERT 1 0.4000 0.5000 /* *MESH_TVERT 2 0.1 0.1 */", "0.1,0.2 0.4,0.5 0.7,-0.8"},
      {kT, "*MESH_TVERT 1 0.4000 0.5000 0.0000 } *MESH_TVERT 2 0.1000 0.1000 0.0000",
       "0.1,0.2 0.4,0.5 0.7,-0.8"},
      {kT, "*MESH_TVERT\n1\n0.4000\n0.5000\n0.0000\r", "0.1,0.2 0.4,0.5 0.7,-0.8"},
      {kT, "*MESH_TVERT 1 0.4000 0.5000 0.0000",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      {kT, "*MESH_TVERT 1 0.4000 0.5000", "the file ends inside *GEOMOBJECT \"m\" opened at line 7",
       true},
      // Texture faces: keyword, index, each corner, the line end.
      {kTF, "\t\t\t*MESH_TFACE 1\t2\t3\t0", "0,2,1 2,0,3 1,3,2"},
      {kTF, "*MESH_TFACES 1 2 3 0", "0,2,1 0,0,0 1,3,2"},
      {kTF, "*MESH_TFACE x 2 3 0", "line 20, *MESH_TFACE: a whole number was expected"},
      {kTF, "*MESH_TFACE 3 2 3 0", "line 20, *MESH_TFACE: index 3 is beyond the 3 texture faces"},
      {kTF, "*MESH_TFACE -1 2 3 0", "line 20, *MESH_TFACE: index -1 is beyond the 3 texture faces"},
      {kTF, "*MESH_TFACE 1 2 4 0",
       "line 20, *MESH_TFACE: corner 4 is beyond the 4 texture vertices"},
      {kTF, "*MESH_TFACE 1 2 3 -1",
       "line 20, *MESH_TFACE: corner -1 is beyond the 4 texture vertices"},
      {kTF, "*MESH_TFACE 1 2.5 3 0", "line 20, *MESH_TFACE: a whole number was expected"},
      {kTF, "*MESH_TFACE 1 2 3 99999999999", "line 20, *MESH_TFACE: the number is out of range"},
      {kTF, "*MESH_TFACE 1 2 3", "line 20, *MESH_TFACE: a whole number was expected"},
      {kTF, "*MESH_TFACE 1 2 3 0 7 *MESH_X", "0,2,1 2,0,3 1,3,2"},
      {kTF, "*MESH_TFACE 1 2 3 0 /* *MESH_TFACE 2 0 0 0 */", "0,2,1 2,0,3 1,3,2"},
      {kTF, "*MESH_TFACE 1 2 3 0 } *MESH_TFACE 2 0 0 0", "0,2,1 2,0,3 1,3,2"},
      {kTF, "*MESH_TFACE\n1\n2\n3\n0\r", "0,2,1 2,0,3 1,3,2"},
      {kTF, "*MESH_TFACE 1 2 3 0", "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      {kTF, "*MESH_TFACE 1 2", "the file ends inside *GEOMOBJECT \"m\" opened at line 7", true},
      // Position and rotation samples: keyword, time, each value, the line end.
      {kPS, "\t\t\t*CONTROL_POS_SAMPLE 160\t0.4000\t0.5000\t0.6000",
       "0:0.1,0.3,0.2 1:0.4,0.6,0.5 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLES 160 0.4000 0.5000 0.6000", "0:0.1,0.3,0.2 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLE x 0.4000 0.5000 0.6000",
       "line 21, *CONTROL_POS_SAMPLE: a number was expected"},
      {kPS, "*CONTROL_POS_SAMPLE 160.5 4e-1 .5 0.6000x",
       "0:0.1,0.3,0.2 1.00312:0.4,0.6,0.5 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLE 00160 0.4000 0.5000 0.6000",
       "0:0.1,0.3,0.2 1:0.4,0.6,0.5 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLE 160x 0.4000 0.5000 0.6000",
       "line 21, *CONTROL_POS_SAMPLE: a number was expected"},
      {kPS, "*CONTROL_POS_SAMPLE 160 0.4000 0.5000 6e-1",
       "0:0.1,0.3,0.2 1:0.4,0.6,0.5 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLE 160 0.4000 0.5000 0.6000x",
       "0:0.1,0.3,0.2 1:0.4,0.6,0.5 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLE 160 0.4000 0.5000 0.6000.7",
       "0:0.1,0.3,0.2 1:0.4,0.6,0.5 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLE 160 0.4000 inf 0.6000",
       "line 21, *CONTROL_POS_SAMPLE: the number is not finite"},
      {kPS, "*CONTROL_POS_SAMPLE 160 0.4000 0.5000",
       "line 21, *CONTROL_POS_SAMPLE: a number was expected"},
      {kPS, "*CONTROL_POS_SAMPLE 160 0.4000 0.5000 0.6000 0.7000 *MESH_X 8",
       "0:0.1,0.3,0.2 1:0.4,0.6,0.5 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLE\n160\n0.4000\n0.5000\n0.6000\r",
       "0:0.1,0.3,0.2 1:0.4,0.6,0.5 2:0.7,-0.9,0.8"},
      {kPS, "/* *CONTROL_POS_SAMPLE 160 0.4000 0.5000 0.6000 */", "0:0.1,0.3,0.2 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLE 160 0.4000 0.5000 0.6000 } *CONTROL_POS_SAMPLE 480 1 1 1",
       "0:0.1,0.3,0.2 1:0.4,0.6,0.5 3:1,1,1 2:0.7,-0.9,0.8"},
      {kPS, "*CONTROL_POS_SAMPLE 160 0.4000 0.5000 0.6000",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 10", true},
      {kPS, "*CONTROL_POS_SAMPLE 160 0.4000",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 10", true},
      {kRS, "\t\t\t*CONTROL_ROT_SAMPLE 160\t0.0000\t0.0000\t1.0000\t0.3000",
       "0:-0,-0.0399833,-0.0299875,0.99875 1:-0,-0.149438,-0,0.988771 2:-0.247404,-0,-0,0.968912"},
      {kRS, "*CONTROL_ROT_SAMPLEX 160 0.0000 0.0000 1.0000 0.3000",
       "0:-0,-0.0399833,-0.0299875,0.99875 2:-0.247404,-0,-0,0.968912"},
      {kRS, "*CONTROL_ROT_SAMPLE 160 x 0.0000 1.0000 0.3000",
       "line 21, *CONTROL_ROT_SAMPLE: a number was expected"},
      {kRS, "*CONTROL_ROT_SAMPLE 160 0 0 2 3e-1",
       "0:-0,-0.0399833,-0.0299875,0.99875 1:-0,-0.298876,-0,0.988771 2:-0.247404,-0,-0,0.968912"},
      {kRS, "*CONTROL_ROT_SAMPLE 160 -0.0000 +0.0000 1.0000 +0.3000",
       "0:-0,-0.0399833,-0.0299875,0.99875 1:0,-0.149438,-0,0.988771 2:-0.247404,-0,-0,0.968912"},
      {kRS, "*CONTROL_ROT_SAMPLE 160 0.0000 0.0000 1.0000 nan",
       "line 21, *CONTROL_ROT_SAMPLE: the number is not finite"},
      {kRS, "*CONTROL_ROT_SAMPLE 160 0.0000 0.0000 1.0000",
       "line 21, *CONTROL_ROT_SAMPLE: a number was expected"},
      {kRS, "*CONTROL_ROT_SAMPLE 160 0.0000 0.0000 1.0000 0.3000 7 *MESH_X",
       "0:-0,-0.0399833,-0.0299875,0.99875 1:-0,-0.149438,-0,0.988771 2:-0.247404,-0,-0,0.968912"},
      {kRS, "*CONTROL_ROT_SAMPLE 160 0.0000 0.0000 1.0000 0.3000 *CONTROL_POS_SAMPLE 1 2 3 4",
       "0:-0,-0.0399833,-0.0299875,0.99875 1:-0,-0.149438,-0,0.988771 2:-0.247404,-0,-0,0.968912"},
      {kRS, "*CONTROL_ROT_SAMPLE\n160\n0.0000\n0.0000\n1.0000\n0.3000\r",
       "0:-0,-0.0399833,-0.0299875,0.99875 1:-0,-0.149438,-0,0.988771 2:-0.247404,-0,-0,0.968912"},
      {kRS, "*CONTROL_ROT_SAMPLE 160 0.0000 0.0000 1.0000 0.3000",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 10", true},
      {kRS, "*CONTROL_ROT_SAMPLE 160 0.0000",
       "the file ends inside *GEOMOBJECT \"m\" opened at line 10", true},
  };
  // The closing brace is treated differently from list to list. Vertices, texture vertices and
  // position samples that follow it are still stored, whereas faces and normals behind it are
  // dropped. The rows with a second record after the brace record this.
  for (const HotLineCase& c : cases) {
    // Each row gets a document of its own, so a refused line cannot influence the rows after it.
    const std::string text = HotListText(c.list, c.line, c.endsText);
    // The comparison is with fixed strings and not with a second run of another reader, so a
    // change in either way of reading a line shows up here. The changed line is streamed to
    // identify the row.
    EXPECT_EQ(ReadHotList(c.list, text), c.expected) << c.line;
  }
}

}  // namespace
}  // namespace tervalo
