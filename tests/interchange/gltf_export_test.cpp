// The glTF assets of tervalo convert, read back with tinygltf and played the way glTF defines it
// (node TRS, LINEAR channels, skinning with the inverse bind matrices), against the programs' own
// pose of every frame they play.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "anim/character_pose.h"
#include "anim/motion_playback.h"
#include "ase/ase_loader.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "interchange/gltf_export.h"
#include "../tools/tervalo_run.h"

namespace tervalo {
namespace {

// True for folders as well as files. Any failure of stat, not just a missing path, counts as
// absent.
bool Exists(const std::string& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

// The sample set, made once per build of the tool and shared by the test processes (each test
// case runs in a process of its own): written into a scratch folder, renamed into place.
const std::string& Samples() {
  // A function-local static runs this once per process; the file lock inside settles the race
  // between processes.
  static const std::string folder = [] {
    namespace fs = std::filesystem;
    struct stat tool {};
    // The tool's modification time and size go into the folder's name, so rebuilding the tool
    // leads to a new set instead of reusing an old one.
    EXPECT_EQ(::stat(TERVALO_BIN_DIR "/tervalo", &tool), 0);
    const fs::path work = fs::path(TERVALO_BIN_DIR).parent_path() / "testwork";
    const std::string name = "interchange-samples-" + std::to_string(tool.st_mtime) + "-" +
                             std::to_string(tool.st_size);
    const fs::path shared = work / name;
    // One process makes the set while the others wait for it.
    const int lock = ::open((work / "interchange-samples.lock").c_str(), O_CREAT | O_RDWR, 0644);
    EXPECT_GE(lock, 0);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    // Tested only once the lock is held: a process that waited finds the finished folder and skips
    // the work.
    if (!fs::exists(shared)) {
      // The process id keeps this folder apart from one left by an interrupted run. Scratch and
      // final folder share a parent, so the rename moves the set in one step and a half-written
      // set is never seen under the final name.
      const fs::path scratch = work / (name + ".tmp" + std::to_string(::getpid()));
      const test::ToolRun run = test::RunTervalo({"samples", "-o", scratch.string()});
      EXPECT_EQ(run.status, 0) << run.err;
      std::error_code ec;
      fs::rename(scratch, shared, ec);
      // If the rename failed, the scratch copy is dropped so that it does not pile up in the work
      // folder.
      if (ec) fs::remove_all(scratch, ec);
      // Sets of earlier builds of the tool are of no more use.
      for (const fs::directory_entry& e : fs::directory_iterator(work, ec)) {
        const std::string other = e.path().filename().string();
        // The current set and the scratch folders are spared; other folders with the prefix are
        // removed.
        if (other.rfind("interchange-samples-", 0) == 0 && other != name &&
            other.find(".tmp") == std::string::npos) {
          fs::remove_all(e.path(), ec);
        }
      }
    }
    // Closing the descriptor also releases the lock, which lets the next waiting process in.
    if (lock >= 0) ::close(lock);
    // The trailing slash lets callers append a bare file name.
    return shared.string() + "/";
  }();
  return folder;
}

// A glTF player that follows glTF's own rules.

struct Column {
  // Row r of column c is at m[c * 4 + r], so the translation sits in elements 12 to 14. The
  // default is all zeros and not the identity.
  std::array<double, 16> m{};  // column-major, column vectors
};

Column Identity() {
  Column c;
  c.m[0] = c.m[5] = c.m[10] = c.m[15] = 1;
  return c;
}

// The product applies b first and a second, so a world matrix is the parent's world times the
// node's local matrix.
Column Multiply(const Column& a, const Column& b) {
  Column r;
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[col * 4 + k];
      r.m[col * 4 + row] = s;
    }
  }
  return r;
}

// The quaternion is in glTF's order x, y, z, w and must have unit length, as it is not normalised
// here. For a quarter turn about z, z and w are both 0.7071: m[0] becomes 0 and m[1] becomes 1, so
// x turns into y. Node scale plays no part.
Column FromTrs(const std::array<double, 3>& t, const std::array<double, 4>& q) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  Column c = Identity();
  c.m[0] = 1 - 2 * (y * y + z * z);
  c.m[1] = 2 * (x * y + z * w);
  c.m[2] = 2 * (x * z - y * w);
  c.m[4] = 2 * (x * y - z * w);
  c.m[5] = 1 - 2 * (x * x + z * z);
  c.m[6] = 2 * (y * z + x * w);
  c.m[8] = 2 * (x * z + y * w);
  c.m[9] = 2 * (y * z - x * w);
  c.m[10] = 1 - 2 * (x * x + y * y);
  c.m[12] = t[0];
  c.m[13] = t[1];
  c.m[14] = t[2];
  return c;
}

// Elements are copied as one tightly packed block, without looking at a stride, and T and
// components must match what the accessor declares. Ten positions read as 3 floats give 30 values,
// 120 bytes. An accessor, view or buffer index out of range throws through at().
template <class T>
std::vector<T> Read(const tinygltf::Model& model, int accessorIndex, int components) {
  const tinygltf::Accessor& a = model.accessors.at(static_cast<std::size_t>(accessorIndex));
  const tinygltf::BufferView& v = model.bufferViews.at(static_cast<std::size_t>(a.bufferView));
  const tinygltf::Buffer& b = model.buffers.at(static_cast<std::size_t>(v.buffer));
  std::vector<T> out(a.count * static_cast<std::size_t>(components));
  std::memcpy(out.data(), b.data.data() + v.byteOffset + a.byteOffset, out.size() * sizeof(T));
  return out;
}

// glTF stores joint indices as unsigned bytes or unsigned shorts. Both are widened to one type
// here, so the skinning code need not care which was written.
std::vector<std::uint32_t> ReadJoints(const tinygltf::Model& model, int accessorIndex) {
  const tinygltf::Accessor& a = model.accessors.at(static_cast<std::size_t>(accessorIndex));
  std::vector<std::uint32_t> out;
  if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
    for (std::uint8_t j : Read<std::uint8_t>(model, accessorIndex, 4)) out.push_back(j);
  } else {
    for (std::uint16_t j : Read<std::uint16_t>(model, accessorIndex, 4)) out.push_back(j);
  }
  return out;
}

struct Player {
  // Held by reference, so the model must outlive the player.
  const tinygltf::Model& model;

  // Node local matrices at time t of animation (or at rest for -1).
  std::vector<Column> Worlds(int animation, double t) const {
    // The result is one world matrix per node; the local ones are a step on the way. Rest values
    // are filled in first, with glTF's defaults of no translation and no rotation where a node
    // leaves them out, and channels then overwrite just what they animate.
    const std::size_t n = model.nodes.size();
    std::vector<std::array<double, 3>> translation(n);
    std::vector<std::array<double, 4>> rotation(n);
    for (std::size_t i = 0; i < n; ++i) {
      const tinygltf::Node& node = model.nodes[i];
      translation[i] = {0, 0, 0};
      rotation[i] = {0, 0, 0, 1};
      if (node.translation.size() == 3) {
        translation[i] = {node.translation[0], node.translation[1], node.translation[2]};
      }
      if (node.rotation.size() == 4) {
        rotation[i] = {node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]};
      }
    }
    if (animation >= 0) {
      const tinygltf::Animation& a = model.animations[static_cast<std::size_t>(animation)];
      for (const tinygltf::AnimationChannel& c : a.channels) {
        const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(c.sampler)];
        EXPECT_EQ(s.interpolation, "LINEAR");
        const std::vector<float> input = Read<float>(model, s.input, 1);
        // A path other than rotation is read as a translation with 3 floats per key.
        const int width = c.target_path == "rotation" ? 4 : 3;
        const std::vector<float> output = Read<float>(model, s.output, width);
        std::size_t k = 0;
        double u = 0;
        // Outside the keys the first or last value holds, with u left at 0. Between them k is the
        // key at or before t: with keys at 0, 0.04 and 0.08 and t = 0.05, k is 1 and u is 0.25.
        if (t <= input.front()) {
          k = 0;
        } else if (t >= input.back()) {
          k = input.size() - 1;
        } else {
          while (!(t < input[k + 1])) ++k;
          u = (t - input[k]) / (input[k + 1] - input[k]);
        }
        // At the last key there is no following one, so the index is held back; since u is 0
        // there, the value read has no effect.
        const std::size_t k1 = std::min(k + 1, input.size() - 1);
        const std::size_t node = static_cast<std::size_t>(c.target_node);
        if (width == 3) {
          for (int j = 0; j < 3; ++j) {
            translation[node][static_cast<std::size_t>(j)] =
                output[k * 3 + j] + (output[k1 * 3 + j] - output[k * 3 + j]) * u;
          }
        } else {
          std::array<double, 4> a0, a1;
          double d = 0;
          for (int j = 0; j < 4; ++j) {
            a0[static_cast<std::size_t>(j)] = output[k * 4 + j];
            a1[static_cast<std::size_t>(j)] = output[k1 * 4 + j];
            d += a0[static_cast<std::size_t>(j)] * a1[static_cast<std::size_t>(j)];
          }
          // A quaternion and its negative are the same rotation. Flipping one when the dot product
          // is negative makes the interpolation take the shorter way round.
          if (d < 0) {
            for (double& x : a1) x = -x;
            d = -d;
          }
          double wa = 1 - u, wb = u;
          // For nearly equal rotations sin(theta) goes to 0 and the division would break down, so
          // the plain linear weights set above are kept. Otherwise these are the usual spherical
          // weights.
          if (d < 0.9999999) {
            const double theta = std::acos(std::min(1.0, d));
            wa = std::sin((1 - u) * theta) / std::sin(theta);
            wb = std::sin(u * theta) / std::sin(theta);
          }
          for (std::size_t j = 0; j < 4; ++j) rotation[node][j] = wa * a0[j] + wb * a1[j];
        }
      }
    }
    std::vector<Column> world(n);
    // glTF lists children and not parents, so the links are turned round here. Nodes that are
    // nobody's child keep -1.
    std::vector<int> parent(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
      for (int child : model.nodes[i].children) parent[static_cast<std::size_t>(child)] = static_cast<int>(i);
    }
    std::vector<bool> done(n, false);
    // Each matrix is worked out once and its parent's first, whatever order the nodes are stored
    // in. The world vector already has its full size, so the references returned stay valid during
    // the recursion. It ends because glTF nodes form trees without cycles.
    std::function<const Column&(std::size_t)> get = [&](std::size_t i) -> const Column& {
      if (!done[i]) {
        const Column local = FromTrs(translation[i], rotation[i]);
        world[i] = parent[i] < 0 ? local : Multiply(get(static_cast<std::size_t>(parent[i])), local);
        done[i] = true;
      }
      return world[i];
    };
    for (std::size_t i = 0; i < n; ++i) get(i);
    return world;
  }

  // Skinned positions of every mesh node, by mesh name.
  std::map<std::string, std::vector<std::array<double, 3>>> Skin(int animation, double t) const {
    const std::vector<Column> world = Worlds(animation, t);
    std::map<std::string, std::vector<std::array<double, 3>>> out;
    for (const tinygltf::Node& node : model.nodes) {
      if (node.mesh < 0) continue;
      // One skin is expected to serve the whole asset.
      EXPECT_EQ(node.skin, 0);
      const tinygltf::Skin& skin = model.skins.at(0);
      const std::vector<float> ibm = Read<float>(model, skin.inverseBindMatrices, 16);
      std::vector<Column> joint(skin.joints.size());
      for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        Column inverse;
        for (int e = 0; e < 16; ++e) inverse.m[static_cast<std::size_t>(e)] = ibm[j * 16 + e];
        // The inverse bind matrix takes a vertex from the bind pose into the joint's space, and
        // the joint's world matrix then puts it where the joint is now. The mesh node's own
        // transform is left out, as glTF requires for skinned meshes.
        joint[j] = Multiply(world[static_cast<std::size_t>(skin.joints[j])], inverse);
      }
      const tinygltf::Primitive& p = model.meshes[static_cast<std::size_t>(node.mesh)].primitives.at(0);
      const std::vector<float> positions = Read<float>(model, p.attributes.at("POSITION"), 3);
      // Results are keyed by node name, so meshes must have distinct names: a second one with the
      // same name would replace the first.
      std::vector<std::array<double, 3>>& skinned = out[node.name];
      skinned.assign(positions.size() / 3, {0, 0, 0});
      // Sets are numbered from 0 without gaps, and the loop stops at the first one missing.
      // Positions start at zero and each set adds its share, so a vertex with six links takes four
      // from the first set and two from the second.
      for (int set = 0; p.attributes.count("JOINTS_" + std::to_string(set)); ++set) {
        const std::vector<std::uint32_t> joints =
            ReadJoints(model, p.attributes.at("JOINTS_" + std::to_string(set)));
        const std::vector<float> weights =
            Read<float>(model, p.attributes.at("WEIGHTS_" + std::to_string(set)), 4);
        for (std::size_t v = 0; v < skinned.size(); ++v) {
          for (std::size_t k = 0; k < 4; ++k) {
            const double w = weights[v * 4 + k];
            // Unused slots carry weight 0, and skipping them means that their joint index is never
            // followed.
            if (w == 0) continue;
            const Column& m = joint[joints[v * 4 + k]];
            for (std::size_t r = 0; r < 3; ++r) {
              skinned[v][r] += w * (m.m[r] * positions[v * 3] + m.m[4 + r] * positions[v * 3 + 1] +
                                    m.m[8 + r] * positions[v * 3 + 2] + m.m[12 + r]);
            }
          }
        }
      }
    }
    return out;
  }
};

tinygltf::Model LoadAsset(const std::string& path) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  // The extension alone decides between the binary and the JSON loader.
  const bool binary = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
  const bool ok = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                         : loader.LoadASCIIFromFile(&model, &error, &warning, path);
  EXPECT_TRUE(ok) << error;
  // Warnings from the reader count as failures, not just errors.
  EXPECT_EQ(warning, "");
  return model;
}

template <class Object>
float Height(const std::vector<Object>& objects) {
  // The extent along y of the vertices as loaded, not as posed, which gives the tolerances a
  // measure that does not change with the frame. Without vertices the result is negative, so no
  // distance could come in under a tolerance made from it.
  float low = 1e30f, high = -1e30f;
  for (const Object& o : objects) {
    for (const MeshVertex& v : o.vertices) {
      low = std::min(low, v.position.y);
      high = std::max(high, v.position.y);
    }
  }
  return high - low;
}

// The largest distance between the programs' deformed vertices (converted to glTF's axes) and
// the asset's skinned ones, over every mesh object.
template <class Object>
double Distance(const std::vector<Object>& objects,
                const std::map<std::string, std::vector<std::array<double, 3>>>& skinned,
                float scale) {
  double worst = 0;
  int meshes = 0;
  for (const Object& o : objects) {
    // Objects without vertices or faces, such as bones, have no mesh in the asset and are not
    // counted.
    if (o.vertices.empty() || o.indices.empty()) continue;
    ++meshes;
    const auto found = skinned.find(o.name);
    if (found == skinned.end() || found->second.size() != o.deformedVertices.size()) {
      ADD_FAILURE() << "mesh " << o.name << " missing or of another size";
      // A huge distance is returned besides the failure, so the caller's tolerance check cannot
      // pass on a partial comparison.
      return 1e30;
    }
    for (std::size_t v = 0; v < o.deformedVertices.size(); ++v) {
      const Vector3& p = o.deformedVertices[v].position;
      const auto& q = found->second[v];
      // The programs' z axis points the other way from glTF's, hence the sign: (1, 2, 3) at scale
      // 0.01 is expected at (0.01, 0.02, -0.03).
      const double dx = p.x * scale - q[0], dy = p.y * scale - q[1], dz = -p.z * scale - q[2];
      worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
  }
  // Equal counts catch the opposite error, a mesh in the asset that no object accounts for.
  EXPECT_EQ(static_cast<std::size_t>(meshes), skinned.size());
  return worst;
}

// The largest distance between the objects' world origins and their joint nodes' (node i + 1).
template <class Object>
double JointDistance(const std::vector<Object>& objects, const std::vector<Column>& worlds,
                     float scale) {
  double worst = 0;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Matrix4& w = objects[i].currentWorld;
    // Node 0 stands for the character as a whole, so object i is node i + 1. A missing node throws
    // through at() instead of reading past the end.
    const Column& c = worlds.at(i + 1);
    // The programs keep the translation in the fourth row, the player in the fourth column, with z
    // mirrored between them.
    const double dx = w.m41 * scale - c.m[12], dy = w.m42 * scale - c.m[13],
                 dz = -w.m43 * scale - c.m[14];
    worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return worst;
}

// The first animation with the name wins. When none matches, *index is left as it was, so callers
// must test the returned pointer.
const tinygltf::Animation* FindAnimation(const tinygltf::Model& model, const std::string& name,
                                         int* index) {
  for (std::size_t i = 0; i < model.animations.size(); ++i) {
    if (model.animations[i].name == name) {
      *index = static_cast<int>(i);
      return &model.animations[i];
    }
  }
  return nullptr;
}

TEST(GltfExportTest, PlayedLoopFollowsEachProgramsClock) {
  struct Case {
    bool tool;
    float first, last;
    std::vector<float> frames;
  } cases[] = {
      {true, 4, 8, {4, 5, 6, 7}},    // the tool wraps at the end frame to the start frame
      {true, 5, 5, {5}},             // an empty range shows its start frame only
      {true, 5, 6, {5}},
      {false, 0, 4, {0, 1, 2, 3}},   // the viewer wraps at lastFrame by the range
      {false, 2, 5, {2, 3, 4}},
      {false, 0, 0, {0, 1, 2, 3}},   // an empty range counts on: cut at the limit
  };
  for (const Case& c : cases) {
    // The last argument caps the frame count at 4. It matters where the viewer's range is empty
    // and the count would never wrap; in the other rows the range ends the list first, without its
    // end frame.
    EXPECT_EQ(PlayedLoop(c.tool, c.first, c.last, 4), c.frames)
        << c.tool << " " << c.first << " " << c.last;
  }
}

// The motion tool's character and its three motions: every frame the tool plays, posed by the
// motion tool and by a glTF player at that frame's time, within 1e-3 of the height.
TEST(GltfExportTest, ToolMotionsPoseAsTheMotionToolAtEveryPlayedFrame) {
  const std::string s = Samples();
  const float scale = 0.01f;
  // Output names are relative, so the asset and the files beside it land in the working folder,
  // where the checks below look for them.
  const test::ToolRun run = test::RunTervalo({"convert", s + "hero.tce", s + "walk.tae", s + "run.tae",
                           s + "idle.tae", "-o", "hero.gltf", "--scale", "0.01"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Sound samples must convert without a single notice.
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(Exists("hero.bin"));
  EXPECT_TRUE(Exists("hero_hero.png"));
  const tinygltf::Model model = LoadAsset("hero.gltf");
  ASSERT_EQ(model.images.size(), 1u);
  EXPECT_GT(model.images[0].width, 0);  // the PNG beside the asset decodes

  // Triangles wind counter-clockwise seen from the side their normals point to.
  int facing = 0, triangles = 0;
  for (const tinygltf::Mesh& mesh : model.meshes) {
    const tinygltf::Primitive& p = mesh.primitives.at(0);
    const std::vector<float> pos = Read<float>(model, p.attributes.at("POSITION"), 3);
    const std::vector<float> nor = Read<float>(model, p.attributes.at("NORMAL"), 3);
    const std::vector<std::uint16_t> idx = Read<std::uint16_t>(model, p.indices, 1);
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3, ++triangles) {
      Vector3 v[3], n;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t i = idx[t + k];
        v[k] = {pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]};
        n += Vector3{nor[i * 3], nor[i * 3 + 1], nor[i * 3 + 2]};
      }
      // Only the sign matters, so neither the cross product nor the sum of the three normals is
      // brought to unit length.
      if (VectorDot(VectorCross(v[1] - v[0], v[2] - v[0]), n) > 0) ++facing;
    }
  }
  // A small share of triangles may disagree: out of 1000, more than 950 must face the right way.
  EXPECT_GT(facing, triangles * 95 / 100) << facing << " of " << triangles;

  ToolCharacter character;
  ASSERT_EQ(LoadTce(character, s + "hero.tce"), S_OK);
  // The motions must load in this order, with none refused, for the indices 0 to 2 used below to
  // exist in the motion table.
  for (const char* motion : {"walk.tae", "run.tae", "idle.tae"}) {
    ASSERT_EQ(LoadTae(character, s + motion, "."), S_OK);
  }
  // The loaded heights are in the program's units and are scaled as the asset was: a height of 180
  // becomes 1.8 and allows a distance of 0.0018.
  const double tolerance = 1e-3 * Height(character.objects) * scale;
  ASSERT_EQ(model.animations.size(), 3u);
  const Player player{model};
  for (std::int32_t m = 0; m < 3; ++m) {
    const MotionRecord& r = *character.motionTable.GetMotion(m);
    int index = -1;
    // Looked up by name, so the asset need not keep its animations in the order of the motion
    // table.
    ASSERT_TRUE(FindAnimation(model, r.name, &index)) << r.name;
    double worst = 0;
    int frames = 0;
    for (int f = r.startFrame; f < r.endFrame; ++f, ++frames) {
      // Posing comes first in each round, because Distance and JointDistance read the deformed
      // vertices and world matrices it leaves in the character.
      ASSERT_TRUE(PoseMotionFrame(character, m, static_cast<float>(f)));
      // Speed is in milliseconds per frame, and the animation's clock starts at 0 whatever the
      // start frame is. At 40 ms the third frame after the start falls at 0.12 s.
      const double t = (f - r.startFrame) * r.speed / 1000.0;
      worst = std::max(worst, Distance(character.objects, player.Skin(index, t), scale));
      worst = std::max(worst, JointDistance(character.objects, player.Worlds(index, t), scale));
    }
    // One frame after the last, the loop is back at its start.
    ASSERT_TRUE(PoseMotionFrame(character, m, static_cast<float>(r.startFrame)));
    // The asset needs a closing key at this time that repeats the start pose; otherwise a looping
    // player would hold the last frame and then jump.
    const double end = (r.endFrame - r.startFrame) * r.speed / 1000.0;
    worst = std::max(worst, Distance(character.objects, player.Skin(index, end), scale));
    EXPECT_LT(worst, tolerance) << r.name << " over " << frames << " frames";
    std::printf("%s: %d frames, largest distance %.3g of height %.3g\n", r.name, frames, worst,
                Height(character.objects) * scale);
  }
}

// The viewer's characters (ASE, CHS, revision-1 TCE with a version-1 TAE): every frame of the
// viewer's loop, posed by the viewer and by the glTF player.
TEST(GltfExportTest, ViewerCharactersPoseAsTheViewerAtEveryPlayedFrame) {
  const std::string s = Samples();
  struct Case {
    std::vector<std::string> inputs;
    const char* animation;
  } cases[] = {
      {{s + "hero.ase"}, "hero.ase"},
      {{s + "hero.chs"}, "hero.chs"},
      {{s + "hero_r1.tce", s + "walk_r1.tae"}, "walk_r1.tae"},
      // Real files of the modelling host: rigid meshes animated, one linked to the other.
      {{std::string(TERVALO_TEST_DATA) + "/thirdparty/ase/anim.ASE"}, "anim.ASE"},
      {{std::string(TERVALO_TEST_DATA) + "/thirdparty/ase/CameraRollAnimWithChildObject.ase"},
       "CameraRollAnimWithChildObject.ase"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    // Each case overwrites the same output, so an asset must be loaded before the next conversion.
    args.insert(args.end(), {"-o", "viewer.glb"});
    const test::ToolRun run = test::RunTervalo(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const tinygltf::Model model = LoadAsset("viewer.glb");
    Scene scene;
    std::string kind = c.inputs[0].substr(c.inputs[0].size() - 3);
    // Lowered because one of the inputs ends in "ASE".
    for (char& ch : kind) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (kind == "ase") {
      AseLoadOptions options;
      options.writeDump = false;
      ASSERT_EQ(LoadAse(scene, c.inputs[0], options, nullptr), S_OK);
    } else if (kind == "chs") {
      ASSERT_EQ(LoadChs(scene, c.inputs[0]), S_OK);
    } else {
      ASSERT_EQ(LoadTce(scene, c.inputs[0]), S_OK);
      ASSERT_EQ(LoadTae(scene, c.inputs[1]), S_OK);
    }
    std::vector<CharacterObject>& objects = scene.header->objects;
    const SceneHeader& h = *scene.header;
    int index = -1;
    ASSERT_TRUE(FindAnimation(model, c.animation, &index)) << c.animation;
    // An empty range would leave the loop below without a single comparison, and the test would
    // pass without proving anything.
    ASSERT_GT(h.lastFrame, h.firstFrame);
    const Player player{model};
    double worst = 0;
    int k = 0;
    for (float f = h.firstFrame; f < h.lastFrame; f += 1.0f, ++k) {
      PoseCharacter(objects, f, ViewerVariant());
      // Time is counted from the number of steps and not from the frame number, so a range that
      // starts at frame 10 still begins at 0 seconds.
      const double t = k * h.frameSpeed / 1000.0;
      // No scale was given to the conversion, so the viewer's units are compared as they are.
      worst = std::max(worst, Distance(objects, player.Skin(index, t), 1));
      worst = std::max(worst, JointDistance(objects, player.Worlds(index, t), 1));
    }
    EXPECT_LT(worst, 1e-3 * Height(objects)) << c.animation << " over " << k << " frames";
    std::printf("%s: %d frames, largest distance %.3g of height %.3g\n", c.animation, k, worst,
                static_cast<double>(Height(objects)));
  }
}

// A refused input gives the message the other verbs give, exit 1, and no file.
TEST(GltfExportTest, RefusedInputsLeaveNoAsset) {
  const std::string s = Samples();
  struct Case {
    std::vector<std::string> inputs;
    std::vector<std::string> sameAs;  // the verb whose message it repeats
  } cases[] = {
      {{s + "hero.tce", s + "walk_r1.tae"}, {"motions", s + "hero.tce", s + "walk_r1.tae"}},
      {{s + "hero_r1.tce", s + "walk.tae"},
       {"convert", s + "hero_r1.tce", s + "walk.tae", "-o", "refused.chs"}},
      {{s + "walk.tae"}, {"convert", s + "walk.tae", "-o", "refused.chs"}},
  };
  for (const Case& c : cases) {
    for (const char* out : {"refused.glb", "refused.gltf"}) {
      std::vector<std::string> args{"convert"};
      args.insert(args.end(), c.inputs.begin(), c.inputs.end());
      args.insert(args.end(), {"-o", out});
      const test::ToolRun run = test::RunTervalo(args);
      const test::ToolRun other = test::RunTervalo(c.sameAs);
      // The status 2 of the other verb must be repeated as it is; any other outcome must be 1
      // here.
      EXPECT_EQ(run.status, other.status == 2 ? 2 : 1) << out;
      std::string expected = other.err;
      if (c.sameAs[0] == "motions") {
        // The messages differ in the verb alone. "tervalo motions" is 15 characters long, and
        // swapping it leaves the rest to be compared word for word.
        expected.replace(expected.find("tervalo motions"), 15, "tervalo convert");
      }
      // With status 2 the texts are not compared, just the status above.
      if (other.status != 2) {
        EXPECT_EQ(run.err, expected) << out;
      }
      EXPECT_FALSE(Exists(out));
      // The buffer file is checked too, since a .gltf asset is written in more than one file and a
      // late refusal could leave one of them behind.
      EXPECT_FALSE(Exists("refused.bin"));
      EXPECT_FALSE(Exists("refused.chs"));
    }
  }
}

// A chain of bones named names and a three-vertex body: vertex 0 weighted 0.5 + 0.3, vertex 1
// spread over every bone, vertex 2 rigid to bone 2.
TceDocument FixtureCharacter(const std::vector<std::string>& names) {
  // At least three names are needed, because vertex 2 is bound to bone 2.
  TceDocument doc;
  const int bones = static_cast<int>(names.size());
  for (int i = 0; i < bones; ++i) {
    TceObjectRecord b;
    b.id = i;
    b.name = names[static_cast<std::size_t>(i)];
    // Bone 0 gets parent -1, which makes it the root, and each later bone hangs on the one before
    // it. Each stands one unit higher than the last.
    b.parentId = i - 1;
    b.parentName = i == 0 ? "" : names[static_cast<std::size_t>(i - 1)];
    MatrixTranslation(b.bindWorld, 0, static_cast<float>(i), 0);
    doc.objects.push_back(b);
  }
  TceObjectRecord body;
  body.id = bones;
  body.name = "Body";
  for (int v = 0; v < 3; ++v) {
    MeshVertex vertex;
    vertex.position = {static_cast<float>(v), 1, 0};
    vertex.normal = {0, 0, -1};
    body.vertices.push_back(vertex);
    body.indices.push_back(static_cast<std::uint16_t>(v));
    VertexWeights w;
    // A link is a weight followed by the object index of its bone.
    if (v == 0) w.links = {{0.5f, 0}, {0.3f, 1}};  // sums to 0.8
    if (v == 1) {
      // Six bones give six links of one sixth, more than the four that a single joint set can
      // hold.
      for (int b = 0; b < bones; ++b) w.links.push_back({1.0f / bones, static_cast<std::uint16_t>(b)});
    }
    if (v == 2) w.links = {{1.0f, 2}};
    body.weights.push_back(w);
  }
  doc.objects.push_back(body);
  return doc;
}

void WriteFixture(const TceDocument& doc, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  // These assertions leave just this helper. A test whose fixture could not be written carries on
  // and then fails at the conversion.
  ASSERT_TRUE(SerializeTce(doc, &bytes, &error)) << error;
  ASSERT_TRUE(WriteFileAtomically(path, bytes.data(), bytes.size()));
}

// Weights that do not sum to 1 are normalised, with one notice; a vertex with more than four
// links gets a second JOINTS/WEIGHTS set.
TEST(GltfExportTest, WeightsAreNormalisedIntoAsManySetsAsNeeded) {
  WriteFixture(FixtureCharacter({"Bip00", "Bip01", "Bip02", "Bip03", "Bip04", "Bip05"}),
               "weights.tce");
  const test::ToolRun run = test::RunTervalo({"convert", "weights.tce", "-o", "weights.glb"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole output is compared. Vertex 0 is the one counted: the six rounded sixths of vertex 1
  // must pass as a sum of 1 and raise no notice.
  EXPECT_EQ(run.err,
            "tervalo convert: weights.glb: the weights of 1 of 3 vertices did not sum to 1: "
            "normalised\n");
  const tinygltf::Model model = LoadAsset("weights.glb");
  const tinygltf::Primitive& p = model.meshes.at(0).primitives.at(0);
  ASSERT_TRUE(p.attributes.count("WEIGHTS_1"));
  // Six links fill the first set and half of the second, so a third would be wrong.
  EXPECT_FALSE(p.attributes.count("WEIGHTS_2"));
  const std::vector<float> w0 = Read<float>(model, p.attributes.at("WEIGHTS_0"), 4);
  const std::vector<float> w1 = Read<float>(model, p.attributes.at("WEIGHTS_1"), 4);
  const std::vector<std::uint32_t> j0 = ReadJoints(model, p.attributes.at("JOINTS_0"));
  // Each weight is divided by the sum: 0.5 / 0.8 is 0.625 and 0.3 / 0.8 is 0.375.
  EXPECT_NEAR(w0[0], 0.625, 1e-6);
  EXPECT_NEAR(w0[1], 0.375, 1e-6);
  EXPECT_EQ(j0[0], 0u);
  EXPECT_EQ(j0[1], 1u);
  for (std::size_t v = 0; v < 3; ++v) {
    double sum = 0;
    // Both sets are added together, because a vertex's weights must reach 1 across them and not
    // within each. Vertices with few links have zeros in the second set.
    for (std::size_t k = 0; k < 4; ++k) sum += w0[v * 4 + k] + w1[v * 4 + k];
    EXPECT_NEAR(sum, 1.0, 1e-6) << v;
  }
  // Six bones and the body itself: every object becomes a joint, not just those that carry
  // weights.
  EXPECT_EQ(model.skins.at(0).joints.size(), 7u);
}

// Names are the modelling host's bytes: Korean ones in code page 949 become UTF-8, other bytes
// that are not UTF-8 are written as \xNN, so every client reads the JSON.
TEST(GltfExportTest, NamesBecomeUtf8) {
  const std::string korean = "Bip01 \xB8\xD3\xB8\xAE";  // "머리" in code page 949
  // The four names cover the distinct cases: plain ASCII, code page 949, a byte valid in neither
  // encoding, and text that is already UTF-8. The last must come through unchanged, so a name has
  // to be tested as UTF-8 before any conversion is tried.
  WriteFixture(FixtureCharacter({"Bip01", korean, "Bip01 \xFF", "Bip01 \xEB\xA8\xB8"}),
               "names.tce");
  const test::ToolRun run = test::RunTervalo({"convert", "names.tce", "-o", "names.glb"});
  ASSERT_EQ(run.status, 0) << run.err;
  const tinygltf::Model model = LoadAsset("names.glb");
  // Asserted before the indexing below. Node 0 takes its name from the file and the bones follow
  // in order.
  ASSERT_GE(model.nodes.size(), 5u);
  EXPECT_EQ(model.nodes[0].name, "names");
  EXPECT_EQ(model.nodes[1].name, "Bip01");
  EXPECT_EQ(model.nodes[2].name, "Bip01 \xEB\xA8\xB8\xEB\xA6\xAC");  // UTF-8 "머리"
  // The doubled backslash makes this four visible characters, a backslash and "xFF", and not the
  // byte itself.
  EXPECT_EQ(model.nodes[3].name, "Bip01 \\xFF");
  EXPECT_EQ(model.nodes[4].name, "Bip01 \xEB\xA8\xB8");  // already UTF-8 ("머")
}

}  // namespace
}  // namespace tervalo
