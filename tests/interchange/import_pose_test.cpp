// The proof of the bridge: every skinned vertex that `tervalo pose --tool` computes from an
// imported TCE and TAE lies within 1e-3 of the character's height of the source's own
// evaluation. The source is evaluated here independently, with tinygltf or Assimp and a plain
// linear-blend skinning loop, in the file's axes, then taken to the programs' axes (y up: a
// source +y-up, +z-front file keeps x and y and negates z) and units.
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../tools/tervalo_run.h"
#include "charfile/file_io.h"
#include "charfile/tce_file.h"

namespace tervalo::test {
namespace {

using V3 = std::array<double, 3>;
using M4 = std::array<double, 16>;  // column-major, column vectors

M4 Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Returns a times b, so the product applies b to a point first and a second. Element [c * 4 + rr]
// is column c, row rr; swapping the arguments or the indexing would silently reverse a parent and
// child chain.
M4 Mul(const M4& a, const M4& b) {
  M4 r{};
  for (int c = 0; c < 4; ++c) {
    for (int rr = 0; rr < 4; ++rr) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + rr] * b[c * 4 + k];
      r[c * 4 + rr] = s;
    }
  }
  return r;
}

// Treats p as a point with w = 1, so the translation in elements 12 to 14 is added. The bottom row
// is ignored, which holds for affine matrices like those Trs builds.
V3 Apply(const M4& m, const V3& p) {
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
          m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// Builds translation * rotation * scale from a quaternion in x, y, z, w order. The quaternion is
// normalised here, so callers may pass one that has drifted from unit length, but its length must
// not be zero.
M4 Trs(const V3& t, std::array<double, 4> q, const V3& s) {
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (double& c : q) c /= n;
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  // Each scale factor multiplies a whole column, which makes the scale act before the rotation.
  // For q = (0, 0, 0.7071, 0.7071), a quarter turn about z, the first column becomes (0, 1, 0): x
  // is carried onto y.
  return {(1 - 2 * (y * y + z * z)) * s[0], 2 * (x * y + z * w) * s[0], 2 * (x * z - y * w) * s[0], 0,
          2 * (x * y - z * w) * s[1], (1 - 2 * (x * x + z * z)) * s[1], 2 * (y * z + x * w) * s[1], 0,
          2 * (x * z + y * w) * s[2], 2 * (y * z - x * w) * s[2], (1 - 2 * (x * x + y * y)) * s[2], 0,
          t[0], t[1], t[2], 1};
}

// Interpolates from a (u = 0) to b (u = 1) at constant angular speed, falling back to a straight
// line for nearly equal rotations. The result of that fallback can be slightly shorter than unit
// length; Trs normalises it.
std::array<double, 4> Nlerp(std::array<double, 4> a, std::array<double, 4> b, double u) {
  double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same rotation, so a negative dot product means the far way round. Flipping b
  // takes the short arc.
  if (d < 0) {
    for (double& c : b) c = -c;
    d = -d;
  }
  std::array<double, 4> r;
  // Below about 0.81 degrees between the quaternions (acos 0.9999), sin(th) gets too close to zero
  // to divide by. This branch also keeps a dot product rounded just above 1 away from acos.
  if (d > 0.9999) {
    for (int i = 0; i < 4; ++i) r[i] = a[i] + (b[i] - a[i]) * u;
  } else {
    const double th = std::acos(d);
    for (int i = 0; i < 4; ++i) {
      r[i] = (a[i] * std::sin((1 - u) * th) + b[i] * std::sin(u * th)) / std::sin(th);
    }
  }
  return r;
}

// One skinned vertex: bind position and its links (joint matrices are per evaluation).
struct SourceVertex {
  V3 bind;   // as the skinning takes it (Assimp: mesh space)
  V3 world;  // where it stands in the bind pose
  std::vector<std::pair<int, double>> links;  // joint, weight (normalised)
};

// A source evaluated at clip times: joint skinning matrices, vertex positions, all in the
// file's axes and units.
class Source {
 public:
  virtual ~Source() = default;
  // The position in the returned vector is the joint number that SourceVertex::links holds, so an
  // implementation must keep the order it used when it filled the links.
  virtual std::vector<M4> SkinMatrices(double t) const = 0;  // per joint, at time t (seconds)
  virtual double ClipStart(int clip) const = 0;
  std::vector<SourceVertex> vertices;
  V3 axisSign{1, 1, -1};  // file axes to program axes for +y-up, +z-front files
  // File units to metres. It is read on each conversion, not at load, so a test has to set it
  // before it calls CheckPoses.
  double unit = 1.0;

  V3 ToProgram(const V3& p) const {
    return {p[0] * axisSign[0] * unit, p[1] * axisSign[1] * unit, p[2] * axisSign[2] * unit};
  }
  // Blends the vertex's bind position through each linked joint's matrix by weight, then converts
  // the sum. The output keeps the order of vertices, so index s means the same vertex here and in
  // the bind list of CheckPoses. A vertex without links ends at the origin.
  std::vector<V3> Posed(double t) const {
    const std::vector<M4> m = SkinMatrices(t);
    std::vector<V3> out;
    for (const SourceVertex& v : vertices) {
      V3 sum{0, 0, 0};
      for (const auto& [j, w] : v.links) {
        const V3 p = Apply(m[j], v.bind);
        for (int k = 0; k < 3; ++k) sum[k] += w * p[k];
      }
      out.push_back(ToProgram(sum));
    }
    return out;
  }
};

// Scales the weights to sum to 1, as linear blending needs; otherwise a posed vertex would be
// pulled towards or away from the origin. Links that sum to zero are left as they are, which
// avoids dividing by zero.
void Normalise(std::vector<std::pair<int, double>>* links) {
  double sum = 0;
  for (const auto& l : *links) sum += l.second;
  if (sum > 0) {
    for (auto& l : *links) l.second /= sum;
  }
}

// Evaluates the first skin of a glTF file. Vertices and inverse bind matrices are loaded once,
// while the node transforms are rebuilt for every requested time. Check ok before using anything
// else, and choose the animation with SetClip before SkinMatrices.
class GltfSource final : public Source {
 public:
  explicit GltfSource(const std::string& path) {
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    const bool glb = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
    ok = glb ? loader.LoadBinaryFromFile(&model_, &err, &warn, path)
             : loader.LoadASCIIFromFile(&model_, &err, &warn, path);
    if (!ok) return;
    // glTF lists children but no parents, so the links are inverted here for the walk towards the
    // root; -1 marks a root.
    parent_.assign(model_.nodes.size(), -1);
    for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
      for (const int c : model_.nodes[i].children) parent_[c] = static_cast<int>(i);
    }
    const tinygltf::Skin& skin = model_.skins[0];
    std::vector<float> ibm = Floats(skin.inverseBindMatrices);
    for (std::size_t k = 0; k < skin.joints.size(); ++k) {
      M4 m;
      for (int i = 0; i < 16; ++i) m[i] = ibm[k * 16 + i];
      ibm_.push_back(m);
    }
    for (const tinygltf::Node& node : model_.nodes) {
      // Joint numbers in a primitive index the joints of its node's skin, so meshes bound to
      // another skin or to none cannot be posed with ibm_ and are left out.
      if (node.mesh < 0 || node.skin != 0) continue;
      for (const tinygltf::Primitive& p : model_.meshes[node.mesh].primitives) {
        const std::vector<float> pos = Floats(p.attributes.at("POSITION"));
        const std::vector<float> joints = Floats(p.attributes.at("JOINTS_0"));
        const std::vector<float> weights = Floats(p.attributes.at("WEIGHTS_0"));
        for (std::size_t v = 0; v < pos.size() / 3; ++v) {
          SourceVertex sv;
          sv.bind = {pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]};
          // glTF ignores the transform of a skinned mesh's own node, so the stored position is
          // used directly as the place in the bind pose.
          sv.world = sv.bind;
          for (int c = 0; c < 4; ++c) {
            // Unused influence slots carry weight 0 and a joint number without meaning; dropping
            // them keeps the links to real influences.
            if (weights[v * 4 + c] > 0) {
              sv.links.push_back({static_cast<int>(joints[v * 4 + c]), weights[v * 4 + c]});
            }
          }
          Normalise(&sv.links);
          vertices.push_back(sv);
        }
      }
    }
  }

  // The earliest first key over all samplers of the clip. CheckPoses adds it to its frame times,
  // so frame 0 falls on the first key even when the clip does not begin at 0 seconds.
  double ClipStart(int clip) const override {
    double t0 = 1e30;
    for (const auto& s : model_.animations[clip].samplers) t0 = std::min(t0, double(Floats(s.input)[0]));
    return t0;
  }

  void SetClip(int clip) { clip_ = clip; }

  // Starts from the rest transform of each node, overwrites the animated parts with values sampled
  // at t, composes the nodes down the hierarchy and multiplies each joint's global matrix by its
  // inverse bind matrix. That product takes a bind position to its posed position.
  std::vector<M4> SkinMatrices(double t) const override {
    const std::size_t n = model_.nodes.size();
    std::vector<V3> tr(n), sc(n);
    std::vector<std::array<double, 4>> rot(n);
    std::vector<bool> matrix(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      const tinygltf::Node& node = model_.nodes[i];
      matrix[i] = node.matrix.size() == 16;
      tr[i] = node.translation.size() == 3 ? V3{node.translation[0], node.translation[1], node.translation[2]} : V3{0, 0, 0};
      sc[i] = node.scale.size() == 3 ? V3{node.scale[0], node.scale[1], node.scale[2]} : V3{1, 1, 1};
      rot[i] = node.rotation.size() == 4 ? std::array<double, 4>{node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]} : std::array<double, 4>{0, 0, 0, 1};
    }
    for (const tinygltf::AnimationChannel& ch : model_.animations[clip_].channels) {
      const tinygltf::AnimationSampler& s = model_.animations[clip_].samplers[ch.sampler];
      const std::vector<float> in = Floats(s.input), out = Floats(s.output);
      const int comps = ch.target_path == "rotation" ? 4 : 3;
      std::size_t k = 0;
      while (k + 1 < in.size() && in[k + 1] <= t) ++k;
      const std::size_t k1 = std::min(k + 1, in.size() - 1);
      // Times outside the keys hold the nearest end key. With keys at 0, 0.5 and 1.0 and t = 0.75,
      // k is 1, k1 is 2 and u = 0.25 / 0.5 = 0.5. At the last key k1 equals k, and testing that
      // first prevents a division by zero.
      const double u = (k1 == k || t <= in[k]) ? 0.0 : std::min(1.0, (t - in[k]) / (in[k1] - in[k]));
      std::array<double, 4> a{}, b{};
      for (int c = 0; c < comps; ++c) {
        a[c] = out[k * comps + c];
        b[c] = out[k1 * comps + c];
      }
      const int node = ch.target_node;
      // An animated node is composed from translation, rotation and scale; with its fixed matrix
      // still selected, the sampled values would have no effect.
      matrix[node] = false;
      if (ch.target_path == "rotation") rot[node] = Nlerp(a, b, u);
      V3 lerp{a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u, a[2] + (b[2] - a[2]) * u};
      if (ch.target_path == "translation") tr[node] = lerp;
      if (ch.target_path == "scale") sc[node] = lerp;
    }
    std::vector<M4> global(n);
    // Joints share ancestors, so finished global matrices are remembered. The memory lasts for one
    // call because every global matrix depends on t.
    std::vector<bool> done(n, false);
    std::function<M4(int)> world = [&](int i) -> M4 {
      if (done[i]) return global[i];
      M4 local;
      if (matrix[i]) {
        for (int k = 0; k < 16; ++k) local[k] = model_.nodes[i].matrix[k];
      } else {
        local = Trs(tr[i], rot[i], sc[i]);
      }
      // The parent is resolved first by recursion, so nodes may appear in any order in the file.
      global[i] = parent_[i] >= 0 ? Mul(world(parent_[i]), local) : local;
      done[i] = true;
      return global[i];
    };
    std::vector<M4> out;
    const tinygltf::Skin& skin = model_.skins[0];
    for (std::size_t k = 0; k < skin.joints.size(); ++k) out.push_back(Mul(world(skin.joints[k]), ibm_[k]));
    return out;
  }

  bool ok = false;

 private:
  // Reads an accessor into a flat list of count * components floats, one element after the other.
  // Float, unsigned byte and unsigned short components are converted; other types yield 0.
  // Integers keep their raw value: byte weights 191 and 64 come out as such, and Normalise turns
  // them into 191/255 and 64/255.
  std::vector<float> Floats(int accessor) const {
    const tinygltf::Accessor& a = model_.accessors[accessor];
    const tinygltf::BufferView& v = model_.bufferViews[a.bufferView];
    const int comps = tinygltf::GetNumComponentsInType(a.type);
    const int size = tinygltf::GetComponentSizeInBytes(a.componentType);
    // A byteStride of 0 means tightly packed, so three floats advance by 12 bytes. A non-zero
    // stride means attributes are interleaved and must be stepped over.
    const std::size_t stride = v.byteStride ? v.byteStride : static_cast<std::size_t>(comps * size);
    const unsigned char* base = model_.buffers[v.buffer].data.data() + v.byteOffset + a.byteOffset;
    std::vector<float> out;
    for (std::size_t e = 0; e < a.count; ++e) {
      for (int c = 0; c < comps; ++c) {
        const unsigned char* p = base + e * stride + c * size;
        float f = 0;
        // memcpy rather than a pointer cast, since the bytes carry no alignment promise for a
        // float.
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) std::memcpy(&f, p, 4);
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) f = *p;
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
          std::uint16_t s;
          std::memcpy(&s, p, 2);
          f = s;
        }
        out.push_back(f);
      }
    }
    return out;
  }

  tinygltf::Model model_;
  std::vector<int> parent_;
  std::vector<M4> ibm_;
  int clip_ = 0;
};

// Assimp stores matrices by rows (a1 to a4 is the first row). Reading down its columns gives the
// M4 layout, with the translation a4, b4, c4 landing in elements 12 to 14.
M4 FromAi(const aiMatrix4x4& a) {
  return {a.a1, a.b1, a.c1, a.d1, a.a2, a.b2, a.c2, a.d2, a.a3, a.b3, a.c3, a.d3, a.a4, a.b4, a.c4, a.d4};
}

// Evaluates the first animation of any file Assimp reads, here FBX and BVH. Bones and channels
// refer to nodes by name, so the loader maps names to nodes first and relies on those names being
// unique.
class AssimpSource final : public Source {
 public:
  explicit AssimpSource(const std::string& path) {
    // Must be set before ReadFile. With pivots preserved, Assimp splits an FBX node into a chain
    // of helper nodes; without them a node keeps one transform that one channel can replace.
    importer_.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    scene_ = importer_.ReadFile(path, aiProcess_Triangulate);
    if (scene_ == nullptr) return;
    ok = true;
    std::vector<const aiNode*> stack{scene_->mRootNode};
    while (!stack.empty()) {
      const aiNode* n = stack.back();
      stack.pop_back();
      nodes_[n->mName.C_Str()] = n;
      for (unsigned c = 0; c < n->mNumChildren; ++c) stack.push_back(n->mChildren[c]);
    }
    for (const auto& [name, node] : nodes_) {
      for (unsigned k = 0; k < node->mNumMeshes; ++k) {
        const aiMesh* mesh = scene_->mMeshes[node->mMeshes[k]];
        const std::size_t first = vertices.size();
        M4 place = Identity();
        // Walks up to the root, putting each ancestor's matrix on the left, so place takes mesh
        // space to scene space.
        for (const aiNode* a = node; a != nullptr; a = a->mParent) place = Mul(FromAi(a->mTransformation), place);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
          const V3 p{mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z};
          // Both positions are kept because the bone offset matrices expect mesh space, while the
          // comparison with the imported character needs the vertex where it stands in the scene.
          vertices.push_back({p, Apply(place, p), {}});
        }
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
          const aiBone* bone = mesh->mBones[b];
          const int j = static_cast<int>(bones_.size());
          // Every bone of every mesh gets its own entry, even when two meshes use the same node,
          // because the offset matrix belongs to the mesh. The index j is therefore unique across
          // the file.
          bones_.push_back({nodes_.at(bone->mName.C_Str()), FromAi(bone->mOffsetMatrix)});
          for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            if (bone->mWeights[w].mWeight > 0) {
              // Vertex ids in a bone count from the start of its mesh; adding first turns them
              // into indices of the shared list.
              vertices[first + bone->mWeights[w].mVertexId].links.push_back({j, bone->mWeights[w].mWeight});
            }
          }
        }
      }
    }
    // Done after all meshes, since weights arrive bone by bone and a vertex's sum is not known
    // until its mesh's last bone.
    for (SourceVertex& v : vertices) Normalise(&v.links);
  }

  // Key times are used as they stand in the file, so frame 0 of a motion is tick 0.
  double ClipStart(int) const override { return 0.0; }

  std::vector<M4> SkinMatrices(double t) const override {
    const aiAnimation* anim = scene_->mAnimations[0];
    // Assimp keys are in ticks. A rate of zero means the file gave none, and 25 is used instead:
    // 0.5 s then becomes 12.5 ticks.
    const double ticks = t * (anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 25.0);
    std::map<const aiNode*, const aiNodeAnim*> channels;
    for (unsigned c = 0; c < anim->mNumChannels; ++c) {
      channels[nodes_.at(anim->mChannels[c]->mNodeName.C_Str())] = anim->mChannels[c];
    }
    std::vector<M4> out;
    for (const auto& [node, offset] : bones_) {
      M4 g = Identity();
      std::vector<const aiNode*> chain;
      for (const aiNode* n = node; n != nullptr; n = n->mParent) chain.push_back(n);
      // The chain was gathered from bone to root, so it is multiplied in reverse. A channel
      // replaces the node's whole local transform rather than adding to it; nodes without one keep
      // their static transform.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto found = channels.find(*it);
        g = Mul(g, found == channels.end() ? FromAi((*it)->mTransformation) : Sample(*found->second, ticks));
      }
      out.push_back(Mul(g, offset));
    }
    return out;
  }

  bool ok = false;

 private:
  template <typename K>
  static std::pair<unsigned, double> At(const K* keys, unsigned n, double t) {
    unsigned k = 0;
    while (k + 1 < n && keys[k + 1].mTime <= t) ++k;
    // Before the first key or from the last key on, the fraction is 0 and the key is held. For
    // keys at 0, 10 and 20 and t = 15 the result is {1, 0.5}.
    if (k + 1 >= n || t <= keys[k].mTime) return {k, 0.0};
    return {k, (t - keys[k].mTime) / (keys[k + 1].mTime - keys[k].mTime)};
  }
  // Position, rotation and scaling have separate key lists with their own times, so each is
  // searched on its own. Each list needs at least one key.
  static M4 Sample(const aiNodeAnim& ch, double t) {
    auto vec = [&](const aiVectorKey* keys, unsigned n) {
      const auto [k, u] = At(keys, n, t);
      const aiVector3D a = keys[k].mValue, b = keys[std::min(k + 1, n - 1)].mValue;
      return V3{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
    };
    const auto [k, u] = At(ch.mRotationKeys, ch.mNumRotationKeys, t);
    const aiQuaternion a = ch.mRotationKeys[k].mValue;
    const aiQuaternion b = ch.mRotationKeys[std::min(k + 1, ch.mNumRotationKeys - 1)].mValue;
    return Trs(vec(ch.mPositionKeys, ch.mNumPositionKeys), Nlerp({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, u),
               vec(ch.mScalingKeys, ch.mNumScalingKeys));
  }

  Assimp::Importer importer_;
  // Owned by importer_, as are the nodes that nodes_ and bones_ point to; none of these pointers
  // may outlive it.
  const aiScene* scene_ = nullptr;
  std::map<std::string, const aiNode*> nodes_;
  std::vector<std::pair<const aiNode*, M4>> bones_;
};

struct PoseCase {
  const char* file = "";  // under tests/data/thirdparty
  const char* stem = "";  // the character's name
  std::vector<const char*> motions;  // the motions to check, in clip order
  int clip = 0;            // the source clip they come from
  double unit = 1.0;       // file units to metres (FBX: its UnitScaleFactor / 100)
  std::vector<const char*> extraArgs;
  int fps = 30;
  // true: the motions are the parts of one long clip, each starting on the last frame of the
  // one before (248 clip frames a part); false: motion m is clip m.
  bool parts = false;
  int framesPerPart = 248;
};

PoseCase MakeCase(const char* file, const char* stem, std::vector<const char*> motions, int clip) {
  PoseCase c;
  c.file = file;
  c.stem = stem;
  c.motions = std::move(motions);
  c.clip = clip;
  return c;
}

// Runs the program for one frame and returns its posed objects. Unparsable output gives an empty
// list instead of an exception, which the caller's object count check then reports.
std::vector<nlohmann::json> PosedObjects(const std::string& dir, const std::string& stem,
                                         const std::string& motion, int frame) {
  const ToolRun run = RunTervalo({"pose", "--tool", "--frame", std::to_string(frame), "--json",
                                  "--dump-dir", dir, dir + "/" + stem + ".tce",
                                  dir + "/" + motion + ".tae"});
  // The ASSERT macros need a function returning void, so a failure is recorded here and execution
  // goes on.
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
  if (doc.is_discarded()) return {};
  return doc["objects"].get<std::vector<nlohmann::json>>();
}

// Reads dir/stem.tce; fails the test when it cannot.
TceDocument ReadTce(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  TceDocument tce;
  EXPECT_TRUE(ReadWholeFile(path, &bytes, &why)) << why;
  EXPECT_TRUE(SUCCEEDED(ParseTce(bytes.data(), bytes.size(), &tce, &why))) << why;
  return tce;
}

// Imports the source file with the program, pairs the vertices of both sides by bind position,
// then compares them at sampled frames. setClip is passed in because Source has no way to choose a
// clip; sources with a single clip pass an empty function.
void CheckPoses(const PoseCase& c, Source& source, const std::function<void(int)>& setClip) {
  const std::string dir = std::string("import_") + c.stem;
  // Clears results of an earlier run, so an old file cannot stand in for one the import failed to
  // write.
  std::filesystem::remove_all(dir);
  std::vector<std::string> args{"import", std::string(TERVALO_TEST_DATA) + "/thirdparty/" + c.file, "-o", dir};
  for (const char* a : c.extraArgs) args.push_back(a);
  const ToolRun run = RunTervalo(args);
  ASSERT_EQ(run.status, 0) << run.err;

  const TceDocument tce = ReadTce(dir + "/" + c.stem + ".tce");
  ASSERT_FALSE(tce.objects.empty());
  std::string why;

  // The character's height and the match of every program vertex to the source vertices at
  // the same bind position.
  double lo = 1e30, hi = -1e30;
  std::vector<V3> bind;
  for (const SourceVertex& v : source.vertices) {
    bind.push_back(source.ToProgram(v.world));
    lo = std::min(lo, bind.back()[1]);
    hi = std::max(hi, bind.back()[1]);
  }
  const double height = hi - lo;
  ASSERT_GT(height, 0.0);
  std::vector<std::vector<std::vector<int>>> candidates;  // [object][vertex] -> source vertices
  std::vector<char> covered(bind.size(), 0);
  std::vector<int> byX(bind.size());
  for (std::size_t s = 0; s < bind.size(); ++s) byX[s] = static_cast<int>(s);
  // Sorting by x lets each lookup start with a binary search and scan a thin slice instead of
  // every source vertex.
  std::sort(byX.begin(), byX.end(), [&](int a, int b) { return bind[a][0] < bind[b][0]; });
  // Ten times tighter than the final limit: for a height of 1.8 m, vertices pair within 0.18 mm
  // and may deviate by 1.8 mm when posed.
  const double tolerance = 1e-4 * height;
  for (const TceObjectRecord& o : tce.objects) {
    candidates.emplace_back();
    for (const MeshVertex& v : o.vertices) {
      std::vector<int> near;
      auto from = std::lower_bound(byX.begin(), byX.end(), v.position.x - tolerance,
                                   [&](int a, double x) { return bind[a][0] < x; });
      for (auto it = from; it != byX.end() && bind[*it][0] <= v.position.x + tolerance; ++it) {
        const std::size_t s = static_cast<std::size_t>(*it);
        const double d = std::hypot(bind[s][0] - v.position.x, bind[s][1] - v.position.y,
                                    bind[s][2] - v.position.z);
        if (d <= tolerance) {
          // All matches are kept, not just the nearest, because several source vertices can share
          // a position and yet have different weights.
          near.push_back(static_cast<int>(s));
          covered[s] = 1;
        }
      }
      ASSERT_FALSE(near.empty()) << o.name << ": a vertex at no source vertex's bind position";
      candidates.back().push_back(near);
    }
  }
  // The loop above proves that every program vertex has a source; this proves the reverse, that no
  // source vertex was lost.
  ASSERT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(bind.size()))
      << "source vertices missing from the character";

  double worst = 0.0;
  for (std::size_t m = 0; m < c.motions.size(); ++m) {
    const int clip = c.parts ? c.clip : static_cast<int>(m);
    setClip(clip);
    // Neighbouring parts share a frame, so a part advances by one less than its length: with 248
    // frames, part 1 begins at clip frame 247.
    const int partStart = c.parts ? static_cast<int>(m) * (c.framesPerPart - 1) : 0;
    // The motion's clip frames: first, middle, last (its end frame).
    std::vector<std::uint8_t> tae;
    ASSERT_TRUE(ReadWholeFile(dir + "/" + c.motions[m] + ".tae", &tae, &why));
    std::int32_t lastFrame = 0;
    std::memcpy(&lastFrame, tae.data() + 136, 4);
    // A lastFrame of 37 gives 30 frames, so f takes 0, 15 and 29, and the program is asked for
    // frames 4, 19 and 33.
    const int frames = lastFrame - 8 + 1;
    double worstHere = 0.0;
    for (const int f : {0, frames / 2, frames - 1}) {
      const std::vector<nlohmann::json> objects = PosedObjects(dir, c.stem, c.motions[m], f + 4);
      ASSERT_EQ(objects.size(), tce.objects.size());
      const std::vector<V3> expected =
          source.Posed(source.ClipStart(clip) + static_cast<double>(partStart + f) / c.fps);
      for (std::size_t o = 0; o < objects.size(); ++o) {
        const nlohmann::json& verts = objects[o]["deformedVertices"];
        // Candidates were gathered in TCE order, so comparing by index needs equal counts and the
        // same vertex order in the dump.
        ASSERT_EQ(verts.size(), candidates[o].size());
        for (std::size_t v = 0; v < verts.size(); ++v) {
          double best = 1e30;
          for (const int s : candidates[o][v]) {
            // The closest candidate counts, since bind position alone cannot tell coincident
            // vertices apart.
            best = std::min(best, std::hypot(verts[v][0].get<double>() - expected[s][0],
                                             verts[v][1].get<double>() - expected[s][1],
                                             verts[v][2].get<double>() - expected[s][2]));
          }
          worstHere = std::max(worstHere, best);
        }
      }
    }
    std::printf("%s %s: max error %.3g of the height %.4g (%.2e)\n", c.file, c.motions[m],
                worstHere, height, worstHere / height);
    worst = std::max(worst, worstHere);
  }
  // Checked after the loop, so the errors of all motions are printed even when one exceeds the
  // limit.
  EXPECT_LE(worst, 1e-3 * height) << c.file;
}

// The character's texture becomes a TGA beside the TCE, the name its objects record.
void CheckFoxTexture() {
  // Reads what CheckPoses left in import_Fox, so it has to run after the Fox import.
  const TceDocument tce = ReadTce("import_Fox/Fox.tce");
  ASSERT_EQ(tce.objects.size(), 25u);
  EXPECT_EQ(tce.objects[24].textureName, "Fox_image_0.tga");
  std::vector<std::uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(ReadWholeFile("import_Fox/Fox_image_0.tga", &bytes, &why)) << why;
  // A TGA header is 18 bytes; the checks below index into it.
  ASSERT_GT(bytes.size(), 18u);
  EXPECT_EQ(bytes[2], 2);                         // uncompressed true colour
  // The width is stored low byte first: bytes 0 and 4 give 0 | (4 << 8) = 1024.
  EXPECT_EQ(bytes[12] | (bytes[13] << 8), 1024);  // the PNG's width
}

TEST(ImportPoseTest, FoxEveryClipFollowsTheSource) {
  GltfSource source(std::string(TERVALO_TEST_DATA) + "/thirdparty/gltf/Fox.glb");
  ASSERT_TRUE(source.ok);
  // The names must follow the order of the file's animations, because motion m is compared with
  // clip m.
  PoseCase c = MakeCase("gltf/Fox.glb", "Fox", {"Survey", "Walk", "Run"}, 0);
  CheckPoses(c, source, [&](int k) { source.SetClip(k); });
  CheckFoxTexture();
}

TEST(ImportPoseTest, SmallGltfSkinsFollowTheSource) {
  for (const char* file : {"gltf/rigged_simple.gltf", "gltf/SimpleSkin.gltf"}) {
    GltfSource source(std::string(TERVALO_TEST_DATA) + "/thirdparty/" + file);
    ASSERT_TRUE(source.ok);
    const std::string stem = std::filesystem::path(file).stem().string();
    PoseCase c = MakeCase(file, stem == "rigged_simple" ? "rigged_simple" : "SimpleSkin", {"Anim_0"}, 0);
    CheckPoses(c, source, [&](int k) { source.SetClip(k); });
  }
}

TEST(ImportPoseTest, FbxFollowsTheSource) {
  AssimpSource source(std::string(TERVALO_TEST_DATA) + "/thirdparty/fbx/huesitos.fbx");
  ASSERT_TRUE(source.ok);
  source.unit = 0.01;  // UnitScaleFactor 1: centimetres
  PoseCase c = MakeCase("fbx/huesitos.fbx", "huesitos", {"Armature_Action"}, 0);
  // Turns frame numbers into source times: frame 25 is compared at 1 s.
  c.fps = 25;
  CheckPoses(c, source, [](int) {});
}

// The motion capture at 12 frames a second: 276 frames, split into two motions that share
// their boundary frame.
TEST(ImportPoseTest, BvhFollowsTheSourceAcrossItsSplitMotions) {
  AssimpSource source(std::string(TERVALO_TEST_DATA) + "/thirdparty/bvh/01_01.bvh");
  ASSERT_TRUE(source.ok);
  PoseCase c = MakeCase("bvh/01_01.bvh", "01_01", {"Motion_1", "Motion_2"}, 0);
  // The import option and c.fps below must agree, or frames would be compared at different times.
  // Motion_2 begins at clip frame 247, which is 247 / 12 = 20.58 s, and covers the remaining 29
  // frames up to 275.
  c.extraArgs = {"--fps", "12"};
  c.fps = 12;
  c.parts = true;
  CheckPoses(c, source, [](int) {});
}

}  // namespace
}  // namespace tervalo::test
