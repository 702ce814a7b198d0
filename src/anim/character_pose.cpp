#include "anim/character_pose.h"

#include "anim/pose.h"
#include "anim/skinning.h"

namespace tervalo {

void PoseCharacter(std::span<CharacterObject> objects, float frame, const SampleVariant& variant) {
  SkinMatrixCache cache;
  cache.Reset(objects.size());
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(objects.size()); ++i) {
    ComposeWorld(objects, i, PoseObject(objects[i], frame, variant));
    cache.Invalidate(i);
    SkinObject(objects, i, cache);
  }
}

void PoseCharacter(std::span<ToolObject> objects, std::int32_t motion, float frame,
                   const SampleVariant& variant) {
  SkinMatrixCache cache;
  cache.Reset(objects.size());
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(objects.size()); ++i) {
    ComposeWorld(objects, i, PoseObject(objects[i], motion, frame, variant));
    cache.Invalidate(i);
    SkinObject(objects, i, cache);
  }
}

}  // namespace tervalo
