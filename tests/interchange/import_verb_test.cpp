// tervalo import as a user runs it: the mapping rules one row each on small glTF fixtures
// built here, the split of a long clip, and the bad inputs, each refused with the file and the
// element named and nothing left in OUTDIR.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../tools/tervalo_run.h"
#include "charfile/file_io.h"
#include "charfile/tce_file.h"
#include "interchange/import_scene.h"
#include "platform/gfx/argb_image.h"
#include "platform/gfx/image_file.h"

namespace tervalo::test {
namespace {

using Json = nlohmann::json;

// Three input bytes make four characters, and a short last group is filled up with '='. The single
// byte 0x4D gives n = 0x4D0000, whose top two six-bit groups are 19 and 16, so the result is
// "TQ==".
std::string Base64(const std::vector<std::uint8_t>& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    const std::uint32_t n = (in[i] << 16) | ((i + 1 < in.size() ? in[i + 1] : 0) << 8) |
                            (i + 2 < in.size() ? in[i + 2] : 0);
    out += t[(n >> 18) & 63];
    out += t[(n >> 12) & 63];
    out += i + 1 < in.size() ? t[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? t[n & 63] : '=';
  }
  return out;
}

// A glTF document with one data: buffer: two joints (a root at the origin and a child one unit
// up), and a triangle skinned to them.
class Fixture {
 public:
  // The node numbers set here are relied on elsewhere: 0 is Root, 1 the mesh node and 2 Arm, so
  // skinJoints is {0, 2} and ArmClip targets node 2. Reordering the nodes means changing those
  // too.
  Fixture() {
    doc_ = {{"asset", {{"version", "2.0"}}},
            {"scenes", Json::array({{{"nodes", {0, 1}}}})},
            {"nodes", Json::array({{{"name", "Root"}, {"children", {2}}},
                                   {{"name", "Body"}, {"mesh", 0}, {"skin", 0}},
                                   {{"name", "Arm"}, {"translation", {0, 1, 0}}}})},
            {"accessors", Json::array()},
            {"bufferViews", Json::array()}};
    // Three corners, (0, 0, 0), (1, 0, 0) and (0, 2, 0), so the bind pose is 2 units tall.
    positions = {0, 0, 0, 1, 0, 0, 0, 2, 0};
    // Four entries a vertex, each a position in skinJoints and not a node number: the first vertex
    // is shared by positions 0 and 1, which are nodes 0 and 2.
    joints = {0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    weights = {0.5f, 0.5f, 0, 0, 0.25f, 0.75f, 0, 0, 1, 0, 0, 0};
  }

  // Stores the floats as they are and derives the element count from the type: nine floats as VEC3
  // are three elements.
  int Floats(const std::vector<float>& v, const char* type) {
    return Add(v.data(), v.size() * 4, 5126, v.size() / Components(type), type);
  }

  // The finished document; the mesh and skin are taken from the arrays as they are now.
  std::string Text() {
    Json d = doc_;
    Fixture& self = *this;
    // Each Add from here on appends to doc_ and bytes_ and returns the accessor index that the
    // attributes need, so Text changes the fixture and a second call would store the arrays again.
    const int pos = self.Floats(positions, "VEC3");
    const int jnt = self.Add(joints.data(), joints.size(), 5121, joints.size() / 4, "VEC4");
    const int wts = self.Floats(weights, "VEC4");
    Json attributes = {{"POSITION", pos}, {"JOINTS_0", jnt}, {"WEIGHTS_0", wts}};
    // The second set is keyed on extraJoints alone; extraWeights must then be filled to the same
    // length.
    if (!extraJoints.empty()) {
      attributes["JOINTS_1"] = self.Add(extraJoints.data(), extraJoints.size(), 5121, extraJoints.size() / 4, "VEC4");
      attributes["WEIGHTS_1"] = self.Floats(extraWeights, "VEC4");
    }
    if (!imageUri.empty()) {
      // Three pairs, one for each corner of the default triangle, so a test with an image must
      // keep three vertices.
      attributes["TEXCOORD_0"] = self.Floats({0, 0, 1, 0, 0, 1}, "VEC2");
      d = doc_;
    }
    Json primitive = {{"attributes", attributes}};
    if (!imageUri.empty()) primitive["material"] = 0;
    // The target reuses the position accessor, as only the presence of a target matters here.
    if (morph) primitive["targets"] = Json::array({{{"POSITION", pos}}});
    // The copy has to come after the last Add: one taken earlier would lack the accessors and
    // buffer views that the attributes point to.
    d = doc_;
    d["meshes"] = Json::array({{{"name", "Body"}, {"primitives", Json::array({primitive})}}});
    d["skins"] = Json::array({{{"joints", skinJoints}}});
    if (!animation.is_null()) d["animations"] = Json::array({animation});
    if (!imageUri.empty()) {
      d["images"] = Json::array({{{"uri", imageUri}}});
      d["textures"] = Json::array({{{"source", 0}}});
      d["materials"] = Json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    }
    // Encoded last, when bytes_ holds every array, including those that ArmClip stored before Text
    // was called.
    d["buffers"] = Json::array({{{"byteLength", bytes_.size()},
                                 {"uri", "data:application/octet-stream;base64," + Base64(bytes_)}}});
    return d.dump();
  }

  // For edits made before Text. Changes to nodes survive, but Text replaces "meshes", "skins" and
  // "buffers" with its own.
  Json& doc() { return doc_; }

  // Three floats a vertex here against four entries a vertex in joints and weights, so a test that
  // changes the vertex count must refill all three arrays.
  std::vector<float> positions;
  std::vector<std::uint8_t> joints;
  std::vector<float> weights;
  std::vector<std::uint8_t> extraJoints;
  std::vector<float> extraWeights;
  // Node numbers of the skin's joints. A node may be listed more than once, which gives several
  // joint positions for one bone.
  Json skinJoints = {0, 2};
  // Left null, the document gets no "animations" at all. Its accessor indices must come from this
  // same fixture.
  Json animation;
  bool morph = false;
  std::string imageUri;  // a base-colour texture beside the file

 private:
  // Any type other than the three compared here counts as four components, which is what VEC4
  // relies on.
  static std::size_t Components(const char* type) {
    if (std::strcmp(type, "VEC2") == 0) return 2;
    return std::strcmp(type, "SCALAR") == 0 ? 1 : std::strcmp(type, "VEC3") == 0 ? 3 : 4;
  }
  // Appends the data as one buffer view with one accessor over it and returns the accessor's
  // index.
  int Add(const void* data, std::size_t size, int componentType, std::size_t count,
          const char* type) {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    // Read after the padding, so each view starts on a multiple of four: with 13 bytes stored,
    // three zeros are added and the view starts at 16. The padding is in no view's byteLength.
    const std::size_t offset = bytes_.size();
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    doc_["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
    // The view was pushed just above, so the last index is its own.
    doc_["accessors"].push_back({{"bufferView", doc_["bufferViews"].size() - 1},
                                 {"componentType", componentType},
                                 {"count", count},
                                 {"type", type}});
    return static_cast<int>(doc_["accessors"].size() - 1);
  }

  // Offsets in doc_ refer to bytes_, so the two may only grow together, through Add.
  Json doc_;
  std::vector<std::uint8_t> bytes_;
};

// A rotation clip of the arm about z: times and quaternions (x, y, z, w), one sampler.
Json ArmClip(Fixture& f, const std::vector<float>& times, const std::vector<float>& values,
             const char* interpolation) {
  // The samples go into f's own buffer at once, so the returned clip is valid only as the
  // animation of that same fixture.
  const int in = f.Floats(times, "SCALAR");
  // For CUBICSPLINE the values hold three quaternions a key, so this accessor has three times as
  // many elements as the times have.
  const int out = f.Floats(values, "VEC4");
  return {{"name", "Wave"},
          {"channels", Json::array({{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}})},
          {"samplers", Json::array({{{"input", in}, {"output", out}, {"interpolation", interpolation}}})}};
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the tool is run on it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Malformed text makes the parse throw, which fails the calling test.
Json ReadJson(const std::string& path) { return Json::parse(ReadTextFile(path)); }

// Leftover staging folders beside dir.
int StagingLeft(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    // rfind with position 0 can match only at the start of the name, so this is a prefix test. The
    // current folder is searched because the tests pass OUTDIR as a bare relative name.
    n += e.path().filename().string().rfind(dir + ".import-", 0) == 0 ? 1 : 0;
  }
  return n;
}

TEST(ImportVerbTest, BoneNamesFollowTheMappingRules) {
  // The rows tell apart an empty name, which falls back to the node index, names that already
  // start with Bip01 or Biped and stay as they are, and lower-case bip01, which still gets the
  // prefix. A double quote becomes an apostrophe, and the last name, one character of three UTF-8
  // bytes, becomes three underscores.
  struct Row {
    const char* source;
    int index;
    const char* bone;
  } rows[] = {{"", 7, "Bip01 Node_7"},
              {"Hips", 0, "Bip01 Hips"},
              {"Bip01 Spine", 0, "Bip01 Spine"},
              {"Biped02", 0, "Biped02"},
              {"bip01", 0, "Bip01 bip01"},
              {"a\"b", 0, "Bip01 a'b"},
              {"\xEB\xBC\x88", 0, "Bip01 ___"}};
  for (const Row& r : rows) {
    EXPECT_EQ(interchange::BoneNameFor(r.source, r.index), r.bone) << r.source;
  }
  // File stems get no bone prefix; both the bar and the space become underscores.
  EXPECT_EQ(interchange::FileStemFor("Armature|Action 1"), "Armature_Action_1");
}

// Weights that do not sum to 1 are scaled (one notice naming the mesh and the count), or kept
// with --keep-weights; more than four weights a vertex are all kept.
TEST(ImportVerbTest, WeightsAreNormalisedOrKept) {
  Fixture f;
  f.weights = {0.25f, 0.25f, 0, 0, 0.25f, 0.75f, 0, 0, 1, 0, 0, 0};
  // Six joint positions over just two nodes, so that several links of one vertex lead to the same
  // bone.
  f.skinJoints = {0, 2, 0, 2, 0, 2};
  f.joints = {0, 1, 2, 3, 0, 1, 0, 0, 1, 0, 0, 0};
  f.weights = {0.1f, 0.1f, 0.1f, 0.1f, 0.25f, 0.75f, 0, 0, 1, 0, 0, 0};
  // The first vertex's fifth link, position 4, is node 0 again. Its five weights of 0.1 then give
  // 0.3 to node 0 and 0.2 to node 2, a sum of 0.5, which scaling turns into 0.6 and 0.4.
  f.extraJoints = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  f.extraWeights = {0.1f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  WriteFile("weights.gltf", f.Text());
  for (const bool keep : {false, true}) {
    std::filesystem::remove_all("weights_out");
    std::vector<std::string> args{"import", "weights.gltf", "-o", "weights_out", "--scene-only"};
    if (keep) args.push_back("--keep-weights");
    const ToolRun run = RunTervalo(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The count is 1 because the other two vertices already sum to 1. The notice is expected in
    // both modes and differs only in its ending.
    EXPECT_NE(run.out.find(std::string("notice: mesh \"Body\": 1 vertices have weights that do not sum to 1; ") +
                           (keep ? "kept as they are" : "scaled to sum 1")),
              std::string::npos)
        << run.out;
    const Json scene = ReadJson("weights_out/weights.scene.json");
    // In the scene the two bones come first, so the mesh is node 2, although it is node 1 in the
    // glTF file.
    const Json& blended = scene["nodes"][2]["modifiers"][0]["vertices"][0]["blended"];
    // Five links to two joints merge into one weight per bone.
    ASSERT_EQ(blended.size(), 2u);
    const double sum = blended[0]["weight"].get<double>() + blended[1]["weight"].get<double>();
    EXPECT_NEAR(sum, keep ? 0.5 : 1.0, 1e-6);
  }
}

// glTF's samplers as glTF says: STEP holds the key before, LINEAR and CUBICSPLINE pass the key
// values on the key frames; every frame is sampled at 30 a second after four lead-in frames.
TEST(ImportVerbTest, SamplersAreSampledAsGltfSays) {
  // Sine and cosine of 45 degrees, so the quaternion (0, 0, s, s) is a turn of 90 degrees about z.
  const float s = std::sqrt(0.5f);
  struct Row {
    const char* interpolation;
    double frame10Angle;  // degrees about z at clip frame 10 (t = 1/3 s), keys at 0 and 2/3 s
  } rows[] = {{"STEP", 0.0}, {"LINEAR", 45.0}, {"CUBICSPLINE", 45.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.interpolation);
    Fixture f;
    const bool cubic = std::strcmp(r.interpolation, "CUBICSPLINE") == 0;
    std::vector<float> values = {0, 0, 0, 1, 0, 0, s, s};
    // Each cubic key is an in-tangent, a value and an out-tangent. With all tangents zero the
    // curve's midpoint is the mean of the two key values, which lies at 45 degrees as in the
    // LINEAR row.
    if (cubic) values = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, s, s, 0, 0, 0, 0};
    // The second key lies at 2/3 s, clip frame 20, so frame 10 is exactly halfway between the
    // keys.
    f.animation = ArmClip(f, {0.0f, 2.0f / 3.0f}, values, r.interpolation);
    WriteFile("sampler.gltf", f.Text());
    std::filesystem::remove_all("sampler_out");
    const ToolRun run = RunTervalo({"import", "sampler.gltf", "-o", "sampler_out", "--scene-only"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json scene = ReadJson("sampler_out/Wave.scene.json");
    EXPECT_EQ(scene["animationRange"], Json::array({0, 28}));  // 21 frames and 4 + 4
    // The arm is node 2 in the glTF file but node 1 here, hence the check of its name before its
    // keys are read.
    const Json& arm = scene["nodes"][1];
    ASSERT_EQ(arm["name"], "Bip01 Arm");
    // The four lead-in frames shift the clip, so clip frame 10 is key 14.
    const Json& key = arm["keys"]["rotation"][4 + 10];
    EXPECT_EQ(key["frame"], 14);
    EXPECT_NEAR(key["angle"].get<double>(), r.frame10Angle, 1e-3);
    // The last key's own frame: even STEP has reached 90 degrees here.
    EXPECT_NEAR(arm["keys"]["rotation"][4 + 20]["angle"].get<double>(), 90.0, 1e-3);
    // The lead-out frames hold the last pose.
    EXPECT_NEAR(arm["keys"]["rotation"][28]["angle"].get<double>(), 90.0, 1e-3);
  }
}

TEST(ImportVerbTest, NoPadLeavesOutTheLeadFramesAndHeightFitsTheBind) {
  Fixture f;
  // The second quaternion is a turn of 60 degrees about z. Keys at 0 and 1 s span frames 0 to 30,
  // which makes the 31 frames expected below.
  f.animation = ArmClip(f, {0.0f, 1.0f}, {0, 0, 0, 1, 0, 0, 0.5f, 0.8660254f}, "LINEAR");
  WriteFile("nopad.gltf", f.Text());
  std::filesystem::remove_all("nopad_out");
  const ToolRun run =
      RunTervalo({"import", "nopad.gltf", "-o", "nopad_out", "--no-pad", "--height", "4"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("4 units tall"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("motion Wave: 31 frames (range 0 to 30)"), std::string::npos) << run.out;
  const Json scene = ReadJson("nopad_out/nopad.scene.json");
  // The triangle's top vertex, (0, 2, 0) in glTF, stands 4 units up the host's z axis.
  EXPECT_NEAR(scene["nodes"][2]["object"]["vertices"][2][2].get<double>(), 4.0, 1e-9);
  // The character file is named after the input file, the motion files after the clip.
  EXPECT_TRUE(std::filesystem::exists("nopad_out/nopad.tce"));
  EXPECT_TRUE(std::filesystem::exists("nopad_out/Wave.tae"));
  EXPECT_TRUE(std::filesystem::exists("nopad_out/Wave(TAE).txt"));
}

TEST(ImportVerbTest, MorphTargetsAndLargeMeshesAreNoticed) {
  Fixture f;
  f.morph = true;
  // 65,538 vertices in 21,846 triangles: two objects.
  f.positions.clear();
  f.joints.clear();
  f.weights.clear();
  // 65,538 is the smallest multiple of three above 65,536, so the mesh only just needs a second
  // object.
  for (int v = 0; v < 65538; ++v) {
    f.positions.insert(f.positions.end(), {static_cast<float>(v % 3), static_cast<float>(v / 3) * 1e-4f, 0});
    f.joints.insert(f.joints.end(), {0, 0, 0, 0});
    // Every vertex hangs fully on the first joint, so no notice about weight sums is due.
    f.weights.insert(f.weights.end(), {1, 0, 0, 0});
  }
  WriteFile("large.gltf", f.Text());
  std::filesystem::remove_all("large_out");
  const ToolRun run = RunTervalo({"import", "large.gltf", "-o", "large_out", "--scene-only"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("notice: mesh \"Body\": its morph targets are not carried"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("notice: mesh \"Body\": 65538 vertices are beyond the 65536 a TCE object holds; split into 2 objects"),
            std::string::npos)
      << run.out;
  // The total is still 65538 after the split, so no vertex is dropped or doubled.
  EXPECT_NE(run.out.find("large: 2 bones, 2 mesh objects, 65538 vertices"), std::string::npos) << run.out;
  const std::string scene = ReadTextFile("large_out/large.scene.json");
  // Searched as raw text, so this also depends on the name being the first key and on there being
  // no spaces in the output.
  EXPECT_NE(scene.find("{\"name\":\"Body_1\","), std::string::npos);
  EXPECT_NE(scene.find("{\"name\":\"Body_2\","), std::string::npos);
}

// An image above 4096 pixels a side is scaled down to fit, with a notice.
TEST(ImportVerbTest, LargeImagesAreScaledDown) {
  ArgbImage big;
  big.width = 4100;
  big.height = 8;
  big.pixels.assign(static_cast<std::size_t>(big.width) * big.height, 0xFF336699u);
  // The image has to be on disk before the import runs, since the fixture refers to it by name
  // only.
  ASSERT_TRUE(SavePng(big, "big.png"));
  Fixture f;
  f.imageUri = "big.png";
  WriteFile("textured.gltf", f.Text());
  std::filesystem::remove_all("textured_out");
  const ToolRun run = RunTervalo({"import", "textured.gltf", "-o", "textured_out", "--scene-only"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The height follows the width's scale and is cut to a whole number: 8 x 4096 / 4100 is about
  // 7.99, giving 7.
  EXPECT_NE(run.out.find("notice: image \"big\": 4100 x 8 pixels scaled down to 4096 x 7"),
            std::string::npos)
      << run.out;
  std::vector<std::uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(ReadWholeFile("textured_out/textured_big.tga", &bytes, &why)) << why;
  // Makes sure there is more than the 18-byte TGA header before its bytes are indexed.
  ASSERT_GT(bytes.size(), 18u);
  // The header keeps the width in bytes 12 and 13, low byte first: 4096 is 0x00, 0x10.
  EXPECT_EQ(bytes[12] | (bytes[13] << 8), 4096);
  const Json scene = ReadJson("textured_out/textured.scene.json");
  EXPECT_EQ(scene["materials"][0]["maps"][0]["bitmap"], "textured_big.tga");
  EXPECT_EQ(scene["nodes"][2]["material"], "material_0");
  // glTF's v counts from the top of the image; the host's from the bottom.
  EXPECT_EQ(scene["nodes"][2]["object"]["textureVertices"][2], Json::array({0.0, 0.0}));
  // The first corner has v = 0 in the fixture and 1 here, the third the reverse: v becomes 1 - v.
  EXPECT_EQ(scene["nodes"][2]["object"]["textureVertices"][0], Json::array({0.0, 1.0}));
}

// A motion-only follow-up binds to the character's bones by name.
TEST(ImportVerbTest, FollowUpMotionsBindByJointName) {
  const std::string skin = std::string(TERVALO_TEST_DATA) + "/thirdparty/gltf/SimpleSkin.gltf";
  std::filesystem::remove_all("follow_out");
  // The same file is given twice: the first time it supplies the character and a motion, the
  // second time a motion only.
  const ToolRun run = RunTervalo({"import", skin, skin, "-o", "follow_out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("motion Anim_0: 166 frames"), std::string::npos) << run.out;
  // The second motion is named differently from the first, so both files can stand side by side in
  // the folder.
  EXPECT_NE(run.out.find("motion SimpleSkin_2: 166 frames"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("notice: " + skin + ": its meshes are left out (motions only)"), std::string::npos) << run.out;
  // Reads the written files back through another verb, which shows that the motions load against
  // the character.
  const ToolRun motions = RunTervalo({"motions", "follow_out/SimpleSkin.tce", "follow_out/Anim_0.tae",
                                      "follow_out/SimpleSkin_2.tae", "--dump-dir", "follow_out"});
  EXPECT_EQ(motions.status, 0) << motions.err;
}

// A clip longer than a motion holds is refused with --no-split, naming the bone and the count.
TEST(ImportVerbTest, NoSplitRefusesALongClip) {
  // Cleared first so that the check below, that the folder does not exist, speaks for this run
  // alone.
  std::filesystem::remove_all("long_out");
  const ToolRun run = RunTervalo({"import", std::string(TERVALO_TEST_DATA) + "/thirdparty/bvh/01_01.bvh",
                                  "-o", "long_out", "--no-split", "--fps", "12"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("01_01.bvh: clip \"Motion\": bone \"Bip01 LHipJoint\" needs 285 keys in 285 frames, "
                         "more than the 256 a motion holds (--no-split)"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists("long_out"));
  // A refused import must also take away its staging folder, not just leave OUTDIR uncreated.
  EXPECT_EQ(StagingLeft("long_out"), 0);
}

TEST(ImportVerbTest, BadInputsAreRefusedAndNothingIsWritten) {
  // Weights travel as raw bytes in the base64 buffer, so the NaN reaches the importer, which a
  // JSON number could not do.
  const float nan = std::nanf("");
  struct Row {
    const char* name;
    std::function<std::string()> make;  // the first input's text
    const char* extension;
    const char* message;  // after "tervalo import: <file>: "
    std::string second;   // a motion-only follow-up, or ""
  };
  // Turns an edit of the default fixture into a function that builds the text. The edit is
  // captured by value because the returned function outlives this call.
  auto fixture = [](std::function<void(Fixture&)> edit) {
    return [edit] {
      Fixture f;
      edit(f);
      return f.Text();
    };
  };
  // Each glTF row built by the helper departs from a working fixture in one place. With four
  // entries a vertex, weights[1] belongs to vertex 0 and weights[4] to vertex 1, as the messages
  // say. In the last row the character is sound, and the motion's only joint, Hips, matches
  // neither Root nor Arm.
  const std::vector<Row> rows = {
      {"refused_gltf", [] { return std::string("{ not json"); }, ".gltf", "tinygltf refuses it", ""},
      {"refused_fbx", [] { return std::string("no model in here"); }, ".fbx", "Assimp refuses it", ""},
      {"missing_joint", fixture([](Fixture& f) { f.skinJoints = {0, 9}; }), ".gltf",
       "skins[0].joints[1]: missing joint: node 9 does not exist", ""},
      {"joint_outside_skin", fixture([](Fixture& f) { f.joints[1] = 5; }), ".gltf",
       "meshes[0] \"Body\".primitives[0] vertex 0: missing joint: 5 is not below the skin's 2 joints", ""},
      {"joint_cycle", fixture([](Fixture& f) { f.doc()["nodes"][2]["children"] = {0}; }), ".gltf",
       "joint cycle", ""},
      {"negative_weight", fixture([](Fixture& f) { f.weights[1] = -0.5f; }), ".gltf",
       "meshes[0] \"Body\".primitives[0] vertex 0: weight -0.5 is below 0 or not a number", ""},
      {"nan_weight", fixture([nan](Fixture& f) { f.weights[4] = nan; }), ".gltf",
       "meshes[0] \"Body\".primitives[0] vertex 1: weight nan is below 0 or not a number", ""},
      {"clip_without_keys",
       fixture([](Fixture& f) { f.animation = {{"name", "Empty"}, {"channels", Json::array()}, {"samplers", Json::array()}}; }),
       ".gltf", "animations[0] \"Empty\": the clip has no keys", ""},
      {"motion_matching_no_joint", fixture([](Fixture&) {}), ".gltf",
       "its joints match none of the character's bones", "HIERARCHY\nROOT Hips\n{\n OFFSET 0 0 0\n CHANNELS 3 Xrotation Yrotation Zrotation\n End Site\n {\n  OFFSET 0 1 0\n }\n}\nMOTION\nFrames: 2\nFrame Time: 0.1\n0 0 0\n0 0 10\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string input = std::string(r.name) + r.extension;
    WriteFile(input, r.make());
    std::vector<std::string> args{"import", input};
    // The file the error must name: the motion when there is one, since the character before it is
    // good.
    std::string culprit = input;
    if (!r.second.empty()) {
      culprit = std::string(r.name) + "_motion.bvh";
      WriteFile(culprit, r.second);
      args.push_back(culprit);
    }
    const std::string out = std::string(r.name) + "_out";
    args.insert(args.end(), {"-o", out});
    const ToolRun run = RunTervalo(args);
    EXPECT_EQ(run.status, 1) << run.out;
    // Must match at the very start, so nothing may be printed to the error stream before the
    // refusal.
    EXPECT_EQ(run.err.rfind("tervalo import: " + culprit + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(StagingLeft(out), 0);
  }
}

}  // namespace
}  // namespace tervalo::test
