/*
 * Computes the hero's poses from periodic functions of a cycle phase instead of stored keys.
 * HeroMotions wraps Walk, Run and Idle as functions of the frame; these feed joint turns to a
 * PoseBuilder, which scales them by the ease-in weight, and LocalTransform then turns a finished
 * pose into a bone's parent-relative matrix. The phase terms repeat a whole number of times per
 * cycle, so a loop closes without a jump. The functions keep a pointer to the skeleton, which must
 * therefore outlive the motions.
 */
#include "tools/samples/hero_motions.h"

#include <cmath>

namespace tervalo::samples {

using modelhost::Matrix3;
using modelhost::Point3;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegree = kPi / 180.0f;
constexpr Point3 kSide{1, 0, 0};  // the figure's left
constexpr Point3 kBack{0, 1, 0};
constexpr Point3 kUp{0, 0, 1};

// The rotation part of m.
Matrix3 RotationOf(Matrix3 m) {
  m.SetTrans({0, 0, 0});
  return m;
}

// Angle difference folded into (-pi, pi].
float Wrap(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}

float Bump(float phase, float centre, float width) {
  // A bell around centre: 1 there and about 0.37 one width away. Wrapping the difference lets a
  // bell near the end of the cycle spill into its start.
  const float d = Wrap(phase - centre) / width;
  return std::exp(-d * d);
}

// Knee flexion shape: 1 at x = 0, falling smoothly to 0 at x = +-pi.
float Flex(float x) { return std::pow((1.0f + std::cos(x)) * 0.5f, 2.5f); }

// Turns joints, scaled by the ease-in weight of the frame.
class PoseBuilder {
 public:
  PoseBuilder(const HeroSkeleton& skeleton, float frame) : skeleton_(skeleton) {
    pose_ = BindPose(skeleton);
    // Frame 0 gives 0 and frames from kCycleStart on give 1; with kCycleStart at 4, frame 1 has t
    // = 0.25 and eases to 0.156.
    const float t = std::fmin(std::fmax(frame / static_cast<float>(kCycleStart), 0.0f), 1.0f);
    ease_ = t * t * (3.0f - 2.0f * t);
  }
  void Turn(const std::string& bone, const Point3& axis, float degrees) {
    Matrix3& j = pose_.joints[static_cast<std::size_t>(skeleton_.Index(bone))];
    // Matrices act on row vectors, so a turn multiplied on the right comes after those already
    // given to the bone; reordering Turn calls for one bone changes the pose.
    j = j * modelhost::RotAngleAxisMatrix(axis, degrees * kDegree * ease_);
  }
  void Side(const char* side, const char* part, const Point3& axis, float degrees) {
    Turn(std::string("Bip01 ") + side + " " + part, axis, degrees);
  }
  // Replaces the offset rather than adding to it, so one call per pose.
  void Move(const Point3& offset) { pose_.rootOffset = offset * ease_; }
  HeroPose Done() { return pose_; }

 private:
  const HeroSkeleton& skeleton_;
  HeroPose pose_;
  float ease_ = 1.0f;
};

// Phase of the cycle at frame, 0 at kCycleStart.
float Phase(float frame, int cycleFrames) {
  // Negative before the cycle starts: walk's frame 0 is at -pi/4, so the ease-in blends into a
  // movement already under way.
  return 2.0f * kPi * (frame - static_cast<float>(kCycleStart)) / static_cast<float>(cycleFrames);
}

// One leg through a stride. psi is the leg's phase: the thigh is furthest forward at pi/2 (the
// heel strikes), furthest back at -pi/2 (the toes push off). Angles are forward swings of the
// thigh, flexion of the knee, and the foot's pitch against the ground (toes down positive).
void Stride(PoseBuilder& b, const char* side, float psi, float thighSwing, float thighBias,
            float kneeSwing, float kneeStance, float heelStrike, float pushOff) {
  const float thigh = thighSwing * std::sin(psi) + thighBias;
  // Flex peaks at psi = -pi/4, just after push-off, when the leg swings through: walk's knee then
  // bends about 6 + 55 = 61 degrees. The bump adds a smaller bend just past pi.
  const float knee =
      6.0f + kneeSwing * Flex(psi + kPi / 4.0f) + kneeStance * Bump(psi, kPi + 0.2f, 0.7f);
  const float push = Bump(psi, 1.5f * kPi - 0.25f, 0.45f);
  const float ground = -heelStrike * Bump(psi, 0.5f * kPi, 0.5f) + pushOff * push -
                       4.0f * std::fmax(0.0f, std::cos(psi));
  // Forward swings of a limb hanging down turn it about -x; the knee bends it back.
  b.Side(side, "Thigh", kSide, -thigh);
  b.Side(side, "Calf", kSide, knee);
  // Cancels the turns inherited from thigh and calf so that ground is what remains: with thigh 30,
  // knee 10 and ground -10 the joint turns 10, and -30 + 10 + 10 = -10.
  b.Side(side, "Foot", kSide, ground + thigh - knee);
  b.Side(side, "Toe0", kSide, -1.1f * pushOff * push);
}

HeroPose Walk(const HeroSkeleton& skeleton, float frame, int cycle) {
  PoseBuilder b(skeleton, frame);
  const float phi = Phase(frame, cycle);
  const float s = std::sin(phi);
  Stride(b, "L", phi, 27.0f, 3.0f, 55.0f, 8.0f, 10.0f, 22.0f);
  Stride(b, "R", phi + kPi, 27.0f, 3.0f, 55.0f, 8.0f, 10.0f, 22.0f);
  // The height runs at twice the phase, once per step: up 0.008 as the legs pass, down 0.036 when
  // they are furthest apart.
  b.Move({-0.012f * std::cos(phi), 0.0f, 0.022f * std::cos(2.0f * phi) - 0.014f});
  b.Turn("Bip01 Pelvis", kUp, -5.0f * s);
  b.Turn("Bip01 Pelvis", kBack, 3.0f * std::cos(phi));
  b.Turn("Bip01 Spine", kSide, 3.0f);
  b.Turn("Bip01 Spine", kUp, 3.5f * s);
  b.Turn("Bip01 Spine", kBack, -2.0f * std::cos(phi));
  b.Turn("Bip01 Spine1", kUp, 3.5f * s);
  b.Turn("Bip01 Head", kSide, -2.5f - 1.0f * std::cos(2.0f * phi));
  b.Turn("Bip01 Head", kUp, -2.0f * s);
  for (const char* side : {"L", "R"}) {
    const float sign = side[0] == 'L' ? 1.0f : -1.0f;
    const float forward = -20.0f * s * sign;  // each arm swings with the other side's leg
    b.Side(side, "UpperArm", kSide, -forward);
    b.Side(side, "UpperArm", kBack, 3.0f * sign);
    b.Side(side, "Forearm", kSide, -(14.0f + 12.0f * std::fmax(0.0f, forward) / 20.0f));
    b.Side(side, "Hand", kSide, -6.0f);
    b.Side(side, "Clavicle", kUp, 2.0f * s * sign);
  }
  return b.Done();
}

HeroPose Run(const HeroSkeleton& skeleton, float frame, int cycle) {
  PoseBuilder b(skeleton, frame);
  const float phi = Phase(frame, cycle);
  const float s = std::sin(phi);
  Stride(b, "L", phi, 40.0f, 14.0f, 92.0f, 26.0f, 6.0f, 30.0f);
  Stride(b, "R", phi + kPi, 40.0f, 14.0f, 92.0f, 26.0f, 6.0f, 30.0f);
  // Opposite sign to Walk: the body is lowest as the legs pass and highest when they are spread.
  b.Move({-0.01f * std::cos(phi), 0.0f, -0.035f * std::cos(2.0f * phi) - 0.04f});
  b.Turn("Bip01", kSide, 6.0f);
  b.Turn("Bip01 Pelvis", kUp, -8.0f * s);
  b.Turn("Bip01 Spine", kSide, 6.0f);
  b.Turn("Bip01 Spine", kUp, 6.0f * s);
  b.Turn("Bip01 Spine1", kUp, 5.0f * s);
  b.Turn("Bip01 Spine1", kSide, 2.0f * std::cos(2.0f * phi));
  // Takes back most of the 12 degrees that Bip01 and Spine lean forward, so the face stays nearly
  // level.
  b.Turn("Bip01 Head", kSide, -11.0f);
  b.Turn("Bip01 Head", kUp, -4.0f * s);
  for (const char* side : {"L", "R"}) {
    const float sign = side[0] == 'L' ? 1.0f : -1.0f;
    const float forward = -34.0f * s * sign + 6.0f;
    b.Side(side, "UpperArm", kSide, -forward);
    b.Side(side, "UpperArm", kBack, -4.0f * sign);
    b.Side(side, "Forearm", kSide, -(78.0f + 14.0f * std::fmax(0.0f, forward) / 34.0f));
    b.Side(side, "Hand", kSide, -12.0f);
    b.Side(side, "Clavicle", kUp, 4.0f * s * sign);
  }
  return b.Done();
}

HeroPose Idle(const HeroSkeleton& skeleton, float frame, int cycle) {
  PoseBuilder b(skeleton, frame);
  const float phi = Phase(frame, cycle);
  const float s = std::sin(phi);
  const float breath = std::sin(2.0f * phi);
  b.Move({0.012f * s, 0.0f, -0.008f + 0.003f * breath});
  b.Turn("Bip01 Pelvis", kBack, -2.0f * s);
  b.Turn("Bip01 Spine", kSide, 1.0f + 0.8f * breath);
  b.Turn("Bip01 Spine", kBack, 2.0f * s);
  b.Turn("Bip01 Spine1", kSide, -1.2f * breath);
  b.Turn("Bip01 Head", kUp, 9.0f * std::sin(phi + 0.8f));
  b.Turn("Bip01 Head", kSide, 2.0f * std::sin(2.0f * phi + 0.5f));
  for (const char* side : {"L", "R"}) {
    const float sign = side[0] == 'L' ? 1.0f : -1.0f;
    // Equal and opposite to the pelvis tilt above, which keeps the legs upright.
    b.Side(side, "Thigh", kBack, 2.0f * s);
    // As the body sways left, at s = 1, the left knee straightens to 2 degrees and the right bends
    // to 8.
    b.Side(side, "Calf", kSide, 5.0f + 3.0f * sign * -s);
    b.Side(side, "Foot", kSide, -4.0f - 1.5f * sign * -s);
    b.Side(side, "UpperArm", kSide, -2.0f * std::sin(phi + 0.6f));
    b.Side(side, "UpperArm", kBack, 3.0f * sign);
    b.Side(side, "Forearm", kSide, -(12.0f + 2.0f * breath));
    b.Side(side, "Hand", kSide, -8.0f);
    b.Side(side, "Clavicle", kBack, -0.8f * breath * sign);
  }
  return b.Done();
}

}  // namespace

HeroPose BindPose(const HeroSkeleton& skeleton) {
  HeroPose pose;
  pose.joints.assign(skeleton.bones().size(), Matrix3());
  return pose;
}

std::vector<HeroMotion> HeroMotions(const HeroSkeleton& skeleton) {
  struct Row {
    const char* name;
    int cycle;
    HeroPose (*pose)(const HeroSkeleton&, float, int);
  };
  const Row rows[] = {{"walk", 32, Walk}, {"run", 20, Run}, {"idle", 60, Idle}};
  std::vector<HeroMotion> motions;
  for (const Row& row : rows) {
    HeroMotion m;
    m.name = row.name;
    m.cycleFrames = row.cycle;
    m.lastFrame = row.cycle + 2 * kCycleStart;
    const int cycle = row.cycle;
    auto pose = row.pose;
    const HeroSkeleton* s = &skeleton;
    m.pose = [s, cycle, pose](float frame) { return pose(*s, frame, cycle); };
    motions.push_back(m);
  }
  return motions;
}

Matrix3 LocalTransform(const HeroSkeleton& skeleton, const HeroPose& pose, int bone) {
  const HeroBone& b = skeleton.bones()[static_cast<std::size_t>(bone)];
  const Matrix3& joint = pose.joints[static_cast<std::size_t>(bone)];
  if (b.parent < 0) {
    Matrix3 m = RotationOf(b.bindWorld) * joint;
    m.SetTrans(b.head + pose.rootOffset);
    return m;
  }
  const HeroBone& p = skeleton.bones()[static_cast<std::size_t>(b.parent)];
  const Matrix3 parentInverse = modelhost::Inverse(p.bindWorld);
  // With row vectors a bone's world rotation is its own bind rotation, its joint, then the
  // parent's joints; dividing by the parent's world rotation cancels those joints and leaves only
  // the parent's bind rotation.
  Matrix3 m = RotationOf(b.bindWorld) * joint * RotationOf(parentInverse);
  // The joint sits at its bind place in the parent's frame, so bones keep their length.
  m.SetTrans(b.head * parentInverse);
  return m;
}

}  // namespace tervalo::samples
