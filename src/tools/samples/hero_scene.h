// The sample hero as a scene file (docs/scene-format.md): the Biped bones, the body mesh with
// its Physique modifier, the sword linked to the right hand, one material with a bitmap map,
// and, for a motion, a key on every frame of its range for each bone it moves.
#pragma once

#include <string>

#include "platform/modelhost/matrix3.h"
#include "platform/modelhost/point3.h"
#include "tools/samples/hero_character.h"
#include "tools/samples/hero_motions.h"

namespace tervalo::samples {

inline constexpr int kSampleFrameRate = 30;
inline constexpr int kSampleTicksPerFrame = 160;

// motion null: the bind pose alone, animation range [0, 0]. bitmapPath: the path the
// material's map names (the exporters keep its file name).
std::string HeroSceneText(const HeroCharacter& hero, const HeroMotion* motion,
                          const std::string& bitmapPath);

// The right-hand axis and angle (degrees, 0 to 180) of a rotation matrix (host row vectors),
// as scene files write rotations. The identity gives the axis (0, 0, 1) and angle 0.
void RotationAxisAngle(const modelhost::Matrix3& rotation, modelhost::Point3* axis,
                       double* degrees);

}  // namespace tervalo::samples
