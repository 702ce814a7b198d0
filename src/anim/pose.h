// An object's local matrix at a frame, and its world matrix composed with its parent's.
#pragma once

#include <cstdint>
#include <span>

#include "anim/track_sampling.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"

namespace tervalo {

// The local matrix from a pair of tracks: the sampled rotation (or bindLocal's rotation part)
// with the sampled position (or bindLocal's translation); bindLocal itself when both tracks are
// empty. Rows 1 to 3 are rescaled to unit length, so no scale reaches the bones. Rotation keys
// may be negated in place by the interpolation.
Matrix4 PoseLocal(std::span<const AnimKey> positionKeys, std::span<AnimKey> rotationKeys,
                  const Matrix4& bindLocal, float frame, const SampleVariant& variant);

// The viewer object's local matrix at frame, from its own tracks.
Matrix4 PoseObject(CharacterObject& object, float frame, const SampleVariant& variant);
// The tool object's local matrix at frame, from its tracks of motion (0 to 23; another index
// has no tracks, so the object keeps its bindLocal).
Matrix4 PoseObject(ToolObject& object, std::int32_t motion, float frame,
                   const SampleVariant& variant);

// objects[index].currentWorld = local for a root, else local · parent.currentWorld. A parent
// later in the array (or the object itself) contributes its matrix of the previous pass; a
// parentId that names no object of the array makes the object a root. index must be valid.
void ComposeWorld(std::span<CharacterObject> objects, std::int32_t index, const Matrix4& local);
void ComposeWorld(std::span<ToolObject> objects, std::int32_t index, const Matrix4& local);

}  // namespace tervalo
