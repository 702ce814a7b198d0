#include "anim/character_pose.h"

#include "anim/character_skin.h"

namespace tervalo {

// The flat link arrays are made afresh: a caller without a kept CharacterSkin may have changed
// the weights since the last pass.
void PoseCharacter(std::span<CharacterObject> objects, float frame, const SampleVariant& variant) {
  CharacterSkin skin;
  PoseCharacter(objects, frame, variant, skin);
}

void PoseCharacter(std::span<ToolObject> objects, std::int32_t motion, float frame,
                   const SampleVariant& variant) {
  CharacterSkin skin;
  PoseCharacter(objects, motion, frame, variant, skin);
}

}  // namespace tervalo
