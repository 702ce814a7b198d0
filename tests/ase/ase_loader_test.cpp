/*
 * Loads ASE scene text from disk and from memory and checks what comes out: the built Scene, the
 * result code, the reason string, the messages shown to the user and the key dump written as a
 * text file. The small fixture rig.ase is the common reference: one test checks its values
 * directly, and others re-encode it, damage it or summarise it. Tests that check messages create a
 * ScopedRecordingUi before loading and read its list afterwards. Dumps land beside the given
 * source path, so in-memory loads with bare names write into the working directory, where tests
 * read them back. The number formatting of the dump is also compared directly with printf.
 */
#include "ase/ase_loader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ase/ani_dump.h"
#include "ase/ase_summary.h"
#include "ase_test_util.h"
#include "charfile/file_io.h"
#include "support/recording_ui.h"
#include "support/shown_reasons.h"

namespace tervalo {
namespace {

using test::Crlf;
using test::LoadedAse;
using test::LoadText;
using test::ReadFixture;

// Opens in binary so line ends and encoded bytes compare unchanged. A file that cannot be opened
// gives an empty string, the same as an empty file, so a caller that needs the content must check
// for empty itself.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares floats exactly, because the same numbers parsed from differently encoded text must give
// identical bits. A failed ASSERT leaves only this helper; the calling test carries on.
void ExpectSameScene(const Scene& a, const Scene& b) {
  // Both headers must exist before the lines below dereference them.
  ASSERT_TRUE(a.header && b.header);
  EXPECT_EQ(a.header->firstFrame, b.header->firstFrame);
  EXPECT_EQ(a.header->lastFrame, b.header->lastFrame);
  EXPECT_EQ(a.header->frameSpeed, b.header->frameSpeed);
  EXPECT_EQ(a.header->ticksPerFrame, b.header->ticksPerFrame);
  // Equal counts are required before the loop, which indexes both object lists with the same i.
  ASSERT_EQ(a.ObjectCount(), b.ObjectCount());
  for (int i = 0; i < a.ObjectCount(); ++i) {
    const CharacterObject& x = a.header->objects[i];
    const CharacterObject& y = b.header->objects[i];
    EXPECT_EQ(x.id, y.id);
    EXPECT_STREQ(x.name, y.name);
    EXPECT_STREQ(x.parentName, y.parentName);
    EXPECT_EQ(x.parentId, y.parentId);
    EXPECT_EQ(x.bindWorld, y.bindWorld);
    EXPECT_EQ(x.scaleOffset, y.scaleOffset);
    EXPECT_EQ(x.inverseBind, y.inverseBind);
    EXPECT_EQ(x.bindLocal, y.bindLocal);
    EXPECT_EQ(x.material, y.material);
    EXPECT_STREQ(x.textureName, y.textureName);
    EXPECT_EQ(x.vertices, y.vertices);
    EXPECT_EQ(x.indices, y.indices);
    EXPECT_EQ(x.positionKeys, y.positionKeys);
    EXPECT_EQ(x.rotationKeys, y.rotationKeys);
    EXPECT_EQ(x.weights, y.weights);
  }
  ASSERT_EQ(a.textureCount, b.textureCount);
  for (int i = 0; i < a.textureCount; ++i) EXPECT_STREQ(a.textures[i].name, b.textures[i].name);
}

// Works for ASCII only: each character is paired with a zero byte, placed after it for
// little-endian and before it for big-endian. "*" becomes FF FE 2A 00 or FE FF 00 2A, byte-order
// mark included.
std::string Utf16(const std::string& ascii, bool little) {
  std::string out = little ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
  for (const char c : ascii) {
    out.push_back(little ? c : '\0');
    out.push_back(little ? '\0' : c);
  }
  return out;
}

TEST(LoadAse, TheRigFixtureLoadsAsWritten) {
  const std::string path = std::string(TERVALO_TEST_DATA) + "/ase/rig.ase";
  Scene scene;
  ScopedRecordingUi ui;
  AseLoadOptions options;
  // Without this the load would write rigani.txt into the shared test data folder, and the
  // SummarizeAse test expects that file to be absent.
  options.writeDump = false;
  std::string reason;
  ASSERT_EQ(LoadAse(scene, path, options, &reason, test::Shown()), S_OK) << reason;
  EXPECT_TRUE(ui.ui.messages.empty());
  ASSERT_TRUE(scene.header);
  EXPECT_EQ(scene.header->lastFrame, 2.0f);
  EXPECT_EQ(scene.header->frameSpeed, 30.0f);
  EXPECT_EQ(scene.header->ticksPerFrame, 160.0f);
  ASSERT_EQ(scene.ObjectCount(), 3);  // the commented-out object is not read
  EXPECT_EQ(scene.aseObjectCount, 3);
  EXPECT_EQ(scene.aseMaterialCount, 1);

  const CharacterObject& bip = scene.header->objects[0];
  EXPECT_STREQ(bip.name, "Bip01");
  EXPECT_EQ(bip.vertexCount(), 0);  // its mesh in the file is not built
  EXPECT_EQ(bip.material.diffuse, (MaterialColor{1, 0, 0, 0}));
  ASSERT_EQ(bip.positionKeyCount(), 3);
  EXPECT_EQ(bip.positionKeys[2].time, 2.0f);
  EXPECT_EQ(bip.positionKeys[2].position, Vector3(0, 1, 0.2f));
  ASSERT_EQ(bip.rotationKeyCount(), 2);
  // A quaternion holds the cosine and sine of half the angle, so 0.05 here means a turn of 0.1
  // radians about the y axis.
  EXPECT_FLOAT_EQ(bip.rotationKeys[1].rotation.w, std::cos(0.05f));
  EXPECT_FLOAT_EQ(bip.rotationKeys[1].rotation.y, std::sin(0.05f));

  const CharacterObject& spine = scene.header->objects[1];
  EXPECT_STREQ(spine.name, "Bip01 Spine");
  EXPECT_EQ(spine.parentId, 0);
  EXPECT_EQ(spine.rotationKeyCount(), 3);  // a key inserted at frame 0
  EXPECT_FLOAT_EQ(spine.bindLocal.m42, 0.5f);

  const CharacterObject& body = scene.header->objects[2];
  EXPECT_STREQ(body.name, "Body");
  ASSERT_EQ(body.vertexCount(), 5);  // vertex 2 sits on a texture seam
  // Six indices make two triangles, which share vertex 1. Vertices 2 and 3 have the same position
  // but different texture coordinates, (0, 0) and (0.25, 0.75), so each triangle uses its own
  // copy. The copy sits directly after its original, which moves the following vertex to index 4.
  EXPECT_EQ(body.indices, (std::vector<std::uint16_t>{0, 2, 1, 3, 4, 1}));
  const float uv[5][2] = {{0, 1}, {1, 1}, {0, 0}, {0.25f, 0.75f}, {1, 0}};
  const Vector3 positions[5] = {{0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {0, 2, 0}, {1, 2, 0}};
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(body.vertices[v].position, positions[v]) << v;
    EXPECT_EQ(body.vertices[v].normal, Vector3(0, 0, -1)) << v;
    EXPECT_EQ(body.vertices[v].tu, uv[v][0]) << v;
    EXPECT_EQ(body.vertices[v].tv, uv[v][1]) << v;
  }
  ASSERT_EQ(body.weightCount(), 5);
  // A link starts with the weight, followed by the object index of the bone. Vertex 1 is split
  // 0.25 to object 0 (Bip01) and 0.75 to object 1 (Bip01 Spine), which adds up to 1.
  EXPECT_EQ(body.weights[0].links, (std::vector<BoneWeight>{{1.0f, 0, 0}}));
  EXPECT_EQ(body.weights[1].links, (std::vector<BoneWeight>{{0.25f, 0, 0}, {0.75f, 1, 0}}));
  EXPECT_EQ(body.weights[2].links, (std::vector<BoneWeight>{{1.0f, 1, 0}}));
  // The copy made for the texture seam must carry the weights of its original, or the two sides of
  // the seam would move apart.
  EXPECT_EQ(body.weights[3], body.weights[2]);
  // A vertex bound to no bone still has one link of full weight, marked kNoBone, so its list of
  // links is not empty.
  EXPECT_EQ(body.weights[4].links, (std::vector<BoneWeight>{{1.0f, kNoBone, 0}}));
  EXPECT_EQ(body.material.diffuse, (MaterialColor{1, 1, 1, 0}));  // colours before the bitmap
  EXPECT_STREQ(body.textureName, "rig skin.bmp");
  ASSERT_EQ(scene.textureCount, 1);
  EXPECT_STREQ(scene.textures[0].name, "rig skin.bmp");
  EXPECT_EQ(scene.textureFolder, std::string(TERVALO_TEST_DATA) + "/ase");
}

TEST(LoadAse, LineEndsAndUtf16ByteOrderMarksReadTheSame) {
  const std::string lf = ReadFixture("rig.ase");
  ASSERT_FALSE(lf.empty());
  LoadedAse reference;
  LoadText(reference, lf);
  ASSERT_EQ(reference.result, S_OK) << reference.reason;
  // The two UTF-16 variants also differ in line ends, CR LF for little-endian and LF for
  // big-endian, so both kinds are read from two-byte text.
  const std::pair<const char*, std::string> variants[] = {
      {"CR LF", Crlf(lf)},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + Crlf(lf)},
      {"UTF-16 little-endian", Utf16(Crlf(lf), true)},
      {"UTF-16 big-endian", Utf16(lf, false)},
  };
  for (const auto& [name, bytes] : variants) {
    SCOPED_TRACE(name);
    LoadedAse loaded;
    LoadText(loaded, bytes);
    ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
    ExpectSameScene(loaded.scene, reference.scene);
  }
}

TEST(LoadAse, BrokenUtf16IsRefusedWithAMessage) {
  // The lengths are given explicitly because the zero bytes would otherwise end the strings early.
  // The first case leaves three bytes after the mark, so the last unit is half there. The second
  // holds the unit D800, a high surrogate, followed by "*" where a low surrogate is required.
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\xFF\xFE*\0S", 5), "odd number of bytes"},
      {std::string("\xFF\xFE\x00\xD8*\0", 6), "unpaired surrogate"},
  };
  for (const auto& [bytes, why] : cases) {
    ScopedRecordingUi ui;
    LoadedAse loaded;
    LoadText(loaded, bytes, "wide.ase");
    EXPECT_EQ(loaded.result, E_FAIL);
    ASSERT_EQ(ui.ui.messages.size(), 1u);
    EXPECT_EQ(ui.ui.messages[0].title, kErrorTitle);
    EXPECT_NE(ui.ui.messages[0].text.find("\"wide.ase\": "), std::string::npos);
    EXPECT_NE(ui.ui.messages[0].text.find(why), std::string::npos) << ui.ui.messages[0].text;
    EXPECT_FALSE(loaded.scene.header);
  }
}

// The dump's numbers are written without printf; they must be its "%4.4f" byte for byte:
// halfway cases (rounded to even on the exact binary value), signed zeros and tiny negatives,
// large values, and what printf is left to write (NaN, infinities, beyond 9e11).
TEST(AniDump, NumbersAsPrintfWritesThem) {
  // 8.9e11 and 1e12 lie on either side of the 9e11 limit where printf takes over. -1e-9 must keep
  // its sign and come out as "-0.0000". Finite values always fill the width of 4 in "%4.4f"; it
  // matters only for "inf" and "nan", which get a leading blank.
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.00005f, -0.00005f, 0.00015f,
                               0.00025f, 2.5e-5f, -1e-9f, 1e-30f, 0.9999f, 0.99995f, 123.45675f,
                               65535.5f, 1e9f, -3e11f, 8.9e11f, 1e12f, 3.4e38f, -3.4e38f,
                               1.4e-45f, std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  // The fixed seed repeats the same sequence of values on every run with a given standard library.
  std::mt19937 rng(3);
  for (int i = 0; i < 20000; ++i) {
    const int exponent = std::uniform_int_distribution<int>(-20, 40)(rng);
    const float mantissa = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
    // Exponents up to 40 give magnitudes up to about 1.1e12, so the random values also reach past
    // 9e11.
    values.push_back(std::ldexp(mantissa, exponent));
    // Multiples of 1/20000 are steps of 0.00005, so odd numerators land halfway between two
    // four-decimal numbers. Most are not exact in binary and round by their true value, but
    // 625/20000 = 0.03125 is an exact tie and must give the even "0.0312".
    values.push_back(static_cast<float>(std::uniform_int_distribution<int>(-99999, 99999)(rng)) /
                     20000.0f);  // near ties
  }
  for (float v : values) {
    std::string ours;
    AppendFixed4(ours, v);
    // On a mismatch the float is printed in hexadecimal, which shows its exact value where decimal
    // output would round it.
    ASSERT_EQ(ours, FormatC("%4.4f", v)) << std::hexfloat << v;
  }
}

// The dump's buffer is sized for short numbers; keys of the longest numbers make it grow.
TEST(AniDump, KeysOfAnyLengthAreWrittenAsPrintfWritesThem) {
  // 0.25 prints as 6 characters, -3.4e38 as 45: a sign, 39 digits, the point and four decimals.
  for (const float value : {0.25f, -3.4e38f}) {
    SCOPED_TRACE(value);
    std::vector<CharacterObject> objects(3);
    std::string expected = "오브젝트 개수 : 3\n\n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
      CharacterObject& o = objects[i];
      // The three objects get 0, 300 and 600 position keys, so the empty case and growth across
      // objects are both covered.
      for (int k = 0; k < 300 * static_cast<int>(i); ++k) {
        AnimKey key;
        key.time = static_cast<float>(k);
        key.position = {value, -value, static_cast<float>(k) / 7.0f};
        key.rotation = {value, 0.5f, -value, static_cast<float>(k)};
        o.positionKeys.push_back(key);
        // Rotation keys are stored for even k only, giving 150 for 300 position keys. The two
        // counts differ, so a dump that mixed up the lists would fail.
        if (k % 2 == 0) o.rotationKeys.push_back(key);
      }
      AppendFormatC(expected, "오브젝트 번호 : %zu\nPos Ani Key Num : %zu\n", i,
                    o.positionKeys.size());
      for (const AnimKey& key : o.positionKeys) {
        AppendFormatC(expected, "%4.4f: %4.4f \t%4.4f \t %4.4f\n", key.time, key.position.x,
                      key.position.y, key.position.z);
      }
      AppendFormatC(expected, "Rot Ani Key Num : %zu\n", o.rotationKeys.size());
      for (const AnimKey& key : o.rotationKeys) {
        AppendFormatC(expected, "%4.4f: %4.4f \t%4.4f \t %4.4f \t%4.4f\n", key.time,
                      key.rotation.x, key.rotation.y, key.rotation.z, key.rotation.w);
      }
      expected += "\n\n";
    }
    EXPECT_EQ(FormatAniDump(objects), expected);
  }
}

TEST(LoadAse, TheAniDumpMatchesByteForByte) {
  // The samples are at tick 160 with 160 ticks per frame, which is frame 1. The second object has
  // no animation at all and must still get its own section with two zero counts.
  const std::string text =
      "*SCENE {\n\t*SCENE_TICKSPERFRAME 160\n}\n*GEOMOBJECT {\n\t*NODE_NAME \"Bip01\"\n"
      "\t*NODE_TM {\n\t\t*TM_ROW3 1.0\t2.0\t3.0\n\t}\n\t*TM_ANIMATION {\n"
      "\t\t*CONTROL_POS_TRACK {\n\t\t\t*CONTROL_POS_SAMPLE 160\t1.0\t2.0\t3.0\n\t\t}\n"
      "\t\t*CONTROL_ROT_TRACK {\n\t\t\t*CONTROL_ROT_SAMPLE 0\t0.0\t0.0\t1.0\t-1.5\n"
      "\t\t\t*CONTROL_ROT_SAMPLE 160\t0.0\t0.0\t1.0\t-1.5\n\t\t}\n\t}\n}\n"
      "*GEOMOBJECT {\n\t*NODE_NAME \"Box\"\n}\n";
  // The single position sample gives two keys, one added at frame 0 with the same position. The
  // file's 1 2 3 comes out as 1 3 2 because y and z change places. Rotation samples add up: the
  // first -1.5 gives sin 0.75 = 0.6816 and cos 0.75 = 0.7317, the second makes the total 3.0 and
  // gives sin 1.5 = 0.9975 and cos 1.5 = 0.0707. The axis moves from z to y, and the sign of the
  // angle flips.
  const std::string expected =
      "오브젝트 개수 : 2\n\n"
      "오브젝트 번호 : 0\n"
      "Pos Ani Key Num : 2\n"
      "0.0000: 1.0000 \t3.0000 \t 2.0000\n"
      "1.0000: 1.0000 \t3.0000 \t 2.0000\n"
      "Rot Ani Key Num : 2\n"
      "0.0000: 0.0000 \t0.6816 \t 0.0000 \t0.7317\n"
      "1.0000: 0.0000 \t0.9975 \t 0.0000 \t0.0707\n"
      "\n\n"
      "오브젝트 번호 : 1\n"
      "Pos Ani Key Num : 0\n"
      "Rot Ani Key Num : 0\n"
      "\n\n";
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because the next setlocale call may overwrite the string it returned.
  const std::string saved = previous != nullptr ? previous : "C";
  // If the locale is not installed, the call changes nothing and the test runs under the current
  // one.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale, where one is installed
  Scene scene;
  const HRESULT hr = LoadAseFromMemory(scene, Crlf(text), "dumpcase.ase", AseLoadOptions(), nullptr,
                                       test::Shown());
  // Restored before the first ASSERT, since a failing ASSERT returns at once and would leave the
  // comma locale set for later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(AniDumpPath("dumpcase.ase"), "dumpcaseani.txt");
  // The input has CR LF line ends, but the dump must have bare LF, which the binary read makes
  // visible.
  EXPECT_EQ(ReadFile("dumpcaseani.txt"), expected);
}

TEST(LoadAse, AFileWithoutObjectsGivesAHeaderAndAOneLineDump) {
  Scene scene;
  const std::string text = test::SceneBlock() + "*MATERIAL_LIST {\n*MATERIAL_COUNT 0\n}\n";
  ASSERT_EQ(LoadAseFromMemory(scene, text, "empty.ase", AseLoadOptions(), nullptr, test::Shown()),
            S_OK);
  ASSERT_TRUE(scene.header);
  EXPECT_EQ(scene.header->lastFrame, 100.0f);
  EXPECT_EQ(scene.ObjectCount(), 0);
  // With no objects the dump is just the count line and the blank line after it.
  EXPECT_EQ(ReadFile("emptyani.txt"), "오브젝트 개수 : 0\n\n");
}

// A file cut short, or one with no ASE content, is refused whole with a message naming the
// file and, for a cut, the block left open and its line; nothing is built and no dump written.
TEST(LoadAse, CutAndNonAseFilesAreRefused) {
  struct Row {
    const char* label;
    std::string text;
    const char* message;  // "" = loads
  };
  // The message does not simply name the innermost or the outermost open block. In the second row
  // *MESH is open too, yet the geometry object around it is named; in the fourth the material is
  // named, not the list that holds it. Line numbers count from 1 and point to where the named
  // block opens, not to where the text stops. The last two rows show that a file without scene or
  // objects loads as long as its blocks are closed.
  const Row rows[] = {
      {"cut inside the scene block", "*SCENE {\r\n*SCENE_LASTFRAME 7\r\n*SCENE_FRAMESPEED",
       "\"cut.ase\": the file ends inside *SCENE opened at line 1"},
      {"cut inside a geometry object",
       "*3DSMAX_ASCIIEXPORT\t200\r\n*GEOMOBJECT {\r\n\t*NODE_NAME \"Body\"\r\n\t*MESH {\r\n",
       "\"cut.ase\": the file ends inside *GEOMOBJECT \"Body\" opened at line 2"},
      {"cut before the object's name", "*GEOMOBJECT {\r\n\t*TM_ROW0 1 0 0\r\n",
       "\"cut.ase\": the file ends inside *GEOMOBJECT opened at line 1"},
      {"cut inside a material of the material list",
       "*3DSMAX_ASCIIEXPORT\t200\r\n*MATERIAL_LIST {\r\n\t*MATERIAL 3 {\r\n\t\t*MATERIAL_NAME",
       "\"cut.ase\": the file ends inside *MATERIAL 3 opened at line 3"},
      {"cut inside a block no reader reads",
       "*3DSMAX_ASCIIEXPORT\t200\r\n*HELPEROBJECT {\r\n\t*NODE_NAME \"Dummy\"\r\n",
       "\"cut.ase\": the file ends inside *HELPEROBJECT opened at line 2"},
      {"empty", "", "\"cut.ase\": not an ASE file"},
      {"a text file", "Notes for the walk cycle.\r\n{ see the sketch }\r\n",
       "\"cut.ase\": not an ASE file"},
      {"only the header line", "*3DSMAX_ASCIIEXPORT\t200\r\n", ""},
      {"a helper block closed", "*3DSMAX_ASCIIEXPORT\t200\r\n*HELPEROBJECT {\r\n}\r\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Rows that load write this dump, so a leftover from an earlier run would make the exists
    // check below fail. Removing a file that is not there is no error.
    std::filesystem::remove("cutani.txt");
    ScopedRecordingUi ui;
    Scene scene;
    std::string reason;
    const HRESULT hr =
        LoadAseFromMemory(scene, row.text, "cut.ase", AseLoadOptions(), &reason, test::Shown());
    if (row.message[0] == '\0') {
      EXPECT_EQ(hr, S_OK) << reason;
      EXPECT_TRUE(scene.header);
      EXPECT_TRUE(ui.ui.messages.empty());
      continue;
    }
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_FALSE(scene.header);
    EXPECT_FALSE(std::filesystem::exists("cutani.txt"));
    ASSERT_EQ(ui.ui.messages.size(), 1u);
    EXPECT_EQ(ui.ui.messages[0].title, "에러 메시지");
    // rfind with position 0 matches only at the start, so the message must begin with the expected
    // text but may continue after it.
    EXPECT_EQ(ui.ui.messages[0].text.rfind(row.message, 0), 0u) << ui.ui.messages[0].text;
    EXPECT_EQ(reason, ui.ui.messages[0].text);
  }
}

// Real exports of the modelling host end with every block closed and load; cut in half, each
// is refused naming the block left open.
TEST(LoadAse, RealExportsLoadAndTheirHalvesAreRefused) {
  const struct {
    const char* file;
    int objects;
  } rows[] = {
      {"anim.ASE", 2},
      {"CameraRollAnimWithChildObject.ase", 2},
      {"ThreeCubesGreen_UTF16LE.ASE", 3},
      {"UVTransform_ScaleUV1-2_OffsetUV0-0.9_Rotate-72_mirrorU.ase", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string whole = ReadFile(std::string(TERVALO_TEST_DATA) + "/thirdparty/ase/" + row.file);
    // ReadFile gives an empty string for a missing file, so this tells an absent export apart from
    // a load failure.
    ASSERT_FALSE(whole.empty());
    AseLoadOptions options;
    options.writeDump = false;
    ScopedRecordingUi ui;
    Scene scene;
    std::string reason;
    ASSERT_EQ(LoadAseFromMemory(scene, whole, row.file, options, &reason, test::Shown()), S_OK)
        << reason;
    EXPECT_EQ(scene.ObjectCount(), row.objects);
    EXPECT_TRUE(ui.ui.messages.empty());

    // The cut text goes into a fresh Scene; the first one already has a header, which would spoil
    // the check below.
    Scene cut;
    EXPECT_EQ(LoadAseFromMemory(
                  cut, std::string_view(whole).substr(0, (whole.size() / 2) & ~std::size_t{1}),
                  row.file, options, &reason, test::Shown()),
              E_FAIL);
    EXPECT_FALSE(cut.header);
    EXPECT_NE(reason.find("the file ends inside *"), std::string::npos) << reason;
  }
}

TEST(LoadAse, AFileThatCannotBeReadFailsSilentlyAndLeavesTheScene) {
  ScopedRecordingUi ui;
  Scene scene;
  std::string reason;
  EXPECT_EQ(LoadAse(scene, "no/such/file.ase", AseLoadOptions(), &reason, test::Shown()), E_FAIL);
  // An unreadable file is reported through the result and the reason only, unlike refused content,
  // which also shows a message.
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_FALSE(scene.header);
  EXPECT_NE(reason.find("no/such/file.ase"), std::string::npos);
}

TEST(LoadAse, ARefusedFileNamesLineAndKeywordAndLeavesTheScene) {
  ScopedRecordingUi ui;
  Scene scene;
  const std::string text =
      test::SceneBlock() +
      "*MATERIAL 0 {\n*BITMAP \"C:\\a.bmp\"\n}\n"
      "*GEOMOBJECT {\n*MESH {\n*MESH_NUMVERTEX 2\n*MESH_VERTEX 2 0 0 0\n}\n*MATERIAL_REF 0\n}\n";
  std::string reason;
  EXPECT_EQ(LoadAseFromMemory(scene, Crlf(text), "models/bad.ase", AseLoadOptions(), &reason,
                              test::Shown()),
            E_FAIL);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  // Only the file name appears in the message; the folder "models/" is dropped.
  EXPECT_EQ(ui.ui.messages[0].text,
            "\"bad.ase\": line 13, *MESH_VERTEX: index 2 is beyond the 2 vertices");
  EXPECT_EQ(reason, ui.ui.messages[0].text);
  EXPECT_FALSE(scene.header);
  // The material with its bitmap comes before the bad line, yet no texture may be left in the
  // scene when the load fails.
  EXPECT_EQ(scene.textureCount, 0);
}

TEST(LoadAse, ADumpThatCannotBeWrittenFailsAfterLoadingAndSaysSo) {
  ScopedRecordingUi ui;
  Scene scene;
  std::string reason;
  EXPECT_EQ(LoadAseFromMemory(scene, test::SceneBlock(), "no/such/folder/x.ase", AseLoadOptions(),
                              &reason, test::Shown()),
            E_FAIL);
  // Here E_FAIL comes with a complete scene, so a caller cannot take a failed result to mean that
  // nothing was loaded.
  EXPECT_TRUE(scene.header);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0].title, "확인 메시지");
  EXPECT_EQ(ui.ui.messages[0].text, "\"x.ase\": loaded, but its dump \"xani.txt\" could not be written");
  EXPECT_EQ(reason, ui.ui.messages[0].text);
}

// Old exports write NaN or overflowing normals for degenerate faces: the file loads, each such
// vertex gets a zero normal, and one notice per object counts them.
TEST(LoadAse, NonFiniteNormalsLoadAsZeroWithOneNoticePerObject) {
  std::string text = ReadFixture("rig.ase");
  const std::string normal = "*MESH_VERTEXNORMAL 1\t0.0000\t-1.0000\t0.0000";
  ASSERT_NE(text.find(normal), std::string::npos);
  // Each pass searches again from the spot just replaced. The new text does not contain the old,
  // so the search moves forward and the loop ends.
  for (std::size_t at = text.find(normal); at != std::string::npos; at = text.find(normal, at)) {
    // 1e39 is beyond the largest float, about 3.4e38, so it cannot be held as a finite number.
    text.replace(at, normal.size(), "*MESH_VERTEXNORMAL 1\t1e39\t-1.0000\t0.0000");
  }
  const std::string other = "*MESH_VERTEXNORMAL 3\t0.0000\t-1.0000\t0.0000";
  ASSERT_NE(text.find(other), std::string::npos);
  text.replace(text.find(other), other.size(), "*MESH_VERTEXNORMAL 3\t-1e39\t1e39\t0.0000");
  ScopedRecordingUi ui;
  Scene scene;
  AseLoadOptions options;
  options.writeDump = false;
  ASSERT_EQ(LoadAseFromMemory(scene, text, "models/old.ase", options, nullptr, test::Shown()),
            S_OK);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0].title, "확인 메시지");
  EXPECT_NE(ui.ui.messages[0].text.find("old.ase: "), std::string::npos);
  // The number counts vertices, not lines: the loop above changes every matching line for vertex
  // 1, and together with vertex 3 that still makes 2.
  EXPECT_NE(ui.ui.messages[0].text.find("\"Body\": 2 vertex normals are not a finite number"),
            std::string::npos)
      << ui.ui.messages[0].text;
  for (const CharacterObject& object : scene.header->objects) {
    for (const MeshVertex& v : object.vertices) {
      EXPECT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y) &&
                  std::isfinite(v.normal.z));
    }
  }
}

TEST(LoadAse, AByte0xFFInANameLineMakesTheNameEof) {
  LoadedAse loaded;
  // As a signed char, 0xFF equals -1, the usual value of EOF. The whole name becomes "EOF",
  // including the part before that byte, and the load still succeeds.
  LoadText(loaded, "*GEOMOBJECT {\r\n*NODE_NAME \"Na\xFFme\"\r\n}\r\n");
  ASSERT_EQ(loaded.result, S_OK) << loaded.reason;
  EXPECT_STREQ(loaded.scene.header->objects.at(0).name, "EOF");
}

TEST(SummarizeAse, CountsWhatTheLoadBuilds) {
  AseSummary summary;
  std::string reason;
  ASSERT_EQ(SummarizeAse(std::string(TERVALO_TEST_DATA) + "/ase/rig.ase", &summary, &reason), S_OK)
      << reason;
  // These figures follow from the values checked in the rig test. The bones are Bip01 and Bip01
  // Spine, and Body is the one mesh. Its 5 vertices include the seam copy, and 6 indices make 2
  // triangles. The 5 rotation keys are 2 from Bip01 plus 3 from the spine, so the key inserted at
  // frame 0 is counted.
  EXPECT_EQ(summary.objectCount, 3);
  EXPECT_EQ(summary.materialCount, 1);
  EXPECT_EQ(summary.boneCount, 2);
  EXPECT_EQ(summary.meshObjectCount, 1);
  EXPECT_EQ(summary.skinnedObjectCount, 1);
  EXPECT_EQ(summary.vertexCount, 5);
  EXPECT_EQ(summary.triangleCount, 2);
  EXPECT_EQ(summary.positionKeyCount, 3);
  EXPECT_EQ(summary.rotationKeyCount, 5);
  EXPECT_EQ(summary.textureNames, (std::vector<std::string>{"rig skin.bmp"}));
  // The labels stay plural whatever the count, as in "1 meshes".
  EXPECT_EQ(FormatAseSummary(summary),
            "objects: 3 (2 bones, 1 meshes, 1 skinned)\n"
            "materials: 1\n"
            "frames: 0 to 2, frame speed 30, 160 ticks per frame\n"
            "vertices: 5, triangles: 2\n"
            "position keys: 3, rotation keys: 5\n"
            "textures: rig skin.bmp\n");
  EXPECT_EQ(ReadFile(std::string(TERVALO_TEST_DATA) + "/ase/rigani.txt"), "");  // no dump written
}

}  // namespace
}  // namespace tervalo
