#include "tools/samples/hero_scene.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tervalo::samples {

using modelhost::Matrix3;
using modelhost::Point3;
using Json = nlohmann::ordered_json;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Numbers are written with six decimals: short files, and the same text on every machine.
double Round6(double x) {
  const double r = std::round(x * 1e6) / 1e6;
  return r == 0.0 ? 0.0 : r;  // no "-0.0"
}

Json Vec(const Point3& p) { return Json::array({Round6(p.x), Round6(p.y), Round6(p.z)}); }

Json Rotation(const Matrix3& m) {
  Point3 axis;
  double degrees = 0.0;
  RotationAxisAngle(m, &axis, &degrees);
  return Json{{"axis", Vec(axis)}, {"angle", Round6(degrees)}};
}

Json MeshJson(const HeroMesh& mesh) {
  Json vertices = Json::array();
  for (const Point3& v : mesh.vertices) vertices.push_back(Vec(v));
  Json faces = Json::array();
  Json textureFaces = Json::array();
  for (const MeshFace& f : mesh.faces) {
    const Json corners = Json::array({f.v[0], f.v[1], f.v[2]});
    if (f.smoothing == 1) {
      faces.push_back(corners);
    } else {
      faces.push_back(Json{{"v", corners}, {"smoothing", f.smoothing}});
    }
    textureFaces.push_back(Json::array({f.t[0], f.t[1], f.t[2]}));
  }
  Json textureVertices = Json::array();
  for (const auto& t : mesh.textureVertices) {
    textureVertices.push_back(Json::array({Round6(t[0]), Round6(t[1])}));
  }
  return Json{{"type", "mesh"},
              {"vertices", vertices},
              {"smoothing", 1},
              {"faces", faces},
              {"textureVertices", textureVertices},
              {"textureFaces", textureFaces}};
}

Json PhysiqueJson(const HeroMesh& mesh, const HeroSkeleton& skeleton) {
  Json vertices = Json::array();
  for (const std::vector<Influence>& w : mesh.weights) {
    if (w.size() == 1) {
      vertices.push_back(Json{{"rigid", skeleton.bones()[w[0].bone].name}});
      continue;
    }
    Json blended = Json::array();
    for (const Influence& i : w) {
      blended.push_back(
          Json{{"bone", skeleton.bones()[i.bone].name}, {"weight", Round6(i.weight)}});
    }
    vertices.push_back(Json{{"blended", blended}});
  }
  return Json{{"type", "physique"}, {"vertices", vertices}};
}

Json Matrix(const Matrix3& m) {
  Json rows = Json::array();
  for (int r = 0; r < 4; ++r) rows.push_back(Vec(m.GetRow(r)));
  return rows;
}

bool IsIdentity(const Matrix3& m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (std::fabs(m.GetRow(r)[c] - (r == c ? 1.0f : 0.0f)) > 1e-7f) return false;
    }
  }
  return true;
}

}  // namespace

void RotationAxisAngle(const Matrix3& rotation, Point3* axis, double* degrees) {
  // The matrix acts on row vectors, so it is the transpose of the column-vector rotation R;
  // R[i][j] = m[j][i]. Shepperd's choice of the largest component keeps this stable up to 180.
  double m[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = rotation.GetRow(r)[c];
  }
  auto R = [&](int i, int j) { return m[j][i]; };
  const double trace = R(0, 0) + R(1, 1) + R(2, 2);
  double w = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  if (trace > R(0, 0) && trace > R(1, 1) && trace > R(2, 2)) {
    const double s = std::sqrt(1.0 + trace) * 2.0;
    w = 0.25 * s;
    x = (R(2, 1) - R(1, 2)) / s;
    y = (R(0, 2) - R(2, 0)) / s;
    z = (R(1, 0) - R(0, 1)) / s;
  } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
    const double s = std::sqrt(1.0 + R(0, 0) - R(1, 1) - R(2, 2)) * 2.0;
    w = (R(2, 1) - R(1, 2)) / s;
    x = 0.25 * s;
    y = (R(0, 1) + R(1, 0)) / s;
    z = (R(0, 2) + R(2, 0)) / s;
  } else if (R(1, 1) > R(2, 2)) {
    const double s = std::sqrt(1.0 + R(1, 1) - R(0, 0) - R(2, 2)) * 2.0;
    w = (R(0, 2) - R(2, 0)) / s;
    x = (R(0, 1) + R(1, 0)) / s;
    y = 0.25 * s;
    z = (R(1, 2) + R(2, 1)) / s;
  } else {
    const double s = std::sqrt(1.0 + R(2, 2) - R(0, 0) - R(1, 1)) * 2.0;
    w = (R(1, 0) - R(0, 1)) / s;
    x = (R(0, 2) + R(2, 0)) / s;
    y = (R(1, 2) + R(2, 1)) / s;
    z = 0.25 * s;
  }
  if (w < 0.0) w = -w, x = -x, y = -y, z = -z;
  const double n = std::sqrt(x * x + y * y + z * z);
  if (n < 1e-12) {
    *axis = {0.0f, 0.0f, 1.0f};
    *degrees = 0.0;
    return;
  }
  *axis = {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
  *degrees = 2.0 * std::atan2(n, w) * 180.0 / kPi;
}

std::string HeroSceneText(const HeroCharacter& hero, const HeroMotion* motion,
                          const std::string& bitmapPath) {
  const HeroSkeleton& skeleton = hero.skeleton;
  const std::vector<HeroBone>& bones = skeleton.bones();
  const int lastFrame = motion != nullptr ? motion->lastFrame : 0;

  // Every frame's pose once; a bone is keyed when some frame turns it, the root when it moves.
  std::vector<HeroPose> poses;
  if (motion != nullptr) {
    for (int f = 0; f <= lastFrame; ++f) poses.push_back(motion->pose(static_cast<float>(f)));
  }
  const HeroPose bind = BindPose(skeleton);

  std::vector<std::string> nodes;
  for (std::size_t b = 0; b < bones.size(); ++b) {
    const HeroBone& bone = bones[b];
    const int i = static_cast<int>(b);
    const Matrix3 local = LocalTransform(skeleton, bind, i);
    const float length = (bone.tail - bone.head).Length();
    Json node{{"name", bone.name}};
    if (bone.parent >= 0) node["parent"] = bones[bone.parent].name;
    node["position"] = Vec(local.GetTrans());
    node["rotation"] = Rotation(local);
    node["object"] = Json{{"type", "biped"}, {"size", Vec({length, 0.05f, 0.05f})}};
    node["objectOffset"] = Json{{"position", Vec({length * 0.5f, 0.0f, 0.0f})}};
    bool turns = false;
    bool moves = false;
    for (const HeroPose& pose : poses) {
      turns = turns || !IsIdentity(pose.joints[b]);
      moves = moves || (bone.parent < 0 && pose.rootOffset.Length() > 0.0f);
    }
    if (turns || moves) {
      Json keys = Json::object();
      if (moves) {
        Json track = Json::array();
        for (int f = 0; f <= lastFrame; ++f) {
          const Matrix3 m = LocalTransform(skeleton, poses[f], i);
          track.push_back(Json{{"frame", f}, {"value", Vec(m.GetTrans())}});
        }
        keys["position"] = track;
      }
      if (turns) {
        Json track = Json::array();
        for (int f = 0; f <= lastFrame; ++f) {
          Json key = Rotation(LocalTransform(skeleton, poses[f], i));
          Json entry{{"frame", f}};
          entry.update(key);
          track.push_back(entry);
        }
        keys["rotation"] = track;
      }
      node["keys"] = keys;
    }
    nodes.push_back(node.dump());
  }

  // The sword hangs under the right hand with a fixed link.
  const int hand = skeleton.Index("Bip01 R Hand");
  const Matrix3 swordLocal = hero.swordWorld * modelhost::Inverse(bones[hand].bindWorld);
  Json sword{{"name", "Sword"},
             {"parent", bones[hand].name},
             {"matrix", Matrix(swordLocal)},
             {"material", "hero"},
             {"object", MeshJson(hero.sword)}};
  Json body{{"name", "Body"},
            {"material", "hero"},
            {"object", MeshJson(hero.body)},
            {"modifiers", Json::array({PhysiqueJson(hero.body, skeleton)})}};
  nodes.push_back(sword.dump());
  nodes.push_back(body.dump());

  const Json material{{"name", "hero"}, {"maps", Json::array({Json{{"bitmap", bitmapPath}}})}};
  std::string text = "{\n";
  text += "  \"format\": \"tervalo-scene\",\n  \"version\": 1,\n";
  text += "  \"frameRate\": " + std::to_string(kSampleFrameRate) + ",\n";
  text += "  \"ticksPerFrame\": " + std::to_string(kSampleTicksPerFrame) + ",\n";
  text += "  \"animationRange\": [0, " + std::to_string(lastFrame) + "],\n";
  text += "  \"materials\": [" + material.dump() + "],\n";
  text += "  \"nodes\": [\n";
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    text += "    " + nodes[n] + (n + 1 < nodes.size() ? ",\n" : "\n");
  }
  text += "  ]\n}\n";
  return text;
}

}  // namespace tervalo::samples
