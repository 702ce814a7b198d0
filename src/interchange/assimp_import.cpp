// FBX, Collada, BVH and the other formats Assimp reads, into import records. Assimp's own
// evaluation conventions are kept: a skinned vertex lands at bone world × offset × vertex, a
// channel replaces its node's whole transform, positions and scales interpolate linearly and
// rotations spherically.
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "interchange/import_model.h"

namespace tervalo::interchange {
namespace {

// Assimp stores its matrix row by row from a1 with the translation in the last column, so a point
// is a column vector and a parent's matrix multiplies from the left.
Xform FromAi(const aiMatrix4x4& a) {
  Xform m;
  const float* p = &a.a1;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m.m[r][c] = p[r * 4 + c];
  }
  return m;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The names returned here are compared again in Run and SetAxes, so they must stay in step.
// "walk.FBX" gives "FBX"; an extension not listed comes back in lower case.
std::string KindOf(const std::string& path) {
  const std::string ext = Lower(path.substr(path.find_last_of('.') + 1));
  if (ext == "fbx") return "FBX";
  if (ext == "dae") return "Collada";
  if (ext == "bvh") return "BVH";
  return ext;
}

// Get also fails when the entry has another type, and the fallback then stands.
int MetaInt(const aiScene* scene, const char* key, int fallback) {
  int v = fallback;
  if (scene->mMetaData != nullptr && scene->mMetaData->Get(key, v)) return v;
  return fallback;
}

// The factor may be stored as float or double, and Get succeeds only for the stored type, so both
// are tried. A factor of zero or less counts as absent.
double MetaScale(const aiScene* scene) {
  if (scene->mMetaData == nullptr) return 1.0;
  float f = 0.0f;
  double d = 0.0;
  if (scene->mMetaData->Get("UnitScaleFactor", f) && f > 0.0f) return f;
  if (scene->mMetaData->Get("UnitScaleFactor", d) && d > 0.0) return d;
  return 1.0;
}

struct FlatNode {
  const aiNode* node = nullptr;
  int parent = -1;
  Xform global;
};

// Turns one loaded scene into an ImportSource. Flatten lists the nodes, PickJoints chooses which
// become joints, and the readers for meshes, materials and clips work from those tables. An object
// serves a single Run, because the tables are never cleared.
class AssimpReader {
 public:
  AssimpReader(const aiScene* scene, const std::string& path, const ReadOptions& options,
               ImportSource* out)
      : scene_(scene), path_(path), options_(options), out_(out) {}

  // A positive rate in the options wins over anything the source says.
  bool Run(std::string* error) {
    out_->kind = KindOf(path_);
    SetAxes();
    Flatten(scene_->mRootNode, -1);
    double fps = options_.fps;
    // The source's own rate for BVH and FBX; other formats (Collada's clips run in seconds)
    // are sampled at 30 frames a second.
    if (fps <= 0.0) {
      fps = 30.0;
      for (unsigned a = 0; (out_->kind == "BVH" || out_->kind == "FBX") && a < scene_->mNumAnimations; ++a) {
        if (scene_->mAnimations[a]->mTicksPerSecond > 0.0) {
          fps = scene_->mAnimations[a]->mTicksPerSecond;
          break;
        }
      }
      // For FBX a positive custom frame rate overrides the tick rate found above; like the unit
      // factor it may be a float or a double.
      if (out_->kind == "FBX") {
        float rate = 0.0f;
        double d = 0.0;
        if (scene_->mMetaData != nullptr && scene_->mMetaData->Get("CustomFrameRate", rate) &&
            rate > 0.0f) {
          fps = rate;
        } else if (scene_->mMetaData != nullptr &&
                   scene_->mMetaData->Get("CustomFrameRate", d) && d > 0.0) {
          fps = d;
        }
      }
    }
    // The host counts whole frames a second.
    out_->frameRate = std::max(1.0, std::round(fps));
    // The order matters: ReadMeshes and ReadClips need the joint tables from PickJoints. The first
    // failure stops the chain and leaves out partly filled.
    return PickJoints(error) && ReadMeshes(error) && ReadMaterials() && ReadClips(error);
  }

 private:
  bool Fail(std::string* error, const std::string& what) {
    *error = path_ + ": " + what;
    return false;
  }

  // FBX names its axes in its global settings and its unit in centimetres; Assimp's Collada and
  // BVH readers hand the scene over with +y up, and BVH's unit is its own, taken as metres.
  void SetAxes() {
    // These defaults, +y up and +z to the front, serve the formats other than FBX unchanged.
    Vec3d coord{1, 0, 0}, up{0, 1, 0}, front{0, 0, 1};
    double scale = 1.0;
    if (out_->kind == "FBX") {
      // Builds a unit vector from an axis number and its sign. The number is clamped to 0..2, so a
      // bad value in the file cannot index outside the vector.
      auto axis = [&](const char* key, const char* signKey, int fallback) {
        Vec3d v{0, 0, 0};
        const int i = std::clamp(MetaInt(scene_, key, fallback), 0, 2);
        v[i] = MetaInt(scene_, signKey, 1) < 0 ? -1.0 : 1.0;
        return v;
      };
      coord = axis("CoordAxis", "CoordAxisSign", 0);
      up = axis("UpAxis", "UpAxisSign", 1);
      front = axis("FrontAxis", "FrontAxisSign", 2);
      // The unit factor counts centimetres and the result is in metres: a factor of 1 gives 0.01,
      // and 2.54 gives 0.0254.
      scale = MetaScale(scene_) / 100.0;
    }
    // The rows are the source's right, reversed front and up axes, so the host gets z up. With the
    // default axes a point (1, 2, 3) becomes (1, -3, 2).
    Xform m;
    for (int c = 0; c < 3; ++c) {
      m.m[0][c] = coord[c] * scale;
      m.m[1][c] = -front[c] * scale;
      m.m[2][c] = up[c] * scale;
    }
    out_->toHost = m;
  }

  // Walks depth first and appends a node before its children. The root is therefore node 0 and a
  // parent's index is always below its child's, which PickJoints and ReadClips rely on.
  void Flatten(const aiNode* node, int parent) {
    FlatNode f;
    f.node = node;
    f.parent = parent;
    const Xform local = FromAi(node->mTransformation);
    f.global = parent >= 0 ? Multiply(nodes_[parent].global, local) : local;
    const int index = static_cast<int>(nodes_.size());
    nodes_.push_back(f);
    // When several nodes share a name, the first in walk order keeps it, and bones and channels of
    // that name all go to that node.
    if (!byName_.count(node->mName.C_Str())) byName_[node->mName.C_Str()] = index;
    for (unsigned c = 0; c < node->mNumChildren; ++c) Flatten(node->mChildren[c], index);
  }

  // A joint is a node that a mesh bone names, or one that an animation moves, apart from the root
  // and nodes holding meshes. Every bone and channel name is checked here, so the later lookups
  // with at() cannot throw.
  bool PickJoints(std::string* error) {
    std::vector<char> isJoint(nodes_.size(), 0);
    for (unsigned m = 0; m < scene_->mNumMeshes; ++m) {
      const aiMesh* mesh = scene_->mMeshes[m];
      for (unsigned b = 0; b < mesh->mNumBones; ++b) {
        const auto it = byName_.find(mesh->mBones[b]->mName.C_Str());
        if (it == byName_.end()) {
          return Fail(error, "mesh \"" + std::string(mesh->mName.C_Str()) + "\": bone \"" +
                                 mesh->mBones[b]->mName.C_Str() +
                                 "\": missing joint: no node has that name");
        }
        isJoint[it->second] = 1;
      }
    }
    for (unsigned a = 0; a < scene_->mNumAnimations; ++a) {
      const aiAnimation* anim = scene_->mAnimations[a];
      for (unsigned c = 0; c < anim->mNumChannels; ++c) {
        const auto it = byName_.find(anim->mChannels[c]->mNodeName.C_Str());
        if (it == byName_.end()) {
          return Fail(error, "animation \"" + std::string(anim->mName.C_Str()) +
                                 "\": channel \"" + anim->mChannels[c]->mNodeName.C_Str() +
                                 "\": missing joint: no node has that name");
        }
        // The scene root and mesh nodes carry no bone.
        if (it->second != 0 && nodes_[it->second].node->mNumMeshes == 0) isJoint[it->second] = 1;
      }
    }
    // Maps a node to its joint, -1 for none. If only nodes 1 and 3 are joints, four nodes give -1,
    // 0, -1, 1.
    jointOf_.assign(nodes_.size(), -1);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      if (!isJoint[i]) continue;
      ImportJoint j;
      j.sourceName = nodes_[i].node->mName.C_Str();
      j.sourceIndex = static_cast<int>(i);
      // The parent is the nearest ancestor that is a joint; nodes between them are skipped.
      // Ancestors come earlier in the list, so their numbers are already set.
      for (int p = nodes_[i].parent; p >= 0; p = nodes_[p].parent) {
        if (jointOf_[p] >= 0) {
          j.parent = jointOf_[p];
          break;
        }
      }
      // The node's rest placement serves until ReadMesh finds a bone offset for the joint, which
      // then replaces it.
      j.bindWorld = nodes_[i].global;
      jointOf_[i] = static_cast<int>(out_->joints.size());
      out_->joints.push_back(j);
      jointNodes_.push_back(static_cast<int>(i));
    }
    return true;
  }

  bool ReadMeshes(std::string* error) {
    // One flag per joint, shared by all meshes, so the first mesh that names a joint sets its bind
    // pose and later ones leave it.
    std::vector<char> bound(out_->joints.size(), 0);
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
      const aiNode* node = nodes_[n].node;
      // A mesh used by several nodes is read once for each, since its vertices are placed by the
      // node.
      for (unsigned k = 0; k < node->mNumMeshes; ++k) {
        if (node->mMeshes[k] >= scene_->mNumMeshes) continue;
        const aiMesh* mesh = scene_->mMeshes[node->mMeshes[k]];
        if (!ReadMesh(static_cast<int>(n), mesh, &bound, error)) return false;
      }
    }
    return true;
  }

  bool ReadMesh(int n, const aiMesh* mesh, std::vector<char>* bound, std::string* error) {
    const Xform& place = nodes_[n].global;
    ImportMesh m;
    m.name = mesh->mName.length > 0 ? mesh->mName.C_Str() : nodes_[n].node->mName.C_Str();
    if (m.name.empty()) m.name = "Mesh_" + std::to_string(out_->meshes.size());
    const std::string label = "mesh \"" + m.name + "\"";
    m.material = static_cast<int>(mesh->mMaterialIndex);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D& p = mesh->mVertices[v];
      m.positions.push_back(TransformPoint(place, {p.x, p.y, p.z}));
      if (mesh->HasNormals()) {
        const aiVector3D& q = mesh->mNormals[v];
        // The node's matrix may scale, so the normal is brought back to length 1. A zero normal
        // stays zero, which avoids a division by zero.
        Vec3d nn = TransformVector(place, {q.x, q.y, q.z});
        const double len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
        if (len > 0.0) nn = {nn[0] / len, nn[1] / len, nn[2] / len};
        m.normals.push_back(nn);
      }
      if (mesh->HasTextureCoords(0)) {
        // The vertical texture coordinate is turned over: 0.25 becomes 0.75.
        m.uvs.push_back({mesh->mTextureCoords[0][v].x, 1.0 - mesh->mTextureCoords[0][v].y});
      }
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      // Triangulation leaves points and lines as they are; they have no surface and are dropped.
      if (face.mNumIndices != 3) continue;
      for (unsigned c = 0; c < 3; ++c) {
        if (face.mIndices[c] >= mesh->mNumVertices) {
          return Fail(error, label + ": face " + std::to_string(f) + ": index " +
                                 std::to_string(face.mIndices[c]) +
                                 " is not below the vertex count");
        }
        m.triangles.push_back(face.mIndices[c]);
      }
    }
    if (mesh->mNumAnimMeshes > 0) {
      out_->notices.push_back(label + ": its morph targets are not carried");
    }
    if (mesh->mNumBones > 0) {
      m.weights.assign(mesh->mNumVertices, {});
      for (unsigned b = 0; b < mesh->mNumBones; ++b) {
        const aiBone* bone = mesh->mBones[b];
        const int j = jointOf_[byName_.at(bone->mName.C_Str())];
        if (!(*bound)[j]) {
          (*bound)[j] = 1;
          // The offset takes mesh space to bone space, so its inverse, placed by the node, is the
          // bone's world matrix at binding. Bone world × offset × vertex then gives place ×
          // vertex, the very position stored above.
          out_->joints[j].bindWorld = Multiply(place, Inverse(FromAi(bone->mOffsetMatrix)));
        }
        for (unsigned w = 0; w < bone->mNumWeights; ++w) {
          const aiVertexWeight& vw = bone->mWeights[w];
          if (vw.mVertexId >= mesh->mNumVertices) {
            return Fail(error, label + ": bone \"" + std::string(bone->mName.C_Str()) +
                                   "\": vertex " + std::to_string(vw.mVertexId) +
                                   " is not below the vertex count");
          }
          // Written as a negated comparison so that a NaN, for which every comparison is false, is
          // refused too.
          if (!(vw.mWeight >= 0.0f)) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(vw.mWeight));
            return Fail(error, label + " vertex " + std::to_string(vw.mVertexId) + ": bone \"" +
                                   bone->mName.C_Str() + "\": weight " + text +
                                   " is below 0 or not a number");
          }
          // Zero weights are left out after the checks, so a vertex may end with no links; the sum
          // of the others is not adjusted here.
          if (vw.mWeight == 0.0f) continue;
          m.weights[vw.mVertexId].push_back({j, vw.mWeight});
        }
      }
    } else {
      // A mesh without bones follows the nearest joint at or above its node; if there is none,
      // rigidJoint keeps its default.
      for (int a = n; a >= 0; a = nodes_[a].parent) {
        if (jointOf_[a] >= 0) {
          m.rigidJoint = jointOf_[a];
          break;
        }
      }
    }
    out_->meshes.push_back(std::move(m));
    return true;
  }

  bool ReadMaterials() {
    // Keeps the closing slash, so "models/a.fbx" gives "models/"; a bare file name gives an empty
    // folder.
    const std::string folder = path_.find('/') == std::string::npos
                                   ? std::string()
                                   : path_.substr(0, path_.find_last_of('/') + 1);
    // Maps a texture's name in the source to its image index, so materials that share a texture
    // share one image. Textures that could not be read are not entered, and each material using
    // one gets its own notice.
    std::map<std::string, int> images;
    for (unsigned i = 0; i < scene_->mNumMaterials; ++i) {
      const aiMaterial* mat = scene_->mMaterials[i];
      ImportMaterial out;
      aiString name;
      out.name = mat->Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0
                     ? name.C_Str()
                     : "Material_" + std::to_string(i);
      aiString file;
      // The base colour texture is preferred, and the diffuse one is asked for only when it is
      // missing.
      if (mat->GetTexture(aiTextureType_BASE_COLOR, 0, &file) != AI_SUCCESS &&
          mat->GetTexture(aiTextureType_DIFFUSE, 0, &file) != AI_SUCCESS) {
        out_->materials.push_back(out);
        continue;
      }
      const std::string key = file.C_Str();
      const auto seen = images.find(key);
      if (seen != images.end()) {
        out.image = seen->second;
        out_->materials.push_back(out);
        continue;
      }
      ImportImage image;
      if (const aiTexture* embedded = scene_->GetEmbeddedTexture(file.C_Str())) {
        // A height of 0 means pcData holds a whole compressed image file and mWidth is its size in
        // bytes. Raw texels leave the data empty and end in the notice below.
        if (embedded->mHeight == 0) {
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(embedded->pcData);
          image.data.assign(bytes, bytes + embedded->mWidth);
        }
      } else {
        std::string p = key;
        std::replace(p.begin(), p.end(), '\\', '/');
        std::ifstream in(p.size() > 0 && p[0] == '/' ? p : folder + p, std::ios::binary);
        // Second try: the bare file name beside the source. A stored "C:\art\skin.png" is thus
        // still found when skin.png lies in the source's folder.
        if (!in) in.open(folder + p.substr(p.find_last_of('/') + 1), std::ios::binary);
        if (in) image.data.assign(std::istreambuf_iterator<char>(in), {});
      }
      if (image.data.empty()) {
        out_->notices.push_back("material \"" + out.name + "\": its texture \"" + key +
                                "\" cannot be read; left untextured");
        out_->materials.push_back(out);
        continue;
      }
      std::string stem = key.substr(key.find_last_of("/\\") + 1);
      stem = stem.substr(0, stem.find('.'));
      // The stem ends at the first dot, so "skin.v2.png" gives "skin". Assimp names embedded
      // textures by number, as in "*0", and those get a made-up name.
      image.name = stem.empty() || stem[0] == '*' ? "image_" + std::to_string(out_->images.size())
                                                  : stem;
      out.image = static_cast<int>(out_->images.size());
      images[key] = out.image;
      out_->images.push_back(std::move(image));
      out_->materials.push_back(out);
    }
    return true;
  }

  // Samples each animation at the output rate into one world matrix per joint and frame. SetAxes'
  // matrix is not applied here, nor to the meshes; both stay in the source's axes.
  bool ReadClips(std::string* error) {
    for (unsigned a = 0; a < scene_->mNumAnimations; ++a) {
      const aiAnimation* anim = scene_->mAnimations[a];
      const std::string label = "animation \"" + std::string(anim->mName.C_Str()) + "\"";
      // Key times are in ticks; a source that gives no rate is read at 25 ticks a second.
      const double tps = anim->mTicksPerSecond > 0.0 ? anim->mTicksPerSecond : 25.0;
      double t0 = 0.0, t1 = 0.0;
      bool any = false;
      // Widens the clip's span to take in a key time. The first key sets both ends, so a clip that
      // starts at tick 10 does not stretch back to 0.
      auto extend = [&](double t) {
        t0 = any ? std::min(t0, t) : t;
        t1 = any ? std::max(t1, t) : t;
        any = true;
      };
      for (unsigned c = 0; c < anim->mNumChannels; ++c) {
        const aiNodeAnim* ch = anim->mChannels[c];
        for (unsigned k = 0; k < ch->mNumPositionKeys; ++k) extend(ch->mPositionKeys[k].mTime);
        for (unsigned k = 0; k < ch->mNumRotationKeys; ++k) extend(ch->mRotationKeys[k].mTime);
        for (unsigned k = 0; k < ch->mNumScalingKeys; ++k) extend(ch->mScalingKeys[k].mTime);
      }
      if (!any) return Fail(error, label + ": the clip has no keys");
      const double fps = out_->frameRate;
      ImportClip clip;
      clip.name = anim->mName.C_Str();
      clip.startTime = t0 / tps;
      clip.hasKeys = true;
      // One frame more than there are steps: 1 second at 30 gives 31 frames, and 1.01 seconds
      // gives 32. The small subtraction keeps rounding noise from adding a frame, and a clip whose
      // keys share one time gets a single frame.
      clip.frameCount = static_cast<int>(std::ceil((t1 - t0) / tps * fps - 1e-6)) + 1;
      clip.world.assign(out_->joints.size(), std::vector<Xform>(clip.frameCount));
      // Covers all nodes, not just joints: a moving root or mesh node still carries the joints
      // below it. If a node has two channels, the later one wins.
      std::vector<const aiNodeAnim*> channelOf(nodes_.size(), nullptr);
      for (unsigned c = 0; c < anim->mNumChannels; ++c) {
        channelOf[byName_.at(anim->mChannels[c]->mNodeName.C_Str())] = anim->mChannels[c];
      }
      std::vector<Xform> global(nodes_.size());
      for (int f = 0; f < clip.frameCount; ++f) {
        // Frames step by tps / fps ticks: at 25 ticks and 30 frames a second, frame 6 lies 5 ticks
        // after t0. The last frame sits exactly on t1, so the final step may be shorter.
        const double t = f == clip.frameCount - 1 ? t1 : std::min(t0 + f * tps / fps, t1);
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
          const Xform local = channelOf[i] != nullptr ? SampleNode(*nodes_[i].node, *channelOf[i], t)
                                                      : FromAi(nodes_[i].node->mTransformation);
          // The parent's entry already belongs to this frame, because parents come first in the
          // list.
          global[i] = nodes_[i].parent >= 0 ? Multiply(global[nodes_[i].parent], local) : local;
        }
        for (std::size_t j = 0; j < jointNodes_.size(); ++j) {
          clip.world[j][f] = global[jointNodes_[j]];
        }
      }
      out_->clips.push_back(std::move(clip));
    }
    return true;
  }

  // Finds the key at or before t and how far t lies towards the next one. Keys must be in time
  // order. With keys at 0, 10 and 20, t = 15 gives key 1 and 0.5; times outside the keys hold the
  // first or last one.
  template <typename Key>
  static std::pair<std::size_t, double> Bracket(const Key* keys, unsigned n, double t) {
    if (n == 0 || t <= keys[0].mTime) return {0, 0.0};
    // Motion capture holds thousands of keys a channel: search, do not scan.
    const Key* after = std::upper_bound(keys, keys + n, t,
                                        [](double time, const Key& k) { return time < k.mTime; });
    if (after == keys + n) return {n - 1, 0.0};
    const std::size_t k = static_cast<std::size_t>(after - keys) - 1;
    const double dt = keys[k + 1].mTime - keys[k].mTime;
    return {k, dt > 0.0 ? (t - keys[k].mTime) / dt : 0.0};
  }

  static Xform SampleNode(const aiNode& node, const aiNodeAnim& ch, double t) {
    aiVector3D restScale, restPos;
    aiQuaternion restRot;
    // Position, rotation and scale start from the node's rest transform, so a part without keys
    // keeps its rest value.
    node.mTransformation.Decompose(restScale, restRot, restPos);
    Vec3d pos{restPos.x, restPos.y, restPos.z}, scale{restScale.x, restScale.y, restScale.z};
    Quatd rot{restRot.x, restRot.y, restRot.z, restRot.w};
    auto lerp = [](const aiVectorKey* keys, unsigned n, double time) {
      const auto [k, u] = Bracket(keys, n, time);
      const aiVector3D& a = keys[k].mValue;
      // On the last key there is no next one, so it is blended with itself. The callers check for
      // keys first, since n - 1 would wrap round at 0.
      const aiVector3D& b = keys[std::min<std::size_t>(k + 1, n - 1)].mValue;
      return Vec3d{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
    };
    if (ch.mNumPositionKeys > 0) pos = lerp(ch.mPositionKeys, ch.mNumPositionKeys, t);
    if (ch.mNumScalingKeys > 0) scale = lerp(ch.mScalingKeys, ch.mNumScalingKeys, t);
    if (ch.mNumRotationKeys > 0) {
      const auto [k, u] = Bracket(ch.mRotationKeys, ch.mNumRotationKeys, t);
      const aiQuaternion& a = ch.mRotationKeys[k].mValue;
      const aiQuaternion& b =
          ch.mRotationKeys[std::min<std::size_t>(k + 1, ch.mNumRotationKeys - 1)].mValue;
      rot = Slerp({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, u);
    }
    return ComposeTrs(pos, rot, scale);
  }

  // Borrowed from the Importer in ReadWithAssimp, which must outlive this object.
  const aiScene* scene_;
  std::string path_;
  ReadOptions options_;
  ImportSource* out_;
  std::vector<FlatNode> nodes_;
  std::map<std::string, int> byName_;
  std::vector<int> jointOf_;
  // The reverse of jointOf_: the node index of each joint, in the order of out_->joints.
  std::vector<int> jointNodes_;
};

}  // namespace

// On failure error says why and out may be partly filled, so only the return value tells whether
// it can be used.
bool ReadWithAssimp(const std::string& path, const ReadOptions& options, ImportSource* out,
                    std::string* error) {
  *out = ImportSource{};
  out->path = path;
  // The importer owns the scene and frees it on return; everything kept is copied into out before
  // then.
  Assimp::Importer importer;
  // One node a bone: pivot helper nodes would take the channels away from the bones.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
  if (scene == nullptr || scene->mRootNode == nullptr) {
    std::string why = importer.GetErrorString();
    if (why.empty()) why = "no reason given";
    *error = path + ": Assimp refuses it: " + why;
    return false;
  }
  AssimpReader reader(scene, path, options, out);
  return reader.Run(error);
}

}  // namespace tervalo::interchange
