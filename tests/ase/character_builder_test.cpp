/*
 * Checks the step that turns a parsed ASE object into a CharacterObject. Most tests assemble ASE
 * text, run it through the whole loader with LoadText and look at header->objects, so the parser
 * takes part as well; the last two call BuildCharacterObject directly on an AseObject made by Fan.
 * Expected values are worked out from the file's numbers, with Converted applying the axis change
 * from file to scene. Objects are addressed by their order in the text, and a parent or bone is
 * written before the object that refers to it.
 */
#include "ase/character_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ase_test_util.h"
#include "charfile/file_io.h"
#include "math/quaternion.h"

namespace tervalo {
namespace {

using test::BoxGeomObject;
using test::BoxOptions;
using test::LoadedAse;
using test::LoadText;
using test::SceneBlock;

// Both tilings have to be 1: with tiling 0 each coordinate would collapse to 0.5, and the split
// copies could not be told apart by tu.
const std::string kTiledMaterial =
    "*MATERIAL_LIST {\n*MATERIAL 0 {\n*MAP_DIFFUSE {\n*BITMAP \"C:\\maps\\box.bmp\"\n"
    "*UVW_U_OFFSET 0.0 *UVW_V_OFFSET 0.0 *UVW_U_TILING 1.0 *UVW_V_TILING 1.0\n}\n}\n}\n";

// File y and z trade places. Exchanging two axes also mirrors the space, which is why a face (a,
// b, c) is expected as (a, c, b) and a rotation angle with its sign reversed.
Vector3 Converted(float x, float y, float z) { return {x, z, y}; }

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Each box vertex lies on three sides, and each side has its own texture vertices, so 8 vertices
// become 8 * 3 = 24 while the 12 faces still give 36 indices. The material reference is needed for
// the coordinates: without one they would be 0.
TEST(BuildCharacterObject, BoxWithTextureFacesSplitsEveryCornerVertexThreeWays) {
  BoxOptions box;
  box.materialRef = 0;
  LoadedAse loaded;
  LoadText(loaded, SceneBlock() + kTiledMaterial + BoxGeomObject(box));
  ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
  const CharacterObject& o = loaded.scene.header->objects.at(0);
  ASSERT_EQ(o.vertexCount(), 24);
  ASSERT_EQ(o.indexCount(), 36);
  EXPECT_EQ(o.deformedVertices.size(), 24u);
  const float file[8][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                            {-1, -1, 2}, {1, -1, 2}, {-1, 1, 2}, {1, 1, 2}};
  // Outputs are grouped by ASE vertex in ascending order; each copy carries the ASE normal.
  for (int out = 0; out < 24; ++out) {
    const float* p = file[out / 3];
    EXPECT_EQ(o.vertices[out].position, Converted(p[0], p[1], p[2])) << out;
    const float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + (p[2] - 1) * (p[2] - 1));
    // The normals went through text with six decimals, hence the tolerance, while the whole-number
    // positions are compared exactly.
    ExpectNear(o.vertices[out].normal, Converted(p[0] / l, p[1] / l, (p[2] - 1) / l), 1e-5f);
  }
  // Vertex 0 meets the sides in the order bottom, front, left: texture vertices 0, 8, 21.
  EXPECT_FLOAT_EQ(o.vertices[0].tu, 0.0f / 32);
  EXPECT_FLOAT_EQ(o.vertices[1].tu, 8.0f / 32);
  EXPECT_FLOAT_EQ(o.vertices[2].tu, 21.0f / 32);
  // The file's v is 0 and gets flipped: (1 - 0 - 0.5) * 1 + 0.5 = 1.
  EXPECT_FLOAT_EQ(o.vertices[0].tv, 1.0f);
  // Corners are drawn (a, c, b): face 0 is (0, 2, 3) in the file.
  EXPECT_EQ(o.vertices[o.indices[0]].position, Converted(-1, -1, 0));
  EXPECT_EQ(o.vertices[o.indices[1]].position, Converted(1, 1, 0));
  EXPECT_EQ(o.vertices[o.indices[2]].position, Converted(-1, 1, 0));
  EXPECT_STREQ(o.textureName, "box.bmp");
}

// Nothing is split without texture faces, so the indices are the file's own vertex numbers with
// the second and third corner exchanged, and the coordinates stay 0 although the material has
// tiling 1.
TEST(BuildCharacterObject, BoxWithoutTextureFacesKeepsItsEightVertices) {
  BoxOptions box;
  box.textureFaces = false;
  box.materialRef = 0;
  LoadedAse loaded;
  LoadText(loaded, SceneBlock() + kTiledMaterial + BoxGeomObject(box));
  ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
  const CharacterObject& o = loaded.scene.header->objects.at(0);
  ASSERT_EQ(o.vertexCount(), 8);
  ASSERT_EQ(o.indexCount(), 36);
  const std::vector<std::uint16_t> firstTwoFaces = {0, 3, 2, 3, 0, 1};  // (0,2,3), (3,1,0)
  EXPECT_EQ(std::vector<std::uint16_t>(o.indices.begin(), o.indices.begin() + 6), firstTwoFaces);
  for (const MeshVertex& v : o.vertices) {
    EXPECT_EQ(v.tu, 0.0f);
    EXPECT_EQ(v.tv, 0.0f);
  }
}

TEST(BuildCharacterObject, MeshWithoutNormalsGetsTheSumOfItsFaceNormals) {
  // A copy of kBoxFaces in ase_test_util.cpp, which is private to that file. The two tables have
  // to stay equal and in the same order, since sides[f / 2] relies on the face pairs.
  const int faces[12][3] = {{0, 2, 3}, {3, 1, 0}, {4, 5, 7}, {7, 6, 4}, {0, 1, 5}, {5, 4, 0},
                            {1, 3, 7}, {7, 5, 1}, {3, 2, 6}, {6, 7, 3}, {2, 0, 4}, {4, 6, 2}};
  // Outward normals of the sides (two faces each): bottom, top, front, right, back, left.
  const Vector3 sides[6] = {Converted(0, 0, -1), Converted(0, 0, 1), Converted(0, -1, 0),
                            Converted(1, 0, 0),  Converted(0, 1, 0), Converted(-1, 0, 0)};
  Vector3 expected[8];
  for (int f = 0; f < 12; ++f) {
    // A side counts once for each of its triangles that touches the vertex. Vertex 0 is in faces
    // 0, 1, 4, 5 and 10, so it gets bottom and front twice and left once: (-1, -2, -2), normalized
    // to (-1/3, -2/3, -2/3). The triangles all have the same area, so unit side normals give the
    // same direction as area-weighted ones.
    for (const int v : faces[f]) expected[v] += sides[f / 2];
  }
  for (const bool textured : {false, true}) {
    BoxOptions box;
    box.normals = false;
    box.textureFaces = textured;
    LoadedAse loaded;
    LoadText(loaded, SceneBlock() + BoxGeomObject(box));
    ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
    const CharacterObject& o = loaded.scene.header->objects.at(0);
    ASSERT_EQ(o.vertexCount(), textured ? 24 : 8);
    for (int out = 0; out < o.vertexCount(); ++out) {
      // The copies of a split vertex share the sum over all faces of their ASE vertex, not just
      // over the faces that use the copy, so a texture seam makes no edge in the shading.
      const int v = textured ? out / 3 : out;
      ExpectNear(o.vertices[out].normal, VectorNormalize(expected[v]), 1e-6f);
    }
  }
}

TEST(BuildCharacterObject, UnnamedAndUnusedVerticesGetComputedOrZeroNormals) {
  LoadedAse loaded;
  LoadText(loaded, SceneBlock() +
                       "*GEOMOBJECT {\n*NODE_NAME \"Tri\"\n*MESH {\n*MESH_NUMVERTEX 4\n"
                       "*MESH_NUMFACES 1\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n"
                       "*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n*MESH_VERTEX 3 5 5 5\n}\n"
                       "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n"
                       "*MESH_NORMALS {\n*MESH_VERTEXNORMAL 0 1 0 0\n}\n}\n}\n");
  ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
  const CharacterObject& o = loaded.scene.header->objects.at(0);
  ASSERT_EQ(o.vertexCount(), 4);
  EXPECT_EQ(o.indices, (std::vector<std::uint16_t>{0, 2, 1}));
  EXPECT_EQ(o.vertices[0].normal, Converted(1, 0, 0));  // given
  EXPECT_EQ(o.vertices[1].normal, Converted(0, 0, 1));  // the face's file +z normal
  EXPECT_EQ(o.vertices[3].normal, Vector3(0, 0, 0));    // used by no face
}

struct UvCase {
  const char* name;
  std::string material;  // the material block's body, empty for no material reference
  float u, v;
  float tu, tv;
};

// The third case gives tu = (0.25 - 0.1 - 0.5) * 2 + 0.5 = -0.2 and tv = (0.75 - 0.2 - 0.5) * 3 +
// 0.5 = 0.65, where 0.75 is 1 - v. A material without tiling lines has tiling 0, so the result is
// 0.5 whatever u and v are.
TEST(BuildCharacterObject, TextureCoordinatesFlipVAndApplyOffsetAndTiling) {
  const UvCase cases[] = {
      {"offsets 0, tiling 1", "*UVW_U_TILING 1 *UVW_V_TILING 1\n", 0.25f, 0.25f, 0.25f, 0.75f},
      {"bitmap without tiling lines", "*BITMAP \"a.bmp\"\n", 0.25f, 0.1f, 0.5f, 0.5f},
      {"offsets and tiling",
       "*UVW_U_OFFSET 0.1 *UVW_V_OFFSET 0.2 *UVW_U_TILING 2 *UVW_V_TILING 3\n", 0.25f, 0.25f,
       (0.25f - 0.1f - 0.5f) * 2 + 0.5f, (0.75f - 0.2f - 0.5f) * 3 + 0.5f},
      {"no material reference", "", 0.25f, 0.25f, 0.0f, 0.0f},
  };
  for (const UvCase& c : cases) {
    std::string text = SceneBlock();
    if (!c.material.empty()) text += "*MATERIAL 0 {\n" + c.material + "}\n";
    text +=
        "*GEOMOBJECT {\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n"
        "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n*MESH_NUMTVERTEX 1\n";
    // Nine significant digits are enough to give a float back unchanged, so 0.1f reaches the
    // loader as the same value.
    AppendFormatC(text, "*MESH_TVERT 0 %.9g %.9g 0\n", c.u, c.v);
    text += "*MESH_NUMTVFACES 1\n*MESH_TFACE 0 0 0 0\n}\n";
    if (!c.material.empty()) text += "*MATERIAL_REF 0\n";
    text += "}\n";
    LoadedAse loaded;
    LoadText(loaded, text);
    ASSERT_EQ(loaded.result, S_OK) << c.name << ": " << loaded.reason;
    const CharacterObject& o = loaded.scene.header->objects.at(0);
    ASSERT_EQ(o.vertexCount(), 3) << c.name;
    EXPECT_FLOAT_EQ(o.vertices[0].tu, c.tu) << c.name;
    EXPECT_FLOAT_EQ(o.vertices[0].tv, c.tv) << c.name;
  }
}

// The four boxes are objects 0 to 3: a bone with a material, one without a reference, and two that
// use materials 0 and 1. The ambient line stands after the nested map block, so it is found only
// if the reader goes on with the material once that block ends.
TEST(BuildCharacterObject, MaterialsBonesAndTextures) {
  const std::string text = SceneBlock() +
                           "*MATERIAL 0 {\n*MATERIAL_DIFFUSE 0.1 0.2 0.3\n*MAP_DIFFUSE {\n*BITMAP "
                           "\"C:\\m\\skin.tga\"\n}\n"
                           "*MATERIAL_AMBIENT 0.4 0.5 0.6\n}\n"
                           "*MATERIAL 1 {\n*BITMAP \"textures/other.bmp\"\n}\n" +
                           BoxGeomObject({"Bip01 Head", true, true, 0, false}) +
                           BoxGeomObject({"Plain", true, true, -1, false}) +
                           BoxGeomObject({"Skin", true, true, 0, false}) +
                           BoxGeomObject({"Second", false, true, 1, false});
  LoadedAse loaded;
  LoadText(loaded, text, "models/char.ase");
  ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
  const auto& objects = loaded.scene.header->objects;
  ASSERT_EQ(objects.size(), 4u);
  MaterialRecord red;
  red.diffuse.r = red.ambient.r = red.specular.r = 1.0f;
  // A "Bip" object with a mesh in the file keeps no mesh, and its material reference is unused.
  EXPECT_EQ(objects[0].vertexCount(), 0);
  EXPECT_EQ(objects[0].indexCount(), 0);
  EXPECT_EQ(objects[0].weightCount(), 0);
  EXPECT_EQ(objects[0].material, red);
  EXPECT_STREQ(objects[0].textureName, "");
  EXPECT_EQ(objects[1].material, red);
  EXPECT_STREQ(objects[1].textureName, "");
  const MaterialRecord& skin = objects[2].material;
  // The file's diffuse 0.1 0.2 0.3 does not come through for this textured object, which is
  // expected to be white, while its ambient does.
  EXPECT_EQ(skin.diffuse, (MaterialColor{1, 1, 1, 0}));
  EXPECT_EQ(skin.ambient, (MaterialColor{0.4f, 0.5f, 0.6f, 0}));
  EXPECT_STREQ(objects[2].textureName, "skin.tga");
  EXPECT_STREQ(objects[3].textureName, "other.bmp");  // reduced to its bare file name
  EXPECT_EQ(loaded.scene.textureCount, 2);
  EXPECT_STREQ(loaded.scene.textures[0].name, "skin.tga");
  EXPECT_STREQ(loaded.scene.textures[1].name, "other.bmp");
  EXPECT_EQ(loaded.scene.textureFolder, "models");
}

TEST(BuildCharacterObject, MatricesRemoveScaleAndChainToTheParent) {
  LoadedAse loaded;
  LoadText(loaded, SceneBlock() +
                       "*GEOMOBJECT {\n*NODE_NAME \"Bip01\"\n*NODE_TM {\n*TM_ROW0 2 0 0\n"
                       "*TM_ROW1 0 2 0\n*TM_ROW2 0 0 2\n*TM_ROW3 1 2 3\n}\n}\n"
                       "*GEOMOBJECT {\n*NODE_NAME \"Bip01 Spine\"\n*NODE_PARENT \"Bip01\"\n"
                       "*NODE_TM {\n*TM_ROW0 0 3 0\n*TM_ROW1 -3 0 0\n*TM_ROW2 0 0 3\n"
                       "*TM_ROW3 1 2 5\n}\n}\n");
  ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
  const CharacterObject& root = loaded.scene.header->objects.at(0);
  const CharacterObject& spine = loaded.scene.header->objects.at(1);
  Matrix4 rootWorld;
  // The scale 2 is gone from the bind matrix, but the translation is kept, unscaled and with its
  // axes exchanged: (1, 2, 3) becomes (1, 3, 2).
  MatrixTranslation(rootWorld, 1, 3, 2);
  EXPECT_EQ(root.bindWorld, rootWorld);
  EXPECT_EQ(root.bindLocal, rootWorld);
  // inverseBind · nodeMatrix: the scale, and the translation that scaling about the origin adds.
  Matrix4 scaleOffset;
  scaleOffset.m11 = scaleOffset.m22 = scaleOffset.m33 = 2;
  // A point is moved by -t, doubled and moved by +t, which leaves a shift of -2t + t = -t with t =
  // (1, 3, 2).
  scaleOffset.m41 = -1, scaleOffset.m42 = -3, scaleOffset.m43 = -2;
  EXPECT_EQ(root.scaleOffset, scaleOffset);
  EXPECT_EQ(root.currentWorld, Matrix4());
  EXPECT_EQ(spine.parentId, 0);
  EXPECT_STREQ(spine.parentName, "Bip01");
  // Spine rows (axes exchanged): (0,0,3), (0,3,0), (-3,0,0), translation (1,5,2).
  Matrix4 local;
  // Child world times the inverse of the parent's world. The row length 3 is already removed, so
  // m13 is 1, and m42 is 5 - 3 = 2.
  MatrixMultiply(local, spine.bindWorld, root.inverseBind);
  EXPECT_EQ(spine.bindLocal, local);
  EXPECT_FLOAT_EQ(spine.bindLocal.m13, 1.0f);
  EXPECT_FLOAT_EQ(spine.bindLocal.m42, 2.0f);
  Matrix4 identity;
  Matrix4 product;
  MatrixMultiply(product, spine.bindWorld, spine.inverseBind);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(product.Data()[k], identity.Data()[k], 1e-6f);
}

// Sample times are in ticks and key times in frames: with 160 ticks per frame, 480 becomes 3 and
// 640 becomes 4.
TEST(BuildCharacterObject, KeysAreCompletedFromTheSamples) {
  LoadedAse loaded;
  LoadText(
      loaded,
      SceneBlock() +
          "*GEOMOBJECT {\n*NODE_NAME \"Bip01\"\n*NODE_TM {\n*TM_ROW0 2 0 0\n*TM_ROW1 0 2 0\n"
          "*TM_ROW2 0 0 2\n*TM_ROW3 0 0 0\n}\n*TM_ANIMATION {\n"
          "*CONTROL_POS_SAMPLE 160 1 2 3\n}\n}\n"
          "*GEOMOBJECT {\n*NODE_NAME \"Bip01 Spine\"\n*NODE_PARENT \"Bip01\"\n*NODE_TM {\n"
          "*TM_ROW0 0 1 0\n*TM_ROW1 -1 0 0\n*TM_ROW2 0 0 1\n*TM_ROW3 7 8 9\n}\n"
          "*TM_ANIMATION {\n*CONTROL_POS_TRACK {\n*CONTROL_POS_SAMPLE 0 1 2 3\n"
          "*CONTROL_POS_SAMPLE 160 4 5 6\n}\n*CONTROL_ROT_TRACK {\n"
          "*CONTROL_ROT_SAMPLE 480 0 0 1 -0.5\n*CONTROL_ROT_SAMPLE 640 1 0 0 -0.25\n}\n}\n}\n");
  ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
  const CharacterObject& root = loaded.scene.header->objects.at(0);
  const CharacterObject& spine = loaded.scene.header->objects.at(1);

  // Root: the first sample is at frame 1, so a key at frame 0 holds bindLocal's translation.
  ASSERT_EQ(root.positionKeyCount(), 2);
  EXPECT_EQ(root.positionKeys[0].time, 0.0f);
  EXPECT_EQ(root.positionKeys[0].position, Vector3(0, 0, 0));
  EXPECT_EQ(root.positionKeys[1].time, 1.0f);
  EXPECT_EQ(root.positionKeys[1].position, Vector3(1, 3, 2));  // a root's keys are not mapped
  EXPECT_EQ(root.rotationKeyCount(), 0);

  // Child: the frame-0 sample is key 0 as read; later keys go through the parent's scaleOffset.
  ASSERT_EQ(spine.positionKeyCount(), 2);
  EXPECT_EQ(spine.positionKeys[0].position, Vector3(1, 3, 2));
  // The file's (4, 5, 6) becomes (4, 6, 5) by the axis change and is doubled by the root's scale
  // 2. The root has no translation, so its scaleOffset adds none.
  EXPECT_EQ(spine.positionKeys[1].position, Vector3(8, 12, 10));

  // Rotation samples from frame 3: key 0 is bindLocal's rotation, then the running product.
  ASSERT_EQ(spine.rotationKeyCount(), 3);
  Matrix4 local = spine.bindLocal;
  Quaternion expected0;
  QuaternionFromMatrix(expected0, local);
  EXPECT_EQ(spine.rotationKeys[0].time, 0.0f);
  EXPECT_EQ(spine.rotationKeys[0].rotation, expected0);
  Quaternion s0, s1, expected1, expected2;
  // The axis (0, 0, 1) becomes (0, 1, 0) and the angle -0.5 changes sign. Each sample is a turn
  // relative to the one before, so its quaternion is multiplied onto the previous key. The keys
  // are compared exactly, so the operand order and the sequence of these calls matter.
  QuaternionFromAxisAngle(s0, Vector3(0, 1, 0), 0.5f);
  QuaternionFromAxisAngle(s1, Vector3(1, 0, 0), 0.25f);
  QuaternionMultiply(expected1, expected0, s0);
  QuaternionMultiply(expected2, expected1, s1);
  EXPECT_EQ(spine.rotationKeys[1].time, 3.0f);
  EXPECT_EQ(spine.rotationKeys[1].rotation, expected1);
  EXPECT_EQ(spine.rotationKeys[2].time, 4.0f);
  EXPECT_EQ(spine.rotationKeys[2].rotation, expected2);
}

TEST(BuildCharacterObject, PhysiqueEntriesAreCopiedToEverySplitVertex) {
  BoxOptions box;
  box.physique = true;
  LoadedAse loaded;
  LoadText(loaded, SceneBlock() + "*GEOMOBJECT {\n*NODE_NAME \"Bip01\"\n}\n" + BoxGeomObject(box));
  ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
  // The bone is written first, so the box is object 1 and its links name bone 0. The file has 8
  // entries, one per ASE vertex, and three copies of each make 24.
  const CharacterObject& o = loaded.scene.header->objects.at(1);
  ASSERT_EQ(o.weightCount(), 24);
  for (const VertexWeights& w : o.weights) {
    EXPECT_EQ(w.links, (std::vector<BoneWeight>{{1.0f, 0, 0}}));
  }
  EXPECT_EQ(loaded.scene.header->objects[0].weightCount(), 0);
}

TEST(BuildCharacterObject, AShortPhysiqueListLeavesTheOtherVerticesUnweighted) {
  LoadedAse loaded;
  LoadText(loaded, SceneBlock() +
                       "*GEOMOBJECT {\n*NODE_NAME \"Bip01\"\n}\n*GEOMOBJECT {\n*MESH {\n"
                       "*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n*MESH_FACE_LIST {\n"
                       "*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n}\n*PHYSIQUE_NUMVERTEXASSIGNMENT 1\n"
                       "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 0 \"Bip01\"\n}\n");
  ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
  const CharacterObject& o = loaded.scene.header->objects.at(1);
  // There is one weights entry per vertex even when the file assigns fewer; an empty link list
  // marks a vertex without a bone.
  ASSERT_EQ(o.weightCount(), 3);
  EXPECT_EQ(o.weights[0].links.size(), 1u);
  EXPECT_TRUE(o.weights[1].links.empty());
  EXPECT_TRUE(o.weights[2].links.empty());
}

// A fan around vertex 0 whose every triangle gives it another texture vertex (u = its number).
AseObject Fan(int triangles) {
  AseObject o;
  o.index = 0;
  CopyName(o.name, "Fan");
  o.vertices.resize(static_cast<std::size_t>(triangles) + 2);
  for (int i = 0; i < triangles; ++i) {
    // Triangle i joins vertices 0, i + 1 and i + 2, so there are triangles + 2 vertices. The
    // largest corner is triangles + 1 and has to fit 16 bits, which limits the fan to 65534
    // triangles.
    o.faces.push_back({0, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2), 0});
    o.textureFaces.push_back({i, 0, 0});
  }
  o.textureVertices.resize(static_cast<std::size_t>(triangles));
  for (int i = 0; i < triangles; ++i) o.textureVertices[static_cast<std::size_t>(i)].u = i;
  return o;
}

TEST(BuildCharacterObject, CornerListsGrowPastTwentyTextureVertices) {
  // Past the seam table's first size too, so its entries are moved as it grows.
  for (const int n : {30, 200, 5000}) {
    SCOPED_TRACE(n);
    AseObject mapped = Fan(n);
    mapped.materialIndex = 0;
    std::vector<AseMaterial> materials(1);
    materials[0].uTiling = 1.0f;
    materials[0].vTiling = 1.0f;
    std::vector<CharacterObject> objects(1);
    std::string reason;
    ASSERT_EQ(BuildCharacterObject(0, mapped, materials, objects, &reason), S_OK) << reason;
    // Vertex 0 has n copies, in order of first use; every other vertex uses texture vertex 0.
    const CharacterObject& o = objects[0];
    // These are the n copies of vertex 0 plus the n + 1 vertices of the rim. The copies come
    // first, so triangle f starts with index f.
    ASSERT_EQ(o.vertexCount(), n + n + 1);
    for (int f = 0; f < n; ++f) {
      ASSERT_EQ(o.indices[3 * static_cast<std::size_t>(f)], f);
      ASSERT_EQ(o.vertices[static_cast<std::size_t>(f)].tu, static_cast<float>(f));
    }
    for (int v = n; v < o.vertexCount(); ++v) {
      ASSERT_EQ(o.vertices[static_cast<std::size_t>(v)].tu, 0.0f);
    }
  }
}

// Each object has one fault, so the reason can be tied to one check. Fan(32768) would need 32768 +
// 32769 = 65537 vertices, one more than 16-bit indices can address.
TEST(BuildCharacterObject, RefusesObjectsThatReferBeyondWhatTheyHold) {
  struct Case {
    const char* name;
    AseObject object;
    const char* reason;
  };
  Case cases[] = {
      {"too many split vertices", Fan(32768), "more than 65536 vertices"},
      {"corner beyond the vertices", Fan(2), "corner 3 beyond the 3 vertices"},
      {"fewer texture faces than faces", Fan(3), "3 faces have only 2 texture faces"},
      {"material beyond the list", Fan(1), "material 2 is beyond the 0 materials"},
      {"parent after the object", Fan(1), "parent 5 is not built"},
  };
  // Fan(2) has four vertices and its second face uses corner 3, so cutting the list to three
  // leaves that corner without a vertex.
  cases[1].object.vertices.resize(3);
  cases[2].object.textureFaces.pop_back();
  cases[3].object.materialIndex = 2;
  cases[4].object.parentIndex = 5;
  for (Case& c : cases) {
    std::vector<CharacterObject> objects(1);
    std::string reason;
    EXPECT_EQ(BuildCharacterObject(0, c.object, {}, objects, &reason), E_INVALIDARG) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_EQ(objects[0].vertexCount(), 0) << c.name;
  }
}

}  // namespace
}  // namespace tervalo
