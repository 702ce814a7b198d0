// decomp_affine: splits an affine host matrix into translation, rotation and scale.
#pragma once

#include "platform/modelhost/matrix3.h"
#include "platform/modelhost/point3.h"
#include "platform/modelhost/quat.h"

namespace tervalo::modelhost {

// The parts of an affine matrix M = ScaleMatrix(f * k) * MakeMatrix(q) * TransMatrix(t), exact
// for matrices built that way (scale along the local axes, then rotation, then translation).
// Shear is not represented: the axes are made orthogonal in row order before q is taken. u (the
// stretch rotation) is always the identity in this host.
struct AffineParts {
  Point3 t;           // translation
  Quat q;             // rotation
  Quat u;             // stretch rotation: identity
  Point3 k{1, 1, 1};  // scale factors, each >= 0
  float f = 1.0f;     // -1 when M mirrors (negative determinant), else 1
};

void decomp_affine(const Matrix3& m, AffineParts* parts);

}  // namespace tervalo::modelhost
