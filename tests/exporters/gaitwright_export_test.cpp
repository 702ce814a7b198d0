/*
 * Runs the animation export plug-in on scenes held in memory and checks the TAE file and the text
 * dump it writes: record order and parents, the frames that get keys, axis conversion, selection,
 * cancelling and refusals. Scenes are mostly composed from JSON fragments by Bone, Keys, At, Turn
 * and Nodes, loaded with SceneFrom and passed to ExportAnimation, which exports, reads the results
 * back and makes the checks common to every run. Refusal tests call RunPluginExport directly so
 * that they can read the host's log. The last test poses the exported character in the motion tool
 * and compares it with the scene's own evaluation.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "anim/motion_playback.h"
#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "exporters/host/export_plugin.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/memory_scene.h"
#include "platform/modelhost/plugin_classes.h"
#include "platform/modelhost/scene_file.h"
#include "plugin_fixture.h"
#include "support/recording_ui.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;
using testing::Gaitwright;
using testing::kGaitwrightPath;
using testing::SceneFrom;
using testing::TemporaryFilesHere;

constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;

std::string ReadText(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  // A read failure comes back as its message in angle brackets, so a later text comparison fails
  // and shows the reason.
  if (!ReadWholeFile(path, &bytes, &error)) return "<" + error + ">";
  return std::string(bytes.begin(), bytes.end());
}

// The base part holds the result, log and progress of the run. The members here are filled only
// when the export succeeds, so a test has to check result before it looks into doc.
struct AnimExport : testing::PluginRun {
  std::vector<std::uint8_t> bytes;  // the TAE file
  std::string dump;                 // the "(TAE).txt" file
  TaeDocument doc;                  // bytes parsed back
};

// Exports scene through gaitwright.dle to fileName (old files removed first), reads both files
// back and checks that the file is exactly what the format's serializer writes for it.
AnimExport ExportAnimation(MemoryScene& scene, const std::string& fileName, DWORD options = 0,
                           std::function<bool()> cancel = {}) {
  AnimExport out;
  const std::string dumpPath = DumpPath(fileName, "(TAE).txt");
  testing::RunThroughPlugin(Gaitwright(), scene, fileName, dumpPath, options, std::move(cancel),
                            &out);
  // Checked ahead of the early return below, so a refused export has to clean up its temporary
  // files too.
  EXPECT_TRUE(TemporaryFilesHere().empty());
  std::string error;
  if (out.result == 0) return out;
  EXPECT_TRUE(out.log.empty());
  EXPECT_TRUE(ReadWholeFile(fileName, &out.bytes, &error)) << error;
  out.dump = ReadText(dumpPath);
  if (FAILED(ParseTae(out.bytes.data(), out.bytes.size(), &out.doc, &error))) {
    ADD_FAILURE() << "the export does not parse: " << error;
    return out;
  }
  EXPECT_EQ(out.doc.version, kTaeVersion21);
  EXPECT_EQ(out.doc.trailingBytes, 0u);
  // Parsing and serializing again must give the same bytes. A difference means the plug-in wrote
  // something the document does not carry, or laid it out in another way than the serializer.
  std::vector<std::uint8_t> again;
  EXPECT_TRUE(SerializeTae(out.doc, &again, &error)) << error;
  EXPECT_TRUE(again == out.bytes) << "the export differs from SerializeTae of its own document";
  return out;
}

// A Biped bone node (a box of Biped geometry) for a scene file's node list.
std::string Bone(const std::string& name, const std::string& extra = "") {
  // extra holds complete JSON members without a leading comma; the comma is added here only if
  // there is something to separate.
  return R"({"name": ")" + name + R"(", "object": "biped")" + (extra.empty() ? "" : ", ") + extra +
         "}";
}

// Joins complete node objects. Their order matters, because siblings are expected in the export in
// the order in which they are listed.
std::string Nodes(const std::vector<std::string>& nodes) {
  std::string out = R"("nodes": [)";
  for (std::size_t i = 0; i < nodes.size(); ++i) out += (i == 0 ? "" : ", ") + nodes[i];
  return out + "]";
}

// A key of a scene file's position or scale track, and one of its rotation track (degrees,
// right-hand rule).
std::string At(int frame, const std::string& value) {
  // value is the bare list of components in host axes, such as "0, 0, 5"; the brackets are added
  // here.
  return R"({"frame": )" + std::to_string(frame) + R"(, "value": [)" + value + "]}";
}

std::string Turn(int frame, const std::string& axis, int degrees) {
  return R"({"frame": )" + std::to_string(frame) + R"(, "axis": [)" + axis + R"(], "angle": )" +
         std::to_string(degrees) + "}";
}

struct Track {
  const char* name;  // position, rotation or scale
  std::vector<std::string> keys;
};

// A node's "keys" member.
std::string Keys(const std::vector<Track>& tracks) {
  std::string out = R"("keys": {)";
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    // The separator is made a std::string first because two string literals cannot be joined with
    // +.
    out += std::string(i == 0 ? "" : ", ") + "\"" + tracks[i].name + "\": [";
    for (std::size_t k = 0; k < tracks[i].keys.size(); ++k) {
      out += (k == 0 ? "" : ", ") + tracks[i].keys[k];
    }
    out += "]";
  }
  return out + "}";
}

// A scene of one bone "Bip01" under the root with the given members, over range (frames).
std::string OneBone(const std::string& range, const std::string& members) {
  return R"("animationRange": )" + range + ", " + Nodes({Bone("Bip01", members)});
}

std::vector<std::string> Names(const TaeDocument& doc) {
  std::vector<std::string> names;
  for (const TaeObjectRecord& r : doc.objects) names.push_back(r.name);
  return names;
}

std::vector<float> Times(const std::vector<AnimKey>& keys) {
  std::vector<float> times;
  for (const AnimKey& k : keys) times.push_back(k.time);
  return times;
}

// Both ends are included, so 10 to 20 gives 11 times; a last frame below the first gives none.
std::vector<float> FrameRange(int first, int last) {
  std::vector<float> out;
  for (int f = first; f <= last; ++f) out.push_back(static_cast<float>(f));
  return out;
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Takes a host point to the system's axes, so (1, 2, 3) becomes (1, 3, 2). Applying the exchange
// twice gives the point back.
Vector3 Swapped(const Point3& p) { return {p.x, p.z, p.y}; }

TEST(GaitwrightFrame, EntryFunctionsAndClassDescriptor) {
  ExportPlugin& plugin = Gaitwright();
  ASSERT_TRUE(plugin.IsLoaded());
  // The string table has no string 1; the plug-in answers with its own description.
  EXPECT_STREQ(plugin.Description(), "Tervalo Animation Export-Plugin");
  EXPECT_EQ(plugin.NumberOfClasses(), 1);
  // The plug-in offers one class, at index 0; the index after it yields null.
  EXPECT_EQ(plugin.ClassDescAt(1), nullptr);
  EXPECT_EQ(plugin.Version(), 203163392u);
  // Internal functions must stay out of the library's visible symbols, so looking them up by plain
  // or mangled name has to fail.
  for (const char* hidden : {"ThisPlugin", "_ZN7tervalo9exporters10ThisPluginEv", "GetString"}) {
    EXPECT_EQ(dlsym(plugin.Handle(), hidden), nullptr) << hidden;
  }
  ClassDesc* desc = plugin.ClassDescAt(0);
  ASSERT_NE(desc, nullptr);
  testing::ExpectClassDescriptor(*desc, "Tervalo Animation Export-Plugin",
                                 Class_ID(0x67157325, 0x2D0A4CC9),
                                 "Tervalo Animation Export-Plugin", "Gaitwright");
  // dladdr reports the load address of the library that contains LibVersion. The descriptor must
  // return that address as its instance, which ties it to this plug-in and not to the test program
  // or the other plug-in.
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(plugin.Handle(), "LibVersion"), &info), 0);
  EXPECT_EQ(desc->HInstance(), info.dli_fbase);
  // Both plug-ins loaded side by side keep their own tables.
  ClassDesc* mesh = testing::Meshwright().ClassDescAt(0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_NE(mesh, desc);
  EXPECT_EQ(mesh->ClassID(), Class_ID(0x77A22BD4, 0x30EB3091));
  EXPECT_STREQ(plugin.Description(), "Tervalo Animation Export-Plugin");
}

TEST(GaitwrightFrame, SceneExportMethods) {
  ClassDesc* desc = Gaitwright().ClassDescAt(0);
  ASSERT_NE(desc, nullptr);
  // Create hands back an untyped pointer that the test now owns; the unique_ptr deletes it through
  // SceneExport.
  std::unique_ptr<SceneExport> exporter(static_cast<SceneExport*>(desc->Create()));
  ASSERT_TRUE(exporter);
  testing::ExpectSceneExportMethods(*exporter, "tae",
                                    "3D Studio MAX Tervalo Animation Export-Plugin",
                                    "Tervalo Animation Export-Plugin");
  // One shared string buffer: the second look-up overwrites the first.
  const char* longDesc = exporter->LongDesc();
  const char* shortDesc = exporter->ShortDesc();
  EXPECT_EQ(longDesc, shortDesc);
  EXPECT_STREQ(longDesc, "Tervalo Animation Export-Plugin");
}

TEST(GaitwrightExport, BipedHierarchyInWalkOrderWithParentsFirst) {
  // Five of the eleven nodes become records. The dummy, target, solid and mesh nodes, the node
  // without an object and the Biped object without vertices do not. The walk still descends
  // through the unrecorded Footsteps node, which is how Toe is reached.
  auto scene = SceneFrom(Nodes({
      Bone("Bip01"),
      Bone("Bip01 Pelvis", R"("parent": "Bip01")"),
      Bone("Bip01 Spine", R"("parent": "Bip01 Pelvis")"),
      Bone("Bip01 L Thigh", R"("parent": "Bip01 Pelvis")"),
      R"({"name": "Bip01 Footsteps", "parent": "Bip01", "object": "dummy"})",
      Bone("Bip01 Toe", R"("parent": "Bip01 Footsteps")"),
      R"({"name": "Bip01 Target", "parent": "Bip01", "object": "target"})",
      R"({"name": "Bip01 Solid", "parent": "Bip01", "object": "solid"})",
      R"({"name": "Bip01 Empty", "parent": "Bip01", "object": {"type": "biped", "vertices": []}})",
      R"({"name": "Bip01 Nothing", "parent": "Bip01"})",
      R"({"name": "Body", "object": {"type": "mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0]],
          "faces": [[0,1,2]]}})",
  }));
  const AnimExport e = ExportAnimation(*scene, "hierarchy.tae");
  ASSERT_EQ(e.result, 1);
  EXPECT_EQ(Names(e.doc), (std::vector<std::string>{"Bip01", "Bip01 Pelvis", "Bip01 Spine",
                                                    "Bip01 L Thigh", "Bip01 Toe"}));
  // Parent ids are indices into the record list, so Spine and L Thigh both hold 1 for Pelvis.
  // Toe's parent has no record, which gives it the id -1 although the parent's name is still
  // stored.
  const std::int32_t parents[] = {-1, 0, 1, 1, -1};
  const char* parentNames[] = {"", "Bip01", "Bip01 Pelvis", "Bip01 Pelvis", "Bip01 Footsteps"};
  for (std::size_t i = 0; i < e.doc.objects.size() && i < 5; ++i) {
    EXPECT_EQ(e.doc.objects[i].id, static_cast<std::int32_t>(i));
    EXPECT_EQ(e.doc.objects[i].parentId, parents[i]) << i;
    EXPECT_EQ(e.doc.objects[i].parentName, parentNames[i]) << i;
  }
  EXPECT_NE(e.dump.find("Total Biped Object Cout : 5\n\n"), std::string::npos);
  EXPECT_EQ(e.progressTitle, "Data Exporting...");
  // Progress moves once per record, as a share of the counted total: the first of five gives 20.
  EXPECT_EQ(e.progress, (std::vector<int>{20, 40, 60, 80, 100}));
}

TEST(GaitwrightExport, BoneUnderANonBipedParent) {
  auto scene = SceneFrom(Nodes({
      R"({"name": "Character", "object": "dummy", "position": [0, 0, 2]})",
      Bone("Bip01", R"("parent": "Character")"),
      Bone("Bip01 Spine", R"("parent": "Bip01")"),
  }));
  const AnimExport e = ExportAnimation(*scene, "nonbip_parent.tae");
  ASSERT_EQ(e.result, 1);
  ASSERT_EQ(e.doc.objects.size(), 2u);
  EXPECT_EQ(e.doc.objects[0].parentName, "Character");
  EXPECT_EQ(e.doc.objects[0].parentId, -1);
  EXPECT_EQ(e.doc.objects[1].parentId, 0);
  // A parent that is not a record prints no parent line.
  EXPECT_NE(e.dump.find("\t오브젝트 ID : 0 (Bip01, size:5)\n\n\tMatrix Data\n"), std::string::npos);
  // The matrix is the world matrix, the dummy's offset included, in system axes.
  EXPECT_EQ(e.doc.objects[0].matrix.m42, 2.0f);
  EXPECT_EQ(e.doc.objects[0].matrix.m43, 0.0f);
}

TEST(GaitwrightExport, NamesAreMatchedByPrefixAndCleaned) {
  auto scene = SceneFrom(Nodes({
      Bone("Biped01"),
      Bone("bip01"),
      Bone("BIP01"),
      Bone("Bi"),
      Bone("Bip01 \xEB\xA8\xB8\xEB\xA6\xAC"),  // "Bip01 " and two Korean syllables
      Bone("Bip01 \\\"quoted\\\"", R"("parent": "Bip01 \uba38\ub9ac")"),
  }));
  const AnimExport e = ExportAnimation(*scene, "names.tae");
  ASSERT_EQ(e.result, 1);
  // Only a name that starts with exactly "Bip" is taken, so "bip01", "BIP01" and "Bi" drop out
  // while "Biped01" stays. Cleaning works byte by byte: each Korean syllable is three bytes in
  // UTF-8, so two become six underscores and the name is 12 bytes long. Double quotes turn into
  // apostrophes.
  EXPECT_EQ(Names(e.doc), (std::vector<std::string>{"Biped01", "Bip01 ______", "Bip01 'quoted'"}));
  ASSERT_EQ(e.doc.objects.size(), 3u);
  // The parent was given with JSON escapes for the same two syllables that the bone's own name has
  // as raw bytes. The link is found on the original names, and the stored parent name is then
  // cleaned like the record's.
  EXPECT_EQ(e.doc.objects[2].parentName, "Bip01 ______");
  EXPECT_EQ(e.doc.objects[2].parentId, 1);
  EXPECT_NE(e.dump.find("(Bip01 ______, size:12)"), std::string::npos);
}

TEST(GaitwrightExport, DumpIsNamedAfterTheFileWithoutItsExtension) {
  auto scene = SceneFrom(Nodes({Bone("Bip01")}));
  // The result is ignored because the folder may be left from an earlier run; if it is really
  // missing, the exports into it fail.
  mkdir("anim", 0777);
  struct Case {
    const char* file;
    const char* dump;
  };
  // The folder part of the path is kept, and the extension is cut in upper case as well.
  const Case cases[] = {{"walk.tae", "walk(TAE).txt"},
                        {"anim/walk.tae", "anim/walk(TAE).txt"},
                        {"anim/run.TAE", "anim/run(TAE).txt"}};
  for (const Case& c : cases) {
    std::remove(c.dump);
    const AnimExport e = ExportAnimation(*scene, c.file);
    ASSERT_EQ(e.result, 1) << c.file;
    EXPECT_TRUE(testing::FileExists(c.dump)) << c.file;
  }
}

// One bone "Bip01" under the root, with the given transform members, sampled over the range.
struct TrackCase {
  const char* what;
  std::string scene;  // top-level members after format and version
  std::vector<float> positionTimes;
  std::vector<float> rotationTimes;
  std::int32_t firstFrame;
  std::int32_t lastFrame;
};

TEST(GaitwrightExport, KeysAreWrittenForFramesThatChange) {
  // A bone that holds still and then moves also gets a key on the last frame it held still:
  // players blend between keys, and would otherwise start the move at the earlier key.
  std::vector<float> tenToTwenty = FrameRange(10, 20);
  // The expected times are 0 for the start of the track, 10 for the last still frame, then 11 to
  // 20 for the move itself. Frames 1 to 9 repeat the first key and get none.
  tenToTwenty.insert(tenToTwenty.begin(), 0.0f);
  std::vector<float> rotationHold = FrameRange(0, 5);
  // The turn stops at frame 5, so 6 to 9 are left out; 10 is the last still frame and 11 to 15
  // change again.
  for (float f : FrameRange(10, 15)) rotationHold.push_back(f);
  const std::string fixedTurn = R"("rotation": {"axis": [0, 0, 1], "angle": 30})";
  // A track that never changes gets no keys at all, even if its constant value is not zero or the
  // identity. A rotation that starts at the identity gets no key at its first frame, since that
  // turn would be zero, whereas one that starts at 30 degrees does. Scale is not stored as a
  // track, so animating it alone leaves both lists empty.
  const TrackCase cases[] = {
      {"a bone that never moves",
       OneBone("[0, 100]", R"("position": [1, 2, 3], )" + fixedTurn),
       {},
       {},
       0,
       100},
      {"a bone moving only in frames 10 to 20",
       OneBone("[0, 100]", Keys({{"position", {At(10, "0, 0, 0"), At(20, "0, 0, 5")}}})),
       tenToTwenty,
       {},
       0,
       100},
      {"a constant non-identity rotation while the bone moves",
       OneBone("[0, 10]",
               fixedTurn + ", " + Keys({{"position", {At(0, "0, 0, 0"), At(10, "1, 0, 0")}}})),
       FrameRange(0, 10),
       {},
       0,
       10},
      {"a rotation that starts away from the identity",
       OneBone("[0, 10]", Keys({{"rotation", {Turn(0, "1, 0, 0", 30), Turn(10, "1, 0, 0", 60)}}})),
       {},
       FrameRange(0, 10),
       0,
       10},
      {"a rotation that holds still in frames 5 to 10",
       OneBone("[0, 15]", Keys({{"rotation",
                                 {Turn(0, "1, 0, 0", 30), Turn(5, "1, 0, 0", 40),
                                  Turn(10, "1, 0, 0", 40), Turn(15, "1, 0, 0", 60)}}})),
       {},
       rotationHold,
       0,
       15},
      {"a rotation that starts at the identity",
       OneBone("[0, 10]", Keys({{"rotation", {Turn(0, "0, 0, 1", 0), Turn(4, "0, 0, 1", -40)}}})),
       {},
       FrameRange(1, 4),
       0,
       10},
      {"a range starting at frame 5",
       OneBone("[5, 15]", Keys({{"position", {At(0, "0, 0, 0"), At(20, "2, 0, 0")}}})),
       FrameRange(5, 15),
       {},
       5,
       15},
      {"a range between frames: times from ticks, truncated",
       OneBone("[5.5, 15.25]", Keys({{"position", {At(0, "0, 0, 0"), At(20, "2, 0, 0")}}})),
       FrameRange(5, 14),
       {},
       5,
       15},
      {"scale alone animated",
       OneBone("[0, 10]", Keys({{"scale", {At(0, "1, 1, 1"), At(10, "2, 2, 2")}}})),
       {},
       {},
       0,
       10},
  };
  for (const TrackCase& c : cases) {
    auto scene = SceneFrom(c.scene);
    const AnimExport e = ExportAnimation(*scene, "tracks.tae");
    ASSERT_EQ(e.result, 1) << c.what;
    ASSERT_EQ(e.doc.objects.size(), 1u) << c.what;
    const TaeObjectRecord& r = e.doc.objects[0];
    // The half-frame range shows how times arise. With 160 ticks per frame, 5.5 is tick 880 and
    // 15.25 is tick 2440. Samples one frame apart run from 880 to 2320, that is from 5.5 to 14.5,
    // and are cut to 5 through 14.
    EXPECT_EQ(Times(r.positionKeys), c.positionTimes) << c.what;
    EXPECT_EQ(Times(r.rotationKeys), c.rotationTimes) << c.what;
    // The header's frames are cut from the range ends themselves, so 15.25 gives a last frame of
    // 15 although the last key in that case is at 14.
    EXPECT_EQ(e.doc.firstFrame, c.firstFrame) << c.what;
    EXPECT_EQ(e.doc.lastFrame, c.lastFrame) << c.what;
    EXPECT_EQ(e.doc.frameSpeed, 30) << c.what;
    // 30 frames of 160 ticks make up the host's 4800 ticks per second.
    EXPECT_EQ(e.doc.ticksPerFrame, 160) << c.what;
    // Position keys carry no rotation and rotation keys no position.
    for (const AnimKey& k : r.positionKeys) EXPECT_EQ(k.rotation, (Quaternion{0, 0, 0, 0}));
    for (const AnimKey& k : r.rotationKeys) EXPECT_EQ(k.position, Vector3());
  }
}

TEST(GaitwrightExport, KeyValuesInSystemAxes) {
  // Host z is the system's y: a bone rising along host z moves along the stored y.
  auto rising =
      SceneFrom(OneBone("[0, 100]", Keys({{"position", {At(10, "0, 0, 0"), At(20, "0, 1, 5")}}})));
  const AnimExport up = ExportAnimation(*rising, "values.tae");
  ASSERT_EQ(up.result, 1);
  for (const AnimKey& k : up.doc.objects.at(0).positionKeys) {
    // u is the share of the move done: 0 up to frame 10 and 1 at frame 20. At frame 15 the host
    // position (0, 0.5, 2.5) is expected as (0, 2.5, 0.5).
    const float u = k.time <= 10 ? 0.0f : (k.time - 10) / 10;
    ExpectNear(k.position, Vector3(0, 5 * u, u), 1e-5f, "frame " + std::to_string(k.time));
  }

  // A right-hand turn of 30 degrees about host x is the host's left-hand angle 30 about -x.
  auto turning = SceneFrom(
      OneBone("[0, 10]", Keys({{"rotation", {Turn(0, "1, 0, 0", 30), Turn(10, "1, 0, 0", 60)}}})));
  const AnimExport turn = ExportAnimation(*turning, "values.tae");
  ASSERT_EQ(turn.result, 1);
  const std::vector<AnimKey>& keys = turn.doc.objects.at(0).rotationKeys;
  ASSERT_EQ(keys.size(), 11u);
  // The first key is the full local rotation, each later one the change since the frame before.
  EXPECT_NEAR(keys[0].rotation.w, 30 * kDegree, 1e-5f);
  // The turn from 30 to 60 degrees spreads over ten frames, which makes 3 degrees for each key
  // after the first.
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_NEAR(keys[i].rotation.w, 3 * kDegree, 1e-5f);
  for (const AnimKey& k : keys) {
    ExpectNear(Vector3(k.rotation.x, k.rotation.y, k.rotation.z), Vector3(-1, 0, 0), 1e-5f,
               "axis at frame " + std::to_string(k.time));
  }

  // Host axis (0, 0, 1) is stored as (0, 1, 0).
  auto yawing = SceneFrom(
      OneBone("[0, 4]", Keys({{"rotation", {Turn(0, "0, 0, 1", 0), Turn(4, "0, 0, 1", -40)}}})));
  const AnimExport yaw = ExportAnimation(*yawing, "values.tae");
  ASSERT_EQ(yaw.result, 1);
  // The track starts at the identity, so frame 0 has no key and frames 1 to 4 have one each.
  ASSERT_EQ(yaw.doc.objects.at(0).rotationKeys.size(), 4u);
  for (const AnimKey& k : yaw.doc.objects.at(0).rotationKeys) {
    // -40 degrees by the right-hand rule is +40 by the left-hand rule, or 10 per frame over four
    // frames, so the stored axis keeps its positive sign.
    EXPECT_NEAR(k.rotation.w, 10 * kDegree, 1e-5f);
    ExpectNear(Vector3(k.rotation.x, k.rotation.y, k.rotation.z), Vector3(0, 1, 0), 1e-6f,
               "axis at frame " + std::to_string(k.time));
  }

  // The record matrix is the world matrix at tick 0 with y and z exchanged in rows and columns,
  // whatever the range.
  auto placed = SceneFrom(R"("animationRange": [5, 10], )" +
                          Nodes({Bone("Bip01", R"("matrix": [[0, 1, 0], [0, 0, 1], [1, 0, 0],
                                                             [1, 2, 3]])")}));
  const AnimExport m = ExportAnimation(*placed, "values.tae");
  ASSERT_EQ(m.result, 1);
  const Matrix4 expected{0, 0, 1, 0,  // host row 0 (0, 1, 0)
                         1, 0, 0, 0,  // host row 2 (1, 0, 0)
                         0, 1, 0, 0,  // host row 1 (0, 0, 1)
                         1, 3, 2, 1};
  EXPECT_EQ(m.doc.objects.at(0).matrix, expected);
}

TEST(GaitwrightExport, SlowDriftIsWrittenOnceItMovesPastTheTolerance) {
  // 0.0004 per frame: a comparison with the previous frame would never write a second key.
  auto scene = SceneFrom(
      OneBone("[0, 100]", Keys({{"position", {At(0, "0, 0, 0"), At(100, "0.04, 0, 0")}}})));
  const AnimExport e = ExportAnimation(*scene, "drift.tae");
  ASSERT_EQ(e.result, 1);
  const std::vector<AnimKey>& keys = e.doc.objects.at(0).positionKeys;
  // Three frames of drift pass the tolerance: keys at 0, 3, 6, ... 99.
  EXPECT_EQ(keys.size(), 34u);
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const float step = keys[i].position.x - keys[i - 1].position.x;
    EXPECT_GT(step, 0.001f) << i;
    // The frame before the key was still within the tolerance of the last key.
    const float before = 0.0004f * (keys[i].time - 1);
    // The small addition allows for float rounding in the stored positions.
    EXPECT_LE(before - keys[i - 1].position.x, 0.001f + 1e-6f) << i;
  }
}

TEST(GaitwrightExport, SelectionStopsATopLevelSubtreeAtTheFirstUnselectedNode) {
  auto scene = SceneFrom(Nodes({
      Bone("Bip01", R"("selected": true)"),
      Bone("Bip01 Pelvis", R"("parent": "Bip01", "selected": true)"),
      Bone("Bip01 Spine", R"("parent": "Bip01")"),
      Bone("Bip01 L Thigh", R"("parent": "Bip01", "selected": true)"),
      Bone("Bip01 Neck", R"("parent": "Bip01 Spine", "selected": true)"),
      Bone("Bip02"),
      Bone("Bip02 Pelvis", R"("parent": "Bip02", "selected": true)"),
      Bone("Bip03", R"("selected": true)"),
  }));
  const AnimExport all = ExportAnimation(*scene, "selection.tae");
  ASSERT_EQ(all.result, 1);
  // Without the option the selected flags play no part, so all eight bones are exported.
  EXPECT_EQ(all.doc.objects.size(), 8u);
  const AnimExport selected = ExportAnimation(*scene, "selection.tae", SCENE_EXPORT_SELECTED);
  ASSERT_EQ(selected.result, 1);
  // Spine is not selected, and this ends the walk of everything under Bip01: its sibling L Thigh
  // and its child Neck are lost although both are selected. Bip02 is itself unselected, so its
  // Pelvis is not reached. Bip03 starts a new top-level subtree and is taken.
  EXPECT_EQ(Names(selected.doc), (std::vector<std::string>{"Bip01", "Bip01 Pelvis", "Bip03"}));
  EXPECT_NE(selected.dump.find("Total Biped Object Cout : 3\n"), std::string::npos);
  // The shares of three records are cut to whole percents: 33, 66 and 100.
  EXPECT_EQ(selected.progress, (std::vector<int>{33, 66, 100}));
}

TEST(GaitwrightExport, CancelStillWritesAConsistentFile) {
  const std::string nodes = Nodes(
      {Bone("Bip01"), Bone("Bip01 Spine", R"("parent": "Bip01")"), Bone("Bip02"), Bone("Bip03")});
  struct Case {
    int cancelAtQuery;  // 1-based; 0 never
    std::size_t records;
  };
  // Queries 1 to 3 come before each top-level node of the counting walk; then the filling walk
  // asks before each top-level node and again at each node.
  const Case cases[] = {{0, 4}, {2, 0}, {4, 0}, {5, 0}, {6, 1}, {8, 2}, {9, 3}};
  for (const Case& c : cases) {
    auto scene = SceneFrom(nodes);
    // The callback says yes to a single query and no to those after it, so the exporter has to
    // remember the cancel. Otherwise a cancel at query 6 would skip Spine and still go on to
    // Bip02.
    int queries = 0;
    const AnimExport e =
        ExportAnimation(*scene, "cancel.tae", 0, [&] { return ++queries == c.cancelAtQuery; });
    ASSERT_EQ(e.result, 1) << c.cancelAtQuery;
    // The file must hold the number of bones actually filled in, not the four found by the
    // counting walk.
    EXPECT_EQ(e.doc.objects.size(), c.records) << c.cancelAtQuery;
    EXPECT_NE(e.dump.find("Total Biped Object Cout : " + std::to_string(c.records) + "\n"),
              std::string::npos)
        << c.cancelAtQuery;
  }
}

TEST(GaitwrightExport, TracksBeyond256KeysAreRefusedAndNothingIsWritten) {
  // The bone moves one unit and turns half a degree per frame, so every frame differs from the one
  // before. The scene's keys reach to frame 300 whatever lastFrame is, which leaves the range
  // alone to decide how many keys are needed.
  auto moving = [](int lastFrame) {
    const std::string spine =
        R"("parent": "Bip01", )" +
        Keys({{"position", {At(0, "0, 0, 0"), At(300, "300, 0, 0")}},
              {"rotation", {Turn(0, "0, 0, 1", 0), Turn(300, "0, 0, 1", 150)}}});
    return SceneFrom(R"("animationRange": [0, )" + std::to_string(lastFrame) + "], " +
                     Nodes({Bone("Bip01"), Bone("Bip01 Spine", spine)}));
  };
  // 256 frames that all change: the most a track holds.
  auto fits = moving(255);
  const AnimExport full = ExportAnimation(*fits, "long.tae");
  ASSERT_EQ(full.result, 1);
  EXPECT_EQ(full.doc.objects.at(1).positionKeys.size(), 256u);
  // One fewer than the positions, because the rotation starts at the identity and frame 0 gets no
  // key.
  EXPECT_EQ(full.doc.objects.at(1).rotationKeys.size(), 255u);

  struct Case {
    int lastFrame;
    const char* reason;
  };
  // A range of 0 to 256 has 257 frames, one more than fits. Such a track is refused as a whole and
  // not cut short.
  const Case cases[] = {
      {256, "bone \"Bip01 Spine\" needs 257 position keys; a track holds at most 256"},
      {300, "bone \"Bip01 Spine\" needs 301 position keys; a track holds at most 256"},
  };
  for (const Case& c : cases) {
    auto scene = moving(c.lastFrame);
    // The export that fitted left both files behind; they have to go, or the checks for missing
    // files below would find them.
    std::remove("long.tae");
    std::remove("long(TAE).txt");
    MemoryInterface host(*scene);
    std::string error;
    EXPECT_EQ(RunPluginExport(Gaitwright(), host, "long.tae", 0, &error), 0) << c.lastFrame;
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0].rfind(c.reason, 0), 0u) << host.log[0];
    // A refusal part-way must still close the progress display it opened.
    EXPECT_EQ(host.progressStarts, host.progressEnds);
    EXPECT_EQ(scene->outstanding, 0);
    EXPECT_FALSE(testing::FileExists("long.tae"));
    EXPECT_FALSE(testing::FileExists("long(TAE).txt"));
    EXPECT_TRUE(TemporaryFilesHere().empty());
  }
  // An older export at the target is kept as it was.
  ASSERT_TRUE(WriteFileAtomically("long.tae", "old", 3));
  auto scene = moving(300);
  MemoryInterface host(*scene);
  std::string error;
  EXPECT_EQ(RunPluginExport(Gaitwright(), host, "long.tae", 0, &error), 0);
  EXPECT_EQ(ReadText("long.tae"), "old");
}

TEST(GaitwrightExport, RefusesNamesBeyond255Bytes) {
  auto scene = SceneFrom("");
  // "Bip" and 253 more letters make 256 bytes, one past the limit, and the prefix makes the node
  // count as a bone.
  MemoryNode* bone = scene->AddNode("Bip" + std::string(253, 'n'));
  Mesh box;
  // A Biped object without vertices gets no record, so the box needs some for its name to matter.
  box.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  bone->object = scene->AddObject(ObjectKind::kBiped, box);
  MemoryInterface host(*scene);
  std::string error;
  EXPECT_EQ(RunPluginExport(Gaitwright(), host, "longname.tae", 0, &error), 0);
  ASSERT_EQ(host.log.size(), 1u);
  EXPECT_EQ(host.log[0].rfind("the node name \"Bipnnnn", 0), 0u) << host.log[0];
  EXPECT_NE(host.log[0].find("is 256 bytes long"), std::string::npos) << host.log[0];
  EXPECT_FALSE(testing::FileExists("longname.tae"));
  EXPECT_EQ(scene->outstanding, 0);
}

TEST(GaitwrightExport, FilesThatCannotBeCreated) {
  auto scene = SceneFrom(Nodes({Bone("Bip01")}));
  MemoryInterface host(*scene);
  std::string error;
  EXPECT_EQ(RunPluginExport(Gaitwright(), host, "no/such/folder/x.tae", 0, &error), 0);
  ASSERT_EQ(host.log.size(), 1u);
  EXPECT_EQ(host.log[0].rfind("cannot create no/such/folder/x.tae", 0), 0u) << host.log[0];
  // The refusal comes before any progress is shown.
  EXPECT_EQ(host.progressStarts, 0);
  // 240 bytes: the file's temporary name fits the folder's 255-byte names, the dump's does not.
  host.log.clear();
  // The final names are 244 and 249 bytes long and both fit; only the longer temporary name of the
  // dump goes past 255.
  const std::string name = std::string(240, 'g') + ".tae";
  EXPECT_EQ(RunPluginExport(Gaitwright(), host, name, 0, &error), 0);
  ASSERT_EQ(host.log.size(), 1u);
  EXPECT_NE(host.log[0].find("(TAE).txt"), std::string::npos) << host.log[0];
  // If the dump cannot be created, the animation file is not put in place either, so the pair is
  // written together or not at all.
  EXPECT_FALSE(testing::FileExists(name));
  EXPECT_TRUE(TemporaryFilesHere().empty());
}

TEST(GaitwrightExport, DumpText) {
  auto scene =
      SceneFrom(R"("animationRange": [0, 2], )" +
                Nodes({
                    Bone("Bip01", R"("keys": {"position": [{"frame": 0, "value": [0, 0, 1]},
                                            {"frame": 2, "value": [0, 2, 1]}],
                               "rotation": [{"frame": 0, "axis": [0, 0, 1], "angle": 0},
                                            {"frame": 2, "axis": [0, 0, 1], "angle": -20}]})"),
                    Bone("Bip01 Spine", R"("parent": "Bip01", "position": [0, 0, 0.5])"),
                }));
  const AnimExport e = ExportAnimation(*scene, "dump.tae");
  ASSERT_EQ(e.result, 1);
  // The -20 degree turn over two frames gives two keys of 10 degrees, 0.1745 radians, and none at
  // frame 0. Matrices are in world space, so Spine stands at height 1 + 0.5 = 1.5. Its tracks are
  // relative to its parent, so it has no keys although Bip01 carries it along.
  const std::string expected =
      "Tervalo Animation File V2.1 QUILMAR R&D 3 Dept.\n\n"
      "First Frame : 0\n"
      "Last Frame  : 2\n"
      "Frame Speed : 30\n"
      "Tick Speed  : 160\n\n"
      "Total Biped Object Cout : 2\n\n"
      "Biped Num : 0\n\n"
      "\t오브젝트 ID : 0 (Bip01, size:5)\n"
      "\n"
      "\tMatrix Data\n"
      "\t\t1.0000  \t0.0000  \t0.0000  \t0.0000 \n"
      "\t\t0.0000  \t1.0000  \t0.0000  \t0.0000 \n"
      "\t\t0.0000  \t0.0000  \t1.0000  \t0.0000 \n"
      "\t\t0.0000  \t1.0000  \t0.0000  \t1.0000 \n\n"
      "\tPos Animation Data Count : 3\n"
      "\t\t0.0000: 0.0000 \t1.0000 \t0.0000\n"
      "\t\t1.0000: 0.0000 \t1.0000 \t1.0000\n"
      "\t\t2.0000: 0.0000 \t1.0000 \t2.0000\n"
      "\n"
      "\tRot Animation Data Count : 2\n"
      "\t\t1.0000: 0.0000 \t1.0000 \t0.0000 \t0.1745\n"
      "\t\t2.0000: 0.0000 \t1.0000 \t0.0000 \t0.1745\n"
      "\n"
      "Biped Num : 1\n\n"
      "\t오브젝트 ID : 1 (Bip01 Spine, size:11)\n"
      "\tParent 오브젝트 ID : 0 (Bip01, size:5)\n\n"
      "\tMatrix Data\n"
      "\t\t1.0000  \t0.0000  \t0.0000  \t0.0000 \n"
      "\t\t0.0000  \t1.0000  \t0.0000  \t0.0000 \n"
      "\t\t0.0000  \t0.0000  \t1.0000  \t0.0000 \n"
      "\t\t0.0000  \t1.5000  \t0.0000  \t1.0000 \n\n"
      "\tPos Animation Data Count : 0\n"
      "\n"
      "\tRot Animation Data Count : 0\n"
      "\n";
  EXPECT_EQ(e.dump, expected);
}

// The tervalo program's output (stdout and stderr) and exit status for args.
std::pair<int, std::string> RunTervalo(const std::string& args) {
  std::string output;
  const std::string command = std::string(TERVALO_BIN_DIR) + "/tervalo " + args + " 2>&1";
  // popen starts a shell, whose redirection joins both output streams. A status of -1 means that
  // the shell could not be started or that the program did not exit normally.
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, output};
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(GaitwrightExport, TheExportVerbRunsThePlugin) {
  if (!testing::FileExists(std::string(TERVALO_BIN_DIR) + "/tervalo")) {
    GTEST_SKIP() << "the tervalo program is not built";
  }
  const std::string plugin = "export --plugin " + kGaitwrightPath;
  const std::string walk = std::string(TERVALO_TEST_DATA) + "/exporters/walk_cycle.json";
  std::remove("verb_walk.tae");
  auto [exit, output] = RunTervalo(plugin + " --scene " + walk + " -o verb_walk.tae");
  EXPECT_EQ(exit, 0) << output;
  EXPECT_EQ(output, "verb_walk.tae\n");
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadWholeFile("verb_walk.tae", &bytes, &error)) << error;
  TaeDocument doc;
  ASSERT_EQ(ParseTae(bytes.data(), bytes.size(), &doc, &error), S_OK) << error;
  EXPECT_EQ(doc.objects.size(), 8u);
  EXPECT_TRUE(testing::FileExists("verb_walk(TAE).txt"));

  // The same scene and plug-in with a .tce target is a usage error, because this plug-in's
  // extension is tae. std::tie assigns to the two names bound by the first call.
  std::tie(exit, output) = RunTervalo(plugin + " --scene " + walk + " -o verb_walk.tce");
  EXPECT_EQ(exit, 2) << output;

  // The program reads this file itself, so it needs the full document with format and version.
  // Frames 0 to 300 all move, which asks for 301 keys.
  const std::string longScene =
      R"({"format": "tervalo-scene", "version": 1, "animationRange": [0, 300], "nodes": [)" +
      Bone("Bip01", Keys({{"position", {At(0, "0, 0, 0"), At(300, "300, 0, 0")}}})) + "]}";
  ASSERT_TRUE(WriteFileAtomically("verb_long.json", longScene.data(), longScene.size()));
  std::remove("verb_long.tae");
  std::tie(exit, output) = RunTervalo(plugin + " --scene verb_long.json -o verb_long.tae");
  EXPECT_EQ(exit, 1) << output;
  EXPECT_NE(output.find("  bone \"Bip01\" needs 301 position keys; a track holds at most 256"),
            std::string::npos)
      << output;
  EXPECT_FALSE(testing::FileExists("verb_long.tae"));
}

// The scene's own evaluation of a Physique vertex at tick t: each linked bone carries the
// vertex rigidly from its place at tick 0, and the weighted sum is taken.
Point3 HostSkinnedVertex(MemoryNode* node, int vertex, TimeValue t) {
  // Needs a vertex with at least one link and a weight sum other than zero, because the result is
  // divided by that sum; the weights themselves need not add up to 1.
  const Point3 bind = node->object->mesh.verts[vertex] * node->GetObjTMAfterWSM(0);
  const PhysiqueVertex& links = node->modifiers.at(0)->vertices.at(vertex);
  Point3 sum;
  float weights = 0.0f;
  for (const PhysiqueLink& link : links.links) {
    // The products read from left to right. The inverse of the bone's matrix at tick 0 takes the
    // point into the bone's space, and the matrix at t brings it back to the world. At t = 0 the
    // two cancel and the bind position comes out unchanged.
    sum += link.weight * (bind * Inverse(link.bone->GetNodeTM(0)) * link.bone->GetNodeTM(t));
    weights += link.weight;
  }
  return sum / weights;
}

// A walk cycle exported through both plug-ins, loaded by the motion tool and posed frame by
// frame, puts every bone and skinned vertex where the scene itself puts them.
TEST(GaitwrightExport, TheMotionToolPlaysTheWalkAsTheSceneDoes) {
  std::string error;
  auto scene = LoadSceneFile(std::string(TERVALO_TEST_DATA) + "/exporters/walk_cycle.json", &error);
  ASSERT_TRUE(scene) << error;
  const testing::Exported tce = testing::ExportScene(*scene, "walk_cycle.tce");
  ASSERT_EQ(tce.result, 1);
  const AnimExport tae = ExportAnimation(*scene, "walk_cycle.tae");
  ASSERT_EQ(tae.result, 1);
  EXPECT_EQ(tae.doc.objects.size(), 8u);

  // Has to exist before the two loads, so that messages they raise are recorded for the check that
  // there were none.
  ScopedRecordingUi ui;
  ToolCharacter character;
  ASSERT_EQ(LoadTce(character, "walk_cycle.tce"), S_OK);
  ASSERT_EQ(LoadTae(character, "walk_cycle.tae", ""), S_OK);
  EXPECT_TRUE(ui.ui.messages.empty());
  ASSERT_EQ(character.motionTable.MotionCount(), 1);

  MemoryNode* walker = scene->FindNode("Walker");
  ToolObject* skin = nullptr;
  for (ToolObject& o : character.objects) {
    // skin points into character.objects, so that vector must not be resized while the pointer is
    // in use.
    if (std::strcmp(o.name, "Walker") == 0) skin = &o;
  }
  ASSERT_NE(skin, nullptr);
  ASSERT_GT(skin->vertexCount(), 0);
  // Each exported vertex is matched to the host vertex at its bind position.
  const Mesh& mesh = walker->object->mesh;
  std::vector<int> hostVertex;
  // The bounds start inside out, so the first vertex sets both of them.
  Vector3 low{1e9f, 1e9f, 1e9f};
  Vector3 high{-1e9f, -1e9f, -1e9f};
  for (const MeshVertex& v : skin->vertices) {
    // Exported vertices need not keep the host's order or number, so each is matched by position
    // to the nearest host vertex, with the axis distances summed. Several may match the same one.
    int best = -1;
    float bestDistance = 1e9f;
    for (int i = 0; i < mesh.getNumVerts(); ++i) {
      const Vector3 h = Swapped(mesh.verts[i] * walker->GetObjTMAfterWSM(0));
      const float d = std::fabs(h.x - v.position.x) + std::fabs(h.y - v.position.y) +
                      std::fabs(h.z - v.position.z);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    ASSERT_LT(bestDistance, 1e-3f);
    hostVertex.push_back(best);
    low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y),
           std::min(low.z, v.position.z)};
    high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y),
            std::max(high.z, v.position.z)};
  }
  const Vector3 extent = high - low;
  const float size = std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
  // The allowed error is a thousandth of the bounding box diagonal. The check that follows keeps a
  // collapsed mesh from shrinking it to almost nothing.
  const float tolerance = 1e-3f * size;
  ASSERT_GT(size, 1.0f);

  // The tool plays up to the motion's end frame (the file's last frame less its trim) and holds
  // the keys there for later frames.
  const MotionRecord* motion = character.motionTable.GetMotion(0);
  ASSERT_NE(motion, nullptr);
  ASSERT_EQ(motion->endFrame, 26);
  float worst = 0.0f;
  for (int frame = 0; frame <= motion->endFrame; ++frame) {
    // Posing fills in currentWorld and deformedVertices, which the comparisons below read, so it
    // must come first in each round.
    ASSERT_TRUE(PoseMotionFrame(character, 0, static_cast<float>(frame)));
    // The scene is evaluated in ticks; at 160 ticks per frame, frame 10 is tick 1600.
    const TimeValue t = frame * scene->ticksPerFrame;
    for (ToolObject& o : character.objects) {
      MemoryNode* node = scene->FindNode(o.name);
      ASSERT_NE(node, nullptr) << o.name;
      // The skinned mesh is left to the vertex comparison. For bones only the origin is compared
      // here; a wrong rotation would show up in the vertices they carry.
      if (std::strncmp(o.name, "Bip", 3) != 0) continue;
      const Matrix3 world = node->GetNodeTM(t);
      ExpectNear(Vector3(o.currentWorld.m41, o.currentWorld.m42, o.currentWorld.m43),
                 Swapped(world.GetTrans()), tolerance,
                 std::string(o.name) + " at frame " + std::to_string(frame));
    }
    for (std::size_t k = 0; k < skin->deformedVertices.size(); ++k) {
      // deformedVertices runs parallel to vertices, so index k also picks the host vertex matched
      // at the bind pose.
      const Vector3 expected = Swapped(HostSkinnedVertex(walker, hostVertex[k], t));
      const Vector3 got = skin->deformedVertices[k].position;
      worst = std::max({worst, std::fabs(got.x - expected.x), std::fabs(got.y - expected.y),
                        std::fabs(got.z - expected.z)});
      ExpectNear(got, expected, tolerance,
                 "vertex " + std::to_string(k) + " at frame " + std::to_string(frame));
    }
  }
  // The largest error along one axis goes into the test report beside the size, so a loss of
  // accuracy can be seen before it reaches the tolerance.
  RecordProperty("worst_vertex_error", std::to_string(worst));
  RecordProperty("character_size", std::to_string(size));
}

}  // namespace
}  // namespace tervalo::exporters
