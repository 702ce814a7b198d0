/*
 * Splits a stored bind matrix into a unit-axis world matrix, its inverse and the leftover scale,
 * and re-expresses a world matrix relative to a parent's.
 */
#include "charfile/bind_matrices.h"

namespace tervalo {

BindMatrices DeriveBindMatrices(const Matrix4& stored) {
  BindMatrices b;
  b.world = stored;
  MatrixNormalizeAxes(b.world);
  // A matrix the inverse refuses keeps the identity.
  MatrixInvertAffine(b.inverse, b.world);
  MatrixMultiply(b.scaleOffset, b.inverse, stored);
  return b;
}

Matrix4 BindLocal(const Matrix4& world, const Matrix4* parentInverse) {
  if (parentInverse == nullptr) return world;
  Matrix4 local;
  MatrixMultiply(local, world, *parentInverse);
  return local;
}

}  // namespace tervalo
