/*
 * Builds the skeleton from a table of joint positions. The constructor lists rows that name their
 * parents, then turns each row into a bone with a parent index and a bind matrix. Parents must
 * come before their children in the table, because Index searches just the bones added so far. The
 * limbs are laid out once for the left side and mirrored for the right.
 */
#include "tools/samples/hero_skeleton.h"

#include <cstdlib>

namespace tervalo::samples {

using modelhost::Matrix3;
using modelhost::Point3;

namespace {

struct BoneRow {
  std::string name;
  std::string parent;  // empty under the scene root
  Point3 head;
  Point3 tail;
  Point3 hint;  // the direction local z leans to
};

constexpr Point3 kForward{0, -1, 0};
constexpr Point3 kUp{0, 0, 1};

// The arm hangs 9 degrees out from the vertical.
constexpr Point3 kArm{0.156f, 0.0f, -0.988f};

// The length is a true distance only for a unit direction, which kArm is to within rounding.
Point3 Along(const Point3& from, const Point3& direction, float length) {
  return from + direction * length;
}

// Points are mirrored before BoneFrame runs, so right-side frames stay right-handed instead of
// becoming reflections.
Point3 Mirror(const Point3& p) { return {-p.x, p.y, p.z}; }

}  // namespace

// The head and tail must differ and the hint must not be parallel to the bone, or a zero vector
// gets normalized. That is why the root and the feet, which run forward, use kUp. A thigh pointing
// down with the forward hint gets x = (0, 0, -1), z = (0, -1, 0) and y = (1, 0, 0).
Matrix3 BoneFrame(const Point3& head, const Point3& tail, const Point3& hint) {
  const Point3 x = modelhost::Normalize(tail - head);
  const Point3 z = modelhost::Normalize(hint - x * modelhost::DotProd(hint, x));
  const Point3 y = modelhost::CrossProd(z, x);
  return Matrix3(x, y, z, head);
}

HeroSkeleton::HeroSkeleton() {
  const Point3 shoulder{0.18f, 0.0f, 1.455f};
  // This puts the elbow at about (0.225, 0, 1.168).
  const Point3 elbow = Along(shoulder, kArm, 0.29f);
  const Point3 wrist = Along(elbow, kArm, 0.26f);
  const Point3 fingertips = Along(wrist, kArm, 0.17f);
  const Point3 hip{0.095f, 0.0f, 0.94f};
  const Point3 knee{0.095f, 0.0f, 0.51f};
  const Point3 ankle{0.095f, 0.0f, 0.085f};
  const Point3 ball{0.095f, -0.12f, 0.025f};
  const Point3 toes{0.095f, -0.19f, 0.02f};
  const Point3 clavicle{0.02f, 0.0f, 1.47f};

  std::vector<BoneRow> rows = {
      {"Bip01", "", {0, 0, 1.0f}, {0, -0.1f, 1.0f}, kUp},
      {"Bip01 Pelvis", "Bip01", {0, 0, 1.0f}, {0, 0, 1.08f}, kForward},
      {"Bip01 Spine", "Bip01 Pelvis", {0, 0, 1.08f}, {0, 0, 1.28f}, kForward},
      {"Bip01 Spine1", "Bip01 Spine", {0, 0, 1.28f}, {0, 0, 1.48f}, kForward},
      {"Bip01 Neck", "Bip01 Spine1", {0, 0, 1.48f}, {0, 0, 1.59f}, kForward},
      {"Bip01 Head", "Bip01 Neck", {0, 0, 1.59f}, {0, 0, 1.83f}, kForward},
  };
  for (const char* side : {"L", "R"}) {
    const bool left = side[0] == 'L';
    auto m = [left](const Point3& p) { return left ? p : Mirror(p); };
    const std::string b = std::string("Bip01 ") + side + " ";
    // The clavicles hang from the neck, not from Spine1, so they follow its turns.
    rows.push_back({b + "Clavicle", "Bip01 Neck", m(clavicle), m(shoulder), kForward});
    rows.push_back({b + "UpperArm", b + "Clavicle", m(shoulder), m(elbow), kForward});
    rows.push_back({b + "Forearm", b + "UpperArm", m(elbow), m(wrist), kForward});
    rows.push_back({b + "Hand", b + "Forearm", m(wrist), m(fingertips), kForward});
  }
  for (const char* side : {"L", "R"}) {
    const bool left = side[0] == 'L';
    auto m = [left](const Point3& p) { return left ? p : Mirror(p); };
    const std::string b = std::string("Bip01 ") + side + " ";
    rows.push_back({b + "Thigh", "Bip01 Pelvis", m(hip), m(knee), kForward});
    rows.push_back({b + "Calf", b + "Thigh", m(knee), m(ankle), kForward});
    rows.push_back({b + "Foot", b + "Calf", m(ankle), m(ball), kUp});
    rows.push_back({b + "Toe0", b + "Foot", m(ball), m(toes), kUp});
  }

  for (const BoneRow& row : rows) {
    HeroBone bone;
    bone.name = row.name;
    bone.parent = row.parent.empty() ? -1 : Index(row.parent);
    bone.head = row.head;
    bone.tail = row.tail;
    bone.bindWorld = BoneFrame(row.head, row.tail, row.hint);
    bones_.push_back(bone);
  }
}

int HeroSkeleton::Find(const std::string& name) const {
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    if (bones_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int HeroSkeleton::Index(const std::string& name) const {
  const int i = Find(name);
  // Callers use the result directly as an index, where -1 would read outside the vector.
  if (i < 0) std::abort();  // a name missing from this file's own tables
  return i;
}

}  // namespace tervalo::samples
