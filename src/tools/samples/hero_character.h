// Everything the sample hero is made of before it becomes a scene: the skeleton, the skinned
// body mesh, the sword and the texture that dresses both.
#pragma once

#include "platform/modelhost/matrix3.h"
#include "tools/samples/hero_mesh.h"
#include "tools/samples/hero_skeleton.h"
#include "tools/samples/texture_image.h"

namespace tervalo::samples {

struct HeroCharacter {
  HeroSkeleton skeleton;
  HeroMesh body;   // world space at the bind pose, every vertex weighted
  HeroMesh sword;  // the sword node's object space
  // The sword node's world matrix at the bind pose: a move to the grip, no turn, so the mesh's
  // own normals are already world normals.
  modelhost::Matrix3 swordWorld;
  RgbaImage texture;
};

// The same character on every call and every machine.
HeroCharacter MakeHeroCharacter();

}  // namespace tervalo::samples
