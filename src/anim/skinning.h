// Skin deformation: mesh vertices moved by their bones' weights into deformedVertices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "charfile/scene.h"
#include "charfile/tool_character.h"

namespace tervalo {

// The skinning matrices inverseBind · currentWorld of a character's objects, each computed on
// first use and kept until its object is posed again. A pose pass calls Reset once, then for
// each object in array order Invalidate after its currentWorld changed and before it is
// skinned, so an object later in the array contributes its matrix of the previous pass, exactly
// as recomputing the product for every weight link does.
class SkinMatrixCache {
 public:
  // Forgets every matrix; count is the number of objects of the character.
  void Reset(std::size_t count);
  void Invalidate(std::int32_t index) { fresh_[static_cast<std::size_t>(index)] = 0; }
  // The matrix of object index (below the Reset count), computed from the arguments when stale.
  const Matrix4& Get(std::int32_t index, const Matrix4& inverseBind, const Matrix4& currentWorld) {
    const std::size_t i = static_cast<std::size_t>(index);
    if (!fresh_[i]) {
      MatrixMultiply(matrices_[i], inverseBind, currentWorld);
      fresh_[i] = 1;
    }
    return matrices_[i];
  }

 private:
  std::vector<Matrix4> matrices_;
  std::vector<std::uint8_t> fresh_;
};

// Deforms every vertex of objects[index] into its deformedVertices (sized to the vertices):
// with weights, by the weighted sum of the linked bones' skinning matrices (weights as stored,
// not renormalised; a link whose bone names no object of the array adds nothing); without,
// rigidly by the object's own. Positions and normals are transformed by the 3x4 part, normals not
// renormalised; texture coordinates are copied. A vertex beyond the weight entries follows the
// object rigidly. Objects without vertices are left alone. The results are bit for bit those of
// computing inverseBind · currentWorld for every link of every vertex. index must name an object
// of objects.
void SkinObject(std::span<CharacterObject> objects, std::int32_t index);
void SkinObject(std::span<ToolObject> objects, std::int32_t index);
// The same with the matrices of a pose pass (see SkinMatrixCache); cache covers objects.
void SkinObject(std::span<CharacterObject> objects, std::int32_t index, SkinMatrixCache& cache);
void SkinObject(std::span<ToolObject> objects, std::int32_t index, SkinMatrixCache& cache);

// Moves every weld group's members to the mean of their deformed positions (normals and texture
// coordinates kept); averaging an averaged group changes nothing. A group that names a vertex
// not yet deformed, or has a member count outside 1 to 8, is left alone.
void AverageSeams(ToolCharacter& character);

}  // namespace tervalo
