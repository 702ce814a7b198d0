// The matrices the loaders derive from an object's stored bind matrix: its world matrix in the
// bind pose as the exporter wrote it, scale included.
#pragma once

#include "math/matrix4.h"

namespace tervalo {

struct BindMatrices {
  Matrix4 world;        // the stored matrix with rows 1 to 3 rescaled to unit length
  Matrix4 inverse;      // of world; the identity when world is not affine
  Matrix4 scaleOffset;  // inverse · stored: the scale the normalisation took out
};

BindMatrices DeriveBindMatrices(const Matrix4& stored);

// The bind matrix relative to the parent: world · parentInverse (the parent's inverse bind
// matrix), or world itself for a root (parentInverse null).
Matrix4 BindLocal(const Matrix4& world, const Matrix4* parentInverse);

}  // namespace tervalo
