/*
 * Checks that characters are written to and read from .chs files, and what happens when either
 * fails. FillCharacter makes a scene that tests alter; it goes through ChsDocumentFromScene to
 * SerializeChs for byte checks, or through SaveChs and LoadChs for whole files, with a .txt dump
 * beside the .chs. ParseChs is called directly where only the document and the error text matter.
 * Messages to the user land in a ScopedRecordingUi, which has to exist before the call whose
 * messages are counted.
 */
#include "charfile/chs_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "support/recording_ui.h"
#include "support/save_faults.h"
#include "support/shown_reasons.h"
#include "test_support.h"

namespace tervalo {
namespace {

using test::LeBytes;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  // EXPECT is used because ASSERT needs a void function; a file that cannot be read marks the test
  // as failed, and the caller goes on with whatever is in bytes.
  std::string error;
  EXPECT_TRUE(ReadWholeFile(path, &bytes, &error)) << path << ": " << error;
  return bytes;
}

std::string ReadText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  // An empty vector may have a null data pointer, so fwrite is skipped; the file is still created,
  // as the zero-length cut in the truncation test needs.
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

MeshVertex Vertex(float x, float y, float z, float tu, float tv) {
  MeshVertex v;
  v.position = {x, y, z};
  v.normal = {0.0f, 0.0f, 1.0f};
  v.tu = tu;
  v.tv = tv;
  return v;
}

// The rotation keeps its default, the unit quaternion 1, 0, 0, 0, and is stored in the file along
// with the position.
AnimKey PositionKey(float time, float x, float y, float z) {
  AnimKey k;
  k.time = time;
  k.position = {x, y, z};
  return k;
}

AnimKey RotationKey(float time, float w, float x, float y, float z) {
  AnimKey k;
  k.time = time;
  k.rotation = {w, x, y, z};
  return k;
}

// A skeleton of two Biped bones with keys and a skinned, textured triangle pair under it.
void FillCharacter(Scene& scene) {
  scene.Clear();
  scene.header = std::make_unique<SceneHeader>();
  SceneHeader& h = *scene.header;
  h.firstFrame = 0.0f;
  h.lastFrame = 100.0f;
  // The fraction is lost on saving: the file holds the header values as whole numbers, so 30 comes
  // back.
  h.frameSpeed = 30.7f;
  h.ticksPerFrame = 160.0f;
  h.objects.resize(3);

  CharacterObject& root = h.objects[0];
  root.id = 0;
  CopyName(root.name, "Bip01");
  MatrixTranslation(root.bindWorld, 1.0f, 2.0f, 3.0f);
  MatrixInvertAffine(root.inverseBind, root.bindWorld);
  root.material.diffuse = {0.5f, 0.25f, 0.125f, 1.0f};
  root.positionKeys = {PositionKey(0, 1, 2, 3), PositionKey(10, 1.5f, 2, 3)};
  root.rotationKeys = {RotationKey(0, 1, 0, 0, 0), RotationKey(10, 0.7071068f, 0, 0.7071068f, 0)};

  // The spine's parent is object 0, before it in the list, as the format requires: a parentId is
  // -1 or at most the object's own index.
  CharacterObject& spine = h.objects[1];
  spine.id = 1;
  CopyName(spine.name, "Bip01 Spine");
  CopyName(spine.parentName, "Bip01");
  spine.parentId = 0;
  MatrixRotationAxis(spine.bindWorld, 30.0f, Vector3(0, 0, 1));
  spine.bindWorld.m42 = 5.0f;
  // The inverse has to be taken after m42 is set, or it would leave out the translation.
  MatrixInvertAffine(spine.inverseBind, spine.bindWorld);
  spine.rotationKeys = {RotationKey(0, 1, 0, 0, 0)};

  CharacterObject& body = h.objects[2];
  body.id = 2;
  CopyName(body.name, "Body");
  body.parentId = -1;
  CopyName(body.textureName, "skin.bmp");
  body.material.ambient = {0.1f, 0.2f, 0.3f, 1.0f};
  body.material.specular = {1.0f, 1.0f, 1.0f, 0.0f};
  body.material.power = 8.0f;
  body.vertices = {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(1, 1, 0, 1, 1),
                   Vertex(0, 1, 0, 0, 1)};
  body.deformedVertices = body.vertices;
  body.indices = {0, 1, 2, 0, 2, 3};
  // One entry per vertex, since the format accepts only a physique count of 0 or the vertex count.
  // The bone numbers are indices into h.objects, and the weights 0.25 and 0.75 of the shared
  // vertex add up to 1.
  body.weights.resize(4);
  body.weights[0].links = {{1.0f, 0, 0}};
  body.weights[1].links = {{0.25f, 0, 0}, {0.75f, 1, 0}};
  body.weights[2].links = {{1.0f, kNoBone, 0}};  // a bone that was not exported
  body.weights[3].links = {};                    // a vertex Physique left without a bone
}

// Gives the intact file in memory, which the damage tests then cut or overwrite. It saves nothing
// to disk.
std::vector<std::uint8_t> CharacterBytes() {
  Scene scene;
  FillCharacter(scene);
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(SerializeChs(ChsDocumentFromScene(scene), &bytes, &error)) << error;
  return bytes;
}

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.Data()[i], b.Data()[i], tolerance) << "element " << i;
}

// Every case works in its own scratch folder: the files it saves and loads by relative name
// (and the dumps beside them) stay in the build tree.
class ChsFile : public ::testing::Test {
 private:
  // gtest makes a new fixture for each test, so this is constructed before the test's body and
  // destroyed after it, and the fixed file names of one test do not meet those of another.
  test::ScopedScratchDir scratch_;
};

TEST_F(ChsFile, SaveThenLoadGivesBackTheCharacter) {
  ScopedRecordingUi recording;
  Scene saved;
  FillCharacter(saved);
  ASSERT_EQ(SaveChs(saved, "chs_roundtrip.chs", test::Shown()), S_OK);

  Scene loaded;
  ASSERT_EQ(LoadChs(loaded, "chs_roundtrip.chs", test::Shown()), S_OK);
  EXPECT_TRUE(recording.ui.messages.empty());
  ASSERT_TRUE(loaded.header);
  EXPECT_EQ(loaded.header->firstFrame, 0.0f);
  EXPECT_EQ(loaded.header->lastFrame, 100.0f);
  EXPECT_EQ(loaded.header->frameSpeed, 30.0f);  // 30.7 is stored truncated
  EXPECT_EQ(loaded.header->ticksPerFrame, 160.0f);
  ASSERT_EQ(loaded.ObjectCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CharacterObject& a = saved.header->objects[i];
    const CharacterObject& b = loaded.header->objects[i];
    EXPECT_EQ(b.id, a.id);
    EXPECT_STREQ(b.name, a.name);
    EXPECT_STREQ(b.parentName, a.parentName);
    EXPECT_EQ(b.parentId, a.parentId);
    // Loading takes the scale out of each bind matrix, and that arithmetic can change the last
    // digits, so these matrices get a tolerance while data that is only copied is compared
    // exactly.
    ExpectMatrixNear(b.bindWorld, a.bindWorld, 1e-6f);
    ExpectMatrixNear(b.inverseBind, a.inverseBind, 1e-5f);
    ExpectMatrixNear(b.scaleOffset, Matrix4{}, 1e-5f);
    ExpectMatrixNear(b.currentWorld, Matrix4{}, 0.0f);
    EXPECT_EQ(b.material, a.material);
    EXPECT_STREQ(b.textureName, a.textureName);
    EXPECT_EQ(b.vertices, a.vertices);
    EXPECT_EQ(b.deformedVertices.size(), a.vertices.size());
    EXPECT_EQ(b.indices, a.indices);
    EXPECT_EQ(b.positionKeys, a.positionKeys);
    EXPECT_EQ(b.rotationKeys, a.rotationKeys);
    EXPECT_EQ(b.weights, a.weights);
  }
  // A child's bind-local matrix times its parent's bind world gives back its own bind world.
  Matrix4 world;
  // Vectors are rows here, so the local matrix stands on the left: local * parentWorld = world.
  MatrixMultiply(world, loaded.header->objects[1].bindLocal, loaded.header->objects[0].bindWorld);
  ExpectMatrixNear(world, loaded.header->objects[1].bindWorld, 1e-5f);
  EXPECT_EQ(loaded.header->objects[0].bindLocal, loaded.header->objects[0].bindWorld);
  // The texture is added once, by name.
  EXPECT_EQ(loaded.textureCount, 1);
  EXPECT_STREQ(loaded.textures[0].name, "skin.bmp");
}

TEST_F(ChsFile, LoadRemovesScaleAndKeepsItInScaleOffset) {
  ScopedRecordingUi recording;
  Scene saved;
  FillCharacter(saved);
  CharacterObject& body = saved.header->objects[2];
  MatrixRotationAxis(body.bindWorld, 40.0f, Vector3(1, 1, 0));
  // Doubles the first row only, a stretch along one axis, so the test also covers a scale that is
  // not uniform.
  body.bindWorld.m11 *= 2.0f;
  body.bindWorld.m12 *= 2.0f;
  body.bindWorld.m13 *= 2.0f;
  body.bindWorld.m41 = 7.0f;
  // Kept for the last check: bindWorld * scaleOffset has to give back the matrix as it was saved.
  const Matrix4 raw = body.bindWorld;
  ASSERT_EQ(SaveChs(saved, "chs_scaled.chs", test::Shown()), S_OK);

  Scene loaded;
  ASSERT_EQ(LoadChs(loaded, "chs_scaled.chs", test::Shown()), S_OK);
  const CharacterObject& o = loaded.header->objects[2];
  EXPECT_NEAR(o.bindWorld.m11 * o.bindWorld.m11 + o.bindWorld.m12 * o.bindWorld.m12 +
                  o.bindWorld.m13 * o.bindWorld.m13,
              1.0f, 1e-5f);
  Matrix4 product;
  // The scene's inverseBind for this object was left at the identity, so this product is the
  // identity only if the inverse is computed from the matrix.
  MatrixMultiply(product, o.bindWorld, o.inverseBind);
  ExpectMatrixNear(product, Matrix4{}, 1e-5f);
  MatrixMultiply(product, o.bindWorld, o.scaleOffset);
  ExpectMatrixNear(product, raw, 1e-5f);
}

TEST_F(ChsFile, ObjectMayNameItselfAsParent) {
  ScopedRecordingUi recording;
  Scene saved;
  FillCharacter(saved);
  saved.header->objects[2].parentId = 2;
  CopyName(saved.header->objects[2].parentName, "Body");
  MatrixTranslation(saved.header->objects[2].bindWorld, 0, 4, 0);
  ASSERT_EQ(SaveChs(saved, "chs_selfparent.chs", test::Shown()), S_OK);
  Scene loaded;
  ASSERT_EQ(LoadChs(loaded, "chs_selfparent.chs", test::Shown()), S_OK);
  EXPECT_EQ(loaded.header->objects[2].parentId, 2);
  // The parent is the object itself, so bindLocal is its world matrix times its own inverse, the
  // identity; the move by 4 is seen only in bindWorld.
  ExpectMatrixNear(loaded.header->objects[2].bindLocal, Matrix4{}, 1e-6f);
}

TEST_F(ChsFile, EmptyCharacterIsTheTwentyFourByteFile) {
  ScopedRecordingUi recording;
  Scene scene;
  scene.header = std::make_unique<SceneHeader>();
  scene.header->firstFrame = -2.9f;  // truncated toward zero, not down
  scene.header->lastFrame = 30.7f;
  scene.header->frameSpeed = 30.7f;
  scene.header->ticksPerFrame = 160.0f;
  ASSERT_EQ(SaveChs(scene, "chs_empty.chs", test::Shown()), S_OK);
  // Six 32-bit numbers make the 24 bytes: version, first frame, last frame, frame speed, ticks per
  // frame and object count.
  EXPECT_EQ(ReadFile("chs_empty.chs"),
            LeBytes().I32(1).I32(-2).I32(30).I32(30).I32(160).I32(0).data);
  // The dump is written beside the file with the extension changed to .txt, and it shows the
  // truncated values that were stored, not the scene's fractions.
  EXPECT_EQ(ReadText("chs_empty.txt"),
            "------------------------- Header Export -------------------------\n\n"
            "Version    : 1\n"
            "FirstFrame : -2\n"
            "LastFrame  : 30\n"
            "FrameSpeed : 30\n"
            "TickSpeed  : 160\n"
            "\n----------------------- Header Export End -----------------------\n\n"
            "----------------------- GeomObject Export -----------------------\n\n"
            "오브젝트 개수 : 0\n\n"
            "\n--------------------- GeomObject Export End ---------------------\n\n");

  Scene loaded;
  ASSERT_EQ(LoadChs(loaded, "chs_empty.chs", test::Shown()), S_OK);
  ASSERT_TRUE(loaded.header);
  EXPECT_EQ(loaded.ObjectCount(), 0);
  EXPECT_EQ(loaded.header->firstFrame, -2.0f);
  EXPECT_EQ(loaded.header->frameSpeed, 30.0f);
}

TEST_F(ChsFile, HeaderValuesOutsideInt32AreClamped) {
  Scene scene;
  scene.header = std::make_unique<SceneHeader>();
  // Converting a float that does not fit an int is undefined in C++, so such values have to be
  // caught before the conversion: NaN becomes 0, values too large or too small become the nearest
  // limit, and -0.5 is truncated to 0.
  scene.header->firstFrame = std::nanf("");
  scene.header->lastFrame = 1e20f;
  scene.header->frameSpeed = -1e20f;
  scene.header->ticksPerFrame = -0.5f;
  const ChsDocument doc = ChsDocumentFromScene(scene);
  EXPECT_EQ(doc.firstFrame, 0);
  EXPECT_EQ(doc.lastFrame, 2147483647);
  EXPECT_EQ(doc.frameSpeed, -2147483647 - 1);
  EXPECT_EQ(doc.ticksPerFrame, 0);
}

TEST_F(ChsFile, RecordBytesArePinned) {
  Scene scene;
  scene.header = std::make_unique<SceneHeader>();
  scene.header->objects.resize(2);
  CharacterObject& bone = scene.header->objects[0];
  CopyName(bone.name, "Bip01");
  bone.positionKeys = {PositionKey(2, 1, 2, 3)};
  CharacterObject& mesh = scene.header->objects[1];
  mesh.id = 1;
  CopyName(mesh.name, "M");
  mesh.parentId = 0;
  CopyName(mesh.parentName, "Bip01");
  CopyName(mesh.textureName, "t.tga");
  mesh.material.power = 2.0f;
  mesh.vertices = {Vertex(1, 2, 3, 0.5f, 0.25f)};
  mesh.indices = {0, 0, 0};
  mesh.weights.resize(1);
  mesh.weights[0].links = {{1.0f, 0, 0}};
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SerializeChs(ChsDocumentFromScene(scene), &bytes, &error)) << error;

  // Built by hand and not with the serializer, so a change of the layout in the code makes this
  // fail. Numbers are little-endian, and a name is its length followed by the characters without a
  // terminator. The header has version 1, four zeros for the frame fields and then 2 objects.
  LeBytes expected;
  expected.I32(1).I32(0).I32(0).I32(0).I32(0).I32(2);
  // A bone: no vertex or index sections, but its keys and a physique count of 0; the empty
  // parent and texture names are their length fields alone.
  expected.I32(0).Str("Bip01").I32(-1).Str("").Identity().Identity().Zeros(68).Str("");
  // After the count, one position key takes 32 bytes: time 2, position 1, 2, 3 and the rotation 1,
  // 0, 0, 0, which is stored although nothing set it.
  expected.I32(1).F32(2).F32(1).F32(2).F32(3).F32(1).F32(0).F32(0).F32(0);
  expected.I32(0).I32(0);
  // The material is 68 bytes and ends with power, here 2, after 64 bytes of zeros.
  expected.I32(1).Str("M").I32(0).Str("Bip01").Identity().Identity().Zeros(64).F32(2).Str("t.tga");
  expected.I32(1).F32(1).F32(2).F32(3).F32(0).F32(0).F32(1).F32(0.5f).F32(0.25f);
  // Indices are 16 bits wide, so three take 6 bytes and the fields after them need not start at a
  // multiple of 4.
  expected.I32(3).U16(0).U16(0).U16(0);
  expected.I32(0).I32(0);
  // One vertex entry with one pair; a pair is the weight, the bone id and one more 16-bit number,
  // 8 bytes in all.
  expected.I32(1).I32(1).F32(1.0f).U16(0).U16(0);
  EXPECT_EQ(bytes, expected.data);

  // Reading is tested against the same hand-made bytes, since a writer and a reader that are wrong
  // in the same way would still agree with each other.
  ChsDocument parsed;
  ASSERT_EQ(ParseChs(expected.data.data(), expected.data.size(), &parsed, &error), S_OK) << error;
  EXPECT_EQ(parsed, ChsDocumentFromScene(scene));
}

TEST_F(ChsFile, DumpIsPinned) {
  ScopedRecordingUi recording;
  Scene scene;
  scene.header = std::make_unique<SceneHeader>();
  scene.header->lastFrame = 30.7f;
  scene.header->frameSpeed = 30.0f;
  scene.header->ticksPerFrame = 160.0f;
  scene.header->objects.resize(2);
  CharacterObject& bone = scene.header->objects[0];
  CopyName(bone.name, "Bip01");
  MatrixTranslation(bone.bindWorld, 1.0f, -2.5f, 0.125f);
  MatrixTranslation(bone.inverseBind, -1.0f, 2.5f, -0.125f);
  bone.material.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
  bone.positionKeys = {PositionKey(0, 1, -2.5f, 0.125f)};
  bone.rotationKeys = {RotationKey(3, 0.5f, 0.25f, -0.75f, 1)};
  CharacterObject& mesh = scene.header->objects[1];
  mesh.id = 1;
  CopyName(mesh.name, "Body");
  mesh.parentId = 0;
  CopyName(mesh.parentName, "Bip01");
  CopyName(mesh.textureName, "skin.bmp");
  mesh.material.ambient = {0.1f, 0.2f, 0.3f, 1.0f};
  mesh.material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  // 12345.5 is wider than the other numbers and shows that the coordinates are not padded to a
  // fixed width.
  mesh.vertices = {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(12345.5f, 1, -1, 1, 1)};
  mesh.indices = {0, 1, 2};
  mesh.weights.resize(3);
  ASSERT_EQ(SaveChs(scene, "chs_dump.chs", test::Shown()), S_OK);

  // The text is compared whole, so spaces, tabs and blank lines count. A parent line appears only
  // for the object that has a parent, and the vertex and index blocks only for the mesh; the size
  // after a name is its length without a terminator.
  EXPECT_EQ(ReadText("chs_dump.txt"),
            "------------------------- Header Export -------------------------\n\n"
            "Version    : 1\n"
            "FirstFrame : 0\n"
            "LastFrame  : 30\n"
            "FrameSpeed : 30\n"
            "TickSpeed  : 160\n"
            "\n----------------------- Header Export End -----------------------\n\n"
            "----------------------- GeomObject Export -----------------------\n\n"
            "오브젝트 개수 : 2\n\n"
            "<---------- Geom-Object Number : 0/2 ---------->\n\n"
            "오브젝트 ID : 0 (Bip01, size:5)\n"
            "----------> Matrix <----------\n"
            "1.0000 \t0.0000 \t0.0000 \t 0.0000\n"
            "0.0000 \t1.0000 \t0.0000 \t 0.0000\n"
            "0.0000 \t0.0000 \t1.0000 \t 0.0000\n"
            "1.0000 \t-2.5000 \t0.1250 \t 1.0000\n\n"
            "----------> Inverse Matrix <----------\n"
            "1.0000 \t0.0000 \t0.0000 \t 0.0000\n"
            "0.0000 \t1.0000 \t0.0000 \t 0.0000\n"
            "0.0000 \t0.0000 \t1.0000 \t 0.0000\n"
            "-1.0000 \t2.5000 \t-0.1250 \t 1.0000\n\n"
            "\n-------------------- Material Info -------------------\n"
            "Ambient  : 0.0000      0.0000      0.0000\n"
            "Diffuse  : 0.5000      0.2500      1.0000\n"
            "Specular : 0.0000      0.0000      0.0000\n"
            "Texture Name : , size:0\n"
            "-------------------- Material End --------------------\n\n"
            "-------------------- Animation Info --------------------\n"
            "Pos Animation 개수 : 1\n"
            "0.0000: 1.0000 \t-2.5000 \t0.1250\n"
            "Rot Animation 개수 : 1\n"
            "3.0000: 0.2500 \t-0.7500 \t 1.0000 \t0.5000\n"
            "Physique 개수 : 0\n"
            "-------------------- Animation End --------------------\n\n"
            "<---------- Geom-Object Number : 1/2 ---------->\n\n"
            "오브젝트 ID : 1 (Body, size:4)\n"
            "Parent 오브젝트 ID : 0 (Bip01, size:5)\n"
            "----------> Matrix <----------\n"
            "1.0000 \t0.0000 \t0.0000 \t 0.0000\n"
            "0.0000 \t1.0000 \t0.0000 \t 0.0000\n"
            "0.0000 \t0.0000 \t1.0000 \t 0.0000\n"
            "0.0000 \t0.0000 \t0.0000 \t 1.0000\n\n"
            "----------> Inverse Matrix <----------\n"
            "1.0000 \t0.0000 \t0.0000 \t 0.0000\n"
            "0.0000 \t1.0000 \t0.0000 \t 0.0000\n"
            "0.0000 \t0.0000 \t1.0000 \t 0.0000\n"
            "0.0000 \t0.0000 \t0.0000 \t 1.0000\n\n"
            "\n-------------------- Material Info -------------------\n"
            "Ambient  : 0.1000      0.2000      0.3000\n"
            "Diffuse  : 0.0000      0.0000      0.0000\n"
            "Specular : 1.0000      1.0000      1.0000\n"
            "Texture Name : skin.bmp, size:8\n"
            "-------------------- Material End --------------------\n\n"
            "-------------------- Vertex Info --------------------\n"
            "Vertex 개수 : 3\n"
            "Vertex[    0] : X: 0.0000 \tY: 0.0000 \tZ: 0.0000 \tnX: 0.0000 \tnY: 0.0000 \tnZ: "
            "1.0000\n"
            "Vertex[    1] : X: 1.0000 \tY: 0.0000 \tZ: 0.0000 \tnX: 0.0000 \tnY: 0.0000 \tnZ: "
            "1.0000\n"
            "Vertex[    2] : X: 12345.5000 \tY: 1.0000 \tZ: -1.0000 \tnX: 0.0000 \tnY: 0.0000 "
            "\tnZ: 1.0000\n"
            "-------------------- Vertex End --------------------\n\n"
            "-------------------- Index Info --------------------\n"
            "Index 개수 : 3\n"
            "FaceList[    0] : A: 0  \tB: 1  \tC: 2\n"
            "-------------------- Index End --------------------\n\n"
            "-------------------- Animation Info --------------------\n"
            "Pos Animation 개수 : 0\n"
            "Rot Animation 개수 : 0\n"
            "Physique 개수 : 3\n"
            "-------------------- Animation End --------------------\n\n"
            "\n--------------------- GeomObject Export End ---------------------\n\n");
}

TEST_F(ChsFile, DumpIgnoresTheProcessLocale) {
  Scene scene;
  FillCharacter(scene);
  const std::string expected = ChsDumpText(ChsDocumentFromScene(scene));
  // Makes sure the text has a decimal point at all; without one the comparison below would prove
  // nothing.
  ASSERT_NE(expected.find("0.5000"), std::string::npos);
  // The string is copied because a later setlocale call may overwrite the one that is returned.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // A locale whose decimal point is a comma; scripts/bootstrap installs it.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "the locale de_DE.UTF-8 is missing: run scripts/bootstrap";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  const std::string text = ChsDumpText(ChsDocumentFromScene(scene));
  // The locale belongs to the whole process, so it is put back before the result is compared;
  // tests that run later would otherwise work with decimal commas.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(text, expected);
}

TEST_F(ChsFile, TruncatedFileIsRefusedAtEveryLength) {
  const std::vector<std::uint8_t> whole = CharacterBytes();
  ChsDocument doc;
  std::string error;
  ASSERT_EQ(ParseChs(whole.data(), whole.size(), &doc, &error), S_OK) << error;
  // The lengths run from no bytes at all up to one byte short of the whole file, so the cuts fall
  // inside fields as well as between them.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    ScopedRecordingUi recording;
    WriteFile("chs_cut.chs", std::vector<std::uint8_t>(whole.begin(), whole.begin() + n));
    Scene scene;
    EXPECT_EQ(LoadChs(scene, "chs_cut.chs", test::Shown()), E_FAIL);
    EXPECT_FALSE(scene.header);
    ASSERT_EQ(recording.ui.messages.size(), 1u);
    EXPECT_EQ(recording.ui.messages[0].title, kErrorTitle);
    EXPECT_NE(recording.ui.messages[0].text.find("chs_cut.chs: "), std::string::npos);
    const std::string& text = recording.ui.messages[0].text;
    EXPECT_TRUE(text.find("ends early") != std::string::npos ||
                text.find("only") != std::string::npos)
        << text;
  }
}

TEST_F(ChsFile, RandomlyDamagedFilesParseOrAreRefused) {
  // Whatever the bytes, the parser either refuses them or gives a document whose ids and
  // indices can be used as they stand; run under the sanitizers this also guards the reads.
  const std::vector<std::uint8_t> whole = CharacterBytes();
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> position(0, whole.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  int accepted = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<std::uint8_t> bytes = whole;
    // One to four bytes are overwritten; two hits may fall on one place or write the value already
    // there, so a trial can leave the file as it was.
    const int flips = 1 + trial % 4;
    for (int f = 0; f < flips; ++f) bytes[position(rng)] = static_cast<std::uint8_t>(value(rng));
    ChsDocument doc;
    std::string error;
    if (SUCCEEDED(ParseChs(bytes.data(), bytes.size(), &doc, &error))) {
      ++accepted;
      // What the parser accepts has to pass the document check too, so that later code can use its
      // ids and indices without checking again.
      EXPECT_TRUE(CheckChsDocument(doc, &error)) << error;
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_GT(accepted, 0);  // most flips land in floats, which any value may take
}

TEST_F(ChsFile, DamagedFilesAreRefusedWithTheirFault) {
  // Offsets in the single-mesh file below: the record starts at 24; name length at 28.
  constexpr std::size_t kNameLength = 28;
  // The terms are the 24-byte header, the id, the name length with the 4 letters of Mesh,
  // parentId, the empty parent name, two matrices, the material and the empty texture name.
  constexpr std::size_t kVertexCount = 24 + 4 + 8 + 4 + 4 + 64 + 64 + 68 + 4;  // 244
  // The file ends with the bone's record: "Bip01", no keys, no physique.
  static constexpr std::size_t kBoneRecord = 4 + 4 + 5 + 4 + 4 + 64 + 64 + 68 + 4 + 4 + 4 + 4;
  // Each case starts from a new document, so a change made for one does not reach the next. The
  // links name bone 1, the second object, which therefore has to stay in the list.
  auto meshDoc = [] {
    ChsDocument doc;
    doc.objects.resize(2);
    doc.objects[0].name = "Mesh";
    doc.objects[0].vertices = {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 0, 0), Vertex(0, 1, 0, 0, 0)};
    doc.objects[0].indices = {0, 1, 2};
    doc.objects[0].positionKeys = {PositionKey(0, 0, 0, 0)};
    doc.objects[0].weights.resize(3);
    for (VertexWeights& w : doc.objects[0].weights) w.links = {{1.0f, 1, 0}};
    doc.objects[1].id = 1;
    doc.objects[1].name = "Bip01";
    return doc;
  };
  // Each offset is the one before plus what lies between. With the vertex count at 244, three
  // 32-byte vertices put the index count at 344, three 16-bit indices put the position key count
  // at 354, and one 32-byte key with the empty rotation count puts the physique count at 394 and
  // the first pair count at 398.
  const std::size_t kIndexCount = kVertexCount + 4 + 3 * 32;
  const std::size_t kPositionKeyCount = kIndexCount + 4 + 6;
  const std::size_t kPhysiqueCount = kPositionKeyCount + 4 + 32 + 4;
  const std::size_t kFirstPairCount = kPhysiqueCount + 4;
  auto patch = [](std::size_t at, std::int32_t value) {
    // memcpy is needed because offsets such as 354 are not multiples of 4. It writes in the byte
    // order of the machine, which has to be little-endian to match the file.
    return [at, value](std::vector<std::uint8_t>& b) { std::memcpy(&b[at], &value, 4); };
  };
  auto edit = [](std::function<void(ChsDocument&)> change) { return change; };
  struct Case {
    const char* what;
    // Faults that a document can express are made there; a count that disagrees with the data
    // cannot be, since the lists carry their own sizes, so it is patched into the bytes.
    std::function<void(ChsDocument&)> change;                    // applied to the document, or
    std::function<void(std::vector<std::uint8_t>&)> patchBytes;  // to its bytes
    const char* reason;
  };
  const Case cases[] = {
      {"negative object count", nullptr, patch(20, -1), "objectCount -1 is negative"},
      {"object count beyond the data", nullptr, patch(20, 1000), "objectCount 1000 needs"},
      {"id other than its index", edit([](ChsDocument& d) { d.objects[1].id = 0; }), nullptr,
       "id 0 is not its index"},
      {"name length 260", nullptr, patch(kNameLength, 260), "name length 260 is 260 or more"},
      {"negative name length", nullptr, patch(kNameLength, -1), "name length -1 is negative"},
      {"name length beyond the data",  // the last record's, 259 with fewer bytes left
       nullptr,
       [](std::vector<std::uint8_t>& b) {
         // 259 is below the limit of 260, so the length itself is accepted, but only 233 - 8 = 225
         // bytes follow it in the last record. In the first record enough bytes would follow.
         const std::int32_t length = 259;
         std::memcpy(&b[b.size() - kBoneRecord + 4], &length, 4);
       },
       "the data ends early: name needs 259 bytes"},
      {"parent after the object", edit([](ChsDocument& d) { d.objects[0].parentId = 1; }), nullptr,
       "parentId 1 is neither -1"},
      {"parent below -1", edit([](ChsDocument& d) { d.objects[1].parentId = -2; }), nullptr,
       "parentId -2"},
      {"negative vertex count", nullptr, patch(kVertexCount, -3), "vertexCount -3 is negative"},
      {"vertex count beyond the data", nullptr, patch(kVertexCount, 100000),
       "vertexCount 100000 needs"},
      {"index count not a multiple of 3", edit([](ChsDocument& d) {
         d.objects[0].indices = {0, 1, 2, 0};
       }),
       nullptr, "indexCount 4 is not a multiple of 3"},
      {"index at the vertex count", edit([](ChsDocument& d) { d.objects[0].indices[2] = 3; }),
       nullptr, "index 2 is 3, not below vertexCount 3"},
      {"negative index count", nullptr, patch(kIndexCount, -3), "indexCount -3 is negative"},
      {"negative key count", nullptr, patch(kPositionKeyCount, -1),
       "positionKeyCount -1 is negative"},
      {"key count beyond the data", nullptr, patch(kPositionKeyCount, 50),
       "positionKeyCount 50 needs"},
      {"physique count neither 0 nor the vertex count",
       edit([](ChsDocument& d) { d.objects[0].weights.resize(2); }), nullptr,
       "physiqueCount 2 is neither 0 nor vertexCount 3"},
      {"negative physique count", nullptr, patch(kPhysiqueCount, -1),
       "physiqueCount -1 is negative"},
      {"negative pair count", nullptr, patch(kFirstPairCount, -1), "pairCount -1 is negative"},
      {"bone id at the object count",
       edit([](ChsDocument& d) { d.objects[0].weights[1].links[0].bone = 2; }), nullptr,
       "vertex 1 names bone 2, but there are only 2 objects"},
  };
  {
    // The unchanged file loads, with bone ids below the count and 65535 kept.
    ChsDocument doc = meshDoc();
    // kNoBone is not below the object count and is still accepted, unlike bone 2 in the last case.
    doc.objects[0].weights[0].links[0].bone = kNoBone;
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SerializeChs(doc, &bytes, &error));
    ASSERT_EQ(ParseChs(bytes.data(), bytes.size(), &doc, &error), S_OK) << error;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChsDocument doc = meshDoc();
    if (c.change) c.change(doc);
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The serializer writes a broken document without complaint; refusing it is left to the check
    // and the parser, and the faulty files made here depend on that.
    ASSERT_TRUE(SerializeChs(doc, &bytes, &error));
    if (c.patchBytes) c.patchBytes(bytes);
    WriteFile("chs_damaged.chs", bytes);

    ScopedRecordingUi recording;
    Scene scene;
    EXPECT_EQ(LoadChs(scene, "chs_damaged.chs", test::Shown()), E_FAIL);
    EXPECT_FALSE(scene.header);
    EXPECT_EQ(scene.textureCount, 0);
    ASSERT_EQ(recording.ui.messages.size(), 1u);
    EXPECT_EQ(recording.ui.messages[0].title, kErrorTitle);
    const std::string& text = recording.ui.messages[0].text;
    EXPECT_EQ(text.rfind("chs_damaged.chs: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_NE(text.find("at byte"), std::string::npos) << text;

    // The save refuses a scene that breaks the same rules, so no such file is ever written.
    if (c.change) {
      // Only these cases changed doc; a byte patch leaves the document itself valid.
      EXPECT_FALSE(CheckChsDocument(doc, &error));
    }
  }
}

TEST_F(ChsFile, OtherVersionsShowTheVersionNoticeAndLoadNothing) {
  const std::vector<std::uint8_t> whole = CharacterBytes();
  std::vector<std::uint8_t> version2 = whole;
  // The version is the first number and little-endian, so this turns 1 into 2.
  version2[0] = 2;
  // A revision-2.1 TCE file begins with its title text.
  std::vector<std::uint8_t> tce21(256, 0);
  // 27 is the length of the text without its terminator. Its first four letters, read as a number,
  // are not 1 either.
  std::memcpy(tce21.data(), "Tervalo Character File V2.1", 27);
  for (const auto& bytes : {version2, tce21}) {
    ScopedRecordingUi recording;
    WriteFile("chs_version.chs", bytes);
    Scene scene;
    // The result is S_OK although nothing was loaded, so a caller has to look at scene.header to
    // know whether there is a character. ParseChs answers the version 2 bytes with E_FAIL instead.
    EXPECT_EQ(LoadChs(scene, "chs_version.chs", test::Shown()), S_OK);
    EXPECT_FALSE(scene.header);
    ASSERT_EQ(recording.ui.messages.size(), 1u);
    EXPECT_EQ(recording.ui.messages[0].title, kNoticeTitle);
    EXPECT_EQ(recording.ui.messages[0].text, kFileVersionMessage);
  }
  std::string error;
  ChsDocument doc;
  EXPECT_EQ(ParseChs(version2.data(), version2.size(), &doc, &error), E_FAIL);
  EXPECT_NE(error.find("version 2 is not 1"), std::string::npos) << error;
}

TEST_F(ChsFile, MissingFileFailsQuietly) {
  ScopedRecordingUi recording;
  Scene scene;
  // Unlike a damaged file, a missing one shows no message; the result is the only sign.
  EXPECT_EQ(LoadChs(scene, "chs_no_such_file.chs", test::Shown()), E_FAIL);
  EXPECT_FALSE(scene.header);
  EXPECT_TRUE(recording.ui.messages.empty());
}

TEST_F(ChsFile, BytesAfterTheLastObjectAreIgnored) {
  std::vector<std::uint8_t> bytes = CharacterBytes();
  bytes.insert(bytes.end(), {1, 2, 3});
  ChsDocument doc;
  std::string error;
  ASSERT_EQ(ParseChs(bytes.data(), bytes.size(), &doc, &error), S_OK) << error;
  EXPECT_EQ(doc.trailingBytes, 3u);
  EXPECT_EQ(doc.objects.size(), 3u);
}

TEST_F(ChsFile, TexturesAreLookedUpInTheFilesFolderByBareName) {
  ScopedRecordingUi recording;
  ::mkdir("chs_folder", 0755);
  Scene saved;
  FillCharacter(saved);
  // The object keeps this name with its folder part after loading, while the texture list gets
  // only what follows the backslash.
  CopyName(saved.header->objects[2].textureName, "art\\skin.bmp");
  ASSERT_EQ(SaveChs(saved, "chs_folder/hero.chs", test::Shown()), S_OK);
  EXPECT_TRUE(Exists("chs_folder/hero.txt"));
  Scene loaded;
  ASSERT_EQ(LoadChs(loaded, "chs_folder/hero.chs", test::Shown()), S_OK);
  EXPECT_EQ(loaded.textureFolder, "chs_folder");
  EXPECT_STREQ(loaded.header->objects[2].textureName, "art\\skin.bmp");
  ASSERT_EQ(loaded.textureCount, 1);
  EXPECT_STREQ(loaded.textures[0].name, "skin.bmp");
}

TEST_F(ChsFile, FailedSaveKeepsTheOldFilesAndSaysWhy) {
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  struct Case {
    const char* what;
    // Empty for the cases whose fault lies in the path; calling an empty std::function would
    // throw, hence the test before the call.
    std::function<void(Scene&)> change;
    std::string path;
    const char* reason;
  };
  // In the second case the path already ends in .txt, so the dump's name, made by changing the
  // extension, is the name of the character file itself.
  const Case cases[] = {
      {"no character loaded", [](Scene& s) { s.header.reset(); }, "chs_keep.chs",
       "no character is loaded"},
      {"the dump would be the file itself", nullptr, "chs_keep.txt", "would replace"},
      {"an index beyond the mesh", [](Scene& s) { s.header->objects[2].indices[0] = 9; },
       "chs_keep.chs", "index 0 is 9, not below vertexCount 4"},
      {"a bone id beyond the objects",
       [](Scene& s) { s.header->objects[2].weights[0].links[0].bone = 3; }, "chs_keep.chs",
       "names bone 3"},
      {"a folder that does not exist", nullptr, "chs_no_folder/x.chs", "cannot create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("chs_keep.chs", old);
    WriteFile("chs_keep.txt", old);
    ScopedRecordingUi recording;
    Scene scene;
    FillCharacter(scene);
    if (c.change) c.change(scene);
    EXPECT_EQ(SaveChs(scene, c.path, test::Shown()), E_FAIL);
    // The dump is checked as well as the character, since a save replaces two files and has to
    // leave both alone when it fails.
    EXPECT_EQ(ReadFile("chs_keep.chs"), old);
    EXPECT_EQ(ReadFile("chs_keep.txt"), old);
    ASSERT_EQ(recording.ui.messages.size(), 1u);
    EXPECT_EQ(recording.ui.messages[0].title, kErrorTitle);
    EXPECT_NE(recording.ui.messages[0].text.find(c.reason), std::string::npos)
        << recording.ui.messages[0].text;
  }
}

TEST_F(ChsFile, DumpThatCannotBePlacedIsReported) {
  ScopedRecordingUi recording;
  ::mkdir("chs_blocked.txt", 0755);  // a folder where the dump should go
  Scene scene;
  FillCharacter(scene);
  EXPECT_EQ(SaveChs(scene, "chs_blocked.chs", test::Shown()), E_FAIL);
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  EXPECT_NE(recording.ui.messages[0].text.find("text dump"), std::string::npos);
  EXPECT_NE(recording.ui.messages[0].text.find("chs_blocked.txt is not a regular file"),
            std::string::npos)
      << recording.ui.messages[0].text;
  // The dump is refused before anything is replaced: no half save.
  struct stat info {};
  EXPECT_NE(::stat("chs_blocked.chs", &info), 0);
}

TEST_F(ChsFile, SaveFaultsKeepTheOldFiles) {
  ScopedRecordingUi recording;
  Scene scene;
  FillCharacter(scene);
  // The callback takes its path from the helper and turns the result into true or false, so the
  // helper decides where each save goes and only learns whether it succeeded.
  testing::ExpectSaveFaultsKeepOldFiles(
      {[&](const std::string& path) { return SaveChs(scene, path) == S_OK; }, "faults.chs"});
}

}  // namespace
}  // namespace tervalo
