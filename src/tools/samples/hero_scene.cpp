/*
 * Turns a finished hero, and a motion if there is one, into the text of a JSON scene.
 * HeroSceneText samples the motion first, then writes the header, the material, one node per bone,
 * the sword and the body. The small helpers all append to the one JsonWriter they are handed, so
 * the order of calls is the order of the document, and each Key has to be followed by its value.
 * Nodes refer to bones and the material by name, while the hero's own data uses indices.
 */
#include "tools/samples/hero_scene.h"

#include <cmath>

#include "text/json_writer.h"

namespace tervalo::samples {

using modelhost::Matrix3;
using modelhost::Point3;
using text::JsonLayout;
using text::JsonWriter;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Numbers are written with six decimals: short files, and the same text on every machine.
double Round6(double x) { return std::round(x * 1e6) / 1e6; }

// The components are floats and widen to double before rounding, which hides the float's tail:
// 0.156f widens to about 0.156000003 and is written as 0.156.
void Vec(JsonWriter& json, const Point3& p) {
  json.BeginArray();
  for (const float c : {p.x, p.y, p.z}) json.Double(Round6(c));
  json.EndArray();
}

// The members "axis" and "angle" of the current object.
void Rotation(JsonWriter& json, const Matrix3& m) {
  Point3 axis;
  double degrees = 0.0;
  // Just the three rotation rows are read, so a full local transform with a translation can be
  // passed in as it is.
  RotationAxisAngle(m, &axis, &degrees);
  json.Key("axis");
  Vec(json, axis);
  json.Key("angle");
  json.Double(Round6(degrees));
}

void Triple(JsonWriter& json, const int (&v)[3]) {
  json.BeginArray();
  for (const int i : v) json.Int(i);
  json.EndArray();
}

// The top-level smoothing of 1 is the default for the faces, so a face with that value is a bare
// index triple and another face becomes an object with its own "smoothing".
void Mesh(JsonWriter& json, const HeroMesh& mesh) {
  json.BeginObject();
  json.Key("type");
  json.String("mesh");
  json.Key("vertices");
  json.BeginArray();
  for (const Point3& v : mesh.vertices) Vec(json, v);
  json.EndArray();
  json.Key("smoothing");
  json.Int(1);
  json.Key("faces");
  json.BeginArray();
  for (const MeshFace& f : mesh.faces) {
    if (f.smoothing == 1) {
      Triple(json, f.v);
    } else {
      json.BeginObject();
      json.Key("v");
      Triple(json, f.v);
      json.Key("smoothing");
      json.Int(f.smoothing);
      json.EndObject();
    }
  }
  json.EndArray();
  json.Key("textureVertices");
  json.BeginArray();
  for (const auto& t : mesh.textureVertices) {
    json.BeginArray();
    json.Double(Round6(t[0]));
    json.Double(Round6(t[1]));
    json.EndArray();
  }
  json.EndArray();
  json.Key("textureFaces");
  json.BeginArray();
  // Texture faces carry no face index. They pair with "faces" by position, so both loops must walk
  // mesh.faces in the same order.
  for (const MeshFace& f : mesh.faces) Triple(json, f.t);
  json.EndArray();
  json.EndObject();
}

// Entries carry no vertex index either: the entry's place in the array tells which vertex it
// weights, so none may be skipped.
void Physique(JsonWriter& json, const HeroMesh& mesh, const HeroSkeleton& skeleton) {
  json.BeginObject();
  json.Key("type");
  json.String("physique");
  json.Key("vertices");
  json.BeginArray();
  for (const std::vector<Influence>& w : mesh.weights) {
    json.BeginObject();
    // A lone influence is written as the bone name without its weight, which loses nothing as long
    // as a vertex's weights sum to 1.
    if (w.size() == 1) {
      json.Key("rigid");
      json.String(skeleton.bones()[w[0].bone].name);
    } else {
      json.Key("blended");
      json.BeginArray();
      for (const Influence& i : w) {
        json.BeginObject();
        json.Key("bone");
        json.String(skeleton.bones()[i.bone].name);
        json.Key("weight");
        json.Double(Round6(i.weight));
        json.EndObject();
      }
      json.EndArray();
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// Rows 0 to 2 are the rotation axes and row 3 is the translation.
void Matrix(JsonWriter& json, const Matrix3& m) {
  json.BeginArray();
  for (int r = 0; r < 4; ++r) Vec(json, m.GetRow(r));
  json.EndArray();
}

// Compares the rotation rows and ignores the translation. The tolerance keeps float noise from
// counting as a turn, which would give a still bone a key on every frame.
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
  // For a rotation, comparing the trace with the diagonal entries is the same as comparing w with
  // x, y and z by size. In each branch s is four times the chosen component, at least 2, so the
  // divisions stay well away from zero. A turn of 90 degrees about z has diagonal 0, 0, 1 and
  // trace 1; it takes the last branch with s = 2.828 and gets w = z = 0.7071, which comes out as
  // 90 degrees below.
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
  // A quaternion and its negative are the same rotation. Keeping w at or above 0 holds the angle
  // within 180: w = -0.5 would give 240 degrees, but flipped it gives 120 about the opposite axis.
  if (w < 0.0) w = -w, x = -x, y = -y, z = -z;
  const double n = std::sqrt(x * x + y * y + z * z);
  // n is the sine of half the angle. Near zero there is no direction to normalize, so a fixed axis
  // stands in for it.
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
    // The last frame is included, so lastFrame 30 gives 31 poses, and poses[f] is frame f for the
    // key loops below.
    for (int f = 0; f <= lastFrame; ++f) poses.push_back(motion->pose(static_cast<float>(f)));
  }
  const HeroPose bind = BindPose(skeleton);

  // The document's members a line each; each node, and the material list, compact on its line.
  JsonWriter json(
      {.strings = text::JsonStrings::kUtf8, .doubles = text::JsonDoubles::kRoundTripWithPoint});
  json.BeginObject();
  json.Key("format");
  json.String("tervalo-scene");
  json.Key("version");
  json.Int(1);
  json.Key("frameRate");
  json.Int(kSampleFrameRate);
  json.Key("ticksPerFrame");
  json.Int(kSampleTicksPerFrame);
  json.Key("animationRange");
  json.BeginArray(JsonLayout::kOneLine);
  json.Int(0);
  json.Int(lastFrame);
  json.EndArray();
  json.Key("materials");
  json.BeginArray(JsonLayout::kCompact);
  json.BeginObject();
  json.Key("name");
  // The sword and body nodes pick their material by this name, so the strings must stay equal.
  json.String("hero");
  json.Key("maps");
  json.BeginArray();
  json.BeginObject();
  json.Key("bitmap");
  json.String(bitmapPath);
  json.EndObject();
  json.EndArray();
  json.EndObject();
  json.EndArray();

  json.Key("nodes");
  json.BeginArray();
  for (std::size_t b = 0; b < bones.size(); ++b) {
    const HeroBone& bone = bones[b];
    const int i = static_cast<int>(b);
    // The node's own transform comes from the bind pose, even when frame 0 of the motion differs
    // from it.
    const Matrix3 local = LocalTransform(skeleton, bind, i);
    const float length = (bone.tail - bone.head).Length();
    json.BeginObject(JsonLayout::kCompact);
    json.Key("name");
    json.String(bone.name);
    if (bone.parent >= 0) {
      json.Key("parent");
      json.String(bones[bone.parent].name);
    }
    json.Key("position");
    Vec(json, local.GetTrans());
    json.Key("rotation");
    json.BeginObject();
    Rotation(json, local);
    json.EndObject();
    json.Key("object");
    json.BeginObject();
    json.Key("type");
    json.String("biped");
    json.Key("size");
    Vec(json, {length, 0.05f, 0.05f});
    json.EndObject();
    json.Key("objectOffset");
    json.BeginObject();
    json.Key("position");
    // Local x runs along the bone, so this is its midpoint: a thigh 0.43 long gets an offset of
    // 0.215.
    Vec(json, {length * 0.5f, 0.0f, 0.0f});
    json.EndObject();
    // With no motion the pose list is empty, both flags stay false and the node has no "keys".
    bool turns = false;
    bool moves = false;
    for (const HeroPose& pose : poses) {
      turns = turns || !IsIdentity(pose.joints[b]);
      moves = moves || (bone.parent < 0 && pose.rootOffset.Length() > 0.0f);
    }
    if (turns || moves) {
      json.Key("keys");
      json.BeginObject();
      if (moves) {
        json.Key("position");
        json.BeginArray();
        for (int f = 0; f <= lastFrame; ++f) {
          json.BeginObject();
          json.Key("frame");
          json.Int(f);
          json.Key("value");
          // Keys hold the whole local transform, in the same terms as the node's position and
          // rotation above, not the change from the bind pose.
          Vec(json, LocalTransform(skeleton, poses[f], i).GetTrans());
          json.EndObject();
        }
        json.EndArray();
      }
      if (turns) {
        json.Key("rotation");
        json.BeginArray();
        for (int f = 0; f <= lastFrame; ++f) {
          json.BeginObject();
          json.Key("frame");
          json.Int(f);
          Rotation(json, LocalTransform(skeleton, poses[f], i));
          json.EndObject();
        }
        json.EndArray();
      }
      json.EndObject();
    }
    json.EndObject();
  }

  // The sword hangs under the right hand with a fixed link.
  const int hand = skeleton.Index("Bip01 R Hand");
  // With row vectors, world = local * parent world, so the local matrix is the sword's world
  // matrix times the inverse of the hand's. Both are taken at the bind pose, and the sword then
  // follows the hand's keys without any of its own.
  const Matrix3 swordLocal = hero.swordWorld * modelhost::Inverse(bones[hand].bindWorld);
  json.BeginObject(JsonLayout::kCompact);
  json.Key("name");
  json.String("Sword");
  json.Key("parent");
  json.String(bones[hand].name);
  json.Key("matrix");
  Matrix(json, swordLocal);
  json.Key("material");
  json.String("hero");
  json.Key("object");
  Mesh(json, hero.sword);
  json.EndObject();

  // The body has no parent or transform here; its tie to the skeleton is the physique modifier,
  // which names the bones written above.
  json.BeginObject(JsonLayout::kCompact);
  json.Key("name");
  json.String("Body");
  json.Key("material");
  json.String("hero");
  json.Key("object");
  Mesh(json, hero.body);
  json.Key("modifiers");
  json.BeginArray();
  Physique(json, hero.body, skeleton);
  json.EndArray();
  json.EndObject();
  json.EndArray();
  json.EndObject();
  return json.TakeText();
}

}  // namespace tervalo::samples
