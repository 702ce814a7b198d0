// glTF 2.0 through tinygltf into import records. tinygltf checks the document's structure; the
// references it leaves unchecked (node indices of skins and channels, accessor sizes, the node
// tree being a tree) are checked here before anything is built from them.
#include <tiny_gltf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "interchange/import_model.h"

namespace tervalo::interchange {
namespace {

// Builds the node's name for error messages, such as nodes[3] "Hip". An index outside the node
// list, or a node with no name, gives just the bracketed number, so the label can be made for a
// bad reference too.
std::string NodeLabel(const tinygltf::Model& model, int i) {
  std::string label = "nodes[" + std::to_string(i) + "]";
  if (i >= 0 && i < static_cast<int>(model.nodes.size()) && !model.nodes[i].name.empty()) {
    label += " \"" + model.nodes[i].name + "\"";
  }
  return label;
}

// Images stay encoded: the tool decodes them itself, and a file whose image the decoder would
// refuse still gives its mesh and motion.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*) {
  // The encoded bytes are copied into the image, and ReadMaterials later hands them on as the
  // import image's data. Width and height are 0 because nothing has been decoded. Returning true
  // matters: false would make tinygltf fail the whole load.
  image->image.assign(bytes, bytes + size);
  image->width = image->height = 0;
  return true;
}

// Turns an accessor into a flat vector of doubles, so the rest of the reader needs no care for
// component types, strides or buffer bounds. Doubles hold 32-bit integers exactly, so vertex and
// joint indices pass through without loss. It keeps a reference to the model, which must outlive
// it.
class AccessorReader {
 public:
  AccessorReader(const tinygltf::Model& model, std::string path) : model_(model), path_(path) {}

  // Reads accessor index as doubles, comps values an element (normalised integers scaled to
  // 0..1 as glTF says). False with *error set when the accessor or its view does not fit.
  bool Read(int index, int comps, std::vector<double>* out, std::string* error) const {
    const std::string label = "accessors[" + std::to_string(index) + "]";
    if (index < 0 || index >= static_cast<int>(model_.accessors.size())) {
      *error = path_ + ": " + label + " does not exist";
      return false;
    }
    const tinygltf::Accessor& a = model_.accessors[index];
    const int have = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    // The caller's count must match the accessor's type exactly: 16 for a matrix, 3 for a
    // position, 1 for an index or key time. A component type unknown to tinygltf shows up as a
    // size that is not positive.
    if (have != comps || size <= 0) {
      *error = path_ + ": " + label + ": " + std::to_string(have) + " components of " +
               std::to_string(size) + " bytes where " + std::to_string(comps) + " are needed";
      return false;
    }
    // This test has to come before the one for an absent buffer view. A sparse accessor may have
    // no view, and would then be taken for plain zeros with its replacement values lost.
    if (a.sparse.isSparse) {
      *error = path_ + ": " + label + ": sparse accessors are not read";
      return false;
    }
    out->assign(a.count * static_cast<std::size_t>(comps), 0.0);
    if (a.bufferView < 0) return true;  // all zeros, as glTF says
    if (a.bufferView >= static_cast<int>(model_.bufferViews.size())) {
      *error = path_ + ": " + label + ": its buffer view does not exist";
      return false;
    }
    const tinygltf::BufferView& view = model_.bufferViews[a.bufferView];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model_.buffers.size())) {
      *error = path_ + ": " + label + ": its buffer does not exist";
      return false;
    }
    const std::vector<unsigned char>& data = model_.buffers[view.buffer].data;
    const std::size_t element = static_cast<std::size_t>(size) * comps;
    // A stride of 0 means tightly packed. With three floats an element and stride 32, elements
    // begin 32 bytes apart but 12 bytes of each are read.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : element;
    const std::size_t start = view.byteOffset + a.byteOffset;
    // The last element needs its own bytes, not a full stride. Three elements of 12 bytes at
    // stride 32 end at start + 2 * 32 + 12 = start + 76. The count is tested first because count -
    // 1 would wrap round for an empty accessor, which is accepted and gives an empty vector.
    if (a.count > 0 &&
        (start + (a.count - 1) * stride + element > view.byteOffset + view.byteLength ||
         view.byteOffset + view.byteLength > data.size())) {
      *error = path_ + ": " + label + ": " + std::to_string(a.count) +
               " elements run past the end of its buffer";
      return false;
    }
    for (std::size_t e = 0; e < a.count; ++e) {
      const unsigned char* p = data.data() + start + e * stride;
      for (int c = 0; c < comps; ++c) {
        const unsigned char* q = p + static_cast<std::size_t>(c) * size;
        double v = 0.0;
        switch (a.componentType) {
          case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            // The bytes may sit at any address within the buffer, so multi-byte values are copied
            // out instead of being read through a cast pointer.
            std::memcpy(&f, q, 4);
            v = f;
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            v = *q;
            if (a.normalized) v /= 255.0;
            break;
          case TINYGLTF_COMPONENT_TYPE_BYTE:
            v = static_cast<signed char>(*q);
            // The signed range has one more value below zero than above: -128 / 127 is about
            // -1.008, which is held at -1. The signed short case does the same with 32767.
            if (a.normalized) v = std::max(v / 127.0, -1.0);
            break;
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t s;
            std::memcpy(&s, q, 2);
            v = s;
            if (a.normalized) v /= 65535.0;
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_SHORT: {
            std::int16_t s;
            std::memcpy(&s, q, 2);
            v = s;
            if (a.normalized) v = std::max(v / 32767.0, -1.0);
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t u;
            std::memcpy(&u, q, 4);
            v = u;
            break;
          }
          // tinygltf gives a size for some types that are not decoded here, such as double, so
          // they pass the size check above and are refused at this point. *out is already sized by
          // then, so callers must go by the return value.
          default:
            *error = path_ + ": " + label + ": component type " +
                     std::to_string(a.componentType) + " is not read";
            return false;
        }
        (*out)[e * comps + c] = v;
      }
    }
    return true;
  }

 private:
  const tinygltf::Model& model_;
  std::string path_;
};

// A node's local transform, held either as a matrix or as translation, rotation and scale. While
// hasMatrix is set, Local() ignores t, r and s, so code that changes these must clear the flag
// first, as ReadClips does.
struct NodeTrs {
  bool hasMatrix = false;
  Xform matrix;
  Vec3d t{0, 0, 0};
  Quatd r{0, 0, 0, 1};
  Vec3d s{1, 1, 1};
  Xform Local() const { return hasMatrix ? matrix : ComposeTrs(t, r, s); }
};

// A full matrix wins over separate parts. A part that the node does not give keeps its default: no
// translation, no rotation, scale 1.
NodeTrs RestTrs(const tinygltf::Node& n) {
  NodeTrs trs;
  if (n.matrix.size() == 16) {
    trs.hasMatrix = true;
    for (int c = 0; c < 4; ++c) {
      // glTF stores matrices column by column while Xform is indexed by row, then column. The
      // translation's x, element 12 (c = 3, r = 0), therefore lands in m[0][3].
      for (int r = 0; r < 4; ++r) trs.matrix.m[r][c] = n.matrix[c * 4 + r];
    }
    return trs;
  }
  if (n.translation.size() == 3) trs.t = {n.translation[0], n.translation[1], n.translation[2]};
  if (n.rotation.size() == 4) {
    trs.r = {n.rotation[0], n.rotation[1], n.rotation[2], n.rotation[3]};
  }
  if (n.scale.size() == 3) trs.s = {n.scale[0], n.scale[1], n.scale[2]};
  return trs;
}

// One animated property of one node, with its sampler's data already read out. ReadClips lets a
// channel through only when it has at least one key, finite times that do not go backwards, and
// enough values for its keys; SampleChannel relies on this and checks none of it.
struct Channel {
  int node = 0;
  int path = 0;  // 0 translation, 1 rotation, 2 scale
  std::string interpolation;
  std::vector<double> times;
  std::vector<double> values;  // comps a value; three values a key for CUBICSPLINE
  int comps = 3;
};

// The value of a channel at time t as glTF's samplers define it.
std::array<double, 4> SampleChannel(const Channel& c, double t) {
  const std::size_t n = c.times.size();
  const bool cubic = c.interpolation == "CUBICSPLINE";
  auto value = [&](std::size_t k, int part) {
    std::array<double, 4> v{0, 0, 0, 0};
    // A cubic key stores three values in a row: in-tangent, value, out-tangent, chosen by part 0,
    // 1 or 2. Key 2's value with three components begins at (2 * 3 + 1) * 3 = 21. The other modes
    // store one value a key and ignore part.
    const std::size_t base = (cubic ? k * 3 + static_cast<std::size_t>(part) : k) * c.comps;
    for (int i = 0; i < c.comps; ++i) v[i] = c.values[base + i];
    return v;
  };
  const int mid = cubic ? 1 : 0;
  // Before the first key and after the last one the end values hold. Channels of one clip may
  // cover different spans, so a short channel stays at its end value while the others go on.
  if (t <= c.times[0]) return value(0, mid);
  if (t >= c.times[n - 1]) return value(n - 1, mid);
  // Finds the last key at or before t. With keys at 0, 1 and 2 and t = 1.25, upper_bound points at
  // the key at 2, so k is 1 and u becomes 0.25. Where two keys share a time, the later one is
  // taken from that time on.
  std::size_t k = static_cast<std::size_t>(
      std::upper_bound(c.times.begin(), c.times.end(), t) - c.times.begin() - 1);
  if (k + 1 >= n) return value(n - 1, mid);
  const double dt = c.times[k + 1] - c.times[k];
  const double u = dt > 0.0 ? (t - c.times[k]) / dt : 0.0;
  if (c.interpolation == "STEP") return value(k, 0);
  // Cubic Hermite interpolation between the two values, with key k's out-tangent and key k + 1's
  // in-tangent. glTF gives tangents per second, so they are multiplied by the key distance dt to
  // fit u, which runs from 0 to 1.
  if (cubic) {
    const std::array<double, 4> p0 = value(k, 1), m0 = value(k, 2);
    const std::array<double, 4> p1 = value(k + 1, 1), m1 = value(k + 1, 0);
    const double u2 = u * u, u3 = u2 * u;
    std::array<double, 4> r{};
    for (int i = 0; i < c.comps; ++i) {
      r[i] = (2 * u3 - 3 * u2 + 1) * p0[i] + (u3 - 2 * u2 + u) * dt * m0[i] +
             (-2 * u3 + 3 * u2) * p1[i] + (u3 - u2) * dt * m1[i];
    }
    // Blending the four quaternion components one by one does not keep unit length, so the result
    // is normalised before it is used as a rotation.
    if (c.path == 1) {
      const Quatd q = Normalized({r[0], r[1], r[2], r[3]});
      return {q[0], q[1], q[2], q[3]};
    }
    return r;
  }
  const std::array<double, 4> a = value(k, 0), b = value(k + 1, 0);
  if (c.path == 1) {
    const Quatd q = Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, u);
    return {q[0], q[1], q[2], q[3]};
  }
  std::array<double, 4> r{};
  // Three components are enough here because rotations, the four-component case, have returned
  // above.
  for (int i = 0; i < 3; ++i) r[i] = a[i] + (b[i] - a[i]) * u;
  return r;
}

// Fills one ImportSource from a loaded model. The steps share node-indexed tables: parent_,
// order_, rest_ and restGlobal_ come from BuildTree, jointOf_ and jointNodes_ from PickJoints, and
// the later steps index them without checking again. Joints, meshes and clips are stored in glTF's
// own axes, with toHost saying how to turn them.
class GltfReader {
 public:
  GltfReader(const tinygltf::Model& model, const std::string& path, const ReadOptions& options,
             ImportSource* out)
      : model_(model), path_(path), options_(options), out_(out), accessors_(model, path) {}

  // The order of the steps is fixed. BuildTree orders the nodes, PickJoints numbers the joints,
  // ReadSkins then corrects their bind poses, and ReadMaterials checks material numbers that
  // ReadMeshes has stored. The first step to fail ends the run, leaving in *out_ what was filled
  // until then.
  bool Run(std::string* error) {
    out_->kind = "glTF";
    // glTF: +y up, +z the model's front, metres. Host: +z up, the front camera looks along +y.
    out_->toHost = Xform{};
    // Together with the untouched cells these four map (x, y, z) to (x, -z, y): glTF's up (0, 1,
    // 0) becomes (0, 0, 1), and its front (0, 0, 1) becomes (0, -1, 0), facing the front camera.
    out_->toHost.m[1][1] = 0.0;
    out_->toHost.m[1][2] = -1.0;
    out_->toHost.m[2][1] = 1.0;
    out_->toHost.m[2][2] = 0.0;
    // The rate is a whole number of at least 1: 29.97 becomes 30 and 0.3 becomes 1. A requested
    // rate of 0 or less gives 30. ReadClips samples with this value, so it must be set before the
    // steps run.
    out_->frameRate = options_.fps > 0.0 ? std::max(1.0, std::round(options_.fps)) : 30.0;
    return BuildTree(error) && PickJoints(error) && ReadSkins(error) && ReadMeshes(error) &&
           ReadMaterials(error) && ReadClips(error);
  }

 private:
  // Puts the path before the message and returns false, so a caller can report and leave in one
  // statement.
  bool Fail(std::string* error, const std::string& what) {
    *error = path_ + ": " + what;
    return false;
  }

  // Proves that the nodes form separate trees, then stores an order with parents before children
  // and the rest pose. Later walks up parent_ end only because loops are refused here.
  bool BuildTree(std::string* error) {
    const int n = static_cast<int>(model_.nodes.size());
    parent_.assign(n, -1);
    for (int i = 0; i < n; ++i) {
      for (const int c : model_.nodes[i].children) {
        if (c < 0 || c >= n) {
          return Fail(error, NodeLabel(model_, i) + ": child " + std::to_string(c) +
                                 " does not exist");
        }
        // A node may be listed as a child once. A second parent, the same parent listing it twice,
        // and a node that is its own child are refused here; longer loops pass this test and are
        // found after the walk.
        if (parent_[c] != -1 || c == i) {
          return Fail(error, NodeLabel(model_, c) + ": joint cycle: it is a child of " +
                                 NodeLabel(model_, c == i ? i : parent_[c]) + " and of " +
                                 NodeLabel(model_, i));
        }
        parent_[c] = i;
      }
    }
    // A node that is nobody's child starts a tree; nodes left unvisited sit on a loop.
    order_.clear();
    std::vector<char> seen(n, 0);
    // The walk needs no test for visited nodes: it starts at nodes without a parent, and each
    // other node has exactly one, so it can be reached by one way at most. On a loop such as A to
    // B to A both nodes have a parent, so no walk starts there and seen stays 0.
    std::function<void(int)> walk = [&](int i) {
      seen[i] = 1;
      order_.push_back(i);
      for (const int c : model_.nodes[i].children) walk(c);
    };
    for (int i = 0; i < n; ++i) {
      if (parent_[i] == -1) walk(i);
    }
    for (int i = 0; i < n; ++i) {
      if (!seen[i]) return Fail(error, NodeLabel(model_, i) + ": joint cycle: its ancestors lead back to it");
    }
    rest_.resize(n);
    for (int i = 0; i < n; ++i) rest_[i] = RestTrs(model_.nodes[i]);
    // Globals reads order_ and parent_, so both must be complete before this call.
    restGlobal_ = Globals(rest_);
    return true;
  }

  // Multiplies each local transform onto its parent's finished global one. This works in a single
  // pass because order_ puts parents first; going by node index would fail when a child has a
  // lower index than its parent. ReadClips uses it again for each sampled frame.
  std::vector<Xform> Globals(const std::vector<NodeTrs>& trs) const {
    std::vector<Xform> g(trs.size());
    for (const int i : order_) {
      const Xform local = trs[i].Local();
      g[i] = parent_[i] >= 0 ? Multiply(g[parent_[i]], local) : local;
    }
    return g;
  }

  // A node becomes a joint when a skin names it, or when an animation moves it and it carries no
  // mesh. The index checks here cover the skins' joint lists and the channel targets for
  // ReadSkins, ReadWeights and ReadClips, which use those numbers directly.
  bool PickJoints(std::string* error) {
    const int n = static_cast<int>(model_.nodes.size());
    std::vector<char> isJoint(n, 0);
    for (std::size_t s = 0; s < model_.skins.size(); ++s) {
      for (std::size_t k = 0; k < model_.skins[s].joints.size(); ++k) {
        const int j = model_.skins[s].joints[k];
        if (j < 0 || j >= n) {
          return Fail(error, "skins[" + std::to_string(s) + "].joints[" + std::to_string(k) +
                                 "]: missing joint: node " + std::to_string(j) +
                                 " does not exist");
        }
        isJoint[j] = 1;
      }
    }
    for (std::size_t a = 0; a < model_.animations.size(); ++a) {
      for (std::size_t c = 0; c < model_.animations[a].channels.size(); ++c) {
        const tinygltf::AnimationChannel& ch = model_.animations[a].channels[c];
        // Morph weight channels do not move a node, so their target is neither checked nor made a
        // joint. ReadClips skips the same channels.
        if (ch.target_path == "weights") continue;
        if (ch.target_node < 0 || ch.target_node >= n) {
          return Fail(error, "animations[" + std::to_string(a) + "].channels[" +
                                 std::to_string(c) + "]: missing joint: node " +
                                 std::to_string(ch.target_node) + " does not exist");
        }
        // A mesh node moved by an animation is not a bone of the skeleton.
        if (model_.nodes[ch.target_node].mesh < 0) isJoint[ch.target_node] = 1;
      }
    }
    jointOf_.assign(n, -1);
    for (const int i : order_) {
      if (!isJoint[i]) continue;
      ImportJoint j;
      j.sourceName = model_.nodes[i].name;
      j.sourceIndex = i;
      // Nodes that are not joints are passed over when the parent is looked for. In a chain Hip,
      // Group, Knee where Group is no joint, Knee's parent is Hip. As order_ puts ancestors first,
      // Hip already has its number, and a parent's joint index is always lower than its child's.
      for (int p = parent_[i]; p >= 0; p = parent_[p]) {
        if (jointOf_[p] >= 0) {
          j.parent = jointOf_[p];
          break;
        }
      }
      // The rest pose is the first guess for the bind pose. ReadSkins replaces it for joints that
      // a skin names; joints known only from an animation keep it.
      j.bindWorld = restGlobal_[i];
      jointOf_[i] = static_cast<int>(out_->joints.size());
      out_->joints.push_back(j);
      jointNodes_.push_back(i);
    }
    return true;
  }

  // Takes bind poses from the skins. The inverse bind matrix leads from mesh space to joint space,
  // so its inverse is the joint's global transform at binding.
  bool ReadSkins(std::string* error) {
    std::vector<char> bound(out_->joints.size(), 0);
    for (std::size_t s = 0; s < model_.skins.size(); ++s) {
      const tinygltf::Skin& skin = model_.skins[s];
      std::vector<double> ibm;
      if (skin.inverseBindMatrices >= 0) {
        if (!accessors_.Read(skin.inverseBindMatrices, 16, &ibm, error)) return false;
        if (ibm.size() < skin.joints.size() * 16) {
          return Fail(error, "skins[" + std::to_string(s) + "]: " +
                                 std::to_string(ibm.size() / 16) + " inverse bind matrices for " +
                                 std::to_string(skin.joints.size()) + " joints");
        }
      }
      for (std::size_t k = 0; k < skin.joints.size(); ++k) {
        const int j = jointOf_[skin.joints[k]];
        // A joint shared by several skins keeps the bind pose of the first skin that lists it, as
        // a joint record has room for one.
        if (bound[j]) continue;
        bound[j] = 1;
        Xform m;
        // Without inverse bind matrices m stays the identity, which is glTF's default, so the bind
        // pose is the identity too and not the node's rest pose.
        if (!ibm.empty()) {
          for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) m.m[r][c] = ibm[k * 16 + c * 4 + r];
          }
        }
        out_->joints[j].bindWorld = Inverse(m);
      }
    }
    return true;
  }

  // Goes over nodes, not meshes: a mesh used by two nodes is read twice, once in each place, and
  // one that no node uses is not read. The node's name is preferred, as it tells such copies
  // apart.
  bool ReadMeshes(std::string* error) {
    for (const int i : order_) {
      const tinygltf::Node& node = model_.nodes[i];
      if (node.mesh < 0) continue;
      if (node.mesh >= static_cast<int>(model_.meshes.size())) {
        return Fail(error, NodeLabel(model_, i) + ": mesh " + std::to_string(node.mesh) +
                               " does not exist");
      }
      if (node.skin >= static_cast<int>(model_.skins.size())) {
        return Fail(error, NodeLabel(model_, i) + ": skin " + std::to_string(node.skin) +
                               " does not exist");
      }
      const tinygltf::Mesh& mesh = model_.meshes[node.mesh];
      std::string name = !node.name.empty() ? node.name : mesh.name;
      if (name.empty()) name = "Mesh_" + std::to_string(node.mesh);
      bool morphs = false;
      for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
        morphs = morphs || !mesh.primitives[p].targets.empty();
        if (!ReadPrimitive(i, node, mesh, p, name, error)) return false;
      }
      if (morphs) {
        out_->notices.push_back("mesh \"" + name + "\": its morph targets are not carried");
      }
    }
    return true;
  }

  bool ReadPrimitive(int nodeIndex, const tinygltf::Node& node, const tinygltf::Mesh& mesh,
                     std::size_t p, const std::string& name, std::string* error) {
    const tinygltf::Primitive& prim = mesh.primitives[p];
    const std::string label = "meshes[" + std::to_string(node.mesh) + "] \"" + name +
                              "\".primitives[" + std::to_string(p) + "]";
    // -1 is tinygltf's mark for an unset mode, and glTF's default is triangles. Strips, fans,
    // lines and points are left out with a notice instead of failing the file.
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
      out_->notices.push_back(label + ": mode " + std::to_string(prim.mode) +
                              " is not triangles; left out");
      return true;
    }
    auto attribute = [&](const char* key) {
      const auto it = prim.attributes.find(key);
      return it == prim.attributes.end() ? -1 : it->second;
    };
    const int position = attribute("POSITION");
    if (position < 0) return Fail(error, label + ": no POSITION");
    std::vector<double> pos, nrm, uv, idx;
    if (!accessors_.Read(position, 3, &pos, error)) return false;
    const std::size_t count = pos.size() / 3;
    if (attribute("NORMAL") >= 0 && !accessors_.Read(attribute("NORMAL"), 3, &nrm, error)) {
      return false;
    }
    if (attribute("TEXCOORD_0") >= 0 &&
        !accessors_.Read(attribute("TEXCOORD_0"), 2, &uv, error)) {
      return false;
    }
    // Normals and texture coordinates are optional, and a set that does not have one entry a
    // vertex is dropped. Each list is thus either empty or as long as the positions, which lets
    // the loop below test just for emptiness.
    if (nrm.size() != pos.size()) nrm.clear();
    if (uv.size() != count * 2) uv.clear();
    ImportMesh m;
    m.name = mesh.primitives.size() > 1 ? name + "_" + std::to_string(p) : name;
    m.material = prim.material;
    const bool skinned = node.skin >= 0;
    // glTF ignores the node transform of a skinned mesh, since its joints alone place it, so those
    // vertices stay as stored. An unskinned mesh has its node's global rest transform baked into
    // its vertices.
    const Xform place = skinned ? Xform{} : restGlobal_[nodeIndex];
    for (std::size_t v = 0; v < count; ++v) {
      m.positions.push_back(TransformPoint(place, {pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]}));
      if (!nrm.empty()) {
        Vec3d n = TransformVector(place, {nrm[v * 3], nrm[v * 3 + 1], nrm[v * 3 + 2]});
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Scale in the node's transform changes a normal's length, so it is brought back to 1. A
        // zero normal is kept as it is, because dividing by its length would give NaN.
        if (len > 0.0) n = {n[0] / len, n[1] / len, n[2] / len};
        m.normals.push_back(n);
      }
      if (!uv.empty()) m.uvs.push_back({uv[v * 2], uv[v * 2 + 1]});
    }
    if (prim.indices >= 0) {
      if (!accessors_.Read(prim.indices, 1, &idx, error)) return false;
    } else {
      // Without indices the vertices are taken in order, three a triangle, so 0, 1, 2, ... gives
      // the same result through the same code below.
      for (std::size_t v = 0; v < count; ++v) idx.push_back(static_cast<double>(v));
    }
    // Works in whole triangles: with 8 indices two triangles are made and the last two indices are
    // ignored.
    for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
      for (int c = 0; c < 3; ++c) {
        if (idx[k + c] >= static_cast<double>(count)) {
          return Fail(error, label + ": index " + std::to_string(static_cast<long>(idx[k + c])) +
                                 " is not below the vertex count " + std::to_string(count));
        }
        m.triangles.push_back(static_cast<std::uint32_t>(idx[k + c]));
      }
    }
    if (skinned) {
      if (!ReadWeights(prim, model_.skins[node.skin], label, count, &m, error)) return false;
    } else {
      // An unskinned mesh hangs on the nearest joint, starting with its own node and going up.
      // When no ancestor is a joint, rigidJoint keeps its default.
      for (int a = nodeIndex; a >= 0; a = parent_[a]) {
        if (jointOf_[a] >= 0) {
          m.rigidJoint = jointOf_[a];
          break;
        }
      }
    }
    out_->meshes.push_back(std::move(m));
    return true;
  }

  // Gathers the numbered JOINTS_n and WEIGHTS_n sets into one list a vertex, stopping at the first
  // number where either is absent. Weights are kept as given, without scaling their sum to 1, and
  // a vertex whose weights are all 0 has an empty list.
  bool ReadWeights(const tinygltf::Primitive& prim, const tinygltf::Skin& skin,
                   const std::string& label, std::size_t count, ImportMesh* m,
                   std::string* error) {
    m->weights.assign(count, {});
    for (int set = 0;; ++set) {
      const auto j = prim.attributes.find("JOINTS_" + std::to_string(set));
      const auto w = prim.attributes.find("WEIGHTS_" + std::to_string(set));
      if (j == prim.attributes.end() || w == prim.attributes.end()) break;
      std::vector<double> joints, weights;
      if (!accessors_.Read(j->second, 4, &joints, error)) return false;
      if (!accessors_.Read(w->second, 4, &weights, error)) return false;
      if (joints.size() != count * 4 || weights.size() != count * 4) {
        return Fail(error, label + ": JOINTS_" + std::to_string(set) + " or WEIGHTS_" +
                               std::to_string(set) + " do not hold one entry a vertex");
      }
      for (std::size_t v = 0; v < count; ++v) {
        for (int c = 0; c < 4; ++c) {
          const double weight = weights[v * 4 + c];
          const double joint = joints[v * 4 + c];
          // Written as a negated comparison so that NaN, for which every comparison is false, is
          // refused along with negative weights.
          if (!(weight >= 0.0)) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", weight);
            return Fail(error, label + " vertex " + std::to_string(v) + ": weight " + text +
                                   " is below 0 or not a number");
          }
          // Empty slots are skipped before the joint number is looked at, so a meaningless joint
          // number beside a weight of 0 does not fail the file.
          if (weight == 0.0) continue;
          if (joint >= static_cast<double>(skin.joints.size())) {
            return Fail(error, label + " vertex " + std::to_string(v) + ": missing joint: " +
                                   std::to_string(static_cast<long>(joint)) +
                                   " is not below the skin's " +
                                   std::to_string(skin.joints.size()) + " joints");
          }
          // The stored number counts within the skin's joint list; it becomes a node index, then a
          // joint index of the import records. With a joint list of 7, 9 and a stored 1, the
          // result is jointOf_[9].
          const int joint_index = jointOf_[skin.joints[static_cast<std::size_t>(joint)]];
          bool merged = false;
          // A joint named more than once for a vertex gets one entry with the sum: slots (4, 0.5)
          // and (4, 0.25) become a single weight of 0.75.
          for (ImportWeight& iw : m->weights[v]) {
            if (iw.joint == joint_index) {
              iw.weight += weight;
              merged = true;
            }
          }
          if (!merged) m->weights[v].push_back({joint_index, weight});
        }
      }
    }
    return true;
  }

  bool ReadMaterials(std::string* error) {
    for (std::size_t i = 0; i < model_.images.size(); ++i) {
      const tinygltf::Image& image = model_.images[i];
      ImportImage out;
      out.name = image.name;
      // An unnamed image takes the file name from its address, up to the first dot:
      // "textures/skin.v2.png" gives "skin". Without a slash find_last_of returns npos, and adding
      // 1 wraps to 0, so the whole string is used. Data addresses hold the image itself and give
      // no name.
      if (out.name.empty() && !image.uri.empty() && image.uri.rfind("data:", 0) != 0) {
        std::string stem = image.uri.substr(image.uri.find_last_of('/') + 1);
        out.name = stem.substr(0, stem.find('.'));
      }
      if (out.name.empty()) out.name = "image_" + std::to_string(i);
      out.data = image.image;
      out_->images.push_back(std::move(out));
    }
    for (std::size_t i = 0; i < model_.materials.size(); ++i) {
      const tinygltf::Material& mat = model_.materials[i];
      ImportMaterial out;
      out.name = mat.name.empty() ? "Material_" + std::to_string(i) : mat.name;
      const int texture = mat.pbrMetallicRoughness.baseColorTexture.index;
      if (texture >= 0) {
        if (texture >= static_cast<int>(model_.textures.size())) {
          return Fail(error, "materials[" + std::to_string(i) + "]: texture " +
                                 std::to_string(texture) + " does not exist");
        }
        const int source = model_.textures[texture].source;
        // Images are stored one for one, so tinygltf's image number is also the index in
        // out_->images. A texture with no usable source leaves the material without an image
        // instead of failing the file.
        if (source >= 0 && source < static_cast<int>(out_->images.size())) out.image = source;
      }
      out_->materials.push_back(std::move(out));
    }
    // The meshes were read before the materials existed, so their numbers are checked now. A
    // negative number means no material and passes.
    for (const ImportMesh& m : out_->meshes) {
      if (m.material >= static_cast<int>(out_->materials.size())) {
        return Fail(error, "mesh \"" + m.name + "\": material " + std::to_string(m.material) +
                               " does not exist");
      }
    }
    return true;
  }

  // Samples each animation at the fixed frame rate into global transforms for every joint.
  // Whatever interpolation the keys use, the result is one matrix per joint and frame.
  bool ReadClips(std::string* error) {
    for (std::size_t a = 0; a < model_.animations.size(); ++a) {
      const tinygltf::Animation& anim = model_.animations[a];
      const std::string label = "animations[" + std::to_string(a) + "]" +
                                (anim.name.empty() ? "" : " \"" + anim.name + "\"");
      std::vector<Channel> channels;
      bool weightsOnly = false;
      for (std::size_t c = 0; c < anim.channels.size(); ++c) {
        const tinygltf::AnimationChannel& ch = anim.channels[c];
        if (ch.target_path == "weights") {
          weightsOnly = true;
          continue;
        }
        if (ch.sampler < 0 || ch.sampler >= static_cast<int>(anim.samplers.size())) {
          return Fail(error, label + ".channels[" + std::to_string(c) + "]: sampler " +
                                 std::to_string(ch.sampler) + " does not exist");
        }
        const tinygltf::AnimationSampler& s = anim.samplers[ch.sampler];
        Channel out;
        out.node = ch.target_node;
        out.path = ch.target_path == "rotation" ? 1 : ch.target_path == "scale" ? 2 : 0;
        out.comps = out.path == 1 ? 4 : 3;
        out.interpolation = s.interpolation.empty() ? "LINEAR" : s.interpolation;
        if (!accessors_.Read(s.input, 1, &out.times, error)) return false;
        if (!accessors_.Read(s.output, out.comps, &out.values, error)) return false;
        const std::size_t per = out.interpolation == "CUBICSPLINE" ? 3 : 1;
        if (out.times.empty()) continue;
        // Checked before sampling because SampleChannel indexes values directly. Ten cubic
        // rotation keys need 10 * 3 * 4 = 120 numbers; the same keys with LINEAR need 40.
        if (out.values.size() < out.times.size() * per * out.comps) {
          return Fail(error, label + ".samplers[" + std::to_string(ch.sampler) + "]: " +
                                 std::to_string(out.values.size() / out.comps) +
                                 " values for " + std::to_string(out.times.size()) + " keys");
        }
        for (std::size_t k = 0; k < out.times.size(); ++k) {
          // The search in SampleChannel needs sorted times. Equal neighbours are let through; a
          // step backwards, an infinity or NaN is not.
          if (!std::isfinite(out.times[k]) || (k > 0 && out.times[k] < out.times[k - 1])) {
            return Fail(error, label + ".samplers[" + std::to_string(ch.sampler) +
                                   "]: key times do not increase");
          }
        }
        channels.push_back(std::move(out));
      }
      if (channels.empty()) {
        if (weightsOnly) {
          out_->notices.push_back(label + ": only morph weights; left out");
          continue;
        }
        return Fail(error, label + ": the clip has no keys");
      }
      // The clip spans from the earliest first key to the latest last key of its channels. Frame 0
      // lies at t0, not at time 0, and startTime keeps that offset.
      double t0 = channels[0].times.front(), t1 = channels[0].times.back();
      for (const Channel& c : channels) {
        t0 = std::min(t0, c.times.front());
        t1 = std::max(t1, c.times.back());
      }
      const double fps = out_->frameRate;
      ImportClip clip;
      clip.name = anim.name;
      clip.startTime = t0;
      clip.hasKeys = true;
      // One second at 30 frames gives 31 frames, as both ends count. The small subtraction stops a
      // rounding error, such as 30.0000000004, from adding a frame. A clip with a single key time
      // gives one frame. A span of 1.01 seconds gives 32 frames, the last at 1.01.
      clip.frameCount = static_cast<int>(std::ceil((t1 - t0) * fps - 1e-6)) + 1;
      clip.world.assign(out_->joints.size(), std::vector<Xform>(clip.frameCount));
      for (int f = 0; f < clip.frameCount; ++f) {
        // The last frame lands on the clip's last key, not a rounding error before it.
        const double t = f == clip.frameCount - 1 ? t1 : std::min(t0 + f / fps, t1);
        // Each frame starts again from the rest pose, so nodes and parts without a channel keep
        // their rest values and nothing carries over from the frame before.
        std::vector<NodeTrs> trs = rest_;
        for (const Channel& c : channels) {
          NodeTrs& n = trs[c.node];
          // The first channel to touch a matrix node splits the matrix into parts and clears the
          // flag. Further channels for that node then replace just their own part, so a rotation
          // channel leaves the matrix's translation and scale in place. Scale is the length of
          // each of the first three columns.
          if (n.hasMatrix) {
            // Animated nodes take TRS; a matrix node's parts are its decomposition.
            n.hasMatrix = false;
            const Xform& mm = n.matrix;
            n.t = {mm.m[0][3], mm.m[1][3], mm.m[2][3]};
            for (int k = 0; k < 3; ++k) {
              n.s[k] = std::sqrt(mm.m[0][k] * mm.m[0][k] + mm.m[1][k] * mm.m[1][k] +
                                 mm.m[2][k] * mm.m[2][k]);
            }
            n.r = RotationOf(RigidPart(mm));
          }
          const std::array<double, 4> v = SampleChannel(c, t);
          if (c.path == 0) n.t = {v[0], v[1], v[2]};
          if (c.path == 1) n.r = {v[0], v[1], v[2], v[3]};
          if (c.path == 2) n.s = {v[0], v[1], v[2]};
        }
        const std::vector<Xform> g = Globals(trs);
        // Globals covers all nodes, so the motion of nodes that are not joints, such as an
        // animated mesh node above a bone, still reaches the joints below it.
        for (std::size_t j = 0; j < jointNodes_.size(); ++j) clip.world[j][f] = g[jointNodes_[j]];
      }
      out_->clips.push_back(std::move(clip));
    }
    return true;
  }

  const tinygltf::Model& model_;
  std::string path_;
  ReadOptions options_;
  ImportSource* out_;
  AccessorReader accessors_;
  // parent_, rest_, restGlobal_ and jointOf_ are indexed by node, with -1 in parent_ for a root
  // and in jointOf_ for a node that is no joint. jointNodes_ is the way back, from joint index to
  // node, and runs parallel to out_->joints.
  std::vector<int> parent_;
  std::vector<int> order_;
  std::vector<NodeTrs> rest_;
  std::vector<Xform> restGlobal_;
  std::vector<int> jointOf_;
  std::vector<int> jointNodes_;
};

// Lowers the case of s but not of tail, so tail must be given in lower case. "Hero.GLB" then
// matches ".glb".
bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  }
  return true;
}

}  // namespace

bool ReadGltf(const std::string& path, const ReadOptions& options, ImportSource* out,
              std::string* error) {
  *out = ImportSource{};
  out->path = path;
  tinygltf::TinyGLTF loader;
  // Must be set before loading, because tinygltf calls it for images while it parses the file.
  loader.SetImageLoader(KeepImageBytes, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  // The extension alone picks the parser: .glb is read as the binary container, and any other path
  // as JSON text.
  const bool ok = EndsWith(path, ".glb") ? loader.LoadBinaryFromFile(&model, &err, &warn, path)
                                         : loader.LoadASCIIFromFile(&model, &err, &warn, path);
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    *error = path + ": tinygltf refuses it: " + (err.empty() ? "no reason given" : err);
    return false;
  }
  // The reader refers to model without owning it, so model has to live until Run returns. The
  // import records hold their own data and do not need it afterwards.
  GltfReader reader(model, path, options, out);
  return reader.Run(error);
}

// Chooses the reader by extension, in any case. Paths other than .gltf and .glb go to Assimp,
// including those with no extension.
bool ReadInterchangeFile(const std::string& path, const ReadOptions& options, ImportSource* out,
                         std::string* error) {
  if (EndsWith(path, ".gltf") || EndsWith(path, ".glb")) {
    return ReadGltf(path, options, out, error);
  }
  return ReadWithAssimp(path, options, out, error);
}

}  // namespace tervalo::interchange
