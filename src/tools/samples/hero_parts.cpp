/*
 * Describes the hero's body and sword as tube-shaped parts, without building triangles itself. A
 * part carries functions: surface maps u (round the tube) and v (along it) to a world point,
 * weights names the bones moving that point, and paint gives its colour; BuildMesh calls the first
 * two later. The shapes come from SectionAt for the cross-section and from Table, and for the arms
 * Path, for how it changes along the tube. Left and right limbs name the same atlas rect and so
 * share texture. Some body parts hold a reference to the skeleton through Bones, so it must
 * outlive them.
 */
#include "tools/samples/hero_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tervalo::samples {

using modelhost::CrossProd;
using modelhost::DotProd;
using modelhost::Normalize;
using modelhost::Point3;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kHalfPi = 1.57079632679489661923f;

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// 0 at e0, 1 at e1, smooth in between (either order of the edges).
float Smooth(float e0, float e1, float x) {
  // With e0 above e1 both differences turn negative and t still runs from 0 to 1: Smooth(0.97,
  // 0.88, 0.88) is 1. Equal edges would divide by zero.
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

float Mix(float a, float b, float t) { return a + (b - a) * t; }

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

Rgb Scale(const Rgb& c, float f) { return {c.r * f, c.g * f, c.b * f}; }

Rgb FromBytes(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
          static_cast<float>(b) / 255.0f};
}

const Rgb kSkin = FromBytes(228, 184, 150);
const Rgb kHair = FromBytes(74, 46, 26);
const Rgb kTunic = FromBytes(168, 36, 42);
const Rgb kGold = FromBytes(222, 178, 58);
const Rgb kTrousers = FromBytes(46, 62, 112);
const Rgb kBoot = FromBytes(104, 62, 32);
const Rgb kBootCuff = FromBytes(150, 98, 56);
const Rgb kSole = FromBytes(46, 30, 20);
const Rgb kBelt = FromBytes(78, 48, 24);
const Rgb kLeather = FromBytes(122, 76, 40);
const Rgb kSteel = FromBytes(190, 196, 206);
const Rgb kEyeWhite = FromBytes(246, 244, 238);
const Rgb kIris = FromBytes(58, 104, 150);
const Rgb kPupil = FromBytes(20, 16, 14);
const Rgb kBrow = FromBytes(60, 38, 20);
const Rgb kLips = FromBytes(176, 84, 80);

// A fixed pseudo-random value in [0, 1) for a point, so the cloth grain is the same on every
// run and every machine.
float Grain(const Point3& p, float cell) {
  // floor keeps the cells the same size on both sides of zero: with a cell of 0.006, -0.001 falls
  // in cell -1, where truncation would merge it into cell 0.
  const auto q = [cell](float c) { return static_cast<std::int32_t>(std::floor(c / cell)); };
  std::uint32_t h = static_cast<std::uint32_t>(q(p.x)) * 73856093u ^
                    static_cast<std::uint32_t>(q(p.y)) * 19349663u ^
                    static_cast<std::uint32_t>(q(p.z)) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFFu) / 65536.0f;
}

// Varies brightness from 0.93 to just under 1.03 in cubes 0.006 wide.
Rgb Cloth(const Rgb& c, const Point3& p) { return Scale(c, 0.93f + 0.1f * Grain(p, 0.006f)); }

// The unit cross-section of a tube at u: (X, Y) with the back at u = 0 (Y = 1), the front at
// u = 0.5; exponent above 2 squares the section off.
void SectionAt(float u, float exponent, float* x, float* y) {
  const float sx = -std::sin(kTwoPi * u);
  const float sy = std::cos(kTwoPi * u);
  // In absolute values the point satisfies x^n + y^n = 1 for n = exponent. At 2 the power is 1 and
  // the section a circle; at 2.5, u = 0.125 gives 0.758 on both axes instead of 0.707. The sign is
  // put back afterwards because pow of a negative base with a fractional power is NaN.
  const float power = 2.0f / exponent;
  *x = std::copysign(std::pow(std::fabs(sx), power), sx);
  *y = std::copysign(std::pow(std::fabs(sy), power), sy);
}

// Piecewise cubic through rows of (key, value...), keys increasing; clamped at the ends.
class Table {
 public:
  // Needs at least one row, strictly increasing keys and the same number of columns in each row.
  explicit Table(std::vector<std::vector<float>> rows) : rows_(std::move(rows)) {}
  float At(float key, std::size_t column) const {
    if (key <= rows_.front()[0]) return rows_.front()[column];
    if (key >= rows_.back()[0]) return rows_.back()[column];
    // The end checks above leave a key strictly inside the table, so the search stops before the
    // last row.
    std::size_t k = 0;
    while (key > rows_[k + 1][0]) ++k;
    const float t = (key - rows_[k][0]) / (rows_[k + 1][0] - rows_[k][0]);
    const float p1 = rows_[k][column];
    const float p2 = rows_[k + 1][column];
    const float p0 = k > 0 ? rows_[k - 1][column] : p1;
    const float p3 = k + 2 < rows_.size() ? rows_[k + 2][column] : p2;
    const float t2 = t * t;
    const float t3 = t2 * t;
    // A Catmull-Rom cubic: exact at the rows, able to overshoot between them. Halfway it is (9 *
    // (p1 + p2) - p0 - p3) / 16, so the leg's radius at z = 0.37 is 0.05775 where a straight line
    // gives 0.0575. Where keys are unevenly spaced the slope can change abruptly at a row.
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
  }

 private:
  std::vector<std::vector<float>> rows_;
};

// A polyline walked by arc length, with the frame of its segments.
class Path {
 public:
  // Needs at least two points, since At reads both ends of a segment. lengths_[i] is the distance
  // from the start to point i.
  explicit Path(std::vector<Point3> points) : points_(std::move(points)) {
    lengths_.push_back(0.0f);
    for (std::size_t i = 1; i < points_.size(); ++i) {
      lengths_.push_back(lengths_.back() + (points_[i] - points_[i - 1]).Length());
    }
  }
  float Length() const { return lengths_.back(); }
  // The point at arc length s (clamped), and the unit direction of its segment.
  Point3 At(float s, Point3* direction) const {
    s = std::clamp(s, 0.0f, Length());
    std::size_t k = 0;
    while (k + 2 < points_.size() && s > lengths_[k + 1]) ++k;
    const float segment = lengths_[k + 1] - lengths_[k];
    // A repeated point makes a segment of no length; t then stays 0 instead of dividing by zero.
    const float t = segment > 0.0f ? (s - lengths_[k]) / segment : 0.0f;
    // The direction is that of one segment, not blended at corners, so it jumps there; a corner
    // itself counts to the segment before it.
    if (direction != nullptr) *direction = Normalize(points_[k + 1] - points_[k]);
    return points_[k] + (points_[k + 1] - points_[k]) * t;
  }

 private:
  std::vector<Point3> points_;
  std::vector<float> lengths_;
};

// The side axis of a tube running along direction: hint made perpendicular to it.
Point3 SideAxis(const Point3& direction, const Point3& hint) {
  // Takes away the part of hint that lies along direction, which must have unit length. A hint
  // parallel to it would leave nothing to normalize.
  return Normalize(hint - direction * DotProd(hint, direction));
}

std::vector<Influence> Blend(int a, int b, float t) {
  // At or beyond either end a single bone is returned, so no zero weights arise.
  if (t <= 0.0f) return {{a, 1.0f}};
  if (t >= 1.0f) return {{b, 1.0f}};
  return {{a, 1.0f - t}, {b, t}};
}

// Scales base by (1 - extra weight) and appends the extras.
std::vector<Influence> With(std::vector<Influence> base, const std::vector<Influence>& extra) {
  float total = 0.0f;
  for (const Influence& e : extra) total += e.weight;
  // Makes room for the extras, so a base summing to 1 still sums to 1: one bone at 1 with an extra
  // of 0.5 ends as 0.5 and 0.5. The extras must not exceed 1 together.
  for (Influence& b : base) b.weight *= 1.0f - total;
  for (const Influence& e : extra) {
    if (e.weight > 0.0f) base.push_back(e);
  }
  return base;
}

// Looks up bones by name. It holds the skeleton by reference, so the copies captured in the weight
// functions of torso, neck and head depend on it staying alive.
struct Bones {
  explicit Bones(const HeroSkeleton& s) : skeleton(s) {}
  int operator()(const std::string& name) const { return skeleton.Index(name); }
  int Side(const char* side, const char* part) const {
    return skeleton.Index(std::string("Bip01 ") + side + " " + part);
  }
  const HeroSkeleton& skeleton;
};

SurfacePart Torso(const Bones& bone) {
  // z, half width, half depth, forward shift of the section centre.
  const Table profile({{0.86f, 0.120f, 0.082f, 0.005f},
                       {0.90f, 0.166f, 0.102f, 0.005f},
                       {0.97f, 0.170f, 0.106f, 0.004f},
                       {1.06f, 0.143f, 0.094f, 0.000f},
                       {1.16f, 0.149f, 0.100f, -0.006f},
                       {1.28f, 0.166f, 0.114f, -0.014f},
                       {1.38f, 0.180f, 0.110f, -0.010f},
                       {1.46f, 0.176f, 0.094f, 0.000f},
                       {1.50f, 0.128f, 0.080f, 0.000f},
                       {1.53f, 0.074f, 0.064f, 0.000f}});
  SurfacePart part;
  part.name = "torso";
  part.rect = {0, 96, 112, 176};
  part.rings = 20;
  part.segments = 24;
  part.surface = [profile](float u, float v) {
    const float z = Mix(1.53f, 0.86f, v);
    float x = 0.0f;
    float y = 0.0f;
    SectionAt(u, 2.5f, &x, &y);
    // Column 3 shifts the centre along y, where negative is toward the front.
    return Point3(profile.At(z, 1) * x, profile.At(z, 3) + profile.At(z, 2) * y, z);
  };
  // The caps lie slightly beyond the end rings, 0.015 above and below, and close the tube.
  part.startCap = {0.0f, 0.0f, 1.545f};
  part.endCap = {0.0f, 0.005f, 0.845f};
  part.weights = [bone](float, float, const Point3& p) {
    const float z = p.z;
    std::vector<Influence> spine;
    // The bands meet without a jump: at 1.10 both formulas give Spine alone, at 1.32 Spine1 alone.
    // Neck gets at most half, at the top.
    if (z < 1.10f) {
      spine = Blend(bone("Bip01 Pelvis"), bone("Bip01 Spine"), Smooth(0.98f, 1.10f, z));
    } else if (z < 1.32f) {
      spine = Blend(bone("Bip01 Spine"), bone("Bip01 Spine1"), Smooth(1.20f, 1.32f, z));
    } else {
      spine = Blend(bone("Bip01 Spine1"), bone("Bip01 Neck"), 0.5f * Smooth(1.45f, 1.53f, z));
    }
    const char* side = p.x >= 0.0f ? "L" : "R";
    const float ax = std::fabs(p.x);
    // Both factors must be above zero, so the clavicle pulls only high up and away from the
    // midline. The hip's first pair of edges is reversed, so that weight grows downward. The two
    // height ranges do not meet, which keeps the extras at 0.5 or less together.
    const float shoulder = 0.5f * Smooth(0.09f, 0.17f, ax) * Smooth(1.36f, 1.45f, z);
    const float hip = 0.4f * Smooth(0.97f, 0.88f, z) * Smooth(0.02f, 0.11f, ax);
    return With(spine, {{bone.Side(side, "Clavicle"), shoulder}, {bone.Side(side, "Thigh"), hip}});
  };
  part.paint = [](float, float, const Point3& p) {
    const float z = p.z;
    const float ax = std::fabs(p.x);
    const bool front = p.y < 0.0f;
    // The tests go roughly upward and the first match returns, so their order decides what covers
    // what.
    if (z < 0.965f) {
      const bool seam = ax < 0.004f && z < 0.93f;
      return Cloth(Scale(kTrousers, seam ? 0.7f : 1.0f), p);
    }
    if (z < 1.005f) {
      if (front && ax < 0.024f && z > 0.970f && z < 1.000f) {
        const bool inner = ax < 0.013f && z > 0.978f && z < 0.992f;
        return inner ? Scale(kGold, 0.6f) : kGold;
      }
      return Cloth(kBelt, p);
    }
    if (z < 1.018f) return kGold;  // the tunic's hem
    if (front && z > 1.40f) {
      // A V-shaped neckline, widening with height: at z = 1.50 the skin reaches 0.055 to either
      // side, with a gold edge 0.009 wide.
      const float half = (z - 1.40f) * 0.55f;
      if (ax < half) return kSkin;
      if (ax < half + 0.009f) return kGold;
    }
    if (front) {
      // A sum of scaled distances, which is 1 on a diamond reaching 0.032 sideways and 0.04 up and
      // down; below 0.55 lies the darker middle.
      const float diamond = ax / 0.032f + std::fabs(z - 1.30f) / 0.04f;
      if (diamond < 0.55f) return Scale(kTunic, 0.7f);
      if (diamond < 1.0f) return kGold;
    }
    // A little shadow under the arms and toward the sides.
    const float side = Smooth(0.10f, 0.17f, ax) * 0.12f;
    return Cloth(Scale(kTunic, 1.0f - side), p);
  };
  return part;
}

SurfacePart Neck(const Bones& bone) {
  SurfacePart part;
  part.name = "neck";
  part.rect = {112, 176, 160, 216};
  part.rings = 6;
  part.segments = 16;
  part.surface = [](float u, float v) {
    // Reaches up past the head's lowest point and down past the torso's top, so the overlaps hide
    // the joins.
    const float z = Mix(1.62f, 1.45f, v);
    const float r = Mix(0.058f, 0.068f, v * v);
    float x = 0.0f;
    float y = 0.0f;
    SectionAt(u, 2.0f, &x, &y);
    return Point3(r * x, 0.004f + r * y, z);
  };
  part.startCap = {0.0f, 0.004f, 1.63f};
  part.endCap = {0.0f, 0.004f, 1.44f};
  part.weights = [bone](float, float, const Point3& p) {
    if (p.z < 1.52f) {
      return Blend(bone("Bip01 Spine1"), bone("Bip01 Neck"), Smooth(1.45f, 1.52f, p.z));
    }
    return Blend(bone("Bip01 Neck"), bone("Bip01 Head"), 0.5f * Smooth(1.55f, 1.62f, p.z));
  };
  part.paint = [](float, float, const Point3& p) {
    // Shaded under the chin.
    const float shade = p.y < 0.0f ? 0.18f * Smooth(1.55f, 1.62f, p.z) : 0.0f;
    return Scale(kSkin, 0.95f - shade);
  };
  return part;
}

constexpr Point3 kHeadCentre{0.0f, -0.014f, 1.70f};
constexpr float kHeadX = 0.096f;
constexpr float kHeadY = 0.108f;
constexpr float kHeadZ = 0.125f;

Rgb PaintHead(const Point3& world) {
  const Point3 p = world - kHeadCentre;  // head space: x left, y back, z up
  // Mirroring through ax lets one test draw a feature on both sides.
  const float ax = std::fabs(p.x);
  const bool face = p.y < -0.035f;
  // Hair: the crown and the back of the head, with a fringe over the forehead.
  const float fringe = 0.052f - 0.010f * std::cos(p.x * 60.0f) - 0.02f * Smooth(0.02f, 0.08f, ax);
  if (p.z > fringe) return Cloth(kHair, world);
  if (p.y > -0.01f && p.z > -0.05f) return Cloth(kHair, world);
  if (!face && ax > 0.06f && p.z > 0.0f && p.y > -0.05f) return Cloth(kHair, world);
  // From here small tints collect in skin, while features with a hard outline return at once.
  Rgb skin = kSkin;
  if (face) {
    // Eyes.
    const float ex = ax - 0.034f;
    const float ez = p.z - 0.012f;
    // Below 1 inside an ellipse with half axes 0.017 and 0.0095; the band from 1 to 1.35 above the
    // centre becomes the lid.
    const float eye = (ex / 0.017f) * (ex / 0.017f) + (ez / 0.0095f) * (ez / 0.0095f);
    if (eye < 1.0f) {
      const float iris = std::sqrt(ex * ex + ez * ez);
      if (iris < 0.0038f) return kPupil;
      if (iris < 0.0078f) return kIris;
      return kEyeWhite;
    }
    if (eye < 1.35f && ez > 0.0f) return Scale(kBrow, 1.3f);  // the upper lid
    // Brows.
    const float bz = p.z - (0.030f + 0.006f * std::sin((ax - 0.018f) / 0.034f * 3.1416f));
    if (ax > 0.016f && ax < 0.054f && std::fabs(bz) < 0.0042f) return kBrow;
    // Nose: a shaded ridge and two nostrils.
    if (ax < 0.010f && p.z < 0.008f && p.z > -0.022f) skin = Scale(skin, 0.94f);
    const float nostril = (ax - 0.009f) * (ax - 0.009f) + (p.z + 0.024f) * (p.z + 0.024f);
    if (nostril < 0.0032f * 0.0032f) return Scale(kSkin, 0.55f);
    // Mouth.
    const float mz = p.z - (-0.054f + 0.005f * (ax / 0.024f) * (ax / 0.024f));
    // The mouth line rises from -0.054 in the middle to -0.049 at the corners.
    if (ax < 0.024f && std::fabs(mz) < 0.0045f) {
      return std::fabs(mz) < 0.0011f ? Scale(kLips, 0.6f) : kLips;
    }
    // Cheeks.
    const float cheek = (ax - 0.05f) * (ax - 0.05f) + (p.z + 0.03f) * (p.z + 0.03f);
    // 0.0004 is the squared radius, so the blush fades to nothing at its rim.
    if (cheek < 0.02f * 0.02f) skin = Mix(skin, kLips, 0.18f * (1.0f - cheek / 0.0004f));
  }
  // Ears: darker rims on the sides.
  const float ear = (p.y + 0.005f) * (p.y + 0.005f) / (0.018f * 0.018f) +
                    (p.z + 0.005f) * (p.z + 0.005f) / (0.03f * 0.03f);
  if (ax > 0.07f && ear < 1.0f) skin = Scale(skin, ear > 0.6f ? 0.8f : 0.92f);
  return skin;
}

SurfacePart Head(const Bones& bone) {
  SurfacePart part;
  part.name = "head";
  part.rect = {0, 0, 256, 96};
  part.rings = 20;
  part.segments = 32;
  part.smoothing = 2;
  part.surface = [](float u, float v) {
    // The factor 0.985 stops the end rings short of the poles, where a ring would collapse to a
    // point; they keep about 2.4 percent of the full radius and the caps close them.
    const float latitude = kHalfPi * (1.0f - 2.0f * v) * 0.985f;
    float x = 0.0f;
    float y = 0.0f;
    SectionAt(u, 2.0f, &x, &y);
    const float c = std::cos(latitude);
    const float s = std::sin(latitude);
    float rx = kHeadX;
    float ry = kHeadY;
    if (s < 0.0f) rx *= 1.0f - 0.24f * std::pow(-s, 1.5f);  // the jaw
    // The switch at y = 0 makes no step, because ry is multiplied by y.
    if (y > 0.0f && s > -0.3f) ry *= 1.06f;                 // the back of the skull
    if (y < 0.0f && s < -0.2f) ry *= 1.0f - 0.12f * (-s - 0.2f);
    Point3 p(rx * c * x, ry * c * y, kHeadZ * s);
    // Nose and ears.
    const float nose = std::exp(-(p.x / 0.013f) * (p.x / 0.013f)) *
                       std::exp(-((p.z + 0.012f) / 0.02f) * ((p.z + 0.012f) / 0.02f));
    // nose depends on x and z alone, so without the test on y the back of the head would bulge as
    // well.
    if (y < 0.0f) p.y -= 0.02f * nose * (-y);
    const float ear = std::exp(-(y / 0.2f) * (y / 0.2f)) *
                      std::exp(-((p.z + 0.005f) / 0.025f) * ((p.z + 0.005f) / 0.025f));
    p.x += std::copysign(0.012f * ear, x);
    return kHeadCentre + p;
  };
  part.startCap = kHeadCentre + Point3(0.0f, 0.0f, kHeadZ);
  part.endCap = kHeadCentre + Point3(0.0f, -0.01f, -kHeadZ);
  part.weights = [bone](float, float, const Point3& p) {
    return Blend(bone("Bip01 Head"), bone("Bip01 Neck"), 0.5f * Smooth(1.65f, 1.58f, p.z));
  };
  part.paint = [](float, float, const Point3& p) { return PaintHead(p); };
  return part;
}

SurfacePart Arm(const Bones& bone, const HeroSkeleton& skeleton, const char* side) {
  const HeroBone& upper = skeleton.bones()[bone.Side(side, "UpperArm")];
  const HeroBone& fore = skeleton.bones()[bone.Side(side, "Forearm")];
  const Point3 shoulder = upper.head;
  const Point3 direction = Normalize(upper.tail - upper.head);
  // Starts the tube 0.035 closer to the midline and slightly above the joint; copysign makes the
  // shift point inward on either side.
  const Point3 inside = shoulder + Point3(-std::copysign(0.035f, shoulder.x), 0.0f, 0.012f);
  const Path path({inside, shoulder, fore.head, fore.tail + direction * 0.01f});
  // Distances along the path minus start count from the shoulder joint; radius, weights and paint
  // use that measure.
  const float start = (shoulder - inside).Length();
  // Arc length from the shoulder joint, radius.
  const Table radius({{-0.035f, 0.046f},
                      {0.0f, 0.052f},
                      {0.10f, 0.049f},
                      {0.22f, 0.043f},
                      {0.29f, 0.038f},
                      {0.36f, 0.041f},
                      {0.45f, 0.036f},
                      {0.55f, 0.029f},
                      {0.57f, 0.029f}});
  SurfacePart part;
  part.name = std::string(side) + " arm";
  part.rect = {112, 96, 176, 176};
  part.rings = 24;
  part.segments = 14;
  part.surface = [path, radius, start](float u, float v) {
    const float s = v * path.Length();
    Point3 d;
    const Point3 c = path.At(s, &d);
    // Recomputed from the local direction, so the section turns with the arm at the elbow.
    const Point3 sideAxis = SideAxis(d, {1.0f, 0.0f, 0.0f});
    const Point3 back = Normalize(CrossProd(sideAxis, d));  // +y for an arm hanging down
    float x = 0.0f;
    float y = 0.0f;
    SectionAt(u, 2.0f, &x, &y);
    const float r = radius.At(s - start, 1);
    return c + sideAxis * (0.95f * r * x) + back * (r * y);
  };
  Point3 d;
  part.startCap = path.At(0.0f, &d) - d * 0.02f;
  part.endCap = path.At(path.Length(), &d) + d * 0.01f;
  const float length = path.Length();
  const int clavicle = bone.Side(side, "Clavicle");
  const int upperArm = bone.Side(side, "UpperArm");
  const int forearm = bone.Side(side, "Forearm");
  const int hand = bone.Side(side, "Hand");
  part.weights = [=](float, float v, const Point3&) {
    const float s = v * length - start;
    // The upper arm has 0.4 at the inner end and full weight from 0.05 on; the elbow blends
    // between 0.25 and 0.33, and the hand reaches half at 0.57. Neighbouring branches agree at
    // 0.10 and 0.42.
    if (s < 0.10f) return Blend(clavicle, upperArm, 0.4f + 0.6f * Smooth(-0.035f, 0.05f, s));
    if (s < 0.42f) return Blend(upperArm, forearm, Smooth(0.25f, 0.33f, s));
    return Blend(forearm, hand, 0.5f * Smooth(0.52f, 0.57f, s));
  };
  part.paint = [length, start](float u, float v, const Point3& p) {
    const float s = v * length - start;
    if (s < 0.28f) return Cloth(kTunic, p);
    if (s < 0.305f) return kGold;  // the sleeve's cuff
    if (s > 0.38f && s < 0.52f) {
      // A laced leather bracer.
      const float lace = std::fabs(std::fmod(s * 90.0f, 1.0f) - 0.5f);
      const bool front = std::fabs(u - 0.5f) < 0.08f;
      if (front && lace < 0.12f) return Scale(kBootCuff, 1.2f);
      return Cloth(kLeather, p);
    }
    return kSkin;
  };
  return part;
}

SurfacePart HandPart(const Bones& bone, const HeroSkeleton& skeleton, const char* side) {
  const HeroBone& hand = skeleton.bones()[bone.Side(side, "Hand")];
  const Point3 d = Normalize(hand.tail - hand.head);
  const Point3 sideAxis = SideAxis(d, {1.0f, 0.0f, 0.0f});
  const Point3 back{0.0f, 1.0f, 0.0f};
  const Point3 from = hand.head - d * 0.015f;
  const float length = 0.185f;
  // v, half width (front to back), half thickness.
  const Table profile({{0.0f, 0.031f, 0.027f},
                       {0.15f, 0.040f, 0.026f},
                       {0.45f, 0.046f, 0.022f},
                       {0.75f, 0.042f, 0.020f},
                       {1.0f, 0.018f, 0.011f}});
  SurfacePart part;
  part.name = std::string(side) + " hand";
  part.rect = {0, 176, 48, 216};
  part.rings = 9;
  part.segments = 14;
  part.surface = [=](float u, float v) {
    float x = 0.0f;
    float y = 0.0f;
    SectionAt(u, 2.2f, &x, &y);
    // Column 1 goes to the back axis and column 2 to the side axis, so the flat of the hand faces
    // sideways.
    return from + d * (v * length) + sideAxis * (profile.At(v, 2) * x) +
           back * (profile.At(v, 1) * y);
  };
  part.startCap = from - d * 0.01f;
  part.endCap = from + d * (length + 0.006f);
  const int forearm = bone.Side(side, "Forearm");
  const int handBone = bone.Side(side, "Hand");
  part.weights = [=](float, float v, const Point3&) {
    return Blend(handBone, forearm, 0.3f * Smooth(0.12f, 0.0f, v));
  };
  part.paint = [](float u, float v, const Point3&) {
    // Finger lines over the flat of the hand.
    float x = 0.0f;
    float y = 0.0f;
    SectionAt(u, 2.2f, &x, &y);
    // An x beyond 0.5 picks the two flat sides; three lines there part four fingers.
    if (v > 0.55f && std::fabs(x) > 0.5f) {
      for (const float line : {-0.45f, 0.0f, 0.45f}) {
        if (std::fabs(y - line) < 0.05f) return Scale(kSkin, 0.78f);
      }
    }
    return Scale(kSkin, 0.97f);
  };
  return part;
}

SurfacePart Leg(const Bones& bone, const HeroSkeleton& skeleton, const char* side) {
  const HeroBone& thigh = skeleton.bones()[bone.Side(side, "Thigh")];
  // Only the sideways position follows the skeleton; heights are constants here, so moving the
  // knee or ankle joint means changing profile and weights too.
  const float x0 = thigh.head.x;
  const Path path({{x0, 0.0f, 0.96f}, {x0, 0.0f, 0.07f}});
  // z, radius, backward shift of the section centre.
  const Table profile({{0.07f, 0.047f, 0.004f},
                       {0.10f, 0.047f, 0.004f},
                       {0.20f, 0.050f, 0.003f},
                       {0.30f, 0.056f, 0.004f},
                       {0.32f, 0.055f, 0.006f},
                       {0.42f, 0.060f, 0.010f},
                       {0.52f, 0.055f, 0.002f},
                       {0.65f, 0.066f, 0.000f},
                       {0.80f, 0.080f, 0.000f},
                       {0.92f, 0.084f, 0.004f},
                       {0.96f, 0.074f, 0.004f}});
  SurfacePart part;
  part.name = std::string(side) + " leg";
  part.rect = {176, 96, 256, 176};
  part.rings = 26;
  part.segments = 16;
  part.surface = [x0, profile](float u, float v) {
    const float z = Mix(0.96f, 0.07f, v);
    float x = 0.0f;
    float y = 0.0f;
    SectionAt(u, 2.0f, &x, &y);
    const float r = profile.At(z, 1);
    return Point3(x0 + r * x, profile.At(z, 2) + r * y, z);
  };
  part.startCap = {x0, 0.004f, 0.97f};
  part.endCap = {x0, 0.004f, 0.06f};
  const int pelvis = bone("Bip01 Pelvis");
  const int thighBone = bone.Side(side, "Thigh");
  const int calf = bone.Side(side, "Calf");
  const int foot = bone.Side(side, "Foot");
  part.weights = [=](float, float, const Point3& p) {
    const float z = p.z;
    // The thigh alone holds from 0.55 to 0.86 and the calf alone from 0.14 to 0.47, so the branch
    // limits at 0.75 and 0.25 fall where nothing changes.
    if (z > 0.75f) return Blend(thighBone, pelvis, 0.35f * Smooth(0.86f, 0.96f, z));
    if (z > 0.25f) return Blend(calf, thighBone, Smooth(0.47f, 0.55f, z));
    return Blend(calf, foot, 0.5f * Smooth(0.14f, 0.07f, z));
  };
  part.paint = [](float u, float, const Point3& p) {
    if (p.z > 0.31f) {
      const bool seam = std::fabs(u - 0.25f) < 0.012f || std::fabs(u - 0.75f) < 0.012f;
      return Cloth(Scale(kTrousers, seam ? 0.75f : 1.0f), p);
    }
    if (p.z > 0.27f) return Cloth(kBootCuff, p);
    return Cloth(kBoot, p);
  };
  return part;
}

SurfacePart Boot(const Bones& bone, const HeroSkeleton& skeleton, const char* side) {
  const HeroBone& foot = skeleton.bones()[bone.Side(side, "Foot")];
  const float x0 = foot.head.x;
  // y, height, half width.
  const Table profile({{-0.205f, 0.030f, 0.030f},
                       {-0.16f, 0.050f, 0.050f},
                       {-0.10f, 0.065f, 0.052f},
                       {-0.04f, 0.100f, 0.048f},
                       {0.02f, 0.150f, 0.046f},
                       {0.06f, 0.160f, 0.040f}});
  SurfacePart part;
  part.name = std::string(side) + " boot";
  part.rect = {48, 176, 112, 216};
  part.rings = 12;
  part.segments = 16;
  part.surface = [x0, profile](float u, float v) {
    // This tube lies along y, from heel to toe, with upright sections.
    const float y0 = Mix(0.06f, -0.205f, v);
    float x = 0.0f;
    float y = 0.0f;
    SectionAt(u, 3.5f, &x, &y);
    // At u = 0, y is 1 and the height 0; at u = 0.5, y is -1 and the height h. So the sole stays
    // on the ground whatever the profile says, and the high exponent flattens it.
    const float h = profile.At(y0, 1);
    // The section's back axis points down, so the seam runs along the sole.
    return Point3(x0 + profile.At(y0, 2) * x, y0, 0.5f * h - 0.5f * h * y);
  };
  part.startCap = {x0, 0.066f, 0.08f};
  part.endCap = {x0, -0.21f, 0.017f};
  const int calf = bone.Side(side, "Calf");
  const int footBone = bone.Side(side, "Foot");
  const int toe = bone.Side(side, "Toe0");
  part.weights = [=](float, float, const Point3& p) {
    // At -0.08 the boot is lower than 0.09, so both branches give the foot alone there.
    if (p.y < -0.08f) return Blend(footBone, toe, Smooth(-0.08f, -0.13f, p.y));
    return Blend(footBone, calf, 0.4f * Smooth(0.09f, 0.15f, p.z));
  };
  part.paint = [x0](float, float, const Point3& p) {
    if (p.z < 0.014f) return kSole;
    if (p.z > 0.135f) return Cloth(kBootCuff, p);
    // Laces over the instep.
    const float ax = std::fabs(p.x - x0);
    if (p.y > -0.10f && p.y < -0.01f && ax < 0.014f && p.z > 0.05f) {
      // Adding 1 keeps the value positive, because fmod keeps the sign of its first argument and a
      // negative remainder would never match.
      if (std::fabs(std::fmod((p.y + 1.0f) * 70.0f, 1.0f) - 0.5f) < 0.15f) return kBootCuff;
    }
    return Cloth(p.y < -0.16f ? Scale(kBoot, 1.12f) : kBoot, p);
  };
  return part;
}

// A straight tube for the sword's pieces: from a to b, radius along v by profile (v, width,
// thickness), the width along widthAxis.
SurfacePart SwordPiece(const char* name, AtlasRect rect, Point3 a, Point3 b, Table profile,
                       Point3 widthAxis, float exponent, int rings, int segments) {
  SurfacePart part;
  part.name = name;
  part.rect = rect;
  part.rings = rings;
  part.segments = segments;
  part.smoothing = 4;
  const Point3 d = Normalize(b - a);
  // widthAxis is used as given, so it must be a unit vector at right angles to b - a; a and b must
  // differ.
  const Point3 thickAxis = Normalize(CrossProd(d, widthAxis));
  const float length = (b - a).Length();
  part.surface = [=](float u, float v) {
    float x = 0.0f;
    float y = 0.0f;
    SectionAt(u, exponent, &x, &y);
    return a + d * (v * length) + thickAxis * (profile.At(v, 2) * x) +
           widthAxis * (profile.At(v, 1) * y);
  };
  part.startCap = a - d * 0.004f;
  part.endCap = b + d * 0.004f;
  // weights stays unset, which makes BuildMesh leave the sword unskinned.
  return part;
}

}  // namespace

std::vector<SurfacePart> HeroBodyParts(const HeroSkeleton& skeleton) {
  const Bones bone(skeleton);
  std::vector<SurfacePart> parts;
  parts.push_back(Torso(bone));
  parts.push_back(Neck(bone));
  parts.push_back(Head(bone));
  for (const char* side : {"L", "R"}) {
    parts.push_back(Arm(bone, skeleton, side));
    parts.push_back(HandPart(bone, skeleton, side));
  }
  for (const char* side : {"L", "R"}) {
    parts.push_back(Leg(bone, skeleton, side));
    parts.push_back(Boot(bone, skeleton, side));
  }
  return parts;
}

std::vector<SurfacePart> HeroSwordParts(const HeroSkeleton& skeleton, Point3* grip) {
  const HeroBone& hand = skeleton.bones()[skeleton.Index("Bip01 R Hand")];
  const Point3 handDirection = Normalize(hand.tail - hand.head);
  // The grip lies 0.075 from the wrist along the hand; distances passed to at count from here
  // along the blade, negative toward the pommel.
  const Point3 g = hand.head + handDirection * 0.075f;
  *grip = g;
  const Point3 blade = Normalize(Point3(0.0f, -0.82f, -0.57f));
  // At right angles to the blade and of unit length, as SwordPiece needs.
  const Point3 width = Normalize(CrossProd(blade, Point3(1.0f, 0.0f, 0.0f)));
  auto at = [&](float s) { return g + blade * s; };
  std::vector<SurfacePart> parts;
  // Neighbouring pieces overlap slightly so that no gap shows: the blade starts at 0.075, inside
  // the guard, which ends at 0.077. Four segments put the blade's corners at its two edges and the
  // middle of its flats, giving a diamond section.
  parts.push_back(
      SwordPiece("sword blade", {0, 216, 128, 256}, at(0.075f), at(0.66f),
                 Table({{0.0f, 0.026f, 0.0065f}, {0.85f, 0.018f, 0.0055f}, {1.0f, 0.001f, 0.001f}}),
                 width, 2.0f, 7, 4));
  parts.push_back(SwordPiece("sword guard", {128, 216, 160, 256}, at(0.055f), at(0.077f),
                             Table({{0.0f, 0.075f, 0.016f}, {1.0f, 0.075f, 0.016f}}), width, 6.0f,
                             3, 12));
  parts.push_back(SwordPiece("sword grip", {160, 216, 192, 256}, at(-0.07f), at(0.056f),
                             Table({{0.0f, 0.0155f, 0.0155f}, {1.0f, 0.0145f, 0.0145f}}), width,
                             2.0f, 5, 8));
  parts.push_back(
      SwordPiece("sword pommel", {192, 216, 224, 256}, at(-0.105f), at(-0.068f),
                 Table({{0.0f, 0.006f, 0.006f}, {0.5f, 0.022f, 0.022f}, {1.0f, 0.012f, 0.012f}}),
                 width, 2.0f, 5, 10));
  // Paint is attached by index, so it must follow the order of the pushes above.
  parts[0].paint = [](float u, float v, const Point3&) {
    // Bright edges, a darker fuller down the middle.
    const float edge = std::fabs(std::cos(kTwoPi * u));
    return Scale(kSteel, (0.78f + 0.22f * edge) * (v > 0.97f ? 1.05f : 1.0f));
  };
  parts[1].paint = [](float, float, const Point3&) { return kGold; };
  parts[2].paint = [](float u, float v, const Point3&) {
    // Adding u makes the stripe climb as a spiral; one turn shifts it by a whole period, so it
    // meets itself at the seam.
    const bool wrap = std::fabs(std::fmod(v * 9.0f + u, 1.0f) - 0.5f) < 0.18f;
    return Scale(kLeather, wrap ? 0.6f : 0.85f);
  };
  parts[3].paint = [](float, float, const Point3&) { return Scale(kGold, 0.95f); };
  return parts;
}

}  // namespace tervalo::samples
