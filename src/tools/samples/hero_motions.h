// The sample hero's motions: walk, run and idle, each a loop of cycleFrames frames that starts
// at frame kCycleStart. Frame 0 is the bind pose; the first kCycleStart frames ease into the
// loop and the range runs kCycleStart frames past the loop's end, so a player that trims that
// many frames from each end (the motion tool) plays exactly one seamless cycle.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/modelhost/matrix3.h"
#include "platform/modelhost/point3.h"
#include "tools/samples/hero_skeleton.h"

namespace tervalo::samples {

inline constexpr int kCycleStart = 4;

// A pose as joint rotations: for each bone, the rotation (host row-vector matrix, no
// translation) it turns by about its joint, in the axes of the bind pose, on top of its
// parent's motion; plus the root bone's move away from its bind position.
struct HeroPose {
  std::vector<modelhost::Matrix3> joints;
  modelhost::Point3 rootOffset;
};

struct HeroMotion {
  std::string name;  // "walk", "run", "idle"
  int cycleFrames = 0;
  int lastFrame = 0;  // cycleFrames + 2 * kCycleStart; the range starts at frame 0
  std::function<HeroPose(float frame)> pose;
};

std::vector<HeroMotion> HeroMotions(const HeroSkeleton& skeleton);

// A bone's transform relative to its parent (the scene root for Bip01) in pose: rotation rows
// and translation, as the host's node transform.
modelhost::Matrix3 LocalTransform(const HeroSkeleton& skeleton, const HeroPose& pose, int bone);

// The bind pose: every joint unturned.
HeroPose BindPose(const HeroSkeleton& skeleton);

}  // namespace tervalo::samples
