// One pose pass over a whole character: sample, compose and skin every object in array order.
#pragma once

#include <cstdint>
#include <span>

#include "anim/track_sampling.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"

namespace tervalo {

// For every object in array order: PoseObject at frame, ComposeWorld, SkinObject. Each bone's
// skinning matrix is computed once per pass (a bone later in the array contributes its matrix
// of the previous pass). Writes currentWorld and deformedVertices.
void PoseCharacter(std::span<CharacterObject> objects, float frame, const SampleVariant& variant);
// The same over the tool's objects with their tracks of motion.
void PoseCharacter(std::span<ToolObject> objects, std::int32_t motion, float frame,
                   const SampleVariant& variant);

}  // namespace tervalo
