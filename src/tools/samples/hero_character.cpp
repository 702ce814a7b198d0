/*
 * Meshes the body and the sword separately because they take different origins, then paints their
 * parts together into one shared texture.
 */
#include "tools/samples/hero_character.h"

#include "tools/samples/hero_parts.h"
#include "tools/samples/hero_texture.h"

namespace tervalo::samples {

HeroCharacter MakeHeroCharacter() {
  HeroCharacter hero;
  std::vector<SurfacePart> body = HeroBodyParts(hero.skeleton);
  modelhost::Point3 grip;
  // Fills grip, which the sword's mesh origin and world matrix below both need.
  std::vector<SurfacePart> sword = HeroSwordParts(hero.skeleton, &grip);
  hero.body = BuildMesh(body, modelhost::Point3());
  hero.sword = BuildMesh(sword, grip);
  hero.swordWorld = modelhost::TransMatrix(grip);
  std::vector<SurfacePart> all = body;
  all.insert(all.end(), sword.begin(), sword.end());
  hero.texture = PaintAtlas(all);
  return hero;
}

}  // namespace tervalo::samples
