/*
 * Runs LoadTae end to end: a small character is written to a scratch folder as a TCE file and
 * loaded back, then motion documents or raw bytes are written as TAE files and loaded onto it. The
 * checks compare results that have to agree: the key tracks of the character's objects, the motion
 * table's records, the running lastFrame and the notices caught by a recording UI. A motion's
 * index in the table is also its index in an object's track lists, so the order of loads decides
 * which track a test reads. A closing test covers how a motion's name is cut from a path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "math/quaternion.h"
#include "support/recording_ui.h"
#include "support/shown_reasons.h"
#include "test_support.h"

namespace tervalo {
namespace {

// Builds a key for a position track. The rotation half is zeroed because such a track has no use
// for it.
AnimKey PositionKey(float time, float x, float y, float z) {
  AnimKey k;
  k.time = time;
  k.position = {x, y, z};
  k.rotation = {0, 0, 0, 0};
  return k;
}

// A file rotation key: angle in radians at offset 16, unit axis after it.
AnimKey RotationKey(float time, float angle, float ax, float ay, float az) {
  // The position stays at its default, as a rotation track uses only the other half. The four
  // values are an angle and an axis in file order, not yet a quaternion; loading converts them.
  AnimKey k;
  k.time = time;
  k.rotation = {angle, ax, ay, az};
  return k;
}

// Compares each component within 1e-6, with the expected w first. The sign of the dot product
// picks the nearer of the two equal rotations: for q.w = -1 with the rest 0 and an expected w of
// 1, the dot is -1, so s is -1 and -1 is compared with -1.
void ExpectQuaternionNear(const Quaternion& q, float w, float x, float y, float z) {
  // Either sign names the same rotation.
  const float s = (q.w * w + q.x * x + q.y * y + q.z * z) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(q.w, s * w, 1e-6f);
  EXPECT_NEAR(q.x, s * x, 1e-6f);
  EXPECT_NEAR(q.y, s * y, 1e-6f);
  EXPECT_NEAR(q.z, s * z, 1e-6f);
}

// The character: 0 "Bip01" (root, bind scaled by 2 at y 40), 1 "Bip01 Spine" (child of 0,
// turned 90 degrees about z, at y 50), 2 "Body" (a mesh, root), 3 "Bip01 Head" (child of 1).
class MotionLoad : public ::testing::Test {
 protected:
  // The character goes through WriteTce and LoadTce rather than being filled by hand, so derived
  // fields such as bindLocal come from the loader. A failed ASSERT here makes gtest skip the test
  // body, so no test runs on a half-built character.
  void SetUp() override {
    dir_ = test::ScratchDir();
    TceDocument doc;
    doc.frameRate = 30;
    doc.ticksPerFrame = 160;
    doc.objects.resize(4);
    const char* names[] = {"Bip01", "Bip01 Spine", "Body", "Bip01 Head"};
    const int parents[] = {-1, 0, -1, 1};
    for (int i = 0; i < 4; ++i) {
      doc.objects[i].id = i;
      doc.objects[i].name = names[i];
      doc.objects[i].parentId = parents[i];
      // Roots keep an empty parentName, which the dump test later expects to see printed as
      // nothing.
      if (parents[i] >= 0) doc.objects[i].parentName = names[parents[i]];
    }
    // The scale of 2 makes the parent's scale offset visible in the child's keys. With a scale of
    // 1 a key at (2, 2, 2) would come through unchanged.
    doc.objects[0].bindWorld = test::ScaledTranslation(2.0f, 0, 40, 0);
    Matrix4 spine = test::Translation(0, 50, 0);
    // With row vectors the first row says where x goes, so (0, 1) sends x to +y and (-1, 0) sends
    // y to -x: a quarter turn about z.
    spine.m11 = 0;
    spine.m12 = 1;
    spine.m21 = -1;
    spine.m22 = 0;
    doc.objects[1].bindWorld = spine;
    // A single vertex is enough to make this object a mesh. No motion below has an entry for it,
    // so its tracks stay empty.
    doc.objects[2].vertices.resize(1);
    doc.objects[3].bindWorld = test::Translation(0, 60, 0);
    const std::string path = (dir_ / "hero.tce").string();
    std::string error;
    ASSERT_TRUE(WriteTce(path, doc, &error)) << error;
    ASSERT_EQ(LoadTce(character_, path, test::Shown()), S_OK);
  }

  // A version-2.1 document naming Bip01 and Bip01 Spine, frames 0 to 100 at speed 30.
  static TaeDocument Walk() {
    TaeDocument doc;
    doc.lastFrame = 100;
    doc.frameSpeed = 30;
    doc.ticksPerFrame = 160;
    doc.objects.resize(2);
    // Only the name is set. The root relies on the record's default parentId of -1, which a
    // mismatch row below depends on.
    doc.objects[0].name = "Bip01";
    doc.objects[1].id = 1;
    doc.objects[1].name = "Bip01 Spine";
    doc.objects[1].parentId = 0;
    doc.objects[1].parentName = "Bip01";
    return doc;
  }

  // Uses EXPECT because ASSERT cannot appear in a function that returns a value. A repeated name
  // overwrites the earlier file, which the tests that load "walk.tae" several times rely on.
  std::string Write(const TaeDocument& doc, const std::string& name) {
    const std::string path = (dir_ / name).string();
    std::string error;
    EXPECT_TRUE(WriteTae(path, doc, &error)) << error;
    return path;
  }

  // The scratch folder doubles as the dump folder, so a successful load leaves "<name>.txt" beside
  // the motion.
  HRESULT Load(const TaeDocument& doc, const std::string& name = "walk.tae") {
    return LoadTae(character_, Write(doc, name), dir_.string(), test::Shown());
  }

  // The object is an index into the character, not an id from the TAE file; the motion is an index
  // into the motion table.
  const std::vector<AnimKey>& Positions(int object, int motion) {
    return character_.objects[object].positionKeys[motion];
  }
  const std::vector<AnimKey>& Rotations(int object, int motion) {
    return character_.objects[object].rotationKeys[motion];
  }

  std::filesystem::path dir_;
  ToolCharacter character_;
  // Members are built before SetUp runs, so notices raised while the character loads are recorded
  // too. A test that expects an empty list without clearing it also checks that the character
  // loaded quietly.
  ScopedRecordingUi ui_;
};

TEST_F(MotionLoad, KeysFromFrameZeroAreChainedWithoutAnInsertedKey) {
  TaeDocument doc = Walk();
  doc.objects[0].positionKeys = {PositionKey(0, 1, 2, 3), PositionKey(2, 4, 5, 6)};
  doc.objects[0].rotationKeys = {RotationKey(0, 0.4f, 0, 1, 0), RotationKey(3, 0.6f, 0, 1, 0)};
  doc.objects[1].positionKeys = {PositionKey(0, 1, 1, 1), PositionKey(4, 2, 2, 2)};
  ASSERT_EQ(Load(doc), S_OK);
  EXPECT_TRUE(ui_.ui.messages.empty());

  // A root's positions are used as read.
  ASSERT_EQ(Positions(0, 0).size(), 2u);
  EXPECT_EQ(Positions(0, 0)[1].position, Vector3(4, 5, 6));
  // Negated angles, chained: the second key turns by -(0.4 + 0.6) about y.
  ASSERT_EQ(Rotations(0, 0).size(), 2u);
  // A quaternion holds half the angle: -0.4 / 2 = -0.2, then -(0.4 + 0.6) / 2 = -0.5. The file's
  // angles are steps from the previous key, while the loaded track holds totals.
  ExpectQuaternionNear(Rotations(0, 0)[0].rotation, std::cos(-0.2f), 0, std::sin(-0.2f), 0);
  ExpectQuaternionNear(Rotations(0, 0)[1].rotation, std::cos(-0.5f), 0, std::sin(-0.5f), 0);
  EXPECT_EQ(Rotations(0, 0)[1].time, 3.0f);
  // A child's first key stays; later ones go through the parent's scale offset (scale 2 about
  // the parent's bind position).
  ASSERT_EQ(Positions(1, 0).size(), 2u);
  EXPECT_EQ(Positions(1, 0)[0].position, Vector3(1, 1, 1));
  // The root is bound at (0, 40, 0) with scale 2, so y becomes 2 * (2 - 40) + 40 = -36, and x and
  // z become 2 * 2 = 4.
  EXPECT_EQ(Positions(1, 0)[1].position, Vector3(4, -36, 4));
  EXPECT_TRUE(Rotations(1, 0).empty());
  // Bones the file does not name have no keys in the motion.
  EXPECT_TRUE(Positions(3, 0).empty());
  EXPECT_TRUE(Rotations(3, 0).empty());
  Matrix4 back;
  // Local times parent world, in row-vector order, has to give back the world bind that was
  // loaded.
  MatrixMultiply(back, character_.objects[3].bindLocal, character_.objects[1].bindWorld);
  test::ExpectMatrixNear(back, character_.objects[3].bindWorld, 1e-5f);

  const MotionRecord* motion = character_.motionTable.GetMotion(0);
  ASSERT_NE(motion, nullptr);
  EXPECT_STREQ(motion->name, "walk.tae");
  // The playable range loses 4 frames at each end of the file's 0 to 100, while fileLastFrame
  // keeps the untrimmed value.
  EXPECT_EQ(motion->startFrame, 4);
  EXPECT_EQ(motion->endFrame, 96);
  EXPECT_EQ(motion->fileLastFrame, 100);
  EXPECT_EQ(motion->speed, 30);
  EXPECT_EQ(character_.lastFrame, 100);
  ASSERT_EQ(Load(doc, "run.tae"), S_OK);
  // lastFrame is a running total over the loaded motions, 100 + 100, and not the length of the
  // latest one.
  EXPECT_EQ(character_.lastFrame, 200);
  EXPECT_EQ(character_.motionTable.MotionCount(), 2);
  EXPECT_EQ(Positions(0, 1), Positions(0, 0));
}

TEST_F(MotionLoad, ALateFirstKeyGetsAKeyAtFrameZeroFromTheBindLocal) {
  TaeDocument doc = Walk();
  // Both tracks begin at frame 5, which leaves frames 0 to 5 without a pose unless the loader
  // supplies one.
  doc.objects[1].positionKeys = {PositionKey(5, 1, 1, 1), PositionKey(7, 2, 2, 2)};
  doc.objects[1].rotationKeys = {RotationKey(5, 0.4f, 1, 0, 0), RotationKey(9, 0.6f, 1, 0, 0)};
  ASSERT_EQ(Load(doc), S_OK);

  const float h = std::sqrt(0.5f);
  ASSERT_EQ(Positions(1, 0).size(), 3u);
  EXPECT_EQ(Positions(1, 0)[0].time, 0.0f);
  EXPECT_NEAR(Positions(1, 0)[0].position.x, 0.0f, 1e-6f);
  // 10 is 50 - 40, the distance between the two bind positions; the root's scale of 2 does not
  // divide it.
  EXPECT_NEAR(Positions(1, 0)[0].position.y, 10.0f, 1e-5f);
  // Here the first file key is moved as well, to 2 * (1 - 40) + 40 = -38 in y. Only a file key
  // that already sits at frame 0 is left as read, since otherwise the inserted key takes the first
  // place.
  EXPECT_EQ(Positions(1, 0)[1].position, Vector3(2, -38, 2)) << "every file key is transformed";
  EXPECT_EQ(Positions(1, 0)[2].position, Vector3(4, -36, 4));

  ASSERT_EQ(Rotations(1, 0).size(), 3u);
  EXPECT_EQ(Rotations(1, 0)[0].time, 0.0f);
  const Quaternion inserted = Rotations(1, 0)[0].rotation;
  // The bind turn is 90 degrees about z, so w and z both have size sqrt(0.5). The expected z takes
  // its sign from the loaded pair, so this check and the next fix the axis and the size of the
  // turn but not its direction.
  ExpectQuaternionNear(inserted, h, 0, 0, inserted.z * inserted.w >= 0 ? h : -h);
  EXPECT_NEAR(std::fabs(inserted.z), h, 1e-6f);
  // The chain runs through the last key.
  Quaternion step1, step2, expected1, expected2;
  // The steps turn about x while the inserted key turns about z, so the order of multiplication
  // matters. Each step goes on the right of the key before it, starting from the inserted one.
  QuaternionFromAxisAngle(step1, {1, 0, 0}, -0.4f);
  QuaternionFromAxisAngle(step2, {1, 0, 0}, -0.6f);
  QuaternionMultiply(expected1, inserted, step1);
  QuaternionMultiply(expected2, expected1, step2);
  const Quaternion got2 = Rotations(1, 0)[2].rotation;
  ExpectQuaternionNear(Rotations(1, 0)[1].rotation, expected1.w, expected1.x, expected1.y,
                       expected1.z);
  ExpectQuaternionNear(got2, expected2.w, expected2.x, expected2.y, expected2.z);
  EXPECT_EQ(Rotations(1, 0)[2].time, 9.0f);
}

TEST_F(MotionLoad, DumpListsEveryObjectOfTheCharacter) {
  TaeDocument doc = Walk();
  doc.objects[0].positionKeys = {PositionKey(0, 1, 2, 3)};
  // sin(-a / 2) = 0.6 and cos(-a / 2) = 0.8 about y.
  doc.objects[0].rotationKeys = {RotationKey(0, -2.0f * std::asin(0.6f), 0, 1, 0)};
  ASSERT_EQ(Load(doc, "walk.tae"), S_OK);
  // Rotations are printed after conversion in the order x, y, z, w, which puts 0.6 second and 0.8
  // last. Objects without keys still get a heading and zero counts, so the dump lists all four
  // objects although the file names two.
  const std::string expected =
      "Object Data Num : 4\n\n"
      "\n0 ID Name : Bip01, ParentID Name : \n\n"
      "Pos Ani Key Num : 1\n"
      "Pos Key 0 [Frame : 0.0000] 1.0000 \t2.0000 \t3.0000\n"
      "\nRot Ani Key Num : 1\n"
      "Rot Key 0 [Frame : 0.0000] 0.0000 \t0.6000 \t0.0000 \t0.8000\n"
      "\n1 ID Name : Bip01 Spine, ParentID Name : Bip01\n\n"
      "Pos Ani Key Num : 0\n"
      "\nRot Ani Key Num : 0\n"
      "\n2 ID Name : Body, ParentID Name : \n\n"
      "Pos Ani Key Num : 0\n"
      "\nRot Ani Key Num : 0\n"
      "\n3 ID Name : Bip01 Head, ParentID Name : Bip01 Spine\n\n"
      "Pos Ani Key Num : 0\n"
      "\nRot Ani Key Num : 0\n";
  EXPECT_EQ(test::ReadText(dir_ / "walk.tae.txt"), expected);
}

TEST_F(MotionLoad, ADumpThatCannotBeWrittenFailsButKeepsTheMotion) {
  TaeDocument doc = Walk();
  doc.objects[0].positionKeys = {PositionKey(0, 1, 2, 3)};
  // The dump folder does not exist, so writing the dump fails after the motion has been added.
  // E_FAIL therefore does not by itself mean that the character is unchanged.
  EXPECT_EQ(LoadTae(character_, Write(doc, "walk.tae"), (dir_ / "absent").string(), test::Shown()),
            E_FAIL);
  // The notice says what is missing, not that the motion failed.
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_EQ(ui_.ui.messages[0].title, "확인 메시지");
  // Messages are cut to 255 bytes, which a deep build folder's path reaches.
  const std::string notice = "walk.tae: loaded, but its dump " +
                             (dir_ / "absent" / "walk.tae.txt").string() +
                             " could not be written";
  EXPECT_EQ(ui_.ui.messages[0].text, notice.substr(0, 255));
  EXPECT_EQ(character_.motionTable.MotionCount(), 1);
  EXPECT_EQ(Positions(0, 0).size(), 1u);
  EXPECT_EQ(character_.lastFrame, 100);
}

TEST_F(MotionLoad, HierarchyMismatchesRemoveTheMotionAndItsTracks) {
  TaeDocument good = Walk();
  good.objects[0].positionKeys = {PositionKey(0, 1, 2, 3)};
  // This motion takes index 0 and must survive each row. The rows load at index 1, which has to be
  // free again before the next one starts.
  ASSERT_EQ(Load(good, "idle.tae"), S_OK);
  const std::string parentTail =
      " Biped Parent연결 오류\nBiped의 Parent-Link정보가 Character(TCE)와 일치하지 "
      "않습니다.\nTAE파일의 Biped Parent-Link가 잘못 연결될수 있으니 확인 바랍니다.";
  struct Row {
    const char* label;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(TaeDocument&);
    std::string message;  // "" = accepted
  };
  // The numbers that open a parent notice are the parent found and the character's own parent
  // index. The first is the index of the object that parentName names, or the parent id read from
  // the file when no object has that name. "Bip01 Head" gives 3 against 0 for the spine, and
  // "Body" gives 2 against -1 for the root.
  const Row rows[] = {
      {"bone not in the character", [](TaeDocument& d) { d.objects[1].name = "Bip02"; },
       "Biped 정보가 일치하지 않습니다.\nBiped구성을 동일하게 설정하시기 바랍니다.\n"
       "bone \"Bip02\" is not in the character"},
      {"parent name names another object",
       [](TaeDocument& d) { d.objects[1].parentName = "Bip01 Head"; },
       "(3 0(Bip01 Spine)" + parentTail},
      {"parent name unknown for a bone with a parent",
       [](TaeDocument& d) { d.objects[1].parentName = "Nope"; }, "(0 0(Bip01 Spine)" + parentTail},
      {"parent name of a root names an object",
       [](TaeDocument& d) { d.objects[0].parentName = "Body"; }, "(2 -1(Bip01)" + parentTail},
      {"unknown parent id of a root",
       [](TaeDocument& d) {
         // The first Bip01 entry passes, since an unknown parent name is accepted for a root whose
         // id read is -1. The appended copy has the same unknown name but parent id 1, which gives
         // "(1 -1(Bip01)".
         d.objects[0].parentName = "Scene Root";
         d.objects.push_back(d.objects[0]);
         d.objects[2].id = 2;
         d.objects[2].parentId = 1;
       },
       "(1 -1(Bip01)" + parentTail},
      {"a root's parent name that is not exported",
       [](TaeDocument& d) { d.objects[0].parentName = "Scene Root"; }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TaeDocument doc = Walk();
    doc.objects[0].positionKeys = {PositionKey(0, 7, 7, 7)};
    doc.objects[1].rotationKeys = {RotationKey(0, 0.5f, 0, 0, 1)};
    // Applied after the keys are set, so an entry that a row copies carries its keys along.
    row.change(doc);
    ui_.ui.messages.clear();
    const HRESULT hr = Load(doc);
    if (row.message.empty()) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(ui_.ui.messages.empty());
      EXPECT_EQ(Positions(0, 1).size(), 1u);
      // RemoveLastMotion frees only the table's record, so the tracks at index 1 are emptied by
      // hand. lastFrame is not put back and stays at 200, so an accepted row has to come last: the
      // refused rows expect 100.
      character_.motionTable.RemoveLastMotion();
      for (ToolObject& o : character_.objects) {
        o.positionKeys[1].clear();
        o.rotationKeys[1].clear();
      }
      continue;
    }
    EXPECT_EQ(hr, E_FAIL);
    ASSERT_EQ(ui_.ui.messages.size(), 1u);
    EXPECT_EQ(ui_.ui.messages[0].title, "확인 메시지");
    EXPECT_EQ(ui_.ui.messages[0].text, row.message.substr(0, 255));
    EXPECT_EQ(character_.motionTable.MotionCount(), 1);
    EXPECT_EQ(character_.motionTable.GetMotion(1), nullptr);
    // The bad entry may come after good ones whose keys were already stored, so all four objects
    // are checked for leftovers.
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(Positions(i, 1).empty());
      EXPECT_TRUE(Rotations(i, 1).empty());
    }
    EXPECT_EQ(Positions(0, 0)[0].position, Vector3(1, 2, 3)) << "other motions are untouched";
    EXPECT_EQ(character_.lastFrame, 100);
  }
}

TEST_F(MotionLoad, RefusedFilesAddNoMotion) {
  std::vector<std::uint8_t> version1 = {1, 0, 0, 0};
  // The leading little-endian 1 is the version; the zeros make the data long enough for a header
  // to be read.
  version1.resize(24, 0);
  test::LeBytes longTrack;
  longTrack.Header21("Tervalo Animation File V2.1 QUILMAR R&D 3 Dept.", 0, 100, 30, 160).I32(1);
  // All 257 keys are present at 32 bytes each, so it is the limit of 256 that refuses the file and
  // not an early end of the data.
  longTrack.I32(0).Str("Bip01").I32(-1).Str("").Matrix(Matrix4{}).I32(257).Zeros(257 * 32).I32(0);
  const std::vector<std::uint8_t> header = longTrack.data;

  struct Row {
    const char* label;
    std::vector<std::uint8_t> bytes;
    const char* title;
    std::string text;
  };
  const Row rows[] = {
      {"version 1", version1, "확인 메시지",
       "File Version이 다릅니다.\n최신 PlugIn으로 업데이트 하시기 바랍니다.\n3D Max 버젼은 3.1 "
       "입니다."},
      {"too short to hold a version",
       {0x54, 0x65, 0x72},
       "에러 메시지",
       "walk.tae: the data ends early: 3 bytes hold no TAE header"},
      {"257 keys in a track", header, "에러 메시지",
       "walk.tae: entry 0 \"Bip01\": position key count 257 is above 256 (at byte 345)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ui_.ui.messages.clear();
    const std::string path = (dir_ / "walk.tae").string();
    test::WriteBytes(path, row.bytes);
    EXPECT_EQ(LoadTae(character_, path, dir_.string(), test::Shown()), E_FAIL);
    ASSERT_EQ(ui_.ui.messages.size(), 1u);
    EXPECT_EQ(ui_.ui.messages[0].title, row.title);
    EXPECT_EQ(ui_.ui.messages[0].text, row.text);
    EXPECT_EQ(character_.motionTable.MotionCount(), 0);
    // A refused file leaves no dump behind either.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "walk.tae.txt"));
  }
  ui_.ui.messages.clear();
  // A file that cannot be opened fails without a notice, unlike one whose content is refused.
  EXPECT_EQ(LoadTae(character_, (dir_ / "absent.tae").string(), dir_.string(), test::Shown()),
            E_FAIL);
  EXPECT_TRUE(ui_.ui.messages.empty());
}

TEST_F(MotionLoad, TheTableDecidesOnThe25thMotionAndOnLongNames) {
  const TaeDocument doc = Walk();
  const std::string path = Write(doc, "walk.tae");
  for (int i = 0; i < kMotionCapacity; ++i) {
    // Loading the same file again is no error: names may repeat, and each load takes a new index.
    ASSERT_EQ(LoadTae(character_, path, dir_.string(), test::Shown()), S_OK) << i;
  }
  EXPECT_EQ(LoadTae(character_, path, dir_.string(), test::Shown()), E_FAIL);
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_EQ(ui_.ui.messages[0].text,
            "더이상 모션을 추가할수 없습니다.\n개발자에게 문의하여 주십시요.");
  EXPECT_EQ(character_.motionTable.MotionCount(), kMotionCapacity);
  // The refused load must not add its 100 frames to the total.
  EXPECT_EQ(character_.lastFrame, 100 * kMotionCapacity);

  // Makes room in the table, as a full one would report itself before the name is looked at.
  character_.motionTable.ClearMotions();
  ui_.ui.messages.clear();
  // 36 letters and ".tae" make 40 characters, one too many. Dropping one letter below gives 39,
  // the longest name accepted.
  const std::string longName(36, 'n');
  EXPECT_EQ(LoadTae(character_, Write(doc, longName + ".tae"), dir_.string(), test::Shown()),
            E_FAIL);
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_EQ(ui_.ui.messages[0].text,
            "모션이름의 40를 넘어갔습니다.\n모션이름을 재설정 해주시기 바랍니다.");
  EXPECT_EQ(
      LoadTae(character_, Write(doc, longName.substr(1) + ".tae"), dir_.string(), test::Shown()),
      S_OK);
  EXPECT_STREQ(character_.motionTable.GetMotion(0)->name, (longName.substr(1) + ".tae").c_str());
}

// Version-2.1 files as artists export them become motions whatever their ids say: the names
// are matched and the parent found by name replaces the parent id read.
TEST_F(MotionLoad, ArtistFilesLoadWhateverTheIdsSay) {
  struct Entry {
    const char* name;
    std::int32_t id;
    std::int32_t parentId;
    const char* parentName;
    int object;  // the character's object of that name
  };
  struct Row {
    const char* label;
    std::vector<Entry> entries;
  };
  // In these rows the parent names agree with the character, so ids that point elsewhere do no
  // harm. A parent id of 3 for the spine would mean the head, yet "Bip01" decides.
  const Row rows[] = {
      {"a subset of the bones, with the character's ids",
       {{"Bip01 Head", 3, 1, "Bip01 Spine", 3}}},
      {"the bones in another order",
       {{"Bip01 Head", 0, 1, "Bip01 Spine", 3},
        {"Bip01 Spine", 1, 0, "Bip01", 1},
        {"Bip01", 2, -1, "", 0}}},
      {"a parent id naming another bone of the character",
       {{"Bip01", 0, -1, "", 0}, {"Bip01 Spine", 1, 3, "Bip01", 1}}},
      {"ids beyond the file's entries", {{"Bip01 Spine", 40, 41, "Bip01", 1}}},
  };
  int motion = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TaeDocument doc = Walk();
    doc.objects.clear();
    for (const Entry& e : row.entries) {
      TaeObjectRecord& r = doc.objects.emplace_back();
      r.id = e.id;
      r.name = e.name;
      r.parentId = e.parentId;
      r.parentName = e.parentName;
      // The entry's id is stored as x to mark which entry reached which object. A key at frame 0
      // keeps its position for roots and children alike, so the mark arrives unchanged.
      r.positionKeys = {PositionKey(0, static_cast<float>(e.id), 0, 0)};
      r.rotationKeys = {RotationKey(0, 0.5f, 0, 1, 0)};
    }
    ASSERT_EQ(Load(doc), S_OK);
    EXPECT_TRUE(ui_.ui.messages.empty());
    ASSERT_EQ(character_.motionTable.MotionCount(), motion + 1);
    for (int i = 0; i < character_.ObjectCount(); ++i) {
      const auto named = std::find_if(row.entries.begin(), row.entries.end(),
                                      [&](const Entry& e) { return e.object == i; });
      if (named == row.entries.end()) {
        EXPECT_TRUE(Positions(i, motion).empty()) << i;
        EXPECT_TRUE(Rotations(i, motion).empty()) << i;
        continue;
      }
      ASSERT_EQ(Positions(i, motion).size(), 1u) << i;
      EXPECT_EQ(Positions(i, motion)[0].position.x, static_cast<float>(named->id)) << i;
      ASSERT_EQ(Rotations(i, motion).size(), 1u) << i;
      ExpectQuaternionNear(Rotations(i, motion)[0].rotation, std::cos(-0.25f), 0,
                           std::sin(-0.25f), 0);
    }
    // Motions are not removed between rows, so each row reads its own track index and the earlier
    // tracks cannot hide a missing key.
    ++motion;
  }
}

// A character with no objects has nothing to animate: the load fails, shows no notice and adds no
// record.
TEST(MotionLoadWithoutCharacter, FailsSilently) {
  ScopedRecordingUi ui;
  ToolCharacter character;
  EXPECT_EQ(LoadTae(character, "walk.tae", "", test::Shown()), E_FAIL);
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(character.motionTable.MotionCount(), 0);
}

// The folder part goes first, with either slash, so the dot in "dir.v2/walk" does not count. Then
// at most three characters are kept after the first dot: "walk.tae.bak" becomes "walk.tae" and
// "run.anim" becomes "run.ani", while a shorter ending or a name without a dot stays whole.
TEST(MotionNameFromPath, CutsThreeCharactersAfterTheFirstDot) {
  const std::pair<const char*, const char*> rows[] = {
      {"C:\\anim\\walk.tae", "walk.tae"},
      {"/data/anim/walk.tae", "walk.tae"},
      {"walk.tae", "walk.tae"},
      {"anim/walk.tae.bak", "walk.tae"},
      {"run.anim", "run.ani"},
      {"/x/no_dot", "no_dot"},
      {"a.b", "a.b"},
      {"dir.v2/walk", "walk"},
      {"x\\y/z.ta", "z.ta"},
      {"/path/", ""},
  };
  for (const auto& [path, name] : rows) EXPECT_EQ(MotionNameFromPath(path), name) << path;
}

}  // namespace
}  // namespace tervalo
