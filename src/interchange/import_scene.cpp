/*
 * Turns an imported character, and further motion sources if given, into JSON scene texts: one
 * with the bind pose, meshes and materials, and one for each clip or part of a clip. PlanScenes
 * clears the plan and runs a Planner, which fixes the size factor, names the bones, writes the
 * character, then adds the character's own clips and last those of the motion sources. That order
 * is needed, since later steps read the factor, frame and bone list set by earlier ones. Errors
 * stop the run with a reason, while lesser trouble becomes a notice in the plan.
 */
#include "interchange/import_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "text/json_writer.h"

namespace tervalo::interchange {
namespace {

using text::JsonWriter;

constexpr double kPi = 3.14159265358979323846;
// The animation exporter's tolerance for an unchanged position (host units).
constexpr double kPositionTolerance = 0.001;

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Different source names
// can therefore come out equal; MakeBones and AddMesh number such repeats.
std::string CleanName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    // Plain char may be signed, and then bytes from 0x80 up would be negative and pass for control
    // characters or miss the upper test.
    const auto u = static_cast<unsigned char>(c);
    out += c == '"' ? '\'' : (u < 0x20 || u >= 0x80) ? '_' : c;
  }
  // The plug-ins' name buffer holds 255 bytes.
  if (out.size() > 200) out.resize(200);
  return out;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the first dot, so "walk.v2.fbx" gives "walk" and ".fbx" gives an empty stem, for which
// Run has a fallback.
std::string StemOf(const std::string& path) {
  const std::string base = BaseName(path);
  const std::size_t dot = base.find('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// The host's transforms of one source: file axes and units times the user's scale.
struct HostFrame {
  // Includes the size factor. Mesh points go through it whole, while bones go through Bone.
  Xform toHost;
  Xform fromHost;
  // Changes the basis on both sides, so a joint unrotated in the file is unrotated in the host
  // too, and the uniform scale cancels out of the axes but stays in the position. With y up and
  // centimetres in the file, an unrotated joint at (0, 100, 0) lands at (0, 0, 1) for a factor of
  // 1. RigidPart then drops scale the joint itself carried.
  Xform Bone(const Xform& world) const {
    return RigidPart(Multiply(Multiply(toHost, world), fromHost));
  }
};

HostFrame FrameFor(const ImportSource& s, double factor) {
  HostFrame f;
  f.toHost = s.toHost;
  // Only the 3 x 3 part is scaled, which is enough because toHost is a rotation times a uniform
  // scale, with no translation.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) f.toHost.m[r][c] *= factor;
  }
  f.fromHost = Inverse(f.toHost);
  return f;
}

// Multiplying parentWorld by the result gives world back. With no rotation, a parent at z = 1 and
// a child at z = 3 give a local z of 2.
Xform Local(const Xform& parentWorld, const Xform& world) {
  return Multiply(Inverse(parentWorld), world);
}

// Scene text is streamed, compact, with a line a node (and a line a key in the motions): the
// scenes of long clips hold a key a bone a frame, and a document tree of them costs far more
// than the text. A value the host cannot hold (NaN, infinity) is written as 0.
JsonWriter SceneWriter() {
  return JsonWriter({.strings = text::JsonStrings::kUtf8,
                     .doubles = text::JsonDoubles::kShortest,
                     .layout = text::JsonLayout::kCompact,
                     .nonFiniteAsZero = true});
}

void Vec(JsonWriter& json, double a, double b, double c) {
  json.BeginArray();
  json.Double(a);
  json.Double(b);
  json.Double(c);
  json.EndArray();
}

void Vec(JsonWriter& json, const Vec3d& v) { Vec(json, v[0], v[1], v[2]); }

// Host matrix rows (row vectors): the images of the axes, then the translation.
void MatrixRows(JsonWriter& json, const Xform& m) {
  json.BeginArray();
  for (int r = 0; r < 4; ++r) {
    const int c = r < 3 ? r : 3;
    // Column c of the column-vector matrix becomes a row of the host's, and the constant bottom
    // row is not written.
    Vec(json, m.m[0][c], m.m[1][c], m.m[2][c]);
  }
  json.EndArray();
}

// {"frame": f, "axis": [...], "angle": degrees}, right-hand, of a rigid matrix's rotation
void RotationKey(JsonWriter& json, const Xform& m, int frame) {
  Quatd q = RotationOf(m);
  // Negating the whole quaternion keeps the rotation and makes w non-negative, which holds the
  // angle to 0 to 180 degrees.
  if (q[3] < 0.0) q = {-q[0], -q[1], -q[2], -q[3]};
  const double s = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  json.BeginObject();
  json.Key("frame");
  json.Int(frame);
  json.Key("axis");
  // Without a turn the axis is undefined and dividing by s would give NaN, so a fixed axis with
  // angle 0 is written.
  if (s > 1e-12) {
    Vec(json, q[0] / s, q[1] / s, q[2] / s);
    json.Key("angle");
    // s is the sine and q[3] the cosine of half the angle. For a quarter turn both are about
    // 0.7071, so atan2 gives 45 degrees, doubled to 90. Unlike acos, atan2 stays exact for small
    // angles.
    json.Double(2.0 * std::atan2(s, q[3]) * 180.0 / kPi);
  } else {
    Vec(json, 0.0, 0.0, 1.0);
    json.Key("angle");
    json.Double(0.0);
  }
  json.EndObject();
}

// The document's opening members; the object stays open.
void Header(JsonWriter& json, int lastFrame, double frameRate) {
  json.BeginObject();
  json.Key("format");
  json.String("tervalo-scene");
  json.Key("version");
  json.Int(1);
  json.Key("frameRate");
  json.Int(static_cast<int>(frameRate));
  json.Key("ticksPerFrame");
  json.Int(160);
  json.Key("animationRange");
  json.BeginArray();
  // Both ends count as frames, so the character, with lastFrame 0, has a range of one frame.
  json.Int(0);
  json.Int(lastFrame);
  json.EndArray();
}

// Compares the rotation entries and the translation one by one. The bottom row is skipped because
// rigid matrices share it. AddMotion uses this to tell whether a bone needs keys, with a much
// tighter limit than the one in Changes.
bool SameRigid(const Xform& a, const Xform& b) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-9) return false;
    }
  }
  return true;
}

// Whether the animation exporter would key a bone between frames a and b: a moved position or
// a rotation change it does not take for the identity.
bool Changes(const Xform& a, const Xform& b) {
  for (int r = 0; r < 3; ++r) {
    if (std::fabs(a.m[r][3] - b.m[r][3]) > kPositionTolerance) return true;
  }
  Quatd qa = RotationOf(a), qb = RotationOf(b);
  // b relative to a
  const Quatd d = {qa[3] * qb[0] - qa[0] * qb[3] - qa[1] * qb[2] + qa[2] * qb[1],
                   qa[3] * qb[1] + qa[0] * qb[2] - qa[1] * qb[3] - qa[2] * qb[0],
                   qa[3] * qb[2] - qa[0] * qb[1] + qa[1] * qb[0] - qa[2] * qb[3], 0.0};
  // The vector part is the axis times the sine of half the angle, so 1e-6 stands for a turn of
  // about 2e-6 radians. fabs makes d and -d count alike, and the scalar part is left at 0 because
  // nothing reads it.
  return std::fabs(d[0]) > 1e-6 || std::fabs(d[1]) > 1e-6 || std::fabs(d[2]) > 1e-6;
}

// A bone has the same index as the joint it came from, so parent indices and the rows of a
// character clip's world table fit both lists.
struct Bone {
  std::string name;
  int parent = -1;  // bone index
  Xform bind;       // host world at the bind, rigid
};

// Holds the state of one PlanScenes call. It refers to the character and the plan without owning
// them, so both must outlive it, and Run is meant to be called once, since the name sets and bone
// list only grow.
class Planner {
 public:
  Planner(const ImportSource& character, const SceneSettings& settings, ScenePlan* plan)
      : src_(character), settings_(settings), plan_(plan) {}

  bool Run(const std::vector<const ImportSource*>& motions, std::string* error) {
    // Joints or meshes alone are enough: a skeleton without meshes still makes a character scene
    // and can take motions.
    if (src_.joints.empty() && src_.meshes.empty()) {
      *error = src_.path + ": holds no joints and no meshes: no character to import";
      return false;
    }
    plan_->name = FileStemFor(StemOf(src_.path));
    // FileStemFor replaces characters and never drops them, so the name is empty only when the
    // path's stem is.
    if (plan_->name.empty()) plan_->name = "Character";
    // This assigns, so it must come before the steps that append notices of their own.
    plan_->notices = src_.notices;
    Fit();
    MakeBones();
    if (!MakeCharacter(error)) return false;
    for (std::size_t c = 0; c < src_.clips.size(); ++c) {
      // Clips hold world matrices but scenes want each bone relative to its parent, so the local
      // matrices are worked out here for AddMotion.
      std::vector<std::vector<Xform>> locals(bones_.size());
      for (std::size_t b = 0; b < bones_.size(); ++b) {
        const ImportClip& clip = src_.clips[c];
        locals[b].resize(clip.frameCount);
        for (int f = 0; f < clip.frameCount; ++f) {
          const Xform w = frame_.Bone(clip.world[b][f]);
          // The parent goes through Bone as well, so scale on the parent joint does not distort
          // the child's offset.
          locals[b][f] = bones_[b].parent < 0
                             ? w
                             : Local(frame_.Bone(clip.world[bones_[b].parent][f]), w);
        }
      }
      if (!AddMotion(src_, src_.clips[c], c, locals, error)) return false;
    }
    // The character's own clips have claimed their motion names by now, so on a clash the motion
    // source's clip gets the number.
    for (const ImportSource* m : motions) {
      if (!BindMotionSource(*m, error)) return false;
    }
    return true;
  }

 private:
  // The unit factor: the user's scale, or the factor that makes the bind pose H tall.
  void Fit() {
    factor_ = settings_.scale;
    // Measured at factor 1, since the wanted factor follows from the measured height.
    HostFrame unit = FrameFor(src_, 1.0);
    double lo = 0, hi = 0;
    bool any = false;
    auto take = [&](const Vec3d& p) {
      const double z = TransformPoint(unit.toHost, p)[2];
      // The first point sets both bounds; starting from 0 would wrongly count the origin as part
      // of the body.
      lo = any ? std::min(lo, z) : z;
      hi = any ? std::max(hi, z) : z;
      any = true;
    };
    for (const ImportMesh& m : src_.meshes) {
      for (const Vec3d& p : m.positions) take(p);
    }
    // Without a single mesh vertex, the joint origins at the bind stand in for the body.
    if (!any) {
      for (const ImportJoint& j : src_.joints) {
        take({j.bindWorld.m[0][3], j.bindWorld.m[1][3], j.bindWorld.m[2][3]});
      }
    }
    const double tall = hi - lo;
    // A requested height wins over the scale, unless the character is flat and has nothing to
    // divide by. For a body 1.8 tall and a height of 5 the factor is about 2.78, and plan_->height
    // comes out as 5.
    if (settings_.height > 0.0 && tall > 0.0) factor_ = settings_.height / tall;
    plan_->height = tall * factor_;
    frame_ = FrameFor(src_, factor_);
    // The motion tool's camera stands 10 units from the origin and sees 100 deep.
    if (plan_->height > 20.0) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the character is %.4g units tall; the motion tool's camera frames about 5 "
                    "(--height 5 fits it)",
                    plan_->height);
      plan_->notices.push_back(text);
    }
  }

  void MakeBones() {
    std::set<std::string> used;
    for (const ImportJoint& j : src_.joints) {
      Bone b;
      b.name = BoneNameFor(j.sourceName, j.sourceIndex);
      std::string unique = b.name;
      // Nodes refer to their parents and skins to their bones by name, so names must be unique.
      // Two joints called "Hand" become "Bip01 Hand" and "Bip01 Hand_2"; a number already taken is
      // passed over.
      for (int k = 2; used.count(unique); ++k) unique = b.name + "_" + std::to_string(k);
      b.name = unique;
      used.insert(b.name);
      // BindMotionSource finds bones through this map. Of several joints with one name the first
      // keeps the plain form, so a motion joint of that name drives the first.
      if (!byName_.count(b.name)) byName_[b.name] = static_cast<int>(bones_.size());
      b.parent = j.parent;
      b.bind = frame_.Bone(j.bindWorld);
      bones_.push_back(b);
    }
    usedNames_ = used;
    plan_->bones = static_cast<int>(bones_.size());
  }

  // The node's members up to its object; the node stays open.
  void BoneNodeStart(JsonWriter& json, const Bone& b) const {
    json.BeginObject();
    json.Key("name");
    json.String(b.name);
    if (b.parent >= 0) {
      // A root bone gets no parent member. The name is looked up only after MakeBones is done, so
      // a parent may stand after its child in the list.
      json.Key("parent");
      json.String(bones_[b.parent].name);
    }
    json.Key("object");
    json.String("biped");
  }

  // Writes a bone that needs no keys: all bones of the character scene, and in a motion those that
  // rest at their bind.
  void BoneNodeWithMatrix(JsonWriter& json, int b) const {
    BoneNodeStart(json, bones_[b]);
    json.Key("matrix");
    MatrixRows(json, BindLocal(b));
    json.EndObject();
  }

  // Both matrices are already rigid and in host space, so the result is rigid too. A root's local
  // matrix is its world matrix.
  Xform BindLocal(int b) const {
    return bones_[b].parent < 0 ? bones_[b].bind : Local(bones_[bones_[b].parent].bind, bones_[b].bind);
  }

  // Builds one document in a fixed order: materials, then bones, then meshes. The text reaches the
  // plan only at the end, so a failing mesh leaves no character text behind.
  bool MakeCharacter(std::string* error) {
    JsonWriter json = SceneWriter();
    Header(json, 0, src_.frameRate);
    json.LineBreak(0);
    json.Key("materials");
    json.BeginArray();
    // Entries of materials without an image stay empty, which AddMesh reads as untextured.
    std::vector<std::string> materialName(src_.materials.size());
    int materialCount = 0;
    std::set<std::string> textureFiles;
    for (std::size_t i = 0; i < src_.materials.size(); ++i) {
      const ImportMaterial& m = src_.materials[i];
      if (m.image < 0) continue;
      const ImportImage& image = src_.images[m.image];
      std::string file = FileStemFor(plan_->name + "_" + image.name);
      std::string unique = file;
      for (int k = 2; textureFiles.count(unique); ++k) unique = file + "_" + std::to_string(k);
      // One image used by two materials becomes one file.
      bool shared = false;
      // Images are compared by address, so materials share a file only when they point at the same
      // element of src_.images. Equal bytes in two elements still give two files.
      for (const TextureOut& t : plan_->textures) {
        if (t.image == &image) {
          // Takes the stem back out of the file name by dropping the four characters of ".tga",
          // since the suffix is added again below.
          unique = t.fileName.substr(0, t.fileName.size() - 4);
          shared = true;
        }
      }
      if (!shared) {
        textureFiles.insert(unique);
        // The plan keeps a pointer into the source's image list, so the source must outlive the
        // plan and its images must not move.
        plan_->textures.push_back({unique + ".tga", &image});
      }
      if (materialCount++ > 0) json.LineBreak(0);
      materialName[i] = "material_" + std::to_string(i);
      json.BeginObject();
      json.Key("name");
      json.String(materialName[i]);
      json.Key("maps");
      json.BeginArray();
      json.BeginObject();
      json.Key("bitmap");
      json.String(unique + ".tga");
      json.EndObject();
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.LineBreak(0);
    json.Key("nodes");
    json.BeginArray();
    for (std::size_t b = 0; b < bones_.size(); ++b) {
      json.LineBreak(0);
      BoneNodeWithMatrix(json, static_cast<int>(b));
    }
    // Starting from the bone names keeps a mesh from taking the name of a bone, which parents and
    // skins refer to.
    std::set<std::string> meshNames = usedNames_;
    for (const ImportMesh& m : src_.meshes) {
      if (!AddMesh(m, materialName, &meshNames, json, error)) return false;
    }
    json.LineBreak(0);
    json.EndArray();
    json.EndObject();
    plan_->character.fileName = plan_->name + ".scene.json";
    plan_->character.text = json.TakeText();
    return true;
  }

  // Each piece of the mesh as a node of the open "nodes" array.
  bool AddMesh(const ImportMesh& m, const std::vector<std::string>& materialName,
               std::set<std::string>* names, JsonWriter& json, std::string* error) {
    const std::string label = src_.path + ": mesh \"" + m.name + "\"";
    if (m.triangles.empty()) {
      // An empty mesh is not an error; the other meshes still go out.
      plan_->notices.push_back("mesh \"" + m.name + "\": no triangles; left out");
      return true;
    }
    // Weights: checked, merged per bone, and (unless kept) scaled to sum 1.
    std::vector<std::vector<ImportWeight>> weights = m.weights;
    int scaled = 0, unbound = 0;
    // An unskinned mesh has no rows here, so the loop, its checks and the notices after it do
    // nothing.
    for (std::size_t v = 0; v < weights.size(); ++v) {
      double sum = 0.0;
      for (const ImportWeight& w : weights[v]) {
        // Comparisons with NaN are false, so the negated test catches NaN as well as negative
        // weights; isfinite catches infinity.
        if (!(w.weight >= 0.0) || !std::isfinite(w.weight)) {
          char text[64];
          std::snprintf(text, sizeof text, "%g", w.weight);
          *error = label + " vertex " + std::to_string(v) + ": weight " + text +
                   " is below 0 or not a number";
          return false;
        }
        // Physique indexes bones_ with this value unchecked, so a bad index has to stop here.
        if (w.joint < 0 || w.joint >= static_cast<int>(bones_.size())) {
          *error = label + " vertex " + std::to_string(v) + ": missing joint " +
                   std::to_string(w.joint);
          return false;
        }
        sum += w.weight;
      }
      // Dividing by a zero sum would give NaN, so the vertex is counted and left as it is.
      if (sum <= 0.0) {
        ++unbound;
        continue;
      }
      // Weights 0.5 and 0.3 sum to 0.8 and become 0.625 and 0.375. The vertex is counted even when
      // weights are kept, because the notice covers both cases.
      if (std::fabs(sum - 1.0) > 1e-6) {
        ++scaled;
        if (!settings_.keepWeights) {
          for (ImportWeight& w : weights[v]) w.weight /= sum;
        }
      }
      plan_->maxWeightsPerVertex =
          std::max(plan_->maxWeightsPerVertex, static_cast<int>(weights[v].size()));
    }
    if (scaled > 0) {
      plan_->notices.push_back(
          "mesh \"" + m.name + "\": " + std::to_string(scaled) +
          " vertices have weights that do not sum to 1" +
          (settings_.keepWeights ? "; kept as they are" : "; scaled to sum 1"));
    }
    if (unbound > 0) {
      plan_->notices.push_back("mesh \"" + m.name + "\": " + std::to_string(unbound) +
                               " vertices have no weight; they follow no bone");
    }
    // A mesh that follows one joint counts as one weight a vertex.
    if (m.weights.empty() && m.rigidJoint >= 0) plan_->maxWeightsPerVertex = std::max(plan_->maxWeightsPerVertex, 1);

    // Pieces of at most kObjectVertexLimit vertices, whole triangles each.
    std::vector<std::vector<std::uint32_t>> pieces(1);
    {
      // The keys are the distinct vertices of the current piece; the mapped value is not used.
      std::map<std::uint32_t, int> seen;
      for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        int fresh = 0;
        for (int c = 0; c < 3; ++c) fresh += seen.count(m.triangles[t + c]) ? 0 : 1;
        // The test comes before the triangle is added, so no triangle is cut. If the limit were 4,
        // triangles 0 1 2 and 2 1 3 would share a piece and 3 4 5 would open the next, since 4 + 2
        // is beyond 4. Vertex 3 is then written in both pieces.
        if (static_cast<int>(seen.size()) + fresh > kObjectVertexLimit) {
          pieces.emplace_back();
          seen.clear();
        }
        for (int c = 0; c < 3; ++c) {
          seen.emplace(m.triangles[t + c], 0);
          pieces.back().push_back(m.triangles[t + c]);
        }
      }
    }
    std::string base = CleanName(m.name);
    if (base.rfind("Bip", 0) == 0) base = "Mesh " + base;  // not taken for a bone
    if (pieces.size() > 1) {
      plan_->notices.push_back("mesh \"" + m.name + "\": " + std::to_string(m.positions.size()) +
                               " vertices are beyond the " + std::to_string(kObjectVertexLimit) +
                               " a TCE object holds; split into " +
                               std::to_string(pieces.size()) + " objects");
    }
    // MeshNode reads uvs and the material name without further checks, so the coordinates, a valid
    // index and a material with an image must all be there.
    const bool textured = !m.uvs.empty() && m.material >= 0 &&
                          m.material < static_cast<int>(materialName.size()) &&
                          !materialName[m.material].empty();
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      std::string name = pieces.size() > 1 ? base + "_" + std::to_string(p + 1) : base;
      std::string unique = name;
      for (int k = 2; names->count(unique); ++k) unique = name + "_" + std::to_string(k);
      names->insert(unique);
      std::map<std::uint32_t, int> remap;
      std::vector<std::uint32_t> order;
      for (const std::uint32_t v : pieces[p]) {
        // emplace succeeds only for a vertex not met before, so order lists each once, by first
        // use. A piece 7 9 4 4 9 8 gives order 7 9 4 8 and corners 0 1 2 2 1 3.
        if (remap.emplace(v, static_cast<int>(order.size())).second) order.push_back(v);
      }
      std::vector<int> corners;  // the piece's triangles, as indices into order
      for (const std::uint32_t v : pieces[p]) corners.push_back(remap[v]);
      MeshNode(json, m, unique, order, corners, textured ? materialName[m.material] : "", weights);
      plan_->meshObjects += 1;
      // Vertices on the border between pieces count once in each, so the total can exceed the
      // source's count.
      plan_->vertices += static_cast<int>(order.size());
    }
    return true;
  }

  // One piece of a mesh as a node of the open "nodes" array, on lines of its own: the vertices
  // `order` (indices into m's), the triangles `corners` (indices into order), textured when
  // `material` names one, skinned by `weights` (m's, checked) or rigid to m's joint.
  void MeshNode(JsonWriter& json, const ImportMesh& m, const std::string& name,
                const std::vector<std::uint32_t>& order, const std::vector<int>& corners,
                const std::string& material,
                const std::vector<std::vector<ImportWeight>>& weights) const {
    const bool textured = !material.empty();
    // Texture vertices are written in the same order as the vertices, so one list of corners
    // serves both "faces" and "textureFaces".
    auto faces = [&] {
      json.BeginArray();
      for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        json.BeginArray();
        for (int c = 0; c < 3; ++c) json.Int(corners[t + c]);
        json.EndArray();
      }
      json.EndArray();
    };
    json.LineBreak(0);
    json.BeginObject();
    json.Key("name");
    json.String(name);
    json.LineBreak(1);
    json.Key("object");
    json.BeginObject();
    json.Key("type");
    json.String("mesh");
    json.LineBreak(2);
    json.Key("vertices");
    json.BeginArray();
    // The node has no matrix of its own: vertices go out in host world space at the bind, with the
    // size factor applied.
    for (const std::uint32_t v : order) Vec(json, TransformPoint(frame_.toHost, m.positions[v]));
    json.EndArray();
    json.LineBreak(2);
    json.Key("faces");
    faces();
    if (textured) {
      json.LineBreak(2);
      json.Key("textureVertices");
      json.BeginArray();
      for (const std::uint32_t v : order) {
        json.BeginArray();
        json.Double(m.uvs[v][0]);
        // The source counts v from the top and the scene from the bottom, so 0.25 becomes 0.75.
        json.Double(1.0 - m.uvs[v][1]);
        json.EndArray();
      }
      json.EndArray();
      json.LineBreak(2);
      json.Key("textureFaces");
      faces();
    }
    if (!m.normals.empty()) {
      json.LineBreak(2);
      json.Key("normals");
      json.BeginArray();
      for (std::size_t i = 0; i < order.size(); ++i) {
        // toHost is a rotation times a uniform scale, so it turns normals correctly without an
        // inverse transpose; only their length needs restoring. A zero normal stays zero.
        Vec3d n = TransformVector(frame_.toHost, m.normals[order[i]]);
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (len > 0.0) n = {n[0] / len, n[1] / len, n[2] / len};
        json.BeginObject();
        json.Key("vertex");
        // The index within this piece, not within the source mesh.
        json.Int(static_cast<std::int64_t>(i));
        json.Key("normal");
        Vec(json, n);
        json.EndObject();
      }
      json.EndArray();
    }
    json.EndObject();
    if (textured) {
      json.LineBreak(1);
      json.Key("material");
      json.String(material);
    }
    // A mesh with neither weights nor a joint gets no modifier, so no bone moves it.
    if ((!m.weights.empty() || m.rigidJoint >= 0) && !order.empty()) {
      json.LineBreak(1);
      json.Key("modifiers");
      json.BeginArray();
      Physique(json, m, order, weights);
      json.EndArray();
    }
    json.EndObject();
  }

  // The Physique modifier of a mesh piece: each vertex of `order` blended by `weights` (none:
  // "{}") or, without weights, rigid to m's joint.
  void Physique(JsonWriter& json, const ImportMesh& m, const std::vector<std::uint32_t>& order,
                const std::vector<std::vector<ImportWeight>>& weights) const {
    json.BeginObject();
    json.Key("type");
    json.String("physique");
    json.Key("vertices");
    json.BeginArray();
    for (const std::uint32_t v : order) {
      json.BeginObject();
      // Whether the source mesh has weights decides for all its vertices, while the values come
      // from the checked and scaled copy. That copy is indexed by source vertex, so it needs a row
      // for each vertex.
      if (!m.weights.empty()) {
        if (!weights[v].empty()) {
          json.Key("blended");
          json.BeginArray();
          for (const ImportWeight& w : weights[v]) {
            json.BeginObject();
            json.Key("bone");
            json.String(bones_[w.joint].name);
            json.Key("weight");
            json.Double(w.weight);
            json.EndObject();
          }
          json.EndArray();
        }
      } else {
        json.Key("rigid");
        // MeshNode has made sure that rigidJoint is not negative before an unweighted mesh gets
        // here.
        json.String(bones_[m.rigidJoint].name);
      }
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }

  // A bone keyed on every frame 0 to last, its local matrix at a frame from localAt(frame), as a
  // node of the open "nodes" array with a line a key.
  template <class LocalAt>
  void KeyedBoneNode(JsonWriter& json, const Bone& b, int last, const LocalAt& localAt) const {
    // Positions and rotations are separate lists, so localAt is asked twice for each frame and
    // must give the same matrix both times.
    BoneNodeStart(json, b);
    json.LineBreak(1);
    json.Key("keys");
    json.BeginObject();
    json.Key("position");
    json.BeginArray();
    for (int f = 0; f <= last; ++f) {
      const Xform& l = localAt(f);
      json.LineBreak(2);
      json.BeginObject();
      json.Key("frame");
      json.Int(f);
      json.Key("value");
      Vec(json, l.m[0][3], l.m[1][3], l.m[2][3]);
      json.EndObject();
    }
    json.EndArray();
    json.LineBreak(1);
    json.Key("rotation");
    json.BeginArray();
    for (int f = 0; f <= last; ++f) {
      json.LineBreak(2);
      RotationKey(json, localAt(f), f);
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
  }

  std::string ClipName(const ImportSource& from, const ImportClip& clip, std::size_t index) {
    std::string name = FileStemFor(clip.name);
    if (name.empty()) {
      // The lone unnamed clip of a motion file takes the file's stem, so "walk.bvh" gives "walk".
      // The character's own unnamed clips become "Anim_0", "Anim_1" and so on, since the file's
      // stem already names the character scene.
      name = from.clips.size() == 1 && &from != &src_ ? FileStemFor(StemOf(from.path))
                                                     : "Anim_" + std::to_string(index);
    }
    // Cut before the test for repeats, because cutting can make two long names equal.
    if (name.size() > 30) name.resize(30);
    std::string unique = name;
    // A motion named like the character would get the same scene file name, so that name counts as
    // taken.
    for (int k = 2; motionNames_.count(unique) || unique == plan_->name; ++k) {
      unique = name + "_" + std::to_string(k);
    }
    motionNames_.insert(unique);
    return unique;
  }

  // locals[bone][frame]: every bone's local matrix (host, rigid) at each clip frame; an empty
  // row holds the bone at its bind.
  bool AddMotion(const ImportSource& from, const ImportClip& clip, std::size_t index,
                 const std::vector<std::vector<Xform>>& locals, std::string* error) {
    const std::string name = ClipName(from, clip, index);
    const int pad = settings_.noPad ? 0 : kMotionPadFrames;
    // The padding at both ends uses up frames too. If the limit were 100 and the pad 10, a part
    // would hold 80 clip frames.
    const int perMotion = kMotionKeyLimit - 2 * pad;
    const int frames = clip.frameCount;
    if (frames + 2 * pad > kMotionKeyLimit) {
      if (settings_.noSplit) {
        int worst = 0, worstCount = -1;
        for (std::size_t b = 0; b < locals.size(); ++b) {
          // Counts the first frame and then each frame that Changes tells from the one before; a
          // bone without a row counts 0. The largest count only picks the bone named in the
          // message, as the clip is refused in any case.
          int count = locals[b].empty() ? 0 : 1;
          for (std::size_t f = 1; f < locals[b].size(); ++f) {
            count += Changes(locals[b][f - 1], locals[b][f]) ? 1 : 0;
          }
          if (count > worstCount) {
            worstCount = count;
            worst = static_cast<int>(b);
          }
        }
        *error = from.path + ": clip \"" + name + "\": bone \"" + bones_[worst].name +
                 "\" needs " + std::to_string(worstCount + 2 * pad) + " keys in " +
                 std::to_string(frames + 2 * pad) + " frames, more than the " +
                 std::to_string(kMotionKeyLimit) + " a motion holds (--no-split)";
        return false;
      }
    }
    std::vector<std::pair<int, int>> parts;  // first clip frame, frame count
    if (frames + 2 * pad <= kMotionKeyLimit) {
      parts.push_back({0, frames});
    } else {
      // Parts share their boundary frame: the motion tool shows a motion's last frame only
      // as the wrap back to its first, so the next part starts on it.
      for (int start = 0; start < frames - 1; start += perMotion - 1) {
        parts.push_back({start, std::min(perMotion, frames - start)});
      }
      plan_->notices.push_back("clip \"" + name + "\": " + std::to_string(frames) +
                               " frames are more than a motion of " +
                               std::to_string(kMotionKeyLimit) + " keys holds; split into " +
                               name + "_1 to " + name + "_" + std::to_string(parts.size()));
    }
    // Gathered over all bones and parts, so the clip gets a single notice.
    bool heldAtBind = false;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const std::string partName = parts.size() > 1 ? name + "_" + std::to_string(p + 1) : name;
      const int first = parts[p].first, count = parts[p].second;
      // Frames count from 0, so 80 clip frames with a pad of 10 end at frame 99.
      const int last = count - 1 + 2 * pad;
      JsonWriter json = SceneWriter();
      Header(json, last, from.frameRate);
      json.LineBreak(0);
      json.Key("nodes");
      json.BeginArray();
      for (std::size_t b = 0; b < bones_.size(); ++b) {
        const Xform bind = BindLocal(static_cast<int>(b));
        json.LineBreak(0);
        if (locals[b].empty()) {
          BoneNodeWithMatrix(json, static_cast<int>(b));
          continue;
        }
        auto at = [&](int frame) -> const Xform& {
          // Clamping repeats the part's first and last frames across the padding. With pad 10 and
          // count 80, frames 0 to 10 give the first clip frame, 50 gives the 41st and 89 to 99
          // give the last.
          return locals[b][first + std::clamp(frame - pad, 0, count - 1)];
        };
        bool constant = true;
        // Each frame is compared with the part's first and not with its neighbour, so a slow drift
        // still counts as movement.
        for (int f = 1; f < count && constant; ++f) constant = SameRigid(at(pad), at(pad + f));
        // A bone that rests at its bind for the whole part needs no keys; its matrix says it all.
        if (constant && SameRigid(at(pad), bind)) {
          BoneNodeWithMatrix(json, static_cast<int>(b));
          continue;
        }
        // Frame 0 holds the bind pose: the exporter leaves out tracks that do not change and
        // the motion tool then poses the bone from its bind, so without it a bone held still
        // away from its bind would lose that pose. The tool never plays frame 0 of a padded
        // motion.
        if (pad == 0 && constant) heldAtBind = true;
        // Only frame 0 gives way to the bind; the other lead-in frames still hold the first clip
        // frame.
        auto key = [&](int f) -> const Xform& { return (pad > 0 && f == 0) ? bind : at(f); };
        KeyedBoneNode(json, bones_[b], last, key);
      }
      json.LineBreak(0);
      json.EndArray();
      json.EndObject();
      plan_->motions.push_back({partName + ".scene.json", json.TakeText()});
      // The frame count leaves out the padding, while the last frame number includes it.
      plan_->motionSummaries.push_back({partName, from.path, count, last});
    }
    if (heldAtBind) {
      plan_->notices.push_back("clip \"" + name +
                               "\": bones held still away from their bind pose take the bind "
                               "pose without the lead-in frames (--no-pad)");
    }
    return true;
  }

  // Ties a motion file to the character by bone name alone. Joint names pass through the same
  // BoneNameFor as the character's, so "Hips" finds "Bip01 Hips" whatever the order of joints in
  // either file. One match is enough to go on.
  bool BindMotionSource(const ImportSource& m, std::string* error) {
    if (m.clips.empty()) {
      *error = m.path + ": holds no clip to bind to the character";
      return false;
    }
    // The motion file brings its own axes and units but takes the character's factor, so its
    // positions fit a character resized by scale or height.
    HostFrame frame = FrameFor(m, factor_);
    std::vector<int> jointOfBone(bones_.size(), -1);
    int matched = 0;
    std::vector<std::string> unmatched;
    for (std::size_t j = 0; j < m.joints.size(); ++j) {
      const std::string name = BoneNameFor(m.joints[j].sourceName, m.joints[j].sourceIndex);
      const auto it = byName_.find(name);
      if (it == byName_.end()) {
        unmatched.push_back(name);
        continue;
      }
      // When two joints of the motion have one name, the first drives the bone and later ones are
      // passed over without a notice.
      if (jointOfBone[it->second] < 0) {
        jointOfBone[it->second] = static_cast<int>(j);
        ++matched;
      }
    }
    if (matched == 0) {
      *error = m.path + ": its joints match none of the character's bones" +
               (m.joints.empty() ? std::string(" (it has none)")
                                 : " (first joint \"" + BoneNameFor(m.joints[0].sourceName,
                                                                    m.joints[0].sourceIndex) +
                                       "\")");
      return false;
    }
    if (!unmatched.empty()) {
      std::string list;
      for (std::size_t i = 0; i < unmatched.size() && i < 3; ++i) {
        list += (i ? ", \"" : "\"") + unmatched[i] + "\"";
      }
      if (unmatched.size() > 3) list += ", ...";
      plan_->notices.push_back(m.path + ": " + std::to_string(unmatched.size()) +
                               " joints match no bone of the character and are left out: " +
                               list);
    }
    if (!m.meshes.empty()) {
      plan_->notices.push_back(m.path + ": its meshes are left out (motions only)");
    }
    for (std::size_t c = 0; c < m.clips.size(); ++c) {
      const ImportClip& clip = m.clips[c];
      std::vector<std::vector<Xform>> locals(bones_.size());
      for (std::size_t b = 0; b < bones_.size(); ++b) {
        const int j = jointOfBone[b];
        // The row stays empty, which tells AddMotion to hold the bone at its bind.
        if (j < 0) continue;
        const int pb = bones_[b].parent;
        // Relative to the character's parent where the motion moves it, else to the joint's
        // own parent in the motion file.
        const int pj = pb >= 0 && jointOfBone[pb] >= 0 ? jointOfBone[pb] : m.joints[j].parent;
        locals[b].resize(clip.frameCount);
        for (int f = 0; f < clip.frameCount; ++f) {
          const Xform w = frame.Bone(clip.world[j][f]);
          locals[b][f] = pj < 0 ? w : Local(frame.Bone(clip.world[pj][f]), w);
        }
      }
      if (!AddMotion(m, clip, c, locals, error)) return false;
    }
    return true;
  }

  const ImportSource& src_;
  SceneSettings settings_;
  ScenePlan* plan_;
  // Set by Fit from the character and reused for each motion source.
  double factor_ = 1.0;
  // The character's own frame, valid once Fit has run; motion sources get a local one.
  HostFrame frame_;
  std::vector<Bone> bones_;
  std::map<std::string, int> byName_;
  // Bone names, kept so that mesh names can avoid them.
  std::set<std::string> usedNames_;
  // Shared by the clips of all sources, since their scenes are named in one list.
  std::set<std::string> motionNames_;
};

}  // namespace

// An unnamed joint with index 5 becomes "Bip01 Node_5". Names that already start with "Bip" are
// left alone, so a file with such names does not get a second prefix. AddMesh renames meshes that
// start that way to keep them apart from bones.
std::string BoneNameFor(const std::string& sourceName, int sourceIndex) {
  const std::string name =
      CleanName(sourceName.empty() ? "Node_" + std::to_string(sourceIndex) : sourceName);
  return name.rfind("Bip", 0) == 0 ? name : "Bip01 " + name;
}

// Replaces each unwanted byte by an underscore and never shortens the text: "Run (fast)" becomes
// "Run__fast_". Dots go too, so the extensions added later stay the only ones.
std::string FileStemFor(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    out += keep ? c : '_';
  }
  return out;
}

// Resets the plan first, so nothing from an earlier call remains. The pointers in motions must not
// be null, as Run dereferences them. When the result is false the plan may already hold scenes and
// notices made before the error, so its content is complete only on true.
bool PlanScenes(const ImportSource& character, const std::vector<const ImportSource*>& motions,
                const SceneSettings& settings, ScenePlan* plan, std::string* error) {
  *plan = ScenePlan{};
  Planner planner(character, settings, plan);
  return planner.Run(motions, error);
}

}  // namespace tervalo::interchange
