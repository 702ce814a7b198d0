// Turns the intermediate record of one ASE geometry object into a drawable, skinnable
// CharacterObject: matrices, completed keys, material and texture name, and for non-bone
// objects the mesh split at texture seams with its normals and Physique weights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ase/ase_records.h"
#include "charfile/scene.h"
#include "platform/hresult.h"

namespace tervalo {

// Largest number of output vertices of one object: indices are 16-bit.
inline constexpr std::int32_t kMaxOutputVertices = 65536;

// Fills objects[i] from ase. objects must hold more than i entries and every object below i
// must be built, since the parent (a lower index, or the object itself) lends its inverseBind
// and scaleOffset. materials are the file's. The texture name is stored bare; the caller adds
// it to the Scene (Scene::AddTexture). A vertex that no face uses, or whose normals sum to zero,
// gets the normal (0, 0, 0); a vertex without a "*MESH_VERTEXNORMAL" gets the sum of the unit
// normals of the faces that use it. Physique entries beyond the list count as empty.
// E_INVALIDARG, with *reason naming the object's line, when ase refers beyond what it holds
// (parent, material, face corners, fewer texture faces than faces) or needs more than 65536
// output vertices; objects[i] is then left in its initial state.
HRESULT BuildCharacterObject(std::int32_t i, const AseObject& ase,
                             const std::vector<AseMaterial>& materials,
                             std::vector<CharacterObject>& objects, std::string* reason);

}  // namespace tervalo
